// Ions and salts as components: sodium chloride solutions against Robinson and Stokes'
// "Electrolyte Solutions" (2nd ed., 1959, Appendix 8.10: mean activity coefficient and osmotic
// coefficient of NaCl at 25 C), its heat of solution and solubility, the activity model's
// Gibbs-Duhem consistency and its derivatives against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/ppstub/records.h"
#include "engine/props/electrolyte.h"
#include "engine/props/ions.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/props/thermo.h"

namespace kdx::props {

namespace {

constexpr double kIonicTestMwWater = 18.01528;

Mixture ionic_mixture(const std::vector<std::string>& comps, const std::string& method = "IDEAL") {
  Mixture m;
  std::string err;
  EXPECT_EQ(load(comps, method, m, err), kOk) << err;
  return m;
}

// Mole fractions of a solution of `mol` mol/kg NaCl (water, NA+, CL-).
std::vector<double> ionic_brine(double mol) {
  const double nw = 1000.0 / kIonicTestMwWater, t = nw + 2 * mol;
  return {nw / t, mol / t, mol / t};
}

// Mean molality-scale activity coefficient of NaCl: an ion's molality-scale activity is
// x gamma 1000 / MW_w.
double ionic_mean_gamma(const Mixture& m, double mol, double T = 298.15) {
  const auto x = ionic_brine(mol);
  std::vector<double> lg(3);
  EXPECT_EQ(m.lngamma(T, x, lg), kOk);
  const double c = 1000.0 / kIonicTestMwWater;
  const double a_na = x[1] * c * std::exp(lg[1]), a_cl = x[2] * c * std::exp(lg[2]);
  return std::sqrt(a_na * a_cl) / mol;
}

}  // namespace

TEST(IonicComponents, LoadWithTheirChargesAndRefuseWhatCannotHoldThem) {
  const Mixture m = ionic_mixture({"WATER", "NA+", "CL-", "NACL(S)"});
  ASSERT_EQ(m.nc(), 4);
  EXPECT_EQ(charge(m, 1), 1);
  EXPECT_EQ(charge(m, 2), -1);
  EXPECT_TRUE(is_ion(m, 1) && is_ion(m, 2) && !is_ion(m, 0) && !is_ion(m, 3));
  EXPECT_TRUE(is_solid(m, 3));
  EXPECT_NEAR(m.mw(3), m.mw(1) + m.mw(2), 1e-9);  // dissolving conserves mass
  Mixture bad;
  std::string err;
  EXPECT_NE(load({"METHANOL", "NA+", "CL-"}, "IDEAL", bad, err), kOk);
  EXPECT_NE(err.find("WATER"), std::string::npos) << err;
  EXPECT_NE(load({"WATER", "NA+", "CL-"}, "PENG-ROB", bad, err), kOk);
  EXPECT_NE(err.find("ion"), std::string::npos) << err;
}

TEST(IonicComponents, SodiumChlorideActivityAndOsmoticCoefficientsMatchMeasurements) {
  const Mixture m = ionic_mixture({"WATER", "NA+", "CL-"});
  // Robinson and Stokes: gamma+- 0.778 (0.1 m), 0.657 (1 m), 0.986 (6 m). The constant Bromley B
  // leaves out his small low-strength term: a few per cent low near 1 m.
  EXPECT_NEAR(ionic_mean_gamma(m, 0.1), 0.778, 0.03);
  EXPECT_NEAR(ionic_mean_gamma(m, 1.0), 0.657, 0.03);
  EXPECT_NEAR(ionic_mean_gamma(m, 6.0), 0.986, 0.03);
  // Water activity at 6 m: osmotic coefficient 1.271, ln a_w = -phi 2 m MW_w / 1000.
  const auto x = ionic_brine(6.0);
  std::vector<double> lg(3);
  ASSERT_EQ(m.lngamma(298.15, x, lg), kOk);
  const double aw = x[0] * std::exp(lg[0]);
  EXPECT_NEAR(aw, std::exp(-1.271 * 12.0 * kIonicTestMwWater / 1000.0), 0.015);
  // Dilute limit: the Debye-Hueckel limiting law, ln gamma+- = -1.1749 sqrt(m) at 25 C.
  EXPECT_NEAR(std::log(ionic_mean_gamma(m, 1e-4)), -1.1749 * 1e-2, 2e-4);
}

TEST(IonicComponents, HeatOfSolutionAndSolubilityOfSodiumChloride) {
  const Mixture m = ionic_mixture({"WATER", "NA+", "CL-", "NACL(S)"});
  const Mixture brine = ionic_mixture({"WATER", "NA+", "CL-"});
  const double T = 298.15;
  // Heat of solution at infinite dilution: +3.88 kJ/mol measured.
  const double dh = m.h_ig(1, T) + m.h_ig(2, T) - m.h_ig(3, T);
  EXPECT_NEAR(dh / 1e6, 3.88, 0.02);
  // Solubility product from the Gibbs energies, then the molality where the activity product
  // meets it: 6.15 mol/kg measured (36.0 g per 100 g of water).
  double dg = 0;
  for (int i : {1, 2}) dg += m.h_ig(i, T) - T * m.s_ig(i, T);
  dg -= m.h_ig(3, T) - T * m.s_ig(3, T);
  const double lnksp = -dg / (kR * T);
  EXPECT_NEAR(lnksp, 3.63, 0.05);
  auto excess = [&](double mol) { return 2 * std::log(mol * ionic_mean_gamma(brine, mol)) - lnksp; };
  double lo = 3.0, hi = 9.0;
  ASSERT_LT(excess(lo), 0.0);
  ASSERT_GT(excess(hi), 0.0);
  for (int k = 0; k < 60; ++k) (excess(0.5 * (lo + hi)) > 0 ? hi : lo) = 0.5 * (lo + hi);
  EXPECT_NEAR(0.5 * (lo + hi), 6.15, 0.2);
}

// Molality at which a solution of the salt (its ions alone in water, 1:1) reaches its solubility
// product at T, by bisection on the saturation the flash tests.
double ionic_solubility(const std::vector<std::string>& comps, double T) {
  const Mixture m = ionic_mixture(comps);
  const auto laws = salt_laws(m);
  EXPECT_EQ(laws.size(), 1u);
  if (laws.size() != 1) return 0;
  auto excess = [&](double mol) {
    std::vector<double> si;
    EXPECT_TRUE(saturation(m, laws, T, ionic_brine(mol), si));
    return si.empty() ? 0.0 : si[0];
  };
  double lo = 1.0, hi = 12.0;
  EXPECT_LT(excess(lo), 0.0);
  EXPECT_GT(excess(hi), 0.0);
  for (int k = 0; k < 60; ++k) (excess(0.5 * (lo + hi)) > 0 ? hi : lo) = 0.5 * (lo + hi);
  return 0.5 * (lo + hi);
}

// The solubility products the flash tests against: the tables' Gibbs energy of dissolution at any
// temperature (the components' own enthalpies and entropies), and with the activity model the
// measured solubilities (CRC Handbook, "Aqueous solubility of inorganic compounds"): NaCl 36.0 g
// and 39.2 g per 100 g of water at 25 and 100 C (6.16 and 6.71 mol/kg), KCl 35.5 g at 25 C
// (4.76 mol/kg; the tables' Ksp of KCl lies above the one its measured solubility and
// activity coefficient give, so the model's solubility is about a tenth high).
TEST(IonicComponents, SaltSolubilityProductsFollowTheTablesAndMeetMeasuredSolubilities) {
  const Mixture m = ionic_mixture({"WATER", "NA+", "CL-", "NACL(S)"});
  const auto laws = salt_laws(m);
  ASSERT_EQ(laws.size(), 1u);
  EXPECT_EQ(laws[0].solid, "NACL(S)");
  ASSERT_EQ(laws[0].ions.size(), 2u);
  for (const double T : {273.15, 298.15, 373.15, 420.0}) {
    double dg = 0;
    for (int i : {1, 2}) dg += m.h_ig(i, T) - T * m.s_ig(i, T);
    dg -= m.h_ig(3, T) - T * m.s_ig(3, T);
    EXPECT_NEAR(laws[0].lnk(T), -dg / (kR * T), 1e-9) << T;
  }
  EXPECT_NEAR(ionic_solubility({"WATER", "NA+", "CL-"}, 298.15), 6.16, 0.2);
  EXPECT_NEAR(ionic_solubility({"WATER", "NA+", "CL-"}, 373.15), 6.71, 0.3);
  EXPECT_NEAR(ionic_solubility({"WATER", "K+", "CL-"}, 298.15), 4.76, 0.55);
  // A salt needs every one of its ions, and water to dissolve in.
  EXPECT_TRUE(salt_laws(ionic_mixture({"WATER", "NA+", "OH-"})).empty());
  EXPECT_EQ(salt_laws(ionic_mixture({"WATER", "NA+", "K+", "CL-"})).size(), 2u);
  // An ion at zero fraction makes no salt: its activity product is zero.
  std::vector<double> si;
  ASSERT_TRUE(saturation(m, laws, 298.15, std::vector<double>{0.9, 0.1, 0.0, 0.0}, si));
  EXPECT_TRUE(std::isinf(si[0]) && si[0] < 0);
  std::string salt;
  double excess = 0;
  EXPECT_FALSE(supersaturated(m, 298.15, std::vector<double>{0.9, 0.05, 0.05, 0.0}, salt, excess));
  auto rich = ionic_brine(8.0);
  rich.push_back(0.0);
  EXPECT_TRUE(supersaturated(m, 298.15, rich, salt, excess));
  EXPECT_EQ(salt, "NACL(S)");
  EXPECT_GT(excess, 0.1);
}

// A user's temperature law for NaCl's solubility product, ln K = A + B/T + C ln T, written as a
// reaction paragraph's SALT takes it: A, B, C from the NBS tables' dHf, dGf and Cp of the crystal
// and the ions (Wagman et al. 1982: dH 3.874 kJ/mol, dG -8.995 kJ/mol, dCp -140.5 J/mol-K of
// dissolution at 25 C, the heat capacity held constant), moved to the rows' x gamma basis by
// 2 ln(0.01801528). The engine evaluates it as it does every salt's law; where the activity
// product of a NaCl brine meets it is the solubility, against the measured curve (Perry's
// Chemical Engineers' Handbook, solubility of inorganic compounds in water: 35.9, 36.4, 37.1,
// 38.0 and 39.2 g per 100 g of water at 20, 40, 60, 80 and 100 C). The activity model, whose
// Bromley pair term keeps its 25 C value, leaves it within 4 % (3.4 % high at 60 C).
TEST(IonicComponents, SodiumChlorideTemperatureLawMeetsTheMeasuredSolubilityCurve) {
  dms::reset();  // the missing marker that tells a given law from none
  const Mixture brine = ionic_mixture({"WATER", "NA+", "CL-"});
  const Real law[ppstub::kLinks] = {110.336, -5504.15, -16.8983, 0.0};
  const Int one = 1;
  const struct {
    double celsius, grams;
  } curve[] = {{20, 35.9}, {40, 36.4}, {60, 37.1}, {80, 38.0}, {100, 39.2}};
  for (const auto& c : curve) {
    const double T = 273.15 + c.celsius, measured = c.grams * 10.0 / 58.443;
    Real lnk = 0.0;
    PPSTUB_KRXN2(&T, &one, nullptr, nullptr, nullptr, nullptr, nullptr, &one, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, law, &lnk, nullptr, nullptr, nullptr, nullptr);
    auto excess = [&](double mol) {
      const auto x = ionic_brine(mol);
      std::vector<double> lg(3);
      EXPECT_EQ(brine.lngamma(T, x, lg), kOk);
      return std::log(x[1]) + lg[1] + std::log(x[2]) + lg[2] - lnk;
    };
    double lo = 3.0, hi = 10.0;
    ASSERT_LT(excess(lo), 0.0) << c.celsius;
    ASSERT_GT(excess(hi), 0.0) << c.celsius;
    for (int k = 0; k < 60; ++k) (excess(0.5 * (lo + hi)) > 0 ? hi : lo) = 0.5 * (lo + hi);
    EXPECT_NEAR(0.5 * (lo + hi) / measured, 1.0, 0.04) << c.celsius << " C: measured " << measured << " mol/kg";
  }
}

TEST(IonicComponents, IonsStayInTheLiquid) {
  const Mixture m = ionic_mixture({"WATER", "NA+", "CL-"});
  const auto x = ionic_brine(1.0);
  std::vector<double> lp(3);
  ASSERT_EQ(m.lnphi(Phase::Liquid, 373.15, 101325.0, x, lp), kOk);
  // K = phiL / phiV with an ideal gas: water near 1 at its boiling point, ions below 1e-7.
  EXPECT_NEAR(std::exp(lp[0]), 0.97, 0.05);
  EXPECT_LT(std::exp(lp[1]), 1e-7);
  EXPECT_LT(std::exp(lp[2]), 1e-7);
}

// An ion moves through water at its limiting diffusivity (here at 25 C: Na+ 1.334e-9, Cl-
// 2.032e-9 m2/s); together, held to one speed by their charges, they give the salt's
// Nernst-Haskell diffusivity 2 D+ D- / (D+ + D-), which meets NaCl's measured limiting value
// (1.61e-9 m2/s, Robinson and Stokes, "Electrolyte Solutions", ch. 11). Warmer water, thinner,
// lets them move faster; every pair stays finite where an ion has no volume or viscosity.
TEST(IonicComponents, IonsDiffuseAtTheirLimitingDiffusivities) {
  const Mixture m = ionic_mixture({"WATER", "NA+", "CL-"});
  const auto x = ionic_brine(0.001);
  std::vector<double> d(9), hot(9);
  ASSERT_EQ(m.diffusivity(Phase::Liquid, 298.15, 101325.0, x, d), kOk);
  for (double v : d) EXPECT_TRUE(std::isfinite(v) && v > 0) << v;
  const double na = d[1 + 0 * 3], cl = d[2 + 0 * 3];
  EXPECT_NEAR(na / 1.334e-9, 1.0, 0.02);
  EXPECT_NEAR(cl / 2.032e-9, 1.0, 0.02);
  EXPECT_NEAR(2 * na * cl / (na + cl) / 1.61e-9, 1.0, 0.02);
  EXPECT_DOUBLE_EQ(d[1 + 0 * 3], d[0 + 1 * 3]);
  ASSERT_EQ(m.diffusivity(Phase::Liquid, 348.15, 101325.0, x, hot), kOk);
  EXPECT_GT(hot[1], 1.5 * d[1]);
}

// Ions on the list but not in the liquid change nothing of the molecules: with IDEAL their
// coefficients stay 1 (Raoult's law) and with NRTL they are the ion-free mixture's, derivatives too.
TEST(IonicComponents, IonsAtZeroFractionLeaveTheMoleculesAsWithoutThem) {
  for (const std::string method : {"IDEAL", "NRTL"}) {
    const Mixture with = ionic_mixture({"WATER", "METHANOL", "NA+", "CL-"}, method);
    const Mixture without = ionic_mixture({"WATER", "METHANOL"}, method);
    for (const double xw : {0.95, 0.34, 0.05}) {
      const std::vector<double> x4 = {xw, 1 - xw, 0.0, 0.0}, x2 = {xw, 1 - xw};
      std::vector<double> l4(4), t4(4), n4(16), l2(2), t2(2), n2(4);
      ASSERT_EQ(with.lnphi(Phase::Liquid, 345.0, 111457.0, x4, l4, t4, {}, n4), kOk);
      ASSERT_EQ(without.lnphi(Phase::Liquid, 345.0, 111457.0, x2, l2, t2, {}, n2), kOk);
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(l4[size_t(i)], l2[size_t(i)], 1e-12) << method << " xw " << xw << " i " << i;
        if (method == "IDEAL") {
          EXPECT_NEAR(l4[size_t(i)], std::log(with.psat(i, 345.0) / 111457.0), 1e-12) << "xw " << xw;
        }
        EXPECT_NEAR(t4[size_t(i)], t2[size_t(i)], 1e-12) << method << " xw " << xw << " i " << i;
        for (int k = 0; k < 2; ++k)
          EXPECT_NEAR(n4[size_t(i) + size_t(k) * 4], n2[size_t(i) + size_t(k) * 2], 1e-12)
              << method << " xw " << xw << " d/dn_" << k << " of " << i;
      }
    }
  }
}

// Gibbs-Duhem (sum x_i d ln gamma_i / dn_k = 0) and every derivative against central differences,
// with a molecular model and a molecular solute beside two salts' ions.
TEST(IonicComponents, ActivityDerivativesAreExactAndObeyGibbsDuhem) {
  const std::vector<std::string> comps = {"WATER", "METHANOL", "NA+", "CL-", "CA++"};
  for (const std::string method : {"IDEAL", "NRTL"}) {
    const Mixture m = ionic_mixture(comps, method);
    const int n = m.nc();
    const std::vector<double> x = {0.86, 0.04, 0.03, 0.05, 0.02};
    const double T = 330.0;
    std::vector<double> lg(n), dT(n), dn(size_t(n) * n);
    ASSERT_EQ(m.lnphi(Phase::Liquid, T, 2e5, x, lg, dT, {}, dn), kOk);
    for (int k = 0; k < n; ++k) {
      double gd = 0;
      for (int i = 0; i < n; ++i) gd += x[size_t(i)] * dn[size_t(i) + size_t(k) * n];
      EXPECT_NEAR(gd, 0.0, 1e-10) << method << " k " << k;
      // d/dn_k at one kmol: raise n_k by h and renormalise.
      const double h = 1e-6;
      std::vector<double> up = x, dw = x, lu(n), ld(n);
      up[size_t(k)] += h, dw[size_t(k)] -= h;
      for (auto* v : {&up, &dw}) {
        double s = 0;
        for (double e : *v) s += e;
        for (double& e : *v) e /= s;
      }
      ASSERT_EQ(m.lnphi(Phase::Liquid, T, 2e5, up, lu), kOk);
      ASSERT_EQ(m.lnphi(Phase::Liquid, T, 2e5, dw, ld), kOk);
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(dn[size_t(i) + size_t(k) * n], (lu[size_t(i)] - ld[size_t(i)]) / (2 * h), 2e-5)
            << method << " d ln phi_" << i << " / dn_" << k;
    }
    std::vector<double> lu(n), ld(n);
    ASSERT_EQ(m.lnphi(Phase::Liquid, T + 0.01, 2e5, x, lu), kOk);
    ASSERT_EQ(m.lnphi(Phase::Liquid, T - 0.01, 2e5, x, ld), kOk);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(dT[size_t(i)], (lu[size_t(i)] - ld[size_t(i)]) / 0.02, 1e-6) << method << i;
  }
}

// The liquid's enthalpy: an ion's partial molar enthalpy is its own standard one, and the total is
// the sum of the partial ones (Euler), with the molecular model's excess for the molecules alone.
TEST(IonicComponents, LiquidEnthalpyIsTheSumOfItsPartialEnthalpies) {
  const Mixture m = ionic_mixture({"WATER", "METHANOL", "NA+", "CL-"}, "NRTL");
  const std::vector<double> x = {0.88, 0.06, 0.03, 0.03};
  double h = 0, hT = 0;
  std::vector<double> hbar(4);
  ASSERT_EQ(m.enthalpy(Phase::Liquid, 340.0, 2e5, x, h, &hT, hbar), kOk);
  double euler = 0;
  for (int i = 0; i < 4; ++i) euler += x[size_t(i)] * hbar[size_t(i)];
  EXPECT_NEAR(euler, h, 1e-6 * std::fabs(h));
  EXPECT_NEAR(hbar[2], m.h_ig(2, 340.0), 1e-6 * std::fabs(hbar[2]));
  double hu = 0, hd = 0;
  ASSERT_EQ(m.enthalpy(Phase::Liquid, 340.01, 2e5, x, hu), kOk);
  ASSERT_EQ(m.enthalpy(Phase::Liquid, 339.99, 2e5, x, hd), kOk);
  EXPECT_NEAR(hT, (hu - hd) / 0.02, 1e-4 * std::fabs(hT));
}

// The solid's enthalpy the column carries with a precipitated salt: the monitor's solid of NaCl
// is the crystal's, NBS tables (Wagman et al. 1982): -411.153 kJ/mol at 25 C with a heat
// capacity of 50.50 J/mol K, so -407.37 kJ/mol at 100 C; dissolving it at infinite dilution
// takes the measured +3.88 kJ/mol.
TEST(IonicComponents, SolidSodiumChlorideEnthalpyIsTheCrystals) {
  dms::reset(1 << 16);
  Mixture m = ionic_mixture({"WATER", "NA+", "CL-", "NACL(S)"});
  ASSERT_EQ(publish(m), kOk);
  Int one = 1, solid = 4, opt[6] = {0, 0, 0, 0, 0, 0}, lvl = 0, ctl = 0, code = 3, st = 1;
  const Real pure = 1.0, P = 101325.0;
  for (const auto& [T, kj] : {std::pair<Real, Real>{298.15, -411.153}, {373.15, -411.153 + 50.50 * 75.0 / 1000.0}}) {
    Real h = 0, dh = 0;
    PPMON_ENTHS(&T, &P, &pure, &one, &solid, opt, &lvl, &ctl, &code, &h, &dh, &st);
    EXPECT_EQ(st, 0);
    EXPECT_NEAR(h / 1e6, kj, 1e-3) << T;
    EXPECT_NEAR(dh / 1e3, 50.50, 1e-3) << T;
    if (T == 298.15) {
      EXPECT_NEAR((m.h_ig(1, T) + m.h_ig(2, T) - h) / 1e6, 3.88, 0.02);
    }
  }
  PPSTUB_OLIDDX.i(1) = 0;
  detail::keep_reset();
  clear_current();
  clear_option_sets();
  dms::reset();
}

// Every dissociation and dissolving salt keeps mass to round-off: the ions weigh what the
// databank's molecules give up (hydrogen sulphide's columns closed mass to 5e-10 only while HS-
// weighed 33.07 against the databank's 34.08088 - 1.00794), and the chemistry's own ions weigh
// the same as the components of that name.
TEST(IonicComponents, DissociationsAndDissolvingSaltsKeepMassToRoundOff) {
  const std::vector<std::string> comps = {"WATER", "HYDROGEN SULFIDE", "CARBON DIOXIDE", "AMMONIA", "H+", "OH-",
                                          "HS-", "S--", "HCO3-", "CO3--", "NH4+", "NA+", "CL-", "K+", "CA++",
                                          "SO4--", "HSO4-", "NACL(S)", "KCL(S)", "CASO4(S)"};
  const Mixture m = ionic_mixture(comps);
  ASSERT_EQ(m.nc(), int(comps.size()));
  auto w = [&](const std::string& name) {
    for (int i = 0; i < m.nc(); ++i)
      if (comps[size_t(i)] == name) return m.mw(i);
    ADD_FAILURE() << name;
    return 0.0;
  };
  EXPECT_EQ(w("WATER"), 18.01528);  // the databank's weights the ions are held to
  EXPECT_EQ(w("HYDROGEN SULFIDE"), 34.08088);
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> laws = {
      {{"WATER"}, {"H+", "OH-"}},         {{"HYDROGEN SULFIDE"}, {"H+", "HS-"}},  {{"HS-"}, {"H+", "S--"}},
      {{"CARBON DIOXIDE", "WATER"}, {"H+", "HCO3-"}}, {{"HCO3-"}, {"H+", "CO3--"}},
      {{"AMMONIA", "WATER"}, {"NH4+", "OH-"}},         {{"HSO4-"}, {"H+", "SO4--"}},
      {{"NACL(S)"}, {"NA+", "CL-"}},       {{"KCL(S)"}, {"K+", "CL-"}},          {{"CASO4(S)"}, {"CA++", "SO4--"}},
  };
  for (const auto& [from, to] : laws) {
    double a = 0, b = 0;
    for (const auto& s : from) a += w(s);
    for (const auto& s : to) b += w(s);
    EXPECT_NEAR(a, b, 4e-16 * a) << from[0] << " to " << to[0] << " and " << to[1];
  }
  for (const char* ion : {"H+", "OH-", "HS-", "S--", "HCO3-", "CO3--", "NH4+", "NA+", "CL-", "SO4--"}) {
    const Ion* e = find_ion(ion);
    ASSERT_NE(e, nullptr) << ion;
    EXPECT_EQ(e->mw, w(ion)) << ion;
  }
}

namespace {

// Carbon dioxide's Henry constant of the ChemSep databank (data/chemsep/henry.json: ln H = A +
// B/T + C ln T, Pa, on the mole-fraction scale), moved to the molality scale (H x = H_m m with
// m = x 1000 / MW_w), and a made-up one for methanol, whose NRTL pair with water gives it an
// activity coefficient of its own at infinite dilution.
Chemistry ionic_henry_chemistry(bool methanol) {
  Chemistry c;
  c.name = "HENRYT";
  const double to_molal = std::log(kIonicTestMwWater / 1000.0);
  c.henry.push_back({"CARBON DIOXIDE", {138.746 + to_molal, -7345.89, -16.71, 0.0}});
  if (methanol) c.henry.push_back({"METHANOL", {14.0, -1500.0, 0.0, 0.0}});
  return c;
}

Mixture ionic_henry_mixture(const std::vector<std::string>& comps, const std::string& method, bool methanol) {
  Mixture m = ionic_mixture(comps, method);
  std::string err;
  EXPECT_EQ(attach_chemistry(m, ionic_henry_chemistry(methanol), err), kOk) << err;
  return m;
}

}  // namespace

// Carbon dioxide in water beside the ions of its dissociation, by Henry's law: f / m at high
// dilution against Sander's compilation (Atmos. Chem. Phys. 15 (2015) 4399: Hcp 3.3e-4
// mol/(m3 Pa) at 25 C, so f/m = 3.03e6 N/m2 kg/mol) and its heat of solution against the same
// compilation's temperature dependence (d ln Hcp / d(1/T) = 2400 K: -19.95 kJ/mol); the ions do
// not change the molecular solute's standard state, and the water keeps its vapour pressure.
TEST(IonicComponents, HenrySoluteBesideIonsMeetsItsMeasuredSolubilityAndHeatOfSolution) {
  const std::vector<std::string> comps = {"WATER", "CARBON DIOXIDE", "H+", "HCO3-"};
  const Mixture m = ionic_henry_mixture(comps, "IDEAL", false);
  const Mixture raoult = ionic_mixture(comps, "IDEAL");
  const double T = 298.15, P = 1e5, xc = 1e-6;
  const std::vector<double> x = {1 - xc - 2e-9, xc, 1e-9, 1e-9};
  std::vector<double> lp(4), lt(4), lr(4);
  ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, x, lp, lt), kOk);
  ASSERT_EQ(raoult.lnphi(Phase::Liquid, T, P, x, lr), kOk);
  const double f = x[1] * std::exp(lp[1]) * P, mol = x[1] * 1000.0 / kIonicTestMwWater;
  EXPECT_NEAR(f / mol / 3.03e6, 1.0, 0.05);
  EXPECT_NEAR(lp[0], lr[0], 1e-12);
  EXPECT_NEAR(lp[2], lr[2], 1e-12);
  double h = 0;
  std::vector<double> hbar(4);
  ASSERT_EQ(m.enthalpy(Phase::Liquid, T, P, x, h, nullptr, hbar), kOk);
  EXPECT_NEAR((hbar[1] - m.h_ig(1, T)) / 1e6, -2400.0 * kR / 1e6, 0.05 * 19.95);
  // Raoult's law on carbon dioxide's vapour pressure (64 bar at 25 C) would dissolve about 25
  // times more.
  EXPECT_GT(std::exp(lp[1] - lr[1]), 15.0);
}

// A Henry solute's liquid with an activity model and ions: the infinite-dilution limit is the
// constant itself (the molecular model's coefficient referred to infinite dilution in water),
// every derivative matches central differences, the partial molar enthalpy is Gibbs-Helmholtz's,
// and the Gibbs energy h - T s of the liquid gives each Henry solute the chemical potential of its
// fugacity.
TEST(IonicComponents, HenrySolutesAreConsistentWithTheirFugacities) {
  const std::vector<std::string> comps = {"WATER", "METHANOL", "CARBON DIOXIDE", "NA+", "CL-"};
  const Mixture m = ionic_henry_mixture(comps, "NRTL", true);
  const int n = m.nc();
  const double T = 330.0, P = 2e5;
  const LnK lnh_meoh = ionic_henry_chemistry(true).henry[1].lnh;
  {
    const std::vector<double> xd = {1 - 1e-9, 1e-9, 0.0, 0.0, 0.0};
    std::vector<double> lp(n);
    ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, xd, lp), kOk);
    EXPECT_NEAR(lp[1] + std::log(P) - std::log(1000.0 / kIonicTestMwWater), lnh_meoh(T), 1e-6);
  }
  const std::vector<double> x = {0.86, 0.05, 0.01, 0.04, 0.04};
  std::vector<double> lp(n), dT(n), dn(size_t(n) * n);
  ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, x, lp, dT, {}, dn), kOk);
  const double e = 1e-6;
  for (int k = 0; k < n; ++k) {
    std::vector<double> up = x, dw = x, lu(n), ld(n);
    up[size_t(k)] += e, dw[size_t(k)] -= e;
    for (auto* v : {&up, &dw}) {
      double s = 0;
      for (double q : *v) s += q;
      for (double& q : *v) q /= s;
    }
    ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, up, lu), kOk);
    ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, dw, ld), kOk);
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(dn[size_t(i) + size_t(k) * n], (lu[size_t(i)] - ld[size_t(i)]) / (2 * e), 2e-5)
          << "d ln phi_" << i << " / dn_" << k;
  }
  std::vector<double> lu(n), ld(n);
  ASSERT_EQ(m.lnphi(Phase::Liquid, T + 0.01, P, x, lu), kOk);
  ASSERT_EQ(m.lnphi(Phase::Liquid, T - 0.01, P, x, ld), kOk);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(dT[size_t(i)], (lu[size_t(i)] - ld[size_t(i)]) / 0.02, 1e-6) << i;

  double h = 0;
  std::vector<double> hbar(n);
  ASSERT_EQ(m.enthalpy(Phase::Liquid, T, P, x, h, nullptr, hbar), kOk);
  for (int i : {1, 2}) EXPECT_NEAR(hbar[size_t(i)], m.h_ig(i, T) - kR * T * T * dT[size_t(i)], 1e-6 * std::fabs(hbar[size_t(i)])) << i;
  // The slopes of h and s without ions: the ions' Debye-Hueckel temperature dependence is left
  // out of the liquid's enthalpy, and so out of both slopes.
  {
    const std::vector<double> xm = {0.94, 0.05, 0.01, 0.0, 0.0};
    double h0 = 0, h0T = 0, s0 = 0, s0T = 0, hu = 0, hd = 0, su = 0, sd = 0;
    ASSERT_EQ(m.enthalpy(Phase::Liquid, T, P, xm, h0, &h0T), kOk);
    ASSERT_EQ(m.entropy(Phase::Liquid, T, P, xm, s0, &s0T), kOk);
    ASSERT_EQ(m.enthalpy(Phase::Liquid, T + 0.01, P, xm, hu), kOk);
    ASSERT_EQ(m.enthalpy(Phase::Liquid, T - 0.01, P, xm, hd), kOk);
    ASSERT_EQ(m.entropy(Phase::Liquid, T + 0.01, P, xm, su), kOk);
    ASSERT_EQ(m.entropy(Phase::Liquid, T - 0.01, P, xm, sd), kOk);
    EXPECT_NEAR(h0T, (hu - hd) / 0.02, 1e-5 * std::fabs(h0T));
    EXPECT_NEAR(s0T, (su - sd) / 0.02, 1e-5 * std::fabs(s0T));
  }
  // mu_i = d(N g)/dN_i at T, P with g = h - T s, against g_ig,i(T, P0) + R T ln(x_i phi_i P / P0).
  auto total_g = [&](const std::vector<double>& nn) {
    double tot = 0;
    for (double q : nn) tot += q;
    std::vector<double> xx(nn.size());
    for (size_t k = 0; k < nn.size(); ++k) xx[k] = nn[k] / tot;
    double hh = 0, ss = 0;
    EXPECT_EQ(m.enthalpy(Phase::Liquid, T, P, xx, hh), kOk);
    EXPECT_EQ(m.entropy(Phase::Liquid, T, P, xx, ss), kOk);
    return tot * (hh - T * ss);
  };
  for (int i : {1, 2}) {
    const double d = 1e-5;
    std::vector<double> up = x, dw = x;
    up[size_t(i)] += d, dw[size_t(i)] -= d;
    const double mu = (total_g(up) - total_g(dw)) / (2 * d);
    const double expect = m.h_ig(i, T) - T * m.s_ig(i, T) + kR * T * (std::log(x[size_t(i)]) + lp[size_t(i)] + std::log(P / kPref));
    EXPECT_NEAR(mu, expect, 1e-6 * std::fabs(expect)) << i;
  }
}

}  // namespace kdx::props
