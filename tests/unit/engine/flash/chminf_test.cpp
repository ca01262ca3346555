// The chemistry queries: a chemistry whose ions are components is described over the simulation
// components (reactions, salts, their constants); one whose ions are not is the property
// method's own and shows the column nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/chminf.h"
#include "engine/flash/entries.h"
#include "engine/ppstub/records.h"
#include "engine/props/electrolyte.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

// Water, ammonia and hydrogen sulphide dissociations (Edwards et al. 1978, the sour-water
// example's constants) and gypsum's solubility product, CaSO4.2H2O = Ca++ + SO4-- + 2 H2O with
// log10 Ksp = -4.58 at 25 C (Lide, CRC Handbook), taken as a constant.
props::Chemistry chminfSour() {
  props::Chemistry c;
  c.name = "SOUR";
  c.reactions = {
      {"WATER", {{"WATER", -1}, {"H+", 1}, {"OH-", 1}}, {140.932, -13445.9, -22.4773, 0.0}, "", 2, {}},
      {"NH3", {{"AMMONIA", -1}, {"WATER", -1}, {"NH4+", 1}, {"OH-", 1}}, {2.76, -3335.7, 1.4971, -0.0370566}, "", 2, {}},
      {"H2S", {{"HYDROGEN SULFIDE", -1}, {"H+", 1}, {"HS-", 1}}, {218.599, -12995.4, -33.5471, 0.0}, "", 2, {}},
  };
  c.salts = {{"GYPSUM", {{"CA++", 1}, {"SO4--", 1}, {"WATER", 2}}, {-4.58 * std::log(10.0), 0, 0, 0}, "GYPSUM", 2, {}}};
  return c;
}

const std::vector<std::string> kChminfTrue = {"WATER", "AMMONIA", "HYDROGEN SULFIDE", "H+", "OH-",
                                              "NH4+",  "HS-",     "CA++",             "SO4--", "GYPSUM"};

struct ChemistryQueries : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 16);
    test::reset_records();
    flash::forget_chemistries();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = static_cast<Int>(kChminfTrue.size());
  }
  void TearDown() override { flash::forget_chemistries(); }
  struct Counts {
    Int types = 0, phases = 0, nreac = 0, saltcomp = 0, saltcoef = 0, nsalt = 0;
  };
  static Counts query(Int id) {
    Counts c;
    FLSH_CHMINF(&id, &c.types, &c.phases, &c.nreac, &c.saltcomp, &c.saltcoef, &c.nsalt);
    return c;
  }
};

// Every reaction and salt row conserves charge; reactions are liquid equilibria over the
// components in component order, with their four ln K coefficients; the salt's solid is its own
// component and its row holds only what it dissolves into.
TEST_F(ChemistryQueries, TrueSpeciesChemistryIsDescribedOverTheComponents) {
  std::string why;
  const auto& d = flash::describe_chemistry(4, chminfSour(), kChminfTrue, why);
  EXPECT_EQ(why, "");
  EXPECT_EQ(d.nreac, 3);
  const Counts c = query(4);
  const Int nc = static_cast<Int>(kChminfTrue.size());
  ASSERT_EQ(c.nreac, 3);
  ASSERT_EQ(c.nsalt, 1);
  Int stoic = 0, lnk = 0, listed = 0, sdata = 0, basis = -1;
  Real value = -1;
  const Int four = 4;
  FLSH_CHMINF_KSTOIC(&four, &stoic);
  FLSH_CHMINF_STOIC_DATA(&four, &lnk);
  FLSH_CHMINF_KSALT(&four, &listed);
  FLSH_CHMINF_SALT_DATA(&four, &sdata);
  FLSH_CHMINF_PARAM(&four, &basis, &value);
  EXPECT_EQ(basis, flash::kChemistryBasis);
  EXPECT_EQ(value, 0.0);
  const std::vector<int> charge = {0, 0, 0, 1, -1, 1, -1, 2, -2, 0};
  for (Int r = 0; r < 3; ++r) {
    EXPECT_EQ(dms::plex(c.types + r).i, 1);
    EXPECT_EQ(dms::plex(c.phases + r).i, 2);
    Real q = 0.0;
    for (Int i = 0; i < nc; ++i) q += dms::plex(stoic + r * nc + i).r * charge[size_t(i)];
    EXPECT_EQ(q, 0.0) << r;
  }
  // Ammonia: NH3 + H2O = NH4+ + OH-.
  const Real nh3[10] = {-1, -1, 0, 0, 1, 1, 0, 0, 0, 0};
  for (Int i = 0; i < nc; ++i) EXPECT_EQ(dms::plex(stoic + nc + i).r, nh3[i]) << i;
  // Its constant as given, on molal activities (the chemistry's basis): the constants' routine
  // moves it onto the rows' x gamma.
  EXPECT_EQ(dms::plex(lnk + 4).r, 2.76);
  EXPECT_EQ(dms::plex(lnk + 5).r, -3335.7);
  // Gypsum: component 10, dissolving into Ca++, SO4-- and two waters.
  EXPECT_EQ(dms::plex(c.saltcomp).i, 10);
  const Real gyp[10] = {2, 0, 0, 0, 0, 0, 0, 1, 1, 0};
  for (Int i = 0; i < nc; ++i) EXPECT_EQ(dms::plex(c.saltcoef + i).r, gyp[i]) << i;
  EXPECT_EQ(dms::plex(listed).i, 1);
  EXPECT_EQ(dms::plex(listed + 1).i, 10);
  // The salt's option leads the constants' service to its own law.
  Real t = 310.0, lnK = 0.0, data = 0.0, pref = 101325.0, scratch[8]{}, zeros[1]{};
  Int one = 1, zero = 0, option = dms::plex(sdata + 1).i, level = 0, mode = 2;
  std::vector<Real> nu(gyp, gyp + 10);
  PPSTUB_KRXN2(&t, &one, &zero, &one, nu.data(), &data, &option, &nc, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, &level, &one, nullptr, &lnK, &pref, scratch, zeros, &mode);
  // On the mole-fraction scale of the check: two solutes at 55.508 mol/kg of water.
  EXPECT_NEAR(lnK, -4.58 * std::log(10.0) - 2.0 * std::log(1000.0 / 18.01528), 1e-12);
  // Kw at 25 C from the water row: pKw 14.00 (Harris, Quantitative Chemical Analysis).
  const Real T = 298.15, a = dms::plex(lnk).r, b = dms::plex(lnk + 1).r, cc = dms::plex(lnk + 2).r;
  EXPECT_NEAR(-(a + b / T + cc * std::log(T)) / std::log(10.0), 14.0, 0.02);
}

// A store made afresh (a new run) gets the lists again, at their new positions.
TEST_F(ChemistryQueries, ListsAreLaidOutAgainInAFreshStore) {
  std::string why;
  flash::describe_chemistry(2, chminfSour(), kChminfTrue, why);
  const Counts first = query(2);
  EXPECT_EQ(query(2).saltcoef, first.saltcoef);  // the same block while the store lives
  dms::reset(1 << 16);
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = static_cast<Int>(kChminfTrue.size());
  Int len = 50, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);  // something else where the block stood
  const Counts again = query(2);
  ASSERT_EQ(again.nsalt, 1);
  EXPECT_EQ(dms::plex(again.saltcomp).i, 10);
  EXPECT_EQ(dms::plex(again.saltcoef + 7).r, 1.0);
}

// Ions that are not components: the property method speciates; the column sees no chemistry.
// Unknown identifiers and chemistry 0 answer zero as well.
TEST_F(ChemistryQueries, ApparentChemistryShowsTheColumnNothing) {
  std::string why;
  const auto& d = flash::describe_chemistry(3, chminfSour(), {"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, why);
  EXPECT_NE(why.find("is not a component"), std::string::npos);
  EXPECT_EQ(d.nreac + d.nsalt, 0);
  for (Int id : {3, 0, 9}) {
    const Counts c = query(id);
    EXPECT_EQ(c.types + c.phases + c.nreac + c.saltcomp + c.saltcoef + c.nsalt, 0) << id;
    Int basis = 7;
    Real value = 7;
    FLSH_CHMINF_PARAM(&id, &basis, &value);
    EXPECT_EQ(basis, 0);
  }
  // A salt whose solid is no component makes the chemistry the property method's too.
  std::vector<std::string> no_solid(kChminfTrue.begin(), kChminfTrue.end() - 1);
  EXPECT_EQ(flash::describe_chemistry(5, chminfSour(), no_solid, why).nsalt, 0);
  EXPECT_NE(why.find("GYPSUM"), std::string::npos);
}

}  // namespace
