// Equilibrium constants of chemistry reactions: the temperature law of the link column, the
// ideal-gas Gibbs energies where no law is given (against the published constant of the
// butane isomerisation), and the constant value of a reaction without link columns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/ppstub/records.h"
#include "engine/props/thermo.h"

using namespace kdx;

namespace {

struct Krxn2 : ::testing::Test {
  void SetUp() override { dms::reset(1 << 12); }
  void TearDown() override {
    props::clear_current();
    dms::reset();
  }
  // ln K of nr reactions at t with the given link columns (null: none) and data.
  std::vector<Real> run(Real t, Int nr, const std::vector<Real>& nu, Int n, const Int* comp, const Real* link,
                        const Real* data = nullptr) {
    std::vector<Real> lnk(size_t(nr), -99.0), scratch(100), zeros(size_t(nr), 0.0);
    Int ne = nr, ns = 0, one = 1, level = 0, mode = 2;
    Real pref = 101325.0;
    PPSTUB_KRXN2(&t, &nr, &ne, &ns, nu.data(), data, nullptr, &n, comp, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, &level, &one, link, lnk.data(), &pref, scratch.data(), zeros.data(), &mode);
    return lnk;
  }
};

TEST_F(Krxn2, LinkCountsAreTheFourCoefficientsOfLnK) {
  Int a = 0, b = 0;
  PPSTUB_CHMINF_NLNK(&a, &b);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 4);
}

TEST_F(Krxn2, TemperatureLawOfEachReaction) {
  const std::vector<Real> nu = {-1, 1, 0, 0, -1, 1};
  const Real link[8] = {2.0, -500.0, 0.1, 1e-3, -1.0, 300.0, 0.0, 0.0};
  const Int comp[3] = {1, 2, 3};
  const Real t = 350.0;
  const auto k = run(t, 2, nu, 3, comp, link);
  EXPECT_NEAR(k[0], 2.0 - 500.0 / t + 0.1 * std::log(t) + 1e-3 * t, 1e-13);
  EXPECT_NEAR(k[1], -1.0 + 300.0 / t, 1e-13);
}

TEST_F(Krxn2, WithoutALawTheGibbsEnergiesGiveTheButaneIsomerisationConstant) {
  props::Mixture mix;
  std::string error;
  ASSERT_EQ(props::load({"n-butane", "isobutane"}, "IDEAL", mix, error), props::kOk) << error;
  props::set_current(mix);
  const std::vector<Real> nu = {-1.0, 1.0};
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Real link[4] = {miss, 0.0, 0.0, 0.0};
  const Int comp[2] = {1, 2};
  // Published standard Gibbs energy of n-butane -> isobutane (gas, 298.15 K): about -3.8 kJ/mol,
  // ln K about 1.55; the databank's heats of formation put the reaction enthalpy 0.6 kJ/mol
  // lower than the published -8.6 kJ/mol (ln K 0.25 higher). The isomer is favoured less as the
  // temperature rises (exothermic).
  const auto k298 = run(298.15, 1, nu, 2, comp, link);
  EXPECT_NEAR(k298[0], 1.55, 0.45);
  const Real g = (mix.h_ig(1, 298.15) - 298.15 * mix.s_ig(1, 298.15)) - (mix.h_ig(0, 298.15) - 298.15 * mix.s_ig(0, 298.15));
  EXPECT_NEAR(k298[0], -g / (8314.46261815324 * 298.15), 1e-12);
  const auto k400 = run(400.0, 1, nu, 2, comp, link);
  EXPECT_LT(k400[0], k298[0]);
  // Van 't Hoff: d ln K / d(1/T) = -dH/R with the reaction's enthalpy from the same data.
  const Real t1 = 350.0, t2 = 351.0;
  const Real slope = (run(t2, 1, nu, 2, comp, link)[0] - run(t1, 1, nu, 2, comp, link)[0]) / (1 / t2 - 1 / t1);
  const Real tm = 0.5 * (t1 + t2);
  const Real dh = mix.h_ig(1, tm) - mix.h_ig(0, tm);
  EXPECT_NEAR(slope, -dh / 8314.46261815324, 1e-3 * std::fabs(dh / 8314.46));
}

TEST_F(Krxn2, WithoutLinkColumnsTheDataValueIsTheConstant) {
  const std::vector<Real> nu = {-1, 1};
  const Int comp[2] = {1, 2};
  const Real data[2] = {-3.5, 0.25};
  const auto k = run(320.0, 2, {-1, 1, 1, -1}, 2, comp, nullptr, data);
  EXPECT_DOUBLE_EQ(k[0], -3.5);
  EXPECT_DOUBLE_EQ(k[1], 0.25);
  EXPECT_DOUBLE_EQ(run(320.0, 1, nu, 2, comp, nullptr)[0], 0.0);
}

// A law on molal activities (basis code 1), a salt's or an equilibrium reaction's, meets rows
// that read x gamma, the molal activity times MW_w/1000: each solute (not water) moves it by
// ln(1000/18.01528) = 4.0165 (the hydrate's water and a law on x gamma, code 0, as given).
// Gypsum, CaSO4.2H2O = Ca++ + SO4-- + 2 H2O, and a second row over water and calcium, each a
// salt or a reaction.
TEST_F(Krxn2, AMolalLawMovesOntoTheRowsMoleFractionActivities) {
  props::Mixture mix;
  std::string error;
  ASSERT_EQ(props::load({"WATER", "CA++", "SO4--"}, "NRTL", mix, error), props::kOk) << error;
  props::set_current(mix);
  const std::vector<Real> nu = {2, 1, 1, -1, 1, 0};
  const Real link[8] = {-10.546, 0.0, 0.0, 0.0, 1.5, 0.0, 0.0, 0.0};
  const Int comp[3] = {1, 2, 3};
  const Real shift = 2.0 * std::log(1000.0 / 18.01528);
  struct Case {
    Int ne, ns, code;
    Real first, second;
  };
  for (const Case& c : {Case{0, 2, 1, -10.546 - shift, 1.5 - std::log(1000.0 / 18.01528)}, Case{0, 2, 0, -10.546, 1.5},
                        Case{2, 0, 1, -10.546 - shift, 1.5 - std::log(1000.0 / 18.01528)}}) {
    SCOPED_TRACE(std::to_string(c.ne) + " reactions, code " + std::to_string(c.code));
    Int nr = 2, n = 3, one = 1, level = 0, mode = 2;
    const Int codes[2] = {c.code, c.code};
    std::vector<Real> lnk(2, -99.0), scratch(100), zeros(2, 0.0);
    Real t = 310.0, pref = 101325.0;
    PPSTUB_KRXN2(&t, &nr, &c.ne, &c.ns, nu.data(), nullptr, codes, &n, comp, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, &level, &one, link, lnk.data(), &pref, scratch.data(), zeros.data(), &mode);
    EXPECT_NEAR(lnk[0], c.first, 1e-12);
    EXPECT_NEAR(lnk[1], c.second, 1e-12);
  }
}

}  // namespace
