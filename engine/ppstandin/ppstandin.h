// Interim entries of the property base and property utility libraries that the column model's
// shared helpers call. They are weak definitions: the property system (engine/props) defines
// the same names, and its definitions replace these at link time without any change here.
//
// Ideal-gas model of the interim entries: h_i(T) = Hf_i + Cp_i (T - Tref), Tref the reference
// temperature in word 2 of PPUTL_PPGLOB (298.15 K). Cp_i (J/kmol-K) comes from the per-component
// vector that word 7 of DMS_IPOFF1 locates, or is 4R (rigid non-linear molecule) when that word
// is 0; Hf_i (J/kmol, the ideal-gas enthalpy of formation) from the vector of word 8, or 0.
#pragma once
#include "src/core/record.h"

extern "C" {

// Property utility globals: word 2 the reference temperature (K), word 3 the gas constant
// (J/kmol-K).
extern kdx::Record<20> PPUTL_PPGLOB;
// Flash globals of the property base library: word 7 the largest exponent, word 8 the floor of
// a ratio before its logarithm, word 10 the smallest slope that allows a Newton step.
extern kdx::Record<20> PPBASE_XFLSHZ;

// Average molecular weight and average standard liquid molar volume of composition X over the
// component list IDX (simulation component numbers): sum x*value / sum x, 0 for an empty sum.
kdx::Real PPUTL_AVEMW(const kdx::Int* n, const kdx::Int* idx, const kdx::Real* x);
kdx::Real PPUTL_AVEVL(const kdx::Int* n, const kdx::Int* idx, const kdx::Real* x);

// Ideal-gas properties, 25 arguments. Read: 1 temperature, 2 mole fractions, 3 count N, 4 the
// component list, 5 and 6 property control words, 7 request of the per-component enthalpies,
// 10 request of the mixture enthalpy. Written: 13 the N pure-component ideal-gas molar
// enthalpies (J/kmol) when asked, 19 the mixture's when asked, 25 status (0). The other
// arguments are requests this routine leaves alone.
void PPBASE_IDLGAS(const kdx::Real* t, const kdx::Real* y, const kdx::Int* n, const kdx::Int* idx,
                   const kdx::Int* kw1, const kdx::Int* kw2, const kdx::Int* kpure, kdx::Word* a8,
                   kdx::Word* a9, const kdx::Int* kmix, kdx::Word* a11, kdx::Word* a12, kdx::Real* hpure,
                   kdx::Word* a14, kdx::Word* a15, kdx::Word* a16, kdx::Word* a17, kdx::Word* a18,
                   kdx::Real* hmix, kdx::Word* a20, kdx::Word* a21, kdx::Word* a22, kdx::Word* a23,
                   kdx::Word* a24, kdx::Int* status);
}

extern "C" {
// Reference-state switches of the property base library: word 5 non-zero when the streams'
// reference-state values are to be placed again.
extern kdx::Record<8> PPBASE_IREFGL;
}
