// User kinetics of reaction paragraphs: routines the host (or a test) registers under the name a
// paragraph's USER-KINETICS gives, and the two reaction-library entries a column calls them by.
#pragma once
#include <string>

#include "core/types.h"

namespace kdx::rxn {

// What a user kinetics routine sees of one stage or film segment.
struct KineticsState {
  Int stage = 0, nc = 0, nr = 0;          // NR: the reactions of the paragraph, in its order
  Real tl = 0, tv = 0, p = 0;             // K, K, N/m2
  Real vfrac = 0, lfrac = 0, ftot = 0;    // phase fractions and total flow (kmol/s)
  Real hv = 0, hl = 0;                    // holdups (kmol)
  const Real *x = nullptr, *y = nullptr;  // liquid and vapour mole fractions (NC)
  const Int* comps = nullptr;             // simulation component numbers (NC)
};
// Writes the component generation gen (NC, kmol/s) and the rate of every reaction (NR).
using UserKinetics = void (*)(const KineticsState& s, Real* gen, Real* rates);

// Registers a routine under a name of up to 8 characters (blank-padded, upper case as the input
// keeps it); a later registration of the same name replaces it.
void register_user_kinetics(const std::string& name, UserKinetics f);
// The routine registered under a name, or nullptr.
UserKinetics find_user_kinetics(const std::string& name);
void clear_user_kinetics();

}  // namespace kdx::rxn

extern "C" {
// The user kinetics of the paragraph `handle` at one state. x1, x2: the first and second liquid
// (the column passes its liquid for both); fracs: vapour, first-liquid and second-liquid
// fractions; holdups: vapour, liquid. Writes gen (NC) and rates (the paragraph's NR). Status 0,
// or -1 when the paragraph cannot be located or no routine of its name is registered (gen and
// rates are then left as they were).
void RXN_RXNUSR(const kdx::Int* handle, const kdx::Int* stage, const kdx::Int* nc, const kdx::Real* tl,
                const kdx::Real* tv, const kdx::Real* p, const kdx::Real* fracs, const kdx::Real* ftot,
                const kdx::Real* x, const kdx::Real* x1, const kdx::Real* x2, const kdx::Real* y, const kdx::Int* comps,
                const kdx::Real* holdups, kdx::Real* gen, kdx::Real* rates, kdx::Int* status);
// The same for two-liquid-phase paragraphs (kind 100); this engine runs them alike.
void RXN_URXDST(const kdx::Int* handle, const kdx::Int* stage, const kdx::Int* nc, const kdx::Real* tl,
                const kdx::Real* tv, const kdx::Real* p, const kdx::Real* fracs, const kdx::Real* ftot,
                const kdx::Real* x, const kdx::Real* x1, const kdx::Real* x2, const kdx::Real* y, const kdx::Int* comps,
                const kdx::Real* holdups, kdx::Real* gen, kdx::Real* rates, kdx::Int* status);
}
