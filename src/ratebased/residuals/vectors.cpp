// The small routines the rate-based residuals, Jacobian, film routine and initialisation share:
// VTSPCL (which properties a stage's reactions need, from their concentration bases), VTGATH and
// VTCPYV (gather through and spread over a position list), VTFLMH (temperature derivatives of the
// film enthalpy terms by a forward difference).
//
// In:     type-code lists; vectors and position lists; VTENTD's arguments.
// Out:    ten logicals; the gathered or spread vector; the differenced scalar and vector.
// Status: none.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/views.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/residuals.h"

namespace kdx {
namespace {

bool holds(Int n, const Int* codes, std::initializer_list<Int> set) {
  for (Int k = 0; k < n; ++k)
    if (std::find(set.begin(), set.end(), codes[k]) != set.end()) return true;
  return false;
}

}  // namespace

void VTSPCL(Int& k1, Int* list1, Int& k2, Int* list2, Int& lsw, Int& vv1, Int& vv2, Int& fv1, Int& fv2, Int& vl1,
            Int& vl2, Int& fl1, Int& fl2, Int& ga1, Int& ga2) {
  const bool a = k1 >= 1, b = k2 > 0 && on(lsw);
  set_flag(vv1, a && holds(k1, list1, {14, 16}));
  set_flag(fv1, a && holds(k1, list1, {17, 18}));
  set_flag(vl1, a && holds(k1, list1, {4, 6}));
  set_flag(fl1, a && holds(k1, list1, {7, 8}));
  set_flag(ga1, a && holds(k1, list1, {0, 1}));
  set_flag(vv2, b && holds(k2, list2, {14, 16}));
  // A rate law on fugacities needs the coefficients of both bulk phases.
  set_flag(fv2, b && holds(k2, list2, {8}));
  set_flag(fl2, b && holds(k2, list2, {8}));
  set_flag(vl2, b && holds(k2, list2, {4, 6}));
  set_flag(ga2, b && holds(k2, list2, {0, 1, 7}));
}

void VTGATH(Int*, Real* src, Int& n, Int* index, Real* dst) {
  for (Int i = 0; i < n; ++i) dst[i] = src[index[i] - 1];
}

void VTCPYV(Int& m, Real* packed, Int& n, Int* pos, Real* full) {
  if (n < 1) return;
  RVec out(full, n);
  bool ascending = true;
  for (Int k = 1; k < m; ++k) ascending = ascending && pos[k] > pos[k - 1];
  if (ascending) {
    // From the top down, so the packed vector may be the full one itself.
    Int k = m;
    for (Int i = n; i >= 1; --i) {
      if (k >= 1 && pos[k - 1] == i) {
        out(i) = packed[k - 1];
        --k;
      } else {
        out(i) = 0.0;
      }
    }
    return;
  }
  // Positions out of order would otherwise leave values behind: spread through a copy.
  const std::vector<Real> copy(packed, packed + std::max<Int>(m, 0));
  std::fill(full, full + n, 0.0);
  for (Int k = 1; k <= m; ++k) out(pos[k - 1]) = copy[size_t(k - 1)];
}

void VTFLMH(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused8, Real* a,
            Real* flx, Real& hflx, Real* dhflx, Real& tflx, Real* dtflx, Int& nc, Int* idxp, Int* idxf, Int& stage,
            Real* xc, Real* am, Real* dh2, Real* wrk, Real& rel) {
  Real tp = t + 0.25 * std::pow(rel, 2.0 / 3.0) * std::max(t, 100.0);
  // The base-point enthalpy VTENTD also returns is not wanted here.
  Real h1 = 0.0;
  std::vector<Real> dh1(size_t(2 * ncf + 2));
  VTENTD(kopt, iphase, ldp, kopset, tp, p, ncf, unused8, a, flx, tflx, dtflx, h1, dh1.data(), nc, idxp, idxf, stage, xc,
         am, dh2, wrk, rel);
  const Real g = 1.0 / (tp - t);
  if (kopt % 2 != 0) tflx = (tflx - hflx) * g;
  if ((kopt / 2) % 2 != 0)
    for (Int i = 0; i < 2 * ncf + 2; ++i) dtflx[i] = (dtflx[i] - dhflx[i]) * g;
}

}  // namespace kdx
