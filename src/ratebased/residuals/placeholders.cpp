// Routines of the rate-based residuals not built yet, with their real argument lists. None has a
// status argument: each leaves the not-built status in the drivers' status word (UU_KDXRC1
// word 7) with its message and writes no row, so the caller's row count fails honestly.
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/shared/not_built.h"

namespace kdx {
namespace {
// The first failure wins: not_built is called only while the status word is 0. If VTOSPC and then
// VTRXRT are reached, the status from VTOSPC stays and the second call does nothing.
void stop_not_built(const char* name, const char* what) {
  if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = not_built(name, what);
}
}  // namespace

// The parameters are unnamed because none is read or written. Their types and order still matter:
// C++ would take a changed list as a different overload, and callers of the declared one would not
// link.
void VTOSPC(Int*, Real*, Int&, Real*, Int&, Real*, Int&, Int&, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*,
            Int*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Real*, Real*, Real*, Real*,
            Int*, Int*, Real*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Int*, Int*, const vt::BlockIndex&, Real*, Real*, Real*, Int*, Int*,
            Int*, Int&, Int*, Int*, Int&, Int*, Int*, Real*, Real*, Int&, Int&, Real&, Int*, Int*) {
  stop_not_built("VTOSPC", "RATE-BASED OUTLET AND FEED-FLASH ROWS");
}

// Row counters passed by reference keep the value they had on entry, so the status word and the
// unchanged count are the only traces of the call.
void VTDSPC(Int*, Real*, Int&, Real*, Int&, Real*, Int*, Real*, Real*, Real*, Int*, Int*, Int*, Int*, Real*, Real*,
            Real*, Real*, Real*, Real*, Int*, Int*, Real*, Real*, Int*, Int*, Real*, Real*, Real*, Real*, Int*, Int*,
            Int*, Int*, Int*, Int*, Int*, Real*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*,
            Int*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Real*, Int*, Real&, Int*, Real*, Int&, Int*, Int*) {
  stop_not_built("VTDSPC", "RATE-BASED DESIGN-SPECIFICATION ROWS");
}

// Scalar results passed by reference are not set here, so a caller sees whatever it stored in them
// beforehand and must look at the status before using them.
void VTAVMW(Int&, Int&, Int&, Int&, Int&, Int*, Real*, Real&, Real*, Real&, Int&, Int*, Int*, Real*, Real*, Real*,
            Real*, Real*, Real*, Int*, Int*, Real*, Int*, Int*, Real*, Int*, Int*, Int*, Int*, Int&) {
  stop_not_built("VTAVMW", "RATE-BASED SPECIFICATION STREAM TERMS");
}

// As with VTAVMW, a property value read after this call is the caller's own earlier one.
void VTRXNT(Int&, Int*, Real*, Real&, Int&, Real*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Int*,
            Real*, Real*, Real*, Real*, Int*, Int*, Int*, Int*, Int*, Int*, Real*, Int*, Int*, Int*, Int*, Int*, Int*,
            Real*, Real*, Real&, Real&, Real&, Real&, Real*, Real&, Real&, Int&) {
  stop_not_built("VTRXNT", "RATE-BASED PROPERTY SPECIFICATIONS");
}

// position_kinetics calls this with zeroed rate, generation and derivative arrays, so it returns
// zeros with located still true. Those zeros mean no reaction only if the status word is also 0.
void VTRXRT(Int&, Int&, Int&, Int&, Int&, Real&, Real&, Real&, Real&, Real&, Real*, Real*, Int*, Int*, Int*, Real*,
            Real*, Real*, Real*, Real*, Int&, Real&, Real&, Int&, Real&, Real&, Real&, Real*, Real&, Real*, Int&, Int&,
            Int&, Int&, Real*, Real*, Real*, Real*, Int&, Real*, Real*, Int&, Int*, Int&, Real*, Int&, Int*, Int&,
            Real*, Real&, Real*, Int*, Int&, Real*, Real*, Int&, Int&, Int*, Int&, Int*, Int*, Int*) {
  stop_not_built("VTRXRT", "RATE-BASED REACTION RATES");
}

}  // namespace kdx
