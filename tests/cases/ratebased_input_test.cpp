// Rate-based columns through the command: the calculation mode and the rate-based keys of the
// INTERNALS sections, what they translate into, and one file per finding of the rate-based check.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/input.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
using kdx::host::main_command;

namespace {

const fs::path kRatebasedInputSource = KDX_SOURCE_DIR;
const fs::path kFiles = kRatebasedInputSource / "tests/cases/inputs/ratebased";

// Each file names its finding on its first line: "# expect: ROUTINE NUMBER".
TEST(RateBasedInputFiles, EachFileGivesItsFinding) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(kFiles)) {
    if (e.path().extension() != ".toml") continue;
    ++seen;
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream f(e.path());
    std::string tag, expect, routine;
    Int number = 0;
    f >> tag >> expect >> routine >> number;
    ASSERT_EQ(expect, "expect:");
    testing::internal::CaptureStdout();
    main_command({"check", e.path().string()});
    const std::string out = testing::internal::GetCapturedStdout();
    bool found = false;
    for (const auto& m : kdx::dms::messages()) found = found || (m.routine == routine && m.number == number);
    EXPECT_TRUE(found) << out;
    EXPECT_NE(out.find(std::to_string(number) + " IN " + routine), std::string::npos) << out;
    EXPECT_EQ(out.find("NOT BUILT YET"), std::string::npos) << out;
  }
  EXPECT_GE(seen, 50);
}

// A rate-based column whose packed and tray sections are complete: the rate-based check finds
// nothing, and the companion sentences carry the section's keys.
const char* kClean = R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[COLUMN]
ID = "RB"
NSTAGE = 15
CALC-MODE = "RIG-RATE"
DISC-INCR = 0.05
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 8, FEED-CONV = "ABOVE-STAGE" }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 15, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
INTERNALS = [
  { STAGE1 = 2, STAGE2 = 7, KIND = "PACKING", MODE = "RATING", PACK-TYPE = 250, DIAM = 1.2, RATE-BASED = "YES", MTRFC-CORR = "BRF-85", NLPOINTS = 3, LDISCPT = [0.2, 0.5, 0.8], BASE-STAGE = 4 },
  { STAGE1 = 9, STAGE2 = 14, KIND = "TRAYS", MODE = "RATING", TRAYTYPE = "SIEVE", NPASS = 1, DIAM = 1.5, TRAY-SPACE = 0.6, RATE-BASED = "YES", MTRFC-CORR = "CHAN-FAIR-84", HOLE-DIAM = 0.005, HOLE-AREA = 0.1 },
]
[COLUMN.COL-SPECS]
RR = 2.5
D = "50 kmol/hr"
)";

TEST(RateBasedInput, SectionsBecomeTheirCompanionSentences) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_ratebased.toml";
  std::ofstream(p) << kClean;
  auto table = toml::parse_file(p.string());
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation t;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, b, t, err)) << err.key << ": " << err.problem;
  auto I = [&](Int w) { return b.intv[w - 1]; };
  auto Il = [&](Int w, Int k) { return b.intv[I(w) + k - 2]; };
  auto Rl = [&](Int w, Int k) { return b.realv[I(w) + k - 2]; };
  EXPECT_EQ(I(kdx::intv::ICMODE), 2);
  EXPECT_DOUBLE_EQ(b.realv[260 - 1], 0.05);
  EXPECT_EQ(I(1745), 1);
  EXPECT_EQ(I(1800), 1);
  EXPECT_EQ(Il(1684, 1), Il(494, 1));
  EXPECT_EQ(Il(1746, 1), Il(614, 1));
  kdx::host::check(b);
  // The input check's translation filled the companions from their sections.
  EXPECT_EQ(Il(1685, 1), 1);
  EXPECT_EQ(Il(1690, 1), 11);  // BRF-85
  EXPECT_EQ(Il(1705, 1), 3);
  EXPECT_EQ(Il(1709, 1), 4);
  const Int n = b.intv[I(1706) - 1], pos = b.intv[I(1706)];
  ASSERT_EQ(n, 3);
  EXPECT_DOUBLE_EQ(b.realv[pos], 0.5);
  EXPECT_EQ(Il(1747, 1), 1);
  EXPECT_EQ(Il(1752, 1), 21);  // CHAN-FAIR-84
  EXPECT_DOUBLE_EQ(Rl(643, 1), 0.005);
  // The structured packing's corrugation geometry came back from the databank.
  EXPECT_DOUBLE_EQ(Rl(1716, 1), 0.0171);
  for (const auto& m : kdx::dms::messages())
    EXPECT_TRUE(m.routine.rfind("VT_", 0) != 0) << m.routine << " " << m.number;
}

TEST(RateBasedInput, CorrelationNamesBelongToTheSectionsKind) {
  std::string text = kClean;
  // A tray correlation named on the packed section is refused with its key.
  text.replace(text.find("MTRFC-CORR = \"BRF-85\""), 21, "MTRFC-CORR = \"AICHE-58\"");
  const fs::path p = fs::path(testing::TempDir()) / "kdx_ratebased_bad.toml";
  std::ofstream(p) << text;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int rc = main_command({"check", p.string()});
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 2);
  EXPECT_NE(out.find("COLUMN.INTERNALS[1].MTRFC-CORR"), std::string::npos) << out;
  EXPECT_NE(out.find("BRF-85"), std::string::npos) << out;  // the packing names are offered
}

}  // namespace

// A packed and a tray section with discretised films and a packed base-flooding stage (stage 4:
// the section group's diameter is solved so that stage 4 runs at its base flooding, 0.8) run the
// whole rate-based pass. Without a packed height the packing's correlations give no transfer
// coefficient (VTCORR 2901): the solve cannot converge and the run ends with its failure, named,
// without crashing on the way (the sizing of its sections once read a vapour-temperature profile
// that no rate-based set-up had laid out) and without a structure step failing. The sheets have
// Stichlmair constants, so that the base-flooding stage has a flood point to be sized on.
TEST(RateBasedInput, AColumnAskingForTheRateBasedPassFailsWithoutCrashing) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_ratebased_run.toml";
  std::string text = kClean;
  text.replace(text.find("DIAM = 1.2, RATE-BASED"), 22,
               "DIAM = 1.2, STICH-C1 = 5.0, STICH-C2 = 3.0, STICH-C3 = 0.45, RATE-BASED");
  std::ofstream(p) << text;
  auto table = toml::parse_file(p.string());
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  EXPECT_EQ(r.status, -47);
  EXPECT_NE(r.messages.find("VTCORR 2901"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("VANTREL CALCULATIONS FAILED TO CONVERGE"), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("NOT BUILT YET"), std::string::npos) << r.messages;
  for (const char* step : {"VTRD3RES", "VTRD3VTX", "VTRD3XTV", "VTINIT", "VTDRIV"})
    EXPECT_EQ(r.messages.find(step), std::string::npos) << step << "\n" << r.messages;
}

// The same column with its 6 packed stages in 3 m of packing converges (status 0) with the
// diameter of the packed group solved: the base-flooding stage runs at exactly 0.8 of flooding,
// and the section's rating (the report's) is of that column: its diameter, its stage 4 at 0.8.
// Since a stage's flooding approach is its gas flux over the flooding flux at its L/G, the
// diameter is the given 1.2 m scaled by sqrt(approach at 1.2 m / 0.8), the approach at 1.2 m
// being the rating's of the same column without the base stage. The sheets' flood point comes
// from their Stichlmair constants (illustrative ones here); without them the packing has no known
// capacity, and the run fails, saying why, instead of sizing on a random packing's estimate.
TEST(RateBasedInput, ABaseFloodingStageSizesTheSectionForItsFloodingApproach) {
  const auto run = [](bool base, kdx::test::HostRun& r, bool constants = true) {
    std::string text = kClean;
    text.replace(text.find("DIAM = 1.2, RATE-BASED"), 22,
                 constants ? "DIAM = 1.2, PACK-HT = 3.0, STICH-C1 = 5.0, STICH-C2 = 3.0, STICH-C3 = 0.45, RATE-BASED"
                           : "DIAM = 1.2, PACK-HT = 3.0, RATE-BASED");
    if (!base) text.replace(text.find(", BASE-STAGE = 4"), 16, "");
    const fs::path p = fs::path(testing::TempDir()) / "kdx_ratebased_base.toml";
    std::ofstream(p) << text;
    kdx::test::run_column(toml::parse_file(p.string()), r);
  };
  kdx::test::HostRun sized, given;
  run(true, sized);
  run(false, given);
  ASSERT_EQ(sized.status, 0) << sized.messages;
  ASSERT_EQ(given.status, 0) << given.messages;
  const auto rl = [](const kdx::test::HostRun& r, int w, Int k) { return r.b.realv[size_t(r.b.intv[size_t(w - 1)] + k - 2)]; };
  // The packed rating section's diameter (list 509) and its stage 4's flooding fraction (list 552,
  // NSTG words a section).
  const Real diam = rl(sized, 509, 1), at12 = rl(given, 552, 4);
  EXPECT_NEAR(rl(sized, 552, 4), 0.8, 1e-5);
  EXPECT_NEAR(rl(given, 509, 1), 1.2, 1e-12);
  // Far enough from 0.8 that the sizing visibly moves the diameter (it narrows the column here).
  ASSERT_GT(std::fabs(at12 - 0.8), 0.1);
  ASSERT_LT(at12, 1.0);
  EXPECT_NEAR(diam, 1.2 * std::sqrt(at12 / 0.8), 5e-3 * diam);

  kdx::test::HostRun bare;
  run(true, bare, false);
  EXPECT_NE(bare.status, 0);
  EXPECT_NE(bare.messages.find("TPSAR 8"), std::string::npos) << bare.messages;
  EXPECT_NE(bare.messages.find("IS A SHEET PACKING WITHOUT"), std::string::npos) << bare.messages;
}

// A tray correlation named for a tray type it does not describe (CHAN-FAIR-84, made for sieve
// trays, on BALLAST valve trays): the input check warns, and the run fails, naming the
// mismatch, instead of rating valve trays by a sieve-tray correlation.
TEST(RateBasedInput, ATrayCorrelationOnAnotherTrayTypeFailsTheRun) {
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse_file((kFiles / "4050-chan-fair-on-valve-trays.toml").string()), r);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.messages.find("4050"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("\"MTRFC-CORR=CHAN-FAIR-84\" IS MADE FOR SIEVE TRAYS; THE SECTION HAS VALVE"),
            std::string::npos)
      << r.messages;
}

namespace {

// Cyclohexane / n-heptane at 165 kPa and near-total reflux on 3.7 m of Mellapak 250Y in a 1.22 m
// column (F-factor about 2.1 Pa^0.5), as the FRI tests ran it, split into `segments` rate-based
// stages under `model`; run as `koldrax run --json`.
kdx::test::Json rbflow_column(const char* model, int segments) {
  const int n = segments + 2;
  std::ostringstream t;
  t << "COMPONENTS = [\"CYCLOHEXANE\", \"N-HEPTANE\"]\nPROPERTIES = \"IDEAL\"\n"
    << "[STREAMS.FEED]\nVFRAC = 0.0\nPRES = \"165 kPa\"\nTOTAL-FLOW = \"2 kmol/hr\"\n"
    << "MOLE-FRAC = { CYCLOHEXANE = 0.5, N-HEPTANE = 0.5 }\n"
    << "[COLUMN]\nID = \"FRI\"\nNSTAGE = " << n << "\nCALC-MODE = \"RIG-RATE\"\nCONDENSER = \"TOTAL\"\n"
    << "REBOILER = \"KETTLE\"\nFEEDS = [{ STREAM = \"FEED\", STAGE = " << n << " }]\n"
    << "PRODUCTS = [{ STREAM = \"DIST\", STAGE = 1, PHASE = \"L\" }, { STREAM = \"BTMS\", STAGE = " << n
    << ", PHASE = \"L\" }]\nP-SPEC = [{ STAGE = 1, PRES = \"165 kPa\" }]\n"
    << "INTERNALS = [{ STAGE1 = 2, STAGE2 = " << n - 1
    << ", KIND = \"PACKING\", MODE = \"RATING\", PACK-TYPE = 250, DIAM = 1.22, PACK-HT = 3.7, "
       "P-UPDATE = \"NO\", RATE-BASED = \"YES\", MTRFC-CORR = \"BRF-85\", FLOW-MODEL = \""
    << model << "\" }]\n[COLUMN.COL-SPECS]\nRR = 200\nD = \"1 kmol/hr\"\n";
  const fs::path p = fs::path(testing::TempDir()) / (std::string("kdx_rbflow_") + model + ".toml");
  std::ofstream(p) << t.str();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  main_command({"run", "--json", p.string()});
  const std::string err = testing::internal::GetCapturedStderr();
  kdx::test::Json doc;
  EXPECT_TRUE(kdx::test::Parser(testing::internal::GetCapturedStdout()).parse(doc)) << err;
  EXPECT_EQ(doc["status"].n(), 0) << err;
  EXPECT_TRUE(doc["audit"]["passed"].b) << err;
  return doc;
}

// Height of packing per equilibrium stage at total reflux: Fenske's stage count between the
// products, less the kettle, with the relative volatility of the interfaces (in equilibrium).
Real rbflow_hetp(const kdx::test::Json& doc) {
  Real lna = 0, fed = 0, left = 0;
  int seg = 0;
  for (const auto& s : doc["stages"].arr) {
    if (!s.has("rate_based")) continue;
    const auto& xi = s["rate_based"]["x_interface"];
    const auto& yi = s["rate_based"]["y_interface"];
    lna += std::log(yi["CYCLOHEXANE"].n() / xi["CYCLOHEXANE"].n() * xi["N-HEPTANE"].n() / yi["N-HEPTANE"].n());
    ++seg;
  }
  Real xd = 0, xb = 0;
  for (const auto& st : doc["streams"].arr) {
    if (st["id"].str == "DIST") xd = st["x"]["CYCLOHEXANE"].n();
    if (st["id"].str == "BTMS") xb = st["x"]["CYCLOHEXANE"].n();
    for (const char* c : {"CYCLOHEXANE", "N-HEPTANE"}) (st["kind"].str == "feed" ? fed : left) += st["flows"][c].n();
  }
  EXPECT_NEAR(left, fed, 1e-12 * fed);
  const Real stages = std::log(xd / (1 - xd) * (1 - xb) / xb) / (lna / seg) - 1.0;
  return 3.7 / stages;
}

}  // namespace

// A section's FLOW-MODEL reaches the column. With both phases in plug flow through the segments
// (COUNTERCURRENT) the bed is one bed however it is cut: six and twelve segments give the same
// height per stage, within FRI's measured 0.4 to 0.5 m for this packing and system. Segments that
// mix both phases (MIXED-MIXED, the default) lose driving force: the same six separate less.
TEST(RateBasedFlowModel, PlugFlowGivesTheBedItsHeightPerStageWhateverItsSegments) {
  const Real cc6 = rbflow_hetp(rbflow_column("COUNTERCURRENT", 6));
  const Real cc12 = rbflow_hetp(rbflow_column("COUNTERCURRENT", 12));
  const Real mm6 = rbflow_hetp(rbflow_column("MIXED-MIXED", 6));
  EXPECT_NEAR(cc6, cc12, 0.02 * cc12);
  EXPECT_GT(cc12, 0.35);
  EXPECT_LT(cc12, 0.55);
  EXPECT_GT(mm6, 1.5 * cc6);
}
