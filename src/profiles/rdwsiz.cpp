// RDWSIZ: the solids block of `nodes` rows between its packed layout (the nsolid listed solid
// components of every substream, in substream order) and its full layout (one group per
// substream: the simulation's components for kinds 1 and 2, the second component count of
// DMS_NCOMP for the other kinds, whose listed indices are counted after the simulation's
// components).
//
// In:  nodes, nsolid, nsub, listed components per substream, kind per substream, the listed
//      indices (nsolid entries), the direction (logical: true expands, false packs).
// Out: the block, in place. Expanding gives 0 to every component not listed.
// Nothing happens when nsolid is 0. Each row passes through a copy, so a list in any order is safe
// in place; an index outside its group is not carried.
#include <vector>

#include "engine/dms/dms.h"
#include "src/profiles/profiles.h"

namespace kdx {

namespace {

struct Group {
  Int offset = 0, width = 0, first = 0, count = 0, shift = 0;  // first: position in the listed indices
};

std::vector<Group> groups(Int nsolid, Int nsub, const Int* counts, const Int* kinds, Int& full) {
  std::vector<Group> g;
  full = 0;
  Int listed = 0;
  for (Int s = 1; s <= nsub; ++s) {
    Group x;
    const bool conventional = kinds[s - 1] == 1 || kinds[s - 1] == 2;
    x.width = conventional ? DMS_NCOMP.i(dmsw::NCOMP) : DMS_NCOMP.i(2);
    x.shift = conventional ? 0 : DMS_NCOMP.i(dmsw::NCOMP);
    if (x.width < 0) x.width = 0;
    x.offset = full;
    x.first = listed;
    const Int c = counts[s - 1] < 0 ? 0 : counts[s - 1];
    x.count = listed + c > nsolid ? nsolid - listed : c;
    listed += x.count;
    full += x.width;
    g.push_back(x);
  }
  return g;
}

}  // namespace

Int solids_full_width(const Int& nsub, const Int* kinds) {
  if (nsub <= 0 || kinds == nullptr) return 0;
  Int full = 0;
  std::vector<Int> none(static_cast<size_t>(nsub), 0);
  groups(0, nsub, none.data(), kinds, full);
  return full;
}

void RDWSIZ(const Int& nodes, const Int& nsolid, const Int& nsub, const Int* counts, const Int* kinds,
            const Int* comps, Real* solids, const Int& expand) {
  if (nsolid <= 0 || nodes <= 0 || nsub <= 0 || counts == nullptr || kinds == nullptr || comps == nullptr ||
      solids == nullptr)
    return;
  Int full = 0;
  const std::vector<Group> g = groups(nsolid, nsub, counts, kinds, full);
  // A packed row longer than a full one would run over the next row in place.
  if (full < nsolid) return;
  std::vector<Real> row;
  if (expand != 0) {
    row.resize(static_cast<size_t>(nsolid));
    for (Int r = nodes; r >= 1; --r) {
      RVec packed(solids + (r - 1) * nsolid, nsolid);
      for (Int k = 1; k <= nsolid; ++k) row[k - 1] = packed(k);
      RVec out(solids + (r - 1) * full, full);
      for (Int t = 1; t <= full; ++t) out(t) = 0.0;
      for (const Group& x : g)
        for (Int k = x.first + 1; k <= x.first + x.count; ++k) {
          const Int at = comps[k - 1] - x.shift;
          if (at >= 1 && at <= x.width) out(x.offset + at) = row[k - 1];
        }
    }
    return;
  }
  row.resize(static_cast<size_t>(full));
  for (Int r = 1; r <= nodes; ++r) {
    RVec in(solids + (r - 1) * full, full);
    for (Int t = 1; t <= full; ++t) row[t - 1] = in(t);
    RVec packed(solids + (r - 1) * nsolid, nsolid);
    for (Int k = 1; k <= nsolid; ++k) packed(k) = 0.0;
    for (const Group& x : g)
      for (Int k = x.first + 1; k <= x.first + x.count; ++k) {
        const Int at = comps[k - 1] - x.shift;
        if (at >= 1 && at <= x.width) packed(k) = row[x.offset + at - 1];
      }
  }
}

}  // namespace kdx
