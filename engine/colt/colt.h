// Column targeting library: the thermal and hydraulic analysis of a converged column.
//
// The column grand composite curve follows Dhole and Linnhoff, "Distillation column targets",
// Comput. Chem. Eng. 17 (1993) 549-560: every stage is taken as a pinch of its own
// (practical near-minimum thermodynamic condition), where the liquid of the stage and the vapour
// in equilibrium with it carry the net flows of the two key components across the stage's cut at
// the least vapour flow V* that can do it. The enthalpy deficit of the stage is the heat the
// actual column moves across that cut above what the minimum flows would move: zero at a stage
// that pinches, large where the column has more reflux than its separation needs.
//
// Stage j's cut is the one below it (between j and j + 1), the bottom stage's the one above it.
// With d the net upward flows across the cut (internal vapour up minus internal liquid down):
//   V* = max((d_L / x_L - d_H / x_H) / (K_L - K_H), sum d, 0),  L* = V* - sum d
//   enthalpy deficit = e - e*, e = V_up H_V(up) - L_down H_L(down) at the actual flows,
//                           e* = V* H_V(j) - L* H_L(j) at stage j's equilibrium state.
// Exergy loss of a stage: T0 times the entropy the stage produces (its streams out minus in,
// minus its heat over its temperature); Carnot factor 1 - T0 / T.
#pragma once
#include "core/types.h"

extern "C" {

// Key components of the column, 40 arguments: 1 NSTG, 2 NCL, 3 selection method (3: the
// library's own choice, else the user list of argument 34), 4 the column component list, 5 the
// K-values (NCL a stage), 6 K-values of the second liquid (not read), 7 work, 8 not read, 9 the
// liquid compositions (NCL a stage), 10 vapour compositions (read for three phases only), 11-22
// not read,
// 23-27 five integer work vectors of NSTG words (27: 2 NSTG) filled with the keys:
//   23 light key per stage, 24 light and heavy key of stage j at words 2j - 1 and 2j,
//   25 heavy key per stage, 26 1 where the stage has no usable key pair, 27 not written;
// 28-31 four result words: light key, heavy key, stages with keys, method used; 32 PXDN_RDR3X4,
// 33 the free-water flag (not read), 34 the user key list (count, then light and heavy key as
// engine component numbers; one off the column list, or both the same, gives no keys), 35 not
// read, 36-38 the three key lists of NSTG x NCL words
// (first and second four characters of the component's ID, then "L", "H" or blank), 39 the
// fifth result word (0 keys found, 1 none), 40 real work (not read).
// The library chooses as light key the least volatile component enriched at the top (top liquid
// mole fraction above the bottom one) and as heavy key the most volatile one enriched at the
// bottom, volatility taken from the K-values of the middle stage; in a three-phase column
// (PXDN_RDR3X4 word 1) from y / x over the stage's whole liquid, as the thermal analysis sees it.
void COLT_KEYSEL(const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Int* method, const kdx::Int* idxcl,
                 const kdx::Real* rkval, const kdx::Real* rkvl2, kdx::Real* work1, const kdx::Real* p1049,
                 const kdx::Real* x, const kdx::Real* yw, const kdx::Real* r217, const kdx::Real* r218,
                 const kdx::Int* prodstg, const kdx::Real* p844, const kdx::Int* i1349, const kdx::Int* l1345,
                 const kdx::Int* l1346, const kdx::Int* i1347, const kdx::Int* i1348, const kdx::Int* l1347,
                 const kdx::Int* i277, const kdx::Int* i1350, kdx::Int* iv1, kdx::Int* iv2, kdx::Int* iv3,
                 kdx::Int* iv4, kdx::Int* iv5, kdx::Int* w1, kdx::Int* w2, kdx::Int* w3, kdx::Int* w4,
                 const kdx::Word* rdr3x4, const kdx::Int* fw, const kdx::Int* userkeys, const kdx::Real* r219,
                 kdx::Int* keys1, kdx::Int* keys2, kdx::Int* keys3, kdx::Int* w5, kdx::Real* rwork);

// Thermal analysis, 31 arguments: 1 NSTG, 2 NCL, 3 vapour to each stage (not read), 4 vapour
// leaving each stage (all of it, products too), 5 vapour compositions (not read), 6 y, 7 not
// read, 8 liquid leaving each stage (all of it), 9 x, 10 T; 11 internal liquid from each stage
// to the stage below, 12 vapour molar enthalpies, 13 internal vapour from each stage to the stage
// above, 14 liquid molar enthalpies, 15 enthalpy of the feeds entering each stage (J/s),
// 16 vapour molar entropies, 17 entropy of the feeds entering each stage (J/s-K), 18 liquid molar
// entropies, 19 the stage heat duties (added: positive); out: 20 enthalpy deficits, 21 the net
// enthalpy flow across each stage's cut at the minimum flows (e*), 22 the keys of argument 24 of
// COLT_KEYSEL, 23 and 24 the minimum liquid and vapour flows, 25 exergy losses, 26 Carnot
// factors, 27 per stage 1 where the minimum flows could not be formed, 2 where they exceed the
// actual flows (the values are kept), 28 the failure flag
// (1: no stage has a curve point), 29 the net enthalpy flow at the actual flows (e), 30 not
// read, 31 T0 (K). A stage whose values cannot be formed carries the real missing marker.
void COLT_COLTAR(const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Real* vto, const kdx::Real* vout,
                 const kdx::Real* yw, const kdx::Real* y, const kdx::Real* marker, const kdx::Real* lout,
                 const kdx::Real* x, const kdx::Real* t, const kdx::Real* lint, const kdx::Real* hv,
                 const kdx::Real* vint, const kdx::Real* hl, const kdx::Real* hfeed, const kdx::Real* sv,
                 const kdx::Real* sfeed, const kdx::Real* sl, const kdx::Real* q, kdx::Real* hdef,
                 kdx::Real* emin, const kdx::Int* keys, kdx::Real* lmin, kdx::Real* vmin, kdx::Real* exloss,
                 kdx::Real* carnot, kdx::Int* failed, kdx::Int* skip, kdx::Real* eact, const kdx::Real* qsub,
                 const kdx::Real* t0);

// Key-selection check, 15 arguments: 1 the integer missing marker, 2 NSTG, 3-5 the third to fifth
// key vectors of COLT_KEYSEL, 6 the failure vector of COLT_COLTAR, 7-10 the four result words,
// 11 the targeting status (set to 1 when no key pair was found), 12 the message level, 13 the
// free-water flag, 14 work, 15 the fifth result word. No key pair: message 1 (level 2). Stages
// whose key-component minimum vapour exceeds the actual vapour (failure vector 2, a negative
// deficit: the other components do not follow the keys' pinch there): message 2 (level 3).
void COLT_KEYERR(const kdx::Int* imiss, const kdx::Int* nstg, const kdx::Int* iv3, const kdx::Int* iv4,
                 const kdx::Int* iv5, const kdx::Int* failed, const kdx::Int* w1, const kdx::Int* w2,
                 const kdx::Int* w3, const kdx::Int* w4, kdx::Int* skip, const kdx::Int* level, const kdx::Int* fw,
                 kdx::Real* work, const kdx::Int* w5);

// Mole flows to mass and standard-volume flows, 9 arguments: NSTG, NCL, the column component
// list, compositions (NCL a stage), mole flows (kmol/s), mode (-1 or 0: the same conversion),
// mass flows out (kg/s), the report's standard-volume switch record (read: bit 0 of word 1),
// standard-volume flows out (m3/s; missing marker when the switch is off or a component has no
// standard liquid volume). A missing mole flow stays missing.
void COLT_VMINCV(const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Int* idxcl, const kdx::Real* comp,
                 const kdx::Real* flow, const kdx::Int* mode, kdx::Real* mass, const kdx::Word* volusm, kdx::Real* stdvol);
}
