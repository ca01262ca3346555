// VT_CHKBS: base stages of the rate-based sections. The ranges that update the pressure profile
// and the rate-based ranges are joined into common sections (maximal groups of overlapping
// ranges); a base stage must lie inside the common section of its rate-based section, and a
// common section may hold only one.
//
// In:     the two range lists (counts n1, n2; first and last stages; the rate-based ranges' section
//         numbers, kinds and base stages) and the capacity nmax of every list.
// Out:    the common sections (clo, chi; their number nc) and the base-stage count of each (nbase,
//         added to); level-2 messages 1001, 1002, 2001, 2002.
// Status: none.
// Kept:   none.
#include <algorithm>
#include <string>

#include "core/format.h"
#include "src/entries/entries.h"
#include "src/entries/zudl03.h"

namespace kdx {
namespace {

bool overlap(Int a1, Int b1, Int a2, Int b2) {
  const Int no = 0;
  Int lo = 0, hi = 0;
  return VTOVLP(&a1, &b1, &a2, &b2, &no, &lo, &hi);
}

void chkbs_report(Int number, Int kind, Int id) {
  const std::string k = kind == 1 ? "PACK-RATE" : "TRAY-RATE";
  const std::string tail = "(\"" + k + "\" SECTION: " + fmt::I(id, 12) + ")";
  if (number < 2000)
    zudl03::issue("VT_CHKBS", 2, number + (kind == 1 ? 0 : 1),
                  {zudl03::line("SPECIFIED BASE-STAGE MUST BE WITHIN THE COMMON SECTION"),
                   zudl03::line("TO WHICH THIS " + k + " SECTION BELONGS. "), zudl03::line(tail)});
  else
    zudl03::issue("VT_CHKBS", 2, number + (kind == 1 ? 0 : 1),
                  {zudl03::line("THERE ARE MORE THAN ONE BASE-STAGE SPECIFICATIONS"),
                   zudl03::line("IN THE COMMON SECTION TO WHICH THIS " + k + " SECTION"), zudl03::line("BELONGS. " + tail)});
}

}  // namespace

void VT_CHKBS(const Int* n1, const Int* n2, Int* nc, const Int* lo1, const Int* hi1, const Int* lo2, const Int* hi2,
              Int* clo, Int* chi, const Int* ids, const Int* kinds, const Int* bases, Int* nbase, const Int* nmax) {
  // Positions 1 to nmax - 1 of the common-section list are used; a count that would pass them
  // stops there, so no section is read that was never written.
  const Int room = std::max<Int>(*nmax - 1, 0);
  // 1. The pressure-update ranges start the list.
  Int t = std::min(std::max<Int>(*n1, 0), room);
  for (Int k = 0; k < t; ++k) {
    clo[k] = lo1[k];
    chi[k] = hi1[k];
  }
  // 2. Each rate-based range widens the first section it overlaps, or starts a new one.
  for (Int l = 0; l < *n2 && l + 1 < *nmax; ++l) {
    Int m = 0;
    while (m < t && !overlap(clo[m], chi[m], lo2[l], hi2[l])) ++m;
    if (m < t) {
      clo[m] = std::min(clo[m], lo2[l]);
      chi[m] = std::max(chi[m], hi2[l]);
    } else if (t < room) {
      clo[t] = lo2[l];
      chi[t] = hi2[l];
      ++t;
    }
  }
  // 3. Overlapping sections merge until none overlaps.
  for (bool merged = true; merged && t > 0;) {
    merged = false;
    for (Int k = 0; k < t && !merged; ++k)
      for (Int j = k + 1; j < t && !merged; ++j) {
        if (!overlap(clo[k], chi[k], clo[j], chi[j])) continue;
        clo[k] = std::min(clo[k], clo[j]);
        chi[k] = std::max(chi[k], chi[j]);
        std::copy(clo + j + 1, clo + t, clo + j);
        std::copy(chi + j + 1, chi + t, chi + j);
        --t;
        merged = true;
      }
  }
  *nc = t;
  // 4. Base stages per common section.
  for (Int u = 0; u < *n2 && u + 1 < *nmax; ++u) {
    if (bases[u] <= 0) continue;
    for (Int i = 0; i < t; ++i)
      if (overlap(clo[i], chi[i], lo2[u], hi2[u])) {
        ++nbase[i];
        break;
      }
  }
  // 5. Each base stage against its common section.
  for (Int v = 0; v < *n2 && v + 1 < *nmax; ++v) {
    if (bases[v] <= 0) continue;
    Int l = 0;
    while (l < t && !(clo[l] <= lo2[v] && lo2[v] <= chi[l])) ++l;
    if (l == t) continue;
    if (bases[v] < clo[l] || bases[v] > chi[l]) chkbs_report(1001, kinds[v], ids[v]);
    if (nbase[l] > 1) chkbs_report(2001, kinds[v], ids[v]);
  }
}

}  // namespace kdx
