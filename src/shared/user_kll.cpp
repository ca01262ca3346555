// user_kll_values: one call of the user liquid-liquid K routine through the block's table of
// linked routines.
// In:     the stage's state and lists, the routine's parameters; FLSH_DYNLNK word 1 (the table).
// Out:    the K-values and their basis.
// Status: false when nothing is linked.
// Kept:   none.
#include "src/shared/user_kll.h"

#include <cmath>

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/initv.h"
#include "engine/flash/entries.h"

namespace kdx {

bool user_kll_values(const UserKllCall& c, Real* kll, Int& basis) {
  const Int table = FLSH_DYNLNK.i(1);
  const Word* entry = table >= 1 && DMS_PLEX[table + 2 - 1].i >= 1 ? &DMS_PLEX[table + 2 - 1] : nullptr;
  if (entry == nullptr) return false;
  static Int placeholder = 0;
  placeholder = DMS_INITV.i(2);
  Int n = c.n, msglev = c.msglev, pctrl = c.pctrl, status = 0, stage = c.stage, nipar = c.nipar, nrpar = c.nrpar;
  Real t = c.t, p = c.p, unwanted = 0.0;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int i = 0; i < n; ++i) kll[i] = miss;
  basis = 0;
  void* v[80];
  for (void*& w : v) w = &placeholder;
  void* lead[] = {&t,
                  &p,
                  const_cast<Real*>(c.x1),
                  const_cast<Real*>(c.x2),
                  &n,
                  const_cast<Int*>(c.list),
                  const_cast<Int*>(c.opts),
                  &msglev,
                  &pctrl,
                  kll,
                  &unwanted,
                  &status,
                  &nipar,
                  const_cast<Int*>(c.ipar),
                  &nrpar,
                  const_cast<Real*>(c.rpar),
                  &stage,
                  &basis};
  for (size_t i = 0; i < sizeof(lead) / sizeof(lead[0]); ++i) v[i] = lead[i] != nullptr ? lead[i] : &placeholder;
  DMS_DOCALL(entry, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
             v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25], v[26], v[27], v[28], v[29],
             v[30], v[31], v[32], v[33], v[34], v[35], v[36], v[37], v[38], v[39], v[40], v[41], v[42], v[43], v[44],
             v[45], v[46], v[47], v[48], v[49], v[50], v[51], v[52], v[53], v[54], v[55], v[56], v[57], v[58], v[59],
             v[60], v[61], v[62], v[63], v[64], v[65], v[66], v[67], v[68], v[69], v[70], v[71], v[72], v[73], v[74],
             v[75], v[76], v[77], v[78], v[79]);
  return true;
}

}  // namespace kdx
