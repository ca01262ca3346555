// The run driver's own state for one call: its arguments as views and the values it keeps
// between its stretches (prologue, feed and stage checks, solve, post-solve, end of run).
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "src/driver/call.h"
#include "src/shared/message.h"

namespace kdx {

struct Run {
  ColumnCall call;  // the arguments, handed to the routines of other subsystems
  IVec blkctl;
  IVec intv;
  RVec realv;
  IVec propopt;
  IVec sizreq;
  RVec sizev;
  Int nin = 0, nout = 0, nqin = 0, nqout = 0;
  Int* inlets = nullptr;
  Int* outlets = nullptr;

  // Kept by the prologue.
  Int nmati = 0, nmato = 0;
  Int ialg_run = 0;
  Int chktpx_saved = 0;
  Int nlnk[3] = {0, 0, 0};  // the two chemistry-link counts and the larger
  bool lnqreq = false, lszreq = false, lnwcan = false, r96 = false, r86 = false;
  Int ireact = 0;
  Int stage_limit = 0;
  Int global_loc = 0;  // offset of the engine's global data-store block
  // Kept by the feed and stage checks.
  Int lfill = 1;
  Int lexsol = 0;
  Int nphase_feed = 0;
  Int n1lsta = 0, n1lstb = 0;
  Int spare_handle = 0, spare_offset = 0;
  Int rows = 0;  // stored-profile row count
  Int setup_count = 0;  // list count kept for the set-up
  // Kept by the solve.
  bool lacgas = false;
  Int ag_offset = 0;  // work-record offset of the stage array whose acid-gas values are kept
  Int s = 0;          // driver status
  Int n6 = 0;         // stage entries after set-up
  Int rb_flag = 0;    // flag word handed to the stored-profile transfer and the rate-based adjustment

  // INTV word k, or the missing marker when the vector is shorter (words of optional sections).
  Int iword(Int k) const;
  bool eo_mode() const;  // equation-oriented mode
};

// Where the calculation pass goes after a stretch.
enum class Next {
  Continue,      // the next stretch
  End,           // straight to the common end
  NqCurves,      // the NQ-curve step of the post-solve stretch
  RateBased,     // the rate-based pass
  SegmentSizing, // column-segment sizing, then the profile store and end of run
  ProfileStore,  // profile store and end of run
  FinalStatus,   // final status and end of run
};

void prologue(Run& r);
Next feed_and_stage_checks(Run& r);
Next solve(Run& r);
void post_solve(Run& r, Next from);
void end_of_run(Run& r, Next from);
void segment_sizing(Run& r);
// The results come from a rate-based pass or the three-phase Newton method.
bool results_path();

// The outlet filling after a failed set-up or a severe driver status.
void fill_outlets(Run& r);

// After a failed solve: a free end duty of the wrong sign, or a liquid draw past its stage's
// liquid, at the last point, said as the likely cause.
void infeasible_advice(const Run& r);

// "UDL3" "II" messages of the run, tested against the block level; each line indented.
inline constexpr BlockMessages driver_message{"UDL3II"};

}  // namespace kdx

namespace kdx {
// Acid-gas values of the stage array kept at the common end.
void acid_gas_keep(Run& r);
}  // namespace kdx

namespace kdx {
// AGSAVE on the stage array the solve chose (mode 1 save, 0 restore).
void acid_gas_values(Run& r, Int mode);
}  // namespace kdx

namespace kdx {
// The thermosyphon reboiler's pseudo-stage folded into (mode 1) or out of (mode 2) the profiles.
void convert_profiles(Run& r, bool second, Int mode, Real qa, Real qb);
}  // namespace kdx

namespace kdx {
// The calls of other subsystems' routines with their argument lists gathered (calls.cpp).
void call_udl03(Run& r);
void call_udl03q(Run& r);
void call_udl03k(Run& r);
void call_udl03n(Run& r);
void call_udl03z(Run& r);
void call_udl3zr(Run& r);
void call_udl3zn(Run& r);
// The three-phase Newton system's specification state: prepared from the current solution (the
// defaults: prepare and reset set, no snapshot), or saved and restored around a sub-solve.
void call_rd3snp(Run& r, Int prepare = -1, Int reset = -1, Int snapshot = 0);
void call_nqcurv(Run& r);
// The algorithm driver the solve chose, run again from the column's current state (a trial of
// the NQ curves' feed-stage search); its status is left in word 7 of UU_KDXRC1.
void rerun_algorithm_driver(Run& r);
void call_vtoffl(Run& r);
void call_vtlocr(Run& r, Int rows, Int mode);
void call_vtpadj(Run& r);
void call_vtdriv(Run& r);
void call_vtfinl(Run& r);
// outlet_offset: the WKAREA1 offset of the outlet table.
void call_udl03b(Run& r, Int outlet_offset);
void call_udl03w(Run& r, Int outlet_offset);
void call_hierwr(Run& r);
// level: the flash message level of the sizing step.
void call_udl03r(Run& r);
}  // namespace kdx
