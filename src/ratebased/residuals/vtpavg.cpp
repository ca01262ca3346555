// VTPAVG: the film quantity of one phase of a stage from its binary diffusivities, a power-law
// ratio of pair-weighted averages scaled by the area, the transfer factor and the molar volume
// (and the mass density for code 2). Written once on the scalar type: the derivatives over the
// compositions, temperature and pressure are the same formula on the dual number, seeded with
// the diffusivity and volume derivatives the caller passes.
//
// In:     mode, the list and its mole fractions, q, r, s, the weight addend, the per-component
//         values, the code, D and dD/dtheta, the molar volume and its derivatives.
// Out:    F (modes 1, 3), dF/dtheta (vector 18, again in work vector 27), dF/ds, dF/dq (2, 3).
// Status: none. No component pair, a zero ratio denominator, q or d of zero, or more than the
//         dual number's directions: the quantity does not exist and every output is NaN, so no
//         Newton step can be accepted on it.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/dual.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"

namespace kdx {
namespace {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// D^r with the three exponents that need no power function.
template <class S>
S dpow(const S& d, Real r, Real tol) {
  if (std::fabs(r) <= tol) return S(1.0);
  if (std::fabs(r - 0.5) <= tol) return ad::sq(d);
  if (std::fabs(r - 1.0) <= tol) return d;
  return ad::pw(d, r);
}

struct PavgIn {
  Int n, m, code;
  Vec1<const Int> map, list;
  Real q, r, s, eps, tol;
  const Real* c;
};

// The code-adjusted ratio R' (F = R' s^2 / (q d)); false when it does not exist.
template <class S, class X, class D>
bool ratio(const PavgIn& a, X x, D dmat, const S& vol, S& out) {
  S num(0.0), den(0.0), mw(0.0);
  for (Int i = 1; i < a.m; ++i)
    for (Int j = i + 1; j <= a.m; ++j) {
      const S w = (x(i) + a.eps) * (x(j) + a.eps);
      const S d = dmat(a.list(i), a.list(j));
      num += w * d, den += w * dpow<S>(d, a.r, a.tol);
    }
  if (a.m < 2 || ad::val(den) == 0.0 || ad::val(vol) == 0.0 || a.q == 0.0) return false;
  for (Int i = 1; i <= a.m; ++i) mw += a.c[a.map(a.list(i)) - 1] * x(i);
  out = num / den;
  if (a.code == 2) out = out * mw / vol;
  if (a.code == 3) out = out / vol;
  return true;
}

}  // namespace

void VTPAVG(Int& mode, Int& lpdir, Int& n, Int* map, Int*, Int& m, Int* list, Real* x, Real*, Real& q, Real& r,
            Real& s, Real& eps, Real*, Real* c, Int& code, Real& f, Real* df, Real* zero, Real& dfds, Real& dfdq,
            Real* d, Real* dd, Real& vol, Real* dvol, Real* w26, Real* w27) {
  if (mode <= 0) return;
  const PavgIn a{n, m, code, Vec1<const Int>(map, n), Vec1<const Int>(list, m), q, r, s, eps,
                 DMS_RGLOB.r(dmsw::FLOOR), c};
  const auto dm = [&](Int i, Int j) { return d[(i - 1) + (j - 1) * n]; };
  if (mode == 1 || mode == 3) {
    Real rr = 0.0;
    f = ratio<Real>(a, [&](Int i) { return x[i - 1]; }, dm, vol, rr) ? rr * s * s / (q * vol) : kNaN;
  }
  if (mode < 2) return;
  const Int nd = n + (on(lpdir) ? 2 : 1);
  for (Int k = 0; k < n + 2; ++k) df[k] = zero[k] = w26[k] = w27[k] = 0.0;
  ad::Dual rr;
  bool ok = nd <= ad::kMaxDirs;
  if (ok) {
    ad::DualScope scope(nd);
    // Directions: the mole fraction of each component by its number, then T (and P).
    const auto xs = [&](Int i) {
      ad::Dual v(x[i - 1]);
      v.d[a.list(i) - 1] = 1.0;
      return v;
    };
    const auto ds = [&](Int i, Int j) {
      ad::Dual v(dm(i, j));
      for (Int k = 0; k < nd; ++k) v.d[k] = dd[(i - 1) + (j - 1) * n + k * n * n];
      return v;
    };
    const ad::Dual v = ad::seed(vol, dvol);
    ok = ratio<ad::Dual>(a, xs, ds, v, rr);
    if (ok) {
      const ad::Dual fd = rr * (s * s / q) / v;
      for (Int k = 0; k < nd; ++k) df[k] = w27[k] = fd.d[k];
      dfds = 2.0 * rr.v * s / (vol * q);
      dfdq = -rr.v * s * s / (vol * q * q);
      if (mode == 3) f = fd.v;
    }
  }
  if (!ok) {
    std::fill(df, df + n + 2, kNaN);
    std::fill(w27, w27 + n + 2, kNaN);
    dfds = dfdq = kNaN;
    if (mode == 3) f = kNaN;
  }
}

}  // namespace kdx
