// Inner loop of the STANDARD algorithm on a 50-stage, 10-component column: component balance
// (CMBAL) and energy balance (EMBAL) passes with fixed simple models until the stripping-factor
// profile settles; and the continuation path of the component balance with a local liquid model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"

using namespace kdx;

namespace {

// Returns zero for each of the n components, whatever the temperature, so the ideal-gas part adds
// nothing to the enthalpies set up in Column.
void no_ideal_gas(Real, Int n, const Int*, Real* h) {
  for (Int i = 0; i < n; ++i) h[i] = 0.0;
}

// Storage with one-based access, as the solver routines count: k = 1 reads d[0]. There is no range
// check, so k = 0 is out of bounds.
struct V {
  std::vector<Real> d;
  explicit V(Int n, Real v = 0) : d(static_cast<size_t>(n), v) {}
  RVec view() { return RVec(d.data(), static_cast<Int>(d.size())); }
  Real& operator()(Int k) { return d[static_cast<size_t>(k - 1)]; }
};
struct I {
  std::vector<Int> d;
  explicit I(Int n, Int v = 0) : d(static_cast<size_t>(n), v) {}
  IVec view() { return IVec(d.data(), static_cast<Int>(d.size())); }
  Int& operator()(Int k) { return d[static_cast<size_t>(k - 1)]; }
};
// One-based and stored by columns: with r = 10, element (3, 2) is d[12]. The first index must be
// the component and the second the stage to match the NC x NS views.
struct M {
  std::vector<Real> d;
  Int r, c;
  M(Int rr, Int cc, Real v = 0) : d(static_cast<size_t>(rr * cc), v), r(rr), c(cc) {}
  RMat view() { return RMat(d.data(), r, c); }
  Real& operator()(Int i, Int j) { return d[static_cast<size_t>((j - 1) * r + i - 1)]; }
};

// NF is the feed stage. kLambda sets the liquid enthalpy at -3.0e7, with the vapour coefficients
// left at zero.
constexpr Int NS = 50, NC = 10, NF = 25;
constexpr Real kLambda = 3.0e7;

// A total-condenser column with a saturated-liquid feed, distillate rate and reflux ratio given.
struct Column {
  I ids{NC}, nofeed{NS, -1}, order{NC}, split{NC}, ldraw{NS}, vdraw{NS}, uidx{NS};
  M feed{NC, 1}, al{NC, NS}, l{NC, NS}, v{NC, NS}, x{NC, NS, 1.0 / NC}, y{NC, NS, 1.0 / NC}, al0{NC, NS},
      p1{NC, NS}, p2{NC, NS};
  std::vector<Int> ginvd = std::vector<Int>(NC * NS, 0);
  V rl{NS, 1.0}, rv{NS, 1.0}, srel{NS, 1.0}, s{NS, 1.0}, kb{NS, 1.0}, ftot{NC}, f{NS}, lt{NS}, vt{NS}, wl{NS},
      wv{NS}, hf{NS}, q{NS}, a{NS}, b{NS, -3500.0}, tstar{NS, 360.0}, cl{NS, -kLambda}, dl{NS}, cv{NS}, dv{NS},
      u{NC, 1.0}, t{NS, 360.0}, tv{NS}, lns{NS}, lnsrel{NS}, lref{NS}, vref{NS}, llo{NS}, vlo{NS}, lup{NS},
      kbv{NS}, av{NS}, bv{NS}, one{1}, dum{NS};
  Int fail = 0, floorflag = 0, bound = 0;

  // Sets up the process-wide store and common blocks as well as its own arrays. A second Column
  // therefore resets what an earlier one relies on, and two must not be in use at once.
  Column() {
    // The reset has to precede the allocation, since the offset put in RAREA refers to the store
    // as it stands afterwards.
    dms::reset(Int(1) << 22);
    Int words = 400000, h = 0, off = 0;
    DMS_ALLOCR(&words, &h, &off);
    DMS_WORK.i(kdx::dmsw::RAREA) = off;
    UU_KDXRC1.clear();
    UU_KDXRC1.i(kdx::uurc1::SCRATCH) = 1;
    KDXR_KDXRC4.clear();
    KDXR_KDXRC5.clear();
    KDXR_KDXRC8.clear();
    KDXR_KDXRC6.clear();
    KDXR_KDXC14.clear();
    ZMTH_KDXRC3.clear();
    insideout::reset_cmbal();
    insideout::set_ideal_gas_source(&no_ideal_gas);
    // Flows are per unit of feed: reflux 3.0 x 0.45 = 1.35 and overhead vapour 1.35 + 0.45 = 1.8.
    const Real d = 0.45, rr = 3.0, lr = rr * d, vr = lr + d;
    // Zero marks the feed stage; the other stages keep -1.
    nofeed(NF) = 0;
    f(NF) = 1.0;
    for (Int i = 1; i <= NC; ++i) {
      ids(i) = i;
      order(i) = i;
      feed(i, 1) = ftot(i) = 0.1;
      // Volatilities are the same on all stages and fall by a factor of 1.25 per component, from
      // 1.25^9 = 7.45 for the first to 1 for the last.
      for (Int j = 1; j <= NS; ++j) al(i, j) = al0(i, j) = std::pow(1.25, static_cast<Real>(NC - i));
    }
    hf(NF) = -kLambda;
    for (Int j = 1; j <= NS; ++j) {
      // The liquid feed joins the liquid from stage NF down, giving 1.35 above and 2.35 below,
      // while the vapour stays at 1.8. The bottoms are then 2.35 - 1.8 = 0.55, which is the 1 - d
      // set on the last stage.
      lt(j) = j < NF ? lr : lr + 1.0;
      vt(j) = vr;
    }
    // These end-stage values replace what the loop wrote: no vapour leaves the total condenser,
    // and the last stage's liquid is the bottoms product.
    vt(1) = 0;
    lt(NS) = 1.0 - d;
    wl(1) = d;
    wl(NS) = 1.0 - d;
    ldraw(1) = -1;
    // Liquid leaving the condenser over the part returned as reflux: 1.8 / 1.35 = 1.333.
    rl(1) = 1.0 + d / lr;
    s(1) = 0.0;
    // The fill comes before the specifications below, so that it cannot overwrite them.
    for (int k = 1; k <= 12; ++k) KDXR_KDXRC4.r(k) = 1e35;
    KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.0;
    KDXR_KDXRC4.r(kdx::kdxrc4::RR) = rr;
    KDXR_KDXRC4.r(kdx::kdxrc4::L1) = lr;
    KDXR_KDXRC4.r(kdx::kdxrc4::D) = d;
    KDXR_KDXRC5.r(kdx::kdxrc5::FH) = KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 1.0;
    KDXR_KDXRC5.r(kdx::kdxrc5::HTOT) = -kLambda;
    KDXR_KDXRC5.r(kdx::kdxrc5::LFLOOR) = KDXR_KDXRC5.r(kdx::kdxrc5::VFLOOR) = 1e-8;
    KDXR_KDXRC6.r(kdx::kdxrc6::SB) = KDXR_KDXRC6.r(kdx::kdxrc6::SBSAVE) = 1.0;
    KDXR_KDXRC8.set(3, true);
    UU_KDXRC1.i(kdx::uurc1::PAIR) = 1;
    UU_KDXRC1.i(kdx::uurc1::CLASS) = 1;
    UU_KDXRC1.i(kdx::uurc1::INNER) = 5;
    UU_KDXRC1.i(kdx::uurc1::OUTER) = 1;
    UU_KDXRC7.r(1) = 1e-6;
    UU_KDXRC7.r(6) = 1e-8;
    Int n = NS, nc = NC;
    // Comes last because it is handed the draws, feed totals and component order assigned above.
    CSTFLG(n, nc, wl.view(), wv.view(), ftot.view(), order.view(), split.view());
  }

  // Runs one component-balance pass on the member arrays. It shares the compositions, flows and
  // stripping factors with embal, so each call sees what the other left there.
  void cmbal() {
    Int n = NS, nc = NC, p = NS * NC, nfs = 1, strict = 0, ml = 1;
    Real tolil = 1e-6;
    CMBAL(n, nc, p, nfs, tolil, ids.view(), feed.view(), nofeed.view(), order.view(), split.view(), al.view(),
          ldraw.view(), vdraw.view(), rl.view(), rv.view(), srel.view(), s.view(), kb.view(), l.view(), v.view(),
          x.view(), y.view(), al0.view(), p1.view(), f.view(), lt.view(), vt.view(), wl.view(), wv.view(),
          ftot.view(), hf.view(), q.view(), a.view(), b.view(), tstar.view(), cl.view(), dl.view(), cv.view(),
          dv.view(), u.view(), t.view(), dum.view(), strict, fail, dum.view(), ml, p2.view(),
          IMat(ginvd.data(), NC, NS), DMS_PLEX);
  }
  // Runs one energy-balance pass on the same arrays. The one-element array stands in for four
  // arguments, and floorflag stays in the member for the caller to test.
  void embal() {
    Int n = NS, nc = NC, nfc = 1, stepb = 0;
    EMBAL(n, nc, nfc, ids.view(), f.view(), feed.view(), nofeed.view(), ftot.view(), hf.view(), q.view(), wl.view(),
          wv.view(), ldraw.view(), vdraw.view(), kb.view(), a.view(), b.view(), kbv.view(), av.view(), bv.view(),
          tstar.view(), cl.view(), dl.view(), cv.view(), dv.view(), u.view(), x.view(), y.view(), t.view(),
          tv.view(), dum.view(), lt.view(), vt.view(), rl.view(), rv.view(), s.view(), lns.view(), srel.view(),
          lnsrel.view(), floorflag, bound, lref.view(), vref.view(), llo.view(), vlo.view(), lup.view(),
          uidx.view(), one.view(), one.view(), one.view(), one.view(), stepb, DMS_PLEX);
  }
  // Inside-loop passes until the stripping-factor profile settles; returns the pass count.
  int inner_loop() {
    // A copy, not a view, because the passes change s in place and the comparison needs the old
    // values.
    std::vector<Real> prev(s.d);
    for (int pass = 1; pass <= 60; ++pass) {
      cmbal();
      embal();
      Real dmax = 0;
      // The change is the largest |ln(new / old)| over the stages, so it is relative: a move from
      // 1.0 to 1.1 counts as 0.095. Stage 1 is left out because its factor is set to zero, which
      // has no logarithm.
      for (Int j = 2; j <= NS; ++j) dmax = std::max(dmax, std::fabs(std::log(s(j) / prev[static_cast<size_t>(j - 1)])));
      prev = s.d;
      if (dmax < 1e-8) return pass;
    }
    // The cap also returns 60, so that count alone does not tell a settled loop from one stopped
    // by the limit.
    return 60;
  }
};

void BM_InnerLoop50x10(benchmark::State& state) {
  int passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new column for each iteration, built with the clock stopped. A column already settled
    // would leave the loop after very few passes and make it look cheap.
    Column c;
    state.ResumeTiming();
    passes = c.inner_loop();
    if (c.fail != 0 || c.floorflag < 0) state.SkipWithError("inner loop failed");
    benchmark::DoNotOptimize(c.x.d.data());
  }
  state.counters["passes"] = passes;
}
BENCHMARK(BM_InnerLoop50x10)->Unit(benchmark::kMillisecond);

// Settles the column first, untimed, so the component balance is timed near the solution and not
// from the flat starting profiles.
void BM_ComponentBalance50x10(benchmark::State& state) {
  Column c;
  c.inner_loop();
  for (auto _ : state) {
    c.cmbal();
    benchmark::DoNotOptimize(c.l.d.data());
  }
}
BENCHMARK(BM_ComponentBalance50x10)->Unit(benchmark::kMicrosecond);

// Has the same untimed start as the component-balance benchmark, but repeats the energy balance
// alone, with no component balance between calls.
void BM_EnergyBalance50x10(benchmark::State& state) {
  Column c;
  c.inner_loop();
  for (auto _ : state) {
    c.embal();
    benchmark::DoNotOptimize(c.vt.d.data());
  }
}
BENCHMARK(BM_EnergyBalance50x10)->Unit(benchmark::kMicrosecond);

// The continuation path from frozen activity factors to a one-parameter local liquid model.
void BM_ContinuationPath50x10(benchmark::State& state) {
  Column c;
  c.inner_loop();
  // The model parameter rises with the component number, from 0.33 for the first to 0.6 for the
  // tenth, and is the same on each stage. It is set after the inner loop, which therefore settles
  // with p1 at zero.
  for (Int i = 1; i <= NC; ++i)
    for (Int j = 1; j <= NS; ++j) c.p1(i, j) = 0.3 * (1.0 + 0.1 * static_cast<Real>(i));
  UU_KDXRC7.r(7) = 0.1;
  UU_KDXRC7.r(8) = 1e-8;
  // Settled flows and stripping factors, put back before each timed solve so that it does not
  // start from the previous solve's result.
  const auto l0 = c.l.d, v0 = c.v.d, s0 = c.s.d;
  for (auto _ : state) {
    state.PauseTiming();
    c.l.d = l0;
    c.v.d = v0;
    c.s.d = s0;
    // Work arrays are allocated and zeroed while the clock is stopped.
    M alg(NC, NS), wk(NC, NS);
    Int fail = 0;
    state.ResumeTiming();
    Int n = NS, nc = NC, p = NS * NC, nf = 1, strict = 0;
    Real tolil = 1e-6;
    CMBNII(n, nc, p, nf, tolil, c.feed.view(), c.nofeed.view(), alg.view(), c.ldraw.view(), c.vdraw.view(),
           c.rl.view(), c.rv.view(), c.s.view(), c.srel.view(), c.l.view(), c.v.view(), c.x.view(), wk.view(),
           c.al0.view(), c.p1.view(), c.f.view(), c.lt.view(), c.vt.view(), c.wl.view(), c.wv.view(), strict, fail,
           c.p2.view(), IMat(c.ginvd.data(), NC, NS), DMS_PLEX, c.ids.view());
    if (fail != 0) state.SkipWithError("continuation path failed");
    benchmark::DoNotOptimize(fail);
  }
}
BENCHMARK(BM_ContinuationPath50x10)->Unit(benchmark::kMillisecond);

}  // namespace
