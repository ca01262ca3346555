// PRFRDV and GETPRV: the active manipulated variables of a restarted column take their starting
// values from the restored profiles and the stored product flows, by type; GETPRV fetches the
// stored flow of the product drawn from a stage in a phase.
// In:  N, NC, the component list, the restored L, V, x, y, T and stored duties Q, INTV and REALV
//      (the VARY definition lists, bounds, the product and feed lists), the outlet and inlet
//      stream lists. Out: the working copies of the VARY definitions (INTV 2244-2248), values
//      (REALV list 2241) and steps (2257), each where the input has its list (values and steps
//      may be null). Status: 0; -1 for a count of active variables outside
//      1..62; -99 when a type cannot be restored from profiles (its value left as it was); a
//      failed fetch. A failure outranks -99, which outranks 0. Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/props/pputl.h"
#include "engine/streams/shs.h"
#include "engine/zini/zini.h"
#include "src/profiles/profiles.h"
#include "core/intv_words.h"

namespace kdx {

namespace {

constexpr Int kMaxActive = 62;

// The worse of two statuses: a failure over an incomplete restore over success.
Int worse(Int a, Int b) {
  if (a < 0 && a != -99) return a;
  if (b < 0 && b != -99) return b;
  return a == -99 || b == -99 ? -99 : 0;
}

// The inlets' flow of the feed basis: the listed feeds (all when none are listed), the listed
// components (the total flow when none are listed).
Real feed_basis(IVec intv, const Int* feeds, Int nmati) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), m = DMS_NCOMP.i(dmsw::NCOMP);
  const Int nlist = dms::is_marker(intv(213), imiss) ? 0 : intv(213), ncl = dms::is_marker(intv(211), imiss) ? 0 : intv(211);
  Real fb = 0.0;
  for (Int k = 1; k <= nmati && feeds != nullptr; ++k) {
    if (nlist > 0) {
      bool listed = false;
      for (Int f = 1; f <= nlist; ++f) listed = listed || intv(intv(214) + f - 1) == k;
      if (!listed) continue;
    }
    Int handle = feeds[k - 1];
    const Int loc = SHS_LOCATS(&handle);
    if (loc <= 0) continue;
    if (ncl == 0) {
      fb += plex(loc + m).r;
      continue;
    }
    for (Int c = 1; c <= ncl; ++c) {
      const Int comp = intv(intv(212) + c - 1);
      if (comp >= 1 && comp <= m) fb += plex(loc + comp - 1).r;
    }
  }
  return fb;
}

}  // namespace

void GETPRV(const Int& stagepos, const Int& phasepos, const Int& nout, const Int& stage, const Int& selector,
            IVec intv, Real& result, const Int* outlets, Int& status) {
  result = 0.0;
  status = 0;
  const Int code = selector == 1 ? 6 : 3;
  auto fetch = [&](Int k, Real& out) -> Int {
    Int handle = outlets == nullptr ? 0 : outlets[k - 1];
    const Int loc = handle != 0 ? SHS_LOCATS(&handle) : 0, len = handle != 0 ? DMS_LENTHR(&handle) : 0;
    if (loc <= 0 || len < 2) return -6;
    const Int mode = 2, id1 = plex(loc + len - 2).i, id2 = plex(loc + len - 1).i, cap = 1;
    Int r1 = 0, r2 = 0, r3 = 0, st = 0, none = 0;
    ZINI_GETPRP(&mode, &id1, &id2, &code, &cap, &none, &out, &r1, &r2, &r3, &st);
    return st;
  };
  for (Int k = 1; k <= nout; ++k) {
    if (intv(stagepos + k - 1) != stage) continue;
    const Int ph = intv(phasepos + k - 1);
    Real value = 0.0;
    if (selector == 1) {
      if (ph != 1 && ph != 5) continue;
      status = fetch(k, value);
      result = value;
      return;
    }
    if (ph == 0 || ph == 4) {
      status = fetch(k, value);
      result = value;
      return;
    }
    if (ph == 2 || ph == 3) {
      status = fetch(k, value);
      if (status < 0) return;
      result += value;
    }
  }
}

void PRFRDV(const Int& n, const Int& nc, const Int* complist, const Real* l, const Real* v, const Real* x,
            const Real* y, const Real* t, const Real* q, IVec intv, RVec realv, Real* values, Real* steps,
            Int& status, const Int* outlets, const Int& nmati, const Int* feeds) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int nvary = dms::is_marker(intv(2236), imiss) ? 0 : intv(2236);
  auto entry = [&](Int w, Int j) -> Int& { return intv(intv(w) + j - 1); };
  auto copy = [&](Int w, Int j, Int from) {
    if (dms::given_position(intv(w))) entry(w, j) = entry(from, j);
  };
  // Step 1.
  Int active = 0;
  for (Int j = 1; j <= nvary; ++j) active += entry(2217, j) == 1 ? 1 : 0;
  if (active < 1 || active > kMaxActive) {
    status = -1;
    return;
  }
  status = 0;
  // Steps 2-3. A bound that is not given leaves the step as it was.
  for (Int j = 1; j <= nvary; ++j) {
    if (entry(2217, j) != 1) continue;
    for (Int k = 0; k < 5; ++k) copy(2244 + k, j, k == 0 ? 2207 : 2210 + k);
    const Real lo = realv(intv(2208) + j - 1), hi = realv(intv(2209) + j - 1);
    if (steps && dms::below_marker(lo, miss) && dms::below_marker(hi, miss)) steps[j - 1] = 0.1 * (hi - lo);
  }
  // Step 4.
  const Int nout = dms::is_marker(intv(intv::PRODUCT_COUNT), imiss) ? 0 : intv(intv::PRODUCT_COUNT), sp = intv(intv::PRODUCT_STAGES), pp = intv(intv::PRODUCT_PHASES);
  auto product = [&](Int stage, Int selector) {
    Real r = 0.0;
    Int st = 0;
    if (nout > 0) GETPRV(sp, pp, nout, stage, selector, intv, r, outlets, st);
    status = worse(status, st);
    return r;
  };
  auto xs = [&](Int j) { return x + (j - 1) * nc; };
  auto ys = [&](Int j) { return y + (j - 1) * nc; };
  auto mx = [&](Int j) { return PPUTL_AVEMW(&nc, complist, xs(j)); };
  auto my = [&](Int j) { return PPUTL_AVEMW(&nc, complist, ys(j)); };
  auto vx = [&](Int j) { return PPUTL_AVEVL(&nc, complist, xs(j)); };
  auto vy = [&](Int j) { return PPUTL_AVEVL(&nc, complist, ys(j)); };
  for (Int j = 1; j <= nvary; ++j) {
    if (entry(2217, j) != 1) continue;
    const Int type = entry(2207, j), k = std::clamp<Int>(entry(2211, j), 1, n);
    const Real d1 = (type >= 5 && type <= 40) ? product(1, 0) : 0.0;
    const Real fb = (type == 15 || type == 16) ? feed_basis(intv, feeds, nmati) : 0.0;
    const Real d = d1 + v[0];
    Real scratch = 0.0;
    Real& out = values ? values[j - 1] : scratch;
    // Mass (27-33) and standard-volume (34-40) forms weigh liquid and vapour by their own
    // average molecular weight or standard volume.
    const bool mass = type >= 27 && type <= 33;
    const Real wx1 = type >= 27 && type <= 40 ? (mass ? mx(1) : vx(1)) : 1.0;
    const Real wy1 = type >= 27 && type <= 40 ? (mass ? my(1) : vy(1)) : 1.0;
    const Real wxn = type >= 27 && type <= 40 ? (mass ? mx(n) : vx(n)) : 1.0;
    const Real wyn = type >= 27 && type <= 40 ? (mass ? my(n) : vy(n)) : 1.0;
    switch (type) {
      case 1: case 41: out = product(k, 0); break;
      case 2: case 42: out = product(k, 1); break;
      case 3: if (q != nullptr) out = q[k - 1]; break;
      case 5: case 20: out = v[0] / d; break;
      case 6: case 21: out = l[0] / d; break;
      case 7: case 22: out = v[n - 1] / l[n - 1]; break;
      case 8: case 23: out = l[0]; break;
      case 9: case 24: out = v[n - 1]; break;
      case 10: case 25: out = d; break;
      case 11: case 26: out = l[n - 1]; break;
      case 12: if (q != nullptr) out = q[0]; break;
      case 13: if (q != nullptr) out = q[n - 1]; break;
      case 14: out = t[0]; break;
      case 15: out = d / fb; break;
      case 16: out = l[n - 1] / fb; break;
      case 18: case 19: break;
      case 27: case 34: out = v[0] * wy1 / (wx1 * d1 + v[0] * wy1); break;
      case 28: case 35: out = l[0] * wx1 / (d1 * wx1 + v[0] * wy1); break;
      case 29: case 36: out = v[n - 1] * wyn / (l[n - 1] * wxn); break;
      case 30: case 37: out = l[0] * wx1; break;
      case 31: case 38: out = v[n - 1] * wyn; break;
      case 32: case 39: out = wx1 * d1 + v[0] * wy1; break;
      case 33: case 40: out = l[n - 1] * wxn; break;
      case 43: out = product(k, 0) * mx(k); break;
      case 44: out = product(k, 1) * my(k); break;
      case 45: out = product(k, 0) * vx(k); break;
      case 46: out = product(k, 1) * vy(k); break;
      // Heat-stream, feed, reboiler, efficiency and pumparound variables, and the feed-ratio
      // types (a ratio is not a product flow): the profiles do not hold them.
      default: status = worse(status, -99); break;
    }
    if (status < 0 && status != -99) return;
  }
}

}  // namespace kdx
