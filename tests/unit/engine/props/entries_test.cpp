// The property monitor, base and utility entries on a published mixture.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/ppstub/records.h"
#include "engine/props/electrolyte.h"
#include "engine/props/kept.h"
#include "engine/props/ppbase.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "core/text.h"
#include "engine/props/henry_sets.h"
#include "tests/support/sour_water.h"

using namespace kdx;
using namespace kdx::props;

namespace {

class Entries : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    std::string err;
    ASSERT_EQ(load({"ethanol", "water", "methanol"}, "NRTL", m, err), kOk) << err;
    ASSERT_EQ(publish(m), kOk);
  }
  void TearDown() override {
    PPSTUB_OLIDDX.i(1) = 0;
    detail::keep_reset();
    clear_current();
    clear_option_sets();
    dms::reset();
  }
  Mixture m;
  Int n = 3, idx[3] = {1, 2, 3}, opt[6] = {0, 0, 0, 0, 0, 0}, lvl = 0, ctl = 0, one = 1, three = 3, zero = 0;
  Real T = 350, P = 101325, x[3] = {0.3, 0.6, 0.1}, y[3] = {0.5, 0.3, 0.2};
};

TEST_F(Entries, AveragesReadTheDataStoreVectors) {
  // Molecular weights: ethanol 46.07, water 18.015, methanol 32.04.
  const Real expect = 0.3 * 46.069 + 0.6 * 18.015 + 0.1 * 32.042;
  EXPECT_NEAR(PPUTL_AVEMW(&n, idx, x), expect, 0.02);
  EXPECT_NEAR(dms::plex(DMS_IPOFF1.i(kdx::dmsw::MW) + 2).r, 18.015, 0.01);
  // Standard liquid volume of water at 288.15 K: 18.02 / 999.1 = 0.01804 m3/kmol.
  EXPECT_NEAR(dms::plex(DMS_IPOFF1.i(kdx::dmsw::VLSTD) + 2).r, 0.01804, 0.0002);
  const Real zeros[3] = {0, 0, 0};
  EXPECT_EQ(PPUTL_AVEMW(&n, idx, zeros), 0.0);
  // Kay's pseudo-critical temperature: critical temperatures ethanol 513.9, water 647.1,
  // methanol 512.6 K; an absent component weighs nothing, an empty mixture gives 0.
  EXPECT_NEAR(PPUTL_AVETC(&n, idx, x), 0.3 * 513.9 + 0.6 * 647.1 + 0.1 * 512.6, 1.0);
  const Real dry[3] = {0.25, 0.0, 0.25};
  EXPECT_NEAR(PPUTL_AVETC(&n, idx, dry), 0.5 * (513.9 + 512.6), 1.0);
  EXPECT_EQ(PPUTL_AVETC(&n, idx, zeros), 0.0);
}

// The report's property options: the method's line, and on a liquid speciated by a chemistry
// that chemistry's name on the same line (the section's line count stays the caller's).
TEST_F(Entries, OptionLinesNameTheChemistryThatSpeciatesTheLiquid) {
  auto lines = option_lines(opt);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "      NRTL LIQUID ACTIVITY COEFFICIENTS, IDEAL GAS");
  Mixture sour;
  std::string err;
  ASSERT_EQ(load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "IDEAL", sour, err), kOk) << err;
  ASSERT_EQ(attach_chemistry(sour, kdx::test::sour_water_chemistry(false), err), kOk) << err;
  set_current(sour);
  lines = option_lines(opt);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "      IDEAL LIQUID (RAOULT'S LAW), IDEAL GAS; LIQUID SPECIATED BY SOUR");
}

TEST_F(Entries, KValuesAreTheRatioOfFugacityCoefficients) {
  Real k[3], dk[3], fl[3], dfl[3], fv[3], dfv[3];
  Int st = 1;
  PPMON_KVL(&T, &P, x, y, &n, idx, opt, &lvl, &three, k, dk, &st);
  ASSERT_EQ(st, 0);
  PPMON_FUGLY(&T, &P, x, y, &n, idx, opt, &lvl, &three, fl, dfl, &st);
  PPMON_FUGV(&T, &P, y, &n, idx, opt, &lvl, &three, fv, dfv, &st);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(k[i], fl[i] / fv[i], 1e-12 * k[i]);
    // Raoult with gamma: K = gamma psat / P for an ideal-gas vapour.
    std::vector<double> lg(3);
    m.lngamma(T, std::vector<double>(x, x + 3), lg);
    EXPECT_NEAR(k[i], std::exp(lg[i]) * m.psat(i, T) / P, 1e-9 * k[i]);
  }
  // dK/dT against a difference.
  Real kp[3], km[3], Tp = T + 0.01, Tm = T - 0.01;
  PPMON_KVL(&Tp, &P, x, y, &n, idx, opt, &lvl, &one, kp, nullptr, &st);
  PPMON_KVL(&Tm, &P, x, y, &n, idx, opt, &lvl, &one, km, nullptr, &st);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dk[i], (kp[i] - km[i]) / 0.02, 1e-5 * std::abs(dk[i]));
  // Code 1 leaves the derivative output alone; code 0 leaves everything alone.
  Real keep[3] = {-7, -7, -7}, kk[3] = {-5, -5, -5};
  PPMON_KVL(&T, &P, x, y, &n, idx, opt, &lvl, &one, kk, keep, &st);
  EXPECT_EQ(keep[0], -7);
  PPMON_KVL(&T, &P, x, y, &n, idx, opt, &lvl, &zero, keep, keep, &st);
  EXPECT_EQ(keep[1], -7);
}

TEST_F(Entries, BadInputGivesNegativeStatusAndFiniteOutputs) {
  Int bad[3] = {1, 2, 9};
  Real k[3] = {NAN, NAN, NAN}, dk[3];
  Int st = 0;
  PPMON_KVL(&T, &P, x, y, &n, bad, opt, &lvl, &three, k, dk, &st);
  EXPECT_EQ(st, kUnknownComponent);
  for (Real v : k) EXPECT_TRUE(std::isfinite(v));
  Real tneg = -1, h = NAN, dh = NAN;
  PPMON_ENTHL(&tneg, &P, x, &n, idx, opt, &lvl, &ctl, &three, &h, &dh, &st);
  EXPECT_EQ(st, kBadState);
  EXPECT_EQ(h, 0.0);
  EXPECT_EQ(dh, 0.0);
  clear_current();
  PPMON_ENTHV(&T, &P, y, &n, idx, opt, &lvl, &ctl, &three, &h, &dh, &st);
  EXPECT_EQ(st, kNoMixture);
}

TEST_F(Entries, PhasePropertiesAndTheRecordsTheyLeave) {
  Real phi[3], h, s, g, v, dphi[3], dh, ds, dg, dv;
  Int st = 1;
  PPMON_LMTHMY(&T, &P, x, y, &n, idx, opt, &lvl, &ctl, &three, &three, &three, &three, &three, phi, &h, &s, &g, &v,
               dphi, &dh, &ds, &dg, &dv, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(g, h - T * s, 1e-6 * std::abs(g));
  // dg is the slope of g itself (a liquid under its vapour pressures is not held to -s: its
  // heats of vaporisation are data, not Clapeyron's slope of its vapour pressures).
  Real gp, gm, d = 1e-3, tp = T + d, tm = T - d;
  Real scratch[3], sh, ss, sv, sdphi[3], sdh, sds, sdg, sdv;
  PPMON_LMTHMY(&tp, &P, x, y, &n, idx, opt, &lvl, &ctl, &three, &three, &three, &three, &three, scratch, &sh, &ss, &gp,
               &sv, sdphi, &sdh, &sds, &sdg, &sdv, &st);
  PPMON_LMTHMY(&tm, &P, x, y, &n, idx, opt, &lvl, &ctl, &three, &three, &three, &three, &three, scratch, &sh, &ss, &gm,
               &sv, sdphi, &sdh, &sds, &sdg, &sdv, &st);
  EXPECT_NEAR(dg, (gp - gm) / (2 * d), 1e-5 * std::abs(s));
  PPMON_LMTHMY(&T, &P, x, y, &n, idx, opt, &lvl, &ctl, &three, &three, &three, &three, &three, phi, &h, &s, &g, &v,
               dphi, &dh, &ds, &dg, &dv, &st);
  Real hl, dhl;
  PPMON_ENTHL(&T, &P, x, &n, idx, opt, &lvl, &ctl, &three, &hl, &dhl, &st);
  EXPECT_DOUBLE_EQ(hl, h);
  EXPECT_DOUBLE_EQ(PPBASE_MPLIQ.r(1), hl);
  EXPECT_NEAR(PPBASE_SPLIQ.r(1), hl - PPMON_IGMX.r(1), 1e-6 * std::abs(hl));
  // The liquid lies below its ideal gas by about the heats of vaporization (~40 MJ/kmol here).
  EXPECT_GT(-PPBASE_SPLIQ.r(1), 3.0e7);
  EXPECT_LT(-PPBASE_SPLIQ.r(1), 4.5e7);
  Real vl, dvl;
  PPMON_VOLL(&T, &P, x, &n, idx, opt, &lvl, &one, &vl, &dvl, &st);
  EXPECT_DOUBLE_EQ(vl, v);
  Real vv, dvv;
  PPMON_VOLV(&T, &P, y, &n, idx, opt, &lvl, &one, &vv, &dvv, &st);
  EXPECT_NEAR(vv, kR * T / P, 1e-9 * vv);
}

TEST_F(Entries, ActivityCoefficientsFromLiquidFugacities) {
  Real phi[3], dphi[3], lng[3];
  Int st = 1;
  PPMON_FUGLY(&T, &P, x, y, &n, idx, opt, &lvl, &one, phi, dphi, &st);
  PPMON_GMACAL(&n, &lvl, idx, opt, &T, &P, phi, lng);
  std::vector<double> expect(3);
  m.lngamma(T, std::vector<double>(x, x + 3), expect);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(lng[i], expect[i], 1e-10);
  // Water-rich liquid: ethanol is far above ideal (gamma near 3 to 5 at x = 0.3, 0.6).
  EXPECT_GT(std::exp(lng[0]), 1.5);
}

// The components of the option record's Henry-component set (word 2) are kept on the
// unsymmetric convention: ln gamma less its value at infinite dilution in water, which for
// ethanol is the binary NRTL limit of the databank's water-ethanol pair (tau_we + tau_ew G_ew,
// gamma_inf about 5.5 at 350 K). Water, outside the set, and the monitor's own answer keep the
// symmetric value.
TEST_F(Entries, HenryComponentsAreKeptOnTheUnsymmetricConvention) {
  ASSERT_EQ(publish_ids(m), kOk);
  const Int set = add_henry_set("HC", {1, 3});
  ASSERT_NE(set, 0);
  EXPECT_EQ(henry_set_components(set), (std::vector<Int>{1, 3}));
  Int o[6] = {0, set, 0, 0, 0, 0};
  Real phi[3], dphi[3], lng[3], plain[3];
  Int st = 1;
  PPMON_FUGLY(&T, &P, x, y, &n, idx, o, &lvl, &one, phi, dphi, &st);
  PPMON_GMACAL(&n, &lvl, idx, opt, &T, &P, phi, plain);
  PPMON_GMACAL(&n, &lvl, idx, o, &T, &P, phi, lng);
  const Real tau_we = 624.8676222389441 / T, tau_ew = -29.166654483541816 / T;
  const Real lninf = tau_we + tau_ew * std::exp(-0.2937 * tau_ew);
  EXPECT_NEAR(lninf, 1.70, 0.01);
  Int i29 = 29, i280 = 280;
  for (Int i = 1; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(lng[i - 1], plain[i - 1]) << i;
    EXPECT_DOUBLE_EQ(DMS_GTPRPS(&i29, &i), DMS_GTPRPS(&i280, &i)) << i;
  }
  Int e = 1, w = 2;
  EXPECT_NEAR(DMS_GTPRPS(&i29, &e), lng[0] - lninf, 1e-9);
  EXPECT_DOUBLE_EQ(DMS_GTPRPS(&i29, &w), lng[1]);
  // At infinite dilution in water the unsymmetric coefficient is one.
  Real xd[3] = {1e-12, 1.0 - 2e-12, 1e-12};
  PPMON_FUGLY(&T, &P, xd, y, &n, idx, o, &lvl, &one, phi, dphi, &st);
  PPMON_GMACAL(&n, &lvl, idx, o, &T, &P, phi, lng);
  EXPECT_NEAR(DMS_GTPRPS(&i29, &e), 0.0, 1e-8);
  EXPECT_NEAR(lng[0], lninf, 1e-8);
}

TEST_F(Entries, FreeWaterMonitor) {
  Real phiw, philw = 0, kw, k1w, sw, d1, d2, d3, d4, d5, phiv = 0.98, dphiv = 0;
  Int st = 1;
  PPMON_WATMON(&T, &P, x, &n, idx, opt, &lvl, &three, &three, &three, &three, &three, &phiw, &philw, &kw, &k1w, &sw,
               &d1, &d2, &d3, &d4, &d5, &phiv, &dphiv, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(phiw, m.psat(1, T) / P, 1e-9 * phiw);   // pure water at its vapour pressure
  EXPECT_NEAR(kw, phiw / phiv, 1e-12 * kw);
  EXPECT_NEAR(sw * kw, 1.0, 1e-12);
  EXPECT_NEAR(k1w, philw / phiv, 1e-12 * k1w);
  double dps = 0;
  m.psat(1, T, &dps);
  EXPECT_NEAR(d1, dps / P, 1e-6 * d1);
}

TEST_F(Entries, IdealGasEntryWithTheLoadedMixture) {
  Real t0 = 298.15, h[3], cp[3], hmix = 0;
  Word codes[4]{}, outs[24]{};
  Int st = 1, kw = 0;
  Word a16[3]{};
  PPBASE_IDLGAS(&t0, x, &n, idx, &kw, &kw, &three, &codes[0], &codes[1], &one, &codes[2], &codes[3], h, &outs[0],
                &outs[3], a16, &outs[6], &outs[9], &hmix, &outs[12], &outs[13], &outs[14], &outs[15], &outs[16], &st);
  ASSERT_EQ(st, 0);
  // Ideal-gas heats of formation: ethanol -234.95, water -241.82, methanol -200.94 MJ/kmol.
  EXPECT_NEAR(h[0] / 1e6, -234.95, 0.5);
  EXPECT_NEAR(h[1] / 1e6, -241.82, 0.5);
  EXPECT_NEAR(h[2] / 1e6, -200.94, 0.5);
  for (int i = 0; i < 3; ++i) cp[i] = a16[i].r;
  EXPECT_NEAR(cp[1] / 1e3, 33.58, 0.3);   // water vapour Cp at 298 K, J/mol-K
  EXPECT_NEAR(hmix, 0.3 * h[0] + 0.6 * h[1] + 0.1 * h[2], 1.0);
}

// Each request word alone (value, slope, both) gives its outputs, and only those, at the mixture's
// own ideal-gas values: a quantity left out because nothing asked for it must never be one that
// an output of the request is made of (the Gibbs energy of h and s, the entropy slope of cp).
TEST_F(Entries, IdealGasEntryGivesWhatEachRequestAsksFor) {
  constexpr Real kUnset = -777.0;
  Real t = 365.0;
  double hs[3], cps[3], ss[3], H = 0, CP = 0, S = 0;
  for (int i = 0; i < 3; ++i) {
    hs[i] = m.h_ig(i, t), cps[i] = m.cp_ig(i, t), ss[i] = m.s_ig(i, t);
    H += y[i] * hs[i], CP += y[i] * cps[i], S += y[i] * ss[i] - kR * y[i] * std::log(y[i]);
  }
  // Per request word: the values and the slopes it gives, per component (k) or of the mixture.
  struct Asked {
    const char* name;
    std::function<double(int)> value, slope;
  };
  const std::vector<Asked> asked = {
      {"pure h", [&](int k) { return hs[k]; }, [&](int k) { return cps[k]; }},
      {"pure s", [&](int k) { return ss[k]; }, [&](int k) { return cps[k] / t; }},
      {"pure g", [&](int k) { return hs[k] - t * ss[k]; }, [&](int k) { return -ss[k]; }},
      {"mixture h", [&](int) { return H; }, [&](int) { return CP; }},
      {"mixture s", [&](int) { return S; }, [&](int) { return CP / t; }},
      {"mixture g", [&](int) { return H - t * S; }, [&](int) { return -S; }},
  };
  for (size_t w = 0; w < asked.size(); ++w)
    for (Int code : {1, 2, 3}) {
      Int req[6] = {0, 0, 0, 0, 0, 0};
      req[w] = code;
      Word c8{}, c9{}, c11{}, c12{};
      c8.i = req[1], c9.i = req[2], c11.i = req[4], c12.i = req[5];
      Real hp[3], hm = kUnset;
      Word out[6][3];
      for (auto& o : out)
        for (auto& v : o) v.r = kUnset;
      std::fill(hp, hp + 3, kUnset);
      Word mix[5];
      for (auto& v : mix) v.r = kUnset;
      Int st = 1, kw = 0;
      PPBASE_IDLGAS(&t, y, &n, idx, &kw, &kw, &req[0], &c8, &c9, &req[3], &c11, &c12, hp, out[0], out[1], out[2],
                    out[3], out[4], &hm, &mix[0], &mix[1], &mix[2], &mix[3], &mix[4], &st);
      ASSERT_EQ(st, 0) << asked[w].name << " " << code;
      // Where each output lands: values then slopes, per component for words 1-3, mixture for 4-6.
      const auto got = [&](size_t word, bool slope, int k) -> Real {
        if (word == 0) return slope ? out[2][k].r : hp[k];
        if (word < 3) return slope ? out[2 + word][k].r : out[word - 1][k].r;
        if (word == 3) return slope ? mix[2].r : hm;
        return slope ? mix[word - 1].r : mix[word - 4].r;
      };
      for (size_t v = 0; v < asked.size(); ++v)
        for (int k = 0; k < (v < 3 ? 3 : 1); ++k)
          for (bool slope : {false, true}) {
            const bool wanted = v == w && (slope ? code >= 2 : code != 2);
            const double expect = slope ? asked[v].slope(k) : asked[v].value(k);
            if (wanted)
              EXPECT_NEAR(got(v, slope, k), expect, 1e-12 * std::fabs(expect))
                  << asked[w].name << " code " << code << (slope ? " slope" : " value") << " " << k;
            else
              EXPECT_EQ(got(v, slope, k), kUnset) << "asked " << asked[w].name << " code " << code << ", got "
                                                  << asked[v].name << (slope ? " slope" : " value") << " " << k;
          }
    }
}

TEST_F(Entries, WaterLookups) {
  EXPECT_EQ(PPUTL_IDXH2O(idx, &n), 2);
  EXPECT_EQ(PPUTL_IDXWAT(idx, &n, opt), 2);
  Int two = 2, list2[2] = {1, 3};
  EXPECT_EQ(PPUTL_IDXH2O(list2, &two), 0);
  Int key = 7, list[6] = {3, 0, 7, 0, 9, 0}, stride = 2, cnt = 3;
  EXPECT_EQ(PPUTL_KIVEC(&key, list, &stride, &cnt), 2);
  EXPECT_EQ(PPUTL_CHKOLI(opt), 0);
}

TEST_F(Entries, PropertySetsMatchTheDirectRoutines) {
  char names[4 * 32];
  std::memset(names, ' ', sizeof names);
  const char* nm[4] = {"PHIMX", "PHIMX.DN", "PHIMX.DT", "HMX.DN"};
  for (int k = 0; k < 4; ++k) std::memcpy(names + 32 * k, nm[k], std::strlen(nm[k]));
  char phase[32];
  std::memset(phase, ' ', sizeof phase);
  phase[0] = 'L';
  Int cnt = 4, len = 3 + 9 + 3 + 3, starts[4], st = 1, l32 = 32;
  Real res[18];
  PPMON_CALPRP(&T, &P, x, &one, &n, idx, opt, &lvl, &one, names, &cnt, phase, &one, res, &len, starts, &st, &l32,
               &l32);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(starts[0], 1);
  EXPECT_EQ(starts[1], 4);
  EXPECT_EQ(starts[2], 13);
  EXPECT_EQ(starts[3], 16);
  Real phi[3], dphi[3];
  PPMON_FUGLY(&T, &P, x, y, &n, idx, opt, &lvl, &three, phi, dphi, &st);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(res[i], phi[i]);
    EXPECT_NEAR(res[12 + i], dphi[i], 1e-12 * std::abs(dphi[i]));
  }
  // Column j of PHIMX.DN: d phi_i / d n_j at 1 kmol, against a change of n_j.
  for (int j = 0; j < 3; ++j) {
    Real xp[3] = {x[0], x[1], x[2]}, xm[3] = {x[0], x[1], x[2]}, fp[3], fm[3];
    xp[j] += 1e-6;
    xm[j] -= 1e-6;
    PPMON_FUGLY(&T, &P, xp, y, &n, idx, opt, &lvl, &one, fp, dphi, &st);
    PPMON_FUGLY(&T, &P, xm, y, &n, idx, opt, &lvl, &one, fm, dphi, &st);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(res[3 + i + 3 * j], (fp[i] - fm[i]) / 2e-6, 1e-5 * std::abs(phi[i]));
  }
  // Partial molar enthalpies average back to the mixture enthalpy.
  Real h, dh;
  PPMON_ENTHL(&T, &P, x, &n, idx, opt, &lvl, &ctl, &one, &h, &dh, &st);
  double sum = 0;
  for (int i = 0; i < 3; ++i) sum += x[i] * (h + res[15 + i]);
  EXPECT_NEAR(sum, h, 1e-6 * std::abs(h));
  // An unknown name is refused and the results are not left half-written.
  std::memcpy(names, "BOGUS.DT", 8);
  PPMON_CALPRP(&T, &P, x, &one, &n, idx, opt, &lvl, &one, names, &cnt, phase, &one, res, &len, starts, &st, &l32,
               &l32);
  EXPECT_LT(st, 0);
  // Too short a result area is refused.
  cnt = 1;
  std::memcpy(names, "PHIMX.DN", 8);
  len = 4;
  PPMON_CALPRP(&T, &P, x, &one, &n, idx, opt, &lvl, &one, names, &cnt, phase, &one, res, &len, starts, &st, &l32,
               &l32);
  EXPECT_EQ(st, kBadSize);
}

// The Newton Jacobian asks for the enthalpy, its slope and the partial enthalpies in one call,
// call after call with the same names: each call's three agree with the enthalpy routine at its
// own state (the slope with central differences of it), and the partial enthalpies average back
// to the enthalpy, at a second state as at the first.
TEST_F(Entries, OneEnthalpySetServesValueSlopeAndPartialsOfItsOwnState) {
  char names[3 * 32];
  std::memset(names, ' ', sizeof names);
  const char* nm[3] = {"HMX", "HMX.DN", "HMX.DT"};
  for (int k = 0; k < 3; ++k) std::memcpy(names + 32 * k, nm[k], std::strlen(nm[k]));
  const char phase[1] = {'L'};
  Real x2[3] = {0.1, 0.2, 0.7};
  for (const auto& [t, comp] : {std::pair<Real, const Real*>{T, x}, std::pair<Real, const Real*>{T - 12.0, x2}}) {
    Int cnt = 3, len = 5, starts[3], st = 1, l32 = 32;
    Real res[5], tt = t;
    PPMON_CALPRP(&tt, &P, comp, &one, &n, idx, opt, &lvl, &one, names, &cnt, phase, &one, res, &len, starts, &st, &l32,
                 &one);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(starts[1], 2);
    ASSERT_EQ(starts[2], 5);
    Real h, dh, hp, hm, d;
    PPMON_ENTHL(&tt, &P, comp, &n, idx, opt, &lvl, &ctl, &three, &h, &dh, &st);
    ASSERT_EQ(st, 0);
    Real up = tt + 0.01, dn = tt - 0.01;
    PPMON_ENTHL(&up, &P, comp, &n, idx, opt, &lvl, &ctl, &one, &hp, &d, &st);
    PPMON_ENTHL(&dn, &P, comp, &n, idx, opt, &lvl, &ctl, &one, &hm, &d, &st);
    EXPECT_DOUBLE_EQ(res[0], h);
    EXPECT_DOUBLE_EQ(res[4], dh);
    EXPECT_NEAR(res[4], (hp - hm) / 0.02, 1e-5 * std::abs(dh));
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += comp[i] * res[1 + i];
    EXPECT_NEAR(sum, 0.0, 1e-9 * std::abs(h));
  }
}

// A demethaniser start's liquid at 333 K and 15 bar lies above its dew point: the cubic gives it
// no root of its own, and on its one (vapour) root the monitor's K-values of that liquid against
// itself are all 1. Under the host's pseudo-root policy they keep the volatility order; the
// activity methods' liquids always have their own.
TEST_F(Entries, OwnRootsAndTheMonitorsPseudoRoots) {
  std::string err;
  Mixture pr;
  ASSERT_EQ(load({"methane", "ethane", "propane", "n-butane", "n-pentane"}, "PENG-ROB", pr, err), kOk) << err;
  Int o[6] = {add_option_set(pr), 0, 0, 0, 0, 0}, n5 = 5, ids[5] = {1, 2, 3, 4, 5}, vap = 1, liq = 2, none = 0;
  Real z[5] = {0.1056, 0.3472, 0.3128, 0.155, 0.0794}, t = 333, p = 1.5e6, k[5], dk[5];
  EXPECT_EQ(PPUTL_OWNRT(&n5, ids, z, &t, &p, &liq, o), 0);
  EXPECT_EQ(PPUTL_OWNRT(&n5, ids, z, &t, &p, &vap, o), 1);
  EXPECT_EQ(PPUTL_OWNRT(&none, ids, z, &t, &p, &liq, o), -1);
  EXPECT_EQ(PPUTL_OWNRT(&n, idx, x, &T, &P, &liq, opt), 1);
  Int st = 1;
  PPMON_KVL(&t, &p, z, z, &n5, ids, o, &lvl, &one, k, dk, &st);
  ASSERT_EQ(st, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(k[i], 1.0) << i;
  const bool before = set_monitor_pseudo_roots(true);
  PPMON_KVL(&t, &p, z, z, &n5, ids, o, &lvl, &one, k, dk, &st);
  set_monitor_pseudo_roots(before);
  ASSERT_EQ(st, 0);
  EXPECT_GT(k[0], 1.0);
  EXPECT_LT(k[4], 1.0);
  for (int i = 0; i + 1 < 5; ++i) EXPECT_GT(k[i], k[i + 1]) << i;
}

// The K-value call hands back the two phases' coefficients it divides: the same bits the
// single-phase calls give (the refit reads them instead of asking again), K their ratio and the
// slopes those of the single-phase calls; where the list is bad the status says so and the
// coefficients are left to the caller.
TEST_F(Entries, KValuesHandBackThePhasesCoefficients) {
  std::string err;
  Mixture pr;
  ASSERT_EQ(load({"methane", "ethane", "propane", "n-butane", "n-pentane"}, "PENG-ROB", pr, err), kOk) << err;
  Int o[6] = {add_option_set(pr), 0, 0, 0, 0, 0}, n5 = 5, ids[5] = {1, 2, 3, 4, 5};
  Real xl[5] = {0.01, 0.08, 0.25, 0.36, 0.30}, yv[5] = {0.2, 0.35, 0.3, 0.1, 0.05}, t = 320, p = 1.5e6;
  for (bool pseudo : {false, true}) {
    const bool before = set_monitor_pseudo_roots(pseudo);
    Real k[5], dk[5], fl[5], dl[5], fv[5], dv[5], gl[5], gdl[5], gv[5], gdv[5], kk[5], dkk[5];
    Int st = 1, s1 = 1, s2 = 1, s3 = 1;
    EXPECT_EQ(kvalues_and_phis(&t, &p, xl, yv, &n5, ids, o, &lvl, &three, k, dk, &st, fl, dl, fv, dv), 0);
    EXPECT_EQ(st, 0);
    PPMON_FUGLY(&t, &p, xl, yv, &n5, ids, o, &lvl, &three, gl, gdl, &s1);
    PPMON_FUGV(&t, &p, yv, &n5, ids, o, &lvl, &three, gv, gdv, &s2);
    PPMON_KVL(&t, &p, xl, yv, &n5, ids, o, &lvl, &three, kk, dkk, &s3);
    set_monitor_pseudo_roots(before);
    ASSERT_EQ(s1 + s2 + s3, 0);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(fl[i], gl[i]) << i;
      EXPECT_EQ(dl[i], gdl[i]) << i;
      EXPECT_EQ(fv[i], gv[i]) << i;
      EXPECT_EQ(dv[i], gdv[i]) << i;
      EXPECT_EQ(k[i], kk[i]) << i;
      EXPECT_EQ(dk[i], dkk[i]) << i;
      EXPECT_NEAR(k[i], fl[i] / fv[i], 1e-14 * k[i]) << i;
    }
    // Methane far above its critical point leaves the liquid, pentane stays: the volatility order.
    EXPECT_GT(k[0], 5.0);
    EXPECT_LT(k[4], 0.5);
  }
  Int bad[5] = {1, 2, 3, 4, 9}, st = 0;
  Real k[5], dk[5], fl[5] = {-3, -3, -3, -3, -3}, dl[5], fv[5] = {-3, -3, -3, -3, -3}, dv[5];
  EXPECT_EQ(kvalues_and_phis(&t, &p, xl, yv, &n5, bad, o, &lvl, &three, k, dk, &st, fl, dl, fv, dv),
            kUnknownComponent);
  EXPECT_EQ(st, kUnknownComponent);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(k[i], 1.0) << i;
  EXPECT_EQ(fl[0], -3);
  EXPECT_EQ(fv[0], -3);
}

// What the monitor keeps reads back by item and index until the item is cleared: small
// positive indices, the wide ones of the composition slopes, and negative ones alike; an index
// never kept, or kept before the clear, reads 0, and one item's clear leaves the others.
TEST_F(Entries, KeptResultsReadBackUntilCleared) {
  struct Case {
    Int index;
    double value;
  };
  const Case cases[] = {{1, 0.5}, {7, -2.25}, {65535, 3.0}, {65536, 4.0}, {3000000, -1e-300}, {-4, 9.0}, {0, 1.5}};
  Int a = 50, b = 93, never = 777, idx2 = 2;
  detail::keep_clear(int(a));
  for (const Case& c : cases) {
    detail::keep(int(a), c.index, c.value);
    detail::keep(int(b), c.index, -c.value);
  }
  detail::keep(int(a), 7, 11.0);   // kept again: the last value
  for (const Case& c : cases) {
    const double want = c.index == 7 ? 11.0 : c.value;
    EXPECT_EQ(DMS_GTPRPS(&a, &c.index), want) << c.index;
    EXPECT_EQ(DMS_GTPRPS(&b, &c.index), -c.value) << c.index;
    EXPECT_EQ(DMS_GTPRPS(&never, &c.index), 0.0) << c.index;
  }
  EXPECT_EQ(DMS_GTPRPS(&a, &idx2), 0.0);
  detail::keep_clear(int(a));
  detail::keep(int(a), 2, 6.0);
  for (const Case& c : cases) {
    EXPECT_EQ(DMS_GTPRPS(&a, &c.index), 0.0) << c.index;
    EXPECT_EQ(DMS_GTPRPS(&b, &c.index), -c.value) << c.index;
  }
  EXPECT_EQ(DMS_GTPRPS(&a, &idx2), 6.0);
  detail::keep_reset();
  EXPECT_EQ(DMS_GTPRPS(&a, &idx2), 0.0);
  EXPECT_EQ(DMS_GTPRPS(&b, &cases[0].index), 0.0);
  detail::keep(int(a), 2, 8.0);   // after a reset an item is made again
  EXPECT_EQ(DMS_GTPRPS(&a, &idx2), 8.0);
}

// Methane at 308 K is supercritical: its pure liquid, the reference of its activity coefficient
// in a lean oil at 27 bar, has no root of its own. Under the pseudo-root policy the reference
// follows the second switch: on, the pseudo liquid; off, the cubic's own root, as without the
// policy. Dodecane's pure liquid has its own root and does not move, nor do the oil's own
// fugacities: methane's gamma at one composition over that at another is the same either way.
TEST_F(Entries, ActivityReferenceOnPseudoOrOwnRoots) {
  std::string err;
  Mixture pr;
  ASSERT_EQ(load({"methane", "n-dodecane"}, "PENG-ROB", pr, err), kOk) << err;
  Int o[6] = {add_option_set(pr), 0, 0, 0, 0, 0}, n2 = 2, ids[2] = {1, 2}, n1 = 1, liq = 2;
  Real t = 308.15, p = 2.7e6, pure = 1.0, x[2][2] = {{0.126, 0.874}, {0.026, 0.974}};
  EXPECT_EQ(PPUTL_OWNRT(&n1, ids, &pure, &t, &p, &liq, o), 0);
  EXPECT_EQ(PPUTL_OWNRT(&n1, ids + 1, &pure, &t, &p, &liq, o), 1);
  // ln gamma at both compositions: without the policy, with it on the pseudo reference, on the own one.
  Real lng[3][2][2];
  for (int m = 0; m < 3; ++m) {
    const bool roots = set_monitor_pseudo_roots(m > 0), reference = set_monitor_pseudo_reference(m == 1);
    for (int c = 0; c < 2; ++c) {
      Real phi[2], dphi[2];
      Int st = 1;
      PPMON_FUGLY(&t, &p, x[c], x[c], &n2, ids, o, &lvl, &one, phi, dphi, &st);
      ASSERT_EQ(st, 0);
      PPMON_GMACAL(&n2, &lvl, ids, o, &t, &p, phi, lng[m][c]);
    }
    set_monitor_pseudo_roots(roots);
    set_monitor_pseudo_reference(reference);
  }
  for (int c = 0; c < 2; ++c) {
    EXPECT_DOUBLE_EQ(lng[2][c][0], lng[0][c][0]) << c;
    EXPECT_LT(lng[1][c][0], lng[0][c][0] - 0.5) << c;
    for (int m = 1; m < 3; ++m) EXPECT_DOUBLE_EQ(lng[m][c][1], lng[0][c][1]) << m << c;
  }
  EXPECT_NEAR(lng[1][0][0] - lng[1][1][0], lng[0][0][0] - lng[0][1][0], 1e-12);
}

TEST_F(Entries, OptionSetsSelectTheMethod) {
  std::string err;
  Mixture ideal;
  ASSERT_EQ(load({"ethanol", "water", "methanol"}, "IDEAL", ideal, err), kOk);
  const Int set = add_option_set(ideal);
  Int o[6] = {set, 0, 0, 0, 0, 0};
  Real k[3], dk[3];
  Int st;
  PPMON_KVL(&T, &P, x, y, &n, idx, o, &lvl, &one, k, dk, &st);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(k[i], ideal.psat(i, T) / P, 1e-12 * k[i]);
}

}  // namespace

namespace {

// The monitor keeps ln phi, ln gamma, dK/dT, dK/dx and partial molar enthalpies for the Newton
// stage routines, which read them back by item and index.
TEST_F(Entries, KeptResultsReadBackByItem) {
  Real k[3], dk[3], lng[3], phi[3], dphi[3];
  Int st;
  PPSTUB_OLIDDX.i(1) = 1;
  PPMON_KVL(&T, &P, x, y, &n, idx, opt, &lvl, &three, k, dk, &st);
  PPMON_FUGLY(&T, &P, x, y, &n, idx, opt, &lvl, &one, phi, dphi, &st);
  for (Int i = 1; i <= 3; ++i) {
    Int item = 90, i50 = 50;
    EXPECT_DOUBLE_EQ(DMS_GTPRPS(&item, &i), dk[i - 1]);
    EXPECT_NEAR(std::exp(DMS_GTPRPS(&i50, &i)), phi[i - 1], 1e-12 * phi[i - 1]);
  }
  // dK_j / dx_k with the other fractions held: against a change of x_k alone.
  const Int ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  for (Int q = 1; q <= 3; ++q) {
    Real xp[3] = {x[0], x[1], x[2]}, xm[3] = {x[0], x[1], x[2]}, kp[3], km[3];
    xp[q - 1] += 1e-6;
    xm[q - 1] -= 1e-6;
    PPMON_KVL(&T, &P, xp, y, &n, idx, opt, &lvl, &one, kp, dk, &st);
    PPMON_KVL(&T, &P, xm, y, &n, idx, opt, &lvl, &one, km, dk, &st);
    PPMON_KVL(&T, &P, x, y, &n, idx, opt, &lvl, &one, k, dk, &st);
    for (Int j = 1; j <= 3; ++j) {
      Int item = 93, at = j + ncomp * (q - 1);
      EXPECT_NEAR(DMS_GTPRPS(&item, &at), (kp[j - 1] - km[j - 1]) / 2e-6, 1e-5 * k[j - 1]);
    }
  }
  PPMON_GMACAL(&n, &lvl, idx, opt, &T, &P, phi, lng);
  Int i29 = 29, two = 2;
  EXPECT_DOUBLE_EQ(DMS_GTPRPS(&i29, &two), lng[1]);
  Real h, dh;
  PPMON_ENTHL(&T, &P, x, &n, idx, opt, &lvl, &ctl, &one, &h, &dh, &st);
  double sum = 0;
  for (Int i = 1; i <= 3; ++i) {
    Int i92 = 92;
    sum += x[i - 1] * DMS_GTPRPS(&i92, &i);
  }
  EXPECT_NEAR(sum, h, 1e-6 * std::abs(h));
  Int never = 4242;
  EXPECT_EQ(DMS_GTPRPS(&never, &two), 0.0);
}

}  // namespace

namespace {

// Pure free water is evaluated with the free-water option set (word 5 of the record), whatever
// method the record's word 1 selects for the hydrocarbon liquid.
TEST_F(Entries, FreeWaterUsesTheFreeWaterOptionSet) {
  std::string err;
  Mixture pr, ideal;
  ASSERT_EQ(load({"ethanol", "water", "methanol"}, "PENG-ROB", pr, err), kOk);
  ASSERT_EQ(load({"ethanol", "water", "methanol"}, "IDEAL", ideal, err), kOk);
  const Int s_pr = add_option_set(pr), s_ideal = add_option_set(ideal);
  Int o[6] = {s_pr, 0, 0, 0, s_ideal, 0};
  Real phiw = 0, philw = 0, kw, k1w, sw, d1, d2, d3, d4, d5, phiv = 1.0, dphiv = 0;
  Int st = 1;
  PPMON_WATMON(&T, &P, x, &n, idx, o, &lvl, &one, &one, &zero, &zero, &zero, &phiw, &philw, &kw, &k1w, &sw, &d1, &d2,
               &d3, &d4, &d5, &phiv, &dphiv, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(phiw, ideal.psat(1, T) / P, 1e-12 * phiw);
  std::vector<double> lp(3);
  pr.lnphi(Phase::Liquid, T, P, std::vector<double>(x, x + 3), lp);
  EXPECT_NEAR(philw, std::exp(lp[1]), 1e-12 * philw);
}

}  // namespace

namespace {

TEST_F(Entries, VolumeOfAMixtureOfPhasesWeighsThePhaseVolumes) {
  Real vf = 0.25, lf = 0.75, b1 = 0.4, sf = 0, v = 0, vv, vl1, vl2, d;
  Real x2[3] = {0.0, 1.0, 0.0};
  Int st = 1;
  PPMON_VOLC(&T, &P, &vf, &lf, &b1, &sf, &n, y, x, &st, x, x2, idx, opt, &lvl, &v);
  ASSERT_EQ(st, 0);
  PPMON_VOLV(&T, &P, y, &n, idx, opt, &lvl, &one, &vv, &d, &st);
  PPMON_VOLL(&T, &P, x, &n, idx, opt, &lvl, &one, &vl1, &d, &st);
  PPMON_VOLL(&T, &P, x2, &n, idx, opt, &lvl, &one, &vl2, &d, &st);
  EXPECT_NEAR(v, 0.25 * vv + 0.75 * (0.4 * vl1 + 0.6 * vl2), 1e-12 * v);
}

}  // namespace

namespace {

// The component ID table that messages and reports name components from: eight characters of
// each name, in component order.
TEST_F(Entries, ComponentIdsAreTabledInComponentOrder) {
  const Int off = DMS_IPOFF4.i(2);
  ASSERT_GT(off, 0);
  for (int k = 1; k <= 3; ++k) {
    const std::string id = unpack_words(&dms::plex(off + 2 * k - 1), 2);
    std::string name = (m.name(k - 1) + "        ").substr(0, 8);
    for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(id, name) << k;
  }
}

}  // namespace
