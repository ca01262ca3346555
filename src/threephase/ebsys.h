// The energy-balance sub-solve of the three-phase Newton start (EB3SLV) and its system (EB3DIM ...
// EB3NAM behind the dispatcher EB3SET): with the temperatures, compositions and enthalpies of
// every item held, the phase flows of every item (stage, decanter, pumparound) and the split
// fraction of every draw from the total material and energy balances, the liquid-liquid split,
// the product, draw, column and pumparound specifications.
//
// Unknowns, item by item: the flows of the present phases (L1, L2, V), then the fractions of the
// item's liquid-1, liquid-2 and vapour draw lists; after the items the net sump flow of a divided
// sump. Every service walks one description of the rows (eb3_walk), so counts, names, pattern,
// residuals and Jacobian agree row by row and entry by entry.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx {

// The arrays the system reads and writes, in the order the sub-solve takes them. Per item (NIT)
// unless said otherwise; NC x NIT for compositions and component flows. The counts come from the
// records at the dimension request (TPSR_RD3X1 words 1, 2, 5, 6; TPSR_RDR3X1 word 2); the column
// words (specifications, reflux and bottom items, condenser kind, switches) are read from their
// records by the services.
struct EbSystem {
  // Connections into each item, per phase: starts over NIT + 1, source item, the source's draw
  // entry.
  IVec ip1, is1, ie1, ip2, is2, ie2, ipv, isv, iev;
  // Draw lists, per phase: starts over NIT + 1, destination item, split fraction, given value
  // (|g| < RMISS given). The first entry of an item's list is its product draw of that phase.
  IVec dp1, dd1;
  RVec fr1, g1;
  IVec dp2, dd2;
  RVec fr2, g2;
  IVec dpv, ddv;
  RVec frv, gv;
  // Column state: temperatures; compositions of liquid 1, liquid 2, the liquid, the vapour.
  RVec T;
  RMat x1, x2, xt, y;
  // Component flows (written by the final pass): liquid 1, liquid 2, liquid, vapour.
  RMat l1, l2, lt, v;
  // Phase flows (liquid 1, liquid 2, total liquid, vapour); liquid-1 and liquid-2 shares of the
  // liquid (the packing splits L by them); beta, the liquid-1 share the liquid-liquid row holds,
  // (1 - beta) L1 = beta L2.
  RVec L1, L2, L, V, f1, f2, beta;
  // Molar enthalpies of liquid 1, liquid 2, vapour; feed totals and feed enthalpy flows; duties.
  RVec h1, h2, hv, feed, hfeed, q;
  // Presence of liquid 1, liquid 2, vapour; the energy-balance code.
  IVec pl1, pl2, pv, ebf;
  // Product codes (< 0 none, 0 a zero draw, > 0 a rate specification), bases (0 mole, 1 mass, 2
  // standard volume, other mole) and specified rates: liquid 1, liquid 2, total liquid, vapour.
  IVec c1, c2, cl, cv, b1, b2, bl, bv;
  RVec p1, p2, pl, pvv;
  // Product flows (written by the final pass): liquid 1, liquid 2, total liquid, vapour.
  RVec p1f, p2f, plf, pvf;
  // Salts: carried by the item; travel with liquid 1 (else liquid 2); a draw of the carrying
  // liquid takes them in proportion to its fraction (else all of them). Total salt flow, salt
  // enthalpy, salt component flows (NSOLID x NIT), the component list (NC + NSOLID entries).
  IVec salt, saltl1, saltprop;
  RVec sflow, hs;
  RMat sflows;
  IVec comps;
  // Pumparounds (NPA): kind, active word, integer table (rows of TPSR_RDR3X1 word 4 words: drawn
  // phase, flow basis, flow specified, three further specifications), real table (rows of
  // TPSR_RDR3X1 word 3 words: flow value, -, vapour fraction).
  IVec pakind, paact;
  IMat patab;
  RMat pareal;
  // Salt bookkeeping: composition of the item's salts (NSOLID x NIT), the flows of the solid
  // groups (KDXR_RDNSLD word 4 rows x NIT, the last row all salts), the group sizes; empty: the
  // salt flows are taken as given.
  RMat scomp, gflow;
  IVec gsize;
  // Coolants per stage (code, 0 none), their inlet temperature, UA, heat capacity and flow; for a
  // coolant of positive code its heat capacity comes from DU_KOLCPA when its component, option
  // record (6 words a coolant), pressure and phase are given.
  IVec cool;
  RVec ctin, cua, ccp, cflow;
  IVec ccomp, copt, cphase;
  RVec cpres;
  // Two-liquid switch per stage and liquid-2 key flag per component: where and how a liquid
  // flagged absent is seeded to reappear (the equation-oriented pass's call).
  IVec ll, key2;
  // The property service of one item (enthalpies of its phases at its state); empty: the
  // enthalpies are taken as given.
  std::function<void(Int m)> properties;

  // Counts, set by the dimension request.
  Int nc = 0, nstg = 0, nsd = 0, nit = 0, npa = 0;
  // W(1..NIT+1): the first unknown of each item, set by the dimension request.
  std::vector<Int> w;
};

// The 22-argument request protocol with the system's arrays gathered into one record.
struct EbRequest {
  Int nvar = 0, neqn = 0, nnz = 0;
  RVec x, upper, lower, step, f, jac;
  IVec irow, jcol, order;
  Int print = 0, printed = 0, iter = 0;
  Real value = 0.0;
};

// Requests: 0 EB3DIM, 1 EB3VTX, 2 EB3SPR, 3 EB3XTV, 4 EB3RES, 5 EB3JAC, 6 EB3ORD, 7 EB3WRT, 8 EB3NAM;
// the status is cleared and left 0 by every service.
void EB3SET(EbSystem& s, EbRequest& r, Int code, Int& status);
// Dimensions; a divided sump whose halves do not both draw to each other returns the set-up's
// failure (1-4) and leaves the sump flow out.
Int EB3DIM(EbSystem& s, Int& nvar, Int& neqn, Int& nnz);
void EB3ORD(const EbSystem& s, Int neqn, IVec order);
void EB3VTX(EbSystem& s, RVec x, RVec upper, RVec lower, RVec step);
void EB3XTV(EbSystem& s, RVec x);
void EB3SPR(const EbSystem& s, IVec irow, IVec jcol);
void EB3RES(const EbSystem& s, RVec f);
void EB3JAC(const EbSystem& s, RVec jac);
// Writes the names to the history file; false (and the mismatch message) when its counts differ
// from the dimensions'.
bool EB3NAM(const EbSystem& s, Int nvar, Int neqn);
void EB3WRT(const EbSystem& s, Int print, Int printed, Int iter, Real value);

// The flows and fractions of x into the state as they stand, without the closure of the draw
// lists (EB3XTV adds it); the net sump flow into its record.
void eb3_store(EbSystem& s, RVec x);
// The first fraction of item m's list of a phase (1 liquid 1, 2 liquid 2, 3 vapour) when the
// column fixes it: 0 for a null product, 1/(R + 1) for a reflux split set by the reflux ratio;
// RMISS when it is free. start: the sub-solve's starting values.
Real eb3_first_fraction(const EbSystem& s, Int m, int phase, bool start);

// The names of the unknowns and of the rows, in order.
std::vector<std::string> eb3_variable_names(const EbSystem& s);
std::vector<std::string> eb3_equation_names(const EbSystem& s);
// A name: token, then _i1 when i1 > 0, then _i2 when i2 > 0.
std::string eb3_name(const char* token, Int i1, Int i2);

// The outcome of a sub-solve.
struct EbOutcome {
  Int status = 0;  // 0 solved to the tolerance; -6 not square; 1 the solver stopped short
  Int code = 0;    // the solver's last request word (0 converged, < 0 why it stopped)
  Real error = 0.0;
  Int iterations = 0;
  Int nvar = 0, neqn = 0;
};

// The sub-solve. keep: the equation-oriented pass's call (profiles saved and restored, column
// specifications left out). UU_KDXRC1 word 7 = -6 when the system is not square; a solve that
// stops short of the tolerance keeps its last point, is reported (warning EB3SLV 1) and comes
// back with status 1: the caller decides whether the start can go on.
EbOutcome EB3SLV(EbSystem& s, bool keep);

}  // namespace kdx
