// The correlation-derivative block of a rate-based stage: VT_FXP says which direction of the
// dispatcher's twin belongs to which independent variable, and where its results and full
// compositions lie among the work columns (VTFXP1 lays it out for the stage).
#pragma once
#include "core/record.h"
#include "core/types.h"

#define KDX_RECORD(name, n) extern "C" __attribute__((visibility("default"))) kdx::Record<n> name;
// Directions and work columns of the stage being processed, numbered as columns of a work area.
KDX_RECORD(VT_FXP, 24)
#undef KDX_RECORD

namespace kdx::fxp {
constexpr int WIDTH = 1;                       // directions of a strip (at most 100), the leading dimension
constexpr int NDIR = 2;                        // directions in all: NCL + NCV + ND + 5
constexpr int NRES = 3;                        // result columns (7)
constexpr int NCOL = 4;                        // work columns
constexpr int XL = 5, FL = 6, YV = 7, FV = 8;  // liquid-list fractions, liquid flow, vapour list, flow
constexpr int TL = 9, TV = 10, PRES = 11;
constexpr int INTERNALS = 12;  // the internals values that are unknowns (codes 1 and 12)
// Results: area, liquid and vapour mass-transfer prefactors, liquid and vapour heat-transfer
// prefactors, liquid and vapour hold-ups.
constexpr int AREA = 13, KL = 14, HL = 15, KV = 16, HV = 17, HOLDL = 18, HOLDV = 19;
constexpr int XFULL = 20, YFULL = 21;  // first full liquid and vapour mole fraction
constexpr int kMaxWidth = 100;
}  // namespace kdx::fxp

namespace kdx {
// Lays out VT_FXP words 1 to 21 for a stage of NC components, NCL and NCV entries on the liquid
// and vapour transfer lists and ND internals unknowns.
void VTFXP1(Int& nc, Int& ncl, Int& ncv, Int& nd);
}  // namespace kdx
