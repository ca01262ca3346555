// The report block of a reactions paragraph: its reactions, then its salts and dissociations,
// each with its stoichiometry, under a count of them all.
#include <gtest/gtest.h>

#include <string>

#include "engine/dms/dms.h"
#include "engine/du/prt2rf.h"
#include "engine/rxn/rxn.h"

using namespace kdx;

namespace {

struct ParagraphReport : ::testing::Test {
  Int names = 0;
  void SetUp() override {
    dms::reset(1 << 14);
    names = DMS_IPOFF4.i(2);
    DMS_IPOFF4.i(2) = 0;  // components print by number
  }
  void TearDown() override {
    DMS_IPOFF4.i(2) = names;
    dms::reset();
  }
};

// An esterification, the salt of components 2 and 3 (solid 4) and the dissociation of component 1
// into them: three rows, numbered on, the salt's and the dissociation's in the liquid.
TEST_F(ParagraphReport, SaltsAndDissociationsFollowTheReactions) {
  rxn::Paragraph p;
  p.id = "BRINE";
  rxn::Reaction eq;
  eq.type = 1, eq.k_given = true, eq.k = {1.0, 0.0, 0.0, 0.0}, eq.coef = {-1.0, 0.0, 0.0, 0.0, 1.0};
  p.reactions = {eq};
  p.salts = {{{-5.0}, {0.0, 1.0, 1.0, -1.0, 0.0}}};
  p.dissociations = {{{-30.0}, {-1.0, 1.0, 1.0, 0.0, 0.0}}};
  const Int handle = rxn::store(p, 5);
  ASSERT_GT(handle, 0);
  Int b = 0, b2 = 0, b3 = 0;
  DMS_LOCATM(&handle, &b, &b2, &b3);
  const auto lines = du::paragraph_lines(b);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[1].find("REACTIONS ID: BRINE"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("(3 REACTIONS)"), std::string::npos) << lines[1];
  const char* kinds[3][2] = {{"EQUILIBRIUM", "LIQUID"}, {"SALT", "LIQUID"}, {"DISSOCIATION", "LIQUID"}};
  for (int r = 0; r < 3; ++r) {
    const std::string& l = lines[size_t(3 + r)];
    EXPECT_EQ(std::stoi(l.substr(0, 9)), r + 1) << l;
    EXPECT_EQ(l.substr(13, 13).find(kinds[r][0]), 0u) << l;
    EXPECT_EQ(l.substr(26, 10).find(kinds[r][1]), 0u) << l;
  }
  // The salt's row in component order: its ions (2 and 3) formed, its solid (4) consumed.
  const std::string salt = lines[4].substr(36);
  const size_t plus = salt.find(" + "), minus = salt.find(" - ");
  ASSERT_NE(plus, std::string::npos) << salt;
  ASSERT_NE(minus, std::string::npos) << salt;
  EXPECT_LT(plus, minus) << salt;
  EXPECT_EQ(salt.back(), '4') << salt;
}

}  // namespace
