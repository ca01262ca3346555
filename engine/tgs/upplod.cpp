// TGS_UPPLOD: the column descriptors of a table of property sets.
//   In: the sets' pointer words. Out: the eight integer column lists and three real lists (see
//   tgs.h). Status: none; a pointer word that names no set has no columns. Kept state: none.
#include <string>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/tgs/tgs.h"
#include "engine/upp/upp.h"

using kdx::Int;
using kdx::Real;

extern "C" void TGS_UPPLOD(const Int* n, const Int* sets, Int* set_of, Int* property, Int* unit, Int* name,
                           Int* phase, Int* code, Int* pcode, Int* place, Real* r1, Real* r2, Real* r3) {
  Int j = 0;
  for (Int k = 0; k < *n; ++k) {
    Int pos = 0;
    for (const kdx::upp::Entry& e : kdx::upp::entries_of(sets[k])) {
      const Int q = kdx::upp::quantity_code(e.property);
      set_of[j] = k + 1;
      property[j] = e.property;
      unit[4 * j] = q, unit[4 * j + 1] = e.phase, unit[4 * j + 2] = e.property, unit[4 * j + 3] = 0;
      const std::string id = std::string(kdx::upp::property_name(e.property)) + "        ";
      name[2 * j] = kdx::pack4(id.substr(0, 4)).i;
      name[2 * j + 1] = kdx::pack4(id.substr(4, 4)).i;
      phase[j] = e.phase;
      code[j] = q;
      pcode[j] = 10 * e.phase;
      place[j] = ++pos;
      r1[j] = r2[j] = r3[j] = DMS_RGLOB.r(kdx::dmsw::RMISS);
      ++j;
    }
  }
}
