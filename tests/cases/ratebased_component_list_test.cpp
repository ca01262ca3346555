// The packed benzene-toluene column (examples/benzene-toluene-rate-based.toml, solved to a scaled
// error of 1e-10) with cyclohexane listed first and carried by no feed: the column's list is
// (benzene, toluene), the flowsheet's three components long. The run ends 0 and every rate-based
// array kept with the block holds each component in its flowsheet place: the interface is in
// Raoult equilibrium component by component, the fluxes close every packed stage's balances,
// cyclohexane is nowhere, and the report pass leaves the kept arrays as it found them. At message
// level 8 the solve's progress print shows its errors falling below the tolerance and dumps the
// final profiles the block keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/raoult.h"
#include "tests/support/rate_based.h"

namespace {

using kdx::Int;
using kdx::Real;

class RateBasedShortComponentList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    toml::table t = kdx::test::rate_based_example(KDX_SOURCE_DIR, false);
    t.insert_or_assign("COMPONENTS", toml::array{"CYCLOHEXANE", "BENZENE", "TOLUENE"});
    t["COLUMN"].as_table()->insert_or_assign("MSG-LEVEL", 8);
    shortlist_run_ = new kdx::test::HostRun;
    kdx::test::run_column(t, *shortlist_run_);
    audited_ = UU_KDXAUD.on(kdx::uuaud::AUDITED);
    relation_ = UU_KDXAUD.i(kdx::uuaud::RELATION);
    for (int w : {1, 3, 5, 6, 18, 19, 20, 21, 26}) pos_[w] = VT_VTIDX1.i(w);
    ppos_ = KDXR_RDINDX.i(kdx::rdindx::P);
    kept_ = shortlist_run_->b.realv;
    history_ = kdx::rt::buffer(kdx::dms::kHistoryUnit);
    report_ = kdx::test::report_lines(*shortlist_run_);
  }
  static void TearDownTestSuite() { delete shortlist_run_; }
  // Rate-based profiles by VT_VTIDX1 word: one value a stage, or one row of the flowsheet's three
  // components (1 cyclohexane, 2 benzene, 3 toluene).
  static Real s(int w, Int j) { return shortlist_run_->b.realv[size_t(pos_[w] + j - 2)]; }
  static Real c(int w, Int i, Int j) { return shortlist_run_->b.realv[size_t(pos_[w] + (j - 1) * 3 + i - 2)]; }
  static Real pres(Int j) { return shortlist_run_->b.realv[size_t(ppos_ + j - 2)]; }

  static inline kdx::test::HostRun* shortlist_run_ = nullptr;
  static inline bool audited_ = false;
  static inline Int relation_ = -1;
  static inline Int pos_[90] = {}, ppos_ = 0;
  static inline std::vector<Real> kept_;
  static inline std::vector<std::string> report_, history_;
  // The rows of the dump captioned `caption` that follows the last line holding `heading`.
  static std::vector<std::string> dumped(const std::string& heading, const std::string& caption, Int rows) {
    size_t k = history_.size();
    for (size_t i = 0; i < history_.size(); ++i)
      if (history_[i].find(heading) != std::string::npos) k = i;
    for (; k < history_.size(); ++k)
      if (history_[k].find("RD3SLV   PROFILE " + caption) != std::string::npos)
        return {history_.begin() + long(k + 1), history_.begin() + long(std::min(history_.size(), k + 1 + size_t(rows)))};
    return {};
  }
};

TEST_F(RateBasedShortComponentList, ConvergesAndPassesTheAudit) {
  EXPECT_EQ(shortlist_run_->status, 0) << shortlist_run_->messages;
  EXPECT_EQ(shortlist_run_->b.ncomp, 3);
  EXPECT_TRUE(audited_);
  EXPECT_EQ(relation_, 0);
}

// Interface, bulk and flux of every packed stage: cyclohexane is absent, each phase's fractions
// sum to 1, and benzene and toluene each satisfy y = K(T_I, P) x at the interface.
TEST_F(RateBasedShortComponentList, EachComponentIsInItsPlaceAtTheInterface) {
  const auto& mix = kdx::props::current();
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    for (int w : {18, 19, 20, 21, 26}) EXPECT_EQ(c(w, 1, j), 0.0) << w;
    EXPECT_NEAR(c(18, 2, j) + c(18, 3, j), 1.0, 1e-9);
    EXPECT_NEAR(c(19, 2, j) + c(19, 3, j), 1.0, 1e-9);
    for (Int i = 2; i <= 3; ++i) {
      const Real k = kdx::test::raoult_k(mix, i - 1, s(3, j), pres(j));
      EXPECT_NEAR(c(19, i, j), k * c(18, i, j), 1e-6) << i;
    }
    // Benzene is the light one: richer in the vapour at the interface.
    EXPECT_GT(c(19, 2, j), c(18, 2, j));
  }
}

// Each packed stage's liquid balance per component closes with the interface flux kept in that
// component's place (the liquid feed, half benzene, enters stage 8).
TEST_F(RateBasedShortComponentList, FluxesCloseEveryPackedStageByComponent) {
  const Real feed = 100.0 / 3600.0;
  for (Int j = 3; j <= 14; ++j)
    for (Int i = 2; i <= 3; ++i) {
      SCOPED_TRACE(testing::Message() << "stage " << j << " component " << i);
      const Real in = s(5, j - 1) * c(20, i, j - 1) + (j == 8 ? 0.5 * feed : 0.0);
      EXPECT_NEAR(in + c(26, i, j) - s(5, j) * c(20, i, j), 0.0, 1e-10);
      EXPECT_NE(c(26, i, j), 0.0);
    }
}

// The report pass works on the arrays in the column's order and puts them back: nothing kept
// with the block changes, and the interface table shows the column's two components with the
// values the block keeps.
TEST_F(RateBasedShortComponentList, TheReportPassLeavesTheKeptArraysAsTheyWere) {
  EXPECT_EQ(shortlist_run_->b.realv, kept_);
  bool table = false;
  for (size_t k = 0; k + 2 < report_.size(); ++k)
    if (report_[k].find("INTERFACE MOLE X-PROFILE") != std::string::npos) {
      table = true;
      EXPECT_NE(report_[k + 2].find("BENZENE"), std::string::npos) << report_[k + 2];
      EXPECT_EQ(report_[k + 2].find("CYCLOHEXANE"), std::string::npos) << report_[k + 2];
      // The first row, stage 2: its benzene and toluene as the block keeps them.
      const std::string& row = report_[k + 3];
      char* end = nullptr;
      EXPECT_EQ(std::strtol(row.c_str(), &end, 10), 2) << row;
      const Real xb = std::strtod(end, &end), xt = std::strtod(end, nullptr);
      EXPECT_NEAR(xb, c(18, 2, 2), 1e-4) << row;
      EXPECT_NEAR(xt, c(18, 3, 2), 1e-4) << row;
    }
  EXPECT_TRUE(table);
}

// The iteration lines of the solve: the scaled error falls from the start to below the tolerance
// (Err/Tol under 1) at the last, as a converged column must.
TEST_F(RateBasedShortComponentList, TheProgressPrintShowsTheErrorFallingBelowTheTolerance) {
  std::vector<Real> ratio;
  for (const auto& l : history_)
    if (const size_t p = l.find("Err/Tol ="); p != std::string::npos && l.find("Vantrel Iter:") != std::string::npos)
      ratio.push_back(std::strtod(l.c_str() + p + 9, nullptr));
  ASSERT_GE(ratio.size(), 2u);
  EXPECT_GT(ratio.front(), 1.0);
  EXPECT_LT(ratio.back(), 1.0);
}

// The final dump is the column the block keeps: the liquid temperature of every position, and
// the interface liquid of every stage under the flowsheet numbers of the column's components
// (2 benzene, 3 toluene), to the dump's six digits.
TEST_F(RateBasedShortComponentList, TheFinalDumpShowsTheKeptProfiles) {
  const std::vector<std::string> t = dumped("FINAL PROFILES:", " 113", 15), xi = dumped("FINAL PROFILES:", "XINTF", 15);
  ASSERT_EQ(t.size(), 15u);
  ASSERT_EQ(xi.size(), 15u);
  for (Int j = 1; j <= 15; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j << ": " << t[size_t(j - 1)] << " / " << xi[size_t(j - 1)]);
    EXPECT_NEAR(std::strtod(t[size_t(j - 1)].c_str() + 6, nullptr), s(1, j), 1e-5 * s(1, j));
    const std::string& l = xi[size_t(j - 1)];
    EXPECT_EQ(std::atoi(l.substr(6, 4).c_str()), 2);
    EXPECT_EQ(std::atoi(l.substr(25, 4).c_str()), 3);
    EXPECT_NEAR(std::strtod(l.c_str() + 10, nullptr), c(18, 2, j), 1e-5);
    EXPECT_NEAR(std::strtod(l.c_str() + 29, nullptr), c(18, 3, j), 1e-5);
  }
}

}  // namespace
