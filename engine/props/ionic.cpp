// Ions as components of the liquid: their activity coefficients, and the molecular model kept to
// the molecular species.
//
// With W = x_w MW_w / 1000 (kg of water per kmol of liquid), m_i = x_i / W, I = 1/2 sum z_i^2 m_i,
// the excess Gibbs energy per kmol of liquid is
//   G/RT = W [Phi(I) + sum over cation-anion pairs lambda_ij m_i m_j]  (Debye-Hueckel and Bromley)
//        - x_M ln x_M - x_S ln x_w - x_S                               (molality scale)
// with Phi' = 2 f, f(I) = -alpha sqrt(I) / (1 + sqrt(I)), alpha = ln 10 A(T), x_S the ions' share,
// x_M = 1 - x_S the rest's. The last line turns the mole-fraction ideal solution into the
// molality one for the ions and the ion-free one for the molecules: an ion's activity
// x_i gamma_i (1000 / MW_w) is m_i times its Debye-Hueckel-Bromley coefficient, a molecule's is
// its ion-free fraction times the molecular model's coefficient, and water's activity falls
// further by exp(-sum m MW_w / 1000) in the dilute limit. Without ions every term vanishes, so
// listing ions that the liquid does not carry leaves the molecular mixture exactly as it was. Every ln gamma is a derivative of
// the one G, so the whole obeys Gibbs-Duhem. Bromley's B is taken at its high-ionic-strength
// limit (a constant per pair); without a published B the pair gives the Debye-Hueckel law alone.
// Without water no ion is dissolved: every ionic term is zero (the reference of an ion's own
// fugacity).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/props/electrolyte.h"
#include "engine/props/ions.h"
#include "engine/props/mixdata.h"

namespace kdx::props::detail {

int ionic_setup(MixtureData& m, std::string& error) {
  const int n = m.nc();
  bool ions = false;
  m.water = -1;
  for (int i = 0; i < n; ++i) {
    ions = ions || m.c[i]->kind == Compound::Kind::Ion;
    if (m.c[i]->molecule() && (m.c[i]->cas == "7732-18-5" || m.c[i]->name == "Water" || m.c[i]->name == "WATER"))
      m.water = i;
  }
  m.lambda.clear();
  if (!ions) return kOk;
  if (m.water < 0) {
    error = "ions among the components need WATER among them";
    return kBadComposition;
  }
  m.lambda.assign(size_t(n) * size_t(n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Compound &a = *m.c[i], &b = *m.c[j];
      if (a.kind != Compound::Kind::Ion || b.kind != Compound::Kind::Ion || a.charge * b.charge >= 0) continue;
      const double zz = 0.5 * (std::abs(a.charge) + std::abs(b.charge));
      const Compound& cat = a.charge > 0 ? a : b;
      const Compound& an = a.charge > 0 ? b : a;
      m.lambda[size_t(i) * n + j] = std::log(10.0) * bromley_pair(cat, an) * zz * zz;
    }
  // A list of ions alone (only water) still needs its lambda table non-empty to count as ionic.
  return kOk;
}

namespace {

// alpha = ln 10 A(T) and its temperature derivative (A from the dielectric constant's fit).
void dh_alpha(double T, double& a, double& aT) {
  const double h = 1e-3;
  a = std::log(10.0) * debye_huckel_a(T);
  aT = std::log(10.0) * (debye_huckel_a(T + h) - debye_huckel_a(T - h)) / (2 * h);
}

// The molecular model over the molecular species alone, at their own mole fractions: ln gamma,
// d/dT and d/dn_j scaled to the whole liquid (the ions do not dilute the molecular model).
void molecular_part(const MixtureData& m, double T, const double* x, double* lng, double* dT, double* dn) {
  const int n = m.nc();
  std::vector<double> xm(static_cast<size_t>(n), 0.0);
  double X = 0;
  for (int i = 0; i < n; ++i)
    if (m.c[i]->molecule()) X += x[i];
  if (!m.activity() || !(X > 0)) return;
  for (int i = 0; i < n; ++i) xm[size_t(i)] = m.c[i]->molecule() ? x[i] / X : 0.0;
  std::vector<double> g(static_cast<size_t>(n)), gT(static_cast<size_t>(n)), gn(dn ? static_cast<size_t>(n) * n : 0);
  activity(m, T, xm.data(), g.data(), gT.data(), dn ? gn.data() : nullptr);
  for (int i = 0; i < n; ++i) {
    if (!m.c[i]->molecule()) continue;
    if (lng) lng[i] += g[size_t(i)];
    if (dT) dT[i] += gT[size_t(i)];
    if (dn)
      for (int k = 0; k < n; ++k)
        if (m.c[k]->molecule()) dn[i + size_t(k) * n] += gn[size_t(i) + size_t(k) * n] / X;
  }
}

}  // namespace

void liquid_activity(const MixtureData& m, double T, const double* x, double* lng, double* dT, double* dn) {
  const int n = m.nc();
  if (lng) std::fill_n(lng, n, 0.0);
  if (dT) std::fill_n(dT, n, 0.0);
  if (dn) std::fill_n(dn, size_t(n) * n, 0.0);
  if (!m.ionic()) {
    if (m.activity()) activity(m, T, x, lng, dT, dn);
    return;
  }
  molecular_part(m, T, x, lng, dT, dn);
  const int w = m.water;
  const double xw = x[w];
  if (!(xw > 1e-12)) return;
  const double c = m.c[w]->mw / 1000.0, W = c * xw;
  auto ion = [&](int i) { return m.c[i]->kind == Compound::Kind::Ion; };
  double S = 0, xs = 0;
  for (int i = 0; i < n; ++i)
    if (ion(i)) S += 0.5 * m.c[i]->charge * m.c[i]->charge * x[i], xs += x[i];
  const double I = S / W, r = std::sqrt(std::max(I, 0.0));
  double a = 0, aT = 0;
  dh_alpha(T, a, aT);
  const double f = -a * r / (1 + r);
  // f' is -alpha / (2 sqrt(I) (1 + sqrt(I))^2); floored where no ion is present yet.
  const double rf = std::max(r, 1e-9), fp = -a / (2 * rf * (1 + rf) * (1 + rf));
  const double Phi = -2 * a * (I - 2 * r + 2 * std::log1p(r));
  // Pair sums: P_i = sum_j lambda_ij m_j, Q = 1/2 sum_i m_i P_i.
  std::vector<double> P(static_cast<size_t>(n), 0.0);
  double Q = 0;
  for (int i = 0; i < n; ++i) {
    if (!ion(i)) continue;
    for (int j = 0; j < n; ++j)
      if (ion(j)) P[size_t(i)] += m.lambda[size_t(i) * n + j] * x[j] / W;
    Q += 0.5 * x[i] / W * P[size_t(i)];
  }
  // The share of the non-ions from the ions' own, so that x_M + x_S is one to round-off.
  const double X = 1 - xs, R = xs / xw;
  if (!(X > 1e-12)) return;
  for (int i = 0; i < n; ++i) {
    double g = ion(i) ? 0.0 : -std::log(X);
    double gT = 0;
    if (ion(i)) {
      const double z2 = m.c[i]->charge * m.c[i]->charge;
      g += z2 * f + P[size_t(i)] - std::log(xw);
      gT = z2 * f / a * aT;
    } else if (i == w) {
      g += c * (Phi - 2 * I * f - Q) - R;
      gT = c * (Phi - 2 * I * f) / a * aT;
    }
    if (lng) lng[i] += g;
    if (dT) dT[i] += gT;
  }
  if (!dn) return;
  // Derivatives with respect to n_k at one kmol of liquid.
  for (int k = 0; k < n; ++k) {
    const bool kion = ion(k), kw = k == w;
    // d ln x_M / d n_k and d ln x_w / d n_k.
    const double dlX = (kion ? 0.0 : 1 / X) - 1, dlxw = (kw ? 1 / xw : 0.0) - 1;
    if (!kion && !kw) {
      // A molecular solute moves x_M and x_w alone (I, the molalities and R stay).
      for (int i = 0; i < n; ++i) dn[i + size_t(k) * n] += ion(i) ? -dlxw : -dlX;
      continue;
    }
    const double dI = kion ? 0.5 * m.c[k]->charge * m.c[k]->charge / W : -I * c / W;
    const double dR = kion ? 1 / xw : -xs / (xw * xw);
    // d m_j / d n_k: 1/W for j = k (ion), -m_j c / W for water.
    double dQ = 0;
    if (kion) dQ = P[size_t(k)] / W;
    else dQ = -2 * Q * c / W;
    for (int i = 0; i < n; ++i) {
      double d = ion(i) ? 0.0 : -dlX;
      if (ion(i)) {
        const double z2 = m.c[i]->charge * m.c[i]->charge;
        double dP = 0;
        if (kion) dP = m.lambda[size_t(i) * n + k] / W;
        else dP = -P[size_t(i)] * c / W;
        d += z2 * fp * dI + dP - dlxw;
      } else if (i == w) {
        d += c * (-2 * I * fp * dI - dQ) - dR;
      }
      dn[i + size_t(k) * n] += d;
    }
  }
}

}  // namespace kdx::props::detail

namespace kdx::props {

namespace {
const detail::Compound* ionic_compound(const Mixture& m, int i) {
  const detail::MixtureData* d = m.data();
  return d && i >= 0 && i < d->nc() ? d->c[size_t(i)] : nullptr;
}
}  // namespace

int charge(const Mixture& m, int i) {
  const auto* c = ionic_compound(m, i);
  return c ? c->charge : 0;
}
bool is_ion(const Mixture& m, int i) {
  const auto* c = ionic_compound(m, i);
  return c && c->kind == detail::Compound::Kind::Ion;
}
bool is_solid(const Mixture& m, int i) {
  const auto* c = ionic_compound(m, i);
  return c && c->kind == detail::Compound::Kind::Solid;
}

double SaltLaw::lnk(double T) const { return a + b / T + c * std::log(T) + d * T; }

std::vector<SaltLaw> salt_laws(const Mixture& m) {
  std::vector<SaltLaw> out;
  const detail::MixtureData* md = m.data();
  if (md == nullptr || md->water < 0) return out;
  constexpr double T0 = 298.15;
  for (const detail::Compound* s : detail::salt_solids()) {
    SaltLaw law;
    law.solid = s->name;
    // Dissolution's standard enthalpy, entropy and heat capacity at T0 (J/kmol, J/kmol-K).
    double dh = -s->hform, ds = -s->sabs, dcp = -s->cp0;
    for (const auto& [name, nu] : s->dissolves) {
      int at = -1;
      for (int i = 0; i < md->nc() && at < 0; ++i)
        if (md->c[size_t(i)]->kind == detail::Compound::Kind::Ion && md->c[size_t(i)]->name == name) at = i;
      if (at < 0) break;
      const detail::Compound& ion = *md->c[size_t(at)];
      dh += nu * ion.hform, ds += nu * ion.sabs, dcp += nu * ion.cp0;
      law.ions.emplace_back(at, nu);
    }
    if (law.ions.size() != s->dissolves.size()) continue;
    // ln K = -dG/RT with dH(T) = dh + dcp (T - T0) and dS(T) = ds + dcp ln(T/T0).
    law.a = (ds - dcp - dcp * std::log(T0)) / kR;
    law.b = (dcp * T0 - dh) / kR;
    law.c = dcp / kR;
    out.push_back(std::move(law));
  }
  return out;
}

bool saturation(const Mixture& m, const std::vector<SaltLaw>& laws, double T, std::span<const double> x,
                std::vector<double>& out) {
  out.assign(laws.size(), -std::numeric_limits<double>::infinity());
  if (laws.empty()) return true;
  const int n = m.nc(), w = m.water();
  std::vector<double> lg(size_t(n), 0.0);
  if (w < 0 || !(x[size_t(w)] > 0.0) || m.lngamma(T, x, lg) != kOk) return false;
  // An ion's activity on the molality scale is x gamma 1000 / MW_w.
  const double scale = std::log(1000.0 / m.mw(w));
  for (size_t k = 0; k < laws.size(); ++k) {
    double iap = 0.0;
    bool present = true;
    for (const auto& [i, nu] : laws[k].ions) {
      present = present && x[size_t(i)] > 0.0;
      if (present) iap += nu * (std::log(x[size_t(i)]) + lg[size_t(i)] + scale);
    }
    if (present) out[k] = iap - laws[k].lnk(T);
  }
  return true;
}

bool supersaturated(const Mixture& m, double T, std::span<const double> x, std::string& salt, double& excess) {
  const std::vector<SaltLaw> laws = salt_laws(m);
  std::vector<double> si;
  if (laws.empty() || !saturation(m, laws, T, x, si)) return false;
  const size_t k = size_t(std::max_element(si.begin(), si.end()) - si.begin());
  if (!(si[k] > kSupersaturated)) return false;
  salt = laws[k].solid, excess = si[k];
  return true;
}

}  // namespace kdx::props
