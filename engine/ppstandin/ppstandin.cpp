/*
 * Supplies weak fallback definitions for property averages, ideal-gas enthalpies and the global
 * records they use. Component data come from the data store through offsets in DMS_IPOFF1. The
 * enthalpy code reads the reference temperature and gas constant from PPUTL_PPGLOB at call time,
 * so changing that record changes the results.
 */
#include "engine/ppstandin/ppstandin.h"

#include "engine/dms/dms.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

constexpr Real kGas = 8314.462618;  // J/kmol-K
constexpr Real kTref = 298.15;

// Weak records carry their own start-up values, so a strong definition elsewhere wins whole.
constexpr kdx::Record<20> glob() {
  kdx::Record<20> r{};
  // w counts from 0 while r() counts from 1, so this is the word read back as r(2).
  r.w[1].r = kTref;
  r.w[2].r = kGas;
  return r;
}
constexpr kdx::Record<20> xflshz() {
  kdx::Record<20> r{};
  r.w[6].r = 700.0;
  r.w[7].r = 1.0e-30;
  r.w[9].r = 1.0e-30;
  return r;
}

Real component_value(Int off_word, Int comp) {
  if (comp > DMS_NCOMP.i(1)) return 1.0;
  return kdx::dms::plex(DMS_IPOFF1.i(off_word) + comp).r;
}

Real average(Int off_word, const Int* n, const Int* idx, const Real* x) {
  Real sx = 0.0, s = 0.0;
  for (Int k = 0; k < *n; ++k) {
    Real v = component_value(off_word, idx[k]);
    // A value at or above this limit counts as 0, yet its fraction stays in sx and so pulls the
    // average down.
    if (v >= DMS_RGLOB.r(1)) v = 0.0;
    sx += x[k];
    s += x[k] * v;
  }
  // Dividing by sx means x need not sum to 1: amounts 2 and 2 with values 18 and 44 give 124 / 4 =
  // 31.
  return sx > 0.0 ? s / sx : 0.0;
}

Real formation(Int comp) {
  Int off = DMS_IPOFF1.i(8);
  return off == 0 ? 0.0 : kdx::dms::plex(off + comp).r;
}

Real heat_capacity(Int comp) {
  Int off = DMS_IPOFF1.i(7);
  if (off == 0) return 4.0 * PPUTL_PPGLOB.r(3);
  return kdx::dms::plex(off + comp).r;
}

}  // namespace

extern "C" {

__attribute__((weak)) kdx::Record<20> PPUTL_PPGLOB = glob();
__attribute__((weak)) kdx::Record<20> PPBASE_XFLSHZ = xflshz();

__attribute__((weak)) Real PPUTL_AVEMW(const Int* n, const Int* idx, const Real* x) {
  return average(306, n, idx, x);
}

__attribute__((weak)) Real PPUTL_AVEVL(const Int* n, const Int* idx, const Real* x) {
  return average(457, n, idx, x);
}

__attribute__((weak)) void PPBASE_IDLGAS(const Real* t, const Real* y, const Int* n, const Int* idx, const Int*,
                                         const Int*, const Int* kpure, Word*, Word*, const Int* kmix, Word*,
                                         Word*, Real* hpure, Word*, Word*, Word*, Word*, Word*, Real* hmix,
                                         Word*, Word*, Word*, Word*, Word*, Int* status) {
  Real tref = PPUTL_PPGLOB.r(2);
  Real mix = 0.0;
  for (Int k = 0; k < *n; ++k) {
    Real h = formation(idx[k]) + heat_capacity(idx[k]) * (*t - tref);
    if (*kpure != 0) hpure[k] = h;
    // The sum is not divided by the total of y, so hmix is a molar value only when the fractions
    // sum to 1.
    mix += y[k] * h;
  }
  if (*kmix != 0) *hmix = mix;
  if (status) *status = 0;
}

}  // extern "C"

extern "C" {
__attribute__((weak)) kdx::Record<8> PPBASE_IREFGL{};
}
