// The kinetic butane isomerisation column solved rate-based
// (examples/butane-isomerisation-rate-based.toml): n-butane isomerises in the liquid the packing
// holds on stages 4 to 8. Checked against physics from the solved column alone: every reacting
// stage's extent is the rate law at that stage's liquid temperature, n-butane fraction and
// hold-up; the generation the results keep is those extents through the stoichiometry; the
// liquid bulk of every reacting stage balances each component with its interface rate and its
// generation; the column turns n-butane into isobutane mole for mole and mass for mass. With the
// equilibrium column's hold-ups and a hundred times the packing (transfer far faster than the
// reaction), the column makes what the reactive equilibrium-stage column makes. The same column
// with the isomerisation at equilibrium (examples/butane-isomerisation-equilibrium.toml on the
// same packing): every reacting stage's liquid holds x(isobutane)/x(n-butane) = K(T), the
// balances close with the extents, and with a hundred times the packing it is the
// equilibrium-stage column.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "core/intv_words.h"
#include "engine/host/results_json.h"
#include "engine/props/pputl.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"

namespace {

using kdx::Int;
using kdx::Real;

const std::filesystem::path kRbKinSource = KDX_SOURCE_DIR;
constexpr Int kRbKinNc = 3, kRbKinN = 12, kRbKinFirst = 4, kRbKinLast = 8, kRbKinFeed = 6;
constexpr Real kRbKinK0 = 50.0, kRbKinE = 3.0e7;                   // 1/s, J/kmol
constexpr Real kRbKinF = 100.0 / 3600.0, kRbKinD = 60.0 / 3600.0;  // kmol/s
const Real kRbKinZ[kRbKinNc] = {0.0, 0.6, 0.4};                     // isobutane, n-butane, n-pentane

toml::table rb_kinetic_table(bool fast) {
  toml::table t = toml::parse_file((kRbKinSource / "examples/butane-isomerisation-rate-based.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("RB-TOL", 1e-10);
  if (fast) {
    toml::table& sec = *col["INTERNALS"].as_array()->get(0)->as_table();
    sec.insert_or_assign("PACK-HT", 500.0);
    sec.insert_or_assign("MOLE-LHLDP", 2.0);
  }
  return t;
}

// What the checks read of a solved column, taken as soon as it is solved: the rate-based
// profiles are located by shared records that the next column's run moves.
struct RbKineticColumn {
  Int status = 0;
  std::string messages;
  Real T[kRbKinN + 1] = {}, L[kRbKinN + 1] = {}, H[kRbKinN + 1] = {}, ext[kRbKinN + 1] = {};
  Real x[kRbKinN + 1][kRbKinNc] = {}, flux[kRbKinN + 1][kRbKinNc] = {}, gen[kRbKinN + 1][kRbKinNc] = {};
};

// The equilibrium-reaction column on the kinetic example's packing.
toml::table rb_equilibrium_table(bool fast) {
  toml::table t = toml::parse_file((kRbKinSource / "examples/butane-isomerisation-equilibrium.toml").string());
  const toml::table rb = rb_kinetic_table(fast);
  toml::table& col = *t["COLUMN"].as_table();
  col.erase("ALGORITHM");
  for (const char* k : {"CALC-MODE", "RB-TOL", "INTERNALS"}) col.insert_or_assign(k, *rb["COLUMN"][k].node());
  if (fast) col["INTERNALS"].as_array()->get(0)->as_table()->erase("MOLE-LHLDP");
  return t;
}

RbKineticColumn rb_kinetic_solve(const toml::table& table) {
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-8);
  RbKineticColumn k;
  k.status = r.status, k.messages = r.messages;
  if (k.status != 0) return k;
  const auto s = [&](int w, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; };
  const auto c = [&](int w, Int i, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + (j - 1) * kRbKinNc + i - 2)]; };
  for (Int j = 1; j <= kRbKinN; ++j) {
    k.T[j] = s(1, j), k.L[j] = s(5, j), k.H[j] = s(31, j);
    // The reacting stages hold one reaction value each, in stage order.
    if (j >= kRbKinFirst && j <= kRbKinLast)
      k.ext[j] = kdx::plex(VT_VTIDX1.i(kdx::vtidx1::RXN_ENTRIES) + j - kRbKinFirst).r;
    for (Int i = 1; i <= kRbKinNc; ++i)
      k.x[j][i - 1] = c(20, i, j), k.flux[j][i - 1] = c(26, i, j),
      k.gen[j][i - 1] = r.comp(kdx::intv::GENERATION, i, j);
  }
  return k;
}

class RateBasedKinetic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { col_ = new RbKineticColumn(rb_kinetic_solve(rb_kinetic_table(false))); }
  static void TearDownTestSuite() { delete col_; }
  static RbKineticColumn* col_;
};
RbKineticColumn* RateBasedKinetic::col_ = nullptr;

// Each reacting stage's extent is k0 exp(-E/RT) H x(n-butane) at its own liquid; the hold-up is
// the packing's (well below the 2 kmol given to the equilibrium column, above nothing).
TEST_F(RateBasedKinetic, ExtentsFollowTheRateLawAtEachStage) {
  const RbKineticColumn& k = *col_;
  ASSERT_EQ(k.status, 0) << k.messages;
  const Real R = PPUTL_PPGLOB.r(3);
  for (Int j = kRbKinFirst; j <= kRbKinLast; ++j) {
    const Real h = k.H[j];
    EXPECT_GT(h, 0.02) << "stage " << j;
    EXPECT_LT(h, 1.0) << "stage " << j;
    const Real law = kRbKinK0 * std::exp(-kRbKinE / (R * k.T[j])) * h * k.x[j][1];
    EXPECT_NEAR(k.ext[j], law, 1e-9 * law) << "stage " << j;
  }
}

// The generation the results keep is the extents through the stoichiometry, and each reacting
// stage's liquid bulk balances: what enters from above and the feed, what crosses the interface
// and what the reaction makes leave with its liquid.
TEST_F(RateBasedKinetic, ReactingStagesBalanceWithTheirGeneration) {
  const RbKineticColumn& k = *col_;
  ASSERT_EQ(k.status, 0) << k.messages;
  const Real nu[kRbKinNc] = {1.0, -1.0, 0.0};
  for (Int j = 1; j <= kRbKinN; ++j)
    for (Int i = 1; i <= kRbKinNc; ++i) {
      const Real g = nu[i - 1] * k.ext[j];
      EXPECT_NEAR(k.gen[j][i - 1], g, 1e-14) << "stage " << j << " component " << i;
      if (j < kRbKinFirst || j > kRbKinLast) continue;
      const Real feed = j == kRbKinFeed ? kRbKinF * kRbKinZ[i - 1] : 0.0;
      const Real in = k.L[j - 1] * k.x[j - 1][i - 1] + feed + k.flux[j][i - 1] + g;
      EXPECT_NEAR(in - k.L[j] * k.x[j][i - 1], 0.0, 1e-11) << "stage " << j << " component " << i;
    }
}

// Over the column: isobutane leaves as fast as the stages make it, n-butane as fast as the feed
// brings it less what they convert, n-pentane passes; the total flow and the mass are conserved.
TEST_F(RateBasedKinetic, ColumnConvertsMoleForMole) {
  const RbKineticColumn& k = *col_;
  ASSERT_EQ(k.status, 0) << k.messages;
  Real made = 0;
  for (Int j = kRbKinFirst; j <= kRbKinLast; ++j) made += k.ext[j];
  EXPECT_GT(made, 1e-4);
  const Real b = k.L[kRbKinN];
  EXPECT_NEAR(b, kRbKinF - kRbKinD, 1e-12);
  const Real nu[kRbKinNc] = {1.0, -1.0, 0.0};
  for (Int i = 1; i <= kRbKinNc; ++i) {
    const Real out = kRbKinD * k.x[1][i - 1] + b * k.x[kRbKinN][i - 1];
    EXPECT_NEAR(out, kRbKinF * kRbKinZ[i - 1] + nu[i - 1] * made, 1e-11) << "component " << i;
  }
}

// Transfer a hundred times faster than the packing's (50 m of packing a stage) with the 2 kmol
// hold-ups of the equilibrium column: the column makes the reactive equilibrium-stage column's
// isobutane and distillate, and far more than the real packing's small hold-up allows.
TEST_F(RateBasedKinetic, VeryFastTransferGivesTheEquilibriumStageColumn) {
  const RbKineticColumn& k = *col_;
  ASSERT_EQ(k.status, 0) << k.messages;
  Real packed = 0, made = 0;
  for (Int j = kRbKinFirst; j <= kRbKinLast; ++j) packed += k.ext[j];
  const RbKineticColumn fast = rb_kinetic_solve(rb_kinetic_table(true));
  ASSERT_EQ(fast.status, 0) << fast.messages;
  for (Int j = kRbKinFirst; j <= kRbKinLast; ++j) made += fast.gen[j][0];
  kdx::test::HostRun eq;
  kdx::test::run_column(toml::parse_file((kRbKinSource / "examples/butane-isomerisation-kinetic.toml").string()), eq,
                        1e-8);
  ASSERT_EQ(eq.status, 0) << eq.messages;
  Real eqmade = 0;
  for (Int j = kRbKinFirst; j <= kRbKinLast; ++j) eqmade += eq.comp(kdx::intv::GENERATION, 1, j);
  EXPECT_NEAR(made, eqmade, 5e-3 * eqmade);
  for (Int i = 1; i <= kRbKinNc; ++i)
    EXPECT_NEAR(fast.x[1][i - 1], eq.comp(123, i, 1), 2e-3) << "component " << i;
  EXPECT_GT(made, 4.0 * packed);
}

// The difference Jacobian over column groups lands on the same column: the analytic hold-up,
// extent and balance entries take the solve where the residuals alone take it.
TEST_F(RateBasedKinetic, TheDifferenceJacobianFindsTheSameColumn) {
  const RbKineticColumn& k = *col_;
  ASSERT_EQ(k.status, 0) << k.messages;
  toml::table t = rb_kinetic_table(false);
  t["COLUMN"].as_table()->insert_or_assign("RB-JACOBIAN", "NUMERIC");
  const RbKineticColumn n = rb_kinetic_solve(t);
  ASSERT_EQ(n.status, 0) << n.messages;
  for (Int j = 1; j <= kRbKinN; ++j) {
    EXPECT_NEAR(n.T[j], k.T[j], 1e-6) << "stage " << j;
    EXPECT_NEAR(n.ext[j], k.ext[j], 1e-8 * std::fabs(k.ext[j]) + 1e-14) << "stage " << j;
    EXPECT_NEAR(n.H[j], k.H[j], 1e-8 * std::fabs(k.H[j]) + 1e-14) << "stage " << j;
  }
}

// The corrugated-sheet hold-up (HOLDUP-CORR = MONTZ, Suess and Spiegel's fit) on the Mellapak of
// the example: the column solves with the rate law at each stage's correlated hold-up, which
// Billet and Schultes' film model (BILLET-93) of the same packing puts within a third of it.
TEST(RateBasedKineticHoldup, CorrugatedSheetHoldupNearTheFilmModels) {
  RbKineticColumn by[2];
  const char* names[2] = {"MONTZ", "BILLET-93"};
  for (int m = 0; m < 2; ++m) {
    toml::table t = rb_kinetic_table(false);
    t["COLUMN"].as_table()->erase("HOLD-UP");
    t["COLUMN"]["INTERNALS"].as_array()->get(0)->as_table()->insert_or_assign("HOLDUP-CORR", names[m]);
    by[m] = rb_kinetic_solve(t);
    ASSERT_EQ(by[m].status, 0) << names[m] << by[m].messages;
  }
  const Real R = PPUTL_PPGLOB.r(3);
  for (Int j = kRbKinFirst; j <= kRbKinLast; ++j) {
    const RbKineticColumn& k = by[0];
    const Real law = kRbKinK0 * std::exp(-kRbKinE / (R * k.T[j])) * k.H[j] * k.x[j][1];
    EXPECT_NEAR(k.ext[j], law, 1e-9 * law) << "stage " << j;
    EXPECT_NE(k.H[j], by[1].H[j]) << "stage " << j;
    EXPECT_GT(k.H[j] / by[1].H[j], 0.67) << "stage " << j;
    EXPECT_LT(k.H[j] / by[1].H[j], 1.5) << "stage " << j;
  }
}

// The isomerisation at equilibrium: each reacting stage's liquid at K(T) = exp(-1 + 700/T) of its
// own temperature, the generation the extents', the column balance with them; a hundred times the
// packing gives the equilibrium-stage column's distillate.
TEST(RateBasedEquilibriumReaction, ReactingLiquidsAtEquilibriumAndTheFastLimit) {
  const RbKineticColumn k = rb_kinetic_solve(rb_equilibrium_table(false));
  ASSERT_EQ(k.status, 0) << k.messages;
  const Real nu[kRbKinNc] = {1.0, -1.0, 0.0};
  Real made = 0;
  for (Int j = kRbKinFirst; j <= kRbKinLast; ++j) {
    const Real K = std::exp(-1.0 + 700.0 / k.T[j]);
    EXPECT_NEAR(k.x[j][0] / k.x[j][1], K, 1e-8 * K) << "stage " << j;
    made += k.ext[j];
    for (Int i = 1; i <= kRbKinNc; ++i) EXPECT_NEAR(k.gen[j][i - 1], nu[i - 1] * k.ext[j], 1e-14);
  }
  EXPECT_GT(made, 0.01);
  const Real b = k.L[kRbKinN];
  for (Int i = 1; i <= kRbKinNc; ++i)
    EXPECT_NEAR(kRbKinD * k.x[1][i - 1] + b * k.x[kRbKinN][i - 1], kRbKinF * kRbKinZ[i - 1] + nu[i - 1] * made, 1e-11)
        << "component " << i;
  const RbKineticColumn fast = rb_kinetic_solve(rb_equilibrium_table(true));
  ASSERT_EQ(fast.status, 0) << fast.messages;
  kdx::test::HostRun eq;
  kdx::test::run_column(toml::parse_file((kRbKinSource / "examples/butane-isomerisation-equilibrium.toml").string()),
                        eq, 1e-8);
  ASSERT_EQ(eq.status, 0) << eq.messages;
  for (Int i = 1; i <= kRbKinNc; ++i) {
    EXPECT_NEAR(fast.x[1][i - 1], eq.comp(123, i, 1), 2e-3) << "component " << i;
    // The real packing separates less: its distillate carries more n-pentane.
    if (i == 3) {
      EXPECT_GT(k.x[1][i - 1], 2.0 * eq.comp(123, i, 1));
    }
  }
}

// The report's reaction tables print the stages its profiles print: the brief selection without a
// profile set (stages with feeds, products or duties and the two flow profiles' extremes, each with
// its neighbours), which leaves out this column's reacting stage 8 and its quiet stages 9 and 10,
// and every stage when a profile set asks for all. Each row's rates are the generation the results
// keep (the --json document's `generation`) to their five printed digits, and over every stage
// they make the isobutane the products carry beyond the feed.
TEST(RateBasedKineticReport, ReactionTablesPrintTheReportsStagesWithTheirGeneration) {
  const char* names[kRbKinNc] = {"ISOBUTANE", "N-BUTANE", "N-PENTANE"};
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "every stage" : "brief");
    toml::table t = rb_kinetic_table(false);
    if (all) t["COLUMN"].as_table()->insert_or_assign("PROFILES", toml::array{toml::table{{"STAGES", "ALL"}}});
    kdx::test::HostRun r;
    kdx::test::run_column(t, r, 1e-8);
    ASSERT_EQ(r.status, 0) << r.messages;
    kdx::host::Translation tr;
    tr.components = {names[0], names[1], names[2]};
    kdx::test::Json doc;
    const std::string text = kdx::host::results_json(r.b, tr);
    ASSERT_TRUE(kdx::test::Parser(text).parse(doc)) << text;
    const auto& st = doc["stages"].arr;
    ASSERT_EQ(Int(st.size()), kRbKinN);
    const std::vector<std::string> lines = kdx::test::report_lines(r);
    // The stages of the profiles' flow table.
    std::set<Int> profiled;
    size_t at = 0;
    while (at < lines.size() && lines[at].find("STAGE     FLOW RATE") == std::string::npos) ++at;
    for (at += 2; at < lines.size(); ++at) {
      std::istringstream row(lines[at]);
      Int j = 0;
      Real l = 0;
      if (row >> j >> l) profiled.insert(j);
      else if (!profiled.empty()) break;
    }
    // The reaction table's rows.
    at = 0;
    while (at < lines.size() && lines[at].find("TOTAL LIQUID REACTION RATES") == std::string::npos) ++at;
    ASSERT_LT(at, lines.size());
    while (at < lines.size() && lines[at].find("STAGE") == std::string::npos) ++at;
    std::set<Int> printed;
    Real made = 0;
    for (++at; at < lines.size(); ++at) {
      std::istringstream row(lines[at]);
      Int j = 0;
      Real v[kRbKinNc] = {};
      if (!(row >> j >> v[0] >> v[1] >> v[2])) break;
      ASSERT_GE(j, 1);
      ASSERT_LE(j, kRbKinN);
      printed.insert(j);
      for (Int i = 0; i < kRbKinNc; ++i) {
        const Real g = st[size_t(j - 1)]["generation"][names[i]].n();
        EXPECT_NEAR(v[i], g, 1e-4 * std::fabs(g) + 1e-15) << "stage " << j << " " << names[i];
      }
      if (j == 8) {
        EXPECT_GT(v[0], 1e-5);
      }
      made += v[0];
    }
    EXPECT_EQ(printed, profiled);
    if (!all) {
      EXPECT_EQ(printed.count(8), 0u);
      continue;
    }
    EXPECT_EQ(Int(printed.size()), kRbKinN);
    // Isobutane leaves only because the stages make it.
    Real out = 0;
    for (const auto& s : doc["streams"].arr)
      if (s["kind"].str == "product") out += s["flows"][names[0]].n();
    EXPECT_NEAR(made, out, 1e-4 * out);
  }
}

}  // namespace
