// The outer-loop refit against the property system: after the refit every stage's simple
// models give the rigorous K-values (with the local liquid model where it is in use) and phase
// enthalpies at the stage temperature; the cold-start and coolant branches stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/ppmon.h"
#include "engine/props/thermo.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/local_liquid.h"
#include "src/insideout/outerloop.h"
#include "src/records/records.h"
#include "tests/unit/insideout/harness.h"

namespace kdx {
namespace {

using iotest::IM;
using iotest::IV;
using iotest::Mat;
using iotest::Vec;

// Holds the argument arrays of OLVAR1 and OLVAR2 for one small column, so a test can set a state,
// run a refit and read the models back. Component-by-stage arrays are indexed (i, j) from 1.
// `settled` starts at 5, a value no test expects afterwards, so a 0 or 1 found there was written
// by the routine.
struct Column {
  Column(Int nc, Int ns)
      : n(nc), nstg(ns), ids(nc), opt(6 * (ns + 1)), mw(nc), p(ns, 101325.0), t(ns), tv(ns), tref(ns), x(nc, ns),
        y(nc, ns), phv(nc, ns), alpha(nc, ns), alphag(nc, ns), hla(ns), hlb(ns), hva(ns), hvb(ns), kbstar(ns), a(ns),
        b(ns), w(nc, ns), cgam(nc, ns), dgam(nc, ns), xgam(nc, ns), ginv(nc, ns), fit38(nc, ns), lgsrc(nc, ns),
        settled(ns, 5), cool(ns), v(ns) {
    for (Int i = 1; i <= nc; ++i) ids(i) = i;
  }
  // Runs OLVAR1 on the members. Arguments that no test looks at all share the scratch arrays `d1`,
  // `dm` and `di`, so whatever lands there is overwritten freely and must not be checked. To test
  // one of those outputs, give it a member of its own first. `hla` and `hlb` are passed twice on
  // purpose, so both argument pairs refer to the same models.
  void call() {
    Vec d1(8 * n + 8);
    Mat dm(n, nstg);
    IV di(8);
    Word eff[10]{};
    OLVAR1(ids.view(), opt.view(), mw.view(), p.view(), t.view(), tv.view(), tref.view(), x.view(), y.view(),
           d1.view(), phv.view(), dm.view(), alpha.view(), dm.view(), alphag.view(), dm.view(), hla.view(), hlb.view(),
           hva.view(), hvb.view(), hla.view(), hlb.view(), kbstar.view(), a.view(), b.view(), d1.view(), d1.view(),
           d1.view(), w.view(), cgam.view(), dgam.view(), xgam.view(), IMat(ginv.d.data(), n, nstg), d1.view(),
           d1.view(), d1.view(), eff, fit38.view(), hfit, IMat(lgsrc.d.data(), n, nstg), d1.view(), d1.view(),
           d1.view(), d1.view(), settled.view(), d1.view(), cool.view(), ccomp.view(), copt.view(), cpres.view(),
           ctin.view(), cphase.view(), ccp.view(), cua.view(), cflow.view(), chin.view(), di.view(), d1.view(),
           d1.view(), d1.view(), v.view(), d1.view(), di.view(), di.view(), di.view(), DMS_PLEX);
  }
  // Runs OLVAR2 on the same members, so it starts from the models an earlier call() left behind.
  // The argument order differs from OLVAR1: `settled` comes third, and `change` and `stchange` are
  // extra results.
  void call2() {
    Vec d1(8 * n + 8);
    Mat dm(n, nstg);
    IV di(8);
    Word eff[10]{};
    OLVAR2(ids.view(), opt.view(), settled.view(), mw.view(), p.view(), t.view(), tv.view(), tref.view(), x.view(),
           y.view(), d1.view(), w.view(), kbstar.view(), d1.view(), phv.view(), dm.view(), alpha.view(), dm.view(),
           hla.view(), hlb.view(), hva.view(), hvb.view(), hla.view(), hlb.view(), a.view(), b.view(), d1.view(),
           d1.view(), cgam.view(), dgam.view(), xgam.view(), IMat(ginv.d.data(), n, nstg), d1.view(), d1.view(),
           d1.view(), eff, fit38.view(), IMat(lgsrc.d.data(), n, nstg), d1.view(), d1.view(), d1.view(), d1.view(),
           change, stchange.view(), d1.view(), cool.view(), ccomp.view(), copt.view(), cpres.view(), ctin.view(),
           cphase.view(), ccp.view(), cua.view(), cflow.view(), chin.view(), di.view(), d1.view(), d1.view(),
           d1.view(), v.view(), d1.view(), di.view(), di.view(), di.view(), DMS_PLEX);
  }
  // Both change measures start at -1, which a root mean square cannot give, so a test can tell an
  // untouched entry from a computed zero.
  Real change = -1;
  Vec stchange{8, -1.0};
  Int n, nstg, hfit = 1;
  IV ids, opt;
  Vec mw, p, t, tv, tref;
  Mat x, y, phv, alpha, alphag;
  Vec hla, hlb, hva, hvb, kbstar, a, b;
  Mat w, cgam, dgam, xgam;
  // Integer flags stored column by column: component i of stage j is at d[(j - 1) * n + (i - 1)].
  // With two components, component 1 of stage 3 is d[4].
  IM ginv;
  Mat fit38;
  IM lgsrc;
  IV settled, cool;
  Vec v;
  // The coolant arrays have one entry each, except `copt` with six, so a test can describe a
  // single coolant only.
  IV ccomp{1}, copt{6}, cphase{1};
  Vec cpres{1, 101325.0}, ctin{1}, ccp{1}, cua{1}, cflow{1}, chin{1};
};

class Refit : public ::testing::Test {
 protected:
  // Must run first in each test: it renews the shared store, and column() needs the mixture it
  // fills. Switches such as word 3 of KDXR_KDXRC8 are set after it, and before the first call().
  void load(const std::vector<std::string>& comps, const char* method) {
    iotest::fresh_store();
    insideout::reset_olvar1();
    insideout::set_ideal_gas_source(nullptr);
    DMS_RGLOB.r(dmsw::RMISS) = 1e35;
    DMS_RGLOB.r(dmsw::FLOOR) = 1e-15;
    DMS_RGLOB.r(dmsw::TUPPER) = 6000;
    DMS_RGLOB.r(dmsw::TLOWER) = 10;
    UU_KDXRC7.r(25) = 1e35;
    UU_KDXRC7.r(18) = 1e35;
    UU_KDXRC7.r(19) = 3.0;
    UU_KDXRC7.r(20) = 1.0;
    UU_KDXC16.clear();
    UU_KDXC17.clear();
    ZMTH_KDXRC3.clear();
    TPSR_RDR3X1.clear();
    std::string err;
    ASSERT_EQ(props::load(comps, method, mix, err), props::kOk) << err;
    ASSERT_EQ(props::publish(mix), props::kOk);
  }
  // Undoes what load() set outside the fixture, including the ideal-gas source, which load() sets
  // to null and which goes back to the harness's zero function for other tests.
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
    insideout::set_ideal_gas_source(&iotest::zero_ideal_gas);
  }
  // Builds a column at 101325 Pa from stage temperatures and liquid mole fractions,
  // xs[stage][component] counted from 0. It also writes the component and stage counts to the
  // shared words, since call() passes no separate counts. Those words describe the latest column
  // built, so a test should work with one at a time.
  Column column(Int ns, const std::vector<Real>& temps, const std::vector<std::vector<Real>>& xs) {
    const Int nc = mix.nc();
    Column c(nc, ns);
    TPSR_RD3X1.i(rd3x1::NC) = nc;
    TPSR_RD3X1.i(rd3x1::NSTG) = ns;
    UU_KDXRC1.i(uurc1::NSTGM1) = ns - 1;
    for (Int i = 1; i <= nc; ++i) c.mw(i) = mix.mw(static_cast<int>(i - 1));
    for (Int j = 1; j <= ns; ++j) {
      c.t(j) = c.tv(j) = c.tref(j) = temps[j - 1];
      // The vapour in equilibrium with the liquid, so the stage is a real bubble point state.
      std::vector<Real> lp(nc), vp(nc), yy(nc);
      for (Int i = 1; i <= nc; ++i) c.x(i, j) = xs[j - 1][i - 1];
      std::vector<Real> xx(xs[j - 1]);
      mix.lnphi(props::Phase::Liquid, c.t(j), c.p(j), xx, lp);
      Real s = 0;
      // The vapour is proportional to the liquid fugacity coefficient times x, then scaled to sum
      // to one. Coefficients 1.5 and 0.6 at x = 0.5 each give 0.75 and 0.30, so s = 1.05 and y =
      // 0.714 and 0.286.
      for (Int i = 0; i < nc; ++i) s += yy[i] = std::exp(lp[i]) * xx[i];
      for (Int i = 1; i <= nc; ++i) c.y(i, j) = yy[i - 1] / s;
    }
    return c;
  }
  // Rigorous K-values at the stage's present temperature, pressure and compositions. Call it after
  // the refit, because a cold start may have moved the temperature.
  std::vector<Real> k_at(Column& c, Int j) {
    Int code = 1, st = 0, lvl = 0, o[6] = {0, 0, 0, 0, 0, 0};
    std::vector<Real> k(c.n), dk(c.n);
    PPMON_KVL(&c.t(j), &c.p(j), &c.x(1, j), &c.y(1, j), &c.n, c.ids.d.data(), o, &lvl, &code, k.data(), dk.data(),
              &st);
    return k;
  }
  // Molar enthalpy from the simple model: the mole-average ideal-gas enthalpy plus a departure
  // linear in T - Tref. The departure is per unit mass, hence the factor m, the mean molecular
  // weight. Where T equals Tref the slope term drops out and only the intercept is tested.
  Real h_model(Column& c, Int j, bool vapour) {
    Real hig = 0, m = 0;
    for (Int i = 1; i <= c.n; ++i) {
      const Real z = vapour ? c.y(i, j) : c.x(i, j);
      hig += z * mix.h_ig(static_cast<int>(i - 1), c.t(j));
      m += z * c.mw(i);
    }
    return vapour ? hig + m * (c.hva(j) + c.hvb(j) * (c.t(j) - c.tref(j)))
                  : hig + m * (c.hla(j) + c.hlb(j) * (c.t(j) - c.tref(j)));
  }
  Real h_rig(Column& c, Int j, bool vapour) {
    std::vector<Real> z(c.n);
    for (Int i = 1; i <= c.n; ++i) z[i - 1] = vapour ? c.y(i, j) : c.x(i, j);
    Real h = 0;
    mix.enthalpy(vapour ? props::Phase::Vapour : props::Phase::Liquid, c.t(j), c.p(j), z, h);
    return h;
  }
  // Filled and published by load(). Publishing is what lets PPMON_KVL in k_at() use this mixture
  // although it is not passed one.
  props::Mixture mix;
};

TEST_F(Refit, LogarithmicModelsGiveTheRigorousKValuesAndEnthalpies) {
  load({"benzene", "toluene"}, "IDEAL");
  KDXR_KDXRC8.set(3, true);   // STANDARD: no local model, the fit's alpha and Kb* as they are
  Column c = column(3, {358, 366, 374}, {{0.8, 0.2}, {0.5, 0.5}, {0.2, 0.8}});
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  const Int scratch = UU_KDXRC1.i(uurc1::SCRATCH);
  c.call();
  // The refit must leave the scratch word as it found it.
  EXPECT_EQ(UU_KDXRC1.i(uurc1::SCRATCH), scratch);
  for (Int j = 1; j <= 3; ++j) {
    const std::vector<Real> k = k_at(c, j);
    // The base model is ln Kb = A + B (1/T - 1/Tref), and a component's K-value is alpha times Kb.
    const Real kb = std::exp(c.a(j) + c.b(j) * (1 / c.t(j) - 1 / c.tref(j)));
    for (Int i = 1; i <= 2; ++i) {
      EXPECT_NEAR(c.alpha(i, j) * kb, k[i - 1], 1e-10 * k[i - 1]) << j;
      EXPECT_EQ(c.alphag(i, j), c.alpha(i, j));
    }
    // For a heat of vaporisation of 31 kJ/mol the slope is about -31000 / 8.314 = -3700 K, so the
    // bound leaves some room.
    EXPECT_LT(c.b(j), -3000.0);   // about -dHvap/R of the aromatics
    EXPECT_NEAR(h_model(c, j, false), h_rig(c, j, false), 1e-9 * std::fabs(h_rig(c, j, false)));
    EXPECT_NEAR(h_model(c, j, true), h_rig(c, j, true), 1e-9 * std::fabs(h_rig(c, j, true)));
    EXPECT_EQ(c.settled(j), 0);
  }
}

TEST_F(Refit, LocalLiquidModelCarriesTheActivityCoefficients) {
  load({"ethanol", "water"}, "NRTL");
  UU_KDXRC2.i(23) = 1;   // two-point Wilson/Margules fit
  Column c = column(3, {352, 356, 365}, {{0.7, 0.3}, {0.3, 0.7}, {0.02, 0.98}});
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  c.call();
  for (Int j = 1; j <= 3; ++j) {
    const std::vector<Real> k = k_at(c, j);
    // With the local model the base K is held at one, so alpha and the activity coefficient
    // together carry the whole K-value.
    EXPECT_EQ(c.kbstar(j), 1.0);
    const Real kb = std::exp(c.a(j) + c.b(j) * (1 / c.t(j) - 1 / c.tref(j)));
    EXPECT_NEAR(kb, 1.0, 1e-12);
    for (Int i = 1; i <= 2; ++i) {
      const Real gm = insideout::local_liquid(c.x(i, j), c.cgam(i, j), c.dgam(i, j), on(c.ginv.d[(j - 1) * c.n + (i - 1)])).gamma;
      EXPECT_NEAR(c.alpha(i, j) * gm * kb, k[i - 1], 1e-7 * k[i - 1]) << "stage " << j << " component " << i;
      // `alphag` already includes the activity coefficient, so it gives K without gamma, while
      // `alpha` needs the factor `gm`.
      EXPECT_NEAR(c.alphag(i, j) * kb, k[i - 1], 1e-10 * k[i - 1]);
      // `xgam` records the liquid composition at which the pair was fitted.
      EXPECT_EQ(c.xgam(i, j), c.x(i, j));
    }
  }
  // Ethanol-water deviates positively: ethanol dilute in water has ln gamma near 1.5 or more.
  EXPECT_EQ(c.ginv.d[2 * c.n], 0);
  // A logarithm above 1 means gamma above 2.72. The last argument is false to match the zero flag
  // checked just before.
  EXPECT_GT(std::log(insideout::local_liquid(0.02, c.cgam(1, 3), c.dgam(1, 3), false).gamma), 1.0);
}

TEST_F(Refit, BoundedMargulesFormKeepsKThroughTheRigorousValueWhereUnbounded) {
  load({"ethanol", "water"}, "NRTL");
  UU_KDXRC2.i(23) = 0;
  Column c = column(2, {352, 360}, {{0.6, 0.4}, {0.1, 0.9}});
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  c.call();
  for (Int j = 1; j <= 2; ++j) {
    const std::vector<Real> k = k_at(c, j);
    for (Int i = 1; i <= 2; ++i) {
      // One-parameter Margules form, ln gamma = cgam (1 - x)^2. At x = 0.1 the factor is 0.81.
      const Real e = (1 - c.x(i, j)) * (1 - c.x(i, j));
      const Real g = std::exp(c.cgam(i, j) * e);
      const Real kb = std::exp(c.a(j) + c.b(j) * (1 / c.t(j) - 1 / c.tref(j)));
      // Holds on both stages whether or not cgam sits at a bound, so alpha must make up the part
      // of K that the bounded gamma leaves over.
      EXPECT_NEAR(c.alpha(i, j) * g * kb, k[i - 1], 1e-9 * k[i - 1]) << j << " " << i;
      // The upper bound tightens or widens with composition through (1 - x)^6, which is 0.53 at x
      // = 0.1; the 1e-12 only absorbs rounding.
      EXPECT_LE(c.cgam(i, j), KDXR_KDXRC6.r(12) + KDXR_KDXRC6.r(13) * std::pow(1 - c.x(i, j), 6) + 1e-12);
      EXPECT_GE(c.cgam(i, j), -2.0);
    }
  }
}

TEST_F(Refit, FirstCallKeepsSlopesAndColdStartMovesTemperaturesTowardsTheTarget) {
  load({"benzene", "toluene"}, "IDEAL");
  KDXR_KDXRC8.set(3, true);
  KDXR_KDXRC8.set(2, true);   // cold start
  KDXR_KDXRC8.r(kdxrc8::TCOMP) = 366.0;
  Column c = column(3, {358, 366, 374}, {{0.8, 0.2}, {0.5, 0.5}, {0.2, 0.8}});
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  c.call();
  // The cold start holds every slope at -1000 K or steeper and fits the others from the anchor's.
  for (Int j = 1; j <= 3; ++j) EXPECT_LE(c.b(j), -1000.0);
  // Before the outside loop (word 14 = 0) each stage moves to the temperature where its base K
  // equals the target, within 15 % and 250 K, and the models are refitted there.
  for (Int j = 1; j <= 3; ++j) c.kbstar(j) = 1.0;
  // Copied before the call because the cold start overwrites `t`. The copy counts from 0, hence
  // before[j - 1] below.
  const std::vector<Real> before(c.t.d);
  UU_KDXRC1.i(uurc1::OUTER) = 0;
  c.call();
  for (Int j = 1; j <= 3; ++j) {
    EXPECT_EQ(c.tref(j), c.t(j));
    EXPECT_NE(c.t(j), before[j - 1]);
    const std::vector<Real> k = k_at(c, j);
    // The reference temperature has moved with the stage, so the slope term is zero and Kb is
    // exp(A) alone.
    const Real kb = std::exp(c.a(j));
    for (Int i = 1; i <= 2; ++i) EXPECT_NEAR(c.alpha(i, j) * kb, k[i - 1], 1e-10 * k[i - 1]);
    // At 358 K the 15 % limit is 53.7 K, and at 374 K it is 56.1 K. It is therefore tighter than
    // the 250 K limit on all three stages.
    EXPECT_LE(std::fabs(c.t(j) - before[j - 1]), 0.15 * before[j - 1] + 1e-9);
  }
}

TEST_F(Refit, ColdStartWithoutSlopeKeepsTheTemperature) {
  load({"benzene", "toluene"}, "IDEAL");
  KDXR_KDXRC8.set(3, true);
  KDXR_KDXRC8.set(2, true);
  Column c = column(2, {358, 366}, {{0.8, 0.2}, {0.5, 0.5}});
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  c.call();
  c.b(2) = 0.0;   // a slope of zero gives the model no temperature
  // With B = 0 the equation ln 2 = A + B (1/T - 1/Tref) cannot be solved for T, so the stage has
  // to stay at 366 K and be refitted there.
  c.kbstar(2) = 2.0;
  UU_KDXRC1.i(uurc1::OUTER) = 0;
  KDXR_KDXRC8.set(3, true);
  c.call();
  EXPECT_EQ(c.t(2), 366.0);
  EXPECT_TRUE(std::isfinite(c.a(2)));
  EXPECT_LT(c.b(2), 0.0);   // refitted
}

TEST_F(Refit, CoolantHeatCapacityWithAndWithoutHeatTransfer) {
  load({"benzene", "water"}, "IDEAL");
  KDXR_KDXRC8.set(3, true);
  Column c = column(2, {340, 350}, {{0.5, 0.5}, {0.5, 0.5}});
  c.cool(2) = 1;
  c.ccomp(1) = 2;   // water
  c.ctin(1) = 300.0;
  c.cflow(1) = 1.0;
  c.cua(1) = 0.0;   // no heat transfer: the outlet stays at the inlet temperature
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  c.call();
  const Real cp1 = c.ccp(1);
  // Liquid water: about 75 kJ/kmol-K.
  EXPECT_NEAR(cp1, 75400.0, 1500.0);
  UU_KDXRC1.i(uurc1::OUTER) = 1;
  c.call();
  EXPECT_TRUE(std::isfinite(c.ccp(1)));
  // Without heat transfer the mean capacity is taken over the same temperatures as in the first
  // call, so the two results must agree closely.
  EXPECT_NEAR(c.ccp(1), cp1, 1.0);
  // With heat transfer the outlet lies between inlet and stage and the mean capacity stays a
  // liquid-water one.
  c.cua(1) = 5e4;
  c.call();
  EXPECT_NEAR(c.ccp(1), 75400.0, 1500.0);
}

TEST_F(Refit, RefitInsideTheLoopMeasuresTheChangeOfTheModels) {
  load({"benzene", "toluene"}, "IDEAL");
  KDXR_KDXRC8.set(3, true);
  // Lies between the changes this test provokes: at most 1e-12 on unchanged stages and more than
  // 1e-3 on the warmed one.
  UU_KDXRC7.r(1) = 1e-4;
  Column c = column(3, {358, 366, 374}, {{0.8, 0.2}, {0.5, 0.5}, {0.2, 0.8}});
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  c.call();
  UU_RDXTRU.clear();
  // Marker values: OLVAR2 must leave words 61 and 62 as they were.
  ZMTH_PPSCLR.i(61) = 11;
  ZMTH_PPSCLR.i(62) = 12;
  UU_KDXRC1.i(uurc1::OUTER) = 1;
  // The same state: nothing changed, every stage settles.
  c.call2();
  EXPECT_NEAR(c.change, 0.0, 1e-12);
  for (Int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(c.stchange(j), 0.0, 1e-12);
    EXPECT_EQ(c.settled(j), 1);
  }
  EXPECT_EQ(UU_RDXTRU.i(1), 1);
  EXPECT_EQ(ZMTH_PPSCLR.i(61), 11);
  EXPECT_EQ(ZMTH_PPSCLR.i(62), 12);
  // Stage 2 two kelvin warmer: its models move (ln Kb by about B (1/T' - 1/T)), the others not.
  for (Int j = 1; j <= 3; ++j) c.settled(j) = 0;
  // From 366 to 368 K, 1/T falls by 1.48e-5, so a slope near -3900 K raises ln Kb by about 0.058.
  c.t(2) += 2.0;
  const Real a_old = c.a(2);
  c.call2();
  EXPECT_GT(c.stchange(2), 1e-3);
  EXPECT_NEAR(c.stchange(1), 0.0, 1e-12);
  EXPECT_EQ(c.settled(2), 0);
  EXPECT_EQ(c.settled(1), 1);
  // Uses only the A term of the five-term mean square, so it is a lower bound for the stage's
  // change. A shift of 0.058 alone gives 0.026.
  const Real expect = std::sqrt((c.a(2) - a_old) * (c.a(2) - a_old) / 5.0);
  EXPECT_GE(c.stchange(2), expect);
  // Multiplying each squared stage value by 5 recovers its sum of squares, and the overall change
  // is the root mean square over all 15 terms. If only stage 2 changed, by 0.03, the total would
  // be 0.03 / sqrt(3) = 0.017.
  const Real sum2 = c.stchange(1) * c.stchange(1) * 5 + c.stchange(2) * c.stchange(2) * 5 +
                    c.stchange(3) * c.stchange(3) * 5;
  EXPECT_NEAR(c.change, std::sqrt(sum2 / 15.0), 1e-12);
  // The refitted models pass through the rigorous K-values at the new temperature.
  const std::vector<Real> k = k_at(c, 2);
  const Real kb = std::exp(c.a(2) + c.b(2) * (1 / c.t(2) - 1 / c.tref(2)));
  for (Int i = 1; i <= 2; ++i) EXPECT_NEAR(c.alpha(i, 2) * kb, k[i - 1], 1e-10 * k[i - 1]);
}

TEST_F(Refit, RefitWithLocalModelUpdatesPairsWhereTheLiquidHardlyMoved) {
  load({"ethanol", "water"}, "NRTL");
  UU_KDXRC2.i(23) = 1;
  Column c = column(2, {352, 360}, {{0.6, 0.4}, {0.1, 0.9}});
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  c.call();
  UU_KDXRC1.i(uurc1::OUTER) = 1;
  // Both fractions move by the same amount so that the liquid still sums to one; the vapour is
  // left as it was.
  c.x(1, 1) += 0.002, c.x(2, 1) -= 0.002;   // a small move: the one-point update
  c.x(1, 2) += 0.05, c.x(2, 2) -= 0.05;     // a large one: a new two-point fit
  c.call2();
  EXPECT_EQ(c.change, 0.0);   // no change measure with the local model
  EXPECT_EQ(c.stchange(1), -1.0);
  // The one-point update keeps the old fit composition, 0.6 against the present 0.602. The new
  // two-point fit on stage 2 moves it to the present 0.15.
  EXPECT_NE(c.xgam(1, 1), c.x(1, 1));
  EXPECT_EQ(c.xgam(1, 2), c.x(1, 2));
  for (Int j = 1; j <= 2; ++j) {
    const std::vector<Real> k = k_at(c, j);
    const Real kb = std::exp(c.a(j) + c.b(j) * (1 / c.t(j) - 1 / c.tref(j)));
    for (Int i = 1; i <= 2; ++i) {
      const Real gm = insideout::local_liquid(c.x(i, j), c.cgam(i, j), c.dgam(i, j),
                                              on(c.ginv.d[(j - 1) * c.n + (i - 1)])).gamma;
      // Whichever update a stage took, its models must give the rigorous K-value at the moved
      // composition.
      EXPECT_NEAR(c.alpha(i, j) * gm * kb, k[i - 1], 1e-7 * k[i - 1]) << j << " " << i;
    }
  }
}

}  // namespace
}  // namespace kdx
