// Whole input files through the command: one file per finding of the input check, the
// examples' translation into the block's words, and files the translation must refuse.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "tests/support/command_json.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
using kdx::host::main_command;

namespace {

const fs::path kInputCheckSource = KDX_SOURCE_DIR;

TEST(InputErrorFiles, EachFileGivesItsMessage) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(kInputCheckSource / "tests/cases/inputs")) {
    if (e.path().extension() != ".toml") continue;
    ++seen;
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    const Int number = std::stoll(name.substr(0, 4));
    testing::internal::CaptureStdout();
    int rc = main_command({"check", e.path().string()});
    std::string out = testing::internal::GetCapturedStdout();
    const kdx::dms::Message* m = nullptr;
    for (const auto& x : kdx::dms::messages())
      if (x.number == number && x.routine == "ZUDL03") m = &x;
    ASSERT_NE(m, nullptr) << out;
    EXPECT_NE(out.find(" " + std::to_string(number) + " IN ZUDL03"), std::string::npos);
    // The check passes only without findings at levels 1 (errors) and 2 (input missing or reset).
    bool errors = false;
    for (const auto& x : kdx::dms::messages()) errors = errors || x.level <= 2;
    EXPECT_EQ(rc, errors ? 1 : 0);
  }
  EXPECT_GE(seen, 40);
}

// Input the check found missing or reset does not stop the calculation, but `run` and `check`
// agree that the file did not pass: the run exits 1 too, and its report and closing lines say the
// input was set aside (here a distillate flow in PRODUCTS beside the D of COL-SPECS).
TEST(InputErrorFiles, ARunWhoseCheckDidNotPassFailsAndSaysSo) {
  const fs::path dir = fs::path(testing::TempDir()) / "kdx_reset";
  fs::create_directories(dir);
  fs::copy_file(kInputCheckSource / "tests/cases/inputs/7150-distillate-flow-in-products.toml", dir / "c.toml",
                fs::copy_options::overwrite_existing);
  testing::internal::CaptureStdout();
  const int check = main_command({"check", (dir / "c.toml").string()});
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  const int run = main_command({"run", (dir / "c.toml").string()});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(check, 1);
  EXPECT_EQ(run, 1) << out;
  EXPECT_NE(out.find("block T1 status 0"), std::string::npos) << out;
  EXPECT_NE(out.find("input check not passed: 1 input(s) missing or reset"), std::string::npos) << out;
  // The run's count line gives the check's own verdict.
  EXPECT_NE(out.find("0 error(s), 1 missing or reset input(s), 0 warning(s): not passed"), std::string::npos) << out;
  std::ifstream rep(dir / "c.rep");
  const std::string report((std::istreambuf_iterator<char>(rep)), std::istreambuf_iterator<char>());
  EXPECT_NE(report.find("INPUT CHECK NOT PASSED: 1 INPUT(S) MISSING OR RESET"), std::string::npos);

  // A script reading the results document alone sees the status 0 beside a check that did not
  // pass; the open-system command fails as the run does.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int json_run = main_command({"run", "--json", (dir / "c.toml").string()});
  const std::string doc_text = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(json_run, 1);
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(doc_text).parse(doc)) << doc_text;
  EXPECT_EQ(doc["status"].n(), 0.0);
  EXPECT_EQ(doc["input_check"]["passed"].kind, kdx::test::Json::Bool);
  EXPECT_FALSE(doc["input_check"]["passed"].b);
  EXPECT_EQ(doc["input_check"]["missing_or_reset"].n(), 1.0);
  EXPECT_EQ(doc["input_check"]["errors"].n(), 0.0);
  testing::internal::CaptureStdout();
  const int eo = main_command({"eo", (dir / "c.toml").string()});
  const std::string eo_out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(eo, 1) << eo_out;
  EXPECT_NE(eo_out.find("input check not passed: 1 input(s) missing or reset"), std::string::npos) << eo_out;
}

TEST(InputErrorFiles, AnErrorStopsBeforeTheCalculation) {
  const fs::path dir = fs::path(testing::TempDir()) / "kdx_stop";
  fs::create_directories(dir);
  fs::copy_file(kInputCheckSource / "tests/cases/inputs/7220-no-bottom-liquid.toml", dir / "c.toml",
                fs::copy_options::overwrite_existing);
  testing::internal::CaptureStdout();
  int rc = main_command({"run", (dir / "c.toml").string()});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("is not calculated"), std::string::npos);
  for (const auto& x : kdx::dms::messages()) EXPECT_NE(x.routine, "UDL03A");
}

// A stripper whose steam is given on its bottom stage under the default feed convention: the
// steam's vapour enters the stage above, the bottom stage gets none and the set-up refuses the
// column (7660, its own text). The host names the feed and the convention that feeds it on its
// stage; with that convention the column converges, the steam in the bottom stage's own water
// balance.
TEST(InputErrorFiles, SteamGivenOnTheBottomStageEntersTheStageAboveUnlessFedOnStage) {
  const fs::path dir = fs::path(testing::TempDir()) / "kdx_steam_conv";
  fs::create_directories(dir);
  const fs::path fixture = kInputCheckSource / "tests/cases/columns/kerosene-steam-stripper.toml";
  auto table = toml::parse_file(fixture.string());
  (*table["COLUMN"]["FEEDS"].as_array())[1].as_table()->erase("FEED-CONV");
  std::ofstream(dir / "c.toml") << table;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int rc = main_command({"run", (dir / "c.toml").string()});
  const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find(" ** ERROR 7660 IN UDL03A (LEVEL 1)\n"
                     "      A VAPOR FEED/PUMPAROUND TO THE BOTTOM STAGE IS REQUIRED WHEN\n"
                     "      \"QN=0\" IS SPECIFIED IN \"COL-SPECS\"; REQUIRED FEED/PUMPAROUND\n"
                     "      HAS ZERO FLOW.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("block KS status -3"), std::string::npos) << out;
  EXPECT_NE(err.find(": note: feed STEAM is given on the bottom stage 9, but under the default FEED-CONV = "
                     "\"ABOVE-STAGE\" its vapour enters stage 8; FEED-CONV = \"ON-STAGE\" in its FEEDS entry "
                     "feeds it on stage 9\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("KERO"), std::string::npos) << err;

  int on_stage = 0;
  std::string said;
  kdx::test::Json doc = kdx::test::command_json({"run", "--json", fixture.string()}, on_stage, &said);
  ASSERT_EQ(on_stage, 0) << said;
  EXPECT_EQ(said.find("note:"), std::string::npos) << said;
  const auto& bottom = doc["stages"].arr.at(8);
  const auto& above = doc["stages"].arr.at(7);
  Real steam = 0;
  for (const auto& st : doc["streams"].arr)
    if (st["id"].str == "STEAM") steam = st["flow"].n();
  ASSERT_GT(steam, 0.0);
  const Real in = above["L"].n() * above["x"]["WATER"].n() + steam;
  const Real out_w = bottom["L"].n() * bottom["x"]["WATER"].n() + bottom["V"].n() * bottom["y"]["WATER"].n();
  EXPECT_NEAR(in, out_w, 1e-8 * steam);
}

// The block an example file translates into.
struct Translated {
  kdx::host::Block b;
  kdx::host::Translation t;
  Int I(Int w) const { return b.intv[w - 1]; }
  double R(Int w) const { return b.realv[w - 1]; }
  Int Il(Int w, Int k) const { return b.intv[I(w) + k - 2]; }
  double Rl(Int w, Int k) const { return b.realv[I(w) + k - 2]; }
  double stream(Int handle, Int k) const {
    Int off = DMS_LOCATI(&handle);
    return kdx::dms::plex(off + k - 1).r;
  }
};

// Translates the file at p into x on a freshly started engine.
bool translate_path(const fs::path& p, Translated& x, kdx::host::InputError& err) {
  auto table = toml::parse_file(p.string());
  kdx::host::start_engine("", "", false);
  return kdx::host::translate(table, x.b, x.t, err);
}

// Writes text to p, then translates it.
// The shards of one binary share the temporary folder: each test writes its own copy of a file.
bool translate_text(const fs::path& p, const std::string& text, Translated& x, kdx::host::InputError& err) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path own =
      info ? p.parent_path() / (std::string(info->test_suite_name()) + "." + info->name() + "." + p.filename().string()) : p;
  std::ofstream(own) << text;
  return translate_path(own, x, err);
}

Translated translate_file(const fs::path& p) {
  Translated x;
  kdx::host::InputError err;
  EXPECT_TRUE(translate_path(p, x, err)) << err.key << ": " << err.problem;
  return x;
}

TEST(ExampleTranslation, BenzeneToluene) {
  Translated x = translate_file(kInputCheckSource / "examples/benzene-toluene.toml");
  EXPECT_EQ(x.b.id, "BT");
  EXPECT_EQ(x.t.components, (std::vector<std::string>{"BENZENE", "TOLUENE"}));
  EXPECT_EQ(x.I(intv::NSTG), 15);
  EXPECT_EQ(x.I(intv::IALG), 1);
  EXPECT_EQ(x.I(intv::CONDENSER_CODE), 1);
  EXPECT_EQ(x.I(intv::REBOILER_CODE), 1);
  EXPECT_DOUBLE_EQ(x.R(realv::RR), 2.5);
  EXPECT_NEAR(x.R(realv::D), 50.0 / 3600.0, 1e-15);
  EXPECT_NEAR(x.R(realv::DP_STAGE), 0.1 * 6894.757293168, 1e-9);
  EXPECT_EQ(x.I(intv::FEED_COUNT), 1);
  EXPECT_EQ(x.Il(intv::FEED_STAGES, 1), 8);
  EXPECT_EQ(x.Il(intv::FEED_CONVENTIONS, 1), 1);
  EXPECT_EQ(x.I(intv::PRODUCT_COUNT), 2);
  EXPECT_EQ(x.Il(intv::PRODUCT_STAGES, 1), 1);
  EXPECT_EQ(x.Il(intv::PRODUCT_PHASES, 1), 0);
  EXPECT_EQ(x.Il(intv::PRODUCT_STAGES, 2), 15);
  EXPECT_EQ(x.I(intv::PRES_COUNT), 1);
  EXPECT_EQ(x.Il(intv::PRES_STAGES, 1), 1);
  EXPECT_DOUBLE_EQ(x.Rl(intv::PRES_VALUES, 1), 101325.0);
  ASSERT_EQ(x.b.inlets.size(), 1u);
  ASSERT_EQ(x.b.outlets.size(), 2u);
  const Int f = x.b.inlets[0];
  EXPECT_NEAR(x.stream(f, 1), 50.0 / 3600.0, 1e-15);
  EXPECT_NEAR(x.stream(f, 3), 100.0 / 3600.0, 1e-15);
  EXPECT_DOUBLE_EQ(x.stream(f, 2 + kdx::shs::PRES), 1.2 * 101325.0);
  EXPECT_DOUBLE_EQ(x.stream(f, 2 + kdx::shs::VFRAC), 0.0);
  EXPECT_EQ(x.I(103), 2);
  EXPECT_EQ(x.Il(116, 1), 1);
  EXPECT_EQ(x.Il(116, 2), 2);
  EXPECT_GE(x.I(412) / 2 - x.I(intv::NPA) - 3, x.I(intv::NSTG));  // the run's stage limit admits the column
  // Missing words stay missing; the input check fills them.
  EXPECT_EQ(x.R(realv::RDV), 1e35);
  EXPECT_EQ(x.I(intv::IILM), DMS_GLOBAL.i(kdx::dmsw::IMISS));
}

TEST(ExampleTranslation, LightHydrocarbons) {
  Translated x = translate_file(kInputCheckSource / "examples/light-hydrocarbons.toml");
  EXPECT_EQ(x.t.method, "PENG-ROB");
  EXPECT_EQ(x.t.components.size(), 5u);
  EXPECT_EQ(x.I(intv::NSTG), 20);
  EXPECT_EQ(x.I(intv::MAXOL), 30);
  EXPECT_DOUBLE_EQ(x.R(realv::RR), 3.0);
  EXPECT_NEAR(x.R(realv::D), 30.0 / 3600.0, 1e-15);
  EXPECT_DOUBLE_EQ(x.R(realv::DP_COND), 0.3e5);
  EXPECT_NEAR(x.R(realv::DP_COL), 5 * 6894.757293168, 1e-9);
  EXPECT_DOUBLE_EQ(x.Rl(intv::PRES_VALUES, 1), 16e5);
  const Int f = x.b.inlets[0];
  EXPECT_NEAR(x.stream(f, 6), 100.0 / 3600.0, 1e-15);        // total of the component flows
  EXPECT_NEAR(x.stream(f, 5 + kdx::shs::TEMP), 353.15, 1e-12);
}

TEST(ExampleTranslation, AbsorberHasNeitherCondenserNorReboiler) {
  Translated x = translate_file(kInputCheckSource / "examples/absorber.toml");
  EXPECT_EQ(x.I(intv::CONDENSER_CODE), 0);
  EXPECT_EQ(x.I(intv::REBOILER_CODE), 0);
  EXPECT_EQ(x.I(intv::IABS), 1);
  EXPECT_EQ(x.Il(intv::FEED_STAGES, 2), 9);   // the gas enters below the bottom stage
  EXPECT_EQ(x.Il(intv::FEED_CONVENTIONS, 2), 1);   // ABOVE-STAGE: into stage 8 from below
  EXPECT_EQ(x.Il(intv::PRODUCT_PHASES, 1), 1);
  // The input check completes the end stages: no condenser, no reboiler, all vapour overhead.
  EXPECT_EQ(kdx::host::check(x.b), 0);
  EXPECT_EQ(x.R(realv::RDV), 1.0);
  EXPECT_EQ(x.R(realv::Q1), 0.0);
  EXPECT_EQ(x.R(realv::QN), 0.0);
}

TEST(ExampleTranslation, BlockRecordLocatesTheVectorsAndStreams) {
  Translated x = translate_file(kInputCheckSource / "examples/benzene-toluene.toml");
  kdx::host::check(x.b);  // corrects words in place, through the data-store copy
  Int l = DMS_LOCATI(&x.b.pointer);
  ASSERT_GT(l, 0);
  Int a = 0, r = 0, c = 0;
  DMS_LOCATM(&x.b.pointer, &a, &r, &c);
  EXPECT_EQ(a, l);
  const Int m = kdx::dms::plex(l + 13).i;
  for (Int j : {1, 4, 10, 42, 1260})
    EXPECT_EQ(kdx::dms::plex(l + m + j - 1).i, x.I(j)) << j;
  EXPECT_EQ(x.I(intv::IILM), 0);  // the inside-loop default reached the host's copy
  EXPECT_DOUBLE_EQ(kdx::dms::plex(r + 52 - 1).r, 2.5);
  EXPECT_EQ(kdx::dms::plex(l + 16).i, 1);
  EXPECT_EQ(kdx::dms::plex(l + 18).i, 2);
  EXPECT_EQ(kdx::dms::plex(l + 21).i, 0);
}

TEST(ExampleTranslation, EveryExampleChecksClean) {
  for (const char* name : {"benzene-toluene", "light-hydrocarbons", "absorber"}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStdout();
    int rc = main_command({"check", (kInputCheckSource / "examples" / (std::string(name) + ".toml")).string()});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(kdx::dms::messages().empty());
  }
}

// Files the translation refuses: one line naming file and key, exit status 2, nothing written.
struct Bad {
  const char* name;
  const char* replace;  // text of the base file to replace
  const char* with;
  const char* key;      // the key the error line must name
};

const char* kBase = R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[COLUMN]
NSTAGE = 10
CONDENSER = "TOTAL"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }]
PRODUCTS = [{ STREAM = "D", STAGE = 1, PHASE = "L" }, { STREAM = "B", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
[COLUMN.COL-SPECS]
RR = 2.0
)";

TEST(FeedPreparation, EquimolarBenzeneTolueneAtItsBubblePoint) {
  // Raoult's law with the databank's vapour pressures: the equimolar mixture boils near 92.2 C
  // at 1 atm (the textbook bubble point of this pair).
  const fs::path p = fs::path(testing::TempDir()) / "kdx_bubble.toml";
  std::string text = kBase;
  text.replace(text.find("PRES = \"1.2 atm\""), 16, "PRES = \"1 atm\"");
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(p, text, x, err)) << err.problem;
  ASSERT_TRUE(kdx::host::prepare_feeds(x.b, x.t, err)) << err.problem;
  const Int f = x.b.inlets[0];
  EXPECT_NEAR(x.stream(f, 2 + kdx::shs::TEMP), 365.35, 1.0);
  EXPECT_DOUBLE_EQ(x.stream(f, 2 + kdx::shs::VFRAC), 0.0);
  EXPECT_NEAR(x.stream(f, 2 + kdx::shs::MW), 0.5 * 78.11 + 0.5 * 92.14, 0.05);
  EXPECT_GT(x.stream(f, 2 + kdx::shs::RHO), 700.0);  // a liquid
  EXPECT_LT(x.stream(f, 2 + kdx::shs::RHO), 900.0);
  // The per-component constants where the engine keeps them: component i at offset + i.
  EXPECT_NEAR(kdx::dms::plex(DMS_IPOFF1.i(kdx::dmsw::MW) + 1).r, 78.11, 0.05);
  EXPECT_NEAR(kdx::dms::plex(DMS_IPOFF1.i(kdx::dmsw::MW) + 2).r, 92.14, 0.05);
}

// The column takes the file's binary parameters of its method: the feed, prepared on the
// column's mixture, boils lower with a positive k_ij than with the databank's pairs declined.
TEST(FeedPreparation, ColumnMixtureTakesTheFileBinaryParameters) {
  auto bubble = [](const std::string& parameters) {
    std::string text = kBase;
    text.replace(text.find("\"IDEAL\""), 7, "\"PENG-ROB\"");
    text += parameters;
    Translated x;
    kdx::host::InputError err;
    EXPECT_TRUE(translate_text(fs::path(testing::TempDir()) / "kdx_kij.toml", text, x, err)) << err.problem;
    EXPECT_TRUE(kdx::host::prepare_feeds(x.b, x.t, err)) << err.problem;
    return x.stream(x.b.inlets[0], 2 + kdx::shs::TEMP);
  };
  const double none = bubble("[PARAMETERS.PENG-ROB]\nDATABANK = false\n");
  const double kij = bubble("[PARAMETERS.PENG-ROB]\nDATABANK = false\n"
                            "KIJ = [{ I = \"BENZENE\", J = \"TOLUENE\", VALUE = 0.1 }]\n");
  EXPECT_LT(kij, none - 1.0);
  // Parameters of another method are checked but leave this one alone.
  EXPECT_NEAR(bubble("[PARAMETERS.PENG-ROB]\nDATABANK = false\n[PARAMETERS.NRTL]\n"
                     "PAIRS = [{ I = \"BENZENE\", J = \"TOLUENE\", BIJ = 300.0, BJI = 200.0 }]\n"),
              none, 1e-9);
}

// Keys, like keywords, are read without regard to case: the base file written in lower case
// (keys, keywords, component and stream names alike) makes the same block word for word.
TEST(ExampleTranslation, KeysAreReadWithoutRegardToCase) {
  std::string lower = kBase;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Translated a, b;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(fs::path(testing::TempDir()) / "kdx_upper.toml", kBase, a, err)) << err.problem;
  const std::vector<Int> intv = a.b.intv;
  const std::vector<double> realv = a.b.realv;
  const double flow = a.stream(a.b.inlets[0], 1);
  ASSERT_TRUE(translate_text(fs::path(testing::TempDir()) / "kdx_lower.toml", lower, b, err))
      << err.key << ": " << err.problem;
  EXPECT_EQ(b.I(intv::NSTG), 10);
  EXPECT_DOUBLE_EQ(b.R(realv::RR), 2.0);
  EXPECT_EQ(b.b.intv, intv);
  EXPECT_EQ(b.b.realv, realv);
  EXPECT_DOUBLE_EQ(b.stream(b.b.inlets[0], 1), flow);
  EXPECT_NEAR(flow, 0.5 * 100.0 / 3600.0, 1e-15);
}

TEST(ExampleTranslation, TemperatureEstimatesAndSubcooledReflux) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_test.toml";
  std::string text = kBase;
  text.replace(text.find("[COLUMN.COL-SPECS]"), 18,
               "T-EST = [{ STAGE = 1, TEMP = \"80 C\" }, { STAGE = 10, TEMP = \"110 C\" }]\n"
               "[COLUMN.SC-REFLUX]\nDEGSUB = \"9 F\"\nOPTION = 0\n[COLUMN.COL-SPECS]\nQ1 = \"-1 MW\"\n");
  text.replace(text.find("RR = 2.0"), 8, "QN = \"1 MW\"");
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(p, text, x, err)) << err.key << ": " << err.problem;
  EXPECT_EQ(x.I(47), 2);
  EXPECT_EQ(x.Il(45, 2), 10);
  EXPECT_NEAR(x.Rl(46, 2), 383.15, 1e-12);
  EXPECT_NEAR(x.R(86), 5.0, 1e-12);
  EXPECT_EQ(x.I(40), 0);
  EXPECT_DOUBLE_EQ(x.R(realv::Q1), -1e6);
  // With a temperature profile given, both duties need no advice.
  kdx::host::check(x.b);
  for (const auto& m : kdx::dms::messages()) EXPECT_NE(m.number, 7380);
}

TEST(ExampleTranslation, ThermosyphonSpecificationsFillTheirWords) {
  Translated x = translate_file(kInputCheckSource / "tests/cases/inputs/8180-thermosyphon-flow-and-temperature-without-reboiler-duty.toml");
  EXPECT_NEAR(x.R(100), 80.0 / 3600.0, 1e-15);  // kmol/s
  EXPECT_DOUBLE_EQ(x.R(97), 390.0);
  for (int w : {98, 99, 101, 102}) EXPECT_EQ(x.R(w), 1e35) << w;
  // With the reboiler duty given the pair is allowed, and the column is then overspecified.
  const fs::path p = fs::path(testing::TempDir()) / "kdx_test.toml";
  std::string text = kBase;
  text.replace(text.find("[COLUMN.COL-SPECS]"), 18,
               "[COLUMN.thermosyphon]\nvfrac = 0.3\nMASS-RFLOW = \"5000 kg/hr\"\n[COLUMN.COL-SPECS]\nQN = \"1 MW\"\n");
  Translated y;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(p, text, y, err)) << err.key << ": " << err.problem;
  EXPECT_DOUBLE_EQ(y.R(99), 0.3);
  EXPECT_NEAR(y.R(101), 5000.0 / 3600.0, 1e-12);
  kdx::host::check(y.b);
  for (const auto& m : kdx::dms::messages()) EXPECT_TRUE(m.number < 8140 || m.number > 8195) << m.number;
}

TEST(ExampleTranslation, HeatStreamOnTheBottomStageStandsForTheReboilerDuty) {
  // One specification and a heat inlet on the bottom stage: exactly specified.
  const fs::path p = fs::path(testing::TempDir()) / "kdx_heat.toml";
  std::string text = kBase;
  text.replace(text.find("[COLUMN]"), 8, "[STREAMS.QREB]\nDUTY = \"1 MW\"\n[COLUMN]");
  text.replace(text.find("FEEDS = [{ STREAM = \"FEED\", STAGE = 5 }]"), 40,
               "FEEDS = [{ STREAM = \"QREB\", STAGE = 10 }, { STREAM = \"FEED\", STAGE = 5 }]");
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(p, text, x, err)) << err.key << ": " << err.problem;
  ASSERT_TRUE(kdx::host::prepare_feeds(x.b, x.t, err)) << err.problem;
  EXPECT_EQ(x.I(intv::FEED_COUNT), 1);
  EXPECT_EQ(x.b.nqin, 1);
  EXPECT_EQ(x.Il(intv::FEED_STAGES, 1), 5);   // the material feed comes first
  EXPECT_EQ(x.Il(intv::FEED_STAGES, 2), 10);
  EXPECT_DOUBLE_EQ(x.stream(x.b.inlets[1], 1), 1e6);
  EXPECT_EQ(kdx::host::check(x.b), 0);
  for (const auto& m : kdx::dms::messages()) EXPECT_NE(m.number, 7320);
}

TEST(ExampleTranslation, EfficienciesFillTheirCountsListsAndValues) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_eff.toml";
  std::string text = kBase;
  text.replace(text.find("[COLUMN.COL-SPECS]"), 18,
               "EFF = \"MURPHREE\"\n"
               "STAGE-EFF = [{ STAGE = 2, EFF = 0.7 }, { STAGE = 9, EFF = 0.55 }]\n"
               "SEG-COMP-EFF = [{ STAGE1 = 3, STAGE2 = 8, EFF = { TOLUENE = 0.65 } }]\n"
               "[COLUMN.COL-SPECS]");
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(p, text, x, err)) << err.key << ": " << err.problem;
  EXPECT_EQ(x.I(23), 1);
  EXPECT_EQ(x.I(258), 2);
  EXPECT_EQ(x.Il(256, 1), 2);
  EXPECT_EQ(x.Il(256, 2), 9);
  EXPECT_DOUBLE_EQ(x.Rl(257, 1), 0.7);
  EXPECT_DOUBLE_EQ(x.Rl(257, 2), 0.55);
  EXPECT_EQ(x.I(1231), 1);
  // A component section's stages are kept per component: toluene's, benzene's not given.
  EXPECT_EQ(x.Il(1228, 2), 3);
  EXPECT_EQ(x.Il(1229, 2), 8);
  EXPECT_EQ(x.Il(1228, 1), DMS_GLOBAL.i(kdx::dmsw::IMISS));
  // One value per column component: benzene not given stays missing, toluene is the second.
  EXPECT_DOUBLE_EQ(x.Rl(1230, 1), DMS_RGLOB.r(kdx::dmsw::RMISS));
  EXPECT_DOUBLE_EQ(x.Rl(1230, 2), 0.65);
  for (int w : {255, 827, 830, 834, 837, 1225, 1236, 1241, 1247, 1253}) EXPECT_EQ(x.I(w), 0) << w;
  // The run's heating-curve and load-stream words read as absent, so that a clean run with
  // efficiencies does not end with their inconsistency warnings (-30, -31).
  for (int w : {323, 344, 925, 964}) EXPECT_EQ(x.I(w), 0) << w;
  // Stage and segment-basis component efficiencies may go together: the check is clean.
  EXPECT_EQ(kdx::host::check(x.b), 0);
  for (const auto& m : kdx::dms::messages()) EXPECT_FALSE(m.number >= 7350 && m.number <= 7381) << m.number;
}

// The sections' pressure drops fill their section numbers, stages, drops, count and the word that
// says how the drops are meant; the flow estimates their stage and value lists and counts. The
// input check wants the top pressure alone beside the sections (7264 to 7268).
TEST(ExampleTranslation, PressureSectionsAndFlowEstimatesFillTheirLists) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_pdrop.toml";
  auto translated = [&](const char* extra, Translated& x) {
    std::string text = kBase;
    text.replace(text.find("[COLUMN.COL-SPECS]"), 18, std::string(extra) + "\n[COLUMN.COL-SPECS]");
    kdx::host::InputError err;
    EXPECT_TRUE(translate_text(p, text, x, err)) << err.key << ": " << err.problem;
  };
  Translated x;
  translated("PDROP-SEC = [{ STAGE1 = 2, STAGE2 = 2, PDROP = \"0.05 atm\" }, { STAGE1 = 3, STAGE2 = 10, PDROP = \"8 kPa\" }]\n"
             "L-EST = [{ STAGE = 1, MOLE-FLOW = \"100 kmol/hr\" }, { STAGE = 10, MOLE-FLOW = \"50 kmol/hr\" }]\n"
             "V-EST = [{ STAGE = 2, MOLE-FLOW = \"150 kmol/hr\" }]\n"
             "VL-EST = [{ STAGE = 4, RATIO = 1.5 }]",
             x);
  EXPECT_EQ(x.I(1220), 2);
  EXPECT_EQ(x.I(1259), 3);
  for (Int k = 1; k <= 2; ++k) EXPECT_EQ(x.Il(1216, k), k);
  EXPECT_EQ(x.Il(1217, 1), 2);
  EXPECT_EQ(x.Il(1218, 1), 2);
  EXPECT_EQ(x.Il(1217, 2), 3);
  EXPECT_EQ(x.Il(1218, 2), 10);
  EXPECT_DOUBLE_EQ(x.Rl(1219, 1), 0.05 * 101325.0);
  EXPECT_DOUBLE_EQ(x.Rl(1219, 2), 8000.0);
  EXPECT_EQ(x.I(967), 2);
  EXPECT_EQ(x.Il(965, 2), 10);
  EXPECT_NEAR(x.Rl(966, 1), 100.0 / 3600.0, 1e-15);
  EXPECT_EQ(x.I(264), 1);
  EXPECT_EQ(x.Il(262, 1), 2);
  EXPECT_NEAR(x.Rl(263, 1), 150.0 / 3600.0, 1e-15);
  EXPECT_EQ(x.I(267), 1);
  EXPECT_EQ(x.Il(265, 1), 4);
  EXPECT_DOUBLE_EQ(x.Rl(266, 1), 1.5);
  EXPECT_EQ(kdx::host::check(x.b), 0);
  // Per stage; and none of them given: the counts are 0.
  Translated y;
  translated("PDROP-SEC = [{ STAGE1 = 2, STAGE2 = 10, DP-STAGE = \"1 kPa\" }]", y);
  EXPECT_EQ(y.I(1259), 1);
  EXPECT_DOUBLE_EQ(y.Rl(1219, 1), 1000.0);
  for (int w : {967, 264, 267}) EXPECT_EQ(y.I(w), 0) << w;
  const struct {
    const char* extra;
    Int number;
  } refused[] = {
      {"DP-STAGE = \"1 kPa\"\nPDROP-SEC = [{ STAGE1 = 2, STAGE2 = 10, PDROP = \"8 kPa\" }]", 7264},
      {"P-SPEC = [{ STAGE = 1, PRES = \"1 atm\" }, { STAGE = 10, PRES = \"1.1 atm\" }]\n"
       "PDROP-SEC = [{ STAGE1 = 2, STAGE2 = 10, PDROP = \"8 kPa\" }]",
       7266},
      {"P-SPEC = [{ STAGE = 3, PRES = \"1 atm\" }]\nPDROP-SEC = [{ STAGE1 = 2, STAGE2 = 10, PDROP = \"8 kPa\" }]", 7268},
  };
  for (const auto& r : refused) {
    std::string text = kBase;
    const std::string top = "P-SPEC = [{ STAGE = 1, PRES = \"1 atm\" }]";
    if (std::string(r.extra).rfind("P-SPEC", 0) == 0) text.erase(text.find(top), top.size());
    text.replace(text.find("[COLUMN.COL-SPECS]"), 18, std::string(r.extra) + "\n[COLUMN.COL-SPECS]");
    Translated z;
    kdx::host::InputError err;
    ASSERT_TRUE(translate_text(p, text, z, err)) << err.key << ": " << err.problem;
    kdx::host::check(z.b);
    bool said = false;
    for (const auto& m : kdx::dms::messages()) said = said || (m.number == r.number && m.level == 2);
    EXPECT_TRUE(said) << r.number;
  }
}

// Segment efficiencies by component, the sizing segments and their key, and the targeting keys
// fill their words: the component named by its number (ALL or none: -1), the targeting method
// set to the given keys' (not 3, the library's own choice). Left out, the counts stay 0 and the
// method is the library's.
TEST(ExampleTranslation, SegmentSizingAndTargetingKeysFillTheirWords) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_segkeys.toml";
  auto with = [&](const std::string& extra, Translated& x, kdx::host::InputError& err) {
    std::string text = kBase;
    text.replace(text.find("[COLUMN.COL-SPECS]"), 18, extra + "\n[COLUMN.COL-SPECS]");
    return translate_text(p, text, x, err);
  };
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(with("SEG-EFF = [{ STAGE1 = 2, STAGE2 = 4, EFF = 0.7 }, { STAGE1 = 5, STAGE2 = 9, COMP = \"TOLUENE\", EFF = 0.6 }]\n"
                   "SEG-L2-EFF = [{ STAGE1 = 3, STAGE2 = 3, COMP = \"ALL\", EFF = 0.5 }]\n"
                   "TARGETING = \"YES\"\nTARGET-KEYS = [\"BENZENE\", \"TOLUENE\"]\n"
                   "SIZE-DATA = \"YES\"\nSIZE-SEGMENTS = [4, 7]\nSIZE-KEY = \"TOLUENE\"",
                   x, err))
      << err.key << ": " << err.problem;
  EXPECT_EQ(x.I(1090), 2);
  const Int seg[2][3] = {{2, 4, -1}, {5, 9, 2}};
  for (Int k = 1; k <= 2; ++k) {
    EXPECT_EQ(x.Il(1086, k), seg[k - 1][0]);
    EXPECT_EQ(x.Il(1087, k), seg[k - 1][1]);
    EXPECT_EQ(x.Il(1088, k), seg[k - 1][2]);
  }
  EXPECT_DOUBLE_EQ(x.Rl(1089, 1), 0.7);
  EXPECT_DOUBLE_EQ(x.Rl(1089, 2), 0.6);
  EXPECT_EQ(x.I(1095), 0);
  EXPECT_EQ(x.I(1100), 1);
  EXPECT_EQ(x.Il(1096, 1), 3);
  EXPECT_EQ(x.Il(1097, 1), 3);
  EXPECT_EQ(x.Il(1098, 1), -1);
  EXPECT_DOUBLE_EQ(x.Rl(1099, 1), 0.5);
  EXPECT_EQ(x.I(1262), 1);
  EXPECT_EQ(x.I(1351), 2);
  EXPECT_EQ(x.Il(1352, 1), 1);
  EXPECT_EQ(x.Il(1352, 2), 2);
  EXPECT_EQ(x.I(759), 2);
  EXPECT_EQ(x.Il(760, 1), 4);
  EXPECT_EQ(x.Il(760, 2), 7);
  EXPECT_EQ(x.I(763), 2);
  EXPECT_EQ(x.I(761), 1);  // the condenser stage outside the segments
  Translated y;
  ASSERT_TRUE(with("TARGETING = \"YES\"\nSIZE-DATA = \"YES\"", y, err)) << err.problem;
  for (int w : {1090, 1095, 1100, 759}) EXPECT_EQ(y.I(w), 0) << w;
  EXPECT_EQ(y.I(1262), 3);
  EXPECT_EQ(y.I(763), DMS_GLOBAL.i(kdx::dmsw::IMISS));
  // What the translation cannot place.
  const struct {
    const char* extra;
    const char* key;
  } refused[] = {
      {"SEG-EFF = [{ STAGE1 = 2, STAGE2 = 4, COMP = \"XYLENE\", EFF = 0.7 }]", "COLUMN.SEG-EFF[1].COMP"},
      {"SEG-EFF = [{ STAGE1 = 4, STAGE2 = 2, EFF = 0.7 }]", "COLUMN.SEG-EFF[1].STAGE2"},
      {"SEG-L1-EFF = [{ STAGE1 = 2, STAGE2 = 4 }]", "COLUMN.SEG-L1-EFF[1].EFF"},
      {"TARGET-KEYS = [\"BENZENE\"]", "COLUMN.TARGET-KEYS"},
      {"TARGET-KEYS = [\"BENZENE\", \"XYLENE\"]", "COLUMN.TARGET-KEYS[2]"},
      {"SIZE-SEGMENTS = 4", "COLUMN.SIZE-SEGMENTS"},
      {"SIZE-KEY = \"XYLENE\"", "COLUMN.SIZE-KEY"},
  };
  for (const auto& r : refused) {
    Translated z;
    EXPECT_FALSE(with(r.extra, z, err)) << r.extra;
    EXPECT_EQ(err.key, r.key) << r.extra;
  }
}

// The report's unit set comes from the file, in any case, and is SI when the file names none.
TEST(ReportUnits, TakenFromTheFileSiByDefault) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_report_units.toml";
  auto units_of = [&](const std::string& text) {
    Translated x;
    kdx::host::InputError err;
    EXPECT_TRUE(translate_text(p, text, x, err)) << err.problem;
    return kdx::report::units();
  };
  EXPECT_EQ(units_of(kBase), kdx::report::UnitSet::SI);
  EXPECT_EQ(units_of("REPORT-UNITS = \"eng\"\n" + std::string(kBase)), kdx::report::UnitSet::Eng);
  EXPECT_EQ(units_of(kBase), kdx::report::UnitSet::SI);  // a new run starts from SI again
}

TEST(MalformedFiles, OneLineAndExitTwo) {
  const Bad cases[] = {
      {"unknown key", "NSTAGE = 10", "NSTAGE = 10\nNSTAGES = 10", "COLUMN.NSTAGES"},
      {"unknown top-level key", "PROPERTIES", "COLOUR = 1\nPROPERTIES", "COLOUR"},
      {"unknown report unit set", "PROPERTIES", "REPORT-UNITS = \"FURLONGS\"\nPROPERTIES", "REPORT-UNITS"},
      {"one key in two cases", "NSTAGE = 10", "NSTAGE = 10\nnstage = 12", "COLUMN.NSTAGE"},
      {"wrong type", "NSTAGE = 10", "NSTAGE = \"ten\"", "COLUMN.NSTAGE"},
      {"real for an integer", "NSTAGE = 10", "NSTAGE = 10.5", "COLUMN.NSTAGE"},
      {"unknown keyword", "CONDENSER = \"TOTAL\"", "CONDENSER = \"FULL\"", "COLUMN.CONDENSER"},
      {"unknown unit", "RR = 2.0", "RR = 2.0\nD = \"50 furlongs\"", "COLUMN.COL-SPECS.D"},
      {"unit of another quantity", "RR = 2.0", "RR = 2.0\nD = \"50 kg/hr\"", "COLUMN.COL-SPECS.D"},
      {"unit on a ratio", "RR = 2.0", "RR = \"2 atm\"", "COLUMN.COL-SPECS.RR"},
      {"unknown component in a feed", "TOLUENE = 0.5 }", "XYLENE = 0.5 }", "STREAMS.FEED.MOLE-FRAC.XYLENE"},
      {"unknown component in the list", "\"TOLUENE\"]", "\"UNOBTAINIUM\"]", "COMPONENTS"},
      {"component repeated by its CAS number", "\"TOLUENE\"]", "\"TOLUENE\", \"71-43-2\"]", "COMPONENTS[3]"},
      {"component repeated by name in another case", "\"TOLUENE\"]", "\"TOLUENE\", \"toluene\"]",
       "COMPONENTS[3]"},
      {"unknown property method", "\"IDEAL\"", "\"MAGIC\"", "PROPERTIES"},
      {"feed on stage 0", "STAGE = 5 }", "STAGE = 0 }", "COLUMN.FEEDS[1].STAGE"},
      {"product beyond the column", "STAGE = 10, PHASE", "STAGE = 11, PHASE", "COLUMN.PRODUCTS[2].STAGE"},
      {"pressure on stage 0", "STAGE = 1, PRES", "STAGE = 0, PRES", "COLUMN.P-SPEC[1].STAGE"},
      {"feed stream not defined", "STREAM = \"FEED\"", "STREAM = \"FOOD\"", "COLUMN.FEEDS[1].STREAM"},
      {"fractions not summing to one", "TOLUENE = 0.5", "TOLUENE = 0.4", "STREAMS.FEED.MOLE-FRAC"},
      {"component flows summing past double's range",
       "TOTAL-FLOW = \"100 kmol/hr\"\nMOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }",
       "MOLE-FLOW = { BENZENE = 1e308, TOLUENE = 1e308 }", "STREAMS.FEED.MOLE-FLOW.BENZENE"},
      {"component flows not a table", "TOTAL-FLOW = \"100 kmol/hr\"\nMOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }",
       "MOLE-FLOW = 3", "STREAMS.FEED.MOLE-FLOW"},
      {"heat stream with a temperature", "VFRAC = 0.0", "DUTY = \"1 MW\"\nVFRAC = 0.0", "STREAMS.FEED.MOLE-FRAC"},
      {"feed without pressure", "PRES = \"1.2 atm\"\n", "", "STREAMS.FEED.PRES"},
      {"temperature below absolute zero", "VFRAC = 0.0", "TEMP = \"-300 C\"", "STREAMS.FEED.TEMP"},
      {"vapour fraction above one", "VFRAC = 0.0", "VFRAC = 1.5", "STREAMS.FEED.VFRAC"},
      // A bare number is kelvin: a Celsius value below zero reads as below absolute zero.
      {"temperature estimate below absolute zero", "[COLUMN.COL-SPECS]",
       "T-EST = [{ STAGE = 1, TEMP = -5.0 }]\n[COLUMN.COL-SPECS]", "COLUMN.T-EST[1].TEMP"},
      {"feed temperature of zero as text", "VFRAC = 0.0", "TEMP = \"0\"", "STREAMS.FEED.TEMP"},
      {"side product of negative flow", "{ STREAM = \"B\"",
       "{ STREAM = \"S\", STAGE = 4, PHASE = \"L\", MOLE-FLOW = \"-5 kmol/hr\" }, { STREAM = \"B\"",
       "COLUMN.PRODUCTS[2].MOLE-FLOW"},
      {"pumparound of negative flow", "[COLUMN.COL-SPECS]",
       "PUMPAROUNDS = [{ DRAW-STAGE = 4, RETURN-STAGE = 2, DRAWOFF = \"PARTIAL\", PHASE = \"L\", "
       "MASS-FLOW = \"-1 kg/hr\", DUTY = \"-0.05 MW\" }]\n[COLUMN.COL-SPECS]",
       "COLUMN.PUMPAROUNDS[1].MASS-FLOW"},
      // The reaction library would hold it at 1: a column other than the one asked, at status 0.
      {"conversion above one", "[COLUMN.COL-SPECS]",
       "REAC-STAGES = [{ STAGE1 = 3, STAGE2 = 4, REACTIONS = \"R\" }]\n"
       "CONVERSION = [{ STAGE = 3, REACNO = 1, CONV = 1.5 }]\n"
       "[REACTIONS.R]\nSTOIC = [{ TYPE = \"CONVERSION\", COEF = { BENZENE = -1, TOLUENE = 1 } }]\n[COLUMN.COL-SPECS]",
       "COLUMN.CONVERSION[1].CONV"},
      {"missing column", "[COLUMN]", "[COLUMNS]", "COLUMNS"},
      {"no stage count", "NSTAGE = 10\n", "", "COLUMN.NSTAGE"},
      {"no stages", "NSTAGE = 10", "NSTAGE = 0", "COLUMN.NSTAGE"},
      {"one stage", "NSTAGE = 10", "NSTAGE = 1", "COLUMN.NSTAGE"},
      {"a billion stages", "NSTAGE = 10", "NSTAGE = 1000000000", "COLUMN.NSTAGE"},
      {"message level past the levels", "NSTAGE = 10", "NSTAGE = 10\nMSG-LEVEL = 11", "COLUMN.MSG-LEVEL"},
      {"negative property message level", "NSTAGE = 10", "NSTAGE = 10\nPROP-LEVEL = -1", "COLUMN.PROP-LEVEL"},
      {"stream ID too long", "STREAM = \"D\"", "STREAM = \"DISTILLATE\"", "COLUMN.PRODUCTS[1].STREAM"},
      {"stream used twice", "STREAM = \"B\"", "STREAM = \"D\"", "COLUMN.PRODUCTS[2].STREAM"},
      {"unknown key in an entry", "PHASE = \"L\" }]", "PHASE = \"L\", COLOR = 1 }]", "COLUMN.PRODUCTS[2].COLOR"},
      {"efficiency beyond the column", "[COLUMN.COL-SPECS]", "STAGE-EFF = [{ STAGE = 11, EFF = 0.7 }]\n[COLUMN.COL-SPECS]",
       "COLUMN.STAGE-EFF[1].STAGE"},
      {"efficiency without its stage", "[COLUMN.COL-SPECS]", "STAGE-EFF = [{ EFF = 0.7 }]\n[COLUMN.COL-SPECS]",
       "COLUMN.STAGE-EFF[1].STAGE"},
      {"segment ending above its start", "[COLUMN.COL-SPECS]",
       "SEG-STAGE-EFF = [{ STAGE1 = 6, STAGE2 = 3, EFF = 0.7 }]\n[COLUMN.COL-SPECS]", "COLUMN.SEG-STAGE-EFF[1].STAGE2"},
      {"component efficiency of an unknown component", "[COLUMN.COL-SPECS]",
       "COMP-EFF = [{ STAGE = 4, EFF = { XYLENE = 0.7 } }]\n[COLUMN.COL-SPECS]", "COLUMN.COMP-EFF[1].EFF.XYLENE"},
      {"component efficiency as one number", "[COLUMN.COL-SPECS]",
       "COMP-EFF = [{ STAGE = 4, EFF = 0.7 }]\n[COLUMN.COL-SPECS]", "COLUMN.COMP-EFF[1].EFF"},
      {"unknown efficiency type", "[COLUMN.COL-SPECS]", "EFF = \"HOLLAND\"\n[COLUMN.COL-SPECS]", "COLUMN.EFF"},
      {"binary pair of an unknown component", "RR = 2.0",
       "RR = 2.0\n[PARAMETERS.NRTL]\nPAIRS = [{ I = \"BENZENE\", J = \"XYLENE\", BIJ = 100.0 }]",
       "PARAMETERS.NRTL.PAIRS[1].J"},
      {"binary pair of one component", "RR = 2.0",
       "RR = 2.0\n[PARAMETERS.PENG-ROB]\nKIJ = [{ I = \"TOLUENE\", J = \"TOLUENE\", VALUE = 0.01 }]",
       "PARAMETERS.PENG-ROB.KIJ[1].J"},
      // The block keeps "not given" as 1e35 (and the integer marker at -2^31 + 1): a value that
      // far out would be read as absent.
      {"flow at the missing marker", "TOTAL-FLOW = \"100 kmol/hr\"", "TOTAL-FLOW = 1e36", "STREAMS.FEED.TOTAL-FLOW"},
      {"ratio at the missing marker", "RR = 2.0", "RR = 1e35", "COLUMN.COL-SPECS.RR"},
      {"negative value past the marker", "RR = 2.0", "RR = 2.0\nD = -2e35", "COLUMN.COL-SPECS.D"},
      {"quantity past the marker in its unit", "RR = 2.0", "RR = 2.0\nD = \"1e40 kmol/hr\"", "COLUMN.COL-SPECS.D"},
      {"integer past 32 bits", "NSTAGE = 10", "NSTAGE = 10\nMAXOL = -2147483647", "COLUMN.MAXOL"},
      // A tolerance never met: the run ended -100 naming the component balance.
      {"negative outside-loop tolerance", "NSTAGE = 10", "NSTAGE = 10\nTOL-OL = -1e-4", "COLUMN.TOL-OL"},
      {"zero flash tolerance", "NSTAGE = 10", "NSTAGE = 10\nFLASH-TOL = 0", "COLUMN.FLASH-TOL"},
      {"heating curve of more points than a curve holds", "[COLUMN.COL-SPECS]",
       "COND-HCURVE = [{ POINTS = 500 }]\n[COLUMN.COL-SPECS]", "COLUMN.COND-HCURVE[1].POINTS"},
      {"heater curve without its pumparound", "[COLUMN.COL-SPECS]",
       "IC-HTR-HCURVE = [{ POINTS = 4 }]\n[COLUMN.COL-SPECS]", "COLUMN.IC-HTR-HCURVE[1].PUMPAROUND"},
      {"heater curve of a pumparound the column lacks", "[COLUMN.COL-SPECS]",
       "IC-HTR-HCURVE = [{ PUMPAROUND = 1 }]\n[COLUMN.COL-SPECS]", "COLUMN.IC-HTR-HCURVE[1].PUMPAROUND"},
      {"side draw as a fraction of a feed that is no product", "[COLUMN.COL-SPECS]",
       "\"SDRAW:FEED\" = [{ STREAM = \"FEED\", FRAC = 0.1 }]\n[COLUMN.COL-SPECS]", "COLUMN.SDRAW:FEED[1].STREAM"},
      {"side draw as more than the whole feed", "[COLUMN.COL-SPECS]",
       "\"SDRAW:FEED\" = [{ STREAM = \"B\", FRAC = 1.5 }]\n[COLUMN.COL-SPECS]", "COLUMN.SDRAW:FEED[1].FRAC"},
      {"side draw as a fraction of a product", "[COLUMN.COL-SPECS]",
       "\"SDRAW:FEED\" = [{ STREAM = \"B\", FRAC = 0.1, FEEDS = [\"D\"] }]\n[COLUMN.COL-SPECS]",
       "COLUMN.SDRAW:FEED[1].FEEDS[1]"},
      {"pseudo stream without its phase", "[COLUMN.COL-SPECS]",
       "PSEUDO-STREAM = [{ STREAM = \"PS\", STAGE = 3 }]\n[COLUMN.COL-SPECS]", "COLUMN.PSEUDO-STREAM[1].PHASE"},
      {"pseudo stream named as a product", "[COLUMN.COL-SPECS]",
       "PSEUDO-STREAM = [{ STREAM = \"D\", STAGE = 3, PHASE = \"L\" }]\n[COLUMN.COL-SPECS]",
       "COLUMN.PSEUDO-STREAM[1].STREAM"},
      {"pseudo stream of a missing pumparound", "[COLUMN.COL-SPECS]",
       "PSEUDO-STREAM = [{ STREAM = \"PS\", PA = 1 }]\n[COLUMN.COL-SPECS]", "COLUMN.PSEUDO-STREAM[1].PA"},
      {"pseudo stream of a pumparound and a stage", "[COLUMN.COL-SPECS]",
       "PSEUDO-STREAM = [{ STREAM = \"PS\", PA = 1, STAGE = 3 }]\n[COLUMN.COL-SPECS]", "COLUMN.PSEUDO-STREAM[1].STAGE"},
      {"reboiler's pseudo stream away from the bottom", "[COLUMN.COL-SPECS]",
       "PSEUDO-STREAM = [{ STREAM = \"PS\", STAGE = 3, PHASE = \"REB-V\" }]\n[COLUMN.COL-SPECS]",
       "COLUMN.PSEUDO-STREAM[1].STAGE"},
      {"thermosyphon reboiler's pseudo stream", "[COLUMN.COL-SPECS]",
       "PSEUDO-STREAM = [{ STREAM = \"PS\", PHASE = \"REB-OUT\" }]\n[COLUMN.THERMOSYPHON]\nVFRAC = 0.25\n"
       "[COLUMN.COL-SPECS]",
       "COLUMN.PSEUDO-STREAM[1].PHASE"},
      {"pseudo stream of negative flow", "[COLUMN.COL-SPECS]",
       "PSEUDO-STREAM = [{ STREAM = \"PS\", STAGE = 3, PHASE = \"L\", MOLE-FLOW = -1 }]\n[COLUMN.COL-SPECS]",
       "COLUMN.PSEUDO-STREAM[1].MOLE-FLOW"},
      {"pressure-drop section ending above its start", "[COLUMN.COL-SPECS]",
       "PDROP-SEC = [{ STAGE1 = 6, STAGE2 = 3, PDROP = \"1 kPa\" }]\n[COLUMN.COL-SPECS]", "COLUMN.PDROP-SEC[1].STAGE2"},
      {"pressure-drop section beyond the column", "[COLUMN.COL-SPECS]",
       "PDROP-SEC = [{ STAGE1 = 6, STAGE2 = 11, PDROP = \"1 kPa\" }]\n[COLUMN.COL-SPECS]", "COLUMN.PDROP-SEC[1].STAGE2"},
      {"pressure-drop section without its drop", "[COLUMN.COL-SPECS]",
       "PDROP-SEC = [{ STAGE1 = 2, STAGE2 = 10 }]\n[COLUMN.COL-SPECS]", "COLUMN.PDROP-SEC[1]"},
      {"pressure-drop section with both drops", "[COLUMN.COL-SPECS]",
       "PDROP-SEC = [{ STAGE1 = 2, STAGE2 = 10, PDROP = \"1 kPa\", DP-STAGE = \"1 kPa\" }]\n[COLUMN.COL-SPECS]",
       "COLUMN.PDROP-SEC[1]"},
      {"pressure-drop sections on two bases", "[COLUMN.COL-SPECS]",
       "PDROP-SEC = [{ STAGE1 = 2, STAGE2 = 4, PDROP = \"1 kPa\" }, { STAGE1 = 5, STAGE2 = 10, DP-STAGE = \"1 kPa\" }]\n"
       "[COLUMN.COL-SPECS]",
       "COLUMN.PDROP-SEC[2].DP-STAGE"},
      {"flow estimate without its flow", "[COLUMN.COL-SPECS]", "L-EST = [{ STAGE = 3 }]\n[COLUMN.COL-SPECS]",
       "COLUMN.L-EST[1].MOLE-FLOW"},
      {"negative flow estimate", "[COLUMN.COL-SPECS]",
       "V-EST = [{ STAGE = 3, MOLE-FLOW = \"-5 kmol/hr\" }]\n[COLUMN.COL-SPECS]", "COLUMN.V-EST[1].MOLE-FLOW"},
      {"ratio estimate beyond the column", "[COLUMN.COL-SPECS]", "VL-EST = [{ STAGE = 11, RATIO = 1.0 }]\n[COLUMN.COL-SPECS]",
       "COLUMN.VL-EST[1].STAGE"},
      {"list where a table belongs", "FEEDS = [{ STREAM = \"FEED\", STAGE = 5 }]",
       "FEEDS = { STREAM = \"FEED\", STAGE = 5 }", "COLUMN.FEEDS"},
  };
  const fs::path dir = fs::path(testing::TempDir()) / "kdx_bad";
  fs::create_directories(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = kBase;
    auto at = text.find(c.replace);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.replace).size(), c.with);
    const fs::path p = dir / "col.toml";
    std::ofstream(p) << text;
    fs::remove(dir / "col.his");
    fs::remove(dir / "col.rep");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int rc = main_command({"run", p.string()});
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(p.string() + ": " + c.key + ":"), std::string::npos) << err;
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_FALSE(fs::exists(dir / "col.his"));
    EXPECT_FALSE(fs::exists(dir / "col.rep"));
  }
}

TEST(MalformedFiles, TheBaseFileItselfIsAccepted) {
  // The base keeps one specification free for the cases: its only finding is that (7320, level
  // 2), which the check does not pass.
  const fs::path p = fs::path(testing::TempDir()) / "kdx_base.toml";
  std::ofstream(p) << kBase;
  testing::internal::CaptureStdout();
  EXPECT_EQ(main_command({"check", p.string()}), 1);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(kdx::dms::messages().size(), 1u) << out;
  EXPECT_EQ(kdx::dms::messages()[0].number, 7320);
  EXPECT_NE(out.find("0 error(s), 1 missing or reset input(s), 0 warning(s): not passed"), std::string::npos) << out;
  // With the distillate flow as the second specification the check passes.
  std::string text = kBase;
  text.replace(text.find("RR = 2.0"), 8, "RR = 2.0\nD = \"50 kmol/hr\"");
  std::ofstream(p) << text;
  testing::internal::CaptureStdout();
  EXPECT_EQ(main_command({"check", p.string()}), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(kdx::dms::messages().empty()) << out;
  EXPECT_NE(out.find("0 error(s), 0 missing or reset input(s), 0 warning(s): passed"), std::string::npos) << out;
}

// Every checker is built: the check names none as skipped, and each message shows once, before the
// closing line.
TEST(MalformedFiles, CheckNamesNoSkippedCheckerAndPrintsEachMessageOnce) {
  testing::internal::CaptureStdout();
  main_command({"check", (kInputCheckSource / "tests/cases/inputs/7320-underspecified.toml").string()});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("NOT BUILT YET"), std::string::npos) << out;
  EXPECT_EQ(out.find("history of the input check:\n"), std::string::npos) << out;  // nothing to add
  const std::string header = " ** WARNING 7320 IN ZUDL03";
  const size_t first = out.find(header);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("7320", first + header.size()), std::string::npos) << out;  // not repeated
  EXPECT_GT(out.find("input check of block T1:"), first);
}

}  // namespace

namespace {

TEST(ExampleTranslation, PumparoundEntriesFillTheirLists) {
  Translated x = translate_file(kInputCheckSource / "tests/cases/inputs/8320-partial-pumparound-with-three-specifications.toml");
  ASSERT_EQ(x.I(intv::NPA), 1);
  EXPECT_EQ(x.Il(intv::PA_DRAW_STAGES, 1), 6);
  EXPECT_EQ(x.Il(intv::PA_RETURN_STAGES, 1), 4);
  EXPECT_EQ(x.Il(intv::PA_DRAWOFF, 1), 1);     // PARTIAL
  EXPECT_EQ(x.Il(intv::PA_CONVENTIONS, 1), 1);  // ABOVE-STAGE when left out
  EXPECT_EQ(x.Il(intv::PA_PHASES, 1), 0);       // liquid when left out
  EXPECT_EQ(x.Il(intv::PA_NPHASE, 1), 2);
  EXPECT_NEAR(x.Rl(intv::PA_FLOWS, 1), 20.0 / 3600.0, 1e-15);
  EXPECT_DOUBLE_EQ(x.Rl(intv::PA_DUTY, 1), -2e5);
  EXPECT_DOUBLE_EQ(x.Rl(intv::PA_DELT, 1), 10.0);
  EXPECT_EQ(x.Rl(intv::PA_TEMP, 1), 1e35);
  EXPECT_EQ(x.Il(intv::PA_HEAT_STREAMS, 1), DMS_GLOBAL.i(kdx::dmsw::IMISS));
  // Room for the two entries the run appends.
  EXPECT_EQ(x.Il(intv::PA_DRAW_STAGES, 3), DMS_GLOBAL.i(kdx::dmsw::IMISS));
}

TEST(ExampleTranslation, DecanterReturnsFillOneColumnPerReturnStage) {
  Translated x = translate_file(kInputCheckSource / "tests/cases/inputs/8360-l1-return-fractions-not-adding-to-one.toml");
  ASSERT_EQ(x.I(intv::DEC_COUNT), 1);
  EXPECT_EQ(x.Il(intv::DEC_STAGES, 1), 3);
  EXPECT_DOUBLE_EQ(x.Rl(intv::DEC_L1_SPEC, 1), 0.5);
  EXPECT_DOUBLE_EQ(x.Rl(intv::DEC_L2_SPEC, 1), 1.0);
  EXPECT_EQ(x.Rl(intv::DEC_FLOWS, 1), 1e35);
  ASSERT_EQ(x.I(intv::L1_RETURN_COUNT), 2);
  EXPECT_EQ(x.Il(intv::L1_RETURN_STAGES, 1), 4);
  EXPECT_EQ(x.Il(intv::L1_RETURN_STAGES, 2), 5);
  // Row: the decanter's stage; column: the stage returned to.
  EXPECT_DOUBLE_EQ(x.Rl(intv::L1_RFRAC, 3), 0.4);
  EXPECT_DOUBLE_EQ(x.Rl(intv::L1_RFRAC, 10 + 3), 0.5);
  EXPECT_EQ(x.Rl(intv::L1_RFRAC, 4), 1e35);
  EXPECT_EQ(x.I(intv::L2_RETURN_COUNT), 0);
}

TEST(ExampleTranslation, DecanterNamesTakeTwoWordsEach) {
  std::string text = kBase;
  text.replace(text.find("[COLUMN.COL-SPECS]"), 18,
               "DECANTERS = [{ STAGE = 4, NAME = \"water1\" }, { STAGE = 2, NAME = \"D2\" }]\n[COLUMN.COL-SPECS]");
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(fs::path(testing::TempDir()) / "kdx_dec.toml", text, x, err)) << err.problem;
  ASSERT_EQ(x.I(intv::DEC_COUNT), 2);
  EXPECT_EQ(kdx::unpack_words(reinterpret_cast<const kdx::Word*>(&x.b.intv[x.I(intv::DEC_NAMES) - 1]), 2),
            "WATER1  ");
  EXPECT_EQ(kdx::unpack_words(reinterpret_cast<const kdx::Word*>(&x.b.intv[x.I(intv::DEC_NAMES) + 1]), 2),
            "D2      ");
}

TEST(BadInputFiles, ReturnsAndDecantersOutsideTheColumnOrTwice) {
  struct Case {
    const char* sentence;
    const char* key;
  };
  const Case cases[] = {
      {"DECANTERS = [{ STAGE = 11 }]", "COLUMN.DECANTERS[1].STAGE"},
      {"DECANTERS = [{ STAGE = 3 }, { STAGE = 3 }]", "COLUMN.DECANTERS[2].STAGE"},
      // More of a liquid returned than the decanter holds: the column dried up (-8).
      {"DECANTERS = [{ STAGE = 1, L1-SPEC = 1.5, L2-SPEC = 0.0 }]", "COLUMN.DECANTERS[1].L1-SPEC"},
      {"DECANTERS = [{ STAGE = 1, L1-SPEC = 0.5, L2-SPEC = -0.1 }]", "COLUMN.DECANTERS[1].L2-SPEC"},
      {"L1-RETURN = [{ STAGE = 3, RETURN-STAGE = 4 }]", "COLUMN.L1-RETURN[1].RFRAC"},
      {"L2-RETURN = [{ STAGE = 3, RETURN-STAGE = 4, RFRAC = 0.5 }, { STAGE = 3, RETURN-STAGE = 4, RFRAC = 0.5 }]",
       "COLUMN.L2-RETURN[2].RETURN-STAGE"},
      {"PUMPAROUNDS = [{ DRAW-STAGE = 6, RETURN-STAGE = 4 }]", "COLUMN.PUMPAROUNDS[1].DRAWOFF"},
      {"PUMPAROUNDS = [{ DRAW-STAGE = 6, DRAWOFF = \"TOTAL\" }]", "COLUMN.PUMPAROUNDS[1].RETURN-STAGE"},
      {"PUMPAROUNDS = [{ DRAW-STAGE = 6, RETURN-STAGE = 4, DRAWOFF = \"HALF\" }]", "COLUMN.PUMPAROUNDS[1].DRAWOFF"},
      {"L2-STAGES = [{ TRAY1 = 0, TRAY2 = 4 }]", "COLUMN.L2-STAGES[1].TRAY1"},
      {"L2-STAGES = [{ TRAY1 = 2 }]", "COLUMN.L2-STAGES[1].TRAY2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    std::string text = kBase;
    text.replace(text.find("[COLUMN.COL-SPECS]"), 18, std::string(c.sentence) + "\n[COLUMN.COL-SPECS]");
    Translated x;
    kdx::host::InputError err;
    EXPECT_FALSE(translate_text(fs::path(testing::TempDir()) / "kdx_bad_sentence.toml", text, x, err));
    EXPECT_EQ(err.key, c.key) << err.problem;
  }
}

}  // namespace

// Tray and packing sections of the file reach the sizing and rating checks through the
// section translation: each section gets the sentence its kind and mode ask for.
TEST(ExampleTranslation, InternalsBecomeTheirSentencesAndAreChecked) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_internals.toml";
  std::string text = kBase;
  text.replace(text.find("[COLUMN.COL-SPECS]"), 18,
               "P-UPDATE = \"YES\"\n"
               "INTERNALS = [\n"
               "  { STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", TRAYTYPE = \"FLEXI\", NPASS = 2,"
               " DIAM = 1.5, TRAY-SPACE = 0.6, DECK-THICK = 0.01 },\n"
               "  { STAGE1 = 3, STAGE2 = 4, KIND = \"PACKING\", MODE = \"RATING\", P-UPDATE = \"YES\","
               " PACK-TYPE = 3, VOID = 1.2, DIAM = 1.2 },\n"
               "  { STAGE1 = 6, STAGE2 = 9, KIND = \"TRAYS\", MODE = \"SIZING\", TRAYTYPE = \"SIEVE\" },\n"
               "]\n[COLUMN.COL-SPECS]");
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(p, text, x, err)) << err.key << ": " << err.problem;
  EXPECT_EQ(x.I(2484), 3);
  EXPECT_EQ(x.I(659), 1);  // TRAY-RATE
  EXPECT_EQ(x.I(525), 1);  // PACK-RATE
  EXPECT_EQ(x.I(613), 1);  // TRAY-SIZE
  EXPECT_EQ(x.I(493), 0);
  EXPECT_EQ(x.Il(615, 1), 2);
  EXPECT_EQ(x.Il(495, 1), 3);
  EXPECT_EQ(x.Il(589, 1), 6);
  EXPECT_EQ(x.I(35), 1);
  kdx::host::check(x.b);
  // The translation filled the sentences, the checks wrote their defaults back.
  EXPECT_EQ(x.Il(617, 1), 4);  // FLEXI
  EXPECT_EQ(x.Il(618, 1), 2);
  EXPECT_DOUBLE_EQ(x.Rl(620, 1), 1.5);
  EXPECT_DOUBLE_EQ(x.Rl(658, 1), 0.00635);
  EXPECT_EQ(x.Il(646, 1), 3);   // A-14, the FLEXI default
  EXPECT_EQ(x.Il(656, 1), 7);   // B960-1
  EXPECT_EQ(x.Il(609, 1), 4);   // GLITSCH for the sieve trays
  std::vector<std::string> found;
  for (const auto& m : kdx::dms::messages())
    if (m.routine.rfind("ZTSAR", 0) == 0 || m.routine.rfind("ZPSAR", 0) == 0 || m.routine.rfind("CHKPACK", 0) == 0)
      found.push_back(m.routine.substr(0, m.routine.find(' ')) + " " + std::to_string(m.number));
  // The thick deck plate, the packing's void fraction, and the packed section inside the rated
  // trays while both update the pressure profile.
  EXPECT_EQ(found, (std::vector<std::string>{"CHKPACK 5", "ZPSAR 10", "ZTSAR 72"}));
}

// Pumparound IDs name one pumparound each in at most 8 characters; a second-liquid range's start
// fractions are fractions; the run controls are positive.
TEST(InputKeysRefused, IdsFractionsAndRunControlsOutsideWhatTheyHold) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_keys_bad.toml";
  const char* pa = "{ DRAW-STAGE = 4, RETURN-STAGE = 2, DRAWOFF = \"PARTIAL\", MOLE-FLOW = \"30 kmol/hr\", DUTY = \"-0.05 MW\"";
  const std::pair<std::string, const char*> bad[] = {
      {std::string("PUMPAROUNDS = [") + pa + ", ID = \"COOLER-TOP\" }]", "COLUMN.PUMPAROUNDS[1].ID"},
      {std::string("PUMPAROUNDS = [") + pa + ", ID = \"PA\" }, " + pa + ", ID = \"pa\" }]", "COLUMN.PUMPAROUNDS[2].ID"},
      {"L2-STAGES = [{ TRAY1 = 1, TRAY2 = 10, FRAC1 = 0.2, FRAC2 = 1.5 }]", "COLUMN.L2-STAGES[1].FRAC2"},
      {"TOL-DS = 0.0", "COLUMN.TOL-DS"},
      {"MAX-SIZE = -1", "COLUMN.MAX-SIZE"},
      {"VALID-PHASES = \"LIQUID\"", "COLUMN.VALID-PHASES"}};
  for (const auto& [extra, key] : bad) {
    std::string text = kBase;
    text.replace(text.find("[COLUMN.COL-SPECS]"), 18, extra + "\n[COLUMN.COL-SPECS]");
    Translated x;
    kdx::host::InputError err;
    EXPECT_FALSE(translate_text(p, text, x, err)) << key;
    EXPECT_EQ(err.key, key);
  }
}

// A vendor valve tray is rated as its plain tray type with its valve; a sized valve tray takes the
// valve type it is given; the system and over-design factors and a sized bed's approach to
// flooding reach the sentences of their sections.
TEST(ExampleTranslation, VendorTraysValveTypesAndDesignFactorsReachTheirSentences) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_vendor_trays.toml";
  const auto with = [](const std::string& sections) {
    std::string text = kBase;
    text.replace(text.find("[COLUMN.COL-SPECS]"), 18, "INTERNALS = [" + sections + "]\n[COLUMN.COL-SPECS]");
    return text;
  };
  struct Vendor {
    const char* name;
    Int type, valve;
  };
  const Vendor vendors[] = {{"FLOAT-VALVE-BDP", 5, 10}, {"FLOAT-VALVE-BDH", 5, 11}, {"BALLAST-V-1", 3, 1},
                            {"BALLAST-V-4", 3, 2},      {"FLEXI-AO", 4, 13},        {"FLEXI-A-14", 4, 3},
                            {"FLEXI-A-16", 4, 4},       {"FLEXI-A-18", 4, 7},       {"FLEXI-TO", 4, 14},
                            {"FLEXI-T-14", 4, 5},       {"FLEXI-T-16", 4, 6},       {"FLEXI-T-18", 4, 8},
                            {"FLEXI-K-8", 4, 9},        {"FLEXI-S", 4, 12}};
  for (const Vendor& v : vendors) {
    SCOPED_TRACE(v.name);
    Translated x;
    kdx::host::InputError err;
    ASSERT_TRUE(translate_text(p,
                               with(std::string("{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", "
                                                "DIAM = 1.5, DECK-THICK = 0.0034036, TRAYTYPE = \"") +
                                    v.name + "\" }"),
                               x, err))
        << err.key << ": " << err.problem;
    kdx::host::check(x.b);
    EXPECT_EQ(x.Il(617, 1), v.type);
    EXPECT_EQ(x.Il(646, 1), v.valve);
  }
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(
      p,
      with("{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", TRAYTYPE = \"SIEVE\", DIAM = 1.5,"
           " SYS-FACTOR = 0.85, DC-FROTH-DENS = 0.4, DRY-DP-MULT = 1.3, DC-EDGE = [\"RADIUS\"], NROWS = [7, 8] },\n"
           "{ STAGE1 = 6, STAGE2 = 7, KIND = \"TRAYS\", MODE = \"SIZING\", TRAYTYPE = \"BALLAST\","
           " VALVE-TYPE = \"V-4\", SYS-FACTOR = 0.8, OVER-DESIGN = 1.15, FLOOD-PCT = 75 },\n"
           "{ STAGE1 = 8, STAGE2 = 9, KIND = \"PACKING\", MODE = \"SIZING\", PACK-TYPE = 3,"
           " FLOOD-PCT = 70, SYS-FACTOR = 0.9, OVER-DESIGN = 1.1, MATERIAL = \"GLASS\", DP-MAX-SEC = \"2 kPa\" }"),
      x, err))
      << err.key << ": " << err.problem;
  kdx::host::check(x.b);
  EXPECT_EQ(x.Il(617, 1), 2);
  EXPECT_DOUBLE_EQ(x.Rl(621, 1), 0.85);
  EXPECT_EQ(x.Il(591, 1), 3);
  EXPECT_EQ(x.Il(603, 1), 2);  // V-4
  EXPECT_DOUBLE_EQ(x.Rl(595, 1), 0.8);
  EXPECT_DOUBLE_EQ(x.Rl(598, 1), 1.15);
  EXPECT_DOUBLE_EQ(x.Rl(594, 1), 0.75);
  EXPECT_DOUBLE_EQ(x.Rl(469, 1), 0.9);
  EXPECT_DOUBLE_EQ(x.Rl(470, 1), 1.1);
  EXPECT_DOUBLE_EQ(x.Rl(473, 1), 0.7);
  EXPECT_EQ(x.Il(464, 1), 10);  // the packing's material
  EXPECT_DOUBLE_EQ(x.Rl(474, 1), 2000.0);  // its design drop over the whole bed, Pa
  // The rated trays' rating factors reach their TRAY-RATE1 sentence, numbered as the section.
  EXPECT_DOUBLE_EQ(x.Rl(2321, 1), 0.4);
  EXPECT_DOUBLE_EQ(x.Rl(2438, 1), 1.3);
  ASSERT_EQ(x.I(1457), 1);
  EXPECT_EQ(x.Il(1447, 1), 1);
  EXPECT_DOUBLE_EQ(x.Rl(1449, 1), 0.4);
  EXPECT_DOUBLE_EQ(x.Rl(1451, 1), 1.3);
  // The per-pass values reach the rating sentence's descriptors: (count, position) of each list.
  const auto per_pass = [&](int w) {
    const Int n = x.Il(w, 1), at = x.Il(w, 2);
    std::vector<Int> v;
    for (Int m = 0; m < n; ++m) v.push_back(x.b.intv[size_t(at + m - 1)]);
    return v;
  };
  EXPECT_EQ(per_pass(650), std::vector<Int>{2});  // RADIUS
  EXPECT_EQ(per_pass(654), (std::vector<Int>{7, 8}));
  // Unnamed sections are no named column sections.
  EXPECT_EQ(x.I(984), 0);
}

// Sections named in an internals option: the names, upper-cased, two packed words a section from
// the position in INTV 985, the count in 984 and the option's name in 1264 and 1265.
TEST(ExampleTranslation, NamedSectionsAndTheirOption) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_named_sections.toml";
  std::string text = kBase;
  text.replace(text.find("[COLUMN.COL-SPECS]"), 18,
               "INTERNALS-OPTION = \"Revamp\"\nINTERNALS = [\n"
               "{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", DIAM = 1.5, NAME = \"top\" },\n"
               "{ STAGE1 = 6, STAGE2 = 9, KIND = \"PACKING\", MODE = \"RATING\", DIAM = 1.5, NAME = \"BOTTOM12\" }]\n"
               "[COLUMN.COL-SPECS]");
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(p, text, x, err)) << err.key << ": " << err.problem;
  const auto words = [&](Int at) {
    kdx::Word w[2];
    w[0].i = x.b.intv[size_t(at - 1)], w[1].i = x.b.intv[size_t(at)];
    return kdx::unpack_words(w, 2);
  };
  ASSERT_EQ(x.I(984), 2);
  EXPECT_EQ(words(x.I(985)), "TOP     ");
  EXPECT_EQ(words(x.I(985) + 2), "BOTTOM12");
  EXPECT_EQ(words(1264), "REVAMP  ");
  EXPECT_EQ(x.Il(2267, 2), 6);  // the key of the second named section
  const struct {
    const char* sections;
    const char* key;
  } bad[] = {
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", NAME = \"A\" },"
       "{ STAGE1 = 6, STAGE2 = 9, KIND = \"TRAYS\", MODE = \"RATING\" }",
       "COLUMN.INTERNALS[2].NAME"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", NAME = \"a\" },"
       "{ STAGE1 = 6, STAGE2 = 9, KIND = \"TRAYS\", MODE = \"RATING\", NAME = \"A\" }",
       "COLUMN.INTERNALS[2].NAME"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", NAME = \"NINECHARS\" }",
       "COLUMN.INTERNALS[1].NAME"}};
  for (const auto& b : bad) {
    std::string t = kBase;
    t.replace(t.find("[COLUMN.COL-SPECS]"), 18, std::string("INTERNALS = [") + b.sections + "]\n[COLUMN.COL-SPECS]");
    Translated y;
    EXPECT_FALSE(translate_text(p, t, y, err)) << b.key;
    EXPECT_EQ(err.key, b.key);
  }
}

TEST(InputKeysRefused, InternalsNeedKindModeAndStagesInTheColumn) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_internals_bad.toml";
  struct Bad {
    const char* section;
    const char* key;
  };
  const Bad bad[] = {
      {"{ STAGE1 = 2, STAGE2 = 5, MODE = \"RATING\" }", "COLUMN.INTERNALS[1].KIND"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\" }", "COLUMN.INTERNALS[1].MODE"},
      {"{ STAGE1 = 2, STAGE2 = 15, KIND = \"TRAYS\", MODE = \"RATING\" }", "COLUMN.INTERNALS[1].STAGE2"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"PLATES\", MODE = \"RATING\" }", "COLUMN.INTERNALS[1].KIND"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", WEIRS = 2 }", "COLUMN.INTERNALS[1].WEIRS"},
      // Factors only a positive value makes sense of; keys of the other mode.
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", SYS-FACTOR = 0 }",
       "COLUMN.INTERNALS[1].SYS-FACTOR"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"PACKING\", MODE = \"SIZING\", OVER-DESIGN = -1.2 }",
       "COLUMN.INTERNALS[1].OVER-DESIGN"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", OVER-DESIGN = 1.2 }",
       "COLUMN.INTERNALS[1].OVER-DESIGN"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", DC-FROTH-DENS = 0 }",
       "COLUMN.INTERNALS[1].DC-FROTH-DENS"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", DC-EDGE = [\"ROUND\"] }",
       "COLUMN.INTERNALS[1].DC-EDGE[1]"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", NROWS = [1, 2, 3, 4, 5] }",
       "COLUMN.INTERNALS[1].NROWS"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"SIZING\", DRY-DP-MULT = 1.2 }",
       "COLUMN.INTERNALS[1].DRY-DP-MULT"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"PACKING\", MODE = \"RATING\", DC-FROTH-DENS = 0.4 }",
       "COLUMN.INTERNALS[1].DC-FROTH-DENS"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"RATING\", TRAYTYPE = \"FLEXI\","
       " VALVE-TYPE = \"AO\" }",
       "COLUMN.INTERNALS[1].VALVE-TYPE"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"SIZING\", TRAYTYPE = \"SIEVE\","
       " VALVE-TYPE = \"V-4\" }",
       "COLUMN.INTERNALS[1].VALVE-TYPE"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"SIZING\", TRAYTYPE = \"FLEXI-AO\" }",
       "COLUMN.INTERNALS[1].TRAYTYPE"},
      // A sized tray's layout is the sizing's: counts for a whole tray and downcomer widths.
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"SIZING\", TRAYTYPE = \"BUBBLE-CAPS\", NCAPS = 40 }",
       "COLUMN.INTERNALS[1].NCAPS"},
      {"{ STAGE1 = 2, STAGE2 = 5, KIND = \"TRAYS\", MODE = \"SIZING\", DC-WIDTH-SIDE = 0.2 }",
       "COLUMN.INTERNALS[1].DC-WIDTH-SIDE"}};
  for (const auto& b : bad) {
    std::string text = kBase;
    text.replace(text.find("[COLUMN.COL-SPECS]"), 18,
                 std::string("INTERNALS = [") + b.section + "]\n[COLUMN.COL-SPECS]");
    Translated x;
    kdx::host::InputError err;
    EXPECT_FALSE(translate_text(p, text, x, err)) << b.key;
    EXPECT_EQ(err.key, b.key);
  }
}
