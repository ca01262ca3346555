// The solids block between its packed and its full substream layout.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/dms/dms.h"
#include "src/profiles/profiles.h"

using namespace kdx;

namespace {

constexpr Int kConv = 5, kSecond = 3, kFull = kConv + kSecond, kNodes = 3;

// Five conventional components and a second substream of three; two solids kept in each
// substream, listed out of order.
struct Solids {
  std::vector<Int> counts{2, 2}, kinds{2, 3}, comps{4, 2, kConv + 3, kConv + 1};
  Int nsolid = 4;
  std::vector<Real> block;
  Solids() {
    dms::reset(1 << 12);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kConv;
    DMS_NCOMP.i(2) = kSecond;
    block.resize(kNodes * kFull);
    for (Int r = 0; r < kNodes; ++r)
      for (Int t = 0; t < kFull; ++t) block[r * kFull + t] = 10.0 * (r + 1) + (t + 1);
  }
  void run(Int expand) {
    RDWSIZ(kNodes, nsolid, static_cast<Int>(kinds.size()), counts.data(), kinds.data(), comps.data(), block.data(),
           expand);
  }
};

}  // namespace

TEST(Rdwsiz, PackTakesTheListedComponentsOfEachSubstream) {
  Solids s;
  s.run(0);
  for (Int r = 0; r < kNodes; ++r) {
    const Real base = 10.0 * (r + 1);
    EXPECT_EQ(s.block[r * 4 + 0], base + 4) << r;             // conventional 4
    EXPECT_EQ(s.block[r * 4 + 1], base + 2) << r;             // conventional 2
    EXPECT_EQ(s.block[r * 4 + 2], base + kConv + 3) << r;     // second substream, entry 3
    EXPECT_EQ(s.block[r * 4 + 3], base + kConv + 1) << r;     // second substream, entry 1
  }
}

// Pack then expand restores every kept entry and zeroes the dropped ones; a row whose solids are
// all kept keeps its total.
TEST(Rdwsiz, PackThenExpandIsTheIdentityOnKeptEntries) {
  Solids s;
  const std::vector<Real> before = s.block;
  for (Int t : {0, 2, 4, 6}) s.block[kFull + t] = 0.0;  // node 2 holds only kept solids
  const std::vector<Real> given = s.block;
  s.run(0);
  s.run(-1);
  const std::vector<bool> kept{false, true, false, true, false, true, false, true};
  for (Int r = 0; r < kNodes; ++r)
    for (Int t = 0; t < kFull; ++t)
      EXPECT_EQ(s.block[r * kFull + t], kept[t] ? given[r * kFull + t] : 0.0) << "node " << r << " word " << t;
  auto total = [&](const std::vector<Real>& b, Int r) {
    return std::accumulate(b.begin() + r * kFull, b.begin() + (r + 1) * kFull, 0.0);
  };
  EXPECT_DOUBLE_EQ(total(s.block, 1), total(given, 1));
  EXPECT_LT(total(s.block, 0), total(before, 0));
}

TEST(Rdwsiz, ExpandThenPackIsTheIdentity) {
  Solids s;
  std::vector<Real> packed{1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5};
  std::copy(packed.begin(), packed.end(), s.block.begin());
  s.run(1);
  EXPECT_EQ(s.block[kFull + 3], 5.5);   // node 2, conventional 4
  EXPECT_EQ(s.block[kFull + kConv], 8.5);  // node 2, second substream entry 1
  s.run(0);
  for (size_t k = 0; k < packed.size(); ++k) EXPECT_EQ(s.block[k], packed[k]) << k;
}

TEST(Rdwsiz, NoSolidsOrNoSubstreamsLeaveTheBlockAlone) {
  Solids s;
  const std::vector<Real> before = s.block;
  s.nsolid = 0;
  s.run(0);
  s.run(-1);
  EXPECT_EQ(s.block, before);
  Solids t;
  t.kinds.clear();
  t.counts.clear();
  t.run(0);
  EXPECT_EQ(t.block, before);
}

// An index outside its substream group is not carried: pack gives 0, expand writes nowhere.
TEST(Rdwsiz, IndexOutsideItsGroupIsNotCarried) {
  Solids s;
  s.comps = {4, 2, 2, kConv + 1};  // a conventional index listed in the second substream
  s.run(0);
  EXPECT_EQ(s.block[2], 0.0);
  EXPECT_EQ(s.block[3], 10.0 + kConv + 1);
  s.run(-1);
  EXPECT_EQ(s.block[1], 10.0 + 2);  // the first substream's entry 2 is not overwritten
  EXPECT_EQ(s.block[kConv + 1], 0.0);
}
