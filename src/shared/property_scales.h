// Working scales of the property specifications, shared by the Newton paths.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// The scale of a property specification in use: the given one; a missing, zero or non-finite one
// becomes max(1, |target|). The working copy (property_scales) takes each scale once per solve,
// when first asked. It sits beside the input, which stays as the user gave it, and holds until the
// next solve starts, so that a target that is itself an unknown keeps one scale while it moves (its
// unknown is t over the scale).
RVec property_scales(RVec given, RVec target);
void start_property_scales();
Real property_scale(Real given, Real target, Real missing);

}  // namespace kdx
