// RDPWLR: power-law rates of the kinetic reactions of one stage of the two-phase Newton system,
// with their component generation and its analytic derivatives.
// In:  the dimension record (word 1 NC), the reaction counts (all, vapour, liquid), T, P, the
//      stage's vapour and liquid totals, component flows and mole fractions, the component list,
//      per reaction its basis code, stoichiometric and exponent columns, pre-exponential factor,
//      temperature exponent, activation energy and reference temperature; the hold-ups and
//      residence times of both phases, the phase molar volumes with their partial volumes and
//      T and P derivatives, the liquid activity coefficients with their derivatives, the mode
//      (0 rates, 1 rates and derivatives, 2 derivatives of the rates in hand), and the switches
//      for the pressure and activity-variable derivatives.
// Out: rates, vapour and liquid generation and their sum (modes 0 and 1); with mode >= 1 the
//      derivatives of the generation in the vapour flows, liquid flows, activity variable, T, P
//      and in each phase's residence time (given) or hold-up.
// No status. Kept state: none. A residence time makes the hold-up flow x time for this call; the
// hold-up inputs stay as the user gave them (they are the column's hold-up input).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/dms/words.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/reactions/reactions.h"

namespace kdx {
namespace {

constexpr Real kTiny = 1e-25;       // floor of flows and activity coefficients in denominators
constexpr Real kLnCap = 82.893;     // largest ln k taken
constexpr Real kWaterFloor = 1e-5;  // smallest water mass per mole of liquid, kg/mol
constexpr Real kWaterMolarity = 55.51;

bool activity_code(Int c) { return c == 0 || c == 1 || c == 7 || c == 8; }

struct Phase {
  bool vapour = false;
  Int first = 0, last = 0;   // reactions of the phase, 1-based, inclusive
  Real total = 0, hold = 0;  // flow total and the hold-up in use
  bool timed = false;        // the hold-up comes from a residence time
  Real time = 0;
  const Real *n = nullptr, *f = nullptr;  // component flows and mole fractions
  Real vm = 0, dvmdt = 0, dvmdp = 0, mbar = 0;
  const Real* vbar = nullptr;
};

// One call's reactions: the data by reaction, the state of the stage and the water of a
// molality basis, with the concentration and rate-constant forms the rates read.
struct PowerLaw {
  Int nc = 0, n = 0, nvap = 0, nliq = 0, md = 0;
  Real floor = 0, rmiss = 0, rgas = 0, T = 0, P = 0;
  bool wantp = false, wanta = false;
  const Int *complist = nullptr, *code = nullptr;
  const Real *nu = nullptr, *k0 = nullptr, *tn = nullptr, *ea = nullptr, *a = nullptr, *t0 = nullptr;
  const Real *gam = nullptr, *dgamdl = nullptr, *dgamda = nullptr, *dgamdt = nullptr, *dgamdp = nullptr;
  Phase ph[2];
  // The water of a molality basis: its mass per mole of liquid, floored (a column without water
  // is refused such a basis by the checks; the floor then stands alone).
  Int iw = 0;
  Real wmass = kWaterFloor;
  bool wfloored = true;

  bool given(Real q) const { return dms::not_marker(q, rmiss); }
  Real mw(Int k) const { return plex(DMS_IPOFF1.i(dmsw::MW) + complist[k - 1]).r; }
  Real NU(Int i, Int r) const { return nu[(r - 1) * nc + i - 1]; }
  Real A(Int i, Int r) const { return a[(r - 1) * nc + i - 1]; }
  // Concentration of component k in the basis of code c.
  Real conc(const Phase& q, Int c, Int k) const {
    const Real z = q.f[k - 1];
    if (q.vapour) {
      switch (c) {
        case 14: return z / q.vm;
        case 15: return mw(k) * z / q.mbar;
        case 16: return mw(k) * z / q.vm;
        case 19: return z * P;
        default: return z;
      }
    }
    switch (c) {
      case 0: case 7: return gam[k - 1] * z;
      case 1: case 8: return kWaterMolarity * gam[k - 1] * z;
      case 3: return z / wmass;
      case 4: return z / q.vm;
      case 5: return mw(k) * z / q.mbar;
      case 6: return mw(k) * z / q.vm;
      default: return z;
    }
  }
  Real lnk(Int r) const {
    const Real ref = t0[r - 1];
    const Real k = std::log(std::fabs(k0[r - 1]));
    if (given(ref) && ref != 0.0) return k + tn[r - 1] * std::log(T / ref) - ea[r - 1] / rgas * (1.0 / T - 1.0 / ref);
    return k + tn[r - 1] * std::log(T) - ea[r - 1] / (rgas * T);
  }
  static bool runs(const Phase& q) { return q.last >= q.first && q.total > 0.0 && q.hold > 0.0; }
  // Adds nu_i r term to out_i over the components reaction r moves.
  void spread(Int r, Real rho, Real* out, Real term) const {
    for (Int i = 1; i <= nc; ++i)
      if (std::fabs(NU(i, r)) >= floor) out[i - 1] += NU(i, r) * rho * term;
  }
};

// 5. to 7. Rates and generation: k exp(...) times the hold-up times the product of the
// concentrations to their exponents, its sign that of the pre-exponential factor; a reaction
// with a reactant absent does not run.
void pwlr_rates(const PowerLaw& w, Real* rate, Real* gv, Real* gl, Real* g) {
  for (const Phase& q : w.ph) {
    if (!PowerLaw::runs(q)) continue;
    Real* gen = q.vapour ? gv : gl;
    for (Int r = q.first; r <= q.last; ++r) {
      const Int c = w.code[r - 1];
      if (w.k0[r - 1] == 0.0 || (q.vapour && c == 13)) continue;
      Real rho = std::fabs(std::exp(std::min(w.lnk(r), kLnCap)) * q.hold);
      if (w.k0[r - 1] < 0.0) rho = -rho;
      for (Int k = 1; k <= w.nc && rho != 0.0; ++k) {
        if (std::fabs(w.A(k, r)) < w.floor) continue;
        if (q.f[k - 1] <= 0.0) {
          rho = 0.0;
          break;
        }
        rho *= std::pow(w.conc(q, c, k), w.A(k, r));
      }
      rate[r - 1] = rho;
      for (Int i = 1; i <= w.nc; ++i)
        if (std::fabs(w.NU(i, r)) >= w.floor) gen[i - 1] += w.NU(i, r) * rho;
    }
  }
  for (Int i = 0; i < w.nc; ++i) g[i] = gv[i] + gl[i];
}

// 8. to 11. Derivatives: each term times the rate, spread over the stoichiometry.
void pwlr_derivatives(const PowerLaw& w, const Real* rate, const Real* gv, const Real* gl, Real* dgvdv, Real* dgldl,
                      Real* dglda, Real* dgdt, Real* dgdp, Real* dgvdh, Real* dgldh) {
  const Int nc = w.nc;
  for (const Phase& q : w.ph) {
    if (!PowerLaw::runs(q)) continue;
    Real* dgdn = q.vapour ? dgvdv : dgldl;
    for (Int r = q.first; r <= q.last; ++r) {
      const Int c = w.code[r - 1];
      if (q.vapour && c == 13) continue;
      const Real rho = rate[r - 1];
      Real suma = 0;
      for (Int k = 1; k <= nc; ++k) suma += w.A(k, r);
      const bool act = !q.vapour && activity_code(c);
      const bool vol = q.vapour ? (c == 14 || c == 16) : (c == 4 || c == 6);
      const bool mass = q.vapour ? c == 15 : c == 5;
      // The molality's water term is exact while the water mass is above its floor.
      const bool molal = !q.vapour && c == 3 && !w.wfloored;
      Real sa = 0, st = 0, sp = 0;
      for (Int k = 1; k <= nc; ++k) {
        const Real ak = w.A(k, r);
        Real term = std::fabs(ak) >= w.floor ? ak / std::max(q.n[k - 1], kTiny) : 0.0;
        if (molal) {
          if (k == w.iw) term = (ak - suma) / std::max(q.n[k - 1], kTiny);
        } else {
          if (vol) term -= suma * q.vbar[k - 1] / (q.vm * q.total);
          else if (mass)
            term -= suma * w.mw(k) / (q.mbar * q.total);
          else term -= suma / q.total;
        }
        if (act) {
          for (Int m = 1; m <= nc; ++m)
            if (std::fabs(w.A(m, r)) >= w.floor)
              term += w.A(m, r) * w.dgamdl[(k - 1) * nc + m - 1] / std::max(w.gam[m - 1], kTiny);
          if (std::fabs(ak) >= w.floor) {
            const Real wk = ak / std::max(w.gam[k - 1], kTiny);
            if (w.wanta) sa += wk * w.dgamda[k - 1];
            st += wk * w.dgamdt[k - 1];
            if (w.wantp) sp += wk * w.dgamdp[k - 1];
          }
        }
        w.spread(r, rho, dgdn + (k - 1) * nc, term);
      }
      if (act && w.wanta) w.spread(r, rho, dglda, sa);
      w.spread(r, rho, dgdt,
               w.ea[r - 1] / (w.rgas * w.T * w.T) + w.tn[r - 1] / w.T + st - (vol ? suma * q.dvmdt / q.vm : 0.0));
      if (w.wantp) {
        Real tp = sp - (vol ? suma * q.dvmdp / q.vm : 0.0);
        if (q.vapour && c == 19) tp += suma / w.P;
        w.spread(r, rho, dgdp, tp);
      }
    }
    // The hold-up: given as a residence time it grows with every component flow of the phase.
    const Real* gen = q.vapour ? gv : gl;
    Real* dh = q.vapour ? dgvdh : dgldh;
    for (Int i = 0; i < nc; ++i) {
      if (q.timed)
        for (Int k = 0; k < nc; ++k) dgdn[k * nc + i] += gen[i] / q.total;
      dh[i] = gen[i] / (q.timed ? q.time : q.hold);
    }
  }
}

}  // namespace

void RDPWLR(const Int* dims, const Int* nr, const Int* nv, const Int* nl, const Real* t, const Real* p, const Real* vt,
            const Real* lt, const Real* v, const Real* l, const Real* x, const Real* y, const Int* complist,
            const Int* code, const Real* nu, const Real* k0, const Real* tn, const Real* ea, const Real* a,
            const Int* /*vkind*/, const Real* hv, const Real* tauv, const Int* /*lkind*/, const Real* hl,
            const Real* taul, const Real* vmv, const Real* vbv, const Real* dvmvdt, const Real* dvmvdp, const Real* vml,
            const Real* vbl, const Real* dvmldt, const Real* dvmldp, Real* rate, Real* gv, Real* gl, Real* g,
            Real* dgvdv, Real* dgldl, Real* dglda, Real* dgdt, Real* dgdp, const Real* t0, const Int* mode,
            const Int* pwant, const Int* awant, const Real* gam, const Real* dgamdl, const Real* dgamda,
            const Real* dgamdt, const Real* dgamdp, Real* dgvdh, Real* dgldh) {
  PowerLaw w;
  const Int nc = w.nc = dims[0], n = w.n = *nr, nvap = w.nvap = *nv, nliq = w.nliq = *nl, md = w.md = *mode;
  w.floor = DMS_RGLOB.r(dmsw::FLOOR), w.rmiss = DMS_RGLOB.r(dmsw::RMISS);
  w.rgas = PPUTL_PPGLOB.r(3);
  const bool wantp = w.wantp = (*pwant & 1) != 0;
  w.wanta = (*awant & 1) != 0;
  w.T = *t, w.P = *p;
  w.complist = complist, w.code = code, w.nu = nu, w.k0 = k0, w.tn = tn, w.ea = ea, w.a = a, w.t0 = t0;
  w.gam = gam, w.dgamdl = dgamdl, w.dgamda = dgamda, w.dgamdt = dgamdt, w.dgamdp = dgamdp;

  // 1. and 2. Clear what this mode writes.
  if (md < 2) {
    std::fill(rate, rate + n, 0.0);
    std::fill(gv, gv + nc, 0.0), std::fill(gl, gl + nc, 0.0), std::fill(g, g + nc, 0.0);
  }
  if (md >= 1) {
    std::fill(dgdt, dgdt + nc, 0.0);
    if (wantp) std::fill(dgdp, dgdp + nc, 0.0);
    std::fill(dglda, dglda + nc, 0.0);
    std::fill(dgvdv, dgvdv + nc * nc, 0.0), std::fill(dgldl, dgldl + nc * nc, 0.0);
    std::fill(dgvdh, dgvdh + nc, 0.0), std::fill(dgldh, dgldh + nc, 0.0);
  }

  // 3. and 4. The two phases, a residence time making the hold-up flow x time.
  Phase* ph = w.ph;
  ph[0].vapour = true, ph[0].first = 1, ph[0].last = nvap, ph[0].total = *vt, ph[0].n = v, ph[0].f = y;
  ph[0].timed = w.given(*tauv), ph[0].time = *tauv, ph[0].hold = ph[0].timed ? *vt * *tauv : *hv;
  ph[0].vm = *vmv, ph[0].vbar = vbv, ph[0].dvmdt = dvmvdt ? *dvmvdt : 0.0, ph[0].dvmdp = dvmvdp ? *dvmvdp : 0.0;
  ph[1].first = nvap + 1, ph[1].last = n, ph[1].total = *lt, ph[1].n = l, ph[1].f = x;
  ph[1].timed = w.given(*taul), ph[1].time = *taul, ph[1].hold = ph[1].timed ? *lt * *taul : *hl;
  ph[1].vm = *vml, ph[1].vbar = vbl, ph[1].dvmdt = dvmldt ? *dvmldt : 0.0, ph[1].dvmdp = dvmldp ? *dvmldp : 0.0;
  if (nvap != 0) ph[0].mbar = PPUTL_AVEMW(&nc, complist, y);
  if (nliq != 0) ph[1].mbar = PPUTL_AVEMW(&nc, complist, x);

  w.iw = UU_KDXC13.i(uufw::WATER);
  if (w.iw >= 1 && w.iw <= nc) {
    const Real m = plex(DMS_IPOFF1.i(dmsw::MW) + UU_KDXC13.i(uufw::WATERID)).r * x[w.iw - 1] / 1000.0;
    w.wfloored = m < kWaterFloor;
    w.wmass = std::max(kWaterFloor, m);
  }

  if (md < 2) {
    pwlr_rates(w, rate, gv, gl, g);
    if (md == 0) return;
  }
  pwlr_derivatives(w, rate, gv, gl, dgvdv, dgldl, dglda, dgdt, dgdp, dgvdh, dgldh);
}

}  // namespace kdx
