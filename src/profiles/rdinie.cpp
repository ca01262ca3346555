// RDINIE: starting profiles of a column the user has not described fully. An average K-value
// per component from flashes of the stage feeds, a shortcut split of the composite feed (keys,
// an Underwood-type root, a Hengstebeck-type distribution, minimum reflux and reflux), a stage
// march from the top product down, then one or two passes of stage flashes each followed by a
// rigorous component balance (CLTRID).
//
// In:  N, NC, the leading dimension of the feed matrices, the feeds, stage feeds and side draws,
//      P, the efficiencies; KDXR_KDXRC8 5 (T given) and 7 (compositions given), KDXR_KDXTYP 1,
//      the flash settings of UU_KDXRC1/UU_KDXRC2/UU_KDXRC7, the three-phase and electrolyte flags.
// Out: K, L, V, l, v, x, y, T, the withdrawal factors (entry N of the liquid and entry 1 of the
//      vapour factors as on entry), the component classes; KDXR_KDXRC5 4 (composite feed total);
//      the dummy stream; the work array (block 1 the average K-values, block 4 the top-product
//      mole fractions).
// Status: word 7 of UU_KDXRC1 holds the verdict of the last flash (0, -1, -2); no message.
// Side-draw basis codes are read modulo 10: a total draw keeps its +10 mark and its basis.
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "src/shared/cltrid.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/weights.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/shared/block_status.h"

namespace kdx {

namespace {

constexpr Real kTiny = 1e-35;
constexpr Real kKmin = 1e-20, kKmax = 1e20;
constexpr int kTgiven = 5, kXgiven = 7;  // words of KDXR_KDXRC8

bool lg(Int v) { return (v & 1) != 0; }
Real clampk(Real k) { return std::min(kKmax, std::max(kKmin, k)); }

// What a stage's side draw is: its basis code and rate arrays.
struct Draw {
  const Int* code;
  const Real* rate;
};

struct Ctx {
  Int n, nc, ldf, nf, ncomp;
  bool tgiven, xgiven, three, eff;
  Int kind = 3, phase = 2, maxit = 0, print = 0;
  Real tol = 0, pavg = 0, psi = 0, missing = 0, floor = 0;
  const Int* stageopt;
  const Int* ids;
  RMat fstage, k, lf, vf, x, y, e1, e2;
  RVec lt, vt, t, p, uw, ww, work;
  Draw l1, l2, l3, vd;
  Word *area1, *area2;
  RVec block(int b) const { return work.sub((b - 1) * nc + 1, nc); }
  bool drawn(const Draw& d, Int k) const { return d.rate != nullptr && d.rate[k - 1] > floor; }
};

// Moles of a side-draw rate given in its own basis, with the composition it is drawn at; the
// free-water draw of a three-phase column is converted with water's own weight or volume.
Real to_moles(const Ctx& c, Int code, Real rate, const Real* comp, bool water) {
  const Int basis = ((code % 10) + 10) % 10;
  if (basis == 0) return rate;
  Real per = 0;
  if (water) {
    const Int iw = UU_KDXC13.i(uufw::WATERID);
    per = basis == 1 ? CMPMW(iw) : CMPVLS(iw);
  } else {
    per = basis == 1 ? PPUTL_AVEMW(&c.nc, c.ids, comp) : PPUTL_AVEVL(&c.nc, c.ids, comp);
  }
  return per > 0 ? rate / per : rate;
}

// Flash settings, set again at every entry.
void settings_step(Ctx& c) {
  c.phase = UU_KDXC12.on(uufw::FWON) ? 12 : (c.three && !KDXR_RDELEC.on(1) ? 3 : 2);
  const Int given = UU_KDXRC2.i(uurc2::MAXFL);
  if (dms::given_position(given)) {
    c.maxit = 2 * given;
  } else {
    Int lim = 0;
    FLSH_FLASHMAXIT(&DMS_GLOBAL.i(dmsw::IMISS), &lim);
    c.maxit = 2 * lim;
  }
  c.tol = UU_KDXRC7.r(15);
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  c.print = std::min(level, std::max<Int>(level - 2, 3));
  c.pavg = 0.5 * (c.p(1) + c.p(c.n));
  if (KDXR_RDELEC.on(1)) {
    c.psi = 0.0;
  } else {
    const Int type = KDXR_KDXTYP.i(1);
    if (type == 2) c.psi = c.phase == 3 ? 0.5 : -c.missing;
    else c.psi = Real(type - 1) * 0.5;
  }
}

// The dummy stream holds one mole of composition comp, nothing else known.
Real* fill_dummy(const Ctx& c, const Real* comp) {
  Real* s = reinterpret_cast<Real*>(DMS_PLEX + (KDXR_RDSDUM.i(1) - 1));
  for (Int i = 0; i < c.ncomp; ++i) s[i] = 0.0;
  for (Int w = c.ncomp + 2; w <= c.ncomp + 9; ++w) s[w - 1] = c.missing;
  for (Int i = 1; i <= c.nc; ++i) s[c.ids[i - 1] - 1] = comp[i - 1];
  s[c.ncomp] = 1.0;
  s[c.ncomp + 3] = 0.0;
  s[c.ncomp + 8] = PPUTL_AVEMW(&c.nc, c.ids, comp);
  return s;
}

// One flash of the dummy stream; the status is mapped into word 7 of UU_KDXRC1.
void flash(const Ctx& c, Int kind, Int k, Real spec1, Real spec2, Real& test) {
  Real* s = reinterpret_cast<Real*>(DMS_PLEX + (KDXR_RDSDUM.i(1) - 1));
  const Int one = 1, zero = 0, minus1 = -1;
  Int st = 0;
  Word* rw = c.area1 + std::max<Int>(SHS_STWORK.i(25) - 1, 0);
  Word* iw = c.area2 + std::max<Int>(SHS_STWORK.i(30) - 1, 0);
  FLSH_FLASH(s, &one, &one, &one, c.stageopt + 6 * (k - 1), &kind, &c.phase, &zero, &c.maxit, &c.tol, &spec1, &spec2,
             &test, &c.print, &UU_KDXRC1.i(uurc1::PLEVEL), &zero, &minus1, rw, iw, &st);
  const Int k3 = 3, k0 = 0;
  if (FLSH_FLSTAT(&k3, &st) == 1) {
    UU_KDXRC1.i(uurc1::STATUS) = kMissingInput;
  } else {
    const Int a = FLSH_FLSTAT(&k0, &st);
    UU_KDXRC1.i(uurc1::STATUS) = (a == 0 || a == 3) ? 0 : kFeedFlashFailed;
  }
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
}

// Position of column component i in the last flash's component list, 0 when absent.
Int found(const Ctx& c, Int i) {
  const Int pos = SHS_STWORK.i(26), count = DMS_STWKWK.i(stwk::NLIST);
  for (Int j = 1; j <= count; ++j)
    if (c.area2[pos + j - 2].i == c.ids[i - 1]) return j;
  return 0;
}
Real listed(const Ctx& c, int word, Int j) { return c.area1[SHS_STWORK.i(word) + j - 2].r; }

void kvl(const Ctx& c, Int k, Real T, const Real* x, const Real* y, Real* out) {
  Int code = 1, st = 0, nc = c.nc;
  PPMON_KVL(&T, &c.pavg, x, y, &nc, c.ids, c.stageopt + 6 * (k - 1), &UU_KDXRC1.i(uurc1::PLEVEL), &code, out,
            c.block(9).data(), &st);
}

// Steps 5-8: the feed-weighted geometric mean of the stage feeds' K-values.
void average_k_step(Ctx& c, const Int* nofeed) {
  RVec alpha = c.block(1), comp = c.block(2), ebar = c.block(3), xl = c.block(4), yv = c.block(5), kv = c.block(6);
  RVec x1 = c.block(7), x2 = c.block(8), k2 = c.block(9), w = c.work.sub(9 * c.nc + 1, c.n);
  for (Int i = 1; i <= c.nc; ++i) alpha(i) = 1.0;
  Real wt = 0;
  for (Int k = 1; k <= c.n; ++k) {
    w(k) = 0;
    if (lg(nofeed[k - 1])) continue;
    Real s = 0;
    for (Int i = 1; i <= c.nc; ++i) s += c.fstage(i, k);
    w(k) = std::fabs(s);
    wt += w(k);
  }
  if (c.eff)
    for (Int i = 1; i <= c.nc; ++i) {
      Real s = 0;
      for (Int k = 1; k <= c.n; ++k) s += c.three ? 0.5 * (c.e1(i, k) + c.e2(i, k)) : c.e1(i, k);
      ebar(i) = s / Real(c.n);
    }
  // Feeds without flow give no weight to average by: the K-values stay at 1.
  if (!(wt > 0)) return;
  for (Int k = 1; k <= c.n; ++k) {
    if (lg(nofeed[k - 1])) continue;
    for (Int i = 1; i <= c.nc; ++i) comp(i) = std::fabs(c.fstage(i, k));
    ZMTH_NORM1(&c.nc, comp.data());
    fill_dummy(c, comp.data());
    DMS_STWKWK.r(stwk::T) = c.missing;
    Real test = c.missing;
    flash(c, 3, k, c.pavg, c.psi, test);
    if (dms::marker_or_above(DMS_STWKWK.r(stwk::T), c.missing)) DMS_STWKWK.r(stwk::T) = 300.0;
    for (Int i = 1; i <= c.nc; ++i) {
      const Int j = found(c, i);
      xl(i) = j ? std::max(kTiny, listed(c, 16, j)) : 0.0;
      yv(i) = j ? std::max(kTiny, listed(c, 19, j)) : 0.0;
      x1(i) = j && c.phase == 3 ? std::max(kTiny, listed(c, 17, j)) : 0.0;
      x2(i) = j && c.phase == 3 ? std::max(kTiny, listed(c, 18, j)) : 0.0;
    }
    const Real T = DMS_STWKWK.r(stwk::T);
    if (c.phase == 3) {
      const Real beta = DMS_STWKWK.r(stwk::L1FRAC);
      if (beta > 0) kvl(c, k, T, x1.data(), yv.data(), kv.data());
      if (beta < 1) kvl(c, k, T, x2.data(), yv.data(), k2.data());
      for (Int i = 1; i <= c.nc; ++i) {
        const Real a = beta > 0 ? beta / std::max(kTiny, kv(i)) : 0.0;
        const Real b = beta < 1 ? (1.0 - beta) / std::max(kTiny, k2(i)) : 0.0;
        kv(i) = 1.0 / (beta >= 1 ? a : (beta <= 0 ? b : a + b));
      }
    } else {
      kvl(c, k, T, xl.data(), yv.data(), kv.data());
      if (c.phase == 12)
        for (Int i = 1; i <= c.nc; ++i)
          if (xl(i) > 0 && yv(i) > 0) kv(i) = yv(i) / xl(i);
    }
    for (Int i = 1; i <= c.nc; ++i) {
      if (c.eff) kv(i) *= ebar(i);
      alpha(i) *= std::pow(clampk(kv(i)), std::fabs(w(k) / wt));
    }
  }
}

// Step 9: minus the liquid fraction of all feeds taken together.
Real feed_condition(const Ctx& c, const Real* ff, const Real* fz, const Real* fvf) {
  Real a = 0, b = 0;
  for (Int f = 1; f <= c.nf; ++f) {
    Real s = 0;
    for (Int i = 1; i <= c.nc; ++i) s += fz[(f - 1) * c.ldf + (i - 1)];
    a += ff[f - 1] * s;
    if (fvf[f - 1] > 0) b += ff[f - 1] * fvf[f - 1] * s;
  }
  return a != 0.0 ? b / a - 1.0 : -1.0;
}

// The keys and the root of the shortcut split.
struct Split {
  Real ah = 1, al = 1, ab = 1, c1 = 1;
  Int heavy = 0;  // 0: no heavy-key component (no volatility between the two limits)
  bool searched = false;
};

// Steps 11-15: classes and keys. Without a middle volatility there is no key candidate: the
// split is sharp at K = 1. Middle volatilities all equal give one key, as a single one does.
Split keys_step(Ctx& c, Int* cls) {
  const RVec alpha = c.block(1);
  RVec mid = c.block(3);
  Int m = 0;
  for (Int i = 1; i <= c.nc; ++i) {
    cls[i - 1] = alpha(i) < 1e-5 ? -1 : (alpha(i) > 1e5 ? 1 : 0);
    if (cls[i - 1] == 0) mid(++m) = alpha(i);
  }
  std::sort(mid.data(), mid.data() + m);
  Split s;
  if (m == 0) return s;
  if (m == 1 || mid(1) == mid(m)) {
    s.ah = s.al = s.ab = mid(1);
  } else {
    const Real lo = mid(1), hi = mid(m), a = std::cbrt(lo * lo * hi), cc = std::cbrt(lo * hi * hi);
    Int h = 1;
    while (h < m && !(mid(h + 1) > a)) ++h;
    Int l = h + 1;
    while (l < m && !(mid(l) >= cc)) ++l;
    s.ah = mid(h);
    s.al = mid(l);
    s.ab = mid(l - 1);
    s.searched = s.al > s.ah;
  }
  for (Int i = 1; i <= c.nc; ++i)
    if (alpha(i) == s.ah) {
      s.heavy = i;
      break;
    }
  return s;
}

// Step 17: Newton on g(c1) = c4 + q sum z alpha / (alpha - aH c1) between the keys.
void root_step(const Ctx& c, Split& s, const Int* cls, Real c4, Real q) {
  if (!s.searched) return;
  const RVec alpha = c.block(1), z = c.block(2);
  const Real u = s.al * 0.9999999999 / s.ah, l = s.ab * 1.0000000001 / s.ah;
  auto eval = [&](Real c1, Real& g, Real& dg) {
    g = c4;
    dg = 0;
    for (Int i = 1; i <= c.nc; ++i) {
      if (cls[i - 1] != 0) continue;
      const Real d = alpha(i) - s.ah * c1;
      g += q * z(i) * alpha(i) / d;
      dg += q * z(i) * alpha(i) * s.ah / (d * d);
    }
  };
  Real c1 = u;
  for (int attempt = 0; attempt <= 10; ++attempt) {
    c1 = u * 0.99 * std::pow(0.9, attempt);
    Real h = 0.1, prev = c.missing;
    int iter = 0, grow = 0;
    for (;;) {
      Real g = 0, dg = 0;
      eval(c1, g, dg);
      // A flat function (no distributing component in the feed) has no root to find.
      if (!(dg != 0.0) || !std::isfinite(g)) break;
      grow = std::fabs(g) > prev ? grow + 1 : 0;
      c1 = std::min(u, std::max(l, c1 - h * g / dg));
      if (grow > 5) break;
      if (++iter > 100) break;
      if (iter > 10) h = 1.0;
      if (std::fabs(g / dg) / c1 < 1e-5 && std::fabs(g) < 1e-5) {
        s.c1 = c1;
        return;
      }
      prev = std::fabs(g);
    }
  }
  s.c1 = c1;
}

// Steps 18-21: the Hengstebeck-type split of the composite feed into top and bottom products.
Real split_step(Ctx& c, const Split& s, const Int* cls, const Real* fcomp, Real& btot) {
  const RVec alpha = c.block(1);
  RVec d = c.block(4), b = c.block(5), mean = c.block(6);
  const Real nn = Real(c.n) / 10.0;
  const Real p = 4.0 * (1.0 - 1.0 / std::pow(3.0, nn)), e = 4.0 * std::exp(-1.293 / nn);
  Real rho = 0;
  if (s.heavy) {
    const Real r = std::pow(s.ah / (s.ah + s.al), e), fh = fcomp[s.heavy - 1];
    d(s.heavy) = fh * r / (1.0 + r);
    b(s.heavy) = fh - d(s.heavy);
    rho = b(s.heavy) != 0.0 ? d(s.heavy) / b(s.heavy) : 0.0;
  }
  for (Int i = 1; i <= c.nc; ++i) {
    if (i == s.heavy) continue;
    const Real f = fcomp[i - 1];
    if (cls[i - 1] < 0) {
      d(i) = f * alpha(i) / s.ah;
      b(i) = f - d(i);
    } else if (cls[i - 1] > 0) {
      b(i) = f * s.ah / alpha(i);
      d(i) = f - b(i);
    } else {
      const Real den = std::pow(s.ah / alpha(i), p) + rho;
      d(i) = den > 0 ? f * rho / den : 0.0;
      b(i) = f - d(i);
    }
  }
  btot = 0;
  for (Int i = 1; i <= c.nc; ++i) btot += b(i);
  ZMTH_NORM1(&c.nc, d.data());
  ZMTH_NORM1(&c.nc, b.data());
  for (Int i = 1; i <= c.nc; ++i) mean(i) = 0.5 * (d(i) + b(i));
  return rho;
}

// Step 22: the side products in moles, with the mean product composition.
Real side_products(const Ctx& c) {
  const RVec mean = c.block(6);
  Real s = 0;
  for (Int k = 2; k <= c.n; ++k) {
    if (k < c.n) {
      if (c.drawn(c.l1, k)) s += to_moles(c, c.l1.code[k - 1], c.l1.rate[k - 1], mean.data(), false);
      if (c.three && c.drawn(c.l2, k)) s += to_moles(c, c.l2.code[k - 1], c.l2.rate[k - 1], mean.data(), false);
      if (c.three && c.drawn(c.l3, k))
        s += to_moles(c, c.l3.code[k - 1], c.l3.rate[k - 1], mean.data(), UU_KDXC12.on(uufw::FWON));
    }
    if (c.drawn(c.vd, k)) s += to_moles(c, c.vd.code[k - 1], c.vd.rate[k - 1], mean.data(), false);
  }
  return s;
}

Real rdv() {
  switch (KDXR_RDIBAS.i(9)) {
    case 0: return KDXR_KDXRC4.r(kdxrc4::RDV);
    case 1: return KDXR_RDRBAS.r(9);
    default: return KDXR_RDRBAS.r(10);
  }
}

// Normalised vapour below a stage: y = v / V, the vapour above kept when nothing rises.
void vapour_below(Ctx& c, Int k) {
  Real s = 0;
  for (Int i = 1; i <= c.nc; ++i) s += c.vf(i, k);
  c.vt(k) = s;
  for (Int i = 1; i <= c.nc; ++i) c.y(i, k) = s > 0 ? c.vf(i, k) / s : c.y(i, k - 1);
}

// Vapour withdrawal factor of stage k from its draw in its own basis.
Real vapour_factor(const Ctx& c, Int k) {
  if (!c.drawn(c.vd, k) || !(c.vt(k) > 0)) return 1.0;
  const Real mol = to_moles(c, c.vd.code[k - 1], 1.0, &c.y(1, k), false);
  return std::fabs(c.vd.rate[k - 1] * mol / c.vt(k) + 1.0);
}

// Steps 23-34: reflux, the top stage and the march down the column.
void march_step(Ctx& c, const Split& s, const Int* cls, Real ftot, Real btot, const Int* nofeed, const Int* fst,
                const Int* fvst, const Real* ff, const Real* fvf) {
  const RVec alpha = c.block(1), z = c.block(2), xd = c.block(4);
  const Real side = side_products(c);
  const Real dtop = ftot > 0 ? (ftot - std::min(0.9 * ftot, side)) * (1.0 - btot / ftot) : 0.0;
  Real sr = 10.0;
  if (c.nc == 0) sr = 0.0;
  if (s.searched) {
    sr = 0;
    for (Int i = 1; i <= c.nc; ++i)
      if (cls[i - 1] == 0) sr += xd(i) * alpha(i) / (alpha(i) - s.ah * s.c1);
  }
  const Real reflux = std::min(100.0, std::max(0.01, 1.5 * (sr - 1.0)));
  const Real v_top = rdv(), q = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) ? KDXR_RD3X2.r(19) : KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  c.lt(1) = (reflux + 1.0) * dtop - dtop;
  c.vt(1) = std::max(0.01 * q, dtop * v_top);
  // Without a top product there is nothing to withdraw from the reflux.
  c.uw(1) = c.lt(1) > 0 ? std::fabs(dtop * (1.0 - v_top) / c.lt(1) + 1.0) : 1.0;
  c.ww(1) = 1.0;
  for (Int i = 1; i <= c.nc; ++i) {
    c.x(i, 1) = cls[i - 1] < 0 ? z(i) : xd(i) / (1.0 - (1.0 - alpha(i)) * v_top);
    c.y(i, 1) = c.x(i, 1) * alpha(i);
  }
  ZMTH_NORM1(&c.nc, &c.x(1, 1));
  ZMTH_NORM1(&c.nc, &c.y(1, 1));
  for (Int i = 1; i <= c.nc; ++i) {
    c.lf(i, 1) = c.x(i, 1) * c.lt(1);
    c.vf(i, 1) = c.y(i, 1) * c.vt(1);
  }
  if (c.n < 2) return;
  for (Int i = 1; i <= c.nc; ++i) c.vf(i, 2) = std::fabs(c.uw(1) * c.lf(i, 1) + c.vf(i, 1) - c.fstage(i, 1));
  vapour_below(c, 2);

  for (Int k = 2; k <= c.n - 1; ++k) {
    // Step 29: the vapour share of the stage's feeds.
    Real phi = 0.5;
    if (!lg(nofeed[k - 1])) {
      Real num = 0, den = 0;
      for (Int f = 1; f <= c.nf; ++f) {
        if (fst[f - 1] != k && fvst[f - 1] != k) continue;
        den += ff[f - 1];
        if (fvst[f - 1] == k) num += ff[f - 1] * fvf[f - 1];
      }
      if (den > 0) phi = num / den;
    }
    // Step 30: the liquid takes the heavies and the liquid part of the middle.
    Real lsum = 0;
    for (Int i = 1; i <= c.nc; ++i) {
      Real a = 0;
      if (alpha(i) < s.ah) a = c.fstage(i, k);
      else if (alpha(i) <= s.al) a = (1.0 - phi) * c.fstage(i, k);
      c.lf(i, k) = std::fabs(c.lf(i, k - 1) + a);
      lsum += c.lf(i, k);
    }
    for (Int i = 1; i <= c.nc; ++i) c.x(i, k) = lsum > 0 ? c.lf(i, k) / lsum : c.x(i, k - 1);
    // Step 31: liquid draws, each from what the previous one left.
    Real tfac = 1.0, L = lsum;
    const Draw* draws[3] = {&c.l1, &c.l2, &c.l3};
    for (int d = 0; d < (c.three ? 3 : 1); ++d) {
      if (!c.drawn(*draws[d], k)) continue;
      const Real S = to_moles(c, draws[d]->code[k - 1], draws[d]->rate[k - 1], &c.x(1, k), d == 2 && UU_KDXC12.on(uufw::FWON));
      if (L - S == 0.0) continue;
      tfac = std::fabs(L / (L - S));
      L /= tfac;
    }
    c.uw(k) = tfac;
    c.lt(k) = L;
    if (tfac > 1.0)
      for (Int i = 1; i <= c.nc; ++i) c.lf(i, k) = c.lt(k) * c.x(i, k);
    // Steps 32-33: the vapour draw, then the vapour below takes the lights and the vapour part.
    c.ww(k) = vapour_factor(c, k);
    for (Int i = 1; i <= c.nc; ++i) {
      Real cc = 0;
      if (alpha(i) > s.al) cc = c.fstage(i, k);
      else if (alpha(i) >= s.ah) cc = phi * c.fstage(i, k);
      c.vf(i, k + 1) = std::fabs(c.ww(k) * c.vf(i, k) - cc);
    }
    vapour_below(c, k + 1);
  }
  // Step 34: the bottom stage closes on what comes down and what rises.
  const Int n = c.n;
  c.ww(n) = vapour_factor(c, n);
  c.uw(n) = 1.0;
  Real lsum = 0;
  for (Int i = 1; i <= c.nc; ++i) {
    c.lf(i, n) = std::fabs(c.fstage(i, n) + c.lf(i, n - 1) - c.vf(i, n) * c.ww(n));
    lsum += c.lf(i, n);
  }
  c.lt(n) = lsum;
  for (Int i = 1; i <= c.nc; ++i) c.x(i, n) = lsum > 0 ? c.lf(i, n) / lsum : c.x(i, n - 1);
}

// Step 35: stage flashes for temperatures and K-values, then the component balance.
void profile_pass(Ctx& c, const Int* nofeed, const Int* lcode, const Int* vcode) {
  RVec comp = c.block(2);
  for (Int k = 1; k <= c.n; ++k) {
    bool flashed = k == 1;
    if (k > 2 && k < c.n)
      flashed = !lg(nofeed[k - 1]) || c.drawn(c.l1, k - 1) || c.drawn(c.vd, k - 1) ||
                (c.three && (c.drawn(c.l2, k - 1) || c.drawn(c.l3, k - 1)));
    if (!flashed) {
      if (!c.tgiven) c.t(k) = c.t(k - 1);
      for (Int i = 1; i <= c.nc; ++i) {
        c.k(i, k) = c.k(i, k - 1);
        if (c.eff && c.e1(i, k - 1) != 0.0) c.k(i, k) *= c.e1(i, k) / c.e1(i, k - 1);
      }
      continue;
    }
    const Real v = dms::is_marker(std::fabs(c.psi), c.missing) ? 0.5 : c.psi;
    for (Int i = 1; i <= c.nc; ++i) comp(i) = std::max(c.floor, std::fabs((1.0 - v) * c.x(i, k) + v * c.y(i, k)));
    ZMTH_NORM1(&c.nc, comp.data());
    Real* s = fill_dummy(c, comp.data());
    Real test = c.t(k);
    if (c.tgiven) flash(c, 2, k, c.t(k), c.p(k), test);
    else flash(c, 3, k, c.p(k), c.psi, test);
    c.t(k) = s[c.ncomp + 1];
    for (Int i = 1; i <= c.nc; ++i) {
      const Int j = found(c, i);
      if (j == 0) {
        c.k(i, k) = kKmin;
        continue;
      }
      Real kk = listed(c, 19, j) / std::max(kTiny, listed(c, 16, j));
      if (c.eff) kk *= c.three ? 0.5 * (c.e1(i, k) + c.e2(i, k)) : c.e1(i, k);
      c.k(i, k) = clampk(kk);
    }
  }
  if (c.xgiven) return;
  // The balance needs 4N - 2 words; the blocks from the fifth on may hold fewer.
  const Int need = 4 * c.n - 2, have = c.work.size() - 4 * c.nc;
  Int h = 0, off = 0;
  RVec scratch = c.work.sub(4 * c.nc + 1, have);
  if (have < need) {
    DMS_ALLOCR(&need, &h, &off);
    scratch = RVec(reinterpret_cast<Real*>(DMS_PLEX + (off - 1)), need);
  }
  const Int ns = c.n;
  CLTRID(c.n, c.nc, c.ldf, c.fstage, IVec(const_cast<Int*>(c.ids), c.nc), c.k, c.lt, c.vt,
         IVec(const_cast<Int*>(lcode), ns), RVec(const_cast<Real*>(c.l1.rate), ns), c.uw,
         IVec(const_cast<Int*>(vcode), ns), RVec(const_cast<Real*>(c.vd.rate), ns), c.ww, c.lf, c.vf, c.x, c.y, c.e1,
         c.e2, scratch);
  if (h != 0) DMS_ATFREE(&h);
}

}  // namespace

void RDINIE(const Int& n, const Int& nc, const Int& ldf, const Int& nf, const Int* stageopt, const Real* ff,
            const Real* fz, const Real* fstage, const Int* fst, const Int* fvst, const Real* fvf, const Real* fcomp,
            const Int* nofeed, const Int* ids, Real* k, Real* lt, Real* vt, const Int* lcode, const Real* lrate,
            Real* uw, const Int* l2code, const Real* l2rate, const Int* l3code, const Real* l3rate, const Int* vcode,
            const Real* vrate, Real* ww, Real* lf, Real* vf, Real* x, Real* y, Real* t, const Real* p, const Real* e1,
            const Real* e2, Int* cls, Word* area1, Word* area2, Real* work) {
  // Step 1.
  if (KDXR_KDXRC8.on(kTgiven) && KDXR_KDXRC8.on(kXgiven)) return;
  Ctx c;
  c.n = n;
  c.nc = nc;
  c.ldf = ldf;
  c.nf = nf;
  c.ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  c.tgiven = KDXR_KDXRC8.on(kTgiven);
  c.xgiven = KDXR_KDXRC8.on(kXgiven);
  c.three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  c.eff = UU_KDXEFF.on(1);
  c.missing = DMS_RGLOB.r(dmsw::RMISS);
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.stageopt = stageopt;
  c.ids = ids;
  c.fstage = RMat(const_cast<Real*>(fstage), ldf, n);
  c.k = RMat(k, nc, n);
  c.lf = RMat(lf, nc, n);
  c.vf = RMat(vf, nc, n);
  c.x = RMat(x, nc, n);
  c.y = RMat(y, nc, n);
  c.e1 = RMat(const_cast<Real*>(e1), nc, n);
  c.e2 = RMat(const_cast<Real*>(e2), nc, n);
  c.lt = RVec(lt, n);
  c.vt = RVec(vt, n);
  c.t = RVec(t, n);
  c.p = RVec(const_cast<Real*>(p), n);
  c.uw = RVec(uw, n);
  c.ww = RVec(ww, n);
  c.work = RVec(work, 9 * nc + n);
  c.l1 = {lcode, lrate};
  c.l2 = {l2code, l2rate};
  c.l3 = {l3code, l3rate};
  c.vd = {vcode, vrate};
  c.area1 = area1;
  c.area2 = area2;

  // Steps 2-4.
  settings_step(c);
  const Real uw_n = c.uw(n), ww_1 = c.ww(1);
  if (!c.tgiven)
    for (Int j = 1; j <= n; ++j) c.t(j) = c.missing;
  const int passes = (!c.tgiven && !c.xgiven) ? 2 : 1;

  if (!c.xgiven) {
    average_k_step(c, nofeed);
    const Real c4 = feed_condition(c, ff, fz, fvf);
    // Step 10: the composite feed.
    RVec z = c.block(2);
    Real ftot = 0;
    for (Int i = 1; i <= nc; ++i) {
      z(i) = fcomp[i - 1];
      ftot += z(i);
    }
    KDXR_KDXRC5.r(kdxrc5::FTOT) = ftot;
    ZMTH_NORM1(&c.nc, z.data());
    Split s = keys_step(c, cls);
    // Step 16: the share of the stage feeds that distributes.
    Real wt = 0, qd = 0;
    for (Int kk = 1; kk <= n; ++kk) {
      if (lg(nofeed[kk - 1])) continue;
      Real sum = 0;
      for (Int i = 1; i <= nc; ++i) {
        sum += c.fstage(i, kk);
        if (cls[i - 1] == 0) qd += std::fabs(c.fstage(i, kk));
      }
      wt += std::fabs(sum);
    }
    const Real q = wt > 0 ? qd / wt : 0.0;
    root_step(c, s, cls, c4, q);
    Real btot = 0;
    split_step(c, s, cls, fcomp, btot);
    march_step(c, s, cls, ftot, btot, nofeed, fst, fvst, ff, fvf);
  }
  for (int pass = 1; pass <= passes; ++pass) profile_pass(c, nofeed, lcode, vcode);
  // Step 36.
  c.uw(n) = uw_n;
  c.ww(1) = ww_1;
}

}  // namespace kdx
