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
#include "src/shared/store.h"
#include "engine/dms/words.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/newton2p/reactions.h"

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

}  // namespace

void RDPWLR(const Int* dims, const Int* nr, const Int* nv, const Int* nl, const Real* t, const Real* p,
            const Real* vt, const Real* lt, const Real* v, const Real* l, const Real* x, const Real* y,
            const Int* complist, const Int* code, const Real* nu, const Real* k0, const Real* tn, const Real* ea,
            const Real* a, const Int* /*vkind*/, const Real* hv, const Real* tauv, const Int* /*lkind*/,
            const Real* hl, const Real* taul, const Real* vmv, const Real* vbv, const Real* dvmvdt,
            const Real* dvmvdp, const Real* vml, const Real* vbl, const Real* dvmldt, const Real* dvmldp, Real* rate,
            Real* gv, Real* gl, Real* g, Real* dgvdv, Real* dgldl, Real* dglda, Real* dgdt, Real* dgdp,
            const Real* t0, const Int* mode, const Int* pwant, const Int* awant, const Real* gam,
            const Real* dgamdl, const Real* dgamda, const Real* dgamdt, const Real* dgamdp, Real* dgvdh,
            Real* dgldh) {
  const Int nc = dims[0], n = *nr, nvap = *nv, nliq = *nl, md = *mode;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR), rmiss = DMS_RGLOB.r(dmsw::RMISS);
  const Real rgas = PPUTL_PPGLOB.r(3);
  const bool wantp = (*pwant & 1) != 0, wanta = (*awant & 1) != 0;
  const Real T = *t, P = *p;
  auto given = [&](Real q) { return q != rmiss; };
  auto mw = [&](Int k) { return plex(DMS_IPOFF1.i(dmsw::MW) + complist[k - 1]).r; };
  auto NU = [&](Int i, Int r) { return nu[(r - 1) * nc + i - 1]; };
  auto A = [&](Int i, Int r) { return a[(r - 1) * nc + i - 1]; };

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
  Phase ph[2];
  ph[0].vapour = true, ph[0].first = 1, ph[0].last = nvap, ph[0].total = *vt, ph[0].n = v, ph[0].f = y;
  ph[0].timed = given(*tauv), ph[0].time = *tauv, ph[0].hold = ph[0].timed ? *vt * *tauv : *hv;
  ph[0].vm = *vmv, ph[0].vbar = vbv, ph[0].dvmdt = dvmvdt ? *dvmvdt : 0.0, ph[0].dvmdp = dvmvdp ? *dvmvdp : 0.0;
  ph[1].first = nvap + 1, ph[1].last = n, ph[1].total = *lt, ph[1].n = l, ph[1].f = x;
  ph[1].timed = given(*taul), ph[1].time = *taul, ph[1].hold = ph[1].timed ? *lt * *taul : *hl;
  ph[1].vm = *vml, ph[1].vbar = vbl, ph[1].dvmdt = dvmldt ? *dvmldt : 0.0, ph[1].dvmdp = dvmldp ? *dvmldp : 0.0;
  if (nvap != 0) ph[0].mbar = PPUTL_AVEMW(&nc, complist, y);
  if (nliq != 0) ph[1].mbar = PPUTL_AVEMW(&nc, complist, x);

  // The water of a molality basis: its mass per mole of liquid, floored (a column without water
  // is refused such a basis by the checks; the floor then stands alone).
  const Int iw = UU_KDXC13.i(uufw::WATER);
  Real wmass = kWaterFloor;
  bool wfloored = true;
  if (iw >= 1 && iw <= nc) {
    const Real m = plex(DMS_IPOFF1.i(dmsw::MW) + UU_KDXC13.i(uufw::WATERID)).r * x[iw - 1] / 1000.0;
    wfloored = m < kWaterFloor;
    wmass = std::max(kWaterFloor, m);
  }

  // Concentration of component k in the basis of code c.
  auto conc = [&](const Phase& q, Int c, Int k) -> Real {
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
  };
  auto lnk = [&](Int r) {
    const Real ref = t0[r - 1];
    const Real k = std::log(std::fabs(k0[r - 1]));
    if (given(ref) && ref != 0.0) return k + tn[r - 1] * std::log(T / ref) - ea[r - 1] / rgas * (1.0 / T - 1.0 / ref);
    return k + tn[r - 1] * std::log(T) - ea[r - 1] / (rgas * T);
  };
  auto runs = [&](const Phase& q) { return q.last >= q.first && q.total > 0.0 && q.hold > 0.0; };

  // 5. to 7. Rates and generation.
  if (md < 2) {
    for (Phase& q : ph) {
      if (!runs(q)) continue;
      Real* gen = q.vapour ? gv : gl;
      for (Int r = q.first; r <= q.last; ++r) {
        const Int c = code[r - 1];
        if (k0[r - 1] == 0.0 || (q.vapour && c == 13)) continue;
        Real rho = std::fabs(std::exp(std::min(lnk(r), kLnCap)) * q.hold);
        if (k0[r - 1] < 0.0) rho = -rho;
        for (Int k = 1; k <= nc && rho != 0.0; ++k) {
          if (std::fabs(A(k, r)) < floor) continue;
          if (q.f[k - 1] <= 0.0) {
            rho = 0.0;
            break;
          }
          rho *= std::pow(conc(q, c, k), A(k, r));
        }
        rate[r - 1] = rho;
        for (Int i = 1; i <= nc; ++i)
          if (std::fabs(NU(i, r)) >= floor) gen[i - 1] += NU(i, r) * rho;
      }
    }
    for (Int i = 0; i < nc; ++i) g[i] = gv[i] + gl[i];
    if (md == 0) return;
  }

  // 8. to 11. Derivatives: each term times the rate, spread over the stoichiometry.
  for (Phase& q : ph) {
    if (!runs(q)) continue;
    Real* dgdn = q.vapour ? dgvdv : dgldl;
    for (Int r = q.first; r <= q.last; ++r) {
      const Int c = code[r - 1];
      if (q.vapour && c == 13) continue;
      const Real rho = rate[r - 1];
      Real suma = 0;
      for (Int k = 1; k <= nc; ++k) suma += A(k, r);
      auto spread = [&](Real* out, Real term) {
        for (Int i = 1; i <= nc; ++i)
          if (std::fabs(NU(i, r)) >= floor) out[i - 1] += NU(i, r) * rho * term;
      };
      const bool act = !q.vapour && activity_code(c);
      const bool vol = q.vapour ? (c == 14 || c == 16) : (c == 4 || c == 6);
      const bool mass = q.vapour ? c == 15 : c == 5;
      // The molality's water term is exact while the water mass is above its floor.
      const bool molal = !q.vapour && c == 3 && !wfloored;
      Real sa = 0, st = 0, sp = 0;
      for (Int k = 1; k <= nc; ++k) {
        const Real ak = A(k, r);
        Real term = std::fabs(ak) >= floor ? ak / std::max(q.n[k - 1], kTiny) : 0.0;
        if (molal) {
          if (k == iw) term = (ak - suma) / std::max(q.n[k - 1], kTiny);
        } else {
          if (vol) term -= suma * q.vbar[k - 1] / (q.vm * q.total);
          else if (mass) term -= suma * mw(k) / (q.mbar * q.total);
          else term -= suma / q.total;
        }
        if (act) {
          for (Int m = 1; m <= nc; ++m)
            if (std::fabs(A(m, r)) >= floor)
              term += A(m, r) * dgamdl[(k - 1) * nc + m - 1] / std::max(gam[m - 1], kTiny);
          if (std::fabs(ak) >= floor) {
            const Real w = ak / std::max(gam[k - 1], kTiny);
            if (wanta) sa += w * dgamda[k - 1];
            st += w * dgamdt[k - 1];
            if (wantp) sp += w * dgamdp[k - 1];
          }
        }
        spread(dgdn + (k - 1) * nc, term);
      }
      if (act && wanta) spread(dglda, sa);
      spread(dgdt, ea[r - 1] / (rgas * T * T) + tn[r - 1] / T + st - (vol ? suma * q.dvmdt / q.vm : 0.0));
      if (wantp) {
        Real tp = sp - (vol ? suma * q.dvmdp / q.vm : 0.0);
        if (q.vapour && c == 19) tp += suma / P;
        spread(dgdp, tp);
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

}  // namespace kdx
