// The property-derivative check: its comparison rules at their bounds (and NaN as a mismatch),
// the mismatch tables, the set-up's work areas, flags and test values, and a whole check of an
// NRTL mixture whose analytic and numeric derivatives agree.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"
#include "tests/support/props_reset.h"

using namespace kdx;

namespace {

std::vector<std::string> history_lines() { return rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY)); }
std::string joined() {
  std::string s;
  for (const auto& l : history_lines()) s += l + "\n";
  return s;
}

class DerivativeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    test::reset_records();
    rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  }
  void TearDown() override {
    Int zero = 0, n = 0, st = 0;
    VT_SETPROP(&zero, &n, nullptr, nullptr, nullptr, &zero, &st, nullptr, nullptr);
    test::forget_properties();
  }
};

// Rule A: the value scale never falls below 1e-10 and the test is strict; a temperature
// derivative is judged against a hundredth of the scale, a pressure derivative against 1e-5 of
// it, unless the derivatives themselves are larger; a NaN is a mismatch.
TEST_F(DerivativeCheck, TwoWayComparisonBounds) {
  struct Case {
    const char* what;
    Real v1, v2;
    std::array<Real, 4> d1, d2;  // N = 2: two composition columns, T, P
    Int mismatches;
  };
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Case cases[] = {
      {"value at the floor", 0.0, 1.0e-13, {}, {}, 0},
      {"value past the floor", 0.0, 2.0e-13, {}, {}, 1},
      {"T column within S/100", 1.0, 1.0, {0, 0, 0.0, 0}, {0, 0, 0.9e-5, 0}, 0},
      {"T column past S/100", 1.0, 1.0, {0, 0, 0.0, 0}, {0, 0, 1.1e-5, 0}, 1},
      {"P column within S/1e5", 1.0, 1.0, {0, 0, 0, 0.0}, {0, 0, 0, 0.9e-8}, 0},
      {"composition column against S", 1.0, 1.0, {0.0, 0, 0, 0}, {0.9e-3, 0, 0, 0}, 0},
      {"relative to a large derivative", 1.0, 1.0, {500.0, 0, 0, 0}, {500.4, 0, 0, 0}, 0},
      {"NaN value", nan, 1.0, {}, {}, 1},
      {"NaN derivative", 1.0, 1.0, {0, nan, 0, 0}, {0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Int n = 2, ncol = 4, level = 0, count = 0;
    Real v1 = c.v1, v2 = c.v2, tol = 1.0e-3;
    auto d1 = c.d1, d2 = c.d2;
    VTCHKW("X", n, ncol, level, count, v1, d1.data(), v2, d2.data(), tol, 1);
    EXPECT_EQ(count, c.mismatches);
  }
  // Per component and three-way: a NaN anywhere is a mismatch, never a pass.
  Int n = 1, ncol = 3, level = 0, count = 0;
  Real tol = 1e-3, a[1] = {1.0}, b[1] = {nan}, da[3] = {}, db[3] = {};
  VTCHKV("C", n, ncol, level, count, a, da, b, db, tol, 1);
  EXPECT_EQ(count, 1);
  Real va = 1.0, vn = 1.0, v0 = 1.0, dp[3] = {0.0, nan, 0.0};
  VTCHKQ("Q", n, ncol, level, count, va, da, vn, db, tol, v0, dp, 1);
  EXPECT_EQ(count, 2);
}

// The tables: level 4 the mismatch line only, 5 also the tables, 6 every comparison, 3 nothing;
// the label printed to its first double blank.
TEST_F(DerivativeCheck, MismatchTablesByPrintLevel) {
  Int n = 10, ncol = 12, count = 0;
  Real tol = 1e-3, v1 = 1.0, v2 = 1.0;
  std::vector<Real> d1(12, 0.0), d2(12, 0.0);
  d2[0] = d2[1] = d2[2] = 1.0;  // three mismatching entries
  const std::string label = "VAP VOL         ";
  Int level = 4;
  VTCHKW(label.c_str(), n, ncol, level, count, v1, d1.data(), v2, d2.data(), tol, 16);
  auto h = history_lines();
  ASSERT_EQ(h.size(), 2u) << joined();
  EXPECT_EQ(h[0], "");
  EXPECT_EQ(h[1], " ****     3 mismatches for VAP VOL ***");
  level = 3;
  VTCHKW(label.c_str(), n, ncol, level, count, v1, d1.data(), v2, d2.data(), tol, 16);
  EXPECT_EQ(history_lines().size(), 2u);
  // Level 5: the tables follow; twelve column numbers take lines of five, five and two.
  level = 5;
  VTCHKW(label.c_str(), n, ncol, level, count, v1, d1.data(), v2, d2.data(), tol, 16);
  const std::string all = joined();
  EXPECT_NE(all.find(" VAP VOL V1/V2/DIF:"), std::string::npos) << all;
  EXPECT_NE(all.find(std::string(13, ' ') + "11" + std::string(13, ' ') + "12\n"), std::string::npos) << all;
  EXPECT_NE(all.find("   ANALYTIC"), std::string::npos);
  EXPECT_NE(all.find("   DIFFERENCE"), std::string::npos);
  EXPECT_EQ(count, 3);
  // Level 6 writes the tables of a comparison without mismatches too, and no mismatch line.
  const size_t before = history_lines().size();
  level = 6;
  VTCHKW(label.c_str(), n, ncol, level, count, v1, d1.data(), v1, d1.data(), tol, 16);
  EXPECT_GT(history_lines().size(), before + 10);
  EXPECT_EQ(joined().find("mismatches", all.size()), std::string::npos);
  // A label whose second and third characters are blanks prints its first character only; one
  // without a double blank prints whole.
  for (auto [in, out] :
       {std::pair{std::string("A  B"), std::string(" ****     3 mismatches for A ***")},
        std::pair{std::string("LIQ-FUGACITY-XYZ"), std::string(" ****     3 mismatches for LIQ-FUGACITY-XYZ ***")}}) {
    level = 4;
    VTCHKW(in.c_str(), n, ncol, level, count, v1, d1.data(), v2, d2.data(), tol, static_cast<Int>(in.size()));
    EXPECT_EQ(history_lines().back(), out);
  }
}

// The set-up: flags from the charge and ionic words, reproducible random values only for a
// vector zero at both ends, the switches, and the work areas held once however often it runs.
TEST_F(DerivativeCheck, SetUpHoldsItsAreasAndFillsReproducibleValues) {
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
  // Per-component data words: charges (word 14) and ionic flags (word 1452).
  Int q = 0, qh = 0, ion = 0, ih = 0, len = 4;
  DMS_ALLOCR(&len, &qh, &q);
  DMS_ALLOCR(&len, &ih, &ion);
  DMS_IPOFF1.i(14) = q - 1;
  DMS_IPOFF1.i(kdx::dmsw::NONMOLECULAR) = ion - 1;
  DMS_PLEX[q].r = 1.0;                // component 2 charged
  DMS_PLEX[ion + 1].r = 1.0;          // component 3 ionic
  DMS_PLEX[ion - 1].r = 1.0 - 1e-15;  // component 1: not exactly 1
  Int mode = 1, n = 3, comps[3] = {1, 2, 3}, basis = 1, st = 0, flags[3] = {7, 7, 7};
  Real a[3] = {1.0, 4.0, 9.0}, b[3] = {1.0, 1.0, 1.0}, v[3] = {0.0, 0.0, 0.0};
  VT_SETPROP(&mode, &n, comps, a, b, &basis, &st, flags, v);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], -1);
  EXPECT_EQ(flags[2], -1);
  EXPECT_TRUE(on(VT_VTGPAR(kdx::vtgpar::ANALYTIC_V)) && on(VT_VTGPAR(kdx::vtgpar::ANALYTIC_L)) &&
              on(VT_VTGPAR(kdx::vtgpar::AMOUNTS)));
  EXPECT_EQ(VT_VTGPAR.i(kdx::vtgpar::STAGE_SCALING), 1);
  EXPECT_EQ(UU_KDXRC1.i(10), 1);
  for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(v[i]), 5.0 * std::sqrt(a[i] * b[i]));
  const Int ioff = UU_RDXTRU.i(2), roff = UU_RDXTRU.i(3);
  EXPECT_GT(ioff, 0);
  EXPECT_GT(roff, 0);
  // Again with zeroed values: the same values, the same areas (nothing more allocated).
  Real w[3] = {0.0, 5.0, 0.0};
  basis = 2;
  VT_SETPROP(&mode, &n, comps, a, b, &basis, &st, flags, w);
  EXPECT_EQ(w[0], v[0]);
  EXPECT_EQ(w[1], v[1]);
  EXPECT_EQ(w[2], v[2]);
  EXPECT_EQ(UU_RDXTRU.i(2), ioff);
  EXPECT_EQ(UU_RDXTRU.i(3), roff);
  EXPECT_FALSE(on(VT_VTGPAR(kdx::vtgpar::AMOUNTS)));
  // A vector zero at the start only stands.
  Real u[3] = {0.0, 1.0, 2.0};
  VT_SETPROP(&mode, &n, comps, a, b, &basis, &st, flags, u);
  EXPECT_EQ(u[0], 0.0);
  EXPECT_EQ(u[2], 2.0);
  // Released, a new set-up allocates afresh into the freed room.
  mode = 0;
  VT_SETPROP(&mode, &n, comps, a, b, &basis, &st, flags, u);
  mode = 1;
  VT_SETPROP(&mode, &n, comps, a, b, &basis, &st, flags, u);
  EXPECT_EQ(UU_RDXTRU.i(2), ioff);
}

// A whole check of ethanol, water and methanol (NRTL): the library's analytic derivatives and the
// evaluations' own differences agree within 1e-3 in all 20 checks; at a tolerance of 1e-12 the
// rounding of the differences shows as mismatches, reported with their tables and the summary.
TEST_F(DerivativeCheck, WholeCheckOfAnNrtlMixture) {
  props::Mixture m;
  std::string err;
  ASSERT_EQ(props::load({"ethanol", "water", "methanol"}, "NRTL", m, err), props::kOk) << err;
  ASSERT_EQ(props::publish(m), props::kOk);
  Int mode = 1, n = 3, comps[3] = {1, 2, 3}, basis = 0, st = 0, flags[3] = {0, 0, 0}, stage = 0;
  Real a[3] = {1, 1, 1}, b[3] = {1, 1, 1}, flux[3] = {0.01, -0.004, 0.002};
  Int lf[3];
  VT_SETPROP(&mode, &n, comps, a, b, &basis, &st, lf, flux);
  Real t = 350.0, p = 101325.0, x[3] = {0.3, 0.6, 0.1}, y[3] = {0.5, 0.3, 0.2}, tol = 1e-3;
  Int opt[6] = {0, 0, 0, 0, 0, 0}, level = 4, count = -5;
  VT_CHKPROP(&n, &t, &p, comps, flags, &stage, x, y, flux, opt, &level, &tol, &count);
  EXPECT_EQ(count, 0) << joined();
  EXPECT_EQ(t, 350.0);  // the state is given back
  EXPECT_EQ(x[1], 0.6);
  tol = 1e-12, level = 5;
  VT_CHKPROP(&n, &t, &p, comps, flags, &stage, x, y, flux, opt, &level, &tol, &count);
  EXPECT_GT(count, 0);
  EXPECT_LE(count, 20);
  const std::string all = joined();
  EXPECT_NE(all.find(" Derivative columns for T & P are    4    5"), std::string::npos) << all;
  EXPECT_NE(all.find("     COMPONENT   IDX        XI             YI            NFLUX"), std::string::npos);
  EXPECT_NE(all.find("ANAL-PERT"), std::string::npos);
}

}  // namespace
