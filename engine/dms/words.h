// More named words of the engine's global records (the most read ones stand beside the records in
// engine/dms/dms.h): message levels, run mode and requests, work-area offsets, the flash results.
#pragma once

namespace kdx::dmsw {
constexpr int TIME_LIMIT = 9;    // DMS_RGLOB: the run's time limit, seconds of DMS_TIMINT
constexpr int SNAP = 3;          // DMS_RGLOB: a fraction this close to 0 or 1 is taken as exactly that
constexpr int PUPPER = 15;       // DMS_RGLOB: upper pressure bound, N/m2
constexpr int PLOWER = 16;       // DMS_RGLOB: lower pressure bound, N/m2
constexpr int GLEVEL = 6;        // DMS_GLOBAL: global message level (input checks)
constexpr int BLOCKID = 27;      // DMS_GLOBAL: the running block's identifier, words 27 and 28
constexpr int RUN_MODE = 33;     // DMS_GLOBAL: 1 full calculation; 0, 2 sizing-only and results-only passes
constexpr int SIZING = 34;       // DMS_GLOBAL: non-zero when the engine asks for sizing data
constexpr int HIERARCHY = 74;    // DMS_GLOBAL: 1 when the results hierarchy is written
constexpr int WATER = 12;        // DMS_NCOMP: 1 when water is one of the components
constexpr int REPORT_PASS = 1;   // DMS_RPTGLB: non-zero in the report pass
constexpr int REPORT_UNIT = 14;  // DMS_FLES: report file unit
constexpr int RAREA = 1;         // DMS_WORK: offset of the real work area
constexpr int IAREA = 2;         // DMS_WORK: offset of the integer work area
constexpr int RAREA_LEN = 3;     // DMS_WORK: length of the real work area
constexpr int STORE_USED = 3;    // DMS_DMS: words of the data store handed out so far (its high-water mark)
constexpr int NONMOLECULAR = 1452;  // DMS_IPOFF1: 1.0 for a salt solid, a component that is neither molecular nor volatile
constexpr int MW = 306;          // DMS_IPOFF1: offset of the molecular weights (component i at + i)
constexpr int VLSTD = 457;       // DMS_IPOFF1: offset of the standard liquid volumes
}  // namespace kdx::dmsw

// DMS_STWKWK: the flash library's two areas and what a flash leaves.
namespace kdx::stwk {
constexpr int RAREA = 1;    // offset of the flash library's real area (the fourth work area)
constexpr int IAREA = 2;    // offset of its integer area (the third work area)
constexpr int NLIST = 3;    // count of the flash's component list
constexpr int NSALT = 8;    // count of the salt list
constexpr int T = 19;       // temperature after a flash
constexpr int P = 20;       // pressure after a flash
constexpr int VF = 21;      // vapour fraction after a flash
constexpr int DUTY = 22;    // duty per kmol of feed, J/kmol
constexpr int L1FRAC = 23;  // first liquid over total liquid
}  // namespace kdx::stwk
