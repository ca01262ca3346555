// The loops of the three-phase Newton driver over scripted calls: which solves run in which order,
// how often a start pass repeats, when a failure stops the call and which status the call ends
// with. A status of 0 only follows a final Newton solve that converged.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/block_status.h"
#include "src/threephase/udl3zr.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

using udl3zr::ClassCounts;
using udl3zr::EndState;

// One Newton solve as the script has it end.
struct Udl3zrDriverSolve {
  bool fails = false;  // the solve did not converge
  Int exit = 0;        // non-zero: it stopped on a changed phase pattern
  Int status = 0;      // a status the solve leaves in the block
  Int iterations = 4;  // the Newton iterations it made
};

struct Udl3zrDriverCalls : udl3zr::Calls {
  static constexpr Int nc = 3, ns = 4;
  std::vector<std::string> log;
  std::deque<Udl3zrDriverSolve> solves;  // the next solves; the last repeats
  Udl3zrDriverSolve last;
  ClassCounts counts{3, 3, false};
  bool refit_resets_counts = false;  // a refit that puts the vapour-side count back to NC
  Int eb_status = 0, cb_status = 0, var_status = 0;
  std::vector<Real> L = std::vector<Real>(ns, 10.0), V = std::vector<Real>(ns, 8.0);
  std::deque<Real> changes;  // the pressure changes of the next updates; the last repeats
  Real change = 0.0;

  void rd3var(bool first) override {
    log.push_back(first ? "var1" : "var0");
    if (refit_resets_counts) KDXR_RDREA6.i(rdrea6::NCVAP) = nc;
    if (var_status) UU_KDXRC1.i(uurc1::STATUS) = var_status;
  }
  ClassCounts classify() override {
    log.push_back("classes");
    return counts;
  }
  void scales() override {}
  void eb3slv() override {
    log.push_back("eb");
    if (eb_status) UU_KDXRC1.i(uurc1::STATUS) = eb_status;
  }
  void cb3slv() override {
    log.push_back("cb");
    if (cb_status) UU_KDXRC1.i(uurc1::STATUS) = cb_status;
  }
  Int eb_first_solves = 0;  // the next solves that ask for the energy balances first
  void rd3slv() override {
    log.push_back("slv");
    PXDN_RDR3X4.i(2) = eb_first_solves > 0 ? -1 : 0;
    if (eb_first_solves > 0) --eb_first_solves;
    if (!solves.empty()) last = solves.front(), solves.pop_front();
    KDXR_KDXAIL.i(1) = last.fails ? 1 : 0;
    KDXR_RDREA6.i(rdrea6::EXIT) = last.exit;
    UU_KDXRC1.i(uurc1::INNER) = last.iterations;
    if (last.status) UU_KDXRC1.i(uurc1::STATUS) = last.status;
  }
  void rd3mbt(Int mode) override { log.push_back("mbt" + std::to_string(mode)); }
  EndState end_state() override {
    EndState e;
    e.nstg = ns;
    e.kdxail = KDXR_KDXAIL.i(1) == 1;
    e.L = RVec(L.data(), ns), e.V = RVec(V.data(), ns);
    e.lfloor = e.vfloor = 1.0e-6, e.flow_limit = 1.0e-6, e.tsub = e.tcond = e.rmiss, e.t1 = 350.0;
    return e;
  }
  void feed_totals() override { log.push_back("feeds"); }
  udl3zr::Update pressure() override {
    log.push_back("p");
    if (!changes.empty()) change = changes.front(), changes.pop_front();
    return {change};
  }
  // The outside-loop vector: the outside errors the next refits leave; the last repeats.
  std::deque<Real> errors;
  Real error = 1.0;
  bool has_vector = true;
  bool outer(int mode) override {
    log.push_back("outer" + std::to_string(mode));
    if (mode == 1) {
      if (!errors.empty()) error = errors.front(), errors.pop_front();
      KDXR_RDREA7.r(1) = error;
    }
    return has_vector;
  }
  std::vector<Int> accepts;  // what each step was handed
  Int outer_step(Int, Int accept, Real, Real) override {
    log.push_back("step");
    accepts.push_back(accept);
    return accept;
  }
  // A column with two liquids: how far each step lands from the direct-substitution point.
  std::deque<Real> gaps;
  void hold_direct() override { log.push_back("hold"); }
  Real direct_gap() override {
    const Real g = gaps.empty() ? 0.0 : gaps.front();
    if (!gaps.empty()) gaps.pop_front();
    return g;
  }
  // The Broyden path: how many entries the marking finds, and what each step was handed.
  Int marks = 3;
  struct Broyden {
    Int k;
    Real factor;
    Int near, marked;
  };
  std::vector<Broyden> bounded, updates;
  Int outer_mark(Real) override {
    log.push_back("mark");
    return marks;
  }
  void outer_bounded(Int k, Real factor, Real) override {
    log.push_back("bounded");
    bounded.push_back({k, factor, 0, 0});
  }
  void outer_broyden(Int k, Int near, Int marked) override {
    log.push_back("broyden");
    updates.push_back({k, 0.0, near, marked});
  }
  void outer_trace(bool with_difference) override { log.push_back(with_difference ? "trace x dx" : "trace x"); }
  // The outer steps in their order: "step" (bounded path), "mark", "bounded", "broyden".
  std::vector<std::string> steps() const {
    std::vector<std::string> out;
    for (const auto& s : log)
      if (s == "step" || s == "mark" || s == "bounded" || s == "broyden") out.push_back(s);
    return out;
  }
  void rd3sum() override { log.push_back("sum"); }
  bool prepared = false;
  void prepare_specs() override { prepared = log.empty(); }  // before anything else
  void profiles(bool final) override { log.push_back(final ? "final profiles" : "initial profiles"); }
  void estimates() override { log.push_back("estimates"); }
  Int count(const std::string& what) const {
    Int n = 0;
    for (const auto& s : log) n += s == what ? 1 : 0;
    return n;
  }
};

struct Udl3zrDriver : ::testing::Test {
  Udl3zrDriverCalls calls;
  udl3zr::Config cfg;
  void SetUp() override {
    dms::reset(1 << 10);
    dms::clear_messages();
    reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 8;
    UU_KDXRC7.r(1) = UU_KDXRC7.r(2) = 1.0e-6;
    TPSR_RD3X1.i(rd3x1::NC) = Udl3zrDriverCalls::nc, TPSR_RD3X1.i(rd3x1::NSTG) = Udl3zrDriverCalls::ns;
    cfg.alg = 7, cfg.nc = Udl3zrDriverCalls::nc, cfg.restart_limit = 1, cfg.threshold = 2, cfg.tol = 1.0e-4;
  }
  Int run() {
    udl3zr::drive(calls, cfg);
    return UU_KDXRC1.i(uurc1::STATUS);
  }
  bool said(const std::string& text) const { return message_text().find(text) != std::string::npos; }
};

TEST_F(Udl3zrDriver, AConvergedColumnEndsWithAFinalTightSolve) {
  EXPECT_EQ(run(), 0) << message_text();
  // Start pass, the outside iteration, the final pass, whose duties come from enthalpies taken at
  // the solved state.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"var1", "classes", "eb", "slv", "mbt1", "var1", "slv", "mbt2", "slv",
                                                 "var0", "mbt3"}));
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::FINAL), 1);
  EXPECT_EQ(KDXR_RDREA7.r(3), UU_KDXRC7.r(2));  // the final inner tolerance
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), 1);                 // one outside iteration
  EXPECT_EQ(KDXR_RDREA8.i(rdrea8::RIGOROUS), 1);                // a Newton algorithm
  EXPECT_TRUE(calls.prepared);                   // the specification state set up at entry
  EXPECT_TRUE(dms::messages().empty()) << message_text();
}

// A final solve that does not converge never leaves a status of 0.
TEST_F(Udl3zrDriver, AFinalSolveThatFailsIsReported) {
  calls.solves = {{}, {}, {true, 0, 0}};
  EXPECT_EQ(run(), kComponentBalanceFailed);
  EXPECT_TRUE(said("MATERIAL AND ENERGY BALANCES FAILED TO CONVERGE")) << message_text();
}

// An unconverged outside iteration: no final pass, the not-converged status, the message.
TEST_F(Udl3zrDriver, AnOutsideIterationThatFailsEndsNotConverged) {
  calls.solves = {{}, {true, 0, 0}};
  EXPECT_EQ(run(), kNotConverged);
  EXPECT_EQ(calls.count("slv"), 2);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::FINAL), 0);
  EXPECT_TRUE(said("FAILED TO CONVERGE")) << message_text();
}

// A refit that keeps putting the vapour-side count back to NC would send the pass back to its
// first step forever: the pass repeats once.
TEST_F(Udl3zrDriver, AStartPassRepeatsItsClassesOnce) {
  calls.refit_resets_counts = true;
  calls.counts = {3, 2, true};
  KDXR_RDREA6.i(rdrea6::NCVAP) = 3;
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(KDXR_RDRINI.i(1), 1);  // still one start pass
  EXPECT_EQ(calls.count("classes"), 2);
  EXPECT_EQ(KDXR_RDRFRM.i(rdrfrm::NBV), 2);  // the vapour-side count the pass settled on
  // Without two liquids there is no repeat.
  SetUp();
  calls = Udl3zrDriverCalls();
  calls.refit_resets_counts = true;
  calls.counts = {3, 2, false};
  KDXR_RDREA6.i(rdrea6::NCVAP) = 3;
  run();
  EXPECT_EQ(calls.count("classes"), 1);
}

// Solves that keep ending on a changed phase pattern: 21 in the start pass, then the call goes on.
TEST_F(Udl3zrDriver, PhaseChangesStopAfterTwentyOneSolves) {
  calls.last = {false, 1, 0};
  run();
  // 21 in the start pass, 21 in the outside iteration, one final solve.
  EXPECT_EQ(calls.count("slv"), 43);
  EXPECT_EQ(calls.count("mbt1"), 21);
}

// A diverging (exit 2) or bound-held (exit 3) solve is tried again from where it stopped; a try
// that made no iteration is where the one before it ended, so the repeat ends there, in the start
// pass and in the outside iteration alike. Tries that still move go on.
TEST_F(Udl3zrDriver, ARetryThatMakesNoIterationEndsTheRepeat) {
  struct Case {
    std::vector<Udl3zrDriverSolve> solves;
    Int start_solves, outside_solves;
  };
  const std::vector<Case> cases = {
      {{{true, 2, 0, 3}, {true, 2, 0, 0}, {}}, 2, 1},
      {{{true, 3, 0, 3}, {true, 3, 0, 0}, {}}, 2, 1},
      {{{true, 3, 0, 3}, {true, 3, 0, 2}, {true, 3, 0, 0}, {}}, 3, 1},
      {{{true, 2, 0, 3}, {true, 2, 0, 2}, {true, 2, 0, 1}, {}}, 4, 1},
      // The first solve of a repeat may make none: its retry runs with the controls of a failed
      // solve, which the first did not have.
      {{{true, 2, 0, 0}, {true, 2, 0, 2}, {}}, 3, 1},
      {{{}, {true, 2, 0, 5}, {true, 2, 0, 0}, {true, 2, 0, 0}}, 1, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    calls = Udl3zrDriverCalls();
    calls.solves.assign(c.solves.begin(), c.solves.end());
    run();
    EXPECT_EQ(calls.count("mbt1"), c.start_solves) << c.solves.size();
    EXPECT_EQ(calls.count("mbt2"), c.outside_solves) << c.solves.size();
  }
}

// A failed start pass restarts while the start-pass count is below the limit; the component
// balances join from the third pass on.
TEST_F(Udl3zrDriver, FailedStartPassesRestartUpToTheLimit) {
  cfg.restart_limit = 3;
  calls.solves = {{true, 0, 0}, {true, 0, 0}, {true, 0, 0}, {}};
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(KDXR_RDRINI.i(1), 3);
  EXPECT_EQ(calls.count("classes"), 1);  // only while the start phase marker stands
  EXPECT_EQ(calls.count("cb"), 1);
  EXPECT_EQ(calls.count("eb"), 1);
  // A Newton algorithm with a restart limit of 1 goes straight on.
  SetUp();
  calls = Udl3zrDriverCalls();
  calls.solves = {{true, 0, 0}, {}};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(KDXR_RDRINI.i(1), 1);
}

// The profile trace at the history level that asks for it: the initial profiles before the start
// pass's Newton solve, the final ones after the end's duties.
TEST_F(Udl3zrDriver, TheProfilesAreTracedAtLevelSix) {
  ZMTH_KDXRC3.i(15) = 6;
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"var1", "classes", "eb", "initial profiles", "slv", "mbt1", "var1",
                                                 "slv", "mbt2", "slv", "var0", "mbt3", "final profiles"}));
  // The estimates listing closes the call from its own level (above 4), after the checks.
  ZMTH_KDXRC3.i(15) = 0, ZMTH_KDXRC3.i(27) = 5;
  calls.log.clear();
  EXPECT_EQ(run(), 0) << message_text();
  ASSERT_FALSE(calls.log.empty());
  EXPECT_EQ(calls.log.back(), "estimates");
  EXPECT_EQ(calls.count("estimates"), 1);
  ZMTH_KDXRC3.i(27) = 4;
  calls.log.clear();
  run();
  EXPECT_EQ(calls.count("estimates"), 0);
}

// A solve that asks for the energy balances first gets them before the outside iteration's solve;
// a column left in that mode has not converged.
TEST_F(Udl3zrDriver, TheEnergyBalancesComeFirstWhenTheSolveAsks) {
  calls.eb_first_solves = 1;
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"var1", "classes", "eb", "slv", "mbt1", "var1", "eb", "slv", "mbt2",
                                                 "slv", "var0", "mbt3"}));
  SetUp();
  calls = Udl3zrDriverCalls();
  calls.eb_first_solves = 5;
  EXPECT_EQ(run(), kNotConverged);
}

// The pressure loop of a Newton algorithm: each pressure iteration ends with a Newton solve and a
// pressure update, until the pressures change less than TOL; the final solve follows.
TEST_F(Udl3zrDriver, ThePressureLoopRunsUntilThePressuresSettle) {
  cfg.pressure_update = true, cfg.maxp = 5;
  calls.changes = {0.3, 0.02, 1.0e-6};
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(calls.count("p"), 3);
  EXPECT_EQ(calls.count("feeds"), 3);  // the stage feed totals before each update
  for (size_t k = 1; k < calls.log.size(); ++k)
    if (calls.log[k] == "p") {
      EXPECT_EQ(calls.log[k - 1], "feeds");
    }
  EXPECT_EQ(calls.count("slv"), 1 + 3 + 1);  // start pass, three pressure iterations, final solve
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), 1);             // within one outside iteration
  EXPECT_EQ(KDXR_RFRCRY.r(6), 2.0);          // the progress record keeps the first two
  EXPECT_EQ(KDXR_RFRCRY.r(5), 0.02);
}

// Pressures still moving after MAXP iterations: not converged, said with the pressure count, and
// no final solve.
TEST_F(Udl3zrDriver, PressuresThatDoNotSettleEndNotConverged) {
  cfg.pressure_update = true, cfg.maxp = 2;
  calls.changes = {0.3};
  EXPECT_EQ(run(), kNotConverged);
  EXPECT_EQ(calls.count("p"), 2);
  EXPECT_EQ(calls.count("slv"), 1 + 2);
  EXPECT_TRUE(said("      PRESSURE LOOP NOT CONVERGED IN   2 ITERATIONS.")) << message_text();
}

Real udl3zr_six_seconds_a_reading() {
  static Real t = 0.0;
  return t += 6.0;
}

// With 10 s left after an iteration of 6 s the next would overrun the limit: -99 and the
// not-converged message; the user's stop ends the call with -9998 and no message.
TEST_F(Udl3zrDriver, TheTimeLimitAndTheUsersStopEndTheLoops) {
  cfg.pressure_update = true, cfg.maxp = 10;
  calls.changes = {0.3};
  KDXR_KDXRC8.i(kdxrc8::NEWCOL) = 1;
  dms::set_clock(udl3zr_six_seconds_a_reading);
  const Real first = udl3zr_six_seconds_a_reading();
  DMS_RGLOB.r(dmsw::TIME_LIMIT) = first + 6.0 + 6.0 + 10.0;  // the start reads once, the first iteration once
  const Int st = run();
  dms::set_clock(nullptr);
  EXPECT_EQ(st, kNoTimeToContinue);
  EXPECT_EQ(calls.count("p"), 1);
  EXPECT_TRUE(said("PRESSURE LOOP NOT CONVERGED IN   1 ITERATIONS.")) << message_text();
  SetUp();
  calls = Udl3zrDriverCalls();
  cfg.pressure_update = true, cfg.maxp = 10;
  calls.changes = {0.3};
  dms::request_stop(true);
  const Int stopped = run();
  dms::request_stop(false);
  EXPECT_EQ(stopped, kNotBuilt);
  EXPECT_EQ(calls.count("p"), 1);
  EXPECT_TRUE(dms::messages().empty()) << message_text();
}

struct Udl3zrFailure {
  const char* label;
  int where;  // 1 energy balances, 2 component balances, 3 a Newton pass, 4 the refit
  const char* text;
};

class Udl3zrDriverFailures : public Udl3zrDriver, public ::testing::WithParamInterface<Udl3zrFailure> {};

// A failed sub-solve keeps its own status and ends the call through the checks; a Newton pass that
// stopped on its own -6 is the column's convergence failure, tolerated with its results (-10).
TEST_P(Udl3zrDriverFailures, KeepTheirStatusAndSayWhy) {
  const Udl3zrFailure& f = GetParam();
  cfg.threshold = 0;  // the component balances in the first pass
  if (f.where == 1) calls.eb_status = kCmbalFailed;
  if (f.where == 2) calls.cb_status = kCmbalFailed;
  if (f.where == 3) calls.solves = {{true, 0, kCmbalFailed}};
  if (f.where == 4) calls.var_status = kNotBuilt;
  EXPECT_EQ(run(), f.where == 4 ? kNotBuilt : f.where == 3 ? kComponentBalanceFailed : kCmbalFailed);
  if (*f.text) {
    EXPECT_TRUE(said(f.text)) << message_text();
  }
  EXPECT_EQ(calls.count("mbt2"), 0);
  // The end's duties only after a Newton solve: before one they would overwrite given duties with
  // the balances of an unsolved column.
  EXPECT_EQ(calls.count("mbt3"), f.where == 3 ? 1 : 0);
  // No final solve after a failure.
  EXPECT_EQ(calls.count("slv"), f.where == 3 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Where, Udl3zrDriverFailures,
                         ::testing::Values(Udl3zrFailure{"EnergyBalances", 1, "EMBAL CALCULATIONS FAILURE"},
                                           Udl3zrFailure{"ComponentBalances", 2, "CMBAL CALCULATIONS FAILURE"},
                                           Udl3zrFailure{"NewtonPass", 3, "CMBAL CALCULATIONS FAILURE"},
                                           Udl3zrFailure{"Refit", 4, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// Dried-up stages after the outside iteration: no final pass, the dried-up status.
TEST_F(Udl3zrDriver, ADriedUpStageEndsTheCallWithItsStatus) {
  calls.L[2] = 1.0e-6;
  EXPECT_EQ(run(), kColumnDriesUp);
  EXPECT_EQ(calls.count("slv"), 2);
  EXPECT_TRUE(said("THE FOLLOWING STAGES DRIED UP")) << message_text();
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::FINAL), 0);
}

// An outside-loop algorithm (STANDARD sent down this path): each outside iteration solves, refits
// the simple models at the solved column and steps the outside-loop vector towards the refit; the
// loop ends when the refit moves the models less than the tolerance, and the call then ends with
// its final tight solve.
TEST_F(Udl3zrDriver, AnOutsideLoopAlgorithmRefitsUntilTheModelsSettle) {
  cfg.alg = 1, cfg.maxo = 10;
  calls.errors = {1e-2, 1e-3, 1e-5};
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), 3);
  EXPECT_EQ(calls.count("step"), 2);
  EXPECT_EQ(calls.count("outer2"), 2);
  EXPECT_EQ(calls.count("outer0"), 1);
  // Each iteration in its order: solve, duties, refit, difference; then the step and unpacking.
  const std::vector<std::string> one = {"slv", "mbt2", "var0", "outer1", "step", "outer2"};
  auto at = std::search(calls.log.begin(), calls.log.end(), one.begin(), one.end());
  EXPECT_NE(at, calls.log.end());
  // A step after a converged solve is accepted.
  EXPECT_EQ(calls.accepts, (std::vector<Int>{1, 1}));
  EXPECT_EQ(calls.log.back(), "mbt3");
}

// The loop that reaches its outside-iteration limit ends -100 and says how many it made; a column
// without the vector's arrays ends not-built before solving again.
TEST_F(Udl3zrDriver, AnOutsideLoopThatDoesNotSettleSaysSo) {
  cfg.alg = 1, cfg.maxo = 4;
  calls.errors = {1e-2};
  EXPECT_EQ(run(), kNotConverged);
  EXPECT_TRUE(said("KOLDRAX NOT CONVERGED IN   4 OUTSIDE LOOP ITERATIONS.")) << message_text();
  EXPECT_EQ(calls.count("step"), 3);

  SetUp();
  calls = Udl3zrDriverCalls{};
  cfg.alg = 1;
  calls.has_vector = false;
  EXPECT_LT(run(), 0);
  EXPECT_TRUE(said("OUTSIDE-LOOP VECTOR ARRAYS")) << message_text();
  EXPECT_EQ(calls.count("outer1"), 0);
}

// A column with two liquids (3P-NONIDEAL): the vector holds the stage temperatures and
// compositions, so the solved column is measured against it without a refit, and the models are
// refitted after the step, at the point it reached. A step that lands more than 0.01 from where
// the solve went turns the liquid-liquid phase test back on; one that lands near it leaves the
// test as the solve left it.
TEST_F(Udl3zrDriver, AnOutsideLoopWithTwoLiquidsRefitsWhereTheStepLands) {
  cfg.alg = 5, cfg.maxo = 10;
  PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 1;
  calls.errors = {1e-2, 1e-3, 1e-5};
  calls.gaps = {0.0, 0.05};
  // Each solve turns the phase test off, as a solve whose pattern settled does.
  struct Off : Udl3zrDriverCalls {
    std::vector<Int> seen;  // the phase-test word at each refit after a step
    void rd3slv() override {
      Udl3zrDriverCalls::rd3slv();
      PXDN_RDR3X4.i(3) = 0;
    }
    void rd3var(bool first) override {
      Udl3zrDriverCalls::rd3var(first);
      if (!first) seen.push_back(PXDN_RDR3X4.i(3));
    }
  } off;
  off.errors = calls.errors, off.gaps = calls.gaps;
  udl3zr::drive(off, cfg);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << message_text();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), 3);
  const std::vector<std::string> one = {"slv", "mbt2", "outer1", "hold", "step", "outer2", "var0", "slv"};
  EXPECT_NE(std::search(off.log.begin(), off.log.end(), one.begin(), one.end()), off.log.end());
  EXPECT_EQ(off.count("outer0"), 1);
  EXPECT_EQ(off.count("outer2"), 2);
  // Refits: the two after the steps and the final pass's at the solved column.
  ASSERT_EQ(off.seen.size(), 3u);
  EXPECT_EQ(off.seen[0], 0);
  EXPECT_EQ(off.seen[1], -1);
  // Not a thermosyphon column: no bottom-stage hand-over.
  EXPECT_EQ(off.count("sum"), 0);
}

// Once the outside error falls below the Broyden threshold the step turns to Broyden's update:
// its first iteration marks the entries the update carries and takes the whole step on the
// others, later ones step the others by the step factor; the update is taken whole. At the
// deepest trace the vector is printed at the top of the loop and with its difference at each step.
TEST_F(Udl3zrDriver, AnOutsideLoopTurnsToBroydenBelowItsThreshold) {
  cfg.alg = 1, cfg.maxo = 10, cfg.broyden = 1e-2;
  UU_KDXRC7.r(10) = 0.7;
  ZMTH_KDXRC3.i(15) = 9;
  calls.errors = {1e-1, 5e-3, 1e-3, 1e-5};
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), 4);
  EXPECT_EQ(calls.steps(), (std::vector<std::string>{"step", "mark", "bounded", "broyden", "bounded", "broyden"}));
  ASSERT_EQ(calls.bounded.size(), 2u);
  EXPECT_EQ(calls.bounded[0].k, 1);
  EXPECT_EQ(calls.bounded[0].factor, 0.0);
  EXPECT_EQ(calls.bounded[1].k, 2);
  EXPECT_EQ(calls.bounded[1].factor, 0.7);
  ASSERT_EQ(calls.updates.size(), 2u);
  for (const auto& u : calls.updates) {
    EXPECT_EQ(u.near, -1);
    EXPECT_EQ(u.marked, 3);
  }
  EXPECT_EQ(calls.updates[1].k, 2);
  EXPECT_EQ(calls.count("trace x"), 1);
  EXPECT_EQ(calls.count("trace x dx"), 3);
  // Nothing marked: the bounded step of the Broyden path takes every entry, and no update follows.
  SetUp();
  calls = Udl3zrDriverCalls{};
  cfg.alg = 1, cfg.maxo = 10, cfg.broyden = 1e-2;
  calls.marks = 0;
  calls.errors = {5e-3, 1e-3, 1e-5};
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(calls.steps(), (std::vector<std::string>{"mark", "bounded", "bounded"}));
}

// A Newton solve that fails takes the loop off the Broyden path (a bounded step that is not
// accepted); back below the threshold the path starts afresh with a new marking.
TEST_F(Udl3zrDriver, AFailedSolveRestartsTheBroydenPath) {
  cfg.alg = 1, cfg.maxo = 10, cfg.broyden = 1e-2;
  calls.solves = {{}, {}, {true, 0, 0}, {}};
  calls.errors = {5e-3, 4e-3, 3e-3, 1e-5};
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(calls.steps(),
            (std::vector<std::string>{"mark", "bounded", "broyden", "step", "mark", "bounded", "broyden"}));
  EXPECT_EQ(calls.accepts, (std::vector<Int>{0}));
  ASSERT_EQ(calls.updates.size(), 2u);
  EXPECT_EQ(calls.updates[1].k, 1);
}

// The outside loop's iterations in the history: at level 4 a table row per outside iteration
// (outside, middle-loop and Newton-iteration counts, the outside error over the tolerance); at
// level 6 the labelled rows with the error itself, each followed by a blank line. A Newton
// algorithm's table is its solves' ("Iter     Err/Tol"), without outside-iteration rows.
TEST_F(Udl3zrDriver, TheOutsideIterationsAreListedInTheHistory) {
  const auto written = [] {
    std::string h;
    for (const auto& line : rt::buffer(dms::kHistoryUnit)) h += line + "\n";
    return h;
  };
  rt::close_all();
  rt::open_buffer(dms::kHistoryUnit);
  cfg.alg = 5, cfg.maxo = 10;
  ZMTH_KDXRC3.i(15) = 4;
  calls.errors = {1e-2, 1e-5};
  EXPECT_EQ(run(), 0) << message_text();
  std::string h = written();
  EXPECT_NE(h.find("\n       Convergence iterations:\n         OL   ML   IL     Err/Tol\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n          1    1    4     0.10000E+03\n          2    1    4     0.10000E+00\n"),
            std::string::npos)
      << h;

  SetUp();
  rt::close_all();
  rt::open_buffer(dms::kHistoryUnit);
  calls = Udl3zrDriverCalls{};
  cfg.alg = 5, cfg.maxo = 10;
  ZMTH_KDXRC3.i(15) = 6;
  calls.errors = {1e-2, 1e-5};
  EXPECT_EQ(run(), 0) << message_text();
  h = written();
  EXPECT_NE(h.find("  *** ITERATION HISTORY *** \n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n\n *** OUTSIDE LOOP ***    1    1    4  0.10000E-01\n \n"), std::string::npos) << h;
  EXPECT_EQ(h.find("Err/Tol"), std::string::npos) << h;

  // A Newton algorithm heads the table its solves write their iterations into and lists no
  // outside iteration of its own.
  SetUp();
  rt::close_all();
  rt::open_buffer(dms::kHistoryUnit);
  calls = Udl3zrDriverCalls{};
  cfg.alg = 7, cfg.maxp = 10;
  ZMTH_KDXRC3.i(15) = 4;
  calls.errors = {1e-2, 1e-5};
  EXPECT_EQ(run(), 0) << message_text();
  h = written();
  EXPECT_NE(h.find("\n       Convergence iterations:\n           Iter     Err/Tol\n"), std::string::npos) << h;
  EXPECT_EQ(h.find("OL   ML   IL"), std::string::npos) << h;
  EXPECT_EQ(h.find("    1    1    "), std::string::npos) << h;
  rt::close_all();
}

// A thermosyphon solved as an item of the network hands its results to the bottom stage once,
// after the end's duties.
TEST_F(Udl3zrDriver, AThermosyphonItemIsHandedToTheBottomStageAtTheEnd) {
  PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP) = 1;
  EXPECT_EQ(run(), 0) << message_text();
  EXPECT_EQ(calls.count("sum"), 1);
  const auto mbt3 = std::find(calls.log.begin(), calls.log.end(), "mbt3");
  ASSERT_NE(mbt3, calls.log.end());
  EXPECT_EQ(std::find(calls.log.begin(), mbt3, "sum"), mbt3);
}

// ---- design specifications --------------------------------------------------------------------

// Scripted design specifications: the errors the next evaluations find and the continuation the
// next updates leave (the last of each repeats); one manipulated variable inside its bounds.
struct Udl3zrDesignCalls : Udl3zrDriverCalls {
  std::deque<Real> ds_errors;
  Real ds_error = 0.0;
  std::deque<Int> conts;
  Int cont = 0;
  bool placed = true;
  std::vector<bool> firsts;  // the first-call flag each update was handed
  Int prepares = 0;
  Int act[1] = {1};
  Real value[1] = {3.0}, lower[1] = {1.0}, upper[1] = {10.0};
  bool design_functions(Real& e) override {
    log.push_back("ds");
    if (!ds_errors.empty()) ds_error = ds_errors.front(), ds_errors.pop_front();
    e = ds_error;
    return placed;
  }
  bool design_update(udl3zr::DesignStep& d) override {
    log.push_back("design");
    firsts.push_back(d.first);
    if (!conts.empty()) cont = conts.front(), conts.pop_front();
    d.cont = cont;
    return true;
  }
  void vary_read_back() override { log.push_back("read back"); }
  udl3zr::VaryEnd vary_state() override {
    udl3zr::VaryEnd v;
    v.active = IVec(act, 1), v.value = RVec(value, 1), v.lower = RVec(lower, 1), v.upper = RVec(upper, 1);
    v.tol = 1.0e-6;
    return v;
  }
  Int request = 0;  // KDXR_RDREA6 word 9 as the entry left it
  void prepare_specs() override {
    if (++prepares == 1) request = KDXR_RDREA6.i(rdrea6::SIMULT_WAIT);
  }
};

struct Udl3zrDriverDesign : Udl3zrDriver {
  Udl3zrDesignCalls ds;
  void SetUp() override {
    Udl3zrDriver::SetUp();
    cfg.nvary = cfg.nds = 1;
    cfg.maxm = 50;
  }
  Int run_design() {
    udl3zr::drive(ds, cfg);
    return UU_KDXRC1.i(uurc1::STATUS);
  }
};

// Nested specifications under a Newton algorithm: after each solve the specifications are
// evaluated and the variables updated, until the update has nothing more to do; the column solved
// at the last values meets them, and the end evaluates them once more.
TEST_F(Udl3zrDriverDesign, NestedSpecificationsAreUpdatedUntilTheUpdateIsDone) {
  ds.conts = {1, 1, 0};
  ds.ds_errors = {1e-1, 1e-3, 1e-8};
  EXPECT_EQ(run_design(), 0) << message_text();
  EXPECT_EQ(ds.log, (std::vector<std::string>{"var1", "classes", "eb", "slv", "mbt1", "var1",        //
                                              "slv", "mbt2", "ds", "design", "slv", "mbt2", "ds", "design",  //
                                              "slv", "mbt2", "ds", "design", "slv", "mbt2",                  //
                                              "slv", "var0", "mbt3", "ds"}));
  EXPECT_EQ(KDXR_RDR3X5.i(1), 4);  // four middle-loop iterations
  EXPECT_EQ(ds.firsts, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(KDXR_RDREA8.i(rdrea8::SIMULT), 0);
}

// The request to solve the specifications with the column holds only with active manipulated
// variables and active specifications both: varied variables without a specification leave it
// clear (the solves then take their own tolerance, not the loose one of a column waiting for the
// specifications to join).
TEST_F(Udl3zrDriverDesign, TheSimultaneousRequestNeedsActiveSpecifications) {
  UU_KDXRC2.i(uurc2::IDSM) = 2;
  ds.conts = {0};
  for (const auto& [nds, word] : {std::pair<Int, Int>{1, -1}, {0, 0}}) {
    cfg.nds = nds, ds.prepares = 0;
    run_design();
    EXPECT_EQ(ds.request, word) << "active specifications " << nds;
  }
}

// Specifications still off at the end: -61, or -26 when the update reached an optimum with fewer
// variables than active; a variable at its bound: -9. Each with its message.
struct Udl3zrUnmetCase {
  Int optimum;
  Real value;
  Int status;
  const char* text;
};
TEST_F(Udl3zrDriverDesign, SpecificationsNotMetAtTheEndSayWhy) {
  for (const Udl3zrUnmetCase& c : {Udl3zrUnmetCase{1, 3.0, -61, "did not converge to requested tolerance"},
                                   Udl3zrUnmetCase{0, 3.0, -26, "REACHED AN OPTIMUM VALUE"},
                                   Udl3zrUnmetCase{1, 10.0, -9, "VARIABLE IS AT ITS BOUND"}}) {
    SCOPED_TRACE(c.text);
    SetUp();
    ds = Udl3zrDesignCalls();
    ds.conts = {0};
    ds.ds_errors = {1e-2};
    ds.value[0] = c.value;
    KDXR_KDXRC9.i(18) = c.optimum;
    EXPECT_EQ(run_design(), c.status);
    EXPECT_TRUE(said(c.text)) << message_text();
  }
}

// Newton solves that keep failing: the middle loop updates from the failed solves until MAXM,
// then ends -100; the pressures having settled, the driver adds no message of its own.
TEST_F(Udl3zrDriverDesign, FailingSolvesStopTheMiddleLoopAtItsLimit) {
  cfg.maxm = 3;
  ds.solves = {{}, {true, 0, 0}};
  ds.conts = {1};
  EXPECT_EQ(run_design(), kNotConverged);
  EXPECT_EQ(ds.count("design"), 2);
  EXPECT_EQ(ds.count("slv"), 4);  // the start pass and three middle-loop solves; no final pass
  EXPECT_FALSE(said("LOOP NOT CONVERGED")) << message_text();
}

// Specifications the records do not place cannot be shown met: the call ends not built, naming
// the evaluation.
TEST_F(Udl3zrDriverDesign, SpecificationsWithoutTheirRecordsEndNotBuilt) {
  ds.placed = false;
  EXPECT_EQ(run_design(), kNotBuilt);
  EXPECT_TRUE(said("DSFUN3")) << message_text();
  EXPECT_EQ(ds.count("design"), 0);
}

// Asked to solve them with the column, the specifications join the Newton system after its first
// solve: the specification state is prepared again, the solve repeats, and no update runs; the
// variables are read back at the end.
TEST_F(Udl3zrDriverDesign, SimultaneousSpecificationsJoinTheSystemAfterTheFirstSolve) {
  UU_KDXRC2.i(uurc2::IDSM) = 2;
  EXPECT_EQ(run_design(), 0) << message_text();
  EXPECT_EQ(KDXR_RDREA8.i(rdrea8::SIMULT), 1);
  EXPECT_EQ(ds.prepares, 2);  // at entry and at the switch
  EXPECT_EQ(ds.count("design"), 0);
  EXPECT_EQ(ds.log, (std::vector<std::string>{"var1", "classes", "eb", "slv", "mbt1", "var1", "slv", "mbt2", "slv",
                                              "mbt2", "slv", "var0", "mbt3", "read back", "ds"}));
}

// While design steps move the column the Broyden path waits: after a design step (the first
// outside iteration's included) it is taken only when the specifications converged and the
// outside error is at most 0.01.
struct Udl3zrBroydenDesignCase {
  const char* label;
  Int cont;          // the update's continuation after each step (0: the specifications are met)
  Real error;        // the outside error of every iteration
  Real threshold;
  std::vector<std::string> steps;
};
TEST_F(Udl3zrDriverDesign, DesignStepsHoldTheBroydenPath) {
  for (const auto& c :
       {Udl3zrBroydenDesignCase{"specifications off", -1, 5e-3, 1e-2, {"step", "step"}},
        Udl3zrBroydenDesignCase{"specifications met", 0, 5e-3, 1e-2, {"mark", "bounded", "broyden", "bounded", "broyden"}},
        Udl3zrBroydenDesignCase{"met, far off", 0, 5e-2, 1e-1, {"step", "step"}}}) {
    SCOPED_TRACE(c.label);
    SetUp();
    ds = Udl3zrDesignCalls();
    cfg.alg = 1, cfg.maxo = 3, cfg.broyden = c.threshold;
    ds.errors = {c.error};
    ds.conts = {c.cont};
    EXPECT_EQ(run_design(), kNotConverged);
    EXPECT_EQ(ds.steps(), c.steps);
  }
}

// An outside-loop algorithm whose models settle while its update gives up: at the outside-loop
// limit the run ends -100 with the middle-loop message.
TEST_F(Udl3zrDriverDesign, AnOutsideLoopWhoseSpecificationsDoNotConvergeSaysSo) {
  cfg.alg = 1, cfg.maxo = 3;
  ds.errors = {1e-8};
  ds.conts = {1, -1};
  EXPECT_EQ(run_design(), kNotConverged);
  EXPECT_TRUE(said("OUTSIDE LOOP TOLERANCE WAS SATISFIED BUT DESIGN SPEC ITERATION")) << message_text();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), 3);
}

}  // namespace
}  // namespace kdx::test
