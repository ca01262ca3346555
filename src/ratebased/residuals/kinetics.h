// The rate-controlled reactions of one rate-based position at a given state: the initialisation,
// the residuals and the analytic Jacobian take their rates from this one call of VTRXRT, so the
// three cannot read the reaction data differently.
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx::vt {

// The state the rates are taken at: the phases' temperatures, flows, mole fractions (NC each,
// column order) and hold-ups, the pressure, and the position's property options.
struct KineticState {
  Int j = 0, stage = 0;
  Real tl = 0, tv = 0, p = 0, lflow = 0, vflow = 0, hl = 0, hv = 0;
  const Real* x = nullptr;
  const Real* y = nullptr;
  Int* kopset = nullptr;
  bool pdir = false;  // the pressure is an unknown: its derivative column is wanted
};

// The basis the correlations give a hold-up in (2 mass, 3 moles, else volume) for the kind of
// hold-up the reactions of a position were given (1 volume, also a hold-up from the section's
// geometry; 2 mass; 3 moles or a residence time, flow times time): a correlated hold-up then
// multiplies the rate constants as the given one would.
inline Int holdup_basis(Int kind) { return kind == 2 ? 2 : kind == 3 ? 3 : 1; }

// Rates of the position's NR kinetic reactions (the NV vapour ones first), the vapour and liquid
// generation they give each component, and with derivatives D(r, c) over columns 1..NC the mole
// fractions of the reaction's phase, NC + 1 its temperature, NC + 2 the pressure, NC + 3 its
// hold-up.
struct KineticRates {
  Int nr = 0, nv = 0, nc = 0;
  bool located = true;  // false: the reaction data arrays are not set up (nothing evaluated)
  std::vector<Real> r, gv, gl, dm;
  Real d(Int rx, Int col) const { return dm[size_t((col - 1) * nr + rx - 1)]; }
};

// The kinetic reactions of reaction-set rows kn0 .. kn0 + nv + nl - 1 at state s, over the
// block's integer and real work areas; with deriv the derivatives too. The user-kinetics
// parameter block is not read (a named user routine gets none). No status of its own: VTRXRT's
// user path reports a routine the engine lacks.
KineticRates position_kinetics(const Int* iwork, Real* rwork, const Int* comps, Int nc, Int kn0, Int nv, Int nl,
                               const KineticState& s, bool deriv);

// ln K of position j's equilibrium reactions (its set's first kind, in set order) at the liquid
// and vapour temperatures, through VTCHMK over the chemistry set-up's tables; with slopes also
// d ln K/dT. False when the tables are not set up (nothing evaluated).
bool position_equilibrium_constants(const Int* iwork, Real* rwork, const Int* comps, Int nc, Int j, Real tl, Real tv,
                                    bool slopes, std::vector<Real>& lnk, std::vector<Real>& dlnk);

}  // namespace kdx::vt
