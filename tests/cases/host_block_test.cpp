// The host's block as the engine keeps it: found by its identifier, and its retained work areas
// returned when the engine deletes it.
#include <gtest/gtest.h>

#include "engine/dms/dms.h"
#include "engine/host/block.h"

using namespace kdx;

namespace {

TEST(HostBlock, IsFoundByItsIdentifierWithThisModelsTypeCode) {
  host::start_engine("", "", false);
  host::Block b = host::make_block("COL-7", 3);
  Int found = 0;
  DMS_FIBLK(b.blockid, &found);
  EXPECT_EQ(found, b.pointer);
  const Int l = DMS_LOCATI(&b.pointer);
  ASSERT_GT(l, 0);
  EXPECT_EQ(dms::plex(l + 30).i, 12);
  const Int p = dms::plex(l + 7).i;
  EXPECT_EQ(dms::plex(l + p).i, b.blockid[0].i);
  EXPECT_EQ(dms::plex(l + p + 1).i, b.blockid[1].i);
}

TEST(HostBlock, DiscardReturnsTheAreasTheBlockRetained) {
  host::start_engine("", "", false);
  host::Block b = host::make_block("B1", 2);
  Int len = 64, h1 = 0, h2 = 0, off = 0;
  DMS_ALLOCR(&len, &h1, &off);
  DMS_ALLOCI(&len, &h2, &off);
  b.intv[1855] = 2;
  b.intv[1856] = h1;
  b.intv[1857] = h2;
  host::discard(b);
  EXPECT_EQ(DMS_LOCATR(&h1), 0);
  EXPECT_EQ(DMS_LOCATI(&h2), 0);

  // A block that retained nothing keeps everything it has.
  host::Block c = host::make_block("B2", 2);
  Int h3 = 0;
  DMS_ALLOCR(&len, &h3, &off);
  host::discard(c);
  EXPECT_NE(DMS_LOCATR(&h3), 0);
}

}  // namespace

namespace {

// A failure the status table has no words for is named by the block's own last error, never by
// a message an earlier block issued; warnings do not name it.
TEST(HostBlock, StatusTextOfAFailureWithoutTableTextIsTheBlocksLastError) {
  host::start_engine("", "", false);
  host::Block b = host::make_block("B1", 2);
  b.blkctl[4] = -9998;
  dms::message("EARLIER", 1, 1, 4, {"      AN EARLIER BLOCK'S ERROR."});
  b.first_message = dms::messages().size();
  EXPECT_EQ(host::status_text(b), "");
  dms::message("VTRD3JAC", 1, 9998, 4, {"      RATE-BASED ANALYTIC JACOBIAN", "      IS NOT BUILT YET."});
  dms::message("LATER", 2, 5, 4, {"      A WARNING AFTER IT."});
  EXPECT_EQ(host::status_text(b), "VTRD3JAC: RATE-BASED ANALYTIC JACOBIAN IS NOT BUILT YET.");
  b.blkctl[4] = 0;
  EXPECT_EQ(host::status_text(b), "");
}

}  // namespace
