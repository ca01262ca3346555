// Outlet, heat-balance, condenser-duty, feed-pressure and feed-flash rows of the rate-based Newton
// system on a hand-made three-stage column of ethanol, water and methanol (NRTL): a liquid
// product, heat streams and a feed flashed at a real vapour-liquid equilibrium point of the
// mixture close their rows; moved values give the residuals of their definitions, and the flash
// rows' Jacobian values are the central differences of the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/unit/ratebased/column_rb.h"
#include "tests/unit/ratebased/props_fixture.h"

namespace kdx {
namespace {

// Fugacity coefficients and enthalpies of the mixture at T, P for the liquid x and vapour y.
void vtospc_props(Real t, Real p, std::vector<Real>& x, std::vector<Real>& y, std::vector<Real>& pl,
                  std::vector<Real>& pv, Real& hl, Real& hv, std::vector<Int>& kopset) {
  Int ncf = 3, lswap = 0, level = 0, kopt = 1, ldp = 0, ncl = 3, ncv = 3;
  Real rel = 1e-6;
  std::vector<Int> comps{1, 2, 3}, kph{0, 0, 0}, idx{1, 2, 3};
  std::vector<Real> d(15, 0.0), dh(5, 0.0), w1(200, 0.0), w2(200, 0.0);
  pl.assign(3, 0.0), pv.assign(3, 0.0);
  VTKHIN(ncf, t, p, x.data(), y.data(), comps.data(), kopset.data(), pl.data(), pv.data(), hl, hv, d.data(), d.data(),
         dh.data(), dh.data(), w1.data(), lswap, &level, kopt, ldp, rel, kph.data(), ncl, idx.data(), idx.data(), ncv,
         idx.data(), idx.data(), w2.data());
}

struct OutletColumn {
  Int nc = 3, nct = 3;
  // Stage state (three stages).
  std::vector<Real> xs{0.6, 0.3, 0.1, 0.4, 0.5, 0.1, 0.1, 0.85, 0.05}, ys{0.7, 0.2, 0.1, 0.6, 0.3, 0.1, 0.3, 0.6, 0.1};
  std::vector<Real> fl{5.0, 4.0, 6.0}, fv{3.0, 4.5, 3.5}, cl, cv;
  std::vector<Real> hl{-2.7e8, -2.8e8, -2.85e8}, hv{-2.3e8, -2.35e8, -2.4e8};
  std::vector<Real> dhl = std::vector<Real>(15, 0.0), dhv = std::vector<Real>(15, 0.0),
                    dvol = std::vector<Real>(15, 0.0);
  std::vector<Real> p{1.0e5, 1.01325e5, 1.02e5}, tl{351, 355, 365}, tv{352, 356, 366};
  std::vector<Int> lf1{-1, -1, -1}, vf1{-1, -1, -1}, lf2{0, 0, 0}, vf2{0, 0, 0};
  std::vector<Int> lsp{1, 3, 5, 7}, lsx{0, 2, 0, 3, 0, 0}, vsp{1, 3, 5, 7}, vsx{0, 0, 0, 1, 0, 2};
  std::vector<Real> lsf{0.4, 0.6, 0.25, 0.75, 0.55, 0.45}, vsf{0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
  std::vector<Int> ipl{1, 7, 13}, comps{1, 2, 3}, kphase{0, 0, 0}, kopset = std::vector<Int>(18, 0);
  std::vector<Real> X = std::vector<Real>(30, 0.0);
  // One liquid outlet: the side draw of stage 2 (flow form: component flows, total, h, P).
  std::vector<Real> oz{0, 0, 0}, of, oflow{0}, oh{0}, op{0}, ot{0}, om{0};
  // Heat duties of the three locations and the heat streams.
  std::vector<Int> qrow{-1, 0, -1}, qinloc{3, 3}, qoutloc{1};
  std::vector<Real> q{-5.0e5, 0.0, 3.0e6}, qin{1.0e6, 2.0e6}, qout{5.0e5};
  // One feed to stage 2.
  std::vector<Int> fflash{-1}, fsingle{0}, fstgl{2}, fstgv{0};
  std::vector<Real> fphi{0.3}, fflow{8.0}, fz, fx{0.5, 0.4, 0.1}, fy, ft{0}, fp{1.01325e5}, fh{0}, fhl{0}, fhv{0};
  std::vector<Real> fpres{1.01325e5}, fdp{0.0}, phil{0, 0, 0}, phiv{0, 0, 0};
  std::vector<Real> dphil = std::vector<Real>(15, 0.0), dphiv = std::vector<Real>(15, 0.0);
  std::vector<Real> dhlf = std::vector<Real>(5, 0.0), dhvf = std::vector<Real>(5, 0.0);
  std::vector<Int> idx{1, 2, 3}, iwork = std::vector<Int>(60, 0), intv = std::vector<Int>(10, 0), u{0};
  std::vector<Real> w1 = std::vector<Real>(400, 0.0), w2 = std::vector<Real>(400, 0.0);
  vt::BlockIndex bix;
  Int ncl = 3, ncv = 3, ldp = -1;
  Real rel = 1e-6;
  std::vector<Real> F, AJ;
  Int nrow = 0, nent = 0;

  void flows() {
    cl.assign(9, 0.0), cv.assign(9, 0.0);
    for (size_t j = 0; j < 3; ++j)
      for (size_t i = 0; i < 3; ++i) cl[3 * j + i] = xs[3 * j + i] * fl[j], cv[3 * j + i] = ys[3 * j + i] * fv[j];
  }
  // A bubble point of the feed's liquid at its pressure: the vapour in equilibrium sums to one.
  void equilibrium_feed() {
    fy = fx;
    std::vector<Real> pl, pv;
    Real t = 355.0, hlv = 0, hvv = 0;
    for (int it = 0; it < 60; ++it) {
      vtospc_props(t, fp[0], fx, fy, pl, pv, hlv, hvv, kopset);
      Real s = 0.0;
      for (size_t i = 0; i < 3; ++i) fy[i] = fx[i] * pl[i] / pv[i], s += fy[i];
      for (size_t i = 0; i < 3; ++i) fy[i] /= s;
      t /= 1.0 + 0.05 * std::log(s);
    }
    vtospc_props(t, fp[0], fx, fy, pl, pv, hlv, hvv, kopset);
    ft[0] = t, fhl[0] = hlv, fhv[0] = hvv;
    fz.assign(3, 0.0);
    for (size_t i = 0; i < 3; ++i) fz[i] = fphi[0] * fy[i] + (1 - fphi[0]) * fx[i];
    fh[0] = fphi[0] * hvv + (1 - fphi[0]) * hlv;
  }
  OutletColumn() {
    flows();
    of = {lsf[2] * cl[3], lsf[2] * cl[4], lsf[2] * cl[5]};
    oflow[0] = lsf[2] * fl[1], oh[0] = hl[1], op[0] = p[1];
    // The outlet's stage and kind as the index lists give them.
    iwork[0] = 2, iwork[10] = 0;
    for (Int s = 0; s < 3; ++s) iwork[size_t(20 + s)] = s + 1;
    equilibrium_feed();
  }
  void run(Int mode) {
    F.assign(40, -77.0), AJ.assign(400, -77.0);
    Int r = 0, inz = 0;
    VTOSPC(ipl.data(), X.data(), r, F.data(), inz, AJ.data(), nc, nct, comps.data(), kphase.data(), kopset.data(),
           lf1.data(), vf1.data(), u.data(), u.data(), qrow.data(), fflash.data(), fsingle.data(), fstgl.data(),
           fstgv.data(), fphi.data(), fflow.data(), fz.data(), fx.data(), fy.data(), ft.data(), fp.data(), fh.data(),
           fhl.data(), fhv.data(), fpres.data(), fdp.data(), phil.data(), phiv.data(), dphil.data(), dphiv.data(),
           dhlf.data(), dhvf.data(), oz.data(), of.data(), oflow.data(), u.data(), u.data(), oh.data(), op.data(),
           ot.data(), om.data(), lsp.data(), lsx.data(), lsf.data(), vsp.data(), vsx.data(), vsf.data(), xs.data(),
           ys.data(), fl.data(), fv.data(), cl.data(), cv.data(), hl.data(), dhl.data(), hv.data(), dhv.data(),
           dvol.data(), p.data(), tl.data(), tv.data(), lf2.data(), vf2.data(), bix, q.data(), qin.data(), qout.data(),
           qinloc.data(), qoutloc.data(), u.data(), ncl, idx.data(), idx.data(), ncv, idx.data(), idx.data(), w1.data(),
           w2.data(), ldp, mode, rel, iwork.data(), intv.data());
    nrow = r, nent = inz;
  }
};

class OutletRows : public test::RateBasedMixture {
 protected:
  void SetUp() override {
    test::RateBasedMixture::SetUp();
    TPSR_RD3X1.i(rd3x1::NC) = 3, TPSR_RD3X1.i(rd3x1::NSTG) = 3, TPSR_RD3X1.i(rd3x1::NSTGD) = 3;
    TPSR_RD3X1.i(rd3x1::NENTRY) = 3;
    TPSR_RDR3X1.i(rdr3x1::NFEED) = 1, TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 0, TPSR_RDR3X1.i(rdr3x1::NPROD) = 1;
    UU_STEXTR.i(stextr::EO) = -1;
    KDXR_RDREA8.i(rdrea8::FEED_FLASH) = -1, KDXR_RDREA8.i(rdrea8::FRACTIONS) = 0;
    KDXR_RDPVAR.i(rdpvar::PDERIV) = -1, KDXR_RDPVAR.i(5) = -1;
    KDXR_RDREA9.i(30) = 1, KDXR_RDREA9.i(31) = 3, KDXR_RDREA9.i(17) = 2;  // feed pressure drops are unknowns
    KDXR_KDXRC5.r(16) = 2.5e6;
    KDXR_RDQSTM.i(words::NQIN) = 2, KDXR_RDQSTM.i(words::NQOUT) = 1;
    DU_RDREA4.r(3) = 0.5, DU_RDREA4.r(4) = 1.0e7, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(15) = 1.0e5;
    DU_RDREA4.r(18) = 0.05;
    KDXR_RDWORK.i(rdwork::PROD_STAGE) = 1, KDXR_RDWORK.i(rdwork::PROD_KIND) = 11, KDXR_WUDL03.i(63) = 21;
  }
};

// Rows: outlet 3 + 3 (flow form: components, total, enthalpy, pressure), two heat balances, the
// condenser duty, the feed pressure, then the flash: 3 + 3 + 1 + 1 + 1 + 1 + 1.
constexpr Int kOutletRows = 6 + 2 + 1 + 1 + 11;

TEST_F(OutletRows, AColumnThatMatchesItsStreamsClosesEveryRow) {
  OutletColumn c;
  c.run(0);
  ASSERT_EQ(c.nrow, kOutletRows);
  for (Int r = 0; r < kOutletRows; ++r) EXPECT_NEAR(c.F[size_t(r)], 0.0, 1e-9) << "row " << r + 1;
  // The flash's equilibrium is the mixture's own: a bubble point between the pure boiling points.
  EXPECT_GT(c.ft[0], 351.0);
  EXPECT_LT(c.ft[0], 373.2);
}

TEST_F(OutletRows, MovedValuesGiveTheRowsOfTheirDefinitions) {
  OutletColumn c;
  c.of[1] += 0.2, c.oflow[0] -= 0.1, c.oh[0] += 1.0e6, c.op[0] += 500.0;
  c.q[0] = 1.0e6, c.qin[1] = 1.5e6;
  c.fdp[0] = 0.1e5;
  c.fphi[0] = 1.4;  // above 1: the balances use 1, the total-mass row carries the excess
  c.run(0);
  EXPECT_NEAR(c.F[1], -0.2 / 0.5, 1e-12);
  EXPECT_NEAR(c.F[3], 0.1 / 0.5, 1e-12);
  EXPECT_NEAR(c.F[4], -1.0e6 / 1.0e7, 1e-12);
  EXPECT_NEAR(c.F[5], -500.0 / 1.0e5, 1e-12);
  EXPECT_NEAR(c.F[6], (1.0e6 + 5.0e5) / 5.0e6, 1e-12);          // stage 1 against its heat outlet
  EXPECT_NEAR(c.F[7], (3.0e6 - 1.0e6 - 1.5e6) / 5.0e6, 1e-12);  // stage 3 against both inlets
  EXPECT_NEAR(c.F[8], (2.5e6 - 1.0e6 - 3.0e6) / 5.0e6, 1e-12);
  EXPECT_NEAR(c.F[9], -0.1e5 / 1.0e5, 1e-12);
  // Component balances with the clipped fraction: z - y.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(c.F[10 + i], 8.0 * (c.fz[i] - c.fy[i]) / 0.5, 1e-12);
  EXPECT_NEAR(c.F[16], 1.0 - 1.4, 1e-12);
}

// One unknown of the flash rows' Jacobian check, moved by h in its scaled units.
using OutletKnob = std::function<void(OutletColumn&, Real)>;

TEST_F(OutletRows, FlashJacobianValuesAreTheDerivativesOfItsRows) {
  OutletColumn base;
  base.fphi[0] = 0.35, base.fhl[0] *= 1.01, base.ft[0] += 2.0;  // off the solution
  base.run(1);
  ASSERT_EQ(base.nrow, kOutletRows);
  // The flash's entries follow those of the rows before it: the outlet's 12 + 3 + 6 + 2, the heat
  // balances' 5, the condenser's 3 and the feed pressure's 3.
  const Int first = 12 + 3 + 6 + 2 + 5 + 3 + 3;
  std::vector<OutletKnob> feedflow, xk, yk;
  for (Int m = 0; m < 3; ++m) {
    feedflow.push_back([m](OutletColumn& c, Real h) {
      // Feed component flows (scaled): the feed's flow and mole fractions move together.
      std::vector<Real> f(3);
      for (size_t i = 0; i < 3; ++i) f[i] = c.fz[i] * c.fflow[0];
      f[size_t(m)] += h * 0.5;
      c.fflow[0] = f[0] + f[1] + f[2];
      for (size_t i = 0; i < 3; ++i) c.fz[i] = f[i] / c.fflow[0];
    });
    xk.push_back([m](OutletColumn& c, Real h) { c.fx[size_t(m)] += h; });
    yk.push_back([m](OutletColumn& c, Real h) { c.fy[size_t(m)] += h; });
  }
  const OutletKnob phi = [](OutletColumn& c, Real h) { c.fphi[0] += h; };
  const OutletKnob T = [](OutletColumn& c, Real h) { c.ft[0] += h / 0.01; };
  const OutletKnob P = [](OutletColumn& c, Real h) { c.fp[0] += h * 1.0e5; };
  const OutletKnob HL = [](OutletColumn& c, Real h) { c.fhl[0] += h * 1.0e7; };
  const OutletKnob HV = [](OutletColumn& c, Real h) { c.fhv[0] += h * 1.0e7; };
  const OutletKnob H = [](OutletColumn& c, Real h) { c.fh[0] += h * 1.0e7; };
  // The feed's own pressure, where it flashes.
  const OutletKnob PS = [](OutletColumn& c, Real h) { c.fpres[0] += h * 1.0e5; };
  std::vector<std::vector<OutletKnob>> rows;
  for (Int i = 0; i < 3; ++i)
    rows.push_back({feedflow[0], feedflow[1], feedflow[2], xk[size_t(i)], yk[size_t(i)], phi});
  for (Int i = 0; i < 3; ++i) rows.push_back({xk[0], xk[1], xk[2], yk[0], yk[1], yk[2], T, P});
  rows.push_back({xk[0], xk[1], xk[2], yk[0], yk[1], yk[2], phi});
  rows.push_back({H, phi, HL, HV});
  rows.push_back({xk[0], xk[1], xk[2], HL, T, P});
  rows.push_back({yk[0], yk[1], yk[2], HV, T, P});
  rows.push_back({P, PS});
  Int at = first;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t m = 0; m < rows[r].size(); ++m, ++at) {
      const Real h = 1e-6;
      OutletColumn up = base, dn = base;
      rows[r][m](up, h), rows[r][m](dn, -h);
      up.run(0), dn.run(0);
      const size_t row = size_t(10 + r);
      const Real fd = (up.F[row] - dn.F[row]) / (2 * h);
      // The property derivatives are themselves differences: a looser tolerance for them.
      EXPECT_NEAR(base.AJ[size_t(at)], fd, 2e-4 * std::max(1.0, std::fabs(fd)))
          << "flash row " << r + 1 << " entry " << m + 1;
    }
  EXPECT_EQ(at, base.nent);
}

TEST_F(OutletRows, WithoutStreamUnknownsOnlyTheFlashIsWritten) {
  UU_STEXTR.i(stextr::EO) = 0;
  OutletColumn c;
  c.run(0);
  EXPECT_EQ(c.nrow, 11);
  c.fsingle[0] = -1;
  UU_KDXC13.i(uufw::WATER) = 2;
  c.run(0);
  // One component: its balance, its equilibrium, total mass, energy, two enthalpies, pressure.
  EXPECT_EQ(c.nrow, 7);
  EXPECT_NEAR(c.F[1], c.fx[1] * c.phil[1] - c.fy[1] * c.phiv[1], 1e-12);
}

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// A two-phase outlet (the whole stage 2 leaving as one stream) in the fraction form: its rows
// close on the mixed stream, and its composition, flow and enthalpy-flow rows have the central
// differences of the rows as their values in the stage's flows, fractions and compositions.
TEST_F(OutletRows, TwoPhaseOutletInTheFractionForm) {
  UU_STEXTR.i(stextr::EO) = -1, KDXR_RDREA8.i(rdrea8::FRACTIONS) = -1, KDXR_RDREA8.i(rdrea8::FEED_FLASH) = 0;
  KDXR_RDREA9.i(30) = 0, KDXR_RDREA9.i(17) = 0;
  OutletColumn c;
  c.qrow = {0, 0, 0};
  c.iwork[10] = -1;  // both phases
  const auto close = [](OutletColumn& o) {
    const Real fl = o.lsf[2] * o.fl[1], fv = o.vsf[2] * o.fv[1];
    o.oflow[0] = fl + fv;
    for (size_t i = 0; i < 3; ++i) o.oz[i] = (fl * o.xs[3 + i] + fv * o.ys[3 + i]) / o.oflow[0];
    o.oh[0] = (fl * o.hl[1] + fv * o.hv[1]) / o.oflow[0];
    o.op[0] = o.p[1], o.ot[0] = o.tl[1];
  };
  c.vsf[2] = 0.3;
  close(c);
  c.run(0);
  ASSERT_EQ(c.nrow, 8);
  for (Int r = 0; r < 6; ++r) EXPECT_NEAR(c.F[size_t(r)], 0.0, 1e-12) << "row " << r + 1;
  // The molar volume row against a stream volume of 0: the phases' volume flow, nearly all the
  // vapour's, which at 356 K and 1 atm is close to the ideal gas's RT/P.
  const Real vrow = c.F[7];
  const Real ideal = 8314.46 * c.tv[1] / c.p[1];
  EXPECT_NEAR(vrow * 0.05 * 0.5 / (0.3 * c.fv[1]), ideal, 0.03 * ideal);
  c.om[0] = 1.0;
  c.run(0);
  EXPECT_NEAR(c.F[7], vrow - c.oflow[0] * 1.0 / (0.05 * 0.5), 1e-9 * std::fabs(vrow) + 1e-12);
  c.om[0] = 0.0;
  // Entries of the composition row 1: -F/sF (z1), -z1 (F), then the liquid side (x1, L, fL)
  // and the vapour side (y1, V, fV).
  c.run(1);
  using Move = std::function<void(OutletColumn&, Real)>;
  const std::vector<Move> row1 = {
      [](OutletColumn& o, Real h) { o.oz[0] += h; },
      [](OutletColumn& o, Real h) { o.oflow[0] += h * 0.5; },
      [](OutletColumn& o, Real h) { o.xs[3] += h, o.flows(); },
      [](OutletColumn& o, Real h) { o.fl[1] += h * 0.5, o.flows(); },
      [](OutletColumn& o, Real h) { o.lsf[2] += h; },
      [](OutletColumn& o, Real h) { o.ys[3] += h, o.flows(); },
      [](OutletColumn& o, Real h) { o.fv[1] += h * 0.5, o.flows(); },
      [](OutletColumn& o, Real h) { o.vsf[2] += h; },
  };
  for (size_t m = 0; m < row1.size(); ++m) {
    OutletColumn up = c, dn = c;
    row1[m](up, 1e-6), row1[m](dn, -1e-6);
    up.run(0), dn.run(0);
    EXPECT_NEAR(c.AJ[m], (up.F[0] - dn.F[0]) / 2e-6, 1e-6) << "entry " << m + 1;
  }
}

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// The outlet column laid out for the rate-based walk in equation-oriented use: three equilibrium
// stages with both phases, the feed and heat streams as stream unknowns, one material outlet on
// stage 2 of the given kind.
struct OutletLayout {
  vt::Shape sh;
  vt::Lists ls;
  OutletLayout(const OutletColumn& c, Int kind, bool fraction) {
    sh.nc = sh.nctot = 3, sh.nstg = 3, sh.nin = 1, sh.nout = 1, sh.nqin = 2, sh.nqout = 1;
    sh.sv = true, sh.forma = fraction;
    sh.rea9[16] = 2;  // the stage pressures are unknowns, as the rows' pressure flag says
    ls.v = c.kphase, ls.compno = c.comps, ls.compid = {"ETOH", "H2O", "MEOH"}, ls.bid = "B1";
    for (Int j = 1; j <= 3; ++j) {
      vt::Seg g;
      g.f0 = on(c.lf1[size_t(j - 1)]), g.f2 = on(c.vf1[size_t(j - 1)]), g.e = 1;
      ls.seg.push_back(g);
    }
    ls.lsd = c.lsp, ls.lsddest = c.lsx, ls.vsd = c.vsp, ls.vsddest = c.vsx;
    ls.lsdval.assign(c.lsx.size(), ls.rmiss), ls.vsdval.assign(c.vsx.size(), ls.rmiss);
    test::rb_sources_from_draws(ls, 3);
    ls.inl = {2}, ls.inv = {0}, ls.infl = {0}, ls.insg = {0}, ls.inff = {0}, ls.inid = {"F1"};
    ls.heatin = c.qinloc, ls.heatout = c.qoutloc, ls.outid = {"S"};
    ls.lholdval.assign(3, ls.rmiss), ls.vholdval.assign(3, ls.rmiss);
    ls.outstage = {2}, ls.outkind = {kind}, ls.outl = {0}, ls.outv = {0};
  }
};

struct OutletWalk : vt::Sink {
  std::vector<vt::Item> vars;
  Int rows = 0, entries = 0;
  bool outlet = false;
  void var(const vt::Item& e) override { vars.push_back(e); }
  void eqn(const vt::Item& e) override {
    outlet = e.kind == vt::K::MATOUT;
    rows += outlet ? 1 : 0;
  }
  bool wants_entries() const override { return true; }
  void entry(Int) override { entries += outlet ? 1 : 0; }
};

// A liquid, a vapour and a mixed outlet, in the flow and the fraction form: the pattern lays out as
// many outlet rows as the outlet rows write, and as many entries as their Jacobian writes values.
TEST_F(OutletRows, PatternHoldsTheEntriesTheJacobianWrites) {
  KDXR_RDREA8.i(rdrea8::FEED_FLASH) = 0, KDXR_RDREA9.i(30) = 0, KDXR_RDREA9.i(17) = 0;
  for (bool fraction : {false, true})
    for (Int kind : {0, 1, -1}) {
      SCOPED_TRACE(testing::Message() << (fraction ? "fraction form" : "flow form") << ", kind " << kind);
      OutletColumn c;
      c.qrow = {0, 0, 0};
      c.iwork[10] = kind;
      KDXR_RDREA8.i(rdrea8::FRACTIONS) = fraction ? -1 : 0;
      c.run(1);
      const OutletLayout d(c, kind, fraction);
      const vt::Layout lay(d.sh, d.ls);
      OutletWalk w;
      lay.variables(w);
      lay.equations(w);
      EXPECT_EQ(w.rows, fraction ? 3 + 5 : 3 + 3);
      EXPECT_EQ(w.rows, c.nrow);
      EXPECT_EQ(w.entries, c.nent);
    }
}

}  // namespace
}  // namespace kdx
