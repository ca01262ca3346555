// The local models of the three-phase Newton column on water / 1-butanol / methanol (NRTL) at a
// vapour-liquid-liquid state the engine's flash puts in equilibrium. The rigorous evaluation
// (RD3KPR) gives K1 x1 = y = K2 x2 there, and base-K slopes and enthalpy slopes that match
// differences of the rigorous values; the refit (RD3VAR), for each local activity model, leaves
// models from which the rows' simple K-value and enthalpy routines reproduce the rigorous
// K-values and enthalpies at the fit point and the weighted K slope of each pair.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"
#include "engine/props/henry_sets.h"
#include "engine/props/kept.h"
#include "engine/props/thermo.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/kvalues.h"
#include "src/newton3p/models.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "tests/unit/newton3p/flash_state.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

using Reals = std::vector<Real>;
constexpr Int kVarNc = 3;
const Reals kVarMw = {18.015, 74.123, 32.042};

class Rd3var : public WaterButanolState {
 protected:
  void SetUp() override {
    WaterButanolState::SetUp();
    if (HasFatalFailure()) return;
    // Liquid 2 is the water-rich liquid.
    wet_ = two_.x1[0] > two_.x2[0] ? two_.x1 : two_.x2;
    dry_ = two_.x1[0] > two_.x2[0] ? two_.x2 : two_.x1;
  }
  Reals vec(Int n, Real v = 0.0) const { return Reals(size_t(n), v); }
  static RVec rv(Reals& v) { return RVec(v.data(), Int(v.size())); }

  // One rigorous evaluation of every pair, with slopes, at (t, x1, x2, y).
  struct KprOut {
    Reals a1, a2, al, w1, w2, wl, k1, k2, kll, p1, p2, pv, g1, g2, d1, d2, dl;
    Real kb1 = 0, A1 = 0, B1 = 0, kb2 = 0, A2 = 0, B2 = 0, kbl = 0, Al = 0, Bl = 0;
    Real hva = 0, hvb = 0, hv = 0, h1a = 0, h1b = 0, h1 = 0, h2a = 0, h2b = 0, h2 = 0;
    Real vva = 0, vvb = 0, vv = 0, vl1 = 0, vl2 = 0;
    rd3::Kpr k;
  };
  std::unique_ptr<KprOut> kpr(Real t, Real tref, bool slopes, bool split = false) {
    auto o = std::make_unique<KprOut>();
    for (Reals* v : {&o->a1, &o->a2, &o->al, &o->w1, &o->w2, &o->wl, &o->k1, &o->k2, &o->kll, &o->p1, &o->p2, &o->pv,
                     &o->g1, &o->g2, &o->d1, &o->d2, &o->dl})
      *v = vec(kVarNc);
    x1_ = dry_, x2_ = wet_, y_ = two_.y, x_ = two_.x, mw_ = kVarMw;
    rd3::Kpr& k = o->k;
    k.n = kVarNc, k.idx = IVec(idx_.data(), kVarNc), k.tl = k.tv = t, k.p = 101325.0;
    k.x1 = rv(x1_), k.x2 = rv(x2_), k.xw = rv(x_), k.y = rv(y_), k.mw = rv(mw_);
    k.kop = IVec(kop_.data(), 12), k.tref = tref;
    k.l1 = k.l2 = k.v = true, k.slopes = slopes, k.reweight = true, k.bmax = -1000.0, k.wopt = 2, k.hslope = 1;
    k.alfa1 = rv(o->a1), k.alfa2 = rv(o->a2), k.alfal = rv(o->al);
    k.w1 = rv(o->w1), k.w2 = rv(o->w2), k.wl = rv(o->wl);
    k.kb1 = &o->kb1, k.a1 = &o->A1, k.b1 = &o->B1, k.kb2 = &o->kb2, k.a2 = &o->A2, k.b2 = &o->B2;
    k.kbl = &o->kbl, k.al = &o->Al, k.bl = &o->Bl;
    k.hva = &o->hva, k.hvb = &o->hvb, k.hv = &o->hv, k.h1a = &o->h1a, k.h1b = &o->h1b, k.h1 = &o->h1;
    k.h2a = &o->h2a, k.h2b = &o->h2b, k.h2 = &o->h2;
    k.vva = &o->vva, k.vvb = &o->vvb, k.vv = &o->vv, k.vl1 = &o->vl1, k.vl2 = &o->vl2;
    k.k1 = rv(o->k1), k.k2 = rv(o->k2), k.kll = rv(o->kll), k.phi1 = rv(o->p1), k.phi2 = rv(o->p2), k.phiv = rv(o->pv);
    k.lng1 = rv(o->g1), k.lng2 = rv(o->g2), k.dk1 = rv(o->d1), k.dk2 = rv(o->d2), k.dkll = rv(o->dl);
    k.act1 = k.act2 = k.want1 = k.want2 = k.wantl = true;
    k.item = 1, k.split = split;
    rd3::RD3KPR(k);
    return o;
  }
  // The rows' enthalpies of the three phases at t from the given departure models (rigorous
  // when rig).
  rd3::Ent enthalpy(Real t, Real tref, bool rig, Real h1a, Real h1b, Real h2a, Real h2b, Real hva, Real hvb) {
    rd3::Ent e;
    e.item = 1, e.n = kVarNc, e.lrig = rig, e.t = e.tv = t, e.tref = tref, e.p = 101325.0;
    e.lprl1 = e.lprl2 = e.lprv = true;
    x1_ = dry_, x2_ = wet_, y_ = two_.y, mw_ = kVarMw;
    e.x1 = e.fl1 = rv(x1_), e.x2 = e.fl2 = rv(x2_), e.y = e.fv = rv(y_);
    e.sl1 = e.sl2 = e.sv = 1.0;
    ss_ = vec(1), hn_ = vec(3 * kVarNc), cp_ = vec(kVarNc * (kVarNc + 2) + 2);
    e.ss = rv(ss_), e.idx = IVec(idx_.data(), kVarNc), e.kop = IVec(kop_.data(), 12);
    e.hl1n = RVec(hn_.data(), kVarNc), e.hl2n = RVec(hn_.data() + kVarNc, kVarNc), e.hvn = RVec(hn_.data() + 2 * kVarNc, kVarNc);
    e.wdep = rv(mw_), e.cpwork = rv(cp_), e.mode = 3, e.eps = 1e-6, e.nstg = 1;
    e.al1 = h1a, e.bl1 = h1b, e.al2 = h2a, e.bl2 = h2b, e.av = hva, e.bv = hvb;
    rd3::RD3ENT(e);
    EXPECT_EQ(e.status, 0);
    return e;
  }

  Reals wet_, dry_, x1_, x2_, y_, x_, mw_, ss_, hn_, cp_;
  std::vector<Int> idx_ = {1, 2, 3}, kop_ = std::vector<Int>(12, 0);
};

TEST_F(Rd3var, RigorousKValuesHoldTheFlashsEquilibriumAndTheBaseFitsItsSlopes) {
  const Real t = two_.T, tref = t - 5.0, h = 0.01;
  const auto o = kpr(t, tref, true);
  ASSERT_EQ(o->k.status, 0);
  for (Int i = 0; i < kVarNc; ++i) {
    EXPECT_NEAR(o->k1[size_t(i)] * dry_[size_t(i)] / two_.y[size_t(i)], 1.0, 1e-4) << i;
    EXPECT_NEAR(o->k2[size_t(i)] * wet_[size_t(i)] / two_.y[size_t(i)], 1.0, 1e-4) << i;
    EXPECT_NEAR(o->kll[size_t(i)] * dry_[size_t(i)] / wet_[size_t(i)], 1.0, 1e-4) << i;
    // Kb alpha is the rigorous K.
    EXPECT_NEAR(o->kb1 * o->a1[size_t(i)], o->k1[size_t(i)], 1e-12 * o->k1[size_t(i)]);
    EXPECT_NEAR(o->kbl * o->al[size_t(i)], o->kll[size_t(i)], 1e-12 * o->kll[size_t(i)]);
  }
  EXPECT_NEAR(std::log(o->kb1), o->A1 + o->B1 * (1.0 / t - 1.0 / tref), 1e-12);
  EXPECT_NEAR(std::log(o->kbl), o->Al + o->Bl * (1.0 / t - 1.0 / tref), 1e-12);
  // Weights sum to one; the base slope is the weighted slope of ln K against 1/T of the rigorous
  // values a step away.
  const auto o2 = kpr(t + h, tref, false);
  Real sw = 0, s1 = 0, sl = 0;
  for (Int i = 0; i < kVarNc; ++i) {
    sw += o->w1[size_t(i)];
    s1 += o->w1[size_t(i)] * std::log(o2->k1[size_t(i)] / o->k1[size_t(i)]);
    sl += o->wl[size_t(i)] * std::log(o2->kll[size_t(i)] / o->kll[size_t(i)]);
  }
  EXPECT_NEAR(sw, 1.0, 1e-12);
  const Real dinv = 1.0 / (t + h) - 1.0 / t;
  EXPECT_NEAR(o->B1, std::min(s1 / dinv, -1000.0), 2e-3 * std::fabs(o->B1));
  EXPECT_NEAR(o->Bl, sl / dinv, 2e-3 * std::fabs(o->Bl) + 1.0);
  // The rows' enthalpies from the fitted departure models are the rigorous ones, with their
  // temperature slopes.
  const rd3::Ent rig = enthalpy(t, tref, true, 0, 0, 0, 0, 0, 0);
  const rd3::Ent simple = enthalpy(t, tref, false, o->h1a, o->h1b, o->h2a, o->h2b, o->hva, o->hvb);
  EXPECT_NEAR(simple.hl1, rig.hl1, 1e-9 * std::fabs(rig.hl1));
  EXPECT_NEAR(simple.hl2, rig.hl2, 1e-9 * std::fabs(rig.hl2));
  EXPECT_NEAR(simple.hv, rig.hv, 1e-9 * std::fabs(rig.hv));
  EXPECT_NEAR(o->h1, rig.hl1, 1e-9 * std::fabs(rig.hl1));
  EXPECT_NEAR(simple.dhl1t, rig.dhl1t, 1e-6 * std::fabs(rig.dhl1t));
  EXPECT_NEAR(simple.dhl2t, rig.dhl2t, 1e-6 * std::fabs(rig.dhl2t));
  EXPECT_NEAR(simple.dhvt, rig.dhvt, 1e-6 * std::fabs(rig.dhvt));
  // A state the property system refuses keeps its status and where the failing call was made,
  // for the driver to name the stage and phase (not a column that dried up).
  const auto bad = kpr(-1.0, tref, false);
  EXPECT_LT(bad->k.status, 0);
  EXPECT_EQ(bad->k.fault.status, bad->k.status);
  EXPECT_TRUE(bad->k.fault.liquid);
  EXPECT_EQ(bad->k.fault.t, -1.0);
  EXPECT_EQ(bad->k.fault.p, 101325.0);
}

// The split of the two liquids over their whole liquid z: the share b of the water-rich liquid
// where sum z (K - 1) / (1 + b (K - 1)) vanishes (K = x_wet / x_dry), and that sum at a share.
Real split_sum(const Reals& z, const Reals& k, Real b) {
  Real g = 0.0;
  for (size_t i = 0; i < z.size(); ++i) g += z[i] * (k[i] - 1.0) / (1.0 + b * (k[i] - 1.0));
  return g;
}
Real split_share(const Reals& z, const Reals& k) {
  Real lo = 1e-9, hi = 1.0 - 1e-9;
  for (int it = 0; it < 200; ++it) {
    const Real m = 0.5 * (lo + hi);
    (split_sum(z, k, m) > 0.0 ? lo : hi) = m;
  }
  return 0.5 * (lo + hi);
}

// A pumparound's return has no vapour: its temperature is where its energy balance puts it, and
// the split its liquid-liquid model gives there must move with temperature as the rigorous
// K-values move it. With the slope fitted for the split the local K-values change the split's sum
// (at the split of the fit point) as the rigorous ones a kelvin away do; the slope of the whole
// liquid's composition weights, the solute's, changes it several times as fast.
TEST_F(Rd3var, AReturnsLiquidLiquidSlopeMovesTheSplitAsTheRigorousKValuesDo) {
  const Real t = two_.T, tref = t - 5.0, h = 1.0;
  const auto split = kpr(t, tref, true, true), plain = kpr(t, tref, true), hot = kpr(t + h, tref, false);
  ASSERT_EQ(split->k.status, 0);
  ASSERT_EQ(plain->k.status, 0);
  ASSERT_EQ(hot->k.status, 0);
  const Reals z = two_.x;
  const Real b = split_share(z, split->kll);
  ASSERT_GT(b, 0.01);
  ASSERT_LT(b, 0.99);
  EXPECT_NEAR(split_sum(z, split->kll, b), 0.0, 1e-12);
  // The fit point is the same with either slope.
  EXPECT_NEAR(std::log(split->kbl), split->Al + split->Bl * (1.0 / t - 1.0 / tref), 1e-12);
  for (Int i = 0; i < kVarNc; ++i)
    EXPECT_NEAR(split->kbl * split->al[size_t(i)], split->kll[size_t(i)], 1e-12 * split->kll[size_t(i)]);
  const auto local = [&](const KprOut& o) {
    Reals k(o.kll);
    const Real f = std::exp(o.Bl * (1.0 / (t + h) - 1.0 / t));
    for (Real& v : k) v *= f;
    return split_sum(z, k, b);
  };
  const Real rigorous = split_sum(z, hot->kll, b);
  ASSERT_GT(std::fabs(rigorous), 1e-6);
  EXPECT_NEAR(local(*split), rigorous, 0.02 * std::fabs(rigorous));
  EXPECT_GT(std::fabs(local(*plain) - rigorous), 0.5 * std::fabs(rigorous));
}

TEST_F(Rd3var, GivenWeightsAndSlopesAreKept) {
  const Real t = two_.T, tref = t - 5.0;
  auto o = kpr(t, tref, true);
  // Refit without new weights or slopes: the same weights give the same base K and slope.
  const Real kb1 = o->kb1, b1 = o->B1;
  o->B1 = -1234.0;
  o->k.reweight = false, o->k.slopes = false;
  rd3::RD3KPR(o->k);
  EXPECT_NEAR(o->kb1, kb1, 1e-12 * kb1);
  EXPECT_EQ(o->B1, -1234.0);
  EXPECT_NEAR(std::log(o->kb1), o->A1 - 1234.0 * (1.0 / t - 1.0 / tref), 1e-12);
  (void)b1;
}

// The refit of one stage at the flash state, for each local activity model of both liquids, with
// the trial composition's cap above every fraction and below the water liquid's water: the models
// are fitted at a capped trial composition then, and still reproduce the rigorous K-values at the
// liquids themselves (taken at the trial composition, the water liquid's butanol K was off).
// With methanol's activity coefficients taken from the property data (source 1: a Henry
// component of both liquids' options), each liquid's model (model 2 holds it whole) keeps its own
// liquid's unsymmetric value, ln gamma - ln gamma_inf in water, and every model's simple K-values
// still reproduce the rigorous ones.
class Rd3varModels : public Rd3var, public ::testing::WithParamInterface<std::tuple<Int, Real, bool>> {};

TEST_P(Rd3varModels, TheRowsSimpleKValuesReproduceTheRigorousOnesAtTheFitPoint) {
  const auto [code, cap, stored] = GetParam();
  std::vector<Int> source = {0, 0, stored ? 1 : 0};
  if (stored) {
    ASSERT_EQ(props::publish_ids(m_), props::kOk);
    kop_[1] = kop_[7] = props::add_henry_set("HC", {3});
    ASSERT_NE(kop_[1], 0);
  }
  ASSERT_GT(wet_[0], 0.9);
  const Real t = two_.T;
  TPSR_RD3X1.i(rd3x1::NC) = kVarNc, TPSR_RD3X1.i(rd3x1::NSTG) = 1;
  TPSR_RD3X1.i(rd3x1::NSTGD) = 1, TPSR_RD3X1.i(rd3x1::NENTRY) = 1;
  PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = -1, PXDN_RDR3X4.i(3) = -1;
  KDXR_RDREA6.i(rdrea6::NCVAP) = kVarNc, KDXR_RDREA6.i(rdrea6::KTOP) = 1;
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = code;
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  UU_KDXRC2.i(10) = 2, UU_KDXRC2.i(14) = 1;
  UU_KDXRC7.r(18) = cap, UU_KDXRC7.r(25) = -1000.0;
  const Int n = kVarNc;
  Reals x = two_.x, x1 = vec(n), x2 = vec(n), y = two_.y, T = {t}, P = {101325.0}, b1 = {0}, b2 = {0}, L = {1}, V = {1};
  Reals tref = {t}, mw = kVarMw, phv = vec(n), a1 = vec(n), a2 = vec(n), al = vec(n), k1 = vec(n), k2 = vec(n),
        kll = vec(n), c1 = vec(n), d1 = vec(n), e1 = vec(n), c2 = vec(n), d2 = vec(n), e2 = vec(n), w1 = vec(n),
        w2 = vec(n), wl = vec(n), sc(27, 0.0);
  std::vector<Int> pl1 = {0}, pl2 = {0}, pv = {0}, ps = {0}, ps2 = {0}, s1 = {0}, s2 = {0}, sl = {0}, l2stg = {-1},
                   l2comp = {-1, 0, 0}, zero = {0};
  const auto m = [n](Reals& v) { return RMat(v.data(), n, 1); };
  const auto iv = [](std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); };
  rd3::Var a;
  rd3::Pha& p = a.pha;
  p.x1 = m(x1), p.x2 = m(x2), p.x = m(x), p.y = m(y), p.L = rv(L), p.V = rv(V), p.idx = iv(idx_);
  p.P = rv(P), p.T = rv(T), p.b1 = rv(b1), p.b2 = rv(b2), p.l2stg = iv(l2stg), p.l2comp = iv(l2comp);
  p.pl1 = iv(pl1), p.pl2 = iv(pl2), p.pv = iv(pv), p.ps = iv(ps), p.ps2 = iv(ps2);
  p.sw1 = iv(s1), p.sw2 = iv(s2), p.swl = iv(sl), p.nofeed = iv(zero), p.nodec = iv(zero);
  a.wdep = rv(mw), a.tref = rv(tref), a.phv = m(phv), a.alfa1 = m(a1), a.alfa2 = m(a2), a.alfal = m(al);
  Real akb1 = 0, bkb1 = 0, skb1 = 0, akb2 = 0, bkb2 = 0, skb2 = 0, akbl = 0, bkbl = 0, skbl = 0;
  Real h1a = 0, h1b = 0, h1 = 0, h2a = 0, h2b = 0, h2 = 0, hva = 0, hvb = 0, hv = 0;
  const auto one = [](Real& r) { return RVec(&r, 1); };
  a.akb1 = one(akb1), a.bkb1 = one(bkb1), a.skb1 = one(skb1), a.akb2 = one(akb2), a.bkb2 = one(bkb2);
  a.skb2 = one(skb2), a.akbl = one(akbl), a.bkbl = one(bkbl), a.skbl = one(skbl);
  a.h1a = one(h1a), a.h1b = one(h1b), a.h1 = one(h1), a.h2a = one(h2a), a.h2b = one(h2b), a.h2 = one(h2);
  a.hva = one(hva), a.hvb = one(hvb), a.hv = one(hv);
  a.kvl1 = m(k1), a.kvl2 = m(k2), a.kll = m(kll);
  a.cgam1 = m(c1), a.dgam1 = m(d1), a.egam1 = m(e1), a.cgam2 = m(c2), a.dgam2 = m(d2), a.egam2 = m(e2);
  a.wkb1 = m(w1), a.wkb2 = m(w2), a.wkbl = m(wl);
  a.lnsrc = IMat(source.data(), n, 1);
  std::vector<Int> kops(kop_.begin(), kop_.begin() + 6);  // the item's option record
  p.kops = iv(kops);
  rd3::RD3VAR(a, true);
  ASSERT_EQ(a.status, 0);
  if (stored && code == 2) {
    Reals pure = vec(n), g1 = vec(n), g2 = vec(n);
    ASSERT_EQ(m_.lngamma(t, Reals{1.0, 0.0, 0.0}, pure), props::kOk);
    ASSERT_EQ(m_.lngamma(t, x1, g1), props::kOk);
    ASSERT_EQ(m_.lngamma(t, x2, g2), props::kOk);
    const RMat &h1 = a.cgam1, &h2 = a.cgam2;  // the one-parameter model holds ln gamma itself
    EXPECT_NEAR(h1(3, 1), g1[2] - pure[2], 1e-9);
    EXPECT_NEAR(h2(3, 1), g2[2] - pure[2], 1e-9);
    EXPECT_NEAR(h1(1, 1), g1[0], 1e-9);  // water keeps the monitor's own
    EXPECT_GT(std::fabs(g1[2] - g2[2]), 0.05);  // the two liquids' values differ
  }
  // The phase test found the flash's two liquids beside the vapour.
  ASSERT_EQ(pl1[0], -1);
  ASSERT_EQ(pl2[0], -1);
  ASSERT_EQ(s1[0], -1);
  ASSERT_EQ(s2[0], -1);
  // The rows' simple K-values from the fitted models, at the fit point and a step above it.
  const auto simple = [&](Real tt, Real* out1, Real* out2) {
    rd3::KvlArrays arr(n);
    rd3::Kvl k;
    k.item = 1, k.n = n, k.lrig = false, k.t = tt, k.tref = tref[0], k.p = P[0];
    k.x1 = k.fl1 = p.x1.col(1), k.x2 = k.fl2 = p.x2.col(1), k.y = k.fv = p.y.col(1);
    k.sl1 = k.sl2 = k.sv = k.flowl1 = k.flowl2 = k.flowv = 1.0;
    k.idx = p.idx, k.kop = IVec(kop_.data(), 12), k.lk1 = k.lk2 = true, k.lprl1 = k.lprl2 = k.lprv = true;
    k.alfa1 = a.alfa1.col(1), k.alfa2 = a.alfa2.col(1), k.alfa3 = a.alfal.col(1);
    k.gle1 = a.cgam1.col(1), k.glc1 = a.dgam1.col(1), k.gld1 = a.egam1.col(1);
    k.gle2 = a.cgam2.col(1), k.glc2 = a.dgam2.col(1), k.gld2 = a.egam2.col(1);
    k.akb1 = akb1, k.bkb1 = bkb1, k.akb2 = akb2, k.bkb2 = bkb2, k.akb3 = akbl, k.bkb3 = bkbl;
    k.mode = 1, k.kform = 1;
    rd3::Kvl b = arr.bind(k);
    rd3::RD3KVL(b);
    for (Int i = 1; i <= n; ++i) out1[i - 1] = b.xk1(i), out2[i - 1] = b.xk2(i);
  };
  Real m1[kVarNc], m2[kVarNc];
  simple(t, m1, m2);
  for (Int i = 1; i <= n; ++i) {
    EXPECT_NEAR(m1[i - 1], k1[size_t(i - 1)], 1e-9 * k1[size_t(i - 1)]) << i;
    EXPECT_NEAR(m2[i - 1], k2[size_t(i - 1)], 1e-9 * k2[size_t(i - 1)]) << i;
    // And they hold the flash's equilibrium.
    EXPECT_NEAR(m1[i - 1] * x1[size_t(i - 1)] / y[size_t(i - 1)], 1.0, 1e-4) << i;
    EXPECT_NEAR(m2[i - 1] * x2[size_t(i - 1)] / y[size_t(i - 1)], 1.0, 1e-4) << i;
  }
  // The weighted slope of ln K against 1/T is the rigorous one where the slope is within its
  // limit.
  const Real h = 0.01;
  Real p1[kVarNc], p2[kVarNc];
  simple(t + h, p1, p2);
  const auto rig0 = kpr(t, tref[0], false), rig1 = kpr(t + h, tref[0], false);
  Real sm = 0, sr = 0;
  for (Int i = 0; i < n; ++i) {
    sm += w2[size_t(i)] * std::log(p2[i] / m2[i]);
    sr += w2[size_t(i)] * std::log(rig1->k2[size_t(i)] / rig0->k2[size_t(i)]);
  }
  if (bkb2 < -1000.0) {
    EXPECT_NEAR(sm, sr, 2e-3 * std::fabs(sr)) << "model " << code;
  }
  // The enthalpies the drivers read are the rigorous ones.
  const rd3::Ent e = enthalpy(t, tref[0], true, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(h1, e.hl1, 1e-5 * std::fabs(e.hl1));
  EXPECT_NEAR(hv, e.hv, 1e-5 * std::fabs(e.hv));
}

INSTANTIATE_TEST_SUITE_P(ActivityModels, Rd3varModels,
                         ::testing::Combine(::testing::Values<Int>(1, 2, 3, 4), ::testing::Values(0.999, 0.9),
                                            ::testing::Values(false, true)),
                         [](const auto& i) {
                           return "model" + std::to_string(std::get<0>(i.param)) +
                                  (std::get<1>(i.param) < 0.95 ? "_capped" : "_free") +
                                  (std::get<2>(i.param) ? "_stored" : "");
                         });

}  // namespace
}  // namespace kdx::test
