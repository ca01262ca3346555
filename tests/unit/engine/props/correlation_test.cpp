// The temperature-correlation forms of the databank: slopes against differences, inside the
// range and in the continuations, with coefficient sets taken from the databank's compounds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/props/databank.h"

using kdx::props::detail::Correlation;
using kdx::props::detail::Extrap;

namespace {

// Coefficients fill c from index 0 in list order, so the list must be no longer than that array;
// slots past its end keep what a default Correlation holds.
Correlation make(int eq, std::initializer_list<double> c, double tmin, double tmax, double tc, Extrap mode,
                 double bound = 0) {
  Correlation r;
  r.eq = eq;
  int k = 0;
  for (double v : c) r.c[k++] = v;
  r.tmin = tmin;
  r.tmax = tmax;
  r.tc = tc;
  r.mode = mode;
  r.bound = bound;
  return r;
}

// A form under test with the label that failure messages print, since the loops below would
// otherwise not say which entry failed.
struct Form {
  const char* what;
  Correlation c;
};

// KnownValues picks entries by position (16 is equation 121, 9 is equation 101, 4 is equation 10),
// so add new forms at the end or correct those indices.
const Form kForms[] = {
    {"1 constant", make(1, {44.333}, 10, 100, 0, Extrap::Linear)},
    {"2 line", make(2, {44.333, -0.05}, 10, 100, 0, Extrap::Linear)},
    {"3 quadratic", make(3, {-0.00163685, 2.07415e-5, 7.101384e-8}, 252.45, 616.15, 0, Extrap::LogLinear, 2.3)},
    {"4 cubic", make(4, {29236, -3.8558, 0.012307, -4.8402e-6}, 50, 1500, 0, Extrap::Linear)},
    {"10 Antoine", make(10, {20.72, 765.88, 4.6692}, 80, 119, 0, Extrap::LogInvT)},
    {"12 exponential", make(12, {-6.8411, -0.020116}, 59, 130, 0, Extrap::LogInvT, 9.2)},
    {"13 exponential", make(13, {-6.8411, -0.020116, -2.5724e-5}, 59, 130, 0, Extrap::LogInvT, 9.2)},
    {"16 liquid Cp", make(16, {53628, 4511.1, -143.29, 1.582, -0.0051332}, 75, 124, 132.45, Extrap::Linear)},
    {"100 polynomial", make(100, {29562.29, -7.164949, 0.0216294, -1.39748e-5, 2.89195e-9}, 50, 1500, 0,
                            Extrap::Linear)},
    {"101 vapour pressure", make(101, {73.649, -7258.2, -7.3037, 4.1653e-6, 2}, 273.16, 647.1, 647.1,
                                 Extrap::LogInvT)},
    {"102 vapour viscosity", make(102, {1.592e-6, 0.48975, 123.45, -829.58}, 80, 2000, 0, Extrap::LogLinear, 2.3)},
    {"104 virial", make(104, {0.043047, -17.122, 0.11732, -0.34143, 0.30384}, 118.15, 248.15, 0, Extrap::Linear)},
    {"105 density", make(105, {2.6731, 0.25637, 132.51, 0.26788}, 59.15, 132.5, 132.45, Extrap::LogLinear, 0.69)},
    {"106 heat of vaporization", make(106, {7385651, 0.276676, 0.211253, -0.836764, 0.722737}, 59.15, 132.45,
                                      132.45, Extrap::Linear)},
    {"116 surface tension", make(116, {0, -0.0648458, 0.111405, 0.156705, -0.141678}, 200, 744.6, 744.6,
                                 Extrap::Linear)},
    {"120 permittivity", make(120, {-1.638772, -1100.0, -6.6}, 274.15, 444.15, 0, Extrap::Linear)},
    {"121 permittivity", make(121, {1.78042, 28066.24, -0.635922, -0.0472309, 1.0}, 238, 635, 0, Extrap::Linear)},
    {"200 Wagner", make(200, {-10.016, 3.415, -6.8543, -4.7824, 2716200}, 327.39, 636.65, 636.653,
                        Extrap::LogInvT)},
};

TEST(Correlations, SlopesMatchDifferencesInsideAndOutsideTheRange) {
  for (const Form& f : kForms) {
    const Correlation& c = f.c;
    // A value of 0 with slope 0, as a default Correlation gives in KnownValues, would pass each
    // comparison below, so support is asserted first.
    ASSERT_TRUE(kdx::props::detail::supported_equation(c.eq)) << f.what;
    const double lo = c.lo(), hi = c.hi();
    // Two points below the range, two inside and two above, all clear of the ends so that no
    // difference straddles one. Ends of 80 and 119 give 24, 72, 91.7, 107.3, 124.95 and 357.
    for (double T : {0.3 * lo, 0.9 * lo, lo + 0.3 * (hi - lo), lo + 0.7 * (hi - lo), 1.05 * hi, 3.0 * hi}) {
      double d = 0;
      const double y = c.eval(T, &d);
      // An infinite slope would make its own tolerance infinite and pass, hence the check before
      // comparing.
      ASSERT_TRUE(std::isfinite(y) && std::isfinite(d)) << f.what << " at " << T;
      // The step scales with T: 0.003 K at 300 K.
      const double h = 1e-5 * T;
      const double fd = (c.eval(T + h) - c.eval(T - h)) / (2 * h);
      // The term in y allows for round-off in the difference and carries the constant form, whose
      // slope is 0: 44.333 gives about 4.4e-8.
      EXPECT_NEAR(d, fd, 1e-5 * std::abs(d) + 1e-9 * std::abs(y) + 1e-12) << f.what << " at " << T;
    }
    // Value and slope continue across both ends of the range.
    for (double tb : {lo, hi}) {
      // The two points sit a relative 1e-9 either side of the end, 2e-7 K apart at 100 K, so a
      // jump shows while the curve's own change stays within the tolerances.
      double d1 = 0, d2 = 0;
      const double y1 = c.eval(tb * (1 - 1e-9), &d1), y2 = c.eval(tb * (1 + 1e-9), &d2);
      EXPECT_NEAR(y1, y2, 1e-6 * std::abs(y1) + 1e-12) << f.what << " at " << tb;
      EXPECT_NEAR(d1, d2, 1e-4 * std::abs(d1) + 1e-12) << f.what << " at " << tb;
    }
  }
}

// Values the forms give at one point against measurements: the relative permittivity of water at
// 298.15 K (78.4), its vapour pressure at 373.15 K (101.3 kPa), the Antoine form for air at its
// boiling point (1 atm).
TEST(Correlations, KnownValues) {
  EXPECT_NEAR(kForms[16].c.eval(298.15), 78.4, 0.5);
  EXPECT_NEAR(kForms[9].c.eval(373.15) / 101325, 1.0, 0.005);
  // 78.67 lies below this set's tmin of 80, so the check also rests on the continuation under the
  // range.
  EXPECT_NEAR(kForms[4].c.eval(78.67) / 101325, 1.0, 0.02);
  const Correlation absent;
  // Starting from 5 shows that eval writes the slope even when there is no correlation.
  double d = 5;
  EXPECT_EQ(absent.eval(300, &d), 0.0);
  EXPECT_EQ(d, 0.0);
  // A NaN or negative temperature must give exactly 0, not pass a NaN on.
  EXPECT_EQ(kForms[9].c.eval(NAN), 0.0);
  EXPECT_EQ(kForms[9].c.eval(-3), 0.0);
}

}  // namespace
