// Reset of the sparse solver's control blocks at the end of a block run.
#include "engine/numerics/numerics.h"

extern "C" void ZMTH_MA28BK() {}
extern "C" void ZMTH_MA30BK() {}
