// VTPINI: which column quantities the rate-based system holds fixed (1), solves for as
// manipulated variables (-2, draws and duties -3) or leaves free (0): the specification-status
// words of KDXR_RDREA9 and the per-position duty, draw and feed flags.
//
// In:     column specifications (KDXR_RDRMOL, KDXR_RDRBAS), design specifications, manipulated
//         variables, pumparound records, the thermosyphon flag (PXDN_RDR3X4 word 4).
// Out:    KDXR_RDREA9 words 1-13, 15, 17, 18, 28, 29; KDXR_RDREA3 words 1, 2; KDXR_RDREA8 word 4;
//         KDXR_RDQTSR word 1; KDXR_RDRMOL words 8-10 and basis words of KDXR_RDIBAS from design
//         specifications; the flag arrays and duties of `a`.
// Status: none. A target outside its list marks nothing; in particular the pumparound words that
//         codes 47-52 and 56-62 mark are written only inside the pumparound records.
// Kept:   none.
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

// One specified quantity: its status word, value words on the three bases, basis word, and the
// design-specification and manipulated-variable codes that name it.
struct Quantity {
  int status, mole, mass, vol, basis;
  int ds[4];    // mole, mole, mass, standard volume
  int mv[7];
};
constexpr Quantity kQuantities[] = {
    {1, 6, 1, 2, 1, {9, 30, 36, 42}, {10, 15, 25, 32, 39, 64, 65}},   // distillate rate
    {2, 7, 3, 4, 2, {10, 31, 37, 43}, {11, 16, 26, 33, 40, 66, 67}},  // bottoms rate
    {3, 2, 11, 12, 10, {13, 34, 40, 46}, {6, 21, 28, 35, 0, 0, 0}},  // reflux ratio
    {4, 4, 5, 6, 3, {11, 32, 38, 44}, {8, 23, 30, 37, 0, 0, 0}},     // reflux rate
    {5, 3, 13, 14, 11, {14, 35, 41, 47}, {7, 22, 29, 36, 0, 0, 0}},  // boil-up ratio
    {6, 5, 7, 8, 4, {12, 33, 39, 45}, {9, 24, 31, 38, 0, 0, 0}},     // boil-up rate
};

void put(IVec v, Int k, Int value) {
  if (k >= 1 && k <= v.size()) v(k) = value;
}
void put(RVec v, Int k, Real value) {
  if (k >= 1 && k <= v.size()) v(k) = value;
}

// The column's counts the steps share.
struct Counts {
  Int m = 0, n = 0, nstgd = 0, nrec = 0, npa = 0, ni = 0, nr = 0, bottom = 0;
  bool thermo = false;
  Real miss = 0;
  static Counts read() {
    Counts c;
    c.m = TPSR_RD3X1.i(rd3x1::NENTRY), c.n = TPSR_RD3X1.i(rd3x1::NSTG), c.nstgd = TPSR_RD3X1.i(rd3x1::NSTGD);
    c.nrec = TPSR_RDR3X1.i(rdr3x1::NPA), c.npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
    c.ni = TPSR_RDR3X1.i(rdr3x1::PAWORDS), c.nr = TPSR_RDR3X1.i(rdr3x1::PAREAL);
    c.thermo = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP);
    c.bottom = c.nstgd + c.npa + 1;
    c.miss = DMS_RGLOB.r(dmsw::RMISS);
    return c;
  }
  // Integer word w of pumparound record j, or 0 outside the records.
  Int iword(Int j, Int w) const { return j >= 1 && j <= nrec && w >= 1 && w <= ni ? (j - 1) * ni + w : 0; }
  Int rword(Int j, Int w) const { return j >= 1 && j <= nrec && w >= 1 && w <= nr ? (j - 1) * nr + w : 0; }
};

// Step 2: everything the set-up marks starts free.
void clear_marks(PiniArrays& a, const Counts& c) {
  for (int w : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 15, 17, 18, 28, 29}) KDXR_RDREA9.i(w) = 0;
  for (Int i = 1; i <= c.m; ++i) put(a.duty, i, 0), put(a.feedcount, i, 0);
  for (Int k = 1; k <= TPSR_RDR3X1.i(rdr3x1::NFEED); ++k) put(a.feedflag, k, 0);
  for (Int k = 1; k <= KDXR_KDXC32.i(kdxc32::NSPEC); ++k) put(a.dsstat, k, 0);
  KDXR_RDREA8.set(rdrea8::FEED_VARY, false);
}

// Step 3: on the Newton path a draw stream without its own second value takes the first.
void newton_draws(PiniArrays& a) {
  if (!KDXR_RDREA1.on(words::LNEWTN)) return;
  const auto fill = [](RVec one, RVec two) {
    for (Int k = 1; k <= two.size() && k <= one.size(); ++k)
      if (two(k) < 0) two(k) = one(k);
  };
  fill(a.ld1, a.ld2);
  fill(a.vd1, a.vd2);
}

// Steps 4-6: column specifications, interior stages and pumparound duties.
void column_specs(PiniArrays& a, const Counts& c) {
  for (const Quantity& q : kQuantities)
    if (dms::below_marker(KDXR_RDRMOL.r(q.mole), c.miss) || dms::below_marker(KDXR_RDRBAS.r(q.mass), c.miss) || dms::below_marker(KDXR_RDRBAS.r(q.vol), c.miss))
      KDXR_RDREA9.i(q.status) = 1;
  if (dms::below_marker(KDXR_RDRMOL.r(8), c.miss)) put(a.duty, 1, 1);
  if (c.thermo) {
    put(a.duty, c.n, 1);
    if (const Int k = c.rword(c.npa + 1, 2)) KDXR_RDQTSR.r(1) = a.pareal(k);
  } else if (dms::below_marker(KDXR_RDRMOL.r(9), c.miss)) {
    put(a.duty, c.n, 1);
  }
  if (dms::below_marker(KDXR_RDRMOL.r(10), c.miss)) KDXR_RDREA9.i(18) = 1, KDXR_RDREA9.i(7) = -1;
  for (Int i = 2; i <= UU_KDXRC1.i(uurc1::NSTGM1); ++i) put(a.duty, i, 1);
  for (Int j = 1; j <= c.nrec; ++j) {
    if (const Int k = c.rword(j, 2); k && dms::below_marker(a.pareal(k), c.miss)) put(a.duty, c.nstgd + j, 1);
    if (const Int k = c.iword(j, 3); k && a.parec(k) < 0) a.parec(k) = 1;
  }
}

// The value of a design specification that names a column quantity, where that quantity's row
// reads it.
void design_value(const Quantity& q, Int basis, Real v) {
  if (basis == 0) KDXR_RDRMOL.r(q.mole) = v;
  else KDXR_RDRBAS.r(basis == 1 ? q.mass : q.vol) = v;
}

// The equation-oriented pass keeps the statuses, but its set-up has written the column
// specifications afresh from the input: a design specification's column quantity takes its value
// again, or its row would hold the input's missing value.
void design_values(const PiniArrays& a, const Counts& c) {
  for (Int k = 1; k <= KDXR_KDXC32.i(kdxc32::NSPEC) && k <= a.dstype.size(); ++k) {
    const Int t = a.dstype(k);
    if (k > a.dsact.size() || a.dsact(k) != 1 || t < 1 || t > 47) continue;
    const Real v = k <= a.dsval.size() ? a.dsval(k) : c.miss;
    for (const Quantity& q : kQuantities)
      for (int b = 0; b < 4; ++b)
        if (t == q.ds[b]) design_value(q, b <= 1 ? 0 : b - 1, v);
  }
}

// Step 7: design specifications fix what they name.
void design_specs(PiniArrays& a, const Counts& c) {
  for (Int k = 1; k <= KDXR_KDXC32.i(kdxc32::NSPEC) && k <= a.dstype.size(); ++k) {
    const Int t = a.dstype(k);
    if (k > a.dsact.size() || a.dsact(k) != 1 || t < 1 || t > 47) continue;
    put(a.dsstat, k, 1);
    const Real v = k <= a.dsval.size() ? a.dsval(k) : c.miss;
    for (const Quantity& q : kQuantities)
      for (int b = 0; b < 4; ++b)
        if (t == q.ds[b]) {
          const Int basis = b <= 1 ? 0 : b - 1;
          KDXR_RDREA9.i(q.status) = 1;
          KDXR_RDIBAS.i(q.basis) = basis;
          design_value(q, basis, v);
        }
    if (t == 15) {
      put(a.duty, 1, 1), KDXR_RDRMOL.r(8) = v, put(a.q, 1, v);
    } else if (t == 16) {
      KDXR_RDRMOL.r(9) = v;
      if (c.thermo) {
        put(a.duty, c.bottom, 1), put(a.q, c.bottom, v);
        if (const Int w = c.rword(c.npa + 1, 2)) a.pareal(w) = v;
      } else {
        put(a.duty, c.n, 1), put(a.q, c.n, v);
      }
    } else if (t == 17) {
      KDXR_RDREA9.i(18) = 1, KDXR_RDRMOL.r(10) = v;
    }
  }
}

// Step 8: manipulated variables free what they vary.
void manipulated(PiniArrays& a, const Counts& c) {
  // Codes 60-62 mark the record that the last of codes 47-52 selected; with none selected they
  // mark nothing rather than a word past the records.
  Int selected = 0;
  const auto mark_rec = [&](Int j, Int w) {
    if (const Int k = c.iword(j, w)) a.parec(k) = -2;
  };
  for (Int k = 1; k <= KDXR_KDXC32.i(kdxc32::NVARY) && k <= a.mvtype.size(); ++k) {
    const Int t = a.mvtype(k);
    if (k > a.mvact.size() || a.mvact(k) != 1 || t < 1 || t > 67) continue;
    const Int g = k <= a.mvtarget.size() ? a.mvtarget(k) : 0;
    for (const Quantity& q : kQuantities)
      for (int mv : q.mv)
        if (mv != 0 && t == mv) KDXR_RDREA9.i(q.status) = -2;
    switch (t) {
      case 1: case 41: case 43: case 45: put(a.ldraw, g, -3); break;
      case 2: case 42: case 44: case 46: put(a.vdraw, g, -3); break;
      case 3: case 4: put(a.duty, g, -3); break;
      case 5: case 20: case 27: case 34: KDXR_RDREA9.i(7) = -1; break;
      case 12: put(a.duty, 1, -2); break;
      case 13: put(a.duty, c.thermo ? c.bottom : c.n, -2); break;
      case 14: KDXR_RDREA9.i(18) = -1; break;
      case 17: {
        put(a.feedflag, g, -1);
        Int stage = g >= 1 && g <= a.feed1.size() ? a.feed1(g) : 0;
        if (stage == 0 && g >= 1 && g <= a.feed2.size()) stage = a.feed2(g);
        if (stage >= 1 && stage <= a.feedcount.size()) a.feedcount(stage) += 1;
        KDXR_RDREA8.set(rdrea8::FEED_VARY, true);
        break;
      }
      case 47: case 48: case 49:
        selected = c.npa + 1, mark_rec(selected, t == 47 ? 5 : t == 48 ? 6 : 4);
        break;
      case 50: case 51: case 52: selected = c.npa + 1, mark_rec(selected, 3); break;
      case 56: case 57: case 58: mark_rec(g, 3); break;
      case 59: put(a.duty, c.nstgd + g, -2); break;
      case 60: case 61: case 62: mark_rec(selected, t == 60 ? 5 : t == 61 ? 6 : 4); break;
      case 63: ((k <= a.mvqual.size() && (a.mvqual(k) & ~Int(4)) == 1) ? put(a.vdraw, g, -3) : put(a.ldraw, g, -3)); break;
      default: break;
    }
  }
}

}  // namespace

void VTPINI(PiniArrays& a, bool keep) {
  const Counts c = Counts::read();
  KDXR_RDREA3.i(1) = 0, KDXR_RDREA3.i(2) = 0;
  KDXR_RDREA9.i(8) = 0, KDXR_RDREA9.i(9) = 0;
  if (keep) {
    for (int w = 10; w <= 13; ++w) KDXR_RDREA9.i(w) = 0;
    design_values(a, c);
    return;
  }
  clear_marks(a, c);
  newton_draws(a);
  column_specs(a, c);
  design_specs(a, c);
  manipulated(a, c);
}

}  // namespace kdx
