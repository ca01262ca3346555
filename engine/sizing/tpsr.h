// Sizing and rating library entries used by the column model's driver.
#pragma once
#include "core/types.h"

extern "C" {
// Checks the version of the packing database behind handle; the built-in tables have one version,
// so there is nothing to convert.
void TPSR_DBVER(const kdx::Int* mode, const kdx::Int* handle);
}

extern "C" {
// Tray and packing sizing and rating of the column's sections, 29 arguments (1 NSTG, 2 the stage
// pressures, 3-13 the section lists, 14 a stage list, 15-18 LINTV, INTV, LREALV, REALV, 19 real
// work, 21 the reboiler record, 23 the message level, 24 the status word out, 26-27 integer work,
// 28-29 two more lists). A block without tray or packing sections (INTV words 493, 525, 613, 659
// and 2484 all 0) has nothing to size: status 0. The tray and packing correlations are not part
// of this engine yet: with sections, the sizing findings say the calculations were skipped
// (TPSR_TPERR word 1 = -1) and the status is -1.
void TPSR_TPSAR(const kdx::Int* nstg, kdx::Word* a2, kdx::Word* a3, kdx::Word* a4, kdx::Word* a5, kdx::Word* a6,
                kdx::Word* a7, kdx::Word* a8, kdx::Word* a9, kdx::Word* a10, kdx::Word* a11, kdx::Word* a12,
                kdx::Word* a13, kdx::Word* a14, kdx::Word* a15, kdx::Word* a16, kdx::Word* a17, kdx::Word* a18,
                kdx::Word* a19, kdx::Word* a20, kdx::Word* a21, kdx::Word* a22, kdx::Word* a23, kdx::Int* status,
                kdx::Word* a25, kdx::Word* a26, kdx::Word* a27, kdx::Word* a28, kdx::Word* a29);
}
