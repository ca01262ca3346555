// Inputs that once passed the input check and then stopped on a step not built or on a system
// that was not square: each now solves, or is refused by the check (or the command) with a
// message that names the input. One row a finding: the example it starts from, its edits, the
// command, the exit code and what the output must say.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/command.h"
#include "tests/support/command_json.h"
#include "tests/support/param_name.h"

namespace fs = std::filesystem;

namespace {

// Each row of the table becomes a column file in the temporary directory, goes through
// main_command in this process, and is judged by its exit code and the text it prints. A second
// test runs one absorber under three Jacobian settings and compares the stage profiles of the
// later runs with the first. Both take their input from the example files under the source
// directory and change it by exact text replacement. The spelling and spacing of those examples
// are therefore part of the tests: rewording a line there can stop an edit from finding its place.
const fs::path kStopsSource = KDX_SOURCE_DIR;

// One row is one run of the command. The label names both the test and its temporary directory, so
// two rows must not share one.
struct StopCase {
  const char* label;
  const char* example;                                     // under examples/
  // Each edit replaces the first match only and sees the text as the edits before it left it.
  std::vector<std::pair<std::string, std::string>> edits;  // text replaced, in order
  // Empty when nothing is added, not null, because it is appended to a std::string. Text that is
  // added opens its own table header; without one its keys would fall into the example's last
  // table.
  const char* appended;                                    // text added at the end
  std::vector<std::string> options;                        // the verb first, the file last
  int rc;
  // Plain substrings, looked for in stdout and stderr together; their order is not checked.
  std::vector<std::string> said;  // each must appear in the output
};

// A file that cannot be opened gives an empty string and no error; for a row with edits, the first
// edit then fails and prints the text it looked for.
std::string read(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A rated sieve-tray section on stages 2 to 9 whose drops set the column's pressures.
constexpr const char* kTrays =
    "P-UPDATE = \"YES\"\nINTERNALS = [\n  { STAGE1 = 2, STAGE2 = 9, KIND = \"TRAYS\", MODE = \"RATING\", TRAYTYPE = "
    "\"SIEVE\", FLOOD-METH = \"FAIR\", DIAM = 1.4, TRAY-SPACE = 0.6, WEIR-HT = 0.05, DC-CLEAR = 0.038, HOLE-DIAM = "
    "0.0127, HOLE-AREA = 0.1 },\n]\n";

// Must stay above kStopCases, which copies it while the file's globals are initialised in order of
// definition. The tray text ends in a line break because the edit that uses it replaces the
// ALGORITHM line together with its own.
const std::string kThreePhaseNewton = std::string("ALGORITHM = \"3P-NEWTON\"\n") + kTrays;

// Rows that solve expect exit code 0 and, for eo and run, a block status of 0. Refusals by eo
// expect status -1 and the clashing inputs by name; refusals by check expect the message number
// and its routine. Some rows are neighbours on purpose: the RASCHIG correlation is refused with
// 9998 while CS, CFL and CH are absent, and passes with 0 errors once the same line gives all
// three.
const StopCase kStopCases[] = {
    {"ThreePhaseNewtonOpenSystemWithRatedTrays",
     "water-butanol.toml",
     {{"ALGORITHM = \"3-PHASE\"\n", kThreePhaseNewton}},
     "",
     {"eo"},
     0,
     // every stage pressure below the top one is an unknown tied to the trays' rating
     {"block WB status 0", "WB.SPC.PSPEC_2 ", "WB.BLK.T-RATE_9_", "largest residual"}},
    {"ProfileFormBesideTraysThatSetThePressures",
     "benzene-toluene-tray-rating.toml",
     {{"ALGORITHM = \"STANDARD\"\n", "ALGORITHM = \"STANDARD\"\nP-UPDATE = \"YES\"\n"}},
     "",
     {"eo", "--profile"},
     1,
     {"block BT status -1", "(P-UPDATE)", "(--profile)"}},
    {"ProfileFormOfPressuresGivenAtStagesWithoutADrop",
     "benzene-toluene.toml",
     {{"P-SPEC = [{ STAGE = 1, PRES = \"1 atm\" }]\nDP-STAGE = \"0.1 psi\"",
       "P-SPEC = [{ STAGE = 1, PRES = \"1 atm\" }, { STAGE = 8, PRES = \"1.04 atm\" }, { STAGE = 15, PRES = "
       "\"1.1 atm\" }]"}},
     "",
     {"eo", "--profile"},
     1,
     {"block BT status -1", "(P-SPEC) without a drop", "(--profile)"}},
    {"SubcooledRefluxBesideACondenserHeatOutletWithoutItsUnknowns",
     "benzene-toluene.toml",
     {{"DP-STAGE = \"0.1 psi\"", "DP-STAGE = \"0.1 psi\"\nHEAT-OUTLETS = [{ STREAM = \"QC\", STAGE = 1 }]"}},
     "\n[COLUMN.SC-REFLUX]\nDEGSUB = \"5 K\"\n",
     {"eo"},
     1,
     {"block BT status -1", "(SC-REFLUX)", "(HEAT-OUTLETS on stage 1)", "flag 20"}},
    {"CondenserDutyBesideASubcooledRefluxWithoutItsUnknowns",
     "benzene-toluene.toml",
     {},
     "\n[COLUMN.SC-REFLUX]\nDEGSUB = \"5 K\"\n",
     {"eo", "--condenser-duty"},
     1,
     {"block BT status -1", "--condenser-duty with a subcooled reflux", "flag 20"}},
    {"FreeWaterBesideASubcooledRefluxOpenUnderSumRates",
     "stabiliser-free-water.toml",
     {{"ALGORITHM = \"STANDARD\"", "ALGORITHM = \"SUM-RATES\""}},
     "\n[COLUMN.SC-REFLUX]\nDEGSUB = \"5 K\"\n",
     {"eo"},
     0,
     {"block STAB status 0", "open Newton solve"}},
    // (the condenser's held water in the component-flow form too)
    {"FreeWaterBesideASubcooledRefluxOpenInTheFlowsForm",
     "stabiliser-free-water.toml",
     {{"ALGORITHM = \"STANDARD\"", "ALGORITHM = \"SUM-RATES\"\nNEWTON-FORM = \"FLOWS\""}},
     "\n[COLUMN.SC-REFLUX]\nDEGSUB = \"5 K\"\n",
     {"eo"},
     0,
     {"block STAB status 0", "open Newton solve"}},
    {"RateBasedThermosyphonOutletBelowTheEquilibriumBottom",
     "benzene-toluene-rate-based.toml",
     {{"REBOILER = \"KETTLE\"", "REBOILER = \"THERMOSIPHON\""}},
     "\n[COLUMN.THERMOSYPHON]\nTEMP = \"384.8 K\"\n",
     {"run"},
     0,
     {"block BTRB status 0"}},
    {"FirstLiquidEfficiencyVariedOnATwoPhaseColumn",
     "benzene-toluene-efficiency.toml",
     {{"ALGORITHM = \"STANDARD\"", "ALGORITHM = \"NEWTON\"\nDSMETH = \"NESTED\""},
      {"STAGE-EFF = [", "L1-STAGE-EFF = ["}},
     "\n[[COLUMN.SPEC]]\nTYPE = \"MOLE-FRAC\"\nVALUE = 0.97\nSTREAMS = [\"DIST\"]\nCOMPS = [\"BENZENE\"]\n"
     "\n[[COLUMN.VARY]]\nTYPE = \"MURPHREE-LIQ1\"\nSTAGE1 = 2\nSTAGE2 = 14\nLB = 0.2\nUB = 1.0\n",
     {"check"},
     1,
     {"ERROR 8067 IN ZUDL03", "\"VARTYPE=MURPHREE-LIQ1\"", "ONE LIQUID"}},
    {"ThermosyphonFlowAndTemperatureUnderThreePhase",
     "water-butanol.toml",
     {{"REBOILER = \"KETTLE\"", "REBOILER = \"THERMOSIPHON\""}, {"RR = 3.0", "QN = \"1000 kW\""}},
     "\n[COLUMN.THERMOSYPHON]\nRFLOW = \"100 kmol/hr\"\nTEMP = \"375 K\"\n",
     {"check"},
     1,
     {"ERROR 8160 IN ZUDL03", "\"THERMOSYPHON\""}},
    {"ThermosyphonFlowAndTemperatureUnderThreePhaseNewtonWithoutDuty",
     "water-butanol.toml",
     {{"ALGORITHM = \"3-PHASE\"", "ALGORITHM = \"3P-NEWTON\""},
      {"REBOILER = \"KETTLE\"", "REBOILER = \"THERMOSIPHON\""}},
     "\n[COLUMN.THERMOSYPHON]\nRFLOW = \"100 kmol/hr\"\nTEMP = \"375 K\"\n",
     {"check"},
     1,
     {"8180 IN ZUDL03", "\"QN\" MUST BE SPECIFIED"}},
    {"DecanterFractionVariedWithoutDecanter",
     "water-butanol.toml",
     {},
     "\n[[COLUMN.SPEC]]\nTYPE = \"MOLE-FRAC\"\nVALUE = 0.9\nSTREAMS = [\"BTMS\"]\nCOMPS = [\"1-BUTANOL\"]\n"
     "\n[[COLUMN.VARY]]\nTYPE = \"L1-SPEC\"\nSTAGE = 1\nLB = 0.1\nUB = 0.9\n",
     {"check"},
     1,
     {"ERROR 8030 IN ZUDL03", "NO DECANTER IS PRESENT ON THAT STAGE"}},
    {"SimultaneousDistillateTargetBesideGivenDistillate",
     "benzene-toluene.toml",
     {{"ALGORITHM = \"STANDARD\"", "ALGORITHM = \"NEWTON\"\nDSMETH = \"SIMULT\""}},
     "\n[[COLUMN.SPEC]]\nTYPE = \"MOLE-D\"\nVALUE = \"45 kmol/hr\"\n\n[[COLUMN.VARY]]\nTYPE = \"MOLE-RR\"\nLB = 1.0\n"
     "UB = 10.0\n",
     {"check"},
     1,
     {"ERROR 8115 IN ZUDL03", "\"SPEC-NO=", "ALREADY FIXES"}},
    {"SimultaneousMassDistillateTargetBesideGivenDistillate",
     "benzene-toluene.toml",
     {{"ALGORITHM = \"STANDARD\"", "ALGORITHM = \"NEWTON\"\nDSMETH = \"SIMULT\""}},
     "\n[[COLUMN.SPEC]]\nTYPE = \"MASS-D\"\nVALUE = \"3500 kg/hr\"\n\n[[COLUMN.VARY]]\nTYPE = \"MOLE-RR\"\nLB = 1.0\n"
     "UB = 10.0\n",
     {"check"},
     1,
     {"ERROR 8115 IN ZUDL03"}},
    {"RateBasedTopTemperatureVaried",
     "benzene-toluene-rate-based.toml",
     {{"CONDENSER = \"TOTAL\"", "CONDENSER = \"PARTIAL-V-L\""},
      {"PRODUCTS = [{ STREAM = \"DIST\", STAGE = 1, PHASE = \"L\" },",
       "PRODUCTS = [{ STREAM = \"DIST\", STAGE = 1, PHASE = \"L\" }, { STREAM = \"DISTV\", STAGE = 1, PHASE = \"V\" "
       "},"},
      {"D = \"50 kmol/hr\"", "D = \"50 kmol/hr\"\nT1 = \"355 K\""}},
     "\n[[COLUMN.SPEC]]\nTYPE = \"MOLE-FRAC\"\nVALUE = 0.95\nSTREAMS = [\"DIST\"]\nCOMPS = [\"BENZENE\"]\n"
     "\n[[COLUMN.VARY]]\nTYPE = \"T1\"\nSTAGE = 1\nLB = \"350 K\"\nUB = \"365 K\"\n",
     {"check"},
     1,
     {"ERROR 8020 IN VT_ZUDL3", "\"VARTYPE=T1\""}},
    {"RaschigFormOnSheetPackingWithoutItsConstants",
     "benzene-toluene-rate-based.toml",
     {{"MTRFC-CORR = \"BRF-85\"", "MTRFC-CORR = \"RASCHIG\", CL = 1.2, CV = 0.4"}},
     "",
     {"check"},
     1,
     {"9998 IN VT_ZUDL3", "(CS, CFL, CH)"}},
    {"RaschigFormOnSheetPackingWithItsConstants",
     "benzene-toluene-rate-based.toml",
     {{"MTRFC-CORR = \"BRF-85\"", "MTRFC-CORR = \"RASCHIG\", CL = 1.2, CV = 0.4, CS = 2.7, CFL = 1.6, CH = 0.8"}},
     "",
     {"check"},
     0,
     {"input check of block BTRB: 0 error(s)"}},
    {"RateBasedDifferenceJacobianOnTraceIons",
     "carbon-dioxide-water-rate-based.toml",
     {{"CALC-MODE = \"RIG-RATE\"", "CALC-MODE = \"RIG-RATE\"\nRB-JACOBIAN = \"NUMERIC\""}},
     "",
     {"run"},
     0,
     {"block ABS status 0"}},
};

// Holds no state: all that differs between runs comes from the row.
class ReachableStops : public testing::TestWithParam<StopCase> {};

// Builds the input from the example, runs the command on it and checks three things: the exit
// code, the expected phrases, and the absence of the two old stopping messages.
TEST_P(ReachableStops, SolveOrAreRefusedByName) {
  const StopCase& c = GetParam();
  std::string text = read(kStopsSource / "examples" / c.example);
  for (const auto& [from, to] : c.edits) {
    const size_t at = text.find(from);
    // Replacing at npos would throw out_of_range; stopping here shows which text the example no
    // longer contains.
    ASSERT_NE(at, std::string::npos) << from;
    // Replaced once, not until no match is left: the edit from STAGE-EFF = [ to L1-STAGE-EFF = [
    // contains its own search text and would match for ever.
    text.replace(at, from.size(), to);
  }
  // Added after the edits, so that no edit can match inside the appended tables.
  text += c.appended;
  // One directory for each label keeps rows that run at the same time in separate processes from
  // overwriting each other's column.toml.
  const fs::path dir = fs::temp_directory_path() / ("kdx_stops_" + std::string(c.label));
  fs::create_directories(dir);
  const fs::path file = dir / "column.toml";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command opens it.
  std::ofstream(file) << text;
  std::vector<std::string> args = c.options;
  // The path goes last, so a row with eo and --profile runs as eo --profile followed by the file.
  args.push_back(file.string());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int rc = kdx::host::main_command(args);
  // All of stdout comes before all of stderr here, so the text does not show the order in which
  // lines were printed.
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  // Removed before the checks, which need only the captured text.
  fs::remove_all(dir);
  EXPECT_EQ(rc, c.rc) << out.substr(0, 3000);
  // The whole output is searched; only the printed excerpt is cut to 3000 characters. The blank
  // that ends "WB.SPC.PSPEC_2 " matters, since without it a name such as PSPEC_20 would match too.
  for (const auto& s : c.said) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out.substr(0, 3000);
  // Applies to refused rows as well: the right exit code and phrases do not excuse a run that also
  // printed one of these two messages.
  EXPECT_EQ(out.find("NOT BUILT YET"), std::string::npos) << out.substr(0, 3000);
  EXPECT_EQ(out.find("NOT SQUARE"), std::string::npos) << out.substr(0, 3000);
}

// The difference Jacobian of the carbonic absorber (trace ions among its unknowns) lands on the
// column the analytic one does: the same stage temperatures and product flows.
TEST(ReachableStopsJacobians, DifferencesAndDerivativesSolveTheSameAbsorber) {
  const std::string base = read(kStopsSource / "examples/carbon-dioxide-water-rate-based.toml");
  std::vector<kdx::test::Json> runs;
  // The analytic run must stay first, because runs[0] is the reference below.
  for (const char* kind : {"ANALYTIC", "NUMERIC", "NUMERIC-NUMPROP"}) {
    std::string text = base;
    const std::string key = "CALC-MODE = \"RIG-RATE\"";
    // The new key goes directly under CALC-MODE so that it lands in the same TOML table.
    text.replace(text.find(key), key.size(), key + "\nRB-JACOBIAN = \"" + kind + "\"");
    const fs::path dir = fs::temp_directory_path() / ("kdx_stops_jacobian_" + std::string(kind));
    fs::create_directories(dir);
    std::ofstream(dir / "column.toml") << text;
    int rc = 0;
    runs.push_back(kdx::test::command_json({"run", "--json", (dir / "column.toml").string()}, rc));
    // Cleared before the assertions, which leave the test at once when they fail.
    fs::remove_all(dir);
    ASSERT_EQ(rc, 0) << kind;
    ASSERT_EQ(runs.back()["status"].n(), 0) << kind;
  }
  // A reference into runs, so nothing may be added to that vector from here on.
  const auto& ref = runs[0]["stages"].arr;
  for (size_t r = 1; r < runs.size(); ++r) {
    const auto& st = runs[r]["stages"].arr;
    // Fatal, because the loop below indexes ref with the positions of st.
    ASSERT_EQ(st.size(), ref.size());
    for (size_t j = 0; j < st.size(); ++j) {
      // Temperatures are compared with an absolute tolerance and L with a relative one: an L of
      // 100 may differ by 1e-4, while an L of 0 would have to match exactly.
      EXPECT_NEAR(st[j]["T"].n(), ref[j]["T"].n(), 1e-3) << r << " stage " << j + 1;
      EXPECT_NEAR(st[j]["L"].n(), ref[j]["L"].n(), 1e-6 * std::fabs(ref[j]["L"].n())) << r << " stage " << j + 1;
    }
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and no duplicates, so a
// new row's label must keep to that.
INSTANTIATE_TEST_SUITE_P(Inputs, ReachableStops, testing::ValuesIn(kStopCases),
                         kdx::test::named_by([](const StopCase& c) { return c.label; }));

}  // namespace
