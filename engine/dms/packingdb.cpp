/*
 * Answers each request with the constant handle 1, keeping no state.
 */
#include "engine/dms/packingdb.h"

extern "C" kdx::Int DMS_PACKINGDB() { return 1; }
