// The feed split of the equation-oriented feed rows: a vapour or free-water fraction is pinned to
// its bound only when the current value and the Rachford-Rice Newton estimate both lie beyond it;
// the free-water bound of the vapour fraction follows the water balance; a pure-water feed whose
// vapour over free water is all water keeps a finite bound. The phase properties of the open
// feed's flash (PRPLVD): derivatives of the values, an empty phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "src/newton2p/feedsplit.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "src/records/words.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

struct RdvfrcSplit {
  Real v = 0.0, w = 0.0, l = 0.0, vflag = -1.0, wflag = -1.0, result = 0.0;
};

// K-values as phiL / phiV with phiV = 1; free water (water first) when phiw is given.
RdvfrcSplit rdvfrc_split(std::vector<Real> z, const std::vector<Real>& k, Real v, Real wf, Real phiw = -1.0) {
  const std::vector<Real> phiv(k.size(), 1.0);
  Word fw{};
  fw.i = phiw > 0.0 ? -1 : 0;
  const Int n = static_cast<Int>(z.size()), w = 1;
  const std::vector<Real> z0 = z;
  RdvfrcSplit s;
  s.result = kdx::RDVFRC(n, fw, w, z.data(), k.data(), phiv.data(), phiw, v, wf, s.v, s.w, s.l, s.vflag, s.wflag);
  EXPECT_EQ(z, z0);  // the feed's water is put back exactly
  EXPECT_DOUBLE_EQ(s.l, 1.0 - s.v - s.w);
  EXPECT_EQ(s.result, s.l);
  return s;
}

}  // namespace

// Without free water the bounds are 0 and 1. A two-phase feed (K 2 and 0.5, split at v = 0.5)
// keeps the current fraction free even from -0.5, since its Newton estimate lies inside; a
// subcooled feed (every K below 1) pins -0.5 to 0, a superheated one pins 1.5 to 1.
TEST(Rdvfrc, VapourFractionPinnedOnlyWhenTheEstimateAgrees) {
  struct Case {
    std::vector<Real> k;
    Real v, vout, vflag;
  } cases[] = {
      {{2.0, 0.5}, 0.5, 0.5, 1.0},  {{2.0, 0.5}, -0.5, -0.5, 1.0}, {{0.5, 0.2}, -0.5, 0.0, 0.0},
      {{5.0, 3.0}, 1.5, 1.0, 0.0},  {{2.0, 0.5}, 1.5, 1.5, 1.0},   {{0.5, 0.2}, -1.0e-16, -1.0e-16, 1.0},
  };
  for (const Case& c : cases) {
    const RdvfrcSplit s = rdvfrc_split({0.5, 0.5}, c.k, c.v, 0.3);
    EXPECT_EQ(s.v, c.vout) << c.v;
    EXPECT_EQ(s.vflag, c.vflag) << c.v;
    EXPECT_EQ(s.w, 0.0);
    EXPECT_EQ(s.wflag, 0.0);
  }
}

// Water first, 50 % of the feed; vapour over free water 20 % water (Kfw = 0.2) and a hydrocarbon
// liquid that holds 1 % water (t = 0.01): the vapour fraction cannot exceed (1 - 0.5) / (1 - 0.2)
// = 0.625, where every hydrocarbon is vapour. Free water is present and stays free; a dry feed
// with no current free water has none.
TEST(Rdvfrc, FreeWaterBoundsTheVapourFraction) {
  const Real phiw = 0.2, phil_w = 20.0;  // Kfw = phiw / phiV_w, t = Kfw phiV_w / phiL_w
  RdvfrcSplit s = rdvfrc_split({0.5, 0.5}, {phil_w, 3.0}, 0.9, 0.3, phiw);
  EXPECT_DOUBLE_EQ(s.v, 0.625);  // the estimate lies past the bound too
  EXPECT_EQ(s.vflag, 0.0);
  EXPECT_EQ(s.w, 0.3);
  EXPECT_EQ(s.wflag, 1.0);
  s = rdvfrc_split({0.5, 0.5}, {phil_w, 3.0}, 0.3, 0.3, phiw);
  EXPECT_EQ(s.v, 0.3);
  EXPECT_EQ(s.vflag, 1.0);
  // 0.1 % water: below what the hydrocarbon liquid dissolves, so no free water forms.
  s = rdvfrc_split({0.001, 0.999}, {phil_w, 0.5}, -0.5, -0.1, phiw);
  EXPECT_EQ(s.w, 0.0);
  EXPECT_EQ(s.wflag, 0.0);
  // Less water than the vapour over free water holds: the bound stays 1.
  s = rdvfrc_split({0.1, 0.9}, {phil_w, 5.0}, 1.5, 0.0, phiw);
  EXPECT_EQ(s.v, 1.0);
}

// Pure water whose vapour over free water is all water (Kfw = 1): the bound (1 - zw)/(1 - Kfw)
// has no value; it is 1, and the split stays finite.
TEST(Rdvfrc, PureWaterFeedKeepsAFiniteBound) {
  const RdvfrcSplit s = rdvfrc_split({1.0, 0.0}, {1.0, 2.0}, 1.5, 0.5, 1.0);
  EXPECT_TRUE(std::isfinite(s.v) && std::isfinite(s.w) && std::isfinite(s.l));
  EXPECT_LE(s.v, 1.0);
}

// One component: only the current values are tested against the bounds, no sums.
TEST(Rdvfrc, SingleComponentTestsBoundsOnly) {
  RdvfrcSplit s = rdvfrc_split({1.0}, {1.0}, 1.2, 0.3);
  EXPECT_EQ(s.v, 1.0);
  EXPECT_EQ(s.vflag, 0.0);
  EXPECT_EQ(s.w, 0.0);
  EXPECT_EQ(s.wflag, 0.0);
  s = rdvfrc_split({1.0}, {1.0}, 0.4, 0.3);
  EXPECT_EQ(s.v, 0.4);
  EXPECT_EQ(s.vflag, 1.0);
  s = rdvfrc_split({1.0}, {1.0}, 0.0, 0.2, 0.5);
  EXPECT_EQ(s.w, 0.2);
  EXPECT_EQ(s.wflag, 1.0);
  s = rdvfrc_split({1.0}, {1.0}, 0.0, -0.1, 0.5);
  EXPECT_EQ(s.w, 0.0);
  EXPECT_EQ(s.wflag, 0.0);
}

// ---- PRPLVD: the open feed's phase properties ----


namespace {

// Both phases of a propane, n-butane, n-pentane feed under Peng-Robinson at 340 K and 10 bar.
struct PrplvdPhases {
  kdx::props::Mixture mix;
  Int n = 3;
  std::vector<Int> ids{1, 2, 3}, opt{0, 0, 0, 0, 0, 0};
  std::vector<Real> fl{0.2, 0.35, 0.45}, fv{0.5, 0.3, 0.2};
  std::vector<Real> x, y, phil, phiv, dpl, dplt, dplp, dpv, dpvt, dpvp, dhl, dhv, work;
  Real phiw = 0, hl = 0, hv = 0, hw = 0, dpwt = 0, dpwp = 0, dhlt = 0, dhlp = 0, dhvt = 0, dhvp = 0, dhwt = 0,
       dhwp = 0;
  bool start() {
    kdx::dms::reset(Int(1) << 20);
    kdx::test::reset_records();
    std::string err;
    return kdx::props::load({"propane", "n-butane", "n-pentane"}, "PENG-ROB", mix, err) == kdx::props::kOk &&
           kdx::props::publish(mix) == kdx::props::kOk;
  }
  void call(Real t, Real p, Int code, Word wonly = Word{}) {
    for (auto* v : {&x, &y, &phil, &phiv, &dplt, &dplp, &dpvt, &dpvp, &dhl, &dhv}) v->assign(size_t(n), -7.0);
    dpl.assign(size_t(n * n), -7.0), dpv.assign(size_t(n * n), -7.0), work.assign(size_t(n * (n + 2) + 1), 0.0);
    const Word fw{};
    kdx::PRPLVD(n, t, p, fl.data(), fv.data(), x.data(), y.data(), ids.data(), opt.data(), phil.data(), phiv.data(),
                phiw, hl, hv, hw, dpl.data(), dplt.data(), dplp.data(), dpv.data(), dpvt.data(), dpvp.data(), dpwt,
                dpwp, dhl.data(), dhlt, dhlp, dhv.data(), dhvt, dhvp, dhwt, dhwp, work.data(), fw, wonly, 0, code,
                1e-6);
  }
};

}  // namespace

// Every derivative against central differences of the values, on the difference route and on the
// property monitor's named derivatives; the flows are handed back as they came.
TEST(Prplvd, DerivativesAreThoseOfTheValues) {
  PrplvdPhases a;
  ASSERT_TRUE(a.start());
  const Real t = 340.0, p = 1.0e6;
  for (bool analytic : {false, true}) {
    KDXR_RDREA8.set(kdx::rdrea8::PROPSET, analytic);
    const std::vector<Real> fl0 = a.fl, fv0 = a.fv;
    a.call(t, p, 3);
    EXPECT_EQ(a.fl, fl0);
    EXPECT_EQ(a.fv, fv0);
    PrplvdPhases b = a, c = a;
    const auto near = [&](Real got, Real want, const std::string& what) {
      EXPECT_NEAR(got, want, 1e-4 * std::fabs(want) + 1e-7) << what << (analytic ? " analytic" : " differences");
    };
    for (Int k = 0; k < a.n; ++k) {
      for (bool liq : {true, false}) {
        b.fl = c.fl = fl0, b.fv = c.fv = fv0;
        const Real h = 1e-5;
        (liq ? b.fl : b.fv)[size_t(k)] += h, (liq ? c.fl : c.fv)[size_t(k)] -= h;
        b.call(t, p, 1), c.call(t, p, 1);
        for (Int i = 0; i < a.n; ++i) {
          const Real d = liq ? (b.phil[size_t(i)] - c.phil[size_t(i)]) / (2 * h) : (b.phiv[size_t(i)] - c.phiv[size_t(i)]) / (2 * h);
          near((liq ? a.dpl : a.dpv)[size_t(k * a.n + i)], d, "dphi/dn");
        }
        near((liq ? a.dhl : a.dhv)[size_t(k)], liq ? (b.hl - c.hl) / (2 * h) : (b.hv - c.hv) / (2 * h), "dh/dn");
      }
    }
    b.fl = c.fl = fl0, b.fv = c.fv = fv0;
    b.call(t, p + 10.0, 1), c.call(t, p - 10.0, 1);
    for (Int i = 0; i < a.n; ++i) {
      near(a.dplp[size_t(i)], (b.phil[size_t(i)] - c.phil[size_t(i)]) / 20.0, "dphiL/dP");
      near(a.dpvp[size_t(i)], (b.phiv[size_t(i)] - c.phiv[size_t(i)]) / 20.0, "dphiV/dP");
    }
    near(a.dhlp, (b.hl - c.hl) / 20.0, "dhL/dP");
    near(a.dhvp, (b.hv - c.hv) / 20.0, "dhV/dP");
    b.call(t + 1e-3, p, 1), c.call(t - 1e-3, p, 1);
    for (Int i = 0; i < a.n; ++i) near(a.dplt[size_t(i)], (b.phil[size_t(i)] - c.phil[size_t(i)]) / 2e-3, "dphiL/dT");
    near(a.dhvt, (b.hv - c.hv) / 2e-3, "dhV/dT");
  }
  KDXR_RDREA8.set(kdx::rdrea8::PROPSET, false);
}

// A phase with no flow has no composition to move: its flow derivatives are zero on both routes
// (the named derivatives are per mole of the phase and were divided by its empty total; a step
// from nothing made it a pure component). A water-only call leaves the option record as it was.
TEST(Prplvd, AnEmptyPhaseHasNoFlowDerivatives) {
  PrplvdPhases a;
  ASSERT_TRUE(a.start());
  a.fv.assign(3, 0.0);
  for (bool analytic : {false, true}) {
    KDXR_RDREA8.set(kdx::rdrea8::PROPSET, analytic);
    a.call(340.0, 1.0e6, 3);
    for (Real d : a.dpv) EXPECT_EQ(d, 0.0) << (analytic ? "analytic" : "differences");
    for (Real d : a.dhv) EXPECT_EQ(d, 0.0);
    for (Real d : a.dpl) EXPECT_TRUE(std::isfinite(d));
  }
  KDXR_RDREA8.set(kdx::rdrea8::PROPSET, false);
  a.opt = {1, 2, 3, 4, 5, 6};
  Word wonly{};
  wonly.i = -1;
  a.call(340.0, 1.0e6, 3, wonly);
  EXPECT_EQ(a.opt, (std::vector<Int>{1, 2, 3, 4, 5, 6}));
  for (Real d : a.dpl) EXPECT_EQ(d, 0.0);
}
