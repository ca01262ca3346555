// The user liquid-liquid K routine (slot 2 of the flash library's table of linked routines) at
// one state of one stage, as every part of the three-phase column calls it.
#pragma once
#include "core/types.h"

namespace kdx {

struct UserKllCall {
  Real t = 0, p = 0;
  const Real *x1 = nullptr, *x2 = nullptr;  // the two liquids' mole fractions, n each
  Int n = 0;
  const Int* list = nullptr;  // the column's component list
  const Int* opts = nullptr;  // the property option sets (twelve words)
  Int msglev = 0, pctrl = 0, stage = 0;
  Int nipar = 0, nrpar = 0;  // the routine's integer and real parameters (KDXR_KDXKLL words 2 to 5)
  const Int* ipar = nullptr;
  const Real* rpar = nullptr;
};

// The routine's K-values x2/x1 into kll (n values, the real missing marker where it leaves none)
// and its basis (0 mole, 1 mass, 2 standard volume) into basis. False when the block links no
// routine; the caller judges the values.
bool user_kll_values(const UserKllCall& c, Real* kll, Int& basis);

}  // namespace kdx
