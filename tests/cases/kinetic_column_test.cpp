// A column whose middle stages isomerise n-butane to isobutane at a rate k(T) x hold-up x the
// n-butane mole fraction of the stage's liquid (examples/butane-isomerisation-kinetic.toml).
// Checked from the converged profiles alone: on every reactive stage the extent the balances
// carry equals the rate law evaluated here at the stage's temperature and liquid, with the
// hold-up of the input; stage, column component and mass balances close with those extents; the
// energy balance closes with enthalpies referred to the elements, so the duties carry the heat
// of reaction. The same column with a liquid residence time instead: the hold-up is the stage's
// liquid flow times that time.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "engine/streams/shs.h"
#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kSource = KDX_SOURCE_DIR;
// INTV words holding the REALV positions of the stage temperature, liquid and vapour flow, duty
// and the liquid and vapour mole fractions.
constexpr int kT = 107, kL = 839, kV = 840, kQ = 113, kX = 123, kY = 126;
constexpr Int kIso = 1, kButane = 2;  // component order of the file
constexpr Int kFeedStage = 6, kFirst = 4, kLast = 8;
// The rate law and hold-up of the file: k0 (1/s), E (J/kmol), liquid hold-up (kmol).
constexpr Real kK0 = 50.0, kE = 3.0e7, kHold = 2.0;
constexpr Real kTime = 60.0;  // s, the residence-time variant

struct Stream {
  std::vector<Real> comp;
  Real total = 0, enthalpy = 0, mw = 0;
};

struct Solved {
  bool timed = false;
  Int status = 0, n = 0, nc = 0;
  Real R = 0;
  std::vector<Real> T, L, V, Q;
  std::vector<std::vector<Real>> x, y;
  std::vector<Stream> feeds, products;
  std::string messages;
};

Solved solve(bool timed) {
  auto table = toml::parse_file((kSource / "examples/butane-isomerisation-kinetic.toml").string());
  Solved s;
  s.timed = timed;
  if (timed) table["COLUMN"].as_table()->erase("HOLD-UP");
  if (timed)
    table["COLUMN"].as_table()->insert_or_assign(
        "RES-TIME", toml::array{toml::table{{"STAGE1", 4}, {"STAGE2", 8}, {"LIQUID", kTime}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-8);
  s.status = r.status, s.messages = r.messages;
  if (s.status == -1 || s.status == -2) return s;
  const kdx::host::Block& b = r.b;
  s.R = PPUTL_PPGLOB.r(3);
  s.n = r.nstg();
  s.nc = b.ncomp;
  for (Int j = 1; j <= s.n; ++j) {
    s.T.push_back(r.stage(kT, j)), s.L.push_back(r.stage(kL, j)), s.V.push_back(r.stage(kV, j));
    s.Q.push_back(r.stage(kQ, j));
    std::vector<Real> xj, yj;
    for (Int i = 1; i <= s.nc; ++i) xj.push_back(r.comp(kX, i, j)), yj.push_back(r.comp(kY, i, j));
    s.x.push_back(xj), s.y.push_back(yj);
  }
  auto stream = [&](Int handle) {
    const Int off = SHS_LOCATS(&handle);
    Stream p;
    for (Int i = 1; i <= s.nc; ++i) p.comp.push_back(kdx::dms::plex(off + i - 1).r);
    p.total = kdx::dms::plex(off + s.nc).r;
    p.mw = kdx::dms::plex(off + s.nc + 8).r;
    p.enthalpy = p.total * kdx::dms::plex(off + s.nc + 3).r * p.mw;
    return p;
  };
  for (size_t k = 0; k + size_t(b.nqin) < b.inlets.size(); ++k) s.feeds.push_back(stream(b.inlets[k]));
  for (size_t k = 0; k + size_t(b.nqout) < b.outlets.size(); ++k) s.products.push_back(stream(b.outlets[k]));
  return s;
}

// Component i entering stage j from its neighbours and the feed.
Real inflow(const Solved& s, Int i, Int j) {
  Real a = 0;
  if (j > 1) a += s.L[size_t(j - 2)] * s.x[size_t(j - 2)][size_t(i - 1)];
  if (j < s.n) a += s.V[size_t(j)] * s.y[size_t(j)][size_t(i - 1)];
  if (j == kFeedStage) a += s.feeds[0].comp[size_t(i - 1)];
  return a;
}

// The extent of stage j from the rate law, at the stage's own temperature and liquid.
Real extent(const Solved& s, Int j) {
  if (j < kFirst || j > kLast) return 0.0;
  const Real T = s.T[size_t(j - 1)];
  const Real hold = s.timed ? s.L[size_t(j - 1)] * kTime : kHold;
  return kK0 * std::exp(-kE / (s.R * T)) * hold * s.x[size_t(j - 1)][size_t(kButane - 1)];
}

struct KineticColumn : ::testing::TestWithParam<bool> {
  // The column solved once for every check of its variant.
  const Solved& column() const {
    if (GetParam()) {
      static const Solved timed = solve(true);
      return timed;
    }
    static const Solved held = solve(false);
    return held;
  }
};

TEST_P(KineticColumn, StageBalancesCloseWithTheRateLawExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  const Real ftot = s.feeds[0].total;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = extent(s, j);
    for (Int i = 1; i <= s.nc; ++i) {
      const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
      // The condenser's liquid profile is its reflux: the distillate leaves beside it.
      Real out = s.L[size_t(j - 1)] * s.x[size_t(j - 1)][size_t(i - 1)];
      if (j > 1) out += s.V[size_t(j - 1)] * s.y[size_t(j - 1)][size_t(i - 1)];
      if (j == 1) out += s.products[0].comp[size_t(i - 1)];
      EXPECT_NEAR(inflow(s, i, j) - out + nu * xi, 0.0, 1e-7 * ftot) << "stage " << j << " component " << i;
    }
  }
  // The reaction ran on every reactive stage and made a real share of the product.
  Real total = 0;
  for (Int j = kFirst; j <= kLast; ++j) {
    EXPECT_GT(extent(s, j), 1e-3 * ftot) << "stage " << j;
    total += extent(s, j);
  }
  EXPECT_GT(total, 0.05 * s.feeds[0].comp[size_t(kButane - 1)]);
}

TEST_P(KineticColumn, ColumnBalancesCloseWithTheExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  for (Int i = 1; i <= s.nc; ++i) {
    const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
    Real out = 0;
    for (const Stream& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(s.feeds[0].comp[size_t(i - 1)] - out + nu * total, 0.0, 1e-7 * s.feeds[0].total)
        << "component " << i;
  }
  // Isomers weigh alike: the products carry the feed's mass.
  Real mout = 0;
  for (const Stream& p : s.products) mout += p.total * p.mw;
  const Real min = s.feeds[0].total * s.feeds[0].mw;
  EXPECT_NEAR(mout, min, 1e-7 * min);
}

TEST_P(KineticColumn, DutiesCarryTheHeatOfReaction) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real q = 0;
  for (Real d : s.Q) q += d;
  Real hin = s.feeds[0].enthalpy, hout = 0;
  for (const Stream& p : s.products) hout += p.enthalpy;
  EXPECT_NEAR(hin + q - hout, 0.0, 1e-6 * std::fabs(q));
  // Without the heats of formation the same streams leave a balance off by the reaction's heat.
  const Int n = s.nc, idx[3] = {1, 2, 3}, one = 1, zero = 0;
  const Real t298 = 298.15, y[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
  Real hf[3] = {}, hmix = 0;
  kdx::Word w[12] = {};
  Int st = 0;
  PPBASE_IDLGAS(&t298, y, &n, idx, &zero, &zero, &one, &w[0], &w[1], &zero, &w[2], &w[3], hf, &w[4], &w[5], &w[6],
                &w[7], &w[8], &hmix, &w[9], &w[10], &w[11], &w[11], &w[11], &st);
  ASSERT_EQ(st, 0);
  const Real dhr = hf[kIso - 1] - hf[kButane - 1];
  Real total = 0, fin = 0, fout = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  for (Int i = 1; i <= n; ++i) {
    fin += s.feeds[0].comp[size_t(i - 1)] * hf[i - 1];
    for (const Stream& p : s.products) fout += p.comp[size_t(i - 1)] * hf[i - 1];
  }
  EXPECT_NEAR((hin - fin) + q - (hout - fout), total * dhr, 1e-6 * std::fabs(q) + 1e-9 * std::fabs(total * dhr));
}

INSTANTIATE_TEST_SUITE_P(Holdup, KineticColumn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ResidenceTime" : "HoldUp"; });

}  // namespace
