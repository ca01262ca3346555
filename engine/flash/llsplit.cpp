// Liquid-liquid splits for the three-phase column and the liquid-liquid K expressions.
// FLSH_LLEQM with an expression set splits at the expression's K-values, with the block's user
// liquid-liquid K routine (set -2) at that routine's; otherwise all three split rigorously:
// tangent-plane test, then equal fugacities in both liquids.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/docall.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"
#include "engine/props/pputl.h"

namespace {

// FLSH_LLKEEP's mode: the splits keep a second liquid found beside a first liquid the model calls
// vapour-like.
bool g_keep_vapour_like = false;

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
  kdx::flash::Result r =
      kdx::flash::liquid_split(*t, full, *T, *P, held ? &s1 : nullptr, held ? &s2 : nullptr, g_keep_vapour_like);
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
  // Kept on request, a split whose vapour-like phase would be the second liquid is a liquid and
  // its own incipient vapour, as the default rule has it.
  if (r.vapour_like == (swap ? 1 : 2)) {
    *b1 = 1.0, *b2 = 0.0;
    for (kdx::Int k = 0; k < n; ++k) x1[k] = x2[k] = r.x[size_t(idx[k] - 1)];
    return kdx::flash::OK;
  }
  *b1 = swap ? r.beta2 : r.beta1;
  *b2 = swap ? r.beta1 : r.beta2;
  for (kdx::Int k = 0; k < n; ++k) {
    x1[k] = (swap ? r.x2 : r.x1)[size_t(idx[k] - 1)];
    x2[k] = (swap ? r.x1 : r.x2)[size_t(idx[k] - 1)];
  }
  return kdx::flash::OK;
}

// Liquid 2 at fixed K = x2/x1 of liquid z (normalised), liquid 2 in the role of the vapour: false
// when z is empty or the K-values are no numbers.
bool split_at_k(const std::vector<double>& K, std::vector<double> z, kdx::Real* b1, kdx::Real* b2, kdx::Real* x1,
                kdx::Real* x2) {
  double zs = 0;
  for (double& v : z) zs += (v = std::max(v, 0.0));
  if (!(zs > 0)) return false;
  for (double& v : z) v /= zs;
  double beta = 0;
  std::vector<double> a, b;
  if (!kdx::flash::rachford_rice(z, K, beta, a, b)) return false;
  *b2 = beta;
  *b1 = 1.0 - beta;
  double sa = 0, sb = 0;
  for (size_t i = 0; i < z.size(); ++i) sa += a[i], sb += b[i];
  for (size_t i = 0; i < z.size(); ++i) {
    x1[i] = sa > 0 ? a[i] / sa : z[i];
    x2[i] = sb > 0 ? b[i] / sb : z[i];
  }
  return true;
}

// What the split hands the user liquid-liquid K routine besides the liquids.
struct UserKllSplit {
  kdx::Int item = 0, n = 0, nipar = 0, nrpar = 0, level = 0;
  const kdx::Int *idx = nullptr, *opts = nullptr, *ipar = nullptr;
  const kdx::Real* rpar = nullptr;
  kdx::Real t = 0, p = 0;
};

// The user routine's K-values x2/x1 on the mole basis at liquids x1, x2: false when the block
// links no routine or a value is no K-value.
bool user_k(const UserKllSplit& u, const kdx::Real* x1, const kdx::Real* x2, std::vector<double>& K) {
  const kdx::Int table = FLSH_DYNLNK.i(1);
  const kdx::Word* entry = table >= 1 && DMS_PLEX[table + 2 - 1].i >= 1 ? &DMS_PLEX[table + 2 - 1] : nullptr;
  if (entry == nullptr) return false;
  static kdx::Int placeholder = 0;
  placeholder = DMS_INITV.i(2);
  const kdx::Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  K.assign(size_t(u.n), miss);
  kdx::Int n = u.n, msglev = u.level, pctrl = 0, status = 0, stage = u.item, nipar = u.nipar, nrpar = u.nrpar,
           basis = 0;
  kdx::Real t = u.t, p = u.p, unwanted = 0.0;
  void* v[80];
  for (void*& w : v) w = &placeholder;
  void* lead[] = {&t,     &p,         const_cast<kdx::Real*>(x1), const_cast<kdx::Real*>(x2), &n,
                  const_cast<kdx::Int*>(u.idx), const_cast<kdx::Int*>(u.opts), &msglev, &pctrl, K.data(),
                  &unwanted, &status, &nipar, const_cast<kdx::Int*>(u.ipar), &nrpar,
                  const_cast<kdx::Real*>(u.rpar), &stage, &basis};
  for (size_t i = 0; i < sizeof(lead) / sizeof(lead[0]); ++i) v[i] = lead[i] != nullptr ? lead[i] : &placeholder;
  kdx::dms::docall_list(entry, v);
  // A mass or volume basis ratio of fractions is the mole ratio divided by the liquids' ratio of
  // mean molecular weights or volumes.
  kdx::Real f = 1.0;
  if (basis == 1) f = PPUTL_AVEMW(&n, u.idx, x2) / PPUTL_AVEMW(&n, u.idx, x1);
  if (basis == 2) f = PPUTL_AVEVL(&n, u.idx, x2) / PPUTL_AVEVL(&n, u.idx, x1);
  if (!(f > 0.0) || !std::isfinite(f)) f = 1.0;
  for (double& k : K) {
    if (std::isnan(k) || !(k < miss)) return false;
    k = std::clamp(k * f, 1e-250, 1e100);
  }
  return true;
}

// The split at the user routine's K-values, which may follow the liquids: successive
// substitution from the rigorous split (or from the liquid itself where that finds one liquid).
int split_user(const UserKllSplit& u, const kdx::Real* x, const kdx::Int* flags, kdx::Real* b1, kdx::Real* b2,
               kdx::Real* x1, kdx::Real* x2) {
  const size_t n = size_t(u.n);
  if (split_list(u.n, u.idx, &u.t, &u.p, x, flags, b1, b2, x1, x2) != kdx::flash::OK)
    for (size_t i = 0; i < n; ++i) x1[i] = x2[i] = x[i];
  const std::vector<double> z(x, x + n);
  std::vector<double> K, last1(n), last2(n);
  constexpr int kUserSplitIter = 200;
  constexpr double kUserSplitTol = 1e-12;
  for (int it = 0; it < kUserSplitIter; ++it) {
    std::copy(x1, x1 + n, last1.begin());
    std::copy(x2, x2 + n, last2.begin());
    if (!user_k(u, x1, x2, K) || !split_at_k(K, z, b1, b2, x1, x2)) return kdx::flash::BAD_INPUT;
    double moved = 0;
    for (size_t i = 0; i < n; ++i) moved = std::max({moved, std::fabs(x1[i] - last1[i]), std::fabs(x2[i] - last2[i])});
    if (moved <= kUserSplitTol) return kdx::flash::OK;
  }
  return kdx::flash::NOT_CONVERGED;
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

extern "C" void FLSH_LLKEEP(const kdx::Int* keep, kdx::Int* was) {
  if (was) *was = g_keep_vapour_like ? 1 : 0;
  if (keep) g_keep_vapour_like = *keep != 0;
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

extern "C" void FLSH_LLEQM(const kdx::Int* item, const kdx::Int* nc, const kdx::Real* T, const kdx::Real* P,
                           const kdx::Real* x, kdx::Real* x1, kdx::Real* x2, const kdx::Int* l2flags, kdx::Real* beta1,
                           kdx::Real* beta2, const kdx::Real*, const kdx::Real*, const kdx::Int* idx,
                           const kdx::Int* proppair, const kdx::Real* kllcoef, const kdx::Int* nipar,
                           const kdx::Int* kllint, const kdx::Int* nrpar, const kdx::Real* kllreal, kdx::Real*,
                           kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*, kdx::Real*,
                           const kdx::Real*, const kdx::Real*, const kdx::Int* kllset, const kdx::Int*,
                           const kdx::Word*, const kdx::Word*, const kdx::Int*, const kdx::Int* level, const kdx::Int*,
                           const kdx::Int*, kdx::Int* failed) {
  const kdx::Int n = nc ? *nc : 0;
  int c = kdx::flash::BAD_INPUT;
  const bool whole = n > 0 && T && P && x && x1 && x2 && beta1 && beta2 && idx;
  if (kllset && *kllset >= 1 && kllcoef && whole) {
    std::vector<double> K(static_cast<size_t>(n));
    kdx::Int one = 1;
    FLSH_KLLEXP(&n, T, kllcoef, K.data(), nullptr, &one);
    if (split_at_k(K, std::vector<double>(x, x + n), beta1, beta2, x1, x2)) c = kdx::flash::OK;
  } else if (kllset && *kllset == -2 && whole) {
    UserKllSplit u;
    u.item = item ? *item : 0, u.n = n, u.idx = idx, u.opts = proppair, u.t = *T, u.p = *P;
    u.nipar = nipar ? *nipar : 0, u.ipar = kllint, u.nrpar = nrpar ? *nrpar : 0, u.rpar = kllreal;
    u.level = level ? *level : 0;
    c = split_user(u, x, l2flags, beta1, beta2, x1, x2);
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
