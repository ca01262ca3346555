// The [CHEMISTRY] section of a column input file: the aqueous chemistry of the property method
// (ions, dissociations, salts and Henry's-law solutes), read into the property system's
// description.
#pragma once
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "engine/host/input.h"
#include "engine/props/electrolyte.h"

namespace kdx::host {

// Reads the CHEMISTRY table of `in` (upper-case keys); absent: given = false. Every entry is
// checked (known keys, four ln K coefficients, species among `components` or the known ions,
// Henry solutes among `components`); on a fault returns false with the key path and the problem.
// `true_comps` (when given) receives TRUE-COMPS: the chemistry is the column's own, over ions and
// salt solids that are components; without it the key is refused.
bool read_chemistry(const toml::table& in, const std::vector<std::string>& components, props::Chemistry& out,
                    bool& given, InputError& err, bool* true_comps = nullptr);

}  // namespace kdx::host
