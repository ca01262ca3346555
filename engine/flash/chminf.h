// The chemistries the flash library describes to the column through FLSH_CHMINF and its family.
// A chemistry is described over the simulation components: its true species are components (ions
// carry their charge in the component data), its dissociations are liquid equilibrium reactions
// and its salts are solid components that dissolve into their ions. A chemistry whose ions are
// not components is the property method's own (apparent components, speciated inside every
// property call): the column sees no reactions and no salts of it.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "engine/props/electrolyte.h"

namespace kdx::flash {

// Basis code of every chemistry reaction and salt: activities on the molality scale (gamma x,
// water by its mole fraction), the scale of the chemistry's constants.
constexpr Int kChemistryBasis = 1;
// Molecular weight of water: a solute's molal activity is its x gamma times 1000/MW_w.
constexpr Real kWaterMw = 18.01528;

// What the queries report for one chemistry (lists over the NCOMP simulation components).
struct ChemistryDescription {
  Int ncomp = 0;
  Int nreac = 0, nsalt = 0;
  std::vector<Real> stoich;    // nreac x NCOMP, products positive
  std::vector<Real> lnk;       // four ln K coefficients a row: reactions, then salts
  std::vector<Int> saltcomp;   // component of each salt (the solid)
  std::vector<Real> saltcoef;  // nsalt x NCOMP: the ions a salt gives per mole (the solid left out)
  std::vector<Int> phase;      // phase code of each reaction (2 liquid unless the chemistry says)
  std::vector<Real> saltparam; // each salt's own real parameter, the real missing marker for none
  Int water = 0;               // water's component number (0: none)
};

// Describes `chem` as chemistry `id` (>= 1) over the simulation components `components` (names in
// component order, matched without regard to case). A species that is no component makes the
// chemistry the property method's own: nothing is described and the reason goes to `why`.
// Returns the description registered (empty when apparent).
const ChemistryDescription& describe_chemistry(Int id, const props::Chemistry& chem,
                                               const std::vector<std::string>& components, std::string& why);
// A column's chemistry is named by a data-store record, whose pointer word is the chemistry's
// number (word 3 of the property options, a stage range's chemistry entry): word 1 of the record
// locates the chemistry's words, the fourth and fifth of which hold its ID (8 characters), as a
// reaction paragraph's record leads to its name. Returns the pointer word, 0 when the store has
// no room. (The small pointer words are the engine's own blocks: the global block is 2.)
Int chemistry_record(const std::string& id);
// The ID that the record of chemistry `id` holds, trailing blanks cut; empty for none.
std::string chemistry_name(Int id);
// The registered description of chemistry id, or nullptr.
const ChemistryDescription* chemistry_description(Int id);
// When `pos` is the position a described chemistry gives as a salt's option (the salt data),
// ln K of that salt at T from its temperature law, and true; otherwise false. A description holds
// every law on the scale of the column's rows and of the salt check, activities from mole
// fractions (x gamma): each solute of a row took ln(1000/MW_w) off the chemistry's molal ln K
// (water enters both scales alike).
bool salt_law(Int pos, Real T, Real& lnk);
// Forgets every chemistry (a fixture or a new run).
void forget_chemistries();

}  // namespace kdx::flash
