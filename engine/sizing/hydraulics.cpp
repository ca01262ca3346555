#include "engine/sizing/hydraulics.h"

#include <algorithm>
#include <cmath>

namespace kdx::sizing {

namespace {
// English units of Robbins' correlation.
constexpr Real kFluxToLbFt2h = 737.338;     // kg/(m2 s) -> lb/(ft2 h)
constexpr Real kDensityToLbFt3 = 0.062428;  // kg/m3 -> lb/ft3
constexpr Real kPerFoot = 0.3048;           // 1/m -> 1/ft
constexpr Real kInH2oPerFt = 249.089 / 0.3048;  // in H2O/ft -> Pa/m
}  // namespace

Real fair_capacity_factor(Real spacing, Real flv) {
  const Real ts = 1000.0 * std::max(spacing, 0.0);
  return 0.0105 + 8.127e-4 * std::pow(ts, 0.755) * std::exp(-1.463 * std::pow(std::max(flv, 0.0), 0.842));
}

Real flooding_velocity(Real csb, Real sigma, Real rhol, Real rhov) {
  if (!(rhol > rhov) || !(rhov > 0.0)) return 0.0;
  const Real dyn = 1000.0 * std::max(sigma, 1e-9);
  return csb * std::pow(dyn / 20.0, 0.2) * std::sqrt((rhol - rhov) / rhov);
}

Real segment_area(Real d, Real h) {
  const Real r = 0.5 * d;
  h = std::clamp(h, 0.0, d);
  return r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(std::max(0.0, 2.0 * r * h - h * h));
}

Real segment_chord(Real d, Real h) {
  h = std::clamp(h, 0.0, d);
  return 2.0 * std::sqrt(std::max(0.0, h * (d - h)));
}

Real segment_height_for_fraction(Real d, Real f) {
  const Real target = std::clamp(f, 0.0, 0.5) * 0.25 * kPi * d * d;
  Real lo = 0.0, hi = 0.5 * d;
  for (int k = 0; k < 100; ++k) {
    const Real mid = 0.5 * (lo + hi);
    (segment_area(d, mid) < target ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

Real flooding_diameter(Real qv, Real uflood, Real flood, Real dcf) {
  if (!(uflood > 0.0) || !(flood > 0.0) || !(dcf < 1.0)) return 0.0;
  const Real net = qv / (flood * uflood);
  return std::sqrt(4.0 * net / (1.0 - dcf) / kPi);
}

Real weir_crest(Real ql, Real lw) {
  if (!(lw > 0.0) || !(ql > 0.0)) return 0.0;
  return 0.75 * std::pow(ql / lw, 2.0 / 3.0);
}

Real sieve_orifice_coefficient(Real open_fraction, Real thickness_over_hole) {
  return 0.74 * open_fraction + std::exp(0.29 * thickness_over_hole - 0.56);
}

Real sieve_dry_head(Real uh, Real c0, Real rhol, Real rhov) {
  if (!(c0 > 0.0) || !(rhol > 0.0)) return 0.0;
  return (rhov / rhol) * uh * uh / (2.0 * kGravity * c0 * c0);
}

ClearLiquid bennett_clear_liquid(Real ua, Real rhol, Real rhov, Real hw, Real ql, Real lw) {
  const Real ks = rhol > rhov ? ua * std::sqrt(rhov / (rhol - rhov)) : 0.0;
  const Real alpha = std::exp(-12.55 * std::pow(std::max(ks, 0.0), 0.91));
  const Real c = 0.50 + 0.438 * std::exp(-137.8 * hw);
  const Real crest = (lw > 0.0 && ql > 0.0) ? c * std::pow(ql / (lw * alpha), 0.67) : 0.0;
  return {alpha, alpha * (hw + crest)};
}

Real surface_tension_head(Real sigma, Real rhol, Real dh) {
  if (!(rhol > 0.0) || !(dh > 0.0)) return 0.0;
  return 6.0 * sigma / (kGravity * rhol * dh);
}

Real apron_head(Real ql, Real aap) {
  if (!(aap > 0.0)) return 0.0;
  const Real u = ql / aap;
  return 0.166 * u * u;
}

Real downcomer_backup(Real hw, Real how, Real ht, Real hdc) { return hw + how + ht + hdc; }

Real bubble_cap_dry_head(Real us, Real rhol, Real rhov) {
  if (!(rhol > 0.0)) return 0.0;
  return kCapSlotLoss * (rhov / rhol) * us * us / (2.0 * kGravity);
}

Real bubble_cap_liquid_head(Real hw, Real skirt, Real how, Real gradient) {
  return std::max(hw - skirt, 0.0) + how + 0.5 * gradient;
}

Real caps_on_pitch(Real area, Real pitch) {
  if (!(area > 0.0) || !(pitch > 0.0)) return 0.0;
  return std::floor(area / (0.5 * std::sqrt(3.0) * pitch * pitch));
}

Real downcomer_residence_time(Real ad, Real hb, Real ql) { return ql > 0.0 ? ad * hb / ql : 0.0; }

Real hole_froude(Real uh, Real rhol, Real rhov, Real hcl) {
  if (!(hcl > 0.0) || !(rhol > 0.0)) return 0.0;
  return uh * std::sqrt(rhov / (kGravity * hcl * rhol));
}

namespace {
constexpr Real kInchFt2 = 0.0254 / (0.3048 * 0.3048);  // in of liquid per (ft/s)^2 -> m per (m/s)^2
// Bubbling-side strip of a circle between the chords at distances a < b from its centre.
Real strip(Real d, Real a, Real b) {
  const Real r = 0.5 * d;
  return segment_area(d, r - a) - segment_area(d, r - b);
}
Real chord_at(Real d, Real x) { return segment_chord(d, 0.5 * d - x); }
}  // namespace

Real valve_dry_head(Real uh, Real rhol, Real rhov, Real tv, Real rhom, ValveConstants k) {
  if (!(rhol > 0.0)) return 0.0;
  const Real v2 = (rhov / rhol) * uh * uh * kInchFt2;
  return std::max(1.35 * tv * rhom / rhol + k.k1 * v2, k.k2 * v2);
}

Real valve_full_opening_velocity(Real rhov, Real tv, Real rhom, ValveConstants k) {
  if (!(rhov > 0.0) || !(k.k2 > k.k1)) return 0.0;
  return std::sqrt(1.35 * tv * rhom / (rhov * (k.k2 - k.k1) * kInchFt2));
}

Real glitsch_downcomer_velocity(Real rhol, Real rhov, Real spacing, Real sf) {
  if (!(rhol > rhov)) return 0.0;
  constexpr Real kGpmFt2 = 3.785411784e-3 / 60.0 / (0.3048 * 0.3048);  // gpm/ft2 -> m/s
  const Real root = std::sqrt((rhol - rhov) * kDensityToLbFt3);
  const Real ts = std::max(spacing, 0.0) / 0.0254;
  return std::min({250.0, 41.0 * root, 7.5 * std::sqrt(ts) * root}) * sf * kGpmFt2;
}

Real equal_path_off_centre(Real d, Real side, Real centre) { return 0.5 * (0.5 * d - side + 0.5 * centre); }

Real equal_path_three_pass(Real d, Real side, Real off) { return (0.5 * d - side + 0.5 * off) / 3.0; }

TrayLayout tray_layout(Real d, int passes, Real side, Real centre, Real off, Real off_at, DowncomerBottoms bottom) {
  TrayLayout t;
  t.passes = passes;
  const Real r = 0.5 * d;
  if (!(d > 0.0) || !(side > 0.0) || side >= r) return t;
  // A downcomer's bottom not given (or wider than its top) is its top: a straight downcomer.
  const auto narrower = [](Real b, Real top) { return b > 0.0 && b < top ? b : top; };
  const Real sb = narrower(bottom.side, side), cb = narrower(bottom.centre, centre), ob = narrower(bottom.off, off);
  t.total = 0.25 * kPi * d * d;
  const Real as = segment_area(d, side), ws = chord_at(d, r - side);
  const Real asb = segment_area(d, sb), wsb = chord_at(d, r - sb);
  auto set = [](TrayPanel& p, Real area, Real weir, Real liquid, Real vapour, Real dca, Real dcl, Real apron,
                Real apl, Real weight, int pos) {
    p = {area, weir, liquid, vapour, dca, dcl, apron, apl, weight, pos};
  };
  if (passes == 1) {
    t.active = t.total - as - asb;
    t.net = t.total - as;
    t.path = d - side - sb;
    set(t.panel[0], t.active, ws, 1.0, 1.0, as, 1.0, wsb, 1.0, 1.0, 0);
  } else if (passes == 2) {
    if (!(centre > 0.0) || 0.5 * centre >= r - side) return t;
    const Real ac = 2.0 * strip(d, 0.0, 0.5 * centre), wc = chord_at(d, 0.5 * centre);
    const Real acb = 2.0 * strip(d, 0.0, 0.5 * cb);
    // Panel A's tray spills to its sides and takes the centre downcomer's liquid in, B's the reverse.
    const Real aa = 0.5 * (t.total - 2.0 * as - acb), ab = 0.5 * (t.total - ac - 2.0 * asb);
    t.active = aa + ab;
    t.net = t.total - 0.5 * (2.0 * as + ac);
    t.path = r - side - 0.5 * cb;
    set(t.panel[0], aa, ws, 0.5, 0.5, as, 0.5, wsb, 0.5, 0.5, 0);
    set(t.panel[1], ab, wc, 0.5, 0.5, ac, 1.0, chord_at(d, 0.5 * cb), 0.5, 0.5, 1);
  } else if (passes == 3) {
    // Panels B (between the inlet band and the off-centre downcomer) and C (between it and the
    // inlet under the side downcomer above); A takes the rest up to this tray's side downcomer.
    // An inlet takes the bottom of the downcomer above, an outlet the top of its own.
    const Real lo = off_at - 0.5 * off, hi = off_at + 0.5 * off, lob = off_at - 0.5 * ob, hib = off_at + 0.5 * ob;
    if (!(off > 0.0) || !(lo > 0.0) || !(hi < r - side)) return t;
    const Real ao = strip(d, lo, hi);
    const Real pa = strip(d, hib, r - side), pb = strip(d, 0.0, lob) + strip(d, 0.0, lo), pc = strip(d, hi, r - sb);
    t.active = pa + pb + pc;
    t.net = t.total - (as + ao);
    t.path = r - side - hib;
    const Real fa = pa / t.active, fb = pb / t.active, fc = pc / t.active, third = 1.0 / 3.0;
    set(t.panel[0], pa, ws, third, fa, as, third, wsb, third, fa, 0);
    set(t.panel[1], pb, chord_at(d, lo), third, fb, ao, 2.0 * third, chord_at(d, lob), third, fb, 1);
    set(t.panel[2], pc, chord_at(d, hi), third, fc, ao, 2.0 * third, chord_at(d, hib), third, fc, 2);
  } else if (passes == 4) {
    const Real lo = off_at - 0.5 * off, hi = off_at + 0.5 * off, lob = off_at - 0.5 * ob, hib = off_at + 0.5 * ob;
    if (!(centre > 0.0) || !(off > 0.0) || !(lo > 0.5 * centre) || !(hi < r - side)) return t;
    const Real ac = 2.0 * strip(d, 0.0, 0.5 * centre), ao = strip(d, lo, hi);
    // A and B (spilling to the side and the centre) share a tray fed at the off-centre bands; C
    // and D (spilling to the off-centre bands) the next, fed at the side and the centre.
    const Real pa = strip(d, hib, r - side), pb = strip(d, 0.5 * centre, lob);
    const Real pc = strip(d, hi, r - sb), pd = strip(d, 0.5 * cb, lo);
    t.active = pa + pb + pc + pd;
    t.net = t.total - 0.5 * (2.0 * as + ac + 2.0 * ao);
    t.path = r - side - hib;
    // Each tray passes all the vapour: a panel's share is its part of its own tray's area.
    const Real fa = 0.5 * pa / (pa + pb), fb = 0.5 * pb / (pa + pb), fc = 0.5 * pc / (pc + pd),
               fd = 0.5 * pd / (pc + pd);
    set(t.panel[0], pa, ws, 0.25, fa, as, 0.25, wsb, 0.25, fa, 0);
    set(t.panel[1], pb, chord_at(d, 0.5 * centre), 0.25, fb, ac, 0.5, chord_at(d, 0.5 * cb), 0.25, fb, 1);
    set(t.panel[2], pc, chord_at(d, hi), 0.25, fc, ao, 0.5, chord_at(d, hib), 0.25, fc, 2);
    set(t.panel[3], pd, chord_at(d, lo), 0.25, fd, ao, 0.5, chord_at(d, lob), 0.25, fd, 3);
  } else {
    return t;
  }
  t.ok = t.active > 0.0 && t.net > 0.0;
  return t;
}

namespace {
// Width of a straight band through the column's axis that takes the area a.
Real centre_band_width(Real d, Real a) {
  Real lo = 0.0, hi = d;
  for (int k = 0; k < 100; ++k) {
    const Real mid = 0.5 * (lo + hi);
    (2.0 * strip(d, 0.0, 0.5 * mid) < a ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}
// Width of a band centred at x from the axis that takes the area a between the chords at inner
// and limit; 0 when it does not fit there.
Real off_band_width(Real d, Real x, Real a, Real inner, Real limit) {
  const Real room = std::min(x - inner, limit - x);
  if (!(room > 0.0) || strip(d, x - room, x + room) < a) return 0.0;
  Real lo = 0.0, hi = 2.0 * room;
  for (int k = 0; k < 100; ++k) {
    const Real mid = 0.5 * (lo + hi);
    (strip(d, x - 0.5 * mid, x + 0.5 * mid) < a ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}
// Bubbling area of the outer panel less that of the inner (four passes) or middle (three) panel
// with the off-centre band at x: falls as the band moves out.
Real panel_imbalance(Real d, int passes, Real side, Real centre, Real x, Real off) {
  const TrayLayout t = tray_layout(d, passes, side, centre, off, x);
  return t.ok ? t.panel[0].area - t.panel[1].area : 0.0;
}
}  // namespace

Real sized_tray_area(Real an, Real ql, Real udc, Real fmin) {
  const Real by_fraction = an / (1.0 - fmin);
  return udc > 0.0 ? std::max(by_fraction, an + std::max(ql, 0.0) / udc) : by_fraction;
}

SizedTray sized_tray(Real d, int passes, Real f, bool equal_path) {
  SizedTray s;
  if (!(d > 0.0) || !(f > 0.0) || !(f < 0.5) || passes < 1 || passes > 4) return s;
  const Real a = 0.25 * kPi * d * d, r = 0.5 * d;
  const Real side_share = passes == 1 ? 1.0 : 1.0 / passes;
  s.side = segment_height_for_fraction(d, f * side_share);
  s.side_weir = segment_chord(d, s.side);
  if (passes == 2 || passes == 4) {
    s.centre = centre_band_width(d, (passes == 2 ? 1.0 : 0.5) * f * a);
    s.centre_weir = chord_at(d, 0.5 * s.centre);
  }
  if (passes >= 3) {
    const Real ao = (passes == 3 ? 2.0 / 3.0 : 0.5) * f * a, limit = r - s.side;
    const Real inner = passes == 4 ? 0.5 * s.centre : 0.0;
    auto band = [&](Real x) { return off_band_width(d, x, ao, inner, limit); };
    Real x = 0.5 * (inner + limit);
    if (equal_path) {
      // Equal paths place the band by its own width on three passes: a few substitutions settle it.
      for (int k = 0; k < 100; ++k) {
        const Real w = band(x);
        const Real next =
            passes == 3 ? equal_path_three_pass(d, s.side, w) : equal_path_off_centre(d, s.side, s.centre);
        if (std::abs(next - x) <= 1e-13 * d) break;
        x = next;
      }
    } else {
      // Moving the band out shrinks the outer panel and widens the inner one.
      Real lo = inner, hi = limit;
      for (int k = 0; k < 100; ++k) {
        const Real mid = 0.5 * (lo + hi), w = band(mid);
        const bool out = w > 0.0 ? panel_imbalance(d, passes, s.side, s.centre, mid, w) > 0.0
                                 : mid < 0.5 * (inner + limit);
        (out ? lo : hi) = mid;
      }
      x = 0.5 * (lo + hi);
    }
    s.off = band(x);
    s.off_at = x;
    s.off_short = chord_at(d, x + 0.5 * s.off);
    s.off_long = chord_at(d, x - 0.5 * s.off);
  }
  const TrayLayout t = tray_layout(d, passes, s.side, s.centre, s.off, s.off_at);
  s.path = t.path;
  s.ok = t.ok && (passes < 3 || s.off > 0.0);
  return s;
}

Real dry_packing_factor(Real area, Real voidf) {
  if (!(voidf > 0.0)) return 0.0;
  return area / (voidf * voidf * voidf);
}

Real robbins_pressure_drop(Real g, Real l, Real rhog, Real rhol, Real mul, Real fpd) {
  if (!(rhog > 0.0) || !(rhol > 0.0)) return 0.0;
  const Real f = fpd * kPerFoot;  // 1/ft
  const Real gf = g * kFluxToLbFt2h * std::sqrt(0.075 / (rhog * kDensityToLbFt3)) * std::sqrt(f / 20.0);
  const Real lf = robbins_liquid_load(l, rhol, mul, fpd);
  const Real base = 7.4e-8 * gf * gf * std::pow(10.0, 2.7e-5 * lf);
  const Real dp = base + 0.4 * std::pow(std::max(lf, 0.0) / 20000.0, 0.1) * std::pow(base, 4.0);
  return dp * kInH2oPerFt;
}

Real robbins_liquid_load(Real l, Real rhol, Real mul, Real fpd) {
  if (!(rhol > 0.0)) return 0.0;
  const Real f = fpd * kPerFoot;
  const Real lscale = f > 200.0 ? std::sqrt(20.0 / f) : std::sqrt(f / 20.0);
  return l * kFluxToLbFt2h * (62.4 / (rhol * kDensityToLbFt3)) * lscale * std::pow(std::max(mul, 1e-9) * 1000.0, 0.1);
}

Real kister_gill_flood_drop(Real fp) {
  // Their fit holds for packing factors up to 60 1/ft; denser packings (the 1 in ceramic Raschig
  // ring's 179) flood at about 2 in H2O/ft, where the fit would put twice that.
  const Real f = std::max(fp * kPerFoot, 0.0);
  return (f > 60.0 ? 2.0 : 0.12 * std::pow(f, 0.7)) * kInH2oPerFt;
}

Real packing_flood_flux(Real lg, Real rhog, Real rhol, Real mul, Real fpd) {
  if (!(fpd > 0.0) || !(rhog > 0.0) || !(rhol > rhog)) return 0.0;
  const Real flood = kister_gill_flood_drop(fpd);
  // The pressure drop rises monotonically with the gas flux at a fixed L/G: bisect on it.
  Real lo = 0.0, hi = 1.0;
  while (robbins_pressure_drop(hi, lg * hi, rhog, rhol, mul, fpd) < flood && hi < 1e6) hi *= 2.0;
  for (int k = 0; k < 200 && hi - lo > 1e-12 * hi; ++k) {
    const Real mid = 0.5 * (lo + hi);
    (robbins_pressure_drop(mid, lg * mid, rhog, rhol, mul, fpd) < flood ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

Real eckert_flood_flux(Real lg, Real rhog, Real rhol, Real mul, Real fp) {
  if (!(fp > 0.0) || !(rhog > 0.0) || !(rhol > rhog) || !(lg >= 0.0)) return 0.0;
  const Real lx = std::log10(std::max(lg * std::sqrt(rhog / rhol), 0.01));
  const Real y = std::pow(10.0, -1.6678 - 1.085 * lx - 0.29655 * lx * lx);
  const Real rg = rhog * kDensityToLbFt3, rl = rhol * kDensityToLbFt3, psi = 62.4 / rl;
  const Real g = std::sqrt(y * rg * rl * 32.174 / (fp * kPerFoot * psi * std::pow(std::max(mul, 1e-9) * 1000.0, 0.2)));
  return g * 3600.0 / kFluxToLbFt2h;  // lb/(ft2 s) -> kg/(m2 s)
}

Real random_packing_flood_flux(Real lg, Real rhog, Real rhol, Real mul, Real fp) {
  return std::min(packing_flood_flux(lg, rhog, rhol, mul, fp), eckert_flood_flux(lg, rhog, rhol, mul, fp));
}

StichlmairDrop stichlmair_pressure_drop(Real ug, Real ul, Real rhog, Real rhol, Real mug, Real area, Real voidf,
                                        Real c1, Real c2, Real c3) {
  StichlmairDrop r;
  if (!(ug > 0.0) || !(rhog > 0.0) || !(rhol > 0.0) || !(mug > 0.0) || !(area > 0.0) || !(voidf > 0.0) ||
      !(voidf < 1.0))
    return r;
  const Real dp = 6.0 * (1.0 - voidf) / area;
  const Real re = dp * ug * rhog / mug;
  const Real f0 = c1 / re + c2 / std::sqrt(re) + c3;
  if (!(f0 > 0.0)) return r;
  const Real c = (-c1 / re - 0.5 * c2 / std::sqrt(re)) / f0;
  const Real e465 = std::pow(voidf, 4.65);
  r.dry = 0.75 * f0 * (1.0 - voidf) / e465 * rhog * ug * ug / dp;
  const Real h0 = 0.555 * std::cbrt(area * std::max(ul, 0.0) * std::max(ul, 0.0) / (kGravity * e465));
  r.holdup = h0;
  r.irrigated = r.dry;
  if (!(h0 > 0.0)) return r;
  if (h0 >= voidf) {
    r.flooded = true;
    r.holdup = voidf;
    return r;
  }
  // The drop in liquid heads, x = dP/(rhoL g), balances the liquid the gas holds back:
  // phi(x) = xd B(h)/E(h) - x = 0 with h = h0 (1 + 20 x^2). phi is convex and not negative at the
  // dry drop, so Newton steps from there climb to the lower (stable) root without passing it;
  // a slope that stops falling while phi is still positive means there is no root: the bed is
  // past its flood point and the liquid would fill the voids.
  const Real xd = r.dry / (rhol * kGravity);
  const Real q = (2.0 + c) / 3.0;
  Real x = xd;
  for (int k = 0; k < 200; ++k) {
    const Real h = h0 * (1.0 + 20.0 * x * x);
    if (h >= voidf) break;
    const Real ratio = std::pow((1.0 - voidf + h) / (1.0 - voidf), q) / std::pow(1.0 - h / voidf, 4.65);
    const Real phi = xd * ratio - x;
    if (std::abs(phi) <= 1e-14 * x) {
      r.holdup = h;
      r.irrigated = x * rhol * kGravity;
      return r;
    }
    const Real slope = xd * ratio * (q / (1.0 - voidf + h) + 4.65 / (voidf - h)) * 40.0 * h0 * x - 1.0;
    if (!(slope < 0.0)) break;
    x -= phi / slope;
  }
  r.flooded = true;
  r.holdup = voidf;
  r.irrigated = x * rhol * kGravity;
  return r;
}

Real stichlmair_holdup(Real ul, Real area, Real voidf, Real drop, Real rhol) {
  if (!(area > 0.0) || !(voidf > 0.0) || !(rhol > 0.0) || !(ul > 0.0)) return 0.0;
  const Real h0 = 0.555 * std::cbrt(area * ul * ul / (kGravity * std::pow(voidf, 4.65)));
  const Real x = std::max(drop, 0.0) / (rhol * kGravity);
  return h0 * (1.0 + 20.0 * x * x);
}

Real stichlmair_flood_velocity(Real ul_per_ug, Real rhog, Real rhol, Real mug, Real area, Real voidf, Real c1,
                               Real c2, Real c3) {
  if (!(ul_per_ug > 0.0)) return 0.0;
  auto floods = [&](Real ug) {
    return stichlmair_pressure_drop(ug, ul_per_ug * ug, rhog, rhol, mug, area, voidf, c1, c2, c3).flooded;
  };
  Real lo = 0.0, hi = 0.1;
  while (!floods(hi)) {
    lo = hi;
    hi *= 2.0;
    if (hi > 1e4) return 0.0;  // no flood point: the model cannot place one
  }
  for (int k = 0; k < 200 && hi - lo > 1e-12 * hi; ++k) {
    const Real mid = 0.5 * (lo + hi);
    (floods(mid) ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace kdx::sizing
