// The audit of the final column: a column the inside-out driver converged satisfies its own
// equations to the convergence tolerance, and a profile disturbed by a known amount shows that
// amount at the stage it was put on; the rules of the summations on hand-built stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/report/maxerr.h"
#include "tests/unit/insideout/udl03_fixture.h"

namespace kdx {
namespace {

using iotest::ColumnSpec;
using iotest::DriverColumn;
using report::ErrorInput;
using report::MaxErrors;

// The converged column's stage data as the report pass gathers it: K-values and molar
// enthalpies from the property system at each stage's state, the one feed on its stage.
struct Audit {
  std::vector<Real> k, hl, hv, u, w, rfdcmp, rfdhls;
  std::vector<Int> rfdstg;
  ErrorInput in;

  void gather(DriverColumn& c) {
    const Int n = c.nstg(), nc = c.nc();
    const auto& s = c.spec();
    k.assign(static_cast<size_t>(n * nc), 0.0);
    hl.assign(n, 0.0);
    hv.assign(n, 0.0);
    u.assign(n, 0.0);
    w.assign(n, 0.0);
    rfdstg.assign(n, 0);
    for (Int j = 1; j <= n; ++j) {
      std::vector<Real> xl(nc), yv(nc);
      for (Int i = 1; i <= nc; ++i) xl[i - 1] = c.xm(i, j), yv[i - 1] = c.ym(i, j);
      const auto kj = c.k_values(c.t[j - 1], xl);
      for (Int i = 1; i <= nc; ++i) k[static_cast<size_t>((j - 1) * nc + i - 1)] = kj[i - 1];
      hl[j - 1] = c.h_liquid(c.t[j - 1], xl);
      hv[j - 1] = c.h_vapour(c.t[j - 1], yv);
    }
    u[0] = s.d;
    u[n - 1] = s.feed - s.d;
    rfdstg[s.feed_stage - 1] = 1;
    rfdcmp.clear();
    for (Int i = 0; i < nc; ++i) rfdcmp.push_back(s.feed * s.z[i]);
    rfdhls = {c.hf[s.feed_stage - 1]};
    in = ErrorInput{};
    in.nstg = n, in.ncl = nc;
    in.x = RMat(c.x.data(), nc, n);
    in.y = RMat(c.y.data(), nc, n);
    in.l = RVec(c.l.data(), n);
    in.v = RVec(c.v.data(), n);
    in.q = RVec(c.q.data(), n);
    in.k = RMat(k.data(), nc, n);
    in.u = RVec(u.data(), n);
    in.w = RVec(w.data(), n);
    in.hl = RVec(hl.data(), n);
    in.hv = RVec(hv.data(), n);
    in.rfdstg = IVec(rfdstg.data(), n);
    in.rfdcmp = RMat(rfdcmp.data(), nc, 1);
    in.rfdhls = RVec(rfdhls.data(), 1);
    for (const auto& id : s.comps) in.ids.push_back((id + "        ").substr(0, 8));
  }
};

class ConvergedColumnAudit : public ::testing::Test {
 protected:
  void SetUp() override {
    ColumnSpec s;
    s.comps = {"BENZENE", "TOLUENE"};
    s.z = {0.5, 0.5};
    std::string err;
    ASSERT_TRUE(c.build(s, err)) << err;
    ASSERT_EQ(c.solve(), 0) << c.transcript();
    a.gather(c);
  }
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
  }
  DriverColumn c;
  Audit a;
};

TEST_F(ConvergedColumnAudit, EveryRelationHoldsToTheConvergenceTolerance) {
  const MaxErrors m = report::max_final_errors(a.in);
  EXPECT_GT(m.dew_stage, 0);
  EXPECT_GT(m.bubble_stage, 0);
  EXPECT_LT(m.dew, 1e-6);
  EXPECT_LT(m.bubble, 1e-6);
  EXPECT_LT(m.mass, 1e-6);
  EXPECT_LT(m.energy, 1e-6);
  EXPECT_TRUE(m.balances);
}

// Liquid on stage 3 made richer in benzene by 0.01: with Raoult K-values the bubble sum there
// moves by exactly 0.01 (K1 - K2); the stage's component balances see the same shift.
TEST_F(ConvergedColumnAudit, ADisturbedCompositionShowsAtItsStage) {
  const Int j = 3;
  const Real dx = 0.01;
  c.xm(1, j) += dx;
  c.xm(2, j) -= dx;
  const Real k1 = a.in.k(1, j), k2 = a.in.k(2, j);
  const MaxErrors m = report::max_final_errors(a.in);
  EXPECT_EQ(m.bubble_stage, j);
  EXPECT_NEAR(m.bubble, dx * std::abs(k1 - k2), 1e-7);
  EXPECT_LT(m.dew, 1e-6);  // the vapour was left alone
  // Every component's balance on stage 3 (liquid leaving) and stage 4 (liquid from above) is out
  // by dx * L(3); its denominator is the component's flow out of the stage. The worst one wins.
  const Real residual = dx * c.l[j - 1];
  Real expect = 0;
  Int where = 0;
  for (Int s = j; s <= j + 1; ++s)
    for (Int i = 1; i <= 2; ++i) {
      const Real den = c.l[s - 1] * c.xm(i, s) + c.v[s - 1] * c.ym(i, s);
      if (residual / den >= expect) expect = residual / den, where = s;
    }
  EXPECT_NEAR(m.mass, expect, 1e-6);
  EXPECT_EQ(m.mass_stage, where);
}

// Vapour leaving stage 4 raised by one per cent: stage 4 loses that much more of every
// component and of its vapour enthalpy, stage 3 receives it; the energy error is the enthalpy
// flow of the extra vapour scaled by 3e-8 over the stage's flow.
TEST_F(ConvergedColumnAudit, ADisturbedVapourFlowShowsInBothBalances) {
  const Int j = 4;
  const Real dv = 0.01 * c.v[j - 1];
  c.v[j - 1] += dv;
  const MaxErrors m = report::max_final_errors(a.in);
  const Real f4 = c.l[j - 1] + c.v[j - 1], f3 = c.l[j - 2] + c.v[j - 2];
  const Real on4 = dv * a.hv[j - 1] * 3e-8 / f4, on3 = dv * a.hv[j - 1] * 3e-8 / f3;
  EXPECT_NEAR(m.energy, std::max(std::abs(on4), std::abs(on3)), 1e-6 * std::abs(on4) + 1e-9);
  EXPECT_EQ(m.energy_stage, std::abs(on4) >= std::abs(on3) ? j : j - 1);
  EXPECT_GT(m.mass, 1e-3);
  EXPECT_TRUE(m.mass_stage == j || m.mass_stage == j - 1) << m.mass_stage;
  EXPECT_LT(m.bubble, 1e-6);
}

// The stage duty of the reboiler short by one per cent: only the bottom stage's energy balance.
TEST_F(ConvergedColumnAudit, AShortReboilerDutyShowsOnTheBottomStage) {
  const Int n = c.nstg();
  const Real dq = 0.01 * c.q[n - 1];
  c.q[n - 1] -= dq;
  const MaxErrors m = report::max_final_errors(a.in);
  EXPECT_EQ(m.energy_stage, n);
  const Real expect = std::abs(dq) * 3e-8 / (c.l[n - 1] + c.v[n - 1]);
  EXPECT_NEAR(m.energy, expect, 1e-3 * expect);
  EXPECT_LT(m.mass, 1e-6);
}

// Part of the liquid stage 3 passes to stage 4 as a pumparound instead: drawn, cooled by its
// duty and returned onto stage 4 with the drawn composition, stage 4's own duty carrying the
// cooler's heat back. The column is the same column, so the audit with the pumparound's draw,
// return and own balance in holds as before; each stored pumparound result disturbed fails the
// relation it breaks where it shows.
struct MaxerrPumparound {
  const char* label;
  Real flow_times, duty_times, h_add;
  bool energy_at_return;  // else a component balance of the draw or return stage
};

class MaxerrPumparoundAudit : public ConvergedColumnAudit,
                              public ::testing::WithParamInterface<MaxerrPumparound> {
 protected:
  static constexpr Int kDraw = 3, kReturn = 4;
  static constexpr Real kDh = -1e6;  // the cooler's enthalpy change, J/kmol
  Real flow = 0;
  void lay_out() {
    flow = 0.3 * c.l[kDraw - 1];
    c.l[kDraw - 1] -= flow;
    c.q[kReturn - 1] -= flow * kDh;
    ErrorInput::Pumparound pa;
    pa.draw = kDraw, pa.ret = kReturn, pa.flow = flow, pa.duty = flow * kDh;
    pa.h_return = a.hl[kDraw - 1] + kDh;
    a.in.pumparounds = {pa};
  }
};

TEST_F(MaxerrPumparoundAudit, PumparoundOfTheSameColumnHolds) {
  lay_out();
  const MaxErrors m = report::max_final_errors(a.in);
  EXPECT_LT(m.mass, 1e-6);
  EXPECT_LT(m.energy, 1e-6);
  EXPECT_EQ(m.pumparounds_checked, 1);
  EXPECT_EQ(m.pumparound_number, 1);
  EXPECT_LT(m.pumparound, 1e-12);
  // Without the pumparound the stages' own flows no longer close.
  a.in.pumparounds.clear();
  const MaxErrors without = report::max_final_errors(a.in);
  EXPECT_GT(without.mass, 1e-2);
  EXPECT_TRUE(without.mass_stage == kDraw || without.mass_stage == kReturn);
}

TEST_P(MaxerrPumparoundAudit, DisturbedResultFailsWhereItShows) {
  lay_out();
  auto& pa = a.in.pumparounds[0];
  pa.flow *= GetParam().flow_times, pa.duty *= GetParam().duty_times, pa.h_return += GetParam().h_add;
  const MaxErrors m = report::max_final_errors(a.in);
  if (GetParam().energy_at_return) {
    EXPECT_EQ(m.energy_stage, kReturn);
    EXPECT_GT(m.energy, 1e-3);
    EXPECT_LT(m.mass, 1e-6);
    // The own balance: the return's enthalpy against the draw's plus duty over flow.
    const Real own = std::abs(pa.h_return - a.hl[kDraw - 1] - pa.duty / pa.flow) * 3e-8;
    EXPECT_NEAR(m.pumparound, own, 1e-9 + 1e-9 * own);
  } else {
    EXPECT_GT(m.mass, 1e-2);
    EXPECT_TRUE(m.mass_stage == kDraw || m.mass_stage == kReturn) << m.mass_stage;
  }
}

INSTANTIATE_TEST_SUITE_P(StoredResults, MaxerrPumparoundAudit,
                         ::testing::Values(MaxerrPumparound{"ReturnEnthalpy", 1.0, 1.0, 3e5, true},
                                           MaxerrPumparound{"Duty", 1.0, 1.5, 0.0, true},
                                           MaxerrPumparound{"Flow", 1.5, 1.0, 0.0, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The same column and pumparound in the three-phase form: one liquid (liquid 1, liquid 2 empty),
// its flows holding what the stage draws (the products and the pumparound), as a three-phase
// column stores them. The draw taken from the whole liquid or from liquid 1 holds; a wrong flow
// shows in the pumparound's own energy balance at the return stage, and without the pumparound
// the return stage's duty has no cooler to balance.
TEST_F(MaxerrPumparoundAudit, ThreePhaseFormHoldsAndShowsADisturbedDraw) {
  lay_out();
  const Int n = c.nstg(), nc = c.nc();
  std::vector<Real> lt(c.l.begin(), c.l.end()), zero(size_t(n), 0.0), k2(a.k), x2(c.x);
  lt[kDraw - 1] += flow;
  for (Int j = 1; j < n; ++j) lt[size_t(j - 1)] += a.u[size_t(j - 1)];
  ErrorInput& in = a.in;
  in.three_phase = true;
  in.x1 = in.x, in.x2 = RMat(x2.data(), nc, n);
  in.lt = RVec(lt.data(), n), in.l1 = in.lt, in.l2 = RVec(zero.data(), n), in.vt = in.v;
  in.k2 = RMat(k2.data(), nc, n);
  in.hl1 = in.hl, in.hl2 = in.hl;
  in.u1 = in.u, in.u2 = RVec(zero.data(), n);
  for (Int liquid : {0, 1}) {
    in.pumparounds[0].liquid = liquid;
    const MaxErrors m = report::max_final_errors(in);
    EXPECT_LT(m.mass, 1e-6) << liquid;
    EXPECT_LT(m.energy, 1e-6) << liquid;
    EXPECT_LT(m.pumparound, 1e-12) << liquid;
  }
  in.pumparounds[0].liquid = 0;
  in.pumparounds[0].flow *= 1.5;
  const MaxErrors wrong = report::max_final_errors(in);
  EXPECT_GT(wrong.energy, 1e-3);
  EXPECT_EQ(wrong.energy_stage, kReturn);
  in.pumparounds.clear();
  const MaxErrors without = report::max_final_errors(in);
  EXPECT_GT(without.energy, 1e-3);
  EXPECT_EQ(without.energy_stage, kReturn);
}

// A three-phase ledger of crystals: one component, all its phases at K = 1, fed to stage 1 and
// leaving stage 5; stage 3 forms crystals (the heat of it its duty), stage 4's liquid, holding
// them, sends a pumparound back to stage 2, whose liquid dissolves what it brings (its duty the
// heat of that). The liquids carry the circulation from stage 2 down to stage 4. The crystals go
// where the liquid goes: the pumparound takes its share of stage 4's, the rest go on to stage 5.
struct CrystalLedger {
  static constexpr Int n = 5, nc = 1, kDraw = 4, kReturn = 2;
  static constexpr Real L = 1.0, F = 0.25, c0 = 0.1, Hs = -4e5;
  Real c_pa = c0 * F / (L + F);
  std::vector<Real> ones, zero, lt, q, s, hs, prods, gen, rfdcmp{L}, rfdhls{0.0};
  std::vector<Int> rfdstg;
  ErrorInput in;
  CrystalLedger() {
    ones.assign(n, 1.0), zero.assign(n, 0.0), q.assign(n, 0.0), hs.assign(n, Hs), prods.assign(n, 0.0);
    lt = {L, L + F, L + F, L + F, L};
    s = {0.0, 0.0, c0, c0, c0 - c_pa};
    prods[n - 1] = c0 - c_pa;
    gen.assign(size_t((nc + 1) * n), 0.0);
    gen[size_t((nc + 1) * 2 + 1)] = c0;     // stage 3 forms them
    gen[size_t((nc + 1) * 1 + 1)] = -c_pa;  // stage 2 dissolves those returned
    q[2] = c0 * Hs, q[1] = -c_pa * Hs;
    rfdstg = {1, 0, 0, 0, 0};
    in.nstg = n, in.ncl = nc, in.three_phase = true, in.solids = true;
    in.x = in.x1 = in.x2 = in.y = in.k = in.k2 = RMat(ones.data(), nc, n);
    in.l = in.v = RVec(zero.data(), n);
    in.lt = in.l1 = RVec(lt.data(), n), in.l2 = in.vt = RVec(zero.data(), n);
    in.q = RVec(q.data(), n);
    in.hl = in.hv = in.hl1 = in.hl2 = RVec(zero.data(), n);
    in.rfdstg = IVec(rfdstg.data(), n), in.rfdcmp = RMat(rfdcmp.data(), nc, 1), in.rfdhls = RVec(rfdhls.data(), 1);
    in.s = RVec(s.data(), n), in.hs = RVec(hs.data(), n), in.prods = RVec(prods.data(), n);
    in.gen = RMat(gen.data(), nc + 1, n);
    in.ids = {"W       ", "SALT(S) "};
    ErrorInput::Pumparound pa;
    pa.draw = kDraw, pa.ret = kReturn, pa.flow = F, pa.duty = 0.0;
    pa.h_return = 0.0, pa.hs_return = Hs, pa.solids = c_pa;
    in.pumparounds = {pa};
  }
};

// The ledger holds: every stage's component, crystal and energy balance, and the pumparound's own.
TEST(CrystalAudit, APumparoundsCrystalsCloseEveryBalance) {
  CrystalLedger c;
  const MaxErrors m = report::max_final_errors(c.in);
  EXPECT_LT(m.mass, 1e-12) << m.mass_stage;
  EXPECT_LT(m.energy, 1e-12) << m.energy_stage;
  EXPECT_EQ(m.pumparounds_checked, 1);
  EXPECT_LT(m.pumparound, 1e-12);
}

// A pumparound carrying twice its crystals, or none, breaks the crystals' own balance where they
// return; crystals returned hotter than its duty allows break its own energy balance, counted at
// the return stage.
struct CrystalMiss {
  const char* label;
  Real solids_times, hs_add;
  bool mass;
};

class CrystalAuditMiss : public ::testing::TestWithParam<CrystalMiss> {};

TEST_P(CrystalAuditMiss, FailsWhereItShows) {
  CrystalLedger c;
  auto& pa = c.in.pumparounds[0];
  pa.solids *= GetParam().solids_times, pa.hs_return += GetParam().hs_add;
  const MaxErrors m = report::max_final_errors(c.in);
  if (GetParam().mass) {
    EXPECT_GT(m.mass, 1e-2);
    EXPECT_EQ(m.mass_stage, CrystalLedger::kReturn);
    EXPECT_EQ(m.mass_comp, "SALT(S) ");
    EXPECT_EQ(m.mass_comp_index, CrystalLedger::nc + 1);
  } else {
    EXPECT_LT(m.mass, 1e-12);
    EXPECT_GT(m.pumparound, 1e-3);
    EXPECT_EQ(m.energy_stage, CrystalLedger::kReturn);
  }
}

INSTANTIATE_TEST_SUITE_P(Ledger, CrystalAuditMiss,
                         ::testing::Values(CrystalMiss{"Doubled", 2.0, 0.0, true}, CrystalMiss{"None", 0.0, 0.0, true},
                                           CrystalMiss{"ReturnedHotter", 1.0, 2e7, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The same ledger with two salts: stage 3 forms its crystals as 70 % of the first and 30 % of the
// second, and every stage holding crystals has that composition, so each salt closes its own
// balance (the pumparound returns both in the draw stage's shares and stage 2 dissolves them so).
// Formed half and half while the crystals say 70/30, the total still closes on every stage, but
// each salt misses on stage 3: the second by (0.5 - 0.3) / 0.3, the worst, named after it.
TEST(CrystalAudit, EachSaltClosesItsOwnBalance) {
  CrystalLedger c;
  constexpr Int n = CrystalLedger::n, nc = CrystalLedger::nc;
  std::vector<Real> gen(size_t((nc + 2) * n), 0.0), frac(size_t(2 * n), 0.0);
  const auto g = [&](Int row, Int j) -> Real& { return gen[size_t((nc + 2) * (j - 1) + row - 1)]; };
  for (Int j = 1; j <= n; ++j) frac[size_t(2 * (j - 1))] = 0.7, frac[size_t(2 * (j - 1) + 1)] = 0.3;
  g(nc + 1, 3) = 0.7 * CrystalLedger::c0, g(nc + 2, 3) = 0.3 * CrystalLedger::c0;
  g(nc + 1, 2) = -0.7 * c.c_pa, g(nc + 2, 2) = -0.3 * c.c_pa;
  c.in.gen = RMat(gen.data(), nc + 2, n);
  c.in.sfrac = RMat(frac.data(), 2, n);
  c.in.ids = {"W       ", "SALT(S) ", "SALT2(S)"};
  MaxErrors m = report::max_final_errors(c.in);
  EXPECT_LT(m.mass, 1e-12) << m.mass_stage << " " << m.mass_comp;
  EXPECT_LT(m.energy, 1e-12) << m.energy_stage;

  g(nc + 1, 3) = g(nc + 2, 3) = 0.5 * CrystalLedger::c0;
  m = report::max_final_errors(c.in);
  EXPECT_NEAR(m.mass, 0.2 / 0.3, 1e-12);
  EXPECT_EQ(m.mass_stage, 3);
  EXPECT_EQ(m.mass_comp_index, nc + 2);
  EXPECT_EQ(m.mass_comp, "SALT2(S)");
}

// Hand-built stages: a binary with K-values and compositions chosen so the sums are known.
struct Bench {
  Int n = 3, nc = 2;
  std::vector<Real> x, y, k, l, v, q, hl, hv, e;
  std::vector<Int> rfdstg;
  ErrorInput in;
  Bench() {
    x = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    k = {1.5, 0.5, 1.5, 0.5, 1.5, 0.5};
    y = {0.75, 0.25, 0.75, 0.25, 0.75, 0.25};  // y = K x: every sum exactly 0
    l = v = {1.0, 1.0, 1.0};
    q = {0.0, 0.0, 0.0};
    hl = hv = {0.0, 0.0, 0.0};
    e = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    rfdstg = {0, 0, 0};
    wire();
  }
  void wire() {
    in.nstg = n, in.ncl = nc;
    in.x = RMat(x.data(), nc, n);
    in.y = RMat(y.data(), nc, n);
    in.k = RMat(k.data(), nc, n);
    in.e = RMat(e.data(), nc, n);
    in.l = RVec(l.data(), n);
    in.v = RVec(v.data(), n);
    in.q = RVec(q.data(), n);
    in.hl = RVec(hl.data(), n);
    in.hv = RVec(hv.data(), n);
    in.rfdstg = IVec(rfdstg.data(), n);
    in.ids = {"A       ", "B       "};
  }
};

TEST(FinalErrors, AKValueAtTheFloorTakesTheStageOutOfTheDewCheckOnly) {
  Bench b;
  b.k[2] = 1e-20;  // stage 2, component 1
  b.y[2] = 0.1;    // a large dew error if it were counted
  const MaxErrors m = report::max_final_errors(b.in);
  EXPECT_EQ(m.dew, 0.0);
  EXPECT_EQ(m.dew_stage, 3);  // the later of the exact stages
  EXPECT_NEAR(m.bubble, 0.75, 1e-12);  // 1 - (1e-20 * 0.5 + 0.5 * 0.5)
  EXPECT_EQ(m.bubble_stage, 2);
}

TEST(FinalErrors, AHugeKValueTakesTheStageOutOfTheBubbleCheckOnly) {
  Bench b;
  b.k[4] = 1e20;  // stage 3, component 1
  const MaxErrors m = report::max_final_errors(b.in);
  EXPECT_EQ(m.bubble_stage, 2);
  EXPECT_EQ(m.dew_stage, 3);
  EXPECT_NEAR(m.dew, 1.0 - (0.75 / 1e20 + 0.25 / 0.5), 1e-12);
}

TEST(FinalErrors, NoUsableDewCheckLeavesTheDewLineOut) {
  Bench b;
  for (Int j = 0; j < b.n; ++j) b.k[static_cast<size_t>(2 * j)] = 0.0;
  const MaxErrors m = report::max_final_errors(b.in);
  EXPECT_EQ(m.dew_stage, 0);
  const auto lines = report::max_error_lines(m, false);
  for (const auto& line : lines) EXPECT_EQ(line.find("DEW POINT"), std::string::npos) << line;
  EXPECT_EQ(lines[1], "   ****   MAXIMUM FINAL RELATIVE ERRORS   ****");
}

// A Murphree stage whose vapour is y = y_in + E (K x - y_in) satisfies its own relations; the
// same stage audited as an equilibrium stage does not.
TEST(FinalErrors, MurphreeStagesAreAuditedWithTheirEfficiency) {
  Bench b;
  const Real eff = 0.6;
  for (auto& e : b.e) e = eff;
  // The bottom stage is no Murphree stage (no vapour enters it): its vapour is in equilibrium,
  // at a composition of its own. Stages 2 and 1 from the vapour below.
  b.x[4] = 1.0 / 3.0, b.x[5] = 2.0 / 3.0, b.k[4] = 2.0;
  b.y[4] = 2.0 / 3.0, b.y[5] = 1.0 / 3.0;
  for (Int j = b.n - 1; j >= 1; --j)
    for (Int i = 1; i <= b.nc; ++i) {
      const size_t at = static_cast<size_t>((j - 1) * b.nc + i - 1), below = at + static_cast<size_t>(b.nc);
      b.y[at] = b.y[below] + eff * (b.k[at] * b.x[at] - b.y[below]);
    }
  b.in.leffmu = true;
  const MaxErrors m = report::max_final_errors(b.in);
  EXPECT_LT(m.dew, 1e-14);
  EXPECT_LT(m.bubble, 1e-14);
  b.in.leffmu = false;
  EXPECT_GT(report::max_final_errors(b.in).dew, 0.02);
}

// An efficiency of zero leaves no relation to invert: the stage's dew check is dropped instead of
// dividing by zero, and its bubble check (vapour equal to the vapour below) still counts.
TEST(FinalErrors, ZeroEfficiencyDropsTheDewCheckWithoutDividing) {
  Bench b;
  b.e[2] = 0.0;  // stage 2, component 1
  b.in.leffmu = true;
  const MaxErrors m = report::max_final_errors(b.in);
  EXPECT_TRUE(std::isfinite(m.dew));
  EXPECT_TRUE(std::isfinite(m.bubble));
  EXPECT_EQ(m.dew_stage, 3);  // stages 1 and 3 exact, the later wins; stage 2 not checked
}

// Equal errors on two stages: the later stage is reported, for every kind.
TEST(FinalErrors, TiesGoToTheLaterStage) {
  Bench b;
  // K = 1 and x = y: the sums vanish everywhere; the end stages' balances are out by the same
  // amount for both components (stage 1 has nothing from above, stage 3 nothing from below).
  for (auto& kk : b.k) kk = 1.0;
  for (size_t e = 0; e < b.x.size(); ++e) b.x[e] = b.y[e] = 0.5;
  const MaxErrors m = report::max_final_errors(b.in);
  EXPECT_EQ(m.dew_stage, 3);
  EXPECT_EQ(m.bubble_stage, 3);
  EXPECT_EQ(m.energy_stage, 3);
  EXPECT_EQ(m.mass, 0.5);
  EXPECT_EQ(m.mass_stage, 3);
  EXPECT_EQ(m.mass_comp, "B       ");  // and the later component of the stage
}

// A stage with no flow has nothing to scale its balances by: the residual itself is reported.
TEST(FinalErrors, AStageWithoutFlowReportsItsResidualUnscaled) {
  Bench b;
  b.l = {1.0, 0.0, 1.0};
  b.v = {1.0, 0.0, 1.0};
  b.wire();
  const MaxErrors m = report::max_final_errors(b.in);
  // Stage 2 receives x(i,1) from above and y(i,3) from below and sends nothing out.
  EXPECT_EQ(m.mass_stage, 2);
  EXPECT_NEAR(m.mass, 0.75 + 0.5, 1e-12);
}

// Three phases: equal errors of both liquids on one stage report liquid 1; with free water,
// liquid 2 is never reported and the bubble line is always written.
struct ThreePhaseBench : Bench {
  std::vector<Real> x1, x2, k2, l1, l2, lt, e2, hl1, hl2;
  ThreePhaseBench() {
    hl1 = hl2 = hl;
    x1 = x2 = x;
    k2 = k;
    l1 = l2 = {0.5, 0.5, 0.5};
    lt = {1.0, 1.0, 1.0};
    e2 = e;
    in.three_phase = true;
    in.x1 = RMat(x1.data(), nc, n);
    in.x2 = RMat(x2.data(), nc, n);
    in.k2 = RMat(k2.data(), nc, n);
    in.e2 = RMat(e2.data(), nc, n);
    in.l1 = RVec(l1.data(), n);
    in.l2 = RVec(l2.data(), n);
    in.lt = RVec(lt.data(), n);
    in.vt = RVec(v.data(), n);
    in.hl1 = RVec(hl1.data(), n);
    in.hl2 = RVec(hl2.data(), n);
  }
};

TEST(FinalErrors, ThreePhaseTiesBetweenLiquidsGoToLiquidOne) {
  ThreePhaseBench b;
  b.x1[2] = b.x2[2] = 0.6;
  b.x1[3] = b.x2[3] = 0.4;
  const MaxErrors m = report::max_final_errors(b.in);
  EXPECT_EQ(m.bubble_stage, 2);
  EXPECT_EQ(m.bubble_phase, 1);
  EXPECT_NEAR(m.bubble, std::abs(1.0 - (1.5 * 0.6 + 0.5 * 0.4)), 1e-12);
}

TEST(FinalErrors, ThreePhaseFreeWaterNeverReportsLiquidTwo) {
  ThreePhaseBench b;
  b.x2[2] = 0.9;  // a large liquid-2 bubble error on stage 2
  b.y[0] = 0.7;   // and a liquid-2-sized dew error on stage 1
  b.in.free_water = true;
  b.in.water = 2;
  const MaxErrors m = report::max_final_errors(b.in);
  EXPECT_EQ(m.bubble_phase, 1);
  EXPECT_EQ(m.dew_phase, 1);
  b.in.skip_balances = true;
  for (auto& kk : b.k) kk = 0.0;  // no usable dew check anywhere
  const MaxErrors none = report::max_final_errors(b.in);
  const auto lines = report::max_error_lines(none, true);
  ASSERT_EQ(lines.size(), 4u);  // title block and the bubble line only
  EXPECT_NE(lines[3].find("BUBBLE POINT"), std::string::npos);
  EXPECT_NE(lines[3].find(" PHASE=L1"), std::string::npos);
}

// The printed lines: label from column 4, value from column 36 in a 12-column field with five
// decimals, the stage as three digits, the component's identifier.
TEST(FinalErrors, LinesCarryTheirLabelsAndFields) {
  MaxErrors m;
  m.dew = 1.25e-9, m.dew_stage = 7;
  m.bubble = 0.5, m.bubble_stage = 12;
  m.mass = 3e-7, m.mass_stage = 1, m.mass_comp = "BENZENE ";
  m.energy = 2e-8, m.energy_stage = 10;
  const auto lines = report::max_error_lines(m, false);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[3], "    DEW POINT                      " + std::string(" 0.12500E-08") + "  STAGE=  7");
  EXPECT_EQ(lines[4].substr(0, 35), "    BUBBLE POINT                   ");
  EXPECT_EQ(lines[4].substr(35), " 0.50000E+00  STAGE= 12");
  EXPECT_EQ(lines[5], "    COMPONENT MASS BALANCE         " + std::string(" 0.30000E-06") + "  STAGE=  1 COMP=BENZENE ");
  EXPECT_EQ(lines[6].substr(0, 19), "    ENERGY BALANCE ");
  EXPECT_EQ(lines[7], "");
  const auto three = report::max_error_lines(m, true);
  EXPECT_EQ(three[3].substr(58), " PHASE=L0");
}

// A reboiler outlet of two liquids and a vapour, split for the final check: a liquid rich in the
// first component has the K-values K1, a poor one K2 (constant, so that the equilibrium phases are
// known: y = K1 x1 = K2 x2). The equilibrium flows of z give its three phases back, adding up to
// z; flows off that split (a tenth of liquid 1 taken as liquid 2, or one liquid in place of two)
// give phases that no longer add up to z, which the balances of the stage they enter then show.
TEST(ReturnSplit, EquilibriumFlowsGiveThePhasesBackAndOthersMissTheDrawnComposition) {
  const std::vector<Real> y = {0.3, 0.5, 0.2}, x1 = {0.6, 0.25, 0.15}, x2 = {0.05, 0.7, 0.25};
  std::vector<Real> k1(3), k2(3), z(3);
  const Real l1 = 2.0, l2 = 1.0, v = 1.0, f = l1 + l2 + v;
  for (size_t i = 0; i < 3; ++i)
    k1[i] = y[i] / x1[i], k2[i] = y[i] / x2[i], z[i] = (l1 * x1[i] + l2 * x2[i] + v * y[i]) / f;
  const report::LiquidKValues rich_or_poor = [&](const std::vector<Real>& x, const std::vector<Real>&,
                                                 std::vector<Real>& k) {
    k = x[0] > 0.5 ? k1 : k2;
    return true;
  };
  // The largest miss of the phases' component flows against the drawn ones, per unit of flow.
  const auto miss = [&](Real a, Real b, Real c, const std::vector<Real>& p1, const std::vector<Real>& p2,
                        const std::vector<Real>& pv) {
    Real worst = 0.0;
    for (size_t i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(a * p1[i] + b * p2[i] + c * pv[i] - f * z[i]) / f);
    return worst;
  };
  std::vector<Real> a1 = {0.55, 0.3, 0.15}, a2 = {0.1, 0.65, 0.25}, av = {0.35, 0.45, 0.2};
  ASSERT_TRUE(report::split_in_equilibrium(z, l1, l2, v, rich_or_poor, a1, a2, av));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(a1[i], x1[i], 1e-12) << i;
    EXPECT_NEAR(a2[i], x2[i], 1e-12) << i;
    EXPECT_NEAR(av[i], y[i], 1e-12) << i;
  }
  EXPECT_LT(miss(l1, l2, v, a1, a2, av), 1e-13);
  ASSERT_TRUE(report::split_in_equilibrium(z, 0.9 * l1, l2 + 0.1 * l1, v, rich_or_poor, a1, a2, av));
  // Each phase keeps the relative volatilities of its equilibrium with the others; the sums of
  // K1 x1 and K2 x2 are no longer 1.
  for (size_t i = 1; i < 3; ++i) EXPECT_NEAR(av[i] / av[0], k1[i] * a1[i] / (k1[0] * a1[0]), 1e-12) << i;
  EXPECT_GT(miss(0.9 * l1, l2 + 0.1 * l1, v, a1, a2, av), 1e-3);
  // Both liquids taken as the first one: the one-liquid split of the same flows.
  std::vector<Real> b1 = x1, b2, bv = y;
  ASSERT_TRUE(report::split_in_equilibrium(z, l1 + l2, 0.0, v, rich_or_poor, b1, b2, bv));
  EXPECT_GT(miss(l1 + l2, 0.0, v, b1, b2, bv), 1e-3);
}

}  // namespace
}  // namespace kdx
