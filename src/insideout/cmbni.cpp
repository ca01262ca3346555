// CMBNI: continuation solver of the inner-loop component balance. The equilibrium relations
// carry the activity factor of the local liquid model; at THETA = 1 the factors are frozen at
// the start point (which then solves the system exactly), at THETA = 0 the system is the full
// one. The path is followed by a tangent predictor and a Newton corrector held orthogonal to
// the tangent (pseudo-arclength), with a line search on the residual RMS; the step length
// follows the residual found right after each prediction.
//
// Path vector X (H = N + 2P): ln S(j) (0 where S(j) = 0), then l, then v. FAIL (argument 47)
// becomes 1 when the path fails while THETA is free; it is never cleared here. Nothing is kept
// from one call to the next: the path state lives in one Path, made afresh by every call.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/numerics.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"
#include "src/insideout/local_liquid.h"
#include "src/insideout/simple.h"
#include "src/insideout/strip.h"
#include "src/records/records.h"

namespace kdx {

namespace {

enum class Corr { Converged, Failed, Rejected, StrictStop };
// How a piece of a path step ends: go on, start the path again after the pre-pass, or end it.
enum class Flow { Next, Restart, End };

constexpr Int kYes = -1, kNo = 0, kZero = 0;
constexpr Int kPathSteps = 30;  // steps of a path before it is given up

std::string r13(Real v) { return fmt::ES(v, 13, 5); }

// The path keeps the component balances at their start values, so a start whose balances do not
// close carries that error to THETA = 0. l = L x closes them only when the liquid totals of the
// previous balance equal L, which the linear-flow inside loop does not give until it has
// converged: such a start goes through the corrector pre-pass, which rebuilds it from the feeds.
bool start_balances_close(Int n, Int c, RMat feed, IVec nofeed, RVec rl, RVec rv, RMat l, RMat v) {
  Real worst = 0, ftot = 0;
  for (Int i = 1; i <= c; ++i) {
    insideout::FeedWalk fw{feed, nofeed};
    for (Int j = 1; j <= n; ++j) {
      const Real f = fw.next(i, j);
      ftot += f;
      Real r = (j < n ? rl(j) : 1.0) * l(i, j) + (j > 1 ? rv(j) : 1.0) * v(i, j) - f;
      if (j > 1) r -= l(i, j - 1);
      if (j < n) r -= v(i, j + 1);
      worst = std::max(worst, std::fabs(r));
    }
  }
  return worst <= 1e-9 * ftot;
}

// The arrays of one call and the state of its path.
struct Path {
  Int n, c, p, h, nf;
  Real tolil;
  Int s1free, strict, level;
  bool free1;
  RMat feed;
  IVec nofeed;
  RMat alpha, p1, p2;
  IMat ginv;
  RVec lt, vt, rl, rv, s;
  RMat l, v, lsave, x, vsave, gam0, r0, rhs, dadl, kt, kth, piv, hel;
  RVec ssave, z35, z36, z37;
  RMat msys, mcopy;
  RVec ipiv, x0, dn, tg, tgprev, dt;
  Real& theta;  // KDXR_KDXRC5 word 8, the path parameter CMBNI2 reads

  // Whole-call state.
  Int prepass = 0, nstep = 0;
  bool consistent = true, failed = false, active = true;
  Real rms = 0;
  // State of the current path (set again at every path start).
  Real p0 = 0, dp = 0, tau = 0, taup = 0, rmsi = 0, ertarg = 0.01, lo = 0.5, hi = 2.0, xth0 = 1.0;
  Int ncal = 0;
  // State of the current step.
  Int nfailc = 0, nrej = 0;
  bool after_failure = false;
};

// Views of the liquid and vapour blocks of a path vector.
RMat lblock(const Path& a, RVec vec) { return RMat(vec.data() + a.n, a.c, a.n); }
RMat vblock(const Path& a, RVec vec) { return RMat(vec.data() + a.n + a.p, a.c, a.n); }

// A linear solve of the continuation system for the right-hand side in rhs; the result goes to
// the path vector out.
void solve(Path& a, bool reuse, RVec out) {
  const Int ru = reuse ? -1 : 0, nm1 = a.n - 1, fresh = -1;
  CMBNI3(a.c, a.n, nm1, ru, kZero, a.rl, a.rv, a.rhs, a.dadl, a.piv, a.hel, a.z36);
  CMBNI1(a.n, a.c, a.p, ru, a.s1free, a.rhs, a.dadl, a.kt, a.piv, a.hel, a.rl, a.rv, a.z35, a.msys, a.mcopy, a.z36,
         a.z37, lblock(a, out), vblock(a, out), RVec(out.data(), a.n), a.ipiv, fresh);
}

// Residual RMS at the present point and path parameter th; nothing stored.
Real rms_at(Path& a, Real th) {
  Real r = 0;
  const Int ne = a.n * a.c;
  CMBNI2(a.c, a.n, ne, kYes, kYes, kYes, kZero, th, th, r, a.l, a.v, a.lt, a.vt, a.s, a.alpha, a.p1, a.p2, a.ginv,
         a.gam0, a.r0, a.rhs, a.dadl, a.kt, a.kth);
  return r;
}

// Right-hand side dRE/dTHETA from the THETA part of the last derivative evaluation.
void theta_rhs(Path& a) {
  for (Int j = 1; j <= a.n; ++j)
    for (Int i = 1; i <= a.c; ++i) a.rhs(i, j) = a.kth(i, j) - a.r0(i, j);
}

void profile(const Path& a, const char* title) {
  history("");
  history(std::string(" ") + title);
  insideout::vprint("CMBNI", a.s, a.n, "S");
}

// Path start 2 and 3: start weights (kept in R0 until step 5) and stripping factors, with the
// corrector pre-pass when it is due.
void start_point(Path& a) {
  for (;;) {
    for (Int j = 1; j <= a.n; ++j) {
      Real sw = 0;
      for (Int i = 1; i <= a.c; ++i) {
        if (a.prepass != 1)
          a.gam0(i, j) = insideout::local_liquid(a.x(i, j), a.p1(i, j), a.p2(i, j), on(a.ginv(i, j))).gamma;
        a.r0(i, j) = a.gam0(i, j) * a.alpha(i, j) * a.l(i, j);
        sw += a.r0(i, j);
      }
      // A stage without start weight has no start factor: hold it at 0 rather than divide.
      a.s(j) = sw > 0.0 ? a.vt(j) / sw : 0.0;
    }
    if (!a.free1) a.s(1) = 0.0;
    const bool run_prepass =
        a.prepass < 0 ||
        (a.prepass == 0 && ((UU_KDXRC1.i(uurc1::OUTER) < 2 && UU_KDXRC1.i(uurc1::INNER) == 1) || !a.consistent));
    if (!run_prepass) return;
    // Five work vectors of N in each of the tangent and THETA-response vectors.
    const Int n = a.n;
    CMBNI4(a.c, n, a.nf, a.s1free, a.feed, a.nofeed, a.lt, a.vt, a.rl, a.rv, a.s, a.alpha, a.gam0, a.kt, a.l, a.v,
           a.tg.sub(1, n), a.tg.sub(n + 1, n), a.tg.sub(2 * n + 1, n), a.tg.sub(3 * n + 1, n),
           a.tg.sub(4 * n + 1, n), a.dt.sub(1, n), a.dt.sub(n + 1, n), a.dt.sub(2 * n + 1, n),
           a.dt.sub(3 * n + 1, n), a.dt.sub(4 * n + 1, n), a.msys, a.mcopy);
    a.prepass = 1;
  }
}

// Path start 4.
void initial_trace(const Path& a) {
  if (a.level < 5) return;
  profile(a, "CMBNI INITIAL VALUES");
  insideout::vprint("CMBNI", a.lt, a.n, "L");
  insideout::vprint("CMBNI", a.vt, a.n, "V");
  insideout::cprint("CMBNI", "LI", a.l);
  insideout::cprint("CMBNI", "VI", a.v);
}

// Path start 5 and 6: the start residual makes the start point exact at THETA = 1; the path
// state takes its initial values.
void start_residual(Path& a) {
  for (Int j = 1; j <= a.n; ++j)
    for (Int i = 1; i <= a.c; ++i) a.r0(i, j) = a.s(j) * a.r0(i, j) - a.v(i, j);
  a.theta = 1.0;
  a.nstep = 0;
  a.active = true;
  a.p0 = a.dp = a.tau = a.taup = a.rmsi = 0.0;
  a.ertarg = 0.01;
  a.lo = 0.5;
  a.hi = 2.0;
  a.ncal = 0;
}

// Step 1: the base point of the step.
void base_point(Path& a) {
  ++a.nstep;
  a.nfailc = a.nrej = 0;
  for (Int j = 1; j <= a.n; ++j) a.x0(j) = a.s(j) > 0.0 ? std::log(a.s(j)) : 0.0;
  for (Int k = 1; k <= a.p; ++k) {
    a.x0(a.n + k) = a.l.data()[k - 1];
    a.x0(a.n + a.p + k) = a.v.data()[k - 1];
  }
  a.xth0 = a.theta;
}

// Step 2: the step length follows the residual of the last prediction.
void length_update(Path& a) {
  if (a.nstep <= 1) return;
  const Real facdp = std::min(std::max(std::sqrt(a.ertarg / a.rmsi), 0.33), 3.0);
  a.dp *= facdp;
  if (a.level >= 4) {
    history("");
    history("");
    history(" RMSI=" + r13(a.rmsi) + "   ERTARG=" + r13(a.ertarg) + "   FACDP=" + r13(facdp));
  }
}

// Steps 3 to 5: tangent, its THETA component and the step length before the predictions.
Flow tangent(Path& a) {
  Real dummy = 0;
  const Int ne = a.n * a.c;
  CMBNI2(a.c, a.n, ne, kNo, kNo, kNo, kZero, a.theta, a.theta, dummy, a.l, a.v, a.lt, a.vt, a.s, a.alpha, a.p1, a.p2,
         a.ginv, a.gam0, a.r0, a.rhs, a.dadl, a.kt, a.kth);
  theta_rhs(a);
  solve(a, false, a.tg);
  Real tgsq = 0;
  bool huge = false;
  for (Int k = 1; k <= a.h; ++k) {
    if (!(std::fabs(a.tg(k)) <= 1e18)) huge = true;
    tgsq += a.tg(k) * a.tg(k);
  }
  if (huge) {
    if (a.prepass == 0) {
      a.prepass = -1;
      return Flow::Restart;
    }
    a.failed = true;
    return Flow::End;
  }
  a.tau = -1.0 / std::sqrt(1.0 + tgsq);
  if (a.nstep == 1) {
    a.dp = std::min(1.0, -0.1 / a.tau);
  } else {
    Real dot = 0;
    for (Int k = 1; k <= a.h; ++k) dot += a.tg(k) * a.tgprev(k);
    const Real cosang = std::min(a.tau * a.taup * (1.0 + dot), 1.0);
    const Real angle = 2.0 * std::asin(0.70710678 * std::sqrt(1.0 - cosang));
    if (a.level >= 4) history(" ANGLE=" + r13(angle));
    a.dp = std::min(a.dp, -a.xth0 / a.tau);
  }
  a.after_failure = false;
  return Flow::Next;
}

// Step 6: the predicted point; at THETA = 0 (or once it has been reached) THETA stays fixed.
void predict(Path& a, Real dtheta) {
  for (Int j = 1; j <= a.n; ++j) a.s(j) = std::exp(a.x0(j) + dtheta * a.tg(j));
  if (!a.free1) a.s(1) = 0.0;
  for (Int k = 1; k <= a.p; ++k) {
    a.l.data()[k - 1] = a.x0(a.n + k) + dtheta * a.tg(a.n + k);
    a.v.data()[k - 1] = a.x0(a.n + a.p + k) + dtheta * a.tg(a.n + a.p + k);
  }
  a.theta = a.xth0 + dtheta;
  if (std::fabs(a.theta) < 1e-8 || !a.active) {
    a.theta = 0.0;
    a.active = false;
  }
}

// Step 7: the first step's length is calibrated on the residual of its prediction; true when the
// step is to be predicted again with the new length.
bool calibrate(Path& a) {
  if (!(a.nstep == 1 && a.active && !a.after_failure)) return false;
  const Real r = rms_at(a, a.theta);
  if (a.level >= 4) {
    history("");
    history(" DP=" + r13(a.dp) + "   THETA=" + r13(a.theta) + "   PHI=" + r13(a.theta) + "   RMS=" + r13(r));
  }
  const Real ratio = r > 0.0 ? a.ertarg / r : HUGE_VAL;
  if ((ratio > 0.8 && ratio < 1.2) || a.ncal > 5) return false;
  Real factor = std::sqrt(ratio);
  if (a.ncal > 2) {
    factor = std::max(std::min(factor, a.hi), a.lo);
    a.hi *= 0.9;
    a.lo /= 0.9;
  }
  a.dp = std::min(a.dp * factor, -a.xth0 / a.tau);
  ++a.ncal;
  return true;
}

// Step 8.
void prediction_trace(const Path& a, Real dtheta) {
  if (a.level >= 4) {
    history("");
    history(" P0=" + r13(a.p0) + "   DP=" + r13(a.dp));
    history(" XTHTA0=" + r13(a.xth0) + "   DTHETA=" + r13(dtheta) + "   THETA=" + r13(a.theta) + "   PHI=" +
            r13(a.theta));
  }
  if (a.level >= 5) profile(a, "CMBNI PREDICTED VALUES");
}

// Corrector 4 and 5: the Newton step held orthogonal to the tangent while THETA is free; the
// full step lands in DN and the THETA correction is returned.
Real corrector_direction(Path& a, bool reuse) {
  solve(a, reuse, a.dn);
  if (!a.active) return 0.0;
  theta_rhs(a);
  solve(a, true, a.dt);
  Real tn = 0, td = 0;
  for (Int q = 1; q <= a.h; ++q) {
    tn += a.tg(q) * a.dn(q);
    td += a.tg(q) * a.dt(q);
  }
  const Real dth = -tn / (1.0 + td);
  for (Int q = 1; q <= a.h; ++q) a.dn(q) += dth * a.dt(q);
  return dth;
}

// Corrector 6: no ln S moves by more than 0.2, THETA by no more than a fifth of itself.
Real damping(const Path& a, Real dth) {
  Real lambda = 1.0;
  for (Int j = 1; j <= a.n; ++j)
    if (a.dn(j) != 0.0) lambda = std::min(lambda, 0.2 / std::fabs(a.dn(j)));
  if (a.active && dth < 0.0) lambda = std::min(lambda, 0.2 * a.theta / std::fabs(dth));
  return lambda;
}

// The trial point at step length lambda from the saved point.
void trial_point(Path& a, Real lambda, Real dth, Real thsave) {
  if (a.active) a.theta = thsave + lambda * dth;
  for (Int j = 1; j <= a.n; ++j) a.s(j) = a.ssave(j) * std::exp(lambda * a.dn(j));
  for (Int q = 1; q <= a.p; ++q) {
    a.l.data()[q - 1] = a.lsave.data()[q - 1] + lambda * a.dn(a.n + q);
    a.v.data()[q - 1] = a.vsave.data()[q - 1] + lambda * a.dn(a.n + a.p + q);
  }
}

// Corrector 7: line search on the RMS by quadratic and cubic models; true when a trial is
// accepted (lambda and trms are those of the last trial either way).
bool line_search(Path& a, Real dth, Real thsave, Real rms0, Real tol, Real& lambda, Real& trms) {
  Real lprev = 0, rprev = 0, cprev = 0;
  for (Int m = 1;; ++m) {
    if (a.active && thsave + lambda * dth < 0.0) {
      a.theta = thsave + lambda * dth;
      return false;
    }
    trial_point(a, lambda, dth, thsave);
    trms = rms_at(a, a.theta);
    if (m > 20) return false;
    if (trms < tol) return true;
    Real lnew = 0, cnext = 0, second = 0;
    const Real cq = (trms - rms0 * (1.0 - lambda)) / (lambda * lambda);
    if (m == 1) {
      if (trms > 2.0 * rms0) return false;
      lnew = cq > 0.0 ? 0.5 * rms0 / cq : 0.5 * lambda;
      cnext = cq;
      if (a.level >= 5) {
        history(std::string(15, ' ') + fmt::I(0, 5) + r13(0) + r13(0) + r13(0) + r13(rms0));
        history(std::string(15, ' ') + fmt::I(m, 5) + r13(0) + r13(0) + r13(lambda) + r13(trms));
      }
    } else {
      if (trms < rms0) return true;
      const Real aq = (cprev - cq) / (lprev - lambda);
      const Real bq = cprev - lprev * aq;
      if (aq > 0.0 && bq <= 0.0) {
        lnew = (std::sqrt(bq * bq + 3.0 * aq * rms0) - bq) / (3.0 * aq);
        cnext = bq;
        second = aq;
      } else {
        const Real sp = (rprev - rms0) / lprev, sc = (trms - rms0) / lambda;
        const Real a2 = (sp - sc) / (lprev - lambda), b2 = sp - lprev * a2;
        bool cubic_done = false;
        if (2.0 * a2 * lambda + b2 < 0.0 && cq <= 0.0) {
          const Real d = (rprev - rms0 * (1.0 - lprev) - cq * lprev * lprev) / (lprev * lprev * lprev);
          if (std::fabs(d) < 1e-20) {
            lnew = 1.0;
            cubic_done = true;
          } else if (d > 0.0) {
            lnew = (std::sqrt(cq * cq + 3.0 * d * rms0) - cq) / (3.0 * d);
            cubic_done = true;
          }
          if (cubic_done) {
            cnext = cq;
            second = d;
          }
        }
        if (!cubic_done) {
          lnew = std::fabs(a2) < 1e-20 ? 1.0 : -0.5 * b2 / a2;
          cnext = a2;
          second = aq;
        }
      }
      if (a.level >= 5)
        history(std::string(15, ' ') + fmt::I(m, 5) + r13(cprev) + r13(second) + r13(lambda) + r13(trms));
    }
    lprev = lambda;
    rprev = trms;
    cprev = cnext;
    lnew = std::min(lnew, 1.0);
    if (std::fabs(lnew - lambda) < 0.05) return true;
    if (lnew < 0.1) return false;
    lambda = lnew;
  }
}

// Corrector of a step (iterations 1 to 9); k returns the iterations it took.
Corr correct(Path& a, Int& k) {
  const Real tol = a.active ? 1.5e-4 : std::min(UU_KDXRC7.r(8), 1e-5 * std::max(a.tolil, 1e-7));
  const Int ne = a.n * a.c;
  bool reuse = false;
  for (k = 1;; ++k) {
    // 1 and 2.
    for (Int j = 1; j <= a.n; ++j) a.ssave(j) = a.s(j);
    for (Int q = 1; q <= a.p; ++q) {
      a.lsave.data()[q - 1] = a.l.data()[q - 1];
      a.vsave.data()[q - 1] = a.v.data()[q - 1];
    }
    const Real thsave = a.theta;
    const Int nod = reuse ? -1 : 0;
    CMBNI2(a.c, a.n, ne, kNo, nod, kYes, kZero, a.theta, a.theta, a.rms, a.l, a.v, a.lt, a.vt, a.s, a.alpha, a.p1,
           a.p2, a.ginv, a.gam0, a.r0, a.rhs, a.dadl, a.kt, a.kth);
    // 3.
    if (k == 1) {
      a.rmsi = a.rms;
      if (a.level >= 4) {
        history("");
        history(" DP=" + r13(a.dp) + "   ERTARG=" + r13(a.ertarg) + "   RMSI=" + r13(a.rmsi));
      }
      if (a.rmsi > 1.2 * a.ertarg) return Corr::Rejected;
    }
    // 4 to 7.
    const Real dth = corrector_direction(a, reuse);
    Real lambda = damping(a, dth);
    const Real rms0 = a.rms;
    Real trms = 0;
    const bool accepted = line_search(a, dth, thsave, rms0, tol, lambda, trms);
    if (a.level >= 3)
      history(" ITER HISTORY" + fmt::I(a.nstep, 5) + fmt::I(0, 5) + fmt::I(k, 5) + fmt::I(0, 5) + "   THETA=" +
              r13(a.theta) + "   RHO=" + r13(lambda) + "   RMS0=" + r13(rms0) + "   RMS=" + r13(trms));
    if (!accepted) return Corr::Failed;
    // 8 and 9.
    a.rms = trms;
    reuse = a.rms < a.ertarg * UU_KDXRC7.r(7);
    if (a.rms < tol) return Corr::Converged;
    if (k < 5) continue;
    if (lambda < 0.5) return Corr::Failed;
    if (k < 10) continue;
    return on(a.strict) ? Corr::StrictStop : Corr::Converged;
  }
}

// Steps 5 (prediction loop) to 12 of one path step: predictions, corrections and what follows a
// rejected prediction, a corrector failure or a converged step.
Flow predict_and_correct(Path& a, Int& fail) {
  for (;;) {
    const Real dtheta = a.dp * a.tau;
    if (a.prepass == 0 && std::fabs(dtheta) < 0.001 * a.xth0) {
      a.prepass = -1;
      return Flow::Restart;
    }
    predict(a, dtheta);
    if (calibrate(a)) continue;
    prediction_trace(a, dtheta);
    Int k = 0;
    const Corr outcome = correct(a, k);
    if (outcome == Corr::Rejected) {  // Step 10.
      if (++a.nrej >= 20) {
        // Rejections once THETA has reached 0 end the path; only a free THETA fails it.
        a.failed = a.active;
        return Flow::End;
      }
      a.dp *= std::max(0.33, std::min(0.7, std::sqrt(a.ertarg / a.rmsi)));
      continue;
    }
    if (outcome == Corr::StrictStop) {
      fail = 1;
      return Flow::End;
    }
    if (outcome == Corr::Failed) {  // Step 11.
      ++a.nfailc;
      if ((a.nfailc >= 5 && on(a.strict)) || a.nfailc >= 10) {
        a.failed = a.active;
        return Flow::End;
      }
      a.ertarg *= 0.5;
      a.dp *= std::max(0.33, std::min(0.7, std::sqrt(a.ertarg / a.rmsi)));
      a.active = true;
      a.after_failure = true;
      continue;
    }
    // Step 12: a converged step.
    if (!a.active) return Flow::End;
    if (a.nstep == kPathSteps) {
      a.failed = true;
      return Flow::End;
    }
    if (k <= 2) a.ertarg *= 1.5;
    if (a.level >= 5) profile(a, "CMBNI CORRECTED VALUES");
    a.p0 += a.dp;
    a.taup = a.tau;
    for (Int q = 1; q <= a.h; ++q) a.tgprev(q) = a.tg(q);
    return Flow::Next;
  }
}

// One path from its start to its end; Restart when the pre-pass is to run and the path to begin
// again from its result.
Flow follow_path(Path& a, Int& fail) {
  start_point(a);
  initial_trace(a);
  start_residual(a);
  for (;;) {
    base_point(a);
    length_update(a);
    Flow f = tangent(a);
    if (f != Flow::Next) return f;
    f = predict_and_correct(a, fail);
    if (f != Flow::Next) return f;
  }
}

// End of the path: summary, failure word and the step report.
void finish(const Path& a, Int& fail) {
  if (a.level >= 1)
    history(" ITER SUMMARY   NSTEP=" + fmt::I(a.nstep, 3) + "   THETA=" + r13(a.theta) + "   PHI=" + r13(a.theta) +
            "   RMS=" + r13(a.rms));
  if (a.failed) fail = 1;
  if (KDXR_KDXRC9.on(15)) {
    // A failed path reports the step limit the design loop adapts its factor to; left unset, the
    // missing marker (a large negative number) made that factor negative.
    const Int limit = UU_KDXRC2.i(11) > 0 ? UU_KDXRC2.i(11) : kPathSteps;
    KDXR_KDXRC9.i(16) = fail == 1 ? limit : a.nstep;
    KDXR_KDXRC9.i(15) = 0;
  }
}

}  // namespace

void CMBNI(const Int& n, const Int& c, const Int& nf, const Real& tolil, const Int& s1free, const Int& /*mode*/,
           const Int& h, RMat feed, IVec nofeed, RMat alpha, RMat p1, RMat /*alpha, again*/, RVec lt, RVec vt,
           RVec /*wl*/, RVec /*wv*/, RVec rl, RVec rv, RVec s, RMat l, RMat v, RMat lsave, RMat x, RMat vsave,
           RMat gam0, RMat /*r0a*/, RMat r0, RMat rhs, RMat dadl, RMat kt, RMat kth, RMat piv, RMat hel, RVec ssave,
           RVec z35, RVec z36, RVec z37, RMat msys, RMat mcopy, RVec ipiv, RVec x0, RVec dn, RVec tg, RVec tgprev,
           RVec dt, const Int& strict, Int& fail, RMat p2, IMat ginv, IVec /*ids*/) {
  Path a{n,    c,      n * c, h,     nf,     tolil, s1free, strict, ZMTH_KDXRC3.i(2), on(s1free),
         feed, nofeed, alpha, p1,    p2,     ginv,  lt,     vt,     rl,               rv,
         s,    l,      v,     lsave, x,      vsave, gam0,   r0,     rhs,              dadl,
         kt,   kth,    piv,   hel,   ssave,  z35,   z36,    z37,    msys,             mcopy,
         ipiv, x0,     dn,    tg,    tgprev, dt,    KDXR_KDXRC5.r(kdxrc5::THETA)};
  // Path start 1, on entry only.
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= c; ++i) l(i, j) = lt(j) * x(i, j);
  a.consistent = start_balances_close(n, c, feed, nofeed, rl, rv, l, v);
  // A restart runs the pre-pass and follows the path again from its result.
  while (follow_path(a, fail) == Flow::Restart) continue;
  finish(a, fail);
}

namespace {

// Driver work arrays that the continuation borrows while its path runs, by their words in
// KDXR_WUDL03 (element W of the real work area): an array of the continuation solve, the
// K-values, ln S, the relative stripping factors and their logarithms. The energy balance
// rewrites the last three before anything reads them again.
constexpr int kContinuationWord = 88;
constexpr int kKValueWord = 20;
constexpr int kLnSWord = 9;
constexpr int kRelativeSWord = 10;
constexpr int kLnRelativeSWord = 11;

// The driver array of len reals located by word w; empty when the driver has not located it
// or it would reach past the work area.
RVec driver_array(int w, Int len) {
  const Int at = KDXR_WUDL03.i(w), base = DMS_WORK.i(dmsw::RAREA), area = DMS_WORK.i(dmsw::RAREA_LEN);
  if (at <= 0 || base <= 0 || (area > 0 && at + len - 1 > area)) return RVec();
  return RVec(reinterpret_cast<Real*>(DMS_PLEX + (base + at - 2)), len);
}

}  // namespace

void CMBNII(const Int& n, const Int& c, const Int& p, const Int& nf, const Real& tolil, RMat feed, IVec nofeed,
            RMat alphag, IVec /*ldraw*/, IVec /*vdraw*/, RVec rl, RVec rv, RVec s, RVec srel, RMat l, RMat v, RMat x,
            RMat wk18, RMat alpha, RMat p1, RVec /*f*/, RVec lt, RVec vt, RVec wl, RVec wv, const Int& strict,
            Int& fail, RMat p2, IMat ginv, Word* dstore, IVec ids) {
  // Step 1.
  const Int s1free = s(1) > 0.0 ? -1 : 0;
  const Int mode = on(s1free) ? 1 : 2;
  const Int h = n + 2 * p;
  // The tangent and THETA-response blocks each lend the corrector five work vectors of N; with
  // one component a path vector is shorter than that.
  const Int hw = std::max(h, 5 * n);
  // Step 2: the work blocks above the scratch position while the path runs; the driver arrays
  // the path borrows come from the scratch region too when the driver has not located them.
  {
    RVec r0v = driver_array(kContinuationWord, p), kthv = driver_array(kKValueWord, p);
    RVec ssave = driver_array(kRelativeSWord, n), z35 = driver_array(kLnRelativeSWord, n);
    RVec z36 = driver_array(kLnSWord, n);
    const Int borrowed = (r0v.size() ? 0 : p) + (kthv.size() ? 0 : p) + (ssave.size() ? 0 : n) +
                         (z35.size() ? 0 : n) + (z36.size() ? 0 : n);
    insideout::Scratch scr(dstore);
    if (!scr.fits(5 * p + 2 * n * n + 5 * hw + 4 * n + borrowed)) {
      // No room for the path: the component balance goes on without it, and knows.
      fail = 1;
      return;
    }
    auto mat = [&](Int rows, Int cols) { return RMat(scr.take(rows * cols).data(), rows, cols); };
    RMat dadl = mat(c, n), kt = mat(c, n), piv = mat(c, n), msys = mat(n, n);
    RVec x0 = scr.take(hw), dn = scr.take(hw), tg = scr.take(hw), tgp = scr.take(hw), dt = scr.take(hw);
    RMat gam0 = mat(c, n), lsave = mat(c, n);
    RVec ipiv = scr.take(4 * n);
    RMat mcopy = mat(n, n);
    // The right-hand side and its transform live in the THETA-response block: the structured
    // solve turns them into the response in place.
    RMat hel(dt.data() + n, c, n), rhs(dt.data() + n + p, c, n);
    if (!r0v.size()) r0v = scr.take(p);
    if (!kthv.size()) kthv = scr.take(p);
    if (!ssave.size()) ssave = scr.take(n);
    if (!z35.size()) z35 = scr.take(n);
    if (!z36.size()) z36 = scr.take(n);
    RMat r0(r0v.data(), c, n), kth(kthv.data(), c, n);
    CMBNI(n, c, nf, tolil, s1free, mode, h, feed, nofeed, alpha, p1, alpha, lt, vt, wl, wv, rl, rv, s, l, v, lsave, x,
          wk18, gam0, r0, r0, rhs, dadl, kt, kth, piv, hel, ssave, z35, z36, z35, msys, mcopy, ipiv, x0, dn, tg, tgp,
          dt, strict, fail, p2, ginv, ids);
  }
  // Steps 3 and 4: base and relative stripping factors.
  if (n >= 2) {
    Real sum = 0;
    bool ok = true;
    for (Int j = 2; j <= n; ++j) {
      if (!(s(j) > 0.0)) ok = false;
      else sum += std::log(s(j));
    }
    if (ok) {
      const Real sb = std::exp(sum / static_cast<Real>(n - 1));
      KDXR_KDXRC6.r(kdxrc6::SB) = sb;
      KDXR_KDXRC6.r(kdxrc6::SBSAVE) = sb;
      for (Int j = 2; j <= n; ++j) srel(j) = s(j) / sb;
    } else {
      // A stage left without a positive stripping factor has no place in the base factor.
      fail = 1;
    }
  }
  // Step 5.
  CMBNI0(n, c, l, lt, alpha, p1, alphag, p2, ginv);
  // Step 6.
  if (ZMTH_KDXRC3.i(18) >= 5) insideout::cprint("CMBNII", "LI", l);
}

}  // namespace kdx
