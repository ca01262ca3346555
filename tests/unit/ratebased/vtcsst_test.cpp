// The column-section table: which sections become records, their groups, the stages each section
// claims, HETP from the packed height, and the shared diameter written back into the input.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/residuals/film.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

constexpr Real kCsMiss = 1.0e35;

// A block input laid out by hand: lists are appended past the fixed words.
struct CsInput {
  std::vector<Int> intv = std::vector<Int>(1900, 0);
  std::vector<Real> realv = std::vector<Real>(1, 0.0);
  Int next_i = 1851;
  void ilist(Int w, std::vector<Int> v) {
    intv[size_t(w - 1)] = next_i;
    for (Int x : v) intv[size_t(next_i++ - 1)] = x;
  }
  void rlist(Int w, std::vector<Real> v) {
    intv[size_t(w - 1)] = Int(realv.size()) + 1;
    for (Real x : v) realv.push_back(x);
  }
  Real& r(Int w, Int k) { return realv[size_t(intv[size_t(w - 1)] + k - 2)]; }
};

// One packed section (kind 1) and one tray section (kind 2) with the given stages; the caller
// adds the rate-based entries it wants.
CsInput cs_two_sections(Int p1, Int p2, Int t1, Int t2) {
  CsInput in;
  in.intv[525 - 1] = 1;
  in.ilist(494, {7});
  in.ilist(495, {p1});
  in.ilist(496, {p2});
  in.rlist(509, {1.2});
  in.rlist(1484, {kCsMiss});
  in.ilist(516, {0});
  in.rlist(1486, {kCsMiss});
  in.rlist(507, {kCsMiss});
  in.rlist(506, {6.0});
  in.intv[659 - 1] = 1;
  in.ilist(614, {9});
  in.ilist(615, {t1});
  in.ilist(616, {t2});
  in.rlist(620, {1.5});
  in.rlist(1495, {kCsMiss});
  in.ilist(639, {1});
  in.ilist(656, {5});
  return in;
}

// A rate-based entry for packed section ID 7: both films, 4 liquid film points, flow model 3,
// bottom area factor as given.
void cs_packed_entry(CsInput& in, Int lfilm, Int vfilm, Real areaf2) {
  in.intv[1745 - 1] = 1;
  in.ilist(1684, {7});
  in.ilist(1685, {1});
  in.ilist(1686, {lfilm});
  in.ilist(1687, {vfilm});
  in.ilist(1705, {4});
  in.ilist(1707, {0});
  in.ilist(1709, {dms::kIntMissing});
  in.ilist(1724, {3});
  in.rlist(1694, {1.3});
  in.rlist(1736, {areaf2});
  in.rlist(1733, {kCsMiss});
}

class ColumnSections : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    reset_records();
    ASSERT_EQ(DMS_GLOBAL.i(dmsw::IMISS), dms::kIntMissing);
    ASSERT_EQ(DMS_RGLOB.r(dmsw::RMISS), kCsMiss);
    TPSR_RD3X1.i(rd3x1::NSTG) = 15;
    VT_VTMODE.i(words::VTCALC) = 2;
    VT_VTMODE.i(words::VTHYDR) = 1;
  }
  void TearDown() override {
    VTCSF2();
    reset_records();
  }
  void run(CsInput& in) {
    hyd_.assign(15, -9);
    rb_.assign(15, -9);
    scratch_.assign(8, 0);
    Int m = 15;
    VTCSST(m, IVec(hyd_.data(), 15), IVec(rb_.data(), 15), IVec(in.intv.data(), Int(in.intv.size())),
           RVec(in.realv.data(), Int(in.realv.size())), IVec(scratch_.data(), 8));
  }
  static Int ci(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).i; }
  static Real cr(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).r; }
  std::vector<Int> hyd_, rb_, scratch_;
};

// A rate-based packed section over stages 2-11 and a hydraulic tray section over 12-14: one
// record each, in their own groups, each stage claimed by its section, nothing elsewhere.
TEST_F(ColumnSections, PackedAndTraySectionsClaimTheirStages) {
  CsInput in = cs_two_sections(2, 11, 12, 14);
  cs_packed_entry(in, 3, 2, kCsMiss);
  run(in);
  ASSERT_NE(VT_COLSEC.i(colsec::HANDLE), 0);
  ASSERT_EQ(VT_COLSEC.i(colsec::NSEC), 2);
  EXPECT_EQ(VT_COLSEC.i(colsec::NGRP), 2);
  for (Int q = 1; q <= 15; ++q) {
    SCOPED_TRACE(q);
    EXPECT_EQ(rb_[size_t(q - 1)], q >= 2 && q <= 11 ? 1 : 0);
    EXPECT_EQ(hyd_[size_t(q - 1)], q >= 12 && q <= 14 ? 2 : 0);
  }
  // The packed section: rate-based only, its entry's codes, defaults where the entry is silent.
  EXPECT_EQ(ci(colsec::MODE, 1), colsec::RATE_BASED);
  EXPECT_EQ(ci(colsec::TYPE, 1), colsec::PACKED);
  EXPECT_EQ(ci(colsec::GROUP, 1), 1);
  EXPECT_EQ(ci(colsec::LFILM, 1), 3);
  EXPECT_EQ(ci(colsec::VFILM, 1), 2);
  EXPECT_EQ(ci(colsec::LPTS, 1), 4);
  EXPECT_EQ(ci(colsec::FLOW, 1), 3);
  EXPECT_EQ(ci(colsec::DESIGN, 1), 0);  // the missing marker means "rate the column"
  EXPECT_EQ(cr(colsec::AREAF, 1), 1.3);
  EXPECT_GT(ci(colsec::AREAF_POS, 1), 0);
  EXPECT_EQ(cr(colsec::HTFAC, 1), 1.0);
  EXPECT_EQ(cr(colsec::KLFAC, 1), 1.0);
  EXPECT_EQ(ci(colsec::KLFAC_POS, 1), 0);
  EXPECT_EQ(cr(colsec::BFLOOD, 1), 0.8);
  // 6 m of packing over 10 stages: 0.6 m a stage, kept in the section's HETP slot.
  EXPECT_DOUBLE_EQ(cr(colsec::HETP, 1), 0.6);
  EXPECT_DOUBLE_EQ(in.r(1486, 1), 0.6);
  EXPECT_EQ(ci(colsec::HETP_POS, 1), in.intv[1486 - 1]);
  // The tray section with tray type 5: hydraulic only, no rate-based entry, no HETP.
  EXPECT_EQ(ci(colsec::MODE, 2), colsec::HYDRAULIC);
  EXPECT_EQ(ci(colsec::TYPE, 2), colsec::TRAY_KIND5);
  EXPECT_EQ(ci(colsec::GROUP, 2), 2);
  EXPECT_EQ(ci(colsec::LFILM, 2), 0);
  EXPECT_EQ(ci(colsec::FLOW, 2), 1);
  EXPECT_EQ(ci(colsec::AREAF_POS, 2), 0);
  EXPECT_EQ(cr(colsec::HETP, 2), kCsMiss);
  EXPECT_EQ(ci(colsec::HETP_POS, 2), 0);
  // Without a design-mode section each group takes its sections' own diameters back.
  EXPECT_EQ(cr(colsec::GDIAM, 1), 1.2);
  EXPECT_EQ(cr(colsec::GDIAM, 2), 1.5);
  EXPECT_EQ(in.r(1484, 1), 1.2);
  EXPECT_EQ(in.r(1495, 1), 1.5);
  EXPECT_EQ(ci(colsec::GFIRST, 2), 12);
  EXPECT_EQ(ci(colsec::GLAST, 2), 14);
}

// Overlapping stages join one group: one shell, the larger diameter in both sections' slots.
TEST_F(ColumnSections, OverlappingSectionsShareOneDiameter) {
  CsInput in = cs_two_sections(2, 8, 6, 12);
  cs_packed_entry(in, 2, 2, kCsMiss);
  run(in);
  ASSERT_EQ(VT_COLSEC.i(colsec::NSEC), 2);
  EXPECT_EQ(VT_COLSEC.i(colsec::NGRP), 1);
  EXPECT_EQ(ci(colsec::GROUP, 1), 1);
  EXPECT_EQ(ci(colsec::GROUP, 2), 1);
  EXPECT_EQ(cr(colsec::GDIAM, 1), 1.5);
  EXPECT_EQ(in.r(1484, 1), 1.5);
  EXPECT_EQ(in.r(1495, 1), 1.5);
  EXPECT_EQ(ci(colsec::GFIRST, 1), 2);
  EXPECT_EQ(ci(colsec::GLAST, 1), 12);
  // Each kind of section keeps its own stages, the overlap included.
  EXPECT_EQ(rb_[7 - 1], 1);
  EXPECT_EQ(hyd_[7 - 1], 2);
  EXPECT_EQ(hyd_[5 - 1], 0);
}

// Which entries make the packed section rate-based, and when its bottom area factor is kept.
TEST_F(ColumnSections, RateBasedEntriesAndBottomFactor) {
  struct Case {
    const char* what;
    Int p1, p2, lfilm, vfilm;
    Real areaf2;
    Int records;
    bool bottom_pos;
  };
  const Case cases[] = {
      {"both films modelled, bottom factor given", 2, 6, 2, 2, 0.7, 2, true},
      {"a single stage keeps no bottom factor", 4, 4, 2, 2, 0.7, 2, false},
      {"no bottom factor given", 2, 6, 2, 0, kCsMiss, 2, false},
      {"both film codes 0: not rate-based", 2, 6, 0, 0, 0.7, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VTCSF2();
    CsInput in = cs_two_sections(c.p1, c.p2, 12, 14);
    cs_packed_entry(in, c.lfilm, c.vfilm, c.areaf2);
    run(in);
    ASSERT_EQ(VT_COLSEC.i(colsec::NSEC), c.records);
    if (c.records == 1) {
      EXPECT_EQ(ci(colsec::TYPE, 1), colsec::TRAY_KIND5);
      EXPECT_EQ(rb_[size_t(c.p1 - 1)], 0);
      continue;
    }
    EXPECT_EQ(ci(colsec::AREAF2_POS, 1) > 0, c.bottom_pos);
    EXPECT_EQ(cr(colsec::AREAF2, 1), c.areaf2 < kCsMiss ? c.areaf2 : 1.0);
  }
}

// A reversed bottom (code 3 or 6) keeps the last two stages out of every section.
TEST_F(ColumnSections, ReversedBottomShortensTheSections) {
  for (Int code : {0, 3, 6}) {
    SCOPED_TRACE(code);
    VTCSF2();
    UU_KDXC17.i(kdxc17::BOTTOM) = code;
    CsInput in = cs_two_sections(2, 15, 15, 15);
    in.intv[659 - 1] = 0;
    cs_packed_entry(in, 2, 2, kCsMiss);
    run(in);
    const Int last = code == 0 ? 15 : 13;
    EXPECT_EQ(ci(colsec::LAST, 1), last);
    EXPECT_EQ(rb_[15 - 1], code == 0 ? 1 : 0);
    EXPECT_EQ(rb_[13 - 1], 1);
    // The packed height is spread over the stages the section keeps.
    EXPECT_DOUBLE_EQ(cr(colsec::HETP, 1), 6.0 / Real(last - 1));
  }
  UU_KDXC17.i(kdxc17::BOTTOM) = 0;
}

// A film's listed points divide it when the entry lists all of its points, each given, rising and
// inside the film; any other list leaves the film divided evenly. The regions run between the
// points, interface first.
TEST_F(ColumnSections, ListedFilmPointsDivideTheFilmOnlyWhenTheyCanBeUsed) {
  struct Case {
    const char* what;
    std::vector<Real> points;
    bool used;
  };
  const Case cases[] = {{"four rising points", {0.1, 0.2, 0.5, 0.9}, true},
                        {"three points for four", {0.1, 0.2, 0.5}, false},
                        {"points out of order", {0.1, 0.5, 0.2, 0.9}, false},
                        {"a point on the film's far face", {0.1, 0.2, 0.5, 1.0}, false},
                        {"a point not given", {0.1, kCsMiss, 0.5, 0.9}, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VTCSF2();
    CsInput in = cs_two_sections(2, 11, 12, 14);
    cs_packed_entry(in, 3, 1, kCsMiss);
    const Int pos = Int(in.realv.size()) + 1;
    for (Real x : k.points) in.realv.push_back(x);
    in.ilist(1706, {Int(k.points.size()), pos});
    run(in);
    EXPECT_EQ(ci(colsec::LDISC_POS, 1), k.used ? pos : 0);
    EXPECT_EQ(ci(colsec::VDISC_POS, 1), 0);
  }
  const std::vector<Real> points{0.1, 0.2, 0.5, 0.9}, even = vt::film_region_fractions(5);
  const std::vector<Real> f = vt::film_region_fractions(5, points.data());
  const Real want[5] = {0.1, 0.1, 0.3, 0.4, 0.1};
  for (size_t p = 0; p < 5; ++p) {
    EXPECT_NEAR(f[p], want[p], 1e-15);
    EXPECT_DOUBLE_EQ(even[p], 0.2);
  }
}

// The table is freed once; a second free finds nothing to do.
TEST_F(ColumnSections, FreeingTwiceIsHarmless) {
  CsInput in = cs_two_sections(2, 11, 12, 14);
  run(in);
  EXPECT_NE(VT_COLSEC.i(colsec::HANDLE), 0);
  VTCSF2();
  EXPECT_EQ(VT_COLSEC.i(colsec::HANDLE), 0);
  VTCSF2();
  EXPECT_EQ(VT_COLSEC.i(colsec::HANDLE), 0);
}

}  // namespace
}  // namespace kdx::test
