// The Newton solve of the three-phase system on a one-stage liquid-liquid split whose answer is
// known: feed (1, 1) split by K = (4, 0.25) at 350 K gives x1 = (0.2, 0.8), x2 = (0.8, 0.2) with
// both liquids at 1 kmol, and the energy balance puts the stage at 300 + Q / (2 cp) = 350 K.
// The residuals and their Jacobian are this test's own (the column's are another service's);
// what is tested is the solve: the layout's pattern and packing carry them, the convergence is
// quadratic, and a solve stopped short says so.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/column_state.h"
#include "src/shared/not_built.h"
#include "tests/support/messages.h"
#include "tests/unit/newton3p/column3.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;

constexpr Real kF[3] = {0, 1.0, 1.0}, kK0[3] = {0, 4.0, 0.25}, kB[3] = {0, 1.0, -1.0};
constexpr Real kCp = 100.0, kQ = 10000.0;

Column3 split_stage() {
  Column3 c;
  c.label = "liquid-liquid split";
  c.nstg = 1, c.nc = 2, c.nin = 0, c.three = true, c.cc = 1;
  c.cls = {0, 0};
  c.resize();
  c.l1[0] = 1, c.l2[0] = 1, c.eqll[0] = 1, c.dc[0] = 1;
  return c;
}

struct Split : rd3::Values, rd3::Equations {
  std::map<std::pair<int, Int>, Real> state;  // (kind, component) -> value
  Catalogue cat;
  // Two phases that already differ: with equal compositions the split has no direction.
  std::vector<Real> start = {0.3, 0.6, 0.7, 0.4, 420.0};

  static std::pair<int, Int> key(const Item& it) { return {int(it.kind), it.a}; }
  Real at(K k, Int a) const { return state.at({int(k), a}); }
  void get(const Item& it, Real& x, Real& u, Real& l, Real& s) const override {
    const bool t = it.kind == K::TEMP;
    const auto f = state.find(key(it));
    x = f->second, u = t ? 600.0 : 10.0, l = t ? 200.0 : 0.0, s = 0.0;
  }
  void set(const Item& it, Real x) override { state[key(it)] = x; }

  void load(const rd3::Layout& lay) {
    cat = Catalogue();
    lay.variables(cat);
    cat.in_rows = true;
    lay.equations(cat);
    for (size_t k = 0; k < cat.vars.size(); ++k) state[key(cat.vars[k])] = start[k];
  }
  // Unknowns by meaning.
  struct X {
    Real l1[3], l2[3], t;
  };
  X unpack(const RVec& x) const {
    X v{};
    for (size_t k = 0; k < cat.vars.size(); ++k) {
      const Item& it = cat.vars[k];
      const Real val = x(Int(k + 1));
      if (it.kind == K::CLQ1) v.l1[it.a] = val;
      if (it.kind == K::CLQ2) v.l2[it.a] = val;
      if (it.kind == K::TEMP) v.t = val;
    }
    return v;
  }
  static Real kval(Int i, Real t) { return kK0[i] * std::exp(kB[i] * (t / 350.0 - 1.0)); }
  static Real row(const Item& r, const X& v) {
    const Real L1 = v.l1[1] + v.l1[2], L2 = v.l2[1] + v.l2[2];
    switch (r.kind) {
      case K::CMASSBL: return v.l1[r.a] + v.l2[r.a] - kF[r.a];
      case K::LLEQBL: return kval(r.a, v.t) * v.l1[r.a] / L1 - v.l2[r.a] / L2;
      default: return (kCp * (L1 + L2) * (v.t - 300.0) - kQ) / 1000.0;
    }
  }
  Int refuse_at = 0, calls = 0;  // the residual evaluation whose stage the property system refuses
  Int residuals(const rd3::Layout&, RVec x, RVec f) override {
    if (++calls == refuse_at) return colstate::property_failure("RD3RES", 1, true, 350.0, 1.0e5, -21, -6);
    const X v = unpack(x);
    for (size_t r = 0; r < cat.rows.size(); ++r) f(Int(r + 1)) = row(cat.rows[r], v);
    return 0;
  }
  // Analytic derivative of row r with respect to unknown c.
  static Real deriv(const Item& r, const Item& c, const X& v) {
    const Real L1 = v.l1[1] + v.l1[2], L2 = v.l2[1] + v.l2[2];
    const Int i = r.a;
    switch (r.kind) {
      case K::CMASSBL: return (c.a == i && (c.kind == K::CLQ1 || c.kind == K::CLQ2)) ? 1.0 : 0.0;
      case K::LLEQBL:
        if (c.kind == K::CLQ1) return kval(i, v.t) * ((c.a == i ? 1.0 / L1 : 0.0) - v.l1[i] / (L1 * L1));
        if (c.kind == K::CLQ2) return -((c.a == i ? 1.0 / L2 : 0.0) - v.l2[i] / (L2 * L2));
        return kval(i, v.t) * kB[i] / 350.0 * v.l1[i] / L1;
      default:
        if (c.kind == K::TEMP) return kCp * (L1 + L2) / 1000.0;
        return kCp * (v.t - 300.0) / 1000.0;
    }
  }
  Int jacobian(const rd3::Layout&, RVec x, RVec values) override {
    const X v = unpack(x);
    Int e = 0;
    for (size_t r = 0; r < cat.rows.size(); ++r)
      for (Int col : cat.cols[r]) values(++e) = deriv(cat.rows[r], cat.vars[size_t(col - 1)], v);
    return 0;
  }
};

struct SolveSplit : ::testing::Test {
  Column3 c = split_stage();
  Split sys;
  void SetUp() override {
    Column3::clear_records();
    c.build();
    rd3::install_values(&sys);
    rd3::install_equations(&sys);
  }
  void TearDown() override {
    rd3::install_values(nullptr);
    rd3::install_equations(nullptr);
  }
};

TEST_F(SolveSplit, FixtureJacobianMatchesFiniteDifferencesOnThePattern) {
  const rd3::Layout lay(c.sh, c.ls);
  sys.load(lay);
  // Every partial the rows have lies on the pattern: the square system holds 5 rows and 19 entries.
  ASSERT_EQ(sys.cat.vars.size(), 5u);
  ASSERT_EQ(sys.cat.rows.size(), 5u);
  std::vector<Real> x = {0.3, 0.6, 0.9, 0.35, 380.0}, f0(5), f1(5), jac(19);
  sys.jacobian(lay, RVec(x.data(), 5), RVec(jac.data(), 19));
  sys.residuals(lay, RVec(x.data(), 5), RVec(f0.data(), 5));
  std::vector<std::vector<Real>> fd(5, std::vector<Real>(5, 0.0));
  for (size_t k = 0; k < 5; ++k) {
    std::vector<Real> xp = x;
    const Real h = 1e-6 * std::max(1.0, std::fabs(x[k]));
    xp[k] += h;
    sys.residuals(lay, RVec(xp.data(), 5), RVec(f1.data(), 5));
    for (size_t r = 0; r < 5; ++r) fd[r][k] = (f1[r] - f0[r]) / h;
  }
  Int e = 0;
  std::vector<std::vector<bool>> on(5, std::vector<bool>(5, false));
  for (size_t r = 0; r < 5; ++r)
    for (Int col : sys.cat.cols[r]) {
      on[r][size_t(col - 1)] = true;
      EXPECT_NEAR(jac[size_t(e++)], fd[r][size_t(col - 1)], 1e-5) << "row " << r + 1 << " col " << col;
    }
  for (size_t r = 0; r < 5; ++r)
    for (size_t k = 0; k < 5; ++k)
      if (!on[r][k]) {
        EXPECT_NEAR(fd[r][k], 0.0, 1e-7) << "a nonzero off the pattern at row " << r + 1 << " col " << k + 1;
      }
}

TEST_F(SolveSplit, ConvergesQuadraticallyToTheKnownSplit) {
  const rd3::Layout lay(c.sh, c.ls);
  sys.load(lay);
  const rd3::SolveResult r = rd3::RD3SLV(lay, 30, 1e-13);
  ASSERT_EQ(r.status, 0) << message_text();
  // The answer: both liquids at 1 kmol with the compositions the K-values demand, at 350 K.
  EXPECT_NEAR(sys.at(K::CLQ1, 1), 0.2, 1e-10);
  EXPECT_NEAR(sys.at(K::CLQ1, 2), 0.8, 1e-10);
  EXPECT_NEAR(sys.at(K::CLQ2, 1), 0.8, 1e-10);
  EXPECT_NEAR(sys.at(K::CLQ2, 2), 0.2, 1e-10);
  EXPECT_NEAR(sys.at(K::TEMP, 0), 350.0, 1e-8);
  // Quadratic: once close, each error is bounded by a constant times the square of the last.
  std::vector<Real> e = r.norms;
  e.push_back(r.error);
  int close = 0;
  for (size_t k = 0; k + 1 < e.size(); ++k) {
    if (e[k] > 1e-2 || e[k] < 1e-12) continue;
    ++close;
    EXPECT_LE(e[k + 1], 50.0 * e[k] * e[k]) << "step " << k << ": " << e[k] << " -> " << e[k + 1];
  }
  EXPECT_GE(close, 2) << "too few steps near the answer to show the rate";
}

// The reason goes to the history, not among the block's messages: the driver goes on from a solve
// that stopped short and reports a failure only when it stands at the end.
TEST_F(SolveSplit, StoppedShortIsAFailureWithItsReason) {
  kdx::rt::close_all();
  kdx::rt::open_buffer(kdx::dms::kHistoryUnit);
  const rd3::Layout lay(c.sh, c.ls);
  sys.load(lay);
  const rd3::SolveResult r = rd3::RD3SLV(lay, 1, 1e-13);
  EXPECT_EQ(r.status, -1);
  EXPECT_GT(r.error, 1e-13);
  std::string h;
  for (const auto& line : kdx::rt::buffer(kdx::dms::kHistoryUnit)) h += line + "\n";
  EXPECT_NE(h.find("NOT CONVERGED: ITERATION LIMIT REACHED"), std::string::npos) << h;
  EXPECT_EQ(message_text().find("ITERATION LIMIT"), std::string::npos) << message_text();
}

// A stage the property system refused (named where it happened) ends the solve there: no repeat
// is asked for and no service status is reported over the stage's message.
TEST_F(SolveSplit, AStageThePropertySystemRefusesEndsTheSolveOnItsMessage) {
  kdx::rt::close_all();
  kdx::rt::open_buffer(kdx::dms::kHistoryUnit);
  const rd3::Layout lay(c.sh, c.ls);
  sys.load(lay);
  sys.refuse_at = 3;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  const rd3::SolveResult r = rd3::RD3SLV(lay, 30, 1e-13);
  EXPECT_EQ(r.status, colstate::kPropertyStop);
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(sys.calls, 3);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  std::string h;
  for (const auto& line : kdx::rt::buffer(kdx::dms::kHistoryUnit)) h += line + "\n";
  EXPECT_EQ(h.find("SERVICE OF THE SYSTEM"), std::string::npos) << h;
  EXPECT_NE(message_text().find("RD3RES 7191"), std::string::npos) << message_text();
  UU_KDXRC1.i(uurc1::STATUS) = 0;
}

TEST_F(SolveSplit, WithoutResidualsTheSolveSaysTheyAreNotBuilt) {
  rd3::install_equations(nullptr);
  const rd3::Layout lay(c.sh, c.ls);
  sys.load(lay);
  const rd3::SolveResult r = rd3::RD3SLV(lay, 30, 1e-13);
  EXPECT_LT(r.status, 0);
  EXPECT_NE(message_text().find("NOT BUILT"), std::string::npos) << message_text();
}

// The stage without its energy balance keeps its temperature, an unknown no row closes (five
// unknowns, four rows): the solve never starts, fails the block with -6 and puts both counts in
// the history; the solver did not run out of storage, so the storage message does not come.
TEST_F(SolveSplit, ANonSquareSystemFailsWithItsCountsAndNoStorageMessage) {
  kdx::rt::close_all();
  kdx::rt::open_buffer(kdx::dms::kHistoryUnit);
  c.dc[0] = 0;
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  const rd3::SolveResult r = rd3::RD3SLV(lay, 30, 1e-6);
  EXPECT_EQ(r.status, -6);
  EXPECT_EQ(r.iterations, 0);
  std::vector<std::string> h = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  ASSERT_GE(h.size(), 3u);
  h.erase(h.begin(), h.end() - 3);
  EXPECT_EQ(h[0], "");
  EXPECT_EQ(h[1], "  MATERIAL BALANCE (RD3SLV) : SYSTEM NOT SQUARE.");
  EXPECT_EQ(h[2], "  NUMBER OF VARIABLES =       5  NUMBER OF EQUATIONS =       4");
  UU_KDXRC1.i(uurc1::LEVEL) = 4;
  ZMTH_SPOPT1.r(3) = 2.5;
  rd3::column_exit(r, 1e-6, 1.0);
  EXPECT_EQ(KDXR_KDXAIL.i(1), 1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  EXPECT_EQ(message_text().find("STORAGE"), std::string::npos) << message_text();
}

// The failure flag is clear only for a solve of status 0 that met its tolerance; a set-up that
// failed before the solver ran fails it too, although no ending or error measure says so. The
// block status is set by structural failures alone.
TEST_F(SolveSplit, TheFailureFlagIsClearOnlyForAConvergedSolve) {
  struct Case {
    Int status, ending, service;
    Real error;
    Int flag, block;
  };
  const Case cases[] = {
      {0, 0, 0, 1e-9, 0, 0},                            // converged
      {-1, -1, 0, 1e-3, 1, 0},                          // iteration limit: the driver goes on
      {8, 0, 8, 1e-9, 1, 0},                            // a new phase pattern outside Newton mode
      {-4, -4, 0, 1e-3, 1, -6},                         // improper structure
      {-6, 1, 0, 0.0, 1, -6},                           // not square: the solver never ran
      {kNotBuilt, 1, 0, 0.0, 1, kNotBuilt},   // a service not built
  };
  UU_KDXRC1.i(uurc1::LEVEL) = 4;
  for (const Case& k : cases) {
    UU_KDXRC1.i(uurc1::STATUS) = 0;
    rd3::SolveResult r;
    r.status = k.status, r.ending = k.ending, r.service = k.service, r.error = k.error;
    rd3::column_exit(r, 1e-6, 1.0);
    EXPECT_EQ(KDXR_KDXAIL.i(1), k.flag) << "status " << k.status << ", ending " << k.ending;
    EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), k.block) << "status " << k.status << ", ending " << k.ending;
  }
}

// Singular endings in a row: three leave the status to the driver, the fourth fails the block
// with -6 and the singular-Jacobian message; another ending starts the count again, and a failure
// already standing is kept.
TEST_F(SolveSplit, TheFourthSingularEndingInARowFailsTheBlock) {
  UU_KDXRC1.i(uurc1::LEVEL) = 4;
  for (int k = 1; k <= 3; ++k) rd3::singular_exits(-5);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(message_text().find("SINGULAR"), std::string::npos) << message_text();
  rd3::singular_exits(-1);
  for (int k = 1; k <= 3; ++k) rd3::singular_exits(-5);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << "the count starts again after another ending";
  rd3::singular_exits(-5);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  EXPECT_NE(message_text().find("JACOBIAN IS NUMERICALLY SINGULAR. CHECK COLUMN/PUMPAROUND"), std::string::npos)
      << message_text();
  UU_KDXRC1.i(uurc1::STATUS) = -8;
  rd3::singular_exits(-5);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kColumnDriesUp);
}

// A solve that ran out of room for its factors fails the block with -6 and says how to give it
// more: a larger storage factor while it is below 10, smaller a column beyond; other endings
// leave the status and say nothing.
TEST_F(SolveSplit, RunningOutOfStorageFailsTheBlockAndSaysHowToGiveMore) {
  UU_KDXRC1.i(uurc1::LEVEL) = 4;
  rd3::storage_exit(-5);
  rd3::storage_exit(-1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(message_text(), "");
  ZMTH_SPOPT1.r(3) = 2.5;
  rd3::storage_exit(-6);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  EXPECT_NE(message_text().find("USE **STOR-FACTOR** GREATER THAN   2.50      IN PARAM SENTENCE."), std::string::npos)
      << message_text();
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  dms::clear_messages();
  ZMTH_SPOPT1.r(3) = 10.0;
  rd3::storage_exit(-6);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  EXPECT_NE(message_text().find("REDUCE THE NUMBER OF COMPONENTS, REACTIONS OR STAGES."), std::string::npos)
      << message_text();
}

}  // namespace
}  // namespace kdx::test
