// The one walk over the layout of the three-phase Newton system: unknowns, equation rows and,
// for each row, its structural nonzeros in pattern order.
//
// Where the services used to disagree, the walk settles it once:
// - a design specification owns an unknown only when it can have a row (active, in the system,
//   code -1 or 2, a type with a row: 1 to 8 or 18 to 29); the rows' own-variable counter moves
//   on the same rule, so unknowns, names, rows and packing count alike;
// - the hydraulic unknowns belong to the system only in stream-variable mode, with their rows;
// - a decanter's temperature row, its name and its count exist only for codes 1 and 2;
// - a per-item list that does not describe an item reads as "absent": no phase, no unknown,
//   no row; the item after the last is never read;
// - the draw rows of a liquid that has no draw list take no row.
//
// Here: the shape, the positions and what is read from them, and the counts. The walk itself has
// a file per stretch: layout_unknowns.cpp, layout_items.cpp (the rows in order; an item's rows),
// layout_specs.cpp (the rows after the items), layout_design.cpp (a design specification's
// entries) and layout_streams.cpp (outlets, open feeds' flashes, hydraulics).
#include "src/newton3p/layout.h"

#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/layout_tables.h"
#include "src/records/records.h"
#include "src/shared/hldvar.h"
#include "src/shared/column_shape.h"

namespace kdx::rd3 {
namespace {

// Fixes the positions of the layout from one walk of the unknowns.
class Placer : public Sink {
 public:
  Placer(Positions& p, Int base, Int nitem) : p_(p), next_(base + 1) { p_.start.assign(size_t(nitem + 2), 0); }
  void position(Int j) override { p_.start[size_t(j)] = next_; }
  void group(int w) override { p_.grp[w] = next_; }
  void var(const Item& e) override {
    if (e.kind == K::PA && p_.pafirst[size_t(e.a)] == 0) p_.pafirst[size_t(e.a)] = next_;
    if (e.kind == K::DEC_RFRC && p_.decfirst[size_t(e.a)] == 0) p_.decfirst[size_t(e.a)] = next_;
    if (e.kind == K::PSPEC && p_.pfirst == 0) p_.pfirst = next_;
    if (e.kind == K::PDROP_SEC && p_.pdsec == 0) p_.pdsec = next_;
    if (e.kind == K::HY && e.j >= 1 && size_t(e.j) < p_.hyfirst.size() && p_.hyfirst[size_t(e.j)] == 0)
      p_.hyfirst[size_t(e.j)] = next_;
    ++next_;
  }
  Int next() const { return next_; }

 private:
  Positions& p_;
  Int next_;
};

}  // namespace

Shape Shape::read() {
  const ColumnShape c = ColumnShape::read();
  Shape s;
  s.nc = c.nc;
  s.nstg = c.nstg;
  s.ndec = c.ndec;
  s.nsd = c.nsd;
  s.nitem = c.nitem;
  s.npa = c.npa;
  s.npawords = c.pawords;
  s.npareal = c.pareal;
  s.npitem = c.npitem;
  s.nin = c.nfeed;
  s.nout = c.nprod;
  s.nctot = c.nctot;
  s.nsolid = c.nsolid;
  s.nqin = c.nqin;
  s.nqout = c.nqout;
  s.ncl1 = c.ncliq;
  s.ncv = c.ncvap;
  s.cc = c.ktop;
  s.ncl2 = c.ncliq2;
  s.form = c.kform;
  s.fw = c.fw;
  s.kw = c.water;
  s.sv = c.eo;
  s.sf = c.fractions;
  s.ff = c.flashes;
  s.fr = c.feed_vary;
  s.dsin = c.simult;
  s.notot = !c.rigorous;
  s.tv = c.tv;
  s.effon = UU_KDXEFF.on(1);
  s.murphree = UU_KDXEFF.on(2);
  s.oneset = UU_KDXEFF.on(3);
  s.three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  s.tsr = c.tsr;
  s.subcool = c.subcool;
  s.special = KDXR_KDXRC8.on(kdxrc8::ZEROB);
  for (int w = 1; w <= 31; ++w) s.rea9[w] = c.rea9[w];
  for (int w = 1; w <= 15; ++w) s.r3x6[w] = c.r3x6[w];
  s.s1 = s.r3x6[1], s.dest = s.r3x6[2], s.s3 = s.r3x6[3], s.nsec = c.nsec;
  s.hyd = s.r3x6[15] >= 1;
  s.ndspec = c.nspec;
  s.nvary = c.nvary;
  s.ncomp = c.ncomp;
  s.offs_var = c.offs_var;
  s.offs_eqn = c.offs_eqn;
  s.ipk = KDXR_RDIPKD.i(1);
  const Int div = c.bottom;
  s.sump_stage = (div == 3 || div == 6) ? s.nstg - 2 : s.nstg - 1;
  s.bottom = div;
  s.derive();
  return s;
}

void Shape::derive() {
  pv[2] = variable(10);
  pv[3] = variable(11);
  pv[4] = variable(12) || variable(13);
  pv[5] = variable(16);
  pv[1] = (pv[2] || pv[3] || pv[4]) && !pv[5];
  pv[6] = pv[1] || pv[5];
  pv[7] = pv[2] || pv[5];
  const Int tot = form >= 2 ? 1 : 0;
  nb1 = ncl1 + tot;
  nbv = ncv + tot;
  nb2 = fw ? 1 : ncl2 + tot;
}

Layout::Layout(const Shape& sh, const Lists& ls) : sh_(sh), ls_(ls) { fix_positions(); }

void Layout::fix_positions() {
  pos_.pafirst.assign(size_t(std::max<Int>(sh_.npa, 0) + 1), 0);
  pos_.decfirst.assign(size_t(std::max<Int>(sh_.ndec, 0) + 1), 0);
  pos_.hyfirst.assign(size_t(std::max<Int>(sh_.nstg, 0) + 1), 0);
  // Whether the sump flow exists follows from the phase flags alone; where its pieces sit, from
  // the walk.
  place_rvf(false);
  Placer p(pos_, sh_.offs_var, sh_.nitem);
  variables(p);
  pos_.nvar = p.next() - 1 - sh_.offs_var;
  pos_.rvf_status = place_rvf(true);
  // Word 15 is where the rows find the stage or column pressure drop (word 22); with its own
  // pressure group it moves past the specification points.
  pos_.grp[15] = pos_.grp[22] + (sh_.variable(16) ? sh_.nsec + 1 : 0);
  if (sh_.sv && ls_.intv.size() > 0) {
    Int n = pos_.nvar, first = 0;
    HLDDIM(n, first, ls_.intv, nullptr, nullptr, nullptr, nullptr, ls_.realv);
    pos_.nhold = n - pos_.nvar;
    pos_.nvar = n;
  }
  for (Int j = 1; j <= sh_.nitem; ++j)
    if (code0(ls_.nef1, j) > 0 || code0(ls_.nef2, j) > 0) pos_.some_eff = true;
  // The item whose duty joins the condenser's in the total condenser duty: the decanter on the top
  // stage, else the subcooler of a subcooled reflux (never the bottom's thermosyphon reboiler).
  if (sh_.rea9[30] != 0) {
    if (!bit(ls_.nodec, 1)) pos_.tcond_item = sh_.nstg + 1;
    else if (sh_.subcool && sh_.npa > 0) pos_.tcond_item = sh_.nsd + sh_.npa;
  }
}

Int Layout::place_rvf(bool placed) {
  rvflow::Placing at;
  at.flow = [&](Int m, int liq) {
    if (!placed) return Int(1);
    if (liq == 1) return a1(m) + 1 + (sh_.form >= 2 ? sh_.ncl1 : 0);
    // Free water keeps one flow in liquid 2 and no total.
    return a2(m) + 1 + (sh_.form >= 2 && !sh_.fw ? sh_.ncl2 : 0);
  };
  at.frac = [&](Int m, int liq, Int e) {
    if (!placed) return Int(1);
    return liq == 1 ? D1(m) + e - ls_.dp1(m) : D2(m) + e - ls_.dp2(m);
  };
  // F sits right after the item blocks (start(NITEM + 1)).
  Int n = placed ? pos_.start[size_t(sh_.nitem + 1)] - 1 : 0;
  return rvflow::rvf_place(sh_.bottom, sh_.nstg, sh_.three, ls_.dp1, ls_.dp2, ls_.dd1, ls_.dd2, ls_.l1, ls_.l2, at, n,
                           pos_.rvf);
}

Int Layout::duty_code(Int j) const {
  // In stream-variable mode an item whose duty leaves as a heat stream carries both its duty
  // unknown and its energy balance.
  if (sh_.sv && bit(ls_.hbal, j)) return 2;
  return code(ls_.dc, j);
}

bool Layout::extent(Int j, Int t) const {
  switch (basis_phase(t)) {
    case 1: return L1(j);
    case 3: return V(j);
    case 2: return L2(j) && !sh_.fw;
    default: return L1(j) || !sh_.fw;
  }
}

bool Layout::pa_drawn(Int p) const {
  const Int item = sh_.nsd + p;
  if (sh_.npawords < 1 || p * sh_.npawords > ls_.parec.size()) return false;
  switch (ls_.parec(sh_.npawords * (p - 1) + 1)) {
    case 0: return L1(item) || L2(item);
    case 1: return V(item);
    case 2: return L1(item);
    case 3: return L2(item);
    default: return true;  // a phase code beyond these names no phase the item must hold
  }
}

bool Layout::energy_row(Int j) const {
  if (duty_code(j) <= 0) return false;
  if (j <= sh_.nsd) return true;
  if (!any_phase(j)) return false;
  const Int p = j - sh_.nsd;
  return code(ls_.pakind, p) != 1 || pa_drawn(p);
}

Int Layout::hykind(Int s) const { return code0(ls_.hykind, s); }

Int Layout::hy_col(Int s, int k) const {
  const Int f = s >= 1 && size_t(s) < pos_.hyfirst.size() ? pos_.hyfirst[size_t(s)] : 0;
  if (f == 0) return 0;
  Int nv = 0;
  if (code0(ls_.hyvflag, s) > 0)
    for (Int i = 1; i <= sh_.nc; ++i) nv += ls_.cls(i) >= 0 ? 1 : 0;
  return f + nv + k - 1;
}

Int Layout::hy_vtoc_col(Int s, Int k) const {
  const Int f = s >= 1 && size_t(s) < pos_.hyfirst.size() ? pos_.hyfirst[size_t(s)] : 0;
  if (f == 0 || !hy_own(s) || k < 1 || k > sh_.nc || ls_.cls(k) < 0) return 0;
  Int r = 0;
  for (Int i = 1; i <= k; ++i) r += ls_.cls(i) >= 0 ? 1 : 0;
  return f + r - 1;
}

Int Layout::hy_kind_col(Int s, Int item, Int p, Int q) const {
  const Int h = hykind(s), g = hy_col(s, 17);
  if (g == 0) return 0;
  Int c = g;
  if (h == 4) {
    if (item == HY_DRY) return c + 1;
    if (item == HY_HEAD) return c + 2;
    c += 2;
  }
  const Int np = code0(ls_.hypanel, s);
  if (h == 3 || h == 4) {
    if (item == HY_PANEL) return p >= 1 && p <= np && q >= 1 && q <= 6 ? c + 6 * (p - 1) + q : 0;
    c += 6 * std::max<Int>(np, 0);
  }
  const bool hld = (h == 2 || h == 5) && s <= ls_.hyreal.size() && given(ls_.hyreal(s));
  if (hld) {
    if (item == HY_HLD) return c + 1;
    ++c;
  }
  if (h == 2 && item == HY_FLD) return c + 1;
  if ((h == 5 || h == 6) && item == HY_DIAM) return c + 1;
  return 0;
}

// A rated packing's three parameters; a rated tray's first five, all seven with its dry drop and
// head; a sized packing's four, a sized tray's three (as the sizing library's derivative sets
// have them).
Int Layout::hy_params(Int s) const {
  const Int h = hykind(s);
  return h == 2 ? 3 : h == 3 ? 5 : h == 4 ? 7 : h == 5 ? 4 : h == 6 ? 3 : 0;
}

Int Layout::hy_param_col(Int s, Int m) const {
  const Int h = hykind(s), e = code0(ls_.hysec, s);
  const int f = h == 2 ? 1 : (h == 3 || h == 4) ? 2 : h == 5 ? 3 : h == 6 ? 4 : 0;
  if (f == 0 || e < 1 || m < 1 || m > walk::kFam[f].params || ls_.intv.size() == 0) return 0;
  const Int cnt = KDXR_RDTPSR.i(walk::kFam[f].count);
  if (e > cnt) return 0;
  const auto flagged = [&](Int i) { return ls_.intv(ls_.intv(walk::kFam[f].flag) + i - 1) == 1; };
  if (!flagged(e)) return 0;
  Int c = pos_.grp[walk::kFam[f].group];
  for (Int i = 1; i < e; ++i) c += flagged(i) ? walk::kFam[f].params : 0;
  return c + m - 1;
}

Int Layout::hy_inflow(Int s) const {
  if (s < 1 || s + 1 > ls_.ipv.size()) return 0;
  for (Int t = ls_.ipv(s); t < ls_.ipv(s + 1); ++t)
    if (ls_.isv(t) == s + 1) return t;
  return 0;
}

Int Layout::flash_first(Int f) const {
  const Int nsv = sh_.sf ? sh_.nc + 5 : sh_.nctot + 3;
  Int c = sh_.offs_var + sh_.nin * nsv + sh_.nqin + sh_.nout * nsv + sh_.nqout;
  for (Int g = 1; g < f; ++g)
    if (bit(ls_.fl, g)) c += 2 * (bit(ls_.sg, g) ? 1 : sh_.nc) + 5 + (sh_.fw ? 1 : 0);
  return c;
}

Int Layout::pressure_stage(Int j) const {
  if (j >= 1 && j <= sh_.nstg) return j;
  if (j > sh_.nstg && j <= sh_.nsd) {
    // The k-th decanter hangs on the k-th stage that carries one.
    for (Int s = 1, k = 0; s <= sh_.nstg; ++s)
      if (!bit(ls_.nodec, s) && ++k == j - sh_.nstg) return s;
    return 0;
  }
  const Int g = code(ls_.padraw, j - sh_.nsd);
  return g >= 1 && g <= sh_.nstg ? g : 0;
}

bool Layout::ds_unknown(Int k) const {
  if (!sh_.dsin || code(ls_.dsact, k) != 1 || !walk::ds_type_with_row(code(ls_.dstype, k))) return false;
  const Int c = code(ls_.dscode, k);
  return c == -1 || c == 2;
}

bool user_reaction_data(Int handle) {
  const Int at = DMS_LOCATI(&handle);
  if (at <= 0) return false;
  const Int names = at + DMS_PLEX[at + 4 - 1].i;
  return DMS_PLEX[names + 2 - 1].i != DMS_GLOBAL.i(9) || DMS_PLEX[names + 3 - 1].i != DMS_GLOBAL.i(10);
}

bool Layout::user_set(Int r) const {
  if (r < 1 || r > ls_.rxptr.size() || 7 * r > ls_.rxa.size()) return false;
  const Int o = 7 * (r - 1);
  // A set without rate-controlled reactions counts as built-in.
  return ls_.rxa(o + 3) + ls_.rxa(o + 4) + ls_.rxa(o + 5) + ls_.rxa(o + 6) > 0 && user_reaction_data(ls_.rxptr(r));
}

void Layout::holdup_cols(Int j, Int& hv, Int& hl) const {
  hv = hl = 0;
  const Int r = code0(ls_.rxset, j);
  if (!sh_.sv || ls_.intv.size() == 0 || r <= 0 || 7 * r > ls_.rxa.size()) return;
  const auto a = [&](int w) { return ls_.rxa(7 * (r - 1) + w); };
  const Int rk = a(3) + a(4) + a(5) + a(6);
  if (rk <= 0) return;
  // A user set's reactions may read either hold-up; the built-in power law the vapour's for its
  // vapour reactions and the liquid's for the others.
  const bool user = user_set(r);
  HLDCNT(j, pos_.grp[31], ls_.intv, nullptr, nullptr, nullptr, nullptr, user ? rk : a(3), user ? rk : rk - a(3), hv, hl,
         ls_.realv);
}

Int Layout::nvary_rows(Int k, Int* stage) const {
  if (code(ls_.mvact, k) != 1) return 0;
  const Int t = code(ls_.mvtype, k);
  if (t != 18 && t != 19) return 0;
  const Int idx = code(ls_.mvidx, k);
  const Int i = code(ls_.stagemap, idx);
  if (i < 1 || i > sh_.nitem) return 0;
  if (stage) *stage = i;
  const Int n = t == 18 ? (L1(i) ? nd1(i) : 0) : (L2(i) ? nd2(i) : 0);
  return n > 2 ? n - 1 : 0;
}

Int Layout::drawn_first_free(Int j) const {
  if (nd1(j) < 1 || nd2(j) < 1) return 0;
  return (!given(ls_.df1(ls_.dp1(j))) && !given(ls_.df2(ls_.dp2(j)))) ? 1 : 0;
}

Int Layout::TEMP(Int j) const {
  return pos_.start[size_t(j + 1)] - 1 - R(j) - ntail(j) - (L1(j) ? nd1(j) : 0) - (L2(j) ? nd2(j) : 0) -
         (V(j) ? ndv(j) : 0) - (sh_.pv[5] ? 1 : 0) - (TV(j) ? 1 : 0);
}

Int Layout::ffac_col(Int f) const {
  const Int q = holder(f), nffq = code0(ls_.nff, q);
  Int r = 1;
  if (nffq >= 2) {
    r = 0;
    for (Int u = 1; u <= f; ++u)
      if (ls_.ffac(u) < 0 && holder(u) == q) ++r;
  }
  return pos_.start[size_t(q + 1)] - R(q) - nffq - 1 + r;
}

Int Layout::rank1(Int k) const {
  Int r = 0;
  for (Int u = 1; u <= k; ++u) r += ls_.cls(u) < 1 ? 1 : 0;
  return r;
}
Int Layout::rank2(Int k) const {
  Int r = 0;
  for (Int u = 1; u <= k; ++u) r += (ls_.cls(u) < 1 && (!sh_.fw || u == sh_.kw)) ? 1 : 0;
  return r;
}
Int Layout::rankv(Int k) const {
  Int r = 0;
  for (Int u = 1; u <= k; ++u) r += ls_.cls(u) >= 0 ? 1 : 0;
  return r;
}

namespace {
class Counter : public Sink {
 public:
  Counts c;
  void var(const Item&) override { ++c.nvar; }
  void eqn(const Item&) override { ++c.neqn; }
  bool wants_entries() const override { return true; }
  void entry(Int) override { ++c.nnz; }
  void unbuilt(const char* what) override {
    if (c.unbuilt.empty()) c.unbuilt = what;
  }
};
}  // namespace

Counts count(const Layout& lay) {
  Counter k;
  lay.variables(k);
  lay.equations(k);
  k.c.nvar += lay.positions().nhold;
  return k.c;
}

}  // namespace kdx::rd3
