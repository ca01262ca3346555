// Mass-transfer correlations of packings and trays: their values against the published
// correlations in the authors' own form, their twins against central differences, and the
// replacements and failures a solver must see.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "engine/sizing/raschig.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/param_name.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/mtc_fixture.h"

using namespace kdx;
using kdx::test::MtcArgs;

namespace {

constexpr Real g = 9.81;

class Mtc : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

// Onda, Takeuchi & Okumoto (1968), as printed: wetted area
// aw/a = 1 - exp(-1.45 (sc/s)^0.75 ReL^0.1 FrL^-0.05 WeL^0.2), liquid
// kL (rhoL/(muL g))^1/3 = 0.0051 (L'/(aw muL))^2/3 ScL^-1/2 (a dp)^0.4 and vapour
// kG = 5.23 a DG (V'/(a muG))^0.7 ScG^1/3 (a dp)^-2, with L', V' the superficial mass fluxes.
TEST_F(Mtc, OndaAgreesWithTheAuthorsForm) {
  const MtcArgs a = MtcArgs::packing(1);
  const auto& x = a.x;
  const Real rhol = x[test::AMWL] * x[test::RHOML], rhov = x[test::AMWV] * x[test::RHOMV];
  const Real lmass = x[test::FLOWL] * x[test::AMWL] / x[test::ACOL], vmass = x[test::FLOWV] * x[test::AMWV] / x[test::ACOL];
  const Real at = a.pkarea, mul = x[test::VISCL], muv = x[test::VISCV], sig = x[test::SIGMA];
  const Real aw = at * (1.0 - std::exp(-1.45 * std::pow(a.sigc / sig, 0.75) * std::pow(lmass / (at * mul), 0.1) *
                                       std::pow(lmass * lmass * at / (rhol * rhol * g), -0.05) *
                                       std::pow(lmass * lmass / (rhol * sig * at), 0.2)));
  const Real dl = 2.0e-9, dv = 1.5e-5;
  const Real kl = 0.0051 * std::pow(lmass / (aw * mul), 2.0 / 3.0) * std::pow(mul / (rhol * dl), -0.5) *
                  std::pow(at * a.dnom, 0.4) * std::pow(rhol / (mul * g), -1.0 / 3.0);
  const Real kv = 5.23 * at * dv * std::pow(vmass / (at * muv), 0.7) * std::pow(muv / (rhov * dv), 1.0 / 3.0) *
                  std::pow(at * a.dnom, -2.0);
  const Real vol = x[test::ACOL] * x[test::HSEG];
  const auto l = a.plain(false), v = a.plain(true);
  // The stored exponents are 8-digit decimals, hence the tolerance.
  EXPECT_NEAR(l.k * std::pow(dl, l.n) / (kl * aw * vol * x[test::RHOML]), 1.0, 1e-6);
  EXPECT_NEAR(v.k * std::pow(dv, v.n) / (kv * aw * vol * x[test::RHOMV]), 1.0, 1e-6);
  EXPECT_GT(aw / at, 0.2);  // an ordinary wetted fraction, not a degenerate one
  EXPECT_LT(aw / at, 1.0);
}

// Billet & Schultes (1993), as printed: kL = CL (rhoL g/muL)^1/6 (DL/dh)^1/2 (uL/a)^1/3 and
// kV = CV (eps - hL)^-1/2 (a/dh)^1/2 DV (uV rhoV/(a muV))^3/4 ScV^1/3,
// hL = (12 muL uL a^2/(rhoL g))^1/3, both on the given area when the area flag is set.
TEST_F(Mtc, BilletSchultesAgreesWithTheAuthorsForm) {
  MtcArgs a = MtcArgs::packing(3);
  a.larea = -1;
  const auto& x = a.x;
  const Real rhol = x[test::AMWL] * x[test::RHOML], rhov = x[test::AMWV] * x[test::RHOMV];
  const Real ul = x[test::FLOWL] / x[test::ACOL] / x[test::RHOML], uv = x[test::FLOWV] / x[test::ACOL] / x[test::RHOMV];
  const Real at = a.pkarea, dh = 4 * a.eps / at, cl = a.pkdata[3], cv = a.pkdata[4];
  const Real dl = 2.0e-9, dv = 1.5e-5;
  const Real hl = std::cbrt(12.0 * x[test::VISCL] * ul * at * at / (rhol * g));
  const Real kl = cl * std::pow(rhol * g / x[test::VISCL], 1.0 / 6.0) * std::sqrt(dl / dh) * std::cbrt(ul / at);
  const Real kv = cv / std::sqrt(a.eps - hl) * std::sqrt(at / dh) * dv *
                  std::pow(uv * rhov / (at * x[test::VISCV]), 0.75) * std::cbrt(x[test::VISCV] / (rhov * dv));
  const Real vol = x[test::ACOL] * x[test::HSEG], ae = x[test::AINT];
  const auto l = a.plain(false), v = a.plain(true);
  EXPECT_NEAR(l.k * std::pow(dl, l.n) / (kl * ae * vol * x[test::RHOML]), 1.0, 1e-6);
  EXPECT_NEAR(v.k * std::pow(dv, v.n) / (kv * ae * vol * x[test::RHOMV]), 1.0, 1e-6);
}

// Billet & Schultes (1999) on the sizing library's hold-up h, area ratio aPh/a and flooding
// velocity: kL = CL 12^1/6 (uL/h)^1/2 (DL/dh)^1/2, kV = CV (eps - h)^-1/2 (a/dh)^1/2 DV ReV^3/4
// ScV^1/3, both on aPh whatever the area flag says; RASCHIG is the same model.
TEST_F(Mtc, Billet99AgreesWithTheAuthorsForm) {
  for (Int code : {4, 5}) {
    MtcArgs a = MtcArgs::packing(code);
    a.with_loading_constants();
    a.larea = -1;
    const auto& x = a.x;
    Real rhol = x[test::AMWL] * x[test::RHOML], rhov = x[test::AMWV] * x[test::RHOMV];
    Real ul = x[test::FLOWL] / x[test::ACOL] / x[test::RHOML], uv = x[test::FLOWV] / x[test::ACOL] / x[test::RHOMV];
    Real at = a.pkarea, eps = a.eps, dh = 4 * eps / at, cl = a.pkdata[3], cv = a.pkdata[4];
    Real ml = x[test::FLOWL] * x[test::AMWL], mv = x[test::FLOWV] * x[test::AMWV], mul = x[test::VISCL],
         muv = x[test::VISCV], sig = x[test::SIGMA], ql = ul * x[test::ACOL], qv = uv * x[test::ACOL];
    Real fp = ml / mv * std::sqrt(rhov / rhol), cfl = a.pkdata[12], cs = a.pkdata[11], ch = a.pkdata[13];
    Real r1, r2, r3, r4, r5, sw = 0.072, h, ar, h3;
    Int var = code == 5 ? 1 : 0;
    TPSR_RASCHFS(&ml, &mv, &ql, &qv, &rhol, &rhov, &mul, &muv, &fp, &eps, &at, &cfl, &cs, &r1, &r2, &r3, &var, &r4, &r5);
    TPSR_RASCHHA(&ml, &mv, &ul, &rhol, &rhov, &mul, &at, &eps, &ch, &uv, &r3, &r1, &r2, &sig, &sw, &h, &ar, &h3);
    ASSERT_TRUE(h > 0.01 && h < 0.2 && ar > 0.1 && ar < 3.0) << h << " " << ar;
    EXPECT_NEAR(h3, ul / h, 1e-12);
    const Real dl = 2.0e-9, dv = 1.5e-5;
    const Real kl = cl * std::pow(12.0, 1.0 / 6.0) * std::sqrt(ul / h) * std::sqrt(dl / dh);
    const Real kv = cv / std::sqrt(eps - h) * std::sqrt(at / dh) * dv * std::pow(uv * rhov / (at * muv), 0.75) *
                    std::cbrt(muv / (rhov * dv));
    const Real vol = x[test::ACOL] * x[test::HSEG], ae = ar * at;
    const auto l = a.plain(false), v = a.plain(true);
    EXPECT_NEAR(l.k * std::pow(dl, l.n) / (kl * ae * vol * x[test::RHOML]), 1.0, 1e-6) << code;
    EXPECT_NEAR(v.k * std::pow(dv, v.n) / (kv * ae * vol * x[test::RHOMV]), 1.0, 1e-6) << code;
  }
}

// AIChE Bubble-Tray Manual (1958) in SI: NG = (0.776 + 4.57 hw - 0.238 F + 104.8 QL/lw)/ScV^0.5
// and NL = 19700 DL^0.5 (0.4 F + 0.17) tL with tL = hL Ab/QL; the factor times D^n is the number
// of transfer units times the phase's molar flow. hL is Bennett's clear-liquid height.
TEST_F(Mtc, AicheTransferUnitsAgreeWithTheManual) {
  const MtcArgs a = MtcArgs::tray(1);
  const auto& x = a.x;
  const Real rhol = x[test::AMWL] * x[test::RHOML], rhov = x[test::AMWV] * x[test::RHOMV];
  const Real ql = x[test::FLOWL] / x[test::RHOML], uvb = x[test::FLOWV] / x[test::RHOMV] / x[test::AACT];
  const Real f = uvb * std::sqrt(rhov), hw = a.hweir, lw = x[test::WLEN];
  const Real dl = 2.0e-9, dv = 1.5e-5;
  const Real ng = (0.776 + 4.57 * hw - 0.238 * f + 104.8 * ql / lw) / std::sqrt(x[test::VISCV] / (rhov * dv));
  const Real alpha = std::exp(-12.55 * std::pow(uvb * std::sqrt(rhov / (rhol - rhov)), 0.91));
  const Real c = 0.5 + 0.438 * std::exp(-137.8 * hw);
  const Real hl = alpha * (hw + c * std::pow(ql / (lw * alpha), 0.67));
  const Real nl = 19700.0 * std::sqrt(dl) * (0.4 * f + 0.17) * hl * x[test::AACT] / ql;
  const auto l = a.plain(false), v = a.plain(true);
  // Single-precision constants of the stored correlation.
  EXPECT_NEAR(v.k * std::pow(dv, v.n) / (ng * x[test::FLOWV]), 1.0, 1e-6);
  EXPECT_NEAR(l.k * std::pow(dl, l.n) / (nl * x[test::FLOWL]), 1.0, 1e-6);
  EXPECT_GT(ng, 0.5);  // a sieve tray of ordinary loading: about one vapour transfer unit
  EXPECT_LT(ng, 3.0);
}

// Zuiderweg (1982): kV = 0.13/rhoV - 0.065/rhoV^2 (m/s, rhoV in kg/m3) on the area of the area
// correlation, the whole conductance (exponent 0); kL = 0.024 DL^0.25.
TEST_F(Mtc, ZuiderwegAgreesWithThePaper) {
  const MtcArgs a = MtcArgs::tray(22);
  const auto& x = a.x;
  const Real rhov = x[test::AMWV] * x[test::RHOMV];
  const auto v = a.plain(true), l = a.plain(false);
  EXPECT_EQ(v.n, 0.0);
  EXPECT_NEAR(v.k, (0.13 / rhov - 0.065 / (rhov * rhov)) * x[test::AINT] * x[test::AACT] * x[test::RHOMV], 1e-12);
  EXPECT_EQ(l.n, 0.25);
  EXPECT_NEAR(l.k * std::pow(2.0e-9, 0.25), 0.024 * std::pow(2.0e-9, 0.25) * x[test::AINT] * x[test::AACT] * x[test::RHOML],
              1e-12);
}

// The fitted sheet correlation (code 22) of other packing types on a given area:
// Sh = 0.33 ReL (sin theta / sin 45)^4.078 ScL^1/3 on the hydraulic diameter, so that a 45 degree
// sheet leaves the Reynolds term alone to the last digits.
TEST_F(Mtc, FittedSheetsAtFortyFiveDegrees) {
  MtcArgs a = MtcArgs::packing(22);
  a.larea = -1;
  const auto& x = a.x;
  const Real rhol = x[test::AMWL] * x[test::RHOML], ul = x[test::FLOWL] / x[test::ACOL] / x[test::RHOML];
  const Real dh = 4.0 * a.eps / a.pkarea, rel = dh * ul * rhol / x[test::VISCL];
  const Real k = x[test::RHOML] * x[test::ACOL] * x[test::HSEG] * x[test::AINT] * 0.33 * rel *
                 std::pow(x[test::VISCL] / rhol, 0.33333333333) / dh;
  ASSERT_EQ(a.pkdata[11 - 1], 45.0);
  EXPECT_NEAR(a.plain(false).k / k, 1.0, 1e-14);
}

// Every twin against central differences of its plain routine, direction by direction, over the
// table of correlations; the twin's value is the plain routine's.
struct TwinCase {
  std::string label;
  Int isect, icorr;
  bool vapour;
  Int larea = 0, iptype = 2, ilchar = 1, ivelb = 1;
  void (*change)(MtcArgs&) = nullptr;  // moves the point into another branch of the correlation
};

class MtcTwin : public ::testing::TestWithParam<TwinCase> {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

// The twin's value is the plain routine's and its gradient the central differences of the plain
// routine in every active argument; nothing is written beyond the live directions.
void mtc_twin_matches_differences(const MtcArgs& a, bool vapour) {
  const auto base = a.plain(vapour);
  ASSERT_TRUE(std::isfinite(base.k)) << test::message_text();
  EXPECT_GT(base.k, 0.0);
  std::vector<Real> gk;
  MtcArgs t = a;
  const auto tw = t.twin(vapour, test::NACTIVE, gk);
  EXPECT_EQ(tw.k, base.k);
  EXPECT_EQ(tw.n, base.n);
  for (int k = 0; k < test::NACTIVE; ++k) {
    MtcArgs up = a, dn = a;
    const Real h = 1e-6 * (a.x[k] != 0.0 ? std::fabs(a.x[k]) : 1.0);
    up.x[k] += h, dn.x[k] -= h;
    const Real fd = (up.plain(vapour).k - dn.plain(vapour).k) / (2 * h);
    const Real scale = std::fabs(base.k) / (a.x[k] != 0.0 ? std::fabs(a.x[k]) : 1.0);
    EXPECT_NEAR(gk[k], fd, 1e-5 * scale + 1e-6 * std::fabs(fd)) << "direction " << k;
  }
  EXPECT_EQ(gk[test::NACTIVE], -7.0);
}

TEST_P(MtcTwin, MatchesCentralDifferences) {
  const TwinCase& c = GetParam();
  MtcArgs a = c.isect == 1 ? MtcArgs::packing(c.icorr) : MtcArgs::tray(c.icorr);
  a.larea = c.larea, a.iptype = c.iptype, a.ilchar = c.ilchar, a.ivelb = c.ivelb;
  if (c.isect == 1 && (c.icorr == 4 || c.icorr == 5)) a.with_loading_constants();
  if (c.change != nullptr) c.change(a);
  mtc_twin_matches_differences(a, c.vapour);
  for (int w = 1; w <= 28; ++w) EXPECT_EQ(VT_CORERR.i(w), 0) << "word " << w;  // ordinary conditions
}

const TwinCase kTwinCases[] = {
    {"packing ONDA-68 liquid", 1, 1, false},           {"packing ONDA-68 vapour", 1, 1, true},
    {"packing BRAVO-FAIR-82 liquid", 1, 2, false},     {"packing BRAVO-FAIR-82 vapour", 1, 2, true},
    {"packing ONDA-68 given area", 1, 1, false, -1},   {"packing BILLET-93 liquid", 1, 3, false},
    {"packing BILLET-93 vapour", 1, 3, true},          {"packing BILLET-93 vapour given area", 1, 3, true, -1},
    {"packing RASCHIG liquid", 1, 4, false},           {"packing RASCHIG vapour", 1, 4, true},
    {"packing BILLET-99 liquid", 1, 5, false},         {"packing BILLET-99 vapour", 1, 5, true},
    {"packing BILLET-99 vapour given area", 1, 5, true, -1},
    {"packing BRF-85 liquid", 1, 11, false},           {"packing BRF-85 vapour", 1, 11, true},
    {"packing BRF-92 liquid", 1, 12, false},           {"packing BRF-92 vapour", 1, 12, true},
    {"packing BRF-92 vapour given area", 1, 12, true, -1},
    {"packing fitted 20 liquid", 1, 20, false},        {"packing fitted 20 vapour", 1, 20, true},
    {"packing fitted 21 liquid", 1, 21, false},        {"packing fitted 21 vapour", 1, 21, true},
    {"packing fitted 22 liquid", 1, 22, false},        {"packing fitted 22 vapour", 1, 22, true},
    {"packing fitted 22 type 200 liquid", 1, 22, false, 0, 200},
    {"packing fitted 22 type 200 vapour", 1, 22, true, 0, 200},
    {"packing generalized liquid", 1, 99, false},      {"packing generalized vapour", 1, 99, true},
    {"packing generalized diameter", 1, 99, true, 0, 2, 3},
    {"tray AICHE-58 liquid", 2, 1, false},             {"tray AICHE-58 vapour", 2, 1, true},
    {"tray HUGHMARK-71 liquid", 2, 2, false},          {"tray HUGHMARK-71 vapour", 2, 2, true},
    {"tray SCHEFFE-87 liquid", 2, 11, false},          {"tray SCHEFFE-87 vapour", 2, 11, true},
    {"tray CHAN-FAIR-84 liquid", 2, 21, false},        {"tray CHAN-FAIR-84 vapour", 2, 21, true},
    {"tray ZUIDERWEG-82 liquid", 2, 22, false},        {"tray ZUIDERWEG-82 vapour", 2, 22, true},
    {"tray CHENCHUANG93 liquid", 2, 23, false},        {"tray CHENCHUANG93 vapour", 2, 23, true},
    {"tray code 91 liquid", 2, 91, false},             {"tray code 91 vapour", 2, 91, true},
    {"tray code 92 liquid", 2, 92, false},             {"tray code 92 vapour", 2, 92, true},
    {"tray generalized liquid", 2, 99, false},         {"tray generalized vapour", 2, 99, true},
    {"tray generalized weir flow", 2, 99, false, 0, 2, 2, 2},
    {"tray generalized diameter", 2, 99, true, 0, 2, 3, 1},
    {"tray generalized unit length", 2, 99, false, 0, 2, 4, 1},
    {"packing generalized equivalent diameter", 1, 99, false, 0, 2, 2},
    // The other side of each switch on the stage's data: packings under 15 mm, a surface
    // tension above Billet's 0.03 N/m floor and above the BRF-92 contact-angle threshold, a
    // wettable packing material, the given area of BRF-85.
    {"packing ONDA-68 vapour small packing", 1, 1, true, 0, 2, 1, 1, [](MtcArgs& a) { a.dnom = 0.01; }},
    {"packing BILLET-93 liquid above the tension floor", 1, 3, false, 0, 2, 1, 1,
     [](MtcArgs& a) { a.x[test::SIGMA] = 0.05; }},
    {"packing BILLET-93 vapour above the tension floor", 1, 3, true, 0, 2, 1, 1,
     [](MtcArgs& a) { a.x[test::SIGMA] = 0.05; }},
    {"packing BRF-92 liquid above the angle threshold", 1, 12, false, 0, 2, 1, 1,
     [](MtcArgs& a) { a.x[test::SIGMA] = 0.06; }},
    {"packing BRF-92 vapour above the angle threshold", 1, 12, true, 0, 2, 1, 1,
     [](MtcArgs& a) { a.x[test::SIGMA] = 0.06; }},
    {"packing fitted 21 wettable material", 1, 21, true, 0, 2, 1, 1, [](MtcArgs& a) { a.sigc = 0.07; }},
    {"packing BRF-85 vapour given area", 1, 11, true, -1},
};
INSTANTIATE_TEST_SUITE_P(All, MtcTwin, ::testing::ValuesIn(kTwinCases),
                         [](const auto& info) { return test::test_name(info.param.label); });

// The code 92 vapour side is Chan & Fair's, the same as code 21.
TEST_F(Mtc, Code92VapourIsChanFair) {
  EXPECT_EQ(MtcArgs::tray(92).plain(true).k, MtcArgs::tray(21).plain(true).k);
  EXPECT_EQ(MtcArgs::tray(92).plain(false).k, MtcArgs::tray(91).plain(false).k);
}

// Replacements of infeasible intermediates: the value stays finite and positive and the event is
// counted in its own word, for the plain routine and its twin alike.
struct ResetCase {
  std::string label;
  Int isect, icorr;
  bool vapour;
  int word;
  void (*change)(MtcArgs&);
};

class MtcReset : public ::testing::TestWithParam<ResetCase> {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

TEST_P(MtcReset, IsCountedAndStaysPositive) {
  const ResetCase& c = GetParam();
  MtcArgs a = c.isect == 1 ? MtcArgs::packing(c.icorr) : MtcArgs::tray(c.icorr);
  c.change(a);
  const auto o = a.plain(c.vapour);
  EXPECT_TRUE(std::isfinite(o.k) && o.k > 0.0) << o.k << "\n" << test::message_text();
  EXPECT_EQ(VT_CORERR.i(c.word), -1);
  std::vector<Real> gk;
  const auto t = a.twin(c.vapour, 3, gk);
  EXPECT_EQ(t.k, o.k);
  EXPECT_EQ(VT_CORERR.i(c.word), -2);
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), 0);
  // On the replaced branch the twin still differentiates what the plain routine computes: a
  // constant replacement contributes nothing, an expression its own slope.
  mtc_twin_matches_differences(a, c.vapour);
}

const ResetCase kResetCases[] = {
    // A vapour denser than 0.9 of the liquid: a near-critical tray.
    {"AICHE-58 vapour density", 2, 1, false, corerr::AICHE_RHOV, [](MtcArgs& a) { a.x[test::RHOMV] = 16.0; }},
    {"CHAN-FAIR-84 liquid vapour density", 2, 21, false, corerr::CHANL_RHOV,
     [](MtcArgs& a) { a.x[test::RHOMV] = 16.0; }},
    // Hughmark's bracket -44 + ... at a trickle of liquid and vapour.
    {"HUGHMARK-71 bracket", 2, 2, false, corerr::HUGHMARK_TERM,
     [](MtcArgs& a) { a.x[test::FLOWL] = 1e-10, a.x[test::FLOWV] = 1e-10; }},
    // Beyond flooding the factor 10300 - 8670 f falls below 1030.
    {"CHAN-FAIR-84 flooding", 2, 21, true, corerr::CHANV_FLOOD, [](MtcArgs& a) { a.x[test::FLOWV] = 0.25; }},
    // rhoV = 0.5 kg/m3: 0.13/0.5 - 0.065/0.25 = 0.
    {"ZUIDERWEG-82 floor", 2, 22, true, corerr::ZUID_KV, [](MtcArgs& a) { a.x[test::AMWV] = 10.0; }},
    // A liquid load that fills the bed: Billet's holdup above the void fraction.
    {"BILLET-93 flooded bed", 1, 3, true, corerr::BILLET_HOLDUP, [](MtcArgs& a) { a.x[test::VISCL] = 50.0; }},
    // F of 6 Pa^0.5 drives the transfer-unit brackets below zero.
    {"AICHE-58 vapour bracket", 2, 1, true, corerr::TU_FLOOR,
     [](MtcArgs& a) { a.x[test::FLOWV] = 0.12, a.hweir = 0.01; }},
    {"code 91 vapour bracket", 2, 91, true, corerr::TU_FLOOR, [](MtcArgs& a) { a.x[test::FLOWV] = 0.12, a.hweir = 0.01; }},
    {"code 91 liquid height", 2, 91, false, corerr::TU_FLOOR, [](MtcArgs& a) { a.x[test::FLOWV] = 0.12, a.hweir = 0.01; }},
    // Bennett's froth density at 1 (a vapour trickle: the exponent rounds to 0) and at the
    // floor (a vapour velocity of 100 m/s on the bubbling area).
    {"AICHE-58 froth density at one", 2, 1, false, corerr::AICHE_ALPHA_HI, [](MtcArgs& a) { a.x[test::FLOWV] = 1e-20; }},
    {"AICHE-58 froth density floor", 2, 1, false, corerr::AICHE_ALPHA_LO, [](MtcArgs& a) { a.x[test::FLOWV] = 3.0; }},
    {"CHAN-FAIR-84 liquid froth density floor", 2, 21, false, corerr::CHANL_ALPHA_LO,
     [](MtcArgs& a) { a.x[test::FLOWV] = 3.0; }},
    {"CHAN-FAIR-84 vapour froth density at one", 2, 21, true, corerr::CHANV_ALPHA_HI,
     [](MtcArgs& a) { a.x[test::FLOWV] = 1e-20; }},
    {"CHAN-FAIR-84 vapour froth density floor", 2, 21, true, corerr::CHANV_ALPHA_LO,
     [](MtcArgs& a) { a.x[test::FLOWV] = 3.0; }},
    // BRF-92 beyond its loading range: the holdup iteration does not settle, or settles only on
    // the mirror root past the pole of its pressure-drop relation (a holdup near 0.94); both
    // take the reset holdup.
    {"BRF-92 vapour holdup not converged", 1, 12, true, corerr::BRF92V_HOLDUP,
     [](MtcArgs& a) { a.x[test::FLOWL] = 0.2, a.x[test::FLOWV] = 0.05; }},
    {"BRF-92 vapour flooded root", 1, 12, true, corerr::BRF92V_HOLDUP,
     [](MtcArgs& a) { a.x[test::FLOWL] = 5.0, a.x[test::FLOWV] = 0.01; }},
    // RASCHIG hold-up past the void fraction: held at 0.75 of it.
    {"RASCHIG vapour flooded bed", 1, 4, true, corerr::RASCHIG_HOLDUP,
     [](MtcArgs& a) { a.with_loading_constants(), a.x[test::VISCL] = 0.01, a.x[test::FLOWL] = 1.0; }},
};
INSTANTIATE_TEST_SUITE_P(All, MtcReset, ::testing::ValuesIn(kResetCases),
                         [](const auto& info) { return test::test_name(info.param.label); });

// What cannot give a coefficient gives NaN, a message and a count, never a stale or invented
// number: unknown codes and section kinds, the Raschig codes this engine has no routines for,
// degenerate geometry and properties, out-of-range options, too many directions.
struct FailCase {
  std::string label;
  Int isect, icorr;
  void (*change)(MtcArgs&);
};

class MtcFail : public ::testing::TestWithParam<FailCase> {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

TEST_P(MtcFail, GivesNaNAndACount) {
  const FailCase& c = GetParam();
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;  // warnings through
  MtcArgs a = c.isect == 1 ? MtcArgs::packing(c.icorr) : MtcArgs::tray(c.icorr);
  a.isect = c.isect;
  c.change(a);
  for (bool vapour : {false, true}) {
    const auto o = a.plain(vapour);
    EXPECT_TRUE(std::isnan(o.k) && std::isnan(o.n));
    std::vector<Real> gk;
    const auto t = a.twin(vapour, 2, gk);
    EXPECT_TRUE(std::isnan(t.k));
    EXPECT_TRUE(std::isnan(gk[0]));
  }
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), -4);
  EXPECT_NE(test::message_text().find("2901"), std::string::npos);
}

const FailCase kFailCases[] = {
    {"unknown packing code", 1, 13, [](MtcArgs&) {}},
    {"unknown tray code", 2, 3, [](MtcArgs&) {}},
    {"unknown section kind", 3, 1, [](MtcArgs&) {}},
    {"RASCHIG without its constants", 1, 4, [](MtcArgs&) {}},
    {"zero column area", 1, 1, [](MtcArgs& a) { a.x[test::ACOL] = 0.0; }},
    {"zero void fraction", 1, 3, [](MtcArgs& a) { a.eps = 0.0; }},
    {"zero liquid viscosity", 1, 12, [](MtcArgs& a) { a.x[test::VISCL] = 0.0; }},
    {"zero weir height", 2, 1, [](MtcArgs& a) { a.hweir = 0.0; }},
    {"zero bubbling area", 2, 11, [](MtcArgs& a) { a.x[test::AACT] = 0.0; }},
    {"NaN surface tension", 2, 21, [](MtcArgs& a) { a.x[test::SIGMA] = std::nan(""); }},
    {"zero corrugation side", 1, 11, [](MtcArgs& a) { a.pkdata[6] = 0.0; }},
    {"packing length option 5", 1, 99, [](MtcArgs& a) { a.ilchar = 5; }},
    {"tray velocity option 0", 2, 99, [](MtcArgs& a) { a.ivelb = 0; }},
};
INSTANTIATE_TEST_SUITE_P(All, MtcFail, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return test::test_name(info.param.label); });

// A failure's reason reaches the user whole: long texts go on over several lines of the message
// width instead of being cut.
TEST_F(Mtc, FailureTextIsNotCut) {
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;  // warnings through
  MtcArgs a = MtcArgs::packing(5);
  EXPECT_TRUE(std::isnan(a.plain(false).k));
  a.icorr = 1;
  a.x[test::VISCV] = -1.0;
  EXPECT_TRUE(std::isnan(a.plain(true).k));
  const std::string text = test::message_text();
  EXPECT_NE(text.find("CHOOSE ANOTHER CORRELATION."), std::string::npos) << text;
  // BILLET-99 says which of its packing constants no input carries.
  EXPECT_NE(text.find("BILLET-99 MASS TRANSFER"), std::string::npos) << text;
  EXPECT_NE(text.find("(CS, CFL, CH)"), std::string::npos) << text;
  EXPECT_NE(text.find("DENSITY OR SURFACE TENSION IS NOT\n      POSITIVE; NO TRANSFER COEFFICIENT."), std::string::npos) << text;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

// More directions than a twin carries is a failure of that call, not an exit of the process;
// exactly 100 is served.
TEST_F(Mtc, TwinDirectionLimit) {
  MtcArgs a = MtcArgs::packing(1);
  std::vector<Real> gk;
  EXPECT_TRUE(std::isnan(a.twin(false, 101, gk).k));
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), -1);
  EXPECT_EQ(a.twin(false, 100, gk).k, a.plain(false).k);
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), -1);
  // No direction: the value alone, the derivative array untouched.
  EXPECT_EQ(a.twin(true, 0, gk).k, a.plain(true).k);
  EXPECT_EQ(gk[0], -7.0);
}

}  // namespace
