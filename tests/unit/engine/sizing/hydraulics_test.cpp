// Tray and packing correlations against hand calculations from the published forms (the numbers
// in the comments were worked out by hand from the equations as their sources print them) and
// against the physics they must show.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/sizing/hydraulics.h"
#include "engine/sizing/raschig.h"

using namespace kdx;
using namespace kdx::sizing;

namespace {

void near_rel(Real got, Real want, Real rel = 1e-3) { EXPECT_NEAR(got, want, rel * std::abs(want)) << got; }

// A light-hydrocarbon sieve tray: rhoL 800, rhoV 2.8 kg/m3, sigma 21 dyn/cm, 0.6 m spacing.
constexpr Real RL = 800.0, RV = 2.8, SIG = 0.021;

TEST(TrayCorrelations, FairFloodingAndDiameterByHand) {
  // C_SB = 0.0105 + 8.127e-4 * 600^0.755 * exp(-1.463 * 0.05^0.842) = 0.100956 m/s.
  const Real csb = fair_capacity_factor(0.6, 0.05);
  near_rel(csb, 0.100956);
  // U_nf = 0.100956 * (21/20)^0.2 * sqrt(797.2/2.8) = 1.72018 m/s.
  const Real uf = flooding_velocity(csb, SIG, RL, RV);
  near_rel(uf, 1.72018);
  // 2 m3/s at 80 % of flood, 12 % downcomers: D = sqrt(4 * 2/(0.8*1.72018) / 0.88 / pi) = 1.45010 m.
  near_rel(flooding_diameter(2.0, uf, 0.8, 0.12), 1.45010);
  // Fair's chart: capacity rises with the spacing and falls as the liquid load grows.
  EXPECT_GT(fair_capacity_factor(0.9, 0.05), csb);
  EXPECT_LT(fair_capacity_factor(0.6, 0.5), csb);
  // A vapour as dense as its liquid cannot be separated from it: no flooding velocity.
  EXPECT_EQ(flooding_velocity(csb, SIG, 5.0, 5.0), 0.0);
}

TEST(TrayCorrelations, SieveTrayPressureDropAndBackupByHand) {
  // 1.8 m/s on the bubbling area, 10 % open, 5 mm holes in a 3 mm deck, 50 mm weir 1.2 m long,
  // 4 l/s of liquid, 40 mm apron clearance.
  const Real c0 = sieve_orifice_coefficient(0.1, 0.6);
  near_rel(c0, 0.753771);  // 0.074 + exp(0.174 - 0.56)
  const Real hd = sieve_dry_head(18.0, c0, RL, RV);
  near_rel(hd, 0.101762);  // (2.8/800) * 18^2 / (2 g 0.753771^2)
  const ClearLiquid cl = bennett_clear_liquid(1.8, RL, RV, 0.05, 0.004, 1.2);
  near_rel(cl.alpha, 0.194463);  // exp(-12.55 * (1.8 sqrt(2.8/797.2))^0.91)
  near_rel(cl.hcl, 0.0161058);   // alpha (0.05 + 0.50045 (0.004/(1.2 alpha))^0.67)
  const Real hs = surface_tension_head(SIG, RL, 0.005);
  near_rel(hs, 0.00321211);  // 6 * 0.021 / (g 800 0.005)
  const Real ht = hd + cl.hcl + hs;
  near_rel(ht * RL * kGravity, 949.908);  // Pa per tray
  const Real how = weir_crest(0.004, 1.2);
  near_rel(how, 0.0167358);  // 0.75 (0.004/1.2)^(2/3)
  const Real hdc = apron_head(0.004, 1.2 * 0.04);
  near_rel(hdc, 0.00115278);  // 0.166 (0.004/0.048)^2
  near_rel(downcomer_backup(0.05, how, ht, hdc), 0.188968);
  // 0.1 m2 of downcomer holding 0.189 m of liquid against 4 l/s: 4.72 s.
  near_rel(downcomer_residence_time(0.1, 0.188968, 0.004), 4.7242);
  // Vigorous hole velocity: far from weeping; a trickle of vapour: below the weep Froude number.
  near_rel(hole_froude(18.0, RL, RV, cl.hcl), 2.67951);
  EXPECT_LT(hole_froude(1.0, RL, RV, 0.05), kWeepFroude);
}

TEST(TrayCorrelations, SegmentGeometry) {
  // A half circle: chord = diameter, height = radius.
  near_rel(segment_area(2.0, 1.0), 0.5 * kPi);
  near_rel(segment_chord(2.0, 1.0), 2.0);
  for (Real f : {0.05, 0.1, 0.12, 0.3}) {
    const Real h = segment_height_for_fraction(1.5, f);
    near_rel(segment_area(1.5, h), f * 0.25 * kPi * 1.5 * 1.5, 1e-9);
  }
  // The usual 12 % downcomer has a weir of about 0.77 diameters (Coulson & Richardson's plate
  // layout chart gives lw/D = 0.76 to 0.77 at 12 %).
  EXPECT_NEAR(segment_chord(1.0, segment_height_for_fraction(1.0, 0.12)), 0.766, 0.01);
}

// A 14-gauge (1.9 mm) stainless valve (8000 kg/m3) on the light-hydrocarbon tray.
TEST(TrayCorrelations, ValveDeckDryHeadByHand) {
  constexpr Real tv = 0.0019, rhom = 8000.0;
  // The bulletin's constants are in inches of liquid with the orifice velocity in ft/s:
  // 1 in/(ft/s)^2 = 0.0254/0.3048^2 = 0.273403 m/(m/s)^2.
  // Partly open at 3 m/s: 1.35 * 0.0019 * 8000/800 + 0.2 * 0.273403 * (2.8/800) * 9 = 0.0273724 m.
  near_rel(valve_dry_head(3.0, RL, RV, tv, rhom, kFlatOrificeValve), 0.0273724, 1e-5);
  // Fully open at 10 m/s: 0.86 * 0.273403 * (2.8/800) * 100 = 0.0822944 m.
  near_rel(valve_dry_head(10.0, RL, RV, tv, rhom, kFlatOrificeValve), 0.0822944, 1e-5);
  // The valves open fully where the two laws meet: (1.35 tv rhoM/(rhoV 0.66 * 0.273403))^0.5 = 6.37288 m/s.
  const Real uo = valve_full_opening_velocity(RV, tv, rhom, kFlatOrificeValve);
  near_rel(uo, 6.37288, 1e-5);
  const Real lo = valve_dry_head(uo * (1.0 - 1e-9), RL, RV, tv, rhom, kFlatOrificeValve);
  const Real hi = valve_dry_head(uo * (1.0 + 1e-9), RL, RV, tv, rhom, kFlatOrificeValve);
  EXPECT_NEAR(lo, hi, 1e-9);
  // Floating valves: at a trickle of vapour the drop is the valves' weight the vapour carries,
  // 1.35 tv rhoM g in pascals, whatever the liquid it is expressed in.
  for (Real rl : {600.0, 800.0, 1000.0})
    near_rel(valve_dry_head(1e-3, rl, RV, tv, rhom, kFlatOrificeValve) * rl * kGravity, 1.35 * tv * rhom * kGravity,
             1e-6);
  // Heavier valves hold the deck shut to a higher drop; fully open, the drop is an orifice's,
  // four times as large at twice the velocity and not hanging on the valves' weight.
  EXPECT_GT(valve_dry_head(3.0, RL, RV, 2 * tv, rhom, kFlatOrificeValve),
            valve_dry_head(3.0, RL, RV, tv, rhom, kFlatOrificeValve));
  near_rel(valve_dry_head(20.0, RL, RV, tv, rhom, kFlatOrificeValve),
           4.0 * valve_dry_head(10.0, RL, RV, tv, rhom, kFlatOrificeValve), 1e-12);
  near_rel(valve_dry_head(20.0, RL, RV, tv, 2700.0, kFlatOrificeValve),
           valve_dry_head(20.0, RL, RV, tv, rhom, kFlatOrificeValve), 1e-12);
  // A venturi orifice loses less than a flat one once open.
  EXPECT_LT(valve_dry_head(20.0, RL, RV, tv, rhom, kVenturiValve),
            0.5 * valve_dry_head(20.0, RL, RV, tv, rhom, kFlatOrificeValve));
  // Fully open, the deck is an orifice, hd = (rhoV/rhoL) uh^2/(2 g C^2): the constants imply
  // discharge coefficients of 1/(2 g K2 0.273403)^0.5, 0.4657 flat and 0.7518 venturi, below the
  // ideal 1, the flat one below a bare sharp-edged hole's 0.61 (the valve turns the jet aside).
  for (const ValveConstants& k : {kFlatOrificeValve, kVenturiValve}) {
    const Real c = std::sqrt((RV / RL) * 100.0 / (2.0 * kGravity * valve_dry_head(10.0, RL, RV, 0.0, rhom, k)));
    near_rel(c, k.k2 == kFlatOrificeValve.k2 ? 0.4657 : 0.7518, 1e-3);
    EXPECT_LT(c, k.k2 == kFlatOrificeValve.k2 ? 0.61 : 1.0);
  }
}

// Glitsch's downcomer design velocity in gpm/ft2 (250 gpm/ft2 = 250 x 3.785412e-3/60 m3/s over
// 0.09290304 m2 = 0.169774 m/s), each of its three limits by hand. rhoL 800, rhoV 2.8 kg/m3 is
// 49.767 lb/ft3 apart, root 7.05461; 0.6 m is 23.622 in: 250, 289.24 and 257.15 gpm/ft2, the
// first the least. 500 and 20 kg/m3 (root 5.47407) at 36 in: 41 x 5.47407 = 224.437 gpm/ft2 =
// 0.152414 m/s; at 18 in: 7.5 x 18^0.5 x 5.47407 = 174.184 gpm/ft2 = 0.118288 m/s.
TEST(TrayCorrelations, GlitschDowncomerDesignVelocityByHand) {
  near_rel(glitsch_downcomer_velocity(RL, RV, 0.6, 1.0), 0.169774, 1e-5);
  near_rel(glitsch_downcomer_velocity(500.0, 20.0, 0.9144, 1.0), 0.152414, 1e-5);
  near_rel(glitsch_downcomer_velocity(500.0, 20.0, 0.4572, 1.0), 0.118288, 1e-5);
  // A foaming system's factor scales every limit: amine contactors (0.73) take less.
  near_rel(glitsch_downcomer_velocity(500.0, 20.0, 0.4572, 0.73), 0.73 * 0.118288, 1e-5);
  // No density difference, no downflow.
  EXPECT_EQ(glitsch_downcomer_velocity(20.0, 20.0, 0.6, 1.0), 0.0);
}

// The panels and downcomers of one- to four-pass trays share the column's cross-section,
// its liquid and its vapour without loss or double count.
TEST(TrayCorrelations, MultiPassLayoutAccountsForTheWholeTray) {
  constexpr Real d = 3.0, ws = 0.33, wc = 0.25, wo = 0.25;
  const Real at = 0.25 * kPi * d * d, as = segment_area(d, ws);
  const TrayLayout one = tray_layout(d, 1, ws, 0.0, 0.0, 0.0);
  ASSERT_TRUE(one.ok);
  near_rel(one.active + 2 * as, at, 1e-12);
  near_rel(one.net, at - as, 1e-12);
  near_rel(one.panel[0].weir, segment_chord(d, ws), 1e-12);
  // Two passes: a centre band of 0.25 m across the 3 m column, 2 x asin(0.125/1.5) x 1.5^2 +
  // 2 x 0.125 x sqrt(1.5^2 - 0.125^2) = 0.749131 m2, its weirs 2 sqrt(1.5^2 - 0.125^2) = 2.98957 m.
  const TrayLayout two = tray_layout(d, 2, ws, wc, 0.0, 0.0);
  ASSERT_TRUE(two.ok);
  near_rel(two.panel[1].dc_area, 0.749131, 1e-5);
  near_rel(two.panel[1].weir, 2.98957, 1e-5);
  near_rel(two.active + 2 * as + two.panel[1].dc_area, at, 1e-12);
  near_rel(two.path, 1.5 - ws - 0.5 * wc, 1e-12);
  // Four passes, off-centre downcomers where both panels of a half have one flow path.
  const Real xo = equal_path_off_centre(d, ws, wc);
  near_rel((1.5 - ws) - (xo + 0.5 * wo), (xo - 0.5 * wo) - 0.5 * wc, 1e-12);
  const TrayLayout four = tray_layout(d, 4, ws, wc, wo, xo);
  ASSERT_TRUE(four.ok);
  near_rel(four.active + 2 * as + four.panel[1].dc_area + 2 * four.panel[2].dc_area, at, 1e-12);
  // The off-centre weirs: the short one on the wall side, the long one on the centre side.
  EXPECT_LT(four.panel[2].weir, four.panel[3].weir);
  // Three passes: one side and one off-centre downcomer a tray, at (1.5 - 0.33 + 0.125)/3 =
  // 0.431667 m from the axis for one flow path of 0.613333 m on every panel. The middle panel is
  // the band |x| < 0.306667 m, 2 (0.306667 sqrt(1.5^2 - 0.306667^2) + 1.5^2 asin(0.306667/1.5)) =
  // 1.82710 m2, its weir 2 sqrt(1.5^2 - 0.306667^2) = 2.93663 m, the outer one's 2.78577 m.
  const Real x3 = equal_path_three_pass(d, ws, wo);
  near_rel(x3, 0.431667, 1e-6);
  const TrayLayout three = tray_layout(d, 3, ws, 0.0, wo, x3);
  ASSERT_TRUE(three.ok);
  near_rel(three.path, 0.613333, 1e-6);
  near_rel(three.path, 2 * (x3 - 0.5 * wo), 1e-12);
  near_rel(three.panel[1].area, 1.82710, 1e-5);
  near_rel(three.panel[1].weir, 2.93663, 1e-5);
  near_rel(three.panel[2].weir, 2.78577, 1e-5);
  near_rel(three.panel[0].weir, segment_chord(d, ws), 1e-12);
  // The tray's own two downcomers and the two it is fed from fill the rest of the cross-section;
  // the vapour above it loses only the first two.
  const Real ao = three.panel[1].dc_area;
  near_rel(three.active + 2 * as + 2 * ao, at, 1e-12);
  near_rel(three.net, at - as - ao, 1e-12);
  near_rel(three.panel[0].area, three.panel[2].area, 1e-12);
  // The off-centre downcomer takes two panels' liquid and hands it to two panels below.
  near_rel(three.panel[1].dc_liquid, 2.0 / 3.0, 1e-12);
  near_rel(three.panel[1].apron_liquid + three.panel[2].apron_liquid, three.panel[1].dc_liquid, 1e-12);
  for (const TrayLayout* t : {&one, &two, &three, &four}) {
    Real liquid = 0.0, vapour = 0.0, weight = 0.0, area = 0.0;
    for (int p = 0; p < t->passes; ++p) {
      liquid += t->panel[p].liquid, weight += t->panel[p].weight, area += t->panel[p].area;
      vapour += t->panel[p].vapour;
      // The vapour goes where the bubbling area is.
      near_rel(t->panel[p].vapour, t->panel[p].area / t->active, 1e-12);
    }
    // Four passes list the outer and inner panel twice (A and C, B and D: one panel on
    // alternate trays), so the listed panels hold one tray's worth either way.
    near_rel(weight, 1.0, 1e-12);
    near_rel(liquid, 1.0, 1e-12);
    near_rel(vapour, 1.0, 1e-12);
    near_rel(area, t->active, 1e-12);
    // Every downcomer takes what its weirs spill into it: one or two panels' liquid.
    for (int p = 0; p < t->passes; ++p) {
      const TrayPanel& q = t->panel[p];
      const Real feeders = q.position != 0 ? 2.0 : 1.0;
      near_rel(q.dc_liquid, feeders * q.liquid, 1e-12);
    }
  }
  // A downcomer that does not fit between its neighbours leaves no tray to rate.
  EXPECT_FALSE(tray_layout(d, 4, ws, wc, wo, 0.2).ok);
  EXPECT_FALSE(tray_layout(d, 3, ws, 0.0, wo, 0.1).ok);   // into the middle panel's inlet band
  EXPECT_FALSE(tray_layout(d, 3, ws, 0.0, wo, 1.1).ok);   // into the side downcomer
  EXPECT_FALSE(tray_layout(d, 2, 1.6, wc, 0.0, 0.0).ok);
}

// Sloped downcomers, their bottoms 60 % of their tops: a tray's inlet is the bottom of the
// downcomer above and its outlet the top of its own, so each tray's bubbling area is the
// cross-section less its outlets' tops and its inlets' bottoms, and each panel's vapour crosses
// its own tray's area (A and B share one tray, C and D the next on four passes; A and B on
// alternate trays on two). The liquid leaves under the apron at the bottom edge; the vapour still
// floods in the net area above the tops.
TEST(TrayCorrelations, SlopedDowncomersGiveTheTrayBelowTheirBottomArea) {
  constexpr Real d = 3.0, r = 1.5, ws = 0.33, wc = 0.25, wo = 0.25, f = 0.6;
  const Real at = 0.25 * kPi * d * d;
  const auto strip = [&](Real a, Real b) { return segment_area(d, r - a) - segment_area(d, r - b); };
  const Real as = segment_area(d, ws), asb = segment_area(d, f * ws);
  const Real ac = 2 * strip(0, 0.5 * wc), acb = 2 * strip(0, 0.5 * f * wc);
  const DowncomerBottoms bottoms{f * ws, f * wc, f * wo};
  const Real x4 = equal_path_off_centre(d, ws, wc), x3 = equal_path_three_pass(d, ws, wo);
  const auto off = [&](Real x, Real w) { return strip(x - 0.5 * w, x + 0.5 * w); };
  struct Case {
    int passes;
    Real x;
    std::vector<std::vector<int>> trays;  // the panels of each tray
    std::vector<Real> areas;              // each tray's bubbling area by hand
  };
  const Case cases[] = {
      {1, 0.0, {{0}}, {at - as - asb}},
      {2, 0.0, {{0}, {1}}, {0.5 * (at - 2 * as - acb), 0.5 * (at - ac - 2 * asb)}},
      {3, x3, {{0, 1, 2}}, {at - as - asb - off(x3, wo) - off(x3, f * wo)}},
      {4, x4, {{0, 1}, {2, 3}}, {0.5 * (at - 2 * as - ac - 2 * off(x4, f * wo)), 0.5 * (at - 2 * asb - acb - 2 * off(x4, wo))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    const TrayLayout straight = tray_layout(d, c.passes, ws, wc, wo, c.x);
    const TrayLayout sloped = tray_layout(d, c.passes, ws, wc, wo, c.x, bottoms);
    ASSERT_TRUE(sloped.ok);
    near_rel(sloped.net, straight.net, 1e-12);
    Real vapour = 0.0, weight = 0.0;
    for (size_t t = 0; t < c.trays.size(); ++t) {
      Real area = 0.0, share = 0.0;
      for (int p : c.trays[t]) area += sloped.panel[p].area, share += sloped.panel[p].vapour;
      near_rel(area, c.areas[t], 1e-12);
      // Half the vapour a listed half-tray (two and four passes), all of it on one and three.
      for (int p : c.trays[t]) near_rel(sloped.panel[p].vapour / sloped.panel[p].area, share / area, 1e-12);
    }
    for (int p = 0; p < c.passes; ++p) {
      const TrayPanel &q = sloped.panel[p], &o = straight.panel[p];
      vapour += q.vapour, weight += q.weight;
      near_rel(q.dc_area, o.dc_area, 1e-12);
      near_rel(q.weir, o.weir, 1e-12);
      EXPECT_GT(q.area, o.area);
      // (a side downcomer's bottom edge is nearer the wall than its top's; a band's edges move
      // to its middle)
      if (q.position == 0) {
        EXPECT_LT(q.apron, o.apron);
      }
    }
    near_rel(vapour, 1.0, 1e-12);
    near_rel(weight, 1.0, 1e-12);
  }
  // The side downcomer's apron is the chord at its bottom edge.
  near_rel(tray_layout(d, 1, ws, 0.0, 0.0, 0.0, bottoms).panel[0].apron, segment_chord(d, f * ws), 1e-12);
  // A bottom not narrower than its top is a straight downcomer.
  near_rel(tray_layout(d, 1, ws, 0.0, 0.0, 0.0, {2 * ws, 0.0, 0.0}).active, at - 2 * as, 1e-12);
}

TEST(PackingCorrelations, RobbinsPressureDropByHand) {
  // 25 mm metal Pall rings: a = 205 m2/m3, eps = 0.94: Fpd = 246.814 1/m (75.23 1/ft).
  const Real fpd = dry_packing_factor(205.0, 0.94);
  near_rel(fpd, 246.814);
  // G = 1.5, L = 10 kg/(m2 s), muL = 0.3 cP: Gf = 1405.07, Lf = 15840.6 (lb/ft2 h units),
  // dP = 0.400277 in H2O/ft = 327.12 Pa/m.
  near_rel(robbins_pressure_drop(1.5, 10.0, RV, RL, 0.3e-3, fpd), 327.125);
  // Kister and Gill: 0.12 Fp^0.7 in H2O/ft at flooding for packing factors up to 60 1/ft (56 1/ft:
  // 2.00869 in H2O/ft, 1641.54 Pa/m); past their fit's range (this estimate's 75.23 1/ft, 1 in
  // ceramic Raschig rings' 179) the bed floods at 2 in H2O/ft, 1634.44 Pa/m, where the fit would
  // give 2.46976 and 4.4.
  near_rel(kister_gill_flood_drop(56.0 / 0.3048), 1641.54);
  near_rel(kister_gill_flood_drop(fpd), 1634.44);
  near_rel(kister_gill_flood_drop(179.0 / 0.3048), 1634.44);
  // A dry bed: the first term alone, quadrupling with the doubled gas flux.
  const Real dry1 = robbins_pressure_drop(1.0, 0.0, RV, RL, 0.3e-3, fpd);
  near_rel(robbins_pressure_drop(2.0, 0.0, RV, RL, 0.3e-3, fpd), 4.0 * dry1, 1e-3);
  // Irrigation raises the pressure drop.
  EXPECT_GT(robbins_pressure_drop(1.0, 10.0, RV, RL, 0.3e-3, fpd), dry1);
}

TEST(PackingCorrelations, FloodFluxMeetsTheFloodPressureDrop) {
  const Real fpd = dry_packing_factor(205.0, 0.94);
  for (Real lg : {0.5, 2.0, 10.0}) {
    SCOPED_TRACE(lg);
    const Real g = packing_flood_flux(lg, RV, RL, 0.3e-3, fpd);
    ASSERT_GT(g, 0.0);
    near_rel(robbins_pressure_drop(g, lg * g, RV, RL, 0.3e-3, fpd), kister_gill_flood_drop(fpd), 1e-6);
  }
  // More liquid per unit of gas floods the bed at a lower gas rate.
  EXPECT_LT(packing_flood_flux(10.0, RV, RL, 0.3e-3, fpd), packing_flood_flux(0.5, RV, RL, 0.3e-3, fpd));
  EXPECT_EQ(packing_flood_flux(1.0, RV, RL, 0.3e-3, 0.0), 0.0);
}

// The flood capacity of random packings against the textbook correlations, at the converged
// loads of a 16 bar depropaniser's stripping section (2 in metal Pall rings, measured packing
// factor 27 1/ft, F_LV 0.52) and of a benzene-toluene column at 1 atm (1 in rings, 56 1/ft,
// F_LV 0.083). Eckert's flood line, Wankat's fit, by hand in its English units: Y = 0.0413014 and
// G = 1.60316 lb/(ft2 s) = 7.82733 kg/(m2 s) at 16 bar; Y = 0.143705, G = 4.43982 kg/(m2 s) at
// 1 atm. At 16 bar Robbins' liquid load at his flood point is past the 20000 he fitted and his
// capacity more than 30 % above Eckert's: Eckert's governs, and Billet and Schultes' flood point
// (their own constants for the ring, CFl 1.580) agrees with it within 5 %. At 1 atm Robbins' is
// the lower, within 10 % of Eckert's and of Billet and Schultes' (CFl 2.083).
TEST(PackingCorrelations, FloodCapacityOfRandomPackingsAgainstTheGeneralisedCorrelation) {
  struct Case {
    Real ml, mv, rhol, rhov, mul, muv, fp_ft, area, voidf, cfl, cs, eckert;
    bool robbins_in_range;
  };
  const Case cases[] = {
      {3.2724, 2.0340, 424.71, 44.469, 7.7043e-5, 9.5767e-6, 27.0, 112.6, 0.951, 1.580, 2.725, 7.82733, false},
      {5.4161, 4.1399, 778.50, 3.1674, 2.3309e-4, 9.05e-6, 56.0, 223.5, 0.954, 2.083, 2.627, 4.43982, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fp_ft);
    const Real lg = k.ml / k.mv, fp = k.fp_ft / 0.3048;
    const Real eckert = eckert_flood_flux(lg, k.rhov, k.rhol, k.mul, fp);
    near_rel(eckert, k.eckert, 1e-5);
    const Real robbins = packing_flood_flux(lg, k.rhov, k.rhol, k.mul, fp);
    const Real used = random_packing_flood_flux(lg, k.rhov, k.rhol, k.mul, fp);
    EXPECT_EQ(used, std::min(robbins, eckert));
    EXPECT_EQ(robbins_liquid_load(lg * robbins, k.rhol, k.mul, fp) <= kRobbinsMostLiquidLoad, k.robbins_in_range);
    Real ql = k.ml / k.rhol, qv = k.mv / k.rhov, flv = lg * std::sqrt(k.rhov / k.rhol), r[5];
    Real ml = k.ml, mv = k.mv, rhol = k.rhol, rhov = k.rhov, mul = k.mul, muv = k.muv, voidf = k.voidf, area = k.area;
    Real cfl = k.cfl, cs = k.cs;
    const Int variant = 1;
    TPSR_RASCHFS(&ml, &mv, &ql, &qv, &rhol, &rhov, &mul, &muv, &flv, &voidf, &area, &cfl, &cs, &r[0], &r[1], &r[2],
                 &variant, &r[3], &r[4]);
    const Real billet = r[0] * k.rhov;
    if (k.robbins_in_range) {
      EXPECT_EQ(used, robbins);
      near_rel(robbins, eckert, 0.10);
      near_rel(robbins, billet, 0.10);
    } else {
      EXPECT_EQ(used, eckert);
      EXPECT_GT(robbins, 1.3 * eckert);
      near_rel(eckert, billet, 0.05);
    }
  }
  // Below the flood line's range (F_LV 0.01) the line is held at its end: a smaller flux.
  const Real at_end = 0.01 / std::sqrt(RV / RL);
  EXPECT_EQ(eckert_flood_flux(0.1 * at_end, RV, RL, 0.3e-3, 200.0), eckert_flood_flux(at_end, RV, RL, 0.3e-3, 200.0));
  EXPECT_EQ(eckert_flood_flux(1.0, RV, RL, 0.3e-3, 0.0), 0.0);
}

// Stichlmair, Bravo and Fair's bed worked by hand from the paper's equations for a 250 m2/m3
// sheet packing (void fraction 0.96, constants C1 5, C2 3, C3 0.45) with air and water near
// ambient (rhoG 1.2, muG 1.8e-5, rhoL 1000): particle diameter 0.96 mm; at uG 1.5 m/s Re 96,
// f0 0.80827, c -0.25385, dry drop 82.453 Pa/m, holdup below loading 0.034386 at 10 m3/(m2 h);
// the root of dP/dP0 found by bisection on a fine scan from the dry drop.
TEST(PackingCorrelations, StichlmairBravoFairByHand) {
  struct Case {
    Real ug, ul_m3_m2h, dry, wet, holdup;
  };
  const Case cases[] = {
      {1.5, 10.0, 82.4534, 140.436, 0.0345267},
      {2.5, 40.0, 203.577, 683.798, 0.0950719},
      {1.5, 0.0, 82.4534, 82.4534, 0.0},  // no liquid: the dry bed
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ug);
    const StichlmairDrop d =
        stichlmair_pressure_drop(k.ug, k.ul_m3_m2h / 3600.0, 1.2, 1000.0, 1.8e-5, 250.0, 0.96, 5.0, 3.0, 0.45);
    EXPECT_FALSE(d.flooded);
    EXPECT_NEAR(d.dry, k.dry, 1e-5 * k.dry);
    EXPECT_NEAR(d.irrigated, k.wet, 1e-5 * k.wet);
    EXPECT_NEAR(d.holdup, k.holdup, 1e-5 * k.holdup + 1e-15);
    // The holdup relation alone, at the drop the model balanced it with, gives that holdup.
    EXPECT_NEAR(stichlmair_holdup(k.ul_m3_m2h / 3600.0, 250.0, 0.96, d.irrigated, 1000.0), d.holdup, 1e-12);
  }
  // Past the flood point (4 m/s against 60 m3/(m2 h)) no holdup balances the drop.
  const StichlmairDrop f = stichlmair_pressure_drop(4.0, 60.0 / 3600.0, 1.2, 1000.0, 1.8e-5, 250.0, 0.96, 5.0, 3.0, 0.45);
  EXPECT_TRUE(f.flooded);
  // Creeping flow (friction all viscous, C1 alone): the drop is linear in the gas velocity.
  const Real slow = stichlmair_pressure_drop(0.01, 0.0, 1.2, 1000.0, 1.8e-5, 250.0, 0.96, 5.0, 0.0, 0.0).dry;
  const Real slower = stichlmair_pressure_drop(0.005, 0.0, 1.2, 1000.0, 1.8e-5, 250.0, 0.96, 5.0, 0.0, 0.0).dry;
  EXPECT_NEAR(slow / slower, 2.0, 1e-12);
}

// The flood point of the same bed with the liquid at 1/240 of the gas velocity (60 m3/(m2 h)
// against 4 m/s): the gas velocity at which the drop balance first has no root, found by hand
// with a 20000-point scan of the balance between the dry drop and the drop that fills the voids,
// is 3.07289 m/s. Below it the drop is steady and climbs steeply toward it; past it the bed floods.
TEST(PackingCorrelations, StichlmairFloodPointByHand) {
  const Real ratio = (60.0 / 3600.0) / 4.0;
  auto bed = [&](Real ug) {
    return stichlmair_pressure_drop(ug, ratio * ug, 1.2, 1000.0, 1.8e-5, 250.0, 0.96, 5.0, 3.0, 0.45);
  };
  const Real uf = stichlmair_flood_velocity(ratio, 1.2, 1000.0, 1.8e-5, 250.0, 0.96, 5.0, 3.0, 0.45);
  EXPECT_NEAR(uf, 3.07289, 1e-4 * 3.07289);
  EXPECT_FALSE(bed(0.999 * uf).flooded);
  EXPECT_TRUE(bed(1.001 * uf).flooded);
  // Loading: at half the flood velocity the bed holds what it holds without gas flow,
  // h0 = 0.555 (a uL^2/(g eps^4.65))^(1/3); near the flood point the gas holds back half as much
  // again, and the drop over the dry drop has more than doubled from its value at half load.
  const auto static_holdup = [](Real ul) {
    return 0.555 * std::cbrt(250.0 * ul * ul / (9.80665 * std::pow(0.96, 4.65)));
  };
  const StichlmairDrop half = bed(0.5 * uf), near = bed(0.999 * uf);
  EXPECT_NEAR(half.holdup / static_holdup(ratio * 0.5 * uf), 1.0, 0.02);
  EXPECT_GT(near.holdup / static_holdup(ratio * 0.999 * uf), 1.3);
  EXPECT_GT(near.irrigated / near.dry, 2.0 * half.irrigated / half.dry);
  // More liquid a unit of gas floods the bed sooner; a dry bed has no flood point in the model.
  EXPECT_LT(stichlmair_flood_velocity(4.0 * ratio, 1.2, 1000.0, 1.8e-5, 250.0, 0.96, 5.0, 3.0, 0.45), uf);
  EXPECT_EQ(stichlmair_flood_velocity(0.0, 1.2, 1000.0, 1.8e-5, 250.0, 0.96, 5.0, 3.0, 0.45), 0.0);
}

// A bed of spheres: Stichlmair, Bravo and Fair built the particle model on the single-sphere drag
// law, C1 24, C2 4, C3 0.4. At a void fraction of 0.4 its dry drop must follow Ergun's equation
// for packed spheres, 150 muG u (1 - eps)^2/(eps^3 d^2) + 1.75 rhoG u^2 (1 - eps)/(eps^3 d), which
// itself scatters by about a quarter: within 40 % from creeping flow (Re 0.1) to Re 1000, and
// within 10 % at both ends.
TEST(PackingCorrelations, StichlmairDryBedOfSpheresFollowsErgun) {
  const Real eps = 0.4, d = 0.005, a = 6.0 * (1.0 - eps) / d, rho = 1.2, mu = 1.8e-5;
  for (Real re : {0.1, 1.0, 10.0, 50.0, 200.0, 1000.0}) {
    SCOPED_TRACE(re);
    const Real u = re * mu / (rho * d);
    const Real ergun = 150.0 * mu * u * (1.0 - eps) * (1.0 - eps) / (eps * eps * eps * d * d) +
                       1.75 * rho * u * u * (1.0 - eps) / (eps * eps * eps * d);
    const Real dry = stichlmair_pressure_drop(u, 0.0, rho, 1000.0, mu, a, eps, 24.0, 4.0, 0.4).dry;
    EXPECT_NEAR(dry / ergun, 1.0, (re <= 0.1 || re >= 1000.0) ? 0.10 : 0.40);
  }
}

}  // namespace
