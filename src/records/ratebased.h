// Records of the rate-based initialisation that only the rate-based model reads.
#pragma once
#include "core/record.h"

#define KDX_RECORD(name, n) extern "C" __attribute__((visibility("default"))) kdx::Record<n> name;
#include "src/records/ratebased.def"
#undef KDX_RECORD

// VTF_VTFFRM: the film-form layout of the rate-based equations: words 1-13 are NC, NB (both
// phases), NL, NL + 1, NV, NV + 1, 2, 0, NL, NL + NV, NL + NV + 1, NC + NL + NV + 1,
// NC + NL + NV + 2.
// VT_PSPIDX: word 1 (real) the bottom stage's pressure; words 3-6 integer work offsets of the
// pressure-point and pressure-section lists of the equation system.
namespace kdx::pspidx {
constexpr int PBOT = 1, PTS = 3, PTCODE = 4, SECS = 5, SECCODE = 6;
}  // namespace kdx::pspidx
