// DU_PRT2RF: the report block of one reaction or chemistry paragraph a column uses.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

extern "C" {
// Arguments: the paragraph's pointer word (negative: a chemistry), the column's total reaction
// count, the component count of reaction reports, a real work vector, an integer work vector, the
// column component list, the wide-report flag, the integer and real work areas, the phase count
// (the work vectors, areas, flag and counts are not read). A reactions paragraph prints its
// reactions, then its salts and dissociations: number, type, phase and the stoichiometry over the
// components; a chemistry (a property method's, not a paragraph) prints its pointer alone.
void DU_PRT2RF(const kdx::Int* pointer, const kdx::Int* nreac, const kdx::Int* ncomp, kdx::Real* rwork,
               kdx::Int* iwork, const kdx::Int* idxcl, const kdx::Int* wide, kdx::Word* wk1, kdx::Word* wk2,
               const kdx::Int* nphase);
}

namespace kdx::du {
// The lines DU_PRT2RF writes for the paragraph record at data-store offset b.
std::vector<std::string> paragraph_lines(Int b);
}
