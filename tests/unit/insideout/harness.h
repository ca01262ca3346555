// Test harness of the inner loop: a data store with a scratch region, cleared records, and
// exact simple models (Raoult's law with one vapour-pressure slope for all components gives
// constant relative volatility; a constant latent heat with no sensible heat gives constant
// molal overflow).
#pragma once
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "tests/support/records.h"

namespace kdx::iotest {

using kdx::test::reset_records;

inline void zero_ideal_gas(Real, Int n, const Int*, Real* h) {
  for (Int i = 0; i < n; ++i) h[i] = 0.0;
}

// A fresh store with a work area of `words` reals as the scratch region.
inline void fresh_store(Int words = 200000) {
  dms::reset(Int(1) << 22);
  Int h = 0, off = 0;
  DMS_ALLOCR(&words, &h, &off);
  DMS_WORK.i(dmsw::RAREA) = off;
  DMS_WORK.i(dmsw::RAREA_LEN) = words;
  reset_records();
  UU_KDXRC1.i(uurc1::SCRATCH) = 1;
  insideout::reset_cmbal();
  insideout::reset_embalo();
  insideout::set_ideal_gas_source(&zero_ideal_gas);
}

// Owned 1-based arrays for the long argument lists.
struct Vec {
  std::vector<Real> d;
  explicit Vec(Int n = 0, Real v = 0.0) : d(static_cast<size_t>(n), v) {}
  RVec view() { return RVec(d.data(), static_cast<Int>(d.size())); }
  Real& operator()(Int k) { return d.at(static_cast<size_t>(k - 1)); }
};
struct IV {
  std::vector<Int> d;
  explicit IV(Int n = 0, Int v = 0) : d(static_cast<size_t>(n), v) {}
  IVec view() { return IVec(d.data(), static_cast<Int>(d.size())); }
  Int& operator()(Int k) { return d.at(static_cast<size_t>(k - 1)); }
};
struct Mat {
  std::vector<Real> d;
  Int r = 0, c = 0;
  Mat(Int rows = 0, Int cols = 0, Real v = 0.0) : d(static_cast<size_t>(rows * cols), v), r(rows), c(cols) {}
  RMat view() { return RMat(d.data(), r, c); }
  Real& operator()(Int i, Int j) { return d.at(static_cast<size_t>((j - 1) * r + (i - 1))); }
};
struct IM {
  std::vector<Int> d;
  Int r = 0, c = 0;
  IM(Int rows = 0, Int cols = 0, Int v = 0) : d(static_cast<size_t>(rows * cols), v), r(rows), c(cols) {}
  IMat view() { return IMat(d.data(), r, c); }
};

// Fraction of the solute in the entering gas that leaves with the top gas of an absorber of n
// stages with absorption factor a (Kremser); the same with the stripping factor for the solute
// in the entering liquid that leaves with the bottom liquid of a stripper.
inline Real kremser_unrecovered(Real a, Int n) {
  if (a == 1.0) return 1.0 / static_cast<Real>(n + 1);
  return (a - 1.0) / (std::pow(a, n + 1) - 1.0);
}

}  // namespace kdx::iotest
