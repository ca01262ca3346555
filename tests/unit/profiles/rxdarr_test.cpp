// The efficiency arrangement: one group of stage-efficiency specifications laid out per stage and
// engine component (mode, anchor stage, interval to the next anchor, reference component, name)
// with the count of efficiency unknowns per stage, and the current efficiencies copied back into
// the specifications' values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"

namespace kdx::test {
namespace {

// Six stages; the simulation has four components, the column list three of them (1, 2, 4).
struct EfficiencyArrangement : ::testing::Test {
  static constexpr Int kStages = 6, kComps = 4;
  const Int n = 3;
  std::vector<Int> comp = {1, 2, 4};
  Real miss = 0;
  // The five lists.
  Int c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0;
  std::vector<Int> st1, st2, from3, to3, sel3, from4, to4, from5, to5;
  std::vector<Real> val1, val2, val3, val4, val5;
  std::vector<Real> prof = std::vector<Real>(size_t(3 * kStages), 0.0);
  // The output tables.
  std::vector<Int> mode = std::vector<Int>(size_t(kComps * kStages), 7), anchor = mode, interval = mode, ref = mode;
  std::vector<Word> names = std::vector<Word>(size_t(2 * kComps * kStages));
  std::vector<Int> counter = std::vector<Int>(size_t(kStages), 9), stwork = std::vector<Int>(16, 0);
  std::vector<Real> valwork = std::vector<Real>(16, 0.0);
  Int group = 0;

  void SetUp() override {
    dms::reset(1 << 14);
    KDXR_RDREA9.clear();
    KDXR_RDREA9.i(14) = 2;
    DMS_NCOMP.i(dmsw::NCOMP) = kComps;
    DMS_GLOBAL(9) = pack4("NONE"), DMS_GLOBAL(10) = pack4("GIVN");
    miss = DMS_RGLOB.r(dmsw::RMISS);
    // Component names, two words each.
    Int len = 2 * kComps, h = 0, off = 0;
    DMS_ALLOCI(&len, &h, &off);
    for (Int c = 1; c <= kComps; ++c) {
      dms::plex(off + 2 * c - 2) = pack4("CMP" + std::to_string(c));
      dms::plex(off + 2 * c - 1) = pack4("NAME");
    }
    DMS_IPOFF4.i(2) = off - 1;
    // A group of components 3 (not on the column) and 4, named "HEAVYEND".
    Int glen = 12, goff = 0;
    DMS_ALLOCI(&glen, &group, &goff);
    const Int o = DMS_LOCATI(&group);
    dms::plex(o + 2) = pack4("HEAV"), dms::plex(o + 3) = pack4("YEND");
    dms::plex(o + 7).i = 2, dms::plex(o + 8).i = 9;
    dms::plex(o + 9).i = 3, dms::plex(o + 10).i = 4;
    for (Int j = 1; j <= n; ++j)
      for (Int s = 1; s <= kStages; ++s) prof[size_t((j - 1) + n * (s - 1))] = 0.1 * Real(j) + 0.01 * Real(s);
  }
  void run(Int m) {
    auto p = [](auto& v) { return v.empty() ? nullptr : v.data(); };
    RXDARR(kStages, n, comp.data(), c1, p(st1), p(val1), c2, p(st2), p(val2), c3, p(from3), p(to3), p(sel3), p(val3),
           c4, p(from4), p(to4), p(val4), c5, p(from5), p(to5), p(val5), prof.data(), mode.data(), anchor.data(),
           interval.data(), ref.data(), names.data(), counter.data(), stwork.data(), valwork.data(), m);
  }
  size_t at(Int c, Int s) const { return size_t((c - 1) + kComps * (s - 1)); }
  std::string name(Int c, Int s) const { return rtrim(unpack_words(&names[2 * at(c, s)], 2)); }
  Real current(Int j, Int s) const { return prof[size_t((j - 1) + n * (s - 1))]; }
};

// With the efficiency mode word 0 or missing, mode 1 clears the tables and names every entry by
// the global pair, and nothing else is laid out.
TEST_F(EfficiencyArrangement, ModeWordZeroOrMissingOnlyInitialises) {
  c2 = 1, st2 = {3}, val2 = {0.5};
  for (Int e : {Int(0), DMS_GLOBAL.i(dmsw::IMISS)}) {
    KDXR_RDREA9.i(14) = e;
    std::fill(mode.begin(), mode.end(), 7), std::fill(counter.begin(), counter.end(), 9);
    run(1);
    for (Int s = 1; s <= kStages; ++s) {
      EXPECT_EQ(counter[size_t(s - 1)], 0);
      for (Int c = 1; c <= kComps; ++c) {
        EXPECT_EQ(mode[at(c, s)], 0);
        EXPECT_EQ(anchor[at(c, s)], 0);
        EXPECT_EQ(interval[at(c, s)], 0);
        EXPECT_EQ(ref[at(c, s)], 0);
        EXPECT_EQ(name(c, s), "NONEGIVN");
      }
    }
  }
}

// A stage list: each anchor covers the stages down to the next anchor (the first from stage 1,
// the last to the bottom), the stages after an anchor carry the distance to the next one (0
// after the last), every component refers to the first of the column; the list is sorted first;
// two items on one stage both count there; a stage number past the column is limited to it.
TEST_F(EfficiencyArrangement, StageListAnchorsCoverTheStagesToTheNextAnchor) {
  c2 = 4, st2 = {5, 2, 5, 9}, val2 = {0.6, 0.7, 0.65, 0.8};
  run(1);
  const Int want_anchor[] = {2, 2, 2, 2, 5, 6};
  for (Int s = 1; s <= kStages; ++s)
    for (Int c = 1; c <= kComps; ++c) {
      EXPECT_EQ(mode[at(c, s)], 2) << s;
      EXPECT_EQ(anchor[at(c, s)], want_anchor[s - 1]) << "stage " << s;
      EXPECT_EQ(ref[at(c, s)], 1) << s;
    }
  // The two items on stage 5 are two anchors there; the stages between stages 2 and 5 carry 3.
  for (Int s = 1; s <= kStages; ++s) EXPECT_EQ(interval[at(2, s)], s == 3 || s == 4 ? 3 : 0) << "stage " << s;
  EXPECT_EQ(counter, (std::vector<Int>{0, 1, 0, 0, 2, 1}));
}

// A stage before the first anchor takes the first anchor's stage with no interval; a fixed
// efficiency (mode 1) is laid out but counts no unknown.
TEST_F(EfficiencyArrangement, FixedEfficienciesCountNoUnknowns) {
  KDXR_RDREA9.i(14) = 1;
  c2 = 2, st2 = {4, 2}, val2 = {0.6, 0.7};
  run(1);
  EXPECT_EQ(counter, (std::vector<Int>(kStages, 0)));
  EXPECT_EQ(anchor[at(1, 1)], 2);
  EXPECT_EQ(interval[at(1, 1)], 0);
  EXPECT_EQ(interval[at(1, 3)], 2);
  EXPECT_EQ(mode[at(3, 6)], 1);
}

// Stage values by component: each component's own anchors, its own name and reference; a value
// missing for a component leaves that component's entries as they were; a component off the
// column list counts no unknown.
TEST_F(EfficiencyArrangement, ComponentValuesByStageFollowEachComponent) {
  c1 = 2, st1 = {4, 2};
  val1 = {0.5, miss, 0.6, 0.7,   // item 1 (stage 4): component 2 missing
          0.4, 0.45, miss, miss};  // item 2 (stage 2): components 3 and 4 missing
  run(1);
  for (Int s = 1; s <= kStages; ++s) {
    EXPECT_EQ(anchor[at(1, s)], s < 4 ? 2 : 4) << s;
    EXPECT_EQ(interval[at(1, s)], s == 3 ? 2 : 0) << s;
    EXPECT_EQ(anchor[at(2, s)], 2) << s;
    EXPECT_EQ(anchor[at(4, s)], 4) << s;
    EXPECT_EQ(ref[at(4, s)], 4);
    EXPECT_EQ(name(4, s), "CMP4NAME");
    EXPECT_EQ(name(1, s), "CMP1NAME");
  }
  // Component 1 counts on stages 2 and 4, component 2 on 2, component 4 on 4; component 3 is not
  // on the column.
  EXPECT_EQ(counter, (std::vector<Int>{0, 2, 0, 2, 0, 0}));
  // Arranged again without clearing: a missing value leaves what was there.
  std::fill(anchor.begin(), anchor.end(), 0);
  anchor[at(2, 5)] = 77;
  c1 = 1, st1 = {3}, val1 = {0.5, miss, miss, miss};
  run(0);
  EXPECT_EQ(anchor[at(2, 5)], 77);
  EXPECT_EQ(anchor[at(1, 5)], 3);
}

// Ranges with a selector: all components (named "ALL", referring to the column's first), one
// component (counted only when on the column), a group (its name, its first member on the column
// as reference, counted once); selectors 0 and -2 are skipped; the other lists then wait.
TEST_F(EfficiencyArrangement, RangesWithASelectorCoverAllOneOrAGroup) {
  c3 = 5, from3 = {1, 3, 4, 2, 2}, to3 = {2, 3, 8, 6, 6}, sel3 = {-1, 3, -group, 0, -2}, val3 = {0.5, 0.6, 0.7, 0.1, 0.1};
  c2 = 1, st2 = {6}, val2 = {0.9};
  run(1);
  for (Int c = 1; c <= kComps; ++c) {
    EXPECT_EQ(name(c, 2), "ALL");
    EXPECT_EQ(anchor[at(c, 2)], 1);
    EXPECT_EQ(ref[at(c, 2)], 1);
  }
  EXPECT_EQ(anchor[at(3, 3)], 3);
  EXPECT_EQ(ref[at(3, 3)], 3);
  EXPECT_EQ(name(3, 3), "CMP3NAME");
  EXPECT_EQ(mode[at(1, 3)], 0);  // the selector names component 3 alone
  for (Int s = 4; s <= kStages; ++s)
    for (Int c : {3, 4}) {
      EXPECT_EQ(anchor[at(c, s)], 4) << s;
      EXPECT_EQ(ref[at(c, s)], 4) << s;  // component 3 is not on the column
      EXPECT_EQ(name(c, s), "HEAVYEND");
    }
  EXPECT_EQ(mode[at(1, 5)], 0);
  // Stage 6 got nothing from the stage list.
  EXPECT_EQ(anchor[at(1, 6)], 0);
  EXPECT_EQ(counter, (std::vector<Int>{1, 0, 0, 1, 0, 0}));
}

// Values over ranges for every component: the range list; with it given, the ranges by
// component wait. Alone, those lay out each component whose value is present.
TEST_F(EfficiencyArrangement, RangeValuesForEveryComponentOrByComponent) {
  c5 = 1, from5 = {2}, to5 = {3}, val5 = {0.5};
  c4 = 1, from4 = {5}, to4 = {6}, val4 = {0.4, miss, 0.5, 0.6};
  KDXR_RDREA9.i(14) = -1;
  run(1);
  for (Int c = 1; c <= kComps; ++c) {
    EXPECT_EQ(anchor[at(c, 3)], 2);
    EXPECT_EQ(ref[at(c, 3)], 1);
    EXPECT_EQ(mode[at(c, 3)], -1);
    EXPECT_EQ(mode[at(c, 5)], 0);
  }
  EXPECT_EQ(counter, (std::vector<Int>{0, 1, 0, 0, 0, 0}));
  c5 = 0;
  run(1);
  EXPECT_EQ(mode[at(2, 5)], 0);
  for (Int c : {1, 3, 4}) {
    EXPECT_EQ(anchor[at(c, 6)], 5);
    EXPECT_EQ(ref[at(c, 6)], c);
    EXPECT_EQ(name(c, 6), "CMP" + std::to_string(c) + "NAME");
  }
  EXPECT_EQ(counter, (std::vector<Int>{0, 0, 0, 0, 2, 0}));
}

// Mode 2 copies the column's efficiencies back into the first non-empty list: the first
// column position for every-component entries, the selected component's, a group's last member
// on the column, and per component only where a value was given.
TEST_F(EfficiencyArrangement, CurrentValuesGoBackIntoTheSpecifications) {
  c3 = 4, from3 = {2, 3, 4, 5}, to3 = {2, 3, 4, 5}, sel3 = {-1, 2, -group, 3}, val3 = {0, 0, 0, -5};
  run(2);
  EXPECT_EQ(val3, (std::vector<Real>{current(1, 2), current(2, 3), current(3, 4), -5.0}));
  c3 = 0, c2 = 2, st2 = {3, 5}, val2 = {0, 0};
  run(2);
  EXPECT_EQ(val2, (std::vector<Real>{current(1, 3), current(1, 5)}));
  c2 = 0, c1 = 1, st1 = {4}, val1 = {0, miss, 0, 0};
  run(2);
  EXPECT_EQ(val1, (std::vector<Real>{current(1, 4), miss, 0.0, current(3, 4)}));
  c1 = 0, c5 = 1, from5 = {6}, to5 = {6}, val5 = {0};
  run(2);
  EXPECT_EQ(val5[0], current(1, 6));
  // Mode 2 lays nothing out.
  EXPECT_EQ(mode[at(1, 1)], 7);
}

}  // namespace
}  // namespace kdx::test
