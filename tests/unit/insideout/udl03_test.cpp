// The inside-out driver on whole columns: the converged column agrees with an independent dense
// Newton solve of the stage equations (component balances, equilibrium, summation, enthalpy
// balances) with the property system's own K-values and enthalpies; the column balances close;
// a column that cannot converge in its iteration limit says so with its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "tests/support/dense_solve.h"
#include "tests/unit/insideout/udl03_fixture.h"

namespace kdx {
namespace {

using iotest::ColumnSpec;
using iotest::DriverColumn;

// Dense Newton solve of the MESH equations of the fixture's column. Unknowns: x (NC-1 per
// stage, the last component by summation), T per stage, L of stages 2..N-1, V of stages 2..N;
// the reflux L1 = RR D and the bottoms B = F - D are the specifications. The total balance of
// the bottom stage follows from the others and is left out.
class Mesh {
 public:
  explicit Mesh(const DriverColumn& c) : c_(c), n_(c.nstg()), nc_(c.nc()) {}

  bool solve(std::vector<std::vector<Real>>& x, std::vector<Real>& t, std::vector<Real>& l, std::vector<Real>& v) {
    std::vector<Real> u = pack(x, t, l, v);
    if (!test::dense_newton(u, [this](const std::vector<Real>& w) { return residual(w); })) return false;
    unpack(u, x, t, l, v);
    return true;
  }

 private:
  Int nx() const { return nc_ - 1; }
  std::vector<Real> pack(const std::vector<std::vector<Real>>& x, const std::vector<Real>& t,
                         const std::vector<Real>& l, const std::vector<Real>& v) const {
    std::vector<Real> u;
    for (Int j = 0; j < n_; ++j)
      for (Int i = 0; i < nx(); ++i) u.push_back(x[j][i]);
    for (Int j = 0; j < n_; ++j) u.push_back(t[j] / 100.0);
    for (Int j = 1; j < n_ - 1; ++j) u.push_back(l[j] / flow());
    for (Int j = 1; j < n_; ++j) u.push_back(v[j] / flow());
    return u;
  }
  void unpack(const std::vector<Real>& u, std::vector<std::vector<Real>>& x, std::vector<Real>& t,
              std::vector<Real>& l, std::vector<Real>& v) const {
    size_t k = 0;
    x.assign(n_, std::vector<Real>(nc_));
    for (Int j = 0; j < n_; ++j) {
      Real sum = 0;
      for (Int i = 0; i < nx(); ++i) sum += x[j][i] = u[k++];
      x[j][nc_ - 1] = 1.0 - sum;
    }
    t.assign(n_, 0.0);
    for (Int j = 0; j < n_; ++j) t[j] = 100.0 * u[k++];
    const auto& s = c_.spec();
    l.assign(n_, 0.0);
    v.assign(n_, 0.0);
    l[0] = s.rr * s.d;
    l[n_ - 1] = s.feed - s.d;
    for (Int j = 1; j < n_ - 1; ++j) l[j] = flow() * u[k++];
    for (Int j = 1; j < n_; ++j) v[j] = flow() * u[k++];
  }
  Real flow() const { return c_.spec().feed; }
  std::vector<Real> residual(const std::vector<Real>& u) const {
    std::vector<std::vector<Real>> x, y(n_);
    std::vector<Real> t, l, v, hl(n_), hv(n_);
    unpack(u, x, t, l, v);
    const auto& s = c_.spec();
    std::vector<Real> r;
    for (Int j = 0; j < n_; ++j) {
      const auto k = c_.k_values(t[j], x[j]);
      Real sum = 0;
      y[j].resize(nc_);
      for (Int i = 0; i < nc_; ++i) sum += y[j][i] = k[i] * x[j][i];
      r.push_back(sum - 1.0);
      hl[j] = c_.h_liquid(t[j], x[j]);
      hv[j] = c_.h_vapour(t[j], y[j]);
    }
    const Real d = s.d, b = s.feed - s.d;
    auto lout = [&](Int j) { return j == 0 ? l[0] + d : l[j]; };
    auto vout = [&](Int j) { return j == 0 ? 0.0 : v[j]; };
    for (Int j = 0; j < n_; ++j) {
      const Real fj = j + 1 == s.feed_stage ? s.feed : 0.0;
      for (Int i = 0; i < nx(); ++i) {
        Real in = fj * s.z[i];
        if (j > 0) in += l[j - 1] * x[j - 1][i];
        if (j + 1 < n_) in += v[j + 1] * y[j + 1][i];
        r.push_back((in - lout(j) * x[j][i] - vout(j) * y[j][i]) / flow());
      }
      if (j + 1 < n_) {
        Real in = fj + (j + 1 < n_ ? v[j + 1] : 0.0) + (j > 0 ? l[j - 1] : 0.0);
        r.push_back((in - lout(j) - vout(j)) / flow());
      }
      if (j > 0 && j + 1 < n_) {
        const Real hfj = j + 1 == s.feed_stage ? s.feed * c_.h_liquid(c_.bubble(s.z), s.z) : 0.0;
        const Real in = l[j - 1] * hl[j - 1] + v[j + 1] * hv[j + 1] + hfj;
        r.push_back((in - l[j] * hl[j] - v[j] * hv[j]) / (flow() * 3e7));
      }
    }
    (void)b;
    return r;
  }

  const DriverColumn& c_;
  Int n_, nc_;
};

class InsideOutDriver : public ::testing::Test {
 protected:
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
    insideout::set_ideal_gas_source(nullptr);
  }
  // The driver's profiles against the dense solve started from the same initial profiles.
  void compare_with_mesh(DriverColumn& c, Real xtol, Real ttol) {
    DriverColumn ref;
    std::string err;
    ASSERT_TRUE(ref.build(c.spec(), err)) << err;
    const Int n = c.nstg(), nc = c.nc();
    std::vector<std::vector<Real>> x(n, std::vector<Real>(nc));
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i) x[j - 1][i - 1] = ref.xm(i, j);
    std::vector<Real> t = ref.t, l = ref.l, v = ref.v;
    Mesh mesh(ref);
    ASSERT_TRUE(mesh.solve(x, t, l, v)) << "the reference solve did not converge";
    for (Int j = 1; j <= n; ++j) {
      EXPECT_NEAR(c.t[j - 1], t[j - 1], ttol) << "stage " << j;
      for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(c.xm(i, j), x[j - 1][i - 1], xtol) << "stage " << j << " comp " << i;
    }
    for (Int j = 2; j <= n; ++j) EXPECT_NEAR(c.v[j - 1], v[j - 1], 1e-5 * c.spec().feed) << "stage " << j;
  }
  // Overall component and energy balances of the converged column.
  void check_balances(DriverColumn& c, Real rel) {
    const auto& s = c.spec();
    const Int n = c.nstg(), nc = c.nc();
    const Real b = s.feed - s.d;
    for (Int i = 1; i <= nc; ++i) {
      const Real in = s.feed * s.z[i - 1], out = s.d * c.xm(i, 1) + b * c.xm(i, n);
      EXPECT_NEAR(out, in, rel * s.feed) << "component " << i;
    }
    std::vector<Real> xd(nc), xb(nc), z(s.z);
    for (Int i = 1; i <= nc; ++i) xd[i - 1] = c.xm(i, 1), xb[i - 1] = c.xm(i, n);
    const Real hin = s.feed * c.h_liquid(c.bubble(z), z) + c.q[0] + c.q[n - 1];
    const Real hout = s.d * c.h_liquid(c.t[0], xd) + b * c.h_liquid(c.t[n - 1], xb);
    EXPECT_NEAR(hin, hout, rel * std::abs(c.q[n - 1])) << "energy";
    // Every stage sits at its bubble point.
    for (Int j = 1; j <= n; ++j) {
      std::vector<Real> xl(nc);
      for (Int i = 1; i <= nc; ++i) xl[i - 1] = c.xm(i, j);
      const auto k = c.k_values(c.t[j - 1], xl);
      Real sum = 0;
      for (Int i = 0; i < nc; ++i) sum += k[i] * xl[i];
      EXPECT_NEAR(sum, 1.0, 1e-7) << "stage " << j;
    }
  }
};

TEST_F(InsideOutDriver, IdealBinaryMatchesDenseStageSolve) {
  DriverColumn c;
  std::string err;
  ColumnSpec s;
  s.comps = {"BENZENE", "TOLUENE"};
  s.z = {0.5, 0.5};
  ASSERT_TRUE(c.build(s, err)) << err;
  ASSERT_EQ(c.solve(), 0) << c.transcript();
  EXPECT_GE(UU_KDXRC1.i(uurc1::OUTER), 1);
  check_balances(c, 1e-8);
  compare_with_mesh(c, 1e-6, 1e-4);
}

// A ternary with the middle component split between the products: one stage more on each side
// of the feed than the binary, the same agreement with the dense solve.
TEST_F(InsideOutDriver, IdealTernaryMatchesDenseStageSolve) {
  DriverColumn c;
  std::string err;
  ColumnSpec s;
  s.comps = {"BENZENE", "TOLUENE", "O-XYLENE"};
  s.z = {0.3, 0.4, 0.3};
  s.nstg = 12;
  s.feed_stage = 6;
  s.d = 0.014;
  s.rr = 2.5;
  ASSERT_TRUE(c.build(s, err)) << err;
  ASSERT_EQ(c.solve(), 0) << c.transcript();
  check_balances(c, 1e-8);
  compare_with_mesh(c, 1e-6, 1e-4);
}

// One outside iteration is not enough: the run ends with the iteration-limit status and says so,
// and the history holds the header and the one outside line.
TEST_F(InsideOutDriver, IterationLimitEndsWithItsStatusAndMessage) {
  DriverColumn c;
  std::string err;
  ColumnSpec s;
  s.comps = {"BENZENE", "TOLUENE"};
  s.z = {0.5, 0.5};
  ASSERT_TRUE(c.build(s, err)) << err;
  UU_KDXRC2.i(uurc2::MAXOL) = 1;
  EXPECT_EQ(c.solve(), -100);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), 1);
  const std::string t = c.transcript();
  EXPECT_NE(t.find("KOLDRAX NOT CONVERGED IN   1 OUTSIDE LOOP ITERATIONS."), std::string::npos) << t;
  EXPECT_NE(t.find("OL   ML   IL     Err/Tol"), std::string::npos) << t;
  // The not-converged report keeps the last error and count for the feed-tray search.
  EXPECT_GT(KDXR_RFRCRY.r(7), UU_KDXRC7.r(1));
  EXPECT_EQ(KDXR_RFRCRY.r(8), 1.0);
}

// The status of a check is set whether or not its message gets through the message level.
TEST_F(InsideOutDriver, StatusDoesNotDependOnTheMessageLevel) {
  for (Int level : {0, 4}) {
    DriverColumn c;
    std::string err;
    ColumnSpec s;
    s.comps = {"BENZENE", "TOLUENE"};
    s.z = {0.5, 0.5};
    ASSERT_TRUE(c.build(s, err)) << err;
    UU_KDXRC2.i(uurc2::MAXOL) = 1;
    UU_KDXRC1.i(uurc1::LEVEL) = level;
    EXPECT_EQ(c.solve(), -100) << "level " << level;
    EXPECT_EQ(dms::messages().empty(), level == 0) << "level " << level;
  }
}

// The dried-stage message fits the ten lines of the message buffer, 80 characters each, with up
// to 100 stage numbers and the two limit lines.
TEST(DriedStages, MessageFitsTheBuffer) {
  for (Int count : {1, 14, 15, 100, 250}) {
    std::vector<Int> stages;
    for (Int j = 1; j <= count; ++j) stages.push_back(j);
    const auto lines = insideout::dried_stage_lines(stages, true, 1e-5);
    ASSERT_LE(lines.size(), 10u) << count;
    Int numbers = 0;
    for (const auto& l : lines) {
      EXPECT_LE(l.size(), 80u) << count;
      if (l.find("STAGES") == std::string::npos && l.find("LIMIT") == std::string::npos)
        for (size_t k = 0; k + 3 <= l.size(); k += 1)
          if (std::isdigit(static_cast<unsigned char>(l[k])) && (k == 0 || l[k - 1] == ' ')) ++numbers;
    }
    EXPECT_EQ(numbers, std::min<Int>(count, 100)) << count;
    EXPECT_NE(lines.back().find("V/L OR L/V RATIO"), std::string::npos) << count;
    EXPECT_EQ(lines[1].substr(0, 6), "      ");
  }
}

}  // namespace
// The stall test and the sum-rates advice built on it, on error histories of the measured kinds:
// one that falls steadily, one that saws down, each swing ending lower (the ethanol-water partial
// condenser, converged at 79), one that hovers (isopropanol-water near its azeotrope), one that
// cycles above its earlier low (methanol-ethyl acetate), one too short to show a trend, and the
// live-steam sour-water stripper's saw under STANDARD at its 25 iterations (it converges at 31),
// which the heaviest damping's message once told its error did not fall; last, the cycling column
// stopped on one of its falls, which ends no lower than its first low; and a free-water steam
// stripper thrown far off (errors of 1e18 times the tolerance), whose last ten rose only twice and
// fell from their first, yet end millions of times above its low of 6132: it cycles, not creeps.
TEST(OutsideErrorStalls, TellsACreepFromAStall) {
  struct Row {
    std::vector<Real> errors;
    bool stalls_plain, stalls_with_rises;
  };
  const std::vector<Row> rows{
      {{800, 600, 450, 340, 250, 190, 140, 105, 80, 60, 45, 34}, false, false},
      {{148, 105, 76, 79, 83, 67, 59, 69, 59, 45, 47, 51}, false, false},
      {{821, 510, 328, 213, 202, 200, 171, 188, 196, 178, 152, 175, 185, 165, 140, 167, 178, 170, 151, 157, 156,
        153, 146, 153, 154},
       true, true},
      {{232, 269, 286, 328, 401, 415, 537, 901, 1822, 5266, 4427, 2433, 1340, 751, 297, 253, 273, 319, 395, 413,
        534, 897, 1806, 5203, 4453, 2532, 1475, 822, 326, 269, 278, 319, 337, 390, 524, 678},
       true, true},
      {{900, 800, 700}, false, false},
      {{5636.1, 245.98, 267.41, 67.831, 53.696, 20.630, 33.043, 39.704, 23.346, 14.070, 15.590, 17.481, 17.377,
        9.1750, 5.3604, 7.8122, 7.4723, 5.8408, 2.7612, 3.9394, 4.8746, 3.6756, 2.0136, 1.6248, 2.6587},
       false, false},
      {{232, 269, 286, 328, 401, 415, 537, 901, 1822, 5266, 4427, 2433, 1340, 751, 297, 253}, true, true},
      {{1.9459e17, 33638, 3.9470e16, 9455.4, 6131.8, 3.9470e16, 1.7925e17, 1.4142e18, 1.4137e18, 1.4142e18, 1.4142e18,
        1.4142e18, 3.9470e16, 1.4142e18, 1.4142e18, 1.4142e18, 1.4142e18, 3.9470e16, 2.4480e5, 3.9470e16, 1.4142e18,
        1.4142e18, 1.4142e18, 1.4918e17, 3.9470e16},
       true, true}};
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(insideout::outside_error_stalls(rows[r].errors, false), rows[r].stalls_plain) << r;
    EXPECT_EQ(insideout::outside_error_stalls(rows[r].errors, true), rows[r].stalls_with_rises) << r;
  }
  const auto stall = insideout::sumrates_limit_advice(rows[2].errors, {}, false);
  ASSERT_EQ(stall.size(), 2u);
  EXPECT_NE(stall[0].find("DOES NOT FALL: TRY ALGORITHM = \"NEWTON\""), std::string::npos);
  EXPECT_NE(stall[1].find("\"NONIDEAL\""), std::string::npos);
  // NONIDEAL takes no free water: a free-water column is pointed at STANDARD instead.
  const auto wet = insideout::sumrates_limit_advice(rows[3].errors, {}, true);
  ASSERT_EQ(wet.size(), 2u);
  EXPECT_NE(wet[1].find("\"STANDARD\""), std::string::npos);
  EXPECT_EQ(wet[1].find("NONIDEAL"), std::string::npos);
  EXPECT_NE(insideout::sumrates_limit_advice(rows[1].errors, {}, false)[0].find("STILL FALLS: GIVE A LARGER MAXOL."),
            std::string::npos);
  // Under the heaviest damping the creeping row (51 against 59 five iterations before) is pointed
  // at the lighter levels; the first row, falling by more than three quarters in five, still at a
  // larger MAXOL.
  const auto creep = insideout::sumrates_limit_advice(rows[1].errors, {}, false, true);
  ASSERT_EQ(creep.size(), 2u);
  EXPECT_NE(creep[0].find("FALLS SLOWLY: TRY DAMPING = \"MILD\" OR \"NONE\","), std::string::npos);
  EXPECT_NE(insideout::sumrates_limit_advice(rows[0].errors, {}, false, true)[0].find("STILL FALLS"),
            std::string::npos);
  const auto brief = insideout::sumrates_limit_advice(rows[4].errors, {}, false);
  ASSERT_EQ(brief.size(), 1u);
  EXPECT_EQ(brief[0].find("STILL FALLS"), std::string::npos);
  EXPECT_NE(brief[0].find("GIVE A LARGER MAXOL."), std::string::npos);
  // An inside loop that failed in each of the last ten outside iterations is the failure, whatever
  // the outside error did: STANDARD is named, wet or dry, and no larger MAXOL.
  std::vector<bool> failing(25, true), once_ok(25, true);
  once_ok[20] = false;
  const auto inner = insideout::sumrates_limit_advice(rows[1].errors, failing, false);
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_NE(inner[0].find("THE INSIDE LOOP FAILS IN EVERY OUTSIDE ITERATION"), std::string::npos);
  EXPECT_NE(inner[1].find("\"STANDARD\""), std::string::npos);
  EXPECT_EQ(insideout::sumrates_limit_advice(rows[2].errors, failing, true), inner);
  EXPECT_EQ(insideout::sumrates_limit_advice(rows[2].errors, once_ok, false), stall);
  EXPECT_EQ(insideout::sumrates_limit_advice(rows[4].errors, {true, true, true}, false), brief);
  for (const auto* lines : {&stall, &wet, &brief, &inner, &creep})
    for (const auto& l : *lines) EXPECT_LE(l.size(), 80u) << l;
}

}  // namespace kdx
