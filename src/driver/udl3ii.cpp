// The column block's run routine: both passes, the prologue and the common end.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/llex/records.h"
#include "engine/numerics/numerics.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/core/message.h"
#include "src/core/text.h"
#include "src/core/views.h"
#include "src/driver/driver.h"
#include "src/records/intv_words.h"
#include "src/records/records.h"
#include "src/report/report.h"
#include "src/setup/setup.h"

namespace kdx {

// What the report driver receives from the run driver.
struct ReportArgs {
  Int* blkptr;
  Int* blkctl;
  Int* intv;
  Int lintv;
  Real* realv;
  Int lrealv;
};

namespace {

// The run's arguments and the values the driver keeps between its own steps.
struct Run {
  Int* blkptr;
  Word* arg2;
  IVec blkctl;
  Word* blockid;
  Int* propopt;
  Int* wkoffv;
  IVec intv;
  RVec realv;
  Int nin, nout, nqin, nqout;
  Int* inlets;
  Int* outlets;
  Int* sizreq;
  RVec sizev;
  Word* wk[4];

  Int nmati = 0, nmato = 0;
  Int ialg_run = 0;
  Int lfill = 0;
  Int chktpx_saved = 0;
  Int spare_handle = 0;
};

constexpr Int kBlkctlWords = 30;
constexpr Int kWkoffvWords = 500;

Int missing_int() { return DMS_GLOBAL.i(8); }

// Prologue, both passes: clear the run's error words, copy counts and positions, and set the
// run-path flags that decide which set-up and which algorithm run.
void prologue(Run& r) {
  r.blkctl(16) = 0;
  TPSR_TPERR.i(4) = 0;
  UU_KDXRC1.i(7) = 0;
  UU_KDXRC1.i(26) = 0;
  DMS_FLSCM2.i(1) = 0;
  KDXR_KDXERR.r(1) = 0.0;
  KDXR_KDXERR.r(2) = 0.0;
  DU_KHPFLG.i(1) = 0;
  KDXR_RDREA8.i(15) = 0;
  KDXR_DL3ERR.i(1) = 0;
  UU_KDXRC1.i(5) = r.blkctl(1);
  UU_KDXRC1.i(6) = r.blkctl(2);
  r.chktpx_saved = DMS_CHKTPX.i(1);

  Int nstg = r.intv(intv::NSTG);
  Int ialg = r.intv(intv::IALG);
  VT_VTMODE.i(words::VTCALC) = r.intv(intv::ICMODE);
  VT_VTMODE.i(words::VTACTV) = 0;
  KDXR_RDINDX.i(9) = r.intv(108);

  KDXR_RDREA3.i(8) = r.intv.size();
  KDXR_RDREA3.i(9) = r.realv.size();
  KDXR_RDQSTM.i(words::NQIN) = r.nqin;
  KDXR_RDQSTM.i(words::NQOUT) = r.nqout;
  r.nmati = r.nin - r.nqin;
  r.nmato = r.nout - r.nqout;
  TPSR_RDR3X1.i(1) = r.nmati;
  TPSR_RDR3X1.i(9) = r.nmato;

  UU_KDXRC1.i(15) = nstg - 1;
  UU_KDXRC1.i(16) = nstg - 2;
  UU_KDXRC1.i(10) = 1;
  TPSR_RDR3X1.i(8) = r.intv(intv::NPA);
  TPSR_RD3X1.i(2) = nstg;
  TPSR_RD3X1.i(4) = r.intv(64);
  TPSR_RD3X1.i(5) = nstg + r.intv(64);
  TPSR_RD3X1.i(1) = r.intv(103);

  bool three_phase = ialg == intv::THREE_PHASE || ialg == intv::THREE_P_NONIDEAL ||
                     ialg == intv::THREE_P_NEWTON;
  PXDN_RDR3X4.set(1, three_phase);
  r.ialg_run = three_phase ? 3 : ialg;

  KDXR_RDINDX.i(7) = r.intv(116);
  KDXR_RDINDX.i(20) = r.intv(406);
  KDXR_RDINDX.i(44) = r.intv(889);
  KDXR_RDINDX.i(45) = r.intv(890);
}

// The report pass re-issues the two warnings that the calculation pass left only as a status.
void report_warning(Run& r) {
  Int status = r.blkctl(5);
  if ((status != -27 && status != -54) || UU_KDXRC1.i(5) < 3) return;
  Int loc = DMS_LOCATI(r.blkptr);
  Int buffer = loc + 36 - 1;
  DMS_MBUFL(&buffer);
  const char* text = status == -27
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
  DMS_ERRTWO.i(4) = status == -27 ? 7010 : 7011;
  DMS_ERRTWO.i(5) = UU_KDXRC1.i(5);
  DMS_ERRTWO.i(6) = 0;
  DMS_ERRTWO.i(7) = 2;
  DMS_ERRTWO.i(54) = missing_int();
  DMS_ERRTWO.i(55) = 0;
  Int one = 1;
  DMS_MBUFX(&one);
  for (int k = 0; k < 9; ++k) DMS_ERRTWO(keep[k]) = saved[k];
  DMS_MSTAU(r.blkptr, DMS_ERRTWO.data());
}

// A column carries electrolytes when a component of its list has a non-zero value in the
// per-component vector that word 14 of DMS_IPOFF1 locates.
void electrolyte_test(Run& r) {
  Int ncol = TPSR_RD3X1.i(1);
  if (ncol >= missing_int()) return;
  Int list = KDXR_RDINDX.i(7);
  Int off = DMS_IPOFF1.i(14);
  for (Int k = 1; k <= ncol; ++k) {
    Int comp = r.intv(list + k - 1);
    if (std::abs(dms::plex(off + comp).r) > DMS_RGLOB.r(2)) {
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
  ReportArgs args{r.blkptr, r.blkctl.data(), r.intv.data(), r.intv.size(), r.realv.data(), r.realv.size()};
  UDL03R(args);
}

// End of a calculation pass: the end-of-block message and the status hand-over.
void end_of_run(Run& r) {
  Int a2 = 0, a3 = 0, a4 = 0;
  Int status = r.blkctl(5);
  KDXR_EUDL03(&status, &a2, &a3, &a4);
  Int one = 1, three = 3, exitword = r.blkctl(16);
  Int values[3] = {status, 0, 0};
  DMS_MSTAS1(r.blkptr, &one, &a3, &exitword, &three, values);
}

void calculation_pass(Run& r) {
  // Run modes other than 0 and 2 start from a status that only a finished run replaces.
  Int mode = DMS_GLOBAL.i(33);
  if (mode != 0 && mode != 2) r.blkctl(5) = -9999;
  for (Int k = 1; k <= r.sizev.size(); ++k) r.sizev(k) = DMS_RGLOB.r(1);

  RXN_IBLKID(1) = r.blockid[0];
  RXN_IBLKID(2) = r.blockid[1];
  RXN_IBLKID(3) = pack4("    ");
  KDXR_RDR3X6(6) = r.blockid[0];
  copy_work_records(r.wkoffv, kWkoffvWords, r.intv.data(), r.intv.size(), r.realv.data(), r.realv.size(),
                    KDXR_RDREA1.on(words::LNEW3P));

  r.lfill = 1;
  if (PXDN_RDR3X4.on(1))
    UDL03Y(r.lfill);
  else
    UDL03A(r.lfill);
  if (UU_KDXRC1.i(7) < 0) {
    r.blkctl(5) = UU_KDXRC1.i(7);
    end_of_run(r);
    return;
  }
  r.blkctl(5) = UU_KDXRC1.i(7);
  end_of_run(r);
}

void common_end(Run& r) {
  ZMTH_MA28BK();
  ZMTH_MA30BK();
  DMS_FLSCM2.i(1) = 0;
  KDXR_DL3ERR.i(1) = 0;
  if (r.blkctl(26) == -2) r.blkctl(26) = 0;
  if (on(UU_STEXTR.i(3))) {
    Int m = missing_int();
    auto absent = [m](Int v) { return v == 0 || v == m; };
    if (absent(KDXR_RDEXT1.i(3)) || absent(KDXR_RDEXT1.i(2)) || absent(UU_RDREA2.i(2))) r.blkctl(26) = -1;
  }
  DMS_CHKTPX.i(1) = r.chktpx_saved;
  if (r.spare_handle != 0) DMS_ATFREE(&r.spare_handle);
}

}  // namespace

void UDL3II(Int* blkptr, Word* arg2, Int* blkctl, Word*, Word* blockid, Word*, Int* propopt, Word*,
            Int* wkoffv, Int* lintv, Int* intv, Int* lrealv, Real* realv, Int* nin, Int* inlets, Int* nout,
            Int* outlets, Int* nqin, Int* nqout, Word*, Int* sizreq, Int* lsizev, Real* sizev,
            Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4) {
  Run r{blkptr, arg2, IVec(blkctl, kBlkctlWords), blockid, propopt, wkoffv, IVec(intv, *lintv),
        RVec(realv, *lrealv), *nin, *nout, *nqin, *nqout, inlets, outlets, sizreq,
        RVec(sizev, *lsizev), {wkarea1, wkarea2, wkarea3, wkarea4}};
  prologue(r);
  if (DMS_RPTGLB.i(1) != 0)
    report_pass(r);
  else
    calculation_pass(r);
  common_end(r);
}

}  // namespace kdx

KDX_API void KDXR_UDL03I(Int* blkptr, Word* arg2, Int* blkctl, Word* arg4, Word* blockid, Word* arg6,
                         Int* propopt, Word* arg8, Int* wkoffv, Int* lintv, Int* intv, Int* lrealv,
                         Real* realv, Int* nin, Int* inlets, Int* nout, Int* outlets, Int* nqin,
                         Int* nqout, Word* arg20, Int* sizreq, Int* lsizev, Real* sizev) {
  // The four work areas start at the data-store words the engine's work records point to.
  Word* wk1 = DMS_PLEX + (DMS_WORK.i(2) - 1);
  Word* wk2 = DMS_PLEX + (DMS_WORK.i(1) - 1);
  Word* wk3 = DMS_PLEX + (DMS_STWKWK.i(2) - 1);
  Word* wk4 = DMS_PLEX + (DMS_STWKWK.i(1) - 1);
  kdx::UDL3II(blkptr, arg2, blkctl, arg4, blockid, arg6, propopt, arg8, wkoffv, lintv, intv, lrealv, realv,
              nin, inlets, nout, outlets, nqin, nqout, arg20, sizreq, lsizev, sizev, wk1, wk2, wk3, wk4);
}
