// How feeds enter and side products leave a 10-stage benzene-toluene column (Raoult's law), under
// each algorithm that solves a two-phase column: a side product given as a mass or standard-volume
// flow leaves at that flow, and an above-stage feed sends the vapour of its flash to the stage
// above its feed stage while an on-stage feed enters whole, in the column and in the report's
// own stage balances. A side product drawn as a fraction of a feed leaves at that fraction, and
// a total draw-off takes its stage's whole liquid; a draw larger than the reflux fails saying so,
// and one that leaves a trickle going down converges under NEWTON as under STANDARD.
// Pseudo streams copy streams of the column without taking them from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"
#include "engine/host/results_json.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/streams.h"
#include "src/shared/block_status.h"

using kdx::Int;
using kdx::Real;

namespace {

const char* kColumn = R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[COLUMN]
ID = "FD"
NSTAGE = 10
ALGORITHM = "STANDARD"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
[COLUMN.COL-SPECS]
RR = 2.5
D = "40 kmol/hr"
)";

// Stage profiles: the liquid to the stage below and the vapour to the stage above.
constexpr int kFeedAndDrawColumnL = 839, kFeedAndDrawColumnV = 840;
// The stage temperatures.
constexpr int kFeedAndDrawColumnT = 107;

std::string with(std::string text, const std::string& what, const std::string& by) {
  const size_t at = text.find(what);
  if (at == std::string::npos) ADD_FAILURE() << what;
  else text.replace(at, what.size(), by);
  return text;
}

// The column with FEED on stage `stage`, a second saturated-liquid feed `name` (its flow and
// composition `what`) on stage `at`, and a side product SIDE (`side`: its stage, phase) before
// the bottoms.
std::string draw_two_feeds(int stage, const std::string& name, int at, const std::string& what, const std::string& side) {
  std::string text = with(kColumn, "FEEDS = [{ STREAM = \"FEED\", STAGE = 5 }]",
                          "FEEDS = [{ STREAM = \"FEED\", STAGE = " + std::to_string(stage) + " }, { STREAM = \"" + name +
                              "\", STAGE = " + std::to_string(at) + " }]");
  text = with(text, "[COLUMN]", "[STREAMS." + name + "]\nVFRAC = 0.0\nPRES = \"1 atm\"\n" + what + "\n[COLUMN]");
  return with(text, "{ STREAM = \"BTMS\"", "{ STREAM = \"SIDE\", " + side + " }, { STREAM = \"BTMS\"");
}

// The results document of a run, parsed into doc; false (with the text) when it does not parse.
bool draw_document(const kdx::test::HostRun& r, kdx::test::Json& doc) {
  kdx::host::Translation tr;
  tr.components = {"BENZENE", "TOLUENE"};
  const std::string text = kdx::host::results_json(r.b, tr);
  const bool ok = kdx::test::Parser(text).parse(doc);
  if (!ok) ADD_FAILURE() << text;
  return ok;
}

struct Outlet {
  Real flow = 0, mass = 0, stdvol = 0;  // kmol/s, kg/s, m3/s
  std::vector<Real> comp;
};

Outlet outlet(const kdx::test::HostRun& r, size_t k) {
  Int h = r.b.outlets[k];
  const Int off = SHS_LOCATS(&h), nc = r.b.ncomp;
  Outlet o;
  const auto& mix = kdx::props::current();
  for (Int i = 0; i < nc; ++i) {
    const Real f = kdx::dms::plex(off + i).r;
    o.comp.push_back(f);
    o.flow += f;
    o.mass += f * mix.mw(int(i));
    o.stdvol += f * mix.vstd(int(i));
  }
  return o;
}

Real feed_word(const kdx::test::HostRun& r, int slot) {
  Int h = r.b.inlets[0];
  return kdx::dms::plex(SHS_LOCATS(&h) + r.b.ncomp + slot - 1).r;
}

const char* const kAlgorithms[] = {"STANDARD", "SUM-RATES", "NEWTON"};

}  // namespace

// 780 kg/hr or 1 m3/hr of side liquid from stage 3: the product leaves at that flow whatever its
// composition turns out to be, and the column's component balances close around it.
TEST(SideDraws, MassOrStandardVolumeFlowIsMet) {
  for (const char* algorithm : kAlgorithms)
    for (const std::string basis : {"MASS-FLOW = \"780 kg/hr\"", "STDVOL-FLOW = \"1 m3/hr\""}) {
      SCOPED_TRACE(std::string(algorithm) + " " + basis);
      std::string text = with(kColumn, "\"STANDARD\"", std::string("\"") + algorithm + "\"");
      text = with(text, "{ STREAM = \"BTMS\"", "{ STREAM = \"SIDE\", STAGE = 3, PHASE = \"L\", " + basis + " }, { STREAM = \"BTMS\"");
      kdx::test::HostRun r;
      kdx::test::run_column(toml::parse(text), r, 1e-8);
      ASSERT_EQ(r.status, 0) << r.messages;
      const Outlet side = outlet(r, 1);
      if (basis[0] == 'M')
        EXPECT_NEAR(side.mass, 780.0 / 3600.0, 1e-6 * 780.0 / 3600.0);
      else
        EXPECT_NEAR(side.stdvol, 1.0 / 3600.0, 1e-6 / 3600.0);
      Int h = r.b.inlets[0];
      const Int off = SHS_LOCATS(&h);
      for (Int i = 0; i < r.b.ncomp; ++i) {
        Real out = 0;
        for (size_t k = 0; k < 3; ++k) out += outlet(r, k).comp[size_t(i)];
        EXPECT_NEAR(out, kdx::dms::plex(off + i).r, 1e-7 * 100.0 / 3600.0) << "component " << i + 1;
      }
    }
}

// 50 kmol/hr drawn from stage 3 of the column at RR 1 (40 kmol/hr of reflux, the stage's liquid no
// more than that): no column meets it, and each algorithm fails; those whose last point shows the
// draw taking all of its stage's liquid say so.
TEST(SideDraws, ADrawLargerThanTheRefluxFailsSayingSo) {
  for (const char* algorithm : {"STANDARD", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    std::string text = with(kColumn, "\"STANDARD\"", std::string("\"") + algorithm + "\"");
    text = with(text, "RR = 2.5", "RR = 1.0");
    text = with(text, "{ STREAM = \"BTMS\"", "{ STREAM = \"SIDE\", STAGE = 3, PHASE = \"L\", MOLE-FLOW = \"50 kmol/hr\" }, { STREAM = \"BTMS\"");
    kdx::test::HostRun r;
    kdx::test::run_column(toml::parse(text), r);
    EXPECT_LT(r.status, 0);
    bool said = false;
    for (const auto& m : kdx::dms::messages())
      said = said || (m.routine == "UDL3II" && m.number == 7309 && !m.lines.empty() &&
                      m.lines[0].find("LIQUID DRAW FROM STAGE 3 ") != std::string::npos);
    EXPECT_TRUE(said) << r.messages;
  }
}

// At the edge of a draw: the column at RR 1.5 (45 kmol/hr of reflux), D 30 and the feed on stage 6
// makes 43.30 kmol/hr of liquid on stage 3 whatever is drawn there (its energy balance sets it),
// so a draw of 43 sends 0.30 kmol/hr down and stages 4 and 5 sit pinched on that trickle. NEWTON's
// draw factor (1 + draw / liquid down) is then 145: its full steps, right in the flows, miss the
// stage's liquid by the product of the factor's and the flow's changes and are refused, and its
// damped steps take some 97 iterations. At the default MAXIL it may end -10, its message naming
// MAXIL; with MAXIL 200 (room above the 97) it converges to STANDARD's column.
TEST(SideDraws, NewtonAtTheEdgeOfADrawConvergesToStandardsColumn) {
  std::string text = with(kColumn, "RR = 2.5", "RR = 1.5");
  text = with(text, "D = \"40 kmol/hr\"", "D = \"30 kmol/hr\"");
  text = with(text, "STAGE = 5 }]", "STAGE = 6 }]");
  text = with(text, "{ STREAM = \"BTMS\"",
              "{ STREAM = \"SIDE\", STAGE = 3, PHASE = \"L\", MOLE-FLOW = \"43 kmol/hr\" }, { STREAM = \"BTMS\"");
  const Real draw = 43.0 / 3600.0;
  // The liquid going down from stage 3, and every stage's temperature, of each converged run.
  std::vector<std::vector<Real>> profiles;
  const std::vector<std::string> runs = {"STANDARD", "NEWTON", "NEWTON MAXIL"};
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    std::string t = with(text, "\"STANDARD\"", "\"" + run.substr(0, run.find(' ')) + "\"");
    if (run.find("MAXIL") != std::string::npos) t = with(t, "NSTAGE = 10", "NSTAGE = 10\nMAXIL = 200");
    kdx::test::HostRun r;
    kdx::test::run_column(toml::parse(t), r);
    if (run == "NEWTON" && r.status != 0) {
      EXPECT_EQ(r.status, kdx::kComponentBalanceFailed);
      EXPECT_NE(r.messages.find("TRY A LARGER MAXIL"), std::string::npos) << r.messages;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_NEAR(outlet(r, 1).flow, draw, 1e-9);
    std::vector<Real> p{r.stage(kFeedAndDrawColumnL, 3)};
    for (Int j = 1; j <= r.nstg(); ++j) p.push_back(r.stage(kFeedAndDrawColumnT, j));
    profiles.push_back(p);
  }
  ASSERT_GE(profiles.size(), 2u);
  // Some 0.3 kmol/hr goes down, alike under both (1 % of it), and the temperatures agree.
  EXPECT_GT(profiles[0][0], 0.2 / 3600.0);
  EXPECT_LT(profiles[0][0], 0.4 / 3600.0);
  for (size_t k = 1; k < profiles.size(); ++k) {
    EXPECT_NEAR(profiles[k][0], profiles[0][0], 0.01 * profiles[0][0]);
    for (size_t j = 1; j < profiles[0].size(); ++j) EXPECT_NEAR(profiles[k][j], profiles[0][j], 0.01) << "stage " << j;
  }
}

// A side product drawn as a fraction of the benzene one of two feeds brings (SDRAW:FEED): the
// column draws that fraction of it, and with the fraction varied to put 12 kmol/hr of benzene into
// the side product each algorithm finds the fraction that does so. The second feed, pure toluene,
// is outside the basis. Every component fed leaves in the three products.
TEST(SideDraws, AFractionOfAFeedIsDrawnAndCanBeVaried) {
  const Real benzene_fed = 50.0 / 3600.0;  // kmol/s in FEED
  std::string base = draw_two_feeds(5, "TOL", 7, "TOTAL-FLOW = \"20 kmol/hr\"\nMOLE-FRAC = { TOLUENE = 1.0 }",
                               "STAGE = 3, PHASE = \"L\"");
  base += "[[COLUMN.\"SDRAW:FEED\"]]\nSTREAM = \"SIDE\"\nFRAC = 0.25\nFEEDS = [\"FEED\"]\nCOMPS = [\"BENZENE\"]\n";
  const auto balances_close = [](const kdx::test::HostRun& r) {
    for (Int i = 0; i < r.b.ncomp; ++i) {
      Real in = 0, out = 0;
      for (size_t k = 0; k < 2; ++k) {
        Int h = r.b.inlets[k];
        in += kdx::dms::plex(SHS_LOCATS(&h) + i).r;
      }
      for (size_t k = 0; k < 3; ++k) out += outlet(r, k).comp[size_t(i)];
      EXPECT_NEAR(out, in, 1e-7 * 120.0 / 3600.0) << "component " << i + 1;
    }
  };
  {
    SCOPED_TRACE("a fixed fraction");
    kdx::test::HostRun r;
    kdx::test::run_column(toml::parse(base), r, 1e-8);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_NEAR(outlet(r, 1).flow, 0.25 * benzene_fed, 1e-9 * benzene_fed);
    balances_close(r);
  }
  const std::string varied = base +
                             "[[COLUMN.SPEC]]\nTYPE = \"MOLE-FLOW\"\nVALUE = \"12 kmol/hr\"\nCOMPS = [\"BENZENE\"]\n"
                             "STREAMS = [\"SIDE\"]\n[[COLUMN.VARY]]\nTYPE = \"SDRAW:FEED\"\nSTREAM = \"SIDE\"\n"
                             "LB = 0.01\nUB = 0.9\n";
  for (const char* algorithm : kAlgorithms) {
    SCOPED_TRACE(algorithm);
    kdx::test::HostRun r;
    kdx::test::run_column(toml::parse(with(varied, "\"STANDARD\"", std::string("\"") + algorithm + "\"")), r, 1e-8);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Outlet side = outlet(r, 1);
    EXPECT_NEAR(side.comp[0], 12.0 / 3600.0, 1e-4 * 12.0 / 3600.0);
    // The side product is the fraction the solve settled on (the variable's final value) of the
    // benzene fed, and that fraction lies between its bounds.
    const Real phi = r.b.realv[size_t(r.I(2241)) - 1];
    EXPECT_GT(phi, 0.01);
    EXPECT_LT(phi, 0.9);
    EXPECT_NEAR(side.flow, phi * benzene_fed, 1e-6 * side.flow);
    balances_close(r);
  }
}

// A total liquid draw-off (TL) from stage 4, with a second liquid feed on stage 5 below it: the
// side product is all of stage 4's liquid (its flow, temperature and composition), none goes on
// to stage 5, and the distillate and reflux ratio are the specified ones. The products balance
// every component, and the feeds' enthalpy with the two duties gives the products'.
TEST(SideDraws, ATotalDrawOffTakesTheWholeLiquidOfItsStage) {
  std::string base = draw_two_feeds(2, "LOW", 5, "TOTAL-FLOW = \"100 kmol/hr\"\nMOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }",
                               "STAGE = 4, PHASE = \"TL\"");
  base = with(base, "RR = 2.5", "RR = 1.0");
  for (const char* algorithm : kAlgorithms) {
    SCOPED_TRACE(algorithm);
    kdx::test::HostRun r;
    kdx::test::run_column(toml::parse(with(base, "\"STANDARD\"", std::string("\"") + algorithm + "\"")), r, 1e-8);
    ASSERT_EQ(r.status, 0) << r.messages;
    kdx::test::Json doc;
    ASSERT_TRUE(draw_document(r, doc));
    const auto &st4 = doc["stages"].arr.at(3), &side = doc["streams"].arr.at(3);
    ASSERT_EQ(side["id"].str, "SIDE");
    EXPECT_NEAR(side["flow"].n(), st4["L"].n(), 1e-12);
    EXPECT_NEAR(side["T"].n(), st4["T"].n(), 1e-9);
    for (const char* c : {"BENZENE", "TOLUENE"}) EXPECT_NEAR(side["x"][c].n(), st4["x"][c].n(), 1e-12) << c;
    EXPECT_NEAR(r.stage(kFeedAndDrawColumnL, 4), 0.0, 1e-12);
    EXPECT_NEAR(r.b.realv[182 - 1], 40.0 / 3600.0, 1e-12);  // the distillate
    EXPECT_NEAR(r.b.realv[184 - 1], 1.0, 1e-9);             // and the reflux ratio
    double h_in = 0, h_out = 0, in[2] = {0, 0}, out[2] = {0, 0};
    for (const auto& s : doc["streams"].arr) {
      const bool feed = s["kind"].str == "feed";
      (feed ? h_in : h_out) += s["flow"].n() * s["enthalpy"].n();
      (feed ? in : out)[0] += s["flows"]["BENZENE"].n();
      (feed ? in : out)[1] += s["flows"]["TOLUENE"].n();
    }
    const double qc = doc["duties"]["condenser"].n(), q = qc + doc["duties"]["reboiler"].n();
    // Within the stage balances' own convergence (a few tenths of a watt on STANDARD and SUM-RATES).
    EXPECT_LT(std::fabs(h_in + q - h_out), 1e-6 * std::fabs(qc)) << "in " << h_in << " heat " << q << " out " << h_out;
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(out[i], in[i], 1e-9 * in[i]) << "component " << i + 1;
  }
}

// D:F and B:F given as shares of some components of some feeds: a second feed, FEED-B (40 kmol/hr,
// 30 % benzene), beside FEED (100 kmol/hr, half benzene). The product is the share of the flow of
// the named components in the named feeds (all feeds when none are named), on the ratio's basis.
// Names that are not components or material feeds of the column are refused.
TEST(FeedRatios, AShareOfNamedComponentsOfNamedFeedsSetsTheProduct) {
  struct Case {
    const char* spec;
    std::vector<std::string> comps, feeds;
    Real ratio;
    size_t product;  // 0 the distillate, 1 the bottoms
    bool mass;
  };
  const Case cases[] = {{"D:F", {"BENZENE"}, {"FEED"}, 0.9, 0, false},
                        {"B:F", {"TOLUENE"}, {}, 1.2, 1, false},
                        {"MASS-D:F", {"BENZENE"}, {"FEED-B"}, 0.9, 0, true}};
  auto column = [](const std::string& specs) {
    std::string text = with(kColumn, "FEEDS = [{ STREAM = \"FEED\", STAGE = 5 }]",
                            "FEEDS = [{ STREAM = \"FEED\", STAGE = 5 }, { STREAM = \"FEED-B\", STAGE = 7 }]");
    text = with(text, "[COLUMN]", "[STREAMS.FEED-B]\nVFRAC = 0.0\nPRES = \"1 atm\"\nTOTAL-FLOW = \"40 kmol/hr\"\n"
                                  "MOLE-FRAC = { BENZENE = 0.3, TOLUENE = 0.7 }\n[COLUMN]");
    return toml::parse(with(text, "D = \"40 kmol/hr\"", specs));
  };
  auto names = [](const std::vector<std::string>& v) {
    std::string t = "[";
    for (const auto& s : v) t += (t.size() > 1 ? ", \"" : "\"") + s + "\"";
    return t + "]";
  };
  for (const char* algorithm : kAlgorithms)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(algorithm) + " " + c.spec);
      std::string specs = "\"" + std::string(c.spec) + "\" = " + std::to_string(c.ratio) + "\n\"DB:F-COMPS\" = " + names(c.comps);
      if (!c.feeds.empty()) specs += "\n\"DB:F-FEEDS\" = " + names(c.feeds);
      auto table = column(specs);
      table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
      kdx::test::HostRun r;
      kdx::test::run_column(table, r, 1e-8);
      ASSERT_EQ(r.status, 0) << r.messages;
      const auto& mix = kdx::props::current();
      const std::vector<std::string> feeds = {"FEED", "FEED-B"};
      Real base = 0.0;
      for (size_t f = 0; f < feeds.size(); ++f) {
        if (!c.feeds.empty() && std::find(c.feeds.begin(), c.feeds.end(), feeds[f]) == c.feeds.end()) continue;
        const auto in = kdx::test::read_stream(r.b.inlets[f], r.b.ncomp);
        for (const auto& name : c.comps) {
          const int i = name == "BENZENE" ? 0 : 1;
          base += in.comp[size_t(i)] * (c.mass ? mix.mw(i) : 1.0);
        }
      }
      const Outlet p = outlet(r, c.product);
      EXPECT_NEAR(c.mass ? p.mass : p.flow, c.ratio * base, 1e-7 * base);
    }
  const std::pair<const char*, const char*> refused[] = {
      {"\"D:F\" = 0.5\n\"DB:F-FEEDS\" = [\"DIST\"]", "COLUMN.COL-SPECS.DB:F-FEEDS[1]"},
      {"\"D:F\" = 0.5\n\"DB:F-COMPS\" = [\"BENZENE\", \"WATER\"]", "COLUMN.COL-SPECS.DB:F-COMPS[2]"},
      {"\"D:F\" = 0.5\n\"DB:F-COMPS\" = \"BENZENE\"", "COLUMN.COL-SPECS.DB:F-COMPS"}};
  for (const auto& [specs, key] : refused) {
    kdx::test::HostRun r;
    kdx::test::run_column(column(specs), r);
    EXPECT_EQ(r.status, -1) << specs;
    EXPECT_EQ(r.messages.rfind(std::string(key) + ":", 0), 0u) << r.messages;
  }
}


// A feed half vapour at the top pressure: ABOVE-STAGE puts its vapour on stage 4 and its liquid
// on stage 5, ON-STAGE all of it on stage 5; the stage's total balances show where it went
// (liquid from above and vapour from below, with the feed part, leave as liquid and vapour), and
// the report's stage balances, which place the feed by the same rule, close.
TEST(FeedConventions, AboveStageFeedSendsItsVapourToTheStageAbove) {
  for (const char* algorithm : kAlgorithms)
    for (const bool above : {true, false}) {
      SCOPED_TRACE(std::string(algorithm) + (above ? " above-stage" : " on-stage"));
      std::string text = with(kColumn, "\"STANDARD\"", std::string("\"") + algorithm + "\"");
      text = with(text, "VFRAC = 0.0", "VFRAC = 0.5");
      text = with(text, "STAGE = 5 }", std::string("STAGE = 5, FEED-CONV = \"") + (above ? "ABOVE" : "ON") + "-STAGE\" }");
      kdx::test::HostRun r;
      kdx::test::run_column(toml::parse(text), r, 1e-8);
      ASSERT_EQ(r.status, 0) << r.messages;
      const Real f = 100.0 / 3600.0, vf = feed_word(r, kdx::shs::VFRAC);
      ASSERT_NEAR(vf, 0.5, 1e-9);
      auto excess = [&](Int j) {  // what stage j receives from its neighbours less what leaves it
        return r.stage(kFeedAndDrawColumnL, j - 1) + r.stage(kFeedAndDrawColumnV, j + 1) - r.stage(kFeedAndDrawColumnL, j) - r.stage(kFeedAndDrawColumnV, j);
      };
      EXPECT_NEAR(excess(4), above ? -vf * f : 0.0, 1e-7 * f);
      EXPECT_NEAR(excess(5), above ? -(1.0 - vf) * f : -f, 1e-7 * f);
      for (Int j : {2, 3, 6, 7, 8, 9}) EXPECT_NEAR(excess(j), 0.0, 1e-7 * f) << "stage " << j;
      EXPECT_LT(std::fabs(kdx::test::report_final_error(kdx::test::report_lines(r), "COMPONENT MASS BALANCE")), 1e-5);
    }
}

// A two-phase feed at 2 atm into the 1 atm column, on Murphree trays (0.7): the column is solved
// with the feed's parts at its own temperature and pressure, and the report places the same parts
// (a flash at the stage pressure would make more vapour, of another composition). The vapour part
// leaves the stage balances as the feed's own vapour fraction says, and the report's component
// balances and its Murphree dew and bubble checks, which count the feed's vapour into the vapour
// entering its stage, close on the solved column.
TEST(FeedConventions, AFeedAboveTheStagePressureEntersAsTheColumnWasSolved) {
  for (const char* algorithm : {"STANDARD", "NEWTON"})
    for (const bool above : {true, false}) {
      SCOPED_TRACE(std::string(algorithm) + (above ? " above-stage" : " on-stage"));
      std::string text = with(kColumn, "\"STANDARD\"", std::string("\"") + algorithm + "\"");
      text = with(text, "VFRAC = 0.0\nPRES = \"1 atm\"", "VFRAC = 0.5\nPRES = \"2 atm\"");
      text = with(text, "STAGE = 5 }", std::string("STAGE = 5, FEED-CONV = \"") + (above ? "ABOVE" : "ON") + "-STAGE\" }");
      std::string trays = "EFF = \"MURPHREE\"\nSTAGE-EFF = [";
      for (int j = 2; j <= 9; ++j) trays += (j > 2 ? ", " : "") + std::string("{ STAGE = ") + std::to_string(j) + ", EFF = 0.7 }";
      text = with(text, "P-SPEC", trays + "]\nP-SPEC");
      kdx::test::HostRun r;
      kdx::test::run_column(toml::parse(text), r, 1e-8);
      ASSERT_EQ(r.status, 0) << r.messages;
      const Real f = 100.0 / 3600.0, vf = feed_word(r, kdx::shs::VFRAC);
      ASSERT_NEAR(vf, 0.5, 1e-9);
      auto excess = [&](Int j) {
        return r.stage(kFeedAndDrawColumnL, j - 1) + r.stage(kFeedAndDrawColumnV, j + 1) - r.stage(kFeedAndDrawColumnL, j) - r.stage(kFeedAndDrawColumnV, j);
      };
      EXPECT_NEAR(excess(4), above ? -vf * f : 0.0, 1e-7 * f);
      EXPECT_NEAR(excess(5), above ? -(1.0 - vf) * f : -f, 1e-7 * f);
      const std::vector<std::string> report = kdx::test::report_lines(r);
      EXPECT_LT(std::fabs(kdx::test::report_final_error(report, "COMPONENT MASS BALANCE")), 1e-5);
      EXPECT_LT(std::fabs(kdx::test::report_final_error(report, "DEW POINT")), 1e-4);
      EXPECT_LT(std::fabs(kdx::test::report_final_error(report, "BUBBLE POINT")), 1e-4);
    }
}

// The flash of a feed at its own conditions is kept with the block (INTV 1327 to 1330): the
// half-vapour feed at 2 atm on Murphree trays leaves its split there, two phases that make up the
// feed by the lever rule at its own temperature; the block's next run starts the feed's flash
// from it and comes to the same column.
TEST(FeedConventions, AFeedsLastFlashIsKeptAndStartsTheNextOne) {
  std::string text = with(kColumn, "VFRAC = 0.0\nPRES = \"1 atm\"", "VFRAC = 0.5\nPRES = \"2 atm\"");
  std::string trays = "EFF = \"MURPHREE\"\nSTAGE-EFF = [";
  for (int j = 2; j <= 9; ++j)
    trays += (j > 2 ? ", " : "") + std::string("{ STAGE = ") + std::to_string(j) + ", EFF = 0.7 }";
  text = with(text, "P-SPEC", trays + "]\nP-SPEC");
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse(text), r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nc = r.b.ncomp;
  auto kept = [&](int w, Int k) { return r.b.realv[size_t(r.I(w) + k - 2)]; };
  const Real vf = kept(kdx::intv::FEED_FLASH_VF, 1);
  EXPECT_NEAR(vf, feed_word(r, kdx::shs::VFRAC), 1e-9);
  EXPECT_NEAR(kept(kdx::intv::FEED_FLASH_T, 1), feed_word(r, kdx::shs::TEMP), 1e-9);
  const Real z[2] = {0.5, 0.5};
  Real sx = 0, sy = 0;
  for (Int i = 1; i <= nc; ++i) {
    const Real x = kept(kdx::intv::FEED_FLASH_X, i), y = kept(kdx::intv::FEED_FLASH_Y, i);
    sx += x, sy += y;
    EXPECT_NEAR((1.0 - vf) * x + vf * y, z[i - 1], 1e-9) << i;
  }
  EXPECT_NEAR(sx, 1.0, 1e-12);
  EXPECT_NEAR(sy, 1.0, 1e-12);
  EXPECT_GT(kept(kdx::intv::FEED_FLASH_Y, 1), kept(kdx::intv::FEED_FLASH_X, 1));  // benzene the lighter
  std::vector<Real> first;
  for (Int j = 1; j <= r.nstg(); ++j) first.push_back(r.comp(kdx::intv::X_PROFILE, 1, j));
  kdx::host::calculate(r.b);
  ASSERT_EQ(r.b.blkctl[4], 0) << kdx::test::message_text();
  for (Int j = 1; j <= r.nstg(); ++j) EXPECT_NEAR(r.comp(kdx::intv::X_PROFILE, 1, j), first[size_t(j - 1)], 1e-7) << j;
}

// A half-vapour ON-STAGE feed on Murphree trays is flashed at its own temperature and pressure;
// when that flash fails (the flash library made to report its temperature-pressure flashes at the
// feed's temperature as stopped short), the set-up says so for the feed, at level 3, and holds
// the run's status at -33 for the end. The run ends with a failure status, which the report gives.
TEST(FeedConventions, AnOnStageFeedWhoseFlashFailsIsReportedAndFailsTheRun) {
  std::string text = with(kColumn, "VFRAC = 0.0", "VFRAC = 0.5");
  text = with(text, "STAGE = 5 }", "STAGE = 5, FEED-CONV = \"ON-STAGE\" }");
  std::string trays = "EFF = \"MURPHREE\"\nSTAGE-EFF = [";
  for (int j = 2; j <= 9; ++j) trays += (j > 2 ? ", " : "") + std::string("{ STAGE = ") + std::to_string(j) + ", EFF = 0.7 }";
  text = with(text, "P-SPEC", trays + "]\nP-SPEC");
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the flash fails" : "the flash converges");
    kdx::test::HostRun r;
    kdx::test::run_column(toml::parse(text), r, 1e-8, [&](const kdx::test::HostRun& c) {
      if (fails) kdx::flash::fail_flashes_at(feed_word(c, kdx::shs::TEMP), kdx::flash::NOT_CONVERGED);
    });
    const Int deferred = UU_KDXRC1.i(kdx::uurc1::DEFERRED);
    std::vector<const kdx::dms::Message*> said;
    for (const auto& m : kdx::dms::messages())
      if (m.routine == "UDL03A" && m.number == 47) said.push_back(&m);
    const std::vector<std::string> report = kdx::test::report_lines(r);
    kdx::flash::fail_flashes_at(0.0, kdx::flash::OK);
    if (!fails) {
      EXPECT_EQ(r.status, 0) << r.messages;
      EXPECT_TRUE(said.empty());
      continue;
    }
    ASSERT_EQ(said.size(), 1u) << r.messages;
    EXPECT_EQ(said[0]->level, 3);
    std::string lines;
    for (const std::string& l : said[0]->lines) lines += l.substr(std::min<size_t>(6, l.size()));
    EXPECT_NE(lines.find("FEED    FEED     FLASH FAILURE FOR AN \"ON-STAGE\" FEED. HYDRAULIC  OR MURPHREE EFF CALCS WILL "
                         "BE AFFECTED."), std::string::npos) << lines;
    EXPECT_EQ(deferred, kdx::kOnStageFeedFlashFailed);
    // The flash library raises its fault word with every flash that fails, which the end of the
    // run turns into -34.
    EXPECT_EQ(r.status, kdx::kStabilityCheckFailed);
    bool told = false;
    for (const std::string& line : report) told = told || line.find("COMPLETED WITH ERRORS (STATUS -34)") != std::string::npos;
    EXPECT_TRUE(told);
  }
}

// Pseudo streams copy a stream of the column and take nothing from it: stage 3's liquid (whole)
// and vapour (a 10 kmol/hr sample), and the reboiler's outlet, liquid, vapour and feed. Each is
// its stream in flow, composition, temperature and phase. The reboiler's outlet, its bottoms and
// boil-up together, is what enters it from stage 9 (the reboiler's component balance). The two
// products still carry every component fed, and the block's balance and the report's mass
// balance close without the copies.
TEST(PseudoStreams, CopyAStreamOfTheColumnAndTakeNothingFromIt) {
  std::string copies;
  for (const char* e : {"STREAM = \"PSL\", STAGE = 3, PHASE = \"L\"", "STREAM = \"PSV\", STAGE = 3, PHASE = \"V\", MOLE-FLOW = \"10 kmol/hr\"",
                        "STREAM = \"PSRO\", PHASE = \"REB-OUT\"", "STREAM = \"PSRL\", PHASE = \"REB-L\", STAGE = 10",
                        "STREAM = \"PSRV\", PHASE = \"REB-V\"", "STREAM = \"PSRI\", PHASE = \"REB-IN\""})
    copies += std::string("[[COLUMN.PSEUDO-STREAM]]\n") + e + "\n";
  for (size_t at = copies.find(", "); at != std::string::npos; at = copies.find(", ")) copies.replace(at, 2, "\n");
  for (const char* algorithm : kAlgorithms) {
    SCOPED_TRACE(algorithm);
    kdx::test::HostRun r;
    kdx::test::run_column(toml::parse(with(kColumn, "\"STANDARD\"", std::string("\"") + algorithm + "\"") + copies), r, 1e-8);
    ASSERT_EQ(r.status, 0) << r.messages;
    kdx::test::Json doc;
    ASSERT_TRUE(draw_document(r, doc));
    const auto& stages = doc["stages"].arr;
    ASSERT_EQ(stages.size(), 10u);
    auto stream = [&](const std::string& id) -> const kdx::test::Json& {
      for (const auto& s : doc["streams"].arr)
        if (s["id"].str == id) return s;
      ADD_FAILURE() << id;
      return doc["none"];
    };
    const double tol = 1e-9 * 100.0 / 3600.0;
    // A copy of stage j's liquid (vf 0) or vapour (vf 1) of the given flow.
    auto copies_stage = [&](const std::string& id, const char* phase, size_t j, bool vapour, double flow) {
      SCOPED_TRACE(id);
      const auto &s = stream(id), &st = stages.at(j - 1);
      EXPECT_EQ(s["kind"].str, "pseudo");
      EXPECT_EQ(s["phase"].str, phase);
      EXPECT_NEAR(s["flow"].n(), flow, tol);
      EXPECT_NEAR(s["T"].n(), st["T"].n(), 1e-9);
      EXPECT_NEAR(s["P"].n(), st["P"].n(), 1e-6);
      EXPECT_EQ(s["vf"].n(), vapour ? 1.0 : 0.0);
      for (const char* c : {"BENZENE", "TOLUENE"}) EXPECT_NEAR(s["x"][c].n(), st[vapour ? "y" : "x"][c].n(), 1e-12) << c;
    };
    copies_stage("PSL", "L", 3, false, stages[2]["L"].n());
    copies_stage("PSV", "V", 3, true, 10.0 / 3600.0);
    copies_stage("PSRL", "REB-L", 10, false, stream("BTMS")["flow"].n());
    copies_stage("PSRV", "REB-V", 10, true, stages[9]["V"].n());
    copies_stage("PSRI", "REB-IN", 9, false, stages[8]["L"].n());
    const auto& out = stream("PSRO");
    const double l = stages[9]["L"].n(), v = stages[9]["V"].n();
    EXPECT_EQ(out["phase"].str, "REB-OUT");
    EXPECT_NEAR(out["flow"].n(), l + v, tol);
    EXPECT_NEAR(out["flow"].n(), stages[8]["L"].n(), 1e-7 * 100.0 / 3600.0);
    EXPECT_NEAR(out["vf"].n(), v / (l + v), 1e-12);
    EXPECT_NEAR(out["T"].n(), stages[9]["T"].n(), 1e-9);
    for (const char* c : {"BENZENE", "TOLUENE"}) {
      EXPECT_NEAR(out["x"][c].n(), (l * stages[9]["x"][c].n() + v * stages[9]["y"][c].n()) / (l + v), 1e-12) << c;
      EXPECT_NEAR(out["x"][c].n(), stages[8]["x"][c].n(), 1e-7) << c;
      EXPECT_NEAR(stream("DIST")["flows"][c].n() + stream("BTMS")["flows"][c].n(), stream("FEED")["flows"][c].n(),
                  1e-7 * 100.0 / 3600.0) << c;
    }
    EXPECT_NEAR(kdx::uu::last_balance().out, kdx::uu::last_balance().in, 1e-9 * kdx::uu::last_balance().in);
    bool listed = false;
    for (const std::string& line : kdx::test::report_lines(r)) {
      if (line.find("PSRO     STAGE  10") != std::string::npos) listed = true;
      if (line.find("MASS(KG/SEC)") == std::string::npos) continue;
      std::istringstream row(line.substr(line.find(')') + 1));
      Real in = 0, out_mass = 0, made = 0, diff = 1;
      row >> in >> out_mass >> made >> diff;
      EXPECT_NEAR(out_mass, in, 1e-5 * in) << line;
    }
    EXPECT_TRUE(listed);
  }
}

// Thirty Peng-Robinson stages, n-butane to n-octane fed on stage 15, a liquid draw of 19.53
// lbmol/hr from stage 11 and a vapour one of 24.78 lbmol/hr from stage 25, reflux ratio 20 with
// a distillate of 14.08 lbmol/hr. The high reflux pinches the stages above the feed near the
// distillate's bubble point, 110 K below the feed's: a Newton start that placed the top near the
// feed's liquid did not converge within the default iteration limit. NEWTON at its defaults and
// STANDARD both solve it, to the same column: products at their flows, the reflux ratio met,
// every component balanced, the stage temperatures alike.
TEST(SideDraws, ANewtonColumnAtHighRefluxWithTwoDrawsConverges) {
  const std::string text = R"(COMPONENTS = ["N-BUTANE", "N-PENTANE", "N-HEXANE", "N-OCTANE"]
PROPERTIES = "PENG-ROB"
[STREAMS.FEED]
TEMP = "180 F"
PRES = "25 psia"
MOLE-FLOW = { N-BUTANE = "14.08 lbmol/hr", N-PENTANE = "19.53 lbmol/hr", N-HEXANE = "24.78 lbmol/hr", N-OCTANE = "39.4 lbmol/hr" }
[COLUMN]
ID = "SD20"
NSTAGE = 30
ALGORITHM = "NEWTON"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 15 }]
PRODUCTS = [
  { STREAM = "DIST", STAGE = 1, PHASE = "L" },
  { STREAM = "LSIDE", STAGE = 11, PHASE = "L", MOLE-FLOW = "19.53 lbmol/hr" },
  { STREAM = "VSIDE", STAGE = 25, PHASE = "V", MOLE-FLOW = "24.78 lbmol/hr" },
  { STREAM = "BTMS", STAGE = 30, PHASE = "L" },
]
P-SPEC = [{ STAGE = 1, PRES = "20 psia" }]
DP-COL = "5 psi"
[COLUMN.COL-SPECS]
RR = 20.0
D = "14.08 lbmol/hr"
)";
  const Real lbmol = 0.45359237 / 3600.0;  // kmol/s in 1 lbmol/hr
  const Real fed[] = {14.08 * lbmol, 19.53 * lbmol, 24.78 * lbmol, 39.4 * lbmol};
  const Real total = (14.08 + 19.53 + 24.78 + 39.4) * lbmol;
  std::vector<Real> temperatures[2];
  int run = 0;
  for (const char* algorithm : {"NEWTON", "STANDARD"}) {
    SCOPED_TRACE(algorithm);
    kdx::test::HostRun r;
    // NEWTON at its own defaults; STANDARD held to a tight tolerance so that the two agree closely.
    const Real tol = run == 0 ? 0.0 : 1e-8;
    kdx::test::run_column(toml::parse(with(text, "\"NEWTON\"", std::string("\"") + algorithm + "\"")), r, tol);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Real d = outlet(r, 0).flow;
    EXPECT_NEAR(d, 14.08 * lbmol, 1e-6 * d);
    EXPECT_NEAR(outlet(r, 1).flow, 19.53 * lbmol, 1e-6 * d);
    EXPECT_NEAR(outlet(r, 2).flow, 24.78 * lbmol, 1e-6 * d);
    // Stage 1's liquid to the stage below is the reflux.
    EXPECT_NEAR(r.stage(kFeedAndDrawColumnL, 1) / d, 20.0, 1e-4 * 20.0);
    for (Int i = 0; i < 4; ++i) {
      Real out = 0;
      for (size_t k = 0; k < 4; ++k) out += outlet(r, k).comp[size_t(i)];
      EXPECT_NEAR(out, fed[i], 1e-6 * total) << "component " << i + 1;
    }
    for (Int j = 1; j <= r.nstg(); ++j) temperatures[run].push_back(r.stage(kFeedAndDrawColumnT, j));
    ++run;
  }
  ASSERT_EQ(temperatures[0].size(), temperatures[1].size());
  // The distillate is nearly all butane: its bubble point at 20 psia is about 282 K.
  EXPECT_NEAR(temperatures[0][0], 282.0, 3.0);
  for (size_t j = 0; j < temperatures[0].size(); ++j)
    EXPECT_NEAR(temperatures[0][j], temperatures[1][j], 0.05) << "stage " << j + 1;
}
