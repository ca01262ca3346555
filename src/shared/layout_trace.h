// History trace of the walk's row groups, shared by the dimension and pattern services: the start
// line, a line before each item and one after each group, at the levels word 39 of ZMTH_KDXRC3
// asks for.
#pragma once
#include "core/types.h"

namespace kdx::layout_walk {

class Tracer {
 public:
  Tracer(const char* routine, Int& calls);
  // The running counts the lines show.
  void show(Int item, const char* label, int level, Int neqn, Int nnz) const;
  bool on() const { return level_ > 0; }

 private:
  Int level_;
};

}  // namespace kdx::layout_walk
