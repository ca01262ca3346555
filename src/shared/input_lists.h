// The block's input vectors read by name: the missing markers, whether a value is given, and the
// lists appended to INTV and REALV whose positions other words hold. One rule for an absent list,
// everywhere: its position is missing, below 1 or past the end of its vector. An entry of an absent
// list, or one past the end of the vector, reads as the missing marker; an absent list goes to a
// routine as a null address, or as an empty view.
#pragma once
#include "core/views.h"
#include "engine/dms/given.h"

namespace kdx::input {

Int imiss();   // integer missing marker (word 8 of DMS_GLOBAL)
Real rmiss();  // real missing marker (word 1 of DMS_RGLOB): a real below it is given
using dms::given;

// Position pos when it locates an entry of a vector of n entries, else 0.
inline Int inside(Int pos, Int n) { return pos >= 1 && pos <= n ? pos : 0; }
// The address of entry pos of v, null when pos is outside it (sections placed by a record word).
Int* at(IVec v, Int pos);
Real* at(RVec v, Int pos);

// Position of the list whose position INTV word w holds, 0 when the list is absent from the
// vector of n entries it belongs to.
Int position(IVec intv, Int w, Int n);
// Entry k of the INTV (REALV) list whose position INTV word w holds.
Int ientry(IVec intv, Int w, Int k);
Real rentry(IVec intv, RVec realv, Int w, Int k);
// The first n entries of that list, cut at the end of the vector; empty when absent.
IVec ilist(IVec intv, Int w, Int n);
RVec rlist(IVec intv, RVec realv, Int w, Int n);
// Its first entry's address, null when absent.
Int* iaddr(IVec intv, Int w);
Real* raddr(IVec intv, RVec realv, Int w);

}  // namespace kdx::input
