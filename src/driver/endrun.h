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

// The pumparound-return check for a pumparound drawing phase p (1: vapour). Its return is
// flashed when its given return words (r68, r39, r40, r72: entries of the REALV lists at the input
// positions 68, 39, 40, 72) and the draw stage's profile values (s8, s9: temperature and
// pressure) say it may carry the other phase; a flash whose vapour fraction shows that phase
// gives the message.
struct ReturnWords {
  Real r68 = 0, r39 = 0, r40 = 0, r72 = 0, s8 = 0, s9 = 0;
};
bool return_flash_needed(Int p, const ReturnWords& w, Real missing);
bool return_phase_found(Int p, Real vf);
// The return's two flash specifications are its temperature and pressure.
constexpr Int kReturnFlashKind = 2;

// The final status ladder: a called routine's status, the sizing findings, the heating-curve and
// load-stream warnings, then the stability and salt flags.
Int final_status(Int t, const StatusFindings& f);

}  // namespace kdx
