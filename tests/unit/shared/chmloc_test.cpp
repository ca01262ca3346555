// Chemistry location: salt dissociation by hand and the location word moved out and back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/chemrec/chemrec.h"
#include "engine/dms/dms.h"
#include "src/shared/chmloc.h"

using kdx::Int;
using kdx::Real;
namespace dms = kdx::dms;

namespace {

struct ChemFixture : ::testing::Test {
  void SetUp() override {
    // Both stores start afresh for each test, so a location word written by one test is not there
    // for the next.
    dms::reset();
    kdx::chemrec::reset();
    // Four components, so the fifth element of each vector below is the total of the first four.
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 4;
  }
  // Word k of the chemistry's record.
  Int& word(Int id, Int k) {
    // k counts from 1 and pos from 0. The result is a reference, so a test can plant a word as
    // well as read it.
    Int base = 0, pos[5]{};
    PPSTUB_CHMINF_INTLOC(&id, &base, pos);
    return dms::plex(base + pos[k - 1]).i;
  }
  std::vector<Real> vec{0.2, 0.1, 0.3, 0.4, 1.0};
  std::vector<Int> opt{0, 0, 5, 1, 0, 0};  // chemistry 5, true species
};

TEST_F(ChemFixture, SaltDissociatesIntoItsIons) {
  // water, salt, cation, anion; the salt gives one cation and two anions
  std::vector<Real> v{0.5, 0.2, 0.1, 0.2, 1.0};
  std::vector<Int> comps{2};
  std::vector<Real> coefs{0.0, 0.0, 1.0, 2.0};
  kdx::chmloc_dissociate(kdx::RVec(v.data(), 5), 1, kdx::IVec(comps.data(), 1), kdx::RVec(coefs.data(), 4), 4);
  // The 0.2 of salt is used up: the cation becomes 0.1 + 1 x 0.2, the anion 0.2 + 2 x 0.2.
  EXPECT_DOUBLE_EQ(v[1], 0.0);
  EXPECT_DOUBLE_EQ(v[2], 0.3);
  EXPECT_DOUBLE_EQ(v[3], 0.6);
  EXPECT_DOUBLE_EQ(v[0], 0.5);
  EXPECT_DOUBLE_EQ(v[4], 1.4);  // -0.2 + 0.6
  // the moles of ions the salt carries are all there
  EXPECT_DOUBLE_EQ(v[0] + v[1] + v[2] + v[3], v[4]);
}

TEST_F(ChemFixture, AbsentSaltAndSaltOutsideTheComponentsMoveNothing) {
  std::vector<Real> v{0.5, 0.0, 0.1, 0.2, 0.8};
  std::vector<Int> comps{2, 9};
  // One row of four coefficients per salt. Component 9 lies beyond the four components, so its row
  // of ones must not be applied.
  std::vector<Real> coefs{0.0, 0.0, 1.0, 2.0, 1.0, 1.0, 1.0, 1.0};
  kdx::chmloc_dissociate(kdx::RVec(v.data(), 5), 2, kdx::IVec(comps.data(), 2), kdx::RVec(coefs.data(), 8), 4);
  EXPECT_EQ(v, (std::vector<Real>{0.5, 0.0, 0.1, 0.2, 0.8}));
}

TEST_F(ChemFixture, ApparentApproachOrNoChemistryLeavesEverything) {
  // In turn: the true-species word off, chemistry number 0, chemistry number missing.
  for (auto o : {std::vector<Int>{0, 0, 5, 0, 0, 0}, std::vector<Int>{0, 0, 0, 1, 0, 0},
                 std::vector<Int>{0, 0, DMS_GLOBAL.i(kdx::dmsw::IMISS), 1, 0, 0}}) {
    auto v = vec;
    Int p = 3;
    kdx::CHMLOC(v.data(), o.data(), 1, p);
    EXPECT_EQ(p, 3);
    EXPECT_EQ(v, vec);
    // Mode 0 clears the location even where mode 1 leaves it at 3.
    kdx::CHMLOC(v.data(), o.data(), 0, p);
    EXPECT_EQ(p, 0);
  }
}

TEST_F(ChemFixture, LocationWordsGoBackWhereTheyCameFrom) {
  Int p = 7;
  kdx::CHMLOC(vec.data(), opt.data(), 2, p);
  EXPECT_EQ(word(5, 3), 7);
  // The sign picks the word: a positive location goes to word 3, a negative one to word 5 without
  // its sign.
  p = -4;
  kdx::CHMLOC(vec.data(), opt.data(), 2, p);
  EXPECT_EQ(word(5, 5), 4);
  EXPECT_EQ(word(5, 3), 7);
  // Zero stands for no location, so both words keep their values.
  p = 0;
  kdx::CHMLOC(vec.data(), opt.data(), 2, p);
  EXPECT_EQ(word(5, 3), 7);
  EXPECT_EQ(word(5, 5), 4);
}

TEST_F(ChemFixture, ChemistryWithoutSaltsGivesNoLocationWord) {
  // The planted 7 would show a take-out, and p starts at 9 so that the 0 must come from the call.
  word(5, 3) = 7;
  Int p = 9;
  auto v = vec;
  kdx::CHMLOC(v.data(), opt.data(), 1, p);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(word(5, 3), 7);  // nothing taken out
  EXPECT_EQ(v, vec);
}

}  // namespace
