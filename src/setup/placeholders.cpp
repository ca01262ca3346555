// Placeholders of the initial-profile and chemistry set-up routines that the run driver calls.
// They are weak: the set-up's own definitions replace them. None of them has a status; without
// them no stored profile is restored (the column starts afresh) and nothing is re-mapped.
#include "src/driver/neighbours.h"

namespace kdx {

__attribute__((weak)) void RDSCAL(Int*, Real*, Int) {}
__attribute__((weak)) Int PRFRST(const ColumnCall&) { return 1; }
__attribute__((weak)) void RDPREM(const ColumnCall&, Int, Int) {}
__attribute__((weak)) void RDWSIZ(const ColumnCall&, Int, Int) {}
__attribute__((weak)) void VTKOLF(const ColumnCall&, Int) {}
__attribute__((weak)) void RDPASU(const ColumnCall&, Int) {}
__attribute__((weak)) void RDSTRD(const ColumnCall&) {}
__attribute__((weak)) void RXINIT(const ColumnCall&, const Int*) {}

}  // namespace kdx
