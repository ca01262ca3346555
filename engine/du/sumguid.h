// Results-summary identifiers of a column block's items: the distillation utility library gives
// each listed item of the block (stage heaters, pumparounds, decanters) the identifier its
// summary records are keyed by.
#pragma once
#include <vector>

#include "core/types.h"

extern "C" {
// One list of the block: `count` entries from INTV position `at` (the stream or item list) with
// `names` (a second INTV position, not read here) of kind `kind` (1 the block's stage heaters, 2 its
// pumparounds, 4 its decanters). This engine keys its summary records by name; each call is
// kept for the engine's own records.
void DU_SUMGUID(const kdx::Int* blkptr, const kdx::Int* lintv, const kdx::Int* intv, const kdx::Int* at,
                const kdx::Int* names, const kdx::Int* count, const kdx::Int* kind);
}

namespace kdx::du {
struct GuidList {
  Int kind = 0, count = 0;
};
// The lists handed over since the engine started a block.
const std::vector<GuidList>& summary_guid_lists();
void clear_summary_guid_lists();
}  // namespace kdx::du
