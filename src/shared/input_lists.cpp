// The missing markers and the lists of the input vectors by their position words.
#include "src/shared/input_lists.h"

#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"

namespace kdx::input {

Int imiss() { return DMS_GLOBAL.i(dmsw::IMISS); }
Real rmiss() { return DMS_RGLOB.r(dmsw::RMISS); }

Int* at(IVec v, Int pos) { return inside(pos, v.size()) ? v.data() + (pos - 1) : nullptr; }
Real* at(RVec v, Int pos) { return inside(pos, v.size()) ? v.data() + (pos - 1) : nullptr; }

// The position word itself must lie in INTV; a marker there is never a position, whatever the
// engine's marker is.
Int position(IVec intv, Int w, Int n) {
  if (!inside(w, intv.size())) return 0;
  const Int pos = intv(w);
  return dms::is_marker(pos, imiss()) ? 0 : inside(pos, n);
}

Int ientry(IVec intv, Int w, Int k) {
  const Int p = position(intv, w, intv.size());
  return p > 0 && k >= 1 && k <= intv.size() - p + 1 ? intv(p + k - 1) : imiss();
}

Real rentry(IVec intv, RVec realv, Int w, Int k) {
  const Int p = position(intv, w, realv.size());
  return p > 0 && k >= 1 && k <= realv.size() - p + 1 ? realv(p + k - 1) : rmiss();
}

namespace {
template <class V>
V list_of(IVec intv, V v, Int w, Int n) {
  const Int p = position(intv, w, v.size());
  if (p == 0 || n <= 0) return V();
  return V(v.data() + (p - 1), std::min(n, v.size() - p + 1));
}
}  // namespace

IVec ilist(IVec intv, Int w, Int n) { return list_of(intv, intv, w, n); }
RVec rlist(IVec intv, RVec realv, Int w, Int n) { return list_of(intv, realv, w, n); }

Int* iaddr(IVec intv, Int w) {
  const Int p = position(intv, w, intv.size());
  return p > 0 ? intv.data() + (p - 1) : nullptr;
}
Real* raddr(IVec intv, RVec realv, Int w) {
  const Int p = position(intv, w, realv.size());
  return p > 0 ? realv.data() + (p - 1) : nullptr;
}

}  // namespace kdx::input
