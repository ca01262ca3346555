// Stream operations leave the words the host keeps after a stream's vector (its ID) alone.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"
#include "engine/uu/smult.h"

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

// The offset-based copy and clear of a material and of a heat stream: the vector words only, the
// identifier words after them untouched; an offset below 1 (a stream not located) changes nothing.
TEST(StreamOperations, OffsetCopyAndClearTouchTheVectorOnly) {
  dms::reset(1 << 16);
  DMS_NCOMP.i(dmsw::NCOMP) = 3;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  struct Case {
    Int len;  // words of the vector
    const char* from_id;
    const char* to_id;
  };
  for (const Case& c : {Case{shs::stream_length(3), "FEED    ", "DIST    "}, Case{3, "QIN     ", "QOUT    "}}) {
    Int la = c.len + 2, lb = c.len + 2, a = 0, b = 0, oa = 0, ob = 0;
    ASSERT_EQ(DMS_ALLOCR(&la, &a, &oa), 0);
    ASSERT_EQ(DMS_ALLOCR(&lb, &b, &ob), 0);
    for (Int k = 0; k < c.len; ++k) dms::plex(oa + k).r = 1.0 + k, dms::plex(ob + k).r = -1.0;
    dms::plex(oa + c.len) = pack4(std::string(c.from_id).substr(0, 4));
    dms::plex(oa + c.len + 1) = pack4(std::string(c.from_id).substr(4, 4));
    dms::plex(ob + c.len) = pack4(std::string(c.to_id).substr(0, 4));
    dms::plex(ob + c.len + 1) = pack4(std::string(c.to_id).substr(4, 4));
    const Int none = 0;
    SHS_JQSCPY(&a, &oa, &none);
    SHS_JQSCPY(&a, &none, &ob);
    EXPECT_EQ(dms::plex(ob).r, -1.0) << c.len;
    SHS_JQSCPY(&a, &oa, &ob);
    for (Int k = 0; k < c.len; ++k) EXPECT_EQ(dms::plex(ob + k).r, 1.0 + k) << c.len << " " << k;
    EXPECT_EQ(id_of(b), c.to_id);
    SHS_SMISS(&a, &none);
    SHS_SMISS(&a, &oa);
    for (Int k = 0; k < c.len; ++k) EXPECT_EQ(dms::plex(oa + k).r, miss) << c.len << " " << k;
    EXPECT_EQ(id_of(a), c.from_id);
  }
  dms::reset();
}

// The substream table of this engine's streams: one mixed vector at the stream's first word.
TEST(StreamOperations, SubstreamTableIsTheOneMixedVector) {
  dms::reset(1 << 16);
  DMS_NCOMP.i(dmsw::NCOMP) = 3;
  const Int s = host_stream("FEED    ", 0.0);
  Int n = SHS_NPHASE(&s), pos[1] = {0}, types[1] = {0};
  ASSERT_EQ(n, 1);
  SHS_STRVEC(&s, &n, pos, types);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(types[0], 1);
  dms::reset();
}

// Scaling a material stream scales its flows (a component mass balance of the scaled stream
// still closes) and keeps its state; a heat stream's duty scales, its temperatures do not.
TEST(StreamOperations, ScalingMultipliesFlowsAndDutyOnly) {
  dms::reset(1 << 16);
  DMS_NCOMP.i(dmsw::NCOMP) = 3;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int m = host_stream("FEED    ", 0.0), off = SHS_LOCATS(&m);
  const Real flows[3] = {0.25, 0.5, miss};
  for (Int i = 0; i < 3; ++i) dms::plex(off + i).r = flows[i];
  dms::plex(off + 3).r = 0.75;
  for (Int w = 2; w <= 9; ++w) dms::plex(off + 2 + w).r = 100.0 + w;
  const Real two = 2.0;
  UU_SMULT(&m, &two);
  EXPECT_EQ(dms::plex(off).r, 0.5);
  EXPECT_EQ(dms::plex(off + 1).r, 1.0);
  EXPECT_EQ(dms::plex(off + 2).r, miss);
  EXPECT_EQ(dms::plex(off + 3).r, dms::plex(off).r + dms::plex(off + 1).r);
  for (Int w = 2; w <= 9; ++w) EXPECT_EQ(dms::plex(off + 2 + w).r, 100.0 + w) << w;
  EXPECT_EQ(id_of(m), "FEED    ");
  Int len = 5, q = 0, qo = 0;
  ASSERT_EQ(DMS_ALLOCR(&len, &q, &qo), 0);
  dms::plex(qo).r = -3.0e6, dms::plex(qo + 1).r = 350.0, dms::plex(qo + 2).r = 300.0;
  const Real half = 0.5;
  UU_SMULT(&q, &half);
  EXPECT_EQ(dms::plex(qo).r, -1.5e6);
  EXPECT_EQ(dms::plex(qo + 1).r, 350.0);
  EXPECT_EQ(dms::plex(qo + 2).r, 300.0);
  dms::reset();
}

}  // namespace
}  // namespace kdx
