// The SUM-RATES inside loop on an ideal absorber whose K-values and enthalpies are exactly those
// of the simple models (K = alpha Kb(T), Kb = exp(A + B (1/T - 1/T*)); ideal-gas enthalpies plus
// a linear liquid departure): the stripping factors solved by the quasi-Newton step, from a
// Jacobian by perturbation, reproduce an independent dense Newton solve of the stage equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/designspec/sumrates.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/insideout/sumrates.h"
#include "src/records/records.h"
#include "tests/support/dense_solve.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

constexpr Int N = 5, NC = 3;
constexpr Real kA = 0.0, kB = -3000.0, kTs = 320.0, kCL = -2.0e7, kDL = 3.0e4;
const Real kAlpha[NC] = {12.0, 1.5, 0.004};
const Real kGas[NC] = {0.7, 0.3, 0.0}, kOil[NC] = {0.0, 0.0, 1.0};
constexpr Real kFgas = 1.0, kFoil = 0.8, kTgas = 330.0, kToil = 300.0;

Real hig(Real t) { return 4.0 * props::kR * (t - props::kTref); }
void source(Real t, Int ncomp, const Int*, Real* h) {
  for (Int i = 0; i < ncomp; ++i) h[i] = hig(t);
}
Real kb(Real t) { return std::exp(kA + kB * (1.0 / t - 1.0 / kTs)); }
Real hl(Real t, const Real* x) { return hig(t) + (kCL + kDL * (t - kTs)) * (x[0] + x[1] + x[2]); }
Real hv(Real t) { return hig(t); }

// ---- the reference: dense Newton on x (NC - 1), T, L, V of every stage ------------------------

struct Profile {
  std::vector<std::vector<Real>> x;
  std::vector<Real> t, l, v;
};


std::vector<Real> mesh(const std::vector<Real>& u) {
  std::vector<std::vector<Real>> x(N, std::vector<Real>(NC)), y(N, std::vector<Real>(NC));
  std::vector<Real> t(N), l(N), v(N), r;
  size_t k = 0;
  for (Int j = 0; j < N; ++j) {
    x[j][0] = u[k++];
    x[j][1] = u[k++];
    x[j][2] = 1.0 - x[j][0] - x[j][1];
  }
  for (Int j = 0; j < N; ++j) t[j] = 100.0 * u[k++];
  for (Int j = 0; j < N; ++j) l[j] = u[k++];
  for (Int j = 0; j < N; ++j) v[j] = u[k++];
  for (Int j = 0; j < N; ++j) {
    Real sum = 0;
    for (Int i = 0; i < NC; ++i) sum += y[j][i] = kAlpha[i] * kb(t[j]) * x[j][i];
    r.push_back(sum - 1.0);
  }
  const Real hfo = kFoil * hl(kToil, kOil), hfg = kFgas * hv(kTgas);
  for (Int j = 0; j < N; ++j) {
    for (Int i = 0; i < NC; ++i) {
      Real in = (j == 0 ? kFoil * kOil[i] : 0.0) + (j == N - 1 ? kFgas * kGas[i] : 0.0);
      if (j > 0) in += l[j - 1] * x[j - 1][i];
      if (j < N - 1) in += v[j + 1] * y[j + 1][i];
      r.push_back(in - l[j] * x[j][i] - v[j] * y[j][i]);
    }
    Real in = (j == 0 ? hfo : 0.0) + (j == N - 1 ? hfg : 0.0);
    if (j > 0) in += l[j - 1] * hl(t[j - 1], x[j - 1].data());
    if (j < N - 1) in += v[j + 1] * hv(t[j + 1]);
    r.push_back((in - l[j] * hl(t[j], x[j].data()) - v[j] * hv(t[j])) / 3e7);
  }
  return r;
}

bool reference(Profile& p) {
  std::vector<Real> u;
  for (Int j = 0; j < N; ++j) u.push_back(p.x[j][0]), u.push_back(p.x[j][1]);
  for (Int j = 0; j < N; ++j) u.push_back(p.t[j] / 100.0);
  for (Int j = 0; j < N; ++j) u.push_back(p.l[j]);
  for (Int j = 0; j < N; ++j) u.push_back(p.v[j]);
  const size_t m = u.size();
  auto norm = [](const std::vector<Real>& r) {
    Real s = 0;
    for (Real e : r) s += e * e;
    return std::sqrt(s);
  };
  for (int it = 0; it < 100; ++it) {
    const auto r = mesh(u);
    const Real n0 = norm(r);
    if (n0 < 1e-13) {
      size_t k = 0;
      for (Int j = 0; j < N; ++j) {
        p.x[j][0] = u[k++];
        p.x[j][1] = u[k++];
        p.x[j][2] = 1.0 - p.x[j][0] - p.x[j][1];
      }
      for (Int j = 0; j < N; ++j) p.t[j] = 100.0 * u[k++];
      for (Int j = 0; j < N; ++j) p.l[j] = u[k++];
      for (Int j = 0; j < N; ++j) p.v[j] = u[k++];
      return true;
    }
    std::vector<Real> jac(m * m);
    for (size_t c = 0; c < m; ++c) {
      auto up = u;
      const Real h = 1e-7 * std::max(1.0, std::abs(u[c]));
      up[c] += h;
      const auto rp = mesh(up);
      for (size_t i = 0; i < m; ++i) jac[c * m + i] = (rp[i] - r[i]) / h;
    }
    std::vector<Real> step(r);
    for (auto& e : step) e = -e;
    if (!test::dense_solve(jac, step, m)) return false;
    Real lambda = 1.0;
    for (int ls = 0; ls < 30; ++ls, lambda *= 0.5) {
      auto un = u;
      for (size_t c = 0; c < m; ++c) un[c] += lambda * step[c];
      if (norm(mesh(un)) < n0) {
        u = un;
        break;
      }
    }
  }
  return false;
}

// ---- the SUM-RATES inside loop ----------------------------------------------------------------

struct Absorber {
  std::vector<Real> feed, ftot, alpha, rl = std::vector<Real>(N, 1.0), rv = rl, s = std::vector<Real>(N, 1.0);
  std::vector<Real> kbv = std::vector<Real>(N, 0.0), l = std::vector<Real>(NC * N, 0.0), v = l, x = l, y = l;
  std::vector<Real> lt = std::vector<Real>(N, 0.0), vt = lt, wl = lt, wv = lt, xr = std::vector<Real>(NC, 0.0);
  std::vector<Real> tstar = std::vector<Real>(N, kTs), t = tstar, a = std::vector<Real>(N, kA), b = std::vector<Real>(N, kB);
  std::vector<Real> s0 = lt, zero = std::vector<Real>(NC * N + N, 0.0);
  std::vector<Real> f = lt, hf = lt, q = lt, cl = std::vector<Real>(N, kCL), dl = std::vector<Real>(N, kDL), cv = lt, dv = lt;
  std::vector<Real> u = std::vector<Real>(NC, 1.0), work = std::vector<Real>(2 * NC, 0.0), h0 = l, dh0 = l, dhl = lt, dhv = lt;
  std::vector<Int> nofeed = std::vector<Int>(N, -1), fl = std::vector<Int>(N, 0), fv = fl, ids{1, 2, 3}, eqn = std::vector<Int>(N, 1), kc = fl;
  // Inside-loop vector and its step.
  std::vector<Real> xi = std::vector<Real>(N, 0.0), res = xi, rp = xi, step = xi, jac = std::vector<Real>(N * N, 0.0), f0 = xi;
  std::vector<Real> srstg = xi, blo = std::vector<Real>(N, 1e-5), bhi = std::vector<Real>(N, 1e5), aqw = std::vector<Real>(2 * N, 0.0);
  std::vector<Int> xpcode = std::vector<Int>(N, 0), iwork = std::vector<Int>(N, 0);

  Absorber() {
    for (Int i = 0; i < NC; ++i) feed.push_back(kFoil * kOil[i]);
    for (Int i = 0; i < NC; ++i) feed.push_back(kFgas * kGas[i]);
    for (Int i = 0; i < NC; ++i) ftot.push_back(kFoil * kOil[i] + kFgas * kGas[i]);
    for (Int j = 0; j < N; ++j)
      for (Int i = 0; i < NC; ++i) alpha.push_back(kAlpha[i]);
    nofeed[0] = nofeed[N - 1] = 0;
    f[0] = kFoil;
    f[N - 1] = kFgas;
    hf[0] = kFoil * hl(kToil, kOil);
    hf[N - 1] = kFgas * hv(kTgas);
  }
  void evaluate() {
    balance();
    energy();
  }
  // The stripping factors from xi, and the component balance at them.
  void balance() {
    Int nr = 0;
    const Int a2 = 0, unpack = 0, nvary = 0, a3 = NC * N, a4 = 2, no = 0;
    Real sb = 0, fref = kFgas + kFoil;
    const Real zr = 0;
    SPECQ(N, a2, unpack, xi.data(), srstg.data(), rl.data(), rv.data(), fl.data(), fv.data(), xpcode.data(), nr,
          nvary, nullptr, nullptr, NC, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, zr, zr, sb, fref, nullptr, nullptr);
    s = srstg;
    RVec z(zero.data(), N);
    IVec iz(ids.data(), NC);
    ASSERT_EQ(CMBALQ(N, NC, a3, a4, iz, RMat(feed.data(), NC, 2), IVec(nofeed.data(), N), RMat(alpha.data(), NC, N),
                     IVec(fl.data(), N), IVec(fv.data(), N), RVec(rl.data(), N), RVec(rv.data(), N), RVec(s.data(), N),
                     RVec(kbv.data(), N), RMat(l.data(), NC, N), RMat(v.data(), NC, N), RMat(x.data(), NC, N),
                     RMat(y.data(), NC, N), z, z, RVec(lt.data(), N), RVec(vt.data(), N), RVec(wl.data(), N),
                     RVec(wv.data(), N), RVec(ftot.data(), NC), RVec(tstar.data(), N), z, RVec(t.data(), N),
                     RVec(xr.data(), NC), no, RVec(a.data(), N), RVec(b.data(), N), RVec(s0.data(), N), z,
                     IVec(kc.data(), N), IVec(kc.data(), N), z, z),
              0);
  }
  void energy() {
    Int count = 0;
    const Int a3 = NC * N, a33 = 0;
    RVec z(zero.data(), N);
    IVec iz(ids.data(), NC);
    EMBALQ(N, NC, a3, iz, RVec(f.data(), N), RMat(feed.data(), NC, 2), IVec(nofeed.data(), N), z, RVec(hf.data(), N),
           RVec(q.data(), N), RVec(wl.data(), N), RVec(wv.data(), N), iz, iz, RVec(kbv.data(), N), RVec(a.data(), N),
           RVec(b.data(), N), RVec(tstar.data(), N), RVec(cl.data(), N), RVec(dl.data(), N), RVec(cv.data(), N),
           RVec(dv.data(), N), RVec(u.data(), NC), RMat(x.data(), NC, N), RMat(y.data(), NC, N), RVec(t.data(), N),
           RVec(lt.data(), N), RVec(vt.data(), N), RVec(work.data(), 2 * NC), RVec(res.data(), N), IVec(eqn.data(), N),
           count, a33, RVec(xr.data(), NC), IVec(kc.data(), N), z, z, z, z, RMat(h0.data(), NC, N),
           RMat(dh0.data(), NC, N), RVec(dhl.data(), N), RVec(dhv.data(), N));
    ASSERT_EQ(count, N);
  }
  // Jacobian by perturbation, then quasi-Newton steps to the tolerance; answers the steps taken.
  int solve() {
    for (Int j = 0; j < N; ++j) xi[j] = std::log(s[j]);
    evaluate();
    Int build = -1, bad = 0, nratio = 0, invert = -1;
    Real saved = 0, h = 0;
    RVec xv(xi.data(), N), rv_(res.data(), N), f0v(f0.data(), N), jv(jac.data(), N * N);
    for (Int k = 1; k <= N; ++k) {
      Int one = 1, two = 2;
      JACOBQ(N, N, one, k, xv, saved, rv_, f0v, jv, h, build, IVec(iwork.data(), N), bad, nratio, invert);
      evaluate();
      JACOBQ(N, N, two, k, xv, saved, rv_, f0v, jv, h, build, IVec(iwork.data(), N), bad, nratio, invert);
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(build, 0);
    Real rms = 0, prev = 1e30, ftot_ = kFgas + kFoil, rdv = 1.0, rmin = 1e-5, uref = ftot_;
    Int cutting = 0, cuts = 0, status = 0, ns = 0, end_iter = 99, bounded = -1, given = -1;
    for (int it = 1; it <= 60; ++it) {
      const Int first = it == 1 ? -1 : 0, update = it == 1 ? 0 : -1, iter = it;
      AQSTEP(first, update, bounded, N, xv, RVec(step.data(), N), rv_, RVec(rp.data(), N), jv, rms,
             RVec(aqw.data(), 2 * N), given, prev, cutting, cuts, iter, end_iter, N, RVec(blo.data(), N),
             RVec(bhi.data(), N), ftot_, status, rdv, ns, rmin, uref);
      EXPECT_EQ(status, 0);
      evaluate();
      Real sum = 0;
      for (Real e : res) sum += e * e;
      if (std::sqrt(sum / N) < 1e-12 && !on(cutting)) return it;
    }
    return -1;
  }
};

class SumRatesInsideLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 20);
    kdx::test::reset_records();
    props::clear_current();
    Int len = 8192, hdl = 0, off = 0;
    DMS_ALLOCR(&len, &hdl, &off);
    DMS_WORK.i(dmsw::RAREA) = off;
    DMS_WORK.i(dmsw::RAREA_LEN) = len;
    UU_KDXRC1.i(uurc1::SCRATCH) = 1;
    UU_KDXRC1.i(uurc1::PAIR) = 22;  // both end duties given: every stage balance an equation
    UU_KDXRC1.i(uurc1::NSTGM1) = N - 1;
    KDXR_KDXRC4.r(kdxrc4::RDV) = 1.0;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = kFgas + kFoil;
    KDXR_KDXCSR.r(1) = DMS_RGLOB.r(dmsw::RMISS);
    insideout::set_ideal_gas_source(source);
  }
  void TearDown() override { insideout::set_ideal_gas_source(nullptr); }
};

TEST_F(SumRatesInsideLoop, IdealAbsorberMatchesDenseStageSolve) {
  Absorber c;
  // Start: the oil takes a fifth of the gas; S from those flows at the feed temperatures.
  for (Int j = 0; j < N; ++j) {
    const Real tj = kToil + (kTgas - kToil) * j / (N - 1.0);
    c.s[j] = kb(tj) * (0.8 * kFgas) / (kFoil + 0.2 * kFgas);
  }
  const int steps = c.solve();
  ASSERT_GT(steps, 0) << "the inside loop did not converge";
  Profile p;
  p.x.assign(N, std::vector<Real>(NC));
  for (Int j = 0; j < N; ++j) {
    for (Int i = 0; i < NC; ++i) p.x[j][i] = c.x[j * NC + i];
    p.t.push_back(c.t[j] + 2.0);
    p.l.push_back(c.lt[j] * 1.05);
    p.v.push_back(c.vt[j] * 0.95);
  }
  ASSERT_TRUE(reference(p));
  for (Int j = 0; j < N; ++j) {
    EXPECT_NEAR(c.t[j], p.t[j], 1e-6) << "stage " << j + 1;
    EXPECT_NEAR(c.lt[j], p.l[j], 1e-8) << "stage " << j + 1;
    EXPECT_NEAR(c.vt[j], p.v[j], 1e-8) << "stage " << j + 1;
    for (Int i = 0; i < NC; ++i) EXPECT_NEAR(c.x[j * NC + i], p.x[j][i], 1e-6) << j + 1 << "/" << i + 1;
  }
  // The gas leaves lean, the oil rich: component balances close over the column.
  for (Int i = 0; i < NC; ++i)
    EXPECT_NEAR(c.wv[0] * c.y[i] + c.lt[N - 1] * c.x[(N - 1) * NC + i], c.ftot[i], 1e-10) << i + 1;
  // The duties of stages without an equation: none here, so HBALQ leaves every Q alone.
  std::vector<Real> q = c.q;
  RVec z(c.zero.data(), N);
  IVec iz(c.ids.data(), NC);
  Int a3 = 0;
  HBALQ(N, NC, a3, iz, z, RMat(c.feed.data(), NC, 2), IVec(c.nofeed.data(), N), z, RVec(c.hf.data(), N),
        RVec(q.data(), N), RVec(c.wl.data(), N), RVec(c.wv.data(), N), IVec(c.fl.data(), N), IVec(c.fv.data(), N), z,
        z, z, RVec(c.tstar.data(), N), RVec(c.cl.data(), N), RVec(c.dl.data(), N), RVec(c.cv.data(), N),
        RVec(c.dv.data(), N), RVec(c.u.data(), NC), RMat(c.x.data(), NC, N), RMat(c.y.data(), NC, N),
        RVec(c.t.data(), N), RVec(c.lt.data(), N), RVec(c.vt.data(), N), RVec(c.work.data(), 2 * NC), z,
        IVec(c.eqn.data(), N), RVec(c.xr.data(), NC));
  EXPECT_EQ(q, c.q);
}

// With the top stage's balance no equation, HBALQ gives the duty that closes it: zero at the
// solution of the closed column.
TEST_F(SumRatesInsideLoop, DutyOfAStageWithoutItsEquationClosesItsBalance) {
  Absorber c;
  for (Int j = 0; j < N; ++j) c.s[j] = kb(kToil + 6.0 * j) * 1.0;
  ASSERT_GT(c.solve(), 0);
  std::vector<Real> q(N, 99.0);
  std::vector<Int> eqn(N, 1);
  eqn[0] = 0;
  RVec z(c.zero.data(), N);
  IVec iz(c.ids.data(), NC);
  Int a3 = 0;
  HBALQ(N, NC, a3, iz, z, RMat(c.feed.data(), NC, 2), IVec(c.nofeed.data(), N), z, RVec(c.hf.data(), N),
        RVec(q.data(), N), RVec(c.wl.data(), N), RVec(c.wv.data(), N), IVec(c.fl.data(), N), IVec(c.fv.data(), N), z,
        z, z, RVec(c.tstar.data(), N), RVec(c.cl.data(), N), RVec(c.dl.data(), N), RVec(c.cv.data(), N),
        RVec(c.dv.data(), N), RVec(c.u.data(), NC), RMat(c.x.data(), NC, N), RMat(c.y.data(), NC, N),
        RVec(c.t.data(), N), RVec(c.lt.data(), N), RVec(c.vt.data(), N), RVec(c.work.data(), 2 * NC), z,
        IVec(eqn.data(), N), RVec(c.xr.data(), NC));
  EXPECT_NEAR(q[0], 0.0, 1e-6 * std::abs(c.hf[0]));
  for (Int j = 1; j < N; ++j) EXPECT_EQ(q[j], 99.0);
}

// The Jacobian's perturbed evaluations carry the base point's ideal-gas enthalpies along their
// heat capacities: with the databank's enthalpies (a real mixture, not the linear test source)
// each stage's enthalpies at the perturbed temperatures differ from the integrals by no more
// than the heat capacity's curvature term, (1/2) |dcp/dT| dT^2 (dcp/dT from the mixture's own heat
// capacities), and every column of the Jacobian agrees with the one the integrals give.
TEST_F(SumRatesInsideLoop, JacobianColumnsByHeatCapacitiesMatchTheIntegrals) {
  insideout::set_ideal_gas_source(nullptr);
  props::Mixture m;
  std::string err;
  ASSERT_EQ(props::load({"PROPANE", "N-BUTANE", "N-DECANE"}, "IDEAL", m, err), props::kOk) << err;
  props::set_current(m);
  reset_embalq();
  Absorber c;
  for (Int j = 0; j < N; ++j) c.s[j] = kb(kToil + 6.0 * j);
  for (Int j = 0; j < N; ++j) c.xi[j] = std::log(c.s[j]);
  c.evaluate();
  const std::vector<Real> x0 = c.xi, r0 = c.res, t0 = c.t;
  const Real h = 1e-3;
  for (Int k = 0; k < N; ++k) {
    c.xi = x0;
    c.xi[k] += h;
    embalq_jacobian(true);
    c.evaluate();
    embalq_jacobian(false);
    const std::vector<Real> by_slopes = c.res, h_slopes = c.h0, t1 = c.t;
    c.evaluate();  // the integrals at the same point
    Real moved = 0;
    for (Int j = 0; j < N; ++j) {
      EXPECT_EQ(c.t[j], t1[j]);
      const Real dt = t1[j] - t0[j];
      moved = std::max(moved, std::abs(dt));
      for (Int i = 0; i < NC; ++i) {
        const Real curv = std::abs(m.cp_ig(int(i), t0[j] + 1.0) - m.cp_ig(int(i), t0[j] - 1.0)) / 2.0;
        EXPECT_LE(std::abs(h_slopes[size_t(j * NC + i)] - c.h0[size_t(j * NC + i)]), 0.6 * curv * dt * dt + 1e-6)
            << "stage " << j + 1 << " component " << i + 1;
      }
    }
    EXPECT_GT(moved, 0.0) << k;  // the perturbation moved the temperatures it is to carry
    Real norm = 0;
    for (Int j = 0; j < N; ++j) norm = std::max(norm, std::abs(c.res[j] - r0[j]) / h);
    // A forward difference of step h is itself good to about h of its column's size: the carried
    // enthalpies must stay well inside that.
    for (Int j = 0; j < N; ++j)
      EXPECT_NEAR((by_slopes[j] - r0[j]) / h, (c.res[j] - r0[j]) / h, 0.1 * h * norm)
          << "row " << j + 1 << " column " << k + 1;
    // Back at the base point for the next column.
    c.xi = x0;
    c.evaluate();
  }
  props::clear_current();
}

// The energy balance takes the stage temperatures the component balance has just solved where
// the base K-value, its model's two words, the reference temperature and the temperature in
// place are the ones that answer came from; with any one of them moved after the component
// balance, the stage is solved again from the words in place: the temperatures and residuals are
// those of an energy balance that keeps nothing, to the bit.
TEST_F(SumRatesInsideLoop, EnergyBalanceSolvesAgainAStageWhoseWordsMoved) {
  Absorber c;
  for (Int j = 0; j < N; ++j) c.s[j] = kb(kToil + 6.0 * j);
  for (Int j = 0; j < N; ++j) c.xi[j] = std::log(c.s[j]);
  enum Word { None, Kb, A, B, Tstar, T };
  for (Word moved : {None, Kb, A, B, Tstar, T}) {
    SCOPED_TRACE(int(moved));
    constexpr Int j = 2;
    const auto move = [&](Absorber& a) {
      if (moved == Kb) a.kbv[j] *= 1.01;
      if (moved == A) a.a[j] += 0.01;
      if (moved == B) a.b[j] *= 1.01;
      if (moved == Tstar) a.tstar[j] += 1.0;
      if (moved == T) a.t[j] = 999.0;
    };
    c.balance();
    Absorber fresh = c;
    move(c);
    c.energy();
    move(fresh);
    insideout::kept_base_k().clear();
    fresh.energy();
    EXPECT_EQ(c.t, fresh.t);
    EXPECT_EQ(c.res, fresh.res);
    const Real want = insideout::base_k_temperature(std::log(c.kbv[j]), c.a[j], c.b[j], c.tstar[j]);
    EXPECT_EQ(c.t[j], want);
  }
}

// A component whose stripping factors straddle 1 (absorbed above its feed, stripped below it) leaves
// at neither end readily: on forty stages at factors 1/2 and 2 its flows peak some 10^5 times its
// feed, far past a thousand times the column's feed. The component balance solves it whole: both
// components leave in full, every stage balance closes, and the feed stage holds the peak.
TEST_F(SumRatesInsideLoop, ComponentShutInByItsFactorsStillLeavesWhole) {
  constexpr Int n = 40, nc = 2, fed = 20;
  const Real fi[nc] = {1.0, 0.5};
  KDXR_KDXRC5.r(kdxrc5::FTOT) = fi[0] + fi[1];
  std::vector<Real> feed(fi, fi + nc), ftot(feed), alpha(nc * n, 1.0), rl(n, 1.0), rv(rl), s(n), kbv(n);
  for (Int j = 0; j < n; ++j) {
    s[size_t(j)] = j < fed ? 0.5 : 2.0;
    alpha[size_t(j * nc + 1)] = 1.1;
  }
  std::vector<Real> l(nc * n), v(l), x(l), y(l), lt(n), vt(n), wl(n), wv(n), xr(nc), s0(n), zero(nc * n + n, 0.0);
  std::vector<Real> tstar(n, kTs), t(tstar), a(n, kA), b(n, kB);
  std::vector<Int> nofeed(n, -1), flags(n, 0), ids{1, 2};
  nofeed[size_t(fed - 1)] = 0;
  RVec z(zero.data(), n);
  const Int a3 = nc * n, a4 = 1, no = 0;
  ASSERT_EQ(CMBALQ(n, nc, a3, a4, IVec(ids.data(), nc), RMat(feed.data(), nc, 1), IVec(nofeed.data(), n),
                   RMat(alpha.data(), nc, n), IVec(flags.data(), n), IVec(flags.data(), n), RVec(rl.data(), n),
                   RVec(rv.data(), n), RVec(s.data(), n), RVec(kbv.data(), n), RMat(l.data(), nc, n),
                   RMat(v.data(), nc, n), RMat(x.data(), nc, n), RMat(y.data(), nc, n), z, z, RVec(lt.data(), n),
                   RVec(vt.data(), n), RVec(wl.data(), n), RVec(wv.data(), n), RVec(ftot.data(), nc),
                   RVec(tstar.data(), n), z, RVec(t.data(), n), RVec(xr.data(), nc), no, RVec(a.data(), n),
                   RVec(b.data(), n), RVec(s0.data(), n), z, IVec(flags.data(), n), IVec(flags.data(), n), z, z),
            0);
  const auto at = [&](const std::vector<Real>& m, Int i, Int j) { return m[size_t((j - 1) * nc + i - 1)]; };
  for (Int i = 1; i <= nc; ++i) {
    Real peak = 0.0;
    Int where = 0;
    for (Int j = 1; j <= n; ++j) {
      Real r = -at(l, i, j) - at(v, i, j) + (j == fed ? fi[i - 1] : 0.0);
      if (j > 1) r += at(l, i, j - 1);
      if (j < n) r += at(v, i, j + 1);
      EXPECT_NEAR(r / (at(l, i, j) + at(v, i, j)), 0.0, 1e-12) << "component " << i << ", stage " << j;
      if (at(l, i, j) > peak) peak = at(l, i, j), where = j;
    }
    EXPECT_GT(peak, 1e4 * KDXR_KDXRC5.r(kdxrc5::FTOT)) << "component " << i;
    EXPECT_NEAR(where, fed, 1) << "component " << i;
    EXPECT_NEAR((at(v, i, 1) + at(l, i, n)) / fi[i - 1], 1.0, 1e-9) << "component " << i;
  }
}

}  // namespace
}  // namespace kdx
