// End-of-block message for a block status.
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/statxt.h"

// code: block status, unchanged. a2, a3, a4: handed on to the message service.
KDX_API void KDXR_EUDL03(const kdx::Int* code, kdx::Int* a2, kdx::Int* a3, kdx::Int* a4) {
  using kdx::Int;
  Int m = kdx::table_status(*code);
  if (*code >= -1099 && *code <= -1001) {
    Int eo = *code + 1000;
    UU_EOERR(&eo, a2, a3, a4);
    return;
  }
  Int n = kdx::kStatMapLength;
  UU_STAT01(&m, kdx::statxt(), kdx::stamap(), &n, a4, a2, a3);
}
