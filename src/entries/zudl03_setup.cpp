// What the run's own set-up refuses, found by the input check: the column specifications below
// their built-in limits, a feed below the column, a stage pressure out of the engine's bounds, a
// distillate that takes the whole feed and a second liquid made of every component. Each is
// reported with the message the run would end on (its routine, number and level), so that a
// file the check passes is one the run can start.
//
// In:     the entry's arguments (COL-SPECS words, feed stages, pressure input, L2-COMPS list,
//         the inlet streams' flows); whether the column is three-phase.
// Out:    messages of COLSPC (or CSPCHK), UDL3II 1450, CHECKP 1, UDL03A 7800 and UDL03Y 7700;
//         nothing is written back.
// Status: none. Kept: none.
#include <set>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/streams/shs.h"
#include "src/entries/zudl03.h"
#include "src/setup/setup.h"
#include "src/shared/setup_arrays.h"
#include "src/shared/store.h"

namespace kdx::zudl03 {
namespace {

Int setup_level() { return DMS_GLOBAL.i(dmsw::GLEVEL); }

// The set-up's limit tests of the column specifications: COLSPC on a two-phase column, CSPCHK
// on each last-given value of a three-phase one.
void specification_limits(const Input& in, bool p3) {
  Int status = 0;
  if (!p3) {
    colspc_limits(in.realv, setup_level(), status);
    return;
  }
  struct Limit {
    Int type;
    int w1, w2, w3;
  };
  for (const Limit& l : {Limit{1, 51, 66, 67}, Limit{2, 52, 68, 69}, Limit{3, 53, 70, 71}, Limit{4, 54, 72, 73},
                         Limit{5, 55, 74, 75}, Limit{6, 56, 76, 77}})
    CSPCHK(l.type, effective(in, l.w1, l.w2, l.w3), setup_level(), status);
}

// The run driver bypasses a column with a feed below the stage after its last.
void feed_stages(const Input& in) {
  const Int nstg = in.intv(intv::NSTG), nfeed = in.intv(intv::FEED_COUNT);
  if (!given(nfeed)) return;
  for (Int k = 1; k <= nfeed; ++k) {
    const Int stage = ilist(in, 42, k);
    if (!given(stage) || stage <= nstg + 1) continue;
    issue("UDL3II", 1, 1450,
          {line("FEED STAGE NUMBER HAS BEEN RESET TO (" + n12(stage) + ") WHICH IS GREATER"),
           line("THAN THE TOTAL NUMBER OF STAGES (" + n12(nstg) + "). BLOCK BYPASSED.")});
    return;
  }
}

// The profile the set-up builds, against the engine's pressure bounds.
void stage_pressure_bounds(const Input& in) {
  const Int nstg = in.intv(intv::NSTG), npairs = in.intv(intv::PRES_COUNT);
  if (!given(npairs) || npairs <= 0 || nstg < 1) return;
  std::vector<Real> p(static_cast<size_t>(nstg), 0.0);
  Int start = 0, status = 0;
  stage_pressures(in.intv, in.realv, nstg, RVec(p.data(), nstg), start);
  CHECKP(nstg, p.data(), setup_level(), status);
}

// The material feeds' total mole flows, kmol/s, and the components any of them carries.
Real feed_total(const Input& in, std::set<Int>& carried) {
  const Int nc = DMS_NCOMP.i(dmsw::NCOMP);
  Real total = 0.0;
  for (Int i = 1; i <= in.nmati(); ++i) {
    Int stream = in.inlets[i - 1];
    const Int off = SHS_LOCATS(&stream);
    if (off == 0) continue;
    for (Int c = 1; c <= nc; ++c)
      if (plex(off + c - 1).r > 0.0 && given(plex(off + c - 1).r)) carried.insert(c);
    if (given(plex(off + nc).r)) total += plex(off + nc).r;
  }
  return total;
}

// A distillate of the whole feed or more leaves the column no bottoms: the two-phase set-up ends
// on its mass balance (a distillate of exactly the feed dried the column up at the run instead).
void distillate_within_feed(const Input& in, Real feed) {
  const Real d = in.realv(realv::D);
  if (!given(d) || !(feed > 0.0) || d < feed) return;
  issue("UDL03A", 1, 7800, {line("COLUMN NOT IN MASS BALANCE."), line("CHECK FEEDS, PRODUCTS, AND COL-SPECS SKWS.")});
}

// The second liquid's key components may not be all of the column's: the first liquid would
// then have none of its own.
void first_liquid_defined(const Input& in, const std::set<Int>& carried) {
  const Int n = in.intv(48);
  if (!given(n) || n <= 0 || carried.empty()) return;
  std::set<Int> keys;
  for (Int k = 1; k <= n; ++k) keys.insert(ilist(in, 49, k));
  for (Int c : carried)
    if (!keys.count(c)) return;
  issue("UDL03Y", 1, 7700,
        {line("LIQUID PHASE I IS NOT DEFINED BECAUSE ALL COMPONENTS HAVE BEEN "),
         line("ENTERED IN THE \"L2-COMPS\" STATEMENT.")});
}

}  // namespace

void check_setup_refusals(const Input& in, bool p3) {
  specification_limits(in, p3);
  feed_stages(in);
  stage_pressure_bounds(in);
  std::set<Int> carried;
  const Real feed = feed_total(in, carried);
  if (!p3) distillate_within_feed(in, feed);
  if (p3) first_liquid_defined(in, carried);
}

}  // namespace kdx::zudl03
