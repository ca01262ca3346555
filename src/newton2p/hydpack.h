// The hydraulic unknowns of the two-phase Newton system in equation-oriented mode: the arrays
// they stand for, the stage preparation that fills them from the column state, their packing and
// unpacking, and the two sizing-library evaluations the hydraulic rows tie them to.
#pragma once
#include <vector>

#include "src/newton2p/hydrows.h"
#include "src/newton2p/stagepack.h"

namespace kdx::cmb {

// The hydraulic arrays of the column (stage j at entry j; the component rows NC x NSTG; the panel
// results NSTG x panels, entry (j, p) at j + (p - 1) NSTG).
struct HydArrays {
  RVec tvin, pvin, vin, hin;  // vapour to the stage: temperature, pressure, total, molar enthalpy
  RMat yin, fin;              // its mole fractions and component flows
  RVec w[13];                 // the stage arrays, in the sizing library's order (kdx::tpsr::eo)
  RVec r[12];                 // the section results of each stage, by result (kdx::tpsr::eo)
  bool complete = false;      // every array has a position
};
HydArrays hydraulic_arrays(const Shape& sh, RVec realv);
HydArrays hydraulic_arrays(Int nstg, Int nc, RVec realv);

// One hydraulic unknown as either Newton system names it: a section parameter (family 1 to 4,
// the section's number, parameter from 1) or a stage's (stage, item of the stage's block, index,
// panel).
struct HydUnknown {
  bool section = false;
  Int family = 0, sec = 0, param = 0;
  Int stage = 0, item = 0, index = 0, panel = 1;
};
// Its packed value, bounds and step scale from the arrays and REALV; storing a value back.
void hydraulic_box(const HydUnknown& u, IVec intv, RVec realv, const HydArrays& h, Real& x, Real& lo, Real& hi,
                   Real& sc);
void hydraulic_store(const HydUnknown& u, IVec intv, RVec realv, HydArrays& h, Real x);

// The values of one stage's hydraulic properties and, with slopes, their derivative groups.
using HydStage = hyd::StageProps;
// The properties of stage j's liquid (at its temperature and pressure, load fL Lt; on stage 1 of a
// column that decants, with the decanted water beside it) and of the vapour to it (at tv, pv, the
// component flows vf with total vt).
HydStage stage_hydraulics(const Shape& sh, IVec complist, IVec popt, Int j, Real t, Real p, const Real* lflows,
                          Real load, Real tv, Real pv, const Real* vflows, Real vt, bool slopes);
// The water decanted on stage 1 that lies beside its liquid (the free-water product and the part
// returned with the reflux; none below zero), and its slope in the free-water unknown.
Real decanted_water();
Real decanted_water_slope();

// The section results of every hydraulic stage from the stage arrays w (13 arrays of NSTG) and
// the pressures p; der (when given) their derivatives. Status of the sizing library.
Int section_results(const Shape& sh, IVec intv, RVec realv, const Real* p, const std::vector<Real>* w,
                    std::vector<Real>& res, std::vector<Real>* der);

// Fills the hydraulic arrays from the column state (the vapour to each stage with a hydraulic
// code with the vapour parts of the feeds ss brings there, its properties and those of the
// stage's liquid), then the section results.
void prepare_hydraulics(const Shape& sh, const Lists& ls, const StageState& s, const StreamState* ss, IVec intv,
                        RVec realv, HydArrays& h);
// The temperature at which a vapour of composition y at pressure p has molar enthalpy hm (from
// the start t; the start where its enthalpy has no slope there).
Real vapour_temperature(Real t, Real p, const std::vector<Real>& y, Real hm, IVec comps, const Int* opt);
// Packs the section parameters and stage hydraulic unknowns; unpacks them.
void pack_hydraulics(const Layout& lay, const Shape& sh, IVec intv, RVec realv, const HydArrays& h,
                     const Vectors& out);
void unpack_hydraulics(const Layout& lay, const Shape& sh, const Lists& ls, const StageState& s, IVec intv,
                       RVec realv, HydArrays& h, RVec x);

// Positions of a section family's parameter lists in INTV (family 1 to 4, parameter from 1).
int section_param_word(int family, Int param);

}  // namespace kdx::cmb
