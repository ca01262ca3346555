// CMBNI4: corrector of the stage stripping factors before the continuation path starts: the
// component balances solved with the factors must reproduce each stage's target vapour flow.
// First the one-dimensional corrector CMBNI7; when it fails, a Newton iteration on ln S with an
// analytic Jacobian and a dogleg trust region (at most 49 steps). No status.
//
// CMBNI5: stage component flows of every component from given stripping factors.
// CMBNI6: residuals R(j) = ln(V(j) / sum_i aeff l) - ln S(j), their norm and dR/d ln S.
// CNIDOT: residuals and norm after a trial step.
#include <cmath>
#include <string>

#include "engine/numerics/numerics.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/insideout/strip.h"

namespace kdx {

namespace {

using insideout::FeedWalk;

// Component stripping factors aw(j) = aeff(i,j) S(j) of component i.
void strip_factors(Int n, Int i, RMat aeff, RVec s, RVec aw) {
  for (Int j = 1; j <= n; ++j) aw(j) = aeff(i, j) * s(j);
}

// Needs l already solved for the factors behind xs, and positive vt and sums because of the
// logarithm. Entries of r below z are left untouched. The root is divided by nu, so four residuals
// of 0.1 give 0.2 / 4 = 0.05.
Real residual_norm(Int z, Int n, Int nc, RMat l, RMat aeff, RVec xs, RVec vt, RVec r, Int nu) {
  Real ss = 0;
  for (Int j = z; j <= n; ++j) {
    Real sum = 0;
    for (Int i = 1; i <= nc; ++i) sum += aeff(i, j) * l(i, j);
    r(j) = std::log(vt(j) / sum) - xs(j);
    ss += r(j) * r(j);
  }
  return std::sqrt(ss) / static_cast<Real>(nu);
}

// Order matters: v is formed from the balance flows before l is rescaled, so v keeps the solved
// values while l is made to sum to lt. With lt = 50 and a sum of 40, each liquid flow of the stage
// grows by 1.25.
void scale_to_targets(Int n, Int nc, RMat l, RMat v, RMat aeff, RVec s, RVec lt, Int level, bool vapour) {
  for (Int j = 1; j <= n; ++j) {
    Real suml = 0;
    for (Int i = 1; i <= nc; ++i) suml += l(i, j);
    if (vapour)
      for (Int i = 1; i <= nc; ++i) v(i, j) = aeff(i, j) * s(j) * l(i, j);
    if (level >= 7)
      history(" CMBNI4" + fmt::I(j, 4) + "   L=" + fmt::ES(lt(j), 13, 5) + "   SUMLI=" + fmt::ES(suml, 13, 5));
    // A stage without liquid has nothing to scale.
    if (suml > 0.0)
      for (Int i = 1; i <= nc; ++i) l(i, j) *= lt(j) / suml;
  }
}

}  // namespace

void CMBNI5(const Int& n, const Int& c, const Int& /*nf*/, RMat feed, IVec nofeed, RVec rl, RVec rv, RVec s,
            RMat aeff, RMat l, RMat v, RVec cw, RVec gw, RVec aw, RVec cap) {
  for (Int i = 1; i <= c; ++i) {
    FeedWalk fw{feed, nofeed};
    strip_factors(n, i, aeff, s, aw);
    insideout::eliminate(n, i, rl, rv, aw, cw, gw, RVec(), &fw);
    insideout::substitute(n, i, 1, cw, gw, cap, l);
    for (Int j = 1; j <= n; ++j) v(i, j) = aw(j) * l(i, j);
  }
}

// Unless first is set, l must already hold the flows for the current s, as CMBNI5 leaves them. The
// storage of v serves as scratch, so v holds no flows on return.
void CMBNI6(const Int& n, const Int& c, const Int& /*nf*/, const Int& nu, RMat feed, IVec nofeed, RVec rl, RVec rv,
            RVec s, RVec xs, RMat aeff, RMat l, RMat v, RVec cw, RVec gw, RVec aw, RVec cap, RVec vt, RMat jac,
            RVec dw, RVec rw, RVec r, Real& norm, const Int& first) {
  // Stage 1 drops out of the unknowns when its factor is zero. The caller's nu must agree with
  // this, because stage j is stored in row and column j - z + 1.
  const Int z = s(1) == 0.0 ? 2 : 1;
  for (Int k = 1; k <= nu; ++k)
    for (Int j = 1; j <= nu; ++j) jac(j, k) = 0.0;
  for (Int j = 1; j <= n; ++j) r(j) = 0.0;
  Real* dl = v.data();  // flow derivatives of one component
  for (Int i = 1; i <= c; ++i) {
    FeedWalk fw{feed, nofeed};
    strip_factors(n, i, aeff, s, aw);
    // Feeds are constant and vanish from the derivatives, so without first only cw and the pivots
    // dw are needed from this elimination.
    insideout::eliminate(n, i, rl, rv, aw, cw, gw, dw, on(first) ? &fw : nullptr);
    if (on(first)) insideout::substitute(n, i, 1, cw, gw, cap, l);
    // Until the final loop r(j) accumulates the sum of aeff l, not a residual.
    for (Int j = z; j <= n; ++j) r(j) += aeff(i, j) * l(i, j);
    for (Int k = z; k <= n; ++k) {
      for (Int j = 1; j <= n; ++j) rw(j) = 0.0;
      if (k == 1) {
        rw(1) = -aeff(i, 1) * l(i, 1);
      } else {
        // A change of S(k) alters only the vapour leaving stage k: its own balance loses the flow,
        // weighted by rv(k), and stage k - 1 gains it.
        rw(k) = -rv(k) * aeff(i, k) * l(i, k);
        rw(k - 1) = aeff(i, k) * l(i, k);
      }
      // The elimination's pivots and factors are reused, so each further right-hand side costs one
      // forward and one backward sweep.
      dl[0] = rw(1) / dw(1);
      for (Int j = 2; j <= n; ++j) dl[j - 1] = (dl[j - 2] + rw(j)) / dw(j);
      for (Int j = n - 1; j >= 1; --j) dl[j - 1] = cw(j) * dl[j] + dl[j - 1];
      for (Int j = z; j <= n; ++j) jac(j - z + 1, k - z + 1) += aeff(i, j) * dl[j - 1];
    }
  }
  Real ss = 0;
  for (Int j = z; j <= n; ++j) {
    // Chain rule from S to ln S, which needs r(j) while it is still the sum. With sum 4, S = 2 and
    // a derivative of 1 the entry is -0.5, and the -ln S(j) term makes it -1.5 on the diagonal.
    for (Int k = z; k <= n; ++k) jac(j - z + 1, k - z + 1) *= -s(k) / r(j);
    jac(j - z + 1, j - z + 1) -= 1.0;
    r(j) = std::log(vt(j) / r(j)) - xs(j);
    ss += r(j) * r(j);
  }
  norm = std::sqrt(ss) / static_cast<Real>(nu);
}

void CNIDOT(const Int& z, const Int& n, const Int& c, const Int& nu, RMat l, RMat aeff, RVec xs, RVec /*lt*/,
            RVec vt, RVec r, Real& norm, const Int& /*mode*/) {
  norm = residual_norm(z, n, c, l, aeff, xs, vt, r, nu);
}

void CMBNI4(const Int& c, const Int& n, const Int& nf, const Int& s1free, RMat feed, IVec nofeed, RVec lt, RVec vt,
            RVec rl, RVec rv, RVec s, RMat alpha, RMat gam0, RMat aeff, RMat l, RMat v, RVec w17, RVec w18,
            RVec w19, RVec cap, RVec w21, RVec w22, RVec w23, RVec w24, RVec w25, RVec w26, RMat jac, RMat jcopy) {
  const Int level = ZMTH_KDXRC3.i(25);
  const Real tol = insideout::corrector_tolerance();
  // Step 1.
  Real* saved = jcopy.data();
  for (Int j = 1; j <= n; ++j) {
    // The starting factors are parked in jcopy, which CMBNI7 is not given. They must be read back
    // before jc reuses that storage.
    saved[j - 1] = s(j);
    cap(j) = 100.0 * lt(j);
    for (Int i = 1; i <= c; ++i) aeff(i, j) = alpha(i, j) * gam0(i, j);
  }
  // Step 2: the one-dimensional corrector.
  const Int maxit = n <= 10 ? 20 : std::max<Int>(2 * n, 20);
  Int failw = 0;
  CMBNI7(c, n, nf, s1free, feed, nofeed, lt, vt, rl, rv, s, alpha, gam0, aeff, l, v, w17, w18, w19, cap, w21, w22,
         w23, w24, w25, w26, jac, maxit, failw);
  if (failw == 0) return;

  // Step 3: Newton phase on x = ln S from the saved factors.
  for (Int j = 1; j <= n; ++j) s(j) = saved[j - 1];
  const Int z = on(s1free) ? 1 : 2;
  // The temporary 1 gives ln S(1) = 0 instead of minus infinity. The zero put back afterwards
  // makes CMBNI6 choose the same z.
  if (z == 2) s(1) = 1.0;
  RVec xs = w21, p = w22, st = w24, r = w25;
  for (Int j = 1; j <= n; ++j) {
    cap(j) = 1e4 * lt(j);
    xs(j) = std::log(s(j));
  }
  if (z == 2) s(1) = 0.0;
  const Int nu = n - z + 1, nn = nu * nu;
  // Both views are packed nu by nu, which lets the copy below run over nn consecutive values.
  RMat jn(jac.data(), nu, nu), jc(jcopy.data(), nu, nu);
  Real radius = 0, best = 0, norm0 = 0, norm1 = 0;
  Int first = -1, slow = 0, it = 0, counter = 0, answer = 0;
  for (;;) {
    // Step 4.
    ++it;
    if (level >= 7) insideout::vprint("CMBNI4", s, n, "S");
    CMBNI6(n, c, nf, nu, feed, nofeed, rl, rv, s, xs, aeff, l, v, w17, w18, w19, cap, vt, jn, w23, w26, r, norm0,
           first);
    first = 0;
    if (level >= 7) insideout::vprint("CMBNI4", r, n, "R");
    if (level >= 5) {
      const std::string line = " CMBNI4  ITER=" + fmt::I(it, 3) + "   RMS=" + fmt::ES(norm0, 12, 3) + "   RADIUS=" +
                               fmt::ES(radius, 12, 3) + "   IBROY=" + fmt::I(0, 2);
      history(line);
      if (level >= 6) terminal({line});
    }
    if (norm0 < tol) break;
    // Step 5.
    for (Int k = 1; k <= nn; ++k) jc.data()[k - 1] = jn.data()[k - 1];
    // Solves J p = -r in place for the full Newton step. The solver works on the copy jc, so jn
    // keeps the Jacobian for the dogleg calls.
    for (Int j = z; j <= n; ++j) p(j) = -r(j);
    ZMTH_LINEQ(jc.data(), &nu, &nu, &p(z), w26.data());
    // Step 6.
    if (it == 1) {
      // The first radius is 1% of the length of ln S: values 3 and 4 give 0.05.
      Real sx = 0;
      for (Int j = z; j <= n; ++j) sx += xs(j) * xs(j);
      radius = 0.01 * std::sqrt(sx);
    }
    // Step 7: dogleg trials.
    const Int one = 1, two = 2, three = 3;
    ZMTH_DOGLG1(&nu, &nn, &xs(z), &p(z), &st(z), &r(z), jn.data(), jc.data(), &radius, &counter, &one, &answer);
    for (;;) {
      for (Int j = z; j <= n; ++j) {
        xs(j) += st(j);
        s(j) = std::exp(xs(j));
      }
      // The flows must be solved for the trial factors before CNIDOT reads l. They also serve the
      // next CMBNI6 call, which no longer computes them.
      CMBNI5(n, c, nf, feed, nofeed, rl, rv, s, aeff, l, v, w17, w18, w19, cap);
      CNIDOT(z, n, c, nu, l, aeff, xs, lt, vt, r, norm1, one);
      if (level >= 6) {
        const std::string line = " CMBNI4  NDOGLEG" + fmt::I(counter, 3) + "   RADIUS=" + fmt::ES(radius, 12, 3) +
                                 "   RMS=" + fmt::ES(norm1, 12, 3);
        history(line);
        if (level >= 7) terminal({line});
      }
      // Here the latest trial stands without being put to the acceptance call.
      if (counter >= 5) break;
      ZMTH_DOGLG1(&nu, &nn, &xs(z), &p(z), &st(z), &r(z), jn.data(), jc.data(), &radius, &counter, &two, &answer);
      if (answer == 0) break;
      ZMTH_DOGLG1(&nu, &nn, &xs(z), &p(z), &st(z), &r(z), jn.data(), jc.data(), &radius, &counter, &three, &answer);
    }
    // Step 8.
    if (norm1 < tol || it == 49) {
      if (level >= 5) {
        const std::string line = " CMBNI4  ITER=" + fmt::I(it + 1, 3) + "   RMS=" + fmt::ES(norm1, 12, 3) +
                                 "   RADIUS=" + fmt::ES(radius, 12, 3) + "   IBROY=" + fmt::I(0, 2);
        history(line);
        if (level >= 6) terminal({line});
      }
      break;
    }
    // An iteration counts as slow unless it cuts the norm by more than 3%. From 1.0 to 0.98 is
    // slow, and the next must then get below 0.97 * 0.98 = 0.9506. A good iteration takes one off
    // the count, and the loop ends when the count reaches eight.
    const Real ref = slow == 0 ? 0.97 * norm0 : 0.97 * best;
    if (norm1 >= ref) {
      best = slow == 0 ? std::min(norm0, norm1) : std::min(norm1, best);
      if (++slow > 7) break;
    } else {
      slow = std::max<Int>(0, slow - 1);
    }
  }
  // Step 9.
  scale_to_targets(n, c, l, v, aeff, s, lt, level, true);
}

}  // namespace kdx
