// NQ curves and feed-stage optimisation. Status in word 7 of UU_KDXRC1.
#pragma once
#include "core/types.h"

namespace kdx {

// Every argument by reference: the run driver's pass-through arguments, the work areas, the NQ
// count and the NQ lists located through KDXR_RDNQCR (null when absent).
void NQCURV(Word* arg2, Int* blkctl, Word* arg4, Word* blockid, Int& lintv, Int* intv, Int& lrealv, Real* realv,
            Int& nin, Int* inlets, Int& nout, Int* outlets, Int& nqin, Int& nmati, Int& nqout, Int& nmato,
            Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4, Int* work6, Int& ncurves, Int* a23, Int* a24,
            Int* a25, Int* a26, Int* a27, Int* a28, Real* a29, Int* a30, Int* a31, Int* a32, Int* a33, Real* a34,
            Real* a35, Real* a36, Real* a37, Real* a38, Real* a39, Int* a40, Int* a41, Int* a42, Int& a43, Int& a44,
            Int& a45, Int* a46, Int* a47, Int* a48, Int* a49, Int* a50, Real* a51, Real* a52, Real* a53, Real* a54,
            Real* a55, Real* a56, Real* a57, Real* a58, Real* a59, Real* a60, Real* a61, Real* a62, Real* a63,
            Real* a64, Real* a65, Real* a66, Real* a67, Int* a68, Int* a69, Int* a70, Int* a71, Int& a72, Int* a73,
            Int* a74, Int& ndec, Int* a76, Real* a77);

}  // namespace kdx
