// Outlet filling after a failed calculation: the outlets get a simple split of the composite
// feed, from the split fractions of the block's previous execution or from one flash of the
// composite feed, so that the rest of the flowsheet still has streams to work with.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/flash/records.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/shared/message.h"
#include "src/driver/filout.h"
#include "src/shared/id_text.h"
#include "src/shared/substreams.h"
#include "src/driver/run.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/words.h"

namespace kdx {

namespace filout_detail {

// The flash service of FILOUT: FLSH_FLASH on the stream in place, the phase results read back
// from the flash work areas. Kind 0 (no known specification pair) is not flashed.
FlashResult flash(Int stream, Int type, Real spec1, Real spec2, Int phase_code, const Int* propopt,
                  Int print_level) {
  FlashResult f;
  // The callers pair the specifications by type: 1 takes a pressure and zero, 2 a temperature and
  // a pressure, 3 a pressure and a vapour fraction. Another type returns with ok still false, so
  // ok must be tested before the other fields are read.
  if (type < 1 || type > 3) return f;
  Int off = SHS_LOCATS(&stream);
  if (off == 0) return f;
  const Int nc = DMS_NCOMP.i(dmsw::NCOMP);
  Real* v = &DMS_PLEX[off - 1].r;
  const Substreams sub = substream_table(stream);
  Int one = 0, maxit = 0, status = 0, miss = DMS_GLOBAL.i(dmsw::IMISS), plev = 0;
  FLSH_FLASHMAXIT(&miss, &maxit);
  Real tol = 1e-6, test = DMS_RGLOB.r(dmsw::RMISS);
  Word work[2]{};
  FLSH_FLASH(v, &sub.n, sub.pos, sub.types, propopt, &type, &phase_code, &one, &maxit, &tol, &spec1, &spec2, &test,
             &print_level, &plev, nullptr, nullptr, &work[0], &work[1], &status);
  Int kind0 = 0;
  Int state = FLSH_FLSTAT(&kind0, &status);
  // States 0 and 3 count as usable. With another state the result stays empty, and x and y have no
  // elements to index.
  if (state != 0 && state != 3) return f;
  f.ok = true;
  f.t = DMS_STWKWK.r(stwk::T);
  f.p = DMS_STWKWK.r(stwk::P);
  f.vf = DMS_STWKWK.r(stwk::VF);
  f.x.assign(nc, 0.0);
  f.y.assign(nc, 0.0);
  const Int roff = DMS_STWKWK.i(stwk::RAREA), ioff = DMS_STWKWK.i(stwk::IAREA), count = DMS_STWKWK.i(stwk::NLIST);
  namespace sw = flash::stwork;
  // The flash work area holds a packed component list, so entry k is scattered to its component
  // number c, and components not listed keep 0.0. Two 1-based offsets and the 1-based k give the
  // -3: with ioff 101, a COMPS offset of 5 and k = 1 the index is 104, the first list entry.
  for (Int k = 1; k <= count; ++k) {
    Int c = DMS_PLEX[ioff + SHS_STWORK.i(sw::COMPS) + k - 3].i;
    if (c < 1 || c > nc) continue;
    f.x[c - 1] = DMS_PLEX[roff + SHS_STWORK.i(sw::LIQUID) + k - 3].r;
    f.y[c - 1] = DMS_PLEX[roff + SHS_STWORK.i(sw::VAPOUR) + k - 3].r;
  }
  std::vector<Int> idx(nc);
  for (Int i = 0; i < nc; ++i) idx[i] = i + 1;
  Int n = nc;
  f.mwl = PPUTL_AVEMW(&n, idx.data(), f.x.data());
  f.mwv = PPUTL_AVEMW(&n, idx.data(), f.y.data());
  // Dividing by the average molecular weight gives the mass enthalpy that put_phase stores. A
  // molecular weight that is not positive gives the missing marker instead of a division by zero.
  f.hl = f.mwl > 0 ? SHS_STWORK.r(sw::HLIQ) / f.mwl : DMS_RGLOB.r(dmsw::RMISS);
  f.hv = f.mwv > 0 ? SHS_STWORK.r(sw::HVAP) / f.mwv : DMS_RGLOB.r(dmsw::RMISS);
  // No density is read back, so put_phase writes the missing marker into the outlet's density
  // word.
  f.rhol = f.rhov = DMS_RGLOB.r(dmsw::RMISS);
  (void)v;
  return f;
}

}  // namespace filout_detail

namespace {

Real* vec(Int stream) {
  Int off = SHS_LOCATS(&stream);
  return off == 0 ? nullptr : &DMS_PLEX[off - 1].r;
}

// Used for the flash's effect on the stream itself; the returned result is dropped. DMS_PPENT and
// DMS_PPEXT must stay paired around the flash, and the fault word is cleared on both sides so that
// no fault is carried in or out.
void run_flash(Int stream, Int type, Real a, Real b, Int code, const Int* propopt, Int pl) {
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  DMS_PPENT();
  filout_detail::flash(stream, type, a, b, code, propopt, pl);
  DMS_PPEXT();
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
}

}  // namespace

void FILOUT(const Word* ncomp_rec, Int nstg, Int nout, const Int* outlets, Int nmato, Int nin, const Int* inlets,
            Int nmati, Int, IVec intv, Int, RVec realv, Word*, IVec blkctl, const Real* pstage, const Int* propopt,
            const Int*, const Int*, const Real* split, Int, Int extra_outlet, Int, Int, const Int* pstages,
            const Int* pphases) {
  const Int nc = ncomp_rec[0].i;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), floor = DMS_RGLOB.r(dmsw::FLOOR);
  const Int mi = DMS_GLOBAL.i(dmsw::IMISS);
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  // Flash output runs two levels below the block's, but not under 3 unless the block's own level
  // is lower: level 6 gives 4, level 4 gives 3, level 2 gives 2. The headings under pl > 3
  // therefore need a block level of at least 6.
  const Int pl = std::min(std::max(level - 2, Int(3)), level);
  const Int code = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) ? 3 : blkctl(15) * 10 + 2;
  (void)nin;
  // Step 1.
  SHS_SMISSO(&nout, outlets);
  // Step 2: composite feed.
  Int mix = 0;
  // The composite lives in a temporary stream that DMS_ATFREE releases at the end. Both branches
  // run on to that call; an early return added between them would have to release it too.
  SHS_SDUMMY(&mix);
  // Word 5 is kept across the mixing call so that the block status stays what it was on entry.
  Int saved = blkctl(5);
  SHS_SMIX(&nmati, inlets, &mix);
  blkctl(5) = saved;
  const Real* z = vec(mix);
  Int nph = nmati >= 1 ? SHS_NPHASE(&inlets[0]) : 1;
  auto extra_phases = [&] {
    if (extra_outlet != 0 && nph > 1) {
      Int to = outlets[extra_outlet - 1];
      for (Int k = 2; k <= nph; ++k) SHS_SSCOPY(&mix, &to);
    }
  };

  if (intv(1318) == 1) {
    // Step 3: the split of the previous execution.
    if (level > 3) {
      history("");
      history(kIndent + "FILLING OUTLET STREAMS BASED ON SPLIT FRACTIONS " + "FROM PREVIOUS BLOCK EXECUTION.");
    }
    extra_phases();
    for (Int l = 1; l <= nmato; ++l) {
      Int stage = pstages[l - 1];
      if (dms::is_marker(stage, mi)) continue;
      // A stage outside the column has no pressure to give the outlet.
      if (stage < 1 || stage > nstg) continue;
      Real* v = vec(outlets[l - 1]);
      if (!v) continue;
      Real sum = 0.0;
      for (Int i = 0; i < nc; ++i) {
        // Fractions are stored product by product, nc to a product: with nc = 3, the second
        // product's first component is element 3.
        Real f = split[(l - 1) * nc + i];
        // A missing fraction or feed flow is left out of the sum; its component is set to zero
        // further down if it still holds the marker.
        if (dms::marker_or_above(f, miss) || dms::marker_or_above(z[i], miss)) continue;
        v[i] = z[i] * f;
        sum += v[i];
      }
      v[nc] = sum;
      v[shs::word(nc, shs::PRES) - 1] = pstage[stage - 1];
      // With next to no flow there is nothing to flash, and the outlet keeps the total and
      // pressure just written.
      if (sum < floor) continue;
      for (Int i = 0; i < nc; ++i)
        if (dms::marker_or_above(v[i], miss)) v[i] = 0.0;
      Int s = outlets[l - 1];
      SHS_SAVEMW(&s);
      bool dew = pphases[l - 1] == 1;
      if (pl > 3)
        history(kIndent + "--FLASH OUTLET STREAM " + stream_id(s) + " (" +
                (dew ? "DEW POINT" : "BUBBLE POINT") + "):");
      // The product's phase code fixes its condition: code 1 is flashed at vapour fraction 1,
      // other codes at 0, both at the draw stage's pressure.
      run_flash(s, 3, pstage[stage - 1], dew ? 1.0 : 0.0, code, propopt, pl);
    }
  } else {
    // Step 4: the composite flash.
    if (level > 3) {
      history("");
      history(kIndent + "FILLING OUTLET STREAMS BASED ON VAPOR/LIQUID " + "SPLIT FROM");
      history(kIndent + "COMPOSITE FEED FLASH.");
    }
    // Only the two end stages count: 1.0e5 and 1.2e5 give 1.1e5.
    Real p = 0.5 * (pstage[0] + pstage[nstg - 1]);
    Real t = realv(145);
    // When realv(145) holds no temperature, the mean of the intv(47) values from realv(intv(46))
    // on replaces it: 350 and 370 give 360. With neither, t keeps the marker, which selects the
    // type 1 flash below.
    if (dms::marker_or_above(t, miss) && dms::position_given(intv(47), mi)) {
      Real s = 0;
      for (Int k = 1; k <= intv(47); ++k) s += realv(intv(46) + k - 1);
      t = s / static_cast<Real>(intv(47));
    }
    if (pl > 3) history(kIndent + "--COMPOSITE FEED FLASH TO DETERMINE PRODUCT SPLITS:");
    DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
    DMS_PPENT();
    // This calls flash directly, not run_flash, because the split needs the returned vapour
    // fraction and compositions.
    filout_detail::FlashResult f = dms::below_marker(t, miss) ? filout_detail::flash(mix, 2, t, p, code, propopt, pl)
                                            : filout_detail::flash(mix, 1, p, 0.0, code, propopt, pl);
    DMS_PPEXT();
    DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
    if (f.ok) fill_from_composite(f, nc, nstg, nmato, outlets, pstages, pphases, pstage, code, propopt, pl, mix);
    extra_phases();
  }
  DMS_ATFREE(&mix);
}

}  // namespace kdx

namespace kdx {

void fill_outlets(Run& r) {
  const Int imiss = input::imiss();
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  Int pp = KDXR_RDINDX.i(rdindx::P), ps = r.intv(intv::PRODUCT_STAGES), ph = r.intv(intv::PRODUCT_PHASES);
  // Without stage pressures or a product list there is nothing to fill the outlets from.
  if (dms::is_marker(pp, imiss) || dms::is_marker(ps, imiss) || dms::is_marker(ph, imiss) || nstg < 1) return;
  Int split_pos = r.intv(844);
  if (r.intv(1318) == 1 && dms::is_marker(split_pos, imiss)) return;
  static const Real none = 0.0;
  // Without a position a single zero serves as placeholder. FILOUT indexes the split table only
  // when intv(1318) is 1, and that case has already returned above.
  const Real* split = dms::is_marker(split_pos, imiss) ? &none : &r.realv(split_pos);
  Int* a17 = dms::is_marker(KDXR_RDINDX.i(rdindx::PROPREC), imiss) ? nullptr : &r.intv(KDXR_RDINDX.i(rdindx::PROPREC));
  Int* a18 = reinterpret_cast<Int*>(r.call.wkarea1 + (KDXR_KDX3C.i(13) - 1));
  // The extra outlet is word 1 of KDXR_KDXC31, where feed_and_stage_checks puts the bottom liquid
  // product for a feed with solids; 0 means none.
  FILOUT(DMS_NCOMP.data(), nstg, r.nout, r.outlets, r.nmato, r.nin, r.inlets, r.nmati, r.intv.size(), r.intv,
         r.realv.size(), r.realv, r.call.arg2, r.blkctl, &r.realv(pp), r.propopt.data(), a17, a18, split, 0,
         KDXR_KDXC31.i(1), r.lfill, UU_KDXRC1.i(uurc1::STATUS), &r.intv(ps), &r.intv(ph));
}

}  // namespace kdx
