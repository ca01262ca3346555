// One stage's arguments of the mass-transfer correlations, callable as the plain routines and as
// their twins, for a packed and a tray stage of ordinary column conditions.
#pragma once
#include <array>
#include <vector>

#include "engine/dms/dms.h"
#include "src/ratebased/correlations/correlations.h"

namespace kdx::test {

// The active arguments in the twins' order; a direction moves one of them.
enum Active { FLOWL, FLOWV, PRES, TEMPL, AMWL, AMWV, VISCL, RHOML, SIGMA, VISCV, RHOMV, AINT, ACOL, DIAM, HSEG,
              TRAUX, AACT, FPL, WLEN, NACTIVE };

struct MtcArgs {
  std::array<Real, NACTIVE> x{};  // active values
  Real tempv = 350.0, dnom = 0.025, pkarea = 200.0, sigc = 0.061, pkaux = 0.0, eps = 0.95, hweir = 0.05;
  Real fldat1 = 0.0, fldat2 = 0.0, fhole = 0.1, fldat3 = 0.6, pitch = 0.0125;
  std::vector<Real> pkdata = std::vector<Real>(20, 0.0);
  std::vector<Real> gencor = std::vector<Real>(48, 0.0);
  Int kstg = 3, isect = 1, icorr = 1, imiss = dms::kIntMissing, iptype = 2, npass = 1, itraux = 0, ilchar = 1,
      ivelb = 1, istgb = 1, istge = 10, larea = 0;

  // A packed stage of a 1 m column: 750 kg/m3 liquid, 2.25 kg/m3 vapour, F about 1 Pa^0.5.
  static MtcArgs packing(Int code) {
    MtcArgs a;
    a.x = {0.02, 0.025, 1.0e5, 350.0, 50.0, 45.0, 3.0e-4, 15.0, 0.02, 9.0e-6, 0.05, 150.0, 0.785, 1.0, 0.5,
           0.0, 0.0, 0.0, 0.0};
    a.icorr = code;
    a.pkdata[4 - 1] = 1.2, a.pkdata[5 - 1] = 0.4;                           // Billet-Schultes CL, CV
    a.pkdata[6 - 1] = 0.024, a.pkdata[7 - 1] = 0.017, a.pkdata[8 - 1] = 0.012;  // corrugation base, side, height
    a.pkdata[9 - 1] = 0.35, a.pkdata[10 - 1] = 1.0, a.pkdata[11 - 1] = 45.0;  // FSE, C10, angle
    for (int k = 1; k <= 13; ++k) a.gencor[k - 1] = std::array<Real, 13>{0.5, 0.7, 0.1, 0.33, 0.2, -0.1, 0.01,
                                                                         0.1, 0.6, 0.5, -0.05, 0.3, 0.1}[k - 1];
    return a;
  }
  // Billet and Schultes' loading, flooding and hold-up constants (CS, CFl, Ch of 25 mm metal Pall
  // rings, whose area and voids the packed stage nearly has): the RASCHIG and BILLET-99 forms run.
  MtcArgs& with_loading_constants() {
    pkdata[12 - 1] = 2.627, pkdata[13 - 1] = 2.083, pkdata[14 - 1] = 0.719;
    return *this;
  }
  // A sieve tray of the same column: 0.6 m2 bubbling area, 0.7 m weir, 50 mm weir height.
  static MtcArgs tray(Int code) {
    MtcArgs a = packing(code);
    a.isect = 2;
    a.x[AACT] = 0.6, a.x[WLEN] = 0.7, a.x[FPL] = 0.6;
    for (int k = 1; k <= 11; ++k)
      a.gencor[k - 1] = std::array<Real, 11>{0.3, 0.6, 0.1, 0.5, 0.2, 0.02, 0.3, 0.5, 0.5, -0.1, 0.1}[k - 1];
    return a;
  }

  struct Out {
    Real k = -1.0, n = -1.0;
  };
  Out plain(bool vapour) const {
    auto v = x;
    Out o;
    auto f = vapour ? VT_VMTRFC : VT_LMTRFC;
    f(&kstg, &v[FLOWL], &v[FLOWV], &v[PRES], &v[TEMPL], &tempv, &v[AMWL], &v[AMWV], &v[VISCL], &v[RHOML], &v[SIGMA],
      &v[VISCV], &v[RHOMV], &v[AINT], &o.k, &o.n, &isect, &icorr, &v[ACOL], &v[DIAM], &v[HSEG], &dnom, &pkarea,
      &sigc, &pkaux, pkdata.data(), &eps, &imiss, &iptype, &hweir, &v[TRAUX], &v[AACT], &v[FPL], &npass, &v[WLEN],
      &fldat1, &fldat2, &fhole, &itraux, &fldat3, &pitch, &ilchar, &ivelb, gencor.data(), &istgb, &istge, &larea);
    return o;
  }
  // The twin with direction k the unit change of active argument k (p directions).
  Out twin(bool vapour, Int p, std::vector<Real>& gk) {
    auto v = x;
    std::vector<std::array<Real, 100>> g(NACTIVE);
    for (int i = 0; i < NACTIVE; ++i) {
      g[i].fill(0.0);
      if (i < p) g[i][i] = 1.0;
    }
    gk.assign(100, -7.0);
    Int ld = 100;
    Out o;
    auto f = vapour ? G_VT_VMTRFC : G_VT_LMTRFC;
    f(p, kstg, v[FLOWL], g[FLOWL].data(), ld, v[FLOWV], g[FLOWV].data(), ld, v[PRES], g[PRES].data(), ld, v[TEMPL],
      g[TEMPL].data(), ld, tempv, v[AMWL], g[AMWL].data(), ld, v[AMWV], g[AMWV].data(), ld, v[VISCL],
      g[VISCL].data(), ld, v[RHOML], g[RHOML].data(), ld, v[SIGMA], g[SIGMA].data(), ld, v[VISCV], g[VISCV].data(),
      ld, v[RHOMV], g[RHOMV].data(), ld, v[AINT], g[AINT].data(), ld, o.k, gk.data(), ld, o.n, isect, icorr,
      v[ACOL], g[ACOL].data(), ld, v[DIAM], g[DIAM].data(), ld, v[HSEG], g[HSEG].data(), ld, dnom, pkarea, sigc,
      pkaux, pkdata.data(), eps, imiss, iptype, hweir, v[TRAUX], g[TRAUX].data(), ld, v[AACT], g[AACT].data(), ld,
      v[FPL], g[FPL].data(), ld, npass, v[WLEN], g[WLEN].data(), ld, fldat1, fldat2, fhole, itraux, fldat3, pitch,
      ilchar, ivelb, gencor.data(), istgb, istge, larea);
    return o;
  }
};

}  // namespace kdx::test
