// One reset of every shared record, generated from the record tables themselves, so that a
// record added to a table is cleared by every fixture without a list to keep up to date.
#pragma once
#include "engine/du/records.h"
#include "engine/flash/records.h"
#include "engine/llex/records.h"
#include "engine/numerics/records.h"
#include "engine/ppstub/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/ratebased.h"
#include "src/records/electrolyte.h"
#include "src/records/newton.h"
#include "src/records/records.h"

namespace kdx::test {

// Every model record and every engine record to zero. The data store's own globals are left to
// dms::reset, which gives them the engine's start values rather than zeros.
inline void reset_records() {
#define KDX_RECORD(name, n) name.clear();
#include "src/records/records.def"
#include "src/records/ratebased.def"
#include "src/records/electrolyte.def"
#include "src/records/newton.def"
#include "engine/du/records.def"
#include "engine/flash/records.def"
#include "engine/llex/records.def"
#include "engine/numerics/records.def"
#include "engine/ppstub/records.def"
#include "engine/pxdn/records.def"
#include "engine/sizing/records.def"
#include "engine/uu/records.def"
#undef KDX_RECORD
}

}  // namespace kdx::test
