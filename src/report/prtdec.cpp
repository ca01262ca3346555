// PRTDEC: the echo of the decanter specifications: stage, return fractions of the two liquid
// phases, temperature and degrees of subcooling in report units.
//   In: ND, INTV (stage list 50; REALV lists 57, 52, 54, 58), REALV, the driver's unit-label and
//   value-text areas (2 x 3 and 5 x 4 words at least). Out: report lines. Status: none.
//   Kept state: none.
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {

namespace {

struct Lists {
  Int *intv;
  Real* realv;
  Int lintv, lrealv, imiss;
  Real rmiss;
  Int iv(Int k) const { return k >= 1 && k <= lintv ? intv[k - 1] : imiss; }
  Int at(Int word, Int k) const {
    const Int pos = iv(word);
    return pos >= 1 && pos != imiss ? iv(pos + k - 1) : imiss;
  }
  Real rat(Int word, Int k) const {
    const Int pos = iv(word), at = pos + k - 1;
    return pos >= 1 && pos != imiss && at <= lrealv ? realv[at - 1] : rmiss;
  }
};

// One conversion into the driver's areas: value text `text` (five words) and unit label `label`
// (two words), as the report library fills them in these echo sections; returns the value in
// report units.
Real convert_into(Int code, Real si, Word* label, Word* text) {
  Real out = 0;
  const Int format = 9, sixth = -5;
  ZREP_RCONV1(&code, &si, &out, label, &format, &sixth, text);
  return out;
}

// The ten characters of a value's field. The library's short text may run past ten characters
// (an exponent form, the missing marker's text): cutting it would print another number, so such
// a value is written again in ten.
std::string field(const Word* text, Real value) {
  const std::string s = unpack_words(text, 5);
  if (s.find_first_not_of(' ', 10) == std::string::npos) return s.substr(0, 10);
  if (!(value < DMS_RGLOB.r(dmsw::RMISS))) return fmt::A("   MISSING", 10);
  return fmt::G(value, 10, 4);
}

}  // namespace

void PRTDEC(Int& nd, Int& lintv, Int& lrealv, Int* intv, Real* realv, Word* labels, Word* texts) {
  if (intv == nullptr || realv == nullptr || labels == nullptr || texts == nullptr) return;
  const Lists l{intv, realv, lintv, lrealv, DMS_GLOBAL.i(dmsw::IMISS), DMS_RGLOB.r(dmsw::RMISS)};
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
    if (t < l.rmiss && sub < DMS_RGLOB.r(dmsw::FLOOR)) sub = l.rmiss;
    const Real dt = convert_into(31, sub, labels + 4, text4);
    if (i == 1) report::put(fmt::X(39) + unpack_words(labels + 2, 2) + fmt::X(9) + unpack_words(labels + 4, 2));
    report::put(fmt::X(4) + fmt::I(l.at(50, i), 3) + fmt::X(4) + " " + field(text1, f1) + " " + field(text2, f2) +
                fmt::X(4) + field(text3, tr) + fmt::X(6) + field(text4, dt));
  }
}

}  // namespace kdx
