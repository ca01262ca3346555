// The component material-balance sub-solve of the three-phase Newton start: a column whose
// component flows are known (three stages, two liquids on the lower two) is handed K-values and
// feeds that follow from them and a wrong starting composition; the sub-solve must give the known
// flows back (component balances, vapour-liquid and liquid-liquid relations). The system's
// Jacobian against central differences of its residuals, with efficiencies on; a system that is
// not square ends the sub-solve with -6 and its history lines; free water keeps every other
// component out of the second liquid.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/threephase/cmbsys.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

constexpr Int kN = 3, kC = 2;

// The known column: liquid 1 on every stage, liquid 2 on stages 2 and 3, vapour on every stage;
// liquids flow down, vapour up; the top vapour and the bottom liquids leave.
struct Known {
  // [stage][component]
  Real l1[kN][kC] = {{1.0, 0.5}, {1.2, 0.8}, {0.6, 0.9}};
  Real l2[kN][kC] = {{0.0, 0.0}, {0.3, 0.1}, {0.2, 0.3}};
  Real v[kN][kC] = {{0.9, 0.3}, {0.7, 0.5}, {0.6, 0.4}};
};

struct Col {
  Known k;
  std::vector<Int> pl1{1, 1, 1}, pl2{0, 1, 1}, pv{1, 1, 1}, f1{1, 1, 1}, f2{0, 0, 0}, fll{0, 1, 1}, eff{0, 0, 0};
  std::vector<Int> noin{0, 0, 0}, cls{0, 0};
  std::vector<Real> L1, L2, L, V, l1, l2, v, lt, feed, K1, K2, KLL, E1, E2, x1, x2, xt, y, b1, b2;
  // Inflow indexes: liquid 1 from stage j - 1 (entry j - 1 of the draw list), liquid 2 from stage 2
  // to 3, vapour from stage j + 1.
  std::vector<Int> ip1{1, 1, 2, 3}, is1{1, 2}, ie1{1, 2};
  std::vector<Int> ip2{1, 1, 1, 2}, is2{2}, ie2{1};
  std::vector<Int> ipv{1, 2, 3, 3}, isv{2, 3}, iev{1, 2};
  std::vector<Real> fr1{1.0, 1.0}, fr2{1.0}, frv{1.0, 1.0};
  CmbSystem s;

  static size_t at(Int c, Int m) { return size_t((m - 1) * kC + c - 1); }
  Col() {
    for (auto* a : {&L1, &L2, &L, &V, &b1, &b2}) a->assign(kN, 0.0);
    for (auto* a : {&l1, &l2, &v, &lt, &feed, &K1, &K2, &KLL, &E1, &E2, &x1, &x2, &xt, &y}) a->assign(kN * kC, 0.0);
    for (Int m = 1; m <= kN; ++m) {
      for (Int c = 1; c <= kC; ++c) {
        L1[m - 1] += k.l1[m - 1][c - 1], L2[m - 1] += k.l2[m - 1][c - 1], V[m - 1] += k.v[m - 1][c - 1];
      }
      L[m - 1] = L1[m - 1] + L2[m - 1];
      b1[m - 1] = L1[m - 1] / L[m - 1], b2[m - 1] = 1.0 - b1[m - 1];
      for (Int c = 1; c <= kC; ++c) {
        const size_t q = at(c, m);
        const Real xa = k.l1[m - 1][c - 1] / L1[m - 1], ya = k.v[m - 1][c - 1] / V[m - 1];
        const Real xb = L2[m - 1] > 0 ? k.l2[m - 1][c - 1] / L2[m - 1] : xa;
        K1[q] = ya / xa, K2[q] = ya / xb, KLL[q] = xb / xa, E1[q] = E2[q] = 1.0;
        // What goes out less what comes in: the feed that makes the known flows balance.
        Real out = k.l1[m - 1][c - 1] + k.l2[m - 1][c - 1] + k.v[m - 1][c - 1];
        if (m > 1) out -= k.l1[m - 2][c - 1] + k.l2[m - 2][c - 1];
        if (m < kN) out -= k.v[m][c - 1];
        feed[q] = out;
        // A wrong start: the same composition everywhere.
        x1[q] = x2[q] = xt[q] = y[q] = 0.5;
      }
    }
    const auto iv = [](std::vector<Int>& a) { return IVec(a.data(), Int(a.size())); };
    const auto rv = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
    const auto rm = [](std::vector<Real>& a) { return RMat(a.data(), kC, kN); };
    s.nc = kC, s.nit = kN, s.nstg = kN, s.s1v = 2;
    s.pl1 = iv(pl1), s.pl2 = iv(pl2), s.pv = iv(pv), s.f1 = iv(f1), s.f2 = iv(f2), s.fll = iv(fll), s.eff = iv(eff);
    s.L1 = rv(L1), s.L2 = rv(L2), s.L = rv(L), s.V = rv(V);
    s.l1 = rm(l1), s.l2 = rm(l2), s.v = rm(v), s.feed = rm(feed);
    s.K1 = rm(K1), s.K2 = rm(K2), s.KLL = rm(KLL), s.E1 = rm(E1), s.E2 = rm(E2);
    s.ip1 = iv(ip1), s.is1 = iv(is1), s.ie1 = iv(ie1), s.fr1 = rv(fr1);
    s.ip2 = iv(ip2), s.is2 = iv(is2), s.ie2 = iv(ie2), s.fr2 = rv(fr2);
    s.ipv = iv(ipv), s.isv = iv(isv), s.iev = iv(iev), s.frv = rv(frv);
    s.cls = iv(cls);
  }
  void fill_known() {
    for (Int m = 1; m <= kN; ++m)
      for (Int c = 1; c <= kC; ++c)
        l1[at(c, m)] = k.l1[m - 1][c - 1], l2[at(c, m)] = k.l2[m - 1][c - 1], v[at(c, m)] = k.v[m - 1][c - 1];
  }
  void solve() {
    const auto rm = [](std::vector<Real>& a) { return RMat(a.data(), kC, kN); };
    CB3SLV(s, rm(lt), rm(x1), rm(x2), rm(xt), rm(y), RVec(b1.data(), kN), RVec(b2.data(), kN), IVec(noin.data(), kN));
  }
};

struct Cb3 : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    reset_records();
    UU_KDXRC7.r(2) = 1.0e-10;
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
    rt::close_all();
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  }
  void TearDown() override { rt::close_all(); }
};

TEST_F(Cb3, TheKnownFlowsComeBackFromAWrongStart) {
  Col c;
  c.solve();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << message_text();
  for (Int m = 1; m <= kN; ++m)
    for (Int cc = 1; cc <= kC; ++cc) {
      const size_t q = Col::at(cc, m);
      SCOPED_TRACE("stage " + std::to_string(m) + " component " + std::to_string(cc));
      EXPECT_NEAR(c.l1[q], c.k.l1[m - 1][cc - 1], 1e-9);
      EXPECT_NEAR(c.l2[q], c.k.l2[m - 1][cc - 1], 1e-9);
      EXPECT_NEAR(c.v[q], c.k.v[m - 1][cc - 1], 1e-9);
      EXPECT_NEAR(c.y[q], c.k.v[m - 1][cc - 1] / c.V[size_t(m - 1)], 1e-9);
      EXPECT_NEAR(c.lt[q], c.k.l1[m - 1][cc - 1] + c.k.l2[m - 1][cc - 1], 1e-9);
      EXPECT_NEAR(c.xt[q], c.lt[q] / c.L[size_t(m - 1)], 1e-9);
    }
  // Stage 1 has one liquid: both liquid compositions are the total liquid's.
  EXPECT_EQ(c.x2[0], c.xt[0]);
}

// A K beyond 0.1..10 is taken at the bound in the vapour-liquid rows: at the known flows the row
// of stage 1 leaves 10 x - y (or 0.1 x - y) instead of 0.
TEST_F(Cb3, KValuesOutsideTheirRangeAreTakenAtTheBound) {
  Col c;
  c.fill_known();
  c.s.comp = 1;
  Int nvar = 0, neqn = 0, nnz = 0;
  CB3DIM(c.s, nvar, neqn, nnz);
  std::vector<Real> f(static_cast<size_t>(neqn));
  const Real x = c.k.l1[0][0] / c.L1[0], y = c.k.v[0][0] / c.V[0];
  CB3RES(c.s, RVec(f.data(), neqn));
  for (Real r : f) EXPECT_NEAR(r, 0.0, 1e-12);  // the known flows satisfy every row
  for (const auto& [K, used] : {std::pair{25.0, 10.0}, std::pair{0.02, 0.1}}) {
    c.K1[Col::at(1, 1)] = K;
    CB3RES(c.s, RVec(f.data(), neqn));
    EXPECT_NEAR(f[1], used * x - y, 1e-12) << "K " << K;
  }
}

// Every Jacobian entry of the system against central differences of its residuals, with stage
// efficiencies on (the vapour entering from below in the efficiency form).
TEST_F(Cb3, JacobianMatchesCentralDifferences) {
  Col c;
  c.s.effon = true;
  std::vector<Real> u(kN, 0.0), sv(kN, 0.0);
  c.s.U = RVec(u.data(), kN), c.s.S = RVec(sv.data(), kN);
  c.eff = {1, 1, 1};
  u = {0.9, 1.4, 0.0};  // stage 3 has no vapour entering: U = 0, its efficiency terms drop out
  for (size_t q = 0; q < c.E1.size(); ++q) c.E1[q] = 0.6 + 0.05 * Real(q);
  for (Int comp = 1; comp <= kC; ++comp) {
    c.s.comp = comp;
    Int nvar = 0, neqn = 0, nnz = 0;
    CB3DIM(c.s, nvar, neqn, nnz);
    ASSERT_EQ(nvar, 8);
    ASSERT_EQ(neqn, 8);
    std::vector<Int> ir(static_cast<size_t>(nnz)), jc(static_cast<size_t>(nnz));
    CB3SPR(c.s, IVec(ir.data(), nnz), IVec(jc.data(), nnz));
    std::vector<Real> x(static_cast<size_t>(nvar)), hi(x), lo(x), st(x), jac(static_cast<size_t>(nnz));
    CB3VTX(c.s, RVec(x.data(), nvar), RVec(hi.data(), nvar), RVec(lo.data(), nvar), RVec(st.data(), nvar));
    for (size_t k = 0; k < x.size(); ++k) x[k] += 0.1 * Real(k + 1);
    const auto res = [&](std::vector<Real> xs) {
      std::vector<Real> f(static_cast<size_t>(neqn));
      CB3XTV(c.s, RVec(xs.data(), nvar));
      CB3RES(c.s, RVec(f.data(), neqn));
      return f;
    };
    CB3XTV(c.s, RVec(x.data(), nvar));
    CB3JAC(c.s, RVec(jac.data(), nnz));
    std::map<std::pair<Int, Int>, Real> an;
    for (Int e = 0; e < nnz; ++e) an[{ir[size_t(e)], jc[size_t(e)]}] += jac[size_t(e)];
    for (Int k = 1; k <= nvar; ++k) {
      std::vector<Real> xp = x, xm = x;
      const Real h = 1e-6 * (1.0 + std::fabs(x[size_t(k - 1)]));
      xp[size_t(k - 1)] += h, xm[size_t(k - 1)] -= h;
      const std::vector<Real> fp = res(xp), fm = res(xm);
      for (Int r = 1; r <= neqn; ++r) {
        const Real fd = (fp[size_t(r - 1)] - fm[size_t(r - 1)]) / (2 * h);
        const auto e = an.find({r, k});
        EXPECT_NEAR(e == an.end() ? 0.0 : e->second, fd, 1e-6 * (1.0 + std::fabs(fd)))
            << "component " << comp << " row " << r << " column " << k
            << (e == an.end() ? " (outside the pattern)" : "");
      }
    }
  }
}

// Rows missing on a stage (no vapour-liquid relation there): the system is not square, the
// sub-solve stops with -6 and says so in the history file; the flows are the start's.
TEST_F(Cb3, ASystemThatIsNotSquareStopsTheSubSolve) {
  Col c;
  c.f1[1] = 0;
  c.solve();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  std::string hist;
  for (const auto& l : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY))) hist += l + "\n";
  EXPECT_NE(hist.find("MATERIAL BALANCE (CB3SLV) :  SYSTEM NOT SQUARE."), std::string::npos) << hist;
  EXPECT_NE(hist.find("NUMBER OF VARIABLES =       8  NUMBER OF EQUATIONS =       7"), std::string::npos) << hist;
  EXPECT_NEAR(c.l1[Col::at(1, 2)], 0.5 * c.L1[1], 1e-15);
}

// With free water only the water component has liquid-2 flows and liquid-liquid rows; a component
// of another class is not solved and keeps the start's flows.
TEST_F(Cb3, FreeWaterKeepsOtherComponentsOutOfTheSecondLiquid) {
  Col c;
  c.s.fw = true, c.s.kw = 2;
  c.s.comp = 1;
  Int nvar = 0, neqn = 0, nnz = 0;
  CB3DIM(c.s, nvar, neqn, nnz);
  EXPECT_EQ(nvar, 6);  // l1 and v on three stages
  EXPECT_EQ(KDXR_KDXCMP.i(kdxcmp::IN2), 0);
  c.s.comp = 2;
  CB3DIM(c.s, nvar, neqn, nnz);
  EXPECT_EQ(nvar, 8);
  EXPECT_EQ(neqn, 8);
  c.cls = {0, 1};
  c.solve();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(KDXR_KDXCMP.i(kdxcmp::COMP), 1);  // the vapour-only component was not solved
}

}  // namespace
}  // namespace kdx::test
