// SUM-RATES inside loop: the helpers that carry its equation system (starting flows, stripping
// factors with their bounds and the equation flags, the Jacobian by perturbation, the solver's
// bound test). The energy scale its residuals share is KDXR_KDXCSR of the records. The balance
// routines themselves and the step are declared with the other inner-loop routines (insideout.h).
#pragma once
#include <cstring>
#include <functional>
#include <vector>

#include "core/record.h"
#include "core/views.h"
#include "src/records/records.h"

namespace kdx {

// Forward-difference Jacobian, one column per mode 1 / mode 2 pair (15 arguments); the count of
// insensitive rows out, J inverted in place when there is none and the caller asks.
void JACOBQ(const Int& n, const Int& nstg, const Int& mode, const Int& k, RVec x, Real& saved, RVec f, RVec f0,
            RVec jac, Real& h, Int& build, IVec iwork, Int& insensitive, const Int& nratio, const Int& invert);

// Stripping factors, their bounds, the energy-balance and specification flags (32 arguments).
void BNDSQ(const Int& a1, const Int& nstg, const Int& nstg1, const Int& v, const Int& nvary, IVec vrindx, IVec vrtype,
           const Real& vf, RVec kb, RVec l, RVec vv, RVec s, RVec slo, RVec shi, IVec eqn, IVec ldraw, IVec vdraw,
           Int& m, Int& nd, Int& ob, Int& pl, Int& qv, Int& rr, Int& sb, IVec lspec, IVec vspec, IVec coolspec,
           const Real& ft, const Int& subex, const Real& lt1, IVec vrsub, IVec vractv);

// Starting flows and inside-loop variables of the first pass (24 arguments).
void INIFLQ(const Int& restart, const Int& nstg, const Int& nstg1, const Int& w6, const Int& sumr, const Int& v,
            const Real& vf, const Real& d, const Real& b, const Real& rr, const Real& ft, const Real& lmin,
            const Real& vmin, RVec l, RVec vt, RVec f, IVec ldraw, IVec vdraw, RVec wl, RVec wv, RVec kb, RVec rl,
            RVec rv, RVec s);

// The first unknown within 1e-10 of a bound: -i (lower, stage variable, or upper), -i - N
// (lower, other unknowns), 0 none (6 arguments).
void FNDEQL(const Int& nstg, const Int& n, RVec x, RVec lower, RVec upper, Int& code);

// Bounds and largest moves of the inside-loop unknowns for the library solver (14 arguments);
// the stripping-factor bounds widened where x sits on them.
void BNDSET(const Int& n, const Int& nstg, const Int& nratio, const Real& a, const Real& ft, const Real& fref, RVec x,
            RVec slo, RVec shi, Int& nnz, RVec x0, RVec lower, RVec upper, RVec maxstep);

}  // namespace kdx

namespace kdx {

// Column- and side-draw-specification residuals appended at the fill position. The seven
// specifications (D, B, L1, VN, vapour fraction, RR, BR) come as arrays: basis codes, mole-basis
// values, mass and standard-volume values (pairs), and the flags M, N, O, P, Q, R, S (in the
// order vapour fraction, D, B, L1, VN, RR, BR).
void FLBASQ(const Int& nc, const Int& nstg, const Int* bas, const Real* mole, const Real* massvol, const Int* flags,
            IVec lbasis, IVec vbasis, RVec lrate, RVec vrate, IVec lspec, IVec vspec, IVec ids, RMat x, RMat y,
            RVec wl, RVec wv, RVec l, RVec v, RVec f, Int& pos, RVec comp, const Real& scale);

namespace insideout {

// A solver step in reverse communication that answers 6 asks to be called again at once (the
// Jacobian it needs is in place). Calls `step` until it answers anything else, at most `cap`
// calls in a row; a solver that keeps asking answers `failed` instead of holding the run.
Int recall_while_jacobian_asked(const std::function<Int()>& step, Int cap, Int failed);

// The base-K temperatures the component balance solved last, each kept beside the base K-value,
// model and reference temperature it came from. The energy balance of the same evaluation solves
// every stage again from the same four words: where they and the temperature in place are the
// kept ones to the bit, the temperature in place is already that answer.
class KeptBaseK {
 public:
  void keep(Int j, Real kb, Real a, Real b, Real tstar, Real t) {
    const size_t at = size_t(j - 1) * 5;
    if (rows_.size() < at + 5) rows_.resize(at + 5, 0.0);
    const Real row[5] = {kb, a, b, tstar, t};
    std::memcpy(rows_.data() + at, row, sizeof row);
  }
  bool holds(Int j, Real kb, Real a, Real b, Real tstar, Real t) const {
    const size_t at = size_t(j - 1) * 5;
    if (j < 1 || rows_.size() < at + 5) return false;
    const Real row[5] = {kb, a, b, tstar, t};
    return std::memcmp(rows_.data() + at, row, sizeof row) == 0;
  }
  void clear() { rows_.clear(); }

 private:
  std::vector<Real> rows_;
};
KeptBaseK& kept_base_k();

}  // namespace insideout

}  // namespace kdx
