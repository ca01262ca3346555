// The rate-based column the dispatcher serves, gathered afresh on every call from the offset
// records (VT_VTIDX1, KDXR_RDINDX, KDXR_RDWORK, KDXR_RDWRK2, KDXR_RDREAC, KDXR_RDIBAS, UU_KDXC15,
// KDXR_WUDL03, VT_COLSEC) and the counts of TPSR_RD3X1 / TPSR_RDR3X1: the walk's Shape and Lists,
// the scales of packing and the column state over the block's profiles.
//
// In:     the block's INTV, REALV and work areas; the records above.
// Out:    Shape, Lists, Scales, ColumnValues (which writes only through set()).
// Status: none; a list whose offset word is 0 gathers as empty (its reader fails a bounds check
//         rather than reading a neighbour).
#include "src/ratebased/structure/gather.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/residuals/vtrd3res.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_shape.h"
#include "src/shared/keywords.h"
#include "src/shared/name_list.h"
#include "src/shared/nwtidx.h"
#include "src/shared/rvflow.h"
#include "src/shared/store.h"

namespace kdx::vt {
namespace {

bool bit(Int v) { return (v & 1) != 0; }

// The input vectors whole, for the routines that read them by their words (their lengths are the
// block's).
constexpr Int kGatherWholeVector = std::numeric_limits<Int>::max() / 2;

// A list of n entries at a 1-based offset into an area; empty when the offset or n is not set.
template <class T>
std::vector<T> take(const T* base, Int off, Int n) {
  if (!base || off < 1 || n < 1) return {};
  return std::vector<T>(base + off - 1, base + off - 1 + n);
}

struct Reader {
  const Areas& a;
  std::vector<Int> iw(Int off, Int n) const { return take(a.iwork, off, n); }
  std::vector<Real> rw(Int off, Int n) const { return take(a.rwork, off, n); }
  std::vector<Int> in(Int pos, Int n) const { return take(a.intv, pos, n); }
  std::vector<Real> rv(Int pos, Int n) const { return take(a.realv, pos, n); }
  // Entry k of a list, or `dflt` past its end.
  template <class T>
  static T of(const std::vector<T>& v, Int k, T dflt) {
    return k >= 1 && k <= Int(v.size()) ? v[size_t(k - 1)] : dflt;
  }
};

// Cumulative draw or source list over NSEG + 1 positions, its entries up to the last pointer.
void pointer_list(const Reader& r, Int nseg, int wp, int wd, int wx, std::vector<Int>& p, std::vector<Int>& d,
                  std::vector<Int>* x) {
  p = r.iw(KDXR_RDWORK.i(wp), nseg + 1);
  const Int n = p.empty() ? 0 : p.back() - 1;
  d = r.iw(KDXR_RDWORK.i(wd), n);
  if (x) *x = r.iw(KDXR_RDWORK.i(wx), n);
}

Int cs_i(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).i; }

// Sections and groups of the section table the initialisation built.
void sections(Lists& ls) {
  if (VT_COLSEC.i(colsec::HANDLE) == 0) return;
  const Int nsec = VT_COLSEC.i(colsec::NSEC), ngrp = VT_COLSEC.i(colsec::NGRP);
  for (Int s = 1; s <= nsec; ++s) {
    Section x;
    x.group = cs_i(colsec::GROUP, s), x.type = cs_i(colsec::TYPE, s), x.flow = cs_i(colsec::FLOW, s);
    x.kind = cs_i(colsec::MODE, s);
    x.area2 = cs_i(colsec::AREAF2_POS, s) != 0;
    x.hetp = cs_i(colsec::HETP_POS, s) != 0;
    x.first = cs_i(colsec::FIRST, s), x.last = cs_i(colsec::LAST, s);
    ls.sec.push_back(x);
  }
  for (Int g = 1; g <= ngrp; ++g) ls.grp.push_back({.nbf = cs_i(colsec::GDESIGN, g)});
}

// Reaction sets by the descriptors VTLOCB reads: D1 + D2 equilibrium entries from E1, then the
// kinetic entries (vapour first) from E3.
void reaction_sets(const Reader& r, Lists& ls, Int nseg) {
  const std::vector<Int> set = r.iw(KDXR_RDREAC.i(rdreac::STAGE_SET), nseg);
  Int nsets = 0;
  for (Int s : set) nsets = std::max(nsets, s);
  const std::vector<Int> d = r.iw(KDXR_RDREAC.i(rdreac::SET_COUNTS), 7 * nsets),
                         e = r.iw(KDXR_RDREAC.i(rdreac::SET_FIRST), 7 * nsets);
  Int nrx = 0;
  for (Int l = 1; l <= nsets && !d.empty() && !e.empty(); ++l) {
    const auto D = [&](int k) { return d[size_t(7 * (l - 1) + k - 1)]; };
    const auto E = [&](int k) { return e[size_t(7 * (l - 1) + k - 1)]; };
    RxSet x{.eq0 = E(1), .neq = D(1) + D(2), .kn0 = E(3), .nkv = D(3), .nkl = D(4) + D(5) + D(6)};
    nrx = std::max({nrx, x.eq0 + x.neq - 1, x.kn0 + x.nkv + x.nkl - 1});
    ls.rx.push_back(x);
  }
  ls.rxtype = r.iw(KDXR_RDREAC.i(rdreac::RX_TYPE), nrx);
  // No reaction-number list is laid out for the rate-based column: the names number each reaction
  // by its place among the position's equilibrium or kinetic reactions.
  ls.rxnum.assign(ls.rxtype.size(), 0);
  ls.stoich = r.rw(KDXR_RDREAC.i(rdreac::STOICH), TPSR_RD3X1.i(rd3x1::NC) * nrx);
}

std::string text8(const Word& w) {
  std::string s(reinterpret_cast<const char*>(&w), 4);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

Shape Shape::read() {
  const ColumnShape c = ColumnShape::read();
  Shape s;
  s.nc = c.nc;
  s.nctot = c.nctot;
  s.nstg = c.nstg;
  s.ndec = c.ndec;
  s.nut = std::max<Int>(c.nitem - c.nsd, 0);
  // The real pumparounds: the thermosyphon reboiler and the subcooler come after them.
  s.npa = std::min<Int>(std::max<Int>(c.npitem, 0), s.nut);
  s.nin = c.nfeed;
  s.nout = c.nprod;
  s.nqin = c.nqin;
  s.nqout = c.nqout;
  s.npsec = c.nsec;
  s.nds = c.nspec;
  s.nvary = c.nvary;
  s.offs_var = c.offs_var;
  s.offs_eqn = c.offs_eqn;
  s.cc = c.ktop;
  s.rdv_basis = KDXR_RDIBAS.i(9);
  for (int w = 1; w <= 12; ++w) s.ibas[w] = KDXR_RDIBAS.i(w);
  s.sump = c.bottom;
  s.key = c.water;
  s.sv = c.eo;
  s.inlets = bit(VT_VTMODE.i(vtmode::INLETS));
  s.ffo = c.flashes;
  s.forma = c.fractions;
  s.ffvar = c.feed_vary;
  s.dsin = c.simult;
  s.elec = bit(KDXR_RDELEC.i(1));
  s.tsr = c.tsr;
  s.subcooler = c.subcool;
  s.ipkd = bit(KDXR_RDIPKD.i(2));
  for (int w = 1; w <= 31; ++w) s.rea9[w] = c.rea9[w];
  for (int w = 1; w <= 15; ++w) s.r3x6[w] = c.r3x6[w];
  s.pv5_prev = bit(KDXR_RDPVAR.i(5));
  return s;
}

// The design specifications' descriptions and tables. A table's width follows from the largest
// count any of its rows holds, as the set-up sized it.
void design_tables(const Reader& r, const Shape& sh, Lists& ls, const std::vector<Int>& stagemap) {
  const Int nd = sh.nds;
  ls.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  ls.dsphase = r.in(KDXR_RDINDX.i(rdindx::SPEC_PHASE), nd), ls.dsbphase = r.in(KDXR_RDINDX.i(rdindx::SPEC_PHASE2), nd);
  ls.dsstage = r.iw(KDXR_RDWORK.i(rdwork::DSSTAG), nd);
  const auto width = [&](const std::vector<Int>& first, Int per, Int extra) {
    Int c = 0;
    for (Int k : first)
      if (dms::not_marker(k, ls.imiss)) c = std::max(c, std::abs(k));
    return per * c + extra;
  };
  const std::vector<Int> c1 = r.iw(KDXR_RDWORK.i(rdwork::DSCOMP), nd), s1 = r.iw(KDXR_RDWORK.i(rdwork::DSPROD), nd),
                         b1 = r.iw(KDXR_RDWORK.i(rdwork::DSBREF), 3 * nd);
  ls.dscols[0] = width(c1, 1, 1);
  // A product-form purity keeps a stage number, not a count, in its first column.
  ls.dscols[1] = std::max<Int>(width(s1, 2, 2), 4);
  Int c2 = width(std::vector<Int>(b1.begin(), b1.begin() + std::min<Int>(nd, Int(b1.size()))), 1, 0);
  for (Int k = 1; k <= nd && 2 * nd + k <= Int(b1.size()); ++k)
    if (const Int m = b1[size_t(2 * nd + k - 1)]; dms::not_marker(m, ls.imiss)) c2 = std::max(c2, m);
  ls.dscols[2] = 3 * c2 + 3;
  ls.dscomp = r.iw(KDXR_RDWORK.i(rdwork::DSCOMP), nd * ls.dscols[0]);
  ls.dsstr = r.iw(KDXR_RDWORK.i(rdwork::DSPROD), nd * ls.dscols[1]);
  ls.dsbase = r.iw(KDXR_RDWORK.i(rdwork::DSBREF), nd * ls.dscols[2]);
  ls.dsprop = r.iw(KDXR_RDWORK.i(rdwork::DSPROP), nd * 15);
  ls.prodstage = stagemap;
}

// Each material outlet's stage, kind and draw offsets, from the outlet index the outlet rows use.
void outlets(const Areas& a, const Shape& sh, Lists& ls) {
  const Int nseg = sh.nseg();
  const auto ip = [&](Int* base, Int off) -> const Int* { return base && off >= 1 ? base + off - 1 : nullptr; };
  const Int *lf1 = ip(a.intv, VT_VTIDX1.i(vtidx1::LIQ_ON)), *vf1 = ip(a.intv, VT_VTIDX1.i(vtidx1::VAP_ON));
  const Int *lsp = ip(a.iwork, KDXR_RDWORK.i(rdwork::OUT1_START)), *lsd = ip(a.iwork, KDXR_RDWORK.i(rdwork::OUT1_TO));
  const Int *vsp = ip(a.iwork, KDXR_RDWORK.i(rdwork::OUTV_START)), *vsd = ip(a.iwork, KDXR_RDWORK.i(rdwork::OUTV_TO));
  if (!lf1 || !vf1 || !lsp || !lsd || !vsp || !vsd || !a.iwork || !a.intv || nseg < 1) return;
  for (Int k = 1; k <= sh.nout; ++k) {
    Int s = 0, code = 0, pseudo = 0, partner = 0, above = 0, pl = 0, p2 = 0, pv = 0, source = 0;
    NWTIDX(k, lf1, lsp, lsd, vf1, vsp, vsd, vf1, vsp, vsd, a.iwork,
           IVec(a.intv, std::numeric_limits<Int>::max() / 2), s, code, pseudo, partner, above, pl, p2, pv, source);
    ls.outstage.push_back(s), ls.outkind.push_back(code), ls.outl.push_back(pl), ls.outv.push_back(pv);
  }
}

namespace {

// The feeds and column components the distillate- and bottoms-to-feed ratios count (INTV words
// 211 to 214; every feed or component when none are listed), as the ratio rows read them.
void ratio_feeds(const Areas& a, const Shape& sh, Lists& ls) {
  ls.rfeeds.clear(), ls.rcomps.clear();
  if (!a.intv) return;
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), ncomp = a.intv[211 - 1], nfeed = a.intv[213 - 1];
  if (dms::position_given(ncomp, im)) {
    for (Int k = 1; k <= ncomp; ++k)
      for (Int i = 1; i <= Int(ls.compno.size()); ++i)
        if (ls.compno[size_t(i - 1)] == a.intv[a.intv[212 - 1] + k - 2]) ls.rcomps.push_back(i);
  } else {
    for (Int i = 1; i <= sh.nc; ++i) ls.rcomps.push_back(i);
  }
  if (dms::position_given(nfeed, im)) {
    for (Int k = 1; k <= nfeed; ++k)
      if (const Int f = a.intv[a.intv[214 - 1] + k - 2]; f >= 1 && f <= sh.nin) ls.rfeeds.push_back(f);
  } else {
    for (Int f = 1; f <= sh.nin; ++f) ls.rfeeds.push_back(f);
  }
}

}  // namespace

Lists gather(const Shape& sh, const Areas& a) {
  const Reader r{a};
  const Int nseg = sh.nseg(), nc = sh.nc;
  Lists ls;
  ls.rmiss = DMS_RGLOB.r(dmsw::RMISS), ls.rsmall = DMS_RGLOB.r(dmsw::FLOOR);
  ls.v = r.iw(KDXR_RDREAC.i(rdreac::COMP_PHASE), nc);
  ls.compno = r.in(KDXR_RDINDX.i(rdindx::COMPS), nc);
  // Charges of the column's components, from the data store's charge vector.
  ls.charge.assign(size_t(std::max<Int>(nc, 0)), 0.0);
  if (const Int zoff = DMS_IPOFF1.i(14); zoff != 0)
    for (Int i = 1; i <= Int(ls.compno.size()); ++i) ls.charge[size_t(i - 1)] = plex(zoff + ls.compno[size_t(i - 1)]).r;
  // Per-position flags and codes.
  const auto flags = [&](int w) { return r.in(VT_VTIDX1.i(w), nseg); };
  const std::vector<Int> f0 = flags(vtidx1::LIQ_ON), f1 = flags(vtidx1::LIQ_SPECIAL), f2 = flags(vtidx1::VAP_ON),
                         f3 = flags(vtidx1::VAP_SPECIAL), f4 = flags(vtidx1::RB_STAGE);
  const std::vector<Int> lfc = flags(vtidx1::LFILM_MODEL), vfc = flags(vtidx1::VFILM_MODEL),
                         lfp = flags(vtidx1::LFILM_POINTS), vfp = flags(vtidx1::VFILM_POINTS),
                         href = flags(vtidx1::REF_COMP);
  const std::vector<Int> e = r.in(KDXR_RDINDX.i(48), nseg), dl = r.in(KDXR_RDINDX.i(49), nseg),
                         dv = r.in(KDXR_RDINDX.i(50), nseg);
  const std::vector<Real> xv = r.rv(KDXR_RDINDX.i(106), nseg);
  const std::vector<Int> ffac = r.iw(KDXR_RDREAC.i(rdreac::FF_COUNTS), nseg),
                         skip = r.iw(KDXR_RDWORK.i(rdwork::NOFEED), nseg),
                         heat = r.iw(KDXR_RDWORK.i(rdwork::HEAT_BAL), nseg),
                         sec1 = r.iw(VT_VTIDX1.i(vtidx1::HYD_SECTION), nseg),
                         sec2 = r.iw(VT_VTIDX1.i(vtidx1::RB_SECTION), nseg),
                         rxset = r.iw(KDXR_RDREAC.i(rdreac::STAGE_SET), nseg);
  for (Int j = 1; j <= nseg; ++j) {
    Seg s;
    s.f0 = bit(Reader::of<Int>(f0, j, 0)), s.f1 = bit(Reader::of<Int>(f1, j, 0));
    s.f2 = bit(Reader::of<Int>(f2, j, 0)), s.f3 = bit(Reader::of<Int>(f3, j, 0));
    s.f4 = bit(Reader::of<Int>(f4, j, 0));
    s.lfc = Reader::of<Int>(lfc, j, 0), s.vfc = Reader::of<Int>(vfc, j, 0);
    s.lfp = Reader::of<Int>(lfp, j, 0), s.vfp = Reader::of<Int>(vfp, j, 0);
    s.href = Reader::of<Int>(href, j, 0);
    s.e = Reader::of<Int>(e, j, 0), s.dl = Reader::of<Int>(dl, j, 0), s.dv = Reader::of<Int>(dv, j, 0);
    s.xv = Reader::of<Real>(xv, j, ls.rmiss);
    s.ffac = std::max<Int>(Reader::of<Int>(ffac, j, 0), 0);
    s.skip = bit(Reader::of<Int>(skip, j, 0));
    s.heatlink = bit(Reader::of<Int>(heat, j, 0));
    s.sec1 = Reader::of<Int>(sec1, j, 0), s.sec2 = Reader::of<Int>(sec2, j, 0);
    s.rxset = std::max<Int>(Reader::of<Int>(rxset, j, 0), 0);
    ls.seg.push_back(s);
  }
  // Draws and sources.
  pointer_list(r, nseg, rdwork::OUT1_START, rdwork::OUT1_TO, 0, ls.lsd, ls.lsddest, nullptr);
  pointer_list(r, nseg, rdwork::OUTV_START, rdwork::OUTV_TO, 0, ls.vsd, ls.vsddest, nullptr);
  ls.lsdval = r.rw(KDXR_RDWORK.i(rdwork::OUT1_GIVEN), Int(ls.lsddest.size()));
  ls.vsdval = r.rw(KDXR_RDWORK.i(rdwork::OUTV_GIVEN), Int(ls.vsddest.size()));
  pointer_list(r, nseg, rdwork::IN1_START, rdwork::IN1_FROM, rdwork::IN1_ENTRY, ls.lsp, ls.lss, &ls.lsx);
  pointer_list(r, nseg, rdwork::INV_START, rdwork::INV_FROM, rdwork::INV_ENTRY, ls.vsp, ls.vss, &ls.vsx);
  // Inlets and heat streams.
  ls.inl = r.iw(UU_KDXC15.i(1), sh.nin), ls.inv = r.iw(UU_KDXC15.i(2), sh.nin);
  ls.infl = r.iw(KDXR_RDWORK.i(rdwork::LFDSPL), sh.nin), ls.inff = r.iw(KDXR_RDREAC.i(rdreac::FF_CODES), sh.nin);
  ls.insg = take(reinterpret_cast<const Int*>(a.realv), KDXR_RDINDX.i(110), sh.nin);
  if (ls.infl.empty()) ls.infl.assign(size_t(std::max<Int>(sh.nin, 0)), 0);
  if (ls.insg.empty()) ls.insg.assign(size_t(std::max<Int>(sh.nin, 0)), 0);
  ls.heatin = r.iw(KDXR_RDWORK.i(rdwork::QIN_STAGE), sh.nqin),
  ls.heatout = r.iw(KDXR_RDWORK.i(rdwork::QOUT_STAGE), sh.nqout);
  ratio_feeds(a, sh, ls);
  reaction_sets(r, ls, nseg);
  sections(ls);
  // Decanters, utilities, specifications.
  for (Int k : r.iw(KDXR_WUDL03.i(1), sh.nstg)) ls.nodec.push_back(bit(k));
  ls.deccode = r.iw(KDXR_RDWORK.i(rdwork::DECANTER), sh.ndec);
  ls.uttype = r.in(KDXR_RDINDX.i(37), sh.nut);
  const Int cw = TPSR_RDR3X1.i(rdr3x1::PAWORDS);
  const std::vector<Int> tab = r.in(KDXR_RDINDX.i(90), sh.nut * cw);
  // A utility's column stage is its draw stage; word 1 of its table column is a phase code.
  const std::vector<Int> drawn = r.in(KDXR_RDINDX.i(35), sh.nut);
  for (Int l = 1; l <= sh.nut; ++l) {
    for (Int w = 1; w <= 6; ++w) ls.uttab.push_back(w <= cw ? Reader::of<Int>(tab, (l - 1) * cw + w, 0) : 0);
    ls.utstage.push_back(Reader::of<Int>(drawn, l, 0));
  }
  ls.dstype = r.in(KDXR_RDINDX.i(rdindx::SPEC_TYPE), sh.nds), ls.dscode = r.in(KDXR_RDINDX.i(55), sh.nds);
  ls.dsact = r.in(KDXR_RDINDX.i(109), sh.nds), ls.dsbasis = r.in(KDXR_RDINDX.i(rdindx::SPEC_BASIS), sh.nds);
  ls.mvtype = r.in(KDXR_RDINDX.i(rdindx::VARY_TYPE), sh.nvary), ls.mvact = r.in(KDXR_RDINDX.i(108), sh.nvary);
  const std::vector<Int> mvout = r.iw(KDXR_RDWORK.i(rdwork::VARY_LOC), sh.nvary);
  Int nmap = sh.nstg;
  for (Int k : mvout) nmap = std::max(nmap, k);
  const std::vector<Int> stagemap = r.iw(KDXR_WUDL03.i(63), nmap);
  for (Int k : mvout) ls.mvstage.push_back(Reader::of<Int>(stagemap, k, 0));
  design_tables(r, sh, ls, stagemap);
  ls.basl = r.iw(KDXR_RDIBAS.i(5), sh.nstg), ls.basv = r.iw(KDXR_RDIBAS.i(6), sh.nstg);
  ls.pend = r.iw(KDXR_RDWRK2.i(rdwrk2::PSEC_END), sh.npsec), ls.psec = r.iw(KDXR_RDWRK2.i(rdwrk2::PDROP_SEC), sh.nstg);
  // The residence times: the liquid's at word 25, the vapour's at word 22.
  ls.lholdval = r.rw(KDXR_RDREAC.i(rdreac::TAUL), nseg), ls.vholdval = r.rw(KDXR_RDREAC.i(rdreac::TAUV), nseg);
  if (ls.lholdval.empty()) ls.lholdval.assign(size_t(nseg), ls.rmiss);
  if (ls.vholdval.empty()) ls.vholdval.assign(size_t(nseg), ls.rmiss);
  ls.bid = text8(DMS_GLOBAL.data()[26]) + text8(DMS_GLOBAL.data()[27]);
  // The streams' and components' identifiers, two words each, name the unknowns and rows as the
  // engine knows them.
  const auto ids = [&](Int off, Int n) {
    std::vector<std::string> v;
    for (Int k = 1; k <= n && off >= 1 && a.iwork; ++k)
      v.push_back(text8(*reinterpret_cast<const Word*>(a.iwork + off + 2 * k - 3)) +
                  text8(*reinterpret_cast<const Word*>(a.iwork + off + 2 * k - 2)));
    return v;
  };
  ls.compid = ids(KDXR_RDWORK.i(rdwork::COMP_IDS), sh.nctot);
  if (sh.sv) {
    outlets(a, sh, ls);
    ls.inid = ids(KDXR_RDWORK.i(rdwork::INLET_IDS), sh.nin + sh.nqin),
    ls.outid = ids(KDXR_RDWORK.i(rdwork::PROD_IDS), sh.nout + sh.nqout);
  }
  return ls;
}

namespace {

// The hold-up and residence-time unknowns (equation-oriented form only), with their names, types
// and the unknown each position's hold-up rows read, as the shared hold-up routines give them.
void gather_holdups(const Areas& a, const Shape& sh, Lists& ls) {
  if (!sh.sv || !a.intv || !a.realv || !a.iwork) return;
  const IVec intv(a.intv, kGatherWholeVector);
  const RVec realv(a.realv, kGatherWholeVector);
  ls.hold = holdup_unknowns(intv, realv);
  const Int n = Int(ls.hold.size());
  if (n == 0) return;
  for (Int j = 1; j <= sh.nseg(); ++j) {
    Int pv = 0, pl = 0;
    HLDCNT(j, 1, intv, nullptr, nullptr, nullptr, nullptr, 1, 1, pv, pl, realv);
    ls.holdv.push_back(pv), ls.holdl.push_back(pl);
  }
  const auto codes = [&](int w) -> const Int* {
    return KDXR_RDREAC.i(w) >= 1 ? a.iwork + KDXR_RDREAC.i(w) - 1 : nullptr;
  };
  std::string prefix = ls.bid + ".BLK.";
  prefix.resize(80, ' ');
  std::vector<Word> names(static_cast<size_t>(8 * n));
  Int count = 0;
  HLDNAM(prefix.data(), 80, count, names.data(), intv, codes(20), nullptr, nullptr, codes(23), nullptr, nullptr, realv);
  for (Int k = 1; k <= count; ++k) ls.holdname.push_back(name_text(names.data(), k));
  std::vector<Int> kind(static_cast<size_t>(n)), type(static_cast<size_t>(n));
  std::vector<Real> factor(static_cast<size_t>(n));
  Int m = 0;
  HLDVR1(m, intv, codes(20), nullptr, nullptr, codes(23), nullptr, nullptr, kind.data(), type.data(), factor.data(),
         realv);
  ls.holdtype = type;
}

}  // namespace

Gathered::Gathered(const Areas& a) : sh(Shape::read()), ls(gather(sh, a)), scales(Scales::read()) {
  gather_holdups(a, sh, ls);
  sh.nhold = Int(ls.hold.size());
  Real fmax = 0;
  for (Real f : take(a.rwork, KDXR_RDWORK.i(rdwork::FEEDF), sh.nin)) fmax = std::max(fmax, f);
  scales.fmax = fmax;
  lay = std::make_unique<Layout>(sh, ls);
  values = std::make_unique<ColumnValues>(*lay, a);
}

namespace {

// The counters packing keeps over the data-store lists: the stage extents advance over every
// reaction of a position's set, packed or not; film extents, film points and potentials only
// over what is packed.
class Counters : public Sink {
 public:
  Counters(const Layout& lay, std::map<std::tuple<int, Int, Int, Int>, Int>& e) : lay_(lay), e_(e) {}
  void position(Int j) override {
    if (j < 1 || j > lay_.shape().nseg()) return;
    const Context c = lay_.context(j);
    first_ = stage_;
    eq0_ = c.eq0, neq_ = c.neq, kn0_ = c.kn0;
    stage_ += c.neq + c.kv + c.kl;
  }
  void var(const Item& it) override {
    switch (it.kind) {
      case K::EQEXT: e_[{int(it.kind), it.j, it.a, 0}] = first_ + it.a - eq0_ + 1; break;
      case K::KNEXT: e_[{int(it.kind), it.j, it.a, 0}] = first_ + neq_ + it.a - kn0_ + 1; break;
      case K::LF_EQEXT: case K::LF_KNEXT: case K::VF_EQEXT: case K::VF_KNEXT:
        e_[{int(it.kind), it.j, it.a, it.p}] = ++film_;
        break;
      case K::LF_MFRAC: case K::VF_MFRAC: case K::LF_FLUX: case K::VF_FLUX: case K::LF_TEMP: case K::VF_TEMP: {
        const bool liq = it.kind == K::LF_MFRAC || it.kind == K::LF_FLUX || it.kind == K::LF_TEMP;
        const auto key = std::tuple<int, Int, Int, Int>{liq ? -1 : -2, it.j, 0, it.p};
        if (!e_.count(key)) e_[key] = ++point_;
        break;
      }
      case K::EPOTEN: e_[{int(it.kind), it.j, 0, it.p}] = ++potential_; break;
      default: break;
    }
  }

 private:
  const Layout& lay_;
  std::map<std::tuple<int, Int, Int, Int>, Int>& e_;
  Int stage_ = 0, first_ = 0, film_ = 0, point_ = 0, potential_ = 0;
  Int eq0_ = 1, neq_ = 0, kn0_ = 1;
};

}  // namespace

namespace {

// The column specifications' words: count word of KDXR_RDR3X6, own basis word of KDXR_RDIBAS,
// keyword, and the words of the mole (KDXR_RDRMOL), mass and standard-volume (KDXR_RDRBAS) values.
struct SpecWords {
  int count, basis;
  const char* key;
  int mole, mass, vol;
};
constexpr SpecWords kSpecWords[9] = {{0, 0, "", 0, 0, 0},      {6, 1, "D", 6, 1, 2},       {7, 2, "B", 7, 3, 4},
                                     {8, 10, "RR", 2, 11, 12}, {9, 3, "L1", 4, 5, 6},      {10, 11, "BR", 3, 13, 14},
                                     {11, 4, "VN", 5, 7, 8},   {14, 12, "DF", 13, 15, 17}, {14, 12, "BF", 14, 16, 18}};

const SpecWords& spec_words_of(Int r) {
  KDX_BOUNDS("column specification", r, 8);
  return kSpecWords[r];
}

}  // namespace

Real& spec_word(const Shape& sh, Int r, Int e, Int& basis) {
  const SpecWords& w = spec_words_of(r);
  basis = sh.r3x6[w.count] == 1 ? sh.ibas[w.basis] : sh.rea9[std::min<Int>(24 + e, 31)];
  return basis == 1 ? KDXR_RDRBAS.r(w.mass) : basis == 2 ? KDXR_RDRBAS.r(w.vol) : KDXR_RDRMOL.r(w.mole);
}

const char* spec_keyword(Int r) { return spec_words_of(r).key; }

bool ColumnValues::start(const Item& it, Real& v) {
  if (it.kind != K::SPEC && it.kind != K::PCOND_TEMP) return false;
  if (!a_.intv || !a_.realv) return false;
  Real table[17];
  Int bases[17];
  CSPTAB(IVec(a_.intv, kGatherWholeVector), RVec(a_.realv, kGatherWholeVector), table, bases);
  if (it.kind == K::PCOND_TEMP) {
    SPCTYP("T1", KDXR_RDRMOL.r(10), 0, table, bases, v);
    return true;
  }
  Int basis = 0;
  spec_word(lay_.shape(), it.a, it.b, basis);
  SPCTYP(spec_keyword(it.a), spec_closing_value(lay_, a_, it), basis, table, bases, v);
  return true;
}

ColumnValues::ColumnValues(const Layout& lay, const Areas& a) : lay_(lay), a_(a), nc_(lay.shape().nc) {
  Counters c(lay, entry_);
  lay.variables(c);
}

const HoldupUnknown* ColumnValues::holdup(const Item& it) const {
  const std::vector<HoldupUnknown>& h = lay_.lists().hold;
  return it.a >= 1 && it.a <= Int(h.size()) ? &h[size_t(it.a - 1)] : nullptr;
}

// The KDXR_RDREAC word that locates a hold-up unknown's per-stage array.
int holdup_word(const HoldupUnknown& u) { return u.holdup ? (u.vapour ? 21 : 24) : (u.vapour ? 22 : 25); }

Real* ColumnValues::store(int w, Int k) const {
  const Int base = VT_VTIDX1.i(w);
  return base >= 1 && k >= 1 ? &plex(base + k - 1).r : nullptr;
}

// Where one unknown's physical value lives; null when the state does not keep it.
Real* ColumnValues::at(const Item& it) const {
  const Int j = it.j;
  const auto stage = [&](int w) -> Real* {
    const Int p = VT_VTIDX1.i(w);
    return p >= 1 && a_.realv ? a_.realv + p - 1 + (j - 1) : nullptr;
  };
  const auto comp = [&](int w) -> Real* {
    const Int p = VT_VTIDX1.i(w);
    return p >= 1 && a_.realv ? a_.realv + p - 1 + (j - 1) * nc_ + (it.a - 1) : nullptr;
  };
  const auto input = [&](int w) -> Real* {
    const Int p = KDXR_RDINDX.i(w);
    return p >= 1 && a_.realv ? a_.realv + p - 1 + (j - 1) : nullptr;
  };
  const auto work = [&](Int off, Int k) -> Real* { return off >= 1 && k >= 1 && a_.rwork ? a_.rwork + off - 2 + k : nullptr; };
  const auto section = [&](int w, Int k) -> Real* {
    return VT_COLSEC.i(colsec::HANDLE) != 0 && VT_COLSEC.i(w) >= 1 && k >= 1 ? &plex(VT_COLSEC.i(w) + k - 1).r : nullptr;
  };
  switch (it.kind) {
    case K::LMFRC: return comp(vtidx1::X);
    case K::VMFRC: return comp(vtidx1::Y);
    case K::TLIQ: return stage(vtidx1::LFLOW);
    case K::TVAP: return stage(vtidx1::VFLOW);
    case K::LIQ_HLD: return stage(vtidx1::HOLD_L);
    case K::VAP_HLD: return stage(vtidx1::HOLD_V);
    case K::XINTF: return comp(vtidx1::XINTF);
    case K::YINTF: return comp(vtidx1::YINTF);
    case K::TINTF: return stage(vtidx1::TI);
    case K::FLUX: return comp(vtidx1::FLUX);
    case K::HFLUX: return stage(vtidx1::QI);
    case K::AREAIF: return stage(vtidx1::AREA);
    case K::PREKL: return stage(vtidx1::KL_PRE);
    case K::PREHL: return stage(vtidx1::HL_PRE);
    case K::PREKV: return stage(vtidx1::KV_PRE);
    case K::PREHV: return stage(vtidx1::HV_PRE);
    case K::LF_HLD: return stage(vtidx1::HOLD_LF);
    case K::VF_HLD: return stage(vtidx1::HOLD_VF);
    case K::FLUXLB: return comp(vtidx1::FLUXLB);
    case K::FLUXVB: return comp(vtidx1::FLUXVB);
    case K::VAP_TEMP: return stage(vtidx1::TV);
    case K::TEMP: return stage(vtidx1::TL);
    case K::PRES: return input(rdindx::P);
    case K::PDROP: return stage(vtidx1::HYD_DROP);
    case K::FLD_APP: return stage(vtidx1::HYD_FLOOD);
    case K::XVFRAC: return input(106);
    case K::RATIO_DVAP: {
      // The distillate vapour ratio on the condenser's basis: where the set-up keeps it given.
      const Int b = lay_.shape().rdv_basis;
      return b == 1 ? &KDXR_RDRBAS.r(9) : b == 2 ? &KDXR_RDRBAS.r(10) : &KDXR_RDRMOL.r(1);
    }
    case K::LMIX_MFRAC: return comp(vtidx1::XTO);
    case K::VMIX_MFRAC: return comp(vtidx1::YTO);
    case K::LMIX_FLOW: return stage(vtidx1::XTO_FLOW);
    case K::VMIX_FLOW: return stage(vtidx1::YTO_FLOW);
    case K::LMIX_TEMP: return stage(vtidx1::XTO_TEMP);
    case K::VMIX_TEMP: return stage(vtidx1::YTO_TEMP);
    case K::LAVG_MFRAC: return comp(vtidx1::XAVG);
    case K::VAVG_MFRAC: return comp(vtidx1::YAVG);
    case K::LAVG_FLOW: return stage(vtidx1::LFLOW_AVG);
    case K::VAVG_FLOW: return stage(vtidx1::VFLOW_AVG);
    case K::LAVG_TEMP: return stage(vtidx1::TL_AVG);
    case K::VAVG_TEMP: return stage(vtidx1::TV_AVG);
    case K::PRES_AVG: return stage(vtidx1::P_AVG);
    case K::LSDR: case K::VSDR: {
      const bool liq = it.kind == K::LSDR;
      const Int off = KDXR_RDWORK.i(liq ? rdwork::OUT1_FRAC : rdwork::OUTV_FRAC);
      const Int m = (liq ? lay_.first_ld(j) : lay_.first_vd(j)) + it.a - 1;
      return off >= 1 && a_.rwork ? a_.rwork + off - 1 + (m - 1) : nullptr;
    }
    case K::FFAC: {
      // The it.a-th inlet of this position whose feed factor is an unknown.
      const Lists& ls = lay_.lists();
      const Int off = VTF_VTFWRK.i(8);
      Int n = 0;
      for (Int k = 1; k <= lay_.shape().nin && off >= 1 && a_.rwork; ++k) {
        if (Reader::of<Int>(ls.inff, k, 0) >= 0) continue;
        const Int l = Reader::of<Int>(ls.inl, k, 0), at = l != 0 ? l : Reader::of<Int>(ls.inv, k, 0);
        if (at == j && ++n == it.a) return a_.rwork + off - 1 + (k - 1);
      }
      return nullptr;
    }
    case K::EQEXT: case K::KNEXT: case K::LF_EQEXT: case K::LF_KNEXT: case K::VF_EQEXT: case K::VF_KNEXT: {
      const bool stagewise = it.kind == K::EQEXT || it.kind == K::KNEXT;
      const auto e = entry_.find({int(it.kind), j, it.a, stagewise ? 0 : it.p});
      return e == entry_.end() ? nullptr : store(stagewise ? vtidx1::RXN_ENTRIES : vtidx1::FILM_RXN, e->second);
    }
    case K::LF_MFRAC: case K::VF_MFRAC: case K::LF_FLUX: case K::VF_FLUX: case K::LF_TEMP: case K::VF_TEMP: {
      const bool liq = it.kind == K::LF_MFRAC || it.kind == K::LF_FLUX || it.kind == K::LF_TEMP;
      const auto e = entry_.find({liq ? -1 : -2, j, 0, it.p});
      if (e == entry_.end()) return nullptr;
      if (it.kind == K::LF_TEMP || it.kind == K::VF_TEMP) return store(vtidx1::FILM_TEMP, e->second);
      const bool frac = it.kind == K::LF_MFRAC || it.kind == K::VF_MFRAC;
      return store(frac ? vtidx1::FILM_X : vtidx1::FILM_FLUX, (e->second - 1) * nc_ + it.a);
    }
    case K::EPOTEN: {
      const auto e = entry_.find({int(it.kind), j, 0, it.p});
      return e == entry_.end() ? nullptr : store(vtidx1::FILM_POTENTIAL, e->second);
    }
    // Column-wide quantities.
    case K::PSPEC: return work(KDXR_RDWRK2.i(rdwrk2::PSEC_P), it.a);
    case K::PDROP_SEC: return work(KDXR_RDWRK2.i(rdwrk2::PSEC_DROP), it.a);
    case K::PRES_BOT: return &VT_PSPIDX.r(pspidx::PBOT);
    case K::NET_LIQ_FLOW: return &KDXR_RVFLOW.r(rvflow::F);
    case K::PRESSURE_1: return &KDXR_KDXDP.r(1);
    case K::PDROP_COND: return &KDXR_KDXDP.r(2);
    case K::PDROP_STAG: return &KDXR_KDXDP.r(lay_.shape().variable(12) ? 3 : 4);
    case K::LIQ_SDFLOW: return work(KDXR_RDIBAS.i(7), j);
    case K::VAP_SDFLOW: return work(KDXR_RDIBAS.i(8), j);
    case K::DUTY: return input(rdindx::Q);
    case K::TCOND_HDUTY: return &KDXR_KDXRC5.r(kdxrc5::TCOND);
    case K::SPEC: {
      Int basis = 0;
      return &spec_word(lay_.shape(), it.a, it.b, basis);
    }
    case K::PCOND_TEMP: return &KDXR_RDRMOL.r(10);
    case K::HOLDUP: {
      const HoldupUnknown* u = holdup(it);
      return u ? work(KDXR_RDREAC.i(holdup_word(*u)), u->stage()) : nullptr;
    }
    case K::UTIL: {
      // A utility's table block: its flow, vapour fraction, temperature and temperature change
      // at entries 1, 3, 4 and 5.
      static constexpr Int kEntry[7] = {0, 0, 0, 1, 3, 4, 5};
      if (it.b < 3 || it.b > 6) return nullptr;
      return work(KDXR_RDWORK.i(rdwork::PA_VALUES), (it.a - 1) * TPSR_RDR3X1.i(rdr3x1::PAREAL) + kEntry[it.b]);
    }
    // A design specification's target (b = 1: the scale of a property target).
    case K::DSVAR: {
      const Int p = KDXR_RDINDX.i(it.b == 1 ? 85 : 2);
      return p >= 1 && a_.realv && it.a >= 1 ? a_.realv + p - 1 + (it.a - 1) : nullptr;
    }
    case K::PRDROP: return work(KDXR_RDWRK2.i(rdwrk2::FEED_DROP), it.a);
    case K::DIAM_SEC: return section(colsec::GDIAM, it.a);
    case K::BFLOOD: return section(colsec::GBFLOOD, it.a);
    case K::AREAF_SEC: return section(colsec::AREAF, it.a);
    case K::AREAF2_SEC: return section(colsec::AREAF2, it.a);
    case K::HTFAC_SEC: return section(colsec::HTFAC, it.a);
    case K::KLFAC_SEC: return section(colsec::KLFAC, it.a);
    case K::KVFAC_SEC: return section(colsec::KVFAC, it.a);
    case K::LHLDUPF_SEC: return section(colsec::LHLDF, it.a);
    case K::VHLDUPF_SEC: return section(colsec::VHLDF, it.a);
    case K::HETP_SEC: return section(colsec::HETP, it.a);
    case K::STRIN: case K::STROUT: case K::HEATIN: case K::HEATOUT: return stream_address(lay_, a_, it);
    case K::FLASH: return flash_address(lay_, a_, it);
    default: return nullptr;
  }
}

bool stream_kind(K k) { return k == K::STRIN || k == K::STROUT || k == K::HEATIN || k == K::HEATOUT; }

bool ColumnValues::get(const Item& it, Real& v) const {
  if (stream_kind(it.kind)) return stream_get(lay_, a_, it, v);
  const Real* p = at(it);
  if (!p) return false;
  v = *p;
  return true;
}

bool ColumnValues::set(const Item& it, Real v) {
  if (stream_kind(it.kind)) return stream_set(lay_, a_, it, v);
  // A hold-up or residence time stands for every stage of its range.
  if (it.kind == K::HOLDUP) {
    const HoldupUnknown* u = holdup(it);
    const Int off = u ? KDXR_RDREAC.i(holdup_word(*u)) : 0;
    if (off < 1 || !a_.rwork) return false;
    holdup_store(*u, v, a_.rwork + off - 1);
    return true;
  }
  Real* p = at(it);
  if (!p) return false;
  *p = v;
  // A feed ratio in the basis of the ratios' own word also stands in the mole record's ratio word.
  if (it.kind == K::SPEC && it.a >= 7) {
    Int basis = 0;
    spec_word(lay_.shape(), it.a, it.b, basis);
    if (basis == lay_.shape().ibas[12]) KDXR_RDRMOL.r(it.a == 7 ? 11 : 12) = v;
  }
  return true;
}

}  // namespace kdx::vt
