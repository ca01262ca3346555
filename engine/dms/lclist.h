// Property tables of the component list in use, and plain word copies, of the data management
// library.
#pragma once
#include "core/record.h"

extern "C" {
// The component list in use: word 1 the components the tables hold room for, word 2 the list's
// position in every table. This engine keeps one list (the simulation's), at position 0.
extern kdx::Record<4> DMS_LCLIST;

// Offset of property table `table` (1 to 80) for the list in use: the table's first word is data-
// store word DMS_LCLIST(2) + offset + 1, and it holds two words per simulation component (table 35,
// the ideal-gas enthalpies, takes N values and then N derivatives there). The area is made on the
// first request after a reset and kept. `word` is the caller's count or record word; the tables are
// sized for the simulation's components whatever it holds. 0 for another table number, or when
// the store is exhausted.
kdx::Int DMS_ALIPOFF3(const kdx::Int* table, const kdx::Int* word);

// Copy count words (DMS_COPY: integers or packed text) or reals (DMS_RCOPY) from the first area
// to the second; the two may overlap. A count of 0 or less copies nothing.
void DMS_COPY(const kdx::Int* from, kdx::Int* to, const kdx::Int* count);
void DMS_RCOPY(const kdx::Real* from, kdx::Real* to, const kdx::Int* count);
}
