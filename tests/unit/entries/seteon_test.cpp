// Equation-oriented names of column variables: the block's name, the separator of the name's
// form and the body with the element numbers of a small column's input.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "src/koldrax.h"
#include "tests/support/vectors.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

// A block record with INTV from L + 40 and its outlet pointer list from L + 30.
struct SeteonRec : kdx::test::InputVectors {
  Int ptr = 0, l = 0;
  // The whole record is zeroed, not set to missing, so counts and positions a test leaves out are
  // 0. The integer vector is part of the record, 2500 words from l + 40, which bounds the
  // positions a list may use.
  SeteonRec() : InputVectors(10) {
    Int len = 40 + 2500, off = 0;
    DMS_ALLOCI(&len, &ptr, &off);
    l = off;
    for (Int k = 0; k < len; ++k) kdx::dms::plex(l + k).i = 0;
    kdx::dms::plex(l).i = l;
    kdx::dms::plex(l + 13).i = 40;
    I(1) = 10;  // stages
    I(78) = 0;
  }
  Int& I(Int j) { return kdx::dms::plex(l + 40 + j - 1).i; }
  // A list of entries at position p for INTV word w.
  void list(Int w, Int p, std::initializer_list<Int> v) {
    // Word w gets the position and the entries follow from p. Choose p clear of other lists and of
    // words that serve as counts or positions themselves.
    I(w) = p;
    Int k = 0;
    for (Int x : v) I(p + k++) = x;
  }
  // Outlet k with its stream record holding the ID in words 5 and 6.
  void outlets(std::initializer_list<const char*> ids) {
    kdx::dms::plex(l + 18).i = static_cast<Int>(ids.size());
    // Relative to l, like the vector's offset in word 14. The entries fill l + 30 to l + 39, so an
    // eleventh ID would overwrite the first word of the integer vector.
    kdx::dms::plex(l + 19).i = 30;
    Int k = 0;
    for (const char* id : ids) {
      Int len = 8, h = 0, off = 0;
      DMS_ALLOCR(&len, &h, &off);
      const std::string s = std::string(id) + "        ";
      kdx::dms::plex(off + 4) = kdx::pack4(s.substr(0, 4));
      kdx::dms::plex(off + 5) = kdx::pack4(s.substr(4, 4));
      kdx::dms::plex(l + 30 + k++).i = h;
    }
  }
};

// scale and utility start at values the tests do not expect, so a result the routine never wrote
// shows up.
struct Name {
  std::string text;
  Real scale = -1.0;
  Int utility = 0;
};

// Passes text as packed words of four characters: twelve for the sentence and variable, eight for
// each ID. Longer names are therefore given already cut, as in PSEUDO-STREA. out is not cleared
// here and is read over all 40 characters, so the routine must blank what it does not fill.
Name name_of(const SeteonRec& r, Int mode, const char* sentence, const char* variable, const char* id1 = "",
             const char* id2 = "", const char* block = "B1") {
  auto words = [](const char* s, int n) {
    // The sixteen blanks pad short texts and keep substr in range even for an empty ID.
    std::string t = std::string(s) + std::string(16, ' ');
    std::vector<Word> w;
    for (int k = 0; k < n; ++k) w.push_back(kdx::pack4(t.substr(4 * k, 4)));
    return w;
  };
  const auto sen = words(sentence, 3), var = words(variable, 3), i1 = words(id1, 2), i2 = words(id2, 2);
  Word spare[4]{};
  char out[40];
  std::string bn = std::string(block);
  bn.resize(12, ' ');
  Int len = 40, blen = 12;
  Name n;
  KDXR_KOLDRAX_SETEON(&mode, &r.ptr, sen.data(), var.data(), &spare[0], i1.data(), i2.data(), &spare[1], &spare[2],
                      &spare[3], out, bn.data(), &n.scale, &spare[0], &n.utility, &len, &blen);
  n.text = kdx::rtrim(std::string(out, 40));
  return n;
}

TEST(EquationOrientedNames, UnknownPairsAndModeZeroLeaveTheNameBlank) {
  SeteonRec r;
  EXPECT_EQ(name_of(r, 1, "PROFILE", "ENTHALPY", "3").text, "");
  // This pair has a name in mode 2, so the blank comes from mode 0 and not from an unknown
  // variable.
  EXPECT_EQ(name_of(r, 0, "PROFILE", "TEMP", "3").text, "");
}

TEST(EquationOrientedNames, PumparoundDutyByItsIdentifier) {
  SeteonRec r;
  r.I(22) = 2;
  // The IDs start at position 1500, two words each. The name takes the ordinal of the match, not
  // the ID: PA-MID is the second, hence PA_2.
  r.I(981) = 1500;
  const std::string a = "PA-TOP  ", b = "PA-MID  ";
  r.I(1500) = kdx::pack4(a.substr(0, 4)).i;
  r.I(1501) = kdx::pack4(a.substr(4, 4)).i;
  r.I(1502) = kdx::pack4(b.substr(0, 4)).i;
  r.I(1503) = kdx::pack4(b.substr(4, 4)).i;
  EXPECT_EQ(name_of(r, 1, "PUMPAROUND", "DUTY", "PA-MID").text, "B1.BLK.STGE_HDUTY_PA_2");
  EXPECT_EQ(name_of(r, 2, "PUMPAROUND", "DUTY", "PA-MID").text, "B1.SPC.STGE_HDUTY_PA_2");
  EXPECT_EQ(name_of(r, 3, "PA-RESULTS", "HRATE", "PA-TOP").text, "B1.BLK.STGE_HDUTY_PA_1");
}

TEST(EquationOrientedNames, StageDutiesOfTheCondenserReboilerAndOtherStages) {
  SeteonRec r;
  EXPECT_EQ(name_of(r, 1, "PROFILE", "DUTY", "1").text, "B1.BLK.COND_HDUTY");
  // Stage 10 is the last of the ten stages set in I(1), which makes it the reboiler; a longer
  // column would give STGE_HDUTY_10.
  EXPECT_EQ(name_of(r, 1, "PROFILE", "DUTY", "10").text, "B1.BLK.REBL_HDUTY");
  EXPECT_EQ(name_of(r, 1, "PROFILE", "DUTY", "5").text, "B1.BLK.STGE_HDUTY_5");
}

TEST(EquationOrientedNames, SeparatorsOfTheSecondForm) {
  SeteonRec r;
  EXPECT_EQ(name_of(r, 2, "PROFILE", "TEMP", "7").text, "B1.BLK.TEMP_7");
  // In mode 2 the separator depends on the variable: this specified duty takes SPC, while the
  // profile values keep BLK.
  EXPECT_EQ(name_of(r, 2, "COL-SPECS", "Q1").text, "B1.SPC.COND_HDUTY");
  EXPECT_EQ(name_of(r, 2, "PROFILE", "LRATE", "4").text, "B1.BLK.LIQ_FLOW_4");
  EXPECT_EQ(name_of(r, 1, "COMP-EFF", "EFF", "3", "WATER").text, "B1.BLK.EFF_3.WATER");
}

TEST(EquationOrientedNames, PseudoStreamsAreNamedByTheirIdentifier) {
  SeteonRec r;
  EXPECT_EQ(name_of(r, 1, "PSEUDO-STREA", "MOLE-FLOW", "PS1").text, "B1.PS1.STR.MOLES");
  // The ID becomes a part of its own before STR, and the mode changes the ending from MOLES to
  // FLOW.
  EXPECT_EQ(name_of(r, 2, "PSEUDO-STREA", "MOLE-FLOW", "PS1").text, "B1.PS1.STR.FLOW");
}

TEST(EquationOrientedNames, SectionsAreNamedByTheirStages) {
  SeteonRec r;
  r.I(1220) = 1;
  r.list(1216, 1600, {4});
  // Key 4 finds stages 3 to 8, and the name takes the first stage less one: 3 - 1 = 2, hence
  // SEC_2_8.
  r.list(1217, 1610, {3});
  r.list(1218, 1620, {8});
  EXPECT_EQ(name_of(r, 1, "PDROP-SEC", "PDROP", "4").text, "B1.BLK.PDROP_SEC_2_8");
  r.I(659) = 1;
  r.list(614, 1630, {1});
  r.list(615, 1640, {2});
  r.list(616, 1650, {9});
  EXPECT_EQ(name_of(r, 1, "TRAY-RATE", "DIAM", "1").text, "B1.BLK.T-RATE_SEC_1_DIAM");
  EXPECT_EQ(name_of(r, 1, "TRATE-PROFIL", "DP", "1").text, "B1.BLK.T-RATE_1_PRDROP");
  // The same section, stages 2 to 9, is now named by both stages, without a shift, instead of by
  // its number 1.
  r.I(78) = 2;  // rigorous rate-based mode
  EXPECT_EQ(name_of(r, 2, "TRAY-RATE", "DIAM", "1").text, "B1.BLK.DIAM-SEC_2_9");
}

TEST(EquationOrientedNames, APackingHeightIsNamedAsTheHetpWithTheSectionScale) {
  SeteonRec r;
  r.I(525) = 1;
  r.list(494, 1700, {1});
  // Stages 4 to 13 make 13 - 4 + 1 = 10 stages. The height is spread over them, so the scale to
  // the HETP is 1 / 10 = 0.1.
  r.list(495, 1710, {4});
  r.list(496, 1720, {13});
  const Name n = name_of(r, 1, "PACK-RATE", "PACK-HT", "1");
  EXPECT_EQ(n.text, "B1.BLK.P-RATE_SEC_1_HETP");
  EXPECT_DOUBLE_EQ(n.scale, 0.1);
}

TEST(EquationOrientedNames, DesignSpecificationValuesByKind) {
  SeteonRec r;
  r.I(2205) = 3;
  // List 86 picks the ending, 1 for COMP and 5 for TEMP; list 1170 holds the flag that blanks the
  // third name.
  r.list(86, 1800, {1, 5, 3});
  r.list(1170, 1810, {2, 2, 1});
  EXPECT_EQ(name_of(r, 1, "SPEC", "VALUE", "1").text, "B1.BLK.DS_1_COMP");
  EXPECT_EQ(name_of(r, 1, "SPEC", "VALUE", "2").text, "B1.BLK.DS_2_TEMP");
  EXPECT_EQ(name_of(r, 1, "SPEC", "VALUE", "3").text, "");  // flag 1
  EXPECT_EQ(name_of(r, 1, "SPEC", "VALUE", "4").text, "");  // beyond the count
}

TEST(EquationOrientedNames, ProductFlowsByPhaseAndStage) {
  SeteonRec r;
  r.outlets({"DIST", "SIDE"});
  // Entry k of both lists belongs to outlet k. SIDE is the second, so it gets stage 4 and phase
  // entry 1, the vapor; entry 0 gives the liquid.
  r.list(269, 1900, {1, 4});
  r.list(270, 1910, {0, 1});
  EXPECT_EQ(name_of(r, 1, "PRODUCTS", "MOLE-FLOW", "DIST").text, "B1.BLK.LIQ_SDFLOW_MOLE_1");
  EXPECT_EQ(name_of(r, 1, "PRODUCTS", "MASS-FLOW", "SIDE").text, "B1.BLK.VAP_SDFLOW_MASS_4");
}

TEST(EquationOrientedNames, DecantersByTheirStage) {
  SeteonRec r;
  r.I(64) = 2;
  // Stage 6 is the second entry, so the name ends in 2, the decanter's ordinal.
  r.list(50, 1950, {3, 6});
  EXPECT_EQ(name_of(r, 2, "DECANTERS", "L2-SPEC", "6").text, "B1.BLK.DEC_L2RFRC_2");
}

// The lookups of efficiency sections, rating results by number and the sections' flooding bases:
// each found key gives its list's entry, a key the block does not have no number.
TEST(EquationOrientedNames, SectionLookupsByKeyAndByResultNumber) {
  SeteonRec r;
  // The lists start at 2210 because words 1684 to 1800 serve as counts and positions in this test.
  r.I(1225) = 1, r.list(1221, 2210, {3}), r.list(1222, 2220, {7});
  r.I(525) = 2, r.list(494, 2230, {5, 8}), r.list(495, 2240, {2, 11}), r.list(496, 2250, {6, 15});
  r.I(659) = 1, r.list(614, 2260, {4}), r.list(615, 2270, {1}), r.list(616, 2280, {5});
  r.I(493) = 1, r.list(459, 2290, {1}), r.list(460, 2300, {3}), r.list(461, 2310, {r.missing()});
  r.I(1745) = 1, r.list(1684, 2320, {5}), r.list(1709, 2330, {3});
  r.I(1800) = 1, r.list(1746, 2340, {4}), r.list(1770, 2350, {2});
  struct Case {
    Int rb;
    const char *sentence, *variable, *id, *name;
  };
  // Result sentences take the ordinal: "2" is the second packed section, whose number is 8, or
  // stages 11 to 15 in mode 2. The other sentences match the key itself, so "3" finds efficiency
  // entry 7. Keys not found differ by name: a blank between the underscores, nothing after EFF_,
  // or no body at all.
  for (const Case& c : {Case{0, "STEFF-SEC", "STAGE-EFF", "3", "B1.BLK.EFF_7"},
                        Case{0, "STEFF-SEC", "STAGE-EFF", "4", "B1.BLK.EFF_"},
                        Case{0, "PRATE-RESUL1", "DIAM", "2", "B1.BLK.P-RATE_SEC_8_DIAM"},
                        Case{0, "PRATE-RESUL1", "DIAM", "3", "B1.BLK.P-RATE_SEC_ _DIAM"},
                        Case{0, "TRATE-RESUL1", "DIAM", "1", "B1.BLK.T-RATE_SEC_4_DIAM"},
                        Case{0, "PACK-SIZE", "PACK-HT", "1", "B1.BLK.P-SIZE_SEC_1_HETP"},
                        Case{2, "PRATE-RESUL1", "DIAM", "2", "B1.BLK.DIAM-SEC_11_15"},
                        Case{2, "PACK-RATE2", "BASE-FLOOD", "5", "B1.BLK.BFLOOD_3"},
                        Case{2, "TRAY-RATE2", "BASE-FLOOD", "4", "B1.BLK.FLD-APP_2"},
                        Case{2, "TRAY-RATE2", "BASE-FLOOD", "9", "B1.BLK."}}) {
    // One record serves all the rows, so the mode has to be set again for each.
    r.I(78) = c.rb;
    const Name n = name_of(r, 1, c.sentence, c.variable, c.id);
    EXPECT_EQ(n.text, c.name) << c.sentence << " / " << c.variable << " " << c.id;
    // A sizing section without its last stage is one stage high.
    if (std::string(c.variable) == "PACK-HT") {
      EXPECT_DOUBLE_EQ(n.scale, 1.0);
    }
  }
}

TEST(EquationOrientedNames, BlockNamesAndUtilities) {
  SeteonRec r;
  // The block name is cut to eight characters, and in the next case it ends at its first blank.
  EXPECT_EQ(name_of(r, 1, "PROFILE", "TEMP", "2", "", "COLUMN-ABCDE").text, "COLUMN-A.BLK.TEMP_2");
  EXPECT_EQ(name_of(r, 1, "PROFILE", "TEMP", "2", "", "COL 7").text, "COL.BLK.TEMP_2");
  const Name u = name_of(r, 1, "UTILITIES", "COND-UTL-COS");
  EXPECT_EQ(u.utility, -1);
  EXPECT_EQ(u.text, "B1.UTL.COND-UTL-COS");
}

TEST(EquationOrientedNames, TrayFloodingResultsCarryNoNumberOfAnotherName) {
  SeteonRec r;
  r.I(659) = 1;
  r.list(614, 1630, {2});
  r.list(615, 1640, {3});
  r.list(616, 1650, {7});
  // The number in the name is the section's first stage, 3, not its key 2.
  EXPECT_EQ(name_of(r, 1, "TRATE-RESULT", "FLOOD-FAC", "2").text, "B1.BLK.T-RATE_3_PAN-A_FLD-FAC");
  // A section the block does not have: the first stage is missing and writes no digits, not the
  // digits of the name made before.
  EXPECT_EQ(name_of(r, 1, "PROFILE", "TEMP", "45").text, "B1.BLK.TEMP_45");
  EXPECT_EQ(name_of(r, 1, "TRATE-RESULT", "FLOOD-FAC", "9").text, "B1.BLK.T-RATE__PAN-A_FLD-FAC");
}

}  // namespace
