// DU_UDLSIZ: one column segment's sizing data for the engine: the segment's extent and feeds, the
// loads and properties of its design stage, the tray diameter that stage needs at the sizing
// library's tray design values (Fair's flooding correlation), the key component's transfer-unit
// sum and the end flows.
// Inputs: the run driver's 62 arguments (engine/du/du.h). Output: words 2 to 30 of the segment's
// block (kdx::udlsiz). Status: none; a value that cannot be formed (no vapour, a vapour as dense
// as its liquid) is the missing marker. Kept state: none.
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/sizing/hydraulics.h"
#include "engine/sizing/tpsr.h"

using kdx::Int;
using kdx::Real;

namespace {

struct UdlsizDesign {
  Real rhol, rhov, mwl, mwv, sigma;
};

// Densities, molecular weights and surface tension of the design stage's liquid and vapour; a
// property the monitor cannot give is the missing marker.
UdlsizDesign udlsiz_properties(Real t, Real p, const Real* x, const Real* y, Int nc, const Int* idx, const Int* opt,
                               Int level, Real miss) {
  UdlsizDesign d{miss, miss, miss, miss, miss};
  Int one = 1, st = 0;
  Real vl = 0.0, vv = 0.0, dv = 0.0;
  d.mwl = PPUTL_AVEMW(&nc, idx, x);
  d.mwv = PPUTL_AVEMW(&nc, idx, y);
  PPMON_VOLL(&t, &p, x, &nc, idx, opt, &level, &one, &vl, &dv, &st);
  if (st == 0 && vl > 0.0) d.rhol = d.mwl / vl;
  st = 0;
  PPMON_VOLV(&t, &p, y, &nc, idx, opt, &level, &one, &vv, &dv, &st);
  if (st == 0 && vv > 0.0) d.rhov = d.mwv / vv;
  Real s = 0.0;
  st = 0;
  PPMON_SRFTNY(&t, &p, x, y, &nc, idx, opt, &level, &s, &st);
  if (st == 0 && s > 0.0) d.sigma = s;
  return d;
}

}  // namespace

extern "C" void DU_UDLSIZ(const Int* seg, const Int* nfeed, const Real* t, const Real* p, const Real* x,
                          const Real* y, const Int* dims, const Int* idx, const Int* opt, const Int* plevel,
                          Real* block, const Real* l, const Real* v, const Int*, const Int*, const Int* first,
                          const Int* last, const Real*, const Real*, const Real*, const Real*, const Real*,
                          const Real*, const Real*, const Real*, const Int*, const kdx::Word*, Real*, const Real*,
                          const Real*, const Real*, const Real*, const Real*, const Real*, const Int*, const Real*,
                          const Real*, const Int*, const kdx::Word*, const Real*, const Real*, const Int* above,
                          const Real* tmax, const Real* pmax, const Int* nseg, const Real* lf, const Real* vf,
                          const Real* le, const Real* ve, const Int* npoints, const Real*, const Real*, const Real*,
                          const Real*, const Real*, const Real*, const Real* lload, const Real* vload,
                          const Real* ntu, const Int*, const Int*, const Int*) {
  namespace u = kdx::udlsiz;
  namespace sz = kdx::sizing;
  if (seg == nullptr || block == nullptr || dims == nullptr) return;
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  // block[0] is the segment's second word.
  auto put = [&](int w, Real value) { block[w - 2] = value; };
  for (int w = u::DESIGN; w <= u::VLOAD; ++w) put(w, miss);
  put(u::DESIGN, static_cast<Real>(*above + 1));
  put(u::FIRST, static_cast<Real>(*first));
  put(u::LAST, static_cast<Real>(*last));
  put(u::STAGES, static_cast<Real>(*nseg));
  put(u::FEEDS, static_cast<Real>(*nfeed));
  put(u::POINTS, static_cast<Real>(*npoints));
  put(u::T, *t);
  put(u::P, *p);
  put(u::L, *l);
  put(u::V, *v);
  put(u::NTU, *ntu);
  put(u::LF, *lf);
  put(u::VF, *vf);
  put(u::LE, *le);
  put(u::VE, *ve);
  put(u::TMAX, *tmax);
  put(u::PMAX, *pmax);
  put(u::LLOAD, *lload);
  put(u::VLOAD, *vload);
  const Int nc = dims[0];
  if (nc < 1) return;
  const UdlsizDesign d = udlsiz_properties(*t, *p, x, y, nc, idx, opt, *plevel, miss);
  put(u::RHOL, d.rhol);
  put(u::RHOV, d.rhov);
  put(u::MWL, d.mwl);
  put(u::MWV, d.mwv);
  put(u::SIGMA, d.sigma);
  if (!(*v > 0.0) || d.rhol == miss || d.rhov == miss || d.sigma == miss || !(d.rhol > d.rhov)) return;
  const Real qv = *v * d.mwv / d.rhov;
  const Real flv = (*l * d.mwl) / (*v * d.mwv) * std::sqrt(d.rhov / d.rhol);
  const Real csb = sz::fair_capacity_factor(kdx::tpsr::kTraySpacing, flv);
  const Real uf = sz::flooding_velocity(csb, d.sigma, d.rhol, d.rhov);
  put(u::FLV, flv);
  put(u::QR, qv * std::sqrt(d.rhov / (d.rhol - d.rhov)));
  put(u::CSB, csb);
  put(u::UFLOOD, uf);
  if (uf > 0.0)
    put(u::DIAMETER, sz::flooding_diameter(qv, uf, kdx::tpsr::kDesignFlood, kdx::tpsr::kDowncomerFraction));
}
