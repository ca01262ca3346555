// The pack and residual passes of the three-phase iteration vectors read the same column values:
// pack stores each in x, residual its change d = value - x and the sum of the squared changes.
#pragma once
#include "core/views.h"

namespace kdx {

struct VectorRead {
  RVec x, d;
  bool residual = false;
  Int pos = 0;
  Real sum = 0.0;
  void put(Real value) {
    ++pos;
    if (!residual) {
      x(pos) = value;
      return;
    }
    d(pos) = value - x(pos);
    sum += d(pos) * d(pos);
  }
};

}  // namespace kdx
