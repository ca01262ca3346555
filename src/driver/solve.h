// The solve dispatch of the run driver: which algorithm driver runs and which of its statuses the
// block tolerates.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

enum class SolveDriver { UDL03, UDL03Q, UDL03K, UDL03Z, UDL3ZR };

SolveDriver choose_driver(bool lnewtn, bool lnew3p, bool three_phase, Int ialg);
// A tolerated status lets the block go on; a severe one (-98..-1, not tolerated) fills the
// outlets and bypasses the rest of the calculation. Codes outside -98..-1 are never severe.
bool tolerated(SolveDriver d, Int s);
bool severe(SolveDriver d, Int s);

// Acid-gas stage bookkeeping: rated stages and their sections (a, b: two halves of n6 words),
// and the two acid-gas components' stage values kept between runs.
void AGSTGI(Int nstg, Int n6, bool cap, IVec intv, RVec realv, Int* a, Int* b);
void AGSAVE(Int mode, Int nstg, Int ncomp, const Int* list, Real* x, IVec intv);

}  // namespace kdx
