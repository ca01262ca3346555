// Column-segment sizing data: placeholder stretch until the distillation utility library's
// segment sizing is part of this engine.
#include "src/driver/run.h"

namespace kdx {

void segment_sizing(Run&) {}

}  // namespace kdx
