// The tray and sheet-packing mass-transfer correlations against their published forms in the
// authors' own units and film pictures: the SI constants of the code must reproduce the
// printed constants after the unit conversion, and the sheet packings' coefficients must rest
// on the hydraulic state their papers define. The reference values are computed here from the
// published equations, never from the code's constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/dms/dms.h"
#include "engine/sizing/csbfld.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/param_name.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/mtc_fixture.h"

namespace {

using kdx::Int;
using kdx::Real;
using kdx::test::MtcArgs;
namespace ta = kdx::test;

// Exact unit factors (NIST SP 811).
constexpr Real kMtcuInch = 0.0254, kMtcuFoot = 0.3048;
constexpr Real kMtcuLbFt3 = 16.01846337;                        // kg/m3
constexpr Real kMtcuGpmPerFt = 3.785411784e-3 / 60.0 / kMtcuFoot;  // m3/s per m of weir
const Real kMtcuFFactor = kMtcuFoot * std::sqrt(kMtcuLbFt3);   // (m/s)(kg/m3)^0.5 per ft/s (lb/ft3)^0.5
constexpr Real kMtcuFt2PerH = kMtcuFoot * kMtcuFoot / 3600.0;    // m2/s
constexpr Real kMtcuDl = 2.0e-9, kMtcuDv = 1.5e-5;                // binary diffusivities, m2/s

// The tray quantities every published form starts from, in SI.
struct MtcuTray {
  Real rhol, rhov, uvb, f, q, qlw, hw, ab, lw, z;
  explicit MtcuTray(const MtcArgs& a) {
    const auto& x = a.x;
    rhol = x[ta::AMWL] * x[ta::RHOML], rhov = x[ta::AMWV] * x[ta::RHOMV];
    ab = x[ta::AACT], lw = x[ta::WLEN], z = x[ta::FPL], hw = a.hweir;
    uvb = x[ta::FLOWV] / x[ta::RHOMV] / ab;
    f = uvb * std::sqrt(rhov);
    q = x[ta::FLOWL] / x[ta::RHOML] / Real(a.npass);
    qlw = q / lw;
  }
  // Bennett, Agrawal & Cook, AIChE J. 29 (1983) 434, in metres.
  Real alpha() const { return std::exp(-12.55 * std::pow(uvb * std::sqrt(rhov / (rhol - rhov)), 0.91)); }
  Real hl_bennett() const {
    const Real al = alpha(), c = 0.5 + 0.438 * std::exp(-137.8 * hw);
    return al * (hw + c * std::pow(qlw / al, 0.67));
  }
};

struct MtcuCase {
  std::string label;
  Int icorr;
  bool vapour;
  // The published number of transfer units of the phase on the fixture's tray.
  std::function<Real(const MtcArgs&)> transfer_units;
  Real tol;  // relative: the code's constants are the printed ones converted and rounded
};

class MtcPublishedUnits : public ::testing::TestWithParam<MtcuCase> {
 protected:
  void SetUp() override {
    kdx::dms::reset();
    ta::reset_records();
  }
};

// K D^n is the phase's molar flow times its number of transfer units.
TEST_P(MtcPublishedUnits, TransferUnitsAgreeWithTheAuthorsUnits) {
  const MtcuCase& c = GetParam();
  const MtcArgs a = MtcArgs::tray(c.icorr);
  const auto o = a.plain(c.vapour);
  ASSERT_TRUE(std::isfinite(o.k)) << ta::message_text();
  const Real d = c.vapour ? kMtcuDv : kMtcuDl;
  const Real flow = c.vapour ? a.x[ta::FLOWV] : a.x[ta::FLOWL];
  const Real n = c.transfer_units(a);
  // An ordinary sieve tray: one to a few transfer units a phase (the fixture's long liquid
  // residence, 12 s, gives the liquid the most).
  EXPECT_GT(n, 0.3);
  EXPECT_LT(n, 10.0);
  EXPECT_NEAR(o.k * std::pow(d, o.n) / (flow * n), 1.0, c.tol) << "published N = " << n;
}

// AIChE Bubble-Tray Design Manual (1958), vapour side as printed in English units:
// NG = (0.776 + 0.116 W - 0.290 F + 0.0217 L)/ScG^0.5, W the weir height in inches, F the
// F-factor on the bubbling area in ft/s (lb/ft3)^0.5, L the liquid flow in US gal/min per ft of
// weir.
Real mtcu_aiche_vapour(const MtcArgs& a) {
  const MtcuTray t(a);
  const Real w = t.hw / kMtcuInch, f = t.f / kMtcuFFactor, l = t.qlw / kMtcuGpmPerFt;
  const Real sc = a.x[ta::VISCV] / (t.rhov * kMtcuDv);
  return (0.776 + 0.116 * w - 0.290 * f + 0.0217 * l) / std::sqrt(sc);
}

// The same manual, liquid side: NL = (1.065e4 DL)^0.5 (0.26 F + 0.15) tL with DL in ft2/h and
// tL in s, the residence time on Gerster's clear liquid hL = 1.65 + 0.19 W + 0.020 L - 0.65 F
// (inches) over the flow path Z: tL = hL Z lw / Q.
Real mtcu_aiche_liquid(const MtcArgs& a) {
  const MtcuTray t(a);
  const Real w = t.hw / kMtcuInch, f = t.f / kMtcuFFactor, l = t.qlw / kMtcuGpmPerFt;
  const Real hl = (1.65 + 0.19 * w + 0.020 * l - 0.65 * f) * kMtcuInch;
  const Real tl = hl * t.z / t.qlw;
  return std::sqrt(1.065e4 * kMtcuDl / kMtcuFt2PerH) * (0.26 * f + 0.15) * tl;
}

// Chan & Fair, Ind. Eng. Chem. Process Des. Dev. 23 (1984) 814, vapour side:
// kG a = 316 DG^0.5 (1030 f - 867 f^2)/hL^0.5 in s^-1 with DG in m2/s and hL in mm, f the
// fraction of the flooding velocity, over the vapour residence time in the froth
// tG = (1 - alpha) hL/(alpha uB), the froth from Bennett et al.
Real mtcu_chan_fair_vapour(const MtcArgs& a) {
  const MtcuTray t(a);
  Real d1 = a.fldat1, sig = a.x[ta::SIGMA], d4 = a.fldat2, sp = a.fldat3, fh = a.fhole;
  // Flow parameter (L/G)(rhoV/rhoL)^0.5 of the mass flows, from the volumetric ones.
  Real fp = t.q * Real(a.npass) / (t.uvb * t.ab) * std::sqrt(t.rhol / t.rhov);
  const Real cf = TPSR_CSBFLD(&d1, &sig, &fp, &d4, &sp, &fh);
  const Real ff = t.uvb / (cf * std::sqrt((t.rhol - t.rhov) / t.rhov));
  const Real hl = t.hl_bennett(), al = t.alpha();
  const Real kga = 316.0 * std::sqrt(kMtcuDv) * (1030.0 * ff - 867.0 * ff * ff) / std::sqrt(hl * 1000.0);
  return kga * (1.0 - al) * hl / (al * t.uvb);
}

// The liquid side Chan & Fair took over from Foss & Gerster: kL a = 78.8 DL^0.5 (F + 0.425) in
// s^-1 with DL in cm2/s and F in SI, over the liquid residence time hL Ab/QL on Bennett's clear
// liquid (both AICHE-58 and CHAN-FAIR-84 carry it).
Real mtcu_foss_gerster_liquid(const MtcArgs& a) {
  const MtcuTray t(a);
  const Real kla = 78.8 * std::sqrt(kMtcuDl * 1.0e4) * (t.f + 0.425);
  return kla * t.hl_bennett() * t.ab / (t.q * Real(a.npass));
}

const MtcuCase kMtcuCases[] = {
    // 4.57, 104.8 and 0.238 are the converted constants to three figures.
    {"AICHE-58 vapour", 1, true, mtcu_aiche_vapour, 2e-3},
    {"code 91 vapour", 91, true, mtcu_aiche_vapour, 3e-4},
    // The stored clear-liquid slope 0.0135 is Gerster's 0.65 in per F-factor converted to three
    // figures (0.013534): 1.1e-3 of the clear liquid at F = 1.25; 0.9998 takes 2e-4 back.
    {"code 91 liquid", 91, false, mtcu_aiche_liquid, 1.5e-3},
    {"code 92 liquid", 92, false, mtcu_aiche_liquid, 1.5e-3},
    // 316/1000^0.5 is 9.993; the stored form takes 10.
    {"CHAN-FAIR-84 vapour", 21, true, mtcu_chan_fair_vapour, 1e-3},
    {"code 92 vapour", 92, true, mtcu_chan_fair_vapour, 1e-3},
    {"CHAN-FAIR-84 liquid", 21, false, mtcu_foss_gerster_liquid, 1e-6},
    {"AICHE-58 liquid", 1, false, mtcu_foss_gerster_liquid, 1e-6},
};
INSTANTIATE_TEST_SUITE_P(All, MtcPublishedUnits, ::testing::ValuesIn(kMtcuCases),
                         [](const auto& info) { return ta::test_name(info.param.label); });

class MtcSheetFilms : public ::testing::Test {
 protected:
  void SetUp() override {
    kdx::dms::reset();
    ta::reset_records();
  }
};

// Rocha, Bravo & Fair, Ind. Eng. Chem. Res. 32 (1993) 641 and 35 (1996) 1660: the holdup behind
// the liquid coefficient must satisfy the paper's pair, hL = (4 Ft/S)^2/3 (3 muL uL/(rhoL eps
// sin theta geff))^1/3 with geff = g (1 - rhoV/rhoL)(1 - dP/dPflood), dPflood = 1025 Pa/m, and
// dP = dPdry/(1 - (0.614 + 71.35 S) hL)^5; the vapour coefficient kG = 0.054 (DG/S) ReG^0.8
// ScG^1/3 on the same holdup's effective velocities.
TEST_F(MtcSheetFilms, BrfHoldupSatisfiesThePapersHydraulics) {
  MtcArgs a = MtcArgs::packing(12);
  a.larea = -1;  // the given area, so the coefficients show the holdup alone
  const auto& x = a.x;
  const Real rhol = x[ta::AMWL] * x[ta::RHOML], rhov = x[ta::AMWV] * x[ta::RHOMV];
  const Real ul = x[ta::FLOWL] / x[ta::ACOL] / x[ta::RHOML], uv = x[ta::FLOWV] / x[ta::ACOL] / x[ta::RHOMV];
  const Real s = a.pkdata[6], eps = a.eps, c10 = a.pkdata[9], sth = std::sin(a.pkdata[10] * M_PI / 180.0);
  const Real vol = x[ta::ACOL] * x[ta::HSEG], ai = x[ta::AINT], g = 9.81;
  const auto l = a.plain(false), v = a.plain(true);
  ASSERT_TRUE(std::isfinite(l.k) && std::isfinite(v.k)) << ta::message_text();
  EXPECT_EQ(VT_CORERR.i(kdx::corerr::BRF92V_HOLDUP), 0);
  // kL = 2 (DL uLe/(pi S C))^1/2 with uLe = uL/(eps hL sin theta): the holdup it was built on.
  const Real kl = l.k * std::pow(kMtcuDl, l.n) / (x[ta::RHOML] * ai * vol);
  const Real ule = M_PI * s * c10 * std::pow(kl / 2.0, 2) / kMtcuDl;
  const Real hl = ul / (eps * sth * ule);
  EXPECT_GT(hl, 0.005);  // a few per cent of the bed, as the paper's measured holdups
  EXPECT_LT(hl, 0.2);
  // Ft with cos gamma = 0.9 (surface tension below 0.055 N/m).
  const Real sig = x[ta::SIGMA], mul = x[ta::VISCL];
  const Real wefr = (rhol * ul * ul * s / sig) * (ul * ul / (s * g)), rel = rhol * ul * s / mul;
  const Real ft = 29.12 * std::pow(wefr, 0.15) * std::pow(s, 0.359) /
                  (std::pow(rel, 0.2) * std::pow(eps, 0.6) * (1.0 - 0.93 * 0.9) * std::pow(sth, 0.3));
  const Real muv = x[ta::VISCV];
  const Real dpdry = 0.177 * rhov * uv * uv / (s * eps * eps * sth * sth) + 88.774 * muv * uv / (s * s * eps * sth);
  const Real dp = dpdry / std::pow(1.0 - (0.614 + 71.35 * s) * hl, 5.0);
  const Real geff = g * (1.0 - rhov / rhol) * (1.0 - dp / 1025.0);
  const Real hl_paper = std::pow(4.0 * ft / s, 2.0 / 3.0) * std::cbrt(3.0 * mul * ul / (rhol * eps * sth * geff));
  EXPECT_NEAR(hl / hl_paper, 1.0, 1e-6);
  // The vapour side on the same holdup.
  const Real uge = uv / (eps * (1.0 - hl) * sth);
  const Real rev = s * rhov * (uge + ule) / muv, scv = muv / (rhov * kMtcuDv);
  const Real kv = 0.054 * kMtcuDv / s * std::pow(rev, 0.8) * std::cbrt(scv);
  EXPECT_NEAR(v.k * std::pow(kMtcuDv, v.n) / (kv * ai * vol * x[ta::RHOMV]), 1.0, 1e-6);
}

// Bravo, Rocha & Fair, Hydrocarbon Processing 64(1) (1985) 91: kL = 2 (DL uLe/(pi S))^1/2 on the
// whole packing area, uLe the surface velocity of Nusselt's falling film, 1.5 times its mean
// velocity Gamma/(rhoL delta) with delta = (3 muL Gamma/(rhoL^2 g))^1/3; and kG = 0.0338
// (DG/deq) ReG^0.8 ScG^0.333 with deq = B h (1/(B + 2S) + 1/(2S)) and ReG on uGe + uLe,
// uGe = uG/(eps sin theta).
TEST_F(MtcSheetFilms, Brf85RestsOnTheFallingFilm) {
  const MtcArgs a = MtcArgs::packing(11);
  const auto& x = a.x;
  const Real rhol = x[ta::AMWL] * x[ta::RHOML], rhov = x[ta::AMWV] * x[ta::RHOMV];
  const Real ul = x[ta::FLOWL] / x[ta::ACOL] / x[ta::RHOML], uv = x[ta::FLOWV] / x[ta::ACOL] / x[ta::RHOMV];
  const Real b = a.pkdata[5], s = a.pkdata[6], h = a.pkdata[7], eps = a.eps;
  const Real sth = std::sin(a.pkdata[10] * M_PI / 180.0), g = 9.81;
  const Real vol = x[ta::ACOL] * x[ta::HSEG], at = a.pkarea;
  // Liquid mass flow per unit wetted perimeter: (4S + B)/(B h) of perimeter per unit section.
  const Real gam = rhol * ul * b * h / (4.0 * s + b);
  const Real delta = std::cbrt(3.0 * x[ta::VISCL] * gam / (rhol * rhol * g));
  const Real ule = 1.5 * gam / (rhol * delta);
  const Real kl = 2.0 * std::sqrt(kMtcuDl * ule / (M_PI * s));
  const auto l = a.plain(false), v = a.plain(true);
  EXPECT_NEAR(l.k * std::pow(kMtcuDl, l.n) / (kl * at * vol * x[ta::RHOML]), 1.0, 1e-6);
  const Real deq = b * h * (1.0 / (b + 2.0 * s) + 1.0 / (2.0 * s));
  const Real rev = deq * rhov * (uv / (eps * sth) + ule) / x[ta::VISCV];
  const Real kv = 0.0338 * kMtcuDv / deq * std::pow(rev, 0.8) * std::pow(x[ta::VISCV] / (rhov * kMtcuDv), 0.333);
  // The stored Schmidt exponent is 1/3, the paper's 0.333: 1e-3 of the coefficient at ScG ~ 2.
  EXPECT_NEAR(v.k * std::pow(kMtcuDv, v.n) / (kv * at * vol * x[ta::RHOMV]), 1.0, 2e-3);
  // Film velocities of a few cm/s and a film thinner than a millimetre, as on such sheets.
  EXPECT_GT(ule, 0.01);
  EXPECT_LT(ule, 0.2);
  EXPECT_LT(delta, 1e-3);
}

// Billet & Schultes, Chem. Eng. Technol. 16 (1993) 370, effective area of random packings below
// the loading point: ae/a = 1.5 (a dh)^-0.5 ReL^-0.2 WeL^0.75 FrL^-0.45 with ReL = uL dh rhoL/muL,
// WeL = uL^2 rhoL dh/sigma, FrL = uL^2/(g dh); the correlation was fitted on surface tensions of
// 0.03 N/m and more, and below that takes 0.03 in the Weber number.
TEST_F(MtcSheetFilms, BilletSchultesAreaAsPrinted) {
  for (const Real sig : {0.05, 0.02}) {
    MtcArgs a = MtcArgs::packing(3);
    a.x[ta::SIGMA] = sig;
    const auto& x = a.x;
    const Real rhol = x[ta::AMWL] * x[ta::RHOML], ul = x[ta::FLOWL] / x[ta::ACOL] / x[ta::RHOML];
    const Real at = a.pkarea, dh = 4.0 * a.eps / at, g = 9.81, sw = std::max(sig, 0.03);
    const Real ae = at * 1.5 * std::pow(at * dh, -0.5) * std::pow(ul * dh * rhol / x[ta::VISCL], -0.2) *
                    std::pow(ul * ul * rhol * dh / sw, 0.75) * std::pow(ul * ul / (g * dh), -0.45);
    // The liquid coefficient on the correlation's own area is the one on the given area scaled
    // by the areas' ratio.
    MtcArgs given = a;
    given.larea = -1;
    const Real own = a.plain(false).k, on_given = given.plain(false).k;
    EXPECT_NEAR(own / on_given, ae / x[ta::AINT], 1e-7 * ae / x[ta::AINT]) << sig;
    // An ordinary wetted fraction at this load.
    EXPECT_GT(ae / at, 0.1) << sig;
    EXPECT_LT(ae / at, 1.5) << sig;
  }
}

// Beyond the flood point the BRF-92 pair has no holdup: both films then take 0.75 of the bed, so
// the two coefficients of a stage describe one hydraulic state, and the vapour side counts it.
TEST_F(MtcSheetFilms, BrfFloodedBedGivesBothFilmsOneHoldup) {
  MtcArgs a = MtcArgs::packing(12);
  a.larea = -1;
  a.x[ta::FLOWV] = 0.5;  // 13 m/s of vapour: a dry-bed gradient of several kPa/m, past the 1025 Pa/m flood
  const auto& x = a.x;
  const Real rhov = x[ta::AMWV] * x[ta::RHOMV];
  const Real ul = x[ta::FLOWL] / x[ta::ACOL] / x[ta::RHOML], uv = x[ta::FLOWV] / x[ta::ACOL] / x[ta::RHOMV];
  const Real s = a.pkdata[6], eps = a.eps, c10 = a.pkdata[9], sth = std::sin(a.pkdata[10] * M_PI / 180.0);
  const Real vol = x[ta::ACOL] * x[ta::HSEG], ai = x[ta::AINT];
  const auto l = a.plain(false);
  EXPECT_EQ(VT_CORERR.i(kdx::corerr::BRF92V_HOLDUP), 0);
  const auto v = a.plain(true);
  EXPECT_EQ(VT_CORERR.i(kdx::corerr::BRF92V_HOLDUP), -1);
  const Real hl = 0.75;
  const Real ule = ul / (eps * hl * sth);
  const Real kl = 2.0 * std::sqrt(kMtcuDl * ule / (M_PI * s * c10));
  EXPECT_NEAR(l.k * std::pow(kMtcuDl, l.n) / (kl * ai * vol * x[ta::RHOML]), 1.0, 1e-6);
  const Real uge = uv / (eps * (1.0 - hl) * sth);
  const Real rev = s * rhov * (uge + ule) / x[ta::VISCV];
  const Real kv = 0.054 * kMtcuDv / s * std::pow(rev, 0.8) * std::cbrt(x[ta::VISCV] / (rhov * kMtcuDv));
  EXPECT_NEAR(v.k * std::pow(kMtcuDv, v.n) / (kv * ai * vol * x[ta::RHOMV]), 1.0, 1e-6);
}

}  // namespace
