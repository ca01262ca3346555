// TSTLIM: the outer-loop vector of the linear form (T/100, X, Y per stage; pressures; the
// thermosyphon outlet), in pack, difference or unpack mode.
//
// Inputs: NC, NSTG, the vector length M, the three mode words, x, X, Y, T, the thermosyphon code
// (word 1 of UU_KDXC17) with its outlet temperature and compositions, the pressure flag and P.
// Outputs: pack x and clears the settled flags; difference d = (current in x's form) - x, the
// outside-loop error err = rms(d) and a settled flag per stage (its absolute differences summing to
// below 0.001 M); unpack the column values from x: a temperature rises by at most 250 K and stays
// within the temperature bounds, compositions are clipped at 0 and normalised, and x takes the
// limited values back.
// Status: none. Kept state: none.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/numerics/numerics.h"
#include "engine/uu/uu.h"
#include "src/insideout/outerloop.h"

namespace kdx {

namespace {

// A temperature from its entry: rise at most 250 K from its previous value, within the bounds;
// the entry follows a limit that was taken.
void limited_temperature(Real& t, Real& xp) {
  const Real tmax = DMS_RGLOB.r(dmsw::TUPPER), tmin = DMS_RGLOB.r(dmsw::TLOWER);
  const Real cap = std::min(t + 250.0, tmax);
  t = std::max(std::min(100.0 * xp, cap), tmin);
  if (t == cap || t == tmin) xp = 0.01 * t;
}

// Compositions from their entries: clipped at 0, normalised, and written back into x.
void composition(Int nc, RVec x, Int p, Real* z) {
  for (Int i = 0; i < nc; ++i) z[i] = std::max(0.0, x(p + i));
  ZMTH_NORM1(&nc, z);
  for (Int i = 0; i < nc; ++i) x(p + i) = z[i];
}

void pack_all(Int nc, Int nstg, RVec x, RMat xl, RMat yv, RVec t, IVec settled, Int code, Real trout, RVec xrout,
              RVec yrout, bool pflag, RVec p) {
  Int k = 1;
  for (Int j = 1; j <= nstg; ++j) {
    settled(j) = 0;
    x(k++) = 0.01 * t(j);
    for (Int i = 1; i <= nc; ++i) x(k++) = xl(i, j);
    for (Int i = 1; i <= nc; ++i) x(k++) = yv(i, j);
  }
  if (pflag)
    for (Int j = 1; j <= nstg; ++j) x(k++) = 1e-5 * p(j);
  if (code == 7) x(k++) = 0.01 * trout;
  if (code >= 5) {
    for (Int i = 1; i <= nc; ++i) x(k++) = xrout(i);
    for (Int i = 1; i <= nc; ++i) x(k++) = yrout(i);
  }
}

void difference(Int nc, Int nstg, Int m, RVec x, RVec d, RMat xl, RMat yv, RVec t, IVec settled, Real& err, Int code,
                Real trout, RVec xrout, RVec yrout, bool pflag, RVec p) {
  Int k = 1;
  Real sum2 = 0;
  auto put = [&](Real v) {
    d(k) = v - x(k);
    sum2 += d(k) * d(k);
    return std::fabs(d(k++));
  };
  for (Int j = 1; j <= nstg; ++j) {
    Real s = put(0.01 * t(j));
    for (Int i = 1; i <= nc; ++i) s += put(xl(i, j));
    for (Int i = 1; i <= nc; ++i) s += put(yv(i, j));
    settled(j) = m > 0 && s / static_cast<Real>(m) < 0.001 ? 1 : 0;
  }
  if (pflag)
    for (Int j = 1; j <= nstg; ++j) put(1e-5 * p(j));
  if (code == 7) put(0.01 * trout);
  if (code >= 5) {
    for (Int i = 1; i <= nc; ++i) put(xrout(i));
    for (Int i = 1; i <= nc; ++i) put(yrout(i));
  }
  const Int n = k - 1;
  err = n > 0 ? std::sqrt(sum2 / static_cast<Real>(n)) : 0.0;
}

void unpack_all(Int nc, Int nstg, RVec x, RMat xl, RMat yv, RVec t, Int code, Real& trout, RVec xrout, RVec yrout,
                bool pflag, RVec p) {
  Int k = 1;
  for (Int j = 1; j <= nstg; ++j) {
    limited_temperature(t(j), x(k));
    composition(nc, x, k + 1, &xl(1, j));
    composition(nc, x, k + 1 + nc, &yv(1, j));
    k += 2 * nc + 1;
  }
  if (pflag)
    for (Int j = 1; j <= nstg; ++j) p(j) = 1e5 * x(k++);
  if (code == 7) limited_temperature(trout, x(k++));
  if (code >= 5) {
    composition(nc, x, k, xrout.data());
    composition(nc, x, k + nc, yrout.data());
  }
}

}  // namespace

void TSTLIM(const Int& nc, const Int& nstg, const Int& /*nsc*/, const Int& m, const Int& pack, const Int& unpack,
            const Int& diff, RVec x, RVec d, RMat xl, RMat yv, RVec t, IVec settled, const Real& /*a14*/, Real& err,
            const Word* kdxc17, Real& trout, RVec xrout, RVec yrout, const Int& pflag, RVec p) {
  const Int code = kdxc17 ? kdxc17[0].i : 0;
  const bool pf = on(pflag);
  if (on(unpack)) unpack_all(nc, nstg, x, xl, yv, t, code, trout, xrout, yrout, pf, p);
  else if (on(diff)) difference(nc, nstg, m, x, d, xl, yv, t, settled, err, code, trout, xrout, yrout, pf, p);
  else if (on(pack)) pack_all(nc, nstg, x, xl, yv, t, settled, code, trout, xrout, yrout, pf, p);
}

}  // namespace kdx
