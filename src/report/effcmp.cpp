// EFFCMP: the final values of the efficiency manipulated variables of one kind laid over a
// stage-by-component efficiency table.
//   In: INTV/REALV and their lengths, NCL, NSTG, the column component list, the kind (53 stage,
//   54 liquid-1, 55 liquid-2 efficiency). Out: the table (NCL x NSTG). Status: none.
//   Kept state: none.
// Later entries overwrite earlier ones. List positions and stage ranges are checked against the
// vectors and the column: a position off INTV or REALV is an entry without a value.
#include "src/report/report.h"

#include <algorithm>

#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"

namespace kdx {

namespace {

struct Lists {
  IVec intv;
  RVec realv;
  Int imiss;
  // Entry k of the INTV list whose position word `word` holds; the missing marker when absent.
  Int at(Int word, Int k) const {
    const Int pos = intv(word);
    if (pos < 1 || k < 1 || pos + k - 1 > intv.size()) return imiss;
    return intv(pos + k - 1);
  }
  Real value(Int k) const {
    const Int pos = intv(2241);
    if (pos < 1 || k < 1 || pos + k - 1 > realv.size()) return DMS_RGLOB.r(dmsw::RMISS);
    return realv(pos + k - 1);
  }
};

// Step 3: one entry's value on its stages, for its listed components or every component.
void apply(const Lists& l, IVec idxcl, RMat table, Int k, Int first, Int last, Real value) {
  const Int ncomp = l.at(2215, 2 * k - 1), pos = l.at(2215, 2 * k);
  for (Int j = std::max<Int>(first, 1); j <= std::min(last, table.cols()); ++j) {
    if (!dms::position_given(ncomp, l.imiss)) {
      for (Int c = 1; c <= table.rows(); ++c) table(c, j) = value;
      continue;
    }
    for (Int g = 0; g < ncomp; ++g) {
      if (pos < 1 || pos + g > l.intv.size()) break;
      const Int comp = l.intv(pos + g);
      for (Int c = 1; c <= table.rows(); ++c)
        if (idxcl(c) == comp) table(c, j) = value;
    }
  }
}

}  // namespace

void EFFCMP(Int lintv, Int lrealv, Int ncl, Int nstg, Int* intv, Real* realv, Int* idxcl, Real* table, Int kind) {
  const Lists l{IVec(intv, lintv), RVec(realv, lrealv), DMS_GLOBAL.i(dmsw::IMISS)};
  // 1. No manipulated variables, nothing to lay over.
  const Int count = l.intv(2236);
  if (!dms::position_given(count, l.imiss) || ncl < 1 || nstg < 1) return;
  const IVec idx(idxcl, ncl);
  const RMat t(table, ncl, nstg);
  // 2. Entries of class 1 and this kind with a final value; a missing last stage is the first.
  for (Int k = 1; k <= count; ++k) {
    if (l.at(2217, k) != 1 || l.at(2207, k) != kind) continue;
    const Real value = l.value(k);
    if (!dms::given(value)) continue;
    const Int first = l.at(2213, k);
    Int last = l.at(2214, k);
    if (dms::is_marker(first, l.imiss)) continue;
    if (dms::is_marker(last, l.imiss)) last = first;
    apply(l, idx, t, k, first, last, value);
  }
}

}  // namespace kdx
