// The NEWTON driver's state for one call (Driver) and its steps, which the driver's files share:
// udl03k.cpp binds the call's arguments to a Driver and runs the steps in order.
#pragma once
#include <string>
#include <vector>

#include "core/text.h"
#include "core/types.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"

namespace kdx::udl03k {

inline Name8 me() { return name8("UDL03K"); }
inline bool bit(const Word& w) { return (w.i & 1) != 0; }
inline Real missing() { return DMS_RGLOB.r(dmsw::RMISS); }

struct Driver {
  // Counts, modes and the call's arrays.
  Int n = 0, nc = 0, nv = 0, nva = 0, nda = 0, nmati = 0, lintv = 0, lrealv = 0;
  bool rigorous = false, model_passes = false, rbstart = false, relaxed = false, pressure_loop = false, acid = false;
  RVec q, wv, wl, p, t, tv, l, v, rl, rv, z, upper, lower, value, eff, tref;
  // The stage feeds of the energy balance: totals, component feeds, feed enthalpies, no-feed
  // flags, and the side-draw basis lists.
  Real *f = nullptr, *feed = nullptr, *hf = nullptr;
  Int *nofeed = nullptr, *ldraw = nullptr, *vdraw = nullptr;
  RMat x, y;
  IVec ids, opt;
  Int *intv = nullptr, *iwork = nullptr;
  Real *realv = nullptr, *rwork = nullptr;
  Word *kin1 = nullptr, *kin2 = nullptr;
  // Limits and tolerances.
  Int max_init = 1, outside_limit = 1, pressure_limit = 1, ds_cap = 50;
  Real tol = 0.0, dstol = 0.0, phi = 0.0;
  // Loop state.
  Int conv = 0, restart = 0, dried = 0, ds_count = 0, ilsum = 0, pl_count = 0, s_open = 1;
  // The pass before the middle loop's current cycle began (its iteration is ds_count - ml_base).
  Int ml_base = 0;
  // The error at which rigorous mode last began a cycle after a "done" step (0: none yet).
  Real ml_restart_m = 0.0;
  bool ml_tightened = false;  // the design loop's solves have been made tighter for the run
  bool specs_met = false, pl_converged = true, stepped = false, ds_stepped = false;
  // The middle loop said "done" after moving the manipulated variables: the column has not yet
  // been solved at their new values, so the specifications are judged after one more solve.
  bool confirm = false;
  Real m = 0.0, dp = 0.0;
  // The acid-gas efficiencies: the feed flows their entering streams need, the change the last
  // update asked for (the efficiencies move by damped steps, so a column is solved only once they
  // have stopped), and the scratch of the update and the dump.
  Real* feedflows = nullptr;
  Real acid_change = 0.0;
  std::vector<Real> agwork, kval;
  // Outer update of model mode: the Broyden switch and the iteration it was last clear at, the
  // bounded Wegstein restart word, the Broyden selection and its scratch (for the whole run).
  bool broyden = false;
  Int bry_start = 0, wg_restart = -1, selected = 0, near = 0;
  RVec oabs, owork;
  IVec oflags;
  // Design specifications of the call: the records DSFUNC evaluates and writes its values into.
  struct Design {
    Int ns = 0;
    const Int *type = nullptr, *basis = nullptr, *phase = nullptr, *stage = nullptr, *comp = nullptr,
              *prod = nullptr, *bref = nullptr, *prop = nullptr, *bphs = nullptr, *sactive = nullptr,
              *vactive = nullptr;
    const Real *value = nullptr, *scale = nullptr, *weight = nullptr, *feedf = nullptr, *zfeed = nullptr;
    Real *fval = nullptr, *calc = nullptr;
    // The manipulated variables' types, steps and the specifications' change scales.
    const Int* vrtype = nullptr;
    const Real *dxmax = nullptr, *dfp = nullptr;
    Real tol = 0.0;  // REALV 133
    // The middle loop's own state for the run: its first call, its cycle count.
    bool first = true;
    Int cycle = 0;
    bool bound() const {
      return ns >= 1 && type && basis && phase && stage && comp && prod && bref && prop && bphs && sactive &&
             value && scale && weight && fval && calc;
    }
  } ds;
  // Words the driver changes for its run and puts back.
  Real dl3err_entry = 0.0, rglob14 = 0.0;
  Int stextr2 = 0, kdxc17 = 0;

  Int& status() const { return UU_KDXRC1.i(uurc1::STATUS); }
  bool failed() const { return status() != 0; }
};

// What a re-initialisation is followed by: the energy balances, or the component balances.
enum class Then { energy, components };

// Entry: settings, the system's basis and the reference scales (udl03k_entry.cpp).
void history_header(const Driver& d);
void entry(Driver& d);
void basis_state(Driver& d);
Real chemistry_scale(const Driver& d);
void reference_scales(const Driver& d);

// One Newton solve with its repeats (udl03k_solve.cpp).
void solver_failure(const Driver& d);
bool newton_solve(Driver& d, bool initial);

// Initialisation: models, phases, flows and the re-initialised profiles (udl03k_init.cpp).
bool refit_models(Driver& d, bool outer = false);
bool energy_balance(Driver& d);
void mass_balance(Driver& d, bool bases_only = false);
void reinitialise(Driver& d, Then then);
void list_profiles(const Driver& d, const char* title);
void initialisation(Driver& d);

// The start of the iterations and the design-specification loop (udl03k_design.cpp).
bool outer_vector(Driver& d, bool unpack, bool diff);
void start_of_iterations(Driver& d);
void evaluate_specs(Driver& d);
void unmet_report(Driver& d);
void vary_values(Driver& d, Int mode);
void read_back_vary(Driver& d);
void side_draws(Driver& d);
bool after_solve(Driver& d);

// The outside iterations (udl03k_outer.cpp).
bool acid_moving(const Driver& d);
void acid_gas_dump(Driver& d);
bool outside_iteration(Driver& d);

// The end of the run (udl03k_end.cpp).
void set_unless(const Driver& d, Int code);
std::string vary_row(Int i, Real value, Real lo, Real up);
bool outside_bounds(const Driver& d, bool& table);
void history_vary(const Driver& d, bool table);
bool last_stage_efficiency(const Driver& d);
void end_of_run(Driver& d);

// The equation-oriented pass (udl03k_eo.cpp).
void eo_pass(Driver& d);

}  // namespace kdx::udl03k
