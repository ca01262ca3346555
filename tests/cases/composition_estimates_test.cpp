// Columns started from the liquid and vapour composition estimates of their input file: the set-up
// hands the solve those compositions on the given stages and their linear interpolation between
// them, whether the temperatures are estimated too or come from the composite feed flash; the
// splitter converges from them to the column it reaches without them; the three-phase set-up
// keeps them as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "tests/support/messages.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kCompositionEstimatesSource = KDX_SOURCE_DIR;

// Benzene mole fractions of the estimates: the liquid given on stages 1, 8 and 15, the vapour on
// stages 1 and 15 (the toluene fraction completes each to one).
constexpr Real kX1 = 0.95, kX8 = 0.5, kX15 = 0.05, kY1 = 0.98, kY15 = 0.12;
const char* kEstimates = R"(
X-EST = [{ STAGE = 1, X = { BENZENE = 0.95, TOLUENE = 0.05 } },
         { STAGE = 15, X = { BENZENE = 0.05, TOLUENE = 0.95 } },
         { STAGE = 8, X = { BENZENE = 0.5, TOLUENE = 0.5 } }]
Y-EST = [{ STAGE = 1, Y = { BENZENE = 0.98, TOLUENE = 0.02 } },
         { STAGE = 15, Y = { BENZENE = 0.12, TOLUENE = 0.88 } }]
)";
const char* kTemperatures = R"(
T-EST = [{ STAGE = 1, TEMP = 354.0 }, { STAGE = 15, TEMP = 382.0 }]
)";

// The benzene fractions the estimates give stage j: linear between the given stages.
Real x_benzene(Int j) {
  return j <= 8 ? kX1 + (kX8 - kX1) * Real(j - 1) / 7.0 : kX8 + (kX15 - kX8) * Real(j - 8) / 7.0;
}
Real y_benzene(Int j) { return kY1 + (kY15 - kY1) * Real(j - 1) / 14.0; }

struct Column {
  kdx::host::Block b;
  Int I(int w) const { return b.intv[size_t(w - 1)]; }
  Int n() const { return I(kdx::intv::NSTG); }
  Real t(Int j) const { return b.realv[size_t(I(107) + j - 2)]; }
  Real x(Int i, Int j) const { return b.realv[size_t(I(123) + (j - 1) * b.ncomp + i - 2)]; }
  Real y(Int i, Int j) const { return b.realv[size_t(I(126) + (j - 1) * b.ncomp + i - 2)]; }
  Int status() const { return b.blkctl[4]; }
};

// Runs an example file with the extra [COLUMN] keys given (TOML text) and, when tol > 0, that
// outside-loop tolerance.
void run(Column& c, const std::string& file, const std::vector<const char*>& extra, Real tol,
         const std::string& distillate = "") {
  auto table = toml::parse_file((kCompositionEstimatesSource / file).string());
  auto* column = table["COLUMN"].as_table();
  for (const char* text : extra) {
    auto more = toml::parse(text);
    for (auto&& [k, v] : more) column->insert_or_assign(k.str(), v);
  }
  if (!distillate.empty()) (*column)["COL-SPECS"].as_table()->insert_or_assign("D", distillate);
  kdx::host::start_engine("", "", false);
  kdx::host::Translation t;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, c.b, t, err) && kdx::host::prepare_feeds(c.b, t, err))
      << err.key << ": " << err.problem;
  // Some cases stop the set-up right after its initial profiles on a refusal the input check
  // makes first (a distillate above the feed, every component a key of the second liquid): the
  // check names it, and the set-up is run all the same, to its own refusal.
  kdx::host::check(c.b);
  ASSERT_TRUE(kdx::test::errors_only({{"UDL03A", 7800}, {"UDL03Y", 7700}})) << kdx::test::message_text();
  if (tol > 0.0) c.b.realv[0] = tol;
  kdx::host::calculate(c.b);
}

// A message of the routine with that number (0: any number).
bool issued(const std::string& routine, Int number) {
  for (const auto& m : kdx::dms::messages())
    if (m.routine == routine && (number == 0 || m.number == number)) return true;
  return false;
}

// A distillate larger than the feed stops the set-up at its mass balance, after the initial
// profiles: what the set-up left is what the solve would have started from.
class StartProfile : public ::testing::TestWithParam<bool> {};

TEST_P(StartProfile, IsTheEstimatesOnTheirStagesAndTheirInterpolationBetween) {
  const bool temperatures = GetParam();
  Column c;
  std::vector<const char*> extra = {kEstimates};
  if (temperatures) extra.push_back(kTemperatures);
  run(c, "examples/benzene-toluene.toml", extra, 0.0, "150 kmol/hr");
  ASSERT_EQ(c.status(), -4) << kdx::test::message_text();
  ASSERT_TRUE(issued("UDL03A", 7800)) << kdx::test::message_text();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::CONTOPT), 3);
  EXPECT_EQ(UU_KDXRC1.i(23), 2);
  for (Int j = 1; j <= c.n(); ++j) {
    EXPECT_NEAR(c.x(1, j), x_benzene(j), 1e-14) << "stage " << j;
    EXPECT_NEAR(c.x(2, j), 1.0 - x_benzene(j), 1e-14) << "stage " << j;
    EXPECT_NEAR(c.y(1, j), y_benzene(j), 1e-14) << "stage " << j;
    EXPECT_NEAR(c.y(2, j), 1.0 - y_benzene(j), 1e-14) << "stage " << j;
  }
  // The temperatures are the estimates where given; otherwise the composite feed flash still
  // places a rising profile between the boiling points of the two components at 1 atm.
  if (temperatures) {
    for (Int j = 1; j <= c.n(); ++j) EXPECT_NEAR(c.t(j), 354.0 + 2.0 * Real(j - 1), 1e-9) << "stage " << j;
  } else {
    for (Int j = 2; j <= c.n(); ++j) EXPECT_GT(c.t(j), c.t(j - 1)) << "stage " << j;
    EXPECT_GT(c.t(1), 340.0);
    EXPECT_LT(c.t(c.n()), 400.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Estimates, StartProfile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithTemperatures" : "CompositionsOnly"; });

// The estimates change where the solve starts, not where it ends.
TEST(CompositionEstimates, SplitterConvergesToTheColumnItReachesWithoutThem) {
  Column plain, estimated;
  run(plain, "examples/benzene-toluene.toml", {}, 1e-8);
  ASSERT_EQ(plain.status(), 0) << kdx::test::message_text();
  run(estimated, "examples/benzene-toluene.toml", {kEstimates, kTemperatures}, 1e-8);
  ASSERT_EQ(estimated.status(), 0) << kdx::test::message_text();
  for (Int j = 1; j <= plain.n(); ++j) {
    EXPECT_NEAR(estimated.t(j), plain.t(j), 1e-5) << "stage " << j;
    EXPECT_NEAR(estimated.x(1, j), plain.x(1, j), 1e-6) << "stage " << j;
    EXPECT_NEAR(estimated.y(1, j), plain.y(1, j), 1e-6) << "stage " << j;
  }
}

// The first outside-loop error of the last inside-out run's history: how far its start was.
Real first_outside_error() {
  const auto& h = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  for (size_t k = h.size(); k-- > 1;) {
    if (h[k - 1].find("OL   ML   IL     Err/Tol") == std::string::npos) continue;
    std::istringstream in(h[k]);
    Int ol = 0, ml = 0, il = 0;
    Real e = -1.0;
    in >> ol >> ml >> il >> e;
    return ol == 1 ? e : -1.0;
  }
  return -1.0;
}

// The CHEMICAL and AZEOTROPIC starts build the profiles from a shortcut split and a stage march
// instead of the composite feed flash: the solve sets out from elsewhere (its first outside-loop
// error differs) and ends on the same column.
TEST(InitialisationOptions, ShortcutStartsSetOutElsewhereAndReachTheSameColumn) {
  Column plain;
  run(plain, "examples/benzene-toluene.toml", {}, 1e-8);
  ASSERT_EQ(plain.status(), 0) << kdx::test::message_text();
  const Real plain_error = first_outside_error();
  ASSERT_GT(plain_error, 0.0);
  for (const char* option : {"INIT-OPTION = \"CHEMICAL\"", "INIT-OPTION = \"AZEOTROPIC\""}) {
    Column c;
    run(c, "examples/benzene-toluene.toml", {option}, 1e-8);
    ASSERT_EQ(c.status(), 0) << option << kdx::test::message_text();
    const Real error = first_outside_error();
    ASSERT_GT(error, 0.0) << option;
    EXPECT_GT(std::fabs(error - plain_error), 0.1 * plain_error) << option;
    for (Int j = 1; j <= plain.n(); ++j) {
      EXPECT_NEAR(c.t(j), plain.t(j), 1e-5) << option << " stage " << j;
      EXPECT_NEAR(c.x(1, j), plain.x(1, j), 1e-6) << option << " stage " << j;
      EXPECT_NEAR(c.y(1, j), plain.y(1, j), 1e-6) << option << " stage " << j;
    }
  }
}

// The three-phase set-up reads the same sentences; with the liquid and the vapour both estimated
// its initial profiles keep them. Naming every component a key of the second liquid stops it
// right after the initial profiles (no first liquid is left). Whatever column ran before in the
// same process must not reach into them (the composite feed flash once wrote its stream over the
// vapour profile through the dummy stream the last two-phase column had left).
TEST(CompositionEstimates, ThreePhaseSetUpKeepsThem) {
  for (bool earlier : {false, true}) {
    if (earlier) {
      Column absorber;
      run(absorber, "tests/cases/columns/rich-oil-absorber.toml", {"ALGORITHM = \"STANDARD\"", "ABSORBER = \"YES\"", "MAXOL = 100"}, 1e-8);
      ASSERT_EQ(absorber.status(), 0) << kdx::test::message_text();
    }
    Column c;
    run(c, "examples/water-butanol.toml",
        {R"(X-EST = [{ STAGE = 1, X = { WATER = 0.7, 1-BUTANOL = 0.1, METHANOL = 0.2 } },
                     { STAGE = 10, X = { WATER = 0.6, 1-BUTANOL = 0.4 } }]
            Y-EST = [{ STAGE = 5, Y = { WATER = 0.75, 1-BUTANOL = 0.2, METHANOL = 0.05 } }])",
         R"(L2-COMPS = ["WATER", "1-BUTANOL", "METHANOL"])"},
        0.0);
    for (const auto& m : kdx::dms::messages())
      EXPECT_FALSE(m.routine == "UDL03Y" && m.level <= 1 && m.number != 7700) << kdx::test::message_text();
    ASSERT_TRUE(issued("UDL03Y", 7700)) << kdx::test::message_text();
    ASSERT_FALSE(issued("UDL03Z", 0)) << kdx::test::message_text();
    const Real x1[] = {0.7, 0.1, 0.2}, x10[] = {0.6, 0.4, 0.0}, y5[] = {0.75, 0.2, 0.05};
    for (Int j = 1; j <= c.n(); ++j)
      for (Int i = 1; i <= 3; ++i) {
        const Real want = x1[i - 1] + (x10[i - 1] - x1[i - 1]) * Real(j - 1) / 9.0;
        EXPECT_NEAR(c.x(i, j), want, 1e-12) << "component " << i << ", stage " << j << (earlier ? ", after" : "");
        EXPECT_NEAR(c.y(i, j), y5[i - 1], 1e-12) << "component " << i << ", stage " << j << (earlier ? ", after" : "");
      }
  }
}

// With the two liquids and the vapour estimated but not the whole liquid, a fresh three-phase
// start makes each stage's liquid of its two estimated liquids in the shares the second-liquid
// ranges give: FRAC1 at TRAY1, FRAC2 at TRAY2 (FRAC1 when left out) and straight between. A stage
// outside every range keeps the composite feed's liquid, as it would without the fractions (it
// once started with no liquid at all, and 3P-NEWTON failed such a column, -6). Every component a
// key of the second liquid stops the set-up right after the initial profiles, as above. With the
// temperatures estimated too the composite feed is still flashed for the vapour and the liquid
// outside the ranges (they once started empty, and 3P-NEWTON stopped at once: "THE PROPERTIES OF
// THE VAPOR ON STAGE 1 COULD NOT BE EVALUATED").
TEST(CompositionEstimates, SecondLiquidFractionsOfTheRangesMixTheEstimatedLiquids) {
  const char* ranges[] = {R"(L2-STAGES = [{ TRAY1 = 1, TRAY2 = 4, FRAC1 = 0.2, FRAC2 = 0.5 }, { TRAY1 = 5, TRAY2 = 10, FRAC1 = 0.6 }])",
                          R"(L2-STAGES = [{ TRAY1 = 3, TRAY2 = 7, FRAC1 = 0.2, FRAC2 = 0.6 }])"};
  const char* temps = "T-EST = [{ STAGE = 1, TEMP = 365.0 }, { STAGE = 10, TEMP = 380.0 }]";
  const std::pair<const char*, const char*> cases[] = {
      {ranges[0], ""}, {ranges[1], ""}, {ranges[0], temps}, {ranges[1], temps}};
  for (const auto& [range, temperatures] : cases) {
    SCOPED_TRACE(std::string(range) + temperatures);
    const bool whole = range == ranges[0];
    Column c;
    run(c, "examples/water-butanol.toml",
        {R"(X1-EST = [{ STAGE = 1, X = { WATER = 0.6, 1-BUTANOL = 0.3, METHANOL = 0.1 } },
                      { STAGE = 10, X = { WATER = 0.55, 1-BUTANOL = 0.45 } }]
            X2-EST = [{ STAGE = 1, X = { WATER = 0.95, 1-BUTANOL = 0.02, METHANOL = 0.03 } },
                      { STAGE = 10, X = { WATER = 0.98, 1-BUTANOL = 0.02 } }]
            Y-EST = [{ STAGE = 5, Y = { WATER = 0.75, 1-BUTANOL = 0.2, METHANOL = 0.05 } }])",
         range, temperatures, R"(L2-COMPS = ["WATER", "1-BUTANOL", "METHANOL"])"},
        0.0);
    ASSERT_TRUE(issued("UDL03Y", 7700)) << kdx::test::message_text();
    for (Int j = 1; j <= c.n(); ++j) EXPECT_NEAR(c.y(1, j) + c.y(2, j) + c.y(3, j), 1.0, 1e-9) << "stage " << j;
    const Real x1a[] = {0.6, 0.3, 0.1}, x1b[] = {0.55, 0.45, 0.0}, x2a[] = {0.95, 0.02, 0.03}, x2b[] = {0.98, 0.02, 0.0};
    for (Int j = 1; j <= c.n(); ++j) {
      const bool in = whole || (j >= 3 && j <= 7);
      const Real beta2 = whole ? (j <= 4 ? 0.2 + 0.1 * Real(j - 1) : 0.6) : 0.2 + 0.1 * Real(j - 3), s = Real(j - 1) / 9.0;
      for (Int i = 1; i <= 3; ++i) {
        const size_t k = size_t(i - 1);
        const Real mixed = (1.0 - beta2) * (x1a[k] + (x1b[k] - x1a[k]) * s) + beta2 * (x2a[k] + (x2b[k] - x2a[k]) * s);
        // Outside the range: the composite liquid, the same on every such stage.
        EXPECT_NEAR(c.x(i, j), in ? mixed : c.x(i, 1), 1e-12) << "component " << i << ", stage " << j;
      }
    }
    if (!whole) {
      EXPECT_NEAR(c.x(1, 1) + c.x(2, 1) + c.x(3, 1), 1.0, 1e-9);
      EXPECT_NEAR(c.x(1, 10), c.x(1, 1), 1e-12);
    }
  }
}

// Liquid and vapour flows estimated by stage (L-EST, V-EST, or the ratio of the two, VL-EST, which
// an absorber's start reads): estimates equal to the converged column's flows start it no farther
// from its answer than the set-up's own flows do, and poor ones (three times the flows, ratios
// far off) are a start of their own that still ends on the same column, its balances closed.
TEST(FlowEstimates, ColumnsEndOnTheirOwnAnswerFromGoodAndPoorFlows) {
  const struct {
    const char* file;
    std::vector<const char*> keys;
    Real feed, light;  // kmol/hr of feed and of its lightest component
  } columns[] = {
      {"examples/benzene-toluene.toml", {}, 100.0, 50.0},
      {"examples/benzene-toluene.toml", {"ALGORITHM = \"SUM-RATES\""}, 100.0, 50.0},
      {"tests/cases/columns/rich-oil-absorber.toml", {"ABSORBER = \"YES\"", "MAXOL = 100"}, 2100.0, 700.0},
  };
  auto exact = [](Real x) {
    std::ostringstream o;
    o.precision(17);
    o << x;
    return o.str();
  };
  for (const auto& col : columns) {
    Column plain;
    run(plain, col.file, col.keys, 1e-8);
    ASSERT_EQ(plain.status(), 0) << col.file << kdx::test::message_text();
    const Int iterations = UU_KDXRC1.i(kdx::uurc1::OUTER);
    const Real plain_error = first_outside_error();
    const Int n = plain.n();
    // The model's own flows: the liquid leaving each stage, the vapour (a total condenser's top
    // stage has none: its entry is the missing marker).
    auto flow = [](const Column& c, int w, Int j) {
      const Real f = c.b.realv[size_t(c.I(w) + j - 2)];
      return f < 1e30 ? f : 0.0;
    };
    auto l = [&](Int j) { return flow(plain, 109, j); };
    auto v = [&](Int j) { return flow(plain, 112, j); };
    auto profile = [&](const char* sentence, const char* key, auto value) {
      std::string s = std::string(sentence) + " = [";
      for (Int j = 1; j <= n; ++j)
        s += std::string(j > 1 ? ", " : "") + "{ STAGE = " + std::to_string(j) + ", " + key + " = " + exact(value(j)) + " }";
      return s + "]";
    };
    const std::string exact_l = profile("L-EST", "MOLE-FLOW", l), exact_v = profile("V-EST", "MOLE-FLOW", v);
    const struct {
      std::string flows;
      bool good;
    } cases[] = {
        {exact_l + "\n" + exact_v, true},
        {exact_l, true},
        {profile("VL-EST", "RATIO", [&](Int j) { return v(j) / l(j); }), true},
        {profile("L-EST", "MOLE-FLOW", [&](Int j) { return 3.0 * l(j); }) + "\n" +
             profile("V-EST", "MOLE-FLOW", [&](Int j) { return 3.0 * v(j); }),
         false},
        {"VL-EST = [{ STAGE = 1, RATIO = 0.05 }, { STAGE = 2, RATIO = 3.0 }, { STAGE = " + std::to_string(n) +
             ", RATIO = 0.5 }]",
         false},
    };
    for (const auto& e : cases) {
      const std::string what = std::string(col.file) + (col.keys.empty() ? "" : col.keys[0]) + ": " + e.flows;
      std::vector<const char*> keys = col.keys;
      keys.push_back(e.flows.c_str());
      Column c;
      run(c, col.file, keys, 1e-8);
      ASSERT_EQ(c.status(), 0) << what << kdx::test::message_text();
      if (e.good) EXPECT_LE(UU_KDXRC1.i(kdx::uurc1::OUTER), iterations) << what;
      else EXPECT_GT(std::fabs(first_outside_error() - plain_error), 1e-3 * plain_error) << what;
      for (Int j = 1; j <= n; ++j) {
        EXPECT_NEAR(c.t(j), plain.t(j), 1e-5) << what << " stage " << j;
        EXPECT_NEAR(c.x(1, j), plain.x(1, j), 1e-6) << what << " stage " << j;
        EXPECT_NEAR(flow(c, 109, j), l(j), 1e-7 * l(1)) << what << " stage " << j;
        EXPECT_NEAR(flow(c, 112, j), v(j), 1e-7 * l(1)) << what << " stage " << j;
      }
      // The lightest component's balance: the top stage's vapour (the absorber's gas) or
      // liquid (the splitter's distillate) and the bottom stage's liquid take away what came in.
      const bool vapour_top = v(1) > 0.0;
      const Real top = vapour_top ? flow(c, 112, 1) : 50.0 / 3600.0, bottom = flow(c, 109, n);
      EXPECT_NEAR(top * (vapour_top ? c.y(1, 1) : c.x(1, 1)) + bottom * c.x(1, n), col.light / 3600.0,
                  1e-8 * col.feed / 3600.0) << what;
    }
  }
}

}  // namespace
