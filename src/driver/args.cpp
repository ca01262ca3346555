// The column's arrays by position and offset for the calls of the run driver.
#include "src/driver/args.h"

#include "engine/dms/dms.h"
#include "src/records/records.h"

namespace kdx::args {

Int* iv(Run& r, Int pos) { return pos >= 1 && pos <= r.intv.size() ? r.intv.data() + (pos - 1) : nullptr; }
Real* rv(Run& r, Int pos) { return pos >= 1 && pos <= r.realv.size() ? r.realv.data() + (pos - 1) : nullptr; }
Int* I(Run& r, int k) { return iv(r, KDXR_RDINDX.i(k)); }
Real* R(Run& r, int k) { return rv(r, KDXR_RDINDX.i(k)); }
Int* W1at(Run& r, Int off) { return off >= 1 ? reinterpret_cast<Int*>(r.call.wkarea1 + (off - 1)) : nullptr; }
Real* W2at(Run& r, Int off) { return off >= 1 ? reinterpret_cast<Real*>(r.call.wkarea2 + (off - 1)) : nullptr; }
Word* plex_at(Int off) { return off >= 1 ? DMS_PLEX + (off - 1) : nullptr; }

}  // namespace kdx::args
