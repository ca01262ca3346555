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
// ln K of the dissolution of a salt with stoichiometric row nu (NCOMP coefficients) at T. This
// engine holds no reaction data: ln K is the salt entry's real value (0 when none is given),
// the same at every temperature; option is not read.
void PPSTUB_KRXN2(const kdx::Int* propopt, const kdx::Real* T, const kdx::Real* nu, const kdx::Real* value,
                  const kdx::Int* option, kdx::Real* lnk);
// A composition over a component list (n entries, numbers in idx) spread into a stream vector of
// NCOMP amounts and the total; the other components are zero.
void SHS_CUNPK(const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx, kdx::Real* vec);
}
