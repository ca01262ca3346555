// Reaction input through the command: the REACTIONS paragraphs and the reaction sentences of the
// column, what they translate into, the files the translation refuses, and one file per finding of
// the reaction check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/input.h"
#include "engine/rxn/rxn.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::host::main_command;

namespace {

// Reaction input is tested at two depths. Some tests run the whole check command and look at its
// output and at the engine's message list; others stop after the translation and read back the
// integer and real words of the block and the records in the engine's plex. Most start from one
// clean column text and change it by exact replacement, so a failure points at the piece that was
// changed. Messages and plex belong to the engine, not to a test's own objects, so each test reads
// them before it starts the next run.
const fs::path kReactionInputSource = KDX_SOURCE_DIR;
const fs::path kReactionInputFiles = kReactionInputSource / "tests/cases/inputs/reactions";

// The directory is the table of cases: the first four characters of a file name are the message
// number it must raise, so a new finding needs only a new file. A name starting with 1170 would
// have to raise message 1170 from ZUDL3R.
TEST(ReactionInputFiles, EachFileGivesItsMessage) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(kReactionInputFiles)) {
    // Skipped before the name is read as a number, since stoll throws on a name that does not
    // begin with one.
    if (e.path().extension() != ".toml") continue;
    ++seen;
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    const Int number = std::stoll(name.substr(0, 4));
    testing::internal::CaptureStdout();
    const int rc = main_command({"check", e.path().string()});
    const std::string out = testing::internal::GetCapturedStdout();
    const kdx::dms::Message* m = nullptr;
    // Number and routine must both match, so the same number raised by another routine does not
    // count.
    for (const auto& x : kdx::dms::messages())
      if (x.number == number && x.routine == "ZUDL3R") m = &x;
    // Fatal, because m is dereferenced next.
    ASSERT_NE(m, nullptr) << out;
    EXPECT_EQ(m->level, 1);
    EXPECT_NE(out.find(" ** ERROR " + std::to_string(number) + " IN ZUDL3R"), std::string::npos) << out;
    EXPECT_EQ(rc, 1);  // an error: the column is not calculated
    // This notice would mean that the reaction input had been passed over and not examined.
    EXPECT_EQ(out.find("REACTIONS, CHEMISTRY AND HOLD-UPS NOT CHECKED"), std::string::npos) << out;
  }
  // Without a lower bound the test would pass on a directory that holds no cases at all.
  EXPECT_GE(seen, 10);
}

// A reacting column whose reaction input is complete and consistent.
const char* kReactionInputClean = R"(COMPONENTS = ["PROPANE", "ISOBUTANE", "N-BUTANE"]
[REACTIONS.ISOM]
KBASIS = "MOLE-FRAC"
STOIC = [
  { TYPE = "EQUILIBRIUM", COEF = { N-BUTANE = -1, ISOBUTANE = 1 }, K-STOIC = [1.2, -300.0] },
  { TYPE = "KINETIC", PHASE = "L", COEF = { PROPANE = -1, N-BUTANE = 1 }, CBASIS = "MOLARITY" },
  { TYPE = "CONVERSION", COEF = { ISOBUTANE = -1, PROPANE = 1 } },
]
SALT = [{ COEF = { PROPANE = 1 }, LNK = -2.0 }]
RATE-CON = [{ REACNO = 2, PRE-EXP = 1.0e3, ACT-ENERGY = 5.0e7 }]
POWLAW-EXP = [{ REACNO = 2, COMP = "PROPANE", EXPONENT = 1.0 }]
[STREAMS.FEED]
VFRAC = 0.0
PRES = "10 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { PROPANE = 0.2, ISOBUTANE = 0.3, N-BUTANE = 0.5 }
[COLUMN]
ID = "DEISO"
NSTAGE = 10
ALGORITHM = "NEWTON"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "9 atm" }]
REAC-STAGES = [{ STAGE1 = 3, STAGE2 = 5, REACTIONS = "ISOM" }, { STAGE1 = 7, REACTIONS = "isom" }]
HOLD-UP = [{ STAGE1 = 3, STAGE2 = 7, VOL-LHLDP = 0.05 }]
RES-TIME = [{ STAGE1 = 2, STAGE2 = 2, VAPOR = 1.5 }]
CONVERSION = [{ STAGE = 4, REACNO = 3, CONV = 0.25 }, { STAGE = 7, REACNO = 3, CONV = 0.5 }]
[COLUMN.COL-SPECS]
RR = 3.0
D = "30 kmol/hr"
)";

// Result of one translation, with readers that take the engine's word numbers, which count from 1
// while the vectors count from 0.
struct Translated {
  kdx::host::Block b;
  kdx::host::Translation t;
  Int I(Int w) const { return b.intv[w - 1]; }
  // Word w holds the position, counted from 1, where a list starts in the same array. If word 364
  // holds 100, item 1 is intv[99] and item 2 is intv[100]. A start that was never set gives a
  // wrong index, so check the list's count first.
  Int Il(Int w, Int k) const { return b.intv[I(w) + k - 2]; }
  // The start still comes from the integer array; only the value is read from the real one.
  double Rl(Int w, Int k) const { return b.realv[I(w) + k - 2]; }
};

// Returns false when the translation refuses the text, with the key and the reason in err. The
// engine is started on every call, before the translation, because the reaction records are read
// afterwards from its plex and not from x.
bool translate_text(const std::string& text, Translated& x, kdx::host::InputError& err) {
  auto table = toml::parse(text);
  kdx::host::start_engine("", "", false);
  return kdx::host::translate(table, x.b, x.t, err);
}

// Follows the input in two steps: the column's sentences into the block's words, then the
// paragraph's id into the plex, where offsets from the kdx::rxn helpers find the counts, salts,
// reactions and rate constants.
TEST(ReactionInput, ParagraphsAndSentencesBecomeTheirWordsAndRecords) {
  Translated x;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_text(kReactionInputClean, x, err)) << err.key << ": " << err.problem;
  // Number of REAC-STAGES rows. Fatal, since the list reads that follow rely on both rows being
  // there.
  ASSERT_EQ(x.I(367), 2);
  EXPECT_EQ(x.Il(364, 1), 3);
  EXPECT_EQ(x.Il(365, 1), 5);
  EXPECT_EQ(x.Il(364, 2), 7);
  EXPECT_EQ(x.Il(365, 2), DMS_GLOBAL.i(kdx::dmsw::IMISS));  // the seventh stage alone
  const Int id = x.Il(366, 1);
  EXPECT_EQ(x.Il(366, 2), id);  // one paragraph, named in either case
  Int b = 0, b2 = 0, b3 = 0;
  // Turns the paragraph's id into its position in the plex; the record offsets below are all added
  // to b, so a position that is not positive must end the test.
  DMS_LOCATM(&id, &b, &b2, &b3);
  ASSERT_GT(b, 0);
  EXPECT_EQ(kdx::dms::plex(b + kdx::rxn::kKind).i, 1);
  const Int h = kdx::rxn::count_block(b);
  // The counts match the clean text: three STOIC rows and one row each of SALT, RATE-CON and
  // POWLAW-EXP.
  EXPECT_EQ(kdx::dms::plex(h + kdx::rxn::kNreac).i, 3);
  EXPECT_EQ(kdx::dms::plex(h + kdx::rxn::kNsalt).i, 1);
  EXPECT_EQ(kdx::dms::plex(h + kdx::rxn::kNrate).i, 1);
  EXPECT_EQ(kdx::dms::plex(h + kdx::rxn::kNexp).i, 1);
  // The salt's law, a constant here (B, C, D 0), then its coefficients: propane alone.
  const Int s1 = kdx::rxn::salt_word(b, 1), c1 = kdx::rxn::salt_coef_word(b, 1);
  for (Int k = 0; k < kdx::rxn::kSaltLawWords; ++k) EXPECT_DOUBLE_EQ(kdx::dms::plex(s1 + k).r, k == 0 ? -2.0 : 0.0) << k;
  EXPECT_DOUBLE_EQ(kdx::dms::plex(c1).r, 1.0);
  EXPECT_DOUBLE_EQ(kdx::dms::plex(c1 + 1).r, 0.0);
  // The second reaction: kinetic, liquid, on molarity, propane to n-butane (components 1 and 3).
  const Int r2 = kdx::rxn::reaction_word(b, 2);
  EXPECT_EQ(kdx::dms::plex(r2).i, 2);
  EXPECT_EQ(kdx::dms::plex(r2 + 1).i, 2);
  EXPECT_EQ(kdx::dms::plex(r2 + 2).i, 4);
  // The coefficients follow the reaction's kReactionWords leading words, one for each component in
  // the order of COMPONENTS. Isobutane takes no part in this reaction but still has its place,
  // holding 0.
  EXPECT_DOUBLE_EQ(kdx::dms::plex(r2 + kdx::rxn::kReactionWords).r, -1.0);
  EXPECT_DOUBLE_EQ(kdx::dms::plex(r2 + kdx::rxn::kReactionWords + 1).r, 0.0);
  EXPECT_DOUBLE_EQ(kdx::dms::plex(r2 + kdx::rxn::kReactionWords + 2).r, 1.0);
  // Rate constants are numbered by their own rows, not by reaction: the first record belongs to
  // reaction 2, and its second word is PRE-EXP.
  EXPECT_DOUBLE_EQ(kdx::dms::plex(kdx::rxn::kinetic_word(b, 1) + 1).r, 1.0e3);
  ASSERT_EQ(x.I(376), 1);
  // A volume is the first of the three measures (the moles the third).
  EXPECT_DOUBLE_EQ(x.Rl(371, 1), 0.05);
  // Only the volume was given, so this measure keeps the very large number that marks a real as
  // missing; a bound is tested, not an exact value.
  EXPECT_GE(x.Rl(375, 1), 1e35);
  ASSERT_EQ(x.I(381), 1);
  EXPECT_DOUBLE_EQ(x.Rl(379, 1), 1.5);
  // Two CONVERSION rows make one specification because both name reaction 3; its conversions are
  // stored stage by stage.
  ASSERT_EQ(x.I(895), 1);
  EXPECT_EQ(x.Il(893, 1), 3);
  // Stage s lies s - 1 places after the list's first value. Word 894 counts from 1, so stage 4 is
  // at index I(894) + 2 and stage 7 at I(894) + 5.
  EXPECT_DOUBLE_EQ(x.b.realv[x.I(894) + 3 - 1], 0.25);  // stage 4 of the first specification
  EXPECT_DOUBLE_EQ(x.b.realv[x.I(894) + 6 - 1], 0.5);
  // A law of temperature takes all four words.
  Translated lx;
  std::string law = kReactionInputClean;
  // The length 10 is that of the text LNK = -2.0. Three terms are given out of four, so that the
  // filling of the last word can be seen too.
  law.replace(law.find("LNK = -2.0"), 10, "LNK = [3.5, -1200.0, 0.25]");
  ASSERT_TRUE(translate_text(law, lx, err)) << err.key << ": " << err.problem;
  Int lb = 0;
  const Int lid = lx.Il(366, 1);
  // The second translation has its own paragraph id, so its position is looked up again and b is
  // not reused.
  DMS_LOCATM(&lid, &lb, &b2, &b3);
  const Int ls = kdx::rxn::salt_word(lb, 1);
  EXPECT_DOUBLE_EQ(kdx::dms::plex(ls).r, 3.5);
  EXPECT_DOUBLE_EQ(kdx::dms::plex(ls + 1).r, -1200.0);
  EXPECT_DOUBLE_EQ(kdx::dms::plex(ls + 2).r, 0.25);
  // A term left out of the law is stored as 0, not as missing.
  EXPECT_DOUBLE_EQ(kdx::dms::plex(ls + 3).r, 0.0);
  // The coefficients stay in their own place whether the law was given as one number or as a list.
  EXPECT_DOUBLE_EQ(kdx::dms::plex(kdx::rxn::salt_coef_word(lb, 1)).r, 1.0);
}

// Every basis keyword is stored as the code whose law it names: the set-up reads a stored 7 or 8 of
// an equilibrium reaction as a fugacity and turns 11 into the mass concentration, so MASS-CONC is
// 11 and MOLE-CONC the molarity's 4, for the paragraph's defaults and a reaction's own basis alike.
TEST(ReactionInput, EachBasisKeywordIsStoredAsTheCodeOfItsLaw) {
  // Twelve keywords share eleven codes, because MOLARITY and MOLE-CONC both give 4. No keyword is
  // stored as 8.
  const std::pair<const char*, Int> cases[] = {
      {"GAMMA-MOLE", 0}, {"GAMMA-MOLAL", 1}, {"MOLE-FRAC", 2}, {"MOLAL", 3}, {"MOLARITY", 4},  {"MASS-FRAC", 5},
      {"GAMMA", 6},      {"ACT", 7},         {"MASS-CONC", 11}, {"P", 9},   {"FUGACITY", 10}, {"MOLE-CONC", 4}};
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    std::string text = kReactionInputClean;
    const std::string kw = std::string("\"") + name + "\"";
    // Sets both of the paragraph's defaults at once; the clean text has no CBASIS at that level.
    text.replace(text.find("KBASIS = \"MOLE-FRAC\""), 20, "KBASIS = " + kw + "\nCBASIS = " + kw);
    // For MOLARITY the first match is the default inserted just above, not the reaction's own
    // basis. That changes nothing, because the reaction already has MOLARITY.
    text.replace(text.find("CBASIS = \"MOLARITY\""), 19, "CBASIS = " + kw);
    // Cuts from SALT up to RATE-CON. With its salt left in, the paragraph would be refused on
    // GAMMA, ACT, P and FUGACITY before any code could be read.
    text.replace(text.find("SALT = ["), text.find("RATE-CON") - text.find("SALT = ["), "");
    Translated x;
    kdx::host::InputError err;
    ASSERT_TRUE(translate_text(text, x, err)) << err.key << ": " << err.problem;
    Int b = 0, b2 = 0, b3 = 0;
    const Int id = x.Il(366, 1);
    DMS_LOCATM(&id, &b, &b2, &b3);
    ASSERT_GT(b, 0);
    EXPECT_EQ(kdx::dms::plex(b + kdx::rxn::kDefaultKbasis).i, code);
    EXPECT_EQ(kdx::dms::plex(b + kdx::rxn::kDefaultCbasis).i, code);
    EXPECT_EQ(kdx::dms::plex(kdx::rxn::reaction_word(b, 2) + 2).i, code);  // the kinetic reaction's own
    // The first reaction gives no basis, and its word stays missing; the paragraph's default is
    // not copied into it.
    EXPECT_EQ(kdx::dms::plex(kdx::rxn::reaction_word(b, 1) + 2).i, DMS_GLOBAL.i(kdx::dmsw::IMISS));
  }
}

// The salt rows have no law on GAMMA, ACT, P or FUGACITY: a paragraph with salts on one is refused
// by name rather than solved on mole fractions or a mass concentration.
TEST(ReactionInput, ASaltParagraphOnABasisNoSaltRowSolvesIsRefused) {
  // The last two keywords are the counterpart: they are accepted with the same salt, so the
  // refusals come from the basis and not from the salt.
  for (const char* name : {"GAMMA", "ACT", "P", "FUGACITY", "MASS-CONC", "MOLE-CONC"}) {
    SCOPED_TRACE(name);
    std::string text = kReactionInputClean;
    text.replace(text.find("KBASIS = \"MOLE-FRAC\""), 20, std::string("KBASIS = \"") + name + "\"");
    Translated x;
    kdx::host::InputError err;
    const bool refused = std::string(name) != "MASS-CONC" && std::string(name) != "MOLE-CONC";
    EXPECT_EQ(translate_text(text, x, err), !refused) << err.key << ": " << err.problem;
    if (refused) {
      EXPECT_EQ(err.key, "REACTIONS.ISOM.KBASIS");
      // The reason must quote the keyword, not only name the key that holds it.
      EXPECT_NE(err.problem.find(name), std::string::npos) << err.problem;
    }
  }
  // A dissociation over a salt solid is a salt's law and is refused alike; one over ions alone is
  // an equilibrium reaction, which this check leaves to the reaction check.
  for (const char* over : {"\"NACL(S)\" = -1, \"NA+\" = 1, \"CL-\" = 1", "WATER = -1, \"H+\" = 1, \"OH-\" = 1"}) {
    SCOPED_TRACE(over);
    std::string text = kReactionInputClean;
    text.replace(text.find("KBASIS = \"MOLE-FRAC\""), 20, "KBASIS = \"P\"");
    const std::string salt = "SALT = [{ COEF = { PROPANE = 1 }, LNK = -2.0 }]";
    // The SALT row is replaced, not kept beside the new one, since on basis P it would be refused
    // by itself and hide what the dissociation does.
    text.replace(text.find(salt), salt.size(), std::string("DISSOCIATE = [{ COEF = { ") + over + " }, LNK = -2.0 }]");
    const std::string comps = "\"N-BUTANE\"]";
    // Every species of both dissociations becomes a component, so neither can be refused for an
    // unknown name.
    text.replace(text.find(comps), comps.size(),
                 "\"N-BUTANE\", \"WATER\", \"NA+\", \"CL-\", \"NACL(S)\", \"H+\", \"OH-\"]");
    Translated x;
    kdx::host::InputError err;
    // NACL(S) is the solid that makes the first dissociation a salt; the second has only water and
    // its ions and must translate.
    const bool solid = std::string(over).find("NACL(S)") != std::string::npos;
    EXPECT_EQ(translate_text(text, x, err), !solid) << err.key << ": " << err.problem;
    if (solid) {
      EXPECT_EQ(err.key, "REACTIONS.ISOM.KBASIS");
    }
  }
}

// Only messages of ZUDL3R are ruled out. The exit code is not looked at, so findings of other
// routines do not fail this test.
TEST(ReactionInput, ACompleteReactingColumnPassesTheReactionCheck) {
  const fs::path p = fs::path(testing::TempDir()) / "kdx_reacting_column.toml";
  std::ofstream(p) << kReactionInputClean;
  testing::internal::CaptureStdout();
  main_command({"check", p.string()});
  const std::string out = testing::internal::GetCapturedStdout();
  for (const auto& m : kdx::dms::messages()) EXPECT_NE(m.routine, "ZUDL3R") << out;
  // Without this line an empty list could also mean that the reaction check had been skipped.
  EXPECT_EQ(out.find("REACTIONS, CHEMISTRY AND HOLD-UPS NOT CHECKED"), std::string::npos) << out;
}

// A molal basis needs water among the components: the engine says whether it is there.
TEST(ReactionInput, AMolalBasisNeedsWaterAmongTheComponents) {
  // Has neither COMPONENTS nor the feed's fractions; each case below supplies both.
  const char* column = R"(PROPERTIES = "IDEAL"
[REACTIONS.ESTER]
STOIC = [{ TYPE = "KINETIC", PHASE = "L", COEF = { METHANOL = -1, ETHANOL = 1 }, CBASIS = "MOLAL" }]
RATE-CON = [{ REACNO = 1, PRE-EXP = 1.0e3, ACT-ENERGY = 5.0e7 }]
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
TOTAL-FLOW = "100 kmol/hr"
[COLUMN]
ID = "MOLAL"
NSTAGE = 10
ALGORITHM = "NEWTON"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
REAC-STAGES = [{ STAGE1 = 3, STAGE2 = 6, REACTIONS = "ESTER" }]
HOLD-UP = [{ STAGE1 = 3, STAGE2 = 6, VOL-LHLDP = 0.05 }]
[COLUMN.COL-SPECS]
RR = 3.0
D = "30 kmol/hr"
)";
  struct Case {
    const char* components;
    const char* fractions;
    bool finding;
  };
  // The two cases differ only in their first component, and the reaction between methanol and
  // ethanol stays the same, so the finding can depend only on whether water is there.
  for (const Case& c : {Case{R"(["WATER", "METHANOL", "ETHANOL"])", "{ WATER = 0.5, METHANOL = 0.3, ETHANOL = 0.2 }",
                             false},
                        Case{R"(["1-BUTANOL", "METHANOL", "ETHANOL"])",
                             "{ 1-BUTANOL = 0.5, METHANOL = 0.3, ETHANOL = 0.2 }", true}}) {
    SCOPED_TRACE(c.components);
    // COMPONENTS goes in front because a top-level TOML key must come before the first table
    // header.
    std::string text = std::string("COMPONENTS = ") + c.components + "\n" + column;
    // Placed just before [COLUMN], the fractions still belong to the feed's table. The closing
    // bracket in the search text keeps [COLUMN.COL-SPECS] from matching.
    text.replace(text.find("[COLUMN]"), 8, std::string("MOLE-FRAC = ") + c.fractions + "\n[COLUMN]");
    const fs::path p = fs::path(testing::TempDir()) / "kdx_molal.toml";
    std::ofstream(p) << text;
    testing::internal::CaptureStdout();
    main_command({"check", p.string()});
    const std::string out = testing::internal::GetCapturedStdout();
    bool found = false;
    for (const auto& m : kdx::dms::messages()) found = found || (m.routine == "ZUDL3R" && m.number == 1170);
    EXPECT_EQ(found, c.finding) << out;
    // The engine's word for water is 1 where water is the first component and 0 where there is
    // none.
    EXPECT_EQ(DMS_NCOMP.i(kdx::dmsw::WATER), c.finding ? 0 : 1);
  }
}

// One replacement in the clean text and the key the refusal must name. Only the first match of
// from is replaced, so it has to be long enough to pick out the intended place.
struct Refused {
  const char* label;
  const char* from;
  const char* to;
  const char* key;
};

class ReactionInputRefused : public testing::TestWithParam<Refused> {};

// Stops at the translation: the text must be refused there, before any check of the column runs.
TEST_P(ReactionInputRefused, NamesTheKey) {
  std::string text = kReactionInputClean;
  const Refused& r = GetParam();
  const size_t at = text.find(r.from);
  // Guards against a change of the clean text that would leave a row with nothing to replace.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string(r.from).size(), r.to);
  Translated x;
  kdx::host::InputError err;
  EXPECT_FALSE(translate_text(text, x, err));
  // The key must match exactly; the wording of the reason is only printed on failure.
  EXPECT_EQ(err.key, r.key) << err.problem;
}

// Keys are full paths, with list rows counted from 1. In stage_outside the second REAC-STAGES row
// asks for stage 12 of a column of 10, so the key is COLUMN.REAC-STAGES[2].STAGE1. The key goes as
// deep as the fault: a wrong term of a law is named as LNK[2], a law with too many terms as LNK,
// and a repeated conversion as its whole row. A key that is absent but needed is named as well.
INSTANTIATE_TEST_SUITE_P(
    Host, ReactionInputRefused,
    testing::Values(
        Refused{"unknown_paragraph", "REACTIONS = \"isom\"", "REACTIONS = \"ALKY\"", "COLUMN.REAC-STAGES[2].REACTIONS"},
        Refused{"unknown_component", "{ N-BUTANE = -1, ISOBUTANE = 1 }", "{ BUTENE = -1, ISOBUTANE = 1 }",
                "REACTIONS.ISOM.STOIC[1].COEF.BUTENE"},
        Refused{"stage_outside", "STAGE1 = 7, REACTIONS", "STAGE1 = 12, REACTIONS", "COLUMN.REAC-STAGES[2].STAGE1"},
        Refused{"both_bases", "CBASIS = \"MOLARITY\"", "CBASIS = \"MOLARITY\", KBASIS = \"P\"",
                "REACTIONS.ISOM.STOIC[2].CBASIS"},
        Refused{"second_liquid_of_a_one_liquid_model", "CBASIS = \"MOLARITY\"",
                "CBASIS = \"MOLARITY\", COEF-L2 = { PROPANE = -1 }", "REACTIONS.ISOM.STOIC[2].COEF-L2"},
        Refused{"unknown_basis", "KBASIS = \"MOLE-FRAC\"", "KBASIS = \"MOLE\"", "REACTIONS.ISOM.KBASIS"},
        Refused{"unknown_paragraph_key", "KBASIS = \"MOLE-FRAC\"", "KBASE = \"MOLE-FRAC\"", "REACTIONS.ISOM.KBASE"},
        Refused{"exponent_of_no_component", "COMP = \"PROPANE\"", "COMP = \"PROPENE\"",
                "REACTIONS.ISOM.POWLAW-EXP[1].COMP"},
        Refused{"conversion_twice", "{ STAGE = 7, REACNO = 3, CONV = 0.5 }", "{ STAGE = 4, REACNO = 3, CONV = 0.5 }",
                "COLUMN.CONVERSION[2]"},
        Refused{"salt_law_of_five_terms", "LNK = -2.0", "LNK = [1.0, 2.0, 3.0, 4.0, 5.0]", "REACTIONS.ISOM.SALT[1].LNK"},
        Refused{"salt_law_term_not_a_number", "LNK = -2.0", "LNK = [1.0, \"B\"]", "REACTIONS.ISOM.SALT[1].LNK[2]"},
        // Without its law a salt would be held at ln K = 0, a solubility product of 1 nobody gave.
        Refused{"salt_without_its_law", ", LNK = -2.0", "", "REACTIONS.ISOM.SALT[1].LNK"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
