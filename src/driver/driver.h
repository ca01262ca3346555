// The run entry, the run driver and the end-of-block message.
#pragma once
#include <span>
#include <string_view>
#include "core/types.h"
#include "core/views.h"
#include "src/koldrax.h"
#include "src/shared/not_built.h"

namespace kdx {

void UDL3II(Int* blkptr, Word* arg2, Int* blkctl, Word* arg4, Word* blockid, Word* arg6, Int* propopt,
            Word* arg8, Int* wkoffv, Int* lintv, Int* intv, Int* lrealv, Real* realv, Int* nin,
            Int* inlets, Int* nout, Int* outlets, Int* nqin, Int* nqout, Word* arg20, Int* sizreq,
            Int* lsizev, Real* sizev, Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4);

// One copy of the work-space offsets and input positions into the shared records: record word
// `word` of `record` receives word `source` of WKOFFV (from_wkoffv) or of INTV. `alt` is the
// second source of the words whose source depends on the run path, else 0.
struct RecordCopy {
  std::string_view record;
  Word* base;
  int size;
  int word;
  int source;
  int alt;
  bool from_wkoffv;
};
std::span<const RecordCopy> record_copies();

// Copies the NQ-curve input positions of KDXR_RDNQCR from INTV; both passes do, so that a
// report reads its own block's positions.
void copy_nq_positions(const Int* intv, Int lintv);

// Copies every word of record_copies() from WKOFFV and INTV, with the run-path choices.
void copy_work_records(const Int* wkoffv, Int lwkoffv, const Int* intv, Int lintv, const Real* realv,
                       Int lrealv, bool lnew3p);

// Status of a run that met input vectors inconsistent with what it reads (a word number outside
// its vector); it has no end-of-block text.
constexpr Int kInternalFault = -9997;

// ---- Helper the run driver alone calls ------------------------------------------------------

// Stage profiles between their combined form (mode 1: totals from internal and side flows, the
// bottom's extra liquid, pseudo-stage entries at K + 1 and K + 2) and their separated form (any
// other mode). Vectors and matrices are 1-based by stage; matrices hold N rows per stage.
void PRFARR(Real* pa, Real* pb, Real* xa, Real* xb, Real* xc, Real* xd, Real* ltot, Real* lint, const Real* lside,
            Real* l1, Real* l2, Real* vtot, Real* vint, const Real* vside, Real* fr, Real a1, Real b1,
            const Real* xa1, const Real* xb1, const Real* xc1, const Real* xd1, Real qa, Real qb, Real fr1, Real b2,
            bool enable, bool second, Int mode);
}  // namespace kdx
