// The reversible sump flow in the three-phase Newton system: which bottoms create the net-flow
// unknown and its rows, what a sump half's liquids give up of their closing draw rows, the rows'
// physics (the draws between the halves against the net flow), their Jacobian against central
// differences, the shared pieces (the routines the other Newton systems call) agreeing
// with the walk, and a half that cannot carry the flow stopping the dimensions with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"
#include "src/shared/rvflow.h"
#include "tests/support/messages.h"
#include "tests/unit/newton3p/state3.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;
namespace rv = rvflow;
constexpr Real kFree = Column3::kFree;

// Five stages, stage 4 the cold half of the sump and stage 5 the hot half; with two liquids both
// halves carry both. The cold half sends its liquid on (destination 0 standing for the reboiler)
// and to the hot half; the hot half has the bottom product and its draw back. Only material rows
// (no equilibrium or energy rows), so the whole system can be evaluated without property models.
Column3 sump(Int bottom, bool two_liquids, Int form = 1) {
  Column3 c = Column3::plain("divided sump", 5, 2);
  c.bottom = bottom, c.form = form, c.three = two_liquids;
  c.d1[3] = {{0, kFree}, {5, kFree}};
  c.d1[4] = {{0, kFree}, {4, kFree}};
  if (two_liquids)
    for (size_t j : {size_t(3), size_t(4)}) {
      c.l2[j] = 1;
      c.d2[j] = {{0, kFree}, {j == 3 ? 5 : 4, kFree}};
    }
  for (auto* a : {&c.eq1, &c.eq2}) std::fill(a->begin(), a->end(), 0);
  std::fill(c.dc.begin(), c.dc.end(), -5);
  c.cc = 1;
  return c;
}

struct Walked {
  Column3 c;
  std::unique_ptr<rd3::Layout> lay;
  Catalogue cat;
  explicit Walked(Column3 col) : c(std::move(col)) {
    c.build();
    lay = std::make_unique<rd3::Layout>(c.sh, c.ls);
    lay->variables(cat);
    cat.in_rows = true;
    lay->equations(cat);
  }
  Int rows(K k) const {
    return Int(std::count_if(cat.rows.begin(), cat.rows.end(), [&](const Item& r) { return r.kind == k; }));
  }
  Int vars(K k) const {
    return Int(std::count_if(cat.vars.begin(), cat.vars.end(), [&](const Item& v) { return v.kind == k; }));
  }
  bool sum_row(Int j, int ph) const {
    return std::any_of(cat.rows.begin(), cat.rows.end(),
                       [&](const Item& r) { return r.kind == K::DRAWSUM && r.j == j && r.a == ph; });
  }
  const std::vector<Int>& cols(K k) const {
    for (size_t r = 0; r < cat.rows.size(); ++r)
      if (cat.rows[r].kind == k) return cat.cols[r];
    static const std::vector<Int> none;
    return none;
  }
};

class SumpFlow : public ::testing::Test {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

// Only a divided sump (codes 3 and 6) has the flow; other bottoms leave no trace in the system.
TEST_F(SumpFlow, OnlyADividedSumpCarriesTheNetFlow) {
  for (Int code : {0, 1, 2, 4, 5, 3, 6}) {
    SCOPED_TRACE("bottom code " + std::to_string(code));
    Walked w(sump(code, false));
    const bool divided = code == 3 || code == 6;
    Int nvar = 0, neqn = 0, nnz = 0;
    for (int k = 2; k <= 16; ++k) KDXR_RVFLOW.i(k) = 77;
    EXPECT_EQ(rd3::RD3DIM(*w.lay, nvar, neqn, nnz, IVec(), IVec()), 0) << message_text();
    EXPECT_EQ(w.vars(K::NETLF), divided ? 1 : 0);
    EXPECT_EQ(w.rows(K::RVF_FWD) + w.rows(K::RVF_BACK), divided ? 2 : 0);
    EXPECT_EQ(w.rows(K::LSDRBAL_RVF), 0);  // one liquid: nothing to link
    // The hot half's draw back is no longer closed by a sum row (its product row fixes the other
    // entry): the balances fix it. The cold half's two free entries keep their sum row.
    EXPECT_EQ(w.sum_row(5, 1), !divided);
    EXPECT_TRUE(w.sum_row(4, 1));
    EXPECT_EQ(KDXR_RVFLOW.i(rv::COLD), divided ? 4 : 0);
    EXPECT_EQ(KDXR_RVFLOW.i(rv::HOT), divided ? 5 : 0);
    for (int k : {rv::C2FLOW, rv::H2FLOW}) EXPECT_EQ(KDXR_RVFLOW.i(k), 0);
    if (!divided) {
      for (int k = 2; k <= 16; ++k) EXPECT_EQ(KDXR_RVFLOW.i(k), 0) << "word " << k;
      continue;
    }
    // F right after the item blocks; each balance row: the half's liquid-1 flows, its draw to the
    // other half, F.
    const Int pos = w.lay->positions().start[size_t(w.c.nitem() + 1)];
    EXPECT_EQ(KDXR_RVFLOW.i(rv::POS), pos);
    EXPECT_EQ(w.cat.vars[size_t(pos - 1)].kind, K::NETLF);
    const std::vector<Int>& fwd = w.cols(K::RVF_FWD);
    ASSERT_EQ(fwd.size(), size_t(w.c.sh.ncl1 + 2));
    EXPECT_EQ(fwd.back(), pos);
    EXPECT_EQ(fwd[size_t(w.c.sh.ncl1)], w.lay->D1(4) + 1);  // the cold half's second liquid-1 entry
    EXPECT_EQ(w.cols(K::RVF_BACK)[size_t(w.c.sh.ncl1)], w.lay->D1(5) + 1);
  }
}

// Two liquids on both halves: each half links its two draws to the other half and gives up one
// closing row of each liquid; the balances carry both liquids' flows; names as the system has them.
TEST_F(SumpFlow, TwoLiquidsOnBothHalvesAreLinkedAndNamed) {
  for (Int form : {1, 2}) {
    SCOPED_TRACE("formulation " + std::to_string(form));
    Walked w(sump(3, true, form));
    EXPECT_EQ(w.rows(K::LSDRBAL_RVF), 2);
    const Walked plain(sump(0, true, form));
    EXPECT_TRUE(plain.sum_row(4, 1) && plain.sum_row(4, 2) && plain.sum_row(5, 1) && plain.sum_row(5, 2));
    // Two free entries a list keep their sum row after giving one up; the hot half's liquid 1,
    // whose product row fixed one entry, loses it.
    EXPECT_TRUE(w.sum_row(4, 1) && w.sum_row(4, 2) && w.sum_row(5, 2));
    EXPECT_FALSE(w.sum_row(5, 1));
    const Int n1 = form >= 2 ? 1 : w.c.sh.ncl1, n2 = form >= 2 ? 1 : w.c.sh.ncl2;
    EXPECT_EQ(w.cols(K::RVF_FWD).size(), size_t(n1 + 1 + n2 + 1 + 1));
    EXPECT_EQ(w.cat.rows.size(), plain.cat.rows.size() - 1 + 2 + 2);
    EXPECT_EQ(w.cat.vars.size(), plain.cat.vars.size() + 1);
    // With totals carried the flow columns are the liquids' total-flow unknowns.
    if (form >= 2) {
      EXPECT_EQ(w.cat.vars[size_t(w.cols(K::RVF_FWD)[0] - 1)].kind, K::TLQ1);
      EXPECT_EQ(w.cat.vars[size_t(w.cols(K::RVF_FWD)[2] - 1)].kind, K::TLQ2);
    }
    const rd3::Namer nm(*w.lay);
    EXPECT_EQ(nm.var({K::NETLF}).substr(nm.var({K::NETLF}).find(".BLK.")), ".BLK.NET_LIQ_FLOW_4_5");
    EXPECT_NE(nm.eqn({K::RVF_FWD}).find(".BLK.LIQ_FLOW_FORWARD_BALANCE"), std::string::npos);
    EXPECT_NE(nm.eqn({K::LSDRBAL_RVF, 5}).find("LSDRBAL_RVF_"), std::string::npos);
  }
}

// A half whose liquid has no draw to the other half cannot carry the flow: the dimensions stop
// with a message naming it, and the record keeps no position for that liquid.
TEST_F(SumpFlow, AHalfWithoutADrawToTheOtherHalfStopsTheDimensions) {
  Column3 c = sump(3, true);
  c.d2[4] = {{0, kFree}};
  Walked w(c);
  Int nvar = 0, neqn = 0, nnz = 0;
  EXPECT_EQ(rd3::RD3DIM(*w.lay, nvar, neqn, nnz, IVec(), IVec()), 1);
  EXPECT_NE(message_text().find("the hot sump's liquid 2 has no draw to the cold sump"), std::string::npos)
      << message_text();
  EXPECT_EQ(KDXR_RVFLOW.i(rv::H2FLOW), 0);
  EXPECT_EQ(KDXR_RVFLOW.i(rv::H2FRAC), 0);
  EXPECT_EQ(w.rows(K::LSDRBAL_RVF), 1);  // the cold half still links its two liquids
}

// The state of a sump column packed into x, and its rows evaluated through unpacking.
struct Fixture {
  Walked w;
  std::unique_ptr<Owned> o;
  std::unique_ptr<rd3::ColumnValues> val;
  rd3::Settings se;
  Packed p;
  std::vector<Real> sd(size_t n) { return std::vector<Real>(n, 0.0); }
  std::vector<Real> sd1, sd2, sdv;
  std::vector<Int> b;
  Fixture(Column3 c, Int code) : w(std::move(c)) {
    o = std::make_unique<Owned>(w.c);
    // The equation-oriented form takes the draw fractions as they stand (no renormalisation), so
    // differences of the rows are their partial derivatives.
    se = settings(code, true);
    se.f0 = 2.0;
    const size_t n = size_t(w.c.nitem());
    sd1 = sd(n), sd2 = sd(n), sdv = sd(n), b.assign(n, 0);
    sd1[0] = 0.7, sd1[4] = 1.3, sdv[0] = 0.9;
    const auto v = [&](std::vector<Real>& a) { return RVec(a.data(), Int(n)); };
    o->st.sd1 = v(sd1), o->st.sd2 = v(sd2), o->st.sdv = v(sdv);
    o->st.b1 = o->st.b2 = o->st.bv = IVec(b.data(), Int(n));
    val = std::make_unique<rd3::ColumnValues>(*w.lay, o->st, se);
    repack();
  }
  void repack() {
    Int status = -1;
    p = pack(*w.lay, *val, status);
    EXPECT_EQ(status, 0) << message_text();
  }
  Int at(K k) const {
    for (size_t r = 0; r < w.cat.rows.size(); ++r)
      if (w.cat.rows[r].kind == k) return Int(r);
    return -1;
  }
  Int fpos() const { return find(p, K::NETLF, 0); }
  std::vector<Real> rows_at(std::vector<Real> x) {
    Int s = 0;
    rd3::RD3XTV(*w.lay, *val, RVec(x.data(), Int(x.size())), Int(x.size()), s);
    rd3::Rows r(*w.lay, o->st, se, RVec(x.data(), Int(x.size())), false);
    w.lay->equations(r);
    r.end();
    return r.f;
  }
  rd3::Rows jacobian(std::vector<Real>& x) {
    Int s = 0;
    rd3::RD3XTV(*w.lay, *val, RVec(x.data(), Int(x.size())), Int(x.size()), s);
    rd3::Rows an(*w.lay, o->st, se, RVec(x.data(), Int(x.size())), true);
    w.lay->equations(an);
    an.end();
    return an;
  }
};

// Packing takes F as the cold half's draw to the hot half less the hot half's draw back; the
// balance rows then hold. With nothing coming back, F is the cold half's draw itself, and a
// larger F leaves the forward row short by the difference while the backward row still holds.
TEST_F(SumpFlow, TheBalancesHoldWhenTheNetFlowIsWhatTheDrawsCarry) {
  Fixture fx(sump(3, true), 0);
  const auto& f1 = fx.o->f1;
  const auto& f2 = fx.o->f2;
  const Real cold = f1[size_t(fx.w.c.dp1[3])] * fx.o->L1[3] + f2[size_t(fx.w.c.dp2[3])] * fx.o->L2[3];
  const Real hot = f1[size_t(fx.w.c.dp1[4])] * fx.o->L1[4] + f2[size_t(fx.w.c.dp2[4])] * fx.o->L2[4];
  ASSERT_GT(cold, 0.1);
  ASSERT_GT(hot, 0.1);
  EXPECT_NEAR(fx.p.x[size_t(fx.fpos())], cold - hot, 1e-12);
  EXPECT_NEAR(KDXR_RVFLOW.r(rv::F), cold - hot, 1e-12);
  EXPECT_NEAR(fx.p.u[size_t(fx.fpos())], 1000.0 * std::max(cold, hot), 1e-9);
  // Nothing comes back from the hot half.
  fx.o->f1[size_t(fx.w.c.dp1[4])] = 0.0, fx.o->f2[size_t(fx.w.c.dp2[4])] = 0.0;
  fx.o->f1[size_t(fx.w.c.dp1[4] - 1)] = 1.0, fx.o->f2[size_t(fx.w.c.dp2[4] - 1)] = 1.0;
  fx.repack();
  std::vector<Real> x = fx.p.x;
  EXPECT_NEAR(x[size_t(fx.fpos())], cold, 1e-12);
  std::vector<Real> f = fx.rows_at(x);
  EXPECT_NEAR(f[size_t(fx.at(K::RVF_FWD))], 0.0, 1e-12);
  EXPECT_NEAR(f[size_t(fx.at(K::RVF_BACK))], 0.0, 1e-12);
  x[size_t(fx.fpos())] = cold + 0.5;
  f = fx.rows_at(x);
  EXPECT_NEAR(f[size_t(fx.at(K::RVF_FWD))], -0.5 / fx.se.f0, 1e-12);
  EXPECT_NEAR(f[size_t(fx.at(K::RVF_BACK))], 0.0, 1e-12);
  // Flow the other way: the backward row asks the hot half for it.
  x[size_t(fx.fpos())] = -0.25;
  f = fx.rows_at(x);
  EXPECT_NEAR(f[size_t(fx.at(K::RVF_FWD))], cold / fx.se.f0, 1e-12);
  EXPECT_NEAR(f[size_t(fx.at(K::RVF_BACK))], -0.25 / fx.se.f0, 1e-12);
  // The linking rows compare the two liquids' fractions to the other half.
  const Int link = fx.at(K::LSDRBAL_RVF);
  EXPECT_NEAR(f[size_t(link)], fx.o->f1[size_t(fx.w.c.dp1[3])] - fx.o->f2[size_t(fx.w.c.dp2[3])], 1e-12);
}

// Every entry of the sump rows against central differences, under each flow transform, with and
// without totals carried, for flow both ways; at F = 0 the net-flow entries are the mean slopes.
TEST_F(SumpFlow, JacobianMatchesCentralDifferences) {
  for (Int form : {1, 2})
    for (Int code : {0, 1, 2})
      for (Real F : {0.8, -0.6}) {
        Column3::clear_records();
        const std::string label =
            "form " + std::to_string(form) + " transform " + std::to_string(code) + " F " + std::to_string(F) + ": ";
        Fixture fx(sump(3, true, form), code);
        std::vector<Real> x = fx.p.x;
        x[size_t(fx.fpos())] = F;
        rd3::Rows an = fx.jacobian(x);
        EXPECT_TRUE(an.stray.empty()) << label << an.stray;
        const auto sumprow = [&](K k) { return k == K::RVF_FWD || k == K::RVF_BACK || k == K::LSDRBAL_RVF; };
        expect_central_differences(
            fx.w.cat, an.values, fx.w.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows_at(xs); },
            [&](size_t r, size_t) { return sumprow(fx.w.cat.rows[r].kind); }, 1.0e-6, label);
      }
  Fixture fx(sump(3, true), 0);
  std::vector<Real> x = fx.p.x;
  x[size_t(fx.fpos())] = 0.0;
  rd3::Rows an = fx.jacobian(x);
  Int q = 0;
  for (size_t r = 0; r < fx.w.cat.rows.size(); ++r) {
    for (size_t e = 0; e < fx.w.cat.cols[r].size(); ++e, ++q) {
      if (fx.w.cat.cols[r][e] != fx.fpos() + 1) continue;
      if (fx.w.cat.rows[r].kind == K::RVF_FWD) {
        EXPECT_EQ(an.values[size_t(q)], -0.5 / fx.se.f0);
      }
      if (fx.w.cat.rows[r].kind == K::RVF_BACK) {
        EXPECT_EQ(an.values[size_t(q)], 0.5 / fx.se.f0);
      }
    }
  }
}

// The pieces the other Newton systems call read the record the dimensions left and give the
// walk's rows: the same pattern, the same Jacobian values, the same residuals and counts.
TEST_F(SumpFlow, SharedPiecesAgreeWithTheWalk) {
  for (Int form : {1, 2})
    for (Int code : {0, 1, 2}) {
      Column3::clear_records();
      SCOPED_TRACE("form " + std::to_string(form) + " transform " + std::to_string(code));
      Fixture fx(sump(3, true, form), code);
      const Column3& c = fx.w.c;
      Int nvar = 0, neqn = 0, nnz = 0;
      ASSERT_EQ(rd3::RD3DIM(*fx.w.lay, nvar, neqn, nnz, IVec(), IVec()), 0) << message_text();
      UU_KDXC17.i(kdxc17::BOTTOM) = 3;
      TPSR_RD3X1.i(rd3x1::NSTG) = c.nstg, TPSR_RD3X1.i(rd3x1::NSTGD) = c.nstg;
      KDXR_RDRFRM.i(rdrfrm::KFORM) = form, KDXR_RDREA6.i(rdrea6::NCLIQ) = c.sh.ncl1, KDXR_RDR3X2.i(4) = c.sh.ncl2;
      KDXR_RDR3X2.i(1) = KDXR_RDR3X2.i(2) = code;
      DU_RDREA4.r(3) = fx.se.f0;
      std::vector<Real> x = fx.p.x;
      x[size_t(fx.fpos())] = 0.4;
      KDXR_RVFLOW.r(rv::F) = 0.4;
      rd3::Rows an = fx.jacobian(x);
      const Int fwd = fx.at(K::RVF_FWD);
      Int q0 = 0;
      for (Int r = 0; r < fwd; ++r) q0 += Int(fx.w.cat.cols[size_t(r)].size());
      const size_t n = fx.w.cat.cols[size_t(fwd)].size() + fx.w.cat.cols[size_t(fwd + 1)].size();
      // Pattern and counts.
      std::vector<Int> ir(n + 1, 0), jc(n + 1, 0);
      Int row = 10, pos = 0, neq = 0, nz = 0;
      RVFSP2(nullptr, IVec(), row, pos, IVec(ir.data(), Int(n)), IVec(jc.data(), Int(n)));
      RVFDM2(neq, nz);
      EXPECT_EQ(row, 12);
      EXPECT_EQ(pos, Int(n));
      EXPECT_EQ(neq, 2);
      EXPECT_EQ(nz, Int(n));
      for (size_t k = 0; k < n; ++k) {
        const size_t r = k < fx.w.cat.cols[size_t(fwd)].size() ? 0 : 1;
        const size_t e = r == 0 ? k : k - fx.w.cat.cols[size_t(fwd)].size();
        EXPECT_EQ(ir[k], 11 + Int(r));
        EXPECT_EQ(jc[k], fx.w.cat.cols[size_t(fwd) + r][e]);
      }
      // Jacobian values, from the state unpacking left.
      std::vector<Real> jac(n, 0.0);
      rd3::State& s = fx.o->st;
      row = 0, pos = 0;
      RVFJC2(c.nc, IVec(const_cast<Int*>(c.cls.data()), c.nc), s.L1, s.L2, s.l1, s.l2, s.f1, s.f2,
             RVec(x.data(), Int(x.size())), row, pos, RVec(jac.data(), Int(n)));
      for (size_t k = 0; k < n; ++k) EXPECT_NEAR(jac[k], an.values[size_t(q0) + k], 1e-12) << "entry " << k;
      // Residuals.
      std::vector<Real> res(2, 0.0);
      const std::vector<Real> f = fx.rows_at(x);
      row = 0;
      RVFRS2(s.L1, s.L2, s.f1, s.f2, row, RVec(res.data(), 2));
      EXPECT_NEAR(res[0], f[size_t(fwd)], 1e-12);
      EXPECT_NEAR(res[1], f[size_t(fwd + 1)], 1e-12);
      // The linking pieces on the hot half: one row, +1 and -1 on its two draws to the cold half.
      Int rows1 = 2, rows2 = 2, ne = 0, nzz = 0;
      RVFDM1(5, ne, nzz, rows1, rows2);
      EXPECT_EQ(ne, 1);
      EXPECT_EQ(nzz, 2);
      EXPECT_EQ(rows1, 1);
      EXPECT_EQ(rows2, 1);
      std::vector<Int> lr(2), lc(2);
      Int nrow = 0, lp = 0;
      RVFSP1(5, nrow, lp, IVec(lr.data(), 2), IVec(lc.data(), 2), rows1, rows2);
      EXPECT_EQ(lc[0], fx.w.lay->D1(5) + 1);
      EXPECT_EQ(lc[1], fx.w.lay->D2(5) + 1);
      rows1 = rows2 = 3, ne = 0;
      RVFDM1(2, ne, nzz, rows1, rows2);  // not a sump stage: nothing
      EXPECT_EQ(ne, 0);
      EXPECT_EQ(rows1, 3);
    }
}

// The energy-balance layout: one flow per present phase, then the draw fractions; its balance rows
// hold one flow column per liquid. The net flow after a solve: cold minus hot draw, missing for a
// bottom without a divided sump.
TEST_F(SumpFlow, EnergyBalanceLayoutAndNetFlowAfterASolve) {
  Column3 c = sump(3, true);
  c.build();
  UU_KDXC17.i(kdxc17::BOTTOM) = 3;
  TPSR_RD3X1.i(rd3x1::NSTG) = 5, TPSR_RD3X1.i(rd3x1::NSTGD) = 5;
  PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 1;
  // Item blocks: flows of the present phases (L1, L2, V), then their draw fractions.
  std::vector<Int> wst(7);
  wst[0] = 1;
  for (Int m = 1; m <= 5; ++m) {
    const size_t s = size_t(m - 1);
    const Int n1 = c.dp1[s + 1] - c.dp1[s], n2 = c.dp2[s + 1] - c.dp2[s], nv = c.dpv[s + 1] - c.dpv[s];
    wst[s + 1] = wst[s] + (c.l1[s] ? 1 + n1 : 0) + (c.l2[s] ? 1 + n2 : 0) + (c.v[s] ? 1 + nv : 0);
  }
  Int nvar = wst[5] - 1;
  const Int before = nvar;
  auto iv = [](std::vector<Int>& a) { return IVec(a.data(), Int(a.size())); };
  ASSERT_EQ(
      EB3_RVF_SETUP(iv(wst), iv(c.dp1), iv(c.dp2), iv(c.dpv), iv(c.dd1), iv(c.dd2), iv(c.l1), iv(c.l2), iv(c.v), nvar),
      0);
  EXPECT_EQ(nvar, before + 1);
  EXPECT_EQ(KDXR_RVFLOW.i(rv::POS), before + 1);
  EXPECT_EQ(KDXR_RVFLOW.i(rv::C1FLOW), wst[3]);
  EXPECT_EQ(KDXR_RVFLOW.i(rv::C2FLOW), wst[3] + 1);
  EXPECT_EQ(KDXR_RVFLOW.i(rv::C1FRAC), wst[3] + 3 + 1);      // after L1, L2, V: the second L1 entry
  EXPECT_EQ(KDXR_RVFLOW.i(rv::H2FRAC), wst[4] + 3 + 2 + 1);  // past the two L1 entries
  Int neq = 0, nnz = 0;
  RVFEB4(neq, nnz);
  EXPECT_EQ(neq, 2);
  EXPECT_EQ(nnz, 10);

  Owned o(c);
  std::vector<Real> realv(220, 0.0);
  std::vector<Real> x(size_t(c.nc * c.nitem()), 0.5);
  std::vector<Int> comps = {1, 2};
  const auto call = [&] {
    RVFSLN(iv(c.dp1), iv(c.dp2), iv(c.dd1), iv(c.dd2), o.st.f1, o.st.f2, o.st.L1, o.st.L2, c.nc, iv(comps),
           RMat(x.data(), c.nc, c.nitem()), RVec(realv.data(), 220));
  };
  call();
  const Real cold = o.f1[size_t(c.dp1[3])] * o.L1[3] + o.f2[size_t(c.dp2[3])] * o.L2[3];
  const Real hot = o.f1[size_t(c.dp1[4])] * o.L1[4] + o.f2[size_t(c.dp2[4])] * o.L2[4];
  EXPECT_NEAR(realv[212], cold - hot, 1e-12);
  UU_KDXC17.i(kdxc17::BOTTOM) = 1;
  call();
  EXPECT_EQ(realv[212], DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(realv[213], DMS_RGLOB.r(dmsw::RMISS));
}

}  // namespace
}  // namespace kdx::test
