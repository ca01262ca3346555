// Fixed words of the block's integer input vector INTV.
#pragma once

namespace kdx::intv {

constexpr int NSTG = 1;            // number of stages
constexpr int MAXOL = 2;           // outside-loop iterations
constexpr int MAXIL = 3;           // inside-loop or Newton iterations
constexpr int IALG = 4;            // algorithm, 1 STANDARD .. 7 3P-NEWTON
constexpr int MAXFL = 6;           // flash iterations
constexpr int IILM = 10;           // inside-loop method
constexpr int DAMPING = 13;        // outside-loop damping level, 0 NONE, 1 MILD, 2 MEDIUM, 3 SEVERE
constexpr int IABS = 17;           // absorber 0 NO, 1 YES
constexpr int NPA = 22;            // number of pumparounds
constexpr int IINIT = 25;          // initialisation method
constexpr int IDSM = 27;           // design-specification method
constexpr int IHYD = 34;           // hydraulic parameters
constexpr int FEED_STAGES = 42;       // position of the feed stage list
constexpr int FEED_CONVENTIONS = 43;  // position of the feed convention list
constexpr int FEED_COUNT = 44;        // number of material feeds
constexpr int PRES_STAGES = 68;       // position of the stage list of the pressure profile
constexpr int PRES_VALUES = 69;       // position of its REALV pressure list
constexpr int PRES_COUNT = 70;        // number of pressure profile entries
constexpr int ICMODE = 78;         // calculation mode: 0 equilibrium, 1, 2 rate-based
constexpr int PRODUCT_STAGES = 269;   // position of the product stage list
constexpr int PRODUCT_PHASES = 270;   // position of the product phase-code list
constexpr int PRODUCT_FLOWS = 271;    // position of the REALV product flow list, mole basis
constexpr int PRODUCT_COUNT = 277;    // length of the product list
constexpr int DEC_STAGES = 50;        // position of the decanter stage list
constexpr int DEC_NAMES = 51;         // position of the decanter name list, two words a name
constexpr int DEC_L2_SPEC = 52;       // position of the REALV L2-SPEC list, one value a decanter
constexpr int DEC_FLOWS = 53;         // position of the REALV decanter mole-flow list
constexpr int DEC_L1_SPEC = 57;       // position of the REALV L1-SPEC list
constexpr int DEC_CODES = 60;         // position of the per-decanter code list
constexpr int DEC_COUNT = 64;         // number of decanters
constexpr int PA_DRAW_STAGES = 802;   // position of the pumparound draw-stage list
constexpr int PA_RETURN_STAGES = 803; // position of the pumparound return-stage list
constexpr int PA_CONVENTIONS = 804;   // position of the pumparound feed-convention list
constexpr int PA_PHASES = 805;        // position of the drawn-phase list: 1 vapour, 0, 2, 3 liquid
constexpr int PA_NPHASE = 806;        // position of the pumparound NPHASE list
constexpr int PA_FLOWS = 809;         // position of the REALV flow list, mole basis (810, 811 the others)
constexpr int PA_VFRAC = 812;         // position of the REALV VFRAC list
constexpr int PA_TEMP = 813;          // position of the REALV TEMP list
constexpr int PA_DELT = 814;          // position of the REALV DELT list
constexpr int PA_DUTY = 815;          // position of the REALV DUTY list
constexpr int PA_HEAT_STREAMS = 816;  // position of the list of heat inlets carrying the duty
constexpr int PA_DRAWOFF = 818;       // position of the draw-off type list: 0 TOTAL, 1 PARTIAL
constexpr int L1_RETURN_STAGES = 856; // position of the first-liquid return-stage list
constexpr int L1_RFRAC = 857;         // position of the REALV first-liquid return fractions
constexpr int L1_RETURN_COUNT = 858;  // number of first-liquid returns
constexpr int L2_RETURN_STAGES = 860; // the same for the second liquid
constexpr int L2_RFRAC = 861;
constexpr int L2_RETURN_COUNT = 862;
constexpr int T_PROFILE = 107;       // position of the REALV stage temperature profile (108 pressure)
constexpr int X_PROFILE = 123;       // position of the REALV liquid composition profile (124 x1, 125 x2)
constexpr int Y_PROFILE = 126;       // position of the REALV vapour composition profile
constexpr int U_PROFILE = 222;       // position of the REALV liquid side-draw profile (223 vapour, 224 and 225 the liquids)
constexpr int SUBCOOLED_X = 557;     // position of the REALV top-stage alternative liquid (the subcooled reflux's)
constexpr int L_PROFILE = 839;       // position of the REALV liquid flow profile
constexpr int V_PROFILE = 840;       // position of the REALV vapour flow profile
constexpr int FLOW_PROFILES = 2155;  // position of the first of the eight REALV per-position flow profiles
constexpr int GENERATION = 358;           // position of the REALV generation by reaction, a row per item
constexpr int GENERATION_BY_STAGE = 73;   // position of its REALV copy per stage, simulation components
constexpr int GENERATION_TOTAL = 384;     // position of its REALV sums over the column, one per component
constexpr int EXTENTS = 853;              // position of the REALV equilibrium extents kept per stage, a row per reaction or salt
// Positions of the REALV sections of each feed's last flash at its own conditions, one entry (or
// one row of the whole component list) per feed: the set-up's next flash of the feed starts there.
constexpr int FEED_FLASH_VF = 1327;   // vapour fraction
constexpr int FEED_FLASH_T = 1328;    // temperature
constexpr int FEED_FLASH_X = 1329;    // liquid mole fractions
constexpr int FEED_FLASH_Y = 1330;    // vapour mole fractions
constexpr int SEGMENT_STAGE_COUNT = 759;  // segment stage numbers given for the sizing data (0: one segment)
constexpr int SEGMENT_TOP_STAGES = 761;   // top stages outside the segments (1 for a condenser stage)
constexpr int SEGMENT_BOTTOM_STAGES = 762; // bottom stages outside the segments (1 for a reboiler stage)
// Options of the three-phase Newton solve, given or missing.
constexpr int NEWTON_MODE = 932;      // the solver mode
constexpr int TINY_FLAG = 933;        // the tiny-fraction flag of the solve
constexpr int EQ_FORM = 938;          // the form of every equilibrium reaction's row
constexpr int CONDENSER_CODE = 1260;  // 0 NONE, 1 TOTAL, 2 PARTIAL-V, 3 PARTIAL-V-L
constexpr int REBOILER_CODE = 1261;   // 0 none

// Results of the sizing and rating library: the position of a REALV list (INTV where marked) with
// one value a section, or NSTG a section where marked "stage" (element NSTG (i - 1) + j).
// Tray sizing:
constexpr int TS_DIAMETER = 661;         // the sized diameter
constexpr int TS_DC_VELOCITY = 665;      // downcomer velocity at the sized diameter
constexpr int TS_FLOW_PATH = 668;        // flow path length
constexpr int TS_STAGE = 673;            // INTV: the stage that set the diameter
constexpr int TS_DC_FRACTION = 674;      // downcomer area over the column's cross-section
constexpr int TS_STAGE_DIAMETER = 689;   // stage: the diameter each stage asks for
constexpr int TS_STAGE_DC_AREA = 690;    // stage: downcomer area
constexpr int TS_STAGE_ACTIVE = 691;     // stage: active area
constexpr int TS_STAGE_CSB = 692;        // stage: capacity factor
constexpr int TS_SIDE_DC = 2092;         // side downcomer width
constexpr int TS_SIDE_WEIR = 2093;       // side weir length
constexpr int TS_CENTRE_DC = 2094;       // centre downcomer width (two and four passes)
constexpr int TS_CENTRE_WEIR = 2095;     // centre weir length
constexpr int TS_OFF_DC = 2096;          // off-centre downcomer width (three and four passes)
constexpr int TS_OFF_SHORT_WEIR = 2097;  // off-centre short weir length
constexpr int TS_OFF_LONG_WEIR = 2098;   // off-centre long weir length
constexpr int TS_OFF_AT = 2099;          // off-centre downcomer position
// Tray rating:
constexpr int TR_FLOOD_STAGE = 677;      // INTV: the stage of the largest flooding factor
constexpr int TR_BACKUP_STAGE = 678;     // INTV: the stage of the largest downcomer backup
constexpr int TR_DC_STAGE = 679;         // INTV: the stage of the largest downcomer ratio (else velocity)
constexpr int TR_MAX_FLOOD = 680;        // largest flooding factor
constexpr int TR_DROP = 681;             // the section's pressure drop, its trays added up
constexpr int TR_MAX_BACKUP = 682;       // largest downcomer backup
constexpr int TR_BACKUP_RATIO = 683;     // froth in the downcomer over the tray spacing, at the largest backup
constexpr int TR_MAX_DC_VELOCITY = 684;  // largest downcomer velocity
constexpr int TR_MAX_DC_RATIO = 685;     // largest downcomer velocity over its design velocity
constexpr int TR_OFF_AT = 749;           // off-centre downcomer position (three and four passes)
constexpr int TR_WEIR_STAGE = 750;       // INTV: the stage of the largest weir loading
constexpr int TR_MAX_WEIR_LOAD = 751;    // largest weir loading
constexpr int TR_DIAMETER = 1495;        // the rated diameter
// Tray rating, stage tables: panel A to D's lists stand at TR_PANEL_x + PANEL_...
constexpr int TR_PANEL_A = 697, TR_PANEL_B = 708, TR_PANEL_C = 728, TR_PANEL_D = 739;
constexpr int PANEL_FLOOD = 0;         // stage: flooding factor
constexpr int PANEL_DROP = 1;          // stage: tray pressure drop
constexpr int PANEL_DC_VELOCITY = 2;   // stage: downcomer velocity
constexpr int PANEL_BACKUP_RATIO = 3;  // stage: backup over tray spacing
constexpr int PANEL_BACKUP = 4;        // stage: downcomer backup
constexpr int PANEL_FROUDE = 5;        // stage: hole Froude number (sieve decks' weeping)
// Packing sizing:
constexpr int PS_DIAMETER = 527;         // the sized diameter
constexpr int PS_MAX_FLOOD = 528;        // largest fractional approach to flooding
constexpr int PS_DROP = 529;             // the bed's pressure drop
constexpr int PS_HEIGHT = 531;           // packed height
constexpr int PS_MAX_CSB = 533;          // largest capacity factor
constexpr int PS_STAGE_FLOOD = 546;      // stage: fractional approach to flooding
constexpr int PS_STAGE_DROP = 547;       // stage: pressure drop
constexpr int PS_STAGE_HEIGHT = 548;     // stage: packed height of the stage
constexpr int PS_STAGE_VELOCITY = 1199;  // stage: superficial liquid velocity
constexpr int PS_MAX_VELOCITY = 1521;    // largest superficial liquid velocity
// Packing rating:
constexpr int PR_MAX_FLOOD = 536;        // largest fractional approach to flooding
constexpr int PR_DROP = 537;             // the bed's pressure drop
constexpr int PR_HEIGHT = 539;           // packed height
constexpr int PR_MAX_CSB = 541;          // largest capacity factor
constexpr int PR_STAGE_FLOOD = 552;      // stage: fractional approach to flooding
constexpr int PR_STAGE_DROP = 553;       // stage: pressure drop
constexpr int PR_STAGE_HEIGHT = 554;     // stage: packed height of the stage
constexpr int PR_STAGE_VELOCITY = 1213;  // stage: superficial liquid velocity
constexpr int PR_DIAMETER = 1484;        // the rated diameter
constexpr int PR_MAX_VELOCITY = 1487;    // largest superficial liquid velocity

// Algorithm codes of word IALG.
enum Algorithm : int {
  STANDARD = 1, NONIDEAL = 2, THREE_PHASE = 3, SUM_RATES = 4, THREE_P_NONIDEAL = 5,
  NEWTON = 6, THREE_P_NEWTON = 7
};

// The algorithms of a column with two liquids.
constexpr bool two_liquids(long long ialg) {
  return ialg == THREE_PHASE || ialg == THREE_P_NONIDEAL || ialg == THREE_P_NEWTON;
}

}  // namespace kdx::intv
