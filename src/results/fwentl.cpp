// FWENTL, FWENLZ, FWLMTZ: liquid enthalpy and liquid properties of the three-phase results with
// the block's free-water option set when the liquid is water to within the engine's floor; the
// two guarded forms make no call for a phase that is absent and give zero for what was asked.
// The three-phase outlet steps know the three as FWLENT, FWLENQ and FWLTHQ.
//
// In:  the property monitor's arguments (composition 3, option record 6 of PPMON_ENTHL and 7 of
//      PPMON_LMTHMY), the phase fraction of the guarded forms; UU_KDXC12 word 1, UU_KDXC13
//      word 1, DMS_RGLOB word 2. Out: the property monitor's outputs; word 1 of the option record
//      as it came. Status: the property monitor's; a skipped call leaves it. Kept state: none.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/results/results.h"

namespace kdx {

namespace {

// The option set for a call on composition x of n components: the free-water set (word 5) when
// the liquid is water; the water index must lie on the list.
Int switched(const Real* x, Int n, const Int* opt) {
  if (!UU_KDXC12.on(uufw::FWON)) return opt[0];
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (iw < 1 || iw > n) return opt[0];
  const Real xw = x[iw - 1];
  return std::abs(xw - 1.0) < DMS_RGLOB.r(dmsw::FLOOR) ? opt[4] : opt[0];
}

void zero(Int code, Real* value, Real* deriv) {
  if (code == 1 || code == 3) *value = 0.0;
  if (code == 2 || code == 3) *deriv = 0.0;
}

}  // namespace

void FWENTL(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, Int* opt, const Int* level,
            const Int* ctrl, const Int* code, Real* h, Real* dh, Int* status) {
  const Int saved = opt[0];
  opt[0] = switched(x, *n, opt);
  PPMON_ENTHL(t, p, x, n, idx, opt, level, ctrl, code, h, dh, status);
  opt[0] = saved;
}

void FWENLZ(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, Int* opt, const Int* level,
            const Int* ctrl, const Int* code, Real* h, Real* dh, Int* status, const Real* fraction) {
  if (*fraction == 0.0) {
    zero(*code, h, dh);
    return;
  }
  FWENTL(t, p, x, n, idx, opt, level, ctrl, code, h, dh, status);
}

void FWLMTZ(const Real* t, const Real* p, const Real* x, const Real* y, const Int* n, const Int* idx, Int* opt,
            const Int* level, const Int* ctrl, const Int* cphi, const Int* ch, const Int* cs, const Int* cg,
            const Int* cv, Real* phi, Real* h, Real* s, Real* g, Real* v, Real* dphi, Real* dh, Real* ds, Real* dg,
            Real* dv, Int* status, const Real* fraction) {
  if (*fraction == 0.0) {
    zero(*ch, h, dh);
    zero(*cs, s, ds);
    zero(*cg, g, dg);
    zero(*cv, v, dv);
    return;
  }
  const Int saved = opt[0];
  opt[0] = switched(x, *n, opt);
  PPMON_LMTHMY(t, p, x, y, n, idx, opt, level, ctrl, cphi, ch, cs, cg, cv, phi, h, s, g, v, dphi, dh, ds, dg, dv,
               status);
  opt[0] = saved;
}

}  // namespace kdx
