// Sparse LU of a Newton column's Jacobian: 100 stages, 20 components, block-tridiagonal with
// 2C + 3 unknowns per stage (liquid and vapour component flows, temperature, two total flows).
// The first factorisation (analysis included) and the refactorisation with the kept pivot order
// are timed separately, each followed by one solve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"

namespace {

using kdx::Int;
using kdx::Real;

struct Column {
  Int n = 0;
  std::vector<Int> r, c;
  std::vector<Real> v;
};

Column newton_column(Int stages, Int comps, Real shift) {
  const Int m = 2 * comps + 3;
  Column col;
  col.n = stages * m;
  auto add = [&](Int i, Int j, Real x) { col.r.push_back(i); col.c.push_back(j); col.v.push_back(x); };
  for (Int s = 0; s < stages; ++s) {
    const Int base = s * m;
    // Stage block: equilibrium, balances and summations couple everything on the stage.
    for (Int i = 1; i <= m; ++i)
      for (Int j = 1; j <= m; ++j) {
        const Real x = i == j ? 4.0 + shift + 0.01 * i : std::sin(0.37 * i + 0.91 * j + shift) / m;
        add(base + i, base + j, x);
      }
    // Liquid from the stage above and vapour from the stage below enter the component balances.
    if (s > 0)
      for (Int k = 1; k <= comps; ++k) add(base + k, base - m + k, -0.9);
    if (s + 1 < stages)
      for (Int k = 1; k <= comps; ++k) add(base + k, base + m + comps + k, -0.8);
  }
  return col;
}

struct Fixture {
  Column col;
  Int nz, licn, lirn, iflag = 0;
  std::vector<Real> a, w, b;
  std::vector<Int> irn, icn, ikeep, iw;
  explicit Fixture(Real shift) : col(newton_column(100, 20, shift)) {
    nz = static_cast<Int>(col.v.size());
    licn = 6 * nz;
    lirn = 2 * nz;
    a.resize(licn);
    w.resize(col.n);
    b.assign(col.n, 1.0);
    irn.resize(lirn);
    icn.resize(licn);
    ikeep.resize(5 * col.n);
    iw.resize(8 * col.n);
  }
  void analyse() {
    std::copy(col.v.begin(), col.v.end(), a.begin());
    std::copy(col.r.begin(), col.r.end(), irn.begin());
    std::copy(col.c.begin(), col.c.end(), icn.begin());
    const Real u = 0.1;
    ZMTH_MA28AD(&col.n, &nz, a.data(), &licn, irn.data(), &lirn, icn.data(), &u, ikeep.data(), iw.data(),
                w.data(), &iflag);
  }
  void refactor() {
    std::copy(col.v.begin(), col.v.end(), a.begin());
    ZMTH_MA28BD(&col.n, &nz, a.data(), &licn, col.r.data(), col.c.data(), icn.data(), ikeep.data(), iw.data(),
                w.data(), &iflag);
  }
  void solve() {
    std::fill(b.begin(), b.end(), 1.0);
    const Int one = 1;
    ZMTH_MA28CD(&col.n, a.data(), &licn, icn.data(), ikeep.data(), b.data(), w.data(), &one);
  }
};

void BM_NewtonColumnFirstFactorisation(benchmark::State& state) {
  Fixture f(0.0);
  for (auto _ : state) {
    f.analyse();
    f.solve();
    benchmark::DoNotOptimize(f.b.data());
  }
  if (f.iflag != 0) state.SkipWithError("factorisation failed");
  state.counters["n"] = static_cast<double>(f.col.n);
  state.counters["nz"] = static_cast<double>(f.nz);
  ZMTH_MA28BK();
}
BENCHMARK(BM_NewtonColumnFirstFactorisation)->Unit(benchmark::kMillisecond);

void BM_NewtonColumnRefactorisation(benchmark::State& state) {
  Fixture f(0.0);
  f.analyse();
  const Fixture g(0.3);  // the next Newton iteration: same pattern, new values
  f.col.v = g.col.v;
  for (auto _ : state) {
    f.refactor();
    f.solve();
    benchmark::DoNotOptimize(f.b.data());
  }
  if (f.iflag != 0) state.SkipWithError("refactorisation failed");
  ZMTH_MA28BK();
}
BENCHMARK(BM_NewtonColumnRefactorisation)->Unit(benchmark::kMillisecond);

}  // namespace
