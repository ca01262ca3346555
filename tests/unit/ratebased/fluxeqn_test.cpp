// The Maxwell-Stefan flux relations of a film: fluxes against diffusion in a Stefan tube (a
// binary through a stagnant gas, and the ternary of Taylor and Krishna's worked example), the
// row layout and energy relation, the guards, and the dual-number derivative of every row
// against central differences; the interpolation derivatives; the film pair average.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/dual.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/rt/rt.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/fluxeqn.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

class FluxRelations : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    test::reset_records();
    VT_VTGPAR.r(kdx::vtgpar::LAMBDA) = 1.0;        // transfer factor G
    VT_VTGPAR.r(kdx::vtgpar::RATIO_FLOOR) = 0.01;  // ratio floor of the logarithmic profile
    DU_RDREA4.r(3) = 10.0;   // flow scale
  }
};

// Every argument of one VT_FLUXEQN call, held by value so a test changes what it needs.
struct FeCall {
  Int kstg = 7, krgn = 0, vapliq = 1, kpmode = 1, kref = 3, ncomp = 3, ntran = 3, lideal = -1, lhfcor = 0,
      lelec = 0, llogm = 0;
  Real deta = 1.0, wpos = 0.5, pres = 1.0e5, tfb1 = 300.0, tfb2 = 300.0, tre1 = 300.0, tre2 = 300.0, eflux = 0.0;
  std::vector<Int> idfull{1, 2, 3}, kphas{0, 0, 0}, idtran{1, 2, 3}, itran{1, 2, 3};
  std::vector<Real> xfb1, xfb2, xre1, xre2, flux;
  std::vector<Real> pref1, pref2, preft, hrefs, hrefn;
  std::vector<Real> prb1, dprb1, prb2, dprb2, dbin, ddbin, dhconv, dhcpfx, zchrg;
  Real hconv = 0.0, hcpflx = 0.0, epot = 0.0, xfloor = 0.0, prek = 1.0, akexp = 1.0, preh = 0.0, ahexk = 1.0,
       ahexd = 0.0, escal = 1.0, area = 1.0, akavg = -1.0, adavg = -1.0;
  std::vector<Real> akd, phi;

  // Sizes every array for NCOMP and NTRAN; the reference states and derivatives to zero.
  void size() {
    const auto n = size_t(ncomp), m = size_t(ntran);
    for (auto* v : {&xfb1, &xfb2, &xre1, &xre2}) v->resize(m);
    flux.resize(n);
    for (auto* v : {&pref1, &pref2, &preft, &hrefs}) v->assign(n + 2, 0.0);
    hrefn.assign(n, 0.0);
    prb1.resize(n), prb2.resize(n), dprb1.assign(n * (n + 2), 0.0), dprb2.assign(n * (n + 2), 0.0);
    dbin.resize(n * n), ddbin.assign(n * n * (n + 2), 0.0), dhconv.assign(2 * n + 2, 0.0);
    dhcpfx.assign(2 * n + 2, 0.0), zchrg.resize(n);
  }
  void set_d(Int i, Int j, Real d) {
    dbin[size_t((j - 1) * ncomp + i - 1)] = d;
    dbin[size_t((i - 1) * ncomp + j - 1)] = d;
  }
  // The rows of one call (NEQ starts at 2 so the first rows stay untouched).
  std::vector<Real> run(Int* rows = nullptr) {
    std::vector<Real> res(size_t(ncomp) + 2, -99.0), w(6 * size_t(ntran) + 1);
    akd.assign(size_t(ntran * ntran), -1.0), phi.assign(size_t(ntran * ntran) + 1, 0.0);
    Int neq = 2;
    VT_FLUXEQN(kstg, krgn, vapliq, kpmode, kref, deta, wpos, ncomp, idfull.data(), kphas.data(), ntran, idtran.data(),
               pres, tfb1, xfb1.data(), tfb2, xfb2.data(), tre1, xre1.data(), tre2, xre2.data(), flux.data(), eflux,
               pref1.data(), pref2.data(), preft.data(), hrefs.data(), hrefn.data(), lideal, prb1.data(), dprb1.data(),
               prb2.data(), dprb2.data(), dbin.data(), ddbin.data(), lhfcor, hconv, dhconv.data(), hcpflx,
               dhcpfx.data(), lelec, epot, zchrg.data(), xfloor, prek, akexp, preh, ahexk, ahexd, escal, area, neq,
               res.data(), w.data(), w.data() + ntran, w.data() + 2 * ntran, w.data() + 3 * ntran,
               w.data() + 4 * ntran, w.data() + 5 * ntran, akd.data(), phi.data(), akavg, adavg, itran.data(), llogm);
    EXPECT_EQ(res[0], -99.0);
    EXPECT_EQ(res[1], -99.0);
    if (rows != nullptr) *rows = neq - 2;
    return std::vector<Real>(res.begin() + 2, res.begin() + neq);
  }
};

// Newton on the fluxes of the listed unknown components (the others held), driving the given
// rows to zero; the Jacobian by differences in the test itself.
void fe_solve(FeCall& c, const std::vector<Int>& unknown, const std::vector<Int>& rows) {
  const size_t n = unknown.size();
  for (int it = 0; it < 40; ++it) {
    const std::vector<Real> f = c.run();
    std::vector<Real> jac(n * n), rhs(n);
    for (size_t a = 0; a < n; ++a) rhs[a] = -f[size_t(rows[a] - 1)];
    for (size_t b = 0; b < n; ++b) {
      Real& v = c.flux[size_t(unknown[b] - 1)];
      const Real h = 1e-7 * std::max(1e-6, std::fabs(v)), v0 = v;
      v = v0 + h;
      const std::vector<Real> fp = c.run();
      v = v0 - h;
      const std::vector<Real> fm = c.run();
      v = v0;
      for (size_t a = 0; a < n; ++a) jac[a + b * n] = (fp[size_t(rows[a] - 1)] - fm[size_t(rows[a] - 1)]) / (2 * h);
    }
    // Gaussian elimination, n at most 3.
    for (size_t k = 0; k < n; ++k)
      for (size_t i = k + 1; i < n; ++i) {
        const Real m = jac[i + k * n] / jac[k + k * n];
        for (size_t j = k; j < n; ++j) jac[i + j * n] -= m * jac[k + j * n];
        rhs[i] -= m * rhs[k];
      }
    for (size_t k = n; k-- > 0;) {
      for (size_t j = k + 1; j < n; ++j) rhs[k] -= jac[k + j * n] * rhs[j];
      rhs[k] /= jac[k + k * n];
    }
    Real step = 0.0;
    for (size_t b = 0; b < n; ++b) c.flux[size_t(unknown[b] - 1)] += rhs[b], step += std::fabs(rhs[b]);
    if (step < 1e-16) break;
  }
}

// A Stefan tube as a vapour film: the first film end is the top of the tube, the second the
// liquid surface; fluxes are positive from the surface upwards, K_ik = c D_ik / L.
FeCall fe_stefan(const std::vector<Real>& surface, const std::vector<Real>& top, Real ctot, Real len) {
  FeCall c;
  c.ncomp = c.ntran = Int(surface.size());
  c.idfull.resize(surface.size()), c.kphas.assign(surface.size(), 0);
  for (Int i = 1; i <= c.ncomp; ++i) c.idfull[size_t(i - 1)] = i;
  c.idtran = c.itran = c.idfull;
  c.kref = c.ncomp;  // the stagnant gas carries the energy relation
  c.size();
  c.xfb1 = c.xre1 = top, c.xfb2 = c.xre2 = surface;
  c.flux.assign(surface.size(), 0.0);
  c.prek = ctot / len;
  return c;
}

TEST_F(FluxRelations, BinaryThroughAStagnantGasMatchesTheStefanLaw) {
  // A evaporating through stagnant B: N_A = (c D / L) ln((1 - x_top) / (1 - x_surface)), exact.
  const Real ctot = 40.0, len = 0.1, d = 1.0e-5, xs = 0.6;
  const Real exact = ctot * d / len * std::log(1.0 / (1.0 - xs));
  FeCall c = fe_stefan({xs, 1.0 - xs}, {0.0, 1.0}, ctot, len);
  c.set_d(1, 2, d);
  c.lhfcor = -1;
  // With the mean composition taken at a film end the film-theory correction is exact: the
  // correction function at theta is that of the exponential profile at that position.
  for (Real wpos : {0.0, 1.0}) {
    c.wpos = wpos;
    fe_solve(c, {1}, {1});
    EXPECT_NEAR(c.flux[0], exact, 1e-9 * exact) << wpos;
  }
  // Inside the film the linear mean departs from the profile; the logarithmic mean stays close.
  c.wpos = 0.5, c.llogm = -1;
  fe_solve(c, {1}, {1});
  EXPECT_NEAR(c.flux[0], exact, 0.05 * exact);
  // Without the correction the driving force is linear in the fluxes and at a flux this high it
  // misses by far.
  c.wpos = 1.0, c.llogm = 0, c.lhfcor = 0;
  fe_solve(c, {1}, {1});
  EXPECT_GT(std::fabs(c.flux[0] - exact), 0.2 * exact);
}

TEST_F(FluxRelations, TernaryStefanTubeOfTaylorAndKrishna) {
  // Acetone (1), methanol (2) evaporating through air (3) at 328.5 K and 99.4 kPa, tube 0.238 m
  // (Taylor and Krishna, Multicomponent Mass Transfer, 1993, Example 2.2.1, after Carty and
  // Schrodt): printed fluxes N1 = 1.783e-3, N2 = 3.127e-3 mol/(m2 s), N3 = 0.
  const Real ctot = 99.4e3 / (8.314 * 328.5), len = 0.238;
  FeCall c = fe_stefan({0.319, 0.528, 0.153}, {0.0, 0.0, 1.0}, ctot, len);
  c.set_d(1, 2, 8.48e-6), c.set_d(1, 3, 13.72e-6), c.set_d(2, 3, 19.91e-6);
  c.lhfcor = -1;
  // The correction matrix is formed from the diagonal of the rate-factor matrix by divided
  // differences, a first-order form of the matrix function: at a film end it leaves the fluxes
  // about 4 % low for this strongly coupled mixture, their ratio within 0.2 %.
  for (Real wpos : {0.0, 1.0}) {
    c.wpos = wpos;
    c.flux = {1e-3, 2e-3, 0.0};
    fe_solve(c, {1, 2}, {1, 2});
    EXPECT_NEAR(c.flux[0], 1.783e-3, 0.05 * 1.783e-3) << wpos;
    EXPECT_NEAR(c.flux[1], 3.127e-3, 0.05 * 3.127e-3) << wpos;
    EXPECT_NEAR(c.flux[1] / c.flux[0], 3.127 / 1.783, 0.005 * 3.127 / 1.783) << wpos;
  }
  // The pair coefficients: D above the diagonal, K = c D / L below it.
  EXPECT_DOUBLE_EQ(c.akd[3], 8.48e-6);
  EXPECT_NEAR(c.akd[1], ctot * 8.48e-6 / len, 1e-15);
  EXPECT_EQ(c.akd[0], 0.0);
}

// A liquid film of four components, the third vapour-only, for the layout and guards.
constexpr Real kFeN[4] = {2.0e-5, -1.0e-5, 3.0e-5, 0.5e-5};
FeCall fe_liquid() {
  FeCall c;
  c.vapliq = 2, c.ncomp = 4, c.ntran = 3;
  c.idfull = {1, 2, 3, 4}, c.kphas = {0, -1, 1, 0}, c.idtran = {1, 2, 4}, c.itran = {1, 2, 4};
  c.kref = 4;
  c.size();
  c.xfb1 = c.xre1 = {0.30, 0.50, 0.20};
  c.xfb2 = c.xre2 = {0.20, 0.55, 0.25};
  c.flux = {kFeN[0], kFeN[1], kFeN[2], kFeN[3]};
  c.set_d(1, 2, 2.0e-9), c.set_d(1, 4, 1.0e-9), c.set_d(2, 4, 3.0e-9);
  c.prek = 1.0e5, c.preh = 1.0e3, c.ahexk = 1.0, c.ahexd = -0.5, c.escal = 100.0, c.area = 2.0;
  c.tre1 = 320.0, c.tre2 = 310.0, c.tfb1 = 320.0, c.tfb2 = 310.0;
  c.hconv = 50.0, c.eflux = 20.0;
  return c;
}

TEST_F(FluxRelations, RowsOfAWholeFilmAndOfItsRegions) {
  FeCall c = fe_liquid();
  Int rows = 0;
  std::vector<Real> r = c.run(&rows);
  ASSERT_EQ(rows, 4);
  // The vapour-only component has its flux over the flow scale, whatever its value.
  EXPECT_DOUBLE_EQ(r[2], kFeN[2] / 10.0);
  // Energy relation: h = PREH Kbar / sqrt(Dbar) from the weighted means (offset 1e-4 written back).
  EXPECT_EQ(c.xfloor, 1.0e-4);
  const Real x[3] = {0.25, 0.525, 0.225}, d[3] = {2.0e-9, 1.0e-9, 3.0e-9};
  const Real u[3] = {(x[0] + 1e-4) * (x[1] + 1e-4), (x[0] + 1e-4) * (x[2] + 1e-4), (x[1] + 1e-4) * (x[2] + 1e-4)};
  Real sw = 0, sd = 0;
  for (int k = 0; k < 3; ++k) sw += u[k], sd += u[k] * d[k];
  const Real dbar = sd / sw, kbar = 1.0e5 * dbar, h = 1.0e3 * kbar / std::sqrt(dbar);
  EXPECT_NEAR(c.akavg, kbar, 1e-12 * kbar);
  EXPECT_NEAR(c.adavg, dbar, 1e-12 * dbar);
  // Liquid film: s = -1; e = HConv - EFLUX - s A G h (T1 - T2).
  EXPECT_NEAR(r[3], (50.0 - 20.0 + 2.0 * h * 10.0) / 100.0, 1e-12);
  // Component 1: s A d_1 - sum_k (xbar_1 N_k - xbar_k N_1) / K_1k.
  const Real k12 = 1.0e5 * 2.0e-9, k14 = 1.0e5 * 1.0e-9;
  const Real f1 = (x[0] * kFeN[1] - x[1] * kFeN[0]) / k12 + (x[0] * kFeN[3] - x[2] * kFeN[0]) / k14;
  EXPECT_NEAR(r[0], -2.0 * 0.10 - f1, 1e-9 * std::fabs(f1));
  // A later region writes the crossing components only and leaves the means alone.
  c.krgn = 2, c.akavg = c.adavg = -1.0;
  c.run(&rows);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(c.akavg, -1.0);
  c.krgn = 1;
  c.run(&rows);
  EXPECT_EQ(rows, 4);
  EXPECT_NEAR(c.akavg, kbar, 1e-12 * kbar);
}

TEST_F(FluxRelations, CoefficientLawsFloorsAndTheMigrationTerm) {
  FeCall c = fe_liquid();
  // Exponents 0, 0.5 (within the floor), 1 and a general one give PREK D^n.
  for (Real n : {0.0, 0.5 + 1e-17, 1.0, 0.7}) {
    c.akexp = n;
    c.run();
    EXPECT_NEAR(c.akd[1], 1.0e5 * std::pow(2.0e-9, n), 1e-9 * 1.0e5 * std::pow(2.0e-9, n)) << n;
  }
  c.akexp = 1.0;
  // A diffusivity of zero enters as 1e-20.
  c.set_d(1, 2, 0.0);
  c.run();
  EXPECT_EQ(c.akd[3], 1.0e-20);
  c.set_d(1, 2, 2.0e-9);
  // Migration acts in the liquid film only: x_avg z EPOT enters the driving force.
  const std::vector<Real> base = c.run();
  c.lelec = -1, c.epot = 0.3, c.zchrg = {1.0, -1.0, 2.0, 0.0};
  const std::vector<Real> mig = c.run();
  EXPECT_NEAR(mig[0] - base[0], -2.0 * 0.25 * 0.3 * 1.0, 1e-12);
  EXPECT_NEAR(mig[1] - base[1], -2.0 * 0.525 * 0.3 * -1.0, 1e-12);
  c.vapliq = 1, c.kphas = {0, 1, -1, 0};
  const std::vector<Real> vb = c.run();
  c.lelec = 0;
  const std::vector<Real> va = c.run();
  EXPECT_EQ(va, vb);
}

TEST_F(FluxRelations, FirstOrderUpdatesVanishAtTheReferenceState) {
  FeCall c = fe_liquid();
  c.lideal = 0, c.lhfcor = -1, c.hcpflx = 5.0;
  c.prb1 = {0.1, -0.2, 0.0, 0.3}, c.prb2 = {0.05, -0.1, 0.0, 0.2};
  for (size_t k = 0; k < c.dprb1.size(); ++k) c.dprb1[k] = 0.01 * Real(k + 1), c.dprb2[k] = -0.02 * Real(k);
  for (size_t k = 0; k < c.ddbin.size(); ++k) c.ddbin[k] = 1e-11 * Real(k % 7);
  for (size_t k = 0; k < c.dhconv.size(); ++k) c.dhconv[k] = Real(k), c.dhcpfx[k] = 0.5 * Real(k);
  const std::vector<Real> plain = c.run();
  // Reference states equal to the current ones: every update is zero.
  const auto full = [&](const std::vector<Real>& xl, Real t) {
    std::vector<Real> v(6, 0.0);
    for (size_t i = 0; i < 3; ++i) v[size_t(c.itran[i] - 1)] = xl[i];
    v[4] = t, v[5] = c.pres;
    return v;
  };
  c.pref1 = full(c.xfb1, 0.0), c.pref2 = full(c.xfb2, c.tfb2);
  c.preft = full(c.xfb1, 0.5 * (c.tfb1 + c.tfb2));
  c.hrefs = full({0.25, 0.525, 0.225}, 315.0), c.hrefn = c.flux;
  c.kpmode = 3;
  const std::vector<Real> upd = c.run();
  ASSERT_EQ(plain.size(), upd.size());
  for (size_t k = 0; k < plain.size(); ++k) EXPECT_NEAR(upd[k], plain[k], 1e-12 * (1 + std::fabs(plain[k]))) << k;
}

TEST_F(FluxRelations, CasesTheRelationsCannotCarryStayHonest) {
  // One crossing component: no pair, no mean, no conduction; the rows stay finite.
  FeCall c = fe_liquid();
  c.kphas = {1, 1, 1, 0}, c.ntran = 1, c.idtran = {4}, c.itran = {4};
  c.xfb1 = c.xre1 = {1.0}, c.xfb2 = c.xre2 = {1.0};
  std::vector<Real> r = c.run();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NEAR(r[3], (50.0 - 20.0) / 100.0, 1e-12);
  EXPECT_EQ(c.akavg, 0.0);
  // A reference component that does not cross the film would leave it without its energy
  // relation: the rows are not numbers.
  c = fe_liquid();
  c.kref = 3;
  r = c.run();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(std::isnan(r[0]) && std::isnan(r[1]) && std::isnan(r[3]));
}

// The template on the dual number against central differences of the residual rows, over every
// state, flux and transfer unknown, for a table of film configurations.
struct FeConfig {
  const char* name;
  Int vapliq, krgn, kpmode, lhfcor, llogm, lideal, lelec;
  Real wpos;
};

class FluxDerivatives : public FluxRelations, public ::testing::WithParamInterface<FeConfig> {};

TEST_P(FluxDerivatives, EveryRowAgainstCentralDifferences) {
  const FeConfig& cf = GetParam();
  FeCall c = fe_liquid();
  c.vapliq = cf.vapliq, c.krgn = cf.krgn, c.kpmode = cf.kpmode, c.lhfcor = cf.lhfcor, c.llogm = cf.llogm;
  c.lideal = cf.lideal, c.lelec = cf.lelec, c.wpos = cf.wpos;
  c.epot = 0.2, c.zchrg = {1.0, -1.0, 0.0, 2.0}, c.hcpflx = 40.0;
  c.xre1 = {0.28, 0.51, 0.21}, c.xre2 = {0.22, 0.54, 0.24}, c.tre1 = 318.0, c.tre2 = 312.0;
  c.flux = {2.0e-3, -1.0e-3, 3.0e-3, 0.5e-3};
  c.prb1 = {0.1, -0.2, 0.0, 0.3}, c.prb2 = {0.05, -0.1, 0.0, 0.2};
  for (size_t k = 0; k < c.dprb1.size(); ++k) c.dprb1[k] = 0.01 * Real(k + 1), c.dprb2[k] = -0.02 * Real(k);
  for (size_t k = 0; k < c.ddbin.size(); ++k) c.ddbin[k] = 1e-14 * Real(k % 5);  // a few per cent of D
  for (size_t k = 0; k < c.dhconv.size(); ++k) c.dhconv[k] = 0.3 * Real(k), c.dhcpfx[k] = 0.1 * Real(k);
  c.pref1.assign(6, 0.3), c.pref2.assign(6, 0.2), c.preft.assign(6, 300.0), c.hrefs.assign(6, 0.25);
  c.hrefn.assign(4, 1.0e-3);
  c.pref1[5] = c.pref2[5] = c.preft[5] = c.hrefs[5] = 0.99e5;
  c.hrefs[4] = c.pref1[4] = c.pref2[4] = 305.0;
  c.preh = 1.0;

  // The active inputs: x of the four ends, the four temperatures, the fluxes, EFLUX, P, AREA,
  // PREK, PREH, EPOT.
  std::vector<Real*> act;
  for (auto* v : {&c.xfb1, &c.xfb2, &c.xre1, &c.xre2})
    for (Real& e : *v) act.push_back(&e);
  for (Real* e : {&c.tfb1, &c.tfb2, &c.tre1, &c.tre2}) act.push_back(e);
  for (Real& e : c.flux) act.push_back(&e);
  for (Real* e : {&c.eflux, &c.pres, &c.area, &c.prek, &c.preh, &c.epot}) act.push_back(e);
  const Int nd = Int(act.size());
  ASSERT_LE(nd, ad::kMaxDirs);

  std::vector<ad::Dual> rows;
  {
    ad::DualScope scope(nd);
    std::vector<ad::Dual> s(act.size());
    for (size_t k = 0; k < act.size(); ++k) s[k] = ad::Dual(*act[k]), s[k].d[k] = 1.0;
    size_t at = 0;
    const auto take = [&](size_t n) { return Vec1<const ad::Dual>(s.data() + (at += n) - n, Int(n)); };
    film::FluxArgs<ad::Dual> a;
    a.krgn = c.krgn, a.vapliq = c.vapliq, a.kpmode = c.kpmode, a.kref = c.kref, a.deta = 0.5, a.wpos = c.wpos;
    c.deta = 0.5;
    a.ncomp = c.ncomp, a.ntran = c.ntran;
    a.idfull = Vec1<const Int>(c.idfull.data(), 4), a.kphas = Vec1<const Int>(c.kphas.data(), 4);
    a.idtran = Vec1<const Int>(c.idtran.data(), 3), a.itran = Vec1<const Int>(c.itran.data(), 3);
    a.xfb1 = take(3), a.xfb2 = take(3), a.xre1 = take(3), a.xre2 = take(3);
    a.tfb1 = s[at], a.tfb2 = s[at + 1], a.tre1 = s[at + 2], a.tre2 = s[at + 3], at += 4;
    a.flux = take(4);
    a.eflux = s[at], a.pres = s[at + 1], a.area = s[at + 2], a.prek = s[at + 3], a.preh = s[at + 4];
    a.epot = s[at + 5];
    a.pref1 = c.pref1.data(), a.pref2 = c.pref2.data(), a.preft = c.preft.data(), a.hrefs = c.hrefs.data();
    a.hrefn = c.hrefn.data(), a.lideal = on(c.lideal), a.prb1 = c.prb1.data(), a.dprb1 = c.dprb1.data();
    a.prb2 = c.prb2.data(), a.dprb2 = c.dprb2.data(), a.dbin = c.dbin.data(), a.ddbin = c.ddbin.data();
    a.lhfcor = on(c.lhfcor), a.hconv = c.hconv, a.dhconv = c.dhconv.data(), a.hcpflx = c.hcpflx;
    a.dhcpfx = c.dhcpfx.data(), a.lelec = on(c.lelec), a.zchrg = c.zchrg.data(), a.akexp = 0.7;
    c.akexp = 0.7;
    a.ahexk = c.ahexk, a.ahexd = c.ahexd, a.escal = c.escal, a.llogm = on(c.llogm);
    a.g = 1.0, a.eps = 1.0e-15, a.flow_scale = 10.0;
    film::FluxWork<ad::Dual> w;
    rows.resize(5);
    Int neq = 0;
    film::flux_rows<ad::Dual>(a, 0.0, w, Vec1<ad::Dual>(rows.data(), 5), neq);
    rows.resize(size_t(neq));
  }
  const std::vector<Real> base = c.run();
  ASSERT_EQ(base.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) EXPECT_NEAR(rows[r].v, base[r], 1e-12 * (1 + std::fabs(base[r])));
  for (size_t k = 0; k < act.size(); ++k) {
    // Fourth-order central differences: the rows are steep in the fluxes near a strong correction.
    const Real v0 = *act[k], h = 1e-4 * std::max(std::fabs(v0), 1e-3);
    const auto at = [&](Real v) {
      c.xfloor = 0.0;
      *act[k] = v;
      std::vector<Real> f = c.run();
      *act[k] = v0;
      return f;
    };
    const std::vector<Real> fp = at(v0 + h), fm = at(v0 - h), fp2 = at(v0 + 2 * h), fm2 = at(v0 - 2 * h);
    for (size_t r = 0; r < rows.size(); ++r) {
      const Real fd = (8.0 * (fp[r] - fm[r]) - (fp2[r] - fm2[r])) / (12.0 * h), an = rows[r].d[k];
      EXPECT_NEAR(an, fd, 1e-5 * (std::fabs(fd) + std::fabs(an)) + 1e-7) << cf.name << " row " << r + 1 << " input " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Films, FluxDerivatives,
    ::testing::Values(FeConfig{"liquid_plain", 2, 0, 1, 0, 0, -1, 0, 0.5},
                      FeConfig{"liquid_corrected_log", 2, 0, 1, -1, -1, -1, 0, 0.4},
                      FeConfig{"liquid_nonideal_updates_elec", 2, 1, 3, -1, 0, 0, -1, 0.5},
                      FeConfig{"vapour_corrected_end", 1, 0, 3, -1, -1, 0, 0, 1.0},
                      FeConfig{"vapour_region2", 1, 2, 1, -1, 0, -1, 0, 0.3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FluxRelations, InterpolationDerivativesAgainstCentralDifferences) {
  struct Case {
    Int klog, llog;
    Real w, a, b;
  };
  // Linear, the logarithmic profile either side of mid-position and at it, the floored far end
  // (b below 0.01 a), signed ends of opposite sign (linear).
  for (const Case& k : {Case{1, 0, 0.3, 0.5, 0.2}, Case{1, -1, 0.3, 0.5, 0.2}, Case{1, -1, 0.5, 0.5, 0.2},
                        Case{1, -1, 0.8, 0.5, 0.2}, Case{1, -1, 0.3, 0.5, 0.001}, Case{0, -1, 0.3, 0.5, -0.2},
                        Case{0, -1, 0.6, -0.5, -0.2}}) {
    Int klog = k.klog, llog = k.llog;
    Real w = k.w, a = k.a, b = k.b, v = 0, da = 0, db = 0, vt = 0;
    VTLOG2(klog, llog, w, a, b, v, da, db);
    VTLOGT(klog, llog, w, a, b, vt);
    EXPECT_EQ(v, vt);
    const Real h = 1e-7;
    Real ap = a + h, am = a - h, bp = b + h, bm = b - h, vp = 0, vm = 0;
    VTLOGT(klog, llog, w, ap, b, vp), VTLOGT(klog, llog, w, am, b, vm);
    EXPECT_NEAR(da, (vp - vm) / (2 * h), 1e-6) << k.w << " " << k.b;
    VTLOGT(klog, llog, w, a, bp, vp), VTLOGT(klog, llog, w, a, bm, vm);
    EXPECT_NEAR(db, (vp - vm) / (2 * h), 1e-6) << k.w << " " << k.b;
  }
}

// The film pair average over three components on a list of the first and third of four, the
// diffusivities and the molar volume smooth functions of (x, T, P) so their derivatives are exact.
struct PaCall {
  Int mode = 3, lpdir = -1, n = 4, m = 3, code = 1;
  std::vector<Int> map{1, 2, 3, 4}, list{1, 2, 4};
  std::vector<Real> x{0.2, 0.5, 0.3};
  Real q = 2.0, r = 0.5, s = 3.0, eps = 1e-4;
  std::vector<Real> c{18.0, 44.0, 2.0, 32.0};
  std::vector<Real> th{0.2, 0.1, 0.3, 0.3, 350.0, 2.0e5};  // the directions' values (x by number, T, P)
  Real f = -1, dfds = 0, dfdq = 0, vol = 0;
  std::vector<Real> df, zero, d, dd, dvol;

  static Real dfun(Int i, Int j, const std::vector<Real>& t) {
    return 1e-9 * Real(i + j) * (1.0 + 0.5 * t[size_t(i - 1)] + 0.2 * t[size_t(j - 1)]) * std::pow(t[4] / 300.0, 1.75) *
           (1e5 / t[5]);
  }
  static Real vfun(const std::vector<Real>& t) { return 2e-5 * (1.0 + 0.1 * t[0] - 0.2 * t[3]) * t[4] / 300.0; }
  void fill() {
    const auto nn = size_t(n);
    d.assign(nn * nn, 0.0), dd.assign(nn * nn * (nn + 2), 0.0), dvol.assign(nn + 2, 0.0);
    vol = vfun(th);
    for (Int i = 1; i <= n; ++i)
      for (Int j = 1; j <= n; ++j) {
        if (i == j) continue;
        d[size_t((i - 1) + (j - 1) * n)] = dfun(i, j, th);
        for (size_t k = 0; k < nn + 2; ++k) {
          std::vector<Real> tp = th, tm = th;
          const Real h = 1e-6 * std::max(1.0, std::fabs(th[k]));
          tp[k] += h, tm[k] -= h;
          dd[size_t((i - 1) + (j - 1) * n) + k * nn * nn] = (dfun(i, j, tp) - dfun(i, j, tm)) / (2 * h);
        }
      }
    for (size_t k = 0; k < nn + 2; ++k) {
      std::vector<Real> tp = th, tm = th;
      const Real h = 1e-6 * std::max(1.0, std::fabs(th[k]));
      tp[k] += h, tm[k] -= h;
      dvol[k] = (vfun(tp) - vfun(tm)) / (2 * h);
    }
    for (Int a = 1; a <= m; ++a) x[size_t(a - 1)] = th[size_t(list[size_t(a - 1)] - 1)];
  }
  Real run() {
    fill();
    df.assign(size_t(n) + 2, -1.0), zero.assign(size_t(n) + 2, -1.0);
    std::vector<Real> w26(size_t(n) + 2), w27(size_t(n) + 2);
    Int dummy = 0;
    Real rdummy = 0;
    VTPAVG(mode, lpdir, n, map.data(), &dummy, m, list.data(), x.data(), &rdummy, q, r, s, eps, &rdummy, c.data(),
           code, f, df.data(), zero.data(), dfds, dfdq, d.data(), dd.data(), vol, dvol.data(), w26.data(), w27.data());
    return f;
  }
};

TEST_F(FluxRelations, PairAverageLimitsAndDerivatives) {
  PaCall p;
  // r = 1: the ratio is 1, F = s^2 / (q d) whatever the compositions.
  p.r = 1.0;
  EXPECT_NEAR(p.run(), 9.0 / (2.0 * p.vol), 1e-9 / p.vol);
  // r = 0: the weighted mean of the pair diffusivities.
  p.r = 0.0;
  const Real f0 = p.run();
  Real sw = 0, swd = 0;
  for (Int a = 1; a <= 3; ++a)
    for (Int b = a + 1; b <= 3; ++b) {
      const Real w = (p.x[size_t(a - 1)] + 1e-4) * (p.x[size_t(b - 1)] + 1e-4);
      sw += w, swd += w * p.d[size_t((p.list[size_t(a - 1)] - 1) + (p.list[size_t(b - 1)] - 1) * 4)];
    }
  EXPECT_NEAR(f0, swd / sw * 9.0 / (2.0 * p.vol), 1e-9 * f0);
  // The square root within the floor of 0.5 equals the power function just outside it.
  p.r = 0.5 + 1e-16;
  const Real fs = p.run();
  p.r = 0.5 + 1e-12;
  EXPECT_NEAR(fs, p.run(), 1e-9 * fs);
  // Code 2 with equal molecular weights: F = R s^2 M sum(x) / (q d^2).
  p.r = 1.0, p.code = 2, p.c.assign(4, 20.0);
  const Real fm = p.run(), sx = p.x[0] + p.x[1] + p.x[2];
  EXPECT_NEAR(fm, 9.0 * 20.0 * sx / (2.0 * p.vol * p.vol), 1e-9 * fm);
  // Mode 2 leaves F alone; mode 0 does nothing at all.
  p.mode = 2, p.f = -7.0;
  p.run();
  EXPECT_EQ(p.f, -7.0);
  p.mode = 0;
  p.run();
  EXPECT_EQ(p.df[0], -1.0);
  // Every derivative against central differences of F over (x, T, P), for each code and
  // exponent; F's own derivatives in s and q.
  for (Int code : {1, 2, 3})
    for (Real r : {0.0, 0.5, 0.8, 1.0}) {
      PaCall a;
      a.code = code, a.r = r;
      a.run();
      const std::vector<Real> df = a.df;
      for (size_t k = 0; k < 6; ++k) {
        PaCall b = a;
        b.mode = 1;
        const Real h = 1e-6 * std::max(1.0, std::fabs(a.th[k]));
        b.th[k] = a.th[k] + h;
        const Real fp = b.run();
        b.th[k] = a.th[k] - h;
        const Real fm = b.run();
        EXPECT_NEAR(df[k], (fp - fm) / (2 * h), 1e-6 * std::fabs(a.f) / std::max(1.0, std::fabs(a.th[k])))
            << code << " " << r << " " << k;
        EXPECT_EQ(a.zero[k], 0.0);
      }
      EXPECT_NEAR(a.dfds, 2.0 * a.f / a.s, 1e-12 * a.f);
      EXPECT_NEAR(a.dfdq, -a.f / a.q, 1e-12 * a.f);
    }
  // Without the pressure direction the last entry stays cleared.
  p = PaCall{};
  p.lpdir = 0;
  p.run();
  EXPECT_EQ(p.df[5], 0.0);
  EXPECT_NE(p.df[4], 0.0);
}

TEST_F(FluxRelations, PairAverageWithoutAPairIsNotANumber) {
  PaCall p;
  p.m = 1;
  EXPECT_TRUE(std::isnan(p.run()));
  EXPECT_TRUE(std::isnan(p.df[0]) && std::isnan(p.dfds));
  p = PaCall{};
  p.q = 0.0;
  EXPECT_TRUE(std::isnan(p.run()));
}

TEST_F(FluxRelations, TwinAlongSeededDirections) {
  // Three directions through every active input, with leading dimensions wider than the count;
  // each direction of the rows against fourth-order differences of the plain routine.
  FeCall c = fe_liquid();
  c.kpmode = 3, c.lhfcor = -1, c.lideal = 0, c.llogm = -1, c.lelec = -1, c.epot = 0.2, c.hcpflx = 40.0;
  c.zchrg = {1.0, -1.0, 0.0, 2.0}, c.preh = 1.0, c.wpos = 0.4;
  c.xre1 = {0.28, 0.51, 0.21}, c.xre2 = {0.22, 0.54, 0.24}, c.tre1 = 318.0, c.tre2 = 312.0;
  c.prb1 = {0.1, -0.2, 0.0, 0.3}, c.prb2 = {0.05, -0.1, 0.0, 0.2};
  for (size_t k = 0; k < c.dprb1.size(); ++k) c.dprb1[k] = 0.01 * Real(k + 1), c.dprb2[k] = -0.02 * Real(k);
  for (size_t k = 0; k < c.ddbin.size(); ++k) c.ddbin[k] = 1e-14 * Real(k % 5);
  for (size_t k = 0; k < c.dhconv.size(); ++k) c.dhconv[k] = 0.3 * Real(k), c.dhcpfx[k] = 0.1 * Real(k);
  c.pref1.assign(6, 0.3), c.pref2.assign(6, 0.2), c.preft.assign(6, 300.0), c.hrefs.assign(6, 0.25);
  c.pref1[5] = c.pref2[5] = c.preft[5] = c.hrefs[5] = 0.99e5, c.hrefn.assign(4, 1.0e-5);
  Int p = 3, ld = 5;
  // Derivative arrays: one column of ld per entry, directions 1..p filled.
  const auto seeds = [&](size_t len, Real scale, int salt) {
    std::vector<Real> g(len * size_t(ld), 0.0);
    for (size_t j = 0; j < len; ++j)
      for (Int k = 0; k < p; ++k) g[j * size_t(ld) + size_t(k)] = scale * std::sin(1.0 + Real(salt + 3 * int(j)) + 7.0 * Real(k));
    return g;
  };
  std::vector<Real> gxs1 = seeds(3, 0.01, 1), gxs2 = seeds(3, 0.01, 2), gxr1 = seeds(3, 0.01, 3),
                    gxr2 = seeds(3, 0.01, 4), gflux = seeds(4, 1e-5, 5), gp = seeds(1, 100.0, 6),
                    gt1 = seeds(1, 1.0, 7), gt2 = seeds(1, 1.0, 8), gt3 = seeds(1, 1.0, 9), gt4 = seeds(1, 1.0, 10),
                    gef = seeds(1, 1.0, 11), gep = seeds(1, 0.01, 12), gk = seeds(1, 1e3, 13), gh = seeds(1, 0.1, 14),
                    ga = seeds(1, 0.1, 15);
  const auto n = size_t(c.ntran);
  std::vector<Real> res(6, 0.0), gres(6 * size_t(ld), 0.0), w(6 * n), gw(6 * n * size_t(ld)), akd(n * n), phi(n * n),
      gphi(n * n * size_t(ld));
  Int neq = 0;
  const auto twin = [&](Int dirs) {
    neq = 0;
    Real xf = 0.0, akavg = 0, adavg = 0;
    G_VT_FLUXEQN(dirs, c.kstg, c.krgn, c.vapliq, c.kpmode, c.kref, c.deta, c.wpos, c.ncomp, c.idfull.data(),
                 c.kphas.data(), c.ntran, c.idtran.data(), c.pres, gp.data(), ld, c.tfb1, gt1.data(), ld, c.xfb1.data(),
                 gxs1.data(), ld, c.tfb2, gt2.data(), ld, c.xfb2.data(), gxs2.data(), ld, c.tre1, gt3.data(), ld,
                 c.xre1.data(), gxr1.data(), ld, c.tre2, gt4.data(), ld, c.xre2.data(), gxr2.data(), ld, c.flux.data(),
                 gflux.data(), ld, c.eflux, gef.data(), ld, c.pref1.data(), c.pref2.data(), c.preft.data(),
                 c.hrefs.data(), c.hrefn.data(), c.lideal, c.prb1.data(), c.dprb1.data(), c.prb2.data(),
                 c.dprb2.data(), c.dbin.data(), c.ddbin.data(), c.lhfcor, c.hconv, c.dhconv.data(), c.hcpflx,
                 c.dhcpfx.data(), c.lelec, c.epot, gep.data(), ld, c.zchrg.data(), xf, c.prek, gk.data(), ld, c.akexp,
                 c.preh, gh.data(), ld, c.ahexk, c.ahexd, c.escal, c.area, ga.data(), ld, neq, res.data(), gres.data(),
                 ld, w.data(), gw.data(), ld, w.data() + n, gw.data() + n * size_t(ld), ld, w.data() + 2 * n,
                 gw.data() + 2 * n * size_t(ld), ld, w.data() + 3 * n, gw.data() + 3 * n * size_t(ld), ld,
                 w.data() + 4 * n, gw.data() + 4 * n * size_t(ld), ld, w.data() + 5 * n,
                 gw.data() + 5 * n * size_t(ld), ld, akd.data(), phi.data(), gphi.data(), ld, akavg, adavg,
                 c.itran.data(), c.llogm);
  };
  twin(p);
  ASSERT_EQ(neq, 4);
  const std::vector<Real> plain = c.run();
  for (size_t r = 0; r < 4; ++r) EXPECT_NEAR(res[r], plain[r], 1e-12 * (1 + std::fabs(plain[r])));
  // Moving every active input along direction k.
  struct Act {
    Real* v;
    const std::vector<Real>* g;
    size_t entry;
  };
  std::vector<Act> act;
  for (size_t i = 0; i < 3; ++i)
    act.insert(act.end(), {{&c.xfb1[i], &gxs1, i}, {&c.xfb2[i], &gxs2, i}, {&c.xre1[i], &gxr1, i}, {&c.xre2[i], &gxr2, i}});
  for (size_t i = 0; i < 4; ++i) act.push_back({&c.flux[i], &gflux, i});
  act.insert(act.end(), {{&c.pres, &gp, 0}, {&c.tfb1, &gt1, 0}, {&c.tfb2, &gt2, 0}, {&c.tre1, &gt3, 0},
                         {&c.tre2, &gt4, 0}, {&c.eflux, &gef, 0}, {&c.epot, &gep, 0}, {&c.prek, &gk, 0},
                         {&c.preh, &gh, 0}, {&c.area, &ga, 0}});
  for (Int k = 0; k < p; ++k) {
    const auto at = [&](Real t) {
      std::vector<Real> keep;
      for (const Act& a : act) keep.push_back(*a.v), *a.v += t * (*a.g)[a.entry * size_t(ld) + size_t(k)];
      c.xfloor = 0.0;
      std::vector<Real> f = c.run();
      for (size_t q = 0; q < act.size(); ++q) *act[q].v = keep[q];
      return f;
    };
    const Real h = 1e-3;
    const std::vector<Real> fp = at(h), fm = at(-h), fp2 = at(2 * h), fm2 = at(-2 * h);
    for (size_t r = 0; r < 4; ++r) {
      const Real fd = (8.0 * (fp[r] - fm[r]) - (fp2[r] - fm2[r])) / (12.0 * h), an = gres[r * size_t(ld) + size_t(k)];
      EXPECT_NEAR(an, fd, 1e-5 * (std::fabs(fd) + std::fabs(an)) + 1e-8) << "row " << r + 1 << " direction " << k + 1;
    }
  }
  // More directions than the twin carries: rows that are not numbers, never a stopped process.
  twin(101);
  EXPECT_EQ(neq, 4);
  EXPECT_TRUE(std::isnan(res[0]) && std::isnan(res[3]));
}

TEST_F(FluxRelations, DiffusivityOnItsFloorHasNoSlope) {
  // A pair whose diffusivity sits exactly on the 1e-20 floor (at its reference state, so its
  // first-order update adds nothing) is reset there: the rows' slopes along the composition do
  // not depend on the diffusivity's own composition derivative.
  FeCall c = fe_liquid();
  c.kpmode = 3;
  c.set_d(1, 2, 1.0e-20);
  for (Int i = 1; i <= c.ntran; ++i) c.pref2[size_t(c.itran[size_t(i - 1)] - 1)] = c.xfb2[size_t(i - 1)];
  c.pref2[size_t(c.ncomp)] = c.tfb2, c.pref2[size_t(c.ncomp + 1)] = c.pres;
  const auto slopes = [&](Real dd) {
    ad::DualScope scope(1);
    using ad::Dual;
    // The pair (1, 2) moves with the first listed mole fraction at boundary 2.
    c.ddbin.assign(c.ddbin.size(), 0.0);
    c.ddbin[size_t(1 * c.ncomp + 0)] = c.ddbin[size_t(0 * c.ncomp + 1)] = dd;
    const auto duals = [](const std::vector<Real>& v) { return std::vector<Dual>(v.begin(), v.end()); };
    std::vector<Dual> x1 = duals(c.xfb1), x2 = duals(c.xfb2), r1 = duals(c.xre1), r2 = duals(c.xre2), n = duals(c.flux);
    x2[0].d[0] = 1.0;
    film::FluxArgs<Dual> a;
    a.krgn = c.krgn, a.vapliq = c.vapliq, a.kpmode = c.kpmode, a.kref = c.kref, a.deta = c.deta, a.wpos = c.wpos;
    a.ncomp = c.ncomp, a.ntran = c.ntran;
    a.idfull = Vec1<const Int>(c.idfull.data(), c.ncomp), a.kphas = Vec1<const Int>(c.kphas.data(), c.ncomp);
    a.idtran = Vec1<const Int>(c.idtran.data(), c.ntran), a.itran = Vec1<const Int>(c.itran.data(), c.ntran);
    a.pres = c.pres, a.tfb1 = c.tfb1, a.tfb2 = c.tfb2, a.tre1 = c.tre1, a.tre2 = c.tre2, a.eflux = c.eflux;
    a.xfb1 = Vec1<const Dual>(x1.data(), c.ntran), a.xfb2 = Vec1<const Dual>(x2.data(), c.ntran);
    a.xre1 = Vec1<const Dual>(r1.data(), c.ntran), a.xre2 = Vec1<const Dual>(r2.data(), c.ntran);
    a.flux = Vec1<const Dual>(n.data(), c.ncomp);
    a.pref1 = c.pref1.data(), a.pref2 = c.pref2.data(), a.preft = c.preft.data(), a.hrefs = c.hrefs.data();
    a.hrefn = c.hrefn.data(), a.prb1 = c.prb1.data(), a.dprb1 = c.dprb1.data(), a.prb2 = c.prb2.data();
    a.dprb2 = c.dprb2.data(), a.dbin = c.dbin.data(), a.ddbin = c.ddbin.data(), a.dhconv = c.dhconv.data();
    a.dhcpfx = c.dhcpfx.data(), a.zchrg = c.zchrg.data(), a.hconv = c.hconv;
    a.prek = c.prek, a.preh = c.preh, a.akexp = c.akexp, a.ahexk = c.ahexk, a.ahexd = c.ahexd, a.escal = c.escal;
    a.area = c.area, a.g = 1.0, a.flow_scale = 10.0;
    film::FluxWork<Dual> w;
    std::vector<Dual> res(size_t(c.ncomp));
    Int neq = 0;
    film::flux_rows<Dual>(a, 0.0, w, Vec1<Dual>(res.data(), c.ncomp), neq);
    std::vector<Real> out;
    for (const Dual& r : res) out.push_back(r.d[0]);
    return out;
  };
  const std::vector<Real> held = slopes(0.0), moved = slopes(1.0e-9);
  ASSERT_NE(held[3], 0.0);  // the energy row moves with the pair weights
  EXPECT_EQ(moved, held);
}

TEST_F(FluxRelations, DiagnosticTraceOfThePairCoefficients) {
  rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  const auto lines = [] { return rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY)); };
  FeCall c = fe_liquid();
  c.run();
  EXPECT_TRUE(lines().empty());  // below diagnostic level 9
  VT_VTGPAR.i(kdx::vtgpar::TRACE) = 9;
  c.run();
  const std::vector<std::string> h = lines();
  ASSERT_EQ(h.size(), 7u);
  EXPECT_EQ(h[0], "");
  EXPECT_EQ(h[1], " VT_FLUXEQN  KSTG:   7 KRGN:  0 VAPLIQ:2");
  EXPECT_EQ(h[2].substr(0, 10), "   K & D  ");
  EXPECT_EQ(h[2].size(), 10u + 3 * 15);
  EXPECT_EQ(h[3].substr(0, 10), std::string(10, ' '));
  EXPECT_NE(h[2].find("0.0000000E+00"), std::string::npos);  // the diagonal
  EXPECT_EQ(h[5].substr(0, 10), "   HConv  ");
  EXPECT_EQ(h[6].substr(0, 10), "   HTRFC  ");
  // Not in the derivative mode, nor while the mode word suppresses it.
  c.kpmode = 3;
  c.run();
  c.kpmode = 1;
  VT_VTMODE.set(4, true);
  c.run();
  EXPECT_EQ(lines().size(), 7u);
  rt::close(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
}

}  // namespace
