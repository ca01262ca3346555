// Outlet filling after a failed calculation.
#pragma once
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx {

namespace filout_detail {
// What FILOUT reads back from one flash: phase split, phase compositions and the phases' mass
// enthalpy, molecular weight and density.
struct FlashResult {
  bool ok = false;
  Real t = 0, p = 0, vf = 0;
  std::vector<Real> x, y;
  Real hl = 0, hv = 0, mwl = 0, mwv = 0, rhol = 0, rhov = 0;
};
FlashResult flash(Int stream, Int type, Real spec1, Real spec2, Int phase_code, const Int* propopt,
                  Int print_level);
}  // namespace filout_detail

// 25 arguments: DMS_NCOMP, NSTG, outlet count and list, NMATO, inlet count and list, NMATI, LINTV,
// INTV, LREALV, REALV, run-driver argument 2, BLKCTL, stage pressures, property options, the
// property-section list, a work array, previous split fractions, a count, the outlet receiving
// extra phases, LFILL, the driver status, the product stage and phase-code lists.
void FILOUT(const Word* ncomp_rec, Int nstg, Int nout, const Int* outlets, Int nmato, Int nin, const Int* inlets,
            Int nmati, Int lintv, IVec intv, Int lrealv, RVec realv, Word* arg2, IVec blkctl, const Real* pstage,
            const Int* propopt, const Int* a17, const Int* a18, const Real* split, Int count, Int extra_outlet,
            Int lfill, Int status, const Int* pstages, const Int* pphases);

// The products of the composite flash: liquid to the bottom product, vapour to the overhead.
void fill_from_composite(const filout_detail::FlashResult& f, Int nc, Int nstg, Int nmato, const Int* outlets,
                         const Int* pstages, const Int* pphases, const Real* pstage, Int code, const Int* propopt,
                         Int pl, Int mix);

}  // namespace kdx
