// The split of the column feeds into the liquid and vapour parts that enter their stages: flashed
// feeds close their component and enthalpy balances and leave parts in phase equilibrium at the
// flash temperature; feeds that are not flashed enter whole in their phase; negative feeds are
// reported; the derivatives of the parts against central differences of the split itself (along
// the enthalpy and along the temperature, with and without the pressure direction); the status
// of a failed flash survives later flashes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/feeds/feed_split.h"
#include "src/records/records.h"
#include "tests/unit/profiles/flash_store.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

// The outputs of the split that the Newton rows use: each part's component flows and enthalpy
// flow, for one feed.
struct Parts {
  std::vector<Real> l, v;
  Real ql = 0, qv = 0;
};

class FeedSplit : public proftest::IdealMixture {
 protected:
  Int nc = 3, nf = 0, ns = 3;
  std::vector<Int> opt, ids, sl, sv, flash, nx{0}, ty{1}, sid;
  std::vector<Real> p, f, z, vf, xf, yf, hl, hv, h, fb, tf, loc{0.0}, wrk;
  std::vector<Real> d[12];

  void SetUp() override {
    start({"BENZENE", "TOLUENE", "O-XYLENE"});
    Int len = mix_.nc() + 9, hd = 0, off = 0;
    DMS_ALLOCR(&len, &hd, &off);
    KDXR_RDSDUM.i(1) = off;
    KDXR_RDCALS.i(2) = 1;
    TPSR_RD3X1.i(rd3x1::NC) = nc, KDXR_RDNSLD.i(words::NCTOT) = nc;
    UU_KDXRC7.r(15) = 1e-9;  // the flash tolerance rests on its floor
    rfdfls_reset(), rfdqfl_reset();
    opt.assign(size_t(6 * ns), 0);
    ids = {1, 2, 3};
    p.assign(size_t(ns), 101325.0);
  }
  // A feed of flow F and fractions zz to stage s (as the liquid stage; 0 to the vapour stage),
  // flashed or of the given vapour fraction, molar enthalpy hh.
  void feed(Real F, std::vector<Real> zz, Int s, bool flashed, Real vfrac, Real hh, const char* id = "FEED") {
    ++nf;
    f.push_back(F), h.push_back(hh), vf.push_back(vfrac), tf.push_back(380.0);
    for (Real q : zz) z.push_back(q);
    sl.push_back(s > 0 ? s : 0), sv.push_back(s > 0 ? s : -s), flash.push_back(flashed ? -1 : 0);
    sid.push_back(pack4(id).i), sid.push_back(pack4(std::to_string(nf)).i);
    TPSR_RDR3X1.i(rdr3x1::NFEED) = nf;
  }
  template <class T>
  static Vec1<T> vec(std::vector<T>& a) { return Vec1<T>(a.data(), Int(a.size())); }
  void run(Int mode, Real pert = 1e-6) {
    const size_t m = size_t(nc * nf);
    xf.assign(m, -1.0), yf.assign(m, -1.0), hl.assign(size_t(nf), -1.0), hv.assign(size_t(nf), -1.0);
    fb.assign(size_t(nf), 0.0), wrk.assign(size_t(nc), 0.0);
    const size_t a = size_t(nc * nc * nf), b = size_t(nc * nf), c = size_t(nf);
    const size_t sizes[12] = {a, b, b, a, b, b, b, c, c, b, c, c};
    for (int k = 0; k < 12; ++k) d[k].assign(sizes[k], -7.0);
    RFDFLS(vec(opt), vec(ids), vec(p), vec(f), vec(z), vec(sl), vec(sv), vec(vf), vec(xf), vec(yf), vec(hl), vec(hv),
           vec(h), vec(flash), d[0].data(), d[1].data(), d[2].data(), d[3].data(), d[4].data(), d[5].data(),
           d[6].data(), d[7].data(), d[8].data(), d[9].data(), d[10].data(), d[11].data(), vec(nx), vec(ty), vec(loc),
           vec(wrk), &DMS_PLEX[DMS_STWKWK.i(stwk::IAREA) - 1], &DMS_PLEX[DMS_STWKWK.i(stwk::RAREA) - 1], pert, mode,
           vec(fb), vec(tf), vec(sid));
  }
  Parts parts(Int i) {
    Parts r;
    const Real L = (1.0 - vf[size_t(i - 1)]) * fb[size_t(i - 1)], V = vf[size_t(i - 1)] * fb[size_t(i - 1)];
    for (Int k = 1; k <= nc; ++k) {
      r.l.push_back(L * xf[size_t((i - 1) * nc + k - 1)]);
      r.v.push_back(V * yf[size_t((i - 1) * nc + k - 1)]);
    }
    r.ql = L * hl[size_t(i - 1)], r.qv = V * hv[size_t(i - 1)];
    return r;
  }
  // Molar enthalpy of a phase of the mixture.
  Real enthalpy(props::Phase ph, Real T, const std::vector<Real>& x) const {
    Real hh = 0;
    EXPECT_EQ(mix_.enthalpy(ph, T, 101325.0, x, hh), props::kOk);
    return hh;
  }
  // Bubble temperature of liquid x at one atmosphere (Raoult), by bisection.
  Real bubble(const std::vector<Real>& x) const {
    Real lo = 250, hi = 600;
    for (int it = 0; it < 200; ++it) {
      const Real t = 0.5 * (lo + hi);
      Real s = 0;
      for (int k = 0; k < nc; ++k) s += x[size_t(k)] * mix_.psat(k, t) / 101325.0;
      (s > 1 ? hi : lo) = t;
    }
    return 0.5 * (lo + hi);
  }
};

const std::vector<Real> kZ = {0.3, 0.3, 0.4};

// A feed between its bubble and dew points flashed at its stage's pressure: the parts hold the
// feed's components and enthalpy, the liquid boils at the temperature where y = K x holds with
// K = psat / P, and each part's molar enthalpy is its phase's enthalpy there.
TEST_F(FeedSplit, FlashedFeedSplitsIntoPhasesInEquilibrium) {
  const Real hh = 0.5 * (enthalpy(props::Phase::Liquid, 385.0, kZ) + enthalpy(props::Phase::Vapour, 385.0, kZ));
  feed(0.02, kZ, 2, true, 0.0, hh);
  run(0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  ASSERT_GT(vf[0], 0.05);
  ASSERT_LT(vf[0], 0.95);
  EXPECT_NEAR(fb[0], 0.02, 1e-12);
  const Parts r = parts(1);
  for (int k = 0; k < nc; ++k) EXPECT_NEAR(r.l[size_t(k)] + r.v[size_t(k)], 0.02 * kZ[size_t(k)], 1e-12) << k;
  EXPECT_NEAR(r.ql + r.qv, 0.02 * hh, 1e-9 * std::fabs(0.02 * hh));
  const std::vector<Real> x(xf.begin(), xf.begin() + 3), y(yf.begin(), yf.begin() + 3);
  const Real t = bubble(x);
  for (int k = 0; k < nc; ++k) EXPECT_NEAR(y[size_t(k)], x[size_t(k)] * mix_.psat(k, t) / 101325.0, 1e-6) << k;
  EXPECT_NEAR(hl[0], enthalpy(props::Phase::Liquid, t, x), 1e-5 * std::fabs(hl[0]));
  EXPECT_NEAR(hv[0], enthalpy(props::Phase::Vapour, t, y), 1e-5 * std::fabs(hv[0]));
}

// A feed that goes to its vapour stage alone (no liquid stage) flashes at that stage's pressure.
TEST_F(FeedSplit, FeedWithoutLiquidStageFlashesAtItsVapourStage) {
  const Real hh = enthalpy(props::Phase::Vapour, 420.0, kZ);
  p[2] = 5.0e4;
  feed(0.01, kZ, -3, true, 0.0, hh);
  run(0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  // A superheated vapour at one atmosphere is superheated at half of it as well.
  EXPECT_DOUBLE_EQ(vf[0], 1.0);
  EXPECT_EQ(hl[0], 0.0);
  for (int k = 0; k < nc; ++k) EXPECT_NEAR(yf[size_t(k)], kZ[size_t(k)], 1e-12);
  EXPECT_NEAR(hv[0], hh, 1e-9 * std::fabs(hh));
}

// Feeds not flashed (or flashed with no flow) enter whole in their phase: liquid up to a vapour
// fraction of one half, vapour above it; the molar enthalpy is the part's, the other part's is
// left alone.
TEST_F(FeedSplit, UnflashedFeedsEnterWholeInTheirPhase) {
  feed(0.01, kZ, 1, false, 0.5, -1.0e7);
  feed(0.02, kZ, 2, false, 0.7, -2.0e7);
  feed(0.0, kZ, 3, true, 0.2, -3.0e7);
  run(0);
  EXPECT_EQ(vf[0], 0.0);
  EXPECT_EQ(vf[1], 1.0);
  EXPECT_EQ(vf[2], 0.0);
  EXPECT_EQ(hl[0], -1.0e7);
  EXPECT_EQ(hv[0], -1.0);
  EXPECT_EQ(hv[1], -2.0e7);
  EXPECT_EQ(hl[1], -1.0);
  EXPECT_EQ(hl[2], -3.0e7);
  for (int k = 0; k < nc; ++k) {
    EXPECT_EQ(xf[size_t(k)], kZ[size_t(k)]);
    EXPECT_EQ(yf[size_t(k)], 0.0);
    EXPECT_EQ(yf[size_t(3 + k)], kZ[size_t(k)]);
    EXPECT_EQ(xf[size_t(3 + k)], 0.0);
  }
  EXPECT_EQ(fb, f);
}

// A vapour feed that carries extra (solid) components keeps them in its vapour part, so that the
// stage feeds hold the whole feed.
TEST_F(FeedSplit, VapourFeedKeepsItsExtraComponents) {
  KDXR_RDNSLD.i(words::NCTOT) = 4, KDXR_RDNSLD.i(words::NSOLID) = 1;
  ids = {1, 2, 3, 3};
  feed(0.01, {0.3, 0.3, 0.3, 0.1}, 1, false, 0.9, -1.0e7);
  nc = 4;
  run(0);
  Real held = 0;
  for (int k = 0; k < 4; ++k) held += fb[0] * ((1 - vf[0]) * xf[size_t(k)] + vf[0] * yf[size_t(k)]);
  EXPECT_NEAR(held, 0.01, 1e-15);
  EXPECT_EQ(yf[3], 0.1);
}

// Eight feeds with a negative flow or fraction: one level-3 warning listing six IDs and "...".
TEST_F(FeedSplit, NegativeFeedsAreReported) {
  for (int k = 0; k < 8; ++k) feed(k == 3 ? -0.01 : 0.01, k == 3 ? kZ : std::vector<Real>{0.5, 0.6, -0.1}, 1, false, 0.0, 0.0);
  feed(0.01, kZ, 1, false, 0.0, 0.0);
  dms::clear_messages();
  run(0);
  ASSERT_EQ(dms::messages().size(), 1u);
  const auto& m = dms::messages()[0];
  EXPECT_EQ(m.level, 3);
  ASSERT_EQ(m.lines.size(), 2u);
  EXPECT_EQ(m.lines[0], "      FOLLOWING COLUMN FEEDS HAVE NEGATIVE FLOW/COMPOSITION");
  EXPECT_EQ(rtrim(m.lines[1]), "         FEED1    FEED2    FEED3    FEED4    FEED5    FEED6    ...");
  // Nothing is corrected: every feed still enters as given.
  EXPECT_EQ(fb[3], -0.01);
}

// Derivative of every output of the split along one feed direction by central differences of
// the values mode: component j's flow at fixed molar enthalpy (j = 1..nc), the molar enthalpy
// (nc + 1), the stage pressure (nc + 2).
std::vector<Real> central(FeedSplit& t, std::vector<Real>& f, std::vector<Real>& z, std::vector<Real>& h,
                          std::vector<Real>& p, Int nc, Int dir, const std::function<void()>& run,
                          const std::function<Parts()>& out) {
  const Real F = f[0], h0 = h[0], p0 = p[1];
  const std::vector<Real> z0 = z;
  auto at = [&](Real s) {
    f[0] = F, z = z0, h[0] = h0, p[1] = p0;
    if (dir <= nc) {
      f[0] = F + s;
      for (Int k = 0; k < nc; ++k) z[size_t(k)] = (F * z0[size_t(k)] + (k + 1 == dir ? s : 0.0)) / (F + s);
    } else if (dir == nc + 1) {
      h[0] = h0 + s;
    } else {
      p[1] = p0 + s;
    }
    run();
    const Parts r = out();
    std::vector<Real> v = r.l;
    v.insert(v.end(), r.v.begin(), r.v.end());
    v.push_back(r.ql), v.push_back(r.qv);
    return v;
  };
  const Real s = dir <= nc ? 1e-4 * F : dir == nc + 1 ? 1e-4 * std::fabs(h0) : 1e-4 * p0;
  const auto up = at(s), dn = at(-s);
  f[0] = F, z = z0, h[0] = h0, p[1] = p0;
  (void)t;
  std::vector<Real> g(up.size());
  for (size_t k = 0; k < g.size(); ++k) g[k] = (up[k] - dn[k]) / (2 * s);
  return g;
}

struct FeedDerivatives : FeedSplit, ::testing::WithParamInterface<Int> {};

// Every derivative of a flashed feed's parts against central differences of the split, for the
// enthalpy route (option 0) and the temperature route (option 1) with the pressure direction;
// the enthalpy-flow rows within the flash's precision of the flows they carry.
TEST_P(FeedDerivatives, MatchCentralDifferencesOfTheSplit) {
  const Real hh = 0.5 * (enthalpy(props::Phase::Liquid, 385.0, kZ) + enthalpy(props::Phase::Vapour, 385.0, kZ));
  feed(0.02, kZ, 2, true, 0.0, hh);
  // The feed's temperature is its flash temperature: the liquid part's bubble point.
  run(0);
  tf[0] = bubble(std::vector<Real>(xf.begin(), xf.begin() + 3));
  KDXR_RDPVAR.set(6, true);
  UU_KDXRC2.i(40) = GetParam();
  run(1, 1e-6);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  const std::vector<std::vector<Real>> mode1 = {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]};
  // The mode-1 run leaves the feed and the pressures as they were.
  EXPECT_EQ(z, kZ);
  EXPECT_EQ(p[1], 101325.0);
  auto values = [&] { run(0); };
  auto out = [&] { return parts(1); };
  const Int n = nc;
  for (Int dir = 1; dir <= n + 2; ++dir) {
    const std::vector<Real> g = central(*this, f, z, h, p, n, dir, values, out);
    for (Int k = 1; k <= n; ++k) {
      const Real al = dir <= n ? mode1[0][size_t((k - 1) + n * (dir - 1))] : mode1[dir == n + 1 ? 1 : 2][size_t(k - 1)];
      const Real av = dir <= n ? mode1[3][size_t((k - 1) + n * (dir - 1))] : mode1[dir == n + 1 ? 4 : 5][size_t(k - 1)];
      const Real scale = dir <= n ? 1.0 : dir == n + 1 ? 0.02 / std::fabs(hh) : 1.0e-6;
      EXPECT_NEAR(al, g[size_t(k - 1)], 2e-3 * scale) << "liquid " << k << " direction " << dir;
      EXPECT_NEAR(av, g[size_t(n + k - 1)], 2e-3 * scale) << "vapour " << k << " direction " << dir;
    }
    const Real ql = dir <= n ? mode1[6][size_t(dir - 1)] : mode1[dir == n + 1 ? 7 : 8][0];
    const Real qv = dir <= n ? mode1[9][size_t(dir - 1)] : mode1[dir == n + 1 ? 10 : 11][0];
    const Real qs = dir <= n ? std::fabs(hh) : dir == n + 1 ? 0.02 : 1.0e-6 * std::fabs(hh);
    EXPECT_NEAR(ql, g[size_t(2 * n)], 2e-3 * qs) << "liquid enthalpy direction " << dir;
    EXPECT_NEAR(qv, g[size_t(2 * n + 1)], 2e-3 * qs) << "vapour enthalpy direction " << dir;
    // The parts together carry the feed: the flows' derivatives add up to the unit direction.
    if (dir <= n) {
      for (Int k = 1; k <= n; ++k) {
        EXPECT_NEAR(mode1[0][size_t((k - 1) + n * (dir - 1))] + mode1[3][size_t((k - 1) + n * (dir - 1))],
                    k == dir ? 1.0 : 0.0, 1e-6);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FeedSplit, FeedDerivatives, ::testing::Values(Int(0), Int(1)),
                         [](const auto& info) { return info.param == 0 ? "EnthalpyRoute" : "TemperatureRoute"; });

// A feed that is not flashed gets unit entries in its phase and nothing else; without pressure
// unknowns no pressure entry is written; the trace shows both feeds.
TEST_F(FeedSplit, UnflashedFeedDerivativesAreUnitEntries) {
  feed(0.01, kZ, 1, false, 0.2, -1.0e7);
  feed(0.01, kZ, 2, false, 0.8, -1.0e7);
  UU_KDXRC2.i(40) = 10;
  rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  run(1);
  for (Int k = 1; k <= nc; ++k)
    for (Int j = 1; j <= nc; ++j) {
      EXPECT_EQ(d[0][size_t((k - 1) + nc * (j - 1))], k == j ? 1.0 : 0.0);
      EXPECT_EQ(d[3][size_t((k - 1) + nc * (j - 1))], 0.0);
      EXPECT_EQ(d[3][size_t((k - 1) + nc * (j - 1) + nc * nc)], k == j ? 1.0 : 0.0);
      EXPECT_EQ(d[0][size_t((k - 1) + nc * (j - 1) + nc * nc)], 0.0);
    }
  EXPECT_EQ(d[7][0], 1.0);
  EXPECT_EQ(d[10][0], 0.0);
  EXPECT_EQ(d[7][1], 0.0);
  EXPECT_EQ(d[10][1], 1.0);
  for (int a : {1, 2, 4, 5, 6, 8, 9, 11})
    for (Real v : d[a]) EXPECT_EQ(v, 0.0) << a;
  Int headers = 0;
  for (const auto& l : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY)))
    headers += l.rfind("    Feed stream #", 0) == 0 && l.find("derivatives.  DOTP=F  LPVAR=F") != std::string::npos;
  EXPECT_EQ(headers, 2);
}

// A flash that fails (a stage pressure of zero) sets the status, and a later feed whose flash
// succeeds does not clear it; a status that stood before the call is kept.
TEST_F(FeedSplit, FailedFlashStatusSurvivesLaterFlashes) {
  const Real hh = enthalpy(props::Phase::Liquid, 330.0, kZ);
  p[0] = 0.0;
  feed(0.01, kZ, 1, true, 0.0, hh);
  feed(0.01, kZ, 2, true, 0.0, hh);
  run(0);
  EXPECT_LT(UU_KDXRC1.i(uurc1::STATUS), 0);
  p[0] = 101325.0;
  UU_KDXRC1.i(uurc1::STATUS) = -5;
  run(0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kZeroFeed);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  run(0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
}

// A dummy stream without a substream of type 1 gives the split nothing to read: the parts are
// zero and nothing outside the stream is touched.
TEST_F(FeedSplit, StreamWithoutMixedSubstreamGivesEmptyParts) {
  const Int loc = KDXR_RDSDUM.i(1), none = 0, types[1] = {2}, pos[1] = {1}, nx1[1] = {0};
  const Real before = DMS_PLEX[loc - 2].r;
  Int t1 = 5;
  RFDCFL(nc, nc, ids.data(), 0.01, kZ.data(), 101325.0, 1, loc, types, pos, nx1, t1);
  EXPECT_EQ(t1, 0);
  Real q = 1.0, total = -1, frac = -1, T = 300, L = -1, V = -1, ql = -1, qv = -1;
  std::vector<Real> l(3, -1.0), v(3, -1.0);
  RFDQFL(nc, nc, ids.data(), 0.01, kZ.data(), 101325.0, q, 1, loc, types, pos, nx1, t1, opt.data(), 2, none, 1e-7, 0, 0,
         total, frac, T, L, V, l.data(), v.data(), ql, qv, &DMS_PLEX[DMS_STWKWK.i(stwk::IAREA) - 1],
         &DMS_PLEX[DMS_STWKWK.i(stwk::RAREA) - 1], false);
  EXPECT_EQ(total, 0.0);
  EXPECT_EQ(L, 0.0);
  EXPECT_EQ(V, 0.0);
  EXPECT_EQ(l, std::vector<Real>(3, 0.0));
  EXPECT_EQ(DMS_PLEX[loc - 2].r, before);
}

}  // namespace
}  // namespace kdx::test
