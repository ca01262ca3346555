// The data-store position of a block's identifier.
#pragma once
#include "core/types.h"

extern "C" {
// The position id of the two packed words of the identifier of the block whose pointer word is
// *blkptr: the identifier is DMS_PLEX words id and id + 1. 0 when the pointer locates no block
// record or the record holds no identifier.
void DMS_BLKID(const kdx::Int* blkptr, kdx::Int* id);
}
