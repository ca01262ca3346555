// Volume pass of the two-phase Newton system: the molar volumes of every stage's vapour and liquid
// that the reaction rows read when a reaction's concentrations are per volume (molarities, mass
// concentrations), with their partial molar volumes and temperature and pressure slopes for the
// Jacobian.
//
// Rigorous properties: PRPDVV at the vapour's temperature (the stage's without a separate vapour
// temperature) and PRPDVL at the stage's, with the stage's phase fractions and flows, each in
// value mode and, for the Jacobian, in derivative mode. Local model: the vapour's volume line
// R T/P + av + bv (T - Tref), whose partial volumes are the molar volume itself (the line does not
// depend on the composition); the liquid's volume is the one the outside loop's fit left, held
// fixed within the solve (a stage without one fails the request with the not-built status).
//
// Inputs: the shape, the stage property-option records and component numbers, the column state
// after the stage property pass (x = l/Ls, y = v/Vs). Outputs: st.Vm, st.Vl, and with d the volume
// derivatives. Status: 0, or the first failed property evaluation's status. Kept state: none.
#include <algorithm>
#include <vector>

#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "src/newton2p/volumes.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/not_built.h"

namespace kdx::cmb {

Int volume_properties(const Shape& sh, IVec opt, IVec ids, const LocalModel* lm, EqState& st, StageDerivs* d) {
  const Int nc = sh.nc, ns = sh.nstg;
  const bool vap = KDXR_RDREA1.on(rdrea1::VAPVOL) && st.Vm.size() >= ns;
  const bool liq = KDXR_RDREA1.on(rdrea1::LIQVOL) && st.Vl.size() >= ns;
  if (d) {
    for (auto* a : {&d->vbarV, &d->vbarL}) a->assign(size_t(nc * ns), 0.0);
    for (auto* a : {&d->dVmdT, &d->dVmdP, &d->dVldT, &d->dVldP}) a->assign(size_t(ns), 0.0);
  }
  if (!vap && !liq) return 0;
  const Int dims[1] = {nc}, value = 0, slopes = 1;
  const Real r = DU_RDREA4.r(14) > 0.0 ? DU_RDREA4.r(14) : 1e-6;
  std::vector<Real> work(size_t(nc + 2), 0.0), scratch(size_t(nc), 0.0);
  // Every component counts in both phases: a component kept out of a phase has no flow there.
  const std::vector<Int> both(size_t(nc), 0);
  const Int* code = both.data();
  for (Int j = 1; j <= ns; ++j) {
    const Real tv = sh.tv ? st.TV(j) : st.T(j), p = st.P(j);
    const size_t c0 = size_t((j - 1) * nc), q = size_t(j - 1);
    if (lm) {
      if (vap) {
        const Real rgas = PPUTL_PPGLOB.r(3);
        const Real av = st.vav.size() >= j ? st.vav(j) : 0.0, bv = st.vbv.size() >= j ? st.vbv(j) : 0.0;
        st.Vm(j) = rgas * tv / p + av + bv * (st.T(j) - lm->Tref(j));
        if (d) {
          std::fill(d->vbarV.begin() + c0, d->vbarV.begin() + c0 + nc, st.Vm(j));
          d->dVmdT[q] = rgas / p + bv;
          d->dVmdP[q] = -rgas * tv / (p * p);
        }
      }
      // Without the fit's liquid volume there is nothing to divide a molarity by.
      if (liq && !(st.Vl(j) > 0.0)) return not_built("PRPDVL", "LIQUID VOLUMES OF THE LOCAL MODEL");
      if (liq && d) std::fill(d->vbarL.begin() + c0, d->vbarL.begin() + c0 + nc, st.Vl(j));
      continue;
    }
    static const Int none[6] = {0, 0, 0, 0, 0, 0};
    const Int* o = opt.size() >= 6 * j ? &opt(6 * (j - 1) + 1) : none;
    Real unused = 0;
    if (vap) {
      Int s = PRPDVV(j, dims, tv, p, &st.y(1, j), &st.v(1, j), st.Vs(j), ids.data(), o, st.Vm(j), scratch.data(),
                     unused, unused, work.data(), code, value, r);
      if (s == 0 && d)
        s = PRPDVV(j, dims, tv, p, &st.y(1, j), &st.v(1, j), st.Vs(j), ids.data(), o, st.Vm(j),
                   d->vbarV.data() + c0, d->dVmdT[q], d->dVmdP[q], work.data(), code, slopes, r);
      if (s != 0) return s;
    }
    if (liq) {
      Int s = PRPDVL(j, dims, st.T(j), p, &st.x(1, j), &st.l(1, j), st.Ls(j), ids.data(), o, st.Vl(j), scratch.data(),
                     unused, unused, work.data(), code, value, r);
      if (s == 0 && d)
        s = PRPDVL(j, dims, st.T(j), p, &st.x(1, j), &st.l(1, j), st.Ls(j), ids.data(), o, st.Vl(j),
                   d->vbarL.data() + c0, d->dVldT[q], d->dVldP[q], work.data(), code, slopes, r);
      if (s != 0) return s;
    }
  }
  return 0;
}

}  // namespace kdx::cmb
