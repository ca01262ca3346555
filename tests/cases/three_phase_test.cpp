// A three-phase column from its input file (water, 1-butanol and methanol, NRTL): the set-up
// accepts it and the initialisation leaves on every stage the profiles of the composite feed
// flash, whose phases close the feed's balance. To see the start before the solve moves it, the
// fixture names every component a key of the second liquid, which stops the set-up right after
// the initial profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/messages.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using namespace kdx;

namespace {

const fs::path kThreePhaseSource = KDX_SOURCE_DIR;

struct WaterButanol : ::testing::Test {
  host::Block b;
  host::Translation t;
  Int nstg = 0, nc = 0;

  // The column's input file and all its components, the keys that stop the set-up.
  virtual fs::path file() const { return kThreePhaseSource / "examples" / "water-butanol.toml"; }
  virtual toml::array keys() const { return toml::array{"WATER", "1-BUTANOL", "METHANOL"}; }
  // More input for the column, before it is translated.
  virtual void edit(toml::table&) {}
  void SetUp() override {
    auto table = toml::parse_file(file().string());
    table["COLUMN"].as_table()->insert_or_assign("L2-COMPS", keys());
    edit(table);
    host::start_engine("", "", false);
    host::InputError err;
    ASSERT_TRUE(host::translate(table, b, t, err) && host::prepare_feeds(b, t, err)) << err.key << ": " << err.problem;
    // Every component a key of the second liquid stops the set-up right after its initial
    // profiles; the input check names that first (7700), and the set-up is run all the same.
    host::check(b);
    ASSERT_TRUE(test::errors_only({{"UDL03Y", 7700}})) << test::message_text();
    host::calculate(b);
    nstg = b.intv[1 - 1];
    nc = b.ncomp;
  }
  Real* section(int w) { return &b.realv[static_cast<size_t>(b.intv[w - 1] - 1)]; }
  static bool said(const std::string& routine, Int level) {
    for (const auto& m : dms::messages())
      if (m.routine == routine && (level == 0 || m.level == level)) return true;
    return false;
  }
};

TEST_F(WaterButanol, SetUpPassesAndStartsFromTheCompositeFlash) {
  // The initialisation stops nothing; the set-up stops at the keys, before the solve.
  for (const auto& m : dms::messages()) EXPECT_FALSE(m.routine == "UDL03Y" && m.level <= 1 && m.number != 7700);
  EXPECT_TRUE(said("UDL03Y", 1));
  EXPECT_FALSE(said("INIT3X", 0));
  EXPECT_FALSE(said("UDL03Z", 0));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), 3);  // the composite flash at the vapour fraction the distillate takes

  // Composite flash at VF = D/F = 0.2: its liquid and vapour, on every stage, close the balance
  // of the feed.
  const Real vf = 20.0 / 100.0, z[3] = {0.65, 0.30, 0.05};
  const Real* T = section(107);
  const Real* X = section(123);
  const Real* Y = section(126);
  for (Int j = 1; j <= nstg; ++j) {
    EXPECT_EQ(T[j - 1], T[0]);
    for (Int i = 0; i < nc; ++i) {
      EXPECT_EQ(X[(j - 1) * nc + i], X[i]);
      EXPECT_NEAR((1.0 - vf) * X[i] + vf * Y[i], z[i], 1e-8) << "component " << i;
    }
  }
  // Vapour and two liquids, a little below the water-butanol heteroazeotrope (365.9 K at 1 atm)
  // since the methanol lowers the boiling point.
  EXPECT_GT(T[0], 360.0);
  EXPECT_LT(T[0], 367.5);
  // A fresh start without flow estimates: half the feed each way.
  const Real F = 100.0 / 3600.0;
  EXPECT_NEAR(section(109)[nstg / 2], 0.5 * F, 1e-12);
  EXPECT_NEAR(section(112)[nstg / 2], 0.5 * F, 1e-12);
}

// The set-up ends by laying out the pressure segments of the simultaneous solves: with the
// pressure given on the top stage and a drop per stage, one segment spans the column from stage 1
// to stage 10 with the drop of its nine stages (0.1 psi each), no stage lies in a hydraulic section.
TEST_F(WaterButanol, OnePressureSegmentSpansTheColumn) {
  auto iarea = [](Int w, Int k) { return dms::plex(DMS_WORK.i(kdx::dmsw::IAREA) + w + k - 2).i; };
  auto rarea = [](Int w, Int k) { return dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + w + k - 2).r; };
  const Real* P = section(108);
  ASSERT_EQ(KDXR_RDR3X6.i(5), 1);
  EXPECT_EQ(iarea(KDXR_RDWRK2.i(rdwrk2::PSEC_END), 1), nstg);
  EXPECT_NEAR(rarea(KDXR_RDWRK2.i(rdwrk2::PSEC_DROP), 1), 9 * 0.1 * 6894.757293168, 1e-6);
  EXPECT_NEAR(rarea(KDXR_RDWRK2.i(rdwrk2::PSEC_DROP), 1), P[nstg - 1] - P[0], 1e-9);
  EXPECT_EQ(rarea(KDXR_RDWRK2.i(rdwrk2::PSEC_P), 1), P[0]);
  EXPECT_EQ(rarea(KDXR_RDWRK2.i(rdwrk2::PSEC_P), 2), P[nstg - 1]);
  EXPECT_EQ(KDXR_RDR3X6.i(15), 0);
  for (Int j = 1; j <= nstg; ++j) EXPECT_EQ(iarea(KDXR_RDWRK2.i(rdwrk2::PDROP_SEC), j), 0) << "stage " << j;
}

// Stages held at a temperature and a vapour-to-liquid ratio (T-VL-HOLD), beside temperature
// estimates (T-EST): the input lands in its lists, and the set-up starts the held stages at their
// temperatures, the others spread between the given ones, and holds the ratios of those stages
// alone (every other stage, and the decanter slot, none).
struct HeldWaterButanol : WaterButanol {
  void edit(toml::table& table) override {
    auto extra = toml::parse(
        "T-VL-HOLD = [{ STAGE = 7, TEMP = 366.5, RATIO = 0.49 }, { STAGE = 3, TEMP = 364.0, RATIO = 1.35 }]\n"
        "T-EST = [{ STAGE = 1, TEMP = 355.0 }, { STAGE = 10, TEMP = 368.0 }]\n"
        "DECANTERS = [{ STAGE = 1, L1-SPEC = 1.0, L2-SPEC = 1.0 }]");
    for (auto&& [k, v] : extra) table["COLUMN"].as_table()->insert_or_assign(k, v);
  }
};

TEST_F(HeldWaterButanol, HeldStagesStartAtTheirTemperaturesAndHoldTheirRatios) {
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  ASSERT_EQ(b.intv[235 - 1], 2);
  const Int* stages = &b.intv[static_cast<size_t>(b.intv[232 - 1] - 1)];
  EXPECT_EQ(stages[0], 7);
  EXPECT_EQ(stages[1], 3);
  EXPECT_EQ(b.realv[static_cast<size_t>(b.intv[233 - 1])], 364.0);
  EXPECT_EQ(b.realv[static_cast<size_t>(b.intv[234 - 1] - 1)], 0.49);
  const Real* T = section(107);
  EXPECT_EQ(T[2], 364.0);
  EXPECT_EQ(T[6], 366.5);
  EXPECT_EQ(T[0], 355.0);
  EXPECT_EQ(T[9], 368.0);
  EXPECT_NEAR(T[1], 0.5 * (355.0 + 364.0), 1e-9);  // between the given stages, on the line
  auto rvl = [](Int j) { return dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + KDXR_WUDL03.i(kdx::wudl03::RVL) + j - 2).r; };
  for (Int j = 1; j <= nstg + 1; ++j) {
    const Real want = j == 3 ? 1.35 : j == 7 ? 0.49 : miss;
    EXPECT_EQ(rvl(j), want) << "slot " << j;
  }
}

// The ethanol-cyclohexane dehydration column (tests/cases/columns/ethanol-cyclohexane-
// dehydration.toml: a decanter on the condenser returning the first liquid, drawing the second)
// from INIT-OPTION AZEOTROPIC under 3-PHASE. The start is the entrainer's heteroazeotrope at the
// top: a liquid whose bubble vapour is itself, at the published 62.1 C (Horsley; the property
// method's own 62.4 C), two liquids; the decanter draws its second liquid at the distillate the
// bottoms rate leaves (101.75 - 67.5 kmol/hr), the condensate being the vapour of stage 2; the
// bottoms the rest of the feed, nearly pure ethanol; every stage at its bubble point, hotter
// than the condensate. From the composite feed on every stage (the default start) the
// condensate was one liquid with nothing to draw (-15).
struct CyclohexaneDehydrationStart : WaterButanol {
  fs::path file() const override {
    return kThreePhaseSource / "tests" / "cases" / "columns" / "ethanol-cyclohexane-dehydration.toml";
  }
  toml::array keys() const override { return toml::array{"ETHANOL", "WATER", "CYCLOHEXANE"}; }
  void edit(toml::table& table) override { table["COLUMN"].as_table()->insert_or_assign("INIT-OPTION", "AZEOTROPIC"); }
  virtual Real makeup() const { return 1.75; }  // kmol/hr of cyclohexane
  // The top at the heteroazeotrope, its two liquids, the decanter's draw and the bottoms.
  void expect_heteroazeotrope_top() {
    EXPECT_FALSE(said("INIT3X", 0));
    const Real* T = section(107);
    const Real *X = section(123), *X1 = section(124), *X2 = section(125), *Y = section(126);
    const Real *L = section(109), *V = section(112);
    EXPECT_NEAR(T[0] - 273.15, 62.1, 0.5);
    for (Int i = 0; i < nc; ++i) EXPECT_NEAR(Y[i], X[i], 1e-3) << "component " << i + 1;
    EXPECT_GT(std::fabs(X1[1] - X2[1]), 0.1);  // water: two liquids
    EXPECT_GT(std::fabs(X1[2] - X2[2]), 0.3);  // cyclohexane
    const Real h = 3600.0;
    EXPECT_NEAR(V[0], 0.0, 1e-15);
    EXPECT_NEAR((V[1] - L[0]) * h, 100.0 + makeup() - 67.5, 1e-9);  // the condensate less the reflux
    EXPECT_NEAR(L[nstg - 1] * h, 67.5, 1e-9);
  }
};

TEST_F(CyclohexaneDehydrationStart, StartsAtTheHeteroazeotropeWithTheDecanterDrawingItsLayer) {
  expect_heteroazeotrope_top();
  const Real *T = section(107), *X = section(123), *Y = section(126);
  EXPECT_GT(X[(nstg - 1) * nc], 0.99);
  for (Int j = 2; j <= nstg; ++j) {
    EXPECT_GT(T[j - 1], T[0]) << "stage " << j;
    Real sum = 0.0;
    for (Int i = 0; i < nc; ++i) sum += Y[(j - 1) * nc + i];
    EXPECT_NEAR(sum, 1.0, 1e-9) << "stage " << j;
  }
}

// The same column under 3P-NEWTON with its makeup varied to hold the bottoms' cyclohexane (a
// design specification: the makeup picks no column near its given 1.75 kmol/hr, see the file)
// starts at the heteroazeotrope too, with the same checks; without a manipulated variable
// 3P-NEWTON keeps the shortcut's start (the condensate one liquid here). From the shortcut's start
// that column's Newton solves stalled (-100); from this one it converges (0, a makeup of 4.05
// kmol/hr, the front at the reboiler).
struct CyclohexaneDehydrationNewtonStart : CyclohexaneDehydrationStart {
  void edit(toml::table& table) override {
    CyclohexaneDehydrationStart::edit(table);
    table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NEWTON");
    auto extra = toml::parse(
        "SPEC = [{ TYPE = \"MOLE-FRAC\", VALUE = 1e-4, COMPS = [\"CYCLOHEXANE\"], STREAMS = [\"ETOH\"] }]\n"
        "VARY = [{ TYPE = \"FEED-FLOW\", STREAM = \"CHX\", LB = \"0.5 kmol/hr\", UB = \"30 kmol/hr\" }]");
    for (auto&& [k, v] : extra) table["COLUMN"].as_table()->insert_or_assign(k, v);
  }
};

TEST_F(CyclohexaneDehydrationNewtonStart, StartsAtTheHeteroazeotropeWhenTheMakeupIsVaried) { expect_heteroazeotrope_top(); }

// With 6 kmol/hr of makeup the shortcut's start already splits the condensate, at one temperature
// with the stages below it (344.0 K on stages 1-3, 341.9 K below). 3P-NEWTON keeps that start;
// 3P-NONIDEAL, whose first solve on local models fitted there drove the decanter to one liquid
// under both names (-15), starts at the heteroazeotrope (and converges, to the steady state with
// the cyclohexane front run out of the bottom: bench/bench_column.cpp).
struct CyclohexaneDehydrationRichMakeupStart : CyclohexaneDehydrationStart {
  Real makeup() const override { return 6.0; }
  virtual const char* algorithm() const { return "3P-NONIDEAL"; }
  void edit(toml::table& table) override {
    CyclohexaneDehydrationStart::edit(table);
    table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm());
    table["STREAMS"]["CHX"].as_table()->insert_or_assign("TOTAL-FLOW", "6 kmol/hr");
  }
};
struct CyclohexaneDehydrationRichMakeupNewtonStart : CyclohexaneDehydrationRichMakeupStart {
  const char* algorithm() const override { return "3P-NEWTON"; }
};

TEST_F(CyclohexaneDehydrationRichMakeupStart, StartsAtTheHeteroazeotropeThoughTheShortcutsCondensateSplits) {
  expect_heteroazeotrope_top();
}

TEST_F(CyclohexaneDehydrationRichMakeupNewtonStart, KeepsTheShortcutsSplitCondensate) {
  const Real* T = section(107);
  EXPECT_GT(T[0] - 273.15, 62.1 + 5.0);  // not the heteroazeotrope's 62.4 C
  EXPECT_NEAR(T[0], T[1], 1e-6);         // the shortcut's top: one temperature over stages 1-3
}

// A decanter on the top stage without either return fraction leaves the top of the column
// without a specification: the set-up stops with a status whatever the block's message level,
// which decides only whether the text is written.
class TopDecanterWithoutFractions : public ::testing::TestWithParam<Int> {};

TEST_P(TopDecanterWithoutFractions, StopsTheSetUpAtEveryMessageLevel) {
  const Int level = GetParam();
  auto table = toml::parse_file((kThreePhaseSource / "examples" / "water-butanol.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("DECANTERS", toml::parse("D = [{ STAGE = 1 }]")["D"]);
  host::Block b;
  host::Translation t;
  host::start_engine("", "", false);
  host::InputError err;
  ASSERT_TRUE(host::translate(table, b, t, err) && host::prepare_feeds(b, t, err)) << err.key << ": " << err.problem;
  host::check(b);  // the input check reports the missing fractions (7720) and lets the run go on
  b.blkctl[0] = level;
  b.blkctl[1] = level;
  dms::clear_messages();
  host::calculate(b);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  EXPECT_EQ(b.blkctl[4], kInconsistentInput);
  bool written = false, solved = false;
  for (const auto& m : dms::messages()) {
    written = written || (m.routine == "UDL03Y" && m.number == 7740);
    solved = solved || m.routine == "UDL03Z";
  }
  EXPECT_EQ(written, level >= 2);
  EXPECT_FALSE(solved);
}

INSTANTIATE_TEST_SUITE_P(Levels, TopDecanterWithoutFractions, ::testing::Values(Int{1}, Int{4}),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
