// Design-specification function values on a fixed four-stage, three-component profile: every
// family against a value worked out by hand from the profile, the two error forms, the norm over
// the active specifications, the free-water draw, and vanishing denominators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/records/records.h"
#include "tests/support/param_name.h"
#include "tests/support/records.h"
#include "tests/support/weights.h"
#include "tests/unit/designspec/spec_record.h"

namespace kdx {
namespace {

// Arrays below are sized by these two: four stages of three components give x and y twelve values
// each, so changing either constant means resizing every list in the profile.
constexpr Int DsfuncN = 4, DsfuncNC = 3;

// Molecular weights 10, 20, 40; standard volumes 0.1, 0.2, 0.5. Compositions are listed by stage.
struct Profile {
  // An identity map, so a component's place in the composition lists and its number in a
  // specification's component list agree throughout these tests.
  std::vector<Int> idx{1, 2, 3};
  // The component runs fastest: each group of three is one stage and sums to 1. Component 3 on
  // stage 2 is entry (2 - 1) * 3 + (3 - 1) = 5, which is 0.2.
  std::vector<Real> x{0.6, 0.3, 0.1, 0.5, 0.3, 0.2, 0.3, 0.4, 0.3, 0.1, 0.3, 0.6};
  std::vector<Real> y{0.8, 0.15, 0.05, 0.7, 0.2, 0.1, 0.5, 0.3, 0.2, 0.25, 0.4, 0.35};
  // The first liquid flow serves as the reflux and the last vapour flow as the boil-up. The first
  // vapour flow equals the vapour draw w of stage 1, so either one gives the same 0.5 for the
  // vapour distillate.
  std::vector<Real> l{2.0, 3.0, 3.5, 1.0}, v{0.5, 3.5, 4.0, 4.5};
  // Liquid and vapour draws by stage. The liquid distillate is the draw of stage 1 (1.5) and the
  // bottoms the draw of stage 4 (1.0); stage 3 has small side draws of both phases so that tests
  // can see whether they are added.
  std::vector<Real> u{1.5, 0.0, 0.2, 1.0}, w{0.5, 0.0, 0.1, 0.0};
  std::vector<Real> t{330, 340, 350, 360}, p{1e5, 1e5, 1e5, 1e5}, q{-1e6, 0, 0, 1.2e6};
  std::vector<Real> feedf{2.0, 1.0};
  // Three fractions for each feed, feed by feed. Component 1 enters at 2.0 * 0.4 + 1.0 * 0.2 = 1.0
  // and component 3 at 2.0 * 0.2 + 1.0 * 0.5 = 0.9, the denominators of the recovery cases.
  std::vector<Real> zfeed{0.4, 0.4, 0.2, 0.2, 0.3, 0.5};
};

using test::at_stage;
using test::on_products;
using test::ratio_base_feeds;
using test::ratio_base_stage;
using test::sp;
using test::Spec;
using test::with_base;

struct DsfuncRecord : test::SpecRecord {
  using SpecRecord::SpecRecord;
  Real run(Profile& p) {
    Int nspec = ns, nc = DsfuncNC, n = DsfuncN, zero = 0, one = 1;
    // Starts at a value no norm can have, so a test that expects 0.0 also proves that the routine
    // wrote it.
    Real rms = -1.0;
    // The count of solids is zero, so the pointers for the solids arrays that follow it are null.
    // SlurryDraws makes the same call with those arrays filled.
    DSFUNC(nspec, nc, zero, n, p.idx.data(), p.feedf.data(), p.zfeed.data(), p.l.data(), p.v.data(), p.x.data(),
           p.y.data(), p.u.data(), p.w.data(), p.t.data(), p.p.data(), nullptr, type.data(), value.data(),
           scale.data(), weight.data(), phase.data(), basis.data(), stage.data(), comp.data(), prod.data(),
           bref.data(), prop.data(), fval.data(), rms, p.q.data(), calc.data(), bphs.data(), zero, one, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, actv.data());
    return rms;
  }
};

class DesignFunctions : public ::testing::Test {
 protected:
  // The engine's records are global, so each test begins by clearing them and only then writes the
  // weights and counts it needs. The profile needs no reset: gtest builds a new fixture for each
  // test, which leaves tests free to alter it.
  void SetUp() override {
    dms::reset(Int(1) << 16);
    test::reset_records();
    test::set_weights({10.0, 20.0, 40.0}, {0.1, 0.2, 0.5});
    // This total includes solids: the slurry fixture sets 3 for two fluid components and one
    // solid.
    KDXR_RDNSLD.i(words::NCTOT) = DsfuncNC;
  }
  Profile prof;
};

// ---- every family against the hand calculation ------------------------------------------------

class SpecValues : public DesignFunctions, public ::testing::WithParamInterface<Spec> {};

// Several expected values hold only for this routine. Code 36 on basis 2 gives the mass distillate
// here, 1.5 * 16 + 0.5 * 13 = 30.5, while the three-phase routine lets the basis decide and
// returns moles for the same pair.
TEST_P(SpecValues, CalculatedValueMatchesTheHandCalculation) {
  const Spec& s = GetParam();
  DsfuncRecord r({s});
  r.run(prof);
  // The tolerance is relative above 1 and absolute below it: a duty of -1e6 may be off by 1e-6, a
  // fraction by 1e-12.
  EXPECT_NEAR(r.calc[0], s.expected, 1e-12 * std::max(1.0, std::abs(s.expected))) << s.label;
}

// Hand values: AVMW(X1) = 16, AVMW(Y1) = 13, AVMW(X4) = 31, AVMW(feed 2) = 28; AVVL(Y4) = 0.28,
// AVVL(X4) = 0.37.
const std::vector<Spec> kDsfuncSpecs = {
    at_stage(sp("mole purity of 1 in the top liquid", 1, 2, 0.6), 1, 0, {1}),
    on_products(sp("mass fraction of 3 in the bottom draw", 18, 1, 24.0 / 31.0), {{4, 0}}, {3}),
    at_stage(sp("volume fraction of 1 and 2 in the top vapour", 26, 3, 0.11 / 0.135), 1, 1, {1, 2}),
    with_base(at_stage(sp("fraction of 1 on the base of 1 and 2", 19, 2, 0.3 / 0.7), 3, 0, {1}), {1, 2}),
    with_base(on_products(sp("recovery of 1 in the liquid distillate", 2, 2, 0.9), {{1, 0}}, {1}), {1, 2}),
    with_base(on_products(sp("mass recovery of 3 in the bottoms", 20, 1, 24.0 / 36.0), {{4, 0}}, {3}), {1, 2}),
    at_stage(sp("total vapour flow of stage 2", 23, 2, 3.5), 2, 1, {}),
    on_products(sp("mass flow of both distillates", 22, 1, 30.5), {{1, 0}, {1, 1}}, {}),
    at_stage(sp("flow of 2 in the liquid of stage 3", 3, 2, 1.4), 3, 0, {2}),
    at_stage(sp("volume flow of all components in the liquid of stage 2", 28, 3, 0.63), 2, 0, {1, 2, 3}),
    ratio_base_stage(at_stage(sp("liquid of 2 over vapour of 4", 4, 2, 3.0 / 4.5), 2, 0, {}), 4, 1),
    ratio_base_feeds(at_stage(sp("mass of 1 in liquid 1 over feed 2", 24, 1, 12.0 / 28.0), 1, 0, {1}), {2}),
    at_stage(sp("temperature of stage 3", 5, 2, 350.0), 3, 0, {}),
    sp("mole distillate", 9, 2, 2.0),
    sp("mole distillate second code", 30, 2, 2.0),
    sp("mole bottoms", 10, 2, 1.0),
    sp("mole reflux", 11, 2, 2.0),
    sp("mole boil-up", 12, 2, 4.5),
    sp("mole reflux ratio", 13, 2, 1.0),
    sp("mole boil-up ratio", 35, 2, 4.5),
    sp("condenser duty", 15, 2, -1e6),
    sp("reboiler duty", 16, 2, 1.2e6),
    sp("mass distillate", 36, 2, 30.5),
    sp("mass bottoms", 37, 2, 31.0),
    sp("mass reflux ratio", 40, 2, 32.0 / 30.5),
    sp("volume boil-up ratio", 47, 2, 1.26 / 0.37),
};

// The label becomes the test's name, and gtest demands unique names, so two labels must still
// differ after the conversion.
INSTANTIATE_TEST_SUITE_P(Families, SpecValues, ::testing::ValuesIn(kDsfuncSpecs),
                         [](const auto& info) { return test::test_name(info.param.label); });

// The numerator is 4.0 * 0.5 = 2.0 and the denominator 1.5 * 0.6 = 0.9. The base is a product
// stream here, where the table's ratio cases use a stage or a feed, and its component list is set
// on the record once that has been built.
TEST_F(DesignFunctions, RatioOverBaseProductComponents) {
  Spec s = at_stage(sp("vapour of 1 on stage 3 over 1 in the liquid distillate", 25, 2, 2.0 / 0.9), 3, 1, {1});
  s.base_kind = 2;
  s.base_products = {{1, 0}};
  DsfuncRecord r({s});
  r.ratio_base_comps(1, {1});
  r.run(prof);
  EXPECT_NEAR(r.calc[0], 2.0 / 0.9, 1e-12);
}

// ---- property sets ------------------------------------------------------------------------------

// Points at a stage (its liquid with the liquid draw, its vapour with the vapour draw, or both)
// and on product streams, combined by the operator; values from the profile by hand.
TEST_F(DesignFunctions, PropertyPointsAndTheirOperators) {
  // Each set carries its own phase qualifier, apart from the phase number given with it in a case.
  // In the cases that number is 1 for vapour, 2 for liquid and 5 for both, whereas the stage and
  // product helpers take 0 for liquid and 1 for vapour.
  const Int temp = upp::define({{upp::TEMP, upp::LIQUID}}), flow = upp::define({{upp::MOLEFLOW, upp::TOTAL}});
  const Int mwl = upp::define({{upp::MW, upp::LIQUID}}), mwv = upp::define({{upp::MW, upp::VAPOUR}});
  const Int vf = upp::define({{upp::VFRAC, upp::TOTAL}});
  using test::property_points;
  struct Case {
    Spec spec;
    Real expected;
  };
  // Where a second set follows, the number between the two is the operator: 1 adds, 2 subtracts, 4
  // divides. The last number is the stage of the second point, so stage 3 less stage 1 is 350 -
  // 330 = 20. On stage 1 the vapour draw is not added to the vapour: the result is 0.5, not 1.0.
  const std::vector<Case> cases = {
      {property_points(at_stage(sp("temperature of stage 3", 6, 2, 0), 3, 0, {}), temp, 2), 350.0},
      {property_points(at_stage(sp("stage 3 less stage 1", 7, 2, 0), 3, 0, {}), temp, 2, 2, temp, 2, 1), 20.0},
      {property_points(at_stage(sp("stage 3 plus stage 1", 6, 2, 0), 3, 0, {}), temp, 2, 1, temp, 2, 1), 680.0},
      {property_points(on_products(sp("both liquid products", 6, 2, 0), {{1, 0}, {4, 0}}, {}), flow, 5), 2.5},
      {property_points(at_stage(sp("liquid and draw of stage 1", 6, 2, 0), 1, 0, {}), flow, 2), 2.0 + 1.5},
      {property_points(at_stage(sp("vapour and draw of stage 3", 6, 2, 0), 3, 0, {}), flow, 1), 4.0 + 0.1},
      {property_points(at_stage(sp("no vapour draw from stage 1", 6, 2, 0), 1, 0, {}), flow, 1), 0.5},
      {property_points(at_stage(sp("stage 2 whole", 6, 2, 0), 2, 0, {}), flow, 5), 6.5},
      {property_points(at_stage(sp("its vapour fraction", 6, 2, 0), 2, 0, {}), vf, 5), 3.5 / 6.5},
      {property_points(at_stage(sp("liquid over vapour weight", 8, 2, 0), 1, 0, {}), mwl, 2, 4, mwv, 1, 1),
       16.0 / 13.0},
  };
  for (const Case& c : cases) {
    DsfuncRecord r({c.spec});
    // A target of twice the value tells the error forms apart: the linear form gives minus the
    // value, while the log form would give ln(0.5) = -0.69 whatever the value.
    r.value = {2.0 * c.expected};
    r.run(prof);
    EXPECT_NEAR(r.calc[0], c.expected, 1e-12 * std::abs(c.expected)) << c.spec.label;
    EXPECT_NEAR(r.fval[0], -c.expected, 1e-12 * std::abs(c.expected)) << c.spec.label;  // linear, scale 1
  }
}

// ---- error forms and the norm -------------------------------------------------------------------

TEST_F(DesignFunctions, ErrorFormsWeightsAndTheNormOfTheActiveSpecifications) {
  DsfuncRecord r({at_stage(sp("purity", 1, 2, 0.6), 1, 0, {1}), sp("reflux ratio", 13, 2, 1.0),
                  at_stage(sp("partial flow", 3, 2, 1.4), 3, 0, {2}),
                  at_stage(sp("zero target", 1, 2, 0.6), 1, 0, {1})});
  r.value = {0.5, 1.5, 2.8, 0.0};
  // The scales of 9.0 sit on the two log-form specifications, where any use of them would show at
  // once.
  r.scale = {9.0, 0.25, 9.0, 2.0};
  // An error is multiplied by the square root of its weight, so 4.0 acts as a factor of 2 and 9.0
  // as a factor of 3.
  r.weight = {4.0, 1.0, 1.0, 9.0};
  // The third specification is inactive: its error is still computed, but it enters neither the
  // sum nor the divisor.
  r.actv = {1, 1, 0, 1};
  const Real rms = r.run(prof);
  const Real f1 = 2.0 * std::log(0.6 / 0.5);  // log form: the scale is not used
  const Real f2 = (1.0 - 1.5) / 0.25;         // linear form
  const Real f3 = std::log(1.4 / 2.8);        // a partial component list: log form
  // The target is a divisor inside the logarithm, so zero cannot use that form: 3 * 0.6 / 2 = 0.9.
  const Real f4 = 3.0 * (0.6 - 0.0) / 2.0;    // a zero target falls back to the linear form
  EXPECT_NEAR(r.fval[0], f1, 1e-12);
  EXPECT_NEAR(r.fval[1], f2, 1e-12);
  EXPECT_NEAR(r.fval[2], f3, 1e-12);
  EXPECT_NEAR(r.fval[3], f4, 1e-12);
  // With numbers: 0.365, -2 and 0.9 give the square root of 4.943 / 3, about 1.284.
  EXPECT_NEAR(rms, std::sqrt((f1 * f1 + f2 * f2 + f4 * f4) / 3.0), 1e-12);
}

// Code 17 is passed over by this routine, though the three-phase one evaluates it as the
// temperature of stage 1.
TEST_F(DesignFunctions, TopTemperatureAndUnknownCodesAreNeitherEvaluatedNorCounted) {
  DsfuncRecord r({sp("top temperature", 17, 2, 0.0), sp("unknown code", 48, 2, 0.0), sp("mole bottoms", 10, 2, 1.0)});
  r.value = {300.0, 1.0, 2.0};
  const Real rms = r.run(prof);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.calc[i], -7.0) << i;  // the caller's values stand
    EXPECT_EQ(r.fval[i], -7.0) << i;
  }
  // Had the two skipped entries been counted in the divisor, the norm would be the square root of
  // 1/3, about 0.577.
  EXPECT_NEAR(rms, 1.0, 1e-12);  // only the bottoms, (1 - 2) / 1
}

// With nothing active the divisor would be zero, so the norm has to come back as exactly 0.0 and
// not as a NaN.
TEST_F(DesignFunctions, NoActiveSpecificationLeavesTheNormAtZeroButEvaluatesAll) {
  DsfuncRecord r({sp("mole bottoms", 10, 2, 1.0)});
  r.actv = {0};
  EXPECT_EQ(r.run(prof), 0.0);
  EXPECT_EQ(r.calc[0], 1.0);
}

// Here no specification at all can be evaluated, so the norm must be zero even though both entries
// are present.
TEST_F(DesignFunctions, CodesOutsideTheTableAreLeftUntouched) {
  DsfuncRecord r({sp("unknown", 48, 2, 0.0), sp("zero", 0, 2, 0.0)});
  EXPECT_EQ(r.run(prof), 0.0);
  for (Int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.calc[static_cast<size_t>(i)], -7.0);
    EXPECT_EQ(r.fval[static_cast<size_t>(i)], -7.0);
  }
}

TEST_F(DesignFunctions, LogFormOfAVanishedComponentIsFloored) {
  prof.x[0] = 0.0;
  DsfuncRecord r({at_stage(sp("purity", 1, 2, 0.0), 1, 0, {1})});
  r.value = {0.5};
  r.run(prof);
  // The floor applies to the ratio of value to target, not to the value alone: the result is
  // ln(1e-30), about -69.08. Flooring the value first would give ln(1e-30 / 0.5), about -68.38.
  EXPECT_NEAR(r.fval[0], std::log(1e-30), 1e-9);
}

// ---- the free-water draw ---------------------------------------------------------------------------

TEST_F(DesignFunctions, FreeWaterDrawJoinsTheLiquidDistillateOnly) {
  UU_KDXC12.set(2, true);
  UU_KDXC11.r(uufw::FWP) = 0.25;
  // The water is given by both its column position and its simulation index; they agree here only
  // because the profile's index map is the identity.
  UU_KDXC13.i(uufw::WATER) = 2;  // column position of the water component
  UU_KDXC13.i(uufw::WATERID) = 2;            // its simulation index
  DsfuncRecord r({on_products(sp("mass total of the liquid distillate", 22, 1, 0.0), {{1, 0}}, {}),
                  on_products(sp("water in the liquid distillate", 23, 2, 0.0), {{1, 0}}, {2}),
                  on_products(sp("component 1 in the liquid distillate", 23, 2, 0.0), {{1, 0}}, {1}),
                  on_products(sp("vapour distillate", 23, 2, 0.0), {{1, 1}}, {})});
  r.run(prof);
  // The draw is pure water, so it adds its own weight to the mass, 24 + 5 = 29, and raises
  // component 2 from 0.45 to 0.70. Component 1 and the vapour distillate stay as they were.
  EXPECT_NEAR(r.calc[0], 1.5 * 16.0 + 0.25 * 20.0, 1e-12);
  EXPECT_NEAR(r.calc[1], 1.5 * 0.3 + 0.25, 1e-12);
  EXPECT_NEAR(r.calc[2], 1.5 * 0.6, 1e-12);
  EXPECT_NEAR(r.calc[3], 0.5, 1e-12);
}

// ---- vanishing denominators give finite values -------------------------------------------------------

TEST_F(DesignFunctions, EmptyBasesGiveFiniteValues) {
  // Emptying the distillate takes the liquid draw and the vapour flow of stage 1. The vapour draw
  // w keeps its 0.5, yet the reflux ratio must still become huge, so the distillate's vapour part
  // is read from v.
  prof.u[0] = 0.0;
  prof.v[0] = 0.0;
  prof.feedf = {0.0, 0.0};
  prof.v[3] = 0.0;
  DsfuncRecord r({sp("reflux ratio without distillate", 13, 2, 1.0), sp("mass reflux ratio", 40, 2, 1.0),
                  with_base(on_products(sp("recovery from empty feeds", 2, 2, 0.9), {{1, 0}}, {1}), {1, 2}),
                  ratio_base_stage(at_stage(sp("over an empty vapour", 4, 2, 1.0), 2, 0, {}), 4, 1)});
  r.run(prof);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(r.calc[i])) << i;
    EXPECT_TRUE(std::isfinite(r.fval[i])) << i;
  }
  // A reflux of 2.0 over a floored denominator: finite, but far too large to be mistaken for a
  // real ratio.
  EXPECT_GT(r.calc[0], 1e25);
}

// ---- a liquid drawn with crystals ------------------------------------------------------------------

// Water and methanol over two stages, sodium chloride crystals on both: stage 1 sends a fifth of
// its liquid to a side draw (draw factor 1.2), stage 2's liquid leaves whole as the bottoms
// (factor 2). A liquid draw is one material with its share of the stage's crystals: its whole
// mole and mass flows count them, its liquid phase does not; a negative solid flow counts none.
// The flow family's product flow carries the same crystals.
class SlurryDraws : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 16);
    test::reset_records();
    std::string err;
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a mixture that
    // did not load. TearDown still runs.
    ASSERT_EQ(props::load({"WATER", "METHANOL", "NACL(S)"}, "NRTL", mix, err), props::kOk) << err;
    ASSERT_EQ(props::publish(mix), props::kOk);
    KDXR_RDNSLD.i(words::NCTOT) = 3;
  }
  // The published mixture is global state, so it is withdrawn here before the next test begins.
  void TearDown() override {
    props::clear_current();
    dms::reset();
  }
  void run(test::SpecRecord& r) {
    // The two fluid components are counted apart from the one solid, so x and y hold two values
    // per stage while idx and the feed composition hold three.
    Int nspec = r.ns, nc = 2, n = 2, zero = 0, nsolid = 1, nsub1 = 1;
    Real rms = -1.0;
    DSFUNC(nspec, nc, zero, n, idx.data(), feedf.data(), zfeed.data(), l.data(), v.data(), x.data(), y.data(),
           u.data(), w.data(), t.data(), p.data(), nullptr, r.type.data(), r.value.data(), r.scale.data(),
           r.weight.data(), r.phase.data(), r.basis.data(), r.stage.data(), r.comp.data(), r.prod.data(),
           r.bref.data(), r.prop.data(), r.fval.data(), rms, q.data(), r.calc.data(), r.bphs.data(), nsolid, nsub1,
           solids.data(), nullptr, solids.data(), drwfac.data(), nullptr, nullptr, nullptr, nullptr, r.actv.data());
  }
  props::Mixture mix;
  std::vector<Int> idx{1, 2, 3};
  std::vector<Real> x{0.7, 0.3, 0.9, 0.1}, y{0.4, 0.6, 0.6, 0.4};
  // A draw factor is 1 + u / l: 1 + 0.6 / 3.0 = 1.2 and 1 + 1.0 / 1.0 = 2. The factors are given,
  // not computed, so a change to u or l must be carried into them by hand.
  std::vector<Real> l{3.0, 1.0}, v{2.0, 1.5}, u{0.6, 1.0}, w{2.0, 0.0}, drwfac{1.2, 2.0};
  std::vector<Real> t{340.0, 370.0}, p{1.0e5, 1.1e5}, q{-1.0e6, 1.0e6}, feedf{3.0}, zfeed{0.8, 0.2, 0.0};
  std::vector<Real> solids{0.05, 0.08};
};

TEST_F(SlurryDraws, ALiquidDrawCarriesItsShareOfTheStagesCrystals) {
  using test::property_points;
  const Int whole = upp::define({{upp::MOLEFLOW, upp::TOTAL}}), liquid = upp::define({{upp::MOLEFLOW, upp::LIQUID}});
  const Int mass = upp::define({{upp::MASSFLOW, upp::TOTAL}});
  const Real mw_w = mix.mw(0), mw_m = mix.mw(1), mw_s = mix.mw(2);
  // Confirms that the third component really has the crystal's weight. The mass check below takes
  // its weights from the same mixture, so it could not notice a wrong one by itself.
  ASSERT_NEAR(mw_s, 58.443, 0.01);
  // Builds a new record on each call, so the second run cannot pass on values left by the first.
  const auto specs = [&] {
    return test::SpecRecord({property_points(on_products(sp("both draws whole", 6, 2, 0), {{1, 0}, {2, 0}}, {}), whole, 5),
                             property_points(on_products(sp("bottoms liquid", 6, 2, 0), {{2, 0}}, {}), liquid, 5),
                             property_points(on_products(sp("bottoms mass", 6, 2, 0), {{2, 0}}, {}), mass, 5),
                             on_products(sp("bottoms flow", 3, 2, 0), {{2, 0}}, {})});
  };
  test::SpecRecord r = specs();
  run(r);
  // The share of crystals drawn is the factor less 1: 0.2 of 0.05 on stage 1 and all of 0.08 on
  // stage 2, for a total of 1.69.
  EXPECT_NEAR(r.calc[0], 0.6 + 0.2 * 0.05 + 1.0 + 0.08, 1e-12);
  EXPECT_NEAR(r.calc[1], 1.0, 1e-12);
  EXPECT_NEAR(r.calc[2], 0.9 * mw_w + 0.1 * mw_m + 0.08 * mw_s, 1e-9);
  EXPECT_NEAR(r.calc[3], 1.08, 1e-12);
  // Every specification has its value: none is passed over.
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(r.fval[i], -7.0) << i;
  // A solid flow gone negative in a solve carries no crystals with the draw.
  solids[0] = -0.05;
  test::SpecRecord neg = specs();
  run(neg);
  // Counting the negative flow would take off another 0.2 * 0.05 and give 1.67; the expected total
  // is 1.68, with the crystals of stage 2 still included.
  EXPECT_NEAR(neg.calc[0], 0.6 + 1.0 + 0.08, 1e-12);
}

}  // namespace
}  // namespace kdx
