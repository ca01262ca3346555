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
#include "src/newton3p/layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/hldvar.h"
#include "src/shared/column_shape.h"

namespace kdx::rd3 {
namespace {

bool bit0(Int v) { return (v & 1) != 0; }

// Column specifications in row order: KDXR_RDREA9 code word, KDXR_RDR3X6 count word,
// KDXR_RDEXT2 group word.
struct SpecRow { int code, count, group; };
constexpr SpecRow kSpec[9] = {{0, 0, 0}, {1, 6, 1}, {2, 7, 2}, {3, 8, 3}, {4, 9, 4}, {5, 10, 5}, {6, 11, 6},
                              {28, 14, 23}, {29, 14, 24}};

// Section families: count word of KDXR_RDTPSR, INTV words of the flag and number lists,
// parameters, KDXR_RDEXT2 group word.
struct Family { int count, flag, number, params, group; };
constexpr Family kFam[5] = {{0, 0, 0, 0, 0}, {17, 516, 494, 3, 26}, {21, 639, 614, 7, 25}, {16, 483, 459, 4, 29},
                            {20, 599, 588, 3, 28}};

bool ds_type_with_row(Int t) { return (t >= 1 && t <= 8) || (t >= 18 && t <= 29); }

// Emits rows and entries into a sink; entries only when the sink wants them.
struct Emit {
  Sink& out;
  bool on;
  explicit Emit(Sink& s) : out(s), on(s.wants_entries()) {}
  void row(const Item& e) { out.eqn(e); }
  void operator()(Int col) { if (on) out.entry(col); }
  void run(Int from, Int n) { for (Int k = 1; k <= n && on; ++k) out.entry(from + k); }
};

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
  if (f == 0 || e < 1 || m < 1 || m > kFam[f].params || ls_.intv.size() == 0) return 0;
  const Int cnt = KDXR_RDTPSR.i(kFam[f].count);
  if (e > cnt) return 0;
  const auto flagged = [&](Int i) { return ls_.intv(ls_.intv(kFam[f].flag) + i - 1) == 1; };
  if (!flagged(e)) return 0;
  Int c = pos_.grp[kFam[f].group];
  for (Int i = 1; i < e; ++i) c += flagged(i) ? kFam[f].params : 0;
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
  if (!sh_.dsin || code(ls_.dsact, k) != 1 || !ds_type_with_row(code(ls_.dstype, k))) return false;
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

// ---- unknowns -------------------------------------------------------------------------------

void Layout::variables(Sink& out) const {
  if (sh_.sv) stream_vars(out);
  for (Int j = 1; j <= sh_.nitem; ++j) {
    out.position(j);
    item_vars(out, j);
  }
  out.position(sh_.nitem + 1);
  if (pos_.rvf.exists()) out.var({K::NETLF});
  column_vars(out);
  hydraulic_vars(out);
  out.group(31);
  out.holdups();
}

void Layout::stream_vars(Sink& out) const {
  const Int nsv = sh_.sf ? sh_.nc + 5 : sh_.nctot + 3;
  for (Int f = 1; f <= sh_.nin; ++f)
    for (Int k = 1; k <= nsv; ++k) out.var({K::STRIN, 0, f, k});
  for (Int h = 1; h <= sh_.nqin; ++h) out.var({K::HEATIN, 0, h, 1});
  for (Int p = 1; p <= sh_.nout; ++p)
    for (Int k = 1; k <= nsv; ++k) out.var({K::STROUT, 0, p, k});
  for (Int h = 1; h <= sh_.nqout; ++h) out.var({K::HEATOUT, 0, h, 1});
  if (!sh_.ff) return;
  for (Int f = 1; f <= sh_.nin; ++f) {
    if (!bit(ls_.fl, f)) continue;
    const Int g = bit(ls_.sg, f) ? 1 : sh_.nc;
    const Int n = 2 * g + 5 + (sh_.fw ? 1 : 0);
    for (Int k = 1; k <= n; ++k) out.var({K::FLASH, 0, f, k, g});
  }
}

void Layout::item_vars(Sink& out, Int j) const {
  if (L1(j)) {
    for (Int k = 1; k <= sh_.nc; ++k)
      if (ls_.cls(k) < 1) out.var({K::CLQ1, j, k});
    if (sh_.form >= 2) out.var({K::TLQ1, j});
  }
  if (L2(j)) {
    for (Int k = 1; k <= sh_.nc; ++k)
      if (ls_.cls(k) < 1 && (!sh_.fw || k == sh_.kw)) out.var({K::CLQ2, j, k});
    if (sh_.form >= 2 && !sh_.fw) out.var({K::TLQ2, j});
  }
  if (V(j)) {
    for (Int k = 1; k <= sh_.nc; ++k)
      if (ls_.cls(k) >= 0) out.var({K::CVAP, j, k});
    if (sh_.form >= 2) out.var({K::TVAP, j});
  }
  if (S(j))
    for (Int m = 1; m <= sh_.nsolid; ++m) out.var({K::CSLD, j, m});
  if (const Int r = code0(ls_.rxset, j); r > 0) {
    const Int a = ls_.rxa(7 * (r - 1) + 1), b = ls_.rxa(7 * (r - 1) + 2), f = ls_.rxb(7 * (r - 1) + 1);
    for (Int k = 1; k <= a; ++k)
      if (extent(j, ls_.rxtype(f + k - 1))) out.var({K::REXT, j, f + k - 1});
    if (S(j))
      for (Int k = a + 1; k <= a + b; ++k) out.var({K::REXT, j, f + k - 1});
  }
  out.var({K::TEMP, j});
  if (TV(j)) out.var({K::TEMPV, j});
  if (sh_.pv[5]) out.var({K::PRES, j});
  if (L1(j))
    for (Int k = 1; k <= nd1(j); ++k) out.var({K::LSD1, j, k});
  if (L2(j))
    for (Int k = 1; k <= nd2(j); ++k) out.var({K::LSD2, j, k});
  if (V(j))
    for (Int k = 1; k <= ndv(j); ++k) out.var({K::VSDR, j, k});
  for (Int k = 1; k <= code0(ls_.nef1, j); ++k) out.var({K::EFF1, j, k});
  for (Int k = 1; k <= code0(ls_.nef2, j); ++k) out.var({K::EFF2, j, k});
  for (Int k = 1; k <= code0(ls_.nff, j); ++k) out.var({K::FFAC, j, k});
  if (j == 1 && sh_.variable(7)) out.var({K::RDV, j});
}

void Layout::column_vars(Sink& out) const {
  const auto unk = [](Int c) { return c == -1 || c == 2; };
  out.group(8);
  if (sh_.variable(8))
    for (Int k = 1; k <= sh_.nstg; ++k) out.var({K::LIQ_FLOW, k});
  out.group(9);
  if (sh_.variable(9))
    for (Int k = 1; k <= sh_.nstg; ++k) out.var({K::VAP_FLOW, k});
  const struct { int w; const IVec* c; K k; } side[4] = {
      {19, &ls_.c1, K::LIQ1_SDFLW}, {20, &ls_.c2, K::LIQ2_SDFLW}, {10, &ls_.ct, K::LIQ_SDFLOW}, {11, &ls_.cv, K::VAP_SDFLOW}};
  // A product-flow unknown for every item the code list describes, so the rows of any item find
  // their own.
  for (const auto& sd : side) {
    out.group(sd.w);
    for (Int k = 1; k <= std::min(sh_.nitem, sd.c->size()); ++k)
      if (unk(code(*sd.c, k))) out.var({sd.k, k});
  }
  out.group(12);
  for (Int j = 1; j <= sh_.nitem; ++j)
    if (unk(duty_code(j))) out.var({K::DUTY, j});
  for (int r = 1; r <= 8; ++r) {
    out.group(kSpec[r].group);
    if (sh_.variable(kSpec[r].code))
      for (Int i = 1; i <= sh_.r3x6[kSpec[r].count]; ++i) out.var({K::SPEC, 0, r, i});
  }
  out.group(18);
  if (sh_.variable(18)) out.var({K::PCOND_TEMP});
  out.group(13);
  if (sh_.variable(10)) out.var({K::PRESSURE_1});
  out.group(14);
  if (sh_.variable(11)) out.var({K::PDROP_COND});
  out.group(22);
  if (sh_.pv[4]) out.var({K::PDROP_SC});
  if (sh_.variable(16)) {
    for (Int p = 0; p <= sh_.nsec; ++p) out.var({K::PSPEC, 0, p == 0 ? 1 : code(ls_.pend, p)});
    for (Int m = 1; m <= sh_.nsec; ++m) out.var({K::PDROP_SEC, 0, m == 1 ? 1 : code(ls_.pend, m - 1), code(ls_.pend, m)});
    Int dn = 0;
    for (Int s = 1; s <= sh_.nstg && dn < sh_.ndec; ++s)
      if (!bit(ls_.nodec, s)) out.var({K::PDROP_DEC, 0, s, ++dn});
    for (; dn < sh_.ndec;) out.var({K::PDROP_DEC, 0, 0, ++dn});
    for (Int p = 1; p <= sh_.nitem - sh_.nsd; ++p) out.var({K::PDROP_PA, 0, code(ls_.padraw, p), p});
  }
  out.group(30);
  if (sh_.rea9[30] != 0) out.var({K::TCOND_HDUTY});
  out.group(21);
  if (sh_.variable(17))
    for (Int f = 1; f <= sh_.nin; ++f) out.var({K::PRDROP, 0, f});
  for (Int p = 1; p <= sh_.npa; ++p)
    for (int w = 3; w <= 6; ++w)
      if (sh_.npawords >= w && p * sh_.npawords <= ls_.parec.size() && unk(ls_.parec(sh_.npawords * (p - 1) + w)))
        out.var({K::PA, 0, p, w});
  if (sh_.sv)
    for (Int d = 1; d <= sh_.ndec; ++d) {
      const Int j = sh_.nstg + d;
      if (nd1(j) >= 2 && given(ls_.df1(ls_.dp1(j) + 1))) out.var({K::DEC_RFRC, j, d, 1});
      if (nd2(j) >= 2 && given(ls_.df2(ls_.dp2(j) + 1))) out.var({K::DEC_RFRC, j, d, 2});
    }
  out.group(16);
  for (Int k = 1; k <= sh_.ndspec; ++k)
    if (ds_unknown(k)) out.var({K::DSVAR, 0, k});
}

void Layout::hydraulic_vars(Sink& out) const {
  out.group(26);
  const bool on = sh_.hyd && sh_.sv;
  const int order[4] = {1, 2, 3, 4};
  const int word_after[4] = {25, 29, 28, 27};
  for (int n = 0; n < 4; ++n) {
    const int f = order[n];
    if (on && ls_.intv.size() > 0) {
      const Int cnt = KDXR_RDTPSR.i(kFam[f].count);
      for (Int i = 1; i <= cnt; ++i) {
        if (ls_.intv(ls_.intv(kFam[f].flag) + i - 1) != 1) continue;
        const Int sec = ls_.intv(ls_.intv(kFam[f].number) + i - 1);
        for (int q = 1; q <= kFam[f].params; ++q) out.var({K::SEC, 0, f, sec, q});
      }
    }
    out.group(word_after[n]);
  }
  if (!on) return;
  for (Int s = 1; s <= sh_.nstg; ++s) {
    const Int h = hykind(s);
    if (h <= 1) continue;
    if (code0(ls_.hyvflag, s) > 0)
      for (Int k = 1; k <= sh_.nc; ++k)
        if (ls_.cls(k) >= 0) out.var({K::HY, s, HY_VTOC, k});
    for (Int q = 1; q <= 8; ++q) out.var({K::HY, s, HY_VTO, q});
    for (Int q = 1; q <= 8; ++q) out.var({K::HY, s, HY_L, q});
    out.var({K::HY, s, HY_PRDROP});
    if (h == 4) out.var({K::HY, s, HY_DRY}), out.var({K::HY, s, HY_HEAD});
    if (h == 3 || h == 4)
      for (Int p = 1; p <= code0(ls_.hypanel, s); ++p)
        for (Int q = 1; q <= 6; ++q) out.var({K::HY, s, HY_PANEL, p, q});
    const bool hld = s <= ls_.hyreal.size() && given(ls_.hyreal(s));
    if ((h == 2 || h == 5) && hld) out.var({K::HY, s, HY_HLD});
    if (h == 2) out.var({K::HY, s, HY_FLD});
    if (h == 5 || h == 6) out.var({K::HY, s, HY_DIAM});
  }
}

// ---- equation rows --------------------------------------------------------------------------

namespace {

// The rows of one item, with the item's reaction description.
class ItemRows {
 public:
  ItemRows(const Layout& lay, Emit& e, Int j) : L(lay), sh(lay.shape()), ls(lay.lists()), p(lay.positions()), E(e), j(j) {
    if (const Int r = j <= ls.rxset.size() ? ls.rxset(j) : 0; r > 0) {
      for (int w = 1; w <= 7; ++w) A[w] = ls.rxa(7 * (r - 1) + w), B[w] = ls.rxb(7 * (r - 1) + w);
      const Int rk = A[3] + A[4] + A[5] + A[6];
      const bool user = L.user_set(r);
      cpl = user ? rk > 0 : (A[4] != 0 || A[5] != 0 || A[6] != 0);
      cpv = user ? rk > 0 : A[3] != 0;
      RK = rk;
    }
    rmix = sh.ipk;
  }
  void run();

 private:
  const Layout& L;
  const Shape& sh;
  const Lists& ls;
  const Positions& p;
  Emit& E;
  Int j;
  Int A[8] = {}, B[8] = {}, RK = 0, rmix = 0;
  bool cpl = false, cpv = false;

  bool special(Int i) const { return sh.special && i == sh.s3; }
  bool participant(Int k) const {
    for (Int q = 0; q < A[7]; ++q)
      if (ls.rxpart(B[7] + q) == k) return true;
    return false;
  }
  Int lsd1(Int s, Int g) const { return L.D1(s) + g - ls.dp1(s); }
  Int lsd2(Int s, Int g) const { return L.D2(s) + g - ls.dp2(s); }
  Int vsdr(Int s, Int g) const { return L.DV(s) + g - ls.dpv(s); }
  void word1_pressure();
  void pv_pressure();
  void column_pressure(bool item_tests);
  bool receives_solids() const;
  void cmbal();
  void tmbal();
  void phseq();
  void vle(bool liquid2);
  void lle();
  void tempv();
  void reactions();  // with salts(): the rows RD3EQR evaluates
  void salts();
  void energy();
  void rdv();
  void products_and_draws();
  void efficiency(Int i, bool liquid2);
  // The feeds whose vapour enters this item in the stream-variable form (none where the item takes
  // no feeds).
  std::vector<Int> vapour_feeds() const;
  void murphree_feeds(Int i);
  void feed_entries(Int i);
};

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

// Specification rows after the items.
class SpecRows {
 public:
  SpecRows(const Layout& lay, Emit& e) : L(lay), sh(lay.shape()), ls(lay.lists()), p(lay.positions()), E(e) {}
  void run();

 private:
  const Layout& L;
  const Shape& sh;
  const Lists& ls;
  const Positions& p;
  Emit& E;
  Int lsd1(Int s, Int r) const { return L.D1(s) + r - 1; }
  Int lsd2(Int s, Int r) const { return L.D2(s) + r - 1; }
  Int vsdr(Int s, Int r) const { return L.DV(s) + r - 1; }
  struct Sel {
    bool l1 = false, l2 = false, v = false;
  };
  void column_spec_entries(int r);
  void column_specs();
  void decanters();
  void pumparounds();
  void design();
  void design_entries(Int a, Int t);
  bool draws_crystals(Int a, Int i) const;
  Int m(const IVec& v, Int a, Int k) const;
  Sel sel(Int q, Int ph) const;
  void runs(Int q, Sel s);
  void draws(Int q, Sel s, Int r);
  Int fw_phase(Int ph, Int ref) const;
  Int item_of(Int ref, Int ph) const;
  Int end_rank(Int q, Int ph) const;
  void stream_cols(Int s, Int comp);
  void stream_flow(Int s);
  void vary();
  void stream_groups();  // the rows RD3HYD evaluates
  void outlet(Int o);
  void duty(Int j);
  void pressure_cols(Int j);
  void pair_pressure_cols(Int a, Int b);
  void flash_entries(Int f, Int k, Int g);
  bool hydraulics_built(Int s);
  void vapour_part_entries(Int f, Int i);
  std::vector<Int> vapour_parts(Int s) const;
  void hydraulic_component_entries(Int s, Int k);
  void hydraulic_vapour_entries(Int s, Int q);
  void hydraulic_liquid_entries(Int s, Int q);
  void hydraulic_result_entries(Int s, bool holdup, Int own);
};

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

// Whether a located draw of either value of property specification a on item i takes the item's
// crystals: both liquids, or the liquid that holds the salt.
bool SpecRows::draws_crystals(Int a, Int i) const {
  const bool sl1 = i <= ls.sl1.size() && bit0(ls.sl1(i));
  const auto takes = [&](Int r, Int pk) {
    const Int ph = fw_phase(pk, r);
    return item_of(r, ph) == i && (ph == 0 || (ph == 2 && sl1) || (ph == 3 && !sl1));
  };
  for (Int k = 1; k <= m(ls.dsl1, a, 1); ++k)
    if (takes(m(ls.dsl1, a, 2 * k + 1), m(ls.dsl1, a, 2 * k + 2))) return true;
  for (Int k = 1; k <= m(ls.dsl2, a, 1); ++k)
    if (takes(m(ls.dsl2, a, 3 * k + 1), m(ls.dsl2, a, 3 * k + 2))) return true;
  return false;
}

// The entries of design specification a of type t, by family.
void SpecRows::design_entries(Int a, Int t) {
  const Int ref = L.code(ls.dsref, a), n1 = m(ls.dsl1, a, 1), n2 = m(ls.dsl2, a, 1);
  const bool noref = ref == ls.imiss;
  if (t == 2 || t == 20 || t == 21 || t == 27) {
    for (Int i = 1; i <= sh.nitem; ++i) {
      // Every stream the recovery draws from item i, whatever its phase: the residual sums them all.
      Sel s;
      for (Int k = 1; k <= n1; ++k) {
        const Int r = m(ls.dsl1, a, 2 * k + 1), ph = fw_phase(m(ls.dsl1, a, 2 * k + 2), r);
        if (item_of(r, ph) != i) continue;
        const Sel t = sel(i, ph);
        s.l1 = s.l1 || t.l1, s.l2 = s.l2 || t.l2, s.v = s.v || t.v;
      }
      runs(i, s), draws(i, s, 1);
      // And every named feed whose flow factor is an unknown and which enters item i.
      if (sh.fr && !(i <= ls.noin.size() && bit0(ls.noin(i))))
        for (Int f = 1; f <= sh.nin; ++f) {
          if (ls.ffac(f) >= 0 || L.holder(f) != i) continue;
          bool named = false;
          for (Int k = 1; k <= n2 && !named; ++k) named = m(ls.dsl2, a, 3 * k + 1) == f;
          if (named) E(L.ffac_col(f));
        }
    }
    if (sh.sv)
      for (Int k = 1; k <= n2 && n2 != ls.imiss; ++k) {
        const Int s = m(ls.dsl2, a, 3 * k + 1), ncs = m(ls.dscomps, a, 1);
        if (ncs == ls.imiss)
          for (Int i = 1; i <= sh.nc; ++i) stream_cols(s, i);
        else
          for (Int cc = 1; cc <= ncs; ++cc) stream_cols(s, m(ls.dscomps, a, 1 + cc));
        stream_flow(s);
      }
    return;
  }
  if (t == 3 || t == 22 || t == 23 || t == 28) {
    if (noref) {
      for (Int k = 1; k <= n1; ++k) {
        const Int r = m(ls.dsl1, a, 2 * k + 1), ph = fw_phase(m(ls.dsl1, a, 2 * k + 2), r), q = item_of(r, ph);
        const Sel s = sel(q, ph);
        if (q < 1 || q > sh.nitem) continue;
        runs(q, s);
        const bool sl1 = q <= ls.sl1.size() && bit0(ls.sl1(q));
        if (L.S(q) && ((m(ls.dscomps, a, 1) == ls.imiss && ph == 0) || (ph == 2 && sl1) || (ph == 3 && !sl1)))
          E.run(L.aS(q), sh.nsolid);
        draws(q, s, 1);
      }
      return;
    }
    const Int ph = fw_phase(L.code(ls.dspc, a), ref);
    const Int q = (ph == 1 || n1 == -1 || n1 > 0) ? ref : L.liquid_item(ref);
    const Int rank = (n1 == 0 || n1 == -3) ? end_rank(q, ph) : 1;
    const Sel s = sel(q, ph);
    runs(q, s), draws(q, s, rank);
    return;
  }
  if (t == 4 || t == 24 || t == 25 || t == 29) {
    const Int pc = L.code(ls.dspc, a), ph = fw_phase(pc, ref), q = pc == 1 ? ref : L.liquid_item(ref);
    const Sel s = sel(q, ph);
    runs(q, s), draws(q, s, end_rank(q, ph));
    // A denominator run the numerator already holds on the same item is not written twice.
    const auto less = [&](Int q2, Sel s2) {
      if (q2 == q) s2.l1 = s2.l1 && !s.l1, s2.l2 = s2.l2 && !s.l2, s2.v = s2.v && !s.v;
      return s2;
    };
    const Int kind = m(ls.dsl2, a, 2);
    if (kind == 2) {
      for (Int k = 1; k <= n2; ++k) {
        const Int r2 = m(ls.dsl2, a, 3 * k + 1), p2 = fw_phase(m(ls.dsl2, a, 3 * k + 2), r2), q2 = item_of(r2, p2);
        if (q2 == q && p2 == ph) continue;
        // Base streams are side draws, as the residual takes them: their first draw.
        const Sel s2 = less(q2, sel(q2, p2));
        runs(q2, s2), draws(q2, s2, 1);
      }
    } else if (kind == 3) {
      if (sh.fr)
        for (Int k = 1; k <= n2; ++k) {
          const Int f = m(ls.dsl2, a, 3 * k + 1);
          if (f >= 1 && f <= sh.nin && ls.ffac(f) < 0) E(L.ffac_col(f));
        }
      if (sh.sv)
        for (Int k = 1; k <= n2 && n2 != ls.imiss; ++k) {
          const Int f = m(ls.dsl2, a, 3 * k + 1), ncs = m(ls.dsl2, a, 3);
          if (ncs == ls.imiss)
            for (Int i = 1; i <= sh.nc; ++i) stream_cols(f, i);
          else
            for (Int cc = 1; cc <= ncs; ++cc) stream_cols(f, m(ls.dsl2, a, 3 * cc + 3));
          stream_flow(f);
        }
    } else {
      const Int pc2 = L.code(ls.dspc2, a), p2 = fw_phase(pc2, n2), q2 = pc2 == 1 ? n2 : L.liquid_item(n2);
      if (!(q2 == q && p2 == ph)) {
        const Sel s2 = less(q2, sel(q2, p2));
        runs(q2, s2), draws(q2, s2, end_rank(q2, p2));
      }
    }
    return;
  }
  if (t == 5) {
    if (ref >= 1 && ref <= sh.nitem) E(L.TEMP(ref));
    return;
  }
  if (t >= 6 && t <= 8) {
    Int last = 0;
    for (Int i = 1; i <= sh.nitem; ++i) {
      Int count = 0;
      bool found = false;
      for (Int k = 1; k <= n1 && !found; ++k) {
        const Int r = m(ls.dsl1, a, 2 * k + 1), pk = m(ls.dsl1, a, 2 * k + 2);
        if (item_of(r, pk) == i) found = true, count = n1;
      }
      for (Int k = 1; k <= n2 && !found; ++k) {
        const Int r = m(ls.dsl2, a, 3 * k + 1), pk = m(ls.dsl2, a, 3 * k + 2);
        if (item_of(r, pk) == i) found = true, count = n2;
      }
      // A value without a location list is the item's own: the first value's item is the
      // specification's reference item.
      if (!found && n1 < 1 && i == ref) found = true, count = n1;
      if (!found && n2 < 1 && i == -n2) found = true, count = n2;
      if (!found || !L.any_phase(i)) continue;
      last = i;
      if (L.L1(i)) E.run(L.a1(i), sh.ncl1);
      if (L.L2(i)) E.run(L.a2(i), sh.ncl2);
      if (L.V(i)) E.run(L.aV(i), sh.ncv);
      if (L.S(i) && count > 0 && draws_crystals(a, i)) E.run(L.aS(i), sh.nsolid);
      E(L.TEMP(i));
      if (L.L1(i) && L.nd1(i) >= 1) E(lsd1(i, 1));
      if (L.L2(i) && L.nd2(i) >= 1) E(lsd2(i, 1));
      if (L.V(i) && L.ndv(i) >= 1) E(vsdr(i, 1));
      // Each item's value moves with that item's own pressure.
      if (sh.pv[6] && sh.pv[5]) E(L.PRESc(i));
    }
    if (sh.pv[6] && !sh.pv[5] && last > 0) {
      if (sh.pv[2]) E(p.grp[13]);
      if (sh.ipk != 1) {
        if (last > 1 && sh.pv[3]) E(p.grp[14]);
        if (last > 2 && sh.pv[4]) E(p.grp[15]);
      } else if (last > 1 && sh.pv[4]) {
        E(p.grp[15]);
      }
    }
    return;
  }
  // Fractions and purities: types 1, 18, 19, 26.
  Int r = ref, ph = L.code(ls.dspc, a), q = 0, rank = 1;
  if (noref) {
    // A stream's liquid is its stage's liquid item, as in the other stream specifications.
    r = m(ls.dsl1, a, 1), ph = m(ls.dsl1, a, 2), q = item_of(r, ph);
  } else {
    const Int d = -n1;
    q = (ph == 1 || d < 2) ? r : L.liquid_item(r);
    rank = d == 3 ? 2 : 1;
  }
  ph = fw_phase(ph, r);
  const Sel s = sel(q, ph);
  runs(q, s), draws(q, s, rank);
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

}  // namespace

void Layout::equations(Sink& out) const {
  Emit e(out);
  for (Int j = 1; j <= sh_.nitem; ++j) {
    out.position(j);
    ItemRows(*this, e, j).run();
  }
  out.position(sh_.nitem + 1);
  SpecRows(*this, e).run();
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
