// CMBABS: component balance of the absorber inside loop. One solution of the stage component
// balances with the current stage stripping factors (no base-factor search: an absorber has no
// product rate to meet), then total flows, mole fractions, product rates and side-draw factors.
//
// In:  the first 46 arguments of CMBAL's list; read are NSTG, NCOMP, the feed matrix with its
//      no-feed flags, alpha, the draw flags, S (argument 16, the stage stripping factors
//      themselves, since the base factor is held at 1), L of the previous pass (the flow cap),
//      the component feed totals, T and T*; KDXR_KDXRC4 word 1 (distillate vapour fraction f),
//      KDXR_KDXRC5 words 4, 6, 7 (total feed, liquid and vapour flow floors).
// Out: l, v, x, y, L, V, WV(1), WL(1), WL(NSTG), RL and RV of the flagged stages;
//      KDXR_KDXRC6 words 1 (1.0) and 2 (0).
// Status: argument 44, 0; 2 only when the scratch region cannot hold the work vectors.
// Kept state: none.
//
// A stage whose total flow vanished keeps its last mole fractions (they are still a composition;
// 0/0 is not), and a distillate vapour fraction of 0 leaves WL(1) as it stands.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"

namespace kdx {

namespace {

// Step 6 for one phase of stage j: fractions from the unfloored total.
void fractions(Int ncomp, Int j, RMat flow, Real total, RMat frac) {
  if (!(total > 0.0)) return;
  for (Int i = 1; i <= ncomp; ++i) frac(i, j) = flow(i, j) / total;
}

void trace(Int n, RMat l, RMat v, RVec lt, RVec vt) {
  const Int lvl = ZMTH_KDXRC3.i(1);
  if (lvl >= 10) {
    insideout::cprint("CMBABS", "LI", l);
    insideout::cprint("CMBABS", "VI", v);
  }
  if (lvl >= 9) {
    insideout::vprint("CMBABS", lt, n, "L");
    insideout::vprint("CMBABS", vt, n, "V");
  }
}

}  // namespace

void CMBABS(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfs, const Real&, IVec, RMat feed,
            IVec nofeed, IVec, IVec, RMat alpha, IVec ldraw, IVec vdraw, RVec rl, RVec rv, RVec s, RVec, RVec,
            RMat l, RMat v, RMat x, RMat y, RMat, RMat, RVec, RVec lt, RVec vt, RVec wl, RVec wv, RVec ftot, RVec,
            RVec, RVec, RVec, RVec tstar, RVec, RVec, RVec, RVec, RVec, RVec t, RVec, const Int&, Int& fail, RVec,
            const Int&) {
  const Int n = nstg;
  // Step 1.
  fail = 0;
  KDXR_KDXRC6.r(kdxrc6::SB) = 1.0;
  KDXR_KDXRC6.i(kdxrc6::MEANLNS) = 0;
  if (n < 1) return;
  insideout::Scratch sc(DMS_PLEX);
  if (!sc.fits(4 * n)) {
    fail = 2;
    return;
  }
  RVec cap = sc.take(n), w1 = sc.take(n), w2 = sc.take(n), w3 = sc.take(n);
  // Step 2: caps from the liquid of the previous pass.
  const Real ceiling = 1.5 * KDXR_KDXRC5.r(kdxrc5::FTOT);
  for (Int j = 1; j <= n; ++j) cap(j) = std::min(2.0 * lt(j), ceiling);
  // Step 3.
  LKFREW(nstg, ncomp, p, nfs, feed, nofeed, rl, rv, wv, s, alpha, ftot, l, v, w1, w2, w3, lt, cap, t, tstar);
  // Step 4.
  for (Int j = 1; j <= n; ++j) {
    Real sl = 0.0, sv = 0.0;
    for (Int i = 1; i <= ncomp; ++i) {
      sl += l(i, j);
      sv += v(i, j);
    }
    lt(j) = sl;
    vt(j) = sv;
  }
  // Step 5: products.
  const Real f = KDXR_KDXRC4.r(kdxrc4::RDV);
  wv(1) = vt(1);
  if (f > 0.0) wl(1) = vt(1) * (1.0 - f) / f;
  wl(n) = lt(n);
  // Step 6: fractions, floors, draw factors.
  const Real lfloor = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vfloor = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  for (Int j = 1; j <= n; ++j) {
    fractions(ncomp, j, l, lt(j), x);
    fractions(ncomp, j, v, vt(j), y);
    lt(j) = std::max(lt(j), lfloor);
    vt(j) = std::max(vt(j), vfloor);
    if (on(ldraw(j)) && j < n && lt(j) > 0.0) rl(j) = wl(j) / lt(j) + 1.0;
    if (on(vdraw(j)) && j > 1 && vt(j) > 0.0) rv(j) = wv(j) / vt(j) + 1.0;
  }
  // Step 7.
  trace(n, l, v, lt, vt);
}

}  // namespace kdx
