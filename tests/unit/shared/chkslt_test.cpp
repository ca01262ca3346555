// Salt formation check: the solubility index against its definition, the worst case and the
// records in the message and history, and a whole column on an engine without salts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/chminf.h"
#include "engine/props/electrolyte.h"
#include "engine/rt/rt.h"
#include "core/text.h"
#include "src/shared/chkslt.h"

using kdx::Int;
using kdx::Real;
namespace dms = kdx::dms;

namespace {

struct SaltFixture : ::testing::Test {
  void SetUp() override {
    dms::reset();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 4;
    kdx::rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
    // A name table: two packed words per component.
    Int len = 8, h = 0, off = 0;
    DMS_ALLOCI(&len, &h, &off);
    const char* names[] = {"H2O", "NACL", "NA+", "CL-"};
    for (int k = 0; k < 4; ++k) {
      dms::plex(off + 2 * k) = kdx::pack4(names[k]);
      dms::plex(off + 2 * k + 1) = kdx::pack4("");
    }
    DMS_IPOFF4.i(2) = off - 1;
  }
  static std::vector<std::string> hist() {
    std::vector<std::string> out;
    for (const auto& l : kdx::rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY)))
      if (l.rfind("      STAGE: ", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(SaltFixture, SolubilityIndexIsTheIonActivityProductOverK) {
  // NaCl -> Na+ + Cl-, x = 0.01 each: activity product 1e-4 (ideal), 0.25e-4 at gamma 0.5.
  const std::vector<Real> nu{0.0, 0.0, 1.0, 1.0}, x{0.98, 0.0, 0.01, 0.01};
  const Real lnk = std::log(1e-4);
  EXPECT_NEAR(kdx::solubility_index(nu, x, {0, 0, 0, 0}, lnk, 700.0), 1.0, 1e-12);
  const Real lg = std::log(0.5);
  EXPECT_NEAR(kdx::solubility_index(nu, x, {0, 0, lg, lg}, lnk, 700.0), 0.25, 1e-12);
  // CaCl2-like 1:2 salt: x_Ca * x_Cl^2
  EXPECT_NEAR(kdx::solubility_index({0, 0, 1.0, 2.0}, {0.9, 0, 0.02, 0.04}, {0, 0, 0, 0}, 0.0, 700.0),
              0.02 * 0.04 * 0.04, 1e-15);
  // past the exponent limit
  EXPECT_EQ(kdx::solubility_index(nu, x, {0, 0, 0, 0}, std::log(1e-4) - 800.0, 700.0), 1.0e20);
  // an ion absent from the liquid drops out of the sum; none present gives no index
  EXPECT_EQ(kdx::solubility_index(nu, {1.0, 0, 0, 0}, {0, 0, 0, 0}, lnk, 700.0), 0.0);
}

TEST_F(SaltFixture, BelowTheLimitEverywhereNothingIsReported) {
  kdx::SaltRecords r(2, 1.0, 4, 40);
  for (Int s = 1; s <= 10; ++s) r.index(s, 2, 0.8);
  EXPECT_FALSE(r.finish());
  EXPECT_EQ(r.records(), 0);
  EXPECT_TRUE(dms::messages().empty());
}

TEST_F(SaltFixture, WorstStageAndSaltNamedAndEveryRecordListedInOrder) {
  kdx::SaltRecords r(2, 1.0, 4, 40);
  r.index(2, 2, 0.4);
  r.index(3, 2, 1.5);
  r.index(7, 2, 2.5);
  r.index(8, 2, 2.5);  // equal, not larger: stage 7 stays the worst
  EXPECT_TRUE(r.finish());
  ASSERT_EQ(dms::messages().size(), 1u);
  const auto& m = dms::messages()[0];
  EXPECT_EQ(m.routine, "CHKSLT");
  EXPECT_EQ(m.number, 1);
  EXPECT_EQ(m.level, 3);
  ASSERT_EQ(m.lines.size(), 3u);
  EXPECT_EQ(m.lines[0], "      SALTS MAY FORM ON SOME STAGES");
  EXPECT_NE(m.lines[1].find("\"NACL    \" HAS THE HIGHEST SOLUBILITY INDEX ("), std::string::npos);
  EXPECT_NE(m.lines[1].find("2.50000"), std::string::npos);
  EXPECT_EQ(m.lines[2].rfind("      ON STAGE \"  7\" EXCEEDING THE SATURATION LIMIT (", 0), 0u);
  auto h = hist();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].rfind("      STAGE:    3 SALT: NACL     SOLINDEX = ", 0), 0u);
  EXPECT_EQ(h[1].rfind("      STAGE:    7 SALT: NACL", 0), 0u);
  EXPECT_EQ(h[2].rfind("      STAGE:    8 SALT: NACL", 0), 0u);
}

TEST_F(SaltFixture, TraceLinesByMessageLevel) {
  // level, indices given, trace lines expected
  struct Case { Int level; Int lines; };
  for (const Case& c : {Case{5, 0}, Case{6, 1}, Case{7, 3}}) {
    SetUp();
    kdx::SaltRecords r(2, 1.0, c.level, 40);
    r.index(1, 2, 0.2);
    r.index(2, 2, 0.5);
    r.index(3, 2, 1.2);
    Int n = 0;
    for (const auto& l : kdx::rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY)))
      if (l.rfind("      CHK_SOLINDEX: STAGE=", 0) == 0) ++n;
    EXPECT_EQ(n, c.lines) << c.level;
  }
}

TEST_F(SaltFixture, FlashMethodRecordsOnlyPrecipitatedAmounts) {
  kdx::SaltRecords r(3, 1.0, 4, 40);
  r.amount(1, 2, 0.0);
  EXPECT_EQ(r.records(), 0);
  EXPECT_FALSE(r.finish());
  kdx::SaltRecords r2(3, 1.0, 4, 40);
  r2.amount(4, 2, 0.03);
  r2.amount(5, 2, 0.01);
  EXPECT_TRUE(r2.finish());
  const auto& m = dms::messages().back();
  EXPECT_NE(m.lines[1].find("HAS THE LARGEST EXTENT ("), std::string::npos);
  EXPECT_NE(m.lines[1].find(" MOL/MOL LIQ)"), std::string::npos);
  EXPECT_EQ(m.lines[2], "      ON STAGE \"  4\".");
  auto h = hist();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_NE(h[0].find(" EXTENT (MOL/MOL LIQ) = "), std::string::npos);
}

TEST_F(SaltFixture, RecordsBeyondTheListsAreDropped) {
  kdx::SaltRecords r(2, 1.0, 4, 2);
  for (Int s = 1; s <= 5; ++s) r.index(s, 2, 2.0 + s);
  EXPECT_EQ(r.records(), 2);
  EXPECT_TRUE(r.finish());
  EXPECT_EQ(dms::messages().back().lines[2].rfind("      ON STAGE \"  5\"", 0), 0u);  // worst still seen
}

TEST_F(SaltFixture, ColumnWithoutSaltsInItsChemistryQualifiesNowhere) {
  const Int nstg = 5, nc = 2;
  std::vector<Real> t(nstg, 350.0), p(nstg, 101325.0), x(nstg * nc, 0.5), x2 = x;
  std::vector<Int> idx{1, 2};
  std::vector<Int> propsec(6 * nstg, 0);
  for (Int v = 4; v <= 5; ++v) propsec[6 * (v - 1) + 2] = 3;  // chemistry on stages 4 and 5
  for (Int mode : {2, 3}) {
    Int result = 9, level = 4, plev = 0, a = 0, b = 0;
    Real lim = 1.0;
    kdx::CHKSLT(nstg, t.data(), p.data(), x.data(), x2.data(), idx.data(), nc, propsec.data(), level, plev, lim, mode,
                a, b, result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dms::messages().empty());
  }
}

// Gypsum on the true-species path: water, the solid, Ca++ and SO4-- as components, its
// solubility product log10 Ksp = -4.58 at 25 C (Lide, CRC Handbook) on the molality scale. With
// ideal activities the liquid saturates at m = 10^-2.29 mol/kg: twice that is an index of about 4
// and is reported, half of it about 1/4 and is not.
TEST_F(SaltFixture, GypsumSaturatesAtItsSolubilityProduct) {
  kdx::flash::forget_chemistries();
  kdx::props::Chemistry c;
  c.salts = {{"GYPSUM", {{"CA++", 1}, {"SO4--", 1}, {"WATER", 2}}, {-4.58 * std::log(10.0), 0, 0, 0}, "GYPSUM"}};
  std::string why;
  ASSERT_EQ(kdx::flash::describe_chemistry(7, c, {"WATER", "GYPSUM", "CA++", "SO4--"}, why).nsalt, 1) << why;
  const Real msat = std::pow(10.0, -2.29), mw = 1000.0 / 18.01528;
  const Int nstg = 2, nc = 3;
  std::vector<Int> idx{1, 3, 4};
  std::vector<Real> t(nstg, 298.15), p(nstg, 101325.0), x, x2;
  for (Real m : {2.0 * msat, 0.5 * msat}) {
    const Real tot = mw + 2.0 * m;
    for (Real v : {mw / tot, m / tot, m / tot}) x.push_back(v);
  }
  x2 = x;
  std::vector<Int> propsec(6 * nstg, 0);
  for (Int v = 1; v <= nstg; ++v) propsec[6 * (v - 1) + 2] = 7;
  Int result = 0, level = 4, plev = 0, a = 0, b = 0, mode = 2;
  Real lim = 1.0;
  kdx::CHKSLT(nstg, t.data(), p.data(), x.data(), x2.data(), idx.data(), nc, propsec.data(), level, plev, lim, mode,
              a, b, result);
  kdx::flash::forget_chemistries();
  EXPECT_EQ(result, 1);
  auto h = hist();
  ASSERT_EQ(h.size(), 1u);  // stage 1 only
  EXPECT_EQ(h[0].rfind("      STAGE:    1 SALT: NACL", 0), 0u);  // component 2's name in this table
  const Real index = std::stod(h[0].substr(h[0].find('=') + 1));
  const Real xw = mw / (mw + 4.0 * msat);
  EXPECT_NEAR(index, 4.0 * std::pow(xw, 4), 1e-3);
}

}  // namespace
