// The column block's run routine: the pass test, the report pass, the order of the calculation
// pass and the common end that both passes run through.
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/numerics/numerics.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/shared/message.h"
#include "core/text.h"
#include "core/views.h"
#include "src/driver/driver.h"
#include "src/shared/acid_gas.h"
#include "src/driver/run.h"
#include "src/records/records.h"
#include "src/shared/block_status.h"
#include "src/shared/input_lists.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/words.h"

namespace kdx {

namespace {

constexpr Int kBlkctlWords = 30;
constexpr Int kPropoptWords = 20;
constexpr Int kSizreqWords = 20;

// The report pass re-issues the two warnings that the calculation pass left only as a status.
void report_warning(Run& r) {
  Int status = r.blkctl(5);
  if ((status != kFeedPressureLow && status != kPackingEfficiencyIgnored) || UU_KDXRC1.i(uurc1::LEVEL) < 3) return;
  Int loc = DMS_LOCATI(r.call.blkptr);
  Int buffer = loc + 36 - 1;
  DMS_MBUFL(&buffer);
  const char* text = status == kFeedPressureLow
                         ? "  WARNING: FEED PRESSURE IS LOWER THAN STAGE PRESSURE."
                         : "  WARNING: EFFICIENCY FOR PACKING SIZING/RATING WITH P-UPDATE=YES IGNORED.";
  std::memset(DMS_ERROUT.line, ' ', sizeof DMS_ERROUT.line);
  std::memcpy(DMS_ERROUT.line[0], text, std::strlen(text));
  DMS_MBUFR(&buffer);

  Word saved[9];
  const int keep[9] = {1, 2, 3, 4, 5, 6, 7, 54, 55};
  for (int k = 0; k < 9; ++k) saved[k] = DMS_ERRTWO(keep[k]);
  Name8 name = name8("UDL3II");
  DMS_ERRTWO(1) = name.w[0];
  DMS_ERRTWO(2) = name.w[1];
  DMS_ERRTWO.i(3) = 3;
  DMS_ERRTWO.i(4) = status == kFeedPressureLow ? 7010 : 7011;
  DMS_ERRTWO.i(5) = UU_KDXRC1.i(uurc1::LEVEL);
  DMS_ERRTWO.i(6) = 0;
  DMS_ERRTWO.i(7) = 2;
  DMS_ERRTWO.i(54) = input::imiss();
  DMS_ERRTWO.i(55) = 0;
  Int one = 1;
  DMS_MBUFX(&one);
  for (int k = 0; k < 9; ++k) DMS_ERRTWO(keep[k]) = saved[k];
  DMS_MSTAU(r.call.blkptr, DMS_ERRTWO.data());
}

// A column carries electrolytes when a component of its list has a non-zero value in the
// per-component vector that word 14 of DMS_IPOFF1 locates.
void electrolyte_test(Run& r) {
  Int ncol = TPSR_RD3X1.i(rd3x1::NC);
  // A count the set-up never gave is the marker, the most negative integer: nothing to scan.
  if (ncol < 1) return;
  Int list = KDXR_RDINDX.i(kdx::rdindx::COMPS);
  Int off = DMS_IPOFF1.i(14);
  for (Int k = 1; k <= ncol; ++k) {
    Int comp = r.intv(list + k - 1);
    if (std::abs(plex(off + comp).r) > DMS_RGLOB.r(dmsw::FLOOR)) {
      KDXR_RDELEC.set(1, true);
      return;
    }
  }
}

void report_pass(Run& r) {
  report_warning(r);
  if (VT_VTMODE.i(words::VTCALC) >= 2) {
    VT_VTMODE.i(words::VTACTV) = 1;
    DMS_CHKTPX.i(1) = 1;
  }
  electrolyte_test(r);
  call_udl03r(r);
}

void calculation_pass(Run& r) {
  // The audit record speaks of this run's solve alone.
  UU_KDXAUD = decltype(UU_KDXAUD){};
  Next next = feed_and_stage_checks(r);
  if (next == Next::End) return;
  if (next == Next::Continue) next = solve(r);
  if (next == Next::Continue || next == Next::NqCurves || next == Next::RateBased) {
    post_solve(r, next);
    next = Next::Continue;
  }
  end_of_run(r, next);
}

// The fault's message, its status and, in the calculation pass, the status handed to the engine.
void input_fault(Run& r, const char* what) {
  message(
      name8("UDL3II"), 1, 9991, UU_KDXRC1.i(uurc1::LEVEL) > 0 ? UU_KDXRC1.i(uurc1::LEVEL) : 1,
      {kIndent + "INPUT VECTORS ARE INCONSISTENT: " + std::string(what).substr(0, 40), kIndent + "BLOCK BYPASSED."});
  r.blkctl(5) = kInternalFault;
  if (DMS_RPTGLB.i(kdx::dmsw::REPORT_PASS) != 0) return;
  Int status = r.blkctl(5), a2 = 0, a3 = 0, zero = 0, one = 1, three = 3;
  KDXR_EUDL03(&status, &a2, &a3, &zero);
  Int values[3] = {0, 0, 0};
  DMS_MSTAS1(r.call.blkptr, &one, &a3, &r.blkctl(16), &three, values);
}

void common_end(Run& r) {
  ZMTH_MA28BK();
  ZMTH_MA30BK();
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  KDXR_DL3ERR.i(kdx::dl3err::FLASH) = 0;
  if (r.blkctl(26) == -2) r.blkctl(26) = 0;
  if (on(UU_STEXTR.i(3))) {
    Int imiss = input::imiss();
    auto absent = [imiss](Int v) { return v == 0 || dms::is_marker(v, imiss); };
    if (absent(KDXR_RDEXT1.i(3)) || absent(KDXR_RDEXT1.i(2)) || absent(UU_RDREA2.i(2))) r.blkctl(26) = -1;
  }
  DMS_CHKTPX.i(1) = r.chktpx_saved;
  if (r.spare_handle != 0) DMS_ATFREE(&r.spare_handle);
  Int a = 0, b = 0;
  AGWORK(-1, a, b);
  if (r.ag_offset != 0) acid_gas_keep(r);
}

}  // namespace

void UDL3II(Int* blkptr, Word* arg2, Int* blkctl, Word* arg4, Word* blockid, Word* arg6, Int* propopt, Word* arg8,
            Int* wkoffv, Int* lintv, Int* intv, Int* lrealv, Real* realv, Int* nin, Int* inlets, Int* nout,
            Int* outlets, Int* nqin, Int* nqout, Word* arg20, Int* sizreq, Int* lsizev, Real* sizev,
            Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4) {
  Run r;
  r.call = ColumnCall{blkptr, arg2, blkctl, arg4, blockid, arg6, propopt, arg8, wkoffv, lintv, intv, lrealv,
                      realv, nin, inlets, nout, outlets, nqin, nqout, arg20, sizreq, lsizev, sizev,
                      wkarea1, wkarea2, wkarea3, wkarea4, 0, 0};
  r.blkctl = IVec(blkctl, kBlkctlWords);
  r.intv = IVec(intv, *lintv);
  r.realv = RVec(realv, *lrealv);
  r.propopt = IVec(propopt, kPropoptWords);
  r.sizreq = IVec(sizreq, kSizreqWords);
  r.sizev = RVec(sizev, *lsizev);
  r.nin = *nin;
  r.nout = *nout;
  r.nqin = *nqin;
  r.nqout = *nqout;
  r.inlets = inlets;
  r.outlets = outlets;
  r.chktpx_saved = DMS_CHKTPX.i(1);
  try {
    prologue(r);
    if (DMS_RPTGLB.i(kdx::dmsw::REPORT_PASS) != 0)
      report_pass(r);
    else
      calculation_pass(r);
  } catch (const std::exception& e) {
    // A word number outside its vector means the block's input does not hold what the run
    // relies on; end the block with a message rather than let the fault reach the engine, and
    // still hand the status over and restore what the common end restores.
    input_fault(r, e.what());
  }
  try {
    common_end(r);
  } catch (const std::exception& e) {
    input_fault(r, e.what());
  }
}

}  // namespace kdx

// The entry stands outside the namespace, as the engine links it.
using kdx::Int;
using kdx::Real;
using kdx::Word;

KDX_API void KDXR_UDL03I(Int* blkptr, Word* arg2, Int* blkctl, Word* arg4, Word* blockid, Word* arg6,
                         Int* propopt, Word* arg8, Int* wkoffv, Int* lintv, Int* intv, Int* lrealv,
                         Real* realv, Int* nin, Int* inlets, Int* nout, Int* outlets, Int* nqin,
                         Int* nqout, Word* arg20, Int* sizreq, Int* lsizev, Real* sizev) {
  // The four work areas start at the data-store words the engine's work records point to.
  Word* wk1 = DMS_PLEX + (DMS_WORK.i(kdx::dmsw::IAREA) - 1);
  Word* wk2 = DMS_PLEX + (DMS_WORK.i(kdx::dmsw::RAREA) - 1);
  Word* wk3 = DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::IAREA) - 1);
  Word* wk4 = DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::RAREA) - 1);
  kdx::UDL3II(blkptr, arg2, blkctl, arg4, blockid, arg6, propopt, arg8, wkoffv, lintv, intv, lrealv, realv, nin,
              inlets, nout, outlets, nqin, nqout, arg20, sizreq, lsizev, sizev, wk1, wk2, wk3, wk4);
}
