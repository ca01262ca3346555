// User velocity routine of a column: a site's own routine that reads the stage hydraulics the
// report just printed.
#pragma once
#include "core/types.h"

extern "C" {
// NSTG, two stage hydraulic profiles (the REALV lists at INTV words 1064 and 1057), two scratch
// vectors of NSTG words (liquid and vapour flows). This engine has no user models: nothing is
// read or written.
void UMOD_KOLVEL(const kdx::Int* nstg, const kdx::Real* a1064, const kdx::Real* a1057, kdx::Real* liquid,
                 kdx::Real* vapour);
}
