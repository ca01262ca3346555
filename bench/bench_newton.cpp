// The two-phase Newton system at size: residuals, stage properties with their derivatives and the
// Jacobian, and one whole Newton iteration (those plus the sparse factorisation and solve) of a
// column of NSTG stages and NC Peng-Robinson hydrocarbons; then whole columns solved by NEWTON
// through the host (the calculation pass alone is timed, as in bench_column.cpp). Counters: the
// system's unknowns and Jacobian entries; for whole columns the Newton iterations of the run, the
// time per iteration and the block status (0: converged); a three-phase column of 30 stages and
// 6 components by 3P-NEWTON beside the two-phase one of that size.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/numerics/sparse_lu.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "engine/zini/zini.h"
#include "src/records/records.h"
#include "tests/unit/newton2p/eqcolumn.h"
#include "bench/generated_column.h"

namespace {

using kdx::Int;
using kdx::Real;

const std::filesystem::path kSource = KDX_SOURCE_DIR;

const auto& kNames = kdx::bench::kGeneratedNames;

// The Newton system of an NSTG x NC column at working profiles, its pattern laid out.
struct System {
  kdx::test::EqColumn e;
  std::vector<Int> irow, jcol;
  std::vector<Real> f, jac;
  Int nnz = 0;
  bool ok = false;

  System(Int nstg, Int nc) {
    kdx::test::Method m{"PengRobinson", "PENG-ROB", {}, 4.5e5, 280.0, 520.0};
    for (Int i = 0; i < nc; ++i) m.comps.push_back(kNames[i]);
    // Distillate rate and reflux ratio specified, as a column the Newton solve takes.
    const kdx::test::Case cs{"Column", 0, [nstg, nc](kdx::test::NewtonColumn& c) {
                               c.nstg = nstg, c.nc = nc, c.ktop = 0;
                               kdx::test::specs(c);
                               KDXR_KDXRC4.r(kdx::kdxrc4::D) = 0.006, KDXR_KDXRC4.r(kdx::kdxrc4::RR) = 1.8;
                             }};
    std::string err;
    if (!e.build(m, cs, err)) return;
    nnz = UU_RDREA2.i(2);
    irow.resize(size_t(nnz)), jcol.resize(size_t(nnz)), jac.resize(size_t(nnz));
    const auto pr = kdx::cmb::pattern(e.layout(), e.sh, e.ls, kdx::IVec(irow.data(), nnz), kdx::IVec(jcol.data(), nnz));
    ok = pr.status == 0 && pr.entries == nnz;
  }
  bool residual() { return e.residual(f) == 0; }
  // The derivative arrays are kept between evaluations, as CMBALJ keeps them.
  kdx::cmb::StageDerivs d;
  bool jacobian() {
    d.restart();
    if (e.properties(&d) != 0) return false;
    return kdx::cmb::jacobian(e.layout(), e.sh, e.ls, e.st, d, kdx::RVec(jac.data(), nnz)).status == 0;
  }
};

void counters(benchmark::State& state, const System& s) {
  state.counters["unknowns"] = double(s.e.vars.size());
  state.counters["entries"] = double(s.nnz);
}

void residuals(benchmark::State& state) {
  System s(state.range(0), state.range(1));
  if (!s.ok) return state.SkipWithError("the column's system could not be laid out");
  for (auto _ : state)
    if (!s.residual()) return state.SkipWithError("residual evaluation failed");
  counters(state, s);
}

void jacobian(benchmark::State& state) {
  System s(state.range(0), state.range(1));
  if (!s.ok) return state.SkipWithError("the column's system could not be laid out");
  for (auto _ : state)
    if (!s.jacobian()) return state.SkipWithError("Jacobian evaluation failed");
  counters(state, s);
}

// Residuals, Jacobian, a refactorisation with the kept pivot order (as the solve reuses its
// analysis: the first, fresh factorisation is made before the clock starts) and the step.
void iteration(benchmark::State& state) {
  System s(state.range(0), state.range(1));
  if (!s.ok) return state.SkipWithError("the column's system could not be laid out");
  kdx::numerics::SparseLu lu;
  const Int n = Int(s.e.vars.size());
  std::vector<Real> rhs(static_cast<size_t>(n), 0.0);
  bool analysed = s.residual() && s.jacobian() &&
                  lu.analyse_factor(n, s.nnz, s.irow.data(), s.jcol.data(), s.jac.data(), 1e-4) ==
                      kdx::numerics::LuStatus::ok;
  for (auto _ : state) {
    if (!s.residual() || !s.jacobian()) return state.SkipWithError("evaluation failed");
    auto st = kdx::numerics::LuStatus::unstable;
    if (analysed) st = lu.refactor(s.nnz, s.irow.data(), s.jcol.data(), s.jac.data());
    if (st != kdx::numerics::LuStatus::ok)
      st = lu.analyse_factor(n, s.nnz, s.irow.data(), s.jcol.data(), s.jac.data(), 1e-4);
    if (st != kdx::numerics::LuStatus::ok)
      return state.SkipWithError((std::string("the Jacobian did not factorise: ") + kdx::numerics::lu_status_text(st)).c_str());
    analysed = true;
    for (Int i = 0; i < n; ++i) rhs[size_t(i)] = -s.f[size_t(i)];
    lu.solve(rhs.data());
    benchmark::DoNotOptimize(rhs.data());
  }
  counters(state, s);
  state.counters["factor_entries"] = double(lu.factor_entries());
}

// Stages at fixed components (50, 100, 200 x 20) and components at fixed stages (100 x 10, 20):
// how an iteration's parts grow with each.
void sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [nstg, nc] : {std::pair{20, 5}, {100, 10}, {50, 20}, {100, 20}, {200, 20}}) b->Args({nstg, nc});
}
BENCHMARK(residuals)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(jacobian)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(iteration)->Apply(sizes)->Unit(benchmark::kMillisecond);

// ---- whole columns through the host ------------------------------------------------------------

// Newton iterations of a run: the rows of every iteration table of the history, and the solves
// the history does not list (initialisation and the final tight solve) are not counted.
Int listed_iterations() {
  Int k = 0;
  bool in = false;
  for (const auto& line : kdx::rt::buffer(7)) {
    if (line.find("Err/Tol") != std::string::npos) {
      in = true;
      continue;
    }
    // A re-dimensioned system traces its count inside the table.
    if (in && (line.find("CMBDIM") != std::string::npos || line.find("NEQN") != std::string::npos)) continue;
    // The three-phase Newton history names each iteration on its own line.
    if (line.find("*** ITERATION ***") != std::string::npos) {
      ++k;
      continue;
    }
    if (in && line.find_first_not_of(' ') != std::string::npos && std::isdigit(line[line.find_first_not_of(' ')]))
      ++k;
    else
      in = false;
  }
  return k;
}

// A fresh engine with the column translated, its feeds prepared and its input checked into b.
bool prepare(const toml::table& in, kdx::host::Block& b) {
  kdx::host::start_engine("", "", false);
  kdx::host::Translation t;
  kdx::host::InputError err;
  return kdx::host::translate(in, b, t, err) && kdx::host::prepare_feeds(b, t, err) && kdx::host::check(b) == 0;
}

// Times the calculation pass of the column; `before` may set block words the file has no key for.
void run(benchmark::State& state, const toml::table& in, const std::function<void(kdx::host::Block&)>& before = {}) {
  Int status = 0, iters = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    kdx::host::Block b;
    const bool ok = prepare(in, b);
    if (ok && before) before(b);
    state.ResumeTiming();
    if (!ok) return state.SkipWithError("the host refused the column");
    const auto t0 = std::chrono::steady_clock::now();
    kdx::host::calculate(b);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    status = b.blkctl[4];
    iters = listed_iterations();
    // A history that lists no iteration (the three-phase Newton path at the default level): the
    // last solve's own count.
    if (iters == 0) iters = UU_KDXRC1.i(kdx::uurc1::INNER);
    state.ResumeTiming();
  }
  state.counters["newton_iters"] = double(iters);
  state.counters["ms_per_iter"] = iters > 0 ? 1e3 * seconds / double(state.iterations()) / double(iters) : 0.0;
  state.counters["status"] = double(status);
}

toml::table newton(const char* file) {
  auto t = toml::parse_file((kSource / "examples" / file).string());
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
  return t;
}

void example(benchmark::State& state, const char* file) { run(state, newton(file)); }

BENCHMARK_CAPTURE(example, benzene_toluene, "benzene-toluene.toml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(example, light_hydrocarbons, "light-hydrocarbons.toml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(example, ethanol_water, "ethanol-water.toml")->Unit(benchmark::kMillisecond);

// The generated splitter (generated_column.h), solved by NEWTON.
toml::table generated(Int nstg, Int nc) { return kdx::bench::generated_column(nstg, nc, "NEWTON"); }

void column(benchmark::State& state) { run(state, generated(state.range(0), state.range(1))); }
BENCHMARK(column)
    ->Args({20, 5})
    ->Args({50, 10})
    ->Args({100, 10})
    ->Args({50, 20})
    ->Args({100, 20})
    ->Args({200, 20})
    ->Unit(benchmark::kMillisecond);

// The generated splitter solved first by the inside-out method (untimed, MAXOL 50), its profiles
// stored, then restarted under NEWTON from them: the Newton solve from the inside-out start.
void restarted(benchmark::State& state) {
  toml::table in = generated(state.range(0), state.range(1));
  auto* col = in["COLUMN"].as_table();
  col->insert_or_assign("ALGORITHM", "STANDARD");
  col->insert_or_assign("MAXOL", 50);
  kdx::zini::clear();
  {
    kdx::host::Block b;
    if (!prepare(in, b)) return state.SkipWithError("the host refused the column");
    kdx::host::calculate(b);
    if (b.blkctl[4] != 0) return state.SkipWithError("the inside-out method did not converge");
    kdx::host::store_profiles(b);
  }
  col->insert_or_assign("ALGORITHM", "NEWTON");
  run(state, in, [](kdx::host::Block& b) { b.blkctl[22 - 1] = 1, b.blkctl[6 - 1] = 1; });  // the stored start
  kdx::zini::clear();
}
BENCHMARK(restarted)->Args({50, 20})->Args({100, 20})->Unit(benchmark::kMillisecond);

// Water and light hydrocarbons, 30 stages, water a second liquid on stages 14 to 30: the column by
// 3P-NEWTON against the same size of two-phase column (the generated 30 x 6 splitter) by NEWTON,
// for the time of a Newton iteration of each.
constexpr const char* kWaterSplitter = R"(
COMPONENTS = ["WATER", "PROPANE", "ISOBUTANE", "N-BUTANE", "ISOPENTANE", "N-PENTANE"]
PROPERTIES = "PENG-ROB"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "5 bar"
MOLE-FLOW = { WATER = "5 kmol/hr", PROPANE = "19 kmol/hr", ISOBUTANE = "19 kmol/hr", N-BUTANE = "19 kmol/hr", ISOPENTANE = "19 kmol/hr", N-PENTANE = "19 kmol/hr" }
[COLUMN]
ID = "GEN"
NSTAGE = 30
ALGORITHM = "3P-NEWTON"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 15 }]
PRODUCTS = [{ STREAM = "D", STAGE = 1, PHASE = "L" }, { STREAM = "B", STAGE = 30, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "4.5 bar" }]
DP-STAGE = "0.005 bar"
L2-STAGES = [{ TRAY1 = 1, TRAY2 = 30 }]
L2-COMPS = ["WATER"]
[COLUMN.COL-SPECS]
RR = 3.0
D = "48 kmol/hr"
)";

void three_phase(benchmark::State& state) { run(state, toml::parse(kWaterSplitter)); }
BENCHMARK(three_phase)->Unit(benchmark::kMillisecond);
void two_phase_same_size(benchmark::State& state) { run(state, generated(30, 6)); }
BENCHMARK(two_phase_same_size)->Unit(benchmark::kMillisecond);

}  // namespace
