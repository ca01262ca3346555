// Validation library: what the engine's input validation knows of a block beyond its vectors.
#pragma once
#include "core/types.h"

extern "C" {
// Chemistry links of a block taken from its property options: count, and the first stages, last
// stages and links in the three lists (a chemistry is linked as minus its number). This engine's
// blocks have at most the one chemistry of property-option word 3, on every stage (1 to INTV
// word 1).
void IVAB_KDXCHM(const kdx::Int* intv, const kdx::Int* propopt, kdx::Int* count, kdx::Int* list1, kdx::Int* list2,
                 kdx::Int* list3);
// Registers the block's algorithm map from INTV (mode 2: from the block's own input). This
// engine has a single column model, so the map only records which algorithm the block asked for.
void IVAB_ALGMAP(kdx::Word* block, kdx::Int* intv, const kdx::Int* mode);
// Component count NI the block's property options work with: the apparent components, or the
// true species of an electrolyte chemistry. This engine has no true species, so NI is the
// simulation's component count; the first three arguments (an entry word, LINTV, LREALV) are
// not read.
void IVAB_NUMNI(const kdx::Int* a1, const kdx::Int* lintv, const kdx::Int* lrealv, kdx::Int* ni);
}

namespace kdx::ivab {
struct AlgorithmMap {
  Int calls = 0;
  Int mode = 0;
  Int algorithm = 0;  // INTV word 4 at the last call
};
const AlgorithmMap& last_algorithm_map();
void reset();
}  // namespace kdx::ivab
