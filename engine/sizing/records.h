// Records of the sizing and rating library: the column's dimension records and findings.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/sizing/records.def"
#undef KDX_RECORD
}

namespace kdx::rd3x1 {  // TPSR_RD3X1: dimensions of the column arrays
constexpr int NC = 1;      // components on the column list
constexpr int NSTG = 2;    // stages
constexpr int NDEC = 4;    // decanters
constexpr int NSTGD = 5;   // stages and decanters
constexpr int NENTRY = 6;  // stage entries of the column arrays
}  // namespace kdx::rd3x1

namespace kdx::rdr3x1 {  // TPSR_RDR3X1: the column's stream and pumparound counts
constexpr int NFEED = 1;         // material feeds
constexpr int NPA = 2;           // pumparounds
constexpr int PAREAL = 3;        // row length of the pumparound value table
constexpr int PAWORDS = 4;       // row length of the pumparound code table
constexpr int PHASE_TEST = 5;    // the three-phase test interval
constexpr int SPEC_ROWS = 6;     // rows of the column specifications
constexpr int SPEC_ENTRIES = 7;  // Jacobian entries of those rows
constexpr int PUMPAROUNDS = 8;   // pumparounds of the three-phase column
constexpr int NPROD = 9;         // material products
}  // namespace kdx::rdr3x1
