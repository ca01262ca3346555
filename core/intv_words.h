// Fixed words of the block's integer input vector INTV.
#pragma once

namespace kdx::intv {

constexpr int NSTG = 1;            // number of stages
constexpr int MAXOL = 2;           // outside-loop iterations
constexpr int MAXIL = 3;           // inside-loop or Newton iterations
constexpr int IALG = 4;            // algorithm, 1 STANDARD .. 7 3P-NEWTON
constexpr int MAXFL = 6;           // flash iterations
constexpr int IILM = 10;           // inside-loop method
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
constexpr int CONDENSER_CODE = 1260;  // 0 NONE, 1 TOTAL, 2 PARTIAL-V, 3 PARTIAL-V-L
constexpr int REBOILER_CODE = 1261;   // 0 none

// Algorithm codes of word IALG.
enum Algorithm : int {
  STANDARD = 1, NONIDEAL = 2, THREE_PHASE = 3, SUM_RATES = 4, THREE_P_NONIDEAL = 5,
  NEWTON = 6, THREE_P_NEWTON = 7
};

}  // namespace kdx::intv
