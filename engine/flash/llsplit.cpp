// Liquid-liquid splits for the three-phase column and the liquid-liquid K expressions.
// FLSH_LLEQM with an expression set splits at the expression's K-values; otherwise all three
// split rigorously: tangent-plane test, then equal fugacities in both liquids.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"

using namespace kdx;
using namespace kdx::flash;

namespace {

// Splits liquid x over the list idx; returns a flash code. The second liquid is the one richer
// in the flagged components, or in water when nothing is flagged.
int split_list(Int n, const Int* idx, const Real* T, const Real* P, const Real* x, const Int* flags, Real* b1,
               Real* b2, Real* x1, Real* x2) {
  const Thermo* t = current_thermo();
  if (!t || n <= 0 || !idx || !T || !P || !x || !b1 || !b2 || !x1 || !x2) return BAD_INPUT;
  std::vector<double> full(size_t(t->nc()), 0.0);
  for (Int k = 0; k < n; ++k) {
    if (idx[k] < 1 || idx[k] > t->nc()) return BAD_INPUT;
    full[size_t(idx[k] - 1)] += x[k];
  }
  Result r = liquid_split(*t, full, *T, *P);
  if (r.code != OK) return r.code;
  double f1 = 0, f2 = 0;
  bool any = false;
  for (Int k = 0; k < n; ++k)
    if (flags && on(flags[k])) {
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
  for (Int k = 0; k < n; ++k) {
    x1[k] = (swap ? r.x2 : r.x1)[size_t(idx[k] - 1)];
    x2[k] = (swap ? r.x1 : r.x2)[size_t(idx[k] - 1)];
  }
  return OK;
}

}  // namespace

extern "C" void FLSH_KLLEXP(const Int* n, const Real* T, const Real* coef, Real* K, Real* dKdT, const Int* code) {
  if (!n || !T || !coef || !K || !(*T > 0)) return;
  const Int c = code ? *code : 1;
  for (Int i = 0; i < *n; ++i) {
    const Real* a = coef + 4 * i;
    const double lnk = std::clamp(a[0] + a[1] / *T + a[2] * std::log(*T) + a[3] * *T, -575.0, 46.0);
    K[i] = std::exp(lnk);
    if ((c == 2 || c == 3) && dKdT) dKdT[i] = K[i] * (-a[1] / (*T * *T) + a[2] / *T + a[3]);
  }
}

extern "C" void FLSH_LLSPLT(const Int* nc, const Real* T, const Real* P, Real* beta1, Real* beta2, const Real* x,
                            Real* x1, Real* x2, const Int* l2flags, Real*, Real*, Real*, Real*, Real*, const Int*,
                            const Int* idx, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
                            Real*, Real*, const Int*, const Real*, const Int*, const Int*, const Int*, const Real*,
                            Int* error) {
  const int c = split_list(nc ? *nc : 0, idx, T, P, x, l2flags, beta1, beta2, x1, x2);
  if (error) *error = c == OK ? 0 : 1;
}

extern "C" void FLSH_LLEQM(const Int*, const Int* nc, const Real* T, const Real* P, const Real* x, Real* x1,
                           Real* x2, const Int* l2flags, Real* beta1, Real* beta2, const Real*, const Real*,
                           const Int* idx, const Int*, const Real* kllcoef, const Int*, const Int*, const Int*,
                           const Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, const Real*,
                           const Real*, const Int* kllset, const Int*, const Word*, const Word*, const Int*,
                           const Int*, const Int*, const Int*, Int* failed) {
  const Int n = nc ? *nc : 0;
  int c = BAD_INPUT;
  if (kllset && *kllset >= 1 && kllcoef && n > 0 && T && x && x1 && x2 && beta1 && beta2) {
    // The expression gives K = x2/x1: a split at fixed K, liquid 2 in the role of the vapour.
    std::vector<double> K(static_cast<size_t>(n)), z(x, x + n), a, b;
    Int one = 1;
    FLSH_KLLEXP(&n, T, kllcoef, K.data(), nullptr, &one);
    double zs = 0;
    for (double& v : z) zs += (v = std::max(v, 0.0));
    if (zs > 0) {
      for (double& v : z) v /= zs;
      double beta = 0;
      if (rachford_rice(z, K, beta, a, b)) {
        *beta2 = beta;
        *beta1 = 1.0 - beta;
        double sa = 0, sb = 0;
        for (Int i = 0; i < n; ++i) {
          sa += a[size_t(i)];
          sb += b[size_t(i)];
        }
        for (Int i = 0; i < n; ++i) {
          x1[i] = a[size_t(i)] / sa;
          x2[i] = b[size_t(i)] / sb;
        }
        c = OK;
      }
    }
  } else {
    c = split_list(n, idx, T, P, x, l2flags, beta1, beta2, x1, x2);
  }
  if (failed) *failed = c == OK ? 0 : -1;
}

extern "C" void FLSH_LLSHYB(const Int* nc, const Real* T, const Real* P, Real* beta1, Real* beta2, Int* status,
                            const Int* idx, const Int*, const Real* x, Real* x1, Real* x2, Real*, Real*, Real*,
                            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
                            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
                            Real*, Real*, Real*, Real*, Real*, Real*, Real*, const Int* l2flags, const Real*) {
  const int c = split_list(nc ? *nc : 0, idx, T, P, x, l2flags, beta1, beta2, x1, x2);
  if (status) *status = c == OK ? 0 : 3;
}
