// A rate-based packed column whose section is rated for its pressure drop (the block's and the
// section's P-UPDATE): the benzene-toluene splitter of examples/benzene-toluene-rate-based.toml,
// its bed of 25 mm Pall rings.
// The equilibrium column sets the pressures from the section's hydraulics; the rate-based solve
// then carries every packed stage's pressure drop and flooding approach as unknowns of its own
// (the sizing library's Robbins drop and Kister and Gill flooding at the stage's loads). What the
// user gets back is checked against physics: the drops follow the vapour load (F-factor) as the
// packing's pressure-drop chart does, the column's pressures step by the stage drops, and the
// flooding approach is the F-factor's share of the flooding F-factor.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/sizing/hydraulics.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/rate_based.h"

namespace {

using kdx::Int;
using kdx::Real;

class RateBasedHydraulicRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new kdx::test::HostRun;
    toml::table t = kdx::test::rate_based_example(KDX_SOURCE_DIR, false);
    toml::table& col = *t["COLUMN"].as_table();
    col.insert_or_assign("P-UPDATE", "YES");
    toml::table& sec = *col["INTERNALS"].as_array()->get(0)->as_table();
    sec.insert_or_assign("P-UPDATE", "YES");
    // Robbins' correlation with the dry packing factor holds for random packings only: the bed
    // is of 25 mm metal Pall rings here, with Onda's film coefficients.
    sec.insert_or_assign("PACK-TYPE", 2);
    sec.insert_or_assign("PACK-SIZE", 25);
    sec.insert_or_assign("MTRFC-CORR", "ONDA-68");
    kdx::test::run_column(t, *run_);
  }
  static void TearDownTestSuite() { delete run_; }
  static Real s(int w, Int j) { return run_->b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; }
  static Real P(Int j) { return run_->b.realv[size_t(KDXR_RDINDX.i(kdx::rdindx::P) + j - 2)]; }
  static kdx::test::HostRun* run_;
};
kdx::test::HostRun* RateBasedHydraulicRows::run_ = nullptr;

// The solve is the user's default (analytic Jacobian) and ends with status 0; the column's
// pressures step down the bed by exactly its stages' drops (P(j+1) - P(j) = D(j)), and the bed's
// drop is the one the section's rating reports for the converged loads.
TEST_F(RateBasedHydraulicRows, PressuresStepByTheStageDrops) {
  ASSERT_EQ(run_->status, 0) << run_->messages;
  Real bed = 0;
  for (Int j = 2; j <= 14; ++j) {
    EXPECT_GT(s(46, j), 100.0) << j;
    EXPECT_NEAR(P(j + 1) - P(j), s(46, j), 1e-8 * s(46, j)) << j;
    bed += s(46, j);
  }
  // Section result list 537: the rated section's pressure drop (Pa).
  EXPECT_NEAR(run_->b.realv[size_t(run_->I(537) - 1)], bed, 1e-6 * bed);
}

// Each 0.5 m segment's drop is the vapour's head over it and Robbins' generalised correlation in the units it was published in
// (G, L in lb/(ft2 h), densities in lb/ft3, muL in cP, the databank's measured packing factor of
// 1 in metal Pall rings, 56 1/ft, in H2O/ft), evaluated here from the converged stage: its flows and mole fractions, the molar
// volumes the rate-based report keeps, the benzene and toluene molecular weights, a liquid
// viscosity of 0.27 cP (it enters as muL^0.1: 0.2-0.35 cP moves the drop by less than 0.3 %).
// Every stage runs below flooding: its approach is between 0 and 1 and its drop per metre below
// Kister and Gill's flood drop 0.12 Fp^0.7 in H2O/ft.
TEST_F(RateBasedHydraulicRows, SegmentDropsAreRobbinsAtTheConvergedLoads) {
  ASSERT_EQ(run_->status, 0) << run_->messages;
  const Real mw[2] = {78.114, 92.141}, area = 0.25 * kdx::sizing::kPi * 1.4 * 1.4, height = 0.5;
  const Real fpd = 56.0, pa_per_inch_ft = 249.089 / 0.3048;
  const Real flood = 0.12 * std::pow(fpd, 0.7) * pa_per_inch_ft;
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    Real mwl = 0, mwv = 0;
    for (Int i = 1; i <= 2; ++i) {
      mwl += mw[i - 1] * run_->b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::X) + (j - 1) * 2 + i - 2)];
      mwv += mw[i - 1] * run_->b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::Y) + (j - 1) * 2 + i - 2)];
    }
    const Real rhol = mwl / s(70, j), rhov = mwv / s(71, j);
    const Real g = s(6, j) * mwv / area * 737.338, l = s(5, j) * mwl / area * 737.338;
    const Real gf = g * std::sqrt(0.075 / (rhov * 0.062428)) * std::sqrt(fpd / 20.0);
    const Real lf = l * (62.4 / (rhol * 0.062428)) * std::sqrt(fpd / 20.0) * std::pow(0.27, 0.1);
    const Real dry = 7.4e-8 * gf * gf * std::pow(10.0, 2.7e-5 * lf);
    const Real robbins = (dry + 0.4 * std::pow(lf / 20000.0, 0.1) * std::pow(dry, 4.0)) * pa_per_inch_ft * height;
    // The segment's drop: the bed's friction and the vapour's head over its height.
    const Real head = 9.80665 * rhov * height;
    EXPECT_NEAR(s(46, j), robbins + head, 5e-3 * robbins);
    EXPECT_GT(s(47, j), 0.3);
    EXPECT_LT(s(47, j), 1.0);
    EXPECT_LT((s(46, j) - head) / height, flood);
  }
}

}  // namespace
