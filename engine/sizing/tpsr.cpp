/*
 * Supplies a version check that does nothing.
 */
#include "engine/sizing/tpsr.h"
#include "engine/sizing/words.h"

// Neither pointer is read, so either may be null.
extern "C" void TPSR_DBVER(const kdx::Int*, const kdx::Int*) {}

