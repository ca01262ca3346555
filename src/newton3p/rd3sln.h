// The equation-oriented service of the three-phase Newton system (RD3SLN): the column arrays of
// one call and the steps a test reaches alone. The service itself is declared in newton3p.h.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx::rd3 {

// The column arrays of one call (the service's argument list, located as the records say).
struct SlnArrays {
  Int nc = 0, nstg = 0, nd = 0, ni = 0, nctot = 0, ns = 0, np = 0, nf = 0, r8 = 0, r17 = 0;
  RVec stoich;                          // 1: NC x R8
  RVec inflow;                          // 3: total inflow per item
  RMat feedcols;                        // 4: one NCTOT column per item with a feed
  RMat compin;                          // 5: NCTOT x NI
  RVec coltot;                          // 6: NCTOT
  IVec nofeed;                          // 7
  RVec u1, u2, u, w;                    // 8-11: first-outlet flows
  IVec dp1, dd1, dp2, dd2, dpv, ddv;    // 12, 13, 15, 16, 18, 19
  RVec f1, f2, fv;                      // 14, 17, 20
  RVec L1, L2, L, V;                    // 21, 23, 25, 27
  RVec n1, n2, nl, nv;                  // 22, 24, 26, 28: second-outlet flows
  RVec samt;                            // 29: NP + 1 per item
  RMat l1, l2, lt, v;                   // 30-33
  RMat sflow;                           // 34: NS x NI
  RMat x1, x2, x, y;                    // 35-38
  RMat scomp;                           // 39: NS x NI
  RVec rq;                              // 40: R17
  RMat rterm;                           // 41: NCTOT x NI
  RVec split;                           // 42: NC x 2 R8
  RVec b1, b2;                          // 44, 45
  IVec pl1, pl2, pv, ps;                // 46-49
  IVec sw1, sw2, swl, efs;              // 50-53
  IVec scount;                          // 54: NP
  RVec T, P;                            // 68, 69
  IVec idx, kops;                       // 70, 71
  IVec l2comps;                         // 72
  Int* intv = nullptr;
  Real* realv = nullptr;
};

// The arrays as the work records and input vectors locate them.
SlnArrays sln_arrays(Int* intv, Real* realv);
// A free-water column's liquid-1 efficiencies copied to the free water's, NC x NI of the column
// (the Newton solve's set-up and the equation-oriented service both start from it).
void copy_free_water_efficiencies(Int nc, Int ni);
// Each stoichiometric coefficient nu split into A, B of at least 1 with B - A = nu (|nu| below the
// floor: both 0).
void split_stoichiometry(const SlnArrays& a);
// Vapour of item 1 at least its floor, the liquid floors and shares, the component flows and
// solids from the profiles, the feed factors 1.
void seed_state(SlnArrays& a);
// The repair of a state the engine handed back (messages 2 to 10 under RD3SLN; status
// kEquationOrientedErrors at level 1, kEquationOrientedWarnings at level 3 while 0): out-of-range shares, negative temperatures, pressures,
// fractions and flows; outlet and component flows and the inflows again.
void repair_state(SlnArrays& a);

}  // namespace kdx::rd3
