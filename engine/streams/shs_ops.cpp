/*
 * Works on stream vectors in place in DMS_PLEX. One helper turns a stream's pointer word into an
 * address, and a null address makes an operation skip that stream or return. A value at or above
 * the real missing marker counts as unknown, so known values are found with a less-than test.
 * Mixing, SHS_SAVEMW and SHS_TOTENT share one molecular weight calculation.
 */
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"
#include "engine/dms/words.h"

using kdx::Int;
using kdx::Real;

namespace kdx::shs {

Int length(Int stream) { return DMS_LENTHR(&stream); }
bool is_heat(Int stream) { return length(stream) == 3; }

namespace {
Real* vec(Int stream) {
  Int off = SHS_LOCATS(&stream);
  // Offsets count from 1, and offset 0 means there is no vector.
  return off == 0 ? nullptr : &DMS_PLEX[off - 1].r;
}
// Mean weight over the known component flows: flows 1 and 3 with weights 2 and 18 give (2 + 54) /
// 4 = 14. Without a weight table each weight counts as 1; without positive flow the result is the
// missing marker.
Real mw_of(const Real* v, Int nc) {
  Real flow = 0, mass = 0;
  Int off = DMS_IPOFF1.i(kdx::dmsw::MW);
  for (Int i = 1; i <= nc; ++i) {
    if (v[i - 1] >= DMS_RGLOB.r(kdx::dmsw::RMISS)) continue;
    Real m = off != 0 ? DMS_PLEX[off + i - 1].r : 1.0;
    flow += v[i - 1];
    mass += v[i - 1] * m;
  }
  return flow > 0 ? mass / flow : DMS_RGLOB.r(kdx::dmsw::RMISS);
}
}  // namespace

}  // namespace kdx::shs

extern "C" {

Int SHS_NPHASE(const Int*) { return 1; }
Int SHS_LPHASE(const Int*, const Int*) { return 0; }
Int SHS_IPTYPE(const Int*, const Int*) { return 1; }

void SHS_SMISSO(const Int* n, const Int* list) {
  for (Int k = 0; k < *n; ++k) {
    Real* v = kdx::shs::vec(list[k]);
    if (!v) continue;
    std::fill(v, v + kdx::shs::vector_length(list[k]), DMS_RGLOB.r(kdx::dmsw::RMISS));
  }
}

void SHS_SMIX(const Int* n, const Int* list, const Int* mix) {
  const Int nc = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  Real* m = kdx::shs::vec(*mix);
  if (!m) return;
  // The mix is cleared before the inlets are read, so it must not be in the list itself.
  std::fill(m, m + kdx::shs::stream_length(nc), miss);
  for (Int i = 0; i <= nc; ++i) m[i] = 0.0;
  Real hflow = 0.0, pmin = miss;
  bool hknown = true;
  for (Int k = 0; k < *n; ++k) {
    const Real* v = kdx::shs::vec(list[k]);
    if (!v) continue;
    for (Int i = 0; i < nc; ++i)
      if (v[i] < miss) m[i] += v[i];
    if (v[nc] < miss) m[nc] += v[nc];
    Real mwk = v[kdx::shs::word(nc, kdx::shs::MW) - 1] < miss ? v[kdx::shs::word(nc, kdx::shs::MW) - 1]
                                                              : kdx::shs::mw_of(v, nc);
    if (v[nc] > 0.0 && v[nc] < miss) {
      // One flowing inlet without a known enthalpy leaves the mix's enthalpy missing; an inlet
      // with zero flow has no say.
      if (v[word(nc, kdx::shs::HMASS) - 1] < miss)
        hflow += v[nc] * mwk * v[word(nc, kdx::shs::HMASS) - 1];
      else hknown = false;
    }
    if (v[word(nc, kdx::shs::PRES) - 1] < miss) pmin = std::min(pmin, v[word(nc, kdx::shs::PRES) - 1]);
  }
  m[kdx::shs::word(nc, kdx::shs::PRES) - 1] = pmin;
  Real mwm = kdx::shs::mw_of(m, nc);
  m[kdx::shs::word(nc, kdx::shs::MW) - 1] = mwm;
  // Mole flow times weight is mass flow: 1 and 3 kmol/s of weight 18 at 100 and 200 J/kg give
  // 12600 / 72 = 175 J/kg.
  if (hknown && m[nc] > 0.0 && mwm < miss) m[word(nc, kdx::shs::HMASS) - 1] = hflow / (m[nc] * mwm);
}

void SHS_SSCOPY(const Int* from, const Int* to) {
  const Real* a = kdx::shs::vec(*from);
  Real* b = kdx::shs::vec(*to);
  if (!a || !b) return;
  // The shorter vector bounds the copy, so words beyond it in the target keep their values.
  Int len = std::min(kdx::shs::vector_length(*from), kdx::shs::vector_length(*to));
  std::copy(a, a + len, b);
}

void SHS_SDUMMY(Int* stream) {
  if (*stream == 0) *stream = kdx::shs::new_material_stream(DMS_NCOMP.i(kdx::dmsw::NCOMP));
  Int one = 1;
  SHS_SMISSO(&one, stream);
}

void SHS_SAVEMW(const Int* stream) {
  const Int nc = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  Real* v = kdx::shs::vec(*stream);
  if (v) v[kdx::shs::word(nc, kdx::shs::MW) - 1] = kdx::shs::mw_of(v, nc);
}

void SHS_TOTENT(const Real* v, const Int*, const Int*, const Int*, Real* q) {
  const Int nc = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  *q = 0.0;
  // The negated comparisons also catch NaN, so q stays 0 for it.
  if (!v || !(v[nc] < miss) || !(v[kdx::shs::word(nc, kdx::shs::HMASS) - 1] < miss)) return;
  const Real mwk =
      v[kdx::shs::word(nc, kdx::shs::MW) - 1] < miss ? v[kdx::shs::word(nc, kdx::shs::MW) - 1] : kdx::shs::mw_of(v, nc);
  *q = v[nc] * mwk * v[word(nc, kdx::shs::HMASS) - 1];
}

}  // extern "C"

extern "C" void SHS_STRPLC(const Int*, const Int*, const Int*, const Int*, const Int*, const Int*) {}
