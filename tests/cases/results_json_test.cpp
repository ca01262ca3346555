// `koldrax run --json` on the example columns: the document parses, names the block, its
// status, components, streams, duties and stage profiles, and the column's mass, component and
// energy balances close from the document alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/command.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;

namespace {

using kdx::test::Json;
using kdx::test::Parser;

const fs::path kResultsJsonSource = KDX_SOURCE_DIR;

TEST(JsonParser, ReadsTheGrammarAndRefusesBrokenText) {
  Json v;
  ASSERT_TRUE(Parser(R"({"a": [1, -2.5e3, true, null, "q\"\u0041"], "b": {}})").parse(v));
  EXPECT_EQ(v["a"].arr.size(), 5u);
  EXPECT_EQ(v["a"].arr[1].n(), -2500.0);
  EXPECT_EQ(v["a"].arr[4].str, "q\"A");
  for (const char* bad : {"{\"a\":1,}", "[1 2]", "{\"a\":01}", "{\"a\":1}x", "{\"a\":nan}", "{\"a\":1,\"a\":2}"}) {
    Json w;
    EXPECT_FALSE(Parser(bad).parse(w)) << bad;
  }
}

struct RunOutput {
  int status = -1;
  std::string out, err;
};

// The scratch folder of the running test and example: tests run in parallel, each its own.
fs::path scratch_dir(const std::string& example) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + example;
  for (char& c : name)
    if (c == '/') c = '_';
  return fs::path(::testing::TempDir()) / ("kdx_json_" + name);
}

// Runs a copy of the example in a scratch folder, so that its report and history land there;
// a tolerance given replaces the outside-loop tolerance of the example.
RunOutput run_json(const std::string& example, const std::string& tol = "") {
  const fs::path dir = scratch_dir(example);
  fs::create_directories(dir);
  const fs::path copy = dir / example;
  std::ifstream in(kResultsJsonSource / "examples" / example);
  std::ofstream out(copy);
  for (std::string line; std::getline(in, line);) {
    out << line << "\n";
    if (!tol.empty() && line == "[COLUMN]") out << "TOL-OL = " << tol << "\n";
  }
  out.close();
  RunOutput r;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  r.status = kdx::host::main_command({"run", "--json", copy.string()});
  r.err = ::testing::internal::GetCapturedStderr();
  r.out = ::testing::internal::GetCapturedStdout();
  return r;
}

double rel(double a, double b, double scale) { return std::fabs(a - b) / std::max(scale, 1e-300); }

class ResultsJson : public ::testing::TestWithParam<std::string> {};

// The column converged to an outside-loop tolerance of 1e-8: its balances close to that from the
// document alone, the energy balance over feeds, stage duties and products included.
TEST_P(ResultsJson, BalancesCloseFromTheDocumentAlone) {
  const std::string example = GetParam();
  const RunOutput r = run_json(example, "1e-8");
  ASSERT_EQ(r.status, 0) << r.err;
  Json doc;
  Parser p(r.out);
  ASSERT_TRUE(p.parse(doc)) << "parse error at " << p.at() << " of\n" << r.out;
  // Progress and the report went elsewhere: standard output holds the document alone, and the
  // report and history files are still written.
  const fs::path dir = scratch_dir(example);
  const std::string stem = example.substr(0, example.find('.'));
  EXPECT_TRUE(fs::exists(dir / (stem + ".rep")));
  EXPECT_TRUE(fs::exists(dir / (stem + ".his")));
  EXPECT_NE(r.err.find("status 0"), std::string::npos) << r.err;

  EXPECT_EQ(doc["status"].n(), 0.0);
  EXPECT_EQ(doc["block"].kind, Json::String);
  EXPECT_GE(doc["iterations"].n(), 1.0);
  EXPECT_TRUE(doc["input_check"]["passed"].b);
  const auto& comps = doc["components"].arr;
  ASSERT_GE(comps.size(), 2u);

  // Component balances: what the feeds bring, the products take away.
  std::map<std::string, double> in, out;
  double mass_in = 0, mass_out = 0, h_in = 0, h_out = 0, scale_h = 0;
  int feeds = 0, products = 0;
  for (const auto& s : doc["streams"].arr) {
    const bool feed = s["kind"].str == "feed";
    ASSERT_TRUE(feed || s["kind"].str == "product") << s["id"].str;
    (feed ? feeds : products)++;
    EXPECT_GE(s["stage"].n(), 1.0) << s["id"].str;
    double total = 0;
    for (const auto& c : comps) {
      const double f = s["flows"][c.str].n();
      (feed ? in : out)[c.str] += f;
      total += f;
      EXPECT_NEAR(s["x"][c.str].n() * s["flow"].n(), f, 1e-12 * s["flow"].n()) << s["id"].str << " " << c.str;
    }
    EXPECT_NEAR(total, s["flow"].n(), 1e-12 * s["flow"].n()) << s["id"].str;
    EXPECT_NEAR(s["mass_flow"].n(), s["flow"].n() * s["MW"].n(), 1e-12 * s["mass_flow"].n());
    EXPECT_NEAR(s["enthalpy"].n(), s["mass_enthalpy"].n() * s["MW"].n(), 1e-9 * std::fabs(s["enthalpy"].n()));
    EXPECT_GT(s["T"].n(), 0.0);
    EXPECT_GT(s["P"].n(), 0.0);
    EXPECT_GT(s["density"].n(), 0.0);
    EXPECT_GE(s["vf"].n(), 0.0);
    EXPECT_LE(s["vf"].n(), 1.0);
    (feed ? mass_in : mass_out) += s["mass_flow"].n();
    const double h = s["flow"].n() * s["enthalpy"].n();
    (feed ? h_in : h_out) += h;
    scale_h = std::max(scale_h, std::fabs(h));
  }
  EXPECT_GE(feeds, 1);
  EXPECT_GE(products, 2);
  for (const auto& c : comps)
    EXPECT_LT(rel(out[c.str], in[c.str], std::max(in[c.str], 1e-12 * mass_in)), 1e-8) << c.str;
  EXPECT_LT(rel(mass_out, mass_in, mass_in), 1e-8);

  // Energy: the feeds' enthalpy and the heat added on the stages leave with the products.
  const auto& stages = doc["stages"].arr;
  ASSERT_GE(stages.size(), 2u);
  double q = 0;
  for (size_t j = 0; j < stages.size(); ++j) {
    const auto& st = stages[j];
    EXPECT_EQ(st["stage"].n(), double(j + 1));
    if (st["Q"].kind == Json::Number) q += st["Q"].n(), scale_h = std::max(scale_h, std::fabs(st["Q"].n()));
  }
  EXPECT_LT(rel(h_in + q, h_out, scale_h), 1e-8) << "in " << h_in << " heat " << q << " out " << h_out;
  const auto& duties = doc["duties"];
  if (duties["condenser"].kind == Json::Number) {
    EXPECT_NEAR(duties["condenser"].n(), stages.front()["Q"].n(), 1e-12 * scale_h);
    EXPECT_LT(duties["condenser"].n(), 0.0) << "a condenser takes heat out";
  }
  if (duties["reboiler"].kind == Json::Number) {
    EXPECT_NEAR(duties["reboiler"].n(), stages.back()["Q"].n(), 1e-12 * scale_h);
    EXPECT_GT(duties["reboiler"].n(), 0.0) << "a reboiler puts heat in";
  }

  // Stage rows: mole fractions sum to one; K is y/x; the products leaving the end stages carry
  // those stages' temperatures.
  for (const auto& st : stages) {
    double sx = 0, sy = 0;
    for (const auto& c : comps) {
      sx += st["x"][c.str].n(), sy += st["y"][c.str].n();
      EXPECT_NEAR(st["K"][c.str].n() * st["x"][c.str].n(), st["y"][c.str].n(), 1e-12) << st["stage"].n();
    }
    EXPECT_NEAR(sx, 1.0, 1e-6) << "stage " << st["stage"].n();
    EXPECT_NEAR(sy, 1.0, 1e-6) << "stage " << st["stage"].n();
    EXPECT_GT(st["T"].n(), 0.0);
    EXPECT_GT(st["P"].n(), 0.0);
    EXPECT_FALSE(st.has("rate_based")) << "an equilibrium stage has no film";
  }
  for (const auto& s : doc["streams"].arr)
    if (s["kind"].str == "product") {
      const auto& st = stages[size_t(s["stage"].n()) - 1];
      EXPECT_NEAR(s["T"].n(), st["T"].n(), 1e-9 * st["T"].n()) << s["id"].str;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ResultsJson,
                         ::testing::Values("benzene-toluene.toml", "light-hydrocarbons.toml", "absorber.toml",
                                           "benzene-toluene-sumrates.toml", "absorber-sumrates.toml"),
                         [](const auto& info) {
                           std::string s = info.param.substr(0, info.param.find('.'));
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

// A rate-based column's stage rows carry the film model's state: the liquid of every segment
// gains, from the document alone, what its transfer rates carry across the interface (the lean
// oil enters the top segment's liquid), and each interface phase is a whole composition.
TEST(ResultsJsonRateBased, SegmentsBalanceWithTheirTransferRatesFromTheDocument) {
  const RunOutput r = run_json("absorber-rate-based.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  Json doc;
  Parser p(r.out);
  ASSERT_TRUE(p.parse(doc)) << "parse error at " << p.at();
  const auto& comps = doc["components"].arr;
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(stages.size(), 8u);
  const Json* oil = nullptr;
  for (const auto& s : doc["streams"].arr)
    if (s["id"].str == "OIL") oil = &s;
  ASSERT_NE(oil, nullptr);
  for (size_t j = 0; j < stages.size(); ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j + 1);
    const auto& st = stages[j];
    ASSERT_TRUE(st.has("rate_based"));
    const auto& rb = st["rate_based"];
    double sx = 0, sy = 0;
    for (const auto& c : comps) {
      const double lin = j == 0 ? (*oil)["flows"][c.str].n() : stages[j - 1]["L"].n() * stages[j - 1]["x"][c.str].n();
      EXPECT_NEAR(lin + rb["transfer"][c.str].n(), st["L"].n() * st["x"][c.str].n(), 1e-6 * st["L"].n()) << c.str;
      sx += rb["x_interface"][c.str].n(), sy += rb["y_interface"][c.str].n();
    }
    EXPECT_NEAR(sx, 1.0, 1e-6);
    EXPECT_NEAR(sy, 1.0, 1e-6);
    EXPECT_GT(rb["TV"].n(), 200.0);
    EXPECT_GT(rb["T_interface"].n(), 200.0);
  }
}

// The document of the binary column names what the issue's users read: the block, both
// components in file order, the feed and both products with their stages and phases, and the
// distillate richer in the light component than the bottoms.
TEST(ResultsJsonLayout, BinaryColumnNamesItsStreamsAndStages) {
  const RunOutput r = run_json("benzene-toluene.toml");
  Json doc;
  ASSERT_TRUE(Parser(r.out).parse(doc)) << r.out;
  EXPECT_EQ(doc["block"].str, "BT");
  ASSERT_EQ(doc["components"].arr.size(), 2u);
  EXPECT_EQ(doc["components"].arr[0].str, "BENZENE");
  EXPECT_EQ(doc["components"].arr[1].str, "TOLUENE");
  EXPECT_EQ(doc["units"]["T"].str, "K");
  EXPECT_EQ(doc["units"]["flow"].str, "kmol/s");
  const auto& s = doc["streams"].arr;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0]["id"].str, "FEED");
  EXPECT_EQ(s[0]["stage"].n(), 8.0);
  EXPECT_EQ(s[1]["id"].str, "DIST");
  EXPECT_EQ(s[1]["stage"].n(), 1.0);
  EXPECT_EQ(s[1]["phase"].str, "L");
  EXPECT_EQ(s[2]["id"].str, "BTMS");
  EXPECT_EQ(s[2]["stage"].n(), 15.0);
  // 50 kmol/hr of distillate, as specified.
  EXPECT_NEAR(s[1]["flow"].n(), 50.0 / 3600.0, 1e-9);
  EXPECT_GT(s[1]["x"]["BENZENE"].n(), 0.9);
  EXPECT_LT(s[2]["x"]["BENZENE"].n(), 0.1);
  const auto& st = doc["stages"].arr;
  ASSERT_EQ(st.size(), 15u);
  // Reflux ratio 2.5: the liquid leaving the total condenser is the reflux and the distillate,
  // 3.5 D, and all of it came up as the vapour leaving stage 2.
  EXPECT_NEAR(st[0]["L"].n(), 3.5 * 50.0 / 3600.0, 1e-9);
  EXPECT_EQ(st[0]["V"].n(), 0.0);
  EXPECT_NEAR(st[1]["V"].n(), st[0]["L"].n(), 1e-12);
  // A total condenser's liquid is at its bubble point: y is the vapour in equilibrium with it,
  // and benzene is the lighter component on every stage.
  for (const auto& row : st) EXPECT_GT(row["K"]["BENZENE"].n(), row["K"]["TOLUENE"].n()) << row["stage"].n();
  EXPECT_TRUE(doc["heat_streams"].arr.empty());
  EXPECT_EQ(r.status, 0);
}

// The binary column solved by the inside-out and by the SUM-RATES driver, each converged
// tightly: two independent solutions of the same column give the same duties and products.
TEST(ResultsJsonLayout, TwoAlgorithmsAgreeOnTheBinaryColumn) {
  Json a, b;
  const RunOutput ra = run_json("benzene-toluene.toml", "1e-8"), rb = run_json("benzene-toluene-sumrates.toml", "1e-8");
  ASSERT_TRUE(Parser(ra.out).parse(a) && Parser(rb.out).parse(b)) << ra.err << rb.err;
  ASSERT_EQ(a["status"].n(), 0.0);
  ASSERT_EQ(b["status"].n(), 0.0);
  for (const char* d : {"condenser", "reboiler"})
    EXPECT_NEAR(a["duties"][d].n(), b["duties"][d].n(), 1e-6 * std::fabs(a["duties"][d].n())) << d;
  for (size_t k = 0; k < 3; ++k) {
    const auto &sa = a["streams"].arr[k], &sb = b["streams"].arr[k];
    EXPECT_EQ(sa["id"].str, sb["id"].str);
    EXPECT_NEAR(sa["T"].n(), sb["T"].n(), 1e-6) << sa["id"].str;
    EXPECT_NEAR(sa["x"]["BENZENE"].n(), sb["x"]["BENZENE"].n(), 1e-7) << sa["id"].str;
  }
}

// A pumparound's heater or cooler duty is listed with the column's duties: the pumparound of the
// example is given its duty (0.05 MW taken out), which the column keeps; a column without
// pumparounds lists none. The pumparound column's solve path is not built yet: until it is, the
// run fails and its duty is null, never the input's value passed off as a result.
TEST(ResultsJsonLayout, PumparoundDutiesAreListed) {
  Json a, b;
  const RunOutput ra = run_json("benzene-toluene-pumparound.toml"), rb = run_json("benzene-toluene.toml");
  ASSERT_TRUE(Parser(ra.out).parse(a) && Parser(rb.out).parse(b)) << ra.err << rb.err;
  const auto& pa = a["duties"]["pumparounds"].arr;
  ASSERT_EQ(pa.size(), 1u);
  if (a["status"].n() == 0.0) {
    EXPECT_NEAR(pa[0].n(), -0.05e6, 1e-6);
    // The cooler works between the draw and the return, in no stage's Q: the document's energy
    // balance closes with it.
    double gap = pa[0].n();
    for (const auto& s : a["streams"].arr)
      if (s["kind"].str != "pseudo") gap += (s["kind"].str == "feed" ? 1 : -1) * s["flow"].n() * s["enthalpy"].n();
    for (const auto& row : a["stages"].arr) gap += row["Q"].n();
    EXPECT_NEAR(gap, 0.0, 1e-4 * std::fabs(a["duties"]["reboiler"].n()));
  } else {
    EXPECT_EQ(pa[0].kind, Json::Null) << a["status"].n();
  }
  EXPECT_TRUE(b["duties"]["pumparounds"].arr.empty());
}

// A component of the file that no feed carries is not a component of the column: every stage
// row still holds the column's components at their own places, under every algorithm, in the
// document and in the report. With a total condenser and a kettle reboiler the liquids of the end
// stages are the products.
TEST(ResultsJsonLayout, AComponentNoFeedCarriesLeavesTheStageRowsWhole) {
  const std::string column = R"(COMPONENTS = ["BENZENE", "N-OCTANE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[COLUMN]
ID = "BT"
NSTAGE = 10
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
[COLUMN.COL-SPECS]
RR = 2.5
D = "50 kmol/hr"
)";
  for (const char* algorithm : {"STANDARD", "SUM-RATES", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    const fs::path dir = scratch_dir(algorithm);
    fs::create_directories(dir);
    const fs::path file = dir / "unfed.toml";
    std::string text = column;
    text.replace(text.find("NSTAGE = 10"), 11, std::string("NSTAGE = 10\nALGORITHM = \"") + algorithm + "\"");
    std::ofstream(file) << text;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = kdx::host::main_command({"run", "--json", file.string()});
    const std::string err = ::testing::internal::GetCapturedStderr(), out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << err;
    Json doc;
    ASSERT_TRUE(Parser(out).parse(doc)) << out;
    const auto& comps = doc["components"].arr;
    ASSERT_EQ(comps.size(), 2u);
    EXPECT_EQ(comps[0].str, "BENZENE");
    EXPECT_EQ(comps[1].str, "TOLUENE");
    const auto& st = doc["stages"].arr;
    ASSERT_EQ(st.size(), 10u);
    for (const auto& row : st) {
      EXPECT_NEAR(row["x"]["BENZENE"].n() + row["x"]["TOLUENE"].n(), 1.0, 1e-6) << row["stage"].n();
      EXPECT_NEAR(row["y"]["BENZENE"].n() + row["y"]["TOLUENE"].n(), 1.0, 1e-6) << row["stage"].n();
      EXPECT_GT(row["K"]["BENZENE"].n(), 1.5 * row["K"]["TOLUENE"].n()) << row["stage"].n();
    }
    const auto& s = doc["streams"].arr;
    for (const char* c : {"BENZENE", "TOLUENE"}) {
      EXPECT_NEAR(st.front()["x"][c].n(), s[1]["x"][c].n(), 1e-6) << c;
      EXPECT_NEAR(st.back()["x"][c].n(), s[2]["x"][c].n(), 1e-6) << c;
    }
    // The report's liquid profile: stage 1's row is the distillate's composition.
    const std::string report = [&] {
      std::ifstream in(dir / "unfed.rep");
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    const size_t at = report.find("MOLE-X-PROFILE");
    ASSERT_NE(at, std::string::npos);
    const size_t row = report.find("\n      1 ", at);
    ASSERT_NE(row, std::string::npos);
    std::istringstream line(report.substr(row + 1, report.find('\n', row + 1) - row - 1));
    double stage = 0, xb = 0, xt = 0;
    line >> stage >> xb >> xt;
    EXPECT_NEAR(xb, s[1]["x"]["BENZENE"].n(), 1e-4) << line.str();
    EXPECT_NEAR(xt, s[1]["x"]["TOLUENE"].n(), 1e-4) << line.str();
  }
}

// The document's energy balance over its streams and stage rows alone, in W: what the feeds
// bring (in) and the stage duties add (q), against what the products take (out).
struct ResultsJsonEnergy {
  double in = 0, q = 0, out = 0;
  double gap() const { return in + q - out; }
};
ResultsJsonEnergy results_json_energy(const Json& doc) {
  ResultsJsonEnergy e;
  for (const auto& s : doc["streams"].arr)
    (s["kind"].str == "feed" ? e.in : e.out) += s["flow"].n() * s["enthalpy"].n();
  for (const auto& row : doc["stages"].arr) e.q += row["Q"].n();
  return e;
}

// Runs a column given as text from a scratch folder of its own.
RunOutput run_json_text(const std::string& label, const std::string& text) {
  const fs::path dir = scratch_dir(label);
  fs::create_directories(dir);
  const fs::path file = dir / (label + ".toml");
  std::ofstream(file) << text;
  RunOutput r;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  r.status = kdx::host::main_command({"run", "--json", file.string()});
  r.err = ::testing::internal::GetCapturedStderr();
  r.out = ::testing::internal::GetCapturedStdout();
  return r;
}

// The benzene-toluene splitter with its reflux subcooled by 10 K, 150 kW lost to the
// surroundings and 0.3 MW of heat fed to stage 10: the document's energy balance closes over the
// feeds, the stage duties and the products alone (the heat feed is in its stage's duty, the
// subcooling in stage 1's), and the condenser and reboiler duties leave out the heat loss, each
// end stage's share of it being the loss spread over the 15 stages.
TEST(ResultsJsonLayout, DutiesHoldSubcoolingHeatFeedsAndHeatLossOnce) {
  std::string text;
  {
    std::ifstream in(kResultsJsonSource / "examples" / "benzene-toluene.toml");
    for (std::string line; std::getline(in, line);) {
      if (line == "[COLUMN.COL-SPECS]")
        text += "[COLUMN.SC-REFLUX]\nDEGSUB = \"10 K\"\n";
      text += line + "\n";
      if (line == "[COLUMN]") text += "TOL-OL = 1e-8\nQ-LOSS = \"150 kW\"\n";
      if (line == "[STREAMS.FEED]") text = text.substr(0, text.size() - line.size() - 1) + "[STREAMS.HEAT]\nDUTY = \"0.3 MW\"\n" + line + "\n";
    }
  }
  const std::string feeds = "FEEDS = [{ STREAM = \"FEED\", STAGE = 8, FEED-CONV = \"ABOVE-STAGE\" }]";
  ASSERT_NE(text.find(feeds), std::string::npos);
  text.replace(text.find(feeds), feeds.size(),
               "FEEDS = [{ STREAM = \"FEED\", STAGE = 8, FEED-CONV = \"ABOVE-STAGE\" }, { STREAM = \"HEAT\", STAGE = 10 }]");
  const RunOutput r = run_json_text("duties", text);
  ASSERT_EQ(r.status, 0) << r.err;
  Json doc;
  ASSERT_TRUE(Parser(r.out).parse(doc)) << r.out;
  const auto& st = doc["stages"].arr;
  ASSERT_EQ(st.size(), 15u);
  const ResultsJsonEnergy e = results_json_energy(doc);
  const double scale = std::fabs(st.front()["Q"].n());
  EXPECT_LT(std::fabs(e.gap()), 1e-7 * scale) << "in " << e.in << " heat " << e.q << " out " << e.out;
  ASSERT_EQ(doc["heat_streams"].arr.size(), 1u);
  EXPECT_NEAR(doc["heat_streams"].arr[0]["duty"].n(), 0.3e6, 1e-6);
  const double loss = 150e3 / 15.0;
  EXPECT_NEAR(doc["duties"]["condenser"].n(), st.front()["Q"].n() + loss, 1e-9 * scale);
  EXPECT_NEAR(doc["duties"]["reboiler"].n(), st.back()["Q"].n() + loss, 1e-9 * scale);
}

// A heat stream on the end stage of a column without a condenser (reboiler) is that stage's duty:
// the type's implied zero duty once stood in its place, so the column ran, balanced and passed
// its audit without the heat. Both ends, each on an 8-stage benzene-toluene column (a duty in W).
TEST(ResultsJsonLayout, AHeatStreamOnAnEndStageWithoutItsExchangerIsThatStagesDuty) {
  struct Case {
    const char* name;
    const char* ends;
    const char* feeds;
    const char* products;
    const char* spec;
    size_t stage;
    double duty;  // W
  };
  const Case cases[] = {
      {"top", "CONDENSER = \"NONE\"\nREBOILER = \"KETTLE\"",
       "[{ STREAM = \"FEED\", STAGE = 1 }, { STREAM = \"HEAT\", STAGE = 1 }]",
       "[{ STREAM = \"OVHD\", STAGE = 1, PHASE = \"V\" }, { STREAM = \"BTMS\", STAGE = 8, PHASE = \"L\" }]",
       "B = \"50 kmol/hr\"", 1, 0.3e6},
      {"bottom", "CONDENSER = \"TOTAL\"\nREBOILER = \"NONE\"",
       "[{ STREAM = \"FEED\", STAGE = 4 }, { STREAM = \"HEAT\", STAGE = 8 }]",
       "[{ STREAM = \"DIST\", STAGE = 1, PHASE = \"L\" }, { STREAM = \"BTMS\", STAGE = 8, PHASE = \"L\" }]",
       "RR = 2.0", 8, 0.8e6},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("COMPONENTS = [\"BENZENE\", \"TOLUENE\"]\n") +
                             "[STREAMS.FEED]\nVFRAC = 0.0\nPRES = \"1.2 atm\"\nTOTAL-FLOW = \"100 kmol/hr\"\n" +
                             "MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }\n[STREAMS.HEAT]\nDUTY = " + std::to_string(c.duty) +
                             "\n" +
                             "[COLUMN]\nID = \"BT\"\nNSTAGE = 8\nTOL-OL = 1e-8\n" + c.ends + "\nFEEDS = " + c.feeds +
                             "\nPRODUCTS = " + c.products + "\nP-SPEC = [{ STAGE = 1, PRES = \"1 atm\" }]\n" +
                             "[COLUMN.COL-SPECS]\n" + c.spec + "\n";
    const RunOutput r = run_json_text(std::string("heat-") + c.name, text);
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    Json doc;
    ASSERT_TRUE(Parser(r.out).parse(doc)) << r.out;
    ASSERT_EQ(doc["status"].n(), 0.0) << c.name << "\n" << r.err;
    const auto& st = doc["stages"].arr;
    ASSERT_EQ(st.size(), 8u);
    EXPECT_NEAR(st[c.stage - 1]["Q"].n(), c.duty, 1e-3) << c.name;
    EXPECT_LT(std::fabs(results_json_energy(doc).gap()), 1e-7 * c.duty) << c.name;
    EXPECT_TRUE(doc["audit"]["passed"].b) << c.name;
  }
}

// A run that stops before its results prints no numbers it did not compute: here a vapour
// distillate from a total condenser, which the set-up refuses, bypassing the block (a feed below
// the column, once used here, is now the input check's error and the run never starts). The feed
// keeps its values.
TEST(ResultsJsonLayout, ARunWithoutResultsPrintsNull) {
  std::string text;
  {
    std::ifstream in(kResultsJsonSource / "examples" / "benzene-toluene.toml");
    for (std::string line; std::getline(in, line);) text += line + "\n";
  }
  text.replace(text.find("STAGE = 1, PHASE = \"L\""), 22, "STAGE = 1, PHASE = \"V\"");
  const RunOutput r = run_json_text("bypassed", text);
  EXPECT_EQ(r.status, 1) << r.err;
  Json doc;
  ASSERT_TRUE(Parser(r.out).parse(doc)) << r.out;
  EXPECT_LT(doc["status"].n(), 0.0);
  EXPECT_EQ(doc["duties"]["condenser"].kind, Json::Null);
  EXPECT_EQ(doc["duties"]["reboiler"].kind, Json::Null);
  for (const auto& s : doc["streams"].arr) {
    const bool feed = s["kind"].str == "feed";
    for (const char* key : {"T", "P", "flow", "enthalpy"})
      EXPECT_EQ(s[key].kind, feed ? Json::Number : Json::Null) << s["id"].str << " " << key;
    for (const char* c : {"BENZENE", "TOLUENE"}) {
      EXPECT_EQ(s["x"][c].kind, feed ? Json::Number : Json::Null) << s["id"].str << " " << c;
      EXPECT_EQ(s["flows"][c].kind, feed ? Json::Number : Json::Null) << s["id"].str << " " << c;
    }
  }
  ASSERT_EQ(doc["stages"].arr.size(), 15u);
  for (const auto& row : doc["stages"].arr) {
    for (const char* key : {"T", "P", "L", "V", "Q"}) EXPECT_EQ(row[key].kind, Json::Null) << key;
    for (const char* c : {"BENZENE", "TOLUENE"}) {
      EXPECT_EQ(row["x"][c].kind, Json::Null);
      EXPECT_EQ(row["K"][c].kind, Json::Null);
    }
  }
}

// Under NEWTON the document counts the Newton iterations the history lists (its last "Iter" row),
// not the one outside pass.
TEST(ResultsJsonLayout, NewtonCountsItsNewtonIterations) {
  const RunOutput r = run_json("ethanol-water.toml");
  Json doc;
  ASSERT_TRUE(Parser(r.out).parse(doc)) << r.err;
  ASSERT_EQ(doc["status"].n(), 0.0) << r.err;
  std::ifstream his(scratch_dir("ethanol-water.toml") / "ethanol-water.his");
  int last = -1;
  bool rows = false;
  for (std::string line; std::getline(his, line);) {
    if (line.find("Iter     Err/Tol") != std::string::npos) rows = true, last = -1;
    else if (rows && line.find(" NNZ =") == std::string::npos && line.find("CMBALJ") == std::string::npos) {
      // The Jacobian's trace lines (" NNZ =") stand inside the table at the trace level.
      std::istringstream in(line);
      int it = 0;
      double e = 0;
      if (in >> it >> e) last = it;
      else if (!line.empty()) rows = false;
    }
  }
  EXPECT_GE(last, 2);
  EXPECT_EQ(doc["iterations"].n(), double(last));
}

// A three-phase column's stages carry both liquids: their flows add up to the stage's liquid and
// their compositions, weighted by the flows, to its composition; the end-of-run audit checked it.
TEST(ResultsJsonLayout, ThreePhaseStagesShowBothLiquids) {
  Json doc;
  const RunOutput r = run_json("water-butanol.toml");
  ASSERT_TRUE(Parser(r.out).parse(doc)) << r.out << r.err;
  ASSERT_EQ(doc["status"].n(), 0.0) << r.err;
  EXPECT_EQ(doc["audit"]["passed"].kind, Json::Bool);
  EXPECT_TRUE(doc["audit"]["passed"].b) << r.err;
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(stages.size(), 10u);
  int split = 0;
  for (const auto& s : stages) {
    const double l = s["L"].n(), l1 = s["L1"].n(), l2 = s["L2"].n();
    EXPECT_NEAR(l1 + l2, l, 1e-12 * l) << "stage " << s["stage"].n();
    if (l1 > 1e-6 * l && l2 > 1e-6 * l) ++split;
    for (const auto& c : doc["components"].arr)
      EXPECT_NEAR(l1 * s["x1"][c.str].n() + l2 * s["x2"][c.str].n(), l * s["x"][c.str].n(), 1e-9 * l)
          << "stage " << s["stage"].n() << ", " << c.str;
  }
  EXPECT_GE(split, 5);
}

TEST(ResultsJsonLayout, JsonIsOnlyAnOptionOfRun) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(kdx::host::main_command({"check", "--json", "x.toml"}), 2);
  EXPECT_EQ(kdx::host::main_command({"run", "--json"}), 2);
  ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
}

}  // namespace

// A decanter's duty is listed with the column's duties. The stabiliser's decanter parts the
// condensate at the condenser's temperature: it takes no heat, under 3-PHASE (whose inside-out
// driver left it missing, printed as such) as under 3P-NEWTON (whose duty is an unknown of its
// solve); a column without decanters lists none.
TEST(ResultsJsonLayout, DecanterDutiesAreListed) {
  std::ifstream in(kResultsJsonSource / "examples" / "stabiliser-decanter.toml");
  std::string text;
  for (std::string line; std::getline(in, line);) text += line + "\n";
  for (const char* algorithm : {"3-PHASE", "3P-NEWTON"}) {
    std::string t = text;
    const size_t at = t.find("ALGORITHM = \"3-PHASE\"");
    ASSERT_NE(at, std::string::npos);
    t.replace(at, std::string("ALGORITHM = \"3-PHASE\"").size(), std::string("ALGORITHM = \"") + algorithm + "\"");
    const RunOutput r = run_json_text(std::string("decanter-duty-") + algorithm, t);
    Json doc;
    ASSERT_TRUE(Parser(r.out).parse(doc)) << r.err;
    ASSERT_EQ(doc["status"].n(), 0.0) << algorithm << r.err;
    const auto& dec = doc["duties"]["decanters"].arr;
    ASSERT_EQ(dec.size(), 1u) << algorithm;
    ASSERT_EQ(dec[0].kind, Json::Number) << algorithm;
    EXPECT_NEAR(dec[0].n(), 0.0, 1e-6 * std::fabs(doc["duties"]["condenser"].n())) << algorithm;
  }
  Json b;
  const RunOutput rb = run_json("benzene-toluene.toml");
  ASSERT_TRUE(Parser(rb.out).parse(b)) << rb.err;
  EXPECT_TRUE(b["duties"]["decanters"].arr.empty());
}

// On the simultaneous network path (a pumparound under NEWTON, two liquids under 3P-NEWTON) the
// document counts the Newton iterations of every solve of the call; the closing check solve takes
// none, and its zero once stood for the whole run.
TEST(ResultsJsonLayout, NetworkNewtonCountsEverySolvesIterations) {
  for (const auto& [example, algorithm] : {std::pair{"benzene-toluene-pumparound.toml", "NEWTON"},
                                           std::pair{"water-butanol.toml", "3P-NEWTON"}}) {
    std::ifstream in(kResultsJsonSource / "examples" / example);
    std::string text;
    for (std::string line; std::getline(in, line);)
      text += (line.rfind("ALGORITHM", 0) == 0 ? std::string("ALGORITHM = \"") + algorithm + "\"" : line) + "\n";
    const RunOutput r = run_json_text(std::string("network-iterations-") + algorithm, text);
    Json doc;
    ASSERT_TRUE(Parser(r.out).parse(doc)) << r.err;
    ASSERT_EQ(doc["status"].n(), 0.0) << example << r.err;
    // Each column needs more than one Newton step from its start, and far fewer than the limit
    // of every solve together.
    EXPECT_GE(doc["iterations"].n(), 2.0) << example;
    EXPECT_LE(doc["iterations"].n(), 100.0) << example;
  }
}
