// CLTRID: stage component balances for fixed K-values and total flows, one component at a time,
// as a tridiagonal system in the vapour component flows, with optional stage efficiencies and
// the decanted free water. Then the totals and mole fractions are rebuilt from the component
// flows, the minimum flows applied and the side-draw ratios recomputed from the side-draw
// rates in their own basis. No status: negative solutions are taken by magnitude.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "src/shared/cltrid.h"
#include "src/shared/column_state.h"
#include "src/records/records.h"

namespace kdx {

namespace {

bool has_vapour_top() {
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  switch (KDXR_RDIBAS.i(9)) {
    case 0: return KDXR_RDRMOL.r(1) > floor;
    case 1: return KDXR_RDRBAS.r(9) > floor;
    case 2: return KDXR_RDRBAS.r(10) > floor;
    default: return true;
  }
}

// Absorption factor of component i on stage j, and the efficiency coupling c(j) to the vapour
// from below.
struct StageAbsorption {
  Real a = 0, c = 0;
};
StageAbsorption absorption(Int i, Int j, Int n, RMat k, RVec lt, RVec vt, RMat e, RMat e2, bool eff, bool three) {
  StageAbsorption s;
  s.a = lt(j) / (vt(j) * k(i, j));
  if (eff && j < n) {
    const Real ev = three ? 0.5 * (e(i, j) + e2(i, j)) : e(i, j);
    s.a /= ev;
    s.c = (1.0 - ev) * vt(j) * s.a / vt(j + 1);
  }
  return s;
}

// The basis is the code modulo 10: a total draw carries 10 on top of its basis.
Real basis_factor(Int code, Int nc, IVec ids, RMat m, Int j) {
  const Int basis = code % 10;
  if (basis == 0) return 1.0;
  if (basis == 1) return PPUTL_AVEMW(&nc, ids.data(), &m(1, j));
  return PPUTL_AVEVL(&nc, ids.data(), &m(1, j));
}

}  // namespace

void CLTRID(const Int& nstg, const Int& ncomp, const Int& /*ldf*/, RMat f, IVec ids, RMat k, RVec lt, RVec vt,
            IVec lcode, RVec uw, RVec rl, IVec vcode, RVec ww, RVec rv, RMat l, RMat v, RMat x, RMat y,
            RMat e, RMat e2, RVec work) {
  const Int n = nstg, nc = ncomp;
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  const Real lmin = three ? KDXR_RD3X2.r(18) : KDXR_KDXRC5.r(kdxrc5::LFLOOR);
  const Real vmin = three ? KDXR_RD3X2.r(19) : KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  const bool vtop = has_vapour_top();
  const bool eff = UU_KDXEFF.on(2);
  const Int iw = (!three && UU_KDXC12.on(uufw::FWON)) ? UU_KDXC13.i(uufw::WATER) : 0;

  // Step 1: the bottom liquid and the top vapour are products, not side draws.
  const Real rln = rl(n), rv1 = rv(1);
  rl(n) = 1.0;
  rv(1) = 1.0;
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= nc; ++i) k(i, j) = std::min(1e20, std::max(1e-20, k(i, j)));
  if (!vtop) vt(1) = 0.01 * vmin;

  RVec rhs = work.sub(1, n);
  RVec lower = work.sub(n + 1, n - 1), diag = work.sub(2 * n, n), upper = work.sub(3 * n, n - 1);
  const Int nn = n;
  // Step 2: one tridiagonal system per component.
  for (Int i = 1; i <= nc; ++i) {
    for (Int j = 1; j <= n; ++j) {
      rhs(j) = -f(i, j);
      diag(j) = 0.0;
      if (j < n) lower(j) = upper(j) = 0.0;
    }
    if (i == iw) {
      rhs(1) += UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR);
      if (n >= 2) rhs(2) -= UU_KDXC11.r(uufw::FWR);
    }
    for (Int j = 1; j <= n; ++j) {
      const StageAbsorption s = absorption(i, j, n, k, lt, vt, e, e2, eff, three);
      diag(j) -= s.a * rl(j) + rv(j);
      if (j < n) {
        lower(j) = s.a;
        upper(j) = 1.0 + rl(j) * s.c;
        diag(j + 1) = -s.c;
      }
    }
    ZMTH_TRIDIA(&nn, work.sub(n + 1, 3 * n - 2).data(), rhs.data());
    for (Int j = 1; j <= n; ++j) v(i, j) = std::fabs(rhs(j));
    for (Int j = 1; j < n; ++j) {
      const StageAbsorption s = absorption(i, j, n, k, lt, vt, e, e2, eff, three);
      l(i, j) = std::fabs(std::max(v(i, j), 1e-35) * s.a - s.c * rhs(j + 1));
    }
    l(i, n) = std::max(v(i, n), 1e-35) * lt(n) / (vt(n) * k(i, n));
  }

  // Step 3: totals, fractions, minimum flows, side-draw ratios.
  for (Int j = 1; j <= n; ++j) {
    Real ls = 0, vs = 0;
    for (Int i = 1; i <= nc; ++i) {
      ls += l(i, j);
      if (colstate::held_out_of_vapour(ids(i))) v(i, j) = 0.0;
      vs += v(i, j);
    }
    lt(j) = ls;
    vt(j) = vs;
    if (ls > 1e-35)
      for (Int i = 1; i <= nc; ++i) x(i, j) = l(i, j) / ls;
    if (vs > 1e-35)
      for (Int i = 1; i <= nc; ++i) y(i, j) = v(i, j) / vs;
    if (lt(j) < lmin) {
      lt(j) = lmin;
      for (Int i = 1; i <= nc; ++i) l(i, j) = lmin * x(i, j);
    }
    if (vt(j) < vmin) {
      vt(j) = vmin;
      for (Int i = 1; i <= nc; ++i) v(i, j) = vmin * y(i, j);
    }
    if (j > 1 && j < n && uw(j) > floor) rl(j) = 1.0 + uw(j) / (lt(j) * basis_factor(lcode(j), nc, ids, x, j));
    if (j > 1 && ww(j) > floor) rv(j) = 1.0 + ww(j) / (vt(j) * basis_factor(vcode(j), nc, ids, y, j));
  }

  // Step 4.
  rl(n) = rln;
  rv(1) = rv1;
  if (!vtop) {
    for (Int i = 1; i <= nc; ++i) v(i, 1) = 0.0;
    vt(1) = 0.0;
  }
}

}  // namespace kdx
