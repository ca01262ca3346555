// Liquid activity coefficients: NRTL, Wilson and UNIQUAC, with temperature derivatives (first
// and second, through a small jet type) and mole-number derivatives.
#include <cmath>
#include <vector>

#include "engine/props/mixdata.h"

namespace kdx::props::detail {

namespace {

// Value with first and second derivative in T.
struct Jet {
  double v = 0, d = 0, dd = 0;
  Jet() = default;
  Jet(double a) : v(a) {}   // NOLINT: constants mix freely
  Jet(double a, double b, double c) : v(a), d(b), dd(c) {}
};
inline Jet operator+(Jet a, Jet b) { return {a.v + b.v, a.d + b.d, a.dd + b.dd}; }
inline Jet operator-(Jet a, Jet b) { return {a.v - b.v, a.d - b.d, a.dd - b.dd}; }
inline Jet operator-(Jet a) { return {-a.v, -a.d, -a.dd}; }
inline Jet operator*(Jet a, Jet b) { return {a.v * b.v, a.d * b.v + a.v * b.d, a.dd * b.v + 2 * a.d * b.d + a.v * b.dd}; }
inline Jet operator/(Jet a, Jet b) {
  const double r = a.v / b.v;
  const double rd = (a.d - r * b.d) / b.v;
  const double rdd = (a.dd - 2 * rd * b.d - r * b.dd) / b.v;
  return {r, rd, rdd};
}
inline Jet& operator+=(Jet& a, Jet b) { return a = a + b; }
inline Jet exp(Jet a) { const double e = std::exp(a.v); return {e, e * a.d, e * (a.dd + a.d * a.d)}; }
inline Jet log(Jet a) { return {std::log(a.v), a.d / a.v, (a.dd * a.v - a.d * a.d) / (a.v * a.v)}; }

Jet nrtl_tau(const MixtureData& m, int k, Jet T) { return Jet(m.pa[k]) + Jet(m.pb[k]) / T; }

// Jets of the models' pairs and components: on the stack for a few components, where a flash asks
// for the coefficients a million times and allocations would cost more than the arithmetic.
template <size_t N>
class JetRoom {
 public:
  explicit JetRoom(size_t n) {
    if (n > N) big_.assign(n, Jet());
    p_ = n > N ? big_.data() : small_;
  }
  JetRoom(const JetRoom&) = delete;
  JetRoom& operator=(const JetRoom&) = delete;
  Jet& operator[](size_t i) { return p_[i]; }
  Jet* data() { return p_; }

 private:
  Jet small_[N];
  std::vector<Jet> big_;
  Jet* p_;
};
constexpr size_t kJetPairs = 64, kJetComps = 8;

// NRTL's pair jets tau and G at a temperature. A flash asks for its liquids' coefficients at one T
// a thousand times over, and these depend on T and the pair parameters alone (their exponentials
// are most of the model's arithmetic): the last few temperatures' are kept, keyed by the
// parameters' values themselves, so that a kept set is the one a fresh evaluation gives.
struct NrtlPairs {
  double T = 0, dT = 0, ddT = 0;
  std::vector<double> pa, pb, alpha;
  std::vector<Jet> tau, G;
  std::vector<double> tau_v, G_v;  // their values, for a call that asks for no derivative
};
using NrtlKept = KeptAnswers<NrtlPairs, 4>;
NrtlKept& nrtl_kept() {
  thread_local NrtlKept k;
  return k;
}

const NrtlPairs& nrtl_pairs(const MixtureData& m, Jet T) {
  NrtlKept& kept = nrtl_kept();
  for (const NrtlPairs& p : kept.entry)
    if (!p.tau.empty() && p.T == T.v && p.dT == T.d && p.ddT == T.dd && same_values(p.pa, m.pa.data(), m.pa.size()) &&
        same_values(p.pb, m.pb.data(), m.pb.size()) && same_values(p.alpha, m.alpha.data(), m.alpha.size()))
      return p;
  NrtlPairs& p = kept.oldest();
  const int n = m.nc();
  p.tau.assign(size_t(n) * n, Jet());
  p.G.assign(size_t(n) * n, Jet());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int k = i * n + j;
      p.tau[size_t(k)] = i == j ? Jet(0.0) : nrtl_tau(m, k, T);
      p.G[size_t(k)] = exp(Jet(-m.alpha[k]) * p.tau[size_t(k)]);
    }
  p.tau_v.resize(p.tau.size());
  p.G_v.resize(p.G.size());
  for (size_t k = 0; k < p.tau.size(); ++k) p.tau_v[k] = p.tau[k].v, p.G_v[k] = p.G[k].v;
  p.T = T.v, p.dT = T.d, p.ddT = T.dd, p.pa = m.pa, p.pb = m.pb, p.alpha = m.alpha;
  return p;
}

// NRTL's ln gamma from its pairs, on jets or (no derivative asked) on plain values: the same
// operations in the same order, so that the values agree to the bit. C and S start at zero.
template <class V>
void nrtl_sums(int n, const V* tau, const V* G, const double* x, V* C, V* S, V* out) {
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n; ++k) {
      C[j] += V(x[k]) * G[k * n + j];
      S[j] += V(x[k]) * tau[k * n + j] * G[k * n + j];
    }
  }
  for (int i = 0; i < n; ++i) {
    V r = S[i] / C[i];
    for (int j = 0; j < n; ++j) r += V(x[j]) * G[i * n + j] / C[j] * (tau[i * n + j] - S[j] / C[j]);
    out[i] = r;
  }
}

// Temperature-dependent binary quantities of each model, as jets.
void nrtl(const MixtureData& m, Jet T, const double* x, Jet* out) {
  const int n = m.nc();
  const NrtlPairs& pairs = nrtl_pairs(m, T);
  JetRoom<kJetComps> C{size_t(n)}, S{size_t(n)};
  nrtl_sums(n, pairs.tau.data(), pairs.G.data(), x, C.data(), S.data(), out);
}

// NRTL's ln gamma alone (the flash's fugacities ask for no derivative).
void nrtl_values(const MixtureData& m, double T, const double* x, double* out) {
  const int n = m.nc();
  const NrtlPairs& pairs = nrtl_pairs(m, Jet(T, 1.0, 0.0));
  double Cs[kJetComps] = {}, Ss[kJetComps] = {};
  std::vector<double> Cb, Sb;
  if (size_t(n) > kJetComps) Cb.assign(size_t(n), 0.0), Sb.assign(size_t(n), 0.0);
  double* C = size_t(n) > kJetComps ? Cb.data() : Cs;
  double* S = size_t(n) > kJetComps ? Sb.data() : Ss;
  nrtl_sums(n, pairs.tau_v.data(), pairs.G_v.data(), x, C, S, out);
}

void wilson(const MixtureData& m, Jet T, const double* x, Jet* out) {
  const int n = m.nc();
  JetRoom<kJetPairs> L{size_t(n) * n};
  JetRoom<kJetComps> D{size_t(n)};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      L[i * n + j] = i == j ? Jet(1.0) : exp(Jet(m.pa[i * n + j]) + Jet(m.pb[i * n + j]) / T);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) D[k] += Jet(x[j]) * L[k * n + j];
  for (int i = 0; i < n; ++i) {
    Jet r = Jet(1.0) - log(D[i]);
    for (int k = 0; k < n; ++k) r = r - Jet(x[k]) * L[k * n + i] / D[k];
    out[i] = r;
  }
}

constexpr double kZ = 10.0;   // UNIQUAC lattice coordination number

void uniquac(const MixtureData& m, Jet T, const double* x, Jet* out) {
  const int n = m.nc();
  double R = 0, Q = 0, L = 0;
  std::vector<double> l(n);
  for (int i = 0; i < n; ++i) {
    const double r = m.c[i]->uq_r, q = m.c[i]->uq_q;
    l[i] = kZ / 2 * (r - q) - (r - 1);
    R += r * x[i];
    Q += q * x[i];
    L += x[i] * l[i];
  }
  JetRoom<kJetPairs> tau{size_t(n) * n};
  JetRoom<kJetComps> U{size_t(n)};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      tau[i * n + j] = i == j ? Jet(1.0) : exp(Jet(m.pa[i * n + j]) + Jet(m.pb[i * n + j]) / T);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) U[j] += Jet(m.c[k]->uq_q * x[k]) * tau[k * n + j];
  for (int i = 0; i < n; ++i) {
    const double r = m.c[i]->uq_r, q = m.c[i]->uq_q;
    const double comb = std::log(r / R) + kZ / 2 * q * std::log(q * R / (r * Q)) + l[i] - r / R * L;
    Jet res = Jet(1.0) - log(U[i]) + Jet(std::log(Q));
    for (int j = 0; j < n; ++j) res = res - Jet(m.c[j]->uq_q * x[j]) * tau[i * n + j] / U[j];
    out[i] = Jet(comb) + Jet(q) * res;
  }
}

void by_jet(const MixtureData& m, double T, const double* x, Jet* out) {
  const Jet t(T, 1.0, 0.0);
  switch (m.method) {
    case Method::Nrtl: nrtl(m, t, x, out); break;
    case Method::Wilson: wilson(m, t, x, out); break;
    case Method::Uniquac: uniquac(m, t, x, out); break;
    default:
      for (int i = 0; i < m.nc(); ++i) out[i] = Jet(0.0);
  }
}

// d ln gamma_i / d x_k, x taken as independent in the model's formula; then projected onto mole
// numbers: d/dn_j = d/dx_j - sum_k x_k d/dx_k (total 1 kmol).
void dlng_dx(const MixtureData& m, double T, const double* x, std::vector<double>& J) {
  const int n = m.nc();
  J.assign(n * n, 0.0);   // J[i * n + k]
  if (m.method == Method::Nrtl) {
    std::vector<double> tau(n * n), G(n * n), C(n, 0.0), S(n, 0.0), eps(n * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int k = i * n + j;
        tau[k] = i == j ? 0.0 : m.pa[k] + m.pb[k] / T;
        G[k] = std::exp(-m.alpha[k] * tau[k]);
      }
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        C[j] += x[k] * G[k * n + j];
        S[j] += x[k] * tau[k * n + j] * G[k * n + j];
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) eps[i * n + j] = G[i * n + j] / C[j] * (tau[i * n + j] - S[j] / C[j]);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        double s = eps[k * n + i] + eps[i * n + k];
        for (int j = 0; j < n; ++j)
          s -= x[j] * G[i * n + j] * G[k * n + j] / (C[j] * C[j]) *
               (tau[i * n + j] + tau[k * n + j] - 2 * S[j] / C[j]);
        J[i * n + k] = s;
      }
  } else if (m.method == Method::Wilson) {
    std::vector<double> L(n * n), D(n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        L[i * n + j] = i == j ? 1.0 : std::exp(m.pa[i * n + j] + m.pb[i * n + j] / T);
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) D[k] += x[j] * L[k * n + j];
    for (int i = 0; i < n; ++i)
      for (int q = 0; q < n; ++q) {
        double s = -L[i * n + q] / D[i] - L[q * n + i] / D[q];
        for (int k = 0; k < n; ++k) s += x[k] * L[k * n + i] * L[k * n + q] / (D[k] * D[k]);
        J[i * n + q] = s;
      }
  } else if (m.method == Method::Uniquac) {
    double R = 0, Q = 0, Lsum = 0;
    std::vector<double> l(n), r(n), q(n), tau(n * n), U(n, 0.0);
    for (int i = 0; i < n; ++i) {
      r[i] = m.c[i]->uq_r;
      q[i] = m.c[i]->uq_q;
      l[i] = kZ / 2 * (r[i] - q[i]) - (r[i] - 1);
      R += r[i] * x[i];
      Q += q[i] * x[i];
      Lsum += x[i] * l[i];
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        tau[i * n + j] = i == j ? 1.0 : std::exp(m.pa[i * n + j] + m.pb[i * n + j] / T);
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) U[j] += q[k] * x[k] * tau[k * n + j];
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        double s = -r[k] / R + kZ / 2 * q[i] * (r[k] / R - q[k] / Q) - r[i] * l[k] / R + r[i] * Lsum * r[k] / (R * R);
        double t = -q[k] * tau[k * n + i] / U[i] + q[k] / Q - q[k] * tau[i * n + k] / U[k];
        for (int j = 0; j < n; ++j) t += q[j] * x[j] * tau[i * n + j] * q[k] * tau[k * n + j] / (U[j] * U[j]);
        J[i * n + k] = s + q[i] * t;
      }
  }
}

}  // namespace

void activity(const MixtureData& m, double T, const double* x, double* lng, double* dT, double* dn) {
  const int n = m.nc();
  if (m.method == Method::Nrtl && !dT && !dn) {
    if (lng) nrtl_values(m, T, x, lng);
    return;
  }
  JetRoom<kJetComps> g{size_t(n)};
  by_jet(m, T, x, g.data());
  for (int i = 0; i < n; ++i) {
    if (lng) lng[i] = g[i].v;
    if (dT) dT[i] = g[i].d;
  }
  if (!dn) return;
  std::vector<double> J;
  dlng_dx(m, T, x, J);
  for (int i = 0; i < n; ++i) {
    double proj = 0;
    for (int k = 0; k < n; ++k) proj += x[k] * J[i * n + k];
    for (int j = 0; j < n; ++j) dn[i + j * n] = J[i * n + j] - proj;   // column-major
  }
}

// Excess enthalpy -R T^2 sum x_i dln(gamma_i)/dT and its temperature derivative.
void excess_enthalpy(const MixtureData& m, double T, const double* x, double& hE, double& hE_T) {
  const int n = m.nc();
  JetRoom<kJetComps> g{size_t(n)};
  by_jet(m, T, x, g.data());
  double s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    s1 += x[i] * g[i].d;
    s2 += x[i] * g[i].dd;
  }
  hE = -kR * T * T * s1;
  hE_T = -kR * (2 * T * s1 + T * T * s2);
}

}  // namespace kdx::props::detail
