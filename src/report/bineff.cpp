// BINEFF: the warning that a binary column is given component Murphree efficiencies that
// differ by more than 0.1 on a stage.
//   In: INTV (word 1 the stage count), NCL, the three-phase flag (bit 0), the two-phase or
//   liquid-1 table and the liquid-2 table (NCL x NSTG). Out: at most one level-3 message.
//   Status: none. Kept state: none.
#include "src/report/report.h"

#include <algorithm>
#include <cmath>

#include "engine/uu/uu.h"
#include "src/shared/message.h"

namespace kdx {

namespace {

// Efficiencies are input as decimals: a spread of 0.1 written as 0.8 and 0.7 is 0.1 and does
// not warn, although its binary difference lies a rounding above it.
constexpr Real kSpread = 0.1 + 1e-12;

bool spread_above(const Real* table, Int nstg) {
  if (table == nullptr) return false;
  for (Int j = 1; j <= nstg; ++j) {
    const Real a = table[2 * (j - 1)], b = table[2 * (j - 1) + 1];
    if (std::fabs(a - b) > kSpread) return true;
  }
  return false;
}

}  // namespace

void BINEFF(Int* intv, Int ncl, Int three_phase, Real* refftb, Real* refft2) {
  // 1. Binary columns only.
  if (ncl != 2 || intv == nullptr) return;
  const Int nstg = intv[0];
  // 2-3. The first table with a stage above the spread; the liquid-2 table in three phases.
  const bool warn = spread_above(refftb, nstg) || ((three_phase & 1) != 0 && spread_above(refft2, nstg));
  if (!warn) return;
  // 4. One warning.
  message(name8("BINEFF"), 3, 1, UU_KDXRC1.i(uurc1::LEVEL),
          {"      Specified component Murphree efficiencies differ by more than 0.1.",
           "      For binary systems, it is recommended that component Murphree",
           "      efficiencies be equal or that values be based on calibration with plant",
           "      operating data to avoid unrealistic results.", "",
           "      As an alternative you can specify stage efficiency or use a rate-based",
           "      distillation model."});
}

}  // namespace kdx
