// Stream attributes after a property evaluation.
#pragma once
#include "core/types.h"

extern "C" {
// Brings the stream attributes of a polymer or component-attribute paragraph up to date after a
// property evaluation (data store, a count, the paragraph's word, a flag). This engine's streams
// carry no component attributes, so there is nothing to update.
void SHS_CAUPDT(kdx::Word* plex, const kdx::Int* count, const kdx::Int* paragraph, const kdx::Int* flag);
}
