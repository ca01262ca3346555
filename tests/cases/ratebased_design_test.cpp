// The packed benzene-toluene splitter (examples/benzene-toluene-rate-based.toml) solved rate-based
// with a design specification: a distillate of 95 mol % benzene at 50 kmol/hr, the reflux ratio
// free. The solved column meets the purity, balances benzene over the column and every packed
// stage, and needs more reflux than the 2.5 that gives it 93.2 %.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/raoult.h"
#include "tests/support/rate_based.h"

namespace {

using kdx::Int;
using kdx::Real;

const std::filesystem::path kRbDsSource = KDX_SOURCE_DIR;

class RateBasedDesignSpec : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new kdx::test::HostRun;
    kdx::test::run_column(kdx::test::rate_based_purity_example(kRbDsSource, true), *run_);
  }
  static void TearDownTestSuite() { delete run_; }
  static Real s(int w, Int j) { return run_->b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; }
  static Real c(int w, Int i, Int j) { return run_->b.realv[size_t(VT_VTIDX1.i(w) + (j - 1) * 2 + i - 2)]; }
  static kdx::test::HostRun* run_;
};
kdx::test::HostRun* RateBasedDesignSpec::run_ = nullptr;

// The solve converges with the specification row in the system and the run ends with status 0;
// the manipulated reflux ratio's final value is the ratio the column runs at: the condenser's
// liquid less the distillate, over the distillate.
TEST_F(RateBasedDesignSpec, ConvergesWithTheSpecificationRow) {
  EXPECT_EQ(run_->status, 0) << run_->messages;
  EXPECT_EQ(run_->messages.find("FAILED TO CONVERGE"), std::string::npos) << run_->messages;
  const Real d = 50.0 / 3600.0;
  EXPECT_NEAR(run_->b.realv[size_t(KDXR_RDINDX.i(64) - 1)], (s(5, 1) - d) / d, 1e-9 * (s(5, 1) - d) / d);
  EXPECT_EQ(run_->messages.find("VTRD3RES"), std::string::npos) << run_->messages;
}

// The distillate (the total condenser's liquid) carries the specified purity, and the stored value
// of the specification is that purity.
TEST_F(RateBasedDesignSpec, DistillateMeetsThePurity) {
  EXPECT_NEAR(c(20, 1, 1), 0.95, 1e-9);
  EXPECT_NEAR(run_->b.realv[size_t(KDXR_RDINDX.i(33) - 1)], c(20, 1, 1), 1e-12);
}

// Benzene balances over the column with the 50 kmol/hr distillate: the bottoms carry the rest of
// the feed's 50 kmol/hr; and the reflux ratio that buys the purity is above 2.5.
TEST_F(RateBasedDesignSpec, ColumnBalancesAndTheRefluxRises) {
  const Real f = 100.0 / 3600.0, d = 50.0 / 3600.0, b = f - d;
  EXPECT_NEAR(s(5, 15), b, 1e-9);
  EXPECT_NEAR(d * c(20, 1, 1) + b * c(20, 1, 15), 0.5 * f, 1e-10);
  const Real rr = (s(5, 1) - d) / d;
  EXPECT_GT(rr, 2.6);
  EXPECT_LT(rr, 10.0);
}

// Every packed stage below the reflux's stage balances each component with its interface flux:
// the liquid of stage j - 1 and the vapour of stage j + 1 enter whole, the saturated-liquid feed
// (half of each component) enters stage 8's liquid.
TEST_F(RateBasedDesignSpec, EveryPackedStageBalances) {
  for (Int j = 3; j <= 14; ++j)
    for (Int i = 1; i <= 2; ++i) {
      const Real feed = j == 8 ? 0.5 * 100.0 / 3600.0 : 0.0;
      const Real lin = s(5, j - 1) * c(20, i, j - 1) + feed, vin = s(6, j + 1) * c(21, i, j + 1);
      EXPECT_NEAR(lin + c(26, i, j) - s(5, j) * c(20, i, j), 0.0, 1e-10) << "stage " << j << " component " << i;
      EXPECT_NEAR(vin - c(26, i, j) - s(6, j) * c(21, i, j), 0.0, 1e-10) << "stage " << j << " component " << i;
    }
}

// The distillate's bubble point as the target (a property specification through the property
// sets, whose scale the block does not give): the column solves, and the condenser's liquid, at
// its bubble point, boils by Raoult's law at the specified 354.5 K at the stage's pressure.
TEST(RateBasedPropertySpec, DistillateBoilsAtItsTarget) {
  toml::table t = toml::parse_file((kRbDsSource / "examples/benzene-toluene-rate-based.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("RB-JACOBIAN", "NUMERIC");
  col.insert_or_assign("RB-TOL", 1e-10);
  toml::table set, sets, spec, vary;
  set.insert_or_assign("PROPERTY", "TBUBBLE"), set.insert_or_assign("PHASE", "L");
  sets.insert_or_assign("TB", set);
  t.insert_or_assign("PROP-SETS", sets);
  spec.insert_or_assign("TYPE", "PROP"), spec.insert_or_assign("VALUE", "354.5 K");
  spec.insert_or_assign("PROP-SET", "TB"), spec.insert_or_assign("STREAMS", toml::array{"DIST"});
  vary.insert_or_assign("TYPE", "MOLE-RR"), vary.insert_or_assign("LB", 1.0), vary.insert_or_assign("UB", 10.0);
  col.insert_or_assign("SPEC", toml::array{spec});
  col.insert_or_assign("VARY", toml::array{vary});
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto at = [&](int w, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; };
  const Real x1 = r.b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::X) - 1)],
             p1 = r.b.realv[size_t(KDXR_RDINDX.i(kdx::rdindx::P) - 1)];
  EXPECT_NEAR(kdx::test::bubble_temperature(kdx::props::current(), {x1, 1.0 - x1}, p1), 354.5, 1e-4);
  EXPECT_NEAR(at(1, 1), 354.5, 1e-4);
  EXPECT_NEAR(r.b.realv[size_t(KDXR_RDINDX.i(33) - 1)], 354.5, 1e-6);
}

}  // namespace
