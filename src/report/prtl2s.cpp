// PRTL2S: the echo of the stages with two liquid phases and of the key components of the second
// liquid phase.
//   In: INTV (counts 220 and 48, stage lists 216/217, component list 49); the lengths and
//   REALV are not read beyond INTV's bounds. Out: report lines. Status: none. Kept state: none.
#include <algorithm>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/report/echo.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/chkslt.h"

namespace kdx {

namespace {

using Lists = report::EchoLists;

void two_liquid_stages(const Lists& l) {
  const Int n = l.count(220);
  if (n == 0) return;
  report::section(n + 4);
  report::put({"", "   **** L2-STAGES SPECIFICATIONS ****", "",
               fmt::X(4) + "TWO LIQUID PHASE CALCULATIONS ARE PERFORMED FOR" + fmt::X(4) + "STAGE  TO  STAGE"});
  for (Int k = 1; k <= n; ++k) {
    const Int first = l.at(216, k);
    Int last = l.at(217, k);
    if (dms::is_marker(last, l.imiss)) last = first;
    report::put(fmt::X(55) + fmt::I(first, 4) + fmt::X(7) + fmt::I(last, 4));
  }
}

void key_components(const Lists& l) {
  const Int n = l.count(48);
  if (n == 0) return;
  report::section(n + 4);
  report::put({"", "   **** L2-COMPS SPECIFICATIONS ****", "",
               fmt::X(4) + "KEY COMPONENTS IN THE SECOND LIQUID PHASE" + fmt::X(8) + "COMPONENT"});
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  for (Int k = 1; k <= n; ++k) {
    const Int c = l.at(49, k);
    report::put(fmt::X(54) + fmt::A(c >= 1 && c <= ncomp ? salt_name(c) : "", 8));
  }
}

}  // namespace

void PRTL2S(Int& lintv, Int& /*lrealv*/, Int* intv, Real* /*realv*/) {
  if (intv == nullptr) return;
  const Lists l = report::echo_lists(intv, nullptr, lintv, 0);
  two_liquid_stages(l);
  key_components(l);
}

}  // namespace kdx
