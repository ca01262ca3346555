// UDL03W, after the product flashes: word 6 of the block control record and the flash options
// every outlet material stream carries to the engine (valid phases, flash code, option record),
// chosen by the water-phase mode, decanters and the second liquid's own option records.
//
// In:  the context of udl03w_ctx.h (BLKCTL word 15, UU_KDXRC2 word 27, the decanter lists at INTV
//      50, 54, 58). Out: BLKCTL word 6; the flash options kept by the engine (UU_GFLSKD). The
//      valid-phase code travels as UU_GFLSKD's own argument: word 2 of UU_KDXRC1 keeps the
//      column's specification pair. Status: none. Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/results/udl03w_ctx.h"

namespace kdx::udl03w {

// After a run the driver ended with status -13, a block that was to be recalculated stays so.
void block_control(Ctx& c) {
  if (c.blkctl[5] == 2 && UU_KDXRC1.i(uurc1::STATUS) == -13) c.blkctl[5] = 1;
}

namespace {

// Decanter d leaves subcooled: its temperature or its subcooling given.
bool subcooled_decanter(const Ctx& c, Int d) {
  const bool t_given = c.has_list(54) && c.given(c.sec(54, d));
  const bool dt_given = c.has_list(58) && c.sec(58, d) > c.floor && c.given(c.sec(58, d));
  return t_given || dt_given;
}

}  // namespace

FlashChoice flash_choice(const Ctx& c, Int k) {
  FlashChoice r;
  Int j = 0, code = 0;
  if (!udl03b::outlet_stage(c, k, j, code)) return r;
  // A pumparound draw keeps its own position's options; reboiler outlets take the reboiler's.
  Int p = code >= 4 && code != 7 ? c.pr : std::min(j, c.pr);
  bool subdec = false;
  if (code == 0 || code == 2 || code == 3) {
    const Int d = c.decanter_of(j);
    if (d > 0) {
      p = c.nstg + d;
      subdec = subcooled_decanter(c, d);
    }
  }
  Int phases = 3, fcode = 3;
  if (c.wpmode == 1) {
    phases = subdec ? 2 : 3;
    fcode = 12;
    if (code == 3) {
      fcode = 11;
      phases = 2;
    }
  } else {
    fcode = c.wpmode == 2 ? 22 : 3;
    if (code == 4 || subdec) phases = 2;
  }
  if (j == 1 && c.condrule) phases = 2;
  else if (UU_KDXRC2.i(27) == 2 && phases == 3 && !udl03b::nearly_pure(c, k)) phases = 2;
  // The second liquid's flash carries the second bank's record, the free-water option set in
  // word 1 for a free-water flash.
  const Int* src = fcode == 11 || code == 3 ? c.OPT2(p) : c.OPT(p);
  std::copy(src, src + 6, r.record.begin());
  if (fcode == 11) {
    r.record[0] = c.OPT2(p)[4];
    r.record[5] = 3;
  }
  r.phases = phases;
  r.code = fcode;
  r.skip = false;
  return r;
}

void flash_options(Ctx& c) {
  const Int maxit = UU_KDXRC2.i(5);
  const Real tol = UU_KDXRC7.r(15);
  for (Int k = 1; k <= c.nmat; ++k) {
    FlashChoice f = flash_choice(c, k);
    if (f.skip || !c.outlets) continue;
    UU_GFLSKD(&c.outlets[k - 1], &f.phases, &f.code, &maxit, &tol, f.record.data());
  }
}

}  // namespace kdx::udl03w
