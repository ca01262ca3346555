// The model's shared records, exported under their own names, with the names of their words.
#pragma once
#include "core/record.h"

#define KDX_RECORD(name, n) extern "C" __attribute__((visibility("default"))) kdx::Record<n> name;
#include "src/records/records.def"
#undef KDX_RECORD

// VT_VTMODE: rate-based mode.
namespace kdx::vtmode {
constexpr int VTACTV = 1;     // rate-based model active
constexpr int VTCALC = 2;     // calculation mode of the block
constexpr int VTHYDR = 3;     // hydraulic sections are rated with the column
constexpr int PERTURB = 4;    // -1 while a Jacobian is formed: the evaluations keep nothing for the report
constexpr int RB_SIZING = 5;  // the rate-based sizing variant runs (the calculation pass tells the report)
constexpr int INLETS = 6;     // the material inlets are flashed and take part in the system
}  // namespace kdx::vtmode

namespace kdx::words {

// KDXR_RDREA1: run-path flags.
constexpr int LREACT = 1;   // reactions present
constexpr int LNEWTN = 2;   // simultaneous (Newton) path
constexpr int LNEW3P = 9;   // three-phase Newton system

// VT_VTMODE: its rate-based mode words, under the names most callers use.
using vtmode::VTACTV;
using vtmode::VTCALC;
using vtmode::VTHYDR;

// KDXR_RDQSTM: heat-stream counts.
constexpr int NQIN = 1;
constexpr int NQOUT = 2;

// KDXR_RDNSLD: component counts.
constexpr int NCTOT = 1;
constexpr int NSOLID = 2;
constexpr int NGROUP = 3;   // solid groups
constexpr int NGROUPD = 4;  // leading dimension of the group-total table (its last entry: all solids)

}  // namespace kdx::words

// VT_CORERR: counts, negatively, the replacements the transfer correlations make of infeasible
// intermediate values since the drivers last cleared words 1 to 24 (one word a kind of reset).
namespace kdx::corerr {
constexpr int AICHE_RHOV = 1;       // liquid AICHE-58: vapour density limited to 0.9 liquid
constexpr int AICHE_ALPHA_HI = 2;   // liquid AICHE-58: froth density reset to 0.99
constexpr int AICHE_ALPHA_LO = 3;   // liquid AICHE-58: froth density reset to 0.01
constexpr int HUGHMARK_TERM = 4;    // liquid HUGHMARK-71: bracket term reset to 4.4
constexpr int CHANL_RHOV = 5;       // liquid CHAN-FAIR-84: vapour density limited
constexpr int CHANL_ALPHA_HI = 6;   // liquid CHAN-FAIR-84: froth density reset to 0.99
constexpr int CHANL_ALPHA_LO = 7;   // liquid CHAN-FAIR-84: froth density reset to 0.01
constexpr int BRF92V_HOLDUP = 8;    // vapour BRF-92: holdup iteration not converged
constexpr int CHANV_FLOOD = 9;      // vapour CHAN-FAIR-84: flooding factor raised to 1030
constexpr int CHANV_ALPHA_HI = 10;  // vapour CHAN-FAIR-84: froth density reset to 0.99
constexpr int CHANV_ALPHA_LO = 11;  // vapour CHAN-FAIR-84: froth density reset to 0.01
constexpr int ZUID_KV = 12;         // vapour ZUIDERWEG-82: coefficient raised to its floor
constexpr int STI89_FRICTION = 14;  // hold-up STICHLMAIR89: friction factor reset to 10
constexpr int STI89_HOLDUP = 15;    // hold-up STICHLMAIR89: holdup reached the void fraction
constexpr int STI89_ITER = 16;      // hold-up STICHLMAIR89: pressure drop not converged
constexpr int BRF92H_ITER = 17;     // hold-up BRF-92: iteration not converged
constexpr int BRF92H_HOLDUP = 18;   // hold-up BRF-92: holdup reset to 0.75 void fraction
constexpr int BILLET_HOLDUP = 19;   // hold-up BILLET-93: holdup reset to 0.75 void fraction
constexpr int RASCHIG_HOLDUP = 20;  // hold-up RASCHIG: holdup reset
constexpr int BEN_ALPHA_HI = 21;    // hold-up BENNETT-83: froth density reset to 0.99
constexpr int BEN_ALPHA_LO = 22;    // hold-up BENNETT-83: froth density reset to 0.01
constexpr int STI78_FFACTOR = 23;   // hold-up STICHLMAIR78: F-factor reset to 0.9 maximum
constexpr int STI78_ALPHA = 24;     // hold-up STICHLMAIR78: froth density reset to 0.01
constexpr int NEG_DIFF = 25;        // residual and Jacobian: a negative diffusivity
constexpr int NEG_TCON = 26;        // residual and Jacobian: a negative thermal conductivity
// A correlation call that could not give a result (unknown code, degenerate geometry or
// properties, too many derivative directions): its outputs are NaN, so no solve converges on it.
constexpr int FAILED = 27;
// A tray transfer-unit bracket that a large F-factor drove to or below zero (AICHE-58 vapour,
// codes 91 and 92), raised to a tenth of its load-independent part: a coefficient stays positive.
constexpr int TU_FLOOR = 28;
}  // namespace kdx::corerr

// VTF_VTFWRK: offsets of the rate-based solver's work arrays, in the block's real (R) or
// integer (I) work area.
namespace kdx::vtfwrk {
constexpr int SCRATCH = 15;  // R: the first free real word, the top of the services' scratch
constexpr int LCOMP = 16;    // I: liquid-phase component identities (then 17 their list positions)
constexpr int VCOMP = 18;    // I: vapour-phase component identities (then 19 their list positions)
constexpr int LMAP = 20;     // I: each component's position in the liquid list (0 absent)
constexpr int VMAP = 21;     // I: the same for the vapour list
constexpr int EQSTART = 22;  // I: first equation row of every position (NSEG + 1 entries)
constexpr int IFREE = 23;    // I: the first integer word after the row starts
}  // namespace kdx::vtfwrk

// VT_USRARG: words 1 to 4 the dynamic-link slots of the user routines by kind (mass transfer,
// heat transfer, interfacial area, holdup); then per kind, in that order, four words from
// word 5: the number of integer parameters, the position of the first in INTV, the number of
// real parameters, the position of the first in REALV.
namespace kdx::usrarg {
constexpr int SLOT = 1;     // + kind (0 mass transfer, 1 heat transfer, 2 area, 3 holdup)
constexpr int GROUP = 5;    // + 4 kind: the kind's four parameter words
constexpr int NINT = 0, IPOS = 1, NREAL = 2, RPOS = 3;  // within a group
}  // namespace kdx::usrarg

// Records of the inside-out inner loop.
namespace kdx::kdxrc4 {  // KDXR_KDXRC4: column specifications of the end balances
constexpr int RDV = 1;  // vapour fraction of the distillate
constexpr int RR = 2;   // reflux ratio
constexpr int BR = 3;   // boilup ratio
constexpr int L1 = 4;   // reflux
constexpr int VN = 5;   // boilup
constexpr int D = 6;    // distillate
constexpr int B = 7;    // bottoms
constexpr int Q1 = 8;   // condenser duty
constexpr int QN = 9;   // reboiler duty
constexpr int DF = 11;  // distillate over total feed
constexpr int BF = 12;  // bottoms over total feed
}  // namespace kdx::kdxrc4

namespace kdx::kdxrc5 {  // KDXR_KDXRC5: column totals and floors
constexpr int TSUB = 1;    // subcooled reflux temperature given
constexpr int DTSUB = 2;   // degrees of subcooling given
constexpr int FH = 3;      // feed leaving as distillate and bottoms
constexpr int FTOT = 4;    // total feed
constexpr int HTOT = 5;    // feed enthalpy plus the duties of stages 2 to NSTG-1
constexpr int LFLOOR = 6;  // liquid flow floor
constexpr int VFLOOR = 7;  // vapour flow floor
constexpr int THETA = 8;   // homotopy parameter of the continuation
constexpr int LSTEPLO = 10;  // limits of the step-bounded liquid bounds
constexpr int LSTEPUP = 11;
constexpr int TCOND = 16;    // total condenser duty of the open system
}  // namespace kdx::kdxrc5

namespace kdx::kdxrc6 {  // KDXR_KDXRC6: state of the component balance between calls
constexpr int SB = 1;       // base stripping factor
constexpr int MEANLNS = 2;  // mean ln S of the energy balance
constexpr int TOPSHARE = 3;  // top share of the split component
constexpr int BOTSHARE = 4;  // bottom share of the split component
constexpr int SBSAVE = 5;   // SB at the end of the last call
constexpr int SBMIN = 7;
constexpr int SBMAX = 8;
constexpr int LNSBRANGE = 9;  // ln(SBMAX/SBMIN)
constexpr int BFCON = 10;   // SB solver model coefficients
constexpr int CFCON = 11;
constexpr int S1MIN = 14;   // range of S(1)
constexpr int S1MAX = 15;
constexpr int LNS1RANGE = 16;
constexpr int BS1 = 17;     // S(1) solver model coefficients
constexpr int CS1 = 18;
constexpr int DSBDS1 = 19;  // d ln SB / d ln S(1)
constexpr int WBTOT = 20;   // target total of the lower-half products
}  // namespace kdx::kdxrc6

namespace kdx::kdxc14 {  // KDXR_KDXC14: flow bounds of the end balances
// Lower bound of quantity k is word k, its upper bound word k + UP, its reference word k + REF.
constexpr int D = 1, B = 2, V2 = 3, L1 = 4, VN = 5, LNM1 = 6;
constexpr int UP = 6;
constexpr int FACTOR = 13;  // bound factor of the first inside-loop pass
constexpr int REF = 13;
}  // namespace kdx::kdxc14

// KDXR_WUDL03: data-store offsets of the inside-out drivers' work arrays. The two-phase and the
// three-phase drivers share the record; where they keep different arrays at one offset, both
// names stand here, the two-phase one first.
namespace kdx::wudl03 {
constexpr int HLA = 2, HLB = 3;   // liquid enthalpy lines of the stages
constexpr int HVA = 4, HVB = 5;   // vapour enthalpy lines
constexpr int A = 6, B = 7;       // base-K lines
constexpr int KB = 8;             // base K of the stages
constexpr int LNS = 9, LE = 9;    // ln S of the stages | liquid flows of the narrow-boiling balance
constexpr int SREL = 10, SLO = 10;   // relative stripping factors | lower bounds of the inner variables
constexpr int LNSREL = 11, SHI = 11; // their logarithms | upper bounds of the inner variables
constexpr int CHANGE = 12;
constexpr int WEIGHT = 13;        // NC x stages
constexpr int SETTLED = 14;       // integer, one a stage
constexpr int LC = 15, VC = 16;   // liquid and vapour component flows (three-phase)
constexpr int ALPHA = 17;         // relative volatilities, NC x stages
constexpr int CGAM = 18, DGAM = 19, ALPHAG = 20;  // NC x stages
constexpr int XO = 22, XOOLD = 23;  // outer variables, new and previous
constexpr int DO = 24, DOOLD = 25;
constexpr int XI = 26;            // inner variables
constexpr int CI = 27, X2 = 27;   // their step | a work vector of the Newton solve
constexpr int FI = 28;            // residuals of the inner variables
constexpr int FIOLD = 29;         // previous residuals
constexpr int JAC = 30;           // Jacobian of the inner variables, or its Broyden estimate
constexpr int OBROY = 72;         // three-phase
constexpr int XGAM = 82;          // NC x stages
constexpr int GINV = 83;          // integer, NC x stages
constexpr int EQN = 84;           // equation kind of each stage (integer, three-phase)
constexpr int XPCODE = 85;        // kind of each inner variable (integer, three-phase)
constexpr int LMIN = 86, LSPEC = 86;  // liquid flow floors | liquid specification flags (integer)
constexpr int VMIN = 87, VSPEC = 87;  // vapour flow floors | vapour specification flags (integer)
constexpr int LMAX = 89;          // liquid flow ceilings
// The three-phase inside-out driver's arrays at offsets the two-phase drivers use otherwise.
constexpr int PL1 = 9, PL2 = 10;        // fractions of the first and second liquid passed on
constexpr int SREL3 = 12;               // relative stripping factors
constexpr int ALPHAE = 16;              // effective volatilities of the two-liquid mix
constexpr int CL1 = 46, CL2 = 47;       // liquid enthalpy departure intercepts (first, second)
constexpr int DL1 = 48, DL2 = 49;       // and slopes
constexpr int BETA1 = 50, BETA2 = 51;   // fractions of each stage's liquid in each liquid
constexpr int PV = 52, S3 = 53;         // vapour pass-up fractions, stripping factors
constexpr int ALPHA1 = 54, ALPHA2 = 55; // volatilities in the first and second liquid
constexpr int KW1 = 59, KW2 = 60;       // base-K weights of the two liquids
constexpr int LP = 61, VP = 62;         // liquid and vapour flows passed on
constexpr int MATV = 74;                // values of the energy balance's sparse matrix
constexpr int DTDIFF = 75, DTOPT = 76;  // decanter temperature difference and option
constexpr int RVL = 77;                 // held vapour-to-liquid ratio of each stage
constexpr int NPHASE = 78, KIND = 79;   // phase code of each slot, kind of each fraction entry
constexpr int CLL = 80, OWNSPL = 81;    // liquid-liquid split coefficients, decanters solved apart
constexpr int LLOW = 84, VLOW = 85;     // flow floors as the last energy balance found them
}  // namespace kdx::wudl03

namespace kdx::kdxrc8 {  // KDXR_KDXRC8: options of the column set-up
constexpr int TCOMP = 1;    // temperature of the composite feed's flash, where the profile starts
constexpr int NEWCOL = 2;   // fresh start of the inside loop
constexpr int NOCONT = 3;   // no continuation of the component balance
constexpr int ZEROB = 4;    // a zero bottoms rate or ratio: the bottom stage draws no liquid
constexpr int TGIVEN = 5;   // temperature estimates given
constexpr int LGIVEN = 6;   // liquid flow estimates given
constexpr int XYGIVEN = 7;  // liquid and vapour composition estimates given
constexpr int IGBASE = 9;   // enthalpies relative to the ideal gas
constexpr int SIZING = 10;  // sections are sized or rated in this run
constexpr int NQRUN = 11;   // a case of the number-of-stages and feed-location curve is running
constexpr int SUBST = 12;   // the local liquid model by substitution, not by continuation
constexpr int LOGSTEP = 13;  // with it, the inside loop steps ln S(j)/SB as STANDARD's does
}  // namespace kdx::kdxrc8

