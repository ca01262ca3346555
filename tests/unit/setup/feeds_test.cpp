// The feed pass of the two-phase set-up: feeds placed on their stages with their balances
// closing, the feed-pressure check, the D:F/B:F sums and rates, the feed summary.
#include <gtest/gtest.h>

#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/chemrec/chemrec.h"
#include "engine/flash/chminf.h"
#include "engine/flash/records.h"
#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/setup/steps.h"
#include "src/shared/simple_flash.h"
#include "tests/unit/setup/fixture.h"
#include "src/shared/block_status.h"

using namespace kdx;

namespace {

constexpr Int kFeedsStages = 5;

struct FeedPass : test::SetupBlock {
  std::vector<Word> a1 = std::vector<Word>(400), a2 = std::vector<Word>(400);
  std::vector<Int> inlets;
  setup::Column c;
  setup::EndSupply supply;
  setup::FeedState fs;
  props::Mixture mix;

  void SetUp() override {
    test::SetupBlock::SetUp();
    KDXR_RDWORK.clear();
    KDXR_RDINDX.clear();
    KDXR_RDNSLD.clear();
    KDXR_KDXC32.clear();
    KDXR_RDR3X6.clear();
    KDXR_RDLMNT.clear();
    UU_KDXC15.clear();
    UU_KDXRC7.clear();
    UU_KDXEFF.clear();
    DU_RDREA4.clear();
    std::string error;
    ASSERT_EQ(props::load({"benzene", "toluene"}, "IDEAL", mix, error), props::kOk) << error;
    ASSERT_EQ(props::publish(mix), 0);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 2;
    Int len = 4096, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_STWKWK.i(kdx::stwk::RAREA) = off;
    DMS_ALLOCR(&len, &h, &off);
    DMS_STWKWK.i(kdx::stwk::IAREA) = off;
    // Real work arrays.
    KDXR_RDWORK.i(rdwork::FTOT) = 1;     // F(j)
    KDXR_RDWORK.i(rdwork::HFEED) = 21;    // H(j)
    KDXR_RDWORK.i(rdwork::FEED_COMP) = 41;    // component feeds of the feed stages
    KDXR_RDWORK.i(rdwork::FEEDF) = 81;    // feed flows
    KDXR_RDWORK.i(rdwork::ZFEED) = 91;    // feed mole fractions
    KDXR_RDWORK.i(rdwork::FEED_FB) = 121;
    KDXR_RDWORK.i(rdwork::FCOMP) = 131;  // composite feed
    UU_KDXC15.i(3) = 141;
    UU_KDXC15.i(5) = 151;
    UU_KDXC15.i(6) = 161;
    UU_KDXC15.i(7) = 171;
    UU_KDXC15.i(8) = 191;
    // Integer work arrays.
    KDXR_RDWORK.i(rdwork::NOFEED) = 1;
    UU_KDXC15.i(1) = 21;
    UU_KDXC15.i(2) = 31;
    KDXR_RDINDX.i(kdx::rdindx::COMPS) = 1500;
    KDXR_RDINDX.i(kdx::rdindx::P) = 1000;
    iv[1500 - 1] = 1;
    iv[1501 - 1] = 2;
    KDXR_RDNSLD.i(kdx::words::NCTOT) = 2;
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = kFeedsStages;
    UU_KDXRC7.r(27) = 2.0;
    KDXR_KDXC32.i(4) = 99;  // the feed pass counts the fed stages itself
    for (Int j = 0; j < kFeedsStages; ++j) rv[1000 - 1 + j] = 1.0e5 + 1.0e3 * j;
    iv[42 - 1] = 1600;
    iv[43 - 1] = 1610;
    iv[76 - 1] = 1620;
  }
  void TearDown() override { props::clear_current(); }

  // A feed of benzene and toluene flows on a stage with its phase convention and vapour fraction.
  void feed(Real b, Real t, Int stage, Int code, Real vf, Real T = 350.0, Real P = 1.1e5, Real hmass = -1.0e5) {
    Int len = shs::stream_length(2) + 2, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    Real* s = &dms::plex(off).r;
    s[0] = b;
    s[1] = t;
    s[2] = b + t;
    s[3] = T;
    s[4] = P;
    s[5] = hmass;
    s[6] = vf;
    s[10] = (78.11 * b + 92.14 * t) / (b + t);
    dms::plex(off + len - 2) = pack4("F" + std::to_string(inlets.size() + 1));
    dms::plex(off + len - 1) = pack4("    ");
    const size_t k = inlets.size();
    inlets.push_back(h);
    iv[1600 - 1 + k] = stage;
    iv[1610 - 1 + k] = code;
    iv[1620 - 1 + k] = 0;
  }
  void run(bool print = false) {
    c.nstg = kFeedsStages;
    c.ncc = 2;
    c.nfeed = static_cast<Int>(inlets.size());
    c.intv = intv();
    c.realv = realv();
    c.inlets = inlets.data();
    c.area1 = a1.data();
    c.area2 = a2.data();
    static Word id[2] = {pack4("COL1"), pack4("    ")};
    c.blockid = id;
    setup::feed_pass(c, print, supply, fs);
  }
  Real r(Int at) const { return a2[static_cast<size_t>(at - 1)].r; }
  Int i(Int at) const { return a1[static_cast<size_t>(at - 1)].i; }
};

// Feeds entered whole: each stage gets its feeds' flows and enthalpy flows, the component feeds
// of the feed stages and the composite feed close on the feeds, and the scales follow the total.
TEST_F(FeedPass, WholeFeedsCloseTheComponentBalance) {
  feed(0.4, 0.6, 3, 2, 0.0);
  feed(0.1, 0.2, 3, 2, 0.0, 340.0, 1.1e5, -2.0e5);
  feed(0.5, 0.0, kFeedsStages, 5, 1.0);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_DOUBLE_EQ(r(3), 1.3);  // F(3)
  EXPECT_DOUBLE_EQ(r(kFeedsStages), 0.5);
  EXPECT_EQ(r(1) + r(2) + r(4), 0.0);
  const Real mw1 = (78.11 * 0.4 + 92.14 * 0.6), mw2 = (78.11 * 0.1 + 92.14 * 0.2) / 0.3;
  EXPECT_NEAR(r(21 + 2), 1.0 * mw1 * -1.0e5 + 0.3 * mw2 * -2.0e5, 1e-6);
  EXPECT_TRUE(on(i(1)));   // stage 1 takes no feed
  EXPECT_FALSE(on(i(3)));
  // Two stages take feed: the feed matrix has two columns, and the inside loop walks that many.
  EXPECT_EQ(KDXR_KDXC32.i(4), 2);
  // Component feeds in stage order: stage 3, then stage 5.
  EXPECT_NEAR(r(41), 0.5, 1e-15);
  EXPECT_NEAR(r(42), 0.8, 1e-15);
  EXPECT_NEAR(r(43), 0.5, 1e-15);
  EXPECT_NEAR(r(44), 0.0, 1e-15);
  EXPECT_NEAR(r(131), 1.0, 1e-15);
  EXPECT_NEAR(r(132), 0.8, 1e-15);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::FTOT), 1.8);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::LFLOOR), 3.6);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::LSTEPUP), 0.9);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::LSTEPLO), 1800.0);
  EXPECT_NEAR(DU_RDREA4.r(1), 1.0 * 78.11 + 0.8 * 92.14, 0.05);
  // A vapour feed on the bottom stage wets it; nothing brings liquid to the top.
  EXPECT_TRUE(supply.bottom_vapour);
  EXPECT_FALSE(supply.top_liquid);
  EXPECT_DOUBLE_EQ(r(141 + 2), 1.0);
  EXPECT_EQ(i(21 + 2), kFeedsStages);
}

// A liquid feed with no flow wets nothing; one with flow on stage 1 wets the top.
TEST_F(FeedPass, OnlyAFeedWithFlowWetsAnEnd) {
  feed(0.0, 0.0, 1, 6, 0.0);
  run();
  EXPECT_FALSE(supply.top_liquid);
  inlets.clear();
  feed(0.2, 0.0, 1, 6, 0.0);
  run();
  EXPECT_TRUE(supply.top_liquid);
}

// In equation-oriented evaluation a feed without flow keeps a trace of 1E-13 of flow, with the
// composition of the first other feed that has flow (it has no pseudo-stream data of its own);
// without another such feed, or outside that evaluation, it stays empty.
TEST_F(FeedPass, EmptyFeedKeepsATraceInEquationOrientedEvaluation) {
  struct Case {
    bool eo, other;
    Real flow, benzene;
  };
  for (const Case& k : {Case{true, true, 1e-13, 0.4}, Case{true, false, 0.0, 0.0}, Case{false, true, 0.0, 0.0}}) {
    inlets.clear();
    UU_STEXTR.i(kdx::stextr::EO) = k.eo ? 1 : 0;
    feed(0.0, 0.0, 2, 2, 0.0);
    if (k.other) feed(0.4, 0.6, 4, 2, 0.0);
    run();
    UU_STEXTR.i(kdx::stextr::EO) = 0;
    EXPECT_NEAR(r(81), k.flow, 1e-27) << k.eo << k.other;
    EXPECT_NEAR(r(91), k.benzene, 1e-12) << k.eo << k.other;
    if (k.flow > 0.0) {
      EXPECT_NEAR(r(91) + r(92), 1.0, 1e-12);
    }
    // The column's feed still closes on what the feeds bring.
    EXPECT_NEAR(r(131) + r(132), (k.other ? 1.0 : 0.0) + k.flow, 1e-15) << k.eo << k.other;
  }
}

// An on-stage vapour feed on the top stage brings liquid there only when it could condense:
// above the critical temperatures of benzene (562 K) and toluene (592 K) it is a vapour feed,
// below them it is entered as the on-stage feed it says it is.
TEST_F(FeedPass, SupercriticalOnStageVapourBringsNoLiquid) {
  feed(0.4, 0.6, 1, 2, 1.0, 600.0);
  run();
  EXPECT_FALSE(supply.top_liquid);
  EXPECT_DOUBLE_EQ(r(141), 1.0);
  inlets.clear();
  feed(0.4, 0.6, 1, 2, 1.0, 580.0);  // toluene below its critical temperature
  run();
  EXPECT_TRUE(supply.top_liquid);
}

// Hydraulic calculations need the phases of a two-phase feed: it is flashed at its own
// conditions, the liquid goes to its stage and the vapour of an above-stage feed (convention 1)
// to the stage above, and every component still balances.
TEST_F(FeedPass, FlashedFeedSplitsWithItsComponentsBalanced) {
  iv[34 - 1] = 1;
  feed(0.4, 0.6, 3, 1, 0.5, 372.0, 101325.0);
  run();
  const Real vf = r(141);
  ASSERT_GT(vf, 0.05);
  ASSERT_LT(vf, 0.95);
  EXPECT_EQ(i(21), 3);
  EXPECT_EQ(i(31), 2);
  EXPECT_NEAR(r(2), vf * 1.0, 1e-12);
  EXPECT_NEAR(r(3), (1.0 - vf) * 1.0, 1e-12);
  for (Int k = 0; k < 2; ++k) {
    const Real x = r(171 + k), y = r(191 + k);
    EXPECT_NEAR((1.0 - vf) * x + vf * y, k == 0 ? 0.4 : 0.6, 1e-9) << k;
  }
  EXPECT_GT(r(191), r(171));           // benzene is the lighter one
  EXPECT_GT(r(161), r(151));           // the vapour carries the heat of vaporisation
  EXPECT_TRUE(issued("UDL03A").empty());
}

// Under a true-species chemistry named by the block's property options (words 3 and 4) the
// set-up takes a feed's salt as its ions: a brine fed with 0.1 of solid sodium chloride on 0.9
// of water brings 0.1 of each ion and no solid to its stage, its flow and the composite feed
// alike (1.1 in all). The flash of such a feed runs with the chemistry's location word taken out
// and finds it back after; under the apparent approach (word 4 zero) the feed stays as given.
TEST_F(FeedPass, ATrueSpeciesChemistryTakesAFeedsSaltAsItsIons) {
  props::Mixture brine;
  std::string error;
  ASSERT_EQ(props::load({"WATER", "NA+", "CL-", "NACL(S)"}, "IDEAL", brine, error), props::kOk) << error;
  ASSERT_EQ(props::publish(brine), 0);
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 4;
  for (Int k = 0; k < 4; ++k) iv[1500 - 1 + k] = k + 1;
  KDXR_RDNSLD.i(kdx::words::NCTOT) = 4;
  constexpr Int kChem = 5;
  props::Chemistry chem;
  chem.salts = {{"NACL(S)", {{"NA+", 1}, {"CL-", 1}}, {3.6, 0, 0, 0}, "NACL(S)", 2, {}}};
  std::string why;
  ASSERT_EQ(flash::describe_chemistry(kChem, chem, {"WATER", "NA+", "CL-", "NACL(S)"}, why).nsalt, 1) << why;
  Int base = 0, pos[5]{};
  const Int id = kChem;
  PPSTUB_CHMINF_INTLOC(&id, &base, pos);
  dms::plex(base + pos[2]).i = 7;
  for (Int approach : {1, 0}) {
    Int len = shs::stream_length(4) + 2, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    Real* v = &dms::plex(off).r;
    v[0] = 0.9, v[3] = 0.1, v[4] = 1.0, v[5] = 330.0, v[6] = 1.1e5, v[7] = -1.5e7, v[8] = 0.0, v[12] = 18.0;
    dms::plex(off + len - 2) = pack4("BRIN"), dms::plex(off + len - 1) = pack4("E   ");
    inlets.assign(1, h);
    iv[1600 - 1] = 3, iv[1610 - 1] = 2, iv[1620 - 1] = 0;
    Int opt[6] = {0, 0, kChem, approach, 0, 3};
    c.propopt = opt;
    c.nstg = kFeedsStages, c.ncc = 3, c.nfeed = 1, c.intv = intv(), c.realv = realv(), c.inlets = inlets.data();
    c.area1 = a1.data(), c.area2 = a2.data();
    static Word name[2] = {pack4("COL1"), pack4("    ")};
    c.blockid = name;
    setup::feed_pass(c, false, supply, fs);
    const Real total = approach ? 1.1 : 1.0;
    EXPECT_NEAR(r(3), total, 1e-12) << approach;
    const Real expect[4] = {0.9, approach ? 0.1 : 0.0, approach ? 0.1 : 0.0, approach ? 0.0 : 0.1};
    for (Int k = 0; k < 4; ++k) EXPECT_NEAR(r(131 + k), expect[k], 1e-12) << approach << " " << k;
    EXPECT_EQ(dms::plex(base + pos[2]).i, 7);
  }
  // A flashed feed: the location word is out during the flash and back after it.
  iv[34 - 1] = 1;
  Int opt[6] = {0, 0, kChem, 1, 0, 3};
  c.propopt = opt;
  setup::feed_pass(c, false, supply, fs);
  EXPECT_EQ(dms::plex(base + pos[2]).i, 7);
  flash::forget_chemistries();
}

// A feed below 0.99 of its stage pressure is reported once for the block's input; at 0.99 it
// is not.
TEST_F(FeedPass, LowFeedPressureReportedOnce) {
  feed(1.0, 1.0, 3, 2, 0.0, 350.0, 0.98 * 1.02e5);
  feed(1.0, 1.0, 2, 2, 0.0, 350.0, 0.99 * 1.01e5 + 1.0);
  run();
  EXPECT_TRUE(fs.low_pressure);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7260/3"});
  EXPECT_EQ(iv[1620 - 1], 1);
  EXPECT_EQ(iv[1621 - 1], 0);
  dms::clear_messages();
  run();
  EXPECT_TRUE(issued("UDL03A").empty());
  EXPECT_TRUE(fs.low_pressure);
}

// D:F in mass basis over a listed component and one feed: the D:F total is that component's
// mass in that feed, the mass distillate D:F times it and the mole distillate D:F times its moles.
TEST_F(FeedPass, MassDistillateToFeedOverListedComponents) {
  feed(0.4, 0.6, 3, 2, 0.0);
  feed(0.5, 0.5, 2, 2, 0.0);
  KDXR_RDIBAS.i(12) = 1;
  iv[211 - 1] = 2;
  iv[212 - 1] = 1700;
  iv[1700 - 1] = 1;
  iv[1701 - 1] = 3;  // not on the column
  iv[213 - 1] = 1;
  iv[214 - 1] = 1710;
  iv[1710 - 1] = 2;
  run();
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7201/5"});
  EXPECT_EQ(KDXR_RDR3X6.i(12), 1);
  EXPECT_EQ(KDXR_RDR3X6.i(13), 1);
  EXPECT_NEAR(KDXR_KDXRC5.r(9), 0.5 * 78.11, 0.01);
  EXPECT_DOUBLE_EQ(fs.dfmole, 0.5);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC5.r(13), 1.0);
  EXPECT_NEAR(KDXR_KDXRC5.r(14), 0.5 * 78.11 + 0.5 * 92.14, 0.01);
  setup::SpecState spec;
  spec.df = true;
  KDXR_KDXRC4.r(kdx::kdxrc4::DF) = 0.4;
  KDXR_KDXRC8.set(2, true);
  setup::feed_rates(c, spec, fs);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_NEAR(KDXR_RDRBAS.r(1), 0.4 * KDXR_KDXRC5.r(9), 1e-12);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::D), 0.2);
  EXPECT_DOUBLE_EQ(KDXR_RDRMOL.r(11), 0.4);
}

// Mole B:F over every feed and component; with D:F/B:F feeds that carry nothing, 7620 stops.
TEST_F(FeedPass, MoleBottomsToFeedAndDryFeeds) {
  feed(0.4, 0.6, 3, 2, 0.0);
  run();
  setup::SpecState spec;
  spec.bf = true;
  KDXR_KDXRC4.r(kdx::kdxrc4::BF) = 0.25;
  setup::feed_rates(c, spec, fs);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::B), 0.25);
  EXPECT_DOUBLE_EQ(KDXR_RDRMOL.r(7), 0.25);
  inlets.clear();
  feed(0.0, 0.0, 3, 2, 0.0);
  run();
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 0;  // the stop does not depend on the message level
  setup::feed_rates(c, spec, fs);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
}

// The feed summary: title, the feed's head, stage and one line per component.
TEST_F(FeedPass, SummaryToTheHistory) {
  feed(0.4, 0.6, 3, 2, 0.0);
  ZMTH_KDXRC3.i(16) = 5;
  rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  run(true);
  std::string h;
  for (const auto& l : rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY))) h += l + "\n";
  EXPECT_NE(h.find("      **** FEED SUMMARY FOR COL1     ****"), std::string::npos) << h;
  EXPECT_NE(h.find("        FEED   1               TOTAL    "), std::string::npos) << h;
  EXPECT_NE(h.find("        STAGE                      3"), std::string::npos) << h;
  EXPECT_NE(h.find("        MOL-FRAC "), std::string::npos) << h;
  EXPECT_NE(h.find("4.00000000E-01"), std::string::npos) << h;
}

// The absorber inside loop takes the feeds' enthalpies less their ideal-gas part: a liquid feed
// loses exactly the ideal-gas enthalpy of its composition, and so does its stage.
TEST_F(FeedPass, AbsorberLoopTakesEnthalpiesLessTheIdealGas) {
  feed(0.4, 0.6, 3, 6, 0.0);
  run();
  const Real h0 = r(151), stage0 = r(21 + 2);
  KDXR_KDXRC8.set(9, true);
  run();
  Real ig = 0.0, d = 0.0;
  const std::vector<Real> z = {0.4, 0.6};
  std::vector<Real> work(2);
  HIDLG(-1, 2, &iv[1500 - 1], UU_KDXRC1.i(kdx::uurc1::PLEVEL), z.data(), ig, &d, work.data());
  EXPECT_NE(ig, 0.0);
  EXPECT_NEAR(r(151), h0 - ig, 1e-6 * std::abs(h0));
  EXPECT_NEAR(r(21 + 2), stage0 - 1.0 * ig, 1e-6 * std::abs(stage0));
}

}  // namespace
