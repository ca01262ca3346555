// The correlation library's hold-up of corrugated-sheet structured packings (holdup code 7 of
// the rate-based model): Suess and Spiegel's fit to the measured hold-ups of such packings
// (Chem. Eng. Process. 31 (1992) 119-124), valid below the loading point.
//
//   h [%] = c a^0.83 uL^x,  uL the liquid load in m3/(m2 h), a the specific area in m2/m3;
//   c = 0.0169, x = 0.37 below 40 m3/(m2 h); c = 0.0075, x = 0.59 from there (the two meet there).
//
// Their viscosity factor (muL/muW)^0.25 is taken at 1: the routine receives no viscosity, so it
// stands for liquids near water's viscosity. The liquid molecular weight is received and not
// read. No status: a specific area not positive or a load not finite gives NaN; a load of 0 or
// less gives no hold-up (0).
#pragma once
#include "core/types.h"

extern "C" {
// In: specific area, liquid load (m3 of liquid per m2 of column and hour), liquid molecular
// weight (not read). Out: the liquid hold-up in percent of the packed volume.
void MONTZ_HOLDUP(const kdx::Real* at, const kdx::Real* load, kdx::Real* hold, const kdx::Real* mwl);
// Its twin: the load is active, followed by its derivative array and leading dimension, and so
// is the hold-up; g_p_ directions. Values equal MONTZ_HOLDUP's.
void G_MONTZ_HOLDUP(kdx::Int& g_p_, kdx::Real& at, kdx::Real& load, kdx::Real* g_load, kdx::Int& ld_load,
                    kdx::Real& hold, kdx::Real* g_hold, kdx::Int& ld_hold, kdx::Real& mwl);
}
