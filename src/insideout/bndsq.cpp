// BNDSQ: before the SUM-RATES outside loop, the stage stripping factors from the base K-values
// and flows, their bounds, which stage energy balances are equations, which column and side-draw
// specifications are residuals, and which of them a manipulated variable takes over.
//
// In:  the 32 arguments of the driver's call (1 not read): NSTG, the column-specification pair
//      code v, the manipulated variables (stage indices, types, sub-codes, active flags), RDV,
//      Kb, L, V, the draw flags, the coolant-specification flags, the flow scale Ft, the
//      subcooled-exchange flag with the stage-1 liquid it uses; KDXR_KDXRC8 word 4.
// Out: S, its lower and upper bounds, the energy-balance flags, the specification flags M to S
//      (1 present, 0 absent, -1 taken over), the side-draw specification flags.
// Status: none. Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "src/insideout/insideout.h"
#include "src/insideout/sumrates.h"
#include "src/records/records.h"

namespace kdx {

namespace {

bool in(Int v, std::initializer_list<Int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

}  // namespace

void BNDSQ(const Int&, const Int& nstg, const Int&, const Int& v, const Int& nvary, IVec vrindx, IVec vrtype,
           const Real& vf, RVec kb, RVec l, RVec vv, RVec s, RVec slo, RVec shi, IVec eqn, IVec ldraw, IVec vdraw,
           Int& m, Int& nd, Int& ob, Int& pl, Int& qv, Int& rr, Int& sb, IVec lspec, IVec vspec, IVec coolspec,
           const Real& ft, const Int& subex, const Real& lt1, IVec vrsub, IVec vractv) {
  const Int n = nstg;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  // Step 1.
  if (vf < floor) {
    s(1) = on(subex) && lt1 > 0.0 ? kb(1) / lt1 : kb(1) / l(1);
    shi(1) = std::max(1000.0 / ft, std::min(2.0 * s(1), 1.0e5 / ft));
  } else {
    s(1) = kb(1) * vv(1) / l(1);
    shi(1) = std::max(1000.0, std::min(2.0 * s(1), 1.0e5));
  }
  // Step 2.
  for (Int j = 2; j <= n; ++j) {
    s(j) = kb(j) * vv(j) / l(j);
    slo(j) = std::min(0.001, std::max(0.5 * s(j), 1.0e-5));
    shi(j) = std::max(1000.0, std::min(2.0 * s(j), 1.0e5));
  }
  if (KDXR_KDXRC8.on(kdxrc8::ZEROB)) shi(n) = 1.0e20;
  // Step 3.
  for (Int j = 1; j <= n; ++j) eqn(j) = 1;
  auto cool = [&](Int j) { return coolspec.size() >= j && coolspec(j) != 0; };
  if (!cool(1) && !in(v, {5, 11, 16, 20, 22})) eqn(1) = 0;
  if (!cool(n) && !in(v, {6, 12, 17, 21, 22})) eqn(n) = 0;
  // Step 4.
  m = 1;
  nd = v <= 6 ? 1 : 0;
  ob = v >= 7 && v <= 12 ? 1 : 0;
  pl = in(v, {2, 8, 13, 18}) ? 1 : 0;
  qv = in(v, {4, 10, 15, 19}) ? 1 : 0;
  rr = in(v, {1, 7, 13, 14, 15, 16, 17}) ? 1 : 0;
  sb = in(v, {3, 9, 14, 18, 19, 20, 21}) ? 1 : 0;
  for (Int j = 1; j <= n; ++j) lspec(j) = vspec(j) = 0;
  for (Int j = 2; j <= n - 1; ++j)
    if (on(ldraw(j))) lspec(j) = 1;
  for (Int j = 2; j <= n; ++j)
    if (on(vdraw(j))) vspec(j) = 1;
  // Step 5.
  for (Int k = 1; k <= nvary; ++k) {
    if (vractv(k) != 1) continue;
    const Int t = vrtype(k), i = vrindx(k);
    auto liquid = [&]() {
      if (i >= 1 && i <= n) lspec(i) = -1;
    };
    auto vapour = [&]() {
      if (i >= 1 && i <= n) vspec(i) = -1;
    };
    if (t <= 0 || in(t, {1, 41, 43, 45})) liquid();
    else if (in(t, {2, 42, 44, 46})) vapour();
    else if (t == 3 || t == 4) {
      if (i >= 1 && i <= n) eqn(i) = 0;
    } else if (in(t, {5, 20, 27, 34})) m = -1;
    else if (in(t, {6, 21, 28, 35})) rr = -1;
    else if (in(t, {7, 22, 29, 36})) sb = -1;
    else if (in(t, {8, 23, 30, 37})) pl = -1;
    else if (in(t, {9, 24, 31, 38})) qv = -1;
    else if (in(t, {10, 15, 25, 32, 39, 64, 65})) nd = -1;
    else if (in(t, {11, 16, 26, 33, 40, 66, 67})) ob = -1;
    else if (t == 12) eqn(1) = 0;
    else if (t == 13 || (t >= 47 && t <= 52)) eqn(n) = 0;
    else if (t == 63) {
      if ((vrsub(k) & ~Int(4)) == 1) vapour();
      else liquid();
    }
  }
}

}  // namespace kdx
