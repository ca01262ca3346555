// ZREP_UOSHDR, ZREP_RPTHDR: the report file's pages.
//
// In:     the report unit (DMS_FLES word 14), the page length (ZREP_RPT word 4), the block ID,
//         the lines each section asks for.
// Out:    page headers (title and page number, block ID and unit set, a blank line) and block
//         banners on the report unit; ZREP_RPT words 1 to 3.
// Status: none; the pages cannot fail, a unit nobody opened drops its lines.
// Kept:   the block ID of the section being written and whether its banner is still to be
//         written (reset with the page record).
#include <algorithm>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"

extern "C" {
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/report/records.def"
#undef KDX_RECORD
}

namespace kdx::report {
namespace {

struct Kept {
  std::string block_id;
  // The banner waits for the block header's own lines: a new page the header asks for (or needs)
  // then starts above the banner, not between the banner and its header.
  bool banner_pending = false;
};
Kept& kept() {
  static Kept k;
  return k;
}

constexpr int kWidth = 80;
constexpr int kBannerLines = 2;

void page_write(const std::string& line) { rt::write(DMS_FLES.i(dmsw::REPORT_UNIT), line); }

Int& used() { return ZREP_RPT(RPT_LINES_USED).i; }

// A page that holds nothing but its header: starting another would only waste a page, and a
// section too long for a short page must be written somewhere.
bool page_is_fresh() { return ZREP_RPT.i(RPT_PAGE) > 0 && used() <= kHeaderLines; }

void new_page() {
  Int page = ++ZREP_RPT(RPT_PAGE).i;
  std::string left = " KOLDRAX COLUMN MODEL REPORT";
  std::string right = "PAGE " + fmt::I(page, 5);
  std::string line = left + std::string(std::max<size_t>(1, kWidth - left.size() - right.size()), ' ') + right;
  page_write(line);
  page_write(" BLOCK: " + (kept().block_id.empty() ? std::string("-") : kept().block_id) +
             "    REPORT UNITS: " + unit_set_name(units()));
  page_write("");
  used() = kHeaderLines;
  ZREP_RPT(RPT_LINES_TOTAL).i += kHeaderLines;
}

// Reserves n lines: the first page when there is none, a new one when asked or when the lines do
// not fit, at most one page a call. A page length of 0 or less is one unbroken page.
void reserve(Int n, bool asked) {
  n = std::max<Int>(n, 0);
  Int length = ZREP_RPT.i(RPT_PAGE_LENGTH);
  if (ZREP_RPT.i(RPT_PAGE) == 0)
    new_page();
  else if (length > 0 && !page_is_fresh() && (asked || used() + n > length))
    new_page();
  used() += n;
  ZREP_RPT(RPT_LINES_TOTAL).i += n;
}

}  // namespace

void set_page_length(Int lines) { ZREP_RPT(RPT_PAGE_LENGTH).i = lines; }

void reset(Int page_length, UnitSet set) {
  ZREP_RPT.clear();
  kept() = Kept{};
  set_page_length(page_length);
  reset_units(set);
}

const std::string& block_id() { return kept().block_id; }

}  // namespace kdx::report

using kdx::Int;

extern "C" void ZREP_UOSHDR(const Int*, const kdx::Word* blockid) {
  namespace r = kdx::report;
  r::kept().block_id = kdx::rtrim(kdx::unpack_words(blockid, 2));
  r::kept().banner_pending = true;
}

extern "C" void ZREP_RPTHDR(const Int* lines, const Int* newpage, const Int*, const Int*) {
  namespace r = kdx::report;
  if (!r::kept().banner_pending) return r::reserve(*lines, *newpage == 1);
  r::kept().banner_pending = false;
  r::reserve(*lines + r::kBannerLines, *newpage == 1);
  r::page_write("");
  r::page_write(" BLOCK:  " + r::kept().block_id + "    MODEL: KOLDRAX");
}
