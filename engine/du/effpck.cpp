// DU_EFFPCK: the packing library's adjustment of the stage-by-component efficiency tables. A
// packed section that is sized or rated and updates the column's pressure profile turns its
// stages into theoretical stages of its packed height: an efficiency given on those stages is
// ignored (set to 1), and the caller defers the warning status that says so.
//   In: mode, three-phase flag, counts, INTV (PACK-SIZE count 493, stage lists 460/461, update
//   flags 483; PACK-RATE 525, 495/496, 516; the block's P-UPDATE, word 35), the tables.
//   Out: the tables on those stages; changed = 1 when an entry other than 1 was replaced.
//   Status: none. Kept state: none.
#include "engine/du/inieff.h"

#include <algorithm>

using kdx::Int;
using kdx::Real;

namespace {

struct PackedSentence {
  int count, first, last, update;
};
constexpr PackedSentence kPackedSentences[] = {{493, 460, 461, 483}, {525, 495, 496, 516}};
constexpr int kBlockPressureUpdate = 35;

Int word(const Int* intv, Int w) { return intv[w - 1]; }
Int entry(const Int* intv, Int list, Int j) { return intv[word(intv, list) + j - 2]; }

// A section updates the pressures by its own flag, or by the block's when it gives none.
bool updates(Int flag, Int block, Int imiss) { return flag == 1 || (flag == imiss && block == 1); }

}  // namespace

extern "C" void DU_EFFPCK(const Int* /*mode*/, const Int* three, const Int* nstg, const Int* ncl, const Int* intv,
                          const Int* imiss, Real* table1, Real* table2, Int* changed, const Int* /*level*/,
                          const Int* /*packed*/) {
  *changed = 0;
  if (!intv || !table1 || *nstg < 1 || *ncl < 1) return;
  const Int block = word(intv, kBlockPressureUpdate);
  for (const PackedSentence& s : kPackedSentences) {
    const Int n = word(intv, s.count);
    if (n == *imiss || n < 1 || word(intv, s.first) < 1 || word(intv, s.last) < 1 || word(intv, s.update) < 1) continue;
    for (Int k = 1; k <= n; ++k) {
      if (!updates(entry(intv, s.update, k), block, *imiss)) continue;
      const Int a = std::max<Int>(entry(intv, s.first, k), 1), b = std::min(entry(intv, s.last, k), *nstg);
      for (Int j = a; j <= b; ++j)
        for (Int c = 1; c <= *ncl; ++c) {
          const Int at = (j - 1) * *ncl + c - 1;
          for (Real* t : {table1, *three != 0 ? table2 : nullptr}) {
            if (!t || t[at] == 1.0) continue;
            t[at] = 1.0;
            *changed = 1;
          }
        }
    }
  }
}
