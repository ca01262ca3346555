// Items of the engine's results-summary records (DMS_SUMOUT) and the records they go into
// (ZREP_SUMBHD): texts as packed words, integers, reals, unit codes and the end item.
#pragma once
#include <string>
#include <vector>

#include "core/text.h"
#include "core/types.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"

namespace kdx::results {

// A member of a property set: its code, its type token ("*2" real, "*1" integer) and its unit
// type (0: none).
struct SummaryProp {
  Int code;
  bool real;
  Int unit;
};

// A value in report units, as the summary records carry it (the label and text are not kept).
inline Real summary_value(Int code, Real v) {
  Real out = v;
  Word label[2]{}, text[5]{};
  const Int format = 10, sixth = 0;
  ZREP_RCONV1(&code, &v, &out, label, &format, &sixth, text);
  return out;
}

struct SummaryOut {
  Int scratch = 0, status = 0, imiss = 0;
  void text(Int pos, const std::string& t) {
    std::vector<Word> w((t.size() + 3) / 4 + 1);
    for (size_t k = 0; k < t.size(); k += 4) w[k / 4] = pack4(t.substr(k, 4));
    const Int n = static_cast<Int>(t.size());
    DMS_SUMOUT(&pos, &n, w.data(), &status);
  }
  void integer(Int pos, Int v) {
    const Int zero = 0;
    Word w;
    w.i = v;
    DMS_SUMOUT(&pos, &zero, &w, &status);
  }
  void real(Int pos, Real v) {
    const Int minus = -1;
    Word w;
    w.i = scratch;
    DMS_SUMOUT(&pos, &minus, &w, reinterpret_cast<Int*>(&v));
  }
  void unit(Int code) {
    const Int eight = 8, zero = 0;
    Word w;
    w.i = code;
    DMS_SUMOUT(&eight, &zero, &w, &status);
  }
  void end() {
    const Int zero = 0;
    Word w;
    w.i = scratch;
    DMS_SUMOUT(&imiss, &zero, &w, &status);
  }
  // A property set "PROPERTIES" of these members, after a line end; its number (DMS_SUMGLB word
  // 3, which advances).
  Int properties(const std::vector<SummaryProp>& props) {
    const Int set = DMS_SUMGLB.i(3)++;
    end();
    text(0, "IDSET");
    text(7, "ID_");
    integer(0, set);
    text(3, "PROPERTIES");
    for (size_t k = 0; k < props.size(); ++k) {
      integer(k == 0 ? 1 : 0, props[k].code);
      text(k + 1 == props.size() ? 2 : 0, props[k].real ? "*2" : "*1");
      if (props[k].unit != 0) unit(props[k].unit);
    }
    if (!props.empty() && props.back().unit != 0) text(2, " ");
    end();
    return set;
  }
  // A list set of one set, or of two; the next record's list set from here on (DMS_SUMGLB word
  // 2; word 4 advances).
  void list_set(Int first, Int second = 0) {
    const Int l = DMS_SUMGLB.i(4)++;
    DMS_SUMGLB.i(2) = l;
    end();
    text(0, "LSET");
    text(7, "L_");
    integer(0, l);
    text(1, " ");
    text(7, "%ID_");
    if (second == 0) {
      integer(2, first);
    } else {
      integer(0, first);
      text(0, "&");
      text(7, "%ID_");
      integer(2, second);
    }
    end();
  }
  // The list set of two sets written out in full, a blank closing it, after the line in hand;
  // the next record's list set from here on (DMS_SUMGLB word 2; word 4 advances).
  void spaced_list_set(Int first, Int second) {
    const Int l = DMS_SUMGLB.i(4)++;
    DMS_SUMGLB.i(2) = l;
    text(0, "LSET");
    text(7, "L_");
    integer(0, l);
    text(1, " ");
    text(7, "%ID_");
    integer(0, first);
    text(0, "&");
    text(7, "%ID_");
    integer(0, second);
    text(2, " ");
    end();
  }
  void open(Int* blkptr, const char* key, Int flag = 0) {
    std::string k(key);
    k.resize(16, ' ');
    Word w[4];
    for (int m = 0; m < 4; ++m) w[m] = pack4(k.substr(4 * static_cast<size_t>(m), 4));
    ZREP_SUMBHD(blkptr, w, &flag);
  }
};

}  // namespace kdx::results
