// Work-space allocation in the data store, the pattern of a Newton driver's scratch areas.
#include <benchmark/benchmark.h>

#include "engine/dms/dms.h"

static void BM_AllocateResizeFree(benchmark::State& state) {
  kdx::dms::reset();
  for (auto _ : state) {
    kdx::Int len = state.range(0), h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    kdx::Int len2 = 2 * len;
    DMS_RALOCR(&h, &len2, &off);
    DMS_ATFREE(&h);
    benchmark::DoNotOptimize(off);
  }
}
BENCHMARK(BM_AllocateResizeFree)->Arg(1000)->Arg(100000);
