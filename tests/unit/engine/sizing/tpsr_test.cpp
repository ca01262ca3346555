// Sizing and rating of tray and packed sections from given stage hydraulics: the sized diameter
// against the hand calculation, rating at that diameter back at the design approach to flooding,
// pressure drops and the new pressure profile of a section that updates the pressures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/sizing/hydraulics.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/sizing/words.h"

using namespace kdx;

namespace {

// A stage's drop in a packed bed carries the head of its vapour as well as the bed's friction:
// the test stages' vapour is 2.8 kg/m3, over 1 m of bed a stage.
constexpr Real kHead = 9.80665 * 2.8;

constexpr Int NSTG = 5;

// A block with one section of each kind asked for, its lists laid out after word 2500.
struct Block {
  // The engine's missing markers, as a run sets them.
  bool markers = [] {
    DMS_RGLOB.r(kdx::dmsw::RMISS) = dms::kRealMissing;
    DMS_GLOBAL.i(kdx::dmsw::IMISS) = dms::kIntMissing;
    return true;
  }();
  std::vector<Int> intv = std::vector<Int>(2500, 0);
  std::vector<Real> realv = std::vector<Real>(2500, 0.0);
  Real rmiss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  Int imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  // A one-element-a-section list (or a block of NSTG a section) for word w.
  void list(int w, Int n = 1) {
    intv[w - 1] = static_cast<Int>(intv.size()) + 1;
    intv.resize(intv.size() + n, imiss);
    realv.resize(intv.size(), rmiss);
  }
  void ival(int w, Int v) {
    if (intv[w - 1] == 0) list(w);
    intv[intv[w - 1] - 1] = v;
  }
  void rval(int w, Real v) {
    if (intv[w - 1] == 0) list(w);
    realv[intv[w - 1] - 1] = v;
  }
  // The library's six-word records of the packed sizing and rating sections.
  std::vector<Word> sizing_records = std::vector<Word>(6 * 4), rating_records = std::vector<Word>(6 * 4);
  Real r(int w, Int k = 1) const { return realv[intv[w - 1] + k - 2]; }
  Int i(int w) const { return intv[intv[w - 1] - 1]; }
};

// Stage hydraulics: the same loads on every stage (the light-hydrocarbon tray of the correlation
// tests: rhoL 800, rhoV 2.8 kg/m3, sigma 21 mN/m, 2 m3/s of vapour, 4 l/s of liquid).
struct Hydraulics {
  std::vector<Real> ml, mv, ql, qv, rhol, rhov, mul, muv, sigma, flv, qr, p;
  Hydraulics() {
    for (auto* v : {&ml, &mv, &ql, &qv, &rhol, &rhov, &mul, &muv, &sigma, &flv, &qr}) v->assign(NSTG, 0.0);
    for (Int j = 0; j < NSTG; ++j) {
      qv[j] = 2.0, rhov[j] = 2.8, mv[j] = 5.6;
      ql[j] = 0.004, rhol[j] = 800.0, ml[j] = 3.2;
      mul[j] = 0.3e-3, muv[j] = 1e-5, sigma[j] = 0.021;
    }
    p = {1.0e5, 1.01e5, 1.02e5, 1.03e5, 1.04e5};
  }
};

// `level`: the message level the library's findings are checked against (0: none issued).
Int run(Block& b, Hydraulics& h, Int level = 0) {
  Int nstg = NSTG, status = 99, lintv = static_cast<Int>(b.intv.size()), lrealv = static_cast<Int>(b.realv.size());
  Word none[10]{};
  none[5].i = level;
  auto w = [](std::vector<Real>& v) { return reinterpret_cast<Word*>(v.data()); };
  TPSR_TPSAR(&nstg, w(h.p), w(h.ml), w(h.mv), w(h.ql), w(h.qv), w(h.rhol), w(h.rhov), w(h.mul), w(h.muv),
             w(h.sigma), w(h.flv), w(h.qr), &none[0], reinterpret_cast<Word*>(&lintv),
             reinterpret_cast<Word*>(b.intv.data()), reinterpret_cast<Word*>(&lrealv),
             reinterpret_cast<Word*>(b.realv.data()), &none[1], &none[2], &none[3], &none[4], &none[5], &status,
             &none[6], b.sizing_records.data(), b.rating_records.data(), &none[8], &none[9]);
  return status;
}

Block tray_sizing() {
  Block b;
  b.intv[613 - 1] = 1;
  b.ival(589, 2);
  b.ival(590, 4);
  b.ival(591, 2);
  b.ival(592, 1);
  b.rval(593, 0.6);
  b.rval(594, 0.8);
  b.rval(597, 0.12);
  for (int w : {661, 665, 668, 674, 2092, 2093, 2094, 2095, 2096, 2097, 2098, 2099}) b.rval(w, 0.0);
  b.ival(673, 0);
  for (int w : {689, 690, 691, 692}) b.list(w, NSTG);
  return b;
}

TEST(TraySizing, DiameterFromFairsFloodingByHand) {
  Block b = tray_sizing();
  Hydraulics h;
  ASSERT_EQ(run(b, h), 0);
  // F_LV = (3.2/5.6) sqrt(2.8/800) = 0.033806; C_SB = 0.0105 + 8.127e-4 600^0.755 exp(-1.463
  // F_LV^0.842) = 0.103987 m/s; U_nf = C_SB (21/20)^0.2 sqrt(797.2/2.8) = 1.77184 m/s;
  // D = sqrt(4 * 2/(0.8 * 1.77184) / 0.88 / pi) = 1.42880 m.
  EXPECT_NEAR(b.r(intv::TS_DIAMETER), 1.42880, 1.4288e-3);
  EXPECT_GE(b.i(intv::TS_STAGE), 2);
  EXPECT_LE(b.i(intv::TS_STAGE), 4);
  for (Int j : {2, 3, 4}) EXPECT_NEAR(b.r(intv::TS_STAGE_DIAMETER, j), b.r(intv::TS_DIAMETER), 1e-12);
  // Stages outside the section are not sized.
  EXPECT_EQ(b.r(intv::TS_STAGE_DIAMETER, 1), b.rmiss);
  EXPECT_NEAR(b.r(intv::TS_DC_FRACTION), 0.12, 1e-12);
  // The side downcomer's segment takes 12 % of the cross-section.
  const Real d = b.r(intv::TS_DIAMETER);
  EXPECT_NEAR(sizing::segment_area(d, b.r(intv::TS_SIDE_DC)), 0.12 * 0.25 * sizing::kPi * d * d, 1e-9);
  EXPECT_NEAR(b.r(intv::TS_DC_VELOCITY), 0.004 / (0.12 * 0.25 * sizing::kPi * d * d), 1e-9);
}

Block tray_rating(Real diameter, Int type, Int update) {
  Block b;
  b.intv[659 - 1] = 1;
  b.ival(615, 2);
  b.ival(616, 4);
  b.ival(617, type);
  b.ival(618, 1);
  b.rval(619, 0.6);
  b.rval(620, diameter);
  b.rval(623, 0.05);
  b.rval(627, 0.04);
  b.rval(630, sizing::segment_height_for_fraction(diameter, 0.12));
  b.rval(643, 0.005);
  b.rval(644, 0.1);
  b.rval(658, 0.003);
  // The block's P-UPDATE; the section's own flag may only keep it out.
  b.intv[35 - 1] = update;
  b.ival(639, 1);
  for (int w : {680, 681, 682, 683, 684, 685, 751, 1495}) b.rval(w, 0.0);
  for (int w : {677, 678, 679, 750}) b.ival(w, 0);
  // The stage tables of the four panels.
  for (int first : {697, 708, 728, 739})
    for (int w = first; w < first + 6; ++w) b.list(w, NSTG);
  return b;
}

// Downcomer velocity and weir loading of a multi-pass tray on stage 3 of the section of stages
// 2 to 4 (the same loads on all): the side downcomer takes `side` m3/s, which also crosses the
// short side weir, the inner (centre or off-centre) one of area `inner_area` takes `inner`. The
// inner one is the faster: its stage code is -2 (panel B at the first stage); the side weir's
// loading is the largest, +2 (panel A).
void expect_side_and_inner_downcomers(const Block& b, Real d, Real ws, Real side, Real inner, Real inner_area) {
  const Real as = sizing::segment_area(d, ws);
  EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_DC_VELOCITY, 3), side / as, 1e-12);
  EXPECT_NEAR(b.r(intv::TR_PANEL_B + intv::PANEL_DC_VELOCITY, 3), inner / inner_area, 1e-12);
  EXPECT_GT(inner / inner_area, side / as);
  EXPECT_EQ(b.i(intv::TR_DC_STAGE), -2);
  EXPECT_NEAR(b.r(intv::TR_MAX_DC_VELOCITY), inner / inner_area, 1e-12);
  EXPECT_NEAR(b.r(intv::TR_MAX_WEIR_LOAD), side / sizing::segment_chord(d, ws), 1e-12);
  EXPECT_EQ(b.i(intv::TR_WEIR_STAGE), 2);
}

// The input check gives a sieve tray GLITSCH6 when its input names no method; the rating says
// which method it lacks and rates the trays by Fair's correlation, as its entry then shows. The
// quiet ratings between a pressure-updating column's iterations (errors only) rate by Fair's too
// but leave the entry, so that the report's rating still says it: once they rewrote it first and
// the warning was never shown.
TEST(TrayRating, AMethodOtherThanFairsIsNamedAndRatedByFair) {
  Block b = tray_rating(1.5, 2, 1);
  b.ival(614, 1);
  b.ival(2311, 8);
  Hydraulics h;
  dms::clear_messages();
  for (int quiet = 0; quiet < 2; ++quiet) {
    ASSERT_EQ(run(b, h, 2), 0);
    EXPECT_EQ(b.i(2311), 8);
  }
  for (const auto& m : dms::messages()) EXPECT_FALSE(m.routine == "TPSAR" && m.number == 4);
  ASSERT_EQ(run(b, h, 3), 0);
  int said = 0;
  for (const auto& m : dms::messages()) {
    if (m.routine != "TPSAR" || m.number != 4) continue;
    ++said;
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_EQ(m.lines[1], "      GLITSCH6, IS NOT AVAILABLE; FAIR'S CORRELATION IS USED.");
  }
  EXPECT_EQ(said, 1);
  EXPECT_EQ(b.i(2311), 1);
  dms::clear_messages();
}

TEST(TrayRating, RatedAtTheSizedDiameterRunsAtTheDesignApproach) {
  Block s = tray_sizing();
  Hydraulics h;
  ASSERT_EQ(run(s, h), 0);
  Block b = tray_rating(s.r(intv::TS_DIAMETER), 2, 0);
  Hydraulics h2;
  ASSERT_EQ(run(b, h2), 0);
  EXPECT_NEAR(b.r(intv::TR_MAX_FLOOD), 0.8, 1e-6);
  // Pressures stay where they are without P-UPDATE.
  EXPECT_EQ(h2.p, Hydraulics().p);
  // Three sieve trays: the section's drop is three times one tray's, each by hand from the same
  // correlations (dry orifice head, Bennett's clear liquid, surface tension head).
  const Real d = s.r(intv::TS_DIAMETER), at = 0.25 * sizing::kPi * d * d, ad = 0.12 * at, aa = at - 2 * ad;
  const Real lw = sizing::segment_chord(d, sizing::segment_height_for_fraction(d, 0.12));
  const Real ua = 2.0 / aa, uh = ua / 0.1;
  const Real hd = sizing::sieve_dry_head(uh, sizing::sieve_orifice_coefficient(0.1, 0.6), 800, 2.8);
  const Real hcl = sizing::bennett_clear_liquid(ua, 800, 2.8, 0.05, 0.004, lw).hcl;
  const Real ht = hd + hcl + sizing::surface_tension_head(0.021, 800, 0.005);
  EXPECT_NEAR(b.r(intv::TR_DROP), 3 * ht * 800 * sizing::kGravity, 1e-6 * b.r(intv::TR_DROP));
  // The backup fills less than the tray spacing on this lightly loaded tray.
  EXPECT_GT(b.r(intv::TR_MAX_BACKUP), ht);
  EXPECT_LT(b.r(intv::TR_BACKUP_RATIO), 1.0);
  // The downcomer design velocity is a valve-tray rule: a sieve section has no ratio to it.
  EXPECT_EQ(b.r(intv::TR_MAX_DC_RATIO), b.rmiss);
}

// Loads of a wide tray: 8 m3/s of vapour and 24 l/s of liquid (the three-pass rating case).
Hydraulics wide_tray_loads() {
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) h.qv[j] = 8.0, h.mv[j] = 22.4, h.ql[j] = 0.024, h.ml[j] = 19.2;
  return h;
}

// The rating of the sized section: its diameter and the downcomers the sizing laid out.
Block rating_of_sized(const Block& s, Int np, Int type) {
  const Real d = s.r(intv::TS_DIAMETER);
  Block b = tray_rating(d, type, 0);
  b.ival(618, np);
  b.rval(630, s.r(intv::TS_SIDE_DC));
  if (np == 2 || np == 4) b.rval(631, s.r(intv::TS_CENTRE_DC));
  if (np >= 3)
    b.rval(632, s.r(intv::TS_OFF_DC)), b.rval(657, 0.5 * d - s.r(intv::TS_OFF_AT) - 0.5 * s.r(intv::TS_OFF_DC));
  return b;
}

// Two to four passes: every tray's downcomers take the section's 12 % of the cross-section and run
// at one velocity, so the net area, and with it the diameter, is the one-pass tray's. The
// off-centre downcomers sit where the panels they part have one flow path (design basis 1) or one
// bubbling area (else). Rated at the sized diameter with the sized downcomers, each layout runs at
// the design approach to flooding with one velocity in all its downcomers.
TEST(TraySizing, MultiPassTraysAreLaidOutAndRatedBackAtTheDesignApproach) {
  Block one = tray_sizing();
  Hydraulics h1 = wide_tray_loads();
  ASSERT_EQ(run(one, h1), 0);
  const Real d = one.r(intv::TS_DIAMETER), r = 0.5 * d, at = 0.25 * sizing::kPi * d * d, udc = 0.024 / (0.12 * at);
  // The one-pass tray has neither centre nor off-centre downcomers.
  for (int w = 2094; w <= 2099; ++w) EXPECT_EQ(one.r(w), one.rmiss) << w;
  for (Int np : {2, 3, 4})
    for (Int basis : {1, 0}) {
      SCOPED_TRACE("passes " + std::to_string(np) + ", basis " + std::to_string(basis));
      Block s = tray_sizing();
      s.ival(592, np);
      s.ival(610, basis);
      Hydraulics h = wide_tray_loads();
      ASSERT_EQ(run(s, h), 0);
      EXPECT_NEAR(s.r(intv::TS_DIAMETER), d, 1e-9 * d);
      EXPECT_NEAR(s.r(intv::TS_DC_FRACTION), 0.12, 1e-12);
      EXPECT_NEAR(s.r(intv::TS_DC_VELOCITY), udc, 1e-9 * udc);
      const Real ws = s.r(intv::TS_SIDE_DC), wc = np == 3 ? 0.0 : s.r(intv::TS_CENTRE_DC),
                 wo = np == 2 ? 0.0 : s.r(intv::TS_OFF_DC);
      const Real x = np == 2 ? 0.0 : s.r(intv::TS_OFF_AT);
      EXPECT_NEAR(sizing::segment_area(d, ws), 0.12 * at / np, 1e-9 * at);
      EXPECT_NEAR(s.r(intv::TS_SIDE_WEIR), sizing::segment_chord(d, ws), 1e-12);
      if (np != 3) {
        EXPECT_NEAR(s.r(intv::TS_CENTRE_WEIR), 2.0 * std::sqrt(r * r - 0.25 * wc * wc), 1e-9);
      }
      if (np >= 3) {
        EXPECT_NEAR(s.r(intv::TS_OFF_SHORT_WEIR), 2.0 * std::sqrt(r * r - std::pow(x + 0.5 * wo, 2)), 1e-9);
        EXPECT_NEAR(s.r(intv::TS_OFF_LONG_WEIR), 2.0 * std::sqrt(r * r - std::pow(x - 0.5 * wo, 2)), 1e-9);
      }
      const sizing::TrayLayout t = sizing::tray_layout(d, static_cast<int>(np), ws, wc, wo, x);
      ASSERT_TRUE(t.ok);
      EXPECT_NEAR(t.net, 0.88 * at, 1e-9 * at);
      for (int p = 0; p < np; ++p) EXPECT_NEAR(t.panel[p].dc_liquid * 0.024 / t.panel[p].dc_area, udc, 1e-9 * udc);
      EXPECT_NEAR(s.r(intv::TS_FLOW_PATH), t.path, 1e-12);
      if (np >= 3 && basis == 1) {
        // Panel A's path against the inner (four passes) or middle (three) panel's.
        const Real inner = np == 4 ? x - 0.5 * wo - 0.5 * wc : 2.0 * (x - 0.5 * wo);
        EXPECT_NEAR(t.path, inner, 1e-9);
      }
      if (np >= 3 && basis == 0) {
        EXPECT_NEAR(t.panel[0].area, t.panel[1].area, 1e-9 * at);
      }
      Block b = rating_of_sized(s, np, 2);
      b.rval(749, b.rmiss);
      Hydraulics hr = wide_tray_loads();
      ASSERT_EQ(run(b, hr), 0);
      EXPECT_NEAR(b.r(intv::TR_MAX_FLOOD), 0.8, 1e-8);
      EXPECT_NEAR(b.r(intv::TR_MAX_DC_VELOCITY), udc, 1e-9 * udc);
      // The report's distance from the wall is the one the layout was given.
      if (np >= 3) {
        EXPECT_NEAR(b.r(intv::TR_OFF_AT), 0.5 * d - x - 0.5 * wo, 1e-12);
      } else {
        EXPECT_EQ(b.r(intv::TR_OFF_AT), b.rmiss);
      }
    }
}

// A liquid the minimum downcomers cannot carry at the design velocity (Glitsch's 250 gpm/ft2,
// 0.169774 m/s at these densities and 0.6 m) widens them, and the column with them: the cross-
// section is the vapour's net area plus the downcomers the liquid needs. A valve deck rated at
// that diameter runs at the design approach and at its downcomer design velocity.
TEST(TraySizing, HeavyLiquidWidensTheDowncomersAndTheColumn) {
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) h.ql[j] = 0.1, h.ml[j] = 80.0;
  Block s = tray_sizing();
  s.ival(591, 3);
  ASSERT_EQ(run(s, h), 0);
  const Real flv = (80.0 / 5.6) * std::sqrt(2.8 / 800.0);
  const Real uf = sizing::flooding_velocity(sizing::fair_capacity_factor(0.6, flv), 0.021, 800.0, 2.8);
  const Real at = 2.0 / (0.8 * uf) + 0.1 / 0.169774;
  EXPECT_NEAR(s.r(intv::TS_DIAMETER), std::sqrt(4.0 * at / sizing::kPi), 2e-5);
  EXPECT_GT(s.r(intv::TS_DC_FRACTION), 0.12);
  EXPECT_NEAR(s.r(intv::TS_DC_FRACTION), 0.1 / 0.169774 / at, 1e-4);
  EXPECT_NEAR(s.r(intv::TS_DC_VELOCITY), 0.169774, 1e-5);
  EXPECT_NEAR(s.r(intv::TS_STAGE_DC_AREA, 3), s.r(intv::TS_DC_FRACTION) * at, 1e-3 * at);
  Block b = rating_of_sized(s, 1, 3);
  Hydraulics hr = h;
  ASSERT_EQ(run(b, hr), 0);
  EXPECT_NEAR(b.r(intv::TR_MAX_FLOOD), 0.8, 1e-8);
  EXPECT_NEAR(b.r(intv::TR_MAX_DC_RATIO), 1.0, 1e-8);
  // A least diameter of 3 m sizes every stage; the heaviest liquid, on the last stage, still gets
  // its downcomers at the design velocity (the section used to take the first stage's 5 %).
  Hydraulics hm;
  hm.ql[3] = 0.15, hm.ml[3] = 120.0;
  Block m = tray_sizing();
  m.ival(591, 3);
  m.rval(596, 3.0);
  m.rval(597, 0.05);
  ASSERT_EQ(run(m, hm), 0);
  EXPECT_NEAR(m.r(intv::TS_DIAMETER), 3.0, 1e-12);
  EXPECT_NEAR(m.r(intv::TS_DC_FRACTION), 0.15 / 0.169774 / (0.25 * sizing::kPi * 9.0), 1e-5);
  // Every stage ties at 3 m: the section reports the stage whose liquid set its downcomers, at the
  // design velocity, not the first stage's 0.1 m3/s over the same downcomers.
  EXPECT_EQ(m.i(intv::TS_STAGE), 4);
  EXPECT_NEAR(m.r(intv::TS_DC_VELOCITY), 0.169774, 1e-5);
  Block mb = rating_of_sized(m, 1, 3);
  Hydraulics hmr = hm;
  ASSERT_EQ(run(mb, hmr), 0);
  EXPECT_NEAR(mb.r(intv::TR_MAX_DC_RATIO), 1.0, 1e-4);
  EXPECT_NEAR(mb.r(intv::TR_MAX_DC_VELOCITY), m.r(intv::TS_DC_VELOCITY), 1e-9 * m.r(intv::TS_DC_VELOCITY));
  EXPECT_LT(mb.r(intv::TR_MAX_FLOOD), 0.8);
  // The vapour's peak on stage 2 (3 m3/s), the liquid's on stage 4 (50 l/s under 1 m3/s): the
  // section gives stage 2 its net area and stage 4's liquid its downcomers, a little wider than
  // either stage alone.
  Hydraulics hp;
  hp.qv[1] = 3.0, hp.mv[1] = 8.4;
  hp.qv[3] = 1.0, hp.mv[3] = 2.8, hp.ql[3] = 0.05, hp.ml[3] = 40.0;
  Block p = tray_sizing();
  p.ival(591, 3);
  ASSERT_EQ(run(p, hp), 0);
  const Real flv2 = (3.2 / 8.4) * std::sqrt(2.8 / 800.0);
  const Real net2 = 3.0 / (0.8 * sizing::flooding_velocity(sizing::fair_capacity_factor(0.6, flv2), 0.021, 800.0, 2.8));
  const Real ap = net2 + 0.05 / 0.169774;
  EXPECT_GT(p.r(intv::TS_DIAMETER), std::max(p.r(intv::TS_STAGE_DIAMETER, 2), p.r(intv::TS_STAGE_DIAMETER, 4)));
  EXPECT_NEAR(p.r(intv::TS_DIAMETER), std::sqrt(4.0 * ap / sizing::kPi), 2e-5);
  EXPECT_NEAR(p.r(intv::TS_DC_FRACTION), 0.05 / 0.169774 / ap, 1e-4);
  Block pb = rating_of_sized(p, 1, 3);
  Hydraulics hpr = hp;
  ASSERT_EQ(run(pb, hpr), 0);
  EXPECT_NEAR(pb.r(intv::TR_MAX_FLOOD), 0.8, 1e-6);
  EXPECT_NEAR(pb.r(intv::TR_MAX_DC_RATIO), 1.0, 1e-4);
}

// A liquid whose downcomers would take more than half the column (0.3 m3/s at 0.169774 m/s against
// a vapour net area of about 1.4 m2): the diameter stands, no layout is given, and the sizing
// says why.
TEST(TraySizing, DowncomersThatCannotFitGiveNoLayout) {
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) h.qv[j] = 0.2, h.mv[j] = 0.56, h.ql[j] = 0.3, h.ml[j] = 240.0;
  Block s = tray_sizing();
  dms::clear_messages();
  ASSERT_EQ(run(s, h, 4), 0);
  EXPECT_GT(s.r(intv::TS_DIAMETER), 0.0);
  EXPECT_GT(s.r(intv::TS_DC_FRACTION), 0.5);
  for (int w : {668, 2092, 2093}) EXPECT_EQ(s.r(w), s.rmiss) << w;
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].routine, "TPSAR");
  EXPECT_EQ(dms::messages()[0].number, 9);
  for (const std::string& l : dms::messages()[0].lines) EXPECT_LE(l.size(), 80u) << l;
  dms::clear_messages();
}

// A section given no approach to flooding sizes no stage (it gave an infinite diameter); a
// negative least diameter is no least diameter; a given least diameter above the flooding one
// stands, its downcomers at the minimum fraction.
TEST(TraySizing, DesignValuesOutOfRange) {
  Hydraulics h;
  Block none = tray_sizing();
  none.rval(594, 0.0);
  ASSERT_EQ(run(none, h), 0);
  EXPECT_EQ(none.r(intv::TS_DIAMETER), 0.0);
  for (Int j : {2, 3, 4}) EXPECT_EQ(none.r(intv::TS_STAGE_DIAMETER, j), 0.0);
  Block ref = tray_sizing(), negative = tray_sizing(), wide = tray_sizing();
  negative.rval(596, -2.0);
  wide.rval(596, 2.0);
  Hydraulics h1, h2, h3;
  ASSERT_EQ(run(ref, h1), 0);
  ASSERT_EQ(run(negative, h2), 0);
  ASSERT_EQ(run(wide, h3), 0);
  EXPECT_EQ(negative.r(intv::TS_DIAMETER), ref.r(intv::TS_DIAMETER));
  EXPECT_NEAR(wide.r(intv::TS_DIAMETER), 2.0, 1e-12);
  EXPECT_NEAR(wide.r(intv::TS_DC_FRACTION), 0.12, 1e-12);
}

TEST(TrayRating, SectionsThatUpdateThePressures) {
  Hydraulics base;
  Block ref = tray_rating(1.5, 2, 0);
  Hydraulics h0;
  ASSERT_EQ(run(ref, h0), 0);
  const Real tray = ref.r(intv::TR_DROP) / 3.0;
  Block b = tray_rating(1.5, 2, 1);
  Hydraulics h;
  ASSERT_EQ(run(b, h), 0);
  // The section's top stage keeps its pressure; the vapour loses each tray's drop crossing it,
  // the last tray's included: the stage below the section sits the section's drop below its top.
  EXPECT_EQ(h.p[0], base.p[0]);
  EXPECT_EQ(h.p[1], base.p[1]);
  EXPECT_NEAR(h.p[2], base.p[1] + tray, 1e-6);
  EXPECT_NEAR(h.p[3], base.p[1] + 2 * tray, 1e-6);
  EXPECT_NEAR(h.p[4], base.p[1] + b.r(intv::TR_DROP), 1e-6);
  // A section ending above the bottom: the stage below it takes the last tray's drop, the stages
  // further down keep their steps; rating again at the same loads moves nothing.
  Block upper = tray_rating(1.5, 2, 1);
  upper.ival(616, 3);
  Hydraulics hu;
  ASSERT_EQ(run(upper, hu), 0);
  EXPECT_NEAR(upper.r(intv::TR_DROP), 2 * tray, 1e-6);
  EXPECT_NEAR(hu.p[3], base.p[1] + upper.r(intv::TR_DROP), 1e-6);
  EXPECT_NEAR(hu.p[4] - hu.p[3], base.p[4] - base.p[3], 1e-6);
  const std::vector<Real> once = hu.p;
  ASSERT_EQ(run(upper, hu), 0);
  for (Int j = 0; j < NSTG; ++j) EXPECT_NEAR(hu.p[size_t(j)], once[size_t(j)], 1e-9) << j;
  // A section down to the bottom stage: the bottom tray's drop has no stage below to reach.
  Block down = tray_rating(1.5, 2, 1);
  down.ival(616, NSTG);
  Hydraulics hd;
  ASSERT_EQ(run(down, hd), 0);
  EXPECT_NEAR(hd.p[4], base.p[1] + 3 * tray, 1e-6);
  // A section whose own P-UPDATE is NO keeps out of the block's update.
  Block out = tray_rating(1.5, 2, 1);
  out.ival(639, 0);
  Hydraulics ho;
  ASSERT_EQ(run(out, ho), 0);
  EXPECT_EQ(ho.p, base.p);
  // Bubble caps on a column too narrow for one cap give no pressure drop: a section that must
  // update the pressures fails the run instead of leaving them as they were; without P-UPDATE it
  // is rated for flooding alone.
  Block caps = tray_rating(0.12, 1, 1);
  Hydraulics hc;
  EXPECT_EQ(run(caps, hc), -1);
  EXPECT_EQ(hc.p, base.p);
  Block caps2 = tray_rating(0.12, 1, 0);
  Hydraulics hc2;
  EXPECT_EQ(run(caps2, hc2), 0);
  EXPECT_GT(caps2.r(680), 0.0);
  EXPECT_EQ(caps2.r(681), caps2.rmiss);
  EXPECT_EQ(caps2.r(682), caps2.rmiss);
}

// Decks that are not cross-flow panels, on the 1.4 m column of the light-hydrocarbon loads (hand
// calculation of the relations each one names). Their geometry lies in the section's INTERNALS
// entry of the same first stage.
Block special_tray(Int type) {
  Block b = tray_rating(1.4, type, 1);
  b.intv[2484 - 1] = 1;
  b.ival(2267, 2);
  b.ival(2269, 0);
  b.ival(2270, 0);
  for (int w : {2423, 2424, 2430, 2432, 2439}) b.list(w);
  for (int w : {2425, 2426, 2427, 2428, 2429, 2433, 2434, 2435, 2436, 2437, 2440, 2442}) b.list(w);
  return b;
}

TEST(TrayRating, CustomAndLatticeDecksByHand) {
  struct Case {
    const char* what;
    Int type, has_dc, open;
    Real flood, drop, backup, ratio, dcvel, weir, dcratio;
  };
  // Custom with downcomers (12 % of the cross-section, bubbling area the rest less two, 1 m of
  // weir, downcomers 0.61 m from the weir top: 0.04 m under them): Fair on the net 88 %, the
  // sieve deck's orifice head 0.091787 m, Bennett's clear liquid 0.017874 m, the backup over
  // 0.5 (0.6 + 0.05). Its 200 valves of 39 mm lifting 9 mm open their curtain, 0.220540 m2 (less
  // than the orifices' 0.238918 m2). Dual flow: 20 % open over the whole deck, 30 mm of liquid,
  // flooding where 2 m3/s passes the holes at 4.884204 m/s. Lattice: three 0.2 m downcomers on a
  // 0.45 m pitch, 20 mm short of the shell, cover 0.679652 m2 and give 6.688203 m of weir; their
  // slots (30 % of their area) lose 0.166 (ql/Aexit)^2, the froth fills the 0.4 m downcomers.
  const Real m = dms::kRealMissing;
  const Case cases[] = {
      {"custom sieve", 10, 1, 0, 0.833255, 885.5255, 0.183432, 0.564406, 0.021654, 0.004, m},
      {"custom valves", 10, 1, 1, 0.833255, 674.4262, 0.156524, 0.481613, 0.021654, 0.004, 0.127544},
      {"dual flow", 10, 0, 0, 1.330027, 346.7812, m, m, m, m, m},
      {"lattice", 2, 1, 0, 1.312942, 1422.0200, 0.181321, 0.906605, 0.005885, 0.004 / 6.688203, m},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block b = special_tray(c.type);
    b.ival(2432, c.has_dc);
    b.ival(2430, c.open);
    if (c.type == 2) {
      b.ival(2423, 1), b.ival(2424, 3);
      b.rval(2425, 0.2), b.rval(2426, 0.02), b.rval(2427, 0.45), b.rval(2428, 0.3), b.rval(2429, 0.4);
    } else if (c.has_dc == 1) {
      b.rval(2433, 1.0), b.rval(2434, 0.61), b.rval(2435, 0.12);
    } else {
      b.rval(2437, 0.03), b.rval(644, 0.2);
    }
    if (c.open == 1) b.ival(2439, 200), b.rval(2440, 0.0019), b.rval(2442, 0.009), b.rval(643, 0.039);
    Hydraulics base, h;
    ASSERT_EQ(run(b, h), 0);
    auto near = [&](Real got, Real want, Real tol) {
      if (want == m) EXPECT_EQ(got, b.rmiss);
      else EXPECT_NEAR(got, want, tol * std::fabs(want));
    };
    near(b.r(intv::TR_MAX_FLOOD), c.flood, 1e-5);
    near(b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2), c.drop, 1e-5);
    near(b.r(intv::TR_DROP), 3 * c.drop, 1e-5);
    near(b.r(intv::TR_MAX_BACKUP), c.backup, 1e-5);
    near(b.r(intv::TR_BACKUP_RATIO), c.ratio, 1e-5);
    near(b.r(intv::TR_MAX_DC_VELOCITY), c.dcvel, 1e-4);
    near(b.r(intv::TR_MAX_WEIR_LOAD), c.weir, 1e-5);
    near(b.r(intv::TR_MAX_DC_RATIO), c.dcratio, 1e-4);
    // One deck: the stage codes are the stages; the pressures step by the drops.
    EXPECT_EQ(b.i(intv::TR_FLOOD_STAGE), 2);
    EXPECT_NEAR(h.p[2] - h.p[1], c.drop, 1e-5 * c.drop);
    EXPECT_NEAR(h.p[4] - h.p[1], 3 * c.drop, 1e-5 * c.drop);
  }
  // A deck the input leaves short is not rated: every result missing, no pressure moved, and a
  // section that must update the pressures fails the run.
  for (const Int update : {0, 1}) {
    Block b = special_tray(10);
    b.intv[35 - 1] = update;
    b.ival(2432, 1);
    b.rval(2433, 1.0), b.rval(2435, 0.12);  // no DCHT-TOTAL
    Hydraulics base, h;
    EXPECT_EQ(run(b, h), update ? -1 : 0);
    for (int w : {680, 681, 682, 683, 684, 751}) EXPECT_EQ(b.r(w), b.rmiss) << w;
    EXPECT_EQ(b.r(intv::TR_PANEL_A + intv::PANEL_FLOOD, 2), b.rmiss);
    EXPECT_EQ(h.p, base.p);
  }
  // Lattice downcomers wider than their pitch overlap: no layout, no rating.
  Block over = special_tray(2);
  over.ival(2423, 1), over.ival(2424, 3);
  over.rval(2425, 0.5), over.rval(2426, 0.0), over.rval(2427, 0.45), over.rval(2428, 0.3), over.rval(2429, 0.4);
  Hydraulics ho;
  EXPECT_EQ(run(over, ho), -1);
  EXPECT_EQ(over.r(intv::TR_MAX_FLOOD), over.rmiss);
}

// The bubble-cap relations by hand: 5 m/s through the slots of a light-hydrocarbon tray is
// (1/0.61^2) (2.8/800) 25/(2 g) = 0.0119894 m of its liquid; with the slots fully open the gas
// passes the liquid from the caps' rims up: weir less skirt, crest and half the gradient.
TEST(BubbleCaps, DryHeadLiquidHeadAndCapCountByHand) {
  EXPECT_NEAR(sizing::bubble_cap_dry_head(5.0, 800.0, 2.8), 0.0119894, 1e-7);
  EXPECT_NEAR(sizing::kCapSlotLoss, 2.687450, 1e-6);
  EXPECT_NEAR(sizing::bubble_cap_liquid_head(0.0762, 0.0127, 0.02, 0.01), 0.0762 - 0.0127 + 0.02 + 0.005, 1e-15);
  // A skirt above the weir leaves only the crest and the gradient.
  EXPECT_NEAR(sizing::bubble_cap_liquid_head(0.05, 0.06, 0.02, 0.0), 0.02, 1e-15);
  // 4 in caps on a 1.4-diameter triangular pitch: 0.0175216 m2 each, 76 whole ones on 1.34303 m2.
  EXPECT_EQ(sizing::caps_on_pitch(1.3430309, 1.4 * 0.1016), 76.0);
  EXPECT_EQ(sizing::caps_on_pitch(0.0175, 1.4 * 0.1016), 0.0);
  EXPECT_EQ(sizing::caps_on_pitch(1.0, 0.0), 0.0);
}

// A bubble-cap section on the 1.5 m tray, by hand: side downcomers of 12 % (weir 1.14637 m,
// bubbling area 1.34303 m2), 4 in caps (the default above 4 ft) on a 5.6 in pitch: 76 caps, their
// slots half the caps' cross-section, 0.308078 m2; 2 m3/s through them at 6.49186 m/s, a dry head
// of 0.0202114 m; the given 50 mm weir (no skirt given), the crest 0.75 (0.004/1.14637)^(2/3) =
// 0.0172538 m: 0.0874652 m, 686.192 Pa a tray. The backup: weir, crest, the tray and 0.166
// (0.004/(0.04 * 1.14637))^2 under the apron: 0.155982 m. The section updates the pressures.
TEST(BubbleCaps, RatedTraysSetThePressuresByTheirDrops) {
  const Hydraulics base;
  Block b = tray_rating(1.5, 1, 1);
  Hydraulics h;
  dms::clear_messages();
  ASSERT_EQ(run(b, h, 4), 0);
  // The rating says on what geometry the drop rests.
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].number, 10);
  EXPECT_EQ(dms::messages()[0].lines[0], "      BUBBLE CAPS OF TRAY SECTION 1 (STAGES 2 TO 4): THE PRESSURE DROP IS");
  for (const std::string& l : dms::messages()[0].lines) EXPECT_LE(l.size(), 80u) << l;
  dms::clear_messages();
  for (Int j = 2; j <= 4; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_DROP, j), 686.192, 686.192e-5);
    EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_BACKUP, j), 0.155982, 1e-6);
    EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_BACKUP_RATIO, j), 0.155982 / (0.5 * 0.6), 1e-6);
    EXPECT_EQ(b.r(intv::TR_PANEL_A + intv::PANEL_FROUDE, j),
              b.rmiss);  // no Froude number of weeping: that is the sieve deck's
  }
  EXPECT_NEAR(b.r(intv::TR_DROP), 3 * 686.192, 3 * 686.192e-5);
  EXPECT_NEAR(b.r(intv::TR_MAX_BACKUP), 0.155982, 1e-6);
  // The backup's froth (at half the clear liquid's density) over the tray spacing.
  EXPECT_NEAR(b.r(intv::TR_BACKUP_RATIO), 0.155982 / (0.5 * 0.6), 1e-6);
  EXPECT_EQ(b.i(intv::TR_BACKUP_STAGE), 2);
  EXPECT_NEAR(h.p[2] - h.p[1], b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2), 1e-6);
  EXPECT_NEAR(h.p[4] - h.p[1], b.r(intv::TR_DROP), 1e-6);
  EXPECT_EQ(h.p[1], base.p[1]);
  // Caps given for the panel stand (38 caps: slots of half the area, twice the velocity, four
  // times the dry head), and a skirt lowers the liquid head by its height.
  Block given = tray_rating(1.5, 1, 0);
  given.list(640, 2);
  given.intv[size_t(given.intv[640 - 1] - 1)] = 1;
  given.intv[size_t(given.intv[640 - 1])] = static_cast<Int>(given.intv.size()) + 1;
  const size_t ncaps = given.intv.size();
  given.intv.push_back(38), given.realv.push_back(0.0);
  given.rval(655, 0.0127);
  Hydraulics hg;
  dms::clear_messages();
  ASSERT_EQ(run(given, hg, 4), 0);
  EXPECT_EQ(dms::messages().size(), 1u);  // the note alone: 38 caps fit
  constexpr Real g = 9.80665;
  const Real ht = 4 * 0.02021138 + 0.08746518 - 0.02021138 - 0.0127;
  EXPECT_NEAR(given.r(intv::TR_PANEL_A + intv::PANEL_DROP, 3), ht * 800 * g, 0.01);
  // More caps than the panel holds touching (1.34303 m2 / (0.1016^2 sqrt3/2) = 150.2) are warned
  // of; the tray is still rated on them.
  given.intv[ncaps] = 151;
  dms::clear_messages();
  ASSERT_EQ(run(given, hg, 4), 0);
  ASSERT_EQ(dms::messages().size(), 2u);
  EXPECT_EQ(dms::messages()[1].number, 11);
  EXPECT_EQ(dms::messages()[1].lines[1], "      151 CAPS, BUT ITS BUBBLING AREA HOLDS 150 EVEN WITH THE CAPS TOUCHING;");
  for (const std::string& l : dms::messages()[1].lines) EXPECT_LE(l.size(), 80u) << l;
  dms::clear_messages();
  // Without a weir height the side weir follows the cap, as the rating report shows it: 3 in for
  // 4 in caps.
  Block plain = tray_rating(1.5, 1, 0);
  plain.rval(623, b.rmiss);
  Hydraulics hp;
  ASSERT_EQ(run(plain, hp), 0);
  EXPECT_NEAR(plain.r(intv::TR_PANEL_A + intv::PANEL_DROP, 3) - b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 3),
              (0.0762 - 0.05) * 800 * g, 1e-6);
}

// Three passes on a 3 m column (side downcomers of 12 %, an off-centre one of 0.25 m where the
// three panels have one flow path): a third of the liquid over each panel, the side downcomer
// taking one panel's and the off-centre one two panels' liquid; the stage codes name panel B and
// the off-centre downcomer by -j, panel C by j + NSTG.
TEST(TrayRating, ThreePassTraysShareTheLiquidOverTheirPanels) {
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) h.qv[j] = 8.0, h.mv[j] = 22.4, h.ql[j] = 0.024, h.ml[j] = 19.2;
  const Hydraulics base = h;
  Block b = tray_rating(3.0, 2, 1);
  b.ival(618, 3);
  b.rval(632, 0.25);
  b.rval(624, 0.05), b.rval(625, 0.05), b.rval(629, 0.04);
  ASSERT_EQ(run(b, h), 0);
  const Real ws = sizing::segment_height_for_fraction(3.0, 0.12), as = sizing::segment_area(3.0, ws);
  const sizing::TrayLayout t = sizing::tray_layout(3.0, 3, ws, 0.0, 0.25, sizing::equal_path_three_pass(3.0, ws, 0.25));
  ASSERT_TRUE(t.ok);
  const Real ao = t.panel[1].dc_area;
  // 0.008 m3/s over the side segment and its weir, 0.016 m3/s over the off-centre band (both its
  // faces show it).
  expect_side_and_inner_downcomers(b, 3.0, ws, 0.008, 0.016, ao);
  EXPECT_NEAR(b.r(intv::TR_PANEL_C + intv::PANEL_DC_VELOCITY, 3), 0.016 / ao, 1e-12);
  // Flooding by Fair on the cross-section less this tray's two downcomer tops.
  const Real flv = (19.2 / 22.4) * std::sqrt(2.8 / 800.0);
  const Real uf = sizing::flooding_velocity(sizing::fair_capacity_factor(0.6, flv), 0.021, 800.0, 2.8);
  EXPECT_NEAR(b.r(intv::TR_MAX_FLOOD), 8.0 / ((0.25 * sizing::kPi * 9.0 - as - ao) * uf), 1e-9);
  // The stage's drop is the panels' area-weighted mean; the pressures step by it.
  const int lists[3] = {697, 708, 728};
  Real mean = 0.0;
  for (int p = 0; p < 3; ++p) mean += t.panel[p].weight * b.r(lists[p] + 1, 3);
  EXPECT_NE(b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 3),
            b.r(intv::TR_PANEL_B + intv::PANEL_DROP, 3));  // the middle panel is wider than the outer ones
  EXPECT_NEAR(h.p[3] - h.p[2], mean, 1e-6);
  EXPECT_NEAR(b.r(intv::TR_DROP), 3 * mean, 1e-6);
  EXPECT_EQ(h.p[1], base.p[1]);
  // The mirrored tray below takes the side downcomer's liquid at panel C's inlet and the
  // off-centre band's where A and B part: a downcomer backs up over the drop of the panel it
  // leaves and the liquid it runs into (the higher of A's and B's), 8 l/s under each apron.
  Real level[3];
  for (int p = 0; p < 3; ++p) level[p] = 0.05 + 0.75 * std::pow(0.008 / t.panel[p].weir, 2.0 / 3.0);
  const Real fed[3] = {level[2], std::max(level[0], level[1]), std::max(level[0], level[1])};
  for (int p = 0; p < 3; ++p) {
    const Real apron = 0.166 * std::pow(0.008 / (0.04 * t.panel[p].apron), 2);
    EXPECT_NEAR(b.r(lists[p] + 4, 3), fed[p] + b.r(lists[p] + 1, 3) / (800.0 * sizing::kGravity) + apron, 1e-9)
        << p;
  }
  // A three-pass tray has no centre downcomer: a width given only for it is the off-centre one's.
  Block centre = tray_rating(3.0, 2, 0);
  centre.ival(618, 3);
  centre.rval(631, 0.25);
  centre.rval(624, 0.05), centre.rval(625, 0.05);
  Hydraulics hc = base;
  ASSERT_EQ(run(centre, hc), 0);
  EXPECT_NEAR(centre.r(intv::TR_PANEL_B + intv::PANEL_DC_VELOCITY, 3),
              b.r(intv::TR_PANEL_B + intv::PANEL_DC_VELOCITY, 3), 1e-12);
  EXPECT_NEAR(centre.r(intv::TR_DROP), b.r(intv::TR_DROP), 1e-9);
}

// A valve deck left to its defaults (14-gauge stainless valves over 39 mm orifices, 140 a square
// metre of bubbling area) on the 1.5 m tray, by hand: side downcomers of 12 % (0.266307 m wide,
// weir 1.14637 m), bubbling area 1.34303 m2, 1.48917 m/s on it, orifices 16.7243 % of it, 8.90424
// m/s through them: past the full opening (6.37 m/s), so the dry head is the orifice's,
// 0.86 * 0.273403 * (2.8/800) * 8.90424^2 = 0.0652475 m; Bennett's clear liquid 0.0197729 m and
// the surface-tension head 6 * 0.021/(g 800 0.039) = 0.000411808 m: 0.0854323 m, 670.244 Pa a tray.
// The backup: 50 mm weir, 0.75 (0.004/1.14637)^(2/3) crest, the tray and 0.166 (0.004/(0.04 *
// 1.14637))^2 under the apron: 0.153949 m.
TEST(TrayRating, ValveTraysSetThePressuresByTheirDrops) {
  Hydraulics base;
  for (Int type : {3, 4, 5}) {
    Block b = tray_rating(1.5, type, 1);
    Hydraulics h;
    ASSERT_EQ(run(b, h), 0) << type;
    EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2), 670.244, 0.01);
    EXPECT_NEAR(b.r(intv::TR_DROP), 3 * 670.244, 0.03);
    EXPECT_NEAR(b.r(intv::TR_MAX_BACKUP), 0.153949, 1e-5);
    EXPECT_NEAR(b.r(intv::TR_BACKUP_RATIO), 0.153949 / (0.5 * 0.6), 1e-5);
    // No hole Froude number: valves do not weep through open holes.
    EXPECT_EQ(b.r(intv::TR_PANEL_A + intv::PANEL_FROUDE, 2), b.rmiss);
    // Downcomer velocity over Glitsch's design velocity: 0.004 m3/s over the 0.212058 m2 side
    // segment is 0.0188628 m/s against 250 gpm/ft2 (0.169774 m/s) at these densities and 0.6 m.
    EXPECT_NEAR(b.r(intv::TR_MAX_DC_RATIO), 0.0188628 / 0.169774, 1e-5);
    EXPECT_EQ(b.i(intv::TR_DC_STAGE), 2);
    // The column below the section's top tray: every tray adds its drop, the last one to the
    // stage below the section.
    EXPECT_EQ(h.p[1], base.p[1]);
    EXPECT_NEAR(h.p[2] - h.p[1], 670.244, 0.01);
    EXPECT_NEAR(h.p[3] - h.p[2], 670.244, 0.01);
    EXPECT_NEAR(h.p[4] - h.p[3], 670.244, 0.01);
  }
  // Venturi valves (V-4) pass the same vapour for less: still partly open (full opening at
  // 10.8 m/s), 0.025650 + 0.1 * 0.273403 * (2.8/800) * 8.90424^2 = 0.0332369 m dry, 419.110 Pa a
  // tray. Heavier lead valves of the same thickness hold the deck shut to a higher drop at a
  // trickle of vapour.
  Block venturi = tray_rating(1.5, 3, 0);
  venturi.ival(646, 2);
  venturi.rval(621, 0.73);
  Hydraulics hv;
  ASSERT_EQ(run(venturi, hv), 0);
  EXPECT_NEAR(venturi.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2), 419.110, 0.01);
  // A foaming system (factor 0.73) has the downcomer design velocity scaled down with it.
  EXPECT_NEAR(venturi.r(intv::TR_MAX_DC_RATIO), 0.0188628 / (0.73 * 0.169774), 1e-5);
  Hydraulics slow;
  for (Real& q : slow.qv) q = 0.2;
  Block steel = tray_rating(1.5, 3, 0), lead = tray_rating(1.5, 3, 0);
  lead.ival(648, 9);
  ASSERT_EQ(run(steel, slow), 0);
  Hydraulics slow2 = slow;
  ASSERT_EQ(run(lead, slow2), 0);
  // Partly open: 1.35 tv rhoM g of the valves' weight over the orifices' pull of the vapour.
  EXPECT_NEAR(lead.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2) - steel.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2),
              1.35 * 0.0019 * (11340.0 - 8000.0) * sizing::kGravity, 1e-6);
}

// The rating factors of the section's TRAY-RATE1 companion: the valve deck above with its dry head
// (0.0652475 m) taken 1.5 times is 0.0854323 + 0.5 * 0.0652475 = 0.118056 m, 926.18 Pa a tray,
// and its backup 0.153949 + 0.0326238 = 0.186573 m; a froth of 0.4 times the clear liquid's
// density stands 0.466432 m high in the 0.6 m spacing. A companion of another section is not
// this section's.
TEST(TrayRating, RatingFactorsScaleTheDryDropAndTheDowncomerFroth) {
  for (const Int number : {1, 2}) {
    SCOPED_TRACE(number);
    Block b = tray_rating(1.5, 3, 1);
    b.ival(614, 1);
    b.intv[1457 - 1] = 1;
    b.ival(1447, number);
    b.rval(1449, 0.4);
    b.rval(1451, 1.5);
    Hydraulics h;
    ASSERT_EQ(run(b, h), 0);
    const bool own = number == 1;
    EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2), own ? 926.18 : 670.244, 0.02);
    EXPECT_NEAR(h.p[2] - h.p[1], b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2), 1e-6);
    EXPECT_NEAR(b.r(intv::TR_MAX_BACKUP), own ? 0.186573 : 0.153949, 1e-5);
    EXPECT_NEAR(b.r(intv::TR_BACKUP_RATIO), own ? 0.186573 / (0.4 * 0.6) : 0.153949 / (0.5 * 0.6), 1e-5);
    EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_BACKUP_RATIO, 3), b.r(intv::TR_BACKUP_RATIO), 1e-12);
  }
}

// The 1.5 m tray in two passes (a centre downcomer of 0.15 m, its weir 70 mm high): each panel
// carries half the liquid; the side downcomers take half the liquid each, the centre one all of it.
TEST(TrayRating, TwoPassTraysShareTheLiquidOverTheirPanels) {
  Hydraulics base;
  Block b = tray_rating(1.5, 2, 1);
  b.ival(618, 2);
  b.rval(631, 0.15);
  b.rval(624, 0.07);
  b.rval(628, 0.04);
  Hydraulics h;
  ASSERT_EQ(run(b, h), 0);
  const Real ws = sizing::segment_height_for_fraction(1.5, 0.12);
  const sizing::TrayLayout t = sizing::tray_layout(1.5, 2, ws, 0.15, 0.0, 0.0);
  const Real as = sizing::segment_area(1.5, ws), ac = t.panel[1].dc_area;
  // (0.002 m3/s)/As on the side, (0.004 m3/s)/Ac in the centre: the centre band is the larger
  // downcomer but takes twice the liquid.
  expect_side_and_inner_downcomers(b, 1.5, ws, 0.002, 0.004, ac);
  // Flooding on the net area, the cross-section less half the downcomer tops.
  const Real at = 0.25 * sizing::kPi * 1.5 * 1.5;
  EXPECT_NEAR(t.net, at - 0.5 * (2 * as + ac), 1e-12);
  EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_FLOOD, 2), b.r(intv::TR_PANEL_B + intv::PANEL_FLOOD, 2), 1e-12);
  // The stage's drop is the mean of its two panels (equal bubbling areas), and the pressures
  // below the section's top tray step by it.
  const Real tray = 0.5 * (b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2) + b.r(intv::TR_PANEL_B + intv::PANEL_DROP, 2));
  EXPECT_NE(b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2),
            b.r(intv::TR_PANEL_B + intv::PANEL_DROP, 2));  // the weirs differ, so do their crests
  EXPECT_NEAR(h.p[2] - h.p[1], tray, 1e-6);
  EXPECT_NEAR(b.r(intv::TR_DROP), 3 * tray, 1e-6);
  // A downcomer's liquid balances the drop of the tray it leaves and the liquid it runs into: the
  // side downcomers feed the tray below at its centre weir, the centre one at the side weirs. Each
  // apron passes 2 l/s.
  const Real ws_len = t.panel[0].weir, wc_len = t.panel[1].weir, rg = 800.0 * sizing::kGravity;
  const auto crest = [](Real w) { return 0.75 * std::pow(0.002 / w, 2.0 / 3.0); };
  const auto apron = [](Real len) { return 0.166 * std::pow(0.002 / (0.04 * len), 2); };
  EXPECT_NEAR(b.r(intv::TR_PANEL_A + intv::PANEL_BACKUP, 2),
              0.07 + crest(wc_len) + b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 2) / rg + apron(t.panel[0].apron), 1e-9);
  EXPECT_NEAR(b.r(intv::TR_PANEL_B + intv::PANEL_BACKUP, 2),
              0.05 + crest(ws_len) + b.r(intv::TR_PANEL_B + intv::PANEL_DROP, 2) / rg + apron(t.panel[1].apron), 1e-9);
  // One pass carries all the liquid over the same side weir: twice the loading.
  Block one = tray_rating(1.5, 2, 0);
  Hydraulics h1;
  ASSERT_EQ(run(one, h1), 0);
  EXPECT_NEAR(one.r(intv::TR_MAX_WEIR_LOAD), 2 * b.r(intv::TR_MAX_WEIR_LOAD), 1e-12);
}

// Four passes on a 4 m column: the largest downcomer load's stage code names the panel whose
// list holds it (C and D past NSTG), and the stage drop is the area-weighted mean of the panels.
TEST(TrayRating, FourPassTraysReportThePanelOfEachMaximum) {
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) h.qv[j] = 12.0, h.mv[j] = 33.6, h.ql[j] = 0.06, h.ml[j] = 48.0;
  const Hydraulics base = h;
  Block b = tray_rating(4.0, 3, 1);
  b.ival(618, 4);
  b.rval(630, 0.39), b.rval(631, 0.32), b.rval(632, 0.34);
  b.rval(624, 0.06), b.rval(625, 0.04);
  for (int w : {627, 628, 629}) b.rval(w, 0.035);
  ASSERT_EQ(run(b, h), 0);
  const int lists[4] = {697, 708, 728, 739};
  auto decode = [&](Int code) {  // (stage, panel)
    const Int a = std::abs(code), panel = (code > 0 ? 0 : 1) + (a > NSTG ? 2 : 0);
    return std::pair<Int, int>{a > NSTG ? a - NSTG : a, panel};
  };
  const auto [jv, pv] = decode(b.i(intv::TR_DC_STAGE));
  EXPECT_NEAR(b.r(lists[pv] + 2, jv), b.r(intv::TR_MAX_DC_VELOCITY), 1e-12);
  const auto [jb, pb] = decode(b.i(intv::TR_BACKUP_STAGE));
  EXPECT_NEAR(b.r(lists[pb] + 4, jb), b.r(intv::TR_MAX_BACKUP), 1e-12);
  for (int p = 0; p < 4; ++p)
    for (Int j = 2; j <= 4; ++j) {
      EXPECT_LE(b.r(lists[p] + 2, j), b.r(intv::TR_MAX_DC_VELOCITY) + 1e-12);
      EXPECT_LE(b.r(lists[p] + 4, j), b.r(intv::TR_MAX_BACKUP) + 1e-12);
    }
  // The off-centre downcomers take half the liquid each from two panels: C and D show one
  // downcomer velocity.
  EXPECT_NEAR(b.r(intv::TR_PANEL_C + intv::PANEL_DC_VELOCITY, 3), b.r(intv::TR_PANEL_D + intv::PANEL_DC_VELOCITY, 3),
              1e-12);
  const Real xo = sizing::equal_path_off_centre(4.0, 0.39, 0.32);
  const sizing::TrayLayout t = sizing::tray_layout(4.0, 4, 0.39, 0.32, 0.34, xo);
  Real mean = 0.0;
  for (int p = 0; p < 4; ++p) mean += t.panel[p].weight * b.r(lists[p] + 1, 3);
  EXPECT_NEAR(h.p[3] - h.p[2], mean, 1e-6);
  EXPECT_EQ(h.p[1], base.p[1]);
  // Each downcomer backs up over the drop of the panel it leaves and the liquid of the panel it
  // feeds (weir and crest of 15 l/s): side to C, centre to D, the off-centre bands to the inlet
  // A and B share, which stands at the higher of the two.
  const Real weir_height[4] = {0.05, 0.06, 0.04, 0.04};
  Real level[4];
  for (int p = 0; p < 4; ++p) level[p] = weir_height[p] + 0.75 * std::pow(0.015 / t.panel[p].weir, 2.0 / 3.0);
  const Real fed[4] = {level[2], level[3], std::max(level[0], level[1]), std::max(level[0], level[1])};
  for (int p = 0; p < 4; ++p) {
    const Real apron = 0.166 * std::pow(0.015 / (0.035 * t.panel[p].apron), 2);
    EXPECT_NEAR(b.r(lists[p] + 4, 3), fed[p] + b.r(lists[p] + 1, 3) / (800.0 * sizing::kGravity) + apron, 1e-9)
        << p;
  }
}

Block packing(bool sizing, Real diameter) {
  Block b;
  if (sizing) {
    b.intv[493 - 1] = 1;
    b.ival(460, 2), b.ival(461, 4), b.ival(462, 2), b.ival(465, 25);
    b.rval(467, 205.0), b.rval(468, 0.94), b.rval(471, 3.0), b.rval(473, 0.7);
    for (int w : {527, 528, 529, 531, 533, 1521}) b.rval(w, 0.0);
    for (int w : {546, 547, 548, 1198, 1199}) b.list(w, NSTG);
  } else {
    b.intv[525 - 1] = 1;
    b.ival(495, 2), b.ival(496, 4), b.ival(497, 2), b.ival(500, 25);
    b.rval(502, 205.0), b.rval(503, 0.94), b.rval(506, 3.0), b.rval(509, diameter);
    for (int w : {536, 537, 539, 541, 1484, 1487}) b.rval(w, 0.0);
    for (int w : {552, 553, 554, 1212, 1213}) b.list(w, NSTG);
  }
  // The stage liquids' molecular weight.
  b.list(1065, NSTG);
  for (Int j = 1; j <= NSTG; ++j) b.realv[size_t(b.intv[1065 - 1] + j - 2)] = 80.0;
  return b;
}

TEST(Packing, SizedAtTheApproachAndRatedBack) {
  Block s = packing(true, 0.0);
  Hydraulics h;
  ASSERT_EQ(run(s, h), 0);
  const Real d = s.r(intv::PS_DIAMETER), a = 0.25 * sizing::kPi * d * d;
  ASSERT_GT(d, 0.0);
  // The sized column floods at 1/0.7 of its gas load (Robbins' drop reaching Kister and Gill's).
  const Real fpd = sizing::dry_packing_factor(205.0, 0.94);
  const Real gflood = sizing::packing_flood_flux(3.2 / 5.6, 2.8, 800.0, 0.3e-3, fpd);
  EXPECT_NEAR(5.6 / a, 0.7 * gflood, 1e-6 * gflood);
  EXPECT_NEAR(s.r(intv::PS_MAX_FLOOD), 0.7, 1e-6);
  // 1 m of bed a stage; the section's drop is three stages of Robbins' drop.
  const Real dpl = sizing::robbins_pressure_drop(5.6 / a, 3.2 / a, 2.8, 800.0, 0.3e-3, fpd);
  EXPECT_NEAR(s.r(intv::PS_DROP), 3.0 * (dpl + kHead), 1e-6 * dpl);
  EXPECT_NEAR(s.r(intv::PS_HEIGHT), 3.0, 1e-12);
  Block r = packing(false, d);
  Hydraulics h2;
  ASSERT_EQ(run(r, h2), 0);
  EXPECT_NEAR(r.r(intv::PR_MAX_FLOOD), 0.7, 1e-6);
  EXPECT_NEAR(r.r(intv::PR_DROP), s.r(intv::PS_DROP), 1e-6 * s.r(intv::PS_DROP));
  EXPECT_NEAR(r.r(intv::PR_STAGE_DROP, 3), dpl + kHead, 1e-6 * dpl);
  // Without Stichlmair constants the liquid held comes from their holdup relation at Robbins'
  // drop: h0 = 0.555 (a uL^2/(g eps^4.65))^(1/3) below loading, raised by (1 + 20 (dP/(rhoL g))^2),
  // over the stage's metre of bed at 800/80 kmol/m3.
  const Real ul = 0.004 / a, x = dpl / (800.0 * 9.80665);
  const Real held = 0.555 * std::cbrt(205.0 * ul * ul / (9.80665 * std::pow(0.94, 4.65))) * (1.0 + 20.0 * x * x);
  // (a volume: the report prints it as one)
  EXPECT_NEAR(r.r(1212, 3), held * a * 1.0, 1e-9 * held * a);
  EXPECT_NEAR(r.r(1212, 3) / a, 0.04, 0.03);  // a few per cent of the bed
}

// The databank's 2 in metal Pall ring (no area or void fraction given) sized at 80 % of flood
// under the stripping loads of a 16 bar depropaniser (F_LV 0.52): the bed takes the ring's
// measured packing factor, 27 1/ft (a/eps^3 would be 130.9 1/m), and floods on Eckert's
// generalised flood line, whose flux Wankat's fit gives by hand as 7.82733 kg/(m2 s) there;
// Robbins' flood point, extrapolated past his liquid load range, would size a narrower column,
// and the run is told (TPSAR 12).
TEST(Packing, DatabankRingAtHighPressureSizedOnTheGeneralisedFloodLine) {
  Block s = packing(true, 0.0);
  s.ival(462, 15), s.ival(465, 119);
  s.rval(467, s.rmiss), s.rval(468, s.rmiss), s.rval(473, 0.8), s.rval(530, s.rmiss);
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) {
    h.mv[j] = 2.034, h.rhov[j] = 44.469, h.qv[j] = 2.034 / 44.469, h.muv[j] = 9.5767e-6;
    h.ml[j] = 3.2724, h.rhol[j] = 424.71, h.ql[j] = 3.2724 / 424.71, h.mul[j] = 7.7043e-5, h.sigma[j] = 0.0039;
  }
  dms::clear_messages();
  ASSERT_EQ(run(s, h, 4), 0);
  EXPECT_NEAR(s.r(530), 27.0 / 0.3048, 1e-9);
  const Real d = std::sqrt(4.0 * 2.034 / (0.8 * 7.82733) / sizing::kPi);
  EXPECT_NEAR(s.r(intv::PS_DIAMETER), d, 1e-5 * d);
  EXPECT_NEAR(s.r(intv::PS_MAX_FLOOD), 0.8, 1e-9);
  const Real robbins = sizing::packing_flood_flux(3.2724 / 2.034, 44.469, 424.71, 7.7043e-5, 27.0 / 0.3048);
  EXPECT_LT(std::sqrt(4.0 * 2.034 / (0.8 * robbins) / sizing::kPi), 0.9 * d);
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].routine, "TPSAR");
  EXPECT_EQ(dms::messages()[0].number, 12);
  EXPECT_EQ(dms::messages()[0].lines[0], "      PACKED SECTION 1 (STAGES 2 TO 4): ROBBINS' LIQUID LOAD AT FLOODING");
  for (const std::string& l : dms::messages()[0].lines) EXPECT_LE(l.size(), 80u) << l;
  dms::clear_messages();
  // At the light loads of packing() the same ring sizes on Robbins' flood point and says nothing.
  Block low = packing(true, 0.0);
  low.ival(462, 15), low.ival(465, 119);
  low.rval(467, low.rmiss), low.rval(468, low.rmiss);
  Hydraulics light;
  ASSERT_EQ(run(low, light, 4), 0);
  const Real g = sizing::packing_flood_flux(3.2 / 5.6, 2.8, 800.0, 0.3e-3, 27.0 / 0.3048);
  EXPECT_NEAR(0.25 * sizing::kPi * low.r(intv::PS_DIAMETER) * low.r(intv::PS_DIAMETER), 5.6 / (0.7 * g),
              1e-6 * 5.6 / (0.7 * g));
  EXPECT_TRUE(dms::messages().empty());
}

// The databank's rings are metal (the Pall rings) and ceramic (the Raschig ring): a section that
// names the metal (METAL, METAL-32, METAL-16, the second METAL) or the standard material takes
// the ring's data; one of plastic Pall rings (a void fraction of 0.89, not the metal ring's
// 0.95) has none, so it is not sized (TPSAR 14, the run fails) and not rated (TPSAR 13).
TEST(Packing, DatabankRingIsOfItsOwnMaterial) {
  Block ref = packing(true, 0.0);
  ref.ival(462, 15), ref.ival(465, 119);
  ref.rval(467, ref.rmiss), ref.rval(468, ref.rmiss);
  Hydraulics h0;
  ASSERT_EQ(run(ref, h0), 0);
  for (const Int material : {2, 5, 6, 7, 8, 1, 3, 9}) {
    SCOPED_TRACE(material);
    const bool metal = material != 1 && material != 3 && material != 9;
    for (const bool sizing : {true, false}) {
      Block b = packing(sizing, ref.r(intv::PS_DIAMETER));
      b.ival(sizing ? 462 : 497, 15), b.ival(sizing ? 465 : 500, 119), b.ival(sizing ? 464 : 499, material);
      b.rval(sizing ? 467 : 502, b.rmiss), b.rval(sizing ? 468 : 503, b.rmiss);
      Hydraulics h;
      dms::clear_messages();
      const Int status = run(b, h, 4);
      if (metal) {
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(dms::messages().empty());
        if (sizing) {
          EXPECT_NEAR(b.r(intv::PS_DIAMETER), ref.r(intv::PS_DIAMETER), 1e-12);
        } else {
          EXPECT_NEAR(b.r(intv::PR_MAX_FLOOD), 0.7, 1e-6);
        }
        continue;
      }
      EXPECT_EQ(status, sizing ? -1 : 0);
      ASSERT_EQ(dms::messages().size(), 1u);
      EXPECT_EQ(dms::messages()[0].number, sizing ? 14 : 13);
      EXPECT_EQ(dms::messages()[0].lines[0], "      PACKED SECTION 1 (STAGES 2 TO 4) HAS NO PACKING FACTOR, NOR AREA");
      for (const std::string& l : dms::messages()[0].lines) EXPECT_LE(l.size(), 80u) << l;
      EXPECT_EQ(b.r(sizing ? 527 : 536), b.rmiss);
    }
  }
  // Plastic rings of their own area and void fraction (102 m2/m3, 0.92) would take a/eps^3, 131
  // 1/m; given the metal ring's measured 27 1/ft they size as the databank ring does (the flood
  // point and drop go by the packing factor alone) and rate back at the design approach.
  for (const bool sizing : {true, false}) {
    Block b = packing(sizing, ref.r(intv::PS_DIAMETER));
    b.ival(sizing ? 462 : 497, 15), b.ival(sizing ? 465 : 500, 119), b.ival(sizing ? 464 : 499, 1);
    b.rval(sizing ? 467 : 502, 102.0), b.rval(sizing ? 468 : 503, 0.92);
    b.rval(sizing ? 466 : 501, 27.0 / 0.3048), b.rval(sizing ? 530 : 538, b.rmiss);
    Hydraulics h;
    dms::clear_messages();
    ASSERT_EQ(run(b, h, 4), 0);
    EXPECT_TRUE(dms::messages().empty());
    EXPECT_NEAR(b.r(sizing ? 530 : 538), 27.0 / 0.3048, 1e-9);
    if (sizing) {
      EXPECT_NEAR(b.r(intv::PS_DIAMETER), ref.r(intv::PS_DIAMETER), 1e-9 * ref.r(intv::PS_DIAMETER));
    } else {
      EXPECT_NEAR(b.r(intv::PR_MAX_FLOOD), 0.7, 1e-6);
    }
  }
  dms::clear_messages();
}

// A design pressure drop no column up to ten times the flooding diameter meets: the section is
// sized for its flooding approach, its record says the pressure-drop iteration failed, and the
// library's error report of that record says so and sets the caller's failure flag; a section
// that met its design says nothing and leaves the flag alone.
// A sized bed with P-UPDATE sets the pressures at the diameter it was sized to, as a rated bed
// of that diameter does (the packing report then truly says the profile was updated); its own
// P-UPDATE of NO keeps it out, and a bed with no height to give a drop fails the run.
TEST(Packing, SizedBedWithPressureUpdateSetsThePressures) {
  Hydraulics base;
  Block s = packing(true, 0.0);
  s.intv[35 - 1] = 1;
  Hydraulics h;
  ASSERT_EQ(run(s, h), 0);
  // Three stages of the same Robbins drop over 1 m of bed at the sized diameter.
  const Real d = s.r(intv::PS_DIAMETER), a = 0.25 * sizing::kPi * d * d;
  const Real dpl = sizing::robbins_pressure_drop(5.6 / a, 3.2 / a, 2.8, 800.0, 0.3e-3,
                                                 sizing::dry_packing_factor(205.0, 0.94));
  EXPECT_EQ(h.p[1], base.p[1]);
  EXPECT_NEAR(h.p[2] - h.p[1], dpl + kHead, 1e-9 * dpl);
  EXPECT_NEAR(h.p[3] - h.p[2], dpl + kHead, 1e-9 * dpl);
  EXPECT_NEAR(h.p[4] - h.p[3], dpl + kHead, 1e-9 * dpl);
  Block r = packing(false, d);
  r.intv[35 - 1] = 1;
  Hydraulics hr;
  ASSERT_EQ(run(r, hr), 0);
  for (Int j = 0; j < NSTG; ++j) EXPECT_NEAR(hr.p[j], h.p[j], 1e-6) << j;
  Block out = packing(true, 0.0);
  out.intv[35 - 1] = 1;
  out.ival(483, 0);
  Hydraulics ho;
  ASSERT_EQ(run(out, ho), 0);
  EXPECT_EQ(ho.p, base.p);
  Block bare = packing(true, 0.0);
  bare.intv[35 - 1] = 1;
  bare.rval(471, bare.rmiss);
  Hydraulics hb;
  EXPECT_EQ(run(bare, hb), -1);
  EXPECT_EQ(hb.p, base.p);
}

// A sized bed whose stages carry different loads: with P-UPDATE each stage steps the pressure by
// its drop on the bed its own loads need, and the stage table shows those very drops (a reader
// adds them up to the profile) with each stage at its design approach; without P-UPDATE the table
// rates every stage on the section's bed, the one the largest load needs.
TEST(Packing, SizedBedReportsTheDropsThePressuresStepBy) {
  const Real gas[NSTG] = {5.6, 5.6, 4.0, 5.0, 5.6};  // kg/s of vapour into stages 1 to 5
  const auto loads = [&](Hydraulics& h) {
    for (Int j = 0; j < NSTG; ++j) h.mv[size_t(j)] = gas[j], h.qv[size_t(j)] = gas[j] / 2.8;
  };
  const Real fpd = sizing::dry_packing_factor(205.0, 0.94);
  const auto robbins = [&](Real mv, Real area) {
    return sizing::robbins_pressure_drop(mv / area, 3.2 / area, 2.8, 800.0, 0.3e-3, fpd);
  };
  // The flow area at which a stage's gas runs at 70 % of its flooding flux.
  const auto own = [&](Real mv) { return mv / (0.7 * sizing::packing_flood_flux(3.2 / mv, 2.8, 800.0, 0.3e-3, fpd)); };

  Block u = packing(true, 0.0);
  u.intv[35 - 1] = 1;
  Hydraulics hu;
  loads(hu);
  const std::vector<Real> before = hu.p;
  ASSERT_EQ(run(u, hu), 0);
  Real total = 0.0;
  for (Int j = 2; j <= 4; ++j) {
    SCOPED_TRACE(j);
    const Real mv = gas[j - 1], dpl = robbins(mv, own(mv));
    EXPECT_NEAR(u.r(intv::PS_STAGE_DROP, j), dpl * 1.0 + kHead, 1e-6 * dpl);  // 1 m of bed a stage
    EXPECT_NEAR(hu.p[size_t(j)] - hu.p[size_t(j - 1)], u.r(intv::PS_STAGE_DROP, j), 1e-9 * dpl);
    EXPECT_NEAR(u.r(intv::PS_STAGE_FLOOD, j), 0.7, 1e-6);
    total += u.r(intv::PS_STAGE_DROP, j);
  }
  EXPECT_EQ(hu.p[1], before[1]);
  EXPECT_NEAR(u.r(intv::PS_DROP), total, 1e-9 * total);
  EXPECT_NEAR(u.r(intv::PS_DROP), hu.p[4] - hu.p[1], 1e-9 * total);
  EXPECT_NEAR(u.r(intv::PS_MAX_FLOOD), 0.7, 1e-6);
  const Real largest = std::sqrt(4.0 * own(5.6) / sizing::kPi);
  EXPECT_NEAR(u.r(intv::PS_DIAMETER), largest, 1e-9 * largest);
  // The lightly loaded stage 3 needs a narrower bed, on which its drop is larger than on the
  // section's.
  const Real section = 0.25 * sizing::kPi * largest * largest;
  EXPECT_GT(u.r(intv::PS_STAGE_DROP, 3), 1.2 * robbins(4.0, section));

  Block f = packing(true, 0.0);
  Hydraulics hf;
  loads(hf);
  ASSERT_EQ(run(f, hf), 0);
  EXPECT_EQ(hf.p, before);
  EXPECT_NEAR(f.r(intv::PS_DIAMETER), largest, 1e-9 * largest);
  Real fixed = 0.0;
  for (Int j = 2; j <= 4; ++j) {
    const Real dpl = robbins(gas[j - 1], section);
    EXPECT_NEAR(f.r(intv::PS_STAGE_DROP, j), dpl + kHead, 1e-6 * dpl) << j;
    fixed += dpl + kHead;
  }
  EXPECT_NEAR(f.r(intv::PS_DROP), fixed, 1e-6 * fixed);
  EXPECT_LT(f.r(intv::PS_STAGE_FLOOD, 3), 0.6);
}

TEST(Packing, DesignPressureDropOutOfReachIsReportedThroughTheSectionRecord) {
  Block flood = packing(true, 0.0);
  Hydraulics h;
  ASSERT_EQ(run(flood, h), 0);
  const Int* ok = &flood.sizing_records[0].i;
  EXPECT_EQ(ok[5], 0);
  EXPECT_EQ(ok[4], 0);
  Block s = packing(true, 0.0);
  s.rval(475, 1e-3);  // Pa per m of packing
  Hydraulics h2;
  ASSERT_EQ(run(s, h2), 0);
  EXPECT_NEAR(s.r(intv::PS_DIAMETER), flood.r(intv::PS_DIAMETER), 1e-12 * flood.r(intv::PS_DIAMETER));
  const Int* rec = &s.sizing_records[0].i;
  EXPECT_EQ(rec[tpsrsec::NUMBER - 1], 1);
  EXPECT_EQ(rec[tpsrsec::FIRST - 1], 2);
  EXPECT_EQ(rec[tpsrsec::LAST - 1], 4);
  EXPECT_EQ(rec[tpsrsec::KIND - 1], tpsrsec::kPackSizing);
  EXPECT_EQ(rec[tpsrsec::FINDING - 1], tpsrsec::kDropNotMet);
  EXPECT_EQ(rec[tpsrsec::CONVERGED - 1], -1);
  // A design drop just above what the flooding diameter gives is met by it: no finding.
  const Real a = 0.25 * sizing::kPi * flood.r(intv::PS_DIAMETER) * flood.r(intv::PS_DIAMETER);
  const Real dpl = sizing::robbins_pressure_drop(5.6 / a, 3.2 / a, 2.8, 800.0, 0.3e-3,
                                                 sizing::dry_packing_factor(205.0, 0.94));
  Block met = packing(true, 0.0);
  met.rval(475, 1.001 * dpl);
  Hydraulics h3;
  ASSERT_EQ(run(met, h3), 0);
  EXPECT_EQ((&met.sizing_records[0].i)[tpsrsec::CONVERGED - 1], 0);
  // A design drop of the whole 3 m bed is that drop over its height: met just above the
  // flooding diameter's, not met at 1 mPa a metre.
  for (const Real per_m : {1.001 * dpl, 1e-3}) {
    Block whole = packing(true, 0.0);
    whole.rval(474, 3.0 * per_m);
    Hydraulics h4;
    ASSERT_EQ(run(whole, h4), 0);
    EXPECT_EQ((&whole.sizing_records[0].i)[tpsrsec::FINDING - 1], per_m > 1.0 ? 0 : tpsrsec::kDropNotMet);
  }

  dms::clear_messages();
  const Int level = 4;
  Int flag = 0;
  TPSR_TPSRER(ok, &level, &ok[3], &ok[4], &ok[1], &ok[2], &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(dms::messages().empty());
  TPSR_TPSRER(rec, &level, &rec[3], &rec[4], &rec[1], &rec[2], &flag);
  EXPECT_EQ(flag, -1);
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].routine, "TPSRER");
  EXPECT_EQ(dms::messages()[0].number, 1);
  EXPECT_EQ(dms::messages()[0].lines[0], "      PACKED SECTION 1 (STAGES 2 TO 4): NO DIAMETER UP TO 10 TIMES");
  dms::clear_messages();
}

// The packed section of packing() as a 250 m2/m3 sheet packing (void fraction 0.96) with
// Stichlmair, Bravo and Fair's constants given (the illustrative C1 5, C2 3, C3 0.45 of the
// correlation tests).
Block sheet_packing(bool sizing, Real diameter) {
  Block b = packing(sizing, diameter);
  const int type = sizing ? 462 : 497, area = sizing ? 467 : 502, stich = sizing ? 485 : 518;
  const int method = sizing ? 476 : 508, most = sizing ? 1189 : 1203;
  b.ival(type, 306);
  b.rval(area, 250.0), b.rval(area + 1, 0.96);
  b.rval(stich, 5.0), b.rval(stich + 1, 3.0), b.rval(stich + 2, 0.45);
  b.ival(method, b.imiss);
  b.rval(most, 0.0);
  return b;
}

// A bed with its Stichlmair constants is rated by the particle model: every stage's drop over its
// metre of bed, its approach to the model's flood point and the liquid it holds (holdup fraction
// of the stage's bed volume at 800/80 kmol/m3) at the stage loads; sized at a 0.7 approach and
// rated back at that diameter it runs at 0.7. The report is told the method (13, STICHL).
TEST(Packing, SheetPackingRatedByStichlmairBravoAndFair) {
  Block s = sheet_packing(true, 0.0);
  Hydraulics h;
  ASSERT_EQ(run(s, h), 0);
  EXPECT_EQ(s.i(476), 13);
  const Real d = s.r(intv::PS_DIAMETER), a = 0.25 * sizing::kPi * d * d;
  ASSERT_GT(d, 0.0);
  const Real uf = sizing::stichlmair_flood_velocity(0.004 / 2.0, 2.8, 800.0, 1e-5, 250.0, 0.96, 5.0, 3.0, 0.45);
  EXPECT_NEAR(2.0 / a, 0.7 * uf, 1e-6 * uf);
  EXPECT_NEAR(s.r(intv::PS_MAX_FLOOD), 0.7, 1e-6);
  // The largest liquid superficial velocity of the sized column, as the rating reports its own.
  EXPECT_NEAR(s.r(intv::PS_MAX_VELOCITY), 0.004 / a, 1e-12);

  Block r = sheet_packing(false, d);
  Hydraulics h2;
  ASSERT_EQ(run(r, h2), 0);
  EXPECT_EQ(r.i(508), 13);
  const sizing::StichlmairDrop bed =
      sizing::stichlmair_pressure_drop(2.0 / a, 0.004 / a, 2.8, 800.0, 1e-5, 250.0, 0.96, 5.0, 3.0, 0.45);
  ASSERT_FALSE(bed.flooded);
  for (Int j = 2; j <= 4; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(r.r(intv::PR_STAGE_FLOOD, j), 0.7, 1e-6);
    EXPECT_NEAR(r.r(intv::PR_STAGE_DROP, j), bed.irrigated + kHead, 1e-9 * bed.irrigated);
    EXPECT_NEAR(r.r(1212, j), bed.holdup * a * 1.0, 1e-9);
  }
  EXPECT_NEAR(r.r(intv::PR_DROP), 3.0 * (bed.irrigated + kHead), 1e-9 * bed.irrigated);
  EXPECT_NEAR(r.r(1203), bed.holdup * a, 1e-9);
  EXPECT_NEAR(r.r(intv::PR_MAX_VELOCITY), 0.004 / a, 1e-12);
  // A sheet packing near 70 % of flood: a few mbar per metre and a few per cent of the bed held
  // as liquid, where Robbins' random-packing correlation with the dry packing factor would put
  // several times the drop.
  EXPECT_GT(bed.irrigated, 100.0);
  EXPECT_LT(bed.irrigated, 1000.0);
  EXPECT_GT(bed.holdup, 0.01);
  EXPECT_LT(bed.holdup, 0.1);
  const Real robbins = sizing::robbins_pressure_drop(5.6 / a, 3.2 / a, 2.8, 800.0, 0.3e-3,
                                                     sizing::dry_packing_factor(250.0, 0.96));
  EXPECT_GT(robbins, 2.0 * bed.irrigated);
}

// Past the model's flood point no steady drop exists: the stage's drop stays missing, the section
// is warned about, and a section that must update the pressures fails the rating rather than
// putting a drop into the column.
TEST(Packing, FloodedSheetPackingGivesNoPressureDrop) {
  Block r = sheet_packing(false, 0.6);
  r.intv[35 - 1] = 1;
  Hydraulics h;
  dms::clear_messages();
  EXPECT_EQ(run(r, h), -1);
  EXPECT_GT(r.r(intv::PR_STAGE_FLOOD, 3), 1.0);
  EXPECT_EQ(r.r(intv::PR_STAGE_DROP, 3), r.rmiss);
  EXPECT_EQ(r.r(intv::PR_DROP), r.rmiss);
  EXPECT_EQ(h.p, Hydraulics().p);
  dms::clear_messages();
}

// The issued messages of one routine, by number, each its lines.
std::vector<std::vector<std::string>> said(const char* routine, Int number) {
  std::vector<std::vector<std::string>> out;
  for (const auto& m : dms::messages())
    if (m.routine == routine && m.number == number) out.push_back(m.lines);
  return out;
}

// Sieve trays whose vapour thins down the section weep on every such stage: the warning counts
// them and names the lowest hole Froude number, the figure of the worst tray's rating.
TEST(TrayRating, WeepingWarningNamesTheWeepingStagesAndTheWorst) {
  struct Case {
    std::vector<Real> qv;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{2.0, 2.0, 0.5, 0.3, 2.0},
       {"      SIEVE TRAYS OF TRAY SECTION 1 (STAGES 2 TO 4) WEEP ON 2 STAGES,", "      3 TO 4: HOLE FROUDE NUMBER "}},
      {{2.0, 2.0, 2.0, 0.3, 2.0}, {"      SIEVE TRAYS OF TRAY SECTION 1 (STAGES 2 TO 4) WEEP AT STAGE 4:",
                                   "      HOLE FROUDE NUMBER "}},
      {{2.0, 2.0, 2.0, 2.0, 2.0}, {}},
  };
  for (const Case& c : cases) {
    Block b = tray_rating(1.5, 2, 0);
    Hydraulics h;
    h.qv = c.qv;
    for (Int j = 0; j < NSTG; ++j) h.mv[j] = h.qv[j] * h.rhov[j];
    dms::clear_messages();
    ASSERT_EQ(run(b, h, 3), 0);
    const auto weep = said("TPSAR", 2);
    Real low = 1e30;
    Int worst = 0, weeping = 0;
    for (Int j = 2; j <= 4; ++j)
      if (b.r(intv::TR_PANEL_A + intv::PANEL_FROUDE, j) < 0.5) {
        ++weeping;
        if (b.r(intv::TR_PANEL_A + intv::PANEL_FROUDE, j) < low)
          low = b.r(intv::TR_PANEL_A + intv::PANEL_FROUDE, j), worst = j;
      }
    if (c.lines.empty()) {
      EXPECT_EQ(weeping, 0);
      EXPECT_TRUE(weep.empty());
      continue;
    }
    ASSERT_EQ(weep.size(), 1u);
    ASSERT_EQ(weep[0].size(), 2u);
    EXPECT_EQ(weep[0][0], c.lines[0]);
    char v[16];
    std::snprintf(v, sizeof v, "%.3f", low);
    EXPECT_EQ(weep[0][1], c.lines[1] + v + (weeping > 1 ? " AT STAGE " + std::to_string(worst) : std::string()) +
                              " IS BELOW 0.5.");
  }
  dms::clear_messages();
}

// A sheet packing with neither Stichlmair constants nor a packing factor has only a/eps^3, a
// random packing's estimate on which Robbins' drop is several times a sheet's and Kister and
// Gill's flood point as far off: nothing is rated on it. Rated for the report, its flooding
// approach, drops and holdups stay missing (its loads are given) and the run is told why; rated
// to update the pressures, or sized, the section fails with the pressures untouched and no
// diameter. A factor word an earlier pass filled with the estimate is known for one. With a
// packing factor given, Robbins' drop at that factor moves the pressures.
TEST(Packing, SheetPackingWithoutItsConstantsIsNotRatedOnARandomPackingsFactor) {
  const auto bare = [](bool sizing) {
    Block r = sheet_packing(sizing, 1.0);
    for (int m = 0; m < 3; ++m) r.rval((sizing ? 485 : 518) + m, r.rmiss);
    return r;
  };
  const Real a = 0.25 * sizing::kPi;
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "the estimate in the factor word" : "no factor");
    Block r = bare(false);
    if (older) r.rval(538, sizing::dry_packing_factor(250.0, 0.96));
    Hydraulics h;
    dms::clear_messages();
    ASSERT_EQ(run(r, h, 4), 0);
    for (Int j = 2; j <= 4; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(r.r(intv::PR_STAGE_FLOOD, j), r.rmiss);
      EXPECT_EQ(r.r(intv::PR_STAGE_DROP, j), r.rmiss);
      EXPECT_EQ(r.r(1212, j), r.rmiss);
      EXPECT_NEAR(r.r(intv::PR_STAGE_VELOCITY, j), 0.004 / a, 1e-12);
    }
    for (int w : {536, 537, 1203}) EXPECT_EQ(r.r(w), r.rmiss) << w;
    if (older) {
      EXPECT_EQ(r.r(538), r.rmiss);  // the estimate is not kept as a factor
    }
    EXPECT_NEAR(r.r(intv::PR_MAX_CSB), (2.0 / a) * std::sqrt(2.8 / (800.0 - 2.8)), 1e-12);
    const auto warned = said("TPSAR", 7);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0][0], "      PACKED SECTION 1 (STAGES 2 TO 4) IS A SHEET PACKING WITHOUT");
    EXPECT_EQ(warned[0][2], "      DROP AND HOLDUP ARE NOT RATED (A/EPS**3 IS A RANDOM PACKING'S ESTIMATE).");
    EXPECT_TRUE(said("TPSAR", 1).empty());  // no flooding warning on a figure not rated
  }
  {
    SCOPED_TRACE("rated to update the pressures");
    Block r = bare(false);
    r.intv[35 - 1] = 1;
    Hydraulics h;
    dms::clear_messages();
    EXPECT_EQ(run(r, h, 4), -1);
    EXPECT_EQ(h.p, Hydraulics().p);
    EXPECT_EQ(said("TPSAR", 5).size(), 1u);
    const auto lost = said("TPSAR", 3);
    ASSERT_EQ(lost.size(), 1u);
    // Every line whole: the third carries the end of the second's text.
    ASSERT_EQ(lost[0].size(), 3u);
    EXPECT_EQ(lost[0][1], "      ITS PRESSURE DROP CANNOT BE CALCULATED (TRAY TYPE, DIAMETER OR PACKED");
    EXPECT_EQ(lost[0][2], "      HEIGHT).");
  }
  {
    SCOPED_TRACE("sized");
    Block r = bare(true);
    Hydraulics h;
    dms::clear_messages();
    EXPECT_EQ(run(r, h, 4), -1);
    for (int w : {527, 528}) EXPECT_EQ(r.r(w), r.rmiss) << w;
    EXPECT_EQ(h.p, Hydraulics().p);
    const auto refused = said("TPSAR", 6);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0][2], "      KNOWN (A/EPS**3 IS A RANDOM PACKING'S ESTIMATE), SO IT IS NOT SIZED.");
    // The section record tells the end of the run why the section failed.
    const Int* rec = &r.sizing_records[0].i;
    EXPECT_EQ(rec[tpsrsec::FINDING - 1], tpsrsec::kNoCapacity);
    dms::clear_messages();
    const Int level = 4;
    Int flag = 0;
    TPSR_TPSRER(rec, &level, &rec[3], &rec[4], &rec[1], &rec[2], &flag);
    EXPECT_EQ(flag, -1);
    const auto ended = said("TPSRER", 4);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0][1], "      NO KNOWN FLOODING CAPACITY (NO STICHLMAIR CONSTANTS OR PACKING FACTOR).");
  }
  Block r = bare(false);
  r.intv[35 - 1] = 1;
  // An open sheet packing's factor (12 1/ft): at 66 1/m this 1 m bed would run past Robbins'
  // flood point, where it has no drop to update the pressures with.
  const Real fp = 40.0;
  r.rval(538, fp);
  Hydraulics h;
  ASSERT_EQ(run(r, h), 0);
  EXPECT_EQ(r.i(508), 18);
  const Real dp = sizing::robbins_pressure_drop(5.6 / a, 3.2 / a, 2.8, 800.0, 0.3e-3, fp);
  for (Int j = 2; j <= 4; ++j) EXPECT_NEAR(r.r(intv::PR_STAGE_DROP, j), dp + kHead, 1e-9 * dp) << j;
  EXPECT_NE(h.p, Hydraulics().p);
  dms::clear_messages();
}

TEST(SizingStandIn, NothingToSizeWithoutSections) {
  Block b;
  b.intv[2484 - 1] = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  Hydraulics h;
  EXPECT_EQ(run(b, h), 0);
  EXPECT_EQ(h.p, Hydraulics().p);
}

}  // namespace

// ---- Stage hydraulics of a rate-based column --------------------------------------------------

namespace {

// The rate-based column's section kind of a tray rating section (2 is a packed one).
constexpr Int kEoTrayKind = 4;

// One stage's hydraulics call: two components (benzene and toluene molecular weights) whose
// transport properties follow simple linear laws in x, T and P, so that the derivative vectors
// the caller hands in are exact.
struct EoStage {
  Int kind = 2, code = 1, mode = 1, status = 99, level = 0;
  Real l = 0.04, v = 0.07, p = 1.0e5, tl = 360.0, tv = 365.0, diam = 1.6, height = 1.0;
  std::vector<Real> x = {0.4, 0.6}, y = {0.6, 0.4};
  std::vector<Int> idx = {1, 2};
  std::vector<Real> mw = {78.11, 92.14};
  Real dp = 0, fap = 0;
  std::vector<Real> deriv = std::vector<Real>(4 * 2 + 17, 0.0);
  // Linear property laws over (x1, x2, T, P): value and its derivative vector.
  struct Law {
    Real c1, c2, ct, cp;
    Real at(const std::vector<Real>& z, Real t, Real pr) const {
      return c1 * z[0] + c2 * z[1] + ct * (t - 350.0) + cp * (pr - 1.0e5);
    }
    std::vector<Real> grad() const { return {c1, c2, ct, cp}; }
  };
  Law vml{0.089, 0.106, 1.2e-4, -1e-12}, vmv{29.0, 29.5, 0.08, -2.9e-4}, mul{0.30e-3, 0.28e-3, -3e-6, 0.0},
      muv{0.9e-5, 0.85e-5, 2.5e-8, 0.0}, sig{0.021, 0.0205, -1.2e-4, 0.0};
  Int call(Block& b) {
    Int nstg = NSTG, stage = 3, rb = -1, nc = 2, w70 = 0;
    Int lintv = static_cast<Int>(b.intv.size()), lrealv = static_cast<Int>(b.realv.size());
    Real rmiss = b.rmiss;
    Real vl = vml.at(x, tl, p), vv = vmv.at(y, tv, p), ml = mul.at(x, tl, p), mv = muv.at(y, tv, p),
         sg = sig.at(x, tl, p);
    const auto g = [](const Law& w) { return w.grad(); };
    std::vector<Real> dvl = g(vml), dvv = g(vmv), dml = g(mul), dmv = g(muv), dsg = g(sig);
    TPSR_EOTPSR2(&kind, &code, &stage, &rb, &nstg, &p, &l, &v, &nc, idx.data(), mw.data(), x.data(), y.data(), &rmiss,
                 &vl, dvl.data(), &vv, dvv.data(), &ml, dml.data(), &mv, dmv.data(), &sg, dsg.data(), &lintv, &lrealv,
                 b.intv.data(), b.realv.data(), &level, nullptr, nullptr, &w70, &mode, &diam, &height, &dp, &fap,
                 deriv.data(), &status);
    return status;
  }
};

// The stage's loads as the rating library's stage hydraulics lists carry them.
Hydraulics eo_loads(EoStage& s) {
  Hydraulics h;
  Real mwl = 0, mwv = 0;
  for (int i = 0; i < 2; ++i) mwl += s.x[size_t(i)] * s.mw[size_t(i)], mwv += s.y[size_t(i)] * s.mw[size_t(i)];
  const Real vl = s.vml.at(s.x, s.tl, s.p), vv = s.vmv.at(s.y, s.tv, s.p);
  for (Int j = 0; j < NSTG; ++j) {
    h.ml[size_t(j)] = s.l * mwl, h.mv[size_t(j)] = s.v * mwv, h.ql[size_t(j)] = s.l * vl, h.qv[size_t(j)] = s.v * vv;
    h.rhol[size_t(j)] = mwl / vl, h.rhov[size_t(j)] = mwv / vv;
    h.mul[size_t(j)] = s.mul.at(s.x, s.tl, s.p), h.sigma[size_t(j)] = s.sig.at(s.x, s.tl, s.p);
    h.muv[size_t(j)] = s.muv.at(s.y, s.tv, s.p);
  }
  return h;
}

// The stage's pressure drop and flooding approach are those its section's rating gives for the
// same loads (stage 3 of the section), the approach between `least` and flooding.
void expect_stage_as_rated(EoStage& s, Block& b, Hydraulics& h, Real least) {
  ASSERT_EQ(run(b, h), 0);
  ASSERT_EQ(s.call(b), 0);
  EXPECT_NEAR(s.dp, b.r(intv::PR_STAGE_DROP, 3), 1e-10 * s.dp);
  EXPECT_NEAR(s.fap, b.r(intv::PR_STAGE_FLOOD, 3), 1e-10 * s.fap);
  EXPECT_GT(s.fap, least);
  EXPECT_LT(s.fap, 1.0);
}

}  // namespace

// A rate-based packed stage gets the pressure drop and flooding approach its rated section reports
// for the same loads; Robbins' correlation in the units it was published in (lb/(ft2 h), lb/ft3,
// cP, 1/ft, in H2O/ft) gives the same drop; and loaded to its flooding point (L and V scaled
// together, so L/V stays) the bed's drop per metre is Kister and Gill's flood drop: 2 in H2O/ft,
// this bed's 75 1/ft being past their fit's 60 (0.12 Fp^0.7 below it).
TEST(RateBasedHydraulics, PackedStageAgreesWithItsRatingAndFloodsAtKisterAndGillsDrop) {
  EoStage s;
  Block b = packing(false, s.diam);
  Hydraulics h = eo_loads(s);
  expect_stage_as_rated(s, b, h, 0.2);

  const Real area = 0.25 * sizing::kPi * s.diam * s.diam;
  const Real g = h.mv[2] / area * 737.338, lq = h.ml[2] / area * 737.338;
  const Real rg = h.rhov[2] * 0.062428, rl = h.rhol[2] * 0.062428, fpd = 205.0 / std::pow(0.94, 3) * 0.3048;
  const Real gf = g * std::sqrt(0.075 / rg) * std::sqrt(fpd / 20.0);
  const Real lf = lq * (62.4 / rl) * std::sqrt(fpd / 20.0) * std::pow(h.mul[2] * 1000.0, 0.1);
  const Real base = 7.4e-8 * gf * gf * std::pow(10.0, 2.7e-5 * lf);
  const Real inch_per_ft = base + 0.4 * std::pow(lf / 20000.0, 0.1) * std::pow(base, 4.0);
  EXPECT_NEAR(s.dp, (inch_per_ft * 249.089 / 0.3048 + 9.80665 * h.rhov[2]) * s.height, 1e-4 * s.dp);

  const Real f0 = s.fap;
  s.l /= f0, s.v /= f0;
  ASSERT_EQ(s.call(b), 0);
  EXPECT_NEAR(s.fap, 1.0, 1e-9);
  ASSERT_GT(fpd, 60.0);
  EXPECT_NEAR(s.dp / s.height - 9.80665 * h.rhov[2], 2.0 * 249.089 / 0.3048, 1e-6 * s.dp);
}

// A rate-based stage of a bed with Stichlmair constants takes the drop and approach its rating
// gives for the same loads.
TEST(RateBasedHydraulics, SheetPackingStageAgreesWithItsRating) {
  EoStage s;
  Block b = sheet_packing(false, s.diam);
  Hydraulics h = eo_loads(s);
  expect_stage_as_rated(s, b, h, 0.1);
}

// A rate-based stage of a sheet packing without its Stichlmair constants or a packing factor
// gives neither a drop nor a flooding approach, whether its section sets the pressures or not: a
// base-flooding diameter sized on the random-packing estimate a/eps^3 comes out far too large.
// The run is told why.
TEST(RateBasedHydraulics, SheetPackingWithoutItsConstantsGivesNothing) {
  for (Int update : {0, 1}) {
    SCOPED_TRACE(update);
    EoStage s;
    s.level = 4;
    Block b = sheet_packing(false, s.diam);
    for (int m = 0; m < 3; ++m) b.rval(518 + m, b.rmiss);
    b.ival(516, update);
    dms::clear_messages();
    EXPECT_EQ(s.call(b), -1);
    EXPECT_EQ(s.dp, b.rmiss);
    EXPECT_EQ(s.fap, b.rmiss);
    const auto why = said("TPSAR", 8);
    ASSERT_EQ(why.size(), 1u);
    EXPECT_EQ(why[0][1], "      STICHLMAIR CONSTANTS OR A PACKING FACTOR: ITS PRESSURE DROP AND FLOODING");
  }
  dms::clear_messages();
}

// A rate-based sieve tray: the rating's tray pressure drop and fraction of flooding.
// Sieve trays and bubble caps.
TEST(RateBasedHydraulics, TrayStagesAgreeWithTheirRating) {
  for (Int type : {Int(2), Int(1)}) {
    SCOPED_TRACE(type);
    EoStage s;
    s.kind = kEoTrayKind;
    Block b = tray_rating(s.diam, type, 0);
    for (int w : {697, 698}) b.list(w, NSTG);
    Hydraulics h = eo_loads(s);
    ASSERT_EQ(run(b, h), 0);
    ASSERT_EQ(s.call(b), 0);
    EXPECT_NEAR(s.dp, b.r(intv::TR_PANEL_A + intv::PANEL_DROP, 3), 1e-10 * s.dp);
    EXPECT_NEAR(s.fap, b.r(intv::TR_PANEL_A + intv::PANEL_FLOOD, 3), 1e-10 * s.fap);
    EXPECT_GT(s.dp, 300.0);  // a few cm of liquid
  }
}

// The two derivative blocks against central differences of the whole chain: every input moved
// in turn, the properties recomputed from their laws at the moved state.
TEST(RateBasedHydraulics, DerivativeBlocksAgreeWithCentralDifferences) {
  for (Int kind : {Int(2), kEoTrayKind}) {
    SCOPED_TRACE(kind);
    EoStage s;
    s.kind = kind;
    Block b = kind == 2 ? packing(false, s.diam) : tray_rating(s.diam, 2, 0);
    s.mode = 2;
    ASSERT_EQ(s.call(b), 0);
    const std::vector<Real> d = s.deriv;
    const Int n = 2;
    // Inputs in block order: x1, x2, y1, y2, L, TL, V, TV, P, diameter, height.
    const auto input = [&](EoStage& e, Int k) -> Real& {
      if (k < n) return e.x[size_t(k)];
      if (k < 2 * n) return e.y[size_t(k - n)];
      Real* r[] = {&e.l, &e.tl, &e.v, &e.tv, &e.p, &e.diam, &e.height};
      return *r[k - 2 * n];
    };
    for (Int k = 0; k < 2 * n + 7; ++k) {
      if (kind != 2 && k == 2 * n + 6) continue;  // trays take no packed height
      EoStage up = s, dn = s;
      up.mode = dn.mode = 1;
      const Real h = 1e-5 * std::max(std::fabs(input(s, k)), 1e-3);
      input(up, k) += h, input(dn, k) -= h;
      ASSERT_EQ(up.call(b), 0);
      ASSERT_EQ(dn.call(b), 0);
      const Real ddp = (up.dp - dn.dp) / (2 * h), dfap = (up.fap - dn.fap) / (2 * h);
      EXPECT_NEAR(d[size_t(k)], ddp, 1e-5 * std::max(std::fabs(ddp), s.dp * 1e-3)) << "pressure drop, input " << k;
      EXPECT_NEAR(d[size_t(2 * n + 10 + k)], dfap, 1e-5 * std::max(std::fabs(dfap), 1e-3)) << "flooding, input " << k;
    }
    // The vapour load drives both results up.
    EXPECT_GT(d[size_t(2 * n + 2)], 0.0);
    EXPECT_GT(d[size_t(2 * n + 10 + 2 * n + 2)], 0.0);
  }
}

// Stages the library cannot rate fail with the missing marker in both results, never with a zero
// drop a solve could converge on: bubble caps on a tray too small for one, a packing without a
// packed height, a stage without vapour, a kind that is neither packing nor trays.
TEST(RateBasedHydraulics, StagesItCannotRateFail) {
  struct Case {
    const char* what;
    Int kind, tray;
    Real height, v;
  };
  const Case cases[] = {{"bubble caps too large for the tray", kEoTrayKind, 1, 1.0, 0.07},
                        {"no packed height", 2, 0, 0.0, 0.07},
                        {"no vapour", 2, 0, 1.0, 0.0},
                        {"an unknown kind", 5, 0, 1.0, 0.07}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EoStage s;
    s.kind = k.kind, s.height = k.height, s.v = k.v;
    if (k.tray == 1) s.diam = 0.12;
    Block b = k.tray > 0 ? tray_rating(s.diam, k.tray, 0) : packing(false, s.diam);
    EXPECT_EQ(s.call(b), -1);
    EXPECT_EQ(s.dp, b.rmiss);
    EXPECT_EQ(s.fap, b.rmiss);
  }
}

// ---- Section results of an open column's hydraulic stages --------------------------------------

namespace {

namespace eo = kdx::tpsr::eo;

// The thirteen stage arrays of the open column from the rating's stage hydraulics.
std::vector<std::vector<Real>> eo_arrays(const Hydraulics& h) {
  std::vector<std::vector<Real>> w(eo::kStageArrays, std::vector<Real>(NSTG, 0.0));
  for (Int j = 0; j < NSTG; ++j) {
    w[eo::kW6][j] = h.mv[j], w[eo::kW8][j] = h.qv[j], w[eo::kW40][j] = 80.0, w[eo::kW10][j] = h.rhov[j];
    w[eo::kW12][j] = h.muv[j], w[eo::kW5][j] = h.ml[j], w[eo::kW7][j] = h.ql[j], w[eo::kW22][j] = 85.0;
    w[eo::kW9][j] = h.rhol[j], w[eo::kW11][j] = h.mul[j], w[eo::kW13][j] = h.sigma[j];
    w[eo::kW14][j] = (h.ml[j] / h.mv[j]) * std::sqrt(h.rhov[j] / h.rhol[j]);
    w[eo::kW15][j] = h.mv[j] * std::sqrt(h.rhov[j] / (h.rhol[j] - h.rhov[j]));
  }
  return w;
}

Int eo_sections(Block& b, const std::vector<Real>& p, std::vector<std::vector<Real>>& w, std::vector<Real>& res,
                std::vector<Real>* der) {
  Int nstg = NSTG, status = 99, lintv = static_cast<Int>(b.intv.size()), lrealv = static_cast<Int>(b.realv.size());
  Int level = 0, mode = der ? 2 : 1, opt = 0;
  res.assign(size_t(eo::result_words(NSTG)), -1.0);
  if (der) der->assign(size_t(eo::derivative_words(NSTG)), -1.0);
  auto a = [&](int k) { return w[size_t(k)].data(); };
  TPSR_EOTPSR(&nstg, p.data(), a(eo::kW6), a(eo::kW8), a(eo::kW40), a(eo::kW10), a(eo::kW12), a(eo::kW5),
              a(eo::kW7), a(eo::kW22), a(eo::kW9), a(eo::kW11), a(eo::kW13), a(eo::kW14), a(eo::kW15), nullptr, &opt,
              &lintv, b.intv.data(), &opt, &lrealv, b.realv.data(), res.data(), der ? der->data() : nullptr, &level,
              nullptr, nullptr, &mode, &status);
  return status;
}

// Every slope of the open results `kinds` of stages 2 to 4 against a central difference: each
// stage input but the pressure (the arrays at their place in the derivative set) and each of the
// section's `nparams` parameters (the REALV lists from word `first` on), stepped both ways.
Int check_open_slopes(Block& b, const Hydraulics& loads, std::vector<std::vector<Real>>& w, const std::vector<Real>& der,
                      int first, int nparams, const std::vector<int>& kinds, Real tol) {
  static constexpr int kArray[eo::kStageInputs] = {-1, eo::kW6, eo::kW10, eo::kW5, eo::kW9, eo::kW11, eo::kW13,
                                                   eo::kW8, eo::kW12, eo::kW7, eo::kW14, eo::kW15, eo::kW22};
  Int checked = 0;
  for (Int j = 2; j <= 4; ++j)
    for (int m = 1; m < eo::kStageInputs + nparams; ++m) {
      Real* at = m < eo::kStageInputs ? &w[size_t(kArray[m])][size_t(j - 1)]
                                      : &b.realv[b.intv[first + m - eo::kStageInputs - 1] - 1];
      const Real base = *at, step = 1e-5 * std::max(std::fabs(base), 1e-3);
      std::vector<Real> up, dn;
      *at = base + step;
      const int sup = eo_sections(b, loads.p, w, up, nullptr);
      *at = base - step;
      const int sdn = eo_sections(b, loads.p, w, dn, nullptr);
      *at = base;
      EXPECT_EQ(sup, 0);
      EXPECT_EQ(sdn, 0);
      if (sup != 0 || sdn != 0) return checked;
      for (int k : kinds) {
        const Int s = eo::slot(NSTG, k, 1, j);
        const Real fd = (up[size_t(s)] - dn[size_t(s)]) / (2.0 * step);
        EXPECT_NEAR(der[size_t(s * eo::kInputs + m)], fd, tol * (1.0 + std::fabs(fd)))
            << "stage " << j << " result " << k << " input " << m;
        ++checked;
      }
    }
  return checked;
}

}  // namespace

// Valve trays on stages 2 to 4, each stage with its own loads: the open column's stage results
// are the rating's (drop, panel values), the parameters the input left open are written as the
// rating takes them, and every derivative is a central difference of the results.
TEST(OpenColumnHydraulics, StageResultsAreTheRatingsWithTheirSlopes) {
  Block b = tray_rating(1.5, 3, 1);
  for (int w = 1496; w <= 1501; ++w) b.list(w);
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) h.qv[j] *= 1.0 + 0.1 * Real(j), h.ql[j] *= 1.0 + 0.05 * Real(j), h.ml[j] *= 1.0 + 0.05 * Real(j);
  const Hydraulics loads = h;
  ASSERT_EQ(run(b, h), 0);
  std::vector<std::vector<Real>> w = eo_arrays(loads);
  std::vector<Real> res, der;
  ASSERT_EQ(eo_sections(b, loads.p, w, res, &der), 0);
  // The rating's parameters: its diameter, no foaming, tray spacing, 140 valves a square metre,
  // the downcomer froth at half the liquid's density, no dry-drop factor.
  EXPECT_EQ(b.r(intv::TR_DIAMETER), 1.5);
  EXPECT_EQ(b.r(1496), 1.0);
  EXPECT_EQ(b.r(1498), 0.6);
  EXPECT_EQ(b.r(1499), 140.0);
  EXPECT_EQ(b.r(1500), 0.5);
  EXPECT_EQ(b.r(1501), 1.0);
  for (Int j = 2; j <= 4; ++j) {
    const Real dp = res[size_t(eo::slot(NSTG, eo::kDrop, 1, j))];
    EXPECT_NEAR(dp, b.r(intv::TR_PANEL_A + intv::PANEL_DROP, j), 1e-9 * dp) << j;
    EXPECT_NEAR(dp, h.p[size_t(j)] - h.p[size_t(j - 1)], 1e-6) << j;
    EXPECT_NEAR(res[size_t(eo::slot(NSTG, eo::kPanelBackup, 1, j))], b.r(intv::TR_PANEL_A + intv::PANEL_BACKUP, j),
                1e-12)
        << j;
    EXPECT_NEAR(res[size_t(eo::slot(NSTG, eo::kPanelBackupShare, 1, j))],
                b.r(intv::TR_PANEL_A + intv::PANEL_BACKUP_RATIO, j), 1e-12)
        << j;
    EXPECT_NEAR(res[size_t(eo::slot(NSTG, eo::kPanelFlood, 1, j))], b.r(intv::TR_PANEL_A + intv::PANEL_FLOOD, j), 1e-12)
        << j;
    EXPECT_GT(res[size_t(eo::slot(NSTG, eo::kDry, 1, j))], 0.0);
    EXPECT_LT(res[size_t(eo::slot(NSTG, eo::kDry, 1, j))], dp);
  }
  // Stages outside the section have no results.
  EXPECT_EQ(res[size_t(eo::slot(NSTG, eo::kDrop, 1, 1))], 0.0);
  // The slopes: each stage input but the pressure (the drops do not move with it) and each
  // section parameter stepped both ways.
  std::vector<int> every;
  for (int k = 1; k <= eo::kResults; ++k) every.push_back(k);
  EXPECT_GT(check_open_slopes(b, loads, w, der, 1495, eo::kInputs - eo::kStageInputs, every, 1e-6), 0);
  // A dry-drop factor of 1.2 raises the dry drop by a fifth and the stage drop by as much.
  b.realv[b.intv[1501 - 1] - 1] = 1.2;
  std::vector<Real> raised;
  ASSERT_EQ(eo_sections(b, loads.p, w, raised, nullptr), 0);
  const Int s = eo::slot(NSTG, eo::kDry, 1, 3), d = eo::slot(NSTG, eo::kDrop, 1, 3);
  EXPECT_NEAR(raised[size_t(s)], 1.2 * res[size_t(s)], 1e-9 * res[size_t(s)]);
  EXPECT_NEAR(raised[size_t(d)] - res[size_t(d)], 0.2 * res[size_t(s)], 1e-9 * res[size_t(d)]);
}

// A rated bed on stages 2 to 4 that updates the pressures: each stage's drop over its height of
// bed, its flooding factor and its liquid hold-up are the rating's, the open parameters are written as it takes them
// (a stage a third of the 3 m bed), and the slopes are central differences.
TEST(OpenColumnHydraulics, PackedStagesAreTheRatingsWithTheirSlopes) {
  // 1.6 m: the raised loads of the lower stages would flood a 1.4 m bed, which then has no drop.
  Block b = packing(false, 1.6);
  b.intv[35 - 1] = 1;
  b.ival(516, 1);
  b.list(1485), b.list(1486);
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) h.qv[j] *= 1.0 + 0.1 * Real(j), h.mv[j] *= 1.0 + 0.1 * Real(j);
  const Hydraulics loads = h;
  ASSERT_EQ(run(b, h), 0);
  std::vector<std::vector<Real>> w = eo_arrays(loads);
  std::vector<Real> res, der;
  ASSERT_EQ(eo_sections(b, loads.p, w, res, &der), 0);
  EXPECT_EQ(b.r(intv::PR_DIAMETER), 1.6);
  EXPECT_EQ(b.r(1485), 1.0);
  EXPECT_NEAR(b.r(1486), 1.0, 1e-12);
  for (Int j = 2; j <= 4; ++j) {
    EXPECT_NEAR(res[size_t(eo::slot(NSTG, eo::kDrop, 1, j))], b.r(intv::PR_STAGE_DROP, j),
                1e-9 * b.r(intv::PR_STAGE_DROP, j))
        << j;
    EXPECT_NEAR(res[size_t(eo::slot(NSTG, eo::kFlood, 1, j))], b.r(intv::PR_STAGE_FLOOD, j),
                1e-9 * b.r(intv::PR_STAGE_FLOOD, j))
        << j;
    EXPECT_NEAR(res[size_t(eo::slot(NSTG, eo::kDrop, 1, j))], h.p[size_t(j)] - h.p[size_t(j - 1)], 1e-6) << j;
    // The hold-up is the closed rating's liquid (its volume), in moles at the liquid's density
    // (800 kg/m3) and molecular weight (85) of the open column's arrays.
    const Real held = b.r(1212, j);
    ASSERT_GT(held, 0.0) << j;
    EXPECT_NEAR(res[size_t(eo::slot(NSTG, eo::kHoldup, 1, j))], held * 800.0 / 85.0, 1e-9 * held) << j;
  }
  // (the flooding flux is a bisection: its differences agree to its tolerance)
  EXPECT_GT(check_open_slopes(b, loads, w, der, 1484, eo::kPackParams, {eo::kDrop, eo::kFlood, eo::kHoldup}, 1e-4), 0);
}

// Sized sieve trays on stages 2 to 4 that update the pressures, each stage with its own loads:
// each stage is sized for itself, so the open column's diameter of a stage is the sizing
// profile's, its drop is the step the closed sizing gives the pressure below it, and a stage with
// more vapour needs a wider column. The system, over-design and flooding factors the input leaves
// open are written as the sizing takes them; every derivative is a central difference.
TEST(OpenColumnHydraulics, SizedTrayStagesAreSizedForThemselves) {
  Block b = tray_sizing();
  b.intv[35 - 1] = 1;
  b.ival(599, 1);
  for (int w = 1528; w <= 1530; ++w) b.list(w);
  Hydraulics h;
  for (Int j = 0; j < NSTG; ++j) h.qv[j] *= 1.0 + 0.1 * Real(j), h.mv[j] *= 1.0 + 0.1 * Real(j);
  const Hydraulics loads = h;
  ASSERT_EQ(run(b, h), 0);
  std::vector<std::vector<Real>> w = eo_arrays(loads);
  std::vector<Real> res, der;
  ASSERT_EQ(eo_sections(b, loads.p, w, res, &der), 0);
  EXPECT_EQ(b.r(1528), 1.0);
  EXPECT_EQ(b.r(1529), 1.0);
  EXPECT_EQ(b.r(1530), 0.8);
  for (Int j = 2; j <= 4; ++j) {
    const Real d = res[size_t(eo::slot(NSTG, eo::kDiameter, 1, j))], dp = res[size_t(eo::slot(NSTG, eo::kDrop, 1, j))];
    EXPECT_NEAR(d, b.r(intv::TS_STAGE_DIAMETER, j), 1e-12) << j;
    EXPECT_NEAR(dp, h.p[size_t(j)] - h.p[size_t(j - 1)], 1e-6) << j;
    // A sieve tray's drop: a few hundred pascals to about a kilopascal.
    EXPECT_GT(dp, 200.0) << j;
    EXPECT_LT(dp, 1500.0) << j;
    if (j > 2) {
      EXPECT_GT(d, res[size_t(eo::slot(NSTG, eo::kDiameter, 1, j - 1))]) << j;
    }
  }
  // An over-design factor of 1.21 sizes every stage for 21 % more vapour and liquid: the net area
  // grows with the loads, the diameter by their square root (1.1).
  b.realv[b.intv[1529 - 1] - 1] = 1.21;
  std::vector<Real> wider;
  ASSERT_EQ(eo_sections(b, loads.p, w, wider, nullptr), 0);
  const Int s3 = eo::slot(NSTG, eo::kDiameter, 1, 3);
  EXPECT_NEAR(wider[size_t(s3)], 1.1 * res[size_t(s3)], 1e-3 * res[size_t(s3)]);
  b.realv[b.intv[1529 - 1] - 1] = 1.0;
  EXPECT_GT(check_open_slopes(b, loads, w, der, 1528, 3, {eo::kDrop, eo::kDiameter}, 1e-5), 0);
}
