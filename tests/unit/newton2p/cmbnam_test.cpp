// Names of the unknowns and equations of the two-phase Newton system: one name per position the
// dimensions counted, unique where a name identifies one quantity, in the block's
// equation-oriented spelling.
#include <algorithm>
#include <set>
#include <string>

#include "tests/unit/newton2p/column.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

// The tests write switches and basis words straight into the global records and list data into the
// column, then call run() and look for exact spellings. A name counts as present only if the whole
// string matches.
struct Names : ::testing::Test {
  NewtonColumn c;
  void SetUp() override {
    NewtonColumn::clear_records();
    RXN_IBLKID(1) = pack4("B1");
    RXN_IBLKID(2) = pack4("");
    RXN_IBLKID(3) = pack4("");
    KDXR_RDREA8.i(rdrea8::EOFORM) = 1;
  }
  // Dimensions come first because naming needs the counts and positions they set; a test that
  // changes a switch must go through run() again.
  void run() {
    c.dim();
    c.nam();
  }
  bool has_var(const std::string& n) const {
    const auto v = c.var_names();
    return std::find(v.begin(), v.end(), n) != v.end();
  }
  bool has_eqn(const std::string& n) const {
    const auto v = c.eqn_names();
    return std::find(v.begin(), v.end(), n) != v.end();
  }
};

TEST_F(Names, StageNamesLoseTheirBlanks) {
  c.nstg = 8;
  // Stage 7 uses reaction set 1, whose single reaction is number 3 in the overall list. The
  // expected names therefore carry 3 and 7, not the reaction's place within its set. The nine
  // coefficients are three components by three reactions.
  c.rxset = {0, 0, 0, 0, 0, 0, 1, 0};
  c.rxcnt = {1, 0, 0, 0, 0, 0, 0};
  c.rxfirst = {3, 3, 0, 0, 0, 0, 1};
  c.rxhandle = {0};
  c.rxtype = {1, 1, 1};
  c.stoich.assign(9, 1.0);
  run();
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(has_var("B1.BLK.TEMP_7"));
  EXPECT_TRUE(has_var("B1.BLK.REXT3_7"));
  EXPECT_TRUE(has_var("B1.BLK.CLIQ_1.C1"));
  EXPECT_TRUE(has_var("B1.BLK.CVAP_8.C3"));
  EXPECT_TRUE(has_eqn("B1.BLKEQN_RXNEQBL_3_7"));
  EXPECT_TRUE(has_eqn("B1.BLKEQN_CMASSBL_5_C2"));
  EXPECT_TRUE(has_eqn("B1.BLKEQN_ENERGBL_4"));
  EXPECT_TRUE(has_eqn("B1.BLKEQN_RDVSPEC_MOLE"));
  // The first stage has no vapour draw factor, the last no liquid one.
  EXPECT_FALSE(has_var("B1.BLK.VSDR_1"));
  EXPECT_FALSE(has_var("B1.BLK.LSDR_8"));
}

TEST_F(Names, DutiesAndColumnSpecificationsAsTheInputCheckSpellsThem) {
  c.eo = true;
  // Codes -1 and 2 both make a duty an unknown. The first and last stages get condenser and
  // reboiler names, while stage 4 is named by its number.
  c.duty = {-1, 1, 1, 2, -1};
  // The basis word picks the suffix, 0 for MOLE and 1 for MASS. Switch -1 gives an unknown only,
  // while 2 gives an unknown and an equation, so the reflux ratio is looked up in both lists.
  KDXR_RDREA9.i(1) = -1, KDXR_RDR3X6.i(6) = 1, KDXR_RDIBAS.i(1) = 0;
  KDXR_RDREA9.i(3) = 2, KDXR_RDR3X6.i(8) = 1, KDXR_RDIBAS.i(10) = 1;
  KDXR_RDREA9.i(7) = -1;
  c.fw = true;
  run();
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(has_var("B1.BLK.COND_HDUTY"));
  EXPECT_TRUE(has_var("B1.BLK.STGE_HDUTY_4"));
  EXPECT_TRUE(has_var("B1.BLK.REBL_HDUTY"));
  EXPECT_TRUE(has_var("B1.BLK.DISTILLATE_MOLE"));
  EXPECT_TRUE(has_var("B1.BLK.REFL_RATIO_MASS"));
  EXPECT_TRUE(has_var("B1.BLK.RATIO_DVAP_MOLE"));
  EXPECT_TRUE(has_var("B1.BLK.CLIQ_1.FREEW"));
  EXPECT_TRUE(has_eqn("B1.BLKEQN_REFLRAT_MASS"));
  EXPECT_TRUE(has_eqn("B1.BLKEQN_FREEW"));
  // A specification-side block names its specification quantities with SPC.
  KDXR_RDREA8.i(rdrea8::EOFORM) = 2;
  run();
  EXPECT_TRUE(has_var("B1.SPC.COND_HDUTY"));
  EXPECT_TRUE(has_var("B1.BLK.TEMP_3"));
  EXPECT_TRUE(has_eqn("B1.SPCEQN_REFLRAT_MASS"));
}

TEST_F(Names, StreamNamesFollowTheFlowOption) {
  c.eo = true;
  run();
  EXPECT_TRUE(has_var("B1.F1.STR.MOLE_FL"));
  EXPECT_TRUE(has_var("B1.F1.STR.MOLE_ENTH"));
  EXPECT_TRUE(has_var("B1.F1.STR.C2.MOLE_FL"));
  EXPECT_TRUE(has_eqn("B1.STREQN_CMPFLOW_P2_C3"));
  EXPECT_TRUE(has_eqn("B1.STREQN_STRMPRS_P1"));
  UU_RTOPNM.i(1) = 1;
  run();
  EXPECT_TRUE(has_var("B1.F1.STR.FLOW"));
  EXPECT_TRUE(has_var("B1.F1.STR.ENTH"));
}

TEST_F(Names, SectionPressureDropsNameTheirEndStages) {
  c.eo = true, c.nstg = 8;
  // The unknown is named by the section's two end stages, 2 and 8, whereas the equation looked up
  // pairs the section's start with stage 5 inside it.
  c.pend = {2, 8};
  KDXR_RDREA9.i(16) = 2;
  run();
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(has_var("B1.BLK.PSPEC_1"));
  EXPECT_TRUE(has_var("B1.BLK.PDROP_SEC_2_8"));
  EXPECT_TRUE(has_eqn("B1.BLKEQN.PDROP_SEC_2_5"));
  EXPECT_TRUE(has_var("B1.BLK.PRES_8"));
}

TEST_F(Names, DesignSpecificationNumberAndType) {
  c.dsin = true;
  c.dstype = {3, 1}, c.dsph = {2, 2}, c.dsph2 = {2, 2}, c.dsstage = {1, 1}, c.dsnstr = {0, 0};
  // Code 0 gives the first specification no unknown and code 2 gives the second one both. The
  // number in the name is the specification's place in the input, so the only design unknown is
  // still DS_2.
  c.dsvar = {0, 2}, c.dsact = {1, 1}, c.dstab1 = {0, 0, 0, 0}, c.dstab2 = {0, 0, 0, 0, 0, 0};
  run();
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(has_var("B1.BLK.DS_2_COMP"));
  EXPECT_TRUE(has_eqn("B1.BLKEQN_DS_2_COMP"));
  EXPECT_FALSE(has_var("B1.BLK.DS_1_FLOW"));
}

TEST_F(Names, CountsDifferingFromTheDimensionsAreReportedAndNothingIsWrittenPastTheLists) {
  c.dim();
  const Int nv = c.nvar;
  // The naming is called directly, since run() would pass the matching count. A name takes eight
  // four-character words, so with 20 unknowns the list ends after 17 names and word index 136 must
  // stay untouched.
  c.nam(nv - 3, -1);
  EXPECT_EQ(c.status, 1);
  bool reported = false;
  for (const auto& m : dms::messages()) reported = reported || (m.routine == "CMBNAM" && m.number == 1);
  EXPECT_TRUE(reported);
  // The word after the shortened list keeps its mark.
  EXPECT_EQ(unpack4(c.vnames[static_cast<size_t>(8 * (nv - 3))]), "####");
  EXPECT_EQ(c.var_names().front(), "B1.BLK.CLIQ_1.C1");
}

struct NameConfigs : ::testing::TestWithParam<Config> {
  void SetUp() override {
    NewtonColumn::clear_records();
    RXN_IBLKID(1) = pack4("B1");
    RXN_IBLKID(2) = pack4("");
    RXN_IBLKID(3) = pack4("");
  }
};

TEST_P(NameConfigs, OneUniqueNamePerCountedPosition) {
  NewtonColumn c;
  // The configuration is applied after SetUp has cleared the records, so whatever it writes there
  // survives until the dimensions are counted.
  GetParam().set(c);
  c.dim();
  c.nam();
  EXPECT_EQ(c.status, 0);
  for (const auto* list : {&c.vnames, &c.enames}) {
    // The lists hold one eight-word slot more than there are names, so 88 words mean 10 names, and
    // the last slot carries the end mark checked below.
    const Int n = static_cast<Int>(list->size() / 8) - 1;
    // A fresh set for each list means that an unknown and an equation may share a name, but two
    // entries of one list may not.
    std::set<std::string> seen;
    for (Int k = 1; k <= n; ++k) {
      const std::string s = NewtonColumn::name_at(*list, k);
      EXPECT_EQ(s.rfind("B1.", 0), 0u) << k << " " << s;
      EXPECT_EQ(s.find(' '), std::string::npos) << s;
      EXPECT_TRUE(seen.insert(s).second) << "twice: " << s;
    }
    EXPECT_EQ(unpack4((*list)[static_cast<size_t>(8 * n)]), "####");
  }
}

INSTANTIATE_TEST_SUITE_P(Layout, NameConfigs, ::testing::ValuesIn(configs()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace kdx::test
