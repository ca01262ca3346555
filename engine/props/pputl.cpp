// Property utility library: averages over a component list from the data store, water lookups,
// the globals, and the routine that publishes a loaded mixture to the data store.
#include "engine/props/pputl.h"

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "core/text.h"

#include <cctype>
#include <vector>

using kdx::Int;
using kdx::Real;

namespace {

// Answers component-list questions for callers that pass pointers, and loads the data store that
// some of the answers come from. publish makes a mixture current, then writes its molecular
// weights, liquid volumes and identifiers into allocated blocks and records their offsets. The
// averages and the volume check read those blocks through component_value, falling back on the
// current mixture, while the water and critical-temperature routines ask the current mixture
// directly. Until a mixture is current, these last return 0. Component numbers in lists are
// 1-based, mixture indices 0-based.
constexpr kdx::Record<20> ppglob() {
  kdx::Record<20> r{};
  r.w[0].r = kdx::props::kPref;  // word 1: reference pressure of fugacity-based concentrations
  r.w[1].r = kdx::props::kTref;  // word 2: reference temperature of enthalpies
  r.w[2].r = kdx::props::kR;     // word 3: gas constant
  return r;
}

constexpr kdx::Record<4> flashd() {
  kdx::Record<4> r{};
  r.w[0].r = 1.0e-4;   // word 1: default flash tolerance
  return r;
}

constexpr int kMwWord = 306;   // DMS_IPOFF1: molecular weights
constexpr int kVlWord = 457;   // DMS_IPOFF1: standard liquid volumes

// Per-component value from the data-store vector, or from the current mixture when the vector is
// not there; 0 when neither knows the component or the value is the missing marker.
Real component_value(int word, Int comp) {
  // Zero means no vector was published. Otherwise the word holds the block's start less one, so a
  // 1-based component number is added without correction.
  const Int off = DMS_IPOFF1.i(word);
  Real v = 0.0;
  if (off != 0 && comp >= 1 && comp <= DMS_NCOMP.i(kdx::dmsw::NCOMP)) {
    v = kdx::dms::plex(off + comp).r;
  } else if (kdx::props::has_current() && comp >= 1 && comp <= kdx::props::current().nc()) {
    const int i = static_cast<int>(comp - 1);
    v = word == kMwWord ? kdx::props::current().mw(i) : kdx::props::current().vstd(i);
  }
  // A marker of zero or below is ignored; comparing against it would turn every positive value
  // into 0.
  return v >= DMS_RGLOB.r(kdx::dmsw::RMISS) && DMS_RGLOB.r(kdx::dmsw::RMISS) > 0 ? 0.0 : v;
}

// A component without a value still counts in the divisor: fractions 0.5 and 0.5 with values 18
// and unknown give 9, not 18.
Real average(int word, const Int* n, const Int* idx, const Real* x) {
  if (!n || !idx || !x) return 0.0;
  Real sx = 0.0, s = 0.0;
  for (Int k = 0; k < *n; ++k) {
    sx += x[k];
    s += x[k] * component_value(word, idx[k]);
  }
  return sx > 0.0 ? s / sx : 0.0;
}

int write_vector(int word, const kdx::props::Mixture& m, bool mw) {
  Int len = m.nc(), h = 0, off = 0;
  if (DMS_ALLOCR(&len, &h, &off) != 0 || off == 0) return kdx::props::kNoData;
  for (int i = 0; i < m.nc(); ++i) kdx::dms::plex(off + i).r = mw ? m.mw(i) : m.vstd(i);
  // With a block at 1000 this stores 999, and component 1 is then read at 999 + 1.
  DMS_IPOFF1.i(word) = off - 1;
  return kdx::props::kOk;
}

}  // namespace

extern "C" {

kdx::Record<20> PPUTL_PPGLOB = ppglob();
kdx::Record<4> PPUTL_FLASHD = flashd();

Real PPUTL_AVEMW(const Int* n, const Int* idx, const Real* x) { return average(kMwWord, n, idx, x); }
Real PPUTL_AVEVL(const Int* n, const Int* idx, const Real* x) { return average(kVlWord, n, idx, x); }

Int PPUTL_HASVL(const Int* n, const Int* idx) {
  if (!n || !idx || *n < 1) return 0;
  // The negated test also rejects NaN; an unknown volume arrives here as 0.
  for (Int k = 0; k < *n; ++k)
    if (!(component_value(kVlWord, idx[k]) > 0.0)) return 0;
  return 1;
}

Int PPUTL_IDXWAT(const Int* idx, const Int* n, const Int*) {
  if (!kdx::props::has_current() || !idx || !n) return 0;
  const int w = kdx::props::current().water();
  for (Int k = 0; w >= 0 && k < *n; ++k)
    if (idx[k] == w + 1) return idx[k];
  return 0;
}

Int PPUTL_IDXH2O(const Int* idx, const Int* n) {
  if (!kdx::props::has_current() || !idx || !n) return 0;
  const int w = kdx::props::current().water();
  // With w = 6 and the list 4, 7, 2, the match is at k = 1, so this returns 2 where PPUTL_IDXWAT
  // returns 7.
  for (Int k = 0; w >= 0 && k < *n; ++k)
    if (idx[k] == w + 1) return k + 1;
  return 0;
}

Int PPUTL_KIVEC(const Int* key, const Int* list, const Int* stride, const Int* count) {
  if (!key || !list || !count) return 0;
  const Int step = stride && *stride > 0 ? *stride : 1;
  // The count is of entries, not words: with stride 2, key 9 in 5, 0, 9, 0 is found at list[2],
  // giving 2.
  for (Int k = 0; k < *count; ++k)
    if (list[k * step] == *key) return k + 1;
  return 0;
}

Int PPUTL_ALLSUP(const Int* n, const Int* idx, const Real* z, const Real* t) {
  if (!n || !idx || !z || !t || !kdx::props::has_current() || *n < 1) return 0;
  bool any = false;
  for (Int k = 0; k < *n; ++k) {
    // Absent components are skipped before their number is checked, so an invalid number matters
    // only with a positive amount.
    if (!(z[k] > 0.0)) continue;
    const Int comp = idx[k];
    if (comp < 1 || comp > kdx::props::current().nc()) return 0;
    const Real tc = kdx::props::current().tc(static_cast<int>(comp - 1));
    if (!(tc > 0.0) || !(*t > tc)) return 0;
    // Keeps a list with no positive entry from passing as supercritical.
    any = true;
  }
  return any ? 1 : 0;
}

Int PPUTL_OWNRT(const Int* n, const Int* idx, const Real* x, const Real* t, const Real* p, const Int* phase,
                const Int* opt) {
  const kdx::props::Mixture* m = kdx::props::option_set(opt ? opt[0] : 0);
  if (!m || !n || !idx || !x || !t || !p || !phase || *n < 1) return -1;
  std::vector<double> z(size_t(m->nc()), 0.0);
  for (Int k = 0; k < *n; ++k) {
    if (idx[k] < 1 || idx[k] > m->nc()) return -1;
    // Spreads the list over the whole mixture, zero where unlisted; a component listed twice has
    // its amounts added.
    z[size_t(idx[k] - 1)] += x[k];
  }
  bool own = true;
  // Every phase code other than 1 is taken as liquid.
  const auto ph = *phase == 1 ? kdx::props::Phase::Vapour : kdx::props::Phase::Liquid;
  if (m->own_root(ph, *t, *p, z, own) != kdx::props::kOk) return -1;
  return own ? 1 : 0;
}

Real PPUTL_AVETC(const Int* n, const Int* idx, const Real* z) {
  if (!n || !idx || !z || !kdx::props::has_current() || *n < 1) return 0.0;
  Real sum = 0.0, weight = 0.0;
  for (Int k = 0; k < *n; ++k) {
    if (!(z[k] > 0.0)) continue;
    const Int comp = idx[k];
    if (comp < 1 || comp > kdx::props::current().nc()) return 0.0;
    const Real tc = kdx::props::current().tc(static_cast<int>(comp - 1));
    // One unknown critical temperature voids the result, unlike average, which counts an unknown
    // value as 0.
    if (!(tc > 0.0)) return 0.0;
    sum += z[k] * tc;
    weight += z[k];
  }
  // Amounts need not sum to 1: 1 and 3 at 400 and 600 K give 2200 / 4 = 550 K.
  return weight > 0.0 ? sum / weight : 0.0;
}

Int PPUTL_CHKOLI(const Int*) { return 0; }
Int PPUTL_CHKBREINST(const Int*) { return 0; }

}  // extern "C"

namespace kdx::props {

int publish_ids(const Mixture& m) {
  Int len = 2 * m.nc(), h = 0, off = 0;
  if (DMS_ALLOCI(&len, &h, &off) != 0 || off == 0) return kNoData;
  for (int i = 0; i < m.nc(); ++i) {
    // Padding first guarantees eight characters for the two four-character words: WATER becomes
    // "WATE" and "R   ".
    std::string id = (m.name(i) + "        ").substr(0, 8);
    // The unsigned cast is needed because toupper is undefined for negative char values.
    for (auto& ch : id) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    kdx::dms::plex(off + 2 * i) = kdx::pack4(id.substr(0, 4));
    kdx::dms::plex(off + 2 * i + 1) = kdx::pack4(id.substr(4, 4));
  }
  DMS_IPOFF4.i(2) = off - 1;
  // The identifier words lists of components are matched against (Henry-component sets).
  DMS_IPOFF4.i(3) = off - 1;
  return kOk;
}

// A failed step returns its status at once, leaving the current mixture and earlier vectors in
// place.
int publish(const Mixture& m) {
  if (m.empty()) return kNoMixture;
  set_current(m);
  for (const auto& w : m.warnings()) kdx::dms::history(" PROPERTIES: " + w);
  // component_value reads a vector only up to this count, so it must cover the new mixture; a
  // larger count is kept.
  if (DMS_NCOMP.i(kdx::dmsw::NCOMP) < m.nc()) DMS_NCOMP.i(kdx::dmsw::NCOMP) = m.nc();
  if (int st = write_vector(kMwWord, m, true); st != kOk) return st;
  if (int st = write_vector(kVlWord, m, false); st != kOk) return st;
  return publish_ids(m);
}

}  // namespace kdx::props
