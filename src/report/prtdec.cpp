// PRTDEC: the echo of the decanter specifications: stage, return fractions of the two liquid
// phases, temperature and degrees of subcooling in report units.
//   In: ND, INTV (stage list 50; REALV lists 57, 52, 54, 58), REALV, the driver's unit-label and
//   value-text areas (2 x 3 and 5 x 4 words at least). Out: report lines. Status: none.
//   Kept state: none.
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/report/report.h"
#include "src/report/echo.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {

namespace {

using report::convert_into;

std::string field(const Word* text, Real value) { return report::field(text, value, 10); }

}  // namespace

void PRTDEC(Int& nd, Int& lintv, Int& lrealv, Int* intv, Real* realv, Word* labels, Word* texts) {
  if (intv == nullptr || realv == nullptr || labels == nullptr || texts == nullptr) return;
  const report::EchoLists l = report::echo_lists(intv, realv, lintv, lrealv);
  report::section(nd + 6);
  report::put({"", "   **** DECANTER SPECIFICATIONS ****", "", fmt::X(16) + "RETURN FRACTIONS",
               fmt::X(4) + "STAGE" + fmt::X(6) + "PHASE 1" + fmt::X(4) + "PHASE 2" + fmt::X(5) + "TEMPERATURE" +
                   fmt::X(6) + "DEGSUB"});
  for (Int i = 1; i <= nd; ++i) {
    Word* text1 = texts;
    Word* text2 = texts + 5;
    Word* text3 = texts + 10;
    Word* text4 = texts + 15;
    const Real f1 = convert_into(0, l.rat(57, i), labels, text1);
    const Real f2 = convert_into(0, l.rat(52, i), labels, text2);
    const Real t = l.rat(54, i);
    const Real tr = convert_into(22, t, labels + 2, text3);
    // A decanter given by its temperature shows no degrees of subcooling.
    Real sub = l.rat(58, i);
    if (dms::below_marker(t, l.rmiss) && sub < DMS_RGLOB.r(dmsw::FLOOR)) sub = l.rmiss;
    const Real dt = convert_into(31, sub, labels + 4, text4);
    if (i == 1) report::put(fmt::X(39) + unpack_words(labels + 2, 2) + fmt::X(9) + unpack_words(labels + 4, 2));
    report::put(fmt::X(4) + fmt::I(l.at(50, i), 3) + fmt::X(4) + " " + field(text1, f1) + " " + field(text2, f2) +
                fmt::X(4) + field(text3, tr) + fmt::X(6) + field(text4, dt));
  }
}

}  // namespace kdx
