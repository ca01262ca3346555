// VT_DISCR: the extra discretisation points listed for one film of a rate-based section. The
// points lie strictly inside the film (0, 1), rise strictly, keep 1e-14 from each other and from
// the film's faces, and their number matches the film's point count.
//
// In:     kind (1 PACK-RATE, 2 TRAY-RATE), the section number, phase (1 vapour film, 2 liquid
//         film), the point count, the descriptor (number of listed points, their position) and
//         the first listed point.
// Out:    level-2 messages 1011-1022 (number), 2011-2022 (order), 3011-3022 (spacing).
// Status: none.
// Kept:   none.
#include <cmath>
#include <string>

#include "core/format.h"
#include "src/entries/entries.h"
#include "src/entries/zudl03.h"

namespace kdx {

void VT_DISCR(const Int* kind, const Int* id, const Int* phase, const Int* np, const Int* descriptor,
              const Real* points) {
  const Int n = descriptor[0];
  // 1. Nothing listed: the points follow from the count.
  if (n == 0) return;
  // 2. The listed points, those given, in order.
  bool spacing = false, order = false;
  Int g = 0;
  Real prev = 0.0;
  for (Int i = 0; i < n; ++i) {
    const Real x = points[i];
    if (!zudl03::given(x)) continue;
    if (std::fabs(x - prev) < 1e-14 || 1.0 - x < 1e-14) spacing = true;
    if (x <= prev) order = true;
    ++g;
    prev = x;
  }
  const bool vapour = *phase == 1;
  const std::string film = vapour ? "V" : "L";
  const std::string tail = std::string("(\"") + (*kind == 1 ? "PACK-RATE" : "TRAY-RATE") + "\" SECTION: " +
                           fmt::I(*id, 12) + ")";
  const Int code = 10 * (*kind == 1 ? 1 : 2) + (vapour ? 1 : 2);
  auto say = [&](Int base, const std::string& a, const std::string& b) {
    zudl03::issue("VT_DISCR", 2, base + code, {zudl03::line(a), zudl03::line(b), zudl03::line(tail)});
  };
  // 3. to 5.
  if (!(n == *np && g == n))
    say(1000, "THE NUMBER OF SPECIFIED DATA POINTS FOR " + film + "DISCPT MUST MATCH",
        "THE VALUE OF N" + film + "POINTS IF SOME POINTS ARE SPECIFIED.");
  if (order)
    say(2000, std::string("ADDITION DISCRITIZATION POINTS FOR ") + (vapour ? "VAPOR" : "LIQUID") + " FILM MUST BE",
        "IN MONOTONICALLY INCREASING ORDER.");
  if (spacing)
    say(3000, "THE DIFFERENCE BETWEEN TWO ADJACENT DISCRITIZATION POINTS",
        std::string("FOR ") + (vapour ? "VAPOR" : "LIQUID") + " FILM MUST BE AT LEAST 1.0E-14.");
}

}  // namespace kdx
