// The solve's timing in `koldrax run`: the --json `timing` object's iteration counts against the
// convergence table the solve wrote to its history, the pass times present, and the summary's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/host/command.h"
#include "tests/support/command_json.h"
#include "tests/support/history.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRunTimingSource = KDX_SOURCE_DIR;

// The example copied into a folder of its own, so that its report and history are this test's.
std::string run_timing_copy(const std::string& example) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kdx_timing_" + example);
  fs::create_directories(dir);
  const fs::path to = dir / (example + ".toml");
  fs::copy_file(kRunTimingSource / "examples" / (example + ".toml"), to, fs::copy_options::overwrite_existing);
  return to.string();
}

// The rows of the history's last convergence table (the lines under its column heading that
// start with a count), and the first number of its last row.
struct ConvergenceTable {
  int rows = 0;
  long last = -1;
  long ml = 0, il = 0;  // the middle- and inside-loop columns summed over the rows (OL ML IL tables)
};

ConvergenceTable run_timing_table(const std::string& input, const std::string& heading) {
  std::ifstream his(fs::path(input).replace_extension(".his"));
  ConvergenceTable t;
  bool in = false;
  for (std::string line; std::getline(his, line);) {
    if (line.find(heading) != std::string::npos) {
      t = ConvergenceTable{};
      in = true;
      continue;
    }
    if (in && kdx::test::is_system_trace(line)) continue;
    std::istringstream s(line);
    long first = 0;
    if (in && (s >> first)) {
      ++t.rows;
      t.last = first;
      long ml = 0, il = 0;
      if (s >> ml >> il) t.ml += ml, t.il += il;
    } else {
      in = false;
    }
  }
  return t;
}

// An example's `koldrax run --json` in a folder of its own (under another algorithm when one is
// given): the document and the exit status.
struct TimedRun {
  std::string input, err;
  int rc = 1;
  kdx::test::Json doc;
};

TimedRun timed_run(const std::string& example, const std::string& algorithm = "") {
  TimedRun r;
  r.input = run_timing_copy(example);
  if (!algorithm.empty()) {
    std::ifstream in(r.input);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string s = text.str();
    const size_t at = s.find("ALGORITHM = \"");
    if (at != std::string::npos) s.replace(at, s.find('\n', at) - at, "ALGORITHM = \"" + algorithm + "\"");
    std::ofstream(r.input) << s;
  }
  r.doc = kdx::test::command_json({"run", "--json", r.input}, r.rc, &r.err);
  return r;
}

}  // namespace

// STANDARD counts its outside iterations, one history row each; it makes no Newton iteration.
TEST(RunTiming, InsideOutCountsTheOutsideIterationsOfItsHistory) {
  const TimedRun run = timed_run("benzene-toluene");
  ASSERT_EQ(run.rc, 0) << run.err;
  const std::string& input = run.input;
  const kdx::test::Json& doc = run.doc;
  const kdx::test::Json& t = doc["timing"];
  ASSERT_EQ(t.kind, kdx::test::Json::Object);
  const ConvergenceTable table = run_timing_table(input, "OL   ML   IL");
  ASSERT_GT(table.rows, 1);
  EXPECT_EQ(t["outer"].n(), table.rows);
  EXPECT_EQ(t["outer"].n(), doc["iterations"].n());
  EXPECT_EQ(t["newton"].n(), 0.0);
  EXPECT_EQ(t["inner"].n(), table.il);
  EXPECT_EQ(t["design"].n(), 0.0);
  EXPECT_GT(t["calculation_s"].n(), 0.0);
  EXPECT_GT(t["report_s"].n(), 0.0);
}

// The three-phase inside-out driver counts its inner iterations alike.
TEST(RunTiming, ThreePhaseCountsTheInnerIterationsOfItsHistory) {
  const TimedRun run = timed_run("benzene-drying");
  ASSERT_EQ(run.rc, 0) << run.err;
  const ConvergenceTable table = run_timing_table(run.input, "OL   ML   IL");
  ASSERT_GT(table.rows, 1);
  ASSERT_GE(table.il, table.rows);
  EXPECT_EQ(run.doc["timing"]["outer"].n(), table.rows);
  EXPECT_EQ(run.doc["timing"]["inner"].n(), table.il);
}

// The three-phase Newton drivers count every Newton solve of the call: under 3P-NEWTON the
// Newton count itself, under 3P-NONIDEAL the solves of its outside iterations and of its start.
TEST(RunTiming, ThreePhaseNewtonDriversCountEveryNewtonSolve) {
  const TimedRun newton = timed_run("benzene-drying", "3P-NEWTON");
  ASSERT_EQ(newton.rc, 0) << newton.err;
  EXPECT_GT(newton.doc["timing"]["newton"].n(), 1.0);
  EXPECT_EQ(newton.doc["timing"]["inner"].n(), newton.doc["timing"]["newton"].n());
  const TimedRun local = timed_run("benzene-drying", "3P-NONIDEAL");
  ASSERT_EQ(local.rc, 0) << local.err;
  // At least one Newton iteration an outside iteration, besides the start's.
  EXPECT_GT(local.doc["timing"]["outer"].n(), 1.0);
  EXPECT_GT(local.doc["timing"]["inner"].n(), local.doc["timing"]["outer"].n());
}

// With design specifications every outside iteration's middle loop solves the column once more
// for each design step: the steps of the run are the middle-loop passes less one an iteration.
TEST(RunTiming, InsideOutCountsTheInsideIterationsAndDesignStepsOfTheRun) {
  const TimedRun run = timed_run("benzene-toluene-purity");
  ASSERT_EQ(run.rc, 0) << run.err;
  const std::string& input = run.input;
  const kdx::test::Json& doc = run.doc;
  const ConvergenceTable table = run_timing_table(input, "OL   ML   IL");
  ASSERT_GT(table.ml, table.rows);
  const kdx::test::Json& t = doc["timing"];
  EXPECT_EQ(t["outer"].n(), table.rows);
  EXPECT_EQ(t["inner"].n(), table.il);
  EXPECT_EQ(t["design"].n(), table.ml - table.rows);
}

// NEWTON counts its Newton iterations, the last row of its history's table (from 0).
TEST(RunTiming, NewtonCountsTheNewtonIterationsOfItsHistory) {
  const TimedRun run = timed_run("ethanol-water");
  ASSERT_EQ(run.rc, 0) << run.err;
  const std::string& input = run.input;
  const kdx::test::Json& doc = run.doc;
  const ConvergenceTable table = run_timing_table(input, "Iter     Err/Tol");
  ASSERT_GT(table.last, 1);
  EXPECT_EQ(doc["timing"]["newton"].n(), double(table.last));
  EXPECT_EQ(doc["timing"]["newton"].n(), doc["iterations"].n());
  // The run's total holds the initialisation passes' Newton solves besides the last one.
  EXPECT_GT(doc["timing"]["inner"].n(), doc["timing"]["newton"].n());
  EXPECT_EQ(doc["timing"]["design"].n(), 0.0);
}

// The summary after the run says how long the calculation and the report took.
TEST(RunTiming, TheSummarySaysTheCalculationTime) {
  const std::string input = run_timing_copy("light-hydrocarbons");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int rc = kdx::host::main_command({"run", input});
  const std::string out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(rc, 0);
  const size_t at = out.find("\ncalculation ");
  ASSERT_NE(at, std::string::npos) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
  std::istringstream line(out.substr(at + 13));
  double calc = -1, rep = -1;
  std::string s, comma_report;
  line >> calc >> s >> comma_report >> rep;
  EXPECT_GT(calc, 0.0);
  EXPECT_EQ(s, "s,");
  EXPECT_EQ(comma_report, "report");
  EXPECT_GE(rep, 0.0);
}
