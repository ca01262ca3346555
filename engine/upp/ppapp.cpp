// UPP_PPAPP: apparent-basis liquid values of the property parameter library. Without an
// electrolyte chemistry the apparent liquid is the true one: flow ratio 1, mole fractions as given.
#include "engine/dms/dms.h"
#include "engine/upp/upp.h"

extern "C" void UPP_PPAPP(const kdx::Real*, const kdx::Real*, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                          const kdx::Int*, const kdx::Int* nc, const kdx::Int* idx, const kdx::Int*, const kdx::Real* x,
                          const kdx::Real*, const kdx::Real*, const kdx::Real*, const kdx::Real*, const kdx::Real*,
                          const kdx::Real*, const kdx::Int*, const kdx::Word*, const kdx::Word*, const kdx::Int* codes,
                          const kdx::Int* comps, const kdx::Int*, const kdx::Int* nreq, const kdx::Int*,
                          const kdx::Int*, kdx::Real* results, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                          const kdx::Int*) {
  for (kdx::Int r = 0; r < *nreq; ++r) {
    results[r] = DMS_RGLOB.r(kdx::dmsw::RMISS);
    if (codes[r] == 6) results[r] = 1.0;
    if (codes[r] != 2) continue;
    for (kdx::Int i = 0; i < *nc; ++i)
      if (idx[i] == comps[r]) results[r] = x[i];
  }
}
