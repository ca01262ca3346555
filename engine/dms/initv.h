// The data management library's initial values: word 2 is the value an integer option starts
// from when nobody gave it (the integer missing marker).
#pragma once
#include "core/record.h"

extern "C" {
extern kdx::Record<4> DMS_INITV;
}
