// Stage feed totals: the liquid and vapour parts of every feed onto their stages, the component
// rows of the entries that take feed terms, and nothing at all while the totals are not wanted.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/threephase/feed_totals.h"
#include "src/records/words.h"

namespace kdx {
namespace {

struct Feeds {
  // Three stage entries, two components, three feeds.
  std::vector<Int> opt = std::vector<Int>(24, 0), ids{1, 2}, s3{0}, s4{0}, excl{0, 0, 0}, sl{1, 2, 3}, sv{1, 0, 2};
  std::vector<Int> flash{0, 0, 0}, sid = std::vector<Int>(6, 0);
  // Feeds that are not flashed: the first two liquid (vapour fraction up to one half), the third
  // vapour; each enters whole with its own composition and molar enthalpy.
  std::vector<Real> p{1e5, 1e5, 1e5}, f{4, 2, 1}, z{0.2, 0.8, 0.4, 0.6, 0.9, 0.1}, vf{0.25, 0.5, 1.0};
  std::vector<Real> xf = std::vector<Real>(6, 7.0), yf = std::vector<Real>(6, 7.0);
  std::vector<Real> hl{7, 7, 7}, hv{7, 7, 7}, h{-100, -200, 30};
  std::vector<Real> ft{9, 9, 9}, cf = std::vector<Real>(6, 9.0), ht{9, 9, 9}, fb{0, 0, 0}, v24{0, 0, 0};
  Int nc = 2;
  void call() {
    auto iv = [](std::vector<Int>& v) { return IVec(v.data(), static_cast<Int>(v.size())); };
    auto rv = [](std::vector<Real>& v) { return RVec(v.data(), static_cast<Int>(v.size())); };
    FEDSUM(iv(opt), iv(ids), iv(s3), iv(s4), iv(excl), rv(p), rv(f), rv(z), iv(sl), iv(sv), rv(vf), rv(xf), rv(yf),
           rv(hl), rv(hv), rv(h), iv(flash), rv(ft), rv(cf), rv(ht), DMS_PLEX, nc, rv(fb), rv(v24), iv(sid));
  }
};

class FeedTotals : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    TPSR_RD3X1.clear();
    TPSR_RDR3X1.clear();
    KDXR_KDXC32.clear();
    KDXR_RDREA8.clear();
    KDXR_KDXRC8.clear();
    UU_KDXRC1.clear();
    KDXR_RDNSLD.clear();
    TPSR_RD3X1.i(rd3x1::NENTRY) = 3;
    TPSR_RD3X1.i(rd3x1::NC) = 2, KDXR_RDNSLD.i(words::NCTOT) = 2;
    TPSR_RDR3X1.i(rdr3x1::NFEED) = 3;
    KDXR_KDXC32.i(4) = 3;
  }
};

TEST_F(FeedTotals, NothingWhileTheTotalsAreNotWanted) {
  Feeds c;
  c.call();
  EXPECT_EQ(c.ft, (std::vector<Real>{9, 9, 9}));
  EXPECT_EQ(c.ht, (std::vector<Real>{9, 9, 9}));
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
}

TEST_F(FeedTotals, PartsGoToTheirStagesAndBalancesClose) {
  KDXR_RDREA8.set(rdrea8::FEED_TOTALS, true);
  Feeds c;
  c.call();
  // Feed 1 (4, liquid) all on entry 1; feed 2 (2, liquid) on entry 2, its vapour stage unused;
  // feed 3 (1, all vapour) on entry 2, nothing on its liquid stage 3.
  EXPECT_DOUBLE_EQ(c.ft[0], 4.0);
  EXPECT_DOUBLE_EQ(c.ft[1], 2.0 + 1.0);
  EXPECT_DOUBLE_EQ(c.ft[2], 0.0);
  EXPECT_DOUBLE_EQ(c.ht[0], -100 * 4.0);
  EXPECT_DOUBLE_EQ(c.ht[1], -200 * 2.0 + 30 * 1.0);
  EXPECT_DOUBLE_EQ(c.ht[2], 0.0);
  // Component rows: entry 1 = 4 (0.2, 0.8); entry 2 = 2 (0.4, 0.6) + 1 (0.9, 0.1).
  EXPECT_DOUBLE_EQ(c.cf[0], 0.8);
  EXPECT_DOUBLE_EQ(c.cf[1], 3.2);
  EXPECT_DOUBLE_EQ(c.cf[2], 0.8 + 0.9);
  EXPECT_DOUBLE_EQ(c.cf[3], 1.2 + 0.1);
  for (int e = 0; e < 2; ++e) EXPECT_DOUBLE_EQ(c.cf[2 * e] + c.cf[2 * e + 1], c.ft[e]);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
}

TEST_F(FeedTotals, ExcludedEntryTakesFlowButNoComponentRow) {
  KDXR_RDREA8.set(rdrea8::FEED_TOTALS, true);
  Feeds c;
  c.excl = {-1, 0, 0};
  c.call();
  EXPECT_DOUBLE_EQ(c.ft[0], 4.0);
  // Entry 2's feeds now fill the first row, entry 1 has none.
  EXPECT_DOUBLE_EQ(c.cf[0], 0.8 + 0.9);
  EXPECT_DOUBLE_EQ(c.cf[1], 1.2 + 0.1);
  EXPECT_DOUBLE_EQ(c.cf[2], 0.0);
}

}  // namespace
}  // namespace kdx
