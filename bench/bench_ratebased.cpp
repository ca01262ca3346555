// The film flux relations of a 30-stage, 6-component packed column whose films are divided into 5
// regions: their residual rows, and their Jacobian values in the scaled unknowns. Whole
// rate-based solves (residuals, analytic or difference Jacobian, Newton steps) of the example and
// of a 30-stage, 6-component packed column with 5 film points go through the host in
// bench_column.cpp (rate_based).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/du/records.h"
#include "src/ratebased/residuals/feq.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

// Times the two film kernels on synthetic data, one region at a time, with no column solve around
// them. br_column sets the shared record words and builds the regions, each owning its inputs,
// outputs and scratch. One benchmark calls residual on every region in turn. The other calls
// jacobian, which passes the same arguments plus derivative and value buffers that all regions
// share. Setup stays outside the timed loops, so one iteration is one pass over the whole column.
constexpr Int kStages = 30, kComps = 6, kRegions = 5;

// One film region's arguments, the composition profile of a stage varying with the stage.
struct BrRegion {
  // The L-flags follow the convention of lend1 and lend2 in jacobian: -1 is on, 0 is off.
  Int kstg = 1, krgn = 1, vapliq = 2, kpmode = 1, kref = kComps, ncomp = kComps, ntran = kComps, lideal = 0,
      lhfcor = -1, lelec = 0, llogm = -1;
  Real deta = 1.0 / kRegions, wpos = 0.5, pres = 1.0e5, tfb1 = 350, tfb2 = 352, tre1 = 350, tre2 = 351, eflux = 10;
  std::vector<Int> id, ph, it;
  std::vector<Real> xfb1, xfb2, xre1, xre2, flux, pref, prb, dprb, dbin, ddbin, dh, hrefn, z, res, w, akd, phi;
  Real hconv = 12, hcpflx = 3, epot = 0, xfloor = 0, prek = 1e7, akexp = 0.5, preh = 1e3, ahexk = 1, ahexd = -0.3,
       escal = 1e4, area = 50, akavg = 0, adavg = 0;
  explicit BrRegion(Int j) {
    const auto n = size_t(kComps);
    for (Int i = 1; i <= kComps; ++i) id.push_back(i), it.push_back(i);
    ph.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
      // The factor stays between 0.5 and 1.5, so all fractions are positive; they are not
      // normalised to sum to one. For i = 0, j = 1, b is about 1.0998 / 6...
      const Real b = (1.0 + 0.5 * std::sin(Real(i) + 0.1 * Real(j))) / Real(n);
      xfb1.push_back(b * 1.05), xfb2.push_back(b * 0.95), xre1.push_back(b * 1.02), xre2.push_back(b * 0.98);
      flux.push_back(1e-3 * std::cos(Real(i + j)));
    }
    pref.assign(n + 2, 0.2), prb.assign(n, 0.1), dprb.assign(n * (n + 2), 0.01), dbin.assign(n * n, 2e-9);
    ddbin.assign(n * n * (n + 2), 1e-14), dh.assign(2 * n + 2, 0.1), hrefn.assign(n, 1e-3), z.assign(n, 0.0);
    // The two slots after the n fractions take 350 and 1e5, the same numbers as tfb1 and pres,
    // which is why pref has n + 2 entries and dprb n + 2 derivatives for each component.
    pref[n] = 350, pref[n + 1] = 1e5;
    res.assign(n, 0.0), w.assign(6 * n, 0.0), akd.assign(n * n, 0.0), phi.assign(n * n, 0.0);
  }
  void residual() {
    Int neq = 0;
    const auto n = size_t(ntran);
    // One array stands in for several inputs here, pref for four of them. The scratch w is cut
    // into six slices of n, so its length must stay 6 n. Pointers are taken afresh at each call,
    // so a region may be copied or moved between calls.
    VT_FLUXEQN(kstg, krgn, vapliq, kpmode, kref, deta, wpos, ncomp, id.data(), ph.data(), ntran, id.data(), pres, tfb1,
               xfb1.data(), tfb2, xfb2.data(), tre1, xre1.data(), tre2, xre2.data(), flux.data(), eflux, pref.data(),
               pref.data(), pref.data(), pref.data(), hrefn.data(), lideal, prb.data(), dprb.data(), prb.data(),
               dprb.data(), dbin.data(), ddbin.data(), lhfcor, hconv, dh.data(), hcpflx, dh.data(), lelec, epot,
               z.data(), xfloor, prek, akexp, preh, ahexk, ahexd, escal, area, neq, res.data(), w.data(),
               w.data() + n, w.data() + 2 * n, w.data() + 3 * n, w.data() + 4 * n, w.data() + 5 * n, akd.data(),
               phi.data(), akavg, adavg, it.data(), llogm);
  }
  // The Jacobian values of the region's rows; returns how many.
  Int jacobian(std::vector<Real>& dfeq, std::vector<Real>& xnewt, std::vector<Real>& aj) {
    // Only the outer regions carry an end flag: of five, region 1 sets lend1, region 5 sets lend2,
    // and regions 2 to 4 set neither.
    Int lend1 = krgn == 1 ? -1 : 0, lend2 = krgn == kRegions ? -1 : 0, lpvar = 0, iparea = 0, lsamen = 0, inz = 0;
    Int nasplt = 0, neq = 0, p1 = 1, p2 = 1, p3 = 1, p4 = 1;
    Real wasplt = 0;
    // Must precede the resize, which reads the length of dfeq from VT_FEQ. The counts and flags
    // given here must match those given to VTFEQ2.
    VTFEQ1(ncomp, ntran, krgn, lend1, lend2, vapliq, lelec, lpvar, iparea, lhfcor);
    dfeq.resize(size_t(VT_FEQ.i(feq::NDIR) * VT_FEQ.i(feq::NRES)));
    std::vector<Real> d1(size_t(ncomp), 0.5), d2(size_t(ncomp), 0.5);
    const auto n = size_t(ntran);
    VTFEQ2(kstg, krgn, vapliq, kpmode, kref, deta, wpos, ncomp, id.data(), ph.data(), ntran, id.data(), pres, tfb1,
           xfb1.data(), tfb2, xfb2.data(), tre1, xre1.data(), tre2, xre2.data(), flux.data(), eflux, pref.data(),
           pref.data(), pref.data(), pref.data(), hrefn.data(), lideal, prb.data(), dprb.data(), prb.data(), dprb.data(),
           dbin.data(), ddbin.data(), lhfcor, hconv, dh.data(), hcpflx, dh.data(), lelec, epot, z.data(), xfloor, prek,
           akexp, preh, ahexk, ahexd, escal, area, neq, res.data(), w.data(), w.data() + n, w.data() + 2 * n,
           w.data() + 3 * n, w.data() + 4 * n, w.data() + 5 * n, akd.data(), phi.data(), it.data(), lsamen, nullptr,
           dfeq.data(), xnewt.data(), p1, p2, p3, p4, lpvar, iparea, inz, aj.data(), llogm, d1.data(), d2.data(), nasplt,
           wasplt);
    return inz;
  }
};

std::vector<BrRegion> br_column() {
  // These words are shared state outside the regions, so they are set here, before either
  // benchmark starts its loop, whichever one runs first.
  DU_RDREA4.r(3) = DU_RDREA4.r(5) = DU_RDREA4.r(15) = 1.0;
  VT_VTGPAR.r(8) = 1.0, VT_VTGPAR.r(kdx::vtgpar::RATIO_FLOOR) = 0.01;
  std::vector<BrRegion> out;
  // 30 stages x 2 films x 5 regions gives 300 entries.
  for (Int j = 1; j <= kStages; ++j)
    for (Int vapliq : {2, 1})
      for (Int u = 1; u <= kRegions; ++u) {
        BrRegion r(j);
        r.kstg = j, r.vapliq = vapliq, r.krgn = u;
        out.push_back(r);
      }
  return out;
}

void BM_RateBasedFilmResiduals(benchmark::State& state) {
  std::vector<BrRegion> col = br_column();
  for (auto _ : state)
    for (BrRegion& r : col) {
      r.residual();
      benchmark::DoNotOptimize(r.res.data());
    }
  state.SetLabel("30 stages, 6 components, 2 films of 5 regions");
}

void BM_RateBasedFilmJacobian(benchmark::State& state) {
  std::vector<BrRegion> col = br_column();
  // The lengths of xnewt and aj are not passed on, so they must be large enough for one region.
  // Each region starts again at the front of aj, overwriting the values before it.
  std::vector<Real> dfeq, xnewt(64, 0.5), aj(4096);
  Int values = 0;
  for (auto _ : state) {
    // Restarting the count makes the reported counter the values of one pass, whatever the number
    // of iterations.
    values = 0;
    for (BrRegion& r : col) values += r.jacobian(dfeq, xnewt, aj);
    benchmark::DoNotOptimize(aj.data());
  }
  state.counters["values"] = Real(values);
}

}  // namespace

BENCHMARK(BM_RateBasedFilmResiduals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateBasedFilmJacobian)->Unit(benchmark::kMillisecond);
