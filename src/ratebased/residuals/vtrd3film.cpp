// The rows of reacting and divided films in the rate-based residuals and Jacobian: what a film of
// code 2 or 3 hands VTFILM beyond a plain film (the stage's reactions of the film's phase, the
// film's extents, its hold-up, its interior points and region fractions), the film hold-up rows,
// the summations of the interior points, and the film reactions' share of the stage's generation.
//
// In:     the position in preparation (Residuals::seg), the layout's blocks and counters, the
//         reaction data of the chemistry set-up (KDXR_RDREAC, KDXR_RDWRK2 word 53, KDXR_RDWORK
//         word 57), the film-point areas of VT_VTIDX1 words 60-63.
// Out:    FilmCall fields; rows and derivatives of LF_HOLDUP/VF_HOLDUP and LF_SUMX/VF_SUMX; the
//         generation profiles (VT_VTIDX1 68, 69) of a residual evaluation.
// Status: none: reaction data or film-point areas not located are reported as missing arrays.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/film.h"
#include "src/ratebased/residuals/rd3eval.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "src/shared/weights.h"

namespace kdx::vt {

std::vector<Real> film_region_fractions(Int nrgn, const Real* points) {
  const Int n = std::max<Int>(nrgn, 1);
  std::vector<Real> f(size_t(n), 1.0 / Real(n));
  if (!points || n < 2) return f;
  Real prev = 0.0;
  for (Int p = 1; p < n; ++p) f[size_t(p - 1)] = points[p - 1] - prev, prev = points[p - 1];
  f[size_t(n - 1)] = 1.0 - prev;
  return f;
}

Real film_holdup_value(const FilmHoldupIn& in, std::vector<Real>* dq, Real& dqds, Real& dqdq, Int& ierr) {
  const Int n = in.nc;
  Int kopt = dq ? 3 : 1, iph = in.liquid ? 2 : 1, ldp = dq && in.ldp ? -1 : 0, ncf = n, stage = in.stage;
  std::vector<Real> sav(in.sav, in.sav + n + 2);
  Real rel = 1e-6, t = sav[size_t(n)], p = in.p, vol = 0;
  std::vector<Int> ids, list, map(static_cast<size_t>(n));
  for (Int i = 1; i <= n; ++i)
    if (in.liquid ? in.cls[i - 1] <= 0 : in.cls[i - 1] >= 0) ids.push_back(in.comps[i - 1]), list.push_back(i);
  Int np = Int(list.size());
  std::vector<Real> dif(size_t(n * n), 0.0), ddif(size_t(n * n * (n + 2)), 0.0), difw(size_t(n * n), 0.0),
      dvol(size_t(n + 2), 0.0);
  ierr = 0;
  VTDIFF(kopt, iph, ldp, in.kopset, t, p, ncf, const_cast<Int*>(in.comps), in.cls, sav.data(), stage, dif.data(),
         ddif.data(), difw.data(), rel, ierr);
  VTVOLM(kopt, iph, ldp, in.kopset, t, p, ncf, nullptr, sav.data(), vol, dvol.data(), np, ids.data(), list.data(),
         stage, nullptr, nullptr, rel);
  std::vector<Real> x(size_t(std::max<Int>(np, 1)), 0.0), mw(size_t(n), 0.0), df(size_t(n + 2), 0.0), zero = df,
      w26 = df, w27 = df;
  for (Int i = 1; i <= n; ++i) map[size_t(i - 1)] = i, mw[size_t(i - 1)] = CMPMW(in.comps[i - 1]);
  for (Int k = 1; k <= np; ++k) x[size_t(k - 1)] = sav[size_t(list[size_t(k - 1)] - 1)];
  Int mode = dq ? 3 : 1, code = in.code;
  Real q = in.q, r = in.r, s = in.s, eps = VT_VTGPAR.r(vtgpar::WEIGHT_ADD), f = 0;
  dqds = dqdq = 0;
  VTPAVG(mode, ldp, ncf, map.data(), nullptr, np, list.data(), x.data(), nullptr, q, r, s, eps, nullptr, mw.data(), code,
         f, df.data(), zero.data(), dqds, dqdq, dif.data(), ddif.data(), vol, dvol.data(), w26.data(), w27.data());
  if (dq) *dq = df;
  return ierr > 0 ? std::numeric_limits<Real>::quiet_NaN() : f;
}

}  // namespace kdx::vt

namespace kdx::vt::rd3res {

namespace {

bool vapour_type(Int t) { return t >= 10 && t <= 19; }

}  // namespace

// The stage's reactions of the film's phase: equilibrium entries (and the chemistry tables their
// rows read), the kinetic range with its power laws or the set's user routine, the film's
// hold-up, and the film's extents in X, which follow the position's bulk extents, liquid film
// first.
void Residuals::film_reactions(FilmCall& a, bool liquid, FilmChemistry& q) {
  const Int j = j_, nc = nc_;
  const Seg& s = L.seg(j);
  const auto ip = [&](Int off, Int k) -> Int* { return off >= 1 && a_.iwork ? a_.iwork + off + k - 2 : nullptr; };
  const auto rp = [&](Int off, Int k) -> Real* { return off >= 1 && a_.rwork ? a_.rwork + off + k - 2 : nullptr; };
  a.neqr = c_.neq, a.kceq = c_.eq0, a.kckin = c_.kn0;
  a.nkv = c_.kv, a.nkl = c_.kl, a.nkin = c_.kv + c_.kl;
  a.neql = a.neqv = 0;
  for (Int e = 1; e <= c_.neq; ++e) ++(vapour_type(ls.rxtype.at(size_t(c_.eq0 + e - 2))) ? a.neqv : a.neql);
  a.krtyp = c_.neq > 0 ? &ls.rxtype.at(size_t(c_.eq0 - 1)) : nullptr;
  a.stoi = ls.stoich.data();
  a.hold_film = A.s(liquid ? vtidx1::HOLD_LF : vtidx1::HOLD_VF, j);
  a.hold_other = A.s(liquid ? vtidx1::HOLD_V : vtidx1::HOLD_L, j);
  // The film's extents: past the bulk extents of the phases present, and for the vapour film past
  // the liquid film's regions.
  const Block& b = L.positions().blk[size_t(j)];
  const bool lq = s.f0 || s.f1, vp = s.f2 || s.f3;
  Int ext = b.k3;
  for (Int e = 1; e <= c_.neq; ++e) ext += (vapour_type(ls.rxtype.at(size_t(c_.eq0 + e - 2))) ? vp : lq) ? 1 : 0;
  for (Int k = 1; k <= c_.kv + c_.kl; ++k) ext += (k <= c_.kv ? vp : lq) ? 1 : 0;
  if (!liquid && s.lfc >= 2) ext += std::max<Int>(s.lfp, 1) * (a.neql + c_.kl);
  a.kpext = ext - sh.offs_var;
  // Built-in kinetics of the set's rate-controlled reactions, from its first kinetic row.
  const Int kn0 = c_.kn0;
  if (a.nkin > 0) {
    a.kin.basis = ip(KDXR_RDREAC.i(rdreac::RX_TYPE), kn0);
    a.kin.k0 = rp(KDXR_RDREAC.i(rdreac::RATE_K0), kn0), a.kin.nexp = rp(KDXR_RDREAC.i(rdreac::RATE_NEXP), kn0);
    a.kin.eact = rp(KDXR_RDREAC.i(rdreac::RATE_EACT), kn0),
    a.kin.aexp = rp(KDXR_RDREAC.i(rdreac::RATE_EXP), (kn0 - 1) * nc + 1);
    a.kin.t0 = rp(KDXR_RDWRK2.i(rdwrk2::TRX), kn0);
    // The stage's reaction set, whose record names the user kinetics routine when there is one.
    const Int* set = ip(KDXR_RDREAC.i(rdreac::STAGE_SET), j);
    const Int* ptr = set && *set >= 1 ? ip(KDXR_RDREAC.i(rdreac::IPTR), *set) : nullptr;
    a.kin.rxptr = ptr ? *ptr : 0;
    if (!a.kin.basis || !a.kin.k0 || !a.kin.nexp || !a.kin.eact || !a.kin.aexp || !a.kin.t0) {
      A.absent("REACTION DATA");
      a.nkin = a.nkl = a.nkv = 0;
    }
  }
  if (c_.neq < 1) return;
  // Equilibrium entries: bases and forms by reaction instance, exponents by reaction row.
  const Int off = c_.eq0 - 1, nrow = Int(ls.rxtype.size());
  q.basis.assign(size_t(off + c_.neq), 2), q.form.assign(size_t(off + c_.neq), 1);
  Int before = 0;
  for (Int k = 1; k < j; ++k) before += L.context(k).neq;
  for (Int e = 1; e <= c_.neq; ++e) {
    q.basis[size_t(off + e - 1)] = ls.rxtype.at(size_t(off + e - 1));
    if (KDXR_RDWORK.i(rdwork::RX_STATUS) >= 1)
      q.form[size_t(off + e - 1)] = A.iw(KDXR_RDWORK.i(rdwork::RX_STATUS), before + e, 1);
  }
  q.alpha.assign(size_t(std::max<Int>(nrow, 1) * nc), 0.0), q.beta = q.alpha;
  const Int xo = KDXR_RDREAC.i(rdreac::POWER_EXP);
  for (Int r = 1; r <= nrow; ++r)
    for (Int i = 1; i <= nc; ++i) {
      const Real n = ls.stoich.at(size_t((r - 1) * nc + i - 1));
      const size_t at = size_t((r - 1) * nc + i - 1);
      q.alpha[at] = xo >= 1 ? A.rw(xo, (r - 1) * nc + i) : std::max(-n, 0.0);
      q.beta[at] = xo >= 1 ? A.rw(xo, nc * nrow + (r - 1) * nc + i) : std::max(n, 0.0);
    }
  // The chemistry constants read the set-up's tables, the component list twice its length and
  // per-stage records of zeros.
  q.count.assign(8, 0), q.count[0] = nc;
  q.list.assign(size_t(2 * nc), 0);
  for (Int i = 0; i < nc; ++i) q.list[size_t(i)] = q.list[size_t(nc + i)] = A.comps()[i];
  q.recs.assign(size_t(6 * std::max<Int>(j, 1)), 0), q.salts.assign(1, 0);
  q.words.assign(size_t(nrow + 8), 0.0), q.scratch.assign(size_t(4 * nc + 64), 0.0);
  q.level = UU_KDXRC1.i(uurc1::LEVEL);
  FilmEquilibria& e = a.eq;
  e.basis = q.basis.data(), e.form = q.form.data(), e.alpha = q.alpha.data(), e.beta = q.beta.data();
  e.count = q.count.data(), e.comps = q.list.data(), e.stagerec = q.recs.data(), e.salts = q.salts.data();
  e.word21 = q.words.data(), e.arg23 = q.scratch.data(), e.arg24 = &q.level;
  e.tab1 = ip(KDXR_RDREAC.i(rdreac::SET_COUNTS), 1), e.tab2 = ip(KDXR_RDREAC.i(rdreac::SET_FIRST), 1),
  e.rxset = ip(KDXR_RDREAC.i(rdreac::STAGE_SET), 1);
  e.phase = ip(KDXR_RDREAC.i(rdreac::RX_TYPE), 1), e.work = rp(KDXR_RDREAC.i(rdreac::KEQ_COEF), 1),
  e.stoich = rp(KDXR_RDREAC.i(rdreac::STOICH), 1);
  if (!e.tab1 || !e.tab2 || !e.rxset || !e.phase || !e.work || !e.stoich) {
    A.absent("REACTION DATA");
    a.neql = a.neqv = 0;
  }
}

// The position's first interior point of a divided film in the film-point areas: the points of the
// positions before it, liquid film first, as the unknowns are laid out.
Int Residuals::first_film_point(bool liquid) const {
  Int first = 1;
  const auto interior = [](Int code, Int np) { return code >= 3 ? std::max<Int>(np - 1, 0) : 0; };
  for (Int k = 1; k < j_; ++k) {
    const Seg& t = L.seg(k);
    if (t.f4) first += interior(t.lfc, t.lfp) + interior(t.vfc, t.vfp);
  }
  const Seg& s = L.seg(j_);
  if (!liquid) first += interior(s.lfc, s.lfp);
  return first;
}

// Interior point p of the position's film in film-point area w (61 temperatures; 62, 63
// compositions and fluxes, component i).
Real* Residuals::film_point(int w, bool liquid, Int p, Int i) const {
  const Int base = VT_VTIDX1.i(w), k = first_film_point(liquid) + p - 1;
  if (base < 1) {
    A.absent("FILM-POINT");
    return nullptr;
  }
  return &plex(base + (w == 61 ? k : (k - 1) * nc_ + std::max<Int>(i, 1)) - 1).r;
}

// A divided film: its regions, their relative thicknesses and its interior points.
void Residuals::film_points(FilmCall& a, bool liquid) {
  const Seg& s = L.seg(j_);
  a.nrgn = std::max<Int>(liquid ? s.lfp : s.vfp, 1);
  std::vector<Real>& fr = rgnfr_[liquid ? 0 : 1];
  const Int listed = liquid ? sl_.ldisc : sl_.vdisc;
  fr = film_region_fractions(a.nrgn, listed >= 1 && a_.realv ? a_.realv + listed - 1 : nullptr);
  a.rgnfr = fr.data();
  if (a.nrgn < 2) return;
  a.tpt = film_point(61, liquid, 1), a.xpt = film_point(62, liquid, 1, 1), a.fluxpt = film_point(63, liquid, 1, 1);
  // Without the areas the film has no interior to evaluate: one region over the whole film, whose
  // row count then fails the walk behind the missing arrays' message.
  if (!a.tpt || !a.xpt || !a.fluxpt) a.nrgn = 1, fr.assign(1, 1.0);
}

// What an electrolyte film adds: the charges by component number (the gathered lists' charges,
// the ones the pattern counts), and for the liquid film its electric potentials (one a region,
// the whole film's first) from the unknowns, where the layout gives the film its potentials.
void Residuals::electrolyte(FilmCall& a, bool liquid) {
  Int top = 1;
  for (Int c : ls.compno) top = std::max(top, c);
  zchg_.assign(size_t(top), 0.0);
  for (size_t i = 0; i < ls.compno.size() && i < ls.charge.size(); ++i)
    if (ls.compno[i] >= 1) zchg_[size_t(ls.compno[i] - 1)] = ls.charge[i];
  a.zchg = zchg_.data();
  const Int pos = L.positions().blk[size_t(j_)].epoten;
  a.tr.epot = liquid && pos >= 1 && x_.size() ? &x_(pos - sh.offs_var) : nullptr;
}

// Room for every row one film can write: flux rows and flux differences, reactions and charge
// balance, per region.
Int Residuals::film_row_room(const FilmCall& a) const {
  return std::max<Int>(a.nrgn, 1) * (2 * nc_ + a.neqr + a.nkin + 1) + nc_ + 8;
}

// What the film's reactions make joins the position's generation profile of the film's phase
// (the report's and the end-of-run audit's), from the film's extents in X.
void Residuals::film_generation(const FilmCall& a, bool liquid) {
  if (jac_ || VT_VTIDX1.i(vtidx1::RXN_L) < 1 || VT_VTIDX1.i(vtidx1::RXN_V) < 1 || !a.x) return;
  const int w = liquid ? vtidx1::RXN_L : vtidx1::RXN_V;
  const Int regions = a.ifilm >= 3 ? std::max<Int>(a.nrgn, 1) : 1;
  Int k = a.kpext;
  for (Int p = 1; p <= regions; ++p) {
    for (Int e = 1; e <= a.neqr; ++e) {
      if (vapour_type(a.krtyp[e - 1]) == liquid) continue;
      const Real ext = a.x[k++ - 1];
      for (Int i = 1; i <= nc_; ++i) A.c(w, i, j_) += ls.stoich.at(size_t((a.kceq + e - 2) * nc_ + i - 1)) * ext;
    }
    for (Int r = liquid ? a.nkv + 1 : 1; r <= (liquid ? a.nkv + a.nkl : a.nkv); ++r) {
      const Real ext = a.x[k++ - 1];
      for (Int i = 1; i <= nc_; ++i) A.c(w, i, j_) += ls.stoich.at(size_t((a.kckin + r - 2) * nc_ + i - 1)) * ext;
    }
  }
}

// The film's hold-up (its volume, the interfacial area times the film thickness D / k, in the
// basis of the hold-up the stage's reactions are given) from the pair-averaged diffusivities,
// the molar volume and the weights of the film-average state. With dq: the derivatives in that
// state (components by column place, temperature, pressure), in the area and the transfer factor.
Real Residuals::film_holdup(bool liquid, std::vector<Real>* dq, Real& dqds, Real& dqdq) {
  const Int j = j_;
  FilmHoldupIn in;
  in.liquid = liquid, in.stage = std::min(j, sh.nstg), in.nc = nc_, in.comps = A.comps(), in.cls = cls_.data();
  in.kopset = A.kopset(j), in.sav = (liquid ? sav3_ : sav4_).data(), in.p = pc_;
  in.q = A.s(liquid ? vtidx1::KL_PRE : vtidx1::KV_PRE, j), in.r = liquid ? nl_ : nv_, in.s = A.s(vtidx1::AREA, j);
  in.code = holdup_basis(A.iw(KDXR_RDREAC.i(liquid ? 23 : 20), j, 1));
  in.ldp = sh.variable(16) || c_.pa;
  Int ierr = 0;
  const Real q = film_holdup_value(in, dq, dqds, dqdq, ierr);
  if (ierr > 0 && diffusivity_failure.empty()) diffusivity_failure = liquid ? "LIQUID" : "VAPOR";
  return q;
}

// The film hold-up row: the unknown against the film's hold-up, scaled by the section's hold-up
// factor over its area factor (the film hold-up is per area the correlations' area carries).
void Residuals::film_holdup_row(const Item& it) {
  const bool liquid = it.kind == K::LF_HOLDUP;
  Real dqds = 0, dqdq = 0;
  const Real q = film_holdup(liquid, nullptr, dqds, dqdq);
  const Real c = bb_ * (liquid ? sl_.lhldf : sl_.vhldf) / sl_.areaf;
  return put((A.s(liquid ? vtidx1::HOLD_LF : vtidx1::HOLD_VF, it.j) - c * q) / sc_.S[liquid ? 7 : 8]);
}

// An interior point's compositions sum to one.
void Residuals::film_sum_row(const Item& it) {
  const bool liquid = it.kind == K::LF_SUMX;
  Real v = -1;
  for (Int i = 1; i <= nc_; ++i)
    if (liquid ? L.v(i) <= 0 : L.v(i) >= 0)
      if (const Real* x = film_point(62, liquid, it.p, i)) v += *x;
  return put(v);
}

// Derivatives of the film hold-up row: the film-average state moves with the interface and the
// bulk at the film position, the temperature linearly.
void Residuals::jac_film_holdup(const Item& it) {
  const Int j = it.j;
  const bool liquid = it.kind == K::LF_HOLDUP;
  std::vector<Real> dq;
  Real dqds = 0, dqdq = 0;
  const Real q = film_holdup(liquid, &dq, dqds, dqdq);
  const Real s = sc_.S[liquid ? 7 : 8], fa = sl_.areaf, c = bb_ * (liquid ? sl_.lhldf : sl_.vhldf) / fa;
  const Real wf = VT_VTGPAR.r(vtgpar::FILM_POS);
  d(A.s(liquid ? vtidx1::HOLD_LF : vtidx1::HOLD_VF, j), 1 / s);
  for (Int i = 1; i <= nc_; ++i) {
    if (!(liquid ? L.v(i) <= 0 : L.v(i) >= 0)) continue;
    Int klog = 1, llog = VT_VTGPAR.i(vtgpar::LOGMEAN) >= 2 ? -1 : 0;
    Real w = wf, xi = A.c(liquid ? vtidx1::XINTF : vtidx1::YINTF, i, j),
         xb = liquid ? xc_[size_t(i - 1)] : yc_[size_t(i - 1)], v = 0, da = 0, db = 0;
    VTLOG2(klog, llog, w, xi, xb, v, da, db);
    const Real g = -c / s * dq[size_t(i - 1)];
    d(A.c(liquid ? vtidx1::XINTF : vtidx1::YINTF, i, j), g * da);
    d(liquid ? xs(i) : ys(i), g * db);
  }
  const Real gt = -c / s * dq[size_t(nc_)];
  d(liquid ? tls() : tvs(), gt * wf);
  d(A.s(vtidx1::TI, j), gt * (1 - wf));
  if (sh.variable(16) || c_.pa) d(ps(), -c / s * dq[size_t(nc_ + 1)]);
  d(A.s(vtidx1::AREA, j), -c / s * dqds);
  d(A.s(liquid ? vtidx1::KL_PRE : vtidx1::KV_PRE, j), -c / s * dqdq);
  const Int fcol = liquid ? c_.lhldf : c_.vhldf;
  if (fcol != 0) dc(fcol, -bb_ * q / (s * fa));
  const bool split = c_.areaf2 != 0;
  if (c_.areaf != 0) dc(c_.areaf, q * c / (s * fa) * (split ? 1.0 - sl_.frac : 1.0));
  if (split) dc(c_.areaf2, q * c / (s * fa) * sl_.frac);
}

void Residuals::jac_film_sum(const Item& it) {
  const bool liquid = it.kind == K::LF_SUMX;
  for (Int i = 1; i <= nc_; ++i)
    if (liquid ? L.v(i) <= 0 : L.v(i) >= 0)
      if (const Real* x = film_point(62, liquid, it.p, i)) d(*x, 1.0);
}

}  // namespace kdx::vt::rd3res
