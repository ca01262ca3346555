// The stage fit of the simple models against the property system: at the fit temperature the
// K-value and enthalpy models give the rigorous values, and their temperature slopes agree with
// central differences of the rigorous ones, for an ideal, an equation-of-state and an
// activity-coefficient mixture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/props/ppbase.h"
#include "engine/props/ppmon.h"
#include "engine/props/thermo.h"

using namespace kdx;

namespace {

struct Case {
  const char* label;
  std::vector<std::string> comps;
  const char* method;
  Real t, p;
  std::vector<Real> x, y;
};

// Everything one call of the fit reads and writes, for an n-component stage.
struct Fit {
  explicit Fit(Int nc) : n(nc), idx(nc), mw(nc), alpha(nc), w(nc), kval(nc), s1(nc), phv(nc), gamma(nc),
                         phl(nc), dlnk(nc), lngam(nc), s7(nc) {
    for (Int i = 0; i < n; ++i) idx[i] = i + 1;
    rd3x1[0].i = n;
  }
  void run(Real t, Real tv, Real p, const std::vector<Real>& x, const std::vector<Real>& y) {
    Real dummy[4] = {0, 0, 0, 0};
    Word eff[10]{};
    Int d = 0;
    DU_KHPARM(&t, &tv, &p, x.data(), y.data(), mw.data(), rd3x1, idx.data(), &wlist, kdxc13, opt, &level, &ctrl,
              &tref, &full, &initial, &fwstage, &d, &blimit, &d, &d, &one, alpha.data(), &kbstar, w.data(), &a, &b,
              &hva, &hvb, &hla, &hlb, &fw[0], &fw[1], &fw[2], &fw[3], &hwa, &hwb, &vav, &vbv, &vl,
              kval.data(), s1.data(), phv.data(), gamma.data(), phl.data(), dlnk.data(), eff, &dummy[3], &kfit,
              &hfit, &vapvol, &liqvol, &d, &local, lngam.data(), s7.data(), &d, &d, &d, &d, &d, &d, dummy, dummy, &dummy[0],
              &dummy[1]);
  }
  Int n;
  std::vector<Int> idx;
  std::vector<Real> mw, alpha, w, kval, s1, phv, gamma, phl, dlnk, lngam, s7;
  Word rd3x1[10]{}, kdxc13[4]{};
  Int opt[6] = {0, 0, 0, 0, 0, 0}, level = 0, ctrl = 0, wlist = 0, full = -1, initial = -1, fwstage = 0, one = 1;
  Int kfit = 1, hfit = 1, local = -1;
  Real tref = 0, blimit = 1e35, kbstar = 0, a = 0, b = 0, hva = 0, hvb = 0, hla = 0, hlb = 0, hwa = 0, hwb = 0;
  Real fw[4] = {0, 0, 0, 0};
  // The volumes of the reaction terms, fitted when their flags ask for them.
  Int vapvol = 0, liqvol = 0;
  Real vav = -7, vbv = 0, vl = -7;
};

class StageFit : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    std::string err;
    ASSERT_EQ(props::load(GetParam().comps, GetParam().method, m, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m), props::kOk);
  }
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
    dms::reset();
  }
  Fit make() {
    Fit f(m.nc());
    for (int i = 0; i < m.nc(); ++i) f.mw[i] = m.mw(i);
    return f;
  }
  // Rigorous K-values at t for the case's compositions.
  std::vector<Real> k_at(Real t) {
    const Case& c = GetParam();
    Int n = m.nc(), code = 1, st = 0, lvl = 0, opt[6] = {0, 0, 0, 0, 0, 0};
    std::vector<Int> idx(n);
    for (Int i = 0; i < n; ++i) idx[i] = i + 1;
    std::vector<Real> k(n), dk(n);
    PPMON_KVL(&t, &c.p, c.x.data(), c.y.data(), &n, idx.data(), opt, &lvl, &code, k.data(), dk.data(), &st);
    EXPECT_EQ(st, 0);
    return k;
  }
  // Rigorous molar enthalpy of a phase at t.
  Real h_at(bool vapour, Real t, const std::vector<Real>& z) {
    Real h = 0;
    EXPECT_EQ(m.enthalpy(vapour ? props::Phase::Vapour : props::Phase::Liquid, t, GetParam().p, z, h), props::kOk);
    return h;
  }
  // Simple-model molar enthalpy: ideal gas plus the mass-based departure line.
  Real h_model(Real t, const std::vector<Real>& z, Real a, Real b, Real tref) {
    Real hig = 0, mz = 0;
    for (int i = 0; i < m.nc(); ++i) {
      hig += z[i] * m.h_ig(i, t);
      mz += z[i] * m.mw(i);
    }
    return hig + mz * (a + b * (t - tref));
  }
  props::Mixture m;
};

// The volume models: the vapour's line R TV/P + av + bv (T - Tref) gives the rigorous vapour
// volume at the fit point, bv is the slope of the rigorous volume less the ideal gas's (central
// differences), the liquid's volume is the rigorous one; without the flags nothing is written.
TEST_P(StageFit, VolumeModelsPassThroughTheRigorousVolumes) {
  const Case& c = GetParam();
  Fit f = make();
  f.run(c.t, c.t + 3.0, c.p, c.x, c.y);
  EXPECT_EQ(f.vav, -7.0);
  EXPECT_EQ(f.vl, -7.0);
  f.tref = c.t - 7.0;
  f.vapvol = -1, f.liqvol = -1;
  const Real tv = c.t + 3.0;
  f.run(c.t, tv, c.p, c.x, c.y);
  Real vv = 0, vl = 0, a = 0, b = 0;
  ASSERT_EQ(m.volume(props::Phase::Vapour, tv, c.p, c.y, vv), props::kOk);
  ASSERT_EQ(m.volume(props::Phase::Liquid, c.t, c.p, c.x, vl), props::kOk);
  const Real rgas = props::kR;
  EXPECT_NEAR(rgas * tv / c.p + f.vav + f.vbv * (c.t - f.tref), vv, 1e-12 * vv) << c.label;
  EXPECT_NEAR(f.vl, vl, 1e-12 * vl) << c.label;
  m.volume(props::Phase::Vapour, tv + 1e-3, c.p, c.y, a);
  m.volume(props::Phase::Vapour, tv - 1e-3, c.p, c.y, b);
  const Real slope = (a - b) / 2e-3 - rgas / c.p;
  EXPECT_NEAR(f.vbv, slope, 1e-6 * std::fabs(rgas / c.p)) << c.label;
}

TEST_P(StageFit, KValueModelPassesThroughTheRigorousValuesAndSlope) {
  const Case& c = GetParam();
  Fit f = make();
  f.tref = c.t - 7.0;   // a reference away from the fit point tests A's placement
  f.run(c.t, c.t, c.p, c.x, c.y);
  const std::vector<Real> k = k_at(c.t);
  Real wsum = 0;
  for (Int i = 0; i < f.n; ++i) wsum += f.w[i];
  EXPECT_NEAR(wsum, 1.0, 1e-12);
  const Real kb = std::exp(f.a + f.b * (1 / c.t - 1 / f.tref));
  EXPECT_NEAR(kb, f.kbstar, 1e-12 * f.kbstar);
  for (Int i = 0; i < f.n; ++i) {
    EXPECT_NEAR(f.kval[i], k[i], 1e-12 * k[i]);
    EXPECT_NEAR(f.alpha[i] * kb, k[i], 1e-10 * k[i]) << "component " << i + 1;
  }
  // B is d(sum w ln K)/d(1/T) at fixed composition and weights: central difference in 1/T.
  const Real u = 1 / c.t, du = 1e-4 * u;
  auto lnkb = [&](Real uu) {
    const std::vector<Real> kk = k_at(1 / uu);
    Real s = 0;
    for (Int i = 0; i < f.n; ++i) s += f.w[i] * std::log(kk[i]);
    return s;
  };
  const Real fd = (lnkb(u + du) - lnkb(u - du)) / (2 * du);
  EXPECT_NEAR(f.b, fd, 1e-5 * std::fabs(fd));
  EXPECT_LT(f.b, 0.0);   // K rises with temperature in every case here
  for (Int i = 0; i < f.n; ++i) {
    const Real dfd = (std::log(k_at(1 / (u + du))[i]) - std::log(k_at(1 / (u - du))[i])) / (2 * du);
    EXPECT_NEAR(f.dlnk[i], dfd, 1e-5 * std::fabs(dfd) + 1e-6);
  }
}

TEST_P(StageFit, EnthalpyLinesReproduceBothPhasesAndTheirSlopes) {
  const Case& c = GetParam();
  Fit f = make();
  f.tref = c.t + 4.0;
  const Real tv = c.t + 3.0;   // vapour at its own temperature, as with stage efficiencies
  f.run(c.t, tv, c.p, c.x, c.y);
  EXPECT_NEAR(h_model(c.t, c.x, f.hla, f.hlb, f.tref), h_at(false, c.t, c.x), 1e-9 * std::fabs(h_at(false, c.t, c.x)));
  EXPECT_NEAR(h_model(tv, c.y, f.hva, f.hvb, f.tref), h_at(true, tv, c.y), 1e-9 * std::fabs(h_at(true, tv, c.y)));
  // The slopes are those of the mass-based departures: central differences in T.
  auto dep = [&](bool vap, Real t, const std::vector<Real>& z) {
    Real hig = 0, mz = 0;
    for (int i = 0; i < m.nc(); ++i) {
      hig += z[i] * m.h_ig(i, t);
      mz += z[i] * m.mw(i);
    }
    return (h_at(vap, t, z) - hig) / mz;
  };
  const Real dt = 0.01;
  const Real fl = (dep(false, c.t + dt, c.x) - dep(false, c.t - dt, c.x)) / (2 * dt);
  const Real fv = (dep(true, tv + dt, c.y) - dep(true, tv - dt, c.y)) / (2 * dt);
  EXPECT_NEAR(f.hlb, fl, 1e-5 * std::fabs(fl) + 1e-6);
  EXPECT_NEAR(f.hvb, fv, 1e-5 * std::fabs(fv) + 1e-6);
  // A liquid departure is the (negative) heat of vaporisation per kg, a few hundred kJ/kg.
  EXPECT_LT(f.hla + f.hlb * (c.t - f.tref), -1e5);
}

TEST_P(StageFit, WithoutFullEvaluationTheSlopesStayAndTheModelsStillPassThroughTheFitPoint) {
  const Case& c = GetParam();
  Fit f = make();
  f.tref = c.t;
  f.run(c.t, c.t, c.p, c.x, c.y);
  const Real b0 = f.b, hlb0 = f.hlb, hvb0 = f.hvb;
  const std::vector<Real> w0 = f.w;
  f.full = 0;
  f.initial = 0;
  const Real t2 = c.t + 2.0;
  f.run(t2, t2, c.p, c.x, c.y);
  EXPECT_EQ(f.b, b0);
  EXPECT_EQ(f.hlb, hlb0);
  EXPECT_EQ(f.hvb, hvb0);
  EXPECT_EQ(f.w, w0);   // the weights, too, stay unless the fit is an initial one
  const std::vector<Real> k = k_at(t2);
  const Real kb = std::exp(f.a + f.b * (1 / t2 - 1 / f.tref));
  for (Int i = 0; i < f.n; ++i) EXPECT_NEAR(f.alpha[i] * kb, k[i], 1e-10 * k[i]);
  EXPECT_NEAR(h_model(t2, c.x, f.hla, f.hlb, f.tref), h_at(false, t2, c.x), 1e-9 * std::fabs(h_at(false, t2, c.x)));
}

TEST_P(StageFit, ActivityCoefficientsAreTheRatioToThePureLiquid) {
  const Case& c = GetParam();
  Fit f = make();
  f.run(c.t, c.t, c.p, c.x, c.y);
  std::vector<Real> lg(f.n);
  ASSERT_EQ(m.lngamma(c.t, c.x, lg), props::kOk);
  for (Int i = 0; i < f.n; ++i) {
    if (std::string(c.method) == "IDEAL" || std::string(c.method) == "NRTL") {
      EXPECT_NEAR(f.lngam[i], lg[i], 1e-9);
    }
    EXPECT_NEAR(f.gamma[i], std::exp(f.lngam[i]), 1e-12 * f.gamma[i]);
    EXPECT_NEAR(f.phl[i] / f.phv[i], f.kval[i], 1e-12 * f.kval[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mixtures, StageFit,
    ::testing::Values(Case{"IdealBenzeneToluene", {"benzene", "toluene"}, "IDEAL", 368.0, 101325.0, {0.45, 0.55},
                           {0.66, 0.34}},
                      Case{"PengRobinsonLightEnds", {"propane", "n-butane", "n-pentane"}, "PENG-ROB", 330.0, 1.2e6,
                           {0.1, 0.4, 0.5}, {0.3, 0.5, 0.2}},
                      Case{"NrtlEthanolWater", {"ethanol", "water"}, "NRTL", 353.0, 101325.0, {0.3, 0.7},
                           {0.55, 0.45}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// A stage whose slope would exceed the limit is held at the limit, and the model still passes
// through the rigorous K-values at the fit temperature.
TEST(StageFitLimits, SlopeHeldAtTheLimit) {
  dms::reset(1 << 16);
  props::Mixture m;
  std::string err;
  ASSERT_EQ(props::load({"benzene", "toluene"}, "IDEAL", m, err), props::kOk) << err;
  ASSERT_EQ(props::publish(m), props::kOk);
  Fit f(2);
  f.mw = {m.mw(0), m.mw(1)};
  f.blimit = -50000.0;
  f.tref = 360;
  f.run(368, 368, 101325, {0.4, 0.6}, {0.6, 0.4});
  EXPECT_EQ(f.b, -50000.0);
  const Real kb = std::exp(f.a + f.b * (1 / 368.0 - 1 / 360.0));
  EXPECT_NEAR(f.alpha[0] * kb, f.kval[0], 1e-10 * f.kval[0]);
  props::clear_current();
  dms::reset();
}

// Free water on the top stage: water's saturation factor in the hydrocarbon liquid is the ratio
// of its fugacity coefficient there to that of pure water, on a line in 1/T.
TEST(StageFitLimits, FreeWaterSaturationFactorAndEnthalpyLine) {
  dms::reset(1 << 16);
  props::Mixture m;
  std::string err;
  ASSERT_EQ(props::load({"n-hexane", "water"}, "PENG-ROB", m, err), props::kOk) << err;
  ASSERT_EQ(props::publish(m), props::kOk);
  Fit f(2);
  f.mw = {m.mw(0), m.mw(1)};
  f.fwstage = -1;
  f.kdxc13[0].i = 2;
  f.wlist = 2;
  const Real T = 340, P = 101325, tref = 345;
  f.tref = tref;
  const std::vector<Real> x{0.999, 0.001}, y{0.7, 0.3};
  f.run(T, T, P, x, y);
  auto lng = [&](Real t) {
    std::vector<Real> lp(2), pw(2);
    EXPECT_EQ(m.lnphi(props::Phase::Liquid, t, P, x, lp), props::kOk);
    EXPECT_EQ(m.lnphi(props::Phase::Liquid, t, P, std::vector<Real>{0.0, 1.0}, pw), props::kOk);
    return lp[1] - pw[1];
  };
  const Real gma = -f.fw[0], gmb = -f.fw[1];
  EXPECT_NEAR(gma + gmb * (1 / T - 1 / tref), lng(T), 1e-9);
  const Real du = 1e-4 / T;
  const Real fd = (lng(1 / (1 / T + du)) - lng(1 / (1 / T - du))) / (2 * du);
  EXPECT_NEAR(gmb, fd, 1e-5 * std::fabs(fd));
  EXPECT_GT(gma, 1.0);   // water is sparingly soluble in hexane: ln G far above 0
  Real hw = 0;
  ASSERT_EQ(m.enthalpy(props::Phase::Liquid, T, P, std::vector<Real>{0.0, 1.0}, hw), props::kOk);
  EXPECT_NEAR(m.h_ig(1, T) + m.mw(1) * (f.hwa + f.hwb * (T - tref)), hw, 1e-9 * std::fabs(hw));
  props::clear_current();
  dms::reset();
}

}  // namespace
