// The column's arrays as the run driver hands them to the routines of other subsystems: INTV and
// REALV lists by their positions, and work arrays by the offsets the work records hold. A list
// whose position is missing or outside its vector, or a work array whose offset is not set, goes
// out as a null address: an absent list reads nothing.
#pragma once
#include "core/record.h"
#include "core/types.h"
#include "src/driver/run.h"

namespace kdx::args {

Int* iv(Run& r, Int pos);
Real* rv(Run& r, Int pos);
// The INTV (REALV) list whose position INTV word w holds.
Int* ilist(Run& r, Int w);
Real* rlist(Run& r, Int w);
// The INTV (REALV) list whose position is word k of KDXR_RDINDX.
Int* I(Run& r, int k);
Real* R(Run& r, int k);
// WKAREA1 (integer) and WKAREA2 (real) from offset off on.
Int* W1at(Run& r, Int off);
Real* W2at(Run& r, Int off);
template <int N>
Int* W1(Run& r, const Record<N>& rec, int k) { return W1at(r, rec.i(k)); }
template <int N>
Real* W2(Run& r, const Record<N>& rec, int k) { return W2at(r, rec.i(k)); }
// Data-store word off, null when off is not set.
Word* plex_at(Int off);

}  // namespace kdx::args
