// Flashes at (T, P), (P, vapour fraction) and (P, enthalpy), two or three phases.
//
// Inner problem at fixed T and P: K-values by successive substitution on ln K (accelerated
// every fifth step by the dominant-eigenvalue extrapolation), then Newton on ln K when
// substitution crawls; the split at fixed K by Rachford-Rice (two phases) or by the minimum
// of Michelsen's convex function (three). A second liquid is looked for by the tangent-plane
// test on the liquid, never assumed; free water is a third phase of pure water.
// Outer problem: temperature, bracketed first, then regula falsi (Illinois) with bisection
// as the safeguard. Everything is deterministic: no randomness, fixed trial order.
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "engine/flash/flash.h"

namespace kdx::flash {

double stability(const Thermo& t, double T, double P, const std::vector<double>& x, Phase ref, Phase trial,
                 std::vector<double>& w);

namespace {

constexpr double kInnerTol = 1e-11;     // on ln K
constexpr int kInnerMax = 400;
constexpr double kLnKLimit = 700.0;
// The ionic activity model is fitted to brines below about 6 mol/kg; far beyond that a liquid
// left as nearly pure salt has ions at no physical activity, so such a state is no answer.
constexpr double kIonicStrengthMax = 20.0;  // mol/kg of water
// How far from one the incipient phase of a bubble or dew point may sum: far above the inner
// solve's tolerance, far below any error that moves the temperature.
constexpr double kSaturationSum = 1e-6;
// The temperature loop's bracket has closed when its width is this share of T (some 600 units
// of the last place): a root still not met there lies on a jump or on a branch too steep for T
// to resolve.
constexpr double kClosed = 1e-13;
// Ordinary roots take fewer steps of the temperature loop than this: past it, a bracket that has
// not halved in two steps is bisected.
constexpr int kCrawl = 60;

// Equilibrium at one T and P. Phase 0 is the first liquid (the reference of the K-values),
// phase 1 the vapour, phase 2 the second liquid or free water.
struct Equil {
  int np = 2;
  bool free_water = false;
  std::vector<std::vector<double>> lnK;  // lnK[k] for k = 1..np-1 (index 0 unused)
  std::vector<double> beta;              // np entries
  std::vector<std::vector<double>> c;    // compositions (normalized), np entries
  double s = 0;                          // signed vapour measure (see vapour_measure)
  bool trivial = false;                  // the two phases merged
  bool no_vapour = false;                // liquid-liquid only: the vapour never forms
  bool patient = false;                  // no Newton step while the substitution error grows
  int code = OK;
};

// Room the inner iterations of one flash reuse from step to step: a substitution step on a few
// components does less arithmetic than its allocations would cost (several times more under the
// sanitizers). Each part has one holder (split, next_lnK, newton_step), none across a call that
// comes back to it.
struct FlashScratch {
  std::vector<std::vector<double>> K2, K3;  // K-values of a two- and a three-phase split
  std::vector<double> x, y, t, sums;        // split's Rachford-Rice phases and sums
  std::vector<double> f0, f1, f2, pure;     // next_lnK's fugacity coefficients
  Equil base, pert, trial, probe;           // newton_step's states
  std::vector<std::vector<double>> nk;      // and the ln K they give
};

// The components present in the feed, so that the iterations never see a zero fraction.
class Sub {
 public:
  Sub(const Thermo& t, const std::vector<double>& zfull) : t_(t), full_(t.nc(), 0.0) {
    for (int i = 0; i < t.nc(); ++i)
      if (zfull[i] > 0) idx_.push_back(i);
    water_ = -1;
    for (size_t k = 0; k < idx_.size(); ++k) {
      if (idx_[k] == t.water_index()) water_ = int(k);
      fixed_.push_back(t.nonvolatile(idx_[k]));
    }
  }
  // Whether the vapour may hold component k at all.
  bool nonvolatile(int k) const { return fixed_[size_t(k)]; }
  int n() const { return int(idx_.size()); }
  int full(int k) const { return idx_[k]; }
  int water() const { return water_; }
  const Thermo& thermo() const { return t_; }
  FlashScratch& scratch() const { return scratch_; }

  bool lnphi(Phase p, double T, double P, const std::vector<double>& x, std::vector<double>& out) const {
    expand(x);
    std::vector<double>& o = lnphi_full_;
    o.assign(size_t(t_.nc()), 0.0);
    if (!t_.lnphi(p, T, P, full_.data(), o.data())) return false;
    out.resize(idx_.size());
    for (size_t k = 0; k < idx_.size(); ++k) {
      out[k] = o[idx_[k]];
      if (!std::isfinite(out[k])) return false;
    }
    return true;
  }
  bool enthalpy(Phase p, double T, double P, const std::vector<double>& x, double& h) const {
    expand(x);
    return t_.enthalpy(p, T, P, full_.data(), h) && std::isfinite(h);
  }
  std::vector<double> to_full(const std::vector<double>& x) const {
    std::vector<double> f(t_.nc(), 0.0);
    for (size_t k = 0; k < idx_.size(); ++k) f[idx_[k]] = x[k];
    return f;
  }

 private:
  void expand(const std::vector<double>& x) const {
    std::fill(full_.begin(), full_.end(), 0.0);
    for (size_t k = 0; k < idx_.size(); ++k) full_[idx_[k]] = x[k];
  }
  const Thermo& t_;
  std::vector<int> idx_;
  std::vector<bool> fixed_;
  int water_;
  mutable std::vector<double> full_, lnphi_full_;
  mutable FlashScratch scratch_;
};

void normalize(std::vector<double>& c) {
  double s = 0;
  for (double v : c) s += v;
  if (s > 0)
    for (double& v : c) v /= s;
}

std::vector<double> normalized(const std::vector<double>& c) {
  std::vector<double> r(c);
  normalize(r);
  return r;
}

// Rows of `rows` entries each, in place: the room of the ones kept is reused.
void shape(std::vector<std::vector<double>>& m, size_t rows, size_t n, double v) {
  if (m.size() != rows) m.resize(rows);
  for (auto& r : m) r.assign(n, v);
}

// Fills beta and compositions from the current K; the measure s continues the vapour fraction
// beyond [0, 1] so that the temperature loop of a vapour-fraction flash sees one smooth curve.
bool split(const std::vector<double>& z, Equil& e, FlashScratch& w) {
  const int n = int(z.size());
  std::vector<std::vector<double>>& K = e.np == 3 ? w.K3 : w.K2;
  shape(K, size_t(e.np), size_t(n), 1.0);
  for (int k = 1; k < e.np; ++k)
    for (int i = 0; i < n; ++i) K[k][i] = std::exp(std::clamp(e.lnK[k][i], -kLnKLimit, kLnKLimit));
  // A phase that cannot hold a component (free water, a suppressed vapour) has K = 0 for it.
  for (int k = 1; k < e.np; ++k)
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(e.lnK[k][i])) K[k][i] = 0.0;
  if (e.np == 2) {
    double b = 0;
    if (!rachford_rice(z, K[1], b, w.x, w.y)) return false;
    e.beta = {1.0 - b, b};
  } else if (!multiphase_split(z, K, e.beta)) {
    return false;
  }
  std::vector<double>& t = w.t;
  t.assign(size_t(n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < e.np; ++k) t[i] += e.beta[k] * K[k][i];
  shape(e.c, size_t(e.np), size_t(n), 0.0);
  std::vector<double>& sums = w.sums;
  sums.assign(size_t(e.np), 0.0);
  for (int k = 0; k < e.np; ++k) {
    for (int i = 0; i < n; ++i) e.c[k][i] = K[k][i] * z[i] / t[i];
    for (int i = 0; i < n; ++i) sums[k] += e.c[k][i];
  }
  const double bv = e.beta[1];
  if (bv > 0 && bv < 1) {
    e.s = bv;
  } else if (bv <= 0) {
    e.s = sums[1] - 1.0;  // incipient vapour: below 0 under the bubble point
  } else {
    double g = std::numeric_limits<double>::infinity();
    for (int k = 0; k < e.np; ++k)
      if (k != 1 && !(e.free_water && k == 2)) g = std::min(g, 1.0 - sums[k] / sums[1]);
    e.s = 1.0 + std::max(0.0, g);  // above 1 beyond the dew point
  }
  // Scaling each amount by its composition sum keeps every component balance exact after the
  // compositions are normalized (sum_k beta_k c_k,i = z_i by construction of t).
  for (int k = 0; k < e.np; ++k) {
    if (e.beta[k] > 0) e.beta[k] *= sums[k];
    normalize(e.c[k]);
  }
  return true;
}

// One substitution: the ln K that the current compositions give.
bool next_lnK(const Sub& sub, double T, double P, const std::vector<double>& z, Equil& e,
              std::vector<std::vector<double>>& out) {
  FlashScratch& w = sub.scratch();
  if (!split(z, e, w)) return false;
  const int n = sub.n();
  std::vector<double>&f0 = w.f0, &f1 = w.f1, &f2 = w.f2;
  if (!sub.lnphi(Phase::Liquid, T, P, e.c[0], f0)) return false;
  shape(out, size_t(e.np), size_t(n), 0.0);
  if (e.no_vapour) {
    std::fill(out[1].begin(), out[1].end(), -std::numeric_limits<double>::infinity());
  } else {
    if (!sub.lnphi(Phase::Vapour, T, P, e.c[1], f1)) return false;
    for (int i = 0; i < n; ++i)
      out[1][i] = sub.nonvolatile(i) ? -std::numeric_limits<double>::infinity() : f0[i] - f1[i];
  }
  if (e.np == 3) {
    if (e.free_water) {
      std::vector<double>& pure = w.pure;
      pure.assign(size_t(n), 0.0);
      pure[sub.water()] = 1.0;
      if (!sub.lnphi(Phase::Liquid, T, P, pure, f2)) return false;
      for (int i = 0; i < n; ++i)
        out[2][i] = i == sub.water() ? f0[i] - f2[i] : -std::numeric_limits<double>::infinity();
    } else {
      if (!sub.lnphi(Phase::Liquid, T, P, e.c[2], f2)) return false;
      for (int i = 0; i < n; ++i) out[2][i] = f0[i] - f2[i];
    }
  }
  return true;
}

double distance(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  double d = 0;
  for (size_t k = 1; k < a.size(); ++k)
    for (size_t i = 0; i < a[k].size(); ++i)
      if (std::isfinite(a[k][i])) d = std::max(d, std::fabs(a[k][i] - b[k][i]));
  return d;
}

// Newton on ln K with a difference Jacobian: used when substitution converges slowly (near
// critical points and plait points). Returns false when it does not improve the residual.
bool newton_step(const Sub& sub, double T, double P, const std::vector<double>& z, Equil& e) {
  std::vector<std::pair<int, int>> vars;
  for (int k = 1; k < e.np; ++k)
    for (int i = 0; i < sub.n(); ++i)
      if (std::isfinite(e.lnK[k][i])) vars.push_back({k, i});
  const int m = int(vars.size());
  // One state for the base, every column and trial, their room kept from step to step.
  FlashScratch& w = sub.scratch();
  std::vector<std::vector<double>>& nk = w.nk;
  Equil &base = w.base, &pert = w.pert, &trial = w.trial, &probe = w.probe;
  auto residual = [&](Equil& st, Eigen::VectorXd& r) {
    if (!next_lnK(sub, T, P, z, st, nk)) return false;
    r.resize(m);
    for (int a = 0; a < m; ++a) r[a] = st.lnK[vars[a].first][vars[a].second] - nk[vars[a].first][vars[a].second];
    return true;
  };
  Eigen::VectorXd r0, r1;
  base = e;
  if (!residual(base, r0)) return false;
  Eigen::MatrixXd J(m, m);
  for (int a = 0; a < m; ++a) {
    pert = e;
    double h = 1e-7 * std::max(1.0, std::fabs(e.lnK[vars[a].first][vars[a].second]));
    pert.lnK[vars[a].first][vars[a].second] += h;
    if (!residual(pert, r1)) return false;
    J.col(a) = (r1 - r0) / h;
  }
  Eigen::VectorXd d = J.partialPivLu().solve(-r0);
  if (!d.allFinite()) return false;
  double alpha = 1.0;
  for (int tries = 0; tries < 6; ++tries, alpha *= 0.5) {
    trial = e;
    for (int a = 0; a < m; ++a) trial.lnK[vars[a].first][vars[a].second] += alpha * d[a];
    probe = trial;
    // Beside a liquid-liquid gap the difference residual shrinks where a liquid is cut off by
    // its bound as well, and the substitution then stalls on a stationary point of the other
    // liquid's trial: a step that makes a present phase vanish far from an answer is no progress.
    const bool ok = residual(probe, r1);
    bool lost = false;
    if (ok && e.np == 3 && r1.lpNorm<Eigen::Infinity>() > 1e-4)
      for (int k = 0; k < e.np; ++k) lost = lost || (base.beta[k] > 0 && !(probe.beta[k] > 0));
    if (ok && !lost && r1.lpNorm<Eigen::Infinity>() < r0.lpNorm<Eigen::Infinity>()) {
      trial.beta = probe.beta;
      e = trial;
      return true;
    }
  }
  return false;
}

// Converges e at T, P from its current ln K.
int equilibrate(const Sub& sub, double T, double P, const std::vector<double>& z, Equil& e, int& iters) {
  // Every start (Wilson's, the model's, a trial's) is kept from putting the nonvolatile
  // species in the vapour: with a K near 1 there the first splits are far from the answer.
  for (int i = 0; i < sub.n(); ++i)
    if (sub.nonvolatile(i)) e.lnK[1][i] = -std::numeric_limits<double>::infinity();
  std::vector<std::vector<double>> nk, prev_step;
  std::vector<std::vector<double>> step(e.np, std::vector<double>(sub.n(), 0.0));
  double prev_err = 0, damp = 1.0;
  for (int it = 1; it <= kInnerMax; ++it) {
    ++iters;
    if (!next_lnK(sub, T, P, z, e, nk)) return PROPERTY_FAILED;
    const double err = distance(e.lnK, nk);
    for (int k = 1; k < e.np; ++k)
      for (int i = 0; i < sub.n(); ++i)
        step[k][i] = std::isfinite(nk[k][i]) ? nk[k][i] - e.lnK[k][i] : 0.0;
    if (err < kInnerTol) {
      e.lnK = nk;
      if (!split(z, e, sub.scratch())) return PROPERTY_FAILED;
      e.trivial = false;
      if (e.np == 2) {
        double m = 0;
        for (double v : e.lnK[1]) m = std::max(m, std::fabs(v));
        // One component: only one root of the model gives ln K exactly 0.
        e.trivial = sub.n() > 1 ? m < 1e-6 : m == 0.0;
      }
      return OK;
    }
    // Dominant-eigenvalue extrapolation every fifth step: the substitution error shrinks by
    // a nearly constant factor lambda, so the remaining sum of steps is lambda / (1 - lambda).
    double boost = 0;
    if (it % 5 == 0 && !prev_step.empty()) {
      double num = 0, den = 0;
      for (int k = 1; k < e.np; ++k)
        for (int i = 0; i < sub.n(); ++i) {
          num += step[k][i] * step[k][i];
          den += prev_step[k][i] * step[k][i];
        }
      double lambda = den != 0 ? num / den : 0;
      if (lambda > 0 && lambda < 0.98) boost = lambda / (1.0 - lambda);
    }
    // Substitution that swings back and forth (strongly coupled liquids: a solute held by a
    // reaction with another) is damped while it does, and handed to Newton sooner.
    double swing = 0;
    if (!prev_step.empty())
      for (int k = 1; k < e.np; ++k)
        for (int i = 0; i < sub.n(); ++i) swing += step[k][i] * prev_step[k][i];
    damp = swing < 0 ? std::max(0.5 * damp, 0.05) : std::min(1.0, 2.0 * damp);
    if (damp < 1.0) boost = damp - 1.0;
    for (int k = 1; k < e.np; ++k)
      for (int i = 0; i < sub.n(); ++i)
        e.lnK[k][i] = std::isfinite(nk[k][i]) ? nk[k][i] + boost * step[k][i] : nk[k][i];
    prev_step = step;
    // Newton when substitution crawls; for the feed's own two liquids not while the split is
    // still travelling (its error grows as the liquids move apart), where the difference
    // Jacobian's step sends it back toward the feed.
    const bool travelling = e.patient && err >= prev_err;
    if (it > 12 && (err < 0.1 || damp < 1.0) && prev_err > 0 && err > 0.3 * prev_err && !travelling)
      newton_step(sub, T, P, z, e);
    prev_err = err;
  }
  return NOT_CONVERGED;
}

// Wilson's K-values: a start independent of any earlier state.
std::vector<double> wilson_lnK(const Sub& sub, double T, double P) {
  std::vector<double> lk(sub.n(), 0.0);
  for (int k = 0; k < sub.n(); ++k) {
    const Thermo& t = sub.thermo();
    int i = sub.full(k);
    if (t.tc(i) > 0 && t.pc(i) > 0)
      lk[k] = std::log(t.pc(i) / P) + 5.373 * (1.0 + t.omega(i)) * (1.0 - t.tc(i) / T);
  }
  return lk;
}

// K-values from the property model at the feed composition in both phases: exact for ideal
// solutions and a fair start for the others.
bool model_lnK(const Sub& sub, double T, double P, const std::vector<double>& z, std::vector<double>& lk) {
  std::vector<double> fl, fv;
  if (!sub.lnphi(Phase::Liquid, T, P, z, fl) || !sub.lnphi(Phase::Vapour, T, P, z, fv)) return false;
  lk.resize(z.size());
  double m = 0;
  for (size_t i = 0; i < z.size(); ++i) {
    lk[i] = fl[i] - fv[i];
    m = std::max(m, std::fabs(lk[i]));
  }
  return m > 1e-4 || z.size() == 1;  // a merged start (an equation of state above its critical) is no start
}

// Whether a one-phase feed is vapour-like: as the model tells it (an equation of state by its
// roots and volume), else by the lower Gibbs energy of the two phases, else (two phases that
// merge in a model giving no identity) by Wilson's K-values, vapour above the bubble point.
bool vapour_like(const Sub& sub, double T, double P, const std::vector<double>& z) {
  Phase p = Phase::Liquid;
  const std::vector<double> zf = sub.to_full(z);
  if (sub.thermo().phase_identity(T, P, zf.data(), p)) return p == Phase::Vapour;
  std::vector<double> fl, fv;
  if (sub.lnphi(Phase::Liquid, T, P, z, fl) && sub.lnphi(Phase::Vapour, T, P, z, fv)) {
    double g = 0;
    for (size_t k = 0; k < z.size(); ++k) g += z[k] * (fv[k] - fl[k]);
    if (std::fabs(g) > 1e-9) return g < 0;
  }
  const std::vector<double> lk = wilson_lnK(sub, T, P);
  double sum = 0;
  for (size_t k = 0; k < z.size(); ++k) sum += z[k] * std::exp(lk[k]);
  return sum > 1.0;
}

// A stationary point of the tangent-plane distance of the feed against a trial phase, by
// substitution from the start amounts in w: ln W_i = d_i - ln phi_i(W / sum W).
struct Trial {
  Phase phase = Phase::Vapour;
  bool stationary = false;  // converged somewhere other than on the feed itself
  double sum = 1.0;         // sum of W there: 1 - sum W is the reduced distance
  double tpd = 0.0;         // tangent-plane distance of the last composition (< 0: unstable)
  std::vector<double> w;    // that composition
};

bool feed_trial(const Sub& sub, double T, double P, const std::vector<double>& z, const std::vector<double>& d,
                Trial& t) {
  const int n = sub.n();
  std::vector<double> W = t.w, f;
  double change = 1.0, dist = 0.0;
  for (int it = 0; it < 500 && change > 1e-10; ++it) {
    const std::vector<double> w = normalized(W);
    if (!sub.lnphi(t.phase, T, P, w, f)) return false;
    change = 0;
    dist = 0;
    double tpd = 0;
    for (int k = 0; k < n; ++k) {
      const double lw = std::clamp(d[k] - f[k], -kLnKLimit, 50.0);
      change = std::max(change, std::fabs(lw - std::log(W[k])));
      tpd += w[k] * (std::log(w[k]) - lw);
      dist = std::max(dist, std::fabs(std::log(w[k]) - std::log(z[k])));
      W[k] = std::exp(lw);
    }
    t.tpd = tpd;
    if (dist < 1e-7) break;  // fallen onto the feed
  }
  t.w = normalized(W);
  t.sum = std::accumulate(W.begin(), W.end(), 0.0);
  t.stationary = change <= 1e-9 && dist > 1e-4;
  return true;
}

// The feed tested against a vapour richer and a liquid poorer in the volatile components than
// itself (Wilson's K-values), the feed taken as its phase of lower Gibbs energy.
bool feed_trials(const Sub& sub, double T, double P, const std::vector<double>& z, Trial& vap, Trial& liq) {
  std::vector<double> fl, fv;
  if (!sub.lnphi(Phase::Liquid, T, P, z, fl) || !sub.lnphi(Phase::Vapour, T, P, z, fv)) return false;
  double g = 0;
  for (size_t k = 0; k < z.size(); ++k) g += z[k] * (fv[k] - fl[k]);
  const std::vector<double>& ref = g < 0 ? fv : fl;
  std::vector<double> d(z.size());
  for (size_t k = 0; k < z.size(); ++k) d[k] = std::log(z[k]) + ref[k];
  const std::vector<double> lk = wilson_lnK(sub, T, P);
  vap = Trial{};
  liq = Trial{};
  vap.phase = Phase::Vapour;
  liq.phase = Phase::Liquid;
  vap.w.resize(z.size());
  liq.w.resize(z.size());
  for (size_t k = 0; k < z.size(); ++k) {
    vap.w[k] = z[k] * std::exp(lk[k]);
    liq.w[k] = z[k] * std::exp(-lk[k]);
  }
  return feed_trial(sub, T, P, z, d, vap) && feed_trial(sub, T, P, z, d, liq);
}

struct Problem {
  const Sub& sub;
  const std::vector<double>& z;
  const Spec& spec;
  int iters = 0;
  Equil two;                  // warm start of the two-phase state
  bool have_two = false;
  Equil three;                // warm start of the three-phase state
  bool have_three = false;
  bool unconfirmed = false;   // the last state kept a liquid the test split, the split merging
};

Equil whole_feed(const std::vector<double>& z, double beta_v);
double composition_gap(const std::vector<double>& a, const std::vector<double>& b);

// The substitution fell onto the feed itself (every K = 1) or did not settle: the tangent-plane
// test of the feed decides. Unstable: two phases again, started from the trials that found it.
// Stable: one phase, identified by the incipient phase that lies near (a liquid near: beyond
// the dew point) or else by the model, with the vapour measure continued from that incipient
// phase: below 0 toward the bubble point, above 1 beyond the dew point.
int settle_merged(Problem& pb, double T, bool& single) {
  const Sub& sub = pb.sub;
  const double P = pb.spec.P;
  const int n = sub.n();
  single = false;
  Trial vap, liq;
  if (!feed_trials(sub, T, P, pb.z, vap, liq)) return PROPERTY_FAILED;
  auto ratio = [&](const std::vector<double>& y, const std::vector<double>& x) {
    std::vector<double> r(size_t(n), 0.0);
    for (int k = 0; k < n; ++k) r[k] = std::log(std::max(y[k], 1e-300)) - std::log(std::max(x[k], 1e-300));
    return r;
  };
  const bool uv = vap.tpd < -1e-10, ul = liq.tpd < -1e-10;
  std::vector<std::vector<double>> starts;
  if (uv && ul) starts.push_back(ratio(vap.w, liq.w));
  if (uv && (!ul || vap.tpd <= liq.tpd)) starts.push_back(ratio(vap.w, pb.z));
  if (ul) starts.push_back(ratio(pb.z, liq.w));
  if (uv && ul && vap.tpd > liq.tpd) starts.push_back(ratio(vap.w, pb.z));
  int failed = OK;
  for (const auto& lk : starts) {
    Equil e;
    e.np = 2;
    e.lnK = {std::vector<double>(size_t(n), 0.0), lk};
    const int c = equilibrate(sub, T, P, pb.z, e, pb.iters);
    if (c == OK && !e.trivial) {
      pb.two = e;
      return OK;
    }
    if (c != OK) failed = c;
  }
  if (failed != OK) return failed;
  const bool vapour = vap.stationary != liq.stationary ? liq.stationary : vapour_like(sub, T, P, pb.z);
  // A feed holding nonvolatile species always keeps a liquid: no two-phase answer means the
  // model found none, not that the whole feed boils.
  for (int k = 0; k < n && vapour; ++k)
    if (sub.nonvolatile(k)) return NO_SOLUTION;
  pb.two = whole_feed(pb.z, vapour ? 1.0 : 0.0);
  pb.two.trivial = true;
  pb.two.s = vapour ? std::max(1.0, 2.0 - (liq.stationary ? liq.sum : 0.0))
                    : std::min(0.0, (vap.stationary ? vap.sum : 0.0) - 1.0);
  pb.have_two = false;  // a later temperature starts afresh
  single = true;
  return OK;
}

// The ratios of an earlier two-phase split of the stream as the first ln K: false when the
// flash was given none, or one whose phases are not both there for every component it holds.
bool start_lnK(const Problem& pb, std::vector<double>& lnk) {
  const Spec& s = pb.spec;
  const Sub& sub = pb.sub;
  if (!(s.start_vf > 0.0 && s.start_vf < 1.0)) return false;
  std::vector<double> v(size_t(sub.n()), 0.0);
  for (int k = 0; k < sub.n(); ++k) {
    const size_t i = size_t(sub.full(k));
    if (i >= s.start_x.size() || i >= s.start_y.size()) return false;
    const double x = s.start_x[i], y = s.start_y[i];
    if (sub.nonvolatile(k)) continue;
    if (!(x > 0.0 && y > 0.0 && std::isfinite(x) && std::isfinite(y))) return false;
    v[size_t(k)] = std::log(y / x);
  }
  lnk = v;
  return true;
}

// The vapour beside the one liquid that a three-phase solve kept (the other vanished), solved
// again as two phases from its ratios. Taken in place of `out` when it converges apart from the
// feed, its liquid is not `out`'s liquid and is stable; the warm start follows it.
bool two_from_survivor(Problem& pb, double T, const Equil& e3, Equil& out) {
  const Sub& sub = pb.sub;
  const int n = sub.n();
  const int keep = e3.beta[0] > 0 ? 0 : 2;
  Equil e;
  e.np = 2;
  e.lnK.assign(2, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    e.lnK[1][i] = std::isfinite(e3.lnK[1][i])
                      ? std::log(std::max(e3.c[1][i], 1e-300)) - std::log(std::max(e3.c[keep][i], 1e-300))
                      : e3.lnK[1][i];
  if (equilibrate(sub, T, pb.spec.P, pb.z, e, pb.iters) != OK || e.trivial) return false;
  if (!(e.beta[1] > 0 && e.beta[0] > 0)) return false;
  double d = 0;
  for (int i = 0; i < n; ++i) d += std::fabs(e.c[0][i] - out.c[0][i]);
  if (d < 1e-4) return false;
  // Below a three-phase temperature the vapour can keep a liquid that splits in turn: no state.
  std::vector<double> w;
  if (liquid_stability(sub.thermo(), T, pb.spec.P, sub.to_full(e.c[0]), w) < -1e-9) return false;
  pb.two = e;
  out = e;
  return true;
}

// A settled three-phase problem: its two distinct liquids beside the vapour (with `check`, only
// when the first liquid is stable), or where a liquid vanished, the vapour and the survivor.
bool take_three(Problem& pb, double T, const Equil& e3, bool check, Equil& out) {
  if (composition_gap(e3.c[0], e3.c[2]) < 1e-4) return false;
  if (e3.beta[0] > 0 && e3.beta[2] > 0) {
    std::vector<double> w;
    if (check && liquid_stability(pb.sub.thermo(), T, pb.spec.P, pb.sub.to_full(e3.c[0]), w) < -1e-9) return false;
    pb.three = e3;
    pb.have_three = true;
    out = e3;
    return true;
  }
  if (!(e3.beta[1] > 0)) return false;
  Equil feed = whole_feed(pb.z, 0.0);
  if (!two_from_survivor(pb, T, e3, feed)) return false;
  pb.have_two = true;
  out = feed;
  return true;
}

// A feed the two-phase substitution cannot settle, next to a heteroazeotrope where the vapour
// and either liquid pull it apart: with three phases asked for, the feed's own liquid-liquid
// split and the vapour the model gives it start the three-phase problem instead.
bool three_from_feed(Problem& pb, double T, Equil& out) {
  const Sub& sub = pb.sub;
  const int n = sub.n();
  if (pb.spec.phases < 3 || n < 2 || pb.spec.water == 1) return false;
  std::vector<double> w;
  if (!(liquid_stability(sub.thermo(), T, pb.spec.P, sub.to_full(pb.z), w) < -1e-9)) return false;
  Equil e3;
  e3.np = 3;
  e3.lnK.assign(3, std::vector<double>(n, 0.0));
  if (!model_lnK(sub, T, pb.spec.P, pb.z, e3.lnK[1])) e3.lnK[1] = wilson_lnK(sub, T, pb.spec.P);
  for (int k = 0; k < n; ++k) e3.lnK[2][k] = std::log(std::max(w[sub.full(k)], 1e-300)) - std::log(pb.z[k]);
  e3.beta = {0.5, 0.0, 0.5};
  if (equilibrate(sub, T, pb.spec.P, pb.z, e3, pb.iters) != OK) return false;
  return take_three(pb, T, e3, false, out);
}

// A liquid shown to split whose three-phase problem, started from the stability trial, found no
// state (below a three-phase temperature it runs off to the vapour beside a liquid inside the
// gap): the feed's own two liquids first, without a vapour, then the vapour tested against them.
// A vapour that would not form leaves the two liquids, the measure continued from the incipient
// vapour; one that would starts the three-phase problem from the two liquids. Taken only when
// every liquid of the answer is stable.
bool three_from_liquids(Problem& pb, double T, Equil& out) {
  const Sub& sub = pb.sub;
  const Thermo& t = sub.thermo();
  const double P = pb.spec.P;
  const int n = sub.n();
  if (n < 2 || pb.spec.water == 1) return false;
  std::vector<double> w;
  if (!(liquid_stability(t, T, P, sub.to_full(pb.z), w) < -1e-9)) return false;
  Equil ll;
  ll.np = 3;
  ll.no_vapour = true;
  ll.patient = true;
  ll.lnK = {std::vector<double>(n, 0.0), std::vector<double>(n, -std::numeric_limits<double>::infinity()),
            std::vector<double>(n, 0.0)};
  for (int k = 0; k < n; ++k) ll.lnK[2][k] = std::log(std::max(w[sub.full(k)], 1e-300)) - std::log(pb.z[k]);
  ll.beta = {0.5, 0.0, 0.5};
  if (equilibrate(sub, T, P, pb.z, ll, pb.iters) != OK) return false;
  if (!(ll.beta[0] > 0 && ll.beta[2] > 0) || composition_gap(ll.c[0], ll.c[2]) < 1e-4) return false;
  // The vapour the first liquid would give off (y = K x at the liquid, by substitution on the
  // vapour's own fugacities), and whether it forms: the sum of K x beyond one.
  std::vector<double> yv(ll.c[0]), fl, fv;
  if (!sub.lnphi(Phase::Liquid, T, P, ll.c[0], fl)) return false;
  double sum = 0;
  for (int it = 0; it < 100; ++it) {
    if (!sub.lnphi(Phase::Vapour, T, P, yv, fv)) return false;
    std::vector<double> next(static_cast<size_t>(n), 0.0);
    sum = 0;
    for (int k = 0; k < n; ++k) {
      next[k] = sub.nonvolatile(k) ? 0.0 : ll.c[0][k] * std::exp(std::clamp(fl[k] - fv[k], -kLnKLimit, kLnKLimit));
      sum += next[k];
    }
    next = normalized(next);
    const double moved = composition_gap(next, yv);
    yv = next;
    if (moved < 1e-13) break;
  }
  const double tm = 1.0 - sum;
  Equil e = ll;
  e.no_vapour = false;
  e.patient = false;
  for (int k = 0; k < n; ++k) e.lnK[1][k] = sub.nonvolatile(k) ? -std::numeric_limits<double>::infinity() : fl[k] - fv[k];
  auto stable = [&](const std::vector<double>& x) {
    std::vector<double> v;
    return liquid_stability(t, T, P, sub.to_full(x), v) >= -1e-9;
  };
  if (tm >= -1e-9) {
    if (!stable(ll.c[0]) || !stable(ll.c[2])) return false;
    e.c[1] = yv;
    e.s = std::min(0.0, -tm);  // the incipient vapour's sum less one
    pb.three = e;
    pb.have_three = true;
    out = e;
    return true;
  }
  if (equilibrate(sub, T, P, pb.z, e, pb.iters) != OK) return false;
  return take_three(pb, T, e, true, out);
}

// Full equilibrium at T: two phases, then free water or the stability test for a second liquid.
int equilibrium_from(Problem& pb, double T, Equil& out) {
  const Sub& sub = pb.sub;
  const double P = pb.spec.P;
  const int n = sub.n();
  if (!pb.have_two) {
    pb.two = Equil{};
    pb.two.np = 2;
    pb.two.lnK.assign(2, std::vector<double>(n, 0.0));
    if (!start_lnK(pb, pb.two.lnK[1]) && !model_lnK(sub, T, P, pb.z, pb.two.lnK[1]))
      pb.two.lnK[1] = wilson_lnK(sub, T, P);
  }
  int code = equilibrate(sub, T, P, pb.z, pb.two, pb.iters);
  if (code != OK || (pb.have_two && pb.two.trivial)) {
    // A warm start from far away can land on the merged solution; start afresh once.
    pb.two = Equil{};
    pb.two.np = 2;
    pb.two.lnK.assign(2, wilson_lnK(sub, T, P));
    code = equilibrate(sub, T, P, pb.z, pb.two, pb.iters);
  }
  if ((code == OK && pb.two.trivial) || (n >= 2 && code != OK)) {
    bool single = false;
    code = settle_merged(pb, T, single);
    if (code != OK) return three_from_feed(pb, T, out) ? OK : code;
    if (single) {
      out = pb.two;
      return OK;
    }
  }
  if (code != OK) return code;
  // Substitution from an all-vapour start cannot see a liquid unlike the feed (water out of a
  // hydrocarbon vapour): test the vapour against trial liquids and start again from the one
  // that lowers the Gibbs energy. A split clamped at the dew point leaves the vapour's share a
  // rounding short of 1 with no liquid at all (a heteroazeotrope's vapour just below its
  // three-phase temperature), which is the same all-vapour state.
  if ((pb.two.beta[0] <= 0.0 || pb.two.beta[1] >= 1.0) && n >= 2 && pb.spec.water != 1) {
    std::vector<double> w;
    const std::vector<double> zf = sub.to_full(pb.z);
    if (stability(sub.thermo(), T, P, zf, Phase::Vapour, Phase::Liquid, w) < -1e-9) {
      Equil e = pb.two;
      for (int k = 0; k < n; ++k)
        e.lnK[1][k] = std::log(pb.z[k]) - std::log(std::max(w[sub.full(k)], 1e-300));
      if (equilibrate(sub, T, P, pb.z, e, pb.iters) == OK && e.beta[1] < 1.0) pb.two = e;
    }
  }
  pb.have_two = true;
  out = pb.two;
  const bool rigorous = pb.spec.phases >= 3 || pb.spec.water == 2;
  const bool freew = !rigorous && pb.spec.water == 1 && sub.water() >= 0;
  if ((!rigorous && !freew) || n < 2) return OK;

  Equil e3;
  e3.np = 3;
  e3.free_water = freew;
  if (freew) {
    // The first liquid is the water-poor one: start it from the feed without its water, so
    // that substitution does not settle on a water-rich first liquid beside pure water.
    if (pb.have_three) {
      e3 = pb.three;
    } else {
      std::vector<double> dry(pb.z);
      dry[sub.water()] = 1e-3;
      dry = normalized(dry);
      std::vector<double> f0, fv, fw(n, 0.0);
      fw[sub.water()] = 1.0;
      std::vector<double> fpure;
      if (!sub.lnphi(Phase::Liquid, T, P, dry, f0) || !sub.lnphi(Phase::Vapour, T, P, dry, fv) ||
          !sub.lnphi(Phase::Liquid, T, P, fw, fpure))
        return PROPERTY_FAILED;
      e3.lnK = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0),
                std::vector<double>(n, -std::numeric_limits<double>::infinity())};
      for (int i = 0; i < n; ++i) e3.lnK[1][i] = f0[i] - fv[i];
      // A liquid with no vapour root of its own gives both phases the one root: ratios of 1 would
      // hold the vapour at the liquid's composition (a split any share of the feed satisfies).
      // Wilson's ratios start it apart instead.
      double spread = 0.0;
      for (int i = 0; i < n; ++i) spread = std::max(spread, std::fabs(e3.lnK[1][i]));
      if (spread < 1e-6) e3.lnK[1] = wilson_lnK(sub, T, P);
      e3.lnK[2][sub.water()] = f0[sub.water()] - fpure[sub.water()];
      e3.beta = {0.5 * (1.0 - pb.z[sub.water()]), 0.5 * (1.0 - pb.z[sub.water()]), pb.z[sub.water()]};
    }
    int c3 = equilibrate(sub, T, P, pb.z, e3, pb.iters);
    if (c3 != OK) return c3;
    pb.three = e3;
    pb.have_three = true;
    out = e3;
    return OK;
  }
  // Second liquid: only from a liquid that exists.
  if (out.beta[0] <= 0) return OK;
  if (pb.have_three) {
    e3 = pb.three;
    if (equilibrate(sub, T, P, pb.z, e3, pb.iters) == OK && e3.beta[2] > 0 && e3.beta[0] > 0) {
      double d = 0;
      for (int i = 0; i < n; ++i) d += std::fabs(e3.c[0][i] - e3.c[2][i]);
      if (d > 1e-4) {
        pb.three = e3;
        out = e3;
        return OK;
      }
    }
  }
  std::vector<double> w;
  const double tpd = liquid_stability(sub.thermo(), T, P, sub.to_full(out.c[0]), w);
  if (!(tpd < -1e-9)) return OK;
  e3 = Equil{};
  e3.np = 3;
  e3.lnK = {std::vector<double>(n, 0.0), out.lnK[1], std::vector<double>(n, 0.0)};
  for (int k = 0; k < n; ++k)
    e3.lnK[2][k] = std::log(std::max(w[sub.full(k)], 1e-300)) - std::log(out.c[0][k]);
  e3.beta = {0.5 * out.beta[0], out.beta[1], 0.5 * out.beta[0]};
  if (equilibrate(sub, T, P, pb.z, e3, pb.iters) != OK)
    return three_from_liquids(pb, T, out) ? OK : WARNING;  // else the two-phase answer, shown unstable
  double d = 0;
  for (int i = 0; i < n; ++i) d += std::fabs(e3.c[0][i] - e3.c[2][i]);
  if (d >= 1e-4 && e3.beta[1] > 0 && ((e3.beta[0] <= 0) != (e3.beta[2] <= 0))) {
    // The liquid split off its unstable liquid but one of the two liquids vanished beside the
    // vapour: just above a heteroazeotrope's temperature the state is the vapour and the other
    // liquid, not the unstable liquid of the first answer. Solve that vapour-liquid pair.
    if (two_from_survivor(pb, T, e3, out)) return OK;
  }
  // Liquids that merged confirm no split (a speciated liquid's test can find a spurious one, at
  // a distance of -88 in sour water): the two-phase answer stands. A distinct liquid that
  // vanished beside the vapour leaves the first answer shown unstable.
  if (d < 1e-4) {
    pb.unconfirmed = true;
    return OK;
  }
  if (e3.beta[2] <= 0 || e3.beta[0] <= 0) return three_from_liquids(pb, T, out) ? OK : WARNING;
  pb.three = e3;
  pb.have_three = true;
  out = e3;
  return OK;
}

// The equilibrium at T from the warm start of the last temperature, and afresh when that ends on
// a state shown unstable: the start can carry a liquid across a three-phase temperature into the
// gap (a vapour-fraction loop from above it), where a fresh start finds the feed's own state.
// A state still shown unstable is marked WARNING in its code.
int equilibrium_at(Problem& pb, double T, Equil& out) {
  const bool warm = pb.have_two || pb.have_three;
  pb.unconfirmed = false;
  int code = equilibrium_from(pb, T, out);
  // A split that merged is taken as no split, but after a warm start only when a fresh start
  // does no better: the warm start that carried a liquid into the gap merges it too.
  if ((code == WARNING || (code == OK && pb.unconfirmed)) && warm) {
    const bool was_unconfirmed = pb.unconfirmed;
    const Equil two = pb.two, three = pb.three;
    const bool have_two = pb.have_two, have_three = pb.have_three;
    pb.have_two = pb.have_three = false;
    pb.unconfirmed = false;
    Equil again;
    const int c = equilibrium_from(pb, T, again);
    if ((c == OK && !pb.unconfirmed) || (code == WARNING && c == WARNING)) {
      out = again;
      code = c;
    } else {
      pb.two = two, pb.three = three, pb.have_two = have_two, pb.have_three = have_three;
      pb.unconfirmed = was_unconfirmed;
    }
  }
  out.code = code;
  return code;
}

// Mixture enthalpy of the equilibrium (J/kmol of feed) and its parts.
bool enthalpies(const Sub& sub, double T, double P, const Equil& e, double h[3], double& total) {
  total = 0;
  for (int k = 0; k < e.np; ++k) {
    h[k] = 0;
    std::vector<double> c = e.c[k];
    if (e.free_water && k == 2) {
      c.assign(sub.n(), 0.0);
      c[sub.water()] = 1.0;
    }
    if (e.beta[k] <= 0 && k != 1 && k != 0) continue;
    if (!sub.enthalpy(k == 1 ? Phase::Vapour : Phase::Liquid, T, P, c, h[k])) return false;
    if (e.beta[k] > 0) total += e.beta[k] * h[k];
  }
  return true;
}

// A one-phase state of the whole feed (a one-phase flash, or the plateau of a pure component).
Equil whole_feed(const std::vector<double>& z, double beta_v) {
  Equil e;
  e.np = 2;
  e.lnK.assign(2, std::vector<double>(z.size(), 0.0));
  e.beta = {1.0 - beta_v, beta_v};
  e.c = {z, z};
  e.s = beta_v;
  return e;
}

// Start temperature when the caller gave none: Wilson's bubble and dew points of the feed,
// weighted by the vapour fraction asked for; 300 K when the model has no critical constants.
double start_temperature(const Sub& sub, const std::vector<double>& z, const Spec& s, double vf) {
  // Nonvolatile species have no dew point: the ends are those of the volatile part.
  double zv = 0;
  for (int k = 0; k < sub.n(); ++k)
    if (!sub.nonvolatile(k)) zv += z[k];
  auto sum = [&](double T, bool bubble) {
    std::vector<double> lk = wilson_lnK(sub, T, s.P);
    double r = 0;
    for (int k = 0; k < sub.n(); ++k)
      if (!sub.nonvolatile(k)) r += z[k] / zv * (bubble ? std::exp(lk[k]) : 1.0 / std::exp(lk[k]));
    return r;
  };
  bool have = zv > 0;
  for (int k = 0; k < sub.n(); ++k) have = have && (sub.nonvolatile(k) || sub.thermo().tc(sub.full(k)) > 0);
  if (!have) return std::clamp(300.0, s.T_min, s.T_max);
  auto root = [&](bool bubble) {
    double lo = std::max(s.T_min, 20.0), hi = std::min(s.T_max, 2000.0);
    for (int it = 0; it < 60; ++it) {
      double mid = 0.5 * (lo + hi);
      double f = sum(mid, bubble) - 1.0;
      if ((bubble && f > 0) || (!bubble && f < 0)) hi = mid; else lo = mid;
    }
    return 0.5 * (lo + hi);
  };
  double tb = root(true), td = root(false);
  return std::clamp(tb + vf * (td - tb), s.T_min, s.T_max);
}

struct Point {
  double T = 0, f = 0;
  Equil e;
};

// Finds T in [T_min, T_max] with f(T) = 0 for an f that increases with T: bracket by steps that
// double from the start, then Illinois regula falsi, bisecting whenever it stalls.
// `eval` returns a code and f. On return `best` holds the last point evaluated nearest the root.
template <class Eval>
int solve_T(const Spec& s, double T0, double ftol, int limit, Eval eval, Point& lo, Point& hi, Point& best) {
  Point a;
  a.T = std::clamp(T0, s.T_min, s.T_max);
  int code = eval(a);
  if (code != OK) return code;
  best = a;
  if (a.f == 0) return OK;
  Point b = a;
  double step = std::max(2.0, 0.02 * a.T);
  const bool up = a.f < 0;
  for (int it = 0;; ++it) {
    double Tn = up ? b.T + step : b.T - step;
    Tn = std::clamp(Tn, s.T_min, s.T_max);
    if (Tn == b.T || it > 80) return NO_SOLUTION;  // the whole range is on one side
    Point c;
    c.T = Tn;
    code = eval(c);
    if (code != OK) return code;
    if ((c.f < 0) != up || c.f == 0) {
      a = b;
      b = c;
      break;
    }
    b = c;
    step *= 2.0;
  }
  lo = up ? a : b;
  hi = up ? b : a;
  if (lo.f > 0 || hi.f < 0) std::swap(lo, hi);
  double flo = lo.f, fhi = hi.f;
  int last = 0;
  // The last two points evaluated. A saturation point sits on a kink of f (the vapour measure
  // changes form where the second phase appears, its slope by a hundred times for a
  // close-boiling pair), where regula falsi between the sides crawls; a secant through two
  // points on one side follows that side's smooth branch to the root instead.
  Point p1 = a, p2 = b;
  // Bracket widths one and two steps back. Beside a kink whose far side is a hundred thousand
  // times steeper (a small vapour fraction near an azeotrope), regula falsi and the one-sided
  // secant both keep landing next to the same end: past the steps an ordinary root takes, a
  // bracket that has not halved in two steps is bisected, so that it closes within the limit.
  double w1 = std::numeric_limits<double>::infinity(), w2 = w1;
  for (int it = 0; it < limit; ++it) {
    best = std::fabs(lo.f) < std::fabs(hi.f) ? lo : hi;
    if (std::fabs(best.f) <= ftol) return OK;
    if (hi.T - lo.T <= kClosed * hi.T) return NOT_CONVERGED;  // closed on a jump or a cliff; caller decides
    const double w = hi.T - lo.T;
    auto inside = [&](double T) { return T > lo.T + 1e-4 * w && T < hi.T - 1e-4 * w; };
    double Tn = lo.T - flo * (hi.T - lo.T) / (fhi - flo);
    if ((p1.f < 0) == (p2.f < 0) && p1.T != p2.T && (p2.f - p1.f) / (p2.T - p1.T) > 0) {
      // Toward the root: up from points below it, down from points above. Past the far end of
      // the bracket the root is the kink itself, next to that end.
      const double Ts = p2.T - p2.f * (p2.T - p1.T) / (p2.f - p1.f);
      if ((p2.f < 0) == (Ts > p2.T)) Tn = std::clamp(Ts, lo.T + 1e-4 * w, hi.T - 1e-4 * w);
    }
    if (!inside(Tn) || it % 10 == 9 || (it >= kCrawl && w > 0.5 * w2)) Tn = 0.5 * (lo.T + hi.T);
    w2 = w1;
    w1 = w;
    Point c;
    c.T = Tn;
    code = eval(c);
    if (code != OK) return code;
    p1 = p2;
    p2 = c;
    if (c.f == 0) {
      best = c;
      return OK;
    }
    // Illinois: when the same end moves twice, halve the other end's value.
    if (c.f < 0) {
      lo = c;
      flo = c.f;
      if (last == -1) fhi *= 0.5;
      last = -1;
    } else {
      hi = c;
      fhi = c.f;
      if (last == 1) flo *= 0.5;
      last = 1;
    }
  }
  best = std::fabs(lo.f) < std::fabs(hi.f) ? lo : hi;
  return std::fabs(best.f) <= ftol ? OK : NOT_CONVERGED;
}

// Whether the temperature loop closed its bracket on one temperature: only there is a jump of
// the measure a boiling point. A loop stopped by a state it could not settle (an evaluation that
// did not converge) leaves a bracket of kelvins, whose middle is no answer (a speciated sour
// water with a trace of carbon dioxide was given the middle of 392.5 and 399.8 K as its bubble
// point).
bool collapsed(const Point& lo, const Point& hi) { return hi.T - lo.T <= 1e-8 * hi.T; }

// Whether a state holds two liquids (a second liquid or free water beside the first).
bool two_liquids(const Equil& e) { return e.np == 3 && e.beta[0] > 0 && e.beta[2] > 0; }

double composition_gap(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
  return d;
}

// Where a binary of two liquids boils (a heteroazeotrope, or water beside a hydrocarbon), the
// vapour and both liquids coexist at one temperature a pressure: the vapour fraction and the
// enthalpy jump there while T does not move, so the temperature loop closes on the jump without
// reaching the value asked for. Every value between the two sides is a state of the three phases
// at that temperature: the two sides' phases mixed in the proportion w of the upper side, which
// keeps each component balance exact since each side's phases sum to the feed. Sound only when
// the bracket has collapsed and the two sides are one three-phase point: the side with two
// liquids has its incipient vapour on the verge of forming (sum of K x at 1) and equal to the
// vapour of the other side, and the other side's liquids are liquids of the first.
bool three_phase_point(const Point& lo, const Point& hi, double w, Equil& out) {
  constexpr double kSame = 1e-5;  // composition gap (sum of |difference|) of one phase
  if (!(w >= 0 && w <= 1) || hi.T - lo.T > 1e-8 * hi.T) return false;
  const Equil& a = lo.e;
  const Equil& b = hi.e;
  if (a.trivial || b.trivial || a.c.empty() || b.c.empty()) return false;
  const bool ref_lo = two_liquids(a);
  // A feed between the liquid richer in the volatile component and the vapour (a vapour lying
  // outside the gap) crosses the point with vapour on both sides, beside one liquid each: the two
  // liquids are each in equilibrium with the one vapour, so with each other.
  Equil joined;
  if (!ref_lo && !two_liquids(b)) {
    auto liquid = [](const Equil& e) { return e.np == 3 && !(e.beta[0] > 0) && e.beta[2] > 0 ? 2 : 0; };
    const int la = liquid(a), lb = liquid(b);
    if (a.free_water || b.free_water || !(a.beta[1] > 0 && b.beta[1] > 0 && a.beta[la] > 0 && b.beta[lb] > 0))
      return false;
    if (composition_gap(a.c[1], b.c[1]) > kSame || composition_gap(a.c[la], b.c[lb]) < 1e-3) return false;
    const size_t m = a.c[1].size();
    joined.np = 3;
    joined.beta = {a.beta[la], 1.0, b.beta[lb]};
    joined.c = {a.c[size_t(la)], a.c[1], b.c[size_t(lb)]};
    joined.lnK.assign(3, std::vector<double>(m, 0.0));
    for (size_t i = 0; i < m; ++i) {
      joined.lnK[1][i] = a.lnK[1][i];
      if (std::isfinite(a.lnK[1][i]))
        joined.lnK[1][i] = std::log(std::max(joined.c[1][i], 1e-300)) - std::log(std::max(joined.c[0][i], 1e-300));
      joined.lnK[2][i] = std::log(std::max(joined.c[2][i], 1e-300)) - std::log(std::max(joined.c[0][i], 1e-300));
    }
  }
  const Equil& ref = ref_lo ? a : joined.np == 3 ? joined : b;
  if (!two_liquids(ref)) return false;
  const Equil& other = ref_lo ? b : &ref == &b ? a : b;
  // The vapour: where the reference side has none, its incipient vapour must be about to form.
  if (ref.beta[1] <= 0 && std::fabs(ref.s) > 1e-6) return false;
  if (other.beta[1] > 0 && composition_gap(other.c[1], ref.c[1]) > kSame) return false;
  const size_t n = a.c[0].size();
  out = Equil{};
  out.np = 3;
  out.free_water = ref.free_water;
  out.lnK = ref.lnK;
  out.beta.assign(3, 0.0);
  std::vector<std::vector<double>> amount(3, std::vector<double>(n, 0.0));
  auto add = [&](const Equil& e, double share) {
    for (int k = 0; k < e.np; ++k) {
      if (!(e.beta[k] > 0) || share <= 0) continue;
      int slot = 1;
      if (k != 1) {
        if (&e == &ref) {
          slot = k;
        } else {
          const double g0 = composition_gap(e.c[k], ref.c[0]), g2 = composition_gap(e.c[k], ref.c[2]);
          if (std::min(g0, g2) > kSame) return false;
          slot = g0 <= g2 ? 0 : 2;
        }
      }
      out.beta[slot] += share * e.beta[k];
      for (size_t i = 0; i < n; ++i) amount[slot][i] += share * e.beta[k] * e.c[k][i];
    }
    return true;
  };
  if (!add(a, 1.0 - w) || !add(b, w)) return false;
  out.c.assign(3, std::vector<double>(n, 0.0));
  for (int k = 0; k < 3; ++k)
    out.c[k] = out.beta[k] > 0 ? normalized(amount[k]) : ref.c[k];
  out.s = out.beta[1];
  return true;
}
// Near an azeotrope the vapour fraction of a small vaporised share rises by ten thousand per
// kelvin and more, and by more than its tolerance between neighbouring temperatures of a closed
// bracket (the inner solve's own error on it, from 1e-11 on ln K, is larger too): the loop
// closes without meeting it. The two sides are then one state to the precision of T when they
// hold the same phases, each of the same composition within kOneState; the answer is their
// phases mixed in the proportion w of the upper side, each component balance exact.
bool one_state(const Point& lo, const Point& hi, double w, Equil& out) {
  constexpr double kOneState = 1e-9;  // composition gap (sum of |difference|) across the bracket
  const Equil& a = lo.e;
  const Equil& b = hi.e;
  if (!(w >= 0 && w <= 1) || hi.T - lo.T > kClosed * hi.T || a.trivial || b.trivial || a.np != b.np ||
      a.free_water != b.free_water || int(a.c.size()) != a.np || int(b.c.size()) != b.np)
    return false;
  for (int k = 0; k < a.np; ++k)
    if (composition_gap(a.c[k], b.c[k]) > kOneState) return false;
  out = a;
  for (int k = 0; k < a.np; ++k) {
    const double ba = std::max(a.beta[k], 0.0) * (1.0 - w), bb = std::max(b.beta[k], 0.0) * w;
    out.beta[k] = ba + bb;
    if (!(out.beta[k] > 0)) continue;
    for (size_t i = 0; i < a.c[k].size(); ++i) out.c[k][i] = ba * a.c[k][i] + bb * b.c[k][i];
    out.c[k] = normalized(out.c[k]);
  }
  out.s = out.beta[1];
  return true;
}


// Ionic strength (mol/kg of water) of a liquid of mole fractions x (every component); 0 without
// ions, infinite when ions are held without water.
double ionic_strength(const Thermo& t, const std::vector<double>& x) {
  double s = 0;
  for (int i = 0; i < t.nc(); ++i) s += 0.5 * t.charge(i) * t.charge(i) * x[size_t(i)];
  if (s == 0) return 0;
  const int w = t.water_index();
  const double kg = w >= 0 ? x[size_t(w)] * t.mw(w) / 1000.0 : 0.0;
  return kg > 0 ? s / kg : std::numeric_limits<double>::infinity();
}

// Returns whether the liquids were swapped to put the water-rich one second.
bool fill_result(const Sub& sub, const Spec& s, double T, const Equil& e, Result& r) {
  const int nf = sub.thermo().nc();
  r.T = T;
  r.P = s.P;
  r.vf = std::clamp(e.beta[1], 0.0, 1.0);
  r.beta1 = std::max(e.beta[0], 0.0);
  r.beta2 = e.np == 3 ? std::max(e.beta[2], 0.0) : 0.0;
  r.y = sub.to_full(e.c[1]);
  r.x1 = sub.to_full(e.c[0]);
  if (e.np == 3) {
    std::vector<double> c2 = e.c[2];
    if (e.free_water) {
      c2.assign(sub.n(), 0.0);
      c2[sub.water()] = 1.0;
    }
    r.x2 = sub.to_full(c2);
  } else {
    r.x2.assign(nf, 0.0);
  }
  // Label the liquids: the second is the water-rich one when water is present.
  int w = sub.thermo().water_index();
  bool swapped = false;
  if (e.np == 3 && !e.free_water && w >= 0 && r.x1[w] > r.x2[w]) {
    std::swap(r.x1, r.x2);
    std::swap(r.beta1, r.beta2);
    swapped = true;
  }
  r.x.assign(nf, 0.0);
  const double bl = r.beta1 + r.beta2;
  for (int i = 0; i < nf; ++i) r.x[i] = bl > 0 ? (r.beta1 * r.x1[i] + r.beta2 * r.x2[i]) / bl : r.x1[i];
  // K-values of every component, also of those absent from the feed (infinite dilution).
  r.K.assign(nf, 0.0);
  std::vector<double> fl(nf), fv(nf);
  const Thermo& t = sub.thermo();
  if (t.lnphi(Phase::Liquid, T, s.P, r.x1.data(), fl.data()) && t.lnphi(Phase::Vapour, T, s.P, r.y.data(), fv.data()))
    for (int i = 0; i < nf; ++i) r.K[i] = std::exp(std::clamp(fl[i] - fv[i], -kLnKLimit, kLnKLimit));
  return swapped;
}

}  // namespace

double stability(const Thermo& t, double T, double P, const std::vector<double>& xfull, Phase ref, Phase trial,
                 std::vector<double>& wbest) {
  const int nf = t.nc();
  std::vector<int> idx;
  for (int i = 0; i < nf; ++i)
    if (xfull[i] > 0) idx.push_back(i);
  const int n = int(idx.size());
  wbest = xfull;
  if (n < 2) return 0.0;
  std::vector<double> f(nf), d(n), wf(nf);
  if (!t.lnphi(ref, T, P, xfull.data(), f.data())) return 0.0;
  for (int k = 0; k < n; ++k) d[k] = std::log(xfull[idx[k]]) + f[idx[k]];
  double best = 0.0;
  // Trial liquids rich in each component in turn: a second liquid is rich in something.
  for (int rich = 0; rich < n; ++rich) {
    std::vector<double> W(n);
    for (int k = 0; k < n; ++k) W[k] = k == rich ? 0.98 : 0.02 / (n - 1);
    double tm = 0;
    bool ok = true;
    for (int it = 0; it < 300; ++it) {
      double sw = 0;
      for (double v : W) sw += v;
      std::fill(wf.begin(), wf.end(), 0.0);
      for (int k = 0; k < n; ++k) wf[idx[k]] = W[k] / sw;
      if (!t.lnphi(trial, T, P, wf.data(), f.data())) {
        ok = false;
        break;
      }
      double change = 0;
      for (int k = 0; k < n; ++k) {
        double lw = d[k] - f[idx[k]];
        change = std::max(change, std::fabs(lw - std::log(W[k])));
        W[k] = std::exp(std::clamp(lw, -kLnKLimit, 50.0));
      }
      tm = 1.0 - std::accumulate(W.begin(), W.end(), 0.0);
      if (change < 1e-10) break;
    }
    if (!ok) continue;
    double sw = 1.0 - tm, dist = 0;
    for (int k = 0; k < n; ++k) dist += std::fabs(W[k] / sw - xfull[idx[k]]);
    if (dist < 1e-3 && ref == trial) continue;  // the trial fell back onto x itself
    if (tm < best) {
      best = tm;
      wbest.assign(nf, 0.0);
      for (int k = 0; k < n; ++k) wbest[idx[k]] = W[k] / sw;
    }
  }
  return best;
}

Result flash(const Thermo& t, const std::vector<double>& zin, const Spec& s) {
  Result r;
  const int nf = t.nc();
  r.P = s.P;
  // Step 1: check the input.
  double zs = 0;
  bool bad = int(zin.size()) != nf || !(s.P > 0) || !std::isfinite(s.P) || !(s.T_max > s.T_min);
  for (int i = 0; !bad && i < nf; ++i) {
    bad = !(zin[i] >= 0) || !std::isfinite(zin[i]);
    zs += zin[i];
  }
  if (s.kind == Kind::TP) bad = bad || !(s.T > 0) || !std::isfinite(s.T);
  if (s.kind == Kind::VfP) bad = bad || !(s.vf >= 0 && s.vf <= 1);
  if (s.kind == Kind::DutyP) bad = bad || !std::isfinite(s.h);
  if (bad || !(zs > 0)) {
    r.code = BAD_INPUT;
    return r;
  }
  if (s.kind == Kind::TP && (s.T < s.T_min || s.T > s.T_max)) {
    char text[160];
    std::snprintf(text, sizeof text, "temperature %.6g K outside the engine's bounds, %.6g to %.6g K", s.T, s.T_min,
                  s.T_max);
    r.code = BAD_INPUT;
    r.message = text;
    return r;
  }
  std::vector<double> zfull(zin);
  for (double& v : zfull) v /= zs;
  const Sub sub(t, zfull);
  std::vector<double> z(sub.n());
  for (int k = 0; k < sub.n(); ++k) z[k] = zfull[sub.full(k)];
  // A jump (pure component) needs ~40 bisections; a crawl beside a kink bisects from kCrawl on.
  const int limit = std::max(s.maxit, kCrawl + 100);
  Problem pb{sub, z, s, 0, Equil{}, false, Equil{}, false};

  // Step 2: the state at one temperature, by the phases asked for.
  const bool one_phase = s.phases == 1;
  auto state_at = [&](double T, Equil& e) -> int {
    if (one_phase) {
      e = whole_feed(z, s.single == Phase::Vapour ? 1.0 : 0.0);
      return OK;
    }
    return equilibrium_at(pb, T, e);
  };
  auto finish = [&](double T, const Equil& e, int code) {
    const bool swapped = fill_result(sub, s, T, e, r);
    double h[3] = {0, 0, 0}, total = 0;
    if (!enthalpies(sub, T, s.P, e, h, total)) {
      r.code = PROPERTY_FAILED;
      return r;
    }
    r.h = total;
    r.hV = h[1];
    r.hL1 = h[0];
    r.hL2 = e.np == 3 ? h[2] : 0.0;
    const double bl = std::max(e.beta[0], 0.0) + (e.np == 3 ? std::max(e.beta[2], 0.0) : 0.0);
    r.hL = bl > 0 ? (std::max(e.beta[0], 0.0) * h[0] + (e.np == 3 ? std::max(e.beta[2], 0.0) * h[2] : 0.0)) / bl : h[0];
    if (swapped) std::swap(r.hL1, r.hL2);
    r.code = code;
    r.iterations = pb.iters;
    if (code == WARNING)
      r.message = "a liquid of the state found splits into two liquids, and the three-phase problem did not settle";
    // Without a solid phase, a liquid past a salt's solubility product is no equilibrium state.
    std::string salt;
    double excess = 0;
    if ((code == OK || code == WARNING) && ((r.beta1 > 0 && t.supersaturated(T, r.x1.data(), salt, excess)) ||
                                            (r.beta2 > 0 && t.supersaturated(T, r.x2.data(), salt, excess)))) {
      char text[240];
      std::snprintf(text, sizeof text,
                    "the liquid at %.6g K would be supersaturated in %s (its ion activity product %.4g times the "
                    "solubility product); the flash has no solid phase",
                    T, salt.c_str(), std::exp(excess));
      r.code = PROPERTY_FAILED;
      r.message = text;
      return r;
    }
    const double strength = std::max(r.beta1 > 0 ? ionic_strength(t, r.x1) : 0.0, r.beta2 > 0 ? ionic_strength(t, r.x2) : 0.0);
    if ((code == OK || code == WARNING) && strength > kIonicStrengthMax) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "the liquid at %.6g K would hold its ions at an ionic strength of %.3g mol/kg, beyond the "
                    "%.3g mol/kg the activity model covers",
                    T, strength, kIonicStrengthMax);
      r.code = PROPERTY_FAILED;
      r.message = text;
    }
    return r;
  };

  // Step 3: the flash kind.
  if (s.kind == Kind::TP) {
    Equil e;
    int code = state_at(s.T, e);
    if (code != OK && code != WARNING) {
      r.code = code;
      r.T = s.T;
      r.iterations = pb.iters;
      if (code == NO_SOLUTION) {
        char text[160];
        std::snprintf(text, sizeof text, "no liquid is left to hold the nonvolatile species at %.6g K and %.6g N/m2",
                      s.T, s.P);
        r.message = text;
      }
      return r;
    }
    return finish(s.T, e, code);
  }

  const double T0 = s.T_estimate > 0 ? s.T_estimate : start_temperature(sub, z, s, s.kind == Kind::VfP ? s.vf : 0.5);
  Point lo, hi, best;
  int code;
  if (s.kind == Kind::VfP) {
    if (one_phase) {
      r.code = NO_SOLUTION;
      return r;
    }
    // The feed without its nonvolatile species, and whether it is all vapour at T.
    std::vector<double> zvol(zfull);
    bool salted = false;
    for (int i = 0; i < nf; ++i)
      if (t.nonvolatile(i) && zvol[size_t(i)] > 0) zvol[size_t(i)] = 0, salted = true;
    auto beyond_volatile_dew = [&](double T) {
      if (!salted) return false;
      Spec v = s;
      v.kind = Kind::TP;
      v.T = T;
      const Result rv = flash(t, zvol, v);
      return rv.converged() && rv.vf >= 1.0;
    };
    auto eval = [&](Point& p) {
      int c = state_at(p.T, p.e);
      if (c != OK && c != WARNING && beyond_volatile_dew(p.T)) {
        // Past the dew point of its volatile part a feed with salt keeps, at most, a film of
        // brine no model here describes: that side of the curve is vapour, never an answer.
        p.e = whole_feed(z, 1.0);
        p.e.trivial = true;
        p.e.s = 1.0 + 1e-3;
        c = OK;
      }
      p.f = p.e.s - s.vf;
      if (sub.n() == 1 && c == OK) {
        // One component boils where its K is 1; ln K is the smooth measure of that. Where the
        // equation of state has one root the two phases are one fluid and K = 1 means nothing:
        // the side is the fluid's identity.
        std::vector<double> fl, fv;
        if (!sub.lnphi(Phase::Liquid, p.T, s.P, z, fl) || !sub.lnphi(Phase::Vapour, p.T, s.P, z, fv))
          return int(PROPERTY_FAILED);
        Phase id;
        const std::vector<double> zf = sub.to_full(z);
        if (fl[0] == fv[0] && t.phase_identity(p.T, s.P, zf.data(), id)) {
          const bool vapour = id == Phase::Vapour;
          p.f = vapour ? 1.0 : -1.0;
          p.e = whole_feed(z, vapour ? 1.0 : 0.0);
          p.e.trivial = true;
          return int(OK);
        }
        p.f = fl[0] - fv[0];
        if (std::fabs(p.f) <= 1e-12) p.e = whole_feed(z, s.vf);
      }
      return c == WARNING ? int(OK) : c;
    };
    // The sum of the incipient phase's fractions from the fugacities at T (NaN where the model
    // gives none): one at a bubble or dew point.
    auto incipient_sum = [&](double T, const std::vector<double>& liquid, const std::vector<double>& vapour,
                             bool bubble) {
      std::vector<double> fl, fv;
      if (!sub.lnphi(Phase::Liquid, T, s.P, liquid, fl) || !sub.lnphi(Phase::Vapour, T, s.P, vapour, fv))
        return std::numeric_limits<double>::quiet_NaN();
      double sum = 0;
      for (int k = 0; k < sub.n(); ++k)
        if (!sub.nonvolatile(k)) sum += z[k] * std::exp(bubble ? fl[k] - fv[k] : fv[k] - fl[k]);
      return sum;
    };
    const bool saturation = (s.vf == 0.0 || s.vf == 1.0) && sub.n() > 1;
    auto saturation_miss = [&](const Point& p) {
      if (!saturation || p.e.np != 2 || p.e.trivial) return 0.0;
      const bool bubble = s.vf == 0.0;
      return std::fabs(incipient_sum(p.T, bubble ? z : p.e.c[0], bubble ? p.e.c[1] : z, bubble) - 1.0);
    };
    // A caller that differentiates the answer (a property of a stream in a Newton system) asks
    // for a tighter tolerance than the flash's own.
    double ftol = std::min(sub.n() == 1 ? 1e-12 : 1e-9, s.tol);
    code = solve_T(s, T0, ftol, limit, eval, lo, hi, best);
    // Past a bubble point the vapour fraction grows as (sum K x - 1) / sum x K^2: where a
    // dissolved gas has K in the thousands (nitrogen in water), a vapour fraction within the
    // loop's tolerance still leaves the incipient vapour summing to 1 + 1e-5. Closing in on the
    // point from there asks for a tolerance as much finer as the sum missed.
    for (int again = 0; again < 3 && code == OK && !best.e.trivial; ++again) {
      const double miss = saturation_miss(best);
      if (!(miss > kSaturationSum)) break;
      ftol *= 0.01 * kSaturationSum / miss;
      code = solve_T(s, best.T, ftol, limit, eval, lo, hi, best);
    }
    // Every K = 1 is never an answer: both phases would be the feed itself.
    if (code == OK && best.e.trivial) code = NO_SOLUTION;
    // A bubble or dew point holds its own sum: the incipient phase's fractions, from the
    // fugacities at the answer, add up to one (at a boiling point every K is 1). A state that
    // met the vapour measure without being an equilibrium there (a speciated liquid holding a
    // trace of a weak acid, whose measure jumps where its K-values put it past the bubble
    // point) is no answer. Answers "not converged" with the sum, or PROPERTY_FAILED.
    auto off_saturation = [&](double T, const std::vector<double>& liquid, const std::vector<double>& vapour,
                              bool bubble) {
      const double sum = incipient_sum(T, liquid, vapour, bubble);
      if (std::isnan(sum)) {
        r.code = PROPERTY_FAILED;
        r.iterations = pb.iters;
        return true;
      }
      if (std::fabs(sum - 1.0) <= kSaturationSum) return false;
      char text[160];
      std::snprintf(text, sizeof text, "the %s found at %.6g K does not hold: its incipient phase sums to %.9g",
                    bubble ? "bubble point" : "dew point", T, sum);
      r.code = NOT_CONVERGED;
      r.message = text;
      r.iterations = pb.iters;
      return true;
    };
    if (code == OK && (s.vf == 0.0 || s.vf == 1.0) && sub.n() > 1 && best.e.np == 2 && !best.e.trivial) {
      const bool bubble = s.vf == 0.0;
      if (off_saturation(best.T, bubble ? z : best.e.c[0], bubble ? best.e.c[1] : z, bubble)) return r;
    }
    if (code == OK && sub.n() == 1) best.e = whole_feed(z, s.vf);
    if (code == OK && (s.vf == 0.0 || s.vf == 1.0)) {
      // At a bubble or dew point the incipient phase has no amount: say so exactly.
      Equil& e = best.e;
      double rest = 0;
      for (int k = 0; k < e.np; ++k)
        if (k != 1) rest += std::max(e.beta[k], 0.0);
      for (int k = 0; k < e.np; ++k)
        e.beta[k] = k == 1 ? s.vf : (s.vf == 1.0 || rest <= 0 ? 0.0 : std::max(e.beta[k], 0.0) / rest);
      if (s.vf == 1.0) e.c[1] = z;
      if (s.vf == 0.0 && e.np == 2) e.c[0] = z;
    }
    if (code == NOT_CONVERGED && !lo.e.c.empty() && !hi.e.c.empty()) {
      const double blo = std::max(lo.e.beta[1], 0.0), bhi = std::max(hi.e.beta[1], 0.0);
      Equil e;
      if (bhi > blo && three_phase_point(lo, hi, (s.vf - blo) / (bhi - blo), e)) {
        e.beta[1] = s.vf;  // the mix gives it to round-off
        return finish(0.5 * (lo.T + hi.T), e, OK);
      }
      if (bhi > blo && one_state(lo, hi, (s.vf - blo) / (bhi - blo), e)) {
        e.beta[1] = s.vf;
        const double T = 0.5 * (lo.T + hi.T);
        if ((s.vf == 0.0 || s.vf == 1.0) && sub.n() > 1 && e.np == 2 &&
            off_saturation(T, s.vf == 0.0 ? z : e.c[0], s.vf == 0.0 ? e.c[1] : z, s.vf == 0.0))
          return r;
        return finish(T, e, OK);
      }
    }
    if (code == NOT_CONVERGED && collapsed(lo, hi) && lo.e.s <= 0 && hi.e.s >= 1) {
      // A jump from all liquid to all vapour: a pure component (or an azeotrope) boils here,
      // unless one side is a single fluid, where only the name of the phase jumps.
      if (lo.e.trivial || hi.e.trivial) {
        code = NO_SOLUTION;
      } else {
        Equil e = whole_feed(z, s.vf);
        const double T = 0.5 * (lo.T + hi.T);
        if (sub.n() > 1 && off_saturation(T, z, z, true)) return r;
        return finish(T, e, OK);
      }
    }
    if (code == NO_SOLUTION) {
      // No temperature gives that vapour fraction at this pressure: no number is reported.
      char text[160];
      const char* what = s.vf == 0.0 ? "no bubble point" : s.vf == 1.0 ? "no dew point" : "the vapour fraction";
      if (s.vf == 0.0 || s.vf == 1.0)
        std::snprintf(text, sizeof text, "%s of the feed at %.6g N/m2 between %.6g and %.6g K", what, s.P, s.T_min,
                      s.T_max);
      else
        std::snprintf(text, sizeof text, "%s %.6g is not reached at %.6g N/m2 between %.6g and %.6g K", what, s.vf,
                      s.P, s.T_min, s.T_max);
      r.code = NO_SOLUTION;
      r.message = text;
      r.iterations = pb.iters;
      return r;
    }
  } else {
    auto eval = [&](Point& p) {
      int c = state_at(p.T, p.e);
      if (c != OK && c != WARNING) return c;
      double h[3], total = 0;
      if (!enthalpies(sub, p.T, s.P, p.e, h, total)) return int(PROPERTY_FAILED);
      p.f = total - s.h;
      return int(OK);
    };
    const double htol = 1e-10 * std::max(std::fabs(s.h), 1e6);
    code = solve_T(s, T0, htol, limit, eval, lo, hi, best);
    if (code == NOT_CONVERGED && !one_phase && hi.f > lo.f && !lo.e.c.empty() && !hi.e.c.empty()) {
      // The enthalpy is linear in the phase amounts: the mix of the sides that gives it.
      Equil e;
      if (three_phase_point(lo, hi, -lo.f / (hi.f - lo.f), e) || one_state(lo, hi, -lo.f / (hi.f - lo.f), e))
        return finish(0.5 * (lo.T + hi.T), e, OK);
    }
    if (code == NOT_CONVERGED && collapsed(lo, hi) && !one_phase && lo.e.s <= 0 && hi.e.s >= 1 && !lo.e.trivial &&
        !hi.e.trivial) {
      // The enthalpy jumps at a boiling point: the lever rule between the saturated phases.
      const double T = 0.5 * (lo.T + hi.T);
      Equil el = whole_feed(z, 0.0), ev = whole_feed(z, 1.0);
      double hl[3], hv[3], tl = 0, tv = 0;
      if (!enthalpies(sub, T, s.P, el, hl, tl) || !enthalpies(sub, T, s.P, ev, hv, tv)) {
        r.code = PROPERTY_FAILED;
        return r;
      }
      if (tv > tl && s.h >= tl && s.h <= tv) return finish(T, whole_feed(z, (s.h - tl) / (tv - tl)), OK);
    }
  }
  // A state the flash showed unstable (a liquid that splits, kept for want of a better one) met
  // the specification but is no equilibrium: it says so.
  if (code == OK) return finish(best.T, best.e, best.e.code == WARNING ? int(WARNING) : int(OK));
  // Not settled: report the nearest state reached, with the code saying so.
  if (best.e.c.empty()) {
    r.code = code;
    r.iterations = pb.iters;
    return r;
  }
  Result fr = finish(best.T, best.e, code);
  if (fr.code == OK) fr.code = code;
  return fr;
}

double liquid_stability(const Thermo& t, double T, double P, const std::vector<double>& x, std::vector<double>& w) {
  return stability(t, T, P, x, Phase::Liquid, Phase::Liquid, w);
}

Result liquid_split(const Thermo& t, const std::vector<double>& xin, double T, double P,
                    const std::vector<double>* start1, const std::vector<double>* start2, bool keep_vapour_like) {
  Result r;
  r.T = T;
  r.P = P;
  const int nf = t.nc();
  double xs = 0;
  bool bad = int(xin.size()) != nf || !(T > 0) || !(P > 0) || !std::isfinite(T) || !std::isfinite(P);
  for (int i = 0; !bad && i < nf; ++i) {
    bad = !(xin[i] >= 0) || !std::isfinite(xin[i]);
    xs += xin[i];
  }
  if (bad || !(xs > 0)) {
    r.code = BAD_INPUT;
    return r;
  }
  std::vector<double> xf(xin);
  for (double& v : xf) v /= xs;
  const Sub sub(t, xf);
  const int n = sub.n();
  std::vector<double> z(n);
  for (int k = 0; k < n; ++k) z[k] = xf[sub.full(k)];
  r.code = OK;
  r.beta1 = 1.0;
  r.x1 = xf;
  r.x2 = xf;
  r.x = xf;
  r.y.assign(nf, 0.0);
  std::vector<double> w;
  if (!(liquid_stability(t, T, P, xf, w) < -1e-9)) return r;  // one liquid
  Equil e;
  e.np = 3;
  e.no_vapour = true;
  e.lnK = {std::vector<double>(n, 0.0), std::vector<double>(n, -std::numeric_limits<double>::infinity()),
           std::vector<double>(n, 0.0)};
  for (int k = 0; k < n; ++k) e.lnK[2][k] = std::log(std::max(w[sub.full(k)], 1e-300)) - std::log(z[k]);
  e.beta = {0.5, 0.0, 0.5};
  int iters = 0;
  int code = equilibrate(sub, T, P, z, e, iters);
  // A liquid near its bubble point or near a plait point can defeat the trial's start; a split
  // the caller already holds (a restarted column's) is the better one.
  if (code != OK && start1 && start2 && int(start1->size()) == nf && int(start2->size()) == nf) {
    double dist = 0;
    for (int k = 0; k < n; ++k) dist += std::fabs((*start1)[sub.full(k)] - (*start2)[sub.full(k)]);
    if (dist > 1e-4) {
      e = Equil{};
      e.np = 3;
      e.no_vapour = true;
      e.lnK = {std::vector<double>(n, 0.0), std::vector<double>(n, -std::numeric_limits<double>::infinity()),
               std::vector<double>(n, 0.0)};
      for (int k = 0; k < n; ++k)
        e.lnK[2][k] = std::log(std::max((*start2)[sub.full(k)], 1e-300)) - std::log(std::max((*start1)[sub.full(k)], 1e-300));
      e.beta = {0.5, 0.0, 0.5};
      iters = 0;
      code = equilibrate(sub, T, P, z, e, iters);
    }
  }
  r.iterations = iters;
  if (code != OK) {
    r.code = code;
    return r;
  }
  double d = 0;
  for (int i = 0; i < n; ++i) d += std::fabs(e.c[0][i] - e.c[2][i]);
  if (e.beta[2] <= 0 || e.beta[0] <= 0 || d < 1e-4) return r;
  // An equation of state gives a gas-like trial composition its vapour root as its "liquid"
  // root too, so the test can split a liquid at its bubble point into itself and its own
  // incipient vapour. A phase the model itself calls vapour-like is no second liquid, unless the
  // caller asks for the split to judge it: it may hold that phase as a liquid of its own.
  int vapour_like = 0;
  for (int q : {0, 2}) {
    Phase id = Phase::Liquid;
    const std::vector<double> cf = sub.to_full(e.c[size_t(q)]);
    if (!(t.phase_identity(T, P, cf.data(), id) && id == Phase::Vapour)) continue;
    if (!keep_vapour_like || vapour_like != 0) return r;
    vapour_like = q == 0 ? 1 : 2;
  }
  r.vapour_like = vapour_like;
  const double b = e.beta[0] + e.beta[2];
  r.beta1 = e.beta[0] / b;
  r.beta2 = e.beta[2] / b;
  r.x1 = sub.to_full(e.c[0]);
  r.x2 = sub.to_full(e.c[2]);
  return r;
}

}  // namespace kdx::flash
