// Equilibrium constants of chemistry reactions at a temperature. A reaction's link column holds
// the four coefficients of ln K = A + B/T + C ln T + D T; with A missing, K comes from the
// ideal-gas Gibbs energies of the components at the temperature and 1 atm (formation-referenced
// enthalpies and absolute entropies: the elements cancel in a balanced reaction), which is the
// constant on the fugacity basis over the reference pressure. A law given on molal activities
// is moved onto the x gamma its rows read.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/flash/chminf.h"
#include "engine/ppstub/records.h"
#include "engine/props/thermo.h"

namespace {
constexpr kdx::Real kR = 8314.46261815324;  // J/kmol-K
}

extern "C" void PPSTUB_CHMINF_NLNK(kdx::Int* a, kdx::Int* b) {
  *a = kdx::ppstub::kLinks;
  *b = kdx::ppstub::kLinks;
}

extern "C" void PPSTUB_KRXN2(const kdx::Real* t, const kdx::Int* nr, const kdx::Int*, const kdx::Int*,
                             const kdx::Real* nu, const kdx::Real* data, const kdx::Int* codes, const kdx::Int* n,
                             const kdx::Int* comp, const kdx::Real*, const kdx::Int*, const kdx::Int*, kdx::Real*,
                             const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Real* link,
                             kdx::Real* lnk, const kdx::Real*, kdx::Real*, const kdx::Real*, const kdx::Int*) {
  using kdx::Int;
  using kdx::Real;
  const Real T = *t, miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  for (Int r = 0; r < *nr; ++r) {
    if (!link) {
      // A chemistry's salt names the position of its own temperature law in its option.
      if (!kdx::flash::salt_law(codes ? codes[r] : 0, T, lnk[r])) lnk[r] = data ? data[r] : 0.0;
      continue;
    }
    const Real* c = link + r * kdx::ppstub::kLinks;
    if (c[0] < miss) {
      lnk[r] = c[0] + c[1] / T + c[2] * std::log(T) + c[3] * T;
      // A law on molal activities (basis 1, a reaction's or a salt's) meets rows that read
      // x gamma, the molal activity times MW_w/1000: each solute but water moves it by
      // ln(1000/MW_w).
      if (codes && codes[r] == 1 && kdx::props::has_current()) {
        const int w = kdx::props::current().water();
        for (Int i = 0; i < *n; ++i)
          if (comp[i] - 1 != w) lnk[r] -= nu[r * *n + i] * std::log(1000.0 / kdx::flash::kWaterMw);
      }
      continue;
    }
    Real g = 0.0;
    if (kdx::props::has_current()) {
      const auto& m = kdx::props::current();
      for (Int i = 0; i < *n; ++i) {
        const Real v = nu[r * *n + i];
        const Int k = comp[i];
        if (v == 0.0 || k < 1 || k > m.nc()) continue;
        g += v * (m.h_ig(int(k - 1), T) - T * m.s_ig(int(k - 1), T));
      }
    }
    lnk[r] = -g / (kR * T);
  }
}
