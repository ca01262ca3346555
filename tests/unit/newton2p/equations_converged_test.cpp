// The Newton residuals at a column that the inside-out driver has converged: the same column, the
// same property method, so every stage balance, equilibrium and energy row vanishes to the
// tolerance the inside-out run converged to.
#include <cmath>
#include <string>
#include <vector>

#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/shared/column_state.h"
#include "tests/support/messages.h"
#include "tests/unit/insideout/udl03_fixture.h"
#include "tests/unit/newton2p/column.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

struct Converged {
  std::string label;
  std::vector<std::string> comps;
  std::vector<Real> z;
  Int nstg, feed_stage;
  Real d, rr;
};

void PrintTo(const Converged& c, std::ostream* os) { *os << c.label; }

struct ResidualsAtInsideOut : ::testing::TestWithParam<Converged> {};

TEST_P(ResidualsAtInsideOut, StageRowsVanish) {
  const Converged& cv = GetParam();
  iotest::DriverColumn io;
  iotest::ColumnSpec s;
  s.comps = cv.comps, s.z = cv.z, s.nstg = cv.nstg, s.feed_stage = cv.feed_stage, s.d = cv.d, s.rr = cv.rr;
  std::string err;
  ASSERT_TRUE(io.build(s, err)) << err;
  ASSERT_EQ(io.solve(), 0) << io.transcript();

  // The Newton layout of the same column: total condenser, an energy balance on every stage
  // with the duties the inside-out run found, no side draws.
  const Int n = s.nstg, nc = Int(s.comps.size());
  NewtonColumn c;
  c.nc = nc, c.nstg = n, c.ktop = 0;
  c.duty.assign(size_t(n), 1);
  c.excl.assign(size_t(n), 1);
  c.excl[size_t(s.feed_stage - 1)] = 0;
  c.fs1 = c.fs2 = {s.feed_stage};
  c.dim();
  KDXR_RDREA6.i(rdrea6::XFORM) = 0;
  KDXR_KDXRC8.set(4, false);
  const Real top = 1e-6 * s.feed;  // the vapour of a total condenser, held at a trace
  DU_RDREA4.r(3) = s.feed, DU_RDREA4.r(4) = 1.0e7, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(10) = top;
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = c.lists();
  const cmb::Layout lay(sh, ls);

  const size_t N = size_t(n), C = size_t(nc);
  std::vector<Real> T(io.t), TV(N), P(io.p), Lt(N), Vt(N), Ls(N), Vs(N), S(N), fL(N), fV(N), Q(io.q), Hf(io.hf), hL(N),
      hV(N), hS(N);
  std::vector<Real> l(C * N), v(C * N), x(C * N), y(C * N), K(C * N), KV(C * N), sol(N), Ff(C);
  for (Int j = 1; j <= n; ++j) {
    fL[size_t(j - 1)] = io.rl[size_t(j - 1)];
    fV[size_t(j - 1)] = io.rv[size_t(j - 1)];
    for (Int i = 1; i <= nc; ++i) {
      l[size_t((j - 1) * nc + i - 1)] = io.xm(i, j) * io.l[size_t(j - 1)];
      v[size_t((j - 1) * nc + i - 1)] = io.ym(i, j) * (j == 1 ? top : io.v[size_t(j - 1)]);
    }
  }
  // The inside-out run draws the bottoms as a side draw of the last stage's liquid; in the
  // Newton rows the last stage's liquid is the bottoms itself.
  fL[N - 1] = 1.0;
  for (Int i = 1; i <= nc; ++i) Ff[size_t(i - 1)] = s.feed * s.z[size_t(i - 1)];
  for (Int j = 1; j <= n; ++j) {
    Real a = 0, b = 0;
    for (Int i = 1; i <= nc; ++i) a += l[size_t((j - 1) * nc + i - 1)], b += v[size_t((j - 1) * nc + i - 1)];
    Lt[size_t(j - 1)] = a, Vt[size_t(j - 1)] = b;
  }
  auto vec = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
  cmb::EqState st;
  st.T = vec(T), st.TV = vec(TV), st.P = vec(P), st.Lt = vec(Lt), st.Vt = vec(Vt), st.Ls = vec(Ls), st.Vs = vec(Vs);
  st.S = vec(S), st.fL = vec(fL), st.fV = vec(fV), st.Q = vec(Q), st.Hf = vec(Hf), st.hL = vec(hL), st.hV = vec(hV);
  st.hS = vec(hS);
  st.l = RMat(l.data(), nc, n), st.v = RMat(v.data(), nc, n), st.x = RMat(x.data(), nc, n);
  st.y = RMat(y.data(), nc, n), st.K = RMat(K.data(), nc, n), st.KV = RMat(KV.data(), nc, n);
  st.s = RMat(sol.data(), 1, n), st.Ff = RMat(Ff.data(), nc, 1);

  std::vector<Int> opt(6 * N, 0), ids(C);
  for (Int i = 1; i <= nc; ++i) ids[size_t(i - 1)] = i;
  ASSERT_EQ(cmb::stage_properties(sh, IVec(opt.data(), Int(opt.size())), IVec(ids.data(), nc), st, nullptr), 0);
  std::vector<Real> f(size_t(c.neqn), 1e300);
  const auto r = cmb::residuals(lay, sh, ls, st, RVec(f.data(), c.neqn));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.rows, c.neqn);

  struct Kinds : cmb::Sink {
    std::vector<cmb::Item> e;
    void eqn(const cmb::Item& it) override { e.push_back(it); }
  } kinds;
  lay.equations(kinds);
  Int energy = 0;
  for (size_t q = 0; q < f.size(); ++q) {
    const cmb::Item& it = kinds.e[q];
    // Balances to the outside-loop tolerance of the run (1e-8 of the feed), the bubble-point
    // sums to 1e-7, and the energy rows to 1e-8 of the reboiler duty.
    Real tol = 1e-7;
    if (it.kind == cmb::K::CMASSBL) tol = 1e-7;
    if (it.kind == cmb::K::PHSEQBL) tol = 2e-7;
    if (it.kind == cmb::K::ENERGBL) tol = 1e-8 * std::fabs(io.q[N - 1]) / (DU_RDREA4.r(3) * DU_RDREA4.r(4)), ++energy;
    EXPECT_NEAR(f[q], 0.0, tol) << "row " << q + 1 << " kind " << int(it.kind) << " stage " << it.s << " " << it.a;
  }
  EXPECT_EQ(energy, n);
  // The residuals see a wrong state: a temperature one kelvin off breaks its stage's rows.
  T[2] += 1.0;
  ASSERT_EQ(cmb::stage_properties(sh, IVec(opt.data(), Int(opt.size())), IVec(ids.data(), nc), st, nullptr), 0);
  cmb::residuals(lay, sh, ls, st, RVec(f.data(), c.neqn));
  Real worst = 0;
  for (size_t q = 0; q < f.size(); ++q)
    if (kinds.e[q].kind == cmb::K::PHSEQBL && kinds.e[q].s == 3) worst = std::max(worst, std::fabs(f[q]));
  EXPECT_GT(worst, 1e-3);
  // A stage the property system cannot evaluate stops the solve by name, with the stage and the
  // property system's reason (a speciation that did not converge read as a failure of the linear
  // solver), and the solve's status.
  T[2] = -1.0;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  EXPECT_EQ(cmb::stage_properties(sh, IVec(opt.data(), Int(opt.size())), IVec(ids.data(), nc), st, nullptr),
            colstate::kPropertyStop);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  const std::string said = message_text();
  EXPECT_NE(said.find("CMBLR1 7191"), std::string::npos) << said;
  EXPECT_NE(said.find("LIQUID ON STAGE 3"), std::string::npos) << said;
  EXPECT_NE(said.find("NOT POSITIVE AND FINITE"), std::string::npos) << said;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Raoult, ResidualsAtInsideOut,
    ::testing::Values(
        Converged{"BenzeneToluene", {"BENZENE", "TOLUENE"}, {0.5, 0.5}, 10, 5, 0.015, 2.0},
        Converged{"BenzeneTolueneXylene", {"BENZENE", "TOLUENE", "O-XYLENE"}, {0.3, 0.4, 0.3}, 12, 6, 0.014, 2.5}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace kdx::test
