// Aqueous ions and salt solids among a mixture's components (data/electrolytes; docs/properties.md,
// "Ions and salts as components"). An ion's liquid activity is on the molality scale,
// x gamma 1000/MW_w; a solid takes no part in the liquid's activity model.
#pragma once
#include "engine/props/thermo.h"

namespace kdx::props {

// Charge of component i (0-based; 0 for a molecule, a solid or an index outside the list).
int charge(const Mixture& m, int i);
bool is_ion(const Mixture& m, int i);
bool is_solid(const Mixture& m, int i);

}  // namespace kdx::props
