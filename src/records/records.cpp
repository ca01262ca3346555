/*
 * Defines the shared records and clears them, expanding the same four lists for both.
 */
#include "src/records/records.h"
#include "src/records/ratebased.h"
#include "src/records/electrolyte.h"
#include "src/records/newton.h"
#include "src/koldrax.h"

// C linkage and export carry over from the headers' extern declarations.
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "src/records/records.def"
#include "src/records/ratebased.def"
#include "src/records/electrolyte.def"
#include "src/records/newton.def"
#undef KDX_RECORD

// A list missing here would leave its records holding the previous column's values.
void KDXR_CLEAR_RECORDS() {
#define KDX_RECORD(name, n) name.clear();
#include "src/records/records.def"
#include "src/records/ratebased.def"
#include "src/records/electrolyte.def"
#include "src/records/newton.def"
#undef KDX_RECORD
}
