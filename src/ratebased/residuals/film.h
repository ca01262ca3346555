// The equations of one film of one stage (VTFILM): what the residual and Jacobian drivers hand it,
// by name. Vectors are the caller's storage, full length (NCF) unless marked; nothing is owned.
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx::vt {

// The built-in kinetics of the stage's rate-controlled reactions, vapour ones first, each vector
// over the NKIN reactions (the reaction data from the stage's first kinetic column on).
struct FilmKinetics {
  Int rxptr = 0;  // the stage's reaction set (its record may name a user kinetics routine)
  const Int* basis = nullptr;
  const Real *k0 = nullptr, *nexp = nullptr, *eact = nullptr, *t0 = nullptr;
  const Real* aexp = nullptr;  // NCF x NKIN exponents
};

// The stage's equilibrium reactions, in list order from the stage's first equilibrium column:
// concentration basis and equation form (1 logarithmic, else product) per reaction, reactant and
// product exponents (NCF rows), molecular weights by component number (null: the data store's).
// The rest is what the chemistry constants (VTCHMK) read, passed through.
struct FilmEquilibria {
  const Int *basis = nullptr, *form = nullptr;
  const Real *alpha = nullptr, *beta = nullptr;
  const Real* mw = nullptr;
  Int* count = nullptr;  // word 1: NCF
  Real* arg4 = nullptr;
  Int *tab1 = nullptr, *tab2 = nullptr, *rxset = nullptr, *phase = nullptr, *salts = nullptr, *stagerec = nullptr;
  Real *work = nullptr, *stoich = nullptr, *word21 = nullptr, *arg23 = nullptr;
  Int *comps = nullptr, *arg24 = nullptr, *arg25 = nullptr;
};

// What the flux relations of the film need besides the states: diffusivities with their
// derivatives, the transfer laws and scales, the heat flux and the electric potential.
struct FilmTransfer {
  const Real *dbin = nullptr, *ddbin = nullptr;  // NCF x NCF, and NCF x NCF x (NCF + 2)
  Real prek = 1.0, akexp = 1.0, preh = 0.0, ahexk = 1.0, ahexd = 0.0, escal = 1.0, area = 1.0;
  Real eflux = 0.0;                              // the film's heat flux
  const Real* epot = nullptr;                    // per region (element 1 for a whole film)
  bool lhfcor = false;
  Real xfloor = 0.0;
  Int iparea = 0, nasplt = 0;                    // area factor an unknown (and split), as VTFEQ2 reads them
  Real wasplt = 0.0;
};

struct FilmCall {
  // Stage, phase and component lists.
  Int kstg = 0, nstg = 0, ncf = 0, vapliq = 2, nc = 0;
  const Int* idxp_full = nullptr;  // component numbers, NCF
  const Int* idxp = nullptr;       // NC: component numbers of the present components
  const Int* idxf = nullptr;       // NC: their full-length positions
  const Int* kphcl = nullptr;      // phase class, NCF
  Int* kopset = nullptr;
  Real p = 0.0;
  // States.
  Real ti = 0.0, tb = 0.0;                     // interface and bulk temperature of the phase
  const Real* tpt = nullptr;                   // film-point temperatures (NRGN - 1)
  const Real *xliq = nullptr, *xvap = nullptr;  // both bulk compositions
  const Real *xint = nullptr, *xbulk = nullptr;
  const Real* xpt = nullptr;                   // NCF x (NRGN - 1) film-point compositions
  const Real *fluxi = nullptr, *fluxb = nullptr;
  const Real* fluxpt = nullptr;                // NCF x (NRGN - 1) film-point fluxes
  const Real* savg = nullptr;                  // film-average state, NCF + 2
  // Options.
  Int ifilm = 1, ithcor = 0, ieslot = 0, nrgn = 1;
  Real wavg = 0.5, wrxn = 0.5;
  const Real* rgnfr = nullptr;  // NRGN
  bool lelec = false, tflux = false, llmavg = false, llmrxn = false;
  Int* kgam = nullptr;
  const Real* zchg = nullptr;  // charges by component number
  // Reactions.
  Int neqr = 0, neql = 0, neqv = 0, nkin = 0, nkl = 0, nkv = 0, kceq = 1, kckin = 1;
  const Int* krtyp = nullptr;  // NEQR type codes
  const Real* stoi = nullptr;  // NCF x reaction columns
  FilmKinetics kin;
  FilmEquilibria eq;
  Real hold_other = 0.0, hold_film = 0.0;  // holdups handed to the kinetics (the film's is the film's phase's)
  // Flux relations.
  FilmTransfer tr;
  // The Newton system: positions in X, the pressure switch, the rows and values written so far.
  Int kpxi = 0, kpxb = 0, kppt = 0, kpext = 0;
  bool ldp = false, ljac = false;
  Real rel = 1.0e-6;
  const Real* x = nullptr;
  Int r = 0, inz = 0;
  Real* f = nullptr;
  Real* aj = nullptr;
  // Out: the film's mean binary mass-transfer coefficient and mean diffusivity (first region),
  // the bases of its heat-transfer coefficient.
  Real akavg = 0.0, adavg = 0.0;
};

// The rows of one film (residuals), or their derivative values in the pattern's order (LJAC).
void VTFILM(FilmCall& a);

// The relative thickness of each region of a film divided into NRGN regions, interface first
// (they sum to one): between the NRGN - 1 listed interior points (rising, inside the film), or
// even without them.
std::vector<Real> film_region_fractions(Int nrgn, const Real* points = nullptr);

// The hold-up of a film (its volume, the interfacial area S times the film thickness D / k, in
// the basis CODE of VTPAVG: 3 moles, 2 mass, else volume) from the pair-averaged binary
// diffusivities, the molar volume and the pair weights of the film-average state SAV (NC + 2:
// composition, temperature, pressure), the transfer factor Q (k = Q D^R) and the area. With DQ:
// its derivatives in SAV (components by column place, temperature, pressure), in S and in Q.
// IERR is the diffusivities' status; a failure gives NaN.
struct FilmHoldupIn {
  bool liquid = true, ldp = false;
  Int stage = 1, nc = 0, code = 3;
  const Int* comps = nullptr;
  Int* cls = nullptr;  // phase class by column place
  Int* kopset = nullptr;
  const Real* sav = nullptr;
  Real p = 0, q = 0, r = 0, s = 0;
};
Real film_holdup_value(const FilmHoldupIn& in, std::vector<Real>* dq, Real& dqds, Real& dqdq, Int& ierr);

}  // namespace kdx::vt
