// Checks of a component list once the property system has looked it up.
#pragma once
#include <string>
#include <vector>

#include "engine/props/thermo.h"

namespace kdx::host {

// A component given twice under two names (a databank name and its CAS number, say) is one
// databank entry listed twice: the second would get its own flows and the two would double the
// entry's amount. Answers the 0-based place of the repeat and fills `what` with the one line
// to print; -1 when every entry is distinct. `given` are the names as the user wrote them.
int repeated_component(const props::Mixture& mix, const std::vector<std::string>& given, std::string& what);

}  // namespace kdx::host
