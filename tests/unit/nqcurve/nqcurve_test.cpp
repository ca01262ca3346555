// The stage map onto a new stage count, the re-map of product stages, the reflux ratios of a
// column whose reflux is a recorded stage draw, and the standard-volume test of a column's
// components.
#include <gtest/gtest.h>

#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/nq_lists.h"
#include "src/nqcurve/nqcurve.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

struct MapCase {
  const char* label;
  Int nold, nnew;
  std::vector<Int> feed, feed2;  // feed stages and second stages
  Int extra;                     // entries behind the last stage
  std::vector<Int> map;
};

std::vector<Int> stage_map(const MapCase& c) {
  std::vector<Int> m(size_t(c.nold + c.extra), 0);
  std::vector<Int> f = c.feed, f2 = c.feed2;
  NQSMAP(c.nold, c.nold + c.extra, c.nnew, Int(f.size()), IVec(f.data(), Int(f.size())),
         IVec(f2.data(), Int(f2.size())), IVec(m.data(), Int(m.size())));
  return m;
}

TEST(NqStageMap, Table) {
  const MapCase cases[] = {
      {"same count keeps every entry", 5, 5, {3}, {0}, 2, {1, 2, 3, 4, 5, 6, 7}},
      {"ten onto six", 10, 6, {5}, {0}, 0, {1, 2, 2, 3, 3, 4, 4, 5, 5, 6}},
      {"six onto ten leaves stages unreached", 6, 10, {3}, {0}, 0, {1, 3, 5, 7, 9, 10}},
      // A feed split over stages 3 (vapour) and 4 (liquid) stays on two adjacent stages.
      {"listed pair stays adjacent", 10, 6, {4}, {3}, 0, {1, 2, 2, 3, 3, 4, 4, 5, 5, 6}},
      {"decanters and pumparounds shift behind the last stage", 8, 5, {4}, {0}, 3, {1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 8}},
  };
  for (const MapCase& c : cases) EXPECT_EQ(stage_map(c), c.map) << c.label;
  // The pair on 6 and 5 of ten stages onto six: map(5) = 3 forces map(6) = 4.
  const MapCase pair{"pair", 10, 6, {6}, {5}, 0, {}};
  const auto m = stage_map(pair);
  EXPECT_EQ(m[5] - m[4], 1);
}

TEST(NqStageMap, NeverBackwardsAndEndsStayEnds) {
  for (Int nold = 3; nold <= 30; ++nold)
    for (Int nnew = 2; nnew <= 30; ++nnew) {
      const auto m = stage_map({"", nold, nnew, {2}, {0}, 0, {}});
      EXPECT_EQ(m.front(), 1);
      EXPECT_EQ(m.back(), nnew);
      for (size_t k = 1; k < m.size(); ++k) {
        EXPECT_GE(m[k], m[k - 1]);
        EXPECT_LE(m[k], nnew);
      }
    }
}

// A small column in hand-made work areas: N stages, two feeds, three products, the product
// arrays, feed stages and flags where the work records say.
struct NqRemap : ::testing::Test {
  static constexpr Int kN = 20;
  std::vector<Int> intv = std::vector<Int>(400, 0);
  std::vector<Real> realv = std::vector<Real>(10, 0.0);
  std::vector<Word> wk1 = std::vector<Word>(600), wk2 = std::vector<Word>(600);
  void SetUp() override {
    dms::reset(1 << 14);
    test::reset_records();
    intv[intv::NSTG - 1] = kN;
    TPSR_RD3X1.i(rd3x1::NSTG) = kN;
    TPSR_RD3X1.i(rd3x1::NC) = 2;
    TPSR_RD3X1.i(rd3x1::NSTGD) = kN;
    TPSR_RD3X1.i(rd3x1::NENTRY) = kN;
    // Product stages as input: 1, 15 (a side draw) and N.
    intv[intv::PRODUCT_STAGES - 1] = 300;
    intv[300 - 1] = 1, intv[301 - 1] = 15, intv[302 - 1] = kN;
    Int at = 1;
    auto place = [&](Int& word, Int n) { word = at, at += n; };
    place(UU_KDXC15.i(1), 2);
    place(UU_KDXC15.i(2), 2);
    for (int w : {rdwrk2::VDRAW_FLAG, rdwrk2::LDRAW_FLAG, rdwrk2::U, rdwrk2::W, rdwrk2::BASE_FEED, rdwrk2::BASE_VFEED})
      place(KDXR_RDWRK2.i(w), kN + 2);
    for (int w : {5, 6, 7, 8}) place(KDXR_RDIBAS.i(w), kN + 2);
    place(KDXR_RDWORK.i(rdwork::NOFEED), kN + 2);
    place(KDXR_RDWORK.i(rdwork::PROD_STAGE), 3);
    iw(UU_KDXC15.i(1), 1) = 8, iw(UU_KDXC15.i(1), 2) = 12;
    // The side draw on stage 15 carries its flow and flag there.
    iw(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), 15) = -1;
    rw(KDXR_RDWRK2.i(rdwrk2::U), 15) = 0.01;
  }
  Int& iw(Int off, Int k) { return wk1[size_t(off + k - 2)].i; }
  Real& rw(Int off, Int k) { return wk2[size_t(off + k - 2)].r; }
  std::vector<Int> fopt = {1, 1}, popt = {1, 1, 1}, dopt = {1};
  void call(Int nnew, bool save) {
    IVec f(fopt.data(), 2), p(popt.data(), 3), d(dopt.data(), 1);
    NQRMAP(nnew, 2, 3, 1, 1, 1, f, p, d, 0, 0, IVec(intv.data(), Int(intv.size())),
           RVec(realv.data(), Int(realv.size())), wk1.data(), wk2.data(), save, !save);
  }
  void save() { call(kN, true); }
  void remap(Int nnew) { call(nnew, false); }
};

// A product kept at its stage number (option 2) on a column cut below that stage stays on the
// column, on its last stage; nothing is written past the new column's stages.
TEST_F(NqRemap, ProductStagesStayOnTheColumn) {
  popt = {1, 2, 1};
  save();
  iw(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), 15) = 7;
  remap(12);
  EXPECT_EQ(TPSR_RD3X1.i(rd3x1::NSTG), 12);
  EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::PROD_STAGE), 1), 1);
  EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::PROD_STAGE), 2), 12);
  EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::PROD_STAGE), 3), 12);
  EXPECT_EQ(iw(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), 15), 7);
  // Where the column still has the stage, the product keeps it.
  remap(16);
  EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::PROD_STAGE), 2), 15);
  EXPECT_DOUBLE_EQ(rw(KDXR_RDWRK2.i(rdwrk2::U), 15), 0.01);
}

// Proportional products follow the stage map; the feeds too, and their stages take feed.
TEST_F(NqRemap, ProportionalItemsFollowTheMap) {
  save();
  remap(11);
  // Twenty stages onto eleven: map(k) = trunc((k - 1) * 9 / 18 + 1.5).
  EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::PROD_STAGE), 2), 8);
  EXPECT_DOUBLE_EQ(rw(KDXR_RDWRK2.i(rdwrk2::U), 8), 0.01);
  EXPECT_EQ(iw(UU_KDXC15.i(1), 1), 5);
  EXPECT_EQ(iw(UU_KDXC15.i(1), 2), 7);
  for (Int j = 1; j <= 11; ++j) EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::NOFEED), j), j == 5 || j == 7 ? 0 : -1) << j;
  // Back to the block's own count: every stage where it was.
  remap(kN);
  EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::PROD_STAGE), 2), 15);
  EXPECT_EQ(iw(UU_KDXC15.i(1), 1), 8);
  EXPECT_EQ(iw(UU_KDXC15.i(1), 2), 12);
}

// A three-phase Newton column with a decanter: each new stage takes the liquid split of the
// topmost old stage mapped onto it, its second liquid the rest; the decanter's entry follows the
// last stage.
TEST_F(NqRemap, LiquidSplitsFollowTheMap) {
  TPSR_RD3X1.i(rd3x1::NDEC) = 1;
  TPSR_RD3X1.i(rd3x1::NENTRY) = kN + 1;
  KDXR_RDREA1.i(words::LNEW3P) = -1;
  KDXR_RDWORK.i(rdwork::LLTEST) = 400, KDXR_WUDL03.i(kdx::wudl03::BETA1) = 400, KDXR_RDWRK2.i(rdwrk2::BETA_REST) = 430;
  for (Int s = 1; s <= kN; ++s)
    iw(KDXR_RDWORK.i(rdwork::LLTEST), s) = s, rw(KDXR_WUDL03.i(kdx::wudl03::BETA1), s) = 0.01 * Real(s);
  iw(KDXR_RDWORK.i(rdwork::LLTEST), kN + 1) = 99;
  save();
  remap(11);
  // Twenty stages onto eleven: new stage m (2..10) takes old stage 2m - 2, the bottom the bottom.
  for (Int m = 1; m <= 11; ++m) {
    const Int s = m == 1 ? 1 : m == 11 ? kN : 2 * m - 2;
    EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::LLTEST), m), s) << m;
    EXPECT_DOUBLE_EQ(rw(KDXR_WUDL03.i(kdx::wudl03::BETA1), m), 0.01 * Real(s)) << m;
    EXPECT_DOUBLE_EQ(rw(KDXR_RDWRK2.i(rdwrk2::BETA_REST), m), 1.0 - 0.01 * Real(s)) << m;
  }
  EXPECT_EQ(iw(KDXR_RDWORK.i(rdwork::LLTEST), 12), 99);
}

// A three-phase Newton column's stream lists are rebuilt for the new stage count: twenty stages
// onto eleven make stage 11 the bottom, whose liquid all leaves as the bottoms.
TEST_F(NqRemap, NewtonStreamListsFollowTheStageCount) {
  KDXR_RDREA1.i(words::LNEWTN) = -1;
  KDXR_RDREA1.i(words::LNEW3P) = -1;
  // Room for every list placed below: 600 + 6 x 22 + 16 x 200 + 2 x 22 + 100 words.
  wk1.resize(4200), wk2.resize(4200);
  Int at = 600;
  auto place = [&](Int& word, Int n) { word = at, at += n; };
  for (int w : {rdwork::IN1_START, rdwork::IN2_START, rdwork::INV_START, rdwork::OUT1_START, rdwork::OUT2_START,
                rdwork::OUTV_START})
    place(KDXR_RDWORK.i(w), kN + 2);  // list starts
  for (int w : {rdwork::IN1_FROM, rdwork::IN1_ENTRY, rdwork::IN2_FROM, rdwork::IN2_ENTRY, rdwork::INV_FROM,
                rdwork::INV_ENTRY, rdwork::OUT1_TO, rdwork::OUT1_GIVEN, rdwork::OUT2_TO, rdwork::OUT2_GIVEN,
                rdwork::OUTV_TO, rdwork::OUTV_GIVEN, rdwork::W1, rdwork::W2, rdwork::SD1_BASIS, rdwork::SD2_BASIS})
    place(KDXR_RDWORK.i(w), 200);
  place(KDXR_WUDL03.i(1), kN + 2);
  place(KDXR_WUDL03.i(63), kN + 2);
  place(UU_KDXRC1.i(uurc1::ISCRATCH), 100);
  for (Int j = 1; j <= kN; ++j) iw(KDXR_WUDL03.i(1), j) = -1, iw(KDXR_WUDL03.i(63), j) = j;
  KDXR_RDINDX.i(84) = 340, KDXR_RDINDX.i(90) = 370;
  // The products' phases: liquid distillate, liquid side draw, liquid bottoms.
  intv[270 - 1] = 310;
  intv[310 - 1] = 1, intv[311 - 1] = 1, intv[312 - 1] = 1;
  for (int w : {35, 36, 37, 41, 47, 66, 104}) KDXR_RDINDX.i(w) = 390;
  save();
  remap(11);
  const Int* start = &iw(KDXR_RDWORK.i(rdwork::OUT1_START), 1);
  const Int* node = &iw(KDXR_RDWORK.i(rdwork::OUT1_TO), 1);
  auto liquid_to = [&](Int n) {
    std::vector<Int> v;
    for (Int e = start[n - 1]; e < start[n]; ++e) v.push_back(node[e - 1]);
    return v;
  };
  EXPECT_EQ(liquid_to(10), (std::vector<Int>{0, 11}));
  EXPECT_EQ(liquid_to(11), (std::vector<Int>{0}));
  EXPECT_DOUBLE_EQ(rw(KDXR_RDWORK.i(rdwork::OUT1_GIVEN), start[10]), 1.0);
  EXPECT_EQ(KDXR_RDR3X6.i(3), 11);
}

// Two components of molecular weights 78 and 92: the liquid of stage 2 is 0.9 / 0.1, that of
// stage 1 0.5 / 0.5, the top vapour pure benzene.
TEST(NqReflux, StageDrawRatiosWeighTheLiquidOfTheirOwnStage) {
  dms::reset(1 << 14);
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 2;
  Int len = 2, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF1.i(kdx::dmsw::MW) = off - 1;
  dms::plex(off).r = 78.0;
  dms::plex(off + 1).r = 92.0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF1.i(kdx::dmsw::VLSTD) = off - 1;
  dms::plex(off).r = 0.089;
  dms::plex(off + 1).r = 0.106;
  const Int ids[2] = {1, 2};
  const Real x[4] = {0.5, 0.5, 0.9, 0.1}, y[2] = {1.0, 0.0};
  const Real w37[2] = {0.0, 2.0}, w64[2] = {0.0, 3.0}, w66[2] = {0.0, 2.0};
  const Real v1 = 1.0;
  const RefluxRatios r = stage_draw_reflux(2, 2, ids, v1, w37, w64, w66, x, y, true);
  const Real mw2 = 0.9 * 78 + 0.1 * 92, vl2 = 0.9 * 0.089 + 0.1 * 0.106;
  EXPECT_DOUBLE_EQ(r.mole, 3.0 / 3.0);
  EXPECT_NEAR(r.mass, 3.0 * mw2 / (2.0 * mw2 + 78.0), 1e-12);
  EXPECT_NEAR(r.stdvol, 3.0 * vl2 / (2.0 * vl2 + 0.089), 1e-12);
  // Without a distillate there is no ratio.
  const Real none[2] = {0.0, 0.0};
  EXPECT_GE(stage_draw_reflux(2, 2, ids, 0.0, none, w64, none, x, y, true).mole, DMS_RGLOB.r(kdx::dmsw::RMISS));
}

// The value a stored point gets by its curve's objective: a point none of whose trials converged
// has missing duties, and is the curve's worst whatever the objective (the first a further point
// gives up), never a perfect 0.
TEST(NqPointObjective, APointWithoutDutiesIsTheWorst) {
  dms::reset(1 << 10);
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  // |2 x 100 - (-80)|: the reboiler duty weighed twice against the condenser's.
  EXPECT_DOUBLE_EQ(nq::point_objective(nq::QR_QC, 2.0, -80.0, 100.0, 1.5, 1.6, 1.7), 280.0);
  EXPECT_DOUBLE_EQ(nq::point_objective(nq::QC, 1.0, -80.0, 100.0, 1.5, 1.6, 1.7), 80.0);
  EXPECT_DOUBLE_EQ(nq::point_objective(nq::MASS_RR, 1.0, -80.0, 100.0, 1.5, 1.6, 1.7), 1.6);
  for (Int code : {nq::QR_QC, nq::QC, nq::QR}) {
    EXPECT_GE(nq::point_objective(code, 1.0, miss, miss, miss, miss, miss), miss) << code;
    EXPECT_GE(nq::point_objective(code, 1.0, -80.0, miss, 1.5, 1.6, 1.7), miss) << code;
  }
}

}  // namespace
