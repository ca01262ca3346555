// RD3SNP: the specification state of the three-phase Newton system. Prepares it from the input
// (which column specifications have rows, which duties and side-draw flows are fixed or free,
// which liquids an item must keep), applies the design specifications and manipulated variables
// solved with the column, and takes and restores a snapshot around the energy-balance sub-solve.
// Inputs: the column arrays named in threephase.h; prepare, reset and snapshot flags. Outputs:
// the flag arrays, KDXR_RDREA9, the specification values, KDXR_RDSSAV, KDXR_RDQTSR and the
// snapshot area. No status, no message. Kept state: the snapshot (the caller's scratch area when
// it hands one, else this file's own) and the pumparound record manipulated variables last
// addressed.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/heat_loss.h"
#include "src/shared/input_lists.h"
#include "src/newton3p/rd3snp.h"

namespace kdx {
namespace {

// The snapshot when the caller hands no area of its own for it: pumparound flow flags, then five
// per-item flag arrays.
std::vector<Int> own_area;
// The pumparound record that manipulated variables of the pumparound kinds address (0: none yet).
Int current_pa = 0;

struct Counts {
  Int n, nstg, m, npa, p, w3, w4, nf, nds, nvary, ncomp, nout, ndec;
};

// The brine of an electrolyte column is kept as liquid 2 when water is among the second liquid's
// key components; beside another second liquid it is the first liquid, where the phase test puts
// a single liquid and where the activity-basis reactions of the liquid have their rows.
bool aqueous_second_liquid() {
  const Int w = UU_KDXC13.i(uufw::WATER), nc = TPSR_RD3X1.i(rd3x1::NC), at = KDXR_WUDL03.i(71);
  if (w < 1 || w > nc || at < 1 || DMS_WORK.i(dmsw::IAREA) < 1) return true;
  const Int* keys = reinterpret_cast<const Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1)) + at - 1;
  return (keys[w - 1] & 1) != 0;
}

IVec iv(Int* p, Int n) { return (p && n > 0) ? IVec(p, n) : IVec(); }
RVec rv(Real* p, Int n) { return (p && n > 0) ? RVec(p, n) : RVec(); }
bool has(const IVec& v, Int j) { return j >= 1 && j <= v.size(); }
bool has(const RVec& v, Int j) { return j >= 1 && j <= v.size(); }

struct Snp {
  Counts c;
  Real miss;
  bool three;
  IVec duty, f1, f2, fl, fv;      // duty and draw-flow flags per item
  IVec req1, req2;                // required marks
  IVec parec, padraw, patype;
  RVec pareal;
  IVec s[6];                      // snapshot parts
  bool reboiler = false;          // a bottom pumparound loop carries the reboiler
  Int nrec = 0;                   // pumparound records
  Int rb = 0;                     // the reboiler's pumparound record
  bool rb_duty = false;           // the reboiler record holds a duty

  bool pos_given(Real v) const { return dms::positive_below_marker(v, miss); }
  Int& pa_int(Int k, Int w) { return parec(c.w4 * (k - 1) + w); }
  bool pa_real(Int k, Int w) const { return has(pareal, c.w3 * (k - 1) + w); }
  Real& pa_value(Int k, Int w) { return pareal(c.w3 * (k - 1) + w); }
  bool pa_has(Int k, Int w) const { return k >= 1 && has(parec, c.w4 * (k - 1) + w); }
  // The liquid-draw item of stage s (a stage beyond the map keeps its number).
  Int liquid_item(const IVec& map, Int s) const { return (s >= 1 && s <= c.nstg && has(map, s)) ? map(s) : s; }
  void mark(Int item, Int pc) {
    if (pc == 2 && has(req1, item)) req1(item) = -1;
    if (pc == 3 && has(req2, item)) req2(item) = -1;
  }
};

Real& rdv_spec_mole(int k) {
  static const int mole[7] = {0, 6, 7, 2, 4, 3, 5};
  return KDXR_RDRMOL.r(mole[k]);
}
Real& rdv_spec_basis(int k, int second) {
  static const int mass[7] = {0, 1, 3, 11, 5, 13, 7};
  return KDXR_RDRBAS.r(mass[k] + second);
}

// The saved specification words: KDXR_RDREA9 words 1-6, 28, 29, 18 against KDXR_RDSSAV 1-6, 10-12.
void save_specs() {
  for (int w = 1; w <= 6; ++w) KDXR_RDSSAV.i(w) = KDXR_RDREA9.i(w);
  KDXR_RDSSAV.i(10) = KDXR_RDREA9.i(28), KDXR_RDSSAV.i(11) = KDXR_RDREA9.i(29), KDXR_RDSSAV.i(12) = KDXR_RDREA9.i(18);
}
void restore_specs() {
  for (int w = 1; w <= 6; ++w) KDXR_RDREA9.i(w) = KDXR_RDSSAV.i(w);
  KDXR_RDREA9.i(28) = KDXR_RDSSAV.i(10), KDXR_RDREA9.i(29) = KDXR_RDSSAV.i(11), KDXR_RDREA9.i(18) = KDXR_RDSSAV.i(12);
}
void clear_specs() {
  for (int w : {1, 2, 3, 4, 5, 6, 28, 29, 18}) KDXR_RDREA9.i(w) = 0;
}

}  // namespace

bool column_spec_given(int k) {
  if (k == 7 || k == 8) return input::given(KDXR_RDRMOL.r(k + 1));
  return input::given(rdv_spec_mole(k)) || input::given(rdv_spec_basis(k, 0)) || input::given(rdv_spec_basis(k, 1));
}

namespace {

// The call's arrays that the steps read or write beyond the flags of Snp, under their argument
// names.
struct SnpCall {
  Int *work39, *work43, *work47;
  Real *work41, *work42, *work45, *work46, *work49, *work50;
  Int *feed_stages, *feed_stages2;
  Real *q, *work27, *work29, *ibas7, *ibas8;
  Int* i1;
  Real* r2;
  Int *i55, *i5, *work66, *work68, *work69, *i19, *i29, *work61, *i30, *i31, *work62;
  Int *reac32, *i52, *i53, *i86, *i54, *i59, *i60, *i87, *i61, *reac31, *i51, *i58;
  Int *wudl1, *work21;
  Real* wudl75;
  Int *idx, *wudl63, *work79, *work80, *i108, *i109;
};

// The counts of the call, none below 0.
Counts snp_counts() {
  Counts c;
  c.n = TPSR_RD3X1.i(rd3x1::NENTRY), c.nstg = TPSR_RD3X1.i(rd3x1::NSTG), c.m = TPSR_RD3X1.i(rd3x1::NSTGD);
  c.ndec = TPSR_RD3X1.i(rd3x1::NDEC);
  c.npa = TPSR_RDR3X1.i(rdr3x1::NPA), c.p = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), c.w3 = TPSR_RDR3X1.i(rdr3x1::PAREAL),
  c.w4 = TPSR_RDR3X1.i(rdr3x1::PAWORDS);
  c.nf = TPSR_RDR3X1.i(rdr3x1::NFEED), c.nout = TPSR_RDR3X1.i(rdr3x1::NPROD);
  c.nds = KDXR_KDXC32.i(kdxc32::NSPEC), c.nvary = KDXR_KDXC32.i(kdxc32::NVARY), c.ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  for (Int* v : {&c.n, &c.nstg, &c.m, &c.ndec, &c.npa, &c.p, &c.w3, &c.w4, &c.nf, &c.nout, &c.nds, &c.nvary, &c.ncomp})
    *v = std::max<Int>(*v, 0);
  return c;
}

// The snapshot area: the caller's six parts, or this file's own.
void snapshot_area(Snp& z, Int* const (&given)[6]) {
  const Int n = z.c.n;
  Int* parts[6] = {given[0], given[1], given[2], given[3], given[4], given[5]};
  const Int len[6] = {z.c.npa, n, n, n, n, n};
  const bool theirs = std::all_of(parts, parts + 6, [](Int* p) { return p != nullptr; });
  if (!theirs) {
    own_area.resize(size_t(z.c.npa + 5 * n + 1), 0);
    Int off = 0;
    for (int k = 0; k < 6; ++k) parts[k] = own_area.data() + off, off += len[k];
  }
  for (int k = 0; k < 6; ++k) z.s[k] = iv(parts[k], len[k]);
}

// The duty and draw-flow flags of every item and the pumparounds' flow flags, into the snapshot
// (save) or back from it.
void snp_copy_flags(Snp& z, bool save) {
  const Int n = z.c.n;
  IVec* flags[5] = {&z.duty, &z.f1, &z.f2, &z.fl, &z.fv};
  for (int k = 0; k < 5; ++k) {
    if ((k == 1 || k == 2) && !z.three) continue;
    IVec& f = *flags[k];
    for (Int j = 1; j <= n && j <= f.size() && j <= z.s[k + 1].size(); ++j)
      (save ? z.s[k + 1](j) : f(j)) = save ? f(j) : z.s[k + 1](j);
  }
  for (Int k = 1; k <= z.c.npa; ++k)
    if (z.pa_has(k, 3) && has(z.s[0], k)) (save ? z.s[0](k) : z.pa_int(k, 3)) = save ? z.pa_int(k, 3) : z.s[0](k);
}

// Prepare clear, 1: the snapshot back.
void restore_snapshot(Snp& z) {
  restore_specs();
  if (z.rb_duty) z.pa_value(z.rb, 2) = KDXR_RDQTSR.r(1);
  snp_copy_flags(z, false);
}

// Prepare set, 1: the snapshot taken; the duties are free until the steps below fix them.
void take_snapshot(Snp& z) {
  save_specs();
  if (z.rb_duty) KDXR_RDQTSR.r(1) = z.pa_value(z.rb, 2);
  snp_copy_flags(z, true);
  for (Int j = 1; j <= z.duty.size(); ++j) z.duty(j) = 0;
}

// 3, snapshot set: the liquids the material outlets draw must stay.
void outlet_marks(Snp& z, const SnpCall& a) {
  const Counts& c = z.c;
  const IVec map = iv(a.wudl63, c.nstg);
  const IVec ostage = iv(a.work79, c.nout), ocode = iv(a.work80, c.nout);
  for (Int o = 1; o <= c.nout && o <= ostage.size() && o <= ocode.size(); ++o) {
    const Int pc = ocode(o) >= 10 ? ocode(o) - 10 : ocode(o);
    Int s = ostage(o);
    if (pc != 1 && s <= c.nstg) s = z.liquid_item(map, s);
    z.mark(s, pc);
  }
  if (!z.three && UU_KDXC12.on(uufw::FWON) && KDXR_RDREA6.i(rdrea6::KTOP) != 1) z.mark(1, 2), z.mark(1, 3);
}

void snp_zero(IVec v) {
  for (Int k = 1; k <= v.size(); ++k) v(k) = 0;
}

// 3, snapshot clear: every flag from nothing; the bottom side draw moved onto the stage S that
// carries it; with the Newton path, a negative draw specification becomes the draw fraction.
void initial_flags(Snp& z, const SnpCall& a, Int& a67, Int& a68) {
  const Counts& c = z.c;
  const Int n = c.n, nstg = c.nstg;
  for (int w : {7, 8, 9, 10, 11, 12, 13, 15, 16, 17}) KDXR_RDREA9.i(w) = 0;
  const bool elec2 = KDXR_RDELEC.on(1) && z.three && !UU_KDXC12.on(uufw::FWON) && aqueous_second_liquid();
  IVec fcount = iv(a.reac31, n), c1 = iv(a.i51, n), c2 = iv(a.i58, n);
  for (Int j = 1; j <= n; ++j) {
    if (has(z.req1, j)) z.req1(j) = 0;
    if (has(z.req2, j)) z.req2(j) = elec2 ? -1 : 0;
    for (IVec* f : {&z.fl, &z.fv, &z.duty, &fcount, &c1, &c2})
      if (has(*f, j)) (*f)(j) = 0;
    if (has(z.f1, j)) z.f1(j) = -2;
    if (has(z.f2, j)) z.f2(j) = -2;
  }
  for (Int* v : {a.i52, a.i53, a.i86, a.i54}) snp_zero(iv(v, n * c.ncomp));
  if (z.three)
    for (Int* v : {a.i59, a.i60, a.i87, a.i61}) snp_zero(iv(v, n * c.ncomp));
  if (has(z.fv, 1)) z.fv(1) = -2;
  const Int sb = KDXR_RDR3X6.i(3);
  if (has(z.fl, sb)) z.fl(sb) = -2;
  if (sb != nstg)
    for (Real* v : {a.ibas7, a.work27, a.work29}) {
      RVec f = rv(v, n);
      if (has(f, nstg) && has(f, sb) && z.pos_given(f(nstg)) && !z.pos_given(f(sb))) std::swap(f(nstg), f(sb));
    }
  snp_zero(iv(a.reac32, c.nf));
  snp_zero(iv(a.i55, c.nds));
  a67 = 0, a68 = 0;
  if (KDXR_RDREA1.on(words::LNEWTN)) {
    const struct {
      Int* st;
      Real* fr;
      Real* sp;
    } lists[3] = {{a.work39, a.work41, a.work42}, {a.work43, a.work45, a.work46}, {a.work47, a.work49, a.work50}};
    for (const auto& l : lists) {
      const IVec st = iv(l.st, n + 1);
      const Int ne = st.size() ? st(n + 1) - 1 : 0;
      RVec fr = rv(l.fr, ne), sp = rv(l.sp, ne);
      for (Int e = 1; e <= ne && e <= fr.size() && e <= sp.size(); ++e)
        if (sp(e) < 0.0) sp(e) = fr(e);
    }
  }
}

// 4, snapshot or reset set: the specifications the input gives are fixed; with a reboiler loop
// the bottom stage's duty moves to the reboiler item in an NQ run.
void given_specs(Snp& z, const SnpCall& a, bool snapshot) {
  const Counts& c = z.c;
  const Int nstg = c.nstg;
  RVec duty = rv(a.q, c.n);
  for (int k = 1; k <= 6; ++k)
    if (column_spec_given(k)) KDXR_RDREA9.i(k) = 1;
  if (column_spec_given(7) && has(z.duty, 1)) z.duty(1) = 1;
  if (z.reboiler) {
    const Int item = c.m + z.rb;
    if (KDXR_KDXRC8.on(kdxrc8::NQRUN) && has(duty, nstg) && has(duty, item)) {
      duty(item) = duty(nstg), duty(nstg) = 0.0;
      if (has(z.duty, item)) z.duty(item) = 0;
    }
    if (has(z.duty, nstg)) z.duty(nstg) = 1;
    if (!snapshot && z.rb_duty) KDXR_RDQTSR.r(1) = z.pa_value(z.rb, 2);
  } else if (column_spec_given(8) && has(z.duty, nstg)) {
    z.duty(nstg) = 1;
  }
  if (input::given(KDXR_RDRMOL.r(10))) KDXR_RDREA9.i(18) = 1;
  if (!snapshot) {
    save_specs();
    KDXR_RDSSAV.i(8) = has(z.duty, 1) ? z.duty(1) : 0, KDXR_RDSSAV.i(9) = has(z.duty, nstg) ? z.duty(nstg) : 0;
  }
}

// 4, neither set: the specifications saved at the preparation.
void saved_specs(Snp& z) {
  restore_specs();
  if (has(z.duty, 1)) z.duty(1) = KDXR_RDSSAV.i(8);
  if (has(z.duty, z.c.nstg)) z.duty(z.c.nstg) = KDXR_RDSSAV.i(9);
  if (z.rb_duty) z.pa_value(z.rb, 2) = KDXR_RDQTSR.r(1);
}

// 5 (step F): the vapour-distillate mode.
void vapour_distillate_mode() {
  if (KDXR_RDREA8.on(rdrea8::RDV_FREE)) {
    KDXR_RDREA9.i(7) = -1, KDXR_RDREA6.i(rdrea6::KTOP) = 2;
  } else if (input::given(KDXR_RDRMOL.r(10))) {
    KDXR_RDREA6.i(rdrea6::KTOP) = 2, KDXR_RDREA9.i(18) = 1, KDXR_RDREA9.i(7) = -1;
  } else {
    const Real floor = DMS_RGLOB.r(dmsw::FLOOR), v[3] = {KDXR_RDRMOL.r(1), KDXR_RDRBAS.r(9), KDXR_RDRBAS.r(10)};
    bool zero = false, one = false;
    for (Real x : v) zero = zero || !(floor < x), one = one || (x >= 1.0 && input::given(x));
    KDXR_RDREA6.i(rdrea6::KTOP) = zero ? 0 : one ? 1 : 2;
  }
}

// 6 (step E) and 7: the intermediate stages keep their duties; the pumparounds' flow flags, the
// liquids they draw and their given duties.
void stage_and_pumparound_duties(Snp& z, bool snapshot) {
  const Counts& c = z.c;
  if (c.nstg > 2)
    for (Int j = 2; j <= UU_KDXRC1.i(uurc1::NSTGM1) && j <= z.duty.size(); ++j) z.duty(j) = 1;
  for (Int k = 1; k <= c.npa; ++k) {
    if (z.pa_has(k, 3) && z.pa_int(k, 3) < 0) z.pa_int(k, 3) = 1;
    if (!snapshot && has(z.padraw, k) && has(z.patype, k)) z.mark(z.padraw(k), z.patype(k));
    if (z.pa_real(k, 2) && input::given(z.pa_value(k, 2)) && has(z.duty, c.m + k)) z.duty(c.m + k) = 1;
  }
}

// 8: in a snapshot the draws that manipulated variables freed are fixed again.
void varied_draws_fixed(Snp& z) {
  for (IVec* f : {&z.fl, &z.fv, &z.f1, &z.f2}) {
    if ((f == &z.f1 || f == &z.f2) && !z.three) continue;
    for (Int j = 1; j <= f->size(); ++j)
      if ((*f)(j) == -3) (*f)(j) = 1;
  }
}

// 9: side draws fixed by a given flow; free when a draw fraction is given instead.
void side_draw_flags(Snp& z, const SnpCall& a) {
  const Int n = z.c.n;
  const RVec sdv = rv(a.ibas8, n), sdl = rv(a.ibas7, n), sd1 = rv(a.work27, n), sd2 = rv(a.work29, n);
  const IVec st1 = iv(a.work39, n + 1), st2 = iv(a.work43, n + 1), stv = iv(a.work47, n + 1);
  const auto entries = [](const IVec& st, Int nn) { return st.size() ? st(nn + 1) - 1 : 0; };
  const RVec sp1 = rv(a.work42, entries(st1, n)), sp2 = rv(a.work46, entries(st2, n)),
             spv = rv(a.work50, entries(stv, n));
  for (Int j = 1; j <= n; ++j) {
    if (has(sdv, j) && z.pos_given(sdv(j)) && has(z.fv, j)) z.fv(j) = 1;
    if (has(sdl, j) && z.pos_given(sdl(j)) && has(z.fl, j)) z.fl(j) = 1;
    if (stv.size() && stv(j) <= spv.size() && has(spv, stv(j)) && input::given(spv(stv(j))) && has(z.fv, j))
      z.fv(j) = -2;
    if (z.three) {
      if (has(sd1, j) && z.pos_given(sd1(j))) {
        if (has(z.f1, j)) z.f1(j) = 1;
        if (has(z.fl, j) && z.fl(j) == 0) z.fl(j) = -2;
        z.mark(j, 2);
      }
      if (has(sd2, j) && z.pos_given(sd2(j))) {
        if (has(z.f2, j)) z.f2(j) = 1;
        if (has(z.fl, j) && z.fl(j) == 0) z.fl(j) = -2;
        z.mark(j, 3);
      }
    }
    if (st1.size() && has(sp1, st1(j)) && input::given(sp1(st1(j))) && has(z.fl, j) && z.fl(j) == 0) z.fl(j) = -2;
    if (z.three && st2.size() && has(sp2, st2(j)) && input::given(sp2(st2(j))) && has(z.fl, j) && z.fl(j) == 0)
      z.fl(j) = -2;
  }
}

// 10: both liquids stay on a decanter; a decanter at a non-positive temperature difference below
// its stage keeps both on the stage too.
void decanter_marks(Snp& z, const SnpCall& a) {
  const Counts& c = z.c;
  if (c.ndec <= 0) return;
  const IVec nodec = iv(a.wudl1, c.nstg), mode = iv(a.work21, c.ndec);
  const RVec value = rv(a.wudl75, c.ndec);
  Int d = 0;
  for (Int s = 1; s <= c.nstg && d < c.ndec; ++s) {
    if (has(nodec, s) && (nodec(s) & 1)) continue;
    ++d;
    z.mark(c.nstg + d, 2), z.mark(c.nstg + d, 3);
    if (has(mode, d) && mode(d) == 2 && has(value, d) && !(value(d) > 0.0)) z.mark(s, 2), z.mark(s, 3);
  }
}

// H, design specifications by keyword: the column quantity's group, its basis and its value word.
bool column_quantity_spec(Int t, Real v) {
  static const int group[7] = {0, 1, 2, 4, 6, 3, 5};  // D, B, L1, VN, RR, BR
  static const int basis_word[7] = {0, 1, 2, 3, 4, 10, 11};
  static const int mole_word[7] = {0, 6, 7, 4, 5, 2, 3};
  static const int mass_word[7] = {0, 1, 3, 5, 7, 11, 13};
  Int g = 0, b = 0;
  if (t >= 9 && t <= 14)
    g = t - 8, b = 0;
  else if (t >= 30 && t <= 47)
    g = (t - 30) % 6 + 1, b = (t - 30) / 6;
  if (g == 0) return false;
  KDXR_RDREA9.i(group[g]) = 1;
  KDXR_RDIBAS.i(basis_word[g]) = b;
  (b == 0 ? KDXR_RDRMOL.r(mole_word[g]) : KDXR_RDRBAS.r(mass_word[g] + b - 1)) = v;
  return true;
}

// H, the liquids that the product streams of a specification's stream table (first entry at
// `first`, `stride` words an entry) draw must stay.
void stream_marks(Snp& z, Int* table, Int stride, Int first, Int k, const IVec& map) {
  const Int nds = z.c.nds;
  if (!table || nds < 1) return;
  const Int cnt = table[k - 1];
  if (cnt < 1 || cnt > 1000) return;
  const IVec tb = iv(table, nds * (stride * cnt + first + 1));
  for (Int e = 1; e <= cnt; ++e) {
    const Int at = (stride * e + first - 1) * nds + k, pat = at + nds;
    if (has(tb, pat)) z.mark(z.liquid_item(map, tb(at)), tb(pat));
  }
}

// H, fractions, recoveries, flows, ratios and properties: the liquids they read must stay.
void spec_liquid_marks(Snp& z, const SnpCall& a, Int k, Int t, const IVec& map) {
  const Int nds = z.c.nds;
  const IVec stage = iv(a.work66, nds), pcode = iv(a.i5, nds);
  const Int s = has(stage, k) ? stage(k) : DMS_GLOBAL.i(dmsw::IMISS);
  if (dms::given(s) && has(pcode, k)) z.mark(z.liquid_item(map, s), pcode(k));
  const bool fraction = t == 1 || t == 18 || t == 19 || t == 26, ratio = t == 4 || t == 24 || t == 25 || t == 29;
  if (!fraction && !ratio) stream_marks(z, a.work68, 2, 1, k, map);
  if (fraction && !dms::given(s) && a.work68) {
    const IVec tb = iv(a.work68, 2 * nds);
    z.mark(z.liquid_item(map, tb(k)), tb(nds + k));
  }
  if ((ratio || (t >= 6 && t <= 8)) && a.work69) {
    const IVec tb = iv(a.work69, 2 * nds), pc2 = iv(a.i19, nds);
    const Int form = tb(nds + k);
    if (form == 2 || t >= 6)
      stream_marks(z, a.work69, 3, 1, k, map);
    else if (form != 3 && has(pc2, k))
      z.mark(z.liquid_item(map, tb(k)), pc2(k));
  }
}

// H, design specifications solved with the column.
void snp_design_specifications(Snp& z, const SnpCall& a) {
  const Counts& c = z.c;
  const Int n = c.n, nstg = c.nstg;
  const IVec types = iv(a.i1, c.nds), act = iv(a.i109, c.nds), newton = iv(a.i55, c.nds);
  const IVec map = iv(a.wudl63, nstg);
  const RVec target = rv(a.r2, c.nds);
  RVec duty = rv(a.q, n);
  for (Int k = 1; k <= c.nds && k <= types.size() && k <= act.size(); ++k) {
    const Int t = types(k);
    if (act(k) != 1 || t < 1 || t > 47) continue;
    if (has(newton, k)) newton(k) = 1;
    const Real v = has(target, k) ? target(k) : z.miss;
    if (column_quantity_spec(t, v)) continue;
    if (t == 15) {
      KDXR_RDRMOL.r(8) = v;
      // The condenser's duty: its stage also loses its share of the heat loss.
      if (has(duty, 1)) duty(1) = v + stage_heat_loss(1);
      if (has(z.duty, 1)) z.duty(1) = 1;
    } else if (t == 16) {
      KDXR_RDRMOL.r(9) = v;
      const Int item = z.reboiler ? c.m + z.rb : nstg;
      if (has(z.duty, item)) z.duty(item) = 1;
      if (has(duty, item)) duty(item) = v + (item <= nstg ? stage_heat_loss(item) : 0.0);
      if (z.rb_duty) z.pa_value(z.rb, 2) = v;
    } else if (t == 17) {
      KDXR_RDREA9.i(18) = 1;
      KDXR_RDRMOL.r(10) = v;
    } else if (t != 5) {
      spec_liquid_marks(z, a, k, t, map);
    }
  }
}

void snp_set(IVec f, Int j, Int value) {
  if (has(f, j)) f(j) = value;
}
bool snp_type_in(Int t, std::initializer_list<Int> l) { return std::find(l.begin(), l.end(), t) != l.end(); }

// H, component variables (types 53-55) of variable v over its stages, into one liquid's set.
// The validation lays the lists out NC column positions per variable (NC the column's
// components); the tables are by simulation component.
struct SnpComponentSet {
  Int *flag, *owner, *comp, *count;
};
void component_variables(const Snp& z, const SnpCall& a, Int v, Int i, const SnpComponentSet& set, bool counted) {
  const Counts& c = z.c;
  const Int n = c.n;
  const Int nc = std::clamp<Int>(TPSR_RD3X1.i(rd3x1::NC), 0, c.ncomp);
  const IVec comps = iv(a.work62, nc * c.nvary), list = iv(a.idx, c.ncomp);
  const IVec first = iv(a.i30, c.nvary), last = iv(a.i31, c.nvary);
  const Int from = has(first, v) ? first(v) : 0, to = has(last, v) ? last(v) : from;
  const auto global = [&list](Int pos) { return has(list, pos) ? list(pos) : 0; };
  IVec fl = iv(set.flag, n * c.ncomp), ow = iv(set.owner, n * c.ncomp), co = iv(set.comp, n * c.ncomp),
       ct = iv(set.count, n);
  for (Int s = from; s <= to && s >= 1 && s <= n; ++s) {
    const Int base = (s - 1) * c.ncomp, np = i == 0 ? c.ncomp : std::min(i, nc);
    for (Int pq = 1; pq <= np; ++pq) {
      const Int at = (v - 1) * nc;
      const Int gcomp = i == 0 ? pq : (has(comps, at + pq) ? global(comps(at + pq)) : 0);
      const Int firstc = i == 0 ? global(1) : (has(comps, at + 1) ? global(comps(at + 1)) : 0);
      // The owner sits beside the flag it serves: a listed component's own position, not its
      // place in the list, or the flagged entry would name no owner and the rows no unknown.
      if (gcomp < 1 || gcomp > c.ncomp) continue;
      if (has(ow, base + gcomp)) ow(base + gcomp) = from;
      if (has(co, base + gcomp)) co(base + gcomp) = firstc;
      if (has(fl, base + gcomp)) fl(base + gcomp) = -1;
    }
  }
  if (counted && has(ct, from)) ct(from) += 1;
}

// H, the manipulated variable v (type t, item i), which frees the quantity it moves.
void snp_manipulated_variable(Snp& z, const SnpCall& a, Int v, Int t, Int i, Int& a67, Int& a68) {
  const Counts& c = z.c;
  const Int n = c.n, nstg = c.nstg;
  const Int nrec = z.nrec, rb = z.rb;
  const IVec first = iv(a.i30, c.nvary);
  const bool vap63 = t == 63 && has(first, v) && (first(v) == 1 || first(v) == 5);
  if (snp_type_in(t, {1, 41, 43, 45}) || (t == 63 && !vap63))
    snp_set(z.fl, i, -3);
  else if (snp_type_in(t, {2, 42, 44, 46}) || vap63)
    snp_set(z.fv, i, -3);
  else if (snp_type_in(t, {3, 4}))
    snp_set(z.duty, i, -3);
  else if (snp_type_in(t, {5, 20, 27, 34}))
    KDXR_RDREA9.i(7) = -1, KDXR_RDREA6.i(rdrea6::KTOP) = 2;
  else if (snp_type_in(t, {6, 21, 28, 35}))
    KDXR_RDREA9.i(3) = -2;
  else if (snp_type_in(t, {7, 22, 29, 36}))
    KDXR_RDREA9.i(5) = -2;
  else if (snp_type_in(t, {8, 23, 30, 37}))
    KDXR_RDREA9.i(4) = -2;
  else if (snp_type_in(t, {9, 24, 31, 38}))
    KDXR_RDREA9.i(6) = -2;
  else if (snp_type_in(t, {10, 15, 25, 32, 39, 64, 65}))
    KDXR_RDREA9.i(1) = -2;
  else if (snp_type_in(t, {11, 16, 26, 33, 40, 66, 67}))
    KDXR_RDREA9.i(2) = -2;
  else if (t == 12)
    snp_set(z.duty, 1, -2);
  else if (t == 13)
    snp_set(z.duty, z.reboiler ? c.m + rb : nstg, -2);
  else if (t == 14)
    KDXR_RDREA9.i(18) = -1;
  else if (t == 17) {
    IVec fcount = iv(a.reac31, n), fflag = iv(a.reac32, c.nf);
    const IVec fs = iv(a.feed_stages, c.nf), fs2 = iv(a.feed_stages2, c.nf);
    snp_set(fflag, i, -1);
    const Int st = has(fs, i) ? (fs(i) != 0 ? fs(i) : (has(fs2, i) ? fs2(i) : 0)) : 0;
    if (has(fcount, st)) fcount(st) += 1;
    a67 = -1;
  } else if (t == 18 || t == 19) {
    const IVec map = iv(a.wudl63, nstg);
    const Int j = z.liquid_item(map, i);
    const IVec st = iv(t == 18 ? a.work39 : a.work43, n + 1);
    RVec spec = rv(t == 18 ? a.work42 : a.work46, st.size() ? st(n + 1) - 1 : 0);
    for (Int e = (j >= 1 && j <= n) ? st(j) : 1; j >= 1 && j <= n && e < st(j + 1); ++e)
      if (has(spec, e)) spec(e) = -z.miss;
  } else if (snp_type_in(t, {47, 48, 49, 50, 51, 52})) {
    current_pa = rb;
    const Int w = t == 47 ? 5 : t == 48 ? 6 : t == 49 ? 4 : 3;
    if (z.pa_has(rb, w)) z.pa_int(rb, w) = -2;
  } else if (snp_type_in(t, {56, 57, 58})) {
    if (z.pa_has(i, 3)) z.pa_int(i, 3) = -2;
  } else if (t == 59) {
    snp_set(z.duty, c.m + i, -2);
  } else if (snp_type_in(t, {60, 61, 62})) {
    // The variable's own pumparound, as for its flow; without one, the record a pumparound
    // variable addressed before, and only inside the records.
    const Int w = t == 60 ? 5 : t == 61 ? 6 : 4, r = i >= 1 && i <= c.p ? i : current_pa;
    if (r >= 1 && r <= nrec && z.pa_has(r, w)) z.pa_int(r, w) = -2;
  } else if (snp_type_in(t, {53, 54, 55})) {
    // Type 53 moves both liquids' efficiencies by one value: the second liquid's entries follow
    // the first's unknown and count none of their own.
    if (t == 53 || t == 54) component_variables(z, a, v, i, {a.i52, a.i53, a.i54, a.i51}, true);
    if (t == 55 || (t == 53 && z.three)) component_variables(z, a, v, i, {a.i59, a.i60, a.i61, a.i58}, t == 55);
    a68 = -1;
  }
}

// H, manipulated variables solved with the column.
void snp_manipulated_variables(Snp& z, const SnpCall& a, Int& a67, Int& a68) {
  const Counts& c = z.c;
  const IVec mtype = iv(a.i29, c.nvary), mact = iv(a.i108, c.nvary), mitem = iv(a.work61, c.nvary);
  for (Int v = 1; v <= c.nvary && v <= mtype.size() && v <= mact.size(); ++v) {
    const Int t = mtype(v), i = has(mitem, v) ? mitem(v) : 0;
    if (mact(v) != 1 || t < 1 || t > 67) continue;
    snp_manipulated_variable(z, a, v, t, i, a67, a68);
  }
}

// H: design specifications and manipulated variables solved with the column.
void solved_with_column(Snp& z, const SnpCall& a, Int& a67, Int& a68) {
  snp_design_specifications(z, a);
  snp_manipulated_variables(z, a, a67, a68);
}

}  // namespace

void RD3SNP(Int* work39, Real* work41, Real* work42, Int* work43, Real* work45, Real* work46, Int* work47,
            Real* work49, Real* work50, Int* feed_stages, Int* feed_stages2, Real* q, Real* work27, Real* work29,
            Real* ibas7, Real* ibas8, Int* i1, Real* r2, Int* i55, Int* i5, Int* work66, Int* work68, Int* work69,
            Int* work70, Int* i19, Int* i29, Int* work61, Int* i30, Int* i31, Int* work62, Int* i48, Int* i56,
            Int* i57, Int* i49, Int* i50, Int* reac32, Int* i52, Int* i53, Int* i86, Int* i54, Int* i59, Int* i60,
            Int* i87, Int* i61, Int* reac31, Int* i51, Int* i58, Int* wudl1, Int* work21, Real* wudl75, Int* idx,
            Int* wudl63, Int* i88, Int* i89, Int* i35, Int* i47, Int* i90, Real* work75, Int* work79, Int* work80,
            Int* scratch1, Int* scratch2, Int* scratch3, Int* scratch4, Int* scratch5, Int* scratch6, Int& a67,
            Int& a68, Int& a69, Int& prepare, Int& reset, Int& snapshot, Int* i108, Int* i109) {
  (void)work70;  // the property table: read by the property specifications only
  KDXR_RDREA3.i(1) = 0, KDXR_RDREA3.i(2) = 0;
  const SnpCall a{.work39 = work39,
                  .work43 = work43,
                  .work47 = work47,
                  .work41 = work41,
                  .work42 = work42,
                  .work45 = work45,
                  .work46 = work46,
                  .work49 = work49,
                  .work50 = work50,
                  .feed_stages = feed_stages,
                  .feed_stages2 = feed_stages2,
                  .q = q,
                  .work27 = work27,
                  .work29 = work29,
                  .ibas7 = ibas7,
                  .ibas8 = ibas8,
                  .i1 = i1,
                  .r2 = r2,
                  .i55 = i55,
                  .i5 = i5,
                  .work66 = work66,
                  .work68 = work68,
                  .work69 = work69,
                  .i19 = i19,
                  .i29 = i29,
                  .work61 = work61,
                  .i30 = i30,
                  .i31 = i31,
                  .work62 = work62,
                  .reac32 = reac32,
                  .i52 = i52,
                  .i53 = i53,
                  .i86 = i86,
                  .i54 = i54,
                  .i59 = i59,
                  .i60 = i60,
                  .i87 = i87,
                  .i61 = i61,
                  .reac31 = reac31,
                  .i51 = i51,
                  .i58 = i58,
                  .wudl1 = wudl1,
                  .work21 = work21,
                  .wudl75 = wudl75,
                  .idx = idx,
                  .wudl63 = wudl63,
                  .work79 = work79,
                  .work80 = work80,
                  .i108 = i108,
                  .i109 = i109};
  Snp z;
  z.c = snp_counts();
  const Counts& c = z.c;
  const Int n = c.n;
  z.miss = DMS_RGLOB.r(dmsw::RMISS);
  z.three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  z.reboiler = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP);
  z.nrec = std::max(c.npa, c.p + (z.reboiler ? 1 : 0));
  z.duty = iv(i48, n), z.f1 = iv(i56, n), z.f2 = iv(i57, n), z.fl = iv(i49, n), z.fv = iv(i50, n);
  z.req1 = iv(i88, n), z.req2 = iv(i89, n);
  z.parec = iv(i90, z.nrec * c.w4), z.padraw = iv(i35, c.npa), z.patype = iv(i47, c.npa);
  z.pareal = rv(work75, z.nrec * c.w3);
  snapshot_area(z, {scratch1, scratch2, scratch3, scratch4, scratch5, scratch6});
  z.rb = c.p + 1;
  z.rb_duty = z.reboiler && z.pa_real(z.rb, 2);
  const bool snap = snapshot & 1;

  // A fresh calculation: no pumparound record addressed yet.
  if ((prepare & 1) && (reset & 1)) current_pa = 0;
  if (!(prepare & 1)) {
    if (snap)
      restore_snapshot(z);
    else if (a69 & 1)
      solved_with_column(z, a, a67, a68);
    return;
  }
  if (snap) take_snapshot(z);
  if (snap || (reset & 1)) clear_specs();
  if (snap)
    outlet_marks(z, a);
  else
    initial_flags(z, a, a67, a68);
  if (snap || (reset & 1))
    given_specs(z, a, snap);
  else
    saved_specs(z);
  if (!snap) vapour_distillate_mode();
  stage_and_pumparound_duties(z, snap);
  if (snap) {
    varied_draws_fixed(z);
    return;
  }
  side_draw_flags(z, a);
  decanter_marks(z, a);
  if (a69 & 1) solved_with_column(z, a, a67, a68);
}

}  // namespace kdx
