// Stream scaling of the unit-operation utility library.
#pragma once
#include "core/types.h"

extern "C" {
// Multiplies a stream by factor: a material stream's component flows and total flow (words the
// missing marker holds stay missing), a heat stream's duty. Its state words do not change.
void UU_SMULT(const kdx::Int* stream, const kdx::Real* factor);
}
