// EMBAL: energy-balance step of the STANDARD and NONIDEAL inside loop. From the compositions of
// the last component balance and the simple K-value and enthalpy models it finds the stage
// temperatures, the stage enthalpy terms, the flows of every stage (the ends closed by EMBALO),
// the side-draw ratios, the stripping factors of the next component balance and the flow
// bounds of the next pass.
//
// EMBALC: its reduced form, run inside a component-balance pass when the specifications leave
// the product rates free: only the stages the end balances need, then EMBALO.
//
// Enthalpy terms: liquid departure dL(j) = (CL + DL (T - T*)) sum u x, vapour departure
// dV(j) = (CV + DV (TV - T*)) sum u y, each added to the ideal-gas enthalpies of the stream's
// components (docs/simple-models.md).
#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"
#include "src/insideout/lanes.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"

namespace kdx {

namespace {

using insideout::Scratch;

// The stage has no temperature in the simple K-value model: say which, and let the caller end.
void no_temperature(const char* routine, Int j) {
  message(name8(routine), 2, 1, block_level(),
          {" STAGE " + fmt::I(j, 0) + ": THE BASE K-VALUE MODEL GIVES NO TEMPERATURE",
           " (ZERO TEMPERATURE SLOPE B OR NO POSITIVE BASE K-VALUE).",
           " THE ENERGY BALANCE OF THIS PASS IS NOT EVALUATED."});
}

Real sum_ux(RVec u, RMat x, Int j, Int ncomp) {
  if (ncomp < 1) return 0.0;
  // Every stage of every pass: the ends checked, the sum's terms in their order.
  (void)u(ncomp), (void)x(ncomp, j);
  return insideout::dot_in_order(ncomp, u.data(), &x(1, j));
}

// Ideal-gas enthalpies of every component at T(j) into column j of h0.
void stage_h0(Real t, Int ncomp, IVec ids, RMat x, Int j, RMat h0) {
  insideout::ideal_gas(t, ncomp, ids.data(), &x(1, j), &h0(1, j));
}

// Stage-1 subcooled reflux: its temperature, the ideal-gas differences against T(1) and its
// departure term (UU_KDXC10 words 1 and 4).
void subcooled(Int ncomp, IVec ids, RMat x, RVec u, RVec t, RVec tstar, RMat h0, RMat dh0, Real* hsub) {
  const Int mode = UU_KDXRC1.i(uurc1::SUBCOOL);
  const Real tsub = mode == 1 ? KDXR_KDXRC5.r(kdxrc5::TSUB) : t(1) - KDXR_KDXRC5.r(kdxrc5::DTSUB);
  UU_KDXC10.r(uufw::TSUB) = tsub;
  insideout::ideal_gas(tsub, ncomp, ids.data(), &x(1, 1), hsub);
  for (Int i = 1; i <= ncomp; ++i) dh0(i, 1) = hsub[i - 1] - h0(i, 1);
  UU_KDXC10.r(uufw::HSUB) =
      (UU_KDXC10.r(uufw::CSUB) + UU_KDXC10.r(uufw::DSUB) * (tsub - tstar(1))) * sum_ux(u, x, 1, ncomp);
}

// Free-water enthalpies over the stage-1 liquid and over the bottoms.
void free_water(Int nstg, Int ncomp, RVec u, RVec t, RVec tstar, RMat h0, RVec dlp, Real& dfw, Real& hfw1,
                Real& hfwn) {
  dfw = hfw1 = hfwn = 0.0;
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (!UU_KDXC12.on(uufw::FWON) || iw < 1 || iw > ncomp) return;
  dfw = (UU_KDXC11.r(uufw::CW) + UU_KDXC11.r(uufw::DW) * (t(1) - tstar(1))) * u(iw);
  hfw1 = dfw - dlp(1);
  hfwn = h0(iw, 1) + dfw - h0(iw, nstg) - dlp(nstg);
}

bool pair_in(Int pair, std::initializer_list<Int> set) {
  for (Int p : set)
    if (p == pair) return true;
  return false;
}

// Step 2: the flow bounds of this pass.
void pass_bounds(Int n, RVec l, RVec v, RVec lref, RVec vref, RVec llo, RVec vlo, RVec lup, bool stepb,
                 bool newton) {
  auto& c14 = KDXR_KDXC14;
  const Real lf = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vf = KDXR_KDXRC5.r(kdxrc5::VFLOOR), ftot = KDXR_KDXRC5.r(kdxrc5::FTOT);
  const Int outer = UU_KDXRC1.i(uurc1::OUTER), inner = UU_KDXRC1.i(uurc1::INNER);
  if (stepb) {
    for (Int j = 1; j <= n; ++j) {
      vlo(j) = (v(j) + vf) / 2.0;
      llo(j) = (l(j) + lf) / 2.0;
      lup(j) = std::min(std::max(KDXR_KDXRC5.r(kdxrc5::LSTEPLO), 2.0 * l(j)), KDXR_KDXRC5.r(kdxrc5::LSTEPUP));
    }
    if (outer < 0) {
      for (int k = 1; k <= 6; ++k) c14.r(k) = lf;
      c14.r(7) = c14.r(8) = ftot - lf;
    }
    const Real lo = KDXR_KDXRC5.r(kdxrc5::LSTEPLO);
    c14.r(9) = std::max(lo, 1.25 * v(2));
    c14.r(10) = std::max(lo, 1.25 * l(1));
    c14.r(11) = std::max(lo, 1.25 * v(n));
    c14.r(12) = std::max(lo, 1.25 * l(n - 1));
    return;
  }
  if (outer >= 0 && inner < 2) {
    // A factor of 0 leaves the flows unbounded above, as its limit does, rather than 0/0.
    const Real g = c14.r(kdxc14::FACTOR);
    const Real none = DMS_RGLOB.r(dmsw::RMISS);
    auto over = [&](Real ref) { return g > 0.0 ? ref / g : none; };
    for (Int j = 1; j <= n; ++j) {
      vlo(j) = g * vref(j);
      lup(j) = over(lref(j));
      llo(j) = g * lref(j);
    }
    for (int k = 1; k <= 6; ++k) c14.r(k) = g * c14.r(k + kdxc14::REF);
    c14.r(7) = std::min(over(c14.r(14)), ftot);
    c14.r(8) = std::min(over(c14.r(15)), ftot);
    for (int k = 9; k <= 12; ++k) c14.r(k) = over(c14.r(k + 7));
    return;
  }
  Real a = 0.8, b = 0.2, c = 1.25;
  if (newton) {
    a = 0.01;
    b = 0.99;
    c = 20.0;
  }
  for (Int j = 1; j <= n; ++j) {
    vlo(j) = a * v(j) + b * vf;
    lup(j) = c * l(j);
    llo(j) = a * l(j) + b * lf;
  }
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  if (outer < 0 && dms::positive_below_marker(l(1), miss)) c = std::max(c, 1e5 * ftot / l(1));
  const Real d = KDXR_KDXRC4.r(kdxrc4::D), bb = KDXR_KDXRC4.r(kdxrc4::B);
  const Real fup = newton ? 20.0 * ftot : 0.99 * ftot;
  if (dms::below_marker(d, miss)) {
    c14.r(kdxc14::D) = a * d + b * vf;
    c14.r(7) = c * d;
  } else {
    c14.r(kdxc14::D) = vf;
    c14.r(7) = fup;
  }
  if (dms::below_marker(bb, miss)) {
    c14.r(kdxc14::B) = a * bb + b * lf;
    c14.r(8) = c * bb;
  } else {
    c14.r(kdxc14::B) = lf;
    c14.r(8) = fup;
  }
  c14.r(kdxc14::V2) = a * v(2) + b * vf;
  c14.r(kdxc14::L1) = a * l(1) + b * lf;
  c14.r(kdxc14::VN) = a * v(n) + b * vf;
  c14.r(kdxc14::LNM1) = a * l(n - 1) + b * lf;
  c14.r(9) = c * v(2);
  c14.r(10) = c * l(1);
  c14.r(11) = c * v(n);
  c14.r(12) = c * l(n - 1);
}

// The arrays of one energy-balance pass and the scratch it works in.
struct Pass {
  Int n, nc;
  IVec ids;
  RVec f;
  RMat feed;
  IVec nofeed;
  RVec hf, q, wl, wv;
  RMat x, y;
  RVec t, tv, l, v;
  RMat h0, dh0;
  RVec dlp, dvp, hv;
  bool newton, electrolytes, eff, sub;
};

// Step 3, utility exchanger: its duty, and the specification word when that duty is specified.
// The duty is taken at the stage temperature of this pass: one pass behind it, the inside loop
// of an absorber with an intercooler swung between the duty and the temperature until it dried.
bool utility_duty(Pass& p, Int j, IVec uidx, RVec tu, RVec cu, RVec ua, RVec wu) {
  const Int k = uidx(j) < 0 ? -uidx(j) : uidx(j);
  if (k == 0) return false;
  p.q(j) = std::fabs(wu(k)) <= 1e-10 ? 0.0 : (tu(k) - p.t(j)) * ua(k) / (ua(k) / (2.0 * cu(k) * wu(k)) + 1.0);
  const Int pair = UU_KDXRC1.i(uurc1::PAIR);
  if (j == 1 && pair_in(pair, {5, 11, 16, 20, 22})) KDXR_KDXRC4.r(kdxrc4::Q1) = p.q(1);
  if (j == p.n && pair_in(pair, {6, 12, 17, 21, 22})) KDXR_KDXRC4.r(kdxrc4::QN) = p.q(p.n);
  return true;
}

// Step 3, the rest for stage j: temperatures, departure terms, ideal-gas enthalpies and their
// differences against the stage above. False when the stage has no temperature.
bool stage_terms(Pass& p, Int j, RVec kb, RVec a, RVec b, RVec kbv, RVec av, RVec bv, RVec tstar, RVec cl,
                 RVec dl, RVec cv, RVec dv, RVec u) {
  const Int nc = p.nc;
  if (!insideout::simple_temperature(kb(j), a(j), b(j), tstar(j), p.t(j), true, p.t(j)) ||
      (p.eff && !insideout::simple_temperature(kbv(j), av(j), bv(j), tstar(j), p.tv(j), true, p.tv(j)))) {
    no_temperature("EMBAL", j);
    return false;
  }
  const Real tvap = p.eff ? p.tv(j) : p.t(j);
  p.dlp(j) = (cl(j) + dl(j) * (p.t(j) - tstar(j))) * sum_ux(u, p.x, j, nc);
  p.dvp(j) = (cv(j) + dv(j) * (tvap - tstar(j))) * sum_ux(u, p.y, j, nc);
  stage_h0(p.t(j), nc, p.ids, p.x, j, p.h0);
  if (p.electrolytes) insideout::electrolyte_basis(nc, p.ids.data(), &p.h0(1, j));
  if (p.eff && std::fabs(tvap - p.t(j)) > 1e-10) {
    insideout::ideal_gas(tvap, nc, p.ids.data(), &p.y(1, j), p.hv.data());
    if (p.electrolytes) insideout::electrolyte_basis(nc, p.ids.data(), p.hv.data());
    for (Int i = 1; i <= nc; ++i) p.dvp(j) += p.y(i, j) * (p.hv(i) - p.h0(i, j));
  }
  if (j >= 2) {
    if (nc > 0) {
      (void)p.h0(nc, j), (void)p.dh0(nc, j);
      insideout::difference_into(nc, &p.h0(1, j), &p.h0(1, j - 1), &p.dh0(1, j));
    }
  } else if (p.sub) {
    subcooled(nc, p.ids, p.x, u, p.t, tstar, p.h0, p.dh0, p.hv.data());
  }
  return true;
}

// Step 4: the heat input of the column when utility exchangers set some duties.
void heat_input(const Pass& p) {
  Real h = p.hf(1) + p.hf(p.n);
  for (Int j = 2; j <= p.n - 1; ++j) h += p.hf(j) + p.q(j);
  KDXR_KDXRC5.r(kdxrc5::HTOT) = h;
}

// Step 7: sweep down the column, V(m+1) from the energy balance of stage m and L(m) from its
// mass balance, within the bounds of this pass. False on a stage whose vapour carries no
// enthalpy over the liquid.
bool sweep(Pass& p, Real dfw, RVec llo, RVec vlo, RVec lup, Int& bound) {
  const Int nc = p.nc;
  Int col = 0;
  if (!p.newton && !on(p.nofeed(1))) col = 1;
  const Int iw = UU_KDXC13.i(uufw::WATER);
  const bool fwon = UU_KDXC12.on(uufw::FWON) && iw >= 1 && iw <= nc;
  for (Int m = 2; m <= p.n - 2; ++m) {
    Real den = p.dvp(m + 1) - p.dlp(m), rise = p.dlp(m) - p.dlp(m - 1);
    for (Int i = 1; i <= nc; ++i) {
      den += p.y(i, m + 1) * p.dh0(i, m + 1);
      rise += p.x(i, m - 1) * p.dh0(i, m);
    }
    Real src = -p.q(m);
    if (m == 2 && p.sub) src -= UU_KDXC10.r(uufw::QSUB);
    if (p.newton || !on(p.nofeed(m))) {
      const Int c = p.newton ? m : ++col;
      Real s = 0;
      for (Int i = 1; i <= nc; ++i) s += p.feed(i, c) * p.h0(i, m);
      src -= p.hf(m) - p.f(m) * p.dlp(m) - s;
    }
    if (den == 0.0 || !std::isfinite(den)) {
      message(name8("EMBAL"), 2, 2, block_level(),
              {" STAGE " + fmt::I(m, 0) + ": THE VAPOUR FROM BELOW CARRIES NO ENTHALPY OVER THE LIQUID.",
               " THE ENERGY BALANCE OF THIS PASS IS NOT EVALUATED."});
      return false;
    }
    Real vn = (p.l(m - 1) * rise + src + (p.dvp(m) - p.dlp(m)) * (p.v(m) + p.wv(m))) / den;
    Real base = p.l(m - 1) - p.wl(m) + p.f(m) - p.v(m) - p.wv(m);
    if (m == 2 && fwon) {
      const Real r = UU_KDXC11.r(uufw::FWR);
      vn += (p.dh0(iw, 2) - dfw + p.dlp(2)) * r / den;
      base += r;
    }
    if (vn < vlo(m + 1)) {
      vn = vlo(m + 1);
      bound = -1;
    }
    const Real lm = std::min(lup(m), std::max(llo(m), base + vn));
    if (lm != base + vn) {
      vn = lm - base;
      bound = -1;
    }
    p.v(m + 1) = vn;
    p.l(m) = lm;
  }
  return true;
}

// Step 8: side-draw ratios.
void draw_ratios(const Pass& p, RVec rl, RVec rv) {
  // A stage without vapour (the top of a total condenser) or without liquid draws nothing of it.
  for (Int j = 1; j <= p.n; ++j) {
    rl(j) = p.l(j) > 0.0 ? p.wl(j) / p.l(j) + 1.0 : 1.0;
    rv(j) = p.v(j) > 0.0 ? p.wv(j) / p.v(j) + 1.0 : 1.0;
  }
}

// Step 9: flows near their floors go to the floors.
void floors(Pass& p, Int& floorflag) {
  const Real lf = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vf = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  for (Int j = 1; j <= p.n - 1; ++j)
    if (p.l(j) <= 1.1 * lf) {
      p.l(j) = lf;
      floorflag = 1;
    }
  for (Int j = 2; j <= p.n; ++j)
    if (p.v(j) <= 1.1 * vf) {
      p.v(j) = vf;
      floorflag = 1;
    }
  p.l(p.n) = std::max(p.l(p.n), 1e-30);
}

// Step 10: stripping factors, their geometric mean SB over stages 2 to NSTG and the profile
// relative to it.
void stripping_factors(const Pass& p, RVec kb, RVec s, RVec lns, RVec srel, RVec lnsrel) {
  const Int n = p.n;
  const Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV);
  for (Int j = 1; j <= n; ++j) {
    if (j == 1 && rdv == 0.0) {
      s(1) = 0.0;
      lns(1) = 0.0;
      continue;
    }
    s(j) = std::max(kb(j) * p.v(j) / p.l(j), 1e-30);
    lns(j) = std::log(s(j));
  }
  if (p.newton || n < 2) return;
  Real mean = 0;
  for (Int j = 2; j <= n; ++j) mean += lns(j);
  mean /= static_cast<Real>(n - 1);
  KDXR_KDXRC6.r(kdxrc6::MEANLNS) = mean;
  KDXR_KDXRC6.r(kdxrc6::SB) = std::exp(mean);
  for (Int j = 2; j <= n; ++j) {
    srel(j) = s(j) / KDXR_KDXRC6.r(kdxrc6::SB);
    lnsrel(j) = lns(j) - mean;
  }
  lnsrel(1) = rdv == 0.0 ? 0.0 : lns(1) - mean;
}

// Step 11: the lower bounds this pass used, and the bounds or references of the next pass.
void next_bounds(const Pass& p, bool stepb, RVec lref, RVec vref) {
  namespace b14 = kdxc14;
  auto& c14 = KDXR_KDXC14;
  const Int n = p.n;
  const Real lf = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vf = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  KDXR_KDXMIN.r(1) = c14.r(b14::D);
  KDXR_KDXMIN.r(2) = c14.r(b14::B);
  KDXR_KDXMIN.r(3) = c14.r(b14::L1);
  KDXR_KDXMIN.r(4) = c14.r(b14::VN);
  if (stepb) {
    c14.r(b14::D) = (p.wl(1) + p.wv(1) + vf) / 2.0;
    c14.r(b14::B) = (p.wl(n) + lf) / 2.0;
    c14.r(b14::V2) = (p.v(2) + vf) / 2.0;
    c14.r(b14::L1) = (p.l(1) + lf) / 2.0;
    c14.r(b14::VN) = (p.v(n) + vf) / 2.0;
    c14.r(b14::LNM1) = (p.l(n - 1) + lf) / 2.0;
  } else if (UU_KDXRC1.i(uurc1::OUTER) <= 0) {
    for (Int j = 1; j <= n; ++j) {
      lref(j) = p.l(j);
      vref(j) = p.v(j);
    }
    c14.r(b14::REF + b14::D) = KDXR_KDXRC4.r(kdxrc4::D);
    c14.r(b14::REF + b14::B) = KDXR_KDXRC4.r(kdxrc4::B);
    c14.r(b14::REF + b14::V2) = p.v(2);
    c14.r(b14::REF + b14::L1) = p.l(1);
    c14.r(b14::REF + b14::VN) = p.v(n);
    c14.r(b14::REF + b14::LNM1) = p.l(n - 1);
  }
}

// Step 12: traces.
void trace(const Pass& p, RVec s, RVec rl, RVec rv, RVec srel, RVec lnsrel) {
  const Int dbg = ZMTH_KDXRC3.i(7), n = p.n;
  if (dbg > 6) {
    insideout::vprint("EMBAL", s, n, "S");
    insideout::vprint("EMBAL", rl, n, "RL");
    insideout::vprint("EMBAL", rv, n, "RV");
  }
  if (dbg > 5) {
    insideout::vprint("EMBAL", srel, n, "S(J)/SB");
    insideout::vprint("EMBAL", lnsrel, n, "LN(S(J)/SB)");
  }
  if (dbg > 4) {
    insideout::vprint("EMBAL", p.t, n, "T");
    insideout::vprint("EMBAL", p.l, n, "L");
    insideout::vprint("EMBAL", p.v, n, "V");
  }
}

}  // namespace

void EMBAL(const Int& nstg, const Int& ncomp, const Int& nfcol, IVec ids, RVec f, RMat feed, IVec nofeed, RVec ftot,
           RVec hf, RVec q, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RVec kb, RVec a, RVec b, RVec kbv, RVec av,
           RVec bv, RVec tstar, RVec cl, RVec dl, RVec cv, RVec dv, RVec u, RMat x, RMat y, RVec t, RVec tv,
           RVec /*stage_work*/, RVec l, RVec v, RVec rl, RVec rv, RVec s, RVec lns, RVec srel, RVec lnsrel,
           Int& floorflag, Int& bound, RVec lref, RVec vref, RVec llo, RVec vlo, RVec lup, IVec uidx, RVec tu, RVec cu,
           RVec ua, RVec wu, const Int& stepb, Word* dstore) {
  const Int n = nstg, nc = ncomp;
  // Step 1: scratch for h0, its stage differences, the departures and one component vector.
  Scratch scr(dstore);
  const bool newton = KDXR_RDREA1.on(words::LNEWTN);
  Pass p{n, nc, ids, f, feed, nofeed, hf, q, wl, wv, x, y, t, tv, l, v,
         RMat(scr.take(nc * n).data(), nc, n), RMat(scr.take(nc * n).data(), nc, n), scr.take(n), scr.take(n),
         scr.take(nc + 1), newton, newton && KDXR_RDELEC.on(1), UU_KDXEFF.on(4), UU_KDXRC1.i(uurc1::SUBCOOL) != 0};
  floorflag = 0;

  // Step 2.
  pass_bounds(n, l, v, lref, vref, llo, vlo, lup, on(stepb), newton);

  // Step 3.
  bool any_utility = false;
  for (Int j = 1; j <= n; ++j) {
    if (!stage_terms(p, j, kb, a, b, kbv, av, bv, tstar, cl, dl, cv, dv, u)) {
      floorflag = -1;
      return;
    }
    if (utility_duty(p, j, uidx, tu, cu, ua, wu)) any_utility = true;
  }
  // Step 4.
  if (any_utility) heat_input(p);
  // Step 5.
  Real dfw = 0, hfw1 = 0, hfwn = 0;
  free_water(n, nc, u, t, tstar, p.h0, p.dlp, dfw, hfw1, hfwn);
  // Step 6.
  if (EMBALO(nstg, ncomp, nfcol, f, feed, nofeed, ftot, hf, q, wl, wv, ldraw, vdraw, x, y, l, v, RVec(), RVec(),
             p.h0, p.dh0, p.dlp, p.dvp, hfw1, hfwn, bound) != 0 ||
      !sweep(p, dfw, llo, vlo, lup, bound)) {  // Step 7.
    floorflag = -1;
    return;
  }
  draw_ratios(p, rl, rv);                           // Step 8.
  floors(p, floorflag);                             // Step 9.
  stripping_factors(p, kb, s, lns, srel, lnsrel);   // Step 10.
  next_bounds(p, on(stepb), lref, vref);            // Step 11.
  trace(p, s, rl, rv, srel, lnsrel);                // Step 12.
}

Int EMBALC(const Int& nstg, const Int& ncomp, const Int& /*p*/, const Int& nfcol, IVec ids, RMat alpha, RMat l,
           RMat /*v*/, RVec f, RMat feed, IVec nofeed, RVec ftot, RVec hf, RVec q, RVec /*s*/, RVec /*rl*/,
           RVec /*rv*/, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RVec kb, RVec a, RVec b, RVec tstar, RVec cl,
           RVec dl, RVec cv, RVec dv, RVec u, RMat x, RMat y, RVec t, RVec lt, RVec vt, Word* dstore) {
  const Int n = nstg, nc = ncomp;
  Scratch scr(dstore);
  RMat h0(scr.take(nc * n).data(), nc, n);
  RMat dh0(scr.take(nc * n).data(), nc, n);
  RVec dlp = scr.take(n), dvp = scr.take(n);
  RVec hs = scr.take(nc + 1);

  auto evaluated = [&](Int j) {
    return j == 1 || j == 2 || j == n - 1 || j == n || on(ldraw(j)) || on(vdraw(j));
  };
  for (Int j = 1; j <= n; ++j) {
    if (!evaluated(j)) continue;
    Real lsum = 0, p = 0;
    for (Int i = 1; i <= nc; ++i) {
      lsum += l(i, j);
      p += alpha(i, j) * l(i, j);
    }
    kb(j) = p > 0.0 ? lsum / p : 0.0;
    if (!insideout::simple_temperature(kb(j), a(j), b(j), tstar(j), t(j), true, t(j))) {
      no_temperature("EMBALC", j);
      return -1;
    }
    if (j == 1 || on(ldraw(j)) || j == n - 1 || j == n) {
      for (Int i = 1; i <= nc; ++i) x(i, j) = l(i, j) / lsum;
      dlp(j) = (cl(j) + dl(j) * (t(j) - tstar(j))) * sum_ux(u, x, j, nc);
    }
    stage_h0(t(j), nc, ids, x, j, h0);
    if (j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) != 0) subcooled(nc, ids, x, u, t, tstar, h0, dh0, hs.data());
    if (j == 2 || j == n || on(vdraw(j))) {
      for (Int i = 1; i <= nc; ++i) y(i, j) = alpha(i, j) * l(i, j) / p;
      dvp(j) = (cv(j) + dv(j) * (t(j) - tstar(j))) * sum_ux(u, y, j, nc);
      if (j >= 2) {
        // A vapour-draw stage below a stage this pass skips: the stage above enters at its
        // present temperature.
        if (!evaluated(j - 1)) stage_h0(t(j - 1), nc, ids, x, j - 1, h0);
        for (Int i = 1; i <= nc; ++i) dh0(i, j) = h0(i, j) - h0(i, j - 1);
      }
    }
  }
  Real dfw = 0, hfw1 = 0, hfwn = 0;
  free_water(n, nc, u, t, tstar, h0, dlp, dfw, hfw1, hfwn);
  Int bound = 0;
  return EMBALO(nstg, ncomp, nfcol, f, feed, nofeed, ftot, hf, q, wl, wv, ldraw, vdraw, x, y, lt, vt, RVec(),
                RVec(), h0, dh0, dlp, dvp, hfw1, hfwn, bound);
}

}  // namespace kdx
