// Stream handling library: stream vectors in the data store.
//
// A material stream vector of NCOMP components holds, word by word:
//   1..NCOMP   component mole flows, kmol/s
//   NCOMP+1    total mole flow, kmol/s
//   NCOMP+2    temperature, K
//   NCOMP+3    pressure, N/m2
//   NCOMP+4    mass enthalpy, J/kg
//   NCOMP+5    vapour fraction (molar)
//   NCOMP+6    liquid fraction (molar)
//   NCOMP+7    mass entropy, J/kg-K
//   NCOMP+8    mass density, kg/m3
//   NCOMP+9    molecular weight, kg/kmol
// A heat stream holds its duty (J/s) in word 1 and its start and end temperatures in 2 and 3.
#pragma once
#include "src/core/types.h"

namespace kdx::shs {

enum Slot : int { TOTAL = 1, TEMP = 2, PRES = 3, HMASS = 4, VFRAC = 5, LFRAC = 6, SMASS = 7, RHO = 8, MW = 9 };
constexpr int kExtraWords = 9;
inline Int stream_length(Int ncomp) { return ncomp + kExtraWords; }
inline Int word(Int ncomp, Slot s) { return ncomp + s; }

// A new material or heat stream in the data store; returns its pointer word.
Int new_material_stream(Int ncomp);
Int new_heat_stream();

}  // namespace kdx::shs

extern "C" {
// Offset in DMS_PLEX of the first word of a stream's vector.
kdx::Int SHS_LOCATS(const kdx::Int* stream);
}
