// Which column quantities the two-phase Newton system fixes and which it frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

constexpr Int kStages = 6, kComps = 3, kFeeds = 2;

// A six-stage, three-component column with two feeds (stage 3 liquid, stage 4 vapour-only).
struct RdbsstColumn {
  Real miss = 0.0;
  std::vector<Int> fstage{3, 0}, fvstage{3, 4};
  std::vector<Real> q = std::vector<Real>(kStages, 0.0);
  std::vector<Real> lrate, vrate;
  std::vector<Int> spectype, specactive, owneq;
  std::vector<Real> specval;
  std::vector<Int> varytype, varyloc, varyfirst, varylast, varycomps, varyactive;
  std::vector<Int> duty = std::vector<Int>(kStages, 7), lst = duty, vst = duty;
  std::vector<Int> feed = std::vector<Int>(kFeeds, 7);
  std::vector<Int> eff1 = std::vector<Int>(kStages * kComps, 7), eff2 = eff1, eff3 = eff1, eff4 = eff1;
  std::vector<Int> feedvary = std::vector<Int>(kStages, 0), effvary = feedvary;
  // The column's components in an order of its own: position 1 is simulation component 2.
  std::vector<Int> complist{2, 3, 1};
  Int nofeedvary = 0;
  // Words of each VARY's component list: the column's component count.
  Int listlen = kComps;
  Int saved_nc = TPSR_RD3X1.i(kdx::rd3x1::NC);

  RdbsstColumn() {
    dms::reset(1 << 12);
    // Every record, the heat-loss array's word too: a test before may leave it pointing into its
    // own work area.
    kdx::test::reset_records();
    TPSR_RD3X1.i(kdx::rd3x1::NC) = kComps;
    miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
    lrate.assign(kStages, miss);
    vrate.assign(kStages, miss);
    KDXR_KDXRC4.r(10) = miss;  // no top temperature
    KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.0;    // all-liquid distillate
  }
  // The column's component count is a shared record: later tests find it as it was.
  ~RdbsstColumn() { TPSR_RD3X1.i(kdx::rd3x1::NC) = saved_nc; }
  void spec(Int type, Real value, Int active = 1) {
    spectype.push_back(type);
    specval.push_back(value);
    specactive.push_back(active);
    owneq.push_back(9);
  }
  void vary(Int type, Int loc, Int first = 0, Int last = 0, std::vector<Int> comps = {}) {
    varytype.push_back(type);
    varyloc.push_back(loc);
    varyfirst.push_back(first);
    varylast.push_back(last);
    varyactive.push_back(1);
    comps.resize(size_t(listlen), 0);
    varycomps.insert(varycomps.end(), comps.begin(), comps.end());
  }
  void run() {
    const Int nspec = static_cast<Int>(spectype.size()), nvary = static_cast<Int>(varytype.size());
    RDBSST(kComps, kStages, kFeeds, fstage.data(), fvstage.data(), complist.data(), q.data(), lrate.data(), vrate.data(),
           nspec, spectype.data(), specval.data(), owneq.data(), nvary, varytype.data(), varyloc.data(),
           varyfirst.data(), varylast.data(), varycomps.data(), duty.data(), lst.data(), vst.data(), feed.data(),
           eff1.data(), eff2.data(), eff3.data(), eff4.data(), feedvary.data(), effvary.data(), nofeedvary,
           varyactive.data(), specactive.data());
  }
  static void equations(bool in, bool fresh) {
    KDXR_RDREA8.set(rdrea8::SIMULT, in);
    KDXR_RLUD3I.set(1, fresh);
  }
};

struct PairCase {
  Int code;
  std::vector<int> fixed;  // KDXR_RDREA9 words set to 1
  bool q1, qn;
};

class RdbsstPair : public ::testing::TestWithParam<PairCase> {};

}  // namespace

// The pair code fixes exactly two column quantities; the end duties not fixed are free.
TEST_P(RdbsstPair, FixesTheTwoSpecifiedQuantities) {
  const PairCase& c = GetParam();
  RdbsstColumn col;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = c.code;
  col.run();
  Int fixed = 0;
  for (int w = 1; w <= 6; ++w) {
    const bool want = std::find(c.fixed.begin(), c.fixed.end(), w) != c.fixed.end();
    EXPECT_EQ(KDXR_RDREA9.i(w), want ? 1 : 0) << "word " << w;
    fixed += KDXR_RDREA9.i(w) == 1;
  }
  EXPECT_EQ(col.duty[0], c.q1 ? 1 : -2);
  EXPECT_EQ(col.duty[kStages - 1], c.qn ? 1 : -2);
  EXPECT_EQ(fixed + (c.q1 ? 1 : 0) + (c.qn ? 1 : 0), 2);  // two degrees of freedom of a simple column
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RdbsstPair,
    ::testing::Values(PairCase{1, {1, 3}, false, false}, PairCase{2, {1, 4}, false, false},
                      PairCase{5, {1}, true, false}, PairCase{6, {1}, false, true},
                      PairCase{7, {2, 3}, false, false}, PairCase{10, {2, 6}, false, false},
                      PairCase{13, {3, 4}, false, false}, PairCase{14, {3, 5}, false, false},
                      PairCase{18, {4, 5}, false, false}, PairCase{19, {5, 6}, false, false},
                      PairCase{20, {5}, true, false}, PairCase{21, {5}, false, true},
                      PairCase{22, {}, true, true}),
    [](const ::testing::TestParamInfo<PairCase>& i) { return "Code" + std::to_string(i.param.code); });

TEST(Rdbsst, InteriorDutiesFixedAndGivenSideDrawsMarked) {
  RdbsstColumn col;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 1;
  col.lrate[2] = 5.0;   // stage 3 liquid draw
  col.lrate[3] = 0.0;   // stage 4: zero is no draw
  col.vrate[4] = 2.0;   // stage 5 vapour draw
  col.vrate[5] = 1.0;   // bottom stage vapour draw
  col.lrate[5] = 1.0;   // bottom stage liquid is the bottoms, not a side draw
  col.run();
  for (Int i = 2; i <= kStages - 1; ++i) EXPECT_EQ(col.duty[i - 1], 1) << i;
  EXPECT_EQ(col.lst, (std::vector<Int>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(col.vst, (std::vector<Int>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(col.feed, (std::vector<Int>{0, 0}));
  EXPECT_EQ(col.eff1, std::vector<Int>(kStages * kComps, 0));
  EXPECT_EQ(KDXR_RDREA3.i(1), 0);
}

TEST(Rdbsst, DistillatePhaseFollowsTheVapourFractionInItsBasis) {
  struct Case { Int basis; Real rdv; Int phase; };
  const Real floor = DMS_RGLOB.r(kdx::dmsw::FLOOR);
  for (const Case& c : {Case{1, 1.0, 1}, Case{1, floor, 0}, Case{1, 0.5, 2}, Case{2, 1.0, 1}, Case{0, 0.0, 0},
                        Case{0, 0.3, 2}, Case{5, 0.0, 2}}) {
    RdbsstColumn col;
    KDXR_RDIBAS.i(9) = c.basis;
    KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = c.basis == 0 ? c.rdv : 0.0;
    KDXR_RDRBAS.r(9) = c.basis == 1 ? c.rdv : 0.0;
    KDXR_RDRBAS.r(10) = c.basis == 2 ? c.rdv : 0.0;
    col.run();
    EXPECT_EQ(KDXR_RDREA6.i(rdrea6::KTOP), c.phase) << "basis " << c.basis << " rdv " << c.rdv;
    EXPECT_EQ(KDXR_RDREA9.i(7), 0);
  }
  // A given top temperature leaves the distillate fraction free.
  RdbsstColumn col;
  KDXR_KDXRC4.r(10) = 310.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 1.0;
  col.run();
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::KTOP), 2);
  EXPECT_EQ(KDXR_RDREA9.i(18), 1);
  EXPECT_EQ(KDXR_RDREA9.i(7), -1);
}

// With the design-specification equations in the system, a specification fixes its quantity and
// a VARY on the same quantity, marked afterwards, frees it again.
TEST(Rdbsst, VaryMarkedAfterDesignSpecificationWins) {
  RdbsstColumn col;
  RdbsstColumn::equations(true, true);
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 7;
  col.spec(30, 42.0);    // distillate rate, mole
  col.spec(38, 120.0);   // reflux rate, mass
  col.spec(15, -3.5e6);  // condenser duty
  col.spec(20, 0.99);    // own equation
  col.spec(9, 50.0, 0);  // inactive
  col.vary(32, 0);       // distillate rate, mass
  col.run();
  EXPECT_EQ(KDXR_RDREA9.i(1), -2);
  EXPECT_EQ(KDXR_RDIBAS.i(1), 0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::D), 42.0);
  EXPECT_EQ(KDXR_RDREA9.i(4), 1);
  EXPECT_EQ(KDXR_RDIBAS.i(3), 1);
  EXPECT_EQ(KDXR_RDRBAS.r(5), 120.0);
  EXPECT_EQ(col.duty[0], 1);
  EXPECT_EQ(col.q[0], -3.5e6);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::Q1), -3.5e6);
  EXPECT_EQ(col.owneq, (std::vector<Int>{0, 0, 0, 1, 0}));
}

TEST(Rdbsst, WithoutSpecificationEquationsOnlyThePairCounts) {
  RdbsstColumn col;
  RdbsstColumn::equations(false, false);
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 13;
  constexpr bool sized = std::remove_reference_t<decltype(UU_RDREA2)>::size >= 11;
  if constexpr (sized) UU_RDREA2.i(11) = 777;
  col.spec(9, 42.0);
  col.vary(6, 0);
  col.vary(17, 1);
  col.run();
  EXPECT_EQ(KDXR_RDREA9.i(3), 1);
  EXPECT_EQ(KDXR_RDREA9.i(4), 1);
  EXPECT_EQ(KDXR_RDREA9.i(1), 0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::D), 0.0);
  EXPECT_EQ(col.owneq, (std::vector<Int>{0}));
  EXPECT_EQ(col.feedvary, std::vector<Int>(kStages, 0));
  EXPECT_FALSE(KDXR_RDREA8.on(rdrea8::FEED_VARY));
  if constexpr (sized) {
    EXPECT_EQ(UU_RDREA2.i(2), 777);
  }
}

TEST(Rdbsst, VaryTableFreesItsQuantity) {
  RdbsstColumn col;
  RdbsstColumn::equations(true, true);
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 22;
  col.vary(1, 3);        // liquid draw stage 3
  col.vary(44, 5);       // vapour draw stage 5
  col.vary(3, 2);        // heater duty stage 2
  col.vary(13, 0);       // reboiler duty
  col.vary(63, 4, 5);    // draw-to-feed ratio, vapour phase
  col.vary(63, 2, 2);    // liquid phase
  col.vary(14, 0);       // condenser temperature
  col.vary(27, 0);       // distillate vapour fraction
  col.vary(18, 1);       // no effect here
  col.run();
  EXPECT_EQ(col.lst, (std::vector<Int>{0, -2, -2, 0, 0, 0}));
  EXPECT_EQ(col.vst, (std::vector<Int>{0, 0, 0, -2, -2, 0}));
  EXPECT_EQ(col.duty, (std::vector<Int>{1, -2, 1, 1, 1, -2}));
  EXPECT_EQ(KDXR_RDREA9.i(18), -1);
  EXPECT_EQ(KDXR_RDREA9.i(7), -1);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::KTOP), 2);
}

TEST(Rdbsst, FeedFlowVaryCountsAtTheFeedStageUnlessTheCallerSaysNot) {
  RdbsstColumn col;
  RdbsstColumn::equations(true, true);
  col.vary(17, 1);
  col.vary(17, 2);  // vapour-only feed: its stage comes from the second list
  col.run();
  EXPECT_TRUE(KDXR_RDREA8.on(rdrea8::FEED_VARY));
  EXPECT_EQ(col.feed, (std::vector<Int>{-1, -1}));
  EXPECT_EQ(col.feedvary, (std::vector<Int>{0, 0, 1, 1, 0, 0}));
  col.nofeedvary = -1;
  col.run();
  EXPECT_FALSE(KDXR_RDREA8.on(rdrea8::FEED_VARY));
  EXPECT_EQ(col.feed, (std::vector<Int>{0, 0}));
  EXPECT_EQ(col.feedvary, std::vector<Int>(kStages, 0));
}

// An efficiency VARY is one value over its range: every entry of the range follows one unknown,
// the first listed component's (the column's first component's when none is listed) on the
// first stage. The list holds column positions; the tables are by simulation component.
TEST(Rdbsst, EfficiencyVaryMarksItsStageRange) {
  RdbsstColumn col;
  RdbsstColumn::equations(true, true);
  col.vary(53, 1, 2, 3, {3});  // column position 3 (simulation component 1) only, stages 2-3
  col.vary(53, 0, 5, 5);       // every component, stage 5
  col.run();
  EXPECT_EQ(col.effvary, (std::vector<Int>{0, 1, 0, 0, 1, 0}));
  const std::vector<Int> e1{0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0};
  const std::vector<Int> e2{0, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 5, 5, 5, 0, 0, 0};
  const std::vector<Int> e4{0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 2, 2, 2, 0, 0, 0};
  EXPECT_EQ(col.eff1, e1);
  EXPECT_EQ(col.eff2, e2);
  EXPECT_EQ(col.eff4, e4);
}

// A column carrying fewer components than the simulation (NC 2 of 3: simulation component 2 has
// no flow in the block) gets its VARYs' component lists NC words apart, each VARY's location
// counting its listed entries: the second VARY's list is read where it was written.
TEST(Rdbsst, EfficiencyVaryListsAreColumnComponentsWide) {
  RdbsstColumn col;
  RdbsstColumn::equations(true, true);
  TPSR_RD3X1.i(kdx::rd3x1::NC) = 2;
  col.listlen = 2;
  col.complist = {3, 1};
  col.vary(53, 2, 2, 2, {1, 2});  // both column components, stage 2
  col.vary(53, 1, 4, 5, {2});     // column position 2 (simulation component 1) only, stages 4-5
  col.run();
  EXPECT_EQ(col.effvary, (std::vector<Int>{0, 1, 0, 1, 0, 0}));
  const std::vector<Int> e1{0, 0, 0, -1, 0, -1, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0};
  const std::vector<Int> e4{0, 0, 0, 3, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0};
  EXPECT_EQ(col.eff1, e1);
  EXPECT_EQ(col.eff4, e4);
}

// The counts live in the block's input vector: calling again without the reset (specification
// equations in the system, no fresh start) must not count the same VARYs again.
TEST(Rdbsst, RepeatedCallsGiveTheSameState) {
  RdbsstColumn col;
  RdbsstColumn::equations(true, true);
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 1;
  col.spec(31, 30.0);
  col.vary(17, 1);
  col.vary(53, 0, 2, 4);
  col.vary(6, 0);
  col.run();
  RdbsstColumn::equations(true, false);
  const auto feedvary = col.feedvary, effvary = col.effvary, duty = col.duty, eff1 = col.eff1;
  std::vector<Int> rea9;
  for (int w = 1; w <= 30; ++w) rea9.push_back(KDXR_RDREA9.i(w));
  for (int call = 0; call < 3; ++call) {
    col.run();
    EXPECT_EQ(col.feedvary, feedvary) << call;
    EXPECT_EQ(col.effvary, effvary) << call;
    EXPECT_EQ(col.duty, duty) << call;
    EXPECT_EQ(col.eff1, eff1) << call;
    for (int w = 1; w <= 30; ++w) EXPECT_EQ(KDXR_RDREA9.i(w), rea9[w - 1]) << w;
  }
  EXPECT_EQ(col.feedvary[2], 1);
  EXPECT_EQ(col.effvary[1], 1);
}
