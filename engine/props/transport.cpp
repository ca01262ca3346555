// Transport properties: viscosities, thermal conductivities and surface tension from the
// databank correlations with the usual mixing rules, and binary diffusivities (Wilke-Chang in
// the liquid, Fuller in the vapour). Estimation methods stand in where a correlation is absent.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/props/mixdata.h"

namespace kdx::props {

using detail::Compound;
using detail::MixtureData;

namespace {

int check_state(const MixtureData* d, double T, double P, std::span<const double> x, std::vector<double>& xn) {
  if (!d) return kNoMixture;
  if (!(T > 0) || !std::isfinite(T) || !(P > 0) || !std::isfinite(P)) return kBadState;
  if (static_cast<int>(x.size()) != d->nc()) return kBadSize;
  double s = 0;
  for (double v : x) {
    if (!std::isfinite(v) || v < -1e-12) return kBadComposition;
    s += std::max(v, 0.0);
  }
  if (!(s > 0)) return kBadComposition;
  xn.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i) xn[i] = std::max(x[i], 0.0) / s;
  return kOk;
}

// Liquid viscosity, Pa.s; Letsou-Stiel without a correlation.
double visc_liquid(const Compound& c, double T) {
  if (c.visl.present()) {
    const double mu = c.visl.eval(T);
    if (mu > 0) return mu;
  }
  const double tr = std::min(T / c.tc, 0.98);
  const double xi = 2173.424 * std::pow(c.tc, 1.0 / 6) / (std::sqrt(c.mw) * std::pow(c.pc, 2.0 / 3));
  const double m0 = (1.5174 - 2.135 * tr + 0.75 * tr * tr) * 1e-5;
  const double m1 = (4.2552 - 7.674 * tr + 3.4 * tr * tr) * 1e-5;
  return std::max((m0 + c.omega * m1) / xi, 1e-6);
}

// Low-pressure vapour viscosity, Pa.s; Stiel-Thodos without a correlation.
double visc_vapour(const Compound& c, double T) {
  if (c.visv.present()) {
    const double mu = c.visv.eval(T);
    if (mu > 0) return mu;
  }
  const double tr = T / c.tc;
  const double xi = std::pow(c.tc, 1.0 / 6) / (std::sqrt(c.mw) * std::pow(c.pc / 101325.0, 2.0 / 3));
  const double v = 4.61 * std::pow(tr, 0.618) - 2.04 * std::exp(-0.449 * tr) + 1.94 * std::exp(-4.058 * tr) + 0.1;
  return std::max(v * 1e-7 / xi, 1e-7);   // micropoise -> Pa.s
}

// Liquid thermal conductivity, W/m-K; Sato-Riedel without a correlation.
double tcon_liquid(const Compound& c, double T) {
  if (c.tcl.present()) {
    const double k = c.tcl.eval(T);
    if (k > 0) return k;
  }
  const double tr = std::min(T / c.tc, 0.99), trb = c.tb > 0 ? c.tb / c.tc : 0.7;
  return 1.11 / std::sqrt(c.mw) * (3 + 20 * std::pow(1 - tr, 2.0 / 3)) / (3 + 20 * std::pow(1 - trb, 2.0 / 3));
}

// Low-pressure vapour thermal conductivity, W/m-K; modified Eucken without a correlation.
double tcon_vapour(const Compound& c, double T) {
  if (c.tcv.present()) {
    const double k = c.tcv.eval(T);
    if (k > 0) return k;
  }
  const double cv = detail::cp_ig(c, T) - kR;
  return visc_vapour(c, T) * (cv + 2.25 * kR) / c.mw;
}

// Surface tension, N/m; Brock-Bird without a correlation.
double sigma_pure(const Compound& c, double T) {
  if (c.sigma.present()) return std::max(c.sigma.eval(T), 0.0);
  if (T >= c.tc) return 0.0;
  const double tbr = c.tb > 0 ? c.tb / c.tc : 0.7;
  const double pcb = c.pc / 1e5;
  const double q = 0.1196 * (1 + tbr * std::log(pcb / 1.01325) / (1 - tbr)) - 0.279;
  const double s = std::pow(pcb, 2.0 / 3) * std::pow(c.tc, 1.0 / 3) * q * std::pow(1 - T / c.tc, 11.0 / 9);
  return std::max(s * 1e-3, 0.0);   // dyn/cm -> N/m
}

// Wilke's interaction factor of the vapour mixing rules.
double wilke_phi(double mui, double muj, double mi, double mj) {
  const double a = 1 + std::sqrt(mui / muj) * std::pow(mj / mi, 0.25);
  return a * a / std::sqrt(8 * (1 + mi / mj));
}

// Association factor of the Wilke-Chang solvent.
double association(const Compound& c) {
  if (c.cas == "7732-18-5") return 2.6;
  if (c.cas == "67-56-1") return 1.9;
  if (c.cas == "64-17-5") return 1.5;
  return 1.0;
}

double molar_volume_nb(const Compound& c) {   // cm3/mol at the normal boiling point
  if (c.vnb > 0) return c.vnb * 1000.0;
  return 0.285 * std::pow(c.vc * 1000.0, 1.048);   // Tyn-Calus
}

double fuller_volume(const Compound& c) { return c.fuller > 0 ? c.fuller : 0.9 * molar_volume_nb(c); }

// Limiting diffusivities of the aqueous ions at 25 C, m2/s, from their limiting conductances
// (Nernst-Einstein; CRC Handbook of Chemistry and Physics, "Ionic conductivity and diffusion at
// infinite dilution"). Ions without a published value take 1e-9, the order of every other.
double ion_diffusivity_25(const Compound& c) {
  static const struct {
    const char* name;
    double d;
  } table[] = {{"H+", 9.311e-9},    {"OH-", 5.273e-9},  {"NA+", 1.334e-9}, {"K+", 1.957e-9},
               {"NH4+", 1.957e-9},  {"CA++", 0.792e-9}, {"CL-", 2.032e-9}, {"SO4--", 1.065e-9},
               {"HSO4-", 1.385e-9}, {"HS-", 1.731e-9},  {"HCO3-", 1.185e-9}, {"CO3--", 0.923e-9}};
  for (const auto& e : table)
    if (c.name == e.name) return e.d;
  return 1.0e-9;
}

}  // namespace

int Mixture::viscosity(Phase ph, double T, double P, std::span<const double> x, double& mu) const {
  mu = 0;
  std::vector<double> xn;
  if (int st = check_state(d_.get(), T, P, x, xn); st != kOk) return st;
  const int n = nc();
  if (ph == Phase::Liquid) {   // ln mu = sum x ln mu_i
    double s = 0;
    for (int i = 0; i < n; ++i)
      if (xn[i] > 0) s += xn[i] * std::log(visc_liquid(*d_->c[i], T));
    mu = std::exp(s);
    return kOk;
  }
  std::vector<double> m(n);
  for (int i = 0; i < n; ++i) m[i] = visc_vapour(*d_->c[i], T);
  double s = 0;
  for (int i = 0; i < n; ++i) {
    if (xn[i] <= 0) continue;
    double den = 0;
    for (int j = 0; j < n; ++j) den += xn[j] * wilke_phi(m[i], m[j], d_->c[i]->mw, d_->c[j]->mw);
    s += xn[i] * m[i] / den;
  }
  mu = s;
  return kOk;
}

int Mixture::conductivity(Phase ph, double T, double P, std::span<const double> x, double& k) const {
  k = 0;
  std::vector<double> xn;
  if (int st = check_state(d_.get(), T, P, x, xn); st != kOk) return st;
  const int n = nc();
  if (ph == Phase::Liquid) {   // power-law rule on mass fractions: k^-2 = sum w_i k_i^-2
    double mw = 0;
    for (int i = 0; i < n; ++i) mw += xn[i] * d_->c[i]->mw;
    double s = 0;
    for (int i = 0; i < n; ++i) {
      const double ki = tcon_liquid(*d_->c[i], T);
      s += xn[i] * d_->c[i]->mw / mw / (ki * ki);
    }
    k = 1 / std::sqrt(s);
    return kOk;
  }
  // Wassiljewa with the Mason-Saxena factors.
  std::vector<double> m(n), kk(n);
  for (int i = 0; i < n; ++i) {
    m[i] = visc_vapour(*d_->c[i], T);
    kk[i] = tcon_vapour(*d_->c[i], T);
  }
  double s = 0;
  for (int i = 0; i < n; ++i) {
    if (xn[i] <= 0) continue;
    double den = 0;
    for (int j = 0; j < n; ++j) den += xn[j] * wilke_phi(m[i], m[j], d_->c[i]->mw, d_->c[j]->mw);
    s += xn[i] * kk[i] / den;
  }
  k = s;
  return kOk;
}

int Mixture::surface_tension(double T, double P, std::span<const double> x, double& sigma) const {
  sigma = 0;
  std::vector<double> xn;
  if (int st = check_state(d_.get(), T, P, x, xn); st != kOk) return st;
  double s = 0;
  for (int i = 0; i < nc(); ++i) s += xn[i] * sigma_pure(*d_->c[i], T);
  sigma = s;
  return kOk;
}

int Mixture::diffusivity(Phase ph, double T, double P, std::span<const double> x, std::span<double> dif) const {
  std::vector<double> xn;
  if (int st = check_state(d_.get(), T, P, x, xn); st != kOk) return st;
  const int n = nc();
  if (static_cast<int>(dif.size()) < n * n) return kBadSize;
  if (ph == Phase::Vapour) {   // Fuller, symmetric
    const double patm = P / 101325.0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        const Compound& a = *d_->c[i];
        const Compound& b = *d_->c[k];
        const double sv = std::cbrt(fuller_volume(a)) + std::cbrt(fuller_volume(b));
        const double dcm = 1e-3 * std::pow(T, 1.75) * std::sqrt(1 / a.mw + 1 / b.mw) / (patm * sv * sv);
        dif[i + k * n] = dcm * 1e-4;
      }
    return kOk;
  }
  // Wilke-Chang at infinite dilution of i in k, combined into the symmetric Maxwell-Stefan
  // diffusivity of the mixture by the Vignes-type rule D_ik = D_ik0^((1+x_k-x_i)/2) D_ki0^((1+x_i-x_k)/2).
  // An ion has no molar volume or viscosity of its own: it moves through the water at its
  // limiting diffusivity, carried to T by Stokes-Einstein (T over the water's viscosity), and two
  // ions move against each other at the geometric mean of theirs.
  const auto ion = [&](int i) { return !d_->c[i]->molecule(); };  // salt solids likewise
  const Compound* solvent = nullptr;
  for (int i = 0; i < n && !solvent; ++i)
    if (d_->c[i]->molecule() && (d_->c[i]->cas == "7732-18-5" || d_->c[i]->name == "Water" || d_->c[i]->name == "WATER")) solvent = d_->c[i];
  for (int i = 0; i < n && !solvent; ++i)
    if (d_->c[i]->molecule()) solvent = d_->c[i];
  const double stokes = solvent ? (T / 298.15) * visc_liquid(*solvent, 298.15) / visc_liquid(*solvent, T) : T / 298.15;
  std::vector<double> d0(n * n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      const Compound& a = *d_->c[i];
      const Compound& b = *d_->c[k];
      if (ion(i) || ion(k)) {
        const double di = ion(i) ? ion_diffusivity_25(a) : 0.0, dk = ion(k) ? ion_diffusivity_25(b) : 0.0;
        d0[i + k * n] = stokes * (ion(i) && ion(k) ? std::sqrt(di * dk) : std::max(di, dk));
        continue;
      }
      const double mu_cp = visc_liquid(b, T) * 1000.0;
      const double dcm = 7.4e-8 * std::sqrt(association(b) * b.mw) * T / (mu_cp * std::pow(molar_volume_nb(a), 0.6));
      d0[i + k * n] = dcm * 1e-4;
    }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      if (i == k) {
        dif[i + k * n] = d0[i + i * n];
        continue;
      }
      const double ei = (1 + xn[k] - xn[i]) / 2, ek = (1 + xn[i] - xn[k]) / 2;
      dif[i + k * n] = std::pow(d0[i + k * n], ei) * std::pow(d0[k + i * n], ek);
    }
  return kOk;
}

}  // namespace kdx::props
