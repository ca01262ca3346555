// The user sizing routine of a column segment: a routine of the user's own that the input names
// (USER-ROUTINES.SIZING, docs/input.md) and the host links in the block's dynamic-link table.
#pragma once
#include "core/types.h"

namespace kdx::umod {
// The dynamic-link slot of the user sizing routine (after the locating word of FLSH_DYNLNK).
inline constexpr Int kUserSizingSlot = 3;
// The references the user sizing routine reads.
inline constexpr int kUserSizingArgs = 37;
}  // namespace kdx::umod

extern "C" {
// Calls the block's user sizing routine for the segment from stage *f to *e with these 37
// references, in this order; the routine writes what it sizes into the segment's block of the
// size-results vector (sizev). Nothing is called when the block links no such routine. The
// arrays a column does not hold arrive as null addresses.
void UMOD_UDLSZ3(kdx::Int* nstg, kdx::Int* nctot, kdx::Word* dims, kdx::Int* nmati, kdx::Int* comps,
                 kdx::Real* rwork4, kdx::Real* rwork5, kdx::Int* iwork1, kdx::Int* iwork2, kdx::Real* rwork3,
                 kdx::Real* rwork8, kdx::Real* rwork7, kdx::Int* iwork6, kdx::Int* rpath, kdx::Real* l,
                 kdx::Real* l1, kdx::Real* l2, kdx::Real* v, kdx::Real* ldraw, kdx::Real* l1draw,
                 kdx::Real* l2draw, kdx::Real* vdraw, kdx::Real* x, kdx::Real* x1, kdx::Real* x2, kdx::Real* y,
                 kdx::Real* t, kdx::Real* p, kdx::Int* intv, kdx::Int* zero, kdx::Int* propwords,
                 kdx::Word* nbop, kdx::Int* key, kdx::Int* option, kdx::Int* f, kdx::Int* e, kdx::Real* sizev);
}
