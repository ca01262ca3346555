// One report pass of a column: the driver's arguments, the facts its prologue establishes and
// the stage arrays its result sections build and read. Lives for one call of UDL03R.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "src/report/maxerr.h"
#include "src/shared/input_lists.h"
#include "src/shared/report_value.h"

namespace kdx::report {

// Scratch carved one array after another from the block's real work area; a request past the
// area's end is refused (null) and remembered, so no section writes past it.
struct Scratch {
  Word* base = nullptr;
  Int length = 0, used = 0, needed = 0;
  Word* take(Int n);
  RVec reals(Int n);
  IVec ints(Int n);
  RMat matrix(Int rows, Int cols);
  bool exceeded() const { return needed > length; }
};

struct Pass {
  // The driver's arguments.
  Int nin = 0, nout = 0, nqin = 0, nqout = 0;
  Int* inlets = nullptr;
  Int* outlets = nullptr;
  Int lintv = 0, lrealv = 0;
  Int* intv = nullptr;
  Real* realv = nullptr;
  Int* propopt = nullptr;
  Word* engine13 = nullptr;
  Word* engine11 = nullptr;
  Word* blockid = nullptr;
  Int* blkctl = nullptr;
  Int* rptopt = nullptr;
  Int* blkptr = nullptr;
  Int* idxcl_arg = nullptr;  // the column component list in INTV
  Int* opt = nullptr;        // per-stage property options, six words a record
  Word* wkarea1 = nullptr;   // the block's integer and real work areas
  Word* wkarea2 = nullptr;
  Int lnewtn = 0;

  // The prologue's facts.
  Int nstg = 0, ncomp = 0, imiss = 0;
  Real rmiss = 1e35, floor = 1e-15;
  Int nsub = 1, nfeed = 0, nprod = 0, ncl = 0, nctot = 0, nsolid = 0, nd = 0, npa = 0;
  Int status = 0;  // report status: results are written when not negative
  bool audit = false;  // the end-of-run audit's pass: nothing goes to the report or the messages
  bool three_phase = false, rate_based = false, rb_results = false, free_water = false;
  bool hydraulics = false, chemistry = false;
  // The stages the hydraulic-parameter report prints (internal numbers, ascending) and their
  // numbering direction (-1: from the bottom): the first profile set's printed stages.
  std::vector<Int> hydraulic_stages;
  Int hydraulic_dir = 1;
  // The stages the column targeting pages print, and their numbering direction.
  std::vector<Int> target_stages;
  Int target_dir = 1;
  // The numbering direction of the last profile set written: the decanter profiles number their
  // stages the same way.
  Int profile_dir = 1;
  // Column targeting: 0 when its results are usable (TGTSKP); the key lists' work vectors.
  Int tgtskp = 1;
  Int flow1 = 0, flow2 = 0;  // flow-profile flags (logical words)
  Int listed_outlets = 0;    // outlets the banner lists (those with a stage)
  bool leffvp = false, leffmu = false, lefftm = false;
  Int eff_mode = 0, thermosyphon = 0;
  Real flash_tol = 0;
  IVec idxcl;  // NCTOT entries

  // Input words saved for the pass and put back at its end.
  bool saved_list = false;
  Int compacted_rows = 0;  // composition profile rows brought onto the column's components
  Int saved103 = 0, saved105 = 0;
  std::vector<Int> saved_idx;

  Scratch scratch;

  // The thermosyphon reboiler's duty moved onto the last stage for the pass (REALV position).
  Int moved_duty_from = 0, moved_duty_to = 0;

  // Stage data of the results part (feeds, products, duties; per feed).
  RVec rfeedv, rfeedl, rfeedu, rfeedh, rduty, rprodv, rprodl, rprodl1, rprodl2, rprods, rfdhls;
  RMat rfeedc, rfdcmp;
  IVec rfdstg;
  Int nfdstg = 0;
  // The pumparounds' part of the stage arrays, for the profiles on the other bases (empty without
  // pumparounds): the liquid each stage gives its pumparounds, with its mass and standard volume,
  // and the mass and standard volume the returns bring each stage.
  std::vector<Real> pa_liquid, pa_liquid_mass, pa_liquid_volume, pa_return_mass, pa_return_volume;
  // Stage 1 read as its hydrocarbon liquid for the pass (free water with a thermosyphon
  // reboiler): its stored liquid composition, liquid flow and reflux flow, put back at the end.
  bool lfwsub = false;
  std::vector<Real> fw_saved_x;
  Real fw_saved_l = 0, fw_saved_reflux = 0;
  RVec fdtemp, fdpres, fdflow, fdvfrc, fdhl, fdhv;
  IVec fdstgl, fdstgv;
  RMat fdx, fdy;
  bool stage_data = false;
  // Every feed flash of the stage data as the result summary keeps it: the flashes so far, the
  // feed of each, and per feed the vapour fraction, temperature, first-liquid share and the
  // liquid, first-liquid, second-liquid and vapour compositions (feed fastest).
  Int sm_flashes = 0;
  std::vector<Int> sm_fed;
  std::vector<Real> sm_vf, sm_t, sm_l1, sm_x, sm_x1, sm_x2, sm_y;
  bool feed_failure_lines = false;  // the feed-flash failure lines have their page room

  // Efficiency tables (NCL x NSTG): two-phase or liquid-1, liquid-2 (three-phase columns); the
  // flag that an efficiency was given.
  RMat refftb, refft2;
  bool leffin = false;

  // Stage properties: enthalpies and K-values of each stage.
  RVec rhv, rhl, rhl1, rhl2;
  RVec rentv, rentl;  // vapour and liquid molar entropies (two-phase columns)
  Real hfwat = 0;  // molar enthalpy of the free water decanted at the condenser
  RMat rkval, rkvl2, rkvll;  // three-phase: vapour over liquid 1, over liquid 2, liquid 1 over 2
  bool stage_props = false;
  // The liquid-liquid K-value sets of a three-phase column: each stage's set (0: the rigorous
  // split), each set's basis and its four coefficients per column component.
  std::vector<Int> kllcode, kllbasis;
  std::vector<Real> kllcoef;

  // INTV word k, and the REALV profile whose position INTV word k holds (rows entries; empty when
  // the position is not given or the profile does not fit REALV).
  Int iv(Int k) const { return intv[k - 1]; }
  Real rv(Int k) const { return realv[k - 1]; }
  // Entry k of the INTV list whose position INTV word `word` holds; the missing marker when the
  // list or the entry is not there.
  Int list(Int word, Int k) const;
  RVec profile(Int word, Int rows) const;
  RMat profile(Int word, Int per_row, Int rows) const;
  // Component profile of NCL entries a row.
  RMat comps(Int word, Int rows) const { return profile(word, ncl, rows); }
  Int rows() const;  // stages, decanters and the further profile rows
};

// The property table of a profile set: flag 1 with a table (-1 without), the row length (the
// printed stage number, then one value a column), the headings (12 words a column, column 0 the
// stage) and the rows of the printed stages in report units, in the pass's work area.
struct PropertyTable {
  Int flag = -1;
  Int rowlen = 1;
  const Word* headings = nullptr;
  RVec values;
};
void property_table(Pass& p, Int set, const std::vector<Int>& internal, const std::vector<Int>& printed,
                    PropertyTable& t);
// The molar enthalpy of liquid of composition z (NCL values) at the subcooled reflux's
// temperature (REALV 94) and the top stage's pressure, with stage 1's property options; the
// real missing marker when it cannot be evaluated.
Real subcooled_enthalpy(const Pass& p, const Real* z);

// The property sets profile set `set` names (INTV word 236): their count and pointer words.
struct PropertySets {
  Int n = 0;
  std::vector<Int> ids;
};
PropertySets named_property_sets(const Pass& p, Int set);

// A value line of the echo and key-result layout: three blanks, the label in 30 characters, two
// blanks, the unit label in 8 (blank for a dimensionless code) and nine blanks, then the text.
std::string value_line(const std::string& label, Int code, Real si);
// The report scale factor of flows and duties; a factor the engine leaves unset counts as 1.
Real scale();

// An option keyword table: entries in code order from `first`, printed `width` characters wide.
struct Keywords {
  std::vector<std::string> entries;
  int width;
  Int first;
  std::string word(Int code) const;
};
extern const Keywords KEYALG, KEYILM, KEYINI, KEYNY, KEYDSM, KEYCMD, KEYCTR, KEYSTB;

// The report file.
void put(const std::string& line);
void put(const std::vector<std::string>& lines);
// Announces a section of `lines` lines to the page handler (new page when flag is 1).
void section(Int lines, Int newpage = 0);

// The wide layout of the report when the block asks for it (1, else 0).
Int report_width(const Pass& p);

// The report status from the block status and the column's component count.
Int report_status(Int block_status, Int ncl);
// -1 when the report's standard-volume basis is usable for the NCL components of IDXCL, else 0.
Int standard_volume_basis(Int ncl, const Int* idxcl, Int rptopt13);

// The prologue's flags, then the column component list (words 103, 105, 1175 of INTV, the
// free-water and level words of UU_KDXRC1, UU_KDXC12 and UU_KDXC13 set; the input list saved).
void flags(Pass& p);
void components(Pass& p);
// Column-component rows of the stored profiles for a pass (mode 0), and back again (mode 1).
void remap_profiles(Pass& p, Int mode);

// Sections of the pass, in the order the driver calls them.
void block_header(Pass& p);
void property_options(Pass& p);
void status_summary(Pass& p);
void component_balance(Pass& p);
void user_report(Pass& p);
void message_buffer(Pass& p);
void input_parameters(Pass& p);
void column_specs(Pass& p);
// Column-specification kinds 1-30 as the COL-SPECS section echoes them: the REALV word of the
// given value and the label (without its leading blank).
Int column_spec_word(int kind);
std::string column_spec_label(int kind);
// Whether the subcooling reaches the distillate as well as the reflux: by the input's scope
// (INTV 40 = 0), or always in a two-phase free-water column, whose balances decant the water from
// the whole condenser liquid at the subcooled temperature.
inline bool distillate_subcooled(Int scope, bool two_phase_free_water) { return scope == 0 || two_phase_free_water; }
void thermosyphon_input(Pass& p);
void heaters_and_profiles(Pass& p);
void property_sections(Pass& p);
void reaction_echo(Pass& p);
void coolant_echo(Pass& p);
void decanter_profiles(Pass& p);
void stage_data(Pass& p);
void efficiency_tables(Pass& p);
void stage_properties(Pass& p);
// The liquid-liquid K-value's bound, ln 1e36: the ratio of the two liquids stays a finite real.
constexpr Real kLnKLiquidLiquidMax = 82.893063;

// Molar entropy of a liquid or a vapour at T, P (J/kmol-K) with a stage's option record; the
// missing value when the property call fails.
Real stage_entropy(bool liquid, Real t, Real pres, const Real* z, Int nc, const Int* idx, const Int* opt, Int level,
                   Int ctrl, Real missing);
void final_errors(Pass& p);
// Column targeting: the key components, the thermal analysis and the minimum and maximum flows
// the targeting pages print (before the profiles); then the pages themselves with their warnings
// (after the decanter profiles).
void targeting_data(Pass& p);
// The stage hydraulics and the sizing and rating of the converged column again for the report
// (INTV 848 set when any hydraulic request exists), then the stage summary records.
void hydraulic_data(Pass& p);
void targeting_reports(Pass& p);
// The column's result summary tables of the pass (selector 1: stages, components, efficiencies;
// 2: the streams to each stage), when the engine asks for the profile records.
void summary_tables(Pass& p, Int selector);
// The coolant specifications' summary records, when the block has coolant entries.
void coolant_table(Pass& p);
// What the final-error audit reads, from the pass; false when the column is not audited (no
// stage properties; the report's section leaves out columns with pumparounds, which the
// end-of-run audit follows). xsub holds the subcooled composition.
bool error_input(Pass& p, ErrorInput& in, std::vector<Real>& xsub);
// The average molar enthalpy of stage j's solids at (t, pr), comp their packed composition.
bool stage_solids_enthalpy(const Pass& p, Int j, Real t, Real pr, const RMat& comp, Real& hs);
// The solids' composition of the first `rows` rows, one row a listed solid (their packed
// layout), as the profile store left it: between the store and the next run (the end-of-run
// audit, the report pass) the block at INTV 886 holds a group per substream over the simulation's
// components, so a copy in the pass's scratch is packed. Empty when it cannot be read.
RMat stage_solid_fractions(Pass& p, Int rows);
void profiles(Pass& p);

}  // namespace kdx::report
