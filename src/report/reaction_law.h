// The end-of-run audit's judgement of a stage's equilibrium reactions, on plain arrays: the
// stage's temperature and compositions, the column's chemistry, and the phase coefficients the
// caller evaluates, so that a stage off its law can be judged without a column around it.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "core/types.h"

namespace kdx::report {

// The column's chemistry as its solve reads it from the work area: each stage's reaction set, the
// sets' count and position records (seven words a set), the stored basis codes, the salts'
// components, the coefficients (NC a reaction position), the ln K link columns and the
// components' phase codes.
struct ReactionTables {
  std::vector<Int> set, counts, starts, code, phase;
  std::vector<Int> solid;  // by reaction position: a salt's solid on the column list (NC + k), else 0
  std::vector<Real> nu, link;
  Int nrow = 0, nc = 0;
};

// One liquid's or the vapour's coefficients as the reaction rows read them: the liquid's
// fugacity coefficients (and, through K = phiL/phiV, the local model's fugacity factor), its
// activity coefficients, the vapour's fugacity coefficients, the molar volumes.
struct PhaseCoefficients {
  std::vector<Real> phil, gam, kap, phiv;
  Real vl = 1, vv = 1;
  std::array<Int, 4> status{};  // liquid fugacity, vapour fugacity, liquid and vapour volume calls
};

// One stage as its laws read it: its number and reaction set, temperature and pressure, the
// liquid (liquid 1 of a three-phase stage), liquid 2 and the vapour (NC fractions each), which
// phases are present, and the two liquids' flows, which make up the overall liquid of a
// three-phase stage.
struct ReactionStage {
  Int j = 0, set = 0;
  Real t = 0, p = 0;
  Real l1 = 0, l2 = 0;
  const Real* x1 = nullptr;
  const Real* x2 = nullptr;
  const Real* y = nullptr;
  bool three_phase = false, liquid1 = true, liquid2 = false, vapour = false;
};

// The stage's worst |ln K - sum nu ln c|, its reaction's place among the stage's equilibrium
// reactions, and the phase it was judged in (1 liquid or liquid 1, 2 liquid 2, 3 vapour, 4 the
// overall liquid of a three-phase stage).
struct ReactionJudgement {
  Real error = 0;
  Int reaction = 0;
  int phase = 0;
};

// The coefficients of the phase whose fractions are x, beside the vapour y.
using CoefficientsAt = std::function<PhaseCoefficients(const Real* x, const Real* y)>;

// ln K at the stage temperature as the solve evaluates it, and each equilibrium reaction's law in
// its own basis through the chemistry-row routine in its logarithmic form (idx: the column's
// component list). A law on activities or fugacities holds in both liquids of a three-phase
// stage, which share them; a law on fractions, molalities or concentrations in the liquid it
// names, the overall liquid's (stored codes 32-36) on both liquids' flows together, per volume
// over their mean molar volume. A law that cannot be evaluated does not hold (1e300).
ReactionJudgement judge_stage_reactions(const ReactionTables& tab, const Int* idx, const ReactionStage& s,
                                        const CoefficientsAt& coefficients);

}  // namespace kdx::report
