// The rows after the items in the layout walk: the reversible-flow rows, the column, decanter and
// pumparound specifications, the design specifications' rows and the vary rows, and the shared
// reading of their lists.
#include "src/newton3p/layout_walkers.h"

namespace kdx::rd3::walk {

void SpecRows::run() {
  E.out.trace("After last stage", 1);
  if (p.rvf.exists()) {
    const Int n1 = sh.form >= 2 ? 1 : sh.ncl1, n2 = sh.form >= 2 || sh.fw ? 1 : sh.ncl2;
    E.row({K::RVF_FWD});
    for (Int c : rvflow::balance_cols(p.rvf, 1, n1, n2)) E(c);
    E.row({K::RVF_BACK});
    for (Int c : rvflow::balance_cols(p.rvf, 2, n1, n2)) E(c);
  }
  column_specs();
  E.out.trace("After column spec", 1);
  if (sh.ndec > 0) {
    decanters();
    E.out.trace("After decanter spec", 1);
  }
  if (sh.npa != 0) {
    pumparounds();
    E.out.trace("After pumparound spec", 1);
  }
  if (sh.dsin) {
    design();
    E.out.trace("After design spec", 1);
    vary();
    E.out.trace("After vary spec", 1);
  }
  if (sh.sv) stream_groups();
  E.out.trace("After hydraulic spec", 1);
}

void SpecRows::column_spec_entries(int r) {
  const Int m = sh.cc, s1 = sh.s1, s3 = sh.s3;
  const auto boilup = [&](bool runs, bool draws) {
    const Int n = sh.sump_stage;
    if (n < 1 || n + 1 > ls.ipv.size()) return;
    for (Int t = ls.ipv(n); t < ls.ipv(n + 1); ++t) {
      const Int src = ls.isv(t);
      if (runs) E.run(L.aV(src), sh.ncv);
      if (draws) E(L.DV(src) + ls.iev(t) - ls.dpv(src));
    }
  };
  const auto feeds = [&] {
    if (!sh.sv) return;
    for (Int f = 1; f <= sh.r3x6[12] && f <= ls.rfeeds.size(); ++f) {
      const Int s = ls.rfeeds(f);
      for (Int k = 1; k <= sh.r3x6[13] && k <= ls.rcomps.size(); ++k) stream_cols(s, ls.rcomps(k));
      stream_flow(s);
    }
  };
  // A listed feed whose flow factor is an unknown moves the ratio's feed total.
  const auto factors = [&] {
    if (!sh.fr) return;
    for (Int k = 1; k <= sh.r3x6[12] && k <= ls.rfeeds.size(); ++k) {
      const Int f = ls.rfeeds(k);
      if (f >= 1 && f <= sh.nin && f <= ls.ffac.size() && ls.ffac(f) < 0) E(L.ffac_col(f));
    }
  };
  const auto distillate = [&] {
    if (m != 1 && L.L1(s1)) E.run(L.a1(s1), sh.ncl1);
    if (m != 1 && sh.three && L.L2(s1)) E.run(L.a2(s1), sh.ncl2);
    if (m != 0) E.run(L.aV(1), sh.ncv);
    if (m != 1 && L.S(s1)) E.run(L.aS(s1), sh.nsolid);
    if (m != 1 && L.L1(s1)) E(lsd1(s1, 1));
    if (m != 1 && sh.three && L.L2(s1)) E(lsd2(s1, 1));
    if (m != 0) E(vsdr(1, 1));
  };
  const auto bottoms = [&] {
    if (L.L1(s3)) E.run(L.a1(s3), sh.ncl1);
    if (L.L2(s3)) E.run(L.a2(s3), sh.ncl2);
    if (L.S(s3)) E.run(L.aS(s3), sh.nsolid);
    if (L.L1(s3)) E(lsd1(s3, 1));
    if (L.L2(s3)) E(lsd2(s3, 1));
  };
  const auto to_dest = [&](const IVec& dp, const IVec& dd, Int n) { return n >= 2 && dd(dp(s1) + 1) == sh.dest; };
  switch (r) {
    case 1: distillate(); break;
    case 2: bottoms(); break;
    case 3: {
      const bool d1 = L.L1(s1) && to_dest(ls.dp1, ls.dd1, L.nd1(s1));
      const bool d2 = L.L2(s1) && to_dest(ls.dp2, ls.dd2, L.nd2(s1));
      if (d1) E.run(L.a1(s1), sh.ncl1);
      if (sh.three && d2) E.run(L.a2(s1), sh.ncl2);
      if (m != 0) E.run(L.aV(1), sh.ncv);
      if (L.S(s1) && (bit0(ls.sl1(s1)) ? d1 : d2)) E.run(L.aS(s1), sh.nsolid);
      if (L.L1(s1)) E(lsd1(s1, 1)), E(lsd1(s1, 2));
      if (sh.three && L.L2(s1)) E(lsd2(s1, 1)), E(lsd2(s1, 2));
      if (m != 0) E(vsdr(1, 1));
      break;
    }
    case 4:
      if (L.L1(s1)) E.run(L.a1(s1), sh.ncl1);
      if (sh.three && L.L2(s1)) E.run(L.a2(s1), sh.ncl2);
      if (L.S(s1)) E.run(L.aS(s1), sh.nsolid);
      if (L.L1(s1)) E(lsd1(s1, 2));
      if (sh.three && L.L2(s1)) E(lsd2(s1, 2));
      break;
    case 5:
      if (L.L1(s3)) E.run(L.a1(s3), sh.ncl1);
      if (L.L2(s3)) E.run(L.a2(s3), sh.ncl2);
      boilup(true, false);
      if (L.S(s3)) E.run(L.aS(s3), sh.nsolid);
      if (L.L1(s3)) E(lsd1(s3, 1));
      if (L.L2(s3)) E(lsd2(s3, 1));
      boilup(false, true);
      break;
    case 6: {
      const Int n = sh.sump_stage;
      if (n >= 1 && n + 1 <= ls.ipv.size())
        for (Int t = ls.ipv(n); t < ls.ipv(n + 1); ++t) {
          const Int src = ls.isv(t);
          E.run(L.aV(src), sh.ncv);
          E(L.DV(src) + ls.iev(t) - ls.dpv(src));
        }
      break;
    }
    case 7: feeds(); factors(); distillate(); break;
    case 8: feeds(); factors(); bottoms(); break;
    default: break;
  }
}

void SpecRows::column_specs() {
  for (int r = 1; r <= 8; ++r) {
    if (!sh.equation(kSpec[r].code)) continue;
    const Int rows = sh.r3x6[kSpec[r].count];
    for (Int i = 1; i <= rows; ++i) {
      E.row({K::SPECEQ, 0, r, i});
      column_spec_entries(r);
      if (sh.rea9[kSpec[r].code] == 2) E(p.grp[kSpec[r].group] + i - 1);
    }
  }
  if (sh.equation(18)) {
    E.row({K::PCONDEQ});
    E(L.TEMP(1));
    if (L.R(1)) E(p.start[2] - 1);
    if (sh.rea9[18] == 2) E(p.grp[18]);
  }
}

void SpecRows::decanters() {
  Int k = 0;
  for (Int s = 1; s <= sh.nstg && k < sh.ndec; ++s) {
    if (s <= ls.nodec.size() && bit0(ls.nodec(s))) continue;
    ++k;
    const Int d = sh.nstg + k, c = L.code(ls.deccode, k);
    if (c != 1 && c != 2) continue;
    E.row({K::DECAN_TEMP, d, k, s});
    if (c == 2) E(L.TEMP(s));
    E(L.TEMP(d));
  }
}

void SpecRows::pumparounds() {
  for (Int j = 1; j <= sh.npa; ++j) {
    const Int item = sh.nsd + j;
    if (item > sh.nitem || !L.pa_rows(j) || sh.npawords < 6 || j * sh.npawords > ls.parec.size()) continue;
    const auto w = [&](int k) { return ls.parec(sh.npawords * (j - 1) + k); };
    const auto unk = [&](int k) { return w(k) == -1 || w(k) == 2; };
    const Int base = p.pafirst[size_t(j)], kind = L.code(ls.pakind, j);
    if (w(3) > 0) {
      E.row({K::PAEQ, item, j, 3});
      if (L.L1(item)) E.run(L.a1(item), sh.ncl1);
      if (L.L2(item)) E.run(L.a2(item), sh.ncl2);
      if (L.V(item)) E.run(L.aV(item), sh.ncv);
      if (L.S(item)) E.run(L.aS(item), sh.nsolid);
      if (w(3) == 2) E(base);
    }
    if (w(4) > 0 && kind > 1) {
      E.row({K::PAEQ, item, j, 4});
      if (L.L1(item)) E.run(L.a1(item), sh.ncl1);
      if (L.L2(item)) E.run(L.a2(item), sh.ncl2);
      if (L.V(item)) E.run(L.aV(item), sh.ncv);
      if (w(4) == 2) E(base + (unk(3) ? 1 : 0));
    }
    if (w(5) > 0) {
      E.row({K::PAEQ, item, j, 5});
      E(L.TEMP(item));
      if (w(5) == 2) E(base + (unk(3) ? 1 : 0) + (unk(4) ? 1 : 0));
    }
    if (w(6) > 0) {
      E.row({K::PAEQ, item, j, 6});
      const Int q = L.code(ls.padraw, j);
      // A vapour draw leaves at the stage's vapour temperature when the stage keeps one; a liquid
      // draw at the liquid's.
      if (q >= 1 && q <= sh.nitem) E((L.TV(q) && kind == 1 && w(1) == 1) ? L.TEMPV(q) : L.TEMP(q));
      E(L.TEMP(item));
      if (w(6) == 2) E(base + (unk(3) ? 1 : 0) + (unk(4) ? 1 : 0) + (unk(5) ? 1 : 0));
    }
  }
}

void SpecRows::design() {
  Int own = p.grp[16] - 1;
  for (Int a = 1; a <= sh.ndspec; ++a) {
    if (L.ds_unknown(a)) ++own;
    const Int t = L.code(ls.dstype, a), c = L.code(ls.dscode, a);
    if (L.code(ls.dsact, a) != 1 || c <= 0 || !ds_type_with_row(t)) continue;
    E.row({K::DSEQ, 0, a});
    design_entries(a, t);
    if (c == 2) E(own);
  }
}

Int SpecRows::m(const IVec& v, Int a, Int k) const {
  const Int x = (k - 1) * sh.ndspec + a;
  return (x >= 1 && x <= v.size()) ? v(x) : ls.imiss;
}

SpecRows::Sel SpecRows::sel(Int q, Int ph) const {
  if (q < 1 || q > sh.nitem) return {};
  return {L.L1(q) && (ph == 0 || ph == 2), L.L2(q) && (ph == 0 || ph == 3), L.V(q) && ph == 1};
}

void SpecRows::runs(Int q, Sel s) {
  if (s.l1) E.run(L.a1(q), sh.ncl1);
  if (s.l2) E.run(L.a2(q), sh.ncl2);
  if (s.v) E.run(L.aV(q), sh.ncv);
}

void SpecRows::draws(Int q, Sel s, Int r) {
  if (s.l1 && L.nd1(q) >= r) E(lsd1(q, r));
  if (s.l2 && L.nd2(q) >= r) E(lsd2(q, r));
  if (s.v && L.ndv(q) >= r) E(vsdr(q, r));
}

Int SpecRows::fw_phase(Int ph, Int ref) const { return (ph == 0 && !sh.three && sh.fw && ref == 1) ? 2 : ph; }
Int SpecRows::item_of(Int ref, Int ph) const { return ph == 1 ? ref : L.liquid_item(ref); }
// A last stage that circulates its liquid through a thermosyphon reboiler sends it on (rank 2).
Int SpecRows::end_rank(Int q, Int ph) const {
  return ((q == 1 && ph == 1) || (q == sh.nstg && ph != 1 && !L.bottom_receiver())) ? 1 : 2;
}

// Feed s's unknown that carries component comp in the stream-variable form (its fraction in the
// extended form, whose flow unknown stream_flow adds), none for a solid in the extended form.
void SpecRows::stream_cols(Int s, Int comp) {
  if (sh.sf) {
    if (comp >= 1 && comp <= sh.nc) E(sh.offs_var + (s - 1) * (sh.nc + 5) + 5 + comp);
  } else if (comp >= 1 && comp <= sh.nctot) {
    E(sh.offs_var + (s - 1) * (sh.nctot + 3) + comp);
  }
}

void SpecRows::stream_flow(Int s) {
  if (sh.sf) E(sh.offs_var + (s - 1) * (sh.nc + 5) + 1);
}

void SpecRows::vary() {
  for (Int k = 1; k <= sh.nvary; ++k) {
    Int i = 0;
    const Int n = L.nvary_rows(k, &i);
    const bool liq1 = L.code(ls.mvtype, k) == 18;
    for (Int r = 1; r <= n; ++r) {
      E.row({K::VARYEQ, i, k, r});
      for (Int e = 2; e <= n + 1; ++e) E(liq1 ? lsd1(i, e) : lsd2(i, e));
    }
  }
}

// Item j's duty unknown, when its duty is one.
void SpecRows::duty(Int j) {
  if (j < 1 || j > sh.nitem || !(L.duty_code(j) == -1 || L.duty_code(j) == 2)) return;
  Int col = p.grp[12] - 1;
  for (Int q = 1; q <= j; ++q) col += (L.duty_code(q) == -1 || L.duty_code(q) == 2) ? 1 : 0;
  E(col);
}

// The pressure unknowns of a row over the pressures of items a and b (b = 0: a alone): each
// item's own, or the profile's once, down to the lower of the stages they follow (the profile's
// unknowns a higher stage moves with are among those).
void SpecRows::pair_pressure_cols(Int a, Int b) {
  if (sh.pv[5]) {
    for (Int j : {a, b})
      if (j >= 1 && j <= sh.nitem) E(L.PRESc(j));
    return;
  }
  pressure_cols(b >= 1 && L.pressure_stage(b) > L.pressure_stage(a) ? b : a);
}

// The unknowns item j's pressure moves with: its own, or the top pressure and the drops of the
// profile down to the stage it follows.
void SpecRows::pressure_cols(Int j) {
  if (sh.pv[5]) {
    if (j >= 1 && j <= sh.nitem) E(L.PRESc(j));
    return;
  }
  if (!sh.pv[1]) return;
  const Int g = L.pressure_stage(j);
  if (sh.pv[2]) E(p.grp[13]);
  if (sh.ipk == 1) {
    if (g > 1 && sh.pv[4]) E(p.grp[15]);
  } else {
    if (g > 1 && sh.pv[3]) E(p.grp[14]);
    if (g > 2 && sh.pv[4]) E(p.grp[15]);
  }
}

}  // namespace kdx::rd3::walk
