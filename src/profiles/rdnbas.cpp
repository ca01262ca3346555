// RDNBAS: how the column specifications enter an equation-oriented pass — the basis of every
// design specification that fixes a column quantity directly, the states the flag file set, the
// variable basis codes, the pumparound, decanter and subcooled-reflux states, the return
// fractions a VARY manipulates, and per stage which model applies and whether vapour flows in
// from outside the column's own vapour stream.
//
// In:  RdnbasArgs (the stream lists of the column network, the section lists, the feeds, the
//      design specifications and VARYs), TPSR_RD3X1, TPSR_RDR3X1, KDXR_RDREA1/6/8/9, KDXR_RDIBAS,
//      KDXR_RDR3X6, KDXR_RDRMOL, KDXR_RDRBAS, KDXR_RDTPSR, PXDN_RDR3X4, UU_KDXEFF, UU_KDXC17,
//      the components' standard liquid volumes.
// Out: mode 1: the words and arrays above; mode 2: nothing beyond the efficiency arrangement.
// The efficiency groups are arranged by the Newton equation terms' RXDARR; on the three-phase
// path with shared efficiencies the third group takes the first group's bookkeeping instead.
// A list that holds only its product entry has no first receiver; it takes no part in the
// receiver comparisons of the three-phase path. A column too short for the bottom arrangement's
// stage gets no flag from it.
// No status, no message, no kept state.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "engine/dms/words.h"
#include "engine/uu/words.h"

namespace kdx {

namespace {

bool bit0(Int w) { return (w & 1) != 0; }

template <class T>
Vec1<T> view(T* p, Int n) {
  return p == nullptr || n <= 0 ? Vec1<T>() : Vec1<T>(p, n);
}

struct Net {
  Int nstg = 0, ndec = 0, nsd = 0, n = 0, ncomp = 0;
  Real miss = 0.0;
};

// Entries of node k's list: [start(k), start(k + 1)).
struct List {
  const Int* start;
  const Int* node;
  Int first(Int k) const { return start[k - 1]; }
  Int count(Int k) const { return start[k] - start[k - 1]; }
  // The first receiver (the entry after the product entry), 0 when there is none.
  Int receiver(Int k) const { return count(k) >= 2 ? node[first(k)] : 0; }
};

// Step 1, three-phase path with shared efficiencies: the third group takes the first's bookkeeping.
void share_efficiency(const RdnbasArgs& a, const Net& c) {
  const Int cells = c.nstg * c.ncomp;
  for (int k = 0; k < 4; ++k) {
    IVec from = view(a.bk1[k], cells), to = view(a.bk3[k], cells);
    if (from.size() == 0 || to.size() == 0) continue;
    for (Int i = 1; i <= cells; ++i) to(i) = from(i);
  }
  if (a.bk1pairs != nullptr && a.bk3words != nullptr)
    for (Int i = 1; i <= cells; ++i) a.bk3words[i - 1] = a.bk1pairs[2 * (i - 1)];
  IVec count = view(a.effvary3, c.nstg);
  for (Int s = 1; s <= count.size(); ++s) count(s) = 0;
}

// Step 1: one efficiency group arranged into its tables (names: two words per component and
// stage), when the group's count words and the column list are there.
void arrange(const RdnbasArgs& a, Word* const g[19], Real* prof, Int* const bk[4], Word* names, Int* counter) {
  if (a.col2 == nullptr || a.col4 == nullptr || prof == nullptr || names == nullptr || counter == nullptr) return;
  for (int k = 0; k < 19; ++k)
    if (g[k] == nullptr) return;
  for (int k = 0; k < 4; ++k)
    if (bk[k] == nullptr) return;
  auto I = [&](int k) { return reinterpret_cast<const Int*>(g[k]); };
  auto R = [&](int k) { return reinterpret_cast<Real*>(g[k]); };
  RXDARR(a.nstg, a.col2->i, reinterpret_cast<const Int*>(a.col4), *I(0), I(1), R(2), *I(3), I(4), R(5), *I(6), I(7),
         I(8), I(9), R(10), *I(11), I(12), I(13), R(14), *I(15), I(16), I(17), R(18), prof, bk[0], bk[1], bk[2], bk[3],
         names, counter, a.iwork, a.rwork, a.mode);
}

void arrange_groups(const RdnbasArgs& a, const Net& c, bool three) {
  arrange(a, a.groups[0], a.eff12, a.bk1, a.bk1pairs, a.effvary1);
  if (!three || bit0(UU_KDXEFF.i(3))) return;
  arrange(a, a.groups[1], a.eff12, a.bk1, a.bk1pairs, a.effvary1);
  // The third group keeps one name word per component and stage: the first of the pair.
  const Int cells = c.nstg * c.ncomp;
  std::vector<Word> pairs(static_cast<size_t>(2 * std::max<Int>(cells, 1)));
  if (a.bk3words != nullptr && a.mode != 1)
    for (Int i = 1; i <= cells; ++i) pairs[static_cast<size_t>(2 * (i - 1))] = a.bk3words[i - 1];
  arrange(a, a.groups[2], a.eff3, a.bk3, pairs.data(), a.effvary3);
  if (a.bk3words != nullptr)
    for (Int i = 1; i <= cells; ++i) a.bk3words[i - 1] = pairs[static_cast<size_t>(2 * (i - 1))];
}

// Step 5: a design specification of a column quantity gives its basis and leaves the equations
// to the quantity itself.
void spec_bases(const RdnbasArgs& a) {
  struct Row { Int mole1, mole2, mass, vol; int basis; };
  static const Row kRows[] = {{9, 30, 36, 42, 1},   {10, 31, 37, 43, 2},  {11, 32, 38, 44, 3},
                              {12, 33, 39, 45, 4},  {13, 34, 40, 46, 10}, {14, 35, 41, 47, 11}};
  IVec own = view(a.owneq, a.nspec);
  for (Int k = 1; k <= a.nspec; ++k) {
    if (a.specactive == nullptr || a.spectype == nullptr || a.specactive[k - 1] != 1) continue;
    const Int t = a.spectype[k - 1];
    bool hit = t == 15 || t == 16;
    for (const Row& r : kRows) {
      const int basis = t == r.mole1 || t == r.mole2 ? 0 : t == r.mass ? 1 : t == r.vol ? 2 : -1;
      if (basis < 0) continue;
      KDXR_RDIBAS.i(r.basis) = basis;
      hit = true;
    }
    if (hit && own.size() > 0) own(k) = 0;
  }
}

// Step 7: on the three-phase path the end specifications hold only where the streams they name
// really run.
void check_end_streams(const RdnbasArgs& a, const Net& c) {
  const List liq{a.outl_start, a.outl_node}, liq2{a.out2_start, a.out2_node}, vap{a.outv_start, a.outv_node};
  auto takes_part = [&](const Int* uses, const Int* start, Int k) {
    return uses != nullptr && start != nullptr && k >= 1 && k <= c.n && on(uses[k - 1]);
  };
  const Int b = KDXR_RDR3X6.i(3), t = KDXR_RDR3X6.i(1);
  if (KDXR_RDREA9.i(5) != 0) {
    int lists = 0;
    bool all_total = true;
    auto look = [&](const Int* uses, const List& l, const Real* frac) {
      if (!takes_part(uses, l.start, b) || l.count(b) < 2 || frac == nullptr) return;
      ++lists;
      if (frac[l.first(b)] != 1.0) all_total = false;
    };
    look(a.uses1, liq, a.outl_frac);
    look(a.uses2, liq2, a.out2_frac);
    if (lists > 0 && all_total) KDXR_RDREA9.i(5) = 0;
  }
  if ((KDXR_RDREA9.i(5) != 0 || KDXR_RDREA9.i(6) != 0) && a.outv_start != nullptr && c.nstg >= 1) {
    const Int r = vap.receiver(c.nstg);
    if (r != 0 && r != KDXR_RDR3X6.i(4)) KDXR_RDREA9.i(5) = KDXR_RDREA9.i(6) = 0;
  }
  if (KDXR_RDREA9.i(3) != 0 || KDXR_RDREA9.i(4) != 0) {
    int lists = 0;
    bool reaches = false;
    auto look = [&](const Int* uses, const List& l) {
      if (!takes_part(uses, l.start, t) || l.receiver(t) == 0) return;
      ++lists;
      if (l.receiver(t) == KDXR_RDR3X6.i(2)) reaches = true;
    };
    look(a.uses1, liq);
    look(a.uses2, liq2);
    if (lists > 0 && !reaches) KDXR_RDREA9.i(3) = KDXR_RDREA9.i(4) = 0;
  }
}

// Step 9: the variable basis code of the specifications the flag file set.
void variable_bases(const Net& c) {
  Int code = 3;
  bool volume = false;
  for (int w : {1, 2, 10, 11, 3, 4}) volume = volume || KDXR_RDIBAS.i(w) == 2;
  if (!volume) {
    const Int off = DMS_IPOFF1.i(dmsw::VLSTD);
    for (Int i = 1; i <= c.ncomp; ++i)
      if (dms::marker_or_above(plex(off + i).r, c.miss)) code = 2;  // component i at word offset + i
  }
  for (int j = 1; j <= 6; ++j)
    if (KDXR_RDREA9.i(j) == 2) KDXR_RDR3X6.i(5 + j) = code;
}

// Step 10: pumparound, subcooled-reflux and decanter states.
void pumparounds_and_decanters(const RdnbasArgs& a, const Net& c) {
  const Int npa = TPSR_RDR3X1.i(rdr3x1::NPA), npain = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), row = TPSR_RDR3X1.i(rdr3x1::PAWORDS);
  IVec duty = view(a.dutystate, c.n);
  auto table = [&](Int p, Int w) -> Int* {
    return a.pacodes != nullptr && row >= 6 && p >= 1 && p <= npa ? &a.pacodes[(p - 1) * row + w - 1] : nullptr;
  };
  auto flag2 = [&](Int p, Int w) {
    if (Int* x = table(p, w); x != nullptr && *x != 0) *x = 2;
  };
  const bool open = KDXR_RDREA9.i(30) != 0;
  if (open)
    for (Int p = 1; p <= npa; ++p) {
      for (Int w = 3; w <= 6; ++w) flag2(p, w);
      if (c.nsd + p <= duty.size()) duty(c.nsd + p) = 2;
    }
  const bool bottom_pa = bit0(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP));
  if (bit0(PXDN_RDR3X4.i(rdr3x4::TOP_LOOP)) && KDXR_RDREA9.i(15) == 2) {
    const Int p = npain + (bottom_pa ? 2 : 1);
    flag2(p, 5);
    flag2(p, 6);
  }
  if (bottom_pa) {
    const Int node = c.nsd + npain + 1;
    if (node >= 1 && node <= c.n && c.nstg >= 1) {
      if (duty.size() > 0 && duty(c.nstg) == 2) {
        duty(c.nstg) = 1;
        duty(node) = 2;
      }
      for (Int* l : {a.nodelog1, a.nodelog2})
        if (l != nullptr && on(l[c.nstg - 1])) {
          l[c.nstg - 1] = 0;
          l[node - 1] = -1;
        }
    }
  }
  // A pumparound value moved by a manipulated variable solved with the column: its row gives way
  // to the target's, as in the closed solve (an open system's value is an unknown the variable
  // frees instead).
  if (!open && a.varytype != nullptr && a.varyloc != nullptr && a.varyactive != nullptr)
    for (Int v = 1; v <= a.nvary; ++v) {
      const Int t = a.varytype[v - 1];
      const bool ts = t >= 47 && t <= 52;  // the thermosyphon reboiler's record follows the pumparounds'
      const Int w = (t >= 56 && t <= 58) || (t >= 50 && t <= 52) ? 3
                    : t == 60 || t == 47                         ? 5
                    : t == 61 || t == 48                         ? 6
                    : t == 62 || t == 49                         ? 4
                                                                 : 0;
      const Int rec = ts ? (bottom_pa ? npain + 1 : 0) : a.varyloc[v - 1];
      if (a.varyactive[v - 1] != 1 || w == 0 || rec < 1 || (!ts && rec > npain)) continue;
      if (Int* x = table(rec, w)) *x = -2;
    }
  if (open && a.deccode != nullptr)
    for (Int d = 1; d <= c.ndec; ++d)
      if ((a.deccode[d - 1] == 1 || a.deccode[d - 1] == 2) && c.nstg + d <= duty.size()) duty(c.nstg + d) = 2;
  if (c.ndec <= 0 || a.varytype == nullptr || a.varyloc == nullptr || a.varyactive == nullptr || a.stagemap == nullptr)
    return;
  for (Int v = 1; v <= a.nvary; ++v) {
    const Int t = a.varytype[v - 1];
    if (a.varyactive[v - 1] != 1 || (t != 18 && t != 19)) continue;
    const Int at = a.varyloc[v - 1];
    if (at < 1 || at > c.nstg) continue;
    const Int n = a.stagemap[at - 1];
    const Int* start = t == 18 ? a.outl_start : a.out2_start;
    Real* frac = t == 18 ? a.outl_frac : a.out2_frac;
    if (n < 1 || n > c.n || start == nullptr || frac == nullptr) continue;
    for (Int e = start[n - 1]; e < start[n]; ++e) frac[e - 1] = -c.miss;
  }
}

// Step 11: a feed ratio takes the state and bases of its product rate (B:F over D:F).
void feed_ratios(const Net& c) {
  auto given = [&](Real a, Real b, Real d) {
    return dms::below_marker(a, c.miss) || dms::below_marker(b, c.miss) || dms::below_marker(d, c.miss);
  };
  if (given(KDXR_RDRMOL.r(13), KDXR_RDRBAS.r(15), KDXR_RDRBAS.r(17))) {
    KDXR_RDREA9.i(28) = KDXR_RDREA9.i(1);
    KDXR_RDIBAS.i(12) = KDXR_RDIBAS.i(1);
    KDXR_RDR3X6.i(14) = KDXR_RDR3X6.i(6);
  }
  if (given(KDXR_RDRMOL.r(14), KDXR_RDRBAS.r(16), KDXR_RDRBAS.r(18))) {
    KDXR_RDREA9.i(29) = KDXR_RDREA9.i(2);
    KDXR_RDIBAS.i(12) = KDXR_RDIBAS.i(2);
    KDXR_RDR3X6.i(14) = KDXR_RDR3X6.i(7);
  }
}

// Steps 12 to 15: stage codes and vapour-inflow flags.
void stage_codes(const RdnbasArgs& a, const Net& c) {
  IVec code = view(a.codes, c.nstg), flag = view(a.vflags, c.nstg), num = view(a.secnum, c.nstg);
  RVec val = view(a.secval, c.nstg);
  if (code.size() == 0 || flag.size() == 0 || num.size() == 0) return;
  const bool eff = on(UU_KDXEFF.i(2));
  const bool sections = KDXR_RDR3X6.i(15) > 0;
  const Int npain = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  for (Int i = 1; i <= c.nstg; ++i) {
    num(i) = 0;
    const Int d = eff && i < c.nstg ? 1 : 0;
    flag(i) = 0;
    code(i) = d;
    if (eff || sections)
      for (Int f = 1; f <= a.nf && a.fvst != nullptr; ++f) {
        if (a.fvst[f - 1] != i) continue;
        const bool vapour = (a.flog != nullptr && on(a.flog[f - 1])) || (a.fvf != nullptr && a.fvf[f - 1] > 0.0);
        if (!vapour) continue;
        flag(i) = 1;
        code(i) = eff ? 1 : d;
        break;
      }
    if (a.pa_stage == nullptr || a.pa_loc == nullptr || a.pa_phase == nullptr || a.pa_ret == nullptr) continue;
    for (Int p = 1; p <= npain; ++p) {
      if (a.pa_phase[p - 1] != 1 && a.pa_ret[p - 1] < 2) continue;
      if ((a.pa_loc[p - 1] == 1 && a.pa_stage[p - 1] == i + 1) || (a.pa_loc[p - 1] == 2 && a.pa_stage[p - 1] == i))
        flag(i) = 1;
    }
  }
  if (sections) {
    struct Walk { const Int* const* cols; Int count; Int code; };
    const Int* l2[] = {a.l2[0], a.l2[1], a.l2[2]};
    const Int* l3[] = {a.l3[0], a.l3[1], a.l3[2]};
    const Int* l4[] = {a.l4[0], a.l4[1], a.l4[2]};
    const Walk walks[] = {{a.l1, KDXR_RDTPSR.i(21), 0},
                          {l2, KDXR_RDTPSR.i(17), 2},
                          {l3, KDXR_RDTPSR.i(20), 6},
                          {l4, KDXR_RDTPSR.i(16), 5}};
    for (const Walk& w : walks) {
      if (w.cols[0] == nullptr || w.cols[1] == nullptr || w.cols[2] == nullptr) continue;
      for (Int e = 1; e <= w.count; ++e) {
        const Int first = w.cols[1][e - 1], last = w.cols[2][e - 1];
        if (w.cols[0][e - 1] != 1 || first > last) continue;
        const Int k = w.code != 0 ? w.code : (a.l1[3] != nullptr && a.l1[3][e - 1] == 5 ? 3 : 4);
        for (Int s = first < 1 ? 1 : first; s <= last && s <= c.nstg; ++s) {
          code(s) = k;
          num(s) = e;
          if (w.code == 0 && val.size() > 0 && val(s) != 0.0 && a.l1value != nullptr) val(s) = a.l1value[e - 1];
        }
      }
    }
  }
  if (UU_KDXC17.i(kdxc17::BOTTOM) > 0) {
    const Int s = UU_KDXC17.i(kdxc17::BOTTOM) == 3 || UU_KDXC17.i(kdxc17::BOTTOM) == 6 ? c.nstg - 2 : c.nstg - 1;
    if (s >= 1) flag(s) = 1;
  }
  // A section that takes in the bottom stage of a column with a reboiler: no vapour rises into
  // that stage (no feed's vapour joins it), so it has no tray or bed to rate and its drop moves
  // no pressure; the rating leaves it out, and so do the hydraulic unknowns and rows.
  if (sections && VT_VTMODE.i(words::VTCALC) < 2 && c.nstg >= 1 && code(c.nstg) >= 2 && flag(c.nstg) == 0)
    code(c.nstg) = 0, num(c.nstg) = 0;
  for (Int i = 1; i <= c.nstg; ++i)
    if (code(i) == 0) flag(i) = 0;
}

}  // namespace

void RDNBAS(const RdnbasArgs& a) {
  Net c;
  c.nstg = a.nstg > 0 ? a.nstg : 0;
  c.ndec = TPSR_RD3X1.i(rd3x1::NDEC) > 0 ? TPSR_RD3X1.i(rd3x1::NDEC) : 0;
  c.nsd = TPSR_RD3X1.i(rd3x1::NSTGD);
  c.n = TPSR_RD3X1.i(rd3x1::NENTRY) > c.nstg ? TPSR_RD3X1.i(rd3x1::NENTRY) : c.nstg;
  c.ncomp = DMS_NCOMP.i(dmsw::NCOMP) > 0 ? DMS_NCOMP.i(dmsw::NCOMP) : 0;
  c.miss = DMS_RGLOB.r(dmsw::RMISS);
  const bool three = bit0(KDXR_RDREA1.i(words::LNEW3P));

  // Step 1.
  arrange_groups(a, c, three);
  if (three && bit0(UU_KDXEFF.i(3)) && a.mode == 1) share_efficiency(a, c);
  // Step 2.
  if (a.mode != 1) return;
  // Step 3.
  if (three)
    for (Int* count : {a.effvary1, a.effvary3})
      if (count != nullptr)
        for (Int k = c.nstg + 1; k <= c.n; ++k) count[k - 1] = 0;
  // Step 4.
  for (IVec v : {view(a.feedvary, c.n), view(a.feedstate, a.nf)})
    for (Int k = 1; k <= v.size(); ++k) v(k) = 0;
  // Step 5.
  spec_bases(a);
  // Step 6.
  if (KDXR_RDREA6.i(rdrea6::KTOP) == 2 && KDXR_RDREA9.i(7) != -1) KDXR_RDREA9.i(7) = 2;
  if (KDXR_RDREA9.i(18) != 0) KDXR_RDREA9.i(18) = 2;
  // Step 7.
  if (three) check_end_streams(a, c);
  // Step 8.
  if (KDXR_RDREA8.on(rdrea8::DROP_RR)) KDXR_RDREA9.i(3) = 0;
  if (KDXR_RDREA8.on(rdrea8::DROP_BR)) KDXR_RDREA9.i(5) = 0;
  // Step 9.
  if (KDXR_RDREA8.on(rdrea8::BASIS_VARY)) variable_bases(c);
  // Step 10.
  pumparounds_and_decanters(a, c);
  // Step 11.
  feed_ratios(c);
  // Steps 12 to 15.
  stage_codes(a, c);
}

RdnbasArgs eo_bases_args(Int nstg, Int* intv, Real* realv, Int* iwork, Real* rwork, Word* ncc, Word* ids, Int mode,
                         bool three) {
  auto sec = [&](int w) -> Int* { return KDXR_RDINDX.i(w) >= 1 ? intv + (KDXR_RDINDX.i(w) - 1) : nullptr; };
  auto iw = [&](const auto& rec, int w) -> Int* { return rec.i(w) >= 1 ? iwork + (rec.i(w) - 1) : nullptr; };
  auto rw = [&](const auto& rec, int w) -> Real* { return rec.i(w) >= 1 ? rwork + (rec.i(w) - 1) : nullptr; };
  auto tsec = [&](int w) -> const Int* { return KDXR_RDTPSR.i(w) >= 1 ? intv + (KDXR_RDTPSR.i(w) - 1) : nullptr; };
  // An efficiency section: a count word of KDXR_RDEFFS, or the INTV (REALV) section its word locates.
  auto count = [](int w) -> Word* { return &KDXR_RDEFFS(w); };
  auto isec = [&](int w) -> Word* {
    return KDXR_RDEFFS.i(w) >= 1 ? reinterpret_cast<Word*>(intv + (KDXR_RDEFFS.i(w) - 1)) : nullptr;
  };
  auto rsec = [&](int w) -> Word* {
    return KDXR_RDEFFS.i(w) >= 1 ? reinterpret_cast<Word*>(realv + (KDXR_RDEFFS.i(w) - 1)) : nullptr;
  };
  // Each group's five sections: count words and the INTV and REALV sections, in the group table's order.
  const auto group = [&](Word** g, const int (&w)[19], const bool (&real)[19], const bool (&cnt)[19]) {
    for (int k = 0; k < 19; ++k) g[k] = cnt[k] ? count(w[k]) : real[k] ? rsec(w[k]) : isec(w[k]);
  };
  static constexpr bool kCount[19] = {true, false, false, true, false, false, true, false, false, false,
                                      false, true, false, false, false, true, false, false, false};
  static constexpr bool kReal[19] = {false, false, true, false, false, true, false, false, false, false,
                                     true, false, false, false, true, false, false, false, true};
  static constexpr int kGroup[3][19] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 41, 38, 39, 40, 37, 34, 35, 36},
                                        {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 53, 50, 51, 52, 45, 42, 43, 44},
                                        {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 57, 54, 55, 56, 49, 46, 47, 48}};
  RdnbasArgs a;
  a.nstg = nstg, a.col2 = ncc, a.nf = TPSR_RDR3X1.i(rdr3x1::NFEED), a.col4 = ids;
  group(a.groups[0], kGroup[0], kReal, kCount);
  a.eff12 = rw(KDXR_RDWORK, rdwork::E1);
  a.bk1[0] = sec(52), a.bk1[1] = sec(53), a.bk1[2] = sec(86), a.bk1[3] = sec(54);
  a.bk1pairs = reinterpret_cast<Word*>(iw(KDXR_RDWORK, rdwork::EFF12_IDS));
  a.effvary1 = sec(51);
  a.feedvary = iw(KDXR_RDREAC, rdreac::FF_COUNTS), a.feedstate = iw(KDXR_RDREAC, rdreac::FF_CODES);
  a.nspec = KDXR_KDXC32.i(kdxc32::NSPEC), a.spectype = sec(1), a.owneq = sec(55);
  a.nvary = KDXR_KDXC32.i(kdxc32::NVARY), a.varyloc = iw(KDXR_RDWORK, rdwork::VARY_LOC), a.varytype = sec(29);
  a.fvst = iw(UU_KDXC15, 2), a.fvf = rw(UU_KDXC15, 3), a.flog = iw(KDXR_RDWORK, rdwork::LFDSPL);
  a.codes = iw(KDXR_RDWRK2, rdwrk2::HY_KIND), a.vflags = iw(KDXR_RDWRK2, rdwrk2::HY_VFLAG);
  a.l1[0] = tsec(64), a.l1[1] = tsec(62), a.l1[2] = tsec(63), a.l1[3] = tsec(65);
  a.l1value = KDXR_RDTPSR.i(74) >= 1 ? realv + (KDXR_RDTPSR.i(74) - 1) : nullptr;
  a.l2[0] = tsec(68), a.l2[1] = tsec(66), a.l2[2] = tsec(67);
  a.l3[0] = tsec(77), a.l3[1] = tsec(75), a.l3[2] = tsec(76);
  a.l4[0] = tsec(80), a.l4[1] = tsec(78), a.l4[2] = tsec(79);
  a.secnum = iw(KDXR_RDTPSR, 73);
  a.pa_stage = sec(36), a.pa_loc = sec(66), a.pa_phase = sec(47), a.pa_ret = sec(37);
  a.iwork = iwork, a.rwork = rwork, a.mode = mode;
  a.varyactive = sec(108), a.specactive = sec(109), a.deccode = iw(KDXR_RDWORK, rdwork::DECANTER);
  if (!three) return a;
  group(a.groups[1], kGroup[1], kReal, kCount);
  group(a.groups[2], kGroup[2], kReal, kCount);
  a.eff3 = rw(KDXR_RDWORK, rdwork::E2);
  a.bk3[0] = sec(59), a.bk3[1] = sec(60), a.bk3[2] = sec(87), a.bk3[3] = sec(61);
  a.bk3words = reinterpret_cast<Word*>(iw(KDXR_RDWORK, rdwork::EFF3_IDS));
  a.effvary3 = sec(58);
  // A node's liquid lists take part where the node holds that liquid.
  a.uses1 = sec(79), a.uses2 = sec(80);
  a.outl_start = iw(KDXR_RDWORK, rdwork::OUT1_START), a.outl_node = iw(KDXR_RDWORK, rdwork::OUT1_TO),
  a.outl_frac = rw(KDXR_RDWORK, rdwork::OUT1_GIVEN);
  a.out2_start = iw(KDXR_RDWORK, rdwork::OUT2_START), a.out2_node = iw(KDXR_RDWORK, rdwork::OUT2_TO),
  a.out2_frac = rw(KDXR_RDWORK, rdwork::OUT2_GIVEN);
  a.outv_start = iw(KDXR_RDWORK, rdwork::OUTV_START), a.outv_node = iw(KDXR_RDWORK, rdwork::OUTV_TO);
  a.dutystate = sec(48), a.nodelog1 = iw(KDXR_RDWORK, rdwork::HEAT_BAL),
  a.nodelog2 = iw(KDXR_RDWORK, rdwork::DUTY_GIVEN);
  a.stagemap = iw(KDXR_WUDL03, 63), a.pacodes = sec(90);
  return a;
}

namespace {

// The component sections of an efficiency group keep a first and a last stage for each component
// of an entry (`stride` of each, the solve's and the report's expansion read them so); the
// arrangement takes one range an entry: that of the entry's first component with a value.
struct EntryRanges {
  std::vector<Int> first, last;
};
EntryRanges entry_ranges(Word* const g[19], Int stride) {
  EntryRanges r;
  const Int n = g[11] != nullptr ? g[11]->i : 0;
  // A stride other than the simulation's component count is no layout the input gives.
  if (n <= 0 || stride != DMS_NCOMP.i(dmsw::NCOMP) || g[12] == nullptr || g[13] == nullptr || g[14] == nullptr) return r;
  const Int* first = reinterpret_cast<const Int*>(g[12]);
  const Int* last = reinterpret_cast<const Int*>(g[13]);
  const Real* val = reinterpret_cast<const Real*>(g[14]);
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  r.first.assign(static_cast<size_t>(n), miss), r.last.assign(static_cast<size_t>(n), miss);
  for (Int u = 1; u <= n; ++u)
    for (Int c = 1; c <= stride; ++c) {
      const Int e = (u - 1) * stride + c - 1;
      if (!dms::given(val[e])) continue;
      r.first[size_t(u - 1)] = first[e], r.last[size_t(u - 1)] = last[e];
      break;
    }
  return r;
}

}  // namespace

void eo_bases_call(const RdnbasArgs& given, const Int* intv) {
  const Int r28 = KDXR_RDREA9.i(28), r29 = KDXR_RDREA9.i(29), b12 = KDXR_RDIBAS.i(12), x14 = KDXR_RDR3X6.i(14);
  RdnbasArgs a = given;
  const Int strides[3] = {DMS_NCOMP.i(dmsw::NCOMP), intv[1243 - 1], intv[1249 - 1]};
  EntryRanges ranges[3];
  for (int g = 0; g < 3; ++g) {
    ranges[g] = entry_ranges(a.groups[g], strides[g]);
    if (ranges[g].first.empty()) continue;
    a.groups[g][12] = reinterpret_cast<Word*>(ranges[g].first.data());
    a.groups[g][13] = reinterpret_cast<Word*>(ranges[g].last.data());
  }
  RDNBAS(a);
  KDXR_RDREA9.i(28) = r28, KDXR_RDREA9.i(29) = r29, KDXR_RDIBAS.i(12) = b12, KDXR_RDR3X6.i(14) = x14;
}

}  // namespace kdx
