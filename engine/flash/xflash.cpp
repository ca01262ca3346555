// FLSH_XFLASH: flash of a composition over a component list, with the simple K-value model
// (ln Kb = A + B (1/T - 1/T0), K_i = alpha_i Kb) fitted at the result for the initial profiles.
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"
#include "engine/dms/words.h"

namespace {

bool xflash_given(kdx::Real v) { return std::isfinite(v) && std::fabs(v) < DMS_RGLOB.r(kdx::dmsw::RMISS); }

// Feed-weighted mean ln K at T with the phase compositions held: the base volatility.
bool base_lnK(const kdx::flash::Thermo& t, double T, double P, const kdx::flash::Result& r,
              const std::vector<double>& z, double& out) {
  const int n = t.nc();
  std::vector<double> fl(n), fv(n);
  if (!t.lnphi(kdx::flash::Phase::Liquid, T, P, r.x1.data(), fl.data()) ||
      !t.lnphi(kdx::flash::Phase::Vapour, T, P, r.y.data(), fv.data()))
    return false;
  double s = 0, w = 0;
  // Nonvolatile species have no K on the model's scale: their trace would pull the base down.
  for (int i = 0; i < n; ++i)
    if (z[i] > 0 && !t.nonvolatile(i)) {
      s += z[i] * (fl[i] - fv[i]);
      w += z[i];
    }
  out = w > 0 ? s / w : 0.0;
  return std::isfinite(out);
}

}  // namespace

extern "C" void FLSH_XFLASH(const kdx::Int* nc, const kdx::Int* idx, const kdx::Real* z, kdx::Real* x, kdx::Real* y,
                            kdx::Real* T, const kdx::Real* P, kdx::Real* vf, const kdx::Int*, const kdx::Int*,
                            const kdx::Int* code, const kdx::Real* tol, const kdx::Int* maxit, const kdx::Int* fw,
                            const kdx::Int* fwcomp, kdx::Int* status, kdx::Word*, kdx::Word*, kdx::Real* result) {
  kdx::flash::set_work_layout();
  auto fail = [&](kdx::Int c) {
    if (status) *status = -c;
    DMS_FLSCM2.i(kdx::dmsw::FLASH_FAULT) = c;
    kdx::flash::set_last_code(c);
  };
  const kdx::flash::Thermo* t = kdx::flash::current_thermo();
  const kdx::Int n = nc ? *nc : 0;
  if (!t || n <= 0 || !idx || !z || !x || !y || !T || !P || !vf || !code) return fail(kdx::flash::BAD_INPUT);
  std::vector<double> zf(size_t(t->nc()), 0.0);
  for (kdx::Int k = 0; k < n; ++k) {
    if (idx[k] < 1 || idx[k] > t->nc()) return fail(kdx::flash::BAD_INPUT);
    zf[size_t(idx[k] - 1)] += z[k];
  }
  kdx::flash::Spec s;
  s.P = *P;
  s.maxit = maxit && *maxit > 0 && *maxit < 100000 ? int(*maxit) : int(kdx::flash::kDefaultMaxit);
  s.tol = tol && *tol > 0 && *tol < 1 ? *tol : 1e-6;
  if (DMS_RGLOB.r(kdx::dmsw::TLOWER) > 0 && DMS_RGLOB.r(kdx::dmsw::TUPPER) > DMS_RGLOB.r(kdx::dmsw::TLOWER)) {
    s.T_min = DMS_RGLOB.r(kdx::dmsw::TLOWER);
    s.T_max = DMS_RGLOB.r(kdx::dmsw::TUPPER);
  }
  if (fw && *fw == 1 && fwcomp && *fwcomp >= 1 && *fwcomp <= n) s.water = 1;
  if (*code == 2) {
    s.kind = kdx::flash::Kind::TP;
    s.T = *T;
  } else if (*code == 3) {
    s.kind = kdx::flash::Kind::VfP;
    s.vf = xflash_given(*vf) ? *vf : 0.5;
    if (xflash_given(*T) && *T > 0) s.T_estimate = *T;
  } else {
    return fail(kdx::flash::BAD_INPUT);
  }
  kdx::flash::Result r = kdx::flash::flash(*t, zf, s);
  kdx::flash::set_last_code(r.code);  // FLSH_FLSTAT answers for this flash too
  if (r.code != kdx::flash::OK) DMS_FLSCM2.i(kdx::dmsw::FLASH_FAULT) = r.code;
  if (status) *status = r.converged() ? 0 : -r.code;
  if (r.y.empty()) return;
  for (kdx::Int k = 0; k < n; ++k) {
    x[k] = r.x[size_t(idx[k] - 1)];
    y[k] = r.y[size_t(idx[k] - 1)];
  }
  *T = r.T;
  *vf = r.vf;
  // The simple model: base K at T0 and its slope in 1/T from a second temperature, at the
  // compositions found (a fit of the volatility, not another flash).
  double lk0 = 0, lk1 = 0;
  const double T0 = r.T, T1 = r.T + 1.0;
  double B = 0;
  if (base_lnK(*t, T0, s.P, r, zf, lk0) && base_lnK(*t, T1, s.P, r, zf, lk1)) B = (lk1 - lk0) / (1.0 / T1 - 1.0 / T0);
  if (result) {
    result[0] = r.T;
    result[1] = s.P;
    result[2] = T0;
    result[3] = std::exp(lk0);
    result[4] = s.P;
    result[5] = B;
    result[6] = r.vf;
    const double bl = r.beta1 + r.beta2;
    result[7] = bl > 0 ? r.beta1 / bl : 1.0;
  }
  const kdx::Int roff = DMS_STWKWK.i(kdx::stwk::RAREA);
  if (roff > 0 && DMS_PLEX != nullptr && n <= kdx::flash::kMaxListed) {
    for (kdx::Int k = 0; k < n; ++k) {
      // A nonvolatile species (ion, salt) has the zero K the flash gave it, not the model's
      // trace: a start that counts it volatile puts the column's dew point hundreds of kelvin up.
      const double K = t->nonvolatile(int(idx[k] - 1)) ? 0.0 : r.K[size_t(idx[k] - 1)];
      DMS_PLEX[roff + k - 1].r = K > 0 ? K / std::exp(lk0) : 0.0;
      DMS_PLEX[roff + n + k - 1].r = K;
    }
  }
}
