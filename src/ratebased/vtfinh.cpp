// VTFINH: the specification status of the rate-based system when the engine solves it. The
// engine holds the block's streams and duties itself, so the column quantities that design
// specifications varied become free unknowns, every duty and pumparound quantity it may fix is
// marked as the engine's (2), and the ends that only a missing route can feed are freed.
//
// In:     design specifications (types, active flags), the routing lists, the phase flags,
//         KDXR_RDREA6 3, KDXR_RDREA8 9, 11, 12, KDXR_RDREA9, KDXR_RDIBAS, KDXR_RDR3X6 1-7,
//         KDXR_RDRMOL 13, 14, KDXR_RDRBAS 15-18, PXDN_RDR3X4 4, 5, the component volumes.
// Out:    the manipulated-feed counts and flags (cleared), design-specification status,
//         KDXR_RDREA9 3-7, 18, 28, 29, KDXR_RDIBAS 1-4, 10-12, KDXR_RDR3X6 6-11, 14, the pumparound
//         integer records, the duty flags and the two per-position logical arrays.
// Status: none.
// Kept:   none.
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"

namespace kdx {
namespace {

// The basis word of the quantity a flow design specification fixes (0 none).
int basis_word(Int t) {
  const Int r = t >= 9 && t <= 14 ? t - 9 : t >= 30 && t <= 47 ? (t - 30) % 6 : -1;
  static constexpr int kWord[6] = {1, 2, 3, 4, 10, 11};
  return r >= 0 ? kWord[r] : 0;
}

// Step 2.
void design_specifications(const FinhArrays& a) {
  for (Int j = 1; j <= a.dstype.size(); ++j) {
    if (j > a.dsact.size() || a.dsact(j) != 1) continue;
    const Int t = a.dstype(j);
    if (const int w = basis_word(t)) {
      KDXR_RDIBAS.i(w) = t <= 35 ? 0 : t <= 41 ? 1 : 2;
      if (j <= a.dsstat.size()) a.dsstat(j) = 0;
    } else if ((t == 15 || t == 16) && j <= a.dsstat.size()) {
      a.dsstat(j) = 0;
    }
  }
}

// The destination of position p's second draw of a routing list (0 when it has none).
Int second_destination(const IVec& ptr, const IVec& dest, Int p) {
  if (p < 1 || p + 1 > ptr.size() || ptr(p + 1) - ptr(p) < 2) return 0;
  const Int e = ptr(p) + 1;
  return e >= 1 && e <= dest.size() ? dest(e) : 0;
}

// Steps 4-6: the ends whose route the column does not have are not the system's to fix.
void ends(const FinhArrays& a) {
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG);
  if ((KDXR_RDREA9.i(5) != 0 || KDXR_RDREA9.i(6) != 0) && second_destination(a.vptr, a.vdest, n) != KDXR_RDR3X6.i(4))
    KDXR_RDREA9.i(5) = KDXR_RDREA9.i(6) = 0;
  const Int top = KDXR_RDR3X6.i(1);
  const bool liquid = top >= 1 && top <= a.lflag.size() && (a.lflag(top) & 1) != 0;
  if ((KDXR_RDREA9.i(3) != 0 || KDXR_RDREA9.i(4) != 0) && liquid &&
      second_destination(a.lptr, a.ldest, top) != KDXR_RDR3X6.i(2))
    KDXR_RDREA9.i(3) = KDXR_RDREA9.i(4) = 0;
  if (KDXR_RDREA8.on(rdrea8::DROP_RR)) KDXR_RDREA9.i(3) = 0;
  if (KDXR_RDREA8.on(rdrea8::DROP_BR)) KDXR_RDREA9.i(5) = 0;
}

// Step 7: the basis in which the engine states the column's flows.
void flow_bases() {
  if (!KDXR_RDREA8.on(rdrea8::BASIS_VARY)) return;
  Int g = 3;
  bool volume = false;
  for (int w : {1, 2, 10, 11, 3, 4}) volume = volume || KDXR_RDIBAS.i(w) == 2;
  if (!volume) {
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    const Int nall = DMS_NCOMP.i(dmsw::NCOMP), at = DMS_IPOFF1.i(dmsw::VLSTD);
    for (Int i = 1; i <= nall && g == 3; ++i)
      if (dms::marker_or_above(plex(at + i).r, miss)) g = 2;
  }
  for (int i = 1; i <= 6; ++i)
    if (KDXR_RDREA9.i(i) == 2) KDXR_RDR3X6.i(5 + i) = g;
}

// Steps 8-10: pumparound quantities and duties the engine may fix; a thermosyphon reboiler's
// flags move from the last stage to its bottom position.
void engine_quantities(const FinhArrays& a) {
  const Int nrec = TPSR_RDR3X1.i(rdr3x1::NPA), ni = TPSR_RDR3X1.i(rdr3x1::PAWORDS), s = TPSR_RD3X1.i(rd3x1::NSTGD);
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG), p = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  const auto mark = [&](Int rec, std::initializer_list<int> words) {
    for (int w : words) {
      const Int k = (rec - 1) * ni + w;
      if (rec >= 1 && k <= a.parec.size() && a.parec(k) != 0) a.parec(k) = 2;
    }
  };
  if (KDXR_RDREA9.i(30) != 0)
    for (Int i = 1; i <= nrec; ++i) {
      mark(i, {3, 4, 5, 6});
      if (s + i <= a.duty.size()) a.duty(s + i) = 2;
    }
  const bool tsr = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP);
  if (PXDN_RDR3X4.on(rdr3x4::TOP_LOOP) && KDXR_RDREA9.i(15) == 2) mark(tsr ? p + 2 : p + 1, {5, 6});
  if (!tsr) return;
  const Int b = s + p + 1;
  if (n <= a.duty.size() && b <= a.duty.size() && a.duty(n) == 2) a.duty(n) = 1, a.duty(b) = 2;
  for (const IVec& l : {a.log95, a.log96})
    if (n <= l.size() && b <= l.size() && (l(n) & 1) != 0) l(b) = -1, l(n) = 0;
}

// Steps 11, 12: a distillate or bottoms-to-feed ratio given stands for its rate: the ratio's row
// takes the place of the rate's (both would hold the product twice, and the rate the set-up
// derived from the feeds would not follow a feed the flowsheet moves).
void feed_ratios() {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  if (KDXR_RDREA9.i(1) >= 1 && (dms::below_marker(KDXR_RDRMOL.r(13), miss) || dms::below_marker(KDXR_RDRBAS.r(15), miss) || dms::below_marker(KDXR_RDRBAS.r(17), miss))) {
    KDXR_RDREA9.i(28) = KDXR_RDREA9.i(1);
    KDXR_RDIBAS.i(12) = KDXR_RDIBAS.i(1);
    KDXR_RDR3X6.i(14) = KDXR_RDR3X6.i(6);
    KDXR_RDREA9.i(1) = 0;
  }
  if (KDXR_RDREA9.i(2) >= 1 && (dms::below_marker(KDXR_RDRMOL.r(14), miss) || dms::below_marker(KDXR_RDRBAS.r(16), miss) || dms::below_marker(KDXR_RDRBAS.r(18), miss))) {
    KDXR_RDREA9.i(29) = KDXR_RDREA9.i(2);
    KDXR_RDIBAS.i(12) = KDXR_RDIBAS.i(2);
    KDXR_RDR3X6.i(14) = KDXR_RDR3X6.i(7);
    KDXR_RDREA9.i(2) = 0;
  }
}

}  // namespace

void VTFINH(const FinhArrays& a) {
  for (Int k = 1; k <= a.feedcount.size(); ++k) a.feedcount(k) = 0;
  for (Int k = 1; k <= a.feedflag.size(); ++k) a.feedflag(k) = 0;
  design_specifications(a);
  // Step 3: with both distillates the top temperature is the engine's too.
  if (KDXR_RDREA6.i(rdrea6::KTOP) == 2 && KDXR_RDREA9.i(7) != -1) KDXR_RDREA9.i(7) = 2;
  if (KDXR_RDREA9.i(18) != 0) KDXR_RDREA9.i(18) = 2;
  ends(a);
  flow_bases();
  engine_quantities(a);
  feed_ratios();
}

}  // namespace kdx
