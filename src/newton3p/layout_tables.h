// The tables the layout's files read the column's records by: the column specifications' and the
// section families' words, and which design specifications have a row. Private to src/newton3p's
// layout files.
#pragma once
#include "core/types.h"

namespace kdx::rd3::walk {

inline bool bit0(Int v) { return (v & 1) != 0; }

// Column specifications in row order: KDXR_RDREA9 code word, KDXR_RDR3X6 count word,
// KDXR_RDEXT2 group word.
struct SpecRow { int code, count, group; };
inline constexpr SpecRow kSpec[9] = {{0, 0, 0}, {1, 6, 1}, {2, 7, 2}, {3, 8, 3}, {4, 9, 4}, {5, 10, 5}, {6, 11, 6},
                                     {28, 14, 23}, {29, 14, 24}};

// Section families: count word of KDXR_RDTPSR, INTV words of the flag and number lists,
// parameters, KDXR_RDEXT2 group word.
struct Family { int count, flag, number, params, group; };
inline constexpr Family kFam[5] = {{0, 0, 0, 0, 0}, {17, 516, 494, 3, 26}, {21, 639, 614, 7, 25}, {16, 483, 459, 4, 29},
                                   {20, 599, 588, 3, 28}};

inline bool ds_type_with_row(Int t) { return (t >= 1 && t <= 8) || (t >= 18 && t <= 29); }

}  // namespace kdx::rd3::walk
