// Integer records of the chemistries, in the data store: where a chemistry keeps its location
// words. This engine models no electrolyte reactions; a chemistry's record is made on first
// request, its words zero, so that callers can move location words out of it and back.
#pragma once
#include "core/types.h"

namespace kdx::chemrec {
constexpr Int kWords = 8;
void reset();
}  // namespace kdx::chemrec

extern "C" {
// Base b and the positions of the record's words for chemistry id: word k of the record is
// data-store word b + pos[k-1] (five positions). b is 0 and the positions 0 for id 0.
void PPSTUB_CHMINF_INTLOC(const kdx::Int* id, kdx::Int* base, kdx::Int* pos5);
}

extern "C" {
// A composition over a component list (n entries, numbers in idx) spread into a stream vector of
// NCOMP amounts and the total; the other components are zero.
void SHS_CUNPK(const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx, kdx::Real* vec);
}
