// Feed terms of the Newton equations that other subsystems call: the split of the column's inlet
// streams into the liquid and vapour parts that enter the stages.
#pragma once
#include "core/record.h"
#include "core/views.h"

namespace kdx {

// Split of every inlet stream (37 arguments): stage option records, component list, stage
// pressures, stream flows F and mole fractions z, liquid and vapour receiving stages, vapour
// fractions vf (in/out), part compositions xf, yf and molar enthalpies hL, hV (out), stream
// enthalpies h, flash switches, twelve derivative outputs, the solid substream data, two work
// rows, the data-store work areas, the relative perturbation, the mode (0 values, 1 with
// derivatives), the flows FB used by the feed distribution (out), a per-stream vector and the
// stream identifiers.
void RFDFLS(IVec opt, IVec ids, RVec p, RVec f, RVec z, IVec sl, IVec sv, RVec vf, RVec xf, RVec yf, RVec hl,
            RVec hv, RVec h, IVec flash, Real* d15, Real* d16, Real* d17, Real* d18, Real* d19, Real* d20, Real* d21,
            Real* d22, Real* d23, Real* d24, Real* d25, Real* d26, IVec s27, IVec s28, RVec row29, RVec row30,
            Word* wk31, Word* wk32, const Real& pert, const Int& mode, RVec fb, RVec v36, IVec sid);

}  // namespace kdx
