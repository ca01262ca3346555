// The results and the report of the three reactive example columns (n-butane isomerised on
// stages 4 to 8 at a fixed conversion, at equilibrium, at a power-law rate). What the results
// keep as each stage's generation must be what closes that stage's component balance, its sum
// over the column what the products gain over the feed; the report's audit of the converged
// column then finds its component balances closed to round-off, and its block balance shows
// the generation that makes products and feed agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/param_name.h"
#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
using Solved = kdx::test::ReactiveProfiles;

namespace {

constexpr Int kReactiveResultsIso = 1, kReactiveResultsButane = 2, kPentane = 3;  // component order of the three files
constexpr Int kReactiveResultsFeedStage = 6, kReactiveResultsFirst = 4, kReactiveResultsLast = 8;

struct Example {
  const char* label;
  const char* file;
};

const Example kExamples[] = {
    {"Conversion", "examples/butane-isomerisation.toml"},
    {"Equilibrium", "examples/butane-isomerisation-equilibrium.toml"},
    {"Kinetic", "examples/butane-isomerisation-kinetic.toml"},
};

struct ReactiveResults : ::testing::TestWithParam<Example> {
  // Each example solved and reported once for every check.
  const Solved& column() const {
    static std::vector<std::pair<std::string, Solved>> solved;
    for (const auto& [label, s] : solved)
      if (label == GetParam().label) return s;
    solved.emplace_back(GetParam().label,
                        kdx::test::solve_reactive(
                            toml::parse_file((fs::path(KDX_SOURCE_DIR) / GetParam().file).string()), true));
    return solved.back().second;
  }
};

Real gen(const Solved& s, Int i, Int j) { return s.gen[size_t(j - 1)][size_t(i - 1)]; }

Real product_flow(const Solved& s, Int i) {
  Real out = 0;
  for (const auto& p : s.products) out += p.comp[size_t(i - 1)];
  return out;
}

// The report's value after the label in the MAXIMUM FINAL RELATIVE ERRORS section; NaN without.
Real audited(const std::vector<std::string>& report, const std::string& what) {
  auto at = std::find_if(report.begin(), report.end(),
                         [](const std::string& l) { return l.find("MAXIMUM FINAL RELATIVE ERRORS") != std::string::npos; });
  for (auto l = at; l != report.end() && l - at < 8; ++l)
    if (const size_t p = l->find(what); p != std::string::npos) return std::stod(l->substr(p + what.size()));
  return std::nan("");
}

// The largest relative residual of the stage component balances, as the audit forms it (out -
// in - generation - feed over the stage's outflow, fractions below 1e-6 counted as 1e-6), with
// or without the generation. The condenser's liquid profile is its reflux; the distillate
// leaves beside it.
Real worst_stage_balance(const Solved& s, bool with_generation) {
  Real worst = 0;
  for (Int j = 1; j <= s.n; ++j)
    for (Int i = 1; i <= s.nc; ++i) {
      const Real g = with_generation ? gen(s, i, j) : 0.0;
      const Real residual = s.outflow(i, j) - s.inflow(i, j, kReactiveResultsFeedStage) - g;
      const Real xs = s.x[size_t(j - 1)][size_t(i - 1)], ys = s.y[size_t(j - 1)][size_t(i - 1)];
      const Real lout = s.L[size_t(j - 1)] + (j == 1 ? s.products[0].total : 0.0);
      const Real den = lout * std::max(xs, 1e-6) + s.V[size_t(j - 1)] * std::max(ys, 1e-6);
      worst = std::max(worst, std::fabs(residual / den));
    }
  return worst;
}

TEST_P(ReactiveResults, StageGenerationClosesEachStageBalance) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  ASSERT_EQ(s.gen.size(), size_t(s.n));
  const Real ftot = s.feeds[0].total;
  for (Int j = 1; j <= s.n; ++j) {
    ASSERT_EQ(s.gen[size_t(j - 1)].size(), size_t(s.nc));
    for (Int i = 1; i <= s.nc; ++i)
      EXPECT_NEAR(gen(s, i, j), s.outflow(i, j) - s.inflow(i, j, kReactiveResultsFeedStage), 1e-7 * ftot)
          << "stage " << j << " component " << i;
    // One reaction of two isomers: what one gains the other loses, the pentane takes no part,
    // and stages outside the reactive section generate nothing.
    EXPECT_NEAR(gen(s, kReactiveResultsIso, j), -gen(s, kReactiveResultsButane, j), 1e-12 * ftot) << "stage " << j;
    EXPECT_EQ(gen(s, kPentane, j), 0.0) << "stage " << j;
    if (j < kReactiveResultsFirst || j > kReactiveResultsLast) {
      EXPECT_EQ(gen(s, kReactiveResultsIso, j), 0.0) << "stage " << j;
    } else {
      // Every reactive stage reacts (at equilibrium a cool stage may run it backwards).
      EXPECT_GT(std::fabs(gen(s, kReactiveResultsIso, j)), 1e-4 * ftot) << "stage " << j;
    }
  }
}

TEST_P(ReactiveResults, ColumnGenerationIsWhatTheProductsGainOverTheFeed) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.gen_total.size(), size_t(s.nc));
  const Real ftot = s.feeds[0].total;
  for (Int i = 1; i <= s.nc; ++i) {
    Real sum = 0;
    for (Int j = 1; j <= s.n; ++j) sum += gen(s, i, j);
    EXPECT_NEAR(sum, product_flow(s, i) - s.feeds[0].comp[size_t(i - 1)], 1e-7 * ftot) << "component " << i;
    EXPECT_NEAR(s.gen_total[size_t(i - 1)], sum, 1e-12 * ftot) << "component " << i;
  }
  // The feed holds no isobutane: every bit of it in the products was generated.
  EXPECT_EQ(s.feeds[0].comp[size_t(kReactiveResultsIso - 1)], 0.0);
  EXPECT_GT(s.gen_total[size_t(kReactiveResultsIso - 1)], 0.05 * s.feeds[0].comp[size_t(kReactiveResultsButane - 1)]);
}

TEST_P(ReactiveResults, ReportAuditFindsTheComponentBalancesClosedWithTheGeneration) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const Real reported = audited(s.report, "COMPONENT MASS BALANCE");
  ASSERT_FALSE(std::isnan(reported));
  const Real here = worst_stage_balance(s, true);
  EXPECT_LT(reported, 1e-6);
  EXPECT_LT(here, 1e-6);
  EXPECT_NEAR(reported, here, 1e-8);
  // Without the generation the same profiles leave the reactive stages far from closed.
  EXPECT_GT(worst_stage_balance(s, false), 1e-2);
}

TEST_P(ReactiveResults, BlockBalanceShowsTheGenerationThatClosesIt) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  auto at = std::find_if(s.report.begin(), s.report.end(),
                         [](const std::string& l) { return l.find("COMPONENT BALANCE (KMOL/SEC)") != std::string::npos; });
  ASSERT_NE(at, s.report.end());
  const char* names[] = {"ISOBUTAN", "N-BUTANE", "N-PENTAN"};
  for (Int i = 1; i <= s.nc; ++i) {
    const auto row = std::find_if(at, s.report.end(), [&](const std::string& l) {
      return l.find(names[i - 1]) != std::string::npos;
    });
    ASSERT_NE(row, s.report.end()) << names[i - 1];
    std::istringstream in(*row);
    std::string name;
    Real fin = 0, fout = 0, g = 0, rel = 0;
    in >> name >> fin >> fout >> g >> rel;
    ASSERT_FALSE(in.fail()) << *row;
    const Real expected = product_flow(s, i) - s.feeds[0].comp[size_t(i - 1)];
    EXPECT_NEAR(g, expected, 1e-5 * s.feeds[0].total) << *row;
    EXPECT_LT(std::fabs(rel), 1e-6) << *row;
  }
}

// The block keeps each reacting stage's equilibrium extent for its next calculation: at
// equilibrium it is what the stage generates of the isomer (coefficient 1); the other columns
// react by conversion or rate and keep no equilibrium extents.
TEST_P(ReactiveResults, KeptEquilibriumExtentsAreTheStagesGeneration) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.extents.size(), size_t(s.n));
  const bool equilibrium = std::string(GetParam().label) == "Equilibrium";
  const Int reacting = kReactiveResultsLast - kReactiveResultsFirst + 1;
  for (Int k = 1; k <= s.n; ++k) {
    const Int j = kReactiveResultsFirst + k - 1;
    const Real expected = equilibrium && k <= reacting ? gen(s, kReactiveResultsIso, j) : 0.0;
    EXPECT_NEAR(s.extents[size_t(k - 1)], expected, 1e-12 * s.feeds[0].total) << "entry " << k;
  }
}

// A column calculated a second time (from its converged profiles) keeps its generation over the
// column once: the results sum the stages afresh instead of adding to what the first run left.
TEST(ReactiveResultsAgain, RecalculatedColumnCountsItsGenerationOnce) {
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse_file((fs::path(KDX_SOURCE_DIR) / kExamples[0].file).string()), r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  auto column_sum = [&](Int i) {
    Real sum = 0;
    for (Int j = 1; j <= r.nstg(); ++j) sum += r.comp(kdx::intv::GENERATION, i, j);
    return sum;
  };
  const Real first = r.stage(kdx::intv::GENERATION_TOTAL, kReactiveResultsIso);
  EXPECT_GT(first, 0.0);
  EXPECT_NEAR(first, column_sum(kReactiveResultsIso), 1e-15);
  kdx::host::calculate(r.b);
  ASSERT_EQ(r.b.blkctl[4], 0);
  for (Int i = 1; i <= r.b.ncomp; ++i)
    EXPECT_NEAR(r.stage(kdx::intv::GENERATION_TOTAL, i), column_sum(i), 1e-15) << "component " << i;
  EXPECT_NEAR(r.stage(kdx::intv::GENERATION_TOTAL, kReactiveResultsIso), first, 1e-9 * first);
}

INSTANTIATE_TEST_SUITE_P(Examples, ReactiveResults, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return kdx::test::test_name(info.param.label); });

}  // namespace
