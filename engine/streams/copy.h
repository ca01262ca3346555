// Stream vectors reached by their data-store offsets: copy, clear, the substream table a flash
// takes, and the component-attribute carry of an outlet.
#pragma once
#include "core/types.h"

namespace kdx::shs {
// Words of a stream's vector (its identifier words after it left out): three for a heat stream,
// the material layout otherwise, also for a class the store does not know.
Int vector_length(Int stream);
}  // namespace kdx::shs

extern "C" {
// The substream table of a stream of the given class for a flash: for k = 1..nsub, the first
// word of substream k counted from 1 at the stream's first word, and the substream's type.
void SHS_STRVEC(const kdx::Int* stream_class, const kdx::Int* nsub, kdx::Int* positions, kdx::Int* types);
// Copies the vector of a stream of the given class from the data-store offset `from` onto the
// one at `to` (offsets as SHS_LOCATS gives them; nothing is done for an offset below 1).
void SHS_JQSCPY(const kdx::Int* stream_class, const kdx::Int* from, const kdx::Int* to);
// Sets every word of the vector of a stream of the given class at data-store offset `at` to the
// real missing marker.
void SHS_SMISS(const kdx::Int* stream_class, const kdx::Int* at);
// Carries the component attributes of the stream whose vector starts at data-store word `source`
// into the outlet vector (nsub substreams, two work lists). This engine's streams carry no
// component attributes, so nothing is carried.
void SHS_CASPLT(const kdx::Word* source, kdx::Real* outlet, const kdx::Int* nsub, kdx::Int* work1, kdx::Int* work2);
}
