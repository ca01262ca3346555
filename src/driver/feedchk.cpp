// First half of the calculation pass: scaling references and status preset, the equation-
// oriented input check, stage-count and feed-stage tests, work records, the column's component
// list, the zero-feed and single-component bypasses, the profile restore and the set-up dispatch.
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/du/column.h"
#include "engine/flash/entries.h"
#include "engine/ivab/ivab.h"
#include "engine/pdfblk/pdfblk.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "core/text.h"
#include "src/driver/driver.h"
#include "src/shared/vectors.h"
#include "src/shared/work_areas.h"
#include "src/driver/profcall.h"
#include "src/profiles/profiles.h"
#include "src/entries/rdeock.h"
#include "src/driver/run.h"
#include "src/shared/message.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/shared/input_lists.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/uu/words.h"
#include "engine/sizing/words.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx {

namespace {

constexpr Int kWkoffvWords = 500;
Int* ia(Run& r, Int offset) { return reinterpret_cast<Int*>(r.call.wkarea1 + (offset - 1)); }
Real* ra(Run& r, Int offset) { return reinterpret_cast<Real*>(r.call.wkarea2 + (offset - 1)); }
Int plex_first(Int pointer) {
  Int loc = DMS_LOCATI(&pointer);
  return loc == 0 ? 0 : plex(loc).i;
}

// Steps 1-4: scaling references, status preset, equation-oriented input check.
bool preset(Run& r) {
  RDSCAL(r.intv, r.realv, 1);
  const Int mode = DMS_GLOBAL.i(dmsw::RUN_MODE);
  if (mode >= 1) DMS_BLKENT();
  const bool preset_mode = mode != 0 && mode != 2;
  if (preset_mode) TPSR_TPERR.i(tperr::HYDRAULICS) = 0;
  if (!r.eo_mode()) {
    if (preset_mode) r.blkctl(5) = kPassPreset;
  } else if (preset_mode && (on(UU_STEXTR.i(6)) || on(UU_STEXTR.i(8)) || on(UU_STEXTR.i(9)))) {
    r.blkctl(5) = kPassPreset;
  }
  // A sizing-only or results-only pass works on the solution an earlier pass left: its heat
  // outlets keep their duties and the sizing vector what that pass wrote until sized again.
  if (preset_mode) {
    KDXR_DL3ERR.i(dl3err::FLASH) = 0;
    for (Int k = 1; k <= r.sizev.size(); ++k) r.sizev(k) = input::rmiss();
    if (!r.eo_mode())
      for (Int k = r.nout - r.nqout; k < r.nout; ++k) {
        Int off = SHS_LOCATS(&r.outlets[k]);
        if (off != 0) plex(off).r = 0.0;
      }
  }
  KDXR_KDXRC9.r(9) = 0.0;
  KDXR_KDXRC9.r(10) = 0.0;
  if (r.eo_mode()) {
    Int err = 0;
    RDEOCK(r.call.blkptr, r.blkctl.data(), r.intv.data(), r.realv.data(), r.propopt.data(), r.inlets, r.outlets,
           err, 0);
    PDFBLK_INQ_NEGCHK(r.call.blkptr, &KDXR_KDXRC9.r(9), &KDXR_KDXRC9.r(10));
    if (err != 0) return false;
  }
  DMS_CHKTPX.i(1) = r.eo_mode() ? 1 : 0;
  // Step 5: the engine's external-solver word.
  r.lexsol = 0;
  if (r.global_loc != 0) {
    Int p1 = plex(r.global_loc + 199 - 1).i;
    Int l1 = p1 != 0 ? DMS_LOCATI(&p1) : 0;
    if (l1 != 0) {
      Int p2 = plex(l1 + 65 - 1).i;
      r.lexsol = p2 != 0 ? plex_first(p2) : 0;
    }
  }
  return true;
}

// Steps 6-7: stage count and feed stages.
bool stages_ok(Run& r) {
  const Int nstg = r.intv(intv::NSTG);
  if (nstg < 1) {
    r.blkctl(5) = kInconsistentInput;
    driver_message(1, 7020,
                   {"NUMBER OF STAGES HAS BEEN RESET TO \"" + fmt::I(nstg, 12) + "\". BLOCK BYPASSED."});
    return false;
  }
  if (nstg > r.stage_limit) {
    r.blkctl(5) = kInconsistentInput;
    driver_message(
        1, 7040,
        {"NUMBER OF STAGES HAS BEEN RESET TO (" + fmt::I(nstg, 12) + "), WHICH IS GREATER",
         "THAN THE NUMBER OF STAGES SPECIFIED (" + fmt::I(r.stage_limit, 12) + "). INCREASING THE ",
         "NUMBER OF STAGES BEYOND THE VALUE SPECIFIED IN THE BLOCK ",
         "IS NOT ALLOWED.  BLOCK BYPASSED."});
    return false;
  }
  const Int nfeed = r.intv(intv::FEED_COUNT);
  if (dms::given(nfeed))
    for (Int k = 1; k <= nfeed; ++k) {
      Int stage = r.intv(r.intv(intv::FEED_STAGES) + k - 1);
      if (dms::given(stage) && stage > nstg + 1) {
        r.blkctl(5) = kInconsistentInput;
        driver_message(1, 1450,
                       {"FEED STAGE NUMBER HAS BEEN RESET TO (" + fmt::I(stage, 12) + ") WHICH IS GREATER",
                        "THAN THE TOTAL NUMBER OF STAGES (" + fmt::I(nstg, 12) + "). BLOCK BYPASSED."});
        return false;
      }
    }
  return true;
}

Int phase_sum(Run& r, Int n) {
  Int s = 0;
  for (Int k = 2; k <= n; ++k) s += r.intv(KDXR_RDINDX.i(44) + k - 1);
  return s;
}

Int count_ones(Run& r, Int poslen_word, Int pos_word) {
  Int n = r.iword(poslen_word), p = r.iword(pos_word), c = 0;
  if (!dms::given(n) || !dms::given(p)) return 0;
  for (Int k = 1; k <= n; ++k) c += r.intv(p + k - 1) == 1 ? 1 : 0;
  return c;
}

// Steps 8-10: first-feed phases, work records and what goes with them.
void work_records(Run& r, Int& kept_phase_sum) {
  kept_phase_sum = 0;
  r.nphase_feed = 0;
  if (dms::given(TPSR_RD3X1.i(rd3x1::NC)) && r.nmati >= 1) {
    Int n = SHS_NPHASE(&r.inlets[0]);
    r.nphase_feed = n;
    if (n > 1) {
      if (r.blkctl(6) == 2) kept_phase_sum = phase_sum(r, n);
      if (r.intv(39) == 2 && r.intv(KDXR_RDINDX.i(44)) == 0)
        for (Int k = 2; k <= n; ++k) r.intv(KDXR_RDINDX.i(44) + k - 1) = 0;
    }
  }
  KDXR_RDR3X6.i(6) = 1;
  RXN_IBLKID(1) = r.call.blockid[0];
  RXN_IBLKID(2) = r.call.blockid[1];
  RXN_IBLKID(3) = pack4("    ");
  copy_work_records(r.call.wkoffv, kWkoffvWords, r.intv.data(), r.intv.size(), r.realv.data(), r.realv.size(),
                    KDXR_RDREA1.on(words::LNEW3P));
  // Stage activity: custom trays and sieve trays of the given kind are rated stage by stage.
  const Int nstg = r.intv(intv::NSTG);
  Int* act = ia(r, KDXR_RDTPSR.i(72));
  for (Int j = 0; j < nstg; ++j) act[j] = 1;
  Int nsec = r.iword(2484);
  if (dms::given(nsec))
    for (Int k = 1; k <= nsec; ++k) {
      Int type = input::ientry(r.intv, 2273, k), first = input::ientry(r.intv, 2267, k);
      Int last = input::ientry(r.intv, 2268, k), qual = input::ientry(r.intv, 2423, k);
      if ((type == 10 || (type == 2 && qual == 1)) && last >= first)
        // Sections reach at most the last stage of the column.
        for (Int j = std::max<Int>(first, 1); j <= std::min(last, nstg); ++j) act[j - 1] = 0;
    }
  KDXR_KDXC31.i(1) = 0;
  if (on(UU_STEXTR.i(stextr::EO)) && r.blkctl(26) != -2) r.blkctl(6) = 2;
  bool fresh;
  if (VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTGPAR.i(vtgpar::NHOMOTOPY) >= 1 && VT_VTGPAR.i(vtgpar::NHOMOTOPY) != VTF_VTPRNT.i(vtprnt::HSTEPS_LAST))
    fresh = true;
  else
    fresh = r.blkctl(6) != 2;
  KDXR_KDXRC8.set(kdxrc8::NEWCOL, fresh);
  KDXR_RDSGRP.set(1, r.intv(927) != 0);
  for (int w = 9; w <= 12; ++w) {
    Real* a = ra(r, UU_KDXC15.i(w));
    for (Int k = 0; k < r.nmati; ++k) a[k] = 0.0;
  }
  for (int w : {59, 60}) {
    Int p = KDXR_RDTPSR.i(w);
    if (!dms::given(p)) continue;
    for (Int k = 1; k <= r.nmati; ++k) r.realv(p + k - 1) = 0.0;
  }
  // Active manipulated variables (flags at word 2217, count 2236) and design specifications
  // (flags at word 2192, count 2205).
  r.n1lsta = count_ones(r, 2236, 2217);
  r.n1lstb = count_ones(r, 2205, 2192);
  for (int w : {3, 4, 5, 7}) KDXR_RDREA1.i(w) = 0;
  if (r.blkctl(6) == 2 && !on(UU_STEXTR.i(stextr::EO)) && DMS_GLOBAL.i(dmsw::RUN_MODE) != 2) r.blkctl(6) = 1;
}

// Step 13: phases of the first inlet and the inlet table.
void inlet_table(Run& r) {
  Int n = r.nmati >= 1 ? SHS_NPHASE(&r.inlets[0]) : 1;
  bool one = r.intv(39) == 2 || n == 1;
  KDXR_RDCALS.set(1, one);
  KDXR_RDCALS.i(2) = one ? 1 : n;
  for (Int k = 1; k <= KDXR_RDCALS.i(2) && r.nmati >= 1; ++k)
    r.intv(KDXR_RDINDX.i(45) + k - 1) = SHS_IPTYPE(&r.inlets[0], &k);
  Int* table = ia(r, r.call.wkoffv[76 - 1]);
  Int e = 0;
  for (Int i = 1; i <= r.nin; ++i) {
    Int off = SHS_LOCATS(&r.inlets[i - 1]);
    if (i <= r.nmati) {
      Int cls = 0;
      for (Int k = 1; k <= KDXR_RDCALS.i(2); ++k) table[e++] = off + SHS_LPHASE(&cls, &k);
    } else {
      table[e++] = off;
      ra(r, KDXR_RDWORK.i(rdwork::QIN))[i - r.nmati - 1] = off != 0 ? plex(off).r : 0.0;
    }
  }
}

// Step 14.1: the chemistry links, copied into the integer work area from the utility pointer
// on, and the five work arrays behind them, sized by the links' salts (A) and reactions (B).
void chemistry_links(Run& r, Int* (&work)[5]) {
  const Int nstg = r.intv(intv::NSTG), p = UU_KDXRC1.i(uurc1::ISCRATCH);
  Int count = r.intv(367), at = p;
  const Int* links = nullptr;
  if (count == 0) {
    Int* a = ia(r, p);
    IVAB_KDXCHM(r.intv.data(), r.propopt.data(), &count, a, a + nstg, a + 2 * nstg);
    links = a + 2 * nstg;
    at = p + 3 * nstg;
  } else if (dms::given_position(count)) {
    links = &r.intv(r.intv(366));
  } else {
    count = 0;
  }
  Int* copy = ia(r, at);
  Int sa = 0, sb = 0;
  for (Int k = 0; k < count; ++k) {
    const Int link = links[k];
    copy[k] = link;
    if (link < 1) {
      Int id = -link, a2 = 0, a3 = 0, nreac = 0, comps = 0, coefs = 0, nsalt = 0;
      FLSH_CHMINF(&id, &a2, &a3, &nreac, &comps, &coefs, &nsalt);
      sa += nsalt;
      sb += nreac;
    } else {
      Int ptr = link, j = DMS_LOCATI(&ptr);
      if (j == 0) continue;  // a reaction paragraph the engine does not hold adds nothing
      Int h = j + plex(j + 6).i + (plex(j + 13).i == 100 ? 1 : 0);
      sa += plex(h + 16).i;
      sb += plex(h + 6).i;
    }
  }
  const Int c = at + count, ab = sa + sb;
  for (Int k = 0; k < 4; ++k) work[k] = ia(r, c + k * ab);
  work[4] = ia(r, c + 3 * ab + sa);
}

// Step 14: the column's component list and its counts.
void components(Run& r) {
  if (r.eo_mode() && dms::given(r.intv(103))) {
    TPSR_RD3X1.i(rd3x1::NC) = r.intv(103);
    KDXR_RDNSLD.i(words::NCTOT) = r.intv(103) + r.intv(1176);
    KDXR_RDNSLD.i(words::NSOLID) = r.intv(1176);
    KDXR_RDNSLD.i(5) = 0;
    return;
  }
  Int flashopt = KDXR_DL3ERR.i(dl3err::SALT) != 0 ? 2 : 1;
  Int pos = KDXR_RDINDX.i(rdindx::COMPS), ncol = 0, nctot = 0, nsolid = 0, w5 = 0;
  Int* work[5];
  chemistry_links(r, work);
  DU_CCPKRF2(&r.nmati, r.inlets, r.intv.data(), &pos, &flashopt, &ncol, &nctot, &nsolid, &w5, work);
  TPSR_RD3X1.i(rd3x1::NC) = ncol;
  KDXR_RDNSLD.i(words::NCTOT) = nctot;
  KDXR_RDNSLD.i(words::NSOLID) = nsolid;
  if (KDXR_RDCALS.on(1) && r.intv(39) != 2 && w5 != 0) KDXR_RDCALS.set(1, false);
  r.intv(103) = ncol;
  r.intv(1175) = nctot;
  r.intv(1176) = nsolid;
  KDXR_RDNSLD.i(5) = w5;
}

// The first product on the last stage drawn as liquid (1..NMATO), or 0.
Int bottom_liquid_product(Run& r) {
  const Int nstg = r.intv(intv::NSTG);
  for (Int l = 1; l <= r.nmato; ++l)
    if (r.intv(r.intv(intv::PRODUCT_STAGES) + l - 1) == nstg && r.intv(r.intv(intv::PRODUCT_PHASES) + l - 1) == 0)
      return l;
  return 0;
}

// Steps 23-24: the stored profiles brought to the current component list.
void remap_stored_profiles(Run& r) {
  const Int imiss = input::imiss();
  bool first = true;
  // Restored profiles are in the column's layout already, also when the restart was incomplete
  // and the set-up starts fresh from them.
  if (KDXR_KDXDBS.on(1)) {
    r.rows = TPSR_RD3X1.i(rd3x1::NENTRY);
    first = false;
  } else if (KDXR_KDXRC8.on(kdxrc8::NEWCOL) || r.blkctl(26) == -2) {
    r.rows = TPSR_RD3X1.i(rd3x1::NENTRY);
  } else if (dms::is_marker(r.intv(345), imiss)) {
    r.rows = TPSR_RD3X1.i(rd3x1::NENTRY);
    first = false;
  } else {
    r.rows = r.intv(345) + TPSR_RDR3X1.i(rdr3x1::NPA) + r.intv(intv::DEC_COUNT);
    if (VT_VTMODE.i(words::VTCALC) >= 2 && !KDXR_RDREA1.on(words::LNEWTN) && !on(UU_STEXTR.i(stextr::EO)))
      r.rows += (r.r96 ? 1 : 0) + (r.r86 ? 1 : 0);
  }
  const Int ncol = TPSR_RD3X1.i(rd3x1::NC), ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Int* list = &r.intv(KDXR_RDINDX.i(rdindx::COMPS));
  Int* iwork = ia(r, UU_KDXRC1.i(uurc1::ISCRATCH));
  if (first) {
    call_rdprem(r, r.rows, 0, false);
    Int stored = r.intv(356), pos = KDXR_RDINDX.i(rdindx::GENERATION);
    if (dms::not_marker(stored, imiss) && dms::position_given(pos, imiss))
      MAPRVC(r.rows, KDXR_RDNSLD.i(words::NCTOT), stored, list, iwork, &r.realv(pos), 0);
  }
  call_rdprem(r, 1, 0, true);
  Int pos65 = KDXR_RDINDX.i(rdindx::XA);
  if (dms::position_given(pos65, imiss))
    VMAPIV(ncol, ncomp, list, iwork, reinterpret_cast<Int*>(&r.realv(pos65)), 0);
  if (KDXR_RDNSLD.i(words::NSOLID) >= 1) call_rdwsiz(r, r.rows, 0);
  if (VT_VTMODE.i(words::VTCALC) >= 2) call_vtlocr(r, r.rows, 0);
}

// Step 27: the extra unit entered as a pumparound, stored stage profiles onto the current column.
void before_setup(Run& r) {
  const Int imiss = input::imiss(), nstg = r.intv(intv::NSTG), npa = r.intv(intv::NPA);
  if (PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP)) {
    Int code = UU_KDXC17.i(kdxc17::BOTTOM);
    r.intv(KDXR_RDINDX.i(35) + npa) = (code == 3 || code == 6) ? nstg - 1 : nstg;
    r.intv(KDXR_RDINDX.i(36) + npa) = nstg;
  }
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL)) {
    r.setup_count = r.intv(448);
    if (r.setup_count >= 1 && dms::not_marker(r.intv(447), imiss)) r.intv(r.intv(447)) = imiss;
  } else if (KDXR_KDXDBS.on(1)) {
    r.setup_count = r.intv(448);
  } else {
    r.setup_count = r.intv(448);
    if (dms::is_marker(r.intv(447), imiss) || dms::is_marker(r.intv(r.intv(447)), imiss)) r.setup_count = 0;
    Int n = std::max(nstg, dms::is_marker(r.intv(345), imiss) ? 0 : r.intv(345));
    if (n > 0) DMS_ALLOCI(&n, &r.spare_handle, &r.spare_offset);
    call_vtkolf(r, r.setup_count);
    if (VT_VTMODE.i(words::VTCALC) >= 2 && !KDXR_KDXRC8.on(kdxrc8::NEWCOL) && KDXR_RDREA6.i(rdrea6::NQ_PASS) == 1) call_vtpadj(r);
  }
  if (VT_VTMODE.i(words::VTCALC) >= 2 && KDXR_KDXRC8.on(kdxrc8::NEWCOL) && VT_VTGPAR.i(vtgpar::RESTART) == 2) VT_VTGPAR.i(vtgpar::RESTART) = 1;
}

// Step 28: the two-phase set-up's vectors and matrix carved from the utility work pointers.
void carve_setup_space(Run& r) {
  const Int nctot = KDXR_RDNSLD.i(words::NCTOT), nstg = r.intv(intv::NSTG);
  KDXR_KDX3C.i(3) = UU_KDXRC1.i(uurc1::SCRATCH);
  KDXR_KDX3C.i(4) = KDXR_KDX3C.i(3) + nctot;
  KDXR_KDX3C.i(2) = KDXR_KDX3C.i(4) + nctot;
  KDXR_KDX3C.i(1) = KDXR_KDX3C.i(2) + nctot;
  UU_KDXRC1.i(uurc1::SCRATCH) = KDXR_KDX3C.i(1) + nctot * nstg;
  KDXR_KDX3C.i(13) = UU_KDXRC1.i(uurc1::ISCRATCH);
  UU_KDXRC1.i(uurc1::ISCRATCH) += nstg;
}

// Step 30 (and the solids path of step 26, which fills nothing): the set-up status stands.
Next setup_failed(Run& r, bool may_fill) {
  if (may_fill && r.lfill == 1) fill_outlets(r);
  r.blkctl(5) = UU_KDXRC1.i(uurc1::STATUS);
  driver_message(3, 7200, {"REST OF BLOCK BYPASSED DUE TO SEVERE ERROR."});
  return Next::ProfileStore;
}

}  // namespace

Next feed_and_stage_checks(Run& r) {
  if (!preset(r)) return Next::End;
  if (!stages_ok(r)) return Next::End;
  Int kept = 0;
  work_records(r, kept);
  // Step 11: the equation-oriented pass needs the engine's external solver.
  if (r.eo_mode() && r.lexsol == 0) {
    driver_message(1, 7050,
                   {"EXTERNAL SOLVER IS USED. NEED TO SET \"EXT-SOLVER=YES\"",
                    "IN \"SIM-OPTIONS\" PARAGRAPH."});
    return Next::End;
  }
  // Step 12.
  SPLRST(0);
  const Int mode = DMS_GLOBAL.i(dmsw::RUN_MODE);
  if (!r.eo_mode() && (mode == 1 || mode == 3)) SHS_SMISSO(&r.nout, r.outlets);
  inlet_table(r);
  components(r);
  const Int ncol = TPSR_RD3X1.i(rd3x1::NC);
  const Int nstg = r.intv(intv::NSTG);
  // Step 15: the bottom liquid product receives the feed's solids.
  if (r.nphase_feed >= 2 || KDXR_RDNSLD.i(5) != 0) KDXR_KDXC31.i(1) = bottom_liquid_product(r);
  // Steps 16-17: stored profiles.
  KDXR_KDXDBS.set(1, false);
  call_prfrst(r);
  if (!KDXR_KDXRC8.on(kdxrc8::NEWCOL) && r.nphase_feed >= 2) {
    Int now = phase_sum(r, r.nphase_feed);
    if ((now == 0) != (kept == 0) && std::max(now, kept) >= 1) KDXR_KDXRC8.set(kdxrc8::NEWCOL, true);
  }
  // Step 18: electrolytes.
  KDXR_RDELEC.set(1, false);
  for (Int k = 1; k <= ncol; ++k) {
    Int comp = r.intv(KDXR_RDINDX.i(rdindx::COMPS) + k - 1);
    if (DMS_IPOFF1.i(14) != 0 && std::abs(plex(DMS_IPOFF1.i(14) + comp).r) > DMS_RGLOB.r(dmsw::FLOOR)) {
      KDXR_RDELEC.set(1, true);
      break;
    }
  }
  r.intv(103) = ncol;
  // Step 19.
  KDXR_RDNSLD.i(words::NGROUP) = KDXR_RDCALS.i(2);
  KDXR_RDNSLD.i(words::NGROUPD) = KDXR_RDNSLD.i(words::NGROUP) + 1;
  bool solid_phase = false;
  for (Int k = 1; k <= KDXR_RDCALS.i(2); ++k)
    solid_phase = solid_phase || (r.intv(KDXR_RDINDX.i(45) + k - 1) == 3 && r.intv(KDXR_RDINDX.i(44) + k - 1) >= 1);
  KDXR_RDCALS.set(3, KDXR_RDCALS.i(2) >= 1 && solid_phase);
  // Steps 20-21: a feed of one component or of none bypasses the block.
  if (ncol == 1) {
    r.blkctl(5) = kSingleComponentFeed;
    SHS_SMISSO(&r.nout, r.outlets);
    driver_message(3, 7080, {"FEED(S) CONTAINS ONLY ONE COMPONENT - BLOCK BYPASSED."});
    return Next::FinalStatus;
  }
  if (ncol == 0) {
    r.blkctl(5) = kZeroFeed;
    SHS_SMISSO(&r.nout, r.outlets);
    if (r.nphase_feed >= 2) DU_KOLSLD(&r.nin, r.inlets, &r.nout, r.outlets, r.call.arg2);
    driver_message(3, 7060, {"ZERO FEED - BLOCK BYPASSED."});
    return Next::FinalStatus;
  }
  // Steps 22-24: dimensions and the re-mapping of stored profiles to the current list.
  TPSR_RD3X1.i(3) = ncol * nstg;
  KDXR_KDXC32.i(3) = ncol * nstg;
  remap_stored_profiles(r);
  // Step 25: run-mode dispatch.
  if (mode == 0) return Next::SegmentSizing;
  if (mode == 2) {
    Int t = r.blkctl(5);
    if ((t >= kGasLiquidFraction && t <= kFeedFlashFailed) || t == kComponentBalanceFailed || t == kSingleComponentFeed ||
        t == kVantrelNotSquare || t == kEnergyBalanceSingular || t == kNoTimeToStart)
      return Next::SegmentSizing;
    if (!r.lnqreq) {
      r.s = UU_KDXRC1.i(uurc1::STATUS);
      return Next::NqCurves;
    }
  }
  // Step 26: solids need a bottom liquid product.
  if (r.nphase_feed >= 2 && KDXR_KDXC31.i(1) == 0) {
    UU_KDXRC1.i(uurc1::STATUS) = kMissingInput;
    SHS_SMISSO(&r.nout, r.outlets);
    driver_message(1, 7100,
                   {"A BOTTOM LIQUID PRODUCT IS REQUIRED FOR A COLUMN WITH SOLIDS IN THE FEED."});
    return setup_failed(r, false);
  }
  // Steps 27-28: stored stage profiles onto the current column, then the set-up.
  before_setup(r);
  r.lfill = 1;
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) {
    UDL03Y(TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), r.nmati, *r.call.nqin, r.nmato, KDXR_KDXC32.i(4),
           KDXR_KDXC32.i(kdxc32::NVARY), KDXR_KDXC32.i(kdxc32::NSPEC), *r.call.lintv, *r.call.lrealv, r.call.intv,
           r.call.realv, r.call.blockid, r.call.propopt, r.call.blkctl, r.call.inlets, r.call.outlets, r.call.wkarea1,
           r.call.wkarea2, r.lfill);
  } else {
    carve_setup_space(r);
    UDL03A(TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), r.nmati, *r.call.nqin, r.nmato, KDXR_KDXC32.i(4),
           KDXR_KDXC32.i(kdxc32::NVARY), KDXR_KDXC32.i(kdxc32::NSPEC), *r.call.lintv, *r.call.lrealv, r.call.intv,
           r.call.realv, r.call.blockid, r.call.propopt, r.call.blkctl, r.call.inlets, r.call.outlets, r.call.wkarea1,
           r.call.wkarea2, r.lfill);
    r.n6 = TPSR_RD3X1.i(rd3x1::NENTRY);
    if (on(UU_KDXEFF.i(4))) KDXR_RDINDX.i(rdindx::TV) = r.intv(1459);
  }
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) r.n6 = TPSR_RD3X1.i(rd3x1::NENTRY);
  // Steps 29-30.
  if (UU_KDXRC1.i(uurc1::STATUS) >= 0) return Next::Continue;
  return setup_failed(r, true);
}

}  // namespace kdx
