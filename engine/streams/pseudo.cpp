/*
 * Keeps pseudo-streams in a process-wide map from identifier to two data-store handles and an
 * in-memory copy of the equilibrium point. A definition fills the record and the vector, then
 * enters the map. Lookup turns an identifier into offsets, and the record offset is what the
 * loader takes: it reads the identifier back from the record and fetches the point from the map,
 * not from the data store.
 */
#include "engine/streams/pseudo.h"

#include <algorithm>
#include <map>

#include "engine/dms/dms.h"
#include "engine/flash/records.h"
#include "engine/streams/shs.h"
#include "engine/dms/words.h"

namespace kdx::shs {
namespace {

struct Entry {
  Int rec = 0, vec = 0;  // data-store handles of the record and of the stored vector
  bool has_point = false;
  PseudoPoint point;
};

std::map<Int, Entry>& store() {
  static std::map<Int, Entry> s;
  return s;
}

}  // namespace

void reset_pseudo() { store().clear(); }

Int define_pseudo(Int id, Int phase, Int nphases, const PseudoPoint* point, const std::vector<Real>& stored) {
  Entry e;
  Int len = 4, off = 0;
  // The entry reaches the map only after both allocations succeed, so a failed redefinition leaves
  // the earlier entry in place.
  if (DMS_ALLOCI(&len, &e.rec, &off) != 0) return -1;
  dms::plex(off).i = id;
  dms::plex(off + 1).i = phase;
  dms::plex(off + 2).i = nphases;
  dms::plex(off + 3).i = point ? id : DMS_GLOBAL.i(kdx::dmsw::IMISS);
  Int vlen = stream_length(DMS_NCOMP.i(kdx::dmsw::NCOMP)), voff = 0;
  if (DMS_ALLOCR(&vlen, &e.vec, &voff) != 0) return -1;
  // With a stream length of 20 and 12 stored values, words 12 to 19 get the missing marker; values
  // past the length are dropped.
  for (Int k = 0; k < vlen; ++k)
    dms::plex(voff + k).r = k < static_cast<Int>(stored.size()) ? stored[k] : DMS_RGLOB.r(kdx::dmsw::RMISS);
  if (point) {
    e.has_point = true;
    e.point = *point;
  }
  store()[id] = e;
  return 0;
}

}  // namespace kdx::shs

using kdx::Int;
using kdx::Real;

extern "C" void ZSTR_PEQLC1(const Int* id, Int* notfound, Int* phase, Int* o1, Int* o2) {
  *notfound = 1;
  *phase = 0;
  *o1 = *o2 = 0;
  auto& s = kdx::shs::store();
  auto it = s.find(*id);
  if (it == s.end()) return;
  const Int r = DMS_LOCATI(&it->second.rec), v = DMS_LOCATR(&it->second.vec);
  // A handle that gives no positive offset counts as not found, with the outputs still 0.
  if (r <= 0 || v <= 0) return;
  *notfound = 0;
  *o1 = r;
  *o2 = v;
  *phase = kdx::dms::plex(r + 1).i;
}

extern "C" void ZSTR_PEQGT1(const Int* o1) {
  namespace sw = kdx::flash::stwork;
  // Zeroed first so that every early return reports an empty list.
  DMS_STWKWK.i(kdx::stwk::NLIST) = 0;
  if (*o1 <= 0) return;
  const Int key = kdx::dms::plex(*o1 + 3).i;
  auto& s = kdx::shs::store();
  auto it = s.find(key);
  if (key == DMS_GLOBAL.i(kdx::dmsw::IMISS) || it == s.end() || !it->second.has_point) return;
  const kdx::shs::PseudoPoint& p = it->second.point;
  DMS_STWKWK.r(kdx::stwk::T) = p.T;
  DMS_STWKWK.r(kdx::stwk::P) = p.P;
  SHS_STWORK.r(sw::HLIQ) = p.hL;
  SHS_STWORK.r(sw::HVAP) = p.hV;
  SHS_STWORK.r(52) = p.sL;
  SHS_STWORK.r(51) = p.sV;
  SHS_STWORK.r(56) = p.vL;
  SHS_STWORK.r(55) = p.vV;
  const Int roff = DMS_STWKWK.i(kdx::stwk::RAREA), ioff = DMS_STWKWK.i(kdx::stwk::IAREA);
  // Temperature, pressure and molar properties are already loaded here, even though the count
  // stays 0.
  if (roff <= 0 || ioff <= 0) return;
  // The work areas hold kMaxListed entries per list; a longer point is cut there.
  const Int n = std::min<Int>({static_cast<Int>(p.idx.size()), static_cast<Int>(p.x.size()),
                               static_cast<Int>(p.y.size()), kdx::flash::kMaxListed});
  // Entry k of a list at position q of an area at offset a is data-store word a + q + k - 2.
  for (Int k = 1; k <= n; ++k) {
    // Position and k both count from 1, hence the 2: area 100, position 5, k = 1 gives word 104.
    kdx::dms::plex(ioff + SHS_STWORK.i(sw::COMPS) + k - 2).i = p.idx[k - 1];
    kdx::dms::plex(roff + SHS_STWORK.i(sw::LIQUID) + k - 2).r = p.x[k - 1];
    kdx::dms::plex(roff + SHS_STWORK.i(sw::VAPOUR) + k - 2).r = p.y[k - 1];
  }
  DMS_STWKWK.i(kdx::stwk::NLIST) = n;
}
