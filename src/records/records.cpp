#include "src/records/records.h"

#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "src/records/records.def"
#undef KDX_RECORD
