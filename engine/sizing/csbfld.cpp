// TPSR_CSBFLD: flooding capacity factor of a sieve or valve tray, Fair's chart (Fair, Petro/Chem
// Eng. 33 (1961) 45) in the fitted form of Lygeros & Magoulas, Hydrocarbon Process. 65 (1986)
// 43: Csb = 0.0105 + 8.127e-4 TS^0.755 exp(-1.463 FP^0.842) (m/s, TS in mm), corrected by
// (sigma/0.020)^0.2 for surface tension and by Fair's hole-area factor 5 phi + 0.5 below 10 %
// open area (held at 0.8 below 6 %, where the chart ends).
//
// In:     surface tension, flow parameter, tray spacing, fractional hole area.
// Out:    Csb in m/s; the twin also its derivatives in sigma and FP.
// Status: none; degenerate inputs give 0 so that a caller's fraction of flooding is infinite.
// Kept:   none.
#include <cmath>

#include "core/dual.h"
#include "engine/sizing/csbfld.h"

namespace kdx {
namespace {

template <class S>
S csbfld(const S& sigma, const S& fp, Real spacing, Real fhole) {
  if (!(spacing > 0.0) || !(ad::val(fp) > 0.0) || !(ad::val(sigma) > 0.0)) return S(0.0);
  const Real phi = fhole >= 0.1 ? 1.0 : (fhole >= 0.06 ? 5.0 * fhole + 0.5 : 0.8);
  const S c = 0.0105 + 8.127e-4 * std::pow(1000.0 * spacing, 0.755) * ad::ex(-1.463 * ad::pw(fp, 0.842));
  return c * ad::pw(sigma / 0.020, 0.2) * phi;
}

}  // namespace

}  // namespace kdx

extern "C" kdx::Real G_TPSR_CSBFLD(kdx::Int& g_p_, kdx::Real&, kdx::Real& sigma, kdx::Real* g_sigma, kdx::Int&,
                                   kdx::Real& fp, kdx::Real* g_fp, kdx::Int&, kdx::Real&, kdx::Real& spacing,
                                   kdx::Real& fhole, kdx::Real* g_res, kdx::Int&) {
  kdx::ad::DualScope scope(g_p_);
  kdx::Real v;
  kdx::ad::store(kdx::csbfld<kdx::ad::Dual>(kdx::ad::seed(sigma, g_sigma), kdx::ad::seed(fp, g_fp), spacing, fhole), v,
                 g_res);
  return v;
}

extern "C" kdx::Real TPSR_CSBFLD(const kdx::Real*, const kdx::Real* sigma, const kdx::Real* fp, const kdx::Real*,
                                 const kdx::Real* spacing, const kdx::Real* fhole) {
  return kdx::csbfld<kdx::Real>(*sigma, *fp, *spacing, *fhole);
}
