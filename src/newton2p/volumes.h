// Molar volumes of the stage phases for the reaction terms of the two-phase Newton system.
#pragma once
#include "core/types.h"
#include "src/newton2p/equations.h"

namespace kdx {

// Liquid (PRPDVL) and vapour (PRPDVV) molar volume of stage j, 17 arguments: stage (PRPDVV does
// not read it), dimension record (word 1 NC), temperature (the vapour's for PRPDVV), pressure,
// mole fractions (rewritten as flows over total on the difference route), component flows and
// total flow (moved and restored there), component numbers, six-word property-option record, the
// volume (out in value mode, in in derivative mode), partial molar volumes (NC), dV/dT, dV/dP
// (written with KDXR_RDPVAR word 6 only), real work (NC + 2), component phase codes, request (0
// value, else derivatives), relative step. PRPDVL adds the free-water liquid's volume on stage 1
// (UU_KDXC11 words 16 to 18). Returns 0 or the property monitor's first negative status.
Int PRPDVL(const Int& j, const Int* dims, const Real& t, const Real& p, Real* x, Real* l, Real& lt, const Int* idx,
           const Int* opt, Real& vl, Real* vbar, Real& dvdt, Real& dvdp, Real* work, const Int* code, const Int& deriv,
           const Real& r);
Int PRPDVV(const Int& j, const Int* dims, const Real& tv, const Real& p, Real* y, Real* v, Real& vt, const Int* idx,
           const Int* opt, Real& vv, Real* vbar, Real& dvdt, Real& dvdp, Real* work, const Int* code, const Int& deriv,
           const Real& r);

}  // namespace kdx

namespace kdx::cmb {

// Volume pass for the reaction rows, after the stage property pass, for the phases whose volumes
// the reactions need (KDXR_RDREA1 words 3 vapour, 4 liquid): rigorous (lm null), the molar volumes
// of PRPDVV at the vapour's temperature and PRPDVL at the stage's, with d their partial molar
// volumes and slopes; local (lm), the model's vapour line (every partial volume Vm, slope R/P +
// bv, no pressure slope) and the liquid volume the fit left, whose partial volumes are itself and
// whose slopes are 0. Returns 0, or the property system's negative status.
Int volume_properties(const Shape& sh, IVec opt, IVec ids, const LocalModel* lm, EqState& st, StageDerivs* d);

}  // namespace kdx::cmb
