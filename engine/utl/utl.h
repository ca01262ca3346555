// Block utility library: the block status handed to the engine's block records.
#pragma once
#include "core/types.h"

extern "C" {
// Hands the block's final status (word 5 of BLKCTL) to the engine's block records.
void UTL_KDXR_STUTRQ(const kdx::Int* blkptr, const kdx::Int* lintv, kdx::Int* intv, const kdx::Int* lrealv,
                     kdx::Real* realv, kdx::Word* arg2, kdx::Int* blkctl, kdx::Int* a3);
}

namespace kdx::utl {
struct Handover {
  Int calls = 0;
  Int status = 0;
};
const Handover& last_handover();
void reset();
}  // namespace kdx::utl

extern "C" {
// Duty, outlet temperature and temperature difference of the utility on a stage, from the
// block's utility results. This engine keeps no utility results: the duty is left as it is and
// both temperatures come back as the real missing marker.
void UTL_KDXR_GETQTANDDS(const kdx::Word* a6, const kdx::Int* intv, const kdx::Word* a8, const kdx::Real* realv,
                         const kdx::Int* stage, kdx::Real* duty, kdx::Real* tout, kdx::Real* dt);
}
