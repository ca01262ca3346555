// TGS_TGHEAD: the headings of a table of property sets.
//   In: the column lists of TGS_UPPLOD. Out: three heading lines per column (property, phase,
//   report unit), the set and place of each column, its unit code. Status: none. Kept state:
//   none.
#include <string>

#include "core/text.h"
#include "engine/report/report.h"
#include "engine/tgs/tgs.h"

using kdx::Int;
using kdx::Word;

namespace {

void line(Word* at, const std::string& text) {
  const std::string t = text + std::string(16, ' ');
  for (int w = 0; w < 4; ++w) at[w] = kdx::pack4(t.substr(static_cast<size_t>(4 * w), 4));
}

const char* phase_text(Int digit) {
  switch (digit) {
    case 1: return "VAPOR";
    case 2: case 6: return "LIQUID";
    default: return "TOTAL";
  }
}

}  // namespace

extern "C" void TGS_TGHEAD(const Int*, const Int*, const Int*, Word* label, const Int*, const Int* ncol, const Int*,
                           const Int* set_of, const Int*, const Int*, const Int* name, const Int* phase,
                           const Int* code, const Int*, const Int* place, const Int*, const Int*, Word* heading,
                           Int* list1, Int* list2) {
  line(heading, "STAGE");
  line(heading + 4, "");
  line(heading + 8, "");
  list1[0] = list1[1] = 0;
  list2[0] = 0;
  for (Int j = 0; j < *ncol; ++j) {
    Word* h = heading + 12 * (j + 1);
    Word w[2];
    w[0].i = name[2 * j], w[1].i = name[2 * j + 1];
    line(h, kdx::unpack_words(w, 2));
    line(h + 4, phase_text(phase[j]));
    const std::string unit = code[j] == 0 ? "" : kdx::report::label(code[j]);
    line(h + 8, unit);
    if (label) label[0] = kdx::pack4(unit.substr(0, 4)), label[1] = kdx::pack4(unit.size() > 4 ? unit.substr(4, 4) : "");
    list1[2 * (j + 1)] = set_of[j];
    list1[2 * (j + 1) + 1] = place[j];
    list2[j + 1] = code[j];
  }
}
