// Numerical library.
#pragma once
#include "engine/numerics/records.h"

extern "C" {
void ZMTH_MA28BK();
void ZMTH_MA30BK();
}
