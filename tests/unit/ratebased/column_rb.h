// A small rate-based column for the structure walk: a countercurrent cascade of positions (liquid
// down, vapour up, one draw of each phase per position, products at the ends), with switches for
// transfer positions, film codes and points, reactions, sections, plug flow, side draws, feeds and
// utilities, built into the walk's Shape and Lists without the data store.
#pragma once
#include <string>
#include <vector>

#include "src/ratebased/structure/layout.h"

namespace kdx::test {

// The source lists of positions 1..n from their draw lists: who draws into each position, in the
// order of the drawing positions and their draws.
inline void rb_sources_from_draws(vt::Lists& ls, Int n) {
  ls.lsp.assign(1, 1), ls.vsp.assign(1, 1);
  ls.lss.clear(), ls.lsx.clear(), ls.vss.clear(), ls.vsx.clear();
  for (Int j = 1; j <= n; ++j) {
    for (Int k = 1; k <= n; ++k)
      for (Int m = ls.lsd[size_t(k - 1)]; m < ls.lsd[size_t(k)]; ++m)
        if (ls.lsddest[size_t(m - 1)] == j) ls.lss.push_back(k), ls.lsx.push_back(m);
    ls.lsp.push_back(Int(ls.lss.size()) + 1);
    for (Int k = 1; k <= n; ++k)
      for (Int m = ls.vsd[size_t(k - 1)]; m < ls.vsd[size_t(k)]; ++m)
        if (ls.vsddest[size_t(m - 1)] == j) ls.vss.push_back(k), ls.vsx.push_back(m);
    ls.vsp.push_back(Int(ls.vss.size()) + 1);
  }
}

struct ColumnRB {
  std::string label;
  Int nc = 3, nstg = 5, nin = 1, feed = 3;
  std::vector<Int> v;                 // phase codes (default: all in both phases)
  bool transfer = true;               // inner stages are transfer positions
  bool ends_eq = true;                // condenser and reboiler as equilibrium positions
  Int lfc = 1, vfc = 1, lfp = 1, vfp = 1;
  Int sec_type = 4, flow = 1, nbf = 0;
  bool sv = false, elec = false, pres = false, xv = false, reactions = false, sidedraw = false, ffac = false;
  bool sump = false;                  // divided sump: the hot sump's liquid also returns to the cold
  bool ipkd = false;                  // pressure codes propagated from the sections with stage drops
  bool designs = false;               // design specifications solved with the column
  Int cc = 0;                         // condenser distillate code
  Int rea9[32] = {};
  Int r3x6[16] = {};

  vt::Shape sh;
  vt::Lists ls;

  void build() {
    if (v.empty()) v.assign(size_t(nc), 0);
    sh = vt::Shape{};
    ls = vt::Lists{};
    sh.nc = sh.nctot = nc;
    sh.nstg = nstg;
    sh.nin = nin;
    sh.nout = 2 + (sidedraw ? 1 : 0);
    sh.cc = cc;
    sh.sv = sv;
    sh.inlets = sv;
    sh.forma = false;
    sh.elec = elec;
    sh.ffvar = ffac;
    for (int w = 1; w <= 31; ++w) sh.rea9[w] = rea9[w];
    for (int w = 1; w <= 15; ++w) sh.r3x6[w] = r3x6[w];
    sh.r3x6[1] = 1, sh.r3x6[3] = nstg;
    if (pres) sh.rea9[16] = 2;
    sh.ipkd = ipkd;
    if (sump) sh.sump = 3;
    ls.v = v;
    for (Int i = 1; i <= nc; ++i) ls.compno.push_back(100 + i), ls.compid.push_back("C" + std::to_string(i));
    ls.bid = "B1";
    ls.charge.assign(size_t(nc), 0.0);
    if (elec) ls.charge[0] = 1.0, ls.charge[size_t(nc - 1)] = -1.0;
    // Sections: one packed section over the inner stages.
    ls.sec.push_back({.group = 1, .type = sec_type, .flow = flow, .kind = 2, .first = 2, .last = nstg - 1});
    ls.grp.push_back({.nbf = nbf});
    for (Int j = 1; j <= nstg; ++j) {
      vt::Seg s;
      const bool end = j == 1 || j == nstg;
      s.f0 = s.f2 = true;
      s.f4 = transfer && !(end && ends_eq);
      if (s.f4) s.lfc = lfc, s.vfc = vfc, s.lfp = lfp, s.vfp = vfp, s.href = 101, s.sec1 = 1, s.sec2 = 1;
      s.e = 1;
      s.dl = s.dv = 0;
      if (xv && !s.f4) s.xv = 0.5;
      if (reactions && j == 3) s.rxset = 1;
      if (ffac && j == feed) s.ffac = 1;
      ls.seg.push_back(s);
    }
    if (reactions) {
      // One liquid equilibrium reaction and one liquid and one vapour kinetic reaction.
      ls.rx.push_back({.eq0 = 1, .neq = 1, .kn0 = 2, .nkv = 1, .nkl = 1});
      ls.rxtype = {0, 12, 22};
      ls.rxnum = {1, 2, 3};
      ls.stoich.assign(size_t(3 * nc), 0.0);
      for (Int e = 1; e <= 3; ++e) ls.stoich[size_t((e - 1) * nc)] = -1.0, ls.stoich[size_t((e - 1) * nc + 1)] = 1.0;
    }
    // Draws: position j's liquid goes to j + 1 (the bottoms leave the last), its vapour to j - 1
    // (the distillate vapour leaves the first); a side draw of liquid on stage 2 when asked.
    ls.lsd.push_back(1), ls.vsd.push_back(1);
    for (Int j = 1; j <= nstg; ++j) {
      ls.lsddest.push_back(j < nstg ? j + 1 : 0), ls.lsdval.push_back(ls.rmiss);
      if (sidedraw && j == 2) ls.lsddest.push_back(0), ls.lsdval.push_back(0.1);
      if (sump && j == nstg) ls.lsddest.push_back(nstg - 1), ls.lsdval.push_back(ls.rmiss);
      ls.lsd.push_back(Int(ls.lsddest.size()) + 1);
      ls.vsddest.push_back(j > 1 ? j - 1 : 0), ls.vsdval.push_back(ls.rmiss);
      ls.vsd.push_back(Int(ls.vsddest.size()) + 1);
    }
    rb_sources_from_draws(ls, nstg);
    for (Int s = 1; s <= nin; ++s) {
      ls.inl.push_back(feed), ls.inv.push_back(feed), ls.infl.push_back(0), ls.insg.push_back(0);
      ls.inff.push_back(ffac ? -1 : 0);
      ls.inid.push_back("F" + std::to_string(s));
    }
    ls.outid = {"D", "B", "S"};
    // The products: stage 1's liquid, the last stage's liquid, the side draw (stage 2's second).
    ls.outstage = {1, nstg, 2}, ls.outkind = {0, 0, 0}, ls.outl = {0, 0, 1}, ls.outv = {0, 0, 0};
    ls.lholdval.assign(size_t(nstg), ls.rmiss);
    ls.vholdval.assign(size_t(nstg), ls.rmiss);
    if (designs) design_specs();
    ls.psec.assign(size_t(nstg), 1);
    ls.pend = {nstg};
    sh.npsec = 1;
  }

  // A distillate-vapour purity, the bottoms flow, a recovery of the bottoms, a ratio of the top
  // vapour to itself, a vapour temperature of stage 3 and a column quantity (no row); the product
  // references are the stages themselves.
  void design_specs() {
    const Int n = 6, cols = 12, mi = ls.imiss;
    sh.dsin = true, sh.nds = n;
    ls.dstype = {19, 23, 21, 25, 5, 12};
    ls.dsact.assign(size_t(n), 1);
    ls.dscode.assign(size_t(n), 1);
    ls.dsbasis.assign(size_t(n), 2);
    ls.dsphase = {1, 2, 0, 1, 1, 0};
    ls.dsstage = {mi, nstg, mi, 1, 3, mi};
    ls.dsbphase = {0, 0, 0, 1, 0, 0};
    ls.dscomp.assign(size_t(n * cols), 0), ls.dsstr = ls.dsbase = ls.dscomp;
    const auto T = [&](std::vector<Int>& t, Int k, Int c) -> Int& { return t[size_t((c - 1) * n + k - 1)]; };
    for (Int k = 1; k <= n; ++k) T(ls.dscomp, k, 1) = mi, T(ls.dsbase, k, 3) = mi;
    T(ls.dsstr, 1, 1) = 1, T(ls.dsstr, 1, 2) = 1;
    T(ls.dscomp, 1, 1) = 1, T(ls.dscomp, 1, 2) = 1;
    T(ls.dsbase, 1, 1) = mi;
    T(ls.dsstr, 2, 1) = 0;
    T(ls.dsstr, 3, 1) = 1, T(ls.dsstr, 3, 3) = nstg, T(ls.dsstr, 3, 4) = 0;
    T(ls.dscomp, 3, 1) = 1, T(ls.dscomp, 3, 2) = 2;
    T(ls.dsbase, 3, 1) = 1, T(ls.dsbase, 3, 4) = 1;
    T(ls.dsbase, 4, 1) = 1, T(ls.dsbase, 4, 2) = 1;
    ls.dscols[0] = ls.dscols[1] = ls.dscols[2] = cols;
    for (Int j = 1; j <= nstg; ++j) ls.prodstage.push_back(j);
  }
};

// The rows of one walk with the number of entries the pattern lists for each.
struct RowEntryCounts : vt::Sink {
  std::vector<vt::Item> rows;
  std::vector<Int> count;
  void eqn(const vt::Item& e) override { rows.push_back(e), count.push_back(0); }
  bool wants_entries() const override { return true; }
  void entry(Int) override { ++count.back(); }
};

}  // namespace kdx::test
