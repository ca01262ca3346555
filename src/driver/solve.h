// The solve dispatch of the run driver: which algorithm driver runs and which of its statuses the
// block tolerates.
#pragma once
#include "core/types.h"

namespace kdx {

enum class SolveDriver { UDL03, UDL03Q, UDL03K, UDL03Z, UDL3ZR };

SolveDriver choose_driver(bool lnewtn, bool lnew3p, bool three_phase, Int ialg);
// A tolerated status lets the block go on; a severe one (-98..-1, not tolerated) fills the
// outlets and bypasses the rest of the calculation. Codes outside -98..-1 are never severe.
bool tolerated(SolveDriver d, Int s);
bool severe(SolveDriver d, Int s);

}  // namespace kdx
