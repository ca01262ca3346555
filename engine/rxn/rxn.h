// Reaction paragraphs of the engine: one integer-and-real record per paragraph in the data store,
// reached through its handle, which is the paragraph's identifier in the block's input (the
// REAC-STAGES identifier list). The record's word at offset b holds b itself, so DMS_LOCATM
// answers the record's own offset first.
//
// Layout (data-store word b + k, b the record's offset):
//   b          b                       b + 3   component count at creation
//   b + 4      20: the name block n     n, n + 1 the paragraph's ID (what the report's reaction-stage
//              echo prints); n + 2, n + 3 user kinetics routine (DMS_GLOBAL words 9 and 10: none);
//              n + 4, n + 5 the model name (what the input check names when it refuses a model)
//   b + 6      30: the count block h = b + 29 (kind 1), b + 30 (kind 100)
//   b + 13     kind (1 reactive distillation, 100 two liquid-phase blocks, others: models the
//              column does not take)
//   b + 14     default KBASIS, b + 15 default CBASIS, b + 16 phase blocks NB (1, kind 100: 2)
//   h + 7      reactions (STOIC), h + 17 salt reactions, h + 27 dissociations, h + 59 rate-constant
//              entries C1, h + 63 the reactions given power-law exponents C2, h + 65 the
//              exponent entries
//   h + 4      the reaction identifiers start at h + (word h + 4): the reaction numbers 1 to R
//   h + 38..40 the reaction-class table of E = (word h + 49) entries, one per reaction: its
//              identifiers from h + (word h + 38) - 1, types (as the reactions' type word) from
//              h + (word h + 39) - 1 and phase codes from h + (word h + 40) - 1
//   b + 100    the reactions, kReactionWords + NB x NCOMP words each: type (1 equilibrium,
//              2 kinetic, 3 conversion; the missing marker when not given), phase code (1 vapour,
//              2 liquid, 3 first liquid, 4 second liquid), own basis code (missing marker: the
//              paragraph's default), 1 when equilibrium-constant coefficients are given, the four
//              coefficients of ln K = A + B/T + C ln T + D T (reals), then the stoichiometric
//              coefficients (reals), one block of NCOMP per phase block
//   then       the salt reactions and the dissociations, kSaltLawWords + NCOMP words each: the four
//              coefficients of ln K = A + B/T + C ln T + D T (reals; a constant law has B, C, D 0),
//              then the coefficients
//   then       max(C1, C2) kinetic entries of kKineticWords words: reaction number, the
//              pre-exponential factor and the activation energy (reals; the real missing marker
//              when not given or past the C1 rate-constant entries)
//   then       the power-law exponent entries (word h + kNexpEntries of them) of kExponentWords
//              words: reaction number, the component's number in the simulation (integers) and
//              the exponent (real). C2 (word h + kNexp) counts the kinetic reactions they give
//              exponents for: a rate law over two concentrations is two entries of one reaction
//   then       the R reaction identifiers, then the class table's three lists of R words
//
// Basis codes: GAMMA-MOLE 0, GAMMA-MOLAL 1, MOLE-FRAC 2, MOLAL 3, MOLARITY 4, MASS-FRAC 5,
// GAMMA 6, ACT 7, MASS-CONC 8, P 9, FUGACITY 10, MOLE-CONC 11.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/types.h"

namespace kdx::rxn {

constexpr Int kNameBlock = 20;
// Offsets inside the name block.
constexpr Int kIdName = 0, kUserKinetics = 2, kModelName = 4;
constexpr Int kCountBlock = 30;
constexpr Int kKind = 13;
constexpr Int kDefaultKbasis = 14;
constexpr Int kDefaultCbasis = 15;
constexpr Int kPhaseBlocks = 16;
constexpr Int kReactions = 100;
constexpr Int kReactionWords = 8;
constexpr Int kKineticWords = 3;
constexpr Int kExponentWords = 3;
constexpr Int kSaltLawWords = 4;

// Offsets inside the count block h.
constexpr Int kNreac = 7, kNsalt = 17, kNdiss = 27, kNrate = 59, kNexp = 63, kNexpEntries = 65;
// Reaction identifiers and the reaction-class table (offsets from h, see above).
constexpr Int kIdents = 4, kClassIds = 38, kClassTypes = 39, kClassPhases = 40, kClassCount = 49;

const std::vector<const char*>& basis_names();  // the keywords, positions from 0
Int basis_code(Int keyword);                    // stored code of the keyword at that position
const std::vector<const char*>& model_names();  // the models the input may name
Int model_kind(Int model);                      // kind of model code m (1-based)

struct Reaction {
  Int type = 0;   // 0: not given
  Int phase = 2;
  Int basis = 0;  // 0: not given, else keyword position + 1 (stored as its basis_code)
  bool k_given = false;
  std::array<Real, 4> k{};
  std::vector<Real> coef;   // NB x NCOMP
};

struct Salt {
  std::array<Real, 4> lnk{};  // A, B, C, D of ln K = A + B/T + C ln T + D T
  std::vector<Real> coef;     // NCOMP
};

struct Kinetic {
  Int reaction = 0;
  bool pre_exp_given = false, energy_given = false;
  Real pre_exp = 0.0, energy = 0.0;
};

// One power-law exponent: of component comp (its number in the simulation) in reaction
// `reaction`.
struct Exponent {
  Int reaction = 0, comp = 0;
  Real value = 0.0;
};

struct Paragraph {
  std::string id;              // the paragraph's ID, up to 8 characters
  std::string model = "REAC-DIST";
  Int kind = 1;
  Int kbasis = 2, cbasis = 2;  // keyword positions (stored as their basis_code)
  std::string user_kinetics;   // blank: none
  std::vector<Reaction> reactions;
  std::vector<Salt> salts, dissociations;
  std::vector<Kinetic> rates;  // C1 entries
  Int exponents = 0;           // C2: the reactions the exponent entries name
  std::vector<Exponent> powers;  // the exponent entries, one a reaction and component
};

// Writes the paragraph's record for ncomp components; returns its handle (0: the store is full).
Int store(const Paragraph& p, Int ncomp);

// Offset h of a record's count block, and the first word of reaction r (1-based).
Int count_block(Int b);
Int reaction_word(Int b, Int r);
Int salt_word(Int b, Int s);         // salt reactions, then dissociations after them: their law
Int salt_coef_word(Int b, Int s);    // the first of their NCOMP coefficients
Int kinetic_word(Int b, Int i);
Int exponent_word(Int b, Int i);     // power-law exponent entry i (1-based)

// The same positions worked through a data-store accessor `at` (word k to Word&): the layout is
// part of the record's contract, so the model reads it through its own view of DMS_PLEX with
// these, without calling into the engine.
template <class At>
Int count_block(At at, Int b) {
  return b + at(b + 6).i - 1 + (at(b + kKind).i == 100 ? 1 : 0);
}
template <class At>
Int reaction_word(At at, Int b, Int r) {
  return b + kReactions + (r - 1) * (kReactionWords + at(b + kPhaseBlocks).i * at(b + 3).i);
}
template <class At>
Int salt_word(At at, Int b, Int s) {
  return reaction_word(at, b, at(count_block(at, b) + kNreac).i + 1) + (s - 1) * (kSaltLawWords + at(b + 3).i);
}
template <class At>
Int salt_coef_word(At at, Int b, Int s) {
  return salt_word(at, b, s) + kSaltLawWords;
}
// The solid of salt or dissociation s (1-based over both lists): its component marked a salt
// solid (data-store word mark + c holding 1.0), 0 for none. A dissociation over a solid is a
// salt's law: the column takes it as one.
template <class At>
Int salt_solid(At at, Int b, Int s, Int mark, Real floor) {
  if (mark <= 0) return 0;
  const Int p = salt_coef_word(at, b, s), nc = at(b + 3).i;
  for (Int c = 1; c <= nc; ++c)
    if ((at(p + c - 1).r > floor || at(p + c - 1).r < -floor) && at(mark + c).r == 1.0) return c;
  return 0;
}
// The salts of the record and, after them, its dissociations over a solid: entries s of the
// salt list (1-based) the column reads as salts, in order.
template <class At>
std::vector<Int> salt_entries(At at, Int b, Int mark, Real floor) {
  const Int h = count_block(at, b), nsalt = at(h + kNsalt).i, ndiss = at(h + kNdiss).i;
  std::vector<Int> out;
  for (Int s = 1; s <= nsalt + ndiss; ++s)
    if (s <= nsalt || salt_solid(at, b, s, mark, floor) > 0) out.push_back(s);
  return out;
}
template <class At>
Int kinetic_word(At at, Int b, Int i) {
  const Int h = count_block(at, b);
  return salt_word(at, b, at(h + kNsalt).i + at(h + kNdiss).i + 1) + (i - 1) * kKineticWords;
}
template <class At>
Int exponent_word(At at, Int b, Int i) {
  const Int h = count_block(at, b);
  const Int nk = at(h + kNrate).i > at(h + kNexp).i ? at(h + kNrate).i : at(h + kNexp).i;
  return kinetic_word(at, b, nk + 1) + (i - 1) * kExponentWords;
}

}  // namespace kdx::rxn

// Reaction-library services the column calls (extern "C", arguments by address).
extern "C" {
// Ideal-gas enthalpies on the reaction library's enthalpy basis. This engine keeps one basis for
// every component, molecular or ionic: the ideal gas at its heat of formation (docs/properties.md),
// so the adjustment is the identity: hout = hin (the two may be the same vector).
void RXN_HIGADJ(const kdx::Int* n, const kdx::Int* ids, const kdx::Real* hin, kdx::Real* hout);

// Conversion reactions of one stage: extent of reaction r = c_r x inflow(key_r) / |nu(key_r, r)|,
// generation g(i) += nu(i, r) x extent. c_r is the stage's fixed conversion (flag 0) or
// A + B/T + C ln T + D T of the reaction's four coefficients (flag -1; A missing: 0); it is held
// in [0, 1]. Arguments: nconv, dims (word 1 NC), T, component list, inflow (NC), nu (NC x nconv),
// key position per reaction (1..NC; other values react nothing), flag per stage reaction,
// coefficients (4 per reaction), fixed conversion per stage reaction, extents out, conversions
// out, g3 (NC, added to), dg3 by key inflow ((r-1) NC + i) and dg3/dT (NC) in mode 2, g1 and g2
// (not touched), second work block (not touched), set word, step (not used: the derivatives are
// exact), mode (0 terms, 2 terms and derivatives).
// Reactive vapour-liquid flash of one reaction section (engine/rxn/vflash.cpp, where the
// arguments are described): one mole of feed z reacts to equilibrium (and by its conversions) on
// one stage at P and the vapour fraction (code 3) or the temperature (code 2), its salts
// precipitating where the liquid would pass their solubility products; out the phases x, y, the
// volatilities, the fluid product's composition w and amount c, and the extents per mole of feed
// at the rows' positions (a salt's: its crystals in its row's direction). Status 0, the flash's
// negative status, -4 outside the temperature bracket, -20 the relations not met within maxit.
void RXN_VFLASH(const kdx::Int* counts, const kdx::Int* first, const kdx::Int* nc, const kdx::Int* complist,
                const kdx::Int* propopt, const kdx::Real* nu, const kdx::Int* codes, const kdx::Real* link,
                const kdx::Int* nkc, const kdx::Int* ckey, const kdx::Real* ccoef, const kdx::Real* kinpar,
                const kdx::Real* z, kdx::Real* t, const kdx::Real* p, kdx::Real* vf, const kdx::Int* code,
                const kdx::Int* print, const kdx::Real* tbracket, const kdx::Int* maxit, const kdx::Real* tol,
                const kdx::Real* ftol, const kdx::Int* fmaxit, const kdx::Real* limit, const kdx::Int* elec,
                kdx::Real* x, kdx::Real* y, kdx::Real* alpha, kdx::Real* w, kdx::Real* c, kdx::Real* extent,
                kdx::Real* result, kdx::Int* status);

void RXN_FRCONV(const kdx::Int* nconv, const kdx::Int* dims, const kdx::Real* t, const kdx::Int* complist,
                const kdx::Real* inflow, const kdx::Real* nu, const kdx::Int* key, const kdx::Int* flag,
                const kdx::Real* coef, const kdx::Real* fixed, kdx::Real* extent, kdx::Real* conv, kdx::Real* g3,
                kdx::Real* dg3dn, kdx::Real* dg3dt, kdx::Real* g1, kdx::Real* g2, kdx::Real* work2,
                const kdx::Int* setword, const kdx::Real* step, const kdx::Int* mode);
}
