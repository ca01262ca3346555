// The final check of a rate-based column holds the film rate equations to a limit its own loose
// tolerance cannot open. With RB-TOL = 1 the packed benzene-toluene splitter's solve accepts its
// equilibrium start at once: the balances and the interface equilibrium hold there, but the
// transfer rates are not those of the films. That run ends -47 naming the rate-based equations;
// the example at its default tolerance passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/uu/uu.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/report/audit.h"
#include "tests/support/host_run.h"

namespace {

const std::filesystem::path kFilmAuditSource = KDX_SOURCE_DIR;

struct FilmAuditRun {
  kdx::Int status = 0, relation = -1;
  bool audited = false;
  kdx::Real error = 0, limit = 0;
  std::string messages;
  kdx::Real rate[16][3] = {};  // transfer from vapour into liquid, kmol/s, by stage and component
};

FilmAuditRun film_audit_run(const char* rb_tol) {
  toml::table t = toml::parse_file((kFilmAuditSource / "examples/benzene-toluene-rate-based.toml").string());
  if (rb_tol != nullptr) t["COLUMN"].as_table()->insert_or_assign("RB-TOL", std::stod(rb_tol));
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  FilmAuditRun out;
  out.status = r.status, out.messages = r.messages;
  out.audited = UU_KDXAUD.on(kdx::uuaud::AUDITED), out.relation = UU_KDXAUD.i(kdx::uuaud::RELATION);
  out.error = UU_KDXAUD.r(kdx::uuaud::ERROR), out.limit = UU_KDXAUD.r(kdx::uuaud::LIMIT);
  for (kdx::Int j = 1; j <= 15; ++j)
    for (kdx::Int i = 1; i <= 2; ++i)
      out.rate[j][i] = r.b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::FLUX) + (j - 1) * 2 + i - 2)];
  return out;
}

class RateBasedFilmRatesAudit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    loose_ = new FilmAuditRun(film_audit_run("1"));
    solved_ = new FilmAuditRun(film_audit_run(nullptr));
  }
  static void TearDownTestSuite() {
    delete loose_;
    delete solved_;
  }
  static FilmAuditRun* loose_;
  static FilmAuditRun* solved_;
};
FilmAuditRun* RateBasedFilmRatesAudit::loose_ = nullptr;
FilmAuditRun* RateBasedFilmRatesAudit::solved_ = nullptr;

TEST_F(RateBasedFilmRatesAudit, ALooseToleranceStartEndsMinus47NamingTheRateEquations) {
  EXPECT_EQ(loose_->status, -47) << loose_->messages;
  ASSERT_TRUE(loose_->audited);
  EXPECT_EQ(loose_->relation, static_cast<kdx::Int>(kdx::report::Relation::RateEquations));
  // The limit is the cap, not 100 times the tolerance of 1.
  EXPECT_DOUBLE_EQ(loose_->limit, kdx::report::kRateEquationsCap);
  EXPECT_GT(loose_->error, loose_->limit);
  EXPECT_NE(loose_->messages.find("RATE-BASED EQUATIONS ERROR"), std::string::npos) << loose_->messages;
  EXPECT_NE(loose_->messages.find("VANTREL CALCULATIONS FAILED TO CONVERGE"), std::string::npos);
}

// What the relation caught is real: the rates the loose run kept are far from the films' own.
TEST_F(RateBasedFilmRatesAudit, TheAcceptedStartsRatesAreNotTheFilmSolutions) {
  ASSERT_EQ(solved_->status, 0) << solved_->messages;
  kdx::Real largest = 0, worst = 0;
  for (int j = 2; j <= 14; ++j)
    for (int i = 1; i <= 2; ++i) {
      largest = std::max(largest, std::fabs(solved_->rate[j][i]));
      worst = std::max(worst, std::fabs(loose_->rate[j][i] - solved_->rate[j][i]));
    }
  ASSERT_GT(largest, 0.0);
  EXPECT_GT(worst / largest, 0.1);
}

TEST_F(RateBasedFilmRatesAudit, TheExampleAtItsDefaultTolerancePasses) {
  EXPECT_EQ(solved_->status, 0) << solved_->messages;
  EXPECT_TRUE(solved_->audited);
  EXPECT_EQ(solved_->relation, 0);
}

}  // namespace
