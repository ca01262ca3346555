// BNDSET: bounds and step limits of the SUM-RATES inside-loop unknowns for the library solver, at
// the start of every outside iteration. The bounds follow the stripping-factor bounds of BNDSQ;
// a stripping factor that sits on one of them widens it for the next outside iteration, so that
// the solver is never held at a bound that only the start put there.
//
// In:  N, NSTG, the count of ratio unknowns nR, the flow-limit factor a (UU_KDXRC7 word 27), the
//      flow scale Ft, the flow scale used when x was packed, x, the stripping-factor bounds.
// Out: the Jacobian entry count (N²), x0 = x, lower and upper bounds of x, the largest move of
//      every unknown per solver iteration; the stripping-factor bounds widened where x sits on them.
// Status: none. Kept state: none.
#include <algorithm>
#include <cmath>

#include "src/insideout/sumrates.h"

namespace kdx {

namespace {

constexpr Real kLnTiny = -23.0259;  // ln 1e-10
constexpr Real kAt = 1e-10;         // x counts as on a bound this close to it

bool at(Real x, Real bound) { return std::abs(x - bound) <= kAt; }

}  // namespace

void BNDSET(const Int& n, const Int& nstg, const Int& nratio, const Real& a, const Real& ft, const Real& fref, RVec x,
            RVec slo, RVec shi, Int& nnz, RVec x0, RVec lower, RVec upper, RVec maxstep) {
  // Step 1.
  nnz = n * n;
  for (Int i = 1; i <= n; ++i) x0(i) = x(i);
  // Step 2: the first stage has no lower stripping-factor bound of its own.
  const Real lnu1 = std::log(shi(1));
  lower(1) = std::min(kLnTiny, x(1));
  upper(1) = std::max(lnu1, x(1));
  if (at(x(1), lnu1) && a * ft > 0.0) shi(1) = std::min(1.5 * shi(1), 1.0 / (a * ft));
  // Step 3.
  for (Int j = 2; j <= nstg; ++j) {
    const Real lnl = std::log(slo(j)), lnu = std::log(shi(j));
    lower(j) = std::min(lnl, x(j));
    upper(j) = std::max(lnu, x(j));
    if (at(x(j), lnl) && slo(j) > 1e-20) slo(j) = std::max(0.5 * slo(j), a);
    if (at(x(j), lnu) && a > 0.0) shi(j) = std::min(1.5 * shi(j), 1.0 / a);
  }
  // Step 4: ln of a ratio (L + W) / L, never below 0.
  for (Int k = nstg + 1; k <= nstg + nratio; ++k) {
    lower(k) = 0.0;
    upper(k) = -std::log(a);
  }
  // Step 5: the scaled manipulated variables share one range, widened by the values outside it.
  const Real r = fref > 0.0 ? ft / fref : 1.0;
  Real lo = std::max(0.5 * r, a), hi = std::min(1.5 * r, 1e5);
  for (Int k = nstg + nratio + 1; k <= n; ++k) {
    if (x(k) <= lo) lo = std::max(0.5 * x(k), a);
    else if (x(k) >= hi) hi = std::min(1.5 * x(k), 1e5);
  }
  for (Int k = nstg + nratio + 1; k <= n; ++k) {
    lower(k) = std::min(lo, x(k));
    upper(k) = std::max(hi, x(k));
  }
  // Step 6.
  for (Int k = 1; k <= nstg + nratio; ++k) maxstep(k) = 0.1 * (upper(k) - lower(k));
  for (Int k = nstg + nratio + 1; k <= n; ++k) maxstep(k) = 0.1 * (hi - lo);
}

}  // namespace kdx
