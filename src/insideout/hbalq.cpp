// HBALQ: duties of the SUM-RATES column's stages whose energy balance is not an equation of the
// inside loop (condenser, reboiler and any stage with a free duty): heat leaving minus heat
// entering with the simple enthalpy models, with the free-water terms on stages 1 and 2.
//
// In:  the first 32 arguments of EMBALQ's list (3, 5, 6, 8, 15-17 and 30 not read): NSTG, NCOMP,
//      component numbers, NOFEED, HF, WL, WV, the draw flags (13, 14), T*, CL, DL, CV, DV, u, x,
//      y, T, L, V, a work vector of 2 NCOMP, EQN (31), XR (32); UU_KDXRC1 words 4, 6, 8, 10;
//      UU_KDXC10 words 1-3, 5; the free-water words of UU_KDXC11/12/13; KDXR_KDXRC8 word 9.
// Out: Q(j) for every stage whose code is not 1. Status: none. Kept state: none.
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/ppbase.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/shared/simple_flash.h"

namespace kdx {

namespace {

struct Gas {
  Int nc;
  IVec ids;
  RVec work;
  Int kw1, kw2;
  bool refs;
  // Ideal-gas enthalpies of two compositions at tk, relative to the reference when in force.
  void at(Real tk, RVec first, RVec second, Real& h1, Real& h2) const {
    RVec hc(&work(1), nc), dhc(&work(nc + 1), nc);
    Real d1 = 0, d2 = 0;
    Int mode = 1, status = 0;
    IDLGH(tk, first, second, nc, ids, kw1, kw2, mode, h1, h2, d1, d2, nullptr, hc, dhc, status);
    if (refs) {
      std::vector<Real> scratch(static_cast<size_t>(nc));
      HIDLG(1, nc, &ids(1), kw1, &first(1), h1, nullptr, scratch.data());
      HIDLG(1, nc, &ids(1), kw1, &second(1), h2, nullptr, scratch.data());
    }
  }
};

Real weighted(RVec u, const Real* z, Int nc) {
  Real s = 0;
  for (Int i = 1; i <= nc; ++i) s += u(i) * z[i - 1];
  return s;
}

}  // namespace

void HBALQ(const Int& nstg, const Int& ncomp, const Int&, IVec ids, RVec, RMat, IVec nofeed, RVec, RVec hf, RVec q,
           RVec wl, RVec wv, IVec fl, IVec fv, RVec, RVec, RVec, RVec tstar, RVec cl, RVec dl, RVec cv, RVec dv,
           RVec u, RMat x, RMat y, RVec t, RVec l, RVec v, RVec work, RVec, IVec eqn, RVec xr) {
  const Int n = nstg, nc = ncomp;
  if (n < 1) return;
  const Gas gas{nc,
                ids,
                work,
                UU_KDXRC1.i(uurc1::PLEVEL),
                (KDXR_KDXRC8.on(kdxrc8::IGBASE) && PPBASE_TABENT.i(1) <= 0) ? 0 : UU_KDXRC1.i(10),
                KDXR_KDXRC8.on(kdxrc8::IGBASE)};
  const Int w = UU_KDXC13.i(uufw::WATER);
  const bool decanted = UU_KDXC12.on(2) && w >= 1 && w <= nc, sub = UU_KDXRC1.i(uurc1::SUBCOOL) > 0;
  const Real tsub = UU_KDXC10.r(uufw::TSUB);
  auto code = [&](Int j) { return j >= 1 && j <= n ? eqn(j) : 1; };
  std::vector<Real> hl(static_cast<size_t>(n + 1), 0.0), hv(static_cast<size_t>(n + 1), 0.0);
  // Step 1.
  for (Int j = 1; j <= n; ++j) {
    const bool needed = code(j) != 1 || code(j - 1) != 1 || code(j + 1) != 1 || (j == 1 && sub && decanted);
    if (!needed) continue;
    RVec xj(&x(1, j), nc), yj(&y(1, j), nc);
    Real h1 = 0, h2 = 0;
    if (j == 1 && sub && decanted) {
      gas.at(tsub, xr, yj, h1, h2);
      hl[1] = h1 + (UU_KDXC10.r(uufw::CSUB) + UU_KDXC10.r(uufw::DSUB) * (tsub - tstar(1))) * weighted(u, &xr(1), nc);
      hv[1] = h2 + (cv(1) + dv(1) * (t(1) - tstar(1))) * weighted(u, &yj(1), nc);
      continue;
    }
    gas.at(t(j), xj, yj, h1, h2);
    hl[static_cast<size_t>(j)] = h1 + (cl(j) + dl(j) * (t(j) - tstar(j))) * weighted(u, &xj(1), nc);
    hv[static_cast<size_t>(j)] = h2 + (cv(j) + dv(j) * (t(j) - tstar(j))) * weighted(u, &yj(1), nc);
  }
  // Step 2.
  Real hw = 0;
  if (decanted && (code(1) == 0 || code(2) == 0)) {
    std::vector<Real> pure(static_cast<size_t>(nc), 0.0);
    pure[static_cast<size_t>(w - 1)] = 1.0;
    RVec pw(pure.data(), nc);
    const Real tw = sub ? tsub : t(1);
    const Real c = sub ? UU_KDXC11.r(11) : UU_KDXC11.r(uufw::CW), d = sub ? UU_KDXC11.r(12) : UU_KDXC11.r(uufw::DW);
    Real h1 = 0, h2 = 0;
    gas.at(tw, pw, pw, h1, h2);
    hw = h1 + (c + d * (tw - tstar(1))) * u(w);
  }
  // Step 3.
  const Real fwr = UU_KDXC11.r(uufw::FWR), fwp = UU_KDXC11.r(uufw::FWP);
  for (Int j = 1; j <= n; ++j) {
    if (code(j) == 1) continue;
    const size_t k = static_cast<size_t>(j);
    Real out = (l(j) + (on(fl(j)) && j < n ? wl(j) : 0.0)) * hl[k] + (v(j) + (on(fv(j)) && j > 1 ? wv(j) : 0.0)) * hv[k];
    Real in = on(nofeed(j)) ? 0.0 : hf(j);
    if (j > 1) in += l(j - 1) * hl[k - 1];
    if (j < n) in += v(j + 1) * hv[k + 1];
    if (decanted && j == 1) {
      out += (fwp + fwr) * hw;
      if (sub) out -= UU_KDXC10.r(uufw::QSUB);
    }
    if (decanted && j == 2) in += fwr * hw;
    q(j) = out - in;
  }
}

}  // namespace kdx
