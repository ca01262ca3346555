// The flooding capacity factor the Chan-Fair correlation divides by: the sizing library's Fair
// fit, corrected for surface tension and open area, and its twin against central differences.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/sizing/csbfld.h"
#include "engine/sizing/hydraulics.h"

using namespace kdx;

namespace {

TEST(Csbfld, IsFairsCapacityFactorWithItsCorrections) {
  Real d = 0.0, sigma = 0.020, fp = 0.1, spacing = 0.6, open = 0.12;
  // At 20 dyn/cm and 10 % open area or more, Fair's chart itself.
  EXPECT_NEAR(TPSR_CSBFLD(&d, &sigma, &fp, &d, &spacing, &open), sizing::fair_capacity_factor(spacing, fp), 1e-15);
  // Fair's corrections: (sigma/20)^0.2, and 5 phi + 0.5 between 6 and 10 % open area.
  Real s2 = 0.040, o2 = 0.08;
  EXPECT_NEAR(TPSR_CSBFLD(&d, &s2, &fp, &d, &spacing, &o2) / sizing::fair_capacity_factor(spacing, fp),
              std::pow(2.0, 0.2) * 0.9, 1e-12);
  // More liquid load, less capacity; wider spacing, more.
  Real fp2 = 0.5, sp2 = 0.9;
  EXPECT_LT(TPSR_CSBFLD(&d, &sigma, &fp2, &d, &spacing, &open), TPSR_CSBFLD(&d, &sigma, &fp, &d, &spacing, &open));
  EXPECT_GT(TPSR_CSBFLD(&d, &sigma, &fp, &d, &sp2, &open), TPSR_CSBFLD(&d, &sigma, &fp, &d, &spacing, &open));
  Real zero = 0.0;
  EXPECT_EQ(TPSR_CSBFLD(&d, &sigma, &fp, &d, &zero, &open), 0.0);
}

TEST(Csbfld, TwinMatchesCentralDifferences) {
  Real d = 0.0, sigma = 0.025, fp = 0.2, spacing = 0.6, open = 0.08;
  Int p = 2, ld = 100;
  std::array<Real, 100> gs{}, gf{}, gr{};
  gs[0] = 1.0, gf[1] = 1.0;
  const Real c = G_TPSR_CSBFLD(p, d, sigma, gs.data(), ld, fp, gf.data(), ld, d, spacing, open, gr.data(), ld);
  EXPECT_EQ(c, TPSR_CSBFLD(&d, &sigma, &fp, &d, &spacing, &open));
  Real su = sigma + 1e-7, sd = sigma - 1e-7, fu = fp + 1e-7, fdn = fp - 1e-7;
  const Real ds = (TPSR_CSBFLD(&d, &su, &fp, &d, &spacing, &open) - TPSR_CSBFLD(&d, &sd, &fp, &d, &spacing, &open)) / 2e-7;
  const Real df = (TPSR_CSBFLD(&d, &sigma, &fu, &d, &spacing, &open) - TPSR_CSBFLD(&d, &sigma, &fdn, &d, &spacing, &open)) / 2e-7;
  EXPECT_NEAR(gr[0], ds, 1e-6 * std::fabs(ds));
  EXPECT_NEAR(gr[1], df, 1e-6 * std::fabs(df));
}

}  // namespace
