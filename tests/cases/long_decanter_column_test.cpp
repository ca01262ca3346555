// A long water-hydrocarbon column with a decanter: the decanter stabiliser made four times as long
// and with four heavier hydrocarbons in its feed (tests/cases/columns/stabiliser-decanter-48x11.toml).
// Under 3-PHASE water gathered on one stage as a lone liquid named the first; the base K-value's
// slope, weighed over the few hydrocarbons dissolved in it, was a tenth of a liquid's, and the next
// bubble point fell to the temperature floor and trapped all the water there (-8 after three outer
// iterations). The column it converges to now is checked against the property system: its
// balances, its final audit, and each stage's liquid split by the engine's own liquid-liquid test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"
#include "engine/uu/uu.h"
#include "tests/support/host_run.h"
#include "tests/support/streams.h"

namespace {

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

// Positions (INTV words) of the REALV profiles: T, P, X, X1, X2, L1, L2.
constexpr int kLongT = 107, kLongP = 108, kLongX = 123, kLongX1 = 124, kLongX2 = 125, kLongL1 = 110, kLongL2 = 111;
constexpr Real kLongD = 33.25 / 3600.0;  // LPG and decanted water, kmol/s

struct LongColumn {
  kdx::test::HostRun r;
  std::vector<kdx::test::StreamFlow> feeds, products;
  bool audited = false;
  Int relation = -1;
  // Per stage: its liquid split by the property system at its own T and P (the lesser liquid's
  // fraction), the column's own fraction, and the water fraction of its second liquid.
  std::vector<Real> split, share, water2;
  std::vector<Real> stable1, stable2;  // the liquids' stability test values
};

const LongColumn& long_column() {
  static LongColumn c = [] {
    LongColumn c;
    auto table =
        toml::parse_file((fs::path(KDX_SOURCE_DIR) / "tests/cases/columns/stabiliser-decanter-48x11.toml").string());
    kdx::test::run_column(table, c.r, 1e-5);
    if (c.r.status != 0) return c;
    const Int nc = c.r.b.ncomp;
    for (Int h : c.r.b.inlets) c.feeds.push_back(kdx::test::read_stream(h, nc));
    for (Int h : c.r.b.outlets) c.products.push_back(kdx::test::read_stream(h, nc));
    c.audited = UU_KDXAUD.on(kdx::uuaud::AUDITED);
    c.relation = UU_KDXAUD.i(kdx::uuaud::RELATION);
    const kdx::flash::Thermo* thermo = kdx::flash::current_thermo();
    if (!thermo) return c;
    const size_t m = static_cast<size_t>(nc);
    for (Int j = 1; j <= c.r.nstg(); ++j) {
      std::vector<Real> x(m), x1(m), x2(m), w;
      for (Int i = 1; i <= nc; ++i) {
        x[size_t(i - 1)] = c.r.comp(kLongX, i, j);
        x1[size_t(i - 1)] = c.r.comp(kLongX1, i, j);
        x2[size_t(i - 1)] = c.r.comp(kLongX2, i, j);
      }
      const Real t = c.r.stage(kLongT, j), p = c.r.stage(kLongP, j);
      const kdx::flash::Result f = kdx::flash::liquid_split(*thermo, x, t, p);
      c.split.push_back(f.code == kdx::flash::OK ? std::min(f.beta1, f.beta2) : -1.0);
      const Real l1 = c.r.stage(kLongL1, j), l2 = c.r.stage(kLongL2, j);
      c.share.push_back(l1 + l2 > 0.0 ? std::min(l1, l2) / (l1 + l2) : -1.0);
      c.water2.push_back(x2[m - 1]);
      c.stable1.push_back(kdx::flash::liquid_stability(*thermo, t, p, x1, w));
      c.stable2.push_back(l2 > 0.0 ? kdx::flash::liquid_stability(*thermo, t, p, x2, w) : 0.0);
    }
    return c;
  }();
  return c;
}

TEST(LongDecanterColumn, ThreePhaseConvergesAndPassesItsAudit) {
  const LongColumn& c = long_column();
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  EXPECT_EQ(c.r.nstg(), 48);
  // A column of 48 stages and 11 components is audited as a short one is.
  EXPECT_TRUE(c.audited);
  EXPECT_EQ(c.relation, 0);
}

TEST(LongDecanterColumn, EveryComponentLeavesAsItCameAndTheDistillateIsMet) {
  const LongColumn& c = long_column();
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_EQ(c.feeds.size(), 1u);
  ASSERT_EQ(c.products.size(), 3u);  // LPG, decanted water, naphtha
  for (size_t i = 0; i < c.feeds[0].comp.size(); ++i) {
    Real out = 0.0;
    for (const auto& p : c.products) out += p.comp[i];
    EXPECT_NEAR(out, c.feeds[0].comp[i], 1e-6 * c.feeds[0].total) << "component " << i + 1;
  }
  EXPECT_NEAR(c.products[0].total + c.products[1].total, kLongD, 1e-6 * kLongD);
  // Propane goes overhead, the decane to the bottoms.
  EXPECT_GT(c.products[0].comp[0], 0.99 * c.feeds[0].comp[0]);
  EXPECT_GT(c.products[2].comp[9], 0.999 * c.feeds[0].comp[9]);
}

// Each stage's liquid, split by the property system at the stage's temperature and pressure,
// parts as the column parts it: a second liquid of water on the upper rectifying stages, one
// liquid elsewhere and in the condenser (the LPG holds its water dissolved: the decanter draws
// none). Each liquid the column reports is itself stable, to the column's tolerance: a liquid
// that could split again would show a tangent-plane distance of order 1e-2.
TEST(LongDecanterColumn, EachStageHoldsTheLiquidsItsLiquidSplitsInto) {
  const LongColumn& c = long_column();
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_EQ(c.split.size(), size_t(c.r.nstg()));
  Int two = 0;
  for (size_t k = 0; k < c.split.size(); ++k) {
    SCOPED_TRACE("stage " + std::to_string(k + 1));
    ASSERT_GE(c.split[k], 0.0);
    EXPECT_NEAR(std::max(c.share[k], 0.0), c.split[k], 2e-3 * c.split[k] + 2e-5);
    EXPECT_GE(c.stable1[k], -1e-4);
    EXPECT_GE(c.stable2[k], -1e-4);
    if (c.share[k] <= 0.0) continue;
    ++two;
    EXPECT_GT(c.water2[k], 0.999);
  }
  EXPECT_GE(two, 10);
  EXPECT_EQ(c.share[0], 0.0);
  EXPECT_NEAR(c.products[1].total, 0.0, 1e-12);
}

}  // namespace
