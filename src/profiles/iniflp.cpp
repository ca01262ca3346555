// INIFLP: starting temperature and composition profiles of a two-phase column from a cascade of
// flashes of the composite feed, bottom up: the feed is flashed so that the bottoms leave as
// liquid, the vapour rises and is flashed again at every stage with a side draw (the draw leaves
// as liquid), and what reaches the top is flashed at the distillate's vapour fraction. Stages
// between flashed ones are interpolated. Suits columns with many side products.
//
// In:  NSTG, NC, the pair code, message level, diagnostic word, RDV, D, B, the component list,
//      the side draws (logicals and rates), property options, P, the composite feed flows, the
//      bottoms estimate (or the missing marker), TEST, the no-feed flags and the duties.
// Out: T (kept when TEST), its working copy, x, y, x°, y°, z, the component order.
// Status: argument 27 unchanged, -1 after a failed flash (the march goes on), -91 when no
//      usable bottoms rate exists (nothing is flashed).
// Kept state: none.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/flash/entries.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {

namespace {

bool lg(const Int* v, Int j) { return v != nullptr && (v[j - 1] & 1) != 0; }

struct IniflpCtx {
  Int n, nc, print, code;
  const Int* complist;
  const Int* propopt;
  Real missing, floor;
  Real* xo;
  Real* yo;
  Int& status;
};

// The feed `feed` flashed at P with the flash code of the cascade; a failure marks the status.
void xflash(IniflpCtx& c, const Real* feed, Real& T, const Real& P, Real vf) {
  Int fw = UU_KDXC12.on(uufw::FWON) ? 1 : 0, fwcomp = UU_KDXC13.i(uufw::WATER), maxit = UU_KDXRC2.i(uurc2::MAXFL),
      st = 0;
  const Real tol = UU_KDXRC7.r(15);
  Word* rwork = DMS_STWKWK.i(stwk::RAREA) > 0 ? DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) - 1) : nullptr;
  Word* iwork = DMS_STWKWK.i(stwk::IAREA) > 0 ? DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) - 1) : nullptr;
  FLSH_XFLASH(&c.nc, c.complist, feed, c.xo, c.yo, &T, &P, &vf, &c.print, c.propopt, &c.code, &tol, &maxit, &fw,
              &fwcomp, &st, rwork, iwork, nullptr);
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  const Int kind = 0;
  if (FLSH_FLSTAT(&kind, &st) == 1) c.status = -1;
}

void to_stage(IniflpCtx& c, Real* x, Real* y, Int j) {
  for (Int i = 0; i < c.nc; ++i) {
    x[(j - 1) * c.nc + i] = c.xo[i];
    y[(j - 1) * c.nc + i] = c.yo[i];
  }
}

}  // namespace

void INIFLP(const Int& nstg, const Int& nc, const Int& pair, const Int& level, const Int& /*diag*/, const Real& rdv,
            const Real& d, const Real& b, const Int* complist, const Int* ldraw, const Int* vdraw, const Real* lrate,
            const Real* vrate, const Int* propopt, Real* t, const Real* p, Real* twork, Real* x, Real* y, Real* xo,
            Real* yo, Real* z, const Real* f, const Real& bottoms, Int* order, const Int& test, Int& status,
            const Int* nofeed, const Real* q) {
  IniflpCtx c{nstg, nc, 0, 0, complist, propopt, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), xo, yo, status};
  const bool given = (test & 1) != 0;
  const Int n = nstg;
  Real ftot = 0;
  for (Int i = 0; i < nc; ++i) ftot += f[i];

  // Step 1: the bottoms rate.
  Real bb = 0;
  if (!given) {
    if (pair > 12) {
      if (dms::marker_or_above(bottoms, c.missing)) {
        status = -91;
        return;
      }
      bb = bottoms;
    } else if (pair >= 7) {
      bb = b;
    } else {
      bb = ftot - d;
      for (Int j = 2; j <= n - 1; ++j) bb -= (lg(ldraw, j) ? lrate[j - 1] : 0.0) + (lg(vdraw, j) ? vrate[j - 1] : 0.0);
      if (lg(vdraw, n)) bb -= vrate[n - 1];
      if (!(bb > c.floor)) {
        status = -91;
        return;
      }
    }
  }

  // Steps 2-4.
  c.print = std::min(level, std::max<Int>(level - 2, 3));
  for (Int k = 0; k < nc * n; ++k) x[k] = y[k] = c.missing;
  // Without a given profile no temperature is known before the cascade: the stages it passes
  // over are filled from the flashed ones, not left at what the caller held.
  if (!given)
    for (Int j = 0; j < n; ++j) t[j] = c.missing;
  for (Int i = 0; i < nc; ++i) z[i] = ftot > 0 ? f[i] / ftot : 0.0;
  Real frem = ftot;
  // The rising vapour is the next flash's feed; it needs its own copy, as the flash writes y°.
  Int h = 0, off = 0, len = nc;
  DMS_ALLOCR(&len, &h, &off);
  Real* feed = reinterpret_cast<Real*>(DMS_PLEX + (off - 1));

  // Step 5: the bottom flash leaves the bottoms as liquid.
  c.code = given ? 2 : 3;
  Real T = given ? t[n - 1] : c.missing;
  xflash(c, z, T, p[n - 1], given ? c.missing : 1.0 - (frem > 0 ? bb / frem : 0.0));
  if (DMS_STWKWK.i(stwk::RAREA) > 0) {
    Int hw = 0, ow = 0;
    DMS_ALLOCI(&len, &hw, &ow);
    DU_CORDER(&c.nc, reinterpret_cast<Real*>(DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) - 1)) + nc, order,
              reinterpret_cast<Int*>(DMS_PLEX + (ow - 1)));
    DMS_ATFREE(&hw);
  }
  if (!given) {
    t[n - 1] = T;
    frem -= bb;
  }
  to_stage(c, x, y, n);

  // Step 6: the vapour rises; every draw leaves as liquid of a flash.
  for (Int j = n - 1; j >= 1; --j) {
    Real vf = c.missing;
    if (given) {
      const bool flashed = j == 1 || !lg(nofeed, j) || lg(ldraw, j) || lg(vdraw, j) || std::fabs(q[j - 1]) > c.floor;
      if (!flashed) continue;
      T = t[j - 1];
    } else {
      Real w = 0;
      if (j == 1) {
        w = d;
        vf = rdv;
      } else {
        w = (lg(ldraw, j) ? lrate[j - 1] : 0.0) + (lg(vdraw, j) ? vrate[j - 1] : 0.0);
        if (w < c.floor) continue;
        vf = 1.0 - (frem > 0 ? w / frem : 0.0);
      }
      T = c.missing;
      frem -= w;
    }
    std::copy(yo, yo + nc, feed);
    xflash(c, feed, T, p[j - 1], vf);
    if (!given) t[j - 1] = T;
    to_stage(c, x, y, j);
  }
  DMS_ATFREE(&h);

  // Step 7: the stages between flashes.
  const Int one = 1;
  if (!given) DU_MFPROF(&one, &n, t, &c.missing);
  std::copy(t, t + n, twork);
  DU_RFPROF(&c.nc, &n, x, &c.missing);
  DU_RFPROF(&c.nc, &n, y, &c.missing);
}

}  // namespace kdx
