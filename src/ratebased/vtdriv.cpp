// VTDRIV: the rate-based pass of a calculation run, entered after the equilibrium algorithm has
// converged the column: solve mode, initialisation from the equilibrium solution, specification
// status, Newton solve, results of the manipulated variables and of the bottom position, and the
// heat losses added back into the duties. VTFINL: the same preparation from the stored rate-based
// profiles when the engine solves the column itself, its requests answered in place of the solve.
//
// In:     the run driver's 45 arguments (ratebased.h); the counts of TPSR_RD3X1 and TPSR_RDR3X1,
//         the offsets of KDXR_RDINDX, KDXR_RDWORK, KDXR_RDIBAS, KDXR_RDREAC, UU_KDXC15, KDXR_RDHTLS.
// Out:    what its steps write; word 7 of UU_KDXRC1 the status of the pass.
// Status: word 7 of UU_KDXRC1: the solve's (kVantrelNotSquare the system cannot be set up, kVantrelFailed not
//         converged), or the initialisation's failure, in which case nothing that needs the initialised
//         profiles runs (no solve, no results written from unset profiles, no duties changed).
//         VTFINL: the request service's (kEquationOrientedErrors a repaired solution).
// Kept:   none; word 9 of UU_KDXRC1 and word 16 of KDXR_RDREA9 (VTDRIV) get their entry values back.
#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/work_areas.h"

namespace kdx {
namespace {


struct Sizes {
  Int nc, n, m, nvary, nspec, nfeed, nrec;
  static Sizes read() {
    return {TPSR_RD3X1.i(rd3x1::NC), TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NENTRY),
            KDXR_KDXC32.i(kdxc32::NVARY), KDXR_KDXC32.i(kdxc32::NSPEC), TPSR_RDR3X1.i(rdr3x1::NFEED), TPSR_RDR3X1.i(rdr3x1::NPA)};
  }
};

// Draw pointers by position (m + 1 entries); the last entry less one is the number of draws.

// Step 4 (and the equation-oriented pass): solve mode and draw flags.
constexpr auto view = &VtArrays::view;

void solve_mode(const VtArrays& a, const Sizes& s, bool keep) {
  const auto ix = [](int w) { return KDXR_RDINDX.i(w); };
  VTSMOD(a.in(ix(29), s.nvary), keep, a.in(ix(49), s.m), a.in(ix(50), s.m), a.rwk(KDXR_RDIBAS.i(7), s.m),
         a.rwk(KDXR_RDIBAS.i(8), s.m), a.in(ix(108), s.nvary), a.iwk(KDXR_RDWORK.i(rdwork::OUT1_START), s.m + 1),
         a.iwk(KDXR_RDWORK.i(rdwork::OUTV_START), s.m + 1));
}

// Step 6: specification status.
void spec_status(const VtArrays& a, const Sizes& s, Real* q, bool keep) {
  const auto ix = [](int w) { return KDXR_RDINDX.i(w); };
  PiniArrays p;
  p.lptr = a.iwk(KDXR_RDWORK.i(rdwork::OUT1_START), s.m + 1),
  p.vptr = a.iwk(KDXR_RDWORK.i(rdwork::OUTV_START), s.m + 1);
  p.ld1 = a.rwk(KDXR_RDWORK.i(rdwork::OUT1_FRAC), routed_count(p.lptr)),
  p.ld2 = a.rwk(KDXR_RDWORK.i(rdwork::OUT1_GIVEN), routed_count(p.lptr));
  p.vd1 = a.rwk(KDXR_RDWORK.i(rdwork::OUTV_FRAC), routed_count(p.vptr)),
  p.vd2 = a.rwk(KDXR_RDWORK.i(rdwork::OUTV_GIVEN), routed_count(p.vptr));
  p.feed1 = a.iwk(UU_KDXC15.i(1), s.nfeed), p.feed2 = a.iwk(UU_KDXC15.i(2), s.nfeed);
  p.q = view(q, s.m);
  p.dstype = a.in(ix(1), s.nspec), p.dsval = a.rv(ix(2), s.nspec), p.dsstat = a.in(ix(55), s.nspec);
  p.dsact = a.in(ix(109), s.nspec);
  p.mvtype = a.in(ix(29), s.nvary), p.mvtarget = a.iwk(KDXR_RDWORK.i(rdwork::VARY_LOC), s.nvary);
  p.mvqual = a.in(ix(30), s.nvary), p.mvact = a.in(ix(108), s.nvary);
  p.duty = a.in(ix(48), s.m), p.ldraw = a.in(ix(49), s.m), p.vdraw = a.in(ix(50), s.m);
  p.feedflag = a.iwk(KDXR_RDREAC.i(rdreac::FF_CODES), s.nfeed),
  p.feedcount = a.iwk(KDXR_RDREAC.i(rdreac::FF_COUNTS), s.m);
  p.parec = a.in(ix(90), s.nrec * TPSR_RDR3X1.i(rdr3x1::PAWORDS)),
  p.pareal = a.rwk(KDXR_RDWORK.i(rdwork::PA_VALUES), s.nrec * TPSR_RDR3X1.i(rdr3x1::PAREAL));
  VTPINI(p, keep);
}

// Step 9: the thermosyphon reboiler's bottom position for the sizing routines.
void bottom_results(const VtArrays& a, const Sizes& s, VtDriverArgs& d, Real* p, Real* vcomp) {
  if (!PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP)) return;
  const Int nm = s.nc * s.m;
  const RVec x = view(d.x, nm);
  VTTSRB(x, x, x, view(d.y, nm), view(d.lflow, s.m), view(d.vflow, s.m), view(vcomp, s.m), view(d.tl, s.m),
         view(p, s.m), view(d.q, s.m), a.rv(UU_KDXC17.i(7), s.nc), a.rv(UU_KDXC17.i(8), s.nc),
         a.rv(UU_KDXC17.i(kdxc17::XPOS), s.nc), a.rv(UU_KDXC17.i(kdxc17::YPOS), s.nc));
}

// Step 10: the reported duties carry the heat losses again; the section table goes.
void duties_and_sections(const VtArrays& a, const Sizes& s, Real* q) {
  const RVec la = a.rwk(KDXR_RDHTLS.i(2), s.n), lb = a.rwk(KDXR_RDHTLS.i(3), s.n);
  if (q && la.size() && lb.size()) VTSUM3(view(q, s.n), la, lb);
  else VTCSF2();
}

// Step 6 of the equation-oriented pass: the specification status as the engine holds it.
void engine_status(const VtArrays& a, const Sizes& s) {
  const auto ix = [](int w) { return KDXR_RDINDX.i(w); };
  FinhArrays f;
  f.feedcount = a.iwk(KDXR_RDREAC.i(rdreac::FF_COUNTS), s.m),
  f.feedflag = a.iwk(KDXR_RDREAC.i(rdreac::FF_CODES), s.nfeed);
  f.dstype = a.in(ix(1), s.nspec), f.dsstat = a.in(ix(55), s.nspec), f.dsact = a.in(ix(109), s.nspec);
  f.lflag = a.in(VT_VTIDX1.i(vtidx1::LIQ_ON), s.m);
  f.lptr = a.iwk(KDXR_RDWORK.i(rdwork::OUT1_START), s.m + 1),
  f.ldest = a.iwk(KDXR_RDWORK.i(rdwork::OUT1_TO), routed_count(f.lptr));
  f.vptr = a.iwk(KDXR_RDWORK.i(rdwork::OUTV_START), s.m + 1),
  f.vdest = a.iwk(KDXR_RDWORK.i(rdwork::OUTV_TO), routed_count(f.vptr));
  f.duty = a.in(ix(48), s.m), f.log95 = a.iwk(KDXR_RDWORK.i(rdwork::HEAT_BAL), s.m),
  f.log96 = a.iwk(KDXR_RDWORK.i(rdwork::DUTY_GIVEN), s.m);
  f.parec = a.in(ix(90), s.nrec * TPSR_RDR3X1.i(rdr3x1::PAWORDS));
  VTFINH(f);
}

}  // namespace

void VTFINL(Word* tpsr, Int& nmati, Int&, Real* tl, Real* tv, Real* p, Real* vflow, Real* lflow, Real* y, Real* x,
            Real* vcomp, Real*, Real* q, Real*, Int*, Int*, Int*, Int*, Int*, Int*, Real*, Real*, Real*, Word*, Word*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int& lintv, Int* intv, Int& lrealv,
            Real* realv, Word* arg2, Int* blkctl, Word* iplex, Word* rplex, Word* arg4, Word* blockid) {
  const Sizes s = Sizes::read();
  VtDriverArgs d{tpsr, &nmati, tl, tv, vflow, lflow, y, x, q, lintv, intv, lrealv, realv, arg2, iplex, rplex,
                 arg4, blockid, blkctl};
  const VtArrays a{d};
  const Int iscratch = UU_KDXRC1.i(uurc1::ISCRATCH);
  SPLALC(s.nc);
  // The side-draw flags stay as the solve pass left them: only the solve mode is recomputed.
  solve_mode(a, s, true);
  const Int before = UU_KDXRC1.i(uurc1::STATUS);
  VTINIT(d);
  // A column the initialisation could not prepare has no system to describe.
  if (UU_KDXRC1.i(uurc1::STATUS) != before && UU_KDXRC1.i(uurc1::STATUS) < 0) {
    VTCSF2();
    UU_KDXRC1.i(uurc1::ISCRATCH) = iscratch;
    SPLFRE();
    return;
  }
  spec_status(a, s, q, true);
  engine_status(a, s);
  VTF_RD3SLN(d);
  if (UU_STEXTR.on(10)) {
    VTF_RD3MAN(d);
    bottom_results(a, s, d, p, vcomp);
  }
  duties_and_sections(a, s, q);
  UU_KDXRC1.i(uurc1::ISCRATCH) = iscratch;
  SPLFRE();
}

namespace {

// A reboiler outlet temperature at or below the equilibrium column's bottom was started at a vapour
// fraction, for the film column boils its bottom colder. A film solve that then fails keeps its
// status (the column is not solved), and says the temperature is the likely cause.
void outlet_temperature_not_reached() {
  if (!vt_outlet_started_below_its_temperature() || UU_KDXRC1.i(uurc1::STATUS) >= 0) return;
  block_message("TREBPR", 2, 1,
                {"SPECIFIED THERMOSYPHON REBOILER TEMPERATURE IS LOWER THAN OR EQUAL",
                 "TO THE COLUMN BOTTOM TEMPERATURE. THE RATE-BASED COLUMN, STARTED WITH",
                 "THE REBOILER OUTLET AT A VAPOR FRACTION OF 0.25, FOUND NO OUTLET AT",
                 "THAT TEMPERATURE EITHER."});
}

}  // namespace

void VTDRIV(Word* tpsr, Int& nmati, Int&, Real* tl, Real* tv, Real* p, Real* vflow, Real* lflow, Real* y, Real* x,
            Real* vcomp, Real*, Real* q, Real*, Int*, Int*, Int*, Int*, Int*, Int*, Real*, Real*, Real*, Word*, Word*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int& lintv, Int* intv, Int& lrealv,
            Real* realv, Word* arg2, Int* blkctl, Word* iplex, Word* rplex, Word* arg4, Word* blockid) {
  const Sizes s = Sizes::read();
  VtDriverArgs d{tpsr, &nmati, tl, tv, vflow, lflow, y, x, q, lintv, intv, lrealv, realv, arg2, iplex, rplex,
                 arg4, blockid, blkctl};
  const VtArrays a{d};
  const Int iscratch = UU_KDXRC1.i(uurc1::ISCRATCH);
  SPLALC(s.nc);
  const Int rea9_16 = KDXR_RDREA9.i(16);
  KDXR_RDREA9.i(16) = 0;
  solve_mode(a, s, false);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  VTINIT(d);
  // A column the initialisation could not prepare has no profiles to solve or to report from.
  const bool initialised = UU_KDXRC1.i(uurc1::STATUS) == 0;
  if (initialised) {
    spec_status(a, s, q, false);
    VTF_RD3SLV(d);
    outlet_temperature_not_reached();
    VTF_RD3MAN(d);
    bottom_results(a, s, d, p, vcomp);
    duties_and_sections(a, s, q);
  } else {
    VTCSF2();
  }
  UU_KDXRC1.i(uurc1::ISCRATCH) = iscratch;
  KDXR_RDREA9.i(16) = rea9_16;
  SPLFRE();
}

}  // namespace kdx
