// Cubic equations of state (Peng-Robinson, Redlich-Kwong-Soave) in the reduced residual Helmholtz
// form F(n, T, V) = -n ln(1 - B/V) - D(T) / T f(V, B), from which fugacity coefficients, their
// T, P and mole-number derivatives, and the residual enthalpy and entropy all follow.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/props/mixdata.h"

namespace kdx::props::detail {

namespace {

struct Kind {
  double d1, d2, omega_a, omega_b;
  double m0, m1, m2;   // m(omega) = m0 + m1 omega + m2 omega^2
  double zc;           // the equation's own critical compressibility
};

const Kind& kind(Method m) {
  static const Kind pr{1 + std::sqrt(2.0), 1 - std::sqrt(2.0), 0.45723553, 0.07779607, 0.37464, 1.54226, -0.26992,
                       0.30740131};
  static const Kind srk{1.0, 0.0, 0.42748023, 0.08664035, 0.480, 1.574, -0.176, 1.0 / 3.0};
  return m == Method::PengRobinson ? pr : srk;
}

// Real roots of z^3 + c2 z^2 + c1 z + c0, ascending, polished by Newton.
int cubic_roots(double c2, double c1, double c0, double r[3]) {
  const double q = (3 * c1 - c2 * c2) / 9;
  const double rr = (9 * c2 * c1 - 27 * c0 - 2 * c2 * c2 * c2) / 54;
  const double disc = q * q * q + rr * rr;
  int n;
  if (disc > 0) {
    const double s = std::cbrt(rr + std::sqrt(disc));
    const double t = std::cbrt(rr - std::sqrt(disc));
    r[0] = s + t - c2 / 3;
    n = 1;
  } else {
    const double th = std::acos(std::clamp(q != 0 ? rr / std::sqrt(-q * q * q) : 0.0, -1.0, 1.0));
    const double sq = 2 * std::sqrt(-q);
    r[0] = sq * std::cos(th / 3) - c2 / 3;
    r[1] = sq * std::cos((th + 2 * M_PI) / 3) - c2 / 3;
    r[2] = sq * std::cos((th + 4 * M_PI) / 3) - c2 / 3;
    n = 3;
  }
  for (int k = 0; k < n; ++k) {
    double z = r[k];
    for (int it = 0; it < 4; ++it) {
      const double f = ((z + c2) * z + c1) * z + c0;
      const double df = (3 * z + 2 * c2) * z + c1;
      if (df == 0) break;
      const double dz = f / df;
      z -= dz;
      if (std::abs(dz) < 1e-15 * std::max(1.0, std::abs(z))) break;
    }
    r[k] = z;
  }
  std::sort(r, r + n);
  return n;
}

// Everything one state point needs, at 1 kmol.
struct State {
  int n = 0;
  double T = 0, P = 0, V = 0, Z = 0;
  double B = 0, D = 0, DT = 0, DTT = 0;
  std::vector<double> b, Di, DiT, sa;   // sa: sqrt(a_i), which gives a_ij with k_ij
  std::vector<double> saT, saTT;        // its temperature derivatives
  std::vector<int> present;             // the components of non-zero fraction, ascending
  double d1 = 0, d2 = 0;
  // Derivatives of F.
  double f = 0, fV = 0, fB = 0, fVV = 0, fBV = 0, fBB = 0;
  double g = 0, gV = 0, gB = 0, gVV = 0, gBV = 0, gBB = 0;
  double PV = 0, PT = 0;
  bool rootless = false;  // the cubic has no root on the phase's side of the pseudo-critical volume
  bool pseudo = false;    // and V is the extrapolated one (pseudo roots asked for)
  double Vroot = 0;       // the cubic's own root the phase takes without them
  // The extrapolated volume's slopes at constant composition, and in the mixture terms B and D
  // (which give the partial molar volumes).
  double VT = 0, VP = 0, VB = 0, VD = 0;
};

thread_local bool t_pseudo_roots = false;

// Pressure and its density slope of the cubic at (T, V), 1 kmol.
void eos_pressure(double RT, double V, double B, double D, double d1, double d2, double& P, double& dPdrho) {
  const double e1 = V + d1 * B, e2 = V + d2 * B;
  P = RT / (V - B) - D / (e1 * e2);
  dPdrho = V * V * (RT / ((V - B) * (V - B)) - D * (e1 + e2) / (e1 * e1 * e2 * e2));
}

// Volume of a phase the cubic has no root for (a liquid composition above its dew point, a
// vapour's below its bubble point): it meets the one root where that crosses the
// pseudo-critical volume Vpc = kappa B, and beyond the crossing its density moves away from the
// root's side, a liquid's up to twice the pseudo-critical density, a vapour's down to half of it,
// so that the phase keeps its own character. The pressure and its density slope at Vpc are closed
// forms in T, B and D, so the slopes of V in T, P, B and D (d[0..3]) are exact.
double eos_pseudo_volume(const Kind& k, Phase ph, double T, double P, double B, double D, double d[4]) {
  const double kap = k.zc / k.omega_b, q = (kap + k.d1) * (kap + k.d2), w = 2 * kap + k.d1 + k.d2;
  const double RT = kR * T, km1 = kap - 1;
  // Pa = P(Vpc), Sl = dP/drho there, rho = 1 / Vpc; their slopes in (T, P, B, D).
  const double Pa = RT / (B * km1) - D / (B * B * q);
  const double dPa[4] = {kR / (B * km1), 0.0, -RT / (B * B * km1) + 2 * D / (B * B * B * q), -1 / (B * B * q)};
  const double Sl = kap * kap * RT / (km1 * km1) - kap * kap * w * D / (B * B * q * q);
  double S = Sl, dS[4] = {kap * kap * kR / (km1 * km1), 0.0, 2 * kap * kap * w * D / (B * B * B * q * q),
                          -kap * kap * w / (B * B * q * q)};
  if (Sl < 0.1 * RT) S = 0.1 * RT, dS[0] = 0.1 * kR, dS[1] = dS[2] = dS[3] = 0.0;
  const double rho = 1 / (kap * B), drho[4] = {0.0, 0.0, -rho / B, 0.0};
  // How far past the crossing, in the pressure the density slope there would take to move it by rho.
  const double u = P - Pa, sg = u > 0 ? 1.0 : u < 0 ? -1.0 : 0.0, x = std::abs(u) / (S * rho), ex = std::exp(-x);
  const double phi = ph == Phase::Liquid ? 2 - ex : 0.5 + 0.5 * ex, dphi = ph == Phase::Liquid ? ex : -0.5 * ex;
  const double r = rho * phi, V = 1 / r;
  for (int j = 0; j < 4; ++j) {
    const double du = (j == 1 ? 1.0 : 0.0) - dPa[j];
    const double dx = sg * du / (S * rho) - x * (dS[j] / S + drho[j] / rho);
    d[j] = -V * V * (drho[j] * phi + rho * dphi * dx);
  }
  return V;
}

// Step 1 of a state: the state point and room for n components.
void start_state(const Kind& k, int n, double T, double P, State& s) {
  s.n = n;
  s.T = T;
  s.P = P;
  s.d1 = k.d1;
  s.d2 = k.d2;
  s.sa.assign(n, 0.0);
  s.saT.assign(n, 0.0);
  s.saTT.assign(n, 0.0);
  s.b.assign(n, 0.0);
  s.Di.assign(n, 0.0);
  s.DiT.assign(n, 0.0);
  s.B = s.D = s.DT = s.DTT = 0;
}

// Step 2: compound c's own terms in slot i. sqrt(a_i a_j) = sqrt(a_i) sqrt(a_j): the square roots
// of the pure terms and their temperature derivatives, once per component, keep the pair loop
// free of roots and divisions. sqrt(a) = sqrt(ac) |u| with u = 1 + m (1 - sqrt(T/Tc)).
void pure_terms(const Kind& k, const Compound& c, double T, int i, State& s) {
  const double mm = k.m0 + c.omega * (k.m1 + k.m2 * c.omega);
  const double ac = k.omega_a * kR * kR * c.tc * c.tc / c.pc;
  const double sr = std::sqrt(T / c.tc);
  const double u = 1 + mm * (1 - sr);
  const double r = std::sqrt(ac) * (u < 0 ? -1.0 : 1.0);
  s.sa[i] = r * u;
  s.saT[i] = -r * mm * sr / (2 * T);
  s.saTT[i] = r * mm * sr / (4 * T * T);
  s.b[i] = k.omega_b * kR * c.tc / c.pc;
}

// Step 4: the mixture terms B and D at hand, the phase's root (or its extrapolated volume) and
// the derivatives of F there.
int finish_state(const Kind& k, Phase ph, double T, double P, State& s) {
  if (!(s.B > 0) || !(s.D > 0)) return kBadComposition;
  const double RT = kR * T;
  const double A = s.D * P / (RT * RT), Bc = s.B * P / RT;
  const double u = k.d1 + k.d2, w = k.d1 * k.d2;
  const double c2 = -(1 + Bc - u * Bc);
  const double c1 = A + w * Bc * Bc - u * Bc - u * Bc * Bc;
  const double c0 = -(A * Bc + w * Bc * Bc + w * Bc * Bc * Bc);
  double r[3];
  const int nr = cubic_roots(c2, c1, c0, r);
  double Z = r[nr - 1];
  if (ph == Phase::Liquid) {
    for (int i = 0; i < nr; ++i)
      if (r[i] > Bc) { Z = r[i]; break; }
  }
  if (!(Z > Bc) || !std::isfinite(Z)) return kBadState;
  s.Z = Z;
  s.V = Z * RT / P;
  s.Vroot = s.V;
  const double Vpc = k.zc / k.omega_b * s.B;
  s.rootless = nr == 1 && (ph == Phase::Liquid ? s.V > Vpc : s.V < Vpc);
  s.pseudo = s.rootless && t_pseudo_roots;
  if (s.pseudo) {
    double d[4];
    s.V = eos_pseudo_volume(k, ph, T, P, s.B, s.D, d);
    s.Z = P * s.V / RT;
    s.VP = d[1], s.VB = d[2], s.VD = d[3];
    s.VT = d[0] + s.VD * s.DT;
  }
  const double V = s.V, Bm = s.B, e1 = V + k.d1 * Bm, e2 = V + k.d2 * Bm;
  s.g = std::log(1 - Bm / V);
  s.gV = 1 / (V - Bm) - 1 / V;
  s.gB = -1 / (V - Bm);
  s.gVV = -1 / ((V - Bm) * (V - Bm)) + 1 / (V * V);
  s.gBV = 1 / ((V - Bm) * (V - Bm));
  s.gBB = -1 / ((V - Bm) * (V - Bm));
  s.f = std::log(e1 / e2) / (kR * Bm * (k.d1 - k.d2));
  s.fV = -1 / (kR * e1 * e2);
  s.fB = -(s.f + V * s.fV) / Bm;
  s.fVV = (1 / (e1 * e1 * e2) + 1 / (e1 * e2 * e2)) / kR;
  s.fBV = -(2 * s.fV + V * s.fVV) / Bm;
  s.fBB = -(2 * s.fB + V * s.fBV) / Bm;
  const double FVV = -s.gVV - s.D / T * s.fVV;
  const double FVT = s.D * s.fV / (T * T) - s.DT * s.fV / T;
  s.PV = -RT * FVV - RT / (V * V);
  s.PT = -RT * FVT + P / T;
  return kOk;
}

int build(const MixtureData& m, Phase ph, double T, double P, const double* x, State& s) {
  const Kind& k = kind(m.method);
  const int n = m.nc();
  start_state(k, n, T, P, s);
  for (int i = 0; i < n; ++i) pure_terms(k, *m.c[i], T, i, s);
  // Step 3: the mixture terms.
  const std::vector<double>&sa = s.sa, &saT = s.saT, &saTT = s.saTT;
  // Absent components add nothing: a pure component's state in a wide mixture (the Newton
  // solve asks for every component's pure-liquid fugacity on every stage) costs one pair per row.
  s.present.clear();
  for (int j = 0; j < n; ++j)
    if (x[j] != 0) s.present.push_back(j);
  for (int i = 0; i < n; ++i) {
    s.B += x[i] * s.b[i];
    const double* kij = &m.kij[size_t(i) * size_t(n)];
    // With a_ij = (1 - k_ij) sqrt(a_i) sqrt(a_j), the sums over j of x_j a_ij and of its
    // temperature derivatives need only three sums over j of x_j (1 - k_ij) times sqrt(a_j) and its
    // two derivatives: the pair loop stays a few operations long on wide mixtures.
    double p0 = 0, p1 = 0, p2 = 0;
    for (const int j : s.present) {
      const double kk = 1 - kij[j];
      const double xk = x[j] * kk;
      p0 += xk * sa[j];
      p1 += xk * saT[j];
      p2 += xk * saTT[j];
    }
    const double di = sa[i] * p0, diT = saT[i] * p0 + sa[i] * p1, diTT = saTT[i] * p0 + 2 * saT[i] * p1 + sa[i] * p2;
    s.Di[i] = 2 * di;
    s.DiT[i] = 2 * diT;
    s.D += x[i] * di;
    s.DT += x[i] * diT;
    s.DTT += x[i] * diTT;
  }
  return finish_state(k, ph, T, P, s);
}

// Partial molar volume of component i on an extrapolated volume v(T, P, B, D) of the molar
// mixture terms: N v with N B = sum n_i b_i and N^2 D = sum n_i n_j a_ij.
double pseudo_vbar(const State& s, int i) { return s.V + s.VB * (s.b[i] - s.B) + s.VD * (s.Di[i] - 2 * s.D); }

// The state points built last on this thread. A Newton Jacobian asks for fugacities and
// enthalpies of every stage phase at the same temperature, pressure and composition, each of which
// needs the same state: it is built once. The key holds everything the state depends on (the
// databank's compounds do not change once read), so a reused state is the one a build would give.
struct Cached {
  bool used = false;
  Method method = Method::Ideal;
  Phase ph = Phase::Liquid;
  bool pseudo = false;
  double T = 0, P = 0;
  std::vector<const Compound*> c;
  std::vector<double> kij, x;
  int status = kOk;
  State s;
};
constexpr int kCached = 4;
thread_local Cached t_cache[kCached];
thread_local int t_next = 0;

// Bit for bit: a key that differs only in the sign of a zero or in a NaN misses and is rebuilt,
// which costs a build, never a wrong state; the byte compare is what keeps a hit cheap.
bool same_bits(const double* a, const double* b, size_t n) { return std::memcmp(a, b, n * sizeof(double)) == 0; }

bool same(const Cached& e, const MixtureData& m, Phase ph, double T, double P, const double* x) {
  const size_t n = m.c.size();
  return e.used && e.method == m.method && e.ph == ph && e.pseudo == t_pseudo_roots && e.T == T && e.P == P && e.x.size() == n &&
         same_bits(x, e.x.data(), n) && e.c == m.c && e.kij.size() == m.kij.size() &&
         same_bits(e.kij.data(), m.kij.data(), m.kij.size());
}

// The state at (T, P, x) in phase ph, and build's status for it.
int state(const MixtureData& m, Phase ph, double T, double P, const double* x, const State*& out) {
  for (const Cached& e : t_cache)
    if (same(e, m, ph, T, P, x)) {
      out = &e.s;
      return e.status;
    }
  Cached& e = t_cache[t_next];
  t_next = (t_next + 1) % kCached;
  e.used = false;
  e.status = build(m, ph, T, P, x, e.s);
  e.method = m.method, e.ph = ph, e.pseudo = t_pseudo_roots, e.T = T, e.P = P, e.c = m.c, e.kij = m.kij;
  e.x.assign(x, x + m.c.size());
  e.used = true;
  out = &e.s;
  return e.status;
}

}  // namespace

// The residual Gibbs energy of a phase at any volume V, G/RT = F(T, V) + PV/RT - 1 - ln(PV/RT),
// is stationary in V at a root; on an extrapolated volume V(T, P, n) it is not, and its
// mole-number derivative carries the term (P - P(T, V)) / RT times the partial molar volume.
// With it the extrapolated phase is a phase of its own: Gibbs-Duhem holds, and its enthalpy and
// entropy are those of that Gibbs energy.
double pseudo_excess(const State& s) {
  double Pe = 0, slope = 0;
  eos_pressure(kR * s.T, s.V, s.B, s.D, s.d1, s.d2, Pe, slope);
  return (s.P - Pe) / (kR * s.T);
}

int lnphi_values(const MixtureData& m, Phase ph, double T, double P, const double* x, double* out) {
  const State* ps = nullptr;
  if (int st = state(m, ph, T, P, x, ps); st != kOk) return st;
  const State& s = *ps;
  const double FB = -s.gB - s.D / T * s.fB, FD = -s.f / T, c = s.pseudo ? pseudo_excess(s) : 0.0;
  for (int i = 0; i < s.n; ++i) {
    out[i] = -s.g + FB * s.b[i] + FD * s.Di[i] - std::log(s.Z) + (s.pseudo ? c * pseudo_vbar(s, i) : 0.0);
    if (!std::isfinite(out[i])) return kBadState;
  }
  return kOk;
}

// The pure liquid of component i from its own terms alone: the mixing sums of a unit vector
// reduce to B = b_i and D = (1 - k_ii) a_i, so the wide mixture's other components add nothing
// but cost. The same operations as a full build on that vector, so the same bits.
int eos_pure_lnphi(const MixtureData& m, int i, double T, double P, double& lnphi) {
  const Kind& k = kind(m.method);
  thread_local State s;
  start_state(k, 1, T, P, s);
  pure_terms(k, *m.c[size_t(i)], T, 0, s);
  const double kk = 1 - m.kij[size_t(i) * m.c.size() + size_t(i)];
  const double p0 = kk * s.sa[0], p1 = kk * s.saT[0], p2 = kk * s.saTT[0];
  const double di = s.sa[0] * p0, diT = s.saT[0] * p0 + s.sa[0] * p1;
  const double diTT = s.saTT[0] * p0 + 2 * s.saT[0] * p1 + s.sa[0] * p2;
  s.present.assign(1, 0);
  s.B = s.b[0];
  s.Di[0] = 2 * di;
  s.DiT[0] = 2 * diT;
  s.D = di;
  s.DT = diT;
  s.DTT = diTT;
  if (int st = finish_state(k, Phase::Liquid, T, P, s); st != kOk) return st;
  const double FB = -s.gB - s.D / T * s.fB, FD = -s.f / T;
  lnphi = -s.g + FB * s.b[0] + FD * s.Di[0] - std::log(s.Z) + (s.pseudo ? pseudo_excess(s) * pseudo_vbar(s, 0) : 0.0);
  return std::isfinite(lnphi) ? kOk : kBadState;
}

// ln phi on an extrapolated volume, its slopes by central differences (a start's transient
// states only: a column's answer lies on roots).
int pseudo_lnphi(const MixtureData& m, Phase ph, double T, double P, const double* x, double* lnphi, double* dT,
                 double* dP, double* dn) {
  const int n = m.nc();
  if (int st = lnphi_values(m, ph, T, P, x, lnphi); st != kOk) return st;
  std::vector<double> a(n), b(n), xp(n), xm(n);
  const auto slope = [&](double* out, double h) {
    for (int i = 0; i < n; ++i) out[i] = (a[i] - b[i]) / (2 * h);
  };
  if (dT) {
    const double h = 1e-4 * T;
    if (lnphi_values(m, ph, T + h, P, x, a.data()) != kOk || lnphi_values(m, ph, T - h, P, x, b.data()) != kOk)
      return kBadState;
    slope(dT, h);
  }
  if (dP) {
    const double h = 1e-5 * P;
    if (lnphi_values(m, ph, T, P + h, x, a.data()) != kOk || lnphi_values(m, ph, T, P - h, x, b.data()) != kOk)
      return kBadState;
    slope(dP, h);
  }
  if (dn) {
    const double e = 1e-5;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        xp[i] = (x[i] + (i == j ? e : 0.0)) / (1 + e);
        xm[i] = (x[i] - (i == j ? e : 0.0)) / (1 - e);
      }
      if (lnphi_values(m, ph, T, P, xp.data(), a.data()) != kOk || lnphi_values(m, ph, T, P, xm.data(), b.data()) != kOk)
        return kBadState;
      slope(dn + size_t(j) * size_t(n), e);
    }
  }
  return kOk;
}

int eos_lnphi(const MixtureData& m, Phase ph, double T, double P, const double* x, double* lnphi,
              double* dT, double* dP, double* dn) {
  const State* ps = nullptr;
  if (int st = state(m, ph, T, P, x, ps); st != kOk) return st;
  if (ps->pseudo) return pseudo_lnphi(m, ph, T, P, x, lnphi, dT, dP, dn);
  const State& s = *ps;
  const int n = s.n;
  const double RT = kR * T;
  const double FB = -s.gB - s.D / T * s.fB, FD = -s.f / T;
  const double FBV = -s.gBV - s.D / T * s.fBV, FDV = -s.fV / T;
  const double FBT = s.D * s.fB / (T * T) - s.DT * s.fB / T, FDT = s.f / (T * T);
  const double FnB = -s.gB, FBD = -s.fB / T, FBB = -s.gBB - s.D / T * s.fBB;
  std::vector<double> Pi(n), Vi(n);
  for (int i = 0; i < n; ++i) {
    const double Fi = -s.g + FB * s.b[i] + FD * s.Di[i];
    lnphi[i] = Fi - std::log(s.Z);
    const double FiV = -s.gV + FBV * s.b[i] + FDV * s.Di[i];
    Pi[i] = -RT * FiV + RT / s.V;
    Vi[i] = -Pi[i] / s.PV;
    if (dT) {
      const double FiT = FBT * s.b[i] + FDT * s.Di[i] + FD * s.DiT[i];
      dT[i] = FiT + 1 / T - Vi[i] * s.PT / RT;
    }
    if (dP) dP[i] = Vi[i] / RT - 1 / P;
  }
  if (dn) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double Fij = FnB * (s.b[i] + s.b[j]) + FBD * (s.b[i] * s.Di[j] + s.b[j] * s.Di[i]) +
                           FBB * s.b[i] * s.b[j] + FD * 2 * ((1 - m.kij[size_t(i) * size_t(n) + size_t(j)]) * s.sa[i] * s.sa[j]);
        dn[i + j * n] = Fij + 1 + Pi[i] * Pi[j] / (RT * s.PV);
      }
  }
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(lnphi[i])) return kBadState;
  return kOk;
}

// Residual enthalpy at T, P, x, on the root or the extrapolated volume alike.
int pseudo_enthalpy(const MixtureData& m, Phase ph, double T, double P, const double* x, double& hR) {
  const State* ps = nullptr;
  if (int st = state(m, ph, T, P, x, ps); st != kOk) return st;
  const State& s = *ps;
  hR = kR * s.f * (T * s.DT - s.D) + P * s.V - kR * T - (s.pseudo ? kR * T * T * pseudo_excess(s) * s.VT : 0.0);
  return std::isfinite(hR) ? kOk : kBadState;
}

int eos_residual(const MixtureData& m, Phase ph, double T, double P, const double* x, double& hR,
                 double& hR_T, double& sR, double& v, double& v_T) {
  const State* ps = nullptr;
  if (int st = state(m, ph, T, P, x, ps); st != kOk) return st;
  const State& s = *ps;
  const double V = s.V;
  hR = kR * s.f * (T * s.DT - s.D) + P * V - kR * T;
  const double FT = (s.D / (T * T) - s.DT / T) * s.f;
  const double F = -s.g - s.D / T * s.f;
  sR = -kR * T * FT - kR * F + kR * std::log(s.Z);
  const double dhdT_V = kR * s.f * T * s.DTT + V * s.PT - kR;
  const double dhdV_T = kR * s.fV * (T * s.DT - s.D) + P + V * s.PV;
  v = V;
  v_T = s.pseudo ? s.VT : -s.PT / s.PV;
  hR_T = dhdT_V + dhdV_T * v_T;
  if (s.pseudo) {
    // The Gibbs energy's own enthalpy and entropy (see pseudo_excess); the heat capacity by
    // central differences.
    const double c = pseudo_excess(s);
    hR -= kR * T * T * c * s.VT;
    sR -= kR * T * c * s.VT;
    const double h = 1e-6 * T;
    double ha = 0, hb = 0;
    if (pseudo_enthalpy(m, ph, T + h, P, x, ha) != kOk || pseudo_enthalpy(m, ph, T - h, P, x, hb) != kOk) return kBadState;
    hR_T = (ha - hb) / (2 * h);
  }
  if (!std::isfinite(hR) || !std::isfinite(sR) || !std::isfinite(hR_T)) return kBadState;
  return kOk;
}

int eos_volume(const MixtureData& m, Phase ph, double T, double P, const double* x, double& v, double& v_T,
               double& v_P, double* vbar) {
  const State* ps = nullptr;
  if (int st = state(m, ph, T, P, x, ps); st != kOk) return st;
  const State& s = *ps;
  v = s.V;
  v_T = s.pseudo ? s.VT : -s.PT / s.PV;
  v_P = s.pseudo ? s.VP : 1 / s.PV;
  if (vbar && s.pseudo) {
    for (int i = 0; i < s.n; ++i) vbar[i] = pseudo_vbar(s, i);
  } else if (vbar) {
    // V_i = -(dP/dn_i at T, V) / (dP/dV at T, n), the same (dP/dn_i) that the fugacities use.
    const double RT = kR * T;
    const double FBV = -s.gBV - s.D / T * s.fBV, FDV = -s.fV / T;
    for (int i = 0; i < s.n; ++i) {
      const double Pi = -RT * (-s.gV + FBV * s.b[i] + FDV * s.Di[i]) + RT / s.V;
      vbar[i] = -Pi / s.PV;
    }
  }
  if (!std::isfinite(v) || !std::isfinite(v_T) || !std::isfinite(v_P)) return kBadState;
  return kOk;
}

int eos_vapour_like(const MixtureData& m, double T, double P, const double* x, bool& vapour) {
  const State *pl = nullptr, *pv = nullptr;
  if (int st = state(m, Phase::Liquid, T, P, x, pl); st != kOk) return st;
  const double lv = pl->Vroot;
  if (int st = state(m, Phase::Vapour, T, P, x, pv); st != kOk) return st;
  const State& v = *pv;
  if (v.Vroot > lv * (1 + 1e-9)) {
    // Two roots: the phase is the one of lower Gibbs energy, sum x ln phi.
    std::vector<double> fl(m.nc()), fv(m.nc());
    if (int st = eos_lnphi(m, Phase::Liquid, T, P, x, fl.data(), nullptr, nullptr, nullptr); st != kOk) return st;
    if (int st = eos_lnphi(m, Phase::Vapour, T, P, x, fv.data(), nullptr, nullptr, nullptr); st != kOk) return st;
    double g = 0;
    for (int i = 0; i < m.nc(); ++i) g += x[i] * (fv[i] - fl[i]);
    vapour = g < 0;
    return kOk;
  }
  // One root: its side of the pseudo-critical volume, which for a pure component is the
  // critical isochore of the equation itself.
  const Kind& k = kind(m.method);
  vapour = v.Vroot > k.zc / k.omega_b * v.B;
  return kOk;
}

bool eos_set_pseudo_roots(bool on) {
  const bool was = t_pseudo_roots;
  t_pseudo_roots = on;
  return was;
}

int eos_own_root(const MixtureData& m, Phase ph, double T, double P, const double* x, bool& own) {
  const State* ps = nullptr;
  if (int st = state(m, ph, T, P, x, ps); st != kOk) return st;
  own = !ps->rootless;
  return kOk;
}

}  // namespace kdx::props::detail
