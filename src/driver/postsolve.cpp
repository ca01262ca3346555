// After the equilibrium solve: the rate-based pass, the NQ curves, the Newton bases set up afresh
// from the solution, and the equation-oriented pass.
#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/driver/profcall.h"
#include "src/driver/run.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/sizing/sizing.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/words.h"

namespace kdx {

namespace {

Real* rwork(Run& r, Int off) { return reinterpret_cast<Real*>(r.call.wkarea2 + (off - 1)); }
Int* iwork(Run& r, Int off) { return reinterpret_cast<Int*>(r.call.wkarea1 + (off - 1)); }

// Step 3 of the rate-based pass: the pumparound-like entries of the rate-based model.
void reshape(Run& r) {
  const Int npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), nstg = r.intv(intv::NSTG), ncol = TPSR_RD3X1.i(rd3x1::NC);
  PXDN_RDR3X4.set(4, r.r96);
  PXDN_RDR3X4.set(5, r.r86);
  Int u = npa + (r.r96 ? 1 : 0) + (r.r86 ? 1 : 0);
  TPSR_RDR3X1.i(rdr3x1::NPA) = u;
  TPSR_RD3X1.i(rd3x1::NENTRY) = u + TPSR_RD3X1.i(rd3x1::NSTGD);
  const Int n6new = TPSR_RD3X1.i(rd3x1::NENTRY);
  for (Int j = 1; j <= u - npa; ++j) {
    rwork(r, KDXR_RDWRK2.i(rdwrk2::PSEC_DROP))[KDXR_RDR3X6.i(5) + TPSR_RD3X1.i(rd3x1::NDEC) + npa + j - 1] = 0.0;
    Int s = r.intv(KDXR_RDINDX.i(35) + npa + j - 1);
    r.realv(KDXR_RDINDX.i(rdindx::P) + TPSR_RD3X1.i(rd3x1::NSTGD) + npa + j - 1) =
        r.realv(KDXR_RDINDX.i(rdindx::P) + s - 1);
  }
  for (Int k = r.n6 + 1; k <= n6new; ++k) {
    rwork(r, KDXR_RDWORK.i(rdwork::FTOT))[k - 1] = 0.0;
    rwork(r, KDXR_RDWORK.i(rdwork::HFEED))[k - 1] = 0.0;
    rwork(r, KDXR_RDWRK2.i(rdwrk2::FEED_H2))[k - 1] = 0.0;
    iwork(r, KDXR_RDCOOL.i(1))[k - 1] = 0;
    Real* row = rwork(r, KDXR_RDWORK.i(rdwork::EFF)) + (k - 1) * ncol;
    for (Int c = 0; c < ncol; ++c) row[c] = 1.0;
  }
  if (dms::given(KDXR_RDRBAS.r(11))) KDXR_RDIBAS.i(10) = 1;
  if (dms::given(KDXR_RDRBAS.r(12))) KDXR_RDIBAS.i(10) = 2;
  Int* stages = iwork(r, KDXR_WUDL03.i(63));
  for (Int k = 1; k <= nstg; ++k) stages[k - 1] = k;
  Int* flags = iwork(r, KDXR_RDWRK2.i(rdwrk2::KLLOPT));
  for (Int k = 1; k <= n6new; ++k) flags[k - 1] = 0;
  // The equilibrium algorithm used the no-decanter flags' area for its own work; without
  // decanters every stage's liquid stays on the column, as the set-up first said.
  if (TPSR_RD3X1.i(rd3x1::NDEC) == 0 && KDXR_WUDL03.i(1) >= 1) {
    Int* nodec = iwork(r, KDXR_WUDL03.i(1));
    for (Int k = 1; k <= nstg; ++k) nodec[k - 1] = -1;
  }
  call_rdpasu(r, -1);
  call_rdstrd(r);
}

// The rate-based pass; false when the solids test ends it.
void rate_based(Run& r) {
  if (TPSR_RD3X1.i(rd3x1::NC) != KDXR_RDNSLD.i(words::NCTOT)) {
    UU_KDXRC1.i(uurc1::STATUS) = kVantrelSolids;
    r.s = kVantrelSolids;
    driver_message(1, 7110,
                   {"STAGE-BY-STAGE SOLIDS ARE NOT ALLOWED IN RATE-BASED MODE.",
                    "VANTREL CALCULATIONS SKIPPED."});
    return;
  }
  VT_VTMODE.i(words::VTACTV) = 1;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  if (TPSR_RDR3X1.i(rdr3x1::NPA) == 0 && !KDXR_RDLTDR.on(1)) reshape(r);
  call_rxinit(r);
  DMS_CHKTPX.i(1) = 1;
  call_vtdriv(r);
  KDXR_RDINDX.i(rdindx::L) = r.intv(109);
  KDXR_RDINDX.i(rdindx::V) = r.intv(112);
  r.s = UU_KDXRC1.i(uurc1::STATUS);
  if (r.s == kVantrelNotSquare) VT_VTMODE.i(words::VTACTV) = 0;
}

bool nq_allowed(Int s) {
  if (s < kNoTimeToStart) return false;
  for (Int c : {kColumnDriesUp, kComponentBalanceFailed, kSubcoolingAboveBubble, kDesignSpecOptimum, kVantrelNotSquare,
                kVantrelFailed, kDesignSpecTolerance})
    if (s == c) return false;
  return true;
}

void nq_curves(Run& r) {
  if (r.lnqreq) r.blkctl(21) = 1;
  if (r.lnqreq && DMS_GLOBAL.i(dmsw::RUN_MODE) == 2 && nq_allowed(r.s)) {
    call_nqcurv(r);
    r.blkctl(21) = 0;
    r.blkctl(5) = UU_KDXRC1.i(uurc1::STATUS);
  }
}

void bases_afresh(Run& r) {
  const Int mode = DMS_GLOBAL.i(dmsw::RUN_MODE);
  if (!(r.lexsol != 0 && VT_VTMODE.i(words::VTACTV) == 0 && (mode == 1 || mode == 3) &&
        (!r.eo_mode() || on(UU_STEXTR.i(5)) || r.blkctl(26) == -2)))
    return;
  KDXR_RLUD3I.set(1, true);
  KDXR_RDREA8.set(rdrea8::SIMULT, r.n1lsta > 0 && r.n1lstb > 0);
  if (!KDXR_RDREA1.on(words::LNEW3P) && !r.r96) {
    call_rdbsst(r);
    return;
  }
  bool extended = r.r96 && !KDXR_RDREA1.on(words::LNEWTN);
  if (extended) {
    PXDN_RDR3X4.set(4, true);
    if (r.r86) PXDN_RDR3X4.set(5, true);
    TPSR_RDR3X1.i(rdr3x1::NPA) = r.r86 ? 2 : 1;
    TPSR_RD3X1.i(rd3x1::NENTRY) = TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::NPA);
    call_rdpasu(r, 0);
  }
  call_rdstrd(r);
  call_rd3snp(r);
  if (extended) {
    TPSR_RDR3X1.i(rdr3x1::NPA) = 0;
    PXDN_RDR3X4.set(4, false);
    PXDN_RDR3X4.set(5, false);
    TPSR_RD3X1.i(rd3x1::NENTRY) = TPSR_RD3X1.i(rd3x1::NSTGD);
    KDXR_RDR3X6.i(1) = 1;
    KDXR_RDR3X6.i(2) = 2;
    KDXR_RDR3X6.i(3) = r.intv(intv::NSTG);
    KDXR_RDR3X6.i(4) = UU_KDXRC1.i(uurc1::NSTGM1);
  }
}

// Whether a state word of KDXR_RDREA9 makes its quantity an unknown.
bool unknown_state(Int w) { return KDXR_RDREA9.i(w) == -1 || KDXR_RDREA9.i(w) == 2; }

// The profile form's pressure unknowns (the top pressure, the condenser's drop, a stage's or the
// column's drop) asked for beside stage pressures that are unknowns of their own: no row ties
// them, so a flowsheet that moved one would move nothing and still see the column solved.
bool profile_beside_stage_pressures() {
  return unknown_state(16) && (unknown_state(10) || unknown_state(11) || unknown_state(12) || unknown_state(13));
}

void eo_pass(Run& r) {
  if (!r.eo_mode()) return;
  if (VT_VTMODE.i(words::VTACTV) == 1) {
    call_vtfinl(r);
    KDXR_RDINDX.i(rdindx::L) = r.intv(109);
    KDXR_RDINDX.i(rdindx::V) = r.intv(112);
    if (UU_KDXRC1.i(uurc1::STATUS) == kVantrelNotSquare) VT_VTMODE.i(words::VTACTV) = 0;
  } else if (pressures_from_sections() && KDXR_RDR3X6.i(15) < 1) {
    // Sections whose drops are not rows of the open system: it would solve the column at the
    // input's pressure profile, not at the pressures its trays set.
    UU_KDXRC1.i(uurc1::STATUS) =
        not_built(KDXR_RDREA1.on(words::LNEW3P) ? "UDL3ZN" : "UDL03N",
                  "AN OPEN SYSTEM WITH SECTIONS THAT UPDATE THE PRESSURES (P-UPDATE)");
  } else {
    // Sections that set the pressures make every stage pressure an unknown, tied by the
    // hydraulic rows to its section's drops (the bases set afresh above reset the state).
    if (KDXR_RDR3X6.i(15) > 0) KDXR_RDREA9.i(16) = 2;
    if (profile_beside_stage_pressures()) {
      UU_KDXRC1.i(uurc1::STATUS) = not_built(
          KDXR_RDREA1.on(words::LNEW3P) ? "UDL3ZN" : "UDL03N",
          KDXR_RDR3X6.i(15) > 0
              ? "THE TOP PRESSURE AND DROPS AS UNKNOWNS WHERE SECTIONS SET THE STAGE PRESSURES (P-UPDATE)"
              : "THE TOP PRESSURE AND DROPS AS UNKNOWNS BESIDE EVERY STAGE PRESSURE AS AN UNKNOWN");
      return;
    }
    if (KDXR_RDREA1.on(words::LNEW3P))
      call_udl3zn(r);
    else
      call_udl03n(r);
  }
}

}  // namespace

void post_solve(Run& r, Next from) {
  if (from == Next::RateBased || (from == Next::Continue && VT_VTMODE.i(words::VTCALC) >= 2)) rate_based(r);
  nq_curves(r);
  bases_afresh(r);
  eo_pass(r);
}

}  // namespace kdx
