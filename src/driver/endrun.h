// The final block status of a run, from the status that stands and the run's findings.
#pragma once
#include "core/types.h"

namespace kdx {

struct StatusFindings {
  Int tperr1 = 0, tperr2 = 0, tperr3 = 0;  // sizing findings (negative: a problem)
  Int kdxrc1_26 = 0;                       // a status a called routine left for the block
  bool reactions_or_efficiencies = false;
  bool heating_curves = false;             // INTV words 323, 344 or 925 non-zero
  bool load_streams = false;               // INTV word 964 non-zero
  Int stability = 0;                       // word 1 of KDXR_DL3ERR
  Int salt = 0;                            // word 2 of KDXR_DL3ERR
};

// The final status ladder: a called routine's status, the sizing findings, the heating-curve and
// load-stream warnings, then the stability and salt flags.
Int final_status(Int t, const StatusFindings& f);

}  // namespace kdx
