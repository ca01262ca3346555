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

// RFDFLS's split under the name of the routine that reports its negative feeds.
void feed_split(const char* routine, IVec opt, IVec ids, RVec p, RVec f, RVec z, IVec sl, IVec sv, RVec vf, RVec xf,
                RVec yf, RVec hl, RVec hv, RVec h, IVec flash, Real* d15, Real* d16, Real* d17, Real* d18, Real* d19,
                Real* d20, Real* d21, Real* d22, Real* d23, Real* d24, Real* d25, Real* d26, IVec s27, IVec s28,
                RVec row29, RVec row30, Word* wk31, Word* wk32, const Real& pert, const Int& mode, RVec fb, RVec v36,
                IVec sid);

// One feed's component flows (F times z, as magnitudes) into the dummy stream at data-store word
// loc, substream by substream; t1 the word of the last type-1 substream's total (0 without one).
void RFDCFL(const Int& ncmpc, const Int& nctot, const Int* idx, const Real& f, const Real* z, const Real& p,
            const Int& nsub, const Int& loc, const Int* types, const Int* pos, const Int* nx, Int& t1);

// Flash of the dummy stream at pressure p (tp clear: with enthalpy flow q, t the start estimate
// and then the flash temperature; tp set: at temperature t, q recomputed) and the feed's split:
// total, vapour fraction, liquid and vapour totals, component flows and enthalpy flows.
void RFDQFL(const Int& ncmpc, const Int& nctot, const Int* idx, const Real& f, const Real* z, const Real& p, Real& q,
            const Int& nsub, const Int& loc, const Int* types, const Int* pos, const Int* nx, const Int& t1,
            const Int* prop, const Int& phases, const Int& one_phase, const Real& tol, const Int& print,
            const Int& start, Real& total, Real& vf, Real& t, Real& lt, Real& vt, Real* lflow, Real* vflow, Real& ql,
            Real& qv, Word* iwork, Word* rwork, const bool& tp);

// Kept state of the feed split and of the feed flash, for tests.
void rfdfls_reset();
void rfdqfl_reset();

}  // namespace kdx
