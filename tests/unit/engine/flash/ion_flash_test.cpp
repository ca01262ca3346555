// Flashes of feeds that carry dissolved sodium and chloride ions beside water (and ethanol): the
// ions never enter the vapour, whatever the temperature; where no liquid can hold them the flash
// fails instead of boiling them off; the bubble point of a brine rises by the ebullioscopic law.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/flash/flash.h"
#include "engine/props/thermo.h"
#include "tests/unit/engine/flash/model.h"

namespace {

constexpr double kIonFlashAtm = 101325.0;

kdx::props::Mixture ion_flash_mixture(const std::vector<std::string>& names) {
  kdx::props::Mixture m;
  std::string err;
  EXPECT_EQ(kdx::props::load(names, "NRTL", m, err), kdx::props::kOk) << err;
  return m;
}

// Ethanol, water, Na+, Cl-: about 1 mol/kg of salt in the feed's water.
const std::vector<double> kIonFlashFeed = {0.1, 0.87, 0.015, 0.015};

}  // namespace

// At every temperature either a liquid holds all of the salt (the vapour none of it) or the flash
// says it has no answer: never an all-vapour feed with ions in it reported as converged.
TEST(IonFlash, IonsStayInTheLiquidOrTheFlashFails) {
  const auto m = ion_flash_mixture({"ETHANOL", "WATER", "NA+", "CL-"});
  const auto t = kdx::flash::thermo_of(m);
  int answered = 0;
  for (double T : {300.0, 365.0, 373.0, 390.0, 420.0, 450.0, 500.0, 800.0}) {
    const auto r = kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::tp(T, 107000.0));
    if (!r.converged()) {
      EXPECT_FALSE(r.message.empty() && r.code == kdx::flash::NO_SOLUTION) << T;
      continue;
    }
    ++answered;
    EXPECT_LT(r.vf, 1.0) << T;
    for (int i : {2, 3}) {
      EXPECT_EQ(r.y[size_t(i)], 0.0) << T;
      // The whole of each ion is in the liquid.
      EXPECT_NEAR((1.0 - r.vf) * r.x[size_t(i)], kIonFlashFeed[size_t(i)], 1e-12) << T;
    }
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(r.vf * r.y[size_t(i)] + (1.0 - r.vf) * r.x[size_t(i)], kIonFlashFeed[size_t(i)], 1e-12) << T;
  }
  // Subcooled and two-phase brines have an answer while their liquid holds the salt below its
  // solubility (at 390 K nine tenths of the feed is vapour and the brine left would be past it).
  EXPECT_GE(answered, 3);
  // Near 422 K the brine left would hold far more salt than water dissolves: with no solid phase
  // the flash says so instead of answering.
  const auto dense = kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::tp(422.5, 107000.0));
  EXPECT_FALSE(dense.converged());
  EXPECT_NE(dense.message.find("supersaturated in NACL(S)"), std::string::npos) << dense.message;
  // Far above water's boiling point at 1 bar nothing liquid is left for the salt.
  EXPECT_FALSE(kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::tp(500.0, 107000.0)).converged());
}

// The vapour-fraction flash of the brine (which has no dew point) meets the temperature flash:
// at its bubble point the liquid's bubble sum is one, and a TP flash at the vapour-fraction
// flash's temperature gives back that vapour fraction.
TEST(IonFlash, VapourFractionFlashAgreesWithTheTemperatureFlash) {
  const auto m = ion_flash_mixture({"ETHANOL", "WATER", "NA+", "CL-"});
  const auto t = kdx::flash::thermo_of(m);
  const double P = 107000.0;
  const auto bub = kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::vfp(0.0, P));
  ASSERT_TRUE(bub.converged()) << bub.message;
  double sum = 0;
  for (int i = 0; i < 4; ++i) sum += kIonFlashFeed[size_t(i)] * bub.K[size_t(i)];
  EXPECT_NEAR(sum, 1.0, 1e-7);
  EXPECT_EQ(kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::tp(bub.T - 0.05, P)).vf, 0.0);
  EXPECT_GT(kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::tp(bub.T + 0.05, P)).vf, 0.0);
  for (double vf : {0.3, 0.5, 0.7}) {
    const auto r = kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::vfp(vf, P));
    ASSERT_TRUE(r.converged()) << vf << " " << r.message;
    EXPECT_GT(r.T, bub.T) << vf;
    const auto back = kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::tp(r.T, P));
    ASSERT_TRUE(back.converged()) << vf;
    EXPECT_NEAR(back.vf, vf, 1e-6) << vf;
    EXPECT_EQ(r.y[2] + r.y[3], 0.0) << vf;
  }
  // At nine tenths vapour the brine left would hold about 12 mol/kg of NaCl, twice its solubility.
  const auto dry = kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::vfp(0.9, P));
  EXPECT_FALSE(dry.converged());
  EXPECT_NE(dry.message.find("supersaturated in NACL(S)"), std::string::npos) << dry.message;
  // More vapour than the volatile part of the feed cannot be made.
  EXPECT_FALSE(kdx::flash::flash(*t, kIonFlashFeed, kdx::flash::fixture::vfp(1.0, P)).converged());
}

// Water with 1 mol/kg of NaCl at 1 atm boils above pure water by Kb nu m phi:
// 0.512 K kg/mol x 2 x 1 mol/kg x 0.936 (osmotic coefficient at 100 C) = 0.96 K.
TEST(IonFlash, BrineBubblePointRisesByTheEbullioscopicLaw) {
  const auto m = ion_flash_mixture({"WATER", "NA+", "CL-"});
  const auto t = kdx::flash::thermo_of(m);
  const double molality = 1.0, xs = molality * 18.015 / 1000.0;
  const std::vector<double> brine = {1.0, xs, xs}, pure = {1.0, 0.0, 0.0};
  const auto rb = kdx::flash::flash(*t, brine, kdx::flash::fixture::vfp(0.0, kIonFlashAtm));
  const auto rw = kdx::flash::flash(*t, pure, kdx::flash::fixture::vfp(0.0, kIonFlashAtm));
  ASSERT_TRUE(rb.converged()) << rb.message;
  ASSERT_TRUE(rw.converged()) << rw.message;
  EXPECT_NEAR(rw.T, 373.15, 0.3);
  EXPECT_NEAR(rb.T - rw.T, 0.512 * 2 * molality * 0.936, 0.08);
}

// Ion traces far below anything physical leave the bubble point of ethanol-water where it is.
TEST(IonFlash, IonTracesLeaveTheBubblePointOfTheSolvent) {
  const auto m = ion_flash_mixture({"ETHANOL", "WATER", "NA+", "CL-"});
  const auto t = kdx::flash::thermo_of(m);
  const double P = 108219.7573;
  const auto clean = kdx::flash::flash(*t, {0.411211, 0.588789, 0.0, 0.0}, kdx::flash::fixture::vfp(0.0, P));
  ASSERT_TRUE(clean.converged());
  for (double trace : {1e-12, 1e-10, 1e-8}) {
    const auto r = kdx::flash::flash(*t, {0.411211, 0.588789, trace, trace}, kdx::flash::fixture::vfp(0.0, P));
    ASSERT_TRUE(r.converged()) << trace << " " << r.message;
    EXPECT_NEAR(r.T, clean.T, 1e-3) << trace;
  }
}

// A brine is an answer up to its salt's solubility (NaCl about 6.2 mol/kg at 25 C, 6.7 at 100 C)
// and no answer past it, at any temperature and for either flash kind: the flash has no solid
// phase, so the salt that should have left a supersaturated liquid cannot be accounted for.
TEST(IonFlash, BrinePastItsSaltsSolubilityHasNoAnswer) {
  const auto m = ion_flash_mixture({"WATER", "NA+", "CL-"});
  const auto t = kdx::flash::thermo_of(m);
  auto brine = [](double molality) {
    const double xs = molality * 18.015 / 1000.0;
    return std::vector<double>{1.0, xs, xs};
  };
  for (const double T : {298.15, 350.0}) {
    const auto below = kdx::flash::flash(*t, brine(5.5), kdx::flash::fixture::tp(T, 5 * kIonFlashAtm));
    EXPECT_TRUE(below.converged()) << T << " " << below.message;
    const auto past = kdx::flash::flash(*t, brine(7.5), kdx::flash::fixture::tp(T, 5 * kIonFlashAtm));
    EXPECT_FALSE(past.converged()) << T;
    EXPECT_NE(past.message.find("supersaturated in NACL(S)"), std::string::npos) << past.message;
  }
  // Boiling a 3 mol/kg brine down: half its water gone leaves 6 mol/kg, still a brine; two
  // thirds gone would leave 9 mol/kg, past saturation.
  const auto feed = brine(3.0);
  const double volatile_share = 1.0 / (1.0 + 2 * feed[1]);
  const auto half = kdx::flash::flash(*t, feed, kdx::flash::fixture::vfp(0.5 * volatile_share, kIonFlashAtm));
  ASSERT_TRUE(half.converged()) << half.message;
  EXPECT_NEAR(half.x[1] / (half.x[0] * 18.015e-3), 6.0, 1e-6);
  const auto two_thirds = kdx::flash::flash(*t, feed, kdx::flash::fixture::vfp(2.0 / 3.0 * volatile_share, kIonFlashAtm));
  EXPECT_FALSE(two_thirds.converged());
  // Sodium hydroxide has no solid in the data: its brine is not held to a solubility.
  const auto soda = ion_flash_mixture({"WATER", "NA+", "OH-"});
  const auto ts = kdx::flash::thermo_of(soda);
  EXPECT_TRUE(kdx::flash::flash(*ts, brine(9.0), kdx::flash::fixture::tp(298.15, kIonFlashAtm)).converged());
}
