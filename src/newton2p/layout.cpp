// The one walk over the layout of the two-phase Newton system: unknowns and equation rows in the
// order every service uses, with the structural nonzeros of each equation block.
//
// Where the services used to disagree on a count, the walk settles it once:
// - the hydraulic unknowns (section parameters and stage hydraulic quantities) belong to the
//   system only in equation-oriented stream mode, together with their equations;
// - a stage or column pressure drop is one unknown even when both switches are on (the stage
//   drop takes the name);
// - a design specification has a manipulated unknown only when it can have an equation (it is in
//   the system, of a type that has an equation, and the system takes design specifications);
// - a product's relations are one per stream unknown; a feed flash in the short form holds the
//   free-water component's fractions only; a hydraulic code above 6 has no hydraulic block;
// - the pressure relations are the rows the pressure sections define.
#include "src/newton2p/layout.h"

#include <algorithm>
#include <cstdlib>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include <optional>
#include <vector>

#include "src/newton2p/nonzeros.h"
#include "src/records/records.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/words.h"
#include "src/shared/column_shape.h"

namespace kdx::cmb {

bool variable(Int w) {
  const Int v = KDXR_RDREA9.i(w);
  return v == -1 || v == 2;
}

bool subcooling_duty_unknown() { return variable(15) && UU_KDXRC1.i(uurc1::SUBCOOL) >= 1; }

Int feed_home(const Lists& ls, Int f) { return ls.fs1(f) != 0 ? ls.fs1(f) : ls.fs2(f); }

Int recovery_factor_feed(const Shape& sh, const Lists& ls, Int k, Int j) {
  if (!sh.ffac || (ls.excl(j) & 1) != 0) return 0;
  const Int nd = sh.ndspec, count = ls.dstab2(k);
  for (Int f = 1; f <= sh.nfeed; ++f) {
    if (ls.ffcode(f) >= 0 || feed_home(ls, f) != j) continue;
    for (Int u = 1; u <= count; ++u)
      if (ls.dstab2(k + nd * (3 * u)) == f) return f;
  }
  return 0;
}

namespace {
bool eqn_on(Int w) { return KDXR_RDREA9.i(w) >= 1; }
bool bit0(Int v) { return (v & 1) != 0; }

// Column specification rows: status word of KDXR_RDREA9, count word of KDXR_RDR3X6, group word.
struct SpecRow { int status, count, group; };
constexpr SpecRow kSpec[8] = {{1, 6, 1}, {2, 7, 2}, {3, 8, 3}, {4, 9, 4}, {5, 10, 5}, {6, 11, 6}, {28, 14, 23}, {29, 14, 24}};

// Section families in their order: count word of KDXR_RDTPSR, flag-list word and number-list
// word of INTV, parameters, group word of KDXR_RDEXT2.
struct Family { int count, flag, number, params, group; };
constexpr Family kFam[5] = {{0, 0, 0, 0, 0}, {17, 516, 494, 3, 26}, {21, 639, 614, 7, 25}, {16, 483, 459, 4, 29}, {20, 599, 588, 3, 28}};
}  // namespace

Shape Shape::read() {
  const ColumnShape c = ColumnShape::read();
  Shape s;
  s.nc = c.nc;
  s.nstg = c.nstg;
  s.nctot = c.nctot;
  s.nsolid = c.nsolid;
  s.ncliq = c.ncliq;
  s.ncvap = c.ncvap;
  s.ktop = c.ktop;
  s.kform = c.kform;
  s.nfeed = c.nfeed;
  s.nprod = c.nprod;
  s.nqin = c.nqin;
  s.nqout = c.nqout;
  s.ndspec = c.nspec;
  s.nsec = c.nsec;
  s.ncomp = c.ncomp;
  s.eo = c.eo;
  s.frac = c.fractions;
  s.flashes = c.flashes;
  s.dsin = c.simult;
  s.ffac = c.feed_vary;
  s.fw = c.fw;
  s.tv = c.tv;
  s.hyd = c.r3x6[15] >= 1;
  s.kliqsq = !c.rigorous && s.kform >= 2;
  s.nsv = s.frac ? s.nc + 5 : s.nctot + 3;
  // Pressure flags, as the dimensions service stores them.
  bool* p = s.pv;
  p[2] = variable(10);
  p[3] = variable(11);
  p[4] = variable(12) || variable(13);
  p[5] = variable(16);
  p[1] = (p[2] || p[3] || p[4]) && !p[5];
  p[6] = p[1] || p[5];
  p[7] = p[2] || p[5];
  s.ipk = KDXR_RDIPKD.i(1);
  return s;
}

void Lists::size_reactions(Int nstg, Int nc, Int* cnt, Int* first, Int* handle, Int* type, Real* st, Int* srx,
                           Int* scomp) {
  Int nrec = 0, ncol = 0, ntype = 0, nscomp = 0;
  for (Int j = 1; j <= nstg; ++j) nrec = std::max(nrec, rxset.size() ? rxset(j) : Int(0));
  rxcnt = view(cnt, 7 * nrec);
  rxfirst = view(first, 7 * nrec);
  rxhandle = view(handle, nrec);
  for (Int r = 1; r <= nrec; ++r) {
    const Int b = 7 * (r - 1);
    ncol = std::max(ncol, rxfirst(b + 1) + rxcnt(b + 1) + rxcnt(b + 2) - 1);
    ntype = std::max({ntype, rxfirst(b + 1) + rxcnt(b + 1) - 1, rxfirst(b + 2) + rxcnt(b + 2) - 1});
    nscomp = std::max(nscomp, rxfirst(b + 7) + rxcnt(b + 7) - 1);
    // The kinetic rows (classes 3 to 6) follow one another from the first.
    ncol = std::max(ncol, rxfirst(b + 3) + rxcnt(b + 3) + rxcnt(b + 4) + rxcnt(b + 5) + rxcnt(b + 6) - 1);
  }
  // The conversion reactions' coefficients follow in the same matrix.
  ncol = std::max(ncol, nscomp);
  rxtype = view(type, std::max(ntype, ncol));
  stoich = view(st, nc * ncol);
  saltrx = view(srx, ncol);
  saltcomp = view(scomp, nscomp);
}

void Lists::size_design_tables(Int nd, Int* t1, Int* t2) {
  Int c1 = 0, c2 = 0;
  for (Int k = 1; k <= nd && t1; ++k) c1 = std::max(c1, t1[k - 1]);
  for (Int k = 1; k <= nd && t2; ++k) c2 = std::max(c2, std::abs(t2[k - 1]));
  // A ratio's denominator components run in the third place of the triples, so their count may
  // outrun the count of items.
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  for (Int k = 1; k <= nd && t2; ++k)
    if (const Int m = t2[k - 1 + 2 * nd]; dms::not_marker(m, imiss)) c2 = std::max(c2, m);
  dstab1 = view(t1, nd * (2 * c1 + 2));
  dstab2 = view(t2, nd * (3 * c2 + 3));
}

void Lists::size_component_table(Int nd, Int* t) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  Int c = 0;
  for (Int k = 1; k <= nd && t; ++k)
    if (dms::not_marker(t[k - 1], imiss)) c = std::max(c, t[k - 1]);
  dscomp = view(t, nd * (c + 1));
  dsnstr = view(t, nd);
}

IVec in_list(IVec intv, int w, Int n) {
  const Int at = KDXR_RDINDX.i(w);
  return (at >= 1 && n > 0) ? intv.sub(at, n) : IVec();
}

// The n entries of the INTV list that starts at position at (empty when not placed).
IVec in_intv(IVec intv, Int at, Int n) { return (at >= 1 && n > 0 && at + n - 1 <= intv.size()) ? intv.sub(at, n) : IVec(); }

IVec work_list(Int offset, Int n) {
  if (offset < 1 || n < 1) return IVec();
  return IVec(reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1) + (offset - 1)), n);
}

bool feed_vapour_loads(const Shape& sh, const Lists& ls, Int f, Int j) {
  if (ls.fs2.size() < f || ls.fs2(f) != j) return false;
  if (j != 1) return true;
  // (the input's feed stages and conventions, INTV lists placed as the rating reads them)
  const IVec stage = in_intv(ls.intv, KDXR_RDTPSR.i(28), sh.nfeed), conv = in_intv(ls.intv, KDXR_RDTPSR.i(27), sh.nfeed);
  return !(stage.size() >= f && conv.size() >= f && stage(f) == 1 && conv(f) != 2 && conv(f) != 5);
}

int Layout::family_params(int f) { return kFam[f].params; }
Int Layout::section_count(int f) const { return KDXR_RDTPSR.i(kFam[f].count); }
bool Layout::section_flagged(int f, Int i) const { return ls_.intv(ls_.intv(kFam[f].flag) + i - 1) == 1; }
Int Layout::section_number(int f, Int i) const { return ls_.intv(ls_.intv(kFam[f].number) + i - 1); }

bool Layout::flash_part(Int f, Int i) const {
  if (!ls_.short_feed(f)) return true;
  // The short form holds the free-water component alone; a column without one keeps the first.
  const Int w = UU_KDXC13.i(uufw::WATER);
  return (w >= 1 && w <= sh_.nc) ? i == w : i == 1;
}

Int Layout::duty_code(Int j) const {
  // In equation-oriented stream mode a stage whose duty leaves as a heat stream carries both its
  // duty unknown and its energy balance; the user's code in the input stays as given.
  if (sh_.eo && bit0(ls_.hbal(j))) return 2;
  return ls_.duty(j);
}

Int Layout::hycode(Int j) const {
  const Int c = ls_.hycode(j);
  return (c >= 2 && c <= 6) ? c : 0;
}

// ---- unknowns -------------------------------------------------------------------------------

namespace {

// The variables walk of the current hold, as the sink received it.
struct Recorded {
  enum Kind : char { Var, Group, Stage, Holdups };
  Kind kind;
  Item it;
};
struct WalkHold {
  Int generation = 0, next = 0;
  bool have = false;
  std::vector<Recorded> events;
};
WalkHold hold;

struct Recorder : Sink {
  Sink& out;
  std::vector<Recorded>& ev;
  Recorder(Sink& o, std::vector<Recorded>& e) : out(o), ev(e) {}
  void var(const Item& it) override { ev.push_back({Recorded::Var, it}), out.var(it); }
  void group(int w) override { ev.push_back({Recorded::Group, {K::SEC, 0, w, 0}}), out.group(w); }
  void stage(Int j) override { ev.push_back({Recorded::Stage, {K::SEC, j, 0, 0}}), out.stage(j); }
  void holdups() override { ev.push_back({Recorded::Holdups, {}}), out.holdups(); }
};

}  // namespace

HeldWalk::HeldWalk() {
  hold.generation = ++hold.next;
  hold.have = false;
  hold.events.clear();
}
HeldWalk::~HeldWalk() {
  hold.generation = 0;
  hold.have = false;
  hold.events.clear();
}
Int held_walk() { return hold.generation; }

void Layout::variables(Sink& out) const {
  if (hold.generation == 0) return walk_variables(out);
  if (!hold.have) {
    Recorder r(out, hold.events);
    walk_variables(r);
    hold.have = true;
    return;
  }
  for (const Recorded& e : hold.events) switch (e.kind) {
      case Recorded::Var: out.var(e.it); break;
      case Recorded::Group: out.group(int(e.it.a)); break;
      case Recorded::Stage: out.stage(e.it.s); break;
      case Recorded::Holdups: out.holdups(); break;
    }
}

void Layout::walk_variables(Sink& out) const {
  if (sh_.eo) stream_vars(out);
  for (Int j = 1; j <= sh_.nstg; ++j) {
    out.stage(j);
    stage_vars(out, j);
  }
  out.stage(sh_.nstg + 1);
  column_vars(out);
  hydraulic_vars(out);
  out.holdups();
}

void Layout::stream_vars(Sink& out) const {
  for (Int f = 1; f <= sh_.nfeed; ++f)
    for (Int k = 1; k <= sh_.nsv; ++k) out.var({K::FEED, 0, f, k});
  for (Int h = 1; h <= sh_.nqin; ++h) out.var({K::HEATIN, 0, h, 1});
  for (Int p = 1; p <= sh_.nprod; ++p)
    for (Int k = 1; k <= sh_.nsv; ++k) out.var({K::PROD, 0, p, k});
  for (Int h = 1; h <= sh_.nqout; ++h) out.var({K::HEATOUT, 0, h, 1});
  if (!sh_.flashes) return;
  for (Int f = 1; f <= sh_.nfeed; ++f) {
    if (!bit0(ls_.fflash(f))) continue;
    for (Int i = 1; i <= sh_.nc; ++i)
      if (flash_part(f, i)) out.var({K::FL_LMFRC, 0, f, i});
    for (Int i = 1; i <= sh_.nc; ++i)
      if (flash_part(f, i)) out.var({K::FL_VMFRC, 0, f, i});
    for (Int x = 1; x <= 6; ++x)
      if (x != 2 || sh_.fw) out.var({K::FL_X, 0, f, x});
  }
}

void Layout::stage_vars(Sink& out, Int j) const {
  const Int n = sh_.nc;
  for (Int i = 1; i <= n; ++i)
    if (ls_.compcode(i) <= 0) out.var({K::CLIQ, j, i});
  if (sh_.kform >= 2) out.var({K::TLIQ, j});
  if (j == 1 && sh_.fw) out.var({K::FREEW, j});
  for (Int i = 1; i <= n; ++i)
    if (ls_.compcode(i) >= 0) out.var({K::CVAP, j, i});
  if (sh_.kform >= 2) out.var({K::TVAP, j});
  for (Int k = 1; k <= sh_.nsolid; ++k) out.var({K::CSLD, j, k});
  if (const Int r = ls_.rxset(j); r > 0) {
    const Int nrx = ls_.rxcnt(7 * (r - 1) + 1) + ls_.rxcnt(7 * (r - 1) + 2);
    const Int first = ls_.rxfirst(7 * (r - 1) + 1);
    for (Int m = 0; m < nrx; ++m) out.var({K::REXT, j, first + m});
  }
  out.var({K::TEMP, j});
  if (sh_.tv) out.var({K::TEMPV, j});
  if (variable(16)) out.var({K::PRES, j});
  if (j != sh_.nstg) out.var({K::LSDR, j});
  if (j != 1) out.var({K::VSDR, j});
  // Efficiency unknowns: the positions the stage owns in the efficiency tables (a column without
  // efficiencies or feed factors may have no per-stage count lists at all).
  if (ls_.effcount.size() >= j && ls_.effcount(j) > 0)
    for (Int i = 1; i <= n; ++i) {
      const Int c = ls_.complist(i);
      const Int e = (j - 1) * sh_.ncomp + c;
      const Int f = ls_.effflag(e);
      if ((f == -1 || f == 2) && ls_.effstage(e) == j && ls_.effcomp(e) == c) out.var({K::EFF, j, i});
    }
  // Feed factors: one per factor-carrying feed whose feed stage is this one.
  if (ls_.ffcount.size() >= j && ls_.ffcount(j) > 0)
    for (Int f = 1; f <= sh_.nfeed; ++f) {
      if (ls_.ffcode(f) < 0 && feed_home(ls_, f) == j) out.var({K::FFAC, j, f});
    }
  if (j == 1 && variable(7)) out.var({K::RDV, j});
}

void Layout::column_vars(Sink& out) const {
  const Int ns = sh_.nstg;
  out.group(8);
  if (variable(8)) for (Int s = 1; s <= ns; ++s) out.var({K::LIQ_FLOW, s});
  out.group(9);
  if (variable(9)) for (Int s = 1; s <= ns; ++s) out.var({K::VAP_FLOW, s});
  out.group(10);
  for (Int s = 1; s <= ns; ++s)
    if (ls_.lsd(s) == -1 || ls_.lsd(s) == 2) out.var({K::LIQ_SDFLOW, s});
  out.group(11);
  for (Int s = 1; s <= ns; ++s)
    if (ls_.vsd(s) == -1 || ls_.vsd(s) == 2) out.var({K::VAP_SDFLOW, s});
  out.group(12);
  for (Int s = 1; s <= ns; ++s)
    if (duty_code(s) == -1 || duty_code(s) == 2) out.var({K::DUTY, s});
  for (int r = 0; r < 8; ++r) {
    out.group(kSpec[r].group);
    if (variable(kSpec[r].status))
      for (Int i = 1; i <= KDXR_RDR3X6.i(kSpec[r].count); ++i) out.var({K::SPEC, 0, r + 1, i});
  }
  out.group(18);
  if (variable(18)) out.var({K::PCOND_TEMP});
  out.group(13);
  if (variable(10)) out.var({K::PRESSURE_1});
  out.group(14);
  if (variable(11)) out.var({K::PDROP_COND});
  out.group(22);
  if (variable(12) || variable(13)) out.var({K::PDROP_SC, 0, variable(12) ? 12 : 13});
  out.group(15);
  if (variable(16)) {
    Int prev = 1;
    out.var({K::PSPEC, 0, 1});
    for (Int k = 1; k <= sh_.nsec; ++k) out.var({K::PSPEC, 0, ls_.pend(k)});
    for (Int k = 1; k <= sh_.nsec; ++k) {
      out.var({K::PDROP_SEC, 0, prev, ls_.pend(k)});
      prev = ls_.pend(k);
    }
  }
  out.group(17);
  if (variable(15)) {
    out.var({K::SCTEMP});
    out.var({K::DEGSUB});
    if (subcooling_duty_unknown()) out.var({K::SCDUTY});
  }
  out.group(30);
  if (KDXR_RDREA9.i(30) != 0) out.var({K::TCOND_HDUTY});
  out.group(21);
  if (variable(17)) for (Int f = 1; f <= sh_.nfeed; ++f) out.var({K::PRDROP, 0, f});
  out.group(16);
  if (sh_.dsin)
    for (Int k = 1; k <= sh_.ndspec; ++k) {
      const Int t = ls_.dstype(k), v = ls_.dsvar(k);
      if (ls_.dsact(k) == 1 && t >= 1 && t <= 29 && !(t >= 9 && t <= 17) && (v == -1 || v == 2))
        out.var({K::DSVAR, 0, k});
    }
}

void Layout::hydraulic_vars(Sink& out) const {
  const int order[4] = {1, 2, 3, 4};  // P-RATE, T-RATE, P-SIZE, T-SIZE
  for (int f : order) {
    out.group(kFam[f].group);
    if (!hydraulics()) continue;
    for (Int i = 1; i <= section_count(f); ++i)
      if (section_flagged(f, i))
        for (Int p = 1; p <= kFam[f].params; ++p) out.var({K::SEC, p, f, i});
  }
  out.group(27);
  if (!hydraulics()) return;
  for (Int j = 1; j <= sh_.nstg; ++j)
    if (hycode(j)) hydraulic_items(out, j, false);
}

void Layout::hydraulic_items(Sink& out, Int j, bool eqn) const {
  const K k = eqn ? K::HYEQ : K::HY;
  auto put = [&](Int a, Int b = 0) { eqn ? out.eqn({k, j, a, b}) : out.var({k, j, a, b}); };
  const Int q = hycode(j);
  if (ls_.hyflag(j) > 0)
    for (Int i = 1; i <= sh_.nc; ++i)
      if (ls_.compcode(i) >= 0) put(HY_VTOC, i);
  for (Int x = 1; x <= 8; ++x) put(HY_VTO, x);
  for (Int x = 1; x <= 8; ++x) put(HY_L, x);
  if (!eqn || j != sh_.nstg) put(HY_PRDROP);
  if (eqn) put(HY_PDROPBL);
  if (q == 4) {
    put(HY_DRY);
    put(HY_HEAD);
  }
  if (q == 3 || q == 4)
    for (Int p = 1; p <= ls_.hycount(j); ++p)
      for (Int x = 1; x <= 6; ++x) put(HY_PANEL, 10 * p + x);
  if ((q == 2 || q == 5) && dms::given(ls_.hyreal(j))) put(HY_HLD);
  if (q == 2) put(HY_FLD);
  if (q == 5 || q == 6) put(HY_DIAM);
}

// ---- equations ------------------------------------------------------------------------------

void Layout::equations(Sink& out) const {
  for (Int j = 1; j <= sh_.nstg; ++j) stage_eqns(out, j);
  out.trace("After last stage", 2);
  spec_eqns(out);
  if (sh_.eo) stream_eqns(out);
}

void Layout::stage_eqns(Sink& out, Int j) const {
  std::optional<Nonzeros> nz;
  if (out.nonzeros()) nz.emplace(sh_, ls_, j);
  Int nreq = 0, nrsalt = 0, first = 0;
  if (const Int r = ls_.rxset(j); r > 0) {
    nreq = ls_.rxcnt(7 * (r - 1) + 1), nrsalt = ls_.rxcnt(7 * (r - 1) + 2);
    first = ls_.rxfirst(7 * (r - 1) + 1);
  }
  out.trace(nullptr, 1);  // the stage line
  out.block(sh_.nctot, (nz ? nz->component_balances() : 0));
  for (Int c = 1; c <= sh_.nctot; ++c) out.eqn({K::CMASSBL, j, c});
  out.trace("   After CMBAL", 2);
  if (sh_.kform >= 2) {
    out.block(2, (nz ? nz->total_balances() : 0));
    out.eqn({K::TLIQBAL, j});
    out.eqn({K::TVAPBAL, j});
  }
  out.trace("   After TMBAL", 2);
  Int nv = 0;
  for (Int i = 1; i <= sh_.nc; ++i) nv += ls_.compcode(i) == 0;
  out.block(nv + (sh_.tv ? 1 : 0), (nz ? nz->phase_equilibria() : 0));
  for (Int i = 1; i <= sh_.nc; ++i)
    if (ls_.compcode(i) == 0) out.eqn({K::PHSEQBL, j, i});
  if (sh_.tv) out.eqn({K::TEMPVEQ, j});
  out.trace("   After PHSEQ", 2);
  if (nreq >= 1) {
    out.block(nreq, (nz ? nz->reaction_rows() : 0));
    for (Int m = 0; m < nreq; ++m) out.eqn({K::RXNEQ, j, first + m});
    out.trace("   After RXN EQ", 2);
  }
  if (nrsalt >= 1) {
    out.block(nrsalt, (nz ? nz->salt_rows() : 0));
    for (Int m = 0; m < nrsalt; ++m) out.eqn({K::RXNEQ, j, first + nreq + m});
    out.trace("   After SALT EQ", 2);
  }
  if (duty_code(j) >= 1) {
    out.block(1, (nz ? nz->energy_balance(duty_code(j)) : 0));
    out.eqn({K::ENERGBL, j});
  }
}

void Layout::spec_eqns(Sink& out) const {
  std::optional<Nonzeros> nz;
  if (out.nonzeros()) nz.emplace(sh_, ls_, 0);
  out.block(1, (nz ? nz->top_ratio() : 0));
  out.eqn({K::RDVSPEC});
  out.trace("After RDV spec", 1);
  for (Int j = 2; j <= sh_.nstg; ++j) {
    if (j <= sh_.nstg - 1 && ls_.lsd(j) >= 0) {
      out.block(1, (nz ? nz->side_draw(ls_.lsd(j), true) : 0));
      out.eqn({K::LQSDRBL, j});
    }
    if (ls_.vsd(j) >= 0) {
      out.block(1, (nz ? nz->side_draw(ls_.vsd(j), false) : 0));
      out.eqn({K::VPSDRBL, j});
    }
  }
  out.trace("After sidedraw spec", 1);
  if (sh_.fw) {
    out.block(1, (nz ? nz->free_water() : 0));
    out.eqn({K::FREEWEQ});
  }
  out.trace("After free-water spec", 1);
  for (int r = 0; r < 8; ++r) {
    if (!eqn_on(kSpec[r].status)) continue;
    const Int n = KDXR_RDR3X6.i(kSpec[r].count);
    if (n <= 0) continue;
    out.block(n, n * (nz ? nz->column_spec(kSpec[r].status) : 0));
    for (Int i = 1; i <= n; ++i) out.eqn({K::SPECEQ, 0, r + 1, i});
  }
  if (eqn_on(18)) {
    out.block(1, (nz ? nz->column_spec(18) : 0));
    out.eqn({K::PCOND_TEMPEQ});
  }
  out.trace("After column spec", 1);
  if (sh_.dsin)
    for (Int k = 1; k <= sh_.ndspec; ++k) {
      const Int t = ls_.dstype(k);
      if (ls_.dsact(k) == 1 && t >= 1 && t <= 29 && !(t >= 9 && t <= 17) && ls_.dsvar(k) >= 1) {
        out.block(1, (nz ? nz->design_spec(k) : 0));
        out.eqn({K::DSEQ, 0, k});
      }
    }
  out.trace("After design spec", 1);
}

// The blocks of RDHYDP, the equation-oriented stream and hydraulic rows, in the order the
// dimensions count them: the one walk lays them here, and rows.cpp writes each of them (from
// product_row to the hydraulic rows) in residual and Jacobian walks alike.
void Layout::stream_eqns(Sink& out) const {
  std::optional<Nonzeros> nz;
  if (out.nonzeros()) nz.emplace(sh_, ls_, 0);
  for (Int p = 1; p <= sh_.nprod; ++p) {
    out.block(sh_.nsv, (nz ? nz->product(p) : 0));
    for (Int k = 1; k <= sh_.nsv; ++k) out.eqn({K::PRODREL, 0, p, k});
  }
  out.trace("After product spec", 1);
  for (Int s = 1; s <= sh_.nstg; ++s)
    if (bit0(ls_.hbal(s))) {
      out.block(1, (nz ? nz->heat_stream(s) : 0));
      out.eqn({K::HSTRBAL, s});
    }
  out.trace("After heat balance spec", 1);
  if (eqn_on(8)) {
    out.block(sh_.nstg, sh_.nstg * (sh_.ncliq + 1));
    for (Int s = 1; s <= sh_.nstg; ++s) out.eqn({K::TOTLIQF, s});
  }
  if (eqn_on(9)) {
    out.block(sh_.nstg, sh_.nstg * (sh_.ncvap + 1));
    for (Int s = 1; s <= sh_.nstg; ++s) out.eqn({K::TOTVAPF, s});
  }
  out.trace("After flow rate spec", 1);
  if (eqn_on(16)) {
    Int rows = 1 + sh_.nsec, prev = 1;
    for (Int k = 1; k <= sh_.nsec; ++k) {
      if (ls_.pend(k) > prev) rows += ls_.pend(k) - prev;
      prev = ls_.pend(k);
    }
    out.block(rows, (nz ? nz->pressure_relations(rows) : 0));
    out.eqn({K::PSPECEQ, 0, 1});
    for (Int k = 1; k <= sh_.nsec; ++k) out.eqn({K::PSPECEQ, 0, ls_.pend(k)});
    prev = 1;
    for (Int k = 1; k <= sh_.nsec; ++k) {
      for (Int s = prev + 1; s <= ls_.pend(k); ++s) out.eqn({K::PDROP_SECEQ, 0, prev, s});
      prev = ls_.pend(k);
    }
  }
  if (eqn_on(15)) {
    out.block(1, 3);
    out.eqn({K::SCTEMPEQ});
    if (UU_KDXRC1.i(uurc1::SUBCOOL) >= 1) {
      out.block(1, (nz ? nz->subcooling_duty() : 0));
      out.eqn({K::SCDUTYEQ});
    }
  }
  out.trace("After subcool duty spec", 1);
  if (KDXR_RDREA9.i(30) != 0) {
    // Its own unknown, the condenser's duty where that is an unknown, the subcooling duty's.
    const bool q1 = duty_code(1) == -1 || duty_code(1) == 2;
    out.block(1, 1 + (q1 ? 1 : 0) + ((UU_KDXRC1.i(uurc1::SUBCOOL) >= 1 && subcooling_duty_unknown()) ? 1 : 0));
    out.eqn({K::TCONDEQ});
  }
  if (eqn_on(17))
    for (Int f = 1; f <= sh_.nfeed; ++f) {
      out.block(1, 2 + (nz ? nz->feed_pressure_terms(f, true) : 0));
      out.eqn({K::PRDROPEQ, 0, f});
    }
  out.trace("After feed pressure drop spec", 1);
  if (sh_.flashes)
    for (Int f = 1; f <= sh_.nfeed; ++f) {
      if (!bit0(ls_.fflash(f))) continue;
      Int np = 0;
      for (Int i = 1; i <= sh_.nc; ++i) np += flash_part(f, i);
      out.block(2 * np + 5 + (sh_.fw ? 1 : 0), (nz ? nz->feed_flash(f) : 0));
      for (Int i = 1; i <= sh_.nc; ++i)
        if (flash_part(f, i)) out.eqn({K::FL_CMASSBL, 0, f, i});
      for (Int i = 1; i <= sh_.nc; ++i)
        if (flash_part(f, i)) out.eqn({K::FL_PHSEQBL, 0, f, i});
      for (Int x = 1; x <= 6; ++x)
        if (x != 2 || sh_.fw) out.eqn({K::FL_XEQ, 0, f, x});
    }
  out.trace("After open feed spec", 1);
  if (hydraulics())
    for (Int j = 1; j <= sh_.nstg; ++j) {
      if (!hycode(j)) continue;
      Int rows = 0;
      struct Counter : Sink {
        Int n = 0;
        void eqn(const Item&) override { ++n; }
      } c;
      hydraulic_items(c, j, true);
      rows = c.n;
      out.block(rows, (nz ? nz->hydraulics(j) : 0));
      hydraulic_items(out, j, true);
    }
}

}  // namespace kdx::cmb
