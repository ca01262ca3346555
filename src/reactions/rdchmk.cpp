// RDCHMK: logarithms of the equilibrium constants of the chemistry reactions of every stage, one
// per reaction instance (the stages with an equilibrium or salt reaction, in stage order, each
// with its equilibrium reactions first), at the stage temperatures.
// In:  the stage count, the column component count, the reaction sets of the stages (count and
//      position records, seven words a set), the stored basis codes, the salt components, the
//      link table (ln K coefficients, the larger link count a reaction position), the
//      stoichiometric coefficients, the stage property-option records, the stage temperatures,
//      the component list.
// Out: lnK by instance; iwork receives the salt indices and the reduced basis codes handed to
//      the property library. No status (the property library reports at the level given).
// No kept state.
#include <algorithm>
#include <vector>

#include "engine/ppstub/records.h"
#include "src/reactions/reactions.h"

namespace kdx {

void RDCHMK(const Int& nstg, const Int& n, const Real* a3, const Int* /*nsld*/, const Int& nmax, const Int& /*a6*/,
            const Int* counts, const Int* starts, const Int* set, const Int* code, const Int* saltc, const Int& /*a12*/,
            Real* lnk, const Real* link, const Real* nu, const Int* stagerec, const Real* t, const Real* a18,
            const Int* comp, Real* work, Int* iwork, const Int& level, const Int* elec) {
  // 1. The link counts: the larger is the leading dimension of the link table.
  Int l1 = 0, l2 = 0;
  PPSTUB_CHMINF_NLNK(&l1, &l2);
  const Int ld = std::max(l1, l2);
  std::vector<Real> scratch(100, 0.0), zeros(size_t(std::max<Int>(nmax, 1)), 0.0);
  const Int one = 1, mode = 2;
  const Real pref = 101325.0;
  Int at = 1;  // the running instance
  for (Int j = 1; j <= nstg; ++j) {
    // 2. The stage's set and its counts.
    const Int s = set[j - 1];
    if (s <= 0) continue;
    const Int ne = counts[7 * (s - 1)], ns = counts[7 * (s - 1) + 1];
    const Int f = starts[7 * (s - 1)], g = starts[7 * (s - 1) + 1];
    Int nr = ne + ns;
    if (nr <= 0) continue;
    // 3. Salt indices; 4. the codes reduced to the property library's 1..10 range.
    for (Int k = 1; k <= ns; ++k) iwork[k - 1] = saltc[g + k - 2] - n;
    for (Int k = 1; k <= nr; ++k) {
      Int c = code[f + k - 2];
      if (c > 30) c -= 30;
      else if (c > 20) c -= 20;
      else if (c > 10) c -= 10;
      iwork[ns + k - 1] = c;
    }
    // 5. Zero vector and mode word; 6. the property call for the stage.
    std::fill(zeros.begin(), zeros.begin() + std::min<size_t>(zeros.size(), size_t(nr)), 0.0);
    Int nemut = ne, nsmut = ns, nmut = n, lev = level, onemut = one, modemut = mode;
    Real tj = t[j - 1], pr = pref;
    PPSTUB_KRXN2(&tj, &nr, &nemut, &nsmut, nu + (f - 1) * n, a18 ? a18 + (f - 1) : nullptr, iwork + ns, &nmut, comp,
                 a3, comp + n, iwork, work, stagerec ? stagerec + 6 * (j - 1) : nullptr, elec, &lev, &onemut,
                 link ? link + (f - 1) * ld : nullptr, lnk + (at - 1), &pr, scratch.data(), zeros.data(), &modemut);
    at += nr;
  }
}

}  // namespace kdx
