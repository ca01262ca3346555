// Shared by the check groups of the input-check entry: the arguments they read, the flags one
// group leaves for the next, and the message and given-word tests.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "src/shared/id_text.h"
#include "src/shared/input_lists.h"

namespace kdx::zudl03 {

// The valve type a valve tray takes when its input gives none (BALLAST V-1, FLEXI A-14, FLOAT
// VALVE BDP; 0 for other trays). The input check writes it, and the run's translation of the
// INTERNALS sections writes it again, since it rewrites the valve type from the tray type.
inline Int default_valve_type(Int tray) { return tray == 3 ? 1 : tray == 4 ? 3 : tray == 5 ? 10 : 0; }

// The entry's arguments as the check groups see them.
struct Input {
  IVec intv;
  RVec realv;
  Int fwo = 0;           // free-water option, word 15 of BLKCTL
  const Int* inlets = nullptr;
  const Int* outlets = nullptr;
  Int nin = 0, nout = 0, nqin = 0, nqout = 0;
  Int nmati() const { return nin - nqin; }
  Int nmato() const { return nout - nqout; }
};

// What the feed and product checks leave for the pressure and specification checks, and
// what those leave for the two-phase rules.
struct Findings {
  bool top_feed = false, bottom_feed = false;
  bool top_heat = false, bottom_heat = false;              // heat inlet or coolant
  bool top_heat_inlet = false, bottom_heat_inlet = false;  // heat inlets alone
  bool vapour_distillate = false, liquid_distillate = false, bottom_liquid = false;
  Int not_products = 0;
  Int stage_table = 0;  // data-store handle of the per-stage phase counters
  Int dof = 0;          // degrees-of-freedom count after the heat-input completion
  bool q1_specified = false, qn_specified = false;
  bool top_decanter_full = false;
};

// Given-word tests and the floor.
using input::given;
Real floor_value();
bool three_phase(Int ialg);

// Entry k of the list whose position INTV word `w` holds.
Int ilist(const Input& in, int w, Int k);
Real rlist(const Input& in, int w, Int k);
// Whether an inlet heat stream (the inlets after the material feeds) enters stage s.
bool heat_inlet_on(const Input& in, Int s);

// The effective value of a quantity given on up to three bases: the last given word.
Real effective(const Input& in, int w1, int w2, int w3);

// Message of the input check at the global message level; the routine name travels as two
// packed words. Returns whether it was written.
bool issue(const char* routine, Int level, Int number, const std::vector<std::string>& lines);
std::string line(const std::string& text);  // six blanks, then the text
std::string n12(Int v);

// Sizing and rating sections: whether a section updates the pressure profile (its own flag, or
// the block-wide P-UPDATE flag when its own is not given), and whether two stage ranges may not
// both update (one lies within the other, or both start on one stage).
bool section_updates(Int flag, Int block_flag);
bool ranges_clash(Int a, Int b, Int c, Int d);

void check_feeds_products(const Input& in, Findings& f);
void check_pressures_specs(const Input& in, Findings& f);
void check_efficiencies_rules(const Input& in, Findings& f);
void check_three_phase(const Input& in, const Findings& f);
void check_pumparounds(const Input& in);
// What the run's set-up would refuse, reported with the set-up's own messages.
void check_setup_refusals(const Input& in, bool p3);
// Returns the number of flow-independent design specifications when NQ curves are asked for.
Int check_design_specs(const Input& in, const Findings& f);
void check_nq_curves(const Input& in, const Findings& f, Int flow_independent);
// propopt: the block's property-option record; thermosyphon_section 1 when a property section
// was entered for the thermosyphon reboiler.
// Declares the outlets that leave one stage in equilibrium with each other to the stream library.
void define_outlet_groups(const Input& in, Real rdv, bool p3);
// The reaction and chemistry identifiers of a block: the first n entries of the REAC-STAGES
// identifier list when INTV word 367 is not 0; otherwise the chemistries the property options link
// (asked of the validation library in a data-store area taken and returned here).
std::vector<Int> reaction_identifiers(IVec intv, const Int* propopt, Int n);
void check_chemistry_methods(const Input& in, const Int* propopt, Int thermosyphon_section);

}  // namespace kdx::zudl03
