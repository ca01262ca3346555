// Reactive columns whose equilibrium reactions are written on activities and fugacities, solved
// by NEWTON and checked from the converged profiles alone:
// - examples/ether-equilibrium.toml: 2 ethanol <-> diethyl ether + water in the liquid on
//   activities (gamma x), ln K = -5 + 700/T, gamma from the engine's NRTL model;
// - the butane isomerisation column with Peng-Robinson and no K-STOIC: the constant comes from the
//   ideal-gas Gibbs energies on the vapour fugacities (P phi y over the reference pressure), and
//   it is the published one within the databank's accuracy.
// On every reactive stage the equilibrium relation holds on its basis at the stage temperature;
// each stage's balances close with one extent and the column's component and mass balances close.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
using Solved = kdx::test::ReactiveProfiles;

namespace {

constexpr Real kR = 8314.46261815324;  // J/kmol-K
constexpr Real kAtm = 101325.0;

toml::table example(const char* name) {
  return toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / name).string());
}

// Stage j's extent of a reaction whose coefficient of component i is nu[i]: what component i's
// balance gains over nu[i].
Real extent(const Solved& s, Int i, Real nu, Int j, Int feed) { return (s.outflow(i, j) - s.inflow(i, j, feed)) / nu; }

// Every stage's balance of every component closes with its extent times the coefficient, the
// extent 0 off the reactive stages; the column's component and mass balances close with the
// extents. Returns the total extent.
Real check_balances(const Solved& s, const std::vector<Real>& nu, Int key, Int feed, Int first, Int last) {
  const Real ftot = s.feeds[0].total;
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = extent(s, key, nu[size_t(key - 1)], j, feed);
    if (j < first || j > last) {
      EXPECT_NEAR(xi, 0.0, 1e-7 * ftot) << "stage " << j;
    }
    total += xi;
    for (Int i = 1; i <= s.nc; ++i)
      EXPECT_NEAR(s.inflow(i, j, feed) - s.outflow(i, j) + nu[size_t(i - 1)] * xi, 0.0, 1e-7 * ftot)
          << "stage " << j << " component " << i;
  }
  for (Int i = 1; i <= s.nc; ++i) {
    Real out = 0;
    for (const auto& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(s.feeds[0].comp[size_t(i - 1)] - out + nu[size_t(i - 1)] * total, 0.0, 1e-7 * ftot) << "component " << i;
  }
  Real mout = 0;
  for (const auto& p : s.products) mout += p.total * p.mw;
  const Real min = s.feeds[0].total * s.feeds[0].mw;
  EXPECT_NEAR(mout, min, 1e-7 * min);
  return total;
}

// ---- ethanol to diethyl ether on activities ----

constexpr Int kEther = 1, kEthanol = 2, kWater = 3;  // component order of the file

const Solved& ether_column() {
  static const Solved s = kdx::test::solve_reactive(example("ether-equilibrium.toml"));
  return s;
}

// ln gamma of every stage's liquid from the engine's NRTL model at the stage's temperature;
// empty when the model cannot be loaded or evaluated.
std::vector<std::vector<Real>> ln_gammas(const Solved& s) {
  kdx::props::Mixture mix;
  std::string err;
  if (kdx::props::load({"DIETHYL ETHER", "ETHANOL", "WATER"}, "NRTL", mix, err) != kdx::props::kOk) return {};
  std::vector<std::vector<Real>> out;
  for (Int j = 1; j <= s.n; ++j) {
    std::vector<Real> lng(3);
    if (mix.lngamma(s.T[size_t(j - 1)], s.x[size_t(j - 1)], lng) != kdx::props::kOk) return {};
    out.push_back(lng);
  }
  return out;
}

TEST(ActivityColumn, EveryReactiveStageMeetsTheEquilibriumOnActivities) {
  const Solved& s = ether_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const auto lngs = ln_gammas(s);
  ASSERT_EQ(Int(lngs.size()), s.n);
  Real far = 0;
  for (Int j = 1; j <= s.n; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    const Real t = s.T[size_t(j - 1)];
    const std::vector<Real>& lng = lngs[size_t(j - 1)];
    auto lna = [&](Int i) { return std::log(x[size_t(i - 1)]) + lng[size_t(i - 1)]; };
    const Real gap = lna(kEther) + lna(kWater) - 2.0 * lna(kEthanol) - (-5.0 + 700.0 / t);
    if (j >= 5 && j <= 12) {
      EXPECT_NEAR(gap, 0.0, 1e-8) << "stage " << j;
      // The liquid is far from ideal: on mole fractions alone the relation would be missed.
      EXPECT_GT(std::fabs(lng[size_t(kEther - 1)] + lng[size_t(kWater - 1)] - 2.0 * lng[size_t(kEthanol - 1)]), 0.05)
          << "stage " << j;
    } else {
      far = std::max(far, std::fabs(gap));
    }
  }
  // Off the reactive stages the mixture is away from that equilibrium.
  EXPECT_GT(far, 0.5);
}

TEST(ActivityColumn, BalancesCloseWithOneExtentAStage) {
  const Solved& s = ether_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const Real total = check_balances(s, {1.0, -2.0, 1.0}, kEther, 8, 5, 12);
  // The feed holds no ether: the reaction made it, and it leaves overhead.
  EXPECT_EQ(s.feeds[0].comp[size_t(kEther - 1)], 0.0);
  EXPECT_GT(total, 0.05 * s.feeds[0].total);
  EXPECT_GT(s.products[0].comp[size_t(kEther - 1)], 0.9 * total);
}

// ---- the same column with a rate law on activities ----

// Rate constant and hold-up of the kinetic variant: k0 (1/s), E (J/kmol), liquid hold-up (kmol).
constexpr Real kK0 = 30.0, kE = 3.0e7, kHold = 1.0;

const Solved& kinetic_column() {
  static const Solved s = [] {
    toml::table t = example("ether-equilibrium.toml");
    toml::table* r = t["REACTIONS"]["ETHER"].as_table();
    toml::table* stoic = (*r)["STOIC"][0].as_table();
    stoic->insert_or_assign("TYPE", "KINETIC");
    stoic->erase("K-STOIC"), stoic->erase("KBASIS");
    stoic->insert_or_assign("CBASIS", "GAMMA-MOLE");
    r->insert_or_assign("RATE-CON", toml::array{toml::table{{"REACNO", 1}, {"PRE-EXP", kK0}, {"ACT-ENERGY", kE}}});
    r->insert_or_assign("POWLAW-EXP", toml::array{toml::table{{"REACNO", 1}, {"COMP", "ETHANOL"}, {"EXPONENT", 2.0}}});
    t["COLUMN"].as_table()->insert_or_assign(
        "HOLD-UP", toml::array{toml::table{{"STAGE1", 5}, {"STAGE2", 12}, {"MOLE-LHLDP", kHold}}});
    return kdx::test::solve_reactive(t);
  }();
  return s;
}

// The rate of each reactive stage is the power law on the ethanol's activity, gamma from the
// engine's NRTL model at the stage's temperature and liquid; the balances close with it.
TEST(ActivityColumn, RateLawOnActivitiesGivesEachStagesExtent) {
  const Solved& s = kinetic_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const auto lngs = ln_gammas(s);
  ASSERT_EQ(Int(lngs.size()), s.n);
  const Real R = PPUTL_PPGLOB.r(3);
  for (Int j = 5; j <= 12; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    const Real t = s.T[size_t(j - 1)];
    const std::vector<Real>& lng = lngs[size_t(j - 1)];
    const Real a = std::exp(lng[size_t(kEthanol - 1)]) * x[size_t(kEthanol - 1)];
    const Real rate = kK0 * std::exp(-kE / (R * t)) * kHold * a * a;
    EXPECT_NEAR(extent(s, kEther, 1.0, j, 8), rate, 1e-7 * s.feeds[0].total) << "stage " << j;
    // The activity coefficient matters: on mole fractions the rate would differ.
    EXPECT_GT(std::fabs(lng[size_t(kEthanol - 1)]), 0.02) << "stage " << j;
  }
  const Real total = check_balances(s, {1.0, -2.0, 1.0}, kEther, 8, 5, 12);
  EXPECT_GT(total, 0.02 * s.feeds[0].total);
}

// ---- butane isomerisation from the Gibbs energies on vapour fugacities ----

constexpr Int kIso = 1, kButane = 2;

Solved solve_gibbs(const char* algorithm) {
  toml::table t = example("butane-isomerisation-equilibrium.toml");
  t.insert_or_assign("PROPERTIES", "PENG-ROB");
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  toml::table* r = t["REACTIONS"]["ISOM"]["STOIC"][0].as_table();
  r->erase("K-STOIC");
  r->erase("KBASIS");
  return kdx::test::solve_reactive(t);
}

const Solved& gibbs_column() {
  static const Solved s = solve_gibbs("NEWTON");
  return s;
}

TEST(GibbsEnergyColumn, EveryReactiveStageMeetsTheGibbsEnergyConstantOnVapourFugacities) {
  const Solved& s = gibbs_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  kdx::props::Mixture mix;
  std::string err;
  ASSERT_EQ(kdx::props::load({"ISOBUTANE", "N-BUTANE", "N-PENTANE"}, "PENG-ROB", mix, err), kdx::props::kOk) << err;
  const Real p1 = 5.0e5;  // every stage at the top's pressure (no pressure drop in the file)
  for (Int j = 4; j <= 8; ++j) {
    const auto& y = s.y[size_t(j - 1)];
    const Real t = s.T[size_t(j - 1)];
    std::vector<Real> lnphi(3);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, t, p1, y, lnphi), kdx::props::kOk);
    // ln K = -(g_iso - g_n)/RT of the ideal gases at 1 atm.
    auto g = [&](Int i) { return mix.h_ig(int(i - 1), t) - t * mix.s_ig(int(i - 1), t); };
    const Real lnk = -(g(kIso) - g(kButane)) / (kR * t);
    auto lnf = [&](Int i) { return std::log(p1 * y[size_t(i - 1)] / kAtm) + lnphi[size_t(i - 1)]; };
    EXPECT_NEAR(lnf(kIso) - lnf(kButane), lnk, 1e-8) << "stage " << j;
    // Published: dG = -3.8 kJ/mol, dH = -8.6 kJ/mol at 298.15 K (gas), carried to T by van 't Hoff.
    const Real published = 3.8e6 / (kR * 298.15) + 8.6e6 / kR * (1.0 / t - 1.0 / 298.15);
    EXPECT_NEAR(lnk, published, 0.5) << "stage " << j;
    // The vapour is not ideal at 5 bar: the fugacity coefficients move the relation.
    EXPECT_GT(std::fabs(lnphi[size_t(kIso - 1)] - lnphi[size_t(kButane - 1)]), 1e-3);
  }
}

TEST(GibbsEnergyColumn, BalancesCloseWithOneExtentAStage) {
  const Solved& s = gibbs_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const Real total = check_balances(s, {1.0, -1.0, 0.0}, kIso, 6, 4, 8);
  EXPECT_GT(total, 0.1 * s.feeds[0].comp[size_t(kButane - 1)]);
}

// The standard algorithm solves a reactive column by the Newton driver's local model, which holds
// the vapour fugacity coefficients of its last fit: it lands on the same column.
TEST(GibbsEnergyColumn, TheLocalModelLandsOnTheSameColumn) {
  const Solved& n = gibbs_column();
  const Solved s = solve_gibbs("STANDARD");
  ASSERT_EQ(n.status, 0) << n.messages;
  ASSERT_EQ(s.status, 0) << s.messages;
  for (Int j = 1; j <= n.n; ++j) {
    EXPECT_NEAR(s.T[size_t(j - 1)], n.T[size_t(j - 1)], 1e-5) << "stage " << j;
    for (Int i = 1; i <= n.nc; ++i)
      EXPECT_NEAR(s.y[size_t(j - 1)][size_t(i - 1)], n.y[size_t(j - 1)][size_t(i - 1)], 1e-7)
          << "stage " << j << " component " << i;
  }
}

// ---- butane isomerisation on the liquid's fugacities ----

// The example's isomerisation (ln K = -1 + 700/T) on the liquid's fugacities (KBASIS FUGACITY in
// the liquid: x phiL P over the reference pressure, which cancel between isomers) under
// Peng-Robinson.
Solved solve_liquid_fugacities(const char* algorithm) {
  toml::table t = example("butane-isomerisation-equilibrium.toml");
  t.insert_or_assign("PROPERTIES", "PENG-ROB");
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  t["REACTIONS"]["ISOM"]["STOIC"][0].as_table()->insert_or_assign("KBASIS", "FUGACITY");
  return kdx::test::solve_reactive(t);
}

const Solved& liquid_fugacity_column() {
  static const Solved s = solve_liquid_fugacities("NEWTON");
  return s;
}

// On every reacting stage x phiL of isobutane over that of n-butane is K at the stage's
// temperature, phiL the equation of state's liquid coefficients at the stage's state; the liquid
// is not ideal there, so mole fractions alone would miss the law.
TEST(LiquidFugacityColumn, EveryReactiveStageMeetsTheEquilibriumOnTheLiquidsFugacities) {
  const Solved& s = liquid_fugacity_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  kdx::props::Mixture mix;
  std::string err;
  ASSERT_EQ(kdx::props::load({"ISOBUTANE", "N-BUTANE", "N-PENTANE"}, "PENG-ROB", mix, err), kdx::props::kOk) << err;
  Real far = 0;
  for (Int j = 1; j <= s.n; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    const Real t = s.T[size_t(j - 1)];
    std::vector<Real> lnphi(3);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, s.P[size_t(j - 1)], x, lnphi), kdx::props::kOk);
    const Real dphi = lnphi[size_t(kIso - 1)] - lnphi[size_t(kButane - 1)];
    const Real gap = std::log(x[size_t(kIso - 1)] / x[size_t(kButane - 1)]) + dphi - (-1.0 + 700.0 / t);
    if (j >= 4 && j <= 8) {
      EXPECT_NEAR(gap, 0.0, 1e-8) << "stage " << j;
      EXPECT_GT(std::fabs(dphi), 0.05) << "stage " << j;
    } else {
      far = std::max(far, std::fabs(gap));
    }
  }
  EXPECT_GT(far, 0.1);
}

TEST(LiquidFugacityColumn, BalancesCloseWithOneExtentAStage) {
  const Solved& s = liquid_fugacity_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const Real total = check_balances(s, {1.0, -1.0, 0.0}, kIso, 6, 4, 8);
  EXPECT_GT(total, 0.1 * s.feeds[0].comp[size_t(kButane - 1)]);
}

// The standard algorithm's local model (the liquid's fugacity factors of its fit, in the
// total-flow form) lands on the column NEWTON finds with the equation of state's own.
TEST(LiquidFugacityColumn, TheLocalModelLandsOnTheSameColumn) {
  const Solved& n = liquid_fugacity_column();
  const Solved s = solve_liquid_fugacities("STANDARD");
  ASSERT_EQ(n.status, 0) << n.messages;
  ASSERT_EQ(s.status, 0) << s.messages;
  for (Int j = 1; j <= n.n; ++j) {
    EXPECT_NEAR(s.T[size_t(j - 1)], n.T[size_t(j - 1)], 1e-5) << "stage " << j;
    for (Int i = 1; i <= n.nc; ++i)
      EXPECT_NEAR(s.x[size_t(j - 1)][size_t(i - 1)], n.x[size_t(j - 1)][size_t(i - 1)], 1e-7)
          << "stage " << j << " component " << i;
  }
}

}  // namespace
