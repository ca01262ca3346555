// The user correlation routines of the rate-based model (vtuser.cpp).
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx {

// The four kinds of user correlation, in the order of their dynamic-link slots.
constexpr int kUserMass = 0, kUserHeat = 1, kUserArea = 2, kUserHoldup = 3;

// One variable of a user correlation's first-order model: the user argument position and, for
// the mole fraction arrays (arguments 6 and 8 of every kind but the holdup), the phase (1 liquid,
// 2 vapour; 0 for any other variable) and the 0-based component.
struct UserModelEntry {
  int arg;
  int fraction;
  Int index;
};
// The model's variables in their reference-state order, for a section of kind `sect` (1 packed,
// else trays) and NC components (the holdup kind has no compositions, temperatures or pressure).
std::vector<UserModelEntry> user_model(int kind, Int sect, Int nc);

// VT_USRARG from the block's integer input: slots 10 to 13 and each kind's parameter counts and
// positions (INTV groups at 1824, 1832, 1840, 1848).
void VTUARG(Int* intv);

// The user routine of one kind, called with USER: the references of its user arguments in the
// routine's own order (mass transfer 51, heat transfer 30, interfacial area 48, holdup 43, the
// code itself at the code's place); then INTV, REALV, the evaluation mode, the diameter-given
// flag (not for heat transfer), the reference value(s), state and derivative vector of the
// correlation's slot, the phase flags and the work vector (not for the holdup).
void VTUMTC(void* const* user, Int* intv, Real* realv, Int& mode, Int& dgiven, Real& uref, Real* ustate, Real* uderiv,
            Int* flags, Real* work);
void VTUHTC(void* const* user, Int* intv, Real* realv, Int& mode, Real& uref, Real* ustate, Real* uderiv, Int* flags,
            Real* work);
void VTUARE(void* const* user, Int* intv, Real* realv, Int& mode, Int& dgiven, Real& uref, Real* ustate, Real* uderiv,
            Int* flags, Real* work);
void VTUHLD(void* const* user, Int* intv, Real* realv, Int& mode, Int& dgiven, Real* uref, Real* ustate, Real* uderiv);

}  // namespace kdx
