// VTDSPC and VTAVMW: the design-specification rows of the rate-based Newton system (purities,
// recoveries, flows, ratios, temperatures; property specifications through VTRXNT) with the
// current value of every active specification, the split-preservation rows of manipulated
// decanter splits, and the stream terms the rows are built from.
//
// In:     the stage profiles (flows, compositions, component flows, temperatures), the outlet
//         split lists, the feeds, the specification and manipulated-variable tables; records
//         KDXR_KDXC32 (counts), TPSR_RD3X1 (NC, N, NS), KDXR_RDR3X6 (special stages),
//         KDXR_RDLTRB, DU_RDREA4 (scales), KDXR_RDREA6, VTF_VTFFRM, VT_VTGPAR (variable layout),
//         KDXR_RDREA8, UU_STEXTR (feed entries), KDXR_RDINDX word 33 (value store).
// Out:    rows F(R + 1).. (residual pass) or Jacobian values AJ(INZ + 1).. (Jacobian pass) with
//         R and INZ advanced; the current values in the block real vector.
// Status: none: a type code outside 1..47 gets no value (the missing marker) and no row, as the
//         dimension service counts it; every division by a flow sum is floored.
// Kept:   the row counter at the start of the last residual pass (for mode 2).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/caupdt.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/records.h"
#include "src/records/ratebased.h"
#include "src/records/words.h"
#include "src/shared/weights.h"

namespace kdx {
namespace {

struct Kept {
  Int saved_r = 0;
};
Kept& kept() {
  static Kept k;
  return k;
}

constexpr Int kVapour = 1, kLiquid = 2;

// The counts, markers and scales read on every call.
struct DsWords {
  Int nc = 0, n = 0, nds = 0, nvy = 0, mi = 0;
  Real mr = 0, eps = 0, sf = 1, st = 1;
  Int sc = 0, sc2 = 0, sb = 0, sb2 = 0, sr = 0;
  static DsWords read() {
    DsWords w;
    w.nc = TPSR_RD3X1.i(rd3x1::NC), w.n = TPSR_RD3X1.i(rd3x1::NSTG);
    w.nds = KDXR_KDXC32.i(kdxc32::NSPEC), w.nvy = KDXR_KDXC32.i(kdxc32::NVARY);
    w.mi = DMS_GLOBAL.i(dmsw::IMISS), w.mr = DMS_RGLOB.r(dmsw::RMISS), w.eps = DMS_RGLOB.r(dmsw::FLOOR);
    w.sf = DU_RDREA4.r(3), w.st = DU_RDREA4.r(5);
    w.sc = KDXR_RDR3X6.i(1), w.sc2 = KDXR_RDR3X6.i(2), w.sb = KDXR_RDR3X6.i(3), w.sb2 = KDXR_RDR3X6.i(4);
    w.sr = on(KDXR_RDLTRB.i(1)) ? TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1 : w.n;
    return w;
  }
};

// Basis weight of a simulation component: 1 mass, 2 mole, otherwise standard liquid volume.
Real basis_weight(Int b, Int comp) { return b == 1 ? CMPMW(comp) : b == 2 ? 1.0 : CMPVLS(comp); }

// One term of a stream block: coefficient, component selection, draw kind.
struct Term {
  Real c;
  Int ncs;
  Int* mask;
  Int k;
};

// One stream term: position p, reference stage jr, side and draw kind.
struct Stream {
  Int p = 0, jr = 0, side = 0, k = 1;
  bool same(const Stream& o) const { return p == o.p && side == o.side; }
};

// Everything VTDSPC was handed, by name.
struct DsArgs {
  Int* iv;
  Real* x;
  Int* comps;
  Real *fq, *fm, *fz;
  Int* fvar;
  Real *xs, *ys, *fl, *fv, *cl, *cv;
  Int *lsp, *lsd;
  Real *lsf, *rho;
  Int *vsp, *vsd;
  Real *vsf, *tl, *tv, *p;
  Int *lf1, *lf2, *vf1, *rbflag, *lpos, *kopset, *type;
  Real* target;
  Int *phase, *basis, *stage, *complist, *strlist, *baslist, *proptab, *basphase, *vtype, *vstage, *eqflag, *kphase;
  Real *side1, *side2, *last1, *last2, *sigma;
  Int *mask1, *mask2;
  Real* scratch;
  Real rel;
  Real* rb;
  Int *vact, *dact;
};

class Design {
 public:
  Design(DsArgs& a, const DsWords& w) : a_(a), w_(w) {}

  Int tab(const Int* t, Int k, Int c) const { return t[(c - 1) * w_.nds + (k - 1)]; }
  Int Q(Int j) const { return a_.lpos[j - 1]; }
  bool lf1(Int j) const { return on(a_.lf1[j - 1]); }
  bool vf1(Int j) const { return on(a_.vf1[j - 1]); }

  // Stream references: the position, the reference stage and the end-stage draw kind.
  Stream stream(Int j, Int side, Int k, bool stage_stream) const {
    Stream s;
    s.side = side, s.k = k;
    s.p = (side == kLiquid && !(stage_stream && k <= 1)) ? Q(j) : j;
    if (side == kVapour)
      s.jr = s.p == w_.sb ? w_.sb2 : j - 1;
    else
      s.jr = s.p == w_.sc ? w_.sc2 : j + 1;
    return s;
  }
  Int end_kind(Int j, Int side) const {
    if (side == kVapour) return j == 1 ? 2 : 3;
    const Int p = Q(j);
    return (p == w_.n || (w_.n == 1 && p == 1)) ? 2 : 3;
  }
  static Int side_of(Int kind) { return kind == 1 ? kVapour : (kind == 0 || kind == 2) ? kLiquid : 0; }

  // Component selections: the spec components (count MI: all) and the base components.
  Int select(Int* mask, Int count, const Int* list, Int k, Int col0, Int step) const {
    for (Int i = 0; i < w_.nc; ++i) mask[i] = 0;
    if (dms::is_marker(count, w_.mi)) {
      for (Int i = 0; i < w_.nc; ++i) mask[i] = -1;
      return w_.nc;
    }
    Int n = 0;
    for (Int m = 1; m <= count; ++m) {
      const Int i = tab(list, k, col0 + step * m);
      if (i >= 1 && i <= w_.nc && mask[i - 1] == 0) mask[i - 1] = -1, ++n;
    }
    return n;
  }
  Int spec_comps(Int k) const { return select(a_.mask1, tab(a_.complist, k, 1), a_.complist, k, 1, 1); }

  // The value of one stream term over the selected components.
  Real value(const Stream& s, Int b, Int ncs, Int* mask) const {
    if (s.side == 0) return 0.0;
    Int j = s.p, jr = s.jr, h = s.side, k = s.k, bb = b, n = ncs, mode = 0;
    Real val = 0.0, ds = 0.0;
    VTAVMW(j, jr, h, k, bb, a_.iv, a_.x, val, nullptr, ds, n, mask, a_.comps, a_.xs, a_.ys, a_.fl, a_.fv, a_.cl, a_.cv,
           a_.lsp, a_.lsd, a_.lsf, a_.vsp, a_.vsd, a_.vsf, a_.lf1, a_.lf2, a_.vf1, a_.kphase, mode);
    return val;
  }
  // Its derivatives: DER over the side's composition variables, DS over the phase flow.
  Real derivs(const Stream& s, Int b, Int ncs, Int* mask, Real* der) const {
    Int j = s.p, jr = s.jr, h = s.side, k = s.k, bb = b, n = ncs, mode = 1;
    Real val = 0.0, ds = 0.0;
    VTAVMW(j, jr, h, k, bb, a_.iv, a_.x, val, der, ds, n, mask, a_.comps, a_.xs, a_.ys, a_.fl, a_.fv, a_.cl, a_.cv,
           a_.lsp, a_.lsd, a_.lsf, a_.vsp, a_.vsd, a_.vsf, a_.lf1, a_.lf2, a_.vf1, a_.kphase, mode);
    return ds;
  }
  Int nvars(Int side) const { return side == kLiquid ? KDXR_RDREA6.i(rdrea6::NCLIQ) : KDXR_RDREA6.i(rdrea6::NCVAP); }
  bool has_block(const Stream& s) const { return (s.side == kLiquid && lf1(s.p)) || (s.side == kVapour && vf1(s.p)); }
  // The stage's number of draws of the stream's side.
  Int draws(const Stream& s) const {
    const Int* ptr = s.side == kLiquid ? a_.lsp : a_.vsp;
    return ptr[s.p] - ptr[s.p - 1];
  }
  Real draw_fraction(const Stream& s) const {
    if (s.k <= 1 || s.k > 3) return 1.0;
    if (s.k - 1 > draws(s)) return 0.0;
    return s.side == kLiquid ? a_.lsf[a_.lsp[s.p - 1] + s.k - 2 - 1] : a_.vsf[a_.vsp[s.p - 1] + s.k - 2 - 1];
  }
  Real phase_flow(const Stream& s) const { return s.side == kLiquid ? a_.fl[s.p - 1] : a_.fv[s.p - 1]; }

  // Feed sum over the selected components: sum of FQ FM Wz over the listed feeds.
  Real wz(Int f, Int b, const Int* mask) const {
    Real s = 0.0;
    for (Int i = 1; i <= w_.nc; ++i)
      if (mask[i - 1] != 0) s += a_.fz[(f - 1) * w_.nc + i - 1] * basis_weight(b, a_.comps[i - 1]);
    return s;
  }
  Real feeds(Int k, Int nf, Int col0, Int b, const Int* mask) const {
    Real s = 0.0;
    for (Int m = 1; m <= nf; ++m) {
      const Int f = tab(a_.baslist, k, col0 + 3 * m);
      s += a_.fq[f - 1] * a_.fm[f - 1] * wz(f, b, mask);
    }
    return s;
  }

  // The streams of a spec: its stage stream or the product streams of its stream list.
  std::vector<Stream> products(Int k) const {
    std::vector<Stream> out;
    const Int np = tab(a_.strlist, k, 1);
    for (Int m = 1; m <= np; ++m) {
      const Int j = tab(a_.strlist, k, 2 * m + 1), side = side_of(tab(a_.strlist, k, 2 * m + 2));
      if (side != 0) out.push_back(stream(j, side, 2, false));
    }
    return out;
  }
  bool has_stage(Int k) const { return dms::not_marker(a_.stage[k - 1], w_.mi); }
  Stream flow_stage_stream(Int k) const {
    const Int j = a_.stage[k - 1], side = side_of(a_.phase[k - 1]), k0 = -tab(a_.strlist, k, 1);
    if (side == 0) return Stream{};
    if (k0 < 0) {
      Stream s = stream(j, side, 1, true);
      s.p = j;
      return s;
    }
    return stream(j, side, (k0 == 1 || k0 == 2) ? k0 : end_kind(j, side), true);
  }
  Stream purity_stream(Int k) const {
    if (has_stage(k)) {
      const Int j = a_.stage[k - 1], side = side_of(a_.phase[k - 1]);
      if (side == 0) return Stream{};
      return stream(j, side, std::max<Int>(1, -tab(a_.strlist, k, 1)), true);
    }
    const Int side = side_of(tab(a_.strlist, k, 2));
    if (side == 0) return Stream{};
    return stream(tab(a_.strlist, k, 1), side, 2, false);
  }
  Stream ratio_stage_stream(Int j, Int phase) const {
    const Int side = side_of(phase);
    if (side == 0) return Stream{};
    return stream(j, side, end_kind(j, side), true);
  }
  std::vector<Stream> numerator(Int k) const {
    if (has_stage(k)) return {ratio_stage_stream(a_.stage[k - 1], a_.phase[k - 1])};
    return products(k);
  }
  Int base_kind(Int k) const {
    const Int c = tab(a_.baslist, k, 2);
    return (c == 2 || c == 3) ? c : 1;
  }
  std::vector<Stream> base_streams(Int k) const {
    std::vector<Stream> out;
    if (base_kind(k) == 2) {
      for (Int m = 1; m <= tab(a_.baslist, k, 1); ++m) {
        const Int side = side_of(tab(a_.baslist, k, 3 * m + 2));
        if (side != 0) out.push_back(stream(tab(a_.baslist, k, 3 * m + 1), side, 2, false));
      }
    } else if (base_kind(k) == 1) {
      out.push_back(ratio_stage_stream(tab(a_.baslist, k, 1), a_.basphase[k - 1]));
    }
    return out;
  }
  Int ratio_base_comps(Int k) const { return select(a_.mask2, tab(a_.baslist, k, 3), a_.baslist, k, 3, 3); }
  Int purity_base_comps(Int k) const { return select(a_.mask2, tab(a_.baslist, k, 1), a_.baslist, k, 1, 3); }

  // Column quantities 9-14 and 30-47: the product and internal flows of the special stages.
  Real column_quantity(Int code) const {
    const Int q = code <= 14 ? code - 8 : (code - 30) % 6 + 1;
    const Int b = code <= 35 ? 0 : code <= 41 ? 1 : 2;
    const auto liq = [&](Int j) {
      if (b == 0) return a_.fl[j - 1];
      const Real* c = a_.cl + (j - 1) * w_.nc;
      return b == 1 ? RDMWSM(w_.nc, a_.comps, c) : RDVLSM(w_.nc, a_.comps, c);
    };
    const auto vap = [&](Int j) {
      if (b == 0) return a_.fv[j - 1];
      const Real* c = a_.cv + (j - 1) * w_.nc;
      return b == 1 ? RDMWSM(w_.nc, a_.comps, c) : RDVLSM(w_.nc, a_.comps, c);
    };
    const auto lfrac = [&](Int j, Int o) { return a_.lsf[a_.lsp[j - 1] + o - 1]; };
    const auto vfrac = [&](Int j, Int o) { return a_.vsf[a_.vsp[j - 1] + o - 1]; };
    const auto dist = [&] {
      return (lf1(w_.sc) ? liq(w_.sc) * lfrac(w_.sc, 0) : 0.0) + (vf1(1) ? vap(1) * a_.vsf[0] : 0.0);
    };
    const auto bott = [&] { return lf1(w_.sb) ? liq(w_.sb) * lfrac(w_.sb, 0) : 0.0; };
    const auto refl = [&] { return lf1(w_.sc) ? liq(w_.sc) * lfrac(w_.sc, 1) : 0.0; };
    const auto boil = [&] { return vap(w_.sr) * vfrac(w_.sr, 1); };
    switch (q) {
      case 1: return dist();
      case 2: return bott();
      case 3: return refl();
      case 4: return boil();
      case 5: return refl() / std::max(dist(), w_.eps);
      default: return boil() / std::max(bott(), w_.eps);
    }
  }

  // Residual pass, step 1: value and residual of spec k (both the missing marker when none).
  void evaluate(Int k, Real& z, Real& g) {
    const Int code = a_.type[k - 1], b = a_.basis[k - 1];
    const Real t = a_.target[k - 1];
    z = g = w_.mr;
    if (is_purity(code)) {
      const Stream s = purity_stream(k);
      const Int n1 = spec_comps(k);
      const Real p = value(s, b, n1, a_.mask1);
      const Int n2 = purity_base_comps(k);
      const Real bs = value(s, b, n2, a_.mask2);
      z = p / std::max(bs, w_.eps), g = (p - t * bs) / w_.sf;
    } else if (is_recovery(code)) {
      const Int n1 = spec_comps(k);
      Real p = 0.0;
      for (const Stream& s : has_stage(k) ? std::vector<Stream>{flow_stage_stream(k)} : products(k))
        p += value(s, b, n1, a_.mask1);
      const Real fd = feeds(k, tab(a_.baslist, k, 1), 1, b, a_.mask1);
      z = p / std::max(fd, w_.eps), g = (p - t * fd) / w_.sf;
    } else if (is_flow(code)) {
      const Int n1 = spec_comps(k);
      Real p = 0.0;
      for (const Stream& s : has_stage(k) ? std::vector<Stream>{flow_stage_stream(k)} : products(k))
        p += value(s, b, n1, a_.mask1);
      z = p, g = (p - t) / w_.sf;
    } else if (is_ratio(code)) {
      const Int n1 = spec_comps(k);
      Real p = 0.0;
      for (const Stream& s : numerator(k)) p += value(s, b, n1, a_.mask1);
      const Int n2 = ratio_base_comps(k);
      Real bs = 0.0;
      if (base_kind(k) == 3)
        bs = feeds(k, tab(a_.baslist, k, 1), 1, b, a_.mask2);
      else
        for (const Stream& s : base_streams(k)) bs += value(s, b, n2, a_.mask2);
      z = p / std::max(bs, w_.eps), g = (p - t * bs) / w_.sf;
    } else if (code == 5) {
      const Int j = a_.stage[k - 1];
      z = a_.phase[k - 1] == 1 ? a_.tv[j - 1] : a_.tl[j - 1];
      g = (z - t) * w_.st;
    } else if (code >= 6 && code <= 8) {
      property(k, g, z, 0);
    } else if ((code >= 9 && code <= 14) || (code >= 30 && code <= 47)) {
      z = column_quantity(code);
    }
  }

  // Codes 6 to 8 go to the property terms; the stream library hears of every evaluation.
  void property(Int k, Real& g, Real& z, Int mode, Int* inz = nullptr, Real* aj = nullptr) {
    Int kk = k, m = mode, dummy = 0;
    Real tcoef = -1.0;
    Int& counter = inz ? *inz : dummy;
    Real scratch_word = 0.0;
    VTRXNT(kk, a_.iv, a_.x, g, counter, aj ? aj : &scratch_word, a_.comps, a_.xs, a_.ys, a_.fl, a_.fv, a_.cl, a_.cv,
           a_.lsp, a_.lsf, a_.vsp, a_.vsf, a_.tl, a_.tv, a_.p, a_.lf1, a_.lf2, a_.vf1, a_.rbflag, a_.lpos, a_.kopset,
           a_.target, a_.stage, a_.strlist, a_.baslist, a_.proptab, a_.eqflag, a_.kphase,
           a_.side1 + (k - 1) * TPSR_RD3X1.i(rd3x1::NENTRY), a_.side2 + (k - 1) * TPSR_RD3X1.i(rd3x1::NENTRY),
           a_.last1[k - 1], a_.last2[k - 1], a_.sigma[k - 1], tcoef, a_.scratch, a_.rel, z, m);
    if (KDXR_RDPOLY.i(2) != 0) {
      Int one = 1, flag = 1, poly = KDXR_RDPOLY.i(1);
      SHS_CAUPDT(DMS_PLEX, &one, &poly, &flag);
    }
  }

  static bool is_purity(Int c) { return c == 1 || c == 18 || c == 19 || c == 26; }
  static bool is_recovery(Int c) { return c == 2 || c == 20 || c == 21 || c == 27; }
  static bool is_flow(Int c) { return c == 3 || c == 22 || c == 23 || c == 28; }
  static bool is_ratio(Int c) { return c == 4 || c == 24 || c == 25 || c == 29; }

  // Residual pass, step 2: the split-preservation rows of manipulated decanter splits.
  template <class Row>
  void split_rows(Row row) const {
    for (Int v = 1; v <= w_.nvy; ++v) {
      if (a_.vact[v - 1] != 1 || a_.vtype[v - 1] != 18) continue;
      const Int s = Q(a_.vstage[v - 1]);
      if (!lf1(s)) continue;
      const Int first = a_.lsp[s - 1], n = a_.lsp[s] - first;
      if (n < 3) continue;
      const Int off = a_.lsp[w_.n] - 1;
      Real total = 0.0;
      for (Int e = first + 1; e <= first + n - 1; ++e) total += a_.lsf[e - 1];
      for (Int e = first + 1; e <= first + n - 1; ++e) row(e, first, n, total, a_.rho[e - off - 1]);
    }
  }

  // Jacobian pass: the entries of spec k's row, in the pattern's order.
  void entries(Int k, Int& inz, Real* aj) {
    const Int code = a_.type[k - 1], b = a_.basis[k - 1], e = a_.eqflag[k - 1];
    const Real t = a_.target[k - 1];
    const auto put = [&](Real v) { aj[inz++] = v; };
    // One stream block: the composition entries and the flow entry of the sum of the terms
    // (each a coefficient on a component selection and a draw kind of the same stream), then a
    // fraction entry per draw kind of at least 2 (for a term counted whole, one entry of 0 when
    // `zero_whole`).
    const auto block = [&](const Stream& s, const std::vector<Term>& terms, bool zero_whole) {
      if (!has_block(s)) return;
      const Int nv = nvars(s.side);
      std::vector<Real> comp(size_t(nv), 0.0), der(size_t(std::max<Int>(nv, 1)), 0.0);
      std::vector<std::pair<Int, Real>> fracs;
      Real flow = 0.0;
      for (const Term& t : terms) {
        Stream u = s;
        u.k = t.k;
        if (u.k == 3) u.jr = s.jr;
        const Real S = derivs(u, b, t.ncs, t.mask, der.data());
        for (Int m = 0; m < nv; ++m) comp[size_t(m)] += t.c * der[size_t(m)];
        flow += t.c * draw_fraction(u) * S;
        const Real fs = t.c * phase_flow(u) * S / w_.sf;
        if (u.k >= 2 && u.k <= 3) {
          // A draw kind past the stage's draws names no draw unknown.
          if (u.k - 1 > draws(u)) continue;
          auto it = std::find_if(fracs.begin(), fracs.end(), [&](const auto& q) { return q.first == u.k; });
          if (it == fracs.end())
            fracs.push_back({u.k, fs});
          else
            it->second += fs;
        } else if (zero_whole && fracs.empty() && draws(u) >= 1) {
          fracs.push_back({1, 0.0});
        }
      }
      for (Real v : comp) put(v);
      put(flow);
      for (const auto& q : fracs) put(q.second);
    };
    if (is_purity(code)) {
      const Stream s = purity_stream(k);
      const Int n1 = spec_comps(k), n2 = purity_base_comps(k);
      block(s, {{1.0, n1, a_.mask1, s.k}, {-t, n2, a_.mask2, s.k}}, false);
      if (e == 2) put(-value(s, b, n2, a_.mask2) / w_.sf);
    } else if (is_recovery(code)) {
      const Int n1 = spec_comps(k);
      for (const Stream& s : has_stage(k) ? std::vector<Stream>{flow_stage_stream(k)} : products(k))
        block(s, {{1.0, n1, a_.mask1, s.k}}, true);
      const Int nf = tab(a_.baslist, k, 1);
      feed_entries(k, nf, b, a_.mask1, t, put);
      if (e == 2) put(-feeds(k, nf, 1, b, a_.mask1) / w_.sf);
    } else if (is_flow(code)) {
      const Int n1 = spec_comps(k);
      for (const Stream& s : has_stage(k) ? std::vector<Stream>{flow_stage_stream(k)} : products(k))
        block(s, {{1.0, n1, a_.mask1, s.k}}, true);
      if (e == 2) put(-1.0);
    } else if (is_ratio(code)) {
      const Int n1 = spec_comps(k), n2 = ratio_base_comps(k);
      const std::vector<Stream> num = numerator(k);
      const std::vector<Stream> base = base_streams(k);
      // A base stream on the numerator's stage and side is folded into the numerator's block
      // (the same composition and flow unknowns); a different draw kind adds its own fraction.
      std::vector<bool> folded(base.size(), false);
      for (const Stream& s : num) {
        std::vector<Term> terms{{1.0, n1, a_.mask1, s.k}};
        for (size_t m = 0; m < base.size(); ++m)
          if (!folded[m] && base[m].same(s)) folded[m] = true, terms.push_back({-t, n2, a_.mask2, base[m].k});
        block(s, terms, true);
      }
      for (size_t m = 0; m < base.size(); ++m)
        if (!folded[m]) block(base[m], {{-t, n2, a_.mask2, base[m].k}}, true);
      if (base_kind(k) == 3) feed_entries(k, tab(a_.baslist, k, 1), b, a_.mask2, t, put);
      if (e == 2) {
        Real bs = 0.0;
        if (base_kind(k) == 3)
          bs = feeds(k, tab(a_.baslist, k, 1), 1, b, a_.mask2);
        else
          for (const Stream& s : base) bs += value(s, b, n2, a_.mask2);
        put(-bs / w_.sf);
      }
    } else if (code == 5) {
      put(1.0);
      if (e == 2) put(-1.0);
    } else if (code >= 6 && code <= 8) {
      Real g = 0.0, z = 0.0;
      property(k, g, z, 2, &inz, aj);
    }
  }

  // Feed entries of a recovery (or feed-based ratio): feed flows that are variables, then the
  // feed stream variables in equation-oriented use.
  template <class Put>
  void feed_entries(Int k, Int nf, Int b, const Int* mask, Real t, Put put) const {
    if (on(KDXR_RDREA8.i(rdrea8::FEED_VARY)))
      for (Int m = 1; m <= nf; ++m) {
        const Int f = tab(a_.baslist, k, 3 * m + 1);
        if (a_.fvar[f - 1] < 0) put(-t * a_.fm[f - 1] * wz(f, b, mask) / w_.sf);
      }
    if (on(UU_STEXTR.i(stextr::EO))) {
      const bool fraction = on(KDXR_RDREA8.i(rdrea8::FRACTIONS));
      for (Int m = 1; m <= nf; ++m) {
        const Int f = tab(a_.baslist, k, 3 * m + 1);
        for (Int i = 1; i <= w_.nc; ++i)
          if (mask[i - 1] != 0) {
            const Real wi = basis_weight(b, a_.comps[i - 1]);
            put(fraction ? -t * wi * a_.fm[f - 1] / w_.sf : -t * wi);
          }
        if (fraction) put(-t * wz(f, b, mask));
      }
    }
  }

 private:
  DsArgs& a_;
  const DsWords& w_;
};

}  // namespace

void reset_vtdspc() { kept() = Kept{}; }

void VTAVMW(Int& j, Int& jr, Int& h, Int& k, Int& b, Int* iv, Real* x, Real& val, Real* der, Real& ds, Int& ncs,
            Int* sel, Int* comps, Real* xs, Real* ys, Real* fl, Real* fv, Real* cl, Real* cv, Int* lsp, Int* lsd,
            Real* lsf, Int* vsp, Int* vsd, Real* vsf, Int* lf1, Int* lf2, Int* vf1, Int* kphase, Int& mode) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC);
  const bool vap = h == kVapour;
  const bool present = (h == kVapour || h == kLiquid) && on(vap ? vf1[j - 1] : lf1[j - 1]);
  const Int* ptr = vap ? vsp : lsp;
  const Int* dest = vap ? vsd : lsd;
  const Real* frac = vap ? vsf : lsf;
  const Real* z = (vap ? ys : xs) + (j - 1) * nc;
  const Real flow = present ? (vap ? fv : fl)[j - 1] : 0.0;
  const Int e = present ? ptr[j - 1] : 0, nd = present ? ptr[j] - e : 0;
  // The flow on to JR counts only when the stage's second outlet goes there; a draw kind past the
  // stage's outlets names no flow.
  const bool elsewhere = present && ((k == 3 && (nd < 2 || dest[e + 1 - 1] != jr)) || (k == 2 && nd < 1));
  const Real phi = elsewhere ? 0.0 : k == 2 ? (present ? frac[e - 1] : 0.0) : k == 3 ? (present ? frac[e + 1 - 1] : 0.0) : 1.0;
  const auto weight = [&](Int i) { return basis_weight(b, comps[i - 1]); };
  const auto selected = [&](Int i) { return ncs == nc || on(sel[i - 1]); };
  if (mode != 1) {
    val = 0.0;
    if (!present || elsewhere) return;
    // Whole-phase weights are the plain sums over the composition, so the value and the
    // derivatives below describe one function also off a normalised composition.
    if (ncs == nc && b == 2) {
      val = flow;
    } else if (ncs == nc) {
      Real s = 0.0;
      for (Int i = 1; i <= nc; ++i) s += z[i - 1] * weight(i);
      val = flow * s;
    } else {
      const Real* c = (vap ? cv : cl) + (j - 1) * nc;
      for (Int i = 1; i <= nc; ++i)
        if (selected(i)) val += c[i - 1] * weight(i);
    }
    val *= phi;
    return;
  }
  if (!present) return;
  const Int nv = vap ? KDXR_RDREA6.i(rdrea6::NCVAP) : KDXR_RDREA6.i(rdrea6::NCLIQ);
  for (Int m = 0; m < nv; ++m) der[m] = 0.0;
  if (elsewhere) {
    ds = 0.0;
    return;
  }
  const Int form = vap ? VT_VTGPAR.i(vtgpar::YTRANS) : VT_VTGPAR.i(vtgpar::XTRANS);
  Int pos = iv[j - 1] - 1;
  if (vap && on(lf1[j - 1])) pos += VTF_VTFFRM.i(4);
  if (vap && on(lf2[j - 1])) pos += VTF_VTFFRM.i(3);
  const Real fk = flow * phi, sf = DU_RDREA4.r(3);
  if (ncs == nc && b == 2) {
    ds = 1.0;
    return;
  }
  Real s = 0.0;
  Int m = 0;
  for (Int i = 1; i <= nc; ++i) {
    const Int cls = kphase[i - 1];
    if ((!vap && cls > 0) || (vap && cls < 0)) continue;
    ++m, ++pos;
    if (!selected(i)) continue;
    s += z[i - 1] * weight(i);
    const Real g = form == 1 ? 2.0 * x[pos - 1] : form == 2 ? z[i - 1] : 1.0;
    der[m - 1] = weight(i) * g * fk / sf;
  }
  ds = s;
}

void VTDSPC(Int* iv, Real* x, Int& r, Real* f, Int& inz, Real* aj, Int* comps, Real* fq, Real* fm, Real* fz,
            Int* /*unused11*/, Int* /*unused12*/, Int* fvar, Int* /*unused14*/, Real* xs, Real* ys, Real* fl, Real* fv,
            Real* cl, Real* cv, Int* lsp, Int* lsd, Real* lsf, Real* rho, Int* vsp, Int* vsd, Real* vsf, Real* tl,
            Real* tv, Real* p, Int* lf1, Int* lf2, Int* vf1, Int* rbflag, Int* lpos, Int* kopset, Int* type,
            Real* target, Int* phase, Int* basis, Int* stage, Int* complist, Int* strlist, Int* baslist, Int* proptab,
            Int* basphase, Int* vtype, Int* vstage, Int* eqflag, Int* kphase, Real* side1, Real* side2, Real* last1,
            Real* last2, Real* sigma, Int* mask1, Int* mask2, Real* scratch, Int* /*unused59*/, Real& rel,
            Int* /*unused61*/, Real* rb, Int& mode, Int* vact, Int* dact) {
  const DsWords w = DsWords::read();
  DsArgs a{iv,    x,        comps,   fq,      fm,      fz,       fvar,    xs,     ys,     fl,     fv,
           cl,    cv,       lsp,     lsd,     lsf,     rho,      vsp,     vsd,    vsf,    tl,     tv,
           p,     lf1,      lf2,     vf1,     rbflag,  lpos,     kopset,  type,   target, phase,  basis,
           stage, complist, strlist, baslist, proptab, basphase, vtype,   vstage, eqflag, kphase, side1,
           side2, last1,    last2,   sigma,   mask1,   mask2,    scratch, rel,    rb,     vact,   dact};
  Design d(a, w);
  const Int store = KDXR_RDINDX.i(rdindx::SPEC_CALC);
  if (mode == 1 || mode == 3) {
    kept().saved_r = r;
    for (Int k = 1; k <= w.nds; ++k) {
      if (dact[k - 1] != 1) continue;
      Real z = w.mr, g = w.mr;
      const Int code = type[k - 1];
      if (code >= 1 && code <= 47) d.evaluate(k, z, g);
      rb[store + k - 1 - 1] = z;
      if (dms::not_marker(g, w.mr) && eqflag[k - 1] > 0 && code <= 29) f[r++] = g;
    }
    d.split_rows([&](Int e, Int, Int, Real total, Real ratio) { f[r++] = lsf[e - 1] - total * ratio; });
    if (mode == 1) return;
  }
  r = kept().saved_r;
  for (Int k = 1; k <= w.nds; ++k) {
    const Int code = type[k - 1];
    if (dact[k - 1] != 1 || code < 1 || code > 29 || eqflag[k - 1] <= 0 || (code >= 9 && code <= 17)) continue;
    ++r;
    d.entries(k, inz, aj);
  }
  d.split_rows([&](Int e, Int first, Int n, Real, Real ratio) {
    ++r;
    for (Int e2 = first + 1; e2 <= first + n - 1; ++e2) aj[inz++] = (e2 == e ? 1.0 : 0.0) - ratio;
  });
}

}  // namespace kdx
