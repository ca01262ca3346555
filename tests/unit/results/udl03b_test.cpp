// Results of a converged two-phase column: the products carry the converged end flows, their
// states agree with the engine's flash at their temperature and pressure, the column's mass and
// energy balances close over feeds, products and heat outlets, and the result words and profiles
// say what the profiles hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/streams/shs.h"
#include "engine/uu/rloadb.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/results/udl03b_ctx.h"
#include "src/shared/weights.h"
#include "tests/support/records.h"
#include "tests/unit/results/results_fixture.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

using restest::ResultsColumn;

iotest::ColumnSpec binary() {
  iotest::ColumnSpec s;
  s.comps = {"BENZENE", "TOLUENE"};
  s.z = {0.5, 0.5};
  return s;
}

iotest::ColumnSpec ternary() {
  iotest::ColumnSpec s;
  s.comps = {"BENZENE", "TOLUENE", "O-XYLENE"};
  s.z = {0.3, 0.4, 0.3};
  s.nstg = 12;
  s.feed_stage = 6;
  s.d = 0.014;
  s.rr = 2.5;
  return s;
}

// The converged column with distillate and bottoms liquids and the condenser and reboiler heat
// streams as its outlets, after the final results.
class ConvergedResults : public ::testing::TestWithParam<const char*> {
 protected:
  void converge(const iotest::ColumnSpec& s) {
    std::string err;
    ASSERT_TRUE(r.build(s, err)) << err;
    ASSERT_EQ(r.col.solve(), 0) << r.col.transcript();
    r.outlets_at({{1, 0}, {r.n(), 0}}, {1, r.n()});
    r.publish();
    UU_KDXRC1.i(uurc1::STATUS) = 0;
    r.run();
    ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << r.col.transcript();
  }
  iotest::ColumnSpec spec() const { return std::string(GetParam()) == "Binary" ? binary() : ternary(); }
  ResultsColumn r;
};

// Each product holds the converged end flows and the components close over the column.
TEST_P(ConvergedResults, ProductsCarryTheEndFlowsAndCloseTheComponentBalances) {
  converge(spec());
  const auto& s = r.col.spec();
  const Int n = r.n(), nc = r.nc();
  const Real d = s.d, b = s.feed - s.d;
  EXPECT_NEAR(r.sv(1, nc + 1), d, 1e-12);
  EXPECT_NEAR(r.sv(2, nc + 1), b, 1e-12);
  for (Int i = 1; i <= nc; ++i) {
    EXPECT_NEAR(r.sv(1, i), d * r.col.xm(i, 1), 1e-14) << "distillate " << i;
    EXPECT_NEAR(r.sv(2, i), b * r.col.xm(i, n), 1e-14) << "bottoms " << i;
    EXPECT_NEAR(r.sv(1, i) + r.sv(2, i), s.feed * s.z[i - 1], 1e-8 * s.feed) << "component " << i;
  }
  EXPECT_EQ(r.sv(1, nc + 2), r.col.t[0]);
  EXPECT_EQ(r.sv(2, nc + 2), r.col.t[n - 1]);
  EXPECT_EQ(r.sv(1, nc + 3), r.col.p[0]);
  EXPECT_EQ(r.sv(1, nc + 5), 0.0);
  EXPECT_EQ(r.sv(1, nc + 6), 1.0);
}

// A product's enthalpy and vapour fraction are those the engine's flash finds at the product's
// temperature and pressure; its weight is the composition's and its density a liquid's.
TEST_P(ConvergedResults, ProductStatesAgreeWithAFlashAtTheirTemperatureAndPressure) {
  converge(spec());
  const Int nc = r.nc();
  for (Int k = 1; k <= 2; ++k) {
    std::vector<Real> v(static_cast<size_t>(nc + 9));
    for (Int w = 1; w <= nc + 9; ++w) v[static_cast<size_t>(w - 1)] = r.sv(k, w);
    Real t = v[static_cast<size_t>(nc + 1)], p = v[static_cast<size_t>(nc + 2)], test = t;
    const Int one = 1, kind = 2, phases = 2, zero = 0, maxit = 50, level = 0;
    const Real tol = 1e-10;
    Int status = 0;
    Word rwork[64]{}, iwork[64]{};
    FLSH_FLASH(v.data(), &one, &one, &one, r.opt.data(), &kind, &phases, &zero, &maxit, &tol, &t, &p, &test, &level,
               &level, nullptr, nullptr, rwork, iwork, &status);
    ASSERT_EQ(FLSH_FLSTAT(&zero, &status), 0) << "product " << k;
    const Real h = r.sv(k, nc + 4);
    EXPECT_NEAR(v[static_cast<size_t>(nc + 3)], h, 1e-6 * std::abs(h)) << "product " << k;
    EXPECT_NEAR(v[static_cast<size_t>(nc + 4)], 0.0, 1e-6) << "product " << k;
    std::vector<Real> z(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) z[static_cast<size_t>(i - 1)] = r.sv(k, i) / r.sv(k, nc + 1);
    EXPECT_NEAR(r.sv(k, nc + 9), r.mw(z.data()), 1e-12);
    EXPECT_GT(r.sv(k, nc + 8), 600.0);  // aromatics liquids near their boiling points
    EXPECT_LT(r.sv(k, nc + 8), 900.0);
  }
}

// Feed enthalpy = products' enthalpies + the heat the heat outlets carry away.
TEST_P(ConvergedResults, HeatOutletsCloseTheEnergyBalance) {
  converge(spec());
  const auto& s = r.col.spec();
  const Int nc = r.nc(), n = r.n();
  const Real hin = r.col.hf[static_cast<size_t>(s.feed_stage - 1)];
  Real hout = r.heat(3) + r.heat(4);
  for (Int k = 1; k <= 2; ++k) hout += r.sv(k, nc + 1) * r.sv(k, nc + 9) * r.sv(k, nc + 4);
  EXPECT_NEAR(hout, hin, 1e-8 * std::abs(r.col.q[static_cast<size_t>(n - 1)]));
  EXPECT_GT(r.heat(3), 0.0) << "the condenser takes heat out";
  EXPECT_LT(r.heat(4), 0.0) << "the reboiler puts heat in";
  EXPECT_EQ(r.rv(88), r.col.q[0]);
  EXPECT_EQ(r.rv(89), r.col.q[static_cast<size_t>(n - 1)]);
}

// Distillate, bottoms, reflux and boilup on the three bases against the profiles: the mole and
// mass flows of the products add up to the feed's.
TEST_P(ConvergedResults, ColumnResultWordsFollowTheProfiles) {
  converge(spec());
  const auto& s = r.col.spec();
  const Int n = r.n(), nc = r.nc();
  const Real d = s.d, b = s.feed - s.d, vb = r.col.v[static_cast<size_t>(n - 1)];
  EXPECT_NEAR(r.rv(182), d, 1e-14);
  EXPECT_NEAR(r.rv(183), b, 1e-14);
  EXPECT_NEAR(r.rv(184), s.rr, 1e-8);
  EXPECT_NEAR(r.rv(185), s.rr * d, 1e-10);
  EXPECT_NEAR(r.rv(186), vb / b, 1e-12);
  EXPECT_EQ(r.rv(187), vb);
  EXPECT_EQ(r.rv(188), DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_NEAR(r.rv(268) + r.rv(269), 1.0, 1e-12);
  EXPECT_EQ(r.rv(210), 0.0) << "total condenser";
  const Real fmass = s.feed * r.mw(s.z.data());
  EXPECT_NEAR(r.rv(189) + r.rv(190), fmass, 1e-8 * fmass);
  EXPECT_NEAR(r.rv(189), r.sv(1, nc + 1) * r.sv(1, nc + 9), 1e-12);
  Real fvol = 0;
  for (Int i = 1; i <= nc; ++i) fvol += s.feed * s.z[static_cast<size_t>(i - 1)] * CMPVLS(i);
  EXPECT_NEAR(r.rv(196) + r.rv(197), fvol, 1e-8 * fvol);
  EXPECT_EQ(r.rv(204), r.col.p[0]);
  EXPECT_NEAR(r.rv(123), s.rr * d, 1e-10);
  EXPECT_EQ(r.iv(1314), 0);
  EXPECT_EQ(r.iv(1315), 0);
  EXPECT_EQ(r.iv(345), n);
  EXPECT_EQ(r.iv(417), 2);
  EXPECT_EQ(r.iv(418), 2);
  EXPECT_EQ(r.iv(1318), 1);
  EXPECT_EQ(r.blkctl[5], 2) << "results complete";
}

// Crystals on the converged column's ends (toluene standing in for the salt's solid): stage 1's
// row holds those it sends down with the reflux, the distillate being the same slurry, so the
// distillate takes them in the ratio of its liquid to the reflux; the bottoms take all of the
// bottom stage's. The distillate's and bottoms' streams, the distillate, bottoms and reflux words
// and the mass-basis words count them, and the column's toluene closes with them.
TEST(EndCrystals, DistillateRefluxAndBottomsTakeTheirCrystals) {
  ResultsColumn r;
  std::string err;
  ASSERT_TRUE(r.build(binary(), err)) << err;
  ASSERT_EQ(r.col.solve(), 0) << r.col.transcript();
  r.outlets_at({{1, 0}, {r.n(), 0}}, {1, r.n()});
  r.publish();
  const Int n = r.n(), nc = r.nc(), solid = 2;
  const Real top = 2e-4, bottom = 3e-4;
  r.one_solid(solid, n);
  r.sec(882, 1) = r.sec(882, 2) = top;
  r.sec(882, 2 * n - 1) = r.sec(882, 2 * n) = bottom;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  r.run();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  const auto& s = r.col.spec();
  const Real d = s.d, b = s.feed - s.d, reflux = r.col.l[0], drawn = top * d / reflux;
  EXPECT_NEAR(r.sv(1, nc + 1), d + drawn, 1e-15);
  EXPECT_NEAR(r.sv(2, nc + 1), b + bottom, 1e-15);
  EXPECT_NEAR(r.rv(182), d + drawn, 1e-14);
  EXPECT_NEAR(r.rv(183), b + bottom, 1e-14);
  EXPECT_NEAR(r.rv(185), reflux + top, 1e-14);
  EXPECT_NEAR(r.rv(184), (reflux + top) / (d + drawn), 1e-12);
  EXPECT_NEAR(r.rv(189), r.sv(1, nc + 1) * r.sv(1, nc + 9), 1e-12);
  EXPECT_NEAR(r.rv(190), r.sv(2, nc + 1) * r.sv(2, nc + 9), 1e-12);
  EXPECT_NEAR(r.sv(1, solid) + r.sv(2, solid), s.feed * s.z[1] + drawn + bottom, 1e-12);
  test::reset_records();
}

// Stage profiles: total liquid with its draw and vapour per stage, the compositions scattered to
// the simulation's list, mass fractions that sum to one.
TEST_P(ConvergedResults, StageProfilesHoldFlowsCompositionsAndMassFractions) {
  converge(spec());
  const auto& s = r.col.spec();
  const Int n = r.n(), nc = r.nc();
  EXPECT_EQ(r.sec(109, 1), r.col.l[0] + r.col.wl[0]);
  EXPECT_NEAR(r.sec(109, 1), (1 + s.rr) * s.d, 1e-10);
  EXPECT_EQ(r.sec(109, n), r.col.l[static_cast<size_t>(n - 1)]);
  EXPECT_EQ(r.sec(2155, 1), r.col.l[0]);
  for (Int j = 1; j <= n; ++j) {
    EXPECT_EQ(r.sec(112, j), r.col.v[static_cast<size_t>(j - 1)]) << j;
    EXPECT_EQ(r.sec(222, j), r.col.wl[static_cast<size_t>(j - 1)]) << j;
    Real sum = 0, mass = 0;
    for (Int i = 1; i <= nc; ++i) {
      EXPECT_EQ(r.sec(1043, (j - 1) * nc + i), r.col.xm(i, j));
      EXPECT_EQ(r.sec(1046, (j - 1) * nc + i), r.col.ym(i, j));
      sum += r.sec(1477, (j - 1) * nc + i);
      mass += r.col.xm(i, j) * CMPMW(i);
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);
    EXPECT_NEAR(r.sec(1477, (j - 1) * nc + 1), r.col.xm(1, j) * CMPMW(1) / mass, 1e-14);
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, ConvergedResults, ::testing::Values("Binary", "Ternary"),
                         [](const auto& info) { return std::string(info.param); });

// Hand-set states on the fixture's initial profiles (every stage at its bubble point).
class HandResults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(r.build(binary(), err)) << err;
    for (Int j = 1; j <= r.n(); ++j) r.col.q[static_cast<size_t>(j - 1)] = 0.0;
    r.col.q[0] = -1.0e6;
    r.col.q[static_cast<size_t>(r.n() - 1)] = 1.1e6;
  }
  ResultsColumn r;
};

// A vapour side draw is a saturated vapour of the stage: all vapour, and at 1 atm an ideal gas's
// density P MW / (R T).
TEST_F(HandResults, VapourDrawIsTheStagesVapourAtIdealGasDensity) {
  const Int j = 4, nc = r.nc();
  r.col.wv[j - 1] = 0.002;
  r.outlets_at({{j, 1}}, {});
  r.publish();
  r.run();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(r.sv(1, nc + 1), 0.002);
  for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(r.sv(1, i), 0.002 * r.col.ym(i, j), 1e-16);
  EXPECT_EQ(r.sv(1, nc + 5), 1.0);
  const Real t = r.col.t[j - 1], p = r.col.p[j - 1], mw = r.sv(1, nc + 9);
  EXPECT_NEAR(r.sv(1, nc + 8), p * mw / (8314.46 * t), 1e-3 * p * mw / (8314.46 * t));
}

// A pseudo-product at the reboiler outlet (code 4) without a given flow mixes the bottom stage's
// liquid and vapour: flow L + V, vapour fraction V/(L + V), enthalpy weighted by phase.
TEST_F(HandResults, ReboilerOutletMixesTheBottomStagesPhases) {
  const Int n = r.n(), nc = r.nc();
  r.outlets_at({{r.imiss(), 0}}, {});
  r.ent(1003, 1) = n;
  r.ent(1004, 1) = 4;
  r.ent(1009, 1) = 1;
  r.publish();
  r.run();
  const Real l = r.col.l[n - 1], v = r.col.v[n - 1], vf = v / (l + v);
  EXPECT_NEAR(r.sv(1, nc + 1), l + v, 1e-15);
  EXPECT_NEAR(r.sv(1, nc + 5), vf, 1e-15);
  std::vector<Real> x(static_cast<size_t>(nc)), y(x);
  for (Int i = 1; i <= nc; ++i) {
    x[i - 1] = r.col.xm(i, n);
    y[i - 1] = r.col.ym(i, n);
    EXPECT_NEAR(r.sv(1, i), l * x[i - 1] + v * y[i - 1], 1e-15);
  }
  const Real t = r.col.t[n - 1], hl = r.col.h_liquid(t, x), hv = r.col.h_vapour(t, y);
  const Real mw = (1 - vf) * r.mw(x.data()) + vf * r.mw(y.data());
  EXPECT_NEAR(r.sv(1, nc + 9), mw, 1e-12);
  EXPECT_NEAR(r.sv(1, nc + 4) * mw, (1 - vf) * hl + vf * hv, 1e-9 * std::abs(hv));
}

// The flash options handed to the engine for each product do not land in the stages'
// property-option records, which the stages' later property calls read.
TEST_F(HandResults, ProductFlashOptionsLeaveTheStagesOptionRecords) {
  r.outlets_at({{1, 0}, {4, 1}, {r.n(), 0}}, {});
  r.publish();
  const std::vector<Int> before = r.opt;
  r.run();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(r.opt, before);
}

// A given pseudo-product flow stands; a product without flow keeps its state words.
TEST_F(HandResults, GivenFlowStandsAndAnEmptyProductKeepsItsState) {
  const Int nc = r.nc();
  r.outlets_at({{r.imiss(), 0}, {5, 1}}, {});
  r.ent(1003, 1) = 3;
  r.ent(1004, 1) = 0;
  r.sec(1005, 1) = 0.001;
  r.col.wv[4] = 0.0;
  r.sv(2, nc + 2) = 123.0;
  r.publish();
  r.run();
  EXPECT_EQ(r.sv(1, nc + 1), 0.001);
  EXPECT_EQ(r.sv(1, nc + 2), r.col.t[2]);
  EXPECT_EQ(r.sv(2, nc + 1), 0.0);
  EXPECT_EQ(r.sv(2, nc + 2), 123.0);
}

// Each heat outlet hands the engine a description of the heat its stage gives: the stage's
// temperature and pressure, the stream's duty and the default heat-load options; the condenser's
// at the subcooled reflux temperature while the reflux is subcooled, the stage's own temperature
// left as it was. A block whose utilities take its duties (INTV 964) hands them over with the
// subcooling duty.
TEST_F(HandResults, HeatOutletsDescribeTheHeatTheirStageGives) {
  const Int n = r.n();
  r.outlets_at({{1, 0}}, {1, n});
  r.publish();
  const Real t1 = r.col.t[0], tsub = t1 - 5.0;
  UU_KDXRC1.i(uurc1::SUBCOOL) = 2;
  UU_KDXRC1.i(24) = 1;  // the reflux subcooled alone: the distillate leaves at the top stage's temperature
  UU_KDXC10.r(uufw::TSUB) = tsub;
  UU_KDXC10.r(uufw::QSUB) = -2.0e4;
  r.iv(964) = 1;
  r.run();
  UU_KDXRC1.i(uurc1::SUBCOOL) = 0;
  UU_KDXRC1.i(24) = 0;
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(r.col.t[0], t1);
  const uu::HeatLoad* top = uu::heat_load(r.outlets[1]);
  const uu::HeatLoad* bottom = uu::heat_load(r.outlets[2]);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(top->stage, 1);
  EXPECT_EQ(top->t, tsub);
  EXPECT_EQ(top->p, r.col.p[0]);
  EXPECT_EQ(top->duty, r.heat(2));
  EXPECT_EQ(bottom->stage, n);
  EXPECT_EQ(bottom->t, r.col.t[static_cast<size_t>(n - 1)]);
  EXPECT_EQ(bottom->duty, r.heat(3));
  EXPECT_EQ(top->opt1, 3);
  EXPECT_EQ(top->opt2, 1);
  EXPECT_EQ(top->opt4, 1);
  EXPECT_EQ(top->opt8, 1.0);
  EXPECT_EQ(top->opt3, DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(top->points, 0);
  const uu::DutyHandover& h = uu::duty_handover();
  EXPECT_EQ(h.calls, 1);
  ASSERT_EQ(h.q.size(), static_cast<size_t>(n));
  for (Int j = 1; j <= n; ++j) EXPECT_EQ(h.q[static_cast<size_t>(j - 1)], r.col.q[static_cast<size_t>(j - 1)]);
  EXPECT_EQ(h.qsub, UU_KDXC10.r(uufw::QSUB));
}

// A heat stream entering the condenser reduces what the condenser's heat outlet carries; a side
// heater's outlet carries minus its stage duty; the inlet keeps the duty the column used.
TEST_F(HandResults, HeatOutletsNetTheAttachedInletHeatStream) {
  r.col.q[5] = 2.0e5;
  r.outlets_at({{1, 0}}, {1, 6});
  const Int feed = shs::new_material_stream(r.nc()), qs = shs::new_heat_stream();
  r.inlets = {feed, qs};
  r.nin = 2;
  r.nqin = 1;
  r.qin = {-3.0e5};
  const Int s42 = r.list(42, 2);
  r.intv[static_cast<size_t>(s42 - 1)] = 5;
  r.intv[static_cast<size_t>(s42)] = 1;
  DMS_PLEX[SHS_LOCATS(&qs) - 1].r = -3.0e5;
  r.publish();
  r.run();
  EXPECT_EQ(r.heat(2), -3.0e5 - (-1.0e6));
  EXPECT_EQ(r.heat(3), -2.0e5);
  EXPECT_EQ(DMS_PLEX[SHS_LOCATS(&qs) - 1].r, -3.0e5);
}

// The final value of a D:F (or, when one is varied, B:F) variable lands in the first ratio
// variable's slot, within its bounds unless the algorithm or the method lets it run free; a
// feed-flow variable scales its feed to the flow the column found.
struct RatioCase {
  const char* label;
  Int second_type, ialg, idsm;
  Real lo, hi, expected;
};

class ManipulatedVariables : public HandResults, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(ManipulatedVariables, RatioEndsInItsSlotWithinItsBounds) {
  const RatioCase& k = GetParam();
  const Int nc = r.nc();
  r.outlets_at({{1, 0}}, {});
  const Int feed = shs::new_material_stream(nc);
  r.inlets = {feed};
  Real* fv = &DMS_PLEX[SHS_LOCATS(&feed) - 1].r;
  for (Int i = 0; i < nc; ++i) fv[i] = 0.015;
  fv[nc] = 0.03;
  r.feed_totals = {0.04};
  r.feed_factors = {1.0};
  r.iv(2236) = 3;
  r.list(2217, 3);
  r.list(2207, 3);
  r.list(2212, 3);
  r.list(2244, 3);
  for (Int i = 1; i <= 3; ++i) r.ent(2217, i) = 1;
  r.ent(2207, 1) = 17;
  r.ent(2212, 1) = 1;
  r.ent(2207, 2) = 64;
  r.ent(2207, 3) = k.second_type;
  r.section(2208, 3);
  r.section(2209, 3);
  r.section(2241, 3);
  r.sec(2208, 2) = k.lo;
  r.sec(2209, 2) = k.hi;
  r.col.wl[static_cast<size_t>(r.n() - 1)] = 0.025;
  r.iv(4) = k.ialg;
  r.iv(27) = k.idsm;
  r.publish();
  r.run();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_NEAR(r.sec(2241, 2), k.expected, 1e-12);
  EXPECT_EQ(r.sec(2241, 3), DMS_RGLOB.r(dmsw::RMISS)) << "only the first ratio slot";
  EXPECT_EQ(r.ent(2244, 2), 64);
  // The feed now carries the flow the column found, at its own composition.
  EXPECT_NEAR(fv[nc], 0.04, 1e-15);
  EXPECT_NEAR(fv[0], 0.02, 1e-15);
}

// The feed total is the feed as scaled before the ratios are formed (0.04 kmol/s): the
// distillate 0.015 gives D:F 0.375, a bottoms draw of 0.025 B:F 0.625.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManipulatedVariables,
    ::testing::Values(RatioCase{"DistillateWithinBounds", 15, 1, 1, 0.1, 0.4, 0.375},
                      RatioCase{"DistillateClippedToTheUpperBound", 15, 1, 1, 0.1, 0.3, 0.3},
                      RatioCase{"BottomsRatioTakesTheSlot", 16, 1, 1, 0.1, 0.7, 0.625},
                      RatioCase{"BottomsClippedToTheLowerBound", 66, 1, 1, 0.7, 0.9, 0.7},
                      RatioCase{"SumRatesRunsFree", 15, 4, 1, 0.1, 0.3, 0.375},
                      RatioCase{"SimultaneousMethodRunsFree", 15, 1, 2, 0.1, 0.3, 0.375}),
    [](const auto& info) { return std::string(info.param.label); });

// With the bottom stage's product drawn at the reboiler's outlet (bottom configuration 2, the
// outlet a position after the stages) the B:F variable's final value is that draw, on the mass
// basis weighted with the outlet liquid's molecular weight: the bottom stage itself draws
// nothing and holds another liquid.
class ReboilerDrawnBottoms : public HandResults {
 protected:
  void TearDown() override { test::reset_records(); }
};

TEST_F(ReboilerDrawnBottoms, BottomsRatioIsTheOutletsDraw) {
  const Int n = r.n(), nc = r.nc(), pr = n + 1;
  r.outlets_at({{1, 0}}, {});
  const Int feed = shs::new_material_stream(nc);
  r.inlets = {feed};
  Real* fv = &DMS_PLEX[SHS_LOCATS(&feed) - 1].r;
  for (Int i = 0; i < nc; ++i) fv[i] = 0.02;
  fv[nc] = 0.04;
  const std::vector<Real> zf{0.5, 0.5};
  fv[nc + 8] = r.mw(zf.data());
  r.feed_totals = {0.04};
  r.feed_factors = {1.0};
  r.iv(2236) = 1;
  for (Int w : {2217, 2207, 2212, 2244}) r.list(w, 1);
  for (Int w : {2208, 2209, 2241}) r.section(w, 1);
  r.ent(2217, 1) = 1;
  r.ent(2207, 1) = 66;
  KDXR_RDIBAS.i(12) = 1;
  UU_KDXC17.i(kdxc17::BOTTOM) = 2;
  TPSR_RD3X1.i(rd3x1::NENTRY) = pr;
  KDXR_RDR3X6.i(1) = 1;
  KDXR_RDR3X6.i(3) = pr;
  // The stages as positions 1..n, the reboiler's outlet position n + 1 a leaner liquid than the
  // bottom stage's; the bottoms 0.025 kmol/s drawn there.
  ResultsColumn::Network nw{r.col.t, r.col.p, r.col.x, r.col.y, r.col.l, r.col.v, r.col.wl, r.col.wv, {}, {}, {}, {}};
  const std::vector<Real> xo{0.04, 0.96};
  nw.t.push_back(nw.t.back() + 1.0);
  nw.p.push_back(nw.p.back());
  for (Int i = 0; i < nc; ++i) {
    nw.x.push_back(xo[size_t(i)]);
    nw.y.push_back(r.col.ym(i + 1, n));
  }
  for (auto* a : {&nw.l, &nw.v, &nw.u, &nw.w}) a->push_back(0.0);
  nw.u[size_t(n - 1)] = 0.0;
  nw.u[size_t(pr - 1)] = 0.025;
  nw.u1 = nw.u, nw.l1 = nw.l1n = nw.l, nw.vn = nw.v;
  r.publish();
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  r.run(nw);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  ASSERT_NE(r.mw(xo.data()), r.mw(&r.col.x[size_t((n - 1) * nc)]));
  EXPECT_NEAR(r.sec(2241, 1), 0.025 * r.mw(xo.data()) / (0.04 * fv[nc + 8]), 1e-12);
}

// Pressures of columns too short for a drop: one stage has no second stage and no drop per
// stage; the column drop from the top is then zero.
TEST(ShortColumns, PressureWordsReadOnlyTheStagesThereAre) {
  // What is given is told by the engine's marker, which this test sets as a run does.
  const Real marker = DMS_RGLOB.r(dmsw::RMISS);
  DMS_RGLOB.r(dmsw::RMISS) = 1e35;
  for (Int n : {1, 2, 3}) {
    udl03b::Ctx c;
    std::vector<Real> p{1.0e5, 1.1e5, 1.2e5};
    std::vector<Real> rv(400, 1e35);
    c.realv = RVec(rv.data(), 400);
    c.p = p.data();
    c.nstg = n;
    c.missing = 1e35;
    rv[61] = rv[62] = 0.0;
    KDXR_RDIPKD.i(1) = 1;
    udl03b::pressure_words(c);
    EXPECT_EQ(rv[205 - 1], n >= 2 ? 1.1e5 : 1e35) << n;
    EXPECT_EQ(rv[207 - 1], p[n - 1] - p[0]) << n;
    EXPECT_EQ(rv[206 - 1], n >= 2 ? (p[n - 1] - p[0]) / (n - 1) : 1e35) << n;
    KDXR_RDIPKD.i(1) = 0;
    udl03b::pressure_words(c);
    EXPECT_EQ(rv[206 - 1], n >= 3 ? (p[n - 1] - p[1]) / (n - 2) : 1e35) << n;
    EXPECT_EQ(rv[207 - 1], n >= 2 ? p[n - 1] - p[1] : 0.0) << n;
  }
  KDXR_RDIPKD.i(1) = 0;
  DMS_RGLOB.r(dmsw::RMISS) = marker;
}

// A thermosyphon reboiler asked for an outlet colder than the bottom stage cannot be served: the
// results bypass it with its message and status, no circulation, the bottom duty as it stands.
TEST_F(HandResults, ThermosyphonReboilerBelowTheBottomIsBypassedWithItsMessage) {
  r.outlets_at({{1, 0}}, {});
  Int len = DMS_NCOMP.i(dmsw::NCOMP) + 9, handle = 0, off = 0;
  ASSERT_EQ(DMS_ALLOCR(&len, &handle, &off), 0);
  KDXR_RDSDUM.i(1) = off;
  const Int n = r.n();
  UU_KDXC17.i(kdxc17::THERMO) = 2;
  UU_KDXC16.r(kdxc16::P) = r.col.p[size_t(n - 1)];
  UU_KDXC16.r(kdxc16::TOUT) = r.col.t[size_t(n - 1)] - 5.0;
  r.publish();
  r.run();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kThermosyphonFailed);
  EXPECT_EQ(r.rv(109), 0.0);
  EXPECT_EQ(r.rv(110), r.sec(113, n));
  bool said = false;
  for (const auto& m : dms::messages())
    for (const auto& l : m.lines) said = said || l.find("TEMPERATURE IS LOWER THAN OR EQUAL") != std::string::npos;
  EXPECT_TRUE(said);
  UU_KDXC17.i(kdxc17::THERMO) = 0;
  KDXR_RDSDUM.i(1) = 0;
}

}  // namespace
}  // namespace kdx
