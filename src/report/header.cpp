// block_header, property_options: the first lines of the block's report section, the block's
// banner with its inlet and outlet streams and their stages, and the property-option lines.
//   In: the pass (stream lists, INTV stage lists, report options, page record).
//   Out: report lines. Status: none; kept state: none.
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "src/entries/zudl03.h"
#include "src/report/pass.h"

namespace kdx::report {

namespace {

// Stage of outlet k: its product stage, else its draw stage; 0 when it has neither.
Int outlet_stage(const Pass& p, Int k) {
  Int st = p.list(269, k);
  if (!p.given(st)) st = p.list(1003, k);
  if (!p.given(st)) return 0;
  return std::min(st, p.nstg);
}

std::string stream_line(bool first, const char* label, Int stream, Int stage) {
  const std::string head = first ? std::string("   ") + label : std::string(15, ' ');
  return head + zudl03::stream_id(stream) + " STAGE " + fmt::I(stage, 3);
}

}  // namespace

void block_header(Pass& p) {
  ZREP_UOSHDR(reinterpret_cast<const Int*>(p.engine13), p.blockid);
  // The engine keeps no block descriptions: word 2 of its block record locates REALV.
  const Int lines = p.nin + p.nout + 1;
  const Int length = ZREP_RPT.i(RPT_PAGE_LENGTH), left = length - ZREP_RPT.i(RPT_LINES_USED);
  const Int newpage = length > 0 && lines + 3 > left ? 1 : p.rptopt[5];
  section(lines, newpage);
  for (Int k = 1; k <= p.nin; ++k) {
    const Int st = p.list(42, k);
    put(stream_line(k == 1, " INLETS   - ", p.inlets[k - 1], p.given(st) ? std::min(st, p.nstg) : p.nstg));
  }
  Int listed = 0;
  for (Int k = 1; k <= p.nout; ++k) {
    const Int st = outlet_stage(p, k);
    if (st == 0) continue;
    put(stream_line(listed == 0, " OUTLETS  - ", p.outlets[k - 1], st));
    ++listed;
  }
}

void property_options(Pass& p) {
  Int lines = 3;
  if (p.propopt[1] != 0) ++lines;
  if (p.propopt[2] != 0) ++lines;
  if (p.free_water) ++lines;
  section(lines);
  if (p.free_water) put("   FREE WATER CALCULATIONS PERFORMED");
}

}  // namespace kdx::report
