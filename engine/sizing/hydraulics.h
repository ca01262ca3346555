// Tray and packing hydraulics of the sizing and rating library: one published correlation per
// function, SI units throughout (m, m/s, m3/s, kg/m3, N/m, Pa, Pa.s) unless a name says otherwise.
// Heads are metres of clear liquid.
#pragma once
#include "core/types.h"

namespace kdx::sizing {

inline constexpr Real kGravity = 9.80665;
inline constexpr Real kPi = 3.14159265358979323846;

// ---- Trays -------------------------------------------------------------------------------------

// Fair's (1961) flooding capacity factor C_SB (m/s) at a surface tension of 20 dyn/cm, as fitted
// by Lygeros and Magoulas (1986): C_SB = 0.0105 + 8.127e-4 TS^0.755 exp(-1.463 F_LV^0.842), TS the
// tray spacing in mm, F_LV = (L/V) sqrt(rhoV/rhoL) on a mass basis.
Real fair_capacity_factor(Real spacing, Real flv);

// Flooding velocity on the net area (Fair 1961): C_SB (sigma/20)^0.2 sqrt((rhoL - rhoV)/rhoV),
// sigma in dyn/cm. Zero when the liquid is not denser than the vapour.
Real flooding_velocity(Real csb, Real sigma, Real rhol, Real rhov);

// Area of the circular segment of chord height h cut from a circle of diameter d, and the chord
// (weir) length of that segment.
Real segment_area(Real d, Real h);
Real segment_chord(Real d, Real h);
// Height of the segment that takes the fraction f (0 to 0.5) of the circle's area.
Real segment_height_for_fraction(Real d, Real f);

// Column diameter at which the vapour volume flow qv runs at the fraction `flood` of the flooding
// velocity on the net area, the downcomers taking the fraction dcf of the cross-section
// (A_net = A_total (1 - dcf), the basis of Fair's chart).
Real flooding_diameter(Real qv, Real uflood, Real flood, Real dcf);

// Crest over a segmental weir (Francis formula as Coulson & Richardson, Chemical Engineering
// vol. 6, give it for plates): how = 0.75 (qL/lw)^(2/3), qL m3/s, lw m.
Real weir_crest(Real ql, Real lw);

// Orifice coefficient of a sieve deck: fit of the Liebson, Kelley and Bullington (1957) curves,
// C0 = 0.74 (Ah/Aa) + exp(0.29 t/dh - 0.56), Ah/Aa the open fraction of the bubbling area, t/dh
// the deck thickness over the hole diameter.
Real sieve_orifice_coefficient(Real open_fraction, Real thickness_over_hole);

// Dry sieve-tray head, the orifice equation: hd = (rhoV/rhoL) uh^2 / (2 g C0^2), uh the hole
// velocity.
Real sieve_dry_head(Real uh, Real c0, Real rhol, Real rhov);

// Clear liquid height on the tray, Bennett, Agrawal and Cook (1983): alpha_e = exp(-12.55
// Ks^0.91), Ks = ua sqrt(rhoV/(rhoL - rhoV)) (ua on the bubbling area), C = 0.50 + 0.438 exp(-137.8
// hw), hcl = alpha_e (hw + C (qL/(lw alpha_e))^0.67).
struct ClearLiquid {
  Real alpha;  // effective relative froth density
  Real hcl;    // clear liquid height (m)
};
ClearLiquid bennett_clear_liquid(Real ua, Real rhol, Real rhov, Real hw, Real ql, Real lw);

// Surface-tension head of bubble formation at the holes (Bennett et al. 1983, as Seader and
// Henley give it): h_sigma = 6 sigma / (g rhoL dh).
Real surface_tension_head(Real sigma, Real rhol, Real dh);

// Head loss of the liquid under the downcomer apron (Coulson & Richardson vol. 6):
// hdc = 0.166 (qL/Aap)^2, Aap the clearance area under the apron.
Real apron_head(Real ql, Real aap);

// Downcomer backup (Coulson & Richardson vol. 6): hb = hw + how + ht + hdc.
Real downcomer_backup(Real hw, Real how, Real ht, Real hdc);

// Liquid residence time in the downcomer (Coulson & Richardson vol. 6): tr = Ad hb / qL.
Real downcomer_residence_time(Real ad, Real hb, Real ql);

// Hole Froude number of Lockett and Banik (1986), uh sqrt(rhoV/(g hcl rhoL)); below 0.5 a sieve
// tray weeps.
Real hole_froude(Real uh, Real rhol, Real rhov, Real hcl);
inline constexpr Real kWeepFroude = 0.5;

// Dry head of a valve deck (m of clear liquid), Glitsch's Ballast Tray Design Manual (Bulletin
// 4900) as Kister, Distillation Design (1992), section 6.3, reproduces it: while the valves float
// partly open the vapour carries their weight, hd = 1.35 tv rhoM/rhoL + K1 (rhoV/rhoL) uh^2; once
// fully open the deck is an orifice, hd = K2 (rhoV/rhoL) uh^2; the valves open fully where the two
// meet, so the head is the larger of them. uh the velocity through the valve orifices, tv the
// valve thickness and rhoM its metal's density; k1, k2 in the bulletin's units (inches of liquid
// with uh in ft/s), converted here.
struct ValveConstants {
  Real k1, k2;
};
// Flat-orifice valves (V-1 and the like) and venturi orifices (V-4).
inline constexpr ValveConstants kFlatOrificeValve{0.2, 0.86};
inline constexpr ValveConstants kVenturiValve{0.1, 0.33};
Real valve_dry_head(Real uh, Real rhol, Real rhov, Real tv, Real rhom, ValveConstants k);
// Orifice velocity at which the valves are just fully open: (1.35 tv rhoM / (rhoV (K2 - K1)))^0.5.
Real valve_full_opening_velocity(Real rhov, Real tv, Real rhom, ValveConstants k);

// Bubble-cap trays. The tray pressure drop sums, in clear-liquid heads, the dry drop of the caps
// and the liquid the gas passes: the static seal over the slots, the crest over the weir and half
// the hydraulic gradient, and the slot opening (Bolles' method, as Ludwig, Applied Process Design
// vol. 2, Kister, Distillation Design, and Perry's Handbook give its terms). The dry drop here is
// the loss of a sharp-edged orifice over the caps' slot area: hd = K (rhoV/rhoL) us^2 / (2 g),
// K = 1/Cd^2 with Cd = 0.61, the discharge coefficient of a sharp-edged orifice at high Reynolds
// numbers (Perry's Handbook, flow measurement; the sieve deck's orifice coefficient is of the same
// size), us the velocity through the slots. It counts the slots alone, not the riser and reversal
// losses of Bolles' dry-cap chart.
inline constexpr Real kCapSlotDischarge = 0.61;
inline constexpr Real kCapSlotLoss = 1.0 / (kCapSlotDischarge * kCapSlotDischarge);
Real bubble_cap_dry_head(Real us, Real rhol, Real rhov);

// The liquid head of a bubble-cap tray with its slots fully open (m of clear liquid): the gas
// leaves the caps at their rims, `skirt` above the deck, so static slot seal plus slot opening is
// the weir height less the skirt: (hw - skirt) + how + gradient / 2 (never below the crest and
// gradient alone). At lower loads the slots open part way and the head is less by the unopened
// part of the slots: this is the tray's largest liquid head.
Real bubble_cap_liquid_head(Real hw, Real skirt, Real how, Real gradient);

// Caps on a triangular pitch p over a bubbling area a: floor(a / (p^2 sqrt(3)/2)).
Real caps_on_pitch(Real area, Real pitch);

// Downcomer design velocity (m/s of clear liquid over the downcomer's top area) of valve trays,
// Glitsch's Ballast Tray Design Manual (Bulletin 4900) as Kister, Distillation Design (1992),
// section 6.3, reproduces it: the least of 250 SF, 41 (rhoL - rhoV)^0.5 SF and 7.5 TS^0.5
// (rhoL - rhoV)^0.5 SF, in gpm/ft2 with the densities in lb/ft3 and the tray spacing TS in inches;
// SF the system (foaming) factor. 0 when the liquid is not denser than the vapour.
Real glitsch_downcomer_velocity(Real rhol, Real rhov, Real spacing, Real sf);

// Panels and downcomers of a cross-flow tray of one to four passes in a circular column:
// segmental side downcomers of width `side`, a straight centre downcomer of width `centre` (two
// and four passes) and, on three and four passes, off-centre downcomers of width `off` whose
// centre lines lie `off_at` from the column axis. The liquid is shared evenly over the panels, the
// vapour over the bubbling areas. Panel A discharges to a side downcomer, B to the centre
// downcomer, C and D (four passes) to the off-centre ones: C is the outer panel, D the inner, so
// that A and C (B and D) are one panel on alternate trays. A three-pass tray has one side and one
// off-centre downcomer, mirrored on the next tray: A spills to the side, B (the middle panel, fed
// by the off-centre downcomer above) and C (fed by the side downcomer above) into the off-centre
// one from both faces, so that it carries two thirds of the liquid and feeds A and B below.
struct TrayPanel {
  Real area = 0.0;          // bubbling area of the panel (m2)
  Real weir = 0.0;          // its outlet weir (m)
  Real liquid = 0.0;        // fraction of the tray's liquid across it
  Real vapour = 0.0;        // fraction of the tray's vapour through it
  Real dc_area = 0.0;       // top area of the downcomer its weir spills into (m2)
  Real dc_liquid = 0.0;     // fraction of the tray's liquid that downcomer takes
  Real apron = 0.0;         // length of one apron the downcomer's liquid leaves under (m)
  Real apron_liquid = 0.0;  // fraction of the tray's liquid under that apron
  Real weight = 0.0;        // share of the tray's bubbling area (the panels' average drop)
  int position = 0;         // downcomer position: 0 side, 1 centre, 2 off-centre, 3 second off-centre
};
struct TrayLayout {
  bool ok = false;    // the downcomers fit across the column
  int passes = 0;
  Real total = 0.0;   // cross-section (m2)
  Real active = 0.0;  // bubbling area of all panels (m2)
  Real net = 0.0;     // the vapour's area above the froth: total less half the downcomer tops
  Real path = 0.0;    // flow-path length of panel A (m)
  TrayPanel panel[4];
};
// Sloped downcomers: the bottom widths of the side, centre and off-centre downcomers (0, or not
// narrower than the top: straight). A tray's inlet takes the bottom of the downcomer above and its
// outlet the top of its own, so a sloped downcomer gives the tray below the bubbling area between
// its top and bottom (Kister, Distillation Design, 1992, section 6.2: the bubbling area is the
// cross-section less the downcomer's top and its bottom); its liquid leaves under the apron at its
// bottom edge, that edge's chord long. The net area the vapour floods in stays the cross-section
// less the tops.
struct DowncomerBottoms {
  Real side = 0.0, centre = 0.0, off = 0.0;
};
TrayLayout tray_layout(Real d, int passes, Real side, Real centre, Real off, Real off_at,
                       DowncomerBottoms bottom = {});
// Off-centre downcomer position of a four-pass tray at which both panels of a half have one
// flow-path length.
Real equal_path_off_centre(Real d, Real side, Real centre);
// Off-centre downcomer position of a three-pass tray at which its three panels have one flow-path
// length: (r - side + off/2)/3 from the axis.
Real equal_path_three_pass(Real d, Real side, Real off);

// Downcomers of a sized cross-flow tray of one to four passes at diameter d, every tray's
// downcomer tops taking the fraction f of the cross-section, shared so that all of them run at one
// velocity (the tray_layout liquid shares): the side segments f (one pass), f/2 (two), f/3 (three)
// or f/4 (four) of it, the centre band f (two passes) or f/2 (four), the off-centre band 2f/3
// (three passes) or f/2 each (four). The off-centre bands sit where the panels they part have one
// flow-path length (`equal_path`) or one bubbling area. Net area, downcomer velocities and panels
// are then those tray_layout gives a rated tray of these widths: net = A (1 - f).
struct SizedTray {
  bool ok = false;
  Real side = 0.0, side_weir = 0.0;      // side downcomer width and weir length (m)
  Real centre = 0.0, centre_weir = 0.0;  // centre downcomer (two and four passes)
  Real off = 0.0, off_short = 0.0, off_long = 0.0, off_at = 0.0;  // off-centre downcomer (three, four)
  Real path = 0.0;                       // flow-path length of panel A (m)
};
SizedTray sized_tray(Real d, int passes, Real f, bool equal_path);

// Column cross-section (m2) a sized tray needs: the net area an the vapour needs at its flooding
// approach over 1 - f, f the larger of the minimum downcomer fraction fmin and the fraction that
// carries the liquid ql at the downcomer design velocity udc (then A = an + ql/udc).
Real sized_tray_area(Real an, Real ql, Real udc, Real fmin);

// ---- Packings ----------------------------------------------------------------------------------

// Dry packing factor a/eps^3 (1/m) from the specific area (m2/m3) and the void fraction.
Real dry_packing_factor(Real area, Real voidf);

// Pressure drop of an irrigated packed bed (Pa/m), Robbins' (1991) generalised correlation as
// Perry's Chemical Engineers' Handbook gives it (English units inside: G and L in lb/(ft2 h),
// densities in lb/ft3, muL in cP, Fpd in 1/ft, dP in in H2O/ft):
//   Gf = G (0.075/rhoG)^0.5 (Fpd/20)^0.5, Lf = L (62.4/rhoL) (Fpd/20)^0.5 muL^0.1 (Fpd/20 becomes
//   20/Fpd in Lf above Fpd = 200), dP = C3 Gf^2 10^(C4 Lf) + 0.4 (Lf/20000)^0.1 (C3 Gf^2 10^(C4
//   Lf))^4, C3 = 7.4e-8, C4 = 2.7e-5.
// g, l mass fluxes (kg/(m2 s)), fpd the dry packing factor (1/m), mul in Pa.s.
Real robbins_pressure_drop(Real g, Real l, Real rhog, Real rhol, Real mul, Real fpd);

// Pressure drop at flooding (Pa/m), Kister and Gill (1991): 0.12 Fp^0.7 in H2O/ft, Fp in 1/ft, up to
// Fp 60; 2 in H2O/ft above it.
Real kister_gill_flood_drop(Real fp);

// Robbins' liquid load Lf (lb/(ft2 h)) of the same correlation, and the largest he fitted it to.
Real robbins_liquid_load(Real l, Real rhol, Real mul, Real fpd);
inline constexpr Real kRobbinsMostLiquidLoad = 20000.0;

// Gas mass flux at flooding (kg/(m2 s)) at the liquid-to-gas mass ratio lg: the flux at which
// Robbins' pressure drop reaches the Kister and Gill flood pressure drop.
Real packing_flood_flux(Real lg, Real rhog, Real rhol, Real mul, Real fpd);

// Gas mass flux at flooding (kg/(m2 s)) on Eckert's (1970) generalised pressure-drop correlation,
// its flood line as Kessler and Wankat (1988) fitted it and Wankat (Separation Process
// Engineering) gives it: log10 Y = -1.6678 - 1.085 log10 X - 0.29655 (log10 X)^2, X =
// (L/G) (rhoG/rhoL)^0.5, Y = G^2 Fp psi muL^0.2 / (rhoG rhoL gc), psi = rhoW/rhoL, in English
// units (G lb/(ft2 s), densities lb/ft3, muL cP, Fp 1/ft, gc 32.174). Fitted for X from 0.01 to
// 10: below 0.01 the line is taken at 0.01 (a lower flux), above 10 it is followed as it falls.
Real eckert_flood_flux(Real lg, Real rhog, Real rhol, Real mul, Real fp);

// The flood flux of a packing without a model of its own: the lower of Robbins' with Kister and
// Gill's flood drop and Eckert's flood line. At low pressure Robbins' is the lower; at high
// pressure and high flow parameters, where Robbins' liquid load passes its range, Eckert's is.
Real random_packing_flood_flux(Real lg, Real rhog, Real rhol, Real mul, Real fp);

// Pressure drop and liquid holdup of an irrigated packed bed, Stichlmair, Bravo and Fair (1989),
// Gas Separation & Purification 3, 19-28: the bed as a bundle of particles of diameter
// dp = 6 (1 - eps)/a, whose friction factor f0 = C1/Re + C2/Re^0.5 + C3 (Re = dp uG rhoG/muG)
// carries the packing's constants; dry drop 0.75 f0 (1 - eps)/eps^4.65 rhoG uG^2/dp; the liquid
// narrows the voids: dP/dP0 = ((1 - eps + h)/(1 - eps))^((2 + c)/3) (1 - h/eps)^-4.65, with
// c = (-C1/Re - C2/(2 Re^0.5))/f0, holdup h = h0 (1 + 20 (dP/(rhoL g))^2) and the holdup below
// loading h0 = 0.555 (a uL^2/(g eps^4.65))^(1/3). Superficial velocities uG, uL in m/s.
struct StichlmairDrop {
  Real dry = 0.0;       // Pa/m, the bed without liquid
  Real irrigated = 0.0; // Pa/m
  Real holdup = 0.0;    // liquid volume per bed volume
  bool flooded = false; // no steady holdup: the liquid would fill the voids
};
StichlmairDrop stichlmair_pressure_drop(Real ug, Real ul, Real rhog, Real rhol, Real mug, Real area, Real voidf,
                                        Real c1, Real c2, Real c3);

// The holdup relation of the same model on its own, for a bed whose drop comes from elsewhere:
// h = h0 (1 + 20 (dP/(rhoL g))^2), dP the irrigated drop per height (Pa/m), h0 the holdup below
// loading. A holdup reaching the void fraction is returned as it is: the bed is flooded.
Real stichlmair_holdup(Real ul, Real area, Real voidf, Real drop, Real rhol);

// Superficial gas velocity (m/s) at the flood point of Stichlmair, Bravo and Fair's bed at a fixed
// ratio of the liquid to the gas superficial velocity: the lowest gas load at which no holdup
// balances the drop (their flood condition, the drop rising without bound). 0 when the ratio is
// not positive (a dry bed does not flood in the model) or no flood point is found.
Real stichlmair_flood_velocity(Real ul_per_ug, Real rhog, Real rhol, Real mug, Real area, Real voidf, Real c1,
                               Real c2, Real c3);

}  // namespace kdx::sizing
