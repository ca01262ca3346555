// VT_TRAYPARM, VT_TRAYPAR2, VT_PACKPARM, VT_PACKPAR2: the parameters of one rated section read
// from the INTERNALS lists of the block's input vectors, completed with the library's default
// correlations where the input names none.
#include "engine/dms/dms.h"
#include "engine/sizing/vt.h"

namespace {

using kdx::Int;
using kdx::Real;

struct Section {
  const Int* intv;
  const Real* realv;
  Int entry = 0;  // place in the INTERNALS lists, 0 when the sentence does not exist
  Int ival(int word) const {
    const Int at = intv[word - 1];
    return at >= 1 && entry >= 1 ? intv[at + entry - 2] : DMS_GLOBAL.i(8);
  }
  Real rval(int word) const {
    const Int at = intv[word - 1];
    return at >= 1 && entry >= 1 ? realv[at + entry - 2] : DMS_RGLOB.r(1);
  }
};

// The k-th rating sentence of the kind: its count word and the list of its numbers.
Section locate(const Int* kind, const Int* k, const Int* intv, const Real* realv) {
  Section s{intv, realv};
  const bool packed = *kind == 2;
  const Int count = intv[(packed ? 525 : 659) - 1], list = intv[(packed ? 494 : 614) - 1];
  if (*k >= 1 && *k <= count && list >= 1) s.entry = intv[list + *k - 2];
  return s;
}

}  // namespace

extern "C" void VT_TRAYPARM(const Int* kind, const Int* k, const Int* intv, const Real* realv, Int* ints, Int* codes,
                            Real* reals) {
  const Section s = locate(kind, k, intv, realv);
  if (s.entry < 1) return;
  ints[0] = s.ival(2273);
  ints[1] = s.ival(2275);
  codes[0] = s.ival(2327), codes[1] = s.ival(2329), codes[2] = s.ival(2330);
  Int ht = s.ival(2328);
  VT_TRCORRDEF(&ints[0], &codes[0], &ht, &codes[1], &codes[2]);
  reals[0] = s.rval(2276);
  reals[1] = s.rval(2412);
}

extern "C" void VT_TRAYPAR2(const Int* kind, const Int* k, const Int* intv, const Real* realv, Int* ints, Real* reals) {
  const Section s = locate(kind, k, intv, realv);
  if (s.entry < 1) return;
  reals[0] = s.rval(2317);
  reals[1] = s.rval(2318);
  reals[2] = s.rval(2298);
  reals[3] = s.rval(2299);
  reals[4] = s.rval(2347);
  ints[0] = s.ival(2328);
}

extern "C" void VT_PACKPARM(const Int* kind, const Int* k, const Int* intv, const Real* realv, Int* ints, Int* codes,
                            Real* reals) {
  const Section s = locate(kind, k, intv, realv);
  if (s.entry < 1) return;
  ints[0] = s.ival(2359), ints[1] = s.ival(2360), ints[2] = s.ival(2362);
  codes[0] = s.ival(2406), codes[1] = s.ival(2407), codes[2] = s.ival(2408);
  Int ht = s.ival(2328);
  VT_PKCORRDEF(&ints[0], &ints[1], &codes[0], &ht, &codes[1], &codes[2]);
  reals[0] = s.rval(2276);
}

extern "C" void VT_PACKPAR2(const Int* kind, const Int* k, const Int* intv, const Real* realv, Int* ints, Real* reals) {
  const Section s = locate(kind, k, intv, realv);
  if (s.entry < 1) return;
  reals[0] = s.rval(2364);
  reals[1] = s.rval(2365);
  reals[2] = s.rval(2386);
  reals[3] = s.rval(2384);
  reals[4] = s.rval(2385);
  ints[0] = s.ival(2328);
}
