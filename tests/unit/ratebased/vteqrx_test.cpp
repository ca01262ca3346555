// Chemical equilibrium in the rate-based model: ln K and its slope from the property stub (one
// temperature for both phases moves once), the equilibrium rows in both forms, a phase that is
// absent, and the molality basis's water column against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

class Equilibria : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    test::reset_records();
    DU_RDREA4.r(2) = 1.0, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(15) = 1.0e-5;
  }
  void TearDown() override {
    UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0;
    dms::reset();
  }
};

// ln K = A + B/T + C ln T + D T of two reactions of the stage's set, at the liquid temperature;
// the slope by a step of 100 times the factor; a temperature passed for both phases goes back
// to the same value and is stepped once (a double step would halve the slope).
TEST_F(Equilibria, ConstantsAndSlopesAtOneTemperature) {
  Int stage = 2, nstg = 3, count[1] = {2}, tab1[7] = {2, 0}, tab2[7] = {1, 0}, rxset[3] = {0, 1, 0};
  Int phase[2] = {2, 5}, salts[1] = {0}, srec[18] = {}, comps[4] = {1, 2, 0, 0}, a24 = 0, a25 = 0, nosalt = 0;
  Real links[8] = {1.5, -800.0, 0.0, 0.0, -0.3, 0.0, 0.1, 0.0}, stoich[4] = {-1, 1, 1, -1}, w21[2] = {}, a4 = 0,
       a23 = 0;
  Real lnk[2] = {}, dlnk[2] = {}, t = 350.0, pert = 1.0e-6;
  Int mode = 3;
  VTCHMK(stage, &nstg, count, &a4, nullptr, nullptr, nullptr, tab1, tab2, rxset, phase, salts, nullptr, lnk, dlnk,
         links, stoich, srec, t, t, w21, comps, &a23, &a24, &a25, nosalt, pert, mode);
  EXPECT_EQ(t, 350.0);
  EXPECT_NEAR(lnk[0], 1.5 - 800.0 / 350.0, 1e-12);
  EXPECT_NEAR(lnk[1], -0.3 + 0.1 * std::log(350.0), 1e-12);
  EXPECT_NEAR(dlnk[0], 800.0 / (350.0 * 350.0), 1e-6 * 800.0 / (350.0 * 350.0));
  EXPECT_NEAR(dlnk[1], 0.1 / 350.0, 1e-5 * 0.1 / 350.0);
  // A stage without a reaction set leaves everything alone.
  stage = 1, lnk[0] = -9.0;
  VTCHMK(stage, &nstg, count, &a4, nullptr, nullptr, nullptr, tab1, tab2, rxset, phase, salts, nullptr, lnk, dlnk,
         links, stoich, srec, t, t, w21, comps, &a23, &a24, &a25, nosalt, pert, mode);
  EXPECT_EQ(lnk[0], -9.0);
}

// Two liquid equations on the molality basis over solute (1), water (2), ion (3): the
// logarithmic and the product form. Each row and value against central differences; with no
// liquid present neither writes anything.
struct EqSet {
  Int nc = 3, nq = 2, kst = 1, lliq = 1, lvap = 1, ipl = 1, ipv = 1, mode = 3, neq = 0, inz = 0;
  Real p = 1.0e5, t = 300.0;
  std::vector<Real> x{0.02, 0.95, 0.03}, y{0.3, 0.3, 0.4};
  std::vector<Int> comps{1, 2, 3}, kph{-1, 0, -1}, basis{3, 3}, form{1, 2};
  std::vector<Real> lnk{-2.0, 1.5}, dlnk{0.01, -0.02};
  std::vector<Real> nu{-1, 1, 1, -1, 2, 1}, al{1, 0, 0, 1, 0, 0}, be{0, 1, 1, 0, 2, 1}, mw{40.0, 18.0, 23.0};
  std::vector<Real> zero = std::vector<Real>(15, 0.0), one = std::vector<Real>(3, 1.0), res, aj, fs, rs;
  std::vector<Real> run() {
    res.assign(4, -9.0), aj.assign(20, -9.0), fs.assign(2, 0.0), rs.assign(2, 0.0), neq = 0, inz = 0;
    Real vl = 1.0, vv = 1.0;
    VTEQRX(kst, nc, nq, t, t, p, comps.data(), x.data(), y.data(), kph.data(), basis.data(), form.data(), lnk.data(),
           dlnk.data(), nu.data(), al.data(), be.data(), mw.data(), vl, zero.data(), vv, zero.data(), one.data(),
           zero.data(), one.data(), zero.data(), one.data(), zero.data(), lliq, lvap, neq, res.data(), inz, aj.data(),
           fs.data(), rs.data(), ipl, ipv, x.data(), mode);
    return std::vector<Real>(res.begin(), res.begin() + neq);
  }
};

// The values of both rows in the liquid fractions `ks` against central differences of the rows.
void eqset_columns_agree(const EqSet& e, const std::vector<Real>& aj, std::initializer_list<Int> ks) {
  for (Int k : ks) {
    const Real h = 1e-7;
    EqSet a = e, b = e;
    a.x[size_t(k - 1)] += h, b.x[size_t(k - 1)] -= h;
    const std::vector<Real> fa = a.run(), fb = b.run();
    for (size_t r = 0; r < 2; ++r) {
      const Real fd = (fa[r] - fb[r]) / (2 * h), an = aj[r * 4 + size_t(k - 1)];
      EXPECT_NEAR(an, fd, 1e-6 * std::fabs(fd) + 1e-6) << "row " << r + 1 << " component " << k;
    }
  }
}

TEST_F(Equilibria, MolalityRowsAndValuesAgainstCentralDifferences) {
  UU_KDXC13.i(uufw::WATER) = 2, UU_KDXC13.i(uufw::WATERID) = 2;
  EqSet e;
  const std::vector<Real> base = e.run();
  ASSERT_EQ(base.size(), 2u);
  ASSERT_EQ(e.inz, 2 * (3 + 1));
  // The logarithmic row: ln K less ln of the molal quotient (water enters as its fraction).
  const Real w = 18.0 * 0.95 / 1000.0;
  EXPECT_NEAR(base[0], -2.0 - (-std::log(0.02 / w) + std::log(0.95) + std::log(0.03 / w)), 1e-12);
  const std::vector<Real> aj = e.aj;
  eqset_columns_agree(e, aj, {1, 2, 3});
  // The temperature values carry the slope of ln K alone here (no temperature in C).
  EXPECT_NEAR(aj[3], 0.01 / 1.0 / 0.01, 1e-12);
  // No liquid: no rows, no values, counters untouched.
  e.lliq = 0;
  EXPECT_TRUE(e.run().empty());
  EXPECT_EQ(e.inz, 0);
}

// A liquid whose water is gone: the molalities take the floored water amount (1e-5 kg a kmol),
// the rows stay finite, and their values, in which the water no longer moves the molalities, agree
// with central differences.
TEST_F(Equilibria, MolalityWithoutWaterStaysFinite) {
  UU_KDXC13.i(uufw::WATER) = 2, UU_KDXC13.i(uufw::WATERID) = 2;
  EqSet e;
  e.x = {0.4, 1.0e-9, 0.6 - 1.0e-9};
  const std::vector<Real> base = e.run();
  ASSERT_EQ(base.size(), 2u);
  const Real w = 1.0e-5;
  EXPECT_NEAR(base[0], -2.0 - (-std::log(0.4 / w) + std::log(1.0e-9) + std::log((0.6 - 1.0e-9) / w)), 1e-9);
  for (Real v : base) EXPECT_TRUE(std::isfinite(v));
  const std::vector<Real> aj = e.aj;
  eqset_columns_agree(e, aj, {1, 3});
  // The water's own column: its fraction alone (the log row's 1/x term), the floor fixing W.
  EXPECT_NEAR(aj[1], -1.0 / 1.0e-9, 1e-3);
  // No water at all: finite rows still (the molalities divided by zero before).
  e.x = {0.4, 0.0, 0.6};
  for (Real v : e.run()) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
