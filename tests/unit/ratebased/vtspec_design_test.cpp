// Design-specification rows of the rate-based Newton system on a hand-made three-stage column
// with a decanter position: every specification that holds gives a zero row, a moved target the
// hand-computed residual, the stored values the column's own flows and ratios, and every Jacobian
// value the central difference of its row in the unknown it belongs to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/sizing/records.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/weights.h"
#include "tests/unit/ratebased/column_rb.h"
#include "tests/unit/ratebased/props_fixture.h"

namespace kdx {
namespace {

constexpr Int kDspecMi = -999999;
constexpr Real kDspecMr = 1.0e35;
constexpr Int kDspecNds = 9, kDspecCols = 12;

// Three stages and a decanter position (4), ethanol, water, methanol. Liquid outlets: stage 1
// distillate 0.4 and reflux 0.6 to stage 2; stage 3 bottoms 0.55; the decanter splits three ways.
struct DspecColumn {
  Int nc = 3, ns = 4;
  std::vector<Real> x{0.70, 0.20, 0.10, 0.40, 0.45, 0.15, 0.10, 0.85, 0.05, 0.3, 0.6, 0.1};
  std::vector<Real> y{0.80, 0.12, 0.08, 0.62, 0.30, 0.08, 0.35, 0.60, 0.05, 0.0, 0.0, 0.0};
  std::vector<Real> L{5.0, 4.0, 6.0, 2.0}, V{3.0, 4.5, 3.5, 0.0};
  std::vector<Real> l, v, tl{351.0, 355.0, 365.0, 320.0}, tv{352.0, 356.5, 366.0, 320.0}, p{1e5, 1.01e5, 1.02e5, 1e5};
  std::vector<Int> lsp{1, 3, 5, 7, 10}, lsd{0, 2, 0, 3, 0, 2, 0, 3, 1};
  std::vector<Real> lsf{0.4, 0.6, 0.0, 1.0, 0.55, 0.45, 0.5, 0.3, 0.2}, rho{0.0, 0.6, 0.4};
  std::vector<Int> vsp{1, 3, 5, 7, 7}, vsd{0, 0, 0, 1, 0, 2};
  std::vector<Real> vsf{0.1, 0.9, 0.0, 1.0, 0.0, 1.0};
  std::vector<Int> lf1{-1, -1, -1, -1}, lf2{0, 0, 0, 0}, vf1{-1, -1, -1, 0}, rbflag{-1, -1, -1, 0};
  std::vector<Int> lpos{1, 2, 3, 4}, iv{1, 10, 19, 28}, kopset = std::vector<Int>(48, 0), comps{1, 2, 3};
  std::vector<Int> kphase{0, 0, 0};
  std::vector<Real> X = std::vector<Real>(40, 0.0);
  std::vector<Real> fq{10.0}, fm{1.0}, fz{0.3, 0.5, 0.2};
  std::vector<Int> fvar{0};
  // Specification tables (kDspecNds rows, column-major).
  std::vector<Int> type, phase, basis, stage, eqflag, basphase, dact;
  std::vector<Real> target;
  std::vector<Int> complist, strlist, baslist, proptab = std::vector<Int>(size_t(kDspecNds * 15), 0);
  std::vector<Int> vtype{18}, vstage{4}, vact{1};
  std::vector<Real> side = std::vector<Real>(size_t(8 * kDspecNds), 0.0), last = std::vector<Real>(2 * kDspecNds, 0.0);
  std::vector<Real> sigma = std::vector<Real>(kDspecNds, kDspecMr), scratch = std::vector<Real>(64, 0.0);
  std::vector<Int> mask1{0, 0, 0}, mask2{0, 0, 0};
  std::vector<Real> rb = std::vector<Real>(40, 0.0);
  std::vector<Real> F, AJ;
  Int nrow = 0, nent = 0;

  Int& T(std::vector<Int>& t, Int k, Int c) { return t[size_t((c - 1) * kDspecNds + k - 1)]; }
  void flows() {
    l.assign(12, 0.0), v.assign(12, 0.0);
    for (Int j = 0; j < 4; ++j)
      for (Int i = 0; i < 3; ++i)
        l[size_t(3 * j + i)] = x[size_t(3 * j + i)] * L[size_t(j)],
                         v[size_t(3 * j + i)] = y[size_t(3 * j + i)] * V[size_t(j)];
  }
  Real mw(Int i) const { return CMPMW(i); }

  DspecColumn() {
    flows();
    type = {19, 20, 22, 25, 5, 13, 50, 36, 16};
    basis = {2, 1, 1, 2, 2, 2, 2, 1, 2};
    stage = {kDspecMi, kDspecMi, 2, 1, 2, 1, 1, 1, 1};
    phase = {0, 0, 1, 0, 0, 0, 0, 0, 0};
    eqflag = {1, 1, 1, 2, 2, 1, 1, 1, 1};
    basphase = std::vector<Int>(kDspecNds, 0);
    dact = std::vector<Int>(kDspecNds, 1);
    complist.assign(size_t(kDspecNds * kDspecCols), 0);
    strlist = baslist = complist;
    for (Int k = 1; k <= kDspecNds; ++k) T(complist, k, 1) = kDspecMi;
    // 1: ethanol mole fraction of the distillate (a product stream).
    T(strlist, 1, 1) = 1, T(strlist, 1, 2) = 0;
    T(complist, 1, 1) = 1, T(complist, 1, 2) = 1;
    T(baslist, 1, 1) = 3, T(baslist, 1, 4) = 1, T(baslist, 1, 7) = 2, T(baslist, 1, 10) = 3;
    // 2: water mass recovery in the bottoms against feed 1.
    T(strlist, 2, 1) = 1, T(strlist, 2, 3) = 3, T(strlist, 2, 4) = 0;
    T(complist, 2, 1) = 1, T(complist, 2, 2) = 2;
    T(baslist, 2, 1) = 1, T(baslist, 2, 4) = 1;
    // 3: mass flow of the whole vapour leaving stage 2 (draw kind 1).
    T(strlist, 3, 1) = -1;
    // 4: reflux to distillate (the stage-1 liquid on to stage 2 over the distillate product).
    T(baslist, 4, 1) = 1, T(baslist, 4, 2) = 2, T(baslist, 4, 3) = kDspecMi, T(baslist, 4, 4) = 1, T(baslist, 4, 5) = 0;
    const Real mws[3] = {mw(1), mw(2), mw(3)};
    target = {x[0],
              lsf[4] * l[7] * mws[1] / (fq[0] * fz[1] * mws[1]),
              v[3] * mws[0] + v[4] * mws[1] + v[5] * mws[2],
              1.5,
              tl[1],
              0,
              0,
              0,
              0};
  }

  void run(Int mode) {
    F.assign(20, -77.0), AJ.assign(200, -77.0);
    Int r = 0, inz = 0, z = 0;
    Real rel = 1e-6;
    VTDSPC(iv.data(), X.data(), r, F.data(), inz, AJ.data(), comps.data(), fq.data(), fm.data(), fz.data(), &z, &z,
           fvar.data(), &z, x.data(), y.data(), L.data(), V.data(), l.data(), v.data(), lsp.data(), lsd.data(),
           lsf.data(), rho.data(), vsp.data(), vsd.data(), vsf.data(), tl.data(), tv.data(), p.data(), lf1.data(),
           lf2.data(), vf1.data(), rbflag.data(), lpos.data(), kopset.data(), type.data(), target.data(), phase.data(),
           basis.data(), stage.data(), complist.data(), strlist.data(), baslist.data(), proptab.data(), basphase.data(),
           vtype.data(), vstage.data(), eqflag.data(), kphase.data(), side.data(), side.data() + 4 * kDspecNds,
           last.data(), last.data() + kDspecNds, sigma.data(), mask1.data(), mask2.data(), scratch.data(), &z, rel, &z,
           rb.data(), mode, vact.data(), dact.data());
    nrow = r, nent = inz;
  }
};

class DesignRows : public test::RateBasedMixture {
 protected:
  void SetUp() override {
    test::RateBasedMixture::SetUp();
    TPSR_RD3X1.i(rd3x1::NC) = 3, TPSR_RD3X1.i(rd3x1::NSTG) = 3, TPSR_RD3X1.i(rd3x1::NSTGD) = 4;
    TPSR_RD3X1.i(rd3x1::NENTRY) = 4;
    KDXR_KDXC32.i(kdxc32::NSPEC) = kDspecNds, KDXR_KDXC32.i(kdxc32::NVARY) = 1;
    DMS_GLOBAL.i(dmsw::IMISS) = kDspecMi, DMS_RGLOB.r(dmsw::RMISS) = kDspecMr, DMS_RGLOB.r(dmsw::FLOOR) = 1e-20;
    DU_RDREA4.r(3) = 0.5, DU_RDREA4.r(5) = 0.01;
    KDXR_RDR3X6.i(1) = 1, KDXR_RDR3X6.i(2) = 2, KDXR_RDR3X6.i(3) = 3, KDXR_RDR3X6.i(4) = 2;
    KDXR_RDREA6.i(rdrea6::NCVAP) = 3, KDXR_RDREA6.i(rdrea6::NCLIQ) = 3;
    VTF_VTFFRM.i(3) = 3, VTF_VTFFRM.i(4) = 4;
    KDXR_RDINDX.i(33) = 11;
  }
};

TEST_F(DesignRows, SpecificationsThatHoldGiveZeroRowsAndTheirValues) {
  DspecColumn c;
  c.run(1);
  // Five specification rows (codes 9-17 and the unknown code 50 write none), two split rows.
  ASSERT_EQ(c.nrow, 7);
  for (Int r = 0; r < 7; ++r) EXPECT_NEAR(c.F[size_t(r)], 0.0, 1e-12) << "row " << r + 1;
  const Real* z = c.rb.data() + 10;
  EXPECT_NEAR(z[0], 0.70, 1e-14);       // distillate ethanol mole fraction
  EXPECT_NEAR(z[3], 0.6 / 0.4, 1e-14);  // reflux over distillate
  EXPECT_NEAR(z[4], 355.0, 1e-12);
  // MOLE-RR: the reflux over the distillate, which includes the 10 % vapour product of stage 1.
  EXPECT_NEAR(z[5], 5.0 * 0.6 / (5.0 * 0.4 + 3.0 * 0.1), 1e-14);
  EXPECT_EQ(z[6], kDspecMr);  // no such type code
  EXPECT_NEAR(z[7], 0.4 * RDMWSM(3, c.comps.data(), c.l.data()) + 0.1 * RDMWSM(3, c.comps.data(), c.v.data()), 1e-10);
  EXPECT_EQ(z[8], kDspecMr);  // "QN" has no value here
}

TEST_F(DesignRows, MovedTargetsGiveTheResidualsOfTheirDefinitions) {
  DspecColumn c;
  c.target[0] = 0.5, c.target[3] = 2.0, c.target[4] = 350.0;
  c.run(1);
  // Purity on the distillate draw: (phi L x1 - t phi L) / Sf.
  EXPECT_NEAR(c.F[0], 0.4 * 5.0 * (0.70 - 0.5) / 0.5, 1e-12);
  // Ratio: (reflux - 2 distillate) / Sf.
  EXPECT_NEAR(c.F[3], (0.6 * 5.0 - 2.0 * 0.4 * 5.0) / 0.5, 1e-12);
  // Temperature: (TL - t) times the temperature factor.
  EXPECT_NEAR(c.F[4], (355.0 - 350.0) * 0.01, 1e-12);
  c.lsf[7] = 0.35;
  c.run(1);
  EXPECT_NEAR(c.F[5], 0.35 - 0.55 * 0.6, 1e-12);
}

// One unknown of the Jacobian check: moves the column by h in the unknown's scaled units.
using DspecKnob = std::function<void(DspecColumn&, Real)>;

DspecKnob dspec_comp(Int j, bool vap, Int i) {
  return [=](DspecColumn& c, Real h) {
    std::vector<Real>& z = vap ? c.y : c.x;
    z[size_t(3 * (j - 1) + i - 1)] += h;
    c.flows();
  };
}
DspecKnob dspec_flow(Int j, bool vap) {
  return [=](DspecColumn& c, Real h) {
    (vap ? c.V : c.L)[size_t(j - 1)] += h * 0.5;
    c.flows();
  };
}
DspecKnob dspec_frac(Int e) {
  return [=](DspecColumn& c, Real h) { c.lsf[size_t(e - 1)] += h; };
}
DspecKnob dspec_target(Int k, Real scale) {
  return [=](DspecColumn& c, Real h) { c.target[size_t(k - 1)] += h * scale; };
}
DspecKnob dspec_none() {
  return [](DspecColumn&, Real) {};
}

TEST_F(DesignRows, JacobianValuesAreTheDerivativesOfTheRows) {
  DspecColumn base;
  base.target[0] = 0.6, base.target[3] = 1.2, base.target[1] *= 0.9;  // off the solution
  base.eqflag[1] = 2;                                                 // the recovery's target an unknown too
  base.run(3);
  std::vector<std::vector<DspecKnob>> rows = {
      {dspec_comp(1, false, 1), dspec_comp(1, false, 2), dspec_comp(1, false, 3), dspec_flow(1, false), dspec_frac(1)},
      {dspec_comp(3, false, 1), dspec_comp(3, false, 2), dspec_comp(3, false, 3), dspec_flow(3, false), dspec_frac(5),
       dspec_target(2, 1.0)},
      {dspec_comp(2, true, 1), dspec_comp(2, true, 2), dspec_comp(2, true, 3), dspec_flow(2, true), dspec_none()},
      {dspec_comp(1, false, 1), dspec_comp(1, false, 2), dspec_comp(1, false, 3), dspec_flow(1, false), dspec_frac(2),
       dspec_frac(1), dspec_target(4, 1.0)},
      {[](DspecColumn& c, Real h) { c.tl[1] += h / 0.01; }, dspec_target(5, 1.0 / 0.01)},
      {dspec_frac(8), dspec_frac(9)},
      {dspec_frac(8), dspec_frac(9)},
  };
  Int n = 0;
  for (const auto& r : rows) n += Int(r.size());
  ASSERT_EQ(base.nrow, 7);
  ASSERT_EQ(base.nent, n);
  Int at = 0;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t m = 0; m < rows[r].size(); ++m, ++at) {
      const Real h = 1e-6;
      DspecColumn up = base, dn = base;
      rows[r][m](up, h), rows[r][m](dn, -h);
      up.run(1), dn.run(1);
      const Real fd = (up.F[r] - dn.F[r]) / (2 * h);
      EXPECT_NEAR(base.AJ[size_t(at)], fd, 1e-6 * std::max(1.0, std::fabs(fd)))
          << "row " << r + 1 << " entry " << m + 1;
    }
}

TEST_F(DesignRows, SquareRootCompositionUnknownsCarryTheirChainFactor) {
  VT_VTGPAR.i(vtgpar::XTRANS) = 1, VT_VTGPAR.i(vtgpar::YTRANS) = 1;
  DspecColumn base;
  base.target[0] = 0.6;
  // Stage 1 liquid unknowns at 1..3; stage 2 vapour after its liquid block of 4 words: 14..16.
  for (Int i = 0; i < 3; ++i) base.X[size_t(i)] = std::sqrt(base.x[size_t(i)]);
  for (Int i = 0; i < 3; ++i) base.X[size_t(13 + i)] = std::sqrt(base.y[size_t(3 + i)]);
  base.run(3);
  const auto in_u = [&](Int row, bool vap, Int j, Int i) {
    const Real h = 1e-6;
    Real f[2];
    for (int s = 0; s < 2; ++s) {
      DspecColumn c = base;
      std::vector<Real>& z = vap ? c.y : c.x;
      const Real u = std::sqrt(z[size_t(3 * (j - 1) + i - 1)]) + (s == 0 ? h : -h);
      z[size_t(3 * (j - 1) + i - 1)] = u * u;
      c.flows();
      c.run(1);
      f[s] = c.F[size_t(row - 1)];
    }
    return (f[0] - f[1]) / (2 * h);
  };
  for (Int i = 1; i <= 3; ++i) EXPECT_NEAR(base.AJ[size_t(i - 1)], in_u(1, false, 1, i), 1e-6);
  for (Int i = 1; i <= 3; ++i) EXPECT_NEAR(base.AJ[size_t(10 + i - 1)], in_u(3, true, 2, i), 1e-6);
  VT_VTGPAR.i(vtgpar::XTRANS) = 0, VT_VTGPAR.i(vtgpar::YTRANS) = 0;
}

TEST_F(DesignRows, StreamTermsEdgeCases) {
  DspecColumn c;
  Int j = 1, jr = 3, h = 2, k = 3, b = 2, ncs = 3, mode = 0, one = 1;
  Real val = -1.0, ds = -1.0;
  std::vector<Real> der(3, -1.0);
  // The stage-1 liquid goes on to stage 2, not 3: nothing, and no derivatives.
  VTAVMW(j, jr, h, k, b, c.iv.data(), c.X.data(), val, der.data(), ds, ncs, c.mask1.data(), c.comps.data(), c.x.data(),
         c.y.data(), c.L.data(), c.V.data(), c.l.data(), c.v.data(), c.lsp.data(), c.lsd.data(), c.lsf.data(),
         c.vsp.data(), c.vsd.data(), c.vsf.data(), c.lf1.data(), c.lf2.data(), c.vf1.data(), c.kphase.data(), mode);
  EXPECT_EQ(val, 0.0);
  VTAVMW(j, jr, h, k, b, c.iv.data(), c.X.data(), val, der.data(), ds, ncs, c.mask1.data(), c.comps.data(), c.x.data(),
         c.y.data(), c.L.data(), c.V.data(), c.l.data(), c.v.data(), c.lsp.data(), c.lsd.data(), c.lsf.data(),
         c.vsp.data(), c.vsd.data(), c.vsf.data(), c.lf1.data(), c.lf2.data(), c.vf1.data(), c.kphase.data(), one);
  EXPECT_EQ(ds, 0.0);
  for (Real d : der) EXPECT_EQ(d, 0.0);
  // Every component on the molar basis: the derivative is the phase flow's alone.
  jr = 2, k = 2;
  VTAVMW(j, jr, h, k, b, c.iv.data(), c.X.data(), val, der.data(), ds, ncs, c.mask1.data(), c.comps.data(), c.x.data(),
         c.y.data(), c.L.data(), c.V.data(), c.l.data(), c.v.data(), c.lsp.data(), c.lsd.data(), c.lsf.data(),
         c.vsp.data(), c.vsd.data(), c.vsf.data(), c.lf1.data(), c.lf2.data(), c.vf1.data(), c.kphase.data(), one);
  EXPECT_EQ(ds, 1.0);
  for (Real d : der) EXPECT_EQ(d, 0.0);
  // A vapour term at the decanter position, which has no vapour, is 0.
  j = 4, h = 1, k = 1;
  VTAVMW(j, jr, h, k, b, c.iv.data(), c.X.data(), val, der.data(), ds, ncs, c.mask1.data(), c.comps.data(), c.x.data(),
         c.y.data(), c.L.data(), c.V.data(), c.l.data(), c.v.data(), c.lsp.data(), c.lsd.data(), c.lsf.data(),
         c.vsp.data(), c.vsd.data(), c.vsf.data(), c.lf1.data(), c.lf2.data(), c.vf1.data(), c.kphase.data(), mode);
  EXPECT_EQ(val, 0.0);
}

TEST_F(DesignRows, InactiveAndRowlessSpecsStoreValuesOnly) {
  DspecColumn c;
  c.eqflag[0] = 0;  // value only
  c.dact[1] = 0;    // inactive: neither value nor row
  c.rb[11] = -5.0;
  c.run(3);
  EXPECT_EQ(c.nrow, 5);
  EXPECT_NEAR(c.rb[10], 0.70, 1e-14);
  EXPECT_EQ(c.rb[11], -5.0);
}

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// A PROP-DIFF specification: the temperature of the stage-2 liquid less that of the stage-3
// liquid, through the property-set facility; its row is the scaled difference and its Jacobian
// the two temperature entries only.
TEST_F(DesignRows, PropertyDifferenceOfTwoStageTemperatures) {
  DspecColumn c;
  const Int set = upp::define({{upp::TEMP, upp::LIQUID}});
  ASSERT_GT(set, 0);
  c.type[5] = 7, c.stage[5] = 2, c.eqflag[5] = 1, c.target[5] = 355.0 - 365.0;
  c.T(c.strlist, 6, 1) = 0, c.T(c.baslist, 6, 1) = -3;
  const auto prop = [&](Int col) -> Int& { return c.proptab[size_t((col - 1) * kDspecNds + 5)]; };
  prop(1) = prop(2) = set, prop(13) = prop(14) = 2, prop(15) = 2;
  c.run(3);
  ASSERT_EQ(c.nrow, 8);
  EXPECT_NEAR(c.F[5], 0.0, 1e-12);
  EXPECT_NEAR(c.rb[15], -10.0, 1e-12);
  EXPECT_NEAR(c.sigma[5], 10.0, 1e-12);  // a missing scale becomes the target's magnitude
  // Two stage blocks of 12 entries (liquid 3 + 2, vapour 3 + 2, both temperatures), after the
  // 24 entries of the rows before.
  ASSERT_EQ(c.nent, 24 + 24 + 4);
  for (Int m = 0; m < 24; ++m) {
    const Real want = m == 10 ? 1.0 / (0.01 * 10.0) : m == 22 ? -1.0 / (0.01 * 10.0) : 0.0;
    EXPECT_NEAR(c.AJ[size_t(24 + m)], want, 1e-6) << "entry " << m + 1;
  }
  c.tl[1] += 1.0;
  c.run(1);
  EXPECT_NEAR(c.F[5], 1.0 / 10.0, 1e-12);
}

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// A PROP specification on the liquid enthalpy of stage 2: its temperature entry is the
// derivative of the row (a step of a tenth of a kelvin or less, not of 100 K).
TEST_F(DesignRows, PropertyTemperatureEntryIsTheRowsDerivative) {
  DspecColumn c;
  const Int set = upp::define({{upp::HMX, upp::LIQUID}});
  ASSERT_GT(set, 0);
  c.type[5] = 6, c.stage[5] = 2, c.eqflag[5] = 1, c.target[5] = -1.0e6, c.sigma[5] = 1.0e5;
  c.T(c.strlist, 6, 1) = 0;
  const auto prop = [&](Int col) -> Int& { return c.proptab[size_t((col - 1) * kDspecNds + 5)]; };
  prop(1) = set, prop(13) = 2, prop(15) = 0;
  c.run(3);
  ASSERT_EQ(c.nrow, 8);
  ASSERT_LT(std::fabs(c.rb[15]), 1.0e8);  // an enthalpy came back
  const Real h = 1e-3;
  DspecColumn up = c, dn = c;
  up.tl[1] += h / 0.01, dn.tl[1] -= h / 0.01;
  up.run(1), dn.run(1);
  const Real fd = (up.F[5] - dn.F[5]) / (2 * h);
  EXPECT_GT(std::fabs(fd), 1e-4);
  EXPECT_NEAR(c.AJ[size_t(24 + 10)], fd, 1e-3 * std::fabs(fd));
}

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// The same column laid out for the rate-based walk: every position an equilibrium position with
// its draws, the specifications and the decanter split as the block's tables hold them.
struct DspecLayout {
  vt::Shape sh;
  vt::Lists ls;
  explicit DspecLayout(const DspecColumn& c) {
    sh.nc = sh.nctot = 3, sh.nstg = 3, sh.ndec = 1, sh.nds = kDspecNds, sh.nvary = 1, sh.dsin = true;
    sh.r3x6[1] = 1, sh.r3x6[2] = 2, sh.r3x6[3] = 3, sh.r3x6[4] = 2;
    ls.v = c.kphase, ls.compno = c.comps, ls.compid = {"ETOH", "H2O", "MEOH"}, ls.bid = "B1";
    for (Int j = 1; j <= 4; ++j) {
      vt::Seg s;
      s.f0 = on(c.lf1[size_t(j - 1)]), s.f2 = on(c.vf1[size_t(j - 1)]), s.e = 1;
      ls.seg.push_back(s);
    }
    ls.lsd = c.lsp, ls.lsddest = c.lsd, ls.vsd = c.vsp, ls.vsddest = c.vsd;
    ls.lsdval.assign(c.lsd.size(), ls.rmiss), ls.vsdval.assign(c.vsd.size(), ls.rmiss);
    test::rb_sources_from_draws(ls, 4);
    ls.nodec = {true, false, true}, ls.deccode = {0};
    ls.lholdval.assign(4, ls.rmiss), ls.vholdval.assign(4, ls.rmiss);
    ls.dstype = c.type, ls.dsact = c.dact, ls.dscode = c.eqflag, ls.dsbasis = c.basis;
    ls.dsphase = c.phase, ls.dsstage = c.stage, ls.dsbphase = c.basphase;
    ls.dscomp = c.complist, ls.dsstr = c.strlist, ls.dsbase = c.baslist;
    ls.dscols[0] = ls.dscols[1] = ls.dscols[2] = kDspecCols;
    ls.prodstage = c.lpos, ls.imiss = kDspecMi;
    ls.mvact = c.vact, ls.mvtype = c.vtype, ls.mvstage = {c.lpos[size_t(c.vstage[0] - 1)]};
  }
};

// Every unknown of a walk by its column, and the columns of every row.
struct DspecWalk : vt::Sink {
  std::vector<vt::Item> vars, rows;
  std::vector<std::vector<Int>> cols;
  void var(const vt::Item& e) override { vars.push_back(e); }
  void eqn(const vt::Item& e) override { rows.push_back(e), cols.emplace_back(); }
  bool wants_entries() const override { return true; }
  void entry(Int c) override { cols.back().push_back(c); }
};

// The pattern of every specification row and split row lists exactly as many entries as the rows'
// Jacobian writes values, each on an unknown the row reads.
TEST_F(DesignRows, PatternHoldsTheEntriesTheJacobianWrites) {
  DspecColumn c;
  c.eqflag[1] = 2;
  const DspecLayout d(c);
  const vt::Layout lay(d.sh, d.ls);
  DspecWalk w;
  lay.variables(w);
  lay.equations(w);
  std::vector<size_t> spec_rows, split_rows;
  for (size_t n = 0; n < w.rows.size(); ++n) {
    if (w.rows[n].kind == vt::K::DSEQ) spec_rows.push_back(n);
    if (w.rows[n].kind == vt::K::VARYEQ) split_rows.push_back(n);
  }
  ASSERT_EQ(spec_rows.size(), 5u);
  ASSERT_EQ(split_rows.size(), 2u);
  // Each row alone: the entries its Jacobian pass writes.
  for (size_t r = 0; r < spec_rows.size(); ++r) {
    const Int k = w.rows[spec_rows[r]].a;
    DspecColumn one = c;
    for (Int m = 1; m <= kDspecNds; ++m) one.dact[size_t(m - 1)] = m == k ? 1 : 0;
    one.vact[0] = 0;
    one.run(3);
    ASSERT_EQ(one.nrow, 1) << "specification " << k;
    EXPECT_EQ(Int(w.cols[spec_rows[r]].size()), one.nent) << "specification " << k;
  }
  DspecColumn split = c;
  for (Int& a : split.dact) a = 0;
  split.run(3);
  ASSERT_EQ(split.nrow, 2);
  EXPECT_EQ(Int(w.cols[split_rows[0]].size() + w.cols[split_rows[1]].size()), split.nent);
  // The unknowns each row reads: the purity of the distillate draw reads stage 1's liquid and its
  // first draw; the temperature its stage's temperature and its own target unknown.
  const auto kinds = [&](size_t row) {
    std::vector<vt::K> out;
    for (Int col : w.cols[row]) out.push_back(w.vars.at(size_t(col - 1)).kind);
    return out;
  };
  using vt::K;
  EXPECT_EQ(kinds(spec_rows[0]), (std::vector<K>{K::LMFRC, K::LMFRC, K::LMFRC, K::TLIQ, K::LSDR}));
  EXPECT_EQ(kinds(spec_rows[4]), (std::vector<K>{K::TEMP, K::DSVAR}));
  for (Int col : w.cols[spec_rows[0]]) EXPECT_EQ(w.vars.at(size_t(col - 1)).j, 1);
  EXPECT_EQ(w.vars.at(size_t(w.cols[spec_rows[4]][0] - 1)).j, 2);
  // The recovery's and the ratio's own unknowns are the first and second specification unknowns.
  EXPECT_EQ(w.vars.at(size_t(w.cols[spec_rows[1]].back() - 1)).a, 2);
  EXPECT_EQ(w.vars.at(size_t(w.cols[spec_rows[3]].back() - 1)).a, 4);
}

// A property specification's row holds the unknowns of every stage carrying its stream, as many
// as its Jacobian writes: stage 2's liquid and first draw, its vapour and first draw, its
// temperature.
TEST_F(DesignRows, PropertyPatternHoldsTheEntriesTheJacobianWrites) {
  DspecColumn c;
  const Int set = upp::define({{upp::HMX, upp::LIQUID}});
  ASSERT_GT(set, 0);
  c.type[5] = 6, c.stage[5] = 2, c.eqflag[5] = 1, c.target[5] = -1.0e6, c.sigma[5] = 1.0e5;
  c.T(c.strlist, 6, 1) = 0;
  c.proptab[size_t(0 * kDspecNds + 5)] = set, c.proptab[size_t(12 * kDspecNds + 5)] = 2;
  for (Int m = 1; m <= kDspecNds; ++m) c.dact[size_t(m - 1)] = m == 6 ? 1 : 0;
  c.vact[0] = 0;
  c.rbflag = {0, 0, 0, 0};  // equilibrium stages, as the layout lays them out
  DspecLayout d(c);
  d.ls.dsprop = c.proptab;
  const vt::Layout lay(d.sh, d.ls);
  DspecWalk w;
  lay.variables(w);
  lay.equations(w);
  size_t row = w.rows.size();
  for (size_t n = 0; n < w.rows.size(); ++n)
    if (w.rows[n].kind == vt::K::DSEQ) row = n;
  ASSERT_LT(row, w.rows.size());
  c.run(3);
  ASSERT_EQ(c.nrow, 1);
  EXPECT_EQ(Int(w.cols[row].size()), c.nent);
  using vt::K;
  std::vector<K> kinds;
  for (Int col : w.cols[row]) kinds.push_back(w.vars.at(size_t(col - 1)).kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::LMFRC, K::LMFRC, K::LMFRC, K::TLIQ, K::LSDR, K::VMFRC, K::VMFRC, K::VMFRC,
                                   K::TVAP, K::VSDR, K::TEMP}));
}

}  // namespace
}  // namespace kdx
