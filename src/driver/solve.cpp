// After a successful set-up: the acid-gas test and its stage bookkeeping, the solve skip rules,
// the one algorithm driver that runs, and the sorting of its status into tolerated and severe.
#include <algorithm>
#include <cstring>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/du/column.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "core/text.h"
#include "src/shared/acid_gas.h"
#include "src/driver/run.h"
#include "src/shared/message.h"
#include "src/driver/solve.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "engine/uu/words.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx {

bool tolerated(SolveDriver d, Int s) {
  switch (s) {
    case kColumnDriesUp:
    case kManipulatedOutOfBounds:
    case kComponentBalanceFailed:
    case kSubcoolingAboveBubble:
    case kPackingSizingFailed:
    case kCondenserSubcooled:
    case kCondenserSuperheated:
    case kDesignSpecOptimum:
    case kDesignSpecTolerance:
    case kCondenserSubcooledWarning:
    case kCondenserSuperheatedWarning:
    case kAqueousNotFirst:
      return true;
    case kLiquidSplitFailed:
    case kMassBalanceInfeasible:
    case kTopStageOneLiquid:
    case kDecanterOneLiquid:
      return d == SolveDriver::UDL03Z;
    default:
      return false;
  }
}

bool severe(SolveDriver d, Int s) { return !tolerated(d, s) && s >= kNoTimeToStart && s <= kFeedFlashFailed; }

SolveDriver choose_driver(bool lnewtn, bool lnew3p, bool three_phase, Int ialg) {
  if (lnewtn) return lnew3p ? SolveDriver::UDL3ZR : SolveDriver::UDL03K;
  if (three_phase) return SolveDriver::UDL03Z;
  return ialg == intv::SUM_RATES ? SolveDriver::UDL03Q : SolveDriver::UDL03;
}

namespace {

// Step 1: run-path words after set-up.
void after_setup(Run& r) {
  if (!KDXR_RDREA1.on(words::LNEWTN) && KDXR_KDXRC8.on(kdxrc8::NOCONT))
    KDXR_WUDL03.i(wudl03::ALPHAG) = KDXR_WUDL03.i(wudl03::ALPHA);
  if (on(UU_STEXTR.i(stextr::EO))) {
    if (KDXR_RDNSLD.i(words::NSOLID) >= 1) {
      KDXR_RDREA8.set(rdrea8::FEED_FLASH, false);
      KDXR_RDREA8.set(rdrea8::FRACTIONS, false);
    } else if ((PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) && !on(UU_KDXC12.i(uufw::FWON))) || r.propopt(3) != 0) {
      KDXR_RDREA8.set(rdrea8::FEED_FLASH, false);
    }
  }
  KDXR_RDREA1.set(words::LREACT, r.ireact != 0);
  r.lacgas = false;
}

// Step 2: the acid-gas calculation needs Murphree efficiencies and rate-based rating sections,
// and works only for two-phase equilibrium columns without reactions.
void acid_gas_test(Run& r) {
  if (r.intv(948) != 1) return;
  std::vector<std::string> lines;
  if (r.intv(23) != 1) lines.push_back("EFF=Murphree is required for acid-gas calculation");
  // The set-up puts the Murphree model in force only when efficiencies are given: without it the
  // efficiencies found would be reported and never applied.
  else if (!UU_KDXEFF.on(2))
    lines.push_back("Stage or component efficiencies are required for acid-gas calculation");
  if (r.iword(1745) + r.iword(1800) == 0)
    lines.push_back("Tray-rate or Pack-rate is required for acid-gas calculation");
  if (KDXR_RDREA1.on(words::LREACT))
    lines.push_back("Explicit reaction is not allowed for acid-gas calculation");
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE))
    lines.push_back("Three-phase calculation is not allowed for acid-gas calculation");
  if (VT_VTMODE.i(words::VTCALC) >= 2)
    lines.push_back("Rate-based mode is not allowed for acid-gas calculation");
  if (lines.empty()) {
    r.lacgas = true;
    return;
  }
  driver_message(1, 7130, lines);
}

// Step 3: the acid-gas stage bookkeeping.
void acid_gas_setup(Run& r) {
  Int a = 0, b = 0;
  AGWORK(1, a, b);
  bool cap = UU_KDXC17.i(kdxc17::BOTTOM) == 3 || UU_KDXC17.i(kdxc17::BOTTOM) == 6;
  if (a != 0)
    AGSTGI(TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NENTRY), cap, r.intv, r.realv, &plex(a).i, &plex(b).i);
  r.ag_offset = (KDXR_RDREA1.on(words::LNEWTN) || PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) ? KDXR_RDWORK.i(rdwork::E1)
                                                                                       : KDXR_RDWORK.i(rdwork::EFF);
  acid_gas_values(r, KDXR_KDXRC8.on(kdxrc8::NEWCOL) ? 1 : 0);
}

// Step 6: the three-phase profiles to the history file at a high diagnostic level.
void three_phase_dump(Run& r) {
  if (ZMTH_KDXRC3.i(20) < 10) return;
  Name8 name = name8("UDL3II");
  Int nstg = r.intv(intv::NSTG);
  const int words_codes[6][2] = {{8, 1}, {9, 2}, {17, 35}, {18, 36}, {10, 3}, {11, 4}};
  for (const auto& wc : words_codes) {
    Int code = wc[1];
    DU_VPRINT(name.w, &r.realv(KDXR_RDINDX.i(wc[0])), &nstg, &code);
  }
  auto work = [&](Int off) { return reinterpret_cast<Real*>(r.call.wkarea2 + (off - 1)); };
  Int c6 = 6, c7 = 7, c53 = 53, c54 = 54;
  DU_VPRINT(name.w, work(KDXR_RDWRK2.i(rdwrk2::U)), &nstg, &c6);
  DU_VPRINT(name.w, work(KDXR_RDWRK2.i(rdwrk2::W)), &nstg, &c7);
  DU_VPRINT(name.w, work(KDXR_WUDL03.i(66)), &nstg, &c53);
  DU_VPRINT(name.w, work(KDXR_WUDL03.i(67)), &nstg, &c54);
  Int nc = TPSR_RD3X1.i(rd3x1::NC);
  const Int* list = &r.intv(KDXR_RDINDX.i(rdindx::COMPS));
  const char* labels[4] = {"X", "X1", "X2", "Y"};
  for (int k = 0; k < 4; ++k)
    DU_CPRINT(name.w, labels[k], &r.realv(KDXR_RDINDX.i(13 + k)), &nc, &nstg, list);
}

}  // namespace

Next solve(Run& r) {
  after_setup(r);
  acid_gas_test(r);
  if (r.lacgas) acid_gas_setup(r);
  // Step 4: skip rules.
  if (r.eo_mode() && !on(UU_STEXTR.i(5))) {
    r.s = UU_KDXRC1.i(uurc1::STATUS);
    return Next::NqCurves;
  }
  if (VT_VTMODE.i(words::VTCALC) >= 2 && (VT_VTGPAR.i(vtgpar::RESTART) == 2 || VT_VTGPAR.i(vtgpar::EQ_START) == 0)) return Next::RateBased;
  // Step 5: the one driver.
  SolveDriver d = choose_driver(KDXR_RDREA1.on(words::LNEWTN), KDXR_RDREA1.on(words::LNEW3P), PXDN_RDR3X4.on(rdr3x4::THREE_PHASE),
                                r.intv(intv::IALG));
  switch (d) {
    case SolveDriver::UDL3ZR: call_udl3zr(r); break;
    case SolveDriver::UDL03K: call_udl03k(r); break;
    case SolveDriver::UDL03Z: call_udl03z(r); three_phase_dump(r); break;
    case SolveDriver::UDL03Q: call_udl03q(r); break;
    case SolveDriver::UDL03: call_udl03(r); break;
  }
  // The results and their end-of-run audit read the acid-gas efficiencies from the kept store:
  // it holds those the column was solved with from here on, not those it started from.
  if (r.ag_offset != 0) acid_gas_keep(r);
  // Steps 7-8: status sorting.
  r.s = UU_KDXRC1.i(uurc1::STATUS);
  if (!severe(d, r.s)) return Next::Continue;
  fill_outlets(r);
  r.blkctl(5) = UU_KDXRC1.i(uurc1::STATUS);
  driver_message(3, 7200, {"REST OF BLOCK BYPASSED DUE TO SEVERE ERROR."});
  return Next::ProfileStore;
}

void acid_gas_values(Run& r, Int mode) {
  Real* x = reinterpret_cast<Real*>(r.call.wkarea2 + (r.ag_offset - 1));
  AGSAVE(mode, TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), &r.intv(KDXR_RDINDX.i(rdindx::COMPS)), x, r.intv);
}

void acid_gas_keep(Run& r) { acid_gas_values(r, 1); }

}  // namespace kdx
