// The NQ input and result lists of a block: sections of INTV and REALV located by the words of
// KDXR_RDNQCR, read through bounds-checked views. A list whose position does not leave room for
// all its entries comes back empty, so that a wrong word number fails instead of writing into a
// neighbouring section.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx::nq {

// Objective codes of a curve.
enum Objective : Int { QR_QC = 1, QC = 2, QR = 3, MOLE_RR = 4, MASS_RR = 5, STDV_RR = 6 };
// The objective's name in the result tables; blank for a code outside 1..6.
const char* objective_name(Int code);

// Fixed INTV and REALV words of the NQ input around the lists.
constexpr int kPointsInUse = 1561;   // INTV: slots in use, also the slot of the point being computed
constexpr int kDirections = 1545;    // INTV: position of the per-curve direction list
constexpr int kMostPoints = 936;     // INTV: points kept per curve, missing for no limit
constexpr int kSearchMode = 937;     // INTV: feed-search mode code 1, 2 or 3
constexpr int kRunTolerance = 138;   // REALV: convergence tolerance of the NQ runs
constexpr int kStopTolerance = 139;  // REALV: tolerance of the stop rule

struct Lists {
  IVec intv;
  RVec realv;
  Int nc = 0;  // curves
  Int np = 0;  // point slots
  Int ns = 0;  // stage dimension of the per-point profiles
  Int nk = 0;  // component dimension of the per-point compositions

  Int q(int k) const;
  IVec il(int k, Int n) const;
  RVec rl(int k, Int n) const;
  // Per-curve lists (NC entries) and per-point lists (NP entries).
  IVec ci(int k) const { return il(k, nc); }
  RVec cr(int k) const { return rl(k, nc); }
  IVec pi(int k) const { return il(k, np); }
  RVec pr(int k) const { return rl(k, np); }
  // Per-point stage profiles, element (stage, slot).
  RMat stage(int k) const;
  // Per-point item tables (items x NP), element (item, slot).
  IMat items(int k, Int nitems) const;
  // Per-curve option tables (NC x items), element (curve, item).
  IMat options(int k, Int nitems) const;
  // Per-point compositions, element (component, stage, slot).
  Real& comp(int k, Int i, Int s, Int p) const;
  bool has_comp(int k) const { return rl(k, nk * ns * np).size() > 0; }
  // Points of curve c (list 3), the slot of its first point, the stages of the point in slot g
  // (list 22, no more than the profiles hold) and the slot of its optimum (list 19, 0 for none).
  Int points(Int c) const { return ci(3)(c); }
  Int first_slot(Int c) const;
  Int stages_at(Int g) const;
  Int optimum(Int c) const { return ci(19)(c); }
};

Lists lists(Int* intv, Int lintv, Real* realv, Int lrealv);

// The value the worst-point search and the tables give a stored point of a curve with this
// objective code and reboiler-duty weight; the missing marker for a duty objective of a point
// without duties.
Real point_objective(Int code, Real weight, Real qc, Real qr, Real mole_rr, Real mass_rr, Real stdv_rr);

}  // namespace kdx::nq
