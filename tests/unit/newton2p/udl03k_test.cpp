// The simultaneous-correction driver on a Raoult column that the inside-out driver also converges:
// the same column through both drivers gives the same profiles, the component and energy balances
// close, a poor start is damped onto the solution, a cold start runs its passes on the simple
// models first, and the failures end with their status and message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "tests/unit/insideout/udl03_fixture.h"
#include "tests/unit/newton2p/driver_column.h"

namespace kdx::test {
namespace {

struct Profiles {
  std::vector<Real> t, l, v;
  std::vector<std::vector<Real>> x;
};

struct Udl03kCase {
  std::string label;
  iotest::ColumnSpec spec;
  Real tstart = 0.0;  // a flat temperature start instead of the straight line (0: none)
  bool cold = false;  // initialisation passes on the simple models before the rigorous solve
  bool utilities = false;  // a utility index list laid out, no stage on a utility
  bool model = false;  // model mode: Newton solves on the simple models, refitted in an outside loop
  // The heaviest component gone from the top stages and the reflux rate word stale: the first
  // solve (an evaluation on a warm start) does not converge, and the profiles are re-initialised
  // (the vanished profile repaired, the product split and end flows closed on the specifications)
  // before the solve that converges.
  bool vanished = false;
};

void PrintTo(const Udl03kCase& c, std::ostream* os) { *os << c.label; }

iotest::ColumnSpec column(std::vector<std::string> comps, std::vector<Real> z, Int n, Int fs, Real d, Real rr) {
  iotest::ColumnSpec s;
  s.comps = std::move(comps), s.z = std::move(z), s.nstg = n, s.feed_stage = fs, s.d = d, s.rr = rr;
  return s;
}

// The inside-out solution of the same column.
bool inside_out(const iotest::ColumnSpec& s, Profiles& out, std::string& why) {
  iotest::DriverColumn io;
  if (!io.build(s, why)) return false;
  if (io.solve() != 0) {
    why = io.transcript();
    return false;
  }
  out.t = io.t, out.l = io.l, out.v = io.v;
  out.x.assign(s.comps.size(), std::vector<Real>(static_cast<size_t>(s.nstg)));
  for (Int i = 1; i <= io.nc(); ++i)
    for (Int j = 1; j <= s.nstg; ++j) out.x[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = io.xm(i, j);
  return true;
}

struct NewtonAgainstInsideOut : ::testing::TestWithParam<Udl03kCase> {};

TEST_P(NewtonAgainstInsideOut, SameProfilesAndTheBalancesClose) {
  const Udl03kCase& cs = GetParam();
  Profiles io;
  std::string why;
  ASSERT_TRUE(inside_out(cs.spec, io, why)) << why;

  NewtonDriverColumn c;
  ASSERT_TRUE(c.build(cs.spec, why)) << why;
  KDXR_KDXRC8.set(2, cs.cold);
  if (cs.utilities) c.utility_list();
  if (cs.model) {
    // STANDARD with the Newton inner method: the logarithmic form of the simple models.
    UU_KDXRC2.i(uurc2::IALG) = 1;
    KDXR_KDXRC8.set(3, true);
    UU_KDXRC1.i(uurc1::VECLEN) = c.n * (c.nc + 3);  // the outer-loop vector: ln alpha, HL, HV and ln Kb
  }
  if (cs.tstart > 0.0)
    for (Int j = 1; j <= c.n; ++j) c.t(j) = cs.tstart;
  if (cs.vanished) {
    for (Int j = 1; j <= 3; ++j) c.x(c.nc, j) = c.y(c.nc, j) = 0.0;
    KDXR_KDXRC4.r(kdxrc4::L1) = 0.0;   // reflux rate
    KDXR_KDXRC5.r(kdxrc5::FH) = -1.0;  // flow leaving as top and bottom product
  }
  UU_KDXC17.i(kdxc17::THERMO) = 3;  // a thermosyphon code the driver clears for its run
  ASSERT_EQ(c.solve(), 0) << c.transcript();
  EXPECT_EQ(UU_KDXC17.i(kdxc17::THERMO), 3);

  const Int n = c.n, nc = c.nc;
  const auto& s = cs.spec;
  if (cs.vanished) {
    // Without side draws the whole feed leaves as the two products; the reflux is RR x D.
    EXPECT_NEAR(KDXR_KDXRC5.r(kdxrc5::FH), s.feed, 1e-12 * s.feed);
    EXPECT_NEAR(KDXR_KDXRC4.r(kdxrc4::L1), s.rr * s.d, 1e-12 * s.feed);
  }
  for (Int j = 1; j <= n; ++j) {
    const size_t k = static_cast<size_t>(j - 1);
    EXPECT_NEAR(c.t(j), io.t[k], 1e-4) << "stage " << j;
    for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(c.x(i, j), io.x[static_cast<size_t>(i - 1)][k], 1e-6) << j << " " << i;
    if (j < n) {
      EXPECT_NEAR(c.l(j), io.l[k], 1e-6 * s.feed) << "stage " << j;
    }
    if (j > 1) {
      EXPECT_NEAR(c.v(j), io.v[k], 1e-6 * s.feed) << "stage " << j;
    }
  }
  // The specifications hold: distillate and reflux ratio.
  const Real dist = (c.rl(1) - 1.0) * c.l(1);
  EXPECT_NEAR(dist, s.d, 1e-8 * s.feed);
  EXPECT_NEAR(c.l(1) / dist, s.rr, 1e-7 * s.rr);
  // Component balances over the column: feed = distillate + bottoms.
  for (Int i = 1; i <= nc; ++i)
    EXPECT_NEAR(s.feed * s.z[static_cast<size_t>(i - 1)], dist * c.x(i, 1) + c.l(n) * c.x(i, n), 1e-8 * s.feed) << i;
  // Energy balance: the feed's enthalpy and the two duties leave with the products.
  std::vector<Real> xd(static_cast<size_t>(nc)), xb(xd);
  for (Int i = 1; i <= nc; ++i) xd[static_cast<size_t>(i - 1)] = c.x(i, 1), xb[static_cast<size_t>(i - 1)] = c.x(i, n);
  const Real out = dist * c.h(props::Phase::Liquid, c.t(1), xd) + c.l(n) * c.h(props::Phase::Liquid, c.t(n), xb);
  const Real qc = c.q(1), qr = c.q(n);
  EXPECT_LT(qc, 0.0);
  EXPECT_GT(qr, 0.0);
  EXPECT_NEAR(c.feed_enthalpy() + qc + qr, out, 1e-6 * qr);
  // Bubble points: every stage's liquid boils at its temperature.
  for (Int j = 1; j <= n; ++j) {
    std::vector<Real> xl(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) xl[static_cast<size_t>(i - 1)] = c.x(i, j);
    EXPECT_NEAR(c.bubble(xl), c.t(j), 1e-4) << "stage " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Raoult, NewtonAgainstInsideOut,
    ::testing::Values(Udl03kCase{"BenzeneToluene", column({"BENZENE", "TOLUENE"}, {0.5, 0.5}, 10, 5, 0.015, 2.0)},
                      Udl03kCase{"BenzeneTolueneXylene",
                           column({"BENZENE", "TOLUENE", "O-XYLENE"}, {0.3, 0.4, 0.3}, 12, 6, 0.014, 2.5)},
                      Udl03kCase{"FlatTemperatureStart", column({"BENZENE", "TOLUENE"}, {0.5, 0.5}, 10, 5, 0.015, 2.0),
                           330.0},
                      Udl03kCase{"ColdStart", column({"BENZENE", "TOLUENE", "O-XYLENE"}, {0.3, 0.4, 0.3}, 12, 6, 0.014, 2.5),
                           0.0, true},
                      Udl03kCase{"UtilityListWithoutUtilities",
                           column({"BENZENE", "TOLUENE"}, {0.5, 0.5}, 10, 5, 0.015, 2.0), 0.0, false, true},
                      Udl03kCase{"VanishedComponentAndStaleRefluxRestart",
                           column({"BENZENE", "TOLUENE", "O-XYLENE"}, {0.3, 0.4, 0.3}, 12, 6, 0.014, 2.5), 0.0,
                           false, false, false, true}),
    [](const auto& info) { return info.param.label; });

struct NewtonDriverFailures : ::testing::Test {
  NewtonDriverColumn c;
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(c.build(column({"BENZENE", "TOLUENE"}, {0.5, 0.5}, 10, 5, 0.015, 2.0), why)) << why;
  }
  bool said(const std::string& text) const {
    for (const auto& m : dms::messages())
      for (const auto& l : m.lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(NewtonDriverFailures, IterationLimitLeavesTheBalancesUnconvergedWithItsMessage) {
  UU_KDXRC2.i(uurc2::MAXIL) = 1;  // one Newton iteration per solve
  EXPECT_EQ(c.solve(), -10);
  EXPECT_TRUE(said("MATERIAL AND ENERGY BALANCES FAILED TO CONVERGE: CHECK COL-SPECS")) << c.transcript();
  EXPECT_TRUE(said("OR SUPPLY BETTER TEMPERATURE AND COMPOSITION ESTIMATES."));
}

TEST_F(NewtonDriverFailures, SolverFailureEndsTheRunWithTheSolversStatus) {
  DMS_WORK.i(dmsw::RAREA_LEN) =
      UU_KDXRC1.i(uurc1::SCRATCH) + 400;  // room for the model fit, none for the solve's work space
  EXPECT_EQ(c.solve(), -6);
  EXPECT_TRUE(said("INSUFFICIENT STORAGE ALLOCATION FOR DECOMPOSITION."));
  EXPECT_TRUE(said("CMBAL CALCULATIONS FAILURE: RERUN WITH CHANGES SUGGESTED")) << c.transcript();
  // The failure is not covered by the later end-of-run checks.
  EXPECT_FALSE(said("MATERIAL AND ENERGY BALANCES FAILED TO CONVERGE"));
}

TEST_F(NewtonDriverFailures, ModelModeOutsideLimitEndsNotConvergedWithItsMessage) {
  UU_KDXRC2.i(uurc2::IALG) = 1;
  UU_KDXRC1.i(uurc1::VECLEN) = c.n * (c.nc + 3);
  UU_KDXRC2.i(uurc2::MAXOL) = 1;  // one outside iteration
  UU_KDXRC7.r(1) = 1e-14;
  EXPECT_EQ(c.solve(), -100);
  EXPECT_TRUE(said("KOLDRAX NOT CONVERGED IN   1 OUTSIDE LOOP ITERATIONS.")) << c.transcript();
}

// A start at 1 K leaves every K-value of the models below 1e-10 on every stage: no component has
// a vapour in the system. The run ends naming the start (it ended blaming the specifications
// for a structurally singular matrix) and runs no solve on it.
TEST_F(NewtonDriverFailures, AStartWithNoComponentInTheVapourEndsNamingTheStart) {
  for (Int j = 1; j <= c.n; ++j) c.t(j) = 1.0;
  EXPECT_EQ(c.solve(), -6);
  EXPECT_TRUE(said("NO COMPONENT CAN ENTER")) << c.transcript();
  EXPECT_TRUE(said("FROM 1.00 TO 1.00 K")) << c.transcript();
  EXPECT_FALSE(said("CMBAL CALCULATIONS FAILURE")) << c.transcript();
  EXPECT_EQ(c.transcript().find("STRUCTURALLY SINGULAR"), std::string::npos) << c.transcript();
}

// The rigorous re-initialisation balances the components with the stage's K-values as the last
// property pass left them (whole K-values on this path, not relative volatilities to be scaled by
// a base K), so that it moves the compositions towards equilibrium at the iterate's temperatures:
// balanced with the iterate's own y / x it only closed the iterate, and a hundred-stage splitter
// kept its misplaced fronts until its solves failed. A reacting column keeps y / x (the balance
// has no reaction terms), and the stage's K-value where a liquid fraction has vanished.
TEST(RigorousReinitialisation, TakesTheStagesKValuesAndOnAReactingColumnTheIteratesOwn) {
  std::vector<Real> x = {0.6, 0.4, 0.0, 1.0}, y = {0.9, 0.1, 0.2, 0.8}, kstage = {1.4, 0.3, 3.0, 0.75};
  const struct {
    bool reacting;
    std::vector<Real> k;
  } cases[] = {{false, {1.4, 0.3, 3.0, 0.75}}, {true, {1.5, 0.25, 3.0, 0.8}}};
  for (const auto& c : cases) {
    std::vector<Real> k(4, 0.0);
    reinitialisation_kvalues(RMat(x.data(), 2, 2), RMat(y.data(), 2, 2), RMat(kstage.data(), 2, 2), c.reacting,
                             RMat(k.data(), 2, 2));
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(k[i], c.k[i]) << "reacting " << c.reacting << " entry " << i;
  }
}

}  // namespace
}  // namespace kdx::test
