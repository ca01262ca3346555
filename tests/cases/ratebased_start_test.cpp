// The rate-based column of examples/benzene-toluene-rate-based.toml, started from its converged
// equilibrium column and solved on the analytic Jacobian: every service of the Newton system
// answers, the film model's interface lies between its bulk phases, its transfer rates close the
// balances, and the packed stages carry the transfer quantities of their correlations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kRbStartSource = KDX_SOURCE_DIR;

class RateBasedStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto table = toml::parse_file((kRbStartSource / "examples/benzene-toluene-rate-based.toml").string());
    // The equilibrium column the film model starts from, solved alone: the results of the
    // rate-based run replace its profiles.
    toml::table eq = table;
    eq["COLUMN"].as_table()->insert_or_assign("CALC-MODE", "EQUILIBRIUM");
    kdx::test::HostRun start;
    kdx::test::run_column(eq, start);
    for (Int j = 1; j <= 15; ++j)
      for (Int i = 1; i <= 2; ++i) eqx_[j][i] = start.comp(123, i, j), eqy_[j][i] = start.comp(126, i, j);
    run_ = new kdx::test::HostRun;
    kdx::test::run_column(table, *run_);
    for (int w = 1; w <= 13; ++w) form_[w] = VTF_VTFFRM.i(w);
  }
  static void TearDownTestSuite() { delete run_; }
  static kdx::test::HostRun* run_;
  static Int form_[14];
  static inline Real eqx_[16][3] = {}, eqy_[16][3] = {};  // the equilibrium column's x and y
  // Rate-based and equilibrium profiles by the INTV word that holds their REALV position.
  static Real s(int w, Int j) { return run_->stage(w, j); }
  static Real c(int w, Int i, Int j) { return run_->comp(w, i, j); }
};
kdx::test::HostRun* RateBasedStart::run_ = nullptr;
Int RateBasedStart::form_[14] = {};

TEST_F(RateBasedStart, EveryServiceAnswersAndTheRunEndsReported) {
  EXPECT_EQ(run_->status, 0) << run_->messages;
  // Dimensions, pattern, packing, block marks, unpacking, residuals and Jacobian of the gathered
  // column all answered.
  for (const char* step : {"VTINIT", "VTRD3SET", "VTRD3SPR", "VTRD3VTX", "VTRD3XTV", "VTRD3RES", "VTRD3JAC"})
    EXPECT_EQ(run_->messages.find(step), std::string::npos) << step << "\n" << run_->messages;
  // Two components present in both phases.
  EXPECT_EQ(form_[1], 2);
  EXPECT_EQ(form_[2], 2);
  EXPECT_EQ(form_[3], 2);
  EXPECT_EQ(form_[5], 2);
  EXPECT_EQ(form_[12], 7);
}

// The solve starts every stage with its interface at the bulk state of the equilibrium stage and
// moves the packed stages' films apart: at the converged column the heat that crosses a film
// runs from the hotter bulk phase through the interface to the cooler one, so each packed stage's
// interface temperature lies between its two bulk temperatures, and its interface compositions
// sum to one.
TEST_F(RateBasedStart, InterfaceLiesBetweenItsBulkPhases) {
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    const Real tl = s(1663, j), tv = s(1664, j), ti = s(1665, j);
    EXPECT_GT(ti, 350.0);
    EXPECT_LT(ti, 390.0);
    EXPECT_GE(ti, std::min(tl, tv) - 1e-9);
    EXPECT_LE(ti, std::max(tl, tv) + 1e-9);
    Real sx = 0, sy = 0;
    for (Int i = 1; i <= 2; ++i) sx += c(1878, i, j), sy += c(1879, i, j);
    EXPECT_NEAR(sx, 1.0, 1e-8);
    EXPECT_NEAR(sy, 1.0, 1e-8);
  }
}

// The starting transfer rate of each component into the liquid of an interior stage is what
// the vapour gives up there in the equilibrium column: V(j+1) y(j+1) - V(j) y(j). Benzene goes
// to the vapour and toluene to the liquid on every stage of a benzene-toluene splitter, and the
// two rates cancel on a stage of constant molar overflow within the change of the flows.
TEST_F(RateBasedStart, TransferRatesCloseTheEquilibriumBalances) {
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    Real net = 0.0;
    for (Int i = 1; i <= 2; ++i) {
      const Real given = s(112, j + 1) * c(126, i, j + 1) - s(112, j) * c(126, i, j);
      EXPECT_NEAR(c(1886, i, j), given, 1e-7 + 1e-5 * std::fabs(given)) << i;
      net += c(1886, i, j);
    }
    EXPECT_LT(c(1886, 1, j), 0.0);
    EXPECT_GT(c(1886, 2, j), 0.0);
    EXPECT_NEAR(net, s(112, j + 1) - s(112, j), 1e-7);
  }
}

// The packed stages carry the correlations' interfacial area (structured packing of 250 m2/m3
// in a 1.4 m shell, 0.5 m a stage: at most 192 m2 a stage) and positive film coefficients with
// the correlations' diffusivity exponents; the condenser and reboiler carry none.
TEST_F(RateBasedStart, PackedStagesCarryTheirTransferQuantities) {
  const Real most = 250.0 * 0.5 * M_PI / 4.0 * 1.4 * 1.4;
  for (Int j = 1; j <= 15; ++j) {
    SCOPED_TRACE(j);
    const bool packed = j >= 2 && j <= 14;
    if (packed) {
      EXPECT_GT(s(1666, j), 0.1 * most);
      EXPECT_LE(s(1666, j), most * (1.0 + 1e-12));  // BRF-85 transfers on the whole surface
      EXPECT_GT(s(1670, j), 0.0);
      EXPECT_GT(s(1672, j), 0.0);
      EXPECT_GT(s(1674, j), 0.0);
      EXPECT_GT(s(1677, j), 0.0);
      // Bravo, Rocha and Fair (1985): penetration theory in the liquid, k ~ D^(1/2); a vapour
      // Sherwood number in Sc^(1/3), k ~ D^(2/3).
      EXPECT_NEAR(s(1671, j), 0.5, 1e-6);
      EXPECT_NEAR(s(1673, j), 2.0 / 3.0, 1e-3);
      // The reference component is the one most abundant in its leaner phase of the column the
      // film model starts from.
      const Int ref = run_->b.intv[size_t(run_->I(1914) + j - 2)];
      const Real m1 = std::min(eqx_[j][1], eqy_[j][1]), m2 = std::min(eqx_[j][2], eqy_[j][2]);
      EXPECT_EQ(ref, m1 > m2 ? 1 : 2);
    } else {
      EXPECT_EQ(s(1666, j), 0.0);
      EXPECT_EQ(s(1670, j), 0.0);
    }
  }
}

}  // namespace
namespace {

// The example solved along the continuation path (a homotopy step count of 50 or more), and
// from the set-up's initial profiles instead of its equilibrium column (a cold start).
kdx::test::HostRun* rb_path_run(bool continuation, bool cold) {
  auto table = toml::parse_file((kRbStartSource / "examples/benzene-toluene-rate-based.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("RB-TOL", 1e-10);
  if (continuation) col.insert_or_assign("RB-HOMOTOPY-ITER", 50);
  // A cold start's path runs out of its points (the iteration limit) soon: ten show it.
  if (cold) col.insert_or_assign("RB-EQ-INIT", "NO"), col.insert_or_assign("RB-MAXIT", 10);
  auto* r = new kdx::test::HostRun;
  kdx::test::run_column(table, *r);
  return r;
}

// The continuation path follows F(x) = (1 - lambda) F(x0) from the equilibrium start to
// lambda = 1: it ends at the column the direct Newton solve finds, its points traced with the
// parameter rising to 1, and the column passes the end-of-run audit.
TEST(RateBasedContinuation, PathEndsAtTheColumnTheNewtonSolveFinds) {
  std::unique_ptr<kdx::test::HostRun> path(rb_path_run(true, false));
  // The engine starts each run with an empty history.
  const std::vector<std::string> trace = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  std::unique_ptr<kdx::test::HostRun> direct(rb_path_run(false, false));
  ASSERT_EQ(path->status, 0) << path->messages;
  ASSERT_EQ(direct->status, 0) << direct->messages;
  for (Int j = 1; j <= 15; ++j) {
    SCOPED_TRACE(j);
    for (int w : {107, 109, 112})  // temperature, liquid and vapour flows
      EXPECT_NEAR(path->stage(w, j), direct->stage(w, j), 1e-7 * std::max(1.0, std::fabs(direct->stage(w, j))));
    for (Int i = 1; i <= 2; ++i) {
      EXPECT_NEAR(path->comp(123, i, j), direct->comp(123, i, j), 1e-8);
      EXPECT_NEAR(path->comp(1878, i, j), direct->comp(1878, i, j), 1e-8);  // interface liquid
    }
  }
  // The short point lines of the path after its heading (the Jacobian traces come between
  // them): the parameter rises to 1.
  std::vector<Real> lambdas;
  bool in = false;
  for (const std::string& l : trace) {
    if (l.find("Iter     LAMBDA     NJAC") != std::string::npos) in = true;
    else if (in && l.size() == 34 && std::isdigit(static_cast<unsigned char>(l[13])) && l[20] == '.')
      lambdas.push_back(std::stod(l.substr(17, 11)));
  }
  ASSERT_GE(lambdas.size(), 2u);
  for (size_t k = 1; k < lambdas.size(); ++k) EXPECT_GT(lambdas[k], lambdas[k - 1]);
  EXPECT_DOUBLE_EQ(lambdas.back(), 1.0);
}

// From a cold start the homotopy path soon needs a mole fraction below zero; held on its bound
// the path goes on, but ten points do not reach the column: the continuation runs out of points
// and says so, with the Newton path's reason, and the column is not reported as solved.
TEST(RateBasedContinuation, ColdStartThatLosesThePathEndsNotConverged) {
  std::unique_ptr<kdx::test::HostRun> r(rb_path_run(true, true));
  EXPECT_EQ(r->status, -47) << r->messages;
  EXPECT_NE(r->messages.find("VANTREL CALCULATIONS FAILED TO CONVERGE"), std::string::npos) << r->messages;
  EXPECT_NE(r->messages.find("ITERATION LIMIT REACHED"), std::string::npos) << r->messages;
}

// The absorber started cold (the set-up's profiles, no equilibrium column) and solved along the
// continuation path: the path runs past lambda = 1 with stage unknowns held on their bounds and
// lands on the column the direct solve finds from the equilibrium start. The column is unique:
// every temperature, flow and fraction agrees to 1e-8.
TEST(RateBasedContinuation, ColdStartedAbsorberEndsAtTheWarmStartedColumn) {
  const auto absorber = [](bool cold) {
    auto table = toml::parse_file((kRbStartSource / "examples/absorber-rate-based.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("RB-TOL", 1e-10);
    if (cold) {
      col.insert_or_assign("RB-HOMOTOPY-ITER", 50), col.insert_or_assign("RB-EQ-INIT", "NO");
      col.insert_or_assign("RB-MAXIT", 100);
    }
    auto r = std::make_unique<kdx::test::HostRun>();
    kdx::test::run_column(table, *r);
    return r;
  };
  const std::unique_ptr<kdx::test::HostRun> cold = absorber(true), warm = absorber(false);
  ASSERT_EQ(cold->status, 0) << cold->messages;
  ASSERT_EQ(warm->status, 0) << warm->messages;
  for (Int j = 1; j <= 8; ++j) {
    SCOPED_TRACE(j);
    for (int w : {107, 109, 112})  // temperature, liquid and vapour flows
      EXPECT_NEAR(cold->stage(w, j), warm->stage(w, j), 1e-8 * std::max(1.0, std::fabs(warm->stage(w, j))));
    for (Int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(cold->comp(123, i, j), warm->comp(123, i, j), 1e-8);
      EXPECT_NEAR(cold->comp(126, i, j), warm->comp(126, i, j), 1e-8);
    }
  }
}

}  // namespace
