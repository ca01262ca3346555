// RXN_FRCONV: fractional-conversion reactions of one stage. Each reaction converts the given
// fraction of its key component's flow into the stage; its extent follows from that and the key
// component's coefficient, its production from the extent and the coefficients. The derivatives
// are exact: the production is linear in the key inflow, and the conversion's temperature law
// (A + B/T + C ln T + D T) is differentiated as it stands.
// In: the stage's conversion reactions (count, coefficients, keys, fixed conversions or laws),
// its temperature and component inflow. Out: extents and conversions per stage reaction, the
// production added into g3, in mode 2 its derivatives. No status, no kept state.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/rxn/rxn.h"

using kdx::Int;
using kdx::Real;

extern "C" void RXN_FRCONV(const Int* nconv, const Int* dims, const Real* t, const Int* /*complist*/,
                           const Real* inflow, const Real* nu, const Int* key, const Int* flag, const Real* coef,
                           const Real* fixed, Real* extent, Real* conv, Real* g3, Real* dg3dn, Real* dg3dt,
                           Real* /*g1*/, Real* /*g2*/, Real* /*work2*/, const Int* /*setword*/, const Real* /*step*/,
                           const Int* mode) {
  const Int nr = nconv ? *nconv : 0, nc = dims ? dims[0] : 0;
  if (nr <= 0 || nc <= 0) return;
  const bool derivs = mode && *mode == 2;
  const Real rmiss = DMS_RGLOB.r(kdx::dmsw::RMISS), floor = DMS_RGLOB.r(kdx::dmsw::FLOOR);
  const Real temp = t ? *t : 0.0;
  if (derivs && dg3dt) std::fill(dg3dt, dg3dt + nc, 0.0);
  for (Int r = 1; r <= nr; ++r) {
    const Real* col = nu + (r - 1) * nc;
    const Int k = key ? key[r - 1] : 0;
    // The conversion and its temperature slope.
    Real c = 0.0, dc = 0.0;
    if (flag && flag[r - 1] == 0) {
      c = fixed ? fixed[r - 1] : 0.0;
    } else if (coef && coef[4 * (r - 1)] < rmiss && temp > 0.0) {
      const Real* a = coef + 4 * (r - 1);
      c = a[0] + a[1] / temp + a[2] * std::log(temp) + a[3] * temp;
      dc = -a[1] / (temp * temp) + a[2] / temp + a[3];
    }
    if (c <= 0.0) c = 0.0, dc = 0.0;
    if (c >= 1.0) c = 1.0, dc = 0.0;
    const bool keyed = k >= 1 && k <= nc && std::fabs(col[k - 1]) >= floor;
    const Real per = keyed ? 1.0 / std::fabs(col[k - 1]) : 0.0;
    const Real in = keyed ? inflow[k - 1] : 0.0;
    const Real e = c * in * per;
    if (extent) extent[r - 1] = e;
    if (conv) conv[r - 1] = c;
    for (Int i = 1; i <= nc; ++i) {
      g3[i - 1] += col[i - 1] * e;
      if (!derivs) continue;
      if (dg3dn) dg3dn[(r - 1) * nc + i - 1] = col[i - 1] * c * per;
      if (dg3dt) dg3dt[i - 1] += col[i - 1] * dc * in * per;
    }
  }
}
