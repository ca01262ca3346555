// The component material-balance sub-solve of the three-phase Newton start (CB3SLV) and its
// system (CB3DIM ... CB3WRT behind the dispatcher CB3SET): one component at a time, its flows in
// the phases of every item from the component balances and the phase relations, the phase flows,
// K-values, efficiencies and connection fractions held fixed.
#pragma once
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx {

namespace kdxcmp {                        // KDXR_KDXCMP
constexpr int COMP = 1;                   // the current component
constexpr int IN1 = 2, IN2 = 3, INV = 4;  // it takes part in liquid 1, liquid 2, the vapour
constexpr int UOFF = 5, SOFF = 6;         // data-store offsets of U and S (efficiencies on)
}  // namespace kdxcmp

// The arrays and switches the system reads, per item (NIT) or per component and item (NC x NIT).
struct CmbSystem {
  Int nc = 0, nit = 0, nstg = 0;
  IVec pl1, pl2, pv;         // presence of liquid 1, liquid 2, vapour
  RVec L1, L2, L, V;         // phase flows (L the total liquid)
  RMat l1, l2, v;            // component flows (request 3 writes the current component's)
  RMat feed;                 // component feed totals
  RMat K1, K2, KLL, E1, E2;  // K-values (vapour/liquid 1, vapour/liquid 2, liquid 2/liquid 1), efficiencies
  IVec f1, f2, fll, eff;     // row flags: vapour-liquid 1, vapour-liquid 2, liquid-liquid; efficiency form
  IVec ip1, is1, ie1, ip2, is2, ie2, ipv, isv, iev;  // inflow indexes (start over NIT + 1, source, entry)
  RVec fr1, fr2, frv;                                // draw fractions of the entries
  IVec cls;                                          // component phase class (-1 liquid, 0 both, +1 vapour)
  Int nfeed = 0;                                     // vapour feeds: item, flow, vapour fraction, vapour composition
  IVec fitem;
  RVec fflow, fvf;
  RMat fy;                         // NC x feeds
  bool fw = false, effon = false;  // free water; stage efficiencies
  Int kw = 0, s1v = 0;             // the free-water component; stage-1 vapour switch (KDXR_RDREA6 word 3)
  RVec U, S;                       // vapour entering each item: total, of the current component
  Real rmiss = 1.0e35;
  // Set by request 0 for the current component.
  Int comp = 0;
  bool in1 = false, in2 = false, inv = false;
  std::vector<Int> first;  // F0(1..NIT+1): the first unknown of each item
  bool has1(Int m) const { return in1 && on(pl1, m); }
  bool has2(Int m) const { return in2 && on(pl2, m); }
  bool hasv(Int m) const { return inv && on(pv, m) && (m != 1 || s1v != 0); }
  static bool on(const IVec& f, Int m) { return m >= 1 && m <= f.size() && (f(m) & 1) != 0; }
  Int col1(Int m) const { return first[size_t(m)]; }
  Int col2(Int m) const { return first[size_t(m)] + (has1(m) ? 1 : 0); }
  Int colv(Int m) const { return col2(m) + (has2(m) ? 1 : 0); }
};

// The 22-argument request protocol, with the system's arrays gathered into one record (the
// data-store views the work records locate, or a test's own).
struct CmbRequest {
  Int nvar = 0, neqn = 0, nnz = 0;
  RVec x, upper, lower, step, f, jac;
  IVec irow, jcol;
  Int print = 0, printed = 0, iter = 0;
  Real value = 0.0;
};
// Requests: 0 CB3DIM, 1 CB3VTX, 2 CB3SPR, 3 CB3XTV, 4 CB3RES, 5 CB3JAC, 6 CB3WRT; status cleared and
// left 0 by every service.
void CB3SET(CmbSystem& s, CmbRequest& r, Int code, Int& status);
void CB3DIM(CmbSystem& s, Int& nvar, Int& neqn, Int& nnz);
void CB3VTX(const CmbSystem& s, RVec x, RVec upper, RVec lower, RVec step);
void CB3SPR(const CmbSystem& s, IVec irow, IVec jcol);
void CB3XTV(CmbSystem& s, RVec x);
void CB3RES(const CmbSystem& s, RVec f);
void CB3JAC(const CmbSystem& s, RVec jac);
void CB3WRT(Int print, Int printed, Int iter, Real value);

// The sub-solve over the system: component flows from the compositions, one solve per component
// of class 0, compositions back from the solved flows. x1, x2, xt, y: compositions (read and
// written); lt: total-liquid component flows (written); beta1, beta2: liquid-1 and liquid-2 shares
// of the total liquid. Status (UU_KDXRC1 word 7): -6 when a component's system is not square; a
// component whose solve does not converge keeps its last point and is reported (a warning).
void CB3SLV(CmbSystem& s, RMat lt, RMat x1, RMat x2, RMat xt, RMat y, RVec beta1, RVec beta2, IVec noin);

// The sparse solver's option records as both inner sub-solves set them before their solves;
// the energy balance asks for word 7 of ZMTH_SPOPT2, the material balance does not.
void sub_solve_options(bool word7);

}  // namespace kdx
