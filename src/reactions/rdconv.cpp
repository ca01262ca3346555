// RDCONV: conversion reactions of one stage of the two-phase Newton system. The column alone
// knows what flows into a stage; the reaction library turns that inflow into the stage's
// conversion production.
// In: stage j, its conversion-reaction count, the stage temperatures, vapour and liquid component
// flows (NC x NSTG), the combined feeds packed by fed stage (NCTOT rows) with the no-feed flags, the reaction
// data of the stage (handed on). Out: the inflow in words 1..NC of the work vector; g3 and, with
// mode 2, dg3dn and dg3dt as the library writes them. No status, no kept state.
#include <algorithm>

#include "engine/rxn/rxn.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/reactions/reactions.h"
#include "src/records/records.h"

namespace kdx {

void RDCONV(const Int& j, const Int& nconv, const Real* t, const Real* v, const Real* l, const Int* complist,
            const Real* ff, const Int* nofeed, const Real* nu, const Int* key, const Int* flag, const Real* coef,
            const Real* fixed, Real* extent, Real* conv, Real* g3, Real* dg3dn, Real* dg3dt, Real* g1, Real* g2,
            Real* work, const Int& setword, const Real& step, const Int& mode) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  // The feed column of stage j counts the fed stages down to it.
  Int m = 0;
  const bool fed = (nofeed[j - 1] & 1) == 0;
  for (Int k = 1; fed && k <= j; ++k) m += (nofeed[k - 1] & 1) ? 0 : 1;
  const Int water = UU_KDXC13.i(uufw::WATER);
  // Feed columns carry the solids after the column components.
  const Int rows = std::max(nc, KDXR_RDNSLD.i(words::NCTOT));
  for (Int i = 1; i <= nc; ++i) {
    Real a = 0.0;
    if (fed) a += ff[(m - 1) * rows + i - 1];
    if (j > 1) a += l[(j - 2) * nc + i - 1];
    if (j < nstg) a += v[j * nc + i - 1];
    if (j == 2 && i == water) a += UU_KDXC11.r(uufw::FWR);
    work[i - 1] = a;
  }
  RXN_FRCONV(&nconv, &TPSR_RD3X1.i(rd3x1::NC), t + (j - 1), complist, work, nu, key, flag, coef, fixed, extent, conv,
             g3, dg3dn, dg3dt, g1, g2, work + nc, &setword, &step, &mode);
}

}  // namespace kdx
