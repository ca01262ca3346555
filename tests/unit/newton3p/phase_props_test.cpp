// Enthalpies and volumes of an item's phases for the three-phase Newton system, for an ideal
// mixture, an equation of state and an activity model with two liquids, from property sets and by
// the routines' own differences: the component values add up to the molar value (sum x_i h_i = h,
// a phase's enthalpy and volume being homogeneous of degree one in its flows), each is the
// derivative of the phase's total against central differences, and the temperature and pressure
// slopes match differences of the values; the vapour is taken at its own temperature. The simple
// models: ideal-gas enthalpies plus the linear departure, the ideal-gas vapour volume.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppbase.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "src/newton3p/kvalues.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"
#include "tests/unit/newton3p/flash_state.h"

namespace kdx::test {
namespace {

using Reals = std::vector<Real>;

struct State {
  Int n = 3;
  Reals x1, x2, y, fl1, fl2, fv, hl1n = Reals(3), hl2n = Reals(3), hvn = Reals(3), cp = Reals(15), wdep = Reals(3);
  Reals vl1n = Reals(3), vl2n = Reals(3), vvn = Reals(3);
  Reals ss = Reals(1, 0.0);
  std::vector<Int> idx{1, 2, 3}, kop = std::vector<Int>(12, 0), kph = std::vector<Int>(3, 0), none;
  Real t = 350, tv = 350, p = 101325, l1 = 60, l2 = 25, v = 40;
  bool rig = true;

  void flows() {
    fl1.resize(3), fl2.resize(3), fv.resize(3);
    for (size_t i = 0; i < 3; ++i) fl1[i] = l1 * x1[i], fl2[i] = l2 * x2[i], fv[i] = v * y[i];
  }
  rd3::Ent ent(Int mode) {
    rd3::Ent a;
    const auto r = [](Reals& v) { return RVec(v.data(), Int(v.size())); };
    a.item = 2, a.n = n, a.nstg = 5, a.lrig = rig, a.lprl1 = a.lprl2 = a.lprv = true;
    a.t = t, a.tv = tv, a.tref = 340, a.p = p;
    a.x1 = r(x1), a.x2 = r(x2), a.y = r(y), a.fl1 = r(fl1), a.fl2 = r(fl2), a.fv = r(fv);
    a.sl1 = l1, a.sl2 = l2, a.sv = v, a.ss = r(ss);
    a.idx = IVec(idx.data(), n), a.kop = IVec(kop.data(), 12), a.kph = IVec(kph.data(), n);
    a.hl1n = r(hl1n), a.hl2n = r(hl2n), a.hvn = r(hvn), a.cpwork = r(cp), a.wdep = r(wdep);
    a.al1 = -3.2e7, a.bl1 = 4.0e4, a.al2 = -3.9e7, a.bl2 = 5.0e4, a.av = -2.0e5, a.bv = 300;
    a.mode = mode, a.eps = 1e-7;
    return a;
  }
  rd3::Vol vol(Int mode) {
    rd3::Vol a;
    const auto r = [](Reals& v) { return RVec(v.data(), Int(v.size())); };
    a.item = 2, a.n = n, a.lrig = rig, a.lvol1 = a.lvol2 = a.lvolv = true;
    a.t = t, a.tv = tv, a.tref = 340, a.p = p;
    a.x1 = r(x1), a.x2 = r(x2), a.y = r(y), a.fl1 = r(fl1), a.fl2 = r(fl2), a.fv = r(fv);
    a.sl1 = l1, a.sl2 = l2, a.sv = v;
    a.idx = IVec(idx.data(), n), a.kop = IVec(kop.data(), 12), a.kph = IVec(kph.data(), n);
    a.vl1n = r(vl1n), a.vl2n = r(vl2n), a.vvn = r(vvn), a.cpwork = r(cp);
    a.vl1s = 0.09, a.vl2s = 0.03, a.avv = -1e-3, a.bvv = 2e-5;
    a.mode = mode, a.eps = 1e-7;
    return a;
  }
};

// Phase totals S h and S v with one flow moved (the total and fractions following), or T, P.
struct Totals {
  Real h[3], v[3];
};
Totals totals(State s, int ph, Int i, Real dflow, Real dt = 0, Real dp = 0) {
  if (ph > 0) {
    Reals& f = ph == 1 ? s.fl1 : ph == 2 ? s.fl2 : s.fv;
    Reals& x = ph == 1 ? s.x1 : ph == 2 ? s.x2 : s.y;
    Real& tot = ph == 1 ? s.l1 : ph == 2 ? s.l2 : s.v;
    f[size_t(i - 1)] += dflow, tot += dflow;
    for (size_t j = 0; j < 3; ++j) x[j] = f[j] / tot;
  }
  s.t += dt, s.tv += dt, s.p += dp;
  rd3::Ent e = s.ent(1);
  rd3::RD3ENT(e);
  rd3::Vol v = s.vol(1);
  rd3::RD3VOL(v);
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(v.status, 0);
  return {{e.hl1 * s.l1, e.hl2 * s.l2, e.hv * s.v}, {v.vl1 * s.l1, v.vl2 * s.l2, v.vv * s.v}};
}

using PhaseProps = FlashState;

TEST_P(PhaseProps, ComponentValuesAndSlopesAreDerivativesOfThePhaseTotals) {
  State s;
  s.x1 = x1(), s.x2 = x2();
  s.y = r_.y, s.t = r_.T, s.tv = r_.T + 4.0, s.p = r_.P;
  s.flows();
  rd3::Ent e = s.ent(1);
  rd3::RD3ENT(e);
  ASSERT_EQ(e.status, 0);
  // The vapour at its own temperature.
  Real hv = 0, dummy = 0;
  Int st = 0, lvl = 0, ctl = 0, one = 1;
  PPMON_ENTHV(&s.tv, &s.p, s.y.data(), &s.n, s.idx.data(), s.kop.data(), &lvl, &ctl, &one, &hv, &dummy, &st);
  EXPECT_NEAR(e.hv, hv, 1e-9 * std::abs(hv));
  e.mode = 2;
  rd3::RD3ENT(e);
  rd3::Vol v = s.vol(3);
  rd3::RD3VOL(v);
  ASSERT_EQ(e.status, 0);
  ASSERT_EQ(v.status, 0);
  const bool sets = std::get<1>(GetParam());
  const Real rt = sets ? 1e-6 : 1e-4;
  const Real hm[3] = {e.hl1, e.hl2, e.hv}, vm[3] = {v.vl1, v.vl2, v.vv};
  const Reals* hn[3] = {&s.hl1n, &s.hl2n, &s.hvn};
  const Reals* vn[3] = {&s.vl1n, &s.vl2n, &s.vvn};
  const Reals* x[3] = {&s.x1, &s.x2, &s.y};
  const Real tot[3] = {s.l1, s.l2, s.v};
  for (int ph = 1; ph <= 3; ++ph) {
    Real eh = 0, ev = 0;
    for (size_t i = 0; i < 3; ++i) eh += (*x[ph - 1])[i] * (*hn[ph - 1])[i], ev += (*x[ph - 1])[i] * (*vn[ph - 1])[i];
    EXPECT_NEAR(eh, hm[ph - 1], rt * std::abs(hm[ph - 1]) + 1.0) << "phase " << ph;
    EXPECT_NEAR(ev, vm[ph - 1], rt * std::abs(vm[ph - 1])) << "phase " << ph;
    for (Int i = 1; i <= 3; ++i) {
      const Real h = 1e-5 * tot[ph - 1];
      const Totals up = totals(s, ph, i, h), dn = totals(s, ph, i, -h);
      const Real fh = (up.h[ph - 1] - dn.h[ph - 1]) / (2 * h), fv = (up.v[ph - 1] - dn.v[ph - 1]) / (2 * h);
      EXPECT_NEAR((*hn[ph - 1])[size_t(i - 1)], fh, rt * (std::abs(fh) + 1e4)) << "phase " << ph << " comp " << i;
      EXPECT_NEAR((*vn[ph - 1])[size_t(i - 1)], fv, rt * (std::abs(fv) + 1e-3)) << "phase " << ph << " comp " << i;
    }
  }
  const Totals tu = totals(s, 0, 0, 0, 1e-3), td = totals(s, 0, 0, 0, -1e-3);
  const Totals pu = totals(s, 0, 0, 0, 0, 10.0), pd = totals(s, 0, 0, 0, 0, -10.0);
  const Real dht[3] = {e.dhl1t, e.dhl2t, e.dhvt}, dhp[3] = {e.dhl1p, e.dhl2p, e.dhvp};
  const Real dvt[3] = {v.dvl1t, v.dvl2t, v.dvvt}, dvp[3] = {v.dvl1p, v.dvl2p, v.dvvp};
  for (int ph = 0; ph < 3; ++ph) {
    const Real fht = (tu.h[ph] - td.h[ph]) / 2e-3 / tot[ph], fhp = (pu.h[ph] - pd.h[ph]) / 20.0 / tot[ph];
    const Real fvt = (tu.v[ph] - td.v[ph]) / 2e-3 / tot[ph], fvp = (pu.v[ph] - pd.v[ph]) / 20.0 / tot[ph];
    EXPECT_NEAR(dht[ph], fht, 1e-4 * std::abs(fht) + 1e-2) << "phase " << ph + 1;
    EXPECT_NEAR(dhp[ph], fhp, 1e-3 * std::abs(fhp) + 1e-6) << "phase " << ph + 1;
    EXPECT_NEAR(dvt[ph], fvt, 1e-4 * std::abs(fvt) + 1e-10) << "phase " << ph + 1;
    EXPECT_NEAR(dvp[ph], fvp, 1e-3 * std::abs(fvp) + 1e-14) << "phase " << ph + 1;
  }
}


INSTANTIATE_TEST_SUITE_P(Methods, PhaseProps, ::testing::Combine(::testing::ValuesIn(kFlashMethods), ::testing::Bool()),
                         flash_case_name);

class PhasePropsSimple : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    reset_records();
    std::string err;
    ASSERT_EQ(props::load({"benzene", "toluene", "ethanol"}, "IDEAL", m_, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m_), props::kOk);
    KDXR_RDPVAR.i(rdpvar::PDERIV) = 1;
    gas_constant_ = PPUTL_PPGLOB.r(3);
    PPUTL_PPGLOB.r(3) = 8314.46;
  }
  void TearDown() override {
    // The engine's global gas constant outlives the test: later tests compute with the engine's own.
    PPUTL_PPGLOB.r(3) = gas_constant_;
    props::clear_current();
    props::clear_option_sets();
    dms::reset();
  }
  props::Mixture m_;
  Real gas_constant_ = 0.0;
};

// Ideal-gas component enthalpies plus the departure c = a + b (T - Tref) weighted per component;
// a vapour that keeps its own temperature takes both parts at that temperature.
TEST_F(PhasePropsSimple, IdealGasPlusLinearDepartureAndIdealGasVapourVolume) {
  State s;
  s.rig = false, s.x1 = {0.5, 0.3, 0.2}, s.x2 = {0.2, 0.2, 0.6}, s.y = {0.6, 0.3, 0.1};
  s.wdep = {1.0, 1.2, 0.8}, s.tv = s.t + 6;
  s.flows();
  UU_KDXEFF.i(4) = 1;
  rd3::Ent e = s.ent(3);
  rd3::RD3ENT(e);
  ASSERT_EQ(e.status, 0);
  const auto hig = [&](Real t) {
    Reals h(3);
    for (int i = 0; i < 3; ++i) h[size_t(i)] = m_.h_ig(i, t);
    return h;
  };
  const Reals gl = hig(s.t), gv = hig(s.tv);
  Real h1 = 0, hv = 0;
  for (size_t i = 0; i < 3; ++i) {
    h1 += s.x1[i] * ((-3.2e7 + 4.0e4 * 10) * s.wdep[i] + gl[i]);
    hv += s.y[i] * ((-2.0e5 + 300 * (s.tv - 340)) * s.wdep[i] + gv[i]);  // departure at its own temperature
  }
  EXPECT_NEAR(e.hl1, h1, 1e-9 * std::abs(h1));
  EXPECT_NEAR(e.hv, hv, 1e-9 * std::abs(hv));
  EXPECT_EQ(e.dhl1p, 0.0);
  // Slopes against differences of the values.
  State su = s, sd = s;
  su.t += 1e-3, su.tv += 1e-3, sd.t -= 1e-3, sd.tv -= 1e-3;
  rd3::Ent eu = su.ent(1), ed = sd.ent(1);
  rd3::RD3ENT(eu), rd3::RD3ENT(ed);
  EXPECT_NEAR(e.dhl1t, (eu.hl1 - ed.hl1) / 2e-3, 1e-5 * std::abs(e.dhl1t));
  EXPECT_NEAR(e.dhvt, (eu.hv - ed.hv) / 2e-3, 1e-5 * std::abs(e.dhvt));
  rd3::Vol v = s.vol(3);
  rd3::RD3VOL(v);
  EXPECT_NEAR(v.vv, 8314.46 * s.tv / s.p - 1e-3 + 2e-5 * (s.tv - 340), 1e-12);
  EXPECT_NEAR(v.dvvt, 8314.46 / s.p + 2e-5, 1e-15);
  EXPECT_EQ(v.vl1, 0.09);
  EXPECT_EQ(s.vl1n, Reals(3, 0.09));
  EXPECT_EQ(v.dvl1t, 0.0);
}

}  // namespace
}  // namespace kdx::test
