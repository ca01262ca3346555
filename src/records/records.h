// The model's shared records, exported under their own names, with the names of their words.
#pragma once
#include "core/record.h"

#define KDX_RECORD(name, n) extern "C" __attribute__((visibility("default"))) kdx::Record<n> name;
#include "src/records/records.def"
#undef KDX_RECORD

namespace kdx::words {

// KDXR_RDREA1: run-path flags.
constexpr int LREACT = 1;   // reactions present
constexpr int LNEWTN = 2;   // simultaneous (Newton) path
constexpr int LNEW3P = 9;   // three-phase Newton system

// VT_VTMODE: rate-based mode.
constexpr int VTACTV = 1;   // rate-based model active
constexpr int VTCALC = 2;   // calculation mode of the block

// KDXR_RDQSTM: heat-stream counts.
constexpr int NQIN = 1;
constexpr int NQOUT = 2;

// KDXR_RDNSLD: component counts.
constexpr int NCTOT = 1;
constexpr int NSOLID = 2;

}  // namespace kdx::words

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

namespace kdx::kdxrc8 {  // KDXR_KDXRC8: options of the column set-up
constexpr int NEWCOL = 2;   // fresh start of the inside loop
constexpr int NOCONT = 3;   // no continuation of the component balance
}  // namespace kdx::kdxrc8

