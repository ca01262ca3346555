// The engine entries of the column block: the input check and its checkers.
#pragma once
#include "src/core/types.h"
#include "src/core/views.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

// Input check of a column block, called by the engine once at input processing. 25
// arguments; INTV and REALV (11 and 13) are corrected in place. Never starts a calculation.
KDX_API void KDXR_ZUDL03(Word* a1, Word* a2, Int* blkctl, Word* a4, Int* a5, Word* a6, Int* propopt,
                         Word* a8, Word* a9, Int* lintv, Int* intv, Int* lrealv, Real* realv, Int* nin,
                         Int* inlets, Int* nout, Int* outlets, Int* nqin, Int* nqout, Word* a20, Word* a21,
                         Word* a22, Word* a23, Word* a24, Word* a25);

namespace kdx {

// Option defaults, decanter order, property-section table, coolant and free-water checks.
// Twelve arguments as the entry passes them; `result` is 1 when a property section addresses
// the thermosyphon reboiler.
void ZUDL3D(Int lintv, Int lrealv, Word* a3, IVec intv, RVec realv, Int* propopt, Int nmato,
            const Int* outlets, bool fw, Int fwo, Int& result, Int engine_flag);

// Sizing-and-rating input check and the INTERNALS translation it starts with.
void ZSRCHK(Int lintv, IVec intv, Int lrealv, RVec realv);
void ZTPCA(Int lintv, IVec intv, Int lrealv, RVec realv);
void ZTPCA(Int lintv, Int* intv, Int lrealv, Real* realv);

}  // namespace kdx
