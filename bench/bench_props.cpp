// K-values and enthalpies of a 20-component mixture with each property method.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/props/thermo.h"

using namespace kdx::props;

namespace {

const std::vector<std::string> kComponents = {
    "methane", "ethane",  "propane",   "n-butane", "isobutane",      "n-pentane",       "n-hexane",
    "n-heptane", "n-octane", "benzene", "toluene", "p-xylene",       "cyclohexane",     "methanol",
    "ethanol",  "water",   "acetone",   "nitrogen", "carbon dioxide", "hydrogen sulfide"};
const char* kMethods[] = {"IDEAL", "PENG-ROB", "RK-SOAVE", "NRTL", "WILSON", "UNIQUAC"};

struct Setup {
  Mixture m;
  std::vector<double> x, y;
  explicit Setup(int method) {
    std::string err;
    load(kComponents, kMethods[method], m, err);
    const int n = m.nc();
    x.assign(n, 0.0);
    y.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
      x[i] = (i + 1.0) / (n * (n + 1) / 2.0);
      y[i] = (n - i) / (n * (n + 1) / 2.0);
    }
  }
};

// Liquid and vapour fugacity coefficients with T and mole-number derivatives: one K-value set
// with everything a Newton step asks for.
void BM_KValues(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const int n = s.m.nc();
  std::vector<double> l(n), v(n), lt(n), vt(n), ln(n * n), vn(n * n);
  for (auto _ : state) {
    s.m.lnphi(Phase::Liquid, 330, 5e5, s.x, l, lt, {}, ln);
    s.m.lnphi(Phase::Vapour, 330, 5e5, s.y, v, vt, {}, vn);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetLabel(kMethods[state.range(0)]);
}

// Liquid and vapour enthalpies at one temperature, the liquid with partial molar enthalpies.
void BM_Enthalpies(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const int n = s.m.nc();
  std::vector<double> hx(n);
  double hl, hv, dl, dv;
  for (auto _ : state) {
    s.m.enthalpy(Phase::Liquid, 330, 5e5, s.x, hl, &dl, hx);
    s.m.enthalpy(Phase::Vapour, 330, 5e5, s.y, hv, &dv);
    benchmark::DoNotOptimize(hl + hv);
  }
  state.SetLabel(kMethods[state.range(0)]);
}

// The same at a new temperature every call: the ideal-gas quadratures are not remembered.
void BM_EnthalpiesNewT(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const int n = s.m.nc();
  std::vector<double> hx(n);
  double hl, hv, dl, dv, T = 330;
  for (auto _ : state) {
    T = T > 400 ? 330 : T + 0.0137;
    s.m.enthalpy(Phase::Liquid, T, 5e5, s.x, hl, &dl, hx);
    s.m.enthalpy(Phase::Vapour, T, 5e5, s.y, hv, &dv);
    benchmark::DoNotOptimize(hl + hv);
  }
  state.SetLabel(kMethods[state.range(0)]);
}

}  // namespace

BENCHMARK(BM_KValues)->DenseRange(0, 5);
BENCHMARK(BM_Enthalpies)->DenseRange(0, 5);
BENCHMARK(BM_EnthalpiesNewT)->DenseRange(0, 5);
