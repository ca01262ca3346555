// The stages whose two liquid phases both carry flow while either holds an ion, and the message
// that fails a run ending so. Both three-phase drivers end with this check.
//
// In:     stage count, component count and list, the liquids' flows and compositions, the ionic
//         charges (DMS_IPOFF1 14), the routine name and message number of the caller.
// Out:    the stages found; status kInconsistentSetup (only over 0) and the message.
// Status: see Out.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "src/shared/block_status.h"
#include "src/shared/message.h"
#include "src/shared/store.h"
#include "src/threephase/threephase.h"

namespace kdx {
namespace {
constexpr Real kIonTrace = 1.0e-10;
}  // namespace

bool ions_beyond_trace(Int nc, const IVec& idx, const RMat& x1, const RMat& x2, Int j, Int qoff, Real floor) {
  for (Int i = 1; i <= nc; ++i)
    if (std::fabs(plex(qoff + idx(i)).r) >= floor && (x1(i, j) > kIonTrace || x2(i, j) > kIonTrace)) return true;
  return false;
}

std::vector<Int> ionic_split_stages(Int nstg, Int nc, const IVec& idx, const RVec& l1, const RVec& l2, const RMat& x1,
                                    const RMat& x2, const IVec& present1, const IVec& present2) {
  std::vector<Int> out;
  const Int qoff = DMS_IPOFF1.i(14);
  if (qoff <= 0 || idx.size() < nc || x1.rows() < nc || x2.rows() < nc) return out;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  const Int n = std::min({nstg, l1.size(), l2.size(), x1.cols(), x2.cols()});
  for (Int j = 1; j <= n; ++j) {
    if (present1.size() >= j && !on(present1(j))) continue;
    if (present2.size() >= j && !on(present2(j))) continue;
    if (!(l1(j) > 0.0) || !(l2(j) > 0.0)) continue;
    if (ions_beyond_trace(nc, idx, x1, x2, j, qoff, floor)) out.push_back(j);
  }
  return out;
}

// The ionic activity model refers the ions to the water alone: in a second liquid it would give
// the organic liquid the aqueous liquid's molality of salt, so a solved split of a stage that
// holds ions is no answer, whatever the residuals say.
void report_ionic_split(const char* routine, Int number, const std::vector<Int>& stages, Int& status,
                        const std::vector<Int>& decanters) {
  if (stages.empty() && decanters.empty()) return;
  if (status == 0) status = kInconsistentSetup;
  const std::string first = stages.empty() ? "DECANTER OF STAGE " + fmt::I(decanters.front(), 0)
                                           : "STAGE " + fmt::I(stages.front(), 0);
  std::vector<std::string> lines{"      " + first + " HOLDS IONS IN TWO LIQUID PHASES: THE IONIC MODEL REFERS",
                                 "      THE IONS TO THE WATER ALONE AND CANNOT DESCRIBE A SECOND LIQUID.",
                                 "      RESULTS ARE NOT VALID. SOLVE THE COLUMN WITH ONE LIQUID PHASE."};
  const bool both = !stages.empty() && !decanters.empty();
  for (const auto& [head, at] : {std::pair{"      STAGES WITH IONS IN TWO LIQUIDS:", &stages},
                                 std::pair{"      DECANTERS (BY STAGE) WITH IONS IN TWO LIQUIDS:", &decanters}}) {
    if (at->size() <= 1 && !both) continue;
    std::string l = head;
    for (size_t k = 0; k < std::min<size_t>(at->size(), 12); ++k) l += " " + fmt::I((*at)[k], 0);
    if (at->size() > 12) l += " ...";
    lines.push_back(l);
  }
  message(name8(routine), 1, number, block_level(), lines);
}

}  // namespace kdx
