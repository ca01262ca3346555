// Pumparound and decanter liquid-return checks of the input check: a table of inputs with the
// findings each must give (and only those), and the texts of the messages with their numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/param_name.h"
#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
using kdx::test::Column;

namespace {

// One pumparound: lists of the fixture hold five entries each, at PA + 5 x (word - 802).
struct Pa {
  // A reference to the caller's column, so a Pa must not outlive it. p is the 1-based number of
  // the pumparound.
  Column& c;
  Int p;
  // Entry p of the list for word w: word 803 of pumparound 2 is at PA + 5 + 1. A sixth pumparound
  // would run into the list of the next word.
  Int& i(int w) { return c.I(Column::PA + 5 * (w - 802) + p - 1); }
  Real& r(int w) { return c.R(Column::PA + 5 * (w - 802) + p - 1); }
};

// Adds a pumparound with its stages and draw type but no flow, duty, temperature or heat stream.
// The caller sets those through the returned Pa, so a bare call is an underspecified pumparound.
Pa pumparound(Column& c, Int draw, Int ret, Int drawoff, Int phase = 0) {
  Int p = ++c.I(intv::NPA);
  Pa a{c, p};
  a.i(intv::PA_DRAW_STAGES) = draw;
  a.i(intv::PA_RETURN_STAGES) = ret;
  a.i(intv::PA_CONVENTIONS) = 1;
  a.i(intv::PA_PHASES) = phase;
  a.i(intv::PA_NPHASE) = 2;
  a.i(intv::PA_DRAWOFF) = drawoff;
  return a;
}

// kPartial and kVapour have the same value but fill different arguments of pumparound: the
// draw-off type and the phase.
constexpr Int kTotal = 0, kPartial = 1, kVapour = 1;

// A decanter on stage s with its L1-SPEC and L2-SPEC (1e35: not given).
void decanter(Column& c, Int s, Real l1 = 0.5, Real l2 = 1e35) {
  // The lists hold three entries a word, counted from word 50, so a column can take three
  // decanters. By default L1-SPEC is given and L2-SPEC is missing.
  Int d = ++c.I(intv::DEC_COUNT);
  c.I(Column::DEC + d - 1) = s;
  c.R(Column::DEC + 3 * (intv::DEC_L1_SPEC - 50) + d - 1) = l1;
  c.R(Column::DEC + 3 * (intv::DEC_L2_SPEC - 50) + d - 1) = l2;
}

// Return fractions of the decanter liquid on stage s, one return entry per fraction.
void returns(Column& c, int count_word, int fraction_word, Int s, std::vector<Real> fractions) {
  const Int nstg = c.I(intv::NSTG);
  const Int at = fraction_word == intv::L1_RFRAC ? 3800 : 3850;
  c.I(fraction_word) = at;
  c.I(count_word) = static_cast<Int>(fractions.size());
  // The fractions are stored return by return, each covering the stages of the column. With 10
  // stages, the second L1 fraction of stage 2 goes to 3800 + 10 + 1 = 3811. L2 starts at 3850,
  // which leaves each liquid five returns of ten stages.
  for (size_t h = 0; h < fractions.size(); ++h) c.R(at + static_cast<Int>(h) * nstg + s - 1) = fractions[h];
}

// Only numbers are listed, because the test expects level 1 for whatever it finds in the range.
struct Zudl03PumparoundsCase {
  const char* label;
  std::function<void(Column&)> input;
  std::vector<Int> findings;
};

Column base_zudl03pumparounds() {
  Column c = Column::simple();  // total condenser: the completion makes RDV 0
  c.R(realv::RR) = 2.0;
  c.R(realv::D) = 0.01;
  return c;
}

class PumparoundChecks : public testing::TestWithParam<Zudl03PumparoundsCase> {};

TEST_P(PumparoundChecks, GiveTheirFindingsAtLevelOne) {
  Column c = base_zudl03pumparounds();
  GetParam().input(c);
  c.check();
  std::vector<Int> got;
  // Limits the comparison to the pumparound and return findings, both end numbers included; a
  // finding outside the range does not fail a case.
  for (const auto* m : c.between(8260, 8390)) {
    got.push_back(m->number);
    EXPECT_EQ(m->level, 1) << m->number;
  }
  EXPECT_EQ(got, GetParam().findings);
}

// The first rows fix the counting rule. A total draw needs one heat specification and a partial
// draw two, one of which may be its flow. A heat stream can fill the place of the missing one, but
// on a partial draw it does not replace both.
const Zudl03PumparoundsCase kZudl03PumparoundsCases[] = {
    {"total draw with a duty", [](Column& c) { pumparound(c, 5, 3, kTotal).r(intv::PA_DUTY) = -1e5; }, {}},
    {"total draw with only a heat stream", [](Column& c) { pumparound(c, 5, 3, kTotal).i(intv::PA_HEAT_STREAMS) = 7; },
     {}},
    {"total draw with a heat stream and a temperature",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kTotal);
       // The temperature alone would be enough; the heat stream beside it does not count as one
       // specification too many.
       a.i(intv::PA_HEAT_STREAMS) = 7;
       a.r(intv::PA_TEMP) = 320.0;
     },
     {}},
    {"total draw without a specification", [](Column& c) { pumparound(c, 5, 3, kTotal); }, {8290}},
    {"total draw with temperature and temperature change",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kTotal);
       // One input, two findings: two specifications where a total draw takes one, and a
       // temperature paired with a temperature change.
       a.r(intv::PA_TEMP) = 320.0;
       a.r(intv::PA_DELT) = 10.0;
     },
     {8300, 8330}},
    {"total draw with a flow",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kTotal);
       a.r(intv::PA_FLOWS) = 0.01;
       // The duty completes the total draw, so the flow that does not belong there is the sole
       // finding.
       a.r(intv::PA_DUTY) = -1e5;
     },
     {8280}},
    {"partial draw with flows on two bases",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kPartial);
       a.r(intv::PA_FLOWS) = 0.01;
       // The next word is the flow on another basis. Both flows count as one specification and the
       // duty is the second, so the count is right and 8270 stands alone.
       a.r(intv::PA_FLOWS + 1) = 0.5;
       a.r(intv::PA_DUTY) = -1e5;
     },
     {8270}},
    {"partial draw with a flow and a duty",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kPartial);
       a.r(intv::PA_FLOWS) = 0.01;
       a.r(intv::PA_DUTY) = -1e5;
     },
     {}},
    {"partial draw with only a flow", [](Column& c) { pumparound(c, 5, 3, kPartial).r(intv::PA_FLOWS) = 0.01; },
     {8310}},
    {"partial draw with a flow and a heat stream",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kPartial);
       a.r(intv::PA_FLOWS) = 0.01;
       a.i(intv::PA_HEAT_STREAMS) = 7;
     },
     {}},
    {"partial draw with a heat stream alone", [](Column& c) { pumparound(c, 5, 3, kPartial).i(intv::PA_HEAT_STREAMS) = 7; },
     {8310}},
    {"partial draw with three specifications",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kPartial);
       a.r(intv::PA_FLOWS) = 0.01;
       a.r(intv::PA_DUTY) = -1e5;
       a.r(intv::PA_TEMP) = 320.0;
     },
     {8320}},
    {"vapour fraction on a one-phase draw",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kTotal);
       a.i(intv::PA_NPHASE) = 1;
       a.r(intv::PA_VFRAC) = 0.5;
       // The temperature already satisfies the total draw, and the added vapour fraction gives
       // 8260 without a finding about the number of specifications.
       a.r(intv::PA_TEMP) = 320.0;
     },
     {8260}},
    {"liquid total draw from a total condenser with a reflux ratio",
     [](Column& c) { pumparound(c, 1, 3, kTotal).r(intv::PA_DUTY) = -1e5; }, {8334, 8335}},
    {"liquid total draw from a partial condenser with a reflux flow on the mass basis",
     [](Column& c) {
       c.I(intv::CONDENSER_CODE) = 2;
       // Takes out the reflux ratio of the base so that the reflux flow in word 72 is what
       // conflicts with the total draw. Condenser code 2 is not a total condenser, which is why
       // 8334 of the case before is absent.
       c.R(realv::RR) = 1e35;
       c.R(72) = 2.0;
       pumparound(c, 1, 3, kTotal).r(intv::PA_DUTY) = -1e5;
     },
     {8335}},
    {"vapour total draw from the bottom with a boil-up ratio",
     [](Column& c) {
       // A total vapour draw from bottom stage 10 leaves nothing for a boil-up ratio to describe.
       // Here the heat is put in, so the duty is positive.
       c.R(realv::BR) = 1.5;
       pumparound(c, 10, 8, kTotal, kVapour).r(intv::PA_DUTY) = 1e5;
     },
     {8336}},
    {"vapour draw from a total condenser",
     [](Column& c) {
       // Flow and duty complete the partial draw; what remains is a vapour draw on stage 1 under a
       // total condenser.
       Pa a = pumparound(c, 1, 3, kPartial, kVapour);
       a.r(intv::PA_FLOWS) = 0.01;
       a.r(intv::PA_DUTY) = -1e5;
     },
     {8337}},
    {"decanter return on a two-phase column",
     [](Column& c) {
       Pa a = pumparound(c, 5, 3, kTotal);
       a.r(intv::PA_DUTY) = -1e5;
       // Convention 4 returns the liquid to a decanter. This case and the next three go through
       // its conditions in turn: a three-phase column, a decanter at all, and a decanter on the
       // return stage 3.
       a.i(intv::PA_CONVENTIONS) = 4;
     },
     {8331}},
    {"decanter return without decanters",
     [](Column& c) {
       c.I(intv::IALG) = 3;
       Pa a = pumparound(c, 5, 3, kTotal);
       a.r(intv::PA_DUTY) = -1e5;
       a.i(intv::PA_CONVENTIONS) = 4;
     },
     {8332}},
    {"decanter return to a stage without one",
     [](Column& c) {
       c.I(intv::IALG) = 3;
       decanter(c, 2);
       Pa a = pumparound(c, 5, 3, kTotal);
       a.r(intv::PA_DUTY) = -1e5;
       a.i(intv::PA_CONVENTIONS) = 4;
     },
     {8333}},
    {"decanter return to the decanter stage",
     [](Column& c) {
       c.I(intv::IALG) = 3;
       decanter(c, 3);
       Pa a = pumparound(c, 5, 3, kTotal);
       a.r(intv::PA_DUTY) = -1e5;
       a.i(intv::PA_CONVENTIONS) = 4;
     },
     {}},
    {"liquid draw beside a total liquid product of its stage",
     [](Column& c) {
       // Product phase 4 without a flow takes the whole liquid of stage 5, so nothing is left for
       // the pumparound. In the next case the pumparound draws vapour and does not compete.
       c.product(5, 4, 1e35);
       pumparound(c, 5, 3, kTotal).r(intv::PA_DUTY) = -1e5;
     },
     {8338}},
    {"vapour draw beside a total liquid product of its stage",
     [](Column& c) {
       c.product(5, 4, 1e35);
       pumparound(c, 5, 3, kTotal, kVapour).r(intv::PA_DUTY) = -1e5;
     },
     {}},
    {"L1 returns on a stage without a decanter",
     [](Column& c) { returns(c, intv::L1_RETURN_COUNT, intv::L1_RFRAC, 4, {1.0}); }, {8340}},
    {"L1 returns from a decanter without L1-SPEC",
     [](Column& c) {
       // Reverses the defaults of decanter(): L1-SPEC missing, L2-SPEC given.
       decanter(c, 2, 1e35, 0.5);
       returns(c, intv::L1_RETURN_COUNT, intv::L1_RFRAC, 2, {1.0});
     },
     {8350}},
    {"L1 return fractions short of one",
     [](Column& c) {
       decanter(c, 2);
       // The sum is 0.9, too far from one. The next case sums to 1.0005 and passes, so the two pin
       // the tolerance between 0.0005 and 0.1.
       returns(c, intv::L1_RETURN_COUNT, intv::L1_RFRAC, 2, {0.4, 0.5});
     },
     {8360}},
    {"L1 return fractions within the tolerance of one",
     [](Column& c) {
       decanter(c, 2);
       returns(c, intv::L1_RETURN_COUNT, intv::L1_RFRAC, 2, {0.4, 0.6005});
     },
     {}},
    {"L2 returns on a stage without a decanter",
     [](Column& c) { returns(c, intv::L2_RETURN_COUNT, intv::L2_RFRAC, 4, {1.0}); }, {8370}},
    {"L2 returns from a decanter without L2-SPEC and short of one",
     [](Column& c) {
       // decanter() leaves L2-SPEC missing by default and the single fraction is 0.7, so both
       // rules are broken and both are reported.
       decanter(c, 2);
       returns(c, intv::L2_RETURN_COUNT, intv::L2_RFRAC, 2, {0.7});
     },
     {8380, 8390}},
};

INSTANTIATE_TEST_SUITE_P(InputCheck, PumparoundChecks, testing::ValuesIn(kZudl03PumparoundsCases),
                         kdx::test::named_by([](const Zudl03PumparoundsCase& c) { return std::string(c.label); }));

// Gives an empty list for a number that was not reported, so the comparison fails without a null
// pointer being followed.
std::vector<std::string> lines_of_zudl03pumparounds(const Column& c, Int number) {
  const auto* m = c.find(number);
  return m ? m->lines : std::vector<std::string>{};
}

TEST(PumparoundCheckTexts, NumberTheItemInFourColumns) {
  Column c = base_zudl03pumparounds();
  // A correct first pumparound, there so that the faulty one is number 2 and the text shows the
  // item's own number, not a constant 1.
  pumparound(c, 5, 3, kTotal).r(intv::PA_DUTY) = -1e5;
  Pa a = pumparound(c, 6, 3, kPartial);  // pumparound 2: flows on two bases, nothing else
  a.r(intv::PA_FLOWS) = 0.01;
  a.r(intv::PA_FLOWS + 2) = 0.001;
  // Stage 7 has no decanter, which adds 8340 and shows a stage number in the same four-column
  // form.
  returns(c, intv::L1_RETURN_COUNT, intv::L1_RFRAC, 7, {1.0});
  c.check();
  EXPECT_EQ(lines_of_zudl03pumparounds(c, 8270),
            (std::vector<std::string>{"      MULTIPLE \"BASIS-FLOW: SPECIFICATION IS NOT ALLOWED FOR PUMPAROUND    2."}));
  EXPECT_EQ(lines_of_zudl03pumparounds(c, 8340), (std::vector<std::string>{"      L1-RETURN SPECIFIED FOR STAGE    7 BUT NO DECANTER ENTERED",
                                                         "      FOR THIS STAGE."}));
  EXPECT_EQ(c.count(8270), 1);
  EXPECT_TRUE(c.has(8310));  // two flows count as one specification: one short of the two a partial draw needs
}

}  // namespace
