// The profile tables the equilibrium drivers write to the history at message level 6 (the
// three-phase Newton solve its own dumps at level 5): before the first pass and after the last.
// The final table is the column the run ended with: its stage
// temperatures and pressures are the results, its feed column adds up to the feed, its flows
// close every stage's mole balance and, with the liquid and vapour enthalpies it lists, every
// tray's energy balance and the condenser's duty.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "tests/support/host_run.h"

using kdx::Int;
using kdx::Real;

namespace {

// One listed table: a row of values per stage.
using HpTable = std::vector<std::vector<Real>>;

// The two tables that follow the last line holding title in the history lines from `from` on:
// rows are the lines whose first field is the next stage number.
bool hp_tables(const std::vector<std::string>& lines, size_t from, const std::string& title, Int n, HpTable& flows,
               HpTable& states) {
  size_t at = lines.size();
  for (size_t k = from; k < lines.size(); ++k)
    if (lines[k].find(title) != std::string::npos) at = k;
  if (at == lines.size()) return false;
  HpTable* into = &flows;
  for (size_t k = at + 1; k < lines.size() && states.size() < size_t(n); ++k) {
    std::istringstream in(lines[k]);
    Int stage = 0;
    if (!(in >> stage) || stage != Int(into->size()) + 1) continue;
    std::vector<Real> row;
    for (std::string w; in >> w;) row.push_back(std::stod(w));
    into->push_back(row);
    if (into == &flows && flows.size() == size_t(n)) into = &states;
  }
  return flows.size() == size_t(n) && states.size() == size_t(n);
}

struct HpCase {
  const char* algorithm;
  const char* initial;
  const char* final_title;
};

const HpCase kHpCases[] = {
    {"STANDARD", "UDL03 - INITIAL PROFILES", "UDL03 - FINAL PROFILES"},
    {"NONIDEAL", "UDL03 - INITIAL PROFILES", "UDL03 - FINAL PROFILES"},
    {"SUM-RATES", "UDL03Q - INITIAL PROFILE", "UDL03Q - FINAL PROFILE"},
    {"NEWTON", "UDL03K - INITIAL PROFILES", "UDL03K - FINAL PROFILES"},
};

// The example `file` run at message level `level` (under `algorithm` when given); its history.
const std::vector<std::string>& hp_run(const char* file, const char* algorithm, int64_t level, kdx::test::HostRun& r) {
  auto t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples" / file).string());
  auto& col = *t["COLUMN"].as_table();
  if (algorithm) col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("MSG-LEVEL", level);
  kdx::test::run_column(t, r);
  return kdx::rt::buffer(kdx::dms::kHistoryUnit);
}

// The two-phase Newton solve's last start dump (" STARTING PROFILES:", at message level 6 with
// its local models): the K-values it starts from ("KI", a component number and a value a
// component on each stage's line) hold its vapour and liquid mole fractions ("YI", "XI") in
// equilibrium, to the earlier pass's convergence the solve starts from.
void newton_start_k_values(const std::vector<std::string>& lines, const kdx::test::HostRun& r) {
  size_t start = lines.size();
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == " STARTING PROFILES:") start = k;
  ASSERT_LT(start, lines.size());
  const Int n = r.nstg(), nc = r.b.ncomp;
  // The stage rows of the matrix under `head`: component numbers checked, values kept.
  auto matrix = [&](const std::string& head) {
    HpTable m;
    size_t at = start;
    while (at < lines.size() && lines[at] != " CMBLR1   PROFILE " + head) ++at;
    for (Int j = 1; j <= n && at + size_t(j) < lines.size(); ++j) {
      std::istringstream in(lines[at + size_t(j)]);
      Int stage = 0, comp = 0;
      if (!(in >> stage) || stage != j) break;
      std::vector<Real> row;
      double v = 0;
      while (in >> comp >> v && comp == Int(row.size()) + 1) row.push_back(v);
      if (row.size() != size_t(nc)) break;
      m.push_back(row);
    }
    return m;
  };
  const HpTable x = matrix("XI"), y = matrix("YI"), k = matrix("KI");
  ASSERT_EQ(x.size(), size_t(n));
  ASSERT_EQ(y.size(), size_t(n));
  ASSERT_EQ(k.size(), size_t(n));
  for (size_t j = 0; j < size_t(n); ++j)
    for (size_t i = 0; i < size_t(nc); ++i)
      EXPECT_NEAR(k[j][i], y[j][i] / x[j][i], 1e-3 * k[j][i]) << "stage " << j + 1 << " component " << i + 1;
}

}  // namespace

TEST(HistoryProfiles, FinalTableIsTheConvergedColumn) {
  // Five significant digits a value: a product of two, summed, is good to a few parts in 1e5.
  constexpr Real kPrinted = 3e-4;
  for (const HpCase& c : kHpCases) {
    SCOPED_TRACE(c.algorithm);
    kdx::test::HostRun r;
    const auto& lines = hp_run("benzene-toluene.toml", c.algorithm, 6, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Int n = r.nstg();
    HpTable f0, s0, flows, states;
    // The engine starts each run with an empty history; the tables are the last with their titles.
    EXPECT_TRUE(hp_tables(lines, 0, c.initial, n, f0, s0));
    ASSERT_TRUE(hp_tables(lines, 0, c.final_title, n, flows, states));
    // Flow table F, UF, WL, WV, Q; state table T, P, L, V, HL, HV.
    auto F = [&](Int j) { return flows[size_t(j - 1)][0]; };
    auto WL = [&](Int j) { return flows[size_t(j - 1)][2]; };
    auto WV = [&](Int j) { return flows[size_t(j - 1)][3]; };
    auto Q = [&](Int j) { return flows[size_t(j - 1)][4]; };
    auto L = [&](Int j) { return states[size_t(j - 1)][2]; };
    auto V = [&](Int j) { return states[size_t(j - 1)][3]; };
    auto HL = [&](Int j) { return states[size_t(j - 1)][4]; };
    auto HV = [&](Int j) { return states[size_t(j - 1)][5]; };
    Real feed = 0;
    for (Int j = 1; j <= n; ++j) {
      EXPECT_NEAR(states[size_t(j - 1)][0], r.stage(107, j), 1e-4 * r.stage(107, j)) << "T, stage " << j;
      EXPECT_NEAR(states[size_t(j - 1)][1], r.stage(108, j), 1e-4 * r.stage(108, j)) << "P, stage " << j;
      feed += F(j);
    }
    EXPECT_NEAR(feed, 100.0 / 3600.0, 1e-4 * 100.0 / 3600.0);
    for (Int j = 2; j < n; ++j) {
      const Real in = L(j - 1) + V(j + 1) + F(j), out = L(j) + WL(j) + V(j) + WV(j);
      EXPECT_NEAR(in, out, kPrinted * out) << "moles, stage " << j;
      if (F(j) != 0.0) continue;
      const Real hin = L(j - 1) * HL(j - 1) + V(j + 1) * HV(j + 1), hout = L(j) * HL(j) + V(j) * HV(j);
      EXPECT_NEAR(hin, hout, kPrinted * std::fabs(hout)) << "energy, stage " << j;
    }
    // The total condenser: the vapour from stage 2 leaves as reflux and liquid distillate.
    EXPECT_NEAR(V(2), L(1) + WL(1), kPrinted * V(2));
    const Real q1 = (L(1) + WL(1)) * HL(1) - V(2) * HV(2);
    EXPECT_NEAR(Q(1), q1, kPrinted * std::fabs(V(2) * HV(2)));
    EXPECT_NEAR(Q(1), r.stage(113, 1), 1e-4 * std::fabs(r.stage(113, 1)));
    if (std::string(c.algorithm) == "NEWTON") newton_start_k_values(lines, r);
  }
}

// The three-phase Newton solve (a column with a pumparound takes that path) dumps its start and
// its end from message level 5 ("  INITIAL PROFILES:", "  FINAL PROFILES:", each profile a code
// line and a value an item), the refit of its models between them from level 6 (the profiles of
// the column itself only from 7). The last final dump is the column the run ended with: its
// temperatures are the results, and the total condenser's liquid is the vapour it receives. The
// refit's K-values on the stages are positive (the one-liquid pumparound return has no pair).
TEST(HistoryProfiles, ThreePhaseNewtonDumpsItsStartAndItsEnd) {
  kdx::test::HostRun r;
  const auto& lines = hp_run("benzene-toluene-pumparound.toml", nullptr, 6, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg();
  size_t initial = lines.size(), final = lines.size();
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == "  INITIAL PROFILES:" && initial == lines.size()) initial = k;
    if (lines[k] == "  FINAL PROFILES:") final = k;
  }
  ASSERT_LT(initial, final);
  // The n values after the first line of profile `code` past the last final dump.
  const auto profile = [&](int code) {
    std::vector<Real> v;
    const std::string head = " RD3SLV   PROFILE" + std::string(code < 10 ? "    " : "   ") + std::to_string(code);
    for (size_t k = final; k < lines.size(); ++k) {
      if (lines[k] != head) continue;
      for (size_t m = k + 1; m < lines.size() && v.size() < size_t(n); ++m) {
        std::istringstream in(lines[m]);
        Int j = 0;
        Real x = 0.0;
        if (!(in >> j >> x) || j != Int(v.size()) + 1) break;
        v.push_back(x);
      }
      break;
    }
    return v;
  };
  const std::vector<Real> T = profile(1), L = profile(3), V = profile(4);
  ASSERT_EQ(T.size(), size_t(n));
  ASSERT_EQ(L.size(), size_t(n));
  ASSERT_EQ(V.size(), size_t(n));
  for (Int j = 1; j <= n; ++j) EXPECT_NEAR(T[size_t(j - 1)], r.stage(107, j), 1e-5 * r.stage(107, j)) << j;
  EXPECT_EQ(V[0], 0.0);
  EXPECT_NEAR(V[1], L[0], 1e-5 * V[1]);
  Int refits = 0, kvalues = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_NE(lines[k], " RD3VAR   PROFILE    1");
    if (lines[k] != " RD3VAR   PROFILE KVL1") continue;
    ++refits;
    // A row per item: the item, then each component's index and K-value.
    for (size_t m = k + 1; m < lines.size() && lines[m].rfind(" RD3", 0) != 0 && !lines[m].empty(); ++m) {
      std::istringstream in(lines[m]);
      Int j = 0, c = 0;
      Real kv = 0.0;
      if (!(in >> j) || j > n) continue;
      for (; in >> c >> kv; ++kvalues) EXPECT_GT(kv, 0.0) << lines[m];
    }
  }
  EXPECT_GE(refits, 1);
  EXPECT_GE(kvalues, 2 * n);
}

// An area's own diagnostic level moves its prints alone: the drivers' profile tables follow
// ITERATIONS and the set-up's COL-SPECS table SETUP, each taking MSG-LEVEL only when not given.
// The tables ITERATIONS brings at the default MSG-LEVEL are the converged column's.
TEST(HistoryProfiles, AnAreaLevelMovesItsOwnPrintsAlone) {
  struct Case {
    int64_t msg_level, iterations;
    bool tables, specs;
  };
  for (const Case& c : {Case{4, 6, true, false}, Case{6, 4, false, true}}) {
    SCOPED_TRACE(c.msg_level);
    auto t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples/benzene-toluene.toml").string());
    auto& col = *t["COLUMN"].as_table();
    col.insert_or_assign("MSG-LEVEL", c.msg_level);
    col.insert_or_assign("DIAG-LEVELS", toml::table{{"ITERATIONS", c.iterations}});
    kdx::test::HostRun r;
    kdx::test::run_column(t, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    const auto& lines = kdx::rt::buffer(kdx::dms::kHistoryUnit);
    bool specs = false;
    for (const auto& l : lines) specs = specs || l.find("**** COL-SPECS FOR") != std::string::npos;
    EXPECT_EQ(specs, c.specs);
    HpTable flows, states;
    ASSERT_EQ(hp_tables(lines, 0, "UDL03 - FINAL PROFILES", r.nstg(), flows, states), c.tables);
    for (Int j = 1; j <= r.nstg() && c.tables; ++j)
      EXPECT_NEAR(states[size_t(j - 1)][0], r.stage(107, j), 1e-4 * r.stage(107, j)) << "T, stage " << j;
  }
}

// The three-phase outer loop's split writes its results from MODEL-UPDATE 7 (the compositions
// from 8), the start's from MODEL-FIT 8: each node's liquid is its two liquids in the printed
// fractions, x = beta1 x1 + (1 - beta1) x2, component by component. The set-up gave each area
// its level: the ones given, the three-phase middle loop ITERATIONS', the rest MSG-LEVEL's.
TEST(HistoryProfiles, ThreePhaseSplitTraceIsALeverRule) {
  auto t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples/benzene-drying.toml").string());
  t["COLUMN"].as_table()->insert_or_assign("DIAG-LEVELS",
                                           toml::table{{"MODEL-UPDATE", 8}, {"ITERATIONS", 3}, {"STRUCTURE", 0}});
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(ZMTH_KDXRC3.i(12), 8);
  EXPECT_EQ(ZMTH_KDXRC3.i(15), 3);
  EXPECT_EQ(ZMTH_KDXRC3.i(37), 3);
  EXPECT_EQ(ZMTH_KDXRC3.i(39), 0);
  for (int w : {1, 7, 11, 16, 21, 27, 38}) EXPECT_EQ(ZMTH_KDXRC3.i(w), 4) << "word " << w;
  const auto& lines = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  // The rows after the last line `head`: per node its values (one, or a component's index and
  // value in pairs).
  const auto block = [&](const std::string& head) {
    std::vector<std::vector<Real>> rows;
    size_t at = lines.size();
    for (size_t k = 0; k < lines.size(); ++k)
      if (lines[k] == head) at = k;
    for (size_t k = at + 1; k < lines.size(); ++k) {
      std::istringstream in(lines[k]);
      Int node = 0;
      if (!(in >> node) || node != Int(rows.size()) + 1) break;
      std::vector<Real> row;
      for (std::string w; in >> w;) row.push_back(std::stod(w));
      rows.push_back(row);
    }
    return rows;
  };
  for (const auto& l : lines) EXPECT_EQ(l.find("STRT3X"), std::string::npos) << "the start's trace needs MODEL-FIT 8";
  const auto beta = block(" UPDT3X   PROFILE   34"), x = block(" UPDT3X   PROFILE X");
  const auto x1 = block(" UPDT3X   PROFILE X1"), x2 = block(" UPDT3X   PROFILE X2");
  const size_t nodes = size_t(r.nstg()) + 1;  // the stages and the decanter
  ASSERT_EQ(beta.size(), nodes);
  ASSERT_EQ(x.size(), nodes);
  ASSERT_EQ(x1.size(), nodes);
  ASSERT_EQ(x2.size(), nodes);
  Int split = 0;
  for (size_t k = 0; k < nodes; ++k) {
    const Real b = beta[k][0];
    if (b > 0.0 && b < 1.0) ++split;
    ASSERT_EQ(x[k].size(), 2 * size_t(r.b.ncomp));
    for (size_t c = 1; c < x[k].size(); c += 2)
      EXPECT_NEAR(x[k][c], b * x1[k][c] + (1.0 - b) * x2[k][c], 2e-6)
          << "node " << k + 1 << ", component " << c / 2 + 1;
  }
  EXPECT_GE(split, 1);
}
