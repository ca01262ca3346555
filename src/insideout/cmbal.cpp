// CMBAL: component-balance step of the STANDARD and NONIDEAL inside loop. With the simple
// models fixed and the stage stripping factors held as SB times a relative profile, it finds
// the base stripping factor SB for which the products of the lower half of the column add up
// to what the energy balance or the specifications require (a bracketed search in ln SB by the
// reverse-communication root finder), and, when the top stage draws vapour, adjusts S(1) in an
// outer scalar loop until the stage-1 liquid matches the energy balance's L(1). It returns the
// component flows, mole fractions and base K-values of every stage.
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
} kept;

// The model coefficients of both solvers and the SB sensitivity to S(1).
void clear_models(Record<20>& r6) {
  for (int k : {kdxrc6::BFCON, kdxrc6::CFCON, kdxrc6::BS1, kdxrc6::CS1, kdxrc6::DSBDS1}) r6.r(k) = 0.0;
}

// Per-stage accumulators of the error function.
struct Acc {
  RVec lb, vb, lt, vt;
  void clear(Int n) {
    for (Int j = 1; j <= n; ++j) lb(j) = vb(j) = lt(j) = vt(j) = 0.0;
  }
};

// Products leave only where a stage draws them: liquid flows are summed on stages with a
// liquid-draw flag, vapour flows on stages with a vapour-draw flag.
void accumulate(Int n, Int nc, bool key, IVec split, IVec ldraw, IVec vdraw, RMat l, RMat v, Acc& acc) {
  const Int nh = n / 2;
  const Real top = KDXR_KDXRC6.r(kdxrc6::TOPSHARE), bot = KDXR_KDXRC6.r(kdxrc6::BOTSHARE);
  // Only the stages with a draw take anything: those are found first, and each takes its
  // components in their order, so every sum adds the same terms in the same order as a walk of
  // every stage for every component would.
  for (Int j = 1; j <= n; ++j) {
    const bool lflag = on(ldraw(j)), vflag = on(vdraw(j));
    if (!lflag && !vflag) continue;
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
      if (j > nh && wl != 0.0) {
        if (lflag) acc.lb(j) += wl * l(i, j);
        if (vflag) acc.vb(j) += wl * v(i, j);
      }
      if (j <= nh && wu != 0.0) {
        if (lflag) acc.lt(j) += wu * l(i, j);
        if (vflag) acc.vt(j) += wu * v(i, j);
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

namespace {

namespace r6w = kdxrc6;

// The arguments one call works on, and the scalars of its two loops.
struct Call {
  // Arguments (see the routine's contract).
  const Int &nstg, &ncomp, &p, &nfs;
  IVec ids;
  RMat feed;
  IVec nofeed, order, split;
  RMat alpha;
  IVec ldraw, vdraw;
  RVec rl, rv, srel, s, kb;
  RMat l, v, x, y;
  RVec f, lt, vt, wl, wv, ftot, hf, q, a, b, tstar, cl, dl, cv, dv, u, t;
  Word* dstore;
  // Scalars of the call.
  Int n = 0, nc = 0, dbg = 0, outer = 0;
  Real s1 = 0, tol = 0, tolf = 0;
  Int cap = 200, m1 = 5, s1lim = 10;
  Real sbmin0 = 0, sbmax0 = 0, sbentry = 0, s1entry = 0;
  Real sb = 0, sbmin = 0, sbmax = 0;
  Int nrstrt = 0, kp = 0;
  Real fshr = 0.9, sblo = 1e-20, sbhi = 1e20, pprev = 0, wbsum = 0;
  bool energy_step = false, fwon = false;
  Real fz = 0, eps = 0;
  Int iw = 0;
  RVec capv{};
  Acc acc{};
};

void set_sb(Call& c, Real v) {
  c.sb = v;
  KDXR_KDXRC6.r(r6w::SB) = v;
}

// Start 1: pass cap and tolerances, by whether the top stage draws vapour.
void start_tolerances(Call& c) {
  c.s1 = c.s(1);
  c.cap = 200;
  c.tol = UU_KDXRC7.r(6);
  if (c.s1 != 0.0) {
    c.cap = 2000;
    c.tol = 0.01 * UU_KDXRC7.r(6);
    kept.tols1 = UU_KDXRC7.r(6);
    kept.ndamp = 0;
    kept.s1last = kept.sblast = 0.0;
  }
  c.tolf = std::min(1e-4, UU_KDXRC7.r(1));
  c.m1 = 5;
}

// Start 2: the outer limits of SB; a failed previous call clears the solver models.
void outer_limits(Call& c, Int& fail) {
  auto& r6 = KDXR_KDXRC6;
  const Real sb0 = r6.r(r6w::SB);
  c.sbmin0 = 1e-5 * sb0;
  c.sbmax0 = 1e5 * sb0;
  if (c.outer >= 1) {
    if (fail == 0) {
      c.sbmin0 = std::min(c.sbmin0, 1e-5 * r6.r(r6w::SBSAVE));
      c.sbmax0 = std::max(c.sbmax0, 1e5 * r6.r(r6w::SBSAVE));
    } else {
      r6.r(r6w::SBSAVE) = r6.r(r6w::SB);
      c.m1 = 10;
      clear_models(r6);
    }
  }
  c.sbmin0 = std::max(c.sbmin0, 1e-10);
  c.sbmax0 = std::min(c.sbmax0, 1e10);
  fail = 0;
  kept.cfail = 0;
}

// Starts 5 to 9: S(1) limit, SB, the S(1) range and the SB bracket.
void start_loops(Call& c) {
  auto& r6 = KDXR_KDXRC6;
  c.sb = r6.r(r6w::SB);
  if (c.outer >= 1) {
    c.s1lim = r6.r(r6w::BS1) == 0.0 ? 10 : c.m1;
    c.sb = std::max(DMS_RGLOB.r(dmsw::FLOOR), r6.r(r6w::SBSAVE));
    r6.r(r6w::SB) = r6.r(r6w::SBSAVE) = c.sb;
  } else {
    c.s1lim = KDXR_KDXRC8.on(kdxrc8::NEWCOL) ? c.m1 : 10;
    clear_models(r6);
  }
  if (KDXR_KDXRC8.on(kdxrc8::NOCONT) || KDXR_KDXRC8.on(kdxrc8::LOGSTEP)) apply_profile(c.n, c.sb, c.srel, c.s);
  if (c.s1 != 0.0) {
    if (r6.r(r6w::BS1) == 0.0) {
      r6.r(r6w::S1MIN) = 0.001 * c.s1;
      r6.r(r6w::S1MAX) = 1000.0 * c.s1;
      r6.r(r6w::LNS1RANGE) = std::log(r6.r(r6w::S1MAX) / r6.r(r6w::S1MIN));
    }
    kept.xs1 = std::log(c.s(1) / r6.r(r6w::S1MIN)) / r6.r(r6w::LNS1RANGE);
  }
  kept.ks1 = 0;
  kept.ksb = 0;
  kept.stepsb = 0.1;
  c.nrstrt = 0;
  c.fshr = 0.9;
  c.sblo = 1e-20;
  c.sbhi = 1e20;
  c.pprev = 0.0;
  c.kp = 0;
  c.sbentry = c.sb;
  c.s1entry = c.s1;
  c.sbmin = r6.r(r6w::SBMIN);
  c.sbmax = r6.r(r6w::SBMAX);
  if (r6.r(r6w::BFCON) == 0.0) {
    c.sbmin = 0.1 * c.sb;
    c.sbmax = 10.0 * c.sb;
    r6.r(r6w::LNSBRANGE) = std::log(c.sbmax / c.sbmin);
  }
  kept.xsb = std::log(c.sb / c.sbmin) / r6.r(r6w::LNSBRANGE);
}

// Pass 1: the component balances with the current stripping factors.
void solve_components(Call& c) {
  LKFREW(c.nstg, c.ncomp, c.p, c.nfs, c.feed, c.nofeed, c.rl, c.rv, c.wv, c.s, c.alpha, c.ftot, c.l, c.v, c.acc.lb,
         c.acc.vb, c.acc.lt, c.lt, c.capv, c.t, c.tstar);
}

// Pass 2: a stage without liquid, or without vapour below the top.
bool empty_stage(const Call& c) {
  // Every pass of every balance: each stage's column checked at its ends, then walked raw.
  for (Int j = 1; j <= c.n; ++j) {
    const RVec lj = c.l.col(j), vj = c.v.col(j);
    if (c.nc > 0) (void)lj(c.nc), (void)vj(c.nc);
    const Real *const lp = lj.data(), *const vp = vj.data();
    Real ls = 0, vs = 0;
    for (Int i = 0; i < c.nc; ++i) {
      ls += lp[i];
      vs += vp[i];
    }
    if (ls < 1e-35 || (j >= 2 && vs < 1e-35)) return true;
  }
  return false;
}

// Pass 4: the reduced energy balance and the key-component split. False when the energy
// balance could not be evaluated.
bool energy_step(Call& c) {
  const Real t1 = c.t(1);
  const Int rc = EMBALC(c.nstg, c.ncomp, c.p, c.nfs, c.ids, c.alpha, c.l, c.v, c.f, c.feed, c.nofeed, c.ftot, c.hf,
                        c.q, c.s, c.rl, c.rv, c.wl, c.wv, c.ldraw, c.vdraw, c.kb, c.a, c.b, c.tstar, c.cl, c.dl, c.cv,
                        c.dv, c.u, c.x, c.y, c.t, c.lt, c.vt, c.dstore);
  c.t(1) = t1;
  if (rc != 0) return false;
  CSTFLG(c.nstg, c.ncomp, c.wl, c.wv, c.ftot, c.order, c.split);
  return true;
}

// What a pass made of the error function.
enum class Error { Formed, TooLittle, TooMuch, Total, Failed };

// Passes 5 and 6, key form: the heavy products of the upper half against the lower half.
Error key_error(Call& c) {
  auto& r6 = KDXR_KDXRC6;
  accumulate(c.n, c.nc, true, c.split, c.ldraw, c.vdraw, c.l, c.v, c.acc);
  kept.fwshare = 0.0;
  if (c.fwon && c.iw >= 1 && c.iw <= c.nc) {
    if (c.split(c.iw) == 1) kept.fwshare = UU_KDXC11.r(uufw::FWP);
    else if (c.split(c.iw) == 0) kept.fwshare = r6.r(r6w::BOTSHARE) * UU_KDXC11.r(uufw::FWP);
  }
  kept.shtop = upper_products(c.n, c.ldraw, c.vdraw, c.rl, c.rv, c.acc, kept.fwshare);
  kept.slbot = lower_products(c.n, c.ldraw, c.vdraw, c.rl, c.rv, c.acc);
  if (kept.shtop == 0.0 || kept.slbot == 0.0 || (kept.shtop < c.fz && kept.slbot < c.fz)) {
    c.kp = 1;
    kept.ksb = 0;
    r6.r(r6w::BFCON) = r6.r(r6w::CFCON) = 0.0;
    c.acc.clear(c.n);
    return Error::Total;
  }
  if (kept.shtop < c.fz && kept.shtop < kept.slbot) return Error::TooMuch;
  if (kept.slbot < c.fz && kept.slbot < kept.shtop) return Error::TooLittle;
  kept.ysb = std::log(kept.shtop / kept.slbot);
  return Error::Formed;
}

// Pass 7, total form: all lower-half products against their target WBTOT.
Error total_error(Call& c) {
  accumulate(c.n, c.nc, false, c.split, c.ldraw, c.vdraw, c.l, c.v, c.acc);
  ++c.kp;
  if (c.kp > c.cap) return Error::Failed;
  const Real wbtot = KDXR_KDXRC6.r(r6w::WBTOT);
  c.wbsum = lower_products(c.n, c.ldraw, c.vdraw, c.rl, c.rv, c.acc);
  Error e = Error::Formed;
  if (c.kp != 2 && std::fabs(c.wbsum - c.pprev) <= 1e-10 * wbtot && std::fabs(c.wbsum - wbtot) >= 1e-9 * wbtot) {
    e = c.wbsum >= wbtot ? Error::TooMuch : Error::TooLittle;
  } else if (c.wbsum < 1e-10 * wbtot) {
    e = Error::TooLittle;
  } else {
    kept.ysb = std::log(std::max(wbtot, 1e-30) / std::max(c.wbsum, 1e-30));
    // A formed error tells which side of the target SB lies on as well as a move does. A long
    // column's lower-half products are steps in SB (whole components on plateaus, the split one
    // crossing over in a narrow band); two passes on one plateau then move SB by bisection
    // towards the last pass on the other side instead of by the shrink factor, which would
    // throw SB out of the sign-change bracket the solver already holds.
    if (c.wbsum >= wbtot) c.sblo = c.sb;
    else c.sbhi = c.sb;
  }
  c.pprev = c.wbsum;
  return e;
}

// Restart test after a bracket extension or a solver restart; true when the bracket collapsed.
bool restart_test(Call& c, Real sbnew) {
  ++c.nrstrt;
  if (std::fabs(sbnew - c.sbmin0) < 1e-6 || std::fabs(sbnew - c.sbmax0) < 1e-6 || c.nrstrt >= 5) return true;
  kept.ksb = 0;
  KDXR_KDXRC6.r(r6w::BFCON) = KDXR_KDXRC6.r(r6w::CFCON) = 0.0;
  return false;
}

void finish_move(Call& c, Real sbnew) {
  set_sb(c, sbnew);
  KDXR_KDXRC6.r(r6w::LNSBRANGE) = std::log(c.sbmax / c.sbmin);
  kept.xsb = std::log(c.sb / c.sbmin) / KDXR_KDXRC6.r(r6w::LNSBRANGE);
  apply_profile(c.n, c.sb, c.srel, c.s);
}

// A move of SB when the error function cannot be formed; true when the bracket collapsed.
bool move_sb(Call& c, bool too_little) {
  Real sbnew = c.sb;
  bool extended = false;
  if (too_little) {
    c.sbhi = c.sb;
    if (c.sblo > c.sbmin && std::fabs(c.sb - c.sblo) < std::max(c.eps, 1e-6 * c.sblo)) return true;
    sbnew = std::max({c.fshr * c.sb, c.sbmin, std::sqrt(c.sb * c.sblo)});
    c.fshr *= 0.9;
    if (!(std::log(sbnew) - std::log(c.sbmin) > 1e-6)) {
      c.sbmax = c.sb;
      c.sbmin = std::max(c.sbmin0, 0.5 * c.sbmin);
      extended = true;
    }
  } else {
    c.sblo = c.sb;
    if (c.sbmax > c.sbhi && std::fabs(c.sb - c.sbhi) < std::max(c.eps, 1e-6 * c.sbhi)) return true;
    sbnew = std::min({c.sb / c.fshr, c.sbmax, std::sqrt(c.sb * c.sbhi)});
    c.fshr *= 0.9;
    if (!(std::log(c.sbmax) - std::log(sbnew) > 1e-6)) {
      c.sbmin = c.sb;
      c.sbmax = std::min(c.sbmax0, 5.0 * c.sbmax);
      extended = true;
    }
  }
  if (extended && restart_test(c, sbnew)) return true;
  finish_move(c, sbnew);
  return false;
}

// A collapsed bracket: with a vapour top product S(1) is damped instead; true when failed.
bool damp_s1(Call& c) {
  auto& r6 = KDXR_KDXRC6;
  if (c.s1 == 0.0) return true;
  if (++kept.ndamp >= 6) return true;
  if (kept.ks1 <= 0) {
    kept.xs1 = c.sb > c.sbentry ? (kept.xs1 + 1.0) / 2.0 : kept.xs1 / 2.0;
    c.s(1) = r6.r(r6w::S1MIN) * std::exp(r6.r(r6w::LNS1RANGE) * kept.xs1);
    set_sb(c, c.sbentry);
  } else {
    c.s(1) = kept.s1last + 0.2 * (c.s(1) - kept.s1last);
    kept.xs1 = std::log(c.s(1) / r6.r(r6w::S1MIN)) / r6.r(r6w::LNS1RANGE);
    set_sb(c, kept.sblast);
  }
  if (c.dbg >= 8)
    history(" KS1 = " + fmt::I(kept.ks1, 5) + "   S(1) = " + fmt::ES(c.s(1), 13, 5) + "   XS1 = " +
            fmt::ES(kept.xs1, 13, 5));
  c.sbmin = 0.1 * c.sb;
  c.sbmax = 10.0 * c.sb;
  r6.r(r6w::BFCON) = r6.r(r6w::CFCON) = 0.0;
  r6.r(r6w::LNSBRANGE) = std::log(100.0);
  kept.xsb = std::log(c.sb / c.sbmin) / r6.r(r6w::LNSBRANGE);
  kept.ksb = 0;
  c.nrstrt = 0;
  apply_profile(c.n, c.sb, c.srel, c.s);
  return false;
}

// What a step of either loop decided.
enum class Step { Next, Converged, Done, Failed };

void trace_sb(const Call& c) {
  const auto& r6 = KDXR_KDXRC6;
  const bool total = c.kp >= 1;
  history(" KSB   NRSTRT SB           XSB          YSB          " +
          std::string(total ? "WBTOT        WBSUM        " : "SLBOT        SHTOP        ") +
          "BFCON        CFCON        SBMIN        SBMAX");
  history(" " + fmt::I(kept.ksb, 5) + fmt::I(c.nrstrt, 5) + fmt::ES(c.sb, 13, 5) + fmt::ES(kept.xsb, 13, 5) +
          fmt::ES(kept.ysb, 13, 5) + fmt::ES(total ? r6.r(r6w::WBTOT) : kept.slbot, 13, 5) +
          fmt::ES(total ? c.wbsum : kept.shtop, 13, 5) + fmt::ES(r6.r(r6w::BFCON), 13, 5) +
          fmt::ES(r6.r(r6w::CFCON), 13, 5) + fmt::ES(c.sbmin, 13, 5) + fmt::ES(c.sbmax, 13, 5));
}

// Pass 8: one step of the SB solver on the error function just formed.
Step sb_step(Call& c) {
  auto& r6 = KDXR_KDXRC6;
  if (c.dbg >= 8) trace_sb(c);
  if (kept.ksb <= 0) {
    kept.xsb0 = kept.xsb;
    kept.ysb0 = kept.ysb;
  }
  if (kept.ksb == 1 && std::fabs(kept.ysb / kept.ysb0) >= 2.0 && std::fabs(kept.ysb) >= 0.5) {
    kept.stepsb *= 0.2;
    if (kept.stepsb < c.tol) return Step::Failed;
    kept.xsb = kept.xsb0;
    kept.ysb = kept.ysb0;
    kept.ksb = 0;
    r6.r(r6w::BFCON) = r6.r(r6w::CFCON) = 0.0;
  }
  Real* w = kept.wsb;
  const Int ksb_before = kept.ksb;
  const Real xsb_before = kept.xsb;
  ZMTH_FCON(&kept.ksb, &kept.xsb, &kept.ysb, &r6.r(r6w::BFCON), &r6.r(r6w::CFCON), &w[0], &w[1], &w[2], &w[3], &w[4],
            &w[5], &w[6], &w[7], &w[8], &w[9], &w[10], &kept.stepsb);
  // The first step of a search may come from the model kept by an earlier search, fitted
  // where the residual was at round-off; it is trusted no further than the step limit.
  if (ksb_before <= 0 && std::fabs(kept.xsb - xsb_before) > kept.stepsb)
    kept.xsb = xsb_before + std::copysign(kept.stepsb, kept.xsb - xsb_before);
  if (kept.ksb > 20) return Step::Failed;
  set_sb(c, c.sbmin * std::exp(r6.r(r6w::LNSBRANGE) * kept.xsb));
  const Real dist = std::fabs((2.0 * r6.r(r6w::CFCON) * kept.ysb + r6.r(r6w::BFCON)) * kept.ysb);
  if ((std::fabs(kept.ysb) < c.tol && dist < c.tol) || (kept.ksb >= 4 && dist < c.tol)) return Step::Converged;
  if (kept.ksb <= 0) {
    // The solver restarted: a new bracket around SB.
    c.sbmin = std::max(c.sbmin0, 0.1 * c.sb);
    c.sbmax = std::min(c.sbmax0, 10.0 * c.sb);
    if (restart_test(c, c.sb)) return damp_s1(c) ? Step::Failed : Step::Next;
    finish_move(c, c.sb);
    return Step::Next;
  }
  apply_profile(c.n, c.sb, c.srel, c.s);
  return Step::Next;
}

// After a converged SB loop: one step of the S(1) loop towards the stage-1 liquid of the
// energy balance, with SB predicted from its sensitivity to S(1).
Step s1_step(Call& c) {
  auto& r6 = KDXR_KDXRC6;
  if (c.s1 == 0.0) return Step::Done;
  Real l1 = 0;
  for (Int i = 1; i <= c.nc; ++i) l1 += c.l(i, 1);
  kept.ys1 = (c.lt(1) - l1) / c.lt(1);
  if (kept.ks1 != 0 && std::fabs(std::log(kept.s1last / c.s(1))) > 1e-4)
    r6.r(r6w::DSBDS1) = std::log(kept.sblast / c.sb) / std::log(kept.s1last / c.s(1));
  kept.s1last = c.s(1);
  kept.sblast = c.sb;
  if (std::fabs(kept.ys1) < kept.tols1) return Step::Done;
  const Real xs1old = kept.xs1, s1old = c.s(1);
  Real step1 = 0.001;
  Real* w1 = kept.ws1;
  ZMTH_FCON(&kept.ks1, &kept.xs1, &kept.ys1, &r6.r(r6w::BS1), &r6.r(r6w::CS1), &w1[0], &w1[1], &w1[2], &w1[3], &w1[4],
            &w1[5], &w1[6], &w1[7], &w1[8], &w1[9], &w1[10], &step1);
  if (c.dbg >= 7)
    history(" CMBAL" + fmt::I(kept.ks1, 5) + fmt::I(kept.ksb, 5) + fmt::ES(c.sb, 13, 5) + fmt::ES(kept.xsb, 13, 5) +
            fmt::ES(c.s(1), 13, 5) + fmt::ES(kept.xs1, 13, 5) + fmt::ES(kept.ys1, 13, 5) +
            fmt::ES(r6.r(r6w::BS1), 13, 5) + fmt::ES(r6.r(r6w::CS1), 13, 5));
  if (kept.ks1 <= 0) {
    kept.ks1 = 0;
    r6.r(r6w::BS1) = 0.0;
    return Step::Failed;
  }
  if (kept.ks1 > c.s1lim) return Step::Failed;
  kept.xs1 = xs1old + std::max(-0.1, std::min(0.1, kept.xs1 - xs1old));
  c.s(1) = r6.r(r6w::S1MIN) * std::exp(r6.r(r6w::LNS1RANGE) * kept.xs1);
  const Real delta = std::max(-0.1, std::min(0.1, r6.r(r6w::DSBDS1) * std::log(c.s(1) / s1old)));
  set_sb(c, std::min(c.sbmax, std::max(c.sbmin, c.sb * std::exp(delta))));
  kept.xsb = std::log(c.sb / c.sbmin) / r6.r(r6w::LNSBRANGE);
  kept.ksb = 0;
  c.nrstrt = 0;
  apply_profile(c.n, c.sb, c.srel, c.s);
  return Step::Next;
}

// One pass of the loops; Next to go on, Done or Failed to end the call.
Step pass(Call& c) {
  solve_components(c);
  if (empty_stage(c)) {
    c.s(1) = c.s1entry;
    set_sb(c, c.sbentry);
    apply_profile(c.n, c.sb, c.srel, c.s);
    solve_components(c);
    return Step::Failed;
  }
  c.acc.clear(c.n);
  if (c.energy_step && !energy_step(c)) return Step::Failed;
  Error e = Error::Total;
  if (c.kp == 0) e = key_error(c);
  if (c.kp >= 1) e = total_error(c);
  switch (e) {
    case Error::Failed:
      return Step::Failed;
    case Error::TooLittle:
    case Error::TooMuch:
      if (move_sb(c, e == Error::TooLittle) && damp_s1(c)) return Step::Failed;
      return Step::Next;
    default:
      break;
  }
  const Step st = sb_step(c);
  if (st != Step::Converged) return st;
  return s1_step(c);
}

// End 1: mole fractions and base K-values of every stage.
void compositions(Call& c) {
  for (Int j = 1; j <= c.n; ++j) {
    // The stage's columns checked at their ends, then walked raw.
    const RVec lj = c.l.col(j), aj = c.alpha.col(j), xj = c.x.col(j), yj = c.y.col(j);
    if (c.nc > 0) (void)lj(c.nc), (void)aj(c.nc), (void)xj(c.nc), (void)yj(c.nc);
    const Real *const lp = lj.data(), *const ap = aj.data();
    Real *const xp = xj.data(), *const yp = yj.data();
    Real ls = 0, pa = 0;
    for (Int i = 0; i < c.nc; ++i) {
      ls += lp[i];
      pa += ap[i] * lp[i];
    }
    if (ls > 0.0 && pa > 0.0) {
      for (Int i = 0; i < c.nc; ++i) {
        xp[i] = lp[i] / ls;
        yp[i] = ap[i] * lp[i] / pa;
      }
      c.kb(j) = ls / pa;
    } else {
      ZMTH_NORM1(&c.ncomp, &c.x(1, j));
      Real sa = 0;
      for (Int i = 1; i <= c.nc; ++i) sa += c.alpha(i, j) * c.x(i, j);
      for (Int i = 1; i <= c.nc; ++i) c.y(i, j) = sa > 0.0 ? c.alpha(i, j) * c.x(i, j) / sa : c.x(i, j);
      c.kb(j) = sa > 0.0 ? 1.0 / sa : 1.0;
    }
  }
}

// Start 3, by substitution: the stripping factors of the flows the inside loop stepped to, as
// the continuation takes them; the energy balance's own factors would throw the step away.
void subst_factors(Call& c) {
  Real sum = 0;
  for (Int j = 1; j <= c.n; ++j) {
    if (!(c.lt(j) > 0.0) || (j >= 2 && !(c.vt(j) > 0.0))) return;
    if (j == 1 && c.s(1) == 0.0) continue;
    c.s(j) = std::max(c.kb(j) * c.vt(j) / c.lt(j), 1e-30);
    if (j >= 2) sum += std::log(c.s(j));
  }
  if (c.n < 2) return;
  const Real sb = std::exp(sum / static_cast<Real>(c.n - 1));
  KDXR_KDXRC6.r(r6w::SB) = KDXR_KDXRC6.r(r6w::SBSAVE) = sb;
  for (Int j = 2; j <= c.n; ++j) c.srel(j) = c.s(j) / sb;
}

// Start 3, by substitution: the local model at the liquid the loop starts from. The flows the
// last energy balance or the outer step left are not those liquids' sums (at a loop that ended at
// its limit they differed by half on the lean-oil absorber), so the mole fractions come from the
// component flows alone; over the energy balance's totals they read beyond the liquid.
void held_activity(Call& c, RMat alpha0, RMat p1, RMat p2, IMat ginv) {
  insideout::Scratch scr(c.dstore);
  RVec sum = scr.take(c.n);
  for (Int j = 1; j <= c.n; ++j) {
    for (Int i = 1; i <= c.nc; ++i) sum(j) += c.l(i, j);
    if (!(sum(j) > 0.0)) sum(j) = c.lt(j);
  }
  CMBNI0(c.nstg, c.ncomp, c.l, sum, alpha0, p1, c.alpha, p2, ginv);
}

}  // namespace

void CMBAL(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfs, const Real& tolil, IVec ids, RMat feed,
           IVec nofeed, IVec order, IVec split, RMat alpha, IVec ldraw, IVec vdraw, RVec rl, RVec rv, RVec srel, RVec s,
           RVec kb, RMat l, RMat v, RMat x, RMat y, RMat alpha0, RMat p1, RVec f, RVec lt, RVec vt, RVec wl, RVec wv,
           RVec ftot, RVec hf, RVec q, RVec a, RVec b, RVec tstar, RVec cl, RVec dl, RVec cv, RVec dv, RVec u, RVec t,
           RVec /*stage_work*/, const Int& strict, Int& fail, RVec /*stage_work2*/, const Int& mlcount, RMat p2,
           IMat ginv, Word* dstore) {
  Call c{nstg, ncomp, p, nfs, ids, feed, nofeed, order, split, alpha, ldraw, vdraw, rl, rv, srel, s, kb, l, v,
         x, y, f, lt, vt, wl, wv, ftot, hf, q, a, b, tstar, cl, dl, cv, dv, u, t, dstore};
  c.n = nstg;
  c.nc = ncomp;
  c.dbg = ZMTH_KDXRC3.i(1);
  c.outer = UU_KDXRC1.i(uurc1::OUTER);
  auto& r6 = KDXR_KDXRC6;

  start_tolerances(c);   // Start 1.
  outer_limits(c, fail);  // Start 2.

  // Start 3: continuation with the local liquid model.
  const bool skip = KDXR_KDXRC8.on(kdxrc8::NOCONT) ||
                    (c.outer == 0 && KDXR_KDXRC8.on(kdxrc8::NEWCOL) && UU_KDXRC1.i(uurc1::CONTOPT) == 0);
  // Or, where the driver has found the path carrying the column away, the local model at the
  // liquid the inside loop starts from, by substitution: held through the loop, so that the loop
  // solves one model and the outside loop carries the liquid's change.
  if (!skip && KDXR_KDXRC8.on(kdxrc8::SUBST) && c.outer >= 1) {
    if (UU_KDXRC1.i(uurc1::INNER) == 1) held_activity(c, alpha0, p1, p2, ginv);
    if (!KDXR_KDXRC8.on(kdxrc8::LOGSTEP)) subst_factors(c);
  } else if (!skip) {
    CMBNII(nstg, ncomp, p, nfs, tolil, feed, nofeed, alpha, ldraw, vdraw, rl, rv, s, srel, l, v, x, y, alpha0, p1,
           f, lt, vt, wl, wv, strict, kept.cfail, p2, ginv, dstore, ids);
    if (kept.cfail != 0) {
      fail = 1;
      if (on(strict) && mlcount > 1) return;
    }
  }

  // Start 4: scratch and caps.
  insideout::Scratch scr(dstore);
  c.capv = scr.take(c.n);
  c.acc = Acc{scr.take(c.n), scr.take(c.n), scr.take(c.n), scr.take(c.n)};
  for (Int j = 1; j <= c.n; ++j) c.capv(j) = 2.0 * lt(j);

  start_loops(c);  // Starts 5 to 9.

  const Int pair = UU_KDXRC1.i(uurc1::PAIR), cls = UU_KDXRC1.i(uurc1::CLASS);
  c.fwon = UU_KDXC12.on(uufw::FWON);
  c.energy_step = c.fwon ? !((pair >= 7 && pair <= 12) || pair == 19) : !(cls == 1 || cls == 2 || cls == 4 || cls == 6);
  c.fz = 1e-10 * KDXR_KDXRC5.r(kdxrc5::FTOT);
  c.eps = DMS_RGLOB.r(dmsw::FLOOR);
  c.iw = UU_KDXC13.i(uufw::WATER);

  Step st = Step::Next;
  while (st == Step::Next) st = pass(c);
  if (st == Step::Failed) fail = 1;
  r6.r(r6w::SBMIN) = c.sbmin;
  r6.r(r6w::SBMAX) = c.sbmax;

  compositions(c);  // End 1.
  // Ends 2 and 3.
  r6.r(r6w::SBSAVE) = r6.r(r6w::SB);
  if (fail == 0 && std::fabs(kept.ysb) > c.tolf) fail = 1;
  if (fail != 0 && c.dbg >= 5) history(" CMBAL ITERATIONS FAILED TO CONVERGE");
  if (c.dbg >= 9) insideout::vprint("CMBAL", kb, c.n, "KB");
  if (c.dbg >= 10) {
    insideout::cprint("CMBAL", "LI", l);
    insideout::cprint("CMBAL", "VI", v);
  }
}

namespace insideout {
void reset_cmbal() { kept = CmbalState{}; }
}  // namespace insideout

}  // namespace kdx
