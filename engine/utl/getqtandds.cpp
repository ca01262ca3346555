/*
 * Answers with the real missing marker in both tout and dt, whatever the inputs; none is read.
 */
#include "engine/dms/dms.h"
#include "engine/utl/utl.h"

extern "C" void UTL_KDXR_GETQTANDDS(const kdx::Word*, const kdx::Int*, const kdx::Word*, const kdx::Real*,
                                    const kdx::Int*, kdx::Real*, kdx::Real* tout, kdx::Real* dt) {
  *tout = DMS_RGLOB.r(kdx::dmsw::RMISS);
  *dt = DMS_RGLOB.r(kdx::dmsw::RMISS);
}
