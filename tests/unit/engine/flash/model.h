// Property models with closed-form answers for the flash tests: ideal gas, and a liquid that
// is Raoult's (ln psat = A - B/T, so that the heat of vaporisation is R*B exactly) with an
// optional two-suffix Margules excess term that can split the liquid.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"

// Not `testing`: a file-wide `using namespace kdx::flash` would make that name clash with gtest's.
namespace kdx::flash::fixture {

constexpr double kR = 8314.462618;  // J/(kmol K)

struct Comp {
  std::string name;
  double tb;     // normal boiling point, K
  double hvap;   // J/kmol, constant
  double cp;     // ideal-gas heat capacity, J/(kmol K)
  double hf;     // ideal-gas enthalpy at 298.15 K, J/kmol
  double tc, pc, omega, mw;
};

inline Comp benzene() { return {"BENZENE", 353.24, 30.72e6, 82.4e3, 82.93e6, 562.05, 48.95e5, 0.210, 78.11}; }
inline Comp toluene() { return {"TOLUENE", 383.78, 33.18e6, 103.6e3, 50.17e6, 591.75, 41.08e5, 0.264, 92.14}; }
inline Comp hexane() { return {"N-HEXANE", 341.88, 28.85e6, 143.1e3, -166.9e6, 507.6, 30.25e5, 0.301, 86.18}; }
inline Comp water() { return {"WATER", 373.15, 40.65e6, 33.6e3, -241.8e6, 647.1, 220.64e5, 0.345, 18.015}; }

class Model : public Thermo {
 public:
  explicit Model(std::vector<Comp> c, std::vector<std::vector<double>> margules = {})
      : c_(std::move(c)), a_(std::move(margules)) {
    if (a_.empty()) a_.assign(c_.size(), std::vector<double>(c_.size(), 0.0));
  }
  int nc() const override { return int(c_.size()); }
  double B(int i) const { return c_[i].hvap / kR; }
  double psat(int i, double T) const { return 101325.0 * std::exp(B(i) / c_[i].tb - B(i) / T); }
  double lngamma(int i, const double* x) const {
    double s = 0, q = 0;
    for (int j = 0; j < nc(); ++j) {
      s += a_[i][j] * x[j];
      for (int k = 0; k < nc(); ++k) q += a_[j][k] * x[j] * x[k];
    }
    return s - 0.5 * q;
  }
  bool lnphi(Phase p, double T, double P, const double* x, double* out) const override {
    ++calls;
    for (int i = 0; i < nc(); ++i)
      out[i] = p == Phase::Vapour ? 0.0 : std::log(psat(i, T) / P) + lngamma(i, x);
    return T > 0 && P > 0;
  }
  double hvap_ideal(int i, double T) const { return c_[i].hf + c_[i].cp * (T - 298.15); }
  bool enthalpy(Phase p, double T, double, const double* x, double& h) const override {
    h = 0;
    for (int i = 0; i < nc(); ++i) h += x[i] * (hvap_ideal(i, T) - (p == Phase::Liquid ? c_[i].hvap : 0.0));
    return T > 0;
  }
  double tc(int i) const override { return c_[i].tc; }
  double pc(int i) const override { return c_[i].pc; }
  double omega(int i) const override { return c_[i].omega; }
  double mw(int i) const override { return c_[i].mw; }
  int water_index() const override {
    for (int i = 0; i < nc(); ++i)
      if (c_[i].name == "WATER") return i;
    return -1;
  }
  mutable long calls = 0;

 private:
  std::vector<Comp> c_;
  std::vector<std::vector<double>> a_;
};

// Flash specifications at temperature and pressure, and at vapour fraction and pressure.
inline Spec tp(double T, double P, int phases = 2) {
  Spec s;
  s.kind = Kind::TP;
  s.T = T;
  s.P = P;
  s.phases = phases;
  return s;
}
inline Spec vfp(double vf, double P, int phases = 2) {
  Spec s;
  s.kind = Kind::VfP;
  s.vf = vf;
  s.P = P;
  s.phases = phases;
  return s;
}

}  // namespace kdx::flash::fixture
