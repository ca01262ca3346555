// The residual, pattern, Jacobian and order services reached through the request dispatcher: the
// column laid out in work areas and input vectors, every array found through the records, the
// same rows and values as the equation walk gives on the column's own arrays.
#include <string>
#include <vector>

#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/unit/newton2p/eqcolumn.h"

namespace kdx::test {
namespace {

// The column's arrays copied into an integer and a real work area and the two input vectors, their
// positions into the record words the dispatcher reads.
struct Areas {
  std::vector<Int> iw{0}, iv;
  std::vector<Real> rw{0.0}, rv;
  template <class T>
  static Int put(std::vector<T>& area, const std::vector<T>& v) {
    const Int at = static_cast<Int>(area.size()) + 1;
    area.insert(area.end(), v.begin(), v.end());
    return v.empty() ? 0 : at;
  }
  void place(EqColumn& e) {
    NewtonColumn& c = e.c;
    iv = c.iv, rv = c.rv;
    KDXR_RDREAC.i(rdreac::STAGE_SET) = put(iw, c.rxset), KDXR_RDREAC.i(rdreac::COMP_PHASE) = put(iw, c.code);
    UU_KDXC15.i(1) = put(iw, c.fs1), UU_KDXC15.i(2) = put(iw, c.fs2), KDXR_RDWORK.i(rdwork::LFDSPL) = put(iw, c.fflash);
    KDXR_RDWORK.i(rdwork::NOFEED) = put(iw, c.excl), KDXR_RDWORK.i(rdwork::HEAT_BAL) = put(iw, c.hbal);
    KDXR_RDREAC.i(rdreac::FF_COUNTS) = put(iw, c.ffcount), KDXR_RDREAC.i(rdreac::FF_CODES) = put(iw, c.ffcode);
    KDXR_RDIBAS.i(5) = put(iw, e.lbasis), KDXR_RDIBAS.i(6) = put(iw, e.vbasis);
    KDXR_RDINDX.i(48) = put(iv, c.duty), KDXR_RDINDX.i(49) = put(iv, c.lsd), KDXR_RDINDX.i(50) = put(iv, c.vsd);
    KDXR_RDINDX.i(rdindx::COMPS) = put(iv, c.complist), KDXR_RDINDX.i(51) = put(iv, c.effcount);
    KDXR_RDINDX.i(52) = put(iv, c.effflag), KDXR_RDINDX.i(rdindx::PROPREC) = put(iv, e.opt);
    KDXR_RDINDX.i(rdindx::T) = put(rv, e.T), KDXR_RDINDX.i(rdindx::TV) = put(rv, e.TV),
    KDXR_RDINDX.i(rdindx::P) = put(rv, e.P);
    KDXR_RDINDX.i(rdindx::L) = put(rv, e.Lt), KDXR_RDINDX.i(rdindx::V) = put(rv, e.Vt),
    KDXR_RDINDX.i(rdindx::Q) = put(rv, e.Q);
    KDXR_RDINDX.i(rdindx::X) = put(rv, e.x), KDXR_RDINDX.i(rdindx::Y) = put(rv, e.y);
    KDXR_RDSLV2.i(29) = put(rw, e.Ls), KDXR_RDSLV2.i(30) = put(rw, e.Vs), KDXR_RDWORK.i(rdwork::RL) = put(rw, e.fL);
    KDXR_WUDL03.i(wudl03::PV) = put(rw, e.fV), KDXR_RDWORK.i(rdwork::HFEED) = put(rw, e.Hf),
    KDXR_WUDL03.i(wudl03::LC) = put(rw, e.l);
    KDXR_WUDL03.i(wudl03::VC) = put(rw, e.v), KDXR_WUDL03.i(wudl03::ALPHAG) = put(rw, e.K),
    KDXR_WUDL03.i(94) = put(rw, e.KV);
    KDXR_RDSLV2.i(4) = put(rw, e.hL), KDXR_RDSLV2.i(7) = put(rw, e.hV), KDXR_RDSLV2.i(10) = put(rw, e.hS);
    KDXR_RDWORK.i(rdwork::FEED_COMP) = put(rw, e.Ff), KDXR_RDIBAS.i(7) = put(rw, e.lrate),
    KDXR_RDIBAS.i(8) = put(rw, e.vrate);
    // Feeds, the ratio-to-feed lists and the design specifications.
    KDXR_RDWORK.i(rdwork::FEEDF) = put(rw, e.F), KDXR_RDSLV2.i(23) = put(rw, e.phi),
    KDXR_RDWORK.i(rdwork::ZFEED) = put(rw, e.zf);
    KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS) = put(iw, c.rfeeds), KDXR_RDWRK2.i(rdwrk2::RATIO_COMPS) = put(iw, c.rcomps);
    KDXR_RDINDX.i(1) = put(iv, c.dstype), KDXR_RDINDX.i(5) = put(iv, c.dsph), KDXR_RDINDX.i(6) = put(iv, c.dsbasis);
    KDXR_RDINDX.i(19) = put(iv, c.dsph2), KDXR_RDINDX.i(55) = put(iv, c.dsvar), KDXR_RDINDX.i(109) = put(iv, c.dsact);
    KDXR_RDINDX.i(2) = put(rv, e.dst);
    KDXR_RDWORK.i(rdwork::DSSTAG) = put(iw, c.dsstage), KDXR_RDWORK.i(rdwork::DSCOMP) = put(iw, c.dsnstr);
    KDXR_RDWORK.i(rdwork::DSPROD) = put(iw, c.dstab1), KDXR_RDWORK.i(rdwork::DSBREF) = put(iw, c.dstab2);
    KDXR_RDWORK.i(rdwork::E1) = put(rw, e.E), UU_KDXC15.i(3) = put(rw, c.fvf);
    // The utility exchangers.
    KDXR_RDCOOL.i(1) = put(iw, e.ucode), KDXR_RDCOOL.i(2) = put(iw, e.uopt);
    KDXR_RDCOOL.i(3) = put(rw, e.ufu), KDXR_RDCOOL.i(4) = put(rw, e.uhin);
    KDXR_RDINDX.i(21) = put(iv, e.ucomp), KDXR_RDINDX.i(24) = put(iv, e.uphase);
    KDXR_RDINDX.i(22) = put(rv, e.up), KDXR_RDINDX.i(23) = put(rv, e.utin);
    KDXR_RDINDX.i(25) = put(rv, e.uua), KDXR_RDINDX.i(26) = put(rv, e.ucu);
  }
  Int call(Int code, std::vector<Real>& x, std::vector<Real>& f, std::vector<Int>& irow, std::vector<Int>& jcol,
           std::vector<Int>& order, std::vector<Real>& jac) {
    Int nvar = static_cast<Int>(x.size()), neqn = static_cast<Int>(f.size()), nnz = static_cast<Int>(jac.size());
    Int status = 0, idum = 0;
    Real rdum = 0.0;
    Word w{};
    CMBSET(nvar, x.data(), &rdum, &rdum, &rdum, &w, neqn, f.data(), &w, nnz, irow.data(), jcol.data(), order.data(),
           jac.data(), &idum, &idum, &rdum, iv.data(), rv.data(), iw.data(), rw.data(), &w, &w, &w, &w, code, status,
           &w, &w);
    return status;
  }
};

struct DispatchCase {
  std::string label;
  size_t method, config;
};
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.label; }

struct EquationServices : ::testing::TestWithParam<DispatchCase> {};

TEST_P(EquationServices, DispatcherRequestsGiveTheWalksRowsAndValues) {
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(methods()[GetParam().method], cases()[GetParam().config], err)) << err;
  // The walk on the column's own arrays.
  const cmb::Layout lay = e.layout();
  const Int nnz = UU_RDREA2.i(2), neqn = KDXR_RDEXT1.i(2);
  std::vector<Real> f0;
  ASSERT_EQ(e.residual(f0), 0);
  cmb::StageDerivs d;
  ASSERT_EQ(e.properties(&d), 0);
  std::vector<Int> irow0(static_cast<size_t>(nnz)), jcol0(irow0.size()), order0(static_cast<size_t>(neqn));
  std::vector<Real> jac0(irow0.size());
  ASSERT_EQ(cmb::pattern(lay, e.sh, e.ls, IVec(irow0.data(), nnz), IVec(jcol0.data(), nnz)).status, 0);
  ASSERT_EQ(cmb::jacobian(lay, e.sh, e.ls, e.st, d, RVec(jac0.data(), nnz)).status, 0);
  cmb::order_marks(lay, IVec(order0.data(), neqn));

  // The same column through the dispatcher.
  Areas a;
  a.place(e);
  std::vector<Real> x = e.X, f(static_cast<size_t>(neqn), -1.0), jac(static_cast<size_t>(nnz), -1.0);
  std::vector<Int> irow(irow0.size(), -1), jcol(irow0.size(), -1), order(order0.size(), 0);
  EXPECT_EQ(a.call(3, x, f, irow, jcol, order, jac), 0);
  EXPECT_EQ(irow, irow0);
  EXPECT_EQ(jcol, jcol0);
  EXPECT_EQ(a.call(5, x, f, irow, jcol, order, jac), 0);
  for (size_t k = 0; k < f.size(); ++k) EXPECT_NEAR(f[k], f0[k], 1e-12 * (1 + std::abs(f0[k]))) << "row " << k + 1;
  EXPECT_EQ(a.call(6, x, f, irow, jcol, order, jac), 0);
  for (size_t k = 0; k < jac.size(); ++k)
    EXPECT_NEAR(jac[k], jac0[k], 1e-12 * (1 + std::abs(jac0[k]))) << "entry " << k + 1;
  EXPECT_EQ(KDXR_RDREA8.i(rdrea8::NNZ), nnz);
  EXPECT_EQ(a.call(7, x, f, irow, jcol, order, jac), 0);
  EXPECT_EQ(order, order0);
}

INSTANTIATE_TEST_SUITE_P(Dispatcher, EquationServices,
                         ::testing::Values(DispatchCase{"IdealDistillateAndRefluxRatio", 0, 13},
                                           DispatchCase{"NrtlVapourTemperatures", 1, 8},
                                           DispatchCase{"IdealSideDrawFlows", 0, 18},
                                           DispatchCase{"IdealFeedRatios", 0, 23},
                                           DispatchCase{"NrtlMurphreeEfficiency", 1, 26},
                                           DispatchCase{"IdealDesignSpecifications", 0, 29},
                                           DispatchCase{"PengRobinsonUtilityExchangers", 2, 33}),
                         [](const auto& info) { return info.param.label; });

// A property failure is a failed residual request: a stage far above every component's range
// leaves the property system's negative status, not a residual built on fallback values.
TEST(EquationServicesFailure, PropertyFailureFailsTheResidualRequest) {
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(methods()[0], cases()[0], err)) << err;
  e.T[2] = 1.0e5;
  Areas a;
  a.place(e);
  std::vector<Real> x = e.X, f(static_cast<size_t>(KDXR_RDEXT1.i(2)), 0.0), jac(1);
  std::vector<Int> irow(1), jcol(1), order(1);
  // The temperature unknown carries the failing temperature into the state.
  EXPECT_LT(a.call(5, x, f, irow, jcol, order, jac), 0);
}

// The Jacobian request evaluates the properties again, with their derivatives: a failure there
// fails it as well, and so does a failed evaluation of the subcooled reflux alone (its given
// temperature far outside the components' range, every stage well inside it).
TEST(EquationServicesFailure, PropertyFailureFailsTheJacobianRequest) {
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(methods()[0], cases()[0], err)) << err;
  const Int nnz = UU_RDREA2.i(2), neqn = KDXR_RDEXT1.i(2);
  std::vector<Real> x = e.X, f(static_cast<size_t>(neqn), 0.0), jac(static_cast<size_t>(nnz), 0.0);
  std::vector<Int> irow(static_cast<size_t>(nnz)), jcol(irow.size()), order(static_cast<size_t>(neqn));
  {
    Areas a;
    a.place(e);
    ASSERT_EQ(a.call(6, x, f, irow, jcol, order, jac), 0);
  }
  UU_KDXRC1.i(uurc1::SUBCOOL) = 1, KDXR_KDXRC5.r(kdxrc5::TSUB) = 1.0e5;
  Areas a;
  a.place(e);
  EXPECT_LT(a.call(5, x, f, irow, jcol, order, jac), 0);
  EXPECT_LT(a.call(6, x, f, irow, jcol, order, jac), 0);
  UU_KDXRC1.i(uurc1::SUBCOOL) = 0;
  e.T[2] = 1.0e5;
  a.place(e);
  EXPECT_LT(a.call(6, x, f, irow, jcol, order, jac), 0);
}

}  // namespace
}  // namespace kdx::test
