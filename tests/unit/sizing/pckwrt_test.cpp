// The packing rating page's flood warning: one line with the section number, or, in a column
// with named sections, two lines with the option and the name of the section that starts on the
// rated section's first stage; a rated section no named section starts on keeps its number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/sizing/sizing.h"
#include "tests/unit/sizing/block_record.h"

namespace kdx {
namespace {

constexpr Int kPckNstg = 10;

// One PACK-RATE section on stages 3 to 6, no rate-based sections; every list the page reads that
// the test does not set points at one run of missing values. (The rate-based sections' count left
// at such a pointer read as some 2600 sections, each writing the correlation summary's pages.)
struct PckBlock {
  bool markers = [] {
    DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
    DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
    DMS_GLOBAL.i(dmsw::GLEVEL) = 4;
    DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
    ZREP_RPT.i(report::RPT_PAGE_LENGTH) = 60;
    ZREP_RPT.i(report::RPT_LINES_USED) = 0;
    for (int w : {31, 32}) VT_VTIDX1.i(w) = 0;
    rt::open_buffer(dms::kReportUnit);
    dms::clear_messages();
    return true;
  }();
  std::vector<Int> intv = std::vector<Int>(2600, 0);
  std::vector<Real> realv = std::vector<Real>(2600, 0.0);
  PckBlock() {
    const Int filler = static_cast<Int>(intv.size()) + 1;
    intv.resize(intv.size() + 4 * kPckNstg, dms::kIntMissing);
    realv.resize(intv.size(), dms::kRealMissing);
    for (int w = 459; w <= 2600; ++w) intv[w - 1] = filler;
    intv[493 - 1] = 0;
    intv[525 - 1] = 1;
    intv[984 - 1] = 0;
    intv[1941 - 1] = 0;
    intv[1745 - 1] = 0;
    for (int w : {1264, 1265}) intv[w - 1] = pack4(w == 1264 ? "OPT1" : "").i;
    ival(494, 1), ival(495, 3), ival(496, 6);
    rval(536, 0.85);
  }
  void ival(int w, Int v) {
    intv[w - 1] = static_cast<Int>(intv.size()) + 1;
    intv.push_back(v);
    realv.resize(intv.size(), dms::kRealMissing);
  }
  void rval(int w, Real v) {
    intv[w - 1] = static_cast<Int>(intv.size()) + 1;
    intv.push_back(0);
    realv.resize(intv.size(), dms::kRealMissing);
    realv.back() = v;
  }
  // Named sections: their start stages and their two-word names.
  void named(const std::vector<Int>& stages, const std::vector<std::string>& names) {
    intv[984 - 1] = static_cast<Int>(stages.size());
    intv[2267 - 1] = static_cast<Int>(intv.size()) + 1;
    intv.insert(intv.end(), stages.begin(), stages.end());
    intv[985 - 1] = static_cast<Int>(intv.size()) + 1;
    for (const std::string& n : names) intv.push_back(pack4(n.substr(0, 4)).i), intv.push_back(pack4(n.substr(4)).i);
    realv.resize(intv.size(), dms::kRealMissing);
  }
  const dms::Message* warning() {
    Int nstg = kPckNstg, li = static_cast<Int>(intv.size()), lr = static_cast<Int>(realv.size());
    std::vector<Real> w(5 * kPckNstg, 0.0);
    const Int id = test::block_record("COL1");
    PCKWRT(&id, nstg, li, lr, intv.data(), realv.data(), w.data(), w.data() + kPckNstg, w.data() + 2 * kPckNstg,
           w.data() + 3 * kPckNstg, w.data() + 4 * kPckNstg, nullptr, nullptr);
    for (const auto& m : dms::messages())
      if (m.number == 8172) return &m;
    return nullptr;
  }
};

TEST(PackingReportWarning, NamesTheSectionThatStartsOnTheRatedStages) {
  {
    PckBlock b;
    const dms::Message* m = b.warning();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->lines.size(), 1u);
    EXPECT_NE(m->lines[0].find("   85.00%   FLOOD IN COLUMN COL1    , SECTION   1 EXCEEDS 80%."), std::string::npos)
        << m->lines[0];
  }
  {
    PckBlock b;
    b.named({1, 3}, {"TOP     ", "STRIP-A "});
    const dms::Message* m = b.warning();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->lines.size(), 2u);
    EXPECT_NE(m->lines[0].find("   85.00%   FLOOD IN COLUMN COL1    , OPTION OPT1    ,"), std::string::npos)
        << m->lines[0];
    EXPECT_NE(m->lines[1].find("      SECTION STRIP-A  EXCEEDS 80%."), std::string::npos) << m->lines[1];
  }
  {
    // Named sections, none starting on stage 3: the section keeps its number.
    PckBlock b;
    b.named({1, 7}, {"TOP     ", "BOTTOM  "});
    const dms::Message* m = b.warning();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->lines.size(), 1u);
    EXPECT_NE(m->lines[0].find("SECTION   1 EXCEEDS 80%."), std::string::npos) << m->lines[0];
  }
  {
    // 80 % itself is no warning.
    PckBlock b;
    b.realv[b.intv[536 - 1] - 1] = 0.8;
    EXPECT_EQ(b.warning(), nullptr);
  }
}

// The stage table's pressure drop per height: the plain ratio of the stage's drop to its packed
// height, or, in a column of named sections (or with INTV 1940 at 1), its frictional part alone,
// less the head of the stage's vapour; the liquid velocity then has a quantity of its own.
TEST(PackingReportProfiles, DropPerHeightIsFrictionalInAColumnOfNamedSections) {
  auto per_height = [](PckBlock& b) {
    const Int base = static_cast<Int>(b.intv.size()) + 1;
    for (int w : {553, 554, 1059}) b.intv[w - 1] = base + (w == 553 ? 0 : w == 554 ? 1 : 2) * kPckNstg;
    b.intv.resize(b.intv.size() + 3 * kPckNstg, dms::kIntMissing);
    b.realv.resize(b.intv.size(), dms::kRealMissing);
    for (Int j = 3; j <= 6; ++j) {
      b.realv[size_t(base + j - 2)] = 300.0 + j;                  // drop of the stage, Pa
      b.realv[size_t(base + kPckNstg + j - 2)] = 0.5;              // its packed height, m
      b.realv[size_t(base + 2 * kPckNstg + j - 2)] = 2.0 + 0.1 * j;  // its vapour's density
    }
    Int nstg = kPckNstg, li = static_cast<Int>(b.intv.size()), lr = static_cast<Int>(b.realv.size());
    std::vector<Real> w(5 * kPckNstg, 0.0);
    const Int id = test::block_record("COL1");
    PCKWRT(&id, nstg, li, lr, b.intv.data(), b.realv.data(), w.data(), w.data() + kPckNstg, w.data() + 2 * kPckNstg,
           w.data() + 3 * kPckNstg, w.data() + 4 * kPckNstg, nullptr, nullptr);
    return std::vector<Real>(w.begin() + 2 * kPckNstg + 2, w.begin() + 2 * kPckNstg + 6);
  };
  PckBlock plain;
  const std::vector<Real> ratio = per_height(plain);
  PckBlock named;
  named.named({3}, {"STRIP-A "});
  named.intv[1940 - 1] = dms::kIntMissing;
  const std::vector<Real> frictional = per_height(named);
  PckBlock asked;
  asked.intv[1940 - 1] = 1;
  const std::vector<Real> switched = per_height(asked);
  for (Int j = 3; j <= 6; ++j) {
    EXPECT_NEAR(ratio[size_t(j - 3)], (300.0 + j) / 0.5, 1e-12) << j;
    EXPECT_NEAR(frictional[size_t(j - 3)], (300.0 + j) / 0.5 - 9.80665 * (2.0 + 0.1 * j), 1e-12) << j;
    EXPECT_NEAR(switched[size_t(j - 3)], frictional[size_t(j - 3)], 1e-12) << j;
  }
}

// A rated section that is a rate-based section shows, as its stages' packed heights, the heights
// its rate-based model found (the rate-based results at VT_VTIDXR word 35); the drop per height
// stays the rating's drop over the rating's height. With its rate-based switch off it is an
// ordinary rated section.
TEST(PackingReportProfiles, RateBasedSectionShowsItsModelsStageHeights) {
  auto heights = [](Int rate_based_switch) {
    PckBlock b;
    b.intv[1745 - 1] = 1;
    b.ival(1684, 1);
    b.ival(1685, rate_based_switch);
    const Int base = static_cast<Int>(b.intv.size()) + 1;
    b.intv[553 - 1] = base, b.intv[554 - 1] = base + kPckNstg;
    b.intv.resize(b.intv.size() + 2 * kPckNstg, dms::kIntMissing);
    b.realv.resize(b.intv.size(), dms::kRealMissing);
    std::vector<Word> rb(kPckNstg + 2);
    for (Int j = 3; j <= 6; ++j) {
      b.realv[size_t(base + j - 2)] = 200.0;             // the rating's drop, Pa
      b.realv[size_t(base + kPckNstg + j - 2)] = 0.5;    // over its height, m
      rb[size_t(j + 1)].r = 0.4 + 0.01 * Real(j);        // the rate-based model's height (from word 3 on)
    }
    const Int kept = VT_VTIDXR.i(vtidxr::HETP);
    VT_VTIDXR.i(vtidxr::HETP) = 3;
    Int nstg = kPckNstg, li = static_cast<Int>(b.intv.size()), lr = static_cast<Int>(b.realv.size());
    std::vector<Real> w(5 * kPckNstg, 0.0);
    const Int id = test::block_record("COL1");
    PCKWRT(&id, nstg, li, lr, b.intv.data(), b.realv.data(), w.data(), w.data() + kPckNstg, w.data() + 2 * kPckNstg,
           w.data() + 3 * kPckNstg, w.data() + 4 * kPckNstg, rb.data(), nullptr);
    VT_VTIDXR.i(vtidxr::HETP) = kept;
    return w;
  };
  const std::vector<Real> rate_based = heights(1), ordinary = heights(0);
  for (Int j = 3; j <= 6; ++j) {
    EXPECT_NEAR(rate_based[size_t(kPckNstg + j - 1)], 0.4 + 0.01 * Real(j), 1e-12) << j;
    EXPECT_NEAR(ordinary[size_t(kPckNstg + j - 1)], 0.5, 1e-12) << j;
    for (const auto* w : {&rate_based, &ordinary}) EXPECT_NEAR((*w)[size_t(2 * kPckNstg + j - 1)], 400.0, 1e-12) << j;
  }
}

}  // namespace
}  // namespace kdx
