// Small flash-library entries: the flash at given K-values, normalisation, temperature from
// enthalpy and activity coefficients from fugacity coefficients.
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"

namespace {
// A composition over a component list, spread over the engine's components.
bool spread(const kdx::flash::Thermo& t, kdx::Int n, const kdx::Int* idx, const kdx::Real* x,
            std::vector<double>& full) {
  full.assign(size_t(t.nc()), 0.0);
  for (kdx::Int k = 0; k < n; ++k) {
    // Indices count from 1. The negated comparison also rejects a NaN, which x[k] < 0 would let
    // through.
    if (idx[k] < 1 || idx[k] > t.nc() || !(x[k] >= 0)) return false;
    // A component listed twice is added up: 0.2 and 0.3 under one index give 0.5.
    full[size_t(idx[k] - 1)] += x[k];
  }
  return true;
}
}  // namespace

extern "C" void FLSH_KFLASH(const kdx::Int* n, const kdx::Real* z, const kdx::Real* K, kdx::Real* vf, const kdx::Real*,
                            const kdx::Real*, kdx::Real* x, kdx::Real* y) {
  if (!n || *n <= 0 || !z || !K || !vf || !x || !y) return;
  std::vector<double> zv(z, z + *n), kv(K, K + *n), xv, yv;
  double zs = 0;
  // Negative amounts count as none. A NaN passes through the maximum into the sum, where the test
  // below stops it before any output is written.
  for (auto& v : zv) zs += (v = std::max(v, 0.0));
  // A K that is not finite is replaced by a huge one, so the component goes almost wholly to the
  // vapour.
  for (auto& v : kv) v = std::isfinite(v) ? std::max(v, 0.0) : 1e300;
  if (!(zs > 0)) return;
  for (auto& v : zv) v /= zs;
  double b = 0;
  if (!kdx::flash::rachford_rice(zv, kv, b, xv, yv)) return;
  // At a bound one phase is incipient: its composition is normalised to read as mole fractions.
  double sx = 0, sy = 0;
  for (kdx::Int i = 0; i < *n; ++i) {
    sx += xv[size_t(i)];
    sy += yv[size_t(i)];
  }
  // With both K at 0.5 the vapour fraction stays at 0 and y = K x sums to 0.5; dividing by that
  // sum doubles it to proper fractions.
  for (kdx::Int i = 0; i < *n; ++i) {
    x[i] = sx > 0 ? xv[size_t(i)] / sx : 0.0;
    y[i] = sy > 0 ? yv[size_t(i)] / sy : 0.0;
  }
  *vf = b;
}

extern "C" void FLSH_NORMX(const kdx::Real* flows, kdx::Real* x, const kdx::Int* n, kdx::Real* sum) {
  if (!n || *n <= 0 || !flows || !x) return;
  double s = 0;
  for (kdx::Int i = 0; i < *n; ++i) s += flows[i];
  // The test is for zero, not for positive, so flows of -2 and -6 give 0.25 and 0.75 with a sum of
  // -8. The sum is complete before the first write, so x may be the same array as flows.
  for (kdx::Int i = 0; i < *n; ++i) x[i] = s != 0 ? flows[i] / s : 0.0;
  if (sum) *sum = s;
}

extern "C" void FLSH_TEMPMS(const kdx::Int* phase, kdx::Real* T, const kdx::Real* P, const kdx::Int* nc,
                            const kdx::Int* idx, const kdx::Real* x, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                            const kdx::Int*, const kdx::Real* tol, const kdx::Int* maxit, kdx::Real*,
                            const kdx::Real* h, kdx::Int* status, const kdx::Int*, const kdx::Int*) {
  auto done = [&](kdx::Int c) {
    if (status) *status = c;
  };
  const kdx::flash::Thermo* t = kdx::flash::current_thermo();
  std::vector<double> full;
  if (!t || !T || !P || !nc || !idx || !x || !h || !spread(*t, *nc, idx, x, full)) return done(kdx::flash::BAD_INPUT);
  kdx::flash::Spec s;
  s.kind = kdx::flash::Kind::DutyP;
  s.P = *P;
  s.h = *h;
  // Temperature from enthalpy is posed as a duty flash held to one phase, with h as the outlet
  // enthalpy.
  s.phases = 1;
  // Only code 2 selects the liquid; a null pointer or any other code means vapour.
  s.single = phase && *phase == 2 ? kdx::flash::Phase::Liquid : kdx::flash::Phase::Vapour;
  s.maxit = maxit && *maxit > 0 && *maxit < 100000 ? int(*maxit) : int(kdx::flash::kDefaultMaxit);
  s.tol = tol && *tol > 0 && *tol < 1 ? *tol : 1e-6;
  // T is both estimate and answer. A value that is not finite, not positive or at the missing mark
  // is no estimate.
  if (std::isfinite(*T) && *T > 0 && *T < DMS_RGLOB.r(kdx::dmsw::RMISS)) s.T_estimate = *T;
  if (DMS_RGLOB.r(kdx::dmsw::TLOWER) > 0 && DMS_RGLOB.r(kdx::dmsw::TUPPER) > DMS_RGLOB.r(kdx::dmsw::TLOWER)) {
    s.T_min = DMS_RGLOB.r(kdx::dmsw::TLOWER);
    s.T_max = DMS_RGLOB.r(kdx::dmsw::TUPPER);
  }
  kdx::flash::Result r = kdx::flash::flash(*t, full, s);
  // On failure T keeps the caller's value; only the status tells.
  if (r.converged()) *T = r.T;
  done(r.code);
}

extern "C" void FLSH_ZGAMMA(const kdx::Real* T, const kdx::Real* P, const kdx::Int* nc, const kdx::Int* idx,
                            const kdx::Real* x, const kdx::Int*, const kdx::Real* lnphi, kdx::Real* lngamma,
                            kdx::Int* status) {
  auto done = [&](kdx::Int c) {
    if (status) *status = c;
  };
  const kdx::flash::Thermo* t = kdx::flash::current_thermo();
  std::vector<double> full;
  // Spreading x serves as a check here: the loop below indexes by idx[k] and relies on each being
  // within 1 to nc.
  if (!t || !T || !P || !nc || !idx || !x || !lnphi || !lngamma || !spread(*t, *nc, idx, x, full))
    return done(kdx::flash::BAD_INPUT);
  std::vector<double> pure(size_t(t->nc()), 0.0), out(size_t(t->nc()), 0.0);
  for (kdx::Int k = 0; k < *nc; ++k) {
    std::fill(pure.begin(), pure.end(), 0.0);
    pure[size_t(idx[k] - 1)] = 1.0;
    if (!t->lnphi(kdx::flash::Phase::Liquid, *T, *P, pure.data(), out.data())) return done(kdx::flash::PROPERTY_FAILED);
    // The activity coefficient is the ratio of the fugacity coefficient in the mixture to that of
    // the pure liquid at the same T and P, hence a difference of logarithms: -0.2 against -0.5
    // gives 0.3. If the model fails on a later component, the entries already written remain.
    lngamma[k] = lnphi[k] - out[size_t(idx[k] - 1)];
  }
  done(kdx::flash::OK);
}
