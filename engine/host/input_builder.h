// The translation of the column input file, shared by the files that translate its parts: the
// input language's defaults and the builder that walks the file and writes the block's words.
#pragma once
#include "engine/host/input.h"
#include "engine/host/input_tables.h"
#include "engine/host/layout.h"
#include "engine/host/chemistry.h"
#include "engine/host/parameters.h"
#include "engine/host/user_routines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "engine/dms/dms.h"
#include "engine/dms/docall.h"
#include "engine/flash/records.h"
#include "engine/rxn/userkin.h"
#include "engine/uu/uu.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rxn/rxn.h"
#include "engine/streams/shs.h"
#include "engine/upp/upp.h"
#include "core/text.h"
#include "core/intv_words.h"
#include "core/realv_words.h"

#if __has_include("engine/props/thermo.h")
#include "engine/host/components.h"
#include "engine/props/ions.h"
#include "engine/props/thermo.h"
#define KDX_HOST_HAS_PROPS 1
#endif

namespace kdx::host::translation {


// Fixed words the checkers and the run read as counts or as switches tested against 0: zero
// unless the input says otherwise (heating curves 925, chemistry options 934 and 935, load
// streams 964, rate-based sections 1111 and their companions 1745 and 1800 among them).
constexpr Int kDefaultMaxol = 25;  // outside-loop iterations when the file gives no MAXOL
// The NQ curves' stop rule when the file gives none: a curve ends once a further stage changes its
// objective by less than this fraction.
constexpr Real kNqStopTolerance = 1e-4;
// The input language's settings of the inside-loop solvers that neither the file nor the input
// check fills: without them the loops would test against the missing marker (a component
// balance "converged" on its first step, a composition cap that never caps).
struct RealDefault {
  int word;
  Real value;
};
constexpr RealDefault kSolverDefaults[] = {
    // Design steps are taken whatever the outside error: a missing word would read as a huge
    // threshold, which the Newton path also takes as its smallest tolerance while a simultaneous
    // design step is pending.
    {4, 0.0},
    // Inside error above which the quasi-Newton matrix is updated: always. A matrix frozen near
    // the solution makes the inside loop converge only linearly, and after a middle-loop move it
    // then runs out of iterations at the tight inside tolerance of design steps.
    {5, 0.0},
    {6, 1e-10},   // base stripping-factor loop of the component balance
    {7, 0.1},     // continuation solve: first step
    {8, 1e-9},    // continuation solve: corrector tolerance
    {16, 1.0},    // bounded Wegstein step of the inside loop: factor
    {17, 5.0},    // and acceleration bound
    {18, 0.99},   // mole-fraction cap of the local liquid-model fit
    {19, 3.0},    // bounds of the Margules coefficient at x = 0
    {20, 1.0},    // and at x = 0.5
    {21, 1.0},    // continuation solve: first-cycle convergence bound
    {22, 0.1},    // continuation solve: column-refresh test
    {28, 1e-12},  // absorber enthalpy-balance tolerance floor
    {29, 1e-6},   // absorber: smallest temperature change for a new enthalpy slope
    // The Newton solve's own controls. Left missing they read as 1e35: the first trust radius
    // would be unbounded, a diverging step would never fall back to the best point (its norm can
    // never pass the bound) and the step test of convergence would always pass.
    {34, 1e-4},   // largest RMS relative step of a converged Newton iteration
    {35, 1e10},   // residual norm above which the solve falls back to its best point
    // Relative step of the Newton systems' difference derivatives (the feed flashes of the
    // equation-oriented system, the three-phase property slopes). Left missing, the step is 1e35
    // times the quantity: every perturbed flash fails.
    {36, 1e-6},
    {43, 1.0},    // first trust radius of the dogleg step, as a multiple of |x|
};
// The rate-based solve's parameters (REALV 249-263, INTV 1948-1963) as the input language sets
// them when the file gives none: left missing, the solve would read a tolerance of 1e35 (any
// start "converged"), no iteration limit, and the averaging ramp would overflow.
constexpr RealDefault kRateBasedReals[] = {
    {250, 0.5},   // reaction condition factor
    {251, 0.5},   // flux composition factor
    // Weight addend of the pair averages of the reacting films' thickness: left missing, every
    // pair weighs alike whatever its mole fractions, and in a dilute solution the pairs of two
    // traces (whose mixture diffusivities mean nothing) set the film; small, the pairs weigh as
    // their mole fractions do and none drops out when a component is absent.
    {253, 1e-6},
    {254, 1e-6},  // convergence tolerance of the rate-based solve
    {255, 1.0},   // starting value of the homotopy parameter: none
    {256, 0.0},   // row scaling: off
    {259, 0.01},  // clip ratio of the logarithmic interpolation
    {261, 0.5},   // averaging weights at the top and at the bottom of a section
    {262, 0.5},
    {263, 0.0},   // averaging ramp: none
};
struct IntDefault {
  int word;
  Int value;
};
constexpr IntDefault kRateBasedInts[] = {
    {1949, 50},  // rate-based iterations
    {1950, 0}, {1951, 0},  // stabilization: none, dogleg
    {1952, 0}, {1953, 0},  // composition unknowns: the mole fractions themselves
    {1954, 0},             // homotopy steps: none
    {1957, 0}, {1958, 0}, {1959, 0}, {1960, 0}, {1961, 0}, {1962, 0}, {1963, 0},
    {1927, 1}, {1928, 1},  // the report's Murphree, component and stage efficiencies
    {1930, 0}, {1932, 0},  // of every component
};
constexpr Int kDefaultAbsorberIterations = 30;  // INTV 21: temperature iterations of the absorber balance
// INTV 12: the step limit of the nonideal inside loop's continuation solve, which stops a path at
// 30 steps. A failed path reports it to the design-specification loop as its step count; left
// missing, that count is the missing marker, a huge negative number, and the loop's step factor
// turns negative (its perturbations shrink to nothing and point the wrong way).
constexpr Int kDefaultContinuationSteps = 30;
constexpr int kCountWords[] = {22,  23,  39,  44,  47,  48,  49,  64,  70,   78,   131,  135,  139,  143,  220,
                               255, 258, 277, 323, 344, 367, 376, 381,  587,  827,  830,  834,  837,  858, 862, 876,
                               895, 925, 927, 934, 935, 964, 1001, 1090, 1095, 1100, 1111, 1220, 1225, 1231, 1236,
                               1241, 1247, 1253, 1277, 1298, 1299, 1745, 1800, 2205, 2236, 2484, 2485, 2486};

// The exchangers whose heating or cooling curves the input may ask for: the sentence, the first
// word of its parameter block in INTV, and whether a curve names its pumparound heater.
struct HeatingCurveKind {
  const char* sentence;
  Int block;
  bool heaters;
};
constexpr HeatingCurveKind kHeatingCurveKinds[] = {
    {"COND-HCURVE", 303, false}, {"REB-HCURVE", 324, false}, {"IC-HTR-HCURVE", 905, true}};

// The engine sizes the block's lists by the stage count; a column beyond this is a typing slip.
constexpr Int kMaxStages = 10000;

std::string upper(std::string s);
// Matches a file path against a row path; "*" stands for one free name.
bool matches(const std::string& row, const std::string& path);

struct Builder {
  Block& b;
  const toml::table& in;
  Translation& t;
  InputError& err;
  Int nstg = 0;
  // Reactions and salts of each REACTIONS paragraph, by its handle.
  std::map<Int, Int> paragraph_rows{};

  bool fail(const std::string& key, const std::string& problem);

  const Key* row(const std::string& path);

  // Every key of a table must be a row of the mapping table or a sub-table of one.
  bool known_keys(const toml::table& tab, const std::string& prefix, std::initializer_list<const char*> tables);

  // A quantity: bare number in SI or "value unit".
  bool quantity(const toml::node& n, const std::string& path, Dim d, double& v);

  bool integer(const toml::node& n, const std::string& path, Int& v);

  bool keyword(const toml::node& n, const std::string& path, const Key& k, Int& code);

  // A value against the bounds its row marks (positive, non-negative, a fraction, a largest real
  // or a least integer): one line naming what the run could not work with.
  bool in_bounds(const Key& k, const std::string& path, double v);
  bool in_bounds(const Key& k, const std::string& path, Int v);

  // Writes one scalar key into its word.
  bool scalar(const std::string& path, const toml::node& n);

  // Appends a list of n entries (at least one word) behind the vector and stores its position.
  Int append_ilist(int word, Int n, Int fill);
  // USER-ROUTINES.KLL.STAGES into INTV 877 to 879.
  bool kll_user_stages(const toml::table& e, const std::string& path);
  Int append_rlist(int word, Int n);

  bool components();

  Int component_index(const std::string& name) const;

  // A stream in the data store whose last two words hold its ID.
  Int new_stream(const std::string& id);

  // A heat stream: its duty in word 1, the start and end temperatures missing.
  Int heat_stream(const std::string& id, const toml::table& st);
  Int heat_outlet(const std::string& id);

  bool stream_id(const toml::node* n, const std::string& path, std::string& id);

  bool feed_stream(const std::string& id, const toml::table& st, Int handle);

  bool streams();

  // Entries of a sentence with several entries, as a list of tables.
  bool entries(const toml::table& col, const char* name, std::vector<const toml::table*>& out);

  // Writes one list entry through its row.
  bool list_entry(const char* sentence, size_t index, Int entry, const toml::table& e, const char* key);

  bool stage_in_column(const toml::table& e, const std::string& path, Int last);

  // SIZE-DATA = "YES": the column is one sizing segment between its condenser stage and its
  // reboiler stage (each kept outside the segment when the column has it), with no key component.
  bool size_data(const toml::table& col);

  // TARGETING = "YES": the report shows the column targeting analyses, with the library's own
  // choice of key components.
  bool targeting(const toml::table& col);
  // The [REPORT] table: the block's report options (input_report.cpp).
  bool report_table();

  bool column();

  // The location option of a stream on an NQ curve, by keyword.
  static constexpr const char* kNqLocations[] = {"PROPORTIONAL", "FROM-TOP", "FROM-BOTTOM", "WITH-FEED",
                                                 "RELATIVE-TO-FEED"};

  // The stage count a curve point can have, as the curve generation steps between its bounds.
  static Int nq_points(Int n, Int lower, Int upper, Int step);

  // SDRAW:FEED: side products drawn as a fraction of feeds, or of some components of them. Each
  // entry names its product (INTV 1269: the outlet number) and its fraction (REALV list at 1270);
  // 1271 and 1272 hold two words an entry, the count and the position in INTV of the feed numbers
  // (among the material feeds) and of the component numbers it names, 0 and 0 for none.
  // What D:F and B:F are shares of: the components (INTV 211 count, list at 212) and the
  // material feeds (213 count, list at 214) named in COL-SPECS; every one of each when not named.
  bool ratio_basis(const toml::table& col, const std::vector<std::string>& inlets);
  static bool ratio_basis_key(const std::string& key) { return key == "DB:F-COMPS" || key == "DB:F-FEEDS"; }

  bool feed_fraction_draws(const toml::table& col, const std::vector<std::string>& inlets,
                           const std::vector<const toml::table*>& products);

  // Heating and cooling curves of one exchanger kind: the twenty lists of its parameter block (at
  // INTV words b to b + 19, the count at b + 20), an entry per curve; the curve's number is its
  // place in the file. Words b + 5 and b + 6 hold a count and a position per curve (no list
  // given: 0 and 0); b + 3 and b + 8 are REALV lists. What the table generation reads of the
  // other entries it takes as not given.
  bool heating_curve_lists(const toml::table& col, const HeatingCurveKind& h);

  // NQ curves (NQ-CURVE, NQ-OPTIONS): the curves' input lists and the result lists the curve
  // generation fills, sized for every point of every curve on the block's own stage count.
  bool nq_curve_lists(const toml::table& col, const std::vector<std::string>& inlets,
                      const std::vector<const toml::table*>& products);

  // Profile sets of the report (PROFILES) and the stage ranges they may print (INCL-TRAYS).
  bool profile_sets(const toml::table& col);

  // A stage key of a sentence entry, required and inside the column.
  bool entry_stage(const toml::table& e, const std::string& path, const char* key, Int& s);

  // COOLANT: the utility of each stage's exchanger. A value left out stays missing for the input
  // check to report; the utility's own option-word overrides (INTV 564-569) are not input here.
  bool coolants(const toml::table& col);
  // HEATERS: a stage's duty of given value, on a middle stage no other input sets the duty of.
  bool heaters(const toml::table& col);
  // STAGE-MAP: which stage of the profiles kept from the last run each given stage of this column
  // starts from; and room for the stage lists a converged run keeps beside its profiles.
  bool stage_map(const toml::table& col);

  // Pumparounds: their lists keep room for the two entries the run appends (thermosyphon
  // reboiler, subcooled reflux). A return convention left out is ABOVE-STAGE, a phase L, and
  // NPHASE 2; the draw-off type is required.
  bool pumparounds(const toml::table& col);

  // Pseudo streams, outlets nprod + 1 on: a stage's stream (STAGE and PHASE: lists 1003, 1004),
  // the reboiler's (a REB- phase: list 1003 the bottom stage, 1004 codes 4-6, REB-IN code 4 away
  // from its outlet) or a pumparound's (PA: list 1008, 1003 left missing). List 1009 is 1 where
  // the stream is taken at its own point (a stage, the reboiler's outlet, a pumparound's return)
  // and 0 where it is taken as it arrives (the reboiler's feed, a pumparound as drawn).
  bool pseudo_streams(const std::vector<const toml::table*>& es, Int nprod);

  // Decanters: stage, name (two words a name), the returned fractions of the two liquids and a
  // mole flow (which the input check refuses).
  bool decanters(const toml::table& col);

  // A list usable as integers and as reals: INTV and REALV are first brought to one length, so
  // that the list has one position in both (the section translation reads some words of a
  // sentence as integers and others as reals through the same kind of position word).
  Int append_shared(int word, Int n, Int ifill);

  // The stage hydraulics lists the column fills for sizing, rating and the hydraulic report: one
  // element a stage (INTV 1052 to 1072, 1400 to 1410 and 1074) or a feed (1417 to 1431).
  void hydraulic_lists(Int nstg, Int nfeed);

  // Result lists of the sized and rated sections, one element a section (n sections at most) or
  // one block of NSTG words a section.
  void section_results(Int n, Int nstg);

  // Tray and packing sections. Each section gets the sentence its kind and mode ask for
  // (TRAY-RATE, TRAY-SIZE, PACK-RATE or PACK-SIZE), numbered by section and starting on its
  // first stage, which the input check's translation then fills from the section's words.
  bool internals(const toml::table& col);
  bool section_names(const toml::table& col, const std::vector<const toml::table*>& es);
  bool per_pass_values(const toml::table& e, const std::string& path, Int entry);
  bool off_centre_wall(const toml::table& e, const std::string& path, bool rated_trays, Int j);

  // PACK-GENCOR and TRAY-GENCOR: the generalized correlations' sentences. Their count (INTV 2028,
  // 2079), number list (1978, 2029) and characteristic-length list (1979, 2030; a tray's liquid
  // velocity list at 2031), and one REALV list per constant, its position in 1979 + k (2031 + k).
  // A coefficient left out stays missing, which the input check reports where a section needs
  // it; an exponent left out is 0 (the group does not enter).
  bool gencor_sentences(const toml::table& col);

  // A section whose heat transfer is GENERALIZED: the sentence it names must give both Nusselt
  // laws' coefficients, which no input check asks for (without them every heat flux is the
  // missing marker's, and the run cannot converge). A number naming no sentence is the check's.
  bool gencor_heat_laws(const std::string& path, bool packed, Int id);

  // The rate-based keys of a section whose words depend on its kind, and its listed film points.
  bool rate_based(const toml::table& e, const std::string& path, Int entry, bool packed);
  bool stage_holdups(const toml::table& e, const std::string& path, Int first, Int last, bool rated_packing);
  bool sized_or_rated_keys(const toml::table& e, const std::string& path, bool packed, bool sized, Int tray_type);
  // A custom tray's and a lattice arrangement's keys: on a rated tray section of their kind, in a
  // block that names its sections.
  bool custom_tray_section(const toml::table& e, const std::string& path, bool packed, bool sized, Int tray_type,
                           bool named);

  // Stage ranges where a second liquid may form; a range ending above its start is the input
  // check's finding.
  bool l2_stages(const toml::table& col);

  // USER-ROUTINES: each transfer-correlation kind names one routine (LIBRARY, ROUTINE) with its
  // parameters (INT-PARAMS appended to INTV, REAL-PARAMS to REALV; the kind's INTV group at 1824,
  // 1832, 1840 or 1848 holds their counts and positions); the routine goes into the block's
  // dynamic-link table at its slot. KINETICS lists routines by the name a paragraph's
  // USER-KINETICS gives. A kind not named keeps counts and positions 0, never the missing marker,
  // which a user routine would read as a parameter count.
  bool user_routines();
  // Whether the file's USER-ROUTINES names a routine of this kind (its key there).
  bool user_routine_named(const char* kind) const;

  // One entry's LIBRARY and ROUTINE, loaded and checked; keys beyond those and `extra` refused.
  bool user_routine_entry(const toml::table& e, const std::string& path, const UserRoutineKind& kind,
                          std::initializer_list<const char*> extra, const std::string& folder, void*& f);

  // Liquid-liquid K-value sets, ln KLL = A + B/T + C ln T + D T per component (KLL the second
  // liquid's fraction over the first's), by basis: their numbers (INTV lists 774, 781, 788), four
  // REALV sections of one value per simulation component and set (776-779, 783-786, 790-793)
  // and their counts (780, 787, 794); a component left out keeps the missing marker, which drops
  // the set with a warning at the run. The stage ranges that split by a set instead of the
  // rigorous equilibrium: their set numbers (list 863), one array of NSTAGE words each (865: the
  // range's last stage at its first stage, the missing marker elsewhere) and their count (866).
  bool kll_sets(const toml::table& col);

  // The key components of the second liquid: their count into INTV 48, their component numbers
  // into a list whose position goes to INTV 49 (0 without the sentence).
  bool l2_comps(const toml::table& col);
  // The pumparounds' IDs (two words each from INTV 981; INTV 980 = 1 when any is given).
  bool pumparound_ids(const std::vector<const toml::table*>& es);
  // A second-liquid range's start fractions of second liquid at its ends (REALV lists at 218, 219).
  bool l2_fractions(const toml::table& e, const std::string& path, Int entry);

  // Liquid returned from the decanters: one column of NSTAGE fractions per stage returned to,
  // the row being the decanter's stage.
  bool liquid_returns(const toml::table& col, const char* sentence, int stage_word, int table_word, int count_word);

  // One efficiency or composition-estimate sentence: its lists are written only when the file gives it, so the
  // checkers and the run see a zero count otherwise.
  bool efficiencies(const toml::table& col, const EffSentence& s);
  // Segment efficiencies with a component selector (SEG-EFF, SEG-L1-EFF, SEG-L2-EFF).
  bool segment_efficiencies(const toml::table& col, const SegmentEffSentence& s);
  // SIZE-SEGMENTS and SIZE-KEY: the sizing segments' first stages and the key component.
  bool sizing_segments(const toml::table& col);
  // TARGET-KEYS: the light and heavy key components of the targeting analysis.
  bool target_keys(const toml::table& col);

  // Stages held at a temperature and a vapour-to-liquid ratio (INTV 232 to 235).
  bool held_stages(const toml::table& col);

  // One estimate profile: T-EST, L-EST, V-EST or VL-EST.
  bool estimates(const toml::table& col, const EstimateSentence& s);

  // PDROP-SEC: the pressure drops of sections of stages, applied below the top stage's pressure.
  bool pressure_sections(const toml::table& col);

  // Lists the file cannot fill yet, sized for what the checkers and the run may write.
  // A list of component names: (count, position) in the pair section at `pair_pos`, entry e.
  bool comp_list(const toml::table& e, const char* key, const std::string& path, Int pair_pos, Int entry);

  // A stream's entry number: inlets first (their order in the inlet list), then the products.
  Int stream_entry(const std::string& id, const std::vector<std::string>& inlets,
                   const std::vector<const toml::table*>& products) const;
  bool heat_inlet(const std::string& id) const;
  bool stream_list(const toml::table& e, const char* key, const std::string& path, Int pair_pos, Int entry,
                   const std::vector<std::string>& inlets, const std::vector<const toml::table*>& products);

  // An optional entry of an integer or keyword list.
  bool list_word(const toml::table& e, const char* sentence, size_t i, const char* key, Int pos, Int entry);
  bool list_real(const toml::table& e, const char* sentence, size_t i, const char* key, Dim d, Int pos, Int entry);

  // Property sets ([PROP-SETS.<name>]): the properties of each, with the phase they are taken in,
  // laid out in the data store where the set-up and the property evaluation find them.
  struct PropSet {
    Int pointer = 0;
    int first = 0;  // the first property, which gives a design target its quantity
  };
  std::map<std::string, PropSet> sets = {};
  bool prop_sets();
  // Quantity of a property target's value: that of its first set's first property (a
  // difference of temperatures or pressures is a difference; a ratio a number).
  static Dim prop_dim(Int type, int property);
  bool prop_set_word(const toml::table& e, const char* key, const std::string& path, Int pos, Int entry,
                     int* first);

  // Design specifications (SPEC) and manipulated variables (VARY): their lists, one entry per
  // sentence entry, in the words the input check, the set-up and the middle loop read. The type
  // decides the quantity of the values; what the entries lack is the input check's to report.
  bool design_specs(const toml::table& col, const std::vector<std::string>& inlets,
                    const std::vector<const toml::table*>& products);

  // Coefficients { component = value } into nc words starting at block * nc.
  bool coefficients(const toml::node* n, const std::string& path, std::vector<Real>& coef, size_t block);

  // The entries of a paragraph sentence, every key a row.
  bool paragraph_entries(const toml::table& par, const std::string& p, const char* name,
                         std::vector<const toml::table*>& out);

  bool paragraph_keyword(const toml::table& e, const std::string& row_path, const std::string& path, const char* key,
                         Int& code);

  // One [REACTIONS.<ID>] paragraph into the engine's reaction records; its handle is the
  // identifier the REAC-STAGES sentence names.
  bool paragraph(const std::string& id, const toml::table& par, Int& handle);

  // A stage-range sentence of the reaction input: its stage lists; the second stage may be left
  // out (the first stage alone) or lie above the first (the input check's finding).
  bool stage_range(const toml::table& e, const std::string& path, int w1, int w2, Int entry);

  // Reaction paragraphs, REAC-STAGES, HOLD-UP, RES-TIME and CONVERSION.
  bool reaction_sentences(const toml::table& col);
  bool property_sections(const toml::table& col);

  void empty_lists();
};

}  // namespace kdx::host::translation
