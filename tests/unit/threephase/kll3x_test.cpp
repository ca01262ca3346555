// The three-phase local model of one item on water, 1-butanol and methanol (NRTL), at a state the
// engine's three-phase flash finds: the K-values of both liquids put them in equilibrium with the
// vapour (K1 x1 = y = K2 x2); without vapour the fugacity coefficients put the two liquids in
// equilibrium with each other; the base-K slope is the weighted temperature slope of the liquid
// fugacity coefficients and the refitted model follows the K-values when the temperature moves;
// the enthalpy models give back each phase's departure from the ideal gas and its slope; an
// absent liquid takes the other's model; a mass-basis liquid-liquid K-value and free water.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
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
#include "engine/uu/uu.h"
#include "engine/dms/docall.h"
#include "engine/flash/records.h"
#include "src/threephase/threephase.h"
#include "tests/support/records.h"
#include "tests/support/props_reset.h"

namespace kdx {
namespace {

using Reals = std::vector<Real>;

struct Kll3x : ::testing::Test {
  props::Mixture m;
  std::unique_ptr<flash::Thermo> th;
  flash::Result r;
  Int nc = 3;
  std::vector<Int> list{1, 2, 3}, key2{-1, 0, 0};
  Int opts[12] = {};
  Reals a1 = Reals(3), a2 = Reals(3), w1 = Reals(3), w2 = Reals(3), k1 = Reals(3), k2 = Reals(3), f1 = Reals(3),
        f2 = Reals(3), fv = Reals(3), d1 = Reals(3), d2 = Reals(3), dv = Reals(3), e1{0.5, 0.5, 0.5}, e2{1, 1, 1};
  Real kb = 0, ka = 0, kbb = 0, av = 0, bv = 0, al1 = 0, bl1 = 0, al2 = 0, bl2 = 0, lnfw = 0, fw0 = 9;
  Int basis = 0;

  void SetUp() override {
    dms::reset(1 << 16);
    test::reset_records();
    std::string err;
    ASSERT_EQ(props::load({"water", "1-butanol", "methanol"}, "NRTL", m, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m), props::kOk);
    th = flash::thermo_of(m);
    flash::set_thermo_override(th.get());
    UU_KDXRC7.r(25) = 1e5;
    flash::Spec sp;
    sp.kind = flash::Kind::VfP;
    sp.vf = 0.2;
    sp.P = 101325.0;
    sp.phases = 3;
    r = flash::flash(*th, {0.65, 0.30, 0.05}, sp);
    ASSERT_EQ(r.code, flash::OK);
    ASSERT_GT(r.beta1, 0.0);
    ASSERT_GT(r.beta2, 0.0);
  }
  void TearDown() override {
    flash::set_thermo_override(nullptr);
    test::forget_properties();
  }
  // The item at T with both liquids of the flash, refitting the base-K model and the slopes.
  Kll3xArgs item(Real t, bool vapour = true) {
    Kll3xArgs q;
    q.t = t;
    q.p = r.P;
    q.x1 = r.x1.data();
    q.x2 = r.x2.data();
    q.y = r.y.data();
    q.n = nc;
    q.list = list.data();
    q.wnum = 1;
    q.wpos = 1;
    q.opts = opts;
    q.tref = r.T;
    q.wt1 = r.beta1 / (r.beta1 + r.beta2);
    q.wt2 = r.beta2 / (r.beta1 + r.beta2);
    q.l1 = q.l2 = 1;
    q.slopes = 1;
    q.alpha1 = a1.data();
    q.alpha2 = a2.data();
    q.kb = &kb;
    q.w1 = w1.data();
    q.w2 = w2.data();
    q.a = &ka;
    q.b = &kbb;
    q.av = &av;
    q.bv = &bv;
    q.a1 = &al1;
    q.b1 = &bl1;
    q.a2 = &al2;
    q.b2 = &bl2;
    q.k1 = k1.data();
    q.k2 = k2.data();
    q.phil1 = f1.data();
    q.phil2 = f2.data();
    q.phiv = fv.data();
    q.dphil1 = d1.data();
    q.dphil2 = d2.data();
    q.dphiv = dv.data();
    q.novap = vapour ? 0 : 1;
    q.refit = 1;
    q.key2 = key2.data();
    q.lnfw = &lnfw;
    q.fw0 = &fw0;
    q.basis = &basis;
    q.eff = &UU_KDXEFF(1);
    q.e1 = e1.data();
    q.e2 = e2.data();
    q.stage = 3;
    return q;
  }
  Reals lnphi(Real t, const Reals& x) {
    Reals phi(3), dphi(3);
    Int st = 0, lvl = 0, one = 1;
    Real p = r.P;
    PPMON_FUGL(&t, &p, x.data(), &nc, list.data(), opts, &lvl, &one, phi.data(), dphi.data(), &st);
    for (Real& v : phi) v = std::log(v);
    return phi;
  }
  // Departure of the liquid x's molar enthalpy from its ideal gas at t.
  Real departure(Real t, const Reals& x) {
    Real h = 0, dh = 0, hig = 0, p = r.P;
    Int st = 0, lvl = 0, one = 1, zero = 0;
    PPMON_ENTHL(&t, &p, x.data(), &nc, list.data(), opts, &lvl, &zero, &one, &h, &dh, &st);
    Word s[12]{};
    PPBASE_IDLGAS(&t, x.data(), &nc, list.data(), &zero, &zero, &zero, &s[0], &s[1], &one, &s[2], &s[3],
                  reinterpret_cast<Real*>(&s[4]), &s[5], &s[6], &s[7], &s[8], &s[9], &hig, &s[10], &s[11], &s[11],
                  &s[11], &s[11], &st);
    return h - hig;
  }
};

// Both liquids and the vapour of the flash are in equilibrium: K1 x1 = y = K2 x2. Kb is 1 at the
// refit temperature, so the volatilities are the K-values.
TEST_F(Kll3x, KValuesPutBothLiquidsInEquilibriumWithTheVapour) {
  KLL3X(item(r.T));
  EXPECT_EQ(kb, 1.0);
  for (Int i = 0; i < nc; ++i) {
    EXPECT_NEAR(k1[i] * r.x1[i], r.y[i], 1e-5 * r.y[i] + 1e-9) << i;
    EXPECT_NEAR(k2[i] * r.x2[i], r.y[i], 1e-5 * r.y[i] + 1e-9) << i;
    EXPECT_DOUBLE_EQ(a1[i], k1[i]);
    EXPECT_DOUBLE_EQ(a2[i], k2[i]);
  }
}

// The base-K slope B = -T^2 sum of the weighted d ln phiL/dT of both liquids (central differences
// of the property monitor), and A makes Kb 1 at T; 2 K hotter, the model's ln Kb follows the
// weighted change of ln K1 of liquid 1 within a few per cent.
TEST_F(Kll3x, BaseKModelFollowsTheWeightedKValues) {
  const Real t = r.T, h = 0.01;
  KLL3X(item(t));
  const Reals lo1 = lnphi(t - h, r.x1), hi1 = lnphi(t + h, r.x1), lo2 = lnphi(t - h, r.x2), hi2 = lnphi(t + h, r.x2);
  Real s1 = 0, s2 = 0;
  for (Int i = 0; i < nc; ++i) {
    s1 -= w1[i] * t * t * (hi1[i] - lo1[i]) / (2 * h);
    s2 -= w2[i] * t * t * (hi2[i] - lo2[i]) / (2 * h);
  }
  EXPECT_NEAR(std::accumulate(w1.begin(), w1.end(), 0.0), 1.0, 1e-12);
  EXPECT_NEAR(std::accumulate(w2.begin(), w2.end(), 0.0), 1.0, 1e-12);
  EXPECT_EQ(w1[0], 0.0) << "water, a key component of liquid 2, weighs only there";
  const Real b = s1 * r.beta1 / (r.beta1 + r.beta2) + s2 * r.beta2 / (r.beta1 + r.beta2);
  ASSERT_LT(b, 0.0) << "K rises with temperature";
  EXPECT_NEAR(kbb, b, 1e-4 * std::abs(b));
  EXPECT_NEAR(std::exp(ka + kbb * (1 / t - 1 / r.T)), 1.0, 1e-14);

  // Without refit the model gives Kb at a new temperature.
  const Reals k1_at_t = k1;
  Kll3xArgs q = item(t + 2.0);
  q.refit = 0;
  KLL3X(q);
  EXPECT_NEAR(kb, std::exp((1 / (t + 2) - 1 / r.T) * kbb + ka), 1e-14);
  Real lnk = 0;
  for (Int i = 0; i < nc; ++i) lnk += w1[i] * std::log(k1[i] / k1_at_t[i]);
  EXPECT_NEAR(std::log(kb), lnk, 0.05 * std::abs(lnk));
  for (Int i = 0; i < nc; ++i) EXPECT_NEAR(a1[i], k1[i] / kb, 1e-12 * a1[i]);
}

// The enthalpy models: MW (A + B (T - Tref)) is the liquid's departure from the ideal gas at T,
// and B its slope per unit mass.
TEST_F(Kll3x, EnthalpyModelsGiveTheDeparture) {
  const Real t = r.T + 3.0;
  KLL3X(item(t));
  const Real mw1 = PPUTL_AVEMW(&nc, list.data(), r.x1.data()), mw2 = PPUTL_AVEMW(&nc, list.data(), r.x2.data());
  const Real dep1 = departure(t, r.x1), dep2 = departure(t, r.x2);
  ASSERT_LT(dep1, -1e7) << "a liquid lies a heat of vaporisation below its ideal gas";
  EXPECT_NEAR(mw1 * (al1 + bl1 * (t - r.T)), dep1, 1e-8 * std::abs(dep1));
  EXPECT_NEAR(mw2 * (al2 + bl2 * (t - r.T)), dep2, 1e-8 * std::abs(dep2));
  const Real slope1 = (departure(t + 0.05, r.x1) - departure(t - 0.05, r.x1)) / 0.1 / mw1;
  EXPECT_NEAR(bl1, slope1, 1e-4 * std::abs(slope1));
  EXPECT_NEAR(av + bv * (t - r.T), 0.0, 1e-6) << "the ideal-gas vapour has no departure";
}

// A decanter has no vapour: Kb = 1 and the volatilities are the fugacity coefficients, which put
// the two liquids in equilibrium: phi1 x1 = phi2 x2. With one liquid the other takes its factors
// and enthalpy model.
TEST_F(Kll3x, DecanterAndSingleLiquid) {
  KLL3X(item(r.T, false));
  EXPECT_EQ(kb, 1.0);
  for (Int i = 0; i < nc; ++i) EXPECT_NEAR(a1[i] * r.x1[i], a2[i] * r.x2[i], 1e-5 * a1[i] * r.x1[i]) << i;

  Kll3xArgs q = item(r.T);
  q.l2 = 0;
  KLL3X(q);
  for (Int i = 0; i < nc; ++i) EXPECT_EQ(a2[i], a1[i]);
  EXPECT_EQ(al2, al1);
  EXPECT_EQ(bl2, bl1);
}

// A liquid-liquid K-value of 2 on the mass basis divides K1 by 2 MW2/MW1 for K2; efficiencies of
// one half then halve K1 (liquid 2's, of 1, leave K2); free water holds no other component (their K2 is 1e10 times water's).
TEST_F(Kll3x, ExpressionEfficiencyAndFreeWater) {
  KLL3X(item(r.T));
  const Reals k1_plain = k1;
  Reals coef(4 * 3, 0.0);
  for (Int i = 0; i < nc; ++i) coef[4 * i] = std::log(2.0);
  Kll3xArgs q = item(r.T);
  q.kcode = 1;
  q.coef = coef.data();
  basis = 1;
  UU_KDXEFF.set(1, true);
  KLL3X(q);
  const Real f = PPUTL_AVEMW(&nc, list.data(), r.x2.data()) / PPUTL_AVEMW(&nc, list.data(), r.x1.data());
  for (Int i = 0; i < nc; ++i) {
    EXPECT_NEAR(k1[i], 0.5 * k1_plain[i], 1e-12 * k1[i]);
    EXPECT_NEAR(k2[i], k1_plain[i] / (2.0 * f), 1e-12 * k2[i]);
  }
  UU_KDXEFF.set(1, false);

  q = item(r.T);
  q.fw = 1;
  KLL3X(q);
  EXPECT_GT(k2[0], 0.0);
  EXPECT_NEAR(k2[1], 1e10 * k2[0], 1e-3 * k2[1]);
  EXPECT_NEAR(k2[2], 1e10 * k2[0], 1e-3 * k2[2]);
  EXPECT_EQ(fw0, 0.0);
  EXPECT_NEAR(lnfw, -std::log(k2[0]), 1e-9) << "the free-water value is the reciprocal of water's K";
  EXPECT_EQ(w2[0], 1.0) << "free water weighs the base K by water alone";
}

// A user liquid-liquid K routine: KLL = 2 T / 350 for every component (d ln KLL/dT = 1/T); the
// stage it is called for is kept.
Int& user_kll_stage() {
  static Int s = 0;
  return s;
}
#define KLL3X_UNUSED_FROM_6                                                                                     \
  (void)a6, (void)a7, (void)a8, (void)a9, (void)a11, (void)a12, (void)a13, (void)a14, (void)a15, (void)a16;     \
  (void)a18, (void)a19, (void)a20, (void)a21, (void)a22, (void)a23, (void)a24, (void)a25, (void)a26, (void)a27; \
  (void)a28, (void)a29, (void)a30, (void)a31, (void)a32, (void)a33, (void)a34, (void)a35, (void)a36, (void)a37; \
  (void)a38, (void)a39, (void)a40, (void)a41, (void)a42, (void)a43, (void)a44, (void)a45, (void)a46, (void)a47; \
  (void)a48, (void)a49, (void)a50, (void)a51, (void)a52, (void)a53, (void)a54, (void)a55, (void)a56, (void)a57; \
  (void)a58, (void)a59, (void)a60, (void)a61, (void)a62, (void)a63, (void)a64, (void)a65, (void)a66, (void)a67; \
  (void)a68, (void)a69, (void)a70, (void)a71, (void)a72, (void)a73, (void)a74, (void)a75, (void)a76, (void)a77; \
  (void)a78, (void)a79, (void)a80
extern "C" void kll3x_user_law(KDX_USER_PARAMS) {
  const Real t = *static_cast<Real*>(a1);
  Real* k = static_cast<Real*>(a10);
  for (Int i = 0; i < *static_cast<Int*>(a5); ++i) k[i] = 2.0 * t / 350.0;
  user_kll_stage() = *static_cast<Int*>(a17);
  (void)a2, (void)a3, (void)a4;
  KLL3X_UNUSED_FROM_6;
}
extern "C" void kll3x_user_nan(KDX_USER_PARAMS) {
  Real* k = static_cast<Real*>(a10);
  for (Int i = 0; i < *static_cast<Int*>(a5); ++i) k[i] = i == 1 ? std::nan("") : 1.0;
  (void)a1, (void)a2, (void)a3, (void)a4, (void)a17;
  KLL3X_UNUSED_FROM_6;
}

// Liquid-liquid K-values from a user routine (code -2): the routine linked in slot 2 of the
// block's table gives liquid 2 from liquid 1 (K2 = K1 / KLL) and, with the refit, its temperature
// slope (d ln phi2/dT = d ln phi1/dT - d ln KLL/dT); a block that links none, or a routine that
// leaves a value that is no number, stops the run by name (once); an item of one liquid calls
// nothing.
TEST_F(Kll3x, AUserLiquidLiquidRoutineGivesTheSecondLiquidOrStopsTheRunByName) {
  UU_KDXRC1.i(uurc1::LEVEL) = 4;
  KLL3X(item(r.T));
  const Reals k1_plain = k1;
  Kll3xArgs q = item(r.T);
  q.kcode = -2;
  q.l2 = 0;
  KLL3X(q);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);

  Int len = 4, h = 0, table = 0;
  DMS_ALLOCI(&len, &h, &table);
  FLSH_DYNLNK.i(1) = table;
  DMS_PLEX[table + 2 - 1].i = dms::register_user_routine(kll3x_user_law);
  q = item(r.T);
  q.kcode = -2;
  KLL3X(q);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(user_kll_stage(), 3);
  const Real kll = 2.0 * r.T / 350.0;
  for (Int i = 0; i < nc; ++i) {
    EXPECT_NEAR(k2[i], k1_plain[i] / kll, 1e-12 * k2[i]) << i;
    EXPECT_NEAR(d2[i], d1[i] - 1.0 / r.T, 1e-6 / r.T) << i;
  }

  dms::clear_messages();
  DMS_PLEX[table + 2 - 1].i = dms::register_user_routine(kll3x_user_nan);
  KLL3X(q);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kUserKllRefused);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  DMS_PLEX[table + 2 - 1].i = 0;
  KLL3X(q);
  KLL3X(q);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kUserKllRefused);
  Int named = 0;
  for (const auto& m : dms::messages()) named += m.routine.find("KLL3X") != std::string::npos ? 1 : 0;
  EXPECT_EQ(named, 2);  // the NaN, then the empty slot once
  FLSH_DYNLNK.i(1) = 0;
}

// A state the property system refuses (a temperature below zero) gives no local model: the run
// stops with the split's failure status and the item's stage, phase, state and the property
// system's reason, once, where the clamped factors read as a column that dried up.
TEST_F(Kll3x, APhaseThePropertySystemRefusesStopsTheRunNamingIt) {
  UU_KDXRC1.i(uurc1::LEVEL) = 4;
  dms::clear_messages();
  KLL3X(item(r.T));
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_TRUE(dms::messages().empty());
  KLL3X(item(-1.0));
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kPropertyRefused);
  KLL3X(item(-1.0, false));
  ASSERT_EQ(dms::messages().size(), 1u);
  const dms::Message& m = dms::messages().front();
  EXPECT_NE(m.routine.find("KLL3X"), std::string::npos);
  EXPECT_EQ(m.number, 7191);
  std::string said;
  for (const std::string& l : m.lines) said += l + " ";
  // The vapour is evaluated first and is the phase named.
  EXPECT_NE(said.find("THE VAPOR ON STAGE 3"), std::string::npos) << said;
  EXPECT_NE(said.find("AT -1.00 K"), std::string::npos) << said;
  EXPECT_NE(said.find("101325. N/SQM"), std::string::npos) << said;
  EXPECT_NE(said.find("NOT POSITIVE AND FINITE"), std::string::npos) << said;
}

}  // namespace
}  // namespace kdx
