// Three-phase and decanter checks of the input check: a table of three-phase columns with the
// findings each must give (and only those), their levels, and the texts that carry a stage, a
// stream or a decanter name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/support/param_name.h"
#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
using kdx::test::Column;

namespace {

// A quiet three-phase column is changed by one table row, checked, and its messages from 7650 to
// 7810 are compared with the row's list, order and repeats included. The helpers write straight
// into the column's arrays, so a row must add the products and ranges its decanters need, or other
// findings join the list. Two further tests read message texts and show that another algorithm
// skips these checks. M marks a real value as not given.
constexpr Real M = 1e35;
// The two lists lie twenty words apart, so a twenty-first range would run the first into the
// second.
constexpr Int kTray1 = 3900, kTray2 = 3920;

// L2-STAGES ranges (TRAY1, TRAY2).
void l2_stages(Column& c, std::vector<std::pair<Int, Int>> ranges) {
  // A second call replaces the ranges, because the count is set and not raised. Rows that call
  // this lose the 1 to 10 range of base().
  c.I(216) = kTray1;
  c.I(217) = kTray2;
  c.I(220) = static_cast<Int>(ranges.size());
  for (size_t r = 0; r < ranges.size(); ++r) {
    c.I(kTray1 + static_cast<Int>(r)) = ranges[r].first;
    c.I(kTray2 + static_cast<Int>(r)) = ranges[r].second;
  }
}

// A decanter on stage s with its L1-SPEC and L2-SPEC; the fixture's lists hold three entries.
Int decanter(Column& c, Int s, Real l1 = 0.5, Real l2 = 1.0) {
  // The count is raised first, so d starts at 1 and d - 1 is the offset in every list.
  Int d = ++c.I(intv::DEC_COUNT);
  c.I(Column::DEC + d - 1) = s;
  // List numbers start at 50 and each step is three words, so a list begins 3 * (number - 50)
  // words after DEC.
  c.R(Column::DEC + 3 * (intv::DEC_L1_SPEC - 50) + d - 1) = l1;
  c.R(Column::DEC + 3 * (intv::DEC_L2_SPEC - 50) + d - 1) = l2;
  return d;
}

// The draw stages and the second list lie five words apart, so a sixth pumparound would overwrite
// the second list.
void pumparound_from(Column& c, Int draw) {
  Int p = ++c.I(intv::NPA);
  c.I(Column::PA + p - 1) = draw;
  c.I(Column::PA + 5 + p - 1) = 3;
}

// A 3-PHASE column without free water, its second liquid possible on every stage and one
// L2-COMPS entry: nothing to report.
Column base() {
  Column c = Column::simple();
  c.I(intv::IALG) = 3;
  c.R(realv::RR) = 2.0;
  // This product flow keeps 7800 away; rows clear it with M to bring that finding out.
  c.R(realv::D) = 0.01;
  c.I(49) = 1;
  l2_stages(c, {{1, 10}});
  return c;
}

struct Case {
  const char* label;
  std::function<void(Column&)> input;
  std::vector<Int> findings;
};

class ThreePhaseChecks : public testing::TestWithParam<Case> {};

TEST_P(ThreePhaseChecks, GiveTheirFindings) {
  Column c = base();
  GetParam().input(c);
  c.check();
  std::vector<Int> got;
  // Messages outside these numbers do not fail a row. Both ends belong to the range, since rows
  // expect 7650 and 7810.
  for (const auto* m : c.between(7650, 7810)) {
    got.push_back(m->number);
    EXPECT_EQ(m->level, m->number == 7750 ? 1 : 2) << m->number;
  }
  EXPECT_EQ(got, GetParam().findings);
}

const Case kCases[] = {
    {"nothing to report", [](Column&) {}, {}},
    {"neither L2-STAGES nor L2-COMPS without free water",
     [](Column& c) {
       c.I(220) = 0;
       c.I(49) = 0;
     },
     {7650, 7660}},
    {"free water needs neither",
     [](Column& c) {
       c.I(220) = 0;
       c.I(49) = 0;
       c.blkctl[14] = 1;
     },
     {}},
    {"range ending above its start",
     [](Column& c) {
       l2_stages(c, {{1, 10}, {8, 2}});
       // Without a decanter the reversed range would go unexamined. Stage 3 lies in the range 1 to
       // 10, so 7700 stays away.
       decanter(c, 3);
       c.product(3, 0);
     },
     {7670}},
    {"ranges not examined without decanters", [](Column& c) { l2_stages(c, {{8, 2}}); }, {}},
    {"decanter with only a vapour product from its stage",
     [](Column& c) {
       decanter(c, 3);
       // Phase 1 is vapour and does not meet the decanter's need for a liquid product, phase 0.
       c.product(3, 1, 0.01);
     },
     {7680}},
    {"decanter with a mole flow",
     [](Column& c) {
       Int d = decanter(c, 5);
       c.product(5, 0);
       c.R(Column::DEC + 3 * (intv::DEC_FLOWS - 50) + d - 1) = 0.01;
     },
     {7690}},
    {"decanter outside L2-STAGES",
     [](Column& c) {
       l2_stages(c, {{5, 10}});
       decanter(c, 3);
       c.product(3, 0);
     },
     {7700}},
    {"decanter on a range end",
     [](Column& c) {
       l2_stages(c, {{3, 6}});
       // Stages 3 and 6 are the ends of the range and count as inside it.
       decanter(c, 3);
       c.product(3, 0);
       decanter(c, 6);
       c.product(6, 0);
     },
     {}},
    {"top decanter with an all-vapour distillate",
     [](Column& c) {
       c.I(intv::CONDENSER_CODE) = 2;
       decanter(c, 1);
     },
     {7710}},
    {"top decanter without specifications", [](Column& c) { decanter(c, 1, M, M); }, {7720}},
    {"top decanter with one specification", [](Column& c) { decanter(c, 1, 0.5, M); }, {}},
    {"side decanter without L2-SPEC",
     [](Column& c) {
       // L1-SPEC alone is enough for a decanter on stage 1 but not on a side stage.
       decanter(c, 4, 0.5, M);
       c.product(4, 0);
     },
     {7730}},
    {"decanter liquid product with a flow",
     [](Column& c) {
       decanter(c, 4);
       c.product(4, 0, 0.01);
     },
     {7740}},
    {"two pumparounds from a decanter stage",
     [](Column& c) {
       decanter(c, 4);
       c.product(4, 0);
       // Each pumparound drawn from stage 4 is reported, hence 7750 twice.
       pumparound_from(c, 4);
       pumparound_from(c, 4);
     },
     {7750, 7750}},
    {"L1 stage and component efficiencies", [](Column& c) { c.I(830) = c.I(827) = 1; }, {7760}},
    {"L2 stage and component efficiencies", [](Column& c) { c.I(837) = c.I(834) = 1; }, {7770}},
    {"stage efficiencies with L1 efficiencies",
     [](Column& c) {
       c.I(258) = 1;
       c.I(830) = 1;
     },
     {7780}},
    {"component efficiencies with L2 efficiencies",
     [](Column& c) {
       c.I(255) = 1;
       c.I(834) = 1;
     },
     {7790}},
    {"neither a product flow nor both duties", [](Column& c) { c.R(realv::D) = M; }, {7800}},
    {"both duties without a product flow",
     [](Column& c) {
       c.R(realv::D) = M;
       c.R(realv::RR) = M;
       c.R(realv::Q1) = -1e5;
       c.R(realv::QN) = 1e5;
     },
     {}},
    {"a bottoms flow on the mass basis",
     [](Column& c) {
       c.R(realv::D) = M;
       c.R(78) = 1.0;
     },
     {}},
    {"X-EST without Y-EST", [](Column& c) { c.I(131) = 1; }, {7810}},
    {"Y-EST without X-EST", [](Column& c) { c.I(143) = 2; }, {7810}},
};

// The labels hold spaces and hyphens, which gtest does not accept in a parameter name, so named_by
// supplies the names.
INSTANTIATE_TEST_SUITE_P(InputCheck, ThreePhaseChecks, testing::ValuesIn(kCases),
                         kdx::test::named_by([](const Case& c) { return std::string(c.label); }));

TEST(ThreePhaseCheckTexts, CarryTheStageStreamAndDecanterName) {
  Column c = base();
  // One column gives all three messages: stage 4 lies before the range 5 to 10, L2-SPEC is
  // missing, and the product carries a flow.
  l2_stages(c, {{5, 10}});
  Int d = decanter(c, 4, 0.5, M);
  c.I(Column::DEC + 3 + 2 * (d - 1)) = kdx::pack4("WATE").i;  // names: two words each
  c.I(Column::DEC + 3 + 2 * (d - 1) + 1) = kdx::pack4("R").i;
  c.product(4, 0, 0.01);
  c.check();
  const auto* m7700 = c.find(7700);
  ASSERT_NE(m7700, nullptr);
  EXPECT_EQ(m7700->lines[0], "      DECANTER \"WATER   \" STREAM IS NOT FROM ONE OF THE");
  const auto* m7730 = c.find(7730);
  ASSERT_NE(m7730, nullptr);
  EXPECT_EQ(m7730->lines[1], "      ON \"STAGE=           4\".");
  const auto* m7740 = c.find(7740);
  ASSERT_NE(m7740, nullptr);
  EXPECT_EQ(m7740->lines[0], "      FLOW RATE SPECIFIED FOR STREAM \"P3      \" IN THE PRODUCTS");
}

TEST(ThreePhaseCheckTexts, TwoPhaseColumnsSkipThem) {
  Column c = base();
  c.I(intv::IALG) = 1;
  // Under algorithm 3 these two zero counts give 7650 and 7660.
  c.I(220) = 0;
  c.I(49) = 0;
  c.check();
  EXPECT_FALSE(c.has(7650));
  EXPECT_FALSE(c.has(7660));
}

}  // namespace
