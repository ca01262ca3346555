// The three-phase start on water and 1-butanol (NRTL): the liquid of a node tested for two
// liquids splits into two liquids of equal activities whose amounts close the node's balance;
// a node not tested goes whole to the liquid of its key components; the free-water split takes
// water as the second liquid and stops on a node left without first liquid; the count of
// two-liquid nodes and the decanters calculated apart.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/threephase/strt3x.h"
#include "src/records/records.h"
#include "src/threephase/threephase.h"
#include "tests/support/props_reset.h"

using namespace kdx;

namespace {

constexpr Real kP = 101325.0;

struct Strt3x : ::testing::Test {
  props::Mixture m;
  std::unique_ptr<flash::Thermo> t;
  Int nstg = 3, ndec = 0, nc = 2, status = 9;
  std::vector<Real> x, y, x1, x2, T, tw, P, b1, b2, a1, a2, u;
  std::vector<Int> ll, key = {-1, 0}, state, nodec, sep, comps = {1, 2};

  void SetUp() override { load({"water", "1-butanol"}); }
  void load(const std::vector<std::string>& names) {
    dms::reset(1 << 14);
    std::string error;
    ASSERT_EQ(props::load(names, "NRTL", m, error), props::kOk) << error;
    t = flash::thermo_of(m);
    flash::set_thermo_override(t.get());
    nc = static_cast<Int>(names.size());
    comps.resize(names.size());
    key.assign(names.size(), 0);
    key[0] = -1;  // water
    for (size_t i = 0; i < names.size(); ++i) comps[i] = static_cast<Int>(i) + 1;
    UU_KDXRC1.clear();
    UU_KDXRC2.clear();
    UU_KDXC12.clear();
    UU_KDXC13.clear();
    KDXR_RDELEC.clear();
    KDXR_KDXKLL.clear();
    KDXR_RD3X3.clear();
    KDXR_RD3X4.clear();
  }
  void TearDown() override { flash::set_thermo_override(nullptr); }

  // Nodes with the liquids given (water fraction of each), the LL flag of each, at 355 K.
  void nodes(const std::vector<Real>& water, const std::vector<Int>& flags) {
    x.clear();
    for (Real w : water) x.insert(x.end(), {w, 1.0 - w});
    liquids(x, flags);
  }
  // Nodes with the liquids given (nc fractions each).
  void liquids(const std::vector<Real>& xs, const std::vector<Int>& flags) {
    const Int n = static_cast<Int>(xs.size()) / nc;
    x = xs;
    y = x;
    x1.assign(x.size(), -1.0);
    x2 = x1;
    T.assign(static_cast<size_t>(n), 355.0);
    tw.assign(T.size(), 0.0);
    P.assign(T.size(), kP);
    b1.assign(T.size(), -1.0);
    b2 = b1;
    a1.assign(x.size(), 0.0);
    a2 = a1;
    u = a1;
    ll = flags;
    state.assign(T.size(), 0);
    nodec.assign(T.size(), -1);
    sep.assign(T.size(), 7);
  }
  Strt3xArgs args() {
    Strt3xArgs a;
    a.nstg = nstg;
    a.nc = nc;
    a.ndec = ndec;
    a.x = x.data();
    a.y = y.data();
    a.t = T.data();
    a.tw = tw.data();
    a.p = P.data();
    a.x1 = x1.data();
    a.x2 = x2.data();
    a.b1 = b1.data();
    a.b2 = b2.data();
    a.llflag = ll.data();
    a.alpha1 = a1.data();
    a.alpha2 = a2.data();
    a.complist = comps.data();
    a.key = key.data();
    a.state = state.data();
    a.nodec = nodec.data();
    a.u = u.data();
    a.separate = sep.data();
    a.status = &status;
    return a;
  }
  // Equal activities of every component in both liquids of node k, and the node's balance.
  void expect_split(Int k) {
    const size_t n = static_cast<size_t>(nc), o = n * static_cast<size_t>(k - 1);
    std::vector<double> g1(n), g2(n);
    ASSERT_EQ(m.lngamma(T[k - 1], std::span<const double>(&x1[o], n), g1), props::kOk);
    ASSERT_EQ(m.lngamma(T[k - 1], std::span<const double>(&x2[o], n), g2), props::kOk);
    EXPECT_GT(b1[k - 1], 0.0);
    EXPECT_GT(b2[k - 1], 0.0);
    EXPECT_NEAR(b1[k - 1] + b2[k - 1], 1.0, 1e-12);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(x1[o + i] * std::exp(g1[i]), x2[o + i] * std::exp(g2[i]), 1e-7) << "component " << i;
      EXPECT_NEAR(b1[k - 1] * x1[o + i] + b2[k - 1] * x2[o + i], x[o + i], 1e-10) << "component " << i;
    }
    EXPECT_GT(x2[o], x1[o]);  // water makes the second liquid
    EXPECT_EQ(state[k - 1], 3);
  }
};

// Stage 1 (tested, inside the gap) splits; stage 2 (tested, butanol-rich beyond the gap) stays
// one liquid; stage 3 (not tested, water-rich) goes whole to the second liquid.
TEST_F(Strt3x, SplitsWhereTwoLiquidsExist) {
  nodes({0.6, 0.05, 0.9}, {-1, -1, 0});
  STRT3X(args());
  EXPECT_EQ(status, 0);
  expect_split(1);
  EXPECT_TRUE(b1[1] == 0.0 || b2[1] == 0.0);
  EXPECT_NEAR(b1[1] + b2[1], 1.0, 1e-12);
  EXPECT_EQ(state[1], b2[1] > 0.0 ? 2 : 1);
  EXPECT_EQ(b1[2], 0.0);
  EXPECT_EQ(b2[2], 1.0);
  EXPECT_EQ(state[2], 2);
  EXPECT_EQ(x1[4], x[4]);
  EXPECT_EQ(x2[5], x[5]);
  for (size_t j = 0; j < T.size(); ++j) EXPECT_EQ(tw[j], T[j]);
  EXPECT_EQ(KDXR_RD3X3.i(1), 1);
  for (Int s : sep) EXPECT_EQ(s, 0);  // no decanters
}

// With the key components equal in amount to the rest, the untested node is second liquid.
TEST_F(Strt3x, EqualShareGoesToTheSecondLiquid) {
  nstg = 1;
  nodes({0.5}, {0});
  STRT3X(args());
  EXPECT_EQ(b1[0], 0.0);
  EXPECT_EQ(b2[0], 1.0);
  EXPECT_EQ(state[0], 2);
}

// Free water: the split keeps water as the second liquid; a node of nearly pure water has no
// first liquid and stops the start with -1, the nodes after it untouched.
TEST_F(Strt3x, FreeWaterSplit) {
  UU_KDXC12.set(1, true);
  UU_KDXC13.i(kdx::uufw::WATER) = 1;
  nstg = 2;
  nodes({0.6, 0.3}, {-1, -1});
  STRT3X(args());
  EXPECT_EQ(status, 0);
  expect_split(1);

  nstg = 3;
  nodes({0.6, 0.999, 0.6}, {-1, -1, -1});
  STRT3X(args());
  EXPECT_EQ(status, -1);
  EXPECT_EQ(b1[1], 0.0);
  EXPECT_EQ(b1[2], -1.0);  // never reached
}

// The liquid the three-phase initialisation leaves on every stage: the total liquid of the
// composite feed flash at the vapour fraction D/F (water, butanol and a little methanol at VF 0.2
// and 1.03 bar, three phases). On each stage it splits back into two liquids of equal
// activities.
TEST_F(Strt3x, SplitsTheCompositeFlashLiquid) {
  load({"water", "1-butanol", "methanol"});
  flash::Spec sp;
  sp.kind = flash::Kind::VfP;
  sp.vf = 0.2;
  sp.P = 104080.0;
  sp.phases = 3;
  const flash::Result r = flash::flash(*t, {0.65, 0.30, 0.05}, sp);
  ASSERT_EQ(r.code, flash::OK);
  ASSERT_GT(r.beta2, 0.0);
  std::vector<Real> xs;
  for (int j = 0; j < 3; ++j) xs.insert(xs.end(), r.x.begin(), r.x.end());
  liquids(xs, {-1, -1, -1});
  std::fill(T.begin(), T.end(), r.T);
  std::fill(P.begin(), P.end(), sp.P);
  STRT3X(args());
  EXPECT_EQ(status, 0);
  for (Int k = 1; k <= 3; ++k) expect_split(k);
  EXPECT_EQ(KDXR_RD3X3.i(1), 3);
}

// A stage with a decanter: a decanter specified by a subcooling of exactly 0 with the options of
// its stage is not calculated apart; a temperature specification makes it separate and its two
// liquids count.
TEST_F(Strt3x, DecantersApart) {
  nstg = 2;
  ndec = 1;
  nodes({0.6, 0.6, 0.6}, {-1, -1, -1});
  nodec = {0, -1, -1};  // the decanter of stage 1 is node 3
  std::vector<Int> code = {2};
  std::vector<Real> value = {0.0};
  Strt3xArgs a = args();
  a.tcode = code.data();
  a.tval = value.data();
  STRT3X(a);
  EXPECT_EQ(sep[0], 0);
  EXPECT_EQ(sep[2], 0);
  EXPECT_EQ(KDXR_RD3X3.i(1), 2);  // stages 1 and 2

  code = {1};
  STRT3X(a);
  EXPECT_EQ(sep[0], -1);
  EXPECT_EQ(sep[2], -1);
  EXPECT_EQ(KDXR_RD3X3.i(1), 3);
}

// The outer loop's split repeats the start's at the temperatures the outer step left, without
// its working temperatures or normalisation: equal activities and the balance at 362 K, a
// free-water stage without first liquid stops it with -1, the decanter marking as at the start.
TEST_F(Strt3x, OuterLoopSplitAtNewTemperatures) {
  nodes({0.75, 0.05, 0.9}, {-1, -1, 0});
  STRT3X(args());
  ASSERT_EQ(status, 0);
  const std::vector<Real> x1_start = x1;
  std::fill(T.begin(), T.end(), 362.0);
  std::fill(tw.begin(), tw.end(), -5.0);
  status = 9;
  UPDT3X(args());
  EXPECT_EQ(status, 0);
  expect_split(1);
  EXPECT_NE(x1[0], x1_start[0]);  // the gap narrows as the liquid heats
  EXPECT_EQ(state[2], 2);
  for (Real w : tw) EXPECT_EQ(w, -5.0);
  EXPECT_EQ(KDXR_RD3X3.i(1), 1);

  UU_KDXC12.set(1, true);
  UU_KDXC13.i(kdx::uufw::WATER) = 1;
  nodes({0.6, 0.999, 0.6}, {-1, -1, -1});
  KDXR_RD3X3.i(1) = 42;
  UPDT3X(args());
  EXPECT_EQ(status, -1);
  EXPECT_EQ(b1[1], 0.0);
  EXPECT_EQ(b1[2], -1.0);
  EXPECT_EQ(KDXR_RD3X3.i(1), 42);  // the marking is skipped

  UU_KDXC12.clear();
  nstg = 2;
  ndec = 1;
  nodes({0.6, 0.6, 0.6}, {-1, -1, -1});
  nodec = {0, -1, -1};
  std::vector<Int> code = {1};
  std::vector<Real> value = {0.0};
  Strt3xArgs a = args();
  a.tcode = code.data();
  a.tval = value.data();
  UPDT3X(a);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(sep[0], -1);
  EXPECT_EQ(sep[2], -1);
  EXPECT_EQ(KDXR_RD3X3.i(1), 3);
}

// A node with its own liquid-liquid K-value set splits at that set's K-values (x2/x1), read from
// the set's own block of coefficients (four per component a set), not from another set's.
TEST_F(Strt3x, SplitsByTheNodesOwnExpressionSet) {
  nstg = 1;
  nodes({0.6}, {-1});
  std::vector<Int> kset{2};
  std::vector<Real> coef(static_cast<size_t>(2 * 4 * nc), 0.0);  // set 1: K = 1 for both components
  coef[static_cast<size_t>(4 * nc)] = std::log(5.0);             // set 2: water 5, butanol 0.2
  coef[static_cast<size_t>(4 * nc + 4)] = std::log(0.2);
  Strt3xArgs a = args();
  a.kset = kset.data();
  a.kcoef = coef.data();
  STRT3X(a);
  EXPECT_EQ(status, 0);
  ASSERT_GT(b1[0], 0.0);
  ASSERT_GT(b2[0], 0.0);
  EXPECT_NEAR(x2[0] / x1[0], 5.0, 1e-6);
  EXPECT_NEAR(x2[1] / x1[1], 0.2, 1e-6);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(b1[0] * x1[i] + b2[0] * x2[i], x[i], 1e-10);
}

}  // namespace

// The start's passes that give one-liquid nodes the other liquid's factors: node 1 inside the gap
// gives the two liquids of equal activities at 355 K; node 2 (butanol-rich beyond the gap) and
// node 3 (water-rich beyond it) stay one liquid, their own liquid's factors those of the same run
// without the other liquid's, and their absent liquid's factors those of node 1's conjugate
// liquid: over each component the ratio of the two liquids' factors is the ratio of its activity
// coefficients in the conjugate liquid and in the node's own (ideal gas, so K = gamma Psat / P).
// They count among the nodes with both factors (state 3, U the difference of the reciprocals) but
// not among the two-liquid nodes; a node not tested and a node whose liquid holds no component
// of the other kind get nothing.
TEST_F(Strt3x, OneLiquidNodesGetTheOtherLiquidsFactors) {
  // The local model reads the published properties; they are forgotten however the test ends.
  struct Forget {
    ~Forget() { test::forget_properties(); }
  } forget;
  load({"water", "1-butanol"});
  ASSERT_EQ(props::publish(m), props::kOk);
  nstg = 4;
  nodes({0.6, 0.05, 0.995, 0.05}, {-1, -1, -1, 0});
  STRT3X(args());
  ASSERT_EQ(status, 0);
  const std::vector<Real> alone1 = a1, alone2 = a2;
  const std::vector<Int> alone_state = state;

  nodes({0.6, 0.05, 0.995, 0.05}, {-1, -1, -1, 0});
  Strt3xArgs a = args();
  a.absent = true;
  STRT3X(a);
  ASSERT_EQ(status, 0);
  expect_split(1);
  const std::vector<Real> organic{x1[0], x1[1]}, aqueous{x2[0], x2[1]};
  EXPECT_EQ(KDXR_RD3X3.i(1), 1);
  EXPECT_EQ(state[3], alone_state[3]);  // not tested
  const auto lng = [&](const std::vector<Real>& z) {
    std::vector<double> g(2);
    EXPECT_EQ(m.lngamma(355.0, std::span<const double>(z.data(), 2), g), props::kOk);
    return g;
  };
  for (Int k : {2, 3}) {
    SCOPED_TRACE(k);
    const size_t o = 2 * size_t(k - 1);
    EXPECT_EQ(state[k - 1], 3);
    ASSERT_TRUE(b1[k - 1] == 0.0 || b2[k - 1] == 0.0);
    const bool first = b1[k - 1] > 0.0;
    const std::vector<Real>& present = first ? a1 : a2;
    const std::vector<Real>& absent = first ? a2 : a1;
    const std::vector<Real>& before = first ? alone1 : alone2;
    const std::vector<Real> own{x[o], x[o + 1]};
    // The liquid that forms beside a butanol-rich one is the water-rich one, and the other way.
    const std::vector<double> g_own = lng(own), g_other = lng(own[0] < 0.5 ? aqueous : organic);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_DOUBLE_EQ(present[o + i], before[o + i]);
      EXPECT_NEAR(absent[o + i] / present[o + i], std::exp(g_other[i] - g_own[i]),
                  1e-4 * std::exp(g_other[i] - g_own[i]));
      EXPECT_NEAR(u[o + i], 1.0 / a1[o + i] - 1.0 / a2[o + i], 1e-12 * std::abs(1.0 / a1[o + i]));
    }
  }

  // Without a second liquid's key among the components no other liquid can be made.
  load({"1-butanol", "methanol"});
  ASSERT_EQ(props::publish(m), props::kOk);
  key = {0, 0};
  nstg = 1;
  nodes({0.5}, {-1});
  Strt3xArgs b = args();
  b.absent = true;
  STRT3X(b);
  EXPECT_EQ(status, 0);
  EXPECT_NE(state[0], 3);
}
