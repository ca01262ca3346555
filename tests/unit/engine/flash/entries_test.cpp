#include <gtest/gtest.h>

#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/docall.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"
#include "engine/props/thermo.h"
#include "core/text.h"
#include "tests/unit/engine/flash/model.h"

using namespace kdx;
using namespace kdx::flash;
using namespace kdx::flash::fixture;

namespace {

// A data store with the two stream work areas, and a model installed for the entries.
class FlashEntries : public ::testing::Test {
 protected:
  void install(const Thermo& m) {
    dms::reset(1 << 16);
    reset_entries();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = m.nc();
    Int len = 4096, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_STWKWK.i(kdx::stwk::RAREA) = off;
    DMS_ALLOCR(&len, &h, &off);
    DMS_STWKWK.i(kdx::stwk::IAREA) = off;
    set_thermo_override(&m);
  }
  void TearDown() override {
    set_thermo_override(nullptr);
    dms::reset();
  }
  // A stream vector of the model's components: flows, total, T, P, then missing.
  static std::vector<Real> stream(const std::vector<double>& flows, double T, double P) {
    std::vector<Real> s(flows);
    double f = 0;
    for (double v : flows) f += v;
    s.push_back(f);
    s.push_back(T);
    s.push_back(P);
    for (int k = 0; k < 6; ++k) s.push_back(dms::kRealMissing);
    return s;
  }
  Int call(std::vector<Real>& s, Int kind, Real spec1, Real spec2, Int phasecode = 2, Real test = dms::kRealMissing) {
    Int one = 1, zero = 0, two = 2, maxit = 30, level = 4, status = -99;
    Real tol = 1e-6;
    DMS_FLSCM2.i(kdx::dmsw::FLASH_FAULT) = 0;
    FLSH_FLASH(s.data(), &one, &one, &one, &zero, &kind, &phasecode, &two, &maxit, &tol, &spec1, &spec2, &test,
               &level, &level, &zero, &one, nullptr, nullptr, &status);
    last_test_ = test;
    return status;
  }
  static Real real_list(int slot, int k) {
    return dms::plex(DMS_STWKWK.i(kdx::stwk::RAREA) + SHS_STWORK.i(slot) - 1 +
                     k - 1)
        .r;
  }
  static Int int_list(int slot, int k) {
    return dms::plex(DMS_STWKWK.i(kdx::stwk::IAREA) + SHS_STWORK.i(slot) - 1 +
                     k - 1)
        .i;
  }
  Real last_test_ = 0;
};

}  // namespace

// A bubble-point flash of a stream: the results sit where the column reads them.
TEST_F(FlashEntries, BubblePointResultsInStreamAndWorkAreas) {
  Model m({hexane(), benzene(), toluene()});
  install(m);
  // Hexane absent: the flash's component list holds components 2 and 3 only.
  std::vector<Real> s = stream({0.0, 0.6, 0.4}, 300.0, 101325.0);
  const Int st = call(s, 3, 101325.0, 0.0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(FLSH_FLSTAT(&(const Int&)0, nullptr), 0);
  EXPECT_EQ(DMS_FLSCM2.i(kdx::dmsw::FLASH_FAULT), 0);
  const double T = s[3 + 1];
  const double p1 = m.psat(1, T), p2 = m.psat(2, T);
  EXPECT_NEAR(0.6 * p1 + 0.4 * p2, 101325.0, 1e-4);  // Raoult's bubble point
  EXPECT_EQ(DMS_STWKWK.r(kdx::stwk::T), T);
  EXPECT_EQ(last_test_, T);
  EXPECT_EQ(DMS_STWKWK.r(kdx::stwk::VF), 0.0);
  EXPECT_EQ(s[3 + 4], 0.0);
  EXPECT_EQ(s[3 + 5], 1.0);
  EXPECT_NEAR(s[3 + 8], 0.6 * 78.11 + 0.4 * 92.14, 1e-12);
  ASSERT_EQ(DMS_STWKWK.i(kdx::stwk::NLIST), 2);
  EXPECT_EQ(int_list(stwork::COMPS, 1), 2);
  EXPECT_EQ(int_list(stwork::COMPS, 2), 3);
  EXPECT_NEAR(real_list(stwork::LIQUID, 1), 0.6, 1e-12);
  EXPECT_NEAR(real_list(stwork::LIQUID1, 2), 0.4, 1e-12);
  EXPECT_NEAR(real_list(stwork::VAPOUR, 1), 0.6 * p1 / 101325.0, 1e-9);
  EXPECT_NEAR(real_list(stwork::VAPOUR, 2), 0.4 * p2 / 101325.0, 1e-9);
  // K-values at the real work area plus the K offset; volatilities relative to each other.
  const Int koff = DMS_STWKWK.i(kdx::stwk::RAREA) + SHS_STWORK.i(stwork::REALWORK) + SHS_STWORK.i(stwork::KOFFSET) - 1;
  EXPECT_NEAR(dms::plex(koff).r, p1 / 101325.0, 1e-9);
  EXPECT_NEAR(real_list(stwork::ALPHA, 1) / real_list(stwork::ALPHA, 2), p1 / p2, 1e-9);
  // Mass enthalpy of the saturated liquid.
  const double hl = 0.6 * (m.hvap_ideal(1, T) - benzene().hvap) + 0.4 * (m.hvap_ideal(2, T) - toluene().hvap);
  EXPECT_NEAR(s[3 + 3] * s[3 + 8], hl, 1e-6 * std::fabs(hl));
  EXPECT_NEAR(SHS_STWORK.r(stwork::HLIQ), hl, 1e-6 * std::fabs(hl));
}

// A duty flash adds the duty to the stream's enthalpy flow: h_out F = h_in F + Q.
TEST_F(FlashEntries, DutyFlashClosesTheEnergyBalance) {
  Model m({benzene(), toluene()});
  install(m);
  const double F = 2.0, Q = 2.5e7;  // kmol/s, J/s
  std::vector<Real> s = stream({0.8, 1.2}, 330.0, 101325.0);
  ASSERT_EQ(call(s, 2, 330.0, 101325.0), 0);
  const double h_in = s[2 + 3] * s[2 + 8];
  ASSERT_EQ(call(s, 1, 101325.0, Q), 0);
  const double h_out = s[2 + 3] * s[2 + 8];
  EXPECT_NEAR(h_out * F, h_in * F + Q, 1e-6 * Q);
  EXPECT_NEAR(DMS_STWKWK.r(kdx::stwk::DUTY), Q / F, 1e-6 * Q / F);
  EXPECT_GT(s[2 + 4], 0.0);  // the heat boiled part of it
  EXPECT_GT(s[2 + 1], 330.0);
}

// A flash that cannot be solved says so through every channel the callers read.
TEST_F(FlashEntries, FailureIsReportedNotHidden) {
  Model m({benzene(), toluene()});
  install(m);
  std::vector<Real> s = stream({0.5, 0.5}, 350.0, 1e12);
  const Int st = call(s, 3, 1.0e12, 0.0);
  EXPECT_NE(st, 0);
  Int zero = 0, three = 3;
  EXPECT_EQ(FLSH_FLSTAT(&zero, &st), 1);
  EXPECT_EQ(FLSH_FLSTAT(&three, &st), 0);
  EXPECT_NE(DMS_FLSCM2.i(kdx::dmsw::FLASH_FAULT), 0);
  // An unknown flash kind is refused the same way.
  std::vector<Real> s2 = stream({0.5, 0.5}, 350.0, 1e5);
  EXPECT_NE(call(s2, 7, 1e5, 0.5), 0);
  EXPECT_EQ(FLSH_FLSTAT(&zero, nullptr), 1);
  // Without a property model the property query answers. A block's mixture left current by an
  // earlier test would stand in for the model, so it is set aside and put back.
  set_thermo_override(nullptr);
  const bool had_block_mixture = kdx::props::has_current();
  const kdx::props::Mixture block_mixture = had_block_mixture ? kdx::props::current() : kdx::props::Mixture();
  kdx::props::clear_current();
  EXPECT_NE(call(s2, 2, 350.0, 1e5), 0);
  EXPECT_EQ(FLSH_FLSTAT(&three, nullptr), 1);
  if (had_block_mixture) kdx::props::set_current(block_mixture);
}

// A bubble point that does not exist (propane above its critical pressure): the status says
// so, the stream keeps its state, and the flash's own reason is the message it issues.
TEST_F(FlashEntries, NoBubblePointLeavesTheStreamAndSaysWhy) {
  props::Mixture mix;
  std::string error;
  ASSERT_EQ(props::load({"propane"}, "PENG-ROB", mix, error), props::kOk) << error;
  auto t = thermo_of(mix);
  install(*t);
  const double P = 1.5 * mix.pc(0);
  std::vector<Real> s = stream({1.0}, 300.0, P);
  const std::vector<Real> before = s;
  EXPECT_EQ(call(s, 3, P, 0.0), NO_SOLUTION);
  EXPECT_EQ(s, before);
  EXPECT_EQ(DMS_FLSCM2.i(kdx::dmsw::FLASH_FAULT), NO_SOLUTION);
  dms::clear_messages();
  Name8 name = name8("UDL03W");
  Int level = 2, number = 1, levelword = 4;
  FLSH_FLSERR(name.w, &level, &number, &levelword);
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_NE(dms::messages()[0].lines[0].find("no bubble point"), std::string::npos);
}

TEST_F(FlashEntries, MessageIsStagedAndIssuedUnderTheCallersName) {
  Model m({benzene()});
  install(m);
  const std::string text = "FLASH CALCULATIONS FOR PRODUCT STREAM FAAILED.";
  std::vector<Word> rec(1 + (text.size() + 3) / 4);
  rec[0].i = Int(text.size());
  for (size_t k = 0; k * 4 < text.size(); ++k) rec[1 + k] = pack4(text.substr(k * 4, 4));
  Int zero = 0, level = 2, number = 1, levelword = 4;
  Word work{};
  FLSH_FLSMSG(&zero, rec.data(), &work);
  EXPECT_EQ(staged_message(), text);
  dms::clear_messages();
  Name8 name = name8("UDL03W");
  FLSH_FLSERR(name.w, &level, &number, &levelword);
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].routine.substr(0, 6), "UDL03W");
  EXPECT_EQ(dms::messages()[0].number, 1);
  EXPECT_NE(dms::messages()[0].lines[0].find(text), std::string::npos);
  Int missing = dms::kIntMissing, limit = missing;
  FLSH_FLASHMAXIT(&missing, &limit);
  EXPECT_EQ(limit, kDefaultMaxit);
}

// The flash at given K-values, the normalisation and the chemistry queries.
TEST_F(FlashEntries, FixedKFlashNormalisationAndChemistry) {
  Int n = 2;
  Real z[2] = {0.5, 0.5}, K[2] = {2.0, 0.5}, vf = 0.3, lf = 0.7, tol = 1e-6, x[2], y[2];
  FLSH_KFLASH(&n, z, K, &vf, &lf, &tol, x, y);
  EXPECT_NEAR(vf, 0.5, 1e-14);  // solved by hand: symmetric K about 1
  EXPECT_NEAR(x[0], 1.0 / 3.0, 1e-14);
  EXPECT_NEAR(y[0], 2.0 / 3.0, 1e-14);
  // All liquid: the vapour is the incipient bubble, normalised.
  Real K2[2] = {0.9, 0.2};
  FLSH_KFLASH(&n, z, K2, &vf, &lf, &tol, x, y);
  EXPECT_EQ(vf, 0.0);
  EXPECT_NEAR(y[0], 0.45 / 0.55, 1e-14);
  Real flows[3] = {1.0, 3.0, 0.0}, xf[3], sum = 0;
  Int three = 3;
  FLSH_NORMX(flows, xf, &three, &sum);
  EXPECT_EQ(sum, 4.0);
  EXPECT_EQ(xf[1], 0.75);
  Int id = 1, a = 9, b = 9, c = 9, d = 9, e = 9, f = 9, basis = 9;
  Real value = 9;
  FLSH_CHMINF(&id, &a, &b, &c, &d, &e, &f);
  FLSH_CHMINF_PARAM(&id, &basis, &value);
  EXPECT_EQ(a + b + c + d + e + f + basis, 0);
  EXPECT_EQ(value, 0.0);
}

// Temperature from enthalpy: the vapour enthalpy at 400 K gives back 400 K.
TEST_F(FlashEntries, TemperatureFromEnthalpy) {
  Model m({hexane(), benzene(), toluene()});
  install(m);
  Int nc = 2, idx[2] = {3, 1}, one = 1, st = -9, lv = 0, maxit = 30;
  Real y[2] = {0.3, 0.7}, full[3] = {0.7, 0.0, 0.3}, P = 1e5, tol = 1e-6, h = 0, T = 350.0, work[10];
  m.enthalpy(kdx::flash::Phase::Vapour, 400.0, P, full, h);
  FLSH_TEMPMS(&one, &T, &P, &nc, idx, y, &lv, &lv, &lv, &lv, &tol, &maxit, work, &h, &st, &lv, &lv);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(T, 400.0, 1e-7);
}

TEST_F(FlashEntries, ActivityCoefficientsFromFugacityCoefficients) {
  Model m({water(), hexane()}, {{0, 2.0}, {2.0, 0}});
  install(m);
  Int nc = 2, idx[2] = {1, 2}, st = -1, opt = 0;
  Real x[2] = {0.3, 0.7}, T = 330.0, P = 1e5, lnphi[2], lng[2];
  m.lnphi(kdx::flash::Phase::Liquid, T, P, x, lnphi);
  FLSH_ZGAMMA(&T, &P, &nc, idx, x, &opt, lnphi, lng, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(lng[0], 2.0 * 0.7 * 0.7, 1e-12);  // two-suffix Margules
  EXPECT_NEAR(lng[1], 2.0 * 0.3 * 0.3, 1e-12);
}

// The liquid-liquid K expression: ln K = a + b/T + c ln T + d T, and its derivative.
TEST_F(FlashEntries, LiquidLiquidKExpression) {
  Int n = 2, one = 1, three = 3;
  Real coef[8] = {1.0, -300.0, 0.0, 0.0, 0.5, 0.0, 0.1, 0.001}, T = 300.0, K[2], dK[2] = {-1, -1};
  FLSH_KLLEXP(&n, &T, coef, K, dK, &one);
  EXPECT_NEAR(K[0], 1.0, 1e-15);
  EXPECT_EQ(dK[0], -1.0);  // request 1 leaves the derivative alone
  FLSH_KLLEXP(&n, &T, coef, K, dK, &three);
  EXPECT_NEAR(dK[0], 300.0 / (T * T), 1e-15);
  EXPECT_NEAR(K[1], std::exp(0.5 + 0.1 * std::log(T) + 0.3), 1e-13);
  EXPECT_NEAR(dK[1], K[1] * (0.1 / T + 0.001), 1e-13);
}

// The three liquid-liquid splits of a water-hexane liquid: equal activities, second liquid
// the flagged (or water-rich) one, fractions summing to 1; a miscible liquid does not split.
TEST_F(FlashEntries, LiquidLiquidSplits) {
  const double A = 4.0;
  Model m({water(), hexane(), benzene()}, {{0, A, A}, {A, 0, 0}, {A, 0, 0}});
  install(m);
  Int nc = 3, idx[3] = {1, 2, 3}, flags[3] = {0, -1, 0}, none[3] = {0, 0, 0}, err = -9, maxit = 30, zero = 0;
  Real T = 320.0, P = 1e5, x[3] = {0.5, 0.3, 0.2}, x1[3], x2[3], b1 = 0, b2 = 0, tol = 1e-7, w[4000] = {};
  auto check = [&](bool hexane_second) {
    EXPECT_NEAR(b1 + b2, 1.0, 1e-14);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(x1[i] * std::exp(m.lngamma(i, x1)), x2[i] * std::exp(m.lngamma(i, x2)), 1e-9);
      EXPECT_NEAR(b1 * x1[i] + b2 * x2[i], x[i], 1e-13);
    }
    EXPECT_EQ(x2[1] > x1[1], hexane_second);
  };
  FLSH_LLSPLT(&nc, &T, &P, &b1, &b2, x, x1, x2, flags, w, w, w, w, w, &zero, idx, w, w, w, w, w, w, w, w, w, w, w,
              w, &maxit, &tol, &zero, &zero, &zero, &tol, &err);
  EXPECT_EQ(err, 0);
  check(true);
  Int status = -9;
  FLSH_LLSHYB(&nc, &T, &P, &b1, &b2, &status, idx, &zero, x, x1, x2, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w,
              w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, none, &tol);
  EXPECT_EQ(status, 0);
  check(false);  // nothing flagged: water is the second liquid
  Int failed = 9, set0 = 0;
  Word rec[4] = {};
  FLSH_LLEQM(&zero, &nc, &T, &P, x, x1, x2, flags, &b1, &b2, w, w, idx, &zero, w, &zero, &zero, &zero, w, w, w, w, w,
             w, w, w, w, &tol, &tol, &set0, &zero, rec, rec, &maxit, &zero, &zero, &zero, &failed);
  EXPECT_EQ(failed, 0);
  check(true);
  // With an expression set the split is at the expression's K-values (here K = 4 and 0.25, 1).
  Real coef[12] = {std::log(4.0), 0, 0, 0, std::log(0.25), 0, 0, 0, 0, 0, 0, 0};
  Int set1 = 1;
  FLSH_LLEQM(&zero, &nc, &T, &P, x, x1, x2, flags, &b1, &b2, w, w, idx, &zero, coef, &zero, &zero, &zero, w, w, w, w,
             w, w, w, w, w, &tol, &tol, &set1, &zero, rec, rec, &maxit, &zero, &zero, &zero, &failed);
  EXPECT_EQ(failed, 0);
  EXPECT_NEAR(x2[0] / x1[0], 4.0, 1e-12);
  EXPECT_NEAR(x2[1] / x1[1], 0.25, 1e-12);
  EXPECT_NEAR(b1 * x1[2] + b2 * x2[2], x[2], 1e-13);
  // Benzene with hexane alone is miscible: one liquid, reported as such.
  Real xm[3] = {0.0, 0.5, 0.5};
  FLSH_LLSPLT(&nc, &T, &P, &b1, &b2, xm, x1, x2, flags, w, w, w, w, w, &zero, idx, w, w, w, w, w, w, w, w, w, w, w,
              w, &maxit, &tol, &zero, &zero, &zero, &tol, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(b1 + b2, 1.0);
  EXPECT_TRUE(b1 == 0.0 || b2 == 0.0);
}

// A long stabiliser's stage liquid below its water zone (Peng-Robinson, 354.08 K, 10.05 bar):
// 45 % water beside C3-C5 hydrocarbons whose own phase the equation of state calls vapour-like
// there. By default the split is one liquid. With FLSH_LLKEEP the hydrocarbon phase stays the
// first liquid and the water found beside it the second: equal fugacities in both, the liquid's
// balance closed, water nearly pure. A liquid whose vapour-like phase would be the second liquid
// (a propane and n-decane liquid above its bubble point, the propane-rich incipient vapour the
// flagged side) stays one liquid even then; the mode is handed back as it stood.
TEST_F(FlashEntries, KeptSplitsHoldTheWaterFoundBesideAVapourLikeFirstLiquid) {
  props::Mixture mix;
  std::string error;
  ASSERT_EQ(props::load({"propane", "isobutane", "n-butane", "isopentane", "n-pentane", "n-hexane", "water"},
                        "PENG-ROB", mix, error),
            props::kOk)
      << error;
  auto t = thermo_of(mix);
  install(*t);
  Int nc = 7, idx[7] = {1, 2, 3, 4, 5, 6, 7}, flags[7] = {0, 0, 0, 0, 0, 0, -1}, err = -9, maxit = 30, zero = 0;
  Real T = 354.082, P = 1004766.0, x[7] = {0.0632154, 0.103347, 0.249238, 0.125131, 0.00655433, 1.45059e-07, 0.452514};
  Real sum = 0.0;
  for (Real v : x) sum += v;
  for (Real& v : x) v /= sum;
  Real x1[7], x2[7], b1 = 0, b2 = 0, tol = 1e-7, w[4000] = {};
  const auto split = [&](Int keep) {
    Int was = -1;
    FLSH_LLKEEP(&keep, &was);
    for (int i = 0; i < 7; ++i) x1[i] = x2[i] = -1.0;  // no held liquids to start from
    FLSH_LLSPLT(&nc, &T, &P, &b1, &b2, x, x1, x2, flags, w, w, w, w, w, &zero, idx, w, w, w, w, w, w, w, w, w, w, w, w,
                &maxit, &tol, &zero, &zero, &zero, &tol, &err);
    FLSH_LLKEEP(&was, nullptr);
    EXPECT_EQ(was, 0);
    EXPECT_EQ(err, 0);
  };
  split(0);
  EXPECT_EQ(b1, 1.0);
  EXPECT_EQ(b2, 0.0);
  split(1);
  ASSERT_GT(b2, 0.3);
  ASSERT_GT(b1, 0.3);
  EXPECT_NEAR(b1 + b2, 1.0, 1e-14);
  EXPECT_GT(x2[6], 0.99);
  EXPECT_LT(x1[6], 0.1);
  std::vector<double> f1(7), f2(7);
  ASSERT_TRUE(t->lnphi(Phase::Liquid, T, P, x1, f1.data()));
  ASSERT_TRUE(t->lnphi(Phase::Liquid, T, P, x2, f2.data()));
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(b1 * x1[i] + b2 * x2[i], x[i], 1e-12) << i;
    if (x[i] > 1e-6) {
      EXPECT_NEAR(std::log(x1[i]) + f1[i], std::log(x2[i]) + f2[i], 1e-5) << i;
    }
  }
  Phase id = Phase::Liquid;
  ASSERT_TRUE(t->phase_identity(T, P, x1, id));
  EXPECT_EQ(id, Phase::Vapour);

  props::Mixture pd;
  ASSERT_EQ(props::load({"propane", "n-decane"}, "PENG-ROB", pd, error), props::kOk) << error;
  auto u = thermo_of(pd);
  install(*u);
  Int two = 2, idx2[2] = {1, 2}, keep = 1, was = -1;
  Real z[2] = {0.3, 0.7}, y1[2], y2[2], P10 = 10e5;
  const auto split2 = [&](Real Tk, Int flagged) {
    Int fl[2] = {flagged == 0 ? -1 : 0, flagged == 1 ? -1 : 0};
    y1[0] = y1[1] = y2[0] = y2[1] = -1.0;
    FLSH_LLSPLT(&two, &Tk, &P10, &b1, &b2, z, y1, y2, fl, w, w, w, w, w, &zero, idx2, w, w, w, w, w, w, w, w, w, w, w,
                w, &maxit, &tol, &zero, &zero, &zero, &tol, &err);
    EXPECT_EQ(err, 0);
    return b2 > 0.0;
  };
  FLSH_LLKEEP(&keep, &was);
  int kept = 0;
  for (Real Tk = 380.0; Tk <= 540.0; Tk += 5.0) {
    if (!split2(Tk, 1)) continue;  // decane flagged: the propane-rich vapour-like phase is liquid 1
    ++kept;
    EXPECT_GT(y1[0], y2[0]) << Tk;
    EXPECT_FALSE(split2(Tk, 0)) << Tk << " K: propane flagged, its vapour-like phase no second liquid";
    EXPECT_EQ(y1[0], z[0]) << Tk;
  }
  EXPECT_GT(kept, 0);
  FLSH_LLKEEP(&was, &keep);
  EXPECT_EQ(keep, 1);
}

// A user liquid-liquid K law that follows the liquids: K_i = r_i exp(g (x2_1 - x1_1)), with the
// r_i and g as its real parameters; it records the stage it was called for.
kdx::Int& entries_user_kll_stage() {
  static kdx::Int stage = 0;
  return stage;
}
extern "C" void entries_user_kll(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  const Real* x1 = static_cast<Real*>(a[2]);
  const Real* x2 = static_cast<Real*>(a[3]);
  const Int n = *static_cast<Int*>(a[4]);
  const Real* r = static_cast<Real*>(a[15]);
  Real* k = static_cast<Real*>(a[9]);
  const Real g = r[n];
  for (Int i = 0; i < n; ++i) k[i] = r[i] * std::exp(g * (x2[0] - x1[0]));
  entries_user_kll_stage() = *static_cast<Int*>(a[16]);
}
extern "C" void entries_user_kll_nan(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  Real* k = static_cast<Real*>(a[9]);
  for (Int i = 0; i < *static_cast<Int*>(a[4]); ++i) k[i] = std::nan("");
}

// With the block's user liquid-liquid K routine (set -2) the split is at the routine's K-values,
// found again at the liquids they give until both agree (the law above depends on the liquids):
// x2/x1 is the law at the final liquids, the liquids make up the feed; the routine gets the
// item's number and its real parameters. No routine linked, or one that leaves no number: the
// split fails.
TEST_F(FlashEntries, AUserLiquidLiquidKRoutineSplitsAtItsOwnKValues) {
  Model m({water(), hexane(), benzene()}, {{0, 4.0, 4.0}, {4.0, 0, 0}, {4.0, 0, 0}});
  install(m);
  Int nc = 3, idx[3] = {1, 2, 3}, flags[3] = {-1, 0, 0}, maxit = 30, zero = 0, item = 7, user = -2, failed = 9;
  Int nrpar = 4;
  Real T = 320.0, P = 1e5, x[3] = {0.5, 0.3, 0.2}, x1[3], x2[3], b1 = 0, b2 = 0, tol = 1e-7, w[4000] = {};
  const Real rpar[4] = {20.0, 0.02, 0.5, 0.8};
  Word rec[4] = {};
  auto split = [&] {
    failed = 9;
    FLSH_LLEQM(&item, &nc, &T, &P, x, x1, x2, flags, &b1, &b2, w, w, idx, &zero, nullptr, &zero, &zero, &nrpar, rpar,
               w, w, w, w, w, w, w, w, &tol, &tol, &user, &zero, rec, rec, &maxit, &zero, &zero, &zero, &failed);
  };
  split();
  EXPECT_EQ(failed, -1);  // nothing linked
  Int len = 4, h = 0, table = 0;
  DMS_ALLOCI(&len, &h, &table);
  FLSH_DYNLNK.i(1) = table;
  DMS_PLEX[table + 2 - 1].i = kdx::dms::register_user_routine(entries_user_kll);
  split();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(entries_user_kll_stage(), 7);
  EXPECT_NEAR(b1 + b2, 1.0, 1e-14);
  EXPECT_GT(b2, 0.01);
  EXPECT_GT(b1, 0.01);
  const Real law = std::exp(rpar[3] * (x2[0] - x1[0]));
  EXPECT_GT(std::fabs(law - 1.0), 0.1);  // the liquids' share of the law is no nicety
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(x2[i] / x1[i], rpar[i] * law, 1e-9 * rpar[i] * law) << i;
    EXPECT_NEAR(b1 * x1[i] + b2 * x2[i], x[i], 1e-12) << i;
  }
  DMS_PLEX[table + 2 - 1].i = kdx::dms::register_user_routine(entries_user_kll_nan);
  split();
  EXPECT_EQ(failed, -1);
  FLSH_DYNLNK.i(1) = 0;
}

// The composite flash and its simple K model: Kb at T0 reproduces the flash's K-values with the
// volatilities, and the bubble point the model predicts is near the rigorous one.
TEST_F(FlashEntries, CompositeFlashFitsTheSimpleKModel) {
  Model m({hexane(), benzene(), toluene()});
  install(m);
  Int nc = 3, idx[3] = {1, 2, 3}, print = 0, opt = 0, code = 3, maxit = 30, zero = 0, status = -9;
  Real z[3] = {0.3, 0.3, 0.4}, x[3], y[3], T = dms::kRealMissing, P = 101325.0, vf = dms::kRealMissing, tol = 1e-6,
       res[8];
  FLSH_XFLASH(&nc, idx, z, x, y, &T, &P, &vf, &print, &opt, &code, &tol, &maxit, &zero, &zero, &status, nullptr,
              nullptr, res);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(vf, 0.5, 1e-9);
  EXPECT_EQ(res[2], T);
  const double A = std::log(res[3] * res[4] / P), B = res[5], T0 = res[2];
  EXPECT_LT(B, 0.0);  // K rises with temperature
  const Int off = DMS_STWKWK.i(kdx::stwk::RAREA);
  double Sb = 0;
  for (int i = 0; i < 3; ++i) {
    const double alpha = dms::plex(off + i).r, K = dms::plex(off + 3 + i).r;
    EXPECT_NEAR(alpha * std::exp(A), K, 1e-12 * K);
    EXPECT_NEAR(K, m.psat(i, T) / P, 1e-9);
    Sb += z[i] * alpha;
  }
  const double Tb_model = B / (std::log(1.0 / Sb) - A + B / T0);
  Spec s;
  s.kind = Kind::VfP;
  s.P = P;
  s.vf = 0.0;
  Result bub = kdx::flash::flash(m, {0.3, 0.3, 0.4}, s);
  ASSERT_EQ(bub.code, OK);
  EXPECT_NEAR(Tb_model, bub.T, 2.0);
  EXPECT_EQ(FLSH_FLSTAT(&zero, nullptr), 0);
}

// Without a test model the entries flash on the property system's current mixture.
TEST_F(FlashEntries, EntriesUseThePropertySystemsCurrentMixture) {
  Model placeholder({benzene(), toluene()});
  install(placeholder);
  set_thermo_override(nullptr);
  props::Mixture mix;
  std::string error;
  ASSERT_EQ(props::load({"benzene", "toluene"}, "IDEAL", mix, error), props::kOk) << error;
  props::set_current(mix);
  std::vector<Real> s = stream({0.4, 0.6}, 300.0, 101325.0);
  EXPECT_EQ(call(s, 3, 101325.0, 0.0), 0);
  EXPECT_NEAR(s[2 + 1], 368.5, 1.0);  // benzene-toluene bubble point, 0.4 benzene at 1 atm
  props::clear_current();
}

// A one-phase vapour flash (phase code 1, phase word 1) stays vapour below its dew point, and
// a flow negative by round-off is taken as no flow instead of refusing the stream.
TEST_F(FlashEntries, OnePhaseVapourAndRoundOffFlows) {
  Model m({benzene(), toluene()});
  install(m);
  std::vector<Real> s = stream({0.5, 0.5}, 330.0, 101325.0);
  Int kind = 2, code = 1, phase = 1, zero = 0, maxit = 30, status = -9;
  Real tol = 1e-6, T = 330.0, P = 101325.0, test = dms::kRealMissing;
  FLSH_FLASH(s.data(), &zero, &zero, &zero, &zero, &kind, &code, &phase, &maxit, &tol, &T, &P, &test, &zero, &zero,
             &zero, &zero, nullptr, nullptr, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s[2 + 4], 1.0);
  const double hv = 0.5 * m.hvap_ideal(0, 330.0) + 0.5 * m.hvap_ideal(1, 330.0);
  EXPECT_NEAR(s[2 + 3] * s[2 + 8], hv, 1e-9 * std::fabs(hv));
  std::vector<Real> r = stream({1.0, -1e-17}, 330.0, 101325.0);
  EXPECT_EQ(call(r, 3, 101325.0, 0.0), 0);
  EXPECT_NEAR(r[2 + 1], benzene().tb, 1e-6);
}
