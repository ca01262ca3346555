// What a transfer correlation does when it cannot give a result: a message, a count in
// VT_CORERR and NaN outputs, so that the rate-based solve fails instead of converging on a
// stale or invented number. The correlations run inside the solver's evaluations and have no
// status argument of their own; the count is the status their callers read.
#pragma once
#include <string>
#include <string_view>

#include "core/types.h"

namespace kdx::corr {

// Issues message 2901 of `routine` with `what` and counts the failure (VT_CORERR word 27).
void fail(std::string_view routine, const std::string& what);
// False (after fail) when a twin is asked for more directions than it carries.
bool directions_ok(Int p, std::string_view routine);
// False (after fail) when a quantity the correlation divides by or takes a root of is not a
// positive finite number: zero column area, void fraction, viscosity, density, ...
bool positive(Real v, std::string_view routine, std::string_view what);
// Why a Raschig form (RASCHIG, BILLET-99) gives nothing: besides CL and CV it
// rests on the packing's loading, flooding and holdup constants, which the section gives (CS,
// CFL, CH) or the databank holds for a few packings.
std::string no_raschig_constants(std::string_view name, std::string_view quantity);

// Arguments a routine's list carries for its callers but this routine does not read.
template <class... T>
inline void unused(const T&...) {}

}  // namespace kdx::corr
