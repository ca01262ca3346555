// A column whose middle stages isomerise n-butane to isobutane at a fixed conversion of the
// n-butane entering each stage (examples/butane-isomerisation.toml). Checked from the converged
// profiles alone: every stage's component balance closes with an extent equal to the conversion
// times the stage's n-butane inflow; the column's component and mass balances close with those
// extents; the energy balance closes with enthalpies referred to the elements, so the duties
// carry the heat of reaction (the ideal-gas heats of formation of the two butanes differ).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/props/ppbase.h"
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
constexpr Real kConv = 0.1;

struct Stream {
  std::vector<Real> comp;
  Real total = 0, enthalpy = 0, mw = 0;
};

struct Solved {
  Int status = 0, n = 0, nc = 0;
  std::vector<Real> T, L, V, Q;
  std::vector<std::vector<Real>> x, y;
  std::vector<Stream> feeds, products;
  std::string messages;
};

Solved solve() {
  auto table = toml::parse_file((kSource / "examples/butane-isomerisation.toml").string());
  Solved s;
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-8);
  s.status = r.status, s.messages = r.messages;
  if (s.status == -1 || s.status == -2) return s;
  const kdx::host::Block& b = r.b;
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

// The extent of stage j as the conversion defines it.
Real extent(const Solved& s, Int j) { return j >= kFirst && j <= kLast ? kConv * inflow(s, kButane, j) : 0.0; }

// The example solved once for every check.
const Solved& column() {
  static const Solved s = solve();
  return s;
}

TEST(ReactiveColumn, StageBalancesCloseWithTheConversionExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  const Real ftot = s.feeds[0].total;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = extent(s, j);
    for (Int i = 1; i <= s.nc; ++i) {
      const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
      // The condenser's liquid profile is its reflux: the distillate leaves beside it, and no
      // vapour leaves a total condenser.
      Real out = s.L[size_t(j - 1)] * s.x[size_t(j - 1)][size_t(i - 1)];
      if (j > 1) out += s.V[size_t(j - 1)] * s.y[size_t(j - 1)][size_t(i - 1)];
      if (j == 1) out += s.products[0].comp[size_t(i - 1)];
      EXPECT_NEAR(inflow(s, i, j) - out + nu * xi, 0.0, 1e-7 * ftot) << "stage " << j << " component " << i;
    }
  }
  // The reaction ran where it was asked to, and only there.
  Real total = 0;
  for (Int j = kFirst; j <= kLast; ++j) total += extent(s, j);
  EXPECT_GT(total, 0.05 * s.feeds[0].comp[size_t(kButane - 1)]);
}

TEST(ReactiveColumn, ColumnBalancesCloseWithTheExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  Real min = 0, mout = 0;
  for (Int i = 1; i <= s.nc; ++i) {
    const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
    Real out = 0;
    for (const Stream& p : s.products) out += p.comp[size_t(i - 1)];
    const Real in = s.feeds[0].comp[size_t(i - 1)];
    EXPECT_NEAR(in - out + nu * total, 0.0, 1e-7 * s.feeds[0].total) << "component " << i;
  }
  // Isomers weigh alike: the products carry the feed's mass.
  for (const Stream& p : s.products) mout += p.total * p.mw;
  min = s.feeds[0].total * s.feeds[0].mw;
  EXPECT_NEAR(mout, min, 1e-7 * min);
  // No isobutane in the feed: all of it was made on the reactive stages.
  EXPECT_EQ(s.feeds[0].comp[size_t(kIso - 1)], 0.0);
}

TEST(ReactiveColumn, DutiesCarryTheHeatOfReaction) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real q = 0;
  for (Real d : s.Q) q += d;
  Real hin = s.feeds[0].enthalpy, hout = 0;
  for (const Stream& p : s.products) hout += p.enthalpy;
  EXPECT_NEAR(hin + q - hout, 0.0, 1e-6 * std::fabs(q));
  // Heats of formation: the ideal-gas enthalpies at 298.15 K.
  const Int n = s.nc, idx[3] = {1, 2, 3}, one = 1, zero = 0;
  const Real t298 = 298.15, y[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
  Real hf[3] = {}, hmix = 0;
  kdx::Word w[12] = {};
  Int st = 0;
  PPBASE_IDLGAS(&t298, y, &n, idx, &zero, &zero, &one, &w[0], &w[1], &zero, &w[2], &w[3], hf, &w[4], &w[5], &w[6],
                &w[7], &w[8], &hmix, &w[9], &w[10], &w[11], &w[11], &w[11], &st);
  ASSERT_EQ(st, 0);
  const Real dhr = hf[kIso - 1] - hf[kButane - 1];
  EXPECT_LT(dhr, -1.0e6);  // isomerisation to the branched isomer gives heat
  // Without the heats of formation the same streams leave a balance off by the reaction's heat.
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  Real fin = 0, fout = 0;
  for (Int i = 1; i <= n; ++i) {
    fin += s.feeds[0].comp[size_t(i - 1)] * hf[i - 1];
    for (const Stream& p : s.products) fout += p.comp[size_t(i - 1)] * hf[i - 1];
  }
  EXPECT_NEAR((hin - fin) + q - (hout - fout), total * dhr, 1e-6 * std::fabs(q) + 1e-9 * std::fabs(total * dhr));
}

}  // namespace
