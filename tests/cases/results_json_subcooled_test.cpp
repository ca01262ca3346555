// The results document read the way a user's script reads it: a column with its reflux subcooled
// balances its energy from the document alone under every algorithm, and a run that fails prints
// null, never a number it did not compute.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/host/results_json.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"

namespace {

// The benzene-toluene splitter of the examples (or the example named), with `extra_column` added
// to its [COLUMN] table and `specs` in place of its column specifications.
std::string sjr_splitter(const std::string& algorithm, const std::string& extra_column, const std::string& specs,
                         const std::string& example = "benzene-toluene") {
  std::ifstream in(std::string(KDX_SOURCE_DIR) + "/examples/" + example + ".toml");
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ALGORITHM", 0) == 0) line = "ALGORITHM = \"" + algorithm + "\"";
    if (line.rfind("RR =", 0) == 0 || line.rfind("D =", 0) == 0) continue;
    if (line == "[COLUMN.COL-SPECS]") {
      text += line + "\n" + specs + "\n";
      continue;
    }
    text += line + "\n";
    if (line == "[COLUMN]") text += extra_column + "\n";
  }
  return text;
}

kdx::test::Json sjr_document(const std::string& text, kdx::test::HostRun& r, double tol) {
  kdx::test::run_column(toml::parse(text), r, tol);
  kdx::host::Translation tr;
  tr.components = {"BENZENE", "TOLUENE"};
  kdx::test::Json doc;
  const std::string out = kdx::host::results_json(r.b, tr);
  EXPECT_TRUE(kdx::test::Parser(out).parse(doc)) << out;
  return doc;
}

struct SjrSubcooled {
  const char* label;
  const char* algorithm;
  const char* subcooling;  // the [COLUMN.SC-REFLUX] table's one key
};

class ResultsJsonSubcooled : public ::testing::TestWithParam<SjrSubcooled> {};

// A total condenser whose reflux leaves below its bubble point: stage 1's duty and the condenser's
// hold the subcooling, so the feeds' enthalpy plus all the stage duties equal the products'
// enthalpy (left out, the subcooling would miss the balance by a few parts in a thousand of the
// condenser duty). The component balances close too, and every product leaves with a positive
// temperature.
TEST_P(ResultsJsonSubcooled, EnergyBalanceClosesFromTheDocumentAlone) {
  const SjrSubcooled& c = GetParam();
  const std::string text = sjr_splitter(c.algorithm, "", "RR = 2.5\nD = \"50 kmol/hr\"\n\n[COLUMN.SC-REFLUX]\n" +
                                                             std::string(c.subcooling));
  kdx::test::HostRun r;
  const kdx::test::Json doc = sjr_document(text, r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_EQ(doc["status"].n(), 0.0);

  double h_in = 0, h_out = 0, q = 0;
  std::map<std::string, double> in, out;
  for (const auto& s : doc["streams"].arr) {
    const bool feed = s["kind"].str == "feed";
    (feed ? h_in : h_out) += s["flow"].n() * s["enthalpy"].n();
    for (const char* comp : {"BENZENE", "TOLUENE"}) (feed ? in : out)[comp] += s["flows"][comp].n();
    EXPECT_GT(s["T"].n(), 250.0) << s["id"].str;
  }
  for (const auto& row : doc["stages"].arr) q += row["Q"].n();
  const double qc = doc["duties"]["condenser"].n();
  ASSERT_LT(qc, 0.0);
  EXPECT_NEAR(qc, doc["stages"].arr.front()["Q"].n(), 1e-12 * std::fabs(qc));
  EXPECT_LT(std::fabs(h_in + q - h_out), 1e-7 * std::fabs(qc)) << "in " << h_in << " heat " << q << " out " << h_out;
  for (const auto& [comp, f] : in) EXPECT_NEAR(out[comp], f, 1e-9 * f) << comp;
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ResultsJsonSubcooled,
                         ::testing::Values(SjrSubcooled{"StandardDegrees", "STANDARD", "DEGSUB = \"10 K\""},
                                           SjrSubcooled{"NonidealTemperature", "NONIDEAL", "TEMP = \"330 K\""},
                                           SjrSubcooled{"SumRatesTemperature", "SUM-RATES", "TEMP = \"330 K\""},
                                           SjrSubcooled{"NewtonDegrees", "NEWTON", "DEGSUB = \"10 K\""}),
                         [](const auto& info) { return std::string(info.param.label); });

// The REALV result words these cases read: the condenser duty without the subcooling, the
// subcooled temperature and the subcooling duty, the molar distillate and reflux ratio.
constexpr int kSjrCondenser = 88, kSjrTsub = 94, kSjrQsub = 95, kSjrDist = 182, kSjrRatio = 184;

struct SjrLoop {
  const char* label;
  const char* algorithm;
  const char* option;  // the [COLUMN.SC-REFLUX] scope, "" for its default (the reflux alone)
  bool thermosyphon;   // the reboiler a thermosyphon returning a quarter of its circulation vapour
  const char* example = "benzene-toluene";  // the splitter's example (the rate-based one keeps its mode)
};

class ResultsJsonSubcooledLoop : public ::testing::TestWithParam<SjrLoop> {};

// The splitter with a cooled pumparound (stage 4 to 2) and its reflux subcooled 5 K: the subcooled
// reflux is carried as one more pumparound entry behind the user's (on the equilibrium algorithms,
// with a thermosyphon reboiler beside it, and rate-based). Its products balance every
// component, and the feeds' enthalpy with the condenser's (subcooling included), the reboiler's and
// the pumparound's duties gives the products' enthalpy; the distillate and the reflux ratio are
// the specified ones, the reflux 5 K below stage 1, and the distillate leaves as cold as the reflux
// where the scope says so and at stage 1's temperature otherwise; the end-of-run check passes it.
TEST_P(ResultsJsonSubcooledLoop, ReportsTheSpecifiedRefluxAndBalances) {
  const SjrLoop& c = GetParam();
  const std::string pa =
      "PUMPAROUNDS = [{ DRAW-STAGE = 4, RETURN-STAGE = 2, DRAWOFF = \"PARTIAL\", PHASE = \"L\", NPHASE = 1, "
      "MOLE-FLOW = \"30 kmol/hr\", DUTY = \"-0.05 MW\" }]";
  std::string specs = "RR = 2.5\nD = \"50 kmol/hr\"\n\n[COLUMN.SC-REFLUX]\nDEGSUB = \"5 K\"\n" + std::string(c.option);
  std::string text = sjr_splitter(c.algorithm, pa, specs, c.example);
  if (c.thermosyphon) {
    text.replace(text.find("\"KETTLE\""), 8, "\"THERMOSIPHON\"");
    text += "\n[COLUMN.THERMOSYPHON]\nVFRAC = 0.25\n";
  }
  kdx::test::HostRun r;
  const kdx::test::Json doc = sjr_document(text, r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  auto word = [&](int w) { return r.b.realv[size_t(w - 1)]; };

  double h_in = 0, h_out = 0;
  std::map<std::string, double> in, out;
  for (const auto& s : doc["streams"].arr) {
    const bool feed = s["kind"].str == "feed";
    (feed ? h_in : h_out) += s["flow"].n() * s["enthalpy"].n();
    for (const char* comp : {"BENZENE", "TOLUENE"}) (feed ? in : out)[comp] += s["flows"][comp].n();
  }
  const auto& duties = doc["duties"];
  const double qc = duties["condenser"].n();
  ASSERT_EQ(duties["pumparounds"].arr.size(), 1u);
  const double q = qc + duties["reboiler"].n() + duties["pumparounds"].arr[0].n();
  EXPECT_LT(std::fabs(h_in + q - h_out), 1e-7 * std::fabs(qc)) << "in " << h_in << " heat " << q << " out " << h_out;
  for (const auto& [comp, f] : in) EXPECT_NEAR(out[comp], f, 1e-9 * f) << comp;

  const double t1 = doc["stages"].arr.front()["T"].n(), tsub = word(kSjrTsub);
  EXPECT_NEAR(tsub, t1 - 5.0, 1e-9);
  EXPECT_LT(word(kSjrQsub), 0.0);
  EXPECT_NEAR(qc, word(kSjrCondenser) + word(kSjrQsub), 1e-9 * std::fabs(qc));
  EXPECT_NEAR(word(kSjrDist), 50.0 / 3600.0, 1e-12);
  EXPECT_NEAR(word(kSjrRatio), 2.5, 1e-9);
  const auto& dist = doc["streams"].arr[1];
  ASSERT_EQ(dist["id"].str, "DIST");
  EXPECT_NEAR(dist["flow"].n(), 50.0 / 3600.0, 1e-12);
  EXPECT_NEAR(dist["T"].n(), *c.option ? tsub : t1, 1e-9);
  // The end-of-run check followed the subcooled reflux's entry and passed it.
  EXPECT_EQ(doc["audit"]["passed"].kind, kdx::test::Json::Bool);
  EXPECT_TRUE(doc["audit"]["passed"].b) << doc["audit"]["failed"].str;
  if (c.thermosyphon) {
    EXPECT_NEAR(word(108), 0.25, 1e-6);  // the reboiler outlet's vapour fraction
    EXPECT_GT(word(109), 0.0);           // and its circulation
  }
}

INSTANTIATE_TEST_SUITE_P(
    PumparoundEntries, ResultsJsonSubcooledLoop,
    ::testing::Values(SjrLoop{"StandardReflux", "STANDARD", "", false},
                      SjrLoop{"StandardDistillateAndReflux", "STANDARD", "OPTION = 0", false},
                      SjrLoop{"NewtonReflux", "NEWTON", "", false},
                      SjrLoop{"NewtonDistillateAndReflux", "NEWTON", "OPTION = 0", false},
                      SjrLoop{"SumRatesReflux", "SUM-RATES", "", false},
                      SjrLoop{"NewtonThermosyphon", "NEWTON", "OPTION = 0", true},
                      SjrLoop{"RateBasedDistillateAndReflux", "", "OPTION = 0", false, "benzene-toluene-rate-based"}),
    [](const auto& info) { return std::string(info.param.label); });

// A pumparound of no duty that returns stage 3's liquid to stage 3 leaves the column as it was, so
// the subcooled column solved with the reflux as a pumparound entry is the one solved without:
// the same duties, subcooling and distillate.
TEST(ResultsJsonIdlePumparound, LeavesTheSubcooledColumnAsItWas) {
  const std::string specs = "RR = 2.5\nD = \"50 kmol/hr\"\n\n[COLUMN.SC-REFLUX]\nDEGSUB = \"5 K\"\nOPTION = 0";
  const std::string idle =
      "PUMPAROUNDS = [{ DRAW-STAGE = 3, RETURN-STAGE = 3, DRAWOFF = \"PARTIAL\", PHASE = \"L\", NPHASE = 1, "
      "MOLE-FLOW = \"30 kmol/hr\", DUTY = \"0 W\" }]";
  kdx::test::HostRun plain, looped;
  const kdx::test::Json a = sjr_document(sjr_splitter("NEWTON", "", specs), plain, 1e-8);
  const kdx::test::Json b = sjr_document(sjr_splitter("NEWTON", idle, specs), looped, 1e-8);
  ASSERT_EQ(plain.status, 0) << plain.messages;
  ASSERT_EQ(looped.status, 0) << looped.messages;
  for (const char* duty : {"condenser", "reboiler"})
    EXPECT_NEAR(b["duties"][duty].n(), a["duties"][duty].n(), 1e-6 * std::fabs(a["duties"][duty].n())) << duty;
  EXPECT_NEAR(looped.b.realv[kSjrQsub - 1], plain.b.realv[kSjrQsub - 1], 1e-6 * std::fabs(plain.b.realv[kSjrQsub - 1]));
  const auto &da = a["streams"].arr[1], &db = b["streams"].arr[1];
  EXPECT_NEAR(db["T"].n(), da["T"].n(), 1e-6);
  EXPECT_NEAR(db["enthalpy"].n(), da["enthalpy"].n(), 1e-7 * std::fabs(da["enthalpy"].n()));
  EXPECT_NEAR(db["x"]["TOLUENE"].n(), da["x"]["TOLUENE"].n(), 1e-8);
}

struct SjrFailed {
  const char* label;
  const char* algorithm;
  const char* extra_column;
  const char* specs;
  bool results;  // the run reached its results pass (the last iterate's profiles)
};

class ResultsJsonFailedRun : public ::testing::TestWithParam<SjrFailed> {};

// A failed run ends with a negative status. One that stopped before its results prints null for
// every stage value, product value and duty (the feeds keep theirs); one that reached them with an
// unconverged column prints only physical states: positive temperatures and pressures, mole
// fractions between 0 and 1, or null.
TEST_P(ResultsJsonFailedRun, PrintsNullWhereItComputedNothing) {
  const SjrFailed& c = GetParam();
  kdx::test::HostRun r;
  const kdx::test::Json doc = sjr_document(sjr_splitter(c.algorithm, c.extra_column, c.specs), r, 0.0);
  ASSERT_LT(r.status, 0) << r.messages;
  EXPECT_EQ(doc["status"].n(), double(r.status));
  using K = kdx::test::Json;
  auto physical = [](const K& v, double lo, double hi) {
    return v.kind == K::Null || (v.kind == K::Number && v.n() >= lo && v.n() <= hi);
  };
  for (const auto& s : doc["streams"].arr) {
    const bool feed = s["kind"].str == "feed";
    for (const char* key : {"T", "P", "flow", "enthalpy"})
      EXPECT_EQ(s[key].kind, feed || c.results ? K::Number : K::Null) << s["id"].str << " " << key;
    EXPECT_TRUE(physical(s["T"], 250.0, 600.0)) << s["id"].str;
    for (const char* comp : {"BENZENE", "TOLUENE"}) {
      if (!feed && !c.results) {
        EXPECT_EQ(s["x"][comp].kind, K::Null) << s["id"].str;
      }
      EXPECT_TRUE(physical(s["x"][comp], 0.0, 1.0)) << s["id"].str << " " << comp;
    }
  }
  for (const char* duty : {"condenser", "reboiler"})
    EXPECT_EQ(doc["duties"][duty].kind, c.results ? K::Number : K::Null) << duty;
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(stages.size(), 15u);
  for (const auto& row : stages) {
    for (const char* key : {"T", "P", "L", "V", "Q"})
      EXPECT_EQ(row[key].kind, c.results ? K::Number : K::Null) << "stage " << row["stage"].n() << " " << key;
    EXPECT_TRUE(physical(row["T"], 250.0, 600.0)) << "stage " << row["stage"].n();
    EXPECT_TRUE(physical(row["P"], 1e4, 1e6)) << "stage " << row["stage"].n();
    for (const char* comp : {"BENZENE", "TOLUENE"})
      for (const char* phase : {"x", "y"}) {
        if (!c.results) {
          EXPECT_EQ(row[phase][comp].kind, K::Null) << "stage " << row["stage"].n();
        }
        EXPECT_TRUE(physical(row[phase][comp], 0.0, 1.0)) << "stage " << row["stage"].n() << " " << phase;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ResultsJsonFailedRun,
    ::testing::Values(
        // A distillate larger than the feed, as a ratio to it: the set-up refuses it before any
        // outside iteration (given as a flow, the input check refuses it and nothing runs).
        SjrFailed{"StandardDistillateAboveFeed", "STANDARD", "", "RR = 2.5\n\"D:F\" = 1.2", false},
        SjrFailed{"NonidealDistillateAboveFeed", "NONIDEAL", "", "RR = 2.5\n\"D:F\" = 1.2", false},
        // One outside iteration: the column is not converged, the last iterate is printed.
        SjrFailed{"StandardOneIteration", "STANDARD", "MAXOL = 1", "RR = 2.5\nD = \"50 kmol/hr\"", true},
        SjrFailed{"SumRatesOneIteration", "SUM-RATES", "MAXOL = 1", "RR = 2.5\nD = \"50 kmol/hr\"", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
