// Whole columns through the host, solved by the inside-out method from their initial profiles:
// the example files, and light-hydrocarbon columns generated at growing stage and component
// counts to show how the cost scales with stages x components. Only the calculation pass is
// timed; translating the file, preparing the feeds and the input check run with the clock
// stopped. Counters: outer iterations of the last solve, and its block status (0: converged).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "bench/generated_column.h"

namespace {

using kdx::Int;

const std::filesystem::path kSource = KDX_SOURCE_DIR;

// One solve of a column described by its input table; false when the host refuses it.
bool solve(const toml::table& in, benchmark::State& state, Int& outer, Int& status, Int* inner = nullptr) {
  state.PauseTiming();
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation t;
  kdx::host::InputError err;
  const bool ok = kdx::host::translate(in, b, t, err) && kdx::host::prepare_feeds(b, t, err) && kdx::host::check(b) == 0;
  state.ResumeTiming();
  if (!ok) return false;
  kdx::host::calculate(b);
  state.PauseTiming();
  outer = UU_KDXRC1.i(kdx::uurc1::OUTER);
  if (inner) *inner = UU_KDXRC1.i(kdx::uurc1::INNER);
  status = b.blkctl[4];
  state.ResumeTiming();
  return true;
}

void run(benchmark::State& state, const toml::table& in) {
  Int outer = 0, status = 0;
  for (auto _ : state)
    if (!solve(in, state, outer, status)) {
      state.SkipWithError("the host refused the column");
      return;
    }
  state.counters["outer"] = static_cast<double>(outer);
  state.counters["status"] = static_cast<double>(status);
}

void example(benchmark::State& state, const char* file) { run(state, toml::parse_file((kSource / "examples" / file).string())); }

BENCHMARK_CAPTURE(example, benzene_toluene, "benzene-toluene.toml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(example, light_hydrocarbons, "light-hydrocarbons.toml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(example, absorber, "absorber.toml")->Unit(benchmark::kMillisecond);

// Heterogeneous azeotropic distillation (examples/ethanol-benzene-dehydration.toml) under an
// algorithm, at its 20 stages or lengthened to 30 (the feed on stage 5, the second liquid tested
// on every stage, the bottoms from the last).
void dehydration(benchmark::State& state, const char* algorithm, Int nstg) {
  toml::table t = toml::parse_file((kSource / "examples" / "ethanol-benzene-dehydration.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  if (nstg != 20) {
    col.insert_or_assign("NSTAGE", nstg);
    (*col["FEEDS"].as_array()->get(0)->as_table()).insert_or_assign("STAGE", 5);
    (*col["PRODUCTS"].as_array()->get(2)->as_table()).insert_or_assign("STAGE", nstg);
    (*col["L2-STAGES"].as_array()->get(0)->as_table()).insert_or_assign("TRAY2", nstg);
  }
  run(state, t);
}
BENCHMARK_CAPTURE(dehydration, stages20_3p_nonideal, "3P-NONIDEAL", 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dehydration, stages20_3p_newton, "3P-NEWTON", 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dehydration, stages30_3p_nonideal, "3P-NONIDEAL", 30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dehydration, stages30_3p_newton, "3P-NEWTON", 30)->Unit(benchmark::kMillisecond);

// The same class held by its makeup: a design specification fixes the entrainer in the bottoms
// and the makeup feed is varied (the makeup given as a number sets where the front sits and,
// near the water layer's loss, no column at all: tests/cases/columns/ethanol-cyclohexane-
// dehydration.toml). Under 3P-NEWTON: the example held at 0.2 % benzene in its bottoms, and the
// cyclohexane column of the tests at 1e-4 cyclohexane.
void held_front(benchmark::State& state, const char* file, const char* entrainer, const char* makeup, double value) {
  toml::table t = toml::parse_file((kSource / file).string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("INIT-OPTION", "AZEOTROPIC");
  toml::table spec{{"TYPE", "MOLE-FRAC"}, {"VALUE", value}, {"COMPS", toml::array{entrainer}},
                   {"STREAMS", toml::array{"ETOH"}}};
  toml::table vary{{"TYPE", "FEED-FLOW"}, {"STREAM", makeup}, {"LB", "0.5 kmol/hr"}, {"UB", "30 kmol/hr"}};
  col.insert_or_assign("SPEC", toml::array{spec});
  col.insert_or_assign("VARY", toml::array{vary});
  run(state, t);
}
BENCHMARK_CAPTURE(held_front, benzene_example_3p_newton, "examples/ethanol-benzene-dehydration.toml", "BENZENE",
                  "BENZ", 0.002)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(held_front, cyclohexane_3p_newton, "tests/cases/columns/ethanol-cyclohexane-dehydration.toml",
                  "CYCLOHEXANE", "CHX", 1e-4)
    ->Unit(benchmark::kMillisecond);

// The cyclohexane column of the tests (tests/cases/columns/ethanol-cyclohexane-dehydration.toml)
// at a makeup above the turn of its family (6 kmol/hr), from INIT-OPTION AZEOTROPIC: 3P-NONIDEAL
// reaches the steady state with the front run out of the bottom (3 % cyclohexane, 4.1 % water in
// the bottoms), 3P-NEWTON the one with the front inside the column (7.9 % water, no cyclohexane).
void cyclohexane_makeup(benchmark::State& state, const char* algorithm) {
  toml::table t = toml::parse_file((kSource / "tests/cases/columns/ethanol-cyclohexane-dehydration.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("INIT-OPTION", "AZEOTROPIC");
  t["STREAMS"]["CHX"].as_table()->insert_or_assign("TOTAL-FLOW", "6 kmol/hr");
  run(state, t);
}
BENCHMARK_CAPTURE(cyclohexane_makeup, makeup6_3p_nonideal, "3P-NONIDEAL")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cyclohexane_makeup, makeup6_3p_newton, "3P-NEWTON")->Unit(benchmark::kMillisecond);

// The generated splitter (generated_column.h) by the inside-out method.
toml::table generated(Int nstg, Int nc) { return kdx::bench::generated_column(nstg, nc, "STANDARD"); }

void scaled(benchmark::State& state) {
  const Int nstg = static_cast<Int>(state.range(0)), nc = static_cast<Int>(state.range(1));
  run(state, generated(nstg, nc));
  state.counters["stages_x_components"] = static_cast<double>(nstg * nc);
}

// A propylene/propane splitter of 185 stages at 17 bar (Peng-Robinson; relative volatility about
// 1.09): 60 % propylene feed on stage 110, total condenser, kettle reboiler, and two purities
// (99.5 % propylene in the distillate, 95 % propane in the bottoms) met by the reflux ratio and
// the distillate rate, from a reflux ratio of 15 and 59 kmol/hr.
toml::table c3_splitter() {
  return toml::parse(R"(COMPONENTS = ["PROPYLENE", "PROPANE"]
PROPERTIES = "PENG-ROB"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "18 bar"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { PROPYLENE = 0.6, PROPANE = 0.4 }
[COLUMN]
ID = "C3S"
NSTAGE = 185
ALGORITHM = "STANDARD"
MAXOL = 200
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 110 }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 185, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "17 bar" }]
DP-STAGE = "0.007 bar"
[COLUMN.COL-SPECS]
RR = 15
D = "59 kmol/hr"
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.995
COMPS = ["PROPYLENE"]
STREAMS = ["DIST"]
[[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 5.0
UB = 40.0
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.95
COMPS = ["PROPANE"]
STREAMS = ["BTMS"]
[[COLUMN.VARY]]
TYPE = "MOLE-D"
LB = "40 kmol/hr"
UB = "70 kmol/hr"
)");
}

void c3_splitter_two_purities(benchmark::State& state) { run(state, c3_splitter()); }
BENCHMARK(c3_splitter_two_purities)->Unit(benchmark::kMillisecond);

// Rate-based columns from their equilibrium start (the equilibrium solve is timed too: the
// rate-based pass starts from it): the packed benzene-toluene example (15 stages, 2 components)
// and a 30-stage splitter of 6 hydrocarbons on 14 m of Mellapak 250Y, each film divided at 5
// points, each on the analytic Jacobian and on differences by column groups. Counters: the
// rate-based Newton steps (the last solve's inside count) and the block status.
toml::table rate_based_column(bool big, bool numeric) {
  toml::table t;
  if (!big) {
    t = toml::parse_file((kSource / "examples/benzene-toluene-rate-based.toml").string());
  } else {
    t = toml::parse(R"(COMPONENTS = ["N-PENTANE", "N-HEXANE", "BENZENE", "N-HEPTANE", "TOLUENE", "N-OCTANE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
MOLE-FLOW = { N-PENTANE = "20 kmol/hr", N-HEXANE = "20 kmol/hr", BENZENE = "15 kmol/hr", N-HEPTANE = "15 kmol/hr", TOLUENE = "15 kmol/hr", N-OCTANE = "15 kmol/hr" }
[COLUMN]
ID = "RB30"
NSTAGE = 30
CALC-MODE = "RIG-RATE"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 15, FEED-CONV = "ABOVE-STAGE" }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 30, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
DP-STAGE = "0.05 psi"
INTERNALS = [
  { STAGE1 = 2, STAGE2 = 29, KIND = "PACKING", MODE = "RATING", PACK-TYPE = 250, DIAM = 1.6, PACK-HT = 14.0, RATE-BASED = "YES", MTRFC-CORR = "BRF-85", NLPOINTS = 5, NVPOINTS = 5 },
]
[COLUMN.COL-SPECS]
RR = 2.0
D = "55 kmol/hr"
)");
  }
  if (numeric) t["COLUMN"].as_table()->insert_or_assign("RB-JACOBIAN", "NUMERIC");
  t["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-10);
  return t;
}

void rate_based(benchmark::State& state, bool big, bool numeric) {
  const toml::table in = rate_based_column(big, numeric);
  Int outer = 0, status = 0, newton = 0;
  for (auto _ : state)
    if (!solve(in, state, outer, status, &newton)) {
      state.SkipWithError("the host refused the column");
      return;
    }
  state.counters["newton"] = static_cast<double>(newton);
  state.counters["status"] = static_cast<double>(status);
}

BENCHMARK_CAPTURE(rate_based, example_analytic, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rate_based, example_differences, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rate_based, stages30_comps6_points5_analytic, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rate_based, stages30_comps6_points5_differences, true, true)->Unit(benchmark::kMillisecond);

BENCHMARK(scaled)
    ->Args({20, 5})
    ->Args({100, 5})
    ->Args({100, 10})
    ->Args({50, 20})
    ->Args({100, 20})
    ->Args({200, 20})
    ->ArgNames({"stages", "components"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// NQ sweep of a five-component depropaniser: 20 stage counts (21 to 40), the feed stage
// optimised at each, every trial starting from the profiles the previous trial converged. Its
// time per trial is to be read against a cold run of the same column at 40 stages (nq_cold).
const char* const kNqColumn = R"(
COMPONENTS = ["ETHANE", "PROPANE", "ISOBUTANE", "N-BUTANE", "N-PENTANE"]
PROPERTIES = "PENG-ROB"
[STREAMS.FEED]
TEMP = "60 C"
PRES = "18 bar"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { ETHANE = 0.03, PROPANE = 0.35, ISOBUTANE = 0.15, N-BUTANE = 0.27, N-PENTANE = 0.20 }
[COLUMN]
ID = "C3"
NSTAGE = 40
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 20 }]
PRODUCTS = [{ STREAM = "TOP", STAGE = 1, PHASE = "L" }, { STREAM = "BTM", STAGE = 40, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "17 bar" }]
[COLUMN.COL-SPECS]
RR = 2.5
D = "38 kmol/hr"
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.01
COMPS = ["ISOBUTANE"]
STREAMS = ["TOP"]
[[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 0.5
UB = 30.0
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.01
COMPS = ["PROPANE"]
STREAMS = ["BTM"]
[[COLUMN.VARY]]
TYPE = "MOLE-D"
LB = "30 kmol/hr"
UB = "45 kmol/hr"
)";

const char* const kNqRequest = R"(
[[COLUMN.NQ-CURVE]]
FEED = "FEED"
LOWER = 21
UPPER = 40
OBJECTIVE = "QR"
[COLUMN.NQ-OPTIONS]
STOP-TOL = 0.0
)";

// Counters: the trials of the sweep (its history's iteration lines) and the time of one.
void nq_sweep(benchmark::State& state) {
  const toml::table in = toml::parse(std::string(kNqColumn) + kNqRequest);
  Int outer = 0, status = 0;
  double trials = 0;
  for (auto _ : state) {
    if (!solve(in, state, outer, status)) {
      state.SkipWithError("the host refused the column");
      return;
    }
    state.PauseTiming();
    trials = 0;
    for (const auto& line : kdx::rt::buffer(kdx::dms::kHistoryUnit))
      if (line.find("Iteration =") != std::string::npos) ++trials;
    state.ResumeTiming();
  }
  state.counters["status"] = static_cast<double>(status);
  state.counters["trials"] = trials;
  state.counters["per_trial"] = benchmark::Counter(trials * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(nq_sweep)->Unit(benchmark::kMillisecond);

void nq_cold(benchmark::State& state) { run(state, toml::parse(kNqColumn)); }
BENCHMARK(nq_cold)->Unit(benchmark::kMillisecond);

// The data store after a generated column: its high-water mark and its reserved range (MB), and
// the reset that starts the next column in the same process (the only part timed).
void store_reset(benchmark::State& state) {
  const toml::table in = generated(state.range(0), state.range(1));
  double used = 0, reserved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kdx::host::start_engine("", "", false);
    kdx::host::Block b;
    kdx::host::Translation t;
    kdx::host::InputError err;
    if (!kdx::host::translate(in, b, t, err) || !kdx::host::prepare_feeds(b, t, err) || kdx::host::check(b) != 0) {
      state.SkipWithError("the host refused the column");
      return;
    }
    kdx::host::calculate(b);
    used = 8.0 * double(kdx::dms::store_used()) / 1048576.0;
    reserved = 8.0 * double(kdx::dms::store_capacity()) / 1048576.0;
    state.ResumeTiming();
    kdx::dms::reset();
  }
  state.counters["used_MB"] = used;
  state.counters["reserved_MB"] = reserved;
}
BENCHMARK(store_reset)->Args({20, 5})->Args({200, 20})->Unit(benchmark::kMillisecond)->Iterations(3);
