// Inputs that `koldrax check` once passed and `run` then refused with an input status or a
// message naming another cause: each is now refused by the check (or by the file's translation,
// one line naming the key), and `run` ends as the check says, before any calculation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <toml++/toml.h>

#include "engine/host/command.h"
#include "engine/host/input.h"
#include "tests/support/host_run.h"
#include "tests/support/param_name.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAgreeSource = KDX_SOURCE_DIR;

// How a user sees the refusal: the translation's one line (exit 2, the key) or the input
// check's error (exit 1, "ERROR n IN ROUTINE").
enum class Refused { Key, Check };

struct AgreeCase {
  const char* label;
  const char* example;  // the file under examples/ the case edits
  const char* from;     // its text replaced ...
  const char* to;       // ... by this
  Refused by;
  const char* what;  // the key, or the message's "number IN routine"
};

std::ostream& operator<<(std::ostream& o, const AgreeCase& c) { return o << c.label; }

constexpr const char* kBt = "benzene-toluene.toml";
constexpr const char* kWb = "water-butanol.toml";
constexpr const char* kRb = "benzene-toluene-rate-based.toml";
constexpr const char* kTrays = "benzene-toluene-tray-rating.toml";
constexpr const char* kSized = "benzene-toluene-tray-sizing.toml";
constexpr const char* kPacked = "benzene-toluene-packing-rating.toml";
constexpr const char* kNq = "benzene-toluene-nq-curve.toml";

const AgreeCase kAgreeCases[] = {
    // Column specifications below the set-up's limit of 1e-15 (COLSPC).
    {"reflux ratio 0", kBt, "RR = 2.5", "RR = 0.0", Refused::Check, "2 IN COLSPC"},
    {"reflux ratio -1", kBt, "RR = 2.5", "RR = -1.0", Refused::Check, "2 IN COLSPC"},
    {"reflux ratio 1e-300", kBt, "RR = 2.5", "RR = 1e-300", Refused::Check, "2 IN COLSPC"},
    {"distillate 0", kBt, "D = \"50 kmol/hr\"", "D = 0.0", Refused::Check, "4 IN COLSPC"},
    {"distillate -50", kBt, "D = \"50 kmol/hr\"", "D = \"-50 kmol/hr\"", Refused::Check, "4 IN COLSPC"},
    {"distillate 1e-300", kBt, "D = \"50 kmol/hr\"", "D = 1e-300", Refused::Check, "4 IN COLSPC"},
    {"boilup ratio -3", kBt, "RR = 2.5", "BR = -3.0", Refused::Check, "3 IN COLSPC"},
    // A distillate of the whole feed or more leaves no bottoms (the run dried up, -8, at equality).
    {"distillate equal to the feed", kBt, "D = \"50 kmol/hr\"", "D = \"100 kmol/hr\"", Refused::Check,
     "7800 IN UDL03A"},
    {"distillate above the feed", kBt, "D = \"50 kmol/hr\"", "D = \"150 kmol/hr\"", Refused::Check, "7800 IN UDL03A"},
    // Duties of the wrong sign for a condenser and a reboiler (the run dried up, -8).
    {"heat added by the condenser", kBt, "RR = 2.5", "Q1 = \"1e6 W\"", Refused::Key, "COLUMN.COL-SPECS.Q1"},
    {"heat removed by the reboiler", kBt, "RR = 2.5", "QN = \"-1e6 W\"", Refused::Key, "COLUMN.COL-SPECS.QN"},
    // Stage pressures out of the engine's bounds (once "INPUT ERROR - MISSING INFORMATION").
    {"negative stage pressure drop", kBt, "DP-STAGE = \"0.1 psi\"", "DP-STAGE = \"-1e5 Pa\"", Refused::Check,
     "1 IN CHECKP"},
    {"stage pressure drop of 1e10 Pa", kBt, "DP-STAGE = \"0.1 psi\"", "DP-STAGE = \"1e10 Pa\"", Refused::Check,
     "1 IN CHECKP"},
    {"no outside iterations", kBt, "ALGORITHM = \"STANDARD\"", "ALGORITHM = \"STANDARD\"\nMAXOL = 0", Refused::Key,
     "COLUMN.MAXOL"},
    {"negative outside iterations", kBt, "ALGORITHM = \"STANDARD\"", "ALGORITHM = \"STANDARD\"\nMAXOL = -5",
     Refused::Key, "COLUMN.MAXOL"},
    {"outside-loop tolerance 1e30", kBt, "ALGORITHM = \"STANDARD\"", "ALGORITHM = \"STANDARD\"\nTOL-OL = 1e30",
     Refused::Key, "COLUMN.TOL-OL"},
    // The run driver bypasses a feed below the stage after the last (the check passed, the run
    // "reset" it).
    {"feed two stages past the column", kBt, "STAGE = 8,", "STAGE = 17,", Refused::Check, "1450 IN UDL3II"},
    // Ten thousand stages lay out (the store is as large as the machine's memory): what the check
    // finds is the bottoms left on stage 15, with a liquid flowing past it.
    {"ten thousand stages", kBt, "NSTAGE = 15", "NSTAGE = 10000", Refused::Check, "7220 IN ZUDL03"},
    // Three-phase: a range holding no stage, a second liquid of every component.
    {"second-liquid range reversed", kWb, "TRAY1 = 1, TRAY2 = 10", "TRAY1 = 10, TRAY2 = 1", Refused::Check,
     "7670 IN ZUDL03"},
    {"every component a second-liquid key", kWb, "L2-COMPS = [\"WATER\"]",
     "L2-COMPS = [\"WATER\", \"1-BUTANOL\", \"METHANOL\"]", Refused::Check, "7700 IN UDL03Y"},
    // Rate-based sections (each once ended -47 "VANTREL CALCULATIONS FAILED TO CONVERGE").
    {"rate-based diameter 0", kRb, "DIAM = 1.4", "DIAM = 0.0", Refused::Key, "COLUMN.INTERNALS[1].DIAM"},
    {"rate-based diameter negative", kRb, "DIAM = 1.4", "DIAM = -1.4", Refused::Key, "COLUMN.INTERNALS[1].DIAM"},
    {"packed height 0", kRb, "PACK-HT = 6.5", "PACK-HT = 0.0", Refused::Key, "COLUMN.INTERNALS[1].PACK-HT"},
    {"packed height negative", kRb, "PACK-HT = 6.5", "PACK-HT = -6.5", Refused::Key, "COLUMN.INTERNALS[1].PACK-HT"},
    {"area factor 0", kRb, "PACK-HT = 6.5", "PACK-HT = 6.5, AREA-FACTOR = 0.0", Refused::Key,
     "COLUMN.INTERNALS[1].AREA-FACTOR"},
    {"area factor negative", kRb, "PACK-HT = 6.5", "PACK-HT = 6.5, AREA-FACTOR = -1.0", Refused::Key,
     "COLUMN.INTERNALS[1].AREA-FACTOR"},
    {"area factor 1e30", kRb, "PACK-HT = 6.5", "PACK-HT = 6.5, AREA-FACTOR = 1e30", Refused::Key,
     "COLUMN.INTERNALS[1].AREA-FACTOR"},
    {"rate-based tolerance 0", kRb, "CALC-MODE", "RB-TOL = 0.0\nCALC-MODE", Refused::Key, "COLUMN.RB-TOL"},
    {"rate-based tolerance negative", kRb, "CALC-MODE", "RB-TOL = -1e-6\nCALC-MODE", Refused::Key, "COLUMN.RB-TOL"},
    {"no rate-based iterations", kRb, "CALC-MODE", "RB-MAXIT = 0\nCALC-MODE", Refused::Key, "COLUMN.RB-MAXIT"},
    {"one rate-based iteration", kRb, "CALC-MODE", "RB-MAXIT = 1\nCALC-MODE", Refused::Key, "COLUMN.RB-MAXIT"},
    {"user transfer correlation without its routine", kRb, "MTRFC-CORR = \"BRF-85\"", "MTRFC-CORR = \"USER\"",
     Refused::Key, "COLUMN.INTERNALS[1].MTRFC-CORR"},
    // A bubble-cap correlation on sieve trays ended -47 after 26 warnings naming another cause.
    {"bubble-cap correlation on sieve trays", kTrays, "HOLE-AREA = 0.1 },\n]",
     "HOLE-AREA = 0.1, RATE-BASED = \"YES\", MTRFC-CORR = \"HUGHMARK-71\" },\n]\nCALC-MODE = \"RIG-RATE\"",
     Refused::Check, "4030 IN VT_ZUDL3"},
    // NQ curves: a feed limit past the shortest column, more stages below the feed than it
    // has, a stop rule below zero.
    {"NQ feed's lowest stage past the column", kNq, "OBJECTIVE = \"QR\"", "OBJECTIVE = \"QR\"\nFEED-LB-STAGE = 25",
     Refused::Key, "COLUMN.NQ-CURVE[1].FEED-LB-STAGE"},
    {"NQ stages below the feed past the column", kNq, "OBJECTIVE = \"QR\"", "OBJECTIVE = \"QR\"\nBELOW-FEED = 100",
     Refused::Key, "COLUMN.NQ-CURVE[1].BELOW-FEED"},
    {"NQ stop rule negative", kNq, "STOP-TOL = 0.0", "STOP-TOL = -1.0", Refused::Key, "COLUMN.NQ-OPTIONS.STOP-TOL"},
    // Hardware of zero or negative size (sized or rated as its magnitude or a default, status 0).
    {"tray spacing 0", kSized, "TRAY-SPACE = 0.6", "TRAY-SPACE = 0.0", Refused::Key, "COLUMN.INTERNALS[1].TRAY-SPACE"},
    {"tray spacing negative", kSized, "TRAY-SPACE = 0.6", "TRAY-SPACE = -0.6", Refused::Key,
     "COLUMN.INTERNALS[1].TRAY-SPACE"},
    {"least sized diameter negative", kSized, "TRAY-SPACE = 0.6", "TRAY-SPACE = 0.6, MIN-DIAM = -1.0", Refused::Key,
     "COLUMN.INTERNALS[1].MIN-DIAM"},
    {"rated packing diameter 0", kPacked, "DIAM = 1.4", "DIAM = 0.0", Refused::Key, "COLUMN.INTERNALS[1].DIAM"},
    {"rated packing diameter negative", kPacked, "DIAM = 1.4", "DIAM = -1.0", Refused::Key, "COLUMN.INTERNALS[1].DIAM"},
    {"open area of twice the deck", kTrays, "HOLE-AREA = 0.1", "HOLE-AREA = 2.0", Refused::Key,
     "COLUMN.INTERNALS[1].HOLE-AREA"},
    {"hole diameter negative", kTrays, "HOLE-DIAM = 0.0127", "HOLE-DIAM = -0.01", Refused::Key,
     "COLUMN.INTERNALS[1].HOLE-DIAM"},
    {"no tray passes", kTrays, "FLOOD-METH = \"FAIR\"", "FLOOD-METH = \"FAIR\", NPASS = 0", Refused::Key,
     "COLUMN.INTERNALS[1].NPASS"},
};

std::string agree_input(const AgreeCase& c) {
  std::ifstream in(kAgreeSource / "examples" / c.example);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const size_t at = text.find(c.from);
  if (at == std::string::npos) return "";
  text.replace(at, std::string(c.from).size(), c.to);
  return text;
}

struct Said {
  int rc = 0;
  std::string out;
};

Said agree_command(const std::string& command, const fs::path& file) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Said s;
  s.rc = kdx::host::main_command({command, file.string()});
  s.out = testing::internal::GetCapturedStdout();
  s.out += testing::internal::GetCapturedStderr();
  return s;
}

class CheckAndRunAgree : public testing::TestWithParam<AgreeCase> {};

TEST_P(CheckAndRunAgree, TheCheckRefusesWhatTheRunRefusesWithItsCause) {
  const AgreeCase& c = GetParam();
  const std::string text = agree_input(c);
  ASSERT_FALSE(text.empty()) << "the example no longer holds " << c.from;
  const fs::path dir = fs::path(testing::TempDir()) / ("kdx_agree_" + kdx::test::test_name(c.label));
  fs::create_directories(dir);
  const fs::path file = dir / "c.toml";
  std::ofstream(file) << text;

  const Said check = agree_command("check", file), run = agree_command("run", file);
  const bool key = c.by == Refused::Key;
  EXPECT_EQ(check.rc, key ? 2 : 1) << check.out;
  EXPECT_EQ(run.rc, check.rc) << run.out;
  // Both name the cause: the key in one line, or the error with its number and routine.
  const std::string named = key ? std::string(": ") + c.what + ": " : std::string(" ** ERROR ") + c.what + " (LEVEL 1)";
  EXPECT_NE(check.out.find(named), std::string::npos) << check.out;
  EXPECT_NE(run.out.find(named), std::string::npos) << run.out;
  if (!key) {
    EXPECT_NE(check.out.find("input check of block"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(": not passed"), std::string::npos) << check.out;
    // The run stops at the check: no calculation, whose own failure would name another cause.
    EXPECT_NE(run.out.find("is not calculated: its input has errors"), std::string::npos) << run.out;
  }

  // The host's run of the same table stops where the command did.
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse(text), r);
  EXPECT_EQ(r.status, key ? -1 : -2) << r.messages;
  if (key) {
    EXPECT_EQ(r.messages.rfind(c.what, 0), 0u) << r.messages;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CheckAndRunAgree, testing::ValuesIn(kAgreeCases),
                         kdx::test::named_by([](const AgreeCase& c) { return c.label; }));

// The bounds refuse nothing a column can use: the largest outside tolerance, the fewest
// rate-based iterations, a stop rule of 0, the largest area factor and an open area just under
// the deck translate.
TEST(CheckAndRunAgreeBounds, ValuesAtTheBoundsTranslate) {
  struct Edge {
    const char* example;
    const char* from;
    const char* to;
  };
  const Edge edges[] = {
      {kBt, "ALGORITHM = \"STANDARD\"", "ALGORITHM = \"STANDARD\"\nTOL-OL = 1e-3\nMAXOL = 1"},
      {kRb, "CALC-MODE", "RB-MAXIT = 2\nRB-TOL = 1e-8\nCALC-MODE"},
      {kRb, "PACK-HT = 6.5", "PACK-HT = 6.5, AREA-FACTOR = 1e4"},
      {kTrays, "HOLE-AREA = 0.1", "HOLE-AREA = 0.99, NPASS = 1"},
      {kNq, "OBJECTIVE = \"QR\"", "OBJECTIVE = \"QR\"\nFEED-LB-STAGE = 12\nBELOW-FEED = 11"},
      {kBt, "RR = 2.5", "Q1 = \"-1e6 W\""},
  };
  for (const Edge& e : edges) {
    const AgreeCase c{e.to, e.example, e.from, e.to, Refused::Key, ""};
    const std::string text = agree_input(c);
    SCOPED_TRACE(e.to);
    ASSERT_FALSE(text.empty());
    kdx::host::start_engine("", "", false);
    kdx::host::Block b;
    kdx::host::Translation t;
    kdx::host::InputError err;
    EXPECT_TRUE(kdx::host::translate(toml::parse(text), b, t, err)) << err.key << ": " << err.problem;
  }
}

}  // namespace
