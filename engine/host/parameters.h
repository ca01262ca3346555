// The user's binary parameters of a column input file: [PARAMETERS.<method>] sections, read for
// the property method in use.
#pragma once
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "engine/host/input.h"
#include "engine/props/thermo.h"

namespace kdx::host {

// Reads the PARAMETERS table of `in` (absent: no user parameters). Every section is checked
// (known method, known keys, components among `components` by name without regard to case, I
// and J different, no pair twice); the section of `method` is kept in `out`. On a fault returns
// false with the key path and the problem.
bool read_parameters(const toml::table& in, const std::vector<std::string>& components, const std::string& method,
                     props::UserParameters& out, InputError& err);

}  // namespace kdx::host
