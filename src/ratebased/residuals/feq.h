// The derivative block of a film's flux relations: VT_FEQ says which direction belongs to which
// input of the relations (VTFEQ1 lays it out), VTFEQ2 differentiates the relations along those
// directions and appends the values, converted to the scaled unknowns, in pattern order.
#pragma once
#include "core/record.h"
#include "core/types.h"

#define KDX_RECORD(name, n) extern "C" __attribute__((visibility("default"))) kdx::Record<n> name;
// Directions of the flux relations of one film or region, numbered as columns of a work area.
KDX_RECORD(VT_FEQ, 27)
#undef KDX_RECORD

namespace kdx::feq {
constexpr int WIDTH = 1;   // directions of one pass, at most 100
constexpr int NDIR = 2;    // directions in all
constexpr int NRES = 3;    // rows of the segment: NCOMP for a whole film or region 1, else NTRAN
constexpr int NCOL = 4;    // work columns in use
constexpr int XFB1 = 5, XFB2 = 6, XRE1 = 7, XRE2 = 8;  // first columns of the compositions
constexpr int TFB1 = 9, TFB2 = 10, TRE1 = 11, TRE2 = 12;
constexpr int PRES = 13;   // a direction only when the pressure is an unknown
constexpr int FLUX = 14;   // NCOMP columns
constexpr int EPOT = 15;   // 0 without the migration term
constexpr int AREA = 16;   // a direction only when the area factor is an unknown
constexpr int PREK = 17, PREH = 18, EFLUX = 19;
constexpr int RES = 20;    // first column of the rows' derivatives
constexpr int XPRP = 21, XAVG = 22, DXRE = 23, FLXT = 24, DFRC = 25;
constexpr int PHI = 26;    // 0 when the high-flux correction is off
constexpr int FRIC = 27;
constexpr int kMaxWidth = 100;
}  // namespace kdx::feq

namespace kdx {

void VTFEQ1(Int& ncomp, Int& ntran, Int& krgn, Int& lend1, Int& lend2, Int& vapliq, Int& lelec, Int& lpvar,
            Int& iparea, Int& lhfcor);

// Arguments 1 to 61 as VT_FLUXEQN's (KPMODE not read: the relations run with their first-order
// property models); the work area DWORK is not needed by this forward mode and not touched.
void VTFEQ2(Int& kstg, Int& krgn, Int& vapliq, Int& kpmode, Int& kref, Real& deta, Real& wpos, Int& ncomp,
            Int* idfull, Int* kphas, Int& ntran, Int* idtran, Real& pres, Real& tfb1, Real* xfb1, Real& tfb2,
            Real* xfb2, Real& tre1, Real* xre1, Real& tre2, Real* xre2, Real* flux, Real& eflux, Real* pref1,
            Real* pref2, Real* preft, Real* hrefs, Real* hrefn, Int& lideal, Real* prb1, Real* dprb1, Real* prb2,
            Real* dprb2, Real* dbin, Real* ddbin, Int& lhfcor, Real& hconv, Real* dhconv, Real& hcpflx,
            Real* dhcpfx, Int& lelec, Real& epot, Real* zchrg, Real& xfloor, Real& prek, Real& akexp, Real& preh,
            Real& ahexk, Real& ahexd, Real& escal, Real& area, Int& neq, Real* res, Real* xprp, Real* xavg,
            Real* dxre, Real* flxt, Real* dfrc, Real* fric, Real* akd, Real* phi, Int* itran, Int& lsamen,
            Real* dwork, Real* dfeq, Real* xnewt, Int& ipxfb1, Int& ipxfb2, Int& ipxre1, Int& ipxre2, Int& lpvar,
            Int& iparea, Int& inz, Real* aj, Int& llogm, Real* dfxdn1, Real* dfxdn2, Int& nasplt, Real& wasplt);

}  // namespace kdx
