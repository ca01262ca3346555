// The local (simple) models of the three-phase Newton column: the rigorous evaluation and fit of
// one item (RD3KPR) and the refit of every item between outside iterations (RD3VAR).
//
// The simple models, per item: ln Kb = A + B (1/T - 1/T*) for each phase pair, K_i = Kb alpha_i
// times the liquid's local activity coefficient (liquid-liquid: Kb alpha_i gamma1_i / gamma2_i);
// enthalpy departure per unit of the weighted mean factor, A + B (T - T*); the vapour volume
// R T / P + A + B (T - T*). At the fit point each reproduces the rigorous value and its slope.
#pragma once
#include "core/types.h"
#include "core/views.h"
#include "src/newton3p/phase.h"
#include "src/shared/column_state.h"

#include <vector>

namespace kdx::rd3 {

// RD3KPR's arguments, in their order (the solids group is not carried: the rows take the
// solids' enthalpy from the property monitor).
struct Kpr {
  Int n = 0;                      // 1
  IVec idx;                       // 7: component list
  Int water = 0;                  // 9: water's position in the list, 0 none
  Real tl = 0, tv = 0, p = 0;     // 10-12
  RVec x1, x2, xw, y;             // 13-16 (15 weights the liquid-liquid base K)
  RVec mw;                        // 18: per-component factor of the enthalpy-model mean
  IVec kop;                       // 20: the two option sets, 12 words
  Real tref = 0;                  // 24
  bool l1 = false, l2 = false, v = false, solids = false;  // 25-28
  bool slopes = false;            // 29: temperature slopes refitted
  bool reweight = false;          // 30: base-K weights recomputed
  bool fw = false;                // 31: free water (liquid-2 weight on water alone)
  bool wsol = false;              // 32
  Real bmax = -1000.0;            // 33: upper limit of the vapour-liquid slopes
  Int wopt = 0;                   // 34: 0 vapour, 1 liquid mole fraction, other y/(K + 1)
  Int hslope = 1;                 // 35: enthalpy slopes enabled when positive
  RVec alfa1, alfa2, alfal;       // 36-38
  RVec w1; Real *kb1 = nullptr, *a1 = nullptr, *b1 = nullptr;  // 39-42
  RVec w2; Real *kb2 = nullptr, *a2 = nullptr, *b2 = nullptr;  // 43-46
  RVec wl; Real *kbl = nullptr, *al = nullptr, *bl = nullptr;  // 47-50
  Real *hva = nullptr, *hvb = nullptr, *hv = nullptr;          // 51-53
  Real *h1a = nullptr, *h1b = nullptr, *h1 = nullptr;          // 54-56
  Real *h2a = nullptr, *h2b = nullptr, *h2 = nullptr;          // 57-59
  Real *vva = nullptr, *vvb = nullptr, *vv = nullptr;          // 63-65
  Real *vl1 = nullptr, *vl2 = nullptr;                         // 66, 67
  RVec k1, k2, kll;               // 68-70
  RVec phi1, phi2, phiv;          // 71-73
  RVec lng1, lng2;                // 74, 75: ln gamma of the liquids
  RVec dk1, dk2, dkll;            // 76-78
  RVec kllcof;                    // 82: the item's coefficient set
  Int kllcode = 0;                // 87: expression set (>= 1), rigorous (0, -1), user (-2)
  void* kllus[4] = {};            // 83-86: the user routine's integer and real counts and parameter lists
  bool mixh = true;               // 90: mixture enthalpies wanted
  bool vvol = false, lvol = false;            // 91, 92
  bool act1 = false, act2 = false;            // 93, 94
  bool want1 = false, want2 = false, wantl = false;  // 95-97
  Int item = 0;                   // 99
  bool split = false;             // the liquid-liquid slope weighted for the split (a return)
  Int status = 0;
  colstate::PropertyFault fault;  // where the property call behind the status failed
};
void RD3KPR(Kpr& a);
// The weights of a return's liquid-liquid slope: x1 x2 / z of the components with a positive K,
// summing to one; empty when the state has no split.
std::vector<Real> split_weights(const RVec& x1, const RVec& x2, const RVec& z, const RVec& k);

// RD3VAR's arrays: the phase test's (which it shares), then the models it fits, each per item
// (vectors) or NC x items (matrices), located as the work records say. A model array the column
// does not have is not fitted.
struct Var {
  Int* intv = nullptr;  // the block's input vectors (the user K routine's parameters)
  Real* realv = nullptr;
  Pha pha;                                   // 1-10, 12, 13, 16-26, 72, 73, 86, 87, 90-97, 101-105, 109, 110
  RVec wdep;                                 // 11: per-component factor of the enthalpy-model mean
  RVec tref;                                 // 15: reference temperatures T*
  RMat phv;                                  // 27: rigorous vapour fugacity coefficients
  RMat alfa1, alfa2, alfal;                  // 29-31
  RVec akb1, bkb1, skb1, akb2, bkb2, skb2, akbl, bkbl, skbl;  // 33-41: A, B, Kb of pairs 1, 2, L
  RMat kvl1, kvl2, kll;                      // 45-47: rigorous K-values
  RVec h1a, h1b, h1, h2a, h2b, h2, hva, hvb, hv;  // 49-57: enthalpy models and enthalpies
  RMat cgam1, dgam1, egam1, cgam2, dgam2, egam2;  // 61-66: local activity models
  RVec vva, vvb, vv, vl1, vl2;               // 67-71: volume models and volumes
  Int permission = 1;                        // 74
  IMat lnsrc;                                // 75: source of the current ln gamma
  IVec util;                                 // 76: utility index per item
  // 77-85, one entry per utility (six option words each): component, option sets, pressure,
  // inlet temperature, phase code (1 vapour), heat capacity, UA, flow, inlet enthalpy.
  IVec ucomp, uopt, uphase;
  RVec up, utin, ucp, uua, uflow, uhin;
  RMat wkb1, wkb2, wkbl;                     // 98-100: base-K weights
  // With vapour efficiencies (the vapour leaving a stage at a temperature of its own), per stage:
  RVec t2;                                   // 14: the vapour temperatures
  RMat phvv;                                 // 28: vapour fugacity coefficients at them
  RMat alfav;                                // 32: relative volatilities of the vapour pair there
  RVec akbv, bkbv, skbv;                     // 42-44: its A, B, Kb
  RMat kvlv;                                 // 48: its rigorous K-values
  bool fw = false;                           // free water (set by the call)
  std::vector<Int> kop = std::vector<Int>(12, 0);  // the current item's option sets
  Int status = 0;                            // 0, or what the refit cannot give (not built)
  Int fault_item = 0;                        // the item whose phase the property system refused
  colstate::PropertyFault fault;             // and where (its status 0 when none was)
};
// first: the start of a solution, the restart after phase changes, the equation-oriented pass.
void RD3VAR(Var& a, bool first);
// The arrays over the column the work records locate.
Var var_args(Int* intv, Real* realv);

}  // namespace kdx::rd3
