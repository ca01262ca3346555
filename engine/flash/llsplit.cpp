// Liquid-liquid splits for the three-phase column and the liquid-liquid K expressions.
// FLSH_LLEQM with an expression set splits at the expression's K-values; otherwise all three
// split rigorously: tangent-plane test, then equal fugacities in both liquids.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"

namespace {

// Splits liquid x over the list idx; returns a flash code. The second liquid is the one richer
// in the flagged components, or in water when nothing is flagged.
int split_list(kdx::Int n, const kdx::Int* idx, const kdx::Real* T, const kdx::Real* P, const kdx::Real* x,
               const kdx::Int* flags, kdx::Real* b1, kdx::Real* b2, kdx::Real* x1, kdx::Real* x2) {
  const kdx::flash::Thermo* t = kdx::flash::current_thermo();
  if (!t || n <= 0 || !idx || !T || !P || !x || !b1 || !b2 || !x1 || !x2) return kdx::flash::BAD_INPUT;
  std::vector<double> full(size_t(t->nc()), 0.0);
  for (kdx::Int k = 0; k < n; ++k) {
    if (idx[k] < 1 || idx[k] > t->nc()) return kdx::flash::BAD_INPUT;
    full[size_t(idx[k] - 1)] += x[k];
  }
  // The liquids the caller holds, as a start should the split's own trial not converge.
  std::vector<double> s1(size_t(t->nc()), 0.0), s2(s1);
  bool held = true;
  for (kdx::Int k = 0; k < n && held; ++k) {
    held = x1[k] >= 0 && x2[k] >= 0 && x1[k] <= 1 && x2[k] <= 1;
    s1[size_t(idx[k] - 1)] += held ? x1[k] : 0.0;
    s2[size_t(idx[k] - 1)] += held ? x2[k] : 0.0;
  }
  kdx::flash::Result r = kdx::flash::liquid_split(*t, full, *T, *P, held ? &s1 : nullptr, held ? &s2 : nullptr);
  if (r.code != kdx::flash::OK) return r.code;
  double f1 = 0, f2 = 0;
  bool any = false;
  for (kdx::Int k = 0; k < n; ++k)
    if (flags && kdx::on(flags[k])) {
      any = true;
      f1 += r.x1[size_t(idx[k] - 1)];
      f2 += r.x2[size_t(idx[k] - 1)];
    }
  const int w = t->water_index();
  if (!any && w >= 0) {
    f1 = r.x1[size_t(w)];
    f2 = r.x2[size_t(w)];
  }
  const bool swap = f1 > f2;
  *b1 = swap ? r.beta2 : r.beta1;
  *b2 = swap ? r.beta1 : r.beta2;
  for (kdx::Int k = 0; k < n; ++k) {
    x1[k] = (swap ? r.x2 : r.x1)[size_t(idx[k] - 1)];
    x2[k] = (swap ? r.x1 : r.x2)[size_t(idx[k] - 1)];
  }
  return kdx::flash::OK;
}

}  // namespace

extern "C" void FLSH_KLLEXP(const kdx::Int* n, const kdx::Real* T, const kdx::Real* coef, kdx::Real* K, kdx::Real* dKdT,
                            const kdx::Int* code) {
  if (!n || !T || !coef || !K || !(*T > 0)) return;
  const kdx::Int c = code ? *code : 1;
  for (kdx::Int i = 0; i < *n; ++i) {
    const kdx::Real* a = coef + 4 * i;
    const double lnk = std::clamp(a[0] + a[1] / *T + a[2] * std::log(*T) + a[3] * *T, -575.0, 46.0);
    K[i] = std::exp(lnk);
    if ((c == 2 || c == 3) && dKdT) dKdT[i] = K[i] * (-a[1] / (*T * *T) + a[2] / *T + a[3]);
  }
}

extern "C" void FLSH_LLSPLT(const kdx::Int* nc, const kdx::Real* T, const kdx::Real* P, kdx::Real* beta1,
                            kdx::Real* beta2, const kdx::Real* x, kdx::Real* x1, kdx::Real* x2, const kdx::Int* l2flags,
                            kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, const kdx::Int*,
                            const kdx::Int* idx, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*,
                            kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, const kdx::Int*,
                            const kdx::Real*, const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Real*,
                            kdx::Int* error) {
  const int c = split_list(nc ? *nc : 0, idx, T, P, x, l2flags, beta1, beta2, x1, x2);
  if (error) *error = c == kdx::flash::OK ? 0 : 1;
}

extern "C" void FLSH_LLEQM(const kdx::Int*, const kdx::Int* nc, const kdx::Real* T, const kdx::Real* P,
                           const kdx::Real* x, kdx::Real* x1, kdx::Real* x2, const kdx::Int* l2flags, kdx::Real* beta1,
                           kdx::Real* beta2, const kdx::Real*, const kdx::Real*, const kdx::Int* idx, const kdx::Int*,
                           const kdx::Real* kllcoef, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                           const kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*,
                           kdx::Real*, kdx::Real*, const kdx::Real*, const kdx::Real*, const kdx::Int* kllset,
                           const kdx::Int*, const kdx::Word*, const kdx::Word*, const kdx::Int*, const kdx::Int*,
                           const kdx::Int*, const kdx::Int*, kdx::Int* failed) {
  const kdx::Int n = nc ? *nc : 0;
  int c = kdx::flash::BAD_INPUT;
  if (kllset && *kllset >= 1 && kllcoef && n > 0 && T && x && x1 && x2 && beta1 && beta2) {
    // The expression gives K = x2/x1: a split at fixed K, liquid 2 in the role of the vapour.
    std::vector<double> K(static_cast<size_t>(n)), z(x, x + n), a, b;
    kdx::Int one = 1;
    FLSH_KLLEXP(&n, T, kllcoef, K.data(), nullptr, &one);
    double zs = 0;
    for (double& v : z) zs += (v = std::max(v, 0.0));
    if (zs > 0) {
      for (double& v : z) v /= zs;
      double beta = 0;
      if (kdx::flash::rachford_rice(z, K, beta, a, b)) {
        *beta2 = beta;
        *beta1 = 1.0 - beta;
        double sa = 0, sb = 0;
        for (kdx::Int i = 0; i < n; ++i) {
          sa += a[size_t(i)];
          sb += b[size_t(i)];
        }
        for (kdx::Int i = 0; i < n; ++i) {
          x1[i] = a[size_t(i)] / sa;
          x2[i] = b[size_t(i)] / sb;
        }
        c = kdx::flash::OK;
      }
    }
  } else {
    c = split_list(n, idx, T, P, x, l2flags, beta1, beta2, x1, x2);
  }
  if (failed) *failed = c == kdx::flash::OK ? 0 : -1;
}

extern "C" void FLSH_LLSHYB(const kdx::Int* nc, const kdx::Real* T, const kdx::Real* P, kdx::Real* beta1,
                            kdx::Real* beta2, kdx::Int* status, const kdx::Int* idx, const kdx::Int*,
                            const kdx::Real* x, kdx::Real* x1, kdx::Real* x2, kdx::Real*, kdx::Real*, kdx::Real*,
                            kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*,
                            kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*,
                            kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*,
                            kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*,
                            kdx::Real*, kdx::Real*, kdx::Real*, const kdx::Int* l2flags, const kdx::Real*) {
  const int c = split_list(nc ? *nc : 0, idx, T, P, x, l2flags, beta1, beta2, x1, x2);
  if (status) *status = c == kdx::flash::OK ? 0 : 3;
}
