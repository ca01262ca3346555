// The algorithm driver run again from the column's current state, for the trials of the NQ-curve
// feed-stage search: the same driver the solve chose, with the argument list the run driver
// gathers from the work records. The run driver hands it to the NQ curves as the call they make.
//
// In:     the run driver's own arguments.
// Out:    the driver's status in word 7 of UU_KDXRC1.
// Status: the driver's. Kept: none.
#include "engine/pxdn/records.h"
#include "src/driver/driver.h"
#include "src/driver/run.h"
#include "src/driver/solve.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

void rerun_algorithm_driver(Run& r) {
  // Three-phase columns go through the same dispatch as the solve, so that every driver the
  // solve can choose is rerun here as well.
  switch (choose_driver(KDXR_RDREA1.on(words::LNEWTN), KDXR_RDREA1.on(words::LNEW3P),
                        PXDN_RDR3X4.on(rdr3x4::THREE_PHASE), r.intv(intv::IALG))) {
    case SolveDriver::UDL3ZR: call_udl3zr(r); break;
    case SolveDriver::UDL03K: call_udl03k(r); break;
    case SolveDriver::UDL03Z: call_udl03z(r); break;
    case SolveDriver::UDL03Q: call_udl03q(r); break;
    case SolveDriver::UDL03: call_udl03(r); break;
  }
}

}  // namespace kdx
