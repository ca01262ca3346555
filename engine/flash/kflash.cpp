// Small flash-library entries: the flash at given K-values, normalisation, temperature from
// enthalpy and activity coefficients from fugacity coefficients.
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"

using namespace kdx;
using namespace kdx::flash;

namespace {
// A composition over a component list, spread over the engine's components.
bool spread(const Thermo& t, Int n, const Int* idx, const Real* x, std::vector<double>& full) {
  full.assign(size_t(t.nc()), 0.0);
  for (Int k = 0; k < n; ++k) {
    if (idx[k] < 1 || idx[k] > t.nc() || !(x[k] >= 0)) return false;
    full[size_t(idx[k] - 1)] += x[k];
  }
  return true;
}
}  // namespace

extern "C" void FLSH_KFLASH(const Int* n, const Real* z, const Real* K, Real* vf, const Real*, const Real*, Real* x,
                            Real* y) {
  if (!n || *n <= 0 || !z || !K || !vf || !x || !y) return;
  std::vector<double> zv(z, z + *n), kv(K, K + *n), xv, yv;
  double zs = 0;
  for (auto& v : zv) zs += (v = std::max(v, 0.0));
  for (auto& v : kv) v = std::isfinite(v) ? std::max(v, 0.0) : 1e300;
  if (!(zs > 0)) return;
  for (auto& v : zv) v /= zs;
  double b = 0;
  if (!rachford_rice(zv, kv, b, xv, yv)) return;
  // At a bound one phase is incipient: its composition is normalised to read as mole fractions.
  double sx = 0, sy = 0;
  for (Int i = 0; i < *n; ++i) {
    sx += xv[size_t(i)];
    sy += yv[size_t(i)];
  }
  for (Int i = 0; i < *n; ++i) {
    x[i] = sx > 0 ? xv[size_t(i)] / sx : 0.0;
    y[i] = sy > 0 ? yv[size_t(i)] / sy : 0.0;
  }
  *vf = b;
}

extern "C" void FLSH_NORMX(const Real* flows, Real* x, const Int* n, Real* sum) {
  if (!n || *n <= 0 || !flows || !x) return;
  double s = 0;
  for (Int i = 0; i < *n; ++i) s += flows[i];
  for (Int i = 0; i < *n; ++i) x[i] = s != 0 ? flows[i] / s : 0.0;
  if (sum) *sum = s;
}

extern "C" void FLSH_TEMPMS(const Int* phase, Real* T, const Real* P, const Int* nc, const Int* idx, const Real* x,
                            const Int*, const Int*, const Int*, const Int*, const Real* tol, const Int* maxit, Real*,
                            const Real* h, Int* status, const Int*, const Int*) {
  auto done = [&](Int c) {
    if (status) *status = c;
  };
  const Thermo* t = current_thermo();
  std::vector<double> full;
  if (!t || !T || !P || !nc || !idx || !x || !h || !spread(*t, *nc, idx, x, full)) return done(BAD_INPUT);
  Spec s;
  s.kind = Kind::DutyP;
  s.P = *P;
  s.h = *h;
  s.phases = 1;
  s.single = phase && *phase == 2 ? Phase::Liquid : Phase::Vapour;
  s.maxit = maxit && *maxit > 0 && *maxit < 100000 ? int(*maxit) : int(kDefaultMaxit);
  s.tol = tol && *tol > 0 && *tol < 1 ? *tol : 1e-6;
  if (std::isfinite(*T) && *T > 0 && *T < DMS_RGLOB.r(dmsw::RMISS)) s.T_estimate = *T;
  if (DMS_RGLOB.r(dmsw::TLOWER) > 0 && DMS_RGLOB.r(dmsw::TUPPER) > DMS_RGLOB.r(dmsw::TLOWER)) {
    s.T_min = DMS_RGLOB.r(dmsw::TLOWER);
    s.T_max = DMS_RGLOB.r(dmsw::TUPPER);
  }
  Result r = kdx::flash::flash(*t, full, s);
  if (r.converged()) *T = r.T;
  done(r.code);
}

extern "C" void FLSH_ZGAMMA(const Real* T, const Real* P, const Int* nc, const Int* idx, const Real* x, const Int*,
                            const Real* lnphi, Real* lngamma, Int* status) {
  auto done = [&](Int c) {
    if (status) *status = c;
  };
  const Thermo* t = current_thermo();
  std::vector<double> full;
  if (!t || !T || !P || !nc || !idx || !x || !lnphi || !lngamma || !spread(*t, *nc, idx, x, full))
    return done(BAD_INPUT);
  std::vector<double> pure(size_t(t->nc()), 0.0), out(size_t(t->nc()), 0.0);
  for (Int k = 0; k < *nc; ++k) {
    std::fill(pure.begin(), pure.end(), 0.0);
    pure[size_t(idx[k] - 1)] = 1.0;
    if (!t->lnphi(Phase::Liquid, *T, *P, pure.data(), out.data())) return done(PROPERTY_FAILED);
    lngamma[k] = lnphi[k] - out[size_t(idx[k] - 1)];
  }
  done(OK);
}
