// CMBAL: component-balance step of the STANDARD and NONIDEAL inside loop. With the simple
// models fixed and the stage stripping factors held as SB times a relative profile, it finds
// the base stripping factor SB for which the products of the lower half of the column add up
// to what the energy balance or the specifications require (a bracketed search in ln SB by the
// reverse-communication root finder), and, when the top stage draws vapour, adjusts S(1) in an
// outer scalar loop until the stage-1 liquid matches the energy balance's L(1). It returns the
// component flows, mole fractions and base K-values of every stage.
//
// CSTFLG: the key-component split of the lower-half products.
//
// Failure travels in argument 44 (0 converged, 1 failed); the history file gets one line.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "engine/numerics/numerics.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"

namespace kdx {

namespace {

// Solver states of the two scalar loops and the memories kept from call to call.
struct CmbalState {
  Int ksb = 0;
  Real xsb = 0, ysb = 0, stepsb = 0.1;
  Real wsb[11] = {};
  Int ks1 = 0;
  Real xs1 = 0, ys1 = 0;
  Real ws1[11] = {};
  Real xsb0 = 0, ysb0 = 0;
  Real s1last = 0, sblast = 0;
  Int ndamp = 0;
  Real tols1 = 0;
  Int cfail = 0;
  Real shtop = 0, slbot = 0, fwshare = 0;
} g;

void clear_models(Record<20>& r6) {
  for (int k : {10, 11, 17, 18, 19}) r6.r(k) = 0.0;
}

// Per-stage accumulators of the error function.
struct Acc {
  RVec lb, vb, lt, vt;
  void clear(Int n) {
    for (Int j = 1; j <= n; ++j) lb(j) = vb(j) = lt(j) = vt(j) = 0.0;
  }
};

void accumulate(Int n, Int nc, bool key, IVec split, RMat l, RMat v, Acc& acc) {
  const Int nh = n / 2;
  const Real top = KDXR_KDXRC6.r(3), bot = KDXR_KDXRC6.r(4);
  for (Int i = 1; i <= nc; ++i) {
    Real wl = 1.0, wu = 0.0;  // shares of the lower and upper halves
    if (key) {
      if (split(i) == -1) {
        wl = 1.0;
        wu = 0.0;
      } else if (split(i) == 1) {
        wl = 0.0;
        wu = 1.0;
      } else {
        wl = top;
        wu = bot;
      }
    }
    for (Int j = 1; j <= n; ++j) {
      if (j > nh && wl != 0.0) {
        acc.lb(j) += wl * l(i, j);
        acc.vb(j) += wl * v(i, j);
      }
      if (j <= nh && wu != 0.0) {
        acc.lt(j) += wu * l(i, j);
        acc.vt(j) += wu * v(i, j);
      }
    }
  }
}

// Products of the lower half from the lower-half accumulators.
Real lower_products(Int n, IVec ldraw, IVec vdraw, RVec rl, RVec rv, const Acc& acc) {
  Real s = acc.lb(n);
  for (Int j = n / 2 + 1; j <= n; ++j) {
    if (j != n && on(ldraw(j))) s += (rl(j) - 1.0) * acc.lb(j);
    if (on(vdraw(j))) s += (rv(j) - 1.0) * acc.vb(j);
  }
  return s;
}

Real upper_products(Int n, IVec ldraw, IVec vdraw, RVec rl, RVec rv, const Acc& acc, Real fwshare) {
  Real s = acc.vt(1) + fwshare;
  if (on(ldraw(1))) s += (rl(1) - 1.0) * acc.lt(1);
  for (Int j = 2; j <= n / 2; ++j) {
    if (on(ldraw(j))) s += (rl(j) - 1.0) * acc.lt(j);
    if (on(vdraw(j))) s += (rv(j) - 1.0) * acc.vt(j);
  }
  return s;
}

void apply_profile(Int n, Real sb, RVec srel, RVec s) {
  for (Int j = 2; j <= n; ++j) s(j) = sb * srel(j);
}

}  // namespace

void CSTFLG(const Int& nstg, const Int& ncomp, RVec wl, RVec wv, RVec ftot, IVec order, IVec split) {
  for (Int i = 1; i <= ncomp; ++i) split(i) = -1;
  UU_KDXRC1.i(20) = nstg / 2;
  UU_KDXRC1.i(21) = nstg / 2 + 1;
  Real wbtot = 0;
  for (Int j = nstg / 2 + 1; j <= nstg; ++j) wbtot += wl(j) + wv(j);
  KDXR_KDXRC6.r(20) = wbtot;
  Real sum = 0;
  for (Int k = ncomp; k >= 1; --k) {
    const Int i = order(k);
    if (sum + ftot(i) <= wbtot) {
      sum += ftot(i);
      split(i) = 1;
      continue;
    }
    const Real o = (wbtot - sum) / ftot(i);
    if (1.0 - o < 1e-9) {
      split(i) = 1;
      KDXR_KDXRC6.r(3) = 0.0;
      KDXR_KDXRC6.r(4) = 1.0;
    } else if (o < 1e-9) {
      KDXR_KDXRC6.r(3) = 1.0;
      KDXR_KDXRC6.r(4) = 0.0;
    } else {
      split(i) = 0;
      KDXR_KDXRC6.r(3) = 1.0 - o;
      KDXR_KDXRC6.r(4) = o;
    }
    return;
  }
}

void CMBAL(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfs, const Real& tolil, IVec ids,
           RMat feed, IVec nofeed, IVec order, IVec split, RMat alpha, IVec ldraw, IVec vdraw, RVec rl, RVec rv,
           RVec srel, RVec s, RVec kb, RMat l, RMat v, RMat x, RMat y, RMat alpha0, RMat p1, RVec f, RVec lt,
           RVec vt, RVec wl, RVec wv, RVec ftot, RVec hf, RVec q, RVec a, RVec b, RVec tstar, RVec cl, RVec dl,
           RVec cv, RVec dv, RVec u, RVec t, RVec /*a42*/, const Int& strict, Int& fail, RVec /*a45*/,
           const Int& mlcount, RMat p2, IMat ginv, Word* dstore) {
  const Int n = nstg, nc = ncomp;
  auto& r6 = KDXR_KDXRC6;
  const Int outer = UU_KDXRC1.i(14);
  const Int dbg = ZMTH_KDXRC3.i(1);

  // Start 1.
  const Real s1 = s(1);
  Int cap = 200;
  Real tol = UU_KDXRC7.r(6);
  if (s1 != 0.0) {
    cap = 2000;
    tol = 0.01 * UU_KDXRC7.r(6);
    g.tols1 = UU_KDXRC7.r(6);
    g.ndamp = 0;
    g.s1last = g.sblast = 0.0;
  }
  const Real tolf = std::min(1e-4, UU_KDXRC7.r(1));
  Int m1 = 5;

  // Start 2: the outer limits of SB.
  const Real sb0 = r6.r(1);
  Real sbmin0 = 1e-5 * sb0, sbmax0 = 1e5 * sb0;
  if (outer >= 1) {
    if (fail == 0) {
      sbmin0 = std::min(sbmin0, 1e-5 * r6.r(5));
      sbmax0 = std::max(sbmax0, 1e5 * r6.r(5));
    } else {
      r6.r(5) = r6.r(1);
      m1 = 10;
      clear_models(r6);
    }
  }
  sbmin0 = std::max(sbmin0, 1e-10);
  sbmax0 = std::min(sbmax0, 1e10);
  fail = 0;
  g.cfail = 0;

  // Start 3: continuation with the local liquid model.
  const bool skip = KDXR_KDXRC8.on(3) || (outer == 0 && KDXR_KDXRC8.on(2) && UU_KDXRC1.i(22) == 0);
  if (!skip) {
    CMBNII(nstg, ncomp, p, nfs, tolil, feed, nofeed, alpha, ldraw, vdraw, rl, rv, s, srel, l, v, x, y, alpha0, p1,
           f, lt, vt, wl, wv, strict, g.cfail, p2, ginv, dstore, ids);
    if (g.cfail != 0) {
      fail = 1;
      if (on(strict) && mlcount > 1) return;
    }
  }

  // Start 4: scratch and caps.
  insideout::Scratch scr(dstore);
  RVec capv = scr.take(n);
  Acc acc{scr.take(n), scr.take(n), scr.take(n), scr.take(n)};
  for (Int j = 1; j <= n; ++j) capv(j) = 2.0 * lt(j);

  // Start 5.
  Int s1lim = 10;
  Real sb = r6.r(1);
  if (outer >= 1) {
    s1lim = r6.r(17) == 0.0 ? 10 : m1;
    sb = std::max(DMS_RGLOB.r(2), r6.r(5));
    r6.r(1) = r6.r(5) = sb;
  } else {
    s1lim = KDXR_KDXRC8.on(2) ? m1 : 10;
    clear_models(r6);
  }
  // Start 6.
  if (KDXR_KDXRC8.on(3)) apply_profile(n, sb, srel, s);
  // Start 7.
  if (s1 != 0.0) {
    if (r6.r(17) == 0.0) {
      r6.r(14) = 0.001 * s1;
      r6.r(15) = 1000.0 * s1;
      r6.r(16) = std::log(r6.r(15) / r6.r(14));
    }
    g.xs1 = std::log(s(1) / r6.r(14)) / r6.r(16);
  }
  g.ks1 = 0;
  // Start 8.
  g.ksb = 0;
  g.stepsb = 0.1;
  Int nrstrt = 0;
  Real fshr = 0.9, sblo = 1e-20, sbhi = 1e20, pprev = 0.0;
  Int kp = 0;
  const Real sbentry = sb, s1entry = s1;
  // Start 9: the SB bracket.
  Real sbmin = r6.r(7), sbmax = r6.r(8);
  if (r6.r(10) == 0.0) {
    sbmin = 0.1 * sb;
    sbmax = 10.0 * sb;
    r6.r(9) = std::log(sbmax / sbmin);
  }
  g.xsb = std::log(sb / sbmin) / r6.r(9);

  const Int pair = UU_KDXRC1.i(2), cls = UU_KDXRC1.i(3);
  const bool fwon = UU_KDXC12.on(1);
  const bool energy_step = fwon ? !((pair >= 7 && pair <= 12) || pair == 19)
                                : !(cls == 1 || cls == 2 || cls == 4 || cls == 6);
  const Real fz = 1e-10 * KDXR_KDXRC5.r(4);
  const Real eps = DMS_RGLOB.r(2);
  const Int iw = UU_KDXC13.i(1);

  auto set_sb = [&](Real v) {
    sb = v;
    r6.r(1) = sb;
  };
  auto lkfrew = [&] {
    LKFREW(nstg, ncomp, p, nfs, feed, nofeed, rl, rv, wv, s, alpha, ftot, l, v, acc.lb, acc.vb, acc.lt, lt, capv,
           t, tstar);
  };
  // Restart test after a bracket extension or a solver restart; true when the bracket collapsed.
  auto restart_test = [&](Real sbnew) {
    ++nrstrt;
    if (std::fabs(sbnew - sbmin0) < 1e-6 || std::fabs(sbnew - sbmax0) < 1e-6 || nrstrt >= 5) return true;
    g.ksb = 0;
    r6.r(10) = r6.r(11) = 0.0;
    return false;
  };
  auto finish_move = [&](Real sbnew) {
    set_sb(sbnew);
    r6.r(9) = std::log(sbmax / sbmin);
    g.xsb = std::log(sb / sbmin) / r6.r(9);
    apply_profile(n, sb, srel, s);
  };
  // A move of SB when the error function cannot be formed; true when the bracket collapsed.
  auto move = [&](bool too_little) {
    Real sbnew = sb;
    bool extended = false;
    if (too_little) {
      sbhi = sb;
      if (sblo > sbmin && std::fabs(sb - sblo) < std::max(eps, 1e-6 * sblo)) return true;
      sbnew = std::max({fshr * sb, sbmin, std::sqrt(sb * sblo)});
      fshr *= 0.9;
      if (!(std::log(sbnew) - std::log(sbmin) > 1e-6)) {
        sbmax = sb;
        sbmin = std::max(sbmin0, 0.5 * sbmin);
        extended = true;
      }
    } else {
      sblo = sb;
      if (sbmax > sbhi && std::fabs(sb - sbhi) < std::max(eps, 1e-6 * sbhi)) return true;
      sbnew = std::min({sb / fshr, sbmax, std::sqrt(sb * sbhi)});
      fshr *= 0.9;
      if (!(std::log(sbmax) - std::log(sbnew) > 1e-6)) {
        sbmin = sb;
        sbmax = std::min(sbmax0, 5.0 * sbmax);
        extended = true;
      }
    }
    if (extended && restart_test(sbnew)) return true;
    finish_move(sbnew);
    return false;
  };
  // A collapsed bracket: with a vapour top product S(1) is damped instead; true when failed.
  auto collapsed = [&]() {
    if (s1 == 0.0) return true;
    if (++g.ndamp >= 6) return true;
    if (g.ks1 <= 0) {
      g.xs1 = sb > sbentry ? (g.xs1 + 1.0) / 2.0 : g.xs1 / 2.0;
      s(1) = r6.r(14) * std::exp(r6.r(16) * g.xs1);
      set_sb(sbentry);
    } else {
      s(1) = g.s1last + 0.2 * (s(1) - g.s1last);
      g.xs1 = std::log(s(1) / r6.r(14)) / r6.r(16);
      set_sb(g.sblast);
    }
    if (dbg >= 8)
      history(" KS1 = " + fmt::I(g.ks1, 5) + "   S(1) = " + fmt::ES(s(1), 13, 5) + "   XS1 = " + fmt::ES(g.xs1, 13, 5));
    sbmin = 0.1 * sb;
    sbmax = 10.0 * sb;
    r6.r(10) = r6.r(11) = 0.0;
    r6.r(9) = std::log(100.0);
    g.xsb = std::log(sb / sbmin) / r6.r(9);
    g.ksb = 0;
    nrstrt = 0;
    apply_profile(n, sb, srel, s);
    return false;
  };

  bool failed = false;
  for (;;) {
    // Pass 1.
    lkfrew();
    // Pass 2: a stage without liquid, or without vapour below the top.
    bool empty = false;
    for (Int j = 1; j <= n && !empty; ++j) {
      Real ls = 0, vs = 0;
      for (Int i = 1; i <= nc; ++i) {
        ls += l(i, j);
        vs += v(i, j);
      }
      empty = ls < 1e-35 || (j >= 2 && vs < 1e-35);
    }
    if (empty) {
      s(1) = s1entry;
      set_sb(sbentry);
      apply_profile(n, sb, srel, s);
      lkfrew();
      failed = true;
      break;
    }
    // Pass 3 and 4.
    acc.clear(n);
    if (energy_step) {
      const Real t1 = t(1);
      const Int rc = EMBALC(nstg, ncomp, p, nfs, ids, alpha, l, v, f, feed, nofeed, ftot, hf, q, s, rl, rv, wl, wv,
                            ldraw, vdraw, kb, a, b, tstar, cl, dl, cv, dv, u, x, y, t, lt, vt, dstore);
      t(1) = t1;
      if (rc != 0) {
        failed = true;
        break;
      }
      CSTFLG(nstg, ncomp, wl, wv, ftot, order, split);
    }
    // Passes 5 to 7: the error function.
    int mv = 0;  // 0 formed, 1 too little lower-half product, 2 too much
    bool formed = false;
    if (kp == 0) {
      accumulate(n, nc, true, split, l, v, acc);
      g.fwshare = 0.0;
      if (fwon && iw >= 1 && iw <= nc) {
        if (split(iw) == 1) g.fwshare = UU_KDXC11.r(6);
        else if (split(iw) == 0) g.fwshare = r6.r(4) * UU_KDXC11.r(6);
      }
      g.shtop = upper_products(n, ldraw, vdraw, rl, rv, acc, g.fwshare);
      g.slbot = lower_products(n, ldraw, vdraw, rl, rv, acc);
      if (g.shtop == 0.0 || g.slbot == 0.0 || (g.shtop < fz && g.slbot < fz)) {
        kp = 1;
        g.ksb = 0;
        r6.r(10) = r6.r(11) = 0.0;
        acc.clear(n);
      } else if (g.shtop < fz && g.shtop < g.slbot) {
        mv = 2;
      } else if (g.slbot < fz && g.slbot < g.shtop) {
        mv = 1;
      } else {
        g.ysb = std::log(g.shtop / g.slbot);
        formed = true;
      }
    }
    Real wbsum = 0.0;
    if (kp >= 1) {
      accumulate(n, nc, false, split, l, v, acc);
      ++kp;
      if (kp > cap) {
        failed = true;
        break;
      }
      const Real wbtot = r6.r(20);
      wbsum = lower_products(n, ldraw, vdraw, rl, rv, acc);
      if (kp != 2 && std::fabs(wbsum - pprev) <= 1e-10 * wbtot && std::fabs(wbsum - wbtot) >= 1e-9 * wbtot) {
        mv = wbsum >= wbtot ? 2 : 1;
      } else if (wbsum < 1e-10 * wbtot) {
        mv = 1;
      } else {
        g.ysb = std::log(std::max(wbtot, 1e-30) / std::max(wbsum, 1e-30));
        formed = true;
      }
      pprev = wbsum;
    }

    if (!formed) {
      if (move(mv == 1)) {
        if (collapsed()) {
          failed = true;
          break;
        }
      }
      continue;
    }

    // Pass 8: the solver step.
    if (dbg >= 8) {
      history(" KSB   NRSTRT SB           XSB          YSB          " +
              std::string(kp >= 1 ? "WBTOT        WBSUM        " : "SLBOT        SHTOP        ") +
              "BFCON        CFCON        SBMIN        SBMAX");
      history(" " + fmt::I(g.ksb, 5) + fmt::I(nrstrt, 5) + fmt::ES(sb, 13, 5) + fmt::ES(g.xsb, 13, 5) +
              fmt::ES(g.ysb, 13, 5) + fmt::ES(kp >= 1 ? r6.r(20) : g.slbot, 13, 5) +
              fmt::ES(kp >= 1 ? wbsum : g.shtop, 13, 5) + fmt::ES(r6.r(10), 13, 5) + fmt::ES(r6.r(11), 13, 5) +
              fmt::ES(sbmin, 13, 5) + fmt::ES(sbmax, 13, 5));
    }
    if (g.ksb <= 0) {
      g.xsb0 = g.xsb;
      g.ysb0 = g.ysb;
    }
    if (g.ksb == 1 && std::fabs(g.ysb / g.ysb0) >= 2.0 && std::fabs(g.ysb) >= 0.5) {
      g.stepsb *= 0.2;
      if (g.stepsb < tol) {
        failed = true;
        break;
      }
      g.xsb = g.xsb0;
      g.ysb = g.ysb0;
      g.ksb = 0;
      r6.r(10) = r6.r(11) = 0.0;
    }
    Real* w = g.wsb;
    const Int ksb_before = g.ksb;
    const Real xsb_before = g.xsb;
    ZMTH_FCON(&g.ksb, &g.xsb, &g.ysb, &r6.r(10), &r6.r(11), &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7],
              &w[8], &w[9], &w[10], &g.stepsb);
    // The first step of a search may come from the model kept by an earlier search, fitted
    // where the residual was at round-off; it is trusted no further than the step limit.
    if (ksb_before <= 0 && std::fabs(g.xsb - xsb_before) > g.stepsb)
      g.xsb = xsb_before + std::copysign(g.stepsb, g.xsb - xsb_before);
    if (g.ksb > 20) {
      failed = true;
      break;
    }
    set_sb(sbmin * std::exp(r6.r(9) * g.xsb));
    const Real dist = std::fabs((2.0 * r6.r(11) * g.ysb + r6.r(10)) * g.ysb);
    const bool converged = (std::fabs(g.ysb) < tol && dist < tol) || (g.ksb >= 4 && dist < tol);
    if (!converged) {
      if (g.ksb <= 0) {
        sbmin = std::max(sbmin0, 0.1 * sb);
        sbmax = std::min(sbmax0, 10.0 * sb);
        if (restart_test(sb)) {
          if (collapsed()) {
            failed = true;
            break;
          }
          continue;
        }
        finish_move(sb);
        continue;
      }
      apply_profile(n, sb, srel, s);
      continue;
    }

    // The SB loop has converged.
    if (s1 == 0.0) break;
    Real l1 = 0;
    for (Int i = 1; i <= nc; ++i) l1 += l(i, 1);
    g.ys1 = (lt(1) - l1) / lt(1);
    if (g.ks1 != 0 && std::fabs(std::log(g.s1last / s(1))) > 1e-4)
      r6.r(19) = std::log(g.sblast / sb) / std::log(g.s1last / s(1));
    g.s1last = s(1);
    g.sblast = sb;
    if (std::fabs(g.ys1) < g.tols1) break;
    const Real xs1old = g.xs1, s1old = s(1);
    Real step1 = 0.001;
    Real* w1 = g.ws1;
    ZMTH_FCON(&g.ks1, &g.xs1, &g.ys1, &r6.r(17), &r6.r(18), &w1[0], &w1[1], &w1[2], &w1[3], &w1[4], &w1[5], &w1[6],
              &w1[7], &w1[8], &w1[9], &w1[10], &step1);
    if (dbg >= 7)
      history(" CMBAL" + fmt::I(g.ks1, 5) + fmt::I(g.ksb, 5) + fmt::ES(sb, 13, 5) + fmt::ES(g.xsb, 13, 5) +
              fmt::ES(s(1), 13, 5) + fmt::ES(g.xs1, 13, 5) + fmt::ES(g.ys1, 13, 5) + fmt::ES(r6.r(17), 13, 5) +
              fmt::ES(r6.r(18), 13, 5));
    if (g.ks1 <= 0) {
      g.ks1 = 0;
      r6.r(17) = 0.0;
      failed = true;
      break;
    }
    if (g.ks1 > s1lim) {
      failed = true;
      break;
    }
    g.xs1 = xs1old + std::max(-0.1, std::min(0.1, g.xs1 - xs1old));
    s(1) = r6.r(14) * std::exp(r6.r(16) * g.xs1);
    const Real delta = std::max(-0.1, std::min(0.1, r6.r(19) * std::log(s(1) / s1old)));
    set_sb(std::min(sbmax, std::max(sbmin, sb * std::exp(delta))));
    g.xsb = std::log(sb / sbmin) / r6.r(9);
    g.ksb = 0;
    nrstrt = 0;
    apply_profile(n, sb, srel, s);
  }
  if (failed) fail = 1;
  r6.r(7) = sbmin;
  r6.r(8) = sbmax;

  // End 1: mole fractions and base K-values.
  for (Int j = 1; j <= n; ++j) {
    Real ls = 0, pa = 0;
    for (Int i = 1; i <= nc; ++i) {
      ls += l(i, j);
      pa += alpha(i, j) * l(i, j);
    }
    if (ls > 0.0 && pa > 0.0) {
      for (Int i = 1; i <= nc; ++i) {
        x(i, j) = l(i, j) / ls;
        y(i, j) = alpha(i, j) * l(i, j) / pa;
      }
      kb(j) = ls / pa;
    } else {
      ZMTH_NORM1(&ncomp, &x(1, j));
      Real sa = 0;
      for (Int i = 1; i <= nc; ++i) sa += alpha(i, j) * x(i, j);
      for (Int i = 1; i <= nc; ++i) y(i, j) = sa > 0.0 ? alpha(i, j) * x(i, j) / sa : x(i, j);
      kb(j) = sa > 0.0 ? 1.0 / sa : 1.0;
    }
  }
  // End 2 and 3.
  r6.r(5) = r6.r(1);
  if (fail == 0 && std::fabs(g.ysb) > tolf) fail = 1;
  if (fail != 0 && dbg >= 5) history(" CMBAL ITERATIONS FAILED TO CONVERGE");
  if (dbg >= 9) insideout::vprint("CMBAL", kb, n, "KB");
  if (dbg >= 10) {
    insideout::cprint("CMBAL", "LI", l);
    insideout::cprint("CMBAL", "VI", v);
  }
}

namespace insideout {
void reset_cmbal() { g = CmbalState{}; }
}  // namespace insideout

}  // namespace kdx
