// HYDPAR: the stage hydraulics the sizing and rating library reads. For every stage the four
// streams that meet on it (liquid and vapour from it, liquid and vapour to it) with their flows and
// properties, the flow parameter, QR, the reduced F-factor and the Marangoni index; for every feed
// its liquid and vapour parts.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/flash/records.h"
#include "engine/llex/records.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/ppstub/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/sizing/words.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/simple_flash.h"
#include "src/shared/vectors.h"
#include "src/sizing/sizing.h"

namespace kdx {
namespace {

constexpr int kPropWords = 6;
constexpr Real kSigmaFloor = 1e-6;
constexpr Real kNoHydraulics = -1e35;  // first liquid-to flow on entry: densities and properties not wanted

struct Ctx {
  Int nstg, ncc, nctot, nfeed, level, hopt;
  const Int* ids;
  Int* pr;
  Real miss, floor;
  bool full, props;
  std::vector<Int> idx;
  std::vector<Real> xr, yr, phi;

  Int* rec(Int s) const { return pr + kPropWords * (s - 1); }
  // The composition reduced to its positive entries, as every property call takes it.
  Int reduce(const Real* x) {
    Int n = 0;
    CMPCT1(ncc, ids, x, n, idx.data(), xr.data());
    return n;
  }
  Real mw(const Real* x) const { return PPUTL_AVEMW(&ncc, ids, x); }
  Real voll(Real t, Real p, const Real* x, Int s) { return voll_with(t, p, x, rec(s)); }
  Real voll_with(Real t, Real p, const Real* x, Int* r) {
    Int n = reduce(x), one = 1, st = 0;
    Real v = 0.0, dv = 0.0;
    if (n > 0) PPMON_VOLL(&t, &p, xr.data(), &n, idx.data(), r, &level, &one, &v, &dv, &st);
    return v;
  }
  Real volv(Real t, Real p, const Real* y, Int s) {
    Int n = reduce(y), one = 1, st = 0;
    Real v = 0.0, dv = 0.0;
    if (n > 0) PPMON_VOLV(&t, &p, xr.data(), &n, idx.data(), rec(s), &level, &one, &v, &dv, &st);
    return v;
  }
  Real viscl(Real t, Real p, const Real* x, Int s) {
    Int n = reduce(x), st = 0;
    Real v = miss;
    if (n > 0) PPMON_VISCL(&t, &p, xr.data(), &n, idx.data(), rec(s), &level, &v, &st);
    return v;
  }
  Real viscv(Real t, Real p, const Real* y, Int s) {
    Int n = reduce(y), st = 0;
    Real v = miss;
    if (n > 0) PPMON_VISCV(&t, &p, xr.data(), &n, idx.data(), rec(s), &level, &v, &st);
    return v;
  }
  Real sigma(Real t, Real p, const Real* x, const Real* y, Int s) {
    Int n = 0, st = 0;
    CMPCT2(ncc, ids, x, y, n, idx.data(), xr.data(), yr.data());
    Real v = 0.0;
    PPSTUB_SRFAPC.i(1) = 1;
    if (n > 0) PPMON_SRFTNY(&t, &p, xr.data(), yr.data(), &n, idx.data(), rec(s), &level, &v, &st);
    return v;
  }
  // Molar enthalpy and second property of a liquid or a vapour.
  void thermo(bool liquid, Real t, Real p, const Real* x, Int s, Real& h, Real& s2) {
    Int n = reduce(x), zero = 0, one = 1, st = 0;
    Real g = 0.0, v = 0.0, dh = 0.0, ds = 0.0, dg = 0.0, dv = 0.0;
    h = s2 = 0.0;
    if (n == 0) return;
    std::vector<Real> dphi(static_cast<size_t>(n));
    if (liquid)
      PPMON_LMTHMY(&t, &p, xr.data(), xr.data(), &n, idx.data(), rec(s), &level, &hopt, &zero, &one, &one, &zero,
                   &zero, phi.data(), &h, &s2, &g, &v, dphi.data(), &dh, &ds, &dg, &dv, &st);
    else
      PPMON_VMTHRM(&t, &p, xr.data(), &n, idx.data(), rec(s), &level, &hopt, &zero, &one, &one, &zero, &zero,
                   phi.data(), &h, &s2, &g, &v, dphi.data(), &dh, &ds, &dg, &dv, &st);
  }
};

// A stream assembled on a stage from its sources: flow, composition, enthalpy and second property.
struct Mix {
  Real flow = 0.0, h = 0.0, s2 = 0.0;
  std::vector<Real> z;
  bool mixed = false;
  explicit Mix(Int ncc) : z(static_cast<size_t>(ncc), 0.0) {}
  void add(Real q, const Real* x, Int ncc, Real hq, Real sq) {
    flow += q;
    for (Int i = 0; i < ncc; ++i) z[i] += q * x[i];
    h += q * hq;
    s2 += q * sq;
  }
};

// Step 13: the temperature of a mixed stream at pressure p and its mean enthalpy; fallback when
// the flash fails.
Real mixture_temperature(Ctx& c, Real* stream, const Mix& m, Real mw, Real p, bool vapour, Real start, Int s,
                         Int maxit, Real tol) {
  const Int ncomp = DMS_NCOMP.i(1);
  for (Int k = 0; k < ncomp; ++k) stream[k] = 0.0;
  for (Int i = 0; i < c.ncc; ++i) stream[c.ids[i] - 1] = m.z[i];
  stream[ncomp] = 1.0;
  stream[ncomp + 1] = start;
  stream[ncomp + 2] = p;
  stream[ncomp + 3] = (m.h / m.flow) / mw;
  stream[ncomp + 4] = vapour ? 1.0 : 0.0;
  stream[ncomp + 5] = vapour ? 0.0 : 1.0;
  stream[ncomp + 6] = stream[ncomp + 7] = c.miss;
  stream[ncomp + 8] = mw;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  const Int one = 1, kind = 1, phase = 1, single = vapour ? 1 : 2, zero = 0, minus1 = -1;
  const Real spec2 = 0.0;
  Real test = start;
  Int status = 0;
  Word* rwork = DMS_PLEX + (DMS_STWKWK.i(1) + SHS_STWORK.i(flash::stwork::REALWORK) - 2);
  Word* iwork = DMS_PLEX + (DMS_STWKWK.i(2) + SHS_STWORK.i(flash::stwork::INTWORK) - 2);
  FLSH_FLASH(stream, &one, &one, &one, c.rec(s), &kind, &phase, &single, &maxit, &tol, &p, &spec2, &test, &c.level,
             &UU_KDXRC1.i(uurc1::PLEVEL), &zero, &minus1, rwork, iwork, &status);
  if (DMS_FLSCM2.i(dmsw::FLASH_FAULT) != 0) KDXR_DL3ERR.i(dl3err::FLASH) = 1;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  const Int zero2 = 0;
  if (FLSH_FLSTAT(&zero2, &status) == 1 || !std::isfinite(test)) return start;
  return test;
}

// The molar volumes of the two liquids of slot s at (t, p): the first liquid with the slot's
// record, the second with its second-liquid record, which takes the free-water record (its word 5)
// when the second liquid is the free water alone.
struct TwoLiquids {
  Real v1 = 0.0, v2 = 0.0;
};
TwoLiquids two_liquid_volumes(Ctx& c, Real t, Real p, const Real* x1, const Real* x2, Int s, bool fwater) {
  TwoLiquids r;
  r.v1 = c.voll(t, p, x1 + (s - 1) * c.ncc, s);
  Int* rec2 = c.rec(s + LLEX_RDNBOP.i(1));
  const Int iwc = UU_KDXC13.i(uufw::WATER);
  const Real* x2s = x2 + (s - 1) * c.ncc;
  std::array<Int, kPropWords> scratch{};
  std::copy_n(rec2, kPropWords, scratch.begin());
  if (fwater && iwc >= 1 && iwc <= c.ncc && std::abs(x2s[iwc - 1] - 1.0) < c.floor) scratch[0] = scratch[4];
  r.v2 = c.voll_with(t, p, x2s, scratch.data());
  return r;
}

Real inverse(Real v, Real miss) { return v > 0.0 ? 1.0 / v : miss; }

// A liquid side draw the input leaves at the missing marker draws nothing.
Real side_draw(const Real* ld, Int j, Real miss) { return (ld != nullptr && ld[j - 1] < miss) ? ld[j - 1] : 0.0; }

void put(Real* v, Int j, Real x) {
  if (v != nullptr) v[j - 1] = x;
}

}  // namespace

void HYDPAR(Int& nstg, Int& ndec, Int& ncc, Int& nfeed, Int* ids, Int* pr, Int& ialg, Int& flevel, Int& /*propkey*/,
            Int& hopt, Real* t, Real* tv, Real* p, Real* l, Real* /*l1*/, Real* /*l2*/, Real* v, Real* ld,
            Real* /*d1*/, Real* /*d2*/, Real* /*a21*/, Real* la, Real* va, Real* x, Real* x1, Real* x2,
            Real* y, Int* fsl, Int* fsv, Real* ff, Real* fvf, Real* fhl, Real* fhv, Real* fxl, Real* fyv, Real* w1,
            Real* w3, Real* w4, Real* w5, Real* w6, Real* w7, Real* w8, Real* w9, Real* w10, Real* w11, Real* w12,
            Real* w13, Real* w14, Real* w15, Real* stream, Real& tsub, Real& /*pb*/, Real& /*tb*/, Real& /*vfb*/,
            Real& fb, Real* /*yb*/, Int& fwater, Int& iw, Real& /*fw1*/, Real& /*fw2*/, Int& maxit,
            Real& tol, Real* /*xa*/, Word* /*a64*/, Int& /*lreact*/, Int* intv, Real* realv, Real* /*fl1*/,
            Real* w22, Real* w40, Real* w24, Real* w25, Real* w26, Int* fcode, Int* fstg, Real* w29,
            Real* w30, Real* tlt, Real* /*xb*/, Real* w33, Real* w34, Word* /*a82*/, Real* hvt, Real* hlt,
            Real* ftemp, Real* fpres, Real* svt, Real* slt, Real* w37, Real* w35, Real* w38, Real* w36, Real* w41,
            Real* w42, Real* w43, Real* w44, Real* w45, Real* w39, Real* w23, Real* w46, Real* w47, Real* w48,
            Real* w49, Real* w50, Real* w51, Real* w53, Real* w52, Real* w55, Real* w54, Real* w57, Real* w56,
            Real* w58, Real* w59, Real* w60, Real* fsl2, Real* fsv2, Int& nctot) {
  Ctx c{nstg, ncc, nctot, nfeed, flevel, hopt, ids, pr, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(2), true, true,
        {}, {}, {}, {}};
  c.idx.resize(static_cast<size_t>(std::max<Int>(nctot, ncc)));
  c.xr.resize(c.idx.size());
  c.yr.resize(c.idx.size());
  c.phi.resize(c.idx.size());
  const Real miss = c.miss, floor = c.floor;
  // Feeds whose lists the caller could not locate take no part.
  const Int nf = (!fsl || !fsv || !ff || !fvf || !fhl || !fhv || !fxl || !fyv || !fcode || !fstg) ? 0 : nfeed;
  auto given = [&](Real r) { return r < miss; };

  // Step 1: entry.
  TPSR_TPERR.i(tperr::HYDRAULICS) = 0;
  for (Real* w : {w46, w47, w48, w49, w50, w51, w52, w53, w54, w55, w56, w57, w58, w59, w60})
    if (w != nullptr) std::fill(w, w + nfeed, 0.0);
  if (realv != nullptr) std::fill(realv + 282, realv + 289, 0.0);
  const Real t1 = t[0];
  c.full = !(w30 != nullptr && w30[0] == kNoHydraulics);
  c.props = c.full && on(KDXR_KDXRC8.i(kdxrc8::SIZING));
  const Int nvr = TPSR_RDR3X1.i(2), npa = TPSR_RDR3X1.i(8);
  const bool rate_based = VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1;
  const bool alt = rate_based || nvr > 0 || on(PXDN_RDR3X4.i(1)) || on(KDXR_RDLTDR.i(1));
  const bool newton = on(KDXR_RDREA1.i(words::LNEWTN));
  const Real lnstg = l[nstg - 1];
  // The bottom circulation's flow joins the last stage's liquid only when there is one (without
  // it the flow word holds the missing marker).
  if (!newton && fb > floor && fb < miss && UU_KDXC17.i(10) == 0) l[nstg - 1] += fb;
  const bool ownp = intv[929 - 1] == 1;
  const Int w5pos = TPSR_RD3X1.i(rd3x1::NSTGD);
  // The two liquids of a three-phase column; in a two-phase column the free water of the top
  // stage is the second liquid, pure water under the record's free-water method (word 5).
  const bool three = on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE)) && x1 != nullptr && x2 != nullptr;
  const Int top_slot = on(PXDN_RDR3X4.i(rdr3x4::TOP_LOOP))
                           ? w5pos + npa + (on(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP)) ? 2 : 1)
                           : 0;
  const Int iwc = UU_KDXC13.i(uufw::WATER);
  const bool fw = !three && fwater != 0 && (ialg == 1 || ialg == 4) && iw != 0 && iwc >= 1 && iwc <= ncc;
  std::vector<Real> water_x(static_cast<size_t>(ncc), 0.0);
  std::array<Int, kPropWords> water_rec{};
  if (fw) {
    water_x[iwc - 1] = 1.0;
    std::copy_n(c.rec(1), kPropWords, water_rec.begin());
    water_rec[0] = water_rec[4];
    water_rec[5] = 3;
  }
  // Scratch for the data-store lists the caller may not have located.
  std::vector<Real> flt_local(static_cast<size_t>(nstg)), zl_local(static_cast<size_t>(nstg * ncc)),
      zv_local(static_cast<size_t>(nstg * ncc));
  Real* flt = w30 ? w30 : flt_local.data();
  Real* zl = w29 ? w29 : zl_local.data();
  Real* zv = w4 ? w4 : zv_local.data();
  // A column without a vapour-temperature profile of its own (the rate-based profiles are not
  // laid out) has its vapour at the stage temperature.
  if (tv == nullptr) tv = t;
  // Entry k of a side-return list; a list the block does not hold names no stage.
  auto ret = [&](int w, Int k) { return intv[w - 1] >= 1 ? intv[intv[w - 1] + k - 2] : Int(0); };


  for (Int j = 1; j <= nstg; ++j) {
    // Step 3: stage start.
    const Real tl = (j == 1 && given(tsub)) ? tsub : t[j - 1];
    Real pvt = miss, plt = miss;
    Mix mv(ncc), ml(ncc);
    Real tvt = tv[j - 1], tltj = t[j - 1];
    // Step 4: feeds.
    for (Int f = 1; f <= nf; ++f) {
      const Real* yf = fyv + (f - 1) * nctot;
      const Real* xf = fxl + (f - 1) * nctot;
      const bool top_liquid_only = fstg[f - 1] == 1 && fcode[f - 1] != 2 && fcode[f - 1] != 5;
      if (fsv[f - 1] == j && fvf[f - 1] > floor && !top_liquid_only) {
        const Real q = fvf[f - 1] * ff[f - 1];
        mv.mixed = true;
        mv.add(q, yf, ncc, fhv[f - 1], fsv2 ? fsv2[f - 1] : 0.0);
      }
      if (fsl[f - 1] == j && std::abs(1.0 - fvf[f - 1]) > floor && fstg[f - 1] != nstg + 1) {
        const Real q = (1.0 - fvf[f - 1]) * ff[f - 1];
        // Components outside the column list leave the liquid with their share of the flow.
        Real s = 0.0;
        for (Int i = 0; i < ncc; ++i) s += xf[i];
        const Real qc = ncc >= nctot ? q : s * q;
        ml.mixed = true;
        ml.flow += qc;
        for (Int i = 0; i < ncc; ++i) ml.z[i] += q * xf[i];
        ml.h += fhl[f - 1] * qc;
        ml.s2 += q * (fsl2 ? fsl2[f - 1] : 0.0);
      }
    }
    // Step 5: vapour to the stage: side returns, then the stage below.
    for (Int k = 1; k <= nvr; ++k) {
      const Int s = w5pos + k;
      const Real q = v[s - 1];
      const bool here = (ret(804, k) == 1 && ret(803, k) == j + 1) || (ret(804, k) == 2 && ret(803, k) == j) ||
                        ret(819, k) == j;
      if (!(q > 0.0) || !given(q) || !here) continue;
      Real h = 0.0, s2 = 0.0;
      c.thermo(false, t[s - 1], p[s - 1], y + (s - 1) * ncc, s, h, s2);
      mv.mixed = true;
      mv.add(q, y + (s - 1) * ncc, ncc, h, s2);
    }
    if (j < nstg) {
      const Real q = alt ? va[j] : v[j];
      Real h = 0.0, s2 = 0.0;
      c.thermo(false, tv[j], p[j], y + j * ncc, j + 1, h, s2);
      mv.add(q, y + j * ncc, ncc, h, s2);
      tvt = tv[j];
      pvt = p[j];
    }
    // Step 6: vapour-to result.
    const bool nov = !(mv.flow > 0.0);
    Real mwvt = miss;
    Real* zvj = zv + (j - 1) * ncc;
    if (nov) {
      tvt = tv[j - 1];
      put(hvt, j, miss);
      put(svt, j, miss);
    } else {
      for (Int i = 0; i < ncc; ++i) zvj[i] = mv.z[i] / mv.flow;
      mwvt = c.mw(zvj);
      put(hvt, j, mv.h / mv.flow);
      put(svt, j, mv.s2 / mv.flow);
      if (mv.mixed) {
        if (ownp || !given(pvt)) pvt = p[j - 1];
        Mix m = mv;
        m.z.assign(zvj, zvj + ncc);
        m.flow = mv.flow;
        tvt = mixture_temperature(c, stream, m, mwvt, pvt, true, tv[j - 1], j, maxit, tol);
      }
    }
    if (!given(pvt)) pvt = p[j - 1];
    put(w1, j, tvt);
    put(w3, j, mv.flow);
    flt[j - 1] = 0.0;
    // Step 7: liquid to the stage: side returns, then the stage above.
    for (Int k = 1; k <= npa; ++k) {
      const Int s = w5pos + k;
      const Real q = l[s - 1];
      if (!(q > 0.0) || !given(q) || ret(803, k) != j) continue;
      Real h = 0.0, s2 = 0.0;
      c.thermo(true, t[s - 1], p[s - 1], x + (s - 1) * ncc, s, h, s2);
      ml.mixed = true;
      ml.add(q, x + (s - 1) * ncc, ncc, h, s2);
    }
    if (j >= 2) {
      tltj = t[j - 2];
      plt = p[j - 2];
      const Int i = j - 1;
      const Real q = alt ? la[i - 1] : l[i - 1];
      if (q > 0.0) {
        Real h = 0.0, s2 = 0.0;
        c.thermo(true, t[i - 1], p[i - 1], x + (i - 1) * ncc, i, h, s2);
        ml.add(q, x + (i - 1) * ncc, ncc, h, s2);
      }
    }
    // Step 8: liquid-to result.
    const bool nol = !(ml.flow > 0.0);
    Real mwlt = miss;
    Real* zlj = zl + (j - 1) * ncc;
    flt[j - 1] = ml.flow;
    if (nol) {
      tltj = t[j - 1];
      put(hlt, j, miss);
      put(slt, j, miss);
    } else {
      Real sum = 0.0;
      for (Int i = 0; i < ncc; ++i) sum += ml.z[i];
      for (Int i = 0; i < ncc; ++i) zlj[i] = ml.z[i] / ml.flow;
      mwlt = c.mw(zlj);
      put(hlt, j, ml.h / ml.flow);
      put(slt, j, ml.s2 / ml.flow);
      if (ml.mixed && ml.flow > floor && mwlt > floor) {
        const Real pm = (ownp || !given(plt)) ? p[j - 1] : plt;
        Mix m = ml;
        m.z.assign(zlj, zlj + ncc);
        tltj = mixture_temperature(c, stream, m, mwlt, pm, false, t[j - 1], j, maxit, tol);
      }
    }
    if (!given(plt)) plt = p[j - 1];
    put(tlt, j, tltj);
    // Step 9: molecular weights.
    const Real* xj = x + (j - 1) * ncc;
    const Real* yj = y + (j - 1) * ncc;
    const Real mwl = c.mw(xj), mwv = c.mw(yj);
    put(w22, j, mwl);
    put(w23, j, mwv);
    put(w39, j, mwlt);
    put(w40, j, mwvt);
    // Step 10: the liquid from the stage.
    Real vl = 0.0, rhol = miss;
    if (c.full) {
      vl = c.voll(tl, p[j - 1], xj, j);
      rhol = vl > 0.0 ? mwl / vl : miss;
      // The top stage's liquids may be held in their own slot.
      const Int s = (j == 1 && top_slot > 0) ? top_slot : j;
      const Real ps = given(p[s - 1]) ? p[s - 1] : p[j - 1];
      if (three) {
        const TwoLiquids v2 = two_liquid_volumes(c, tl, ps, x1, x2, s, fwater != 0);
        put(w24, j, inverse(v2.v1, miss));
        put(w25, j, inverse(v2.v2, miss));
      } else if (fw && j == 1) {
        put(w24, j, inverse(vl, miss));
        put(w25, j, inverse(c.voll_with(tl, p[0], water_x.data(), water_rec.data()), miss));
      }
      if (j == 1 && realv != nullptr) {
        realv[282] = t1;
        const Real vt = tl == t1 ? vl : c.voll(t1, p[0], xj, 1);
        realv[283] = vt > 0.0 ? 1.0 / vt : miss;
        realv[284] = vt > 0.0 ? mwl / vt : miss;
        // The two liquids of the top stage at its own temperature (a subcooled reflux aside).
        if (three) {
          const TwoLiquids v2 = two_liquid_volumes(c, t1, ps, x1, x2, s, fwater != 0);
          realv[285] = inverse(v2.v1, miss);
          realv[286] = inverse(v2.v2, miss);
          realv[287] = v2.v1 > 0.0 ? c.mw(x1 + (s - 1) * ncc) / v2.v1 : miss;
          realv[288] = v2.v2 > 0.0 ? c.mw(x2 + (s - 1) * ncc) / v2.v2 : miss;
        } else if (fw) {
          const Real vw = c.voll_with(t1, p[0], water_x.data(), water_rec.data());
          realv[285] = inverse(vt, miss);
          realv[286] = inverse(vw, miss);
          realv[287] = vt > 0.0 ? mwl / vt : miss;
          realv[288] = vw > 0.0 ? c.mw(water_x.data()) / vw : miss;
        }
      }
    } else {
      if (three || (fw && j == 1)) {
        put(w24, j, miss);
        put(w25, j, miss);
      }
      if (j == 1 && realv != nullptr) {
        realv[282] = t1;
        std::fill(realv + 283, realv + 289, miss);
      }
    }
    put(w9, j, rhol);
    // Step 11: densities, flows and volume flows.
    Real rhov = miss, qv = 0.0, vvt = 0.0, vvf = 0.0;
    if (c.full) {
      const Real vlt = nol ? 0.0 : c.voll(tltj, plt, zlj, j);
      put(w41, j, (nol || !(vlt > 0.0)) ? miss : mwlt / vlt);
      vvf = c.volv(tv[j - 1], p[j - 1], yj, j);
      put(w26, j, vvf > 0.0 ? 1.0 / vvf : miss);
      put(w42, j, vvf > 0.0 ? mwv / vvf : miss);
      if (!nov) {
        vvt = c.volv(tvt, pvt, zvj, j);
        rhov = vvt > 0.0 ? mwvt / vvt : miss;
      }
      put(w10, j, rhov);
      const Real lj = (alt || j == nstg) ? l[j - 1] : l[j - 1] + side_draw(ld, j, miss);
      put(w36, j, v[j - 1] * vvf);
      qv = nov ? 0.0 : vvt * mv.flow;
      put(w8, j, qv);
      put(w7, j, vl * lj);
      put(w38, j, nol ? 0.0 : vlt * ml.flow);
    } else {
      for (Real* w : {w41, w42, w26, w10, w7, w8, w36, w38}) put(w, j, miss);
    }
    const Real lj = (alt || j == nstg) ? l[j - 1] : l[j - 1] + side_draw(ld, j, miss);
    const Real mvj = nov ? 0.0 : mwvt * mv.flow, mlj = mwl * lj, mvf = mwv * v[j - 1];
    put(w6, j, mvj);
    put(w35, j, mvf);
    put(w5, j, mlj);
    put(w37, j, nol ? 0.0 : mwlt * ml.flow);
    // Step 12: transport properties and hydraulic parameters.
    if (!c.props) {
      for (Real* w : {w11, w12, w13, w14, w15, w33, w34, w43, w44, w45}) put(w, j, miss);
      continue;
    }
    put(w11, j, c.viscl(tl, p[j - 1], xj, j));
    put(w43, j, nol ? miss : c.viscl(tltj, plt, zlj, j));
    put(w12, j, nov ? miss : c.viscv(tvt, pvt, zvj, j));
    put(w44, j, c.viscv(tv[j - 1], p[j - 1], yj, j));
    const Real sig = std::max(c.sigma(tl, p[j - 1], xj, yj, j), kSigmaFloor);
    put(w13, j, sig);
    const Real sigto = nol ? miss : c.sigma(tltj, plt, zlj, y + (std::max<Int>(j - 1, 1) - 1) * ncc, j);
    put(w45, j, sigto);
    const Real rhovf = vvf > 0.0 ? mwv / vvf : miss;
    Real flvj = miss;
    if (rate_based && mvf > floor && given(rhovf) && given(rhol))
      flvj = (mlj / mvf) * std::sqrt(rhovf / rhol);
    else if (!nov && given(rhov) && given(rhol) && mvj > 0.0)
      flvj = std::sqrt(rhov / rhol) * (mlj / mvj);
    put(w14, j, flvj);
    Real qr = miss;
    if (given(rhol) && given(rhov) && rhol > rhov)
      qr = std::sqrt(rhov / (rhol - rhov)) * qv;
    else if (nov)
      qr = 0.0;
    else
      TPSR_TPERR.i(tperr::HYDRAULICS) = -1;
    put(w15, j, qr);
    put(w33, j, (j == 1 || nol) ? miss : sig - std::max(given(sigto) ? sigto : kSigmaFloor, kSigmaFloor));
    put(w34, j, nov ? 0.0 : (given(rhov) ? std::sqrt(rhov) * qv : miss));
  }

  // Step 14: feed parts.
  for (Int f = 1; f <= nf; ++f) {
    const Int s = fstg[f - 1] == nstg + 1 ? nstg : std::clamp<Int>(fstg[f - 1], 1, nstg);
    if (ftemp == nullptr || fpres == nullptr || ftemp[f - 1] == 0.0 || fpres[f - 1] == 0.0) continue;
    auto at = [&](Real* w) { return w ? w[f - 1] : 0.0; };
    if (w59 && w59[f - 1] == 0.0) w59[f - 1] = ftemp[f - 1];
    if (w60 && w60[f - 1] == 0.0) w60[f - 1] = fpres[f - 1];
    const Real tf = w59 ? w59[f - 1] : ftemp[f - 1], pf = w60 ? w60[f - 1] : fpres[f - 1];
    (void)at;
    if (fvf[f - 1] > floor) {
      const Real* yf = fyv + (f - 1) * nctot;
      const Real mw = c.mw(yf), q = fvf[f - 1] * ff[f - 1];
      put(w53, f, mw);
      put(w46, f, q);
      put(w47, f, mw * q);
      if (c.props) {
        const Real vv = c.volv(tf, pf, yf, s);
        const Real rho = vv > 0.0 ? mw / vv : miss;
        put(w55, f, rho);
        put(w48, f, given(rho) ? mw * q / rho : miss);
        put(w57, f, c.viscv(tf, pf, yf, s));
      } else {
        for (Real* w : {w55, w48, w57}) put(w, f, miss);
      }
    }
    if (std::abs(1.0 - fvf[f - 1]) > floor) {
      const Real* xf = fxl + (f - 1) * nctot;
      const Real mw = c.mw(xf), q = (1.0 - fvf[f - 1]) * ff[f - 1];
      put(w52, f, mw);
      put(w49, f, q);
      put(w50, f, mw * q);
      if (c.props) {
        const Real vv = c.voll(tf, pf, xf, s);
        const Real rho = vv > 0.0 ? mw / vv : miss;
        put(w54, f, rho);
        put(w51, f, given(rho) ? mw * q / rho : miss);
        put(w56, f, c.viscl(tf, pf, xf, s));
        put(w58, f, std::max(c.sigma(tf, pf, xf, y + (s - 1) * ncc, s), kSigmaFloor));
      } else {
        for (Real* w : {w54, w51, w56, w58}) put(w, f, miss);
      }
    }
  }
  // Step 15: exit.
  l[nstg - 1] = lnstg;
  (void)ndec;
}

}  // namespace kdx
