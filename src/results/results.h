// Final results: outlet streams and stage profiles of the converged column, and the results
// hierarchy of the column internals. Every argument is passed by reference; arrays are the
// column's lists and work arrays as the run driver locates them (null when absent).
#pragma once
#include "core/types.h"

namespace kdx {

// Two-phase column; status in word 7 of UU_KDXRC1.
void UDL03B(Int* blkctl, Word* arg2, Int& lrealv, Real* realv, Int& lintv, Int* intv, Int* outlet_table, Int& nout,
            Int& nqout, Real* t, Real* tv, Real* p, Int* idx, Real* x, Real* x1, Real* x2, Real* y, Real* xs, Real* u,
            Real* u1, Real* u2, Real* w, Int& nstg, Word* nc, Int* propopt, Int* opt, Real* l, Real* l1, Real* l2,
            Real* v, Real* s, Real* ln, Real* l1n, Real* l2n, Real* vn, Real* work2, Int& nin, Int& nqin, Real* qin,
            Int* inlet_offsets, Int& solids_outlet, Int* outlets, Real* eff, Int* inlets, Int* iwork,
            Real* feed_totals, Int* vrncomp, Int* vrcomp, Real* r65, Int* ssncomp, Int* sstype, Word* plex46,
            Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4, Int* sizreq, Word* arg20, Int& c4,
            Real* work3, Int* work6, Real* feed_factors, Word* ncomp, Real* xmass, Real* ymass, Int* salts);
// Three-phase column; status in word 7 of UU_KDXRC1.
void UDL03W(Int* blkctl, Word* arg2, Int& lrealv, Real* realv, Int& lintv, Int* intv, Int* outlet_table, Int& nout,
            Int& nqout, Int* two, Real* u, Real* u1, Real* u2, Real* t, Real* tv, Real* p, Int* idx, Real* x,
            Real* x1, Real* x2, Real* y, Real* xs, Real* w, Int& nstg, Int& nc, Int* propopt, Int* opt, Word* blockid,
            Real* l, Real* l1, Real* l2, Real* v, Real* s, Real* l1n, Real* l2n, Real* ln, Real* vn, Real* work2,
            Int& nin, Int& nqin, Real* qin, Int* inlet_offsets, Int& solids_outlet, Int* outlets, Real* e1, Real* e2,
            Real* f1, Real* f2, Int* nx, Int* inlets, Int* iwork, Int* keys2, Int* vrlist, Int* ssncomp, Int* sstype,
            Word* plex46, Int* sl, Int* sl1, Int* xp, Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4,
            Int& c4, Real* work3, Int* work6, Real* feed_factors, Word* ncomp, Real* xmass, Real* x1mass,
            Real* x2mass, Real* ymass, Int* salts);
// Liquid enthalpy (the 12 arguments of PPMON_ENTHL) and liquid properties (the 25 of
// PPMON_LMTHMY) with the free-water option set (word 5 of the option record) in word 1 for the
// call when free water is on and the liquid is water; the Z forms take the phase fraction last
// and make no call when it is zero, leaving 0 for every value and derivative asked for.
void FWENTL(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, Int* opt, const Int* level,
            const Int* ctrl, const Int* code, Real* h, Real* dh, Int* status);
void FWENLZ(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, Int* opt, const Int* level,
            const Int* ctrl, const Int* code, Real* h, Real* dh, Int* status, const Real* fraction);
void FWLMTZ(const Real* t, const Real* p, const Real* x, const Real* y, const Int* n, const Int* idx, Int* opt,
            const Int* level, const Int* ctrl, const Int* cphi, const Int* ch, const Int* cs, const Int* cg,
            const Int* cv, Real* phi, Real* h, Real* s, Real* g, Real* v, Real* dphi, Real* dh, Real* ds, Real* dg,
            Real* dv, Int* status, const Real* fraction);
// Summary results of the report pass: block pointer, LINTV, INTV, LREALV, REALV, column
// component count and list, report-unit set, a word not read, work area 2, IALG, and the two
// flags that take the flow profiles with their draws (INTV 109/112). No status.
void UDL03S(Int* blkptr, Int& lintv, Int* intv, Int& lrealv, Real* realv, Int& nc, Int* idx, Word* units, Word* a9,
            Word* wk2, Int& ialg, Int& flag12, Int& flag13);
// Column-internals results into the results hierarchy. No status.
void HIERWR(Int* blkptr, Int& lintv, Int* intv, Int& lrealv, Real* realv);

// Scatters four n-row matrices of m items into four of b items through map (1-based positions);
// the first destination is cleared first, the others keep the words no item reaches.
void COPYIX(Int n, Int b, Int m, const Int* map, const Word* s1, const Word* s2, const Word* s3, const Word* s4,
            Word* d1, Word* d2, Word* d3, Word* d4);

}  // namespace kdx
