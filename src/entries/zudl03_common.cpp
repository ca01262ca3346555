// Helpers shared by the check groups of the input check.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/ivab/ivab.h"
#include "engine/streams/shs.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "core/text.h"
#include "src/entries/zudl03.h"
#include "core/intv_words.h"
#include "engine/dms/words.h"

namespace kdx::zudl03 {

Real floor_value() { return DMS_RGLOB.r(dmsw::FLOOR); }
bool three_phase(Int ialg) { return ialg == 3 || ialg == 5 || ialg == 7; }

// The input check reads its lists through the bounds-checked views, not as missing entries: a list
// placed outside the vectors is a finding, which the check reports with the position and goes on.
Int ilist(const Input& in, int w, Int k) { return in.intv(in.intv(w) + k - 1); }
Real rlist(const Input& in, int w, Int k) { return in.realv(in.intv(w) + k - 1); }

bool heat_inlet_on(const Input& in, Int s) {
  for (Int i = in.nmati() + 1; i <= in.nin; ++i)
    if (ilist(in, 42, i) == s) return true;
  return false;
}

Real effective(const Input& in, int w1, int w2, int w3) {
  if (given(in.realv(w3))) return in.realv(w3);
  if (given(in.realv(w2))) return in.realv(w2);
  return in.realv(w1);
}

bool issue(const char* routine, Int level, Int number, const std::vector<std::string>& lines) {
  return message(name8(routine), level, number, DMS_GLOBAL.i(dmsw::GLEVEL), lines);
}

std::string line(const std::string& text) { return "      " + text; }
std::string n12(Int v) { return fmt::I(v, 12); }

bool section_updates(Int flag, Int block_flag) { return flag == 1 || (!given(flag) && block_flag == 1); }
bool ranges_clash(Int a, Int b, Int c, Int d) { return a == c || (a < c && b >= d) || (a > c && b <= d); }

std::vector<Int> reaction_identifiers(IVec intv, const Int* propopt, Int n) {
  std::vector<Int> ids;
  if (intv(367) != 0) {
    for (Int k = 1; k <= n; ++k) ids.push_back(intv(intv(366) + k - 1));
    return ids;
  }
  const Int nstg = intv(intv::NSTG), len = 3 * nstg;
  Int handle = 0, off = 0, count = 0;
  if (DMS_ALLOCI(&len, &handle, &off) != 0) return ids;
  Int* a = &plex(off).i;
  IVAB_KDXCHM(intv.data(), propopt, &count, a, a + nstg, a + 2 * nstg);
  for (Int k = 1; k <= std::min(count, nstg); ++k) ids.push_back(plex(off + 2 * nstg + k - 1).i);
  DMS_ATFREE(&handle);
  return ids;
}

}  // namespace kdx::zudl03
