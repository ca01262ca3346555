// The derivative block of the flux relations: the direction layout of VT_FEQ, and every Jacobian
// value VTFEQ2 appends against central differences of the residual rows in the scaled unknowns
// behind it, for a table of films and regions (composition forms, pressure and area-factor
// unknowns, two sets of rates, migration, the high-flux correction, more than one pass); the
// direction layout of the correlation-derivative block (VT_FXP).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "src/ratebased/residuals/feq.h"
#include "src/ratebased/residuals/fxp.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/structure/layout.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/column_rb.h"

using namespace kdx;

namespace {

// Checks where each derivative column sits and whether each appended Jacobian value is right and
// in its place. VTFEQ1 writes the layout into the shared record VT_FEQ and VTFEQ2 works from it,
// so VTFEQ1 has to run first for each film, and the fixture clears the record before and after a
// test. FqCase keeps the scaled unknowns of one film segment and turns them into physical
// arguments on every evaluation; moving an unknown and evaluating again therefore gives the slope
// that VTFEQ2 must append. The last test compares only the number of values with the column's
// pattern walk.
class FilmDerivativeBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    test::reset_records();
    VT_FEQ.clear();
    VT_VTGPAR.r(kdx::vtgpar::LAMBDA) = 1.5;  // transfer factor G
    VT_VTGPAR.r(kdx::vtgpar::RATIO_FLOOR) = 0.01;
    // FqCase::rows() undoes the scaling with these words: a temperature unknown of 3.2 divided by
    // word 5 is 320, a pressure of 1.05 times word 15 is 1.05e5, and a flux of 0.01 times word 3
    // is 0.1. The Jacobian values are slopes in the scaled unknowns, so they carry the same
    // factors.
    DU_RDREA4.r(3) = 10.0, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(15) = 1.0e5;
    // Words 1 and 2 scale PREK and PREH of the liquid film, words 3 and 4 those of the vapour
    // film. The PREH scales differ on purpose of the check: 1.2 becomes 2.4 in the liquid and 0.6
    // in the vapour, so a mix-up of the films shows.
    VTF_VTSCAL.r(1) = VTF_VTSCAL.r(3) = 1.0e7;  // mass-transfer prefactor scales
    VTF_VTSCAL.r(2) = 2.0, VTF_VTSCAL.r(4) = 0.5;
  }
  void TearDown() override { VT_FEQ.clear(); }
};

// The correlation block: n = NCL + NCV + ND + 5 directions in strips of at most 100, the seven
// results after them, then the full compositions; without internals unknowns the first result
// sits where the internals would start.
TEST(CorrelationDerivativeBlock, DirectionLayout) {
  struct Case {
    Int nc, ncl, ncv, nd, width;
  };
  // The first case has 3 + 4 + 0 + 5 = 12 directions in one strip. The last two stand on either
  // side of the limit: 100 directions still fill a single strip, and 101 need a second one while
  // the width stays at 100.
  for (Case c : {Case{4, 3, 4, 0, 12}, Case{4, 4, 4, 2, 15}, Case{60, 50, 45, 0, 100}, Case{60, 50, 45, 1, 100}}) {
    VTFXP1(c.nc, c.ncl, c.ncv, c.nd);
    const Int n = c.ncl + c.ncv + c.nd + 5;
    EXPECT_EQ(VT_FXP.i(fxp::NDIR), n);
    EXPECT_EQ(VT_FXP.i(fxp::WIDTH), c.width) << n;
    EXPECT_EQ(VT_FXP.i(fxp::NRES), 7);
    EXPECT_EQ(VT_FXP.i(fxp::NCOL), n + 2 * c.nc + 7);
    // First columns of the direction blocks, in the order of the words from XL to INTERNALS. The
    // first case gives 1, 4, 5, 9, 10, 11, 12 and 13; its results then take columns 13 to 19 and
    // the full compositions start at 20 and 24, ending at 27.
    const Int want[] = {1,
                        c.ncl + 1,
                        c.ncl + 2,
                        c.ncl + c.ncv + 2,
                        c.ncl + c.ncv + 3,
                        c.ncl + c.ncv + 4,
                        c.ncl + c.ncv + 5,
                        c.ncl + c.ncv + 6};
    for (int w = fxp::XL; w <= fxp::INTERNALS; ++w) EXPECT_EQ(VT_FXP.i(w), want[w - fxp::XL]) << w;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(VT_FXP.i(fxp::AREA + k), n + 1 + k);
    EXPECT_EQ(VT_FXP.i(fxp::XFULL), n + 8);
    EXPECT_EQ(VT_FXP.i(fxp::YFULL), n + c.nc + 8);
    EXPECT_EQ(VT_FXP.i(fxp::INTERNALS) == VT_FXP.i(fxp::AREA), c.nd == 0);
  }
  // This test does not use the fixture, so it clears the shared record itself.
  VT_FXP.clear();
}

TEST_F(FilmDerivativeBlock, DirectionLayout) {
  // Logicals are passed as integers, -1 for true and 0 for false. m counts the components of the
  // film, n those listed as transferring.
  Int m = 5, n = 4, krgn = 0, t = -1, f = 0, liq = 2, vap = 1, one = 1, zero = 0;
  // A whole film: region ends on the boundaries, 2n + 2 + m + 3 directions.
  VTFEQ1(m, n, krgn, t, t, liq, f, f, zero, f);
  // Here 2 * 4 + 2 + 5 + 3 = 18. Region ends that lie on the film boundaries get no columns of
  // their own.
  EXPECT_EQ(VT_FEQ.i(feq::NDIR), 2 * n + 2 + m + 3);
  EXPECT_EQ(VT_FEQ.i(feq::XRE1), 1);
  // The region's second temperature shares the boundary's column, so a seed on the boundary
  // reaches both uses of it.
  EXPECT_EQ(VT_FEQ.i(feq::TRE2), VT_FEQ.i(feq::TFB2));
  EXPECT_EQ(VT_FEQ.i(feq::NRES), m);
  EXPECT_EQ(VT_FEQ.i(feq::EPOT), 0);
  EXPECT_EQ(VT_FEQ.i(feq::PHI), 0);
  EXPECT_EQ(VT_FEQ.i(feq::NCOL), VT_FEQ.i(feq::FRIC) + n - 1);
  EXPECT_GT(VT_FEQ.i(feq::PRES), VT_FEQ.i(feq::RES));  // a column never seeded
  // Region 2 of three with pressure, migration and area factor: 4n + 4 + m + 3 + 3.
  krgn = 2;
  VTFEQ1(m, n, krgn, f, f, liq, t, t, one, t);
  // Four separate ends now, 4 * 4 + 4 + 5 + 6 = 31 directions. An inner region has rows for the n
  // transferring components only, where the whole film had m.
  EXPECT_EQ(VT_FEQ.i(feq::NDIR), 4 * n + 4 + m + 6);
  EXPECT_EQ(VT_FEQ.i(feq::NRES), n);
  EXPECT_EQ(VT_FEQ.i(feq::EFLUX), VT_FEQ.i(feq::NDIR));
  EXPECT_EQ(VT_FEQ.i(feq::RES), VT_FEQ.i(feq::NDIR) + 1);
  // PHI is the last block, with (n - 1)^2 columns: 9 for n = 4.
  EXPECT_EQ(VT_FEQ.i(feq::NCOL), VT_FEQ.i(feq::PHI) + (n - 1) * (n - 1) - 1);
  // The correction switched off again: its column is not the last call's.
  VTFEQ1(m, n, krgn, f, f, vap, t, t, one, f);
  EXPECT_EQ(VT_FEQ.i(feq::PHI), 0);
  EXPECT_EQ(VT_FEQ.i(feq::EPOT), 0);  // no migration in the vapour film
  // One listed component with the correction: PHI has no entry.
  n = 1;
  VTFEQ1(m, n, krgn, t, t, liq, f, f, zero, t);
  // With n = 1 the block has (n - 1)^2 = 0 columns. PHI still points one past FRIC, but NCOL ends
  // at FRIC, so nothing may be stored there.
  EXPECT_EQ(VT_FEQ.i(feq::PHI), VT_FEQ.i(feq::FRIC) + 1);
  EXPECT_EQ(VT_FEQ.i(feq::NCOL), VT_FEQ.i(feq::FRIC));
  // More than 100 directions: passes of 100.
  m = n = 30;
  VTFEQ1(m, n, krgn, f, f, liq, f, f, zero, f);
  // 157 directions, worked off as one pass of 100 and one of 57.
  EXPECT_EQ(VT_FEQ.i(feq::NDIR), 4 * 30 + 4 + 30 + 3);
  EXPECT_EQ(VT_FEQ.i(feq::WIDTH), 100);
}

// One film of the table. vapliq is 2 for liquid and 1 for vapour; krgn is 0 for an undivided film
// and otherwise the region's number. lend1 and lend2 say that a region end lies on the film
// boundary, lsamen that there is a single set of rates, and nasplt that two area factors share the
// area. The fields from lend1 to lsamen, lpvar, lelec and lhfcor are logicals of -1 or 0.
struct FqConfig {
  const char* name;
  Int vapliq, krgn, lend1, lend2, lsamen, lpvar, iparea, nasplt, lelec, lhfcor;
  // Form of the composition unknowns: 1 for the square root, 2 for the logarithm, otherwise the
  // composition itself.
  int form;
  Int ncomp;  // 4: the small film; 30: a film of more than 100 directions
};

// The arguments of one film segment; the physical inputs follow the unknowns u.
struct FqCase {
  FqConfig cf;
  Int ncomp = 4, ntran = 3, kref = 14, kstg = 3, kpmode = 3, lideal = 0, llogm = -1;
  Real deta = 0.5, wpos = 0.4, wasplt = 0.25, wflux = 0.3;
  std::vector<Int> idfull, kphas, idtran, itran;
  // Unknowns: compositions of the four ends, four temperatures, pressure, two flux sets,
  // EPOT, area, PREK, PREH, EFLUX.
  std::vector<Real> ux1, ux2, ur1, ur2, n1, n2;
  Real ut1 = 3.2, ut2 = 3.1, ut3 = 3.18, ut4 = 3.12, up = 1.05, epot = 0.2, area = 2.0, uk = 2.0, uh = 1.2, ue = 0.3;
  std::vector<Real> pref1, pref2, preft, hrefs, hrefn, prb1, prb2, dprb1, dprb2, dbin, ddbin, dhconv, dhcpfx, zchrg;

  explicit FqCase(const FqConfig& c) : cf(c) {
    ncomp = c.ncomp;
    const bool big = ncomp > 4;
    ntran = big ? ncomp : 3;
    for (Int i = 1; i <= ncomp; ++i) idfull.push_back(i);
    if (big) {
      kphas.assign(size_t(ncomp), 0), itran.clear();
      for (Int i = 1; i <= ncomp; ++i) itran.push_back(i);
    } else {
      // The signs are mirrored so that either film has the same shape: components 1, 2 and 4 cross
      // it and component 3 does not. This gives both kinds of row in the small film.
      kphas = c.vapliq == 1 ? std::vector<Int>{0, 1, -1, 0} : std::vector<Int>{0, -1, 1, 0};
      itran = {1, 2, 4};
    }
    for (Int i : itran) idtran.push_back(i);
    // The last transferring component is the reference, whose row carries the energy balance. It
    // must be one that crosses the film, or the test would find no place for that row's two
    // additional values.
    kref = idtran.back();
    const auto nt = size_t(ntran), n = size_t(ncomp);
    for (size_t i = 0; i < nt; ++i) {
      const Real b = 1.0 / Real(nt) * (1.0 + 0.3 * std::sin(Real(i + 1)));
      ux1.push_back(b * 1.1), ux2.push_back(b * 0.9), ur1.push_back(b * 1.05), ur2.push_back(b * 0.95);
    }
    // The compositions are set up as physical values first and converted here, so a film starts
    // from the same state whichever form its unknowns take. xof() is the inverse and has to change
    // together with this line.
    for (auto* v : {&ux1, &ux2, &ur1, &ur2})  // into the unknowns' form
      for (Real& x : *v) x = c.form == 1 ? std::sqrt(x) : (c.form == 2 ? std::log(x) : x);
    for (size_t i = 0; i < n; ++i) n1.push_back(1e-2 * std::cos(Real(i + 1))), n2.push_back(0.7e-2 * std::cos(Real(i + 2)));
    pref1.assign(n + 2, 0.2), pref2.assign(n + 2, 0.25), preft.assign(n + 2, 310.0), hrefs.assign(n + 2, 0.2);
    pref1[n] = pref2[n] = 312.0, pref1[n + 1] = pref2[n + 1] = 1.0e5, hrefs[n] = 312.0, hrefs[n + 1] = 1.0e5;
    hrefn.assign(n, 1e-3), prb1.resize(n), prb2.resize(n);
    for (size_t i = 0; i < n; ++i) prb1[i] = 0.1 * std::sin(Real(i)), prb2[i] = 0.05 * std::cos(Real(i));
    dprb1.resize(n * (n + 2)), dprb2.resize(n * (n + 2)), ddbin.resize(n * n * (n + 2));
    for (size_t k = 0; k < dprb1.size(); ++k) dprb1[k] = 0.01 * std::sin(Real(k)), dprb2[k] = 0.02 * std::cos(Real(k));
    for (size_t k = 0; k < ddbin.size(); ++k) ddbin[k] = 1e-14 * Real(k % 3);  // a few per cent of D
    dbin.resize(n * n);
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) dbin[i + j * n] = 1e-9 * (1.0 + 0.1 * Real(i + j));
    dhconv.resize(2 * n + 2), dhcpfx.resize(2 * n + 2);
    for (size_t k = 0; k < dhconv.size(); ++k) dhconv[k] = 0.1 * Real(k), dhcpfx[k] = 0.05 * Real(k);
    zchrg.resize(n);
    for (size_t i = 0; i < n; ++i) zchrg[i] = Real(int(i % 3) - 1);
  }
  Real xof(Real u) const { return cf.form == 1 ? u * u : (cf.form == 2 ? std::exp(u) : u); }
  std::vector<Real> xs(const std::vector<Real>& u) const {
    std::vector<Real> x;
    for (Real v : u) x.push_back(xof(v));
    return x;
  }
  // The physical arguments from the unknowns, then VT_FLUXEQN (a) or VTFEQ2 (b) on them.
  std::vector<Real> rows(bool jac, std::vector<Real>* values = nullptr) {
    // With jac true, values must point to a vector, which is overwritten; with jac false it is not
    // used. Scales are read from the records on each call, so they must be set before.
    const Real rt = DU_RDREA4.r(5), ps = DU_RDREA4.r(15), fs = DU_RDREA4.r(3);
    const Real skp = VTF_VTSCAL.r(cf.vapliq == 1 ? 3 : 1), shp = VTF_VTSCAL.r(cf.vapliq == 1 ? 4 : 2);
    std::vector<Real> xfb1 = xs(ux1), xfb2 = xs(ux2);
    // A region end on the boundary takes the boundary's own composition, and its ur values are
    // ignored. Moving ux1 then moves both ends together, which is the total slope that the
    // Jacobian must hold for the shared unknown.
    std::vector<Real> xre1 = on(cf.lend1) ? xfb1 : xs(ur1), xre2 = on(cf.lend2) ? xfb2 : xs(ur2);
    Real tfb1 = ut1 / rt, tfb2 = ut2 / rt;
    Real tre1 = on(cf.lend1) ? tfb1 : ut3 / rt, tre2 = on(cf.lend2) ? tfb2 : ut4 / rt;
    Real pres = on(cf.lpvar) ? up * ps : 1.0e5;
    const auto nm = static_cast<size_t>(ncomp);
    std::vector<Real> flux(nm), d1(nm, 1.0 - wflux), d2(nm, wflux);
    for (size_t i = 0; i < flux.size(); ++i)
      flux[i] = on(cf.lsamen) ? n1[i] * fs : ((1.0 - wflux) * n1[i] + wflux * n2[i]) * fs;
    // Turns the scaled prefactors and energy flux into physical ones, with the scales of the
    // film's own phase.
    Real prek = uk * skp, preh = uh * shp, escal = 1.0e4, eflux = ue * escal;
    Real hconv = 5.0, hcpflx = 3.0, xfloor = 0.0, akexp = 0.6, ahexk = 1.0, ahexd = -0.3, ar = area, ep = epot;
    Real akavg = 0, adavg = 0;
    const auto n = size_t(ntran), m = size_t(ncomp);
    std::vector<Real> res(m + 1, 0.0), w(6 * n), akd(n * n), phi(n * n + 1);
    Int neq = 0, lhf = cf.lhfcor, lel = cf.lelec;
    Int vapliq = cf.vapliq, krgn = cf.krgn;
    if (!jac) {
      VT_FLUXEQN(kstg, krgn, vapliq, kpmode, kref, deta, wpos, ncomp, idfull.data(), kphas.data(), ntran,
                 idtran.data(), pres, tfb1, xfb1.data(), tfb2, xfb2.data(), tre1, xre1.data(), tre2, xre2.data(),
                 flux.data(), eflux, pref1.data(), pref2.data(), preft.data(), hrefs.data(), hrefn.data(), lideal,
                 prb1.data(), dprb1.data(), prb2.data(), dprb2.data(), dbin.data(), ddbin.data(), lhf, hconv,
                 dhconv.data(), hcpflx, dhcpfx.data(), lel, ep, zchrg.data(), xfloor, prek, akexp, preh, ahexk, ahexd,
                 escal, ar, neq, res.data(), w.data(), w.data() + n, w.data() + 2 * n, w.data() + 3 * n,
                 w.data() + 4 * n, w.data() + 5 * n, akd.data(), phi.data(), akavg, adavg, itran.data(), llogm);
    } else {
      Int lend1 = cf.lend1, lend2 = cf.lend2, lpvar = cf.lpvar, iparea = cf.iparea;
      // Has to come before dfeq is sized: NDIR and NRES on the next line are read from the layout
      // this call writes.
      VTFEQ1(ncomp, ntran, krgn, lend1, lend2, vapliq, lel, lpvar, iparea, lhf);
      std::vector<Real> dfeq(size_t(VT_FEQ.i(feq::NDIR) * VT_FEQ.i(feq::NRES))), dwork(1);
      // The unknowns: four composition blocks at 1, 101, 201, 301.
      std::vector<Real> xnewt(400, 0.0);
      // Each end has a block of 100 slots, so a film may list at most 100 transferring components
      // here. The positions p1 to p4 count from 1 and the vector from 0, hence 101 against index
      // 100.
      for (size_t i = 0; i < n; ++i) xnewt[i] = ux1[i], xnewt[100 + i] = ux2[i], xnewt[200 + i] = ur1[i], xnewt[300 + i] = ur2[i];
      if (on(cf.lend1)) std::copy(ux1.begin(), ux1.end(), xnewt.begin() + 200);
      if (on(cf.lend2)) std::copy(ux2.begin(), ux2.end(), xnewt.begin() + 300);
      // A shared end points at the boundary's block instead of its own.
      Int p1 = 1, p2 = 101, p3 = on(cf.lend1) ? 1 : 201, p4 = on(cf.lend2) ? 101 : 301, inz = 0, lsamen = cf.lsamen;
      Int nasplt = cf.nasplt;
      // Room for the largest film of the table, which appends 5552 values. inz counts what was
      // really written, and the vector is cut to that below.
      values->assign(20000, 0.0);
      VTFEQ2(kstg, krgn, vapliq, kpmode, kref, deta, wpos, ncomp, idfull.data(), kphas.data(), ntran, idtran.data(),
             pres, tfb1, xfb1.data(), tfb2, xfb2.data(), tre1, xre1.data(), tre2, xre2.data(), flux.data(), eflux,
             pref1.data(), pref2.data(), preft.data(), hrefs.data(), hrefn.data(), lideal, prb1.data(), dprb1.data(),
             prb2.data(), dprb2.data(), dbin.data(), ddbin.data(), lhf, hconv, dhconv.data(), hcpflx, dhcpfx.data(),
             lel, ep, zchrg.data(), xfloor, prek, akexp, preh, ahexk, ahexd, escal, ar, neq, res.data(), w.data(),
             w.data() + n, w.data() + 2 * n, w.data() + 3 * n, w.data() + 4 * n, w.data() + 5 * n, akd.data(),
             phi.data(), itran.data(), lsamen, dwork.data(), dfeq.data(), xnewt.data(), p1, p2, p3, p4, lpvar, iparea,
             inz, values->data(), llogm, d1.data(), d2.data(), nasplt, wasplt);
      values->resize(size_t(inz));
    }
    res.resize(size_t(neq));
    return res;
  }
};

class FilmDerivativeValues : public FilmDerivativeBlock, public ::testing::WithParamInterface<FqConfig> {};

TEST_P(FilmDerivativeValues, EveryValueAgainstCentralDifferences) {
  const FqConfig& cf = GetParam();
  // Set before the first evaluation, since VTFEQ2 needs the form to turn slopes in the
  // compositions into slopes in the unknowns.
  VT_VTGPAR.i(kdx::vtgpar::XTRANS) = VT_VTGPAR.i(kdx::vtgpar::YTRANS) =
      cf.form;  // the composition unknowns' form of both phases
  FqCase c(cf);
  std::vector<Real> values;
  const std::vector<Real> jr = c.rows(true, &values), base = c.rows(false);
  ASSERT_EQ(jr.size(), base.size());
  // The derivative routine must also return the residuals of the plain one, or its slopes would
  // belong to other equations.
  for (size_t r = 0; r < base.size(); ++r) EXPECT_NEAR(jr[r], base[r], 1e-10 * (1 + std::fabs(base[r])));

  // The unknowns of a crossing row in the pattern's order; each is a perturbation of the case.
  using Move = std::function<void(FqCase&, Real)>;
  const auto n = size_t(c.ntran);
  // The order of the pushes is the contract: it has to follow the order in which VTFEQ2 appends
  // the values of a row. Unknowns that a film lacks are skipped, not added as zeros.
  std::vector<Move> cross;
  for (auto blk : {&FqCase::ux1, &FqCase::ux2})
    for (size_t i = 0; i < n; ++i) cross.push_back([blk, i](FqCase& q, Real h) { (q.*blk)[i] += h; });
  if (!on(cf.lend1))
    for (size_t i = 0; i < n; ++i) cross.push_back([i](FqCase& q, Real h) { q.ur1[i] += h; });
  if (!on(cf.lend2))
    for (size_t i = 0; i < n; ++i) cross.push_back([i](FqCase& q, Real h) { q.ur2[i] += h; });
  cross.push_back([](FqCase& q, Real h) { q.ut1 += h; });
  cross.push_back([](FqCase& q, Real h) { q.ut2 += h; });
  if (!on(cf.lend1)) cross.push_back([](FqCase& q, Real h) { q.ut3 += h; });
  if (!on(cf.lend2)) cross.push_back([](FqCase& q, Real h) { q.ut4 += h; });
  if (on(cf.lpvar)) cross.push_back([](FqCase& q, Real h) { q.up += h; });
  for (size_t i = 0; i < n; ++i) {
    const size_t k = size_t(c.itran[i] - 1);
    cross.push_back([k](FqCase& q, Real h) { q.n1[k] += h; });
  }
  if (!on(cf.lsamen))
    for (size_t i = 0; i < n; ++i) {
      const size_t k = size_t(c.itran[i] - 1);
      cross.push_back([k](FqCase& q, Real h) { q.n2[k] += h; });
    }
  if (cf.vapliq != 1 && on(cf.lelec)) cross.push_back([](FqCase& q, Real h) { q.epot += h; });
  // Area-factor unknowns move the area by their weights.
  if (cf.iparea > 0) {
    // A split area is a weighted mean of two factors. With wasplt = 0.25 a step h in the first
    // moves the area by 0.75 h, and in the second by 0.25 h.
    if (cf.nasplt >= 1) {
      cross.push_back([](FqCase& q, Real h) { q.area += (1.0 - q.wasplt) * h; });
      cross.push_back([](FqCase& q, Real h) { q.area += q.wasplt * h; });
    } else {
      cross.push_back([](FqCase& q, Real h) { q.area += h; });
    }
  }
  cross.push_back([](FqCase& q, Real h) { q.uk += h; });
  cross.push_back([](FqCase& q, Real h) { q.uh += h; });  // the energy row's two more
  cross.push_back([](FqCase& q, Real h) { q.ue += h; });
  // Leaves out PREH and EFLUX, which only the energy row depends on; ncross is thus also the index
  // of PREH. The plain liquid film has 6 compositions, 2 temperatures, 3 fluxes and PREK, so
  // ncross = 12.
  const size_t ncross = cross.size() - 2;
  for (size_t k = 0; k < size_t(c.ncomp); ++k) cross.push_back([k](FqCase& q, Real h) { q.n1[k] += h; });

  std::vector<std::vector<Real>> fd(cross.size());
  // One move yields the slopes of the whole residual vector, so they are computed on first use and
  // kept. For the film of 30 components this takes 187 * 4 = 748 evaluations instead of 5552 * 4.
  const auto diff = [&](size_t id) -> const std::vector<Real>& {
    if (fd[id].empty()) {
      // Fourth-order central differences, the case moved and put back in place.
      const Real h = 1e-3;
      const auto at = [&](Real step) {
        cross[id](c, step);
        std::vector<Real> f = c.rows(false);
        cross[id](c, -step);
        return f;
      };
      const std::vector<Real> fp = at(h), fm = at(-h), fp2 = at(2 * h), fm2 = at(-2 * h);
      // The weights 8 and -1 cancel the cubic error term of the simple difference, so the
      // remaining error goes with h^4. That allows a step of 1e-3, large enough to keep rounding
      // noise out of the quotient.
      for (size_t r = 0; r < fp.size(); ++r) fd[id].push_back((8.0 * (fp[r] - fm[r]) - (fp2[r] - fm2[r])) / (12.0 * h));
    }
    return fd[id];
  };
  size_t at = 0, row = 0;
  for (Int k = 1; k <= c.ncomp; ++k) {
    const Int ph = c.kphas[size_t(k - 1)];
    // A component with code 0 is in both phases and crosses either film; a positive code crosses
    // the vapour film only, a negative one the liquid film only.
    const bool crosses = ph == 0 || (ph > 0 && cf.vapliq == 1) || (ph < 0 && cf.vapliq != 1);
    std::vector<size_t> ids;
    if (crosses) {
      for (size_t id = 0; id < ncross; ++id) ids.push_back(id);
      if (c.idfull[size_t(k - 1)] == c.kref) ids.push_back(ncross), ids.push_back(ncross + 1);
    } else if (cf.krgn <= 1) {
      // A component that does not cross has a row with a single value, the slope in its own flux.
      // Only an undivided film or the first region has that row; in later regions the component
      // has neither row nor values, so row must not advance.
      ids.push_back(ncross + 2 + size_t(k - 1));
    } else {
      continue;
    }
    for (size_t id : ids) {
      // Stops before reading past the end when too few values were appended.
      ASSERT_LT(at, values.size()) << cf.name;
      const Real f = diff(id)[row], an = values[at];
      EXPECT_NEAR(an, f, 2e-5 * (std::fabs(f) + std::fabs(an)) + 1e-8) << cf.name << " row " << row + 1 << " value " << at;
      ++at;
    }
    ++row;
  }
  // Catches surplus values, which the loop above would never look at. For the plain liquid film
  // the count is 3 * 12 + 2 + 1 = 39.
  EXPECT_EQ(at, values.size()) << cf.name;
  EXPECT_EQ(row, base.size()) << cf.name;
}

INSTANTIATE_TEST_SUITE_P(
    Films, FilmDerivativeValues,
    ::testing::Values(
        FqConfig{"liquid_film_plain", 2, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 4},
        FqConfig{"liquid_film_two_rate_sets_sqrt", 2, 0, -1, -1, 0, -1, 1, 0, -1, -1, 1, 4},
        FqConfig{"vapour_film_log_area_split", 1, 0, -1, -1, -1, -1, 1, 1, 0, -1, 2, 4},
        FqConfig{"liquid_region1", 2, 1, -1, 0, 0, 0, 1, 1, -1, -1, 0, 4},
        FqConfig{"vapour_region2_of3", 1, 2, 0, 0, 0, -1, 0, 0, 0, -1, 1, 4},
        FqConfig{"liquid_last_region", 2, 3, 0, -1, 0, -1, 1, 0, -1, 0, 2, 4},
        FqConfig{"liquid_region2_two_passes", 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// The values VTFEQ2 appends for each film segment of a column, as many as the pattern walk lists
// for that segment's flux rows: the Jacobian and the pattern agree for films of every kind.
TEST_F(FilmDerivativeBlock, ValuesOfEveryFilmSegmentMatchThePattern) {
  struct Cfg {
    Int lfc, vfc;
    bool sv, pres, elec;
  };
  // Film codes 1, 2 and 3 appear for both phases, in different pairs, with the stream, pressure
  // and charge switches varied between them.
  for (const Cfg& g : {Cfg{1, 1, false, false, false}, Cfg{2, 1, false, true, false}, Cfg{1, 2, true, false, true},
                       Cfg{3, 3, false, true, true}, Cfg{3, 2, true, true, false}, Cfg{2, 3, true, false, true}}) {
    test::ColumnRB col;
    col.nc = 4, col.v = {0, -1, 1, 0};
    col.lfc = g.lfc, col.vfc = g.vfc, col.lfp = g.lfc == 3 ? 3 : 1, col.vfp = g.vfc == 3 ? 3 : 1;
    col.sv = g.sv, col.pres = g.pres, col.elec = g.elec;
    col.build();
    const vt::Layout lay(col.sh, col.ls);
    test::RowEntryCounts rec;
    lay.variables(rec);
    lay.equations(rec);
    Int segments = 0;
    bool area = false;
    for (Int j = 1; j <= col.sh.nstg; ++j) {
      const vt::Seg& s = lay.seg(j);
      // The two end stages are equilibrium positions without films, which leaves stages 2 to 4.
      if (!s.f4) continue;
      const vt::Context cx = lay.context(j);
      const vt::Block& b = lay.positions().blk[size_t(j)];
      const bool pvar = (col.sh.rea9[16] > 0 || cx.pa) && (cx.pa ? b.presavg : b.pres) > 0;
      area = area || cx.areaf > 0;
      for (Int vapliq : {2, 1}) {
        const bool liq = vapliq == 2;
        // Code 3 divides the film into np regions, counted from 1. The other codes have one
        // undivided film, which the walk lists as region 0.
        const Int code = liq ? s.lfc : s.vfc, np = code == 3 ? (liq ? s.lfp : s.vfp) : 1;
        for (Int u = (code == 3 ? 1 : 0); u <= (code == 3 ? np : 0); ++u) {
          // The walk's entries of this segment's flux rows.
          Int walk = 0;
          for (size_t r = 0; r < rec.rows.size(); ++r) {
            const vt::Item& it = rec.rows[r];
            const bool kind = liq ? (it.kind == vt::K::LIQ_FLUX || it.kind == vt::K::LIQ_HFLUX)
                                  : (it.kind == vt::K::VAP_FLUX || it.kind == vt::K::VAP_HFLUX);
            // Component and energy rows are separate kinds in the walk, while VTFEQ2 appends both
            // in one call, so their entries are added up.
            if (kind && it.j == j && it.p == u) walk += rec.count[r];
          }
          // Translates the column's choices into a film: outer regions touch the film boundaries,
          // code 1 means a single set of rates, and the area and pressure unknowns follow from
          // what the walk has created for this stage.
          const FqConfig cf{"pattern", vapliq, u, code == 3 ? (u == 1 ? -1 : 0) : -1, code == 3 ? (u == np ? -1 : 0) : -1,
                            code == 1 ? -1 : 0, pvar ? -1 : 0, cx.areaf > 0 ? 1 : 0, cx.areaf2 > 0 ? 1 : 0,
                            liq && g.elec ? -1 : 0, 0, 0, 4};
          FqCase c(cf);
          std::vector<Real> values;
          c.rows(true, &values);
          EXPECT_EQ(Int(values.size()), walk) << "codes " << g.lfc << g.vfc << " sv " << g.sv << " stage " << j
                                              << (liq ? " liquid" : " vapour") << " region " << u;
          ++segments;
        }
      }
    }
    // Without this the comparison could pass by never having run.
    EXPECT_GT(segments, 0);
    EXPECT_EQ(area, g.sv);  // area-factor unknowns exist with the stream unknowns
  }
}

}  // namespace
