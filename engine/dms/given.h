// Whether an input value is given, against the missing markers of the engine's global records
// (DMS_RGLOB word 1, DMS_GLOBAL word 8; their start-up values are kRealMissing and kIntMissing).
// One test a meaning, for the engine and the model alike (it reads exported records only); the
// forms taking the marker serve routines that hold their own copy of it.
#pragma once
#include <cmath>

#include "engine/dms/dms.h"

namespace kdx::dms {

// A real below the marker is given: the marker, anything above it and NaN are not.
constexpr bool below_marker(Real v, Real marker) { return v < marker; }
// The marker or above it: not given (NaN is neither this nor given, unlike !below_marker).
constexpr bool marker_or_above(Real v, Real marker) { return v >= marker; }
// Neither marker: a real between minus the marker and the marker (NaN and infinities are not).
constexpr bool within_markers(Real v, Real marker) { return v < marker && v > -marker; }
// Beyond a marker in magnitude: not given either way (NaN is neither this nor given).
inline bool beyond_markers(Real v, Real marker) { return std::fabs(v) >= marker; }
// Anything but the marker itself (a value above it, or NaN, counts as given).
constexpr bool not_marker(Real v, Real marker) { return v != marker; }
constexpr bool not_marker(Int v, Int marker) { return v != marker; }
// The marker itself: a word left as the input translation found it.
constexpr bool is_marker(Real v, Real marker) { return v == marker; }
constexpr bool is_marker(Int v, Int marker) { return v == marker; }
// A position (an INTV word locating a list, a data-store pointer): given, and 1 or more.
constexpr bool position_given(Int p, Int marker) { return p >= 1 && p != marker; }
// A count: given, and 0 or more.
constexpr bool count_given(Int n, Int marker) { return n >= 0 && n != marker; }
// Given and positive: a size, a rate or a scale that 0 (or less) leaves to its default.
constexpr bool positive_below_marker(Real v, Real marker) { return v > 0.0 && v < marker; }
// Given and above a floor: a flow, a fraction or a K-value that the floor tells from none at all.
constexpr bool above_floor_below_marker(Real v, Real floor, Real marker) { return v > floor && v < marker; }

// The engine's one test: a real below the real marker; an integer other than the integer marker.
inline bool given(Real v) { return below_marker(v, DMS_RGLOB.r(dmsw::RMISS)); }
inline bool given(Int v) { return v != DMS_GLOBAL.i(dmsw::IMISS); }
// Given and finite: minus infinity is not a value either.
inline bool given_finite(Real v) { return std::isfinite(v) && given(v); }
// Given in magnitude: below the marker and above minus the marker.
inline bool given_within(Real v) { return within_markers(v, DMS_RGLOB.r(dmsw::RMISS)); }
// A list's position, against the integer marker.
inline bool given_position(Int p) { return position_given(p, DMS_GLOBAL.i(dmsw::IMISS)); }
// Given and positive (a size or a time that 0 leaves to its default).
inline bool given_positive(Real v) { return positive_below_marker(v, DMS_RGLOB.r(dmsw::RMISS)); }

}  // namespace kdx::dms
