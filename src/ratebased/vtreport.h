// The rate-based column as the report pass sees it: the report calculations, the results-summary
// records and the report section, and the one view of the solve's profiles (REALV through
// VT_VTIDX1) and of the report's result arrays (the work areas through VT_VTIDXR) they share.
#pragma once
#include <string>

#include "core/types.h"
#include "core/views.h"

namespace kdx {

// Bubble and dew points, interface fractions, K-values, Murphree, component and stage
// efficiencies, HETP and the dimensionless numbers of the transfer correlations, into the arrays
// of VT_VTIDXR. Arguments 1, 3, 5, 7 and 9 are not read. Flash status in word 7 of UU_KDXRC1.
void VT_REPCAL(Int& nout, Int* outlets, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* a7, Int* blkctl,
               Word* a9, Int* rptopt, Int& nc, Int& nstg, Int* clist, Int* stcond, Word* wk1, Word* wk2, Word* wk3,
               Word* wk4);
// The rate-based results-summary records. Arguments 7 to 9 and 11, 17 and 18 are not read.
void VTSUMW(Int* blk, Int& lintv, Int* intv, Int& lrealv, Real* realv, Int& nstg, Int& a7, Int* a8, Word* a9,
            Int* blkctl, Word* a11, Int* sel, Int* clist, Int* stcond, Word* iwork, Word* rwork, Word* a17, Word* a18,
            Int& nc, Int& rxn);
// The rate-based section of the report for the report's stages (rep) and their rate-based
// subset (rb). Arguments 1, 2, 4, 7 to 11, 17 and 18 are not read.
void VTREPT(Int* blk, Int& lintv, Int* intv, Int& lrealv, Real* realv, Int& nstg, Int& nout, Int* outlets, Word* a9,
            Int* blkctl, Word* a11, Int* rptopt, Int* clist, Int* stcond, Word* wk1, Word* wk2, Word* wk3, Word* wk4,
            Int& nc, Int& reversed, Int& nrep, Int* rep, Int& nrb, Int* rb, Int& rxn);
// A paged table of component columns: rows are stages (bit 0 of mode clear) or components.
// Values row after row, `cols` to a row. No status.
void VTRHDR(Int& nstg, Int& cols, Int& rows, const Real* values, const Int* clist, Int& numbering, const Int* rowlist,
            Int& offset, Int& wide, Int& mode);

namespace rbrep {

// One line of the report file.
void put(const std::string& line);
// Of `rows` rows still to print with `extra` lines of title and headings, the rows that go on
// this page (at least one), with room made for them; `fresh` lines less than a page count as a
// fresh page when fewer than ten lines are left.
Int page_rows(Int rows, Int extra, Int fresh);
// A table value as G12.5, a value within rounding of 1 printed as 1.
std::string value12(Real v);

// The arrays of one report pass. Every accessor gives an empty view when the record word does
// not locate the array inside its vector, so a block the rate-based pass never laid out reads as
// holding nothing rather than someone else's words.
struct Arrays {
  Int nstg = 0, nc = 0;
  Int lintv = 0, lrealv = 0;
  Int* intv = nullptr;
  Real* realv = nullptr;
  Word* iwork = nullptr;  // integer work area (VT_VTIDXR words 44-47 are offsets in it)
  Word* rwork = nullptr;  // real work area (the other offsets of VT_VTIDXR)
  Real rmiss = 1e35, floor = 1e-15;
  Int imiss = 0;

  Arrays(Int nstg, Int nc, Int lintv, Int* intv, Int lrealv, Real* realv, Word* iwork, Word* rwork);
  Int iv(Int k) const { return k >= 1 && k <= lintv ? intv[k - 1] : imiss; }
  // Entry k of the INTV list whose position INTV word w holds (the missing marker outside INTV).
  Int list(Int w, Int k) const;
  // REALV entry k of the list whose position INTV word w holds (the missing marker outside REALV).
  Real rlist(Int w, Int k) const;
  RVec stage(int w) const;                  // VT_VTIDX1 word w: NSTG values
  RMat comps(int w) const;                  // VT_VTIDX1 word w: NC x NSTG
  RVec res(int w, Int n) const;             // VT_VTIDXR word w: n reals of the real work area
  RMat res(int w, Int rows, Int cols) const;
  IVec ires(int w, Int n) const;            // VT_VTIDXR word w: n integers of the integer work area
  bool rate_based(Int j) const;             // the stage's flag in the INTV list of VT_VTIDX1 word 37
  Int film_code(bool liquid, Int j) const;  // VT_VTIDX1 word 42 or 43
  // The transfer rate of component i on stage j on the liquid side (word 27) or the vapour side
  // (word 28) of the interface: a film that holds no reaction (code below 2) carries the
  // interface rate (word 26) unchanged, and the solve keeps no separate bulk rate for it.
  Real bulk_rate(bool liquid, Int i, Int j) const;
};

// The heat-transfer products of stage j: the film conduction rates (liquid into the interface
// from the liquid side, vapour side) and the heat-transfer coefficients (missing without a
// positive area).
struct Heat {
  Real cond_l = 0, cond_v = 0, h_l = 0, h_v = 0;
};
Heat heat(const Arrays& a, Int j);

// The binary diffusivities of one phase (liquid: phase 2) of stage j at the averaged state of
// the flow model, NC x NC row by row, SI units.
void diffusivities(const Arrays& a, Int* stcond, Int* clist, bool liquid, Int j, Real* d);

// The last step of the report calculations: the dimensionless numbers of every rate-based stage
// of a rate-based section into VT_VTIDXR words 53 to 61 (report options 26 and 27 decide).
void dimensionless_numbers(const Arrays& a, const Int* rptopt);
// The BRF-92 liquid holdup the report's vapour Reynolds number uses: the shared iteration, 0.05
// when it fails (a flooded bed included).
Real brf92_report_holdup(Real side, Real theta, Real eps, Real mul, Real rhol, Real rhov, Real muv, Real ul, Real uv,
                         Real sigma, Real rel, Real frl, Real wel);

}  // namespace rbrep
}  // namespace kdx
