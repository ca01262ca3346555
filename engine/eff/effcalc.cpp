// EFF_CALC: Murphree vapour efficiencies of hydrogen sulphide and carbon dioxide on a stage of a
// rated section, by the two-film model: the gas film and the liquid film each give a number of
// transfer units from the section's geometry, the solvent's reaction enhances the liquid film
// (much for hydrogen sulphide, little for carbon dioxide), and the overall gas-phase transfer
// units N_OG = 1 / (1/N_G + lambda / (E N_L)) give E_MV = 1 - exp(-N_OG), lambda = K V / L the
// component's stripping factor on the stage.
#include "engine/eff/eff.h"

#include <cmath>
#include <vector>

#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/props/thermo.h"

namespace kdx::eff {

// Trays: the gas film after the bubble-tray form 0.776 + 4.57 h_w (weir height h_w in m, 0.05 when
// not given), the liquid film twice that. Packing: a h transfer units of interface over the height
// of one stage (specific area a in m2/m3, 200 when not given; height h 0.5 m when not given),
// N_G = 0.005 a h and N_L = 0.01 a h.
Films films(const Int* irec, const Real* rrec) {
  Films f;
  if (irec[0] == 1) {
    const Real a = dms::given_positive(rrec[20]) ? rrec[20] : 200.0, h = dms::given_positive(rrec[22]) ? rrec[22] : 0.5;
    f.ng = 0.005 * a * h;
    f.nl = 0.01 * a * h;
  } else {
    const Real hw = dms::given_positive(rrec[10]) ? rrec[10] : 0.05;
    f.ng = 0.776 + 4.57 * hw;
    f.nl = 2.0 * f.ng;
  }
  return f;
}

Real murphree(const Films& f, Real enhancement, Real lambda) {
  const Real nog = 1.0 / (1.0 / f.ng + lambda / (enhancement * f.nl));
  return 1.0 - std::exp(-nog);
}

}  // namespace kdx::eff

extern "C" void EFF_CALC(const kdx::Int*, const kdx::Int* opt, const kdx::Int* ncomp, const kdx::Int* nc,
                         const kdx::Int* idx, const kdx::Real* t, const kdx::Real* p, const kdx::Real* x,
                         const kdx::Real* y, const kdx::Real* l, const kdx::Real* v, const kdx::Real*, const kdx::Real*,
                         const kdx::Real*, const kdx::Real*, const kdx::Word*, const kdx::Int* irec,
                         const kdx::Real* rrec, const kdx::Real*, const kdx::Real*, const kdx::Int*, kdx::Int*,
                         kdx::Real* pair, kdx::Int* status) {
  *status = 1;
  const kdx::Real floor = DMS_RGLOB.r(kdx::dmsw::FLOOR);
  if (!(*l > floor) || !(*v > floor)) return;
  const kdx::props::Mixture* m = kdx::props::option_set(opt ? opt[0] : 0);
  if (!m || m->empty()) {
    if (!kdx::props::has_current()) return;
    m = &kdx::props::current();
  }
  const size_t n = size_t(m->nc());
  std::vector<kdx::Real> xf(n, 0.0), yf(n, 0.0), lnl(n, 0.0), lnv(n, 0.0);
  for (kdx::Int i = 0; i < *nc; ++i) {
    const kdx::Int g = idx[i];
    if (g < 1 || size_t(g) > n || g > *ncomp) return;
    xf[size_t(g - 1)] = x[i];
    yf[size_t(g - 1)] = y[i];
  }
  if (m->lnphi(kdx::props::Phase::Liquid, *t, *p, xf, lnl) != kdx::props::kOk ||
      m->lnphi(kdx::props::Phase::Vapour, *t, *p, yf, lnv) != kdx::props::kOk)
    return;
  const kdx::eff::Films f = kdx::eff::films(irec, rrec);
  const char* formula[2] = {"H2S", "CO2"};
  const kdx::Real enhance[2] = {kdx::eff::kEnhanceH2S, kdx::eff::kEnhanceCO2};
  const kdx::Int three = 3;
  for (int c = 0; c < 2; ++c) {
    const kdx::Int g = DMS_KFORMC(formula[c], &three);
    if (g < 1 || size_t(g) > n) continue;
    const kdx::Real k = std::exp(lnl[size_t(g - 1)] - lnv[size_t(g - 1)]);
    pair[c] = kdx::eff::murphree(f, enhance[c], k * *v / *l);
  }
  *status = 0;
}
