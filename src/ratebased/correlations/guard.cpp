// fail, directions_ok, positive: the failure path shared by the transfer correlations.
//
// In:     the routine's name and what went wrong.
// Out:    message 2901 at level 2 through the block's message level; VT_CORERR word 27 decreased.
// Status: the count in VT_CORERR word 27 (negative after a failure).
// Kept:   none.
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/dual.h"
#include "src/ratebased/correlations/guard.h"
#include "src/records/records.h"
#include "src/shared/message.h"

namespace kdx::corr {

// The reason is written whole, over as many lines as it needs.
void fail(std::string_view routine, const std::string& what) {
  VT_CORERR.i(corerr::FAILED) -= 1;
  message(name8(routine), 2, 2901, block_level(), indented_lines(what));
}

bool directions_ok(Int p, std::string_view routine) {
  if (p <= ad::kMaxDirs) return true;
  fail(routine, "MORE THAN 100 DERIVATIVE DIRECTIONS WERE REQUESTED (" + fmt::I(p, 0) + ").");
  return false;
}

bool positive(Real v, std::string_view routine, std::string_view what) {
  if (std::isfinite(v) && v > 0.0) return true;
  fail(routine, "THE " + std::string(what) + " IS NOT POSITIVE; NO TRANSFER COEFFICIENT.");
  return false;
}

std::string no_raschig_constants(std::string_view name, std::string_view quantity) {
  return "THE " + std::string(name) + " " + std::string(quantity) +
         " CORRELATION NEEDS THE BILLET-SCHULTES LOADING, FLOODING AND HOLDUP CONSTANTS (CS, CFL, CH), "
         "WHICH NEITHER THE SECTION (CS, CFL, CH) NOR THE DATABANK CARRIES FOR THIS PACKING; GIVE THEM OR "
         "CHOOSE ANOTHER CORRELATION.";
}

}  // namespace kdx::corr
