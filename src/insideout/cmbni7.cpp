// CMBNI7: first phase of the stripping-factor corrector. The stage factors are split into one
// common factor SB and a relative profile s(j); a scalar root search on SB (log scale) makes
// the bottom stage's liquid match its target, and a Broyden iteration on ln s reshapes the
// profile until every stage's vapour matches its target. Failure word: 0 success, -1 failure.
#include <cmath>
#include <string>

#include "engine/numerics/numerics.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"

namespace kdx {

void CMBNI7(const Int& c, const Int& n, const Int& nf, const Int& s1free, RMat feed, IVec nofeed, RVec lt, RVec vt,
            RVec rl, RVec rv, RVec s, RMat /*alpha*/, RMat /*gam0*/, RMat aeff, RMat l, RMat v, RVec w17, RVec w18,
            RVec w19, RVec cap, RVec w21, RVec w22, RVec w23, RVec w24, RVec w25, RVec w26, RMat bmat,
            const Int& maxit, Int& failw) {
  constexpr Real kLn100 = 4.60517;
  const Int level = ZMTH_KDXRC3.i(25);
  const Real tol = insideout::corrector_tolerance();
  // Step 1.
  failw = 0;
  const bool free1 = on(s1free);
  const Int z = free1 ? 1 : 2;
  if (!free1) s(1) = 1.0;
  const Real nact = static_cast<Real>(free1 ? n : n - 1);
  RVec y = w21, sr = w22, u = w23, dstep = w24, gres = w25, gold = w26;
  RVec bvec(bmat.data(), n * n);
  // Step 2.
  Real sum = 0;
  for (Int j = 1; j <= n; ++j) {
    y(j) = std::log(s(j));
    sum += y(j);
  }
  Real sb = std::exp(sum / nact);
  for (Int j = 1; j <= n; ++j) {
    sr(j) = s(j) / sb;
    u(j) = y(j) - std::log(sb);
  }
  Int start = -1, it = 0, nsfail = 0, count = 0;
  Real step = -0.1, b = 0, cc = 0, rms = 0, rms0 = 0, t = 0.5, sbref = sb, t_restart = 0.5, t_profile = 0.5;
  Real w[11] = {};
  bool searchfail = false, restart = true;

  for (;;) {
    // Step 3.
    if (restart) {
      sbref = sb;
      t = 0.5;
      t_restart = t;
      b = cc = 0.0;
      restart = false;
    }
    // Step 4.
    ++it;
    count = 0;
    // Step 5: root search on t.
    bool converged = false;
    for (;;) {
      for (Int j = 1; j <= n; ++j) s(j) = sb * sr(j);
      if (!free1) s(1) = 0.0;
      CMBNI5(n, c, nf, feed, nofeed, rl, rv, s, aeff, l, v, w17, w18, w19, cap);
      Real ln = 0;
      for (Int i = 1; i <= c; ++i) ln += l(i, n);
      const Real f = std::log(lt(n) / ln);
      if (level >= 6)
        history(" CMBNI4  FCON" + fmt::I(count, 3) + fmt::ES(t, 13, 5) + fmt::ES(f, 13, 5) + fmt::ES(b, 13, 5) +
                fmt::ES(cc, 13, 5));
      const Real told = t;
      ZMTH_FCON(&count, &t, &f, &b, &cc, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9],
                &w[10], &step);
      if (std::fabs(t - told) > 0.1) t = told + (t > told ? 0.1 : -0.1);
      sb = 0.1 * sbref * std::exp(kLn100 * t);
      if (std::fabs(f) < 1e-8) {
        if (std::fabs(t - t_restart) > 0.2 || std::fabs(t - t_profile) > 0.2) b = cc = 0.0;
        nsfail = 0;
        searchfail = false;
        converged = true;
        break;
      }
      if (count > 0 && count < 30) continue;
      break;
    }
    if (!converged) {
      ++nsfail;
      start = -1;
      searchfail = true;
      if (nsfail > 3) break;
      b = cc = 0.0;
    }
    // Step 6: profile residual with the flows of the last evaluation.
    t_profile = t;
    Real ybar = 0;
    for (Int j = z; j <= n; ++j) {
      Real sl = 0, sa = 0;
      for (Int i = 1; i <= c; ++i) {
        sl += l(i, j);
        sa += aeff(i, j) * l(i, j);
      }
      y(j) = std::log(vt(j) * sl / (lt(j) * sa));
      ybar += y(j);
    }
    ybar /= nact;
    for (Int j = z; j <= n; ++j) gres(j) = y(j) - ybar - u(j);
    if (z == 2) gres(1) = 0.0;
    // Step 7.
    const Int yes = -1, nn = n;
    BRYUPD(start, yes, yes, nn, u, dstep, gres, gold, bvec, rms);
    start = 0;
    if (level >= 5) {
      const std::string line = " CMBNI4  ITER=" + fmt::I(it, 3) + "   RMS=" + fmt::ES(rms, 12, 3);
      history(line);
      if (level >= 6) terminal({line});
    }
    if (it == 1) rms0 = rms;
    // Step 8.
    if (it == maxit || rms < tol || (it > 20 && rms > rms0) || (it > 1 && it <= 20 && rms > 20.0 * rms0)) break;
    // Step 9: step limit on the profile.
    Real dmax = 0;
    for (Int j = z; j <= n; ++j) dmax = std::max(dmax, std::fabs(dstep(j)));
    const Real lambda = dmax > 0.0 ? std::min(1.0, kLn100 / dmax) : 1.0;
    for (Int j = z; j <= n; ++j) {
      u(j) += (lambda - 1.0) * dstep(j);
      dstep(j) *= lambda;
      sr(j) = std::exp(u(j));
    }
    if (sb > 5.0 * sbref || sb < 0.2 * sbref) restart = true;
    else if (level >= 9) insideout::vprint("CMBNI7", sr, n, "S(J)/SB");
  }
  // Step 10.
  if (rms > tol || searchfail) {
    failw = -1;
    for (Int j = z; j <= n; ++j) s(j) = sb * sr(j);
    return;
  }
  for (Int j = 1; j <= n; ++j) {
    Real suml = 0;
    for (Int i = 1; i <= c; ++i) suml += l(i, j);
    if (level >= 7)
      history(" CMBNI4" + fmt::I(j, 4) + "   L=" + fmt::ES(lt(j), 13, 5) + "   SUMLI=" + fmt::ES(suml, 13, 5));
    if (suml > 0.0)
      for (Int i = 1; i <= c; ++i) l(i, j) *= lt(j) / suml;
  }
}

}  // namespace kdx
