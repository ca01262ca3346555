// Distillation utility library: the numerical helpers of the outer and inner loops.
#pragma once
#include "engine/du/records.h"

extern "C" {

// Bounded Wegstein step of the outer variables on the entries whose flag is 0: the first step of
// a sequence (count <= 1) is x := x + f·d, later ones x := x + f·(1 - w)·d with each entry's own
// Wegstein factor w = s/(s - 1) from its slope s between its last two points, bounded to [-5, 0];
// f = q when 0 < q <= 1, else 1 (the whole step). Each move is limited to limit·max(1, |x|) when
// limit > 0; those entries' x and d are kept in xold and dold. Flagged entries are left to DU_BROYOL.
void DU_BWOL(const kdx::Int* count, const kdx::Int* n, kdx::Real* xold, kdx::Real* x, kdx::Real* dold,
             kdx::Real* d, const kdx::Int* flags, const kdx::Real* q, const kdx::Real* limit);

// Broyden step on the flagged entries (nsel of them) of the outer variables. count <= 1 starts
// afresh (inverse Jacobian -I: a substitution step); later calls update it from the last step
// and the change of d. h holds nsel x nsel reals between calls. With near clear the step is
// held to at most ten times the largest |d| of the flagged entries; with near set it is taken whole.
// work: 2·nsel reals of scratch.
void DU_BROYOL(const kdx::Int* count, const kdx::Int* near, const kdx::Int* nsel, const kdx::Int* n,
               kdx::Real* x, kdx::Real* xold, kdx::Real* d, kdx::Real* dold, kdx::Real* h,
               const kdx::Int* flags, kdx::Real* work);

// One Broyden (quasi-Newton) step x -> x + step on the residual g, with b (n x n) the inverse
// Jacobian estimate: start (logical) resets b to -I and takes step = g; update (logical) applies
// the rank-one update from the last step and the change g - gold; advance (logical) adds the
// step to x. rms returns sqrt(sum g^2 / n). work: 2n reals of scratch.
void DU_BROYEX(const kdx::Int* start, const kdx::Int* update, const kdx::Int* advance, const kdx::Int* n,
               kdx::Real* x, kdx::Real* step, const kdx::Real* g, kdx::Real* gold, kdx::Real* b,
               kdx::Real* work, kdx::Real* rms);
}

extern "C" {

// Heat capacity of a stage's utility (12 arguments): stage, stage temperature, the utility's
// component number, option record, pressure, inlet temperature, phase code (1 vapour), CU out
// (J/kmol-K, the mean between the inlet and the outlet an exchanger of UA on the mean utility
// temperature gives at that stage temperature), UA, flow, inlet enthalpy (not read), status out
// (0; 1 when the property monitor cannot give the utility's enthalpy: CU is left as it was).
void DU_KOLCPA(const kdx::Int* stage, const kdx::Real* t, const kdx::Int* comp, const kdx::Int* opt, const kdx::Real* p,
               const kdx::Real* tin, const kdx::Int* phase, kdx::Real* cu, const kdx::Real* ua, const kdx::Real* fu,
               const kdx::Real* hin, kdx::Int* status);

// Simple-model fit of one stage (66 arguments, all by reference). From the rigorous K-values,
// fugacity and activity coefficients and enthalpies at the stage state it fits
//   ln Kb(T) = A + B (1/T - 1/Tref),  K_i = alpha_i Kb(T),  ln Kb* = sum_i w_i ln K_i,
//   h_phase = sum_i z_i h_ig,i(T) + M_z (a + b (T - Tref))   (a, b in J/kg, M_z = sum z_i M_i),
// so that at the fit temperature K_i = alpha_i Kb* exactly, dB matches d(sum w ln K)/d(1/T), and
// the enthalpy lines reproduce the rigorous phase enthalpies and their temperature slopes.
// docs/simple-models.md states what each argument carries.
void DU_KHPARM(const kdx::Real* t, const kdx::Real* tv, const kdx::Real* p, const kdx::Real* x,
               const kdx::Real* y, const kdx::Real* mw, const kdx::Word* rd3x1, const kdx::Int* idx,
               const kdx::Int* wlist, const kdx::Word* kdxc13, const kdx::Int* opt, const kdx::Int* level,
               const kdx::Int* ctrl, kdx::Real* tref, const kdx::Int* full, const kdx::Int* initial,
               const kdx::Int* fwstage, const kdx::Int* a18, const kdx::Real* blimit, const kdx::Int* a20,
               const kdx::Int* a21, const kdx::Int* a22, kdx::Real* alpha, kdx::Real* kbstar, kdx::Real* w,
               kdx::Real* a, kdx::Real* b, kdx::Real* hva, kdx::Real* hvb, kdx::Real* hla, kdx::Real* hlb,
               kdx::Real* fw32, kdx::Real* fw33, kdx::Real* fw34, kdx::Real* fw35, kdx::Real* hwa,
               kdx::Real* hwb, kdx::Real* a38, kdx::Real* a39, kdx::Real* a40, kdx::Real* kval, kdx::Real* s1,
               kdx::Real* phv, kdx::Real* gamma, kdx::Real* phl, kdx::Real* dlnk, const kdx::Word* kdxeff,
               kdx::Real* a48, const kdx::Int* kfit, const kdx::Int* hfit, const kdx::Int* a51,
               const kdx::Int* a52, const kdx::Int* a53, const kdx::Int* local, kdx::Real* lngam,
               const kdx::Real* s7, const kdx::Int* entering, const kdx::Int* a58, const kdx::Int* a59,
               const kdx::Int* a60, const kdx::Int* a61, const kdx::Int* a62, const kdx::Real* a63,
               const kdx::Real* a64, kdx::Real* a65, kdx::Real* a66);
}

extern "C" {
// Molar enthalpy departure of a liquid from the ideal gas, h_L - sum z_i h_ig,i (J/kmol), at the
// temperature in word 1 of the record kdxc10 and pressure p, for the n listed components with
// composition x (16 arguments; y, the request words and the last four are not read).
void DU_RFENTH(const kdx::Int* n, const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level,
               const kdx::Int* ctrl, const kdx::Word* kdxc10, const kdx::Real* p, const kdx::Real* x,
               const kdx::Real* y, const kdx::Int* code, const kdx::Real* a11, kdx::Real* a12, kdx::Real* h,
               kdx::Real* a14, kdx::Real* a15, const kdx::Int* a16);

// Order of n components by decreasing key: order(1) is the position of the largest key; equal
// keys keep their positions' order. work (n words) is scratch.
void DU_CORDER(const kdx::Int* n, const kdx::Real* keys, kdx::Int* order, kdx::Int* work);

// Kinetic parameters of the column's reactive start (engine/du/kinpar.cpp): from the stage count,
// the numbers of vapour and liquid rate-controlled reactions and the per-stage hold-up kinds,
// values and residence times of the vapour and the liquid, six values: vapour kind, total vapour
// hold-up, mean vapour residence time, and the same for the liquid.
void DU_KINPAR(const kdx::Int* nstg, const kdx::Int* nrv, const kdx::Int* nrl, const kdx::Int* vkind,
               const kdx::Real* vhold, const kdx::Real* vtime, const kdx::Int* lkind, const kdx::Real* lhold,
               const kdx::Real* ltime, kdx::Real* values);
}

extern "C" {
// Completes a stage profile of n entries: every entry at or above `missing` takes the linear
// interpolation (option 1; any other option the value of the nearer set stage) between the
// nearest set stages above and below, or the value of the one set stage on its side at the ends.
// Set entries are left as they are; a profile without any set entry is left alone.
void DU_MFPROF(const kdx::Int* option, const kdx::Int* n, kdx::Real* t, const kdx::Real* missing);

// The same for a composition profile of nc components by n stages (component index fastest): a
// stage counts as set when its first entry is below `missing`; unset stages take the linear
// interpolation of the set compositions above and below, which keeps them summing to one.
void DU_RFPROF(const kdx::Int* nc, const kdx::Int* n, kdx::Real* x, const kdx::Real* missing);

// Free-water split of a liquid x into a first liquid x1 and the aqueous second liquid x2 with
// fractions beta1 + beta2 = 1; water is the component at position water of the list. A liquid
// that does not split is all first liquid, or all second when it is mostly water. Status 0, or 1
// when the split failed (beta1 = 1, x1 = x2 = x).
void DU_WSPLIT(const kdx::Int* nc, const kdx::Int* idx, const kdx::Real* T, const kdx::Real* P, const kdx::Real* x,
               const kdx::Int* water, const kdx::Real* tol, const kdx::Int* maxit, kdx::Real* x1, kdx::Real* x2,
               kdx::Real* beta1, kdx::Real* beta2, kdx::Int* status);
}

extern "C" {

// A stage map of n new stages onto n0 old ones from npair pairs (new stage, old stage) of
// stages that correspond, the two end stages always corresponding: map(j) is the old stage
// whose values new stage j takes, 0 when it takes none (a stretch that grew: only the new
// stage nearest each old one takes it). fail 1 when the pairs leave no usable map (a stage out
// of range, pairs out of order). The real and integer work arguments are not read.
void DU_PRFJDX(const kdx::Int* n, const kdx::Int* n0, const kdx::Int* npair, const kdx::Int* newst,
               const kdx::Int* oldst, kdx::Int* map, kdx::Real* w1, kdx::Real* w2, kdx::Int* fail, kdx::Int* work);
// A profile of one value a stage (DU_PRFADJ) or nc values a stage (DU_XYPADJ) moved along the
// map from n0 stages onto n; stages the map leaves out hold the real missing marker. A map whose
// first word is below 1 (marked -1) is first built from the end stages alone (DU_PRFJDX without
// pairs) and kept for the following calls. work: n0 (nc x n0) reals of scratch.
void DU_PRFADJ(const kdx::Int* n, const kdx::Int* n0, kdx::Int* map, kdx::Real* prof, kdx::Real* work);
void DU_XYPADJ(const kdx::Int* n, const kdx::Int* n0, const kdx::Int* nc, kdx::Int* map, kdx::Real* prof,
               kdx::Real* work);

// One column segment's sizing data, 62 arguments: segment number, its feed count; T, P, X, Y of
// the design stage (the stage of largest vapour load); the column dimension record (word 1 the
// component count); the component list; the design stage's property record; the property level;
// out the segment's block of the size results from its second word (words 2 to 30, below); the
// design stage's L and V; the option and key-component words; first and last stage F, E; T, P,
// X, Y of F; of E; the message level; the block ID; a real work array; X1, X2 of the design stage,
// of F, of E; the algorithm code; L1, L2 of the stage above the design stage; the free-water feed
// flag; UU_KDXC13; the top stage's free-water flows; the design stage less 1; the column's
// largest T and P; the segment's stage count; L(F), V(F), L(E), V(E); the feed-point count; T, P,
// X, Y, X1, X2 of E; the liquid-load flows L and V; the key component's transfer-unit sum; the
// design stage's second-liquid property record; two words not read. Flows in kmol/s. The tray
// diameter is Fair's flooding diameter at the sizing library's tray design values.
void DU_UDLSIZ(const kdx::Int* seg, const kdx::Int* nfeed, const kdx::Real* t, const kdx::Real* p,
               const kdx::Real* x, const kdx::Real* y, const kdx::Int* dims, const kdx::Int* idx, const kdx::Int* opt,
               const kdx::Int* plevel, kdx::Real* block, const kdx::Real* l, const kdx::Real* v,
               const kdx::Int* option, const kdx::Int* key, const kdx::Int* first, const kdx::Int* last,
               const kdx::Real* tf, const kdx::Real* pf, const kdx::Real* xf, const kdx::Real* yf, const kdx::Real* te,
               const kdx::Real* pe, const kdx::Real* xe, const kdx::Real* ye, const kdx::Int* level,
               const kdx::Word* blockid, kdx::Real* rwork, const kdx::Real* x1, const kdx::Real* x2,
               const kdx::Real* x1f, const kdx::Real* x2f, const kdx::Real* x1e, const kdx::Real* x2e,
               const kdx::Int* ialg, const kdx::Real* l1a, const kdx::Real* l2a, const kdx::Int* fwfeed,
               const kdx::Word* kdxc13, const kdx::Real* fw1, const kdx::Real* fw2, const kdx::Int* above,
               const kdx::Real* tmax, const kdx::Real* pmax, const kdx::Int* nseg, const kdx::Real* lf,
               const kdx::Real* vf, const kdx::Real* le, const kdx::Real* ve, const kdx::Int* npoints,
               const kdx::Real* te2, const kdx::Real* pe2, const kdx::Real* xe2, const kdx::Real* ye2,
               const kdx::Real* x1e2, const kdx::Real* x2e2, const kdx::Real* lload, const kdx::Real* vload,
               const kdx::Real* ntu, const kdx::Int* opt2, const kdx::Int* a61, const kdx::Int* a62);
}

extern "C" {
// The tray and packed sections' sizing and rating results appended to the size results after
// what the segments and the equipment wrote: one record of kdx::tpsize::WORDS words per section
// (below), tray sizing, tray rating, packing sizing, packing rating in that order, each kind's
// sections in their input order. Arguments, all by reference: a 0; LINTV, INTV, LREALV, REALV;
// the segment count; the position of the SIZE-DATA words in INTV (759); the size-results length
// and the sizing request record; the size results; the INTV words 459, 494, 588, 614 (the
// sections' number lists of packing sizing, packing rating, tray sizing, tray rating) and 526,
// 535, 660, 676 (their results); the condenser and reboiler flags (INTV 761, 762); NSTG; the
// stage temperatures and pressures; the feed count and the feed stages (twice); in the words
// used so far, out the words used with the records; the message level. Records that would pass
// the end of the size results are left out. Status: none.
void DU_TPSIZE(const kdx::Int* zero, const kdx::Int* lintv, const kdx::Int* intv, const kdx::Int* lrealv,
               const kdx::Real* realv, const kdx::Int* nseg, const kdx::Int* sizepos, const kdx::Int* lsizev,
               const kdx::Int* sizreq, kdx::Real* sizev, const kdx::Int* psnum, const kdx::Int* prnum,
               const kdx::Int* tsnum, const kdx::Int* trnum, const kdx::Int* psres, const kdx::Int* prres,
               const kdx::Int* tsres, const kdx::Int* trres, const kdx::Int* top, const kdx::Int* bottom,
               const kdx::Int* nstg, const kdx::Real* t, const kdx::Real* p, const kdx::Int* nmati,
               const kdx::Int* feeds, const kdx::Int* feeds2, kdx::Int* used, const kdx::Int* level);
}

// Words of a section's record of the tray and packing results in the size results.
namespace kdx::tpsize {
constexpr int KIND = 1;      // 1 tray sizing, 2 tray rating, 3 packing sizing, 4 packing rating
constexpr int SECTION = 2;   // the section's number
constexpr int FIRST = 3;     // its first and last stage
constexpr int LAST = 4;
constexpr int DIAMETER = 5;  // m
constexpr int FLOODING = 6;  // the largest fractional approach to flooding (a sized tray: missing)
constexpr int DP = 7;        // the section's pressure drop, N/m2 (a sized tray: missing)
constexpr int HEIGHT = 8;    // packed height, m (trays: missing)
constexpr int WORDS = 8;
}  // namespace kdx::tpsize

// Words of a segment's 30-word block of the size results (word 1 is the run driver's 0).
namespace kdx::udlsiz {
constexpr int LEAD = 1;         // the run driver's 0
constexpr int WORDS = 30;       // words of a block
constexpr int DESIGN = 2;       // design stage
constexpr int FIRST = 3;        // first and last stage, stage count
constexpr int LAST = 4;
constexpr int STAGES = 5;
constexpr int FEEDS = 6;        // feeds in the segment, feed points
constexpr int POINTS = 7;
constexpr int T = 8;            // design stage: K, Pa
constexpr int P = 9;
constexpr int L = 10;           // design vapour-load flows, kmol/s
constexpr int V = 11;
constexpr int RHOL = 12;        // kg/m3
constexpr int RHOV = 13;
constexpr int MWL = 14;
constexpr int MWV = 15;
constexpr int SIGMA = 16;       // N/m
constexpr int FLV = 17;         // flow parameter (L/V) sqrt(rhoV/rhoL), mass basis
constexpr int QR = 18;          // vapour load Qv sqrt(rhoV/(rhoL - rhoV)), m3/s
constexpr int CSB = 19;         // Fair's capacity factor, m/s
constexpr int UFLOOD = 20;      // flooding velocity on the net area, m/s
constexpr int DIAMETER = 21;    // tray diameter at the design approach to flooding, m
constexpr int NTU = 22;         // the key component's transfer-unit sum
constexpr int LF = 23;          // end flows L(F), V(F), L(E), V(E)
constexpr int VF = 24;
constexpr int LE = 25;
constexpr int VE = 26;
constexpr int TMAX = 27;        // the column's largest T and P
constexpr int PMAX = 28;
constexpr int LLOAD = 29;       // liquid-load flows
constexpr int VLOAD = 30;
}  // namespace kdx::udlsiz
