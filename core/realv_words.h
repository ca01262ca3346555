// Fixed words of the block's real input vector REALV.
#pragma once

namespace kdx::realv {

constexpr int OLTOL = 1;      // outside-loop tolerance of the inside-out algorithms
constexpr int NEWTOL = 2;     // column-equation tolerance of NEWTON and 3P-NEWTON
constexpr int FLTOL = 15;     // flash tolerance

// Column specifications on the first basis.
constexpr int RDV = 51;       // distillate vapour fraction
constexpr int RR = 52;        // reflux ratio
constexpr int BR = 53;        // boilup ratio
constexpr int L1 = 54;        // reflux rate
constexpr int VN = 55;        // boilup rate
constexpr int D = 56;         // distillate rate
constexpr int B = 57;         // bottoms rate
constexpr int Q1 = 58;        // condenser duty
constexpr int QN = 59;        // reboiler duty
constexpr int T1 = 60;        // top-stage temperature
constexpr int RW = 61;
constexpr int DP_STAGE = 62;  // pressure drop per stage
constexpr int DP_COL = 63;    // pressure drop over the column, spread over the stages
constexpr int D_F = 64;       // distillate to feed ratio
constexpr int B_F = 65;       // bottoms to feed ratio
constexpr int DP_COND = 84;   // condenser pressure drop

// The thermosyphon reboiler: its outlet state and circulation (given or found), its duty, and the
// outlet liquid's share of first liquid.
constexpr int TS_P = 106;
constexpr int TS_T = 107;
constexpr int TS_VF = 108;
constexpr int TS_FLOW = 109;
constexpr int TS_DUTY = 110;
constexpr int TS_BETA1 = 111;

// Net liquid flow from the cold to the hot half of a divided sump, moles and mass (below 0: from
// hot to cold).
constexpr int SUMP_FLOW = 213;
constexpr int SUMP_MASS = 214;

// Feed volatility and condensibility tests of the composite feed.
constexpr int VOLTEST_T = 141;  // temperature of the volatility test
constexpr int VCKVOL = 142;     // smallest allowed vapour fraction there
constexpr int CONTEST_T = 143;  // temperature of the condensibility test
constexpr int VCKCON = 144;     // largest allowed vapour fraction there

}  // namespace kdx::realv
