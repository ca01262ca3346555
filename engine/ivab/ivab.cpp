#include "engine/ivab/ivab.h"
#include "engine/dms/dms.h"

extern "C" void IVAB_NUMNI(const kdx::Int*, const kdx::Int*, const kdx::Int*, kdx::Int* ni) {
  *ni = DMS_NCOMP.i(kdx::dmsw::NCOMP);
}

extern "C" void IVAB_KDXCHM(const kdx::Int*, const kdx::Int* propopt, kdx::Int* count, kdx::Int* list1,
                            kdx::Int* list2, kdx::Int* list3) {
  *count = 0;
  if (propopt[3 - 1] == 0) return;
  list1[0] = 0;
  list2[0] = 0;
  list3[0] = -propopt[3 - 1];
  *count = 1;
}
