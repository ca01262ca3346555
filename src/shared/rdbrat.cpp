// Column specifications given on a mass or standard-volume basis, converted to the mole basis
// with the averages of the current top, stage-J and stage-K compositions.
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "src/shared/weights.h"

namespace kdx {

namespace {

struct Avg {
  Int n;
  const Int* idx;
  bool volume;
  Real operator()(const Real* m, Int col) const {
    const Real* z = m + (col - 1) * n;
    return volume ? PPUTL_AVEVL(&n, idx, z) : PPUTL_AVEMW(&n, idx, z);
  }
};

// A zero average or a zero vapour fraction would give an infinite result: the value is left as
// it stood, as for a mole-basis code.
inline void rdbrat_put(Real& out, Real num, Real den) {
  if (den != 0.0) out = num / den;
}

}  // namespace

void RDBRAT(Int n, Int j, Int b2, Int b3, Real& r2, Real m2, Real v2, Real& r3, Real m3, Real v3, Real& f,
            const Int* idx, const Real* x, const Real* y, Int b4, Real& r4, Real m4, Real v4, Int b5, Real& r5,
            Real m5, Real v5, Int b8, Real& r8, Real val8, Int b9, Real& r9, Real val9, Int b1, Int b6, Int b7,
            Real m1, Real v1, Real& r6, Real m6, Real v6, Real& r7, Real m7, Real v7, Int k, Int s) {
  if (s < 2 || s > 9) s = 1;
  const Int codes[10] = {0, b1, b2, b3, b4, b5, b6, b7, b8, b9};
  Int b = codes[s];
  if (b == 0) return;
  bool volume = b == 2;
  const Real mass[10] = {0, m1, m2, m3, m4, m5, m6, m7, val8, val9};
  const Real vols[10] = {0, v1, v2, v3, v4, v5, v6, v7, val8, val9};
  Real v = volume ? vols[s] : mass[s];
  Avg a{n, idx, volume};
  switch (s) {
    case 1: {
      if (v == 0.0) return;
      Real ax = a(x, 1);
      if (ax == 0.0) return;
      rdbrat_put(f, 1.0, (1.0 / v - 1.0) * a(y, 1) / ax + 1.0);
      break;
    }
    case 2: rdbrat_put(r2, v, (1.0 - f) * a(x, 1) + f * a(y, 1)); break;
    case 3: rdbrat_put(r3, v, a(x, j)); break;
    case 4: rdbrat_put(r4, v, a(x, 1)); break;
    case 5: rdbrat_put(r5, v, a(y, j)); break;
    case 6: rdbrat_put(r6, v * (f * a(y, 1) + (1.0 - f) * a(x, 1)), a(x, 1)); break;
    case 7: rdbrat_put(r7, v * a(x, j), a(y, j)); break;
    case 8: rdbrat_put(r8, v, a(x, k)); break;
    case 9: rdbrat_put(r9, v, a(y, k)); break;
  }
}

}  // namespace kdx
