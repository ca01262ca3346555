// Aqueous chemistry: speciation against textbook equilibrium calculations, its charge and element
// balances, salt saturation, and the apparent liquid's Henry's-law fugacities against the
// compilation of Sander, Atmos. Chem. Phys. 15 (2015) 4399-4981.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"
#include "tests/support/sour_water.h"

// Inside the library's namespace, so that its names win over those another test file of a batch
// brings in.
namespace kdx::props {

namespace {

constexpr double kMwWater = 18.01528;  // the databank's

Mixture sour_mixture(bool carbon = true, const std::string& method = "IDEAL") {
  Mixture m;
  std::string err;
  std::vector<std::string> comps = {"WATER", "AMMONIA", "HYDROGEN SULFIDE"};
  if (carbon) comps.push_back("CARBON DIOXIDE");
  EXPECT_EQ(load(comps, method, m, err), kOk) << err;
  EXPECT_EQ(attach_chemistry(m, kdx::test::sour_water_chemistry(carbon), err), kOk) << err;
  return m;
}

// Apparent amounts (kmol) of a kilogram of water with the given molalities of the solutes.
std::vector<double> molal(std::vector<double> m) {
  std::vector<double> x = {1.0 / kMwWater};
  for (double v : m) x.push_back(v / 1000.0);
  return x;
}

// ln activity of species i of a speciation: x gamma for water, x (1000/MW_w) gamma otherwise.
double ln_activity(const Speciation& s, size_t i) {
  double ntot = 0;
  for (double v : s.n) ntot += v;
  return std::log(s.n[i] / ntot) + s.lngamma[i] + (i == 0 ? 0.0 : std::log(1000.0 / kMwWater));
}

int index_of(const Mixture& m, const std::string& s) {
  const auto names = species_names(m);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == s) return int(i);
  return -1;
}

}  // namespace

// pH of textbook solutions (D. C. Harris, Quantitative Chemical Analysis: pure water, 0.10 M
// NH3 at pH 11.12, 0.10 M H2S at pH 4.0 from Ka1 = 1.0e-7; an ammonium hydrogen sulphide
// solution, the intermediate form, at (pKa(H2S) + pKa(NH4+))/2 = (7.00 + 9.25)/2 = 8.12) and pure
// water at 60 C (pKw 13.02, so pH 6.51). The constants are Edwards et al. (1978); the
// textbook figures neglect activity coefficients, which at these ionic strengths move the pH by
// under 0.02.
TEST(ElectrolyteSpeciation, TextbookPhOfAqueousSolutions) {
  const Mixture m = sour_mixture();
  struct Case {
    const char* label;
    double T;
    std::vector<double> molality;  // NH3, H2S, CO2
    double ph, tol;
  } cases[] = {
      {"pure water", 298.15, {0, 0, 0}, 7.00, 0.01},
      {"pure water at 60 C", 333.15, {0, 0, 0}, 6.51, 0.02},
      {"0.1 m ammonia", 298.15, {0.1, 0, 0}, 11.12, 0.03},
      {"0.1 m hydrogen sulphide", 298.15, {0, 0.1, 0}, 4.00, 0.03},
      {"0.01 m ammonium hydrogen sulphide", 298.15, {0.01, 0.01, 0}, 8.12, 0.05},
      {"0.01 m carbon dioxide", 298.15, {0, 0, 0.01}, 4.18, 0.03},  // Ka1 4.4e-7: [H+] = 6.6e-5
  };
  for (const Case& c : cases) {
    Speciation s;
    ASSERT_EQ(speciate(m, c.T, molal(c.molality), s), kOk) << c.label;
    EXPECT_NEAR(s.ph, c.ph, c.tol) << c.label;
  }
}

// The degree of protonation of ammonia in the ammonium hydrogen sulphide solution: most of the
// ammonia is ammonium and most of the sulphide is HS- (both near 1 - 10^-1.1), and the ionic
// strength is the molality of the salt.
TEST(ElectrolyteSpeciation, AmmoniumHydrogenSulphideIsMostlyIons) {
  const Mixture m = sour_mixture(false);
  Speciation s;
  ASSERT_EQ(speciate(m, 298.15, molal({0.01, 0.01}), s), kOk);
  const double nh4 = s.n[index_of(m, "NH4+")], hs = s.n[index_of(m, "HS-")];
  EXPECT_NEAR(nh4 / 1e-5, 0.93, 0.03);
  EXPECT_NEAR(hs / 1e-5, 0.93, 0.03);
  EXPECT_NEAR(s.ionic_strength, 0.0093, 0.0003);
}

// Charge and element balances hold to round-off for rich and lean sour waters, hot and cold,
// and every reaction meets its mass-action law at the returned activities. Traces of a solute
// (1e-12 to 1e-8 mol/kg beside molal ones) balance as tightly as the water, and liquids far above
// water's critical point (a flash's or a first profile's trial states) speciate too: both failed
// to converge.
TEST(ElectrolyteSpeciation, ChargeElementAndMassActionBalances) {
  const Mixture m = sour_mixture();
  for (double T : {298.15, 353.15, 393.15, 500.0, 700.0, 900.0}) {
    for (auto mol : {std::vector<double>{1.0, 0.8, 0.1},
                     {0.02, 0.05, 0.0},
                     {2.0, 0.0, 0.5},
                     {0.0, 0.0, 0.0},
                     {0.02, 0.05, 1e-8},
                     {1e-9, 0.3, 0.0},
                     {0.5, 0.3, 1e-12},
                     {0.007, 0.0002, 1e-10}}) {
      const auto x = molal(mol);
      Speciation s;
      std::ostringstream label;
      label << T << " K, " << mol[0] << " " << mol[1] << " " << mol[2] << " mol/kg";
      ASSERT_EQ(speciate(m, T, x, s), kOk) << label.str();
      kdx::test::expect_speciation_balanced(m, T, x, s, label.str());
    }
  }
}

// Davies activity coefficients: the limiting law at low ionic strength (A = 0.509 at 25 C, the
// textbook value) and the mean coefficient of a 1:1 salt at 0.1 m (0.78 by Davies).
TEST(ElectrolyteSpeciation, DaviesActivityCoefficients) {
  EXPECT_NEAR(debye_huckel_a(298.15), 0.509, 0.003);
  EXPECT_GT(debye_huckel_a(373.15), debye_huckel_a(298.15));
  // Hotter it keeps growing as the dielectric constant falls, to the critical point (0.96 at
  // 250 C on the saturated liquid: Helgeson, Kirkham and Flowers, Am. J. Sci. 281 (1981) 1249),
  // and stays finite and of that size at any temperature a flash tries.
  EXPECT_NEAR(debye_huckel_a(523.15), 0.96, 0.12);
  for (double T : {400.0, 523.15, 600.0}) EXPECT_GT(debye_huckel_a(T + 10.0), debye_huckel_a(T)) << T;
  for (double T : {700.0, 1000.0, 2000.0}) {
    EXPECT_GT(debye_huckel_a(T), 0.1) << T;
    EXPECT_LT(debye_huckel_a(T), 2.0) << T;
  }
  EXPECT_NEAR(davies_lngamma(1, 1e-6, 298.15), -std::log(10.0) * 0.509 * 1e-3, 2e-5);
  EXPECT_NEAR(std::exp(davies_lngamma(1, 0.1, 298.15)), 0.78, 0.01);
  EXPECT_NEAR(davies_lngamma(2, 0.1, 298.15), 4 * davies_lngamma(1, 0.1, 298.15), 1e-12);
  EXPECT_EQ(davies_lngamma(0, 0.5, 298.15), 0.0);
}

// Salt saturation with its active set: solid ammonium hydrogen sulphide, NH4HS(s) = NH4+ + HS-,
// given a solubility product that a 0.05 m solution just reaches. Below saturation nothing
// precipitates; above it the ion activity product equals the product and nitrogen and sulphur
// still balance with the solid; back below, the solid dissolves again.
TEST(ElectrolyteSpeciation, SaltSaturationActiveSet) {
  Mixture m;
  std::string err;
  ASSERT_EQ(load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "IDEAL", m, err), kOk) << err;
  Chemistry c = kdx::test::sour_water_chemistry(false);
  Speciation s;
  {
    Mixture probe = m;
    ASSERT_EQ(attach_chemistry(probe, c, err), kOk) << err;
    ASSERT_EQ(speciate(probe, 298.15, molal({0.05, 0.05}), s), kOk);
  }
  const int nh4 = 3 + 2, hs = 3 + 3;  // species: 3 components, then H+, OH-, NH4+, HS-
  const double lnksp = ln_activity(s, nh4) + ln_activity(s, hs);
  c.salts.push_back({"NH4HS(S)", {{"NH4+", 1}, {"HS-", 1}}, {lnksp, 0, 0, 0}, "NH4HS(S)", 2, {}});
  ASSERT_EQ(attach_chemistry(m, c, err), kOk) << err;
  ASSERT_EQ(speciate(m, 298.15, molal({0.03, 0.03}), s), kOk);
  EXPECT_EQ(s.solid[0], 0.0);
  for (double rich : {0.08, 0.2}) {
    const auto x = molal({rich, rich});
    ASSERT_EQ(speciate(m, 298.15, x, s), kOk) << rich;
    EXPECT_GT(s.solid[0], 0.0) << rich;
    const double iap = ln_activity(s, nh4) + ln_activity(s, hs);
    EXPECT_NEAR(iap, lnksp, 1e-8) << rich;
    const double n = s.n[1] + s.n[nh4] + s.solid[0], sul = s.n[2] + s.n[hs] + s.solid[0];
    EXPECT_NEAR(n / x[1], 1.0, 1e-11) << rich;
    EXPECT_NEAR(sul / x[2], 1.0, 1e-11) << rich;
  }
  ASSERT_EQ(speciate(m, 298.15, molal({0.01, 0.01}), s), kOk);
  EXPECT_EQ(s.solid[0], 0.0);
}

// A speciation's answer is the liquid's alone: the structure a chemistry keeps per pattern of
// species and salts is the same whichever liquid first met that pattern. A freshly attached
// chemistry and one that has speciated liquids of every pattern first (absent solutes, a
// saturated salt, an ammonia liquid of a trace of water) return the same amounts to the bit, and
// those balance.
TEST(ElectrolyteSpeciation, AnswerDoesNotHangOnEarlierCalls) {
  Chemistry c = kdx::test::sour_water_chemistry(false);
  c.salts.push_back({"NH4HS(S)", {{"NH4+", 1}, {"HS-", 1}}, {-6.0, 0, 0, 0}, "NH4HS(S)", 2, {}});
  const auto attached = [&] {
    Mixture m;
    std::string err;
    EXPECT_EQ(load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "IDEAL", m, err), kOk) << err;
    EXPECT_EQ(attach_chemistry(m, c, err), kOk) << err;
    return m;
  };
  const std::vector<std::vector<double>> liquids = {
      molal({0.03, 0.0}), molal({0.0, 0.2}), molal({0.5, 0.5}), molal({0.01, 1e-9}),
      {1e-14, 1.0, 1e-6}, {0.01, 0.002, 0.99}, molal({2.0, 1.5}),
  };
  const Mixture used = attached();
  for (const auto& x : liquids) {
    Speciation s;
    ASSERT_EQ(speciate(used, 340.0, x, s), kOk);
  }
  int saturated = 0;
  for (size_t k = 0; k < liquids.size(); ++k) {
    const Mixture fresh = attached();
    Speciation a, b;
    ASSERT_EQ(speciate(fresh, 340.0, liquids[k], a), kOk) << k;
    ASSERT_EQ(speciate(used, 340.0, liquids[k], b), kOk) << k;
    EXPECT_EQ(a.n, b.n) << k;
    EXPECT_EQ(a.solid, b.solid) << k;
    EXPECT_EQ(a.iterations, b.iterations) << k;
    saturated += a.solid[0] > 0;
    // (the check counts no solid)
    if (liquids[k][0] > 1e-6 && a.solid[0] == 0)
      kdx::test::expect_speciation_balanced(fresh, 340.0, liquids[k], a, std::to_string(k));
  }
  EXPECT_GT(saturated, 0);
}

// Henry's law of the apparent liquid: f / m of the molecular solute at 25 C against Sander's
// compilation (H2S 1.0e-3, NH3 0.59, CO2 3.3e-4 mol/(m3 Pa), that is 1/(Hcp 1e-3) in
// N/m2 kg/mol; its sources spread by several per cent); the dissociated part is taken off with
// the speciation.
TEST(ElectrolyteFugacity, HenryConstantsAgreeWithSander) {
  const Mixture m = sour_mixture();
  struct Case {
    const char* name;
    int comp;
    double hcp;
  } cases[] = {{"AMMONIA", 1, 0.59}, {"HYDROGEN SULFIDE", 2, 1.0e-3}, {"CARBON DIOXIDE", 3, 3.3e-4}};
  for (const Case& c : cases) {
    std::vector<double> mol(3, 0.0);
    mol[size_t(c.comp - 1)] = 1e-3;
    auto x = molal(mol);
    double tot = 0;
    for (double v : x) tot += v;
    for (double& v : x) v /= tot;
    std::vector<double> lnphi(4);
    ASSERT_EQ(m.lnphi(Phase::Liquid, 298.15, 101325.0, x, lnphi), kOk) << c.name;
    Speciation s;
    ASSERT_EQ(speciate(m, 298.15, x, s), kOk);
    const double f = x[size_t(c.comp)] * std::exp(lnphi[size_t(c.comp)]) * 101325.0;
    const double molecular = s.n[size_t(c.comp)] * 1000.0 / (s.n[0] * kMwWater);
    EXPECT_NEAR(f / molecular / (1.0 / (c.hcp * 1e-3)), 1.0, 0.05) << c.name;
  }
}

// A column asks for one liquid's fugacities again and again: the speciation kept from the last
// calls answers as a fresh one does, bit for bit, and answers for its own mixture alone (the same
// liquid under other pair parameters is another answer).
TEST(ElectrolyteFugacity, KeptSpeciationsAreTheFreshOnes) {
  const Mixture m = sour_mixture(false, "NRTL");
  const std::vector<double> x = {0.97, 0.02, 0.01};
  const double T = 360.0, P = 2e5;
  std::vector<double> first(3), again(3), kept(3), fresh(3), paired_lnphi(3), other(3);
  ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, x, first), kOk);
  for (int k = 1; k <= 10; ++k) {
    const std::vector<double> xo = {0.97 - 0.001 * k, 0.02 + 0.001 * k, 0.01};
    ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, xo, other), kOk);
  }
  ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, x, again), kOk);
  ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, x, kept), kOk);
  ASSERT_EQ(sour_mixture(false, "NRTL").lnphi(Phase::Liquid, T, P, x, fresh), kOk);
  // The same components and chemistry, a water-ammonia pair of its own.
  Mixture paired;
  std::string err;
  UserParameters u;
  u.pairs.push_back({.i = 0, .j = 1, .aij = 0.5, .aji = -0.3, .bij = 100.0, .bji = 50.0, .alpha = 0.3});
  ASSERT_EQ(load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "NRTL", u, paired, err), kOk) << err;
  ASSERT_EQ(attach_chemistry(paired, kdx::test::sour_water_chemistry(false), err), kOk) << err;
  ASSERT_EQ(paired.lnphi(Phase::Liquid, T, P, x, paired_lnphi), kOk);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again[i], first[i]) << i;
    EXPECT_EQ(kept[i], first[i]) << i;
    EXPECT_EQ(fresh[i], first[i]) << i;
  }
  EXPECT_GT(std::fabs(paired_lnphi[1] - first[1]), 1e-3);
}

// The apparent liquid is thermodynamically consistent: d ln phi/dn against differences of
// ln phi, the Gibbs-Duhem sum, and the enthalpy's temperature derivative against differences.
TEST(ElectrolyteFugacity, DerivativesAndGibbsDuhem) {
  const Mixture m = sour_mixture(false, "NRTL");
  const std::vector<double> x = {0.97, 0.02, 0.01};
  const double T = 360.0, P = 2e5;
  std::vector<double> lp(3), dT(3), dP(3), dn(9);
  ASSERT_EQ(m.lnphi(Phase::Liquid, T, P, x, lp, dT, dP, dn), kOk);
  for (int j = 0; j < 3; ++j) {
    double gd = 0;
    for (int i = 0; i < 3; ++i) gd += x[size_t(i)] * dn[size_t(i) + 3 * size_t(j)];
    EXPECT_NEAR(gd, 0.0, 1e-4) << j;
  }
  std::vector<double> hi(3), lo(3);
  const double h = 1e-4;
  auto xp = x;
  xp[1] += h;
  m.lnphi(Phase::Liquid, T, P, xp, hi);
  xp[1] = x[1] - h;
  m.lnphi(Phase::Liquid, T, P, xp, lo);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dn[size_t(i) + 3], (hi[size_t(i)] - lo[size_t(i)]) / (2 * h), 2e-3) << i;
  double h0 = 0, cp = 0, hp = 0, hm = 0;
  ASSERT_EQ(m.enthalpy(Phase::Liquid, T, P, x, h0, &cp), kOk);
  m.enthalpy(Phase::Liquid, T + 0.5, P, x, hp);
  m.enthalpy(Phase::Liquid, T - 0.5, P, x, hm);
  EXPECT_NEAR(cp / ((hp - hm) / 1.0), 1.0, 1e-3);
  // Water's liquid heat capacity dominates: near 75 kJ/kmol-K.
  EXPECT_NEAR(cp / 7.6e4, 1.0, 0.15);
}

// Water that holds nothing has the same enthalpy with the chemistry as without it, so a stripper's
// steam and preheat do not hang on whether its water is speciated (the Clausius-Clapeyron slope
// of its vapour pressure gave 0.5 to 0.9 kJ/mol less from 98 to 122 C and a heat capacity of
// 65 kJ/kmol-K); the heat capacity is liquid water's (76 kJ/kmol-K in the steam tables) to 12 %,
// and a sour water's heat of ionisation still comes from the constants.
TEST(ElectrolyteFugacity, WaterKeepsTheMethodsEnthalpy) {
  const Mixture m = sour_mixture(false);
  Mixture plain;
  std::string err;
  ASSERT_EQ(load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "IDEAL", plain, err), kOk) << err;
  const std::vector<double> w = {1.0, 0.0, 0.0};
  for (double T : {300.0, 371.15, 395.0}) {
    double h = 0, cp = 0, h0 = 0, cp0 = 0;
    ASSERT_EQ(m.enthalpy(Phase::Liquid, T, 2e5, w, h, &cp), kOk);
    ASSERT_EQ(plain.enthalpy(Phase::Liquid, T, 2e5, w, h0, &cp0), kOk);
    EXPECT_NEAR(h - h0, 0.0, 50.0) << T;  // J/kmol: the water's own ionisation
    EXPECT_NEAR(cp / cp0, 1.0, 1e-3) << T;
    EXPECT_NEAR(cp / 7.6e4, 1.0, 0.12) << T;
  }
  // Ammonium hydrogen sulphide at 0.1 mol/kg, 25 C, against the same molecules unionised (the
  // Henry solutes alone): the difference is the ionised pairs times the heat of NH3 + H2S =
  // NH4+ + HS-, -27.1 kJ/mol from the three constants' van 't Hoff slopes (4.06 + 24.89 - 56.07).
  Chemistry henry_only = kdx::test::sour_water_chemistry(false);
  henry_only.ions.clear();
  henry_only.reactions.clear();
  Mixture molecular;
  ASSERT_EQ(load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "IDEAL", molecular, err), kOk) << err;
  ASSERT_EQ(attach_chemistry(molecular, henry_only, err), kOk) << err;
  const std::vector<double> x = molal({0.1, 0.1});
  double hs = 0, hm = 0;
  ASSERT_EQ(m.enthalpy(Phase::Liquid, 298.15, 2e5, x, hs), kOk);
  ASSERT_EQ(molecular.enthalpy(Phase::Liquid, 298.15, 2e5, x, hm), kOk);
  Speciation sp;
  ASSERT_EQ(speciate(m, 298.15, x, sp), kOk);
  double tot = 0;
  for (double v : x) tot += v;
  const double pairs = sp.n[size_t(index_of(m, "NH4+"))];
  EXPECT_NEAR((hs - hm) * tot / (pairs * -27.1e6), 1.0, 0.1);
}

// A chemistry is refused where it cannot hold: no water, an unknown species, a reaction that
// does not balance charge, an equation-of-state method.
TEST(ElectrolyteFugacity, RefusedChemistries) {
  std::string err;
  Mixture dry;
  ASSERT_EQ(load({"AMMONIA", "HYDROGEN SULFIDE"}, "IDEAL", dry, err), kOk);
  EXPECT_EQ(attach_chemistry(dry, kdx::test::sour_water_chemistry(false), err), kNoWater);
  Mixture eos;
  ASSERT_EQ(load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "PENG-ROB", eos, err), kOk);
  EXPECT_EQ(attach_chemistry(eos, kdx::test::sour_water_chemistry(false), err), kBadChemistry);
  Mixture m;
  ASSERT_EQ(load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "IDEAL", m, err), kOk);
  Chemistry c = kdx::test::sour_water_chemistry(false);
  c.reactions[1].coef.pop_back();  // NH3 + H2O = NH4+ without its OH-
  EXPECT_EQ(attach_chemistry(m, c, err), kBadChemistry);
  EXPECT_NE(err.find("charge"), std::string::npos) << err;
  c = kdx::test::sour_water_chemistry(false);
  c.reactions[0].coef.push_back({"XENON+", 1});
  EXPECT_EQ(attach_chemistry(m, c, err), kBadChemistry);
  EXPECT_EQ(chemistry_of(m), nullptr);
}

}  // namespace kdx::props
