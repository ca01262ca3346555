// Phase properties of one item of the three-phase Newton system: the K-value routine RD3KVL
// (vapour / liquid 1, vapour / liquid 2, liquid 2 / liquid 1, with the liquid activity and the
// fugacity coefficients behind them), the enthalpy routine RD3ENT and the volume routine RD3VOL,
// each with its derivatives with respect to the phases' component flows, total flows,
// temperature and pressure.
//
// The routines take one argument record each, the named arguments of their contracts in their
// order. An output view left empty is the dummy area: the routine writes into it only where its
// contract writes that output, so a wrong write fails the bounds check instead of landing in a
// neighbour's array. Inputs are never changed: a perturbation works on the routine's own copy of
// flows and fractions, so a phase with a zero total leaves the caller's fractions as they were.
//
// Matrices are N x N by columns: entry (i, k) the derivative of entry i with respect to the flow of
// component k of the phase the matrix names.
//
// Mode word: 1 values, 2 derivatives at the point of the values the arrays hold, 3 both; 0 or
// less returns after the entry checks.
//
// status (out): 0, or the negative status of the first property call that failed, or kNoUserKll
// when the liquid-liquid K-values are to come from a user routine and none is linked. The caller
// turns a non-zero status into a failed request.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx::rd3 {

constexpr Int kNoUserKll = -901;  // KLLOPT -2 with no user liquid-liquid K routine linked

struct Kvl {
  // Item state (1-20).
  Int item = 0, n = 0;
  bool lrig = false;
  Real t = 0, tref = 0, p = 0;
  RVec x1, x2, y, fl1, fl2, fv;
  Real sl1 = 0, sl2 = 0, sv = 0, flowl1 = 0, flowl2 = 0, flowv = 0;
  IVec idx;
  IVec kop;  // 12 words: the first option set (vapour and liquid 1), then the second (liquid 2)
  // Pair 1 (21-27), pair 2 (28-34), pair 3 (35-42).
  bool lk1 = false;
  RVec xk1;
  RMat dk1n1;
  RVec dk1l1;
  RMat dk1nv;
  RVec dk1t, dk1p;
  bool lk2 = false;
  RVec xk2;
  RMat dk2n2;
  RVec dk2l2;
  RMat dk2nv;
  RVec dk2t, dk2p;
  bool lk3 = false;
  RVec xk3;
  RMat dk3n1;
  RVec dk3l1;
  RMat dk3n2;
  RVec dk3l2, dk3t, dk3p;
  IVec kind;  // 43: 1 or 2, ln gamma from property data item 29 or 280
  // Activity coefficients (44-55), fugacity coefficients (56-67).
  bool lgam1 = false;
  RVec gam1;
  RMat dgam1n;
  RVec dgam1l, dgam1t, dgam1p;
  bool lgam2 = false;
  RVec gam2;
  RMat dgam2n;
  RVec dgam2l, dgam2t, dgam2p;
  RVec phi1;
  RMat dphi1n;
  RVec dphi1t, dphi1p;
  RVec phi2;
  RMat dphi2n;
  RVec dphi2t, dphi2p;
  RVec phiv;
  RMat dphivn;
  RVec dphivt, dphivp;
  // Local models of the simple path (68-85).
  RVec alfa1, alfa2, alfa3, gle1, glc1, gld1, gle2, glc2, gld2;
  Real akb1 = 0, bkb1 = 0, skb1 = 0, akb2 = 0, bkb2 = 0, skb2 = 0, akb3 = 0, bkb3 = 0, skb3 = 0;
  // 86-100.
  RVec work;  // 2N
  IVec kph;
  RVec kllcof;
  Int kllus[4] = {};
  Int kllopt = 0;
  bool lprl1 = false, lprl2 = false, lprv = false;
  RVec cpwork;  // N (N + 2)
  Int mode = 1;
  Real eps = 0;
  Int kform = 1;
  Int status = 0;
};

void RD3KVL(Kvl& a);

// The rigorous path of RD3KVL: values, then derivatives (kvlrig.cpp).
namespace kvl {
struct Switches {
  bool needl1 = false, needl2 = false, needv = false, lfwstg = false, lwmon = false;
};
void rigorous_values(Kvl& a, const Switches& s);
void rigorous_derivatives(Kvl& a, const Switches& s);
}  // namespace kvl

}  // namespace kdx::rd3
