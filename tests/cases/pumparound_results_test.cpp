// The benzene-toluene splitter with a pumparound, solved by NEWTON and run as a user runs it
// (`koldrax run --json`): the products meet the column specifications and close every component,
// the feed, the condenser, the reboiler and the pumparound's cooler close the energy in the JSON
// document and in the report's block balance, the report shows the pumparound as given, and the
// stage flows of the document close every stage as the network the column was solved as, and the
// report's profiles carry the pumparound's draw, return and duty on its stages. A small paraffin
// fractionator with two side draws and a pumparound (Peng-Robinson) converges from its own start
// under each two-phase algorithm and closes its balances with every draw and duty as given, and
// the same column fed so hot that its reboiler would have to cool, or drawing more liquid from a
// stage than reaches it, fails saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host/command.h"
#include "engine/host/results_json.h"
#include "engine/props/thermo.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;

namespace {

using kdx::test::Json;
using kdx::test::Parser;

const fs::path kPrSource = KDX_SOURCE_DIR;
constexpr double kPrFlow = 30.0 / 3600, kPrDuty = -0.5e5;  // the example's pumparound
constexpr int kPrDraw = 4, kPrReturn = 2;

struct PrRun {
  int exit = -1;
  std::string out, err, report;
};

// The example under NEWTON in a scratch folder of its own, its report read back.
PrRun pr_run() {
  const fs::path dir = fs::path(::testing::TempDir()) / "kdx_pumparound_results";
  fs::create_directories(dir);
  const fs::path copy = dir / "pumparound.toml";
  std::ifstream in(kPrSource / "examples/benzene-toluene-pumparound.toml");
  std::ofstream out(copy);
  // The pumparound named, as the report then names it.
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PUMPAROUNDS = [{ ", 0) == 0) line.insert(17, "ID = \"Cooler\", ");
    out << (line.rfind("ALGORITHM", 0) == 0 ? std::string("ALGORITHM = \"NEWTON\"") : line) << "\n";
  }
  out.close();
  PrRun r;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  r.exit = kdx::host::main_command({"run", "--json", copy.string()});
  r.err = ::testing::internal::GetCapturedStderr();
  r.out = ::testing::internal::GetCapturedStdout();
  std::ifstream rep(dir / "pumparound.rep");
  std::stringstream ss;
  ss << rep.rdbuf();
  r.report = ss.str();
  return r;
}

// The numbers of the report line that starts with `label` (after blanks).
std::vector<double> pr_line(const std::string& report, const std::string& label) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, label.size(), label) != 0) continue;
    std::istringstream words(line.substr(at + label.size()));
    std::vector<double> v;
    for (std::string w; words >> w;) {
      try {
        v.push_back(std::stod(w));
      } catch (...) {
      }
    }
    return v;
  }
  return {};
}

// The numbers of stage `stage`'s row in the first table after the line holding `heading`.
std::vector<double> pr_row(const std::string& report, const std::string& heading, int stage) {
  const size_t at = report.find(heading);
  if (at == std::string::npos) return {};
  std::istringstream in(report.substr(at));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first != std::to_string(stage)) continue;
    std::vector<double> v;
    for (std::string w; words >> w;) v.push_back(std::stod(w));
    return v;
  }
  return {};
}

TEST(PumparoundResults, ProductsDutiesAndReportCloseTheColumnsBalances) {
  const PrRun r = pr_run();
  ASSERT_EQ(r.exit, 0) << r.err;
  Json doc;
  ASSERT_TRUE(Parser(r.out).parse(doc)) << r.err;
  ASSERT_EQ(doc["status"].n(), 0.0) << r.err;

  // Products: the distillate as specified, bottoms the rest of the feed, each component closed.
  double f = 0, d = 0, b = 0, h_in = 0, h_out = 0;
  std::map<std::string, double> in, outc;
  for (const auto& s : doc["streams"].arr) {
    const bool feed = s["kind"].str == "feed";
    const double h = s["flow"].n() * s["enthalpy"].n();
    (feed ? h_in : h_out) += h;
    for (const auto& c : doc["components"].arr) (feed ? in : outc)[c.str] += s["flows"][c.str].n();
    if (feed) f += s["flow"].n();
    else if (s["stage"].n() == 1) d += s["flow"].n();
    else b += s["flow"].n();
  }
  EXPECT_NEAR(d, 50.0 / 3600, 1e-9 * f);
  EXPECT_NEAR(b, f - d, 1e-9 * f);
  for (const auto& [c, v] : in) EXPECT_NEAR(outc[c], v, 1e-9 * f) << c;

  // Energy: feed + condenser + reboiler + the pumparound's cooler = products.
  const auto& duties = doc["duties"];
  ASSERT_EQ(duties["pumparounds"].arr.size(), 1u);
  const double qc = duties["condenser"].n(), qr = duties["reboiler"].n(), qpa = duties["pumparounds"].arr[0].n();
  EXPECT_NEAR(qpa, kPrDuty, 1e-6 * std::fabs(kPrDuty));
  EXPECT_LT(qc, 0.0);
  EXPECT_GT(qr, 0.0);
  EXPECT_NEAR(h_in + qc + qr + qpa, h_out, 1e-6 * qr);

  // Stage flows of the document (each stage's whole liquid and vapour): what a stage sends down
  // is its liquid less its draws (the distillate at the top, the pumparound at its draw stage).
  const auto& st = doc["stages"].arr;
  const size_t n = st.size();
  ASSERT_EQ(n, 15u);
  EXPECT_NEAR((st[0]["L"].n() - d) / d, 2.5, 1e-6);
  auto down = [&](size_t j) {
    return st[j - 1]["L"].n() - (j == 1 ? d : 0.0) - (j == size_t(kPrDraw) ? kPrFlow : 0.0);
  };
  for (size_t j = 1; j <= n; ++j) {
    double into = (j > 1 ? down(j - 1) : 0.0) + (j < n ? st[j]["V"].n() : 0.0);
    if (j == 8) into += f;
    if (j == size_t(kPrReturn)) into += kPrFlow;
    EXPECT_NEAR(into, st[j - 1]["L"].n() + st[j - 1]["V"].n(), 1e-7 * f) << "stage " << j;
  }

  // The report: the block balance closes with the cooler's duty, and the pumparound section shows
  // the pumparound by its ID (upper case), with its stages and its flow and duty as given.
  const std::vector<double> enthalpy = pr_line(r.report, "ENTHALPY(WATT)");
  ASSERT_EQ(enthalpy.size(), 4u) << r.report;
  EXPECT_NEAR(enthalpy[0], enthalpy[1], 1e-6 * enthalpy[0]);
  EXPECT_LT(std::fabs(enthalpy[3]), 1e-6);
  ASSERT_NE(r.report.find("PUMPAROUND STREAM CONDITIONS"), std::string::npos);
  const std::vector<double> stages = pr_line(r.report.substr(r.report.find("PUMPAROUND STREAM CONDITIONS")), "COOLER ");
  ASSERT_GE(stages.size(), 2u) << r.report;
  EXPECT_EQ(stages[0], kPrDraw);
  EXPECT_EQ(stages[1], kPrReturn);
  const std::vector<double> pa = pr_line(r.report.substr(r.report.find("MOLE-FLOW   TEMPERATURE")), "COOLER ");
  ASSERT_EQ(pa.size(), 3u) << r.report;
  EXPECT_NEAR(pa[0], kPrFlow, 1e-4 * kPrFlow);
  EXPECT_NEAR(pa[2], kPrDuty, 1e-4 * std::fabs(kPrDuty));

  // The profiles: the pumparound's draw is a liquid product of its draw stage and its return a
  // liquid feed of its return stage, at the pumparound's flow (on the mass basis at the drawn
  // liquid's molecular weight, from the document's composition of the draw stage), and its duty
  // is the return stage's; the other columns stay as the feed and products have them.
  const std::vector<double> draw = pr_row(r.report, "FEED RATE     FEED RATE", kPrDraw),
                            ret = pr_row(r.report, "FEED RATE     FEED RATE", kPrReturn);
  ASSERT_EQ(draw.size(), 7u) << r.report;
  ASSERT_EQ(ret.size(), 7u) << r.report;
  EXPECT_NEAR(draw[5], kPrFlow, 1e-4 * kPrFlow);
  EXPECT_NEAR(ret[2], kPrFlow, 1e-4 * kPrFlow);
  for (int c : {2, 3, 4, 6}) EXPECT_EQ(draw[c], 0.0) << "column " << c;
  for (int c : {3, 4, 5, 6}) EXPECT_EQ(ret[c], 0.0) << "column " << c;
  const std::map<std::string, double> mw{{"BENZENE", 78.11}, {"TOLUENE", 92.14}};
  double m = 0;
  for (const auto& [c, w] : mw) m += st[kPrDraw - 1]["x"][c].n() * w;
  const std::vector<double> mdraw = pr_row(r.report, "MASS FLOW PROFILES", kPrDraw),
                            mret = pr_row(r.report, "MASS FLOW PROFILES", kPrReturn);
  ASSERT_EQ(mdraw.size(), 5u) << r.report;
  ASSERT_EQ(mret.size(), 5u) << r.report;
  EXPECT_NEAR(mdraw[3], kPrFlow * m, 1e-3 * kPrFlow * m);
  EXPECT_NEAR(mret[2], kPrFlow * m, 1e-3 * kPrFlow * m);
  const std::vector<double> qret = pr_row(r.report, "HEAT DUTY", kPrReturn);
  ASSERT_EQ(qret.size(), 5u) << r.report;
  EXPECT_NEAR(qret[4], st[kPrReturn - 1]["Q"].n() + kPrDuty, 1e-4 * std::fabs(kPrDuty));
}

// Four n-paraffins, 100 kmol/hr fed on stage 8 at 2.5 bar, a total condenser at 1.5 bar (RR 2,
// D 25 kmol/hr), liquid side draws of 20 and 25 kmol/hr from stages 3 and 6, and 60 kmol/hr of
// stage 7's liquid cooled by 0.5 MW and returned to stage 5. At 170 C the feed is 30 % liquid; the
// products, the condenser (0.6 MW) and the pumparound then leave the reboiler about 0.3 MW. At
// 250 C the superheated feed brings 1.0 MW more, and the reboiler would have to take some 0.6 MW
// out: a kettle cannot, so the liquid below the feed boils away and no column meets the
// specifications. Stage 3 holds some 32 kmol/hr of liquid at 170 C (RR 2 sends 50 down from the
// condenser, and the vapour rising into stages 2 and 3 is leaner in heavies): a draw of 40 kmol/hr
// there dries the stages below it.
constexpr const char* kFractionator = R"(COMPONENTS = ["N-PENTANE", "N-HEPTANE", "N-NONANE", "N-UNDECANE"]
PROPERTIES = "PENG-ROB"
[STREAMS.FEED]
TEMP = "@T C"
PRES = "2.5 bar"
MOLE-FLOW = { N-PENTANE = "25 kmol/hr", N-HEPTANE = "25 kmol/hr", N-NONANE = "25 kmol/hr", N-UNDECANE = "25 kmol/hr" }
[COLUMN]
ID = "FRAC"
NSTAGE = 10
ALGORITHM = "@A"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 8 }]
PRODUCTS = [
  { STREAM = "NAPH", STAGE = 1, PHASE = "L" },
  { STREAM = "SIDE1", STAGE = 3, PHASE = "L", MOLE-FLOW = "@S kmol/hr" },
  { STREAM = "SIDE2", STAGE = 6, PHASE = "L", MOLE-FLOW = "25 kmol/hr" },
  { STREAM = "RESID", STAGE = 10, PHASE = "L" },
]
P-SPEC = [{ STAGE = 1, PRES = "1.5 bar" }]
DP-STAGE = "0.1 psi"
PUMPAROUNDS = [{ DRAW-STAGE = 7, RETURN-STAGE = 5, DRAWOFF = "PARTIAL", PHASE = "L", NPHASE = 1, MOLE-FLOW = "60 kmol/hr", DUTY = "@Q MW" }]
[COLUMN.COL-SPECS]
RR = 2.0
D = "25 kmol/hr"
)";
constexpr double kFracFeed = 100.0 / 3600, kFracDist = 25.0 / 3600, kFracPaFlow = 60.0 / 3600, kFracPaDuty = -0.5e6;
constexpr size_t kFracPaDraw = 7, kFracPaReturn = 5, kFracFeedStage = 8;
const std::map<size_t, double> kFracSides{{3, 20.0 / 3600}, {6, 25.0 / 3600}};
const char* const kFracAlgorithms[] = {"STANDARD", "SUM-RATES", "NONIDEAL", "NEWTON"};

toml::table fractionator(const std::string& feed_c, const std::string& algorithm, const std::string& side1 = "20",
                         const std::string& pa_duty = "-0.5") {
  std::string text = kFractionator;
  text.replace(text.find("@T"), 2, feed_c);
  text.replace(text.find("@S"), 2, side1);
  text.replace(text.find("@Q"), 2, pa_duty);
  text.replace(text.find("@A"), 2, algorithm);
  return toml::parse(text);
}

TEST(PumparoundResults, AFractionatorWithSideDrawsMeetsItsDrawsDutiesAndEquilibrium) {
  for (const std::string algorithm : kFracAlgorithms) {
    SCOPED_TRACE(algorithm);
    kdx::test::HostRun r;
    kdx::test::run_column(fractionator("170", algorithm), r, 1e-7);
    ASSERT_EQ(r.status, 0) << r.messages;
    kdx::host::Translation tr;
    tr.components = {"N-PENTANE", "N-HEPTANE", "N-NONANE", "N-UNDECANE"};
    Json doc;
    ASSERT_TRUE(Parser(kdx::host::results_json(r.b, tr)).parse(doc));
    const auto& st = doc["stages"].arr;
    const size_t n = st.size(), nc = tr.components.size();
    ASSERT_EQ(n, 10u);

    // Every component closes over the feed and the four products; each product leaves at its rate.
    std::map<std::string, double> in, out;
    std::map<size_t, const Json*> product_at;
    const Json* feed = nullptr;
    double h_in = 0, h_out = 0;
    for (const auto& s : doc["streams"].arr) {
      const bool is_feed = s["kind"].str == "feed";
      (is_feed ? h_in : h_out) += s["flow"].n() * s["enthalpy"].n();
      for (const auto& c : tr.components) (is_feed ? in : out)[c] += s["flows"][c].n();
      if (is_feed)
        feed = &s;
      else
        product_at[size_t(s["stage"].n())] = &s;
    }
    ASSERT_NE(feed, nullptr);
    ASSERT_EQ(product_at.size(), 4u);
    for (const auto& c : tr.components) EXPECT_NEAR(out[c], in[c], 1e-9 * kFracFeed) << c;
    EXPECT_NEAR((*product_at[1])["flow"].n(), kFracDist, 1e-9 * kFracFeed);
    for (const auto& [stage, flow] : kFracSides) EXPECT_NEAR((*product_at[stage])["flow"].n(), flow, 1e-9 * kFracFeed);
    EXPECT_NEAR((st[0]["L"].n() - kFracDist) / kFracDist, 2.0, 1e-6);

    // Energy: feed + condenser + reboiler + the pumparound's cooler = products; the reboiler heats.
    const auto& duties = doc["duties"];
    ASSERT_EQ(duties["pumparounds"].arr.size(), 1u);
    const double qc = duties["condenser"].n(), qr = duties["reboiler"].n(), qpa = duties["pumparounds"].arr[0].n();
    EXPECT_NEAR(qpa, kFracPaDuty, 1e-6 * std::fabs(kFracPaDuty));
    EXPECT_LT(qc, 0.0);
    EXPECT_GT(qr, 0.0);
    EXPECT_NEAR(h_in + qc + qr + qpa, h_out, 1e-6 * std::fabs(qc));

    // Every stage's components close as the network the column was solved as: what a stage sends
    // down is its liquid less its products and the pumparound's draw, which returns whole, at the
    // draw stage's composition, to its return stage. The feed's vapour enters the stage above its
    // own, so those two stages close together.
    auto x = [&](size_t j, const std::string& c) { return st[j - 1]["x"][c].n(); };
    auto y = [&](size_t j, const std::string& c) { return st[j - 1]["y"][c].n(); };
    auto down = [&](size_t j) {
      const auto p = product_at.find(j);
      return st[j - 1]["L"].n() - (p != product_at.end() ? (*p->second)["flow"].n() : 0.0) -
             (j == kFracPaDraw ? kFracPaFlow : 0.0);
    };
    auto unbalanced = [&](size_t j, const std::string& c) {
      double into = (j > 1 ? down(j - 1) * x(j - 1, c) : 0.0) + (j < n ? st[j]["V"].n() * y(j + 1, c) : 0.0);
      if (j == kFracFeedStage) into += (*feed)["flows"][c].n();
      if (j == kFracPaReturn) into += kFracPaFlow * x(kFracPaDraw, c);
      return into - st[j - 1]["L"].n() * x(j, c) - st[j - 1]["V"].n() * y(j, c);
    };
    for (size_t j = 1; j <= n; ++j)
      for (const auto& c : tr.components) {
        if (j == kFracFeedStage - 1) continue;
        const double miss = unbalanced(j, c) + (j == kFracFeedStage ? unbalanced(j - 1, c) : 0.0);
        EXPECT_NEAR(miss, 0.0, 1e-7 * kFracFeed) << "stage " << j << " " << c;
      }

    // Equilibrium by the equation of state at each stage's temperature and pressure: the vapour's
    // and the liquid's fugacities agree, and the condenser's liquid is at its bubble point.
    const auto& mix = kdx::props::current();
    for (size_t j = 1; j <= n; ++j) {
      std::vector<double> xs, ys, lnl(nc), lnv(nc);
      for (const auto& c : tr.components) xs.push_back(x(j, c)), ys.push_back(y(j, c));
      const double T = st[j - 1]["T"].n(), P = st[j - 1]["P"].n();
      ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, T, P, xs, lnl), kdx::props::kOk);
      ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, T, P, ys, lnv), kdx::props::kOk);
      double sum = 0;
      for (size_t i = 0; i < nc; ++i) {
        const double k = std::exp(lnl[i] - lnv[i]);
        sum += k * xs[i];
        if (j > 1) {
          EXPECT_NEAR(ys[i], k * xs[i], 1e-5 * std::max(ys[i], 1e-3)) << "stage " << j << " " << tr.components[i];
        }
      }
      EXPECT_NEAR(sum, 1.0, 1e-5) << "stage " << j;
    }
  }
}

// Columns no specification-meeting answer exists for, each failing with the message that says
// why. The message comes from the driver's end, whichever method failed (the benzene-toluene
// column drawing more than its reflux says so under STANDARD, feed_and_draw_column_test.cpp);
// here under NEWTON, whose failures cost least in the checked builds (STANDARD's start of a
// column with a pumparound, seconds there).
struct FracInfeasible {
  const char* feed_c;
  const char* side1;
  const char* pa_duty;
  kdx::Int number;
  const char* says;
  std::vector<std::string> algorithms;
};

TEST(PumparoundResults, AnInfeasibleFractionatorFailsSayingWhy) {
  // The third: a pumparound cooled by 0.27 MW leaves its draw stage less liquid than its 60
  // kmol/hr (the column meets it down to 0.2784 MW, with 60.003 kmol/hr on stage 7).
  for (const FracInfeasible& c :
       {FracInfeasible{"250", "20", "-0.5", 7308, "REBOILER DUTY IS NEGATIVE", {"NEWTON"}},
        FracInfeasible{"170", "40", "-0.5", 7309, "LIQUID DRAW FROM STAGE 3 ", {"NEWTON"}},
        FracInfeasible{"170", "20", "-0.27", 7309, "PUMPAROUND DRAW FROM STAGE 7 ", {"NEWTON"}}})
    for (const std::string& algorithm : c.algorithms) {
      SCOPED_TRACE(algorithm + " " + c.says);
      kdx::test::HostRun r;
      // Two outside iterations: no count of them finds an answer, and the message reads the
      // last point, whichever it is (five cost 4 s in the checked builds, two 0.7 s).
      toml::table column = fractionator(c.feed_c, algorithm, c.side1, c.pa_duty);
      column["COLUMN"].as_table()->insert_or_assign("MAXOL", 2);
      kdx::test::run_column(column, r);
      EXPECT_LT(r.status, 0);
      bool said = false;
      int causes = 0;  // one cause named: the superheated feed's column is short of liquid too
      for (const auto& m : kdx::dms::messages()) {
        said = said || (m.routine == "UDL3II" && m.number == c.number && !m.lines.empty() &&
                        m.lines[0].find(c.says) != std::string::npos);
        causes += m.routine == "UDL3II" && (m.number == 7308 || m.number == 7309) ? 1 : 0;
      }
      EXPECT_TRUE(said) << r.messages;
      EXPECT_EQ(causes, 1) << r.messages;
    }
}

}  // namespace
