// IVAB_ALGMAP: the algorithm map of a column block, kept in memory for the host and tests.
#include "engine/ivab/ivab.h"

namespace kdx::ivab {
namespace {
AlgorithmMap& kept() {
  static AlgorithmMap m;
  return m;
}
}  // namespace

const AlgorithmMap& last_algorithm_map() { return kept(); }
void reset() { kept() = AlgorithmMap{}; }
}  // namespace kdx::ivab

extern "C" void IVAB_ALGMAP(kdx::Word*, kdx::Int* intv, const kdx::Int* mode) {
  auto& m = kdx::ivab::kept();
  m.calls++;
  m.mode = *mode;
  m.algorithm = intv[4 - 1];
}
