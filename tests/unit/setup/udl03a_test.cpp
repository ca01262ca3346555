// The two-phase set-up driver over its option, pressure-profile and column-specification steps.
#include <gtest/gtest.h>

#include "core/text.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/driver/driver.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/setup/setup.h"
#include "tests/support/weights.h"
#include "tests/unit/setup/fixture.h"

using namespace kdx;

namespace {

struct Udl03a : test::SetupBlock {
  Int nstg = 5, ncc = 2, nmati = 1, nqin = 0, nmato = 2, c4 = 0, c6 = 0, c7 = 0, lfill = 0;
  std::vector<Int> blkctl = std::vector<Int>(30, 0), propopt = std::vector<Int>(20, 0), inlets = {0, 0},
                   outlets = {0, 0};
  std::vector<Word> area1 = std::vector<Word>(8000), area2 = std::vector<Word>(8000);
  Word id[2] = {pack4("C1"), pack4("")};

  void SetUp() override {
    test::SetupBlock::SetUp();
    KDXR_RDINDX.clear();
    KDXR_RDWORK.clear();
    KDXR_RDEFFS.clear();
    KDXR_KDXDP.clear();
    KDXR_RDIPKD.clear();
    layout();
    // The block's two outlets are real streams, as the engine always hands them over.
    // The feed mass reads the component weights: the block's own, not a layout another test left.
    test::set_weights({16.04, 30.07}, {0.0378, 0.0554});
    for (Int& o : outlets) o = shs::new_material_stream(ncc);
    // Stage sections of REALV: T, P, L, V, Q, then the lists of the input.
    for (int w = 8; w <= 12; ++w) KDXR_RDINDX.i(w) = 1000 + (w - 8) * 10;
    KDXR_RDINDX.i(kdx::rdindx::COMPS) = 1500;
    iv[1500 - 1] = 1;
    iv[1501 - 1] = 2;
    iv[1 - 1] = nstg;
    iv[4 - 1] = 1;   // STANDARD
    iv[17 - 1] = 0;
    iv[42 - 1] = 1600;
    iv[1600 - 1] = 3;  // the feed stage
    iv[47 - 1] = 0;
    // Products: a distillate from the top and a bottoms from the bottom stage.
    iv[269 - 1] = 1800, iv[1800 - 1] = 1, iv[1801 - 1] = nstg;
    iv[270 - 1] = 1810, iv[1810 - 1] = 1, iv[1811 - 1] = 0;
    for (int w = 271; w <= 274; ++w) iv[w - 1] = 1820 + 10 * (w - 271);  // no flows given
    pressure_spec({1}, {1.0e5});
    rv[62 - 1] = 700.0;  // per stage
    rv[52 - 1] = 2.5;
    rv[56 - 1] = 0.01;
    rv[51 - 1] = 0.0;
    KDXR_KDXRC8.set(2, true);
  }
  // Every work array of the set-up gets 16 words of its own in both work areas.
  static void layout() {
    Int at = 1;
    auto place = [&](auto& rec, int first, int last) {
      for (int w = first; w <= last; ++w, at += 16) rec.i(w) = at;
    };
    place(KDXR_RDWORK, rdwork::FTOT, 101);
    place(KDXR_WUDL03, 1, 104);
    place(KDXR_RDWRK2, rdwrk2::EQ1, 140);
    place(UU_KDXC15, 1, 20);
    place(KDXR_RDIBAS, 5, 8);
  }
  void pressure_spec(std::vector<Int> stages, std::vector<Real> p) {
    iv[68 - 1] = 1700;
    iv[69 - 1] = 1700;
    iv[70 - 1] = static_cast<Int>(stages.size());
    for (size_t k = 0; k < stages.size(); ++k) {
      iv[1700 + k - 1] = stages[k];
      rv[1700 + k - 1] = p[k];
    }
  }
  Real P(Int j) const { return rv[1010 + j - 2]; }
  void run() {
    Int li = static_cast<Int>(iv.size()), lr = static_cast<Int>(rv.size());
    UDL03A(nstg, ncc, nmati, nqin, nmato, c4, c6, c7, li, lr, iv.data(), rv.data(), id, propopt.data(),
           blkctl.data(), inlets.data(), outlets.data(), area1.data(), area2.data(), lfill);
  }
};

TEST_F(Udl03a, PlainColumnGetsThroughTheSpecificationSteps) {
  run();
  EXPECT_EQ(lfill, 1);
  // The run goes on past the chemistry set-up and stops at a later check of this small column.
  EXPECT_LT(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_NE(UU_KDXRC1.i(kdx::uurc1::STATUS), kNotBuilt);
  for (Int j = 1; j <= nstg; ++j) EXPECT_DOUBLE_EQ(P(j), 1.0e5 + 700.0 * (j - 1));
  EXPECT_EQ(KDXR_KDXDP.r(1), 1.0e5);
  EXPECT_EQ(KDXR_KDXDP.r(3), 700.0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), 1);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::CLASS), 1);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::VECLEN), nstg * (ncc + 3));
  EXPECT_TRUE(KDXR_KDXRC8.on(kdx::kdxrc8::NOCONT));
  EXPECT_EQ(UU_KDXRC2.i(kdx::uurc2::IALG), 1);
}

TEST_F(Udl03a, ColumnDropSpreadBelowTheCondenserDrop) {
  rv[62 - 1] = M;
  rv[63 - 1] = 4000.0;
  rv[84 - 1] = 2000.0;
  run();
  EXPECT_DOUBLE_EQ(P(2), 1.02e5);
  EXPECT_DOUBLE_EQ(P(5), 1.06e5);
  EXPECT_EQ(KDXR_RDIPKD.i(1), 2);
  EXPECT_DOUBLE_EQ(KDXR_KDXDP.r(2), 2000.0);
  EXPECT_DOUBLE_EQ(rv[84 - 1], 2000.0);
}

TEST_F(Udl03a, TwoStageColumnWithColumnAndCondenserDrops) {
  nstg = 2;
  iv[1 - 1] = 2;
  rv[62 - 1] = M;
  rv[63 - 1] = 3000.0;
  rv[84 - 1] = 1000.0;
  iv[1600 - 1] = 2;
  run();
  EXPECT_DOUBLE_EQ(P(2), 1.01e5);
}

struct BrokenCase {
  const char* label;
  void (*change)(Udl03a&);
  Int status;
  const char* message;  // "routine number/level", empty when none is expected
};

class SetupStops : public Udl03a, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(SetupStops, StopsWithItsStatus) {
  const auto& c = GetParam();
  c.change(*this);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), c.status);
  EXPECT_EQ(lfill, 1);
  std::vector<std::string> all;
  for (const auto& m : dms::messages()) all.push_back(m.routine + " " + std::to_string(m.number) + "/" + std::to_string(m.level));
  EXPECT_NE(std::find(all.begin(), all.end(), std::string(c.message)), all.end()) << ::testing::PrintToString(all);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetupStops,
    ::testing::Values(
        BrokenCase{"no_pressure_specification", [](Udl03a& u) { u.iv[70 - 1] = 0; }, -2, "UDL03A 7060/1"},
        BrokenCase{"zero_stage_pressure", [](Udl03a& u) { u.pressure_spec({1}, {0.0}); u.rv[62 - 1] = u.M; }, -2,
                   "CHECKP 1/1"},
        BrokenCase{"underspecified", [](Udl03a& u) { u.rv[56 - 1] = u.M; }, -3, "UDL03A 7160/1"},
        BrokenCase{"overspecified", [](Udl03a& u) { u.rv[57 - 1] = 1.0; }, -3, "UDL03A 7180/1"},
        BrokenCase{"incorrectly_specified", [](Udl03a& u) { u.rv[52 - 1] = u.M; u.rv[57 - 1] = 1.0; }, -3,
                   "UDL03A 7200/1"},
        BrokenCase{"reflux_ratio_below_limit", [](Udl03a& u) { u.rv[52 - 1] = 0.0; }, -3, "COLSPC 2/1"}),
    [](const auto& i) { return std::string(i.param.label); });

TEST_F(Udl03a, SubcooledRefluxModes) {
  rv[87 - 1] = 340.0;
  rv[86 - 1] = 5.0;
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::SUBCOOL), 2);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::TSUB), 340.0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::VECLEN), nstg * (ncc + 3) + 1);
  EXPECT_EQ(issued("UDL03A")[0], "7040/3");
}

TEST_F(Udl03a, HeatStreamOnTheTopStageBecomesTheCondenserDuty) {
  nqin = 1;
  iv[1601 - 1] = 1;  // the heat stream's stage follows the feed stage
  rv[56 - 1] = M;    // RR alone and the heat stream
  // A condenser duty the heat stream brings: the end-duty check passes on it.
  inlets[1] = shs::new_heat_stream();
  dms::plex(SHS_LOCATS(&inlets[1])).r = -1.0e6;
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), 16);  // RR with Q1
  EXPECT_DOUBLE_EQ(rv[1040 - 1], -1.0e6);  // the top stage's duty
  EXPECT_TRUE(issued("UDL03A").empty() || issued("UDL03A")[0] != "7640/1");
}

// A bottom heat stream of no duty on a column whose thermosyphon reboiler kept its duty from an
// earlier calculation: the duty, held past the stages and pumparounds, becomes the reboiler duty
// QN and leaves its own entry, so it is counted once.
TEST_F(Udl03a, BottomHeatStreamOfNoDutyTakesTheThermosyphonDuty) {
  nqin = 1;
  iv[1601 - 1] = nstg;
  rv[56 - 1] = M;
  inlets[1] = shs::new_heat_stream();
  dms::plex(SHS_LOCATS(&inlets[1])).r = 0.0;
  UU_KDXC17.i(kdx::kdxc17::THERMO) = 5;     // the thermosyphon option an earlier calculation left
  TPSR_RDR3X1.i(kdx::rdr3x1::PUMPAROUNDS) = 0;   // no pumparounds
  rv[1040 + nstg - 1] = 2.0e6;  // the thermosyphon's entry, next after the stages
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), 17);  // RR with QN
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::QN), 2.0e6);
  EXPECT_EQ(rv[1040 + nstg - 1], 0.0);
}

// Free water on a column with water on its list: the set-up turns free-water calculations on and
// leaves the component lists of the manipulated variables (the array beside their locations) as
// they stand. It once wrote its flag into the first variable's list at water's position.
TEST_F(Udl03a, FreeWaterLeavesTheVaryComponentListsAlone) {
  props::Mixture mix;
  std::string err;
  ASSERT_EQ(props::load({"methane", "water"}, "IDEAL", mix, err), props::kOk) << err;
  props::set_current(mix);
  DMS_NCOMP.i(kdx::dmsw::WATER) = 1;
  blkctl[15 - 1] = 1;  // free water
  const Int at = KDXR_RDWORK.i(rdwork::VARY_COMPS);
  const std::vector<Int> lists = {2, 1, 1, 2};  // two variables' lists, NCC entries each
  for (size_t k = 0; k < lists.size(); ++k) area1[size_t(at - 1) + k].i = lists[k];
  run();
  props::clear_current();
  EXPECT_EQ(UU_KDXC13.i(kdx::uufw::WATER), 2);
  EXPECT_TRUE(UU_KDXC12.on(kdx::uufw::FWON));
  for (size_t k = 0; k < lists.size(); ++k) EXPECT_EQ(area1[size_t(at - 1) + k].i, lists[k]) << k;
}

}  // namespace

// The stage duties of the set-up: a heater on stage 2 and a heat stream on stage 4. Outside the
// equation-oriented mode they are the stages' duties; in it the duties the engine's unknowns last
// held stay and the two stages are marked (the heat stream's as an unknown duty, the heater's as
// a given one), unless the engine asks for the column to be set up again (control word 26 at
// -2): the duties are then cleared and taken anew, the marks set as well.
TEST_F(Udl03a, StageDutiesOfTheHeatersAndHeatStreams) {
  struct Case {
    const char* what;
    bool eo;
    Int word26;
    Real q2, q3, q4;
  };
  const Case cases[] = {{"modular", false, 0, 5.0e4, 0.0, 2.0e4},
                        {"equation-oriented", true, 0, 7.0, 7.0, 7.0},
                        {"re-initialised", true, -2, 5.0e4, 0.0, 2.0e4}};
  for (const Case& c : cases) {
    SetUp();
    nqin = 1;
    iv[1601 - 1] = 4;
    inlets[1] = shs::new_heat_stream();
    dms::plex(SHS_LOCATS(&inlets[1])).r = 2.0e4;
    iv[1001 - 1] = 1, iv[988 - 1] = 1900, iv[1900 - 1] = 2, iv[989 - 1] = 1900, rv[1900 - 1] = 5.0e4;
    for (Int j = 1; j <= nstg; ++j) rv[1040 + j - 2] = 7.0;  // the duties the last call left
    UU_STEXTR.i(kdx::stextr::EO) = c.eo ? 1 : 0;
    blkctl[26 - 1] = c.word26;
    const Int* f95 = &area1[size_t(KDXR_RDWORK.i(rdwork::HEAT_BAL) - 1)].i;
    const Int* f96 = &area1[size_t(KDXR_RDWORK.i(rdwork::DUTY_GIVEN) - 1)].i;
    run();
    EXPECT_EQ(rv[1041 - 1], c.q2) << c.what;
    EXPECT_EQ(rv[1042 - 1], c.q3) << c.what;
    EXPECT_EQ(rv[1043 - 1], c.q4) << c.what;
    EXPECT_EQ(f95[4 - 1], c.eo ? -1 : 0) << c.what;
    EXPECT_EQ(f96[2 - 1], c.eo ? -1 : 0) << c.what;
  }
  UU_STEXTR.i(kdx::stextr::EO) = 0;
}
