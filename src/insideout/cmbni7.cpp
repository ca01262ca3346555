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

namespace {

constexpr Real kCmbni7Ln100 = 4.60517;

// The corrector's state: the call's arrays, the split of the factors into the common factor SB
// and the relative profile sr (u = ln sr), and the root search on t (SB = 0.1 SBref e^(t ln 100)).
struct Cmbni7 {
  Int c, n, nf, z, level;
  bool free1;
  Real nact;
  RMat feed;
  IVec nofeed;
  RVec lt, vt, rl, rv, s;
  RMat aeff, l, v;
  RVec w17, w18, w19, cap;
  RVec y, sr, u, dstep, gres, gold;
  Real sb = 0, sbref = 0, t = 0.5, t_restart = 0.5, t_profile = 0.5, b = 0, cc = 0, step = -0.1;
  Real w[11] = {};
  Int count = 0;
};

// Step 2: the factors split into their geometric mean SB and the profile around it.
void split_factors(Cmbni7& k) {
  Real sum = 0;
  for (Int j = 1; j <= k.n; ++j) {
    k.y(j) = std::log(k.s(j));
    sum += k.y(j);
  }
  k.sb = std::exp(sum / k.nact);
  for (Int j = 1; j <= k.n; ++j) {
    k.sr(j) = k.s(j) / k.sb;
    k.u(j) = k.y(j) - std::log(k.sb);
  }
}

// Step 5: root search on t for the bottom stage's liquid; a t far from where the search or the
// profile last stood drops the search's model. True: found.
bool common_factor(Cmbni7& k) {
  const Int n = k.n;
  for (;;) {
    for (Int j = 1; j <= n; ++j) k.s(j) = k.sb * k.sr(j);
    if (!k.free1) k.s(1) = 0.0;
    CMBNI5(n, k.c, k.nf, k.feed, k.nofeed, k.rl, k.rv, k.s, k.aeff, k.l, k.v, k.w17, k.w18, k.w19, k.cap);
    Real ln = 0;
    for (Int i = 1; i <= k.c; ++i) ln += k.l(i, n);
    const Real f = std::log(k.lt(n) / ln);
    if (k.level >= 6)
      history(" CMBNI4  FCON" + fmt::I(k.count, 3) + fmt::ES(k.t, 13, 5) + fmt::ES(f, 13, 5) + fmt::ES(k.b, 13, 5) +
              fmt::ES(k.cc, 13, 5));
    const Real told = k.t;
    Real* w = k.w;
    ZMTH_FCON(&k.count, &k.t, &f, &k.b, &k.cc, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9],
              &w[10], &k.step);
    if (std::fabs(k.t - told) > 0.1) k.t = told + (k.t > told ? 0.1 : -0.1);
    k.sb = 0.1 * k.sbref * std::exp(kCmbni7Ln100 * k.t);
    if (std::fabs(f) < 1e-8) {
      if (std::fabs(k.t - k.t_restart) > 0.2 || std::fabs(k.t - k.t_profile) > 0.2) k.b = k.cc = 0.0;
      return true;
    }
    if (k.count > 0 && k.count < 30) continue;
    return false;
  }
}

// Step 6: the profile residual with the flows of the last evaluation: each stage's vapour
// against its target, around the mean.
void profile_residual(Cmbni7& k) {
  k.t_profile = k.t;
  Real ybar = 0;
  for (Int j = k.z; j <= k.n; ++j) {
    Real sl = 0, sa = 0;
    for (Int i = 1; i <= k.c; ++i) {
      sl += k.l(i, j);
      sa += k.aeff(i, j) * k.l(i, j);
    }
    k.y(j) = std::log(k.vt(j) * sl / (k.lt(j) * sa));
    ybar += k.y(j);
  }
  ybar /= k.nact;
  for (Int j = k.z; j <= k.n; ++j) k.gres(j) = k.y(j) - ybar - k.u(j);
  if (k.z == 2) k.gres(1) = 0.0;
}

// Step 9: the profile's step limited to a factor of 100 on any stage.
void limit_profile_step(Cmbni7& k) {
  Real dmax = 0;
  for (Int j = k.z; j <= k.n; ++j) dmax = std::max(dmax, std::fabs(k.dstep(j)));
  const Real lambda = dmax > 0.0 ? std::min(1.0, kCmbni7Ln100 / dmax) : 1.0;
  for (Int j = k.z; j <= k.n; ++j) {
    k.u(j) += (lambda - 1.0) * k.dstep(j);
    k.dstep(j) *= lambda;
    k.sr(j) = std::exp(k.u(j));
  }
}

// Step 10, on success: every stage's liquid scaled to its target total.
void liquids_to_targets(const Cmbni7& k) {
  for (Int j = 1; j <= k.n; ++j) {
    Real suml = 0;
    for (Int i = 1; i <= k.c; ++i) suml += k.l(i, j);
    if (k.level >= 7)
      history(" CMBNI4" + fmt::I(j, 4) + "   L=" + fmt::ES(k.lt(j), 13, 5) + "   SUMLI=" + fmt::ES(suml, 13, 5));
    if (suml > 0.0)
      for (Int i = 1; i <= k.c; ++i) k.l(i, j) *= k.lt(j) / suml;
  }
}

}  // namespace

void CMBNI7(const Int& c, const Int& n, const Int& nf, const Int& s1free, RMat feed, IVec nofeed, RVec lt, RVec vt,
            RVec rl, RVec rv, RVec s, RMat /*alpha*/, RMat /*gam0*/, RMat aeff, RMat l, RMat v, RVec w17, RVec w18,
            RVec w19, RVec cap, RVec w21, RVec w22, RVec w23, RVec w24, RVec w25, RVec w26, RMat bmat, const Int& maxit,
            Int& failw) {
  const Real tol = insideout::corrector_tolerance();
  // Step 1.
  failw = 0;
  const bool free1 = on(s1free);
  if (!free1) s(1) = 1.0;
  Cmbni7 k{.c = c,
           .n = n,
           .nf = nf,
           .z = free1 ? 1 : 2,
           .level = ZMTH_KDXRC3.i(25),
           .free1 = free1,
           .nact = static_cast<Real>(free1 ? n : n - 1),
           .feed = feed,
           .nofeed = nofeed,
           .lt = lt,
           .vt = vt,
           .rl = rl,
           .rv = rv,
           .s = s,
           .aeff = aeff,
           .l = l,
           .v = v,
           .w17 = w17,
           .w18 = w18,
           .w19 = w19,
           .cap = cap,
           .y = w21,
           .sr = w22,
           .u = w23,
           .dstep = w24,
           .gres = w25,
           .gold = w26};
  RVec bvec(bmat.data(), n * n);
  split_factors(k);
  Int start = -1, it = 0, nsfail = 0;
  Real rms = 0, rms0 = 0;
  bool searchfail = false, restart = true;
  for (;;) {
    // Step 3.
    if (restart) {
      k.sbref = k.sb;
      k.t = 0.5;
      k.t_restart = k.t;
      k.b = k.cc = 0.0;
      restart = false;
    }
    // Step 4.
    ++it;
    k.count = 0;
    if (common_factor(k)) {
      nsfail = 0;
      searchfail = false;
    } else {
      ++nsfail;
      start = -1;
      searchfail = true;
      if (nsfail > 3) break;
      k.b = k.cc = 0.0;
    }
    profile_residual(k);
    // Step 7.
    const Int yes = -1, nn = n;
    BRYUPD(start, yes, yes, nn, k.u, k.dstep, k.gres, k.gold, bvec, rms);
    start = 0;
    if (k.level >= 5) {
      const std::string line = " CMBNI4  ITER=" + fmt::I(it, 3) + "   RMS=" + fmt::ES(rms, 12, 3);
      history(line);
      if (k.level >= 6) terminal({line});
    }
    if (it == 1) rms0 = rms;
    // Step 8.
    if (it == maxit || rms < tol || (it > 20 && rms > rms0) || (it > 1 && it <= 20 && rms > 20.0 * rms0)) break;
    limit_profile_step(k);
    if (k.sb > 5.0 * k.sbref || k.sb < 0.2 * k.sbref)
      restart = true;
    else if (k.level >= 9)
      insideout::vprint("CMBNI7", k.sr, n, "S(J)/SB");
  }
  // Step 10.
  if (rms > tol || searchfail) {
    failw = -1;
    for (Int j = k.z; j <= n; ++j) s(j) = k.sb * k.sr(j);
    return;
  }
  liquids_to_targets(k);
}

}  // namespace kdx
