// Power-law kinetics of a stage: rates from the Arrhenius law, the hold-up and the concentrations
// of every basis; every derivative against central differences; the hold-up input left alone
// when a residence time gives the hold-up; the edge cases of the rate law.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/reactions/reactions.h"

using namespace kdx;

namespace {

constexpr Int kNc = 3;
// Water, ethanol, a heavy component (kg/kmol).
const Real kMw[kNc] = {18.015, 46.069, 88.1};

// One reaction of the stage: its phase, basis code, stoichiometry, exponents and rate law.
struct Rx {
  bool vapour = false;
  Int code = 2;
  std::vector<Real> nu{-1.0, 1.0, 0.0}, a{1.0, 0.0, 0.0};
  Real k0 = 2.0e3, n = 0.0, e = 2.0e7, t0 = 0.0;
};

// The stage state a rate depends on, with the property models the test forms from it: ideal
// mixing volumes (partial volumes b_k T/300 (1 + c P)), a liquid activity model
// ln gamma_m = A_m (1 - x_m)^2 + B_m / T + C_m P + D_m s (s the additional activity variable).
struct State {
  std::vector<Real> v{0.8, 0.5, 0.2}, l{1.1, 0.9, 0.4};
  Real T = 350.0, P = 2.0e5, s = 0.3;
  Real hv = 0.05, hl = 1.5, tauv = 0, taul = 0;  // 0: no residence time
};

struct Props {
  std::vector<Real> x, y, gam, dgamdl, dgamda, dgamdt, dgamdp, vbv, vbl;
  Real V = 0, L = 0, vmv = 0, vml = 0, dvmvdt = 0, dvmvdp = 0, dvmldt = 0, dvmldp = 0;
};

Props rdpwlr_props(const State& s) {
  const Real A[kNc] = {0.9, 0.4, 1.3}, B[kNc] = {40.0, -25.0, 10.0}, C[kNc] = {1e-7, -2e-7, 3e-7},
             D[kNc] = {0.2, -0.5, 0.1};
  const Real bv[kNc] = {24.0, 25.0, 23.0}, bl[kNc] = {0.018, 0.058, 0.10}, cv = -4e-7, cl = 2e-8;
  Props p;
  for (Int i = 0; i < kNc; ++i) p.V += s.v[i], p.L += s.l[i];
  for (Int i = 0; i < kNc; ++i) p.x.push_back(s.l[i] / p.L), p.y.push_back(p.V > 0 ? s.v[i] / p.V : 0.0);
  for (Int i = 0; i < kNc; ++i) {
    const Real g = std::exp(A[i] * std::pow(1 - p.x[i], 2) + B[i] / s.T + C[i] * s.P + D[i] * s.s);
    p.gam.push_back(g), p.dgamda.push_back(g * D[i]), p.dgamdt.push_back(-g * B[i] / (s.T * s.T));
    p.dgamdp.push_back(g * C[i]);
    p.vbv.push_back(bv[i] * s.T / 300 * (1 + cv * s.P)), p.vbl.push_back(bl[i] * s.T / 300 * (1 + cl * s.P));
    p.vmv += (p.V > 0 ? p.y[i] : 1.0 / kNc) * p.vbv[i], p.vml += p.x[i] * p.vbl[i];
    p.dvmvdt += p.y[i] * bv[i] / 300 * (1 + cv * s.P), p.dvmvdp += p.y[i] * bv[i] * s.T / 300 * cv;
    p.dvmldt += p.x[i] * bl[i] / 300 * (1 + cl * s.P), p.dvmldp += p.x[i] * bl[i] * s.T / 300 * cl;
  }
  p.dgamdl.assign(kNc * kNc, 0.0);
  for (Int k = 0; k < kNc; ++k)
    for (Int m = 0; m < kNc; ++m)
      p.dgamdl[k * kNc + m] = p.gam[m] * -2 * A[m] * (1 - p.x[m]) * ((m == k ? 1.0 : 0.0) - p.x[m]) / p.L;
  return p;
}

struct Out {
  std::vector<Real> rate, gv, gl, g, dgvdv, dgldl, dglda, dgdt, dgdp, dgvdh, dgldh;
  Real hv = 0, hl = 0;
  Int vkind = 1, lkind = 1;
};

// The stage's reactions, vapour first, through the routine.
Out run(const std::vector<Rx>& rx, const State& s, Int mode, Out* in = nullptr) {
  std::vector<Rx> ordered;
  for (bool vap : {true, false})
    for (const Rx& r : rx)
      if (r.vapour == vap) ordered.push_back(r);
  const Int nr = Int(ordered.size());
  Int nv = 0;
  for (const Rx& r : ordered) nv += r.vapour ? 1 : 0;
  const Int nl = nr - nv;
  std::vector<Int> code;
  std::vector<Real> nu, a, k0, tn, ea, t0;
  for (const Rx& r : ordered) {
    code.push_back(r.code), k0.push_back(r.k0), tn.push_back(r.n), ea.push_back(r.e), t0.push_back(r.t0);
    nu.insert(nu.end(), r.nu.begin(), r.nu.end()), a.insert(a.end(), r.a.begin(), r.a.end());
  }
  const Props p = rdpwlr_props(s);
  Out o = in ? *in : Out{};
  if (!in) {
    o.rate.assign(size_t(std::max<Int>(nr, 1)), 0.0);
    for (auto* w : {&o.gv, &o.gl, &o.g, &o.dglda, &o.dgdt, &o.dgdp, &o.dgvdh, &o.dgldh}) w->assign(kNc, 0.0);
    o.dgvdv.assign(kNc * kNc, 0.0), o.dgldl.assign(kNc * kNc, 0.0);
  }
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  o.hv = s.hv, o.hl = s.hl;
  const Real tv = s.tauv > 0 ? s.tauv : rmiss, tl = s.taul > 0 ? s.taul : rmiss;
  const Int dims[2] = {kNc, 5}, list[kNc] = {1, 2, 3}, on = -1;
  RDPWLR(dims, &nr, &nv, &nl, &s.T, &s.P, &p.V, &p.L, s.v.data(), s.l.data(), p.x.data(), p.y.data(), list,
         code.data(), nu.data(), k0.data(), tn.data(), ea.data(), a.data(), &o.vkind, &o.hv, &tv, &o.lkind, &o.hl,
         &tl, &p.vmv, p.vbv.data(), &p.dvmvdt, &p.dvmvdp, &p.vml, p.vbl.data(), &p.dvmldt, &p.dvmldp,
         o.rate.data(), o.gv.data(), o.gl.data(), o.g.data(), o.dgvdv.data(), o.dgldl.data(), o.dglda.data(),
         o.dgdt.data(), o.dgdp.data(), t0.data(), &mode, &on, &on, p.gam.data(), p.dgamdl.data(), p.dgamda.data(),
         p.dgamdt.data(), p.dgamdp.data(), o.dgvdh.data(), o.dgldh.data());
  return o;
}

struct PowerLawStage : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 14);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kNc;
    Int len = kNc, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(dmsw::MW) = off - 1;
    for (Int i = 0; i < kNc; ++i) dms::plex(off + i).r = kMw[i];
    UU_KDXC13.i(uufw::WATER) = 1, UU_KDXC13.i(uufw::WATERID) = 1;
  }
  void TearDown() override { UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0; }
  static Real R() { return PPUTL_PPGLOB.r(3); }
};

// ---- every derivative against central differences ----

struct Config {
  std::string name;
  std::vector<Rx> rx;
  State s;
};

void PrintTo(const Config& c, std::ostream* os) { *os << c.name; }

Rx vap(Int code, std::vector<Real> nu, std::vector<Real> a) {
  Rx r;
  r.vapour = true, r.code = code, r.nu = std::move(nu), r.a = std::move(a), r.k0 = 40.0, r.e = 1.5e7;
  return r;
}
Rx liq(Int code, std::vector<Real> nu, std::vector<Real> a) {
  Rx r;
  r.code = code, r.nu = std::move(nu), r.a = std::move(a);
  return r;
}

std::vector<Config> configs() {
  const std::vector<Real> n1{-1, -1, 1}, n2{1, -2, 1}, a1{1.0, 0.5, 0.0}, a2{0.0, 2.0, 0.3}, a3{1.0, 1.0, -0.5};
  std::vector<Config> c;
  c.push_back({"MoleFractions", {vap(2, n1, a1), liq(2, n2, a2)}, {}});
  c.push_back({"MolarVolumes", {vap(14, n1, a1), liq(4, n2, a3)}, {}});
  c.push_back({"MassFractions", {vap(15, n1, a1), liq(5, n2, a2)}, {}});
  c.push_back({"MassConcentrations", {vap(16, n1, a3), liq(6, n2, a1)}, {}});
  c.push_back({"PartialPressuresAndActivities", {vap(19, n1, a1), liq(0, n2, a3)}, {}});
  c.push_back({"MolarActivities", {liq(1, n1, a1), liq(7, n2, a2), liq(8, n2, a3)}, {}});
  c.push_back({"Molality", {liq(3, n1, a3), liq(3, n2, a2)}, {}});
  {
    State dry;
    dry.l = {1e-6, 0.9, 0.4};
    c.push_back({"MolalityOnFlooredWater", {liq(3, n1, {0.0, 1.0, 0.5}), liq(2, n2, a2)}, dry});
  }
  {
    State timed;
    timed.tauv = 0.4, timed.taul = 30.0;
    c.push_back({"ResidenceTimes", {vap(14, n1, a1), liq(0, n2, a3), liq(4, n1, a2)}, timed});
  }
  {
    Rx r = liq(2, n2, a2);
    r.n = 1.7, r.t0 = 330.0;
    Rx b = vap(2, n1, a1);
    b.k0 = -12.0, b.n = -0.8;
    c.push_back({"ReferenceTemperatureAndBackwardRate", {b, r}, {}});
  }
  return c;
}

struct PowerLawDerivatives : PowerLawStage, ::testing::WithParamInterface<Config> {};

TEST_P(PowerLawDerivatives, EveryEntryMatchesCentralDifferences) {
  const Config& c = GetParam();
  const Out base = run(c.rx, c.s, 0);
  Out d = run(c.rx, c.s, 2, const_cast<Out*>(&base));
  Real scale = 0;
  for (Real g : base.g) scale = std::max(scale, std::fabs(g));
  ASSERT_GT(scale, 1e-6) << "the stage must react";
  // Mode 1 (rates and derivatives at once) equals mode 0 then mode 2.
  const Out one = run(c.rx, c.s, 1);
  for (Int i = 0; i < kNc; ++i) EXPECT_DOUBLE_EQ(one.dgdt[i], d.dgdt[i]);
  auto check = [&](const char* what, Int col, const std::function<void(State&, Real)>& move, Real h,
                   const std::vector<Real>& an, Int at, bool vapour_only, bool liquid_only) {
    State up = c.s, dn = c.s;
    move(up, h), move(dn, -h);
    const Out pu = run(c.rx, up, 0), pd = run(c.rx, dn, 0);
    for (Int i = 0; i < kNc; ++i) {
      const Real fu = vapour_only ? pu.gv[i] : liquid_only ? pu.gl[i] : pu.g[i];
      const Real fd = vapour_only ? pd.gv[i] : liquid_only ? pd.gl[i] : pd.g[i];
      const Real fdv = (fu - fd) / (2 * h);
      EXPECT_NEAR(an[size_t(at + i)], fdv, 1e-6 * std::max(std::fabs(fdv), scale))
          << what << " column " << col << " component " << i + 1;
    }
  };
  for (Int k = 0; k < kNc; ++k) {
    const Real hv = 1e-6 * std::max(c.s.v[k], 1e-3), hl = 1e-6 * std::max(c.s.l[k], 1e-3);
    check("dG/dv", k + 1, [k](State& s, Real h) { s.v[size_t(k)] += h; }, hv, d.dgvdv, k * kNc, true, false);
    check("dG/dl", k + 1, [k](State& s, Real h) { s.l[size_t(k)] += h; }, std::min(hl, 0.5 * c.s.l[k]), d.dgldl,
          k * kNc, false, true);
  }
  check("dG/dT", 0, [](State& s, Real h) { s.T += h; }, 1e-4, d.dgdt, 0, false, false);
  check("dG/dP", 0, [](State& s, Real h) { s.P += h; }, 1.0, d.dgdp, 0, false, false);
  check("dG/ds", 0, [](State& s, Real h) { s.s += h; }, 1e-6, d.dglda, 0, false, true);
  if (c.s.tauv > 0)
    check("dG/dtauV", 0, [](State& s, Real h) { s.tauv += h; }, 1e-6, d.dgvdh, 0, true, false);
  else
    check("dG/dHV", 0, [](State& s, Real h) { s.hv += h; }, 1e-7, d.dgvdh, 0, true, false);
  if (c.s.taul > 0)
    check("dG/dtauL", 0, [](State& s, Real h) { s.taul += h; }, 1e-5, d.dgldh, 0, false, true);
  else
    check("dG/dHL", 0, [](State& s, Real h) { s.hl += h; }, 1e-6, d.dgldh, 0, false, true);
}

INSTANTIATE_TEST_SUITE_P(Rates, PowerLawDerivatives, ::testing::ValuesIn(configs()),
                         [](const auto& info) { return info.param.name; });

// ---- rates against the law ----

TEST_F(PowerLawStage, FirstOrderLiquidRateIsTheArrheniusConstantTimesHoldupTimesFraction) {
  Rx r;  // water -> ethanol, first order in water, mole-fraction basis
  State s;
  const Out o = run({r}, s, 0);
  const Props p = rdpwlr_props(s);
  const Real k = r.k0 * std::exp(-r.e / (R() * s.T));
  EXPECT_NEAR(o.rate[0], k * s.hl * p.x[0], 1e-12 * o.rate[0]);
  EXPECT_NEAR(o.gl[0], -o.rate[0], 1e-15);
  EXPECT_NEAR(o.gl[1], o.rate[0], 1e-15);
  EXPECT_DOUBLE_EQ(o.gv[0], 0.0);
  EXPECT_DOUBLE_EQ(o.g[1], o.gl[1]);
}

TEST_F(PowerLawStage, GenerationConservesMassForABalancedReaction) {
  // 2 water + ... : water + heavy(88.1) has no partner; use ethanol + ethanol -> heavy - water
  // (2 x 46.069 = 88.1 + 18.015 - 0.023: balanced within the weights' rounding, so balance the
  // third weight here).
  const Real mw3 = 2 * kMw[1] - kMw[0];
  dms::plex(DMS_IPOFF1.i(dmsw::MW) + 3).r = mw3;
  Rx r = liq(4, {1, -2, 1}, {0.0, 2.0, 0.0});
  Rx b = vap(16, {1, -2, 1}, {0.0, 1.0, 0.0});
  const Out o = run({r, b}, State{}, 0);
  const Real w[kNc] = {kMw[0], kMw[1], mw3};
  Real mass = 0, moles = 0;
  for (Int i = 0; i < kNc; ++i) mass += w[i] * o.g[i], moles += std::fabs(o.g[i]);
  EXPECT_GT(moles, 1e-6);
  EXPECT_NEAR(mass, 0.0, 1e-12 * moles * 100);
}

TEST_F(PowerLawStage, ReferenceTemperatureFormsMatchTheirLaws) {
  State s;
  Rx r;
  r.n = 1.5, r.t0 = 320.0;
  const Real k = r.k0 * std::pow(s.T / r.t0, r.n) * std::exp(-r.e / R() * (1 / s.T - 1 / r.t0));
  EXPECT_NEAR(run({r}, s, 0).rate[0], k * s.hl * rdpwlr_props(s).x[0], 1e-10 * k);
  // Without a reference temperature (0 or missing): k0 T^n exp(-E/RT).
  const Real k2 = r.k0 * std::pow(s.T, r.n) * std::exp(-r.e / (R() * s.T));
  for (Real t0 : {0.0, DMS_RGLOB.r(dmsw::RMISS)}) {
    r.t0 = t0;
    const Out o = run({r}, s, 1);
    EXPECT_NEAR(o.rate[0], k2 * s.hl * rdpwlr_props(s).x[0], 1e-10 * o.rate[0]);
    // d ln k / dT = E/(R T^2) + n/T in either form.
    EXPECT_NEAR(o.dgdt[1], o.rate[0] * (r.e / (R() * s.T * s.T) + r.n / s.T), 1e-12 * o.rate[0]);
  }
}

TEST_F(PowerLawStage, EdgeCasesOfTheRateLaw) {
  State s;
  Rx r;
  // k0 = 0 reacts nothing; a negative k0 runs the reaction backwards at the same speed.
  r.k0 = 0.0;
  EXPECT_DOUBLE_EQ(run({r}, s, 0).g[0], 0.0);
  r.k0 = 2.0e3;
  const Real fwd = run({r}, s, 0).rate[0];
  r.k0 = -2.0e3;
  EXPECT_DOUBLE_EQ(run({r}, s, 0).rate[0], -fwd);
  // ln k is capped.
  r.k0 = 1e300, r.e = 0.0;
  EXPECT_NEAR(run({r}, s, 0).rate[0], std::exp(82.893) * s.hl * rdpwlr_props(s).x[0], 1e-9 * std::exp(82.893));
  // A zero fraction with an exponent (even a negative one) stops the reaction; below the floor
  // the exponent leaves the component out.
  r = Rx();
  State zero = s;
  zero.l[0] = 0.0;
  EXPECT_DOUBLE_EQ(run({r}, zero, 0).rate[0], 0.0);
  r.a = {-1.0, 0.0, 0.0};
  EXPECT_DOUBLE_EQ(run({r}, zero, 0).rate[0], 0.0);
  r.a = {1e-30, 1.0, 0.0};
  EXPECT_GT(run({r}, zero, 0).rate[0], 0.0);
  // A vapour reaction of code 13 has no rate and no derivatives.
  Rx v13 = vap(13, {-1, 1, 0}, {1, 0, 0});
  const Out o13 = run({v13}, s, 1);
  EXPECT_DOUBLE_EQ(o13.rate[0], 0.0);
  for (Real q : o13.dgvdv) EXPECT_DOUBLE_EQ(q, 0.0);
  // Code 19 multiplies each fraction by the pressure.
  const Rx v2 = vap(2, {-1, 1, 0}, {1, 0, 0}), v19 = vap(19, {-1, 1, 0}, {1, 0, 0});
  EXPECT_NEAR(run({v19}, s, 0).rate[0], run({v2}, s, 0).rate[0] * s.P, 1e-9 * run({v19}, s, 0).rate[0]);
  // No vapour, or no vapour hold-up: no vapour rates.
  State dry = s;
  dry.hv = 0.0;
  EXPECT_DOUBLE_EQ(run({v2}, dry, 0).rate[0], 0.0);
  dry = s;
  dry.v = {0.0, 0.0, 0.0};
  EXPECT_DOUBLE_EQ(run({v2}, dry, 0).rate[0], 0.0);
}

TEST_F(PowerLawStage, MolalityTakesTheFlooredWaterMass) {
  State s;
  s.l = {1e-7, 0.9, 0.4};
  Rx r = liq(3, {0, -1, 1}, {0, 1, 0});
  const Props p = rdpwlr_props(s);
  ASSERT_LT(kMw[0] * p.x[0] / 1000, 1e-5);
  EXPECT_NEAR(run({r}, s, 0).rate[0], r.k0 * std::exp(-r.e / (R() * s.T)) * s.hl * p.x[1] / 1e-5,
              1e-10 * run({r}, s, 0).rate[0]);
}

TEST_F(PowerLawStage, AResidenceTimeLeavesTheHoldupInputAsGiven) {
  State s;
  s.taul = 20.0, s.tauv = 0.5;
  Rx r;
  const Rx b = vap(2, {-1, 1, 0}, {1, 0, 0});
  const Out o = run({r, b}, s, 1);
  // The rate uses flow x time as the hold-up ...
  const Props p = rdpwlr_props(s);
  const Real k = r.k0 * std::exp(-r.e / (R() * s.T));
  EXPECT_NEAR(o.rate[1], k * p.L * s.taul * p.x[0], 1e-12 * o.rate[1]);
  // ... and the user's hold-up input and its basis stay as they were.
  EXPECT_DOUBLE_EQ(o.hl, s.hl);
  EXPECT_DOUBLE_EQ(o.hv, s.hv);
  EXPECT_EQ(o.lkind, 1);
  EXPECT_EQ(o.vkind, 1);
  // The hold-up derivative is taken in the residence time.
  EXPECT_NEAR(o.dgldh[0], o.gl[0] / s.taul, 1e-15);
}

TEST_F(PowerLawStage, ModeZeroLeavesTheDerivativesUntouched) {
  Out in;
  in.rate.assign(1, 0.0);
  for (auto* w : {&in.gv, &in.gl, &in.g, &in.dglda, &in.dgdt, &in.dgdp, &in.dgvdh, &in.dgldh}) w->assign(kNc, 7.0);
  in.dgvdv.assign(kNc * kNc, 7.0), in.dgldl.assign(kNc * kNc, 7.0);
  const Out o = run({Rx()}, State{}, 0, &in);
  for (const auto* w : {&o.dglda, &o.dgdt, &o.dgdp, &o.dgvdh, &o.dgldh, &o.dgvdv, &o.dgldl})
    for (Real q : *w) EXPECT_DOUBLE_EQ(q, 7.0);
}

}  // namespace
