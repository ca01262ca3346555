// Results of a converged three-phase column. The column is built here so that every balance
// closes: three stages of water, benzene and toluene with a decanter on the condenser stage (an
// organic and an aqueous distillate, organic reflux), two liquid phases on the feed stage with a
// side draw, one liquid at the bottom; stage duties from the energy balance of each position with
// the engine's enthalpies. The final results must give products that close the component, mass and
// energy balances against the feed, states that a flash of the same stream agrees with, result
// words and profiles of both liquids that follow the positions' flows.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/llex/records.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/results/results.h"
#include "src/results/udl03w_ctx.h"
#include "src/shared/not_built.h"
#include "src/shared/weights.h"
#include "tests/unit/profiles/flash_store.h"

namespace kdx {
namespace {

using Comp = std::vector<Real>;

// The column: positions 1-3 the stages, 4 the decanter of stage 1, 5 a pumparound's (used where a
// test gives the column one), 6 the reboiler position.
class ThreePhaseColumn : public proftest::IdealMixture {
 protected:
  static constexpr Int kStages = 3, kDec = 1, kPos = 6, kNc = 3;
  // Distillates (organic, aqueous), reflux, side draw, bottoms, boilup, kmol/s.
  Real d1 = 0.010, d2 = 0.004, r = 0.020, sd = 0.003, b = 0.012, v3 = 0.030, tf = 340.0;
  Comp xorg{0.002, 0.900, 0.098}, xaq{0.9990, 0.0008, 0.0002}, xb{0.0005, 0.05, 0.9495}, y3{0.02, 0.18, 0.80};
  Comp x2side{0.998, 0.0015, 0.0005};
  Real f1side = 0.99;

  std::vector<Real> t, tv, p, l, l1, l2, v, ln, l1n, l2n, vn, u, u1, u2, w, f1, f2, x, x1, x2, y, e1, e2, q;
  std::vector<Int> two, nx, xp, opt, idx, intv, blkctl, outlets, table, keys2;
  std::vector<Real> realv;
  Real feed = 0, hfeed = 0;
  Comp z;
  Int imiss = 0, nmat = 0, nout = 0, rnext = 3000, inext = 3000, nstg = kStages;

  void SetUp() override {
    start({"WATER", "BENZENE", "TOLUENE"});
    imiss = DMS_GLOBAL.i(dmsw::IMISS);
    UU_KDXRC1.i(uurc1::STATUS) = 0;
    TPSR_RD3X1.i(rd3x1::NC) = kNc;
    TPSR_RD3X1.i(rd3x1::NSTG) = kStages;
    TPSR_RD3X1.i(rd3x1::NENTRY) = kStages + kDec;
    LLEX_RDNBOP.i(1) = kPos;
    idx = {1, 2, 3};
    build_profiles();
    lay_out();
  }

  Real* X(std::vector<Real>& a, Int j) { return &a[static_cast<size_t>((j - 1) * kNc)]; }
  static size_t at(Int j) { return static_cast<size_t>(j - 1); }
  void set(std::vector<Real>& a, Int j, const Comp& c) { std::copy(c.begin(), c.end(), X(a, j)); }
  Comp mixed(const Comp& a, Real fa, const Comp& b2, Real fb) const {
    Comp m(kNc);
    for (size_t i = 0; i < m.size(); ++i) m[i] = fa * a[i] + fb * b2[i];
    return m;
  }
  Real hl(Real tt, Real pp, const Real* comp) {
    Real h = 0, dh = 0;
    Int st = 0, one = 1, lvl = 0, nc = kNc;
    PPMON_ENTHL(&tt, &pp, comp, &nc, idx.data(), opt.data(), &lvl, &lvl, &one, &h, &dh, &st);
    return h;
  }
  Real hv(Real tt, Real pp, const Real* comp) {
    Real h = 0, dh = 0;
    Int st = 0, one = 1, lvl = 0, nc = kNc;
    PPMON_ENTHV(&tt, &pp, comp, &nc, idx.data(), opt.data(), &lvl, &lvl, &one, &h, &dh, &st);
    return h;
  }
  Real mw(const Real* comp) {
    Int nc = kNc;
    return PPUTL_AVEMW(&nc, idx.data(), comp);
  }
  // The liquid of position j at temperature tt, per mole: its two phases weighted with F1, F2.
  Real hliq(Int j, Real tt) { return f1[at(j)] * hl(tt, p[at(j)], X(x1, j)) + f2[at(j)] * hl(tt, p[at(j)], X(x2, j)); }

  void build_profiles() {
    const size_t n = kPos, nn = kPos * kNc;
    for (auto* a : {&t, &tv, &p, &l, &l1, &l2, &v, &ln, &l1n, &l2n, &vn, &u, &u1, &u2, &w, &f1, &f2, &q}) a->assign(n, 0.0);
    for (auto* a : {&x, &x1, &x2, &y}) a->assign(nn, 0.0);
    e1.assign(kStages * kNc, 1.0);
    e2.assign(kStages * kNc, 1.0);
    two.assign(n, 0);
    nx.assign(kStages, -1);
    xp.assign(kStages, 0);
    opt.assign(12 * n, 0);
    keys2.assign(kNc, 0);
    const Real temps[kPos] = {320.0, 355.0, 370.0, 310.0, 370.0, 370.0};
    const Real pres[kPos] = {101325.0, 104000.0, 107000.0, 101325.0, 107000.0, 107000.0};
    for (size_t k = 0; k < n; ++k) t[k] = tv[k] = temps[k], p[k] = pres[k];
    // Stage 1 and its decanter hold the organic and the aqueous liquid.
    const Real lt = d1 + d2 + r;
    for (Int j : {1, 4}) {
      l[at(j)] = lt;
      l1[at(j)] = d1 + r;
      l2[at(j)] = d2;
      f1[at(j)] = (d1 + r) / lt;
      f2[at(j)] = d2 / lt;
      two[at(j)] = -1;
      set(x1, j, xorg);
      set(x2, j, xaq);
      set(x, j, mixed(xorg, f1[at(j)], xaq, f2[at(j)]));
      ln[at(j)] = l1n[at(j)] = r;
    }
    u[0] = d1 + d2;
    u1[0] = d1;
    u2[0] = d2;
    // Stage 3: the bottoms and the boilup; what stage 2 passes down feeds both.
    const Real ln2 = v3 + b;
    Comp x2tot(kNc);
    for (size_t i = 0; i < x2tot.size(); ++i) x2tot[i] = (v3 * y3[i] + b * xb[i]) / ln2;
    l[2] = l1[2] = u[2] = u1[2] = b;
    f1[2] = 1.0;
    v[2] = vn[2] = v3;
    set(x1, 3, xb);
    set(x, 3, xb);
    set(x2, 3, xaq);  // not a phase of stage 3: the fill replaces it
    set(y, 3, y3);
    // Stage 2: two liquids, a side draw in the stage's split, the vapour the condenser takes.
    const Real f2side = 1 - f1side;
    Comp x1side(kNc);
    for (size_t i = 0; i < x1side.size(); ++i) {
      x1side[i] = (x2tot[i] - f2side * x2side[i]) / f1side;
      ASSERT_GT(x1side[i], 0.0);
    }
    set(x, 2, x2tot);
    set(x1, 2, x1side);
    set(x2, 2, x2side);
    l[1] = ln2 + sd;
    l1[1] = f1side * l[1];
    l2[1] = f2side * l[1];
    f1[1] = f1side;
    f2[1] = f2side;
    two[1] = -1;
    u[1] = sd;
    u1[1] = f1side * sd;
    u2[1] = f2side * sd;
    ln[1] = ln2;
    l1n[1] = f1side * ln2;
    l2n[1] = f2side * ln2;
    v[1] = vn[1] = lt;
    set(y, 2, mixed(xorg, (d1 + r) / lt, xaq, d2 / lt));
    set(y, 1, Comp(X(y, 2), X(y, 2) + kNc));
    set(y, 4, Comp(X(y, 2), X(y, 2) + kNc));
    // Positions 5 and 6 (a pumparound's and the reboiler's) repeat the bottom stage.
    for (Int j : {5, 6}) {
      set(x, j, xb);
      set(x1, j, xb);
      set(x2, j, xb);
      set(y, j, y3);
    }
    // The feed is what leaves: its composition closes the column by construction of the draws.
    feed = d1 + d2 + sd + b;
    z.assign(kNc, 0.0);
    for (size_t i = 0; i < z.size(); ++i)
      z[i] = (d1 * xorg[i] + d2 * xaq[i] + sd * x2tot[i] + b * xb[i]) / feed;
    hfeed = feed * hl(tf, p[1], z.data());
    // Duties from each position's energy balance: the condenser takes the vapour to the stage-1
    // liquids, the decanter cools them to its temperature, stage 2 and stage 3 close their own.
    const Real h2v = hv(t[1], p[1], X(y, 2)), h3v = hv(t[2], p[2], X(y, 3));
    q[0] = lt * hliq(1, t[0]) - lt * h2v;
    q[3] = lt * hliq(4, t[3]) - lt * hliq(1, t[0]);
    const Real hr = r * hl(t[3], p[3], X(x1, 4));
    q[1] = lt * h2v + l[1] * hliq(2, t[1]) - hfeed - hr - v3 * h3v;
    q[2] = v3 * h3v + b * hl(t[2], p[2], X(x1, 3)) - ln2 * hliq(2, t[1]);
  }

  void section(Int word, Int len) {
    iv(word) = rnext;
    rnext += len;
  }
  Int list(Int word, Int len) {
    iv(word) = inext;
    inext += len;
    return iv(word);
  }
  Int& iv(Int word) { return intv[static_cast<size_t>(word - 1)]; }
  Real& rv(Int word) { return realv[static_cast<size_t>(word - 1)]; }
  Real& sec(Int word, Int k) { return realv[static_cast<size_t>(iv(word) + k - 2)]; }
  Int& ent(Int word, Int k) { return intv[static_cast<size_t>(iv(word) + k - 2)]; }
  Real& sv(Int k, Int word) { return DMS_PLEX[table[static_cast<size_t>(k - 1)] + word - 2].r; }
  Real& heat(Int k) { return DMS_PLEX[table[static_cast<size_t>(k - 1)] - 1].r; }

  // The block's vectors, result sections and outlets: organic and aqueous distillate, side draw
  // and bottoms; heat outlets on the three stages.
  void lay_out() {
    intv.assign(8000, imiss);
    realv.assign(12000, DMS_RGLOB.r(dmsw::RMISS));
    blkctl.assign(30, 0);
    blkctl[5] = 1;
    iv(1) = kStages;
    iv(4) = 3;
    iv(64) = kDec;
    iv(367) = 0;
    iv(1001) = 0;
    iv(2236) = 0;
    iv(1081) = kNc;
    list(50, kDec);
    ent(50, 1) = 1;
    list(54, kDec);
    list(58, kDec);
    section(113, kPos);
    for (Int j = 1; j <= kPos; ++j) sec(113, j) = q[at(j)];
    for (Int w : {222, 223, 224, 225}) section(w, kStages);
    for (Int w : {110, 111, 1049, 839, 840, 2155, 2156, 2157, 2158, 2159, 2160, 2161, 2162}) section(w, kPos);
    for (Int w : {123, 124, 125, 126}) section(w, (kStages + kDec) * kNc);
    for (Int w : {1043, 1044, 1045, 1046}) section(w, (kStages + kDec) * kNc);
    for (Int w : {73, 1083, 1084, 1477, 1478, 1479, 1480}) section(w, kStages * kNc);
    for (Int k = 1; k <= (kStages + kDec) * kNc; ++k) {
      const size_t i = static_cast<size_t>(k - 1);
      sec(123, k) = x[i];
      sec(124, k) = x1[i];
      sec(125, k) = x2[i];
      sec(126, k) = y[i];
    }
    outlets_at({{1, 2}, {1, 3}, {2, 0}, {3, 0}}, {1, 2, 3});
  }

  void outlets_at(const std::vector<std::pair<Int, Int>>& products, const std::vector<Int>& heat_stages) {
    nmat = static_cast<Int>(products.size());
    nout = nmat + static_cast<Int>(heat_stages.size());
    outlets.clear();
    table.clear();
    for (size_t k = 0; k < products.size(); ++k) outlets.push_back(shs::new_material_stream(kNc));
    for (size_t k = 0; k < heat_stages.size(); ++k) outlets.push_back(shs::new_heat_stream());
    for (Int& h : outlets) table.push_back(SHS_LOCATS(&h));
    list(269, nout);
    list(270, nout);
    for (Int k = 1; k <= nmat; ++k) {
      ent(269, k) = products[static_cast<size_t>(k - 1)].first;
      ent(270, k) = products[static_cast<size_t>(k - 1)].second;
    }
    for (Int k = 1; k <= nout - nmat; ++k) ent(269, nmat + k) = heat_stages[static_cast<size_t>(k - 1)];
    for (Int wd : {1003, 1004, 1008, 1009}) list(wd, nout);
    section(1005, nout);
  }

  void run() {
    Int lrealv = static_cast<Int>(realv.size()), lintv = static_cast<Int>(intv.size()), nqout = nout - nmat;
    Int nin = 0, nqin = 0, solids = 0, c4 = 0, nc = kNc;
    Word* iarea = nullptr;
    Word* rarea = nullptr;
    auto m = [&](Int word) { return &sec(word, 1); };
    UDL03W(blkctl.data(), nullptr, lrealv, realv.data(), lintv, intv.data(), table.data(), nout, nqout, two.data(),
           u.data(), u1.data(), u2.data(), t.data(), tv.data(), p.data(), idx.data(), x.data(), x1.data(), x2.data(),
           y.data(), nullptr, w.data(), nstg, nc, opt.data(), opt.data(), nullptr, l.data(), l1.data(), l2.data(),
           v.data(), nullptr, l1n.data(), l2n.data(), ln.data(), vn.data(), nullptr, nin, nqin, nullptr, nullptr,
           solids, outlets.data(), e1.data(), e2.data(), f1.data(), f2.data(), nx.data(), nullptr, nullptr,
           keys2.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, xp.data(), iarea, rarea, nullptr,
           nullptr, c4, nullptr, nullptr, nullptr, DMS_NCOMP.data(), m(1477), m(1478), m(1479), m(1480), nullptr);
  }

  Real product_h(Int k) { return sv(k, kNc + 1) * sv(k, kNc + 9) * sv(k, kNc + 4); }
};

// Every component closes over feed and products; the distillates come from the decanter's two
// liquids, the side draw carries both liquids of its stage in the ratio of their draws.
TEST_F(ThreePhaseColumn, ProductsCloseTheComponentAndMassBalances) {
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_NEAR(sv(1, kNc + 1), d1, 1e-15);
  EXPECT_NEAR(sv(2, kNc + 1), d2, 1e-15);
  EXPECT_NEAR(sv(3, kNc + 1), sd, 1e-15);
  EXPECT_NEAR(sv(4, kNc + 1), b, 1e-15);
  Real mass_out = 0;
  for (Int k = 1; k <= 4; ++k) mass_out += sv(k, kNc + 1) * sv(k, kNc + 9);
  for (Int i = 1; i <= kNc; ++i) {
    const size_t c = static_cast<size_t>(i - 1);
    EXPECT_NEAR(sv(1, i), d1 * xorg[c], 1e-16) << i;
    EXPECT_NEAR(sv(2, i), d2 * xaq[c], 1e-16) << i;
    EXPECT_NEAR(sv(3, i), sd * X(x, 2)[c], 1e-16) << i;
    Real out = 0;
    for (Int k = 1; k <= 4; ++k) out += sv(k, i);
    EXPECT_NEAR(out, feed * z[c], 1e-8 * feed) << "component " << i;
  }
  const Real mass_in = feed * mw(z.data());
  EXPECT_NEAR(mass_out, mass_in, 1e-8 * mass_in);
  // The decanter's products leave at its temperature, the side draw and bottoms at their stages'.
  EXPECT_EQ(sv(1, kNc + 2), t[3]);
  EXPECT_EQ(sv(2, kNc + 2), t[3]);
  EXPECT_EQ(sv(3, kNc + 2), t[1]);
  EXPECT_EQ(sv(3, kNc + 3), p[1]);
  EXPECT_EQ(sv(4, kNc + 2), t[2]);
}

// Feed enthalpy = products' enthalpies + what the heat outlets carry away, the decanter's duty
// with its stage's; condenser and reboiler words are the stage duties.
TEST_F(ThreePhaseColumn, HeatOutletsAndProductsCloseTheEnergyBalance) {
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  Real out = heat(5) + heat(6) + heat(7);
  for (Int k = 1; k <= 4; ++k) out += product_h(k);
  EXPECT_NEAR(out, hfeed, 1e-8 * std::abs(q[0]));
  EXPECT_NEAR(heat(5), -(q[0] + q[3]), 1e-9 * std::abs(q[0]));
  EXPECT_NEAR(heat(6), -q[1], 1e-9 * std::abs(q[0]));
  EXPECT_NEAR(heat(7), -q[2], 1e-9 * std::abs(q[0]));
  EXPECT_GT(heat(5), 0.0) << "the condenser takes heat out";
  EXPECT_LT(heat(7), 0.0) << "the reboiler puts heat in";
  EXPECT_EQ(rv(88), q[0]);
  EXPECT_EQ(rv(89), q[2]);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::DUTY), q[2]);
}

// A flash of each product at its own temperature and pressure finds the same enthalpy, all
// liquid; the weight is the composition's and the density a liquid's.
TEST_F(ThreePhaseColumn, ProductStatesAgreeWithAFlashOfTheSameStream) {
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  for (Int k = 1; k <= 4; ++k) {
    std::vector<Real> s(static_cast<size_t>(kNc + 9));
    for (Int wd = 1; wd <= kNc + 9; ++wd) s[static_cast<size_t>(wd - 1)] = sv(k, wd);
    Real tt = s[kNc + 1], pp = s[kNc + 2], test = tt;
    const Int one = 1, kind = 2, phases = 2, zero = 0, maxit = 50, lvl = 0;
    const Real tol = 1e-10;
    Int status = 0;
    Word rwork[64]{}, iwork[64]{};
    FLSH_FLASH(s.data(), &one, &one, &one, opt.data(), &kind, &phases, &zero, &maxit, &tol, &tt, &pp, &test, &lvl,
               &lvl, nullptr, nullptr, rwork, iwork, &status);
    ASSERT_EQ(FLSH_FLSTAT(&zero, &status), 0) << "product " << k;
    const Real h = sv(k, kNc + 4);
    EXPECT_NEAR(s[kNc + 3], h, 1e-7 * std::abs(h)) << "product " << k;
    EXPECT_NEAR(s[kNc + 4], 0.0, 1e-9) << "product " << k;
    EXPECT_EQ(sv(k, kNc + 5), 0.0);
    EXPECT_EQ(sv(k, kNc + 6), 1.0);
    Comp comp(kNc);
    for (Int i = 1; i <= kNc; ++i) comp[static_cast<size_t>(i - 1)] = sv(k, i) / sv(k, kNc + 1);
    EXPECT_NEAR(sv(k, kNc + 9), mw(comp.data()), 1e-12);
    EXPECT_GT(sv(k, kNc + 8), 700.0) << "product " << k;
    EXPECT_LT(sv(k, kNc + 8), 1100.0) << "product " << k;
  }
  EXPECT_GT(sv(2, kNc + 8), sv(1, kNc + 8)) << "the aqueous distillate is the denser liquid";
}

// Distillate, bottoms, reflux and boilup words on the mole and mass bases follow the positions;
// the two distillates and the bottoms add up to the products' mass flows.
TEST_F(ThreePhaseColumn, ColumnResultWordsFollowThePositions) {
  rv(62) = rv(63) = 1.0;
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  const Real d = d1 + d2;
  EXPECT_NEAR(rv(182), d, 1e-15);
  EXPECT_NEAR(rv(183), b, 1e-15);
  EXPECT_NEAR(rv(184), r / d, 1e-12);
  EXPECT_NEAR(rv(185), r, 1e-15);
  EXPECT_NEAR(rv(186), v3 / b, 1e-12);
  EXPECT_NEAR(rv(187), v3, 1e-15);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int wd : {188, 195, 202, 203}) EXPECT_EQ(rv(wd), miss) << wd;
  EXPECT_NEAR(rv(189), sv(1, kNc + 1) * sv(1, kNc + 9) + sv(2, kNc + 1) * sv(2, kNc + 9), 1e-12);
  EXPECT_NEAR(rv(190), sv(4, kNc + 1) * sv(4, kNc + 9), 1e-12);
  EXPECT_NEAR(rv(192), r * mw(xorg.data()), 1e-12);
  EXPECT_EQ(rv(210), 0.0) << "no vapour distillate";
  EXPECT_EQ(rv(123), r);
  EXPECT_EQ(rv(125), d + r);
  EXPECT_EQ(rv(204), p[0]);
  EXPECT_EQ(rv(205), p[1]);
  EXPECT_NEAR(rv(206), (p[2] - p[1]) / 1.0, 1e-9);
  EXPECT_NEAR(rv(207), p[2] - p[1], 1e-9);
  EXPECT_EQ(iv(426), 3);
  EXPECT_EQ(iv(104), 0);
  EXPECT_EQ(iv(1314), 0);
  EXPECT_EQ(iv(1315), 0);
  EXPECT_EQ(iv(1318), 1);
  EXPECT_EQ(TPSR_RD3X1.i(rd3x1::NDEC), kDec);
  EXPECT_EQ(TPSR_RD3X1.i(rd3x1::NSTGD), kStages + kDec);
}

// The flow profiles close every stage's balance: the liquid from above, the feed and the vapour
// from below make the liquid and vapour leaving; both liquids add up to the total on every row.
TEST_F(ThreePhaseColumn, FlowProfilesOfBothLiquidsCloseTheStageBalances) {
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  // Stage 2 takes the reflux, the feed and the boilup; stage 3 what stage 2 passes down.
  EXPECT_NEAR(sec(2155, 1) + feed + sec(2158, 3), sec(2159, 2) + sec(2162, 2), 1e-15);
  EXPECT_NEAR(sec(2155, 2), sec(2159, 3) + sec(2162, 3), 1e-15);
  EXPECT_EQ(sec(2155, 3), b) << "the bottom row passes on the bottoms";
  for (Int j = 1; j <= kStages + kDec; ++j) {
    EXPECT_NEAR(sec(2160, j) + sec(2161, j), sec(2159, j), 1e-15) << j;
    EXPECT_NEAR(sec(110, j) + sec(111, j), l[at(j)], 1e-15) << j;
    EXPECT_EQ(sec(1049, j), f1[at(j)]) << j;
  }
  for (Int j = 1; j <= 2; ++j) EXPECT_NEAR(sec(2156, j) + sec(2157, j), sec(2155, j), 1e-15) << j;
  for (Int j = 1; j <= kStages; ++j) {
    EXPECT_NEAR(sec(224, j) + sec(225, j), sec(222, j), 1e-15) << j;
    EXPECT_EQ(sec(222, j), u[at(j)]) << j;
  }
  EXPECT_EQ(sec(2158, 1), 0.0) << "no vapour distillate";
}

// After the results every liquid of every position has a composition: the bottom stage's single
// liquid stands for its second liquid too; two-liquid positions keep both; the overall liquid is
// their mixture; the mass fractions of all four profiles add up to one.
TEST_F(ThreePhaseColumn, EveryLiquidEndsWithAComposition) {
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  for (Int i = 0; i < kNc; ++i) {
    EXPECT_EQ(X(x2, 3)[i], xb[static_cast<size_t>(i)]);
    EXPECT_EQ(X(x, 3)[i], xb[static_cast<size_t>(i)]);
    EXPECT_EQ(X(x2, 4)[i], xaq[static_cast<size_t>(i)]);
    for (Int j : {1, 2, 4})
      EXPECT_NEAR(X(x, j)[i], f1[at(j)] * X(x1, j)[i] + f2[at(j)] * X(x2, j)[i], 1e-15) << j;
  }
  for (Int j = 1; j <= kStages; ++j)
    for (Int wd : {1477, 1478, 1479, 1480}) {
      Real sum = 0;
      for (Int i = 1; i <= kNc; ++i) sum += sec(wd, (j - 1) * kNc + i);
      EXPECT_NEAR(sum, 1.0, 1e-14) << wd << " stage " << j;
      const Real* comp = wd == 1477 ? X(x, j) : wd == 1478 ? X(x1, j) : wd == 1479 ? X(x2, j) : X(y, j);
      EXPECT_NEAR(sec(wd, (j - 1) * kNc + 1), comp[0] * CMPMW(1) / mw(comp), 1e-14);
    }
  // Component profiles over the full list for the stages and the decanter.
  EXPECT_EQ(sec(1044, 3 * kNc + 2), xorg[1]);
  EXPECT_EQ(sec(1083, 1), 1.0);
  EXPECT_EQ(sec(1084, kStages * kNc), 1.0);
}

// A vanished first liquid (fraction 2e-10) leaves the second liquid's composition everywhere and
// passes no first liquid on; at 2.1e-10 both liquids stay.
TEST_F(ThreePhaseColumn, AVanishedLiquidTakesTheOthersComposition) {
  for (Real frac : {2e-10, 2.1e-10}) {
    SetUp();
    f1[1] = frac;
    f2[1] = 1 - frac;
    const Comp keep1(X(x1, 2), X(x1, 2) + kNc);
    run();
    ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
    if (frac <= 2e-10) {
      EXPECT_EQ(l1n[1], 0.0);
      for (Int i = 0; i < kNc; ++i) {
        EXPECT_EQ(X(x1, 2)[i], x2side[static_cast<size_t>(i)]);
        EXPECT_EQ(X(x, 2)[i], x2side[static_cast<size_t>(i)]);
      }
    } else {
      EXPECT_GT(l1n[1], 0.0);
      for (Int i = 0; i < kNc; ++i) EXPECT_EQ(X(x1, 2)[i], keep1[static_cast<size_t>(i)]);
    }
  }
}

// On the Newton path the bottoms are the draw of the last result position on every basis: the
// mass and standard-volume bottoms are the mole bottoms times that liquid's weight and volume.
TEST_F(ThreePhaseColumn, BottomsOnEveryBasisComeFromTheLastResultPosition) {
  KDXR_RDREA1.i(words::LNEWTN) = -1;
  KDXR_RDR3X6.i(1) = 1;
  KDXR_RDR3X6.i(3) = kPos;
  u[at(kPos)] = 0.7 * b;
  l[at(kPos)] = 0.0;  // nothing left in the position's liquid but its draw
  const Comp xr{0.001, 0.02, 0.979};
  set(x, kPos, xr);
  rv(67) = 1.0;  // a volume-basis entry makes the standard-volume results available
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  Comp xl(X(x, kPos), X(x, kPos) + kNc);
  Int nc = kNc;
  EXPECT_EQ(rv(183), 0.7 * b);
  EXPECT_NEAR(rv(190), 0.7 * b * mw(xl.data()), 1e-14);
  EXPECT_NEAR(rv(197), 0.7 * b * PPUTL_AVEVL(&nc, idx.data(), xl.data()), 1e-15);
  EXPECT_NEAR(rv(186), v3 / (0.7 * b), 1e-12);
  EXPECT_TRUE(std::isfinite(rv(193)));
}

// Columns of one and two stages have no pressure drop per stage and read no stage beyond theirs.
TEST_F(ThreePhaseColumn, ShortColumnsReadOnlyTheirStages) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int stages : {1, 2}) {
    SetUp();
    iv(64) = 0;
    nstg = stages;
    TPSR_RD3X1.i(rd3x1::NSTG) = stages;
    TPSR_RD3X1.i(rd3x1::NENTRY) = stages;
    outlets_at({{stages, 0}}, {});
    rv(62) = rv(63) = rv(84) = 1.0;
    p[at(stages + 1)] = 9.9e9;  // what lies beyond the column must not show
    run();
    ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << stages;
    EXPECT_EQ(rv(204), p[0]);
    EXPECT_EQ(rv(205), stages >= 2 ? p[1] : miss) << stages;
    EXPECT_EQ(rv(206), miss) << stages;
    EXPECT_EQ(rv(207), 0.0) << stages;  // from stage 2 down, as the drop is measured
    EXPECT_EQ(rv(208), stages >= 2 ? p[1] - p[0] : 0.0) << stages;
  }
}

// With free water the second liquid of every two-liquid position is water: the aqueous
// distillate is pure water, the free-water results sit in words 90, 91 and 124, the free-water
// draw words stay missing.
TEST_F(ThreePhaseColumn, FreeWaterMakesTheSecondLiquidWater) {
  UU_KDXC12.i(uufw::FWON) = -1;
  UU_KDXC13.i(uufw::WATER) = 1;
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(sv(2, 1), d2);
  EXPECT_EQ(sv(2, 2), 0.0);
  EXPECT_EQ(sv(2, 3), 0.0);
  EXPECT_NEAR(sv(2, kNc + 9), CMPMW(1), 1e-12);
  const Real water[] = {1.0, 0.0, 0.0};
  EXPECT_NEAR(sv(2, kNc + 4) * CMPMW(1), hl(t[3], p[0], water), 1e-9 * std::abs(hl(t[3], p[0], water)));
  for (Int j : {1, 2, 4})
    for (Int i = 0; i < kNc; ++i) EXPECT_EQ(X(x2, j)[i], water[i]) << j;
  EXPECT_EQ(rv(90), 0.0) << "no water passed on from the top";
  EXPECT_EQ(rv(91), d2);
  EXPECT_EQ(rv(124), d2);
  EXPECT_EQ(iv(104), 1);
  EXPECT_EQ(iv(105), 1);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int wd : {188, 195, 202, 203}) EXPECT_EQ(rv(wd), miss) << wd;
}

// A pseudo-product that takes all of a stage's liquid (nothing of either phase left beyond the
// draws) is the stage's own mixture of its two liquids, not 0/0.
TEST_F(ThreePhaseColumn, APseudoProductOfADrainedStageIsItsLiquidMixture) {
  u[1] = l[1];
  u1[1] = l1[1];
  u2[1] = l2[1];
  ent(269, 3) = imiss;
  ent(1003, 3) = 2;
  ent(1004, 3) = 0;
  ent(1009, 3) = 1;
  sec(1005, 3) = sd;
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(sv(3, kNc + 1), sd);
  for (Int i = 1; i <= kNc; ++i) EXPECT_NEAR(sv(3, i), sd * X(x, 2)[i - 1], 1e-16) << i;
  EXPECT_TRUE(std::isfinite(sv(3, kNc + 4)));
}

// Products of a stage with efficiencies leave off equilibrium: the one with flow is flashed at its
// stage's pressure keeping its enthalpy; one without flow stays an empty stream, not a failure.
TEST_F(ThreePhaseColumn, OnlyProductsWithFlowAreFlashed) {
  outlets_at({{1, 2}, {1, 3}, {2, 0}, {3, 0}, {2, 1}}, {1, 2, 3});
  UU_KDXEFF.i(1) = -1;
  UU_KDXRC2.i(29) = 1;
  e1[static_cast<size_t>(kNc + 1)] = 0.8;  // stage 2, benzene
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(sv(5, kNc + 1), 0.0);
  EXPECT_EQ(sv(5, kNc + 4), DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(sv(3, kNc + 1), sd);
  EXPECT_EQ(sv(3, kNc + 3), p[1]);
  EXPECT_EQ(sv(3, kNc + 5), 0.0) << "a subcooled side draw stays liquid";
  EXPECT_NEAR(sv(3, kNc + 2), t[1], 1e-6);
}

// The flash options: the valid-phase code and flash code by water-phase mode, a subcooled
// decanter's liquids vapour-liquid only, the second liquid's record with the free-water set;
// word 2 of UU_KDXRC1 keeps the column's specification pair.
TEST_F(ThreePhaseColumn, FlashOptionsFollowTheWaterPhaseMode) {
  struct Case {
    Int mode;
    bool subcooled;
    Int phases[4], codes[4];
  };
  const Case cases[] = {{0, false, {3, 3, 3, 3}, {3, 3, 3, 3}},
                        {1, false, {3, 2, 3, 3}, {12, 11, 12, 12}},
                        {2, false, {3, 3, 3, 3}, {22, 22, 22, 22}},
                        {0, true, {2, 2, 3, 3}, {3, 3, 3, 3}},
                        {1, true, {2, 2, 3, 3}, {12, 11, 12, 12}}};
  for (const Case& k : cases) {
    SetUp();
    uu::clear_flash_options();
    blkctl[14] = k.mode;
    if (k.subcooled) sec(58, 1) = 5.0;
    UU_KDXRC1.i(uurc1::PAIR) = 7;
    run();
    ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
    EXPECT_EQ(UU_KDXRC1.i(uurc1::PAIR), 7);
    for (Int o = 1; o <= 4; ++o) {
      const auto* f = uu::flash_options(outlets[static_cast<size_t>(o - 1)]);
      ASSERT_NE(f, nullptr) << o;
      EXPECT_EQ(f->word2, k.phases[o - 1]) << "mode " << k.mode << " outlet " << o;
      EXPECT_EQ(f->code, k.codes[o - 1]) << "mode " << k.mode << " outlet " << o;
    }
  }
}

// The records handed with the options: the second liquid's own bank for an aqueous product, with
// the free-water option set and phase word 3 for a free-water flash; nothing carried from an
// earlier column; with word 27 of UU_KDXRC2 at 2 only a nearly pure product keeps three phases.
TEST_F(ThreePhaseColumn, FlashRecordsAreTheSecondLiquidsOwn) {
  run();
  udl03w::Ctx c;
  c.intv = IVec(intv.data(), static_cast<Int>(intv.size()));
  c.realv = RVec(realv.data(), static_cast<Int>(realv.size()));
  c.imiss = imiss;
  c.missing = DMS_RGLOB.r(dmsw::RMISS);
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.nstg = kStages;
  c.ndec = kDec;
  c.pr = kPos;
  c.nmat = 4;
  c.ncomp = kNc;
  c.outtab = table.data();
  c.opt = opt.data();
  c.bank2 = 6 * kPos;
  Int* own = c.OPT2(4);
  const Int bank2[6] = {4, 21, 22, 23, 9, 26};
  std::copy(bank2, bank2 + 6, own);
  c.wpmode = 1;
  const auto fw = udl03w::flash_choice(c, 2);
  EXPECT_EQ(fw.phases, 2);
  EXPECT_EQ(fw.code, 11);
  EXPECT_EQ(fw.record, (std::array<Int, 6>{9, 21, 22, 23, 9, 3}));
  c.wpmode = 0;
  const auto plain = udl03w::flash_choice(c, 2);
  EXPECT_EQ(plain.code, 3);
  EXPECT_EQ(plain.record, (std::array<Int, 6>{4, 21, 22, 23, 9, 26}));
  EXPECT_EQ(udl03w::flash_choice(c, 1).record[0], 0) << "the organic liquid keeps the first bank";
  UU_KDXRC2.i(27) = 2;
  EXPECT_EQ(udl03w::flash_choice(c, 2).phases, 2) << "the aqueous distillate is 99.9 % water";
  c.wpmode = 1;
  EXPECT_EQ(udl03w::flash_choice(c, 4).phases, 2) << "the bottoms are not nearly pure";
  sv(4, 3) = 0.995 * b;
  sv(4, 2) = 0.004 * b;
  sv(4, 1) = 0.001 * b;
  EXPECT_EQ(udl03w::flash_choice(c, 4).phases, 3) << "a nearly pure product keeps three phases";
}

// Word 6 of the block control record: 1 becomes 2, and back to 1 when the driver ended with -13.
TEST_F(ThreePhaseColumn, BlockControlWordAfterTheRun) {
  struct Case {
    Int before, status, after;
  };
  for (const Case& k : {Case{1, 0, 2}, Case{2, 0, 2}, Case{1, -13, 1}, Case{2, -13, 1}, Case{0, -13, 0}, Case{3, 0, 3}}) {
    SetUp();
    blkctl[5] = k.before;
    UU_KDXRC1.i(uurc1::STATUS) = k.status;
    run();
    EXPECT_EQ(blkctl[5], k.after) << k.before << " " << k.status;
  }
}

// A pumparound at position 5 draws from stage 2. Taken in its own state it carries what its
// position holds (both liquids and its vapour); taken as the phase it draws (the second liquid
// here), its mass over the draw stage's second liquid, all of it that liquid. Its cooler's heat
// outlet carries its duty.
TEST_F(ThreePhaseColumn, PumparoundDrawsCarryTheirPositionOrTheirPhase) {
  for (Int state : {1, 0}) {
    SetUp();
    const Int pa = kStages + kDec + 1;
    TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 1;
    t[at(pa)] = 345.0;
    p[at(pa)] = 104000.0;
    l[at(pa)] = 0.010;
    l1[at(pa)] = 0.006;
    l2[at(pa)] = 0.004;
    v[at(pa)] = 0.002;
    f1[at(pa)] = 0.6;
    f2[at(pa)] = 0.4;
    set(x1, pa, Comp(X(x1, 2), X(x1, 2) + kNc));
    set(x2, pa, x2side);
    set(x, pa, mixed(Comp(X(x1, 2), X(x1, 2) + kNc), 0.6, x2side, 0.4));
    set(y, pa, Comp(X(y, 2), X(y, 2) + kNc));
    sec(113, pa) = -2.5e5;
    outlets_at({{1, 2}, {1, 3}, {2, 0}, {3, 0}, {imiss, 0}}, {1, 2, 3, imiss});
    ent(1008, 5) = 1;
    ent(1009, 5) = state;
    list(802, 1);
    ent(802, 1) = 2;
    list(805, 1);
    ent(805, 1) = 3;
    list(817, 1);
    ent(817, 1) = 9;
    list(816, 1);
    // What the pumparound results read: the positions' profiles and the result lists.
    for (Int wd = 107; wd <= 112; ++wd) section(wd, kPos);
    for (Int wd = 1032; wd <= 1039; ++wd) section(wd, 1);
    for (Int k = 0; k < 4; ++k) {
      section(900 + k, kPos * kNc);
      KDXR_RDINDX.i(13 + k) = iv(900 + k);
    }
    for (Int k = 1; k <= kPos * kNc; ++k) {
      const size_t i = static_cast<size_t>(k - 1);
      sec(900, k) = x[i];
      sec(901, k) = x1[i];
      sec(902, k) = x2[i];
      sec(903, k) = y[i];
    }
    KDXR_RDINDX.i(35) = iv(802);
    KDXR_RDINDX.i(47) = iv(805);
    run();
    ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
    const Real lv = l[at(pa)] + v[at(pa)];
    if (state == 1) {
      EXPECT_NEAR(sv(5, kNc + 1), lv, 1e-15);
      for (Int i = 1; i <= kNc; ++i) {
        const size_t c = static_cast<size_t>(i - 1);
        const Real held = l1[at(pa)] * X(x1, pa)[c] + l2[at(pa)] * X(x2, pa)[c] + v[at(pa)] * X(y, pa)[c];
        EXPECT_NEAR(sv(5, i), held, 1e-15) << i;
      }
      EXPECT_NEAR(sv(5, kNc + 5), v[at(pa)] / lv, 1e-15);
      EXPECT_EQ(sv(5, kNc + 2), t[at(pa)]);
    } else {
      const Real mass = mw(X(x, pa)) * l[at(pa)] + mw(X(y, pa)) * v[at(pa)];
      EXPECT_NEAR(sv(5, kNc + 1) * mw(X(x2, 2)), mass, 1e-14);
      for (Int i = 1; i <= kNc; ++i) EXPECT_NEAR(sv(5, i), sv(5, kNc + 1) * x2side[static_cast<size_t>(i - 1)], 1e-16);
      EXPECT_EQ(sv(5, kNc + 5), 0.0);
      EXPECT_EQ(sv(5, kNc + 2), t[1]) << "at its draw stage";
    }
    EXPECT_EQ(heat(9), 2.5e5) << "the cooler's duty";
    EXPECT_EQ(iv(428), 1);
  }
}

// Each outlet's equilibrium point: the side draw's is its stage's, the two liquids weighted with
// L1/L and the vapour with V/(L + V), each phase with its own properties; a one-liquid stage's
// point carries the liquid in both liquid places. Efficiencies mark the stage's outlets off
// equilibrium, a chemistry its reactions do not match adds 10.
TEST_F(ThreePhaseColumn, EquilibriumPointsAreTheStagesStates) {
  shs::clear_equilibrium_points();
  UU_KDXEFF.i(1) = -1;
  e2[static_cast<size_t>(kNc + 2)] = 0.9;  // stage 2, toluene
  opt[6 + 2] = 5;                          // stage 2's chemistry, with no reactions to match it
  run();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  const auto* side = shs::equilibrium_point(outlets[2]);
  ASSERT_NE(side, nullptr);
  const Real lv = l[1] + v[1];
  EXPECT_NEAR(side->vf, v[1] / lv, 1e-15);
  EXPECT_NEAR(side->lf, l1[1] / l[1], 1e-15);
  for (Int i = 0; i < kNc; ++i) {
    const Real held = l1[1] * X(x1, 2)[i] + l2[1] * X(x2, 2)[i] + v[1] * X(y, 2)[i];
    EXPECT_NEAR(side->z[static_cast<size_t>(i)], held / lv, 1e-14) << i;
    EXPECT_EQ(side->x2[static_cast<size_t>(i)], x2side[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(side->t, t[1]);
  EXPECT_NEAR(side->h[2], hl(t[1], p[1], X(x1, 2)), 1e-9 * std::abs(side->h[2]));
  EXPECT_NEAR(side->h[3], hl(t[1], p[1], x2side.data()), 1e-9 * std::abs(side->h[3]));
  EXPECT_NEAR(side->h[0], hv(t[1], p[1], X(y, 2)), 1e-9 * std::abs(side->h[0]));
  EXPECT_NEAR(side->mw[3], mw(x2side.data()), 1e-12);
  EXPECT_EQ(side->noneq, 11);
  const auto* bottoms = shs::equilibrium_point(outlets[3]);
  ASSERT_NE(bottoms, nullptr);
  EXPECT_EQ(bottoms->noneq, 0);
  EXPECT_EQ(bottoms->lf, 1.0);
  EXPECT_EQ(bottoms->x2, bottoms->x);
  EXPECT_EQ(bottoms->h[3], bottoms->h[1]);
  EXPECT_NEAR(bottoms->vf, v3 / (b + v3), 1e-15);
}

// A column whose three-phase solve is not built keeps its start profiles and outlets as they are.
TEST_F(ThreePhaseColumn, AnUnsolvedColumnIsLeftAsItStarted) {
  UU_KDXRC1.i(uurc1::STATUS) = kNotBuilt;
  const std::vector<Real> x0 = x;
  set(x1, 3, Comp(kNc, DMS_RGLOB.r(dmsw::RMISS)));
  run();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kNotBuilt);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(sv(4, kNc + 1), 0.0);
  EXPECT_EQ(iv(426), imiss);
}

}  // namespace
}  // namespace kdx
