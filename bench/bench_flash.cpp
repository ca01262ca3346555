// Flashes on the property system: a 10-component hydrocarbon mixture by Peng-Robinson at fixed
// temperature, at a vapour fraction and at a duty, and a three-phase flash of water, 1-butanol
// and n-hexane by NRTL.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/flash/flash.h"
#include "engine/props/thermo.h"

namespace {

// Bundles what a flash needs, so that a benchmark sets its mixture up once and then varies just
// the specification.
struct Case {
  kdx::props::Mixture mix;
  std::unique_ptr<kdx::flash::Thermo> thermo;
  std::vector<double> z;
};

// Loads the named components under the given method, then builds the thermo object from the filled
// mixture, so the load has to come first. The entries of z follow the order of names.
Case make(const std::vector<std::string>& names, const std::string& method, std::vector<double> z) {
  Case c;
  std::string error;
  kdx::props::load(names, method, c.mix, error);
  c.thermo = kdx::flash::thermo_of(c.mix);
  c.z = std::move(z);
  return c;
}

// The static local is built on the first call and shared by the three two-phase benchmarks. They
// call this before run enters its timed loop, so loading is not timed. The ten fractions sum to 1:
// 0.35 + 2 x 0.1 + 4 x 0.06 + 3 x 0.07.
Case& hydrocarbons() {
  static Case c = make({"methane", "ethane", "propane", "n-butane", "isobutane", "n-pentane", "n-hexane", "n-heptane",
                        "n-octane", "n-decane"},
                       "PENG-ROB", {0.35, 0.1, 0.1, 0.06, 0.06, 0.06, 0.06, 0.07, 0.07, 0.07});
  return c;
}

void run(benchmark::State& state, Case& c, kdx::flash::Spec s) {
  for (auto _ : state) {
    kdx::flash::Result r = kdx::flash::flash(*c.thermo, c.z, s);
    // Uses the result, so the compiler cannot drop the flash as dead code.
    benchmark::DoNotOptimize(r.T);
    if (!r.converged()) state.SkipWithError("flash failed");
  }
}

void BM_FlashTP(benchmark::State& state) {
  kdx::flash::Spec s;
  s.kind = kdx::flash::Kind::TP;
  s.T = 300.0;
  s.P = 3.0e6;
  run(state, hydrocarbons(), s);
}
void BM_FlashVapourFraction(benchmark::State& state) {
  kdx::flash::Spec s;
  s.kind = kdx::flash::Kind::VfP;
  s.vf = 0.4;
  s.P = 3.0e6;
  run(state, hydrocarbons(), s);
}
void BM_FlashDuty(benchmark::State& state) {
  kdx::flash::Spec s;
  s.kind = kdx::flash::Kind::DutyP;
  s.h = -1.6e8;
  s.P = 3.0e6;
  run(state, hydrocarbons(), s);
}
void BM_FlashThreePhase(benchmark::State& state) {
  // Static because the benchmark library may call this function several times while it settles the
  // iteration count.
  static Case c = make({"water", "1-butanol", "n-hexane"}, "NRTL", {0.5, 0.3, 0.2});
  kdx::flash::Spec s;
  s.kind = kdx::flash::Kind::TP;
  s.T = 350.0;
  s.P = 101325.0;
  // The two-phase cases leave this field at its default.
  s.phases = 3;
  run(state, c, s);
}

}  // namespace

BENCHMARK(BM_FlashTP);
BENCHMARK(BM_FlashVapourFraction);
BENCHMARK(BM_FlashDuty);
BENCHMARK(BM_FlashThreePhase);
