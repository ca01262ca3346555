#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "src/shared/vectors.h"
#include "src/shared/work_areas.h"
#include "src/shared/acid_gas.h"
#include "src/records/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

TEST(Remap, ExpandAndCompressAList) {
  const Int idx[] = {1, 3};
  Int iwork[3];
  Int iv[3] = {11, 33, -5};
  VMAPIV(2, 3, idx, iwork, iv, 1);
  EXPECT_EQ(iv[0], 11);
  EXPECT_EQ(iv[1], 0);
  EXPECT_EQ(iv[2], 33);
  iv[1] = 22;
  VMAPIV(2, 3, idx, iwork, iv, 2);  // only mode 1 expands
  EXPECT_EQ(iv[0], 11);
  EXPECT_EQ(iv[1], 33);
}

TEST(Remap, StageMatrixExpandsEveryColumnInPlace) {
  // Two stages of a two-component list {2, 3} in a four-component simulation.
  const Int idx[] = {2, 3};
  Int iwork[4];
  std::vector<Real> rv = {1, 2, 3, 4, 0, 0, 0, 0};
  MAPRVC(2, 2, 4, idx, iwork, rv.data(), 2);  // any non-zero mode expands
  EXPECT_EQ(rv, (std::vector<Real>{0, 1, 2, 0, 0, 3, 4, 0}));
  MAPRVC(2, 2, 4, idx, iwork, rv.data(), 0);
  EXPECT_EQ(std::vector<Real>(rv.begin(), rv.begin() + 4), (std::vector<Real>{1, 2, 3, 4}));
}

TEST(Remap, FullListIsLeftAlone) {
  const Int idx[] = {2, 1};
  Int iwork[2];
  Real rv[2] = {5, 6};
  MAPRVC(1, 2, 2, idx, iwork, rv, 1);
  EXPECT_EQ(rv[0], 5);
  EXPECT_EQ(rv[1], 6);
}

TEST(Vectors, PackSelectsOnlyFlagOne) {
  Word full[4], packed[4];
  for (int i = 0; i < 4; ++i) full[i].r = 10.0 + i;
  const Int flags[] = {1, -1, 0, 1};
  VPACK(4, nullptr, full, packed, flags, 1);
  EXPECT_EQ(packed[0].r, 10.0);
  EXPECT_EQ(packed[1].r, 13.0);
  packed[0].r = 1.0;
  packed[1].r = 2.0;
  VPACK(4, nullptr, full, packed, flags, 0);
  EXPECT_EQ(full[0].r, 1.0);
  EXPECT_EQ(full[1].r, 11.0);
  EXPECT_EQ(full[3].r, 2.0);
}

TEST(Vectors, CompactKeepsStrictlyPositive) {
  const Int ids[] = {7, 8, 9, 10, 11};
  const Real x[] = {0.5, 0.0, -1.0, 2.0, std::numeric_limits<Real>::quiet_NaN()};
  const Real y[] = {1, 2, 3, 4, 5};
  Int nout = -1, idout[5];
  Real xout[5], yout[5];
  CMPCT1(5, ids, x, nout, idout, xout);
  ASSERT_EQ(nout, 2);
  EXPECT_EQ(idout[1], 10);
  EXPECT_EQ(xout[1], 2.0);
  CMPCT2(5, ids, x, y, nout, idout, xout, yout);
  ASSERT_EQ(nout, 2);
  EXPECT_EQ(yout[0], 1.0);
  EXPECT_EQ(yout[1], 4.0);
  CMPCT1(0, ids, x, nout, idout, xout);
  EXPECT_EQ(nout, 0);
  Word a[2], b[2];
  a[0].i = 1; a[1].r = 2.5; b[0].i = 3; b[1].r = -1;
  VSWAP(2, a, b);
  EXPECT_EQ(a[0].i, 3);
  EXPECT_EQ(b[1].r, 2.5);
}

TEST(Smooth, BranchesJoinAndLimit) {
  dms::reset(1 << 10);
  const Real a = 0.2;
  Real f, d;
  SMAXDF(0.0, a, f, d);
  EXPECT_DOUBLE_EQ(f, a / 2);
  EXPECT_DOUBLE_EQ(d, 0.5);
  SMAXDF(-2 * a, a, f, d);
  EXPECT_NEAR(f, 0.16 * a, 1e-15);
  EXPECT_NEAR(d, 0.0, 1e-15);
  SMAXDF(-10.0, a, f, d);
  EXPECT_DOUBLE_EQ(f, 0.16 * a);
  EXPECT_EQ(d, 0.0);
  // Far above zero it is x itself; the slope checks against a central difference everywhere.
  SMAXDF(50.0, a, f, d);
  EXPECT_NEAR(f, 50.0, 1e-3);
  for (Real x : {-0.39, -0.2, -0.01, 0.01, 0.3}) {
    Real fp, fm, dd;
    SMAXDF(x + 1e-6, a, fp, dd);
    SMAXDF(x - 1e-6, a, fm, dd);
    SMAXDF(x, a, f, d);
    EXPECT_NEAR(d, (fp - fm) / 2e-6, 1e-6) << x;
  }
  SMAXDF(-3.0, DMS_RGLOB.r(kdx::dmsw::RMISS), f, d);
  EXPECT_EQ(f, -3.0);
  EXPECT_EQ(d, 1.0);
}

// A zero width would divide 0 by 0 at x = 0 and x by 0 below it; it is the plain max(0, x).
TEST(Smooth, ZeroWidthIsThePlainMaximum) {
  dms::reset(1 << 10);
  Real f = -1, d = -1;
  SMAXDF(0.0, 0.0, f, d);
  EXPECT_EQ(f, 0.0);
  EXPECT_FALSE(std::isnan(d));
  SMAXDF(-1.0, 0.0, f, d);
  EXPECT_EQ(f, 0.0);
  EXPECT_EQ(d, 0.0);
  SMAXDF(2.0, 0.0, f, d);
  EXPECT_EQ(f, 2.0);
  EXPECT_EQ(d, 1.0);
}

TEST(SelfDescribing, LengthWordTracksTheArray) {
  dms::reset(1 << 12);
  Int handle = 0, loc = 0, changed = 0;
  WKLENI(3, handle, loc, changed);
  EXPECT_TRUE(on(changed));
  EXPECT_EQ(dms::plex(loc + 3).i, 4);
  changed = 0;
  WKLENI(3, handle, loc, changed);
  EXPECT_EQ(changed, 0);
  dms::plex(loc + 3).i = 99;
  WKLENI(3, handle, loc, changed);
  EXPECT_TRUE(on(changed));
  changed = 0;
  WKLENI(5, handle, loc, changed);
  EXPECT_TRUE(on(changed));
  EXPECT_EQ(dms::plex(loc + 3).i, 0);  // the old length word
  EXPECT_EQ(dms::plex(loc + 5).i, 6);

  Int rh = 0, rl = 0;
  changed = 0;
  WKLENR(2, rh, rl, changed);
  EXPECT_TRUE(on(changed));
  EXPECT_EQ(dms::plex(rl + 2).r, 3.0);
  changed = 0;
  WKLENR(2, rh, rl, changed);
  EXPECT_EQ(changed, 0);
}

TEST(AcidGasArea, FlagFollowsTheArea) {
  dms::reset(1 << 12);
  Int a = 0, b = 0;
  AGWORK(-1, a, b);
  EXPECT_FALSE(GETFLG());
  TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = 5;
  AGWORK(1, a, b);
  EXPECT_TRUE(GETFLG());
  EXPECT_EQ(b - a, 5);
  Int a2 = 0, b2 = 0;
  AGWORK(0, a2, b2);
  EXPECT_EQ(a2, a);
  AGWORK(-1, a, b);
  EXPECT_FALSE(GETFLG());
}

// Reaction set 1 has two split entries that land in columns 2 and 1 of its split layout.
struct Split : ::testing::Test {
  std::vector<Int> iw = std::vector<Int>(200, 0);
  Int n = 2;
  Real x[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // four caller columns of two rows
  void SetUp() override {
    dms::reset(1 << 12);
    DMS_GLOBAL.i(9) = 111;
    DMS_GLOBAL.i(10) = 222;
    // The set's data record: word 5 = P = 6, words P+3, P+4 a real name.
    Int len = 12, h = 0, off = 0;
    DMS_ALLOCI(&len, &h, &off);
    dms::plex(off + 4).i = 6;
    dms::plex(off + 8).i = 1;
    dms::plex(off + 9).i = 2;
    KDXR_RDREAC.i(rdreac::IPTR) = 10;            // handles of the sets
    KDXR_RDREAC.i(rdreac::SET_COUNTS) = 20;      // count records
    KDXR_RDREAC.i(rdreac::SET_FIRST) = 40;       // position records
    KDXR_RDREAC.i(rdreac::SET_CANDIDATES) = 60;  // layout records
    KDXR_RDREAC.i(rdreac::CAND_POS) = 80;        // reaction index list
    iw[10 - 1] = h;
    iw[20 - 1] = 1; iw[21 - 1] = 0; iw[22 - 1] = 2;  // one leading entry, two split entries
    iw[40 - 1] = 1; iw[42 - 1] = 3;                  // first list entry 1, first caller column 3
    iw[60 - 1] = 3; iw[62 - 1] = 2;                  // leading block of 3, split group of 2
    iw[80 - 1] = 1; iw[81 - 1] = 5; iw[82 - 1] = 4;  // split entries at layout positions 5 and 4
    SPLRST(2);
    SPLALC(n);
  }
  Real area(Int k) { return dms::plex(KDXR_RDSPLT.i(7) + k - 1).r; }
};

TEST_F(Split, FillsTheColumnsOfTheSet) {
  ASSERT_NE(KDXR_RDSPLT.i(6), 0);
  SPLUSE(iw.data(), 1, n, x);
  EXPECT_EQ(KDXR_RDSPLT.i(5), 1);
  EXPECT_EQ(KDXR_RDSPLT.i(12), 3);
  EXPECT_EQ(KDXR_RDSPLT.i(8), 2);
  EXPECT_EQ(KDXR_RDSPLT.i(13), 81);
  // Caller column 3 goes to split column 5 - 3 = 2, column 4 to column 1.
  EXPECT_EQ(area(1), 7);
  EXPECT_EQ(area(2), 8);
  EXPECT_EQ(area(3), 5);
  EXPECT_EQ(area(4), 6);
  // The same set again copies nothing; set 0 leaves everything.
  dms::plex(KDXR_RDSPLT.i(7)).r = -1;
  SPLUSE(iw.data(), 1, n, x);
  SPLUSE(iw.data(), 0, n, x);
  EXPECT_EQ(area(1), -1);
  EXPECT_EQ(KDXR_RDSPLT.i(5), 1);
  SPLFRE();
  EXPECT_EQ(KDXR_RDSPLT.i(6), 0);
  EXPECT_EQ(KDXR_RDSPLT.i(5), 0);
}

TEST_F(Split, NoColumnsNoArea) {
  SPLFRE();
  SPLRST(0);
  SPLALC(n);
  EXPECT_EQ(KDXR_RDSPLT.i(6), 0);
  EXPECT_EQ(KDXR_RDSPLT.i(7), 0);
  SPLFRE();
  EXPECT_EQ(KDXR_RDSPLT.i(6), 0);
}

}  // namespace
