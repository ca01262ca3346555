// The three-phase Newton system: its request dispatcher, the services over the one layout walk
// (layout.h) and the solve.
//
// The dispatcher gathers, at each call, the column arrays the work records locate into the
// walk's Lists and hands the walk to the service of the request; the services therefore take the
// layout rather than the long argument lists the arrays would make, and every service sees the
// same arrays in the same way.
#pragma once
#include <string>

#include "core/types.h"
#include "core/views.h"
#include "src/newton3p/layout.h"

namespace kdx {

// The request dispatcher: P1..P29 as the solve and the equation-oriented service pass them
// (P26 the request, P27 the status). Requests: 0 dimensions, 1 names, 2 packing, 3 pattern,
// 4 unpacking, 5 residuals, 6 Jacobian, 7 row blocks, 9 phase test (status 8: the phases
// changed), 10 scale groups, 11 attributes of the unknowns; other codes return.
void RD3SET(Int* nvar, Real* x, Real* upper, Real* lower, Real* step, Word* varnames, Int* neqn, Real* f,
            Word* eqnnames, Int* nnz, Int* irow, Int* jcol, Int* order, Real* jac, void* p15, void* p16, void* p17,
            Int* intv, Real* realv, Int* iplex, Real* rplex, Word* kdxrc3, Int* it0, Int* it, Real* err, Int* request,
            Int* status, void* p28, void* p29);

namespace rd3 {

// Residuals and Jacobian: one more action on the walk. The residual services install theirs;
// until then requests 5 and 6 report that they are not built (a test may install a system
// whose answer it knows).
struct Equations {
  virtual ~Equations() = default;
  // f(1..NEQN) at x(1..NVAR); 0 or a negative status.
  virtual Int residuals(const Layout& lay, RVec x, RVec f) = 0;
  // values(1..NNZ) at x, entry k for the k-th pair of the pattern.
  virtual Int jacobian(const Layout& lay, RVec x, RVec values) = 0;
};
void install_equations(Equations* e);
Equations* installed_equations();

// The column state behind the unknowns: packing reads each unknown's value, bounds and step
// scale; unpacking writes the value back. The state service of the column installs its own;
// a test may install a small one.
struct Values {
  virtual ~Values() = default;
  virtual void get(const Item& it, Real& x, Real& upper, Real& lower, Real& step) const = 0;
  virtual void set(const Item& it, Real x) = 0;
  // Hooks around the walk (nothing by default). Packing: begin_pack() before the first get();
  // clip() when every packed value is to be brought into its bounds. Unpacking: begin_unpack(x)
  // before the first set() (x may be rewritten where the state floors a value), item(j) where the
  // walk starts item j (NITEM + 1 after the last), end_unpack() after the last set(), giving the
  // request's status (0, or 3 when a flow transform no longer suits the column). unbuilt() names
  // a group of unknowns the state cannot stand for, which fails the request as not built.
  virtual void begin_pack() {}
  virtual bool clip() const { return false; }
  virtual void begin_unpack(RVec /*x*/) {}
  virtual void item(Int /*j*/) {}
  virtual Int end_unpack() { return 0; }
  virtual const char* unbuilt() const { return nullptr; }
  // The hold-up unknowns after the walk's last group (n of them; k the position before them,
  // advanced past them): packed with their bounds and scales, or taken back.
  virtual void pack_holdups(Int /*n*/, Int& /*k*/, RVec /*x*/, RVec /*upper*/, RVec /*lower*/, RVec /*step*/) {}
  virtual void unpack_holdups(Int /*n*/, Int& /*k*/, RVec /*x*/) {}
};
void install_values(Values* v);
Values* installed_values();

// Request 0: counts, positions and the optional-variable flags. Writes KDXR_RDEXT1 words 3 to 6
// and 10, KDXR_RDEXT2, KDXR_RDPVAR, KDXR_RDREA8 word 5, KDXR_RDREA9 word 31, start() and NTAIL()
// (when given). Status 0, or kNotBuilt when a row's entries are not built yet (NNZ would be short).
Int RD3DIM(const Layout& lay, Int& nvar, Int& neqn, Int& nnz, IVec start, IVec ntail, IVec pafirst = IVec(),
           IVec decfirst = IVec());
// Request 1: variable and equation names (8 words each); status 1 when the counts differ from
// NVAR / NEQN of request 0 or two names coincide (reported). Nothing is written past the lists.
void RD3NAM(const Layout& lay, Word* varnames, Word* eqnnames, Int nvar, Int neqn, Int& status);
// Request 3: the pattern, row and column of every structural nonzero in the walk's order;
// status 1 when the counts differ from request 0's (reported), kNotBuilt for rows not built.
void RD3SPR(const Layout& lay, IVec irow, IVec jcol, Int nnz, Int neqn, Int& status);
// Request 7: u(k) = k, negative at the last row of every item and at NEQN.
void RD3ORD(const Layout& lay, IVec u);
// Request 10: the solver's groups: row and unknown group codes, tables A to D, KDXR_RDSGRP.
void RD3SCL(const Layout& lay, IVec rowcode, IVec varcode, IVec a, IVec b, IVec c, RVec d);
// Requests 2 and 4: the unknowns from and back into the column state, in the walk's order;
// status 1 when the walk's count differs from NVAR (reported; nothing past NVAR is touched), 3
// from unpacking when a flow transform no longer suits the column, the not-built status when the
// state cannot stand for a group of the walk.
void RD3VTX(const Layout& lay, Values& v, RVec x, RVec upper, RVec lower, RVec step, Int nvar, Int& status);
void RD3XTV(const Layout& lay, Values& v, RVec x, Int nvar, Int& status);
// Request 11: kind (0 computed, 1 input, 2 free, 3 given), physical type and scale of every
// unknown (NVAR entries each); sets the reference reflux and boilup ratios while missing.
struct State;
struct Settings;
void RD3VCL(const Layout& lay, const State& st, const Settings& se, IVec kind, IVec type, RVec scale, Int nvar);

// The Newton solve of the system through the dispatcher and the sparse nonlinear solver.
// status: 0 when the error measure met the tolerance; otherwise the solver's ending (negative)
// or a service's status, with a message (none for the phase test's 8, a new phase pattern).
struct SolveResult {
  Int status = 0, iterations = 0;
  Int exit = 0;      // exit state: 1 a service asked for a repeat (a new phase pattern in Newton
                     // mode, a flow transform to change); 2 diverged, 3 held on bounds (repeat)
  Int ending = 1;    // the solver's last request R (0, -1 normal ends; -2 and below failures)
  Int service = 0;   // the services' status S that ended the loop
  bool restored = false;  // the failed inside-loop solve was put back to its start
  Real error = 0.0;
  std::vector<Real> norms;   // residual norm at each Jacobian evaluation
};
// The solver's controls of one call: iteration limit K, trial points B, bound count A, mode M
// and flag Z (the solver's 37th to 39th, 42nd and 45th arguments), the phase-test interval T and
// ratio threshold, Newton mode (else the inside loop of an outside-loop algorithm), the
// configuration in which a failed inside-loop solve is put back, and whether the solve runs over
// the column (phase tests, counts kept in the records).
struct Control {
  Int K = 50, B = 5, A = 5, M = 5, Z = 0;
  Int interval = 5;
  Real theta = 0.005;
  bool newton = true, restore = false, column = false;
};
// Over the installed state and equations (tests): K = maxit, the other controls as Control has them.
SolveResult RD3SLV(const Layout& lay, Int maxit, Real tol);
// Over the column state the work records and input vectors locate, unless a state and equations
// are installed, with the controls solve_entry chooses. Leaves KDXR_RDREA6 word 6 (exit state),
// KDXR_KDXAIL word 1 (failure flag), UU_KDXRC1 words 7 (kCmbalFailed on a structural failure) and
// 13
// (iterations), KDXR_RDREA7 word 5 (error), PXDN_RDR3X4 words 2 and 3; a converged solve also
// its draw fractions in the block's retained areas (VT_VTIDX1 words 65 to 67).
SolveResult RD3SLV(const Layout& lay, Real tol, Int* intv, Int lintv, Real* realv);

// The set-up words of a solve over the column (intv: the block integer vector, for the active
// manipulated variables and the solver mode of word 932): KDXR_RDREA3 words 1, 2, 6 cleared after
// a changed phase pattern; UU_KDXRC1 word 13 zeroed and KDXR_RDR3X5 word 2 set to T for a fresh
// solve (exit state 0), kept for a repeat; TPSR_RDR3X1 word 5 := T; the exit state and
// PXDN_RDR3X4 word 2 cleared; PXDN_RDR3X4 word 3 (phase test) off only when the solve is to
// restore its start. Returns the controls of the call.
Control solve_entry(const Int* intv);
// After a solve over the column: counts the consecutive solves ending -5 (numerically singular
// Jacobian) in KDXR_RDREA6 word 12; the fourth sets the block status kCmbalFailed with its
// message.
void singular_exits(Int ending);
// A solve that ran out of room for its factors (the solver's ending -6) fails the block with
// kCmbalFailed and says how to give it more (the storage factor, word 3 of ZMTH_SPOPT1); other endings pass.
void storage_exit(Int ending);
// The words a solve over the column leaves for the driver: KDXR_RDREA6 words 6 (exit state) and
// 8; KDXR_KDXAIL word 1, the failure flag, 0 only for a solve of status 0 that met tol; UU_KDXRC1
// word 7 for a structural failure or a failure of the set-up; the singular count and storage
// message; the phase-test and rebuild words of the next call; DU_RDREA4 word 4 := scale.
void column_exit(const SolveResult& r, Real tol, Real scale);

// The equation-oriented service: sizes the system, lays out its work words (KDXR_RDSOLV), seeds
// the state the rows derive from and serves the requests UU_STEXTR flags, through RD3SET; the
// results request tests the liquids' stability, repairs the state handed back and computes the
// reversible sump flow. p77, p78 go on to the dispatcher unchanged. Status in UU_KDXRC1 word 7.
void RD3SLN(Int* intv, Real* realv, Int* p77, Int* p78);

// The column arrays of the work records, gathered for the walk (the dispatcher's view).
Lists gather(const Shape& sh, Int* intv, Real* realv);

// ln K of the column's equilibrium reactions at its item temperatures into their work array
// (KDXR_RDREAC word 28) and the scale of the equilibrium rows, DU_RDREA4 word 2: the largest
// |ln K|, at least 1. Status 0.
Int chemistry_scale(Int* intv, Real* realv);

}  // namespace rd3
}  // namespace kdx
