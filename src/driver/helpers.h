// Small helpers of the run driver that every other subsystem calls: component weights and basis
// sums, vector and work-array utilities, the split work area, ideal-gas enthalpy and the flashes
// of the simple K model. Vectors are 1-based views in the order of the caller's component list.
#pragma once
#include "core/types.h"
#include "core/views.h"
#include <string_view>
#include <vector>

namespace kdx {

// ---- Component weights and basis sums --------------------------------------------------------

// Molecular weight and standard liquid molar volume of simulation component i: 1.0 beyond the
// component count; a missing standard volume gives 0.0. No library call: inner-loop use.
Real CMPMW(Int i);
Real CMPVLS(Int i);
// Sum of x(k) times the weight (volume) of component idx(k), k = 1..n; not normalised.
Real RDMWSM(Int n, const Int* idx, const Real* x);
Real RDVLSM(Int n, const Int* idx, const Real* x);

// Converts one column specification given on a mass or standard-volume basis to the mole basis;
// the selector s picks which (1 distillate vapour fraction, 2 D, 3 B, 4 L1, 5 VN, 6 RR, 7 BR,
// 8 liquid draw of stage k, 9 vapour draw of stage k). x and y are n-row stage matrices.
void RDBRAT(Int n, Int j, Int b2, Int b3, Real& r2, Real m2, Real v2, Real& r3, Real m3, Real v3, Real& f,
            const Int* idx, const Real* x, const Real* y, Int b4, Real& r4, Real m4, Real v4, Int b5, Real& r5,
            Real m5, Real v5, Int b8, Real& r8, Real val8, Int b9, Real& r9, Real val9, Int b1, Int b6, Int b7,
            Real m1, Real v1, Real& r6, Real m6, Real v6, Real& r7, Real m7, Real v7, Int k, Int s);

// ---- Vector and work-array utilities ---------------------------------------------------------

void VSWAP(Int n, Word* a, Word* b);
// Remaps between the short layout (n1 rows, the column's list) and the long one (n2 rows) through
// the ascending map idx. VMAPIV: mode 1 expands, else compresses. MAPRVC (m columns): mode 0
// compresses, else expands. iwork holds n2 words.
void VMAPIV(Int n1, Int n2, const Int* idx, Int* iwork, Int* iv, Int mode);
void MAPRVC(Int m, Int n1, Int n2, const Int* idx, Int* iwork, Real* rv, Int mode);
// Mode 1 packs the entries of full whose flag is exactly 1 into packed; else unpacks them.
void VPACK(Int n, const Word* unused, Word* full, Word* packed, const Int* flags, Int mode);
void CMPCT1(Int n, const Int* ids, const Real* x, Int& nout, Int* idout, Real* xout);
void CMPCT2(Int n, const Int* ids, const Real* x, const Real* y, Int& nout, Int* idout, Real* xout, Real* yout);
// True while the acid-gas integer work area is allocated.
bool GETFLG();
// Smoothed max(0, x) of width a, with its derivative.
void SMAXDF(Real x, Real a, Real& f, Real& dfdx);
// Keeps a self-describing data-store area of n + 1 words (the last holds n + 1) by handle;
// changed is set true when the area was created, resized or lost its length word.
void WKLENI(Int n, Int& handle, Int& loc, Int& changed);
void WKLENR(Int n, Int& handle, Int& loc, Int& changed);

// The acid-gas integer work area: mode 1 (re)allocates 2 x stage entries, a negative mode frees
// it; every mode that is not negative returns the offsets of its two halves.
void AGWORK(Int mode, Int& first, Int& second);

// ---- Split work area -------------------------------------------------------------------------

void SPLRST(Int k);
void SPLALC(Int n);
// iplex: the integer words that the reaction-set offsets of KDXR_RDREAC index.
void SPLUSE(const Int* iplex, Int r, Int n, const Real* x);
void SPLFRE();

// ---- Ideal-gas enthalpy and the simple-model flashes -----------------------------------------

// Adds (mode <= 0) or subtracts (mode >= 1) the ideal-gas enthalpy of y at the property
// reference temperature: from h when |mode| is 1 or 3, from dh(1..n) when |mode| >= 2.
void HIDLG(Int mode, Int n, const Int* idx, Int kw1, const Real* y, Real& h, Real* dh, Real* work);

// Vapour fraction given, temperature found from ln Kb = a + b (1/T - 1/T0).
void RDVFL1(Int n, const Int* idx, Real& t, Real t0, const Word* a5, Real vf, const Real* z, const Real* alpha,
            Real kb, Real a, Real b, Real al, Real bl, Real av, Real bv, const Real* c, Int maxit, Real tol,
            Int kw2, const Word* a20, Int kw1, Real& h, Real* x, Real* y, Real* w1, Real* w2, const Word* a27);

// Temperature and K-values given, vapour fraction found.
void RDVFL2(Int n, const Int* idx, Real t, Real t0, const Word* a5, Real& vf, const Real* z, const Real* k,
            Real al, Real bl, Real av, Real bv, const Real* c, Int maxit, Real tol, Int kw2, Int trace, Int kw1,
            Real& h, Real* x, Real* y, Real* w1, Real* w2, const Word* a24);

}  // namespace kdx

namespace kdx {
// Thermosyphon reboiler (REALV 96-103) and subcooled reflux (REALV 86-87) as the bottom
// configuration code and pumparound entries NPA + 1 and NPA + 2. The third argument is not read.
void EXTFLG(IVec intv, RVec realv, Int unused);
}  // namespace kdx

namespace kdx {
// Stage profiles between their combined form (mode 1: totals from internal and side flows, the
// bottom's extra liquid, pseudo-stage entries at K + 1 and K + 2) and their separated form (any
// other mode). Vectors and matrices are 1-based by stage; matrices hold N rows per stage.
void PRFARR(Real* pa, Real* pb, Real* xa, Real* xb, Real* xc, Real* xd, Real* ltot, Real* lint, const Real* lside,
            Real* l1, Real* l2, Real* vtot, Real* vint, const Real* vside, Real* fr, Real a1, Real b1,
            const Real* xa1, const Real* xb1, const Real* xc1, const Real* xd1, Real qa, Real qb, Real fr1, Real b2,
            bool enable, bool second, Int mode);
}  // namespace kdx

namespace kdx {
// ---- Set-up array initialisation -------------------------------------------------------------
// Stage ranges come from the user's input: every range is clipped to the column's stages.

// One group of hydraulic sections: count, flag (1: takes part), first and last stages.
struct HydGroup {
  Int count;
  const Int* flags;
  const Int* first;
  const Int* last;
};

void INIAR1(Int nstg, Int n, Int l, const Int* idx, Int nc, const Int* cfirst, const Real* cval, Int ns,
            const Int* sfirst, const Real* sval, Int* sect, Real* eff, Int& given, const Int* slast,
            const Int* clast);
void INIAR2(Int nsec, const Int* first, const Int* last, Int nstg, Real* p, const Real* dp, Real* work, Int mode);
void INIAR3(Int nsec, const Int* first, const Int* last, Int nstg, Real* qstg, Real* qloss, Real* qa, Real* qb,
            const Real* ha, const Real* hb, Real qtot, Real qatot, Real qbtot);
// groups: tray rating, packing rating, tray sizing, packing sizing (arguments 17 to 32).
void INIAR4(Int nstg, Int nx, const Int* xoff, Int nl, const Int* llist, Int npl, const Int* plist, Int nsec,
            const Int* first, const Int* last, Int mode, const Real* p, Int& nseg, Int* bnd, Real* dpseg, Real* pbnd,
            const HydGroup groups[4], Int& nhyd, Int* segof, Int& plistused);
void INIAR5(Int nstg, Int active, const HydGroup groups[4], const Int* iv, Int* hflag);
void WOLVAR(Int active, Int j, Int n, Int nstg, Int nf, const Int* fstg, const Real* fflow, const Real* fcomp,
            const Real* ffrac, const Real* x, const Real* flow, Real* xin);
}  // namespace kdx

namespace kdx {
// Pressures outside the engine's bounds reported in one message and made positive; status -2.
void CHECKP(Int nstg, Real* p, Int level, Int& status);
// Raises the lower temperature bound to half the x-weighted average of the component property.
void CPPAVG(Int n, const Int* idx, const Real* x);
// Mode 1 gathers the packed reaction vector a from the full layout b; mode 0 scatters a into b.
void DRVAX2(Int mode, Real* a, Real* b, const Int* iplex);
// Fills sv (the stream layout, NCOMP + 9 words) for pseudo-stream id from its equilibrium point,
// flows times factor; status 0 when filled, 1 when nothing was (sv then untouched).
void PSDSTR(Int id, Real factor, Real* sv, Int& status);
}  // namespace kdx

namespace kdx {
// ---- Column-specification keyword table ------------------------------------------------------
// VALUES(17) and BASES(17) from the column specifications and matching design specifications.
void CSPTAB(IVec intv, RVec realv, Real* values, Int* bases);
// The value of keyword (blank padding ignored) on the given basis, else the default.
void SPCTYP(std::string_view keyword, Real deflt, Int basis, const Real* values, const Int* bases, Real& result);
void SETNMS(Real value, Int code, Real& target, Int& targetcode);
}  // namespace kdx

namespace kdx {
// ---- Outlet index of the Newton systems ------------------------------------------------------
// For outlet h: its system stage, kind, pseudo flag, partner stage, stage above, the positions
// of partner and stage above in the three incidence lists (flag, row start, entries) and its
// source stage. ds: the integer words the work-record offsets index.
void NWTIDX(Int h, const Int* flag1, const Int* row1, const Int* ent1, const Int* flag2, const Int* row2,
            const Int* ent2, const Int* flag3, const Int* row3, const Int* ent3, const Int* ds, IVec intv,
            Int& stage, Int& kind, Int& pseudo, Int& partner, Int& above, Int& pos1, Int& pos2, Int& pos3,
            Int& source);
namespace detail {
// Per-component (and, when asked, mixture) ideal-gas enthalpies at temperature t.
void ideal_gas(Real t, const Real* y, Int n, const Int* idx, Int kw1, Int kw2, Real* hpure, Real* hmix);
// Enthalpy of liquid x (weight wl) and vapour y (weight wv) by the simple model: ideal-gas values
// at t plus the linear departures a + b (t - t0) of each phase, per mole of the factors c. w is
// scratch of n words.
Real simple_enthalpy(Real t, Real t0, const Real* x, const Real* y, const Real* c, Int n, const Int* idx,
                     Int kw1, Int kw2, Real wl, Real wv, Real al, Real bl, Real av, Real bv, Real* w);
}  // namespace detail

}  // namespace kdx
