// A small three-phase column for the layout walk: items, phases, draw lists (the inflow lists
// follow from them), reactions, pumparounds, decanters and specifications, built into the walk's
// Shape and Lists without the data store.
#pragma once
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/newton3p/layout.h"
#include "src/newton3p/names.h"
#include "src/newton3p/newton3p.h"
#include "tests/support/records.h"
#include "src/records/words.h"

namespace kdx::test {

// Input vectors and scalars are filled first, then build derives the inflow lists and identifiers
// and fills sh and ls. The views in ls point into this object's own vectors, so resizing a vector,
// or copying the struct after build, leaves ls on the old storage until build runs again.
struct Column3 {
  struct Draw {
    // Item number the flow goes to, counted from 1; 0 means it leaves the column as a product and
    // so appears in no inflow list.
    Int dest;
    Real frac;  // given below 1e35, free at 1e35
  };
  static constexpr Real kFree = 1.0e35;

  std::string label;
  // The fields from here to nvary are inputs that build copies or views; it changes none of them.
  Int nc = 3, nsolid = 0, nstg = 4, ndec = 0, npi = 0, nin = 1, form = 1, cc = 2, ncl2 = 0;
  bool last = false, fw = false, three = true, tv = false, sv = false, notot = true, dsin = false, hyd = false;
  bool tsr = false, subcool = false, effon = false, oneset = false;  // oneset: the liquids share liquid 1's efficiency lists
  Int kw = 0;
  Int bottom = 0;  // bottom configuration code (3 or 6: divided sump)
  // One class per component: below 1 it counts for liquid 1, from 0 up it counts for the vapour.
  // Classes {0, 1, -1} give two components in each of the two phases.
  std::vector<Int> cls;
  std::vector<Int> l1, l2, v, s, sl1, sd, eq1, eq2, eqll, efs, dc, c1, c2, ct, cv, nef1, nef2, nff, rxset, noin, hbal;
  std::vector<std::vector<Draw>> d1, d2, dv;
  std::vector<Int> rxa, rxb, rxtype, rxsolid, rxpart, rxptr;
  std::vector<Real> stoich;
  std::vector<Int> dest1, dest2, fl, sg, ffac;
  std::vector<Real> inval;
  std::vector<Int> pakind, padraw, parec, deccode, nodec;
  std::vector<Int> dstype, dscode, dsact, dsref, mvtype, mvidx, mvact, stagemap;
  // Flattened tables with the specification as the fast index: column m of specification k sits at
  // (m - 1) * ndspec + k - 1, so each vector's length must be a multiple of ndspec.
  std::vector<Int> dspc, dspc2, dsl1, dsl2, dscomps;
  std::vector<Int> complist, e1code, e1own, e1off, e1comp;
  std::vector<Int> hykind, hypanel, hyvflag;
  std::vector<Real> hyreal;
  // Used from word 1 to match the record numbering; build does not copy word 0.
  Int rea9[32] = {}, r3x6[16] = {};
  Int ndspec = 0, nvary = 0, npa = 0;

  // Derived.
  std::vector<Int> dp1, dd1, dp2, dd2, dpv, ddv, ip1, is1, ie1, ip2, is2, ie2, ipv, isv, iev;
  std::vector<Real> df1, df2, dfv;
  std::vector<Word> compids, inids, outids, effids;
  std::vector<Int> pend;
  rd3::Shape sh;
  rd3::Lists ls;

  // Stages come first in the item numbering and additions follow, so the first decanter of a
  // four-stage column is item 5.
  Int nitem() const { return nstg + ndec + npi + (last ? 1 : 0); }

  // The records are global and outlive a test, so a test calls this before it builds its state.
  // The individual words are set after reset_records so that the reset cannot overwrite them.
  static void clear_records() {
    dms::reset(1 << 14);
    dms::clear_messages();
    reset_records();
    RXN_IBLKID(1) = pack4("B1"), RXN_IBLKID(2) = pack4(""), RXN_IBLKID(3) = pack4("");
    KDXR_RDREA8.i(rdrea8::EOFORM) = 1;
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
  }

  // A plain column: liquid 1 and vapour on every stage, liquid down and vapour up, a liquid
  // product from the top and the bottom stage and a vapour product from the top, one feed to the
  // middle, a duty unknown with its balance at the top and a duty unknown at the bottom.
  static Column3 plain(const std::string& name, Int stages = 4, Int ncomp = 3) {
    // The column is returned without build having run, so a test can still add items and change
    // draws before any view is taken.
    Column3 c;
    c.label = name, c.nstg = stages, c.nc = ncomp;
    c.cls.assign(size_t(ncomp), 0);
    c.resize();
    for (Int j = 1; j <= stages; ++j) {
      c.l1[j - 1] = 1, c.v[j - 1] = 1, c.eq1[j - 1] = 1, c.dc[j - 1] = 1;
      auto& L = c.d1[j - 1];
      auto& V = c.dv[j - 1];
      // Entry 1 is the product and entry 2 the flow to the next stage. Middle stages keep a
      // product entry at a given fraction of 0, so entry 2 is the internal flow on every stage but
      // the last, which has the product alone.
      if (j < stages) L = {{0, j == 1 ? kFree : 0.0}, {j + 1, kFree}};
      else L = {{0, kFree}};
      // The vapour mirrors this: stage 1 has only its product, and the other stages send entry 2
      // to the stage above.
      if (j > 1) V = {{0, 0.0}, {j - 1, kFree}};
      else V = {{0, kFree}};
    }
    // These end values replace the 1 that the loop gave every stage, so they must follow it.
    c.dc[0] = 2, c.dc[size_t(stages - 1)] = -1;
    c.c1[0] = 1, c.cv[0] = 0, c.c1[size_t(stages - 1)] = 1;
    // The feed stage is stages / 2 + 1 in integer division: stage 3 of 4, and also stage 3 of 5.
    c.dest1 = {stages / 2 + 1}, c.dest2 = {0}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
    return c;
  }

  // Discards whatever the item lists held; use grow to keep existing entries.
  void resize() {
    const size_t n = size_t(nitem());
    for (auto* a : {&l1, &l2, &v, &s, &sl1, &sd, &eq1, &eq2, &eqll, &efs, &nef1, &nef2, &nff, &rxset, &noin, &hbal})
      a->assign(n, 0);
    for (auto* a : {&dc, &c1, &c2, &ct, &cv}) a->assign(n, -5);
    d1.assign(n, {}), d2.assign(n, {}), dv.assign(n, {});
  }

  // Grows the item lists after items were added (new entries absent, codes negative).
  void grow() {
    // New entries go at the end, so existing items keep their numbers only if what was added comes
    // last in the item order; a stage added under a decanter would shift the decanter's entries.
    const size_t n = size_t(nitem());
    for (auto* a : {&l1, &l2, &v, &s, &sl1, &sd, &eq1, &eq2, &eqll, &efs, &nef1, &nef2, &nff, &rxset, &noin, &hbal})
      a->resize(n, 0);
    for (auto* a : {&dc, &c1, &c2, &ct, &cv}) a->resize(n, -5);
    d1.resize(n), d2.resize(n), dv.resize(n);
  }

  // Flattens the draws into 1-based pointer lists, then inverts them. For plain's liquid on four
  // stages dp is 1 3 5 7 8 and dd is 0 2 0 3 0 4 0; the inflows become ip 1 1 2 3 4, is 1 2 3 and
  // ie 2 4 6.
  static void lists(const std::vector<std::vector<Draw>>& d, Int ni, std::vector<Int>& dp, std::vector<Int>& dd,
                    std::vector<Real>& df, std::vector<Int>& ip, std::vector<Int>& is, std::vector<Int>& ie) {
    dp.clear(), dd.clear(), df.clear(), ip.clear(), is.clear(), ie.clear();
    for (Int j = 1; j <= ni; ++j) {
      dp.push_back(Int(dd.size()) + 1);
      for (const Draw& w : d[size_t(j - 1)]) dd.push_back(w.dest), df.push_back(w.frac);
    }
    // The closing pointer lets the last item's range be read as dp[j] to dp[j + 1] like the
    // others; an item without draws gets two equal pointers.
    dp.push_back(Int(dd.size()) + 1);
    for (Int j = 1; j <= ni; ++j) {
      ip.push_back(Int(is.size()) + 1);
      // Scanning sources in rising order keeps each item's inflows sorted by source. ie holds the
      // position in the draw list, so an inflow finds its fraction in df without a copy.
      for (Int s = 1; s <= ni; ++s)
        for (Int g = dp[size_t(s - 1)]; g < dp[size_t(s)]; ++g)
          if (dd[size_t(g - 1)] == j) is.push_back(s), ie.push_back(g);
    }
    ip.push_back(Int(is.size()) + 1);
  }

  // Each identifier takes two four-character words, so number k starts at word 2k - 1; a short
  // name leaves its second word blank.
  static void ids(std::vector<Word>& w, const std::string& p, Int n) {
    w.clear();
    for (Int k = 1; k <= n; ++k) {
      const std::string s = p + std::to_string(k);
      w.push_back(pack4(s.substr(0, 4)));
      w.push_back(pack4(s.size() > 4 ? s.substr(4) : ""));
    }
  }

  template <class T>
  static Vec1<T> view(std::vector<T>& v) { return v.empty() ? Vec1<T>() : Vec1<T>(v.data(), Int(v.size())); }

  void build() {
    // The derived vectors must be complete before the views below are taken, because appending may
    // move their storage.
    const Int ni = nitem();
    lists(d1, ni, dp1, dd1, df1, ip1, is1, ie1);
    lists(d2, ni, dp2, dd2, df2, ip2, is2, ie2);
    lists(dv, ni, dpv, ddv, dfv, ipv, isv, iev);
    ids(compids, "C", nc + nsolid);
    ids(inids, "F", nin + 2);
    ids(outids, "P", 4);
    ids(effids, "E", nc * ni);
    sh = rd3::Shape();
    sh.nc = nc, sh.nsolid = nsolid, sh.nctot = nc + nsolid, sh.nstg = nstg, sh.ndec = ndec, sh.nsd = nstg + ndec;
    sh.nitem = ni, sh.npitem = npi, sh.npa = npa, sh.npawords = 6, sh.npareal = 6, sh.nin = nin;
    sh.ncl1 = 0, sh.ncv = 0;
    for (Int k = 1; k <= nc; ++k) sh.ncl1 += cls[size_t(k - 1)] < 1, sh.ncv += cls[size_t(k - 1)] >= 0;
    // The free-water case forces one component in liquid 2; otherwise a positive ncl2 wins, and 0
    // falls back to liquid 1's count.
    sh.ncl2 = fw ? 1 : (ncl2 > 0 ? ncl2 : sh.ncl1);
    sh.form = form, sh.fw = fw, sh.kw = kw, sh.cc = cc, sh.sv = sv, sh.notot = notot, sh.tv = tv, sh.three = three;
    sh.tsr = tsr, sh.subcool = subcool, sh.hyd = hyd, sh.dsin = dsin, sh.effon = effon, sh.ndspec = ndspec, sh.nvary = nvary;
    sh.ncomp = nc;
    // A zero word means not given, and the defaults are 1, 2 and the last stage.
    sh.s1 = r3x6[1] ? r3x6[1] : 1, sh.dest = r3x6[2] ? r3x6[2] : 2, sh.s3 = r3x6[3] ? r3x6[3] : nstg;
    // With four stages a divided sump gives stage 2, any other bottom stage 3.
    sh.nsec = r3x6[5], sh.sump_stage = (bottom == 3 || bottom == 6) ? nstg - 2 : nstg - 1;
    sh.bottom = bottom;
    for (int w = 1; w <= 31; ++w) sh.rea9[w] = rea9[w];
    for (int w = 1; w <= 15; ++w) sh.r3x6[w] = r3x6[w];
    // Written back after the copy loop, which would otherwise leave zeros where a default was
    // taken and make the words disagree with the named fields.
    sh.r3x6[1] = sh.s1, sh.r3x6[2] = sh.dest, sh.r3x6[3] = sh.s3;
    sh.derive();
    ls = rd3::Lists();
    ls.l1 = view(l1), ls.l2 = view(l2), ls.v = view(v), ls.s = view(s), ls.sl1 = view(sl1), ls.sd = view(sd);
    ls.eq1 = view(eq1), ls.eq2 = view(eq2), ls.eqll = view(eqll), ls.efs = view(efs);
    ls.dc = view(dc), ls.c1 = view(c1), ls.c2 = view(c2), ls.ct = view(ct), ls.cv = view(cv);
    ls.nef1 = view(nef1), ls.nef2 = view(nef2), ls.nff = view(nff), ls.rxset = view(rxset), ls.noin = view(noin);
    ls.hbal = view(hbal);
    ls.dp1 = view(dp1), ls.dd1 = view(dd1), ls.df1 = view(df1), ls.ip1 = view(ip1), ls.is1 = view(is1), ls.ie1 = view(ie1);
    ls.dp2 = view(dp2), ls.dd2 = view(dd2), ls.df2 = view(df2), ls.ip2 = view(ip2), ls.is2 = view(is2), ls.ie2 = view(ie2);
    ls.dpv = view(dpv), ls.ddv = view(ddv), ls.dfv = view(dfv), ls.ipv = view(ipv), ls.isv = view(isv), ls.iev = view(iev);
    ls.cls = view(cls);
    ls.rxa = view(rxa), ls.rxb = view(rxb), ls.rxtype = view(rxtype), ls.rxsolid = view(rxsolid), ls.rxpart = view(rxpart);
    ls.rxptr = view(rxptr);
    ls.stoich = view(stoich);
    ls.dest1 = view(dest1), ls.dest2 = view(dest2), ls.fl = view(fl), ls.sg = view(sg), ls.ffac = view(ffac);
    ls.inval = view(inval);
    ls.pakind = view(pakind), ls.padraw = view(padraw), ls.parec = view(parec);
    ls.deccode = view(deccode), ls.nodec = view(nodec);
    ls.dstype = view(dstype), ls.dscode = view(dscode), ls.dsact = view(dsact), ls.dsref = view(dsref);
    ls.dspc = view(dspc), ls.dspc2 = view(dspc2), ls.dsl1 = view(dsl1), ls.dsl2 = view(dsl2), ls.dscomps = view(dscomps);
    ls.mvtype = view(mvtype), ls.mvidx = view(mvidx), ls.mvact = view(mvact), ls.stagemap = view(stagemap);
    ls.complist = view(complist), ls.e1code = view(e1code), ls.e1own = view(e1own), ls.e1off = view(e1off);
    ls.e1comp = view(e1comp);
    sh.oneset = oneset;
    // Liquid 2 then views the very same vectors as liquid 1; without oneset its efficiency lists
    // stay empty.
    if (oneset) ls.e2code = ls.e1code, ls.e2own = ls.e1own, ls.e2off = ls.e1off, ls.e2comp = ls.e1comp;
    ls.hykind = view(hykind), ls.hypanel = view(hypanel), ls.hyvflag = view(hyvflag), ls.hyreal = view(hyreal);
    ls.pend = view(pend);
    ls.compids = compids.data(), ls.inids = inids.data(), ls.outids = outids.data(), ls.eff1ids = effids.data();
  }
};

// Every unknown and every row of a walk, in order, with their names.
struct Catalogue : rd3::Sink {
  std::vector<rd3::Item> vars, rows;
  std::vector<std::vector<Int>> cols;  // entries of each row
  std::vector<std::string> unbuilt_rows;
  std::vector<Int> item_end;           // rows written when each item's rows ended
  bool entries = true, in_rows = false;
  void position(Int j) override {
    if (in_rows && j > 1) item_end.push_back(Int(rows.size()));
  }
  void var(const rd3::Item& it) override { vars.push_back(it); }
  void eqn(const rd3::Item& it) override { rows.push_back(it), cols.emplace_back(); }
  bool wants_entries() const override { return entries; }
  void entry(Int c) override { cols.back().push_back(c); }
  void unbuilt(const char* what) override { unbuilt_rows.emplace_back(what); }
};

}  // namespace kdx::test
