// The results-summary records of a report pass as text (`koldrax run --summary`): one statement
// a line, as the block wrote them.
#pragma once
#include <cstddef>
#include <string>

namespace kdx::host {

// The items from position `first` of the engine's summary items on. A statement ends at an end
// item; a record opens with "RECORD key (list set n):". Texts are shown trimmed, reals in
// exponent form, a unit index as {u n}, brackets as ( and ), an attribute joined to its value.
std::string summary_text(size_t first);

}  // namespace kdx::host
