// STMFLS: estimates of every product stream of a column that will not be solved (its end-duty
// checks failed): total flow, composition, pressure, enthalpy and molecular weight, then the
// product's flash options handed to UU_GFLSKD with its stage's record. Mode 0 splits the
// composite feed by the products' specified rates at the feed's composition; mode 1 flashes the
// composite feed first and gives vapour products the vapour and liquid products the liquid,
// each up to what the flash made.
//
// In:  NC, N, the product count, the component list, INTV/REALV (product lists at INTV 269-273
//      and 1003), the composite feed flows, T and P, the product stream references, property
//      options, duties, F, the feed enthalpy flow, D and B in moles, mass and volume, RDV and its
//      two alternatives, UU_KDXC12, the temperatures-given flag, the mode.
// Out: the product streams, their bases (argument 15), the stage records, word 2 of UU_KDXRC1
//      (the flash code, 1); in mode 1 the composite phases (arguments 32, 33).
// Status: none; the feed flash's status is not examined. A product whose stream cannot be
//      located gets base 0 and no estimate. Kept state: none.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/shared/substreams.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/shared/input_lists.h"

namespace kdx {

namespace {

struct Ctx {
  Int nc, n, np, ncomp, imiss;
  Real missing, floor;
  const Int* ids;
  IVec intv;
  RVec realv;
  Int list(Int word, Int j) const { return intv(intv(word) + j - 1); }
  Real rate(Int word, Int j) const { return intv(word) >= 1 ? realv(intv(word) + j - 1) : missing; }
  Int stage(Int j) const { return list(269, j); }
  Int type(Int j) const { return list(270, j); }
  bool has_stage(Int k) const { return dms::position_given(k, imiss) && k <= n; }
  // Side products: a stage other than the top, and not the bottom liquid.
  bool side(Int j) const {
    const Int k = stage(j);
    return has_stage(k) && k != 1 && !(k == n && type(j) != 1);
  }
  Real* stream(const Int* bases, Int j) const { return reinterpret_cast<Real*>(DMS_PLEX + bases[j - 1]); }
};

Int phase_code(Int k) {
  const bool fw = UU_KDXC12.on(uufw::FWON);
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) return fw ? 12 : 3;
  return fw && k == 1 ? 12 : 2;
}

// The flash options of each product for its stage's record.
void options_step(const Ctx& c, const Int* products, const Int* bases, Int* stagerec) {
  for (Int j = 1; j <= c.np; ++j) {
    if (bases[j - 1] == 0) continue;
    Int k = c.stage(j);
    if (!c.has_stage(k)) k = c.list(1003, j);
    if (!c.has_stage(k)) continue;
    const Int code = phase_code(k), maxit = UU_KDXRC2.i(uurc2::MAXFL);
    const Real tol = UU_KDXRC7.r(15);
    UU_GFLSKD(&products[j - 1], &UU_KDXRC1.i(uurc1::PAIR), &code, &maxit, &tol, stagerec + 3 * (k - 1));
  }
}

// A rate in moles from the first of the three given: molar, mass over MW, volume over Vs.
Real product_rate(const Ctx& c, Int j, Real mw, Real vs) {
  const Real mol = c.rate(271, j), mass = c.rate(272, j), vol = c.rate(273, j);
  if (mol > c.floor && input::given(mol)) return mol;
  if (input::given(mass)) return mw > 0 ? mass / mw : 0.0;
  if (input::given(vol)) return vs > 0 ? vol / vs : 0.0;
  return 0.0;
}

// The call's feed, column profiles, products and specified end rates.
struct StmflsCall {
  const Int* complist;
  const Real *feed, *t, *p, *q;
  const Int *products, *propopt;
  Int *stagerec, *bases;
  Real ftot, hfeed, dmol, bmol, dmass, bmass, dvol, bvol, rdv, rdv1, rdv2;
  bool tgiven;
  Real *xl, *yv;
};

// Step 1: the composite feed's molecular weight and enthalpy per mass, the flash print level,
// and whether any product is given by volume.
struct StmflsFeed {
  Real mw, h;
  Int print;
  bool volumes;
};

StmflsFeed stmfls_feed(const Ctx& c, const StmflsCall& a) {
  StmflsFeed f{};
  f.mw = PPUTL_AVEMW(&c.nc, a.complist, a.feed);
  f.h = a.ftot > 0 && f.mw > 0 ? a.hfeed / (a.ftot * f.mw) : 0.0;
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  f.print = std::min(level, std::max<Int>(level - 2, 3));
  f.volumes = false;
  for (Int j = 1; j <= c.np; ++j) f.volumes = f.volumes || input::given(c.rate(273, j));
  return f;
}

// Step 2: every product starts empty. A product the stream library cannot locate has no vector
// to fill: it keeps base 0 and is passed over from here on, rather than written before the data
// store.
void empty_products(const Ctx& c, const StmflsCall& a) {
  Int phase_pos = 0;
  for (Int j = 1; j <= c.np; ++j) {
    if (j == 1) {
      const Int cls = 1, k1 = 1;
      phase_pos = SHS_LPHASE(&cls, &k1);
    }
    const Int at = SHS_LOCATS(&a.products[j - 1]);
    a.bases[j - 1] = at >= 1 ? at + phase_pos - 1 : 0;
    if (at < 1) continue;
    Real* s = c.stream(a.bases, j);
    for (Int w = 0; w <= c.ncomp; ++w) s[w] = 0.0;
    for (Int w = c.ncomp + 2; w <= c.ncomp + 9; ++w) s[w - 1] = c.missing;
  }
}

// The distillate's vapour fraction: the first of its alternatives given.
Real distillate_vapour_fraction(const StmflsCall& a) {
  return input::given(a.rdv1) ? a.rdv1 : (input::given(a.rdv2) ? a.rdv2 : a.rdv);
}

// An end product's rate from mass, volume or moles, at most what is left.
Real end_rate(Real left, Real mw, Real vs, Real mass, Real vol, Real mol) {
  if (input::given(mass)) return std::min(left, mw > 0 ? mass / mw : 0.0);
  if (input::given(vol)) return std::min(left, vs > 0 ? vol / vs : 0.0);
  return std::min(left, mol);
}

// Steps 3-7: the feed split by the specified rates: the side products first, then the
// distillate and the bottoms share what is left (half each unless one of them is given).
void split_by_rates(const Ctx& c, const StmflsCall& a, const StmflsFeed& f, std::vector<Real>& total) {
  const Real vs =
      f.volumes || input::given(a.dvol) || input::given(a.bvol) ? PPUTL_AVEVL(&c.nc, a.complist, a.feed) : 0.0;
  Real w = a.ftot;
  for (Int j = 1; j <= c.np; ++j) {
    if (!c.side(j)) continue;
    const Real u = std::min(w, product_rate(c, j, f.mw, vs));
    if (u > c.floor) {
      w -= u;
      total[size_t(j - 1)] = u;
    }
  }
  Real d = 0.5 * w, b = 0.5 * w;
  if (input::given(a.dmol)) {
    d = end_rate(w, f.mw, vs, a.dmass, a.dvol, a.dmol);
    b = w - d;
  } else if (input::given(a.bmol)) {
    b = end_rate(w, f.mw, vs, a.bmass, a.bvol, a.bmol);
    d = w - b;
  }
  const Real dv = distillate_vapour_fraction(a) * d;
  for (Int j = 1; j <= c.np; ++j) {
    const Int k = c.stage(j);
    if (k == 1)
      total[size_t(j - 1)] = c.type(j) == 1 ? dv : d - dv;
    else if (k == c.n && c.type(j) != 1)
      total[size_t(j - 1)] = b;
  }
}

// Step 8: the products at the feed's composition.
void products_at_feed(const Ctx& c, const StmflsCall& a, const StmflsFeed& f, const std::vector<Real>& total) {
  UU_KDXRC1.i(uurc1::PAIR) = 1;
  for (Int j = 1; j <= c.np; ++j) {
    const Int k = c.stage(j);
    const Real tj = total[size_t(j - 1)];
    if (!c.has_stage(k) || !(tj > c.floor) || a.bases[j - 1] == 0) continue;
    Real* s = c.stream(a.bases, j);
    for (Int i = 1; i <= c.nc; ++i) s[a.complist[i - 1] - 1] = a.feed[i - 1] * (tj / a.ftot);
    s[c.ncomp] = tj;
    s[c.ncomp + 3] = f.h;
    s[c.ncomp + 8] = f.mw;
    s[c.ncomp + 2] = a.p[k - 1];
  }
}

// Step 10: the composite feed in a dummy stream, at the column's mean pressure; its mean
// temperature and total duty are the flash's specifications.
struct StmflsComposite {
  Real* s;
  Real pbar, tbar, duty;
};

StmflsComposite composite_feed(const Ctx& c, const StmflsCall& a, const StmflsFeed& f) {
  StmflsComposite m{nullptr, 0.0, 0.0, 0.0};
  for (Int j = 1; j <= c.n; ++j) {
    m.pbar += a.p[j - 1] / Real(c.n);
    m.tbar += a.t[j - 1] / Real(c.n);
    m.duty += a.q[j - 1];
  }
  Int dummy = 0;
  SHS_SDUMMY(&dummy);
  m.s = reinterpret_cast<Real*>(DMS_PLEX + (SHS_LOCATS(&dummy) - 1));
  Real* s = m.s;
  for (Int w = 0; w < c.ncomp; ++w) s[w] = 0.0;
  for (Int i = 1; i <= c.nc; ++i) s[a.complist[i - 1] - 1] = a.feed[i - 1];
  s[c.ncomp] = a.ftot;
  s[c.ncomp + 2] = m.pbar;
  s[c.ncomp + 3] = f.h;
  s[c.ncomp + 8] = f.mw;
  return m;
}

// Step 11: the composite feed flashed at temperature and pressure when temperatures are given,
// else at pressure and duty.
void flash_composite(const Ctx& c, const StmflsCall& a, const StmflsFeed& f, const StmflsComposite& m) {
  const bool tg = a.tgiven;
  const Int kind = tg ? 2 : 1, phase = phase_code(0), zero = 0, minus1 = -1, maxit = UU_KDXRC2.i(uurc2::MAXFL);
  const Real tol = UU_KDXRC7.r(15), spec1 = tg ? m.tbar : m.pbar, spec2 = tg ? m.pbar : m.duty;
  Real test = tg ? m.tbar : c.missing;
  Int st = 0;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  DMS_PPENT();
  const Substreams sub = substream_table(a.products[0]);
  FLSH_FLASH(m.s, &sub.n, sub.pos, sub.types, a.propopt, &kind, &phase, &zero, &maxit, &tol, &spec1, &spec2, &test,
             &f.print, &UU_KDXRC1.i(uurc1::PLEVEL), &zero, &minus1, nullptr, nullptr, &st);
  DMS_PPEXT();
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
}

// Step 12: the phases of the flash over the column list, their molecular weights and (when a
// product is given by volume) standard volumes.
struct StmflsPhases {
  Real mwl, mwv, vsl, vsv;
};

StmflsPhases flash_phases(const Ctx& c, const StmflsCall& a, const StmflsFeed& f) {
  const Word* a1 = DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) - 1);
  const Word* a2 = DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) - 1);
  for (Int i = 1; i <= c.nc; ++i) {
    a.xl[i - 1] = a.yv[i - 1] = 0.0;
    for (Int jj = 1; jj <= DMS_STWKWK.i(stwk::NLIST); ++jj)
      if (a2[SHS_STWORK.i(26) + jj - 2].i == a.complist[i - 1]) {
        a.xl[i - 1] = a1[SHS_STWORK.i(16) + jj - 2].r;
        a.yv[i - 1] = a1[SHS_STWORK.i(19) + jj - 2].r;
        break;
      }
  }
  StmflsPhases ph{};
  ph.mwl = PPUTL_AVEMW(&c.nc, a.complist, a.xl), ph.mwv = PPUTL_AVEMW(&c.nc, a.complist, a.yv);
  ph.vsl = f.volumes ? PPUTL_AVEVL(&c.nc, a.complist, a.xl) : 0.0;
  ph.vsv = f.volumes ? PPUTL_AVEVL(&c.nc, a.complist, a.yv) : 0.0;
  return ph;
}

// Steps 13-15: each product takes from the phase it is drawn as, up to what is left of it; the
// distillate's vapour and liquid and the bottoms take the rest.
void split_by_phases(const Ctx& c, const StmflsCall& a, const StmflsPhases& ph, std::vector<Real>& total) {
  Real av = a.ftot * DMS_STWKWK.r(stwk::VF), al = a.ftot - av;
  for (Int j = 1; j <= c.np; ++j) {
    if (!c.side(j)) continue;
    const bool vap = c.type(j) == 1;
    Real& avail = vap ? av : al;
    const Real u = std::min(avail, product_rate(c, j, vap ? ph.mwv : ph.mwl, vap ? ph.vsv : ph.vsl));
    avail -= u;
    if (u > c.floor) total[size_t(j - 1)] = u;
  }
  const Real dv = distillate_vapour_fraction(a) * av;
  av -= dv;
  for (Int j = 1; j <= c.np; ++j) {
    const Int k = c.stage(j);
    if (k == 1)
      total[size_t(j - 1)] = c.type(j) == 1 ? dv : av;
    else if (k == c.n && c.type(j) != 1)
      total[size_t(j - 1)] = al;
  }
}

// Step 16: the products at the flash's phases.
void products_at_phases(const Ctx& c, const StmflsCall& a, const StmflsPhases& ph, Real pbar,
                        const std::vector<Real>& total) {
  UU_KDXRC1.i(uurc1::PAIR) = 1;
  for (Int j = 1; j <= c.np; ++j) {
    const Real tj = total[size_t(j - 1)];
    if (!(tj > c.floor) || a.bases[j - 1] == 0) continue;
    const bool vap = c.type(j) == 1;
    const Real* comp = vap ? a.yv : a.xl;
    const Real pmw = vap ? ph.mwv : ph.mwl;
    Real* out = c.stream(a.bases, j);
    for (Int i = 1; i <= c.nc; ++i) out[a.complist[i - 1] - 1] = comp[i - 1] * tj;
    out[c.ncomp] = tj;
    out[c.ncomp + 1] = DMS_STWKWK.r(stwk::T);
    out[c.ncomp + 2] = pbar;
    out[c.ncomp + 3] = pmw > 0 ? SHS_STWORK.r(vap ? 47 : 48) / pmw : 0.0;
    out[c.ncomp + 4] = vap ? 1.0 : 0.0;
    out[c.ncomp + 5] = vap ? 0.0 : 1.0;
    out[c.ncomp + 8] = pmw;
  }
}

}  // namespace

void STMFLS(const Int& nc, const Int& n, const Int& np, const Int&, const Int&, const Int* complist, IVec intv,
            RVec realv, const Real* feed, const Real* t, const Real* p, const Int* products, const Int* propopt,
            Int* stagerec, Int* bases, const Real* q, const Real& ftot, const Real& hfeed, const Real& dmol,
            const Real& bmol, const Real& dmass, const Real& bmass, const Real& dvol, const Real& bvol, const Int&,
            const Int&, const Real& rdv, const Real& rdv1, const Real& rdv2, const Int*, const Int& tgiven, Real* xl,
            Real* yv, const Int& mode) {
  Ctx c{nc, n, np, DMS_NCOMP.i(dmsw::NCOMP), DMS_GLOBAL.i(dmsw::IMISS), DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), complist, intv, realv};
  if (np <= 0) {
    UU_KDXRC1.i(uurc1::PAIR) = 1;
    return;
  }
  const StmflsCall a{.complist = complist,
                     .feed = feed,
                     .t = t,
                     .p = p,
                     .q = q,
                     .products = products,
                     .propopt = propopt,
                     .stagerec = stagerec,
                     .bases = bases,
                     .ftot = ftot,
                     .hfeed = hfeed,
                     .dmol = dmol,
                     .bmol = bmol,
                     .dmass = dmass,
                     .bmass = bmass,
                     .dvol = dvol,
                     .bvol = bvol,
                     .rdv = rdv,
                     .rdv1 = rdv1,
                     .rdv2 = rdv2,
                     .tgiven = (tgiven & 1) != 0,
                     .xl = xl,
                     .yv = yv};
  const StmflsFeed f = stmfls_feed(c, a);
  empty_products(c, a);
  std::vector<Real> total(static_cast<size_t>(np), 0.0);
  if (mode != 1) {
    split_by_rates(c, a, f, total);
    products_at_feed(c, a, f, total);
  } else {
    const StmflsComposite m = composite_feed(c, a, f);
    flash_composite(c, a, f, m);
    const StmflsPhases ph = flash_phases(c, a, f);
    split_by_phases(c, a, ph, total);
    products_at_phases(c, a, ph, m.pbar, total);
  }
  options_step(c, products, bases, stagerec);
}

}  // namespace kdx
