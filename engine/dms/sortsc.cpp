// DMS_SORTSC: stage numbers sorted for the column's segment table, each once.
// Inputs: the count and the list. Output: the sorted distinct numbers, the count they leave.
// Status: none. Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"

extern "C" void DMS_SORTSC(kdx::Int* count, const kdx::Int* list, kdx::Int* s) {
  const kdx::Int n = std::max<kdx::Int>(*count, 0);
  std::copy(list, list + n, s);
  std::sort(s, s + n);
  *count = static_cast<kdx::Int>(std::unique(s, s + n) - s);
}
