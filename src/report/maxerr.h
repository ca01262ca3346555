// The audit of a converged column: its own equilibrium summations, component balances and stage
// energy balances recomputed from the stored profiles and the stage data of the report pass, the
// worst of each kind kept with where it occurs.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx::report {

// A stage's energy imbalance is weighed as a molar enthalpy of ~3e7 J/kmol to 1, per unit of
// what leaves the stage.
constexpr Real kEnergyScale = 3e-8;

// What the audit reads. Compositions are RMat(component, row) over NCL components; rows are the
// stages, then the decanter returns (three-phase). An absent array is an empty view.
struct ErrorInput {
  Int nstg = 0, ncl = 0;
  bool three_phase = false;
  bool free_water = false;   // free water calculated; `water` its place on the column list
  Int water = 0;
  bool leffmu = false;       // Murphree-type efficiencies in force
  bool lnewtn = false;       // Newton solution: efficiency terms taken whatever the K-value
  bool skip_balances = false;  // three-phase column whose balances are not audited
  Real floor = 1e-15;
  Real missing = 1e35;
  RMat x, x1, x2, y;  // liquid, liquid-1, liquid-2, vapour compositions
  RVec l, v;          // two-phase flows to the adjacent stage
  RVec lt, l1, l2, vt;  // three-phase total liquid, liquid-1, liquid-2, vapour (side products in)
  RVec q;             // stage duty
  RMat k, k2;         // K-values (vapour-liquid or -liquid-1, vapour-liquid-2), efficiencies in
  RMat e, e2;         // Murphree efficiencies
  RVec u, w, u1, u2;  // liquid, vapour, liquid-1, liquid-2 side products
  RVec hl, hv, hl1, hl2;
  // Feeds: stage of the vapour part, flow, vapour fraction, vapour composition RMat(i, feed).
  IVec fdstgv;
  RVec fdflow, fdvfrc;
  RMat fdy;
  // Stage feeds: flag per stage, then the compact lists of the flagged stages in stage order.
  IVec rfdstg;
  RMat rfdcmp;
  RVec rfdhls;
  RMat gen;           // component generation per stage (chemistry or reactions), empty without
  IVec rate;          // rate-based stages (bit 0): bulk phases apart, no equilibrium relation
  // Free water at the condenser: reflux and product flows, molar enthalpy.
  Real fw_reflux = 0, fw_product = 0, hfwat = 0;
  // Condenser subcooling: duty given, share of the reflux, and the subcooled-reflux treatment
  // (whole duty on stage 1, the subcooled liquid's enthalpy, composition and solids enthalpy).
  bool subcool = false, subcooled_reflux = false;
  Real subcool_duty = 0, subcool_share = 0, h_subcooled = 0, hs_subcooled = 0;
  RVec x_subcooled;
  // A two-phase column's bottom arrangement: 0 the plain bottom, 2 the bottoms leave at the
  // reboiler's outlet, 3 a divided sump (stages NSTG - 1 and NSTG its halves, the reboiler drawing
  // from the first; both send their vapour to NSTG - 2) with the liquid flowing back over the
  // baffle from the second half to the first (the flow the other way is what the first passes on).
  Int bottom = 0;
  Real sump_back = 0;
  // The stage duties when the audit moves one (a reboiler's given back to its pumparound).
  std::vector<Real> q_store;
  // Three-phase thermosyphon reboiler: the bottoms flow and the liquid-1 fraction of it.
  bool thermosyphon = false;
  Real bottoms = 0, bottoms_l1_fraction = 1;
  // Solids: total flow and average enthalpy per stage, solid side products, and the stages'
  // solids by solid (mole fractions, one row a solid; empty: one solid).
  bool solids = false;
  // Whether a stage's row holds its liquid products' crystals beside those it passes on (a
  // three-phase column, or a column solved as a network of positions), else they are apart.
  bool solids_hold_products = false;
  RVec s, hs, prods;
  RMat sfrac;
  // Pumparounds: each takes its flow off the draw stage in the phase it draws and returns it onto
  // the return stage with the drawn composition and the draw's enthalpy plus its duty.
  // A return that is partly vapour and sends its vapour to another stage (vret) is split: its
  // liquid (lflow, composition xr, enthalpy hlr) enters ret, its vapour (vflow, yr, hvr) vret.
  struct Pumparound {
    Int draw = 0, ret = 0, vret = 0;
    bool vapour = false;  // the vapour is drawn, else the liquid
    Int liquid = 0;       // a three-phase stage's: 0 its whole liquid, 1 liquid 1, 2 liquid 2
    Real flow = 0, duty = 0;
    Real h_return = 1e35;  // the return's own enthalpy at its temperature and pressure; missing: not formed
    Real hs_return = 1e35;  // the enthalpy of the crystals it returns there (a drawn liquid with crystals)
    Real solids = 1e35;     // the crystals it carries; missing: the draw stage's share (two-phase)
    bool split = false;
    Real lflow = 0, vflow = 0, hlr = 0, hvr = 0;
    std::vector<Real> xr, yr;
  };
  std::vector<Pumparound> pumparounds;
  IVec decanter;  // 1 on a stage whose liquid goes to a decanter (NSTG entries)
  std::vector<Int> decanter_store;  // what `decanter` views
  std::vector<std::string> ids;  // 8-character identifier of each column-list component
};

struct MaxErrors {
  Real dew = 0, bubble = 0, mass = 0, energy = 0;
  Int dew_stage = 0, dew_phase = 0, bubble_stage = 0, bubble_phase = 0, mass_stage = 0, energy_stage = 0;
  std::string mass_comp = std::string(8, ' ');
  Int mass_comp_index = 0;  // its place on the column list
  bool balances = true;  // false when the column's balances are not audited
  // The pumparounds' own energy balances (return enthalpy against draw enthalpy plus duty over
  // flow): the worst error, its pumparound, and how many could be formed. The worst also
  // counts in `energy`, at its return stage.
  Real pumparound = 0;
  Int pumparound_number = 0, pumparounds_checked = 0;
};

MaxErrors max_final_errors(const ErrorInput& in);

// K-values of a liquid x over the vapour y (both normalised, NCL entries) into k; false when the
// property system gives none.
using LiquidKValues = std::function<bool(const std::vector<Real>& x, const std::vector<Real>& y, std::vector<Real>& k)>;
// A return of composition z divided into the flows the column solved for, liquid 1 l1, liquid 2
// l2 (0: one liquid) and vapour v, each phase in equilibrium with the others: with K1 = y / x1 and
// K2 = y / x2 of each phase's own composition, x1 = F z / (l1 + l2 K1 / K2 + v K1), x2 = x1 K1 / K2
// and y = K1 x1, each normalised, repeated from the x1, x2 and y given until they settle (false
// when they do not). Where the solved flows are not the equilibrium split of z, the phases do not
// add up to z, and the balances of the stages they enter show it.
bool split_in_equilibrium(const std::vector<Real>& z, Real l1, Real l2, Real v, const LiquidKValues& kvalues,
                          std::vector<Real>& x1, std::vector<Real>& x2, std::vector<Real>& y);
// The section's report lines (title block, the lines that apply, a blank line).
std::vector<std::string> max_error_lines(const MaxErrors& m, bool three_phase);

}  // namespace kdx::report
