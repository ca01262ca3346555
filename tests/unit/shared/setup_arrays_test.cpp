/*
 * Calls the column set-up routines directly on columns of 3 to 12 stages, with numbers small
 * enough to work out by hand. The fixture resets the data store, the messages and the records
 * before each test, because the routines share the missing value, the limits and the mode flag
 * through them. Stage and component numbers passed in count from 1 while the arrays checked count
 * from 0, so stage j is element j-1. Several arrays start with odd values or have spare elements
 * at the end, which shows what a routine wrote and what it left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/shared/setup_arrays.h"
#include "src/records/records.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

struct Setup : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    test::reset_records();
  }
};

TEST_F(Setup, EfficiencyTableDefaultsAndSections) {
  const Int nstg = 4, n = 2;
  const Int idx[] = {1, 3};
  // The starting 0.5 here and the 7 in given differ from the expected results, so the first checks
  // pass only if INIAR1 writes both.
  std::vector<Real> eff(n * nstg, 0.5);
  std::vector<Int> sect(nstg, 9);
  Int given = 7;
  INIAR1(nstg, n, 3, idx, 0, nullptr, nullptr, 0, nullptr, nullptr, sect.data(), eff.data(), given, nullptr, nullptr);
  EXPECT_EQ(given, 0);
  for (Real e : eff) EXPECT_EQ(e, 1.0);
  // A section reaching past the bottom fills the bottom stage and nothing beyond.
  const Int sf[] = {3}, sl[] = {9};
  const Real sv[] = {0.7};
  std::vector<Real> eff2(n * nstg + 2, -1.0);
  INIAR1(nstg, n, 3, idx, 0, nullptr, nullptr, 1, sf, sv, sect.data(), eff2.data(), given, sl, nullptr);
  EXPECT_EQ(given, -1);
  EXPECT_EQ(sect[0], 0);
  EXPECT_EQ(sect[3], 1);
  // Values lie stage by stage, n to a stage: 2 * 3 + 1 is the second listed component on stage 4,
  // the one stage of section 3 to 9 that exists.
  EXPECT_EQ(eff2[2 * 3 + 1], 0.7);
  // Once a section is given, stages outside it keep what the caller had; the default of 1.0 is not
  // filled in.
  EXPECT_EQ(eff2[0], -1.0);
  EXPECT_EQ(eff2[n * nstg], -1.0);  // untouched guard words
}

TEST_F(Setup, ComponentEfficiencyMissingValueIsOne) {
  const Int nstg = 3, n = 2, l = 3;
  const Int idx[] = {1, 3};
  // These ranges and the values in cv go by component number in the full list of three, not by
  // position in idx. The second listed component is number 3, so it takes stages 2 to 3 and the
  // missing value.
  const Int cf[] = {1, 0, 2}, cl[] = {2, 0, 3};
  const Real cv[] = {0.6, 0.0, DMS_RGLOB.r(kdx::dmsw::RMISS)};
  std::vector<Real> eff(n * nstg, 0.0);
  std::vector<Int> sect(nstg);
  Int given = 0;
  INIAR1(nstg, n, l, idx, 1, cf, cv, 0, nullptr, nullptr, sect.data(), eff.data(), given, nullptr, cl);
  EXPECT_EQ(eff[0], 0.6);        // component 1 on stage 1
  EXPECT_EQ(eff[2 * 2 + 0], 0.0);  // component 1 not given on stage 3
  EXPECT_EQ(eff[2 * 2 + 1], 1.0);  // component 3, missing value, stage 3
}

TEST_F(Setup, PressureProfileFromSectionDrops) {
  const Int nstg = 7;
  std::vector<Real> p(nstg, 0.0), work(nstg, 3.0);
  p[0] = 1.0e5;
  const Int f[] = {2}, l[] = {5};
  const Real dp[] = {4000.0};
  INIAR2(1, f, l, nstg, p.data(), dp, work.data(), 3);
  // With a last argument of 3 the 4000 is the drop of the whole section, shared by its four
  // stages: 1000 each, from 1.01e5 on stage 2 to 1.04e5 on stage 5. The stages below repeat the
  // last value.
  for (Int j = 2; j <= 5; ++j) EXPECT_DOUBLE_EQ(p[j - 1], 1.0e5 + 1000.0 * (j - 1));
  EXPECT_DOUBLE_EQ(p[5], p[4]);
  EXPECT_DOUBLE_EQ(p[6], p[4]);
  for (Real w : work) EXPECT_EQ(w, 0.0);
  // A section given beyond the column changes only the column's stages.
  const Int f2[] = {6}, l2[] = {40};
  const Real dp2[] = {10.0};
  INIAR2(1, f2, l2, nstg, p.data(), dp2, work.data(), 1);
  // With a last argument of 1 the 10 is a drop per stage, so stages 6 and 7 add 20. The sum starts
  // from stage 1's 1.0e5, not from the 1.04e5 the first call left on stage 5: the profile is
  // rebuilt from the top.
  EXPECT_DOUBLE_EQ(p[6], 1.0e5 + 20.0);
}

TEST_F(Setup, HeatLossProfiles) {
  const Int nstg = 10;
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  std::vector<Real> q(nstg, 1.0), loss(nstg), qa(nstg), qb(nstg);
  INIAR3(0, nullptr, nullptr, nstg, q.data(), loss.data(), qa.data(), qb.data(), nullptr, nullptr, 100.0, miss, miss);
  for (Int j = 0; j < nstg; ++j) {
    // A total loss of 100 over 10 stages is 10 each, stored as negative heat and added to the
    // duty: 1 - 10 = -9.
    EXPECT_DOUBLE_EQ(qa[j], -10.0);
    EXPECT_EQ(qb[j], 0.0);
    EXPECT_DOUBLE_EQ(q[j], -9.0);
  }
  INIAR3(0, nullptr, nullptr, nstg, q.data(), loss.data(), qa.data(), qb.data(), nullptr, nullptr, 100.0, 50.0, miss);
  // When the second total is given as well, qa follows it instead of the first: 50 / 10 = 5.
  EXPECT_DOUBLE_EQ(qa[0], -5.0);
  // Equation-oriented mode: the losses are kept, the stage duties left alone.
  UU_STEXTR.i(kdx::stextr::EO) = -1;
  std::vector<Real> q2(nstg, 1.0);
  const Int f[] = {3}, l[] = {4};
  const Real ha[] = {8.0}, hb[] = {miss};
  INIAR3(1, f, l, nstg, q2.data(), loss.data(), qa.data(), qb.data(), ha, hb, miss, miss, miss);
  // The section's 8 is split over stages 3 and 4, and the missing hb adds nothing.
  EXPECT_DOUBLE_EQ(loss[2], -4.0);
  EXPECT_EQ(loss[0], 0.0);
  EXPECT_EQ(q2[2], 1.0);
}

TEST_F(Setup, PressureSegmentsWithoutSectionsAreOne) {
  const Int nstg = 5;
  std::vector<Real> p{1.0, 2.0, 3.0, 4.0, 6.0};
  Int nseg = 0, nhyd = 9, used = 0;
  std::vector<Int> bnd(nstg), segof(nstg, 7);
  std::vector<Real> dpseg(nstg), pbnd(nstg + 1);
  HydGroup g[4] = {{0, nullptr, nullptr, nullptr}, {0, nullptr, nullptr, nullptr}, {0, nullptr, nullptr, nullptr},
                   {0, nullptr, nullptr, nullptr}};
  INIAR4(nstg, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, p.data(), nseg, bnd.data(), dpseg.data(),
         pbnd.data(), g, nhyd, segof.data(), used);
  EXPECT_EQ(nseg, 1);
  EXPECT_EQ(bnd[0], 5);
  // The single segment runs to stage 5 and its drop is bottom less top pressure, 6 - 1 = 5.
  EXPECT_DOUBLE_EQ(dpseg[0], 5.0);
  EXPECT_EQ(nhyd, 0);
  EXPECT_EQ(pbnd[1], 6.0);
  EXPECT_EQ(segof[0], 0);
}

TEST_F(Setup, HydraulicFlagsCappedAtTheColumn) {
  const Int nstg = 6;
  // The second section covers the whole column with flag 0 and comes after the first, yet stages 2
  // to 5 must still read 1: a zero flag does not clear one already set.
  const Int flags[] = {1, 0}, first[] = {2, 1}, last[] = {30, 6};
  HydGroup g[4] = {{2, flags, first, last}, {0, nullptr, nullptr, nullptr}, {0, nullptr, nullptr, nullptr},
                   {0, nullptr, nullptr, nullptr}};
  std::vector<Int> iv(40, 0);
  iv[35] = 5;
  std::vector<Int> hflag(nstg + 2, -3);
  INIAR5(nstg, -1, g, iv.data(), hflag.data());
  EXPECT_EQ(hflag[0], 0);
  EXPECT_EQ(hflag[1], 1);
  EXPECT_EQ(hflag[4], 1);
  EXPECT_EQ(hflag[5], 5);    // word 36 on the last stage
  EXPECT_EQ(hflag[6], -3);   // nothing written past the column
  // With 0 as the second argument the sections are ignored, but the last stage still takes its
  // value from word 36.
  INIAR5(nstg, 0, g, iv.data(), hflag.data());
  EXPECT_EQ(hflag[1], 0);
  EXPECT_EQ(hflag[5], 5);
}

TEST_F(Setup, EnteringComposition) {
  const Int n = 2, nstg = 3;
  const Real x[] = {0.1, 0.9, 0.4, 0.6, 0.7, 0.3};
  const Real flow[] = {1.0, 2.0, 4.0};
  const Int fstg[] = {2};
  const Real fflow[] = {2.0}, ffrac[] = {0.5}, fcomp[] = {1.0, 0.0};
  Real xin[2];
  // The feed brings 2 x 0.5 = 1 mole of pure component 1, so the mix is (2.8 + 1) / 5 = 0.76.
  WOLVAR(-1, 2, n, nstg, 1, fstg, fflow, fcomp, ffrac, x, flow, xin);
  // Liquid from stage 3 (4 x (0.7, 0.3)) and one mole of the feed.
  EXPECT_DOUBLE_EQ(xin[0], (4 * 0.7 + 1.0) / 5.0);
  // Stage 3 is the last and has no feed here, so nothing enters and its own composition comes
  // back.
  WOLVAR(-1, 3, n, nstg, 0, fstg, fflow, fcomp, ffrac, x, flow, xin);
  EXPECT_DOUBLE_EQ(xin[0], 0.7);
  WOLVAR(0, 1, n, nstg, 1, fstg, fflow, fcomp, ffrac, x, flow, xin);
  EXPECT_DOUBLE_EQ(xin[1], 0.9);
}

TEST_F(Setup, PressureCheckListsAndCorrects) {
  DMS_RGLOB.r(kdx::dmsw::PUPPER) = 1e9;
  DMS_RGLOB.r(kdx::dmsw::PLOWER) = 1.0;
  std::vector<Real> p(12, 1e5);
  Int status = 0;
  CHECKP(12, p.data(), 4, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(dms::messages().empty());
  p[3] = -2e5;
  CHECKP(12, p.data(), 4, status);
  EXPECT_EQ(status, -2);
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].lines.size(), 2u);
  EXPECT_EQ(dms::messages()[0].lines[1], "         STAGE =   4 PRES =-0.200000E+06 PA");
  // The bad value is replaced in the caller's array by its absolute value, so a run can go on from
  // it.
  EXPECT_EQ(p[3], 2e5);
  dms::clear_messages();
  for (int j = 0; j < 11; ++j) p[j] = -1.0 * (j + 2);
  p[11] = 1.0;  // a bound itself is invalid
  CHECKP(12, p.data(), 4, status);
  // All twelve stages are bad, but the message stops at ten lines: a heading, eight stages and the
  // dots. Correction does not stop there, as the loop over p checks.
  ASSERT_EQ(dms::messages()[0].lines.size(), 10u);
  EXPECT_EQ(dms::messages()[0].lines[9], "          ...");
  for (Real v : p) EXPECT_GT(v, 0.0);
}

TEST_F(Setup, TemperatureFloorOnlyRises) {
  Int len = 3, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  // The stored offset is one less than the first word, so that a component number counted from 1
  // can be added to it directly.
  DMS_IPOFF1.i(427) = off - 1;
  dms::plex(off).r = 200.0;
  dms::plex(off + 1).r = 400.0;
  dms::plex(off + 2).r = DMS_RGLOB.r(kdx::dmsw::RMISS);
  DMS_RGLOB.r(kdx::dmsw::TLOWER) = 10.0;
  const Int idx[] = {1, 2, 3};
  const Real x1[] = {0.5, 0.5, 5.0};
  CPPAVG(3, idx, x1);
  // The floor is half the mean of the known values: 0.5 x (0.5 x 200 + 0.5 x 400) = 150. Component
  // 3 has a missing value and is left out despite its 5.0.
  EXPECT_DOUBLE_EQ(DMS_RGLOB.r(kdx::dmsw::TLOWER), 150.0);
  const Real x2[] = {1.0, 0.0, 0.0};
  CPPAVG(3, idx, x2);
  // Component 1 alone would give 0.5 x 200 = 100, below the 150 already reached, so the floor
  // stays.
  EXPECT_DOUBLE_EQ(DMS_RGLOB.r(kdx::dmsw::TLOWER), 150.0);
}

}  // namespace
