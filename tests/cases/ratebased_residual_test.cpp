// The packed benzene-toluene splitter (examples/benzene-toluene-rate-based.toml) solved
// rate-based with the Jacobian by differences: every packed stage balances, worked out here from
// its profiles, with the interface in Raoult equilibrium, and it separates less than the
// equilibrium column of the same stages and more than one with fewer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/raoult.h"

namespace {

using kdx::Int;
using kdx::Real;

const std::filesystem::path kRbResSource = KDX_SOURCE_DIR;

toml::table rbres_table() {
  return toml::parse_file((kRbResSource / "examples/benzene-toluene-rate-based.toml").string());
}

// Rate-based profiles of the block by their VT_VTIDX1 word.
Real rbres_s(const kdx::test::HostRun& r, int w, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; }
Real rbres_c(const kdx::test::HostRun& r, int w, Int i, Int j) {
  return r.b.realv[size_t(VT_VTIDX1.i(w) + (j - 1) * 2 + i - 2)];
}

// The distillate benzene fraction of the example's column solved on equilibrium stages, with
// its stage count and feed stage changed.
Real rbres_equilibrium_xd(Int nstage, Int feed) {
  toml::table t = rbres_table();
  t["COLUMN"].as_table()->insert_or_assign("CALC-MODE", "EQUILIBRIUM");
  t["COLUMN"].as_table()->insert_or_assign("NSTAGE", nstage);
  (*t["COLUMN"]["FEEDS"].as_array())[0].as_table()->insert_or_assign("STAGE", feed);
  (*t["COLUMN"]["PRODUCTS"].as_array())[1].as_table()->insert_or_assign("STAGE", nstage);
  (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("STAGE2", nstage - 1);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  if (r.status != 0) return std::nan("");
  return r.comp(kdx::intv::X_PROFILE, 1, 1);
}

class RateBasedResidualSolve : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new kdx::test::HostRun;
    toml::table t = rbres_table();
    t["COLUMN"].as_table()->insert_or_assign("RB-JACOBIAN", "NUMERIC");
    t["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-10);
    kdx::test::run_column(t, *run_);
    // The profiles the checks read, before another column runs.
    for (Int j = 1; j <= 15; ++j) {
      prof_.L[j] = rbres_s(*run_, 5, j), prof_.V[j] = rbres_s(*run_, 6, j), prof_.TI[j] = rbres_s(*run_, 3, j);
      prof_.P[j] = run_->b.realv[size_t(KDXR_RDINDX.i(kdx::rdindx::P) + j - 2)];
      for (Int i = 1; i <= 2; ++i) {
        prof_.x[j][i] = rbres_c(*run_, 20, i, j), prof_.y[j][i] = rbres_c(*run_, 21, i, j);
        prof_.xi[j][i] = rbres_c(*run_, 18, i, j), prof_.yi[j][i] = rbres_c(*run_, 19, i, j);
        prof_.n[j][i] = rbres_c(*run_, 26, i, j);
      }
    }
    for (Int j = 2; j <= 14; ++j)
      for (Int i = 1; i <= 2; ++i)
        prof_.K5[j][i] = kdx::test::raoult_k(kdx::props::current(), i - 1, prof_.TI[j], prof_.P[j]);
    // The same column with its distillate given as half the feed.
    toml::table r = rbres_table();
    r["COLUMN"].as_table()->insert_or_assign("RB-JACOBIAN", "NUMERIC");
    r["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-10);
    r["COLUMN"]["COL-SPECS"].as_table()->erase("D");
    r["COLUMN"]["COL-SPECS"].as_table()->insert_or_assign("D:F", 0.5);
    kdx::test::HostRun ratio;
    kdx::test::run_column(r, ratio);
    ratio_status_ = ratio.status, ratio_messages_ = ratio.messages;
    for (Int j = 1; j <= 15; ++j) ratio_l_[j] = rbres_s(ratio, 5, j), ratio_x1_[j] = rbres_c(ratio, 20, 1, j);
    xd_eq15_ = rbres_equilibrium_xd(15, 8);
    xd_eq14_ = rbres_equilibrium_xd(14, 7);
  }
  static void TearDownTestSuite() { delete run_; }
  struct Profiles {
    Real L[16] = {}, V[16] = {}, TI[16] = {}, P[16] = {};
    Real x[16][3] = {}, y[16][3] = {}, xi[16][3] = {}, yi[16][3] = {}, n[16][3] = {}, K5[16][3] = {};
  };
  static kdx::test::HostRun* run_;
  static Profiles prof_;
  static Real xd_eq15_, xd_eq14_;
  static inline Int ratio_status_ = 0;
  static inline std::string ratio_messages_;
  static inline Real ratio_l_[16] = {}, ratio_x1_[16] = {};
};
kdx::test::HostRun* RateBasedResidualSolve::run_ = nullptr;
RateBasedResidualSolve::Profiles RateBasedResidualSolve::prof_;
Real RateBasedResidualSolve::xd_eq15_ = 0, RateBasedResidualSolve::xd_eq14_ = 0;

// The solve converges; the results of the manipulated variables that follow it are not built,
// and the run says so instead of reporting the column.
TEST_F(RateBasedResidualSolve, ConvergesAndStopsNamedAfterTheSolve) {
  EXPECT_EQ(run_->status, -9998);
  EXPECT_NE(run_->messages.find("VTRD3MAN"), std::string::npos) << run_->messages;
  EXPECT_EQ(run_->messages.find("FAILED TO CONVERGE"), std::string::npos) << run_->messages;
  EXPECT_EQ(run_->messages.find("VTRD3RES"), std::string::npos) << run_->messages;
}

// Worked out from the profiles: every packed stage's liquid and vapour balances close with its
// interface fluxes (the liquid of stage j - 1 and the vapour of stage j + 1 enter whole; the
// liquid feed enters stage 8), and the interface is in Raoult equilibrium at its temperature.
TEST_F(RateBasedResidualSolve, EveryPackedStageBalancesAndItsInterfaceIsInEquilibrium) {
  const Real feed = 100.0 / 3600.0;
  for (Int j = 3; j <= 14; ++j)
    for (Int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(testing::Message() << "stage " << j << " component " << i);
      const Real lin = prof_.L[j - 1] * prof_.x[j - 1][i] + (j == 8 ? 0.5 * feed : 0.0);
      EXPECT_NEAR(lin + prof_.n[j][i] - prof_.L[j] * prof_.x[j][i], 0.0, 1e-10);
      EXPECT_NEAR(prof_.V[j + 1] * prof_.y[j + 1][i] - prof_.n[j][i] - prof_.V[j] * prof_.y[j][i], 0.0, 1e-10);
    }
  for (Int j = 2; j <= 14; ++j)
    for (Int i = 1; i <= 2; ++i) EXPECT_NEAR(prof_.yi[j][i], prof_.K5[j][i] * prof_.xi[j][i], 1e-8) << j << " " << i;
  // Benzene goes to the vapour, toluene to the liquid, as the film carries them.
  for (Int j = 2; j <= 14; ++j) {
    EXPECT_LT(prof_.n[j][1], 0.0) << j;
    EXPECT_GT(prof_.n[j][2], 0.0) << j;
  }
}

// Thirteen 0.5 m segments of Mellapak 250Y, whose HETP for benzene-toluene at 1 atm is about
// 0.5 m, are worth fewer than the 13 theoretical stages between condenser and reboiler of the
// equilibrium column, and more than 12.
TEST_F(RateBasedResidualSolve, SeparatesBetweenTheEquilibriumColumns) {
  const Real xd = prof_.x[1][1];
  EXPECT_LT(xd, xd_eq15_);
  EXPECT_GT(xd, xd_eq14_);
}

// A distillate given as half the 100 kmol/h feed is the 50 kmol/h distillate of the example: the
// ratio row finds the same column.
TEST_F(RateBasedResidualSolve, ADistillateToFeedRatioFindsTheSameColumn) {
  EXPECT_EQ(ratio_status_, -9998);
  EXPECT_NE(ratio_messages_.find("VTRD3MAN"), std::string::npos) << ratio_messages_;
  for (Int j = 1; j <= 15; ++j) {
    EXPECT_NEAR(ratio_l_[j], prof_.L[j], 1e-9) << j;
    EXPECT_NEAR(ratio_x1_[j], prof_.x[j][1], 1e-8) << j;
  }
}

}  // namespace
