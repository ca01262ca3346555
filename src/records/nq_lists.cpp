// The views over the NQ input and result lists (nq_lists.h).
#include "src/records/nq_lists.h"

#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/records.h"

namespace kdx::nq {

// Codes run from 1 to 6 in the order of the table; one outside that range gives an empty string,
// not a null pointer.
const char* objective_name(Int code) {
  static const char* const kNames[] = {"QR-QC", "QC", "QR", "MOLE-RR", "MASS-RR", "STDV-RR"};
  return code >= 1 && code <= 6 ? kNames[code - 1] : "";
}

Int Lists::q(int k) const { return KDXR_RDNQCR.i(k); }

// Word k holds the list's 1-based start, so n items from start 5 end at 5 + n - 1. An absent list,
// or one that would run past the array, comes back as an empty view.
IVec Lists::il(int k, Int n) const {
  const Int at = q(k);
  if (n <= 0 || at < 1 || at + n - 1 > intv.size()) return IVec();
  return intv.sub(at, n);
}

RVec Lists::rl(int k, Int n) const {
  const Int at = q(k);
  if (n <= 0 || at < 1 || at + n - 1 > realv.size()) return RVec();
  return realv.sub(at, n);
}

RMat Lists::stage(int k) const {
  RVec v = rl(k, ns * np);
  return v.size() > 0 ? RMat(v.data(), ns, np) : RMat();
}

IMat Lists::items(int k, Int nitems) const {
  IVec v = il(k, nitems * np);
  return v.size() > 0 ? IMat(v.data(), nitems, np) : IMat();
}

IMat Lists::options(int k, Int nitems) const {
  IVec v = il(k, nc * nitems);
  return v.size() > 0 ? IMat(v.data(), nc, nitems) : IMat();
}

// The component runs fastest, then the stage, then the point: with nk = 3 and ns = 4, component 2
// of stage 3 at point 2 is element 2 + 6 + 12 = 20.
Real& Lists::comp(int k, Int i, Int s, Int p) const {
  KDX_BOUNDS("NQ composition component", i, nk);
  KDX_BOUNDS("NQ composition stage", s, ns);
  return rl(k, nk * ns * np)(i + (s - 1) * nk + (p - 1) * nk * ns);
}

Lists lists(Int* intv, Int lintv, Real* realv, Int lrealv) {
  Lists l;
  l.intv = IVec(intv, lintv);
  l.realv = RVec(realv, lrealv);
  // A count that is not positive or reaches 2^40 becomes 0, which makes the views sized by it
  // empty.
  auto count = [](Int v) { return v > 0 && v < (Int(1) << 40) ? v : Int(0); };
  l.nc = count(KDXR_RDNQCR.i(1));
  l.np = count(KDXR_RDNQCR.i(21));
  l.ns = count(KDXR_RDNQCR.i(30));
  l.nk = count(KDXR_RDNQCR.i(39));
  return l;
}

Real point_objective(Int code, Real weight, Real qc, Real qr, Real mole_rr, Real mass_rr, Real stdv_rr) {
  // A point whose duties are missing has no duty objective: |QR - QC| of two missing markers
  // would read as a perfect 0.
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // The range test relies on the three duty codes being consecutive; the reflux codes skip it.
  if (code >= QR_QC && code <= QR && !(dms::below_marker(qc, miss) && dms::below_marker(qr, miss))) return miss;
  switch (code) {
    // The weight scales QR alone: weight 2, QR 3 and QC 5 give 1.
    case QR_QC: return std::abs(weight * qr - qc);
    case QC: return std::abs(qc);
    case QR: return qr;
    case MOLE_RR: return mole_rr;
    case MASS_RR: return mass_rr;
    case STDV_RR: return stdv_rr;
    default: return 0.0;
  }
}

}  // namespace kdx::nq

namespace kdx::nq {

// Slots are numbered through all columns in turn: with 3 and 2 points in the first two, column 3
// starts at slot 6.
Int Lists::first_slot(Int c) const {
  Int g = 0;
  for (Int k = 1; k < c; ++k) g += points(k);
  return g + 1;
}

// The cap keeps a stage loop within the ns rows of the stage lists.
Int Lists::stages_at(Int g) const { return std::min(pi(22)(g), ns); }

}  // namespace kdx::nq
