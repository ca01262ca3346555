// Three-phase energy balance: a column whose liquids keep their splits, with zero ideal-gas
// enthalpies so that each stream's enthalpy is its departure (the two liquids with their own).
// Every stage must close its material and energy balance with the flows and duties returned, and
// the column must meet its specifications: a total condenser with distillate and reflux ratio, and
// a decanter that returns all the first liquid and a fifth of the second.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/support/param_name.h"
#include "tests/unit/insideout/harness.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

enum class Kind { TotalCondenser, Decanter };

struct Case {
  const char* label;
  Kind kind;
};

struct Emb3xColumn {
  static constexpr Int nc = 2, nstg = 6, fed = 3;
  Kind kind;
  Int nslot;
  Vec t, beta, beta2, f, cl1, dl1, cl2, dl2, cv, dv, kb, l, lp, pl1, pl2, q, pv, s, tstar, hf, v, vp, u, wd, l1d, l2d,
      l1p, l2p, llo, vlo, llo0, vlo0, vals, rhs, w, srel, rvl;
  IV lcode, vcode, nodec, nofeed, nphase, ownspl, ids, irn, icn, ikeep, irn0, icn0, iw;
  Mat x, y, alpha1, alpha2, sh, feed, alpha, x1, x2, work, h0;
  Int bound = 0;
  Real dummy = 0.0;

  explicit Emb3xColumn(Kind k)
      : kind(k),
        nslot(k == Kind::Decanter ? nstg + 1 : nstg),
        t(nslot, 350.0),
        beta(nslot, 0.6),
        beta2(nslot, 0.4),
        f(nstg),
        cl1(nslot, 2.0e6),
        dl1(nslot),
        cl2(nslot, 5.0e6),
        dl2(nslot),
        cv(nstg, 3.5e7),
        dv(nstg),
        kb(nslot, 1.0),
        l(nslot),
        lp(nslot),
        pl1(nslot, 1.0),
        pl2(nslot, 1.0),
        q(nstg),
        pv(nstg, 1.0),
        s(nstg),
        tstar(nslot, 350.0),
        hf(nstg),
        v(nstg),
        vp(nstg),
        u(nstg),
        wd(nstg),
        l1d(nstg),
        l2d(nstg),
        l1p(nstg),
        l2p(nstg),
        llo(nslot, 1e-8),
        vlo(nslot, 1e-8),
        llo0(nslot),
        vlo0(nslot),
        vals(2000),
        rhs(200),
        w(2000),
        srel(nslot),
        rvl(nslot),
        lcode(nstg),
        vcode(nstg),
        nodec(nstg, -1),
        nofeed(nstg, -1),
        nphase(nslot, 3),
        ownspl(nslot),
        ids(nc),
        irn(2000),
        icn(2000),
        ikeep(600),
        irn0(2000),
        icn0(2000),
        iw(4000),
        x(nc, nslot, 0.5),
        y(nc, nslot, 0.5),
        alpha1(nc, nslot, 1.0),
        alpha2(nc, nslot, 1.0),
        sh(nc, nslot),
        feed(nc, 1),
        alpha(nc, nslot),
        x1(nc, nslot),
        x2(nc, nslot),
        work(15, nslot),
        h0(nc, nslot) {
    fresh_store();
    TPSR_RD3X1.i(rd3x1::NC) = nc;
    TPSR_RD3X1.i(rd3x1::NSTG) = nstg;
    TPSR_RD3X1.i(rd3x1::NSTGD) = nslot;
    for (Int i = 1; i <= nc; ++i) ids(i) = i;
    nofeed(fed) = 0;
    f(fed) = 1.0;
    feed(1, 1) = feed(2, 1) = 0.5;
    hf(fed) = 0.6 * 2.0e6 + 0.4 * 5.0e6;  // a saturated two-liquid feed
    for (Int j = 1; j <= nslot; ++j) {
      x1(1, j) = 0.8, x1(2, j) = 0.2, x2(1, j) = 0.1, x2(2, j) = 0.9;
      rvl(j) = DMS_RGLOB.r(dmsw::RMISS);
    }
    for (Int j = 1; j <= nstg; ++j) {
      kb(j) = 1.0 + 0.1 * static_cast<Real>(j);
      t(j) = 340.0 + 5.0 * static_cast<Real>(j);  // the departures do not depend on it here
    }
    KDXR_RD3X2.r(14) = 0.1;
    KDXR_RD3X2.r(18) = 1e-8;
    // The relative stripping factors and the held vapour-liquid ratios live in the data store.
    Int h = 0, off = 0, len = 2 * nslot;
    DMS_ALLOCR(&len, &h, &off);
    KDXR_WUDL03.i(kdx::wudl03::SREL3) = off;
    KDXR_WUDL03.i(kdx::wudl03::RVL) = off + nslot;
    for (Int j = 0; j < nslot; ++j) DMS_PLEX[off + nslot + j - 1].r = DMS_RGLOB.r(dmsw::RMISS);
    if (k == Kind::TotalCondenser) {
      // D = 0.4 and a reflux ratio of 2.5, the distillate drawn from the stage-1 liquid.
      TPSR_RD3X1.i(16) = 2;
      KDXR_RD3X2.r(21) = 0.4;
      TPSR_RD3X1.i(9) = 11;
      KDXR_RD3X2.r(13) = 2.5;
      lcode(1) = 1;
      u(1) = 0.4;
      pl1(1) = pl2(1) = 2.5 / 3.5;
    } else {
      // A decanter on stage 1: all the first liquid and a fifth of the second return; B = 0.55.
      nodec(1) = 0;
      KDXR_RD3X2.r(2) = 1.0;
      TPSR_RD3X1.i(16) = 1;
      KDXR_RD3X2.r(21) = 0.55;
      TPSR_RD3X1.i(9) = 9;
      KDXR_RD3X2.r(13) = 1.0;
      TPSR_RD3X1.i(12) = 10;
      KDXR_RD3X2.r(17) = 0.2;
      beta(nstg + 1) = 0.3;
      beta2(nstg + 1) = 0.7;
      t(nstg + 1) = 320.0;
    }
  }

  void run() {
    EMB3X(x.view(), y.view(), t.view(), alpha1.view(), alpha2.view(), beta.view(), beta2.view(), &dummy, sh.view(),
          feed.view(), f.view(), cl1.view(), dl1.view(), cl2.view(), dl2.view(), cv.view(), dv.view(), kb.view(),
          &dummy, &dummy, &dummy, lcode.view(), vcode.view(), l.view(), lp.view(), nodec.view(), nofeed.view(),
          nphase.view(), pl1.view(), pl2.view(), q.view(), alpha.view(), pv.view(), s.view(), tstar.view(), hf.view(),
          v.view(), vp.view(), u.view(), wd.view(), x1.view(), x2.view(), &dummy, work.view(), h0.view(), vals.d.data(),
          irn.d.data(), icn.d.data(), ikeep.d.data(), irn0.d.data(), icn0.d.data(), rhs.d.data(), w.d.data(),
          iw.d.data(), ids.view(), &dummy, &dummy, l1d.view(), l2d.view(), l1p.view(), l2p.view(), ownspl.view(),
          llo.view(), vlo.view(), llo0.view(), vlo0.view(), bound, DMS_PLEX);
  }
  Int pass_slot(Int j) { return j == 1 && !on(nodec(1)) ? nstg + 1 : j; }
  // Molar departure of slot j's liquid and of its two liquids (unit molecular weights).
  Real h1(Int j) { return cl1(j); }
  Real h2(Int j) { return cl2(j); }
  Real hl(Int j) { return beta(j) * h1(j) + (1.0 - beta(j)) * h2(j); }
};

// The first and second liquid passed down from stage k, in moles and in enthalpy.
void down(Emb3xColumn& c, Int k, Real& moles, Real& heat) {
  const Int s = c.pass_slot(k);
  const Real m1 = c.pl1(k) * c.beta(s) * c.l(k), m2 = c.pl2(k) * (1.0 - c.beta(s)) * c.l(k);
  moles = m1 + m2;
  heat = m1 * c.h1(s) + m2 * c.h2(s);
}

// Stage j's material balance (moles out less in) and energy balance (out less in, scaled by the
// vapour's departure).
void stage_balances(Emb3xColumn& c, Int j, Real& material, Real& energy) {
  const Int n = c.nstg;
  Real lin = 0.0, hin = 0.0;
  if (j > 1) down(c, j - 1, lin, hin);
  const Real vin = j < n ? c.v(j + 1) : 0.0, hvin = vin * c.cv(1);
  const Real hout = c.v(j) * c.cv(1) + c.l(j) * c.hl(j);
  material = c.l(j) + c.v(j) - c.f(j) - lin - vin;
  energy = (hout - hin - hvin - c.hf(j) - c.q(j)) / 3.5e7;
}

class Balances : public ::testing::TestWithParam<Case> {};

TEST_P(Balances, EveryStageClosesItsMaterialAndEnergyBalance) {
  Emb3xColumn c(GetParam().kind);
  c.run();
  ASSERT_EQ(KDXR_RD3X4.i(2), 0);
  const Int n = c.nstg;
  for (Int j = 1; j <= n; ++j) {
    Real material = 0.0, energy = 0.0;
    stage_balances(c, j, material, energy);
    EXPECT_NEAR(material, 0.0, 1e-10) << "material, stage " << j;
    EXPECT_NEAR(energy, 0.0, 1e-10) << "energy, stage " << j;
  }
  // Stripping factors from the flows, and the passed liquid of both phases.
  for (Int j = 2; j < n; ++j) EXPECT_NEAR(c.s(j), c.kb(j) * c.v(j) / c.l(j), 1e-12);
  if (c.kind == Kind::TotalCondenser) {
    EXPECT_NEAR(KDXR_RD3X2.r(4), 0.4, 1e-12);        // D
    EXPECT_NEAR(KDXR_RD3X2.r(6), 2.5 * 0.4, 1e-12);  // the reflux
    EXPECT_NEAR(KDXR_RD3X2.r(3), 2.5, 1e-12);        // the reflux ratio
    EXPECT_NEAR(c.l(n), 0.6, 1e-12);                 // the bottoms
    EXPECT_EQ(c.v(1), 0.0);                          // no vapour distillate
    EXPECT_NEAR(c.pl1(1), 1.0 - 0.4 / c.l(1), 1e-12);
  } else {
    const Int d = n + 1;
    const Real l1 = c.l(1);
    EXPECT_NEAR(c.l(n), 0.55, 1e-12);
    EXPECT_NEAR(KDXR_RD3X2.r(4), 0.45, 1e-12);  // the aqueous draw of the decanter
    // All the first liquid and a fifth of the second return as reflux.
    EXPECT_NEAR(KDXR_RD3X2.r(6), c.beta(d) * l1 + 0.2 * (1.0 - c.beta(d)) * l1, 1e-12);
    EXPECT_NEAR(c.pl1(1), 1.0, 1e-12);
    EXPECT_NEAR(c.pl2(1), 0.2, 1e-12);
  }
  // The boil-up and condenser duties close the whole column's energy balance.
  Real dist = 0.0, hdist = 0.0;
  {
    const Int s = c.pass_slot(1);
    const Real m1 = (1.0 - c.pl1(1)) * c.beta(s) * c.l(1), m2 = (1.0 - c.pl2(1)) * (1.0 - c.beta(s)) * c.l(1);
    dist = m1 + m2;
    hdist = m1 * c.h1(s) + m2 * c.h2(s);
  }
  EXPECT_NEAR(dist + c.l(n), 1.0, 1e-10);
  // A decanter splits the stage-1 liquid anew at its own temperature: the heat that takes is its
  // duty, and with it the column's energy balance closes.
  Real qdec = 0.0;
  if (c.kind == Kind::Decanter) {
    Real moles = 0.0, heat = 0.0;
    down(c, 1, moles, heat);
    qdec = heat + hdist - c.l(1) * c.hl(1);
  }
  EXPECT_NEAR((c.hf(c.fed) + c.q(1) + c.q(n) + qdec - hdist - c.l(n) * c.hl(n)) / 3.5e7, 0.0, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Columns, Balances,
                         ::testing::Values(Case{"TotalCondenser", Kind::TotalCondenser},
                                           Case{"Decanter", Kind::Decanter}),
                         kdx::test::named_by([](const Case& c) { return std::string(c.label); }));

// Once the outer loop runs, a decanter reflux fraction computed above 1 moves a fifth of the way
// from its last value towards 1, one below 0 keeps 80 % of its last value; before, they are clamped.
TEST(Emb3xReflux, FractionsOutsideZeroOneAreDampedOrClamped) {
  struct Row {
    Int outer;
    Real spec, last, expect;
  };
  for (const Row r : {Row{1, 1.5, 0.5, 0.6}, Row{1, -0.2, 0.5, 0.4}, Row{0, 1.5, 0.5, 1.0}, Row{0, -0.2, 0.5, 0.0}}) {
    Emb3xColumn c(Kind::Decanter);
    // The aqueous reflux is fixed by the second specification; the stored value stands for it.
    KDXR_RD3X2.r(17) = r.spec;
    KDXR_RD3X5.r(2) = r.last;
    UU_KDXRC1.i(kdx::uurc1::OUTER) = r.outer;
    c.run();
    ASSERT_EQ(KDXR_RD3X4.i(2), 0);
    EXPECT_NEAR(c.pl2(1), r.expect, 1e-12) << r.outer << " " << r.spec;
    EXPECT_EQ(KDXR_RD3X4.i(5), r.outer >= 1 ? -1 : 0);
  }
}

// A stage held at a vapour-to-liquid ratio: the ratio takes the place of its energy balance, so
// its vapour is that ratio times its liquid (and its stripping factor Kb times the ratio) while
// every stage keeps its material balance, the others their energy balances, and the column its
// distillate and reflux ratio; the held stage's heat is what the ratio leaves it.
TEST(Emb3xHeldRatio, AHeldStageLeavesItsRatioInPlaceOfItsEnergyBalance) {
  Emb3xColumn free(Kind::TotalCondenser);
  free.run();
  ASSERT_EQ(KDXR_RD3X4.i(2), 0);
  const Int held = 4;
  const Real ratio = 1.5 * free.v(held) / free.l(held);
  Emb3xColumn c(Kind::TotalCondenser);
  DMS_PLEX[KDXR_WUDL03.i(kdx::wudl03::RVL) + held - 2].r = ratio;  // the store counts from 1
  c.run();
  ASSERT_EQ(KDXR_RD3X4.i(2), 0);
  EXPECT_NEAR(c.v(held), ratio * c.l(held), 1e-12);
  EXPECT_NEAR(c.s(held), c.kb(held) * ratio, 1e-12);
  for (Int j = 1; j <= c.nstg; ++j) {
    Real material = 0.0, energy = 0.0;
    stage_balances(c, j, material, energy);
    EXPECT_NEAR(material, 0.0, 1e-10) << "material, stage " << j;
    if (j == held) EXPECT_GT(std::fabs(energy), 1e-3) << "energy, stage " << j;
    else EXPECT_NEAR(energy, 0.0, 1e-10) << "energy, stage " << j;
  }
  EXPECT_NEAR(KDXR_RD3X2.r(4), 0.4, 1e-12);  // D
  EXPECT_NEAR(KDXR_RD3X2.r(3), 2.5, 1e-12);  // the reflux ratio
}

// A flow that reaches its moving lower bound halves the bound for the next call and says so.
TEST(Emb3xBounds, AFlowOnItsBoundHalvesIt) {
  Emb3xColumn c(Kind::TotalCondenser);
  c.llo(2) = 50.0;  // far above the liquid the balances give
  c.run();
  EXPECT_EQ(c.l(2), 50.0);
  EXPECT_EQ(c.llo(2), 25.0);
  EXPECT_EQ(c.llo0(2), 50.0);
  EXPECT_EQ(c.bound, 1);
}

}  // namespace
