// The stage pressures as unknowns of the open system at the user's request (`koldrax eo
// --stage-pressures`): every stage pressure is an unknown, tied by the pressure profile's rows to
// the pressures of its sections' ends and the sections' drops, and the open solve lands on the
// closed column whatever way the input gives the profile. The user's swaps of what the flowsheet
// holds (`--free`, `--hold`) let a bottom pressure stand in for the top one. The profile form
// (`--profile`, or the block's flag file): the top pressure and the drops are the only pressure
// unknowns, refused where the input gives the profile as sections' drops (PDROP-SEC), whose closed
// run puts every stage at the top pressure plus the drops above it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "engine/host/command.h"
#include "tests/support/command_json.h"
#include "tests/support/json.h"

namespace {

namespace fs = std::filesystem;

const fs::path kStagePressureSource = KDX_SOURCE_DIR;
constexpr double kAtm = 101325.0;
constexpr double kPsi = 6894.757293168;

// A column (the benzene-toluene splitter of 15 stages unless said) with its pressure profile given
// one way or another; `tight` converges it to 1e-9.
struct Profile {
  const char* label;
  std::vector<std::pair<int, double>> given;  // (stage, atm)
  const char* drop_key = nullptr;             // DP-STAGE, DP-COL, or none
  const char* drop = nullptr;
  const char* condenser_drop = nullptr;       // DP-COND
  int sections = 0;                           // the sections the profile has
  const char* example = "examples/benzene-toluene.toml";
  // The bubble-point example's target on the bottoms (387.4 K) in place of the distillate.
  bool bottoms_bubble_point = false;
  const char* pdrop_sec = nullptr;  // the sections' drops (PDROP-SEC), as the file writes them
};

// Sections of the splitter: the condenser's drop, then the rectifying and stripping sections'
// drops, over each section (2, 6 and 14 kPa) or per stage (2 and 0.5 kPa).
const char* kSectionDrops = R"([{ STAGE1 = 2, STAGE2 = 2, PDROP = "2 kPa" }, { STAGE1 = 3, STAGE2 = 8, PDROP = "6 kPa" },
                                { STAGE1 = 9, STAGE2 = 15, PDROP = "14 kPa" }])";
const char* kSectionStageDrops = R"([{ STAGE1 = 2, STAGE2 = 2, DP-STAGE = "2 kPa" },
                                     { STAGE1 = 3, STAGE2 = 15, DP-STAGE = "0.5 kPa" }])";

std::string stage_pressure_copy(const Profile& p, bool tight, double top_pa = 0.0) {
  toml::table t = toml::parse_file((kStagePressureSource / p.example).string());
  toml::table& col = *t["COLUMN"].as_table();
  col.erase("DP-STAGE");
  toml::array given;
  for (const auto& [stage, atm] : p.given) {
    // (a top pressure in place of the profile's, in N/m2)
    if (stage == 1 && top_pa > 0.0) given.push_back(toml::table{{"STAGE", stage}, {"PRES", top_pa}});
    else given.push_back(toml::table{{"STAGE", stage}, {"PRES", std::to_string(atm) + " atm"}});
  }
  col.insert_or_assign("P-SPEC", std::move(given));
  if (p.drop_key != nullptr) col.insert_or_assign(p.drop_key, p.drop);
  if (p.condenser_drop != nullptr) col.insert_or_assign("DP-COND", p.condenser_drop);
  if (p.pdrop_sec != nullptr) col.insert_or_assign("PDROP-SEC", *toml::parse(std::string("S = ") + p.pdrop_sec)["S"].as_array());
  if (p.bottoms_bubble_point) {
    toml::table& spec = *col["SPEC"][0].as_table();
    spec.insert_or_assign("STREAMS", toml::array{"BTMS"}), spec.insert_or_assign("VALUE", "387.4 K");
  }
  if (tight) col.insert_or_assign("TOL-OL", 1e-9);
  if (tight && col["CALC-MODE"].value_or(std::string()) == "RIG-RATE") col.insert_or_assign("RB-TOL", 1e-9);
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path out = fs::path(dir ? dir : "/tmp") /
                       (std::string(tight ? "eo-sp-tight-" : "eo-sp-") + p.label + (top_pa > 0.0 ? "-top" : "") + ".toml");
  std::ofstream(out) << t;
  return out.string();
}

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The section ends a PDROP_SEC name gives ("...PDROP_SEC_a_b").
std::pair<int, int> section_ends(const std::string& name) {
  const size_t at = name.rfind("PDROP_SEC_") + 10, mid = name.find('_', at);
  return {std::stoi(name.substr(at, mid - at)), std::stoi(name.substr(mid + 1))};
}

// The open solve of profile p with the pressure unknowns flag asks for, and the closed run at
// the tight tolerance: both must end 0, the open one with its residuals at round-off.
void open_and_closed_profile(const Profile& p, const char* flag, kdx::test::Json& eo, kdx::test::Json& run) {
  int rc = 0, rc_run = 0;
  eo = kdx::test::command_json({"eo", "--json", flag, stage_pressure_copy(p, false)}, rc);
  run = kdx::test::command_json({"run", "--json", stage_pressure_copy(p, true)}, rc_run);
  ASSERT_EQ(rc_run, 0);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  EXPECT_EQ(eo["status"].n(), 0);
  EXPECT_LE(eo["residual_norm"].n(), 1e-9);
}

class EoStagePressures : public ::testing::TestWithParam<Profile> {};

// Every way of giving the profile: the open system's pressure rows (one a stage, one a section
// end) are as many as its dimensions count, the stages between a section's ends lie on the
// straight line, the stages the input gives hold their pressures, and the solved column is the
// closed one.
TEST_P(EoStagePressures, EveryProfileLandsOnTheClosedColumn) {
  const Profile& p = GetParam();
  kdx::test::Json eo, run;
  ASSERT_NO_FATAL_FAILURE(open_and_closed_profile(p, "--stage-pressures", eo, run));
  const auto& open = eo["results"]["stages"].arr;
  const auto& closed = run["stages"].arr;
  const int nstg = int(closed.size());
  ASSERT_EQ(open.size(), closed.size());

  // The profile's unknowns: a pressure a stage, one a section end, a drop a section. The top
  // pressure and the drops are held, or, where the input gives stages' pressures alone, those.
  int pres = 0, ends = 0, rows = 0;
  std::vector<std::pair<int, int>> sections;
  const bool listed = p.drop_key == nullptr && p.condenser_drop == nullptr && p.pdrop_sec == nullptr;
  for (const auto& v : eo["variables"].arr) {
    const std::string& n = v["name"].str;
    if (has(n, ".BLK.PRES_")) ++pres;
    if (has(n, ".PSPEC_")) {
      ++ends;
      EXPECT_EQ(v["held"].b, listed || (has(n, ".PSPEC_1") && n.size() == n.rfind("PSPEC_1") + 7)) << n;
    }
    if (has(n, ".PDROP_SEC_")) {
      sections.push_back(section_ends(n));
      EXPECT_EQ(v["held"].b, !listed) << n;
    }
  }
  for (const auto& e : eo["equations"].arr) rows += has(e["name"].str, ".PSPEC_") || has(e["name"].str, ".PDROP_SEC_");
  EXPECT_EQ(pres, nstg);
  EXPECT_EQ(int(sections.size()), p.sections);
  EXPECT_EQ(ends, p.sections + 1);
  EXPECT_EQ(rows, nstg + p.sections);

  for (int j = 0; j < nstg; ++j) {
    EXPECT_NEAR(open[size_t(j)]["P"].n(), closed[size_t(j)]["P"].n(), 1e-6 * kAtm) << "stage " << j + 1;
    EXPECT_NEAR(open[size_t(j)]["T"].n(), closed[size_t(j)]["T"].n(), 1e-6) << "stage " << j + 1;
  }
  auto P = [&](int stage) { return open[size_t(stage - 1)]["P"].n(); };
  for (const auto& [stage, atm] : p.given) EXPECT_NEAR(P(stage), atm * kAtm, 1e-6 * kAtm) << "stage " << stage;
  for (const auto& [a, b] : sections)
    for (int j = a + 1; j < b; ++j)
      EXPECT_NEAR(P(j), P(a) + (P(b) - P(a)) * double(j - a) / double(b - a), 1e-9 * kAtm) << "stage " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, EoStagePressures,
    ::testing::Values(
        Profile{.label = "TopAndStageDrop", .given = {{1, 1.0}}, .drop_key = "DP-STAGE", .drop = "0.1 psi", .sections = 1},
        // Stage 2 at the condenser's drop below the top: a section of its own.
        Profile{.label = "CondenserDrop", .given = {{1, 1.0}}, .drop_key = "DP-STAGE", .drop = "0.1 psi",
                .condenser_drop = "0.05 atm", .sections = 2},
        Profile{.label = "ColumnDrop", .given = {{1, 1.0}}, .drop_key = "DP-COL", .drop = "0.2 atm", .sections = 1},
        // The pressures of three stages, none between: the sections end at them.
        Profile{.label = "ThreeStages", .given = {{1, 1.0}, {8, 1.04}, {15, 1.1}}, .sections = 2},
        Profile{.label = "TopAlone", .given = {{1, 1.0}}, .sections = 1},
        // The drops of sections below the top, over each section and per stage: a segment each.
        Profile{.label = "SectionDrops", .given = {{1, 1.0}}, .sections = 3, .pdrop_sec = kSectionDrops},
        Profile{.label = "SectionStageDrops", .given = {{1, 1.0}}, .sections = 2, .pdrop_sec = kSectionStageDrops},
        // The three-phase system (3-PHASE, water and butanol on 10 stages) and the rate-based one.
        Profile{.label = "ThreePhaseThreeStages", .given = {{1, 1.0}, {5, 1.04}, {10, 1.1}}, .sections = 2,
                .example = "examples/water-butanol.toml"},
        Profile{.label = "RateBasedThreeStages", .given = {{1, 1.0}, {8, 1.04}, {15, 1.1}}, .sections = 2,
                .example = "examples/benzene-toluene-rate-based.toml"}),
    [](const ::testing::TestParamInfo<Profile>& i) { return std::string(i.param.label); });

// The bottom pressure held in place of the top one (a column whose bottoms go to a unit that sets
// its pressure): the top pressure follows, by the stage drop the input gives (every stage moved
// by as much) or by the drops the valve trays' hydraulics give at the new loads, and the solved
// column is the closed one run at that top pressure. Or in place of the drop: the top stays.
struct BottomHeld {
  Profile column;
  double bottom_atm;
  const char* freed;
  double top;  // N/m2 the top pressure must come to; 0: the trays' hydraulics decide
  const char* closed_drop = nullptr;  // the column drop (DP-COL) of the closed run, where freed
};

class EoStagePressureSwap : public ::testing::TestWithParam<BottomHeld> {};

TEST_P(EoStagePressureSwap, ABottomPressureHeldInPlaceOfTheTop) {
  const BottomHeld& c = GetParam();
  int rc = 0, rc_run = 0;
  const kdx::test::Json eo = kdx::test::command_json(
      {"eo", "--json", "--stage-pressures", "--free", c.freed, "--hold",
       "BT.SPC.PSPEC_15=" + std::to_string(c.bottom_atm) + " atm", stage_pressure_copy(c.column, false)},
      rc);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  const auto& open = eo["results"]["stages"].arr;
  ASSERT_EQ(open.size(), 15u);
  const double top = open[0]["P"].n();
  EXPECT_NEAR(open[14]["P"].n(), c.bottom_atm * kAtm, 1e-6);
  if (c.top > 0.0) {
    EXPECT_NEAR(top, c.top, 1e-6);
  } else {
    EXPECT_LT(top, open[14]["P"].n());
  }
  for (const auto& v : eo["variables"].arr) {
    const std::string& n = v["name"].str;
    if (n.size() >= std::strlen(c.freed) && n.compare(n.size() - std::strlen(c.freed), std::string::npos, c.freed) == 0) {
      EXPECT_FALSE(v["held"].b) << n;
    }
    if (has(v["name"].str, ".PSPEC_15")) {
      EXPECT_TRUE(v["held"].b);
    }
  }
  Profile as_closed = c.column;
  if (c.closed_drop != nullptr) as_closed.drop_key = "DP-COL", as_closed.drop = c.closed_drop;
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", stage_pressure_copy(as_closed, true, top)}, rc_run);
  ASSERT_EQ(rc_run, 0);
  const auto& closed = run["stages"].arr;
  ASSERT_EQ(closed.size(), open.size());
  for (size_t j = 0; j < open.size(); ++j) {
    EXPECT_NEAR(open[j]["P"].n(), closed[j]["P"].n(), 1e-4) << "stage " << j + 1;
    EXPECT_NEAR(open[j]["T"].n(), closed[j]["T"].n(), 1e-6) << "stage " << j + 1;
  }
  for (const char* d : {"condenser", "reboiler"})
    EXPECT_NEAR(eo["results"]["duties"][d].n(), run["duties"][d].n(), 1e-7 * std::fabs(run["duties"][d].n())) << d;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, EoStagePressureSwap,
    ::testing::Values(BottomHeld{Profile{.label = "BottomHeldStageDrop", .given = {{1, 1.0}}, .drop_key = "DP-STAGE",
                                         .drop = "0.1 psi", .sections = 1},
                                 1.1, "SPC.PSPEC_1", 1.1 * kAtm - 14.0 * 0.1 * kPsi},
                      // The drop freed instead: the top stays at its atmosphere.
                      BottomHeld{Profile{.label = "DropFreed", .given = {{1, 1.0}}, .drop_key = "DP-STAGE",
                                         .drop = "0.1 psi", .sections = 1},
                                 1.2, "BT.SPC.PDROP_SEC_1_15", kAtm, "0.2 atm"},
                      BottomHeld{Profile{.label = "BottomHeldValveTrays", .given = {{1, 1.0}}, .drop_key = "DP-STAGE",
                                         .drop = "0.1 psi", .sections = 14,
                                         .example = "examples/benzene-toluene-valve-trays.toml"},
                                 1.2, "SPC.PSPEC_1", 0.0}),
    [](const ::testing::TestParamInfo<BottomHeld>& i) { return std::string(i.param.column.label); });

// The condenser's temperature held in place of the top pressure (a column whose pressure floats
// on what its cooling water gives): the top pressure is the one at which the closed column's
// condenser runs at that temperature.
TEST(EoStagePressureSwaps, ACondenserTemperatureSetsTheTopPressure) {
  const Profile p{.label = "CondenserTemperature", .given = {{1, 1.0}}, .drop_key = "DP-STAGE", .drop = "0.1 psi",
                  .sections = 1};
  int rc = 0, rc_run = 0;
  const kdx::test::Json eo = kdx::test::command_json(
      {"eo", "--json", "--stage-pressures", "--free", "BT.SPC.PSPEC_1", "--hold", "BT.BLK.TEMP_1=85 C",
       stage_pressure_copy(p, false)},
      rc);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  const auto& open = eo["results"]["stages"].arr;
  ASSERT_EQ(open.size(), 15u);
  EXPECT_NEAR(open[0]["T"].n(), 358.15, 1e-9);
  // Benzene boils at 80.1 C under an atmosphere: the nearly pure benzene above is under more.
  const double top = open[0]["P"].n();
  EXPECT_GT(top, 1.05 * kAtm);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", stage_pressure_copy(p, true, top)}, rc_run);
  ASSERT_EQ(rc_run, 0);
  const auto& closed = run["stages"].arr;
  ASSERT_EQ(closed.size(), open.size());
  for (size_t j = 0; j < open.size(); ++j) EXPECT_NEAR(open[j]["T"].n(), closed[j]["T"].n(), 1e-6) << "stage " << j + 1;
}

// Swaps the open system cannot take end the command with a failure that names them, and report
// no column.
TEST(EoStagePressureSwaps, SwapsTheSystemCannotTakeAreRefused) {
  const Profile p{.label = "Refused", .given = {{1, 1.0}}, .drop_key = "DP-STAGE", .drop = "0.1 psi", .sections = 1};
  const std::string file = stage_pressure_copy(p, false);
  const struct {
    std::vector<std::string> swap;
    const char* said;
  } cases[] = {
      // The top pressure is no unknown without the stage pressures.
      {{"--free", "BT.SPC.PSPEC_1"}, "no unknown named BT.SPC.PSPEC_1"},
      {{"--stage-pressures", "--free", "BT.FEED.STR.PRES"}, "belongs to an inlet stream"},
      {{"--stage-pressures", "--free", "BT.SPC.PSPEC_15"}, "not held by the flowsheet"},
      {{"--stage-pressures", "--hold", "BT.SPC.PSPEC_1=1.1 kmol/hr"}, "unit"},
      // Freed with nothing held in its place: one unknown more than the rows.
      {{"--stage-pressures", "--free", "BT.SPC.PSPEC_1"}, "not square"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"eo", "--json"};
    args.insert(args.end(), c.swap.begin(), c.swap.end());
    args.push_back(file);
    int rc = 0;
    const kdx::test::Json eo = kdx::test::command_json(args, rc);
    EXPECT_EQ(rc, 1) << c.said;
    EXPECT_LT(eo["status"].n(), 0) << c.said;
    EXPECT_NE(eo["message"].str.find(c.said), std::string::npos) << eo["message"].str;
    EXPECT_EQ(eo["results"].kind, kdx::test::Json::Null) << c.said;
  }
}

// The profile form: the top pressure and the drops the input gives (the condenser's, a stage's or
// the column's) are the pressure unknowns, held at the closed column's values; no stage pressure
// is an unknown of its own and no profile row is written; the open solve lands on the closed
// column.
class EoProfileUnknowns : public ::testing::TestWithParam<Profile> {};

TEST_P(EoProfileUnknowns, HeldAtTheColumnsValuesTheyLandOnTheClosedColumn) {
  const Profile& p = GetParam();
  kdx::test::Json eo, run;
  ASSERT_NO_FATAL_FAILURE(open_and_closed_profile(p, "--profile", eo, run));
  std::map<std::string, bool> unknowns;  // the pressure unknowns, and whether held
  for (const auto& v : eo["variables"].arr) {
    const std::string& n = v["name"].str;
    EXPECT_FALSE(has(n, ".BLK.PRES_") || has(n, ".PSPEC_") || has(n, ".PDROP_SEC_")) << n;
    if (has(n, ".SPC.PRESSURE_1") || has(n, ".SPC.PDROP_")) unknowns[n.substr(n.rfind('.') + 1)] = v["held"].b;
  }
  for (const auto& e : eo["equations"].arr) EXPECT_FALSE(has(e["name"].str, ".PSPEC_") || has(e["name"].str, ".PDROP_SEC_"));
  std::map<std::string, bool> expected{{"PRESSURE_1", true}};
  if (p.condenser_drop != nullptr) expected["PDROP_COND"] = true;
  expected[p.drop_key != nullptr && std::string(p.drop_key) == "DP-STAGE" ? "PDROP_STAG" : "PDROP_COL"] = true;
  EXPECT_EQ(unknowns, expected);
  const auto& open = eo["results"]["stages"].arr;
  const auto& closed = run["stages"].arr;
  ASSERT_EQ(open.size(), closed.size());
  for (size_t j = 0; j < open.size(); ++j) {
    EXPECT_NEAR(open[j]["P"].n(), closed[j]["P"].n(), 1e-6 * kAtm) << "stage " << j + 1;
    EXPECT_NEAR(open[j]["T"].n(), closed[j]["T"].n(), 1e-6) << "stage " << j + 1;
  }
  for (const char* d : {"condenser", "reboiler"})
    EXPECT_NEAR(eo["results"]["duties"][d].n(), run["duties"][d].n(), 1e-7 * std::fabs(run["duties"][d].n())) << d;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, EoProfileUnknowns,
    ::testing::Values(
        Profile{.label = "ProfileStageDrop", .given = {{1, 1.0}}, .drop_key = "DP-STAGE", .drop = "0.1 psi", .sections = 1},
        Profile{.label = "ProfileCondenserDrop", .given = {{1, 1.0}}, .drop_key = "DP-STAGE", .drop = "0.1 psi",
                .condenser_drop = "0.05 atm", .sections = 2},
        // A column's drop over the stages below the top, and below the condenser's drop.
        Profile{.label = "ProfileColumnDrop", .given = {{1, 1.0}}, .drop_key = "DP-COL", .drop = "0.2 atm", .sections = 1},
        Profile{.label = "ProfileCondenserAndColumnDrops", .given = {{1, 1.0}}, .drop_key = "DP-COL", .drop = "0.2 atm",
                .condenser_drop = "0.05 atm", .sections = 2},
        // No drop: the column's drop an unknown at 0.
        Profile{.label = "ProfileTopAlone", .given = {{1, 1.0}}, .sections = 1},
        // The three-phase system: no condenser drop stored, and a column's drop beside none.
        Profile{.label = "ThreePhaseProfileTopAlone", .given = {{1, 1.0}}, .sections = 1,
                .example = "examples/water-butanol.toml"},
        Profile{.label = "ThreePhaseProfileColumnDrop", .given = {{1, 1.0}}, .drop_key = "DP-COL", .drop = "0.2 atm",
                .sections = 1, .example = "examples/water-butanol.toml"}),
    [](const ::testing::TestParamInfo<Profile>& i) { return std::string(i.param.label); });

// The condenser's temperature held in place of the top pressure in the profile form: the top
// pressure comes to the one at which the closed column's condenser runs at that temperature, every
// stage below it by the drop the input gives.
TEST(EoProfileSwaps, ACondenserTemperatureSetsTheTopPressure) {
  const Profile p{.label = "ProfileCondenserTemperature", .given = {{1, 1.0}}, .drop_key = "DP-STAGE",
                  .drop = "0.1 psi", .sections = 1};
  int rc = 0, rc_run = 0;
  const kdx::test::Json eo = kdx::test::command_json(
      {"eo", "--json", "--profile", "--free", "BT.SPC.PRESSURE_1", "--hold", "BT.BLK.TEMP_1=85 C",
       stage_pressure_copy(p, false)},
      rc);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  const auto& open = eo["results"]["stages"].arr;
  ASSERT_EQ(open.size(), 15u);
  EXPECT_NEAR(open[0]["T"].n(), 358.15, 1e-9);
  const double top = open[0]["P"].n();
  EXPECT_GT(top, 1.05 * kAtm);
  for (size_t j = 1; j < open.size(); ++j) EXPECT_NEAR(open[j]["P"].n() - open[j - 1]["P"].n(), 0.1 * kPsi, 1e-6);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", stage_pressure_copy(p, true, top)}, rc_run);
  ASSERT_EQ(rc_run, 0);
  const auto& closed = run["stages"].arr;
  ASSERT_EQ(closed.size(), open.size());
  for (size_t j = 0; j < open.size(); ++j) EXPECT_NEAR(open[j]["T"].n(), closed[j]["T"].n(), 1e-6) << "stage " << j + 1;
}

// A property target in the profile form: the top pressure the flowsheet raises moves every stage
// along the line, and the reflux ratio moves with it to keep the bottoms at their bubble point;
// the open solve lands on the closed column run at that top pressure.
TEST(EoProfileSwaps, ARaisedTopPressureKeepsAPropertyTarget) {
  const Profile p{.label = "ProfileBottomsBubblePoint", .given = {{1, 1.0}}, .drop_key = "DP-STAGE", .drop = "0.1 psi",
                  .condenser_drop = "0.05 atm", .sections = 2, .example = "examples/benzene-toluene-bubble-point.toml",
                  .bottoms_bubble_point = true};
  int rc = 0, rc_run = 0;
  const kdx::test::Json eo = kdx::test::command_json(
      {"eo", "--json", "--profile", "--hold", "BT.SPC.PRESSURE_1=1.02 atm", stage_pressure_copy(p, false)}, rc);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", stage_pressure_copy(p, true, 1.02 * kAtm)}, rc_run);
  ASSERT_EQ(rc_run, 0);
  const auto& open = eo["results"]["stages"].arr;
  const auto& closed = run["stages"].arr;
  ASSERT_EQ(open.size(), closed.size());
  EXPECT_NEAR(open[0]["P"].n(), 1.02 * kAtm, 1e-6);
  EXPECT_NEAR(open.back()["T"].n(), 387.4, 1e-6);
  for (size_t j = 0; j < open.size(); ++j) {
    EXPECT_NEAR(open[j]["P"].n(), closed[j]["P"].n(), 1e-6) << "stage " << j + 1;
    EXPECT_NEAR(open[j]["T"].n(), closed[j]["T"].n(), 1e-6) << "stage " << j + 1;
  }
  for (const char* d : {"condenser", "reboiler"})
    EXPECT_NEAR(eo["results"]["duties"][d].n(), run["duties"][d].n(), 1e-7 * std::fabs(run["duties"][d].n())) << d;
}

// Where the trays set the stage pressures, every stage pressure is an unknown of its own: the
// profile form's top pressure and drops beside them would enter no row (a flowsheet moving one
// would move nothing), so the command refuses the option by name and no column is reported.
// Asking for both forms at once is a usage error.
TEST(EoProfileSwaps, TheProfileFormBesideStagePressuresIsRefused) {
  int rc = 0;
  const std::string trays = (kStagePressureSource / "examples/benzene-toluene-valve-trays.toml").string();
  const kdx::test::Json refused = kdx::test::command_json({"eo", "--json", "--profile", trays}, rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(refused["status"].n(), -1);
  EXPECT_NE(refused["message"].str.find("P-UPDATE"), std::string::npos) << refused["message"].str;
  EXPECT_NE(refused["message"].str.find("(--profile)"), std::string::npos) << refused["message"].str;
  EXPECT_EQ(refused["message"].str.find("NOT BUILT YET"), std::string::npos) << refused["message"].str;
  EXPECT_EQ(refused["results"].kind, kdx::test::Json::Null);

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  rc = kdx::host::main_command({"eo", "--stage-pressures", "--profile", trays});
  ::testing::internal::GetCapturedStdout();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 2);
  EXPECT_NE(said.find("--profile"), std::string::npos) << said;
}

// The block's specification flag file beside the input (BLOCKID.KOLDRAX.SPC) sets the flags in
// place of the option words: the top pressure and the stage drop as the unknowns, as --profile
// gives them. A profile given by several stages' pressures without a drop is no line from the
// top: the profile form is refused by name before the system is opened, pointing to the stage
// pressures, and no column is reported.
TEST(EoProfileSwaps, TheFlagFileAsksForTheProfileUnknowns) {
  const Profile p{.label = "ProfileFlagFile", .given = {{1, 1.0}}, .drop_key = "DP-STAGE", .drop = "0.1 psi",
                  .sections = 1};
  // (a folder of its own: other tests' block BT must not find the flag file)
  const fs::path dir = fs::path(stage_pressure_copy(p, false)).parent_path() / "eo-profile-flag-file";
  fs::create_directories(dir);
  const std::string file = (dir / "column.toml").string();
  fs::copy_file(stage_pressure_copy(p, false), file, fs::copy_options::overwrite_existing);
  const fs::path flags = dir / "BT.KOLDRAX.SPC";
  {
    std::ofstream f(flags);
    f << "SPECIFICATION FLAGS OF BLOCK BT\n";
    for (int flag = 1; flag <= 20; ++flag) f << (flag == 1 || flag == 3 ? "TRUE " : "FALSE") << "\n";
  }
  int rc = 0;
  const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", file}, rc);
  fs::remove_all(dir);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  std::vector<std::string> pressure;
  for (const auto& v : eo["variables"].arr)
    if (has(v["name"].str, ".SPC.P")) pressure.push_back(v["name"].str);
  EXPECT_EQ(pressure, (std::vector<std::string>{"BT.SPC.PRESSURE_1", "BT.SPC.PDROP_STAG"}));

  const Profile listed{.label = "ProfileThreeStages", .given = {{1, 1.0}, {8, 1.04}, {15, 1.1}}, .sections = 2};
  const kdx::test::Json refused = kdx::test::command_json({"eo", "--json", "--profile", stage_pressure_copy(listed, false)}, rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(refused["status"].n(), -1);
  EXPECT_NE(refused["message"].str.find("(P-SPEC) without a drop"), std::string::npos) << refused["message"].str;
  EXPECT_NE(refused["message"].str.find("--stage-pressures"), std::string::npos) << refused["message"].str;
  EXPECT_EQ(refused["results"].kind, kdx::test::Json::Null);
}


// The closed run of a column whose profile is its sections' drops below the top pressure: every
// stage pressure is the top's plus the drops of the stages above it down to it (a section's drop
// over its stages shared evenly among them), the column converges with its balances closed, and
// the report's profile echo lists the sections with their drops.
TEST(PressureSections, StagePressuresAreTheTopsPlusTheDropsAndTheReportListsThem) {
  const struct {
    Profile p;
    std::vector<double> drop;  // N/m2 onto stages 2 to 15
    std::vector<std::string> echo;
  } cases[] = {
      {{.label = "ClosedSectionDrops", .given = {{1, 1.0}}, .pdrop_sec = kSectionDrops},
       {2000, 1000, 1000, 1000, 1000, 1000, 1000, 2000, 2000, 2000, 2000, 2000, 2000, 2000},
       {"    PDROP         SEGMENT   2  2 PDROP, N/SQM ", "                            3  8 ",
        "                            9 15 "}},
      {{.label = "ClosedSectionStageDrops", .given = {{1, 1.0}}, .pdrop_sec = kSectionStageDrops},
       {2000, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500},
       {"    PDROP         SEGMENT   2  2 PDROP, N/SQM ", "                            3 15 "}},
  };
  for (const auto& c : cases) {
    const std::string file = stage_pressure_copy(c.p, true);
    int rc = 0;
    const kdx::test::Json run = kdx::test::command_json({"run", "--json", file}, rc);
    ASSERT_EQ(rc, 0) << c.p.label << run["message"].str;
    EXPECT_EQ(run["status"].n(), 0) << c.p.label;
    EXPECT_TRUE(run["audit"]["passed"].b) << c.p.label;
    const auto& st = run["stages"].arr;
    ASSERT_EQ(st.size(), 15u);
    double p = kAtm;
    EXPECT_NEAR(st[0]["P"].n(), p, 1e-9 * kAtm);
    for (size_t j = 1; j < st.size(); ++j) EXPECT_NEAR(st[j]["P"].n(), p += c.drop[j - 1], 1e-9 * kAtm) << c.p.label << " stage " << j + 1;
    // The balances of the column: each component's moles, and the energy with the two duties.
    double in[2] = {}, out[2] = {}, h = run["duties"]["condenser"].n() + run["duties"]["reboiler"].n();
    for (const auto& s : run["streams"].arr) {
      const bool feed = s["kind"].str == "feed";
      const char* names[2] = {"BENZENE", "TOLUENE"};
      for (int i = 0; i < 2; ++i) (feed ? in : out)[i] += s["flows"][names[i]].n();
      h += (feed ? 1.0 : -1.0) * s["flow"].n() * s["enthalpy"].n();
    }
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(out[i], in[i], 1e-9 * in[i]) << c.p.label;
    EXPECT_NEAR(h, 0.0, 1e-5 * std::fabs(run["duties"]["reboiler"].n())) << c.p.label;
    std::ifstream rep(fs::path(file).replace_extension(".rep"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(rep, l);) lines.push_back(l);
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind(c.echo[0], 0) != 0) ++at;
    ASSERT_LT(at + c.echo.size(), lines.size() + 1) << c.p.label << ": no PDROP echo in the report";
    for (size_t k = 1; k < c.echo.size(); ++k) EXPECT_EQ(lines[at + k].rfind(c.echo[k], 0), 0u) << lines[at + k];
    EXPECT_NE(lines[at].find("2000.0"), std::string::npos) << lines[at];
  }
  // The profile form's unknowns (the top pressure, a stage's or the column's drop) cannot carry
  // the sections: it is refused, and no column is reported.
  int rc = 0;
  const Profile sectioned{.label = "ProfileSectionDrops", .given = {{1, 1.0}}, .pdrop_sec = kSectionDrops};
  const kdx::test::Json refused = kdx::test::command_json({"eo", "--json", "--profile", stage_pressure_copy(sectioned, false)}, rc);
  EXPECT_EQ(rc, 1);
  EXPECT_LT(refused["status"].n(), 0);
  EXPECT_NE(refused["message"].str.find("PDROP-SEC"), std::string::npos) << refused["message"].str;
  EXPECT_EQ(refused["results"].kind, kdx::test::Json::Null);
}

}  // namespace
