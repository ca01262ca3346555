// Block utility library: the block status handed to the engine's block records.
#pragma once
#include "core/types.h"

extern "C" {
// Hands the block's final status (word 5 of BLKCTL) to the engine's block records.
void UTL_KDXR_STUTRQ(const kdx::Int* blkptr, const kdx::Int* lintv, kdx::Int* intv, const kdx::Int* lrealv,
                     kdx::Real* realv, kdx::Word* arg2, kdx::Int* blkctl, kdx::Int* a3);
}

extern "C" {
// The block utility library's set-up of a block after its input check: the utilities the block's
// input names are registered with the engine. This engine's column input names no utilities;
// the call is counted.
void UTL_KDXR_SETUP(kdx::Word* block, const kdx::Int* lintv, kdx::Int* intv);
// Equation-oriented name of a utility variable of a block (kind 1 to 12: usage, electricity
// usage and cost of the stage, pumparound, condenser and reboiler utilities): the block's name up
// to its first blank, ".UTL.", the variable word and, when the first element identifier is not
// blank, "_" and its text; blank-filled and cut at the name's length (name_len).
void UTL_BLOCKEON(const kdx::Int* blkptr, const kdx::Int* kind, const kdx::Word* sentence, const kdx::Word* variable,
                  const kdx::Word* id1, const kdx::Word* id2, kdx::Word* a8, char* name, const char* block_name,
                  kdx::Real* a13, kdx::Word* a14, const kdx::Int* name_len, const kdx::Int* block_len);
}

extern "C" {
// The block utility library's closing calls of a column block's report pass and of its summary
// results: the block's input vectors, so that the utilities the block names can report and
// summarise their results. This engine's column input names no utilities; each call is kept with
// the block's stage count as it stood.
void UTL_KDXR_RPRT(const kdx::Int* blkptr, const kdx::Int* lintv, const kdx::Int* intv, const kdx::Int* lrealv,
                   const kdx::Real* realv);
void UTL_KDXR_SMRY(const kdx::Int* blkptr, const kdx::Int* lintv, const kdx::Int* intv, const kdx::Int* lrealv,
                   const kdx::Real* realv);
}

namespace kdx::utl {
struct Handover {
  Int calls = 0;
  Int status = 0;
  Int setups = 0;     // UTL_KDXR_SETUP calls
  Int reports = 0;    // UTL_KDXR_RPRT calls
  Int summaries = 0;  // UTL_KDXR_SMRY calls
  Int stages = 0;     // word 1 of INTV at the last of those two calls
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
