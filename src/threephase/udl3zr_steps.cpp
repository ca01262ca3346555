// Steps of UDL3ZR that stand on their own: the component phase classes of a start pass and the
// result checks that end every call.
//
// In:     stage K-values, phase presence, reactions (classify); the end state (end_checks,
//         condenser_check, closing_notes).
// Out:    classes and side numbers; the status and the messages of the checks.
// Status: each check sets a code only over 0, so the run ends with its first failure (a failed
//         Newton solve's -6 becomes the convergence failure's -10); a later condenser-temperature
//         finding is still reported (as a message).
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"
#include "src/shared/message.h"
#include "src/threephase/threephase.h"
#include "src/threephase/udl3zr.h"
#include "engine/dms/given.h"

namespace kdx::udl3zr {
namespace {

constexpr Real kLow = 1.0e-10, kHigh = 1.0e10;

// Step 2.1: the largest and smallest K of component i on stage j (a stage without vapour, or one
// without a liquid, is neutral).
void k_range(Int i, Int j, RMat k1, RMat k2, IVec pl1, IVec pl2, IVec pv, Real& big, Real& small) {
  big = 1.0e-30, small = 1.0e30;
  if (!(pv(j) & 1)) return;
  if (pl1(j) & 1) big = std::max(big, k1(i, j)), small = std::min(small, k1(i, j));
  if (pl2(j) & 1) big = std::max(big, k2(i, j)), small = std::min(small, k2(i, j));
}

// Step 2.3: a reaction that makes the component in the vapour (types 10 to 19) takes class -1
// away; any other reaction takes class +1 away.
void reactions(Int nc, IVec rxtype, RMat coef, Real floor, IVec cls) {
  for (Int r = 1; r <= rxtype.size(); ++r)
    for (Int i = 1; i <= nc; ++i) {
      if (std::fabs(coef(i, r)) <= floor) continue;
      const bool vapour = rxtype(r) >= 10 && rxtype(r) <= 19;
      if (vapour && cls(i) == -1) cls(i) = 0;
      if (!vapour && cls(i) == 1) cls(i) = 0;
    }
}

// Step 8.1: the stages whose liquid or vapour sits on its floor.
std::vector<Int> dried_up(const EndState& s) {
  std::vector<Int> out;
  for (Int j = 1; j <= s.nstg; ++j) {
    if (s.thr.size() >= j && !dms::below_marker(s.thr(j), s.rmiss)) continue;
    const bool liq = j != s.no_liquid_test && std::fabs(s.L(j) - s.lfloor) <= s.rsmall;
    const bool vap = (j != 1 || s.vapour_test_top) && std::fabs(s.V(j) - s.vfloor) <= s.rsmall;
    if (liq || vap) out.push_back(j);
  }
  return out;
}

Int level(const EndState& s) { return s.ratebased ? 3 : 1; }

void convergence_failure(const EndState& s, Int& status) {
  if (!s.kdxail) return;
  // A Newton solve that stopped on its own failure (kCmbalFailed: a singular or short-stored
  // decomposition, a system not square) is the column's convergence failure: the solve's message
  // stands, and the block ends tolerated, its results and this advice kept.
  if (status == 0 || status == kCmbalFailed) status = kComponentBalanceFailed;
  const bool thermo = s.sump && dms::below_marker(s.sump_flow, s.rmiss) && s.sump_flow > -s.rsmall;
  std::vector<std::string> lines;
  if (thermo)
    lines = {"      MATERIAL AND ENERGY BALANCES FAILED TO CONVERGE: CHECK COL-SPECS,",
             "      SUPPLY BETTER TEMPERATURE AND COMPOSITION ESTIMATES,",
             "      OR TRY DIFFERENT THERMOSYPHON CONFIGURATION."};
  else
    lines = {"      MATERIAL AND ENERGY BALANCES FAILED TO CONVERGE: CHECK COL-SPECS",
             "      OR SUPPLY BETTER TEMPERATURE AND COMPOSITION ESTIMATES."};
  // The design specifications were rows of the solve: where the target hardly moves with its
  // variable at the start (a distillate purity pinched by the reflux), the Newton step is many
  // times too long and the search crawls, while the nested loop's bounded steps reach it.
  if (KDXR_RDREA8.on(rdrea8::SIMULT)) {
    lines.push_back("      THE COLUMN CONVERGED AT ITS GIVEN VALUES; THE SOLVE WITH ITS DESIGN");
    lines.push_back("      SPECIFICATIONS DID NOT: TRY DSMETH = \"NESTED\".");
  }
  message(name8("UDL3ZR"), level(s), 3, block_level(), lines);
}

void dried_message(const EndState& s, const std::vector<Int>& stages, Int& status) {
  if (stages.empty()) return;
  std::vector<std::string> lines{"      THE FOLLOWING STAGES DRIED UP: "};
  const size_t n = std::min<size_t>(stages.size(), 100);
  for (size_t k = 0; k < n; k += 14) {
    std::string l = "      ";
    for (size_t q = k; q < std::min(n, k + 14); ++q) l += fmt::I(stages[q], 3) + "  ";
    lines.push_back(l);
  }
  lines.push_back("      A LIMIT OF " + fmt::E(s.flow_limit, 12, 5) + " * SUM OF FEEDS WAS IMPOSED ON THE FLOW RATES.");
  // At most 100 stages, 14 a line: with the header and the limit line the ten lines of the buffer.
  message(name8("UDL3ZR"), level(s), 4, block_level(), lines);
  if (status == 0) status = kColumnDriesUp;
}

void subcooled(const EndState& s, Int& status) {
  if (!dms::below_marker(s.tsub, s.rmiss) || s.tsub <= s.t1 || s.ratebased) return;
  if (status == 0) status = kSubcoolingAboveBubble;
  message(name8("UDL3ZR"), 2, 5, block_level(),
          {"      SPECIFIED SUBCOOLED TEMPERATURE IN \"SC-REFLUX\" STATEMENT ",
           "      (" + fmt::E(s.tsub, 12, 5) + " K) IS GREATER THAN SATURATION TEMPERATURE FOR ",
           "      STAGE 1 (" + fmt::E(s.t1, 12, 5) + " K); FINAL RESULTS ASSUME THAT REFLUX IS LIQUID",
           "       AT SPECIFIED CONDITION."});
}

void split_failed(Int& status) {
  status = kLiquidSplitFailed;
  message(name8("UDL3ZR"), 1, 9, block_level(),
          {"      LIQUID-LIQUID PHASE SPLIT CALCULATIONS FAILED TO CONVERGE.",
           "      FINAL RESULTS MAY NOT SATISFY VAPOR-LIQUID-LIQUID PHASE", "      EQUILIBRIUM."});
}

void split(const EndState& s, Int& status) {
  if (status == 0 && !s.split_settled) split_failed(status);
}

// A decanter whose one liquid the solve holds partly as the other liquid: equal compositions
// satisfy the equal-fugacity rows at any share, so its reflux and draw are a label's, not the
// liquid's. On stage 1, returning all of that liquid or none of it, the column cannot run on it
// (no liquid distillate, no reflux); elsewhere the split is wrong.
void lone_liquids(const EndState& s, Int& status) {
  if (status != 0 || s.lone_liquids.empty()) return;
  const auto& [stage, returned] = s.lone_liquids.front();
  constexpr Real whole = 1.0e-9;
  if (stage == 1 && (returned >= 1.0 - whole || returned <= whole))
    return report_one_liquid_on_stage1("UDL3ZR", 15, returned <= whole, status);
  split_failed(status);
}

// A stage liquid the Newton solve could not keep a second liquid beside: the column's liquid is
// not the one its temperature and pressure allow, whatever the residuals say. A run that failed
// otherwise after its solve started again from such a split is told where (no status of its own).
void unstable_liquids(const EndState& s, Int& status) {
  if (s.unstable_liquids.empty() && status != 0 && !s.restarted_liquids.empty()) {
    std::string stages = "     ";
    for (size_t k = 0; k < std::min<size_t>(s.restarted_liquids.size(), 14); ++k)
      stages += fmt::I(s.restarted_liquids[k], 5);
    message(name8("UDL3ZR"), 3, 14, block_level(),
            {"      THE NEWTON SOLVE STARTED AGAIN FROM THE LIQUID-LIQUID SPLIT OF STAGES", stages,
             "      (EACH LIQUID UNSTABLE BESIDE A TRACE OF A SECOND LIQUID). GIVE ESTIMATES",
             "      OF BOTH LIQUIDS THERE OR SOLVE THE COLUMN WITH ALGORITHM = \"3-PHASE\"."});
  }
  if (s.unstable_liquids.empty()) return;
  if (status == 0) status = kLiquidSplitFailed;
  const auto& [stage, distance] = s.unstable_liquids.front();
  message(name8("UDL3ZR"), 1, 13, block_level(),
          {"      THE LIQUID OF STAGE" + fmt::I(stage, 4) + " IS UNSTABLE AT ITS TEMPERATURE AND PRESSURE",
           "      (TANGENT-PLANE DISTANCE" + fmt::E(distance, 12, 4) + "): A SECOND LIQUID SPLITS OFF,",
           "      WHICH THE NEWTON SOLVE DRIVES TO NO FLOW. GIVE ESTIMATES OF BOTH",
           "      LIQUIDS OR SOLVE THE COLUMN WITH ALGORITHM = \"3-PHASE\"."});
}

// The ionic activity model refers the ions to the water alone: in a second liquid it would give
// the organic liquid the aqueous liquid's molality of salt, so a solved split of a stage that
// holds ions is no answer, whatever the residuals say.
void ionic_split(const EndState& s, Int& status) {
  report_ionic_split("UDL3ZR", 12, s.ionic_split, status, s.ionic_decanters);
}

// Step 12. The finding is reported whatever came before; its code only stands when nothing
// failed earlier, so a dried-up or unconverged column is not reported as a condenser finding.
void condenser(const EndState& s, Int& status) {
  if (!dms::below_marker(s.tcond, s.rmiss) || s.ratebased) return;
  const Real d = s.tcond - s.t1;
  if (std::fabs(d) <= 0.001) return;
  const Int code = d < -0.001 ? (s.exporting ? kCondenserSubcooledWarning : kCondenserSubcooled)
                               : (s.exporting ? kCondenserSuperheatedWarning : kCondenserSuperheated);
  if (status == 0) status = code;
  const bool above = d > 0.001;
  message(name8("UDL3ZR"), s.exporting ? 3 : 2, 8, block_level(),
          {"      SPECIFIED CONDENSER TEMPERATURE (" + fmt::E(s.tcond, 14, 7) + " K) ",
           std::string("      IS ") + (above ? "GREATER THAN DEW" : "LESS THAN BUBBLE") + " POINT TEMPERATURE (" +
               fmt::E(s.t1, 14, 7) + " K).",
           std::string("      FINAL RESULTS ARE COMPUTED AT ") + (above ? "DEW" : "BUBBLE") + " POINT TEMPERATURE."});
}

// Steps 15 and 16: findings that change no status.
void notes(const EndState& s) {
  if (s.ratebased) return;
  if (s.qreb < 0.0 && s.vtmode == 0)
    message(name8("UDL3ZR"), 4, 10, block_level(), {"      CALCULATED REBOILER DUTY IS NEGATIVE."});
  if (s.murphree_last)
    message(name8("UDL3ZR"), 3, 11, block_level(), {"      MURPHREE EFFICIENCY FOR THE LAST STAGE IS IGNORED."});
}

const std::string kVaryHead = "      VARIABLE     FINAL VALUE    LOWER BOUND    UPPER BOUND";
std::string vary_line(const VaryEnd& v, Int i, bool bounds) {
  std::string l = "      " + fmt::I(i, 4) + "        " + fmt::E(v.value(i), 12, 5);
  if (bounds) l += "   " + fmt::E(v.lower(i), 12, 5) + "   " + fmt::E(v.upper(i), 12, 5);
  return l;
}

}  // namespace

void vary_end(const VaryEnd& v, Int& status) {
  const Int n = std::min({v.active.size(), v.value.size(), v.lower.size(), v.upper.size()});
  bool within = true;
  Int at = 0;
  for (Int i = 1; i <= n; ++i) {
    if (v.active(i) != 1) continue;
    if (!dms::below_marker(v.lower(i), v.rmiss) || !dms::below_marker(v.upper(i), v.rmiss)) {
      within = false;
      continue;
    }
    if (!(v.value(i) > v.lower(i) && v.value(i) < v.upper(i))) ++at;
  }
  if (at > 0 && !v.ratebased) {
    if (status == 0) status = kManipulatedOutOfBounds;
    std::vector<std::string> lines =
        v.simult ? std::vector<std::string>{"      FINAL VALUE OF ONE OR MORE MANIPULATED VARIABLE LIES OUTSIDE ",
                                            "      USER-SPECIFIED BOUNDS. BOUNDS FOR MANIPULATED VARIABLES ARE",
                                            "      NOT USED FOR DSMETH=SIMULT."}
                 : std::vector<std::string>{"      DESIGN SPEC IS NOT SATISFIED BECAUSE ONE OR MORE MANIPULATED",
                                            "      VARIABLE IS AT ITS BOUND."};
    // The message holds ten lines: the table keeps the rows that fit.
    if (v.level < 4) {
      lines.push_back(kVaryHead);
      for (Int i = 1; i <= n && lines.size() < 10; ++i)
        if (v.active(i) == 1) lines.push_back(vary_line(v, i, true));
    }
    message(name8(v.routine), 2, 6, block_level(), lines);
  } else if (status == 0 && v.error > v.tol && !v.ratebased) {
    Int active = 0;
    for (Int i = 1; i <= n; ++i) active += v.active(i) == 1 ? 1 : 0;
    // Solved with the column, no middle loop ran: the free-variable count is the design loop's
    // starting one (every variable free), whatever an earlier run left in the word.
    const Int free = v.simult ? active : v.optimum;
    if (free < active) {
      status = kDesignSpecOptimum;
      message(name8(v.routine), 3, 7, block_level(),
              {"      OUTSIDE LOOP TOLERANCE WAS SATISFIED BUT DESIGN SPEC ITERATION",
               "      (MIDDLE LOOP) FAILED TO CONVERGE. REACHED AN OPTIMUM VALUE."});
    } else {
      status = kDesignSpecTolerance;
      message(name8(v.routine), 3, 7, block_level(),
              {"      Outside loop tolerance was satisfied but DESIGN SPEC iteration",
               "      (Middle loop) did not converge to requested tolerance.",
               "      Try to specify EXTRA-ML=1 in Convergence | Advanced."});
    }
  }
  if (v.level < 4) return;
  history("");
  history("      RESULTS FOR MANIPULATED VARIABLES:");
  const bool bounds = within && !v.short_history;
  history(bounds ? kVaryHead : std::string("      VARIABLE     FINAL VALUE"));
  for (Int i = 1; i <= n; ++i)
    if (v.active(i) == 1) history(vary_line(v, i, bounds));
}

void fold_rows(const FoldRows& f) {
  for (Int m = 1; m <= f.nit; ++m)
    for (Int k = 1; k <= f.width; ++k) f.to(k, m) = f.from(k, m);
  if (!f.reactions) return;
  const auto add = [&](Int src, Int dst) {
    for (Int i = 1; i <= f.nc; ++i) f.from(i, dst) += f.from(i, src), f.from(i, src) = 0.0;
  };
  // Each stage without a decanter flag takes the next decanter's row.
  for (Int j = 1, d = f.nstg + 1; j <= f.nstg && d <= f.nsd; ++j)
    if (j <= f.nodec.size() && (f.nodec(j) & 1) == 0) add(d++, j);
  for (Int p = 1; p <= f.npa && p <= f.padraw.size() && f.nsd + p <= f.nit; ++p)
    if (f.padraw(p) >= 1 && f.padraw(p) <= f.nstg) add(f.nsd + p, f.padraw(p));
}

Scales scales(Int nstg, RVec h1, RVec h2, RVec hv, IVec pl1, IVec pl2, IVec pv, IVec heater, RVec realv, Int p) {
  Scales s;
  const auto here = [](const IVec& f, Int j) { return j <= f.size() && (f(j) & 1) != 0; };
  for (Int j = 1; j <= nstg; ++j) {
    if (here(pl1, j) && j <= h1.size()) s.h = std::max(s.h, std::fabs(h1(j)));
    if (here(pl2, j) && j <= h2.size()) s.h = std::max(s.h, std::fabs(h2(j)));
    if (here(pv, j) && j <= hv.size()) s.h = std::max(s.h, std::fabs(hv(j)));
    if (j <= heater.size() && heater(j) > 0 && p >= 1 && p + heater(j) - 1 <= realv.size())
      s.q = std::max(s.q, std::fabs(realv(p + heater(j) - 1)));
  }
  return s;
}

Classes classify(Int nc, Int nstg, Int nsolid, RMat k1, RMat k2, IVec pl1, IVec pl2, IVec pv, IVec rxtype, RMat coef,
                 Real floor, IVec cls, IVec liqnum, IVec vapnum) {
  for (Int i = 1; i <= nc; ++i)
    for (Int j = 1; j <= nstg; ++j) {
      Real big = 0.0, small = 0.0;
      k_range(i, j, k1, k2, pl1, pl2, pv, big, small);
      if (j == 1)
        cls(i) = big < kLow ? -1 : small > kHigh ? 1 : 0;
      else if (cls(i) == -1 && big >= kLow)
        cls(i) = 0;
      else if (cls(i) == 1 && small <= kHigh)
        cls(i) = 0;
    }
  reactions(nc, rxtype, coef, floor, cls);
  Classes c;
  for (Int i = 1; i <= nc; ++i) {
    liqnum(i) = cls(i) <= 0 ? ++c.nl : 0;
    vapnum(i) = cls(i) >= 0 ? ++c.nv : 0;
  }
  for (Int k = nc + 1; k <= nc + nsolid; ++k) cls(k) = -2;
  return c;
}

std::vector<Int> end_checks(const EndState& s, Int& status) {
  convergence_failure(s, status);
  const std::vector<Int> dried = dried_up(s);
  dried_message(s, dried, status);
  subcooled(s, status);
  split(s, status);
  lone_liquids(s, status);
  unstable_liquids(s, status);
  ionic_split(s, status);
  return dried;
}

void condenser_check(const EndState& s, Int& status) { condenser(s, status); }

void makeup_note(const EndState& s, Int status) {
  const bool failed = status == kTopStageOneLiquid || status == kComponentBalanceFailed || status == kNotConverged ||
                      status == kColumnDriesUp || status == kLiquidSplitFailed;
  if (!failed) return;
  if (s.entrainer_decanter == 1) {
    std::vector<std::string> lines{"      THE ENTRAINER ENTERS IN A FEED OF GIVEN RATE (ITS MAKEUP): THAT",
                                   "      RATE SETS WHERE THE ENTRAINER FRONT SITS, AND BELOW A RATE OF ITS",
                                   "      OWN SUCH A COLUMN HAS NO STEADY STATE. HOLD THE FRONT WITH A DESIGN",
                                   "      SPECIFICATION (THE BOTTOMS' ENTRAINER OR WATER FRACTION, OR A STAGE",
                                   "      TEMPERATURE) WITH THE MAKEUP VARIED (VARY TYPE = \"FEED-FLOW\"),",
                                   "      UNDER ALGORITHM = \"3P-NEWTON\"."};
    if (s.outside_loop) {
      lines.push_back("      AT A MAKEUP ABOVE THAT RATE 3P-NEWTON ALSO HOLDS SUCH A COLUMN WHERE");
      lines.push_back("      THE LOCAL MODELS OF THIS ALGORITHM DO NOT.");
    }
    message(name8("UDL3ZR"), 3, 18, block_level(), lines);
  } else if (s.entrainer_decanter == 2 && s.outside_loop)
    message(name8("UDL3ZR"), 3, 18, block_level(),
            {"      THE LOCAL MODELS OF THIS ALGORITHM DO NOT HOLD THE ENTRAINER FRONT",
             "      THAT THE MANIPULATED VARIABLES MOVE: SOLVE THE COLUMN WITH", "      ALGORITHM = \"3P-NEWTON\"."});
}

void closing_notes(const EndState& s) { notes(s); }

}  // namespace kdx::udl3zr
