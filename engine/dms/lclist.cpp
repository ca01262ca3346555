// Property tables of the list in use and word copies. A table is an engine block reached by its
// own small pointer word, so a reset of the store forgets it with the other engine blocks and the
// next request makes it again.
#include "engine/dms/lclist.h"

#include <cstring>
#include <map>

#include "engine/dms/dms.h"
#include "engine/dms/store.h"

extern "C" {
kdx::Record<4> DMS_LCLIST;
}

namespace {
using kdx::Int;

constexpr Int kPropertyTables = 80;
constexpr Int kFirstTablePointer = 10;  // table t at pointer word 10 + t, below the first handle (100)

// Words a table was made with, by pointer word; a table smaller than the simulation now needs
// (the components were loaded after it was made) is made again.
std::map<Int, Int>& table_lengths() {
  static std::map<Int, Int> m;
  return m;
}
}  // namespace

extern "C" {

Int DMS_ALIPOFF3(const Int* table, const Int*) {
  if (*table < 1 || *table > kPropertyTables) return 0;
  const Int pointer = kFirstTablePointer + *table;
  const Int ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP) > 0 ? DMS_NCOMP.i(kdx::dmsw::NCOMP) : 0;
  const Int need = 2 * ncomp + 2;
  Int at = kdx::dms::locate(pointer);
  auto it = table_lengths().find(pointer);
  if (at == 0 || it == table_lengths().end() || it->second < need) {
    at = kdx::dms::allocate_fixed(pointer, need);
    if (at == 0) return 0;
    table_lengths()[pointer] = need;
  }
  DMS_LCLIST.i(1) = ncomp;
  return at - 1 - DMS_LCLIST.i(2);
}

void DMS_COPY(const Int* from, Int* to, const Int* count) {
  if (*count > 0 && from != to) std::memmove(to, from, sizeof(Int) * static_cast<size_t>(*count));
}

void DMS_RCOPY(const kdx::Real* from, kdx::Real* to, const Int* count) {
  if (*count > 0 && from != to) std::memmove(to, from, sizeof(kdx::Real) * static_cast<size_t>(*count));
}

}  // extern "C"
