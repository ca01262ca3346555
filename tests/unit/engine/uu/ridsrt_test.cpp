// UU_RIDSRT: integer keys sorted with a real carried beside each.
#include <gtest/gtest.h>

#include <vector>

#include "engine/uu/uu.h"

namespace kdx::test {
namespace {

// The key sort: ascending for kind 1, descending otherwise; each value stays beside its key and
// equal keys keep their order.
TEST(KeySort, ValuesTravelWithTheirKeys) {
  std::vector<Int> k = {5, 2, 5, 1};
  std::vector<Real> v = {0.5, 0.2, 0.55, 0.1};
  const Int up = 1, down = -1, n = 4;
  UU_RIDSRT(&up, &n, k.data(), v.data());
  EXPECT_EQ(k, (std::vector<Int>{1, 2, 5, 5}));
  EXPECT_EQ(v, (std::vector<Real>{0.1, 0.2, 0.5, 0.55}));
  UU_RIDSRT(&down, &n, k.data(), v.data());
  EXPECT_EQ(k, (std::vector<Int>{5, 5, 2, 1}));
  EXPECT_EQ(v, (std::vector<Real>{0.5, 0.55, 0.2, 0.1}));
}

}  // namespace
}  // namespace kdx::test
