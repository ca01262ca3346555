// VT_FLUXEQN: the flux relations of one film or region as residual rows (the template in
// fluxeqn.h on Real), with the diagnostic trace of the pair coefficients; VTLOG2: the film
// interpolation with its two end derivatives, from the same template on the dual number.
//
// In:     the film and region states, fluxes, property values with their reference states and
//         derivatives, the transfer laws (factor and exponents), the scales.
// Out:    the rows from RES(NEQ + 1) on; the work vectors, AKD, PHI; AKAVG, ADAVG.
// Status: none: a reference component that does not cross the film gives NaN rows.
// Kept:   the work vectors of the template, grown only when a longer list comes.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/dual.h"
#include "core/format.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "src/ratebased/correlations/filmh.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/residuals/fluxeqn.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"

namespace kdx {
namespace {

// Compared with the trace word of VT_VTGPAR at the end of VT_FLUXEQN; the derivative form below
// writes no trace.
constexpr int kTraceLevel = 9;
constexpr int kQuiet = 4;           // VT_VTMODE: trace suppressed
constexpr int kFlowScale = 3;       // DU_RDREA4

// Seven values of ES15.7 to a line; lines after the first of a row begin with ten blanks.
void trace_row(std::string head, const Real* v, Int n) {
  // A line is flushed after the seventh value only if more follow, so 7 values give one line and 8
  // give two, never an empty last line. With n = 0 the heading is still written.
  for (Int k = 1; k <= n; ++k) {
    head += fmt::ES(v[k - 1], 15, 7);
    if (k % 7 == 0 && k < n) history(head), head = fmt::X(10);
  }
  history(head);
}

// Prints AKD row by row although it is stored by columns. pairs() puts the diffusivity of a pair
// above the diagonal and its transfer coefficient below, so each printed row shows coefficients
// left of the zero diagonal and diffusivities right of it. The h passed in is the value before the
// high-flux correction.
void trace(Int kstg, Int krgn, Int vapliq, Int ntran, const Real* akd, Real hconv, Real h) {
  history("");
  history(" VT_FLUXEQN  KSTG:" + fmt::I(kstg, 4) + " KRGN:" + fmt::I(krgn, 3) + " VAPLIQ:" + fmt::I(vapliq, 1));
  std::vector<Real> row(static_cast<size_t>(ntran));
  for (Int i = 1; i <= ntran; ++i) {
    for (Int j = 1; j <= ntran; ++j) row[size_t(j - 1)] = akd[(j - 1) * ntran + (i - 1)];
    trace_row(i == 1 ? fmt::X(3) + fmt::A("K & D", 7) : fmt::X(10), row.data(), ntran);
  }
  trace_row(fmt::X(3) + fmt::A("HConv", 7), &hconv, 1);
  trace_row(fmt::X(3) + fmt::A("HTRFC", 7), &h, 1);
}

}  // namespace

// Packs the argument list into FluxArgs, lets flux_rows append the rows, then copies the work
// vectors back to the caller's arrays. The crossing components, taken in column-list order, must
// match the NTRAN entries of the transfer list in number and order, because flux_rows counts them
// to pick each row's driving force and friction sum.
void VT_FLUXEQN(Int& kstg, Int& krgn, Int& vapliq, Int& kpmode, Int& kref, Real& deta, Real& wpos, Int& ncomp,
                Int* idfull, Int* kphas, Int& ntran, Int* idtran, Real& pres, Real& tfb1, Real* xfb1, Real& tfb2,
                Real* xfb2, Real& tre1, Real* xre1, Real& tre2, Real* xre2, Real* flux, Real& eflux, Real* pref1,
                Real* pref2, Real* preft, Real* hrefs, Real* hrefn, Int& lideal, Real* prb1, Real* dprb1, Real* prb2,
                Real* dprb2, Real* dbin, Real* ddbin, Int& lhfcor, Real& hconv, Real* dhconv, Real& hcpflx,
                Real* dhcpfx, Int& lelec, Real& epot, Real* zchrg, Real& xfloor, Real& prek, Real& akexp, Real& preh,
                Real& ahexk, Real& ahexd, Real& escal, Real& area, Int& neq, Real* res, Real* xprp, Real* xavg,
                Real* dxre, Real* flxt, Real* dfrc, Real* fric, Real* akd, Real* phi, Real& akavg, Real& adavg,
                Int* itran, Int& llogm) {
  film::FluxArgs<Real> a;
  a.kstg = kstg, a.krgn = krgn, a.vapliq = vapliq, a.kpmode = kpmode, a.kref = kref, a.deta = deta, a.wpos = wpos;
  a.ncomp = ncomp, a.ntran = ntran;
  a.idfull = Vec1<const Int>(idfull, ncomp), a.kphas = Vec1<const Int>(kphas, ncomp);
  // ITRAN gives the column-list position of each transfer-list entry and is the index into the
  // NCOMP-long arrays, such as FLUX and DBIN. IDTRAN holds identifiers, compared with KREF and
  // used to index ZCHRG.
  a.idtran = Vec1<const Int>(idtran, ntran), a.itran = Vec1<const Int>(itran, ntran);
  a.pres = pres, a.tfb1 = tfb1, a.tfb2 = tfb2, a.tre1 = tre1, a.tre2 = tre2;
  a.xfb1 = Vec1<const Real>(xfb1, ntran), a.xfb2 = Vec1<const Real>(xfb2, ntran);
  a.xre1 = Vec1<const Real>(xre1, ntran), a.xre2 = Vec1<const Real>(xre2, ntran);
  a.flux = Vec1<const Real>(flux, ncomp), a.eflux = eflux;
  // In PREF1, PREF2 and PREFT the temperature follows the NCOMP mole fractions and the pressure
  // comes after it: with NCOMP = 3 they are words 4 and 5. These references are used only when
  // KPMODE > 1.
  a.pref1 = pref1, a.pref2 = pref2, a.preft = preft, a.hrefs = hrefs, a.hrefn = hrefn;
  a.lideal = on(lideal), a.prb1 = prb1, a.dprb1 = dprb1, a.prb2 = prb2, a.dprb2 = dprb2;
  // DHCONV and DHCPFX each hold two blocks, the flux derivatives starting NCOMP + 2 words in; with
  // NCOMP = 3 that is the sixth word.
  a.dbin = dbin, a.ddbin = ddbin, a.lhfcor = on(lhfcor), a.hconv = hconv, a.dhconv = dhconv;
  a.hcpflx = hcpflx, a.dhcpfx = dhcpfx, a.lelec = on(lelec), a.epot = epot, a.zchrg = zchrg;
  a.prek = prek, a.akexp = akexp, a.preh = preh, a.ahexk = ahexk, a.ahexd = ahexd, a.escal = escal, a.area = area;
  a.llogm = on(llogm);
  a.g = VT_VTGPAR.r(vtgpar::LAMBDA);
  // Tolerance for treating the diffusivity exponent AKEXP as exactly 0, 0.5 or 1, which avoids the
  // general power.
  a.eps = DMS_RGLOB.r(dmsw::FLOOR);
  a.flow_scale = DU_RDREA4.r(kFlowScale);
  // Shared by successive calls, so its contents last only until the next one; the results are
  // therefore copied out below, and calls must not overlap.
  static film::FluxWork<Real> w;
  // Each component adds at most one row, so NEQ + NCOMP bounds the view. With NEQ = 4 and NCOMP =
  // 3 in region 0 or 1, rows 5 to 7 are written and NEQ returns as 7.
  const film::FluxOut<Real> out = film::flux_rows<Real>(a, xfloor, w, RVec(res, neq + ncomp), neq);
  // A zero or negative XFLOOR comes back as the 1e-4 that was used instead.
  xfloor = out.xfloor;
  // Later regions leave these means at zero in the result, so copying them would wipe out the
  // values of the first region.
  if (krgn <= 1) akavg = out.akavg, adavg = out.adavg;
  const Int nr = ntran - 1;
  // When the high-flux correction has run, XPRP no longer holds the interpolated boundary
  // compositions but the uncorrected driving forces, and DFRC holds the corrected ones, except at
  // the reference component, which correct() leaves as it was.
  for (Int i = 0; i < ntran; ++i) {
    xprp[i] = w.xprp[size_t(i)], xavg[i] = w.xavg[size_t(i)], dxre[i] = w.dxre[size_t(i)];
    flxt[i] = w.flxt[size_t(i)], dfrc[i] = w.dfrc[size_t(i)], fric[i] = w.fric[size_t(i)];
  }
  for (Int k = 0; k < ntran * ntran; ++k) akd[k] = w.akd[size_t(k)];
  // PHI is packed with order NTRAN - 1, the reference component being left out. Without the
  // correction the work matrix is not refilled and may hold an earlier call's values, so the
  // caller's array is left alone.
  if (on(lhfcor))
    for (Int k = 0; k < nr * nr; ++k) phi[k] = w.phi[size_t(k)];
  if (VT_VTGPAR.i(vtgpar::TRACE) >= kTraceLevel && !VT_VTMODE.on(kQuiet) && kpmode <= 1)
    trace(kstg, krgn, vapliq, ntran, akd, hconv, out.h);
}

// Runs the same template on dual numbers. Only arguments with a g_ partner are seeded; property
// values enter as constants, and their dependence on the state comes through the derivative arrays
// when KPMODE > 1.
void G_VT_FLUXEQN(Int& g_p_, Int& kstg, Int& krgn, Int& vapliq, Int& kpmode, Int& kref, Real& deta, Real& wpos,
                  Int& ncomp, Int* idfull, Int* kphas, Int& ntran, Int* idtran, Real& pres, Real* g_pres, Int&,
                  Real& tfb1, Real* g_tfb1, Int&, Real* xfb1, Real* g_xfb1, Int& ld_xfb1, Real& tfb2, Real* g_tfb2,
                  Int&, Real* xfb2, Real* g_xfb2, Int& ld_xfb2, Real& tre1, Real* g_tre1, Int&, Real* xre1,
                  Real* g_xre1, Int& ld_xre1, Real& tre2, Real* g_tre2, Int&, Real* xre2, Real* g_xre2, Int& ld_xre2,
                  Real* flux, Real* g_flux, Int& ld_flux, Real& eflux, Real* g_eflux, Int&, Real* pref1, Real* pref2,
                  Real* preft, Real* hrefs, Real* hrefn, Int& lideal, Real* prb1, Real* dprb1, Real* prb2,
                  Real* dprb2, Real* dbin, Real* ddbin, Int& lhfcor, Real& hconv, Real* dhconv, Real& hcpflx,
                  Real* dhcpfx, Int& lelec, Real& epot, Real* g_epot, Int&, Real* zchrg, Real& xfloor, Real& prek,
                  Real* g_prek, Int&, Real& akexp, Real& preh, Real* g_preh, Int&, Real& ahexk, Real& ahexd,
                  Real& escal, Real& area, Real* g_area, Int&, Int& neq, Real* res, Real* g_res, Int& ld_res,
                  Real* xprp, Real* g_xprp, Int& ld_xprp, Real* xavg, Real* g_xavg, Int& ld_xavg, Real* dxre,
                  Real* g_dxre, Int& ld_dxre, Real* flxt, Real* g_flxt, Int& ld_flxt, Real* dfrc, Real* g_dfrc,
                  Int& ld_dfrc, Real* fric, Real* g_fric, Int& ld_fric, Real* akd, Real* phi, Real* g_phi,
                  Int& ld_phi, Real& akavg, Real& adavg, Int* itran, Int& llogm) {
  using ad::Dual;
  const Int n = ntran, m = ncomp;
  if (!corr::directions_ok(g_p_, "G_VT_FLUXEQN")) {
    // The refused call still fills and counts as many rows as a normal one, NCOMP in region 0 or 1
    // and NTRAN beyond, so later equations keep their places. The gradients are not written.
    for (Int e = 1; e <= (krgn <= 1 ? m : n); ++e) res[neq + e - 1] = std::numeric_limits<Real>::quiet_NaN();
    neq += krgn <= 1 ? m : n;
    return;
  }
  ad::DualScope scope(g_p_);
  // Column j of a gradient array belongs to element j: with a leading dimension of 100, the third
  // element's derivatives start at offset 200.
  const auto vec = [&](const Real* v, const Real* g, Int ld, Int len) {
    std::vector<Dual> out(static_cast<size_t>(len));
    for (Int j = 0; j < len; ++j) out[size_t(j)] = ad::seed(v[j], g + j * ld);
    return out;
  };
  // These vectors must outlive the call to flux_rows, since the argument block holds only views of
  // them.
  const std::vector<Dual> xs1 = vec(xfb1, g_xfb1, ld_xfb1, n), xs2 = vec(xfb2, g_xfb2, ld_xfb2, n);
  const std::vector<Dual> xr1 = vec(xre1, g_xre1, ld_xre1, n), xr2 = vec(xre2, g_xre2, ld_xre2, n);
  const std::vector<Dual> fx = vec(flux, g_flux, ld_flux, m);
  film::FluxArgs<Dual> a;
  a.kstg = kstg, a.krgn = krgn, a.vapliq = vapliq, a.kpmode = kpmode, a.kref = kref, a.deta = deta, a.wpos = wpos;
  a.ncomp = m, a.ntran = n;
  a.idfull = Vec1<const Int>(idfull, m), a.kphas = Vec1<const Int>(kphas, m);
  a.idtran = Vec1<const Int>(idtran, n), a.itran = Vec1<const Int>(itran, n);
  a.pres = ad::seed(pres, g_pres), a.tfb1 = ad::seed(tfb1, g_tfb1), a.tfb2 = ad::seed(tfb2, g_tfb2);
  a.tre1 = ad::seed(tre1, g_tre1), a.tre2 = ad::seed(tre2, g_tre2);
  a.xfb1 = Vec1<const Dual>(xs1.data(), n), a.xfb2 = Vec1<const Dual>(xs2.data(), n);
  a.xre1 = Vec1<const Dual>(xr1.data(), n), a.xre2 = Vec1<const Dual>(xr2.data(), n);
  a.flux = Vec1<const Dual>(fx.data(), m), a.eflux = ad::seed(eflux, g_eflux);
  a.pref1 = pref1, a.pref2 = pref2, a.preft = preft, a.hrefs = hrefs, a.hrefn = hrefn;
  a.lideal = on(lideal), a.prb1 = prb1, a.dprb1 = dprb1, a.prb2 = prb2, a.dprb2 = dprb2;
  a.dbin = dbin, a.ddbin = ddbin, a.lhfcor = on(lhfcor), a.hconv = hconv, a.dhconv = dhconv;
  a.hcpflx = hcpflx, a.dhcpfx = dhcpfx, a.lelec = on(lelec), a.epot = ad::seed(epot, g_epot), a.zchrg = zchrg;
  a.prek = ad::seed(prek, g_prek), a.akexp = akexp, a.preh = ad::seed(preh, g_preh), a.ahexk = ahexk;
  a.ahexd = ahexd, a.escal = escal, a.area = ad::seed(area, g_area), a.llogm = on(llogm);
  a.g = VT_VTGPAR.r(vtgpar::LAMBDA), a.eps = DMS_RGLOB.r(dmsw::FLOOR), a.flow_scale = DU_RDREA4.r(kFlowScale);
  film::FluxWork<Dual> w;
  std::vector<Dual> rows(static_cast<size_t>(std::max<Int>(m, 1)));
  // Rows are counted from zero in a local buffer and moved behind the caller's NEQ afterwards,
  // where values and gradients are stored separately.
  Int cnt = 0;
  const film::FluxOut<Dual> out = film::flux_rows<Dual>(a, xfloor, w, Vec1<Dual>(rows.data(), m), cnt);
  xfloor = out.xfloor;
  // Only the values are returned; the derivatives of the two means are dropped here.
  if (krgn <= 1) akavg = out.akavg.v, adavg = out.adavg.v;
  for (Int e = 1; e <= cnt; ++e) ad::store(rows[size_t(e - 1)], res[neq + e - 1], g_res + (neq + e - 1) * ld_res);
  neq += cnt;
  for (Int i = 0; i < n; ++i) {
    const auto k = size_t(i);
    ad::store(w.xprp[k], xprp[i], g_xprp + i * ld_xprp), ad::store(w.xavg[k], xavg[i], g_xavg + i * ld_xavg);
    ad::store(w.dxre[k], dxre[i], g_dxre + i * ld_dxre), ad::store(w.flxt[k], flxt[i], g_flxt + i * ld_flxt);
    ad::store(w.dfrc[k], dfrc[i], g_dfrc + i * ld_dfrc), ad::store(w.fric[k], fric[i], g_fric + i * ld_fric);
  }
  for (Int k = 0; k < n * n; ++k) akd[k] = w.akd[size_t(k)];
  if (on(lhfcor))
    for (Int k = 0; k < (n - 1) * (n - 1); ++k) ad::store(w.phi[size_t(k)], phi[k], g_phi + k * ld_phi);
}

void VTLOG2(Int& klog, Int& llog, Real& w, Real& a, Real& b, Real& v, Real& da, Real& db) {
  ad::DualScope scope(2);
  ad::Dual x(a), y(b);
  // Direction 0 follows the first end value and direction 1 the second, so one evaluation yields
  // both partial derivatives.
  x.d[0] = 1.0, y.d[1] = 1.0;
  const ad::Dual r = film::logt<ad::Dual>(klog, on(llog), w, x, y);
  v = r.v, da = r.d[0], db = r.d[1];
}

}  // namespace kdx
