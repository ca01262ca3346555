// Rate-based columns through the command: the calculation mode and the rate-based keys of the
// INTERNALS sections, what they translate into, and one file per finding of the rate-based check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/input.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "engine/sizing/vt.h"
#include "src/shared/store.h"
#include "tests/support/command_json.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "src/shared/block_status.h"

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
  EXPECT_EQ(r.status, kdx::kVantrelFailed);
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
// trays, on BALLAST valve trays): the input check refuses it as an error, naming the mismatch, and
// the column is not calculated, instead of rating valve trays by a sieve-tray correlation.
TEST(RateBasedInput, ATrayCorrelationOnAnotherTrayTypeFailsTheRun) {
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse_file((kFiles / "4050-chan-fair-on-valve-trays.toml").string()), r);
  EXPECT_EQ(r.status, -2);
  EXPECT_NE(r.messages.find("4050"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("\"MTRFC-CORR=CHAN-FAIR-84\" IS ALLOWED ONLY FOR SIEVE TRAYS."), std::string::npos)
      << r.messages;
  for (const auto& m : kdx::dms::messages()) {
    if (m.number == 4050) {
      EXPECT_EQ(m.level, 1) << m.routine;
    }
  }
}

namespace {

// The column of input text `text` run as `koldrax run --json` from a file named after `name`;
// it converges and passes its final check.
kdx::test::Json rb_run_json(const std::string& text, const std::string& name) {
  const fs::path p = fs::path(testing::TempDir()) / (name + ".toml");
  std::ofstream(p) << text;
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

// Cyclohexane / n-heptane at 165 kPa and near-total reflux on 3.7 m of Mellapak 250Y in a 1.22 m
// column (F-factor about 2.1 Pa^0.5), as the FRI tests ran it, split into `segments` rate-based
// stages under `model`, with `extra` lines of the column paragraph and the feed at `feed_p`; run
// as `koldrax run --json`.
kdx::test::Json rbflow_column(const char* model, int segments, const std::string& extra = "",
                              const char* feed_p = "165 kPa") {
  const int n = segments + 2;
  std::ostringstream t;
  t << "COMPONENTS = [\"CYCLOHEXANE\", \"N-HEPTANE\"]\nPROPERTIES = \"IDEAL\"\n"
    << "[STREAMS.FEED]\nVFRAC = 0.0\nPRES = \"" << feed_p << "\"\nTOTAL-FLOW = \"2 kmol/hr\"\n"
    << "MOLE-FRAC = { CYCLOHEXANE = 0.5, N-HEPTANE = 0.5 }\n"
    << "[COLUMN]\nID = \"FRI\"\nNSTAGE = " << n << "\nCALC-MODE = \"RIG-RATE\"\nCONDENSER = \"TOTAL\"\n"
    << "REBOILER = \"KETTLE\"\nFEEDS = [{ STREAM = \"FEED\", STAGE = " << n << " }]\n"
    << "PRODUCTS = [{ STREAM = \"DIST\", STAGE = 1, PHASE = \"L\" }, { STREAM = \"BTMS\", STAGE = " << n
    << ", PHASE = \"L\" }]\nP-SPEC = [{ STAGE = 1, PRES = \"165 kPa\" }]\n" << extra
    << "INTERNALS = [{ STAGE1 = 2, STAGE2 = " << n - 1
    << ", KIND = \"PACKING\", MODE = \"RATING\", PACK-TYPE = 250, DIAM = 1.22, PACK-HT = 3.7, "
       "P-UPDATE = \"NO\", RATE-BASED = \"YES\", MTRFC-CORR = \"BRF-85\", FLOW-MODEL = \""
    << model << "\" }]\n[COLUMN.COL-SPECS]\nRR = 200\nD = \"1 kmol/hr\"\n";
  return rb_run_json(t.str(), std::string("kdx_rbflow_") + model);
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

namespace {

// The bubble point (K) of liquid `x` of cyclohexane and n-heptane at pressure `p` (N/m2).
Real rbflow_bubble(const std::vector<Real>& x, Real p) {
  char zs[80], ps[40];
  std::snprintf(zs, sizeof zs, "%.17g,%.17g", x[0], x[1]);
  std::snprintf(ps, sizeof ps, "%.17g", p);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int exit = main_command({"flash", "--method", "IDEAL", "--components", "CYCLOHEXANE,N-HEPTANE", "--z", zs,
                                 "--P", ps, "--vf", "0", "--json"});
  testing::internal::GetCapturedStderr();
  kdx::test::Json doc;
  const bool parsed = kdx::test::Parser(testing::internal::GetCapturedStdout()).parse(doc);
  EXPECT_TRUE(exit == 0 && parsed);
  return parsed ? doc["T"].n() : 0.0;
}

}  // namespace

// Where both phases flow in plug flow the films see the pressure averaged over the segment, the
// mean of its own and the one below, and the interface is in equilibrium there. With 6 kPa a
// segment at 165 kPa that mean is 2 % off the stage's own pressure; the final check judges the
// interface where the films see it, so the converged column passes (it failed -47 before).
TEST(RateBasedFlowModel, PlugFlowInterfacesAreAtTheirSegmentsAveragedPressure) {
  const kdx::test::Json doc = rbflow_column("COUNTERCURRENT", 6, "DP-STAGE = \"6 kPa\"\n", "250 kPa");
  const auto& st = doc["stages"].arr;
  int checked = 0;
  for (size_t k = 0; k + 1 < st.size(); ++k) {
    if (!st[k].has("rate_based")) continue;
    const auto& rb = st[k]["rate_based"];
    const std::vector<Real> xi{rb["x_interface"]["CYCLOHEXANE"].n(), rb["x_interface"]["N-HEPTANE"].n()};
    const Real p = st[k]["P"].n(), below = st[k + 1]["P"].n(), ti = rb["T_interface"].n();
    EXPECT_GT(below - p, 5000.0);
    EXPECT_NEAR(rbflow_bubble(xi, 0.5 * (p + below)), ti, 1e-3) << st[k]["stage"].n();
    EXPECT_GT(ti - rbflow_bubble(xi, p), 0.3) << st[k]["stage"].n();
    ++checked;
  }
  EXPECT_EQ(checked, 6);
}

namespace {

// Ethylene oxide scrubbed from nitrogen (with `trace`, a mole fraction of methane) by water that
// hydrolyses it, first order at k1 = 30 1/s, in the bulk and in liquid films of ten regions, on
// twelve segments of 35 mm Pall rings (Onda): kmol/s of the oxide the gas keeps.
Real eo_slip(Real trace) {
  std::ostringstream t;
  t << "COMPONENTS = [\"NITROGEN\", \"ETHYLENE OXIDE\", \"WATER\", \"ETHYLENE GLYCOL\", \"METHANE\"]\n"
    << "PROPERTIES = \"UNIQUAC\"\n[STREAMS.GAS]\nTEMP = \"25 C\"\nPRES = \"1.5 atm\"\nTOTAL-FLOW = \"60 kmol/hr\"\n"
    << "MOLE-FRAC = { NITROGEN = " << 0.97 - trace << ", \"ETHYLENE OXIDE\" = 0.03, METHANE = " << trace << " }\n"
    << "[STREAMS.WATER]\nTEMP = \"25 C\"\nPRES = \"1.5 atm\"\nMOLE-FLOW = { WATER = \"80 kmol/hr\" }\n"
    << "[REACTIONS.HYD]\nSTOIC = [{ TYPE = \"KINETIC\", PHASE = \"L\", COEF = { \"ETHYLENE OXIDE\" = -1, WATER = -1, "
       "\"ETHYLENE GLYCOL\" = 1 } }]\nRATE-CON = [{ REACNO = 1, PRE-EXP = 30.0, ACT-ENERGY = 0.0 }]\n"
    << "POWLAW-EXP = [{ REACNO = 1, COMP = \"ETHYLENE OXIDE\", EXPONENT = 1.0 }]\n"
    << "[COLUMN]\nID = \"EOSCR\"\nNSTAGE = 12\nALGORITHM = \"NEWTON\"\nCONDENSER = \"NONE\"\nREBOILER = \"NONE\"\n"
    << "CALC-MODE = \"RIG-RATE\"\nFEEDS = [{ STREAM = \"WATER\", STAGE = 1 }, { STREAM = \"GAS\", STAGE = 13 }]\n"
    << "PRODUCTS = [{ STREAM = \"OFFGAS\", STAGE = 1, PHASE = \"V\" }, { STREAM = \"RICH\", STAGE = 12, PHASE = \"L\" }]\n"
    << "P-SPEC = [{ STAGE = 1, PRES = \"1.5 atm\" }]\nREAC-STAGES = [{ STAGE1 = 1, STAGE2 = 12, REACTIONS = \"HYD\" }]\n"
    << "HOLD-UP = [{ STAGE1 = 1, STAGE2 = 12, MOLE-LHLDP = 1.0 }]\n"
    << "INTERNALS = [{ STAGE1 = 1, STAGE2 = 12, KIND = \"PACKING\", MODE = \"RATING\", PACK-TYPE = 15, PACK-SIZE = 116, "
       "DIAM = 0.6, PACK-HT = 3.0, P-UPDATE = \"NO\", RATE-BASED = \"YES\", MTRFC-CORR = \"ONDA-68\", "
       "FLOW-MODEL = \"COUNTERCURRENT\", LFILM-RES = \"DISCRXN\", NLPOINTS = 9 }]\n";
  const kdx::test::Json doc = rb_run_json(t.str(), "kdx_rb_eo_" + std::to_string(trace > 0));
  Real fed = 0, left = 0, rich = 0, made = 0;
  for (const auto& s : doc["streams"].arr) {
    if (s["kind"].str == "feed") fed += s["flows"]["ETHYLENE OXIDE"].n();
    if (s["id"].str == "OFFGAS") left = s["flows"]["ETHYLENE OXIDE"].n();
    if (s["id"].str == "RICH") rich = s["flows"]["ETHYLENE OXIDE"].n();
    if (s["kind"].str == "product") made += s["flows"]["ETHYLENE GLYCOL"].n();
  }
  // Mole for mole, the glycol made is the oxide the streams lost.
  EXPECT_NEAR(made, fed - left - rich, 1e-9 * fed);
  EXPECT_GT(made, 0.5 * fed);
  return left;
}

}  // namespace

// A reacting film's thickness is its solute's: the diffusivity of the pairs that carry the
// transfer, weighted by their mole fractions. A pair of two traces (nitrogen and methane in
// water, whose mixture diffusivities mean nothing) does not make the film: a tenth of a percent
// of methane in the gas leaves the oxide the gas keeps as it was (it took 45 % of it when every
// pair weighed alike). Divided films of ten regions on twelve segments get the solver work
// their interior points need (the run ended -47, out of work space, before).
TEST(RateBasedFilmThickness, ATraceInTheLiquidDoesNotMakeItsFilm) {
  const Real without = eo_slip(0.0), with = eo_slip(0.001);
  EXPECT_GT(without, 0.0);
  EXPECT_NEAR(with, without, 1e-3 * without);
}

namespace {

// A benzene-toluene column whose stages 2 to 14 are one rate-based section `section`, with the
// generalized-correlation sentences `sentences` (TOML text) after it.
std::string gencor_column(const std::string& section, const std::string& sentences) {
  return std::string(R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[COLUMN]
ID = "GC"
NSTAGE = 15
CALC-MODE = "RIG-RATE"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 8, FEED-CONV = "ABOVE-STAGE" }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 15, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
DP-STAGE = "0.1 psi"
INTERNALS = [{ STAGE1 = 2, STAGE2 = 14, RATE-BASED = "YES", MODE = "RATING", )") +
         section + " }]\n[COLUMN.COL-SPECS]\nRR = 2.5\nD = \"50 kmol/hr\"\n" + sentences;
}

// 25 mm metal Pall rings (a = 223.5 m2/m3, dp = 0.025 m) in 6.5 m of a 1.4 m column, and sieve trays.
const char* kGcPacking = R"(KIND = "PACKING", PACK-TYPE = 15, PACK-SIZE = 114, DIAM = 1.4, PACK-HT = 6.5, P-UPDATE = "NO")";
const char* kGcTrays = R"(KIND = "TRAYS", TRAYTYPE = "SIEVE", NPASS = 1, DIAM = 1.5, TRAY-SPACE = 0.6, HOLE-DIAM = 0.005, HOLE-AREA = 0.1)";

// Onda's vapour film on the dry packing area, kV/(a DV) = 5.23 (a dp)^-2 ReV^0.7 ScV^1/3 with
// the groups on D = 1/a, and his liquid film on that area written in the same groups,
// kL/(a DL) = 0.0051 (a dp)^0.4 ReL^4/3 ScL^1/2 FrL^-1/3.
const char* kGcOnda = R"([[COLUMN.PACK-GENCOR]]
ID = 7
CHAR-LENGTH = "INV-SAREA"
SHV = { COEF = 0.16752, REV = 0.7, SCV = 0.33333333 }
SHL = { COEF = 0.01015, REL = 1.3333333, SCL = 0.5, FRL = -0.33333333 }
)";

std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The input check of `text`: its findings.
std::vector<kdx::dms::Message> gencor_findings(const std::string& text, std::string& fault) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_gencor_check.toml";
  std::ofstream(p) << text;
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation t;
  kdx::host::InputError err;
  if (!kdx::host::translate(toml::parse_file(p.string()), b, t, err)) {
    fault = err.key + ": " + err.problem;
    return {};
  }
  kdx::host::check(b);
  return kdx::dms::messages();
}

}  // namespace

// The generalized correlations' sentences reach the input check from the file: a section whose
// correlation is GENERALIZED finds its sentence by GENCOR-ID, or is told what is missing, with
// the check's texts and levels (2 throughout: the run does not go on).
TEST(RateBasedInput, GeneralizedCorrelationFindingsComeFromTheFile) {
  const std::string pack = std::string(kGcPacking) + R"(, MTRFC-CORR = "GENERALIZED", INTFA-CORR = "ONDA-68")";
  const std::string tray = std::string(kGcTrays) + R"(, MTRFC-CORR = "GENERALIZED")";
  const std::string trays3 = R"([[COLUMN.TRAY-GENCOR]]
ID = 3
CHAR-LENGTH = "WEIR-HGHT"
LIQ-VELOCITY = "HORIZONTAL"
)";
  const std::string used = "CORRELATION IS USED.";
  const std::string pline = "(\"PACK-RATE\" SECTION:      1)", tline = "(\"TRAY-RATE\" SECTION:      1)";
  struct Case {
    const char* what;
    std::string section, sentences;
    Int number;  // 0: no finding of the generalized correlation
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a complete packing sentence", pack + ", GENCOR-ID = 7", kGcOnda, 0, {}},
      {"a code-99 packing without GENCOR-ID", pack, kGcOnda, 2145,
       {"THE CORRELATION ID MUST BE SPECIFIED WHEN THE GENERALIZED", "CORRELATION IS SELECTED.",
        "(\"PACK-RATE\" SECTION:            1)"}},
      {"a code-99 packing in a file without sentences", pack + ", GENCOR-ID = 7", "", 2260,
       {"PACK-GENCOR MUST BE DEFINED WHEN THE GENERALIZED", "CORRELATION IS SELECTED.", pline}},
      {"a GENCOR-ID naming no packing sentence", pack + ", GENCOR-ID = 8", kGcOnda, 2261,
       {"PACK-GENCOR MUST BE DEFINED FOR THIS PACK-RATE SECTION.", pline}},
      {"a packing sentence without SHV", pack + ", GENCOR-ID = 7",
       "[[COLUMN.PACK-GENCOR]]\nID = 7\nSHL = { COEF = 0.01, REL = 0.5 }\n", 2201,
       {"CONSTANT FOR VAPOR MASS TRANSFER IS REQUIRED WHEN THE GENERALIZED", used,
        "(\"PACK-GENCOR\" SECTION:      7)"}},
      {"a packing SHL without its coefficient", pack + ", GENCOR-ID = 7",
       "[[COLUMN.PACK-GENCOR]]\nID = 7\nSHV = { COEF = 0.1 }\nSHL = { REL = 0.5 }\n", 2207,
       {"CONSTANT FOR LIQUID MASS TRANSFER IS REQUIRED WHEN THE GENERALIZED", used,
        "(\"PACK-GENCOR\" SECTION:      7)"}},
      {"a generalized packing area without AREA",
       std::string(kGcPacking) + R"(, INTFA-CORR = "GENERALIZED", GENCOR-ID = 7)", kGcOnda, 2214,
       {"CONSTANT FOR INTERFACIAL AREA IS REQUIRED WHEN THE GENERALIZED", used, "(\"PACK-GENCOR\" SECTION:      7)"}},
      {"a complete tray sentence", tray + ", GENCOR-ID = 3",
       trays3 + "SHV = { COEF = 0.1, REV = 0.7 }\nSHL = { COEF = 0.01, REL = 0.5 }\n", 0, {}},
      {"a GENCOR-ID naming no tray sentence", tray + ", GENCOR-ID = 4", trays3 + "SHV = { COEF = 0.1 }\n", 2361,
       {"TRAY-GENCOR MUST BE DEFINED FOR THIS TRAY-RATE SECTION.", tline}},
      {"a tray sentence without SHV", tray + ", GENCOR-ID = 3", trays3 + "SHL = { COEF = 0.01 }\n", 2301,
       {"CONSTANT FOR VAPOR MASS TRANSFER IS REQUIRED WHEN THE GENERALIZED", used,
        "(\"TRAY-GENCOR\" SECTION:      3)"}},
      {"a tray SHL without its coefficient", tray + ", GENCOR-ID = 3",
       trays3 + "SHV = { COEF = 0.1 }\nSHL = { REV = 0.2 }\n", 2306,
       {"CONSTANT FOR LIQUID MASS TRANSFER IS REQUIRED WHEN THE GENERALIZED", used,
        "(\"TRAY-GENCOR\" SECTION:      3)"}},
      {"a generalized tray area without AREA",
       std::string(kGcTrays) + R"(, MTRFC-CORR = "CHAN-FAIR-84", INTFA-CORR = "GENERALIZED", GENCOR-ID = 3)",
       trays3, 2312,
       {"CONSTANT FOR INTERFACIAL AREA IS REQUIRED WHEN THE GENERALIZED", used, "(\"TRAY-GENCOR\" SECTION:      3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string fault;
    const auto found = gencor_findings(gencor_column(c.section, c.sentences), fault);
    ASSERT_EQ(fault, "");
    std::vector<const kdx::dms::Message*> gencor;
    for (const auto& m : found)
      for (Int n : {2145, 2201, 2207, 2214, 2260, 2261, 2301, 2306, 2312, 2360, 2361, 4210})
        if (m.routine == "VT_ZUDL3" && m.number == n) gencor.push_back(&m);
    if (c.number == 0) {
      EXPECT_TRUE(gencor.empty()) << gencor.front()->number;
      continue;
    }
    const kdx::dms::Message* m = nullptr;
    for (const auto* g : gencor) m = g->number == c.number ? g : m;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->level, 2);
    ASSERT_EQ(m->lines.size(), c.lines.size());
    for (size_t k = 0; k < c.lines.size(); ++k) EXPECT_EQ(rstrip(m->lines[k]), "      " + c.lines[k]);
    // The numbered sentence exists in every case but the ones about it: nothing else is said.
    if (c.number != 2145) {
      EXPECT_EQ(gencor.size(), 1u);
    }
  }
}

// SULZER-NEW-CORR (INTV 1941) reaches the packed-section check: a vendor-8 packing that needs the
// STICHLMAIR89 hold-up without its constants is told that the vendor's new correlation excludes
// it when the new correlation is used (YES, word 0), and that the constants are missing otherwise.
TEST(RateBasedInput, TheSulzerOptionChoosesTheStichlmairFinding) {
  std::ifstream f(kFiles / "2135-stichlmair-without-constants.toml");
  std::stringstream all;
  all << f.rdbuf();
  const std::string base = all.str();
  struct Case {
    const char* option;  // the key's line, or "" for none
    const char* first;
  };
  const Case cases[] = {{"SULZER-NEW-CORR = \"YES\"\n", "HOLDUP CORRELATION STICHLMAIR89 IS NOT ALLOWED"},
                        {"SULZER-NEW-CORR = \"NO\"\n", "STICHLMAIR CONSTANTS C1, C2 AND C3 MUST BE AVAILABLE"},
                        {"", "STICHLMAIR CONSTANTS C1, C2 AND C3 MUST BE AVAILABLE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::string text = base;
    text.replace(text.find("HOLDUP-CORR"), 11, "VENDOR = 8, HOLDUP-CORR");
    text.insert(text.find("CALC-MODE"), c.option);
    std::string fault;
    const auto found = gencor_findings(text, fault);
    ASSERT_EQ(fault, "");
    const kdx::dms::Message* m = nullptr;
    for (const auto& x : found) m = x.routine == "VT_ZUDL3" && x.number == 2135 ? &x : m;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->level, 2);
    EXPECT_EQ(rstrip(m->lines[0]), std::string("      ") + c.first);
    EXPECT_EQ(rstrip(m->lines[2]), "      (\"PACK-RATE\" SECTION:            1)");
  }
}

namespace {

// `koldrax run --json` of `text`, converged (status 0, the end-of-run check passed) with its
// components balanced over the column; `report`, when asked, gets the report's lines.
kdx::test::Json gencor_run(const std::string& name, const std::string& text, std::vector<std::string>* report = nullptr) {
  const fs::path p = fs::path(testing::TempDir()) / (name + ".toml");
  std::ofstream(p) << text;
  int rc = 0;
  std::string said;
  const kdx::test::Json doc = kdx::test::command_json({"run", "--json", p.string()}, rc, &said);
  EXPECT_EQ(doc["status"].n(), 0) << said;
  EXPECT_TRUE(doc["audit"]["passed"].b) << said;
  for (const char* c : {"BENZENE", "TOLUENE"}) {
    Real fed = 0, left = 0;
    for (const auto& st : doc["streams"].arr) (st["kind"].str == "feed" ? fed : left) += st["flows"][c].n();
    EXPECT_NEAR(left, fed, 1e-9 * fed) << c;
  }
  if (report) {
    std::ifstream f(fs::path(p).replace_extension(".rep"));
    for (std::string l; std::getline(f, l);) report->push_back(l);
  }
  return doc;
}

// The numbers the report's dimensionless-number block of each rate-based stage gives: the
// groups (on D = 1/a for a packing) and, of the component pair, the Schmidt and Sherwood numbers.
struct StageGroups {
  Real rel = 0, rev = 0, frl = 0, scl = 0, scv = 0, shl = 0, shv = 0;
};
std::vector<StageGroups> report_groups(const std::vector<std::string>& rep) {
  std::vector<StageGroups> out;
  const auto after = [&](size_t from, const std::string& label) {
    for (size_t k = from; k < rep.size(); ++k)
      if (const size_t at = rep[k].find(label); at != std::string::npos) return std::pair{k, at + label.size()};
    return std::pair{rep.size(), size_t(0)};
  };
  // The pair's value: the last number of the first component's row of the table after the label.
  const auto pair = [&](size_t from, const std::string& label) {
    for (size_t k = after(from, label).first; k < rep.size(); ++k)
      if (rep[k].rfind(" BENZENE ", 0) == 0) {
        std::istringstream row(rep[k]);
        std::string name, self, value;
        row >> name >> self >> value;
        return std::stod(value);
      }
    return 0.0;
  };
  for (size_t k = 0; k < rep.size(); ++k) {
    if (rep[k].find("DIMENSIONLESS NUMBERS IN CORRELATIONS") == std::string::npos) continue;
    StageGroups g;
    const auto num = [&](const std::string& label) {
      const auto [line, at] = after(k, label);
      return line < rep.size() ? std::stod(rep[line].substr(at)) : 0.0;
    };
    g.rel = num("LIQUID REYNOLDS NUMBER ="), g.rev = num("VAPOR REYNOLDS NUMBER  ="), g.frl = num("LIQUID FROUDE NUMBER   =");
    g.scl = pair(k, "LIQUID SCHMIDT NUMBER :"), g.scv = pair(k, "VAPOR SCHMIDT NUMBER :");
    g.shl = pair(k, "LIQUID SHERWOOD NUMBER :"), g.shv = pair(k, "VAPOR SHERWOOD NUMBER :");
    out.push_back(g);
  }
  return out;
}

}  // namespace

// A packed column whose films follow the generalized correlation of a PACK-GENCOR sentence
// converges, and on every rate-based stage the report shows its Sherwood numbers are the sentence's power laws of
// that stage's groups, worked out by hand from the report's Reynolds, Froude and Schmidt numbers
// (printed to 5 digits). The vapour law is Onda's (1968): the built-in ONDA-68 column's vapour
// Sherwood numbers follow it too.
TEST(RateBasedGeneralized, ThePackingsFilmsFollowTheSentencesPowerLaws) {
  const std::string gen = std::string(kGcPacking) + R"(, MTRFC-CORR = "GENERALIZED", INTFA-CORR = "ONDA-68", GENCOR-ID = 7)";
  for (const bool onda : {false, true}) {
    SCOPED_TRACE(onda ? "ONDA-68" : "GENERALIZED");
    std::vector<std::string> rep;
    const std::string section = onda ? std::string(kGcPacking) + R"(, MTRFC-CORR = "ONDA-68")" : gen;
    const kdx::test::Json doc = gencor_run(onda ? "kdx_gc_onda" : "kdx_gc_packing", gencor_column(section, kGcOnda), &rep);
    // The column separates: most of the benzene leaves at the top.
    for (const auto& st : doc["streams"].arr)
      if (st["id"].str == "DIST") {
        EXPECT_GT(st["x"]["BENZENE"].n(), 0.9);
      }
    const std::vector<StageGroups> groups = report_groups(rep);
    ASSERT_GE(groups.size(), 3u);  // the stages the report's brief profile shows
    for (const StageGroups& g : groups) {
      ASSERT_GT(g.rev * g.scv * g.rel * g.scl * g.frl, 0.0);
      EXPECT_NEAR(g.shv, 0.16752 * std::pow(g.rev, 0.7) * std::pow(g.scv, 0.33333333), 3e-4 * g.shv);
      if (!onda) {
        EXPECT_NEAR(g.shl,
                    0.01015 * std::pow(g.rel, 1.3333333) * std::pow(g.scl, 0.5) * std::pow(g.frl, -0.33333333),
                    5e-4 * g.shl);
      }
    }
  }
}

// The Chilton-Colburn analogy, h = cp (lambda / (rho cp))^2/3 (k D^-2/3), is the Nusselt power law
// NU = SH * SC^-1/3 * PR^1/3: a section whose heat transfer is GENERALIZED with these constants
// converges to the column of its CHILTON-COLB twin, packed or on trays.
TEST(RateBasedGeneralized, TheChiltonColburnLawAsNusseltConstantsGivesTheSameColumn) {
  struct Case {
    const char* section;
    const char* sentence;
  };
  const std::string pack = std::string(kGcPacking) + R"(, MTRFC-CORR = "ONDA-68", GENCOR-ID = 2)";
  const std::string tray = std::string(kGcTrays) + R"(, MTRFC-CORR = "CHAN-FAIR-84", GENCOR-ID = 2)";
  const std::string laws = "ID = 2\nNUV = { COEF = 1.0, SHV = 1.0, SCV = -0.333333333, PRV = 0.333333333 }\n"
                           "NUL = { COEF = 1.0, SHL = 1.0, SCL = -0.333333333, PRL = 0.333333333 }\n";
  for (const bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packing" : "trays");
    const std::string section = packed ? pack : tray;
    const std::string sentence = std::string(packed ? "[[COLUMN.PACK-GENCOR]]\n" : "[[COLUMN.TRAY-GENCOR]]\n") + laws;
    const kdx::test::Json cc = gencor_run("kdx_gc_cc", gencor_column(section, sentence));
    const kdx::test::Json nu =
        gencor_run("kdx_gc_nu", gencor_column(section + R"(, HTRFC-CORR = "GENERALIZED")", sentence));
    ASSERT_EQ(cc["stages"].arr.size(), nu["stages"].arr.size());
    int rate_based = 0;
    for (size_t j = 0; j < cc["stages"].arr.size(); ++j) {
      const auto &a = cc["stages"].arr[j], &b = nu["stages"].arr[j];
      EXPECT_NEAR(a["T"].n(), b["T"].n(), 1e-6);
      EXPECT_NEAR(a["x"]["BENZENE"].n(), b["x"]["BENZENE"].n(), 1e-8);
      if (!a.has("rate_based")) continue;
      ++rate_based;
      EXPECT_NEAR(a["rate_based"]["TV"].n(), b["rate_based"]["TV"].n(), 1e-6);
      const Real n = a["rate_based"]["transfer"]["BENZENE"].n();
      EXPECT_NEAR(b["rate_based"]["transfer"]["BENZENE"].n(), n, 1e-7 * std::fabs(n));
    }
    EXPECT_EQ(rate_based, 13);
  }
}

// The sentences become the sizing library's lists: VT_PACKGC and VT_TRAYGC find each by its
// number, with its options and its constants at their words (exponents not given are 0, a
// coefficient not given missing). What the file cannot mean is refused with its key.
TEST(RateBasedInput, GeneralizedSentencesBecomeTheLibrarysLists) {
  const std::string text = gencor_column(std::string(kGcPacking) + R"(, MTRFC-CORR = "GENERALIZED", GENCOR-ID = 7)",
                                         std::string(kGcOnda) + R"([[COLUMN.PACK-GENCOR]]
ID = 5
CHAR-LENGTH = "COLUMN-DIA"
AREA = { COEF = 0.4, WEL = 0.1, 1-EPS = -0.2 }
NUL = { COEF = 2.0, PRL = 0.33 }
[[COLUMN.TRAY-GENCOR]]
ID = 3
CHAR-LENGTH = "UNIT-LENG"
LIQ-VELOCITY = "HORIZONTAL"
SHL = { COEF = 0.02, ORI = 0.5 }
NUV = { COEF = 1.5, SHV = 1.0 }
)");
  const fs::path p = fs::path(testing::TempDir()) / "kdx_gencor_lists.toml";
  std::ofstream(p) << text;
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation t;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(toml::parse_file(p.string()), b, t, err)) << err.key << ": " << err.problem;
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  Int length = 0, velocity = 0, rc = 0, code = 99, number = 5;
  Real c[30];
  VT_PACKGC(&number, b.intv.data(), b.realv.data(), &code, &code, &code, &code, &length, c, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(length, 3);
  EXPECT_GE(c[0], miss);  // no SHV
  EXPECT_EQ(c[4], 0.0);
  EXPECT_EQ(c[13], 0.4);
  EXPECT_EQ(c[16], 0.1);
  EXPECT_EQ(c[19], -0.2);
  EXPECT_EQ(c[25], 2.0);
  EXPECT_EQ(c[29], 0.33);
  number = 7;
  VT_PACKGC(&number, b.intv.data(), b.realv.data(), &code, &code, &code, &code, &length, c, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(c[0], 0.16752);
  EXPECT_EQ(c[1], 0.7);
  EXPECT_EQ(c[3], 0.33333333);
  EXPECT_EQ(c[10], -0.33333333);
  number = 4;
  VT_PACKGC(&number, b.intv.data(), b.realv.data(), &code, &code, &code, &code, &length, c, &rc);
  EXPECT_EQ(rc, -2);
  number = 3;
  VT_TRAYGC(&number, b.intv.data(), b.realv.data(), &code, &code, &code, &code, &length, &velocity, c, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(velocity, 2);
  EXPECT_EQ(c[5], 0.02);
  EXPECT_EQ(c[10], 0.5);
  EXPECT_EQ(c[17], 1.5);
  EXPECT_EQ(c[18], 1.0);
  EXPECT_GE(c[22], miss);  // no NUL

  struct Refusal {
    std::string section, sentences, key;
  };
  const std::string onda = std::string(kGcPacking) + R"(, MTRFC-CORR = "ONDA-68", GENCOR-ID = 7)";
  const Refusal refused[] = {
      {onda, std::string(kGcOnda) + kGcOnda, "COLUMN.PACK-GENCOR[2].ID"},
      {onda, "[[COLUMN.PACK-GENCOR]]\nSHV = { COEF = 0.1 }\n", "COLUMN.PACK-GENCOR[1].ID"},
      {onda, "[[COLUMN.PACK-GENCOR]]\nID = 7\nSHV = { COEF = 0.1, ORI = 0.5 }\n", "COLUMN.PACK-GENCOR[1].SHV.ORI"},
      {onda, "[[COLUMN.PACK-GENCOR]]\nID = 7\nCHAR-LENGTH = \"UNIT-LENG\"\n", "COLUMN.PACK-GENCOR[1].CHAR-LENGTH"},
      {onda, "[[COLUMN.PACK-GENCOR]]\nID = 7\nLIQ-VELOCITY = \"HORIZONTAL\"\n", "COLUMN.PACK-GENCOR[1].LIQ-VELOCITY"},
      // Heat transfer by a sentence without its Nusselt laws: no check would say so.
      {onda + R"(, HTRFC-CORR = "GENERALIZED")", kGcOnda, "COLUMN.INTERNALS[1].HTRFC-CORR"},
  };
  for (const Refusal& r : refused) {
    SCOPED_TRACE(r.key);
    std::ofstream(p) << gencor_column(r.section, r.sentences);
    kdx::host::start_engine("", "", false);
    kdx::host::Block rb;
    kdx::host::Translation rt;
    kdx::host::InputError re;
    EXPECT_FALSE(kdx::host::translate(toml::parse_file(p.string()), rb, rt, re));
    EXPECT_EQ(re.key, r.key) << re.problem;
  }
}
