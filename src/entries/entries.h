// The engine entries of the column block: the input check and its checkers.
#pragma once
#include "core/types.h"
#include "core/views.h"
#include "src/koldrax.h"

namespace kdx {

// Option defaults, decanter order, property-section table, coolant and free-water checks.
// Twelve arguments as the entry passes them; `result` is 1 when a property section addresses
// the thermosyphon reboiler.
void ZUDL3D(Int lintv, Int lrealv, Word* a3, IVec intv, RVec realv, Int* propopt, Int nmato,
            const Int* outlets, bool fw, Int fwo, Int& result, Int engine_flag);

// Reaction, chemistry, hold-up and conversion input checks; nine arguments as the entry passes
// them (its arguments 2 and 3, LINTV, LREALV, its argument 6, INTV, REALV, the property-option
// record, the outlet list).
void ZUDL3R(Word* a1, Int* a2, Int* lintv, Int* lrealv, Word* a5, Int* intv, Real* realv, Int* propopt,
            Int* outlets);

// Sizing-and-rating input check and the INTERNALS translation it starts with.
void ZSRCHK(Int lintv, IVec intv, Int lrealv, RVec realv);
void ZTPCA(Int lintv, IVec intv, Int lrealv, RVec realv);
void ZTPCA(Int lintv, Int* intv, Int lrealv, Real* realv);
// Packing and tray sizing and rating sections: findings as messages, defaults written back.
void ZPSAR(Int lintv, IVec intv, Int lrealv, RVec realv);
void ZTSAR(Int lintv, IVec intv, Int lrealv, RVec realv);

// Rate-based input: stage ranges and their overlap rule, the range lists gathered from the rating
// sections (arrays of capacity nmax, entry 1 at element 0), the base-stage check of the common
// sections, and the discretisation points of one film of a section.
bool VTOVLP(const Int* a1, const Int* b1, const Int* a2, const Int* b2, const Int* merge, Int* lo, Int* hi);
void VTRNGI(const Int* a, const Int* b, Int* n, Int* lo, Int* hi, const Int* nmax);
void VTRNGC(const Int* a, const Int* b, Int* n, Int* lo, Int* hi, const Int* nmax, const Int* id, Int* ids,
            const Int* kind, Int* kinds, const Int* base, Int* bases);
void VT_CHKBS(const Int* n1, const Int* n2, Int* nc, const Int* lo1, const Int* hi1, const Int* lo2, const Int* hi2,
              Int* clo, Int* chi, const Int* ids, const Int* kinds, const Int* bases, Int* nbase, const Int* nmax);
void VT_DISCR(const Int* kind, const Int* id, const Int* phase, const Int* np, const Int* descriptor,
              const Real* points);

// The input check of a block in the rigorous rate-based mode; the input-check entry's 25
// arguments in their order.
void VT_ZUDL3(Word* a1, Word* a2, Int* a3, Word* a4, Int* a5, Word* a6, Int* a7, Word* a8, Word* a9, Int* lintv,
              Int* intv, Int* lrealv, Real* realv, Int* nin, Int* inlets, Int* nout, Int* outlets, Int* nqin,
              Int* nqout, Word* a20, Word* a21, Word* a22, Word* a23, Word* a24, Word* a25);

}  // namespace kdx
