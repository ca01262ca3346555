// The efficiency library: Murphree vapour efficiencies of hydrogen sulphide and carbon dioxide on
// one tray or packed stage of an acid-gas column (docs/engine.md, "Efficiency library").
#pragma once
#include "core/record.h"
#include "core/types.h"

extern "C" {
// 24 arguments: stage number; the stage's property option set; NCOMP; NC; the column's
// component list; stage temperature (K) and pressure (N/m2); liquid and vapour mole fractions
// leaving the stage (NC each); liquid and vapour flows leaving (kmol/s); mole fractions and total
// flows of the liquid and vapour entering; a word; the section's integer record (20 words: word 1
// the section type, 1 packed, 2 trays) and real record (30 words: 11 weir height, 21 specific
// area, 23 packed height of one stage); two arrays; a word holding 1; a flag set to 1 by the
// caller; the pair (hydrogen sulphide, carbon dioxide), starting values in, efficiencies out;
// a status out (0 computed, 1 left as given: no liquid or vapour leaves the stage, or a property
// could not be evaluated).
void EFF_CALC(const kdx::Int* stage, const kdx::Int* opt, const kdx::Int* ncomp, const kdx::Int* nc,
              const kdx::Int* idx, const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Real* y,
              const kdx::Real* l, const kdx::Real* v, const kdx::Real* xin, const kdx::Real* yin,
              const kdx::Real* lin, const kdx::Real* vin, const kdx::Word* word, const kdx::Int* irec,
              const kdx::Real* rrec, const kdx::Real* arr1, const kdx::Real* arr2, const kdx::Int* one,
              kdx::Int* flag, kdx::Real* pair, kdx::Int* status);
}

namespace kdx::eff {
// The transfer units of the two films on one stage of the section (record words as above).
struct Films {
  Real ng = 0, nl = 0;
};
Films films(const Int* irec, const Real* rrec);
// Enhancement of the liquid film by the solvent's reaction.
inline constexpr Real kEnhanceH2S = 100.0, kEnhanceCO2 = 3.0;
// Murphree vapour efficiency of a component of stripping factor lambda = K V / L.
Real murphree(const Films& f, Real enhancement, Real lambda);
}  // namespace kdx::eff
