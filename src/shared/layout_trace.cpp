// History trace of the Newton systems' structure services.
#include "src/shared/layout_trace.h"

#include <string>

#include "core/format.h"
#include "engine/numerics/records.h"
#include "src/shared/message.h"

namespace kdx::layout_walk {

// The level is read once here, so a later change to the record does not affect this tracer. The
// call count advances even with tracing off.
Tracer::Tracer(const char* routine, Int& calls) : level_(ZMTH_KDXRC3.i(39)) {
  ++calls;
  if (level_ > 0) history(std::string(" ") + routine + " START, NCALLS =" + fmt::I(calls, 12));
}

// A null label selects the before-stage line, the only one that prints item.
void Tracer::show(Int item, const char* label, int level, Int neqn, Int nnz) const {
  if (level_ < level) return;
  if (label == nullptr)
    history(" BEFORE STAGE" + fmt::I(item, 4) + " NEQN =" + fmt::I(neqn, 6) + " NNZ =" + fmt::I(nnz, 8));
  else
    history(std::string(" ") + label + " NEQN =" + fmt::I(neqn, 6) + " NNZ =" + fmt::I(nnz, 8));
}

}  // namespace kdx::layout_walk
