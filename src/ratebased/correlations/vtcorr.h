// The correlation dispatcher of a rate-based stage and its derivative twin (vtcorr.cpp).
#pragma once
#include "core/types.h"

// The dispatcher's 74 arguments, in order.
#define KDX_VTCORR_PARAMS                                                                                           \
  Int &kstg, Int &sectype, Int &id1, Int &id2, Int &id3, Int &nprop, Int &nc, Int *idx, Int *flag, Real *a10,       \
      Real *a11, Real &flowl, Real &flowv, Real *xc, Real *yc, Real *x, Real *y, Real &templ, Real &tempv,          \
      Real &pres, Real *amw, Int &nover, Int *ocode, Real *oval, Int *intv, Real *realv, Real &area, Real &kl,      \
      Real &nl, Real &kv, Real &nv, Real &hfl, Real &hekl, Real &hedl, Real &hfv, Real &hekv, Real &hedv,           \
      Real &holdl, Real &holdv, Real *refl, Real *refv, Real &viscl, Real *dviscl, Real &viscv, Real *dviscv,       \
      Real &voll, Real *dvoll, Real &volv, Real *dvolv, Real &sigma, Real *dsigma, Real &cpl, Real *dcpl,           \
      Real &cpv, Real *dcpv, Real &condl, Real *dcondl, Real &condv, Real *dcondv, Int &ld, Real *uref,             \
      Real *ustate, Real *uderiv, Int *optset, Int &diag, Int &basisl, Int &basisv, Real *work, Int &o69, Int &o70, \
      Int &o71, Int &o72, Int &wantl, Int &wantv

// The twin's 109: g_p_, then the same with each active argument followed by its derivative
// array and that array's leading dimension (a vector's array has one column per entry).
#define KDX_G_VTCORR_PARAMS                                                                                         \
  Int &g_p_, Int &kstg, Int &sectype, Int &id1, Int &id2, Int &id3, Int &nprop, Int &nc, Int *idx, Int *flag,       \
      Real *a10, Real *a11, Real &flowl, Real *g_flowl, Int &ldg_flowl, Real &flowv, Real *g_flowv,                 \
      Int &ldg_flowv, Real *xc, Real *g_xc, Int &ldg_xc, Real *yc, Real *g_yc, Int &ldg_yc, Real *x, Real *g_x,     \
      Int &ldg_x, Real *y, Real *g_y, Int &ldg_y, Real &templ, Real *g_templ, Int &ldg_templ, Real &tempv,          \
      Real *g_tempv, Int &ldg_tempv, Real &pres, Real *g_pres, Int &ldg_pres, Real *amw, Int &nover, Int *ocode,    \
      Real *oval, Real *g_oval, Int &ldg_oval, Int *intv, Real *realv, Real &area, Real *g_area, Int &ldg_area,     \
      Real &kl, Real *g_kl, Int &ldg_kl, Real &nl, Real &kv, Real *g_kv, Int &ldg_kv, Real &nv, Real &hfl,          \
      Real *g_hfl, Int &ldg_hfl, Real &hekl, Real &hedl, Real &hfv, Real *g_hfv, Int &ldg_hfv, Real &hekv,          \
      Real &hedv, Real &holdl, Real *g_holdl, Int &ldg_holdl, Real &holdv, Real *g_holdv, Int &ldg_holdv,           \
      Real *refl, Real *refv, Real &viscl, Real *dviscl, Real &viscv, Real *dviscv, Real &voll, Real *dvoll,        \
      Real &volv, Real *dvolv, Real &sigma, Real *dsigma, Real &cpl, Real *dcpl, Real &cpv, Real *dcpv,             \
      Real &condl, Real *dcondl, Real &condv, Real *dcondv, Int &ld, Real *uref, Real *ustate, Real *uderiv,        \
      Int *optset, Int &diag, Int &basisl, Int &basisv, Real *work, Int &o69, Int &o70, Int &o71, Int &o72,         \
      Int &wantl, Int &wantv

namespace kdx {

// Area (27), mass-transfer factors and exponents (28-31), heat-transfer factors and exponents
// (32-37) and, when 73 or 74 asks, holdups (38, 39) of one stage, in the basis 66 and 67 name.
void VTCORR(KDX_VTCORR_PARAMS);
void G_VTCORR(KDX_G_VTCORR_PARAMS);

}  // namespace kdx
