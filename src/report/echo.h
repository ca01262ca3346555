// The stage-specification echo sections' view of the input lists (a count word, and words that
// hold the positions of parallel INTV or REALV lists) and their conversions into the driver's
// text areas in the echo form.
#pragma once
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "core/types.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/report/report.h"

namespace kdx::report {

struct EchoLists {
  Int* intv = nullptr;
  Real* realv = nullptr;
  Int lintv = 0, lrealv = 0, imiss = 0;
  Real rmiss = 1e35;
  Int iv(Int k) const { return k >= 1 && k <= lintv ? intv[k - 1] : imiss; }
  // Entry k of the INTV (at) or REALV (rat) list whose position word `word` holds; the missing
  // marker when the list or the entry is off its vector.
  Int at(Int word, Int k) const {
    const Int pos = iv(word);
    return dms::position_given(pos, imiss) ? iv(pos + k - 1) : imiss;
  }
  Real rat(Int word, Int k) const {
    const Int pos = iv(word), a = pos + k - 1;
    return realv && dms::position_given(pos, imiss) && a <= lrealv ? realv[a - 1] : rmiss;
  }
  Int count(Int word) const {
    const Int n = iv(word);
    return dms::position_given(n, imiss) ? n : 0;
  }
  // A last stage that is not given: a range of one stage.
  Int last(Int word, Int k, Int first) const {
    const Int s = at(word, k);
    return dms::is_marker(s, imiss) ? first : s;
  }
};

inline EchoLists echo_lists(Int* intv, Real* realv, Int lintv, Int lrealv) {
  return EchoLists{intv, realv, lintv, lrealv, DMS_GLOBAL.i(dmsw::IMISS), DMS_RGLOB.r(dmsw::RMISS)};
}

// One conversion in the echo form (9, -5: the value in the text's first twelve characters);
// returns the value in report units.
inline Real convert_into(Int code, Real si, Word* label, Word* text) {
  Real out = 0;
  const Int format = 9, sixth = -5;
  ZREP_RCONV1(&code, &si, &out, label, &format, &sixth, text);
  return out;
}

// The first `width` characters of a value's text. The library's short text may run past them (an
// exponent form, the missing marker's text): cutting it would print another number, so such a
// value is written again in that width.
inline std::string field(const Word* text, Real value, int width) {
  const std::string s = unpack_words(text, 5);
  if (s.find_first_not_of(' ', static_cast<size_t>(width)) == std::string::npos) return s.substr(0, static_cast<size_t>(width));
  if (!dms::given(value))
    return fmt::A(std::string(static_cast<size_t>(width) - 7, ' ') + "MISSING", width);
  return fmt::G(value, width, width >= 12 ? 5 : 4);
}

}  // namespace kdx::report
