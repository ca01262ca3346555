// The structured-packing hold-up of the sizing library (Suess and Spiegel, 1992): the two ranges
// of the published fit meet at 40 m3/(m2 h), it agrees with Billet and Schultes' independent
// hold-up model of the same packing below the loading point, and its twin agrees with central
// differences on both ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sizing/montz.h"
#include "engine/sizing/raschig.h"

using namespace kdx;

namespace {

Real montz_percent(Real at, Real load) {
  Real h = -1.0, mwl = 18.0;
  MONTZ_HOLDUP(&at, &load, &h, &mwl);
  return h;
}

// The fit's ranges were fitted apart; their meeting at the break shows its constants are read
// right (a wrong exponent or factor leaves a step of several percent there).
TEST(MontzHoldup, RangesMeetAtTheBreakLoad) {
  const Real below = montz_percent(250.0, 40.0 * (1.0 - 1e-12)), above = montz_percent(250.0, 40.0);
  EXPECT_NEAR(below / above, 1.0, 2e-3);
  EXPECT_LT(montz_percent(250.0, 20.0), below);                       // more liquid, more hold-up
  EXPECT_LT(montz_percent(125.0, 20.0), montz_percent(250.0, 20.0));  // more surface, more film
}

// Mellapak 250.Y with water: Billet and Schultes (1999) give Ch = 0.554; their pre-loading hold-up
// (TPSR_RASCHH2 at a vapour load far below flooding) and the fit of Suess and Spiegel are two
// independent correlations of measured hold-ups of the same packing: they agree to about a
// quarter from 10 to 80 m3/(m2 h).
TEST(MontzHoldup, AgreesWithBilletSchultesOnMellapak250Y) {
  for (Real load : {10.0, 20.0, 40.0, 60.0, 80.0}) {
    Real ul = load / 3600.0, rhol = 1000.0, mul = 1e-3, rhow = 1000.0, muw = 8.9e-4, at = 250.0, ch = 0.554;
    Real uv = 0.1, r3 = 2.0, r1 = 3.0, h = 0.0;
    TPSR_RASCHH2(&ul, &rhol, &mul, &rhow, &muw, &at, &ch, &uv, &r3, &r1, &h);
    const Real ratio = montz_percent(at, load) / (100.0 * h);
    EXPECT_GT(ratio, 0.75) << load;
    EXPECT_LT(ratio, 1.35) << load;
  }
}

TEST(MontzHoldup, DryBedAndBadAreas) {
  EXPECT_EQ(montz_percent(250.0, 0.0), 0.0);
  EXPECT_TRUE(std::isnan(montz_percent(0.0, 10.0)));
  EXPECT_TRUE(std::isnan(montz_percent(250.0, std::nan(""))));
}

TEST(MontzHoldup, TwinMatchesCentralDifferencesOnBothRanges) {
  for (Real load : {3.0, 25.0, 39.0, 41.0, 90.0}) {
    Int p = 2, ld = 100;
    std::vector<Real> gl = {1.0, -0.5}, gh(2, -7.0);
    Real at = 350.0, l = load, h = 0.0, mwl = 40.0;
    G_MONTZ_HOLDUP(p, at, l, gl.data(), ld, h, gh.data(), ld, mwl);
    EXPECT_EQ(h, montz_percent(at, load));
    const Real step = 1e-6 * load;
    const Real fd = (montz_percent(at, load + step) - montz_percent(at, load - step)) / (2.0 * step);
    EXPECT_NEAR(gh[0], fd, 1e-6 * std::fabs(fd)) << load;
    EXPECT_NEAR(gh[1], -0.5 * fd, 1e-6 * std::fabs(fd)) << load;
    EXPECT_EQ(l, load);  // inputs unchanged
    EXPECT_EQ(gl[0], 1.0);
  }
}

}  // namespace
