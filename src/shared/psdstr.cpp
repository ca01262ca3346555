// Fills the stream vector of one pseudo-product stream from the equilibrium point the stream
// utility library keeps for it: a copy of the stored vector when the stored phases are the ones
// the phase code asks for, else one phase of the point evaluated at its temperature and pressure.
#include "engine/chemrec/chemrec.h"
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/flash/records.h"
#include "engine/pdfblk/pdfblk.h"
#include "engine/props/pputl.h"
#include "engine/props/ppmon.h"
#include "engine/streams/pseudo.h"
#include "src/shared/stage_streams.h"

#include <vector>
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {
namespace {

bool absent(Real v) { return dms::is_marker(v, DMS_RGLOB.r(dmsw::RMISS)) || v == 0.0; }

// Step 4: the stored vector is taken as it is when the stored phase count matches the code.
bool copy_case(Int m, Int phase) { return (m == 1 && phase == 1) || (m == 2 && phase == 11) || (m == 3 && phase == 111); }

void copy_stored(Int nc, Int o2, Real factor, Real* sv, Int& status) {
  auto stored = [o2](Int k) { return plex(o2 + k - 1).r; };
  if (absent(stored(nc + 4))) return;
  for (Int k = 1; k <= nc + 1; ++k) sv[k - 1] = stored(k) * factor;
  for (Int k = nc + 2; k <= nc + 9; ++k) sv[k - 1] = stored(k);
  status = 0;
}

// Step 5: one phase of the equilibrium point.
void evaluate_phase(Int nc, Int phase, Int opt, Real factor, Real* sv, Int& status) {
  namespace sw = flash::stwork;
  const bool vapour = phase == 1;
  Real t = DMS_STWKWK.r(stwk::T), p = DMS_STWKWK.r(stwk::P);
  // Only the point's entries that name a component of this run are used: a number outside
  // 1..NCOMP would index past the stream vector and the component data.
  const Int listed = DMS_STWKWK.i(stwk::NLIST);
  if (listed <= 0 || DMS_STWKWK.i(stwk::RAREA) <= 0 || DMS_STWKWK.i(stwk::IAREA) <= 0) return;
  const Int iarea = DMS_STWKWK.i(stwk::IAREA) + SHS_STWORK.i(sw::COMPS) - 2;
  const Int rarea = DMS_STWKWK.i(stwk::RAREA) + SHS_STWORK.i(vapour ? sw::VAPOUR : sw::LIQUID) - 2;
  std::vector<Int> idxv;
  std::vector<Real> zv;
  for (Int k = 1; k <= listed; ++k) {
    const Int i = plex(iarea + k).i;
    if (i < 1 || i > nc) continue;
    idxv.push_back(i);
    zv.push_back(plex(rarea + k).r);
  }
  // A point without components has no weight or volume to divide by: nothing is filled.
  Int n = static_cast<Int>(idxv.size());
  if (n == 0) return;
  const Int* idx = idxv.data();
  const Real* z = zv.data();
  Real h = SHS_STWORK.r(vapour ? sw::HVAP : sw::HLIQ);
  Real s = SHS_STWORK.r(vapour ? 51 : 52);
  Real v = SHS_STWORK.r(vapour ? 55 : 56);
  Int level = 1, ctrl = 0, code = 1, lstat = 0;
  Real d = 0;
  if (absent(h)) {
    if (vapour) PPMON_ENTHV(&t, &p, z, &n, idx, &opt, &level, &ctrl, &code, &h, &d, &lstat);
    else PPMON_ENTHL(&t, &p, z, &n, idx, &opt, &level, &ctrl, &code, &h, &d, &lstat);
  }
  if (absent(v)) {
    if (vapour) PPMON_VOLV(&t, &p, z, &n, idx, &opt, &level, &code, &v, &d, &lstat);
    else PPMON_VOLL(&t, &p, z, &n, idx, &opt, &level, &code, &v, &d, &lstat);
  }
  const Real mw = PPUTL_AVEMW(&n, idx, z);
  if (!(mw > 0.0) || !(v > 0.0) || dms::is_marker(v, DMS_RGLOB.r(dmsw::RMISS))) return;
  SHS_CUNPK(z, &n, idx, sv);
  for (Int k = 1; k <= nc + 1; ++k) sv[k - 1] *= factor;
  sv[nc + 1] = t;
  sv[nc + 2] = p;
  sv[nc + 3] = h / mw;
  sv[nc + 4] = vapour ? 1.0 : 0.0;
  sv[nc + 5] = 1.0 - sv[nc + 4];
  sv[nc + 6] = dms::is_marker(s, DMS_RGLOB.r(dmsw::RMISS)) ? DMS_RGLOB.r(dmsw::RMISS) : s / mw;
  sv[nc + 7] = mw / v;
  sv[nc + 8] = mw;
  status = 0;
}

}  // namespace

void PSDSTR(Int id, Real factor, Real* sv, Int& status) {
  status = 1;
  if (id == 0) return;
  Int notfound = 1, phase = 0, o1 = 0, o2 = 0;
  ZSTR_PEQLC1(&id, &notfound, &phase, &o1, &o2);
  if (notfound == 1 || phase == 0) return;
  if (!dms::given(plex(o1 + 3).i)) return;
  ZSTR_PEQGT1(&o1);
  Int opt = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0, r7 = 0, r8 = 0;
  ZSTR_GTOPST(&id, &opt, &r2, &r3, &r4, &r5, &r6, &r7, &r8);
  const Int nc = DMS_NCOMP.i(dmsw::NCOMP);
  const Int m = plex(o1 + 2).i;
  if (copy_case(m, phase)) copy_stored(nc, o2, factor, sv, status);
  else evaluate_phase(nc, phase, opt, factor, sv, status);
}

}  // namespace kdx
