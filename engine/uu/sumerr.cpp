// UU_SUMERR: the block's status summary in the report file: completed normally, or the block
// status with the text the end of the block issued for it.
//
// In:     the block status (BLKCTL word 5), the last end-of-block message (UU_STAT01, UU_EOERR).
// Out:    four lines on the report unit, under their own section request.
// Status: none. Kept: none.
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"

namespace kdx::uu {

std::vector<std::string> status_lines(Int status) {
  std::vector<std::string> out{"", "   BLOCK STATUS", "   ------------"};
  if (status == 0) {
    out.push_back("   * CALCULATIONS WERE COMPLETED NORMALLY *");
    return out;
  }
  // The end of a block with a non-zero status always hands it to one of the two services, so the
  // last message is this block's (its code is the status as mapped for the engine).
  const BlockMessage& m = last_block_message();
  const bool warning = m.entry < 0;
  std::string line = std::string("   * CALCULATIONS ") + (warning ? "COMPLETED WITH WARNINGS" : "COMPLETED WITH ERRORS") +
                     " (STATUS " + fmt::I(status, 0) + ")";
  if (!m.text.empty()) line += ": " + m.text;
  out.push_back(line);
  return out;
}

}  // namespace kdx::uu

extern "C" void UU_SUMERR(const kdx::Int*, const kdx::Int* status, const kdx::Int* newpage, const kdx::Int* three,
                          const kdx::Int* rptglb2, const kdx::Int*, const kdx::Int*) {
  const auto lines = kdx::uu::status_lines(*status);
  const kdx::Int n = static_cast<kdx::Int>(lines.size());
  ZREP_RPTHDR(&n, newpage, three, rptglb2);
  for (const auto& l : lines) kdx::rt::write(DMS_FLES.i(kdx::dmsw::REPORT_UNIT), l);
}
