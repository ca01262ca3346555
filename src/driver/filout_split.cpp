// The composite-flash split of the outlet filling: the liquid of the composite goes to the bottom
// product, its vapour to the overhead products, flashed once more at the top conditions.
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "engine/streams/shs.h"
#include "src/shared/message.h"
#include "src/driver/filout.h"
#include "src/records/records.h"

namespace kdx {

namespace {

Real* vec(Int stream) {
  Int off = SHS_LOCATS(&stream);
  return off == 0 ? nullptr : &DMS_PLEX[off - 1].r;
}

// One phase of a flash result into an outlet: flows, total, conditions and phase words.
void put_phase(Int stream, Int nc, Real flow, const std::vector<Real>& comp, bool vapour,
               const filout_detail::FlashResult& f, Real p) {
  Real* v = vec(stream);
  if (!v) return;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  Real sum = 0;
  for (Int i = 0; i < nc; ++i) {
    Real fi = flow * comp[i];
    // Flows under the floor become zero before they are summed, so the total always matches the
    // component flows stored.
    v[i] = fi < floor ? 0.0 : fi;
    sum += v[i];
  }
  v[nc] = sum;
  v[shs::word(nc, shs::PRES) - 1] = p;
  // An outlet without flow gets its zero flows and pressure, but its temperature and phase words
  // are left untouched.
  if (sum <= floor) return;
  v[shs::word(nc, shs::TEMP) - 1] = f.t;
  v[shs::word(nc, shs::VFRAC) - 1] = vapour ? 1.0 : 0.0;
  v[shs::word(nc, shs::LFRAC) - 1] = vapour ? 0.0 : 1.0;
  v[shs::word(nc, shs::HMASS) - 1] = vapour ? f.hv : f.hl;
  v[shs::word(nc, shs::MW) - 1] = vapour ? f.mwv : f.mwl;
  v[shs::word(nc, shs::RHO) - 1] = vapour ? f.rhov : f.rhol;
}

// Returns the 1-based number of the first product drawn from the stage with this phase code, or 0
// if there is none. A negative code accepts any phase, which is how the bottom product is found.
Int product(Int nmato, const Int* pstages, const Int* pphases, Int stage, Int code) {
  for (Int l = 1; l <= nmato; ++l)
    if (pstages[l - 1] == stage && (code < 0 || pphases[l - 1] == code)) return l;
  return 0;
}

}  // namespace

void fill_from_composite(const filout_detail::FlashResult& f, Int nc, Int nstg, Int nmato, const Int* outlets,
                         const Int* pstages, const Int* pphases, const Real* pstage, Int code, const Int* propopt,
                         Int pl, Int mix) {
  const Real* z = vec(mix);
  // The total flow follows the nc component flows in the stream vector.
  const Real total = z[nc];
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR), miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int vd = product(nmato, pstages, pphases, 1, 1), ld = product(nmato, pstages, pphases, 1, 0);
  const Int l1 = product(nmato, pstages, pphases, 1, 2), l2 = product(nmato, pstages, pphases, 1, 3);
  const Int bottom = product(nmato, pstages, pphases, nstg, -1);
  // The liquid share goes to the last stage: a total of 100 with vf 0.4 sends 60 here and leaves
  // 40 for the overhead.
  if (bottom != 0) put_phase(outlets[bottom - 1], nc, total * (1.0 - f.vf), f.x, false, f, pstage[nstg - 1]);
  // This return must stay ahead of SHS_SDUMMY, while there is no temporary stream to release.
  if (f.vf * total <= floor) return;
  // The vapour of the composite, flashed again at the top of the column.
  Int vap = 0;
  SHS_SDUMMY(&vap);
  Real* v = vec(vap);
  for (Int i = 0; i < nc; ++i) v[i] = total * f.vf * f.y[i];
  v[nc] = total * f.vf;
  SHS_SAVEMW(&vap);
  filout_detail::FlashResult g;
  if (vd != 0) {
    if (pl > 3) history(kIndent + "--FLASH DISTILLATE TO SPLIT LIQUID AND VAPOR:");
    Real td = KDXR_KDXRC4.r(10);
    // A given distillate temperature takes precedence; otherwise the flash is specified by the
    // vapour fraction.
    if (dms::below_marker(td, miss)) {
      g = filout_detail::flash(vap, 2, td, pstage[0], code, propopt, pl);
    } else {
      Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV);
      Int basis = KDXR_RDIBAS.i(9);
      if (basis == 1 || basis == 2) {
        Real val = basis == 1 ? KDXR_RDRBAS.r(9) : KDXR_RDRBAS.r(10);
        Int n = nc;
        std::vector<Int> idx(nc);
        for (Int i = 0; i < nc; ++i) idx[i] = i + 1;
        Real mv = basis == 1 ? f.mwv : PPUTL_AVEVL(&n, idx.data(), f.y.data());
        Real ml = basis == 1 ? f.mwl : PPUTL_AVEVL(&n, idx.data(), f.x.data());
        // Converts a vapour share on the chosen basis to a molar one, using the composite's phase
        // averages because the distillate is not yet flashed. With val 0.5, mv 20 and ml 40 it is
        // 1 / (1 * 20 / 40 + 1) = 0.667. The test avoids dividing by a zero val or ml.
        rdv = (val <= floor || ml == 0.0) ? 0.0 : 1.0 / ((1.0 / val - 1.0) * mv / ml + 1.0);
      }
      g = filout_detail::flash(vap, 3, pstage[0], rdv, code, propopt, pl);
    }
    if (g.ok) {
      put_phase(outlets[vd - 1], nc, v[nc] * g.vf, g.y, true, g, pstage[0]);
      // Liquid goes to the stage 1 product with phase code 0, or failing that to the one with code
      // 2.
      Int liq = ld != 0 ? ld : l1;
      if (liq != 0) put_phase(outlets[liq - 1], nc, v[nc] * (1.0 - g.vf), g.x, false, g, pstage[0]);
    }
  } else {
    if (pl > 3) history(kIndent + "--FLASH LIQUID DISTILLATE (BUBBLE POINT):");
    // With no vapour product on stage 1, the overhead is taken as all liquid at its bubble point,
    // so the whole of v[nc] goes to one outlet.
    g = filout_detail::flash(vap, 3, pstage[0], 0.0, code, propopt, pl);
    Int liq = ld != 0 ? ld : l1;
    if (g.ok && liq != 0) put_phase(outlets[liq - 1], nc, v[nc], g.x, false, g, pstage[0]);
  }
  (void)l2;
  DMS_ATFREE(&vap);
}

}  // namespace kdx
