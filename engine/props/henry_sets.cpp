/*
 * Stores component sets as data-store blocks and reads them back as engine numbers. A set keeps
 * identifier words, not numbers, so reading matches them against the same identifier area that
 * writing copied from. Adding a set also replaces the global list with a copy one entry longer.
 */
#include "engine/props/henry_sets.h"

#include "core/text.h"
#include "engine/dms/dms.h"

namespace kdx::props {
namespace {

constexpr Int kListWord = 38;  // word of the global block holding the list of sets

// Base offset of the identifier words: component c has its pair at 2c - 1 and 2c past it, so
// component 3 uses +5 and +6.
Int id_area() { return DMS_IPOFF4.i(3) > 0 ? DMS_IPOFF4.i(3) : DMS_IPOFF4.i(2); }

}  // namespace

Int add_henry_set(const std::string& name, const std::vector<Int>& comps) {
  const Int ids = id_area();
  Int len = 1 + 2 * static_cast<Int>(comps.size()), handle = 0, off = 0;
  if (ids <= 0 || DMS_ALLOCI(&len, &handle, &off) != 0 || off < 1) return 0;
  dms::plex(off).i = static_cast<Int>(comps.size());
  for (size_t k = 0; k < comps.size(); ++k) {
    dms::plex(off + 1 + 2 * Int(k)) = dms::plex(ids + 2 * comps[k] - 1);
    dms::plex(off + 2 + 2 * Int(k)) = dms::plex(ids + 2 * comps[k]);
  }
  // The list grows by one entry: a new block with the old entries copied.
  Int global = dms::kGlobalPointer;
  const Int g = DMS_LOCATI(&global);
  if (g < 1) return handle;
  Int old = dms::plex(g + kListWord - 1).i;
  const Int at = old != 0 ? DMS_LOCATI(&old) : 0;
  const Int n = at >= 1 ? dms::plex(at).i : 0;
  // With n = 1 this asks for 7 words: the count, the old entry at 1 to 3 and the new one at 4 to
  // 6.
  Int llen = 1 + 3 * (n + 1), lh = 0, lo = 0;
  if (DMS_ALLOCI(&llen, &lh, &lo) != 0 || lo < 1) return handle;
  const Int from = old != 0 ? DMS_LOCATI(&old) : 0;  // the store may have moved it
  for (Int w = 1; w <= 3 * n; ++w) dms::plex(lo + w).i = dms::plex(from + w).i;
  const std::string padded = (name + std::string(8, ' ')).substr(0, 8);
  dms::plex(lo + 3 * n + 1) = pack4(padded.substr(0, 4));
  dms::plex(lo + 3 * n + 2) = pack4(padded.substr(4, 4));
  dms::plex(lo + 3 * n + 3).i = handle;
  dms::plex(lo).i = n + 1;
  // The global block is located afresh, since the allocation may have moved it, and gets the new
  // handle only once the list is filled.
  dms::plex(DMS_LOCATI(&global) + kListWord - 1).i = lh;
  return handle;
}

// Keeps the set's order; an identifier pair that matches no current component is dropped.
std::vector<Int> henry_set_components(Int pointer) {
  std::vector<Int> out;
  const Int ids = id_area(), nc = DMS_NCOMP.i(dmsw::NCOMP);
  if (pointer == 0 || pointer == DMS_GLOBAL.i(dmsw::IMISS) || ids <= 0) return out;
  const Int at = DMS_LOCATI(&pointer);
  if (at < 1) return out;
  for (Int k = 0; k < dms::plex(at).i; ++k)
    for (Int c = 1; c <= nc; ++c)
      if (dms::plex(ids + 2 * c - 1).i == dms::plex(at + 1 + 2 * k).i &&
          dms::plex(ids + 2 * c).i == dms::plex(at + 2 + 2 * k).i) {
        out.push_back(c);
        break;
      }
  return out;
}

}  // namespace kdx::props
