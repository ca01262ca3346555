// DU_TPSIZE: the sized and rated tray and packed sections handed to the engine with the column's
// sizing data: each section's kind, number, stages, diameter, largest approach to flooding,
// pressure drop and packed height, read from the section result lists the sizing and rating
// library left in the block's vectors.
// Inputs: the run driver's 28 arguments (engine/du/du.h). Output: the records after the words
// used so far, and the new count of words used. Status: none; a value the library left out is
// the missing marker. Kept state: none.
#include "engine/dms/dms.h"
#include "engine/du/du.h"

using kdx::Int;
using kdx::Real;

namespace {

// One kind of section: its count word, its number, first- and last-stage lists in INTV, and the
// REALV result lists of its diameter, flooding, pressure drop and height (0: none).
struct TpsizeKind {
  Int kind, count, number, first, last, diameter, flooding, dp, height;
};

constexpr TpsizeKind kTpsizeKinds[] = {
    {1, 613, 588, 589, 590, 661, 0, 0, 0},
    {2, 659, 614, 615, 616, 1495, 680, 681, 0},
    {3, 493, 459, 460, 461, 527, 528, 529, 531},
    {4, 525, 494, 495, 496, 1484, 536, 537, 539},
};

struct TpsizeVectors {
  const Int* intv;
  Int lintv;
  const Real* realv;
  Int lrealv;
  Int imiss;
  Real rmiss;

  Int word(Int k) const { return k >= 1 && k <= lintv ? intv[k - 1] : imiss; }
  // Entry i of the INTV list whose position INTV word k holds.
  Int ilist(Int k, Int i) const {
    const Int pos = word(k);
    return pos == imiss || pos < 1 ? imiss : word(pos + i - 1);
  }
  // Entry i of the REALV list whose position INTV word k holds.
  Real rlist(Int k, Int i) const {
    const Int pos = k == 0 ? imiss : word(k);
    if (pos == imiss || pos < 1 || pos + i - 1 > lrealv) return rmiss;
    return realv[pos + i - 2];
  }
};

}  // namespace

extern "C" void DU_TPSIZE(const Int*, const Int* lintv, const Int* intv, const Int* lrealv, const Real* realv,
                          const Int*, const Int*, const Int* lsizev, const Int*, Real* sizev, const Int*, const Int*,
                          const Int*, const Int*, const Int*, const Int*, const Int*, const Int*, const Int*,
                          const Int*, const Int*, const Real*, const Real*, const Int*, const Int*, const Int*,
                          Int* used, const Int*) {
  const TpsizeVectors v{intv, *lintv, realv, *lrealv, DMS_GLOBAL.i(kdx::dmsw::IMISS), DMS_RGLOB.r(kdx::dmsw::RMISS)};
  namespace w = kdx::tpsize;
  for (const TpsizeKind& k : kTpsizeKinds) {
    const Int n = v.word(k.count);
    if (n == v.imiss || n < 1) continue;
    for (Int i = 1; i <= n; ++i) {
      if (*used + w::WORDS > *lsizev) return;
      Real* rec = sizev + *used;
      auto stage = [&](Int list) {
        const Int s = v.ilist(list, i);
        return s == v.imiss ? v.rmiss : static_cast<Real>(s);
      };
      rec[w::KIND - 1] = static_cast<Real>(k.kind);
      rec[w::SECTION - 1] = stage(k.number);
      rec[w::FIRST - 1] = stage(k.first);
      rec[w::LAST - 1] = stage(k.last);
      rec[w::DIAMETER - 1] = v.rlist(k.diameter, i);
      rec[w::FLOODING - 1] = v.rlist(k.flooding, i);
      rec[w::DP - 1] = v.rlist(k.dp, i);
      rec[w::HEIGHT - 1] = v.rlist(k.height, i);
      *used += w::WORDS;
    }
  }
}
