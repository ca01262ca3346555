// Column-specification keyword table: values and bases of the column specifications by keyword.
#pragma once
#include <string_view>

#include "core/types.h"
#include "core/views.h"

namespace kdx {

// VALUES(17) and BASES(17) from the column specifications and matching design specifications.
void CSPTAB(IVec intv, RVec realv, Real* values, Int* bases);
// The value of keyword (blank padding ignored) on the given basis, else the default.
void SPCTYP(std::string_view keyword, Real deflt, Int basis, const Real* values, const Int* bases, Real& result);
void SETNMS(Real value, Int code, Real& target, Int& targetcode);

}  // namespace kdx
