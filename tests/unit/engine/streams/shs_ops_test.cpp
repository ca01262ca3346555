// Stream operations leave the words the host keeps after a stream's vector (its ID) alone.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/streams/shs.h"

namespace kdx {
namespace {

// A material stream as the host makes it: the vector, then the ID in two words.
Int host_stream(const std::string& id, Real fill) {
  Int len = shs::stream_length(DMS_NCOMP.i(dmsw::NCOMP)) + 2, h = 0, off = 0;
  EXPECT_EQ(DMS_ALLOCR(&len, &h, &off), 0);
  for (Int k = 0; k < len - 2; ++k) dms::plex(off + k).r = fill;
  dms::plex(off + len - 2) = pack4(id.substr(0, 4));
  dms::plex(off + len - 1) = pack4(id.substr(4, 4));
  return h;
}

std::string id_of(Int h) {
  const Int off = SHS_LOCATS(&h), len = DMS_LENTHR(&h);
  return unpack_words(&dms::plex(off + len - 2), 2);
}

TEST(StreamOperations, ClearingAndCopyingKeepTheStreamIds) {
  dms::reset(1 << 16);
  DMS_NCOMP.i(dmsw::NCOMP) = 3;
  const Int a = host_stream("FEED    ", 1.5), b = host_stream("DIST    ", 2.5);
  SHS_SSCOPY(&a, &b);
  EXPECT_EQ(id_of(b), "DIST    ");
  EXPECT_EQ(dms::plex(SHS_LOCATS(&b)).r, 1.5);
  const Int one = 1;
  SHS_SMISSO(&one, &a);
  EXPECT_EQ(id_of(a), "FEED    ");
  const Int off = SHS_LOCATS(&a);
  for (Int k = 0; k < shs::stream_length(3); ++k) EXPECT_EQ(dms::plex(off + k).r, DMS_RGLOB.r(dmsw::RMISS)) << k;
  dms::reset();
}

}  // namespace
}  // namespace kdx
