// The Newton iteration of the two-phase Newton solve on small sparse systems with a known
// solution: quadratic convergence, the damped steps when the full step overshoots, one step for a
// linear system (checked against a dense elimination), and the failures it must report: a
// singular Jacobian, a Jacobian that does not match its pattern, a work area too small, a system
// that is not square; the iteration lines by their switches, the user's stop between iterations
// and where the Jacobian values lie in the solver's work area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/solve.h"
#include "src/records/records.h"
#include "tests/support/param_name.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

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
    points.emplace_back(at, at + n);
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
    KDXR_RDREA8.i(rdrea8::NNZ) = static_cast<Int>(r.size()) + count_offset;
    return 0;
  }
  Int order(Int*) override { return 0; }
  Int transform_class(bool) override { return 0; }
  void save_temperatures() override {}
  void restore_temperatures() override {}
  // Without temperatures the saved ones are always in place, when the system says it can tell.
  bool at_saved_temperatures() const override { return tells_saved; }
  bool tells_saved = false;
  std::vector<std::vector<Real>> points;  // every evaluated point, in order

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
    KDXR_RDREA6.i(rdrea6::TINY) = strategy;
    System s = exp_from_below();
    EXPECT_EQ(solve(s), 0) << "strategy " << strategy;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.x[i], 0.5 * i, 1e-8) << strategy;
    for (int i = 0; i < 4; ++i) EXPECT_LE(s.x[i], 100.0);
  }
}

// From three below the roots the full step lands thirteen past them, inside the bounds: its norm
// is far above ten times the start's, so it is rejected and the search's first trial asks for the
// same point again. The system's state is already that point's, and the solve takes the
// evaluation it has: one evaluation fewer a rejected full step, the same iterations and the same
// answer to the bit, and never the same point twice in a row.
TEST_F(Newton, SearchAfterARejectedFullStepDoesNotEvaluateThatPointAgain) {
  struct Run {
    std::vector<Real> x;
    Int evals = 0, iterations = 0, conv = -1;
    std::vector<std::vector<Real>> points;
  };
  auto run = [&](bool tells) {
    SetUp();
    KDXR_RDREA6.i(rdrea6::TINY) = 1;
    System s = exp_roots(0.5, {-3.0, -2.5, -2.0, -1.5});
    s.tells_saved = tells;
    Run r;
    r.conv = solve(s);
    r.x = s.x, r.evals = s.evals, r.iterations = UU_KDXRC1.i(uurc1::INNER), r.points = s.points;
    return r;
  };
  const Run every = run(false), kept = run(true);
  EXPECT_EQ(every.conv, 0);
  EXPECT_EQ(kept.conv, 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(kept.x[size_t(i)], 0.5 * i, 1e-8);
  EXPECT_EQ(kept.x, every.x);
  EXPECT_EQ(kept.iterations, every.iterations);
  Int repeats = 0;
  for (size_t k = 1; k < every.points.size(); ++k) repeats += every.points[k] == every.points[k - 1] ? 1 : 0;
  EXPECT_GE(repeats, 1);  // the case is the one it is meant to be
  EXPECT_EQ(kept.evals, every.evals - repeats);
  for (size_t k = 1; k < kept.points.size(); ++k) EXPECT_NE(kept.points[k], kept.points[k - 1]) << "evaluation " << k;
}

// exp(x_i - a_i) - 1 = 0 for 24 unknowns, the odd ones (1-based) five below their roots, the even
// ones one below: the first Newton step, e^(a - x) - 1, takes the odd ones 147 past their start,
// over the upper bound 100, and the even ones 1.7, within their bounds. Traced (level 6), each
// damped step lists under its heading exactly the unknowns that cross, ten a line.
TEST_F(Newton, DampedStepsListTheUnknownsWhoseStepCrossesABound) {
  for (Int strategy : {1, 0}) {
    SetUp();
    KDXR_RDREA6.i(rdrea6::TINY) = strategy;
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
    KDXR_RDREA6.i(rdrea6::TINY) = strategy;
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
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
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
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  EXPECT_TRUE(said("INCONSISTENCY IN SPARCITY PATTERN AND JACOBIAN."));
}

TEST_F(Newton, WorkAreaTooSmallForTheSystemIsInsufficientStorage) {
  System s = cubic_chain(10);
  EXPECT_EQ(solve(s, 60), 1);
  EXPECT_EQ(status, -9);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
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
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  EXPECT_TRUE(said("NUMBER OF EQUATIONS DIFFERS FROM NUMBER OF VARIABLES."));
}

// ---- iteration lines ---------------------------------------------------------------------------

// The form of the iteration lines of one output: none, the short one (the error over the inner
// tolerance), the long one, or the long one after an empty line.
enum class LineForm { None, Short, Long, Apart };

struct IterationLineCase {
  const char* label;
  Int l15, l23, s2, idsm;  // history and terminal levels, active design specifications, their method
  LineForm history, terminal;
};

std::vector<IterationLineCase> iteration_line_cases() {
  using F = LineForm;
  return {
      {"HistoryBelowFourWritesNothing", 3, 0, 0, 1, F::None, F::None},
      {"HistoryFourIsShort", 4, 0, 0, 1, F::Short, F::None},
      {"HistoryFiveIsShortWithoutSpecifications", 5, 0, 0, 1, F::Short, F::None},
      {"HistoryFiveIsLongWithASpecification", 5, 0, 1, 1, F::Long, F::None},
      {"HistoryFiveIsLongAndApartWithSimultaneousSpecifications", 5, 0, 1, 2, F::Apart, F::None},
      {"HistoryFourStaysShortWithSimultaneousSpecifications", 4, 0, 1, 2, F::Short, F::None},
      {"HistorySixIsLongTheTerminalShort", 6, 0, 0, 1, F::Long, F::Short},
      {"TerminalSixIsShortWithoutSpecifications", 6, 6, 0, 1, F::Long, F::Short},
      {"TerminalSixIsLongAndApartWithSimultaneousSpecifications", 6, 6, 1, 2, F::Apart, F::Apart},
      {"HistorySevenMakesTheTerminalLongWithASpecification", 7, 0, 1, 1, F::Long, F::Long},
      {"HistorySevenWithoutSpecificationsLeavesTheTerminalShort", 7, 0, 0, 2, F::Long, F::Short},
      {"TerminalSevenAloneOpensNoTerminalLine", 4, 7, 0, 1, F::Short, F::None},
      {"HistoryEightIsLongOnBoth", 8, 0, 0, 1, F::Long, F::Long},
  };
}

void PrintTo(const IterationLineCase& c, std::ostream* os) { *os << c.label; }

struct IterationLines : Newton, ::testing::WithParamInterface<IterationLineCase> {};

// Each output holds one line per pass of the rigorous formulation, iterations 0, 1, ... in the
// case's form: the short one gives the iteration and the error over the inner tolerance, the
// long one the iteration and the error after its heading, the spaced one an empty line first.
void expect_lines(const std::vector<std::string>& out, LineForm form, const std::string& what) {
  if (form == LineForm::None) {
    EXPECT_TRUE(out.empty()) << what << ": " << (out.empty() ? "" : out.front());
    return;
  }
  Int it = 0;
  size_t at = 0;
  ASSERT_FALSE(out.empty()) << what;
  while (at < out.size()) {
    if (form == LineForm::Apart) {
      ASSERT_EQ(out[at], "") << what << " before iteration " << it;
      ++at;
      ASSERT_LT(at, out.size()) << what;
    }
    const std::string& l = out[at];
    const std::string head = form == LineForm::Short ? std::string(10, ' ') + fmt::I(it, 5) + "   "
                                                     : std::string(10, ' ') + "*** ITERATION ***" + fmt::I(it, 5);
    EXPECT_EQ(l.substr(0, head.size()), head) << what << ": " << l;
    // The value fills the rest of the line: one number, 13 positions at most.
    const std::string value = l.size() > head.size() ? l.substr(head.size()) : "";
    EXPECT_LE(value.size(), 13u) << what << ": " << l;
    size_t used = 0;
    EXPECT_NO_THROW((void)std::stod(value, &used)) << what << ": " << l;
    EXPECT_EQ(value.find_first_not_of(' ', used), std::string::npos) << what << ": " << l;
    ++at, ++it;
  }
  EXPECT_GE(it, 2) << what;
}

TEST_P(IterationLines, TheSwitchesChooseEachOutputsForm) {
  const IterationLineCase& c = GetParam();
  rt::open_buffer(dms::kTerminalUnit);
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = 1;        // the rigorous formulation
  KDXR_RDREA7.r(6) = 1.0e-10;  // the inner tolerance the short form divides by
  ZMTH_KDXRC3.i(15) = c.l15, ZMTH_KDXRC3.i(23) = c.l23;
  UU_KDXRC2.i(uurc2::IDSM) = c.idsm;
  System s = cubic_chain(6);
  cmb::SolveArrays a = s.arrays(4096);
  a.s2 = c.s2;
  Int conv = 1;
  EXPECT_EQ(cmb::newton(s, a, conv), 0);
  EXPECT_EQ(conv, 0);
  expect_lines(history(), c.history, "history");
  expect_lines(rt::buffer(dms::kTerminalUnit), c.terminal, "terminal");
}

INSTANTIATE_TEST_SUITE_P(Newton, IterationLines, ::testing::ValuesIn(iteration_line_cases()),
                         named_by([](const IterationLineCase& c) { return std::string(c.label); }));

// The short form's value is the error over the inner tolerance: its first line, at the start,
// reads the start's norm over 1e-10.
TEST_F(Newton, ShortIterationLineGivesTheErrorOverTheInnerTolerance) {
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = 1;
  KDXR_RDREA7.r(6) = 1.0e-10;
  ZMTH_KDXRC3.i(15) = 4;
  System s = cubic_chain(6);
  std::vector<Real> f0(6);
  s.fun(s.start.data(), f0.data());
  Real sq = 0.0;
  for (Real v : f0) sq += v * v;
  const Real norm = std::sqrt(sq) / std::sqrt(6.0);
  ASSERT_EQ(solve(s), 0);
  ASSERT_FALSE(history().empty());
  const std::string& l = history().front();
  ASSERT_GT(l.size(), 18u);
  EXPECT_NEAR(std::stod(l.substr(18)), norm / 1.0e-10, 1.0e-4 * norm / 1.0e-10) << l;
}

// ---- the user's stop ---------------------------------------------------------------------------

struct InterruptCase {
  const char* label;
  bool rigorous;         // the rigorous formulation (the query belongs to it)
  Int outer;             // the driver's outer pass (the query waits for the first to be over)
  bool first_step_free;  // a step is always taken first
  bool stops;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.label; }

struct UserStop : Newton, ::testing::WithParamInterface<InterruptCase> {
  void TearDown() override { dms::request_stop(false); }
};

// With a stop requested, a rigorous solve of a later outer pass ends on its first pass, before any
// Jacobian, unconverged; everywhere else the request is not asked for and the solve steps on.
TEST_P(UserStop, IsAskedOnlyByRigorousSolvesOfLaterPasses) {
  const InterruptCase& c = GetParam();
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = c.rigorous ? 1 : 0;
  UU_KDXRC1.i(uurc1::OUTER) = c.outer;
  KDXR_RDREA6.i(rdrea6::FINAL) = c.first_step_free ? 1 : 0;
  dms::request_stop(true);
  System s = cubic_chain(5);
  const Int conv = solve(s);
  EXPECT_EQ(status, 0);
  if (c.stops) {
    EXPECT_EQ(conv, 1);
    EXPECT_EQ(s.jac_calls, 0);
    EXPECT_EQ(UU_KDXRC1.i(uurc1::INNER), 0);
  } else {
    EXPECT_GT(s.jac_calls, 0);
    EXPECT_GT(UU_KDXRC1.i(uurc1::INNER), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Newton, UserStop,
                         ::testing::Values(InterruptCase{"RigorousLaterPassStops", true, 1, false, true},
                                           InterruptCase{"RigorousFirstPassGoesOn", true, 0, false, false},
                                           InterruptCase{"LocalModelGoesOn", false, 1, false, false},
                                           InterruptCase{"FreeFirstStepGoesOn", true, 1, true, false}),
                         named_by([](const InterruptCase& c) { return std::string(c.label); }));

// ---- the solver's work area --------------------------------------------------------------------

// The Jacobian values lie in the work area's reals from its length less the nonzero count on, so
// the area's last word is never written; the right-hand side starts at word 1 and the index
// lists at a quarter of the area, one after the other.
TEST_F(Newton, JacobianValuesEndOneWordBeforeTheWorkAreasEnd) {
  for (Int len : {Int(400), Int(4096)}) {
    SetUp();
    System s = cubic_chain(8);
    cmb::SolveArrays a = s.arrays(len);
    const Real sentinel = -12345.5;
    s.sw.back().r = sentinel;
    Int conv = 1;
    ASSERT_EQ(cmb::newton(s, a, conv), 0) << len;
    EXPECT_EQ(conv, 0) << len;
    const Int nnz = static_cast<Int>(s.r.size());
    EXPECT_EQ(ZMTH_SPOPT2.i(20), len - nnz) << len;
    EXPECT_EQ(ZMTH_SPOPT2.i(13), 1) << len;
    EXPECT_EQ(ZMTH_SPOPT2.i(15), len / 4) << len;
    EXPECT_EQ(ZMTH_SPOPT2.i(16), len / 4 + nnz) << len;
    EXPECT_EQ(ZMTH_SPOPT2.i(17), len / 4 - 2 * 8) << len;
    EXPECT_EQ(s.sw.back().r, sentinel) << len;
    // The last values handed to the solver are the Jacobian's at the last step, in pattern order.
    for (Int k = 0; k < nnz; ++k) EXPECT_EQ(s.sw[size_t(len - nnz - 1 + k)].r, s.jac[size_t(k)]) << len << " " << k;
  }
}

}  // namespace
}  // namespace kdx::test
