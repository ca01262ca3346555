// BASCNV: mole values of the column specifications and side-draw rates that were given on a mass
// (code 1; any non-zero code but 2 for the scalars) or standard liquid volume (code 2) basis.
//
// Inputs: the basis codes, the given mass and volume values, the current stage compositions X, Y
// and the component list; the mole distillate vapour fraction (argument 11) as it stands.
// Outputs: the mole values of the distillate vapour fraction, distillate, bottoms, reflux and
// boilup rates, reflux and boilup ratios, and of the flagged liquid (stages 2..NSTG-1) and vapour
// (stages 2..NSTG) draw rates. A code-0 quantity is left as it is, except that on the Newton path
// every flagged draw rate is refreshed from its given value.
// Status: none. Kept state: none.
#include "engine/props/pputl.h"
#include "src/insideout/outerloop.h"
#include "src/records/records.h"

namespace kdx {

namespace {

struct Averages {
  Int nc;
  const Int* ids;
  Real mw(RMat z, Int j) const { return PPUTL_AVEMW(&nc, ids, &z(1, j)); }
  Real vl(RMat z, Int j) const { return PPUTL_AVEVL(&nc, ids, &z(1, j)); }
  // The scalar conversions take every non-zero code but 2 as mass.
  Real of(Int code, RMat z, Int j) const { return code == 2 ? vl(z, j) : mw(z, j); }
};

Real given(Int code, Real mass, Real vol) { return code == 2 ? vol : mass; }

// Draw rates of stages first..last: code 1 by mass, 2 by volume, any other copied.
void draws(const Averages& av, Int first, Int last, RMat z, IVec code, RVec mol, RVec val, IVec flag) {
  const bool newton = KDXR_RDREA1.on(words::LNEWTN);
  for (Int j = first; j <= last; ++j) {
    if (!on(flag(j)) || (!newton && code(j) == 0)) continue;
    if (code(j) == 1) mol(j) = val(j) / av.mw(z, j);
    else if (code(j) == 2) mol(j) = val(j) / av.vl(z, j);
    else mol(j) = val(j);
  }
}

}  // namespace

void BASCNV(const Int& nc, const Int& nstg, const Int& cd, const Int& cb, Real& dmol, const Real& dmass,
            const Real& dvol, Real& bmol, const Real& bmass, const Real& bvol, Real& rdv, IVec ids, RMat x,
            RMat y, const Int& cl1, Real& l1mol, const Real& l1mass, const Real& l1vol, const Int& cvn,
            Real& vnmol, const Real& vnmass, const Real& vnvol, IVec lcode, RVec lmol, RVec lgiven, IVec vcode,
            RVec vmol, RVec vgiven, IVec lflag, IVec vflag, const Int& crdv, const Int& crr, const Int& cbr,
            const Real& rdvmass, const Real& rdvvol, Real& rrmol, const Real& rrmass, const Real& rrvol,
            Real& brmol, const Real& brmass, const Real& brvol) {
  const Averages av{nc, ids.data()};
  const Int n = nstg;
  // Step 1: the distillate vapour fraction.
  if (crdv != 0) {
    rdv = 0.0;
    const Real f = given(crdv, rdvmass, rdvvol);
    if (f > 0) rdv = 1.0 / ((1.0 / f - 1.0) * av.of(crdv, y, 1) / av.of(crdv, x, 1) + 1.0);
  }
  // Steps 2 to 7: the rates and ratios at the column ends.
  if (cd != 0)
    dmol = given(cd, dmass, dvol) / (av.of(cd, y, 1) * rdv + av.of(cd, x, 1) * (1.0 - rdv));
  if (cb != 0) bmol = given(cb, bmass, bvol) / av.of(cb, x, n);
  if (cl1 != 0) l1mol = given(cl1, l1mass, l1vol) / av.of(cl1, x, 1);
  if (cvn != 0) vnmol = given(cvn, vnmass, vnvol) / av.of(cvn, y, n);
  if (crr != 0)
    rrmol = given(crr, rrmass, rrvol) * (av.of(crr, y, 1) * rdv + av.of(crr, x, 1) * (1.0 - rdv)) / av.of(crr, x, 1);
  if (cbr != 0) brmol = given(cbr, brmass, brvol) * av.of(cbr, x, n) / av.of(cbr, y, n);
  // Steps 8 and 9: the side draws.
  if (n >= 3) draws(av, 2, n - 1, x, lcode, lmol, lgiven, lflag);
  if (n >= 2) draws(av, 2, n, y, vcode, vmol, vgiven, vflag);
}

}  // namespace kdx
