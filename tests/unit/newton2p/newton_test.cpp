// The Newton iteration of the two-phase Newton solve on small sparse systems with a known
// solution: quadratic convergence, the damped steps when the full step overshoots, one step for a
// linear system (checked against a dense elimination), and the failures it must report: a
// singular Jacobian, a Jacobian that does not match its pattern, a work area too small, a system
// that is not square.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/solve.h"
#include "src/records/records.h"

namespace kdx::test {
namespace {

// A square system f(x) = 0 given by its pattern, residual and Jacobian functions.
struct System : cmb::SolveIo {
  Int n = 0;
  std::vector<Int> r, c;  // pattern, 1-based
  std::function<void(const Real*, Real*)> fun;
  std::function<void(const Real*, Real*)> jacf;  // values in pattern order
  // Where the system cannot be evaluated: evaluate then fails, leaving zero residuals behind,
  // which a solve that ignored the status would take for a solution.
  std::function<bool(const Real*)> fails;
  std::vector<Real> start, lo, hi;
  // The solve's arrays.
  std::vector<Real> x, xl, xh, x0, f, jac, best, prevbest, saved, step;
  std::vector<Int> rows, cols, crossing;
  std::vector<Word> sw;
  Int jac_calls = 0, evals = 0, count_offset = 0;

  Int pack() override {
    x = start, xl = lo, xh = hi;
    return 0;
  }
  Int pattern() override {
    std::copy(r.begin(), r.end(), rows.begin());
    std::copy(c.begin(), c.end(), cols.begin());
    return 0;
  }
  Int evaluate(Real* at) override {
    ++evals;
    if (fails && fails(at)) {
      std::fill(f.begin(), f.end(), 0.0);
      return -5;
    }
    fun(at, f.data());
    return 0;
  }
  Int jacobian() override {
    ++jac_calls;
    jacf(x.data(), jac.data());
    KDXR_RDREA8.i(1) = static_cast<Int>(r.size()) + count_offset;
    return 0;
  }
  Int order(Int*) override { return 0; }
  Int transform_class(bool) override { return 0; }
  void save_temperatures() override {}
  void restore_temperatures() override {}

  cmb::SolveArrays arrays(Int len) {
    const size_t m = static_cast<size_t>(n), z = r.size();
    pack();
    x0 = x, f.assign(m, 0.0), jac.assign(z, 0.0), best.assign(m, 0.0), prevbest = best;
    saved.assign(2 * m, 0.0), step.assign(m, 0.0), rows.assign(z, 0), cols = rows, crossing.assign(m, 0);
    sw.assign(static_cast<size_t>(len), Word{});
    cmb::SolveArrays a;
    a.nvar = n, a.nnz = static_cast<Int>(z), a.len = len, a.nofull = DMS_GLOBAL.i(dmsw::IMISS);
    a.x = x.data(), a.lo = xl.data(), a.hi = xh.data(), a.x0 = x0.data(), a.f = f.data(), a.jac = jac.data();
    a.rows = rows.data(), a.cols = cols.data(), a.swr = &sw[0].r, a.swi = &sw[0].i;
    a.best = best.data(), a.prevbest = prevbest.data(), a.saved = saved.data(), a.step = step.data();
    a.crossing = crossing.data();
    return a;
  }
};

struct Newton : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    rt::close_all();
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
    KDXR_RDREA3.clear(), KDXR_RDREA6.clear(), KDXR_RDREA7.clear(), KDXR_RDREA8.clear(), KDXR_KDXRC8.clear();
    KDXR_RDPUPD.clear(), KDXR_RDEXT1.clear(), UU_RDREA2.clear();
    UU_KDXRC1.clear(), UU_KDXRC2.clear(), UU_KDXRC7.clear(), ZMTH_KDXRC3.clear(), DU_RDREA4.clear();
    ZMTH_SPOPT1.clear(), ZMTH_SPOPT2.clear();
    numerics::reset_contrl();
    cmb::reset_newton();
    KDXR_RDREA7.r(3) = 1.0e-10;             // tolerance
    UU_KDXRC7.r(34) = 1.0e-12;              // step tolerance
    UU_KDXRC7.r(35) = 1.0e10;               // divergence bound
    UU_KDXRC7.r(43) = 1.0;                  // trust-radius factor
    UU_KDXRC2.i(uurc2::MAXIL) = 30;                    // iteration limit
    UU_KDXRC2.i(30) = DMS_GLOBAL.i(dmsw::IMISS);
    UU_KDXRC1.i(uurc1::OUTER) = 1;                    // a later outer pass: the limit as given
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
    KDXR_RDREA3.i(4) = 1;
    ZMTH_SPOPT1.r(1) = 1.0e-4, ZMTH_SPOPT1.r(3) = 2.0;
  }
  static const std::vector<std::string>& history() { return rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY)); }
  static bool said(const std::string& text) {
    for (const std::string& l : history())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  Int solve(System& s, Int len = 4096) {
    cmb::SolveArrays a = s.arrays(len);
    Int conv = 0;
    status = cmb::newton(s, a, conv);
    return conv;
  }
  Int status = 0;
};

// x_i^3 + x_i - 0.5 x_{i-1} - 0.5 x_{i+1} = c_i with the solution x_i = 1 + i/n.
System cubic_chain(Int n) {
  System s;
  s.n = n;
  for (Int i = 1; i <= n; ++i) {
    if (i > 1) s.r.push_back(i), s.c.push_back(i - 1);
    s.r.push_back(i), s.c.push_back(i);
    if (i < n) s.r.push_back(i), s.c.push_back(i + 1);
  }
  std::vector<Real> sol(static_cast<size_t>(n)), rhs(sol);
  for (Int i = 0; i < n; ++i) sol[i] = 1.0 + Real(i + 1) / Real(n);
  auto g = [n](const Real* x, Real* f, const std::vector<Real>& c) {
    for (Int i = 0; i < n; ++i)
      f[i] = x[i] * x[i] * x[i] + x[i] - (i > 0 ? 0.5 * x[i - 1] : 0.0) - (i + 1 < n ? 0.5 * x[i + 1] : 0.0) - c[i];
  };
  std::vector<Real> zero(static_cast<size_t>(n), 0.0);
  g(sol.data(), rhs.data(), zero);
  s.fun = [g, rhs](const Real* x, Real* f) { g(x, f, rhs); };
  s.jacf = [n](const Real* x, Real* v) {
    Int k = 0;
    for (Int i = 0; i < n; ++i) {
      if (i > 0) v[k++] = -0.5;
      v[k++] = 3.0 * x[i] * x[i] + 1.0;
      if (i + 1 < n) v[k++] = -0.5;
    }
  };
  s.start.assign(static_cast<size_t>(n), 1.5);
  s.lo.assign(static_cast<size_t>(n), -100.0), s.hi.assign(static_cast<size_t>(n), 100.0);
  s.start[0] = 3.0;
  return s;
}

TEST_F(Newton, ConvergesToTheKnownSolutionInAFewIterations) {
  System s = cubic_chain(12);
  EXPECT_EQ(solve(s), 0);
  EXPECT_EQ(status, 0);
  for (Int i = 0; i < 12; ++i) EXPECT_NEAR(s.x[i], 1.0 + Real(i + 1) / 12.0, 1e-10) << i;
  EXPECT_LE(UU_KDXRC1.i(uurc1::INNER), 8);
  EXPECT_LE(KDXR_RDREA7.r(5), 1.0e-10);
  EXPECT_EQ(KDXR_RDREA3.i(2), 1);  // an analysis exists for the next solve to reuse
}

TEST_F(Newton, StartAtTheSolutionStopsWithoutAJacobian) {
  System s = cubic_chain(5);
  for (Int i = 0; i < 5; ++i) s.start[i] = 1.0 + Real(i + 1) / 5.0;
  EXPECT_EQ(solve(s), 0);
  EXPECT_EQ(s.jac_calls, 0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::INNER), 0);
}

// exp(x_i - a_i) - 1 = 0 with the roots a_i = spacing x (i - 1), from the given start, within
// [-100, 100].
System exp_roots(Real spacing, const std::vector<Real>& start) {
  System s;
  const Int n = static_cast<Int>(start.size());
  s.n = n;
  for (Int i = 1; i <= n; ++i) s.r.push_back(i), s.c.push_back(i);
  s.fun = [n, spacing](const Real* x, Real* f) {
    for (Int i = 0; i < n; ++i) f[i] = std::exp(x[i] - spacing * Real(i)) - 1.0;
  };
  s.jacf = [n, spacing](const Real* x, Real* v) {
    for (Int i = 0; i < n; ++i) v[i] = std::exp(x[i] - spacing * Real(i));
  };
  s.start = start;
  s.lo.assign(size_t(n), -100.0), s.hi.assign(size_t(n), 100.0);
  return s;
}

// From five below the roots: the Newton step runs far past the upper bounds.
System exp_from_below() { return exp_roots(0.5, {-5.0, -4.5, -4.0, -3.5}); }

TEST_F(Newton, StepsThatOvershootTheBoundsAreDampedBySearchOrDogleg) {
  for (Int strategy : {1, 0}) {
    SetUp();
    KDXR_RDREA6.i(8) = strategy;
    System s = exp_from_below();
    EXPECT_EQ(solve(s), 0) << "strategy " << strategy;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.x[i], 0.5 * i, 1e-8) << strategy;
    for (int i = 0; i < 4; ++i) EXPECT_LE(s.x[i], 100.0);
  }
}

// exp(x_i - a_i) - 1 = 0 for 24 unknowns, the odd ones (1-based) five below their roots, the even
// ones one below: the first Newton step, e^(a - x) - 1, takes the odd ones 147 past their start,
// over the upper bound 100, and the even ones 1.7, within their bounds. Traced (level 6), each
// damped step lists under its heading exactly the unknowns that cross, ten a line.
TEST_F(Newton, DampedStepsListTheUnknownsWhoseStepCrossesABound) {
  for (Int strategy : {1, 0}) {
    SetUp();
    KDXR_RDREA6.i(8) = strategy;
    ZMTH_KDXRC3.i(1) = 6;
    std::vector<Real> start;
    for (int i = 0; i < 24; ++i) start.push_back(0.1 * i - (i % 2 == 0 ? 5.0 : 1.0));
    System s = exp_roots(0.1, start);
    EXPECT_EQ(solve(s), 0) << strategy;
    const auto& h = history();
    size_t at = 0;
    while (at < h.size() && h[at].find("VARIABLES CROSSING BOUNDARY:") == std::string::npos) ++at;
    ASSERT_LT(at + 2, h.size()) << strategy;
    EXPECT_NE(h[at - 1].find(strategy ? "ONE-DIMENSIONAL SEARCH" : "DOGLEG STRATEGY"), std::string::npos);
    std::string first = std::string(10, ' '), second = std::string(10, ' ');
    for (int k = 1; k <= 19; k += 2) first += fmt::I(k, 7);
    for (int k = 21; k <= 23; k += 2) second += fmt::I(k, 7);
    EXPECT_EQ(h[at + 1], first) << strategy;
    EXPECT_EQ(h[at + 2], second) << strategy;
  }
}

// The same overshooting steps into a region where the system cannot be evaluated (any unknown
// above 2): the search and the dogleg back away from the failed trials and reach the solution,
// never stopping on a failed point's residuals.
TEST_F(Newton, TrialPointsThatCannotBeEvaluatedAreBackedAwayFrom) {
  for (Int strategy : {1, 0}) {
    SetUp();
    KDXR_RDREA6.i(8) = strategy;
    System s = exp_from_below();
    s.fails = [](const Real* x) { return std::any_of(x, x + 4, [](Real v) { return v > 2.0; }); };
    const Int conv = solve(s);
    EXPECT_EQ(status, 0) << "strategy " << strategy;
    EXPECT_EQ(conv, 0) << "strategy " << strategy;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.x[i], 0.5 * i, 1e-8) << strategy;
  }
}

// Dense Gaussian elimination with partial pivoting, for the comparison.
std::vector<Real> dense_solve(std::vector<std::vector<Real>> a, std::vector<Real> b) {
  const size_t n = b.size();
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
    std::swap(a[k], a[p]), std::swap(b[k], b[p]);
    for (size_t i = k + 1; i < n; ++i) {
      const Real m = a[i][k] / a[k][k];
      for (size_t j = k; j < n; ++j) a[i][j] -= m * a[k][j];
      b[i] -= m * b[k];
    }
  }
  std::vector<Real> x(n);
  for (size_t k = n; k-- > 0;) {
    Real s = b[k];
    for (size_t j = k + 1; j < n; ++j) s -= a[k][j] * x[j];
    x[k] = s / a[k][k];
  }
  return x;
}

TEST_F(Newton, RandomSparseLinearSystemsSolveInOneStepAsADenseEliminationDoes) {
  for (unsigned seed : {1u, 7u, 42u}) {
    SetUp();
    std::mt19937 gen(seed);
    std::uniform_real_distribution<Real> u(-1.0, 1.0);
    const Int n = 30;
    std::vector<std::vector<Real>> a(n, std::vector<Real>(n, 0.0));
    System s;
    s.n = n;
    for (Int i = 0; i < n; ++i)
      for (Int j = 0; j < n; ++j)
        if (i == j || std::uniform_int_distribution<int>(0, 9)(gen) == 0) {
          a[i][j] = i == j ? 2.0 + u(gen) : u(gen);
          s.r.push_back(i + 1), s.c.push_back(j + 1);
        }
    std::vector<Real> b(n);
    for (auto& v : b) v = u(gen);
    s.fun = [a, b, n](const Real* x, Real* f) {
      for (Int i = 0; i < n; ++i) {
        f[i] = -b[i];
        for (Int j = 0; j < n; ++j) f[i] += a[i][j] * x[j];
      }
    };
    std::vector<Real> vals;
    for (size_t k = 0; k < s.r.size(); ++k) vals.push_back(a[s.r[k] - 1][s.c[k] - 1]);
    s.jacf = [vals](const Real*, Real* v) { std::copy(vals.begin(), vals.end(), v); };
    s.start.assign(n, 0.0), s.lo.assign(n, -1e6), s.hi.assign(n, 1e6);
    EXPECT_EQ(solve(s), 0) << seed;
    const std::vector<Real> d = dense_solve(a, b);
    for (Int i = 0; i < n; ++i) EXPECT_NEAR(s.x[i], d[i], 1e-10 * std::max(1.0, std::fabs(d[i]))) << seed;
    EXPECT_EQ(s.jac_calls, 1) << seed;
  }
}

TEST_F(Newton, NumericallySingularJacobianIsAFailureWithItsLines) {
  System s = cubic_chain(3);
  // Rows 1 and 2 equal, with an explicit zero at (2, 3).
  s.jacf = [](const Real*, Real* v) {
    const Real vals[7] = {1, 1, 1, 1, 0, 1, 1};
    std::copy(vals, vals + 7, v);
  };
  EXPECT_EQ(solve(s), 1);
  EXPECT_EQ(status, -8);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), -6);
  EXPECT_TRUE(said("CMBLR1: FAILURE IN LINEAR SOLVER, IERR =  -8"));
  EXPECT_TRUE(said("JACOBIAN MATRIX IS NUMERICALLY SINGULAR."));
}

TEST_F(Newton, StructurallySingularJacobianIsAFailureWithItsLines) {
  System s;
  s.n = 3;
  s.r = {1, 2, 3, 2}, s.c = {1, 1, 3, 3};  // column 2 empty
  s.fun = [](const Real* x, Real* f) { f[0] = x[0] - 1, f[1] = x[0] + x[2] - 2, f[2] = x[2] - 1 + x[1] * 0.0; };
  s.jacf = [](const Real*, Real* v) { v[0] = v[1] = v[2] = v[3] = 1.0; };
  s.start = {0, 0, 0}, s.lo.assign(3, -10), s.hi.assign(3, 10);
  EXPECT_EQ(solve(s), 1);
  EXPECT_EQ(status, -7);
  EXPECT_TRUE(said("JACOBIAN MATRIX IS STRUCTURALLY SINGULAR."));
}

TEST_F(Newton, JacobianThatDoesNotMatchItsPatternIsNeverConverged) {
  System s = cubic_chain(4);
  s.count_offset = -1;
  EXPECT_EQ(solve(s), 1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), -6);
  EXPECT_TRUE(said("INCONSISTENCY IN SPARCITY PATTERN AND JACOBIAN."));
}

TEST_F(Newton, WorkAreaTooSmallForTheSystemIsInsufficientStorage) {
  System s = cubic_chain(10);
  EXPECT_EQ(solve(s, 60), 1);
  EXPECT_EQ(status, -9);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), -6);
  ASSERT_FALSE(dms::messages().empty());
  EXPECT_NE(dms::messages().back().lines.at(0).find("INSUFFICIENT STORAGE ALLOCATION FOR DECOMPOSITION."),
            std::string::npos);
}

TEST_F(Newton, SystemThatIsNotSquareIsRefusedBeforeAnythingRuns) {
  UU_RDREA2.i(1) = 10, KDXR_RDEXT1.i(2) = 9;
  Int conv = 0;
  CMBLR1(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, conv, nullptr, nullptr, nullptr);
  EXPECT_EQ(conv, 1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), -6);
  EXPECT_TRUE(said("NUMBER OF EQUATIONS DIFFERS FROM NUMBER OF VARIABLES."));
}

}  // namespace
}  // namespace kdx::test
