// Reals copied between a vector and as many words of the data store at an offset, through the
// engine's copy. Both ends of the store's words are checked as kdx::plex checks a word; an offset
// below 1 or an empty vector copies nothing.
#pragma once
#include "core/views.h"
#include "engine/dms/lclist.h"
#include "src/shared/store.h"

namespace kdx {

inline Real* store_span(Int offset, Int count) {
  if (offset < 1 || count < 1) return nullptr;
  plex(offset + count - 1);
  return &plex(offset).r;
}

inline void copy_to_store(const RVec& from, Int offset) {
  const Int count = from.size();
  if (Real* at = store_span(offset, count)) DMS_RCOPY(from.data(), at, &count);
}

inline void copy_from_store(Int offset, const RVec& to) {
  const Int count = to.size();
  if (const Real* at = store_span(offset, count)) DMS_RCOPY(at, to.data(), &count);
}

}  // namespace kdx
