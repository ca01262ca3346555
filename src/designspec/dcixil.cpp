// DCIXIL: feasibility warning of the SUM-RATES path. When the driver gives up because a variable
// of the inside-loop vector keeps blocking the step at a bound, this names the variable (a stage
// flow, a side draw or a varied feed) and the likely cause, and sets the status to kColumnDriesUp.
//
// In:  code c (|c| <= N: upper bound of position |c|; past N: lower bound of position |c| - N),
//      the position codes of X, N, NSTG, the feed streams (one stream handle per feed), the
//      message-level word.
// Out: status kColumnDriesUp (whether or not the message passes the level). Kept state: none.
// A code naming no position of X (0, or beyond 2 N) still sets the status, with no message.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/format.h"
#include "src/designspec/sumrates.h"
#include "src/shared/block_status.h"
#include "src/shared/id_text.h"
#include "src/shared/message.h"

namespace kdx {

namespace {

const std::string kReview = kIndent + "PLEASE REVIEW REFLUX/BOILUP AND DESIGN SPECIFICATIONS.";

std::vector<std::string> stage_lines(const char* what, Int stage) {
  return {kIndent + what + fmt::I(stage, 4) + " IS TENDING TO DISAPPEAR.", kReview};
}

}  // namespace

void DCIXIL(const Int& c, const Int* xpcode, const Int& n, const Int& nstg, const Int* feeds, const Int&,
            const Int& levelword, Int& status) {
  // Step 1.
  status = kColumnDriesUp;
  // Step 2.
  Int a = std::abs(c);
  const bool upper = a <= n;
  if (!upper) a -= n;
  if (a < 1 || a > n) return;
  // Steps 3 and 4.
  const Int p = xpcode[a - 1];
  Int number = 0;
  std::vector<std::string> lines;
  if (p == 0) {
    number = upper ? 2 : 1;
    lines = stage_lines("VAPOR OR LIQUID FLOW ON STAGE ", a);
  } else if (p <= nstg) {
    number = upper ? 4 : 3;
    lines = stage_lines(upper ? "LIQUID FLOW ON STAGE " : "LIQUID SIDEDRAW ON STAGE ", p);
  } else if (p <= 2 * nstg) {
    number = upper ? 6 : 5;
    lines = stage_lines(upper ? "VAPOR FLOW ON STAGE " : "VAPOR SIDEDRAW ON STAGE ", p - nstg);
  } else {
    const Int k = p - 2 * nstg;
    const std::string id = feeds ? stream_id(feeds[k - 1]) : fmt::A("", 8);
    const std::string head = kIndent + "FLOW RATE FOR FEED STREAM \"" + id + "\"";
    if (upper) {
      number = 8;
      lines = {head + " IS BECOMING VERY LARGE.",
               kIndent + "A LIMIT OF 1E5*INITIAL VALUE HAS BEEN IMPOSED.   DESIGN SPECIFICATION",
               kIndent + "MAY BE INFEASIBLE."};
    } else {
      number = 7;
      lines = {head + " IS APPROACHING ZERO.", kIndent + "DESIGN SPECIFICATION MAY BE INFEASIBLE."};
    }
  }
  message(name8("DCIXIL"), 2, number, levelword, lines);
}

}  // namespace kdx
