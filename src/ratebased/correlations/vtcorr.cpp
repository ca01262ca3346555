// VTCORR: the transfer quantities of one rate-based stage (total interfacial area, liquid and
// vapour mass- and heat-transfer factors, holdups) from its flows, compositions, temperatures,
// pressure and properties, through the section's tray or packing parameters and its
// correlations; G_VTCORR its derivative twin. Both run the one algorithm below (dispatch<S>) on
// their own stage block; they differ only in the scalar of the active quantities and in calling
// the plain routines or their twins (the call_* overloads).
//
// In:     the 74 arguments of the dispatcher's list (the twin: g_p_ first and, after each of the
//         17 active ones, its derivative array and leading dimension).
// Out:    full compositions (16, 17), area (27), transfer factors and exponents (28-37),
//         holdups (38, 39) on request; the twin their derivatives.
// Status: none of its own. A correlation that cannot give a result writes NaN and counts in
//         VT_CORERR word 27 (message 2901); so does a packed stage without a packed height, a
//         user routine that gives no result and a twin asked for more than 100 directions.
//         User correlations (codes of 100 and above) in the twin (G_VTUMTC, G_VTUHTC, G_VTUARE,
//         G_VTUHLD) follow their first-order model about the reference in the caller's slots
//         (evaluation mode 2 and above).
// Kept:   the stage block of each entry, rebuilt by every call of section type 2, 3 or 4; a call
//         of another section type runs on the codes and parameters of the previous one.
#include <algorithm>
#include <limits>
#include <string>

#include "core/dual.h"
#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/sizing/vt.h"
#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/traytype.h"
#include "src/ratebased/correlations/vtcorr.h"
#include "src/ratebased/correlations/vtuser.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

using ad::Dual;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr int kUseAreaWord = 941;  // INTV: the mass-transfer correlations take the area step's area

// The stage block: active quantities on S, the rest plain.
template <class S>
struct Block {
  S L, V, ML, MV, viscl, viscv, voll, volv, cl, cv, sigma, cpl, cpv, condl, condv;
  S diam, hseg;                     // code-1 and code-12 values (V1, hS)
  S acol, aact, g5, g6, wlen, x24;  // areas and lengths of the second parameter routines
  S tops[4], weirs[4], paths[4];    // tray arrays
  S a, h1, h2, h3;                  // specific area; holdup results
  Int imiss = 0, larea = 0, dgiven = 0, kind = 1;
  Int first = 0, last = 0, ptype = 0, pcode2 = 0, pcode3 = 0, pcode4 = 0, npass = 1, g2 = 0;
  Int mt = 0, ht = 0, ia = 0, hc = 0, gckey = 0, gc1 = 1, gc2 = 1, hvbasis = 1, hlbasis = 1;
  Real x3 = 0, g1 = 0, g3 = 0, g4 = 0, pkarea = 0, eps = 0, dnom = 0, sigc = 0, hvgiven = 0, hlgiven = 0, pv = 0,
       pl = 0, kf = 1, pitch = 0, fhole = 0, x25 = 0, dctime = 0, hweir = 0;
  Real pkdata[20] = {};
  Real gencor[48] = {};
  // Exponents of the user mass- and heat-transfer slots 2 to 5 (heat: eK at slot - 1, eD at
  // slot + 5) from the latest call of the user routine.
  Real uexp[11] = {};
  Word x[33] = {};  // exchange words X1 to X32 of the parameter routines
};

// The dispatcher's view of its arguments on S: the inputs it reads and where it writes.
template <class S>
struct Args {
  Int kstg, sectype, id1, id2, id3, nprop, nc;
  Int *idx, *flag;
  S L, V, tl, tv, p;
  Real *xc, *yc, *x, *y, *mw;
  Int nover;
  Int* ocode;
  S* oval;  // override values
  Int* intv;
  Real* realv;
  Real *refl, *refv;
  Real props[9];    // viscl, viscv, voll, volv, sigma, cpl, cpv, condl, condv as passed
  Real* dprops[9];  // their first-order coefficients
  Int basisl, basisv, o69, o70, o71, o72, wantl, wantv;
  // Handed to the user routines only: reference slots (leading dimension ld), option set,
  // diagnostic level, work vector.
  Real *uref = nullptr, *ustate = nullptr, *uderiv = nullptr;
  Int ld = 0;
  Int* optset = nullptr;
  Int diag = 0;
  Real* work = nullptr;
};

// Outputs of the dispatcher on S.
template <class S>
struct Results {
  S area, kl, kv, hfl, hfv, holdl, holdv;
  Real nl = 0, nv = 0, hekl = 0, hedl = 0, hekv = 0, hedv = 0;
};

Real rmiss() { return DMS_RGLOB.r(dmsw::RMISS); }

// ---- Calls, plain -------------------------------------------------------------------------------

void call_crh(Block<Real>&, Args<Real>& g) {
  VTCRH1(g.flag, g.nc, g.idx, g.xc, g.x);
  VTCRH2(g.flag, g.nc, g.idx, g.yc, g.y);
}
Real mean_mw(const Args<Real>& g, const Real* z) {
  Real s = 0.0;
  for (Int i = 0; i < g.nc; ++i) s += z[i] * g.mw[g.idx[i] - 1];
  return s;
}
void call_mw(Block<Real>& b, Args<Real>& g) { b.ML = mean_mw(g, g.x), b.MV = mean_mw(g, g.y); }
void call_crh0(Block<Real>&, Args<Real>& g, Real& f, bool vapour, Real* dfdx) {
  Int ntp = 2, stride = 1;
  VTCRH0(f, g.nc, vapour ? g.y : g.x, ntp, vapour ? g.tv : g.tl, g.p, vapour ? g.refv : g.refl, dfdx, stride);
}

void call_packparm(Block<Real>& b, Args<Real>& g) {
  Int gp11 = VT_VTGPAR.i(vtgpar::CORR_PAR1), gp13 = VT_VTGPAR.i(vtgpar::CORR_PAR2);
  Word* x = b.x;
  VT_PACKPARM(&g.sectype, &g.id1, &g.id2, &g.id3, g.intv, g.realv, &x[1], &x[20], &b.first, &b.last, &x[2], &b.ptype,
              &b.pcode2, &b.pcode3, &b.pcode4, &b.x3, &x[4], &b.hseg, &b.g1, &x[5], &b.diam, &x[6], &x[7], &x[8],
              &b.pkarea, b.pkdata, &b.eps, &b.dnom, &b.sigc, &x[9], &b.hvgiven, &b.hvbasis, &b.hlgiven, &b.hlbasis,
              &x[10], &x[11], &b.pv, &b.pl, &x[12], &x[13], &x[14], &x[15], &g.o71, &g.o72, &b.mt, &b.ht, &b.ia, &b.hc,
              &x[16], &g.o69, &x[17], &g.o70, &x[18], &b.gckey, &gp11, &gp13, &x[19], &x[21]);
}
void call_packpar2(Block<Real>& b) {
  VT_PACKPAR2(&b.ptype, &b.pcode2, &b.pcode3, &b.pcode4, &b.first, &b.last, &b.x3, &b.diam, &b.dnom, &b.x[4], &b.hseg,
              &b.pkarea, b.pkdata, &b.eps, &b.sigc, &b.imiss, &b.acol, &b.mt, &b.ht, &b.ia, &b.hc, &b.x[9], &b.x[13]);
}
void call_trayparm(Block<Real>& b, Args<Real>& g) {
  Int gp11 = VT_VTGPAR.i(vtgpar::CORR_PAR1), gp13 = VT_VTGPAR.i(vtgpar::CORR_PAR2);
  Word* x = b.x;
  VT_TRAYPARM(&g.sectype, &g.id1, &g.id2, &g.id3, g.intv, g.realv, &x[1], &x[20], &b.first, &b.last, &b.g2, &b.npass,
              &b.g1, &b.diam, &x[6], &b.g3, &x[22], b.tops, b.weirs, b.paths, &x[23], &b.pitch, &b.fhole, &b.g4, &b.x24,
              &x[9], &b.hvgiven, &b.hvbasis, &b.hlgiven, &b.hlbasis, &x[10], &x[11], &b.kf, &x[12], &x[13], &x[14],
              &x[15], &g.o71, &g.o72, &b.mt, &b.ht, &b.ia, &b.hc, &x[16], &g.o69, &x[17], &g.o70, &x[18], &b.x25,
              &b.dctime, &b.gckey, &gp11, &gp13, &x[19], &x[21], &x[26], &x[27], &x[28], &x[29], &x[30], &x[31]);
}
void call_traypar2(Block<Real>& b) {
  VT_TRAYPAR2(&b.g2, &b.npass, &b.diam, b.tops, b.weirs, b.paths, &b.x24, &b.x[23], &b.g4, &b.mt, &b.ht, &b.ia, &b.hc,
              &b.acol, &b.aact, &b.g5, &b.g6, &b.x25, &b.wlen, &b.hweir, &b.x[9], &b.x[13], &b.x[26], &b.x[27],
              &b.x[28], &b.x[29], &b.x[30], &b.x[31]);
}

void call_area(Block<Real>& b, Args<Real>& g) {
  VTAREA(g.kstg, b.L, b.V, g.p, g.tl, g.tv, b.ML, b.MV, b.viscl, b.cl, b.sigma, b.viscv, b.cv, b.a, b.kind, b.ia,
         b.acol, b.diam, b.hseg, b.dnom, b.pkarea, b.sigc, b.x3, b.pkdata, b.eps, b.imiss, b.ptype, b.hweir, b.g5,
         b.aact, b.g6, b.npass, b.wlen, b.g4, b.g1, b.fhole, b.g2, b.g3, b.pitch, b.gc1, b.gc2, b.gencor, b.first,
         b.last, b.pcode3);
}
void call_mtc(Block<Real>& b, Args<Real>& g, bool vapour, Real& k, Real& n) {
  (vapour ? VT_VMTRFC : VT_LMTRFC)(&g.kstg, &b.L, &b.V, &g.p, &g.tl, &g.tv, &b.ML, &b.MV, &b.viscl, &b.cl, &b.sigma,
                                   &b.viscv, &b.cv, &b.a, &k, &n, &b.kind, &b.mt, &b.acol, &b.diam, &b.hseg, &b.dnom,
                                   &b.pkarea, &b.sigc, &b.x3, b.pkdata, &b.eps, &b.imiss, &b.ptype, &b.hweir, &b.g5,
                                   &b.aact, &b.g6, &b.npass, &b.wlen, &b.g4, &b.g1, &b.fhole, &b.g2, &b.g3, &b.pitch,
                                   &b.gc1, &b.gc2, b.gencor, &b.first, &b.last, &b.larea);
}
void call_htc(Block<Real>& b, Args<Real>& g, bool vapour, Real& f, Real& ek, Real& ed) {
  if (vapour)
    VTHTCV(g.kstg, b.L, b.V, g.p, g.tl, g.tv, b.MV, b.viscv, b.cv, b.cpv, b.condv, b.a, f, ek, ed, b.kind, b.ht, b.acol,
           b.diam, b.hseg, b.pkarea, b.eps, b.imiss, b.ptype, b.hweir, b.aact, b.npass, b.wlen, b.g2, b.gc1, b.gencor);
  else
    VTHTCL(g.kstg, b.L, b.V, g.p, g.tl, g.tv, b.ML, b.viscl, b.cl, b.cpl, b.condl, b.a, f, ek, ed, b.kind, b.ht, b.acol,
           b.diam, b.hseg, b.pkarea, b.eps, b.imiss, b.ptype, b.hweir, b.aact, b.npass, b.wlen, b.g2, b.gc1, b.gc2,
           b.gencor);
}
void call_hold(Block<Real>& b, Args<Real>& g) {
  VTHOLD(g.kstg, b.L, b.V, b.ML, b.MV, b.viscl, b.cl, b.sigma, b.viscv, b.cv, b.h1, b.h2, b.h3, b.kind, b.hc, b.acol,
         b.diam, b.hseg, b.dnom, b.pkarea, b.sigc, b.x3, b.pkdata, b.eps, b.pl, b.pv, b.imiss, b.ptype, b.hweir, b.g5,
         b.aact, b.g6, b.npass, b.wlen, b.g4, b.g1, b.fhole, b.g2, b.g3, b.pitch, g.tl);
}

// ---- Calls, twin --------------------------------------------------------------------------------

Int ld100 = ad::kMaxDirs;  // leading dimension of the block's work vectors
#define KDX_D(q) (q).v, (q).d, ld100

struct TwinArgs {
  Int p;
  Real *g_x, *g_y, *g_xc, *g_yc;
  Int ldx, ldy, ldxc, ldyc;
};
TwinArgs* twin_args = nullptr;  // the current twin call's composition derivatives

void call_crh(Block<Dual>&, Args<Dual>& g) {
  TwinArgs& t = *twin_args;
  G_VTCRH1(t.p, g.flag, g.nc, g.idx, g.xc, t.g_xc, t.ldxc, g.x, t.g_x, t.ldx);
  G_VTCRH2(t.p, g.flag, g.nc, g.idx, g.yc, t.g_yc, t.ldyc, g.y, t.g_y, t.ldy);
}
Dual mean_mw(const Args<Dual>& g, const Real* z, const Real* gz, Int ld) {
  Dual s(0.0);
  for (Int i = 0; i < g.nc; ++i) s += ad::seed(z[i], gz + i * ld) * g.mw[g.idx[i] - 1];
  return s;
}
void call_mw(Block<Dual>& b, Args<Dual>& g) {
  b.ML = mean_mw(g, g.x, twin_args->g_x, twin_args->ldx);
  b.MV = mean_mw(g, g.y, twin_args->g_y, twin_args->ldy);
}
void call_crh0(Block<Dual>&, Args<Dual>& g, Dual& f, bool vapour, Real* dfdx) {
  TwinArgs& t = *twin_args;
  Int ntp = 2, stride = 1;
  Dual& temp = vapour ? g.tv : g.tl;
  G_VTCRH0(t.p, KDX_D(f), g.nc, vapour ? g.y : g.x, vapour ? t.g_y : t.g_x, vapour ? t.ldy : t.ldx, ntp, KDX_D(temp),
           KDX_D(g.p), vapour ? g.refv : g.refl, dfdx, stride);
}
// The parameter routines themselves are plain: their results are inactive but for the second
// parts' areas and lengths.
void call_packparm(Block<Dual>& b, Args<Dual>& g) {
  Int gp11 = VT_VTGPAR.i(vtgpar::CORR_PAR1), gp13 = VT_VTGPAR.i(vtgpar::CORR_PAR2);
  Word* x = b.x;
  VT_PACKPARM(&g.sectype, &g.id1, &g.id2, &g.id3, g.intv, g.realv, &x[1], &x[20], &b.first, &b.last, &x[2], &b.ptype,
              &b.pcode2, &b.pcode3, &b.pcode4, &b.x3, &x[4], &b.hseg.v, &b.g1, &x[5], &b.diam.v, &x[6], &x[7], &x[8],
              &b.pkarea, b.pkdata, &b.eps, &b.dnom, &b.sigc, &x[9], &b.hvgiven, &b.hvbasis, &b.hlgiven, &b.hlbasis,
              &x[10], &x[11], &b.pv, &b.pl, &x[12], &x[13], &x[14], &x[15], &g.o71, &g.o72, &b.mt, &b.ht, &b.ia, &b.hc,
              &x[16], &g.o69, &x[17], &g.o70, &x[18], &b.gckey, &gp11, &gp13, &x[19], &x[21]);
}
void call_packpar2(Block<Dual>& b) {
  Int p = twin_args->p;
  G_VT_PACKPAR2(p, b.ptype, b.pcode2, b.pcode3, b.pcode4, b.first, b.last, b.x3, KDX_D(b.diam), b.dnom, b.x[4],
                KDX_D(b.hseg), b.pkarea, b.pkdata, b.eps, b.sigc, b.imiss, KDX_D(b.acol), b.mt, b.ht, b.ia, b.hc,
                b.x[9], b.x[13]);
}
void call_trayparm(Block<Dual>& b, Args<Dual>& g) {
  Int gp11 = VT_VTGPAR.i(vtgpar::CORR_PAR1), gp13 = VT_VTGPAR.i(vtgpar::CORR_PAR2);
  Word* x = b.x;
  Real tops[4], weirs[4], paths[4];
  VT_TRAYPARM(&g.sectype, &g.id1, &g.id2, &g.id3, g.intv, g.realv, &x[1], &x[20], &b.first, &b.last, &b.g2, &b.npass,
              &b.g1, &b.diam.v, &x[6], &b.g3, &x[22], tops, weirs, paths, &x[23], &b.pitch, &b.fhole, &b.g4, &b.x24.v,
              &x[9], &b.hvgiven, &b.hvbasis, &b.hlgiven, &b.hlbasis, &x[10], &x[11], &b.kf, &x[12], &x[13], &x[14],
              &x[15], &g.o71, &g.o72, &b.mt, &b.ht, &b.ia, &b.hc, &x[16], &g.o69, &x[17], &g.o70, &x[18], &b.x25,
              &b.dctime, &b.gckey, &gp11, &gp13, &x[19], &x[21], &x[26], &x[27], &x[28], &x[29], &x[30], &x[31]);
  for (int k = 0; k < 4; ++k) b.tops[k].v = tops[k], b.weirs[k].v = weirs[k], b.paths[k].v = paths[k];
}
void call_traypar2(Block<Dual>& b) {
  // The arrays' derivatives: one column of 100 per word.
  static Real tv[4], wv[4], pv[4], gt[4 * ad::kMaxDirs], gw[4 * ad::kMaxDirs], gp[4 * ad::kMaxDirs];
  for (int k = 0; k < 4; ++k) {
    tv[k] = b.tops[k].v, wv[k] = b.weirs[k].v, pv[k] = b.paths[k].v;
    std::copy(b.tops[k].d, b.tops[k].d + ad::kMaxDirs, gt + k * ad::kMaxDirs);
    std::copy(b.weirs[k].d, b.weirs[k].d + ad::kMaxDirs, gw + k * ad::kMaxDirs);
    std::copy(b.paths[k].d, b.paths[k].d + ad::kMaxDirs, gp + k * ad::kMaxDirs);
  }
  Int p = twin_args->p;
  G_VT_TRAYPAR2(p, b.g2, b.npass, KDX_D(b.diam), tv, gt, ld100, wv, gw, ld100, pv, gp, ld100, KDX_D(b.x24), b.x[23],
                b.g4, b.mt, b.ht, b.ia, b.hc, KDX_D(b.acol), KDX_D(b.aact), KDX_D(b.g5), KDX_D(b.g6), b.x25,
                KDX_D(b.wlen), b.hweir, b.x[9], b.x[13], b.x[26], b.x[27], b.x[28], b.x[29], b.x[30], b.x[31]);
  for (int k = 0; k < 4; ++k) {
    b.tops[k] = ad::seed(tv[k], gt + k * ad::kMaxDirs);
    b.weirs[k] = ad::seed(wv[k], gw + k * ad::kMaxDirs);
    b.paths[k] = ad::seed(pv[k], gp + k * ad::kMaxDirs);
  }
}

void call_area(Block<Dual>& b, Args<Dual>& g) {
  Int p = twin_args->p;
  G_VTAREA(p, g.kstg, KDX_D(b.L), KDX_D(b.V), KDX_D(g.p), KDX_D(g.tl), g.tv.v, KDX_D(b.ML), KDX_D(b.MV), KDX_D(b.viscl),
           KDX_D(b.cl), KDX_D(b.sigma), KDX_D(b.viscv), KDX_D(b.cv), KDX_D(b.a), b.kind, b.ia, KDX_D(b.acol),
           KDX_D(b.diam), KDX_D(b.hseg), b.dnom, b.pkarea, b.sigc, b.x3, b.pkdata, b.eps, b.imiss, b.ptype, b.hweir,
           KDX_D(b.g5), KDX_D(b.aact), KDX_D(b.g6), b.npass, KDX_D(b.wlen), b.g4, b.g1, b.fhole, b.g2, b.g3, b.pitch,
           b.gc1, b.gc2, b.gencor, b.first, b.last, b.pcode3);
}
void call_mtc(Block<Dual>& b, Args<Dual>& g, bool vapour, Dual& k, Real& n) {
  Int p = twin_args->p;
  (vapour ? G_VT_VMTRFC : G_VT_LMTRFC)(
      p, g.kstg, KDX_D(b.L), KDX_D(b.V), KDX_D(g.p), KDX_D(g.tl), g.tv.v, KDX_D(b.ML), KDX_D(b.MV), KDX_D(b.viscl),
      KDX_D(b.cl), KDX_D(b.sigma), KDX_D(b.viscv), KDX_D(b.cv), KDX_D(b.a), KDX_D(k), n, b.kind, b.mt, KDX_D(b.acol),
      KDX_D(b.diam), KDX_D(b.hseg), b.dnom, b.pkarea, b.sigc, b.x3, b.pkdata, b.eps, b.imiss, b.ptype, b.hweir,
      KDX_D(b.g5), KDX_D(b.aact), KDX_D(b.g6), b.npass, KDX_D(b.wlen), b.g4, b.g1, b.fhole, b.g2, b.g3, b.pitch, b.gc1,
      b.gc2, b.gencor, b.first, b.last, b.larea);
}
void call_htc(Block<Dual>& b, Args<Dual>& g, bool vapour, Dual& f, Real& ek, Real& ed) {
  Int p = twin_args->p;
  if (vapour)
    G_VTHTCV(p, g.kstg, KDX_D(b.L), KDX_D(b.V), KDX_D(g.p), KDX_D(g.tl), g.tv.v, KDX_D(b.MV), KDX_D(b.viscv),
             KDX_D(b.cv), KDX_D(b.cpv), KDX_D(b.condv), KDX_D(b.a), KDX_D(f), ek, ed, b.kind, b.ht, KDX_D(b.acol),
             KDX_D(b.diam), KDX_D(b.hseg), b.pkarea, b.eps, b.imiss, b.ptype, b.hweir, KDX_D(b.aact), b.npass,
             KDX_D(b.wlen), b.g2, b.gc1, b.gencor);
  else
    G_VTHTCL(p, g.kstg, KDX_D(b.L), KDX_D(b.V), KDX_D(g.p), KDX_D(g.tl), g.tv.v, KDX_D(b.ML), KDX_D(b.viscl),
             KDX_D(b.cl), KDX_D(b.cpl), KDX_D(b.condl), KDX_D(b.a), KDX_D(f), ek, ed, b.kind, b.ht, KDX_D(b.acol),
             KDX_D(b.diam), KDX_D(b.hseg), b.pkarea, b.eps, b.imiss, b.ptype, b.hweir, KDX_D(b.aact), b.npass,
             KDX_D(b.wlen), b.g2, b.gc1, b.gc2, b.gencor);
}
void call_hold(Block<Dual>& b, Args<Dual>& g) {
  Int p = twin_args->p;
  G_VTHOLD(p, g.kstg, KDX_D(b.L), KDX_D(b.V), KDX_D(b.ML), KDX_D(b.MV), KDX_D(b.viscl), KDX_D(b.cl), KDX_D(b.sigma),
           KDX_D(b.viscv), KDX_D(b.cv), KDX_D(b.h1), KDX_D(b.h2), KDX_D(b.h3), b.kind, b.hc, KDX_D(b.acol),
           KDX_D(b.diam), KDX_D(b.hseg), b.dnom, b.pkarea, b.sigc, b.x3, b.pkdata, b.eps, b.pl, b.pv, b.imiss, b.ptype,
           b.hweir, KDX_D(b.g5), KDX_D(b.aact), KDX_D(b.g6), b.npass, KDX_D(b.wlen), b.g4, b.g1, b.fhole, b.g2, b.g3,
           b.pitch, KDX_D(g.tl));
}
#undef KDX_D

// ---- Calls of the user routines ------------------------------------------------------------------

// The user argument lists, built alike for the plain block and the twin's (where the active
// quantities are duals and the mole fractions come as `x`, `y`).
// The user arguments common to the area and mass-transfer lists: 1 to 20.
template <class S>
void user_head(Block<S>& b, Args<S>& g, void* x, void* y, void** at) {
  void* v[20] = {&g.kstg, &g.nc, g.idx,    g.optset, &g.diag,  x,        &b.L,     y,      &b.V, &g.p,
                 &g.tl,   &g.tv, &b.ML,    &b.MV,    &b.viscl, &b.cl,    &b.sigma, &b.viscv, &b.cv, &b.a};
  for (int i = 0; i < 20; ++i) at[i] = v[i];
}
// Cross-section to hole pitch: area positions 23 to 48, mass transfer 25 to 50.
template <class S>
void user_geometry(Block<S>& b, void** at) {
  void* v[26] = {&b.acol,  &b.diam,  &b.hseg,   &b.dnom,   &b.pkarea, &b.sigc,  &b.x3, b.pkdata, &b.eps,
                 &b.imiss, &b.ptype, &b.pcode4, &b.pcode3, &b.pcode2, &b.hweir, &b.g5, &b.aact,  &b.g6,
                 &b.npass, &b.wlen,  &b.g4,     &b.g1,     &b.fhole,  &b.g2,    &b.g3, &b.pitch};
  for (int i = 0; i < 26; ++i) at[i] = v[i];
}
template <class S>
void user_list_area(Block<S>& b, Args<S>& g, void* x, void* y, void** u) {
  user_head(b, g, x, y, u);
  u[20] = &b.kind, u[21] = &b.ia;
  user_geometry(b, u + 22);
}
template <class S>
void user_list_mtc(Block<S>& b, Args<S>& g, void* x, void* y, S& k, Real& n, Int& phase, void** u) {
  user_head(b, g, x, y, u);
  u[20] = &k, u[21] = &n, u[22] = &b.kind, u[23] = &b.mt;
  user_geometry(b, u + 24);
  u[50] = &phase;
}
template <class S>
void user_list_htc(Block<S>& b, Args<S>& g, void* x, void* y, bool vapour, S& f, Real& ek, Real& ed, Int& phase,
                   void** u) {
  void* v[30] = {&g.kstg,    &g.nc,     g.idx,     g.optset,
                 &g.diag,    x,         &b.L,      y,
                 &b.V,       &g.p,      &g.tl,     &g.tv,
                 vapour ? &b.MV : &b.ML,           vapour ? &b.viscv : &b.viscl,
                 vapour ? &b.cv : &b.cl,           vapour ? &b.cpv : &b.cpl,
                 vapour ? &b.condv : &b.condl,     &f,
                 &ek,        &ed,       &b.kind,   &b.ht,
                 &b.diam,    &b.imiss,  &b.ptype,  &b.pcode4,
                 &b.pcode3,  &b.pcode2, &b.g2,     &phase};
  for (int i = 0; i < 30; ++i) u[i] = v[i];
}
template <class S>
void user_list_hold(Block<S>& b, void** u) {
  void* v[43] = {&b.L,      &b.V,      &b.ML,     &b.MV,    &b.viscl, &b.cl,   &b.sigma, &b.viscv, &b.cv,
                 &b.h1,     &b.h2,     &b.h3,     &b.kind,  &b.hc,    &b.acol, &b.diam,  &b.hseg,  &b.dnom,
                 &b.pkarea, &b.sigc,   &b.x3,     b.pkdata, &b.eps,   &b.pl,   &b.pv,    &b.imiss, &b.ptype,
                 &b.pcode4, &b.pcode3, &b.pcode2, &b.hweir, &b.g5,    &b.aact, &b.g6,    &b.npass, &b.wlen,
                 &b.g4,     &b.g1,     &b.fhole,  &b.g2,    &b.g3,    &b.pitch};
  for (int i = 0; i < 42; ++i) u[i + 1] = v[i];
}
Real* slot(Real* base, Int ld, int k) { return base + (k - 1) * ld; }

// The plain interface of each kind with the caller's reference slot; the slots' exponents are
// kept in the block, since a first-order evaluation with a reference present calls nothing.
template <class S>
void run_user(int kind, Block<S>& b, Args<S>& g, void* const* u, int c) {
  switch (kind) {
    case kUserMass:
      VTUMTC(u, g.intv, g.realv, g.nprop, b.dgiven, g.uref[c - 1], slot(g.ustate, g.ld, c), slot(g.uderiv, g.ld, c),
             g.flag, g.work);
      break;
    case kUserHeat:
      VTUHTC(u, g.intv, g.realv, g.nprop, g.uref[c - 1], slot(g.ustate, g.ld, c), slot(g.uderiv, g.ld, c), g.flag,
             g.work);
      break;
    case kUserArea:
      VTUARE(u, g.intv, g.realv, g.nprop, b.dgiven, g.uref[c - 1], slot(g.ustate, g.ld, c), slot(g.uderiv, g.ld, c),
             g.flag, g.work);
      break;
    default:
      VTUHLD(u, g.intv, g.realv, g.nprop, b.dgiven, g.uref + c - 1, slot(g.ustate, g.ld, c), slot(g.uderiv, g.ld, c));
  }
}

// The twin of a user correlation: the plain interface on the values of the dual list `du`, which
// gives the values and, in the first-order modes, the reference; the derivatives are those of the
// first-order model, its difference quotients times the derivatives of its variables.
void twin_user(int kind, Block<Dual>& b, Args<Dual>& g, void* const* du, int nuser, int c) {
  const Int sect = b.kind;
  const std::vector<UserModelEntry> model = user_model(kind, sect, kind == kUserHoldup ? 0 : g.nc);
  constexpr int kOuts[4][3] = {{21, 0, 0}, {18, 0, 0}, {20, 0, 0}, {11, 12, 13}};
  void* ru[51];
  Real vals[51];
  std::copy(du, du + nuser, ru);
  const auto to_value = [&](int pos) {
    vals[pos - 1] = static_cast<Dual*>(du[pos - 1])->v;
    ru[pos - 1] = &vals[pos - 1];
  };
  for (const UserModelEntry& e : model)
    if (e.fraction == 0) to_value(e.arg);
  for (int q = 0; q < 3 && kOuts[kind][q] != 0; ++q) to_value(kOuts[kind][q]);
  Block<Real> unused_block;  // the plain interface reads only the arguments handed to it
  Args<Real> pg{};
  pg.intv = g.intv, pg.realv = g.realv, pg.nprop = g.nprop, pg.uref = g.uref, pg.ustate = g.ustate;
  pg.uderiv = g.uderiv, pg.ld = g.ld, pg.flag = g.flag, pg.work = g.work;
  unused_block.dgiven = b.dgiven;
  run_user(kind, unused_block, pg, ru, c);
  const TwinArgs& t = *twin_args;
  const Real* deriv = slot(g.uderiv, g.ld, c);
  const size_t m = model.size();
  const int live = ad::live_dirs();
  for (int q = 0; q < 3 && kOuts[kind][q] != 0; ++q) {
    Dual out(vals[kOuts[kind][q] - 1]);
    if (g.nprop >= 2 && !std::isnan(out.v)) {
      for (size_t e = 0; e < m; ++e) {
        const UserModelEntry& me = model[e];
        const Real w = deriv[size_t(q) * m + e];
        if (w == 0.0) continue;
        const Real* gv = me.fraction == 1   ? t.g_x + me.index * t.ldx
                         : me.fraction == 2 ? t.g_y + me.index * t.ldy
                                            : static_cast<Dual*>(du[me.arg - 1])->d;
        for (int k = 0; k < live; ++k) out.d[k] += w * gv[k];
      }
    }
    *static_cast<Dual*>(du[kOuts[kind][q] - 1]) = out;
  }
}

// The twins of the four user-correlation interfaces (mass transfer, heat transfer, interfacial
// area, holdup) over their plain interfaces' lists, NUSER references, reference slot C.
void G_VTUMTC(Block<Dual>& b, Args<Dual>& g, void* const* du, int nuser, int c) {
  twin_user(kUserMass, b, g, du, nuser, c);
}
void G_VTUHTC(Block<Dual>& b, Args<Dual>& g, void* const* du, int nuser, int c) {
  twin_user(kUserHeat, b, g, du, nuser, c);
}
void G_VTUARE(Block<Dual>& b, Args<Dual>& g, void* const* du, int nuser, int c) {
  twin_user(kUserArea, b, g, du, nuser, c);
}
void G_VTUHLD(Block<Dual>& b, Args<Dual>& g, void* const* du, int nuser, int c) {
  twin_user(kUserHoldup, b, g, du, nuser, c);
}

void user_call(int kind, Block<Real>& b, Args<Real>& g, void* const* u, int, int c) { run_user(kind, b, g, u, c); }
void user_call(int kind, Block<Dual>& b, Args<Dual>& g, void* const* u, int nuser, int c) {
  switch (kind) {
    case kUserMass: return G_VTUMTC(b, g, u, nuser, c);
    case kUserHeat: return G_VTUHTC(b, g, u, nuser, c);
    case kUserArea: return G_VTUARE(b, g, u, nuser, c);
    default: return G_VTUHLD(b, g, u, nuser, c);
  }
}

template <class S>
bool call_user_area(Block<S>& b, Args<S>& g) {
  void* u[48];
  user_list_area(b, g, g.x, g.y, u);
  user_call(kUserArea, b, g, u, 48, 1);
  return true;
}
template <class S>
bool call_user_mtc(Block<S>& b, Args<S>& g, bool vapour, S& k, Real& n) {
  void* u[51];
  Int phase = vapour ? 1 : 0;
  const int c = vapour ? 4 : 2;
  n = b.uexp[c - 1];
  user_list_mtc(b, g, g.x, g.y, k, n, phase, u);
  user_call(kUserMass, b, g, u, 51, c);
  b.uexp[c - 1] = n;
  return true;
}
template <class S>
bool call_user_htc(Block<S>& b, Args<S>& g, bool vapour, S& f, Real& ek, Real& ed) {
  void* u[30];
  Int phase = vapour ? 1 : 0;
  const int c = vapour ? 5 : 3;
  ek = b.uexp[c - 1], ed = b.uexp[c + 5];
  user_list_htc(b, g, g.x, g.y, vapour, f, ek, ed, phase, u);
  user_call(kUserHeat, b, g, u, 30, c);
  b.uexp[c - 1] = ek, b.uexp[c + 5] = ed;
  return true;
}
template <class S>
bool call_user_hold(Block<S>& b, Args<S>& g) {
  void* u[43];
  u[0] = &g.kstg;
  user_list_hold(b, u);
  user_call(kUserHoldup, b, g, u, 43, 6);
  return true;
}

// ---- The algorithm --------------------------------------------------------------------------------

// Step 1: bounded flows, markers.
template <class S>
void step_flows(Block<S>& b, Args<S>& g) {
  b.L = ad::mx2(g.L, ad::mx(0.001 * g.V, 1e-10));
  b.V = ad::mx2(g.V, ad::mx(0.001 * g.L, 1e-10));
  b.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  b.larea = g.intv[kUseAreaWord - 1] == 1 ? 1 : 0;
}

// Step 4: properties, updated to the current state when more than one property point is given.
template <class S>
void step_properties(Block<S>& b, Args<S>& g) {
  S* dst[9] = {&b.viscl, &b.viscv, &b.voll, &b.volv, &b.sigma, &b.cpl, &b.cpv, &b.condl, &b.condv};
  constexpr bool vapour[9] = {false, true, false, true, false, false, true, false, true};
  for (int k = 0; k < 9; ++k) {
    *dst[k] = S(g.props[k]);
    if (g.nprop > 1) call_crh0(b, g, *dst[k], vapour[k], g.dprops[k]);
  }
  b.cl = 1.0 / b.voll, b.cv = 1.0 / b.volv;
  b.cpl = ad::ab(b.cpl), b.cpv = ad::ab(b.cpv);
}

// Step 5: the section's parameters and the overrides.
template <class S>
void step_section(Block<S>& b, Args<S>& g) {
  const bool packed = g.sectype == 2, trays = g.sectype == 3 || g.sectype == 4;
  b.dgiven = 0;
  b.diam = S(0.0), b.hseg = S(0.0);
  if (!packed && !trays) return;  // the previous call's codes and parameters stand
  if (packed) {
    b.kind = 1, b.kf = 1.0;
    call_packparm(b, g);
  } else {
    b.kind = 2;
    call_trayparm(b, g);
  }
  for (Int k = 0; k < g.nover; ++k) {
    if (g.ocode[k] == 1)
      b.dgiven = 1, b.diam = g.oval[k];
    else if (g.ocode[k] == 12 && packed)
      b.hseg = g.oval[k];
  }
  if (packed)
    call_packpar2(b);
  else
    call_traypar2(b);
  if (b.mt == 99 || b.ia == 99 || b.ht == 99) {
    Int rc = 0;
    if (packed)
      VT_PACKGC(&b.gckey, g.intv, g.realv, &b.mt, &b.ht, &b.ia, &b.hc, &b.gc1, b.gencor, &rc);
    else
      VT_TRAYGC(&b.gckey, g.intv, g.realv, &b.mt, &b.ht, &b.ia, &b.hc, &b.gc1, &b.gc2, b.gencor, &rc);
    b.x[32].i = rc;
    // Without its sentence the generalized correlation has no constants: it fails rather than
    // running on zeros.
    if (rc != 0) {
      corr::fail("VTCORR", "NO GENERALIZED-CORRELATION SENTENCE " + fmt::I(b.gckey, 0) +
                               " FOR THIS SECTION; NO TRANSFER QUANTITY.");
      std::fill(b.gencor, b.gencor + 48, kNaN);
    }
  }
}

// One film's coefficients: the built-in correlation below code 100, the user's routine from 100 on.
template <class S>
void film_mtc(Block<S>& b, Args<S>& g, bool vapour, S& k, Real& n) {
  if (b.mt < 100)
    call_mtc(b, g, vapour, k, n);
  else
    call_user_mtc(b, g, vapour, k, n);
}
template <class S>
void film_htc(Block<S>& b, Args<S>& g, bool vapour, S& f, Real& ek, Real& ed) {
  if (b.ht < 100)
    call_htc(b, g, vapour, f, ek, ed);
  else
    call_user_htc(b, g, vapour, f, ek, ed);
}

// A built-in tray correlation for a tray type it does not describe: the stage gets no transfer
// quantity, and the run is told why.
template <class S>
bool tray_type_refused(const Block<S>& b, corr::TrayCode what, Int code) {
  if (b.kind != 2 || code >= 100) return false;
  const std::string why = corr::tray_mismatch(what, code, b.g2);
  if (why.empty()) return false;
  corr::fail("VTCORR", why + " NO TRANSFER QUANTITY.");
  return true;
}

// Steps 6 to 10: area, then liquid mass and heat transfer, then vapour mass and heat transfer.
template <class S>
void step_transfer(Block<S>& b, Args<S>& g, Results<S>& r) {
  if (tray_type_refused(b, corr::TrayCode::kMassTransfer, b.mt) || tray_type_refused(b, corr::TrayCode::kArea, b.ia)) {
    r.area = r.kl = r.kv = r.hfl = r.hfv = S(kNaN);
    return;
  }
  if (b.ia < 100)
    call_area(b, g);
  else
    call_user_area(b, g);
  if (b.kind == 1) {
    if (corr::positive(ad::val(b.hseg), "VTCORR", "PACKED HEIGHT PER STAGE"))
      r.area = b.a * b.hseg * b.acol;
    else
      r.area = S(kNaN);
  } else {
    r.area = b.a * b.aact;
  }
  film_mtc(b, g, false, r.kl, r.nl);
  film_htc(b, g, false, r.hfl, r.hekl, r.hedl);
  film_mtc(b, g, true, r.kv, r.nv);
  film_htc(b, g, true, r.hfv, r.hekv, r.hedv);
}

// A given holdup as a volume: basis 1 volume, 2 mass, any other moles.
template <class S>
S given_volume(Real v, Int basis, const S& mw, const S& c) {
  if (basis == 1) return S(v);
  if (basis == 2) return v / mw / c;
  return v / c;
}
// A volume holdup in the basis the caller asks for: 2 mass, 3 moles, any other volume.
template <class S>
S in_basis(const S& h, Int basis, const S& mw, const S& c) {
  if (basis == 2) return mw * c * h;
  if (basis == 3) return h * c;
  return h;
}

// Step 11: holdups, when either is wanted.
template <class S>
void step_holdups(Block<S>& b, Args<S>& g, Results<S>& r) {
  const Real m = rmiss();
  r.holdl = b.hlgiven < m ? given_volume(b.hlgiven, b.hlbasis, b.ML, b.cl) : S(m);
  r.holdv = b.hvgiven < m ? given_volume(b.hvgiven, b.hvbasis, b.MV, b.cv) : S(m);
  if ((g.wantv >= 1 && ad::val(r.holdv) == m) || (g.wantl >= 1 && ad::val(r.holdl) == m)) {
    if (tray_type_refused(b, corr::TrayCode::kHoldup, b.hc)) {
      r.holdl = r.holdv = S(kNaN);
      return;
    }
    if (b.hc < 100)
      call_hold(b, g);
    else
      call_user_hold(b, g);
    if (!(ad::val(r.holdv) < m)) r.holdv = b.kf * b.h3 + b.h2;
    if (!(ad::val(r.holdl) < m)) r.holdl = b.h1;
  }
  if (g.wantl >= 1) {
    if (b.kind == 2) r.holdl = r.holdl + b.L * b.dctime / b.cl;
    r.holdl = in_basis(r.holdl, g.basisl, b.ML, b.cl);
  }
  if (g.wantv >= 1) r.holdv = in_basis(r.holdv, g.basisv, b.MV, b.cv);
}

template <class S>
void dispatch(Block<S>& b, Args<S>& g, Results<S>& r) {
  step_flows(b, g);
  call_crh(b, g);  // step 2
  if (g.nc > 0)
    call_mw(b, g);  // step 3
  else
    b.ML = b.MV = S(0.0);
  step_properties(b, g);
  step_section(b, g);
  step_transfer(b, g, r);
}

Block<Real>& plain_block() {
  static Block<Real> b;
  return b;
}
Block<Dual>& twin_block() {
  static Block<Dual> b;
  return b;
}

}  // namespace

void VTCORR(KDX_VTCORR_PARAMS) {
  (void)a10, (void)a11;
  Args<Real> g{kstg,
               sectype,
               id1,
               id2,
               id3,
               nprop,
               nc,
               idx,
               flag,
               flowl,
               flowv,
               templ,
               tempv,
               pres,
               xc,
               yc,
               x,
               y,
               amw,
               nover,
               ocode,
               oval,
               intv,
               realv,
               refl,
               refv,
               {viscl, viscv, voll, volv, sigma, cpl, cpv, condl, condv},
               {dviscl, dviscv, dvoll, dvolv, dsigma, dcpl, dcpv, dcondl, dcondv},
               basisl,
               basisv,
               o69,
               o70,
               o71,
               o72,
               wantl,
               wantv,
               uref,
               ustate,
               uderiv,
               ld,
               optset,
               diag,
               work};
  Block<Real>& b = plain_block();
  Results<Real> r;
  dispatch(b, g, r);
  area = r.area, kl = r.kl, nl = r.nl, kv = r.kv, nv = r.nv;
  hfl = r.hfl, hekl = r.hekl, hedl = r.hedl, hfv = r.hfv, hekv = r.hekv, hedv = r.hedv;
  if (wantl + wantv >= 1) {
    step_holdups(b, g, r);
    holdl = r.holdl, holdv = r.holdv;
  }
}

void G_VTCORR(KDX_G_VTCORR_PARAMS) {
  // Scalar derivative arrays need no leading dimension.
  corr::unused(a10, a11, ldg_flowl, ldg_flowv, ldg_templ, ldg_tempv, ldg_pres, ldg_area, ldg_kl, ldg_kv, ldg_hfl,
               ldg_hfv, ldg_holdl, ldg_holdv);
  if (!corr::directions_ok(g_p_, "G_VTCORR")) {
    for (Real* v : {&area, &kl, &kv, &hfl, &hfv}) *v = kNaN;
    if (wantl + wantv >= 1) holdl = holdv = kNaN;
    return;
  }
  ad::DualScope scope(g_p_);
  TwinArgs t{g_p_, g_x, g_y, g_xc, g_yc, ldg_x, ldg_y, ldg_xc, ldg_yc};
  twin_args = &t;
  // The override values carry their derivative columns.
  Dual ov[2];
  for (Int k = 0; k < std::min<Int>(nover, 2); ++k) ov[k] = ad::seed(oval[k], g_oval + k * ldg_oval);
  Args<Dual> g{kstg,
               sectype,
               id1,
               id2,
               id3,
               nprop,
               nc,
               idx,
               flag,
               ad::seed(flowl, g_flowl),
               ad::seed(flowv, g_flowv),
               ad::seed(templ, g_templ),
               ad::seed(tempv, g_tempv),
               ad::seed(pres, g_pres),
               xc,
               yc,
               x,
               y,
               amw,
               std::min<Int>(nover, 2),
               ocode,
               ov,
               intv,
               realv,
               refl,
               refv,
               {viscl, viscv, voll, volv, sigma, cpl, cpv, condl, condv},
               {dviscl, dviscv, dvoll, dvolv, dsigma, dcpl, dcpv, dcondl, dcondv},
               basisl,
               basisv,
               o69,
               o70,
               o71,
               o72,
               wantl,
               wantv,
               uref,
               ustate,
               uderiv,
               ld,
               optset,
               diag,
               work};
  Block<Dual>& b = twin_block();
  Results<Dual> r;
  dispatch(b, g, r);
  ad::store(r.area, area, g_area), ad::store(r.kl, kl, g_kl), ad::store(r.kv, kv, g_kv);
  ad::store(r.hfl, hfl, g_hfl), ad::store(r.hfv, hfv, g_hfv);
  nl = r.nl, nv = r.nv, hekl = r.hekl, hedl = r.hedl, hekv = r.hekv, hedv = r.hedv;
  if (wantl + wantv >= 1) {
    step_holdups(b, g, r);
    ad::store(r.holdl, holdl, g_holdl), ad::store(r.holdv, holdv, g_holdv);
  }
  twin_args = nullptr;
}

}  // namespace kdx
