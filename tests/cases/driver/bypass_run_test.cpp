// Feeds the run driver itself reports, through `koldrax run`: a feed without flow bypasses the
// block (7060, status -5, a warning: exit 0) and a feed on a stage past the column stops it
// (1450, an error the input check finds first: exit 1, not calculated); a column asks for sizing
// only when its input does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;

namespace {

const char* kBypassRunColumn = R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
TEMP = "95 C"
PRES = "1.2 atm"
MOLE-FLOW = { BENZENE = "50 kmol/hr", TOLUENE = "50 kmol/hr" }
[COLUMN]
NSTAGE = 10
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }]
PRODUCTS = [{ STREAM = "D", STAGE = 1, PHASE = "L" }, { STREAM = "B", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
[COLUMN.COL-SPECS]
RR = 2.0
D = "50 kmol/hr"
)";

struct Outcome {
  int status;
  std::string out;
};

Outcome run_text(const std::string& name, std::string text, const std::string& from, const std::string& to) {
  if (!from.empty()) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  const fs::path dir = fs::path(testing::TempDir()) / "kdx_bypass";
  fs::create_directories(dir);
  const fs::path p = dir / (name + ".toml");
  std::ofstream(p) << text;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = kdx::host::main_command({"run", p.string()});
  Outcome r{rc, testing::internal::GetCapturedStdout()};
  testing::internal::GetCapturedStderr();
  return r;
}

const kdx::dms::Message* find(kdx::Int number, const std::string& routine) {
  for (const auto& m : kdx::dms::messages())
    if (m.number == number && m.routine == routine) return &m;
  return nullptr;
}

TEST(BypassRun, FeedWithoutFlowIsTheRunsOwnFinding) {
  Outcome r = run_text("zero", kBypassRunColumn, R"(MOLE-FLOW = { BENZENE = "50 kmol/hr", TOLUENE = "50 kmol/hr" })",
                   "MOLE-FLOW = { BENZENE = 0.0, TOLUENE = 0.0 }");
  const kdx::dms::Message* m = find(7060, "UDL3II");
  ASSERT_NE(m, nullptr) << r.out;
  EXPECT_EQ(m->level, 3);
  EXPECT_EQ(m->lines.at(0), "      ZERO FEED - BLOCK BYPASSED.");
  EXPECT_NE(r.out.find("status -5"), std::string::npos) << r.out;
  // The status map calls a zero feed a warning: the run ends, but does not fail.
  EXPECT_EQ(r.status, 0) << r.out;
  // The same feed given by fractions of a zero total.
  run_text("zero-frac", kBypassRunColumn, R"(MOLE-FLOW = { BENZENE = "50 kmol/hr", TOLUENE = "50 kmol/hr" })",
           "TOTAL-FLOW = 0.0\nMOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }");
  EXPECT_NE(find(7060, "UDL3II"), nullptr);
}

TEST(BypassRun, FeedPastTheColumnIsTheRunsOwnFinding) {
  Outcome r = run_text("past", kBypassRunColumn, "STAGE = 5 }", "STAGE = 12 }");
  const kdx::dms::Message* m = find(1450, "UDL3II");
  ASSERT_NE(m, nullptr) << r.out;
  EXPECT_EQ(m->level, 1);
  EXPECT_NE(m->lines.at(0).find("(          12) WHICH IS GREATER"), std::string::npos);
  EXPECT_NE(m->lines.at(1).find("(          10). BLOCK BYPASSED."), std::string::npos);
  // The input check gives the driver's finding: the run stops there, before the calculation.
  EXPECT_NE(r.out.find("is not calculated: its input has errors"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
}

// A column whose targets cannot be met (a distillate above the whole feed) fails in its set-up;
// the flowsheet still gets its products, from a flash of the composite feed, and they carry out
// exactly the mass that came in. `koldrax check` refuses the column first (the same 7800), so
// the block is calculated here as an engine that goes on past its check would.
TEST(BypassRun, FailedSetUpFillsTheProductsWithTheFeedsMass) {
  std::string text = kBypassRunColumn;
  text.replace(text.find(R"(D = "50 kmol/hr")"), 16, R"(D = "150 kmol/hr")");
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation t;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(toml::parse(text), b, t, err) && kdx::host::prepare_feeds(b, t, err)) << err.key;
  EXPECT_GE(kdx::host::check(b), 1);
  ASSERT_NE(find(7800, "UDL03A"), nullptr);
  kdx::host::calculate(b);
  EXPECT_EQ(b.blkctl[4], kdx::kInconsistentSetup);
  const kdx::uu::Balance& bal = kdx::uu::last_balance();
  ASSERT_TRUE(bal.checked);
  const double feed = 50.0 / 3600.0 * (78.11 + 92.14);  // kg/s of the equimolar feed
  EXPECT_NEAR(bal.in, feed, 1e-3 * feed);
  EXPECT_NEAR(bal.out, bal.in, 1e-9 * bal.in);
}

// A design specification on the distillate's purity moves the reflux ratio in the middle loop:
// the report's calculated purity is the column's own and above what the given reflux alone makes
// (the specification and variable lists lie far into the input vector, where the driver must
// still find them).
TEST(BypassRun, PuritySpecificationMovesTheReflux) {
  std::ifstream f(std::string(KDX_SOURCE_DIR) + "/examples/benzene-toluene.toml");
  std::stringstream text;
  text << f.rdbuf();
  const std::string spec = text.str() + R"(
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.995
COMPS = ["BENZENE"]
STREAMS = ["DIST"]
[[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 1.0
UB = 10.0
)";
  Outcome r = run_text("purity", spec, "", "");
  // The report file the run names.
  const auto at = r.out.find("report: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::ifstream rf(r.out.substr(at + 8, r.out.find('\n', at) - at - 8));
  std::stringstream rep;
  rep << rf.rdbuf();
  const std::string report = rep.str();
  const auto row = report.find("MOLE-FRAC     STREAMS: DIST");
  ASSERT_NE(row, std::string::npos) << report;
  std::istringstream line(report.substr(row + 27, report.find('\n', row) - row - 27));
  double target = 0, q = -1;
  line >> target >> q;
  EXPECT_EQ(target, 0.995);
  // The file's reflux ratio of 2.5 alone gives 0.9821 benzene overhead.
  EXPECT_GT(q, 0.985) << report.substr(row, 80);
  EXPECT_LT(q, 1.0);
}

// Sizing and rating run only when the input asks for them: a three-phase column without
// HYDRAULIC or tray and packing sections does not ask, and so cannot end with the sizing error.
TEST(BypassRun, SizingOnlyWhenAskedFor) {
  const std::string three = R"(NSTAGE = 10
ALGORITHM = "3-PHASE")";
  Outcome r = run_text("three", kBypassRunColumn, "NSTAGE = 10", three);
  EXPECT_FALSE(KDXR_KDXRC8.on(kdx::kdxrc8::SIZING));
  EXPECT_EQ(r.out.find("SIZING/RATING"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("status -22"), std::string::npos) << r.out;
  run_text("three-hyd", kBypassRunColumn, "NSTAGE = 10", three + "\nHYDRAULIC = \"YES\"");
  EXPECT_TRUE(KDXR_KDXRC8.on(kdx::kdxrc8::SIZING));
}

}  // namespace
