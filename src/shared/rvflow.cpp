// The reversible sump flow of the Newton systems: set-ups, linking and balance rows, net flow.
//
// In:     the bottom code (UU_KDXC17 word 11), NSTG and NSD (TPSR_RD3X1 words 2 and 5), the
//         three-phase flag (PXDN_RDR3X4 word 1), the formulation and transform words (KDXR_RDRFRM
//         1-2, KDXR_RDREA6 5, KDXR_RDR3X2 1, 2, 4), the free-water option (UU_KDXC12, UU_KDXC13),
//         the flow scale S (DU_RDREA4 word 3), the missing marker (DMS_RGLOB word 1).
// Out:    KDXR_RVFLOW words 2-16 (set-ups), REALV words 213 and 214 (RVFSLN).
// Status: the set-ups return 0, or 1-4 when a taking-part liquid of a sump stage has no draw entry
//         to the other sump (rvf_failure names it); the other pieces cannot fail.
// Kept:   none (the record lives until the next set-up of any system).
#include "core/realv_words.h"
#include "src/shared/rvflow.h"

#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace rvflow {
namespace {

bool bit0(Int v) { return (v & 1) != 0; }
// An item outside the vector counts as not taking part. Just the lowest bit matters: a flag of 3
// is on, a flag of 2 is off.
bool flag(const IVec& v, Int m) { return m >= 1 && m <= v.size() && bit0(v(m)); }

// The first entry of item m's list whose destination is stage d; 0 when none.
Int entry_to(const IVec& first, const IVec& dest, Int m, Int d) {
  // Item m owns entries first(m) to first(m + 1) - 1, so first needs one element past the last
  // item. With first = 1, 3, 4, item 1 owns entries 1 and 2.
  if (m < 1 || m + 1 > first.size()) return 0;
  for (Int i = first(m); i < first(m + 1); ++i)
    if (i >= 1 && i <= dest.size() && dest(i) == d) return i;
  return 0;
}

Int bottom_code() { return UU_KDXC17.i(kdxc17::BOTTOM); }
Real scale() {
  // A scale of 0 becomes 1, so the rows can be divided by it.
  const Real s = DU_RDREA4.r(3);
  return s != 0.0 ? s : 1.0;
}
bool rate_layout() { return VT_VTMODE.i(words::VTACTV) == 1 && VT_VTMODE.i(words::VTCALC) >= 2; }

}  // namespace

// The row equates two fractions, so both liquids of the stage must be placed. The test on j keeps
// stage 0 from matching an empty record, whose stage words are 0. On false, col1 and col2 are left
// as they were.
bool Words::linking(Int j, Int& col1, Int& col2) const {
  if (j <= 0) return false;
  if (j == w[COLD] && on(C1FLOW) && on(C2FLOW)) return col1 = w[C1FRAC], col2 = w[C2FRAC], true;
  if (j == w[HOT] && on(H1FLOW) && on(H2FLOW)) return col1 = w[H1FRAC], col2 = w[H2FRAC], true;
  return false;
}

// A placed liquid gives up one draw row even where the stage has no linking row. With only liquid
// 1 placed, counts of 2 and 1 become 1 and 1.
void Words::lowers(Int j, Int& rows1, Int& rows2) const {
  if (j <= 0) return;
  const bool hot = j == w[HOT];
  if (j != w[COLD] && !hot) return;
  if (on(flow(hot, 1))) --rows1;
  if (on(flow(hot, 2))) --rows2;
}

Int rvf_place(Int bottom, Int nstg, bool three, IVec first1, IVec first2, IVec dest1, IVec dest2, IVec l1, IVec l2,
              const Placing& at, Int& nvar, Words& out) {
  // Cleared first: with any other bottom code all words stay 0, and the row pieces that read them
  // add nothing.
  out = Words{};
  if (bottom != 3 && bottom != 6) return 0;
  const Int a = nstg - 1, b = nstg;
  Int status = 0;
  // Cold liquid 1, cold liquid 2, hot liquid 1, hot liquid 2: the order the failures are numbered in.
  const struct {
    Int m, other;
    int liquid, fw, rw, ew;
    Int err;
  } part[4] = {{a, b, 1, C1FLOW, C1FRAC, C1ENT, 1},
               {a, b, 2, C2FLOW, C2FRAC, C2ENT, 2},
               {b, a, 1, H1FLOW, H1FRAC, H1ENT, 3},
               {b, a, 2, H2FLOW, H2FRAC, H2ENT, 4}};
  for (const auto& p : part) {
    // Liquid 2's flag counts only when the three-phase flag is on.
    const bool takes = p.liquid == 1 ? flag(l1, p.m) : (three && flag(l2, p.m));
    if (!takes) continue;
    const Int e = p.liquid == 1 ? entry_to(first1, dest1, p.m, p.other) : entry_to(first2, dest2, p.m, p.other);
    // The loop goes on after a failure, so the remaining liquids are still placed, while the
    // status keeps the first one: if cold liquid 2 and hot liquid 1 both lack an entry, the result
    // is 2.
    if (e == 0) {
      // Half a pair of draws cannot carry the flow: the liquid stays out and the caller stops.
      if (status == 0) status = p.err;
      continue;
    }
    out.w[p.fw] = at.flow(p.m, p.liquid);
    out.w[p.rw] = at.frac(p.m, p.liquid, e);
    out.w[p.ew] = e;
  }
  // F goes behind the unknowns counted so far: nvar = 40 on entry makes both POS and nvar 41. With
  // a placed liquid in just one sump, POS stays 0 and the balance rows are left out.
  if (out.w[C1FLOW] + out.w[C2FLOW] > 0 && out.w[H1FLOW] + out.w[H2FLOW] > 0) out.w[POS] = ++nvar;
  out.w[COLD] = a, out.w[HOT] = b;
  return status;
}

void rvf_store(const Words& w) {
  for (int k = 2; k <= 16; ++k) KDXR_RVFLOW.i(k) = w.w[k];
}

// Unlike the store, this also takes word 1, the current value of F, which the balance rows need.
Words rvf_load() {
  Words w;
  for (int k = 2; k <= 16; ++k) w.w[k] = KDXR_RVFLOW.i(k);
  w.f = KDXR_RVFLOW.r(F);
  return w;
}

// The numbers follow the part table in rvf_place, so the two must change together. Any other
// status, 0 included, gives an empty text.
const char* rvf_failure(Int status) {
  switch (status) {
    case 1: return "the cold sump's liquid 1 has no draw to the hot sump";
    case 2: return "the cold sump's liquid 2 has no draw to the hot sump";
    case 3: return "the hot sump's liquid 1 has no draw to the cold sump";
    case 4: return "the hot sump's liquid 2 has no draw to the cold sump";
    default: return "";
  }
}

// For row 1, F = 5 gives -1 and F = -5 gives 0; for row 2 they give 0 and 1. At F = 0 the rows get
// -0.5 and 0.5, so F's column keeps a nonzero entry there too.
Real dmax(int row, Real f) {
  if (row == 1) return f > 0.0 ? -1.0 : f == 0.0 ? -0.5 : 0.0;
  return f < 0.0 ? 1.0 : f == 0.0 ? 0.5 : 0.0;
}

// With one cold liquid of flow 100, fraction 0.3 and F = 20, row 1 leaves 100 * 0.3 - 20 = 10. Row
// 2 subtracts nothing for that F, so its residual is the whole hot draw, which the solve must
// bring to 0.
Balance rvf_balance(const Words& w, int row, RVec l1flow, RVec l2flow, RVec phi1, RVec phi2, Real f) {
  Balance b;
  const bool hot = row == 2;
  const Int m = hot ? w.w[HOT] : w.w[COLD];
  for (int liq = 1; liq <= 2; ++liq) {
    // The fraction and entry words are reached as fw + 1 and fw + 2, so the three word numbers of
    // a liquid must stay consecutive.
    const int fw = Words::flow(hot, liq);
    if (!w.on(fw) || !w.on(fw + 1)) continue;
    const RVec& flow = liq == 1 ? l1flow : l2flow;
    const RVec& phi = liq == 1 ? phi1 : phi2;
    const Real L = flow(m), s = phi(w.w[fw + 2]);
    b.has[liq] = true;
    b.r += L * s;
    // The term is a product, so its slope in the flow is the fraction and its slope in the
    // fraction is the flow.
    b.dflow[liq] = s;
    b.dfrac[liq] = L;
  }
  // max(F, 0) of a value that is not a number counts as 0.
  const Real part = std::isnan(f) ? 0.0 : hot ? std::max(-f, 0.0) : std::max(f, 0.0);
  b.r -= part;
  b.dF = std::isnan(f) ? 0.0 : dmax(row, f);
  return b;
}

// RVFJC2 and RVFEB2 write their values in this same order, without column numbers, so a change
// here needs the same change there. Liquid 1 with its flow at 50, n1 = 3 and its fraction at 58,
// no liquid 2 and F at 90 give 50, 51, 52, 58, 90.
std::vector<Int> balance_cols(const Words& w, int row, Int n1, Int n2) {
  std::vector<Int> c;
  if (!w.exists()) return c;
  const bool hot = row == 2;
  for (int liq = 1; liq <= 2; ++liq) {
    const int fw = Words::flow(hot, liq);
    if (!w.on(fw)) continue;
    for (Int k = 0; k < (liq == 1 ? n1 : n2); ++k) c.push_back(w.w[fw] + k);
    c.push_back(w.w[fw + 1]);
  }
  c.push_back(w.w[POS]);
  return c;
}

}  // namespace rvflow

namespace {

Int nstg() { return TPSR_RD3X1.i(rd3x1::NSTG); }
bool three() { return PXDN_RDR3X4.on(rdr3x4::THREE_PHASE); }

// Flow-block sizes of the three-phase Newton layout: component form, or one total-flow column.
Int block1() { return KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2 || rvflow::rate_layout() ? 1 : KDXR_RDREA6.i(rdrea6::NCLIQ); }
Int block2() { return KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2 || rvflow::rate_layout() ? 1 : KDXR_RDR3X2.i(4); }

// An item outside the list has no entries, so the position sums below never read past its end.
Int count(const IVec& first, Int m) { return (m >= 1 && m + 1 <= first.size()) ? first(m + 1) - first(m) : 0; }

}  // namespace

// Gives rvf_place the position rules of the rate-based or the three-phase Newton layout. The words
// are stored whatever the status, so none from an earlier set-up remain.
Int KDXR_RVF_SETUP(IVec vstart, IVec ntail, IVec first1, IVec first2, IVec firstV, IVec dest1, IVec dest2, IVec l1,
                   IVec l2, IVec v, Int& nvar, const rvflow::RateIndex* index) {
  const auto f = [](const IVec& x, Int m) { return m >= 1 && m <= x.size() && (x(m) & 1) != 0 ? 1 : 0; };
  rvflow::Placing at;
  if (index && rvflow::rate_layout()) {
    // One liquid: the rate-based callers pass its lists in both places.
    at.flow = [&](Int m, int) { return (*index)(m, 1) + KDXR_RDREA6.i(rdrea6::NCLIQ); };
    // Entry numbers run over all items, so first1(m) is taken off to get the place within item m.
    at.frac = [&](Int m, int, Int e) { return (*index)(m, 9) + (e - first1(m)); };
  } else {
    const bool tot = KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2;
    const bool fw = UU_KDXC12.on(uufw::FWON);
    // tot and fw are captured by value because they end with this block, while rvf_place calls the
    // function after it. With total flows, vstart(m) = 100, NCLIQ = 4, NB1 = 5, word 4 of
    // KDXR_RDR3X2 = 3 and no free water, liquid 1's flow is at 104 and liquid 2's at 100 + 5 + 3 =
    // 108.
    at.flow = [&, tot, fw](Int m, int liq) {
      if (liq == 1) return vstart(m) + (tot ? KDXR_RDREA6.i(rdrea6::NCLIQ) : 0);
      // Free water keeps one flow in liquid 2 and no total.
      return vstart(m) + f(l1, m) * KDXR_RDRFRM.i(rdrfrm::NB1) + (tot && !fw ? KDXR_RDR3X2.i(4) : 0);
    };
    at.frac = [&](Int m, int liq, Int e) {
      // Counted back from the start of the next item, so vstart must reach one item past the hot
      // sump. With that start at 200, a tail of 2, one vapour, two liquid 2 and three liquid 1
      // entries, the base is 192: liquid 1 has 192 to 194, liquid 2 has 195 and 196.
      const Int base = vstart(m + 1) - ntail(m) - f(v, m) * count(firstV, m) - f(l2, m) * count(first2, m) -
                       f(l1, m) * count(first1, m);
      return liq == 1 ? base + (e - first1(m)) : base + f(l1, m) * count(first1, m) + (e - first2(m));
    };
  }
  rvflow::Words w;
  const Int st =
      rvflow::rvf_place(rvflow::bottom_code(), nstg(), three(), first1, first2, dest1, dest2, l1, l2, at, nvar, w);
  rvflow::rvf_store(w);
  return st;
}

// Here an item begins with one flow for each phase present, followed by the fractions of liquid 1
// and then of liquid 2. With wstart(m) = 60, all three phases and two liquid 1 entries, the liquid
// flows are at 60 and 61, and the fractions start at 63 for liquid 1 and 65 for liquid 2.
Int EB3_RVF_SETUP(IVec wstart, IVec first1, IVec first2, IVec, IVec dest1, IVec dest2, IVec l1, IVec l2, IVec v,
                  Int& nvar) {
  const auto f = [](const IVec& x, Int m) { return m >= 1 && m <= x.size() && (x(m) & 1) != 0 ? 1 : 0; };
  rvflow::Placing at;
  at.flow = [&](Int m, int liq) { return liq == 1 ? wstart(m) : wstart(m) + f(l1, m); };
  at.frac = [&](Int m, int liq, Int e) {
    const Int base = wstart(m) + f(l1, m) + f(l2, m) + f(v, m);
    return liq == 1 ? base + (e - first1(m)) : base + f(l1, m) * count(first1, m) + (e - first2(m));
  };
  rvflow::Words w;
  const Int st =
      rvflow::rvf_place(rvflow::bottom_code(), nstg(), three(), first1, first2, dest1, dest2, l1, l2, at, nvar, w);
  rvflow::rvf_store(w);
  return st;
}

// Each linking piece lowers the counts in this way, also when it writes no row, so the caller's
// passes agree on how many draw rows are left.
void RVFNAM(Int j, Int& rows1, Int& rows2) { rvflow::rvf_load().lowers(j, rows1, rows2); }

void RVFDM1(Int j, Int& neq, Int& nnz, Int& rows1, Int& rows2) {
  const rvflow::Words w = rvflow::rvf_load();
  Int c1 = 0, c2 = 0;
  // One row with two entries, which RVFJC1 and RVFSP1 must fill.
  if (w.linking(j, c1, c2)) neq += 1, nnz += 2;
  w.lowers(j, rows1, rows2);
}

void RVFRS1(Int j, RVec phi1, RVec phi2, Int& row, RVec res, Int& rows1, Int& rows2) {
  const rvflow::Words w = rvflow::rvf_load();
  Int c1 = 0, c2 = 0;
  if (w.linking(j, c1, c2)) {
    const bool hot = j == w.w[rvflow::HOT];
    // phi1 and phi2 are indexed by draw entry, not by position in the unknown vector, so the entry
    // words are used here and not the fraction columns.
    res(++row) = phi1(w.w[hot ? rvflow::H1ENT : rvflow::C1ENT]) - phi2(w.w[hot ? rvflow::H2ENT : rvflow::C2ENT]);
  }
  w.lowers(j, rows1, rows2);
}

void RVFJC1(Int j, Int& nrow, Int& pos, RVec jac, Int& rows1, Int& rows2) {
  const rvflow::Words w = rvflow::rvf_load();
  Int c1 = 0, c2 = 0;
  if (w.linking(j, c1, c2)) {
    ++nrow;
    // The constant slopes of phi1 - phi2, in the order in which RVFSP1 writes the two columns.
    // Before and after the call, pos is the last place filled.
    jac(pos + 1) = 1.0, jac(pos + 2) = -1.0;
    pos += 2;
  }
  w.lowers(j, rows1, rows2);
}

void RVFSP1(Int j, Int& nrow, Int& pos, IVec irow, IVec jcol, Int& rows1, Int& rows2) {
  const rvflow::Words w = rvflow::rvf_load();
  Int c1 = 0, c2 = 0;
  if (w.linking(j, c1, c2)) {
    ++nrow;
    irow(pos + 1) = nrow, jcol(pos + 1) = c1;
    irow(pos + 2) = nrow, jcol(pos + 2) = c2;
    pos += 2;
  }
  w.lowers(j, rows1, rows2);
}

// Counts the columns that RVFSP2 writes, so the count and the pattern cannot differ. With one
// liquid in each sump and flow blocks of 4, each row has 4 + 1 + 1 = 6 entries and nnz grows by
// 12.
void RVFDM2(Int& neq, Int& nnz) {
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  neq += 2;
  nnz += Int(rvflow::balance_cols(w, 1, block1(), block2()).size() +
             rvflow::balance_cols(w, 2, block1(), block2()).size());
}

// F is read from word 1 of the record, not from an argument, so that word must hold the current
// iterate before any balance residual or Jacobian is formed.
void RVFRS2(RVec l1flow, RVec l2flow, RVec phi1, RVec phi2, Int& row, RVec res) {
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  for (int r = 1; r <= 2; ++r)
    res(row + r) = rvflow::rvf_balance(w, r, l1flow, l2flow, phi1, phi2, w.f).r / rvflow::scale();
  row += 2;
}

void RVFJC2(Int nc, IVec cls, RVec l1flow, RVec l2flow, RMat l1, RMat l2, RVec phi1, RVec phi2, RVec x, Int& row,
            Int& pos, RVec jac) {
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  const bool rate = rvflow::rate_layout(), tot = KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2;
  const bool fw = UU_KDXC12.on(uufw::FWON);
  const Int kw = UU_KDXC13.i(uufw::WATER);
  const Real s = rate ? 1.0 : rvflow::scale();
  for (int r = 1; r <= 2; ++r) {
    const bool hot = r == 2;
    const Int m = hot ? w.w[rvflow::HOT] : w.w[rvflow::COLD];
    const rvflow::Balance b = rvf_balance(w, r, l1flow, l2flow, phi1, phi2, w.f);
    for (int liq = 1; liq <= 2; ++liq) {
      const int fwd = rvflow::Words::flow(hot, liq);
      if (!w.on(fwd)) continue;
      // The code selects how the flow unknown is stored: 1 as a square root (flow = x * x, slope
      // 2x), 2 as a logarithm (slope equal to the flow), otherwise untransformed. A flow of 9 held
      // as x = 3 has slope 6.
      const Int t = KDXR_RDR3X2.i(liq);
      const Real phi = b.dflow[liq];
      // The derivative of a flow with respect to its (transformed) unknown.
      const auto slope = [&](Int col, Real flow) { return t == 1 ? 2.0 * x(col) : t == 2 ? flow : 1.0; };
      if (rate) {
        jac(++pos) = phi;
      } else if (tot) {
        jac(++pos) = phi * slope(w.w[fwd], liq == 1 ? l1flow(m) : l2flow(m)) / s;
      } else {
        // The liquid's flow is the sum of its component flows, so each component column has the
        // slope phi before the transform. Components with cls > 0 have no column, and with free
        // water liquid 2 keeps only component kw. col moves on only after a written value, and the
        // number written must match the block size used for the pattern.
        Int col = w.w[fwd];
        for (Int k = 1; k <= nc; ++k) {
          if (cls(k) > 0 || (liq == 2 && fw && k != kw)) continue;
          jac(++pos) = phi * slope(col, liq == 1 ? l1(k, m) : l2(k, m)) / s;
          ++col;
        }
      }
      jac(++pos) = b.dfrac[liq] / s;
    }
    // Written even when the slope is 0, so the pattern stays the same when the flow changes
    // direction.
    jac(++pos) = b.dF / s;
  }
  row += 2;
}

void RVFSP2(const void*, IVec, Int& row, Int& pos, IVec irow, IVec jcol) {
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  // The rows are numbered row + 1 and row + 2, so row must arrive with the same value as in the
  // residual pass.
  for (int r = 1; r <= 2; ++r)
    for (Int c : rvflow::balance_cols(w, r, block1(), block2())) irow(++pos) = row + r, jcol(pos) = c;
  row += 2;
}

void RVFEB4(Int& neq, Int& nnz) {
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  neq += 2;
  // With one column per flow, a row has 3 entries for one placed liquid and 5 for two.
  nnz += Int(rvflow::balance_cols(w, 1, 1, 1).size() + rvflow::balance_cols(w, 2, 1, 1).size());
}

void RVFEB1(RVec l1flow, RVec l2flow, RVec phi1, RVec phi2, Int& row, RVec res) {
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  for (int r = 1; r <= 2; ++r) res(row + r) = rvflow::rvf_balance(w, r, l1flow, l2flow, phi1, phi2, w.f).r;
  row += 2;
}

// Values only, in the order of RVFEB3's pattern; the slopes are unscaled like the residuals of
// RVFEB1.
void RVFEB2(RVec l1flow, RVec l2flow, RVec phi1, RVec phi2, Int& pos, RVec jac) {
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  for (int r = 1; r <= 2; ++r) {
    const rvflow::Balance b = rvf_balance(w, r, l1flow, l2flow, phi1, phi2, w.f);
    for (int liq = 1; liq <= 2; ++liq) {
      if (!w.on(rvflow::Words::flow(r == 2, liq))) continue;
      jac(++pos) = b.dflow[liq];
      jac(++pos) = b.dfrac[liq];
    }
    jac(++pos) = b.dF;
  }
}

void RVFEB3(Int& row, Int& pos, IVec irow, IVec jcol) {
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  for (int r = 1; r <= 2; ++r)
    for (Int c : rvflow::balance_cols(w, r, 1, 1)) irow(++pos) = row + r, jcol(pos) = c;
  row += 2;
}

// Works the net flow out from the solved draws rather than from F, positive from cold to hot.
// Bottom codes other than 2, 3, 5 and 6 leave the missing marker in both words.
void RVFSLN(IVec first1, IVec first2, IVec dest1, IVec dest2, RVec phi1, RVec phi2, RVec l1flow, RVec l2flow, Int nc,
            IVec comps, RMat x, RVec realv) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int code = rvflow::bottom_code(), n = nstg(), nsd = TPSR_RD3X1.i(rd3x1::NSTGD);
  realv(realv::SUMP_MASS) = miss;
  Real r = miss;
  Int js = 0;
  if (code == 3 || code == 6) {
    const rvflow::Words w = rvflow::rvf_load();
    // The entry word is tested before it indexes phi; a liquid that was not placed adds 0.
    const auto part = [&](int fw, const RVec& phi, const RVec& flow, Int m) {
      return w.on(fw) && w.on(fw + 2) ? phi(w.w[fw + 2]) * flow(m) : 0.0;
    };
    const Int a = w.w[rvflow::COLD], b = w.w[rvflow::HOT];
    r = part(rvflow::C1FLOW, phi1, l1flow, a) + part(rvflow::C2FLOW, phi2, l2flow, a) -
        part(rvflow::H1FLOW, phi1, l1flow, b) - part(rvflow::H2FLOW, phi2, l2flow, b);
    // The mass needs the composition of the sump the liquid leaves: for r = -5 that is the hot
    // sump, for r = 5 or 0 the cold one.
    js = r < 0.0 ? b : a;
  } else if (code == 2 || code == 5) {
    // The hot sump is the item after the decanters; stage NSTG the cold sump.
    js = nsd + 1;
    // Only draws from js into stage NSTG are counted, and they run from hot to cold, so they are
    // subtracted. Without such an entry the flow is 0, not missing.
    r = 0.0;
    if (const Int i1 = rvflow::entry_to(first1, dest1, js, n); i1 > 0) r -= l1flow(js) * phi1(i1);
    if (three())
      if (const Int i2 = rvflow::entry_to(first2, dest2, js, n); i2 > 0) r -= l2flow(js) * phi2(i2);
  }
  realv(realv::SUMP_FLOW) = r;
  // The mass keeps the marker when the flow is missing or x has no column js. A flow of -2 with an
  // average weight of 18 gives -36.
  if (dms::not_marker(r, miss) && js >= 1 && js <= x.cols()) realv(realv::SUMP_MASS) = r * PPUTL_AVEMW(&nc, comps.data(), &x(1, js));
}

}  // namespace kdx
