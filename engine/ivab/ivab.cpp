#include "engine/ivab/ivab.h"
#include "core/intv_words.h"
#include "engine/dms/dms.h"

extern "C" void IVAB_NUMNI(const kdx::Int*, const kdx::Int*, const kdx::Int*, kdx::Int* ni) {
  *ni = DMS_NCOMP.i(kdx::dmsw::NCOMP);
}

extern "C" void IVAB_KDXCHM(const kdx::Int* intv, const kdx::Int* propopt, kdx::Int* count, kdx::Int* list1,
                            kdx::Int* list2, kdx::Int* list3) {
  *count = 0;
  if (propopt[3 - 1] == 0) return;
  // The property method's chemistry holds on every stage; a stage count the block does not give
  // leaves the first stage alone.
  const kdx::Int nstg = intv ? intv[kdx::intv::NSTG - 1] : 1;
  list1[0] = 1;
  list2[0] = nstg >= 1 && nstg != DMS_GLOBAL.i(kdx::dmsw::IMISS) ? nstg : 1;
  list3[0] = -propopt[3 - 1];
  *count = 1;
}
