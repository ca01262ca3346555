// Column set-up: the two-phase and three-phase set-up drivers and their helpers.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// Set-up of a two-phase column: the dimension words NSTG and NCC, the counts of material inlets,
// heat inlets and material outlets, words 4, 6 and 7 of KDXR_KDXC32, the input vectors, block ID,
// property options and control record, the inlet and outlet stream lists, and the integer and
// real work areas in which the work records locate the column arrays. Status in word 7 of UU_KDXRC1; lfill tells whether the
// outlets may be filled after a failure.
void UDL03A(Int& nstg, Int& ncc, Int& nmati, Int& nqin, Int& nmato, Int& c4, Int& c6, Int& c7, Int& lintv,
            Int& lrealv, Int* intv, Real* realv, Word* blockid, Int* propopt, Int* blkctl, Int* inlets,
            Int* outlets, Word* wkarea1, Word* wkarea2, Int& lfill);
// Set-up of a three-phase column, with the arguments of UDL03A; status and lfill likewise.
void UDL03Y(Int& nstg, Int& ncc, Int& nmati, Int& nqin, Int& nmato, Int& c4, Int& c6, Int& c7, Int& lintv,
            Int& lrealv, Int* intv, Real* realv, Word* blockid, Int* propopt, Int* blkctl, Int* inlets,
            Int* outlets, Word* wkarea1, Word* wkarea2, Int& lfill);

// Column specifications: limits, bases and mole starting values (status -3 on a failed limit);
// the limit test of one value by type code (status -1).
void COLSPC(Int nstg, Int lintv, Int lrealv, Int fresh, IVec intv, RVec realv, RVec l, RVec v, RVec u, RVec unused,
            Int level, Int& status);
void CSPCHK(Int type, Real value, Int level, Int& status);
// COLSPC's limit tests alone, with its messages and status, records untouched: the input check
// refuses what the set-up would.
void colspc_limits(RVec realv, Int level, Int& status);
// One three-phase column specification in its mole, mass and volume forms: counts the given
// forms, sets the basis word (1, 2, 3; the last given wins) and dest to the code, and returns the
// last given value (M when none).
void CNDRYS(const Word& code, Real mole, Real mass, Real vol, Int& counter, Word& dest, Int& basis, Real& value);

// Linear pressure profile from the start stage (option 1 drop per stage, 2 column drop).
void PRSLIN(Int n, IVec stages, Int nstg, RVec p, Real drop, Real dpcond, Int option, Int& start, Int fill);
// The stage pressure profile from the column input (given pressures, drops per stage or over the
// column, pressure sections); start is the first stage of the linear profile, 0 when none.
void stage_pressures(IVec intv, RVec realv, Int nstg, RVec p, Int& start);
// Option and parameters of the inside loop's simple K-value model.
void SKMOPT(Int profile, Int nc, Int k, Int unused, RVec realv, Real pdef, Real tdef, RMat x, RMat y, RVec xref,
            RVec yref, Int& veclen, Real& qn, Int algflag, Int nvary, IVec types, Int ialg, IVec active);
// Number of inside-loop unknowns into word 11 of UU_KDXRC1.
void ILVCNT(Int n, Int unused, IVec ldraw, IVec vdraw, IVec lbasis, IVec vbasis, Int nvary, IVec types,
            IVec active);

// Flow and composition set-up of a fresh start: pending mass and volume values of D, B, L1, VN
// and the side draws into moles by sharp cuts of the composite feed. Status -1 when a cut ran
// out of feed.
void INIPRO(Int& nc, Int& n, Int& bd, Int& bb, Int& bl, Int& bv, Real& dmol, Real& dmass, Real& dvol, Real& bmol,
            Real& bmass, Real& bvol, Real& l1mol, Real& l1mass, Real& l1vol, Real& vnmol, Real& vnmass, Real& vnvol,
            Int* lcode, Real* lrate, Real* lval, Int* vcode, Real* vrate, Real* vval, Real* feed, Int* idx,
            Word* unused, Real* pool, Real* keys, Int* cwork, Int* ldraw, Int* vdraw, Int* order, Int& ns,
            Int& status);
// The same from the profiles at hand when the column does not start fresh.
void INIBAS(Int& nc, Int& n, Int* idx, Real& rdv, Int* ldraw, Int* vdraw, Real* l, Real* v, Real* lval, Real* vval,
            Int* lcode, Int* vcode, Real* x, Real* y, Real* lrate, Real* vrate, Int& ns, Int& ld, Real* solids,
            Real* solidx);

// Validation of the design specifications and manipulated variables of a two-phase column: the
// contract's argument groups, in order. Status in word 7 of UU_KDXRC1.
struct Udl03dArgs {
  Int nstg = 0, ncc = 0, nfeed = 0, nheat = 0, nprod = 0, nvary = 0, nspec = 0;  // counts
  Int lintv = 0, lrealv = 0;
  IVec intv;
  RVec realv;
  Word* area1 = nullptr;  // the column arrays the manipulated-variable routines need, through the
  Word* area2 = nullptr;  // work records (integer and real work areas)
  const Real* feedflow = nullptr;  // flow of each inlet stream
  const Int* comps = nullptr;      // the column's component numbers (NCC)
  Real* varyvalue = nullptr;       // current value of each VARY
  // Per VARY: location, first and last stage, efficiency components (NCC x NVARY), step.
  Int* location = nullptr;
  Int* first = nullptr;
  Int* last = nullptr;
  Int* effcomps = nullptr;
  Real* step = nullptr;
  // Per design target: tolerance, basis, stage, components, streams, base, property descriptors; sdim and
  // kdim the stream and base dimensions S and K.
  Real* tolerance = nullptr;
  Int* basis = nullptr;
  Int* stage = nullptr;
  Int* speccomps = nullptr;
  Int* streams = nullptr;
  Int* base = nullptr;
  Int* props = nullptr;
  Int sdim = 0, kdim = 0;
  // The set-up's logicals: heat streams at the ends, heat-stream VARYs allowed there, overheads.
  bool top_heat = false, bottom_heat = false, top_vary = false, bottom_vary = false;
  bool liquid_overhead = false, vapour_overhead = false;
  Int nrefused = 0;              // INTV 1001: stages where a heat-stream VARY is refused
  const Int* refused = nullptr;  // INTV at word 988
  Real* efficiency = nullptr;  // stage by stage, NCC components each
};
void UDL03D(const Udl03dArgs& a);
// The same for a three-phase column (the overhead-product logicals are not read).
void UDL03V(const Udl03dArgs& a);

}  // namespace kdx

namespace kdx {
// Utility exchangers: six-word records from the utility table and the overrides, heat capacity
// and coolant flow in mole basis.
void COOLRF(const Int* utilities, IVec intv, RVec realv, Real* rplex, Int* iplex);
}  // namespace kdx
