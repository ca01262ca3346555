// The user sizing routine of a column segment: reached through the block's dynamic-link table,
// with the segment's 37 references in order, and the user option that says the block has one.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/flash/records.h"
#include "engine/umod/udlsz3.h"
#include "engine/umod/umod.h"

namespace kdx {
namespace {

std::vector<void*> g_udlsz3_refs;

void udlsz3_recorder(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  g_udlsz3_refs.assign(a, a + 80);
}

TEST(UserSizingRoutine, CalledThroughTheBlocksTableWithTheSegmentsReferences) {
  dms::reset(1 << 12);
  Int len = 21, handle = 0, table = 0;
  ASSERT_EQ(DMS_ALLOCI(&len, &handle, &table), 0);
  const Int two = 2, six = 6;
  // Words standing for the 37 arguments, each its own.
  std::vector<Word> w(kdx::umod::kUserSizingArgs);
  auto call = [&] {
    g_udlsz3_refs.clear();
    auto I = [&](int k) { return &w[size_t(k - 1)].i; };
    auto R = [&](int k) { return &w[size_t(k - 1)].r; };
    UMOD_UDLSZ3(I(1), I(2), &w[2], I(4), I(5), R(6), R(7), I(8), I(9), R(10), R(11), R(12), I(13), I(14), R(15),
                R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), R(27), R(28), I(29),
                I(30), I(31), &w[31], I(33), I(34), I(35), I(36), R(37));
  };
  for (Int linked : {0, 1}) {
    SCOPED_TRACE(linked);
    FLSH_DYNLNK.i(1) = linked ? table : 0;
    if (linked) dms::plex(table + kdx::umod::kUserSizingSlot).i = dms::register_user_routine(udlsz3_recorder);
    EXPECT_EQ(UMOD_IUSRFL(&two), linked);
    EXPECT_EQ(UMOD_IUSRFL(&six), 0);
    call();
    if (!linked) {
      EXPECT_TRUE(g_udlsz3_refs.empty());
      continue;
    }
    ASSERT_EQ(g_udlsz3_refs.size(), 80u);
    for (int k = 0; k < kdx::umod::kUserSizingArgs; ++k) EXPECT_EQ(g_udlsz3_refs[size_t(k)], &w[size_t(k)]) << k + 1;
    for (int k = kdx::umod::kUserSizingArgs; k < 80; ++k) EXPECT_NE(g_udlsz3_refs[size_t(k)], nullptr) << k + 1;
  }
  // A reset store holds no table: nothing is linked.
  dms::reset(1 << 12);
  EXPECT_EQ(UMOD_IUSRFL(&two), 0);
  FLSH_DYNLNK.i(1) = 0;
  dms::reset();
}

}  // namespace
}  // namespace kdx
