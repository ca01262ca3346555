// The engine entries of the column block: the input check and its checkers.
#pragma once
#include "core/types.h"
#include "core/views.h"
#include "src/koldrax.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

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

}  // namespace kdx
