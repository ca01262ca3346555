// The hydraulic rows both Newton systems share: the sizing library's two evaluations (a stage's
// hydraulic properties, the sections' results) and the rows whose algebra does not depend on how
// a system holds its column state (the flow parameter, the reduced vapour load, a row on a
// section result). Each system serves a stage's seventeen hydraulic quantities and takes the
// slopes of a row through Terms, in the order the rows give them (the two-phase system writes
// its entries in that order; the three-phase one sums them by column).
#pragma once
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx::hyd {

// A stage's seventeen hydraulic unknowns, in their order: the vapour to the stage (1 mass flow,
// 2 volume flow, 3 temperature, 4 pressure, 5 molar enthalpy, 6 molecular weight, 7 density,
// 8 viscosity), its liquid (9 mass flow, 10 volume flow, 11 molecular weight, 12 density,
// 13 viscosity, 14 surface tension, 15 flow parameter, 16 reduced vapour load), 17 its drop.
inline constexpr int kQuantities = 17;
// The factor that makes unknown k the quantity (the scales of DU_RDREA4).
Real quantity_scale(int k);

// What a Newton state serves to a shared row of one stage.
class Terms {
 public:
  virtual ~Terms() = default;
  // Quantity k at the state (the unknown times its scale).
  virtual Real quantity(int k) const = 0;
  // The row's derivative along unknown k (scaled: d row / d unknown).
  virtual void slope(int k, Real w) = 0;
  // The row's derivative along parameter m of the stage's section.
  virtual void param(Int m, Real w) = 0;
};

// The logarithmic rows: ln a + ln mV - ln mL + (ln rhoL - ln rhoV)/2 for the flow parameter a,
// ln r - ln mV + (ln (rhoL - rhoV) - ln rhoV)/2 for the reduced vapour load r, every argument of a
// logarithm at least 1e-35. The residual; the slopes, the row's own unknown last.
Real flow_parameter_row(Terms& t);
Real reduced_load_row(Terms& t);

// The hydraulic properties of a stage: the 26 values and, with slopes, the nine derivative groups
// of NC + 2 words (kdx::tpsr::eo).
struct StageProps {
  Real o[26] = {};
  std::vector<Real> d;
  Real O(int k) const { return o[k - 1]; }
  // Derivative m (0-based: the components, then T and P) of group g (0-based).
  Real dg(int g, Int m, Int nc) const { return d[size_t(g * (nc + 2) + m)]; }
};
// The properties of a liquid (component flows lflows, load; at the stage's t and p, its option
// record opt) and of the vapour to the stage (tv, pv, component flows vflows, total vt); with a
// free-water flow wf beside the liquid (water the iw-th component) the liquid's values and groups
// are those of both liquids together.
StageProps stage_props(Int nc, IVec complist, const Int* opt, Real t, Real p, const Real* lflows, Real load, Real tv,
                       Real pv, const Real* vflows, Real vt, bool slopes, Real wf = 0.0, Int iw = 0);

// The sections' results of every hydraulic stage at the stage pressures p and the thirteen stage
// arrays w (NSTG each, kdx::tpsr::eo order), with their derivatives when der is given. Status of
// the sizing library (-1: a stage without a drop).
Int section_results(Int nstg, IVec intv, RVec realv, const Real* p, const std::vector<Real>* w,
                    std::vector<Real>& res, std::vector<Real>* der);

// A row on section result k (kdx::tpsr::eo) of pass q of stage j: the library's value over sc
// (what the row's own unknown is held to), with the slopes of that value over sc, negated, along
// the stage's inputs (the liquid's molecular weight for the hold-up alone) and the first nparams
// parameters of its section. Without der (the pattern) the slopes are zero.
Real section_row(Terms& t, const std::vector<Real>& res, const std::vector<Real>* der, Int nstg, Int j, int k,
                 int q, int nparams, Real sc);

}  // namespace kdx::hyd
