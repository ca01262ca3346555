// heat_balance_advice: after a failed solve, says when the column's own heat balance left its
// reboiler a negative duty (or its condenser a positive one), the sign of a column whose
// specifications cannot be met rather than of a solver that lost its way.
//
// In:     the block status (BLKCTL word 5), the given duties (REALV 58, 59), the last point's
//         condenser and reboiler duties (REALV 88, 89) and the condenser and reboiler codes.
// Out:    message 7308 of UDL3II, nothing else.
// Status: none; the block status stands.
// Kept:   none.
//
// With the reflux (or the distillate's duty) fixed by the specifications, the reboiler supplies
// what the products carry away beyond what the feeds bring and the condenser, the pumparounds
// and the heaters remove. A superheated feed with too small a pumparound asks it for less than
// nothing; a kettle cannot cool, so the liquid below the feed boils away, the stages there dry up
// and every algorithm fails with a message about balances or iterations that names no cause. (A
// paraffin fractionator fed at 300 C whose 1 MW pumparound and 0.8 MW condenser leave its
// reboiler about -0.35 MW fails so under all four two-phase algorithms.)
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "src/driver/run.h"
#include "src/driver/statxt.h"
#include "src/shared/input_lists.h"

namespace kdx {
namespace {

constexpr Int kHeatBalanceAdvice = 7308;

// The statuses of a solve that ran and did not converge; input and set-up failures have no last
// point whose duties mean anything.
bool solve_failed(Int s) {
  const Int t = table_status(s);
  return t == -6 || t == -8 || t == -10 || (t >= -20 && t <= -17);
}

// A free end duty of the wrong sign at the last point: positive is heat into the column.
bool wrong_sign(const Run& r, Int given_word, Int result_word, Real sign) {
  const Real q = r.realv(result_word);
  return !input::given(r.realv(given_word)) && input::given(q) && sign * q < 0.0;
}

}  // namespace

void heat_balance_advice(const Run& r) {
  if (!solve_failed(r.blkctl(5))) return;
  const bool reboiler = r.intv(intv::REBOILER_CODE) != 0 && wrong_sign(r, 59, 89, 1.0);
  const bool condenser = r.intv(intv::CONDENSER_CODE) != 0 && wrong_sign(r, 58, 88, -1.0);
  if (!reboiler && !condenser) return;
  std::vector<std::string> lines;
  if (reboiler) {
    lines = {"AT THE LAST POINT THE REBOILER DUTY IS NEGATIVE (" + fmt::E(r.realv(89), 11, 4) + " W):",
             "THE FEEDS BRING MORE HEAT THAN THE CONDENSER, THE PUMPAROUNDS AND THE",
             "HEATERS REMOVE AND THE PRODUCTS CARRY AWAY, SO THE LIQUID BELOW THE FEEDS",
             "BOILS AWAY. IF SO NO COLUMN MEETS THESE SPECIFICATIONS: REMOVE MORE HEAT",
             "ABOVE THE FEED (A LARGER REFLUX RATIO OR PUMPAROUND DUTY) OR FEED COOLER."};
  } else {
    lines = {"AT THE LAST POINT THE CONDENSER DUTY IS POSITIVE (" + fmt::E(r.realv(88), 11, 4) + " W):",
             "THE REBOILER, THE FEEDS AND THE HEATERS BRING LESS HEAT THAN THE",
             "PUMPAROUNDS REMOVE AND THE PRODUCTS CARRY AWAY, SO THE VAPOUR ABOVE THE",
             "FEEDS CONDENSES. IF SO NO COLUMN MEETS THESE SPECIFICATIONS: REMOVE LESS",
             "HEAT IN THE PUMPAROUNDS OR BRING MORE BELOW THE FEED."};
  }
  driver_message(3, kHeatBalanceAdvice, lines);
}

}  // namespace kdx
