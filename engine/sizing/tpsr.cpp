#include "engine/sizing/tpsr.h"

extern "C" void TPSR_DBVER(const kdx::Int*, const kdx::Int*) {}

#include "engine/sizing/records.h"

extern "C" void TPSR_TPSAR(const kdx::Int*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*,
                           kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*,
                           kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*,
                           kdx::Word*, kdx::Word*, kdx::Int* status, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*,
                           kdx::Word*) {
  TPSR_TPERR.i(1) = -1;
  *status = -1;
}
