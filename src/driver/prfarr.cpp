// Post-results profile conversion: the stage profiles combined with their side flows and the
// thermosyphon reboiler's pseudo-stages for the sizing library, or separated again.
#include "core/realv_words.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/driver/driver.h"
#include "src/driver/run.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

// Moves the column's profiles, in place, between internal interstage flows and total flows that
// include the side draws and the reboiler's return. In mode 1 PRFARR adds these flows to the
// internal ones and writes the reboiler's conditions into extra rows behind the stages; in other
// modes it subtracts the same flows again. convert_profiles supplies the arrays as REALV sections,
// so the positions in KDXR_RDINDX, INTV and UU_KDXC17 must be set before it is called.
void PRFARR(Real* pa, Real* pb, Real* xa, Real* xb, Real* xc, Real* xd, Real* ltot, Real* lint, const Real* lside,
            Real* l1, Real* l2, Real* vtot, Real* vint, const Real* vside, Real* fr, Real a1, Real b1,
            const Real* xa1, const Real* xb1, const Real* xc1, const Real* xd1, Real qa, Real qb, Real fr1, Real b2,
            bool enable, bool second, Int mode) {
  if (!enable) return;
  const Int n = TPSR_RD3X1.i(rd3x1::NC), nstg = TPSR_RD3X1.i(rd3x1::NSTG), k = TPSR_RD3X1.i(rd3x1::NSTGD);
  // With a nonzero NDEC the flows of the other stages stay as they are, though mode 1 still
  // rebuilds the bottom liquid.
  const bool combine_sides = TPSR_RD3X1.i(rd3x1::NDEC) == 0;
  const bool p3 = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  auto at = [](Real* v, Int j) -> Real& { return v[j - 1]; };
  auto col = [n](Real* m, Int j) { return m + (j - 1) * n; };
  if (mode == 1) {
    if (nstg >= 1) {
      // The bottom total is a sum: an internal 100 with qa 60 and qb 40 gives 200. The second
      // liquid is then taken by difference, so that l1 and l2 add up to the total.
      at(ltot, nstg) = at(lint, nstg) + qa + qb;
      if (p3) {
        at(l1, nstg) = at(fr, nstg) * at(ltot, nstg);
        at(l2, nstg) = at(ltot, nstg) - at(l1, nstg);
      }
    }
    if (combine_sides) {
      // Liquid stops at nstg - 1 because the bottom stage is set above; vapour starts at 2,
      // leaving vtot of stage 1 untouched.
      for (Int j = 1; j <= nstg - 1; ++j) at(ltot, j) = at(lint, j) + lside[j - 1];
      for (Int j = 2; j <= nstg; ++j) at(vtot, j) = at(vint, j) + vside[j - 1];
    }
    // NSTGD counts stages plus decanter entries, so with 20 stages and one decanter the reboiler
    // goes to row 22 and the second row to 23. The arrays must have room for both.
    Int m = k + 1;
    at(pa, m) = a1;
    at(pb, m) = b1;
    at(ltot, m) = qa;
    at(vtot, m) = qb;
    if (p3) at(fr, m) = fr1;
    for (Int i = 0; i < n; ++i) {
      col(xa, m)[i] = xa1[i];
      col(xd, m)[i] = xd1[i];
      if (p3) {
        col(xb, m)[i] = xb1[i];
        col(xc, m)[i] = xc1[i];
      }
    }
    if (second) {
      // The second row repeats stage 1's pressure, liquid flow and liquid composition at its own
      // temperature b2, without vapour.
      m = k + 2;
      at(pa, m) = at(pa, 1);
      at(pb, m) = b2;
      at(ltot, m) = at(ltot, 1);
      at(vtot, m) = 0.0;
      for (Int i = 0; i < n; ++i) col(xa, m)[i] = col(xa, 1)[i];
    }
    return;
  }
  if (!combine_sides || nstg < 1) return;
  for (Int j = 1; j <= nstg - 1; ++j) at(lint, j) = at(ltot, j) - lside[j - 1];
  at(lint, nstg) = at(ltot, nstg) - qa - qb;
  for (Int j = 2; j <= nstg; ++j) at(vint, j) = at(vtot, j) - vside[j - 1];
}

void convert_profiles(Run& r, bool second, Int mode, Real qa, Real qb) {
  auto rl = [&](Int pos) { return &r.realv(pos); };
  auto ix = [&](Int w) { return rl(KDXR_RDINDX.i(w)); };
  auto iv = [&](Int w) { return rl(r.intv(w)); };
  auto u17 = [&](Int w) { return rl(UU_KDXC17.i(w)); };
  PRFARR(ix(rdindx::P), ix(rdindx::T), ix(rdindx::X), ix(rdindx::X1), ix(rdindx::X2), ix(rdindx::Y), iv(109), iv(839),
         iv(222), iv(110), iv(111), iv(112), iv(840), iv(223), iv(1049), r.realv(realv::TS_P), r.realv(realv::TS_T),
         u17(kdxc17::XPOS), u17(7), u17(8), u17(kdxc17::YPOS), qa, qb, r.realv(realv::TS_BETA1), r.realv(94), true,
         second, mode);
}

}  // namespace kdx
