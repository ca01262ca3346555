// Kinetic (power-law) reactions in the stage balances of the two-phase Newton system.
#pragma once
#include <string>
#include <vector>

#include "src/newton2p/equations.h"

namespace kdx::cmb {

// The status of a walk whose stage names a user kinetics routine the engine cannot run.
constexpr Int kUserKineticsMissing = -9995;

// Vapour-phase and liquid-phase kinetic reaction counts of stage j (0 without a reaction set).
Int kinetic_vapour(const Lists& ls, Int j);
Int kinetic_liquid(const Lists& ls, Int j);

// Whether the rows can carry stage j's kinetic reactions (the built-in power law or the set's
// named user kinetics routine).
bool kinetics_built(const Lists& ls, Int j);
// Whether stage j's kinetic reactions take their rates from a named user kinetics routine: its
// generation then drives both phases' flows, with no split by phase.
bool user_kinetics(const Lists& ls, Int j);

// Kinetic generation of one stage with its derivatives, evaluated once a stage and walk.
struct StageKinetics {
  Int stage = 0;
  std::vector<Real> g, dgdv, dgdl, dgdt, dglda;  // dgdv/dgdl: element (i, m) at (m - 1) NC + i - 1
  // The generation's pressure slope, where the stage pressures are unknowns.
  std::vector<Real> dgdp;
  // The generation's slopes in the vapour's and the liquid's hold-up (or, where the phase's
  // residence time is given, in that time): the open system's hold-up unknowns.
  std::vector<Real> dgdhv, dgdhl;
  // Evaluates stage j (with deriv also the derivatives, the activity coefficients' from d); in a
  // residual walk the rates and the generation go to the column's result arrays of the state.
  // The bases per volume read the state's stage volumes and, with d, the volume pass's slopes.
  void evaluate(const Shape& sh, const Lists& ls, const EqState& st, Int j, bool deriv,
                const StageDerivs* d = nullptr);
  // The user routine's name when the engine could not run it (the generation is then not valid).
  std::string missing;
  std::vector<Real> rates;  // the stage's kinetic reactions, vapour ones first
  Real dv(Int nc, Int i, Int m) const { return dgdv[size_t((m - 1) * nc + i - 1)]; }
  Real dl(Int nc, Int i, Int m) const { return dgdl[size_t((m - 1) * nc + i - 1)]; }

 private:
  bool evaluate_user(const Shape& sh, const Lists& ls, const EqState& st, Int j, bool deriv);
  void store_results(const Shape& sh, const Lists& ls, const EqState& st, Int j, Int nr) const;
};

// RDKINR: the kinetic generation of stage j into k, in mode 0 alone (a residual walk, which also
// keeps the rates and the generation for the results), in mode 2 with its derivatives in the
// stage's unknowns (the activity coefficients' from d). Word 1 of KDXR_RDPWLW says whether the
// built-in power law gave them (false: the set's user kinetics routine). No status: a user routine
// the engine cannot run leaves its name in k.missing.
void RDKINR(const Shape& sh, const Lists& ls, const EqState& st, Int j, Int mode, StageKinetics& k,
            const StageDerivs* d = nullptr);

}  // namespace kdx::cmb
