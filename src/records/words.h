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

// KDXR_RDWORK: data-store offsets of the column's arrays, entry k of an array at offset + k - 1.
// Words 53 and 99 locate one array (the Newton and three-phase paths read it by 53, the two-phase
// inside-out paths by 99), and word 58 the array of KDXR_WUDL03's WEIGHT.
namespace kdx::rdwork {
constexpr int FTOT = 1;        // real, per stage: total feed flow
constexpr int HFEED = 2;       // real, per stage: enthalpy flow of its feeds
constexpr int FEED_COMP = 3;   // real, NCTOT per fed stage: its feeds' component flows
constexpr int FEEDF = 4;       // real, per feed: total flow
constexpr int ZFEED = 5;       // real, NCTOT per feed: mole fractions
constexpr int NOFEED = 6;      // integer, per stage: set when it receives no feed
constexpr int TREF = 7;        // real, per stage: working temperatures, the simple models' reference
// Real, per stage: molar volumes of the vapour, the first and the second liquid.
constexpr int VV = 8, VL1 = 9, VL2 = 10;
constexpr int ALPHAL = 11;     // real, NC per stage: the liquid-liquid K form's factors
// Real, NC per stage: local activity-model coefficients of the first and the second liquid.
constexpr int CGAM1 = 12, DGAM1 = 13, EGAM1 = 14, CGAM2 = 15, DGAM2 = 16, EGAM2 = 17;
// Real, NC per stage: K-values of vapour over liquid 1 and 2, and of liquid 2 over liquid 1.
constexpr int K1 = 18, K2 = 19, KLL = 20;
constexpr int DECANTER = 21;   // integer, per decanter: its code
constexpr int WDEP = 22;       // real, per component: weight of the enthalpy departure
// Real, per stage: molar enthalpies of the first liquid, the second liquid and the vapour.
constexpr int HL1 = 23, HL2 = 24, HV = 25;
// Per stage, side draws of the first and the second liquid: basis code (integer) and flow.
constexpr int SD1_BASIS = 26, SD1_FLOW = 27, SD2_BASIS = 28, SD2_FLOW = 29;
// Inflow lists of liquid 1, liquid 2 and the vapour (integer): start of each stage's entries
// (NSTG + 1), the source stage and the source's draw entry of each.
constexpr int IN1_START = 30, IN1_FROM = 31, IN1_ENTRY = 32;
constexpr int IN2_START = 33, IN2_FROM = 34, IN2_ENTRY = 35;
constexpr int INV_START = 36, INV_FROM = 37, INV_ENTRY = 38;
// Draw lists of liquid 1, liquid 2 and the vapour: start of each stage's entries and the stage
// each draw goes to (integer), the draw fractions and the given fractions (real).
constexpr int OUT1_START = 39, OUT1_TO = 40, OUT1_FRAC = 41, OUT1_GIVEN = 42;
constexpr int OUT2_START = 43, OUT2_TO = 44, OUT2_FRAC = 45, OUT2_GIVEN = 46;
constexpr int OUTV_START = 47, OUTV_TO = 48, OUTV_FRAC = 49, OUTV_GIVEN = 50;
constexpr int W1 = 51, W2 = 52;  // real, per draw entry: decanter return weights (liquid 1, 2)
// Real, NC per stage: component efficiencies of vapour with liquid 1 and liquid 2.
constexpr int E1 = 53, E2 = 54;
// Integer, per component: its number among the liquid-side and the vapour-side components.
constexpr int LIQ_NUM = 55, VAP_NUM = 56;
// Integer, per reaction of a reacting stage: off, active, active with a participant nearly absent.
constexpr int RX_STATUS = 57;
constexpr int WKB1 = 58, WKB2 = 59;  // real, NC per stage: base-K weights of the two liquids
constexpr int SOLVER_WORK = 60;      // real: the sparse solver's work area
constexpr int VARY_LOC = 61;         // integer, per manipulated variable: its stage or stream
constexpr int VARY_COMPS = 62;       // integer, NC per manipulated variable: its component list
constexpr int VARY_MAXSTEP = 65;     // real, per manipulated variable: largest step
// The design specifications' tables: stage, components, products, base, property (integer) and
// the scaled error (real).
constexpr int DSSTAG = 66, DSCOMP = 67, DSPROD = 68, DSBREF = 69, DSPROP = 70, DSFVAL = 71;
constexpr int SPEC_SCALE = 72;  // real, per design specification: change scale
constexpr int QIN = 73;         // real, per inlet heat stream: duty
constexpr int PA_POS = 74;      // integer, per pumparound: first position of its unknowns
constexpr int PA_VALUES = 75;   // real, a record per pumparound: flow, duty, vapour fraction, ...
constexpr int LLTEST = 76;      // integer, per stage: tested for two liquid phases
// Per product: component flows (NCTOT), flow, stage, kind (integer), molar enthalpy, pressure,
// identifier words (two, integer) and mole fractions (NCTOT).
constexpr int PROD_COMP = 77, PROD_FLOW = 78, PROD_STAGE = 79, PROD_KIND = 80;
constexpr int PROD_H = 81, PROD_P = 82, PROD_IDS = 84, PROD_Z = 100;
constexpr int INLET_IDS = 83;   // integer, two per inlet: identifier words
constexpr int COMP_IDS = 85;    // integer, two per component: identifier words
constexpr int RL = 86;          // real, per stage: liquid withdrawal factor (L + WL) / L
constexpr int LFDSPL = 87;      // integer, per feed: split by its own flash
constexpr int FEED_H = 88, FEED_P = 89;  // real, per feed: molar enthalpy, pressure
// Integer: identifier words of the efficiency variables, two per component and stage for the
// vapour-liquid efficiencies, one for the vapour efficiencies.
constexpr int EFF12_IDS = 90, EFF3_IDS = 97;
constexpr int FCOMP = 91;       // real, per component: composite feed flow
constexpr int QOUT = 92;        // real, per outlet heat stream: duty
constexpr int QIN_STAGE = 93, QOUT_STAGE = 94;  // integer, per heat stream: its stage or node
constexpr int HEAT_BAL = 95;    // integer, per stage: a heat stream's balance row replaces the duty
constexpr int DUTY_GIVEN = 96;  // integer, per stage: its duty is given
constexpr int EFF = 99;         // real, NC per stage: component efficiencies (word 53's array)
constexpr int FEED_FB = 101;    // real, per feed: the flow the feed distribution reads
}  // namespace kdx::rdwork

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

// VT_VTIDX1: where the rate-based arrays lie. A position addresses REALV (INTV where marked) from
// that word on; stage arrays hold NSTG values from the top, stage x comp ones NSTG blocks of NC.
namespace kdx::vtidx1 {
constexpr int TL = 1;       // liquid (bulk) temperature, shared with the equilibrium profiles
constexpr int TV = 2;       // vapour (bulk) temperature
constexpr int TI = 3;       // interface temperature
constexpr int AREA = 4;     // interfacial area
constexpr int LFLOW = 5;    // liquid flow, shared with the equilibrium profiles
constexpr int VFLOW = 6;    // vapour flow, shared with the equilibrium profiles
constexpr int QI = 7;       // interfacial heat-transfer rate
constexpr int KL_PRE = 8;   // liquid mass-transfer pre-factor: k = pre x D^exp
constexpr int KL_EXP = 9;   // and the exponent of the liquid diffusivity
constexpr int KV_PRE = 10;  // vapour mass-transfer pre-factor
constexpr int KV_EXP = 11;  // and the exponent of the vapour diffusivity
constexpr int HL_PRE = 12;  // liquid heat-transfer pre-factor: h a = pre x CAP_L^e1 x BASE_L^e2 x AREA_FACTOR
constexpr int HL_EXP1 = 13, HL_EXP2 = 14;  // its two exponents
constexpr int HV_PRE = 15;                 // vapour heat-transfer pre-factor, formed alike on the vapour bases
constexpr int HV_EXP1 = 16, HV_EXP2 = 17;  // its two exponents
constexpr int XINTF = 18;                  // stage x comp: interface liquid mole fractions
constexpr int YINTF = 19;                  // stage x comp: interface vapour mole fractions
constexpr int X = 20;                      // stage x comp: liquid mole fractions, shared with the equilibrium profiles
constexpr int Y = 21;                      // stage x comp: vapour mole fractions, shared alike
constexpr int XAVG = 22;                   // stage x comp: liquid average composition (the diffusivities' state)
constexpr int YAVG = 23;                   // stage x comp: vapour average composition
constexpr int XTO = 24;                    // stage x comp: liquid composition of the flow model's XTO block
constexpr int YTO = 25;                    // stage x comp: vapour composition of the YTO block
constexpr int FLUX = 26;                   // stage x comp: interface mass-transfer rates
constexpr int FLUXLB = 27;                 // stage x comp: liquid-bulk mass-transfer rates
constexpr int FLUXVB = 28;                 // stage x comp: vapour-bulk mass-transfer rates
constexpr int XTO_TEMP = 29, YTO_TEMP = 30;  // temperatures of the XTO and YTO blocks
constexpr int HOLD_L = 31;                   // liquid holdup of kinetic reactions
constexpr int HOLD_V = 32;                   // vapour holdup
constexpr int HOLD_LF = 33;                  // liquid film holdup
constexpr int HOLD_VF = 34;                  // vapour film holdup
constexpr int HOLD_L_BASIS = 35;             // INTV stage list: basis code of the liquid holdups
constexpr int HOLD_V_BASIS = 36;             // INTV stage list: basis code of the vapour holdups
constexpr int RB_STAGE = 37;                 // INTV position list: the position is a rate-based stage
constexpr int LIQ_ON = 38;                   // INTV position list: liquid present
constexpr int LIQ_SPECIAL = 39;              // INTV position list: the liquid flag of a special position (38 cleared)
constexpr int VAP_ON = 40;                   // INTV position list: vapour present
constexpr int VAP_SPECIAL = 41;              // INTV position list: the vapour flag of a special position (40 cleared)
constexpr int LFILM_MODEL = 42;              // INTV position list: liquid film model code
constexpr int VFILM_MODEL = 43;              // INTV position list: vapour film model code
constexpr int LFILM_POINTS = 44;             // INTV position list: liquid film point count
constexpr int VFILM_POINTS = 45;             // INTV position list: vapour film point count
constexpr int HYD_DROP = 46;                 // the stage pressure drop the rate-based hydraulics give
constexpr int HYD_FLOOD = 47;                // and the stage's fractional approach to flooding
constexpr int REF_COMP = 48;                 // INTV stage list: reference component of each rate-based stage
constexpr int HYD_SECTION = 49;              // integer work offset: the hydraulic section covering each position
constexpr int RB_SECTION = 50;               // integer work offset: the rate-based section covering each position
constexpr int XTO_FLOW = 51, YTO_FLOW = 52;  // flows of the XTO and YTO blocks
constexpr int LFLOW_AVG = 53;                // liquid flow of the liquid averaging block
constexpr int VFLOW_AVG = 54;                // vapour flow of the vapour averaging block
constexpr int TL_AVG = 55;                   // liquid average temperature (the liquid diffusivities' state)
constexpr int TV_AVG = 56;                   // vapour average temperature
constexpr int P_AVG = 57;                    // average pressure of the flow model
constexpr int RETAINED = 58;                 // INTV position p0 of the nine pointer words (word k at p0 + k)
constexpr int RXN_ENTRIES = 59;              // data-store offset: reaction entries
constexpr int FILM_RXN = 60;                 // data-store offset: film reaction entries
constexpr int FILM_TEMP = 61;                // data-store offset: temperatures of the extra film points
constexpr int FILM_X = 62;          // data-store offset: mole fractions of the extra film points (x components)
constexpr int FILM_FLUX = 63;       // data-store offset: and their transfer rates
constexpr int FILM_POTENTIAL = 64;  // data-store offset: electric potential at the electrolyte film points
constexpr int DRAW_L = 65;                       // data-store offset: retained split fractions of the liquid draws
constexpr int DRAW_L2 = 66;                      // of the second-liquid draws (three-phase columns)
constexpr int DRAW_V = 67;                       // of the vapour draws
constexpr int RXN_L = 68;                        // stage x comp: liquid component production by reaction
constexpr int RXN_V = 69;                        // stage x comp: vapour component production by reaction
constexpr int VOL_L = 70;                        // liquid molar volume
constexpr int VOL_V = 71;                        // vapour molar volume
// Integer work offsets of the block index: per position, the first unknown (0-based) of its
// reaction extents, of its interface, of its film, after its film groups, and its temperature.
constexpr int POS_RXN = 72, POS_INTF = 73, POS_FILM = 74, POS_TAIL = 75, POS_TEMP = 76;
// The stage's section factors, kept for the report: the interfacial-area factor (the common
// factor of both heat-transfer products), the liquid and vapour hold-up factors, the
// heat-transfer factor.
constexpr int AREA_FACTOR = 77, HOLDL_FACTOR = 78, HOLDV_FACTOR = 79, HEAT_FACTOR = 85;
constexpr int KVL = 80;                          // stage x comp: K-values at the interface
constexpr int STATE = 82;                        // INTV position of the 18-word state section kept between runs
constexpr int SOLVER_SAVE = 83;                  // position of the three saved solver words
constexpr int SCALING_SAVE = 84;                 // position of the 16 saved scaling words
constexpr int CAP_L = 86, CAP_V = 87;            // the heat-transfer bases: the liquid- and vapour-side mass-transfer
constexpr int BASE_L = 88, BASE_V = 89;          // capacities, and the second liquid and vapour bases
}  // namespace kdx::vtidx1

// VT_VTIDXR: offsets of the rate-based result arrays in the real work area (integer work area where
// marked); words 36-43 hold the report's options and counts instead.
namespace kdx::vtidxr {
constexpr int TBUBBLE = 1, TDEW = 2;             // bubble and dew points of the stage liquid and vapour
constexpr int K_TL = 3;                          // stage x comp: K-values at the stage liquid temperature
constexpr int FLUX_PRINT = 4;                    // the report's interface mass-transfer rates
constexpr int DL_BIN = 5, DV_BIN = 6;            // NC x NC, one stage: liquid and vapour binary diffusivities
constexpr int KL_BIN = 7, KV_BIN = 8;            // NC x NC, one stage: liquid and vapour binary transfer coefficients
constexpr int HL_COEF = 9, HV_COEF = 10;         // liquid and vapour heat-transfer coefficients
constexpr int XI = 11, YI = 12;                  // stage x comp: interface liquid and vapour mole fractions
constexpr int XI_MASS = 13, YI_MASS = 14;        // stage x comp: and their mass fractions
constexpr int TI = 15, AREA = 16;                // interface temperature, interfacial area
constexpr int RHO_L = 17, RHO_V = 18;            // liquid and vapour density
constexpr int PHASE_FLUX = 19;                   // the phase mass-transfer rates the report prints
constexpr int QL_COND = 21, QL_CONV = 22;        // liquid-side conduction and convection heat rates
constexpr int RXN_L = 25, RXN_V = 26;            // stage x comp: liquid and vapour bulk reaction rates
constexpr int FILM_RXN_L = 27, FILM_RXN_V = 28;  // stage x comp: film reaction rates
constexpr int QV_COND = 29, QV_CONV = 30;        // vapour-side conduction and convection heat rates
constexpr int NTU_V = 32;                        // stage x comp: overall vapour transfer units
constexpr int MURPHREE = 33;                     // stage x comp: Murphree vapour efficiency of each component
constexpr int STAGE_EFF = 34;                    // stage efficiency of the rate-based tray stages
constexpr int HETP = 35;                         // HETP of the rate-based packed stages (-1: not laid out)
constexpr int WANT_MURPHREE = 36;                // Murphree efficiencies asked for
constexpr int WANT_EFF = 37;     // stage efficiencies asked for (cleared without a rate-based tray stage)
constexpr int HAS_HETP = 38;     // 1: HETP values computed
constexpr int NMURPHREE = 39;    // length of the Murphree component list
constexpr int MURPHREE_IN = 40;  // INTV position of the input list for the Murphree table
constexpr int NEFF_COMPS = 41;   // length of the component list of the efficiencies and HETP
constexpr int EFF_COMPS = 42;    // INTV position of that list
constexpr int NTABLES = 43;      // WANT_MURPHREE + WANT_EFF
constexpr int EFF_STAGES = 44, HETP_STAGES = 45;  // integer work: the stages of the two tables
constexpr int MURPHREE_COMPS = 46;                // integer work: the Murphree component list
constexpr int MURPHREE_STAGES = 47;               // integer work: the stages of the Murphree table
constexpr int SC_L = 49, SC_V = 50;               // NC x NC, one stage: liquid and vapour Schmidt numbers
constexpr int SH_L = 51, SH_V = 52;               // NC x NC, one stage: liquid and vapour Sherwood numbers
constexpr int RE_L = 53, RE_V = 54;               // liquid and vapour Reynolds numbers
constexpr int FR_L = 55, WE_L = 56, CA_L = 57;    // liquid Froude, Weber and capillary numbers
constexpr int NU_L = 58, NU_V = 59;               // liquid and vapour kinematic viscosities
constexpr int SH_BASE_L = 60, SH_BASE_V = 61;     // liquid and vapour Sherwood-number bases
}  // namespace kdx::vtidxr

namespace kdx::vtgpar {  // VT_VTGPAR: parameters of the rate-based solve
constexpr int FILM_POS = 1;      // film position of the average compositions and temperatures (0 interface, 1 bulk)
constexpr int RXN_POS = 2;       // film position where rate-controlled film reactions are evaluated
constexpr int FLUX_COMP = 3;     // flux composition factor (reported when not 0.5)
constexpr int WEIGHT_ADD = 4;    // weight addend of the film-average weighting
constexpr int MAX_DT = 5;        // largest temperature change of a Newton step (missing: the solver's default)
constexpr int TOL = 6;           // convergence tolerance
constexpr int LAMBDA0 = 7;       // the homotopy's first step
constexpr int LAMBDA = 8;        // the homotopy parameter of the current step (1: the column itself)
constexpr int EQN_SCALE = 9;     // equation scaling when above 0
constexpr int SOLVER_PAR = 10;   // real parameter handed through to the sparse solver
constexpr int CORR_PAR1 = 11;    // the first parameter handed through to the transfer correlations
constexpr int RATIO_FLOOR = 12;  // the ratio floor of the logarithmic film profile
constexpr int CORR_PAR2 = 13;    // the second parameter handed through to the transfer correlations
constexpr int AVG_TOP = 14;      // the film-average weight at the top end of the averaging ramp
constexpr int AVG_BOTTOM = 15;   // and at the bottom end
constexpr int AVG_RAMP = 16;     // the averaging ramp over the stages (its magnitude times NSTG)
constexpr int MAXIT = 17;        // iteration limit of a Newton loop
constexpr int STAB_ITERS = 18;   // stabilisation iterations handed to the solver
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
constexpr int RXN_STATE = 29;    // 1: every stage reaction active, 2: every one inactive, else the absence test
constexpr int STAGE_SCALING = 30;  // the property wrappers scale by stage when not 0
constexpr int LOGMEAN = 31;      // logarithmic means: 1 at the reaction point, 2 for the averages as well
constexpr int ANALYTIC_V = 32;   // analytic derivatives of the vapour properties (phase code 1)
constexpr int ANALYTIC_L = 33;   // and of the liquid properties (phase code 2)
constexpr int HEAT_FLUX = 34;    // the films carry a heat flux of their own
constexpr int AMOUNTS = 35;      // composition derivatives with respect to amounts, not fractions
constexpr int END_ZONE = 36;     // the end-zone rule of the film averages
}  // namespace kdx::vtgpar

// KDXR_RDWRK2: data-store offsets of the column's further work arrays (items are the stages, then
// the decanters; sections are the pressure sections of the stage network).
namespace kdx::rdwrk2 {
// Integer, per item: the equilibrium rows wanted, vapour with liquid 1 and with liquid 2, liquid
// with liquid; and whether the efficiency applies (vapour enters under the efficiency option).
constexpr int EQ1 = 1, EQ2 = 2, EQLL = 3, EFS = 4;
constexpr int KLLOPT = 5;     // integer, per item: its liquid-liquid K expression (0 none, -2 the column's)
constexpr int KLL_BASIS = 6;  // integer, per expression: its basis (0 mole, 1 mass, 2 standard volume)
constexpr int KLLCOF = 7;     // real, 4 NC per expression: the liquid-liquid K coefficients
// The conversion reactions (class 7 of the reaction sets): per reaction its key component (integer:
// its column position, NC + 1 off the list) and four real coefficients (missing, 0, 0, 0 for none);
// per set an integer, the value of its first one, else the set's default.
constexpr int CONV_KEY = 8, CONV_COEF = 9, CONV_SET = 10;
constexpr int HSOLID = 11;       // real, per stage: molar enthalpy of the solids
constexpr int AS = 12, BS = 13;  // real, per stage: the solids' enthalpy intercept and slope
constexpr int SOLID_FLOWS = 14;  // real, NSOLID per item: solid component flows
constexpr int RX_SOLID = 15;     // integer, per reaction: the component a salt reaction forms (NC + its solid)
constexpr int FEED_H2 = 16;      // real, per stage: the second feed-enthalpy total
// Per item and conversion reaction of its set: -1 when the constant follows from the temperature
// coefficients, 0 for a fixed constant; and that fixed constant.
constexpr int CONV_FLAG = 17, CONV_FIXED = 18;
constexpr int RX_ID = 19;  // real, per reaction: its identifier within its set
// Real, per item: base-K lines (K, A, B) of the second vapour-liquid pair and of the liquid-liquid pair.
constexpr int SKB2 = 20, AKB2 = 21, BKB2 = 22;
constexpr int SKB3 = 23, AKB3 = 24, BKB3 = 25;
constexpr int WKBL = 26;  // real, NC per item: base-K weights of the liquid-liquid pair
// The Newton solver's variable groups: integer group code per equation row and per unknown, and
// the group tables A, B and C (integer) and D (real).
constexpr int ROW_GROUPS = 27, VAR_GROUPS = 28;
constexpr int GROUP_A = 29, GROUP_B = 30, GROUP_C = 31, GROUP_D = 32;
constexpr int VDRAW_FLAG = 35;   // integer, per stage: vapour side draw (its basis: 1 mole, 2 mass, 3 volume)
constexpr int LDRAW_FLAG = 36;   // integer, per stage: liquid side draw, likewise
constexpr int U = 37;            // real, per stage: liquid draw rates (U(1) the liquid distillate)
constexpr int W = 38;            // real, per stage: vapour draw rates
constexpr int COMP_ORDER = 39;   // integer, NC: component order vector
constexpr int OUTER_FLAGS = 40;  // integer, per outside-loop variable: flags of the outer update
constexpr int SR_OUT = 41;       // real: an output of the SUM-RATES driver (missing on entry)
constexpr int NTAIL = 42;        // integer, per item: its unknowns after the draw fractions (feed factors)
constexpr int FEED_FACTOR = 43;  // real, per feed: factors of the feed-flow manipulated variables
constexpr int X_SAVED = 44;      // real, NVAR: the unknowns saved before the Newton loop
// Real, per stage: fraction and feed basis of a liquid and of a vapour fraction-of-feed product.
constexpr int LFRAC = 49, LFRAC_BASIS = 50, VFRAC = 51, VFRAC_BASIS = 52;
constexpr int TRX = 53;        // real, per reaction: reference temperature of a rate-controlled reaction
constexpr int PSEC_DROP = 54;  // real, per section, then per item past the stages: pressure drops
constexpr int PSEC_END = 55;   // integer, per section: its end stage
constexpr int FEED_DROP = 56;  // real, per feed: pressure drops
constexpr int PSEC_P = 57;     // real, sections + 1: the specified pressures (the first the top's)
// Real, per feed: the split's sums of the liquid and vapour fractions, its flash temperature and
// pressure, the free-water fraction; the feed's temperature and molar volume.
constexpr int FEED_SUMX = 58, FEED_SUMY = 59, FEED_TFLASH = 60, FEED_PFLASH = 61, FEED_WATER = 62;
constexpr int FEED_T = 63, FEED_VOL = 64;
constexpr int PROD_T = 65, PROD_VOL = 66;  // real, per product: temperature and molar volume
// Integer, per item: the first liquid, the second liquid and the vapour vanished (-1 or 0).
constexpr int VANISHED_L1 = 67, VANISHED_L2 = 68, VANISHED_V = 69;
constexpr int PRODUCTION = 70;  // real, NCTOT per item: component production by reaction
// Real, per stage: molar enthalpy and second property of the vapour and of the liquid to the stage.
constexpr int HVT = 71, HLT = 72, SVT = 75, SLT = 76;
// Integer: the feed and the component lists of the feed-ratio specifications.
constexpr int RATIO_FEEDS = 73, RATIO_COMPS = 74;
constexpr int DEC_FIRST = 77;  // integer, per decanter: first position of its return unknowns
constexpr int PDROP_SEC = 78;  // integer, per stage: its pressure-drop section
constexpr int HY_VFLAG = 79;   // integer, per stage: vapour enters (hydraulic vapour-composition unknowns)
// Integer, per stage: hydraulic kind: 0 none, 1 entering vapour only (an efficiency stage), 2 packing
// rating, 3 and 4 tray rating, 5 packing sizing, 6 tray sizing.
constexpr int HY_KIND = 80;
// Real: lower and upper bounds of the SUM-RATES unknowns, and the nonlinear solver's work arrays.
constexpr int NS_LOWER = 85, NS_UPPER = 86, NS_WORK1 = 87, NS_WORK2 = 88, NS_WORK3 = 89, NS_WORK4 = 90;
// Integer, per feed (first work area): base feed and vapour-feed stages of the NQ curves.
constexpr int BASE_FEED = 94, BASE_VFEED = 95;
constexpr int PROPREC_LIVE = 132;  // integer, six per entry: the live stage table (master at rdindx::PROPREC)
// Integer: base pumparound draw and return stages, and base decanter stages, of the NQ curves.
constexpr int BASE_PA_DRAW = 136, BASE_PA_RETURN = 137, BASE_DEC = 138;
constexpr int BETA_REST = 140;  // real, per stage: 1 - the first liquid's share (carried NQ stages)
}  // namespace kdx::rdwrk2

// KDXR_RDREAC: data-store offsets of the reaction arrays (and the stage and feed lists the
// equation-oriented systems share with them).
namespace kdx::rdreac {
constexpr int TOTAL_IN = 1;  // real, per stage: total input (the sum of its COMP_IN row)
constexpr int COMP_IN = 2;   // real, NCTOT per stage: component inputs
constexpr int KIND = 3;      // integer, NC per stage: activity-coefficient basis codes
constexpr int PHV = 4;       // real, NC per stage: vapour fugacity coefficients
constexpr int AVV = 5;       // real, per stage: vapour-volume coefficients a and b
constexpr int BVV = 6;
constexpr int LIQ_VOL = 7;      // real, per stage: liquid volume matched by liquid draws
constexpr int IPOSTG = 8;       // integer, NSTG + 1: first unknown of each stage's block
constexpr int IPTR = 9;         // integer, per reaction set: its reaction-data handle
constexpr int SET_COUNTS = 10;  // integer, 7 per set: accepted rows per class
constexpr int SET_FIRST = 11;   // integer, 7 per set: first row of each class
constexpr int STAGE_SET = 12;   // integer, per stage: reaction set, 0 for none
constexpr int RX_PARAM = 13;    // real, per row: the reaction's real parameter
constexpr int RX_TYPE = 14;     // integer, per row: basis and type code
constexpr int STOICH = 15;      // real, NC per row: stoichiometric coefficients
constexpr int RATE_K0 = 16;     // real, per row: rate parameters of rate-controlled reactions
constexpr int RATE_NEXP = 17;
constexpr int RATE_EACT = 18;
constexpr int RATE_EXP = 19;  // real, NC per row: the second coefficient row (exponents)
// Hold-up per stage: kind (integer), value and residence time, vapour then liquid.
constexpr int HBASV = 20, HUPV = 21, TAUV = 22, HBASL = 23, HUPL = 24, TAUL = 25;
constexpr int KEQ_COEF = 26;        // real, per row: equilibrium-constant coefficients
constexpr int POWER_EXP = 27;       // real, two blocks of NC per row: power-law exponents
constexpr int CHEM_EQ = 28;         // real, per stage: the chemistry's equilibrium values
constexpr int EXTENTS = 29;         // real: equilibrium reaction extents
constexpr int COMP_PHASE = 30;      // integer, per component: phase class (> 0 vapour, < 0 liquid)
constexpr int FF_COUNTS = 31;       // integer, per stage: feed-factor unknowns
constexpr int FF_CODES = 32;        // integer, per feed: negative when the feed has a factor unknown
constexpr int SET_CANDIDATES = 33;  // integer, 7 per set: candidates per class
constexpr int CAND_POS = 34;        // integer, per row: position among its set's candidates
}  // namespace kdx::rdreac

// Words of the three-phase Newton records, named for the readers and the tests that set them.
namespace kdx::rdr3x6 {  // KDXR_RDR3X6: the column's end items
constexpr int TOP = 1;           // the first item of the column's equations
constexpr int REFLUX_TO = 2;     // the item the top item's reflux goes to
constexpr int BOTTOM = 3;        // the bottom stage's item
constexpr int BOTTOM_VAP_TO = 4; // the item the bottom item's vapour rises to
}  // namespace kdx::rdr3x6

namespace kdx::rdrea3 {  // KDXR_RDREA3: the sparse solver's kept work
constexpr int ANALYSED = 1;      // the solver's structural analysis is done
constexpr int REUSE = 2;         // the stored analysis may be reused (a changed state clears it)
constexpr int KEPT = 6;          // a third kept word, cleared with the other two on a rebuild
}  // namespace kdx::rdrea3

namespace kdx::rdr3x2 {  // KDXR_RDR3X2: the three-phase Newton system's flow forms
// Transform of the component flows of liquid 1, liquid 2 and the vapour: 0 plain, 1 square
// root, 2 logarithm.
constexpr int XFORM_L1 = 1, XFORM_L2 = 2, XFORM_V = 3;
constexpr int NCLIQ2 = 4;        // component-flow unknowns of a stage's second liquid
}  // namespace kdx::rdr3x2

namespace kdx::rdr3x5 {  // KDXR_RDR3X5: the three-phase Newton loop's counters
constexpr int MIDDLE = 1;        // middle-loop count within the pressure pass, 1 on the first
constexpr int PHASE_DUE = 2;     // the iteration count at which the next phase test is due
}  // namespace kdx::rdr3x5

namespace kdx::rdrea7 {  // KDXR_RDREA7: errors and tolerances of the Newton solves
constexpr int OUTER_ERR = 1;     // the outside-loop error
constexpr int OUTER_TOL = 2;     // ten times the column tolerance
constexpr int SOLVE_TOL = 3;     // the solve's tolerance
constexpr int SOLVE_ERR = 5;     // the solve's last error measure
constexpr int FINAL_TOL = 6;     // the final tolerance
}  // namespace kdx::rdrea7

namespace kdx::rdrini {  // KDXR_RDRINI: the initialisation passes
constexpr int PASS = 1;          // passes made, from 1
constexpr int PASS_LIMIT = 2;    // the start-pass limit
}  // namespace kdx::rdrini

namespace kdx::rdltrb {  // KDXR_RDLTRB: the bottom stage's reboiler
constexpr int BOTTOM_ITEM = 1;   // the reboiler is an item of its own: the bottom stage has no vapour
}  // namespace kdx::rdltrb

namespace kdx::kdxail {  // KDXR_KDXAIL
constexpr int FAILED = 1;        // the last Newton solve failed structurally
}  // namespace kdx::kdxail

namespace kdx::rdrea5 {  // KDXR_RDREA5: the local activity models of the Newton path
constexpr int MODEL_L1 = 1;      // model code of liquid 1
constexpr int MODEL_L2 = 2;      // and of liquid 2
}  // namespace kdx::rdrea5

namespace kdx::rdrmol {  // KDXR_RDRMOL: column specifications in mole form
constexpr int RDV = 1;           // distillate vapour fraction
constexpr int T1 = 10;           // top-stage temperature
}  // namespace kdx::rdrmol

namespace kdx::rd3x2 {  // KDXR_RD3X2: the three-phase inside loop's column specifications and flows
constexpr int RDV = 1;           // distillate vapour fraction (mole basis)
constexpr int LDV = 2;           // one minus RDV
constexpr int RR = 3;            // reflux ratio
constexpr int D = 4;             // distillate rate
constexpr int L1 = 6;            // reflux rate
constexpr int VN = 8;            // boilup rate
constexpr int B = 10;            // bottoms rate
constexpr int Q1 = 11;           // condenser duty, as given or from a heat stream
constexpr int QN = 12;           // reboiler duty, the same
constexpr int SPEC2 = 13;        // value of the second (internal) specification
constexpr int PIVOT = 14;        // pivot threshold of the energy balance's sparse solve
constexpr int FTOT = 15;         // the column's total feed flow
constexpr int SB = 16;           // the stripping-factor scale
constexpr int DEC_SPEC1 = 17;    // value of the stage-1 decanter's first return-fraction specification
constexpr int LMIN = 18;         // minimum total liquid flow: the total feed times a scale factor
constexpr int VMIN = 19;         // minimum total vapour flow, the flow reference
constexpr int FREST = 20;        // the total feed less the minimum flow
constexpr int SPEC1 = 21;        // value of the first (end) specification
constexpr int RDV_GIVEN = 22;    // RDV as the input's form gives it, before any correction
constexpr int RR_COPY = 23;      // the reflux ratio again
constexpr int BR_COPY = 24;      // the boilup ratio again
constexpr int BR = 25;           // boilup ratio
constexpr int DF = 26;           // distillate-to-feed ratio in its given form
constexpr int BF = 27;           // bottoms-to-feed ratio in its given form
constexpr int FRATIO_FTOT = 28;  // the feed total in the basis of a feed-ratio specification
constexpr int DEC_SPEC2 = 29;    // value of its second return-fraction specification
}  // namespace kdx::rd3x2
