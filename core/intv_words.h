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
constexpr int X_PROFILE = 123;       // position of the REALV liquid composition profile (124 x1, 125 x2, 126 y)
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
constexpr int CONDENSER_CODE = 1260;  // 0 NONE, 1 TOTAL, 2 PARTIAL-V, 3 PARTIAL-V-L
constexpr int REBOILER_CODE = 1261;   // 0 none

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
