// The guarded exponential of the numerical library and its derivative twin.
#pragma once
#include "core/types.h"

namespace kdx::numerics {
// Arguments beyond this magnitude are held at it: e^700 is still a finite double.
constexpr Real kDexpEdge = 700.0;
}  // namespace kdx::numerics

extern "C" {
// e to the power x; x beyond +-kDexpEdge is held at the edge (no overflow, no zero).
kdx::Real VT_DEXP(const kdx::Real* x);
// e to the power x as VT_DEXP, and the result's derivatives g_r(1..g_p) = e^x g_x(1..g_p)
// (zero where the argument is held at the edge: the held value does not move). ldg_x and ldg_r
// are the arrays' leading dimensions (at least g_p).
kdx::Real G_VT_DEXP(const kdx::Int* g_p, const kdx::Real* x, const kdx::Real* g_x, const kdx::Int* ldg_x,
                    kdx::Real* g_r, const kdx::Int* ldg_r);
}
