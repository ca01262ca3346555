// Feeds whose salts are given as ions: a neutral brine is flashed with its ions in the liquid and
// the components' charges published for the column; a charged feed, a feed carrying a solid and
// a property chemistry over ions that are components are refused with one line, and a brine past
// its salt's solubility with the flash's reason; so are ions in a column with two liquids or free
// water, which the ionic model cannot share between the liquids.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <toml++/toml.h>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"

namespace {

// A brine stripper's input: water with sodium and chloride ions (mole fractions na, cl) and
// the extra lines given.
toml::table ionic_feed_input(const std::string& na, const std::string& cl, const std::string& extra = "") {
  const std::string text = std::string(R"K(
COMPONENTS = ["WATER", "NA+", "CL-", "NACL(S)"]
PROPERTIES = "IDEAL"
[STREAMS.BRINE]
TEMP = "90 C"
PRES = "1 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { WATER = 0.96, "NA+" = )K") + na + R"K(, "CL-" = )K" + cl + R"K( }
[COLUMN]
ID = "EVAP"
NSTAGE = 5
CONDENSER = "NONE"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "BRINE", STAGE = 1 }]
PRODUCTS = [{ STREAM = "STEAM", STAGE = 1, PHASE = "V" }, { STREAM = "CONC", STAGE = 5, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
[COLUMN.COL-SPECS]
B = "60 kmol/hr"
)K" + extra;
  return toml::parse(text);
}

bool ionic_feed_prepared(const toml::table& table, kdx::host::Block& b, kdx::host::InputError& err) {
  kdx::host::start_engine("", "", false);
  kdx::host::Translation t;
  return kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err);
}

}  // namespace

TEST(IonicFeed, NeutralBrineFlashesWithItsIonsInTheLiquidAndPublishesCharges) {
  kdx::host::Block b;
  kdx::host::InputError err;
  ASSERT_TRUE(ionic_feed_prepared(ionic_feed_input("0.02", "0.02"), b, err)) << err.key << ": " << err.problem;
  // Charges per simulation component where the column reads them (word 14 of DMS_IPOFF1).
  const kdx::Int off = DMS_IPOFF1.i(14);
  ASSERT_GT(off, 0);
  EXPECT_EQ(kdx::dms::plex(off + 1).r, 0.0);
  EXPECT_EQ(kdx::dms::plex(off + 2).r, 1.0);
  EXPECT_EQ(kdx::dms::plex(off + 3).r, -1.0);
  EXPECT_EQ(kdx::dms::plex(off + 4).r, 0.0);
  // The salt solid alone is marked neither molecular nor volatile (word 1452).
  const kdx::Int solid = DMS_IPOFF1.i(kdx::dmsw::NONMOLECULAR);
  ASSERT_GT(solid, 0);
  for (kdx::Int c = 1; c <= 4; ++c) EXPECT_EQ(kdx::dms::plex(solid + c).r, c == 4 ? 1.0 : 0.0) << c;
  // 90 C at 1 atm is below the boiling point of a 1.2 mol/kg brine: all liquid.
  kdx::Int h = b.inlets[0];
  const kdx::Int s = DMS_LOCATI(&h);
  EXPECT_EQ(kdx::dms::plex(s + 4 + 4).r, 0.0);  // vapour fraction, word NCOMP + 5
}

TEST(IonicFeed, ChargedFeedsSolidsInFeedsAndAChemistryOverComponentIonsAreRefused) {
  kdx::host::Block b;
  kdx::host::InputError err;
  EXPECT_FALSE(ionic_feed_prepared(ionic_feed_input("0.03", "0.01"), b, err));
  EXPECT_EQ(err.key, "STREAMS.BRINE");
  EXPECT_NE(err.problem.find("charge"), std::string::npos) << err.problem;

  auto solid = ionic_feed_input("0.02", "0.02");
  solid["STREAMS"]["BRINE"].as_table()->insert_or_assign(
      "MOLE-FRAC", toml::table{{"WATER", 0.95}, {"NA+", 0.02}, {"CL-", 0.02}, {"NACL(S)", 0.01}});
  EXPECT_FALSE(ionic_feed_prepared(solid, b, err));
  EXPECT_NE(err.problem.find("solid"), std::string::npos) << err.problem;

  const std::string chem = R"(
[CHEMISTRY]
DISSOCIATE = [{ ID = "W", COEF = { WATER = -1, "NA+" = 1, "CL-" = 1 }, LNK = [-30.0] }]
)";
  EXPECT_FALSE(ionic_feed_prepared(ionic_feed_input("0.02", "0.02", chem), b, err));
  EXPECT_EQ(err.key, "CHEMISTRY");
}

// A chemistry over the true species (TRUE-COMPS) is the block's own: word 3 of its property
// options names it, word 4 the true-species approach. A feed may then carry the chemistry's salt
// as a solid: its state is that of the feed with the salt dissolved (all liquid at 90 C, 1 atm), its
// weight per mole the stream's as given (1 % solid salt: 18.015 x 0.95 + 22.99 x 0.02 + 35.453 x
// 0.02 + 58.443 x 0.01). Too much solid to dissolve gives the flash's reason; water as a Henry
// solute is refused naming the chemistry, reaction paragraphs and the salt check beside it and a
// column without ions naming the key.
TEST(IonicFeed, ATrueSpeciesChemistryIsNamedOnThePropertyOptionsAndDissolvesTheFeedsSalt) {
  const std::string salt = "SALT = [{ ID = \"NACL(S)\", COEF = { \"NA+\" = 1, \"CL-\" = 1 }, LNK = [2.0] }]\n";
  const std::string chem = "[CHEMISTRY]\nTRUE-COMPS = true\n" + salt;
  kdx::host::Block b;
  kdx::host::InputError err;
  auto solid = ionic_feed_input("0.02", "0.02", chem);
  solid["STREAMS"]["BRINE"].as_table()->insert_or_assign(
      "MOLE-FRAC", toml::table{{"WATER", 0.95}, {"NA+", 0.02}, {"CL-", 0.02}, {"NACL(S)", 0.01}});
  ASSERT_TRUE(ionic_feed_prepared(solid, b, err)) << err.key << ": " << err.problem;
  EXPECT_GT(b.propopt[2], 0);
  EXPECT_EQ(b.propopt[3], 1);
  kdx::Int h = b.inlets[0];
  const kdx::Int s = DMS_LOCATI(&h);
  EXPECT_EQ(kdx::dms::plex(s + 4 + 4).r, 0.0);  // vapour fraction
  EXPECT_NEAR(kdx::dms::plex(s + 4 + 8).r, 18.01528 * 0.95 + 22.98977 * 0.02 + 35.453 * 0.02 + 58.44277 * 0.01, 1e-2);

  auto rich = ionic_feed_input("0.02", "0.02", chem);
  rich["STREAMS"]["BRINE"].as_table()->insert_or_assign("MOLE-FRAC", toml::table{{"WATER", 0.85}, {"NACL(S)", 0.15}});
  EXPECT_FALSE(ionic_feed_prepared(rich, b, err));
  EXPECT_EQ(err.key, "STREAMS.BRINE");
  EXPECT_NE(err.problem.find("supersaturated in NACL(S)"), std::string::npos) << err.problem;

  auto with_paragraph = ionic_feed_input(
      "0.02", "0.02",
      chem + "[REACTIONS.R]\nSALT = [{ COEF = { \"NACL(S)\" = -1, \"NA+\" = 1, \"CL-\" = 1 }, LNK = [2.0] }]\n");
  with_paragraph["COLUMN"].as_table()->insert_or_assign(
      "REAC-STAGES", toml::array{toml::table{{"STAGE1", 1}, {"STAGE2", 5}, {"REACTIONS", "R"}}});
  auto ion_free = ionic_feed_input("0.02", "0.02", "[CHEMISTRY]\nTRUE-COMPS = true\nIONS = [\"NA+\", \"CL-\"]\n" + salt);
  ion_free.insert_or_assign("COMPONENTS", toml::array{"WATER", "METHANOL"});
  ion_free["STREAMS"]["BRINE"].as_table()->insert_or_assign("MOLE-FRAC", toml::table{{"WATER", 0.9}, {"METHANOL", 0.1}});
  const std::pair<toml::table, const char*> refused[] = {
      {ionic_feed_input("0.02", "0.02", chem + "HENRY = [{ COMP = \"WATER\", LNH = [1.0] }]\n"), "CHEMISTRY"},
      {with_paragraph, "CHEMISTRY.TRUE-COMPS"},
      {ion_free, "CHEMISTRY.TRUE-COMPS"},
      {ionic_feed_input("0.02", "0.02", "[CHEMISTRY]\nTRUE-COMPS = true\n"), "CHEMISTRY.SALT"},
  };
  for (const auto& [input, key] : refused) {
    EXPECT_FALSE(ionic_feed_prepared(input, b, err)) << key;
    EXPECT_EQ(err.key, key) << err.problem;
  }
}

// About 8.8 mol/kg of NaCl at 90 C, well past its solubility (6.6 mol/kg): the feed has no state
// without a solid, and the line says which salt.
TEST(IonicFeed, BrinePastItsSolubilityIsRefusedNamingTheSalt) {
  kdx::host::Block b;
  kdx::host::InputError err;
  auto rich = ionic_feed_input("0.02", "0.02");
  rich["STREAMS"]["BRINE"].as_table()->insert_or_assign("MOLE-FRAC",
                                                         toml::table{{"WATER", 0.76}, {"NA+", 0.12}, {"CL-", 0.12}});
  EXPECT_FALSE(ionic_feed_prepared(rich, b, err));
  EXPECT_EQ(err.key, "STREAMS.BRINE");
  EXPECT_NE(err.problem.find("supersaturated in NACL(S)"), std::string::npos) << err.problem;
}

// The ionic model refers the ions to the water alone: free water would leave the ions in the
// organic liquid, so such a column is refused, naming the key. Every three-phase algorithm takes
// ions: its driver fails a run whose ions end in a stage of two liquids.
TEST(IonicFeed, IonsWithFreeWaterAreRefusedAndEveryThreePhaseAlgorithmTakesThem) {
  kdx::host::Block b;
  kdx::host::InputError err;
  for (const char* alg : {"3-PHASE", "3P-NONIDEAL", "3P-NEWTON"}) {
    auto three = ionic_feed_input("0.02", "0.02");
    three["COLUMN"].as_table()->insert_or_assign("ALGORITHM", alg);
    EXPECT_TRUE(ionic_feed_prepared(three, b, err)) << alg << ": " << err.key << ": " << err.problem;
  }
  auto fw = ionic_feed_input("0.02", "0.02");
  fw["COLUMN"].as_table()->insert_or_assign("FREE-WATER", "YES");
  EXPECT_FALSE(ionic_feed_prepared(fw, b, err));
  EXPECT_EQ(err.key, "COLUMN.FREE-WATER") << err.problem;
  // The same column of molecules alone is taken.
  auto plain = ionic_feed_input("0.0", "0.0");
  plain.insert_or_assign("COMPONENTS", toml::array{"WATER", "METHANOL"});
  plain["STREAMS"]["BRINE"].as_table()->insert_or_assign("MOLE-FRAC", toml::table{{"WATER", 0.9}, {"METHANOL", 0.1}});
  plain["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3-PHASE");
  EXPECT_TRUE(ionic_feed_prepared(plain, b, err)) << err.key << ": " << err.problem;
}
