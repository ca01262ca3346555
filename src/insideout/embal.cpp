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
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"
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
  Real s = 0;
  for (Int i = 1; i <= ncomp; ++i) s += u(i) * x(i, j);
  return s;
}

// Ideal-gas enthalpies of every component at T(j) into column j of h0.
void stage_h0(Real t, Int ncomp, IVec ids, RMat x, Int j, RMat h0) {
  insideout::ideal_gas(t, ncomp, ids.data(), &x(1, j), &h0(1, j));
}

// Stage-1 subcooled reflux: its temperature, the ideal-gas differences against T(1) and its
// departure term (UU_KDXC10 words 1 and 4).
void subcooled(Int ncomp, IVec ids, RMat x, RVec u, RVec t, RVec tstar, RMat h0, RMat dh0, Real* hsub) {
  const Int mode = UU_KDXRC1.i(4);
  const Real tsub = mode == 1 ? KDXR_KDXRC5.r(1) : t(1) - KDXR_KDXRC5.r(2);
  UU_KDXC10.r(1) = tsub;
  insideout::ideal_gas(tsub, ncomp, ids.data(), &x(1, 1), hsub);
  for (Int i = 1; i <= ncomp; ++i) dh0(i, 1) = hsub[i - 1] - h0(i, 1);
  UU_KDXC10.r(4) = (UU_KDXC10.r(2) + UU_KDXC10.r(3) * (tsub - tstar(1))) * sum_ux(u, x, 1, ncomp);
}

// Free-water enthalpies over the stage-1 liquid and over the bottoms.
void free_water(Int nstg, Int ncomp, RVec u, RVec t, RVec tstar, RMat h0, RVec dlp, Real& dfw, Real& hfw1,
                Real& hfwn) {
  dfw = hfw1 = hfwn = 0.0;
  const Int iw = UU_KDXC13.i(1);
  if (!UU_KDXC12.on(1) || iw < 1 || iw > ncomp) return;
  dfw = (UU_KDXC11.r(3) + UU_KDXC11.r(4) * (t(1) - tstar(1))) * u(iw);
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
  const Real lf = KDXR_KDXRC5.r(6), vf = KDXR_KDXRC5.r(7), ftot = KDXR_KDXRC5.r(4);
  const Int outer = UU_KDXRC1.i(14), inner = UU_KDXRC1.i(13);
  if (stepb) {
    for (Int j = 1; j <= n; ++j) {
      vlo(j) = (v(j) + vf) / 2.0;
      llo(j) = (l(j) + lf) / 2.0;
      lup(j) = std::min(std::max(KDXR_KDXRC5.r(10), 2.0 * l(j)), KDXR_KDXRC5.r(11));
    }
    if (outer < 0) {
      for (int k = 1; k <= 6; ++k) c14.r(k) = lf;
      c14.r(7) = c14.r(8) = ftot - lf;
    }
    const Real lo = KDXR_KDXRC5.r(10);
    c14.r(9) = std::max(lo, 1.25 * v(2));
    c14.r(10) = std::max(lo, 1.25 * l(1));
    c14.r(11) = std::max(lo, 1.25 * v(n));
    c14.r(12) = std::max(lo, 1.25 * l(n - 1));
    return;
  }
  if (outer >= 0 && inner < 2) {
    const Real g = c14.r(13);
    for (Int j = 1; j <= n; ++j) {
      vlo(j) = g * vref(j);
      lup(j) = lref(j) / g;
      llo(j) = g * lref(j);
    }
    for (int k = 1; k <= 6; ++k) c14.r(k) = g * c14.r(k + 13);
    c14.r(7) = std::min(c14.r(14) / g, ftot);
    c14.r(8) = std::min(c14.r(15) / g, ftot);
    for (int k = 9; k <= 12; ++k) c14.r(k) = c14.r(k + 7) / g;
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
  const Real miss = DMS_RGLOB.r(1);
  if (outer < 0 && l(1) < miss && l(1) > 0.0) c = std::max(c, 1e5 * ftot / l(1));
  const Real d = KDXR_KDXRC4.r(6), bb = KDXR_KDXRC4.r(7);
  const Real fup = newton ? 20.0 * ftot : 0.99 * ftot;
  if (d < miss) {
    c14.r(1) = a * d + b * vf;
    c14.r(7) = c * d;
  } else {
    c14.r(1) = vf;
    c14.r(7) = fup;
  }
  if (bb < miss) {
    c14.r(2) = a * bb + b * lf;
    c14.r(8) = c * bb;
  } else {
    c14.r(2) = lf;
    c14.r(8) = fup;
  }
  c14.r(3) = a * v(2) + b * vf;
  c14.r(4) = a * l(1) + b * lf;
  c14.r(5) = a * v(n) + b * vf;
  c14.r(6) = a * l(n - 1) + b * lf;
  c14.r(9) = c * v(2);
  c14.r(10) = c * l(1);
  c14.r(11) = c * v(n);
  c14.r(12) = c * l(n - 1);
}

}  // namespace

void EMBAL(const Int& nstg, const Int& ncomp, const Int& nfcol, IVec ids, RVec f, RMat feed, IVec nofeed,
           RVec ftot, RVec hf, RVec q, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RVec kb, RVec a, RVec b,
           RVec kbv, RVec av, RVec bv, RVec tstar, RVec cl, RVec dl, RVec cv, RVec dv, RVec u, RMat x,
           RMat y, RVec t, RVec tv, RVec /*a31*/, RVec l, RVec v, RVec rl, RVec rv, RVec s, RVec lns,
           RVec srel, RVec lnsrel, Int& floorflag, Int& bound, RVec lref, RVec vref, RVec llo, RVec vlo,
           RVec lup, IVec uidx, RVec tu, RVec cu, RVec ua, RVec wu, const Int& stepb, Word* dstore) {
  const Int n = nstg, nc = ncomp;
  // Step 1: scratch for h0, its stage differences, the departures and one component vector.
  Scratch scr(dstore);
  RMat h0(scr.take(nc * n).data(), nc, n);
  RMat dh0(scr.take(nc * n).data(), nc, n);
  RVec dlp = scr.take(n), dvp = scr.take(n);
  RVec hv = scr.take(nc + 1);
  floorflag = 0;

  const bool newton = KDXR_RDREA1.on(2);
  const bool electrolytes = newton && KDXR_RDELEC.on(1);
  const bool eff = UU_KDXEFF.on(4);
  const Int pair = UU_KDXRC1.i(2);
  const bool sub = UU_KDXRC1.i(4) != 0;
  const Real lf = KDXR_KDXRC5.r(6), vf = KDXR_KDXRC5.r(7);
  auto& sp = KDXR_KDXRC4;

  // Step 2.
  pass_bounds(n, l, v, lref, vref, llo, vlo, lup, on(stepb), newton);

  // Step 3: stage loop.
  bool any_utility = false;
  for (Int j = 1; j <= n; ++j) {
    const Int k = uidx(j) < 0 ? -uidx(j) : uidx(j);
    if (k != 0) {
      any_utility = true;
      q(j) = std::fabs(wu(k)) <= 1e-10 ? 0.0 : (tu(k) - t(j)) * ua(k) / (ua(k) / (2.0 * cu(k) * wu(k)) + 1.0);
      if (j == 1 && pair_in(pair, {5, 11, 16, 20, 22})) sp.r(8) = q(1);
      if (j == n && pair_in(pair, {6, 12, 17, 21, 22})) sp.r(9) = q(n);
    }
    if (!insideout::simple_temperature(kb(j), a(j), b(j), tstar(j), t(j), true, t(j))) {
      no_temperature("EMBAL", j);
      floorflag = -1;
      return;
    }
    if (eff) {
      if (!insideout::simple_temperature(kbv(j), av(j), bv(j), tstar(j), tv(j), true, tv(j))) {
        no_temperature("EMBAL", j);
        floorflag = -1;
        return;
      }
    }
    const Real tvap = eff ? tv(j) : t(j);
    dlp(j) = (cl(j) + dl(j) * (t(j) - tstar(j))) * sum_ux(u, x, j, nc);
    dvp(j) = (cv(j) + dv(j) * (tvap - tstar(j))) * sum_ux(u, y, j, nc);
    stage_h0(t(j), nc, ids, x, j, h0);
    if (electrolytes) insideout::electrolyte_basis(nc, ids.data(), &h0(1, j));
    if (eff && std::fabs(tvap - t(j)) > 1e-10) {
      insideout::ideal_gas(tvap, nc, ids.data(), &y(1, j), hv.data());
      if (electrolytes) insideout::electrolyte_basis(nc, ids.data(), hv.data());
      for (Int i = 1; i <= nc; ++i) dvp(j) += y(i, j) * (hv(i) - h0(i, j));
    }
    if (j >= 2) {
      for (Int i = 1; i <= nc; ++i) dh0(i, j) = h0(i, j) - h0(i, j - 1);
    } else if (sub) {
      subcooled(nc, ids, x, u, t, tstar, h0, dh0, hv.data());
    }
  }

  // Step 4.
  if (any_utility) {
    Real h = hf(1) + hf(n);
    for (Int j = 2; j <= n - 1; ++j) h += hf(j) + q(j);
    KDXR_KDXRC5.r(5) = h;
  }

  // Step 5.
  Real dfw = 0, hfw1 = 0, hfwn = 0;
  free_water(n, nc, u, t, tstar, h0, dlp, dfw, hfw1, hfwn);

  // Step 6.
  if (EMBALO(nstg, ncomp, nfcol, f, feed, nofeed, ftot, hf, q, wl, wv, ldraw, vdraw, x, y, l, v, RVec(),
             RVec(), h0, dh0, dlp, dvp, hfw1, hfwn, bound) != 0) {
    floorflag = -1;
    return;
  }

  // Step 7: sweep down the column, V(m+1) from the energy balance of stage m and L(m) from its
  // mass balance.
  Int col = 0;
  if (!newton && !on(nofeed(1))) col = 1;
  const bool fwon = UU_KDXC12.on(1) && UU_KDXC13.i(1) >= 1 && UU_KDXC13.i(1) <= nc;
  for (Int m = 2; m <= n - 2; ++m) {
    Real den = dvp(m + 1) - dlp(m), rise = dlp(m) - dlp(m - 1);
    for (Int i = 1; i <= nc; ++i) {
      den += y(i, m + 1) * dh0(i, m + 1);
      rise += x(i, m - 1) * dh0(i, m);
    }
    Real src = -q(m);
    if (m == 2 && sub) src -= UU_KDXC10.r(5);
    const bool fed = newton || !on(nofeed(m));
    if (fed) {
      const Int c = newton ? m : ++col;
      Real s = 0;
      for (Int i = 1; i <= nc; ++i) s += feed(i, c) * h0(i, m);
      src -= hf(m) - f(m) * dlp(m) - s;
    }
    if (den == 0.0 || !std::isfinite(den)) {
      message(name8("EMBAL"), 2, 2, block_level(),
              {" STAGE " + fmt::I(m, 0) + ": THE VAPOUR FROM BELOW CARRIES NO ENTHALPY OVER THE LIQUID.",
               " THE ENERGY BALANCE OF THIS PASS IS NOT EVALUATED."});
      floorflag = -1;
      return;
    }
    Real vn = (l(m - 1) * rise + src + (dvp(m) - dlp(m)) * (v(m) + wv(m))) / den;
    Real base = l(m - 1) - wl(m) + f(m) - v(m) - wv(m);
    if (m == 2 && fwon) {
      const Int iw = UU_KDXC13.i(1);
      const Real r = UU_KDXC11.r(5);
      vn += (dh0(iw, 2) - dfw + dlp(2)) * r / den;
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
    v(m + 1) = vn;
    l(m) = lm;
  }

  // Step 8.
  for (Int j = 1; j <= n; ++j) {
    rl(j) = wl(j) / l(j) + 1.0;
    rv(j) = wv(j) / v(j) + 1.0;
  }
  // Step 9.
  for (Int j = 1; j <= n - 1; ++j)
    if (l(j) <= 1.1 * lf) {
      l(j) = lf;
      floorflag = 1;
    }
  for (Int j = 2; j <= n; ++j)
    if (v(j) <= 1.1 * vf) {
      v(j) = vf;
      floorflag = 1;
    }
  l(n) = std::max(l(n), 1e-30);

  // Step 10.
  const Real rdv = sp.r(1);
  for (Int j = 1; j <= n; ++j) {
    if (j == 1 && rdv == 0.0) {
      s(1) = 0.0;
      lns(1) = 0.0;
      continue;
    }
    s(j) = std::max(kb(j) * v(j) / l(j), 1e-30);
    lns(j) = std::log(s(j));
  }
  if (!newton && n >= 2) {
    Real mean = 0;
    for (Int j = 2; j <= n; ++j) mean += lns(j);
    mean /= static_cast<Real>(n - 1);
    KDXR_KDXRC6.r(2) = mean;
    KDXR_KDXRC6.r(1) = std::exp(mean);
    for (Int j = 2; j <= n; ++j) {
      srel(j) = s(j) / KDXR_KDXRC6.r(1);
      lnsrel(j) = lns(j) - mean;
    }
    lnsrel(1) = rdv == 0.0 ? 0.0 : lns(1) - mean;
  }

  // Step 11.
  auto& c14 = KDXR_KDXC14;
  KDXR_KDXMIN.r(1) = c14.r(1);
  KDXR_KDXMIN.r(2) = c14.r(2);
  KDXR_KDXMIN.r(3) = c14.r(4);
  KDXR_KDXMIN.r(4) = c14.r(5);
  if (on(stepb)) {
    c14.r(1) = (wl(1) + wv(1) + vf) / 2.0;
    c14.r(2) = (wl(n) + lf) / 2.0;
    c14.r(3) = (v(2) + vf) / 2.0;
    c14.r(4) = (l(1) + lf) / 2.0;
    c14.r(5) = (v(n) + vf) / 2.0;
    c14.r(6) = (l(n - 1) + lf) / 2.0;
  } else if (UU_KDXRC1.i(14) <= 0) {
    for (Int j = 1; j <= n; ++j) {
      lref(j) = l(j);
      vref(j) = v(j);
    }
    c14.r(14) = sp.r(6);
    c14.r(15) = sp.r(7);
    c14.r(16) = v(2);
    c14.r(17) = l(1);
    c14.r(18) = v(n);
    c14.r(19) = l(n - 1);
  }

  // Step 12.
  const Int dbg = ZMTH_KDXRC3.i(7);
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
    insideout::vprint("EMBAL", t, n, "T");
    insideout::vprint("EMBAL", l, n, "L");
    insideout::vprint("EMBAL", v, n, "V");
  }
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
    if (j == 1 && UU_KDXRC1.i(4) != 0) subcooled(nc, ids, x, u, t, tstar, h0, dh0, hs.data());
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
