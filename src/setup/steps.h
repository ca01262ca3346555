// Steps of the set-up drivers that other steps and the tests reach; not for other subsystems.
#pragma once
#include <string>

#include "core/text.h"
#include "core/types.h"
#include "core/views.h"
#include "src/shared/input_lists.h"

namespace kdx::setup {

// What the column-specification steps hand on to the later steps of the set-up.
struct SpecState {
  bool top_heat = false;     // an inlet heat stream sits on stage 1
  bool bottom_heat = false;  // an inlet heat stream sits on stage NSTG
  bool df = false;           // D:F given
  bool bf = false;           // B:F given
  bool tq = false;           // Q1 taken from the top heat stream
  bool bq = false;           // QN taken from the bottom heat stream
  Int rows[3] = {0, 0, 0};   // the first three rows of the COL-SPECS table
};

// Counts the column specifications, turns D:F and B:F into their records, takes end-stage heat
// streams as duties, settles RDV against T1 and classifies the pair (words 1-3 of UU_KDXRC1).
// q holds the stage duties. Status -3 in word 7 of UU_KDXRC1 on a count other than 2 or an
// unaccepted pair.
void column_spec_pairs(SpecState& s, IVec intv, RVec realv, RVec q, Int nstg);
// Type code of a pair code (0 for an unaccepted pair).
Int spec_type(Int pair);
// The COL-SPECS table to the history file.
void spec_table(SpecState& s, const Word* blockid);

}  // namespace kdx::setup

namespace kdx::setup {

// The column as the product pass and the product checks see it: input vectors, counts and the
// two work areas in which the work records locate the column arrays.
struct Column {
  Int nstg = 0, nfeed = 0, nprod = 0, ncc = 0;
  IVec intv;
  RVec realv;
  const Int* inlets = nullptr;
  const Int* outlets = nullptr;
  const Int* propopt = nullptr;
  const Word* blockid = nullptr;
  Word* area1 = nullptr;  // integer work area
  Word* area2 = nullptr;  // real work area
  const char* routine = "UDL03A";  // the driver whose messages these are
  bool three = false;              // the three-phase set-up: its flash phases and message numbers
  IVec iarr(Int offset, Int n) const { return ivec(area1 + offset - 1, n); }
  RVec rarr(Int offset, Int n) const { return rvec(area2 + offset - 1, n); }
};

// What the product pass hands on.
struct Products {
  bool liquid_overhead = false;  // a liquid product leaves stage 1
  bool vapour_overhead = false;  // a vapour product leaves stage 1
  bool b = false;                // an outlet heat stream leaves stage 1
  bool d = false;                // an outlet heat stream leaves stage NSTG
  bool solids = false;           // a liquid side draw given in mole or standard volume
};

// Places the products on their stages with their side-draw specifications, refuses flows given
// for the end products (7680), maps outlet and pumparound heat streams. Status -3 in word 7 of
// UU_KDXRC1 with 7700 when a mole or volume liquid draw meets nonconventional solids.
void product_pass(const Column& c, Products& p);

// After the flow set-up: overhead products against RDV and T1 (7760-7790), side draws below the
// floor cleared and summed into word 8 of UU_KDXC11. Status -3.
void overhead_checks(const Column& c, const Products& p);
// The missing member of the specification pair from the pair code.
void complete_pair();
// Net feed, the missing end rate and its partner from the pair code; -4 with 7800 when out of
// balance.
void mass_balance(const Column& c);

}  // namespace kdx::setup

namespace kdx::setup {

// Feeds and pumparounds that keep the column ends wet (from the feed pass, completed by the
// pumparounds).
struct EndSupply {
  bool top_liquid = false;     // a liquid enters stage 1
  bool bottom_vapour = false;  // a vapour enters stage NSTG
};

// What the feed pass hands on to the end of set-up.
struct FeedState {
  bool low_pressure = false;  // a feed below 0.99 of its stage pressure
  Int flash_status = 0;       // deferred feed-flash status: -33, or 59 for a failed flash
  Real dfmole = 0.0;          // the D:F/B:F components' flow in mole units (basis not mole)
  Real tfeed1 = 0.0;          // lowest temperature of a feed to stage 1 (none: -RMISS)
  Real tfeedn = 0.0;          // highest temperature of a feed to stage NSTG (none: RMISS)
  bool packing_efficiency = false;  // the packing library changed an efficiency table (-54)
};

// The calculation's stage-by-component efficiency tables from the block's efficiency input;
// word 3 of UU_KDXEFF set when input was expanded.
void efficiencies(const Column& c, FeedState& fs);

// A flash-library message: the text staged and issued under the driver's name (UDL03A unless
// given) with its level and number.
void flash_message(const std::string& text, Int level, Int number, const char* routine = "UDL03A");

// Places every feed on its stages (split by a flash at its own conditions where the stage
// models need its phases), sums the feeds in three bases, reports feeds below their stage
// pressure (7260) and D:F/B:F components off the column (7201), prints the feed summary when
// print is set, and sets the feed totals and scales. Sets the end-supply flags of the feeds.
void feed_pass(const Column& c, bool print, EndSupply& e, FeedState& fs);
// A fresh dummy stream for the block (KDXR_RDSDUM 1-3): every set-up takes its own, since the
// data store may have been renewed since the last block's.
void dummy_stream();
// D:F and B:F into distillate and bottoms rates; status -3 with 7620 when the D:F/B:F feeds
// carry nothing.
void feed_rates(const Column& c, const SpecState& s, const FeedState& fs);

// Pumparound returns to the end stages, then zero end duties without the matching supply
// (7640, 7660). Returns true when a check failed (status -3 in word 7 of UU_KDXRC1).
bool end_duty_checks(const Column& c, EndSupply& e);
// Component weights or volumes the specification bases need (7720, 7740; status -3).
void basis_checks(const Column& c);
// Draw flags of the end stages from D, B, RDV and the VARY types (for the inside-loop count).
void draw_flags(const Column& c);
// End flows from the specifications; false with status -4 and 7820 when the internal flow to an
// end stage comes out below the floor.
bool end_flows(const Column& c);
// Withdrawal factors of the end stages.
void withdrawal_factors(const Column& c);
// Flows still missing on any node become a tenth of the total feed.
void flow_defaults(const Column& c);
// A zero bottoms specification becomes a small positive bottoms flow (B:F or B, its stated
// basis copy, L(NSTG) and the bottoms draw).
void zero_bottoms(const Column& c, const SpecState& s);
// The K-value word INTV 11 when the input leaves it open.
void kvalue_word(const Column& c);
// The deferred block status (word 26 of UU_KDXRC1) and the mole copies of end duties taken from
// heat streams.
void settle(const SpecState& s, const FeedState& fs);

}  // namespace kdx::setup

namespace kdx {
struct Udl03dArgs;
}

namespace kdx::setup {

// The checks of one manipulated variable k, of the starting values the manipulated-variable
// service left against the bounds, and of one design specification j (solids set when it asks
// for a mole or volume basis). False when the validation ends (status in word 7 of UU_KDXRC1).
// three selects the three-phase path.
bool vary_check(const Udl03dArgs& a, Int k, bool three = false);
bool previous_solution_check(const Udl03dArgs& a, bool three = false);
bool spec_check(const Udl03dArgs& a, Int j, bool& solids, bool three = false);

}  // namespace kdx::setup

namespace kdx {
struct Udl03dArgs;
}

namespace kdx::setup {

// The set-up driver's view of the block: counts, input vectors, lists and work areas. The
// three-phase set-up runs the two-phase steps below with its own name and message numbers.
struct Setup {
  Int nstg, ncc, nmati, nqin;
  IVec intv, blkctl, propopt;
  RVec realv;
  Word* blockid;
  Int* inlets;
  Int* outlets;
  Word* area1;
  Word* area2;
  Real miss, eps;
  Int imiss;
  bool history = false;  // the set-up's history print
  SpecState spec;
  const char* routine = "UDL03A";
  bool three = false;

  Int& status() const;  // word 7 of UU_KDXRC1
  // A REALV section that starts at the position held in word w of KDXR_RDINDX.
  RVec section(Int w, Int n) const;
  IVec ilist(Int posword, Int n) const { return intv.sub(intv(posword), n); }
  RVec rlist(Int posword, Int n) const { return realv.sub(intv(posword), n); }
};

// The inside loop's simple K-value model option (SKMOPT) at the set-up's profiles: the column's
// QN word, the algorithm flag and the algorithm code it passes on.
void simple_model_option(Setup& s, Real& qn, Int algflag, Int ialg);
// Efficiency options and the no-bottoms word of KDXR_KDXRC8.
void efficiency_options(Setup& s);
// Stage duties from the inlet heat streams, the utility control words, the diagnostic levels.
void control_words(Setup& s);
// Subcooled-reflux mode and its temperatures.
void subcooled_reflux(Setup& s);
// The column specifications checked against the stage flows and the liquid draws (COLSPC; no
// draws where their section is not placed): false, with COLSPC's status for the block, when it
// refuses them.
bool column_specs_accepted(Setup& s);
// Pressure profile (status -2 without P-SPEC or with a pressure out of bounds).
void pressure_profile(Setup& s);
// The column as the feed, product and check steps see it.
Column column(const Setup& s, Int nprod);
// Chemistry, reactions and the work-space check (RXINIT).
void chemistry(Setup& s, Int lintv, Int lrealv);
// After a failed end-duty check: product estimates of STMFLS in the mode given; lfill cleared.
void product_estimates(const Setup& s, const Column& c, Int& lfill, Int mode);
// The utility exchangers' records and coolant flows (COOLRF), when the layout placed their arrays.
void utility_exchangers(const Setup& s);
// The column's heat losses (INIAR3 from the column total, REALV 85) into the per-stage loss
// arrays of KDXR_RDHTLS and onto the stage duties, when the layout placed the loss arrays.
void heat_losses(const Setup& s);
// A rated or sized section whose own pressure-update flag the input leaves open updates the
// pressures as the column's P-UPDATE says (the rating does so); the open system reads the flag to
// make the section's hydraulics part of it.
void section_update_flags(const Setup& s);
// The pressure segments and hydraulic-section stages of the Newton systems' optional pressure
// unknowns (INIAR4): segment ends, drops and end pressures, each stage's segment, with their
// counts in KDXR_RDR3X6 5 and 15 and the stage-pressure-list flag in KDXR_RDIPKD 2. nx stages
// without a decanter flag (xoff false) carry an extra pressure after the stages.
void pressure_segments(const Setup& s, Int nx, const Int* xoff);
// One group of composition estimates of the input (four INTV words from `first`: stage-list
// position, a word handed on, value position, count) spread over the stages of the profile
// section at KDXR_RDINDX word `section`; answers the count (0 when none are given).
Int composition_estimates(const Setup& s, int first, int section);
// Pumparound tables and node values (RDPASU, with estimates unless the kept profiles hold them)
// and the stream lists by node (RDSTRD); with identity_map the stage-to-node map first becomes
// the identity (where the layout placed it).
void network_set_up(const Setup& s, const Column& c, bool identity_map);
// The validation's arguments common to both set-ups: counts, input vectors, feed flows, the
// end-stage heat-stream logicals, and the homes of what it resolves.
void design_args(const Setup& s, const Column& c, Udl03dArgs& a);
// The inlets' and components' identifiers the equation-oriented names read (KDXR_RDWORK 83, 85).
void eo_names(const Setup& s, const Column& c);

}  // namespace kdx::setup

namespace kdx::setup {

// The three-phase column-specification table as the later steps of its set-up see it.
struct ThreeSpec {
  Int count = 0;              // specifications counted
  Int ident[3] = {0, 0, 0};   // RDV in mole form; table positions of the first and second ones
  Real values[12] = {};       // the twelve values in table order, for the echo
  bool df = false, bf = false;  // D:F, B:F used
};

// Counts the column specifications of a three-phase column, picks its first (end) and second
// (internal) specification, takes end-stage heat streams and the stage-1 decanter's return
// fractions where there is room, settles RDV against T1 and echoes the table. Status -3 in
// word 7 of UU_KDXRC1 on a failure.
void three_phase_specs(Setup& s, ThreeSpec& t);
// The feed-ratio values once the feeds are summed (status -3 with 7580 on a dry column).
void three_phase_ratios(Setup& s, const ThreeSpec& t);

// What the three-phase product pass hands on.
struct ThreeProducts {
  bool b = false;  // an outlet heat stream leaves stage 1
  bool d = false;  // an outlet heat stream leaves stage NSTG
};
// Products with their phases and side-draw specifications, outlet and pumparound heat streams,
// and the product specifications against the feed (7640, 7660 -3, 7680 -4).
void three_phase_products(const Column& c, ThreeProducts& p);

}  // namespace kdx::setup
