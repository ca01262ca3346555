// Validation of the design specifications and manipulated variables: each group's checks in
// their order with their messages and statuses, and what the specifications resolve into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/uu/uu.h"
#include "src/setup/setup.h"
#include "src/setup/steps.h"
#include "src/shared/not_built.h"
#include "tests/unit/setup/fixture.h"

using namespace kdx;

namespace {

constexpr Int kStages = 10, kFeeds = 2, kProducts = 3, kComps = 3, kS = 4, kK = 6;

struct DesignSpecs : test::SetupBlock {
  Udl03dArgs a;
  std::vector<Int> comps = {1, 2, 3};
  std::vector<Real> feedflow = {1.0, 0.0}, varyvalue, step, tol, eff;
  std::vector<Int> location, first, last, effcomps, basis, stage, speccomps, streams, base, props;
  Int nextlist = 4000;  // where the next component or stream list goes in INTV

  void SetUp() override {
    test::SetupBlock::SetUp();
    iv.assign(5000, IM);
    rv.assign(5000, M);
    KDXR_WUDL03.clear();
    UU_KDXC17.clear();
    // VARY sections.
    const int vw[] = {2206, 2207, 2208, 2209, 2210, 2211, 2212, 2213, 2214, 2215, 2216, 2217};
    for (int k = 0; k < 12; ++k) iv[vw[k] - 1] = 3000 + 20 * k;
    iv[2236 - 1] = 0;
    // SPEC sections.
    const int sw[] = {2175, 2176, 2177, 2178, 2179, 2180, 2182, 2183, 2184, 2185, 2186, 2187, 2189, 2190, 2192};
    for (int k = 0; k < 15; ++k) iv[sw[k] - 1] = 3300 + 20 * k;
    iv[2205 - 1] = 0;
    // Products: a vapour and a liquid distillate on stage 1, the bottoms on the last stage.
    iv[intv::PRODUCT_STAGES - 1] = 3700;
    iv[intv::PRODUCT_PHASES - 1] = 3710;
    const Int pst[] = {1, 1, kStages}, pph[] = {1, 0, 4};
    for (int p = 0; p < 3; ++p) {
      iv[3700 + p - 1] = pst[p];
      iv[3710 + p - 1] = pph[p];
    }
    iv[intv::IDSM - 1] = 0;
    iv[258 - 1] = 0;
    a.nstg = kStages;
    a.ncc = kComps;
    a.nfeed = kFeeds;
    a.nprod = kProducts;
    a.intv = intv();
    a.realv = realv();
    a.comps = comps.data();
    a.feedflow = feedflow.data();
    a.sdim = kS;
    a.kdim = kK;
    a.liquid_overhead = a.vapour_overhead = true;
    a.top_vary = a.bottom_vary = true;
    resize(4, 4);
  }
  void resize(Int nv, Int ns) {
    a.nvary = nv;
    a.nspec = ns;
    varyvalue.assign(nv, M);
    step.assign(nv, 0.0);
    location.assign(nv, 0);
    first.assign(nv, 0);
    last.assign(nv, 0);
    effcomps.assign(nv * kComps, 0);
    tol.assign(ns, 0.0);
    basis.assign(ns, -5);
    stage.assign(ns, 0);
    speccomps.assign(ns * (1 + kComps), 0);
    streams.assign(ns * 2 * (1 + kS), 0);
    base.assign(ns * 3 * (1 + kK), 0);
    props.assign(ns * 16, 0);
    a.varyvalue = varyvalue.data();
    a.step = step.data();
    a.location = location.data();
    a.first = first.data();
    a.last = last.data();
    a.effcomps = effcomps.data();
    a.tolerance = tol.data();
    a.basis = basis.data();
    a.stage = stage.data();
    a.speccomps = speccomps.data();
    a.streams = streams.data();
    a.base = base.data();
    a.props = props.data();
  }
  Int& word(Int section, Int k) { return iv[iv[section - 1] + k - 2]; }
  Real& real(Int section, Int k) { return rv[iv[section - 1] + k - 2]; }
  // A (count, position) pair pointing at a new list.
  void list(Int section, Int k, std::vector<Int> items) {
    iv[iv[section - 1] + 2 * (k - 1) - 1] = static_cast<Int>(items.size());
    iv[iv[section - 1] + 2 * (k - 1)] = nextlist;
    for (Int x : items) iv[nextlist++ - 1] = x;
  }
  void vary(Int k, Int type, bool active = true) {
    word(2206, k) = k;
    word(2207, k) = type;
    word(2217, k) = active ? 1 : 0;
    iv[2236 - 1] = std::max(iv[2236 - 1], k);
    list(2215, k, {});
  }
  void spec(Int j, Int type, Real target, bool active = true) {
    word(2175, j) = j;
    word(2176, j) = type;
    real(2177, j) = target;
    word(2192, j) = active ? 1 : 0;
    iv[2205 - 1] = std::max(iv[2205 - 1], j);
    for (int w : {2184, 2185, 2186, 2187}) list(w, j, {});
  }
  Int streamword(Int j, Int r, Int c) { return streams[(j - 1) + a.nspec * ((r - 1) + 2 * (c - 1))]; }
  Int baseword(Int j, Int r, Int c) { return base[(j - 1) + a.nspec * ((r - 1) + 3 * (c - 1))]; }
  Int compword(Int j, Int c) { return speccomps[(j - 1) + a.nspec * (c - 1)]; }
  bool check_spec(Int j) {
    bool solids = false;
    return setup::spec_check(a, j, solids);
  }
};

TEST_F(DesignSpecs, MoreVariesThanSpecsStopsFirst) {
  resize(2, 1);
  vary(1, 3);
  vary(2, 3);
  spec(1, 5, 350.0);
  UDL03D(a);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentSetup);
  EXPECT_EQ(issued("UDL03D"), std::vector<std::string>{"1/1"});
}

TEST_F(DesignSpecs, SpecsWithoutVariesAreIgnored) {
  resize(0, 2);
  spec(1, 5, 350.0);
  spec(2, 5, 360.0);
  UDL03D(a);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_EQ(issued("UDL03D"), std::vector<std::string>{"2/2"});
  EXPECT_EQ(real(2178, 1), M);  // no SPEC processed
  // Inactive ones: no message; the manipulated-variable service has no variable to set and the
  // specifications are still resolved.
  dms::clear_messages();
  word(2192, 1) = word(2192, 2) = 0;
  word(2182, 1) = word(2182, 2) = 3;
  UDL03D(a);
  EXPECT_TRUE(issued("UDL03D").empty());
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
}

// Nested bounds: missing (10), inverted (11), and a missing step taken from the bounds.
TEST_F(DesignSpecs, NestedBoundsAndStep) {
  iv[intv::IDSM - 1] = 1;
  vary(1, 3);
  word(2211, 1) = 4;
  real(2208, 1) = 1.0;
  EXPECT_FALSE(setup::vary_check(a, 1));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kMissingInput);
  real(2209, 1) = 0.5;
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  EXPECT_FALSE(setup::vary_check(a, 1));
  real(2209, 1) = 3.0;
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  EXPECT_TRUE(setup::vary_check(a, 1));
  EXPECT_DOUBLE_EQ(step[0], 0.2);
  real(2209, 1) = 1.0;
  EXPECT_TRUE(setup::vary_check(a, 1));
  EXPECT_EQ(step[0], 0.0);
  EXPECT_EQ(issued("UDL03D"), (std::vector<std::string>{"10/1", "11/1"}));
}

struct VaryCase {
  const char* label;
  Int type;
  void (*set)(DesignSpecs&);
  Int status;        // 0: passes
  const char* msg;   // "number/level", or "" for none
};

const VaryCase kVaryCases[] = {
    {"VapourDrawAtTheBottomPasses", 2, [](DesignSpecs& t) { t.word(2211, 1) = kStages; }, 0, ""},
    {"LiquidDrawAtTheBottomRefused", 1, [](DesignSpecs& t) { t.word(2211, 1) = kStages; }, -3, "6/1"},
    {"StageMissing", 3, [](DesignSpecs&) {}, -2, "5/1"},
    {"RdvWithoutLiquidOverhead", 5, [](DesignSpecs& t) { t.a.liquid_overhead = false; }, -3, "3/1"},
    {"FeedFlowWithoutFlow", 17, [](DesignSpecs& t) { t.word(2212, 1) = 2; }, -2, "12/1"},
    {"FeedFlowOfAProductRefused", 17, [](DesignSpecs& t) { t.word(2212, 1) = 4; }, -3, "8/1"},
    {"FeedFlowStreamMissing", 17, [](DesignSpecs&) {}, -2, "7/1"},
    {"HeatStreamNumberOfAFeedRefused", 4, [](DesignSpecs& t) { t.word(2212, 1) = 1; }, -3, "8/1"},
    {"InactiveCondenserDutyNotTested", 12, [](DesignSpecs& t) { t.word(2217, 1) = 0; }, 0, ""},
    {"ActiveCondenserDutyMissing", 12, [](DesignSpecs&) {}, -4, "9/1"},
    {"CondenserDutyWithATopHeatStream", 12,
     [](DesignSpecs& t) {
       t.rv[58 - 1] = -1.0e6;
       t.a.top_heat = true;
     },
     -4, "9/1"},
    {"SideDrawRatioOfAFeedRefused", 63, [](DesignSpecs& t) { t.word(2212, 1) = 1; }, -3, "8/1"},
    {"SideDrawRatioOfAProduct", 63, [](DesignSpecs& t) { t.word(2212, 1) = 5; }, 0, ""},
};

struct VaryTable : DesignSpecs, ::testing::WithParamInterface<VaryCase> {};

TEST_P(VaryTable, ChecksInOrder) {
  const VaryCase& c = GetParam();
  vary(1, c.type);
  c.set(*this);
  EXPECT_EQ(setup::vary_check(a, 1), c.status == 0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), c.status);
  std::vector<std::string> want;
  if (*c.msg) want.push_back(c.msg);
  EXPECT_EQ(issued("UDL03D"), want);
}

INSTANTIATE_TEST_SUITE_P(Vary, VaryTable, ::testing::ValuesIn(kVaryCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DesignSpecs, RefluxRatioAndBoilupNamedInTheMessage) {
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 5;
  vary(1, 6);
  setup::vary_check(a, 1);
  vary(2, 9);
  setup::vary_check(a, 2);
  std::string text;
  for (const auto& m : dms::messages())
    for (const auto& l : m.lines) text += l + "\n";
  EXPECT_NE(text.find("SKW=VARY  TKW=R     VARY-ID= 1"), std::string::npos) << text;
  EXPECT_NE(text.find("SKW=VARY  TKW=VNT   VARY-ID= 2"), std::string::npos) << text;
}

// An efficiency VARY over stages 3 to 6 needs a constant profile there.
TEST_F(DesignSpecs, EfficiencyProfileMustBeConstant) {
  eff.assign(kStages * kComps, 0.7);
  a.efficiency = eff.data();
  iv[258 - 1] = 1;
  vary(1, 53);
  word(2213, 1) = 3;
  word(2214, 1) = 6;
  EXPECT_TRUE(setup::vary_check(a, 1));
  EXPECT_EQ(first[0], 3);
  EXPECT_EQ(last[0], 6);
  eff[size_t((6 - 1) * kComps)] = 0.65;  // stage 6, first component (components fastest)
  EXPECT_FALSE(setup::vary_check(a, 1));
  EXPECT_EQ(issued("UDL03D"), std::vector<std::string>{"34/1"});
  // Components without flow are dropped; none left stops.
  dms::clear_messages();
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  eff.assign(kStages * kComps, 0.7);
  list(2215, 1, {2, 9});
  EXPECT_TRUE(setup::vary_check(a, 1));
  EXPECT_EQ(location[0], 1);
  EXPECT_EQ(effcomps[0], 2);
  list(2215, 1, {9});
  EXPECT_FALSE(setup::vary_check(a, 1));
  EXPECT_EQ(issued("UDL03D"), (std::vector<std::string>{"4/3", "4/3", "33/1"}));
}

// A starting value outside the bounds stops with 11; one the service reset is only reported; a
// missing bound bounds nothing.
TEST_F(DesignSpecs, StartingValuesAgainstTheBounds) {
  resize(2, 2);
  vary(1, 3);
  vary(2, 3);
  real(2208, 1) = 0.0;
  real(2209, 1) = 1.0;
  real(2208, 2) = M;
  real(2209, 2) = 1.0;
  varyvalue = {1.5, -3.0};
  a.varyvalue = varyvalue.data();
  Int len = 2, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  KDXR_WUDL03.i(34) = off;
  dms::plex(off).r = 0.0;
  dms::plex(off + 1).r = 0.0;
  EXPECT_FALSE(setup::previous_solution_check(a));
  EXPECT_EQ(issued("UDL03D"), std::vector<std::string>{"11/1"});
  dms::clear_messages();
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  dms::plex(off).r = -M;
  EXPECT_TRUE(setup::previous_solution_check(a));
  EXPECT_EQ(issued("UDL03D"), std::vector<std::string>{"11/3"});
}

// Scales, tolerances and basis codes.
TEST_F(DesignSpecs, ScaleToleranceAndBasis) {
  spec(1, 5, 350.0);
  word(2182, 1) = 4;
  EXPECT_TRUE(check_spec(1));
  EXPECT_EQ(real(2178, 1), 350.0);
  EXPECT_DOUBLE_EQ(tol[0], 1.0 / 350.0);
  EXPECT_EQ(basis[0], -5);  // TEMP leaves the basis word
  spec(2, 5, 0.0);
  word(2182, 2) = 4;
  EXPECT_TRUE(check_spec(2));
  EXPECT_EQ(real(2178, 2), 100.0);
  // PURITY 0.99 and 0.01 on a product: a = 0.001 in both.
  spec(3, 1, 0.99);
  list(2184, 3, {1});
  list(2186, 3, {3});
  EXPECT_TRUE(check_spec(3));
  EXPECT_DOUBLE_EQ(tol[2], 0.001 / 0.99);
  real(2177, 3) = 0.01;
  EXPECT_TRUE(check_spec(3));
  EXPECT_DOUBLE_EQ(tol[2], 0.001 / 0.01);
  EXPECT_EQ(streamword(3, 1, 1), 1);
  EXPECT_EQ(streamword(3, 2, 1), 1);
  // MOLE-FRAC and PURITY are molar: they write 2, as DSFUNC and the Newton rows both read it.
  for (Int t : {19, 1}) {
    basis[4 - 1] = -5;
    spec(4, t, 0.9);
    list(2184, 4, {1});
    list(2186, 4, {3});
    EXPECT_TRUE(check_spec(4));
    EXPECT_EQ(basis[3], 2) << "type " << t;
  }
  // MASS-D writes 1, Q1 writes 0.
  spec(4, 36, 10.0);
  EXPECT_TRUE(check_spec(4));
  EXPECT_EQ(basis[3], 1);
  spec(4, 15, -2.0e6);
  EXPECT_TRUE(check_spec(4));
  EXPECT_EQ(basis[3], 0);
  EXPECT_GT(tol[3], 0.0);
}

struct SpecCase {
  const char* label;
  Int type;
  Real target;
  void (*set)(DesignSpecs&);
  Int status;
  std::vector<std::string> msgs;
};

const SpecCase kSpecCases[] = {
    {"RecoveryAboveOneEvenInEquationOrientedEvaluation", 2, 1.2,
     [](DesignSpecs&) { UU_STEXTR.set(2, true); }, -3, {"23/1"}},
    {"FractionWithoutComponents", 1, 0.9, [](DesignSpecs& t) { t.list(2186, 1, {3}); }, -2, {"21/1"}},
    {"FractionWithoutStageOrStreams", 1, 0.9, [](DesignSpecs& t) { t.list(2184, 1, {1}); }, -2, {"22/1"}},
    {"FractionOnAFeed", 1, 0.9,
     [](DesignSpecs& t) {
       t.list(2184, 1, {1});
       t.list(2186, 1, {1});
     },
     -3, {"24/1"}},
    {"RecoveryOnAFeedStream", 2, 0.9,
     [](DesignSpecs& t) {
       t.list(2184, 1, {1});
       t.list(2186, 1, {3, 1});
     },
     -3, {"24/1"}},
    {"FlowDropsAComponentWithoutFlow", 23, 2.0,
     [](DesignSpecs& t) {
       t.list(2184, 1, {2, 9});
       t.word(2182, 1) = 3;
     },
     0, {"17/5"}},
    {"FlowOfOnlyComponentsWithoutFlow", 23, 2.0,
     [](DesignSpecs& t) {
       t.list(2184, 1, {9});
       t.word(2182, 1) = 3;
     },
     -3, {"17/5", "25/1"}},
    {"NegativeRatio", 4, -1.0, [](DesignSpecs&) {}, -3, {"23/1"}},
    {"RatioWithoutStage", 4, 1.0, [](DesignSpecs&) {}, -2, {"20/1"}},
    {"RatioBaseComponentsWithoutFlow", 4, 1.0,
     [](DesignSpecs& t) {
       t.list(2185, 1, {9});
       t.word(2182, 1) = 3;
     },
     -3, {"19/3", "32/1"}},
    {"TemperatureWithoutStage", 5, 350.0, [](DesignSpecs&) {}, -2, {"20/1"}},
    {"PropertyWithoutSet", 6, 1.0, [](DesignSpecs&) {}, -3, {"30/1"}},
    {"TopTemperatureRefused", 17, 350.0, [](DesignSpecs&) {}, -4, {"13/1"}},
    {"UnknownTypeRefused", 48, 1.0, [](DesignSpecs&) {}, -4, {"13/1"}},
};

struct SpecTable : DesignSpecs, ::testing::WithParamInterface<SpecCase> {};

TEST_P(SpecTable, ChecksInOrder) {
  const SpecCase& c = GetParam();
  spec(1, c.type, c.target);
  c.set(*this);
  EXPECT_EQ(check_spec(1), c.status == 0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), c.status);
  EXPECT_EQ(issued("UDL03D"), c.msgs);
}

INSTANTIATE_TEST_SUITE_P(Spec, SpecTable, ::testing::ValuesIn(kSpecCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A recovery on two products without base streams: both products' stages and phases, and every
// feed as base.
TEST_F(DesignSpecs, RecoveryResolvesProductsAndFeeds) {
  spec(1, 2, 0.9);
  list(2184, 1, {1, 3});
  list(2186, 1, {3, 5});
  EXPECT_TRUE(check_spec(1));
  EXPECT_EQ(compword(1, 1), 2);
  EXPECT_EQ(compword(1, 3), 3);
  EXPECT_EQ(streamword(1, 1, 1), 2);
  EXPECT_EQ(streamword(1, 1, 2), 1);
  EXPECT_EQ(streamword(1, 2, 2), 1);
  EXPECT_EQ(streamword(1, 1, 3), kStages);
  EXPECT_EQ(streamword(1, 2, 3), 0);
  EXPECT_EQ(baseword(1, 1, 1), kFeeds);
  EXPECT_EQ(baseword(1, 1, 2), 1);
  EXPECT_EQ(baseword(1, 1, 3), 2);
}

// A ratio with a base stage beyond the column holds the last stage and kind 1; without base
// stage or streams every feed, kind 3.
TEST_F(DesignSpecs, RatioBase) {
  spec(1, 4, 2.0);
  word(2182, 1) = 5;
  word(2183, 1) = 40;
  EXPECT_TRUE(check_spec(1));
  EXPECT_EQ(baseword(1, 1, 1), kStages);
  EXPECT_EQ(baseword(1, 2, 1), 1);
  EXPECT_EQ(baseword(1, 3, 1), IM);
  EXPECT_EQ(compword(1, 1), IM);
  word(2183, 1) = IM;
  EXPECT_TRUE(check_spec(1));
  EXPECT_EQ(baseword(1, 1, 1), kFeeds);
  EXPECT_EQ(baseword(1, 2, 1), 3);
}

// Nonconventional solids: a MOLE-RR target asks for a mole basis the solids cannot
// follow; MASS-D and MOLE-VN do not.
TEST_F(DesignSpecs, SolidsNeedMassBasedSpecifications) {
  bool solids = false;
  spec(1, 36, 1.0);
  EXPECT_TRUE(setup::spec_check(a, 1, solids));
  spec(1, 12, 1.0);
  EXPECT_TRUE(setup::spec_check(a, 1, solids));
  EXPECT_FALSE(solids);
  spec(1, 13, 1.0);
  EXPECT_TRUE(setup::spec_check(a, 1, solids));
  EXPECT_TRUE(solids);
}

// The three-phase path: its own message numbers and the rules that differ.
TEST_F(DesignSpecs, ThreePhaseVaryRules) {
  KDXR_RD3X2.clear();
  vary(1, 3);
  EXPECT_FALSE(setup::vary_check(a, 1, true));
  EXPECT_EQ(issued("UDL03V"), std::vector<std::string>{"4/1"});
  // A liquid product rate at the bottom is refused, a decanter specification there passes.
  dms::clear_messages();
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  vary(1, 1);
  word(2211, 1) = kStages;
  EXPECT_FALSE(setup::vary_check(a, 1, true));
  vary(1, 18);
  word(2211, 1) = kStages;
  EXPECT_TRUE(setup::vary_check(a, 1, true));
  EXPECT_EQ(issued("UDL03V"), std::vector<std::string>{"5/1"});
  // RDV varied on an all-vapour distillate: one top product only.
  dms::clear_messages();
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  KDXR_RD3X2.r(1) = 1.0;
  KDXR_RD3X2.r(2) = 0.0;
  vary(1, 5);
  EXPECT_FALSE(setup::vary_check(a, 1, true));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  EXPECT_EQ(issued("UDL03V"), std::vector<std::string>{"3/1"});
  // Every VARY gets a step, from both bounds only.
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  iv[intv::IDSM - 1] = 2;
  vary(1, 3);
  word(2211, 1) = 4;
  real(2208, 1) = 1.0;
  real(2209, 1) = 2.0;
  EXPECT_TRUE(setup::vary_check(a, 1, true));
  EXPECT_DOUBLE_EQ(step[0], 0.1);
  real(2209, 1) = M;
  EXPECT_TRUE(setup::vary_check(a, 1, true));
  EXPECT_EQ(step[0], 0.0);
  EXPECT_TRUE(setup::vary_check(a, 1, false));  // the two-phase path steps only nested VARYs
  EXPECT_EQ(step[0], 0.0);
}

TEST_F(DesignSpecs, ThreePhaseSpecRules) {
  // T1 is a column value there, refused on the two-phase path.
  spec(1, 17, 350.0);
  EXPECT_TRUE(check_spec(1) == false);
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  bool solids = false;
  EXPECT_TRUE(setup::spec_check(a, 1, solids, true));
  // A code of 60 is a fraction: it needs its components.
  spec(2, 60, 0.5);
  list(2186, 2, {3});
  EXPECT_FALSE(setup::spec_check(a, 2, solids, true));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kMissingInput);
  // A PURITY of 1.2 is out of range even in equation-oriented evaluation.
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  UU_STEXTR.set(2, true);
  spec(3, 1, 1.2);
  list(2184, 3, {1});
  list(2186, 3, {3});
  EXPECT_FALSE(setup::spec_check(a, 3, solids, true));
  EXPECT_EQ(issued("UDL03V"), (std::vector<std::string>{"19/1", "21/1"}));
}

// A property whose phase digit is 4 (second liquid) is accepted by the three-phase path with its
// digit as given; digit 3 is refused by both.
TEST_F(DesignSpecs, PropertyPhaseDigits) {
  auto property_set = [](Int code) {
    Int len = 30, hs = 0, off = 0, hp = 0, offp = 0;
    DMS_ALLOCR(&len, &hs, &off);
    DMS_ALLOCR(&len, &hp, &offp);
    dms::plex(off + 3).i = 1;
    dms::plex(off + 23).i = hp;
    dms::plex(offp).i = code;
    return hs;
  };
  spec(1, 6, 1.0);
  word(2182, 1) = 3;
  word(2189, 1) = property_set(140);
  bool solids = false;
  EXPECT_TRUE(setup::spec_check(a, 1, solids, true));
  auto desc = [&](Int set, Int w) { return props[0 + a.nspec * ((set - 1) + 2 * (w - 1))]; };
  EXPECT_EQ(desc(1, 7), 4);
  EXPECT_EQ(desc(1, 5), 3);  // no electrolyte chemistry
  EXPECT_EQ(desc(1, 6), 0);
  EXPECT_EQ(desc(2, 7), 4);  // the missing second set is the first
  EXPECT_FALSE(setup::spec_check(a, 1, solids, false));
  EXPECT_EQ(issued("UDL03D"), std::vector<std::string>{"27/1"});
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  word(2189, 1) = property_set(230);
  EXPECT_FALSE(setup::spec_check(a, 1, solids, true));
  EXPECT_EQ(issued("UDL03V"), std::vector<std::string>{"25/1"});
  // A vapour property on a liquid product fails the phase qualifier.
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  word(2182, 1) = IM;
  word(2189, 1) = property_set(110);
  list(2186, 1, {4});
  EXPECT_FALSE(setup::spec_check(a, 1, solids, false));
  EXPECT_EQ(issued("UDL03D"), (std::vector<std::string>{"27/1", "29/1"}));
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  list(2186, 1, {3});
  EXPECT_TRUE(setup::spec_check(a, 1, solids, false));
  EXPECT_EQ(desc(1, 3), 0);
  EXPECT_EQ(desc(1, 2), 1);
}

}  // namespace
