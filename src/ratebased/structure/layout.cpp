// The one walk over the layout of the rate-based Newton system: unknowns, equation rows and, for
// each row, its structural nonzeros in pattern order.
//
// Where the services used to test a condition differently, the walk settles it once (all
// services, and later the residuals and the Jacobian, follow the walk):
// - section factors take their positions in the order AREAF, AREAF2, HTFAC, LHLDUPF, VHLDUPF,
//   KLFAC, KVFAC, HETP; PRESSURE_1, PDROP_COND and PDROP_STAG/COL come before the pressure
//   points;
// - FLD-APP exists when the first section's type is 2, 3 or 4 or the position is its group's
//   flooding stage (so BASE-FLOOD always has its column);
// - film reaction extents exist on a transfer position whose film code is 2 or more, one set per
//   film point (the phase's equilibrium, then its kinetic reactions); interior film points and
//   their summations exist when the film code is 3 or more and the film has 2 or more points;
// - the distillate vapour-ratio row exists when the condenser distillate code is neither 0 nor 1;
// - a stoichiometric coefficient enters a row when its magnitude exceeds the small floor;
// - an outlet's rows follow the stream form: NCOMP component rows in the first form, NCTOT in the
//   second;
// - the LSDRSPC rows of a decanter carry the connection column only when the second draw's value
//   is given, in the count as in the pattern.
#include "src/ratebased/structure/layout.h"
#include "engine/dms/given.h"

#include <algorithm>
#include <cmath>

#include "core/views.h"

namespace kdx::vt {
namespace {

bool vapour_rx(Int type) { return type >= 10 && type <= 19; }

// Fixes the positions of the layout from one walk of the unknowns.
class Placer : public Sink {
 public:
  Placer(Positions& p, Int base) : p_(p), next_(base + 1) {}
  void position(Int j) override {
    j_ = j;
    p_.base.at(size_t(j)) = next_;
  }
  void group(int w) override { p_.grp[w] = next_; }
  void mark(int kind) override {
    Block& b = p_.blk.at(size_t(j_));
    (kind == 3 ? b.k3 : kind == 4 ? b.k4 : kind == 5 ? b.k5 : b.k6) = next_;
  }
  void anchor(const Item& e) override {
    (e.kind == K::UTIL ? p_.util : p_.decconn).at(size_t(e.a)) = next_;
  }
  void var(const Item& e) override {
    note(e);
    ++next_;
  }
  Int next() const { return next_; }

 private:
  void first(Int& slot) {
    if (slot == 0) slot = next_;
  }
  void note(const Item& e) {
    if (j_ >= 1 && size_t(j_) < p_.base.size() - 1 && e.j == j_) {
      Block& b = p_.blk.at(size_t(j_));
      switch (e.kind) {
        case K::LMFRC: first(b.lm); break;
        case K::TLIQ: b.tliq = next_; break;
        case K::VMFRC: first(b.vm); break;
        case K::TVAP: b.tvap = next_; break;
        case K::LIQ_HLD: b.lhld = next_; break;
        case K::VAP_HLD: b.vhld = next_; break;
        case K::XINTF: first(b.xintf); break;
        case K::YINTF: first(b.yintf); break;
        case K::TINTF: b.tintf = next_; break;
        case K::FLUX: first(b.flux); break;
        case K::HFLUX: b.hflux = next_; break;
        case K::AREAIF: b.areaif = next_; break;
        case K::PREKL: b.prekl = next_; break;
        case K::PREKV: b.prekv = next_; break;
        case K::LF_HLD: b.lfhld = next_; break;
        case K::VF_HLD: b.vfhld = next_; break;
        case K::FLUXLB: first(b.fluxlb); break;
        case K::FLUXVB: first(b.fluxvb); break;
        case K::LF_MFRAC: first(b.lpt); break;
        case K::VF_MFRAC: first(b.vpt); break;
        case K::EPOTEN: first(b.epoten); break;
        case K::VAP_TEMP: b.vtemp = next_; break;
        case K::TEMP: b.temp = next_; break;
        case K::PRES: b.pres = next_; break;
        case K::PDROP: b.pdrop = next_; break;
        case K::FLD_APP: b.fldapp = next_; break;
        case K::XVFRAC: b.xvfrac = next_; break;
        case K::LMIX_MFRAC: first(b.lmix); break;
        case K::VMIX_MFRAC: first(b.vmix); break;
        case K::LAVG_MFRAC: first(b.lavg); break;
        case K::VAVG_MFRAC: first(b.vavg); break;
        case K::PRES_AVG: b.presavg = next_; break;
        case K::LSDR: first(b.lsdr); break;
        case K::VSDR: first(b.vsdr); break;
        case K::FFAC: first(b.ffac); break;
        case K::RATIO_DVAP: b.ratio = next_; break;
        default: break;
      }
    }
    switch (e.kind) {
      case K::NET_LIQ_FLOW: p_.rvf = next_; break;
      case K::PSPEC: p_.p1.at(size_t(e.a)) = next_; break;
      case K::PDROP_SEC: p_.p2.at(size_t(e.a)) = next_; break;
      case K::PRES_BOT: p_.pbot = next_; break;
      case K::DIAM_SEC: p_.diam.at(size_t(e.a - 1)) = next_; break;
      case K::BFLOOD: p_.bflood.at(size_t(e.a - 1)) = next_; break;
      case K::AREAF_SEC: p_.areaf.at(size_t(e.a - 1)) = next_; break;
      case K::AREAF2_SEC: p_.areaf2.at(size_t(e.a - 1)) = next_; break;
      case K::HTFAC_SEC: p_.htfac.at(size_t(e.a - 1)) = next_; break;
      case K::LHLDUPF_SEC: p_.lhldf.at(size_t(e.a - 1)) = next_; break;
      case K::VHLDUPF_SEC: p_.vhldf.at(size_t(e.a - 1)) = next_; break;
      case K::KLFAC_SEC: p_.klfac.at(size_t(e.a - 1)) = next_; break;
      case K::KVFAC_SEC: p_.kvfac.at(size_t(e.a - 1)) = next_; break;
      case K::HETP_SEC: p_.hetp.at(size_t(e.a - 1)) = next_; break;
      case K::LIQ_HLD: p_.any_lhld = true; break;
      case K::VAP_HLD: p_.any_vhld = true; break;
      default: break;
    }
  }
  Positions& p_;
  Int next_;
  Int j_ = 0;
};

template <class T>
const T& at(const std::vector<T>& v, Int k, const char* what) {
  KDX_BOUNDS(what, k, Int(v.size()));
  return v[size_t(k - 1)];
}

}  // namespace

// A design specification has its own unknown when it is active, solved with the column (code -1
// or 2) and of a kind that has a quantity of its own (types 1 to 29 but 9 to 17, which name none).
bool Layout::design_unknown(Int i) const {
  const Int code = at(ls_.dscode, i, "design-specification code"), t = at(ls_.dstype, i, "design-specification type");
  return at(ls_.dsact, i, "design-specification activity") == 1 && (code == -1 || code == 2) && t >= 1 && t <= 29 &&
         !(t >= 9 && t <= 17);
}

void VTFLMD(Int code, bool& pl, bool& pv, bool& pa) {
  pl = code == 2 || code == 5;
  pv = code == 2 || code == 3 || code == 4;
  pa = code == 2 || code == 4;
}

bool Shape::pvar(int w) const {
  const bool p2 = variable(10), p3 = variable(11), p4 = variable(12) || variable(13), p5 = variable(16);
  switch (w) {
    case 1: return (p2 || p3 || p4) && !p5;
    case 2: return p2;
    case 3: return p3;
    case 4: return p4;
    case 5: return p5;
    case 6: return p2 || p3 || p4 || p5;
    case 7: return p2 || p5;
    default: return false;
  }
}

Layout::Layout(const Shape& sh, const Lists& ls) : sh_(sh), ls_(ls) {
  for (Int i = 1; i <= sh_.nc; ++i) {
    nl_ += v(i) <= 0 ? 1 : 0;
    nv_ += v(i) >= 0 ? 1 : 0;
    n0_ += v(i) == 0 ? 1 : 0;
  }
  fix_positions();
}

const Seg& Layout::seg(Int j) const { return at(ls_.seg, j, "column position"); }
Int Layout::v(Int i) const { return at(ls_.v, i, "component phase code"); }
Int Layout::first_ld(Int j) const { return at(ls_.lsd, j, "liquid draw index"); }
Int Layout::first_vd(Int j) const { return at(ls_.vsd, j, "vapour draw index"); }
Int Layout::nld(Int j) const { return at(ls_.lsd, j + 1, "liquid draw index") - first_ld(j); }
Int Layout::nvd(Int j) const { return at(ls_.vsd, j + 1, "vapour draw index") - first_vd(j); }
Real Layout::ldval(Int m) const { return at(ls_.lsdval, m, "liquid draw value"); }
Real Layout::vdval(Int m) const { return at(ls_.vsdval, m, "vapour draw value"); }
bool Layout::xvfrac(Int j) const { return dms::below_marker(seg(j).xv, ls_.rmiss) && seg(j).f2 && seg(j).f0; }
bool Layout::fldapp(Int j, const Context& c) const {
  return (c.t1 >= 2 && c.t1 <= 4) || (c.nbf > 0 && j == c.nbf);
}

// The stage-context helpers in their fixed order: section lookup, flow-model flags (flow model 1
// on a position without transfer), mixing points, reaction set. Section-factor positions come
// from the positions fixed so far (0 before the column-wide walk has placed them).
Context Layout::context(Int j) const {
  Context c;
  const Seg& s = seg(j);
  const Int n = s.sec1, p = s.sec2;
  Int g = 0;
  if (n >= 1) {
    const Section& a = at(ls_.sec, n, "section");
    c.t1 = a.type;
    g = a.group;
    if (size_t(n) <= pos_.hetp.size()) c.hetp1 = pos_.hetp[size_t(n - 1)];
  }
  if (p >= 1) {
    const Section& b = at(ls_.sec, p, "section");
    c.t2 = b.type;
    c.flow = b.flow;
    g = b.group;
    if (size_t(p) <= pos_.areaf.size()) {
      c.areaf = pos_.areaf[size_t(p - 1)];
      c.areaf2 = pos_.areaf2[size_t(p - 1)];
      c.htfac = pos_.htfac[size_t(p - 1)];
      c.lhldf = pos_.lhldf[size_t(p - 1)];
      c.vhldf = pos_.vhldf[size_t(p - 1)];
      c.klfac = pos_.klfac[size_t(p - 1)];
      c.kvfac = pos_.kvfac[size_t(p - 1)];
      c.hetp2 = pos_.hetp[size_t(p - 1)];
    }
  }
  if (g >= 1) {
    c.nbf = at(ls_.grp, g, "section group").nbf;
    if (size_t(g) <= pos_.diam.size()) {
      c.diam = pos_.diam[size_t(g - 1)];
      c.bflood = pos_.bflood[size_t(g - 1)];
    }
  }
  if (!s.f4) c.flow = 1;
  VTFLMD(c.flow, c.pl, c.pv, c.pa);
  // Mixing points: more than one stream enters, or a feed part does (unless the position skips).
  if (s.f4) {
    bool lf = false, vf = false;
    if (!s.skip)
      for (Int k = 1; k <= sh_.nin; ++k) {
        lf = lf || at(ls_.inl, k, "inlet liquid position") == j;
        vf = vf || at(ls_.inv, k, "inlet vapour position") == j;
      }
    c.ml = at(ls_.lsp, j, "liquid source index") + 1 < at(ls_.lsp, j + 1, "liquid source index") || lf;
    c.mv = at(ls_.vsp, j, "vapour source index") + 1 < at(ls_.vsp, j + 1, "vapour source index") || vf;
  }
  if (s.rxset >= 1) {
    const RxSet& r = at(ls_.rx, s.rxset, "reaction set");
    c.eq0 = r.eq0, c.neq = r.neq, c.kn0 = r.kn0;
    for (Int e = r.eq0; e < r.eq0 + r.neq; ++e) {
      const Int t = at(ls_.rxtype, e, "reaction type");
      if (t >= 10 && t <= 19) ++c.rv;
      else if (t >= 0 && t <= 39) ++c.rl;
    }
    c.kv = r.nkv, c.kl = r.nkl;
  }
  c.hl = c.kl > 0 && (s.f0 || s.f1);
  c.hv = c.kv > 0 && (s.f2 || s.f3);
  return c;
}

void Layout::fix_positions() {
  const Int nseg = sh_.nseg();
  pos_.base.assign(size_t(nseg + 2), 0);
  pos_.blk.assign(size_t(nseg + 2), Block{});
  pos_.p1.assign(size_t(sh_.npsec + 2), 0);
  pos_.p2.assign(size_t(sh_.npsec + nseg - sh_.nstg + 1), 0);
  const size_t ns = ls_.sec.size(), ng = ls_.grp.size();
  for (auto* v : {&pos_.areaf, &pos_.areaf2, &pos_.htfac, &pos_.lhldf, &pos_.vhldf, &pos_.klfac, &pos_.kvfac,
                  &pos_.hetp})
    v->assign(ns, 0);
  pos_.diam.assign(ng, 0);
  pos_.bflood.assign(ng, 0);
  pos_.util.assign(size_t(sh_.nut + 1), 0);
  pos_.decconn.assign(size_t(sh_.ndec + 1), 0);
  // Whether the sump flow exists follows from the flags and draws alone; where its pieces sit,
  // from the walk.
  place_sump(false);
  Placer pl(pos_, sh_.offs_var);
  variables(pl);
  pos_.nvar = pl.next() - 1 - sh_.offs_var;
  // The stream unknowns come first; the feed flashes' follow them.
  const Int per = sh_.forma ? sh_.nc + 5 : sh_.nctot + 3;
  pos_.nstream = sh_.sv ? (sh_.nin + sh_.nout) * per + sh_.nqin + sh_.nqout : 0;
  pos_.sump_status = place_sump(true);
  // Kind lists of the block index: on a position without transfer, kinds 4, 5, 6 share TEMP.
  for (Int j = 1; j <= nseg; ++j) {
    Block& b = pos_.blk[size_t(j)];
    b.k8 = b.temp;
    if (!seg(j).f4) b.k4 = b.k5 = b.k6 = b.temp;
  }
}

// The reversible sump flow of sump configurations 3 and 6, set up as the other Newton systems
// do: one liquid, whose flow unknown is the total liquid flow and whose draw fractions are the
// LSDR unknowns; the net flow follows the last position's unknowns.
Int Layout::place_sump(bool placed) {
  const Int nseg = sh_.nseg();
  std::vector<Int> liquid(static_cast<size_t>(nseg)), first = ls_.lsd, dest = ls_.lsddest;
  for (Int j = 1; j <= nseg; ++j) liquid[size_t(j - 1)] = seg(j).f0 ? -1 : 0;
  const auto view = [](std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); };
  rvflow::Placing at;
  at.flow = [&](Int m, int) { return placed ? pos_.blk.at(size_t(m)).tliq : Int(1); };
  at.frac = [&](Int m, int, Int e) { return placed ? pos_.blk.at(size_t(m)).lsdr + e - first_ld(m) : Int(1); };
  Int n = placed ? pos_.base.at(size_t(nseg + 1)) - 1 : 0;
  return rvflow::rvf_place(sh_.sump, sh_.nstg, false, view(first), view(first), view(dest), view(dest), view(liquid),
                           view(liquid), at, n, pos_.sump);
}

// Stream and feed-flash unknowns, before the first position (stream-variable mode, flashes).
void Layout::stream_vars(Sink& out) const {
  if (sh_.sv) {
    const Int n = sh_.forma ? sh_.nc + 5 : sh_.nctot + 3;
    for (Int s = 1; s <= sh_.nin; ++s)
      for (Int b = 1; b <= n; ++b) out.var({K::STRIN, 0, s, b});
    for (Int h = 1; h <= sh_.nqin; ++h) out.var({K::HEATIN, 0, h, 1});
    for (Int s = 1; s <= sh_.nout; ++s)
      for (Int b = 1; b <= n; ++b) out.var({K::STROUT, 0, s, b});
    for (Int h = 1; h <= sh_.nqout; ++h) out.var({K::HEATOUT, 0, h, 1});
  }
  if (sh_.inlets && sh_.ffo)
    for (Int s = 1; s <= sh_.nin; ++s) {
      if (at(ls_.infl, s, "inlet flash flag") == 0) continue;
      const Int k = at(ls_.insg, s, "inlet single-component flag") != 0 ? 2 : 2 * sh_.nc;
      for (Int b = 1; b <= k + 5; ++b) out.var({K::FLASH, 0, s, b});
    }
}

void Layout::seg_vars(Sink& out, Int j) const {
  const Seg& s = seg(j);
  const Context c = context(j);
  const auto liq = [&](K k, Int p = 0) {
    for (Int i = 1; i <= sh_.nc; ++i)
      if (v(i) <= 0) out.var({k, j, i, 0, p});
  };
  const auto vap = [&](K k, Int p = 0) {
    for (Int i = 1; i <= sh_.nc; ++i)
      if (v(i) >= 0) out.var({k, j, i, 0, p});
  };
  out.position(j);
  if (s.f0 || s.f1) {
    for (Int i = 1; i <= sh_.nc; ++i)
      if (v(i) == 0 || (v(i) < 0 && s.f0)) out.var({K::LMFRC, j, i});
    if (s.f0) out.var({K::TLIQ, j});
  }
  if (s.f2 || s.f3) {
    for (Int i = 1; i <= sh_.nc; ++i)
      if (v(i) == 0 || (v(i) > 0 && s.f2)) out.var({K::VMFRC, j, i});
    if (s.f2) out.var({K::TVAP, j});
  }
  if (c.hl) out.var({K::LIQ_HLD, j});
  if (c.hv) out.var({K::VAP_HLD, j});
  // Bulk extents: equilibrium reactions of a phase present, then kinetic (vapour first).
  out.mark(3);
  const bool lq = s.f0 || s.f1, vp = s.f2 || s.f3;
  for (Int e = c.eq0; e < c.eq0 + c.neq; ++e)
    if (vapour_rx(at(ls_.rxtype, e, "reaction type")) ? vp : lq) out.var({K::EQEXT, j, e});
  for (Int k = 1; k <= c.kv + c.kl; ++k)
    if (k <= c.kv ? vp : lq) out.var({K::KNEXT, j, c.kn0 + k - 1});
  if (s.f4 && s.lfc >= 2)
    for (Int p = 1; p <= s.lfp; ++p) {
      for (Int e = c.eq0; e < c.eq0 + c.neq; ++e)
        if (!vapour_rx(at(ls_.rxtype, e, "reaction type"))) out.var({K::LF_EQEXT, j, e, 0, p});
      for (Int k = c.kv + 1; k <= c.kv + c.kl; ++k) out.var({K::LF_KNEXT, j, c.kn0 + k - 1, 0, p});
    }
  if (s.f4 && s.vfc >= 2)
    for (Int p = 1; p <= s.vfp; ++p) {
      for (Int e = c.eq0; e < c.eq0 + c.neq; ++e)
        if (vapour_rx(at(ls_.rxtype, e, "reaction type"))) out.var({K::VF_EQEXT, j, e, 0, p});
      for (Int k = 1; k <= c.kv; ++k) out.var({K::VF_KNEXT, j, c.kn0 + k - 1, 0, p});
    }
  if (s.f4) {
    out.mark(4);
    liq(K::XINTF);
    vap(K::YINTF);
    out.var({K::TINTF, j});
    for (Int i = 1; i <= sh_.nc; ++i) out.var({K::FLUX, j, i});
    out.var({K::HFLUX, j});
    out.var({K::AREAIF, j});
    if (s.lfc > 0) out.var({K::PREKL, j}), out.var({K::PREHL, j});
    if (s.vfc > 0) out.var({K::PREKV, j}), out.var({K::PREHV, j});
    if (s.lfc >= 2 && c.hl) out.var({K::LF_HLD, j});
    if (s.vfc >= 2 && c.hv) out.var({K::VF_HLD, j});
    out.mark(5);
    if (s.lfc >= 2) liq(K::FLUXLB);
    if (s.vfc >= 2) vap(K::FLUXVB);
    if (s.lfc >= 3)
      for (Int p = 1; p <= s.lfp - 1; ++p) liq(K::LF_MFRAC, p), liq(K::LF_FLUX, p), out.var({K::LF_TEMP, j, 0, 0, p});
    if (s.vfc >= 3)
      for (Int p = 1; p <= s.vfp - 1; ++p) vap(K::VF_MFRAC, p), vap(K::VF_FLUX, p), out.var({K::VF_TEMP, j, 0, 0, p});
    out.mark(6);
    if (sh_.elec && s.lfc > 0)
      for (Int p = 1; p <= std::max<Int>(1, s.lfp); ++p) out.var({K::EPOTEN, j, 0, 0, p});
    out.var({K::VAP_TEMP, j});
  }
  out.var({K::TEMP, j});
  if (sh_.variable(16)) out.var({K::PRES, j});
  if (pdrop_var(j, c)) out.var({K::PDROP, j});
  if (fldapp(j, c)) out.var({K::FLD_APP, j});
  if (xvfrac(j)) out.var({K::XVFRAC, j});
  const auto mix = [&](K m, K f, K t, bool liquid) {
    liquid ? liq(m) : vap(m);
    out.var({f, j});
    out.var({t, j});
  };
  if (c.pl && c.ml) mix(K::LMIX_MFRAC, K::LMIX_FLOW, K::LMIX_TEMP, true);
  if (c.pv && c.mv) mix(K::VMIX_MFRAC, K::VMIX_FLOW, K::VMIX_TEMP, false);
  if (c.pl) mix(K::LAVG_MFRAC, K::LAVG_FLOW, K::LAVG_TEMP, true);
  if (c.pv) mix(K::VAVG_MFRAC, K::VAVG_FLOW, K::VAVG_TEMP, false);
  if (c.pa) out.var({K::PRES_AVG, j});
  if (s.f0)
    for (Int m = 1; m <= nld(j); ++m) out.var({K::LSDR, j, m});
  if (s.f2)
    for (Int m = 1; m <= nvd(j); ++m) out.var({K::VSDR, j, m});
  for (Int k = 1; k <= s.ffac; ++k) out.var({K::FFAC, j, k});
  if (j == 1 && sh_.variable(7)) out.var({K::RATIO_DVAP, j});
}

void Layout::variables(Sink& out) const {
  stream_vars(out);
  for (Int j = 1; j <= sh_.nseg(); ++j) seg_vars(out, j);
  out.position(sh_.nseg() + 1);
  column_vars(out);
}

// Column-wide unknowns after the last position, in the order of their first-position words.
void Layout::column_vars(Sink& out) const {
  const Int nseg = sh_.nseg(), npsec = sh_.npsec;
  Positions& p = const_cast<Positions&>(pos_);
  if (pos_.sump.exists()) out.var({K::NET_LIQ_FLOW});
  out.group(13);
  if (sh_.variable(10)) out.var({K::PRESSURE_1});
  out.group(14);
  if (sh_.variable(11)) out.var({K::PDROP_COND});
  out.group(22);
  if (sh_.variable(12) || sh_.variable(13)) out.var({K::PDROP_STAG});
  // Pressure points and sections: codes first, then one unknown per code 0 or 2 (3 only with
  // the stream-variable option).
  p.p1code.assign(size_t(npsec + 2), 0);
  p.p2code.assign(size_t(npsec + nseg - sh_.nstg + 1), 0);
  Int bottom_mark = 0;
  if (sh_.variable(16)) {
    if (sh_.ipkd) {
      for (Int k = 1; k <= npsec + 1; ++k) p.p1code[size_t(k)] = 3;
      for (Int k = npsec + 1; k <= npsec + nseg - sh_.nstg; ++k) p.p2code[size_t(k)] = 3;
    } else {
      p.p1code[size_t(sh_.intv36 && sh_.r3x6[15] > 0 ? npsec + 1 : 1)] = 3;
      for (Int k = 1; k <= npsec + nseg - sh_.nstg; ++k) p.p2code[size_t(k)] = 3;
    }
    for (Int j = 1; j <= sh_.nstg; ++j) {
      if (!pdrop_var(j, context(j))) continue;
      if (j < sh_.nstg) {
        const Int sct = at(ls_.psec, j, "pressure section");
        if (sct >= 1 && sct <= npsec) p.p2code[size_t(sct)] = 2;
      } else {
        bottom_mark = 1;
      }
    }
    if (sh_.ipkd && sh_.r3x6[15] > 0) {
      bool on = false;
      for (Int n = 1; n <= npsec; ++n) {
        const Int k = sh_.intv36 ? npsec + 1 - n : n;
        on = on || p.p2code[size_t(k)] == 2;
        if (!on) continue;
        p.p1code[size_t(sh_.intv36 ? k : k + 1)] = 0;
        if (p.p2code[size_t(k)] != 2) p.p2code[size_t(k)] = 3;
      }
    }
    for (Int k = 1; k <= npsec + 1; ++k)
      if (p.p1code[size_t(k)] != 3 || sh_.sv) out.var({K::PSPEC, 0, k});
    out.group(15);
    for (Int k = 1; k <= npsec + nseg - sh_.nstg; ++k)
      if (p.p2code[size_t(k)] != 3 || sh_.sv) out.var({K::PDROP_SEC, 0, k});
  } else {
    out.group(15);
  }
  if (bottom_mark == 1) out.var({K::PRES_BOT});
  out.group(10), out.group(19), out.group(20);
  for (Int k = 1; k <= sh_.nstg; ++k)
    if (seg(k).dl == -1 || seg(k).dl == 2) out.var({K::LIQ_SDFLOW, k});
  out.group(11);
  for (Int k = 1; k <= sh_.nstg; ++k)
    if (seg(k).dv == -1 || seg(k).dv == 2) out.var({K::VAP_SDFLOW, k});
  out.group(12);
  for (Int k = 1; k <= nseg; ++k) {
    const Int e = (sh_.sv && seg(k).heatlink) ? 2 : seg(k).e;
    if (e == -1 || e == 2) out.var({K::DUTY, k});
  }
  static constexpr int kSpecCode[9] = {0, 1, 2, 3, 4, 5, 6, 28, 29};
  static constexpr int kSpecCount[9] = {0, 6, 7, 8, 9, 10, 11, 14, 14};
  static constexpr int kSpecGroup[9] = {0, 1, 2, 3, 4, 5, 6, 23, 24};
  for (int r = 1; r <= 8; ++r) {
    out.group(kSpecGroup[r]);
    if (sh_.variable(kSpecCode[r]))
      for (Int k = 1; k <= sh_.r3x6[kSpecCount[r]]; ++k) out.var({K::SPEC, 0, r, k});
  }
  out.group(18);
  if (sh_.variable(18)) out.var({K::PCOND_TEMP});
  out.group(30);
  // The position whose duty the total condenser duty takes besides the top stage's: the
  // decanter of a decanting condenser, else the subcooler (set before the unknown, whose
  // packing reads it).
  p.tcond = 0;
  if (sh_.rea9[30] != 0) {
    if (!ls_.nodec.empty() && !ls_.nodec[0]) p.tcond = sh_.nstg + 1;
    else if (sh_.subcooler && sh_.nut > 0) p.tcond = sh_.ub() + sh_.nut;
  }
  if (sh_.rea9[30] != 0) out.var({K::TCOND_HDUTY});
  out.group(21);
  if (sh_.variable(17))
    for (Int s = 1; s <= sh_.nin; ++s) out.var({K::PRDROP, 0, s});
  for (Int l = 1; l <= sh_.nut; ++l) {
    out.anchor({K::UTIL, 0, l, 0});
    for (Int w = 3; w <= 6; ++w) {
      const Int code = at(ls_.uttab, (l - 1) * 6 + w, "utility table");
      if (code == -1 || code == 2) out.var({K::UTIL, 0, l, w});
    }
  }
  if (sh_.sv)
    for (Int d = 1; d <= sh_.ndec; ++d) {
      out.anchor({K::DEC_CONN, 0, d, 0});
      const Int m = first_ld(sh_.nstg + d) + 1;
      if (m <= Int(ls_.lsdval.size()) && dms::within_markers(ldval(m), ls_.rmiss)) out.var({K::DEC_CONN, 0, d, 1});
    }
  out.group(16);
  for (Int i = 1; i <= sh_.nds; ++i)
    if (design_unknown(i)) out.var({K::DSVAR, 0, i});
  for (Int g = 1; g <= Int(ls_.grp.size()); ++g) {
    const bool flood = ls_.grp[size_t(g - 1)].nbf > 0;
    if (flood || sh_.sv) out.var({K::DIAM_SEC, 0, g});
    if (flood && sh_.sv) out.var({K::BFLOOD, 0, g});
  }
  for (Int s = 1; s <= Int(ls_.sec.size()); ++s) {
    const Section& x = ls_.sec[size_t(s - 1)];
    if (!sh_.sv) continue;
    if (x.kind >= 2) {
      out.var({K::AREAF_SEC, 0, s});
      if (x.area2) out.var({K::AREAF2_SEC, 0, s});
      out.var({K::HTFAC_SEC, 0, s});
      if (pos_.any_lhld) out.var({K::LHLDUPF_SEC, 0, s});
      if (pos_.any_vhld) out.var({K::VHLDUPF_SEC, 0, s});
      out.var({K::KLFAC_SEC, 0, s});
      out.var({K::KVFAC_SEC, 0, s});
    }
    if (x.kind >= 1 && x.hetp) out.var({K::HETP_SEC, 0, s});
  }
  // (only the equation-oriented form has them)
  out.group(31);
  for (Int h = 1; h <= sh_.nhold; ++h) out.var({K::HOLDUP, 0, h});
}

}  // namespace kdx::vt
