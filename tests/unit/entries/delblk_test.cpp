// Deleting a column block: its retained work areas go to the block of this model registered
// under the same identifier when that block keeps as many, or back to the data store; no area
// is ever lost or freed twice.
#include <gtest/gtest.h>

#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "src/koldrax.h"

using kdx::Int;
using kdx::Word;

namespace {

// A block record in the data store: identifier at L + 40, INTV from L + 60 (words up to 1860),
// model type in word 30.
struct Rec {
  Int ptr = 0, l = 0;
  Rec(const char* id, Int type, Int n) {
    Int len = 60 + 1870, off = 0;
    DMS_ALLOCI(&len, &ptr, &off);
    l = off;
    kdx::dms::plex(l + 7).i = 40;
    kdx::dms::plex(l + 40) = kdx::pack4(id);
    kdx::dms::plex(l + 41) = kdx::pack4("");
    kdx::dms::plex(l + 13).i = 60;
    kdx::dms::plex(l + 30).i = type;
    intv(1856) = n;
  }
  Int& intv(Int j) { return kdx::dms::plex(l + 60 + j - 1).i; }
  Int& handle(Int k) { return intv(1856 + k); }
  void keep(Int k) {
    Int len = 5, off = 0;
    DMS_ALLOCR(&len, &handle(k), &off);
  }
  void register_as(const char* id) {
    Word w[2] = {kdx::pack4(id), kdx::pack4("")};
    kdx::dms::register_block(w, ptr);
  }
};

bool alive(Int handle) { return DMS_LOCATR(&handle) != 0; }

class DeleteBlock : public testing::Test {
 protected:
  void SetUp() override { kdx::dms::reset(); }
};

TEST_F(DeleteBlock, AreasGoToTheReplacementThatKeepsAsMany) {
  Rec old("C1", 12, 3), now("C1", 12, 3);
  old.keep(1);
  old.keep(3);
  now.keep(2);  // the replacement's own area, overwritten by the hand-over: freed, not lost
  const Int h1 = old.handle(1), h3 = old.handle(3), mine = now.handle(2);
  now.register_as("C1");
  KDXR_DELBLK(&old.ptr);
  EXPECT_EQ(now.handle(1), h1);
  EXPECT_EQ(now.handle(2), 0);
  EXPECT_EQ(now.handle(3), h3);
  EXPECT_TRUE(alive(h1));
  EXPECT_TRUE(alive(h3));
  EXPECT_FALSE(alive(mine));
  for (Int k = 1; k <= 3; ++k) EXPECT_EQ(old.handle(k), 0);
}

TEST_F(DeleteBlock, AnAreaBothBlocksHoldIsKept) {
  Rec old("C1", 12, 1), now("C1", 12, 1);
  old.keep(1);
  now.handle(1) = old.handle(1);
  now.register_as("C1");
  KDXR_DELBLK(&old.ptr);
  EXPECT_TRUE(alive(now.handle(1)));
}

struct Other {
  const char* label;
  Int type, n;
  bool self;
};

class DeleteBlockFrees : public DeleteBlock, public testing::WithParamInterface<Other> {};

TEST_P(DeleteBlockFrees, WhenNoBlockTakesTheAreas) {
  const Other& o = GetParam();
  Rec old("C1", 12, 2), now("C1", o.type, o.n);
  old.keep(1);  // handle 2 stays 0: skipped
  now.keep(1);
  const Int h = old.handle(1), mine = now.handle(1);
  if (o.self)
    old.register_as("C1");
  else if (o.type != 0)
    now.register_as("C1");
  KDXR_DELBLK(&old.ptr);
  EXPECT_FALSE(alive(h));
  EXPECT_EQ(old.handle(1), h);  // left as it was
  EXPECT_TRUE(alive(mine));     // the other block keeps its own
  EXPECT_EQ(now.handle(1), mine);
}

INSTANTIATE_TEST_SUITE_P(DeleteBlock, DeleteBlockFrees,
                         testing::Values(Other{"other_count", 12, 1, false}, Other{"other_model", 5, 2, false},
                                         Other{"none_registered", 0, 2, false}, Other{"itself", 12, 2, true}),
                         [](const auto& i) { return std::string(i.param.label); });

TEST_F(DeleteBlock, NoRetainedAreasNothingHappens) {
  Rec old("C1", 12, 0), now("C1", 12, 0);
  now.register_as("C1");
  KDXR_DELBLK(&old.ptr);
  Int none = 0;
  KDXR_DELBLK(&none);  // a pointer the store does not know
  SUCCEED();
}

}  // namespace
