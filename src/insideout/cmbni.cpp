// CMBNI: continuation solver of the inner-loop component balance. The equilibrium relations
// carry the activity factor of the local liquid model; at THETA = 1 the factors are frozen at
// the start point (which then solves the system exactly), at THETA = 0 the system is the full
// one. The path is followed by a tangent predictor and a Newton corrector held orthogonal to
// the tangent (pseudo-arclength), with a line search on the residual RMS; the step length
// follows the residual found right after each prediction.
//
// Path vector X (H = N + 2P): ln S(j) (0 where S(j) = 0), then l, then v. FAIL (argument 47)
// becomes 1 when the path fails while THETA is free; it is never cleared here.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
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

}  // namespace

void CMBNI(const Int& n, const Int& c, const Int& nf, const Real& tolil, const Int& s1free, const Int& /*mode*/,
           const Int& h, RMat feed, IVec nofeed, RMat alpha, RMat p1, RMat /*a12*/, RVec lt, RVec vt, RVec /*a15*/,
           RVec /*a16*/, RVec rl, RVec rv, RVec s, RMat l, RMat v, RMat lsave, RMat x, RMat vsave, RMat gam0,
           RMat r0a, RMat r0, RMat rhs, RMat dadl, RMat kt, RMat kth, RMat piv, RMat hel, RVec ssave, RVec z35,
           RVec z36, RVec z37, RMat msys, RMat mcopy, RVec ipiv, RVec x0, RVec dn, RVec tg, RVec tgprev, RVec dt,
           const Int& strict, Int& fail, RMat p2, IMat ginv, IVec ids) {
  const Int p = n * c, ne = n * c;
  const bool free1 = on(s1free);
  const Int level = ZMTH_KDXRC3.i(2);
  const Int yes = -1, no = 0, zero = 0;
  auto& theta = KDXR_KDXRC5.r(8);
  (void)r0a;

  // Views of the three blocks of a path vector.
  auto lblock = [&](RVec vec) { return RMat(vec.data() + n, c, n); };
  auto vblock = [&](RVec vec) { return RMat(vec.data() + n + p, c, n); };

  // A linear solve of the continuation system for the right-hand side in rhs; the result goes
  // to the path vector out.
  auto solve = [&](bool reuse, RVec out) {
    const Int ru = reuse ? -1 : 0, nm1 = n - 1, fresh = -1;
    CMBNI3(c, n, nm1, ru, zero, rl, rv, rhs, dadl, piv, hel, z36);
    CMBNI1(n, c, p, ru, s1free, rhs, dadl, kt, piv, hel, rl, rv, z35, msys, mcopy, z36, z37, lblock(out),
           vblock(out), RVec(out.data(), n), ipiv, fresh);
  };
  auto rms_at = [&](Real th) {
    Real r = 0;
    CMBNI2(c, n, ne, yes, yes, yes, zero, th, th, r, l, v, lt, vt, s, alpha, p1, p2, ginv, gam0, r0, rhs, dadl, kt,
           kth);
    return r;
  };
  auto theta_rhs = [&] {
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= c; ++i) rhs(i, j) = kth(i, j) - r0(i, j);
  };
  auto profile = [&](const char* title) {
    history("");
    history(std::string(" ") + title);
    insideout::vprint("CMBNI", s, n, "S");
  };

  // On entry only.
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= c; ++i) l(i, j) = lt(j) * x(i, j);
  Int prepass = 0;
  const bool consistent = start_balances_close(n, c, feed, nofeed, rl, rv, l, v);
  Int nstep = 0;
  bool failed = false, active = true;
  Real rms = 0;

  for (bool restart = true; restart;) {
    restart = false;
    // Path start 2 and 3: start weights and stripping factors, with the corrector pre-pass.
    for (;;) {
      for (Int j = 1; j <= n; ++j) {
        Real sw = 0;
        for (Int i = 1; i <= c; ++i) {
          if (prepass != 1) gam0(i, j) = insideout::local_liquid(x(i, j), p1(i, j), p2(i, j), on(ginv(i, j))).gamma;
          r0(i, j) = gam0(i, j) * alpha(i, j) * l(i, j);
          sw += r0(i, j);
        }
        // A stage without start weight has no start factor: hold it at 0 rather than divide.
        s(j) = sw > 0.0 ? vt(j) / sw : 0.0;
      }
      if (!free1) s(1) = 0.0;
      const bool run_prepass =
          prepass < 0 || (prepass == 0 && ((UU_KDXRC1.i(14) < 2 && UU_KDXRC1.i(13) == 1) || !consistent));
      if (!run_prepass) break;
      const Int nf_ = nf;
      // Five work vectors of N in each of the tangent and THETA-response vectors.
      CMBNI4(c, n, nf_, s1free, feed, nofeed, lt, vt, rl, rv, s, alpha, gam0, kt, l, v, tg.sub(1, n),
             tg.sub(n + 1, n), tg.sub(2 * n + 1, n), tg.sub(3 * n + 1, n), tg.sub(4 * n + 1, n), dt.sub(1, n),
             dt.sub(n + 1, n), dt.sub(2 * n + 1, n), dt.sub(3 * n + 1, n), dt.sub(4 * n + 1, n), msys, mcopy);
      prepass = 1;
    }
    if (level >= 5) {
      profile("CMBNI INITIAL VALUES");
      insideout::vprint("CMBNI", lt, n, "L");
      insideout::vprint("CMBNI", vt, n, "V");
      insideout::cprint("CMBNI", "LI", l);
      insideout::cprint("CMBNI", "VI", v);
    }
    // Path start 5 and 6: the start residual makes the start point exact at THETA = 1.
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= c; ++i) r0(i, j) = s(j) * r0(i, j) - v(i, j);
    theta = 1.0;
    nstep = 0;
    active = true;
    Real p0 = 0, dp = 0, tau = 0, taup = 0, rmsi = 0, ertarg = 0.01, lo = 0.5, hi = 2.0;
    Int ncal = 0;

    // Path steps.
    bool done = false;
    while (!done && !restart) {
      ++nstep;
      Int nfailc = 0, nrej = 0;
      for (Int j = 1; j <= n; ++j) x0(j) = s(j) > 0.0 ? std::log(s(j)) : 0.0;
      for (Int k = 1; k <= p; ++k) {
        x0(n + k) = l.data()[k - 1];
        x0(n + p + k) = v.data()[k - 1];
      }
      const Real xth0 = theta;
      if (nstep > 1) {
        const Real facdp = std::min(std::max(std::sqrt(ertarg / rmsi), 0.33), 3.0);
        dp *= facdp;
        if (level >= 4) {
          history("");
          history("");
          history(" RMSI=" + r13(rmsi) + "   ERTARG=" + r13(ertarg) + "   FACDP=" + r13(facdp));
        }
      }
      // Tangent.
      Real dummy = 0;
      CMBNI2(c, n, ne, no, no, no, zero, theta, theta, dummy, l, v, lt, vt, s, alpha, p1, p2, ginv, gam0, r0, rhs,
             dadl, kt, kth);
      theta_rhs();
      solve(false, tg);
      Real tgsq = 0;
      bool huge = false;
      for (Int k = 1; k <= h; ++k) {
        if (!(std::fabs(tg(k)) <= 1e18)) huge = true;
        tgsq += tg(k) * tg(k);
      }
      if (huge) {
        if (prepass == 0) {
          prepass = -1;
          restart = true;
          break;
        }
        failed = true;
        break;
      }
      tau = -1.0 / std::sqrt(1.0 + tgsq);
      if (nstep == 1) {
        dp = std::min(1.0, -0.1 / tau);
      } else {
        Real dot = 0;
        for (Int k = 1; k <= h; ++k) dot += tg(k) * tgprev(k);
        const Real cosang = std::min(tau * taup * (1.0 + dot), 1.0);
        const Real angle = 2.0 * std::asin(0.70710678 * std::sqrt(1.0 - cosang));
        if (level >= 4) history(" ANGLE=" + r13(angle));
        dp = std::min(dp, -xth0 / tau);
      }

      bool after_failure = false;
      for (;;) {  // prediction loop
        const Real dtheta = dp * tau;
        if (prepass == 0 && std::fabs(dtheta) < 0.001 * xth0) {
          prepass = -1;
          restart = true;
          break;
        }
        // Predictor.
        for (Int j = 1; j <= n; ++j) s(j) = std::exp(x0(j) + dtheta * tg(j));
        if (!free1) s(1) = 0.0;
        for (Int k = 1; k <= p; ++k) {
          l.data()[k - 1] = x0(n + k) + dtheta * tg(n + k);
          v.data()[k - 1] = x0(n + p + k) + dtheta * tg(n + p + k);
        }
        theta = xth0 + dtheta;
        if (std::fabs(theta) < 1e-8 || !active) {
          theta = 0.0;
          active = false;
        }
        // First-step calibration of the step length.
        if (nstep == 1 && active && !after_failure) {
          const Real r = rms_at(theta);
          if (level >= 4) {
            history("");
            history(" DP=" + r13(dp) + "   THETA=" + r13(theta) + "   PHI=" + r13(theta) + "   RMS=" + r13(r));
          }
          const Real ratio = r > 0.0 ? ertarg / r : HUGE_VAL;
          if (!((ratio > 0.8 && ratio < 1.2) || ncal > 5)) {
            Real factor = std::sqrt(ratio);
            if (ncal > 2) {
              factor = std::max(std::min(factor, hi), lo);
              hi *= 0.9;
              lo /= 0.9;
            }
            dp = std::min(dp * factor, -xth0 / tau);
            ++ncal;
            continue;
          }
        }
        if (level >= 4) {
          history("");
          history(" P0=" + r13(p0) + "   DP=" + r13(dp));
          history(" XTHTA0=" + r13(xth0) + "   DTHETA=" + r13(dtheta) + "   THETA=" + r13(theta) + "   PHI=" +
                  r13(theta));
        }
        if (level >= 5) profile("CMBNI PREDICTED VALUES");

        // Corrector.
        const Real tol = active ? 1.5e-4 : std::min(UU_KDXRC7.r(8), 1e-5 * std::max(tolil, 1e-7));
        Corr outcome = Corr::Failed;
        bool reuse = false;
        Int k = 0;
        for (k = 1;; ++k) {
          for (Int j = 1; j <= n; ++j) ssave(j) = s(j);
          for (Int q = 1; q <= p; ++q) {
            lsave.data()[q - 1] = l.data()[q - 1];
            vsave.data()[q - 1] = v.data()[q - 1];
          }
          const Real thsave = theta;
          const Int nod = reuse ? -1 : 0;
          CMBNI2(c, n, ne, no, nod, yes, zero, theta, theta, rms, l, v, lt, vt, s, alpha, p1, p2, ginv, gam0, r0,
                 rhs, dadl, kt, kth);
          if (k == 1) {
            rmsi = rms;
            if (level >= 4) {
              history("");
              history(" DP=" + r13(dp) + "   ERTARG=" + r13(ertarg) + "   RMSI=" + r13(rmsi));
            }
            if (rmsi > 1.2 * ertarg) {
              outcome = Corr::Rejected;
              break;
            }
          }
          solve(reuse, dn);
          Real dth = 0;
          if (active) {
            theta_rhs();
            solve(true, dt);
            Real tn = 0, td = 0;
            for (Int q = 1; q <= h; ++q) {
              tn += tg(q) * dn(q);
              td += tg(q) * dt(q);
            }
            dth = -tn / (1.0 + td);
            for (Int q = 1; q <= h; ++q) dn(q) += dth * dt(q);
          }
          // Damping.
          Real lambda = 1.0;
          for (Int j = 1; j <= n; ++j)
            if (dn(j) != 0.0) lambda = std::min(lambda, 0.2 / std::fabs(dn(j)));
          if (active && dth < 0.0) lambda = std::min(lambda, 0.2 * theta / std::fabs(dth));
          // Line search on the RMS.
          const Real rms0 = rms;
          Real lprev = 0, rprev = 0, cprev = 0, trms = 0;
          bool accepted = false;
          for (Int m = 1;; ++m) {
            if (active) {
              theta = thsave + lambda * dth;
              if (theta < 0.0) break;
            }
            for (Int j = 1; j <= n; ++j) s(j) = ssave(j) * std::exp(lambda * dn(j));
            for (Int q = 1; q <= p; ++q) {
              l.data()[q - 1] = lsave.data()[q - 1] + lambda * dn(n + q);
              v.data()[q - 1] = vsave.data()[q - 1] + lambda * dn(n + p + q);
            }
            trms = rms_at(theta);
            if (m > 20) break;
            if (trms < tol) {
              accepted = true;
              break;
            }
            Real lnew = 0, cnext = 0, second = 0;
            const Real cq = (trms - rms0 * (1.0 - lambda)) / (lambda * lambda);
            if (m == 1) {
              if (trms > 2.0 * rms0) break;
              lnew = cq > 0.0 ? 0.5 * rms0 / cq : 0.5 * lambda;
              cnext = cq;
              if (level >= 5) {
                history(std::string(15, ' ') + fmt::I(0, 5) + r13(0) + r13(0) + r13(0) + r13(rms0));
                history(std::string(15, ' ') + fmt::I(m, 5) + r13(0) + r13(0) + r13(lambda) + r13(trms));
              }
            } else {
              if (trms < rms0) {
                accepted = true;
                break;
              }
              const Real a = (cprev - cq) / (lprev - lambda);
              const Real bq = cprev - lprev * a;
              if (a > 0.0 && bq <= 0.0) {
                lnew = (std::sqrt(bq * bq + 3.0 * a * rms0) - bq) / (3.0 * a);
                cnext = bq;
                second = a;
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
                  second = a;
                }
              }
              if (level >= 5)
                history(std::string(15, ' ') + fmt::I(m, 5) + r13(cprev) + r13(second) + r13(lambda) + r13(trms));
            }
            lprev = lambda;
            rprev = trms;
            cprev = cnext;
            lnew = std::min(lnew, 1.0);
            if (std::fabs(lnew - lambda) < 0.05) {
              accepted = true;
              break;
            }
            if (lnew < 0.1) break;
            lambda = lnew;
          }
          if (level >= 3)
            history(" ITER HISTORY" + fmt::I(nstep, 5) + fmt::I(0, 5) + fmt::I(k, 5) + fmt::I(0, 5) + "   THETA=" +
                    r13(theta) + "   RHO=" + r13(lambda) + "   RMS0=" + r13(rms0) + "   RMS=" + r13(trms));
          if (!accepted) {
            outcome = Corr::Failed;
            break;
          }
          rms = trms;
          reuse = rms < ertarg * UU_KDXRC7.r(7);
          if (rms < tol) {
            outcome = Corr::Converged;
            break;
          }
          if (k < 5) continue;
          if (lambda < 0.5) {
            outcome = Corr::Failed;
            break;
          }
          if (k < 10) continue;
          outcome = on(strict) ? Corr::StrictStop : Corr::Converged;
          break;
        }

        if (outcome == Corr::Rejected) {
          if (++nrej >= 20) {
            // Rejections once THETA has reached 0 end the path; only a free THETA fails it.
            failed = active;
            done = true;
            break;
          }
          dp *= std::max(0.33, std::min(0.7, std::sqrt(ertarg / rmsi)));
          continue;
        }
        if (outcome == Corr::StrictStop) {
          fail = 1;
          done = true;
          break;
        }
        if (outcome == Corr::Failed) {
          ++nfailc;
          if ((nfailc >= 5 && on(strict)) || nfailc >= 10) {
            failed = active;
            done = true;
            break;
          }
          ertarg *= 0.5;
          dp *= std::max(0.33, std::min(0.7, std::sqrt(ertarg / rmsi)));
          active = true;
          after_failure = true;
          continue;
        }
        // Converged step.
        if (!active) {
          done = true;
          break;
        }
        if (nstep == 30) {
          failed = true;
          done = true;
          break;
        }
        if (k <= 2) ertarg *= 1.5;
        if (level >= 5) profile("CMBNI CORRECTED VALUES");
        p0 += dp;
        taup = tau;
        for (Int q = 1; q <= h; ++q) tgprev(q) = tg(q);
        break;
      }
      if (failed) break;
    }
    if (failed && !restart) break;
  }

  if (level >= 1)
    history(" ITER SUMMARY   NSTEP=" + fmt::I(nstep, 3) + "   THETA=" + r13(theta) + "   PHI=" + r13(theta) +
            "   RMS=" + r13(rms));
  if (failed) fail = 1;
  if (KDXR_KDXRC9.on(15)) {
    KDXR_KDXRC9.i(16) = fail == 1 ? UU_KDXRC2.i(11) : nstep;
    KDXR_KDXRC9.i(15) = 0;
  }
  (void)ids;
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
  const Int at = KDXR_WUDL03.i(w), base = DMS_WORK.i(1), area = DMS_WORK.i(3);
  if (at <= 0 || base <= 0 || (area > 0 && at + len - 1 > area)) return RVec();
  return RVec(reinterpret_cast<Real*>(DMS_PLEX + (base + at - 2)), len);
}

}  // namespace

void CMBNII(const Int& n, const Int& c, const Int& p, const Int& nf, const Real& tolil, RMat feed, IVec nofeed,
            RMat alphag, IVec /*a9*/, IVec /*a10*/, RVec rl, RVec rv, RVec s, RVec srel, RMat l, RMat v, RMat x,
            RMat wk18, RMat alpha, RMat p1, RVec /*a21*/, RVec lt, RVec vt, RVec a24, RVec a25, const Int& strict,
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
    CMBNI(n, c, nf, tolil, s1free, mode, h, feed, nofeed, alpha, p1, alpha, lt, vt, a24, a25, rl, rv, s, l, v, lsave,
          x, wk18, gam0, r0, r0, rhs, dadl, kt, kth, piv, hel, ssave, z35, z36, z35, msys, mcopy, ipiv, x0, dn, tg,
          tgp, dt, strict, fail, p2, ginv, ids);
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
      KDXR_KDXRC6.r(1) = sb;
      KDXR_KDXRC6.r(5) = sb;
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
