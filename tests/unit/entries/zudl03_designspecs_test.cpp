// Design-specification, manipulated-variable and NQ-curve checks of the input check: tables of
// inputs with the findings each must give (and only those), the corrections written back, and
// the texts of the messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/words.h"
#include "tests/support/param_name.h"
#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
using kdx::test::Column;

namespace {

// kMiss and kIMiss mark a real and an integer as not given. A zero is a value: a side draw whose
// flow is kMiss passes, while one whose flow is 0.0 gives 7920.
constexpr Real kMiss = 1e35;
constexpr Int kIMiss = -2147483647;

// List places of the fixture: manipulated-variable lists at 3100 + 6 x (word - 2206),
// specification lists at 3180 + 6 x (word - 2175), the specifications' own stream and component
// lists from 3920, heaters at 3730 and NQ-curve lists from 3760.
constexpr Int kVary = 3100, kSpec = 3180, kOwn = 3920, kHeat = 3730, kCurve = 3760, kFeedOpt = 3770,
              kProdOpt = 3785;

// Handle on the variable at the 1-based place v. It holds only a reference and a number, so writes
// such as vary(c, 4).i(2212) = 1 go straight into the column even though the handle is a
// temporary. The column must outlive it.
struct Vary {
  Column& c;
  Int v;
  // Six places belong to each word, one for each variable. For v = 2, word 2207 is at 3100 + 6 x 1
  // + 2 - 1 = 3107; a seventh variable would write into the list of the next word.
  Int& i(int w) { return c.I(kVary + 6 * (w - 2206) + v - 1); }
  Real& r(int w) { return c.R(kVary + 6 * (w - 2206) + v - 1); }
};

// Handle on the specification at the 1-based place s, with the same addressing as Vary. Words
// 2184, 2186 and 2187 hold pairs instead of single values and must be written with list().
struct Spec {
  Column& c;
  Int s;
  Int& i(int w) { return c.I(kSpec + 6 * (w - 2175) + s - 1); }
  Real& r(int w) { return c.R(kSpec + 6 * (w - 2175) + s - 1); }
  // A pair list entry: count and position of the specification's own list.
  void list(int w, std::vector<Int> entries) {
    // Each word has 20 places for its entries and each specification 5 of them, so a longer list
    // would run into the next specification's. For word 2186 and s = 2 the entries begin at 3920 +
    // 40 + 5 = 3965.
    const Int at = kOwn + 20 * (w - 2184) + 5 * (s - 1);
    // The pair takes two of the word's six places, so three specifications fit. A fourth would
    // write its count and position into the list of the next word.
    c.I(kSpec + 6 * (w - 2175) + 2 * (s - 1)) = static_cast<Int>(entries.size());
    c.I(kSpec + 6 * (w - 2175) + 2 * (s - 1) + 1) = at;
    for (size_t k = 0; k < entries.size(); ++k) c.I(at + static_cast<Int>(k)) = entries[k];
  }
};

// Points the words at their lists. It has to run before heater(), which counts up word 1001, and
// before the check, which finds the values of vary() and spec() through these words.
void lists(Column& c) {
  for (int w = 2206; w <= 2217; ++w) c.I(w) = kVary + 6 * (w - 2206);
  for (int w = 2175; w <= 2192; ++w) c.I(w) = kSpec + 6 * (w - 2175);
  c.I(988) = kHeat;
  c.I(989) = kHeat;
  c.I(1001) = 0;
}

// Appends a variable that is in use and has its type and bounds but no stage, stream, first stage
// or pumparound. A case fills in just the one its type needs, so leaving it out tests the finding
// for a missing place.
Vary vary(Column& c, Int type, Real lb = 0.0, Real ub = 1.0) {
  Int v = ++c.I(2236);
  Vary a{c, v};
  // Variables are numbered from 11 and specifications from 21, apart from their places 1, 2 and so
  // on, so a message that printed the place instead of the number would fail the text tests.
  a.i(2206) = 10 + v;
  a.i(2207) = type;
  a.r(2208) = lb;
  a.r(2209) = ub;
  // Word 2217 is the in-use mark; a variable with 0 here is left out of the count of variables
  // against specifications.
  a.i(2217) = 1;
  for (int w : {2211, 2212, 2213, 2216}) a.i(w) = kIMiss;
  return a;
}

// Appends a specification in use with empty lists and no place. Type numbers differ from those of
// the variables: 10 is the bottoms flow as a specification but the distillate flow as a variable.
// Type 10 needs no lists or stage, which is why most cases pair it with the variable under test.
Spec spec(Column& c, Int type, Real target = 0.5) {
  Int s = ++c.I(2205);
  Spec a{c, s};
  a.i(2175) = 20 + s;
  a.i(2176) = type;
  a.r(2177) = target;
  a.i(2192) = 1;
  for (int w : {2180, 2182, 2189, 2191}) a.i(w) = kIMiss;
  // The pairs are written even when empty, so each count is 0 and each position is valid.
  for (int w : {2184, 2186, 2187}) a.list(w, {});
  return a;
}

// A heat inlet on stage s: heat streams follow the material feeds in the inlet list.
void heat_inlet(Column& c, Int s) {
  // The name is built before nqin goes up, so the first heat stream is Q1. The stage is stored
  // after the push, at the place of the new last inlet. With the one feed of base() the heat
  // stream becomes inlet 2, the number the cases put in word 2212.
  c.inlets.push_back(c.stream("Q" + std::to_string(c.nqin + 1)));
  c.I(Column::FEED_STAGE + static_cast<Int>(c.inlets.size()) - 1) = s;
  ++c.nqin;
}

// Appends a heater and needs lists() to have run. A duty of kMiss gives a heater on the stage
// without a duty.
void heater(Column& c, Int s, Real duty) {
  Int k = ++c.I(1001);
  c.I(kHeat + k - 1) = s;
  c.R(kHeat + k - 1) = duty;
}

// Starting point of the tests: a ten-stage column with one feed and two outlets. The given reflux
// ratio and distillate also serve as initial values for variables 6 and 10, so bounds that leave
// out 2.0 or 0.01 bring a finding of their own.
Column base() {
  Column c = Column::simple();  // liquid distillate on 1, bottoms on 10, feed on 5
  c.R(realv::RR) = 2.0;
  c.R(realv::D) = 0.01;
  lists(c);
  return c;
}

// A specification and a variable that pass every check: purity of the distillate, varied reflux.
void matched_pair(Column& c) {
  Spec s = spec(c, 2);
  s.list(2186, {2});  // entry 2: the first outlet (one inlet)
  s.list(2184, {1});
  // The bounds enclose the reflux ratio of 2.0 from base(), so 8010 stays away.
  vary(c, 6, 0.5, 5.0);
}

struct Zudl03DesignspecsCase {
  const char* label;
  std::function<void(Column&)> input;
  // The numbers in the order in which they are reported, repeats included. The order is not always
  // ascending: one case expects 8110 before 8080.
  std::vector<Int> findings;
};

class DesignSpecChecks : public testing::TestWithParam<Zudl03DesignspecsCase> {};

// Input reset or missing is level 2; a varied decanter fraction the column has no decanter for,
// a liquid's efficiency varied on a column of one liquid, or a target the column specifications
// already fix, is an error: nothing is left to vary.
bool refused(Int number) {
  return number == 8020 || number == 8030 || number == 8040 || number == 8067 || number == 8115;
}

// Runs one case on a fresh column. Both ends of the range count, as 7820 and 8120 are themselves
// expected, and comparing the whole list makes an extra finding fail as well as a lacking one.
TEST_P(DesignSpecChecks, GiveTheirFindingsAtTheirLevels) {
  Column c = base();
  GetParam().input(c);
  c.check();
  std::vector<Int> got;
  for (const auto* m : c.between(7820, 8120)) {
    got.push_back(m->number);
    EXPECT_EQ(m->level, refused(m->number) ? 1 : 2) << m->number;
  }
  EXPECT_EQ(got, GetParam().findings);
}

const Zudl03DesignspecsCase kZudl03DesignspecsCases[] = {
    {"no specifications and no variables", [](Column&) {}, {}},
    {"a purity varied by the reflux ratio", [](Column& c) { matched_pair(c); }, {}},
    {"sum rates with two specifications and one variable",
     [](Column& c) {
       // With the specifications solved together with the column the counts have to agree: two
       // against one gives 7820. The nested cases below refuse only more variables than
       // specifications.
       c.I(intv::IALG) = intv::SUM_RATES;
       c.I(intv::IDSM) = 2;
       spec(c, 10);
       spec(c, 11);
       vary(c, 10, 0.001, 1.0);
     },
     {7820}},
    {"nested with one specification and two variables",
     [](Column& c) {
       // Both variables have initial values inside their bounds, 2.0 and 0.01, so the count is the
       // only thing left to find.
       spec(c, 10);
       vary(c, 6, 0.5, 5.0);
       vary(c, 10, 0.001, 1.0);
     },
     {7830}},
    {"nested with two specifications and one variable",
     [](Column& c) {
       spec(c, 10);
       spec(c, 11);
       vary(c, 10, 0.001, 1.0);
     },
     {}},
    {"a variable out of use is not counted",
     [](Column& c) {
       spec(c, 10);
       vary(c, 6, 0.5, 5.0);
       // The same input as the 7830 case above except for this mark, so the silence can only come
       // from the variable being out of use.
       vary(c, 10, 0.001, 1.0).i(2217) = 0;
     },
     {}},
    {"a specification without variables is still examined",
     [](Column& c) { spec(c, 2); },
     {7840, 8090, 8120}},
    {"a variable without bounds", [](Column& c) { spec(c, 10); vary(c, 10, kMiss, kMiss); }, {7850}},
    {"sum rates with only the upper bound",
     [](Column& c) {
       // One bound without the other is refused even here, although leaving out both is accepted
       // in the next case.
       c.I(intv::IALG) = intv::SUM_RATES;
       c.I(intv::IDSM) = 2;
       spec(c, 10);
       vary(c, 10, kMiss, 1.0);
     },
     {7860}},
    {"distillate varied under simult without bounds",
     [](Column& c) {
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
       spec(c, 10);
       vary(c, 10, kMiss, kMiss);
     },
     {}},
    {"upper bound below the lower", [](Column& c) { spec(c, 10); vary(c, 10, 1.0, 0.5); }, {7860, 8010}},
    {"distillate outside its bounds", [](Column& c) { spec(c, 10); vary(c, 10, 0.02, 1.0); }, {8010}},
    {"bottoms with an initial value below the floor",
     [](Column& c) {
       // 1e-20 lies inside the bounds 0 to 1 but under the floor of 1e-15, so 8015 comes without
       // 8010.
       c.R(realv::B) = 1e-20;
       spec(c, 10);
       vary(c, 11, 0.0, 1.0);
     },
     {8015}},
    {"bottoms-to-feed ratio on the mass basis without a value",
     [](Column& c) { spec(c, 10); vary(c, 66, 0.0, 1.0); }, {8000}},
    {"condenser duty without a value", [](Column& c) { spec(c, 10); vary(c, 12, -1e7, 0.0); }, {8000}},
    {"condenser duty without a value beside a heat stream into stage 1",
     [](Column& c) {
       // A heat stream into the condenser stage makes up for the missing duty; without it the same
       // variable gives 8000 in the case above. The next case shows the same for the reboiler on
       // stage 10.
       heat_inlet(c, 1);
       spec(c, 10);
       vary(c, 12, -1e7, 0.0);
     },
     {}},
    {"reboiler duty without a value beside a heat stream into the bottom",
     [](Column& c) {
       heat_inlet(c, 10);
       spec(c, 10);
       vary(c, 13, 0.0, 1e7);
     },
     {}},
    {"distillate vapour fraction varied without a vapour distillate",
     [](Column& c) {
       c.R(realv::RDV) = 0.0;
       spec(c, 10);
       vary(c, 5, 0.0, 1.0);
     },
     {7870}},
    {"heat stream varied without a stream", [](Column& c) { spec(c, 10); vary(c, 4, 0.0, 1e6); }, {7970}},
    {"heat stream varied that is a material feed",
     [](Column& c) {
       // Inlet 1 is the material feed of the simple column, so the stream exists but is of the
       // wrong kind.
       spec(c, 10);
       vary(c, 4, 0.0, 1e6).i(2212) = 1;
     },
     {7980}},
    {"heat stream varied into a stage with a heater",
     [](Column& c) {
       // The heat stream is inlet 2 and shares stage 4 with the heater. Moving the heater to stage
       // 6, as in the next case, removes the finding.
       heat_inlet(c, 4);
       heater(c, 4, 1e5);
       spec(c, 10);
       vary(c, 4, 0.0, 1e6).i(2212) = 2;
     },
     {7990}},
    {"heat stream varied into a stage without a heater",
     [](Column& c) {
       heat_inlet(c, 4);
       heater(c, 6, 1e5);
       spec(c, 10);
       vary(c, 4, 0.0, 1e6).i(2212) = 2;
     },
     {}},
    {"feed flow varied without a stream", [](Column& c) { spec(c, 10); vary(c, 17, 0.0, 1.0); }, {7950}},
    {"feed flow varied of a heat stream",
     [](Column& c) {
       heat_inlet(c, 4);
       spec(c, 10);
       vary(c, 17, 0.0, 1.0).i(2212) = 2;
     },
     {7960}},
    {"feed flow varied of the material feed",
     [](Column& c) {
       spec(c, 10);
       vary(c, 17, 0.0, 1.0).i(2212) = 1;
     },
     {}},
    {"distillate target beside the given distillate, solved with the Newton system",
     [](Column& c) {
       // The distillate is given as 0.01 in base() and the variable is the reflux ratio, so
       // nothing can move the distillate towards 0.02. The nested case further down has the same
       // target and variable with IDSM at 1 and is accepted.
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
       spec(c, 9, 0.02);
       vary(c, 6, 0.5, 5.0);
     },
     {8115}},
    {"mass reflux-ratio target beside the given reflux ratio, solved with the Newton system",
     [](Column& c) {
       // The target is on the mass basis and the given reflux ratio is not, yet the two still
       // clash. The distillate is varied between 0.005 and 0.05, around its 0.01, so its bounds
       // add nothing.
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
       spec(c, 40, 3.0);
       vary(c, 10, 0.005, 0.05);
     },
     {8115}},
    {"bottoms target beside a given B:F, solved with the Newton system",
     [](Column& c) {
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
       // The distillate is taken away so that B:F is the second column specification; it fixes the
       // bottoms flow that the target asks for.
       c.R(realv::D) = kMiss;
       c.R(realv::B_F) = 0.5;
       spec(c, 10, 0.02);
       vary(c, 6, 0.5, 5.0);
     },
     {8115}},
    {"boil-up ratio target with the reflux ratio varied, solved with the Newton system",
     [](Column& c) {
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
       spec(c, 14, 3.0);
       vary(c, 6, 0.5, 5.0);
     },
     {}},
    {"distillate target beside the given distillate in the nested loop",
     [](Column& c) {
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 1;
       spec(c, 9, 0.02);
       vary(c, 6, 0.5, 5.0);
     },
     {}},
    {"decanter fraction varied on a two-phase column",
     [](Column& c) {
       // The stage is given so that 8020 cannot be the reason: a two-phase algorithm is refused by
       // itself.
       spec(c, 10);
       vary(c, 18).i(2211) = 1;
     },
     {8040}},
    {"decanter fraction varied without a stage",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       spec(c, 10);
       vary(c, 18);
     },
     {8020}},
    {"decanter fraction varied on a stage without a decanter",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       spec(c, 10);
       vary(c, 19).i(2211) = 3;
     },
     {8030}},
    {"decanter L2 fraction varied without its value",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.I(intv::DEC_COUNT) = 1;
       // One decanter on stage 3 with a value for the first liquid only. Variable 19 is the
       // fraction of the second liquid, so the decanter is found but the initial value is not.
       c.I(Column::DEC) = 3;
       c.R(Column::DEC + 3 * (intv::DEC_L1_SPEC - 50)) = 0.5;
       spec(c, 10);
       vary(c, 19).i(2211) = 3;
     },
     {8000}},
    {"decanter L1 fraction varied outside its bounds",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.I(intv::DEC_COUNT) = 1;
       c.I(Column::DEC) = 3;
       // The decanter's lists have three places per word, counted from word 50. The first liquid's
       // fraction of 0.5 is below the lower bound of 0.6.
       c.R(Column::DEC + 3 * (intv::DEC_L1_SPEC - 50)) = 0.5;
       spec(c, 10);
       vary(c, 18, 0.6, 0.9).i(2211) = 3;
     },
     {8010}},
    {"thermosyphon temperature varied without its value", [](Column& c) { spec(c, 10); vary(c, 47, 300, 400); },
     {8000}},
    {"thermosyphon temperature varied with its value",
     [](Column& c) {
       // The value of thermosyphon variable t is at real word t + 50, so type 47 reads 97; the
       // cases below write it as 47 + 50, 49 + 50 and 52 + 50.
       c.R(97) = 350.0;
       spec(c, 10);
       vary(c, 47, 300, 400);
     },
     {}},
    {"Murphree efficiency varied without an efficiency sentence or first stage",
     [](Column& c) { spec(c, 10); vary(c, 53); }, {8000, 8050}},
    {"Murphree efficiency of the first liquid with its sentence and first stage",
     [](Column& c) {
       // Algorithm, words 23 and 830 and the first stage in word 2213 are all given here. The
       // two-phase case further down keeps the last three and is refused with 8067 for its
       // algorithm.
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.I(23) = 1;
       c.I(830) = 1;
       spec(c, 10);
       vary(c, 54).i(2213) = 3;
     },
     {}},
    {"Murphree efficiency of the second liquid with the vaporisation type",
     [](Column& c) {
       // Word 23 and the first stage are left out. The second-liquid cases further down that give
       // both get neither 8000 nor 8052.
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.I(837) = 1;
       spec(c, 10);
       vary(c, 55);
     },
     {8000, 8052}},
    {"pumparound property varied without a pumparound", [](Column& c) { spec(c, 10); vary(c, 60, 300, 400); },
     {8053}},
    {"pumparound temperature varied without its value",
     [](Column& c) {
       c.I(intv::NPA) = 1;
       spec(c, 10);
       vary(c, 60, 300, 400).i(2216) = 1;
     },
     {8000}},
    {"pumparound duty varied with its value",
     [](Column& c) {
       c.I(intv::NPA) = 1;
       // Pumparound lists have five places per word, counted from word 802, and the first place
       // belongs to pumparound 1, the one named in word 2216. The duty of -1e5 lies between -1e6
       // and 0.
       c.R(Column::PA + 5 * (intv::PA_DUTY - 802)) = -1e5;
       spec(c, 10);
       vary(c, 59, -1e6, 0.0).i(2216) = 1;
     },
     {}},
    // Solved with the column (SIMULT, NEWTON or SUM-RATES), a pumparound's values are unknowns or
    // rows of the Newton system; the thermosyphon's and one liquid's efficiency are not.
    {"pumparound flow varied with the specifications in the Newton system",
     [](Column& c) {
       // The flow of 0.01 is inside 0.001 to 0.1 and the pumparound is named, so a finding could
       // only come from the solution method.
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
       c.I(intv::NPA) = 1;
       c.R(Column::PA + 5 * (809 - 802)) = 0.01;
       spec(c, 10);
       vary(c, 56, 0.001, 0.1).i(2216) = 1;
     },
     {}},
    {"pumparound temperature varied under SUM-RATES",
     [](Column& c) {
       c.I(intv::IALG) = intv::SUM_RATES;
       c.I(intv::IDSM) = 2;
       c.I(intv::NPA) = 1;
       c.R(Column::PA + 5 * (813 - 802)) = 320.0;
       spec(c, 10);
       vary(c, 60, 300, 400).i(2216) = 1;
     },
     {}},
    {"thermosyphon temperature varied in the middle loop",
     [](Column& c) {
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 1;
       c.R(47 + 50) = 390.0;
       spec(c, 10);
       vary(c, 47, 380, 400);
     },
     {}},
    {"thermosyphon vapour fraction varied with the specifications in the Newton system",
     [](Column& c) {
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
       c.R(49 + 50) = 0.25;
       spec(c, 10);
       vary(c, 49, 0.05, 0.9);
     },
     {}},
    {"thermosyphon standard-volume circulation varied under SUM-RATES with the specifications in the Newton "
     "system",
     [](Column& c) {
       c.I(intv::IALG) = intv::SUM_RATES;
       c.I(intv::IDSM) = 2;
       c.R(52 + 50) = 1.0;
       spec(c, 10);
       vary(c, 52, 0.1, 10.0);
     },
     {}},
    {"first liquid's efficiency varied with the specifications in the Newton system",
     [](Column& c) {
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
       c.I(830) = 1;
       c.I(23) = 1;
       spec(c, 10);
       vary(c, 54, 0.1, 1.0).i(2213) = 2;
     },
     {8067}},
    {"second liquid's efficiency varied in the middle loop of a two-phase column",
     [](Column& c) {
       // Everything but the algorithm is as the three-phase Newton case below has it, so 8067
       // depends on the number of liquid phases.
       c.I(intv::IALG) = intv::STANDARD;
       c.I(837) = 1;
       c.I(23) = 1;
       spec(c, 10);
       vary(c, 55, 0.1, 1.0).i(2213) = 2;
     },
     {8067}},
    {"second liquid's efficiency varied with the specifications in the three-phase Newton system",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_P_NEWTON;
       c.I(intv::IDSM) = 2;
       c.I(837) = 1;
       c.I(23) = 1;
       spec(c, 10);
       vary(c, 55, 0.1, 1.0).i(2213) = 2;
     },
     {}},
    {"side-draw ratio varied without a stream", [](Column& c) { spec(c, 10); vary(c, 63); }, {8061}},
    {"side-draw ratio varied of a feed",
     [](Column& c) {
       spec(c, 10);
       vary(c, 63).i(2212) = 1;
     },
     {8062}},
    {"side-draw ratio varied of an outlet past the products",
     [](Column& c) {
       spec(c, 10);
       // Entries count the inlet first: 1 is the feed, 2 the distillate and 3 the bottoms, so 4
       // names nothing.
       vary(c, 63).i(2212) = 4;
     },
     {8062}},
    {"side-draw ratio varied of an outlet outside the ratio sentence",
     [](Column& c) {
       c.I(1277) = 1;
       // The ratio sentence counts outlets alone while the variable counts inlets too. Entry 2 is
       // outlet 2 - 1 = 1, which this sentence, listing outlet 2, does not cover; the next case
       // lists outlet 1 and passes.
       c.I(Column::MISC) = 2;
       spec(c, 10);
       vary(c, 63).i(2212) = 2;
     },
     {8063}},
    {"side-draw ratio varied of an outlet in the ratio sentence",
     [](Column& c) {
       c.I(1277) = 1;
       c.I(Column::MISC) = 1;
       spec(c, 10);
       vary(c, 63).i(2212) = 2;
     },
     {}},
    {"side liquid varied without a stage", [](Column& c) { spec(c, 10); vary(c, 1); }, {7890}},
    {"side liquid varied on the bottom stage",
     [](Column& c) {
       // The second product, the bottoms, gets a flow, so the finding is about the stage and not
       // about a missing initial value.
       c.R(Column::PROD_F1 + 1) = 0.005;
       spec(c, 10);
       vary(c, 1).i(2211) = 10;
     },
     {7900}},
    {"side vapour varied on the bottom stage without a vapour product",
     [](Column& c) {
       spec(c, 10);
       vary(c, 2).i(2211) = 10;
     },
     {7920}},
    {"side vapour varied on the bottom stage with its flow",
     [](Column& c) {
       // A vapour product on the bottom stage is accepted as a side draw, unlike the liquid one
       // above, once its flow is given.
       c.product(10, 1, 0.002);
       spec(c, 10);
       vary(c, 2).i(2211) = 10;
     },
     {}},
    {"side liquid varied with a zero flow",
     [](Column& c) {
       // A flow of zero counts as no initial value, whereas the flow left open in the next case
       // passes.
       c.product(4, 0, 0.0);
       spec(c, 10);
       vary(c, 1).i(2211) = 4;
     },
     {7920}},
    {"side liquid varied with its flow left to the run",
     [](Column& c) {
       c.product(4, 0, kMiss);
       spec(c, 10);
       vary(c, 1).i(2211) = 4;
     },
     {}},
    {"side liquid on the mass basis varied with only a mole flow",
     [](Column& c) {
       c.product(4, 0, 0.005);
       // The new product is the third, at offset 2. Its mole flow of 0.005 does not help a
       // variable on the mass basis, which looks for a flow of its own basis.
       c.R(Column::PROD_F2 + 2) = 0.0;
       spec(c, 10);
       vary(c, 43).i(2211) = 4;
     },
     {7920}},
    {"heater duty varied on a stage with a coolant",
     [](Column& c) {
       c.I(587) = 1;
       c.I(Column::COOL) = 4;
       // The heater has a duty, so only the coolant on the same stage can be the cause.
       heater(c, 4, 1e5);
       spec(c, 10);
       vary(c, 3, 0.0, 1e6).i(2211) = 4;
     },
     {7930}},
    {"heater duty varied without a heater duty",
     [](Column& c) {
       // The stage has a heater but its duty is open, which leaves the variable without a starting
       // value.
       heater(c, 4, kMiss);
       spec(c, 10);
       vary(c, 3, 0.0, 1e6).i(2211) = 4;
     },
     {7940}},
    {"heater duty varied with a heater duty",
     [](Column& c) {
       heater(c, 4, 1e5);
       spec(c, 10);
       vary(c, 3, 0.0, 1e6).i(2211) = 4;
     },
     {}},
    {"purity without streams or components",
     [](Column& c) {
       spec(c, 2);
       vary(c, 6, 0.5, 5.0);
     },
     {8090, 8120}},
    {"stage temperature without a stage", [](Column& c) { spec(c, 5); vary(c, 6, 0.5, 5.0); }, {8100}},
    {"stream temperature without streams or stage",
     [](Column& c) {
       spec(c, 3);
       vary(c, 6, 0.5, 5.0);
     },
     {8080}},
    {"property specification without a property set or place",
     [](Column& c) {
       spec(c, 6);
       vary(c, 6, 0.5, 5.0);
     },
     {8110, 8080}},
    {"recovery with a target above one and no place or components",
     [](Column& c) {
       // A recovery is a fraction, so 1.5 is reported along with the missing place and components.
       spec(c, 1, 1.5);
       vary(c, 6, 0.5, 5.0);
     },
     {8070, 8080, 8120}},
    {"free-water product in a two-phase specification",
     [](Column& c) {
       c.product(1, 3);
       Spec s = spec(c, 3);
       // The same outlet is named in two lists and the phase is given as 3 as well. Each of the
       // three places is reported by itself, hence three times 8065.
       s.list(2186, {4});  // the third outlet: one inlet, then outlets
       s.list(2187, {4});
       s.i(2180) = 3;
       vary(c, 6, 0.5, 5.0);
     },
     {8065, 8065, 8065}},
    {"free-water product in a three-phase specification",
     [](Column& c) {
       // The algorithm decides: with three phases the same free-water outlet is a valid place.
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.product(1, 3);
       spec(c, 3).list(2186, {4});
       vary(c, 6, 0.5, 5.0);
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(InputCheck, DesignSpecChecks, testing::ValuesIn(kZudl03DesignspecsCases),
                         kdx::test::named_by([](const Zudl03DesignspecsCase& c) { return std::string(c.label); }));

// Gives an empty list when the message was not issued, so a comparison of texts fails with a
// readable difference. When a number was issued several times, the lines are those of a single
// message.
std::vector<std::string> lines_of(const Column& c, Int number) {
  const auto* m = c.find(number);
  return m ? m->lines : std::vector<std::string>{};
}

// The handles read back from the column after the check, which shows what was written into word
// 2191. Three variables with initial values inside their bounds accompany the three
// specifications.
TEST(DesignSpecCorrections, StreamSpecificationTakesItsFirstPhaseForTheSecond) {
  Column c = base();
  Spec s = spec(c, 3);
  s.i(2182) = 4;
  s.i(2180) = 1;
  Spec t = spec(c, 23);
  t.i(2182) = 4;
  t.i(2180) = 1;
  t.i(2191) = 0;
  Spec u = spec(c, 4);  // nowhere to take it: left alone
  u.i(2180) = 1;
  vary(c, 6, 0.5, 5.0);
  vary(c, 10, 0.001, 1.0);
  vary(c, 11, 0.001, 1.0);
  c.R(realv::B) = 0.01;
  c.check();
  EXPECT_EQ(s.i(2191), 1);
  EXPECT_EQ(t.i(2191), 0);  // given: kept
  EXPECT_EQ(u.i(2191), kIMiss);
  EXPECT_TRUE(c.has(8080));
}

// Numbers in the texts take twelve columns, blanks included. One specification stands against
// three variables here; that does not matter, since only the three texts are looked up.
TEST(DesignSpecCheckTexts, NameTheVariableAndTheStage) {
  Column c = base();
  c.I(587) = 1;
  c.I(Column::COOL) = 4;
  spec(c, 10);
  vary(c, 3, 0.0, 1e6).i(2211) = 4;  // VARY-NO 11
  vary(c, 2).i(2211) = 6;            // VARY-NO 12
  vary(c, 10, kMiss, 1.0);           // VARY-NO 13
  c.check();
  EXPECT_EQ(lines_of(c, 7930),
            (std::vector<std::string>{"      DUTY IN \"VARY-NO=          11\" CANNOT BE VARIED SINCE \"COOLANT\"",
                                      "      SPECIFICATION IS GIVEN FOR \"STAGE=           4\"."}));
  EXPECT_EQ(lines_of(c, 7920),
            (std::vector<std::string>{"      INITIAL GUESS OF \"VALUE\" FOR \"VARY-NO=          12\" IS NOT",
                                      "      SPECIFIED.  \"MOLE-FLOW\" OF SIDE-STREAM MUST BE ENTERED IN",
                                      "      \"PRODUCTS\" SENTENCE FOR \"VARTYPE=VPROD\""}));
  EXPECT_EQ(lines_of(c, 7850),
            (std::vector<std::string>{"      \"LB\" AND \"UB\" ARE NOT SPECIFIED FOR \"VARY-NO=          13\".",
                                      "      \"LB\" AND \"UB\" ARE REQUIRED UNLESS \"ALGORITHM=SUM-RATES\" OR",
                                      "      \"DSMETH=SIMULT\" IS SPECIFIED."}));
}

TEST(DesignSpecCheckTexts, NameTheLiquidEfficiencyATwoPhaseColumnCannotMove) {
  Column c = base();
  c.I(intv::IALG) = intv::NEWTON;
  c.I(intv::IDSM) = 2;
  c.I(830) = 1;
  c.I(23) = 1;
  spec(c, 10);
  vary(c, 54, 0.1, 1.0).i(2213) = 2;  // VARY-NO 11
  c.check();
  EXPECT_EQ(lines_of(c, 8067),
            (std::vector<std::string>{"      \"VARTYPE=MURPHREE-LIQ1\" OF \"VARY-NO=          11\"",
                                      "      NEEDS A THREE-PHASE ALGORITHM: A 2-PHASE COLUMN HAS ONE LIQUID.",
                                      "      GIVE \"STAGE-EFF\" AND \"VARTYPE=MURPHREE\" INSTEAD."}));
}

// The size is asserted before the lines are indexed. The floor is printed by the library's own G
// format, 13 wide with 5 digits, so the test does not spell out the number.
TEST(DesignSpecCheckTexts, FloorOfTheBottomsFlowInThirteenColumns) {
  Column c = base();
  c.R(realv::B) = 1e-20;
  spec(c, 10);
  vary(c, 11, 0.0, 1.0);
  c.check();
  const auto l = lines_of(c, 8015);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1], "      VARIABLE WHEN ITS INITIAL VALUE IS LESS THAN" + kdx::fmt::G(1e-15, 13, 5));
  EXPECT_EQ(l[2], "      FOR \"VARY-NO=          11\"");
}

// NQ curves: one curve list, a feed option table and a product option table.
void curves(Column& c, std::vector<Int> stages) {
  const Int n = static_cast<Int>(stages.size());
  c.I(1560) = n;
  c.I(1562) = 1;
  c.I(1541) = kCurve;
  c.I(1619) = kFeedOpt;
  c.I(1623) = kProdOpt;
  for (Int k = 0; k < n; ++k) c.I(kCurve + k) = stages[k];
  // Thirty places from 3770 cover the feed table and, from 3785, the product table. Option 1 is
  // not examined, so a test sees findings only for the options it changes.
  for (Int k = 0; k < 30; ++k) c.I(kFeedOpt + k) = 1;  // feed and product tables
}

// Two products: two flow-independent specifications are enough.
Column with_curves(std::vector<Int> stages) {
  Column c = base();
  curves(c, stages);
  matched_pair(c);
  Spec s = spec(c, 2);
  s.list(2186, {3});
  s.list(2184, {1});
  vary(c, 10, 0.001, 1.0);
  return c;
}

Int feed_option(Column& c, Int feed, Int curve) {
  // The options of one feed for all curves lie together: with two curves, feed 1 has places 0 and
  // 1 and feed 2 begins at 2.
  return c.I(kFeedOpt + (feed - 1) * c.I(1560) + curve - 1);
}

TEST(NqCurveChecks, TooFewFlowIndependentSpecificationsSkipTheCurves) {
  Column c = base();
  curves(c, {5});
  matched_pair(c);  // one flow-independent specification for two products
  c.I(kFeedOpt) = 2;  // would be infeasible, but the curves are off: left alone
  c.I(kCurve) = 4;
  c.check();
  EXPECT_EQ(c.count(8400), 1);
  EXPECT_EQ(c.I(1562), 0);
  EXPECT_EQ(feed_option(c, 1, 1), 2);
  EXPECT_FALSE(c.has(8410));
}

TEST(NqCurveChecks, CurvesAreSkippedWhateverTheMessageLevel) {
  Column c = base();
  curves(c, {5});
  matched_pair(c);
  // The level is global state shared by the tests, so it goes back to 4 right after the check. The
  // switch must fall to 0 even though the warning itself is filtered out.
  DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 2;  // warnings filtered out
  c.check();
  DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 4;
  EXPECT_FALSE(c.has(8400));
  EXPECT_EQ(c.I(1562), 0);
}

TEST(NqCurveChecks, WithoutCurvesNothingIsChecked) {
  Column c = base();
  matched_pair(c);
  // With no curves the switch stays at 1 although there are too few specifications, so the count
  // of curves is looked at first.
  c.I(1560) = 0;
  c.I(1562) = 1;
  c.check();
  EXPECT_TRUE(c.between(8400, 8413).empty());
  EXPECT_EQ(c.I(1562), 1);
}

struct Position {
  const char* label;
  Int option, feed_stage, curve_stages;
  Int finding;  // 0: feasible
};

class NqFeedPositions : public testing::TestWithParam<Position> {};

// An option that does not fit the shortened column is replaced by 5, relative to the feed, and
// reported at level 3; one that fits is left as it was.
TEST_P(NqFeedPositions, InfeasibleOptionsBecomeRelativeToTheFeed) {
  const Position& p = GetParam();
  Column c = with_curves({p.curve_stages});
  c.I(Column::FEED_STAGE) = p.feed_stage;
  c.I(kFeedOpt) = p.option;
  c.check();
  EXPECT_FALSE(c.has(8400));
  auto found = c.between(8410, 8413);
  if (p.finding == 0) {
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(feed_option(c, 1, 1), p.option);
  } else {
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->number, p.finding);
    EXPECT_EQ(found[0]->level, 3);
    EXPECT_EQ(feed_option(c, 1, 1), 5);
  }
}

// Option 2 fails when the feed stage exceeds the curve's stages: 5 fits in 5 but not in 4. Option
// 3 is tried on a curve of 6, four stages shorter than the column, where a feed on 4 passes and
// one on 3 does not.
const Position kPositions[] = {
    {"kept from the bottom and still inside", 2, 5, 5, 0},
    {"kept from the bottom and below the last stage", 2, 5, 4, 8410},
    {"kept from the top and above the first stage", 3, 3, 6, 8411},
    {"kept from the top and still inside", 3, 4, 6, 0},
    {"another option is not examined", 1, 9, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(InputCheck, NqFeedPositions, testing::ValuesIn(kPositions),
                         kdx::test::named_by([](const Position& p) { return std::string(p.label); }));

TEST(NqCurveChecks, TwoFailingCurvesOfOneFeedGiveTwoMessages) {
  // The feed on stage 5 lies beyond both curves, of 4 and 3 stages. Each curve has its own option
  // and is corrected by itself; the text compared is that of curve 1.
  Column c = with_curves({4, 3});
  c.I(kFeedOpt) = 2;
  c.I(kFeedOpt + 1) = 2;
  c.check();
  EXPECT_EQ(c.count(8410), 2);
  EXPECT_EQ(feed_option(c, 1, 1), 5);
  EXPECT_EQ(feed_option(c, 1, 2), 5);
  EXPECT_EQ(lines_of(c, 8410),
            (std::vector<std::string>{"      WARNING: THE SPECIFIED REMAINING FEED OPTION IS NOT FEASIBLE",
                                      "      BECAUSE THE FEED WOULD BE BELOW THE LAST STAGE.",
                                      "      IT IS CHANGED TO \"RELATIVE TO FEED\".",
                                      "      NQ-CURVE \"   1\"; FEED \"F1      \""}));
}

TEST(NqCurveChecks, ProductsKeptFromTheTopOfAShortenedColumn) {
  Column c = with_curves({6});
  // With one curve the product table has one place per product: the distillate at offset 0, the
  // bottoms at offset 1. Both get option 3, and only the distillate is changed to 5.
  c.I(kProdOpt + 1) = 3;  // the bottoms on 10: inside; the distillate on 1 with option 3: above
  c.I(kProdOpt) = 3;
  c.check();
  EXPECT_EQ(c.count(8413), 1);
  EXPECT_EQ(c.I(kProdOpt), 5);
  EXPECT_EQ(c.I(kProdOpt + 1), 3);
  EXPECT_EQ(lines_of(c, 8413)[1], "      BECAUSE THE PRODUCT WOULD BE ABOVE THE FIRST STAGE.");
  EXPECT_EQ(lines_of(c, 8413)[3], "      NQ-CURVE \"   1\"; PRODUCT \"P1      \"");
}

TEST(NqCurveCheckTexts, TooFewSpecificationsKeepsItsSevenBlanks) {
  Column c = base();
  curves(c, {5});
  c.check();
  EXPECT_EQ(lines_of(c, 8400)[2], "      (OTHER THAN STEAMS FROM DECANTERS) PLUS       PUMPAROUNDS.");
}

}  // namespace
