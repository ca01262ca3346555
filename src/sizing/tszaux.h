// Tray sizing and rating reports: the values a sizing record holds, taken over into the
// report's working variables.
#pragma once
#include "core/types.h"

namespace kdx {

// K an integer record, R a real record; the third argument is not read. A value the record does
// not hold leaves its variable as it was.
void TSZAUX(const Int* k, const Real* r, const void* unused, Int& i1, Real& o1, Real& o2, Real& o3, Real& o4, Real& o5, Real& o6, Real& o7, Real& o8, Real& o9, Real& o10, Real& o11, Real& o12, Real& o13, Real& o14, Real& o15, Real& o16, Real& o17, Real& o18, Real& o19, Real& o20, Real& o21, Real& o22, Real& o23, Real& o24, Real& o25);

}  // namespace kdx
