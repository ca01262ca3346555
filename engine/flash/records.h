// Records of the flash library and the layout of the stream work areas.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/flash/records.def"
#undef KDX_RECORD
}

namespace kdx::flash {

// Longest component list the work areas hold (each area has 4096 words).
constexpr int kMaxListed = 256;

// Positions (1-based, within their area) that SHS_STWORK holds; see docs/flash.md.
namespace stwork {
// Real area, DMS_STWKWK word 1.
constexpr int FEED = 15, LIQUID = 16, LIQUID1 = 17, LIQUID2 = 18, VAPOUR = 19, KVAL = 20, ALPHA = 21;
constexpr int KOFFSET = 7;     // K-values start at word REALWORK + KOFFSET of the real area
constexpr int REALWORK = 25;   // the real work area handed to the flash
// Integer area, DMS_STWKWK word 2.
constexpr int COMPS = 26, SUBSTREAMS = 29, INTWORK = 30, SALTS = 73;
// Values, not positions.
constexpr int HVAP = 47, HLIQ = 48;  // molar enthalpies of the last flash's vapour and liquid, J/kmol
}  // namespace stwork

// Writes the layout into SHS_STWORK (done at load and again by every flash entry).
void set_work_layout();

}  // namespace kdx::flash
