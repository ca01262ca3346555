// Design-specification function values of a three-phase column on a fixed three-stage profile
// with two liquids: every family and liquid kind against a value worked out by hand, the
// column-flow types in the basis each target states, T1, the mapped positions of the Newton
// path, empty component lists and floored quotients.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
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

constexpr Int N = 3, NC = 3;

using test::at_stage;
using test::in_mode;
using test::no_components;
using test::on_products;
using test::ratio_base_feeds;
using test::ratio_base_stage;
using test::sp;
using test::Spec;
using test::with_base;

// Molecular weights 10, 20, 40. Position 4 (N + 1) holds the distillate liquids' compositions.
struct Profile3 {
  std::vector<Int> idx{1, 2, 3}, istmap{1, 2, 3};
  std::vector<Real> x1{0.7, 0.2, 0.1, 0.6, 0.3, 0.1, 0.5, 0.3, 0.2, 0.8, 0.1, 0.1};
  std::vector<Real> x2{0.1, 0.2, 0.7, 0.1, 0.3, 0.6, 0.0, 0.2, 0.8, 0.05, 0.15, 0.8};
  std::vector<Real> x{0.5, 0.2, 0.3, 0.4, 0.3, 0.3, 0.3, 0.25, 0.45, 0.5, 0.2, 0.3};
  std::vector<Real> y{0.9, 0.08, 0.02, 0.8, 0.15, 0.05, 0.6, 0.3, 0.1, 0.9, 0.08, 0.02};
  std::vector<Real> lstg{2.0, 3.0, 1.0, 0.0}, beta1{0.75, 0.5, 0.4, 0.0}, beta2{0.25, 0.5, 0.6, 0.0};
  std::vector<Real> lint{1.6, 2.8, 0.0, 0.0}, l1int{1.2, 1.4, 0.0, 0.0}, l2int{0.4, 1.4, 0.0, 0.0};
  std::vector<Real> u{1.0, 0.5, 1.0, 0.0}, u1{0.6, 0.5, 0.3, 0.0}, u2{0.4, 0.0, 0.7, 0.0};
  std::vector<Real> w{0.2, 0.0, 0.0, 0.0}, v{1.0, 3.0, 2.0, 0.0}, vint{0.9, 2.9, 2.0, 0.0};
  std::vector<Real> t{320.0, 340.0, 360.0}, p{1e5, 1e5, 1e5}, q{-1e6, 0.0, 8e5};
  std::vector<Real> feedf{2.0}, zfeed{0.4, 0.4, 0.2};
  bool decanter_layout = false;
};

struct Record3 : test::SpecRecord {
  using SpecRecord::SpecRecord;
  Real run(Profile3& p) {
    Int nspec = ns, nc = NC, n = N, zero = 0;
    Real rms = -1.0;
    Word layout{};
    set_flag(layout, p.decanter_layout);
    std::vector<Real> work(NC);
    DSFUN3(nspec, zero, n, nc, zero, p.idx.data(), nullptr, p.feedf.data(), p.zfeed.data(), p.lint.data(),
           p.lstg.data(), p.vint.data(), p.v.data(), p.u.data(), p.w.data(), p.x.data(), p.x1.data(), p.x2.data(),
           p.y.data(), p.t.data(), p.p.data(), p.q.data(), p.l1int.data(), p.l2int.data(), p.u1.data(),
           p.u2.data(), p.istmap.data(), type.data(), value.data(), scale.data(), weight.data(), phase.data(),
           basis.data(), stage.data(), comp.data(), prod.data(), bref.data(), prop.data(), fval.data(), rms,
           work.data(), calc.data(), bphs.data(), p.beta1.data(), p.beta2.data(), layout, zero, zero, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, actv.data());
    return rms;
  }
};

class ThreePhaseFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 16);
    test::reset_records();
    test::set_weights({10.0, 20.0, 40.0}, {0.1, 0.2, 0.5});
    KDXR_RDNSLD.i(words::NCTOT) = NC;
    KDXR_RD3X2.r(1) = 0.5;  // distillate vapour fraction: both parts of D count
    KDXR_RD3X2.r(2) = 1.0;  // the reflux is split between the liquids
  }
  Profile3 prof;
};

class ThreePhaseValues : public ThreePhaseFunctions, public ::testing::WithParamInterface<Spec> {};

TEST_P(ThreePhaseValues, CalculatedValueMatchesTheHandCalculation) {
  const Spec& s = GetParam();
  Record3 r({s});
  r.run(prof);
  EXPECT_NEAR(r.calc[0], s.expected, 1e-12 * std::max(1.0, std::abs(s.expected))) << s.label;
}

// Hand values: mass averages X1(1) 15, X2(1) 33, X1(2) 16, X2(2) 31, X2(3) 36, X1(4) 14, X2(4) 35.5,
// X(3) 26, Y(1) 11.4, Y(3) 16. D in mass: 11.4 x 0.2 + (0.6 x 14 + 0.4 x 35.5) = 24.88; the reflux
// in mass: 1.2 x 14 + 0.4 x 35.5 = 31.
const std::vector<Spec> kSpecs = {
    sp("T1 is evaluated", 17, 2, 320.0),
    at_stage(sp("temperature of stage 2", 5, 2, 340.0), 2, 0, {}),
    sp("mole distillate", 9, 2, 1.2),
    sp("mass distillate", 36, 1, 24.88),
    sp("a mass code on the mole basis gives moles", 36, 2, 1.2),
    sp("a mole code on the mass basis gives mass", 9, 1, 24.88),
    sp("mole bottoms", 10, 2, 1.0),
    sp("mass bottoms", 37, 1, 26.0),
    sp("mole reflux", 11, 2, 1.6),
    sp("mass reflux", 38, 1, 31.0),
    sp("mole boil-up", 12, 2, 2.0),
    sp("mass boil-up", 39, 1, 32.0),
    sp("mole reflux ratio", 13, 2, 1.6 / 1.2),
    sp("mass reflux ratio", 40, 1, 31.0 / 24.88),
    sp("mole boil-up ratio", 14, 2, 2.0),
    sp("mass boil-up ratio", 41, 1, 32.0 / 26.0),
    sp("condenser duty", 15, 2, -1e6),
    sp("reboiler duty", 16, 2, 8e5),
    at_stage(sp("stage liquid split by the liquid fractions", 19, 2, 0.35), 2, 0, {1}),
    in_mode(at_stage(sp("first liquid of the draw", 19, 2, 0.6), 2, 2, {1}), 2),
    in_mode(at_stage(sp("first liquid of the internal flow", 19, 2, 0.7), 1, 2, {1}), 3),
    in_mode(at_stage(sp("total liquid of the draw", 19, 2, 0.62), 3, 0, {3}), 2),
    in_mode(at_stage(sp("total liquid of the internal flow", 19, 2, 0.55), 1, 0, {1}), 3),
    on_products(sp("mass fraction of 3 in the liquid distillate", 18, 1, 13.6 / 22.2), {{1, 0}}, {3}),
    at_stage(sp("vapour of stage 3", 19, 2, 0.6), 3, 1, {1}),
    with_base(on_products(sp("recovery of 1 in both distillates", 2, 2, 0.64 / 0.8), {{1, 0}, {1, 1}}, {1}), {1}),
    at_stage(sp("internal liquid of stage 2 by default", 23, 2, 2.8), 2, 0, {}),
    at_stage(sp("its mass, each liquid at its own weight", 22, 1, 65.8), 2, 0, {}),
    at_stage(sp("internal vapour of stage 1", 23, 2, 0.9), 1, 1, {}),
    in_mode(at_stage(sp("3 in the stage liquid of stage 3", 23, 2, 0.45), 3, 0, {3}), 1),
    in_mode(at_stage(sp("1 in the first-liquid draw of stage 1", 23, 2, 0.42), 1, 2, {1}), 2),
    at_stage(sp("3 in the second internal liquid of stage 2", 23, 2, 0.84), 2, 3, {3}),
    on_products(sp("liquid distillate and second-liquid bottoms", 23, 2, 1.7), {{1, 0}, {3, 3}}, {}),
    on_products(sp("the same in mass", 22, 1, 22.2 + 25.2), {{1, 0}, {3, 3}}, {}),
    ratio_base_stage(at_stage(sp("internal liquid of 2 over vapour of 1", 4, 2, 2.8 / 0.9), 2, 0, {}), 1, 1),
    ratio_base_feeds(at_stage(sp("first liquid of 1 on stage 2 over the feed", 25, 2, 0.42), 2, 2, {1}), {1}),
    ratio_base_stage(at_stage(sp("over an empty first liquid", 4, 2, 2.8 / 1e-30), 2, 0, {}), 3, 2),
};

INSTANTIATE_TEST_SUITE_P(Families, ThreePhaseValues, ::testing::ValuesIn(kSpecs),
                         [](const auto& info) { return test::test_name(info.param.label); });

TEST_F(ThreePhaseFunctions, EmptyComponentListsAreNeitherEvaluatedNorCounted) {
  Spec ratio = ratio_base_stage(at_stage(sp("ratio of nothing", 4, 2, 0.0), 2, 0, {}), 1, 1);
  ratio.comps_missing = false;
  Record3 r({no_components(at_stage(sp("flow of nothing", 23, 2, 0.0), 2, 0, {})),
             no_components(on_products(sp("product flow of nothing", 23, 2, 0.0), {{1, 0}}, {})), ratio,
             sp("mole bottoms", 10, 2, 0.0)});
  r.value = {1.0, 1.0, 1.0, 3.0};
  const Real rms = r.run(prof);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.calc[i], -7.0) << i;
    EXPECT_EQ(r.fval[i], -7.0) << i;
  }
  EXPECT_NEAR(rms, 2.0, 1e-12);  // the bottoms alone: (1 - 3) / 1
}

// The draws and internal flows of the Newton path sit at mapped positions; their phase
// compositions are read through the map on every path; the distillate follows the decanter layout.
TEST_F(ThreePhaseFunctions, NewtonPathReadsDrawsAtMappedPositions) {
  prof.istmap = {2, 3, 1};
  prof.u[3] = 0.3;
  auto specs = [] {
    return std::vector<Spec>{on_products(sp("first-liquid draw of stage 1", 23, 2, 0.0), {{1, 2}}, {}),
                             on_products(sp("fraction of 1 in it", 19, 2, 0.0), {{1, 2}}, {1}),
                             sp("mole distillate", 9, 2, 0.0)};
  };
  Record3 plain(specs());
  plain.run(prof);
  EXPECT_NEAR(plain.calc[0], 0.6, 1e-12);  // U1 of stage 1 itself
  EXPECT_NEAR(plain.calc[1], 0.6, 1e-12);  // X1 at the mapped position 2
  EXPECT_NEAR(plain.calc[2], 1.2, 1e-12);  // W(1) + U(1)

  KDXR_RDREA1.i(words::LNEWTN) = -1;
  KDXR_RDR3X6.i(1) = 4;
  prof.decanter_layout = true;
  Record3 newton(specs());
  newton.run(prof);
  EXPECT_NEAR(newton.calc[0], 0.5, 1e-12);  // U1 at the mapped position 2
  EXPECT_NEAR(newton.calc[1], 0.6, 1e-12);
  EXPECT_NEAR(newton.calc[2], 0.2 + 0.3, 1e-12);  // the liquid distillate at the decanter's position
}

// A stage point is the stage's vapour and liquid together; a liquid draw is taken at the
// temperature of its mapped position.
TEST_F(ThreePhaseFunctions, PropertyPointsOfStagesAndDraws) {
  using test::property_points;
  const Int flow = upp::define({{upp::MOLEFLOW, upp::TOTAL}}), vf = upp::define({{upp::VFRAC, upp::TOTAL}});
  const Int temp = upp::define({{upp::TEMP, upp::LIQUID}});
  prof.istmap = {2, 3, 1};
  Record3 r({property_points(at_stage(sp("stage 2 whole", 6, 2, 0), 2, 0, {}), flow, 5),
             property_points(at_stage(sp("its vapour fraction", 6, 2, 0), 2, 0, {}), vf, 5),
             property_points(on_products(sp("first-liquid draw of stage 1", 6, 2, 0), {{1, 2}}, {}), temp, 2),
             property_points(on_products(sp("its flow", 6, 2, 0), {{1, 2}}, {}), flow, 2)});
  r.run(prof);
  EXPECT_NEAR(r.calc[0], 3.0 + 3.0, 1e-12);
  EXPECT_NEAR(r.calc[1], 0.5, 1e-12);
  EXPECT_NEAR(r.calc[2], 340.0, 1e-12);  // the temperature of position 2
  EXPECT_NEAR(r.calc[3], 0.6, 1e-12);    // U1 of stage 1 itself off the Newton path
}

}  // namespace
}  // namespace kdx
