// Results of a two-phase column solved as a network of positions: a converged column given a
// liquid pumparound, drawn from one stage, cooled and returned to the stage below, with a heater
// on that stage that puts the cooler's heat back, so that every stage balance still holds. The
// products, the pumparound's outlets, the result words and the flow profiles must read the ends
// and the pumparound at the positions that stand for them and close the column's balances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/weights.h"
#include "tests/support/records.h"
#include "tests/unit/results/results_fixture.h"

namespace kdx {
namespace {

using restest::ResultsColumn;

constexpr Int kNwDraw = 3;        // pumparound draw stage; it returns to the stage below
constexpr Real kNwCooling = 15.0;  // K below the draw stage's temperature at the return

class NetworkResults : public ::testing::Test {
 protected:
  void SetUp() override {
    iotest::ColumnSpec s;
    s.comps = {"BENZENE", "TOLUENE"};
    s.z = {0.5, 0.5};
    std::string err;
    ASSERT_TRUE(r.build(s, err)) << err;
    ASSERT_EQ(r.col.solve(), 0) << r.col.transcript();
    n = r.n();
    nc = r.nc();
    q = n + 1;
    fpa = 0.3 * r.col.l[kNwDraw - 1];
    network();
    pumparound_records();
    // Outlets: distillate, bottoms, the pumparound at its return and at its draw, the liquid and
    // the vapour a pseudo-product takes from the draw stage; heat: condenser, reboiler, the
    // heater below the draw, the pumparound's cooler.
    r.outlets_at({{1, 0}, {n, 0}, {r.imiss(), 0}, {r.imiss(), 0}, {r.imiss(), 0}, {r.imiss(), 0}},
                 {1, n, kNwDraw + 1, r.imiss()});
    for (Int k : {3, 4}) r.ent(1008, k) = 1;
    r.ent(1009, 3) = 1;
    r.ent(1009, 4) = 0;
    for (Int k : {5, 6}) {
      r.ent(1003, k) = kNwDraw;
      r.ent(1004, k) = k == 5 ? 0 : 1;
      r.ent(1009, k) = 1;
    }
    r.ent(817, 1) = 10;
    publish();
    UU_KDXRC1.i(uurc1::STATUS) = 0;
    r.run(nw);
  }

  // The pumparound's records stay behind for no later test.
  void TearDown() override { test::reset_records(); }

  Real hl(Real t, Int j) {
    std::vector<Real> x(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) x[static_cast<size_t>(i - 1)] = r.col.xm(i, j);
    Real h = 0, dummy = 0;
    Int one = 1, st = 0, n0 = nc;
    PPMON_ENTHL(&t, &r.col.p[static_cast<size_t>(j - 1)], x.data(), &n0, r.idx.data(), r.opt.data(),
                &UU_KDXRC1.i(uurc1::PLEVEL), &UU_KDXRC1.i(10), &one, &h, &dummy, &st);
    return h;
  }

  // The converged stages as positions 1..n and the pumparound as position n + 1: each stage's
  // liquid leaves whole (draw, what passes on, the pumparound's share) and so does its vapour.
  void network() {
    const auto at = [](const std::vector<Real>& a, Int j) { return a[static_cast<size_t>(j - 1)]; };
    const size_t np = static_cast<size_t>(q);
    nw.t = r.col.t;
    nw.p = r.col.p;
    nw.x = r.col.x;
    nw.y = r.col.y;
    nw.t.push_back(at(r.col.t, kNwDraw) - kNwCooling);
    nw.p.push_back(at(r.col.p, kNwDraw));
    for (Int i = 1; i <= nc; ++i) {
      nw.x.push_back(r.col.xm(i, kNwDraw));
      nw.y.push_back(r.col.ym(i, kNwDraw));
    }
    nw.l.assign(np, 0.0);
    nw.v = nw.w = nw.u = nw.u1 = nw.l1 = nw.l1n = nw.vn = nw.l;
    for (Int j = 1; j <= n; ++j) {
      const size_t k = static_cast<size_t>(j - 1);
      const Real down = j < n ? at(r.col.l, j) : 0.0;
      nw.u[k] = nw.u1[k] = at(r.col.wl, j);
      nw.w[k] = at(r.col.wv, j);
      nw.l1n[k] = j == kNwDraw ? down - fpa : down;
      nw.l[k] = nw.l1[k] = nw.u[k] + down;
      nw.vn[k] = j > 1 ? at(r.col.v, j) : 0.0;
      nw.v[k] = nw.vn[k] + nw.w[k];
    }
    nw.l[np - 1] = nw.l1[np - 1] = fpa;
    // The cooler's duty, and the heater that gives it back to the stage the pumparound returns to.
    qpa = fpa * (hl(nw.t[np - 1], kNwDraw) - hl(at(r.col.t, kNwDraw), kNwDraw));
    r.col.q[static_cast<size_t>(kNwDraw)] = -qpa;
  }

  void pumparound_records() {
    TPSR_RDR3X1.i(rdr3x1::NPA) = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 1;
    TPSR_RD3X1.i(rd3x1::NSTGD) = n;
    TPSR_RD3X1.i(rd3x1::NENTRY) = q;
    KDXR_RDR3X6.i(1) = 1;
    KDXR_RDR3X6.i(3) = n;
    r.list(802, 1);
    r.list(805, 1);
    r.list(816, 1);
    r.list(817, 1);
    r.ent(802, 1) = kNwDraw;
    r.ent(805, 1) = 0;
    KDXR_RDINDX.i(35) = r.iv(802);
    KDXR_RDINDX.i(47) = r.iv(805);
    for (Int w : {107, 108, 109, 112, 113}) r.section(w, q);
    for (Int w : {1032, 1034, 1035, 1036, 1037, 1038, 1039}) r.section(w, 1);
    for (Int w : {839, 840}) r.section(w, q);
  }

  // The position profiles the run driver keeps in REALV, the pumparound's included.
  void publish() {
    r.publish();
    for (Int j = 1; j <= q; ++j) {
      const size_t k = static_cast<size_t>(j - 1);
      r.sec(107, j) = nw.t[k];
      r.sec(108, j) = nw.p[k];
      r.sec(109, j) = nw.l[k];
      r.sec(112, j) = nw.v[k];
      r.sec(113, j) = j <= n ? r.col.q[k] : qpa;
    }
    KDXR_RDINDX.i(rdindx::X) = r.iv(123);
    KDXR_RDINDX.i(rdindx::Y) = r.iv(126);
  }

  // Enthalpy flow of material outlet k, W.
  Real hflow(Int k) { return r.sv(k, nc + 1) * r.sv(k, nc + 9) * r.sv(k, nc + 4); }

  ResultsColumn r;
  ResultsColumn::Network nw;
  Int n = 0, nc = 0, q = 0;
  Real fpa = 0, qpa = 0;
};

// The products are the column's ends, and with the feed they close every component and the
// energy over the heat outlets, the pumparound's cooler and the heater included.
TEST_F(NetworkResults, ProductsAndHeatOutletsCloseTheColumnsBalances) {
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  const auto& s = r.col.spec();
  const Real d = s.d, b = s.feed - s.d;
  EXPECT_NEAR(r.sv(1, nc + 1), d, 1e-12);
  EXPECT_NEAR(r.sv(2, nc + 1), b, 1e-12);
  for (Int i = 1; i <= nc; ++i)
    EXPECT_NEAR(r.sv(1, i) + r.sv(2, i), s.feed * s.z[static_cast<size_t>(i - 1)], 1e-8 * s.feed) << i;
  EXPECT_NEAR(r.heat(9), qpa, 1e-9 * std::abs(qpa)) << "the heater gives back what the cooler takes";
  EXPECT_NEAR(r.heat(10), -qpa, 1e-9 * std::abs(qpa)) << "the cooler's heat leaves the column";
  const Real hin = r.col.hf[static_cast<size_t>(s.feed_stage - 1)];
  Real hout = hflow(1) + hflow(2);
  for (Int k = 7; k <= 10; ++k) hout += r.heat(k);
  EXPECT_NEAR(hout, hin, 1e-8 * std::abs(r.col.q[static_cast<size_t>(n - 1)]));
}

// The pumparound leaves its draw stage as the stage's liquid and returns at its own position's
// temperature: the return carries the draw's enthalpy plus the cooler's duty.
TEST_F(NetworkResults, PumparoundReturnIsTheDrawPlusTheCoolersDuty) {
  const Real t3 = r.col.t[static_cast<size_t>(kNwDraw - 1)];
  for (Int k : {3, 4}) {
    EXPECT_NEAR(r.sv(k, nc + 1), fpa, 1e-15) << k;
    for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(r.sv(k, i), fpa * r.col.xm(i, kNwDraw), 1e-15) << k << " " << i;
    EXPECT_EQ(r.sv(k, nc + 5), 0.0) << k;
  }
  EXPECT_EQ(r.sv(3, nc + 2), t3 - kNwCooling);
  EXPECT_EQ(r.sv(4, nc + 2), t3);
  EXPECT_NEAR(hflow(3) - hflow(4), qpa, 1e-8 * std::abs(qpa));
  EXPECT_LT(qpa, 0.0);
  // The pumparound's result words: flow, vapour fraction, duty, temperature, pressure, mass flow.
  EXPECT_NEAR(r.sec(1036, 1), fpa, 1e-15);
  EXPECT_EQ(r.sec(1035, 1), 0.0);
  EXPECT_EQ(r.sec(1037, 1), qpa);
  EXPECT_EQ(r.sec(1038, 1), t3 - kNwCooling);
  EXPECT_EQ(r.sec(1034, 1), r.col.p[static_cast<size_t>(kNwDraw - 1)]);
  EXPECT_NEAR(r.sec(1032, 1), fpa * r.sv(4, nc + 9), 1e-12 * fpa * r.sv(4, nc + 9));
}

// Crystals in the top liquid leave with the distillate and the reflux in their shares of the
// condenser position's whole first liquid, also where the ends are renumbered and the distillate
// is the first-liquid draw of the condenser position, the stage's own liquid draw word empty: the
// distillate's stream carries its share and the distillate and reflux words count both shares
// (on the mass basis at the crystal's weight). Read at the stage's draw word, the distillate
// would leave without its crystals. Toluene stands in for the salt's solid.
TEST_F(NetworkResults, CrystalsInTheTopLiquidLeaveWithTheDistillateWhereverItIsDrawn) {
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  const Real d = r.sv(1, nc + 1), d_mass = r.rv(189), reflux = r.rv(185), crystals = 1e-4;
  const Int solid = 2;
  r.one_solid(solid, q);
  r.sec(882, 1) = r.sec(882, 2) = crystals;
  nw.u[0] = 0.0;
  ASSERT_GT(nw.u1[0], 0.0);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  const Real toluene = r.sv(1, solid);
  r.run(nw);
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  const Real drawn = crystals * nw.u1[0] / nw.l1[0], down = crystals * nw.l1n[0] / nw.l1[0];
  EXPECT_NEAR(r.sv(1, nc + 1), d + drawn, 1e-15);
  EXPECT_NEAR(r.sv(1, solid), toluene + drawn, 1e-15);
  EXPECT_NEAR(r.rv(182), d + drawn, 1e-14);
  EXPECT_NEAR(r.rv(185), reflux + down, 1e-14);
  EXPECT_NEAR(r.rv(189), d_mass + drawn * CMPMW(solid), 1e-12);
  EXPECT_NEAR(drawn + down, crystals, 1e-18);
}

// A pseudo-product of the draw stage is what the stage passes on: its liquid less the
// pumparound's share, and the vapour it sends up.
TEST_F(NetworkResults, StagePseudoProductsAreWhatTheStagePassesOn) {
  const size_t k = static_cast<size_t>(kNwDraw - 1);
  EXPECT_NEAR(r.sv(5, nc + 1), r.col.l[k] - fpa, 1e-15);
  EXPECT_NEAR(r.sv(6, nc + 1), r.col.v[k], 1e-15);
  EXPECT_EQ(r.sv(6, nc + 5), 1.0);
}

// Reflux, boilup and their ratios follow the ends; the flow profiles the report shows close
// each stage's total balance: what comes from the neighbours, the feed and the pumparound's
// return leaves as the stage's liquid and vapour.
TEST_F(NetworkResults, ResultWordsAndFlowProfilesCloseEveryStage) {
  const auto& s = r.col.spec();
  const Real d = s.d, b = s.feed - s.d, vb = r.col.v[static_cast<size_t>(n - 1)];
  EXPECT_NEAR(r.rv(182), d, 1e-14);
  EXPECT_NEAR(r.rv(183), b, 1e-14);
  EXPECT_NEAR(r.rv(184), s.rr, 1e-9);
  EXPECT_NEAR(r.rv(185), s.rr * d, 1e-12);
  EXPECT_NEAR(r.rv(187), vb, 1e-14);
  EXPECT_NEAR(r.rv(186), vb / b, 1e-9);
  EXPECT_NEAR(r.rv(123), s.rr * d, 1e-12);
  EXPECT_NEAR(r.rv(125), (s.rr + 1) * d, 1e-12);
  EXPECT_NEAR(r.sec(222, 1), d, 1e-14);
  EXPECT_NEAR(r.sec(839, 1), s.rr * d, 1e-12);
  EXPECT_NEAR(r.sec(839, n), b, 1e-14);
  for (Int j = 1; j <= n; ++j) {
    Real in = (j > 1 ? r.sec(839, j - 1) : 0.0) + (j < n ? r.sec(840, j + 1) : 0.0);
    if (j == s.feed_stage) in += s.feed;
    if (j == kNwDraw + 1) in += fpa;
    const Real out = r.sec(2159, j) + r.sec(2162, j);
    EXPECT_NEAR(in, out, 1e-9 * s.feed) << "stage " << j;
    EXPECT_EQ(r.sec(2155, j), r.sec(839, j));
    EXPECT_EQ(r.sec(2158, j), r.sec(840, j));
  }
}

}  // namespace
}  // namespace kdx
