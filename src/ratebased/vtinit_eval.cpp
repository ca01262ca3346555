// The second half of the rate-based initialisation: the scale factors of the transfer variable
// families, each position's transfer quantities at its starting state (interfacial area, film
// mass- and heat-transfer pre-factors and exponents, through the section's correlations and its
// correction factors), the reaction hold-ups and the extents of the rate-controlled reactions
// (taken from the equilibrium column, or the rates at the start state) and of the equilibrium
// reactions, the film hold-ups, extents and interior points of reacting films, the flow-model
// blocks, and a reference component for every rate-based stage.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/correlations/vtcorr.h"
#include "src/ratebased/residuals/film.h"
#include "src/ratebased/residuals/kinetics.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/structure/layout.h"
#include "src/ratebased/vtinit.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/shared/store.h"

namespace kdx::vtinit {

namespace {

// The scale of each transfer family: its profile word and its default.
struct Scale {
  int word;
  Real dflt;
};
constexpr Scale kScales[10] = {{0, 0}, {8, 1.0}, {12, 1.0}, {10, 1.0}, {15, 1.0}, {31, 1.0},
                               {32, 1.0}, {33, 1e-6}, {34, 1e-6}, {4, 1.0}};

void default_scales() {
  for (int k = 1; k <= 9; ++k) VTF_VTSCAL.r(k) = kScales[k].dflt;
}

// Step 1: stored profiles give the scales when every stored coefficient and area is usable;
// one that is not sends the run back to a fresh start.
void step1_scales(const Column& c) {
  default_scales();
  if (VT_VTGPAR.i(vtgpar::RESTART) != 2) return;
  auto usable = [&](Real v) { return v > 0.0 && input::given(v); };
  for (Int i = 1; i <= c.m; ++i) {
    bool ok = true;
    if (c.f(vtidx1::LFILM_MODEL, i) > 0) ok = ok && usable(c.p(vtidx1::KL_PRE, i)) && usable(c.p(vtidx1::HL_PRE, i));
    if (c.f(vtidx1::VFILM_MODEL, i) > 0) ok = ok && usable(c.p(vtidx1::KV_PRE, i)) && usable(c.p(vtidx1::HV_PRE, i));
    if (c.on(37, i)) ok = ok && usable(c.p(vtidx1::AREA, i));
    if (!ok) {
      VT_VTGPAR.i(vtgpar::RESTART) = 1;
      default_scales();
      return;
    }
  }
  for (Int i = 1; i <= c.m; ++i)
    for (int k = 1; k <= 9; ++k) {
      const int w = kScales[k].word;
      const bool take = (k <= 2 && c.f(vtidx1::LFILM_MODEL, i) > 0) ||
                        ((k == 3 || k == 4) && c.f(vtidx1::VFILM_MODEL, i) > 0) || (k >= 5 && k <= 8) ||
                        (k == 9 && c.on(37, i));
      if (take && input::given(c.p(w, i))) VTF_VTSCAL.r(k) = std::max(VTF_VTSCAL.r(k), c.p(w, i));
    }
}

// The phase lists of the column (liquid, vapour): identities for the property library and the
// column-list positions.
struct PhaseList {
  Int n = 0;
  std::vector<Int> id, pos;
};
PhaseList phase_list(const Column& c, bool vapour) {
  PhaseList l;
  const IVec flag = c.iw(KDXR_RDREAC.i(rdreac::COMP_PHASE), c.nc);
  for (Int k = 1; k <= c.nc; ++k) {
    const Int f = flag.size() ? flag(k) : 0;
    if (vapour ? f >= 0 : f <= 0) l.id.push_back(c.comps()[k - 1]), l.pos.push_back(k), ++l.n;
  }
  return l;
}

// Step 2c: the properties the correlations take, at the position's bulk states.
struct Props {
  Real viscl = 0, viscv = 0, voll = 0, volv = 0, sigma = 0, cpl = 0, cpv = 0, condl = 0, condv = 0;
};
Props step2c_properties(const Column& c, Int i, const PhaseList& pl, const PhaseList& pv) {
  Props o;
  Int kopt = 1, ldp = -1, ncf = c.nc, nl = pl.n, nv = pv.n, stage = std::min(i, c.n), liq = 2, vap = 1, two = 2;
  Int ierr = 0;
  Real tl = c.p(vtidx1::TL, i), tv = c.p(vtidx1::TV, i), p = c.pres(i), rel = 1e-6, h = 0;
  Real* x = &c.c(vtidx1::X, i, 1);
  Real* y = &c.c(vtidx1::Y, i, 1);
  Int* opt = const_cast<Int*>(c.propopt(stage));
  Int* idl = const_cast<Int*>(pl.id.data());
  Int* pol = const_cast<Int*>(pl.pos.data());
  Int* idv = const_cast<Int*>(pv.id.data());
  Int* pov = const_cast<Int*>(pv.pos.data());
  std::vector<Real> d(static_cast<size_t>(ncf + 2) * 2), dd(static_cast<size_t>(ncf + 2) * 2);
  VTVOLM(kopt, liq, ldp, opt, tl, p, ncf, nullptr, x, o.voll, d.data(), nl, idl, pol, stage, nullptr, nullptr, rel);
  VTVOLM(kopt, vap, ldp, opt, tv, p, ncf, nullptr, y, o.volv, d.data(), nv, idv, pov, stage, nullptr, nullptr, rel);
  VTVISC(kopt, liq, ldp, opt, tl, p, ncf, nullptr, x, o.viscl, d.data(), nl, idl, pol, stage, nullptr, nullptr, rel);
  VTVISC(kopt, vap, ldp, opt, tv, p, ncf, nullptr, y, o.viscv, d.data(), nv, idv, pov, stage, nullptr, nullptr, rel);
  VTTCON(kopt, liq, ldp, opt, tl, p, ncf, nullptr, x, o.condl, d.data(), nl, idl, pol, stage, nullptr, nullptr, rel,
         ierr);
  VTTCON(kopt, vap, ldp, opt, tv, p, ncf, nullptr, y, o.condv, d.data(), nv, idv, pov, stage, nullptr, nullptr, rel,
         ierr);
  std::vector<Int> all(c.comps(), c.comps() + c.nc), skip(static_cast<size_t>(c.nc), 0);
  VTSIGM(kopt, ldp, opt, tl, p, ncf, all.data(), skip.data(), x, y, stage, o.sigma, d.data(), nullptr, rel);
  // The heat capacities come with the enthalpies.
  VTENTH(kopt, liq, ldp, two, opt, tl, p, ncf, nullptr, x, h, o.cpl, d.data(), dd.data(), nl, idl, pol, stage, nullptr,
         nullptr, rel);
  VTENTH(kopt, vap, ldp, two, opt, tv, p, ncf, nullptr, y, h, o.cpv, d.data(), dd.data(), nv, idv, pov, stage, nullptr,
         nullptr, rel);
  return o;
}

// Step 2d: the section's correlations at the position's state.
struct Transfer {
  Real area = 0, kl = 0, nl = 0, kv = 0, nv = 0, hfl = 0, hekl = 0, hedl = 0, hfv = 0, hekv = 0, hedv = 0;
  Real holdl = 0, holdv = 0;
};
Transfer step2d_correlations(const Column& c, Int i, const SectionLook& s, const Props& pr, Int wantl, Int wantv,
                             Int basisl, Int basisv) {
  Transfer t;
  Int kstg = i, sectype = s.rtype, id1 = s.rnum, id2 = 0, id3 = 0, nprop = 1, nc = c.nc;
  const IVec flag = c.iw(KDXR_RDREAC.i(rdreac::COMP_PHASE), c.nc);
  std::vector<Int> idx(c.comps(), c.comps() + c.nc), flags(static_cast<size_t>(c.nc), 0);
  for (Int k = 1; k <= flag.size(); ++k) flags[size_t(k - 1)] = flag(k);
  std::vector<Real> xc, yc, x(size_t(c.nc)), y(size_t(c.nc));
  for (Int k = 1; k <= c.nc; ++k) {
    if (flags[size_t(k - 1)] <= 0) xc.push_back(c.c(vtidx1::X, i, k));
    if (flags[size_t(k - 1)] >= 0) yc.push_back(c.c(vtidx1::Y, i, k));
  }
  Real a10 = 0, a11 = 0, l = c.L(i), v = c.V(i), tl = c.p(vtidx1::TL, i), tv = c.p(vtidx1::TV, i), p = c.pres(i);
  Real* mw = &plex(DMS_IPOFF1.i(dmsw::MW) + 1).r;
  // The group's diameter and the section's height per stage stand for the section input's.
  Int nover = 0;
  Int ocode[2] = {0, 0};
  Real oval[2] = {0, 0};
  if (s.gdiam > 0.0 && input::given(s.gdiam)) ocode[nover] = 1, oval[nover++] = s.gdiam;
  if (s.rtype == 2 && input::given(s.hetp2) && s.hetp2 > 0.0) ocode[nover] = 12, oval[nover++] = s.hetp2;
  std::vector<Real> refl(size_t(c.nc + 2)), refv(size_t(c.nc + 2));
  for (Int k = 1; k <= c.nc; ++k)
    refl[size_t(k - 1)] = c.c(vtidx1::X, i, k), refv[size_t(k - 1)] = c.c(vtidx1::Y, i, k);
  refl[size_t(c.nc)] = tl, refv[size_t(c.nc)] = tv, refl[size_t(c.nc + 1)] = refv[size_t(c.nc + 1)] = p;
  Props q = pr;
  std::vector<Real> dz(size_t(c.nc + 2), 0.0);
  Int ld = 2 * c.nc + 25, diag = 0, o = 0;
  std::vector<Real> uref(size_t(ld) * 8, 0.0), ust(size_t(ld) * 8, 0.0), uder(size_t(ld) * 8, 0.0),
      work(size_t(std::max<Int>(c.nc, 1)), 0.0);
  std::vector<Int> optset(c.propopt(std::min(i, c.n)), c.propopt(std::min(i, c.n)) + 6);
  VTCORR(kstg, sectype, id1, id2, id3, nprop, nc, idx.data(), flags.data(), &a10, &a11, l, v, xc.data(), yc.data(),
         x.data(), y.data(), tl, tv, p, mw, nover, ocode, oval, c.intv.data(), c.realv.data(), t.area, t.kl, t.nl, t.kv,
         t.nv, t.hfl, t.hekl, t.hedl, t.hfv, t.hekv, t.hedv, t.holdl, t.holdv, refl.data(), refv.data(), q.viscl, dz.data(),
         q.viscv, dz.data(), q.voll, dz.data(), q.volv, dz.data(), q.sigma, dz.data(), q.cpl, dz.data(), q.cpv,
         dz.data(), q.condl, dz.data(), q.condv, dz.data(), ld, uref.data(), ust.data(), uder.data(), optset.data(),
         diag, basisl, basisv, work.data(), o, o, o, o, wantl, wantv);
  return t;
}

// Step 2e: the stage's pressure drop and flooding approach from the sizing library, with the
// section that rates the position, else the transfer section on its base-flooding position. A
// stage the library cannot rate keeps the cleared values (its residual rows then fail by name).
void step2e_hydraulics(const Column& c, Int i, const SectionLook& s, const Props& pr) {
  const bool own = s.htype >= 2;
  Int kind = own ? s.htype : s.rtype, code = own ? s.hnum : s.rnum, stage = i, nstg = c.n, nc = c.nc, mode = 1, st = 0,
      level = UU_KDXRC1.i(uurc1::LEVEL), w70 = KDXR_RDTPSR.i(70), lintv = c.intv.size(), lrealv = c.realv.size();
  Int rbflag = c.on(37, i) ? -1 : 0;
  Real l = c.L(i), v = c.V(i), p = c.pres(i), rmiss = c.rmiss, diam = s.gdiam, height = own ? s.hetp1 : s.hetp2;
  Real vml = pr.voll, vmv = pr.volv, mul = pr.viscl, muv = pr.viscv, sig = pr.sigma, dp = 0, fap = 0;
  std::vector<Real> dz(size_t(c.nc + 2), 0.0);
  const Real* mw = &plex(DMS_IPOFF1.i(dmsw::MW) + 1).r;
  TPSR_EOTPSR2(&kind, &code, &stage, &rbflag, &nstg, &p, &l, &v, &nc, c.comps(), mw, &c.c(vtidx1::X, i, 1),
               &c.c(vtidx1::Y, i, 1), &rmiss, &vml, dz.data(), &vmv, dz.data(), &mul, dz.data(), &muv, dz.data(), &sig,
               dz.data(), &lintv, &lrealv, c.intv.data(), c.realv.data(), &level, nullptr, nullptr, &w70, &mode, &diam,
               &height, &dp, &fap, nullptr, &st);
  if (st != 0) return;
  if (s.htype > 1) c.p(vtidx1::HYD_DROP, i) = dp;
  if (kind >= 2 && kind <= 4) c.p(vtidx1::HYD_FLOOD, i) = fap;
}

// Step 2h: one flow-model block of position i (its flow, temperature and composition words)
// from the bulk profiles of the phase (flow, temperature and composition words).
struct BlockWords {
  int flow, temp, comp;
};
void start_block(const Column& c, Int i, BlockWords b, int flow, int temp, int comp) {
  c.p(b.flow, i) = c.p(flow, i), c.p(b.temp, i) = c.p(temp, i);
  for (Int k = 1; k <= c.nc; ++k) c.c(b.comp, i, k) = c.c(comp, i, k);
}

// Step 2f, equilibrium entries: ln K at the position's temperatures sets the scale of the
// equilibrium rows (the largest |ln K| of the column, at least 1); the extents are the equilibrium
// column's and the liquid-phase ones leave the start's interface rates, or start at 0.
void step2f_equilibria(Column& c, Int i, const ReactionLook& r, Int at, bool keep_rates) {
  const Int first = c.eq_cursor;
  c.eq_cursor += r.block;
  if (r.block < 1 || VT_VTIDX1.i(vtidx1::RXN_ENTRIES) < 1) return;
  std::vector<Real> lnk, dlnk;
  if (vt::position_equilibrium_constants(c.iwork, c.rwork, c.comps(), c.nc, i, c.p(vtidx1::TL, i), c.p(vtidx1::TV, i),
                                         false, lnk, dlnk)) {
    if (!c.scaled_eq) DU_RDREA4.r(2) = 1.0, c.scaled_eq = true;
    for (Int e = 1; e <= std::min<Int>(r.block, Int(lnk.size())); ++e)
      DU_RDREA4.r(2) = std::max(DU_RDREA4.r(2), std::fabs(lnk[size_t(e - 1)]));
  }
  const Int eqext = KDXR_RDREAC.i(rdreac::EXTENTS);
  const bool taken = VT_VTGPAR.i(vtgpar::EQ_START) == 1 && eqext >= 1 && c.rwork;
  const RVec stoich = c.rw(KDXR_RDREAC.i(rdreac::STOICH), c.nc * (r.e1 + r.block - 1));
  const IVec types = c.iw(KDXR_RDREAC.i(rdreac::RX_TYPE), r.e1 + r.block - 1);
  const bool liquid = c.on(38, i) || c.on(39, i);
  for (Int e = 1; e <= r.block; ++e) {
    const Real v = taken ? c.rwork[eqext + first + e - 2] : 0.0;
    plex(VT_VTIDX1.i(vtidx1::RXN_ENTRIES) + at + e - 1).r = v;
    const Int t = types.size() ? types(r.e1 + e - 1) : 0;
    if (keep_rates || v == 0.0 || (t >= 10 && t <= 19) || !liquid || !stoich.size()) continue;
    for (Int n = 1; n <= c.nc; ++n) c.c(vtidx1::FLUX, i, n) -= stoich((r.e1 + e - 2) * c.nc + n) * v;
  }
}

// Step 2f: the extents of position i's rate-controlled reactions, after its equilibrium entries
// in the area of word 59; the liquid-side interface rates of the start lose what the reactions
// make, so that the first residuals keep the equilibrium column's balances. KEEP_RATES: the
// interface rates are a stored rate-based column's, which already balance with its reactions:
// they stay, and the rate-controlled extents are the rates at that column's state.
void step2f_kinetics(Column& c, Int i, const ReactionLook& r, bool keep_rates = false) {
  const Int at = c.rx_cursor + r.block;
  c.rx_cursor += r.block + r.nk;
  step2f_equilibria(c, i, r, at - r.block, keep_rates);
  const Int eqrates = c.lnew3p ? KDXR_RDSOLV.i(16) : KDXR_RDSLV2.i(18);
  const Int first = c.kin_cursor;
  c.kin_cursor += r.nk;
  if (r.nk < 1 || VT_VTIDX1.i(vtidx1::RXN_ENTRIES) < 1) return;
  const RVec stoich = c.rw(KDXR_RDREAC.i(rdreac::STOICH), c.nc * (r.e3 + r.nk - 1));
  const bool liquid = c.on(38, i) || c.on(39, i);
  if (!keep_rates && VT_VTGPAR.i(vtgpar::EQ_START) == 1 && eqrates >= 1 && c.rwork) {
    for (Int k = 1; k <= r.nk; ++k) {
      const Real v = c.rwork[eqrates + first + k - 2];
      plex(VT_VTIDX1.i(vtidx1::RXN_ENTRIES) + at + k - 1).r = v;
      if (k <= r.kv || !liquid || !stoich.size()) continue;
      for (Int n = 1; n <= c.nc; ++n) c.c(vtidx1::FLUX, i, n) -= stoich((r.e3 + k - 2) * c.nc + n) * v;
    }
    return;
  }
  vt::KineticState s;
  s.j = i, s.stage = std::min(i, c.n), s.tl = c.p(vtidx1::TL, i), s.tv = c.p(vtidx1::TV, i), s.p = c.pres(i);
  s.lflow = c.L(i), s.vflow = c.V(i), s.hl = c.p(vtidx1::HOLD_L, i), s.hv = c.p(vtidx1::HOLD_V, i);
  s.x = &c.c(vtidx1::X, i, 1), s.y = &c.c(vtidx1::Y, i, 1), s.kopset = const_cast<Int*>(c.propopt(s.stage));
  const vt::KineticRates k = vt::position_kinetics(c.iwork, c.rwork, c.comps(), c.nc, r.e3, r.kv, r.kl, s, false);
  for (Int q = 1; q <= r.nk; ++q) plex(VT_VTIDX1.i(vtidx1::RXN_ENTRIES) + at + q - 1).r = k.r[size_t(q - 1)];
  if (keep_rates) return;
  for (Int n = 1; n <= c.nc; ++n) c.c(vtidx1::FLUX, i, n) -= k.gv[size_t(n - 1)] + k.gl[size_t(n - 1)];
}

// Step 2d, a reacting film: its hold-up at the start, from the film-average state between the
// interface and the bulk, as the film hold-up rows form it.
Real step2d_film_holdup(const Column& c, Int i, bool liquid, Real exponent, Int kind) {
  const Int n = c.nc;
  std::vector<Real> sav(size_t(n + 2), 0.0);
  const Real wf = VT_VTGPAR.r(vtgpar::FILM_POS), ti = c.p(vtidx1::TI, i), tb = c.p(liquid ? vtidx1::TL : vtidx1::TV, i);
  Int klog = 1, llog = VT_VTGPAR.i(vtgpar::LOGMEAN) >= 2 ? -1 : 0;
  for (Int k = 1; k <= n; ++k) {
    Real w = wf, xi = c.c(liquid ? vtidx1::XINTF : vtidx1::YINTF, i, k), xb = c.c(liquid ? vtidx1::X : vtidx1::Y, i, k);
    VTLOGT(klog, llog, w, xi, xb, sav[size_t(k - 1)]);
  }
  sav[size_t(n)] = wf * tb + (1 - wf) * ti, sav[size_t(n + 1)] = c.pres(i);
  const IVec flag = c.iw(KDXR_RDREAC.i(rdreac::COMP_PHASE), n);
  std::vector<Int> cls(size_t(n), 0);
  for (Int k = 1; k <= flag.size(); ++k) cls[size_t(k - 1)] = flag(k);
  vt::FilmHoldupIn in;
  in.liquid = liquid, in.stage = std::min(i, c.n), in.nc = n, in.comps = c.comps(), in.cls = cls.data();
  in.kopset = const_cast<Int*>(c.propopt(in.stage)), in.sav = sav.data(), in.p = c.pres(i);
  in.q = c.p(liquid ? vtidx1::KL_PRE : vtidx1::KV_PRE, i), in.r = exponent, in.s = c.p(vtidx1::AREA, i),
  in.code = vt::holdup_basis(kind);
  Real dqds = 0, dqdq = 0;
  Int ierr = 0;
  const Real q = vt::film_holdup_value(in, nullptr, dqds, dqdq, ierr);
  return std::isfinite(q) ? q : 0.0;
}

// Step 2g: a reacting film starts with its bulk-side rates at the interface's, each region with
// its share of the position's reaction values (by the film's share of the phase's hold-up where
// the phase's reactions have one), and its interior points at the bulk state. The values follow
// the unknowns' order: the liquid film's regions, then the vapour film's, each region's
// equilibrium entries before its kinetic ones. AT is the position's first reaction value. A
// restart keeps the stored column's bulk-side rates.
void step2g_films(Column& c, Int i, const SectionLook& s, const ReactionLook& r, Int at, bool rl, bool rv,
                  bool restart = false) {
  const IVec types = c.iw(KDXR_RDREAC.i(rdreac::RX_TYPE), std::max<Int>(r.e1 + r.block - 1, r.e3 + r.nk - 1));
  const auto value = [&](Int k) {
    return VT_VTIDX1.i(vtidx1::RXN_ENTRIES) >= 1 ? plex(VT_VTIDX1.i(vtidx1::RXN_ENTRIES) + at + k - 1).r : 0.0;
  };
  for (int side = 0; side < 2; ++side) {
    const bool liquid = side == 0;
    const Int code = c.f(liquid ? vtidx1::LFILM_MODEL : vtidx1::VFILM_MODEL, i),
              np = std::max<Int>(c.f(liquid ? vtidx1::LFILM_POINTS : vtidx1::VFILM_POINTS, i), 1);
    if (code < 2) continue;
    if (!restart)
      for (Int k = 1; k <= c.nc; ++k) c.c(liquid ? vtidx1::FLUXLB : vtidx1::FLUXVB, i, k) = c.c(vtidx1::FLUX, i, k);
    const bool held = liquid ? rl : rv;
    const Real bulk = c.p(liquid ? vtidx1::HOLD_L : vtidx1::HOLD_V, i),
               film = c.p(liquid ? vtidx1::HOLD_LF : vtidx1::HOLD_VF, i);
    const Int listed = liquid ? s.ldisc : s.vdisc;
    const std::vector<Real> phi = vt::film_region_fractions(np, listed >= 1 ? &c.realv(listed) : nullptr);
    for (Int p = 1; p <= np; ++p) {
      const Real share = held && bulk > 0 ? 0.8 * phi[size_t(p - 1)] * film / bulk : 0.05 * phi[size_t(p - 1)];
      const auto put = [&](Real v) {
        if (VT_VTIDX1.i(vtidx1::FILM_RXN) >= 1) plex(VT_VTIDX1.i(vtidx1::FILM_RXN) + c.film_cursor).r = share * v;
        ++c.film_cursor;
      };
      for (Int e = 1; e <= r.block; ++e) {
        const Int t = types.size() ? types(r.e1 + e - 1) : 0;
        if ((t >= 10 && t <= 19) != liquid) put(value(e));
      }
      for (Int k = liquid ? r.kv + 1 : 1; k <= (liquid ? r.kv + r.kl : r.kv); ++k) put(value(r.block + k));
    }
    if (code < 3) continue;
    for (Int p = 1; p < np; ++p) {
      ++c.point_cursor;
      if (VT_VTIDX1.i(vtidx1::FILM_TEMP) >= 1)
        plex(VT_VTIDX1.i(vtidx1::FILM_TEMP) + c.point_cursor - 1).r = c.p(liquid ? vtidx1::TL : vtidx1::TV, i);
      for (Int k = 1; k <= c.nc; ++k) {
        const Int w = (c.point_cursor - 1) * c.nc + k;
        if (VT_VTIDX1.i(vtidx1::FILM_X) >= 1)
          plex(VT_VTIDX1.i(vtidx1::FILM_X) + w - 1).r = c.c(liquid ? vtidx1::X : vtidx1::Y, i, k);
        if (VT_VTIDX1.i(vtidx1::FILM_FLUX) >= 1)
          plex(VT_VTIDX1.i(vtidx1::FILM_FLUX) + w - 1).r = c.c(vtidx1::FLUX, i, k);
      }
    }
  }
}

// Steps 2b-2i for position i.
void step2_position(Column& c, Int i, const PhaseList& pl, const PhaseList& pv) {
  const IVec hyd = c.iw(VT_VTIDX1.i(vtidx1::HYD_SECTION), c.m), rb = c.iw(VT_VTIDX1.i(vtidx1::RB_SECTION), c.m);
  const SectionLook s = VTCSLK(hyd(i), rb(i), i);
  const IVec htype = c.iw(KDXR_RDWRK2.i(rdwrk2::HY_KIND), c.m);
  if (htype.size()) htype(i) = s.htype;
  bool m1 = false, m2 = false, m3 = false, st1 = false, st2 = false;
  vt::VTFLMD(c.on(37, i) ? s.flow : 1, m1, m2, m3);
  VTSTFL(i, c.iw(KDXR_RDWORK.i(rdwork::NOFEED), c.m), c.intv.sub(VT_VTIDX1.i(vtidx1::RB_STAGE), c.m),
         c.iw(UU_KDXC15.i(1), c.nfeed), c.iw(UU_KDXC15.i(2), c.nfeed), c.iw(KDXR_RDWORK.i(rdwork::IN1_START), c.m + 1),
         c.iw(KDXR_RDWORK.i(rdwork::INV_START), c.m + 1), st1, st2);
  const ReactionLook r = VTLOCB(i, c.iwork);
  const bool fresh = VT_VTGPAR.i(vtgpar::RESTART) != 2;
  if (!fresh) {
    // A restart whose retained reaction areas were allocated anew has lost their values: the
    // stored profiles stand (interface and bulk-side rates, hold-ups), and the reaction values
    // are formed again from them. Taking the reactions' production out of the stored rates, as
    // a fresh start does from the equilibrium column's, would unbalance the converged column.
    if (r.set > 0 && c.changed) {
      const Int at = c.rx_cursor;
      step2f_kinetics(c, i, r, true);
      const bool rl = r.kl > 0 && (c.on(38, i) || c.on(39, i)), rv = r.kv > 0 && (c.on(40, i) || c.on(41, i));
      if (c.on(37, i)) step2g_films(c, i, s, r, at, rl, rv, true);
    }
    return;
  }
  // 2b: the reaction hold-ups a phase with rate-controlled reactions is given.
  for (int w : {4, 8, 12, 10, 15, 31, 32, 33, 34, 46, 47}) c.p(w, i) = 0.0;
  const bool rl = r.kl > 0 && (c.on(38, i) || c.on(39, i)), rv = r.kv > 0 && (c.on(40, i) || c.on(41, i));
  const auto given = [&](int time, int hold, Real flow) {
    const RVec t = c.rw(KDXR_RDREAC.i(time), c.m), h = c.rw(KDXR_RDREAC.i(hold), c.m);
    if (t.size() && input::given(t(i))) return flow * t(i);
    return h.size() ? h(i) : 0.0;
  };
  const Real hl0 = rl ? given(25, 24, c.L(i)) : 0.0, hv0 = rv ? given(22, 21, c.V(i)) : 0.0;
  // 2c-2d: transfer quantities of a position in a rate-based section.
  const bool hydraulics = s.htype >= 2 || (i == s.gdesign && s.rtype >= 1);
  const Props pr = s.rtype >= 1 || hydraulics ? step2c_properties(c, i, pl, pv) : Props{};
  if (s.rtype < 1) {
    if (rl) c.p(vtidx1::HOLD_L, i) = hl0 * s.lhldf;
    if (rv) c.p(vtidx1::HOLD_V, i) = hv0 * s.vhldf;
  } else {
    const IVec kl = c.iw(KDXR_RDREAC.i(rdreac::HBASL), c.m), kv = c.iw(KDXR_RDREAC.i(rdreac::HBASV), c.m);
    const Transfer t = step2d_correlations(c, i, s, pr, rl ? r.kl : 0, rv ? r.kv : 0,
                                           vt::holdup_basis(kl.size() ? kl(i) : 1), vt::holdup_basis(kv.size() ? kv(i) : 1));
    if (rl) c.p(vtidx1::HOLD_L, i) = t.holdl * s.lhldf;
    if (rv) c.p(vtidx1::HOLD_V, i) = t.holdv * s.vhldf;
    c.p(vtidx1::AREA, i) = t.area * s.areaf;
    if (c.f(vtidx1::LFILM_MODEL, i) > 0)
      c.p(vtidx1::KL_PRE, i) = t.kl * s.klfac, c.p(vtidx1::HL_PRE, i) = t.hfl * s.htfac;
    if (c.f(vtidx1::VFILM_MODEL, i) > 0)
      c.p(vtidx1::KV_PRE, i) = t.kv * s.kvfac, c.p(vtidx1::HV_PRE, i) = t.hfv * s.htfac;
    c.p(vtidx1::KL_EXP, i) = t.nl, c.p(vtidx1::KV_EXP, i) = t.nv;
    c.p(vtidx1::HL_EXP1, i) = t.hekl, c.p(vtidx1::HL_EXP2, i) = t.hedl, c.p(vtidx1::HV_EXP1, i) = t.hekv,
                         c.p(vtidx1::HV_EXP2, i) = t.hedv;
    if (rl && c.f(vtidx1::LFILM_MODEL, i) >= 2)
      c.p(vtidx1::HOLD_LF, i) = step2d_film_holdup(c, i, true, t.nl, kl.size() ? kl(i) : 1) * s.lhldf / s.areaf;
    if (rv && c.f(vtidx1::VFILM_MODEL, i) >= 2)
      c.p(vtidx1::HOLD_VF, i) = step2d_film_holdup(c, i, false, t.nv, kv.size() ? kv(i) : 1) * s.vhldf / s.areaf;
  }
  if (hydraulics) step2e_hydraulics(c, i, s, pr);
  // 2f.
  if (r.set > 0) {
    const Int at = c.rx_cursor;
    step2f_kinetics(c, i, r);
    if (c.on(37, i)) step2g_films(c, i, s, r, at, rl, rv);
  }
  // 2h: the flow-model blocks start at the bulk state: flow word, temperature word and
  // composition word of the XTO block, then of the averaging block, from the phase's bulk.
  if (m1) {
    if (st1) start_block(c, i, {51, 29, 24}, 5, 1, 20);
    start_block(c, i, {53, 55, 22}, 5, 1, 20);
  }
  if (m2) {
    if (st2) start_block(c, i, {52, 30, 25}, 6, 2, 21);
    start_block(c, i, {54, 56, 23}, 6, 2, 21);
  }
  if (m3) c.p(vtidx1::P_AVG, i) = c.pres(i);
  // 2i.
  for (int k = 1; k <= 9; ++k) {
    const Real v = c.p(kScales[k].word, i);
    if (input::given(v)) VTF_VTSCAL.r(k) = std::max(VTF_VTSCAL.r(k), v);
  }
}

// Step 3: each rate-based stage refers its fluxes to a component present in both phases, the
// one most abundant in the leaner phase unless the given one qualifies. The reference is a
// flowsheet component number, as the film rows compare it: with a component left off the
// column's list the place on the list is another component.
void step3_reference(const Column& c) {
  const IVec flag = c.iw(KDXR_RDREAC.i(rdreac::COMP_PHASE), c.nc);
  const Int* comps = c.comps();
  auto both = [&](Int k) { return k >= 1 && k <= c.nc && (flag.size() ? flag(k) : 0) == 0; };
  auto place = [&](Int ref) {
    for (Int k = 1; k <= c.nc; ++k)
      if (comps[k - 1] == ref) return k;
    return Int{0};
  };
  for (Int i = 1; i <= c.m; ++i) {
    if (!c.on(37, i)) continue;
    Int& ref = c.f(vtidx1::REF_COMP, i);
    if (both(place(ref))) continue;
    Real best = -1.0;
    for (Int k = 1; k <= c.nc; ++k) {
      const Real v = std::min(c.c(vtidx1::X, i, k), c.c(vtidx1::Y, i, k));
      if (both(k) && v >= 0.0 && v >= best) best = v, ref = comps[k - 1];
    }
  }
}

}  // namespace

void evaluate_positions(Column& c, VtDriverArgs&) {
  if (!c.eo) {
    step1_scales(c);
    const PhaseList pl = phase_list(c, false), pv = phase_list(c, true);
    for (Int i = 1; i <= c.m && c.failure.empty(); ++i) step2_position(c, i, pl, pv);
  }
  step3_reference(c);
}

}  // namespace kdx::vtinit
