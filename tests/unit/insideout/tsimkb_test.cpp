// The duty of a thermosyphon whose circulation flow is paired with an outlet condition, on an
// ideal benzene-toluene bottom: the simple models are fitted here to Raoult's law (constant
// volatilities, a base-K line through two vapour pressures, linear liquid enthalpy), and every
// answer is checked against those models solved here by bisection: the outlet is the
// constant-volatility flash of the bottom liquid, the bottom temperature the bubble point of the
// base-K line, and the duty the circulation times the enthalpy rise from inlet to outlet.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/insideout/thermosyphon.h"
#include "src/records/records.h"
#include "tests/support/raoult.h"
#include "tests/unit/profiles/flash_store.h"

namespace kdx::test {
namespace {

constexpr Real kTsimkbSentinel = -5.0;

class PairedThermosyphon : public proftest::IdealMixture {
 protected:
  static constexpr Int nstg = 3, nc = 2;
  const Real pb = 150000.0;
  std::vector<Int> idx{1, 2};
  std::vector<Real> xb{0.3, 0.7}, alpha, mw;
  // Base-K line of toluene (ln K = A + B (1/T - 1/tref)) and the liquid and vapour lines (J/kg).
  Real tref = 0, A = 0, B = 0, kbstar = 0;
  Real al = -3.6e5, bl = 250.0, av = 1.5e4, bv = 40.0;
  Real duty = kTsimkbSentinel, qn = kTsimkbSentinel;
  std::vector<Real> xo, yo, w1, w2, w3;

  void SetUp() override {
    start({"BENZENE", "TOLUENE"});
    tref = bubble_temperature(mix_, xb, pb);
    const Real t1 = tref - 10, t2 = tref + 10;
    const Real k1 = raoult_k(mix_, 1, t1, pb), k2 = raoult_k(mix_, 1, t2, pb);
    B = (std::log(k2) - std::log(k1)) / (1 / t2 - 1 / t1);
    A = std::log(raoult_k(mix_, 1, tref, pb));
    alpha = {raoult_k(mix_, 0, tref, pb) / raoult_k(mix_, 1, tref, pb), 1.0};
    mw = {mix_.mw(0), mix_.mw(1)};
    // The target base K of the bottom: the bubble point of the constant-volatility model.
    kbstar = 1.0 / (xb[0] * alpha[0] + xb[1] * alpha[1]);
    UU_KDXC16.r(kdxc16::A) = A, UU_KDXC16.r(kdxc16::B) = B, UU_KDXC16.r(kdxc16::TREF) = tref;
    UU_KDXC16.r(kdxc16::HLA) = al, UU_KDXC16.r(kdxc16::HLB) = bl,
    UU_KDXC16.r(kdxc16::HVA) = av, UU_KDXC16.r(kdxc16::HVB) = bv;
    UU_KDXC17.i(kdxc17::BASIS) = 1;
    UU_KDXC16.r(kdxc16::FLOWSPEC) = 40.0;
    UU_KDXC16.r(kdxc16::FLOW) = kTsimkbSentinel;
    xo.assign(nc, kTsimkbSentinel), yo = w1 = w2 = w3 = xo;
  }

  void run(Int code) {
    UU_KDXC17.i(kdxc17::THERMO) = code;
    const std::vector<Real> a(nstg, A), b(nstg, B), ks(nstg, kbstar), hla(nstg, al), hlb(nstg, bl);
    const Real tol = 1e-6;
    TSIMKB(nstg, nc, idx.data(), xb.data(), xo.data(), yo.data(), alpha.data(), mw.data(), a.data(), b.data(),
           ks.data(), hla.data(), hlb.data(), tref, tol, duty, qn, w1.data(), w2.data(), w3.data());
  }

  Real kb(Real T) const { return std::exp(A + B * (1 / T - 1 / tref)); }
  // Vapour fraction of the bottom liquid with K_i = alpha_i Kb(T), by bisection.
  Real flash_vf(Real T) const {
    Real lo = 0, hi = 1;
    for (int it = 0; it < 200; ++it) {
      const Real m = 0.5 * (lo + hi);
      Real f = 0;
      for (Int i = 0; i < nc; ++i) {
        const Real K = alpha[size_t(i)] * kb(T);
        f += xb[size_t(i)] * (K - 1) / (1 + m * (K - 1));
      }
      (f > 0 ? lo : hi) = m;
    }
    return 0.5 * (lo + hi);
  }
  // Bubble temperature of the bottom on the base-K line, by bisection.
  Real bubble_t() const {
    Real lo = 250, hi = 700;
    for (int it = 0; it < 200; ++it) {
      const Real m = 0.5 * (lo + hi);
      (kb(m) > kbstar ? hi : lo) = m;
    }
    return 0.5 * (lo + hi);
  }
  // Ideal-gas enthalpy of a mixture from the property system's ideal vapour.
  Real hig(const std::vector<Real>& z, Real T) const {
    Real v = 0;
    EXPECT_EQ(mix_.enthalpy(props::Phase::Vapour, T, pb, z, v), props::kOk);
    return v;
  }
  Real molar_mass(const std::vector<Real>& z) const { return z[0] * mw[0] + z[1] * mw[1]; }
  // Simple-model enthalpy of the outlet at T with vapour fraction vf.
  Real outlet_h(Real T, Real vf) const {
    std::vector<Real> x(nc), y(nc);
    for (Int i = 0; i < nc; ++i) {
      const Real K = alpha[size_t(i)] * kb(T);
      x[size_t(i)] = xb[size_t(i)] / (1 + vf * (K - 1));
      y[size_t(i)] = K * x[size_t(i)];
    }
    return (1 - vf) * (hig(x, T) + molar_mass(x) * (al + bl * (T - tref))) +
           vf * (hig(y, T) + molar_mass(y) * (av + bv * (T - tref)));
  }
  Real inlet_h(Real T) const { return hig(xb, T) + molar_mass(xb) * (al + bl * (T - tref)); }

  // The outlet lies on the flash of the bottom liquid and the duty carries the circulation
  // from the bubbling bottom to it.
  void expect_physics(Real T, Real vf) {
    EXPECT_NEAR(vf, flash_vf(T), 1e-7);
    for (Int i = 0; i < nc; ++i) {
      const size_t k = size_t(i);
      EXPECT_NEAR(yo[k], alpha[k] * kb(T) * xo[k], 1e-8) << i;
      EXPECT_NEAR((1 - vf) * xo[k] + vf * yo[k], xb[k], 1e-8) << i;
    }
    const Real expected = UU_KDXC16.r(kdxc16::FLOW) * (outlet_h(T, vf) - inlet_h(bubble_t()));
    EXPECT_NEAR(duty, expected, 1e-6 * std::fabs(expected));
    EXPECT_EQ(qn, duty);
  }
};

TEST_F(PairedThermosyphon, OutletTemperatureGivenFlashesTheCirculation) {
  UU_KDXC16.r(kdxc16::TOUT) = tref + 4.0;
  UU_KDXC16.r(kdxc16::VF) = 0.5;
  run(5);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::TOUT), tref + 4.0);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), 40.0);
  const Real vf = UU_KDXC16.r(kdxc16::VF);
  EXPECT_GT(vf, 0.05);
  EXPECT_LT(vf, 0.95);
  expect_physics(UU_KDXC16.r(kdxc16::TOUT), vf);
  EXPECT_GT(duty, 0.0);
}

TEST_F(PairedThermosyphon, TemperatureRiseCountsFromTheBubblingBottom) {
  UU_KDXC16.r(kdxc16::DT) = 3.0;
  UU_KDXC16.r(kdxc16::VF) = 0.0;
  run(6);
  EXPECT_NEAR(UU_KDXC16.r(kdxc16::TOUT), bubble_t() + 3.0, 1e-8);
  expect_physics(UU_KDXC16.r(kdxc16::TOUT), UU_KDXC16.r(kdxc16::VF));
}

TEST_F(PairedThermosyphon, OutletVapourFractionGivenFindsTheTemperature) {
  for (Real q : {0.1, 0.35, 0.8}) {
    UU_KDXC16.r(kdxc16::VF) = q;
    UU_KDXC16.r(kdxc16::TOUT) = DMS_RGLOB.r(dmsw::RMISS);
    run(7);
    const Real T = UU_KDXC16.r(kdxc16::TOUT);
    EXPECT_NEAR(flash_vf(T), q, 1e-7) << q;
    EXPECT_EQ(UU_KDXC16.r(kdxc16::VF), q);
    expect_physics(T, q);
  }
}

// A vapour fraction of zero leaves the bottom liquid as it came: the outlet is the inlet, and
// the duty vanishes.
TEST_F(PairedThermosyphon, NoVapourMeansNoDuty) {
  UU_KDXC16.r(kdxc16::VF) = 0.0;
  run(7);
  EXPECT_NEAR(UU_KDXC16.r(kdxc16::TOUT), bubble_t(), 1e-6);
  EXPECT_NEAR(duty, 0.0, 1e-6 * UU_KDXC16.r(kdxc16::FLOW) * std::fabs(inlet_h(bubble_t())));
}

TEST_F(PairedThermosyphon, CirculationBasis) {
  UU_KDXC16.r(kdxc16::TOUT) = tref + 2.0;
  UU_KDXC16.r(kdxc16::VF) = 0.5;
  UU_KDXC17.i(kdxc17::BASIS) = 2;  // mass
  UU_KDXC16.r(kdxc16::FLOWSPEC) = 4000.0;
  run(5);
  EXPECT_NEAR(UU_KDXC16.r(kdxc16::FLOW), 4000.0 / molar_mass(xb), 1e-9);
  expect_physics(UU_KDXC16.r(kdxc16::TOUT), UU_KDXC16.r(kdxc16::VF));
  // Any other basis keeps the circulation moles of the last call.
  UU_KDXC17.i(kdxc17::BASIS) = 4;
  UU_KDXC16.r(kdxc16::FLOW) = 12.5;
  run(5);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), 12.5);
  expect_physics(UU_KDXC16.r(kdxc16::TOUT), UU_KDXC16.r(kdxc16::VF));
}

// The first four codes are solved after the middle loop by the reboiler itself: nothing here
// may touch the duty, the outlet or the circulation.
TEST_F(PairedThermosyphon, SingleSpecificationsAreLeftAlone) {
  for (Int code : {0, 1, 2, 3, 4}) {
    UU_KDXC16.r(kdxc16::TOUT) = 401.0, UU_KDXC16.r(kdxc16::VF) = 0.25;
    run(code);
    EXPECT_EQ(duty, kTsimkbSentinel) << code;
    EXPECT_EQ(qn, kTsimkbSentinel) << code;
    EXPECT_EQ(UU_KDXC16.r(kdxc16::TOUT), 401.0) << code;
    EXPECT_EQ(UU_KDXC16.r(kdxc16::VF), 0.25) << code;
    EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), kTsimkbSentinel) << code;
    EXPECT_EQ(xo[0], kTsimkbSentinel) << code;
  }
}

// Where the base-K line flattens (a target at or above its value at twice the reference
// temperature) the bottom temperature comes from the tangent of ln Kb at 2 Tref.
TEST_F(PairedThermosyphon, FlatBaseKLineUsesItsTangent) {
  UU_KDXC16.r(kdxc16::DT) = 0.0;
  UU_KDXC16.r(kdxc16::VF) = 0.5;
  const Real t2 = 2 * tref, lnk2 = A + B * (1 / t2 - 1 / tref), slope = -B / (t2 * t2);
  for (Real shift : {0.0, 0.3}) {
    kbstar = std::exp(lnk2 + shift);
    run(6);
    EXPECT_NEAR(UU_KDXC16.r(kdxc16::TOUT), t2 + shift / slope, 1e-9 * t2) << shift;
  }
}

}  // namespace
}  // namespace kdx::test
