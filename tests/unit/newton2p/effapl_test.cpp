// The outer-loop vector of the Newton path: packing then unpacking gives the parameters back, the
// difference right after packing is zero, a parameter moved by the refit shows as its scaled
// change with the root-mean-square error, and a component without vapour keeps its zero volatility.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

// Checks how EFFAPL lays a column's parameters into one scaled vector, on three stages and two
// components. SetUp writes the scales into the global records, each test sets n to match the
// options in force, and call() then packs, unpacks or takes the difference on the shared arrays. x
// survives between calls, so a test packs first and later unpacks or compares against that same
// vector. With everything() applied, the order is volatilities, stage blocks, gpar, r4, three
// single values and the cp entry.
struct NewtonOuterVector : ::testing::Test {
  Int ns = 3, nc = 2, ncns = 6;
  std::vector<Real> alpha{2.0, 0.5, 3.0, 0.0, 1.5, 0.8}, hl{-3e7, -2.9e7, -2.8e7}, hv{-1e6, -9e5, -8e5},
      kb{0.1, 0.2, 0.3}, kbv{0.15, 0.25, 0.35}, r5{2.0, 4.0, 6.0}, r7{10.0, 20.0, 40.0},
      gpar{0.3, 0.6, 0.9, 1.2, 1.5, 1.8}, r4{7.0, 8.0, 9.0, 10.0, 11.0, 12.0}, cp{2.0e5, 3.0e5};
  // Only the positive entry adds an unknown: 2 selects cp[1], while 0 and -1 add nothing to n.
  std::vector<Int> cool{0, 2, -1};
  std::vector<Real> x, d;
  Int n = 0;
  Real err = -1.0;

  void SetUp() override {
    reset_records();
    // Divisors of the packed entries: 1e7 for hl, 2 for r5, 0.5 for the logarithm of r7 and 1e5
    // for cp.
    DU_RDREA4.r(4) = 1.0e7, DU_RDREA4.r(7) = 2.0, DU_RDREA4.r(8) = 0.5, DU_RDREA4.r(9) = 1.0e5;
    KDXR_KDXRC6.r(6) = 3.0;
  }
  void everything() {
    UU_KDXEFF.set(4, true);
    KDXR_RDREA1.set(3, true), KDXR_RDREA1.set(4, true), KDXR_RDREA1.set(5, true), KDXR_RDREA1.set(7, true);
    UU_KDXRC1.i(uurc1::SUBCOOL) = 1, UU_KDXC10.r(uufw::CSUB) = -4.0e6;
    UU_KDXC12.set(1, true), UU_KDXC11.r(uufw::CW) = -2.0e6, UU_KDXC11.r(1) = 0.7;
  }
  void call(bool unpack, bool diff) {
    Int mode = 0, u = unpack ? -1 : 0, df = diff ? -1 : 0;
    // Resizing to an unchanged n keeps the packed entries, which the unpack and difference calls
    // read.
    x.resize(static_cast<size_t>(n), x.empty() ? 0.0 : x.back());
    // The -9 fill exposes a difference entry that EFFAPL leaves unwritten.
    d.assign(static_cast<size_t>(n), -9.0);
    EFFAPL(ns, ncns, n, mode, u, df, x.data(), d.data(), alpha.data(), hl.data(), hv.data(), kb.data(), r5.data(),
           r7.data(), gpar.data(), r4.data(), kbv.data(), cool.data(), cp.data(), err);
  }
};

TEST_F(NewtonOuterVector, StageBlocksHoldThreeEntriesWithoutOptionsAndSixWithAll) {
  n = ncns + 3 * ns + 1;  // one coolant stage
  call(false, false);
  EXPECT_DOUBLE_EQ(x[0], std::log(2.0));
  EXPECT_EQ(x[3], 0.0);  // no vapour: no volatility
  EXPECT_DOUBLE_EQ(x[6], hl[0] / 1.0e7);
  EXPECT_DOUBLE_EQ(x[8], kb[0]);
  EXPECT_DOUBLE_EQ(x[static_cast<size_t>(n - 1)], cp[1] / 1.0e5);
  everything();
  // 6 + 18 + 12 + 1 + 2 + 1 = 40 entries, so g below is 24 and the cp entry sits last, at 39.
  n = ncns + 6 * ns + 2 * ncns + 1 + 2 + 1;
  x.assign(static_cast<size_t>(n), 0.0);
  call(false, false);
  const size_t s1 = static_cast<size_t>(ncns);
  EXPECT_DOUBLE_EQ(x[s1 + 3], kbv[0]);
  EXPECT_DOUBLE_EQ(x[s1 + 4], r5[0] / 2.0);
  EXPECT_DOUBLE_EQ(x[s1 + 5], std::log(r7[0]) / 0.5);
  const size_t g = s1 + 6 * static_cast<size_t>(ns);
  EXPECT_DOUBLE_EQ(x[g], gpar[0] / 3.0);
  EXPECT_DOUBLE_EQ(x[g + s1], r4[0]);
  EXPECT_DOUBLE_EQ(x[g + 2 * s1], -4.0e6 / 1.0e7);
  EXPECT_DOUBLE_EQ(x[g + 2 * s1 + 1], -2.0e6 / 1.0e7);
  EXPECT_DOUBLE_EQ(x[g + 2 * s1 + 2], 0.7);
  EXPECT_DOUBLE_EQ(x[g + 2 * s1 + 3], cp[1] / 1.0e5);
}

TEST_F(NewtonOuterVector, UnpackGivesThePackedParametersBackAndTheDifferenceIsZero) {
  everything();
  n = ncns + 6 * ns + 2 * ncns + 4;
  const auto a0 = alpha, h0 = hl, r70 = r7, g0 = gpar;
  call(false, false);
  // The factor leaves the zero volatility at zero, and its tolerance below is also zero, so it
  // must come back exactly.
  for (auto* v : {&alpha, &hl, &r7, &gpar})
    for (auto& e : *v) e *= 1.5;  // spoiled, to be restored by the unpacking
  call(true, false);
  for (size_t k = 0; k < alpha.size(); ++k) EXPECT_NEAR(alpha[k], a0[k], 1e-14 * std::fabs(a0[k]));
  for (size_t k = 0; k < hl.size(); ++k) EXPECT_NEAR(hl[k], h0[k], 1e-14 * std::fabs(h0[k]));
  for (size_t k = 0; k < r7.size(); ++k) EXPECT_NEAR(r7[k], r70[k], 1e-12 * r70[k]);
  for (size_t k = 0; k < gpar.size(); ++k) EXPECT_NEAR(gpar[k], g0[k], 1e-14);
  call(false, true);
  for (Real e : d) EXPECT_NEAR(e, 0.0, 1e-12);
  EXPECT_NEAR(err, 0.0, 1e-12);
}

TEST_F(NewtonOuterVector, DifferenceIsTheRefitsScaledChangeAndItsRootMeanSquare) {
  n = ncns + 3 * ns + 1;
  call(false, false);
  hl[1] += 2.0e6;    // the refit moves one enthalpy intercept...
  alpha[0] *= 2.0;   // ...and one volatility
  call(false, true);
  // Entry 9 opens the second stage's block: 2e6 / 1e7 = 0.2.
  EXPECT_NEAR(d[static_cast<size_t>(ncns + 3)], 0.2, 1e-12);
  EXPECT_NEAR(d[0], std::log(2.0), 1e-12);
  EXPECT_EQ(d[3], 0.0);
  // Unmoved entries count in the mean: with n = 16 this is sqrt((0.04 + 0.4805) / 16), about 0.18.
  EXPECT_NEAR(err, std::sqrt((0.04 + std::log(2.0) * std::log(2.0)) / static_cast<Real>(n)), 1e-12);
}

TEST_F(NewtonOuterVector, ZeroVolatilityStaysAndLargeEntriesAreCapped) {
  n = ncns + 3 * ns + 1;
  call(false, false);
  x[3] = 5.0;   // the component without vapour on stage 2
  x[0] = 200.0;
  call(true, false);
  EXPECT_EQ(alpha[3], 0.0);
  // The exponent is cut from 200 to 80 before the exponential is taken.
  EXPECT_DOUBLE_EQ(alpha[0], std::exp(80.0));
}

}  // namespace
}  // namespace kdx::test
