// Every analytic derivative of every method against central finite differences.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/props/thermo.h"
#include "tests/support/param_name.h"


// Inside the library's namespace, so that its names win over those another test file of a batch
// brings in.
namespace kdx::props {

namespace {

struct DerivativesCase {
  const char* method;
  std::vector<std::string> comps;
  Phase phase;
  double T, P;
  std::vector<double> x;
  bool pseudo = false;  // a state without the phase's own root, under pseudo roots
};

std::string label(const DerivativesCase& c) {
  return std::string(c.method) + (c.phase == Phase::Liquid ? " liquid" : " vapour") + (c.pseudo ? " pseudo" : "");
}

const std::vector<DerivativesCase>& cases() {
  static const std::vector<DerivativesCase> all = {
      {"IDEAL", {"benzene", "toluene", "p-xylene"}, Phase::Liquid, 360, 101325, {0.3, 0.5, 0.2}},
      {"IDEAL", {"benzene", "toluene", "p-xylene"}, Phase::Vapour, 390, 101325, {0.3, 0.5, 0.2}},
      {"NRTL", {"ethanol", "water", "methanol"}, Phase::Liquid, 350, 101325, {0.4, 0.45, 0.15}},
      {"NRTL", {"ethanol", "water", "methanol"}, Phase::Vapour, 370, 101325, {0.4, 0.45, 0.15}},
      {"WILSON", {"ethanol", "water", "methanol"}, Phase::Liquid, 350, 101325, {0.4, 0.45, 0.15}},
      {"UNIQUAC", {"ethanol", "water", "methanol"}, Phase::Liquid, 350, 101325, {0.4, 0.45, 0.15}},
      {"PENG-ROB", {"methane", "propane", "n-butane", "n-hexane"}, Phase::Liquid, 300, 3.0e6, {0.1, 0.3, 0.3, 0.3}},
      {"PENG-ROB", {"methane", "propane", "n-butane", "n-hexane"}, Phase::Vapour, 360, 1.0e6, {0.6, 0.2, 0.15, 0.05}},
      {"RK-SOAVE", {"methane", "propane", "n-butane", "n-hexane"}, Phase::Liquid, 300, 3.0e6, {0.1, 0.3, 0.3, 0.3}},
      {"RK-SOAVE", {"methane", "propane", "n-butane", "n-hexane"}, Phase::Vapour, 360, 1.0e6, {0.6, 0.2, 0.15, 0.05}},
      // A liquid above its dew point, a vapour below its bubble point: extrapolated volumes.
      {"PENG-ROB", {"methane", "ethane", "propane", "n-butane"}, Phase::Liquid, 333, 1.5e6, {0.1, 0.35, 0.35, 0.2}, true},
      {"RK-SOAVE", {"methane", "ethane", "propane", "n-butane"}, Phase::Vapour, 150, 1.5e6, {0.7, 0.25, 0.04, 0.01}, true},
  };
  return all;
}

class Derivatives : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    c = cases()[GetParam()];
    std::string err;
    ASSERT_EQ(load(c.comps, c.method, m, err), kOk) << err;
    n = m.nc();
    if (c.pseudo) {
      pseudo.emplace();
      bool own = true;
      ASSERT_EQ(m.own_root(c.phase, c.T, c.P, c.x, own), kOk);
      ASSERT_FALSE(own);
    }
  }
  DerivativesCase c;
  std::optional<PseudoRoots> pseudo;
  Mixture m;
  int n = 0;
};

void near_rel(double fd, double an, double scale, const std::string& what) {
  EXPECT_NEAR(fd, an, 1e-5 * std::max(std::abs(an), scale)) << what;
}

TEST_P(Derivatives, LnPhi) {
  std::vector<double> lp(n), dT(n), dP(n), dn(n * n), up(n), dnn(n);
  ASSERT_EQ(m.lnphi(c.phase, c.T, c.P, c.x, lp, dT, dP, dn), kOk);
  const double hT = 1e-3, hP = 1e-4 * c.P;
  std::vector<double> a(n), b(n);
  m.lnphi(c.phase, c.T + hT, c.P, c.x, a);
  m.lnphi(c.phase, c.T - hT, c.P, c.x, b);
  for (int i = 0; i < n; ++i) near_rel((a[i] - b[i]) / (2 * hT), dT[i], 1e-3, label(c) + " dT " + std::to_string(i));
  m.lnphi(c.phase, c.T, c.P + hP, c.x, a);
  m.lnphi(c.phase, c.T, c.P - hP, c.x, b);
  for (int i = 0; i < n; ++i) near_rel((a[i] - b[i]) / (2 * hP), dP[i], 1e-9, label(c) + " dP " + std::to_string(i));
  // Mole numbers: perturb n_j of a 1 kmol phase; lnphi depends on n / sum(n).
  const double h = 1e-6;
  for (int j = 0; j < n; ++j) {
    std::vector<double> np = c.x, nm = c.x;
    np[j] += h;
    nm[j] -= h;
    m.lnphi(c.phase, c.T, c.P, np, a);
    m.lnphi(c.phase, c.T, c.P, nm, b);
    for (int i = 0; i < n; ++i)
      near_rel((a[i] - b[i]) / (2 * h), dn[i + j * n], 1e-3, label(c) + " dn " + std::to_string(i) + "," + std::to_string(j));
  }
  // Gibbs-Duhem: sum_i n_i d lnphi_i / d n_j = 0.
  for (int j = 0; j < n; ++j) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += c.x[i] * dn[i + j * n];
    EXPECT_NEAR(s, 0.0, 1e-9) << label(c);
  }
}

TEST_P(Derivatives, EnthalpyEntropyVolume) {
  double h, hT, s, sT, v, vT;
  std::vector<double> hx(n);
  ASSERT_EQ(m.enthalpy(c.phase, c.T, c.P, c.x, h, &hT, hx), kOk);
  ASSERT_EQ(m.entropy(c.phase, c.T, c.P, c.x, s, &sT), kOk);
  ASSERT_EQ(m.volume(c.phase, c.T, c.P, c.x, v, &vT), kOk);
  const double d = 1e-3;
  double a, b;
  m.enthalpy(c.phase, c.T + d, c.P, c.x, a);
  m.enthalpy(c.phase, c.T - d, c.P, c.x, b);
  near_rel((a - b) / (2 * d), hT, 1.0, label(c) + " dh/dT");
  m.entropy(c.phase, c.T + d, c.P, c.x, a);
  m.entropy(c.phase, c.T - d, c.P, c.x, b);
  near_rel((a - b) / (2 * d), sT, 1e-2, label(c) + " ds/dT");
  m.volume(c.phase, c.T + d, c.P, c.x, a);
  m.volume(c.phase, c.T - d, c.P, c.x, b);
  near_rel((a - b) / (2 * d), vT, 1e-9, label(c) + " dv/dT");
  // Partial molar enthalpy: d(N h)/dn_j.
  const double e = 1e-6;
  for (int j = 0; j < n; ++j) {
    std::vector<double> np = c.x, nm = c.x;
    np[j] += e;
    nm[j] -= e;
    m.enthalpy(c.phase, c.T, c.P, np, a);
    m.enthalpy(c.phase, c.T, c.P, nm, b);
    near_rel(((1 + e) * a - (1 - e) * b) / (2 * e), hx[j], 1e3, label(c) + " dh/dn " + std::to_string(j));
  }
  const bool eos = std::string(c.method) == "PENG-ROB" || std::string(c.method) == "RK-SOAVE";
  if (eos || c.phase == Phase::Vapour) {
    // One model gives h, s and the fugacities: cp/T = ds/dT at constant P.
    EXPECT_NEAR(sT, hT / c.T, 1e-6 * std::abs(sT)) << label(c);
  } else {
    // A liquid under its vapour pressures: h - T s is the Gibbs energy its fugacities give,
    // g_ig(T, Pref, x) + RT sum x ln(phi P / Pref), where the K-values take it (an equilibrium
    // stage then makes no entropy from its mass transfer). The ideal gas of the same method is
    // its vapour at Pref.
    double hv = 0, sv = 0;
    ASSERT_EQ(m.enthalpy(Phase::Vapour, c.T, kPref, c.x, hv), kOk);
    ASSERT_EQ(m.entropy(Phase::Vapour, c.T, kPref, c.x, sv), kOk);
    std::vector<double> lp(n);
    ASSERT_EQ(m.lnphi(Phase::Liquid, c.T, c.P, c.x, lp), kOk);
    double g = hv - c.T * sv;
    for (int i = 0; i < n; ++i) g += kR * c.T * c.x[i] * (lp[i] + std::log(c.P / kPref));
    EXPECT_NEAR(h - c.T * s, g, 1e-9 * std::abs(g)) << label(c);
  }
}

// Molar volume: dv/dT and dv/dP at constant composition and the partial molar volumes
// d(N v)/dn_j, each against central differences; Euler's theorem sum x_j vbar_j = v.
TEST_P(Derivatives, VolumeInTemperaturePressureAndMoleNumbers) {
  double v = 0, vT = 0, vP = 0;
  std::vector<double> vbar(n);
  ASSERT_EQ(m.volume(c.phase, c.T, c.P, c.x, v, &vT, &vP, vbar), kOk);
  double plain = 0, plainT = 0;
  ASSERT_EQ(m.volume(c.phase, c.T, c.P, c.x, plain, &plainT), kOk);
  EXPECT_EQ(plain, v);
  EXPECT_EQ(plainT, vT);
  double a = 0, b = 0;
  const double d = 1e-3, hP = 1e-5 * c.P;
  m.volume(c.phase, c.T + d, c.P, c.x, a);
  m.volume(c.phase, c.T - d, c.P, c.x, b);
  near_rel((a - b) / (2 * d), vT, 1e-9, label(c) + " dv/dT");
  m.volume(c.phase, c.T, c.P + hP, c.x, a);
  m.volume(c.phase, c.T, c.P - hP, c.x, b);
  near_rel((a - b) / (2 * hP), vP, 1e-14, label(c) + " dv/dP");
  const double e = 1e-6;
  double euler = 0;
  for (int j = 0; j < n; ++j) {
    std::vector<double> np = c.x, nm = c.x;
    np[j] += e;
    nm[j] -= e;
    m.volume(c.phase, c.T, c.P, np, a);
    m.volume(c.phase, c.T, c.P, nm, b);
    near_rel(((1 + e) * a - (1 - e) * b) / (2 * e), vbar[j], 1e-6, label(c) + " vbar " + std::to_string(j));
    euler += c.x[j] * vbar[j];
  }
  EXPECT_NEAR(euler, v, 1e-10 * v) << label(c);
  // Every method's liquid is the incompressible saturated liquid; a gas is squeezed by pressure
  // (an extrapolated vapour keeps its character instead).
  if (c.phase == Phase::Liquid) {
    EXPECT_EQ(vP, 0.0);
  }
  if (c.phase == Phase::Vapour && !c.pseudo) {
    EXPECT_LT(vP, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(AllMethods, Derivatives, ::testing::Range(0, static_cast<int>(cases().size())),
                         kdx::test::named_by([](int k) { return label(cases()[static_cast<size_t>(k)]); }));

}  // namespace

}  // namespace kdx::props
