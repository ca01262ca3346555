/*
 * Converts one SI value through ZREP_RCONV1 and unpacks the returned words into the label and text
 * strings of a Value.
 */
#include "src/shared/report_value.h"

#include "core/text.h"
#include "engine/report/report.h"

namespace kdx::report {

Value convert(Int code, Real si, Int format) {
  Value out;
  const Int sixth = 0;
  Word label[2]{}, text[5]{};
  ZREP_RCONV1(&code, &si, &out.v, label, &format, &sixth, text);
  out.label = unpack_words(label, 2);
  out.text = unpack_words(text, 5);
  return out;
}

}  // namespace kdx::report
