// The rows of one item in the layout walk, with their structural nonzeros in pattern order:
// balances, equilibrium, reactions and salts, energy, products and draws; and the order of all
// rows: each item's, then those after the items.
#include "src/newton3p/layout_walkers.h"

#include <cmath>
#include <vector>

namespace kdx::rd3::walk {

// The stream unknowns of the feeds an item takes, in its component balance i (or, i = 0, its
// energy balance): a feed that enters as it is (no split of its own, no flash of the system) by its
// component flows, or its flow and fractions in the extended form, and its enthalpy.
void ItemRows::feed_entries(Int i) {
  if (!sh.sv || sh.nin < 1 || (j <= ls.noin.size() && bit0(ls.noin(j)))) return;
  const Int nsv = sh.sf ? sh.nc + 5 : sh.nctot + 3;
  for (Int f = 1; f <= sh.nin; ++f) {
    if (L.code(ls.dest1, f) != j && L.code(ls.dest2, f) != j) continue;
    const Int u = sh.offs_var + (f - 1) * nsv;  // before the feed's first unknown
    if (sh.ff && f <= ls.fl.size() && bit0(ls.fl(f))) {
      // An open feed: its flow, the parts the item takes (fractions, or enthalpies), the vapour
      // fraction.
      if (i > sh.nc) continue;
      // With free water the liquid part brings it: the component balances also move with the
      // free water's share. A water-only feed's parts have water's fraction alone.
      const bool alone = f <= ls.sg.size() && bit0(ls.sg(f));
      const Int F = L.flash_first(f), n = alone ? 1 : sh.nc, w = sh.fw ? 1 : 0;
      const bool part = i > 0 && (!alone || i == sh.kw);
      const Int k = alone ? 1 : i;
      if (sh.sf) E(u + 1);
      else E.run(u, sh.nctot);
      // (the energy balance takes the vapour fraction before the parts' enthalpies)
      if (i == 0) E(F + 2 * n + 1);
      if (L.code(ls.dest1, f) == j && (i == 0 || part)) E(i > 0 ? F + k : F + 2 * n + 2 + w);
      if (L.code(ls.dest2, f) == j && (i == 0 || part)) E(i > 0 ? F + n + k : F + 2 * n + 3 + w);
      if (i > 0) E(F + 2 * n + 1);
      if (i > 0 && sh.fw && L.code(ls.dest1, f) == j) E(F + 2 * n + 2);
      continue;
    }
    if (f <= ls.fl.size() && bit0(ls.fl(f))) {
      // The flash at the feed's own pressure moves every part with every component of the feed,
      // its enthalpy and that pressure.
      if (sh.sf) E(u + 1), E.run(u + 5, sh.nc), E(u + 4), E(u + 3);
      else E.run(u, sh.nctot), E(u + sh.nctot + 2), E(u + sh.nctot + 3);
      continue;
    }
    // A component's balance under conversion reactions also moves with the keys the feed brings.
    const auto keys = [&](Int first) {
      if (i < 1 || i > sh.nc || A[7] <= 0) return;
      for (Int k = 1; k <= sh.nc; ++k)
        if (k != i && participant(k)) E(first + k);
    };
    if (i > 0 && !sh.sf) {
      E(u + i);
      keys(u);
    } else if (i > 0) {
      E(u + 1);
      if (i <= sh.nc) E(u + 5 + i);
      keys(u + 5);
    } else if (sh.sf) {
      E(u + 1), E.run(u + 5, sh.nc), E(u + 4);
    } else {
      E.run(u, sh.nctot), E(u + sh.nctot + 2);
    }
  }
}

void ItemRows::column_pressure(bool item_tests) {
  if (sh.pv[2]) E(p.grp[13]);
  if (sh.ipk == 1) {
    if ((!item_tests || j >= 2) && sh.pv[4]) E(p.grp[15]);
  } else {
    if ((!item_tests || j >= 2) && sh.pv[3]) E(p.grp[14]);
    if ((!item_tests || j >= 3) && sh.pv[4]) E(p.grp[15]);
  }
}

void ItemRows::word1_pressure() {
  if (sh.pv[1]) column_pressure(true);
}

void ItemRows::pv_pressure() {
  if (!sh.pv[6]) return;
  if (sh.pv[5]) E(L.PRESc(j));
  column_pressure(true);
}

void ItemRows::run() {
  E.out.trace(nullptr, 1);
  cmbal();
  E.out.trace("   After CMBAL", 2);
  if (sh.form >= 2) {
    tmbal();
    E.out.trace("   After TMBAL", 2);
  }
  phseq();
  E.out.trace("   After PHSEQ", 2);
  if (A[1] > 0) {
    reactions();
    E.out.trace("   After RXN EQ", 2);
  }
  if (L.S(j) && A[2] > 0) {
    salts();
    E.out.trace("   After SALT EQ", 2);
  }
  if (L.energy_row(j)) energy();
  if (j == 1 && sh.cc != 1) rdv();
  products_and_draws();
}

bool ItemRows::receives_solids() const {
  if (j + 1 <= ls.ip1.size())
    for (Int t = ls.ip1(j); t < ls.ip1(j + 1); ++t) {
      const Int q = ls.is1(t);
      if (L.L1(q) && L.S(q) && bit0(ls.sl1(q)) && bit0(ls.sd(q))) return true;
    }
  if (!sh.fw && j + 1 <= ls.ip2.size())
    for (Int t = ls.ip2(j); t < ls.ip2(j + 1); ++t) {
      const Int q = ls.is2(t);
      if (L.L2(q) && L.S(q) && !bit0(ls.sl1(q)) && bit0(ls.sd(q))) return true;
    }
  return false;
}

void ItemRows::cmbal() {
  const bool l1 = L.L1(j), l2 = L.L2(j), v = L.V(j), s = L.S(j);
  const int phases = int(l1) + int(l2) + int(v);
  const Int nr = s ? A[1] + A[2] : A[1];
  for (Int i = 1; i <= sh.nctot; ++i) {
    const Int c = ls.cls(i);
    // A solid's balance needs the solid somewhere on the item: an item that neither carries
    // salts nor receives them would have an empty row, and the Jacobian a zero row.
    if (i > sh.nc && !s && !receives_solids()) continue;
    if (phases == 1 && i <= sh.nc) {
      if (v && c < 0) continue;
      if (l2 && (c > 0 || (sh.fw && i != sh.kw))) continue;
      if (l1 && c > 0) continue;
    }
    E.row({K::CMASSBL, j, i});
    feed_entries(i);
    if (l1 && !(special(j) && !cpl) && c <= 0 && c != -2) {
      for (Int k = 1; k <= sh.nc; ++k)
        if (ls.cls(k) < 1 && (cpl || k == i)) E(L.a1(j) + L.rank1(k));
      if (sh.notot && sh.form >= 2 && cpl) E(L.a1(j) + sh.ncl1 + 1);
    }
    if (l2 && !(special(j) && !cpl) && c <= 0 && c != -2) {
      for (Int k = 1; k <= sh.nc; ++k)
        if (ls.cls(k) < 1 && (!sh.fw || k == sh.kw) && ((cpl && !sh.fw) || k == i)) E(L.a2(j) + L.rank2(k));
      // Free water has no liquid-2 total: the column after the water flow belongs to another block.
      if (sh.notot && sh.form >= 2 && cpl && !sh.fw) E(L.a2(j) + sh.ncl2 + 1);
    }
    if (v && !(j == 1 && sh.cc == 0) && c >= 0) {
      for (Int k = 1; k <= sh.nc; ++k)
        if (ls.cls(k) >= 0 && (cpv || k == i)) E(L.aV(j) + L.rankv(k));
    }
    if (s && !special(j) && c == -2) E(L.aS(j) + (i - sh.nc));
    if (A[1] + A[2] > 0) {
      Int col = L.aR(j);
      for (Int q = 1; q <= nr; ++q) {
        const Int m = B[1] + q - 1;
        if (q <= A[1] && !L.extent(j, ls.rxtype(m))) continue;
        ++col;
        if (i <= sh.nc && std::fabs(ls.stoich(sh.nc * (m - 1) + i)) >= ls.rsmall) E(col);
        else if (i > sh.nc && q > A[1] && ls.rxsolid(m) == i) E(col);
      }
    }
    if (i <= sh.nc) {
      Int hv = 0, hl = 0;
      L.holdup_cols(j, hv, hl);
      if (hv > 0) E(hv);
      if (hl > 0) E(hl);
    }
    if (i <= sh.nc && (A[7] > 0 || RK > 0)) E(L.TEMP(j));
    if (sh.pv[6] && sh.pv[5] && RK > 0) E(L.PRESc(j));
    const bool noin = j <= ls.noin.size() && bit0(ls.noin(j));
    if (sh.fr && !noin)
      for (Int f = 1; f <= sh.nin; ++f)
        if (ls.ffac(f) < 0 && (ls.dest1(f) == j || ls.dest2(f) == j)) E(L.ffac_col(f));
    const auto inflows = [&](const IVec& ip, const IVec& is, const IVec& ie, auto has, auto cols, auto draw, auto take) {
      if (j + 1 > ip.size()) return;
      for (Int t = ip(j); t < ip(j + 1); ++t) {
        const Int src = is(t);
        if (!has(src)) continue;
        for (Int k = 1; k <= sh.nc; ++k)
          if (take(k) && (k == i || (A[7] > 0 && participant(k)))) E(cols(src, k));
        E(draw(src, ie(t)));
      }
    };
    if (c < 1 && c != -2)
      inflows(ls.ip1, ls.is1, ls.ie1, [&](Int q) { return L.L1(q); }, [&](Int q, Int k) { return L.a1(q) + L.rank1(k); },
              [&](Int q, Int g) { return lsd1(q, g); }, [&](Int k) { return ls.cls(k) < 1; });
    if (c < 1 && c != -2 && (!sh.fw || i == sh.kw))
      inflows(ls.ip2, ls.is2, ls.ie2, [&](Int q) { return L.L2(q); }, [&](Int q, Int k) { return L.a2(q) + L.rank2(k); },
              [&](Int q, Int g) { return lsd2(q, g); }, [&](Int k) { return ls.cls(k) < 1 && (!sh.fw || k == sh.kw); });
    if (c >= 0)
      inflows(ls.ipv, ls.isv, ls.iev, [&](Int q) { return L.V(q); }, [&](Int q, Int k) { return L.aV(q) + L.rankv(k); },
              [&](Int q, Int g) { return vsdr(q, g); }, [&](Int k) { return ls.cls(k) >= 0; });
    if (c == -2) {
      if (j + 1 <= ls.ip1.size())
        for (Int t = ls.ip1(j); t < ls.ip1(j + 1); ++t) {
          const Int q = ls.is1(t);
          if (L.L1(q) && L.S(q) && bit0(ls.sl1(q)) && bit0(ls.sd(q))) E(L.aS(q) + i - sh.nc), E(lsd1(q, ls.ie1(t)));
        }
      if (!sh.fw && j + 1 <= ls.ip2.size())
        for (Int t = ls.ip2(j); t < ls.ip2(j + 1); ++t) {
          const Int q = ls.is2(t);
          if (L.L2(q) && L.S(q) && !bit0(ls.sl1(q)) && bit0(ls.sd(q))) E(L.aS(q) + i - sh.nc), E(lsd2(q, ls.ie2(t)));
        }
    }
    if (sh.pv[1] && RK > 0) column_pressure(true);
  }
}

void ItemRows::tmbal() {
  if (L.L1(j)) E.row({K::TLQ1BAL, j}), E.run(L.a1(j), sh.nb1);
  if (L.L2(j) && !sh.fw) E.row({K::TLQ2BAL, j}), E.run(L.a2(j), sh.nb2);
  if (L.V(j)) E.row({K::TVAPBAL, j}), E.run(L.aV(j), sh.nbv);
}

void ItemRows::efficiency(Int i, bool liquid2) {
  if (!(sh.effon || (j <= ls.efs.size() && bit0(ls.efs(j))))) return;
  const Int nm = sh.ncomp;
  const auto at = [&](Int item, Int c) { return (item - 1) * nm + c; };
  const Int x = at(j, ls.complist(i));
  // The second liquid's efficiency that follows the first's unknowns reads the first's lists, as
  // its derivative does.
  if (liquid2 && second_follows_first(sh, ls, x)) liquid2 = false;
  const IVec& code = liquid2 ? ls.e2code : ls.e1code;
  const IVec& own = liquid2 ? ls.e2own : ls.e1own;
  const IVec& off = liquid2 ? ls.e2off : ls.e1off;
  const IVec& comp = liquid2 ? ls.e2comp : ls.e1comp;
  if (x > code.size() || (code(x) != -1 && code(x) != 2)) return;
  const auto col = [&](Int q) {
    Int pe = 0;
    for (Int u = 1; u <= i; ++u) {
      const Int cu = ls.complist(u), y = at(q, cu);
      if (y <= own.size() && own(y) == q && comp(y) == cu) ++pe;
    }
    const Int base = p.start[size_t(q + 1)] - L.R(q);
    if (!liquid2) return base - L.ntail(q) - 1 + pe;
    const Int nff = q <= ls.nff.size() ? ls.nff(q) : 0, n2 = q <= ls.nef2.size() ? ls.nef2(q) : 0;
    return base - nff - n2 - 1 + pe;
  };
  const Int q = own(x);
  E(col(q));
  if (off(x) > 0) E(col(q + off(x)));
}

std::vector<Int> ItemRows::vapour_feeds() const {
  std::vector<Int> fs;
  if (!sh.sv || sh.nin < 1 || (j <= ls.noin.size() && bit0(ls.noin(j)))) return fs;
  for (Int f = 1; f <= sh.nin; ++f)
    if (L.code(ls.dest2, f) == j) fs.push_back(f);
  return fs;
}

// A Murphree row's entering composition moves with the unknowns of each feed whose vapour enters
// the stage: its flow and composition (the flow, or every component flow), and through the
// column's flash of it its enthalpy and pressure too; an open feed's vapour part is its own split
// unknowns.
void ItemRows::murphree_feeds(Int i) {
  const Int nsv = sh.sf ? sh.nc + 5 : sh.nctot + 3;
  for (Int f : vapour_feeds()) {
    const Int u = sh.offs_var + (f - 1) * nsv;
    const bool flashed = f <= ls.fl.size() && bit0(ls.fl(f));
    if (sh.sf) E(u + 1), E.run(u + 5, sh.nc);
    else E.run(u, sh.nctot);
    if (flashed && sh.ff) {
      // (a water-only feed's vapour has water's fraction alone)
      const bool alone = f <= ls.sg.size() && bit0(ls.sg(f));
      const Int F = L.flash_first(f), g = alone ? 1 : sh.nc;
      if (!alone || i == sh.kw) E(F + g + (alone ? 1 : i));
      E(F + 2 * g + 1);
    } else if (flashed) {
      E(sh.sf ? u + 4 : u + sh.nctot + 2), E(sh.sf ? u + 3 : u + sh.nctot + 3);
    }
  }
}

void ItemRows::vle(bool liquid2) {
  const bool l1 = L.L1(j), l2 = L.L2(j);
  const bool sel_all = sh.form == 1 || (sh.form == 2 && !sh.notot);
  const bool efs = j <= ls.efs.size() && bit0(ls.efs(j));
  for (Int i = 1; i <= sh.nc; ++i) {
    if (ls.cls(i) != 0 || (liquid2 && sh.fw && i != sh.kw)) continue;
    E.row({liquid2 ? K::L2VEQBL : K::L1VEQBL, j, i});
    Int col = liquid2 ? L.a1(j) + (l1 ? sh.nb1 : 0) : L.a1(j);
    for (Int k = 1; k <= sh.nc; ++k) {
      if (ls.cls(k) >= 1 || (liquid2 && sh.fw && k != sh.kw)) continue;
      ++col;
      if (k == i || sel_all || (liquid2 && sh.fw)) E(col);
    }
    if (sh.form >= 2 && !(liquid2 && sh.fw)) E(col + 1);
    // The vapour group counted as if the liquid of this row were present.
    col = liquid2 ? L.a1(j) + (l1 ? sh.nb1 : 0) + sh.nb2 : L.a1(j) + sh.nb1 + (l2 ? sh.nb2 : 0);
    for (Int k = 1; k <= sh.nc; ++k) {
      if (ls.cls(k) < 0) continue;
      ++col;
      if (k == i || sel_all) E(col);
    }
    if (sh.form >= 2) E(col + 1);
    E(L.TEMP(j));
    if (sh.pv[5]) E(L.PRESc(j));
    efficiency(i, liquid2);
    if (efs) {
      murphree_feeds(i);
      const bool noin = j <= ls.noin.size() && bit0(ls.noin(j));
      if (sh.fr && !noin)
        for (Int f = 1; f <= sh.nin; ++f)
          if (ls.ffac(f) < 0 && ls.dest2(f) == j && ls.inval(f) > 0) E(L.ffac_col(f));
      if (j + 1 <= ls.ipv.size())
        for (Int t = ls.ipv(j); t < ls.ipv(j + 1); ++t) {
          const Int s = ls.isv(t);
          if (!L.V(s)) continue;
          for (Int k = 1; k <= sh.nc; ++k)
            if (ls.cls(k) >= 0 && (sh.form == 1 || k == i)) E(L.aV(s) + L.rankv(k));
          if (sh.form >= 2) E(L.aV(s) + sh.ncv + 1);
          E(vsdr(s, ls.iev(t)));
        }
    }
    word1_pressure();
  }
}

void ItemRows::lle() {
  const bool sel_all = sh.form == 1 || (sh.form == 2 && !sh.notot);
  for (Int i = 1; i <= sh.nc; ++i) {
    if (ls.cls(i) > 0 || (sh.fw && i != sh.kw)) continue;
    E.row({K::LLEQBL, j, i});
    Int col = L.a1(j);
    for (Int k = 1; k <= sh.nc; ++k)
      if (ls.cls(k) < 1) {
        ++col;
        if (k == i || sel_all) E(col);
      }
    if (sh.form >= 2) E(L.a1(j) + sh.ncl1 + 1);
    col = L.a1(j) + sh.nb1;
    for (Int k = 1; k <= sh.nc; ++k)
      if (ls.cls(k) < 1 && (!sh.fw || k == sh.kw)) {
        ++col;
        if (k == i || sel_all || sh.fw) E(col);
      }
    if (sh.form >= 2 && !sh.fw) E(col + 1);
    E(L.TEMP(j));
    pv_pressure();
  }
}

void ItemRows::tempv() {
  E.row({K::TEMPVEQ, j});
  const bool eq1 = j <= ls.eq1.size() && bit0(ls.eq1(j));
  if (eq1) E.run(L.a1(j), sh.nb1);
  else E.run(L.a1(j) + (L.L1(j) ? sh.nb1 : 0), sh.nb2);
  Int col = L.aV(j);
  for (Int k = 1; k <= sh.nc; ++k)
    if (ls.cls(k) >= 0) {
      ++col;
      if (ls.cls(k) == 0) E(col);
    }
  if (sh.form >= 2) E(L.aV(j) + sh.ncv + 1);
  E(L.TEMPV(j));
  if (sh.pv[5]) E(L.PRESc(j));
  word1_pressure();
}

void ItemRows::phseq() {
  if (j <= ls.eq1.size() && bit0(ls.eq1(j))) vle(false);
  if (j <= ls.eq2.size() && bit0(ls.eq2(j))) vle(true);
  if (j <= ls.eqll.size() && bit0(ls.eqll(j))) lle();
  if (L.TV(j)) tempv();
}

void ItemRows::reactions() {
  for (Int q = 1; q <= A[1]; ++q) {
    const Int m = B[1] + q - 1, t = ls.rxtype(m);
    if (!L.extent(j, t)) continue;
    E.row({K::RXNEQBL, j, m});
    const Int s0 = p.start[size_t(j)] - 1;
    const int ph = basis_phase(t);
    if (ph == 1) {
      const bool tot = sh.notot && sh.form >= 2 && (t < 2 || (t > 5 && t <= 8));
      E.run(s0, sh.ncl1 + (tot ? 1 : 0));
    } else if (ph == 3) {
      E.run(s0 + (L.L1(j) ? sh.nb1 : 0) + (L.L2(j) ? sh.nb2 : 0), sh.ncv);
    } else if (ph == 2) {
      const bool tot = sh.notot && sh.form >= 2 && (t < 22 || (t > 25 && t <= 28) || t == 30);
      E.run(s0 + (L.L1(j) ? sh.nb1 : 0), sh.ncl2 + (tot ? 1 : 0));
    } else {
      // Each present liquid's component flows, not one run from the first: with totals carried
      // the run would take the liquid-1 total and miss the last liquid-2 flow. The combined
      // liquid's activity (code 31) on the local models moves with both liquids' totals.
      const bool tot = sh.notot && sh.form >= 2 && t < 32;
      if (L.L1(j)) E.run(L.a1(j), sh.ncl1 + (tot ? 1 : 0));
      if (L.L2(j)) E.run(L.a2(j), sh.ncl2 + (tot && !sh.fw ? 1 : 0));
    }
    E(L.TEMP(j));
    pv_pressure();
  }
}

void ItemRows::salts() {
  const bool in1 = L.L1(j) && (sh.fw || !L.L2(j));
  for (Int q = 1; q <= A[2]; ++q) {
    const Int m = B[2] + q - 1, t = ls.rxtype(m), solid = ls.rxsolid(m);
    E.row({K::SALTEQ, j, m});
    const Int from = in1 ? L.a1(j) : L.a1(j) + (L.L1(j) ? sh.nb1 : 0);
    const bool total = sh.notot && sh.form >= 2 && !(t >= 2 && t <= 5) && (in1 || !sh.fw);
    const Int n = (in1 ? sh.ncl1 : sh.ncl2) + (total ? 1 : 0);
    E.run(from, n);
    E(L.aS(j) + solid - sh.nc);
    E(L.TEMP(j));
    pv_pressure();
  }
}

void ItemRows::energy() {
  E.row({K::ENERGBL, j});
  feed_entries(0);
  const bool v1 = !(j == 1 && sh.cc == 0);
  if (L.L1(j) && !special(j)) E.run(L.a1(j), sh.ncl1);
  if (L.L2(j) && !special(j)) E.run(L.a2(j), sh.ncl2);
  if (L.V(j) && v1) E.run(L.aV(j), sh.ncv);
  if (L.S(j) && !special(j)) E.run(L.aS(j), sh.nsolid);
  E(L.TEMP(j));
  if (L.TV(j) && L.V(j) && v1) E(L.TEMPV(j));
  if (sh.pv[5]) E(L.PRESc(j));
  const bool noin = j <= ls.noin.size() && bit0(ls.noin(j));
  if (sh.fr && !noin)
    for (Int f = 1; f <= sh.nin; ++f)
      if (ls.ffac(f) < 0 && (ls.dest1(f) == j || ls.dest2(f) == j)) E(L.ffac_col(f));
  if (j + 1 <= ls.ip1.size())
    for (Int t = ls.ip1(j); t < ls.ip1(j + 1); ++t) {
      const Int s = ls.is1(t);
      if (!L.L1(s)) continue;
      E.run(L.a1(s), sh.ncl1);
      if (L.S(s) && bit0(ls.sl1(s)) && bit0(ls.sd(s))) E.run(L.aS(s), sh.nsolid);
      E(lsd1(s, ls.ie1(t)));
    }
  if (j + 1 <= ls.ip2.size())
    for (Int t = ls.ip2(j); t < ls.ip2(j + 1); ++t) {
      const Int s = ls.is2(t);
      if (!L.L2(s)) continue;
      E.run(L.a2(s), sh.ncl2);
      if (L.S(s) && !bit0(ls.sl1(s)) && bit0(ls.sd(s))) E.run(L.aS(s), sh.nsolid);
      E(lsd2(s, ls.ie2(t)));
    }
  if (j + 1 <= ls.ipv.size())
    for (Int t = ls.ipv(j); t < ls.ipv(j + 1); ++t) {
      const Int s = ls.isv(t);
      if (!L.V(s)) continue;
      E.run(L.aV(s), sh.ncv);
      E(vsdr(s, ls.iev(t)));
    }
  // Items that send a draw here carry their temperature (and pressure) into this balance.
  for (Int s = 1; s <= sh.nitem; ++s) {
    const auto to_here = [&](const IVec& dp, const IVec& dd, Int n) {
      for (Int e = 2; e <= n; ++e)
        if (dd(dp(s) + e - 1) == j) return true;
      return false;
    };
    const bool xl = (L.L1(s) && to_here(ls.dp1, ls.dd1, L.nd1(s))) || (L.L2(s) && to_here(ls.dp2, ls.dd2, L.nd2(s)));
    const bool xv = L.V(s) && to_here(ls.dpv, ls.ddv, L.ndv(s));
    if (!xl && !xv) continue;
    if (xl || !L.TV(s)) E(L.TEMP(s));
    if (xv && L.TV(s)) E(L.TEMPV(s));
    if (sh.pv[5]) E(L.PRESc(s));
  }
  if (L.duty_code(j) == 2) {
    Int col = p.grp[12] - 1;
    for (Int q = 1; q <= j; ++q) col += (L.duty_code(q) == -1 || L.duty_code(q) == 2) ? 1 : 0;
    E(col);
  }
  if (sh.pv[1]) column_pressure(false);
}

void ItemRows::rdv() {
  E.row({K::RDVSPEC, j});
  if (sh.cc == 0) {
    E.run(L.aV(1), sh.ncv);
    return;
  }
  const Int m = sh.s1;
  if (L.L1(m)) E.run(L.a1(m), sh.ncl1);
  if (L.L2(m)) E.run(L.a2(m), sh.ncl2);
  E.run(L.aV(1), sh.ncv);
  if (L.S(m)) E.run(L.aS(m), sh.nsolid);
  const Int b = p.start[size_t(m + 1)] - L.ntail(m) - L.R(m) - (m <= sh.nstg ? L.ndv(m) : 0) - (L.L1(m) ? L.nd1(m) : 0) -
                (L.L2(m) ? L.nd2(m) : 0);
  if (L.L1(m)) E(b);
  if (L.L2(m)) E(b + (L.L1(m) ? L.nd1(m) : 0));
  E(p.start[2] - L.R(1) - L.ntail(1) - ls.dpv(2) + ls.dpv(1));
  if (L.R(1)) E(p.start[2] - 1);
}

void ItemRows::products_and_draws() {
  const bool l1 = L.L1(j), l2 = L.L2(j), v = L.V(j);
  const Int c1 = L.code(ls.c1, j), c2 = L.code(ls.c2, j), ct = L.code(ls.ct, j), cv = L.code(ls.cv, j);
  // Position of item j's unknown in a column-wide product-flow group.
  const auto flowcol = [&](const IVec& c, int w) {
    Int col = p.grp[w] - 1;
    for (Int q = 1; q <= j; ++q) col += (L.code(c, q) == -1 || L.code(c, q) == 2) ? 1 : 0;
    return col;
  };
  Int r1 = l1 ? L.nd1(j) : 0, r2 = l2 ? L.nd2(j) : 0, rv = v ? L.ndv(j) : 0;
  const bool sl1 = j <= ls.sl1.size() && bit0(ls.sl1(j));
  if (l1 && c1 >= 0) {
    E.row({K::L1PROD, j});
    if (c1 == 0) E(L.D1(j));
    else {
      E.run(L.a1(j), sh.ncl1);
      if (L.S(j) && sl1) E.run(L.aS(j), sh.nsolid);
      E(L.D1(j));
      if (c1 == 2) E(flowcol(ls.c1, 19));
    }
    --r1;
  }
  if (l2 && c2 >= 0) {
    E.row({K::L2PROD, j});
    if (c2 == 0) E(L.D2(j));
    else {
      E.run(L.a2(j), sh.ncl2);
      if (L.S(j) && !sl1) E.run(L.aS(j), sh.nsolid);
      E(L.D2(j));
      if (c2 == 2) E(flowcol(ls.c2, 20));
    }
    --r2;
  }
  const bool pair = l1 && l2 && c1 < 0 && c2 < 0 && L.drawn_first_free(j);
  if (l1 || l2) {
    if (ct == -3) {
      if (l1 && l2) E.row({K::LQPROD, j, 5}), E(L.D1(j)), E(L.D2(j)), --r2;
    } else if (ct == 0 && sh.cc != 1 && j == sh.s1) {
      if (pair) E.row({K::LQPROD, j, 4}), E(L.D1(j)), E(L.D2(j)), --r1, --r2;
    } else if (ct == -2 && j > sh.nsd && pair && L.nd1(j) > 1 && L.nd2(j) > 1) {
      // The bottoms at a reboiler outlet that also returns its liquids take the same share of both.
      E.row({K::LQPROD, j, 4}), E(L.D1(j)), E(L.D2(j)), --r1, --r2;
    } else if (ct == 0) {
      if (l1) E.row({K::LQPROD, j, 3, 1}), E(L.D1(j)), --r1;
      if (l2) E.row({K::LQPROD, j, 3, 2}), E(L.D2(j)), --r2;
    } else if (ct >= 1) {
      E.row({K::LQPROD, j, 1});
      if (l1) E.run(L.a1(j), sh.ncl1);
      if (l2) E.run(L.a2(j), sh.ncl2);
      if (L.S(j)) E.run(L.aS(j), sh.nsolid);
      if (l1) E(L.D1(j));
      if (l2) E(L.D2(j));
      if (ct == 2) E(flowcol(ls.ct, 10));
      if (pair) E.row({K::LQPROD, j, 2}), E(L.D1(j)), E(L.D2(j));
      if (l1) --r1;
      if (l2) --r2;
    }
  }
  if (v && cv >= 0) {
    E.row({K::VPPROD, j});
    if (cv == 0) E(L.DV(j));
    else {
      E.run(L.aV(j), sh.ncv);
      E(L.DV(j));
      if (cv == 2) E(flowcol(ls.cv, 11));
    }
    --rv;
  }
  // A sump stage's liquids drawn alike to the other sump; the sump flow's balances take the place
  // of one closing row of each taking-part liquid.
  if (Int k1 = 0, k2 = 0; p.rvf.linking(j, k1, k2)) E.row({K::LSDRBAL_RVF, j}), E(k1), E(k2);
  p.rvf.lowers(j, r1, r2);
  // Draw-fraction rows: one per given fraction, then the sum of the list while rows are owed.
  const bool dec = sh.sv && j > sh.nstg && j <= sh.nsd;
  const Int d = j - sh.nstg;
  const bool ret1 = dec && L.nd1(j) >= 2 && L.given(ls.df1(ls.dp1(j) + 1));
  const bool ret2 = dec && L.nd2(j) >= 2 && L.given(ls.df2(ls.dp2(j) + 1));
  const auto draws = [&](int ph, bool has, Int n, const IVec& dp, const RVec& df, Int first, bool ret, Int retcol, Int& r) {
    if (!has || n <= 0) return;
    for (Int g = dp(j); g < dp(j) + n; ++g) {
      if (!L.given(df(g))) continue;
      E.row({K::DRAW, j, ph, g - dp(j) + 1});
      E(first + g - dp(j));
      if (ret) E(retcol);
      --r;
    }
    if (r > 0) E.row({K::DRAWSUM, j, ph}), E.run(first - 1, n);
  };
  const Int dcol = dec ? p.decfirst[size_t(d)] : 0;
  draws(1, l1, L.nd1(j), ls.dp1, ls.df1, L.D1(j), ret1, dcol, r1);
  draws(2, l2, L.nd2(j), ls.dp2, ls.df2, L.D2(j), ret2, dcol + (ret1 ? 1 : 0), r2);
  draws(3, v, L.ndv(j), ls.dpv, ls.dfv, L.DV(j), false, 0, rv);
  if (j <= sh.nstg && l1 && l2 && r1 > 1 && r2 > 1 && L.nd1(j) > 1) {
    for (Int e = 2; e <= L.nd1(j); ++e) {
      const Int g = ls.dp1(j) + e - 1, dest = ls.dd1(g);
      if (dest <= sh.nsd || L.given(ls.df1(g))) continue;
      for (Int e2 = 2; e2 <= L.nd2(j); ++e2) {
        const Int g2 = ls.dp2(j) + e2 - 1;
        if (ls.dd2(g2) != dest || L.given(ls.df2(g2))) continue;
        E.row({K::LSDBLPA, j, e, e2});
        E(L.D1(j) + e - 1);
        E(L.D2(j) + e2 - 1);
      }
    }
  }
}

}  // namespace kdx::rd3::walk

namespace kdx::rd3 {

void Layout::equations(Sink& out) const {
  walk::Emit e(out);
  for (Int j = 1; j <= sh_.nitem; ++j) {
    out.position(j);
    walk::ItemRows(*this, e, j).run();
  }
  out.position(sh_.nitem + 1);
  walk::SpecRows(*this, e).run();
}

}  // namespace kdx::rd3
