// User model library: the hooks a site's own column routines would fill.
#pragma once
#include "core/types.h"

extern "C" {
// User initialisation of the convergence defaults (REALV words 1, 2, 3, 23 from the
// initialisation option IINIT). This engine has no user models: nothing is written, so the
// input check's own defaults stand.
void UMOD_ZUDL3U(kdx::Real* realv, kdx::Int* iinit);
}
