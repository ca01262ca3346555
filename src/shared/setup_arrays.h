// Set-up array initialisation of the stage arrays, the pressure-profile check and the
// temperature floor. Stage ranges come from the user's input: every range is clipped to the
// column's stages.
#pragma once
#include "core/types.h"

namespace kdx {

// One group of hydraulic sections: count, flag (1: takes part), first and last stages.
struct HydGroup {
  Int count;
  const Int* flags;
  const Int* first;
  const Int* last;
};

void INIAR1(Int nstg, Int n, Int l, const Int* idx, Int nc, const Int* cfirst, const Real* cval, Int ns,
            const Int* sfirst, const Real* sval, Int* sect, Real* eff, Int& given, const Int* slast,
            const Int* clast);
void INIAR2(Int nsec, const Int* first, const Int* last, Int nstg, Real* p, const Real* dp, Real* work, Int mode);
void INIAR3(Int nsec, const Int* first, const Int* last, Int nstg, Real* qstg, Real* qloss, Real* qa, Real* qb,
            const Real* ha, const Real* hb, Real qtot, Real qatot, Real qbtot);
// groups: tray rating, packing rating, tray sizing, packing sizing (arguments 17 to 32).
void INIAR4(Int nstg, Int nx, const Int* xoff, Int nl, const Int* llist, Int npl, const Int* plist, Int nsec,
            const Int* first, const Int* last, Int mode, const Real* p, Int& nseg, Int* bnd, Real* dpseg, Real* pbnd,
            const HydGroup groups[4], Int& nhyd, Int* segof, Int& plistused);
void INIAR5(Int nstg, Int active, const HydGroup groups[4], const Int* iv, Int* hflag);
void WOLVAR(Int active, Int j, Int n, Int nstg, Int nf, const Int* fstg, const Real* fflow, const Real* fcomp,
            const Real* ffrac, const Real* x, const Real* flow, Real* xin);

// Pressures outside the engine's bounds reported in one message and made positive; status -2.
void CHECKP(Int nstg, Real* p, Int level, Int& status);
// Raises the lower temperature bound to half the x-weighted average of the component property.
void CPPAVG(Int n, const Int* idx, const Real* x);

}  // namespace kdx
