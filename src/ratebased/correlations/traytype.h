// The tray types the built-in tray correlations describe, as the rate-based input check holds
// them: Hughmark's liquid side for bubble caps; Scheffe and Weiland's mass transfer for valve
// trays (and custom decks) and their area for any deck but a sieve tray; Chan and Fair's,
// Zuiderweg's and Chen and Chuang's mass transfer, Zuiderweg's area and the Zuiderweg and
// Stichlmair (1978) holdups for sieve trays. The check only warns of a mismatch; a correlation
// run on a tray it was not fitted to gives numbers for trays that are not in the column, so the
// stage fails by name instead.
#pragma once
#include <string>

#include "core/types.h"

namespace kdx::corr {

enum class TrayCode { kMassTransfer, kArea, kHoldup };

// The deck a rating tray type names (1 bubble caps, 2 sieve, 3 to 5 valves, 10 custom).
inline std::string tray_deck(Int t) {
  if (t == 1) return "BUBBLE-CAP";
  if (t == 2) return "SIEVE";
  if (t >= 3 && t <= 5) return "VALVE";
  if (t == 10) return "CUSTOM";
  return "UNKNOWN";
}

// Empty when built-in code `code` of kind `what` describes trays of type t; else the reason,
// naming the input key, the code's trays and the section's.
inline std::string tray_mismatch(TrayCode what, Int code, Int t) {
  const auto why = [&](const char* key, const char* name, const char* made_for) {
    return std::string("\"") + key + "=" + name + "\" IS MADE FOR " + made_for + "; THE SECTION HAS " +
           tray_deck(t) + " TRAYS.";
  };
  switch (what) {
    case TrayCode::kMassTransfer:
      if (code == 2 && t != 1) return why("MTRFC-CORR", "HUGHMARK-71", "BUBBLE-CAP TRAYS");
      if (code == 11 && (t == 1 || t == 2)) return why("MTRFC-CORR", "SCHEFFE-87", "VALVE TRAYS");
      if (code == 21 && t != 2) return why("MTRFC-CORR", "CHAN-FAIR-84", "SIEVE TRAYS");
      if (code == 22 && t != 2) return why("MTRFC-CORR", "ZUIDERWEG-82", "SIEVE TRAYS");
      if (code == 23 && t != 2) return why("MTRFC-CORR", "CHENCHUANG93", "SIEVE TRAYS");
      return {};
    case TrayCode::kArea:
      if (code == 1 && t == 2) return "\"INTFA-CORR=SCHEFFE-87\" IS NOT MADE FOR SIEVE TRAYS.";
      if (code == 2 && t != 2) return why("INTFA-CORR", "ZUIDERWEG-82", "SIEVE TRAYS");
      return {};
    case TrayCode::kHoldup:
      if (code == 2 && t != 2) return why("HOLDUP-CORR", "ZUIDERWEG-82", "SIEVE TRAYS");
      if (code == 3 && t != 2) return why("HOLDUP-CORR", "STICHLMAIR78", "SIEVE TRAYS");
      return {};
  }
  return {};
}

}  // namespace kdx::corr
