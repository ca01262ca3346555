// The input file's keys: one row per key, with the words it fills and the keyword texts of its
// codes. The translation (input.cpp) finds each key of a file here.
#include "engine/host/input.h"
#include "engine/host/input_tables.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "engine/rxn/rxn.h"

namespace kdx::host {
namespace {

// The final check holds a column to a hundred times its outside-loop tolerance: above this a
// column a tenth off its balances would pass (at 1e30 one iteration ended at status 0).
constexpr Real kMostOutsideTolerance = 1e-3;
// The rate-based solve takes its first step from the start it is given and tests it at the next
// iteration: fewer than two can never converge.
constexpr Int kLeastRateBasedIterations = 2;
// A thousandfold interfacial area already makes each segment an equilibrium stage (a column's
// limit of fast transfer); factors far beyond only overflow the film rates (1e30 ended -47).
constexpr Real kMostAreaFactor = 1e4;

// A keyword's place in the list is its code: the row in make_keys counts from its first_code, here
// 1, so STANDARD is 1, NONIDEAL 2 and 3P-NEWTON 7. The order is therefore part of the file format.
// A new keyword goes at the end, since one put in the middle would renumber those after it and old
// input files would select another algorithm.
const std::vector<const char*> kAlg = {"STANDARD", "NONIDEAL", "3-PHASE", "SUM-RATES", "3P-NONIDEAL", "NEWTON",
                                       "3P-NEWTON"};
// The row of IL-METHOD sets no first_code, so these count from 0: BROYDEN is 0, NEWTON 3 and
// SCHUBERT 4. Compare kAlg above, which starts at 1. The start belongs to the row and not to the
// list, so a list must be read together with the row that uses it.
const std::vector<const char*> kIlm = {"BROYDEN", "WEGSTEIN", "COMBINED", "NEWTON", "SCHUBERT"};
// Counted from 0, so that the code is the damping level itself: NONE 0, MILD 1, MEDIUM 2, SEVERE
// 3.
const std::vector<const char*> kDamping = {"NONE", "MILD", "MEDIUM", "SEVERE"};
// Its row starts at 1: STANDARD is 1 and CRYOGENIC 5.
const std::vector<const char*> kIni = {"STANDARD", "CRUDE", "CHEMICAL", "AZEOTROPIC", "CRYOGENIC"};
// The shared switch, NO 0 and YES 1 in the rows that set no first_code. Switches with other values
// bring their own list: ENERGY-WEIGHTS counts NO and YES from 1, SULZER-NEW-CORR puts YES first,
// and the report options use two lists of opposite order. Changing this list changes every row
// that takes it at once.
const std::vector<const char*> kNy = {"NO", "YES"};
// Counted from 0: TEST leaves the choice to the solve's own test, ACTIVE (1) and INACTIVE (2)
// force the state of all stage reactions.
const std::vector<const char*> kRbReacState = {"TEST", "ACTIVE", "INACTIVE"};
// Its row starts at 1: EQUAL-PATH is 1 and EQUAL-AREA 2.
const std::vector<const char*> kDcBasis = {"EQUAL-PATH", "EQUAL-AREA"};
// Counted from 0: DOGLEG is 0, LINE-SEARCH 1. The first trust radius of the dogleg step is a key
// of its own, TRUST-RADIUS in solver_option_keys.
const std::vector<const char*> kStep = {"DOGLEG", "LINE-SEARCH"};
// Counted from 0 with MOLE first, which is also the default of a set. The row that uses it names
// no word, because the word depends on which of the sets the entry is.
const std::vector<const char*> kKllBasis = {"MOLE", "MASS", "STDVOL"};
// Film-resistance models of a rate-based section's liquid and vapour films, codes from 0.
const std::vector<const char*> kFilmRes = {"NOFILM", "FILM", "FILMRXN", "DISCRXN"};
// Flow models of a rate-based section's phases, codes from 1: the report's names, spelt out.
const std::vector<const char*> kFlowModel = {"MIXED-MIXED", "COUNTERCURRENT", "MIXED-PLUG", "MX-PLUG-PAVG", "PLUG-MIXED"};
// Its row starts at 1: NESTED is 1 and SIMULT 2.
const std::vector<const char*> kDsm = {"NESTED", "SIMULT"};
// Counted from 0, so a column without a condenser has code 0 and PARTIAL-V-L is 3.
const std::vector<const char*> kCond = {"NONE", "TOTAL", "PARTIAL-V", "PARTIAL-V-L"};
// Counted from 0 as kCond is, so that 0 means no reboiler: KETTLE is 1, THERMOSIPHON 2.
const std::vector<const char*> kReb = {"NONE", "KETTLE", "THERMOSIPHON"};
// Counted from 0, DIRTY being 2. It begins as kNy does but is kept apart for its third choice. Its
// row writes to the block-control record (blkctl_word 15) and not to INTV.
const std::vector<const char*> kFw = {"NO", "YES", "DIRTY"};
// Shared by the feeds and the pumparound returns, both counting from 1: ABOVE-STAGE 1, ON-STAGE 2,
// DECANTER 4, ON-STAGE-VAP 5, ON-STAGE-LIQ 6. The third entry has to stay in its place: taking it
// out would move DECANTER to 3 and the two after it with it.
const std::vector<const char*> kConv = {"ABOVE-STAGE", "ON-STAGE", "", "DECANTER", "ON-STAGE-VAP", "ON-STAGE-LIQ"};
// Counted from 0: L 0, V 1, L1 2, L2 3, then the four T forms 4 to 7 in the same order. The row
// adds the alias W with code 3, so W and L2 fill the same value. The first four codes agree with
// kPaPhase and kSpecPhase.
const std::vector<const char*> kPhase = {"L", "V", "L1", "L2", "TL", "TV", "TL1", "TL2"};
// The kind of efficiency for the whole column, from 0: VAPORIZATION 0, MURPHREE 1, TH-MURPHREE 2.
// The values themselves come through the sentences of kEffSentences and kSegmentEffSentences.
const std::vector<const char*> kEff = {"VAPORIZATION", "MURPHREE", "TH-MURPHREE"};
// The first four phases of kPhase with the same codes 0 to 3. A pumparound gets a shorter list, so
// the T forms of kPhase are not among its keywords.
const std::vector<const char*> kPaPhase = {"L", "V", "L1", "L2"};
// What a pseudo stream copies: a stage's liquid, vapour, first or second liquid, or the
// reboiler's outlet, liquid or vapour (REB-IN: the liquid entering the reboiler).
const std::vector<const char*> kPseudoPhase = {"L", "V", "L1", "L2", "REB-OUT", "REB-L", "REB-V"};
// DRAW is 0, RETURN 1. The row names the list (INTV 1009) in its text only and carries no word.
const std::vector<const char*> kPaState = {"DRAW", "RETURN"};
// Counted from 0: TOTAL is 0, PARTIAL 1.
const std::vector<const char*> kDrawoff = {"TOTAL", "PARTIAL"};
// Design-specification types, in code order (codes 30 to 35 repeat 9 to 14: the file's keyword
// takes the first).
const std::vector<const char*> kSpecTypes = {
    "PURITY",     "RECOV",      "RATE",        "RATIO",        "TEMP",        "PROP",        "PROP-DIFF",
    "PROP-RATIO", "MOLE-D",     "MOLE-B",      "MOLE-L1",      "MOLE-VN",     "MOLE-RR",     "MOLE-BR",
    "Q1",         "QN",         "T1",          "MASS-FRAC",    "MOLE-FRAC",   "MASS-RECOV",  "MOLE-RECOV",
    "MASS-FLOW",  "MOLE-FLOW",  "MASS-RATIO",  "MOLE-RATIO",   "STDVOL-FRAC", "STDVOL-RECOV", "STDVOL-FLOW",
    "STDVOL-RATIO", "MOLE-D",   "MOLE-B",      "MOLE-L1",      "MOLE-VN",     "MOLE-RR",     "MOLE-BR",
    "MASS-D",     "MASS-B",     "MASS-L1",     "MASS-VN",      "MASS-RR",     "MASS-BR",     "STDVOL-D",
    "STDVOL-B",   "STDVOL-L1",  "STDVOL-VN",   "STDVOL-RR",    "STDVOL-BR"};
// Manipulated-variable types, in code order.
const std::vector<const char*> kVaryTypes = {
    "LPROD",       "VPROD",        "HEAT-DUTY",     "HEAT-STREAM",   "RDV",           "RR",
    "BR",          "L1",           "VN",            "D",             "B",             "Q1",
    "QN",          "T1",           "D:F",           "B:F",           "FEED-FLOW",     "L1-SPEC",
    "L2-SPEC",     "MOLE-RDV",     "MOLE-RR",       "MOLE-BR",       "MOLE-L1",       "MOLE-VN",
    "MOLE-D",      "MOLE-B",       "MASS-RDV",      "MASS-RR",       "MASS-BR",       "MASS-L1",
    "MASS-VN",     "MASS-D",       "MASS-B",        "STDVOL-RDV",    "STDVOL-RR",     "STDVOL-BR",
    "STDVOL-L1",   "STDVOL-VN",    "STDVOL-D",      "STDVOL-B",      "MOLE-LPROD",    "MOLE-VPROD",
    "MASS-LPROD",  "MASS-VPROD",   "STDVOL-LPROD",  "STDVOL-VPROD",  "TS-TEMP",       "TS-DELT",
    "TS-VFRAC",    "TS-RFLOW",     "TS-MASS-RFLOW", "TS-STDVOL-RFLOW", "MURPHREE",    "MURPHREE-LIQ1",
    "MURPHREE-LIQ2", "PA-MOLE-FLOW", "PA-MASS-FLOW", "PA-STDVOL-FLOW", "PA-DUTY",     "PA-TEMP",
    "PA-DELT",     "PA-VFRAC",     "SDRAW:FEED",    "MASS-D:F",      "STDVOL-D:F",    "MASS-B:F",
    "STDVOL-B:F"};
// Serves both the phase of a design specification and its base phase, with the codes 0 to 3 of
// kPhase. The T forms and the alias W of the product rows are not taken here.
const std::vector<const char*> kSpecPhase = {"L", "V", "L1", "L2"};
// Tray and packing sections.
const std::vector<const char*> kInternalsKind = {"TRAYS", "PACKING"};
// RATING is 0 and SIZING 1. The mode decides what other keys of a section mean: a tray type, for
// example, goes to list 2273 when the section is rated and to 2274 when it is sized.
const std::vector<const char*> kInternalsMode = {"RATING", "SIZING"};
// Codes 1 to 5 the plain types; 11 to 24 vendor valve trays, each a plain type with its valve
// (no code 6 to 10 is taken).
const std::vector<const char*> kTrayTypes = {
    "BUBBLE-CAPS", "SIEVE", "BALLAST", "FLEXI", "FLOAT-VALVE", "", "", "", "", "", "FLOAT-VALVE-BDP",
    "FLOAT-VALVE-BDH", "BALLAST-V-1", "BALLAST-V-4", "FLEXI-AO", "FLEXI-A-14", "FLEXI-A-16", "FLEXI-A-18",
    "FLEXI-TO", "FLEXI-T-14", "FLEXI-T-16", "FLEXI-T-18", "FLEXI-K-8", "FLEXI-S"};
// Valve codes 1 to 14 for a sized valve tray. They do not run parallel to the vendor trays of
// kTrayTypes: BDP is valve 10 here while FLOAT-VALVE-BDP is tray type 11, and V-1 is valve 1 while
// BALLAST-V-1 is type 13. No fixed offset leads from one list to the other.
const std::vector<const char*> kValveTypes = {"V-1", "V-4", "A-14", "A-16", "T-14", "T-16", "A-18",
                                              "T-18", "K-8", "BDP", "BDH", "S", "AO", "TO"};
// Its row starts at 1: CARBON-STEEL is 1, TITANIUM 5 and LEAD 9.
const std::vector<const char*> kValveMaterials = {"CARBON-STEEL", "STAINLESS-STEEL", "NICKEL", "MONEL", "TITANIUM",
                                                  "HASTELLOY", "ALUMINUM", "COPPER", "LEAD"};
// Counted from 0: EQUILIBRIUM 0, SIMPLE-RATE 1, RIG-RATE 2. The rate-based keys (RB-TOL, RB-MAXIT,
// RB-JACOBIAN and the like) describe the solve that the last one asks for.
const std::vector<const char*> kCalcMode = {"EQUILIBRIUM", "SIMPLE-RATE", "RIG-RATE"};
// The rate-based solve's Jacobian: analytic, analytic over numerical property derivatives,
// by differences over column groups, the same without property derivatives (codes 0 to 3).
const std::vector<const char*> kRbJacobian = {"ANALYTIC", "ANALYTIC-NUMPROP", "NUMERIC", "NUMERIC-NUMPROP"};

// Rate-based correlations of a section: the names by code (gaps between codes left blank).
std::vector<const char*> coded(std::initializer_list<std::pair<int, const char*>> names) {
  // Has 101 places so that the index is the code itself, 0 to 100, and the last one, 100, is used
  // for USER. The lists built here thus work like the dense ones above with a first code of 0,
  // although their codes have wide gaps.
  std::vector<const char*> w(101, "");
  // The index is not checked: a code in a list below must lie between 0 and 100, and a higher one
  // needs a longer vector above. Of two pairs with the same code the later one would replace the
  // earlier.
  for (const auto& [code, name] : names) w[static_cast<size_t>(code)] = name;
  return w;
}
// Mass-transfer correlations of a packed section. No row names this list: it is reached through
// kKindKeys, because the same key takes other names in a tray section. BRF-85 gives 11 and USER
// 100.
const std::vector<const char*> kPackMt = coded({{1, "ONDA-68"}, {2, "BRAVO-FAIR-82"}, {3, "BILLET-93"},
                                                {4, "RASCHIG"}, {5, "BILLET-99"}, {11, "BRF-85"}, {12, "BRF-92"},
                                                {99, "GENERALIZED"}, {100, "USER"}});
// Interfacial-area correlations of a packed section. The codes mostly agree with those of kPackMt
// but not throughout: 4 is MODIFIED-TSAI here and RASCHIG there. The two lists therefore cannot be
// merged, even though most of their names are the same.
const std::vector<const char*> kPackIa = coded({{1, "ONDA-68"}, {2, "BRAVO-FAIR-82"}, {3, "BILLET-93"},
                                                {4, "MODIFIED-TSAI"}, {5, "BILLET-99"}, {11, "BRF-85"},
                                                {12, "BRF-92"}, {99, "GENERALIZED"}, {100, "USER"}});
// Hold-up correlations of a packed section, numbered on their own: BRF-92 is 2 here and 12 in
// kPackMt, BILLET-99 is 6 here and 5 there. There is no GENERALIZED entry, in keeping with
// gencor_laws, which has no law for the hold-up.
const std::vector<const char*> kPackHc = coded({{1, "STICHLMAIR89"}, {2, "BRF-92"}, {3, "BILLET-93"},
                                                {4, "PERCENT-DATA"}, {5, "RASCHIG"}, {6, "BILLET-99"}, {7, "MONTZ"},
                                                {100, "USER"}});
// Mass-transfer correlations of a tray section, reached through kKindKeys. The codes jump from 2
// to 11 and on to 21, so a name is entered with its code and never by its place: CHAN-FAIR-84 is
// 21 though it is the fourth name.
const std::vector<const char*> kTrayMt = coded({{1, "AICHE-58"}, {2, "HUGHMARK-71"}, {11, "SCHEFFE-87"},
                                                {21, "CHAN-FAIR-84"}, {22, "ZUIDERWEG-82"}, {23, "CHENCHUANG93"},
                                                {99, "GENERALIZED"}, {100, "USER"}});
// Interfacial-area correlations of a tray section. The same names have other codes than in
// kTrayMt: SCHEFFE-87 is 1 here and 11 there, ZUIDERWEG-82 is 2 here and 22 there. A code read
// from one list means nothing in the other.
const std::vector<const char*> kTrayIa = coded({{1, "SCHEFFE-87"}, {2, "ZUIDERWEG-82"}, {99, "GENERALIZED"},
                                                {100, "USER"}});
// Hold-up correlations of a tray section. Like kPackHc it offers no GENERALIZED, since a
// TRAY-GENCOR sentence has no hold-up law to evaluate.
const std::vector<const char*> kTrayHc = coded({{1, "BENNETT-83"}, {2, "ZUIDERWEG-82"}, {3, "STICHLMAIR78"},
                                                {100, "USER"}});
// One list for trays and packings alike. Its row can thus name both the list and the word (2328)
// itself, and HTRFC-CORR needs no entry in kKindKeys. GENERALIZED (99) has its laws in NUV and NUL
// of gencor_laws.
const std::vector<const char*> kHt = coded({{1, "CHILTON-COLB"}, {99, "GENERALIZED"}, {100, "USER"}});
// Its row starts at 1: FAIR is 1, USER 5, KISTER 9 and SDO72 11. USER stands in the middle here
// and not at 100 as in the correlation lists above.
const std::vector<const char*> kFlooding = {"FAIR", "TREYBAL", "WARD",   "GLITSCH", "USER",  "B960",
                                            "B960-1", "GLITSCH6", "KISTER", "FAIR72", "SDO72"};

// Reactions: the kinds of reaction and their phases, in code order from 1.
const std::vector<const char*> kReactionType = {"EQUILIBRIUM", "KINETIC", "CONVERSION"};
// The vapour comes first and the codes start at 1: V 1, L 2, L1 3, L2 4. The stage phases of
// kPhase are L 0, V 1, L1 2, L2 3, so a reaction's phase code cannot be used as a stage phase code
// or the other way round.
const std::vector<const char*> kReactionPhase = {"V", "L", "L1", "L2"};

// Column specifications on three bases: mole (no prefix), mass and standard volume.
// PDROP-SEC entries: a section of stages and its pressure drop, per stage or over the section.
void pressure_section_keys(std::vector<Key>& k) {
  // The paths use two marks: [] stands for any entry of a repeated table and * for a name the user
  // chooses, such as a stream's. The prefix built here therefore covers all entries of the
  // sentence, and the word in a row is that of a list with one element per entry.
  const std::string p = std::string("COLUMN.") + kPressureSections + "[].";
  // The lists of one sentence run in parallel: the n-th entry of the file gives the n-th element
  // of 1217, 1218 and 1219, so the three have to stay equally long.
  k.push_back({.path = p + "STAGE1", .kind = Kind::Int, .intv_word = 1217, .list = true,
               .fills = "first-stage list of the pressure-drop sections"});
  // Holds the stage number at the section's end and not a number of stages: a section of stages 5
  // to 8 has 5 in list 1217 and 8 here.
  k.push_back({.path = p + "STAGE2", .kind = Kind::Int, .intv_word = 1218, .list = true,
               .fills = "last-stage list of the pressure-drop sections"});
  // With real_list the values themselves are reals in REALV, while intv_word still names the word
  // of INTV that belongs to the list. PDROP is the drop over the whole section: 8 kPa over four
  // stages stands for what DP-STAGE would give as 2 kPa.
  k.push_back({.path = p + "PDROP", .kind = Kind::Real, .dim = Dim::PressureDrop, .intv_word = 1219, .list = true,
               .real_list = true, .fills = "pressure drop over the section's stages (INTV 1259 = 3)"});
  // The same list as PDROP. The number alone does not tell the two meanings apart: INTV 1259 does,
  // 3 for a drop over the section and 1 for a drop per stage. That word holds for the column and
  // not for one entry, so all entries of the sentence share one meaning.
  k.push_back({.path = p + "DP-STAGE", .kind = Kind::Real, .dim = Dim::PressureDrop, .intv_word = 1219, .list = true,
               .real_list = true, .fills = "pressure drop of each of the section's stages (INTV 1259 = 1)"});
}

// Segment efficiencies by component, the sizing segments and their key, the targeting keys.
void segment_target_keys(std::vector<Key>& k) {
  // Each sentence in this table differs from the others just in its name and its four list words,
  // so one body serves them all. A new sentence of this form is a new row of kSegmentEffSentences
  // and needs no code here.
  for (const auto& e : kSegmentEffSentences) {
    // The closing dot belongs to the prefix, so the key names below are added without one.
    const std::string p = std::string("COLUMN.") + e.name + "[].";
    // First of four parallel lists: entry n of the file gives element n of the first stages, last
    // stages, components and efficiencies.
    k.push_back({.path = p + "STAGE1", .kind = Kind::Int, .intv_word = e.first, .list = true,
                 .fills = "first-stage list of the segments"});
    // The last stage is part of the segment, as with the other STAGE1 and STAGE2 pairs.
    k.push_back({.path = p + "STAGE2", .kind = Kind::Int, .intv_word = e.last, .list = true,
                 .fills = "last-stage list of the segments"});
    // Text in the file but a number in the list, hence an integer list without real_list. A
    // left-out component still needs its element, -1, because the four lists must keep the same
    // length for the entries to match.
    k.push_back({.path = p + "COMP", .kind = Kind::Text, .intv_word = e.comps, .list = true,
                 .fills = "the component a segment's efficiency is for (its number; ALL or left out: -1, every one)"});
    // A real list: the word comes from INTV, the efficiencies lie in REALV. One number per entry
    // is enough here, since the component is named by the entry itself; compare the sentences of
    // kEffSentences, some of which take one number per component.
    k.push_back({.path = p + "EFF", .kind = Kind::Real, .intv_word = e.values, .list = true, .real_list = true,
                 .fills = "efficiency list"});
  }
  // A list without [] in its path: the key is a plain array of stage numbers under COLUMN and not
  // a repeated table. With 1, 6 and 12 the count in INTV 759 is 3.
  k.push_back({.path = std::string("COLUMN.") + kSizeSegments, .kind = Kind::Int, .intv_word = 760, .list = true,
               .fills = "first stages of the sizing segments (count INTV 759)"});
  // One component for all sizing segments, so no list. It is written as a name and stored as the
  // component's number, as in COMP above.
  k.push_back({.path = "COLUMN.SIZE-KEY", .kind = Kind::Text, .intv_word = 763,
               .fills = "the sizing segments' key component (its number)"});
  // The order of the two names matters: the light key comes first and the heavy key second. The
  // pair makes INTV 1351 equal to 2 and switches INTV 1262 on, which COLUMN.TARGETING also names
  // in its text.
  k.push_back({.path = "COLUMN.TARGET-KEYS", .kind = Kind::Text, .intv_word = 1352, .list = true,
               .fills = "the targeting analysis' light and heavy key (their numbers; INTV 1351 = 2, 1262 = 1)"});
}

// Three-phase stages held at a temperature and a vapour-to-liquid ratio.
void held_stage_keys(std::vector<Key>& k) {
  // The three lists lie in neighbouring words, 232 to 234, with their count behind them in 235.
  // Here the count follows the lists, where SIZE-SEGMENTS has its count in the word before.
  const std::string p = "COLUMN.T-VL-HOLD[].";
  // One stage an entry, not a range: to hold three neighbouring stages takes three entries.
  k.push_back({.path = p + "STAGE", .kind = Kind::Int, .intv_word = 232, .list = true,
               .fills = "stage list of the held stages (INTV 235 counts them)"});
  // Carries the temperature dimension, so the number is read in the input's temperature unit; the
  // ratio below is a pure number and has none.
  k.push_back({.path = p + "TEMP", .kind = Kind::Real, .dim = Dim::Temperature, .intv_word = 233, .list = true,
               .real_list = true, .fills = "temperature of each held stage"});
  // Vapour over liquid, in moles: 0.25 means one kmol of vapour for every four kmol of liquid
  // leaving the stage.
  k.push_back({.path = p + "RATIO", .kind = Kind::Real, .intv_word = 234, .list = true, .real_list = true,
               .fills = "ratio of the vapour to the liquid leaving each held stage (molar)"});
}

// DIAG-LEVELS: the level of each area's diagnostic prints (INTV 153 + w fills word w of the
// model's diagnostic levels; 192 the last). An area left out prints at the block's MSG-LEVEL.
void diagnostic_level_keys(std::vector<Key>& k) {
  // One diagnostic area: the key's last part, the word of INTV it fills and its description. The
  // word is given as the INTV word and not as the level number; subtracting 153 gives the latter,
  // so COMP-BAL (154) is level word 1 and STRUCTURE (192) level word 39.
  struct Area {
    const char* name;
    int word;
    const char* what;
  };
  // The gaps in the numbers (156, 158, 159 and others) are level words without a key, so the word
  // has to be written out in each row and cannot be counted from the row's place. The texts are
  // literals, which live as long as the program, so a row may keep pointers to them after this
  // function returns.
  static const Area areas[] = {
      {"COMP-BAL", 154, "component balances of the inside loop and the Newton solves"},
      {"NONIDEAL-PATH", 155, "the nonideal component balance's continuation path"},
      {"LINEAR-SOLVE", 157, "the linear solves of the nonideal component balance"},
      {"ENTH-BAL", 160, "enthalpy balances of the inside loop"},
      {"ENTH-BAL-OUTER", 162, "the energy balance that closes a two-phase column at both ends"},
      {"MODEL-FIT", 164, "refits of the simple models, the three-phase start's liquid split"},
      {"MODEL-UPDATE", 165, "the models' change between passes, the three-phase outer liquid split"},
      {"ITERATIONS", 168, "iteration history of the algorithm drivers"},
      {"SETUP", 169, "the two-phase set-up"},
      {"NONIDEAL-START", 171, "the nonideal component balance's start"},
      {"DESIGN-SPECS", 172, "the design-specification loop"},
      {"PROFILE-DUMP", 173, "the three-phase profile dump of the run driver"},
      {"SETUP-3P", 174, "the three-phase set-up"},
      {"TERMINAL", 176, "the terminal's progress lines"},
      {"LIQ-LIQ", 177, "the liquid-liquid splits"},
      {"FACTOR-CORRECTOR", 178, "the stripping-factor corrector of the nonideal balance"},
      {"ESTIMATES", 180, "the start estimates"},
      {"MIDDLE-LOOP-3P", 190, "the three-phase driver's middle loop (ITERATIONS when left out)"},
      {"JACOBIAN", 191, "the inside loop's Jacobian"},
      {"STRUCTURE", 192, "dimension and pattern traces of the Newton systems"},
  };
  // A single integer per area, not a list. MIDDLE-LOOP-3P differs from the rest when left out: it
  // follows ITERATIONS.
  for (const Area& a : areas)
    k.push_back(
        {.path = std::string("COLUMN.DIAG-LEVELS.") + a.name, .kind = Kind::Int, .intv_word = a.word, .fills = a.what});
}

// COOLANT PROPERTIES: the utility's enthalpies from a method of its own (the override of word 1,
// the option set, of its exchanger's property record; INTV list 564).
void coolant_property_keys(std::vector<Key>& k) {
  // The same method list and first code as the top-level PROPERTIES key, so a method has the same
  // number in both places: NRTL is 4 for the column and for the utility. The row names no word, as
  // the value is stored as an override in a property record and not as a bare list of codes.
  k.push_back({.path = "COLUMN.COOLANT[].PROPERTIES",
               .kind = Kind::Keyword,
               .list = true,
               .words = kMethod,
               .first_code = 1,
               .fills = "the utility's own property method (INTV list 564; the stage's when left out)"});
}

// The INTERNALS sections' further keys: a rated tray section's rating factors (to its TRAY-RATE1
// sentence), sloped downcomers and per-pass lists, the sections' names and their option, and a
// packed section's packing material.
void internals_detail_keys(std::vector<Key>& k) {
  // These rows extend the table that make_keys sets up under the same prefix. They describe
  // further keys of the same INTERNALS entries and not a second kind of section.
  const std::string p = "COLUMN.INTERNALS[].";
  // The positive flag bars 0 and negative numbers, which make no sense as a relative density. The
  // default of 0.5 is stated in the text only: the row has no field for it.
  k.push_back({.path = p + "DC-FROTH-DENS", .kind = Kind::Real, .intv_word = 2321, .list = true, .real_list = true,
               .fills = "relative density of the aerated liquid in a rated tray's downcomers (2321; 0.5 when not "
                        "given), to TRAY-RATE1",
               .positive = true});
  // A factor, so 1 leaves the computed pressure drop as it is and 1.2 raises it by a fifth. It
  // must be positive.
  k.push_back({.path = p + "DRY-DP-MULT", .kind = Kind::Real, .intv_word = 2438, .list = true, .real_list = true,
               .fills = "factor on a rated tray's dry pressure drop (2438; 1 when not given), to TRAY-RATE1",
               .positive = true});
  // No word in the row: a name does not fit one element of an integer list. It is all or nothing
  // across the sections, since a list with names for just some of them could not be matched to the
  // sections by place.
  k.push_back({.path = p + "NAME", .kind = Kind::Text, .list = true,
               .fills = "the section's name, up to 8 characters (INTV 985; every section or none)"});
  // Without [], as one option holds all the named sections. Its two words, 1264 and 1265, hold the
  // name in the same way as two words hold a decanter's name or a pumparound's ID.
  k.push_back({.path = "COLUMN.INTERNALS-OPTION", .kind = Kind::Text,
               .fills = "name of the internals option the named sections belong to (INTV 1264, 1265)"});
  // Sloped downcomers: their bottom widths and the height of their straight part.
  const std::vector<Key> sloped = {
      {.path = p + "DC-BOT-SIDE", .kind = Kind::Real, .intv_word = 2289, .list = true, .real_list = true,
       .fills = "bottom width of a rated tray's side downcomers, m (2289)", .positive = true},
      {.path = p + "DC-BOT-CENTER", .kind = Kind::Real, .intv_word = 2290, .list = true, .real_list = true,
       .fills = "bottom width of the centre downcomer, m (2290)", .positive = true},
      {.path = p + "DC-BOT-OFF", .kind = Kind::Real, .intv_word = 2291, .list = true, .real_list = true,
       .fills = "bottom width of the off-centre downcomers, m (2291)", .positive = true},
      {.path = p + "DC-HT-SIDE", .kind = Kind::Real, .intv_word = 2292, .list = true, .real_list = true,
       .fills = "height of the side downcomers above their slope, m (2292)", .positive = true},
      {.path = p + "DC-HT-CENTER", .kind = Kind::Real, .intv_word = 2293, .list = true, .real_list = true,
       .fills = "height of the centre downcomer above its slope, m (2293)", .positive = true},
      {.path = p + "DC-HT-OFF", .kind = Kind::Real, .intv_word = 2294, .list = true, .real_list = true,
       .fills = "height of the off-centre downcomers above their slope, m (2294)", .positive = true},
  };
  // The six sloped-downcomer rows fill neighbouring lists: bottom widths at 2289 to 2291, heights
  // at 2292 to 2294, each in the order side, centre, off-centre. The top widths, at 2286 to 2288,
  // keep that order too.
  k.insert(k.end(), sloped.begin(), sloped.end());
  // A list inside each entry: one section may give several edge types, one per downcomer position.
  // The values of a section therefore hang on a descriptor and have no fixed element, which is why
  // the row names no intv_word. SHARP is 1 and RADIUS 2.
  k.push_back({.path = p + "DC-EDGE", .kind = Kind::Keyword, .list = true, .words = {"SHARP", "RADIUS"},
               .first_code = 1,
               .fills = "edge type of each downcomer position's apron, a list (descriptor 2305), for the report"});
  // Like DC-EDGE a list within one section, here with a number for each panel, so 2309 is named in
  // the text as a descriptor and not in intv_word.
  k.push_back({.path = p + "NROWS", .kind = Kind::Int, .list = true,
               .fills = "bubble-cap rows of each panel, a list (descriptor 2309), for the report"});
  // Differs from DP-MAX (2381) in meaning and unit: this one is the drop over the whole packed
  // height and carries the pressure-drop dimension, while DP-MAX is per metre of packing and
  // always in Pa per m. A bed 4 m high with 1200 Pa here corresponds to 300 there.
  k.push_back({.path = p + "DP-MAX-SEC", .kind = Kind::Real, .dim = Dim::PressureDrop, .intv_word = 2380,
               .list = true, .real_list = true,
               .fills = "a sized packed section's design pressure drop over its whole packed height (2380)",
               .positive = true});
  // The packing report's material table; its second METAL and PLASTIC (8, 9) are reached by the
  // first ones' texts.
  k.push_back({.path = p + "MATERIAL", .kind = Kind::Keyword, .intv_word = 2361, .list = true,
               .words = {"PLASTIC", "METAL", "CERAMIC", "CARBON", "METAL-32", "METAL-16", "STANDARD", "", "",
                         "GLASS"},
               .first_code = 1, .fills = "material of a packed section's packing (2361), codes 1 to 10"});
}

// Options of the solvers and of the column's formulation: the fixed option words at the head of
// INTV and REALV. Left out, the input check fills each by the algorithm (or the input language's
// value of kSolverDefaults holds).
void solver_option_keys(std::vector<Key>& k) {
  // Rows for a single integer in INTV. The helper takes no limits, so a range stated in one of the
  // texts below is description and not a field of the row.
  auto i = [&](const char* key, int w, const char* fills) {
    k.push_back({.path = std::string("COLUMN.") + key, .kind = Kind::Int, .intv_word = w, .fills = fills});
  };
  // Rows for a keyword in INTV. The first code is a required argument here, because these options
  // start variously at 0, 1 and 2, and a wrong start would silently select the neighbouring
  // choice. The words are taken by value and moved on into the row.
  auto c = [&](const char* key, int w, std::vector<const char*> words, int first, const char* fills) {
    k.push_back({.path = std::string("COLUMN.") + key,
                 .kind = Kind::Keyword,
                 .intv_word = w,
                 .words = std::move(words),
                 .first_code = first,
                 .fills = fills});
  };
  // Rows for a single real. The number goes straight to a word of REALV (realv_word), unlike the
  // real lists elsewhere, which are found through a word of INTV. The positive argument is false
  // wherever 0 or a negative number has a meaning of its own, and each call below has to decide
  // that.
  auto r = [&](const char* key, int w, bool positive, const char* fills) {
    k.push_back({.path = std::string("COLUMN.") + key,
                 .kind = Kind::Real,
                 .realv_word = w,
                 .fills = fills,
                 .positive = positive});
  };
  // From 1: FLOWS is 1, TOTAL-FLOWS 2, DIAGONAL 3.
  c("NEWTON-FORM", 5, {"FLOWS", "TOTAL-FLOWS", "DIAGONAL"}, 1, "INTV 5, balance formulation of the Newton systems");
  // From 0: VAPOR is 0, LIQUID 1, VAPOR-SCALED 2. It concerns the three-phase Newton path; the
  // SUM-RATES counterpart is the switch SR-KB-LIQUID at the end.
  c("KB-WEIGHTS", 11, {"VAPOR", "LIQUID", "VAPOR-SCALED"}, 0,
    "INTV 11, component weights of the base K-value on the three-phase Newton path");
  // From 0: DIFFERENCE is 0, LATE-SECANT 1, SECANT 2. The count of middle-loop steps is set by the
  // key that follows.
  c("DS-JACOBIAN", 8, {"DIFFERENCE", "LATE-SECANT", "SECANT"}, 0, "INTV 8, the middle loop's Jacobian");
  // One number with two uses. For the Newton algorithms the text gives five times the value with a
  // ceiling of 50: 8 allows 40 steps per outside iteration, while 12 would make 60 and is held at
  // 50.
  i("DS-MAXIT", 16, "INTV 16, middle-loop steps per cycle (Newton: 5 times, at most 50, per outside iteration)");
  // The number of the last pass and not the number of passes: since the count starts at 0, a value
  // of 2 means the three passes 0, 1 and 2.
  i("INIT-PASSES", 18, "INTV 18, last initialisation pass of a cold start (counted from 0)");
  // The meaning depends on the algorithm: passes of the Newton driver, or for an absorber the
  // passes made before its energy balance comes in. It is a count, unlike INIT-PASSES above, which
  // names the last pass.
  i("MAX-INIT-PASSES", 19,
    "INTV 19, initialisation passes of the Newton driver; an absorber's passes without its "
    "energy balance");
  // Limits the size of the outer update: with 50, at most 50 outside-loop variables are in
  // Broyden's selection at once.
  i("MAX-BROY", 20, "INTV 20, most outside-loop variables the Broyden update selects (1 to 400)");
  i("ABS-MAXIT", 21, "INTV 21, temperature iterations of the absorber's enthalpy balance");
  // From 0: MARGULES is 0 and TWO-POINT 1. The bounds MARGULES-MAX0 and MARGULES-MAX05 further
  // down belong to the coefficient of the first form.
  c("LOCAL-GAMMA-FIT", 24, {"MARGULES", "TWO-POINT"}, 0, "INTV 24, the inside-out local activity model's fit");
  // Starts at 2 so that the code is the number of phases: VAPOR-LIQUID is 2, VAPOR-LIQUID-LIQUID
  // is 3. COLUMN.VALID-PHASES (INTV 37) does the same for the streams of the column. With a first
  // code of 0 or 1 the word would no longer be a phase count.
  c("PROD-VALID-PHASES", 28, {"VAPOR-LIQUID", "VAPOR-LIQUID-LIQUID"}, 2,
    "INTV 28, phases a product of two liquids is declared with");
  // From 1: SPLIT is 1, FIXED-SPLIT 2, HYBRID 3.
  c("LL-METH", 29, {"SPLIT", "FIXED-SPLIT", "HYBRID"}, 1, "INTV 29, liquid-liquid split method");
  c("PROD-FLASH", 30, {"NO", "YES"}, 0, "INTV 30, products of stages off equilibrium flashed");
  // From 0, so NONE (0) keeps the flows themselves as unknowns; SQRT is 1 and LOG 2.
  c("NEWTON-TRANSFORM", 31, {"NONE", "SQRT", "LOG"}, 0, "INTV 31, the Newton solve's flow unknowns, held");
  i("BETA-MAXIT", 32, "INTV 32, Newton steps of the liquid-split loop");
  // From 1: KEEP is 1 and REFRESH 2. It goes together with IL-JAC-ERR (REALV 45), which sets how
  // small the errors must be for the matrix to be kept.
  c("IL-JACOBIAN", 33, {"KEEP", "REFRESH"}, 1,
    "INTV 33, the SUM-RATES inside loop's Jacobian between outside iterations");
  // An upper limit that works with TOL-IL-FAC (REALV 23): the ratio ties the inside tolerance to
  // the outside error, and this value caps it. With a ratio of 0.01 and an outside error of 0.5
  // the product is 0.005, which counts as long as TOL-IL is not smaller.
  r("TOL-IL", 3, true, "REALV 3, largest inside-loop tolerance");
  // Not marked positive, because 0 is a valid entry with a meaning of its own: design steps are
  // then taken at any outside error. The flag would refuse that choice.
  r("DS-START-ERR", 4, false, "REALV 4, outside error at or below which design steps are taken (0: any)");
  // A threshold on the inside error: above it the matrix is renewed, below it the Broyden update
  // goes on with the one it has. Zero is allowed and has the matrix renewed at any error above 0.
  r("IL-REFRESH-ERR", 5, false, "REALV 5, inside error above which the Broyden inside update renews its matrix");
  // One tolerance for two loops, the stripping factor's and the liquid split's; the latter also
  // has its limit of Newton steps in BETA-MAXIT.
  r("TOL-SB", 6, true, "REALV 6, tolerance of the stripping-factor and liquid-split loops");
  // This and the next key tune the continuation path of the nonideal component balance. The factor
  // scales the test for using an earlier Jacobian again, so it has to be above 0.
  r("CONT-REUSE-FACTOR", 7, true, "REALV 7, factor of the continuation path's Jacobian-reuse test");
  // An upper bound and not the tolerance itself: the path may end with a tighter one, never with a
  // looser one.
  r("CONT-TOL", 8, true, "REALV 8, upper bound of the continuation path's final tolerance");
  // The step factor and the limit below it go together. Neither is marked positive, so 0 passes
  // the row's sign test for both.
  r("OL-STEP", 10, false, "REALV 10, outer step factor");
  r("OL-STEP-LIMIT", 11, false, "REALV 11, outer step limit");
  // The pair applies to the WEGSTEIN choice of IL-METHOD: first a factor on the step, then the
  // bound of the acceleration.
  r("WEGSTEIN-FACTOR", 16, false, "REALV 16, step factor of the bounded Wegstein inside step");
  // Left without a sign test on purpose of the method: the acceleration parameter of Wegstein's
  // method is commonly negative, so a bound such as -5 has to be accepted.
  r("WEGSTEIN-QBOUND", 17, false, "REALV 17, acceleration bound of the bounded Wegstein inside step");
  // The cap is a mole fraction, so useful values lie between 0 and 1; the row itself tests just
  // that it is above 0.
  r("GAMMA-XCAP", 18, true, "REALV 18, mole-fraction cap of the local liquid-model fit");
  // The first of two bounds on the same coefficient, taken at the two compositions x = 0 and x =
  // 0.5. They are separate keys since the fitted coefficient changes with the composition.
  r("MARGULES-MAX0", 19, false, "REALV 19, bound of the Margules coefficient at x = 0");
  r("MARGULES-MAX05", 20, false, "REALV 20, bound of the Margules coefficient at x = 0.5");
  // This and the next key scale two tests of the middle loop: the bound its first cycle has to
  // meet, and the test that decides whether the column is refreshed. The first must be above 0,
  // the second may be 0.
  r("DS-CYCLE-FACTOR", 21, true, "REALV 21, factor of the middle loop's first-cycle convergence bound");
  r("DS-REFRESH-FACTOR", 22, false, "REALV 22, factor of the middle loop's column-refresh test");
  // The partner of TOL-IL: it lets the inside loop stay loose while the outside error is large and
  // tightens it as the error falls. At a ratio of 0.01 an error falling from 0.1 to 0.001 takes
  // the tolerance from 0.001 to 0.00001.
  r("TOL-IL-FAC", 23, true, "REALV 23, ratio of the inside tolerance to the outside error");
  // A switch-over point: above this outside error the outer update does not use Broyden's formula
  // yet. A value of 0 is let through and leaves no error below the threshold.
  r("BROY-START-ERR", 24, false, "REALV 24, outside error below which the outer update turns to Broyden's");
  // Limits how steeply the base K-value may rise with temperature. As the text says it is an upper
  // limit only, so it does nothing to a slope that is small.
  r("KB-SLOPE-MAX", 25, false, "REALV 25, upper limit of the base K-value's temperature slope");
  r("FLOW-LIMIT", 27, true, "REALV 27, flow-limit factor of the dried-stage checks");
  // Stops the tolerance of the absorber's enthalpy balance from being tightened below this value;
  // the number of its temperature iterations is ABS-MAXIT.
  r("ABS-TOL-MIN", 28, true, "REALV 28, floor of the absorber enthalpy balance's tolerance");
  // A secant slope divides by the temperature change, so a very small step would make it
  // meaningless. The smallest step must be above 0 for that reason.
  r("ABS-DT-MIN", 29, true, "REALV 29, smallest temperature step for a secant enthalpy slope");
  // Compared with the share of the L2-COMPS in a lone liquid: at 0.5 a liquid with 0.6 of them
  // counts as the second liquid and one with 0.4 as the first.
  r("L2-KEY-FRAC", 33, false, "REALV 33, share of the L2-COMPS above which a lone liquid is the second liquid");
  // Stands after word 33 without harm: a row is found by its path and carries its own word, so the
  // order of these calls has no effect on where a value goes.
  r("DTMAX", 32, true, "REALV 32, largest change of a stage temperature in one step");
  // An iteration counts as converged only when its step is small too: the RMS relative step must
  // not be larger than this. It adds to the residual tolerance and does not replace it.
  r("NEWTON-STEP-TOL", 34, true, "REALV 34, largest RMS relative step of a converged Newton iteration");
  // The opposite end of the Newton tests: when the residual norm is above this, the solve gives up
  // its path and falls back. A small value makes it give up early.
  r("NEWTON-DIVERGE", 35, true, "REALV 35, residual norm above which the Newton solve falls back");
  // Relative to the variable: 1e-4 at a temperature of 400 K moves it by 0.04 K. Zero would leave
  // the difference without a step to divide by, hence the positive flag.
  r("DERIV-STEP", 36, true, "REALV 36, relative step of difference derivatives");
  // Relative to the size of the unknowns: 0.5 with |x| = 20 gives a first radius of 10. It matters
  // for the DOGLEG choice of NEWTON-STEP.
  r("TRUST-RADIUS", 43, true, "REALV 43, first trust radius of the dogleg step, times |x|");
  // A fraction for which 0, all liquid, is a sensible value, so it is not marked positive.
  r("RX-FLASH-VFRAC", 44, false, "REALV 44, vapour fraction of the reactive composite flash");
  // Read with IL-JACOBIAN: once the errors are below this value, the inside loop may go on with
  // the Jacobian it has.
  r("IL-JAC-ERR", 45, true, "REALV 45, errors below which the SUM-RATES inside loop keeps its Jacobian");
  // A switch held in a real word: 0 is off and any value above 0 is on, whatever its size. It must
  // stay unmarked, as a positive flag would make it impossible to write the off state.
  r("SR-SB-SEARCH", 47, false, "REALV 47, above 0: a SUM-RATES cold start's one pass with the stripping-factor search");
  // Also a switch in a real word, off at 0. It acts on the SUM-RATES algorithm, where KB-WEIGHTS
  // acts on the three-phase Newton path.
  r("SR-KB-LIQUID", 50, false, "REALV 50, above 0: SUM-RATES base K-values weighted by the liquid");
}

// The inside-out methods' weights of the simple enthalpy model's departures: the components'
// molecular weights (1) or their heats of vaporisation at the column's middle (2).
void energy_weight_keys(std::vector<Key>& k) {
  // Brings its own NO and YES, because the word counts from 1: NO is 1, the molecular weights, and
  // YES is 2, the heats of vaporisation. The usual kNy rows would write 0 and 1.
  k.push_back({.path = "COLUMN.ENERGY-WEIGHTS", .kind = Kind::Keyword, .intv_word = 7, .words = {"NO", "YES"},
               .first_code = 1, .fills = "INTV 7, weights of the simple enthalpy model's departures (1..2)"});
}

// A packed section's own packing factor (1/m), which the sizing and rating take before the
// databank's measured one or the a/eps^3 estimate; a rated three- or four-pass tray's off-centre
// downcomer position (written into its TRAY-RATE sentence by the section translation).
void sizing_layout_keys(std::vector<Key>& k) {
  // With a value here neither the databank nor the estimate is asked. The estimate is a/eps^3: an
  // area of 200 m2/m3 and a void fraction of 0.95 give 200 / 0.857, about 233 1/m. The factor is
  // therefore in 1/m and carries no dimension for a unit change.
  k.push_back({.path = "COLUMN.INTERNALS[].PACK-FACTOR", .kind = Kind::Real, .intv_word = 2363, .list = true,
               .real_list = true, .fills = "packing factor of the packing, 1/m (2363)", .positive = true});
  // No word in the row, and no real_list either: the value goes into the section's TRAY-RATE
  // sentence and not into a list of its own, so it has to be picked up by its path.
  k.push_back({.path = "COLUMN.INTERNALS[].DC-OFC-WALL", .kind = Kind::Real, .list = true,
               .fills = "distance from the column wall to the off-centre downcomers of a rated tray, m (TRAY-RATE "
                        "657)",
               .positive = true});
}

// [REPORT]: the block's report options, one word of its report-option record each. Words 2 to 6,
// 11 and 16 are 1 for the item, words 12 and 17 to 27 are 1 to leave the item out: each keyword's
// code is the word's value.
void report_option_keys(std::vector<Key>& k) {
  // One report option. Each carries its keyword list because the meaning of 1 differs between the
  // words of the record: in some it asks for an item and in others it suppresses one.
  struct Option {
    const char* name;
    int word;
    std::vector<const char*> words;
    const char* what;
  };
  // The same two words in opposite order, so that YES always means print for the user. With yes_on
  // YES is 1 and the word asks for the item; with yes_off YES is 0 and NO is 1, the mark for
  // leaving the item out. DIFFUSIVITIES = NO thus writes 1 into word 20. The wrong list for a new
  // option would turn its answer round.
  const std::vector<const char*> yes_on = {"NO", "YES"}, yes_off = {"YES", "NO"};
  const Option options[] = {
      {"BALANCE", 2, yes_on, "the block's mass and energy balance totals"},
      {"COMP-BALANCE", 3, yes_on, "the balance's component table"},
      {"INPUT", 4, yes_on, "the input echo (INPUT DATA)"},
      {"RESULTS", 5, yes_on, "the result sections (RESULTS and every section after it)"},
      {"NEW-PAGE", 6, yes_on, "the block's report starts on a new page"},
      {"SPLIT-FRACTIONS", 11, yes_on, "the outlets' split fractions open the results in place of their banner"},
      {"STAGE-FLOWS", 12, {"TOTAL", "NET"}, "the stage flows: leaving each stage, side products included, or on to the next"},
      {"HYDRAULICS", 16, {"LONG", "SHORT"}, "the form of the stage hydraulic parameters"},
      {"INTERFACE-COMPS", 17, yes_off, "rate-based: interface compositions"},
      {"INTERFACE-PROPS", 18, yes_off, "rate-based: interface temperature, area and densities"},
      {"BULK-RXN-RATES", 19, yes_off, "rate-based: bulk reaction rates"},
      {"DIFFUSIVITIES", 20, yes_off, "rate-based: binary diffusivities"},
      {"MASS-TRANSFER-RATES", 21, yes_off, "rate-based: mass-transfer rates"},
      {"MASS-TRANSFER-COEFS", 22, yes_off, "rate-based: binary mass-transfer coefficients"},
      {"HEAT-TRANSFER-RATES", 23, yes_off, "rate-based: heat-transfer rates"},
      {"HEAT-TRANSFER-COEFS", 24, yes_off, "rate-based: heat-transfer coefficients"},
      {"FILM-RXN-RATES", 25, yes_off, "rate-based: film reaction rates"},
      {"DIMLESS-NUMBERS", 26, yes_off, "rate-based: dimensionless numbers"},
      {"SCHMIDT-SHERWOOD", 27, yes_off, "rate-based: Schmidt and Sherwood numbers"},
      {"STDVOL-TABLES", 13, yes_off, "the standard-volume tables of the profiles, decanters and hydraulic analysis"},
  };
  // The value goes to the report-option record through rptopt_word, and intv_word stays unset.
  // With no first_code the place in the list is the value. Word 13 (STDVOL-TABLES) comes last in
  // the table, which is harmless as each option brings its word.
  for (const Option& o : options)
    k.push_back({.path = std::string("REPORT.") + o.name, .kind = Kind::Keyword, .words = o.words, .fills = o.what,
                 .rptopt_word = o.word});
}

// A rated custom tray (TRAYTYPE CUSTOM, code 10) and its own deck, and a rated sieve tray's
// lattice downcomers: parallel boxes across the deck that end above the tray below. Both are
// read from the section's named entry (INTERNALS lists 2423 to 2442).
void custom_tray_keys(std::vector<Key>& k) {
  // Looks for a row that is already in the table, so this function has to be called after the
  // INTERNALS rows were added; called earlier it would find nothing and CUSTOM would stay unknown
  // without any error. The loop changes rows in place and adds none, since growing the vector here
  // would invalidate the iteration.
  for (Key& key : k)
    if (key.path == "COLUMN.INTERNALS[].TRAYTYPE") {
      // Index 9 is code 10, as the row counts from 1. The row owns its copy of the words, so
      // kTrayTypes itself is left as it was. The copy has 24 entries, so the index exists; a
      // shortened kTrayTypes would have to keep at least ten.
      key.words[9] = "CUSTOM";
      // The description is replaced together with the word, so that what is told about the key
      // includes the type just added.
      key.fills = "tray type (2273 rating, 2274 sizing): 1 to 5, CUSTOM (10) or a vendor valve tray 11 to 24 when "
                  "rated";
    }
  // The same prefix as the other section keys: a custom tray and a lattice tray are INTERNALS
  // entries like any other.
  const std::string p = "COLUMN.INTERNALS[].";
  // For quantities that must be above 0: lengths in metres, and ratios of areas. The positive flag
  // is built in, so a quantity that may be 0 has to be written out by hand, as LAT-END-GAP is
  // below.
  auto real = [&](const char* key, int w, const char* fills) {
    k.push_back({.path = p + key, .kind = Kind::Real, .intv_word = w, .list = true, .real_list = true,
                 .fills = fills, .positive = true});
  };
  // From 0: SIEVE 0, VALVE 1, FIXED 2. The choice decides which of the later keys apply: the count
  // of openings serves VALVE and FIXED, thickness and lift describe the valves.
  k.push_back({.path = p + "OPEN-TYPE", .kind = Kind::Keyword, .intv_word = 2430, .list = true,
               .words = {"SIEVE", "VALVE", "FIXED"}, .first_code = 0,
               .fills = "openings of a custom tray's deck (2430): SIEVE holes (0), moving VALVEs (1), FIXED openings "
                        "(2)"});
  // Splits the custom-tray keys into two groups. With YES the weir length and downcomer height
  // describe the tray; with NO the deck has neither and its clear liquid height is given by
  // CLEAR-LIQ-HT.
  k.push_back({.path = p + "HAS-DC", .kind = Kind::Keyword, .intv_word = 2432, .list = true, .words = kNy,
               .fills = "whether a custom tray has downcomers (2432): YES 1, NO 0 (a dual-flow deck)"});
  // The total over all passes, not the length of one weir: two weirs of 1.5 m each are entered as
  // 3.
  real("WEIR-LN-TOT", 2433, "total outlet weir length of a custom tray with downcomers, m (2433)");
  // Measured from the weir top downwards, so the weir's height is part of it. LAT-DC-HT uses the
  // same reference.
  real("DCHT-TOTAL", 2434, "height of a custom tray's downcomers, from the weir top to their bottom edge, m (2434)");
  // The counterpart of the two keys above for a tray with HAS-DC = NO, which has no weir to set
  // the liquid height.
  real("CLEAR-LIQ-HT", 2437, "clear liquid height on a custom tray without downcomers, m (2437)");
  // The number on the whole tray. It has its own key and list beside NVALVES (2300), which is for
  // the standard valve trays and is spread over the passes.
  k.push_back({.path = p + "NVALV-CUS", .kind = Kind::Int, .intv_word = 2439, .list = true,
               .fills = "valves or fixed openings of a custom tray (2439)"});
  // Also apart from the standard tray's key: VALVE-THICK fills 2302, this one 2440. The lift on
  // the next line has the same relation to VALVE-LIFT (2306).
  real("VLV-THCK-CUS", 2440, "thickness of a custom tray's valves, m (2440)");
  real("VLV-LIFT-CUS", 2442, "lift of a custom tray's valves, m (2442)");
  // A ratio and not an area: in a column of 2 m diameter the cross-section is 3.14 m2, so a
  // downcomer top of 0.314 m2 is entered as 0.1. The bubbling area in the next line has the same
  // base.
  real("DC-AREA-CUS", 2435, "a custom tray's downcomer top area over the column cross-section (2435)");
  real("ACT-AREA-CUS", 2436, "a custom tray's bubbling area over the column cross-section (2436)");
  // From 0, so CONVENTIONAL is what a 0 in the list means. The LAT- keys that follow describe the
  // other choice, LATTICE (1).
  k.push_back({.path = p + "DC-ARRANGE", .kind = Kind::Keyword, .intv_word = 2423, .list = true,
               .words = {"CONVENTIONAL", "LATTICE"}, .first_code = 0,
               .fills = "downcomer arrangement of a rated sieve tray (2423): CONVENTIONAL 0, LATTICE 1"});
  // Together with the width and the centre distance this fixes how far the boxes reach across the
  // deck: 4 boxes 0.1 m wide at 0.5 m between centres span 3 times 0.5 plus 0.1, that is 1.6 m.
  k.push_back({.path = p + "LAT-NDC", .kind = Kind::Int, .intv_word = 2424, .list = true,
               .fills = "number of lattice downcomers of a tray (2424)"});
  real("LAT-DC-WIDTH", 2425, "width of each lattice downcomer, m (2425)");
  // Written out instead of using the helper above, because it must not be marked positive: a gap
  // of 0 means that the boxes reach the shell, which is a valid layout.
  k.push_back({.path = p + "LAT-END-GAP", .kind = Kind::Real, .intv_word = 2426, .list = true, .real_list = true,
               .fills = "gap between each end of a lattice downcomer and the shell, m (2426)"});
  // From centre line to centre line, so the free deck between two boxes is this value less one
  // LAT-DC-WIDTH: 0.5 m at a width of 0.1 m leaves 0.4 m.
  real("LAT-DC-SPACING", 2427, "distance between the centre lines of adjacent lattice downcomers, m (2427)");
  // Exit over top: slots of 0.02 m2 under a top area of 0.1 m2 make 0.2. Both areas are those of
  // the lattice downcomers, not of the column.
  real("LAT-EXIT-RATIO", 2428, "liquid exit (slot) area over the top area of the lattice downcomers (2428)");
  real("LAT-DC-HT", 2429, "height of the lattice downcomers, from the weir top to their bottom, m (2429)");
}

// Builds the complete table in one go: first the rows written out here, then the groups, partly as
// vectors copied in and partly through the helper functions above. Each group adds at the end,
// with one exception: custom_tray_keys also changes a row that must be there by then. It is called
// once, from input_keys, and a new key is a new row in the group it belongs to.
std::vector<Key> make_keys() {
  // A row's target decides which field is set: intv_word for a word or list of INTV, realv_word
  // for a single real, blkctl_word for the block-control record. Rows with none of them, such as
  // TITLE, COMPONENTS or the streams' values, are not stored by word and need code that knows
  // their path. The fields are designated initialisers, which C++ accepts only in the order of
  // their declaration, so a new field goes in its place and not just at the end.
  std::vector<Key> k = {
      {.path = "TITLE", .kind = Kind::Text, .fills = "nothing (a note)"},
      {.path = "REPORT-UNITS", .kind = Kind::Text, .fills = "the report's unit set: SI, METRIC or ENG"},
      {.path = "TIME-LIMIT", .kind = Kind::Real, .fills = "the run's time limit, seconds (DMS_RGLOB word 9)"},
      {.path = "COMPONENTS", .kind = Kind::Text,
       .fills = "the component list: databank names or CAS numbers, in this order"},
      {.path = "PROPERTIES", .kind = Kind::Keyword, .words = kMethod, .first_code = 1,
       .fills = "the property method"},
      {.path = "STREAMS.*.TEMP", .kind = Kind::Real, .dim = Dim::Temperature, .fills = "feed temperature"},
      {.path = "STREAMS.*.PRES", .kind = Kind::Real, .dim = Dim::Pressure, .fills = "feed pressure"},
      {.path = "STREAMS.*.VFRAC", .kind = Kind::Real, .fills = "feed vapour fraction (molar)"},
      {.path = "STREAMS.*.MOLE-FLOW.*", .kind = Kind::Real, .dim = Dim::MoleFlow, .fills = "component mole flows"},
      {.path = "STREAMS.*.TOTAL-FLOW", .kind = Kind::Real, .dim = Dim::MoleFlow, .fills = "total mole flow"},
      {.path = "STREAMS.*.MOLE-FRAC.*", .kind = Kind::Real, .fills = "mole fractions with TOTAL-FLOW"},
      {.path = "STREAMS.*.DUTY", .kind = Kind::Real, .dim = Dim::Duty,
       .fills = "a heat stream's duty (the stream then carries no material)"},
      {.path = "COLUMN.ID", .kind = Kind::Text, .fills = "block ID (up to 8 characters)"},
      {.path = "COLUMN.NSTAGE", .kind = Kind::Int, .intv_word = intv::NSTG, .fills = "NSTG"},
      {.path = "COLUMN.ALGORITHM", .kind = Kind::Keyword, .intv_word = intv::IALG, .words = kAlg, .first_code = 1,
       .fills = "IALG"},
      {.path = "COLUMN.INIT-OPTION", .kind = Kind::Keyword, .intv_word = intv::IINIT, .words = kIni, .first_code = 1,
       .fills = "IINIT"},
      {.path = "COLUMN.ABSORBER", .kind = Kind::Keyword, .intv_word = intv::IABS, .words = kNy, .fills = "IABS"},
      {.path = "COLUMN.HYDRAULIC", .kind = Kind::Keyword, .intv_word = intv::IHYD, .words = kNy, .fills = "IHYD"},
      {.path = "COLUMN.SALT-CHECK", .kind = Kind::Keyword, .intv_word = 1939, .words = {"NO"},
       .aliases = {{"SOLINDEX", 2}}, .fills = "the salt-check option: 2 the solubility index"},
      {.path = "COLUMN.SAT-LIMIT", .kind = Kind::Real, .realv_word = 246,
       .fills = "the salt check's saturation limit (default 1)"},
      {.path = "COLUMN.TARGETING", .kind = Kind::Keyword, .words = kNy,
       .fills = "the report options of the column targeting analyses (words 14 and 15) and INTV 1262"},
      {.path = "COLUMN.PLOTS", .kind = Kind::Keyword, .intv_word = 302, .words = kNy,
       .fills = "the full-column plots after the profile sets (INTV 302)"},
      {.path = "COLUMN.SIZE-DATA", .kind = Kind::Keyword, .words = kNy,
       .fills = "the engine's request for sizing data (DMS_GLOBAL 34) and INTV 759, 761 to 764"},
      {.path = "COLUMN.DSMETH", .kind = Kind::Keyword, .intv_word = intv::IDSM, .words = kDsm, .first_code = 1,
       .fills = "IDSM"},
      {.path = "COLUMN.IL-METHOD", .kind = Kind::Keyword, .intv_word = intv::IILM, .words = kIlm, .fills = "IILM"},
      {.path = "COLUMN.L2-LOCAL-GAMMA", .kind = Kind::Keyword, .intv_word = 38, .words = kNy,
       .fills = "INTV 38: under 3P-NONIDEAL the second liquid's local activity model follows its composition "
                "as the first liquid's does (YES) or is ideal (NO, the default)"},
      {.path = "COLUMN.DAMPING", .kind = Kind::Keyword, .intv_word = 13, .words = kDamping,
       .fills = "INTV 13, damping level of the outside loop (0..3)"},
      {.path = "COLUMN.CALC-MODE", .kind = Kind::Keyword, .intv_word = intv::ICMODE, .words = kCalcMode,
       .fills = "ICMODE: equilibrium stages or the rigorous rate-based model"},
      {.path = "COLUMN.JACOBIAN-OPTION", .kind = Kind::Keyword, .intv_word = 934, .words = kRbJacobian,
       .fills = "INTV 934, the block's Jacobian option (0..3): any but ANALYTIC takes the Newton systems' "
                "stage property derivatives by differences; the rate-based solve's where RB-JACOBIAN is left out"},
      {.path = "COLUMN.RB-JACOBIAN", .kind = Kind::Keyword, .intv_word = 1958, .words = kRbJacobian,
       .fills = "INTV 1958, the Jacobian of the rate-based solve (0..3)"},
      {.path = "COLUMN.RB-TOL", .kind = Kind::Real, .realv_word = 254,
       .fills = "REALV 254, the convergence tolerance of the rate-based solve", .positive = true},
      {.path = "COLUMN.RB-MAXIT", .kind = Kind::Int, .intv_word = 1949,
       .fills = "INTV 1949, the iteration limit of the rate-based solve", .at_least = kLeastRateBasedIterations},
      {.path = "COLUMN.RB-HOMOTOPY-ITER", .kind = Kind::Int, .intv_word = 1954,
       .fills = "INTV 1954, the homotopy steps of the rate-based solve (50 or more: the continuation path)"},
      {.path = "COLUMN.RB-HOMOTOPY-PARAM", .kind = Kind::Real, .realv_word = 255,
       .fills = "REALV 255, the first homotopy parameter of the stepped rate-based solve"},
      {.path = "COLUMN.AG-DUMP", .kind = Kind::Int, .intv_word = 948,
       .fills = "INTV 948: from 0 to 100 the run writes its carbon dioxide and hydrogen sulphide profiles to "
                "the history"},
      {.path = "COLUMN.RB-REAC-STATE", .kind = Kind::Keyword, .intv_word = 1957, .words = kRbReacState,
       .fills = "INTV 1957: the stage reactions' states in the rate-based solve (0 the solve's own test, 1 every "
                "one active, 2 every one inactive)"},
      {.path = "COLUMN.RB-EQ-INIT", .kind = Kind::Keyword, .intv_word = 1948, .words = kNy,
       .fills = "INTV 1948: the rate-based pass starts from the converged equilibrium column (YES, the "
                "default) or from the initial profiles (NO)"},
      {.path = "COLUMN.DISC-INCR", .kind = Kind::Real, .realv_word = 260,
       .fills = "film discretisation increment of the rate-based sections"},
      {.path = "COLUMN.NEWTON-DAMPED-ITER", .kind = Kind::Int, .intv_word = 932,
       .fills = "INTV 932, the Newton iterations from the start of a solve that try no full step"},
      {.path = "COLUMN.NEWTON-STEP", .kind = Kind::Keyword, .intv_word = 933, .words = kStep,
       .fills = "INTV 933, how the Newton solve damps a step it does not take whole"},
      {.path = "COLUMN.MAXOL", .kind = Kind::Int, .intv_word = intv::MAXOL, .fills = "MAXOL", .positive = true},
      {.path = "COLUMN.MAXIL", .kind = Kind::Int, .intv_word = intv::MAXIL, .fills = "MAXIL"},
      {.path = "COLUMN.FLASH-MAXIT", .kind = Kind::Int, .intv_word = intv::MAXFL, .fills = "MAXFL"},
      {.path = "COLUMN.TOL-OL", .kind = Kind::Real, .realv_word = realv::OLTOL, .fills = "outside-loop tolerance",
       .positive = true, .at_most = kMostOutsideTolerance},
      {.path = "COLUMN.TOL-COL", .kind = Kind::Real, .realv_word = realv::NEWTOL,
       .fills = "column-equations tolerance", .positive = true},
      {.path = "COLUMN.FLASH-TOL", .kind = Kind::Real, .realv_word = realv::FLTOL, .fills = "flash tolerance",
       .positive = true},
      {.path = "COLUMN.CONDENSER", .kind = Kind::Keyword, .intv_word = intv::CONDENSER_CODE, .words = kCond,
       .fills = "condenser code"},
      {.path = "COLUMN.REBOILER", .kind = Kind::Keyword, .intv_word = intv::REBOILER_CODE, .words = kReb,
       .fills = "reboiler code"},
      {.path = "COLUMN.FREE-WATER", .kind = Kind::Keyword, .words = kFw, .blkctl_word = 15,
       .fills = "free-water option"},
      // The block's message levels: a message of a level at or below the block's is written; from 5
      // the set-up also writes its column-specification table and feed summary to the history.
      {.path = "COLUMN.MSG-LEVEL", .kind = Kind::Int, .blkctl_word = 1, .fills = "block message level"},
      {.path = "COLUMN.PROP-LEVEL", .kind = Kind::Int, .blkctl_word = 2, .fills = "property message level"},
      {.path = "COLUMN.DP-COL", .kind = Kind::Real, .dim = Dim::PressureDrop, .realv_word = realv::DP_COL,
       .fills = "DP-COL"},
      {.path = "COLUMN.DP-STAGE", .kind = Kind::Real, .dim = Dim::PressureDrop, .realv_word = realv::DP_STAGE,
       .fills = "DP-STAGE"},
      {.path = "COLUMN.DP-COND", .kind = Kind::Real, .dim = Dim::PressureDrop, .realv_word = realv::DP_COND,
       .fills = "DP-COND"},
      {.path = "COLUMN.FEEDS[].STREAM", .kind = Kind::Text, .list = true,
       .fills = "the inlet stream (a STREAMS entry); its place in the inlet list"},
      {.path = "COLUMN.FEEDS[].STAGE", .kind = Kind::Int, .intv_word = intv::FEED_STAGES, .list = true,
       .fills = "feed stage list"},
      {.path = "COLUMN.FEEDS[].FEED-CONV", .kind = Kind::Keyword, .intv_word = intv::FEED_CONVENTIONS, .list = true,
       .words = kConv, .first_code = 1, .fills = "feed-convention list"},
      {.path = "COLUMN.PRODUCTS[].STREAM", .kind = Kind::Text, .list = true,
       .fills = "the outlet stream; its place in the outlet list"},
      {.path = "COLUMN.PRODUCTS[].STAGE", .kind = Kind::Int, .intv_word = intv::PRODUCT_STAGES, .list = true,
       .fills = "product stage list"},
      {.path = "COLUMN.PRODUCTS[].PHASE", .kind = Kind::Keyword, .intv_word = intv::PRODUCT_PHASES, .list = true,
       .words = kPhase, .aliases = {{"W", 3}}, .fills = "product phase-code list"},
      {.path = "COLUMN.PRODUCTS[].MOLE-FLOW", .kind = Kind::Real, .dim = Dim::MoleFlow,
       .intv_word = intv::PRODUCT_FLOWS, .list = true, .real_list = true, .fills = "product flow list, mole basis"},
      {.path = "COLUMN.PRODUCTS[].MASS-FLOW", .kind = Kind::Real, .dim = Dim::MassFlow, .intv_word = 272,
       .list = true, .real_list = true, .fills = "product flow list, mass basis"},
      {.path = "COLUMN.PRODUCTS[].STDVOL-FLOW", .kind = Kind::Real, .dim = Dim::VolumeFlow, .intv_word = 273,
       .list = true, .real_list = true, .fills = "product flow list, standard-volume basis"},
      {.path = "COLUMN.PSEUDO-STREAM[].STREAM", .kind = Kind::Text, .list = true,
       .fills = "the pseudo stream (a new ID): an outlet after the products that copies a stream of the column"},
      {.path = "COLUMN.PSEUDO-STREAM[].STAGE", .kind = Kind::Int, .intv_word = 1003, .list = true,
       .fills = "pseudo-stream stage list (the stage it copies)"},
      {.path = "COLUMN.PSEUDO-STREAM[].PHASE", .kind = Kind::Keyword, .intv_word = 1004, .list = true,
       .words = kPseudoPhase, .aliases = {{"REB-IN", 4}}, .fills = "pseudo-stream phase-code list"},
      {.path = "COLUMN.PSEUDO-STREAM[].PA", .kind = Kind::Int, .intv_word = 1008, .list = true,
       .fills = "pseudo-stream pumparound list (the pumparound it copies)"},
      {.path = "COLUMN.PSEUDO-STREAM[].PA-STATE", .kind = Kind::Keyword, .words = kPaState,
       .fills = "where a pumparound is copied: as drawn, or as it returns (list at INTV 1009)"},
      {.path = "COLUMN.PSEUDO-STREAM[].MOLE-FLOW", .kind = Kind::Real, .dim = Dim::MoleFlow, .intv_word = 1005,
       .list = true, .real_list = true, .fills = "pseudo-stream flow list (the whole stream when left out)"},
      {.path = "COLUMN.HEAT-OUTLETS[].STREAM", .kind = Kind::Text, .list = true,
       .fills = "the heat outlet (a new ID): the stage's duty leaving as a heat stream, after every material outlet"},
      {.path = "COLUMN.HEAT-OUTLETS[].STAGE", .kind = Kind::Int, .list = true,
       .fills = "the heat outlet's stage (the outlet stage list at INTV 269, after the material outlets)"},
      {.path = "COLUMN.P-SPEC[].STAGE", .kind = Kind::Int, .intv_word = intv::PRES_STAGES, .list = true,
       .fills = "pressure stage list"},
      {.path = "COLUMN.P-SPEC[].PRES", .kind = Kind::Real, .dim = Dim::Pressure, .intv_word = intv::PRES_VALUES,
       .list = true, .real_list = true, .fills = "pressure list"},
      {.path = "COLUMN.Q-LOSS", .kind = Kind::Real, .dim = Dim::Duty, .realv_word = 85,
       .fills = "heat the column loses to its surroundings, spread evenly over its stages"},
      {.path = "COLUMN.SC-REFLUX.DEGSUB", .kind = Kind::Real, .dim = Dim::DeltaT, .realv_word = 86,
       .fills = "degrees of subcooling of the reflux"},
      {.path = "COLUMN.SC-REFLUX.TEMP", .kind = Kind::Real, .dim = Dim::Temperature, .realv_word = 87,
       .fills = "subcooled reflux temperature"},
      {.path = "COLUMN.SC-REFLUX.OPTION", .kind = Kind::Int, .intv_word = 40, .fills = "subcooled-reflux option"},
      {.path = "COLUMN.THERMOSYPHON.TEMP", .kind = Kind::Real, .dim = Dim::Temperature, .realv_word = 97,
       .fills = "thermosyphon reboiler outlet temperature"},
      {.path = "COLUMN.THERMOSYPHON.DELT", .kind = Kind::Real, .dim = Dim::DeltaT, .realv_word = 98,
       .fills = "thermosyphon reboiler temperature change"},
      {.path = "COLUMN.THERMOSYPHON.VFRAC", .kind = Kind::Real, .realv_word = 99,
       .fills = "thermosyphon reboiler outlet vapour fraction"},
      {.path = "COLUMN.THERMOSYPHON.CONFIG", .kind = Kind::Int, .intv_word = 1263,
       .fills = "bottom configuration code (1 to 6)"},
      {.path = "COLUMN.THERMOSYPHON.RETURN-CONV", .kind = Kind::Keyword, .intv_word = 386,
       .words = {"ABOVE-STAGE", "ON-STAGE"}, .first_code = 1,
       .fills = "where the reboiler's vapour returns: 1 above the bottom stage, 2 onto it"},
      {.path = "COLUMN.THERMOSYPHON.RFLOW", .kind = Kind::Real, .dim = Dim::MoleFlow, .realv_word = 100,
       .fills = "thermosyphon reboiler flow, mole basis"},
      {.path = "COLUMN.THERMOSYPHON.MASS-RFLOW", .kind = Kind::Real, .dim = Dim::MassFlow, .realv_word = 101,
       .fills = "thermosyphon reboiler flow, mass basis"},
      {.path = "COLUMN.THERMOSYPHON.STDVOL-RFLOW", .kind = Kind::Real, .dim = Dim::VolumeFlow, .realv_word = 102,
       .fills = "thermosyphon reboiler flow, standard-volume basis"},
      {.path = "COLUMN.COL-SPECS.Q1", .kind = Kind::Real, .dim = Dim::Duty, .realv_word = realv::Q1,
       .fills = "condenser duty"},
      {.path = "COLUMN.COL-SPECS.QN", .kind = Kind::Real, .dim = Dim::Duty, .realv_word = realv::QN,
       .fills = "reboiler duty"},
      {.path = "COLUMN.COL-SPECS.T1", .kind = Kind::Real, .dim = Dim::Temperature, .realv_word = realv::T1,
       .fills = "top-stage temperature"},
      {.path = "COLUMN.COL-SPECS.RW", .kind = Kind::Real, .realv_word = realv::RW,
       .fills = "free-water reflux ratio"},
  };
  // A column specification that can be given on three bases. The words w1, w2 and w3 are the REALV
  // words for the mole, mass and standard-volume value, each with its dimension beside it, and the
  // loop near the end of make_keys turns one entry into three rows.
  struct Spec {
    const char* name;
    int w1, w2, w3;
    Dim mole, mass, vol;
    const char* what;
  };
  // The mole words were not laid out with the others: they run from 51 to 57 and then 64 and 65,
  // while the mass and volume words alternate without a gap from 66 to 83. Ratios have no
  // dimension on any basis, yet need three words, since a reflux ratio by mass is another number
  // than one by moles.
  const Spec specs[] = {
      {"RDV", 51, 66, 67, Dim::None, Dim::None, Dim::None, "distillate vapour fraction"},
      {"RR", 52, 68, 69, Dim::None, Dim::None, Dim::None, "reflux ratio"},
      {"BR", 53, 70, 71, Dim::None, Dim::None, Dim::None, "boil-up ratio"},
      {"L1", 54, 72, 73, Dim::MoleFlow, Dim::MassFlow, Dim::VolumeFlow, "reflux flow"},
      {"VN", 55, 74, 75, Dim::MoleFlow, Dim::MassFlow, Dim::VolumeFlow, "boil-up flow"},
      {"D", 56, 76, 77, Dim::MoleFlow, Dim::MassFlow, Dim::VolumeFlow, "distillate flow"},
      {"B", 57, 78, 79, Dim::MoleFlow, Dim::MassFlow, Dim::VolumeFlow, "bottoms flow"},
      {"D:F", 64, 80, 81, Dim::None, Dim::None, Dim::None, "distillate-to-feed ratio"},
      {"B:F", 65, 82, 83, Dim::None, Dim::None, Dim::None, "bottoms-to-feed ratio"},
  };
  // NQ curves: one entry per curve (lists of INTV 1541 to 1551) and the options of all curves.
  const std::vector<Key> nq_curves = {
      {.path = "COLUMN.NQ-CURVE[].FEED",
       .kind = Kind::Text,
       .fills = "the optimised feed's inlet number (INTV 1544 list)"},
      {.path = "COLUMN.NQ-CURVE[].LOWER",
       .kind = Kind::Int,
       .intv_word = 1541,
       .list = true,
       .fills = "lowest stage count of the curve"},
      {.path = "COLUMN.NQ-CURVE[].UPPER",
       .kind = Kind::Int,
       .intv_word = 1542,
       .list = true,
       .fills = "highest stage count of the curve"},
      {.path = "COLUMN.NQ-CURVE[].INCR",
       .kind = Kind::Int,
       .intv_word = 1543,
       .list = true,
       .fills = "stage-count step of the curve"},
      {.path = "COLUMN.NQ-CURVE[].DIRECTION",
       .kind = Kind::Keyword,
       .intv_word = 1545,
       .list = true,
       .words = {"DOWN", "UP"},
       .first_code = 1,
       .fills = "curve direction list (1 downward)"},
      {.path = "COLUMN.NQ-CURVE[].OBJECTIVE",
       .kind = Kind::Keyword,
       .intv_word = 1548,
       .list = true,
       .words = {"QR-QC", "QC", "QR", "MOLE-RR", "MASS-RR", "STDV-RR"},
       .first_code = 1,
       .fills = "objective code list"},
      {.path = "COLUMN.NQ-CURVE[].QR-WEIGHT",
       .kind = Kind::Real,
       .intv_word = 1551,
       .list = true,
       .real_list = true,
       .fills = "reboiler-duty weight of the QR-QC objective"},
      {.path = "COLUMN.NQ-CURVE[].FEED-LB-STAGE",
       .kind = Kind::Int,
       .intv_word = 1549,
       .list = true,
       .fills = "lowest stage the optimised feed may take"},
      {.path = "COLUMN.NQ-CURVE[].BELOW-FEED",
       .kind = Kind::Int,
       .intv_word = 1550,
       .list = true,
       .fills = "stages that stay below the optimised feed"},
      {.path = "COLUMN.NQ-CURVE[].FEED-LOC", .kind = Kind::Text, .fills = "feed location options (INTV 1619 table)"},
      {.path = "COLUMN.NQ-CURVE[].PROD-LOC", .kind = Kind::Text, .fills = "product location options (INTV 1623 table)"},
      {.path = "COLUMN.NQ-OPTIONS.TOL", .kind = Kind::Real, .realv_word = 138, .fills = "tolerance of the NQ runs"},
      {.path = "COLUMN.NQ-OPTIONS.STOP-TOL",
       .kind = Kind::Real,
       .realv_word = 139,
       .fills = "tolerance of the curves' stop rule", .non_negative = true},
      {.path = "COLUMN.NQ-OPTIONS.MAX-POINTS", .kind = Kind::Int, .intv_word = 936, .fills = "points kept per curve"},
      {.path = "COLUMN.NQ-OPTIONS.SEARCH",
       .kind = Kind::Keyword,
       .intv_word = 937,
       .words = {"UNIT-STEP", "SEARCH", "SEARCH-FIRST"},
       .first_code = 1,
       .fills = "feed-stage search mode"},
  };
  // Pumparounds and decanters. The three flow bases of a pumparound lie in three words in a row
  // from PA_FLOWS on, mole, mass and standard volume, so that order must not change. A decanter's
  // name has no word in its row because it takes two words per name.
  const std::vector<Key> liquid_and_returns = {
      {.path = "COLUMN.PUMPAROUNDS[].DRAW-STAGE", .kind = Kind::Int, .intv_word = intv::PA_DRAW_STAGES, .list = true,
       .fills = "pumparound draw-stage list"},
      {.path = "COLUMN.PUMPAROUNDS[].RETURN-STAGE", .kind = Kind::Int, .intv_word = intv::PA_RETURN_STAGES, .list = true,
       .fills = "pumparound return-stage list"},
      {.path = "COLUMN.PUMPAROUNDS[].FEED-CONV", .kind = Kind::Keyword, .intv_word = intv::PA_CONVENTIONS, .list = true,
       .words = kConv, .first_code = 1, .fills = "pumparound return-convention list"},
      {.path = "COLUMN.PUMPAROUNDS[].PHASE", .kind = Kind::Keyword, .intv_word = intv::PA_PHASES, .list = true,
       .words = kPaPhase, .fills = "drawn-phase list"},
      {.path = "COLUMN.PUMPAROUNDS[].NPHASE", .kind = Kind::Int, .intv_word = intv::PA_NPHASE, .list = true,
       .fills = "pumparound NPHASE list"},
      {.path = "COLUMN.PUMPAROUNDS[].DRAWOFF", .kind = Kind::Keyword, .intv_word = intv::PA_DRAWOFF, .list = true,
       .words = kDrawoff, .fills = "draw-off type list"},
      {.path = "COLUMN.PUMPAROUNDS[].MOLE-FLOW", .kind = Kind::Real, .dim = Dim::MoleFlow, .intv_word = intv::PA_FLOWS,
       .list = true, .real_list = true, .fills = "pumparound flow list, mole basis"},
      {.path = "COLUMN.PUMPAROUNDS[].MASS-FLOW", .kind = Kind::Real, .dim = Dim::MassFlow, .intv_word = intv::PA_FLOWS + 1,
       .list = true, .real_list = true, .fills = "pumparound flow list, mass basis"},
      {.path = "COLUMN.PUMPAROUNDS[].STDVOL-FLOW", .kind = Kind::Real, .dim = Dim::VolumeFlow, .intv_word = intv::PA_FLOWS + 2,
       .list = true, .real_list = true, .fills = "pumparound flow list, standard-volume basis"},
      {.path = "COLUMN.PUMPAROUNDS[].VFRAC", .kind = Kind::Real, .intv_word = intv::PA_VFRAC, .list = true, .real_list = true,
       .fills = "return vapour-fraction list"},
      {.path = "COLUMN.PUMPAROUNDS[].TEMP", .kind = Kind::Real, .dim = Dim::Temperature, .intv_word = intv::PA_TEMP,
       .list = true, .real_list = true, .fills = "return temperature list"},
      {.path = "COLUMN.PUMPAROUNDS[].DELT", .kind = Kind::Real, .dim = Dim::DeltaT, .intv_word = intv::PA_DELT, .list = true,
       .real_list = true, .fills = "temperature-change list"},
      {.path = "COLUMN.PUMPAROUNDS[].DUTY", .kind = Kind::Real, .dim = Dim::Duty, .intv_word = intv::PA_DUTY, .list = true,
       .real_list = true, .fills = "pumparound duty list"},
      {.path = "COLUMN.DECANTERS[].STAGE", .kind = Kind::Int, .intv_word = intv::DEC_STAGES, .list = true,
       .fills = "decanter stage list"},
      {.path = "COLUMN.DECANTERS[].NAME", .kind = Kind::Text, .list = true,
       .fills = "decanter name list, two words a name"},
      {.path = "COLUMN.DECANTERS[].L1-SPEC", .kind = Kind::Real, .intv_word = intv::DEC_L1_SPEC, .list = true, .real_list = true,
       .fills = "fraction of the first liquid returned"},
      {.path = "COLUMN.DECANTERS[].L2-SPEC", .kind = Kind::Real, .intv_word = intv::DEC_L2_SPEC, .list = true, .real_list = true,
       .fills = "fraction of the second liquid returned"},
      {.path = "COLUMN.DECANTERS[].MOLE-FLOW", .kind = Kind::Real, .dim = Dim::MoleFlow, .intv_word = intv::DEC_FLOWS,
       .list = true, .real_list = true, .fills = "decanter mole-flow list"},
  };
  // Copies the rows to the end of the table. The vector may move its storage as it grows, here and
  // at each later insert, so no pointer or reference to a row may be kept while the table is being
  // built.
  k.insert(k.end(), liquid_and_returns.begin(), liquid_and_returns.end());
  // A decanter works at its own temperature, or so many degrees below its stage's; the
  // temperature wins when both are given.
  const std::vector<Key> decanter_temperatures = {
      {.path = "COLUMN.DECANTERS[].TEMP", .kind = Kind::Real, .dim = Dim::Temperature, .intv_word = 54, .list = true,
       .real_list = true, .fills = "decanter temperature list"},
      {.path = "COLUMN.DECANTERS[].DEGSUB", .kind = Kind::Real, .dim = Dim::DeltaT, .intv_word = 58, .list = true,
       .real_list = true, .fills = "decanter subcooling list (degrees below its stage)"},
  };
  // Two lists for one matter: TEMP is a temperature and DEGSUB a difference, so they have
  // different dimensions. With a stage at 350 K, DEGSUB = 20 K puts its decanter at 330 K; given
  // beside it, a TEMP of 325 K is the one that holds.
  k.insert(k.end(), decanter_temperatures.begin(), decanter_temperatures.end());
  // The thermosyphon's outlet is flashed at its own pressure when one is given, else at the
  // bottom stage's.
  const std::vector<Key> thermosyphon_outlet = {
      {.path = "COLUMN.THERMOSYPHON.PRES", .kind = Kind::Real, .dim = Dim::Pressure, .realv_word = 96,
       .fills = "thermosyphon reboiler outlet pressure"},
  };
  // The word, 96, comes right before the outlet's temperature, temperature change, vapour fraction
  // and flows (97 to 102) set up in the first rows.
  k.insert(k.end(), thermosyphon_outlet.begin(), thermosyphon_outlet.end());
  // D:F and B:F as shares of some components of some feeds (lists read by ratio_basis).
  const std::vector<Key> ratio_basis = {
      {.path = "COLUMN.COL-SPECS.DB:F-COMPS", .kind = Kind::Text,
       .fills = "the components D:F and B:F count (count INTV 211, list at 212; all when left out)"},
      {.path = "COLUMN.COL-SPECS.DB:F-FEEDS", .kind = Kind::Text,
       .fills = "the material feeds D:F and B:F count (count INTV 213, list at 214; all when left out)"},
  };
  // The texts of both keys name components or feeds and are stored as numbers with a count before
  // each list, so neither row names a word. They change what the F in D:F and B:F is: with two
  // feeds of 100 and 50 kmol/h and just the first one named, a D:F of 0.4 means 40 and not 60
  // kmol/h.
  k.insert(k.end(), ratio_basis.begin(), ratio_basis.end());
  // Start estimates of a second-liquid range: the second liquid's share of the liquid at its two
  // ends, straight between them.
  const std::vector<Key> l2_fractions = {
      {.path = "COLUMN.L2-STAGES[].FRAC1", .kind = Kind::Real, .intv_word = 218, .list = true, .real_list = true,
       .fills = "second-liquid fraction of the liquid at TRAY1 (start estimate)"},
      {.path = "COLUMN.L2-STAGES[].FRAC2", .kind = Kind::Real, .intv_word = 219, .list = true, .real_list = true,
       .fills = "second-liquid fraction of the liquid at TRAY2 (start estimate; FRAC1 when left out)"},
  };
  // The values between the ends follow a straight line: a range from stage 5 to 9 with FRAC1 = 0.2
  // and FRAC2 = 0.6 gives stage 7 the fraction 0.4. Without FRAC2 the fraction is the same over
  // the range. The range itself comes from TRAY1 and TRAY2, whose rows are added further down in
  // the lists just before, 216 and 217.
  k.insert(k.end(), l2_fractions.begin(), l2_fractions.end());
  // Run controls: the design specifications' own tolerance, the Newton systems' work-space limit
  // and its scale, the phases the column's streams may hold; and names the report prints.
  const std::vector<Key> run_controls = {
      {.path = "COLUMN.TOL-DS", .kind = Kind::Real, .realv_word = 133,
       .fills = "design-specification tolerance held at the end of the run", .positive = true},
      {.path = "COLUMN.MAX-SIZE", .kind = Kind::Real, .realv_word = 48,
       .fills = "largest work space the Newton systems may need, real words", .positive = true},
      {.path = "COLUMN.STOR-FACTOR", .kind = Kind::Real, .realv_word = 49,
       .fills = "factor on the work-space estimate checked against MAX-SIZE", .positive = true},
      {.path = "COLUMN.VALID-PHASES", .kind = Kind::Keyword, .intv_word = 37,
       .words = {"VAPOR-LIQUID", "VAPOR-LIQUID-LIQUID"}, .first_code = 2,
       .fills = "phases the column's streams may hold (INTV 37: 2 or 3)"},
      {.path = "COLUMN.PUMPAROUNDS[].ID", .kind = Kind::Text, .list = true,
       .fills = "pumparound ID, up to 8 characters (flag INTV 980, two words an ID in the list at 981)"},
  };
  // MAX-SIZE and STOR-FACTOR are used together: an estimate of 2 million words with a factor of
  // 1.5 is checked as 3 million against the limit. VALID-PHASES counts from 2, so that its code is
  // the number of phases.
  k.insert(k.end(), run_controls.begin(), run_controls.end());
  // The rows were written out further up and join the table here. LOWER, UPPER and INCR define the
  // stage counts of a curve: 10, 20 and 2 stand for 10, 12, 14, 16, 18 and 20. STOP-TOL is marked
  // non_negative and not positive, so 0 is accepted there.
  k.insert(k.end(), nq_curves.begin(), nq_curves.end());
  // Stages cooled or heated by a utility stream through an exchanger of given UA: one entry a
  // stage, the lists at INTV 562 to 584 (count 587).
  const std::vector<Key> coolants = {
      {.path = "COLUMN.COOLANT[].STAGE", .kind = Kind::Int, .intv_word = 562, .list = true,
       .fills = "the stage the utility cools or heats"},
      {.path = "COLUMN.COOLANT[].COMP", .kind = Kind::Text, .list = true,
       .fills = "the utility's component, a COMPONENTS name (INTV list 563; water's weight and volume when left out)"},
      {.path = "COLUMN.COOLANT[].PHASE", .kind = Kind::Keyword, .intv_word = 572, .list = true, .words = {"L", "V"},
       .fills = "the utility's phase (L default)"},
      {.path = "COLUMN.COOLANT[].PRES", .kind = Kind::Real, .dim = Dim::Pressure, .intv_word = 570, .list = true,
       .real_list = true, .fills = "the utility's pressure"},
      {.path = "COLUMN.COOLANT[].TEMP", .kind = Kind::Real, .dim = Dim::Temperature, .intv_word = 571, .list = true,
       .real_list = true, .fills = "the utility's inlet temperature"},
      {.path = "COLUMN.COOLANT[].UA", .kind = Kind::Real, .dim = Dim::HeatTransfer, .intv_word = 574, .list = true,
       .real_list = true, .fills = "the exchanger's heat-transfer coefficient times its area"},
      {.path = "COLUMN.COOLANT[].CP", .kind = Kind::Real, .dim = Dim::MoleHeatCapacity, .intv_word = 573,
       .list = true, .real_list = true, .fills = "the utility's mean heat capacity, mole basis"},
      {.path = "COLUMN.COOLANT[].MASS-CP", .kind = Kind::Real, .dim = Dim::MassHeatCapacity, .intv_word = 582,
       .list = true, .real_list = true, .fills = "the utility's mean heat capacity, mass basis"},
      {.path = "COLUMN.COOLANT[].STDVOL-CP", .kind = Kind::Real, .dim = Dim::VolumeHeatCapacity, .intv_word = 583,
       .list = true, .real_list = true, .fills = "the utility's mean heat capacity, standard-volume basis"},
      {.path = "COLUMN.COOLANT[].MOLE-FLOW", .kind = Kind::Real, .dim = Dim::MoleFlow, .intv_word = 575, .list = true,
       .real_list = true, .fills = "the utility's flow, mole basis"},
      {.path = "COLUMN.COOLANT[].MASS-FLOW", .kind = Kind::Real, .dim = Dim::MassFlow, .intv_word = 576, .list = true,
       .real_list = true, .fills = "the utility's flow, mass basis"},
      {.path = "COLUMN.COOLANT[].STDVOL-FLOW", .kind = Kind::Real, .dim = Dim::VolumeFlow, .intv_word = 577,
       .list = true, .real_list = true, .fills = "the utility's flow, standard-volume basis"},
  };
  // A utility's heat capacity and its flow can each be given on three bases, with a list for every
  // one. The dimension differs between them, so a value cannot be moved to another basis by
  // changing the key's name alone.
  k.insert(k.end(), coolants.begin(), coolants.end());
  // Stage heaters and coolers of given duty: one entry a stage, INTV list 988 and the REALV list
  // at INTV 989 (count 1001).
  k.push_back({.path = "COLUMN.HEATERS[].STAGE", .kind = Kind::Int, .intv_word = 988, .list = true,
               .fills = "the stage the heater heats (or, with a negative duty, cools)"});
  // Has no sign test, since the sign says which way the heat goes: 500 kW heats the stage and -500
  // kW cools it.
  k.push_back({.path = "COLUMN.HEATERS[].DUTY", .kind = Kind::Real, .dim = Dim::Duty, .intv_word = 989, .list = true,
               .real_list = true, .fills = "the heater's duty, positive for heat added to the stage"});
  // The stage correspondence of the kept profiles: INTV lists 446 (old stages) and 447 (new
  // stages), count 448.
  k.push_back({.path = "COLUMN.STAGE-MAP[].OLD", .kind = Kind::Int, .intv_word = 446, .list = true,
               .fills = "a stage of the profiles the last converged run kept"});
  // Read in pairs with OLD: the entry OLD = 10, NEW = 14 starts stage 14 of this column from stage
  // 10 of the kept profiles. This is how a start survives a change of the number of stages.
  k.push_back({.path = "COLUMN.STAGE-MAP[].NEW", .kind = Kind::Int, .intv_word = 447, .list = true,
               .fills = "the stage of this column that starts from it"});
  // Heating and cooling curves: one entry per curve, the curve's lists at INTV 303-322 (condenser),
  // 324-343 (reboiler) and 905-924 (pumparound heaters, their numbers in the list at 904).
  k.push_back({.path = "COLUMN.COND-HCURVE[].POINTS", .kind = Kind::Int, .intv_word = 304, .list = true,
               .fills = "duty intervals of a condenser curve, 2 to 200 (10)"});
  // The three kinds of curve have blocks of twenty lists each, with POINTS in the second one: 304
  // in the block from 303, 325 in the block from 324, and 906 in the block from 905.
  k.push_back({.path = "COLUMN.REB-HCURVE[].POINTS", .kind = Kind::Int, .intv_word = 325, .list = true,
               .fills = "duty intervals of a reboiler curve, 2 to 200 (10)"});
  // The number is one of intervals, so a curve with the default of 10 has 11 points when both ends
  // are counted.
  k.push_back({.path = "COLUMN.IC-HTR-HCURVE[].POINTS", .kind = Kind::Int, .intv_word = 906, .list = true,
               .fills = "duty intervals of a pumparound heater's curve, 2 to 200 (10)"});
  // Needed by this kind of curve alone: a column has one condenser and one reboiler, but may have
  // several pumparound heaters. Its list (904) lies just before the block of twenty.
  k.push_back({.path = "COLUMN.IC-HTR-HCURVE[].PUMPAROUND", .kind = Kind::Int, .intv_word = 904, .list = true,
               .fills = "the pumparound (its place in COLUMN.PUMPAROUNDS) whose heater the curve follows"});
  // Side draws given as fractions of feeds: one entry per fraction, at INTV 1269-1272, 1277.
  k.push_back({.path = "COLUMN.SDRAW:FEED[].STREAM", .kind = Kind::Text, .list = true,
               .fills = "the side product (a PRODUCTS stream) whose flow is the fraction (list at INTV 1269)"});
  // With FRAC = 0.3 and named feeds of 100 and 50 kmol/h the side product draws 45 kmol/h. If
  // components are named below, it is the fraction of those components' flow in the feeds.
  k.push_back({.path = "COLUMN.SDRAW:FEED[].FRAC", .kind = Kind::Real, .intv_word = 1270, .list = true,
               .real_list = true, .fills = "the fraction of the named feeds the side product draws (REALV list at INTV 1270)"});
  // Several names in one entry, so the values of an entry form a list of their own. A single
  // element per entry would not do, and the row names no word.
  k.push_back({.path = "COLUMN.SDRAW:FEED[].FEEDS", .kind = Kind::Text, .list = true,
               .fills = "the material feeds the fraction is of (all of them when left out; INTV 1271)"});
  // Narrows the base of the fraction further: first the feeds are chosen, then the components
  // within them.
  k.push_back({.path = "COLUMN.SDRAW:FEED[].COMPS", .kind = Kind::Text, .list = true,
               .fills = "components of those feeds the fraction is of (the whole feeds when left out; INTV 1272)"});
  // The number by which KLL-STAGES refers to the set. It is the link between the two tables, so
  // both have to use the same one.
  k.push_back({.path = "COLUMN.KLL[].ID", .kind = Kind::Int, .fills = "number of the liquid-liquid K-value set"});
  // There are three places of seven words each, so a column holds at most three sets, and which
  // words a set fills depends on the set. That is why none of the KLL rows names one.
  k.push_back({.path = "COLUMN.KLL[].BASIS", .kind = Kind::Keyword, .words = kKllBasis,
               .fills = "basis of the set's fractions (MOLE default; sets go to INTV 774-780, 781-787, 788-794)"});
  // A table from component to its four constants. For A = 1, B = 300, C = 0 and D = 0 at 300 K, ln
  // KLL is 2 and KLL about 7.4: the component is then 7.4 times as concentrated in the second
  // liquid as in the first. The constants are for T in kelvin, so no dimension is given and they
  // must not be converted.
  k.push_back({.path = "COLUMN.KLL[].COEF", .kind = Kind::Real,
               .fills = "per component A, B, C, D of ln KLL = A + B/T + C ln T + D T (KLL = x2/x1, T in K)"});
  // The stage range and the set number are kept apart from the constants, so one set can serve
  // several ranges of stages.
  k.push_back({.path = "COLUMN.KLL-STAGES[].STAGE1", .kind = Kind::Int,
               .fills = "first stage whose liquids split by the set (stage-range arrays at INTV 865)"});
  // May be left out; the range is then the one stage in STAGE1, as with the reacting sections.
  k.push_back({.path = "COLUMN.KLL-STAGES[].STAGE2", .kind = Kind::Int,
               .fills = "last stage (not given: the first alone)"});
  // Has to be the ID of one of the COLUMN.KLL entries.
  k.push_back({.path = "COLUMN.KLL-STAGES[].ID", .kind = Kind::Int,
               .fills = "the set's number (INTV list 863; count 866)"});
  // Generalized-correlation sentences: each names its constants by the group they multiply, the
  // power laws the sections' GENERALIZED correlations evaluate (lists at INTV 1978 to 2028 and
  // 2029 to 2079).
  for (const char* s : {"PACK-GENCOR", "TRAY-GENCOR"}) {
    // Tells the two sentences apart by their first letter, P or T. A third sentence in the loop's
    // list would need another test, as anything not beginning with P is treated as a tray.
    const bool packed = s[0] == 'P';
    const std::string p = std::string("COLUMN.") + s + "[].";
    // Sections refer to this number through GENCOR-ID, so several sections can share the constants
    // of one sentence. Packed sections look among the PACK-GENCOR numbers and tray sections among
    // the TRAY-GENCOR ones.
    k.push_back({.path = p + "ID", .kind = Kind::Int,
                 .fills = "the sentence's number, which a section's GENCOR-ID names"});
    // The offered lengths differ: INV-SAREA (1) and EQVL-DIAM (2) suit a packing, WEIR-LENG (1)
    // and WEIR-HGHT (2) a tray. Code 1 thus means different lengths in the two sentences;
    // COLUMN-DIA happens to be 3 in both.
    k.push_back({.path = p + "CHAR-LENGTH", .kind = Kind::Keyword, .words = packed ? kGcPackLength : kGcTrayLength,
                 .first_code = 1, .fills = "characteristic length D of the groups"});
    // Offered for trays alone, so a PACK-GENCOR entry with LIQ-VELOCITY meets no row.
    if (!packed)
      k.push_back({.path = p + "LIQ-VELOCITY", .kind = Kind::Keyword, .words = kGcVelocity, .first_code = 1,
                   .fills = "liquid velocity UL of the groups"});
    // One row per law, five for each of the two sentences. The keys and texts come from the same
    // table that gives the laws' words, so a law added in gencor_laws becomes an input key by
    // itself and the two cannot drift apart.
    for (const GencorLaw& g : gencor_laws(packed))
      k.push_back({.path = p + g.key, .kind = Kind::Real, .fills = g.what});
  }
  // The ranges name the stages where the second liquid is looked for; outside them a stage is not
  // in the list. The start estimates FRAC1 and FRAC2 of the same entries were added further up.
  k.push_back({.path = "COLUMN.L2-STAGES[].TRAY1", .kind = Kind::Int, .intv_word = 216, .list = true,
               .fills = "first stage of each range where a second liquid may form"});
  // Belongs to the range, as the last stage does in the other sentences. The names TRAY1 and TRAY2
  // differ from the usual STAGE1 and STAGE2, so they must be written out here.
  k.push_back({.path = "COLUMN.L2-STAGES[].TRAY2", .kind = Kind::Int, .intv_word = 217, .list = true,
               .fills = "last stage of each range"});
  // The two liquids of a decanter may return to different stages, so each gets the same three keys
  // under its own name.
  for (const char* r : {"L1-RETURN", "L2-RETURN"}) {
    const std::string p = std::string("COLUMN.") + r + "[].";
    // Points to a decanter by its stage and not by its place in COLUMN.DECANTERS.
    k.push_back({.path = p + "STAGE", .kind = Kind::Int, .list = true, .fills = "the decanter's stage: the row"});
    // A decanter that returns to two stages takes two entries with the same STAGE.
    k.push_back({.path = p + "RETURN-STAGE", .kind = Kind::Int, .list = true,
                 .fills = "return-stage list: one entry per stage returned to"});
    // A full table rather than one number an entry: each return stage has a column with a place
    // for every stage of the column. With 20 stages and 2 return stages it takes 40 words, most of
    // them unused, and the decanter's stage picks the row. Its size thus depends on NSTAGE.
    k.push_back({.path = p + "RFRAC", .kind = Kind::Real, .list = true, .real_list = true,
                 .fills = "return-fraction table, NSTAGE rows per return stage"});
  }
  // The order is the reverse of kNy, since 0 is the word's value for using the new correlation.
  // Taking kNy here would swap the two answers.
  k.push_back({.path = "COLUMN.SULZER-NEW-CORR", .kind = Kind::Keyword, .intv_word = 1941, .words = {"YES", "NO"},
               .fills = "INTV 1941: vendor 8's structured packings are rated by the vendor's new correlation "
                        "(YES, 0) or not (NO, 1)"});
  // One choice for the column: it says how the numbers from the efficiency sentences are to be
  // understood. The same 0.7 means something else as a vaporisation efficiency than as a Murphree
  // one.
  k.push_back(
      {.path = "COLUMN.EFF", .kind = Kind::Keyword, .intv_word = 23, .words = kEff, .fills = "efficiency type"});
  // The switch for the whole column; each section has a P-UPDATE flag of its own (2272) among the
  // rows below.
  k.push_back({.path = "COLUMN.P-UPDATE", .kind = Kind::Keyword, .intv_word = 35, .words = kNy,
               .fills = "whether rated and sized sections may update the pressure profile"});
  // Each key fills a list with one element per section. Lengths are in metres and pressure drops
  // per metre in Pa, as their texts say, and these rows carry no dimension, so such numbers are
  // taken as they stand whatever units the rest of the file uses. MTRFC-CORR, INTFA-CORR,
  // HOLDUP-CORR and GENCOR-ID have no word and no keywords here: both depend on whether the
  // section is trays or packing and come from kKindKeys.
  const std::vector<Key> internals = {
      {.path = "COLUMN.INTERNALS[].STAGE1", .kind = Kind::Int, .intv_word = 2267, .list = true,
       .fills = "first stage of the section (INTV list 2267)"},
      {.path = "COLUMN.INTERNALS[].STAGE2", .kind = Kind::Int, .intv_word = 2268, .list = true,
       .fills = "last stage (2268)"},
      {.path = "COLUMN.INTERNALS[].KIND", .kind = Kind::Keyword, .intv_word = 2269, .list = true,
       .words = kInternalsKind, .fills = "TRAYS or PACKING (2269)"},
      {.path = "COLUMN.INTERNALS[].MODE", .kind = Kind::Keyword, .intv_word = 2270, .list = true,
       .words = kInternalsMode, .fills = "RATING or SIZING (2270)"},
      {.path = "COLUMN.INTERNALS[].P-UPDATE", .kind = Kind::Keyword, .intv_word = 2272, .list = true, .words = kNy,
       .fills = "the section's pressure-update flag (2272)"},
      {.path = "COLUMN.INTERNALS[].TRAYTYPE", .kind = Kind::Keyword, .intv_word = 2273, .list = true,
       .words = kTrayTypes, .first_code = 1,
       .fills = "tray type (2273 rating, 2274 sizing): 1 to 5, or a vendor valve tray 11 to 24 when rated"},
      {.path = "COLUMN.INTERNALS[].VALVE-TYPE", .kind = Kind::Keyword, .intv_word = 2301, .list = true,
       .words = kValveTypes, .first_code = 1, .fills = "valve type of a sized valve tray (2301)"},
      {.path = "COLUMN.INTERNALS[].SYS-FACTOR", .kind = Kind::Real, .intv_word = 2277, .list = true,
       .real_list = true, .fills = "system (foaming) factor on the flooding capacity (2277; 1 when not given)",
       .positive = true},
      {.path = "COLUMN.INTERNALS[].OVER-DESIGN", .kind = Kind::Real, .intv_word = 2278, .list = true,
       .real_list = true, .fills = "over-design factor on a sized section's loads (2278; 1 when not given)",
       .positive = true},
      {.path = "COLUMN.INTERNALS[].NPASS", .kind = Kind::Int, .intv_word = 2275, .list = true,
       .fills = "number of passes (2275)", .positive = true},
      {.path = "COLUMN.INTERNALS[].DIAM", .kind = Kind::Real, .intv_word = 2276, .list = true, .real_list = true,
       .fills = "column diameter, m (REALV list 2276)", .positive = true},
      {.path = "COLUMN.INTERNALS[].TRAY-SPACE", .kind = Kind::Real, .intv_word = 2412, .list = true,
       .real_list = true, .fills = "tray spacing, m (2412)", .positive = true},
      {.path = "COLUMN.INTERNALS[].WEIR-HT", .kind = Kind::Real, .intv_word = 2317, .list = true, .real_list = true,
       .fills = "weir height of every panel, m (2317)", .non_negative = true},
      {.path = "COLUMN.INTERNALS[].DC-CLEAR", .kind = Kind::Real, .intv_word = 2318, .list = true,
       .real_list = true, .fills = "clearance of every downcomer, m (2318)", .positive = true},
      {.path = "COLUMN.INTERNALS[].DECK-THICK", .kind = Kind::Real, .intv_word = 2313, .list = true,
       .real_list = true, .fills = "deck thickness, m (2313)", .positive = true},
      {.path = "COLUMN.INTERNALS[].FLOOD-METH", .kind = Kind::Keyword, .intv_word = 2311, .list = true,
       .words = kFlooding, .first_code = 1, .fills = "flooding method (2311)"},
      {.path = "COLUMN.INTERNALS[].NCAPS", .kind = Kind::Int, .intv_word = 2295, .list = true,
       .fills = "caps of a tray, spread over the passes (2295)", .positive = true},
      {.path = "COLUMN.INTERNALS[].CAP-DIAM", .kind = Kind::Real, .intv_word = 2297, .list = true,
       .real_list = true, .fills = "bubble-cap diameter, m (2297)", .positive = true},
      {.path = "COLUMN.INTERNALS[].CAP-SPACE", .kind = Kind::Real, .intv_word = 2296, .list = true,
       .real_list = true, .fills = "bubble-cap spacing (triangular pitch), m (2296)", .positive = true},
      {.path = "COLUMN.INTERNALS[].SKIRT-HT", .kind = Kind::Real, .intv_word = 2310, .list = true,
       .real_list = true, .fills = "height of the caps' rims above the deck, m (2310)", .non_negative = true},
      {.path = "COLUMN.INTERNALS[].NVALVES", .kind = Kind::Int, .intv_word = 2300, .list = true,
       .fills = "valves of a tray, spread over the passes (2300)", .positive = true},
      {.path = "COLUMN.INTERNALS[].VALVE-THICK", .kind = Kind::Real, .intv_word = 2302, .list = true,
       .real_list = true, .fills = "valve thickness, m (2302)", .positive = true},
      {.path = "COLUMN.INTERNALS[].VALVE-LIFT", .kind = Kind::Real, .intv_word = 2306, .list = true,
       .real_list = true, .fills = "valve lift, m (2306)", .positive = true},
      {.path = "COLUMN.INTERNALS[].VALVE-DEN", .kind = Kind::Real, .intv_word = 2308, .list = true,
       .real_list = true, .fills = "valves per square metre (2308)", .positive = true},
      {.path = "COLUMN.INTERNALS[].VALVE-MAT", .kind = Kind::Keyword, .intv_word = 2303, .list = true,
       .words = kValveMaterials, .first_code = 1, .fills = "valve material (2303)"},
      {.path = "COLUMN.INTERNALS[].DC-WIDTH-SIDE", .kind = Kind::Real, .intv_word = 2286, .list = true,
       .real_list = true, .fills = "top width of the side downcomers, m (2286)", .non_negative = true},
      {.path = "COLUMN.INTERNALS[].DC-WIDTH-CENTER", .kind = Kind::Real, .intv_word = 2287, .list = true,
       .real_list = true, .fills = "top width of the centre downcomer, m (2287)", .non_negative = true},
      {.path = "COLUMN.INTERNALS[].DC-WIDTH-OFF", .kind = Kind::Real, .intv_word = 2288, .list = true,
       .real_list = true, .fills = "top width of the off-centre downcomers, m (2288)", .non_negative = true},
      {.path = "COLUMN.INTERNALS[].PACK-TYPE", .kind = Kind::Int, .intv_word = 2359, .list = true,
       .fills = "packing type code (2359)"},
      {.path = "COLUMN.INTERNALS[].VENDOR", .kind = Kind::Int, .intv_word = 2360, .list = true,
       .fills = "packing vendor code (2360)"},
      {.path = "COLUMN.INTERNALS[].PACK-SIZE", .kind = Kind::Int, .intv_word = 2362, .list = true,
       .fills = "packing size code (2362)"},
      {.path = "COLUMN.INTERNALS[].PACK-AREA", .kind = Kind::Real, .intv_word = 2364, .list = true,
       .real_list = true, .fills = "specific area of the packing, m2/m3 (2364)", .positive = true},
      {.path = "COLUMN.INTERNALS[].PACK-HT", .kind = Kind::Real, .intv_word = 2366, .list = true,
       .real_list = true, .fills = "packed height of the section, m (2366)", .positive = true},
      {.path = "COLUMN.INTERNALS[].DP-MAX", .kind = Kind::Real, .intv_word = 2381, .list = true,
       .real_list = true, .fills = "design pressure drop of a sized packed section, Pa per m of packing (2381)", .positive = true},
      {.path = "COLUMN.INTERNALS[].HETP", .kind = Kind::Real, .intv_word = 2367, .list = true,
       .real_list = true, .fills = "height of packing equivalent to a theoretical plate, m (2367)", .positive = true},
      {.path = "COLUMN.INTERNALS[].RATE-BASED", .kind = Kind::Keyword, .intv_word = 2271, .list = true,
       .words = kNy, .fills = "whether a rated section is rate-based (2271)"},
      {.path = "COLUMN.INTERNALS[].MTRFC-CORR", .kind = Kind::Keyword, .list = true,
       .fills = "mass-transfer correlation (trays 2327, packing 2406)"},
      {.path = "COLUMN.INTERNALS[].INTFA-CORR", .kind = Kind::Keyword, .list = true,
       .fills = "interfacial-area correlation (2329, 2407)"},
      {.path = "COLUMN.INTERNALS[].HOLDUP-CORR", .kind = Kind::Keyword, .list = true,
       .fills = "hold-up correlation (2330, 2408)"},
      {.path = "COLUMN.INTERNALS[].GENCOR-ID", .kind = Kind::Int, .list = true,
       .fills = "number of the section's PACK-GENCOR or TRAY-GENCOR sentence (2355, 2409)"},
      {.path = "COLUMN.INTERNALS[].HTRFC-CORR", .kind = Kind::Keyword, .intv_word = 2328, .list = true,
       .words = kHt, .fills = "heat-transfer correlation (2328)"},
      {.path = "COLUMN.INTERNALS[].AREA-FACTOR", .kind = Kind::Real, .intv_word = 2331, .list = true,
       .real_list = true, .fills = "interfacial area factor (2331)", .positive = true, .at_most = kMostAreaFactor},
      {.path = "COLUMN.INTERNALS[].HOLDUP", .kind = Kind::Real, .list = true,
       .fills = "liquid hold-up of each stage of a rated packed section, kmol (REALV list 1463, stage by stage)"},
      {.path = "COLUMN.INTERNALS[].MOLE-VHLDP", .kind = Kind::Real, .intv_word = 2332, .list = true,
       .real_list = true, .fills = "vapour hold-up, kmol (2332)"},
      {.path = "COLUMN.INTERNALS[].MOLE-LHLDP", .kind = Kind::Real, .intv_word = 2333, .list = true,
       .real_list = true, .fills = "liquid hold-up, kmol (2333)"},
      {.path = "COLUMN.INTERNALS[].MASS-VHLDP", .kind = Kind::Real, .intv_word = 2334, .list = true,
       .real_list = true, .fills = "vapour hold-up, kg (2334)"},
      {.path = "COLUMN.INTERNALS[].MASS-LHLDP", .kind = Kind::Real, .intv_word = 2335, .list = true,
       .real_list = true, .fills = "liquid hold-up, kg (2335)"},
      {.path = "COLUMN.INTERNALS[].VOL-VHLDP", .kind = Kind::Real, .intv_word = 2336, .list = true,
       .real_list = true, .fills = "vapour hold-up, m3 (2336)"},
      {.path = "COLUMN.INTERNALS[].VOL-LHLDP", .kind = Kind::Real, .intv_word = 2337, .list = true,
       .real_list = true, .fills = "liquid hold-up, m3 (2337)"},
      {.path = "COLUMN.INTERNALS[].PERCENT-VHLDP", .kind = Kind::Real, .intv_word = 2382, .list = true,
       .real_list = true, .fills = "vapour hold-up, percent of the packed volume (2382)"},
      {.path = "COLUMN.INTERNALS[].PERCENT-LHLDP", .kind = Kind::Real, .intv_word = 2383, .list = true,
       .real_list = true, .fills = "liquid hold-up, percent of the packed volume (2383)"},
      {.path = "COLUMN.INTERNALS[].LFILM-RES", .kind = Kind::Keyword, .intv_word = 2323, .list = true,
       .words = kFilmRes, .fills = "film model of the liquid film (2323)"},
      {.path = "COLUMN.INTERNALS[].VFILM-RES", .kind = Kind::Keyword, .intv_word = 2324, .list = true,
       .words = kFilmRes, .fills = "film model of the vapour film (2324)"},
      {.path = "COLUMN.INTERNALS[].FLOW-MODEL", .kind = Kind::Keyword, .intv_word = 2352, .list = true,
       .words = kFlowModel, .first_code = 1, .fills = "flow model of the section's phases (2352)"},
      {.path = "COLUMN.INTERNALS[].NLPOINTS", .kind = Kind::Int, .intv_word = 2341, .list = true,
       .fills = "discretisation points of the liquid film (2341)"},
      {.path = "COLUMN.INTERNALS[].NVPOINTS", .kind = Kind::Int, .intv_word = 2343, .list = true,
       .fills = "discretisation points of the vapour film (2343)"},
      {.path = "COLUMN.INTERNALS[].LDISCPT", .kind = Kind::Real, .list = true,
       .fills = "listed points of the liquid film, 0 to 1 (descriptor 2342)"},
      {.path = "COLUMN.INTERNALS[].VDISCPT", .kind = Kind::Real, .list = true,
       .fills = "listed points of the vapour film (descriptor 2344)"},
      {.path = "COLUMN.INTERNALS[].BASE-STAGE", .kind = Kind::Int, .intv_word = 2345, .list = true,
       .fills = "base stage of a rate-based section (2345)"},
      {.path = "COLUMN.INTERNALS[].FLOOD-PCT", .kind = Kind::Real, .intv_word = 2314, .list = true,
       .real_list = true,
       .fills = "a sized section's design approach to flooding, percent (trays 2314, packings 2410; 80 when "
                "not given)", .positive = true},
      {.path = "COLUMN.INTERNALS[].MIN-DIAM", .kind = Kind::Real, .intv_word = 2315, .list = true,
       .real_list = true, .fills = "a sized tray's least diameter, m (2315)", .positive = true},
      {.path = "COLUMN.INTERNALS[].MIN-DC-AREA", .kind = Kind::Real, .intv_word = 2316, .list = true,
       .real_list = true, .fills = "a sized tray's least downcomer area over the column's (2316; 0.1 when not given)", .fraction = true},
      {.path = "COLUMN.INTERNALS[].DC-BASIS", .kind = Kind::Keyword, .intv_word = 2420, .list = true,
       .words = kDcBasis, .first_code = 1,
       .fills = "where a sized tray's off-centre downcomers go: one flow path or one bubbling area a panel (2420)"},
      {.path = "COLUMN.INTERNALS[].HOLE-DIAM", .kind = Kind::Real, .intv_word = 2298, .list = true,
       .real_list = true, .fills = "hole diameter of a sieve tray, m (2298)", .positive = true},
      {.path = "COLUMN.INTERNALS[].HOLE-AREA", .kind = Kind::Real, .intv_word = 2299, .list = true,
       .real_list = true, .fills = "open fraction of the bubbling area (2299)", .fraction = true},
      {.path = "COLUMN.INTERNALS[].HOLE-PITCH", .kind = Kind::Real, .intv_word = 2347, .list = true,
       .real_list = true, .fills = "hole pitch, m (2347)", .positive = true},
      {.path = "COLUMN.INTERNALS[].STICH-C1", .kind = Kind::Real, .intv_word = 2376, .list = true,
       .real_list = true, .fills = "Stichlmair constant C1 (2376)"},
      {.path = "COLUMN.INTERNALS[].STICH-C2", .kind = Kind::Real, .intv_word = 2377, .list = true,
       .real_list = true, .fills = "Stichlmair constant C2 (2377)"},
      {.path = "COLUMN.INTERNALS[].STICH-C3", .kind = Kind::Real, .intv_word = 2378, .list = true,
       .real_list = true, .fills = "Stichlmair constant C3 (2378)"},
      {.path = "COLUMN.INTERNALS[].CL", .kind = Kind::Real, .intv_word = 2384, .list = true, .real_list = true,
       .fills = "Billet and Schultes constant CL (2384)"},
      {.path = "COLUMN.INTERNALS[].CV", .kind = Kind::Real, .intv_word = 2385, .list = true, .real_list = true,
       .fills = "Billet and Schultes constant CV (2385)"},
      {.path = "COLUMN.INTERNALS[].CS", .kind = Kind::Real, .intv_word = 2391, .list = true, .real_list = true,
       .fills = "Billet and Schultes loading-point constant CS (2391)"},
      {.path = "COLUMN.INTERNALS[].CFL", .kind = Kind::Real, .intv_word = 2392, .list = true, .real_list = true,
       .fills = "Billet and Schultes flooding-point constant CFl (2392)"},
      {.path = "COLUMN.INTERNALS[].CH", .kind = Kind::Real, .intv_word = 2393, .list = true, .real_list = true,
       .fills = "Billet and Schultes hold-up constant Ch (2393)"},
      {.path = "COLUMN.INTERNALS[].PACKING-SIZE", .kind = Kind::Real, .intv_word = 2386, .list = true,
       .real_list = true, .fills = "nominal packing size, m (2386)", .positive = true},
      {.path = "COLUMN.INTERNALS[].CORR-BASE", .kind = Kind::Real, .intv_word = 2388, .list = true,
       .real_list = true, .fills = "corrugation base width, m (2388)", .positive = true},
      {.path = "COLUMN.INTERNALS[].CORR-SIDE", .kind = Kind::Real, .intv_word = 2389, .list = true,
       .real_list = true, .fills = "corrugation side, m (2389)", .positive = true},
      {.path = "COLUMN.INTERNALS[].CORR-HEIGHT", .kind = Kind::Real, .intv_word = 2390, .list = true,
       .real_list = true, .fills = "corrugation height, m (2390)", .positive = true},
      {.path = "COLUMN.INTERNALS[].VOID", .kind = Kind::Real, .intv_word = 2365, .list = true, .real_list = true,
       .fills = "void fraction of the packing (2365)"},
  };
  // Has to come before the call of custom_tray_keys below, which searches for the TRAYTYPE row
  // added here.
  k.insert(k.end(), internals.begin(), internals.end());
  // Design specifications and the variables they manipulate. VALUE, LB, UB and STEP have no
  // dimension in their rows because it depends on the TYPE of the same entry: spec_dim and
  // vary_dim give it once the type's code is known. The type must therefore be read before the
  // numbers. A VALUE for MASS-D is a mass flow, and the same key for T1 a temperature.
  const std::vector<Key> design = {
      {.path = "COLUMN.SPEC[].TYPE", .kind = Kind::Keyword, .list = true, .words = kSpecTypes, .first_code = 1,
       .fills = "design-specification type list (INTV 2176)"},
      {.path = "COLUMN.SPEC[].VALUE", .kind = Kind::Real, .list = true, .real_list = true,
       .fills = "target list (REALV list at INTV 2177), in the quantity of the type"},
      {.path = "COLUMN.SPEC[].SCALE", .kind = Kind::Real, .list = true, .real_list = true,
       .fills = "scale list (2178)"},
      {.path = "COLUMN.SPEC[].WEIGHT", .kind = Kind::Real, .list = true, .real_list = true,
       .fills = "weight list (2179), 1 when not given"},
      {.path = "COLUMN.SPEC[].STAGE", .kind = Kind::Int, .list = true, .fills = "stage list (2182)"},
      {.path = "COLUMN.SPEC[].PHASE", .kind = Kind::Keyword, .list = true, .words = kSpecPhase,
       .fills = "phase list (2180): L, V, L1, L2"},
      {.path = "COLUMN.SPEC[].COMPS", .kind = Kind::Text, .list = true, .fills = "component lists (2184)"},
      {.path = "COLUMN.SPEC[].STREAMS", .kind = Kind::Text, .list = true, .fills = "product-stream lists (2186)"},
      {.path = "COLUMN.SPEC[].BASE-STAGE", .kind = Kind::Int, .list = true, .fills = "base-stage list (2183)"},
      {.path = "COLUMN.SPEC[].BASE-PHASE", .kind = Kind::Keyword, .list = true, .words = kSpecPhase,
       .fills = "base-phase list (2191)"},
      {.path = "COLUMN.SPEC[].BASE-COMPS", .kind = Kind::Text, .list = true, .fills = "base-component lists (2185)"},
      {.path = "COLUMN.SPEC[].BASE-STREAMS", .kind = Kind::Text, .list = true,
       .fills = "base-stream lists (2187): feeds or products"},
      {.path = "COLUMN.SPEC[].ACTIVE", .kind = Kind::Keyword, .list = true, .words = kNy,
       .fills = "activity list (2192)"},
      {.path = "COLUMN.SPEC[].PROP-SET", .kind = Kind::Text, .list = true,
       .fills = "property-set list (2189): a set of PROP-SETS"},
      {.path = "COLUMN.SPEC[].PROP-SET2", .kind = Kind::Text, .list = true,
       .fills = "second property-set list (2190): PROP-DIFF, PROP-RATIO"},
      {.path = "COLUMN.VARY[].TYPE", .kind = Kind::Keyword, .list = true, .words = kVaryTypes, .first_code = 1,
       .fills = "manipulated-variable type list (INTV 2207)"},
      {.path = "COLUMN.VARY[].LB", .kind = Kind::Real, .list = true, .real_list = true,
       .fills = "lower-bound list (REALV list at INTV 2208), in the quantity of the type"},
      {.path = "COLUMN.VARY[].UB", .kind = Kind::Real, .list = true, .real_list = true, .fills = "upper-bound list (2209)"},
      {.path = "COLUMN.VARY[].STEP", .kind = Kind::Real, .list = true, .real_list = true,
       .fills = "largest step of the middle loop (2210)"},
      {.path = "COLUMN.VARY[].STAGE", .kind = Kind::Int, .list = true, .fills = "stage list (2211)"},
      {.path = "COLUMN.VARY[].STREAM", .kind = Kind::Text, .list = true,
       .fills = "stream list (2212): an inlet (FEED-FLOW, HEAT-STREAM) or a product (SDRAW:FEED)"},
      {.path = "COLUMN.VARY[].STAGE1", .kind = Kind::Int, .list = true, .fills = "first-stage list (2213)"},
      {.path = "COLUMN.VARY[].STAGE2", .kind = Kind::Int, .list = true, .fills = "last-stage list (2214)"},
      {.path = "COLUMN.VARY[].COMPS", .kind = Kind::Text, .list = true,
       .fills = "component lists of an efficiency (2215)"},
      {.path = "COLUMN.VARY[].PA", .kind = Kind::Int, .list = true, .fills = "pumparound-number list (2216)"},
      {.path = "COLUMN.VARY[].ACTIVE", .kind = Kind::Keyword, .list = true, .words = kNy,
       .fills = "activity list (2217)"},
  };
  // SPEC and VARY are separate tables with separate lists, 2176 to 2192 and 2207 to 2217, and the
  // rows state no pairing between an entry of one and an entry of the other.
  k.insert(k.end(), design.begin(), design.end());
  // Start estimates by stage. The sentences differ in name, quantity and dimension only, so the
  // table supplies these and the two rows below serve them all.
  for (const auto& e : kEstimateSentences) {
    // Gives paths of the form COLUMN.NAME[].STAGE, with one entry for each stage that has an
    // estimate.
    const std::string p = std::string("COLUMN.") + e.name + "[].";
    // The word of the stage list is also the anchor for the values, see the next row.
    k.push_back({.path = p + "STAGE", .kind = Kind::Int, .intv_word = e.stages, .list = true,
                 .fills = e.stage_fills});
    // The values' list is always the word right after the stages' list. A sentence can be
    // described by one word for that reason, and one whose two lists are not neighbours would not
    // fit this table.
    k.push_back({.path = p + e.value, .kind = Kind::Real, .dim = e.dim, .intv_word = e.stages + 1, .list = true,
                 .real_list = true, .fills = e.value_fills});
  }
  // A sentence with its own function, as PDROP and DP-STAGE share a list and so do not fit the
  // estimate or efficiency tables.
  pressure_section_keys(k);
  // Efficiencies and composition estimates. The table covers two shapes, entries for a range of
  // stages and entries for one stage, and the branch below chooses between them.
  for (const auto& e : kEffSentences) {
    const std::string p = std::string("COLUMN.") + e.name + "[].";
    // A stage2 of 0 says that the sentence has no list of last stages, so its entries name single
    // stages. Any other value is the word of that list.
    if (e.stage2) {
      // In a sentence with ranges the word in stage1 is the list of first stages; in the other
      // branch the same field is the list of single stages.
      k.push_back({.path = p + "STAGE1", .kind = Kind::Int, .intv_word = e.stage1, .list = true,
                   .fills = "first-stage list of the segments"});
      // The same entry's last stage, parallel to the list above.
      k.push_back({.path = p + "STAGE2", .kind = Kind::Int, .intv_word = e.stage2, .list = true,
                   .fills = "last-stage list of the segments"});
    } else {
      // The key is called STAGE here and not STAGE1, so the file shows by the name whether a range
      // is expected.
      k.push_back({.path = p + "STAGE", .kind = Kind::Int, .intv_word = e.stage1, .list = true, .fills = "stage list"});
    }
    // Made into a string so that the characters are compared; two char pointers compared directly
    // would compare addresses. The result serves only to pick the description below and does not
    // alter the row otherwise.
    const bool eff = std::string(e.value) == "EFF";
    // The row looks the same for one number per entry and for one per component. With 5 components
    // and 3 entries the second kind needs 15 words, and nothing but the text and the component
    // field of the table tells the two apart.
    k.push_back({.path = p + e.value, .kind = Kind::Real, .intv_word = e.values, .list = true, .real_list = true,
                 .fills = !eff        ? "mole-fraction estimates, one word per column component and entry"
                          : e.component ? "efficiency list, one word per column component and entry"
                                        : "efficiency list"});
  }
  // Nine specifications on three bases make 27 rows.
  for (const auto& s : specs) {
    // Pairs each basis's prefix with its word and dimension. Moles are the basis without a prefix.
    // For the distillate flow this gives D at word 56, MASS-D at 76 and STDVOL-D at 77, each with
    // the flow dimension of its basis.
    const std::pair<const char*, std::pair<int, Dim>> bases[] = {
        {"", {s.w1, s.mole}}, {"MASS-", {s.w2, s.mass}}, {"STDVOL-", {s.w3, s.vol}}};
    // The prefix goes before the specification's name and after COL-SPECS, as in
    // COL-SPECS.MASS-RR. All three rows share one description, which does not name the basis.
    for (const auto& [prefix, wd] : bases)
      k.push_back({.path = std::string("COLUMN.COL-SPECS.") + prefix + s.name, .kind = Kind::Real, .dim = wd.second,
                   .realv_word = wd.first, .fills = s.what});
  }
  // Reaction paragraphs (their records in the engine's reaction library) and the column's
  // reaction sentences.
  const std::vector<Key> reactions = {
      {.path = "REACTIONS.*.MODEL", .kind = Kind::Keyword, .words = rxn::model_names(), .first_code = 1,
       .fills = "the paragraph's reaction model (REAC-DIST when not given)"},
      {.path = "REACTIONS.*.KBASIS", .kind = Kind::Keyword, .words = rxn::basis_names(),
       .fills = "default basis of the equilibrium constants (MOLE-FRAC when not given)"},
      {.path = "REACTIONS.*.CBASIS", .kind = Kind::Keyword, .words = rxn::basis_names(),
       .fills = "default concentration basis of the rate expressions (MOLE-FRAC when not given)"},
      {.path = "REACTIONS.*.USER-KINETICS", .kind = Kind::Text, .fills = "name of a user kinetics routine"},
      {.path = "REACTIONS.*.STOIC[].TYPE", .kind = Kind::Keyword, .words = kReactionType, .first_code = 1,
       .fills = "EQUILIBRIUM, KINETIC or CONVERSION (not given: a liquid equilibrium reaction)"},
      {.path = "REACTIONS.*.STOIC[].PHASE", .kind = Kind::Keyword, .words = kReactionPhase, .first_code = 1,
       .fills = "reacting phase (L when not given)"},
      {.path = "REACTIONS.*.STOIC[].COEF", .kind = Kind::Real,
       .fills = "stoichiometric coefficients { component = coefficient }"},
      {.path = "REACTIONS.*.STOIC[].COEF-L2", .kind = Kind::Real,
       .fills = "coefficients in the second liquid (GENERAL model)"},
      {.path = "REACTIONS.*.STOIC[].KBASIS", .kind = Kind::Keyword, .words = rxn::basis_names(),
       .fills = "basis of this reaction's equilibrium constant"},
      {.path = "REACTIONS.*.STOIC[].CBASIS", .kind = Kind::Keyword, .words = rxn::basis_names(),
       .fills = "concentration basis of this reaction's rate"},
      {.path = "REACTIONS.*.STOIC[].K-STOIC", .kind = Kind::Real,
       .fills = "[A, B, C, D] of ln K = A + B/T + C ln T + D T"},
      {.path = "REACTIONS.*.SALT[].COEF", .kind = Kind::Real, .fills = "coefficients of a salt dissolution"},
      {.path = "REACTIONS.*.SALT[].LNK", .kind = Kind::Real, .fills = "ln K of the salt: a constant or [A, B, C, D]"},
      {.path = "REACTIONS.*.DISSOCIATE[].COEF", .kind = Kind::Real, .fills = "coefficients of a dissociation"},
      {.path = "REACTIONS.*.DISSOCIATE[].LNK", .kind = Kind::Real, .fills = "ln K of the dissociation"},
      {.path = "REACTIONS.*.RATE-CON[].REACNO", .kind = Kind::Int, .fills = "kinetic reaction of the rate constant"},
      {.path = "REACTIONS.*.RATE-CON[].PRE-EXP", .kind = Kind::Real, .fills = "pre-exponential factor"},
      {.path = "REACTIONS.*.RATE-CON[].ACT-ENERGY", .kind = Kind::Real, .fills = "activation energy, J/kmol"},
      {.path = "REACTIONS.*.POWLAW-EXP[].REACNO", .kind = Kind::Int, .fills = "kinetic reaction of the exponent"},
      {.path = "REACTIONS.*.POWLAW-EXP[].COMP", .kind = Kind::Text, .fills = "component of the exponent"},
      {.path = "REACTIONS.*.POWLAW-EXP[].EXPONENT", .kind = Kind::Real, .fills = "power-law exponent"},
      {.path = "COLUMN.REAC-STAGES[].STAGE1", .kind = Kind::Int, .intv_word = 364, .list = true,
       .fills = "first stage of the reacting section (INTV list 364)"},
      {.path = "COLUMN.REAC-STAGES[].STAGE2", .kind = Kind::Int, .intv_word = 365, .list = true,
       .fills = "last stage (365; not given: the first stage alone)"},
      {.path = "COLUMN.REAC-STAGES[].REACTIONS", .kind = Kind::Text,
       .fills = "the REACTIONS paragraph of the section (its identifier in list 366)"},
      {.path = "COLUMN.PROP-SECTION[].STAGE1", .kind = Kind::Int, .intv_word = 867, .list = true,
       .fills = "first stage of the property section (INTV list 867)"},
      {.path = "COLUMN.PROP-SECTION[].STAGE2", .kind = Kind::Int, .intv_word = 868, .list = true,
       .fills = "last stage (868; not given: the first stage alone)"},
      {.path = "COLUMN.PROP-SECTION[].HENRY-COMPS", .kind = Kind::Text,
       .fills = "the section's Henry components (a set whose pointer word is list 870's entry)"},
      {.path = "COLUMN.HOLD-UP[].STAGE1", .kind = Kind::Int, .intv_word = 368, .list = true,
       .fills = "first stage of the hold-up section (368)"},
      {.path = "COLUMN.HOLD-UP[].STAGE2", .kind = Kind::Int, .intv_word = 369, .list = true, .fills = "last stage (369)"},
      {.path = "COLUMN.HOLD-UP[].MOLE-VHLDP", .kind = Kind::Real, .intv_word = 374, .list = true, .real_list = true,
       .fills = "vapour hold-up, kmol (REALV list 374)"},
      {.path = "COLUMN.HOLD-UP[].MOLE-LHLDP", .kind = Kind::Real, .intv_word = 375, .list = true, .real_list = true,
       .fills = "liquid hold-up, kmol (375)"},
      {.path = "COLUMN.HOLD-UP[].MASS-VHLDP", .kind = Kind::Real, .intv_word = 372, .list = true, .real_list = true,
       .fills = "vapour hold-up, kg (372)"},
      {.path = "COLUMN.HOLD-UP[].MASS-LHLDP", .kind = Kind::Real, .intv_word = 373, .list = true, .real_list = true,
       .fills = "liquid hold-up, kg (373)"},
      {.path = "COLUMN.HOLD-UP[].VOL-VHLDP", .kind = Kind::Real, .intv_word = 370, .list = true, .real_list = true,
       .fills = "vapour hold-up, m3 (370)"},
      {.path = "COLUMN.HOLD-UP[].VOL-LHLDP", .kind = Kind::Real, .intv_word = 371, .list = true, .real_list = true,
       .fills = "liquid hold-up, m3 (371)"},
      {.path = "COLUMN.RES-TIME[].STAGE1", .kind = Kind::Int, .intv_word = 377, .list = true,
       .fills = "first stage of the residence-time section (377)"},
      {.path = "COLUMN.RES-TIME[].STAGE2", .kind = Kind::Int, .intv_word = 378, .list = true, .fills = "last stage (378)"},
      {.path = "COLUMN.RES-TIME[].VAPOR", .kind = Kind::Real, .intv_word = 379, .list = true, .real_list = true,
       .fills = "vapour residence time, s (379)"},
      {.path = "COLUMN.RES-TIME[].LIQUID", .kind = Kind::Real, .intv_word = 380, .list = true, .real_list = true,
       .fills = "liquid residence time, s (380)"},
      {.path = "COLUMN.CONVERSION[].STAGE", .kind = Kind::Int, .fills = "stage of the conversion"},
      {.path = "COLUMN.PROFILES[].STAGES", .kind = Kind::Keyword, .intv_word = 237, .list = true,
       .words = {"BRIEF", "INCL-TRAYS", "ALL"}, .first_code = 0,
       .fills = "the stages the profile set prints (list 237; default BRIEF)"},
      {.path = "COLUMN.PROFILES[].NUMBERING", .kind = Kind::Keyword, .intv_word = 239, .list = true,
       .words = {"TOP", "BOTTOM"}, .first_code = 0, .fills = "stages numbered from the top or the bottom (list 239)"},
      {.path = "COLUMN.PROFILES[].BUB-DEW", .kind = Kind::Keyword, .intv_word = 249, .list = true,
       .words = {"NO", "YES"}, .first_code = 0,
       .fills = "the rate-based report's bubble and dew points of the stage phases (list 249; default NO)"},
      {.path = "COLUMN.PROFILES[].PROP-SETS", .kind = Kind::Text,
       .fills = "property sets of [PROP-SETS] tabulated with the profiles (count and list at INTV 236)"},
      {.path = "COLUMN.INCL-TRAYS[].STAGE1", .kind = Kind::Int, .intv_word = 198, .list = true,
       .fills = "first stage of a range the INCL-TRAYS profile sets print (198)"},
      {.path = "COLUMN.INCL-TRAYS[].STAGE2", .kind = Kind::Int, .intv_word = 199, .list = true,
       .fills = "last stage of the range (199; not given: the first stage alone)"},
      {.path = "COLUMN.CONVERSION[].REACNO", .kind = Kind::Int,
       .fills = "reaction number in the stage's paragraph (list 893)"},
      {.path = "COLUMN.CONVERSION[].CONV", .kind = Kind::Real,
       .fills = "conversion (REALV table 894, NSTAGE rows per reaction number)"},
  };
  // Reactions are described in paragraphs under REACTIONS, outside the column, and the column
  // refers to one by name for a range of stages. The paragraph's rows have no words, as they end
  // up in records of the reaction library. A CONVERSION entry's REACNO counts within the paragraph
  // of its stage, so it means nothing without a REAC-STAGES entry that covers the stage.
  k.insert(k.end(), reactions.begin(), reactions.end());
  // The calls from here on add independent groups, and their order among themselves is free apart
  // from custom_tray_keys, which needs the INTERNALS rows to be in the table.
  segment_target_keys(k);
  held_stage_keys(k);
  diagnostic_level_keys(k);
  coolant_property_keys(k);
  internals_detail_keys(k);
  solver_option_keys(k);
  energy_weight_keys(k);
  sizing_layout_keys(k);
  // Must stay after the insertion of the INTERNALS rows; see the search at the start of that
  // function.
  custom_tray_keys(k);
  report_option_keys(k);
  return k;
}

}  // namespace

// The generalized correlations' options: characteristic length of a packing's and of a tray's
// groups, and a tray's liquid velocity, codes from 1.
const std::vector<const char*> kGcPackLength = {"INV-SAREA", "EQVL-DIAM", "COLUMN-DIA"};
// From 1 like the packing list: WEIR-LENG 1, WEIR-HGHT 2, COLUMN-DIA 3 and UNIT-LENG 4. Packings
// have three choices and trays four, so the code has to be read with the sentence it came from.
const std::vector<const char*> kGcTrayLength = {"WEIR-LENG", "WEIR-HGHT", "COLUMN-DIA", "UNIT-LENG"};
// From 1: SUPERFICIAL is 1 and HORIZONTAL 2. Used by TRAY-GENCOR alone.
const std::vector<const char*> kGcVelocity = {"SUPERFICIAL", "HORIZONTAL"};
// From 1: IDEAL 1, PENG-ROB 2, RK-SOAVE 3, NRTL 4, WILSON 5, UNIQUAC 6. The functions above use
// this list before its definition, which works because the rows are built when input_keys is first
// called and not while this source file's constants are being set up.
const std::vector<const char*> kMethod = {"IDEAL", "PENG-ROB", "RK-SOAVE", "NRTL", "WILSON", "UNIQUAC"};

// Keys whose list word and keywords depend on the section's kind: name, then word and names for
// trays, then word and names for packing. MTRFC-CORR = BRF-85 in a packed section gives 11 in list
// 2406, and the name is not known for a tray section at all. GENCOR-ID has null pointers because
// it is a plain number, so a null must be checked before the names are used.
const KindKey kKindKeys[] = {{"MTRFC-CORR", 2327, &kTrayMt, 2406, &kPackMt},
                             {"INTFA-CORR", 2329, &kTrayIa, 2407, &kPackIa},
                             {"HOLDUP-CORR", 2330, &kTrayHc, 2408, &kPackHc},
                             {"GENCOR-ID", 2355, nullptr, 2409, nullptr}};

// Gives the laws of one of the two sentences: the key, the first word, the groups in the order of
// their constants, and a description. A law takes one word more than it has groups, and the next
// law starts right behind it: SHV of a packing has five groups and fills words 1 to 6, so SHL
// starts at 7. Adding a group to a law means moving the first word of all laws after it.
const std::vector<GencorLaw>& gencor_laws(bool packed) {
  // Packings have the void fraction and its complement, EPS and 1-EPS, as groups in the first
  // three laws. The heat-transfer laws build on the mass-transfer result: SHV is a group of NUV
  // and SHL a group of NUL, so the mass-transfer numbers must be known first.
  static const std::vector<GencorLaw> pack = {
      {"SHV", 1, {"REV", "REL", "SCV", "EPS", "1-EPS"}, "vapour mass transfer SHV = KV*D/DV (words 1-6)"},
      {"SHL", 7, {"REV", "REL", "SCL", "FRL", "EPS", "1-EPS"}, "liquid mass transfer SHL = KL*D/DL (7-13)"},
      {"AREA", 14, {"REV", "REL", "WEL", "FRL", "EPS", "1-EPS"},
       "interfacial area over the packing's specific area AI/AP (14-20)"},
      {"NUV", 21, {"SHV", "REV", "SCV", "PRV"}, "vapour heat transfer NUV = HV*D/LAMBDAV (21-25)"},
      {"NUL", 26, {"SHL", "REL", "SCL", "PRL"}, "liquid heat transfer NUL = HL*D/LAMBDAL (26-30)"}};
  // Trays have ORI where packings have the two groups of the void fraction, so each of the first
  // three laws is one word shorter and the later ones start earlier: AREA begins at word 12 and
  // not at 14. The words of one table must not be used with the other sentence.
  static const std::vector<GencorLaw> tray = {
      {"SHV", 1, {"REV", "REL", "SCV", "ORI"}, "vapour mass transfer SHV = KV*D/DV (words 1-5)"},
      {"SHL", 6, {"REV", "REL", "SCL", "FRL", "ORI"}, "liquid mass transfer SHL = KL*D/DL (6-11)"},
      {"AREA", 12, {"REV", "REL", "WEL", "FRL", "ORI"}, "interfacial area per bubbling area (12-17)"},
      {"NUV", 18, {"SHV", "REV", "SCV", "PRV"}, "vapour heat transfer NUV = HV*D/LAMBDAV (18-22)"},
      {"NUL", 23, {"SHL", "REL", "SCL", "PRL"}, "liquid heat transfer NUL = HL*D/LAMBDAL (23-27)"}};
  // Both tables are made on the first call, whichever is asked for, and live until the program
  // ends, so the reference may be kept.
  return packed ? pack : tray;
}

// The quantity of a specification's target and of a manipulated variable's value, by type.
Dim spec_dim(Int t) {
  // The numbers are codes of kSpecTypes, counted from 1, and have to follow any change there. The
  // mole flows are 3 (RATE), 23 (MOLE-FLOW), 9 to 12 (MOLE-D to MOLE-VN) and their repeats 30 to
  // 33. The ratios right behind each group, 13 and 14 or 34 and 35, are left out because they have
  // no dimension.
  if (t == 3 || t == 23 || (t >= 9 && t <= 12) || (t >= 30 && t <= 33)) return Dim::MoleFlow;
  // 22 is MASS-FLOW, and 36 to 39 are MASS-D, MASS-B, MASS-L1 and MASS-VN. MASS-RR and MASS-BR, 40
  // and 41, fall through to no dimension.
  if (t == 22 || (t >= 36 && t <= 39)) return Dim::MassFlow;
  // The same pattern on the standard-volume basis: 28 is STDVOL-FLOW, 42 to 45 the four end flows,
  // 46 and 47 the ratios without a dimension.
  if (t == 28 || (t >= 42 && t <= 45)) return Dim::VolumeFlow;
  // Q1 and QN, the duties at the two ends.
  if (t == 15 || t == 16) return Dim::Duty;
  // TEMP and T1. Both are temperatures and not differences, which matters for units with an offset
  // such as degrees Celsius.
  if (t == 5 || t == 17) return Dim::Temperature;
  // Fractions, recoveries and ratios are pure numbers. The property types 6 to 8 end here as well,
  // since their quantity depends on the property set and cannot be told from the type; so does a
  // code outside the list.
  return Dim::None;
}
// The counterpart of spec_dim for kVaryTypes, again with codes from 1. The two lists number the
// same names differently: T1 is 17 as a specification and 14 as a variable, so the functions must
// not be mixed up. The result holds for LB, UB and STEP of the entry.
Dim vary_dim(Int t) {
  // LPROD and VPROD (1, 2), the end flows (8 to 11), FEED-FLOW (17), then the names with a mole
  // prefix (23 to 26, 41, 42), the thermosyphon flow (50) and the pumparound flow (56). Names
  // without a basis count as moles.
  for (Int m : {1, 2, 8, 9, 10, 11, 17, 23, 24, 25, 26, 41, 42, 50, 56})
    if (t == m) return Dim::MoleFlow;
  // The mass end flows 30 to 33, the mass side products 43 and 44, and the thermosyphon and
  // pumparound flows 51 and 57. The three ratios before them, 27 to 29, have no dimension.
  for (Int m : {30, 31, 32, 33, 43, 44, 51, 57})
    if (t == m) return Dim::MassFlow;
  // The standard-volume forms in the same order. For the last two groups the code is one above the
  // mass one: 51 and 52 for the thermosyphon, 57 and 58 for the pumparound.
  for (Int m : {37, 38, 39, 40, 45, 46, 52, 58})
    if (t == m) return Dim::VolumeFlow;
  // HEAT-DUTY, HEAT-STREAM, Q1, QN and PA-DUTY.
  if (t == 3 || t == 4 || t == 12 || t == 13 || t == 59) return Dim::Duty;
  // T1, TS-TEMP and PA-TEMP are levels on the temperature scale.
  if (t == 14 || t == 47 || t == 60) return Dim::Temperature;
  // TS-DELT and PA-DELT are differences and must be kept from the line above: a change of 10
  // degrees Celsius is 10 K, whereas a temperature of 10 degrees Celsius is 283.15 K.
  if (t == 48 || t == 61) return Dim::DeltaT;
  // Ratios, vapour fractions, efficiencies and the decanter fractions L1-SPEC and L2-SPEC stay
  // without a dimension, as does an unknown code.
  return Dim::None;
}

// The single way to the table from outside. The table never changes after it is built, so callers
// can keep the reference and pointers to its rows.
const std::vector<Key>& input_keys() {
  // Built on the first call and once only, which the language also guarantees when several threads
  // arrive together. That first call must come after the keyword lists of this source file have
  // been set up, so not from the initialiser of a global object elsewhere: the rows copy the
  // lists, and would keep whatever they held at that moment.
  static const std::vector<Key> keys = make_keys();
  return keys;
}

}  // namespace kdx::host
