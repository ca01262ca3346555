// Line pieces shared by the sizing and rating report pages: the page handler, the section box and
// the label-and-value lines (4 blanks, a 30-character label, then the value in its column).
#pragma once
#include <array>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "core/types.h"
#include "engine/dms/blkid.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/report/report.h"
#include "src/shared/report_value.h"
#include "src/shared/message.h"
#include "src/shared/store.h"
#include "src/shared/tray_keywords.h"

namespace kdx::sizing_lines {

inline void put(const std::string& line) { write_line(DMS_FLES.i(dmsw::REPORT_UNIT), line); }
inline void blank(int n = 1) {
  for (int k = 0; k < n; ++k) put("");
}
inline void reserve(Int lines, Int flag) {
  const Int three = 3;
  ZREP_RPTHDR(&lines, &flag, &three, &DMS_RPTGLB.i(2));
}
// The banner page test: a new page when the page is more than half used.
inline bool half_used() { return 2 * ZREP_RPT.i(report::RPT_LINES_USED) > ZREP_RPT.i(report::RPT_PAGE_LENGTH); }

// A section's entry of a list of the input vectors (unchecked: the callers hold the section counts).
struct Lists {
  const Int* intv;
  const Real* realv;
  Int il(int w, Int i) const { return intv[intv[w - 1] + i - 2]; }
  Real rl(int w, Int i) const { return realv[intv[w - 1] + i - 2]; }
  const Real* rp(int w, Int k) const { return realv + (intv[w - 1] + k - 2); }
};

inline std::string label(const std::string& s) { return "    " + fmt::A(s, 30); }
inline std::string int_line(const std::string& s, Int v, int w = 3) { return label(s) + fmt::X(30) + fmt::I(v, w); }
inline std::string key_line(const std::string& s, const std::string& key) { return label(s) + fmt::X(28) + key; }
inline std::string qty_line(const std::string& s, Int code, Real v) {
  const report::Value c = report::convert(code, v);
  return label(s) + "  " + fmt::A(c.label, 8) + fmt::X(9) + c.text;
}
inline std::string ratio_line(const std::string& s, Real v) { return label(s) + fmt::X(19) + report::convert(0, v).text; }
// A keyword table row; a code outside the table prints as its number rather than reading past it.
inline std::string row(const char* const* table, int rows, Int code) {
  return (code >= 1 && code <= rows) ? table[code - 1] : fmt::I(code, 3);
}


// The identifier of the block whose pointer word is *blkptr, as the data manager keeps it (8
// characters; blanks when it keeps none).
inline std::string block_name(const Int* blkptr) {
  Int id = 0;
  if (blkptr) DMS_BLKID(blkptr, &id);
  if (id < 1) return std::string(8, ' ');
  const Word w[2] = {plex(id), plex(id + 1)};
  return unpack_words(w, 2);
}

// Tray-detail entry of a section: the first entry keyed by its starting stage (0: none).
inline Int detail_entry(const Lists& l, Int first) {
  const Int nd = l.intv[984 - 1];
  if (nd < 1 || !dms::given(nd) || l.intv[2267 - 1] < 1) return 0;
  for (Int k = 1; k <= nd; ++k)
    if (l.il(2267, k) == first) return k;
  return 0;
}

// A keyword by code; a code without a name gives no text (and no line).
struct Named {
  Int code;
  const char* name;
};
template <size_t N>
std::string named(const std::array<Named, N>& t, Int code) {
  for (const Named& n : t)
    if (n.code == code) return n.name;
  return "";
}

inline void section_box(Int number) {
  blank(2);
  put("    " + std::string(19, '*'));
  put("    *** SECTION " + fmt::I(number, 3) + " ***");
  put("    " + std::string(19, '*'));
  blank();
}

}  // namespace kdx::sizing_lines
