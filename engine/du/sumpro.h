// Results-summary writers of a column block: its stage profiles and its stage hydraulics, as
// records a user reads back beside the other summary tables (`koldrax run --summary`).
#pragma once
#include "core/types.h"

extern "C" {

// The stage profiles, 90 arguments. Writes, for the NSTG stages of the block:
//   "PROFILE"  per stage: temperature, pressure, liquid and vapour flows, the feed (liquid,
//              vapour, mixed) and side-product (liquid, vapour) flows, liquid and vapour
//              enthalpies, duty; on a three-phase column (l1 given) also the two liquids' flows,
//              side products and enthalpies;
//   "PROFCOMP" per stage and component: liquid and vapour mole fractions, K-value, liquid and
//              vapour mass fractions; three-phase: the two liquids' mole and mass fractions and
//              their K-values (k2, kll);
//   "PROFMASS" per stage (when the liquid mass flows are given): liquid, vapour, feed, liquid
//              and vapour side-product mass flows, the same on the standard-volume basis when
//              the liquid standard volumes are given.
// The profiles come converted into report units (the report library's codes 22, 20, 11, 39, 13,
// 10, 12); feed and product flows too. A null vector is not written. Arguments the writer does
// not read (the generation, solids, efficiency and second flow set) may be null.
void DU_SUMPRO(kdx::Int* blkptr, const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Int* one,
               const kdx::Int* ialg, const kdx::Real* t, const kdx::Real* p, const kdx::Real* hl,
               const kdx::Real* hv, const kdx::Real* duty, const kdx::Real* l, const kdx::Real* l1,
               const kdx::Real* l2, const kdx::Real* hl1, const kdx::Real* hl2, const kdx::Real* v,
               const kdx::Real* feedl, const kdx::Real* feedv, const kdx::Real* prodl, const kdx::Real* prodv,
               const kdx::Real* feedu, const kdx::Real* x, const kdx::Real* x1, const kdx::Real* x2,
               const kdx::Real* y, const kdx::Real* k, const kdx::Real* k2, const kdx::Real* kll,
               const kdx::Int* idxcl, const kdx::Real* gen, const kdx::Int* flag1, const kdx::Int* intv,
               const kdx::Int* lintv, const kdx::Real* realv, const kdx::Int* lrealv, const kdx::Real* prodl1,
               const kdx::Real* prodl2, const kdx::Int* nsolid, const kdx::Int* nsub1, const kdx::Int* subtypes,
               const kdx::Real* solids, const kdx::Real* hsol, const kdx::Int* nin, const kdx::Int* inlets,
               const kdx::Int* stagevec, const kdx::Int* nout, const kdx::Int* outlets, const kdx::Int* flag2,
               const kdx::Real* lmass, const kdx::Real* lvol, const kdx::Real* l1mass, const kdx::Real* l2mass,
               const kdx::Real* l1vol, const kdx::Real* l2vol, const kdx::Real* vmass, const kdx::Real* vvol,
               const kdx::Real* ulmass, const kdx::Real* uvmass, const kdx::Real* ulvol, const kdx::Real* uvvol,
               const kdx::Real* mx, const kdx::Real* mx1, const kdx::Real* mx2, const kdx::Real* my,
               const kdx::Real* feedlm, const kdx::Real* feedvm, const kdx::Real* feedum,
               const kdx::Real* feedls, const kdx::Real* feedvs, const kdx::Real* feedus, const kdx::Int* ngen,
               const kdx::Real* a72, const kdx::Int* effkind, const kdx::Real* eff, const kdx::Real* a75,
               const kdx::Int* thermal, const kdx::Real* a77, const kdx::Real* stagework, const kdx::Real* l2nd,
               const kdx::Real* v2nd, const kdx::Real* l12nd, const kdx::Real* l22nd, const kdx::Real* lm2nd,
               const kdx::Real* lv2nd, const kdx::Real* l1m2nd, const kdx::Real* l2m2nd, const kdx::Real* l1v2nd,
               const kdx::Real* l2v2nd, const kdx::Real* vm2nd, const kdx::Real* vv2nd);

// The stage hydraulics, 72 arguments, in SI units (converted here as the hydraulic-parameter
// report converts them). Writes "HYDRAUL", per stage: the temperatures of the liquid from and
// the vapour to the stage (the first the subcooled reflux's on stage 1 when the caller put it
// in t), the liquid to the stage and the second temperature profile, then the mass and volume
// flows, molecular weights, densities, viscosities of the liquid and the vapour both from and to
// the stage, the surface tensions of the liquid from and to it, the flow parameter, QR, the
// Marangoni index and the F-factor; and "HYDFEED", per feed the stage hydraulics gave a pressure:
// its stage, the liquid and vapour parts' mole, mass and volume flows, molecular weights,
// densities and viscosities, the liquid's surface tension, the temperature and the pressure.
// The stage lists (h1052..h1071, h1400..h1410) are INTV's hydraulic words 1052-1066, 1070,
// 1071, 1402, 1403, 1400, 1401, 1405, 1404, 1407, 1406, 1408-1410 in that order; f1417..f1431
// the feeds' results. The work vectors are not read.
void DU_SUMHYD(kdx::Int* blkptr, const kdx::Int* nstg, const kdx::Real* h1052, const kdx::Real* h1053,
               const kdx::Real* h1054, const kdx::Real* h1055, const kdx::Real* h1056, const kdx::Real* h1057,
               const kdx::Real* h1058, const kdx::Real* h1059, const kdx::Real* h1060, const kdx::Real* h1061,
               const kdx::Real* h1062, const kdx::Real* h1063, const kdx::Real* h1064, const kdx::Real* h1065,
               const kdx::Real* h1066, const kdx::Real* h1070, const kdx::Real* h1071, const kdx::Int* zero1,
               const kdx::Real* h1402, const kdx::Real* h1403, const kdx::Real* h1400, const kdx::Real* h1401,
               const kdx::Real* h1405, const kdx::Real* h1404, const kdx::Real* h1407, const kdx::Real* h1406,
               const kdx::Real* h1408, const kdx::Real* h1409, const kdx::Real* h1410, const kdx::Real* f1417,
               const kdx::Real* f1418, const kdx::Real* f1419, const kdx::Real* f1420, const kdx::Real* f1421,
               const kdx::Real* f1422, const kdx::Real* f1423, const kdx::Real* f1424, const kdx::Real* f1425,
               const kdx::Real* f1426, const kdx::Real* f1427, const kdx::Real* f1428, const kdx::Real* f1429,
               const kdx::Real* f1430, const kdx::Real* f1431, const kdx::Int* rptopt16, const kdx::Int* nfeed,
               const kdx::Int* fstage, const kdx::Int* zero2, const kdx::Int* nin, const kdx::Int* inlets,
               kdx::Int* iwork, kdx::Real* w1, kdx::Real* w2, kdx::Real* w3, kdx::Real* w4, kdx::Real* w5,
               kdx::Real* w6, kdx::Real* w7, kdx::Real* w8, kdx::Real* w9, kdx::Real* w10, kdx::Real* w11,
               kdx::Real* w12, kdx::Real* w13, kdx::Real* w14, kdx::Real* w15, const kdx::Real* t,
               const kdx::Int* fstage2, const kdx::Real* h1074, const kdx::Real* t2);
}
