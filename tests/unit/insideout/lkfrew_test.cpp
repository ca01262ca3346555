// Component balances by stripping factors: Kremser absorbers and strippers, caps, free water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/uu/uu.h"
#include "src/insideout/strip.h"
#include "tests/unit/insideout/harness.h"
#include "tests/support/param_name.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

// One column of n stages, nc components, feeds on the listed stages.
struct LkfrewColumn {
  Int n, nc;
  std::vector<Int> fed;
  Mat feed, alpha, l, v;
  IV nofeed;
  Vec rl, rv, s, ftot, w1, w2, w3, cap, t, tstar, dummy;
  LkfrewColumn(Int n_, Int nc_, std::vector<Int> fed_)
      : n(n_), nc(nc_), fed(fed_), feed(nc_, static_cast<Int>(fed_.size())), alpha(nc_, n_, 1.0), l(nc_, n_),
        v(nc_, n_), nofeed(n_, -1), rl(n_, 1.0), rv(n_, 1.0), s(n_, 1.0), ftot(nc_), w1(n_), w2(n_), w3(n_),
        cap(n_, 1e30), t(n_, 350.0), tstar(n_, 350.0), dummy(n_) {
    for (Int k : fed) nofeed(k) = 0;
  }
  void solve() {
    Int p = n * nc, nfs = static_cast<Int>(fed.size());
    LKFREW(n, nc, p, nfs, feed.view(), nofeed.view(), rl.view(), rv.view(), dummy.view(), s.view(),
           alpha.view(), ftot.view(), l.view(), v.view(), w1.view(), w2.view(), w3.view(), dummy.view(),
           cap.view(), t.view(), tstar.view());
  }
};

struct KremserCase {
  Int n;
  Real sf;  // stripping factor K V / L of every stage
};

class Kremser : public ::testing::TestWithParam<KremserCase> {};

// Gas with one mole of solute enters under the bottom stage (a feed of stage n); the lean
// liquid enters at the top. The top gas carries (A - 1)/(A^(n+1) - 1) of it, A = 1/S.
TEST_P(Kremser, AbsorberTopGasFollowsKremser) {
  fresh_store();
  const auto c = GetParam();
  LkfrewColumn col(c.n, 1, {c.n});
  col.feed(1, 1) = 1.0;
  for (Int j = 1; j <= c.n; ++j) col.s(j) = c.sf;
  col.solve();
  EXPECT_NEAR(col.v(1, 1), kremser_unrecovered(1.0 / c.sf, c.n), 1e-12);
  EXPECT_NEAR(col.v(1, 1) + col.l(1, c.n), 1.0, 1e-12);
  EXPECT_EQ(UU_KDXC11.r(kdx::uufw::FWP), 0.0);
}

// Liquid with one mole of solute enters the top stage; stripping gas from below carries none.
// The bottom liquid keeps (S - 1)/(S^(n+1) - 1) of it.
TEST_P(Kremser, StripperBottomLiquidFollowsKremser) {
  fresh_store();
  const auto c = GetParam();
  LkfrewColumn col(c.n, 1, {1});
  col.feed(1, 1) = 1.0;
  for (Int j = 1; j <= c.n; ++j) col.s(j) = c.sf;
  col.solve();
  EXPECT_NEAR(col.l(1, c.n), kremser_unrecovered(c.sf, c.n), 1e-12);
  EXPECT_NEAR(col.v(1, 1) + col.l(1, c.n), 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Columns, Kremser,
                         ::testing::Values(KremserCase{1, 0.5}, KremserCase{3, 0.8}, KremserCase{6, 1.4},
                                           KremserCase{10, 0.25}, KremserCase{20, 1.0},
                                           KremserCase{40, 2.5}),
                         kdx::test::named_by([](const KremserCase& c) {
                           return std::to_string(c.n) + " stages S " + kdx::test::decimal(c.sf);
                         }));

// One component, one mole of it fed on stage `fed` of n, its stripping factor s_top over stages
// 1 to `top` and s_bottom below, every liquid capped at `cap`: trapped between the sections when
// s_top < 1 < s_bottom. Solved.
LkfrewColumn lkfrew_trapped_column(Int n, Int fed, Int top, Real s_top, Real s_bottom, Real cap = 1e30) {
  LkfrewColumn col(n, 1, {fed});
  col.feed(1, 1) = 1.0;
  for (Int j = 1; j <= n; ++j) {
    col.s(j) = j <= top ? s_top : s_bottom;
    col.cap(j) = cap;
  }
  col.solve();
  return col;
}

// A component trapped between the sections of a long column: its stripping factors stay at 0.5
// over the sixty stages at the top (the vapour is absorbed) and at 2 below (the liquid is
// stripped), the feed in the lower section. It leaves where the leak is easier, through the
// sixty absorbing stages rather than the hundred stripping ones, by a ratio of about 2^40; the
// balance closes, and a change of the factors at round-off moves the split by as little.
TEST(Lkfrew, TrappedComponentLeavesThroughTheShorterSection) {
  fresh_store();
  const Int n = 160;
  auto split = [&](Real scale) {
    LkfrewColumn col = lkfrew_trapped_column(n, 100, 60, 0.5 * scale, 2.0 * scale);
    EXPECT_NEAR(col.v(1, 1) + col.l(1, n), 1.0, 1e-9);
    return col.l(1, n);
  };
  const Real bottom = split(1.0);
  EXPECT_LT(bottom, 1e-9);
  EXPECT_NEAR(split(1.0 + 1e-12), bottom, 1e-9);
}

// Side draws: the overall component balance closes with the draws at RL and RV.
TEST(Lkfrew, SideDrawsCloseTheBalance) {
  fresh_store();
  LkfrewColumn col(8, 3, {1, 4, 8});
  const Real f[3][3] = {{0.3, 0.2, 0.1}, {1.0, 0.5, 0.2}, {0.0, 0.4, 0.9}};
  for (Int k = 1; k <= 3; ++k)
    for (Int i = 1; i <= 3; ++i) col.feed(i, k) = f[k - 1][i - 1];
  for (Int j = 1; j <= 8; ++j) {
    col.s(j) = 0.6 + 0.1 * j;
    col.alpha(1, j) = 3.0;
    col.alpha(2, j) = 1.0;
    col.alpha(3, j) = 0.4;
  }
  col.rl(3) = 1.2;
  col.rv(6) = 1.3;
  col.solve();
  for (Int i = 1; i <= 3; ++i) {
    Real in = 0;
    for (Int k = 1; k <= 3; ++k) in += col.feed(i, k);
    const Real out = col.v(i, 1) + (col.rl(1) - 1.0) * col.l(i, 1) + col.l(i, 8) + 0.2 * col.l(i, 3) +
                     0.3 * col.v(i, 6);
    EXPECT_NEAR(out, in, 1e-12 * in) << "component " << i;
    for (Int j = 1; j <= 8; ++j) EXPECT_NEAR(col.v(i, j), col.alpha(i, j) * col.s(j) * col.l(i, j), 1e-14);
  }
}

TEST(Lkfrew, ComponentWithoutFeedHasNoFlow) {
  fresh_store();
  LkfrewColumn col(5, 2, {3});
  col.feed(1, 1) = 2.0;
  col.solve();
  for (Int j = 1; j <= 5; ++j) {
    EXPECT_EQ(col.l(2, j), 0.0);
    EXPECT_EQ(col.v(2, j), 0.0);
  }
}

// A capped liquid is held at its cap; the stages above keep the balance's own flows, so the
// products still add up to the feed.
TEST(Lkfrew, CapHoldsLiquidAndStagesAboveKeepTheBalance) {
  fresh_store();
  LkfrewColumn col(4, 1, {4});
  col.feed(1, 1) = 10.0;
  for (Int j = 1; j <= 4; ++j) col.s(j) = 0.5;
  col.solve();
  const Real uncapped[4] = {col.l(1, 1), col.l(1, 2), col.l(1, 3), col.l(1, 4)};
  col.cap(3) = 0.5 * uncapped[2];
  col.solve();
  EXPECT_DOUBLE_EQ(col.l(1, 3), col.cap(3));
  EXPECT_DOUBLE_EQ(col.v(1, 3), col.s(3) * col.cap(3));
  // Stages 1, 2 and 4 as without the cap: the recursion carries the uncapped stage-3 flow.
  for (Int j : {1, 2, 4}) EXPECT_NEAR(col.l(1, j), uncapped[j - 1], 1e-14 * uncapped[j - 1]) << "stage " << j;
  EXPECT_NEAR(col.v(1, 1) + col.l(1, 4), 10.0, 1e-12);
  // Stage 2 from the back substitution l(2) = b(2) + a(2) u(3), u(3) the balance's own flow.
  const Real s = 0.5;
  Real d1 = 1.0 + s, a1 = s / d1, d2 = (d1 - 1.0) * s / d1 + 1.0, a2 = s / d2;
  EXPECT_NEAR(col.l(1, 2), a2 * uncapped[2], 1e-14);
  EXPECT_NEAR(col.l(1, 1), a1 * col.l(1, 2), 1e-14);
}

// A component trapped between the sections of a long column, its flow in the middle over 1e10
// times its feed, under caps as the component balance sets them (twice a stage liquid of 3): the
// stored flows stay at or below the caps, and its products still close its balance, split as
// the uncapped balance splits them. Carrying the capped flow up instead left the top product at
// 1e-13 of the feed and 8 % of the feed lost from the balance.
TEST(Lkfrew, TrappedComponentAtItsCapsStillClosesItsBalance) {
  fresh_store();
  const Int n = 120;
  LkfrewColumn free = lkfrew_trapped_column(n, 60, 60, 0.6, 1.6),
               capped = lkfrew_trapped_column(n, 60, 60, 0.6, 1.6, 6.0);
  Real peak = 0;
  Int held = 0;
  for (Int j = 1; j <= n; ++j) {
    peak = std::max(peak, free.l(1, j));
    EXPECT_LE(capped.l(1, j), 6.0) << "stage " << j;
    held += capped.l(1, j) == 6.0 ? 1 : 0;
  }
  EXPECT_GT(peak, 1e10);
  EXPECT_GT(held, 40);
  const Real top = capped.v(1, 1), bottom = capped.l(1, n);
  EXPECT_NEAR(top + bottom, 1.0, 1e-9);
  EXPECT_NEAR(top, free.v(1, 1), 1e-9);
  EXPECT_NEAR(bottom, free.l(1, n), 1e-9);
  EXPECT_GT(top, 0.01);
  EXPECT_GT(bottom, 0.01);
}

// A trap whose balance would climb past the range of a real: every flow stays finite and within
// its cap (the recursion goes on from the capped flow there).
TEST(Lkfrew, TrapPastTheRangeOfARealStaysFinite) {
  fresh_store();
  const Int n = 400;
  LkfrewColumn col = lkfrew_trapped_column(n, 200, 200, 0.02, 50.0, 6.0);
  for (Int j = 1; j <= n; ++j) {
    ASSERT_TRUE(std::isfinite(col.l(1, j))) << "stage " << j;
    ASSERT_TRUE(std::isfinite(col.v(1, j))) << "stage " << j;
    EXPECT_GE(col.l(1, j), 0.0);
    EXPECT_LE(col.l(1, j), 6.0);
  }
}

// Free water: a top-stage water fraction under 1/G decants nothing.
TEST(Lkfrew, FreeWaterBelowSaturationChangesNothing) {
  fresh_store();
  LkfrewColumn col(5, 2, {3});
  col.feed(1, 1) = 1.0;
  col.feed(2, 1) = 0.01;
  col.ftot(2) = 0.01;
  for (Int j = 1; j <= 5; ++j) col.alpha(2, j) = 0.5;
  col.solve();
  std::vector<Real> plain = col.l.d;
  UU_KDXC12.set(1, true);
  UU_KDXC13.i(kdx::uufw::WATER) = 2;
  UU_KDXC11.r(1) = std::log(20.0);  // G = 20 at T*: the liquid holds 5 % water
  UU_KDXC11.r(7) = 0.5;
  col.solve();
  EXPECT_EQ(col.l.d, plain);
  EXPECT_EQ(UU_KDXC11.r(kdx::uufw::FWR), 0.0);
  EXPECT_EQ(UU_KDXC11.r(kdx::uufw::FWP), 0.0);
  EXPECT_FALSE(UU_KDXC12.on(2));
}

// Above saturation the free water is decanted: the top liquid holds exactly its dissolved
// share, the water balance closes with the free-water product, and the reflux returns r_w of it.
TEST(Lkfrew, FreeWaterDecantClosesTheWaterBalance) {
  fresh_store();
  LkfrewColumn col(6, 2, {4});
  col.feed(1, 1) = 1.0;
  col.feed(2, 1) = 0.6;
  col.ftot(2) = 0.6;
  for (Int j = 1; j <= 6; ++j) {
    col.s(j) = 1.2;
    col.alpha(1, j) = 1.0;
    col.alpha(2, j) = 2.5;
  }
  UU_KDXC12.set(1, true);
  UU_KDXC13.i(kdx::uufw::WATER) = 2;
  UU_KDXC11.r(1) = std::log(50.0);
  UU_KDXC11.r(7) = 0.25;
  col.solve();
  ASSERT_TRUE(UU_KDXC12.on(2));
  const Real q = UU_KDXC11.r(kdx::uufw::FWP);
  EXPECT_GT(q, 0.0);
  EXPECT_NEAR(UU_KDXC11.r(kdx::uufw::FWR), 0.25 * q, 1e-15);
  EXPECT_NEAR(col.l(2, 1), col.l(1, 1) / (50.0 - 1.0), 1e-14);
  EXPECT_NEAR(col.v(2, 1) + q + col.l(2, 6), 0.6, 1e-12);
  EXPECT_LE(q, 0.6);
}

TEST(Lkfrew, FreeWaterWithWaterOnlyDissolvesNothing) {
  fresh_store();
  LkfrewColumn col(4, 1, {2});
  col.feed(1, 1) = 1.0;
  col.ftot(1) = 1.0;
  for (Int j = 1; j <= 4; ++j) col.s(j) = 0.5;
  UU_KDXC12.set(1, true);
  UU_KDXC13.i(kdx::uufw::WATER) = 1;
  UU_KDXC11.r(1) = std::log(10.0);
  col.solve();
  ASSERT_TRUE(UU_KDXC12.on(2));
  EXPECT_EQ(col.l(1, 1), 0.0);
  EXPECT_NEAR(col.v(1, 1) + UU_KDXC11.r(kdx::uufw::FWP) + col.l(1, 4), 1.0, 1e-12);
}

TEST(Lkfrew, NoComponentsWritesOnlyTheFreeWaterWords) {
  fresh_store();
  UU_KDXC11.r(kdx::uufw::FWR) = UU_KDXC11.r(kdx::uufw::FWP) = 7.0;
  UU_KDXC12.set(2, true);
  LkfrewColumn col(3, 0, {});
  col.solve();
  EXPECT_EQ(UU_KDXC11.r(kdx::uufw::FWR), 0.0);
  EXPECT_EQ(UU_KDXC11.r(kdx::uufw::FWP), 0.0);
  EXPECT_FALSE(UU_KDXC12.on(2));
}

// A finite-difference Jacobian's perturbed points resume the base point's eliminations below
// the first stage whose factor or draw ratio moved: each must give the flows of a whole solve to
// the bit, and anything else moved (a feed, a volatility, a cap) must make the call eliminate
// afresh. The column: 60 stages, a light, a middle and a trapped component (factors 0.5 over the
// top 40 stages, where the pivots' excess takes over, and 2 below), feeds on stages 10 and 30,
// a liquid draw on 45 and a vapour draw on 50; optionally the middle one is free water decanted
// at the top.
struct ResumeCase {
  const char* name;
  char what;  // 'S' stripping factor, 'L' liquid draw ratio, 'V' vapour draw ratio, 'F' feed,
              // 'A' volatility, 'C' cap, 'T' the factors of the stage and of stage 52, '-' nothing
  Int stage;
  Int resumed;  // the stage the call must resume at
  bool water;
};

class LkfrewResume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(LkfrewResume, PerturbedPointMatchesAWholeSolveToTheBit) {
  const auto c = GetParam();
  fresh_store();
  struct Off {
    ~Off() { lkfrew_keep(LkfrewKeep::Off); }
  } const off;
  const Int n = 60;
  LkfrewColumn col(n, 3, {10, 30});
  const Real f[2][3] = {{1.0, 0.5, 0.2}, {0.3, 0.6, 0.4}};
  for (Int k = 1; k <= 2; ++k)
    for (Int i = 1; i <= 3; ++i) col.feed(i, k) = f[k - 1][i - 1];
  for (Int j = 1; j <= n; ++j) {
    col.s(j) = 0.8 + 0.005 * j;
    col.alpha(1, j) = 2.5;
    col.alpha(2, j) = 1.1;
    col.alpha(3, j) = (j <= 40 ? 0.5 : 2.0) / col.s(j);
  }
  col.rl(45) = 1.2;
  col.rv(50) = 1.3;
  for (Int i = 1; i <= 3; ++i) col.ftot(i) = f[0][i - 1] + f[1][i - 1];
  if (c.water) {
    UU_KDXC12.set(1, true);
    UU_KDXC13.i(kdx::uufw::WATER) = 2;
    UU_KDXC11.r(1) = std::log(50.0);
    UU_KDXC11.r(7) = 0.25;
  }
  lkfrew_keep(LkfrewKeep::Record);
  col.solve();
  if (c.water) {
    ASSERT_TRUE(UU_KDXC12.on(2)) << "the case must decant";
  }
  lkfrew_keep(LkfrewKeep::Reuse);
  const auto move = [&](Int j, Real by) {
    switch (c.what) {
      case 'S': col.s(j) *= by; break;
      case 'T': col.s(j) *= by, col.s(52) *= by; break;
      case 'L': col.rl(j) *= by; break;
      case 'V': col.rv(j) *= by; break;
      case 'F': col.feed(2, 2) *= by; break;
      case 'A': col.alpha(1, j) *= by; break;
      case 'C': col.cap(j) *= by; break;
      default: break;
    }
  };
  struct Result {
    std::vector<Real> l, v, w1, w2, w3;
    Real fwp, fwr;
    bool decanted;
  };
  const auto result = [&] {
    return Result{col.l.d, col.v.d, col.w1.d, col.w2.d, col.w3.d, UU_KDXC11.r(kdx::uufw::FWP),
                  UU_KDXC11.r(kdx::uufw::FWR), UU_KDXC12.on(2)};
  };
  const auto whole = [&] {
    lkfrew_keep(LkfrewKeep::Off);
    const std::vector<Real> l0 = col.l.d, v0 = col.v.d;
    col.solve();
    const Result r = result();
    col.l.d = l0, col.v.d = v0;
    return r;
  };
  const auto expect_same = [](const Result& a, const Result& b) {
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(a.w1, b.w1);
    EXPECT_EQ(a.w2, b.w2);
    EXPECT_EQ(a.w3, b.w3);
    EXPECT_EQ(a.fwp, b.fwp);
    EXPECT_EQ(a.fwr, b.fwr);
    EXPECT_EQ(a.decanted, b.decanted);
  };
  const LkfrewColumn base = col;
  move(c.stage, 1.001);
  const LkfrewColumn moved = col;
  col.solve();
  EXPECT_EQ(lkfrew_resumed_at(), c.resumed);
  const Result resumed = result();
  // The kept eliminations are the base point's still: a second perturbed point, the first one's
  // change undone, resumes from them as well.
  col = base;
  col.s(n - 7) *= 0.999;
  col.solve();
  EXPECT_EQ(lkfrew_resumed_at(), n - 7);
  const Result second = result();
  expect_same(second, whole());
  col = moved;
  expect_same(resumed, whole());
}

INSTANTIATE_TEST_SUITE_P(
    Points, LkfrewResume,
    ::testing::Values(ResumeCase{"factor_of_the_top_stage", 'S', 1, 1, false},
                      ResumeCase{"factor_of_stage_2", 'S', 2, 2, false},
                      ResumeCase{"factor_above_the_first_feed", 'S', 9, 9, false},
                      ResumeCase{"factor_on_a_feed_stage", 'S', 30, 30, false},
                      ResumeCase{"factor_where_the_excess_has_taken_over", 'S', 39, 39, false},
                      ResumeCase{"factor_of_the_bottom_stage", 'S', 60, 60, false},
                      ResumeCase{"factors_of_two_stages", 'T', 12, 12, false},
                      ResumeCase{"liquid_draw_ratio", 'L', 45, 45, false},
                      ResumeCase{"vapour_draw_ratio", 'V', 50, 50, false},
                      ResumeCase{"nothing_moved", '-', 20, 61, false},
                      ResumeCase{"a_feed_moved", 'F', 30, 1, false},
                      ResumeCase{"a_volatility_moved", 'A', 50, 1, false},
                      ResumeCase{"a_cap_moved", 'C', 45, 1, false},
                      ResumeCase{"factor_with_free_water_decanted", 'S', 20, 20, true},
                      ResumeCase{"top_factor_with_free_water_decanted", 'S', 1, 1, true}),
    kdx::test::named_by([](const ResumeCase& c) { return std::string(c.name); }));

}  // namespace

namespace {
// The harness swaps in its own ideal-gas enthalpies; every test ends with the property library's
// again, so that tests of other folders run in the same process see the engine's.
class RestoreIdealGas : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { kdx::insideout::set_ideal_gas_source(nullptr); }
};
const bool kRestoreRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreIdealGas);
  return true;
}();
}  // namespace

// The elimination in excess with the draw ratios' excess over 1 formed once for all components
// (RatioExcess) repeats the one that forms it at every stage to the bit: a trapped component
// (factors 0.5 above stage 40, 2 below, so the excess takes over), side draws on most stages and
// three feeds, resumed at several stages.
TEST(LkfrewRatioExcess, FormedOnceMatchesFormedAtEveryStageToTheBit) {
  constexpr Int n = 60;
  Mat feed(1, 3);
  feed(1, 1) = 0.3, feed(1, 2) = 1.7, feed(1, 3) = 0.25;
  IV nofeed(n, -1);
  nofeed(5) = nofeed(30) = nofeed(52) = 0;
  Vec rl(n, 1.0), rv(n, 1.0), a(n), rv1(n), rl1(n);
  for (Int j = 1; j <= n; ++j) {
    a(j) = j <= 40 ? 0.5 + 1e-3 * std::sin(j) : 2.0 + 1e-2 * std::cos(j);
    // Draws of a few parts in 10^9 above, where the excess falls to that size and takes over.
    const Real draw = j <= 40 ? 1e-8 : 1.0;
    if (j % 3 != 0) rl(j) = 1.0 + draw * 0.1 / j;
    if (j % 4 != 1) rv(j) = 1.0 + draw * 0.37 / (j + 2);
    rv1(j) = rv(j) - 1.0, rl1(j) = rl(j) - 1.0;
  }
  const insideout::RatioExcess given{rv1.d.data(), rl1.d.data()};
  for (Int first : {1, 2, 6, 31, 45, 60}) {
    SCOPED_TRACE(first);
    Vec c1(n), g1(n), c2(n), g2(n), d(n), e(n), d2(n), e2(n);
    insideout::FeedWalk fw1{feed.view(), nofeed.view()}, fw2{feed.view(), nofeed.view()};
    insideout::eliminate_in_excess(n, 1, rl.view(), rv.view(), a.view(), c1.view(), g1.view(), &fw1,
                                   insideout::ExcessPivots{d.view(), e.view()});
    if (first == 1) {
      insideout::eliminate_in_excess(n, 1, rl.view(), rv.view(), a.view(), c2.view(), g2.view(), &fw2,
                                     insideout::ExcessPivots{d2.view(), e2.view()}, given);
    } else {
      Int fed_above = 0;
      for (Int j = 1; j < first; ++j) {
        if (nofeed(j) == 0) ++fed_above;
        c2(j) = c1(j), g2(j) = g1(j);
      }
      insideout::FeedWalk resumed{feed.view(), nofeed.view(), fed_above};
      insideout::eliminate_in_excess_from(n, 1, first, d(first - 1), e(first - 1), rl.view(), rv.view(), a.view(),
                                          c2.view(), g2.view(), &resumed,
                                          insideout::ExcessPivots{d2.view(), e2.view()}, given);
    }
    Int small = 0;
    for (Int j = 1; j <= n; ++j) {
      if (j < n) {
        EXPECT_EQ(c2(j), c1(j)) << j;
      }
      EXPECT_EQ(g2(j), g1(j)) << j;
      if (j >= first) {
        EXPECT_EQ(d2(j), d(j)) << j;
        EXPECT_EQ(e2(j), e(j)) << j;
      }
      if (e(j) < 1e-6) ++small;
    }
    EXPECT_GT(small, 5);  // the excess took over where the draws are small
  }
}
