// The reaction arrays that the Newton solves of reacting columns write into the history at their
// deepest print level, under the solve's name.
#pragma once
#include "core/text.h"
#include "core/types.h"

namespace kdx {

// With NR (word 8 of UU_RDREA2) reactions: the reaction-block tables and each position's block,
// the stoichiometry ("STOIC", over the component list) and the reaction type codes; with
// rate-controlled reactions (word 7) their rate parameters ("POWEXP" the exponents) and the hold-up
// kinds and values of the ni positions. iw and rw are the integer and real views of the work area
// the positions of KDXR_RDREAC count from. Nothing without reactions.
void reaction_tables_dump(const Name8& name, const Int* iw, const Real* rw, Int ni, Int nc, const Int* complist);

}  // namespace kdx
