// Property base library: ideal-gas properties, the per-phase enthalpy records that the phase
// property calls leave behind, and the flash globals.
#pragma once
#include "core/record.h"

extern "C" {

// Left by every liquid (PPBASE_SPLIQ, PPBASE_MPLIQ) or vapour (PPBASE_SPVAP, PPBASE_MPVAP)
// enthalpy evaluation of the property monitor: SP* word 1 the enthalpy departure from the ideal
// gas (J/kmol), word 2 its temperature slope; MP* word 1 the mixture enthalpy, word 2 its slope.
extern kdx::Record<4> PPBASE_SPLIQ;
extern kdx::Record<4> PPBASE_MPLIQ;
extern kdx::Record<4> PPBASE_SPVAP;
extern kdx::Record<4> PPBASE_MPVAP;
// Flash globals: word 7 the largest exponent, word 8 the floor of a ratio before its logarithm,
// word 10 the smallest slope that allows a Newton step.
extern kdx::Record<20> PPBASE_XFLSHZ;

// Control records that callers set or read: PPBASE_IREFGL word 5 (stream reference-state values
// to be placed again), PPBASE_TABENT word 1, PPBASE_PPFLAG word 1.
extern kdx::Record<8> PPBASE_IREFGL;
extern kdx::Record<4> PPBASE_TABENT;
extern kdx::Record<4> PPBASE_PPFLAG;

// Ideal-gas properties, 25 arguments: 1 T, 2 composition y (N), 3 N, 4 IDX, 5 and 6 control
// words (passed through), 7-9 request codes of the per-component enthalpy, entropy and Gibbs
// energy, 10-12 request codes of the mixture's; 13-15 the per-component values (N each), 16-18
// their temperature derivatives (N each), 19-21 the mixture values, 22-24 their derivatives,
// 25 status. Enthalpies J/kmol with the heats of formation at 298.15 K; entropies J/kmol-K at
// 101325 N/m2, the mixture's with the ideal mixing term. Without a loaded mixture the
// per-component heat capacity and heat of formation come from the data-store vectors that words
// 7 and 8 of DMS_IPOFF1 locate (4R and 0 when a word is 0).
// (Request codes and the outputs that are not per-component enthalpies are declared as words.)
void PPBASE_IDLGAS(const kdx::Real* t, const kdx::Real* y, const kdx::Int* n, const kdx::Int* idx,
                   const kdx::Int* kw1, const kdx::Int* kw2, const kdx::Int* kpure, kdx::Word* a8,
                   kdx::Word* a9, const kdx::Int* kmix, kdx::Word* a11, kdx::Word* a12, kdx::Real* hpure,
                   kdx::Word* a14, kdx::Word* a15, kdx::Word* a16, kdx::Word* a17, kdx::Word* a18,
                   kdx::Real* hmix, kdx::Word* a20, kdx::Word* a21, kdx::Word* a22, kdx::Word* a23,
                   kdx::Word* a24, kdx::Int* status);
}
