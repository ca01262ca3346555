// Prologue of the run driver, both passes: the run's error words cleared, counts and input
// positions copied into the shared records, and the run path decided (three-phase, reactions,
// Newton path, three-phase Newton system, rate-based mode, dimensions of the Newton systems).
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/dms/packingdb.h"
#include "engine/du/column.h"
#include "engine/du/records.h"
#include "engine/llex/records.h"
#include "engine/numerics/records.h"
#include "engine/ppetp/ppetp.h"
#include "engine/props/pputl.h"
#include "engine/ppstub/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/entries/entries.h"
#include "src/driver/run.h"
#include "src/shared/option_flags.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/uu/words.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx {

// Prepares the shared records and the Run state that the later stretches read, and decides which
// kind of solve is made. The steps pass data on through the records, so their order matters:
// section counts copied first steer the rate-based mode, the stage and stream counts and the
// three-phase flag feed the path decision, and the path's Newton dimension limits the last scan.
// INTV words of optional sections may lie past the vector's end, where the word reader gives the
// missing marker instead.
Int Run::iword(Int k) const {
  const Int* w = input::at(intv, k);
  return w ? *w : input::imiss();
}
bool Run::eo_mode() const { return on(UU_STEXTR.i(1)); }

namespace {

bool three_phase_alg(Int ialg) {
  return ialg == intv::THREE_PHASE || ialg == intv::THREE_P_NONIDEAL || ialg == intv::THREE_P_NEWTON;
}

// Steps 1-5: clear the run's words, copy the first options.
void clear_and_copy(Run& r) {
  r.blkctl(16) = 0;
  TPSR_TPERR.i(4) = 0;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  UU_KDXRC1.i(uurc1::DEFERRED) = 0;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  KDXR_KDXERR.r(1) = 0.0;
  KDXR_KDXERR.r(2) = 0.0;
  DU_KHPFLG.i(1) = 0;
  KDXR_RDREA8.i(rdrea8::RDV_FREE) = 0;
  KDXR_DL3ERR.i(dl3err::FLASH) = 0;
  UU_KDXRC1.i(uurc1::LEVEL) = r.blkctl(1);
  UU_KDXRC1.i(uurc1::PLEVEL) = r.blkctl(2);
  r.chktpx_saved = DMS_CHKTPX.i(1);
  KDXR_DL3ERR.i(dl3err::SALT) = !dms::given(r.intv(1939)) ? 0 : r.intv(1939);
  PPSTUB_CHMINF_NLNK(&r.nlnk[0], &r.nlnk[1]);
  // The larger count goes last, where call_rxinit expects it.
  r.nlnk[2] = std::max(r.nlnk[0], r.nlnk[1]);
  if (r.blkctl(20) != 0) r.intv(347) = 1;
  TPSR_ITPSRO.i(1) = r.intv(930);
  TPSR_ITPSRO.i(2) = r.intv(931);
  KDXR_RDTPSR.i(28) = r.intv(intv::FEED_STAGES);
  KDXR_RDTPSR.i(27) = r.intv(intv::FEED_CONVENTIONS);
  KDXR_RDTPSR.i(16) = r.intv(493);
  KDXR_RDTPSR.i(20) = r.intv(613);
  TPSR_TPERR.i(2) = 0;
  TPSR_TPERR.i(3) = 0;
  UU_KDXC17.i(10) = 0;
  KDXR_RDREA6.i(rdrea6::NQ_PASS) = 0;
  KDXR_KDXRC8.i(kdxrc8::NQRUN) = 0;
  r.spare_handle = 0;
  // An offset of 0 means no spare block; call_vtkolf then passes a null pointer.
  r.spare_offset = 0;
  copy_nq_positions(r.intv.data(), r.intv.size());
  KDXR_RDNQCR.i(44) = r.intv(1540);
  KDXR_RDNQCR.i(4) = r.intv(1541);
  // This word holds an INTV position itself, unlike its neighbours, which copy the values found at
  // theirs.
  KDXR_RDNQCR.i(2) = 1561;
  KDXR_RDTPSR.i(17) = r.intv(525);
  KDXR_RDTPSR.i(21) = r.intv(659);
}

// Steps 6-13: packing database, rate-based mode and offsets, property set-up.
void rate_based_mode(Run& r) {
  if (KDXR_RDTPSR.i(16) + KDXR_RDTPSR.i(17) >= 1) {
    Int handle = DMS_PACKINGDB(), one = 1;
    TPSR_DBVER(&one, &handle);
  }
  VT_VTMODE.i(words::VTCALC) = r.intv(intv::ICMODE);
  VT_VTMODE.i(words::VTACTV) = 0;
  // Word 35 alone is not enough: the flag also needs a count of at least 1 in word 17 or 21.
  set_flag(VT_VTMODE(words::VTHYDR), r.intv(35) == 1 && (KDXR_RDTPSR.i(17) >= 1 || KDXR_RDTPSR.i(21) >= 1));
  VT_VTMODE.i(vtmode::PERTURB) = 0;
  call_vtoffl(r);
  // Read after call_vtoffl, so the tests below use whatever that call leaves in the word.
  const Int vtcalc = VT_VTMODE.i(words::VTCALC);
  // A rate-based run changes only a zero here; a nonzero value from INTV word 1939 is kept.
  if (vtcalc >= 2 && KDXR_DL3ERR.i(dl3err::SALT) == 0) KDXR_DL3ERR.i(dl3err::SALT) = 2;
  if (vtcalc < 2) VT_VTGPAR.i(vtgpar::RESTART) = 1;
  VT_VTIDX1.i(vtidx1::RETAINED) = 1856;
  KDXR_RDINDX.i(rdindx::P) = r.intv(108);
  if (vtcalc >= 2 && r.intv(1111) != 0 && DMS_RPTGLB.i(dmsw::REPORT_PASS) == 0) VT_VTMODE.i(words::VTACTV) = 1;
  // When REPORT_PASS is 1 the stream set-up is skipped, and counts works with the stream numbers
  // already in the Run.
  if (DMS_RPTGLB.i(dmsw::REPORT_PASS) != 1) {
    Int run_mode = DMS_GLOBAL.i(dmsw::RUN_MODE);
    PPPETP_ASPROP(&r.nin, &r.nout, &r.nqin, &r.nqout, r.inlets, r.outlets,
                  r.call.wkarea1 + (r.call.wkoffv[78 - 1] - 1), r.call.wkarea2 + (r.call.wkoffv[79 - 1] - 1),
                  &run_mode);
    DU_SPPSET(r.outlets, KDXR_KDXCPP.data());
  }
}

// Steps 14-18: sizing request, counts, NQ request, dimension words.
void counts(Run& r) {
  bool sections = KDXR_RDTPSR.i(16) >= 1 || KDXR_RDTPSR.i(17) >= 1 || KDXR_RDTPSR.i(20) >= 1 ||
                  KDXR_RDTPSR.i(21) >= 1;
  // A zero request turns sizing on even without tray or packing sections; otherwise the sections
  // alone decide. The SIZING flag below is taken from this result and does not follow when
  // phases_and_controls clears lszreq later.
  if (r.sizreq(9) == 0) {
    r.intv(intv::IHYD) = 1;
    r.lszreq = true;
  } else {
    r.intv(intv::IHYD) = 0;
    r.lszreq = sections;
  }
  KDXR_KDXRC8.set(kdxrc8::SIZING, sections || r.lszreq);
  KDXR_RDTPSR.set(61, r.intv(929) == 1);
  KDXR_DYNPLS.set(1, false);
  Int global = dms::kGlobalPointer;
  r.global_loc = DMS_LOCATI(&global);

  KDXR_RDREA3.i(8) = r.intv.size();
  KDXR_RDREA3.i(9) = r.realv.size();
  KDXR_RDQSTM.i(words::NQIN) = r.nqin;
  KDXR_RDQSTM.i(words::NQOUT) = r.nqout;
  // The heat streams are taken out of the totals: three inlets of which one is a heat stream leave
  // nmati at 2.
  r.nmati = r.nin - r.nqin;
  r.nmato = r.nout - r.nqout;
  r.call.nmati = r.nmati;
  r.call.nmato = r.nmato;
  TPSR_RDR3X1.i(rdr3x1::NFEED) = r.nmati;
  TPSR_RDR3X1.i(rdr3x1::NPROD) = r.nmato;

  if (VT_VTMODE.i(words::VTCALC) >= 2) {
    KDXR_RDNQCR.i(1) = 0;
    r.lnqreq = false;
  } else {
    KDXR_RDNQCR.i(1) = r.intv(1560);
    r.lnqreq = r.intv(1560) >= 1;
  }
  // The request needs word 1562 as well, while word 1 of KDXR_RDNQCR keeps the value of word 1560,
  // so that word can be nonzero with lnqreq false.
  r.lnqreq = r.lnqreq && r.intv(1562) == 1;

  const Int nstg = r.intv(intv::NSTG);
  UU_KDXRC1.i(uurc1::NSTGM1) = nstg - 1;
  UU_KDXRC1.i(uurc1::NSTGM2) = nstg - 2;
  TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = r.intv(intv::NPA);
  TPSR_RD3X1.i(rd3x1::NSTG) = nstg;
  TPSR_RD3X1.i(rd3x1::NDEC) = r.intv(intv::DEC_COUNT);
  // Decanters get entries behind the stages: 20 stages and one decanter give 21. PRFARR's extra
  // rows and the Newton dimensions build on this number.
  TPSR_RD3X1.i(rd3x1::NSTGD) = nstg + r.intv(intv::DEC_COUNT);
  PPSTUB_OLIDDX.i(1) = 0;
  UU_KDXRC1.i(10) = 1;
  // The heater count of the current layout, against which a stored profile's is compared.
  UU_KDXRC1.i(18) = !dms::given(r.intv(1001)) ? 0 : r.intv(1001);
}

// Steps 19-27: three-phase flag, electrolyte switches, initial-profile control words.
void phases_and_controls(Run& r) {
  const Int ialg = r.intv(intv::IALG);
  bool p3 = three_phase_alg(ialg);
  PXDN_RDR3X4.set(rdr3x4::THREE_PHASE, p3);
  // All three three-phase algorithms run as 3, while INTV keeps the original code for the choices
  // made in run_path.
  r.ialg_run = p3 ? 3 : ialg;
  KDXR_RDELEC.set(1, false);
  KDXR_RDHENR.set(1, false);
  KDXR_RLUD3I.set(1, false);
  // A nonzero propopt(3) counts here only while propopt(4) is zero; with both nonzero, run_path
  // switches reactions on instead.
  KDXR_RDELEC.set(2, r.propopt(3) != 0 && r.propopt(4) == 0);
  Int oli = 0;
  oli = PPUTL_CHKOLI(r.propopt.data());
  KDXR_RDLOLI.r(1) = 0.5;
  KDXR_RDLOLI.set(2, oli == 1);
  KDXR_RDLOLI.i(3) = 0;

  // A nonzero word 1111 protects word 848: every write to it in this step is made only when x is
  // 0.
  const Int x = r.intv(1111);
  if (DMS_RPTGLB.i(dmsw::REPORT_PASS) == 0) {
    if (x == 0) r.intv(848) = r.blkctl(21);
    if (DMS_GLOBAL.i(dmsw::SIZING) == 1) {
      r.blkctl(20) = 1;
      // A two-phase column with sizing wanted, word 347 missing and blkctl(20) zero gives up its
      // sizing request and records a 1 in word 848 instead.
      if (x == 0) r.intv(848) = 0;
    } else if (r.blkctl(20) == 0 && !dms::given(r.intv(347)) && !p3 && r.lszreq) {
      r.lszreq = false;
      if (x == 0) r.intv(848) = 1;
    } else if (x == 0) {
      r.intv(848) = 0;
    }
  }
  // Word 20 is left out of this test, so a count there alone does not withdraw the request,
  // although it counts as a section in the step before.
  if (r.intv(35) == 1 && (KDXR_RDTPSR.i(16) >= 1 || KDXR_RDTPSR.i(17) >= 1 || KDXR_RDTPSR.i(21) >= 1)) {
    r.lszreq = false;
    if (x == 0) r.intv(848) = 0;
  }
  KDXR_RDREA8.set(rdrea8::PROPSET, r.intv(934) == 0 && r.propopt(3) == 0);
  KDXR_RDELEC.set(3, r.intv(935) != 0 && KDXR_RDELEC.on(2));
  bool vt28 = VT_VTGPAR.i(vtgpar::JACOBIAN) != 1 && VT_VTGPAR.i(vtgpar::JACOBIAN) != 3;
  VT_VTGPAR.set(vtgpar::ANALYTIC_L, vt28);
  VT_VTGPAR.set(vtgpar::ANALYTIC_V, vt28);
  PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP) = 0;
  PXDN_RDR3X4.i(rdr3x4::TOP_LOOP) = 0;
  UU_KDXC17.i(13) = r.intv(1265);
  UU_KDXC17.i(12) = r.intv(1264);
  // Where the thermosyphon reboiler's outlet compositions go in REALV: liquid, vapour, first and
  // second liquid, the sections the results and the report read.
  UU_KDXC17.i(kdxc17::XPOS) = r.intv(391);
  UU_KDXC17.i(kdxc17::YPOS) = r.intv(394);
  UU_KDXC17.i(7) = r.intv(392);
  UU_KDXC17.i(8) = r.intv(393);
  r.r96 = false;
  // One given value among words 96 to 103 is enough, as is either of 86 and 87. Each flag can
  // later add one entry to the pumparound count in run_path.
  for (Int k = 96; k <= 103; ++k) r.r96 = r.r96 || dms::given(r.realv(k));
  r.r86 = dms::given(r.realv(86)) || dms::given(r.realv(87));
}

// Step 31: products whose phase codes ask for the simultaneous system.
bool stage_type_scan(const Run& r, bool p3) {
  const Int n = r.intv(intv::PRODUCT_COUNT);
  if (!dms::given(n)) return false;
  const Int nstg = r.intv(intv::NSTG);
  bool s = false;
  for (Int k = 1; k <= n; ++k) {
    Int stage = r.intv(r.intv(intv::PRODUCT_STAGES) + k - 1);
    Int code = r.intv(r.intv(intv::PRODUCT_PHASES) + k - 1);
    if (code < 4) continue;
    if (code == 5 && stage != 1) s = true;
    if (stage != nstg && (code == 4 || (p3 && code >= 6))) s = true;
  }
  return s;
}

// Steps 28-37: internals, option flags, reactions and the Newton path.
void run_path(Run& r) {
  if (!r.eo_mode()) ZTPCA(r.intv.size(), r.intv.data(), r.realv.size(), r.realv.data());
  EXTFLG(r.intv, r.realv, 0);
  r.ireact = r.intv(367);
  if (r.propopt(3) != 0 && r.propopt(4) != 0) r.ireact = 1;
  KDXR_RDREA1.set(words::LREACT, r.ireact != 0);

  const bool p3 = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  const bool s = stage_type_scan(r, p3);
  KDXR_RDLTDR.set(1, s);
  const Int ialg = r.intv(intv::IALG), npa = r.intv(intv::NPA);
  // Any one of these conditions rules out the plain path; the count of extra entries can still
  // switch Newton on below.
  r.lnwcan = ialg >= intv::NEWTON || r.intv(intv::IILM) == 3 || KDXR_RDREA1.on(words::LREACT) || npa >= 1 || s ||
             UU_KDXC17.i(kdxc17::BOTTOM) >= 2;
  const bool a = r.lnwcan;
  const bool g = r.blkctl(5) != kVantrelNotSquare && r.blkctl(5) != kVantrelSolids;
  const Int vtcalc = VT_VTMODE.i(words::VTCALC);
  // Here both optional entries are counted whenever their values are given, even if the branch
  // below leaves one out. With NSTGD 21, no pumparounds and only r86 set, this gives 23, where
  // NENTRY + 1 may be 22. The result is never smaller than NENTRY + 1.
  if (vtcalc >= 1)
    LLEX_RDNBOP.i(1) = npa + TPSR_RD3X1.i(rd3x1::NSTGD) + 1 + (r.r96 ? 1 : 0) + (r.r86 ? 1 : 0);

  Int n = npa;
  const bool vtactv = VT_VTMODE.i(words::VTACTV) == 1;
  if (a || r.intv(1111) != 0 || (vtcalc != 0 && DMS_RPTGLB.i(dmsw::REPORT_PASS) != 0 && g) || vtactv) {
    PXDN_RDR3X4.set(4, r.r96);
    if (r.r96) ++n;
    // This test reads n after r96 has been counted, so the order matters: without pumparounds, r96
    // alone raises n to 1 and thereby admits r86, giving 2.
    if (r.r86 && (KDXR_RDREA1.on(words::LREACT) || p3 || n >= 1 || s || vtactv)) {
      PXDN_RDR3X4.set(5, true);
      ++n;
    }
    TPSR_RDR3X1.i(rdr3x1::NPA) = n;
    KDXR_RDREA1.set(words::LNEWTN, n >= 1 ? true : a);
  } else {
    TPSR_RDR3X1.i(rdr3x1::NPA) = n;
    KDXR_RDREA1.set(words::LNEWTN, a);
  }
  // The total must wait for the final n, since the optional entries take places behind the stages
  // and decanters.
  TPSR_RD3X1.i(rd3x1::NENTRY) = TPSR_RD3X1.i(rd3x1::NSTGD) + n;
  if (vtcalc == 0) LLEX_RDNBOP.i(1) = TPSR_RD3X1.i(rd3x1::NENTRY) + 1;
  TPSR_RDR3X1.i(rdr3x1::PAREAL) = 5;
  TPSR_RDR3X1.i(rdr3x1::PAWORDS) = 7;
  // Despite the three-phase wording this is also set for a two-phase column with extra entries or
  // a product found by stage_type_scan; choose_driver gets it together with LNEWTN.
  KDXR_RDREA1.set(words::LNEW3P, n >= 1 || p3 || s);
}

// Steps 38-40: flash code, block locations, stage limit and the list flag.
void locations(Run& r) {
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) {
    if (r.blkctl(15) == 0) r.propopt(6) = 3;
    // The limit of 10 keeps a repeated pass from adding twice: 3 becomes 13 and then stays 13.
    if (r.blkctl(15) == 2 && r.propopt(6) < 10) r.propopt(6) += 10;
  }
  Int a = 0, b = 0, c = 0;
  DMS_LOCATM(r.call.blkptr, &a, &b, &c);
  if (a != 0) UU_RDXTRU.i(2) = a + r.intv(354) + plex(a + 13).i - 1;
  UU_RDXTRU.i(3) = r.intv(351) + b - 1;
  ZMTH_PPSCLR.i(61) = 0;
  ZMTH_PPSCLR.i(62) = 0;
  // The same condition as the electrolyte switch, and it also needs the global block located in
  // counts; otherwise both words remain 0.
  if (r.propopt(3) != 0 && r.propopt(4) == 0 && r.global_loc != 0) {
    Int ptr = plex(r.global_loc + 185 - 1).i;
    Int pa = 0, pb = 0, pc = 0;
    DMS_LOCATM(&ptr, &pa, &pb, &pc);
    ZMTH_PPSCLR.i(62) = pa;
    ZMTH_PPSCLR.i(61) = pb;
  }
  TPSR_RD3X1.i(rd3x1::NC) = r.intv(103);
  KDXR_RDINDX.i(rdindx::COMPS) = r.intv(116);
  KDXR_RDINDX.i(rdindx::PROPREC) = r.intv(406);
  KDXR_RDINDX.i(44) = r.intv(889);
  KDXR_RDINDX.i(45) = r.intv(890);
  // Integer halves are used: a word 412 of 100 with two pumparounds gives 50 - 2 - 3 = 45, and one
  // decanter in a three-phase column lowers it to 44.
  r.stage_limit = r.intv(412) / 2 - r.intv(intv::NPA) - 3;
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) r.stage_limit -= r.intv(intv::DEC_COUNT);

  const Int imiss = input::imiss();
  Int entries = std::min(r.intv(412), 2 * LLEX_RDNBOP.i(1));
  // A missing count or position must end the scan here, or the marker would be used as a loop
  // limit or an INTV index.
  if (dms::is_marker(r.intv(412), imiss) || dms::is_marker(r.intv(406), imiss)) entries = 0;
  for (Int k = 1; k <= entries; ++k) {
    // Records are six words apart and begin with a pointer, so the third one's pointer is 12 words
    // past the start. Zero or missing pointers are passed over, and the first block whose leading
    // word is at least 1 settles the flag.
    Int ptr = r.intv(r.intv(406) + 6 * (k - 1));
    if (ptr == 0 || dms::is_marker(ptr, imiss)) continue;
    Int loc = DMS_LOCATI(&ptr);
    if (loc != 0 && plex(loc).i >= 1) {
      KDXR_RDHENR.set(1, true);
      break;
    }
  }
}

}  // namespace

void prologue(Run& r) {
  clear_and_copy(r);
  rate_based_mode(r);
  counts(r);
  phases_and_controls(r);
  run_path(r);
  locations(r);
}

}  // namespace kdx
