// VTLOCR and VTPADJ: the rate-based profiles kept with the block follow the column. VTLOCR moves
// the composition-shaped arrays between the flowsheet's component order (in which they are kept)
// and the column's list (in which the rate-based routines work); VTPADJ maps every kept profile
// from the stage count it was stored with onto the current one.
//
// In:     VT_VTIDX1 (REALV positions of the arrays), VTF_VTPRNT 8 (film-point rows), INTV 1466 and
//         1467 (positions of the kept draw flows), INTV at VT_VTIDX1 58 + 4, + 5 (data-store
//         pointers of the film-point compositions).
// Out:    the arrays, in place.
// Status: none; an array whose position is not placed is left alone.
// Kept:   none; the stage map in MAP is built by the first adjustment after it was marked.
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/du/du.h"
#include "engine/numerics/records.h"
#include "src/ratebased/ratebased.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/shared/store.h"
#include "src/shared/vectors.h"
#include "src/records/words.h"

namespace kdx {
namespace {

// The composition-shaped arrays, in their order of conversion.
constexpr int kConverted[] = {18, 19, 80, 22, 23, 24, 25, 68, 69, 26, 27, 28};
// The per-stage profiles; the kept draw flows go between the first ten and the rest.
constexpr int kStageFirst[] = {2, 3, 5, 6, 8, 10, 12, 15, 4, 7};
constexpr int kStageLast[] = {31, 32, 33, 34, 55, 56, 57, 51, 52, 29, 30};
// The composition-shaped profiles, in their order of adjustment.
constexpr int kCompAdjusted[] = {18, 19, 80, 26, 27, 28, 22, 23, 24, 25};

// Trace print: vectors (word, label code) and matrices (word, label), in the order printed.
struct VecPrint {
  int word, code;
};
struct MatPrint {
  int word;
  const char* label;
};
constexpr VecPrint kPrintVecA[] = {{2, 111}, {3, 114}, {5, 3}, {6, 4}};
constexpr MatPrint kPrintMatA[] = {{18, "XINTF"}, {19, "YINTF"}, {80, "KVL"},
                                   {26, "FLUX"},  {27, "FLUXLB"}, {28, "FLUXVB"}};
constexpr VecPrint kPrintVecB[] = {{7, 115}, {8, 116}, {12, 117}, {10, 118}, {15, 119}, {4, 120}};
constexpr MatPrint kPrintMatB[] = {{24, "XTO"}, {25, "YTO"}, {22, "XAVG"}, {23, "YAVG"}};
constexpr VecPrint kPrintVecC[] = {{55, 126}, {56, 128}, {57, 129}, {51, 121}, {52, 123}, {29, 122}, {30, 124}};

// A REALV array that starts at `pos` and holds `len` words, or null when it is not placed there.
Real* placed(Real* realv, Int lrealv, Int pos, Int len) {
  return pos >= 1 && len >= 1 && pos + len - 1 <= lrealv ? realv + pos - 1 : nullptr;
}

// The arrays VTPADJ works on, located once.
struct Kept {
  Real* realv;
  Int lrealv, stage_rows, comp_rows;
  Int draws[2];
  Real* stage(Int pos) const { return placed(realv, lrealv, pos, stage_rows); }
  Real* comp(Int pos) const { return placed(realv, lrealv, pos, comp_rows); }
  Real* word(int w) const { return stage(VT_VTIDX1.i(w)); }
  Real* comp_word(int w) const { return comp(VT_VTIDX1.i(w)); }
};

// Step 5: the adjusted profiles on the history file.
void trace_adjusted(const Kept& k, Int nstg, Int nc, const Int* clist) {
  const Name8 name = name8("VTKOLF");
  const auto vec = [&](const Real* a, Int code) {
    if (a != nullptr) DU_VPRINT(name.w, a, &nstg, &code);
  };
  const auto mat = [&](const Real* a, const char* label) {
    if (a != nullptr && clist != nullptr) DU_CPRINT(name.w, label, a, &nc, &nstg, clist);
  };
  for (const VecPrint& v : kPrintVecA) vec(k.word(v.word), v.code);
  for (const MatPrint& m : kPrintMatA) mat(k.comp_word(m.word), m.label);
  for (const VecPrint& v : kPrintVecB) vec(k.word(v.word), v.code);
  vec(k.stage(k.draws[0]), 6);
  vec(k.stage(k.draws[1]), 7);
  for (const MatPrint& m : kPrintMatB) mat(k.comp_word(m.word), m.label);
  for (const VecPrint& v : kPrintVecC) vec(k.word(v.word), v.code);
}

}  // namespace

void VTLOCR(Int& rows, Word* tpsr, Word* ncomp, Int* idx, Int* work, Int* intv, Real* realv, Int& dir) {
  const Int nc = tpsr[0].i, ncall = ncomp[0].i;
  if (nc == ncall || nc == 0) return;
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const auto usable = [imiss](Int pos) { return dms::position_given(pos, imiss); };
  for (int w : kConverted)
    if (usable(VT_VTIDX1.i(w))) MAPRVC(rows, nc, ncall, idx, work, realv + VT_VTIDX1.i(w) - 1, dir);
  // The film-point compositions live in the data store, one row per additional film point.
  Int films = VTF_VTPRNT.i(vtprnt::FILM_POINTS);
  const Int at = VT_VTIDX1.i(vtidx1::RETAINED);
  if (films <= 0 || !usable(at)) return;
  for (Int k : {4, 5}) {
    Int ptr = intv[at + k - 1];
    if (ptr > 0) MAPRVC(films, nc, ncall, idx, work, &plex(DMS_LOCATR(&ptr)).r, dir);
  }
}

void VTPADJ(Int& nstg, Int& nstg0, Int& nc, Int& flag, Int* map, Real* scr, Int& lrealv, Real* realv, Int& lintv,
            Int* intv, Int* clist) {
  // Step 1.
  if (flag != 2) {
    if (nstg == nstg0) return;
    map[0] = -1;
  }
  const Int rows = nstg > nstg0 ? nstg : nstg0;
  const Kept k{realv,
               lrealv,
               rows,
               rows * nc,
               {lintv >= 1466 ? intv[1466 - 1] : 0, lintv >= 1467 ? intv[1467 - 1] : 0}};
  // Step 2.
  const auto adjust = [&](Real* a) {
    if (a != nullptr) DU_PRFADJ(&nstg, &nstg0, map, a, scr);
  };
  for (int w : kStageFirst) adjust(k.word(w));
  for (Int pos : k.draws) adjust(k.stage(pos));
  for (int w : kStageLast) adjust(k.word(w));
  for (int w : kCompAdjusted)
    if (Real* a = k.comp_word(w)) DU_XYPADJ(&nstg, &nstg0, &nc, map, a, scr);
  // Step 3: a kept draw of a new stage is no draw; fewer stages than kept leave nothing to fill.
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  bool complete = true;
  if (nstg > nstg0) {
    for (Int pos : k.draws)
      if (Real* a = k.stage(pos))
        for (Int j = 0; j < nstg; ++j)
          if (dms::is_marker(a[j], miss)) a[j] = 0.0;
  } else {
    complete = flag == 2 || nstg == nstg0;
  }
  // Step 4: the new stages' values from their neighbours.
  if (complete) {
    const Int linear = 1;
    for (int w : kStageFirst)
      if (Real* a = k.word(w)) DU_MFPROF(&linear, &nstg, a, &miss);
    for (int w : kStageLast)
      if (Real* a = k.word(w)) DU_MFPROF(&linear, &nstg, a, &miss);
    for (int w : kCompAdjusted)
      if (Real* a = k.comp_word(w)) DU_RFPROF(&nc, &nstg, a, &miss);
  }
  // Step 5.
  if (ZMTH_KDXRC3.i(16) >= 8) trace_adjusted(k, nstg, nc, clist);
}

}  // namespace kdx
