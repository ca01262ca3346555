// DU_INIEFF: the stage-by-component efficiency table from the block's efficiency input.
//   In: stage and component counts, the column component list, the component, stage and
//   segment efficiency groups. Out: the table, each stage's segment, the stages named, the
//   "given" flag. Status: none (bad stages and components are skipped). Kept state: none.
#include "engine/du/inieff.h"

#include "engine/dms/dms.h"
#include "engine/dms/given.h"

using kdx::Int;
using kdx::Real;

namespace {

using kdx::dms::given;

}  // namespace

extern "C" void DU_INIEFF(const Int* nstg, const Int* ncl, const Int* ncomp, const Int* idxcl, const Int* ncmp,
                          const Int* cmpstg, const Real* cmpeff, const Int* nstgef, const Int* stgstg,
                          const Real* stgeff, const Int* nseg, const Int* seg1, const Int* seg2, const Int* seg3,
                          const Real* segeff, Int* work1, Int* work2, Real* table, Int* nset, Int* leffin) {
  const Int n = *nstg, nc = *ncl;
  auto cell = [&](Int i, Int j) -> Real& { return table[(j - 1) * nc + (i - 1)]; };
  auto in_column = [&](Int j) { return j >= 1 && j <= n; };
  for (Int j = 1; j <= n; ++j) {
    work1[j - 1] = 0;
    work2[j - 1] = 0;
    for (Int i = 1; i <= nc; ++i) cell(i, j) = 1.0;
  }
  const Int nsg = *nseg > 0 ? *nseg : 0, nst = *nstgef > 0 ? *nstgef : 0, ncm = *ncmp > 0 ? *ncmp : 0;
  // 1. Segments, each over its stage range, for the components its selector names: -1 all, a
  // positive one that engine component; the equation-oriented arrangement reads them so too.
  for (Int k = 1; k <= nsg; ++k) {
    const Int sel = seg3[k - 1];
    if (!given(segeff[k - 1]) || !(sel == -1 || sel > 0)) continue;
    for (Int j = seg1[k - 1]; j <= seg2[k - 1]; ++j) {
      if (!in_column(j)) continue;
      bool named = false;
      for (Int i = 1; i <= nc; ++i)
        if (sel == -1 || idxcl[i - 1] == sel) cell(i, j) = segeff[k - 1], named = true;
      if (!named) continue;
      work1[j - 1] = k;
      work2[j - 1] = 1;
    }
  }
  // 2. Stage efficiencies.
  for (Int k = 1; k <= nst; ++k) {
    const Int j = stgstg[k - 1];
    if (!in_column(j) || !given(stgeff[k - 1])) continue;
    work2[j - 1] = 1;
    for (Int i = 1; i <= nc; ++i) cell(i, j) = stgeff[k - 1];
  }
  // 3. Component efficiencies: entry k holds one value per simulation component.
  for (Int k = 1; k <= ncm; ++k) {
    const Int j = cmpstg[k - 1];
    if (!in_column(j)) continue;
    for (Int i = 1; i <= nc; ++i) {
      const Int c = idxcl[i - 1];
      if (c < 1 || c > *ncomp) continue;
      const Real e = cmpeff[(k - 1) * *ncomp + c - 1];
      if (!given(e)) continue;
      work2[j - 1] = 1;
      cell(i, j) = e;
    }
  }
  Int named = 0;
  for (Int j = 1; j <= n; ++j) named += work2[j - 1];
  *nset = named;
  *leffin = nsg + nst + ncm > 0 ? -1 : 0;
}
