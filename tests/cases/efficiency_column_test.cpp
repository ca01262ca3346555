// Columns with real trays: the benzene-toluene splitter (Raoult's law) with a vaporization or a
// Murphree vapour efficiency on its trays. The converged column obeys the efficiency relation on
// every stage with the property system's K-values (vaporization: y = E K x; Murphree:
// y = E K x + (1 - E) y_below, the bottom stage at equilibrium), separates less than the
// equilibrium column at the same reflux ratio and distillate, closes its component and energy
// balances, and the report's audit of the final profile finds no error. Every algorithm that
// solves a two-phase column lands on the same column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "tests/support/host_run.h"
#include "tests/support/param_name.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kEfficiencyColumnSource = KDX_SOURCE_DIR;

// Stage profiles by the INTV word that holds the position of their REALV section.
constexpr int kEfficiencyT = 107, kEfficiencyP = 108, kEfficiencyL = 839, kEfficiencyV = 840, kQ = 113, kEfficiencyX = 123, kEfficiencyY = 126, kTV = 1459;

struct Stream {
  std::vector<Real> comp;
  Real total = 0, enthalpy = 0;  // kmol/s, J/s
  Real t = 0, p = 0;             // K, N/m2
};

// A converged column as the host left it.
struct EfficiencySolved {
  Int status = 0, n = 0, nc = 0;
  std::vector<Real> t, p, l, v, q, tv;
  std::vector<std::vector<Real>> x, y;
  std::vector<Stream> feeds, products;
  std::string messages;
  std::vector<std::string> report;
  Real xd(Int i) const { return products[0].comp[size_t(i - 1)] / products[0].total; }
};

// What a run puts on top of the example: the efficiency type ("" for none), the efficiency of
// the trays (stages 2 to NSTG - 1) or of every stage, the algorithm.
struct Trays {
  std::string type;
  Real e = 1.0;
  bool every_stage = false;
  // STAGE-EFF, COMP-EFF or SEG-COMP-EFF (toluene's efficiency e2), SEG-STAGE-EFF, or SEG-EFF
  // (one entry for all components, or with e2 one entry a component)
  std::string form = "STAGE";
  Real e2 = -1.0;  // toluene's efficiency in the component forms (below 0: e)
  Real of(Int i) const { return i == 2 && e2 >= 0.0 ? e2 : e; }
};

Stream stream(Int handle, Int nc) {
  const Int off = SHS_LOCATS(&handle);
  Stream s;
  for (Int i = 1; i <= nc; ++i) s.comp.push_back(kdx::dms::plex(off + i - 1).r);
  s.total = kdx::dms::plex(off + nc).r;
  s.enthalpy = s.total * kdx::dms::plex(off + nc + 3).r * kdx::dms::plex(off + nc + 8).r;
  s.t = kdx::dms::plex(off + nc + 1).r;
  s.p = kdx::dms::plex(off + nc + 2).r;
  return s;
}

// The converged column a run left.
EfficiencySolved from_run(const kdx::test::HostRun& r) {
  EfficiencySolved c;
  c.status = r.status, c.messages = r.messages;
  if (c.status == -1 || c.status == -2) return c;
  const kdx::host::Block& b = r.b;
  c.n = r.nstg();
  c.nc = b.ncomp;
  auto section = [&](int w, Int j) { return r.stage(w, j); };
  auto comp = [&](int w, Int i, Int j) { return r.comp(w, i, j); };
  for (Int j = 1; j <= c.n; ++j) {
    c.t.push_back(section(kEfficiencyT, j)), c.p.push_back(section(kEfficiencyP, j)), c.tv.push_back(section(kTV, j));
    c.l.push_back(section(kEfficiencyL, j)), c.v.push_back(section(kEfficiencyV, j)), c.q.push_back(section(kQ, j));
    c.x.emplace_back(), c.y.emplace_back();
    for (Int i = 1; i <= c.nc; ++i) c.x.back().push_back(comp(kEfficiencyX, i, j)), c.y.back().push_back(comp(kEfficiencyY, i, j));
  }
  for (size_t k = 0; k < b.inlets.size() - size_t(b.nqin); ++k) c.feeds.push_back(stream(b.inlets[k], c.nc));
  for (size_t k = 0; k < b.outlets.size() - size_t(b.nqout); ++k) c.products.push_back(stream(b.outlets[k], c.nc));
  return c;
}

// tight: the file gives the outside-loop tolerance 1e-8 itself, so that the input check also
// tightens the Newton method's column-equation tolerance with it.
// feed_conv: the feed's convention in place of the example's ("": as given).
EfficiencySolved solve(const std::string& algorithm, const Trays& trays, bool with_report = false, Real feed_vfrac = 0.0,
             bool tight = false, const std::string& feed_conv = "") {
  auto table = toml::parse_file((kEfficiencyColumnSource / "examples/benzene-toluene.toml").string());
  table["STREAMS"]["FEED"].as_table()->insert_or_assign("VFRAC", feed_vfrac);
  auto& col = *table["COLUMN"].as_table();
  if (!feed_conv.empty()) col["FEEDS"].as_array()->get(0)->as_table()->insert_or_assign("FEED-CONV", feed_conv);
  if (tight) col.insert_or_assign("TOL-OL", 1e-8);
  col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("MAXOL", 60);
  const Int nstage = col["NSTAGE"].value_or<Int>(0);
  if (!trays.type.empty()) {
    col.insert_or_assign("EFF", trays.type);
    const Int first = trays.every_stage ? 1 : 2, last = trays.every_stage ? nstage : nstage - 1;
    toml::array list;
    const bool segments = trays.form.rfind("SEG-", 0) == 0;
    auto per_component = [&] {
      toml::table per;
      per.insert_or_assign("BENZENE", trays.of(1));
      per.insert_or_assign("TOLUENE", trays.of(2));
      return per;
    };
    if (trays.form == "SEG-STAGE-EFF") {
      toml::table e;
      e.insert_or_assign("STAGE1", first);
      e.insert_or_assign("STAGE2", last);
      e.insert_or_assign("EFF", trays.e);
      list.push_back(e);
    }
    if (trays.form == "SEG-EFF")
      for (const char* comp : trays.e2 < 0.0 ? std::vector<const char*>{"ALL"} : std::vector<const char*>{"BENZENE", "TOLUENE"}) {
        toml::table e;
        e.insert_or_assign("STAGE1", first);
        e.insert_or_assign("STAGE2", last);
        e.insert_or_assign("COMP", comp);
        e.insert_or_assign("EFF", trays.of(std::string(comp) == "TOLUENE" ? 2 : 1));
        list.push_back(e);
      }
    // By component, in two segments: each keeps every component's efficiency of its own.
    if (trays.form == "SEG-COMP-EFF")
      for (const auto& [a, b] : {std::pair<Int, Int>{first, 7}, {8, last}}) {
        toml::table e;
        e.insert_or_assign("STAGE1", a);
        e.insert_or_assign("STAGE2", b);
        e.insert_or_assign("EFF", per_component());
        list.push_back(e);
      }
    for (Int s = first; s <= last && !segments; ++s) {
      toml::table e;
      e.insert_or_assign("STAGE", s);
      if (trays.form == "COMP-EFF") {
        e.insert_or_assign("EFF", per_component());
      } else {
        e.insert_or_assign("EFF", trays.e);
      }
      list.push_back(e);
    }
    col.insert_or_assign(trays.form == "STAGE" ? "STAGE-EFF" : trays.form, list);
  }
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-8);
  EfficiencySolved c = from_run(r);
  if (c.status == -1 || c.status == -2) return c;
  kdx::host::Block& b = r.b;
  if (with_report) {
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    c.report.assign(all.begin() + static_cast<long>(from), all.end());
  }
  return c;
}

// Raoult's law: the property system's K-value of component i at the stage's T and P.
Real k_value(const EfficiencySolved& c, Int i, Int j) {
  return kdx::props::current().psat(int(i - 1), c.t[size_t(j - 1)]) / c.p[size_t(j - 1)];
}

// The vapour leaving stage j as the efficiency makes it, from the stage's own liquid and the
// vapour entering from below; the bottom stage and stages without efficiency at equilibrium.
Real vapour(const EfficiencySolved& c, const Trays& tr, Int i, Int j) {
  const Real eq = k_value(c, i, j) * c.x[size_t(j - 1)][size_t(i - 1)];
  const bool has = !tr.type.empty() && (tr.every_stage || (j > 1 && j < c.n));
  if (!has) return eq;
  const Real e = tr.of(i);
  if (tr.type == "VAPORIZATION") return e * eq;
  if (j == c.n) return eq;
  return e * eq + (1.0 - e) * c.y[size_t(j)][size_t(i - 1)];
}

void expect_on_efficiency_relation(const EfficiencySolved& c, const Trays& tr, Real tol) {
  ASSERT_EQ(c.n, 15);
  for (Int j = 2; j <= c.n; ++j) {
    Real sum = 0;
    for (Int i = 1; i <= c.nc; ++i) {
      const Real y = c.y[size_t(j - 1)][size_t(i - 1)];
      sum += y;
      EXPECT_NEAR(y, vapour(c, tr, i, j), tol) << "stage " << j << " component " << i;
    }
    EXPECT_NEAR(sum, 1.0, tol) << "stage " << j;
  }
}

void expect_balances_close(const EfficiencySolved& c) {
  Real ftot = 0, hin = 0, hout = 0, q = 0;
  for (const auto& f : c.feeds) ftot += f.total, hin += f.enthalpy;
  for (const auto& p : c.products) hout += p.enthalpy;
  for (Int i = 1; i <= c.nc; ++i) {
    Real in = 0, out = 0;
    for (const auto& f : c.feeds) in += f.comp[size_t(i - 1)];
    for (const auto& p : c.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(out, in, 1e-7 * ftot) << "component " << i;
  }
  for (Real d : c.q) q += d;
  EXPECT_LT(c.q.front(), 0.0);
  EXPECT_GT(c.q.back(), 0.0);
  EXPECT_NEAR(hin + q, hout, 1e-5 * std::max(-c.q.front(), c.q.back()));
  // Every stage: what enters in liquid from above and vapour from below, with the feed, leaves.
  for (Int j = 2; j < c.n; ++j) {
    for (Int i = 1; i <= c.nc; ++i) {
      Real in = c.l[size_t(j - 2)] * c.x[size_t(j - 2)][size_t(i - 1)] + c.v[size_t(j)] * c.y[size_t(j)][size_t(i - 1)];
      if (j == 8) in += c.feeds[0].comp[size_t(i - 1)];
      const Real out = c.l[size_t(j - 1)] * c.x[size_t(j - 1)][size_t(i - 1)] +
                       c.v[size_t(j - 1)] * c.y[size_t(j - 1)][size_t(i - 1)];
      EXPECT_NEAR(out, in, 1e-6 * ftot) << "stage " << j << " component " << i;
    }
  }
}

struct EfficiencyColumnCase {
  std::string label, algorithm, type;
};

void PrintTo(const EfficiencyColumnCase& c, std::ostream* os) { *os << c.label; }

class EfficiencyColumn : public ::testing::TestWithParam<EfficiencyColumnCase> {};

// Each efficiency type with each algorithm that solves a two-phase column: converged, on the
// relation of its type, balanced, and the same column the inside-out method finds.
TEST_P(EfficiencyColumn, ConvergesOnItsEfficiencyRelationWithClosedBalances) {
  const Trays tr{GetParam().type, 0.7};
  const EfficiencySolved c = solve(GetParam().algorithm, tr);
  ASSERT_EQ(c.status, 0) << c.messages;
  expect_on_efficiency_relation(c, tr, 1e-6);
  expect_balances_close(c);
  if (GetParam().algorithm == "STANDARD") return;
  const EfficiencySolved s = solve("STANDARD", tr);
  ASSERT_EQ(s.status, 0) << s.messages;
  for (Int j = 1; j <= c.n; ++j) {
    EXPECT_NEAR(c.t[size_t(j - 1)], s.t[size_t(j - 1)], 1e-4) << "stage " << j;
    for (Int i = 1; i <= c.nc; ++i)
      EXPECT_NEAR(c.x[size_t(j - 1)][size_t(i - 1)], s.x[size_t(j - 1)][size_t(i - 1)], 1e-6) << "stage " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    TypesAndAlgorithms, EfficiencyColumn,
    ::testing::Values(EfficiencyColumnCase{"Vaporization standard", "STANDARD", "VAPORIZATION"},
                      EfficiencyColumnCase{"Murphree standard", "STANDARD", "MURPHREE"},
                      EfficiencyColumnCase{"Vaporization nonideal", "NONIDEAL", "VAPORIZATION"},
                      // Solved by the Newton inner method of the inside-out driver (model mode).
                      EfficiencyColumnCase{"Murphree nonideal", "NONIDEAL", "MURPHREE"},
                      EfficiencyColumnCase{"Vaporization sum rates", "SUM-RATES", "VAPORIZATION"},
                      EfficiencyColumnCase{"Murphree sum rates", "SUM-RATES", "MURPHREE"},
                      EfficiencyColumnCase{"Vaporization Newton", "NEWTON", "VAPORIZATION"},
                      EfficiencyColumnCase{"Murphree Newton", "NEWTON", "MURPHREE"}),
    [](const auto& info) { return kdx::test::test_name(info.param.label); });

// At the same reflux ratio and distillate rate, trays that do not reach equilibrium separate
// less: the distillate is poorer and the bottoms richer in benzene than with equilibrium trays,
// and less so the closer the efficiency is to 1.
TEST(EfficiencyColumns, TraysBelowEquilibriumSeparateLess) {
  const EfficiencySolved eq = solve("STANDARD", {});
  ASSERT_EQ(eq.status, 0) << eq.messages;
  for (const char* type : {"VAPORIZATION", "MURPHREE"}) {
    const EfficiencySolved e7 = solve("STANDARD", {type, 0.7}), e9 = solve("STANDARD", {type, 0.9});
    ASSERT_EQ(e7.status, 0) << e7.messages;
    ASSERT_EQ(e9.status, 0) << e9.messages;
    EXPECT_LT(e7.xd(1), e9.xd(1) - 1e-4) << type;
    EXPECT_LT(e9.xd(1), eq.xd(1) - 1e-4) << type;
    EXPECT_GT(e7.x.back()[0], eq.x.back()[0] + 1e-4) << type;
  }
}

// Efficiency 1 on every stage is the equilibrium column itself.
TEST(EfficiencyColumns, EfficiencyOneIsTheEquilibriumColumn) {
  const EfficiencySolved eq = solve("STANDARD", {});
  ASSERT_EQ(eq.status, 0) << eq.messages;
  for (const char* type : {"VAPORIZATION", "MURPHREE"}) {
    const EfficiencySolved one = solve("STANDARD", {type, 1.0, true});
    ASSERT_EQ(one.status, 0) << one.messages;
    for (Int j = 1; j <= eq.n; ++j) {
      EXPECT_NEAR(one.t[size_t(j - 1)], eq.t[size_t(j - 1)], 1e-7) << type << " stage " << j;
      for (Int i = 1; i <= eq.nc; ++i)
        EXPECT_NEAR(one.x[size_t(j - 1)][size_t(i - 1)], eq.x[size_t(j - 1)][size_t(i - 1)], 1e-9) << type;
    }
  }
}

// No vapour enters the bottom stage from below, so a Murphree efficiency given there is not
// used: every algorithm says so, and a column whose efficiencies stop above it hears nothing.
TEST(EfficiencyColumns, MurphreeOnTheBottomStageIsSaidToBeIgnored) {
  const std::string text = "MURPHREE EFFICIENCY FOR THE LAST STAGE IS IGNORED.";
  for (const char* algorithm : {"STANDARD", "NONIDEAL", "SUM-RATES", "NEWTON"}) {
    const EfficiencySolved every = solve(algorithm, {"MURPHREE", 0.7, true});
    ASSERT_EQ(every.status, 0) << algorithm << every.messages;
    EXPECT_NE(every.messages.find(text), std::string::npos) << algorithm << every.messages;
    const EfficiencySolved trays = solve(algorithm, {"MURPHREE", 0.7});
    ASSERT_EQ(trays.status, 0) << algorithm << trays.messages;
    EXPECT_EQ(trays.messages.find(text), std::string::npos) << algorithm << trays.messages;
  }
}

// The efficiency example under ALGORITHM (and DSMETH when given) with its Murphree efficiency
// varied over trays 3 to 6 to hold the distillate at 95 mol % benzene.
toml::table murphree_vary_example(const char* algorithm, const char* dsmeth = "") {
  auto t = toml::parse_file((kEfficiencyColumnSource / "examples/benzene-toluene-efficiency.toml").string());
  auto& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  if (*dsmeth) col.insert_or_assign("DSMETH", dsmeth);
  const toml::table extra = toml::parse(R"(
    SPEC = [{ TYPE = "MOLE-FRAC", VALUE = 0.95, COMPS = ["BENZENE"], STREAMS = ["DIST"] }]
    VARY = [{ TYPE = "MURPHREE", STAGE1 = 3, STAGE2 = 6, LB = 0.3, UB = 1.0 }]
  )");
  for (auto&& [key, v] : extra) col.insert_or_assign(key, v);
  return t;
}

// A gas rising into the bottom stage (the lean-oil absorber's) is the vapour that stage's Murphree
// efficiency acts on: no algorithm calls it ignored, they find one column, and that column is not
// the one whose bottom stage is at equilibrium.
TEST(EfficiencyColumns, MurphreeOnABottomStageFedWithGasActs) {
  const std::string text = "MURPHREE EFFICIENCY FOR THE LAST STAGE IS IGNORED.";
  auto absorber = [](const char* algorithm, Real bottom) {
    auto table = toml::parse_file((kEfficiencyColumnSource / "examples/absorber-sumrates.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    col.insert_or_assign("EFF", "MURPHREE");
    toml::array list;
    for (Int s = 1; s <= 8; ++s) {
      toml::table e;
      e.insert_or_assign("STAGE", s);
      e.insert_or_assign("EFF", s == 8 ? bottom : 0.7);
      list.push_back(e);
    }
    col.insert_or_assign("STAGE-EFF", list);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r, 1e-8);
    return from_run(r);
  };
  auto lean = [](const EfficiencySolved& c, Int i) { return c.products[0].comp[size_t(i - 1)] / c.products[0].total; };
  const EfficiencySolved at_equilibrium = absorber("STANDARD", 1.0), standard = absorber("STANDARD", 0.7);
  ASSERT_EQ(at_equilibrium.status, 0) << at_equilibrium.messages;
  ASSERT_EQ(standard.status, 0) << standard.messages;
  EXPECT_GT(lean(standard, 4), lean(at_equilibrium, 4) + 1e-4);  // n-butane slips more
  for (const char* algorithm : {"STANDARD", "SUM-RATES", "NEWTON"}) {
    const EfficiencySolved c = absorber(algorithm, 0.7);
    ASSERT_EQ(c.status, 0) << algorithm << c.messages;
    EXPECT_EQ(c.messages.find(text), std::string::npos) << algorithm << c.messages;
    for (Int i = 1; i <= c.nc; ++i) EXPECT_NEAR(lean(c, i), lean(standard, i), 1e-7) << algorithm << " component " << i;
  }
}

// A Murphree efficiency varied over a segment is one value there: trays 3 to 6 given 0.7, 0.7,
// 0.7 and 0.65 cannot share it, and the set-up refuses the column before any algorithm starts,
// naming the variable.
TEST(EfficiencyColumns, VariedMurphreeSegmentNeedsOneEfficiency) {
  for (const char* algorithm : {"STANDARD", "SUM-RATES", "NEWTON"}) {
    toml::table t = murphree_vary_example(algorithm);
    auto& col = *t["COLUMN"].as_table();
    (*col["STAGE-EFF"].as_array()->get(4)->as_table()).insert_or_assign("EFF", 0.65);  // stage 6
    kdx::test::HostRun r;
    kdx::test::run_column(t, r);
    EXPECT_EQ(r.status, kdx::kInconsistentInput) << algorithm << ": " << r.messages;
    EXPECT_NE(r.messages.find("A CONSTANT MURPHREE EFFICIENCY PROFILE MUST BE GIVEN FOR THE"), std::string::npos)
        << algorithm << ": " << r.messages;
  }
}

// A Murphree efficiency varied over trays 3 to 6 holds the distillate at 95 mol % benzene: the
// column ends on its target with trays 3 to 6 on the Murphree relation at the efficiency found
// and the other trays at their given 0.7, under every algorithm. NEWTON solving the specification
// in its system carries the range's efficiency as one unknown and finds the efficiency its nested
// loop finds.
TEST(EfficiencyColumns, VariedMurphreeEfficiencyMeetsItsTarget) {
  struct {
    const char* algorithm;
    const char* dsmeth;
  } const cases[] = {{"STANDARD", ""}, {"NONIDEAL", ""}, {"NEWTON", "NESTED"}, {"NEWTON", ""}};
  Real nested = -1.0;
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.algorithm) + " " + k.dsmeth);
    toml::table t = murphree_vary_example(k.algorithm, k.dsmeth);
    kdx::test::HostRun r;
    kdx::test::run_column(t, r, 1e-8);
    ASSERT_EQ(r.status, 0) << r.messages;
    const EfficiencySolved c = from_run(r);
    const Real e = r.b.realv[size_t(r.I(2241) - 1)];
    EXPECT_GT(std::abs(e - 0.7), 0.01) << e;
    EXPECT_NEAR(c.xd(1), 0.95, 1e-4);
    for (Int j = 2; j < c.n; ++j) {
      const Real ej = j >= 3 && j <= 6 ? e : 0.7;
      for (Int i = 1; i <= c.nc; ++i) {
        const Real want = ej * k_value(c, i, j) * c.x[size_t(j - 1)][size_t(i - 1)] + (1.0 - ej) * c.y[size_t(j)][size_t(i - 1)];
        EXPECT_NEAR(c.y[size_t(j - 1)][size_t(i - 1)], want, 1e-5) << "stage " << j << " component " << i;
      }
    }
    if (std::string(k.dsmeth) == "NESTED") nested = e;
    if (std::string(k.algorithm) == "NEWTON" && std::string(k.dsmeth).empty()) {
      EXPECT_NEAR(e, nested, 1e-6);
    }
  }
}

// A run whose components outnumber the column's (methanol listed, none fed: the column carries 2
// of the run's 3) varies two Murphree efficiencies under NEWTON, solved with the column: every
// component's on trays 3 to 6 for the distillate's benzene at 95 %, and toluene's alone on trays 9
// to 12 for stage 10's liquid at 64 % toluene. The validation lays each variable's component list out
// the column's component count apart; read at the run's count, the second list is lost and every
// component's efficiency moves there. Against physics: both targets met; every tray on the
// Murphree relation with its own component's efficiency (benzene's on trays 9 to 12 still 0.7);
// the component balances closed.
TEST(EfficiencyColumns, VariedEfficienciesOfAColumnCarryingFewerComponentsThanTheRun) {
  toml::table t = murphree_vary_example("NEWTON");
  *t["COMPONENTS"].as_array() = toml::array{"BENZENE", "TOLUENE", "METHANOL"};
  auto& col = *t["COLUMN"].as_table();
  col["SPEC"].as_array()->push_back(toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.64},
                                                {"COMPS", toml::array{"TOLUENE"}}, {"STAGE", 10}, {"PHASE", "L"}});
  col["VARY"].as_array()->push_back(toml::table{{"TYPE", "MURPHREE"}, {"STAGE1", 9}, {"STAGE2", 12},
                                                {"COMPS", toml::array{"TOLUENE"}}, {"LB", 0.3}, {"UB", 1.0}});
  kdx::test::HostRun r;
  kdx::test::run_column(t, r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_EQ(r.b.ncomp, 3);
  ASSERT_EQ(r.b.intv[103 - 1], 2);  // the column's components
  const EfficiencySolved c = from_run(r);
  const Real e1 = r.b.realv[size_t(r.I(2241) - 1)], e2 = r.b.realv[size_t(r.I(2241))];
  EXPECT_GT(std::abs(e2 - 0.7), 0.01) << e2;
  EXPECT_NEAR(c.xd(1), 0.95, 1e-6);
  EXPECT_NEAR(c.x[9][1], 0.64, 1e-6);
  for (Int j = 2; j < c.n; ++j)
    for (Int i = 1; i <= 2; ++i) {
      const Real e = j >= 3 && j <= 6 ? e1 : (j >= 9 && j <= 12 && i == 2 ? e2 : 0.7);
      const Real want = e * k_value(c, i, j) * c.x[size_t(j - 1)][size_t(i - 1)] + (1.0 - e) * c.y[size_t(j)][size_t(i - 1)];
      EXPECT_NEAR(c.y[size_t(j - 1)][size_t(i - 1)], want, 1e-6) << "stage " << j << " component " << i;
    }
  for (Int i = 1; i <= 2; ++i)
    EXPECT_NEAR(c.products[0].comp[size_t(i - 1)] + c.products[1].comp[size_t(i - 1)], c.feeds[0].comp[size_t(i - 1)],
                1e-9 * c.feeds[0].total)
        << "component " << i;
}

// The report audits the final profile with the efficiencies applied: the dew and bubble point
// errors of a column solved with them are at the tolerance, not those of an equilibrium profile.
TEST(EfficiencyColumns, ReportFindsNoErrorInTheFinalProfile) {
  for (const char* type : {"VAPORIZATION", "MURPHREE"}) {
    const EfficiencySolved c = solve("STANDARD", {type, 0.7}, true);
    ASSERT_EQ(c.status, 0) << c.messages;
    auto at = std::find_if(c.report.begin(), c.report.end(),
                           [](const std::string& l) { return l.find("MAXIMUM FINAL RELATIVE ERRORS") != std::string::npos; });
    ASSERT_NE(at, c.report.end()) << type;
    int seen = 0;
    for (auto l = at + 1; l != c.report.end() && seen < 4; ++l) {
      for (const char* what : {"DEW POINT", "BUBBLE POINT", "COMPONENT MASS BALANCE", "ENERGY BALANCE"}) {
        const size_t p = l->find(what);
        if (p == std::string::npos || (std::string(what) == "DEW POINT" && l->find("BUBBLE") != std::string::npos))
          continue;
        ++seen;
        const Real err = std::stod(l->substr(p + std::string(what).size()));
        EXPECT_LT(std::fabs(err), 1e-4) << type << ": " << *l;
      }
    }
    EXPECT_EQ(seen, 4) << type;
  }
}

// The report's K-values are the property method's on every stage, whatever the trays' efficiency:
// with a vaporization efficiency of 0.7 on the trays y/x is 0.7 K there, and the report still
// prints K (Raoult's law at the stage's temperature and pressure), not y/x.
TEST(EfficiencyColumns, ReportPrintsThePropertyMethodsKValues) {
  const EfficiencySolved c = solve("STANDARD", {"VAPORIZATION", 0.7}, true);
  ASSERT_EQ(c.status, 0) << c.messages;
  auto at = std::find_if(c.report.begin(), c.report.end(),
                         [](const std::string& l) { return l.find("**** K-VALUES ****") != std::string::npos; });
  ASSERT_NE(at, c.report.end());
  int rows = 0;
  // The K-value table ends where the next table's title begins.
  for (auto l = at + 1; l != c.report.end() && rows < c.n && l->find("****") == std::string::npos; ++l) {
    std::istringstream in(*l);
    Int j = 0;
    Real k1 = 0, k2 = 0;
    if (!(in >> j >> k1 >> k2) || j < 1 || j > c.n) continue;
    ++rows;
    EXPECT_NEAR(k1, k_value(c, 1, j), 1e-4 * k_value(c, 1, j)) << *l;
    EXPECT_NEAR(k2, k_value(c, 2, j), 1e-4 * k_value(c, 2, j)) << *l;
  }
  EXPECT_GE(rows, 5);
}

// The trays' efficiencies given by segment or per component reach the column as the stage form
// does: the same segment of trays gives the same column, and components with efficiencies of
// their own each keep their own relation (SEG-EFF: one segment entry for each component).
TEST(EfficiencyColumns, SegmentAndComponentInputReachTheTrays) {
  const Trays stage{"VAPORIZATION", 0.7};
  const EfficiencySolved s = solve("STANDARD", stage);
  ASSERT_EQ(s.status, 0) << s.messages;
  Trays seg = stage, comp = stage, seg_comp = stage, seg_sel = stage;
  seg.form = "SEG-STAGE-EFF";
  comp.form = "COMP-EFF";
  seg_comp.form = "SEG-COMP-EFF";
  seg_sel.form = "SEG-EFF";
  for (const Trays& other : {seg, comp, seg_comp, seg_sel}) {
    const EfficiencySolved c = solve("STANDARD", other);
    ASSERT_EQ(c.status, 0) << other.form << ": " << c.messages;
    for (Int j = 1; j <= s.n; ++j)
      for (Int i = 1; i <= s.nc; ++i)
        EXPECT_NEAR(c.x[size_t(j - 1)][size_t(i - 1)], s.x[size_t(j - 1)][size_t(i - 1)], 1e-9) << other.form;
  }
  for (Trays own : {comp, seg_comp, seg_sel}) {
    own.e = 0.6, own.e2 = 0.85;
    const EfficiencySolved c = solve("STANDARD", own);
    ASSERT_EQ(c.status, 0) << own.form << ": " << c.messages;
    expect_on_efficiency_relation(c, own, 1e-6);
  }
}

// A feed half vapour, introduced above stage 8: its vapour joins the vapour rising from stage 8
// into stage 7, and stage 7's Murphree relation takes the mixture as the vapour entering it.
// The feed's vapour is flashed here from Raoult's law at the feed's own state.
TEST(EfficiencyColumns, MurphreeTrayMixesTheFeedVapourIntoTheVapourEnteringIt) {
  const Trays tr{"MURPHREE", 0.7};
  for (const char* algorithm : {"STANDARD", "SUM-RATES", "NEWTON"}) {
    const EfficiencySolved c = solve(algorithm, tr, false, 0.5);
    ASSERT_EQ(c.status, 0) << algorithm << ": " << c.messages;
    const Stream& f = c.feeds[0];
    const auto& mix = kdx::props::current();
    std::vector<Real> yf(size_t(c.nc));
    Real sum = 0;
    for (Int i = 1; i <= c.nc; ++i) {
      const Real k = mix.psat(int(i - 1), f.t) / f.p, z = f.comp[size_t(i - 1)] / f.total;
      sum += yf[size_t(i - 1)] = k * z / (1.0 + 0.5 * (k - 1.0));
    }
    ASSERT_NEAR(sum, 1.0, 1e-6) << "the feed is not half vapour at its own state";
    const Real fv = 0.5 * f.total, v8 = c.v[7];
    for (Int i = 1; i <= c.nc; ++i) {
      const Real yin = (v8 * c.y[7][size_t(i - 1)] + fv * yf[size_t(i - 1)]) / (v8 + fv);
      const Real want = tr.e * k_value(c, i, 7) * c.x[6][size_t(i - 1)] + (1.0 - tr.e) * yin;
      EXPECT_NEAR(c.y[6][size_t(i - 1)], want, 1e-6) << algorithm << " component " << i;
    }
    EXPECT_NEAR(c.v[6], v8 + fv + c.l[5] - c.l[6], 1e-9 * f.total) << algorithm << ": stage 7's total balance";
  }
}

// A feed entered whole on its tray as one phase (ON-STAGE-LIQ, ON-STAGE-VAP) is that phase to
// the Murphree relation whatever its own vapour fraction: a half-vapour feed given as liquid sends
// no vapour into stage 8's relation, a saturated liquid given as vapour sends all of itself. The
// final check reads the feed as the solve did, so the converged column keeps its status 0.
TEST(EfficiencyColumns, OnStageFeedIsThePhaseItIsGivenAs) {
  const Trays tr{"MURPHREE", 0.7};
  struct Case {
    const char* conv;
    Real vfrac;
    bool vapour;
  };
  for (const Case& k : {Case{"ON-STAGE-LIQ", 0.5, false}, Case{"ON-STAGE-VAP", 0.0, true}}) {
    const EfficiencySolved c = solve("NEWTON", tr, false, k.vfrac, false, k.conv);
    ASSERT_EQ(c.status, 0) << k.conv << ": " << c.messages;
    const Stream& f = c.feeds[0];
    const Real fv = k.vapour ? f.total : 0.0, v9 = c.v[8];
    for (Int i = 1; i <= c.nc; ++i) {
      const Real yin = (v9 * c.y[8][size_t(i - 1)] + fv * f.comp[size_t(i - 1)] / f.total) / (v9 + fv);
      const Real want = tr.e * k_value(c, i, 8) * c.x[7][size_t(i - 1)] + (1.0 - tr.e) * yin;
      EXPECT_NEAR(c.y[7][size_t(i - 1)], want, 1e-6) << k.conv << " component " << i;
    }
  }
}

// The Newton method solves the trays' relations as rows of its own system: it lands on the
// inside-out method's column, products to 1e-7 in mole fraction and every stage to 1e-5 K, for
// each efficiency type and with a feed whose vapour enters a Murphree tray.
TEST(EfficiencyColumns, NewtonLandsOnTheInsideOutColumn) {
  struct Run {
    Trays tr;
    Real vfrac;
  };
  for (const Run& run : {Run{{"VAPORIZATION", 0.7}, 0.0}, Run{{"MURPHREE", 0.7}, 0.0}, Run{{"MURPHREE", 0.7}, 0.5}}) {
    const std::string what = run.tr.type + " feed vapour fraction " + std::to_string(run.vfrac);
    const EfficiencySolved s = solve("STANDARD", run.tr, false, run.vfrac, true), c = solve("NEWTON", run.tr, false, run.vfrac, true);
    ASSERT_EQ(s.status, 0) << what << ": " << s.messages;
    ASSERT_EQ(c.status, 0) << what << ": " << c.messages;
    ASSERT_EQ(c.products.size(), s.products.size());
    for (size_t p = 0; p < c.products.size(); ++p)
      for (Int i = 1; i <= c.nc; ++i)
        EXPECT_NEAR(c.products[p].comp[size_t(i - 1)] / c.products[p].total,
                    s.products[p].comp[size_t(i - 1)] / s.products[p].total, 1e-7)
            << what << " product " << p + 1 << " component " << i;
    for (Int j = 1; j <= c.n; ++j) EXPECT_NEAR(c.t[size_t(j - 1)], s.t[size_t(j - 1)], 1e-5) << what << " stage " << j;
  }
}

// Thermal Murphree trays: the vapour's composition follows the Murphree relation at the stage
// temperature, y = E K(T) x + (1 - E) y_below, and the vapour leaves at its own dew point, the
// temperature TV at which the sum of y / K(TV) is 1 (the bottom stage at equilibrium, where TV
// is the stage temperature). Both the Newton method and the inside-out method's choice of
// solver for this type land there, on one column, with balances closed.
TEST(EfficiencyColumns, ThermalMurphreeVapourLeavesAtItsDewPoint) {
  const Trays tr{"TH-MURPHREE", 0.7};
  const Trays composition{"MURPHREE", 0.7};
  const EfficiencySolved n = solve("NEWTON", tr, false, 0.0, true), s = solve("STANDARD", tr, false, 0.0, true);
  for (const EfficiencySolved* c : {&n, &s}) {
    ASSERT_EQ(c->status, 0) << c->messages;
    expect_on_efficiency_relation(*c, composition, 1e-6);
    expect_balances_close(*c);
    const auto& mix = kdx::props::current();
    for (Int j = 2; j <= c->n; ++j) {
      const Real tv = c->tv[size_t(j - 1)], p = c->p[size_t(j - 1)];
      Real dew = 0;
      for (Int i = 1; i <= c->nc; ++i) dew += c->y[size_t(j - 1)][size_t(i - 1)] * p / mix.psat(int(i - 1), tv);
      EXPECT_NEAR(dew, 1.0, 1e-6) << "stage " << j;
    }
    EXPECT_NEAR(c->tv.back(), c->t.back(), 1e-4);
  }
  for (Int j = 1; j <= n.n; ++j) {
    EXPECT_NEAR(n.t[size_t(j - 1)], s.t[size_t(j - 1)], 1e-5) << "stage " << j;
    EXPECT_NEAR(n.tv[size_t(j - 1)], s.tv[size_t(j - 1)], 1e-5) << "stage " << j;
  }
  for (Int i = 1; i <= n.nc; ++i) EXPECT_NEAR(n.xd(i), s.xd(i), 1e-7) << "component " << i;
  // The vapour leaving a tray is part equilibrium vapour (dew point T) and part the heavier
  // vapour from below: its dew point lies above the stage temperature.
  for (Int j = 2; j < n.n; ++j) EXPECT_GT(n.tv[size_t(j - 1)], n.t[size_t(j - 1)] + 1e-3) << "stage " << j;
}

// Thermal Murphree trays: the vapour leaves at a temperature of its own, which starts from the
// stage temperature (the column reaches the solve with a vapour temperature on every stage).
TEST(EfficiencyColumns, ThermalMurphreeVapourTemperaturesStartFromTheStages) {
  const EfficiencySolved c = solve("STANDARD", {"TH-MURPHREE", 0.7});
  ASSERT_EQ(c.tv.size(), size_t(c.n));
  const auto [lo, hi] = std::minmax_element(c.t.begin(), c.t.end());
  for (Int j = 1; j <= c.n; ++j) {
    EXPECT_GE(c.tv[size_t(j - 1)], *lo - 50.0) << "stage " << j << " status " << c.status;
    EXPECT_LE(c.tv[size_t(j - 1)], *hi + 50.0) << "stage " << j << " status " << c.status;
  }
}

}  // namespace
