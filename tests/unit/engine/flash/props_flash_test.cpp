// Flashes on the engine's property system, checked against published data.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/flash/flash.h"
#include "engine/props/thermo.h"
#include "tests/unit/engine/flash/model.h"

namespace props = kdx::props;
using kdx::flash::fixture::tp;
using kdx::flash::fixture::vfp;

// Inside the library's namespace, so that its names win over those another test file of a batch
// brings in.
namespace kdx::flash {

namespace {

props::Mixture load_propsflash(const std::vector<std::string>& names, const std::string& method) {
  props::Mixture m;
  std::string error;
  EXPECT_EQ(props::load(names, method, m, error), props::kOk) << error;
  return m;
}

}  // namespace

// Bubble and dew points of pure components at 1 atm are their normal boiling points.
TEST(FlashOnProperties, PureComponentsBoilAtTheirNormalBoilingPoints) {
  const struct {
    const char* name;
    double tb;  // K, published normal boiling point
  } cases[] = {{"benzene", 353.24}, {"toluene", 383.78}, {"water", 373.15}, {"n-hexane", 341.88}};
  for (const auto& c : cases) {
    props::Mixture m = load_propsflash({c.name}, "IDEAL");
    auto t = thermo_of(m);
    for (double vf : {0.0, 1.0}) {
      Result r = flash(*t, {1.0}, vfp(vf, 101325.0));
      ASSERT_EQ(r.code, OK) << c.name;
      EXPECT_NEAR(r.T, c.tb, 0.3) << c.name << " vf " << vf;
    }
  }
}

// Water and 1-butanol (NRTL) form two liquids; at 1 atm they boil as a heterogeneous azeotrope
// at 365.9 K with about 0.75 mole fraction water in the vapour (published azeotrope data).
// The liquids found must have equal fugacities of both components.
TEST(FlashOnProperties, WaterButanolSplitsAndBoilsAtTheHeteroazeotrope) {
  props::Mixture m = load_propsflash({"water", "1-butanol"}, "NRTL");
  auto t = thermo_of(m);
  const std::vector<double> z = {0.6, 0.4};
  Spec s = tp(355.0, 101325.0, 3);
  Result r = flash(*t, z, s);
  ASSERT_EQ(r.code, OK);
  ASSERT_GT(r.beta2, 1e-3);
  EXPECT_GT(r.x2[0], r.x1[0]);  // the second liquid is the aqueous one
  std::vector<double> f1(2), f2(2);
  ASSERT_TRUE(t->lnphi(Phase::Liquid, s.T, s.P, r.x1.data(), f1.data()));
  ASSERT_TRUE(t->lnphi(Phase::Liquid, s.T, s.P, r.x2.data(), f2.data()));
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(std::log(r.x1[i]) + f1[i], std::log(r.x2[i]) + f2[i], 1e-8) << i;
  // Two-phase flash of the same state misses the second liquid: three phases are asked for.
  s.phases = 2;
  EXPECT_EQ(flash(*t, z, s).beta2, 0.0);

  Result b = flash(*t, z, vfp(0.0, 101325.0, 3));
  ASSERT_EQ(b.code, OK);
  EXPECT_NEAR(b.T, 365.9, 1.5);
  EXPECT_GT(b.beta2, 0.0);
  EXPECT_NEAR(b.y[0], 0.75, 0.03);
}

// Water and isobutanol (2-methyl-1-propanol, NRTL) boil as two liquids at one temperature a
// pressure, the heteroazeotrope's: published 89.8 C at 1 atm with 0.671 mole fraction water in
// the vapour (Horsley, Azeotropic Data). A feed of 70 % water boils there over a range of vapour
// fractions (up to where the isobutanol-rich liquid is gone), the vapour fraction jumping while
// T stands still: every fraction of that range is the three phases at that temperature, the
// vapour always the same and the two liquids sharing the rest. Beyond the range the temperature
// rises with only the water-rich liquid left. A duty flash to the same enthalpy finds the same
// state.
TEST(FlashOnProperties, WaterIsobutanolBoilsAtTheHeteroazeotropeOverARangeOfVapourFractions) {
  props::Mixture m = load_propsflash({"water", "2-methyl-1-propanol"}, "NRTL");
  auto t = thermo_of(m);
  const std::vector<double> z = {0.7, 0.3};
  const double P = 101325.0;
  std::vector<Result> at;
  for (double vf : {0.0, 0.29, 0.71}) {
    Result r = flash(*t, z, vfp(vf, P, 3));
    ASSERT_EQ(r.code, OK) << "vf " << vf;
    EXPECT_NEAR(r.T, 362.95, 0.5) << "vf " << vf;
    EXPECT_NEAR(r.vf, vf, 1e-12);
    ASSERT_GT(r.beta1, 0.0) << "vf " << vf;
    ASSERT_GT(r.beta2, 0.0) << "vf " << vf;
    EXPECT_NEAR(r.vf + r.beta1 + r.beta2, 1.0, 1e-10);
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(r.vf * r.y[i] + r.beta1 * r.x1[i] + r.beta2 * r.x2[i], z[i], 1e-10) << "component " << i;
    EXPECT_GT(r.x2[0], 0.95);
    EXPECT_LT(r.x1[0], 0.7);
    // The three phases at one T: equal fugacities of both components in all three.
    std::vector<double> f1(2), f2(2), fv(2);
    ASSERT_TRUE(t->lnphi(Phase::Liquid, r.T, P, r.x1.data(), f1.data()));
    ASSERT_TRUE(t->lnphi(Phase::Liquid, r.T, P, r.x2.data(), f2.data()));
    ASSERT_TRUE(t->lnphi(Phase::Vapour, r.T, P, r.y.data(), fv.data()));
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(std::log(r.x1[i]) + f1[i], std::log(r.y[i]) + fv[i], 1e-7) << "vf " << vf << ", component " << i;
      EXPECT_NEAR(std::log(r.x2[i]) + f2[i], std::log(r.y[i]) + fv[i], 1e-7) << "vf " << vf << ", component " << i;
    }
    at.push_back(r);
  }
  EXPECT_NEAR(at[1].y[0], 0.671, 0.01);
  EXPECT_NEAR(at[2].T, at[1].T, 1e-6);
  EXPECT_NEAR(at[2].y[0], at[1].y[0], 1e-6);
  EXPECT_LT(at[2].beta1, at[1].beta1);

  Spec duty;
  duty.kind = Kind::DutyP;
  duty.P = P;
  duty.h = at[1].h;
  duty.phases = 3;
  const Result d = flash(*t, z, duty);
  ASSERT_EQ(d.code, OK);
  EXPECT_NEAR(d.T, at[1].T, 1e-6);
  EXPECT_NEAR(d.vf, 0.29, 1e-6);
  EXPECT_NEAR(d.beta1, at[1].beta1, 1e-6);

  const Result past = flash(*t, z, vfp(0.95, P, 3));
  ASSERT_EQ(past.code, OK);
  EXPECT_GT(past.T, at[1].T + 0.1);
  EXPECT_EQ(past.beta2, 0.0);
  EXPECT_GT(past.x1[0], 0.95);
}

// Water and n-hexane (Peng-Robinson) at 330 K and 1 atm: their vapour pressures add up to less
// than 1 atm, so nothing boils and two liquids form; a two-phase flash must still condense the
// water rather than call the feed a vapour (the substitution alone would: the vapour has to be
// tested against a water-rich trial liquid).
TEST(FlashOnProperties, WaterCondensesFromAHydrocarbonVapour) {
  props::Mixture m = load_propsflash({"water", "n-hexane"}, "PENG-ROB");
  auto t = thermo_of(m);
  Spec s = tp(330.0, 101325.0, 2);
  Result two = flash(*t, {0.5, 0.5}, s);
  ASSERT_EQ(two.code, OK);
  EXPECT_LT(two.vf, 1.0);
  EXPECT_GT(two.x1[0], 0.99);
  std::vector<double> fl(2), fv(2);
  ASSERT_TRUE(t->lnphi(Phase::Liquid, s.T, s.P, two.x1.data(), fl.data()));
  ASSERT_TRUE(t->lnphi(Phase::Vapour, s.T, s.P, two.y.data(), fv.data()));
  EXPECT_NEAR(std::log(two.x1[0]) + fl[0], std::log(two.y[0]) + fv[0], 1e-8);
  s.phases = 3;
  Result three = flash(*t, {0.5, 0.5}, s);
  ASSERT_EQ(three.code, OK);
  EXPECT_EQ(three.vf, 0.0);
  EXPECT_GT(three.beta1, 0.0);
  EXPECT_GT(three.beta2, 0.0);
  EXPECT_GT(three.x2[0], 0.99);
  EXPECT_GT(three.x1[1], 0.9);
}

// Water and furfural (NRTL) boil as two liquids at 1 atm at the heteroazeotrope: published
// 97.9 C with 35 wt % furfural in the vapour, 0.908 mole fraction water (Horsley, Azeotropic
// Data). A mixture near the vapour's composition a little below that temperature is two liquids
// and no vapour. The two-phase split of such a mixture lands on the vapour at its own dew point
// (its liquid a share that rounds to nothing); that vapour is the one the liquids must be tested
// against, or the flash calls the two liquids a vapour. The compositions are a column's
// condensate and its last digits, where the split came out so.
TEST(FlashOnProperties, WaterFurfuralJustBelowTheHeteroazeotropeIsTwoLiquids) {
  props::Mixture m = load_propsflash({"water", "furfural"}, "NRTL");
  auto t = thermo_of(m);
  const double P = 101325.0;
  const Result bub = flash(*t, {0.9157348, 0.0842652}, vfp(0.0, P, 3));
  ASSERT_EQ(bub.code, OK);
  EXPECT_NEAR(bub.T, 371.05, 0.5);
  EXPECT_NEAR(bub.y[0], 0.908, 0.01);
  // As a column's results print them: each fraction to 12 digits, their sum a rounding off 1.
  const std::vector<std::vector<double>> feeds = {
      {0.915734800732, 0.0842651992682}, {0.915734800732, 0.0842651992683}, {0.9157348007317541, 0.08426519926824592}};
  for (const auto& z : feeds)
    for (double dt : {1e-3, 1e-2, 0.5}) {
      const double w = z[0];
      const Result r = flash(*t, z, tp(371.128 - dt, P, 3));
      ASSERT_EQ(r.code, OK) << w << " " << dt;
      EXPECT_EQ(r.vf, 0.0) << w << " " << dt;
      ASSERT_GT(r.beta1, 0.1) << w << " " << dt;
      ASSERT_GT(r.beta2, 0.1) << w << " " << dt;
      for (int i = 0; i < 2; ++i) EXPECT_NEAR(r.beta1 * r.x1[i] + r.beta2 * r.x2[i], z[i] / (z[0] + z[1]), 1e-10);
      std::vector<double> f1(2), f2(2);
      ASSERT_TRUE(t->lnphi(Phase::Liquid, r.T, P, r.x1.data(), f1.data()));
      ASSERT_TRUE(t->lnphi(Phase::Liquid, r.T, P, r.x2.data(), f2.data()));
      for (int i = 0; i < 2; ++i) EXPECT_NEAR(std::log(r.x1[i]) + f1[i], std::log(r.x2[i]) + f2[i], 1e-7);
    }
}

// Methyl ethyl ketone and water (NRTL) boil as two liquids at 1 atm at the heteroazeotrope:
// published 73.4 C with 88.7 wt % ketone in the vapour, 0.662 mole fraction (Horsley, Azeotropic
// Data). Just above that temperature a mixture between the vapour and the aqueous liquid is
// those two phases. The two-phase split from the feed lands there on one liquid inside the
// two-liquid region (below its own bubble point, so no vapour), or on a vapour beside such a
// liquid; a second liquid tested out of it vanished beside the vapour, and the unstable liquid
// was the answer, up to 0.1 K above the three-phase point. Further up the substitution did not
// settle at all. Each answer must be the vapour and a liquid in equilibrium, the liquid stable.
TEST(FlashOnProperties, KetoneWaterJustAboveTheHeteroazeotropeIsVapourAndWater) {
  props::Mixture m = load_propsflash({"78-93-3", "water"}, "NRTL");
  auto t = thermo_of(m);
  const struct {
    double ketone, P;
  } cases[] = {{0.6, 101325.0}, {0.538, 101325.0}, {0.538457782956257, 104082.9029}, {0.45, 101325.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ketone " << c.ketone << ", P " << c.P);
    const std::vector<double> z = {c.ketone, 1.0 - c.ketone};
    // The bubble point is the three-phase point: two liquids, the vapour on the verge.
    const Result bub = flash(*t, z, vfp(0.0, c.P, 3));
    ASSERT_EQ(bub.code, OK) << bub.message;
    EXPECT_GT(bub.beta1, 0.05);
    EXPECT_GT(bub.beta2, 0.05);
    if (c.P == 101325.0) {
      EXPECT_NEAR(bub.T, 346.55, 0.5);
      EXPECT_NEAR(bub.y[0], 0.662, 0.01);
    }
    for (double dt : {1e-6, 1e-3, 0.01, 0.06, 0.11, 0.13, 0.16, 0.3}) {
      SCOPED_TRACE(testing::Message() << "dT " << dt);
      const double T = bub.T + dt;
      const Result r = flash(*t, z, tp(T, c.P, 3));
      ASSERT_EQ(r.code, OK) << r.message;
      EXPECT_EQ(r.beta2, 0.0);
      // The vapour nearly at the azeotrope's composition, the rest the aqueous liquid.
      EXPECT_GT(r.vf, (c.ketone - 0.07) / (0.67 - 0.07));
      EXPECT_GT(r.x1[1], 0.9);
      std::vector<double> fl(2), fv(2);
      ASSERT_TRUE(t->lnphi(Phase::Liquid, T, c.P, r.x1.data(), fl.data()));
      ASSERT_TRUE(t->lnphi(Phase::Vapour, T, c.P, r.y.data(), fv.data()));
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(r.vf * r.y[i] + r.beta1 * r.x1[i], z[i], 1e-10) << "component " << i;
        EXPECT_NEAR(std::log(r.x1[i]) + fl[i], std::log(r.y[i]) + fv[i], 1e-8) << "component " << i;
      }
      std::vector<double> w;
      EXPECT_GE(liquid_stability(*t, T, c.P, r.x1, w), -1e-9);
    }
  }
}

// The same near the three-phase points of other partly miscible pairs with water (NRTL): a
// feed inside the gap, flashed a little above the temperature at which it boils, was answered
// with one liquid of the feed's own composition, which the tangent-plane test splits. Whatever
// the state, a liquid that is the only one must be stable, and the balances close.
TEST(FlashOnProperties, NoUnstableLiquidJustAboveAThreePhasePoint) {
  const struct {
    const char* first;
    const char* second;
    double z;  // mole fraction of the first
  } cases[] = {{"water", "aniline", 0.9}, {"water", "aniline", 0.925}, {"water", "phenol", 0.925},
               {"78-93-3", "water", 0.45}, {"78-93-3", "water", 0.625}, {"78-93-3", "water", 0.65}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "/" << c.second << " z " << c.z);
    props::Mixture m = load_propsflash({c.first, c.second}, "NRTL");
    auto t = thermo_of(m);
    const double P = 101325.0;
    const std::vector<double> z = {c.z, 1.0 - c.z};
    const Result bub = flash(*t, z, vfp(0.0, P, 3));
    ASSERT_EQ(bub.code, OK) << bub.message;
    EXPECT_GT(bub.beta1, 0.0);
    EXPECT_GT(bub.beta2, 0.0);  // the feed lies in the gap: it boils as two liquids
    for (double dt : {1e-4, 0.02, 0.1}) {
      SCOPED_TRACE(testing::Message() << "dT " << dt);
      const Result r = flash(*t, z, tp(bub.T + dt, P, 3));
      ASSERT_EQ(r.code, OK) << r.message;
      for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(r.vf * r.y[i] + r.beta1 * r.x1[i] + r.beta2 * r.x2[i], z[i], 1e-10) << "component " << i;
      if (r.beta2 == 0.0) {
        std::vector<double> w;
        EXPECT_GE(liquid_stability(*t, bub.T + dt, P, r.x1, w), -1e-9);
      }
    }
  }
}

// Binaries whose two liquids boil at one temperature a pressure (water/phenol with its vapour
// outside the gap, water/aniline, methyl ethyl ketone/water, water/1-butanol), flashed from a
// kelvin below that temperature to a kelvin above it across the whole composition range, at fixed
// T and at a vapour fraction of one half: every answer a state of the feed (each component
// balance closed, equal fugacities in every pair of phases) whose liquids are stable by the
// tangent-plane test against trial liquids and trial vapours. Below its three-phase temperature
// a water/phenol feed inside the gap was once given as one liquid, or as a vapour beside a
// liquid inside the gap, with code OK; its vapour fraction of one half was not found.
TEST(FlashOnProperties, FeedsBesideAThreePhasePointAreStableStates) {
  const struct {
    const char* first;
    const char* second;
    double gap;  // a mole fraction of the first inside the two-liquid gap
    double P;
  } pairs[] = {{"water", "phenol", 0.875, 101325.0}, {"water", "phenol", 0.875, 2e5},
               {"water", "aniline", 0.9, 101325.0}, {"78-93-3", "water", 0.45, 101325.0},
               {"water", "1-butanol", 0.7, 101325.0}};
  for (const auto& c : pairs) {
    SCOPED_TRACE(testing::Message() << c.first << "/" << c.second << " at " << c.P);
    const double P = c.P;
    props::Mixture m = load_propsflash({c.first, c.second}, "NRTL");
    auto t = thermo_of(m);
    const Result bub = flash(*t, {c.gap, 1.0 - c.gap}, vfp(0.0, P, 3));
    ASSERT_EQ(bub.code, OK) << bub.message;
    ASSERT_GT(bub.beta2, 0.0);
    const double T3 = bub.T;
    // The two liquids boil there: the vapour their fugacities give sums to one.
    {
      std::vector<double> fl(2), fv(2);
      ASSERT_TRUE(t->lnphi(Phase::Liquid, T3, P, bub.x1.data(), fl.data()));
      ASSERT_TRUE(t->lnphi(Phase::Vapour, T3, P, bub.y.data(), fv.data()));
      double sum = 0;
      for (int i = 0; i < 2; ++i) sum += bub.x1[i] * std::exp(fl[i] - fv[i]);
      EXPECT_NEAR(sum, 1.0, 1e-6) << "the bubble point " << T3;
    }
    // Each present phase: (fraction, composition, phase kind).
    auto holds = [&](const Result& r, const std::vector<double>& z) {
      ASSERT_EQ(r.code, OK) << r.message;
      struct Present {
        double beta;
        const std::vector<double>* x;
        Phase p;
      };
      std::vector<Present> ph;
      if (r.vf > 0) ph.push_back({r.vf, &r.y, Phase::Vapour});
      if (r.beta1 > 0) ph.push_back({r.beta1, &r.x1, Phase::Liquid});
      if (r.beta2 > 0) ph.push_back({r.beta2, &r.x2, Phase::Liquid});
      ASSERT_FALSE(ph.empty());
      for (int i = 0; i < 2; ++i) {
        double total = 0;
        for (const auto& q : ph) total += q.beta * (*q.x)[i];
        EXPECT_NEAR(total, z[i], 1e-10) << "component " << i;
      }
      std::vector<std::vector<double>> lnf;
      for (const auto& q : ph) {
        std::vector<double> f(2);
        ASSERT_TRUE(t->lnphi(q.p, r.T, P, q.x->data(), f.data()));
        for (int i = 0; i < 2; ++i) f[i] += std::log((*q.x)[i]);
        lnf.push_back(f);
      }
      for (size_t a = 1; a < lnf.size(); ++a)
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(lnf[a][i], lnf[0][i], 1e-7) << "phases 0 and " << a << ", component " << i;
      for (const auto& q : ph) {
        if (q.p != Phase::Liquid) continue;
        std::vector<double> w;
        EXPECT_GE(liquid_stability(*t, r.T, P, *q.x, w), -1e-8) << "a liquid of " << (*q.x)[0] << " splits";
        EXPECT_GE(stability(*t, r.T, P, *q.x, Phase::Liquid, Phase::Vapour, w), -1e-8)
            << "a liquid of " << (*q.x)[0] << " would boil";
      }
    };
    for (double z1 = 0.025; z1 < 0.99; z1 += 0.05) {
      const std::vector<double> z = {z1, 1.0 - z1};
      SCOPED_TRACE(testing::Message() << "z " << z1);
      for (double dt : {-1.0, -0.1, -0.01, 0.01, 0.1, 1.0}) {
        SCOPED_TRACE(testing::Message() << "T3 " << T3 << " + " << dt);
        holds(flash(*t, z, tp(T3 + dt, P, 3)), z);
      }
      const Result half = flash(*t, z, vfp(0.5, P, 3));
      SCOPED_TRACE("vapour fraction 0.5");
      holds(half, z);
      EXPECT_NEAR(half.vf, 0.5, 1e-9);
    }
  }
}

// Above the critical temperatures of all its components a gas is one phase, and it is called
// vapour, not liquid, even though the two sets of fugacity coefficients coincide.
TEST(FlashOnProperties, SupercriticalGasIsVapour) {
  props::Mixture m = load_propsflash({"methane", "ethane"}, "PENG-ROB");
  auto t = thermo_of(m);
  Spec s = tp(450.0, 8.0e6);
  Result r = flash(*t, {0.7, 0.3}, s);
  ASSERT_EQ(r.code, OK);
  EXPECT_EQ(r.vf, 1.0);
  EXPECT_NEAR(r.y[0], 0.7, 1e-14);
}

// Ethanol and water (NRTL) near their azeotrope (published 0.894 mole fraction ethanol, 78.15 C
// at 1 atm): the bubble and dew points lie within a few thousandths of a kelvin, and the vapour
// fraction of a small vaporised share climbs by up to 1e5 per kelvin from a bubble point where
// the measure below is a thousand times flatter. The flash once stopped at its iteration limit
// there (as on the lower stages of the ethanol-benzene dehydration column). Every answer must be
// the state at its T: equal fugacities of both components, the component balances closed, and T
// the root of the vapour fraction (a temperature a part in 1e11 lower gives less vapour, one as
// much higher more); the bubble point is where an independent bisection of temperature flashes
// first finds vapour. The duty flash, as steep in T there, had the same fault.
TEST(FlashOnProperties, EthanolWaterNearTheAzeotropeMeetsSmallVapourFractions) {
  props::Mixture m = load_propsflash({"ethanol", "water"}, "NRTL");
  auto t = thermo_of(m);
  const struct {
    double ethanol, P, vf;
  } cases[] = {{0.894, 101325.0, 0.0},  {0.894, 101325.0, 1e-6},  {0.894, 101325.0, 0.01}, {0.85, 101325.0, 1e-3},
               {0.8913, 111964.0, 1e-9}, {0.8913, 111964.0, 0.1}, {0.8913, 111964.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ethanol " << c.ethanol << ", P " << c.P << ", vf " << c.vf);
    const std::vector<double> z = {c.ethanol, 1.0 - c.ethanol};
    // The state at its own T: the component balances closed, equal fugacities, the vapour summing to one.
    auto holds = [&](const Result& r) {
      EXPECT_EQ(r.beta2, 0.0);
      std::vector<double> fl(2), fv(2);
      ASSERT_TRUE(t->lnphi(Phase::Liquid, r.T, c.P, r.x1.data(), fl.data()));
      ASSERT_TRUE(t->lnphi(Phase::Vapour, r.T, c.P, r.y.data(), fv.data()));
      double sum = 0;
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(r.vf * r.y[i] + r.beta1 * r.x1[i], z[i], 1e-12) << "component " << i;
        EXPECT_NEAR(std::log(r.x1[i]) + fl[i], std::log(r.y[i]) + fv[i], 1e-9) << "component " << i;
        sum += r.x1[i] * std::exp(fl[i] - fv[i]);
      }
      EXPECT_NEAR(sum, 1.0, 1e-9);
    };
    for (int phases : {2, 3}) {
      const Result r = flash(*t, z, vfp(c.vf, c.P, phases));
      ASSERT_EQ(r.code, OK) << r.message;
      EXPECT_NEAR(r.T - 273.15, 78.2, 3.0);
      EXPECT_NEAR(r.vf, c.vf, 1e-9);
      holds(r);
      // The enthalpy is as steep in T there: a duty flash to this one's enthalpy finds the same state.
      Spec duty;
      duty.kind = Kind::DutyP;
      duty.P = c.P;
      duty.h = r.h;
      duty.phases = phases;
      const Result d = flash(*t, z, duty);
      ASSERT_EQ(d.code, OK) << d.message;
      EXPECT_NEAR(d.T, r.T, 1e-6);  // a subcooled liquid meets the enthalpy over 2e-7 K
      EXPECT_NEAR(d.vf, r.vf, 3e-9);
      if (d.vf > 0) holds(d);  // else a liquid that may lie those 2e-7 K below its bubble point
      for (double side : {-1.0, 1.0}) {
        const Result n = flash(*t, z, tp(r.T * (1.0 + side * 1e-11), c.P, phases));
        ASSERT_EQ(n.code, OK);
        if (side < 0) EXPECT_LT(n.vf, c.vf + 1e-15);
        else EXPECT_GT(n.vf, c.vf);
      }
      if (c.vf > 0.0) continue;
      double lo = r.T - 0.5, hi = r.T + 0.5;
      for (int it = 0; it < 60; ++it) {
        const double mid = 0.5 * (lo + hi);
        (flash(*t, z, tp(mid, c.P, phases)).vf > 0.0 ? hi : lo) = mid;
      }
      EXPECT_NEAR(r.T, hi, 1e-8);
    }
  }
}

}  // namespace kdx::flash
