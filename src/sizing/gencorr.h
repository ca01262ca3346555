// The pages of the generalized transfer correlations that rate-based tray (packed) sections use,
// written after the last tray (packed) rating section.
#pragma once
#include "core/types.h"

namespace kdx {

void tray_correlation_summary(Int* intv, Int lintv, Real* realv);
void packing_correlation_summary(Int* intv, Int lintv, Real* realv);

}  // namespace kdx
