// Per-component profiles between the column's component list and the simulation's.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "src/profiles/profiles.h"

using namespace kdx;

TEST(ProfileRemap, ScatterThenGatherRoundTripsAnyListOrder) {
  dms::reset(1 << 12);
  const Int nodes = 3, n = 2, m = 4;
  // One ascending and one descending list, so a remap that assumed sorted component numbers would
  // fail on {4, 1}.
  for (const std::vector<Int>& list : {std::vector<Int>{2, 4}, std::vector<Int>{4, 1}}) {
    // Column layout: two components a node, each row summing to one.
    std::vector<Real> x = {0.25, 0.75, 0.5, 0.5, 1.0, 0.0}, y = x;
    // Scatter widens the rows in place, so both buffers need room for 3 * 4 words, not just the 6
    // given. The -1 filler would break the row sums if any word were left unwritten.
    x.resize(nodes * m, -1.0);
    y.resize(nodes * m, -1.0);
    std::vector<Int> map(m, -9);
    const Int scatter = 1, gather = 0;
    RDPREM(nodes, n, m, list.data(), map.data(), x.data(), nullptr, nullptr, y.data(), scatter);
    for (Int r = 0; r < nodes; ++r) {
      Real s = 0.0;
      for (Int j = 0; j < m; ++j) s += x[r * m + j];
      EXPECT_DOUBLE_EQ(s, 1.0);  // nothing lost or invented on the long layout
      for (Int j = 1; j <= m; ++j) {
        bool listed = j == list[0] || j == list[1];
        if (!listed) {
          EXPECT_EQ(x[r * m + j - 1], 0.0);
        }
      }
    }
    EXPECT_EQ(x[0 * m + list[0] - 1], 0.25);
    EXPECT_EQ(x[2 * m + list[0] - 1], 1.0);
    // The map is the inverse of the list, with 1-based column positions: for {2, 4}, component 4
    // gives map[3] == 2.
    EXPECT_EQ(map[list[1] - 1], 2);
    RDPREM(nodes, n, m, list.data(), map.data(), x.data(), nullptr, nullptr, y.data(), gather);
    const std::vector<Real> want = {0.25, 0.75, 0.5, 0.5, 1.0, 0.0};
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_DOUBLE_EQ(x[k], want[k]) << k;
      EXPECT_DOUBLE_EQ(y[k], want[k]) << k;
    }
  }
}

TEST(ProfileRemap, GatheredRowsAreRenormalisedUnlessMissing) {
  dms::reset(1 << 12);
  DMS_RGLOB.r(kdx::dmsw::RMISS) = 1e35;
  const Int nodes = 2, n = 2, m = 3;
  const std::vector<Int> list = {1, 3};
  // Components 1 and 3 of the first row are 0.2 and 0.3; dividing by their sum 0.5 gives 0.4 and
  // 0.6. The second row holds the missing marker set above, and must not be divided.
  std::vector<Real> x = {0.2, 0.5, 0.3, 1e35, 1e35, 1e35};
  std::vector<Int> map(m);
  RDPREM(nodes, n, m, list.data(), map.data(), x.data(), nullptr, nullptr, nullptr, 0);
  EXPECT_DOUBLE_EQ(x[0], 0.4);
  EXPECT_DOUBLE_EQ(x[1], 0.6);
  EXPECT_EQ(x[2], 1e35);  // a row without values stays missing
  EXPECT_EQ(x[3], 1e35);
}

TEST(ProfileRemap, SameCountMovesNothing) {
  dms::reset(1 << 12);
  // The reversed list would swap the two values if it were applied; with n equal to m it is
  // ignored.
  const std::vector<Int> list = {2, 1};
  std::vector<Real> x = {0.1, 0.9};
  std::vector<Int> map(2);
  RDPREM(1, 2, 2, list.data(), map.data(), x.data(), nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(x, (std::vector<Real>{0.1, 0.9}));
}
