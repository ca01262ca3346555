#include <gtest/gtest.h>

#include <cstring>

#include "engine/dms/blkid.h"
#include "engine/dms/dms.h"
#include "engine/dms/mvbyt.h"
#include "engine/dms/lclist.h"
#include "engine/rt/rt.h"
#include "src/shared/message.h"
#include "src/shared/proptable.h"
#include "core/text.h"

using namespace kdx;

class DataStore : public ::testing::Test {
 protected:
  void SetUp() override { dms::reset(1 << 12); }
  void TearDown() override { dms::reset(); }
};

TEST_F(DataStore, AllocateResizeKeepingContentsAndFree) {
  Int len = 10, h = 0, off = 0;
  ASSERT_EQ(DMS_ALLOCR(&len, &h, &off), 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(DMS_LOCATI(&h), off);
  for (Int k = 0; k < 10; ++k) dms::plex(off + k).r = 1.5 * k;
  const Int first = off;
  // A second area behind the first forces the resize to move it.
  Int len2 = 5, h2 = 0, off2 = 0;
  DMS_ALLOCI(&len2, &h2, &off2);
  Int big = 100, off3 = 0;
  ASSERT_EQ(DMS_RALOCR(&h, &big, &off3), 0);
  EXPECT_EQ(DMS_LENTHR(&h), 100);
  EXPECT_EQ(DMS_LOCATI(&h), off3);
  for (Int k = 0; k < 10; ++k) EXPECT_EQ(dms::plex(off3 + k).r, 1.5 * k);
  for (Int k = 10; k < 100; ++k) EXPECT_EQ(dms::plex(off3 + k).r, 0.0);
  // The room the moved area left is used again, first fit.
  Int h4 = 0, off4 = 0;
  DMS_ALLOCI(&len2, &h4, &off4);
  EXPECT_EQ(off4, first);
  DMS_ATFREE(&h2);
  EXPECT_EQ(DMS_LOCATI(&h2), 0);
}

TEST_F(DataStore, ExhaustionIsAStatusNotAnOverrun) {
  Int len = 1 << 13, h = 7, off = 7;
  EXPECT_EQ(DMS_ALLOCR(&len, &h, &off), -1);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(off, 0);
  Int small = 100, hs = 0, offs = 0;
  ASSERT_EQ(DMS_ALLOCR(&small, &hs, &offs), 0);
  EXPECT_EQ(DMS_RALOCR(&hs, &len, &offs), -1);
  EXPECT_EQ(DMS_LENTHR(&hs), 100);  // the area is left as it was
  EXPECT_THROW(dms::plex(dms::store_used() + 1), BoundsError);
}

// The fit check before a run places nothing: it says whether areas of those lengths go in,
// one after another in the room there is, and leaves the high-water mark where it was, so the
// areas the run then lays out need no clearing of words nobody wrote.
TEST_F(DataStore, RoomForPlacesNothing) {
  Int len = 100, h = 0, off = 0;
  ASSERT_EQ(DMS_ALLOCR(&len, &h, &off), 0);
  const Int mark = dms::store_used();
  const Int room = dms::store_capacity() - mark;
  struct Case {
    std::initializer_list<Int> lengths;
    bool fits;
  };
  const Case cases[] = {{{room}, true},          {{room + 1}, false},  {{room / 2, room / 2}, true},
                        {{room / 2 + 1, room / 2 + 1}, false}, {{0, 0}, true}, {{-1}, false},
                        {{room, 0}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(dms::room_for(c.lengths), c.fits) << *c.lengths.begin();
    EXPECT_EQ(dms::store_used(), mark);
  }
  // The room a freed area leaves counts too (here the top one: one gap to the end), and an
  // area then laid out there is where the check found room for it.
  DMS_ATFREE(&h);
  EXPECT_TRUE(dms::room_for({100, room}));
  EXPECT_FALSE(dms::room_for({101, room}));
  EXPECT_TRUE(dms::room_for({room + 100}));
  EXPECT_EQ(dms::store_used(), mark);
  Int h2 = 0, off2 = 0, all = room + 100;
  ASSERT_EQ(DMS_ALLOCR(&all, &h2, &off2), 0);
  EXPECT_EQ(off2, off);
  EXPECT_EQ(dms::store_used(), mark + room);
}

// A reset between columns hands a large store back cleared: every word the last column wrote,
// up to its high-water mark and past the last whole page, reads zero in the next column's areas.
TEST_F(DataStore, ResetAfterALargeColumnLeavesEveryWordZero) {
  const Int cap = Int(1) << 18;  // 2 MB: past the size where the pages are handed back
  for (int pass = 0; pass < 2; ++pass) {
    dms::reset(cap);
    Int len = cap - 1000 + 3, h = 0, off = 0;  // a high-water mark that ends inside a page
    ASSERT_EQ(DMS_ALLOCR(&len, &h, &off), 0);
    for (Int k = 0; k < len; ++k) EXPECT_EQ(dms::plex(off + k).i, 0) << "pass " << pass << " word " << k;
    for (Int k = 0; k < len; ++k) dms::plex(off + k).r = 1.0 + Real(k);
  }
  EXPECT_EQ(DMS_RGLOB.r(dmsw::FLOOR), dms::kFloor);
}

TEST_F(DataStore, GlobalsHoldTheEngineValues) {
  EXPECT_EQ(DMS_GLOBAL.i(kdx::dmsw::IMISS), dms::kIntMissing);
  EXPECT_EQ(DMS_RGLOB.r(kdx::dmsw::RMISS), dms::kRealMissing);
  EXPECT_GT(DMS_RGLOB.r(kdx::dmsw::FLOOR), 0.0);
  EXPECT_GT(DMS_RGLOB.r(kdx::dmsw::TUPPER), DMS_RGLOB.r(kdx::dmsw::TLOWER));
  Int two = dms::kGlobalPointer;
  EXPECT_GT(DMS_LOCATI(&two), 0);
}

// The run driver reads the solver option through the global block: word 199 the options record,
// its word 65 the option's one-word record. Setting it twice reuses the records.
TEST_F(DataStore, ExternalSolverOptionIsWhereTheRunDriverReadsIt) {
  auto option = [] {
    Int global = dms::kGlobalPointer;
    const Int g = DMS_LOCATI(&global);
    Int options = dms::plex(g + 199 - 1).i;
    if (options == 0) return Int(-1);
    Int flag = dms::plex(DMS_LOCATI(&options) + 65 - 1).i;
    return flag == 0 ? Int(-1) : dms::plex(DMS_LOCATI(&flag)).i;
  };
  EXPECT_EQ(option(), -1);
  dms::set_external_solver(true);
  EXPECT_EQ(option(), 1);
  const Int used = dms::store_used();
  dms::set_external_solver(false);
  EXPECT_EQ(option(), 0);
  dms::set_external_solver(true);
  EXPECT_EQ(option(), 1);
  EXPECT_EQ(dms::store_used(), used);
}

TEST_F(DataStore, MessageLevelFilterAndExactLines) {
  rt::open_buffer(dms::kHistoryUnit);
  Name8 n = name8("UDL3II");
  // Level 3 against a level word of 2: not written.
  EXPECT_FALSE(message(n, 3, 7010, 2, {"      NOT THIS ONE"}));
  EXPECT_TRUE(dms::messages().empty());
  EXPECT_TRUE(message(n, 1, 7060, 2, {"      ZERO FEED - BLOCK BYPASSED.", "      SECOND"}));
  ASSERT_EQ(dms::messages().size(), 1u);
  const auto& m = dms::messages()[0];
  EXPECT_EQ(m.routine, "UDL3II");
  EXPECT_EQ(m.number, 7060);
  EXPECT_EQ(m.level, 1);
  ASSERT_EQ(m.lines.size(), 2u);
  EXPECT_EQ(m.lines[0], "      ZERO FEED - BLOCK BYPASSED.");
  // The history file carries the header and the lines.
  const auto& h = rt::buffer(dms::kHistoryUnit);
  ASSERT_GE(h.size(), 3u);
  EXPECT_NE(h[0].find("7060"), std::string::npos);
  EXPECT_EQ(h[1], "      ZERO FEED - BLOCK BYPASSED.");
  rt::close_all();
}

// A block's identifier lies at the offset its record's word 8 holds (the host's record puts it
// at words 191 and 192); a pointer that locates no record, or a record without the offset,
// answers 0.
TEST_F(DataStore, BlockIdentifierIsWhereTheBlockRecordSays) {
  Int len = 200, block = 0, l = 0;
  ASSERT_EQ(DMS_ALLOCI(&len, &block, &l), 0);
  dms::plex(l + 7).i = 190;
  dms::plex(l + 190) = pack4("COL1");
  dms::plex(l + 191) = pack4("TOP");
  Int bare = 0, lb = 0;
  ASSERT_EQ(DMS_ALLOCI(&len, &bare, &lb), 0);
  Int unknown = block + 50;
  const struct {
    Int* pointer;
    Int id;
  } cases[] = {{&block, l + 190}, {&bare, 0}, {&unknown, 0}};
  for (const auto& c : cases) {
    Int id = -1;
    DMS_BLKID(c.pointer, &id);
    EXPECT_EQ(id, c.id) << *c.pointer;
  }
  Int id = 0;
  DMS_BLKID(&block, &id);
  const Word w[2] = {dms::plex(id), dms::plex(id + 1)};
  EXPECT_EQ(unpack_words(w, 2), "COL1TOP ");
}

// One character between packed texts, four to a word: the key "KOL_" takes the four characters
// of a tail at its positions 5 to 8; the blank half of every word stays blank.
TEST_F(DataStore, OneCharacterMovesBetweenPackedTexts) {
  const Word src[2] = {pack4("ABCD"), pack4("EFGH")};
  const struct {
    Int from, to;
    const char* after;
  } cases[] = {{1, 5, "KOL_AARG"}, {6, 1, "FOL_TARG"}, {4, 8, "KOL_TARD"}, {8, 4, "KOLHTARG"},
               {0, 2, "KOL_TARG"}, {3, 0, "KOL_TARG"}};
  for (const auto& c : cases) {
    Word key[2] = {pack4("KOL_"), pack4("TARG")};
    DMS_MVBYT(src, &c.from, key, &c.to);
    EXPECT_EQ(unpack_words(key, 2), c.after) << c.from << " " << c.to;
    for (const Word& k : key) EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&k) + 4, "    ", 4), 0);
  }
  Word key[2] = {pack4("KOL_"), pack4("")};
  for (Int c = 1; c <= 4; ++c) {
    const Int to = 4 + c;
    DMS_MVBYT(&src[1], &c, key, &to);
  }
  EXPECT_EQ(unpack_words(key, 2), "KOL_EFGH");
}

// The property tables of the list in use: each table's 2 N words lie in words of its own, apart
// from the work areas around them and from each other, whatever word 2 of DMS_LCLIST holds; a
// reset or more components make them again.
TEST_F(DataStore, PropertyTablesHaveWordsOfTheirOwn) {
  DMS_NCOMP.i(dmsw::NCOMP) = 5;
  Int len = 8, before = 0, boff = 0;
  ASSERT_EQ(DMS_ALLOCR(&len, &before, &boff), 0);
  const Int t24 = 24, t35 = 35, count = 5;
  const Int o24 = DMS_ALIPOFF3(&t24, &count), o35 = DMS_ALIPOFF3(&t35, &count);
  Int after = 0, aoff = 0;
  ASSERT_EQ(DMS_ALLOCR(&len, &after, &aoff), 0);
  ASSERT_GT(o24, 0);
  ASSERT_GT(o35, 0);
  EXPECT_EQ(DMS_LCLIST.i(1), 5);
  EXPECT_EQ(DMS_ALIPOFF3(&t24, &count), o24);  // kept
  for (Int k = 0; k < len; ++k) dms::plex(boff + k).r = -1.0, dms::plex(aoff + k).r = -2.0;
  const Int w2 = DMS_LCLIST.i(2);
  for (Int i = 1; i <= 10; ++i) dms::plex(w2 + o24 + i).r = 24.0, dms::plex(w2 + o35 + i).r = 35.0;
  for (Int i = 1; i <= 10; ++i) EXPECT_EQ(dms::plex(w2 + o24 + i).r, 24.0) << i;
  for (Int k = 0; k < len; ++k) EXPECT_EQ(dms::plex(boff + k).r + dms::plex(aoff + k).r, -3.0) << k;
  Int global = dms::kGlobalPointer;
  EXPECT_GT(w2 + o24 + 1, DMS_LOCATI(&global) + 199);
  // The model's reset of the activity table: its first word alone takes the marker; an offset
  // of 0 (no table) writes nothing.
  const Real first = dms::plex(1).r;
  mark_activity_table(o24);
  mark_activity_table(0);
  EXPECT_EQ(dms::plex(w2 + o24 + 1).r, dms::kRealMissing);
  EXPECT_EQ(dms::plex(w2 + o24 + 2).r, 24.0);
  EXPECT_EQ(dms::plex(1).r, first);
  // The list's position moves the offset, not the table.
  DMS_LCLIST.i(2) = 7;
  EXPECT_EQ(DMS_ALIPOFF3(&t24, &count) + 7, o24 + w2);
  DMS_LCLIST.i(2) = w2;
  // No table outside 1 to 80.
  for (Int t : {0, 81, -24}) EXPECT_EQ(DMS_ALIPOFF3(&t, &count), 0) << t;
  // More components than the table was made for: a table with room for them all.
  DMS_NCOMP.i(dmsw::NCOMP) = 9;
  const Int grown = DMS_ALIPOFF3(&t24, &count);
  const Int top = dms::store_used();
  dms::plex(DMS_LCLIST.i(2) + grown + 18).r = 1.0;
  EXPECT_LE(DMS_LCLIST.i(2) + grown + 18, top);
  EXPECT_EQ(DMS_LCLIST.i(1), 9);
  // A reset forgets the tables; the next request makes a cleared one.
  dms::reset(1 << 12);
  DMS_NCOMP.i(dmsw::NCOMP) = 3;
  const Int fresh = DMS_ALIPOFF3(&t24, &count);
  ASSERT_GT(fresh, 0);
  for (Int i = 1; i <= 6; ++i) EXPECT_EQ(dms::plex(DMS_LCLIST.i(2) + fresh + i).r, 0.0);
}

// The copies: count words in order, overlapping either way as if through a buffer; no count, no copy.
TEST_F(DataStore, CopiesOfWordsAndReals) {
  struct Case {
    int from, to, count;
    std::vector<Int> want;
  };
  const std::vector<Case> cases = {
      {0, 4, 3, {1, 2, 3, 4, 1, 2, 3, 8}},   // apart
      {0, 1, 4, {1, 1, 2, 3, 4, 6, 7, 8}},   // forward overlap
      {2, 0, 5, {3, 4, 5, 6, 7, 6, 7, 8}},   // backward overlap
      {0, 4, 0, {1, 2, 3, 4, 5, 6, 7, 8}},   // none
      {0, 4, -2, {1, 2, 3, 4, 5, 6, 7, 8}},  // none
  };
  for (const Case& c : cases) {
    std::vector<Int> w = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<Real> r(w.begin(), w.end());
    const Int n = c.count;
    DMS_COPY(w.data() + c.from, w.data() + c.to, &n);
    DMS_RCOPY(r.data() + c.from, r.data() + c.to, &n);
    EXPECT_EQ(w, c.want) << c.from << " " << c.to << " " << c.count;
    for (size_t k = 0; k < r.size(); ++k) EXPECT_EQ(r[k], Real(c.want[k])) << k;
  }
}
