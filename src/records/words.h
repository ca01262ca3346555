// More named words of the model's records (the most read ones stand beside the records in
// src/records/records.h): design-specification counts, error words, the column's section positions.
#pragma once

namespace kdx::kdxc32 {   // KDXR_KDXC32: design-specification counts
constexpr int NVARY = 6;  // manipulated variables
constexpr int NSPEC = 7;  // design specifications
}  // namespace kdx::kdxc32

namespace kdx::rdrea1 {     // KDXR_RDREA1, beside the run-path flags of kdx::words
constexpr int VAPVOL = 3;  // reaction bases need the vapour molar volumes
constexpr int LIQVOL = 4;  // and the liquid molar volumes
}  // namespace kdx::rdrea1

namespace kdx::rdrea6 {          // KDXR_RDREA6: the Newton solves' control words
constexpr int START = 1;         // set at a Newton driver's entry (0 two-phase, -1 three-phase)
constexpr int XFORM = 2;         // transform of the component flows: 0 plain, 1 square root, 2 logarithm
constexpr int KTOP = 3;          // distillate phase: 0 liquid, 1 vapour, otherwise both (partial condenser)
constexpr int NCVAP = 4;         // component-flow unknowns of a stage's vapour
constexpr int NCLIQ = 5;         // component-flow unknowns of a stage's (first) liquid
constexpr int EXIT = 6;          // solver's exit state: 1 solve again at once, 2 stopped early
constexpr int SPLINED = 7;       // a profile was smoothed: the next solve takes untransformed flows
constexpr int TINY = 8;          // a fraction below 1e-28 was met: line search before the dogleg
constexpr int SIMULT_WAIT = 9;   // the first step of simultaneous specifications is pending
constexpr int FINAL = 10;        // the final tight solve runs
constexpr int TERMINAL = 11;     // iteration lines go to the terminal
constexpr int SINGULAR = 12;     // consecutive numerically singular endings of the solver
constexpr int NQ_PASS = 13;      // the NQ-curve pass runs the driver
}  // namespace kdx::rdrea6

namespace kdx::rdrea8 {           // KDXR_RDREA8: what the Newton system holds
constexpr int NNZ = 1;            // Jacobian values the Jacobian service produced
constexpr int RIGOROUS = 2;       // rigorous properties (algorithm code 6)
constexpr int SIMULT = 3;         // the design-specification equations are in the system
constexpr int FEED_VARY = 4;      // feed flow factors are unknowns
constexpr int EFF_VARY = 5;       // stage efficiencies are unknowns
constexpr int FEED_FLASH = 6;     // inlet flashes are in the system
constexpr int PROPSET = 7;        // derivatives from property sets, not by differences
constexpr int FRACTIONS = 8;      // streams carry mole fractions (NC + 5 words) rather than flows
constexpr int BASIS_VARY = 9;     // variables carry basis codes
constexpr int KEEP_PHASES = 10;   // phases that reappear are seeded from the kept profiles
constexpr int DROP_RR = 11;       // the reflux-ratio specification is dropped
constexpr int DROP_BR = 12;       // the boil-up-ratio specification is dropped
constexpr int FEED_TOTALS = 13;   // the stage feed totals are formed
constexpr int EOFORM = 14;        // the block's equation-oriented formulation code
constexpr int RDV_FREE = 15;      // two given decanter fractions leave the vapour distillate free
}  // namespace kdx::rdrea8

namespace kdx::rdrfrm {  // KDXR_RDRFRM: the stage unknowns' form
constexpr int KFORM = 1; // formulation code: 2 or more adds a total-flow unknown to each flow group
constexpr int NB1 = 2;   // size of a stage's (first) liquid block
constexpr int NBV = 3;   // size of its vapour block
constexpr int NB2 = 4;   // size of its second-liquid block
}  // namespace kdx::rdrfrm

namespace kdx::rdpvar {     // KDXR_RDPVAR
constexpr int PDERIV = 6;  // pressure derivatives wanted
}  // namespace kdx::rdpvar

namespace kdx::dl3err {   // KDXR_DL3ERR
constexpr int FLASH = 1;  // 1 after a flash with a problem; the run driver turns it into a status
constexpr int SALT = 2;   // the salt-check option; -1 once salts were found
}  // namespace kdx::dl3err

// KDXR_RDINDX: positions of the column's INTV and REALV sections.
namespace kdx::rdindx {
// The design specifications, one entry each: INTV type code, REALV target value, scale and
// weight, INTV phase and basis.
constexpr int SPEC_TYPE = 1, SPEC_VALUE = 2, SPEC_SCALE = 3, SPEC_WEIGHT = 4, SPEC_PHASE = 5, SPEC_BASIS = 6;
constexpr int COMPS = 7;     // INTV: component ids of the column list
constexpr int T = 8;         // REALV: stage temperatures
constexpr int P = 9;         // stage pressures
constexpr int L = 10;        // liquid flows leaving the stages downward
constexpr int V = 11;        // vapour flows leaving the stages upward
constexpr int Q = 12;        // stage heat duties
constexpr int X = 13;        // liquid compositions
constexpr int X1 = 14;       // first-liquid compositions
constexpr int X2 = 15;       // second-liquid compositions
constexpr int Y = 16;        // vapour compositions
constexpr int L1 = 17;       // first-liquid flows
constexpr int L2 = 18;       // second-liquid flows
constexpr int SPEC_PHASE2 = 19;  // INTV: the design specifications' second phase entries
constexpr int PROPREC = 20;  // INTV: the stages' property records, six words each
// The utility exchangers, one entry each: INTV component, REALV pressure and inlet temperature,
// INTV phase, REALV UA and heat capacity.
constexpr int UTIL_COMP = 21, UTIL_PRES = 22, UTIL_TIN = 23, UTIL_PHASE = 24, UTIL_UA = 25, UTIL_CP = 26;
constexpr int GENERATION = 27;  // REALV: generation by reaction, a row per item
// The manipulated variables, one entry each: INTV type code, first stage of an efficiency
// variable and stream number; REALV lower and upper bounds, value and step.
constexpr int VARY_TYPE = 29, VARY_STAGE1 = 30, VARY_STREAM = 32;
constexpr int VARY_LOWER = 62, VARY_UPPER = 63, VARY_VALUE = 64, VARY_STEP = 34;
constexpr int SPEC_CALC = 33;  // REALV: the design specifications' calculated values
constexpr int XA = 65;       // alternate top-stage liquid composition
constexpr int TV = 91;       // vapour temperatures
constexpr int TLT = 107;     // temperatures of the liquid to the stages
}  // namespace kdx::rdindx

// VT_COLSEC: the rate-based column-section table. Words 1-3 are counts; every other word is the
// data-store offset of an array, entry s at offset + s - 1 (per section record, or per group for
// the G* words). *_POS words hold REALV positions of the input value (0: none); *_VAR words the
// variable positions in the rate-based equation system, filled by the problem structure.
namespace kdx::colsec {
constexpr int HANDLE = 1, NSEC = 2, NGRP = 3;
constexpr int GROUP = 4, MODE = 5, TYPE = 6, KNUM = 7, LFILM = 8, VFILM = 9, LPTS = 10, VPTS = 11, FLOW = 12;
constexpr int DESIGN = 13, FIRST = 14, LAST = 15, DIAM = 16, DIAM_POS = 17, SECDIAM = 18;
constexpr int AREAF = 19, AREAF_POS = 20, AREAF_VAR = 21, LHLDF = 22, LHLDF_POS = 23, LHLDF_VAR = 24;
constexpr int VHLDF = 25, VHLDF_POS = 26, VHLDF_VAR = 27, BFLOOD = 28, SPARE = 29;
constexpr int HTFAC = 30, HTFAC_POS = 31, HTFAC_VAR = 32, HETP_VAR = 33, HETP_POS = 34;
constexpr int GDIAM = 35, GDIAM_VAR = 36, GBFLOOD = 37, GBFLOOD_VAR = 38, GDESIGN = 39, GFIRST = 40, GLAST = 41;
constexpr int HETP = 42, KLFAC = 43, KLFAC_POS = 44, KLFAC_VAR = 45, KVFAC = 46, KVFAC_POS = 47, KVFAC_VAR = 48;
constexpr int AREAF2 = 49, AREAF2_POS = 50, AREAF2_VAR = 51;
constexpr int LDISC_POS = 52, VDISC_POS = 53;  // REALV positions of the films' listed points (0: none)
// Section modes and types.
constexpr int HYDRAULIC = 1, RATE_BASED = 2, BOTH = 3;
constexpr int PACKED = 2, TRAY_KIND5 = 3, TRAY = 4;
}  // namespace kdx::colsec

// VTF_VTPRNT: the rate-based profiles kept for the report. Words 1-7 switch a profile block on
// (above 0); 8-10 and 13 are lengths of stores; the rest, the state a later pass reads back.
namespace kdx::vtprnt {
constexpr int XTO = 1;          // liquid interface compositions
constexpr int XAVG = 2;         // liquid film averages
constexpr int YTO = 3;          // vapour interface compositions
constexpr int YAVG = 4;         // vapour film averages
constexpr int PDROP = 5;        // stage pressure drops
constexpr int LFLUX = 6;        // liquid-side fluxes
constexpr int VFLUX = 7;        // vapour-side fluxes
constexpr int FILM_POINTS = 8;  // length of the film-point store
constexpr int RX_STORE = 9;     // length of the reaction-rate store
constexpr int FILM_RX = 10;     // length of the film-reaction store
constexpr int LFILM_RX = 11;    // reactions in the liquid films (positive: their fractions keep a floor)
constexpr int VFILM_RX = 12;    // and in the vapour films
constexpr int ELEC = 13;        // length of the electrolyte store
constexpr int HYD_POS = 14;     // positions with a hydraulic section
constexpr int HSTEPS_LAST = 15; // homotopy steps of the last completed solve
constexpr int REUSE = 16;       // 2: the stored rate-based profiles can start the next solve
}  // namespace kdx::vtprnt

namespace kdx::vtgpar {  // VT_VTGPAR: parameters of the rate-based solve
constexpr int FILM_POS = 1;      // film position of the average compositions and temperatures (0 interface, 1 bulk)
constexpr int RXN_POS = 2;       // film position where rate-controlled film reactions are evaluated
constexpr int WEIGHT_ADD = 4;    // weight addend of the film-average weighting
constexpr int TOL = 6;           // convergence tolerance
constexpr int LAMBDA0 = 7;       // the homotopy's first step
constexpr int LAMBDA = 8;        // the homotopy parameter of the current step (1: the column itself)
constexpr int EQN_SCALE = 9;     // equation scaling when above 0
constexpr int RATIO_FLOOR = 12;  // the ratio floor of the logarithmic film profile
constexpr int AVG_RAMP = 16;     // the averaging ramp over the stages (its magnitude times NSTG)
constexpr int MAXIT = 17;        // iteration limit of a Newton loop
constexpr int STRATEGY = 19;     // step strategy handed to the solver
constexpr int NHOMOTOPY = 20;    // homotopy steps (50 or more: the continuation path)
constexpr int HSTEPS = 21;       // homotopy steps taken (0: the first one)
constexpr int XTRANS = 22;       // variable form of the liquid compositions
constexpr int YTRANS = 23;       // variable form of the vapour compositions
constexpr int TRACE = 24;        // trace level
constexpr int PRINT = 25;        // print level
constexpr int EQ_START = 26;     // 1: the solve starts from the equilibrium solution
constexpr int RESTART = 27;      // 2: the stored rate-based profiles are reused
constexpr int JACOBIAN = 28;     // 2 or 3: the Jacobian by differences
constexpr int LOGMEAN = 31;      // logarithmic means: 1 at the reaction point, 2 for the averages as well
constexpr int ANALYTIC_L = 32;   // analytic derivatives of the liquid properties
constexpr int ANALYTIC_V = 33;   // and of the vapour properties
constexpr int HEAT_FLUX = 34;    // the films carry a heat flux of their own
constexpr int AMOUNTS = 35;      // composition derivatives with respect to amounts, not fractions
constexpr int END_ZONE = 36;     // the end-zone rule of the film averages
}  // namespace kdx::vtgpar
