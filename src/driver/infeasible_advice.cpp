// infeasible_advice: after a failed solve, says when the last point shows the sign of a column
// whose specifications cannot be met rather than of a solver that lost its way: a reboiler left
// a negative duty (or a condenser a positive one) by the column's heat balance, or liquid side
// draws (products, pumparounds) larger than the liquid their stage holds.
//
// In:     the block status (BLKCTL word 5), the given duties (REALV 58, 59), the last point's
//         condenser and reboiler duties (REALV 88, 89), the condenser and reboiler codes, the
//         product and pumparound lists and the last point's whole stage liquids (INTV 109).
// Out:    messages 7308 and 7309 of UDL3II, nothing else.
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
#include "src/records/records.h"
#include "src/shared/input_lists.h"
#include "engine/dms/given.h"

namespace kdx {
namespace {

constexpr Int kHeatBalanceAdvice = 7308, kDrawAdvice = 7309;

// The statuses of a solve that ran and did not converge; input and set-up failures have no last
// point whose duties mean anything.
bool solve_failed(Int s) {
  const Int t = table_status(s);
  return t == -6 || t == -8 || t == -10 || (t >= -20 && t <= -17);
}

// A free end duty of the wrong sign at the last point (positive is heat into the column), and
// larger than the heat that condenses a hundredth of the feed at a typical heat of vaporization:
// a duty near zero (a steam stripper's condenser at +400 W on a path that went astray) is no sign.
constexpr Real kTypicalLatentHeat = 3.0e7;  // J/kmol
bool wrong_sign(const Run& r, Int given_word, Int result_word, Real sign) {
  const Real q = r.realv(result_word), feed = KDXR_KDXRC5.r(kdxrc5::FTOT);
  return !input::given(r.realv(given_word)) && input::given(q) && feed > 0.0 &&
         sign * q < -0.01 * feed * kTypicalLatentHeat;
}

bool heat_balance_advice(const Run& r) {
  const bool reboiler = r.intv(intv::REBOILER_CODE) != 0 && wrong_sign(r, 59, 89, 1.0);
  const bool condenser = r.intv(intv::CONDENSER_CODE) != 0 && wrong_sign(r, 58, 88, -1.0);
  if (!reboiler && !condenser) return false;
  std::vector<std::string> lines;
  if (reboiler) {
    lines = {"AT THE LAST POINT THE REBOILER DUTY IS NEGATIVE (" + fmt::E(r.realv(89), 11, 4) + " W):",
             "THE FEEDS BRING MORE HEAT THAN THE CONDENSER, THE PUMPAROUNDS AND",
             "THE HEATERS REMOVE AND THE PRODUCTS CARRY AWAY, SO THE LIQUID BELOW",
             "THE FEEDS BOILS AWAY. IF SO NO COLUMN MEETS THESE SPECIFICATIONS:",
             "REMOVE MORE HEAT ABOVE THE FEED (A LARGER REFLUX RATIO OR PUMPAROUND",
             "DUTY) OR FEED COOLER."};
  } else {
    lines = {"AT THE LAST POINT THE CONDENSER DUTY IS POSITIVE (" + fmt::E(r.realv(88), 11, 4) + " W):",
             "THE REBOILER, THE FEEDS AND THE HEATERS BRING LESS HEAT THAN THE",
             "PUMPAROUNDS REMOVE AND THE PRODUCTS CARRY AWAY, SO THE VAPOUR ABOVE",
             "THE FEEDS CONDENSES. IF SO NO COLUMN MEETS THESE SPECIFICATIONS:",
             "REMOVE LESS HEAT IN THE PUMPAROUNDS OR BRING MORE BELOW THE FEED."};
  }
  driver_message(3, kHeatBalanceAdvice, lines);
  return true;
}

// Liquid drawn at given rates (side products, and pumparounds that draw part of their stage's
// liquid) that takes all its stage's liquid at the last point, or more than it: the stages below
// it sit at the flow floor (1e-5 of the feeds; ten times that counts). With the reflux fixed by
// the specifications the liquid reaching a stage is bounded, and a draw past it dries the stages
// below whatever the method (a fractionator's upper draw of 55 kmol/hr under 37 kmol/hr of
// internal reflux fails so under every two-phase algorithm, and so does a benzene-toluene column
// drawing 50 of its 45 kmol/hr of reflux). A pumparound's cooling condenses the liquid of the
// stages it spans, so a smaller duty leaves its draw stage less: the small fractionator's 60
// kmol/hr pumparound from stage 7 finds 60.003 kmol/hr there at 0.2784 MW and less than its draw
// below 0.2783 MW, where every algorithm fails.
constexpr Real kDriedBelowDraw = 1e-4;

struct StageDraws {
  Real rate = 0.0;
  bool product = false, pumparound = false;
};

// The given liquid draws of the stages between the ends, by stage (entry j - 1 for stage j).
std::vector<StageDraws> liquid_draws(const Run& r, Int nstg) {
  std::vector<StageDraws> d(static_cast<size_t>(nstg));
  const auto add = [&](Int stage, Real f, bool pumparound) {
    if (stage <= 1 || stage >= nstg || !input::given(f) || f <= 0.0) return;
    StageDraws& s = d[static_cast<size_t>(stage - 1)];
    s.rate += f;
    (pumparound ? s.pumparound : s.product) = true;
  };
  const Int n = r.intv(intv::PRODUCT_COUNT);
  for (Int k = 1; dms::given(n) && k <= n; ++k)
    if (r.intv(r.intv(intv::PRODUCT_PHASES) + k - 1) == 0)
      add(r.intv(r.intv(intv::PRODUCT_STAGES) + k - 1), r.realv(r.intv(intv::PRODUCT_FLOWS) + k - 1), false);
  const Int npa = r.intv(intv::NPA);
  for (Int p = 1; dms::given(npa) && p <= npa; ++p) {
    const bool liquid = r.intv(r.intv(intv::PA_PHASES) + p - 1) != 1;
    if (liquid && r.intv(r.intv(intv::PA_DRAWOFF) + p - 1) == 1)
      add(r.intv(r.intv(intv::PA_DRAW_STAGES) + p - 1), r.realv(r.intv(intv::PA_FLOWS) + p - 1), true);
  }
  return d;
}

void draw_advice(const Run& r) {
  const Int nstg = r.intv(intv::NSTG), lpos = r.intv(109);
  const Real feed = KDXR_KDXRC5.r(kdxrc5::FTOT);
  if (nstg < 3 || lpos < 1 || !(feed > 0.0)) return;
  const std::vector<StageDraws> draws = liquid_draws(r, nstg);
  for (Int stage = 2; stage < nstg; ++stage) {
    const StageDraws& d = draws[static_cast<size_t>(stage - 1)];
    const Real l = r.realv(lpos + stage - 1);
    if (d.rate <= 0.0 || !(l - d.rate <= kDriedBelowDraw * feed)) continue;
    const bool both = d.product && d.pumparound;
    const std::string what = both ? "LIQUID DRAWS" : d.pumparound ? "PUMPAROUND DRAW" : "LIQUID DRAW";
    driver_message(
        3, kDrawAdvice,
        {"AT THE LAST POINT THE " + what + " FROM STAGE " + fmt::I(stage, 0) + " (" + fmt::E(d.rate, 10, 4) +
             " KMOL/S)",
         std::string(both ? "TAKE" : "TAKES") + " ALL THE LIQUID OF ITS STAGE (" + fmt::E(l, 10, 4) +
             " KMOL/S), SO THE STAGES",
         "BELOW IT DRY UP. IF SO NO COLUMN MEETS THESE SPECIFICATIONS: DRAW",
         std::string("LESS, OR SEND MORE LIQUID DOWN TO IT (A LARGER REFLUX RATIO OR") + (d.pumparound ? "" : " A"),
         d.pumparound ? "PUMPAROUND DUTY)." : "PUMPAROUND ABOVE IT)."});
    return;
  }
}

}  // namespace

void infeasible_advice(const Run& r) {
  if (!solve_failed(r.blkctl(5))) return;
  // A column whose heat balance boils its liquid away leaves its draw stages short as well: that
  // shortage is the imbalance's, not a cause of its own (the fractionator fed at 250 C finds 47.6
  // kmol/hr on its pumparound's stage at the last point).
  if (!heat_balance_advice(r)) draw_advice(r);
}

}  // namespace kdx
