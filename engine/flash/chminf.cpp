// Chemistry queries. This engine models no electrolyte chemistry: every chemistry has no
// reactions and no salts, and its lists are empty (position 0).
#include "engine/dms/dms.h"
#include "engine/flash/entries.h"

using kdx::Int;
using kdx::Real;

extern "C" void FLSH_CHMINF(const Int*, Int* a2, Int* a3, Int* nreac, Int* saltcomps, Int* saltcoefs, Int* nsalt) {
  for (Int* p : {a2, a3, nreac, saltcomps, saltcoefs, nsalt})
    if (p) *p = 0;
}
extern "C" void FLSH_CHMINF_KSTOIC(const Int*, Int* pos) { if (pos) *pos = 0; }
extern "C" void FLSH_CHMINF_KSALT(const Int*, Int* pos) { if (pos) *pos = 0; }
extern "C" void FLSH_CHMINF_STOIC_DATA(const Int*, Int* pos) { if (pos) *pos = 0; }
extern "C" void FLSH_CHMINF_SALT_DATA(const Int*, Int* pos) { if (pos) *pos = 0; }
extern "C" void FLSH_CHMINF_PARAM(const Int*, Int* basis, Real* value) {
  if (basis) *basis = 0;
  if (value) *value = 0.0;
}
