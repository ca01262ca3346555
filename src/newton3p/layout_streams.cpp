// The stream-variable rows after the specifications in the layout walk: each outlet's rows, the
// open feeds' flashes, and the hydraulic rows of the rated and sized trays and packings.
#include "src/newton3p/layout_walkers.h"

#include <vector>

#include "src/records/records.h"

namespace kdx::rd3::walk {

void SpecRows::stream_groups() {
  for (Int o = 1; o <= sh.nout; ++o) outlet(o);
  E.out.trace("After material-out spec", 1);
  const Int nsv = sh.sf ? sh.nc + 5 : sh.nctot + 3, heat_in = sh.offs_var + sh.nin * nsv;
  const Int heat_out = heat_in + sh.nqin + sh.nout * nsv;
  for (Int j = 1; j <= sh.nitem; ++j) {
    if (!(j <= ls.hbal.size() && bit0(ls.hbal(j)))) continue;
    E.row({K::HSTRBAL, j});
    duty(j);
    // The thermosyphon reboiler's heat streams are those recorded at the bottom stage.
    const Int at = (sh.tsr && j == sh.nsd + sh.npitem + 1) ? sh.nstg : j;
    for (Int h = 1; h <= sh.nqin; ++h)
      if (L.code(ls.hqin, h) == at) E(heat_in + h);
    for (Int h = 1; h <= sh.nqout; ++h)
      if (L.code(ls.hqout, h) == at) E(heat_out + h);
  }
  E.out.trace("After heat-out spec", 1);
  const auto has1 = [&](Int k) { return ls.cls(k) < 1; };
  const auto has2 = [&](Int k) { return ls.cls(k) < 1 && (!sh.fw || k == sh.kw); };
  if (sh.equation(8))
    for (Int s = 1; s <= sh.nstg; ++s) {
      E.row({K::TOTLIQF, s});
      for (Int k = 1; k <= sh.nc; ++k)
        if (L.L1(s) && has1(k)) E(L.a1(s) + L.rank1(k));
      for (Int k = 1; k <= sh.nc; ++k)
        if (L.L2(s) && has2(k)) E(L.a2(s) + L.rank2(k));
      if (sh.variable(8)) E(p.grp[8] + s - 1);
    }
  if (sh.equation(9))
    for (Int s = 1; s <= sh.nstg; ++s) {
      E.row({K::TOTVAPF, s});
      for (Int k = 1; k <= sh.nc; ++k)
        if (L.V(s) && ls.cls(k) >= 0) E(L.aV(s) + L.rankv(k));
      if (sh.variable(9)) E(p.grp[9] + s - 1);
    }
  if (sh.equation(16)) {
    // Rows: the specified pressures (top, section ends), each section's stages, the decanters and
    // the items past them against the stage they hang on. Unknowns in the walk's order.
    // Without item pressure unknowns (given pressures) the specified pressures and drops are the
    // only unknowns; the items' pressures then move only where they follow the profile.
    const Int ps = p.pfirst, nd = ps + sh.nsec + 1, dd = nd + sh.nsec, pd = dd + sh.ndec;
    const auto pres = [&](Int a, Int b) { pair_pressure_cols(a, b); };
    const auto unk = [&](Int c) {
      if (ps > 0) E(c);
    };
    for (Int m = 0; m <= sh.nsec; ++m) {
      const Int s = m == 0 ? 1 : L.code(ls.pend, m);
      E.row({K::PSPECEQ, 0, s, m + 1});
      pres(s, 0), unk(ps + m);
    }
    for (Int m = 1; m <= sh.nsec; ++m) {
      const Int s0 = m == 1 ? 1 : L.code(ls.pend, m - 1);
      for (Int k = s0 + 1; k <= L.code(ls.pend, m); ++k) {
        E.row({K::PDROP_SECEQ, 0, s0, k, m});
        pres(s0, k), unk(nd + m - 1);
      }
    }
    Int dn = 0;
    for (Int s = 1; s <= sh.nstg && dn < sh.ndec; ++s)
      if (!(s <= ls.nodec.size() && bit0(ls.nodec(s)))) {
        E.row({K::PDROP_DECEQ, 0, s, ++dn});
        pres(s, sh.nstg + dn), unk(dd + dn - 1);
      }
    for (Int q = 1; q <= sh.nitem - sh.nsd; ++q) {
      const Int s = L.code(ls.padraw, q);
      E.row({K::PDROP_PAEQ, 0, s, q});
      pres(s, sh.nsd + q), unk(pd + q - 1);
    }
  }
  E.out.trace("After press drop spec", 1);
  if (sh.rea9[30] != 0) {
    E.row({K::TCONDEQ});
    E(p.grp[30]);
    duty(1);
    if (p.tcond_item > 0) duty(p.tcond_item);
  }
  if (sh.equation(17))
    for (Int f = 1; f <= sh.nin; ++f) {
      E.row({K::PRDROPEQ, 0, f});
      E(sh.offs_var + (f - 1) * nsv + (sh.sf ? 3 : sh.nctot + 3));
      pressure_cols(L.holder(f));
      if (sh.variable(17)) E(p.grp[21] + f - 1);
    }
  E.out.trace("After feed press drop spec", 1);
  if (sh.ff)
    for (Int f = 1; f <= sh.nin; ++f) {
      if (!(f <= ls.fl.size() && bit0(ls.fl(f)))) continue;
      const Int g = (f <= ls.sg.size() && bit0(ls.sg(f))) ? 1 : sh.nc;
      const Int n = 2 * g + 5 + (sh.fw ? 1 : 0);
      for (Int k = 1; k <= n; ++k) {
        E.row({K::FLASHEQ, 0, f, k, g});
        flash_entries(f, k, g);
      }
    }
  E.out.trace("After open feed spec", 1);
  if (sh.hyd)
    for (Int s = 1; s <= sh.nstg; ++s) {
      const Int h = L.hykind(s);
      if (h <= 1) continue;
      // A stage whose rows are not built keeps its rows (the counts stand) without entries.
      const bool built = E.on && hydraulics_built(s);
      if (ls.hyvflag.size() >= s && ls.hyvflag(s) > 0)
        for (Int k = 1; k <= sh.nc; ++k)
          if (ls.cls(k) >= 0) {
            E.row({K::HYEQ, s, HY_VTOC, k});
            if (built) hydraulic_component_entries(s, k);
          }
      for (Int q = 1; q <= 8; ++q) {
        E.row({K::HYEQ, s, HY_VTO, q});
        if (built) hydraulic_vapour_entries(s, q);
      }
      for (Int q = 1; q <= 8; ++q) {
        E.row({K::HYEQ, s, HY_L, q});
        if (built) hydraulic_liquid_entries(s, q);
      }
      if (s < sh.nstg) {
        E.row({K::HYEQ, s, HY_PRDROP});
        if (built) E(p.pdsec + L.code(ls.hyseg, s) - 1), E(L.hy_col(s, 17));
      }
      E.row({K::HYEQ, s, HY_PDROPBL});
      if (built) hydraulic_result_entries(s, false, L.hy_col(s, 17));
      if (h == 4) {
        E.row({K::HYEQ, s, HY_DRY});
        if (built) hydraulic_result_entries(s, false, L.hy_kind_col(s, HY_DRY));
        E.row({K::HYEQ, s, HY_HEAD});
        if (built) hydraulic_result_entries(s, false, L.hy_kind_col(s, HY_HEAD));
      }
      if (h == 3 || h == 4)
        for (Int pn = 1; pn <= (s <= ls.hypanel.size() ? ls.hypanel(s) : 0); ++pn)
          for (Int q = 1; q <= 6; ++q) {
            E.row({K::HYEQ, s, HY_PANEL, pn, q});
            if (built) hydraulic_result_entries(s, false, L.hy_kind_col(s, HY_PANEL, pn, q));
          }
      const bool hld = s <= ls.hyreal.size() && L.given(ls.hyreal(s));
      if ((h == 2 || h == 5) && hld) {
        E.row({K::HYEQ, s, HY_HLD});
        if (built) hydraulic_result_entries(s, true, L.hy_kind_col(s, HY_HLD));
      }
      if (h == 2) {
        E.row({K::HYEQ, s, HY_FLD});
        if (built) hydraulic_result_entries(s, false, L.hy_kind_col(s, HY_FLD));
      }
      if (h == 5 || h == 6) {
        E.row({K::HYEQ, s, HY_DIAM});
        if (built) hydraulic_result_entries(s, false, L.hy_kind_col(s, HY_DIAM));
      }
    }
}

// The hydraulic rows built: rated and sized trays and packings, with the stage pressures as
// unknowns. The vapour rising onto a stage is the stage below's share, or (flagged) component
// flows of its own that the feeds' vapour parts and every vapour link bring; a stage with
// neither has no vapour to rate.
bool SpecRows::hydraulics_built(Int s) {
  if (!sh.pv[5] || p.pdsec == 0 || (s < sh.nstg && L.code(ls.hyseg, s) < 1))
    return E.out.unbuilt("the hydraulic rows without the stage pressures as unknowns"), false;
  if (!L.hy_own(s) && (s >= sh.nstg || !L.V(s + 1) || L.hy_inflow(s) == 0))
    return E.out.unbuilt("the hydraulic rows of a stage that no vapour rises into"), false;
  return true;
}

// The stream unknowns feed f's vapour part moves with, in a row on its flow of component i (i = 0:
// its enthalpy flow): the feed's flow and composition; through the column's flash its enthalpy
// and pressure; an open feed's vapour fractions (or enthalpy) and vapour fraction; its flow factor.
void SpecRows::vapour_part_entries(Int f, Int i) {
  const Int nsv = sh.sf ? sh.nc + 5 : sh.nctot + 3, u = sh.offs_var + (f - 1) * nsv;
  const bool flashed = f <= ls.fl.size() && bit0(ls.fl(f));
  if (sh.sf) E(u + 1), E.run(u + 5, sh.nc);
  else E.run(u, sh.nctot);
  if (flashed && sh.ff) {
    const Int F = L.flash_first(f), n = sh.nc, w = sh.fw ? 1 : 0;
    E(i > 0 ? F + n + i : F + 2 * n + 3 + w), E(F + 2 * n + 1);
  } else if (flashed || i == 0) {
    E(sh.sf ? u + 4 : u + sh.nctot + 2);
    if (flashed) E(sh.sf ? u + 3 : u + sh.nctot + 3);
  }
  if (sh.fr && f <= ls.ffac.size() && ls.ffac(f) < 0) E(L.ffac_col(f));
}

// The feeds whose vapour part rises onto stage s (in the stream-variable form).
std::vector<Int> SpecRows::vapour_parts(Int s) const {
  std::vector<Int> fs;
  if (!sh.sv || (s <= ls.noin.size() && bit0(ls.noin(s)))) return fs;
  for (Int f = 1; f <= sh.nin; ++f)
    if (L.code(ls.dest2, f) == s) fs.push_back(f);
  return fs;
}

// Entries of the row of the rising vapour's flow of component k: the feeds' vapour parts, each
// vapour link's source flow and share, the row's own unknown.
void SpecRows::hydraulic_component_entries(Int s, Int k) {
  for (Int f : vapour_parts(s)) vapour_part_entries(f, k);
  if (s + 1 <= ls.ipv.size())
    for (Int t = ls.ipv(s); t < ls.ipv(s + 1); ++t) {
      const Int q = ls.isv(t);
      if (L.V(q)) E(L.aV(q) + L.rankv(k)), E(L.DV(q) + ls.iev(t) - ls.dpv(q));
    }
  E(L.hy_vtoc_col(s, k));
}

// Entries of the vapour rows of stage s (mass and volume flows, temperature, pressure, molar
// enthalpy, molecular weight, density, viscosity): the vapour of the stage below (its run and
// the fraction of it that rises here) and the row's own unknown; the temperature and pressure
// unknowns where the properties move with them. A vapour with flows of its own has its
// composition there, its temperature from its enthalpy, and its enthalpy from the feeds' vapour
// parts and every link's source.
void SpecRows::hydraulic_vapour_entries(Int s, Int q) {
  const auto g = [&](int k) { E(L.hy_col(s, k)); };
  if (L.hy_own(s)) {
    const auto own = [&] {
      for (Int k = 1; k <= sh.nc; ++k)
        if (ls.cls(k) >= 0) E(L.hy_vtoc_col(s, k));
    };
    switch (q) {
      case 1: own(), g(1); return;
      case 4: {
        const Int from = s >= sh.nstg || KDXR_RDTPSR.on(61) ? s : s + 1;
        E(L.PRESc(from)), g(4);
        return;
      }
      case 5:
        for (Int f : vapour_parts(s)) vapour_part_entries(f, 0);
        if (s + 1 <= ls.ipv.size())
          for (Int t = ls.ipv(s); t < ls.ipv(s + 1); ++t) {
            const Int b = ls.isv(t);
            if (!L.V(b)) continue;
            E.run(L.aV(b), sh.ncv);
            E(L.TV(b) ? L.TEMPV(b) : L.TEMP(b)), E(L.PRESc(b));
            E(L.DV(b) + ls.iev(t) - ls.dpv(b));
          }
        own(), g(5);
        return;
      default:
        own(), g(3), g(4);
        if (q == 3) g(5);
        else g(int(q));
        return;
    }
  }
  const Int b = s + 1, t = L.hy_inflow(s);
  const Int vd = L.DV(b) + ls.iev(t) - ls.dpv(b);
  // (under a thermal Murphree efficiency the vapour leaves the stage below at its own temperature)
  const Int tb = L.TV(b) ? L.TEMPV(b) : L.TEMP(b);
  switch (q) {
    case 3: E(tb), g(3); return;
    case 4: E(L.PRESc(b)), g(4); return;
    case 5: E.run(L.aV(b), sh.nbv), E(tb), E(L.PRESc(b)), E(vd), g(5); return;
    default:
      E.run(L.aV(b), sh.nbv), E(vd);
      if (q != 1 && q != 6) g(3), g(4);
      g(int(q));
      return;
  }
}

// Entries of the liquid rows of stage s: both liquids' runs, the stage's temperature and
// pressure where the properties move with them, the row's own unknown; the logarithmic rows on
// their unknowns alone.
void SpecRows::hydraulic_liquid_entries(Int s, Int q) {
  const auto g = [&](int k) { E(L.hy_col(s, k)); };
  if (q == 7) return g(1), g(7), g(9), g(12), g(15);
  if (q == 8) return g(1), g(7), g(12), g(16);
  if (L.L1(s)) E.run(L.a1(s), sh.nb1);
  if (L.L2(s)) E.run(L.a2(s), sh.nb2);
  if (q != 1 && q != 3) E(L.TEMP(s)), E(L.PRESc(s));
  g(8 + int(q));
}

// Entries of a row on a section result: the stage's inputs of the sizing library (the liquid's
// molecular weight for a hold-up), its section's parameters, the row's own unknown.
void SpecRows::hydraulic_result_entries(Int s, bool holdup, Int own) {
  for (int k : {4, 1, 7, 9, 12, 13, 14, 2, 8, 10, 15, 16}) E(L.hy_col(s, k));
  if (holdup) E(L.hy_col(s, 11));
  for (Int m = 1; m <= L.hy_params(s); ++m) E(L.hy_param_col(s, m));
  E(own);
}

// Row k of open feed f's flash (g components): its material rows on the feed's fractions (or
// component flows) and the parts' fractions, vapour fraction and free water; the equilibrium rows
// and the sums on both parts' fractions (with the temperature and pressure); the free water's row
// on the liquid's fractions, the free water, temperature and pressure; the enthalpy balance on
// the feed's enthalpy, the parts' and the vapour fraction; each part's enthalpy on itself, its
// fractions, temperature and pressure (the lumped liquid's also on the vapour fraction and the
// free water); the pressure row on the flash's and the feed's pressure.
void SpecRows::flash_entries(Int f, Int k, Int g) {
  const Int F = L.flash_first(f), nsv = sh.sf ? sh.nc + 5 : sh.nctot + 3, u = sh.offs_var + (f - 1) * nsv;
  const Int w = sh.fw ? 1 : 0;
  const Int vf = F + 2 * g + 1, wf = vf + 1, hl = vf + 1 + w, hv = hl + 1, t = hl + 2, pr = hl + 3;
  // Past the fractions the rows come in their order, the free water's with free water alone.
  const Int q = k <= 2 * g ? 0 : (sh.fw || k == 2 * g + 1 ? k - 2 * g : k - 2 * g + 1);
  // A water-only feed's rows take water alone: no composition entries in its enthalpy rows.
  const bool all = g == sh.nc;
  if (k <= g) {
    if (sh.sf) E(u + 5 + (all ? k : sh.kw));
    else E.run(u, sh.nctot);
    E(F + k), E(F + g + k), E(vf);
    if (sh.fw) E(wf);
  } else if (k <= 2 * g) {
    E.run(F, 2 * g), E(t), E(pr);
  } else if (q == 1) {
    E.run(F, 2 * g), E(vf);
  } else if (q == 2) {
    E.run(F, g), E(wf), E(t), E(pr);
  } else if (q == 3) {
    E(u + (sh.sf ? 4 : sh.nctot + 2)), E(hl), E(hv), E(vf);
  } else if (q == 4) {
    if (all) E.run(F, g);
    if (sh.fw) E(vf), E(wf);
    E(hl), E(t), E(pr);
  } else if (q == 5) {
    if (all) E.run(F + g, g);
    E(hv), E(t), E(pr);
  } else {
    E(pr), E(u + (sh.sf ? 3 : sh.nctot + 3));
  }
}

// The rows of outlet o: its component flows, solids, flow, enthalpy and pressure (temperature and
// molar volume in the extended form) against the phases of the item it is drawn from. Entries
// for each phase it takes, whatever its share; a share that is an unknown has its own entry.
void SpecRows::outlet(Int o) {
  const Int nsr = sh.sf ? sh.nctot + 5 : sh.nctot + 3;
  const size_t q = size_t(o - 1);
  if (q >= ls.ostage.size()) {
    for (Int k = 1; k <= nsr; ++k) E.row({K::MATOUT, 0, o, k});
    if (E.on) E.out.unbuilt("the outlet index of the stream-variable rows");
    return;
  }
  const Int s = ls.ostage[q], kind = ls.okind[q];
  const bool in = s >= 1 && s <= sh.nitem;
  const bool take1 = in && L.L1(s) && (kind == -1 || kind == 0 || kind == 2);
  const bool take2 = in && L.L2(s) && (kind == -1 || kind == 0 || kind == 3);
  const bool takev = in && L.V(s) && (kind == -1 || kind == 1);
  // A share is an unknown where the outlet takes an entry of the phase's draw list.
  const Int r1 = take1 && ls.oo1[q] >= 0 && ls.oo1[q] < L.nd1(s) ? ls.oo1[q] + 1 : 0;
  const Int r2 = take2 && ls.oo2[q] >= 0 && ls.oo2[q] < L.nd2(s) ? ls.oo2[q] + 1 : 0;
  const Int rv = takev && ls.oov[q] >= 0 && ls.oov[q] < L.ndv(s) ? ls.oov[q] + 1 : 0;
  const Int nsv = sh.sf ? sh.nc + 5 : sh.nctot + 3;
  const Int u = sh.offs_var + sh.nin * nsv + sh.nqin + (o - 1) * nsv;
  const Int cF = sh.sf ? u + 1 : u + sh.nctot + 1, cH = sh.sf ? u + 4 : u + sh.nctot + 2;
  const Int cP = sh.sf ? u + 3 : u + sh.nctot + 3;
  const auto has1 = [&](Int k) { return ls.cls(k) < 1; };
  const auto has2 = [&](Int k) { return ls.cls(k) < 1 && (!sh.fw || k == sh.kw); };
  const auto hasv = [&](Int k) { return ls.cls(k) >= 0; };
  const auto comps = [&]() {
    for (Int k = 1; k <= sh.nc; ++k)
      if (take1 && has1(k)) E(L.a1(s) + L.rank1(k));
    for (Int k = 1; k <= sh.nc; ++k)
      if (take2 && has2(k)) E(L.a2(s) + L.rank2(k));
    for (Int k = 1; k <= sh.nc; ++k)
      if (takev && hasv(k)) E(L.aV(s) + L.rankv(k));
  };
  const auto shares = [&]() {
    if (r1) E(lsd1(s, r1));
    if (r2) E(lsd2(s, r2));
    if (rv) E(vsdr(s, rv));
  };
  if (E.on && sh.sf && sh.nsolid > 0) E.out.unbuilt(kExtendedSolids);
  // The item's solids: the outlet takes them with the liquid they go with (every liquid outlet
  // kind takes them), by that liquid's draw unknown where they leave with its draw fractions.
  const bool with1 = s >= 1 && s <= ls.sl1.size() && bit0(ls.sl1(s));
  const bool split = s >= 1 && s <= ls.sd.size() && bit0(ls.sd(s));
  const bool sol = in && L.S(s) && sh.nsolid > 0 &&
                   (kind == -1 || kind == 0 || (kind == 2 && with1) || (kind == 3 && !with1));
  const Int rs = !sol || !split ? 0 : with1 ? (r1 ? lsd1(s, r1) : 0) : (r2 ? lsd2(s, r2) : 0);
  // Where the item's temperatures (and pressure) enter a row through its phases' properties.
  const auto state = [&]() {
    if (!(take1 || take2 || takev || sol)) return;
    E(L.TEMP(s));
    // The vapour's properties move with its own temperature where the stage keeps one.
    if (takev && L.TV(s)) E(L.TEMPV(s));
    pressure_cols(s);
  };
  for (Int i = 1; i <= sh.nctot; ++i) {
    E.row({K::MATOUT, 0, o, i});
    if (i > sh.nc) {
      E(sh.sf ? cF : u + i);
      if (sol) E(L.aS(s) + i - sh.nc);
      if (rs) E(rs);
      continue;
    }
    if (sh.sf) E(cF), E(u + 5 + i);
    else E(u + i);
    if (take1 && has1(i)) E(L.a1(s) + L.rank1(i));
    if (take2 && has2(i)) E(L.a2(s) + L.rank2(i));
    if (r1 && has1(i)) E(lsd1(s, r1));
    if (r2 && has2(i)) E(lsd2(s, r2));
    if (takev && hasv(i)) E(L.aV(s) + L.rankv(i));
    if (rv && hasv(i)) E(vsdr(s, rv));
  }
  const auto solids = [&]() {
    if (sol) E.run(L.aS(s), sh.nsolid);
  };
  E.row({K::MATOUT, 0, o, sh.nctot + 1});
  E(cF), comps(), solids(), shares();
  E.row({K::MATOUT, 0, o, sh.nctot + 2});
  E(cF), E(cH), comps(), solids(), state(), shares();
  E.row({K::MATOUT, 0, o, sh.nctot + 3});
  E(cP);
  if (in) pressure_cols(s);
  if (!sh.sf) return;
  E.row({K::MATOUT, 0, o, sh.nctot + 4});
  E(u + 2);
  if (in) E(kind == 1 && L.TV(s) ? L.TEMPV(s) : L.TEMP(s));
  E.row({K::MATOUT, 0, o, sh.nctot + 5});
  E(cF), E(u + 5), comps(), shares(), state();
}

}  // namespace kdx::rd3::walk
