// Reaction, chemistry, hold-up and conversion checks of a column's input: reacting sections,
// paragraph kinds and bases, repeated equilibrium reactions, kinetic data, the hold-up and
// residence time that kinetic reactions need, conversions, and the salt flag of the first checker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/rxn/rxn.h"
#include "tests/support/param_name.h"
#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace rxn = kdx::rxn;
using kdx::test::Column;

namespace {

// Reaction paragraphs are built in memory and stored with rxn::store, and the number it returns
// ties a paragraph to a section of stages. Reactive::run then calls ZUDL3R directly, and the tests
// compare the whole list of message numbers, so order and repeats matter. Each run clears the
// shared message list, so a test with two columns reads the first one's messages before it runs
// the second. The salt flag tests use a plain Column and its full check instead, because the first
// checker sets that flag.
constexpr Int kNcomp = 3;
// Passed for the vapour or the liquid time of a residence time entry, so that the entry covers one
// phase alone.
constexpr Real kMiss = 1e35;

// A reacting column of 10 stages with its reaction sentences at fixed places.
struct Reactive : Column {
  // The lists of each sentence start ten words apart, so the helpers have room for ten entries.
  // The eight HOLD lists end at 3729 and the four TIME lists at 3789, clear of the next block.
  enum : Int { REAC = 3600, HOLD = 3650, TIME = 3750, CONV = 3800 };
  Reactive() : Column(10) {
    // The component data is shared by the whole program and not held in the column, so it is set
    // again for every Reactive.
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kNcomp;
    DMS_NCOMP.i(kdx::dmsw::WATER) = 1;  // water among the components unless a test says otherwise
    for (int w = 364; w <= 366; ++w) I(w) = REAC + 10 * (w - 364);
    for (int w = 368; w <= 375; ++w) I(w) = HOLD + 10 * (w - 368);
    for (int w = 377; w <= 380; ++w) I(w) = TIME + 10 * (w - 377);
    I(893) = CONV;
    I(894) = CONV + 10;
  }
  // A REAC-STAGES entry; s2 missing for the first stage alone.
  void section(Int id, Int s1, Int s2) {
    const Int k = ++I(367);
    I(REAC + k - 1) = s1;
    I(REAC + 10 + k - 1) = s2;
    I(REAC + 20 + k - 1) = id;
  }
  // A HOLD-UP entry with the given words (370..375) set.
  void holdup(Int s1, Int s2, std::vector<int> words) {
    const Int j = ++I(376);
    I(HOLD + j - 1) = s1;
    I(HOLD + 10 + j - 1) = s2;
    // Word w points to the list of one hold-up basis. In these tests 370 is a vapour basis, while
    // 371, 373 and 375 are liquid ones; a basis that is not named gets no value here.
    for (int w : words) R(I(w) + j - 1) = 1.0;
  }
  void restime(Int s1, Int s2, Real vapour, Real liquid) {
    const Int m = ++I(381);
    I(TIME + m - 1) = s1;
    I(TIME + 10 + m - 1) = s2;
    R(TIME + 20 + m - 1) = vapour;
    R(TIME + 30 + m - 1) = liquid;
  }
  void run() {
    // Without this the findings of an earlier run would show up in the list a test compares.
    kdx::dms::clear_messages();
    Int lintv = kLen, lrealv = kLen;
    kdx::Word w[4]{};
    kdx::ZUDL3R(&w[0], blkctl.data(), &lintv, &lrealv, &w[1], intv.data(), realv.data(), propopt.data(), nullptr);
  }
};

// Type 1 is an equilibrium, 2 a kinetic and 3 a conversion reaction; phase 1 is vapour and 2
// liquid. Negative coefficients are consumed and positive ones formed. The basis is the keyword
// position plus one, and 0 means none of its own. With k false no equilibrium constant is given,
// and the extent comes from the Gibbs energy.
rxn::Reaction reaction(Int type, Int phase, std::vector<Real> coef, Int basis = 0, bool k = true) {
  rxn::Reaction r;
  r.type = type;
  r.phase = phase;
  r.coef = coef;
  r.basis = basis;
  r.k_given = k;
  r.k = {1.0, 0.0, 0.0, 0.0};
  return r;
}

// Keyword positions of the engine's reaction library (stored as their codes, rxn::basis_code).
enum Basis : Int { GAMMA_MOLE = 0, MOLE_FRAC = 2, MOLAL = 3, GAMMA = 6, ACT = 7, MASS_CONC = 8, P = 9, MOLE_CONC = 11 };

Int one_reaction_paragraph(const rxn::Reaction& r) {
  rxn::Paragraph p;
  p.reactions = {r};
  // A kinetic reaction without rate constants and exponents would add 1280 and 1320 to whatever
  // the test is after.
  if (r.type == 2) {
    p.rates = {rxn::Kinetic{1, true, true, 1e3, 5e7}};
    p.exponents = 1;
  }
  return rxn::store(p, kNcomp);
}

TEST(ReactionChecks, ThMurphreeEfficienciesEndTheCheckWithOneMessage) {
  Reactive c;
  c.I(23) = 2;
  c.I(258) = 1;
  c.section(one_reaction_paragraph(reaction(1, 2, {-1, 1, 0}, P)), 6, 3);  // would give 1040 and 1200
  c.run();
  ASSERT_EQ(c.numbers(), std::vector<Int>{1020});
  const auto* m = c.find(1020);
  EXPECT_EQ(m->routine, "ZUDL3R");
  EXPECT_EQ(m->level, 1);
  ASSERT_EQ(m->lines.size(), 2u);
  EXPECT_EQ(m->lines[0], "      \"EFFICIENCY=TH-MURPHREE\" IS NOT ALLOWED IN REACTIVEDISTILLATION");
  EXPECT_EQ(m->lines[1], "      SIMULATION.");
}

TEST(ReactionChecks, ReactingSectionsOverlapOncePerEarlierSection) {
  Reactive c;
  const Int id = one_reaction_paragraph(reaction(1, 2, {-1, 1, 0}));
  c.section(id, 2, 5);
  c.section(id, 4, 8);
  // A missing second stage must be read as the section's own first stage. Taken as a number it
  // could look reversed or reach over other stages.
  c.section(id, 9, Column::missing());  // the ninth stage alone: neither reversed nor overlapping
  c.run();
  EXPECT_EQ(c.numbers(), std::vector<Int>{1060});
  EXPECT_EQ(c.find(1060)->lines[0], "      SECTIONS DEFINED BY \"REAC-STAGES\" SENTENCES SHOULD NOT OVERLAP.");
}

TEST(ReactionChecks, AReversedSectionIsReportedAndOverlapsAsItsRange) {
  Reactive c;
  const Int id = one_reaction_paragraph(reaction(1, 2, {-1, 1, 0}));
  c.section(id, 1, 2);
  c.section(id, 6, 3);  // stages 3 to 6
  // Stage 5 lies within 3 to 6, so 1060 appears only if the reversed section is read from its
  // lower to its upper stage.
  c.section(id, 5, 5);
  c.run();
  EXPECT_EQ(c.numbers(), (std::vector<Int>{1040, 1060}));
  EXPECT_EQ(c.find(1040)->lines[0],
            "      IN \"REAC-STAGES\" SENTENCE STG2 SHOULD BE GREATER THAN OR EQUAL TO STG1.");
}

// One reaction and the basis messages it must give.
struct BasisCase {
  const char* label;
  // The basis is a plain keyword position here; the test adds one when it builds the reaction.
  Int type, phase, basis;
  bool water;
  std::vector<Int> expected;
};

class ReactionBases : public testing::TestWithParam<BasisCase> {};

TEST_P(ReactionBases, GiveTheirMessages) {
  const BasisCase& k = GetParam();
  Reactive c;
  // This must follow the constructor, which sets water as present.
  DMS_NCOMP.i(kdx::dmsw::WATER) = k.water ? 1 : 0;
  c.section(one_reaction_paragraph(reaction(k.type, k.phase, {-1, 1, 0}, k.basis + 1)), 1, 10);
  c.I(376) = 0;
  // A vapour and a liquid hold-up are both given, so kinetic rows of either phase get no 1460 and
  // the basis messages stand alone.
  c.holdup(1, 10, {370, 371});
  c.run();
  EXPECT_EQ(c.numbers(), k.expected);
}

// The messages are independent of each other. GAMMA in a vapour equilibrium gives 1140, as ACT
// does in the liquid, and also 1180, as GAMMA_MOLE does in the vapour. Partial pressures are
// accepted in the vapour, but in the liquid they give 1200 for an equilibrium and 1120 for a
// kinetic reaction.
INSTANTIATE_TEST_SUITE_P(
    ZUDL3R, ReactionBases,
    testing::Values(BasisCase{"vapour_kinetic_on_molal", 2, 1, MOLAL, true, {1160}},
                    BasisCase{"liquid_equilibrium_on_partial_pressures", 1, 2, P, true, {1200}},
                    BasisCase{"molal_without_water", 1, 2, MOLAL, false, {1170}},
                    BasisCase{"vapour_equilibrium_on_gamma", 1, 1, GAMMA, true, {1140, 1180}},
                    BasisCase{"vapour_equilibrium_on_gamma_mole", 1, 1, GAMMA_MOLE, true, {1180}},
                    BasisCase{"equilibrium_on_activities", 1, 2, ACT, true, {1140}},
                    BasisCase{"kinetic_on_mass_concentration", 2, 2, MASS_CONC, true, {}},
                    BasisCase{"liquid_kinetic_on_partial_pressures", 2, 2, P, true, {1120}},
                    BasisCase{"vapour_kinetic_on_gamma_mole", 2, 1, GAMMA_MOLE, true, {1180}},
                    BasisCase{"liquid_kinetic_on_gamma_mole", 2, 2, GAMMA_MOLE, true, {}},
                    BasisCase{"equilibrium_on_mass_concentration", 1, 1, MASS_CONC, true, {}},
                    BasisCase{"kinetic_on_partial_pressures", 2, 1, P, true, {}},
                    BasisCase{"kinetic_on_mole_concentration", 2, 2, MOLE_CONC, true, {}},
                    BasisCase{"vapour_equilibrium_on_partial_pressures", 1, 1, P, true, {}},
                    BasisCase{"conversion_on_molal_is_not_checked", 3, 1, MOLAL, false, {}}),
    kdx::test::named_by([](const BasisCase& k) { return std::string(k.label); }));

TEST(ReactionChecks, TheParagraphDefaultBasisStandsForReactionsWithoutTheirOwn) {
  Reactive c;
  rxn::Paragraph p;
  // The paragraph's basis is the plain position, while a reaction's own basis is one higher, which
  // leaves 0 free to mean none.
  p.kbasis = P;
  p.reactions = {reaction(1, 2, {-1, 1, 0}), reaction(1, 2, {0, -1, 1}, MOLE_FRAC + 1)};
  c.section(rxn::store(p, kNcomp), 1, 10);
  c.run();
  EXPECT_EQ(c.numbers(), std::vector<Int>{1200});  // the first reaction only
}

TEST(ReactionChecks, OneEquilibriumReactionGivenTwiceIsReportedOnce) {
  Reactive c;
  rxn::Paragraph p;
  // The first and third reactions agree in phase and coefficients. The second differs from them in
  // phase and the fourth in coefficients, so there is one repeated pair and one message.
  p.reactions = {reaction(1, 2, {-1, 1, 0}), reaction(1, 1, {-1, 1, 0}), reaction(1, 2, {-1, 1, 0}),
                 reaction(1, 2, {0, -1, 1})};
  c.section(rxn::store(p, kNcomp), 1, 10);
  c.run();
  EXPECT_EQ(c.numbers(), std::vector<Int>{1220});
  EXPECT_EQ(c.find(1220)->lines[0], "      \"REACTIONS PARAGRAPY:\" SAME EQUILIBRIUM REACTION CAN NOT BE");
}

TEST(ReactionChecks, TheReverseReactionIsNotTheSameReaction) {
  Reactive c;
  rxn::Paragraph p;
  // Coefficients are compared with their signs, so -1, 1 and 1, -1 count as two reactions.
  p.reactions = {reaction(1, 2, {-1, 1, 0}), reaction(1, 2, {1, -1, 0})};
  c.section(rxn::store(p, kNcomp), 1, 10);
  c.run();
  EXPECT_TRUE(c.numbers().empty());
}

TEST(ReactionChecks, MurphreeEfficiencyBesideGibbsEquilibrium) {
  Reactive c;
  c.I(23) = 1;
  c.I(258) = 2;
  // The last argument leaves the equilibrium constant out, so the reaction rests on the Gibbs
  // energy and clashes with the efficiencies.
  c.section(one_reaction_paragraph(reaction(1, 2, {-1, 1, 0}, 0, false)), 1, 10);
  c.run();
  EXPECT_EQ(c.numbers(), std::vector<Int>{1240});
  // With the equilibrium constant given the extents do not come from the Gibbs energy.
  Reactive d;
  d.I(23) = 1;
  d.I(258) = 2;
  d.section(one_reaction_paragraph(reaction(1, 2, {-1, 1, 0})), 1, 10);
  d.run();
  EXPECT_TRUE(d.numbers().empty());
}

TEST(ReactionChecks, ModelsTheColumnDoesNotTakeAndEmptyParagraphs) {
  Reactive c;
  rxn::Paragraph lhhw;
  lhhw.id = "RX-LHHW";
  lhhw.model = "LHHW";
  lhhw.kind = 3;
  // In an accepted paragraph this liquid equilibrium on partial pressures would give 1200. Its
  // absence from the list shows that a refused model is not examined further.
  lhhw.reactions = {reaction(1, 2, {-1, 1, 0}, P + 1)};
  rxn::Paragraph empty;
  c.section(rxn::store(lhhw, kNcomp), 1, 3);
  c.section(rxn::store(empty, kNcomp), 4, 6);
  c.run();
  EXPECT_EQ(c.numbers(), (std::vector<Int>{1070, 1080}));
  EXPECT_EQ(c.find(1070)->lines[0], "      REACTIONS MODEL: LHHW     IS NOT ALLOWED IN KOLDRAX.");
  EXPECT_EQ(c.find(1080)->lines[1], "      SENTENCES ARE MISSING.");
}

TEST(ReactionChecks, KineticDataAgainstTheKineticReactions) {
  // Three kinetic reactions, three rate constants (the third without a pre-exponential factor),
  // exponents for two: the exponents are too few, and the factors of the first two are read.
  Reactive c;
  rxn::Paragraph p;
  for (int r = 0; r < 3; ++r) p.reactions.push_back(reaction(2, 2, {-1, 1, 0}, MOLE_FRAC + 1));
  // The two flags tell whether each of the two numbers that follow was given. The second constant
  // lacks its last number, which gives 1440. The third lacks its first, but it lies beyond the two
  // that are read and goes unreported.
  p.rates = {rxn::Kinetic{1, true, true, 1.0, 1.0}, rxn::Kinetic{2, true, false, 1.0, 0.0},
             rxn::Kinetic{3, false, true, 0.0, 1.0}};
  p.exponents = 2;
  c.section(rxn::store(p, kNcomp), 1, 10);
  // The liquid hold-up keeps 1460 out, so the list shows the kinetic data alone.
  c.holdup(1, 10, {371});
  c.run();
  EXPECT_EQ(c.numbers(), (std::vector<Int>{1340, 1440}));
}

TEST(ReactionChecks, KineticReactionsWithoutRateData) {
  Reactive c;
  rxn::Paragraph p;
  // Rates and exponents are both left empty, and each lack has its own message.
  p.reactions = {reaction(2, 2, {-1, 1, 0}, MOLE_FRAC + 1)};
  c.section(rxn::store(p, kNcomp), 1, 10);
  c.holdup(1, 10, {371});
  c.run();
  EXPECT_EQ(c.numbers(), (std::vector<Int>{1280, 1320}));
}

TEST(ReactionChecks, UserKineticsNeedKineticReactionsAndExcludePowerLaw) {
  Reactive c;
  rxn::Paragraph none;
  none.user_kinetics = "MYRATE";
  none.reactions = {reaction(1, 2, {-1, 1, 0})};
  // The copy keeps the routine name and gets a kinetic reaction with complete rate data. That
  // meets the need behind 1380 and leaves the clash between routine and power law, 1400.
  rxn::Paragraph both = none;
  both.reactions = {reaction(2, 2, {-1, 1, 0}, MOLE_FRAC + 1)};
  both.rates = {rxn::Kinetic{1, true, true, 1.0, 1.0}};
  both.exponents = 1;
  c.section(rxn::store(none, kNcomp), 1, 3);
  c.section(rxn::store(both, kNcomp), 4, 6);
  c.run();
  // Every paragraph names its own routine: no hold-up is asked for.
  EXPECT_EQ(c.numbers(), (std::vector<Int>{1380, 1400}));
}

TEST(ReactionChecks, HoldUpSectionsAndResidenceTimes) {
  Reactive c;
  c.section(one_reaction_paragraph(reaction(2, 2, {-1, 1, 0}, MOLE_FRAC + 1)), 1, 10);
  c.holdup(3, 5, {371, 373});      // two liquid bases
  c.holdup(5, 4, {370});           // reversed, vapour
  c.restime(5, 7, kMiss, 2.0);     // liquid time beside the liquid hold-up of 3 to 5
  c.restime(1, 2, 1.0, kMiss);
  c.restime(2, 3, 1.0, kMiss);     // vapour times overlap on stage 2
  c.run();
  // The numbers follow the order in which the checks are made, so 1480 comes after 1540. Sorting
  // the expected list would break the test.
  EXPECT_EQ(c.numbers(), (std::vector<Int>{1500, 1540, 1480, 1580}));
  EXPECT_EQ(c.find(1500)->lines[1], "      FOR THE SAME SECTION.");
}

TEST(ReactionChecks, KineticReactionsNeedHoldUpOfTheirOwnPhase) {
  // Liquid kinetics with a liquid hold-up: nothing asked of the vapour.
  Reactive c;
  c.section(one_reaction_paragraph(reaction(2, 2, {-1, 1, 0}, MOLE_FRAC + 1)), 1, 10);
  // Word 375 is another liquid basis than the 371 used elsewhere, and it serves liquid kinetics
  // just as well.
  c.holdup(1, 10, {375});
  c.run();
  EXPECT_TRUE(c.numbers().empty());
  // Without any section data: once for the column, once for the liquid.
  Reactive d;
  d.section(one_reaction_paragraph(reaction(2, 2, {-1, 1, 0}, MOLE_FRAC + 1)), 1, 10);
  d.run();
  EXPECT_EQ(d.numbers(), (std::vector<Int>{1460, 1460}));
  // A vapour hold-up does not serve liquid kinetics.
  Reactive e;
  e.section(one_reaction_paragraph(reaction(2, 2, {-1, 1, 0}, MOLE_FRAC + 1)), 1, 10);
  e.holdup(1, 10, {370});
  e.run();
  EXPECT_EQ(e.numbers(), std::vector<Int>{1460});
}

TEST(ReactionChecks, ConversionOfAReactionOutsideItsSection) {
  Reactive c;
  rxn::Paragraph p;
  p.reactions = {reaction(1, 2, {-1, 1, 0}), reaction(3, 2, {0, -1, 1})};
  c.section(rxn::store(p, kNcomp), 1, 3);
  c.I(895) = 1;
  c.I(Reactive::CONV) = 2;
  // The values hold one place per stage, with stage s at offset s - 1. Stage 4 lies outside the
  // section of stages 1 to 3 and gives both messages, while stage 2 gives none.
  c.R(Reactive::CONV + 10 + 3) = 0.5;  // stage 4
  c.R(Reactive::CONV + 10 + 1) = 0.5;  // stage 2: reaction 2 is a conversion reaction there
  c.run();
  EXPECT_EQ(c.numbers(), (std::vector<Int>{1620, 1640}));
  const auto* m = c.find(1620);
  ASSERT_EQ(m->lines.size(), 3u);
  EXPECT_EQ(m->lines[0], "      REACTION NUMBER     2 IN CONVERSION SPECIFICATION FOR");
  EXPECT_EQ(m->lines[1], "      STAGE     4 IS NOT PRESENT IN CORRESPONDING REACTION");
  EXPECT_EQ(c.find(1640)->lines[1], "      SPECIFIED FOR THE STAGE     4.");
}

TEST(ReactionChecks, ConversionOfAnEquilibriumReactionOrWithoutParagraph) {
  Reactive c;
  c.section(one_reaction_paragraph(reaction(1, 2, {-1, 1, 0})), 1, 10);
  c.I(895) = 1;
  c.I(Reactive::CONV) = 1;
  c.R(Reactive::CONV + 10 + 4) = 0.5;
  c.run();
  EXPECT_EQ(c.numbers(), std::vector<Int>{1620});  // the stage is covered, the reaction is not a conversion
  Reactive d;
  // No section is added, so the value on stage 1 has no paragraph in which reaction 1 could be
  // looked up.
  d.I(895) = 1;
  d.I(Reactive::CONV) = 1;
  d.R(Reactive::CONV + 10) = 0.5;
  d.run();
  EXPECT_EQ(d.numbers(), std::vector<Int>{1600});
}

TEST(ReactionChecks, IonsAndSaltsUnderTheApparentApproach) {
  Reactive c;
  // Component 3 is an ion: charge +1.
  Int len = kNcomp + 1, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  // Charges are read at off plus the component number, counted from 1, so this is component 3.
  kdx::dms::plex(off + 3).r = 1.0;
  DMS_IPOFF1.i(14) = off;
  rxn::Paragraph p;
  p.reactions = {reaction(1, 2, {-1, 0, 1})};
  // The salts have opposite signs, yet the paragraph gives each message number once.
  p.salts = {rxn::Salt{{}, {1, 0, -1}}, rxn::Salt{{}, {-1, 0, 1}}};
  c.section(rxn::store(p, kNcomp), 1, 10);
  c.run();
  // The charge vector is found through shared data, so the offset is cleared before another column
  // is checked. Left in place, it would make component 3 an ion in later tests.
  DMS_IPOFF1.i(14) = 0;
  EXPECT_EQ(c.numbers(), (std::vector<Int>{1660, 1680}));
  // The ion consumed rather than formed is no ionic reaction.
  Reactive d;
  len = kNcomp + 1;
  DMS_ALLOCR(&len, &h, &off);
  kdx::dms::plex(off + 3).r = 1.0;
  DMS_IPOFF1.i(14) = off;
  rxn::Paragraph q;
  q.reactions = {reaction(1, 2, {1, 0, -1})};
  d.section(rxn::store(q, kNcomp), 1, 10);
  d.run();
  DMS_IPOFF1.i(14) = 0;
  EXPECT_TRUE(d.numbers().empty());
}

TEST(ReactionChecks, ConversionsInTheRateBasedMode) {
  Reactive c;
  c.I(intv::ICMODE) = 2;
  rxn::Paragraph p;
  // Type 3 is the conversion reaction that the rate-based mode, ICMODE 2, refuses.
  p.reactions = {reaction(3, 2, {-1, 1, 0})};
  c.section(rxn::store(p, kNcomp), 1, 10);
  c.run();
  EXPECT_EQ(c.numbers(), std::vector<Int>{1470});
}

// The first checker raises the salt flag for the first paragraph that can form salts, wherever
// the paragraph's kind keeps its counts.
TEST(SaltFlag, RaisedByAParagraphWithSaltsOfEitherKind) {
  for (Int kind : {1, 100}) {
    SCOPED_TRACE(kind);
    Column c = Column::simple();
    // A plain Column is used here and not a Reactive, so the component count must be set by hand
    // to match the length of the coefficients.
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kNcomp;
    c.R(kdx::realv::RR) = 2.0;
    c.R(kdx::realv::D) = 0.01;
    // The paragraph without salts comes first, so the flag is raised only if the search goes on to
    // the second section.
    rxn::Paragraph none, salty;
    none.kind = salty.kind = kind;
    none.reactions = salty.reactions = {reaction(1, 2, {-1, 1, 0})};
    salty.salts = {rxn::Salt{{}, {1, -1, 0}}};
    c.I(367) = 2;
    c.I(364) = Column::MISC + 40;
    c.I(365) = Column::MISC + 42;
    c.I(366) = Column::MISC + 44;
    // Start and end are equal, which gives two sections of one stage: 1 + 5 * 0 = 1 and 1 + 5 * 1
    // = 6.
    for (Int k = 0; k < 2; ++k) c.I(Column::MISC + 40 + k) = c.I(Column::MISC + 42 + k) = 1 + 5 * k;
    c.I(Column::MISC + 44) = rxn::store(none, kNcomp);
    c.I(Column::MISC + 45) = rxn::store(salty, kNcomp);
    c.check();
    EXPECT_EQ(c.I(39), 1);
  }
}

TEST(SaltFlag, ParagraphsWithoutSaltsLeaveItAlone) {
  for (Int kind : {1, 100}) {
    SCOPED_TRACE(kind);
    Column c = Column::simple();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kNcomp;
    c.R(kdx::realv::RR) = 2.0;
    c.R(kdx::realv::D) = 0.01;
    rxn::Paragraph p;
    p.kind = kind;
    p.reactions = {reaction(1, 2, {-1, 1, 0})};
    // A dissociation is stored in the same form as a salt but must not count as one, so the flag
    // stays 0.
    p.dissociations = {rxn::Salt{{}, {1, -1, 0}}};
    c.I(367) = 1;
    c.I(364) = Column::MISC + 40;
    c.I(365) = Column::MISC + 42;
    c.I(366) = Column::MISC + 44;
    c.I(Column::MISC + 40) = 1;
    c.I(Column::MISC + 42) = 10;
    c.I(Column::MISC + 44) = rxn::store(p, kNcomp);
    c.check();
    EXPECT_EQ(c.I(39), 0);
  }
}

}  // namespace
