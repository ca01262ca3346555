// RFDFLS: how every material feed enters its feed stage. Mode 0 (values): each feed split into a
// liquid and a vapour part, by a flash at its stage's pressure or by its given phase: total,
// vapour fraction, part compositions and part molar enthalpies; feeds with a negative flow or
// fraction are reported. Mode 1 (derivatives): the derivatives of the parts' component flows and
// enthalpy flows with respect to the feed's component flows, its molar enthalpy and (with
// pressure unknowns) its stage's pressure, by forward differences over repeated flashes, or unit
// entries for a feed that is not flashed.
//
// Inputs: stage property records, component list, stage pressures, feed flows, fractions (NCTOT
// rows), liquid and vapour stages (the second used when the first is 0), molar enthalpies, flash
// switches, vapour fractions of unflashed feeds, the dummy stream's substream description, the
// stream library's work areas, the relative step, the mode, feed temperatures, feed IDs.
// Outputs: mode 0 the value arrays; mode 1 the twelve derivative arrays. Status: the flash
// status in word 7 of UU_KDXRC1: a status standing on entry, else the first failed flash's,
// else 0. Kept state: the temperature-route switch and its conversion factor.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/feeds/feed_split.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"

namespace kdx {
namespace {

struct SplitKept {
  bool dotp = false;  // the last flashed feed was differentiated along the temperature
  Real g = 0.0;       // reciprocal temperature derivative of the last converted enthalpy flow
};
SplitKept& split_kept() {
  static SplitKept k;
  return k;
}

// The dummy stream and the flash controls every feed of a call shares.
struct Flash {
  Int nc = 0, nctot = 0, nsub = 0, loc = 0, phases = 2, print = 0, zero = 0;
  Real tol = 1e-7;
  std::vector<Int> pos, types, nx;
  const Int* ids = nullptr;
  IVec opt;
  Word *iw = nullptr, *rw = nullptr;
  Int status = 0;  // the first failed flash's status
  Int failed = 0;  // the feed whose flash failed first

  // One flash of feed composition z with total F at pressure P: the parts into l, v and the
  // scalars. tp: at the temperature T (else at the enthalpy flow Q, T the start estimate).
  void run(Int stage, Real F, const Real* z, Real P, Real& Q, Real& T, Int start, bool tp, Real* l, Real* v,
           Real& total, Real& vf, Real& L, Real& V, Real& QL, Real& QV) {
    if (loc < 1) locate();
    Int t1 = 0;
    RFDCFL(nc, nctot, ids, F, z, P, nsub, loc, types.data(), pos.data(), nx.data(), t1);
    RFDQFL(nc, nctot, ids, F, z, P, Q, nsub, loc, types.data(), pos.data(), nx.data(), t1, &opt(6 * (stage - 1) + 1),
           phases, zero, tol, print, start, total, vf, T, L, V, l, v, QL, QV, iw, rw, tp);
    if (status == 0 && UU_KDXRC1.i(uurc1::STATUS) != 0) status = UU_KDXRC1.i(uurc1::STATUS);
  }
  // The set-up's dummy stream; a column without one gets a scratch stream of its own.
  void locate() {
    Int stream = KDXR_RDSDUM.i(2);
    loc = stream != 0 ? SHS_LOCATS(&stream) : KDXR_RDSDUM.i(1);
    if (loc >= 1) return;
    stream = 0;
    SHS_SDUMMY(&stream);
    KDXR_RDSDUM.i(2) = stream, KDXR_RDSDUM.i(1) = loc = SHS_LOCATS(&stream);
  }
};

// Set-up of both modes: flash controls and the dummy stream's substreams.
Flash setup(IVec opt, IVec ids, IVec nxcsub, IVec itysub, RVec locsub, Word* iwk, Word* rwk) {
  Flash fl;
  fl.nc = TPSR_RD3X1.i(rd3x1::NC), fl.nctot = KDXR_RDNSLD.i(words::NCTOT);
  fl.phases = 10 * KDXR_RDSDUM.i(3) + 2;
  // A three-phase column splits its feeds as its set-up does: with the second liquid beside the
  // vapour (the liquid part lumps both), or the free-water and electrolyte forms of that flash.
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) {
    if (UU_KDXC12.on(uufw::FWON)) fl.phases = 12;
    else if (UU_KDXC12.on(4)) fl.phases = 22;
    else if (KDXR_RDELEC.on(1)) fl.phases = KDXR_RDLOLI.on(2) ? 3 : 2;
    else fl.phases = 3;
  }
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  fl.print = std::min(level, std::max<Int>(level - 2, 3));
  fl.tol = std::max(0.001 * UU_KDXRC7.r(15), 1e-7);
  fl.ids = ids.data(), fl.opt = opt, fl.iw = iwk, fl.rw = rwk;
  // This engine's streams hold one mixed vector: a description without substreams is that one.
  fl.nsub = KDXR_RDCALS.i(2);
  if (fl.nsub < 1 || itysub.size() < fl.nsub || nxcsub.size() < fl.nsub) {
    fl.nsub = 1, fl.types = {1}, fl.nx = {0};
  } else {
    for (Int k = 1; k <= fl.nsub; ++k) fl.types.push_back(itysub(k)), fl.nx.push_back(nxcsub(k));
  }
  Int cls = KDXR_RDSDUM.i(2);
  for (Int k = 1; k <= fl.nsub; ++k) fl.pos.push_back(SHS_LPHASE(&cls, &k) + 1);
  // The positions go back to the caller as integer words, as far as its area reaches.
  for (Int k = 1; k <= std::min(fl.nsub, locsub.size()); ++k)
    std::memcpy(&locsub(k), &fl.pos[size_t(k - 1)], sizeof(Int));
  return fl;
}

Int feed_stage(IVec sl, IVec sv, Int i) { return sl(i) >= 1 ? sl(i) : (sv.size() >= i ? sv(i) : 0); }

// ---- mode 0 --------------------------------------------------------------------------------

// Feed i's identifier as two words of four characters.
std::string feed_id(IVec sid, Int i) {
  if (sid.size() < 2 * i) return "    ";
  Word a{}, b{};
  a.i = sid(2 * i - 1), b.i = sid(2 * i);
  return unpack4(a) + unpack4(b);
}

void negative_feeds(const char* routine, const Flash& fl, RVec f, RVec z, IVec sid) {
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  const Real ctol = KDXR_KDXRC9.r(9), ftol = KDXR_KDXRC9.r(10);
  std::vector<std::string> ids;
  Int count = 0;
  for (Int i = 1; i <= nf; ++i) {
    bool neg = f(i) < ftol;
    for (Int j = 1; j <= fl.nctot && !neg; ++j) neg = z((i - 1) * fl.nctot + j) < ctol;
    if (!neg) continue;
    ++count;
    if (count > 7) continue;
    ids.push_back(feed_id(sid, i));
  }
  if (count == 0) return;
  if (count > 7) ids[6] = "...     ";
  std::string line = "         ";
  for (const auto& id : ids) line += id + " ";
  message(name8(routine), 3, 1, UU_KDXRC1.i(uurc1::LEVEL),
          {"      FOLLOWING COLUMN FEEDS HAVE NEGATIVE FLOW/COMPOSITION", line});
}

void values(Flash& fl, RVec p, RVec f, RVec z, IVec sl, IVec sv, RVec vf, RVec xf, RVec yf, RVec hl, RVec hv, RVec h,
            IVec flash, RVec ftotal) {
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), nc = fl.nc, nct = fl.nctot;
  split_kept().dotp = false;
  for (Int i = 1; i <= nf; ++i) {
    const Int stage = feed_stage(sl, sv, i), col = (i - 1) * nct;
    Real* x = &xf(col + 1);
    Real* y = &yf(col + 1);
    if ((flash(i) & 1) != 0 && f(i) != 0.0 && stage >= 1) {
      Real q = f(i) * h(i), t = DMS_RGLOB.r(dmsw::RMISS), total = 0, frac = 0, L = 0, V = 0, ql = 0, qv = 0;
      fl.run(stage, f(i), &z(col + 1), p(stage), q, t, 0, false, x, y, total, frac, L, V, ql, qv);
      if (fl.status != 0 && fl.failed == 0) fl.failed = i;
      ftotal(i) = total, vf(i) = frac;
      if (L > 0) {
        for (Int j = 0; j < nct; ++j) x[j] /= L;
        hl(i) = ql / L;
      } else {
        hl(i) = 0.0;
      }
      if (V > 0) {
        for (Int j = 0; j < nct; ++j) y[j] /= V;
        hv(i) = qv / V;
      } else {
        hv(i) = 0.0;
      }
      continue;
    }
    ftotal(i) = f(i);
    if (vf(i) <= 0.5) {
      hl(i) = h(i);
      for (Int j = 1; j <= nct; ++j) x[j - 1] = z(col + j), y[j - 1] = 0.0;
      vf(i) = 0.0;
    } else {
      // A vapour feed carries its extra components along: dropping them would lose their mass.
      hv(i) = h(i);
      for (Int j = 1; j <= nct; ++j) y[j - 1] = z(col + j), x[j - 1] = 0.0;
      vf(i) = 1.0;
    }
    (void)nc;
  }
}

// ---- mode 1 --------------------------------------------------------------------------------

struct Derivs {
  Real *lcdf, *lcdh, *lcdp, *vcdf, *vcdh, *vcdp, *lqdf, *lqdh, *lqdp, *vqdf, *vqdh, *vqdp;
  Int nct = 0, nf = 0;
  Real& LCDF(Int k, Int j, Int i) const { return lcdf[(k - 1) + nct * (j - 1) + nct * nct * (i - 1)]; }
  Real& VCDF(Int k, Int j, Int i) const { return vcdf[(k - 1) + nct * (j - 1) + nct * nct * (i - 1)]; }
  Real& LCDH(Int k, Int i) const { return lcdh[(k - 1) + nct * (i - 1)]; }
  Real& VCDH(Int k, Int i) const { return vcdh[(k - 1) + nct * (i - 1)]; }
  Real& LCDP(Int k, Int i) const { return lcdp[(k - 1) + nct * (i - 1)]; }
  Real& VCDP(Int k, Int i) const { return vcdp[(k - 1) + nct * (i - 1)]; }
  Real& LQDF(Int i, Int j) const { return lqdf[(i - 1) + nf * (j - 1)]; }
  Real& VQDF(Int i, Int j) const { return vqdf[(i - 1) + nf * (j - 1)]; }
  void clear() const {
    const size_t a = size_t(nct * nct * nf), b = size_t(nct * nf), c = size_t(nf);
    std::fill(lcdf, lcdf + a, 0.0), std::fill(vcdf, vcdf + a, 0.0);
    for (Real* q : {lcdh, lcdp, vcdh, vcdp}) std::fill(q, q + b, 0.0);
    for (Real* q : {lqdh, lqdp, vqdh, vqdp}) std::fill(q, q + c, 0.0);
    std::fill(lqdf, lqdf + b, 0.0), std::fill(vqdf, vqdf + b, 0.0);
  }
};

void trace(const Derivs& d, Int i, bool lpvar) {
  const Int n = d.nct;
  history("");
  history("    Feed stream #" + fmt::I(i, 4) + " derivatives.  DOTP=" + (split_kept().dotp ? "T" : "F") +
          "  LPVAR=" + (lpvar ? "T" : "F"));
  auto rows = [&](const char* what, bool liq) {
    for (Int k = 1; k <= n + 1; ++k) {
      history(std::string("    ") + what + fmt::I(k, 4) + " derivatives");
      std::vector<Real> r;
      for (Int j = 1; j <= n; ++j) r.push_back(k <= n ? (liq ? d.LCDF(k, j, i) : d.VCDF(k, j, i)) : (liq ? d.LQDF(i, j) : d.VQDF(i, j)));
      r.push_back(k <= n ? (liq ? d.LCDH(k, i) : d.VCDH(k, i)) : (liq ? d.lqdh[i - 1] : d.vqdh[i - 1]));
      r.push_back(k <= n ? (liq ? d.LCDP(k, i) : d.VCDP(k, i)) : (liq ? d.lqdp[i - 1] : d.vqdp[i - 1]));
      for (size_t a = 0; a < r.size(); a += 5) {
        std::string line;
        for (size_t b = a; b < std::min(r.size(), a + 5); ++b) line += fmt::ES(r[b], 16, 8);
        history(line);
      }
    }
  };
  rows("Liq (cflow, qflow) #", true);
  rows("Vap (cflow, qflow) #", false);
}

void derivatives(Flash& fl, const Derivs& d, RVec p, RVec f, RVec z, IVec sl, IVec sv, RVec vf, RVec h, IVec flash,
                 RVec wrkdt, Real pert, RVec tfeed) {
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), nc = fl.nc, nct = fl.nctot;
  d.clear();
  // Step 1: the work area of the base and perturbed parts, the step and the options.
  Int len = 5 * std::max<Int>(nct, 1), handle = 0, off = 0;
  DMS_ALLOCR(&len, &handle, &off);
  Real* work = &DMS_PLEX[off - 1].r;
  Real *l0 = work, *v0 = work + nct, *l1 = work + 2 * nct, *v1 = work + 3 * nct;
  Real* wk = wrkdt.size() >= nct ? wrkdt.data() : work + 4 * nct;
  const Real s = std::max(pert, 0.1 * std::sqrt(fl.tol));
  const Int opt = UU_KDXRC2.i(40);
  const bool route = opt % 10 == 1, tracing = (opt / 10) % 10 == 1;
  const bool lpvar = KDXR_RDPVAR.on(rdpvar::PDERIV);
  for (Int i = 1; i <= nf; ++i) {
    const Int n = feed_stage(sl, sv, i), col = (i - 1) * nct;
    const Real F = f(i), hf = h(i);
    // Step 3: a feed that is not flashed enters in its phase, unchanged.
    if ((flash(i) & 1) == 0 || F == 0.0 || n < 1) {
      if (vf(i) <= 0.5) {
        for (Int k = 1; k <= nct; ++k) d.LCDF(k, k, i) = 1.0;
        d.lqdh[i - 1] = 1.0;
      } else {
        for (Int k = 1; k <= nct; ++k) d.VCDF(k, k, i) = 1.0;
        d.vqdh[i - 1] = 1.0;
      }
      if (tracing) trace(d, i, lpvar);
      continue;
    }
    // Step 4: the feed's component flows, the floor and the route.
    for (Int j = 1; j <= nct; ++j) wk[j - 1] = F * z(col + j);
    const Real f0 = std::max(1e-15, 1e-5 * std::fabs(F));
    Int nz = 0;
    for (Int j = 1; j <= nc; ++j) nz += std::fabs(z(col + j)) > 1e-10;
    bool dotp = nz >= 2 && route;
    // A flash whose enthalpy does not move with temperature cannot be converted to the enthalpy
    // direction: such a feed is differentiated along the enthalpy instead.
    const Real T0 = tfeed.size() >= i ? tfeed(i) : DMS_RGLOB.r(dmsw::RMISS);
    for (int pass = 0; pass < 2; ++pass) {
      split_kept().dotp = dotp;
      // Step 5: the base point, flashed twice so that later flashes start from it.
      Real T = T0, Q = F * hf;
      Real total = 0, frac = 0, L0 = 0, V0 = 0, QL0 = 0, QV0 = 0, L1 = 0, V1 = 0, QL1 = 0, QV1 = 0;
      fl.run(n, F, &z(col + 1), p(n), Q, T, 1, dotp, l0, v0, total, frac, L0, V0, QL0, QV0);
      Q = F * hf;
      fl.run(n, F, &z(col + 1), p(n), Q, T, 4, dotp, l0, v0, total, frac, L0, V0, QL0, QV0);
      if (dotp) T = T0;
      auto diff = [&](Real D, auto&& lc, auto&& vc, Real& lq, Real& vq) {
        for (Int k = 1; k <= nct; ++k) lc(k) = (l1[k - 1] - l0[k - 1]) / D, vc(k) = (v1[k - 1] - v0[k - 1]) / D;
        lq = (QL1 - QL0) / D, vq = (QV1 - QV0) / D;
      };
      // Step 6: the component directions at fixed molar enthalpy.
      for (Int j = 1; j <= nct; ++j) {
        Real& zj = z(col + j);
        if (zj == 0.0) continue;
        const Real saved = zj, D = std::max(f0, std::fabs(wk[j - 1])) * s;
        zj += D / F;
        Real q = (F + D) * hf, t = T;
        fl.run(n, F, &z(col + 1), p(n), q, t, 4, dotp, l1, v1, total, frac, L1, V1, QL1, QV1);
        zj = saved;
        diff(D, [&](Int k) -> Real& { return d.LCDF(k, j, i); }, [&](Int k) -> Real& { return d.VCDF(k, j, i); },
             d.LQDF(i, j), d.VQDF(i, j));
      }
      // The enthalpy (or, on the temperature route, the temperature) direction.
      {
        Real q = F * hf, t = T, D = 0;
        if (dotp) {
          D = s * std::max(100.0, std::fabs(T));
          t = T + D;
        } else {
          D = std::max(100.0, s * std::fabs(hf));
          q = (hf + D) * F;
        }
        fl.run(n, F, &z(col + 1), p(n), q, t, 4, dotp, l1, v1, total, frac, L1, V1, QL1, QV1);
        diff(D, [&](Int k) -> Real& { return d.LCDH(k, i); }, [&](Int k) -> Real& { return d.VCDH(k, i); },
             d.lqdh[i - 1], d.vqdh[i - 1]);
      }
      // The pressure direction, when the system carries pressures.
      if (lpvar) {
        Real& pn = p(n);
        const Real saved = pn, D = std::max(0.01, s * pn);
        pn += D;
        Real q = F * hf, t = T;
        fl.run(n, F, &z(col + 1), pn, q, t, 4, dotp, l1, v1, total, frac, L1, V1, QL1, QV1);
        pn = saved;
        diff(D, [&](Int k) -> Real& { return d.LCDP(k, i); }, [&](Int k) -> Real& { return d.VCDP(k, i); },
             d.lqdp[i - 1], d.vqdp[i - 1]);
      }
      if (!dotp) break;
      // Step 7: from fixed temperature to the feed's own directions, through the temperature.
      const Real a = d.lqdh[i - 1], b = d.vqdh[i - 1];
      if (a + b == 0.0) {
        dotp = false;
        continue;
      }
      const Real g = split_kept().g = 1.0 / (a + b);
      for (Int j = 1; j <= nct; ++j)
        if (wk[j - 1] != 0.0) wk[j - 1] = (hf - d.LQDF(i, j) - d.VQDF(i, j)) * g;
      const Real tp = -g * (d.lqdp[i - 1] + d.vqdp[i - 1]), th = F * g;
      for (Int k = 1; k <= nct; ++k) {
        for (Int j = 1; j <= nct; ++j) {
          const Real dt = z(col + j) != 0.0 ? wk[j - 1] : 0.0;
          d.LCDF(k, j, i) += d.LCDH(k, i) * dt;
          d.VCDF(k, j, i) += d.VCDH(k, i) * dt;
        }
        d.LCDP(k, i) += d.LCDH(k, i) * tp, d.VCDP(k, i) += d.VCDH(k, i) * tp;
        d.LCDH(k, i) *= th, d.VCDH(k, i) *= th;
      }
      for (Int j = 1; j <= nct; ++j) {
        const Real dt = z(col + j) != 0.0 ? wk[j - 1] : 0.0;
        d.LQDF(i, j) += a * dt, d.VQDF(i, j) += b * dt;
      }
      d.lqdh[i - 1] = a * th, d.vqdh[i - 1] = b * th;
      d.lqdp[i - 1] += a * tp, d.vqdp[i - 1] += b * tp;
      break;
    }
    if (fl.status != 0 && fl.failed == 0) fl.failed = i;
    if (tracing) trace(d, i, lpvar);
  }
  DMS_ATFREE(&handle);
}

}  // namespace

void rfdfls_reset() { split_kept() = SplitKept{}; }

void RFDFLS(IVec opt, IVec ids, RVec p, RVec f, RVec z, IVec sl, IVec sv, RVec vf, RVec xf, RVec yf, RVec hl,
            RVec hv, RVec h, IVec flash, Real* d15, Real* d16, Real* d17, Real* d18, Real* d19, Real* d20, Real* d21,
            Real* d22, Real* d23, Real* d24, Real* d25, Real* d26, IVec s27, IVec s28, RVec row29, RVec row30,
            Word* wk31, Word* wk32, const Real& pert, const Int& mode, RVec fb, RVec v36, IVec sid) {
  feed_split("RFDFLS", opt, ids, p, f, z, sl, sv, vf, xf, yf, hl, hv, h, flash, d15, d16, d17, d18, d19, d20, d21,
             d22, d23, d24, d25, d26, s27, s28, row29, row30, wk31, wk32, pert, mode, fb, v36, sid);
}

void feed_split(const char* routine, IVec opt, IVec ids, RVec p, RVec f, RVec z, IVec sl, IVec sv, RVec vf, RVec xf,
                RVec yf, RVec hl, RVec hv, RVec h, IVec flash, Real* d15, Real* d16, Real* d17, Real* d18, Real* d19,
                Real* d20, Real* d21, Real* d22, Real* d23, Real* d24, Real* d25, Real* d26, IVec s27, IVec s28,
                RVec row29, RVec row30, Word* wk31, Word* wk32, const Real& pert, const Int& mode, RVec fb, RVec v36,
                IVec sid) {
  const Int entry = UU_KDXRC1.i(uurc1::STATUS);
  Flash fl = setup(opt, ids, s27, s28, row29, wk31, wk32);
  if (mode == 1) {
    Derivs d{d15, d16, d17, d18, d19, d20, d21, d22, d23, d24, d25, d26, fl.nctot, TPSR_RDR3X1.i(rdr3x1::NFEED)};
    derivatives(fl, d, p, f, z, sl, sv, vf, h, flash, row30, pert, v36);
  } else {
    negative_feeds(routine, fl, f, z, sid);
    values(fl, p, f, z, sl, sv, vf, xf, yf, hl, hv, h, flash, fb);
  }
  // A failed flash is not hidden by a later one that succeeds, nor does a feed flash clear a
  // status that stood before the call. The flash reports nothing itself: without a word here the
  // block would end on the bare status.
  UU_KDXRC1.i(uurc1::STATUS) = entry != 0 ? entry : fl.status;
  if (entry == 0 && fl.status != 0 && fl.failed != 0)
    message(name8(routine), 1, 2, UU_KDXRC1.i(uurc1::LEVEL),
            {"      THE FLASH OF COLUMN FEED " + rtrim(feed_id(sid, fl.failed)) + " AT ITS STAGE'S PRESSURE FAILED:",
             "      ITS LIQUID AND VAPOR PARTS ARE NOT KNOWN."});
}

}  // namespace kdx
