// The SUM-RATES driver on a lean-oil absorber (no condenser, no reboiler, both end duties given):
// the whole column through UDL03Q with either inside-loop step agrees with an independent dense
// Newton solve of the stage equations and with the absorber form of the inside-out driver; its
// balances close; the end-of-run checks leave their statuses, messages and history lines. A
// distillation column with its duties free meets its specifications and matches the inside-out
// driver. The bounds the library solver receives, on small hand-made vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "engine/props/ppbase.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/insideout/sumrates.h"
#include "src/records/records.h"
#include "tests/unit/insideout/column_checks.h"
#include "tests/unit/insideout/udl03_fixture.h"

namespace kdx {
namespace {

using iotest::AbsorberColumn;
using iotest::AbsorberSpec;
using iotest::lean_oil;
using iotest::ColumnSpec;
using iotest::DriverColumn;


struct Method {
  const char* label;
  Int code;  // inside-loop method word: 0 the quasi-Newton step, 4 (SCHUBERT) the library solver
};

class SumRatesDriver : public ::testing::TestWithParam<Method> {
 protected:
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
  }
};

std::string history_text() {
  std::string out;
  for (const auto& line : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY))) out += line + "\n";
  return out;
}

// Stage temperatures, compositions and flows against the dense solve; component and energy
// balances over the column; every stage at its bubble point; the same column as the absorber
// form of the inside-out driver gives it.
TEST_P(SumRatesDriver, LeanOilAbsorberMatchesDenseStageSolve) {
  const AbsorberSpec s = lean_oil();
  AbsorberColumn c;
  std::string err;
  ASSERT_TRUE(c.build(s, err)) << err;
  UU_KDXC17.i(kdxc17::THERMO) = 0;
  UU_KDXC17.i(9) = 0;
  ASSERT_EQ(c.solve_sumrates(GetParam().code), 0) << c.transcript();
  EXPECT_GE(UU_KDXRC1.i(uurc1::OUTER), 2);  // the models were refitted at least once
  EXPECT_LT(KDXR_KDXERR.r(1), UU_KDXRC7.r(1));
  iotest::expect_solved_absorber(c);
  const Int n = c.nstg(), nc = c.nc();
  // Both end duties are given (zero): no stage duty was computed.
  for (Real qj : c.q) EXPECT_EQ(qj, 0.0);
  // The same absorber through the absorber form of the inside-out driver.
  AbsorberColumn io;
  ASSERT_TRUE(io.build(s, err)) << err;
  ASSERT_EQ(io.solve(), 0) << io.transcript();
  for (Int j = 1; j <= n; ++j) {
    const size_t k = static_cast<size_t>(j - 1);
    EXPECT_NEAR(c.t[k], io.t[k], 2e-4) << "stage " << j;
    EXPECT_NEAR(c.v[k], io.v[k], 2e-6 * c.total_feed()) << "stage " << j;
    for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(c.xm(i, j), io.xm(i, j), 2e-6) << j << "/" << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, SumRatesDriver,
                         ::testing::Values(Method{"QuasiNewton", 0}, Method{"LibrarySolver", 4}),
                         [](const auto& info) { return std::string(info.param.label); });

class SumRatesEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // No thermosyphon reboiler and no hydraulics unless a test asks for them.
    UU_KDXC17.clear();
    UU_KDXRC2.i(34) = 0;
    KDXR_RDTPSR.i(16) = 0;
    std::string err;
    ASSERT_TRUE(c.build(lean_oil(), err)) << err;
  }
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
  }
  AbsorberColumn c;
};

// At the standard trace level the history shows the header and one compact line per outside
// iteration (outside count, inside count, error over tolerance).
TEST_F(SumRatesEnd, HistoryCarriesTheHeaderAndCompactOutsideLines) {
  ZMTH_KDXRC3.i(15) = 4;
  ASSERT_EQ(c.solve_sumrates(0), 0) << c.transcript();
  const std::string h = history_text();
  EXPECT_NE(h.find("\n      Convergence iterations:\n         OL   IL     Err/Tol\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n          1    3   "), std::string::npos) << h;
  EXPECT_EQ(h.find("PERTURBATION"), std::string::npos) << h;
  EXPECT_EQ(h.find("*** OUTSIDE LOOP ***"), std::string::npos) << h;
}

// At the detailed level the outside and inside lines replace the header and, with them, the
// perturbation passes of every Jacobian (k = 0 to N, N + 1 evaluations) and the profiles.
TEST_F(SumRatesEnd, DetailedHistoryCarriesInsideAndPerturbationLines) {
  ZMTH_KDXRC3.i(15) = 6;
  ASSERT_EQ(c.solve_sumrates(0), 0) << c.transcript();
  const std::string h = history_text();
  EXPECT_EQ(h.find("Convergence iterations:"), std::string::npos) << h;
  EXPECT_NE(h.find(" *** OUTSIDE LOOP ***    1"), std::string::npos) << h;
  EXPECT_NE(h.find("        ** INSIDE LOOP **     1"), std::string::npos) << h;
  for (Int k = 0; k <= c.nstg(); ++k)
    EXPECT_NE(h.find("        ** PERTURBATION **" + fmt::I(k, 5)), std::string::npos) << "k = " << k << "\n" << h;
  EXPECT_EQ(h.find("        ** PERTURBATION **" + fmt::I(c.nstg() + 1, 5)), std::string::npos);
  EXPECT_NE(h.find("      UDL03Q - INITIAL PROFILE"), std::string::npos);
  EXPECT_NE(h.find("      UDL03Q - FINAL PROFILE"), std::string::npos);
}

// The deepest iteration history carries the inside-loop unknowns after every step under their
// vector code 24, one stage to a line, and from one level less the outside-loop vector and its
// differences under 25 and 27.
TEST_F(SumRatesEnd, DeepHistoryPrintsTheLoopVectorsUnderTheirCodes) {
  struct Case {
    Int level;
    bool unknowns, outside;
  };
  for (const Case& k : {Case{10, true, true}, Case{9, false, true}}) {
    SetUp();
    ZMTH_KDXRC3.i(15) = k.level;
    ASSERT_EQ(c.solve_sumrates(0), 0) << c.transcript();
    const std::string h = history_text();
    const size_t at = h.rfind("\n UDL03Q   PROFILE   24\n");
    EXPECT_EQ(at != std::string::npos, k.unknowns) << k.level;
    EXPECT_EQ(h.find("\n UDL03Q   PROFILE   25\n") != std::string::npos, k.outside) << k.level;
    EXPECT_EQ(h.find("\n UDL03Q   PROFILE   27\n") != std::string::npos, k.outside) << k.level;
    if (at == std::string::npos) continue;
    // The unknowns are the stages' logarithmic stripping factors, finite, numbered 1 to NSTG.
    std::istringstream in(h.substr(at + 24));
    for (Int j = 1; j <= c.nstg(); ++j) {
      Int pos = 0;
      Real v = 0;
      in >> pos >> v;
      EXPECT_EQ(pos, j);
      EXPECT_TRUE(std::isfinite(v)) << j;
    }
  }
}

// After the last column the Jacobian's rows are judged: one that no unknown moves is reported on
// the history at the Jacobian's trace level 6 or more (whatever the iteration history's level),
// counted, and the matrix is not inverted.
TEST(SumRatesJacobian, AnInsensitiveRowIsReportedAtTheJacobianTraceLevel) {
  struct Case {
    Int jacobian, history;
    bool line;
  };
  for (const Case& k : {Case{6, 0, true}, Case{5, 10, false}}) {
    dms::reset(1 << 16);
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
    ZMTH_KDXRC3.i(38) = k.jacobian, ZMTH_KDXRC3.i(15) = k.history;
    const Int n = 2, one = 1, two = 2, nratio = 0, invert = -1;
    std::vector<Real> x{0.5, -0.25}, f(2), f0(2), jac(4);
    std::vector<Int> iwork(2);
    Real saved = 0, h = 0;
    Int build = -1, bad = 0;
    auto residuals = [&] { f = {x[0] + 2.0 * x[1], 5.0}; };  // the second row moves with nothing
    residuals();
    for (Int col = 1; col <= n; ++col) {
      JACOBQ(n, n, one, col, RVec(x.data(), n), saved, RVec(f.data(), n), RVec(f0.data(), n), RVec(jac.data(), 4), h,
             build, IVec(iwork.data(), n), bad, nratio, invert);
      residuals();
      JACOBQ(n, n, two, col, RVec(x.data(), n), saved, RVec(f.data(), n), RVec(f0.data(), n), RVec(jac.data(), 4), h,
             build, IVec(iwork.data(), n), bad, nratio, invert);
    }
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(build, 0);
    EXPECT_NEAR(jac[0], 1.0, 1e-9);  // not inverted
    EXPECT_NEAR(jac[2], 2.0, 1e-9);
    const bool said = history_text().find("      EQUATION:   2 IS INSENSITIVE TO ALL INSIDE LOOP VARIABLES.") !=
                      std::string::npos;
    EXPECT_EQ(said, k.line) << k.jacobian;
  }
}

// The outside-iteration limit ends the run with -100, its message and the recovery words; the
// thermosyphon word the driver replaced for its run holds its entry value again.
TEST_F(SumRatesEnd, IterationLimitStopsWithItsMessageAndRestoresTheReboilerCode) {
  UU_KDXRC2.i(uurc2::MAXOL) = 1;
  UU_KDXC17.i(9) = 0;   // no thermosyphon reboiler for the run
  UU_KDXC17.i(kdxc17::THERMO) = 77;  // an entry value the driver must give back
  EXPECT_EQ(c.solve_sumrates(0), -100) << c.transcript();
  EXPECT_EQ(UU_KDXC17.i(kdxc17::THERMO), 77);
  EXPECT_EQ(KDXR_RFRCRY.r(8), 1.0);
  EXPECT_GT(KDXR_RFRCRY.r(7), UU_KDXRC7.r(1));
  EXPECT_NE(c.transcript().find("KOLDRAX DID NOT CONVERGE IN   1 OUTSIDE LOOP ITERATIONS."), std::string::npos)
      << c.transcript();
}

// A subcooled reflux temperature above the converged top stage leaves -16 and its message; the
// column itself is still the converged one.
TEST_F(SumRatesEnd, SubcooledTemperatureAboveTheTopStageIsReported) {
  KDXR_KDXRC5.r(kdxrc5::TSUB) = 500.0;
  EXPECT_EQ(c.solve_sumrates(0), -16) << c.transcript();
  EXPECT_LT(KDXR_KDXERR.r(1), UU_KDXRC7.r(1));
  EXPECT_NE(c.transcript().find("IS GREATER THAN SATURATION TEMPERATURE FOR"), std::string::npos);
}

// Rated tray sections under the hydraulics option with a thermosyphon reboiler given by its
// outlet temperature: the driver runs (the whole column is in
// ThermosyphonSpecifications.SumRatesRatesItsTraysWithTheReboilerAsTheInsideOutMethodDoes); here,
// with no section behind the count, the rating after the first inside loop fails (-22).
TEST_F(SumRatesEnd, TrayHydraulicsWithAThermosyphonReboilerAreRunNotRefused) {
  UU_KDXRC2.i(34) = 1;
  KDXR_RDTPSR.i(16) = 1;
  UU_KDXC17.i(9) = 2;
  const std::vector<Real> t0 = c.t;
  EXPECT_EQ(c.solve_sumrates(0), -22) << c.transcript();
  EXPECT_NE(c.t, t0);
  EXPECT_EQ(c.transcript().find("NOT BUILT"), std::string::npos) << c.transcript();
}

// A set-up count of unknowns that differs from the packed ones is a singular system (-4).
TEST_F(SumRatesEnd, UnknownCountThatDiffersFromTheEquationsIsSingular) {
  UU_KDXRC1.i(uurc1::NUNK) = c.nstg() + 1;
  EXPECT_EQ(c.solve_sumrates(0), -4);
  EXPECT_NE(c.transcript().find("SINGULAR MATRIX WAS ENCOUNTERED IN INSIDE LOOP"), std::string::npos);
}

// ---- a distillation column: both end duties free -----------------------------------------------

class SumRatesColumn : public ::testing::TestWithParam<Method> {
 protected:
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
  }
};

// Total condenser and reboiler with the distillate rate and the reflux ratio given: the driver
// meets both, its condenser and reboiler duties close the energy balance, every stage is at its
// bubble point, and the column is the one the inside-out driver finds.
TEST_P(SumRatesColumn, BinaryWithGivenDistillateAndRefluxMatchesTheInsideOutDriver) {
  ColumnSpec s;
  s.comps = {"BENZENE", "TOLUENE"};
  s.z = {0.5, 0.5};
  std::string err;
  DriverColumn io;
  ASSERT_TRUE(io.build(s, err)) << err;
  ASSERT_EQ(io.solve(), 0) << io.transcript();
  DriverColumn c;
  ASSERT_TRUE(c.build(s, err)) << err;
  UU_KDXRC1.i(uurc1::NUNK) = s.nstg + 1;  // ln S of every stage, ln RL(1) of the liquid distillate
  ASSERT_EQ(c.solve_sumrates(GetParam().code), 0) << c.transcript();
  const Int n = c.nstg(), nc = c.nc();
  const size_t last = static_cast<size_t>(n - 1);
  const Real b = s.feed - s.d, dcalc = c.wl[0] + c.v[0];
  EXPECT_NEAR(dcalc, s.d, 1e-7 * s.feed);
  EXPECT_NEAR(c.l[0] / dcalc, s.rr, 1e-6 * s.rr);
  EXPECT_NEAR(c.l[last], b, 1e-7 * s.feed);
  for (Int j = 1; j <= n; ++j) {
    const size_t k = static_cast<size_t>(j - 1);
    EXPECT_NEAR(c.t[k], io.t[k], 2e-4) << "stage " << j;
    for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(c.xm(i, j), io.xm(i, j), 2e-6) << j << "/" << i;
  }
  std::vector<Real> xd(static_cast<size_t>(nc)), xb(xd), z(s.z);
  for (Int i = 1; i <= nc; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    xd[k] = c.xm(i, 1), xb[k] = c.xm(i, n);
    EXPECT_NEAR(s.d * xd[k] + b * xb[k], s.feed * s.z[k], 1e-7 * s.feed) << "component " << i;
  }
  EXPECT_LT(c.q[0], 0.0);
  EXPECT_GT(c.q[last], 0.0);
  const Real hin = s.feed * c.h_liquid(c.bubble(z), z) + c.q[0] + c.q[last];
  const Real hout = s.d * c.h_liquid(c.t[0], xd) + b * c.h_liquid(c.t[last], xb);
  EXPECT_NEAR(hin, hout, 1e-6 * std::abs(c.q[last])) << "energy";
  EXPECT_NEAR(c.q[0], io.q[0], 1e-5 * std::abs(io.q[0]));
  EXPECT_NEAR(c.q[last], io.q[last], 1e-5 * std::abs(io.q[last]));
  iotest::expect_bubble_points(c);
}

INSTANTIATE_TEST_SUITE_P(Steps, SumRatesColumn,
                         ::testing::Values(Method{"QuasiNewton", 0}, Method{"LibrarySolver", 4}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- bounds for the library solver ------------------------------------------------------------

struct Bounds {
  static constexpr Int nstg = 3;
  Int n = 0, nratio = 0, nnz = 0;
  std::vector<Real> x, slo{0.0, 0.01, 0.02}, shi{50.0, 100.0, 200.0}, x0, lo, hi, step;
  void run(Real a, Real ft, Real fref) {
    n = static_cast<Int>(x.size());
    x0.assign(x.size(), 0.0), lo = x0, hi = x0, step = x0;
    BNDSET(n, nstg, nratio, a, ft, fref, RVec(x.data(), n), RVec(slo.data(), nstg), RVec(shi.data(), nstg), nnz,
           RVec(x0.data(), n), RVec(lo.data(), n), RVec(hi.data(), n), RVec(step.data(), n));
  }
};

// Stage factors inside their bounds get the bounds' logarithms; ratios lie between 0 and -ln a;
// a scaled variable widens the common range; steps are a tenth of each range.
TEST(SumRatesSolverBounds, BoundsFollowTheStrippingFactorBoundsAndTheRatioLimits) {
  Bounds b;
  b.x = {std::log(2.0), std::log(1.0), std::log(3.0), 0.1, 4.0};
  b.nratio = 1;
  b.run(1e-5, 2.0, 1.0);
  EXPECT_EQ(b.nnz, 25);
  EXPECT_EQ(b.x0, b.x);
  EXPECT_NEAR(b.lo[0], -23.0259, 1e-12);
  EXPECT_NEAR(b.hi[0], std::log(50.0), 1e-12);
  EXPECT_NEAR(b.lo[1], std::log(0.01), 1e-12);
  EXPECT_NEAR(b.hi[2], std::log(200.0), 1e-12);
  EXPECT_EQ(b.lo[3], 0.0);
  EXPECT_NEAR(b.hi[3], -std::log(1e-5), 1e-12);
  // r = Ft / fref = 2: range [1, 3] widened by x = 4 to 6.
  EXPECT_NEAR(b.lo[4], 1.0, 1e-15);
  EXPECT_NEAR(b.hi[4], 6.0, 1e-15);
  EXPECT_NEAR(b.step[4], 0.5, 1e-15);
  for (Int k = 0; k < 4; ++k) EXPECT_NEAR(b.step[static_cast<size_t>(k)], 0.1 * (b.hi[static_cast<size_t>(k)] - b.lo[static_cast<size_t>(k)]), 1e-15);
  EXPECT_EQ(b.slo, (std::vector<Real>{0.0, 0.01, 0.02}));
  EXPECT_EQ(b.shi, (std::vector<Real>{50.0, 100.0, 200.0}));
}

// A stage factor on a bound keeps the solver's bound at x and widens the factor's bound for the
// next outside iteration, capped by the flow-limit factor.
TEST(SumRatesSolverBounds, FactorOnItsBoundWidensItForTheNextIteration) {
  Bounds b;
  b.x = {std::log(50.0), std::log(0.01), std::log(200.0)};
  b.run(1e-3, 2.0, 2.0);
  EXPECT_NEAR(b.hi[0], std::log(50.0), 1e-12);
  EXPECT_NEAR(b.shi[0], 75.0, 1e-12);          // min(1.5 U, 1/(a Ft)) = min(75, 500)
  EXPECT_NEAR(b.slo[1], 0.005, 1e-15);         // max(0.5 Lo, a)
  EXPECT_NEAR(b.shi[2], 300.0, 1e-12);         // min(1.5 U, 1/a)
  EXPECT_NEAR(b.lo[1], std::log(0.01), 1e-12);
  b.x = {std::log(75.0), std::log(0.005), std::log(300.0)};
  b.run(1e-3, 2.0, 2.0);
  EXPECT_NEAR(b.shi[0], 112.5, 1e-12);
  EXPECT_NEAR(b.slo[1], 0.0025, 1e-15);
  EXPECT_NEAR(b.shi[2], 450.0, 1e-12);
}

// The library solver answers 6 when it wants to be called again at once: once per iteration a
// sound solver does so and then moves on; one that keeps asking ends as a failed inside loop
// instead of holding the run for ever.
TEST(SumRatesSolverRecall, RecallsUntilTheSolverMovesOnAndCapsEndlessRequests) {
  std::vector<Int> answers{6, 6, 3};
  size_t at = 0;
  Int calls = 0;
  auto scripted = [&] {
    ++calls;
    return answers[at++];
  };
  EXPECT_EQ(insideout::recall_while_jacobian_asked(scripted, 5, -1), 3);
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_EQ(insideout::recall_while_jacobian_asked([&] { return ++calls, Int{6}; }, 5, -1), -1);
  EXPECT_EQ(calls, 5);
  calls = 0;
  EXPECT_EQ(insideout::recall_while_jacobian_asked([&] { return ++calls, Int{0}; }, 5, -1), 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kdx
