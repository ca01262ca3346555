// The column's arrays by position and offset for the calls of the run driver.
#include "src/driver/args.h"

#include "engine/dms/dms.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"

namespace kdx::args {

Int* iv(Run& r, Int pos) { return input::at(r.intv, pos); }
Real* rv(Run& r, Int pos) { return input::at(r.realv, pos); }
Int* ilist(Run& r, Int w) { return input::iaddr(r.intv, w); }
Real* rlist(Run& r, Int w) { return input::raddr(r.intv, r.realv, w); }
// The lookup has two steps: word k of KDXR_RDINDX holds a position, and iv turns that position
// into an address, so k itself is not a position in INTV.
Int* I(Run& r, int k) { return iv(r, KDXR_RDINDX.i(k)); }
Real* R(Run& r, int k) { return rv(r, KDXR_RDINDX.i(k)); }
// Offsets count Words from 1, so 11 gives wkarea1 + 10; 0 or less counts as not set.
Int* W1at(Run& r, Int off) { return off >= 1 ? reinterpret_cast<Int*>(r.call.wkarea1 + (off - 1)) : nullptr; }
Real* W2at(Run& r, Int off) { return off >= 1 ? reinterpret_cast<Real*>(r.call.wkarea2 + (off - 1)) : nullptr; }
Word* plex_at(Int off) { return off >= 1 ? DMS_PLEX + (off - 1) : nullptr; }

}  // namespace kdx::args
