// Two-phase initialisation: the temperature profile from the composite feed's dew and bubble
// points, the feed volatility and condensibility tests, the stage compositions and the flow
// scale of a column without reactions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/sizing/records.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "tests/support/param_name.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/unit/profiles/flash_store.h"
#include "tests/unit/engine/flash/model.h"
#include "src/shared/block_status.h"

using namespace kdx;
using namespace kdx::flash;
using namespace kdx::flash::fixture;

namespace {

constexpr Real kInitrfMissing = dms::kRealMissing;
constexpr Real kAtm = 101325.0;

// Raoult's law with one heat of vaporisation for every component: K_i = exp(B/tb_i - B/T) at
// one atmosphere, so the relative volatilities are constant and ln K has one slope in 1/T.
Comp ideal(const std::string& name, Real tb) { return {name, tb, 30.0e6, 100e3, 0.0, 600.0, 40e5, 0.25, 80.0}; }

// Exact bubble and dew points of z at one atmosphere for that model.
Real bubble_point(const Model& m, const std::vector<Real>& z, const std::vector<Real>& tb) {
  Real s = 0;
  for (size_t i = 0; i < z.size(); ++i) s += z[i] * std::exp(m.B(int(i)) / tb[i]);
  return m.B(0) / std::log(s);
}
Real dew_point(const Model& m, const std::vector<Real>& z, const std::vector<Real>& tb) {
  Real s = 0;
  for (size_t i = 0; i < z.size(); ++i) s += z[i] * std::exp(-m.B(int(i)) / tb[i]);
  return -m.B(0) / std::log(s);
}

// A column of n stages at one atmosphere fed with flows f, fresh start, no estimates.
struct InitrfColumn {
  Int n, nc;
  std::vector<Real> t, p, q, h, w, twork, tcopy, x, y, xo, yo, z, f, l, v, top, realv;
  std::vector<Int> ids, order, nofeed;
  std::vector<Real> ntot, source, prod, feedcols;
  InitrfArgs a;
  InitrfColumn(Int n_, const std::vector<Real>& flows)
      : n(n_), nc(Int(flows.size())), t(size_t(n_), 123.0), p(size_t(n_), kAtm), q(size_t(n_), 0.0),
        h(size_t(n_), 0.0), w(flows.size()), twork(size_t(n_)), tcopy(size_t(n_)), x(flows.size() * size_t(n_)),
        y(flows.size() * size_t(n_)), xo(flows.size()), yo(flows.size()), z(flows.size()), f(flows), l(size_t(n_)),
        v(size_t(n_)), top(flows.size()), realv(200, kInitrfMissing), ids(flows.size()), order(flows.size()),
        nofeed(size_t(n_), -1), ntot(size_t(n_)), source(flows.size() * size_t(n_)), prod(flows.size() * size_t(n_)),
        feedcols(flows) {
    for (Int i = 0; i < nc; ++i) ids[size_t(i)] = i + 1;
    nofeed[size_t(n / 2)] = 0;  // one feed, to the middle stage
    a.nstg = n;
    a.nc = nc;
    a.nctot = nc;
    a.nfeed = 1;
    a.ncols = 1;
    a.complist = ids.data();
    a.f = f.data();
    a.q = q.data();
    a.p = p.data();
    a.t = t.data();
    a.tcopy = tcopy.data();
    a.order = order.data();
    a.h = h.data();
    a.w = w.data();
    a.twork = twork.data();
    a.x = x.data();
    a.xo = xo.data();
    a.y = y.data();
    a.yo = yo.data();
    a.z = z.data();
    a.l = l.data();
    a.v = v.data();
    a.top = top.data();
    a.tfeed1 = -kInitrfMissing;
    a.tfeedn = kInitrfMissing;
    a.realv = RVec(realv.data(), Int(realv.size()));
    a.ntot = ntot.data();
    a.feedcols = feedcols.data();
    a.source = source.data();
    a.prod = prod.data();
    a.nofeed = nofeed.data();
  }
  Real& xs(Int i, Int j) { return x[size_t((j - 1) * nc + i - 1)]; }
  Real& ys(Int i, Int j) { return y[size_t((j - 1) * nc + i - 1)]; }
};

class Initrf : public ::testing::Test {
 protected:
  void install(const Model& m) {
    proftest::flash_store(m.nc(), 1 << 20);
    dms::clear_messages();
    set_thermo_override(&m);
    KDXR_KDXRC8.set(2, true);          // fresh start
    KDXR_KDXRC8.r(kdx::kdxrc8::TCOMP) = kInitrfMissing;       // no composite temperature from the set-up
    KDXR_KDXRC4.r(10) = kInitrfMissing;      // no top temperature given
    UU_KDXRC2.i(kdx::uurc2::IINIT) = 1;               // STANDARD
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = 0;
  }
  void TearDown() override {
    set_thermo_override(nullptr);
    dms::reset();
  }
};

}  // namespace

// Without condenser and reboiler the profile runs from Tb - m to Td + m with m = 0.2 (Td - Tb):
// both ends follow from the fitted simple K model alone, which for constant relative volatility
// with one slope is exact, so the column brackets the feed's true bubble and dew points.
TEST_F(Initrf, DewAndBubbleEstimatesAreExactForConstantVolatility) {
  const std::vector<Real> tb = {330.0, 350.0, 380.0, 400.0};
  Model m({ideal("A", tb[0]), ideal("B", tb[1]), ideal("C", tb[2]), ideal("D", tb[3])});
  install(m);
  for (const std::vector<Real>& flows : {std::vector<Real>{30, 30, 40, 0.5}, std::vector<Real>{5, 60, 30, 5}}) {
    InitrfColumn c(9, flows);
    KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 0.0;  // neither condenser nor reboiler
    std::vector<Real> zz(flows.size());
    Real ft = 0;
    for (Real fi : flows) ft += fi;
    for (size_t i = 0; i < flows.size(); ++i) zz[i] = flows[i] / ft;
    INITRF(c.a);
    ASSERT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
    const Real tbub = bubble_point(m, zz, tb), tdew = dew_point(m, zz, tb);
    const Real t1 = c.t.front(), tn = c.t.back();
    EXPECT_NEAR(0.5 * (t1 + tn), 0.5 * (tbub + tdew), 1e-6);
    EXPECT_NEAR((tn - t1) / 1.4, tdew - tbub, 1e-6);
    for (Int j = 2; j <= c.n; ++j) EXPECT_NEAR(c.t[size_t(j - 1)] - c.t[size_t(j - 2)], (tn - t1) / 8.0, 1e-9);
    EXPECT_NEAR(KDXR_KDXRC8.r(kdx::kdxrc8::TCOMP), 0.5 * (t1 + tn), 1e-9);
    EXPECT_EQ(c.twork, c.t);
    // Every stage starts from the composite flash's phases, each summing to one.
    for (Int j = 1; j <= c.n; ++j) {
      Real sx = 0, sy = 0;
      for (Int i = 1; i <= c.nc; ++i) {
        sx += c.xs(i, j);
        sy += c.ys(i, j);
        EXPECT_EQ(c.xs(i, j), c.xo[size_t(i - 1)]);
      }
      EXPECT_NEAR(sx, 1.0, 1e-12);
      EXPECT_NEAR(sy, 1.0, 1e-12);
    }
    // The composite liquid and vapour close the feed balance at the flash's vapour fraction.
    const Real vf = 0.5;
    for (Int i = 1; i <= c.nc; ++i)
      EXPECT_NEAR((1 - vf) * c.xo[size_t(i - 1)] + vf * c.yo[size_t(i - 1)], zz[size_t(i - 1)], 1e-9);
    // Most volatile first.
    EXPECT_EQ(c.order, (std::vector<Int>{1, 2, 3, 4}));
    EXPECT_EQ(c.top[0], c.xs(1, 1));
    // The flow scale is the feed that enters the stages.
    EXPECT_NEAR(KDXR_KDXRC5.r(kdx::kdxrc5::FTOT), ft, 1e-9);
  }
}

// An end without a feed bounds nothing, whether its bound comes as the missing marker or as 0:
// without condenser and reboiler the column still runs from Tb - m to Td + m, and a feed on the
// top stage alone lifts only the top (no bottom at 0 K).
TEST_F(Initrf, AnEndWithoutAFeedLeavesItsBoundOpen) {
  const std::vector<Real> tb = {330.0, 350.0, 380.0, 400.0};
  Model m({ideal("A", tb[0]), ideal("B", tb[1]), ideal("C", tb[2]), ideal("D", tb[3])});
  install(m);
  const std::vector<Real> flows{30, 30, 40, 0.5};
  std::vector<Real> zz(flows.size());
  for (size_t i = 0; i < flows.size(); ++i) zz[i] = flows[i] / 100.5;
  const Real tbub = bubble_point(m, zz, tb), tdew = dew_point(m, zz, tb), margin = 0.2 * (tdew - tbub);
  // The end bounds as the set-up hands them (top, bottom) and the ends they must give: an open
  // bound as the marker or as 0; a top feed at the bubble point lies above the top's estimate.
  struct Ends {
    Real tfeed1, tfeedn, top, bottom;
  };
  for (const Ends& e : {Ends{-kInitrfMissing, kInitrfMissing, tbub - margin, tdew + margin},
                        Ends{0.0, 0.0, tbub - margin, tdew + margin}, Ends{tbub, 0.0, tbub, tdew + margin}}) {
    InitrfColumn c(9, flows);
    KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 0.0;
    c.a.tfeed1 = e.tfeed1;
    c.a.tfeedn = e.tfeedn;
    INITRF(c.a);
    ASSERT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
    EXPECT_NEAR(c.t.front(), e.top, 1e-6) << e.tfeed1 << " " << e.tfeedn;
    EXPECT_NEAR(c.t.back(), e.bottom, 1e-6) << e.tfeed1 << " " << e.tfeedn;
  }
}

// With a condenser the profile is centred on the composite flash temperature, and its top never
// falls below 200 K.
TEST_F(Initrf, ProfileWithCondenserIsCentredOnTheCompositeTemperature) {
  const std::vector<Real> tb = {330.0, 350.0, 380.0};
  Model m({ideal("A", tb[0]), ideal("B", tb[1]), ideal("C", tb[2])});
  install(m);
  InitrfColumn c(10, {1, 1, 1});
  KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = -1e6;
  KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 1e6;
  INITRF(c.a);
  ASSERT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  const Real tc = KDXR_KDXRC8.r(kdx::kdxrc8::TCOMP), delta = c.t[1] - c.t[0];
  EXPECT_GT(delta, 0.0);
  EXPECT_NEAR(c.t[0], tc - 5 * delta, 1e-9);
  EXPECT_GE(c.t[0], 200.0 - 1e-9);
}

// A feed that cannot vaporise at the volatility test's temperature, or cannot condense at the
// condensibility test's, stops the block before any profile is built; a feed exactly at the
// threshold passes, and a threshold above one switches its test off.
struct BypassCase {
  const char* label;
  Real voltest_t, vckvol, contest_t, vckcon;
  bool dynamic;
  Int status;
  const char* last_line;
};

class InitrfBypass : public Initrf, public ::testing::WithParamInterface<BypassCase> {};

TEST_P(InitrfBypass, StatusAndMessage) {
  const BypassCase& k = GetParam();
  Model m({ideal("A", 330.0), ideal("B", 380.0)});
  install(m);
  InitrfColumn c(6, {1, 1});
  c.realv[realv::VOLTEST_T - 1] = k.voltest_t;
  c.realv[realv::VCKVOL - 1] = k.vckvol;
  c.realv[realv::CONTEST_T - 1] = k.contest_t;
  c.realv[realv::VCKCON - 1] = k.vckcon;
  UU_DYNEXT.set(6, k.dynamic);
  KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 0.0;
  INITRF(c.a);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), k.status);
  if (k.status == 0) {
    EXPECT_NE(c.t[0], 123.0);
    return;
  }
  for (Real tj : c.t) EXPECT_EQ(tj, 123.0);  // nothing built
  ASSERT_FALSE(dms::messages().empty());
  const auto& msg = dms::messages().back();
  EXPECT_EQ(msg.routine, "INITRF");
  EXPECT_EQ(msg.level, k.dynamic ? 3 : 2);
  ASSERT_EQ(msg.lines.size(), 3u);
  EXPECT_EQ(msg.lines[0].rfind("      Composite feed flash at T =", 0), 0u) << msg.lines[0];
  EXPECT_NE(msg.lines[2].find(k.last_line), std::string::npos) << msg.lines[2];
}

INSTANTIATE_TEST_SUITE_P(
    Tests, InitrfBypass,
    ::testing::Values(
        BypassCase{"CannotVaporise", 250.0, 0.1, kInitrfMissing, 2.0, false, -62, "bypassed due to volatility test."},
        BypassCase{"CannotVaporiseDynamic", 250.0, 0.1, kInitrfMissing, 2.0, true, -63, "volatility test."},
        BypassCase{"CannotCondense", kInitrfMissing, 2.0, 600.0, 0.9, false, -64, "bypassed due to condensibility test."},
        BypassCase{"CannotCondenseDynamic", kInitrfMissing, 2.0, 600.0, 0.9, true, -65, "condensibility test."},
        BypassCase{"VolatilityFirst", 250.0, 0.1, 600.0, 0.9, false, -62, "volatility test."},
        BypassCase{"AllLiquidAtZeroThresholdPasses", 250.0, 0.0, kInitrfMissing, 2.0, false, 0, ""},
        BypassCase{"AllVapourAtUnitThresholdPasses", kInitrfMissing, 2.0, 600.0, 1.0, false, 0, ""},
        BypassCase{"ThresholdAboveOneSwitchesOff", 250.0, 1.5, 600.0, 1.5, false, 0, ""},
        BypassCase{"MissingTemperatureSwitchesOff", kInitrfMissing, 0.1, kInitrfMissing, 0.9, false, 0, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A column whose feeds carry no flow never reaches a positive flow scale; the routine stops
// with a status instead of backing off for ever.
TEST_F(Initrf, FlowlessFeedStopsWithAStatus) {
  Model m({ideal("A", 330.0), ideal("B", 380.0)});
  install(m);
  InitrfColumn c(5, {1, 1});
  std::fill(c.feedcols.begin(), c.feedcols.end(), 0.0);
  KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 0.0;
  INITRF(c.a);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kFeedFlashFailed);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::FTOT), 0.0);
}

// A given top temperature replaces the first stage of the estimated profile.
TEST_F(Initrf, GivenTopTemperatureReplacesTheFirstStage) {
  Model m({ideal("A", 330.0), ideal("B", 380.0)});
  install(m);
  InitrfColumn c(5, {1, 1});
  KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 0.0;
  KDXR_KDXRC4.r(10) = 301.5;
  INITRF(c.a);
  EXPECT_EQ(c.t[0], 301.5);
  EXPECT_EQ(c.twork[0], 301.5);
  EXPECT_GT(c.t[1], 330.0);
}

// CRUDE: interior side draws of at least 1 % of the feed start the column from the cascade of
// feed flashes, hottest at the bottom; smaller draws fall back to the standard profile; a
// cascade without any bottoms left stops the routine with -91.
TEST_F(Initrf, CrudeStartsFromTheFlashCascadeWhenDrawsMatter) {
  const std::vector<Real> tb = {330.0, 350.0, 380.0};
  Model m({ideal("A", tb[0]), ideal("B", tb[1]), ideal("C", tb[2])});
  install(m);
  KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 0.0;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 1;       // D and RR given
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 30.0;  // D
  auto run = [&](Int iinit, Real draw, std::vector<Real>& t) {
    InitrfColumn c(6, {40.0, 35.0, 25.0});
    std::vector<Int> ldraw(6, 0), vdraw(6, 0);
    std::vector<Real> lrate(6, 0.0), vrate(6, 0.0);
    ldraw[2] = -1;
    lrate[2] = draw;
    c.a.ldraw = ldraw.data();
    c.a.vdraw = vdraw.data();
    c.a.lrate = lrate.data();
    c.a.vrate = vrate.data();
    UU_KDXRC2.i(kdx::uurc2::IINIT) = iinit;
    INITRF(c.a);
    t = c.t;
    return UU_KDXRC1.i(kdx::uurc1::STATUS);
  };
  std::vector<Real> standard, small, cascade, none;
  ASSERT_EQ(run(1, 0.5, standard), 0);
  ASSERT_EQ(run(2, 0.5, small), 0);
  EXPECT_EQ(small, standard);
  ASSERT_EQ(run(2, 20.0, cascade), 0);
  EXPECT_NE(cascade, standard);
  for (size_t j = 1; j < cascade.size(); ++j) EXPECT_GE(cascade[j], cascade[j - 1]);
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 80.0;  // distillate and draw take the whole feed
  EXPECT_EQ(run(2, 20.0, none), -91);
}

// CRYOGENIC at exactly 689470 N/m2 with a top far below 90 K: the top is raised to 90 K and then
// follows the linear rule between 103420 and 689470 N/m2, just below 135 K (the rule for higher
// pressures does not apply at equality).
TEST_F(Initrf, CryogenicTopFollowsThePressureRule) {
  Model m({ideal("N2", 70.0), ideal("AR", 80.0)});
  install(m);
  InitrfColumn c(8, {1.0, 1.0});
  std::fill(c.p.begin(), c.p.end(), 689470.0);
  UU_KDXRC2.i(kdx::uurc2::IINIT) = 5;
  KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = -1e5;
  KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 1e5;
  INITRF(c.a);
  ASSERT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  const Real expected = 90.0 + (689470.0 - 103420.0) * 7.6785e-5;
  EXPECT_LT(expected, 135.0);
  EXPECT_NEAR(c.t[0], expected, 1e-9);
  for (size_t j = 1; j < c.t.size(); ++j) EXPECT_GE(c.t[j], c.t[j - 1]);
}

// Energy weights: a component's weight is its partial molar heat of vaporisation in MJ/kmol,
// here that of the pure component at the composite temperature (an ideal mixture has no heats
// of mixing), never below 10.
class InitrfEnergy : public proftest::IdealMixture {};

TEST_F(InitrfEnergy, WeightsAreHeatsOfVaporisation) {
  start({"benzene", "toluene"});
  KDXR_KDXRC8.set(2, true);
  KDXR_KDXRC8.r(kdx::kdxrc8::TCOMP) = kInitrfMissing;
  KDXR_KDXRC4.r(10) = kInitrfMissing;
  KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = -1e5;  // with a condenser the composite temperature stays the flash's
  KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 1e5;
  UU_KDXRC2.i(kdx::uurc2::IINIT) = 1;
  UU_KDXRC2.i(kdx::uurc2::WBASIS) = 2;
  InitrfColumn c(6, {1.0, 1.0});
  INITRF(c.a);
  ASSERT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  const Real T = KDXR_KDXRC8.r(kdx::kdxrc8::TCOMP), P = kAtm;
  for (Int i = 1; i <= 2; ++i) {
    Int n = 1, level = 0, ctrl = 0, code = 1, st = 0;
    const Real pure = 1.0;
    Real hv = 0, hl = 0, d = 0;
    PPMON_ENTHV(&T, &P, &pure, &n, &i, c.a.propopt, &level, &ctrl, &code, &hv, &d, &st);
    PPMON_ENTHL(&T, &P, &pure, &n, &i, c.a.propopt, &level, &ctrl, &code, &hl, &d, &st);
    EXPECT_NEAR(c.w[size_t(i - 1)], 1e-6 * (hv - hl), 0.005 * 1e-6 * (hv - hl)) << "component " << i;
    EXPECT_GT(c.w[size_t(i - 1)], 10.0);
  }
}

// The departure weights on the mole and mass bases are the molecular weights (benzene 78.11,
// toluene 92.14 kg/kmol): the stage fit then makes its enthalpy lines per kg.
TEST_F(InitrfEnergy, MoleAndMassBasesWeighTheDeparturesByMolecularWeight) {
  for (Int basis : {0, 1}) {
    start({"benzene", "toluene"});
    KDXR_KDXRC8.set(2, true);
    KDXR_KDXRC8.r(kdx::kdxrc8::TCOMP) = kInitrfMissing;
    KDXR_KDXRC4.r(10) = kInitrfMissing;
    KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = -1e5;
    KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 1e5;
    UU_KDXRC2.i(kdx::uurc2::IINIT) = 1;
    UU_KDXRC2.i(kdx::uurc2::WBASIS) = basis;
    InitrfColumn c(6, {1.0, 1.0});
    INITRF(c.a);
    ASSERT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
    EXPECT_NEAR(c.w[0], 78.11, 0.01) << "basis " << basis;
    EXPECT_NEAR(c.w[1], 92.14, 0.01) << "basis " << basis;
  }
}

namespace {

// A column of ten stages whose stages 4 to 8 carry one equilibrium reaction, B -> A on the liquid
// mole fractions with ln K = -1 + 700/T, fed with B and C only.
struct ReactiveColumn : InitrfColumn {
  static constexpr Int kFirst = 4, kLast = 8;
  std::vector<Int> counts{1, 0, 0, 0, 0, 0, 0}, firsts{1, 2, 2, 2, 2, 2, 2}, section, codes{2};
  std::vector<Real> nu{1.0, -1.0, 0.0}, link{-1.0, 700.0, 0.0, 0.0}, ext;
  ReactiveColumn() : InitrfColumn(10, {0.0, 60.0, 40.0}), section(10, 0), ext(size_t(kLast - kFirst + 1), 0.0) {
    for (Int j = kFirst; j <= kLast; ++j) section[size_t(j - 1)] = 1;
    a.rdrea2[0] = 1;  // one reaction set
    a.rdrea2[4] = 1;  // one reaction row
    a.rx[14 - 14] = reinterpret_cast<Word*>(counts.data());
    a.rx[15 - 14] = reinterpret_cast<Word*>(firsts.data());
    a.rx[17 - 14] = reinterpret_cast<Word*>(section.data());
    a.rx[18 - 14] = reinterpret_cast<Word*>(codes.data());
    a.rx[21 - 14] = reinterpret_cast<Word*>(ext.data());
    a.rx[23 - 14] = reinterpret_cast<Word*>(nu.data());
    a.rxlink = link.data();
  }
  static Real ln_k(Real t) { return -1.0 + 700.0 / t; }
};

class InitrfReactive : public Initrf {
 protected:
  void SetUp() override {
    install(m_);
    Int len = 8, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(dmsw::MW) = off - 1;
    for (int i = 0; i < 3; ++i) dms::plex(off + i).r = 58.12;
    KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = -1e6;  // condenser and reboiler duties: the profile centres on the
    KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 1e6;   // composite (reactive) temperature
  }
  Model m_{{ideal("A", 262.0), ideal("B", 273.0), ideal("C", 309.0)}};
};

}  // namespace

// The reactive composite flash reacts the feed of a reactive stage to equilibrium: the start
// compositions of the reactive stages meet the reaction's relation and phase equilibrium at one
// temperature, each reactive stage's start extent is what its start production carries, and the
// composite feed becomes the feed plus that production.
TEST_F(InitrfReactive, ReactiveStagesStartAtTheirEquilibrium) {
  ReactiveColumn c;
  UU_RDREA2.i(17) = 5;  // equilibrium rows on the column: the small start is replaced by the flash's
  INITRF(c.a);
  ASSERT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0) << kdx::test::message_text();
  const Real fr = 100.0 / 5.0;  // the feed shared by the five reactive stages
  const Real xi = c.ext[0];
  EXPECT_GT(xi, 0.0);
  for (Real e : c.ext) EXPECT_DOUBLE_EQ(e, xi);
  for (Int j = 1; j <= c.n; ++j) {
    const bool reactive = j >= ReactiveColumn::kFirst && j <= ReactiveColumn::kLast;
    Real sx = 0, sy = 0;
    for (Int i = 1; i <= c.nc; ++i) sx += c.xs(i, j), sy += c.ys(i, j);
    EXPECT_NEAR(sx, 1.0, 1e-12);
    EXPECT_NEAR(sy, 1.0, 1e-12);
    if (!reactive) {
      // Halfway between the plain composite flash (A only the trace a reactive column's start
      // gives a component the feed lacks) and the reactive phases.
      EXPECT_NEAR(c.xs(1, j), 0.5 * (0.001 / 1.001 + c.xo[0]), 1e-9) << j;
      continue;
    }
    // The temperature at which the start liquid meets the reaction's relation also puts its
    // vapour in Raoult equilibrium with it.
    const Real t = 700.0 / (std::log(c.xs(1, j) / c.xs(2, j)) + 1.0);
    EXPECT_NEAR(std::log(c.xs(1, j) / c.xs(2, j)), ReactiveColumn::ln_k(t), 1e-12);
    for (Int i = 1; i <= c.nc; ++i) EXPECT_NEAR(c.ys(i, j), m_.psat(int(i - 1), t) / kAtm * c.xs(i, j), 1e-6) << j;
    // The stage's start production is its extent times the stoichiometry.
    for (Int i = 1; i <= c.nc; ++i) EXPECT_NEAR(c.prod[size_t((j - 1) * c.nc + i - 1)], c.nu[size_t(i - 1)] * xi, 1e-9);
    EXPECT_EQ(c.xs(1, j), c.xo[0]);
  }
  // Per mole of a stage's feed the extent is what the flash reacted: A on the reactive stages.
  EXPECT_NEAR(c.z[0], xi / fr, 1e-12);
  EXPECT_NEAR(c.z[1], 0.6 - xi / fr, 1e-12);
  EXPECT_NEAR(c.z[2], 0.4, 1e-12);
  EXPECT_NEAR(KDXR_KDXRC5.r(kdx::kdxrc5::FTOT), 100.0, 1e-9);  // isomerisation keeps the moles
}

// Without a composite flash (a given temperature profile and compositions), the equilibrium
// reactions start from a small share of the feed.
TEST_F(InitrfReactive, WithoutTheFlashExtentsStartSmall) {
  ReactiveColumn c;
  UU_RDREA2.i(17) = 5;
  KDXR_KDXRC8.set(5, true);  // TEST: temperatures given
  UU_KDXRC1.i(kdx::uurc1::CONTOPT) = UU_KDXRC1.i(23) = 1;
  for (Int j = 1; j <= c.n; ++j) {
    c.t[size_t(j - 1)] = 280.0 + j;
    for (Int i = 1; i <= c.nc; ++i) c.xs(i, j) = c.ys(i, j) = 1.0 / 3.0;
  }
  INITRF(c.a);
  ASSERT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  for (Real e : c.ext) EXPECT_DOUBLE_EQ(e, 100.0 * 1e-5);
}
