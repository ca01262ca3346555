// What a column's run wrote to its history file, read back for whole-column tests.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "core/types.h"

namespace kdx::test {

// A line the Newton systems' dimension, pattern and Jacobian traces write inside the convergence
// table: a re-dimensioned system (formulation code 2 or more) traces its count and its new
// pattern there, and each Jacobian its entries (" NNZ =") at the trace level.
inline bool is_system_trace(const std::string& line) {
  return line.find("CMBDIM") != std::string::npos || line.find("NEQN") != std::string::npos ||
         line.find("CMBALS") != std::string::npos || line.find("CMBALJ") != std::string::npos ||
         line.find(" NNZ =") != std::string::npos;
}

// The Err/Tol column of the last "Convergence iterations" table of the Newton driver's history:
// entry k is the error after k iterations, so the iterations taken are its size less one.
inline std::vector<Real> iteration_errors(const std::vector<std::string>& history) {
  std::vector<Real> e;
  bool in = false;
  for (const auto& line : history) {
    if (line.find("Iter     Err/Tol") != std::string::npos) {
      in = true;
      e.clear();
      continue;
    }
    if (!in) continue;
    if (is_system_trace(line)) continue;
    char* end = nullptr;
    const long it = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || it != long(e.size())) {
      in = false;
      continue;
    }
    e.push_back(std::strtod(end, nullptr));
  }
  return e;
}

}  // namespace kdx::test
