// Per-component results the property monitor keeps from its last evaluations, read back by
// item and index with DMS_GTPRPS:
//   50, 56     ln phi of the liquid, vapour, by position on the last list
//   24         ln phi of the liquid of the last PPMON_FUGL call, by position
//   29, 280    ln gamma of the liquid, by position (unsymmetric for a Henry component of the record)
//   90         dK/dT of the last K-value call, by engine component number
//   93         dK_j/dx_k of the last K-value call (x_k alone changed), at IDX(j) + NCOMP (IDX(k) - 1),
//              kept when word 1 of PPSTUB_OLIDDX is 1
//   91, 92     partial molar enthalpy of the vapour, liquid, by engine component number, kept by
//              an enthalpy call when word 1 of PPSTUB_OLIDDX is 1
// An item or index that was never kept reads 0.
#pragma once
#include "core/types.h"

extern "C" {
kdx::Real DMS_GTPRPS(const kdx::Int* item, const kdx::Int* index);
}

namespace kdx::props::detail {
void keep_clear(int item);
void keep(int item, Int index, double value);
void keep_reset();   // forget everything (tests)
}  // namespace kdx::props::detail
