// VT_BENNETTA, VT_BENNETTC, VT_BENNETTHL: the tray froth functions the host and the correlations
// call, and the twins G_VT_BENNETTA, G_VT_BENNETTHL over the same templates (froth.h).
//
// In:     vapour velocity term, liquid and vapour density; weir height; froth density, weir
//         height, froth coefficient, liquid load and weir length.
// Out:    the function values; the twins also the derivatives along g_p_ directions.
// Status: none of their own; a twin asked for more than 100 directions returns NaN and counts
//         the failure in VT_CORERR word 27.
// Kept:   none.
#include <limits>

#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/froth.h"
#include "src/ratebased/correlations/guard.h"

namespace kdx {

using ad::Dual;
using ad::DualScope;
using ad::seed;

KDX_API Real VT_BENNETTA(const Real* u, const Real* rhol, const Real* rhov) {
  return corr::bennett_alpha<Real>(*u, *rhol, *rhov);
}
KDX_API Real VT_BENNETTC(const Real* hw) { return corr::bennett_c(*hw); }
KDX_API Real VT_BENNETTHL(const Real* alpha, const Real* hw, const Real* c, const Real* ql, const Real* lw) {
  return corr::bennett_hl<Real>(*alpha, *hw, *c, *ql, *lw);
}

Real G_VT_BENNETTA(Int& g_p_, Real& u, Real* g_u, Int&, Real& rhol, Real* g_rhol, Int&, Real& rhov, Real* g_rhov,
                   Int&, Real* g_res, Int&) {
  if (!corr::directions_ok(g_p_, "G_VT_BENNETTA")) return std::numeric_limits<Real>::quiet_NaN();
  DualScope scope(g_p_);
  Real v;
  ad::store(corr::bennett_alpha<Dual>(seed(u, g_u), seed(rhol, g_rhol), seed(rhov, g_rhov)), v, g_res);
  return v;
}

Real G_VT_BENNETTHL(Int& g_p_, Real& alpha, Real* g_alpha, Int&, Real& hw, Real& c, Real& ql, Real* g_ql, Int&,
                    Real& lw, Real* g_lw, Int&, Real* g_res, Int&) {
  if (!corr::directions_ok(g_p_, "G_VT_BENNETTHL")) return std::numeric_limits<Real>::quiet_NaN();
  DualScope scope(g_p_);
  Real v;
  ad::store(corr::bennett_hl<Dual>(seed(alpha, g_alpha), hw, c, seed(ql, g_ql), seed(lw, g_lw)), v, g_res);
  return v;
}

}  // namespace kdx
