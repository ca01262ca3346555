// One value in the report's units, for every section of the report file: the report pass and the
// sizing and rating reports convert their SI values through it.
#pragma once
#include <string>

#include "core/types.h"

namespace kdx::report {

// The converted value, its unit label and its 20-character text.
struct Value {
  Real v = 0;
  std::string label, text;
};
Value convert(Int code, Real si, Int format = 10);

}  // namespace kdx::report
