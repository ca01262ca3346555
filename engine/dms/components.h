// Component identification of the data management library: formulas of the simulation's
// components, and positions of a component in a component list.
#pragma once
#include <string>
#include "core/types.h"

extern "C" {
// Identifier (simulation component number) of the component with the given formula, 0 if none.
kdx::Int DMS_KFORMC(const char* formula, const kdx::Int* length);
// Position of component id in the list of n components (1-based), 0 when absent. The four
// middle arguments select the search variant; this engine has the one plain search.
kdx::Int DMS_KIDVEC(const kdx::Int* id, const kdx::Int* list, const kdx::Int* a, const kdx::Int* b,
                    const kdx::Int* c, const kdx::Int* d, const kdx::Int* n);
// Brackets work-space calls made on behalf of the simulation (1 enter, 0 leave); no effect here.
void DMS_SIMBEAD(const kdx::Int* flag);
}

namespace kdx::dms {
// The property system records each component's formula when it loads the components.
void set_component_formula(Int component, const std::string& formula);
void clear_component_formulas();
}  // namespace kdx::dms
