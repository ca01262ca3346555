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
// when the liquid-liquid K-values are to come from a user routine and none is linked (kBadUserKll
// when the routine gave no K-values). The caller
// turns a non-zero status into a failed request.
#pragma once
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "src/shared/column_state.h"

namespace kdx::rd3 {

constexpr Int kNoUserKll = -901;   // KLLOPT -2 with no user liquid-liquid K routine linked
constexpr Int kBadUserKll = -902;  // the user routine left a K-value that is not a positive number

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
  void* kllus[4] = {};  // the user routine's integer and real counts and lists (it takes count, list, count, list)
  Int kllopt = 0;
  bool lprl1 = false, lprl2 = false, lprv = false;
  RVec cpwork;  // N (N + 2)
  Int mode = 1;
  Real eps = 0;
  Int kform = 1;
  Int status = 0;
  colstate::PropertyFault fault;  // where a failing property call of the status was made
};

void RD3KVL(Kvl& a);

// The rigorous path of RD3KVL: values, then derivatives (kvlrig.cpp).
namespace kvl {
struct Switches {
  bool needl1 = false, needl2 = false, needv = false, lfwstg = false, lwmon = false;
  Int tab24 = 0;  // offset of the activity table, taken at entry
};
void rigorous_values(Kvl& a, const Switches& s);
void rigorous_derivatives(Kvl& a, const Switches& s);
}  // namespace kvl

}  // namespace kdx::rd3

namespace kdx::rd3 {

// RD3ENT: molar enthalpies of an item's liquid 1, liquid 2, vapour and solids, their component
// enthalpies (the derivative of the phase's total enthalpy with respect to a component's flow),
// and their temperature and pressure derivatives. Derivatives of a phase come from the property
// sets or by forward differences; the solids by differences. Arguments in contract order.
struct Ent {
  Int item = 0, n = 0, nsolid = 0, nsgrp = 0;
  IVec nsub, istype;  // per solid group: sub-components; enthalpy form 1, 2, other
  RVec sattr;
  bool lrig = false, lprl1 = false, lprl2 = false, lprv = false, lprs = false, lsop1 = false;
  Real t = 0, tv = 0, tref = 0, p = 0;
  RVec x1, x2, y, xs, fl1, fl2, fv, fs;
  Real sl1 = 0, sl2 = 0, sv = 0;
  RVec ss;   // per solid group, then the total solids flow
  IVec idx;  // N column components, then the solid sub-components
  IVec kop;  // 12 words
  Real hl1 = 0, hl2 = 0;
  RVec hl1n, hl2n;
  Real dhl1t = 0, dhl2t = 0, dhl1p = 0, dhl2p = 0;
  Real hv = 0;
  RVec hvn;
  Real dhvt = 0, dhvp = 0;
  Real hs = 0;
  RVec hsn;
  Real dhst = 0, dhsp = 0;
  Real al1 = 0, bl1 = 0, al2 = 0, bl2 = 0, av = 0, bv = 0, as = 0, bs = 0;
  RVec wdep;
  RVec cpwork;  // N + 2
  IVec kph;
  Int mode = 1;
  Real eps = 0;
  Int nstg = 0;  // the stage count (word 2 of TPSR_RD3X1): items beyond it have no vapour temperature
  Int status = 0;
  colstate::PropertyFault fault;  // where a failing fluid-phase call of the status was made
};
void RD3ENT(Ent& a);

// RD3VOL: molar volumes of an item's liquid 1, liquid 2 and vapour, their component volumes and
// their temperature and pressure derivatives. Arguments in contract order.
struct Vol {
  Int item = 0, n = 0;
  bool lrig = false;
  Real t = 0, tv = 0, tref = 0, p = 0;
  RVec x1, x2, y, fl1, fl2, fv;
  Real sl1 = 0, sl2 = 0, sv = 0;
  IVec idx, kop;
  bool lvol1 = false;
  Real vl1 = 0;
  RVec vl1n;
  Real dvl1t = 0, dvl1p = 0;
  bool lvol2 = false;
  Real vl2 = 0;
  RVec vl2n;
  Real dvl2t = 0, dvl2p = 0;
  bool lvolv = false;
  Real vv = 0;
  RVec vvn;
  Real dvvt = 0, dvvp = 0;
  Real vl1s = 0, vl2s = 0, avv = 0, bvv = 0;
  RVec cpwork;
  IVec kph;
  Int mode = 1;
  Real eps = 0;
  Int status = 0;
};
void RD3VOL(Vol& a);

// Property sets of one phase ('L' or 'V') at (t, p, x): the named properties' values in cpwork,
// each block's first position in offs; the monitor's status.
Int property_sets(const std::vector<const char*>& names, char phase, Real t, Real p, const Real* x, Int n,
                  const Int* idx, const Int* opt, RVec cpwork, Int length, Int* offs);
// Component values (the molar value plus its .DN block) and the temperature and pressure slopes of
// a molar property (base "HMX" or "VMX") of one phase; water: the free-water liquid as pure water
// (option set fwopt), whose water entry is the molar value. The slopes' status.
Int molar_slopes(const char* base, char phase, bool water, Real t, Real p, const Real* x, Int n, const Int* idx,
                 const Int* opt, const Int* fwopt, Real value, RVec comp, Real& dt, Real& dp, RVec cpwork);

}  // namespace kdx::rd3

namespace kdx::rd3 {

// Storage for every array of one RD3KVL call, N components; bind() hands a Kvl its views (the
// item state and scalars as the caller set them in the Kvl it passes).
struct KvlArrays {
  explicit KvlArrays(Int n);
  Kvl bind(Kvl a);
  Int n;
  std::vector<Real> xk1, xk2, xk3, gam1, gam2, phi1, phi2, phiv, work, cpwork;
  std::vector<Real> dk1n1, dk1nv, dk2n2, dk2nv, dk3n1, dk3n2, dgam1n, dgam2n, dphi1n, dphi2n, dphivn;  // N x N
  std::vector<Real> dk1l1, dk1t, dk1p, dk2l2, dk2t, dk2p, dk3l1, dk3l2, dk3t, dk3p;
  std::vector<Real> dgam1l, dgam1t, dgam1p, dgam2l, dgam2t, dgam2p, dphi1t, dphi1p, dphi2t, dphi2p, dphivt, dphivp;
};

}  // namespace kdx::rd3
