// The film helpers: the first-order property update and the interpolation through the
// logarithmic mean, their edge cases and their twins against central differences; the component
// reference enthalpy terms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

class FilmHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    test::reset_records();
    VT_VTGPAR.r(kdx::vtgpar::RATIO_FLOOR) = 0.01;  // ratio floor of the logarithmic profile
  }
};

TEST_F(FilmHelpers, FirstOrderUpdateOverASubset) {
  // Full list of three; reference x (0.2, 0.3, 0.5), T 300, P 1e5; derivatives 1, 2, 3, T 0.1, P 1e-5.
  Int ncc = 3, incd = 1;
  std::array<Real, 5> xref{0.2, 0.3, 0.5, 300.0, 1.0e5}, dprop{1.0, 2.0, 3.0, 0.1, 1.0e-5};
  Real t = 310.0, p = 2.0e5;
  // The whole list, ISUB ignored (a non-identity list that would index past the reference).
  {
    Int nsub = 3, ntp = 2, isub[3] = {3, 3, 3};
    std::array<Real, 3> x{0.25, 0.25, 0.5};
    Real prop = 10.0;
    VTFLXH(prop, ncc, nsub, isub, x.data(), ntp, t, p, xref.data(), dprop.data(), incd);
    EXPECT_NEAR(prop, 10.0 + 0.05 * 1 - 0.05 * 2 + 0.0 + 10 * 0.1 + 1e5 * 1e-5, 1e-12);
  }
  // A subset of component 3 alone: the state terms still at positions 4 and 5; NTP 1 drops P;
  // NTP 3 and NSUB 0 change nothing.
  {
    Int nsub = 1, isub[1] = {3};
    std::array<Real, 1> x{0.6};
    for (auto [ntp, expect] : {std::pair<Int, Real>{1, 10.0 + 0.3 + 1.0}, {3, 10.3}}) {
      Real prop = 10.0;
      VTFLXH(prop, ncc, nsub, isub, x.data(), ntp, t, p, xref.data(), dprop.data(), incd);
      EXPECT_NEAR(prop, expect, 1e-12) << ntp;
    }
    Int none = 0, ntp = 0;
    Real prop = 10.0;
    VTFLXH(prop, ncc, none, isub, x.data(), ntp, t, p, xref.data(), dprop.data(), incd);
    EXPECT_EQ(prop, 10.0);
  }
  // The twin: each direction one of x1, x2 (subset of components 1 and 3), T, P; the incoming
  // gradient of the property is added to.
  Int nsub = 2, ntp = 2, isub[2] = {1, 3}, g = 4, ld = 4, ld1 = 1;
  std::array<Real, 2> x{0.1, 0.7};
  std::array<Real, 8> gx{1, 0, 0, 0, 0, 1, 0, 0};
  std::array<Real, 4> gt{0, 0, 1, 0}, gp{0, 0, 0, 1}, gprop{0.5, 0.5, 0.5, 0.5};
  Real prop = 1.0;
  G_VTFLXH(g, prop, gprop.data(), ld1, ncc, nsub, isub, x.data(), gx.data(), ld, ntp, t, gt.data(), ld1, p, gp.data(),
           ld1, xref.data(), dprop.data(), incd);
  EXPECT_NEAR(prop, 1.0 - 0.1 + 3 * 0.2 + 1.0 + 1.0, 1e-12);
  EXPECT_NEAR(gprop[0], 0.5 + 1.0, 1e-15);
  EXPECT_NEAR(gprop[1], 0.5 + 3.0, 1e-15);
  EXPECT_NEAR(gprop[2], 0.5 + 0.1, 1e-15);
  EXPECT_NEAR(gprop[3], 0.5 + 1e-5, 1e-15);
}

Real logt(Int klog, Int llog, Real fpos, Real v0, Real v1) {
  Real f = 0.0;
  VTLOGT(klog, llog, fpos, v0, v1, f);
  return f;
}

TEST_F(FilmHelpers, InterpolationThroughTheLogarithmicMean) {
  const Int on = -1, off = 0;
  // At mid-position the profile is the logarithmic mean (b - a)/ln(b/a).
  EXPECT_NEAR(logt(0, on, 0.5, 1.0, 0.5), 0.5 / std::log(2.0), 1e-14);
  // Between the ends it blends linearly towards the mean.
  const Real l = 0.5 / std::log(2.0);
  EXPECT_NEAR(logt(0, on, 0.25, 1.0, 0.5), 0.5 * 1.0 + 0.5 * l, 1e-14);
  EXPECT_NEAR(logt(0, on, 0.75, 1.0, 0.5), 0.5 * 0.5 + 0.5 * l, 1e-14);
  // Linear: no logarithm asked, an end position, a rising magnitude, equal ends, a zero end,
  // ends of opposite sign (signed mode).
  EXPECT_EQ(logt(1, off, 0.3, 1.0, 0.5), 1.0 + 0.3 * (0.5 - 1.0));
  EXPECT_EQ(logt(1, on, 1.0, 0.3, 0.1), 0.3 + (0.1 - 0.3));
  EXPECT_EQ(logt(1, on, 0.5, 0.5, 1.0), 0.75);
  EXPECT_EQ(logt(1, on, 0.5, 0.5, 0.5), 0.5);
  EXPECT_EQ(logt(0, on, 0.5, 0.0, 0.0), 0.0);
  EXPECT_EQ(logt(0, on, 0.5, 1.0, -0.5), 0.25);
  // Nearly equal ends: the expansion, continuous with the logarithmic mean.
  const Real a = 1.0, b = 1.0 - 5e-6;
  EXPECT_NEAR(logt(0, on, 0.5, a, b), (b - a) / std::log(b / a), 1e-13);
  // Magnitudes with the ratio floor: VAL1 below VAL0 w (signed) takes b = a w.
  EXPECT_NEAR(logt(1, on, 0.5, 1.0, -0.005), (0.01 - 1.0) / std::log(0.01), 1e-14);
  EXPECT_NEAR(logt(1, on, 0.75, 1.0, -0.005), 0.5 * -0.005 + 0.5 * (0.01 - 1.0) / std::log(0.01), 1e-14);
  // VAL1 exactly VAL0 w: no floor.
  EXPECT_NEAR(logt(1, on, 0.5, 1.0, 0.01), (0.01 - 1.0) / std::log(0.01), 1e-14);
}

TEST_F(FilmHelpers, InterpolationTwinMatchesCentralDifferences) {
  struct Case {
    Int klog;
    Real fpos, v0, v1;
  };
  const Case cases[] = {{0, 0.3, 1.0, 0.4},    {0, 0.7, 1.0, 0.4},        {1, 0.5, -2.0, -0.5},
                        {1, 0.8, 1.0, -0.004}, {0, 0.4, 1.0, 1.0 - 2e-6}, {0, 0.4, 0.5, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.klog << " " << c.fpos << " " << c.v0 << " " << c.v1);
    Int g = 2, ld = 1, llog = -1, klog = c.klog;
    Real fpos = c.fpos, v0 = c.v0, v1 = c.v1, f = 0.0;
    std::array<Real, 2> g0{1, 0}, g1{0, 1}, gf{};
    G_VTLOGT(g, klog, llog, fpos, v0, g0.data(), ld, v1, g1.data(), ld, f, gf.data(), ld);
    EXPECT_NEAR(f, logt(c.klog, llog, c.fpos, c.v0, c.v1), 1e-13);
    const Real h = 1e-8;
    const Real d0 = (logt(c.klog, llog, c.fpos, c.v0 + h, c.v1) - logt(c.klog, llog, c.fpos, c.v0 - h, c.v1)) / (2 * h);
    const Real d1 = (logt(c.klog, llog, c.fpos, c.v0, c.v1 + h) - logt(c.klog, llog, c.fpos, c.v0, c.v1 - h)) / (2 * h);
    EXPECT_NEAR(gf[0], d0, 1e-6);
    EXPECT_NEAR(gf[1], d1, 1e-6);
  }
  // More than 100 directions: NaN and a counted failure, not the end of the process.
  Int g = 101, ld = 1, klog = 0, llog = -1;
  Real fpos = 0.5, v0 = 1.0, v1 = 0.5, f = 0.0, gg[101] = {};
  G_VTLOGT(g, klog, llog, fpos, v0, gg, ld, v1, gg, ld, f, gg, ld);
  EXPECT_TRUE(std::isnan(f));
  EXPECT_LT(VT_CORERR.i(corerr::FAILED), 0);
}

// Reference terms: word 66's vector for a charged component, word 68's otherwise; the sum over
// the composition, one component's term less the sum in amount derivatives; none when the
// library's option word is 1.
TEST_F(FilmHelpers, ComponentReferenceTerms) {
  Int len = 4, h1 = 0, h2 = 0, h3 = 0, q = 0, a66 = 0, a68 = 0;
  DMS_ALLOCR(&len, &h1, &q);
  DMS_ALLOCR(&len, &h2, &a66);
  DMS_ALLOCR(&len, &h3, &a68);
  DMS_IPOFF1.i(14) = q - 1, DMS_IPOFF1.i(66) = a66 - 1, DMS_IPOFF1.i(68) = a68 - 1;
  DMS_PLEX[q].r = -1.0;  // component 2 charged
  for (int c = 0; c < 3; ++c) DMS_PLEX[a66 - 1 + c].r = 100.0 + c, DMS_PLEX[a68 - 1 + c].r = 10.0 * (c + 1);
  Int k = 0, nc = 3, idx[3] = {1, 2, 3};
  Real x[3] = {0.2, 0.3, 0.5}, hmix = -1.0, dhk = -1.0;
  VTPRH2(k, nc, idx, x, hmix, dhk);
  EXPECT_NEAR(hmix, 0.2 * 10 + 0.3 * 101 + 0.5 * 30, 1e-12);
  k = 2;
  VTPRH2(k, nc, idx, x, hmix, dhk);
  EXPECT_EQ(dhk, 101.0);
  set_flag(VT_VTGPAR(kdx::vtgpar::AMOUNTS), true);
  VTPRH2(k, nc, idx, x, hmix, dhk);
  EXPECT_NEAR(dhk, 101.0 - hmix, 1e-12);
  UU_KDXRC1.i(10) = 1;
  VTPRH2(k, nc, idx, x, hmix, dhk);
  EXPECT_EQ(dhk, 0.0);
  k = 0;
  VTPRH2(k, nc, idx, x, hmix, dhk);
  EXPECT_EQ(hmix, 0.0);
}

}  // namespace
