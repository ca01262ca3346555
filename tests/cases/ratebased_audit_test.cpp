// A rate-based column restarted from the profiles it stored (the packed benzene-toluene example,
// converged to a scaled error of 1e-10). Restarted to the same tolerance it converges to the same
// column, also when its component list is shorter than the flowsheet's (the stored arrays are in
// flowsheet order and the film model works in the column's). Restarted with a tolerance so loose
// that the solve takes its start as it stands (the stored film profiles with the duties of the
// equilibrium column just converged), the end-of-run audit finds the condenser out of energy
// balance and the run ends -47 with the failed check named, never 0. A rerun after that failure
// starts afresh and converges to the column, and the draw shares a converged column keeps for
// its next run are where that run takes them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "tests/support/host_run.h"
#include "tests/support/rate_based.h"
#include "src/shared/block_status.h"

namespace {

using kdx::Int;
using kdx::Real;

// The same block calculated again, started from its stored rate-based profiles, to the given
// tolerance of the rate-based solve.
void rbaudit_restart(kdx::test::HostRun& r, Real rbtol) {
  r.b.intv[1948 - 1] = 2;
  r.b.realv[254 - 1] = rbtol;
  kdx::host::calculate(r.b);
  r.status = r.b.blkctl[4];
  r.messages = kdx::test::message_text();
}

// The same block calculated again as a user reruns it, with another tolerance of the rate-based
// solve and the start the run itself chooses.
void rbaudit_rerun(kdx::test::HostRun& r, Real rbtol) {
  r.b.realv[254 - 1] = rbtol;
  kdx::host::calculate(r.b);
  r.status = r.b.blkctl[4];
  r.messages = kdx::test::message_text();
}

// The film model's liquid temperatures and interface liquid of every stage, as stored.
std::vector<Real> rbaudit_profiles(const kdx::test::HostRun& r) {
  std::vector<Real> p;
  const Int nc = r.b.ncomp;
  for (Int j = 1; j <= 15; ++j) {
    p.push_back(r.b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::TL) + j - 2)]);
    for (Int i = 1; i <= nc; ++i)
      p.push_back(r.b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::XINTF) + (j - 1) * nc + i - 2)]);
  }
  return p;
}

TEST(RateBasedRestart, FromItsStoredProfilesTheColumnConvergesToItself) {
  for (bool short_list : {false, true}) {
    SCOPED_TRACE(short_list ? "cyclohexane listed, carried by no feed" : "the example");
    toml::table t = kdx::test::rate_based_example(KDX_SOURCE_DIR, false);
    if (short_list) t.insert_or_assign("COMPONENTS", toml::array{"CYCLOHEXANE", "BENZENE", "TOLUENE"});
    kdx::test::HostRun r;
    kdx::test::run_column(t, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    const std::vector<Real> first = rbaudit_profiles(r);
    rbaudit_restart(r, 1e-10);
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
    const std::vector<Real> again = rbaudit_profiles(r);
    ASSERT_EQ(again.size(), first.size());
    for (size_t k = 0; k < first.size(); ++k) EXPECT_NEAR(again[k], first[k], 1e-7 * std::max(1.0, std::fabs(first[k]))) << k;
  }
}

TEST(RateBasedRestart, AStartTakenAsItStandsFailsTheAuditWithMinus47) {
  kdx::test::HostRun r;
  kdx::test::run_column(kdx::test::rate_based_example(KDX_SOURCE_DIR, false), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  rbaudit_restart(r, 1.0);
  EXPECT_EQ(r.status, kdx::kVantrelFailed);
  EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED));
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 4);  // the energy balance
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::STAGE), 1);
  EXPECT_NE(r.messages.find("VANTREL CALCULATIONS FAILED TO CONVERGE"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("FINAL CHECK FAILED: ENERGY BALANCE ERROR"), std::string::npos) << r.messages;
}

// A user who reruns a column after its rate-based solve failed gets the column, not the failure's
// leftovers: the failed solve's profiles are no start to reuse (the state kept with the block
// says so), and the rerun converges to the column the first run found.
TEST(RateBasedRestart, ARerunAfterAFailedSolveConvergesToTheColumn) {
  kdx::test::HostRun r;
  kdx::test::run_column(kdx::test::rate_based_example(KDX_SOURCE_DIR, false), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const std::vector<Real> first = rbaudit_profiles(r);
  EXPECT_EQ(VTF_VTPRNT.i(16), 2);  // a converged solve's profiles are a start
  rbaudit_rerun(r, 1.0);
  ASSERT_EQ(r.status, kdx::kVantrelFailed);
  EXPECT_EQ(VTF_VTPRNT.i(16), 1);  // a failed one's are not
  rbaudit_rerun(r, 1e-10);
  EXPECT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(VTF_VTPRNT.i(16), 2);
  EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED));
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
  const std::vector<Real> again = rbaudit_profiles(r);
  ASSERT_EQ(again.size(), first.size());
  for (size_t k = 0; k < first.size(); ++k) EXPECT_NEAR(again[k], first[k], 1e-7 * std::max(1.0, std::fabs(first[k]))) << k;
  // The draw shares kept in the data store for the next run: the condenser's first liquid stream
  // is the distillate's share of its liquid (D / (D + reflux) = 1/3.5 at the example's reflux
  // ratio of 2.5), the internal stages' first streams carry nothing out.
  const Int at = VT_VTIDX1.i(kdx::vtidx1::DRAW_L);
  ASSERT_GE(at, 1);
  EXPECT_NEAR(kdx::dms::plex(at).r, 1.0 / 3.5, 1e-9);
  EXPECT_NEAR(kdx::dms::plex(at + 2).r, 0.0, 1e-12);
}

// A block of a flowsheet that the engine holds beside others: translated, its feeds prepared and
// its input checked without starting the engine afresh, so that the data store keeps every
// block's work areas.
void rbstate_block(const toml::table& t, kdx::test::HostRun& r) {
  kdx::host::Translation tr;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(t, r.b, tr, err) && kdx::host::prepare_feeds(r.b, tr, err)) << err.problem;
  ASSERT_EQ(kdx::host::check(r.b), 0) << kdx::test::message_text();
}

void rbstate_calculate(kdx::test::HostRun& r) {
  kdx::host::calculate(r.b);
  r.status = r.b.blkctl[4];
  r.messages = kdx::test::message_text();
}

// Word k of a block's rate-based state section.
Int rbstate_word(const kdx::test::HostRun& r, Int k) { return r.I(r.I(433) + k - 1); }

// Two rate-based columns of one flowsheet, calculated in one process with their runs interleaved:
// each keeps the state of its own last solve with the block. After the second column's solve
// failed, the engine's rerun of the first (converged) column starts from that column's stored
// profiles, and the rerun of the second starts afresh, not from its failed solve's profiles.
TEST(RateBasedRestart, TwoBlocksInOneProcessKeepTheirOwnState) {
  kdx::host::start_engine("", "", false);
  kdx::test::HostRun a, b;
  rbstate_block(kdx::test::rate_based_example(KDX_SOURCE_DIR, false), a);
  toml::table tb = kdx::test::rate_based_example(KDX_SOURCE_DIR, false);
  tb["COLUMN"].as_table()->insert_or_assign("ID", "BTRB2");
  tb["COLUMN"]["COL-SPECS"].as_table()->insert_or_assign("RR", 3.0);
  // Two Newton steps to a tolerance no column meets: not converged.
  tb["COLUMN"].as_table()->insert_or_assign("RB-MAXIT", 2);
  tb["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-30);
  rbstate_block(tb, b);
  rbstate_calculate(a);
  ASSERT_EQ(a.status, 0) << a.messages;
  ASSERT_GE(a.I(433), 1);
  const std::vector<Real> first = rbaudit_profiles(a);
  rbstate_calculate(b);
  ASSERT_EQ(b.status, kdx::kVantrelFailed) << b.messages;
  EXPECT_EQ(rbstate_word(a, 16), 2);  // a converged solve's profiles are a start
  EXPECT_EQ(rbstate_word(b, 16), 1);  // a failed one's are not
  // The engine reruns a converged block from its stored profiles (block control word 6 = 2).
  a.b.blkctl[5] = 2;
  rbstate_calculate(a);
  EXPECT_EQ(a.status, 0) << a.messages;
  EXPECT_EQ(VT_VTGPAR.i(kdx::vtgpar::RESTART), 2);
  const std::vector<Real> again = rbaudit_profiles(a);
  ASSERT_EQ(again.size(), first.size());
  for (size_t k = 0; k < first.size(); ++k) EXPECT_NEAR(again[k], first[k], 1e-7 * std::max(1.0, std::fabs(first[k]))) << k;
  b.b.intv[1949 - 1] = 50;
  b.b.realv[254 - 1] = 1e-6;  // the default tolerance again
  b.b.blkctl[5] = 2;
  rbstate_calculate(b);
  EXPECT_EQ(b.status, 0) << b.messages;
  EXPECT_EQ(VT_VTGPAR.i(kdx::vtgpar::RESTART), 1);
  EXPECT_EQ(rbstate_word(b, 16), 2);
}

}  // namespace
