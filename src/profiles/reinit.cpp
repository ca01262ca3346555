// REINIT: overall mass balance of a re-initialisation. The flow that leaves as top and bottom
// product together (P = F - other products) is split into D and B by the pair code of the two
// column specifications, rates and ratios at the ends are converted, and the end flows of the
// profiles are set to match.
//
// In:  N, per-stage products U (liquid) and W (vapour), feeds Fs, the two arrays A8, A9 of the
//      mode-1 total, the mode (1 to 6); KDXR_KDXRC4 (RDV, RR, BR, L1, VN, D, B), KDXR_KDXRC5
//      word 4 (F), UU_KDXRC1 words 2, 3, 15 (pair code, type code, last interior stage).
// Out: KDXR_KDXRC5 words 3 (P) and 5 (total), UU_KDXC11 word 8 (other products), the converted
//      specifications, the end flows of U, W, L and V, argument 10 (cleared without top vapour)
//      and argument 11 (top flow ratio).
// Status: kInconsistentSetup in word 7 of UU_KDXRC1 with a message when the column cannot balance, or only the
//      quiet flag (word 2 of KDXR_RDREIN) when word 1 of KDXR_RDREIN is 2.
// A ratio whose divisor is zero (a zero bottoms or distillate rate, a zero ratio) keeps its
// stored value instead of becoming infinite.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "engine/dms/words.h"
#include "src/shared/block_status.h"

namespace kdx {

namespace {

using kdxrc4::RDV, kdxrc4::RR, kdxrc4::BR, kdxrc4::L1, kdxrc4::VN, kdxrc4::D, kdxrc4::B;

struct Ctx {
  Int n, k, d, e;
  RVec u, w, l, v;
  const Real* fs;
  Real floor;
  bool ends_open() const { return e == 1 || e == 2 || e == 4 || e == 6; }
};

Real& spec(int word) { return KDXR_KDXRC4.r(word); }

// a / b, or the old value when b counts as zero.
void ratio_into(int word, Real a, Real b, Real floor) {
  if (std::abs(b) >= floor) spec(word) = a / b;
}

void total_step(const Ctx& c, const Real* a8, const Real* a9) {
  Real s = a8[0] + a8[c.n - 1];
  for (Int j = 2; j <= c.k; ++j) s += a8[j - 1] + a9[j - 1];
  KDXR_KDXRC5.r(kdxrc5::HTOT) = s;
}

// False when the column cannot balance.
bool balance_step(const Ctx& c) {
  Real m = c.w(c.n);
  for (Int j = 2; j <= c.k; ++j) m += c.u(j) + c.w(j);
  UU_KDXC11.r(8) = m;
  Real p = KDXR_KDXRC5.r(kdxrc5::FTOT) - m;
  if (std::abs(p) < c.floor) p = 0.0;
  KDXR_KDXRC5.r(kdxrc5::FH) = p;
  return p >= 0.0;
}

void conversion_step(const Ctx& c) {
  switch (c.d) {
    case 1: spec(L1) = spec(RR) * spec(D); break;
    case 2: ratio_into(RR, spec(L1), spec(D), c.floor); break;
    case 13: ratio_into(D, spec(L1), spec(RR), c.floor); break;
    case 9: spec(VN) = spec(BR) * spec(B); break;
    case 10: ratio_into(BR, spec(VN), spec(B), c.floor); break;
    case 19: ratio_into(B, spec(VN), spec(BR), c.floor); break;
    default: break;
  }
}

Real free_water_top() { return UU_KDXC12.on(uufw::FWON) ? UU_KDXC11.r(uufw::FWP) : 0.0; }

// False when D or B comes out negative.
bool split_step(const Ctx& c) {
  const Real p = KDXR_KDXRC5.r(kdxrc5::FH), o = free_water_top();
  Real dd = spec(D), bb = spec(B);
  if (c.d <= 6 || c.d == 13) bb = p - dd - o;
  else if ((c.d >= 7 && c.d <= 12) || c.d == 19) dd = p - o - bb;
  if (std::abs(bb) < c.floor) bb = 0.0;
  if (std::abs(dd) < c.floor) dd = 0.0;
  spec(B) = bb;
  spec(D) = dd;
  switch (c.d) {
    case 3: spec(VN) = bb * spec(BR); break;
    case 4: ratio_into(BR, spec(VN), bb, c.floor); break;
    case 7: spec(L1) = dd * spec(RR); break;
    case 8: ratio_into(RR, spec(L1), dd, c.floor); break;
    default: break;
  }
  return bb >= 0.0 && dd >= 0.0;
}

void top_split(const Ctx& c) {
  const Real vf = spec(RDV), dd = spec(D);
  c.u(1) = (1.0 - vf) * dd;
  c.w(1) = vf * dd;
  c.v(1) = vf * dd;
}

void end_flow_step(const Ctx& c) {
  const Real bb = spec(B);
  c.u(c.n) = bb;
  c.l(c.n) = bb;
  if (c.e == 1) {
    c.l(1) = spec(L1);
    Real v2 = spec(D) - c.fs[0] + spec(L1);
    if (UU_KDXC12.on(uufw::FWON)) v2 += UU_KDXC11.r(uufw::FWR) + UU_KDXC11.r(uufw::FWP);
    c.v(2) = v2;
  } else if (c.e == 2) {
    c.v(c.n) = spec(VN);
    c.l(c.n - 1) = bb + c.w(c.n) - c.fs[c.n - 1] + spec(VN);
  }
  top_split(c);
}

void final_step(const Ctx& c, Real& ratio) {
  const bool odd = c.e == 1 || c.e == 3 || c.e == 5 || c.e == 7 || c.e == 9;
  if (odd && spec(RR) != 0.0) ratio = 1.0 + (1.0 - spec(RDV)) / spec(RR);
  if (c.e == -9) c.l(1) = spec(L1);
  if (c.e == 3) c.v(c.n) = spec(VN);
}

void fail() {
  if (KDXR_RDREIN.i(1) == 2) {
    KDXR_RDREIN.i(2) = -1;
    return;
  }
  UU_KDXRC1.i(uurc1::STATUS) = kInconsistentSetup;
  message(name8("REINIT"), 1, 1, block_level(),
          {"      COLUMN NOT IN MASS BALANCE.", "      CHECK FEEDS, PRODUCTS, COL-SPECS, AND VARY SKWS."});
}

}  // namespace

void REINIT(const Int& n, const Int&, Real* u, Real* w, Real* l, Real* v, const Real* fs, const Real* a8,
            const Real* a9, Real& topvap, Real& ratio, const Int& mode) {
  KDXR_RDREIN.i(2) = 0;
  if (mode < 1 || mode > 6) return;
  Ctx c{n, UU_KDXRC1.i(uurc1::NSTGM1), UU_KDXRC1.i(uurc1::PAIR), UU_KDXRC1.i(uurc1::CLASS), RVec(u, n), RVec(w, n), RVec(l, n), RVec(v, n), fs,
        DMS_RGLOB.r(dmsw::FLOOR)};
  if (mode == 1 || mode == 5 || mode == 6) total_step(c, a8, a9);
  if (mode == 1) return;
  if (mode == 4) {
    const Real tol = DMS_RGLOB.r(dmsw::SNAP);
    Real& vf = spec(RDV);
    if (vf > 1.0 - tol) vf = 1.0;
    else if (vf < tol) vf = 0.0;
    if (vf == 0.0) {
      c.w(1) = 0.0;
      c.v(1) = 0.0;
      topvap = 0.0;
    }
    if (c.ends_open()) top_split(c);
    final_step(c, ratio);
    return;
  }
  if (mode == 3) {
    if (c.ends_open()) {
      conversion_step(c);
      if (!split_step(c)) return fail();
      end_flow_step(c);
    }
    final_step(c, ratio);
    return;
  }
  // Modes 2, 5 and 6.
  if (!balance_step(c)) return fail();
  if (!c.ends_open()) return;
  if (mode == 6) conversion_step(c);
  if (!split_step(c)) return fail();
  end_flow_step(c);
  final_step(c, ratio);
}

}  // namespace kdx
