#include "engine/du/splfrc.h"

#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"

extern "C" void DU_SPLFRC(const kdx::Int* ncomp, const kdx::Int*, const kdx::Int* nmat, const kdx::Int*,
                          const kdx::Int*, const kdx::Int* nsub, const kdx::Int* outtab, const kdx::Int* stages,
                          kdx::Real* fractions) {
  using kdx::Int;
  using kdx::Real;
  const Int n = ncomp ? ncomp[0] : 0, m = nmat ? *nmat : 0, ns = nsub ? std::max<Int>(1, *nsub) : 1;
  if (n < 1 || m < 1 || !outtab || !fractions) return;
  const Int imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  auto flows = [&](Int k) -> const kdx::Word* {
    const bool staged = !stages || (stages[k - 1] != imiss && stages[k - 1] >= 1);
    const Int off = outtab[(k - 1) * ns];
    return staged && off >= 1 ? &kdx::dms::plex(off) : nullptr;
  };
  std::vector<Real> total(static_cast<size_t>(n), 0.0);
  for (Int k = 1; k <= m; ++k)
    if (const kdx::Word* sv = flows(k))
      for (Int i = 0; i < n; ++i) total[static_cast<size_t>(i)] += std::max(0.0, sv[i].r);
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  for (Int k = 1; k <= m; ++k) {
    const kdx::Word* sv = flows(k);
    for (Int i = 0; i < n; ++i) {
      const Real t = total[static_cast<size_t>(i)];
      fractions[(k - 1) * n + i] = !(t > 0.0) ? miss : sv ? std::max(0.0, sv[i].r) / t : 0.0;
    }
  }
}
