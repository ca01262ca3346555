// examples/sour-water-stripper.toml: a refluxed sour-water stripper on the speciated liquid
// (water, ammonia and hydrogen sulphide dissociations and Henry constants of Edwards et al.,
// AIChE J. 24 (1978) 966), solved by NEWTON. Checked from the converged profiles: every stage's
// component (and so element) balances, the liquid's charge balance and mass-action laws on every
// stage, vapour-liquid equilibrium of the speciated liquid, and the design ranges reported for
// refinery sour-water strippers (Kohl and Nielsen, Gas Purification, 5th ed., 1997: stripped
// water with some 10-50 ppm by weight of ammonia and hydrogen sulphide near 1 ppm or below, with
// 0.1-0.2 kg of steam per kg of water; a refluxed overhead near 90 C of roughly a third each of
// water, ammonia and hydrogen sulphide).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"
#include "src/shared/block_status.h"
#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const kdx::test::ReactiveProfiles& sour_water_solved() {
  static const kdx::test::ReactiveProfiles s = kdx::test::solve_reactive(
      toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "sour-water-stripper.toml").string()));
  return s;
}

constexpr Real kMw[4] = {18.01528, 17.03052, 34.08088, 44.0095};  // water, NH3, H2S, CO2

// Parts per million by weight of component i in a stream.
Real ppmw(const kdx::test::ColumnStream& s, int i) {
  Real mass = 0;
  for (size_t k = 0; k < s.comp.size(); ++k) mass += s.comp[k] * kMw[k];
  return s.comp[size_t(i)] * kMw[i] / mass * 1e6;
}

// The example's text with each (from, to) replacement made once.
std::string example_with(const std::vector<std::pair<std::string, std::string>>& edits) {
  std::ifstream in(fs::path(KDX_SOURCE_DIR) / "examples" / "sour-water-stripper.toml");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// The example with carbon dioxide beside its ammonia and hydrogen sulphide (Edwards et al.'s
// carbonic acid constants), the feed's water and carbon dioxide fractions given as written, and
// the further edits.
toml::table with_carbon_dioxide(const std::string& water, const std::string& co2,
                                std::vector<std::pair<std::string, std::string>> more) {
  std::vector<std::pair<std::string, std::string>> edits = {
      {"\"HYDROGEN SULFIDE\"]", "\"HYDROGEN SULFIDE\", \"CARBON DIOXIDE\"]"},
      {"\"HS-\"]", "\"HS-\", \"HCO3-\", \"CO3--\"]"},
      {"]\nHENRY = [",
       "  { ID = \"CO2\", COEF = { \"CARBON DIOXIDE\" = -1, WATER = -1, \"H+\" = 1, \"HCO3-\" = 1 }, LNK = [235.482, "
       "-12092.1, -36.7816, 0.0] },\n  { ID = \"HCO3\", COEF = { \"HCO3-\" = -1, \"H+\" = 1, \"CO3--\" = 1 }, LNK = "
       "[220.067, -12431.7, -35.4819, 0.0] },\n]\nHENRY = ["},
      {"0.0595651] },\n]",
       "0.0595651] },\n  { COMP = \"CARBON DIOXIDE\", LNH = [106.0175, -6789.04, -11.4519, -0.010454] },\n]"},
      {"WATER = 0.986", "WATER = " + water + ", \"CARBON DIOXIDE\" = " + co2},
  };
  edits.insert(edits.end(), more.begin(), more.end());
  return toml::parse(example_with(edits));
}

// The stripper's sour water with 0.5 mol % of carbon dioxide, its boil-up set by a 2 MW reboiler
// in place of the reflux ratio.
const kdx::test::ReactiveProfiles& carbon_dioxide_solved() {
  static const kdx::test::ReactiveProfiles s =
      kdx::test::solve_reactive(with_carbon_dioxide("0.981", "0.005", {{"RR = 4.0", "QN = \"2 MW\""}}));
  return s;
}

}  // namespace

// Status 0, and every stage's component balance closes (the apparent components are the
// elements' carriers: no reaction moves matter between them in the column), as do the column's
// balances of nitrogen, sulphur, hydrogen and oxygen.
TEST(SourWaterStripper, ConvergesWithBalancedStagesAndElements) {
  const auto& s = sour_water_solved();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.products.size(), 2u);
  kdx::test::expect_stage_balances(s, 3, {0, 0, 0}, [](Int) { return 0.0; });
  const int atoms[4][3] = {{0, 1, 0}, {0, 0, 1}, {2, 3, 2}, {1, 0, 0}};  // N, S, H, O per component
  for (const auto& a : atoms) {
    Real in = 0, out = 0;
    for (int i = 0; i < 3; ++i) {
      in += a[i] * s.feeds[0].comp[size_t(i)];
      for (const auto& p : s.products) out += a[i] * p.comp[size_t(i)];
    }
    EXPECT_NEAR(out / in, 1.0, 1e-9);
  }
}

// On every stage the speciated liquid is electrically neutral, meets its mass-action laws, and
// is in equilibrium with the stage's vapour: y_i P = f_i of the liquid (ideal-gas vapour), to
// the column's tolerance on the mole fractions.
TEST(SourWaterStripper, EveryStageIsSpeciatedAndInEquilibrium) {
  const auto& s = sour_water_solved();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_TRUE(kdx::props::has_current());
  const auto& m = kdx::props::current();
  ASSERT_NE(kdx::props::chemistry_of(m), nullptr);
  const auto z = kdx::props::species_charges(m);
  for (Int j = 1; j <= s.n; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    const Real T = s.T[size_t(j - 1)], P = s.P[size_t(j - 1)];
    kdx::props::Speciation sp;
    ASSERT_EQ(kdx::props::speciate(m, T, x, sp), kdx::props::kOk) << j;
    Real charge = 0, ions = 0;
    for (size_t k = 0; k < sp.n.size(); ++k) charge += z[k] * sp.n[k], ions += std::fabs(z[k]) * sp.n[k];
    EXPECT_LE(std::fabs(charge), 1e-10 * ions) << j;
    EXPECT_GT(ions, 0.0) << j;
    std::vector<Real> lnphi(3);
    ASSERT_EQ(m.lnphi(kdx::props::Phase::Liquid, T, P, x, lnphi), kdx::props::kOk);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(s.y[size_t(j - 1)][size_t(i)], x[size_t(i)] * std::exp(lnphi[size_t(i)]),
                  1e-6 * s.y[size_t(j - 1)][size_t(i)] + 1e-6)
          << "stage " << j << " component " << i;
  }
}

// The stripped water and the overhead lie in the published design ranges.
TEST(SourWaterStripper, StrippedWaterAndOverheadInThePublishedRange) {
  const auto& s = sour_water_solved();
  ASSERT_EQ(s.status, 0) << s.messages;
  const auto& gas = s.products[0];
  const auto& water = s.products[1];
  EXPECT_GT(ppmw(water, 1), 10.0);
  EXPECT_LT(ppmw(water, 1), 50.0);
  EXPECT_LT(ppmw(water, 2), 1.5);
  // Nearly all the feed's ammonia and hydrogen sulphide leave overhead.
  EXPECT_GT(gas.comp[1] / s.feeds[0].comp[1], 0.995);
  EXPECT_GT(gas.comp[2] / s.feeds[0].comp[2], 0.9999);
  const Real yw = gas.comp[0] / gas.total, ya = gas.comp[1] / gas.total, yh = gas.comp[2] / gas.total;
  EXPECT_GT(yw, 0.3);
  EXPECT_LT(yw, 0.5);
  EXPECT_GT(ya, 0.25);
  EXPECT_GT(yh, 0.2);
  EXPECT_GT(s.T[0], 273.15 + 80.0);
  EXPECT_LT(s.T[0], 273.15 + 100.0);
  // Steam from the reboiler: 0.1 to 0.2 kg per kg of stripped water.
  const Real steam = s.V[size_t(s.n - 1)] * kMw[0] / (water.total * water.mw);
  EXPECT_GT(steam, 0.1);
  EXPECT_LT(steam, 0.2);
  // The bottom is hot water at the reboiler's pressure: between 100 and 130 C.
  EXPECT_GT(s.T[size_t(s.n - 1)], 373.15);
  EXPECT_LT(s.T[size_t(s.n - 1)], 403.15);
}

// With carbon dioxide and a reboiler duty the column converges (it ended -6, reported as a
// failure of the linear solver, where a stage's speciation at an ionic strength near 2 mol/kg had
// not converged). Its reboiler gives the 2 MW asked, nitrogen, sulphur and carbon balance, every
// stage's liquid is neutral and in equilibrium with its vapour, and the stripped water lies in
// the published range: 0.18 kg of steam per kg of water leave 10-50 ppm of ammonia, under 1 ppm
// of hydrogen sulphide and next to no carbon dioxide, the weakest base and acid stripping first.
TEST(SourWaterStripper, WithCarbonDioxideOnAReboilerDuty) {
  const auto& s = carbon_dioxide_solved();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.nc, 4);
  EXPECT_NEAR(s.Q[size_t(s.n - 1)] / 2e6, 1.0, 1e-9);
  for (int i : {1, 2, 3}) {
    Real out = 0;
    for (const auto& p : s.products) out += p.comp[size_t(i)];
    EXPECT_NEAR(out / s.feeds[0].comp[size_t(i)], 1.0, 1e-9) << i;
  }
  const auto& m = kdx::props::current();
  const auto z = kdx::props::species_charges(m);
  for (Int j = 1; j <= s.n; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    kdx::props::Speciation sp;
    ASSERT_EQ(kdx::props::speciate(m, s.T[size_t(j - 1)], x, sp), kdx::props::kOk) << j;
    Real charge = 0, ions = 0;
    for (size_t k = 0; k < sp.n.size(); ++k) charge += z[k] * sp.n[k], ions += std::fabs(z[k]) * sp.n[k];
    EXPECT_LE(std::fabs(charge), 1e-10 * ions) << j;
    std::vector<Real> lnphi(4);
    ASSERT_EQ(m.lnphi(kdx::props::Phase::Liquid, s.T[size_t(j - 1)], s.P[size_t(j - 1)], x, lnphi), kdx::props::kOk);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(s.y[size_t(j - 1)][i], x[i] * std::exp(lnphi[i]), 1e-6 * s.y[size_t(j - 1)][i] + 1e-9)
          << "stage " << j << " component " << i;
  }
  const auto& water = s.products[1];
  EXPECT_GT(ppmw(water, 1), 10.0);
  EXPECT_LT(ppmw(water, 1), 50.0);
  EXPECT_LT(ppmw(water, 2), 1.0);
  EXPECT_LT(ppmw(water, 3), 1e-3);
  const Real steam = s.V[size_t(s.n - 1)] * kMw[0] / (water.total * water.mw);
  EXPECT_GT(steam, 0.1);
  EXPECT_LT(steam, 0.2);
}

// Live steam in place of the reboiler: 180 kmol/hr of steam at 150 C and 3 atm on the bottom
// stage, the sour water holding 1e-10 of carbon dioxide, at the default column tolerance. It
// ended -6 (the composite feed's flash and a stage's speciation did not converge). Solved, it
// passes the final check, balances nitrogen, sulphur and the trace of carbon, and strips the water
// to the published range with 0.18 kg of steam per kg of water.
TEST(SourWaterStripper, LiveSteamWithATraceOfCarbonDioxide) {
  const auto s = kdx::test::solve_reactive(
      with_carbon_dioxide(
          "0.9859999999", "1e-10",
          {{"[COLUMN]",
            "[STREAMS.STEAM]\nTEMP = \"150 C\"\nPRES = \"3 atm\"\nTOTAL-FLOW = \"180 "
            "kmol/hr\"\nMOLE-FRAC = { WATER = 1.0 }\n\n[COLUMN]"},
           {"REBOILER = \"KETTLE\"", "REBOILER = \"NONE\""},
           {"STAGE = 3 }]", "STAGE = 3 }, { STREAM = \"STEAM\", STAGE = 14, FEED-CONV = \"ON-STAGE\" }]"},
           {"\nRR = 4.0", ""}}),
      false, 0.0);
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.feeds.size(), 2u);
  for (int i : {1, 2, 3}) {
    Real in = 0, out = 0;
    for (const auto& f : s.feeds) in += f.comp[size_t(i)];
    for (const auto& p : s.products) out += p.comp[size_t(i)];
    EXPECT_NEAR(out / in, 1.0, 1e-8) << i;
  }
  const auto& water = s.products[1];
  EXPECT_GT(ppmw(water, 1), 10.0);
  EXPECT_LT(ppmw(water, 1), 50.0);
  EXPECT_LT(ppmw(water, 2), 1.0);
  const Real steam = s.feeds[1].total * kMw[0] / (water.total * water.mw);
  EXPECT_GT(steam, 0.1);
  EXPECT_LT(steam, 0.2);
}

// Under NONIDEAL the example ended -100 on the final check: its outside loop, which measures the
// absolute change of the profiles, met its tolerance with the solutes' K-values a percent off the
// speciated liquid's (and the stripped water's hydrogen sulphide a fifth of NEWTON's). It now ends
// 0 at the NEWTON column: every stage's temperature, both solutes' fractions to the traces of the
// bottoms, and each stage's vapour in equilibrium with its speciated liquid.
TEST(SourWaterStripper, NonidealEndsAtTheNewtonColumn) {
  const auto& nw = sour_water_solved();
  ASSERT_EQ(nw.status, 0) << nw.messages;
  const auto s = kdx::test::solve_reactive(toml::parse(example_with({{"\"NEWTON\"", "\"NONIDEAL\""}})), false, 0.0);
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, nw.n);
  const auto& m = kdx::props::current();
  for (Int j = 1; j <= s.n; ++j) {
    const size_t k = size_t(j - 1);
    EXPECT_NEAR(s.T[k], nw.T[k], 1e-3) << j;
    std::vector<Real> lnphi(3);
    ASSERT_EQ(m.lnphi(kdx::props::Phase::Liquid, s.T[k], s.P[k], s.x[k], lnphi), kdx::props::kOk);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(s.x[k][i] / nw.x[k][i], 1.0, 0.02) << "stage " << j << " component " << i;
      EXPECT_NEAR(s.y[k][i] / (s.x[k][i] * std::exp(lnphi[i])), 1.0, 0.02) << "stage " << j << " component " << i;
    }
  }
  EXPECT_NEAR(ppmw(s.products[1], 2) / ppmw(nw.products[1], 2), 1.0, 0.02);
}

// A live-steam stripper of ammonia-rich sour water (500 kmol/hr, 1.5 mol % ammonia, 0.5 %
// hydrogen sulphide at 100 C on the top of 10 trays, 75 kmol/hr of steam below, no condenser or
// reboiler), the example's chemistry. STANDARD met its outside tolerance at 22 iterations and
// ended 0 with 2.60 ppm (mole) of hydrogen sulphide left in the water where NEWTON then left 2.05
// (2.88 since the speciated water carries the method's own latent heat and heat capacity): a
// trace ten stages from the feed, a quarter off, while every stage's sums passed. Its loop now
// holds each trace to its own equilibrium too: a run whose outside tolerance (1e-3) is met at
// the default 25 iterations ends -100 naming the trace and asking for more, and given them it
// ends 0 at NEWTON's water; so does SUM-RATES (which ended 0 at 28 iterations with the trace 3 %
// low).
TEST(SourWaterStripper, StandardHoldsTheStrippedWatersTraceToItsEquilibrium) {
  std::string base = example_with({});
  base.erase(base.find("[STREAMS.SOURH2O]"));
  base += "[STREAMS.SOUR]\nTEMP = \"100 C\"\nPRES = \"2 atm\"\nTOTAL-FLOW = \"500 kmol/hr\"\n"
          "MOLE-FRAC = { WATER = 0.98, AMMONIA = 0.015, \"HYDROGEN SULFIDE\" = 0.005 }\n"
          "[STREAMS.STEAM]\nTEMP = \"150 C\"\nPRES = \"3.5 atm\"\nMOLE-FLOW = { WATER = \"75 kmol/hr\" }\n"
          "[COLUMN]\nID = \"LSWS\"\nNSTAGE = 10\nALGORITHM = \"NEWTON\"\nCONDENSER = \"NONE\"\nREBOILER = \"NONE\"\n"
          "FEEDS = [{ STREAM = \"SOUR\", STAGE = 1 }, { STREAM = \"STEAM\", STAGE = 10, FEED-CONV = \"ON-STAGE\" }]\n"
          "PRODUCTS = [{ STREAM = \"OVHD\", STAGE = 1, PHASE = \"V\" }, { STREAM = \"STRIPPED\", STAGE = 10, PHASE = \"L\" }]\n"
          "P-SPEC = [{ STAGE = 1, PRES = \"1.5 atm\" }]\nDP-COL = \"0.2 atm\"\n";
  const auto nw = kdx::test::solve_reactive(toml::parse(base), false, 0.0);
  ASSERT_EQ(nw.status, 0) << nw.messages;
  const Real h2s = nw.products[1].comp[2] / nw.products[1].total;
  EXPECT_GT(h2s, 2.3e-6);
  EXPECT_LT(h2s, 3.5e-6);
  // NEWTON's own answer holds every stage's vapour to its speciated liquid, traces included, to
  // the final check's limit (100 times its outside tolerance, 1e-5): its last solve had met the
  // solve's tolerance with stage 10's hydrogen sulphide 0.6 % off, the water's 0.5 % high.
  const auto& m = kdx::props::current();
  for (Int j = 1; j <= nw.n; ++j) {
    const size_t k = size_t(j - 1);
    std::vector<Real> lnphi(3);
    ASSERT_EQ(m.lnphi(kdx::props::Phase::Liquid, nw.T[k], nw.P[k], nw.x[k], lnphi), kdx::props::kOk);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(std::log(nw.y[k][i] / (nw.x[k][i] * std::exp(lnphi[i]))), 0.0, 1e-3) << "stage " << j << " component " << i;
  }
  // STANDARD's default run ends on the trace; SUM-RATES's, still short of its test, says no more.
  for (const char* algorithm : {"STANDARD", "SUM-RATES"}) {
    SCOPED_TRACE(algorithm);
    std::string text = base;
    text.replace(text.find("\"NEWTON\""), 8, std::string("\"") + algorithm + "\"");
    if (std::string(algorithm) == "STANDARD") {
      std::string loose = text;
      loose.replace(loose.find("NSTAGE = 10"), 11, "NSTAGE = 10\nTOL-OL = 1e-3");
      const auto s25 = kdx::test::solve_reactive(toml::parse(loose), false, 0.0);
      EXPECT_EQ(s25.status, kdx::kNotConverged);
      EXPECT_NE(s25.messages.find("THE EQUILIBRIUM OF COMPONENT   3"), std::string::npos) << s25.messages;
      EXPECT_NE(s25.messages.find("GIVE A LARGER MAXOL."), std::string::npos) << s25.messages;
    }
    text.replace(text.find("NSTAGE = 10"), 11, "NSTAGE = 10\nMAXOL = 60");
    const auto s60 = kdx::test::solve_reactive(toml::parse(text), false, 0.0);
    ASSERT_EQ(s60.status, 0) << s60.messages;
    EXPECT_NEAR(s60.products[1].comp[2] / s60.products[1].total / h2s, 1.0, 0.02);
    EXPECT_NEAR(s60.products[1].comp[1] / nw.products[1].comp[1], 1.0, 0.02);
  }
  // 3-PHASE on the same one-liquid column: its inside-out loop met its tolerance on the stages'
  // sums and ended 0 with the water's hydrogen sulphide at 1.55 ppm where NEWTON left 2.05
  // (3P-NONIDEAL at 0.49); with the water's enthalpy mended it stops at 0.5 against 2.9, stage
  // 10's vapour twice its equilibrium's. The final check now holds each component's own relation
  // on three-phase stages too and sends the column to 3P-NEWTON, which ends at NEWTON's water.
  std::string three = base;
  three.replace(three.find("\"NEWTON\""), 8, "\"3-PHASE\"");
  three.replace(three.find("NSTAGE = 10"), 11, "NSTAGE = 10\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 10 }]");
  const auto s3 = kdx::test::solve_reactive(toml::parse(three), false, 0.0);
  EXPECT_EQ(s3.status, kdx::kNotConverged);
  EXPECT_NE(s3.messages.find("FINAL CHECK FAILED: COMPONENT EQUILIBRIUM ERROR"), std::string::npos) << s3.messages;
  EXPECT_NE(s3.messages.find("TRY ALGORITHM = \"3P-NEWTON\"."), std::string::npos) << s3.messages;
}
