// VTFEQ1, VTFEQ2: the Jacobian values of the flux relations of one film or region. The relations
// are the template of fluxeqn.h on the dual number, run in passes of at most 100 directions;
// each direction is one input the relations read (a region end on a film boundary shares the
// boundary's directions), and its derivatives are converted to the scaled unknown behind it and
// appended row by row in the order of the pattern.
//
// In:     the flux relations' arguments; the unknowns, the positions of the composition unknowns,
//         the pressure and area-factor switches, the flux interpolation derivatives.
// Out:    the residual rows as a by-product, DFEQ (directions by rows), the Jacobian values.
// Status: none.
// Kept:   VT_FEQ, rewritten whole by every VTFEQ1 call (the correction's column 0 when it is off,
//         so a later reader cannot take the last call's); VTFEQ2's dual work, grown when a longer
//         list comes.
#include "src/ratebased/residuals/feq.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/dual.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "src/ratebased/residuals/fluxeqn.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"
#include "src/records/words.h"

kdx::Record<27> VT_FEQ;

namespace kdx {
namespace {

using ad::Dual;

// The dual input of one column: its value, and a unit derivative when the column is a direction
// of the current pass [first, first + width).
Dual seeded(Real v, Int col, Int first, Int width) {
  Dual d(v);
  if (col >= first && col < first + width) d.d[col - first] = 1.0;
  return d;
}

// The composition factor of a derivative for the unknown that carries the mole fraction.
Real form_factor(int form, Real u, Real x) {
  if (form == 1) return 2.0 * u;
  if (form == 2) return x;
  return 1.0;
}

}  // namespace

void VTFEQ1(Int& ncomp, Int& ntran, Int& krgn, Int& lend1, Int& lend2, Int& vapliq, Int& lelec, Int& lpvar, Int& iparea,
            Int& lhfcor) {
  const Int n = ntran, m = ncomp;
  auto& w = VT_FEQ;
  w.i(feq::XFB1) = 1, w.i(feq::XFB2) = n + 1;
  Int c = 2 * n + 1;
  w.i(feq::XRE1) = on(lend1) ? 1 : (c += n) - n;
  w.i(feq::XRE2) = on(lend2) ? n + 1 : (c += n) - n;
  w.i(feq::TFB1) = c, w.i(feq::TFB2) = c + 1, c += 2;
  w.i(feq::TRE1) = on(lend1) ? w.i(feq::TFB1) : c++;
  w.i(feq::TRE2) = on(lend2) ? w.i(feq::TFB2) : c++;
  if (on(lpvar)) w.i(feq::PRES) = c++;
  w.i(feq::FLUX) = c, c += m;
  w.i(feq::EPOT) = (vapliq != 1 && on(lelec)) ? c++ : 0;
  if (iparea > 0) w.i(feq::AREA) = c++;
  w.i(feq::PREK) = c, w.i(feq::PREH) = c + 1, w.i(feq::EFLUX) = c + 2;
  w.i(feq::NDIR) = c + 2, w.i(feq::WIDTH) = std::min<Int>(w.i(feq::NDIR), feq::kMaxWidth), c += 3;
  w.i(feq::RES) = c, w.i(feq::NRES) = krgn <= 1 ? m : n, c += w.i(feq::NRES);
  // Inputs that do not move get a column behind the rows, never seeded.
  if (!on(lpvar)) w.i(feq::PRES) = c++;
  if (iparea <= 0) w.i(feq::AREA) = c++;
  w.i(feq::XPRP) = c, w.i(feq::XAVG) = c + n, w.i(feq::DXRE) = c + 2 * n, w.i(feq::FLXT) = c + 3 * n,
  w.i(feq::DFRC) = c + 4 * n;
  w.i(feq::FRIC) = c + 5 * n, c = w.i(feq::FRIC) + n;
  if (on(lhfcor)) {
    w.i(feq::PHI) = c, w.i(feq::NCOL) = c + (n - 1) * (n - 1) - 1;
  } else {
    w.i(feq::PHI) = 0, w.i(feq::NCOL) = c - 1;
  }
}

void VTFEQ2(Int& kstg, Int& krgn, Int& vapliq, Int&, Int& kref, Real& deta, Real& wpos, Int& ncomp, Int* idfull,
            Int* kphas, Int& ntran, Int* idtran, Real& pres, Real& tfb1, Real* xfb1, Real& tfb2, Real* xfb2, Real& tre1,
            Real* xre1, Real& tre2, Real* xre2, Real* flux, Real& eflux, Real* pref1, Real* pref2, Real* preft,
            Real* hrefs, Real* hrefn, Int& lideal, Real* prb1, Real* dprb1, Real* prb2, Real* dprb2, Real* dbin,
            Real* ddbin, Int& lhfcor, Real& hconv, Real* dhconv, Real& hcpflx, Real* dhcpfx, Int& lelec, Real& epot,
            Real* zchrg, Real& xfloor, Real& prek, Real& akexp, Real& preh, Real& ahexk, Real& ahexd, Real& escal,
            Real& area, Int& neq, Real* res, Real* xprp, Real* xavg, Real* dxre, Real* flxt, Real* dfrc, Real* fric,
            Real* akd, Real* phi, Int* itran, Int& lsamen, Real*, Real* dfeq, Real* xnewt, Int& ipxfb1, Int& ipxfb2,
            Int& ipxre1, Int& ipxre2, Int& lpvar, Int& iparea, Int& inz, Real* aj, Int& llogm, Real* dfxdn1,
            Real* dfxdn2, Int& nasplt, Real& wasplt) {
  const auto& w = VT_FEQ;
  const Int n = ntran, m = ncomp, nd = w.i(feq::NDIR), nres = w.i(feq::NRES), width = w.i(feq::WIDTH);
  const bool vap = vapliq == 1, elec = !vap && on(lelec) && w.i(feq::EPOT) > 0;
  const vt::Scales sc = vt::Scales::read();
  const int form = vap ? sc.tv : sc.tl;
  const Real skp = sc.S[vap ? 3 : 1], shp = sc.S[vap ? 4 : 2];
  RMat dm(dfeq, nd, nres);
  // Kept between calls: a film's duals are some hundred kilobytes, allocated once.
  static std::vector<Dual> rows, xs1, xs2, xr1, xr2, fx;
  static film::FluxWork<Dual> work;
  const auto un = static_cast<size_t>(n);
  rows.resize(size_t(std::max<Int>(nres, 1)));
  for (auto* v : {&xs1, &xs2, &xr1, &xr2}) v->resize(un);
  fx.resize(static_cast<size_t>(m));
  film::FluxOut<Dual> out;
  for (Int f = 1; f <= nd; f += width) {
    const Int p = std::min(nd - f + 1, width);
    ad::DualScope scope(p);
    film::FluxArgs<Dual> a;
    a.kstg = kstg, a.krgn = krgn, a.vapliq = vapliq, a.kpmode = 3, a.kref = kref, a.deta = deta, a.wpos = wpos;
    a.ncomp = m, a.ntran = n;
    a.idfull = Vec1<const Int>(idfull, m), a.kphas = Vec1<const Int>(kphas, m);
    a.idtran = Vec1<const Int>(idtran, n), a.itran = Vec1<const Int>(itran, n);
    for (Int i = 1; i <= n; ++i) {
      const auto k = size_t(i - 1);
      xs1[k] = seeded(xfb1[k], w.i(feq::XFB1) + i - 1, f, p), xs2[k] = seeded(xfb2[k], w.i(feq::XFB2) + i - 1, f, p);
      xr1[k] = seeded(xre1[k], w.i(feq::XRE1) + i - 1, f, p), xr2[k] = seeded(xre2[k], w.i(feq::XRE2) + i - 1, f, p);
    }
    for (Int k = 1; k <= m; ++k) fx[size_t(k - 1)] = seeded(flux[k - 1], w.i(feq::FLUX) + k - 1, f, p);
    a.xfb1 = Vec1<const Dual>(xs1.data(), n), a.xfb2 = Vec1<const Dual>(xs2.data(), n);
    a.xre1 = Vec1<const Dual>(xr1.data(), n), a.xre2 = Vec1<const Dual>(xr2.data(), n);
    a.flux = Vec1<const Dual>(fx.data(), m);
    a.tfb1 = seeded(tfb1, w.i(feq::TFB1), f, p), a.tfb2 = seeded(tfb2, w.i(feq::TFB2), f, p);
    a.tre1 = seeded(tre1, w.i(feq::TRE1), f, p), a.tre2 = seeded(tre2, w.i(feq::TRE2), f, p);
    a.pres = seeded(pres, w.i(feq::PRES), f, p), a.eflux = seeded(eflux, w.i(feq::EFLUX), f, p);
    a.epot = elec ? seeded(epot, w.i(feq::EPOT), f, p) : Dual(epot);
    a.area = seeded(area, w.i(feq::AREA), f, p);
    a.prek = seeded(prek, w.i(feq::PREK), f, p), a.preh = seeded(preh, w.i(feq::PREH), f, p);
    a.pref1 = pref1, a.pref2 = pref2, a.preft = preft, a.hrefs = hrefs, a.hrefn = hrefn;
    a.lideal = on(lideal), a.prb1 = prb1, a.dprb1 = dprb1, a.prb2 = prb2, a.dprb2 = dprb2;
    a.dbin = dbin, a.ddbin = ddbin, a.lhfcor = on(lhfcor), a.hconv = hconv, a.dhconv = dhconv;
    a.hcpflx = hcpflx, a.dhcpfx = dhcpfx, a.lelec = on(lelec), a.zchrg = zchrg;
    a.akexp = akexp, a.ahexk = ahexk, a.ahexd = ahexd, a.escal = escal, a.llogm = on(llogm);
    a.g = VT_VTGPAR.r(vtgpar::LAMBDA), a.eps = DMS_RGLOB.r(dmsw::FLOOR), a.flow_scale = sc.F;
    Int cnt = 0;
    out = film::flux_rows<Dual>(a, xfloor, work, Vec1<Dual>(rows.data(), nres), cnt);
    for (Int e = 1; e <= nres; ++e)
      for (Int j = 1; j <= p; ++j) dm(f + j - 1, e) = rows[size_t(e - 1)].d[j - 1];
  }
  // The rows themselves, and what the relations leave in their work vectors.
  xfloor = out.xfloor;
  for (Int e = 1; e <= nres; ++e) res[neq + e - 1] = rows[size_t(e - 1)].v;
  neq += nres;
  for (Int i = 0; i < n; ++i) {
    const auto k = size_t(i);
    xprp[i] = work.xprp[k].v, xavg[i] = work.xavg[k].v, dxre[i] = work.dxre[k].v, flxt[i] = work.flxt[k].v;
    dfrc[i] = work.dfrc[k].v, fric[i] = work.fric[k].v;
  }
  for (Int k = 0; k < n * n; ++k) akd[k] = work.akd[size_t(k)];
  if (on(lhfcor))
    for (Int k = 0; k < (n - 1) * (n - 1); ++k) phi[k] = work.phi[size_t(k)].v;

  // Conversion to the unknowns.
  const bool sep1 = w.i(feq::XRE1) != w.i(feq::XFB1), sep2 = w.i(feq::XRE2) != w.i(feq::XFB2);
  for (Int e = 1; e <= nres; ++e) {
    for (Int i = 1; i <= n; ++i) {
      dm(w.i(feq::XFB1) + i - 1, e) *= form_factor(form, form == 1 ? xnewt[ipxfb1 + i - 2] : 0.0, xfb1[i - 1]);
      dm(w.i(feq::XFB2) + i - 1, e) *= form_factor(form, form == 1 ? xnewt[ipxfb2 + i - 2] : 0.0, xfb2[i - 1]);
      if (sep1)
        dm(w.i(feq::XRE1) + i - 1, e) *= form_factor(form, form == 1 ? xnewt[ipxre1 + i - 2] : 0.0, xre1[i - 1]);
      if (sep2)
        dm(w.i(feq::XRE2) + i - 1, e) *= form_factor(form, form == 1 ? xnewt[ipxre2 + i - 2] : 0.0, xre2[i - 1]);
    }
    dm(w.i(feq::TFB1), e) /= sc.RT, dm(w.i(feq::TFB2), e) /= sc.RT;
    if (w.i(feq::TRE1) != w.i(feq::TFB1)) dm(w.i(feq::TRE1), e) /= sc.RT;
    if (w.i(feq::TRE2) != w.i(feq::TFB2)) dm(w.i(feq::TRE2), e) /= sc.RT;
    if (on(lpvar)) dm(w.i(feq::PRES), e) *= sc.P;
    for (Int k = 1; k <= m; ++k) dm(w.i(feq::FLUX) + k - 1, e) *= sc.F;
    dm(w.i(feq::PREK), e) *= skp, dm(w.i(feq::PREH), e) *= shp, dm(w.i(feq::EFLUX), e) *= escal;
  }

  // Values in the pattern's order, row by row.
  const auto put = [&](Real v) { aj[inz++] = v; };
  Int e = 0;
  for (Int k = 1; k <= m; ++k) {
    if (film::crosses(kphas[k - 1], vapliq)) {
      ++e;
      for (Int i = 1; i <= n; ++i) put(dm(w.i(feq::XFB1) + i - 1, e));
      for (Int i = 1; i <= n; ++i) put(dm(w.i(feq::XFB2) + i - 1, e));
      if (sep1)
        for (Int i = 1; i <= n; ++i) put(dm(w.i(feq::XRE1) + i - 1, e));
      if (sep2)
        for (Int i = 1; i <= n; ++i) put(dm(w.i(feq::XRE2) + i - 1, e));
      put(dm(w.i(feq::TFB1), e)), put(dm(w.i(feq::TFB2), e));
      if (w.i(feq::TRE1) != w.i(feq::TFB1)) put(dm(w.i(feq::TRE1), e));
      if (w.i(feq::TRE2) != w.i(feq::TFB2)) put(dm(w.i(feq::TRE2), e));
      if (on(lpvar)) put(dm(w.i(feq::PRES), e));
      for (Int i = 1; i <= n; ++i) {
        const Real v = dm(w.i(feq::FLUX) + itran[i - 1] - 1, e);
        put(on(lsamen) ? v : dfxdn1[itran[i - 1] - 1] * v);
      }
      if (!on(lsamen))
        for (Int i = 1; i <= n; ++i) put(dfxdn2[itran[i - 1] - 1] * dm(w.i(feq::FLUX) + itran[i - 1] - 1, e));
      if (elec) put(dm(w.i(feq::EPOT), e));
      if (iparea > 0) {
        const Real v = dm(w.i(feq::AREA), e);
        if (nasplt >= 1) put((1.0 - wasplt) * v), put(wasplt * v);
        else put(v);
      }
      put(dm(w.i(feq::PREK), e));
      if (idfull[k - 1] == kref) put(dm(w.i(feq::PREH), e)), put(dm(w.i(feq::EFLUX), e));
    } else if (krgn <= 1) {
      ++e;
      const Real v = dm(w.i(feq::FLUX) + k - 1, e);
      put(on(lsamen) ? v : dfxdn1[k - 1] * v);
    }
  }
}

}  // namespace kdx
