// VTRHDR: the rate-based report's paged tables of component columns, rows being stages or
// components, in blocks of 8 columns (5 in a narrow report), the heading repeated on every page
// and for every block; and the page control the rate-based report's own tables share.
//
// In:     the values row after row, the column component list, the row list and its numbering.
// Out:    report lines. Status: none. Kept: none.
#include <algorithm>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "src/ratebased/vtreport.h"
#include "src/shared/message.h"
#include "src/shared/store.h"

namespace kdx {

namespace rbrep {

void put(const std::string& line) { write_line(DMS_FLES.i(dmsw::REPORT_UNIT), line); }

// Of `rows` rows still to print, with `extra` lines of title and headings around them, how many
// go on this page; makes room for them. A page with fewer than ten lines left counts as a fresh
// page of `fresh` lines less than a full one. At least one row goes on every page, however short
// the page, so that a table always moves on.
Int page_rows(Int rows, Int extra, Int fresh) {
  const Int len = ZREP_RPT.i(report::RPT_PAGE_LENGTH), zero = 0, three = 3;
  Int need = rows + extra, take = rows;
  if (len > 0) {
    Int left = len - ZREP_RPT.i(report::RPT_LINES_USED);
    if (left < need) {
      if (left < 10) left = len - fresh;
      take = std::clamp<Int>(left - extra, std::min<Int>(rows, 1), rows);
      need = take + extra;
    }
  }
  ZREP_RPTHDR(&need, &zero, &three, &DMS_RPTGLB.i(2));
  return take;
}

std::string value12(Real v) { return fmt::G(v > 0.99999499999999 ? std::max(v, 1.0) : v, 12, 5); }

}  // namespace rbrep

void VTRHDR(Int& nstg, Int& cols, Int& rows, const Real* values, const Int* clist, Int& numbering, const Int* rowlist,
            Int& offset, Int& wide, Int& mode) {
  if (DMS_MAXWRK.i(2) == 1 || cols < 1 || values == nullptr) return;
  const Int per = wide == 1 ? 8 : 5;
  const bool comp_rows = (mode & 1) != 0;
  for (Int c0 = 1; c0 <= cols; c0 += per) {
    const Int c1 = std::min(cols, c0 + per - 1);
    std::string heading = comp_rows ? fmt::X(15) : "   STAGE " + fmt::X(4);
    for (Int c = c0; c <= c1; ++c) heading += fmt::A(component_id(clist[c - 1]), 8) + fmt::X(6);
    Int r = 1;
    do {
      const Int take = rbrep::page_rows(rows - r + 1, 3, 6);
      rbrep::put("");
      rbrep::put(heading);
      for (Int k = r; k < r + take; ++k) {
        std::string line;
        if (comp_rows) {
          line = " " + fmt::A(component_id(clist[k - 1]), 8) + " ";
        } else {
          const Int s = rowlist[k - 1];
          line = fmt::X(4) + fmt::I(numbering == -1 ? nstg + offset - s : s - (offset - 1), 3) + " ";
        }
        for (Int c = c0; c <= c1; ++c) line += "  " + rbrep::value12(values[(k - 1) * cols + (c - 1)]);
        rbrep::put(line);
      }
      r += take;
    } while (r <= rows);
  }
}

}  // namespace kdx
