#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/layout.h"
#include "src/driver/driver.h"
#include "src/records/records.h"

using namespace kdx;
using host::Counts;
using host::Layout;

namespace {

struct Config {
  std::string label;
  Counts c;
};

// Columns from a two-component splitter to a tall multi-product column with decanters,
// pumparounds, solids and reaction entries.
const Config kConfigs[] = {
    {"TwoStagesTwoComponents", {.nstg = 2, .nc = 2, .nctot = 2, .nin = 1, .nout = 2}},
    {"Splitter", {.nstg = 15, .nc = 2, .nctot = 2, .nin = 1, .nout = 2}},
    {"ManyFeedsFewStages", {.nstg = 3, .nc = 4, .nctot = 4, .nin = 12, .nout = 9, .nqin = 3, .nqout = 2}},
    {"DecantersAndPumparounds",
     {.nstg = 30, .nc = 12, .nctot = 12, .ndec = 2, .npa = 3, .nin = 3, .nout = 6, .nqin = 3, .nqout = 1}},
    {"SolidsAndReactions", {.nstg = 20, .nc = 8, .nctot = 10, .nin = 2, .nout = 3, .nrxent = 4}},
    {"TallColumn", {.nstg = 80, .nc = 25, .nctot = 25, .npa = 2, .nin = 4, .nout = 5}},
    {"LongSplitter", {.nstg = 185, .nc = 2, .nctot = 2, .nin = 1, .nout = 2}},
};

class Layouts : public ::testing::TestWithParam<Config> {};

// Within each area no two arrays share a word; an array kept in both areas shares none in either.
TEST_P(Layouts, NoTwoArraysOverlapAndEachFitsItsArea) {
  const Counts& c = GetParam().c;
  const Layout l = host::plan_layout(c);
  for (int area : {1, 2}) {
    std::vector<std::pair<Int, Int>> spans;  // first and last word
    for (const host::Slot& s : host::layout_table()) {
      if (s.area != 0 && s.area != area) continue;
      const Int first = l.offset[s.word], last = first + l.length[s.word] - 1;
      ASSERT_GE(first, 1) << "WKOFFV " << s.word;
      ASSERT_GE(l.length[s.word], 1) << "WKOFFV " << s.word;
      EXPECT_LE(last, l.area_length[area]) << "WKOFFV " << s.word << " in area " << area;
      spans.push_back({first, last});
    }
    std::sort(spans.begin(), spans.end());
    for (size_t k = 1; k < spans.size(); ++k)
      EXPECT_GT(spans[k].first, spans[k - 1].second) << "area " << area << " at word " << spans[k].first;
  }
}

// Every WKOFFV word the run driver copies into a work record locates an array.
TEST_P(Layouts, EveryCopiedWordIsLaidOut) {
  const Layout l = host::plan_layout(GetParam().c);
  std::set<int> words{222, 223};  // the run driver takes the solver work length from these two
  for (const RecordCopy& rc : record_copies())
    if (rc.from_wkoffv) words.insert(rc.source);
  for (int w : words) EXPECT_GE(l.offset[w], 1) << "WKOFFV " << w;
  std::set<int> seen;
  for (const host::Slot& s : host::layout_table()) EXPECT_TRUE(seen.insert(s.word).second) << "WKOFFV " << s.word;
}

// The arrays whose readers fix their length hold it: stage-by-component arrays, the component
// weights, the outside-loop vectors, the solver work and the scratch region after everything.
TEST_P(Layouts, ArraysHoldWhatTheirReadersIndex) {
  const Counts& c = GetParam().c;
  const Layout l = host::plan_layout(c);
  const Int nodes = c.nstg + c.ndec + c.npa;
  for (int w : {106, 129, 38, 45}) EXPECT_GE(l.length[w], nodes * c.nctot) << "WKOFFV " << w;  // per node and component
  EXPECT_GE(l.length[42], c.nc);                                    // component weights
  EXPECT_GE(l.length[41], c.nc);                                    // composite feed flows
  EXPECT_GE(l.length[44], std::max(c.nin, nodes) * c.nctot);        // feed compositions
  EXPECT_GE(l.length[277], (c.nout + c.nqout) * c.nctot);           // product component flows
  EXPECT_GE(l.length[286], 2 * c.nstg * c.nctot);                   // two words per component and stage
  // Inside-out vector length of a three-phase column with every optional vector present.
  const Int v = (c.nc + 1) * (c.nstg + c.ndec) + c.nc * c.nstg + 3 * c.nstg + 2 * c.nc * c.nstg + 3;
  for (int w : {64, 65, 66, 67}) EXPECT_GE(l.length[w], v) << "WKOFFV " << w;
  // The solver's work length is the distance from its offset to the next array.
  EXPECT_EQ(l.offset[223] - l.offset[222], l.length[222]);
  EXPECT_GT(l.length[222], 0);
  // NONIDEAL's continuation takes from the real scratch region its vectors over the stages and
  // components and two dense stage matrices, with the driver arrays it borrows when they are not
  // located: a long two-component splitter is where the matrices outgrow the rest.
  const Int p = c.nc * c.nstg, hw = std::max(c.nstg + 2 * p, 5 * c.nstg);
  EXPECT_GE(l.length[79], 5 * p + 2 * c.nstg * c.nstg + 5 * hw + 4 * c.nstg + 2 * p + 3 * c.nstg);
  // Scratch regions run to the end of their areas.
  EXPECT_EQ(l.offset[79] + l.length[79] - 1, l.area_length[2]);
  EXPECT_EQ(l.offset[78] + l.length[78] - 1, l.area_length[1]);
}

// The Newton arrays hold what the set-up estimates for the largest form of the column: every
// component molecular and in the second liquid, every node three-phase, the total-balance
// formulation and the rate-based pass, nothing taken off for the reduced form.
TEST_P(Layouts, NewtonArraysHoldTheSetUpEstimate) {
  const Counts& c = GetParam().c;
  const Layout l = host::plan_layout(c);
  const Int nc = c.nc, nct = c.nctot, nmol = nc, l2 = nc, n = c.nstg + c.ndec + c.npa, s2 = n;
  const Int nsd = c.nstg + c.ndec, bx = nc + nmol + 3, bw = nc + 3 * nmol + 2;
  const Int i = n * (nmol + nct + 5) + 2 * n + s2 * (nct + 2) + 5 * c.ndec + s2 + nsd * (3 * nct + 5);
  const Int r = n * (nmol * bx + 7 * nc + 6 * nct + 20) + n * bw + s2 * (nmol * (nmol + l2 + 3) + 4 * l2 + 20) +
                c.ndec * ((2 * l2 + 22) * l2 + 20) + s2 * (3 * nmol + l2 + 2) + 2 * c.nout + 2 * c.nin +
                nsd * (nct * (10 * nct + 29) + 8) + 2;
  // 293 is the solve's starting point, kept beside the unknowns at 294: a shorter one overlaps them.
  for (int w : {293, 294, 295, 296, 297, 298, 299, 300, 301, 305, 306, 307})
    EXPECT_GE(l.length[w], i) << "WKOFFV " << w;
  for (int w : {302, 303, 304}) EXPECT_GE(l.length[w], r) << "WKOFFV " << w;
  // The names of the unknowns and equations take eight words each.
  for (int w : {298, 300}) EXPECT_GE(l.length[w], 8 * l.length[294]) << "WKOFFV " << w;
}

INSTANTIATE_TEST_SUITE_P(Columns, Layouts, ::testing::ValuesIn(kConfigs),
                         [](const auto& info) { return info.param.label; });

// A larger column lays out larger areas, and laying out writes WKOFFV and the areas' lengths.
// A ten-stage column of three components with one feed and two products, in a fresh store.
host::Block ten_stages() {
  dms::reset(1 << 24);
  host::Block b;
  b.ncomp = 3;
  b.intv.assign(2500, DMS_GLOBAL.i(kdx::dmsw::IMISS));
  b.intv[intv::NSTG - 1] = 10;
  b.intv[intv::NPA - 1] = 0;
  b.intv[intv::DEC_COUNT - 1] = 0;
  b.wkoffv.assign(host::kWkoffv, 0);
  b.inlets = {1};
  b.outlets = {2, 3};
  return b;
}

TEST(Layout, AreasFollowTheColumnAndTheBlockTakesTheOffsets) {
  host::Block b = ten_stages();
  ASSERT_TRUE(host::lay_out(b));
  const Int small = DMS_WORK.i(kdx::dmsw::RAREA_LEN);
  const Layout l = host::plan_layout(host::counts_of(b));
  EXPECT_EQ(small, l.area_length[2]);
  EXPECT_EQ(DMS_LENTHI(&b.work_handle[1]), l.area_length[1]);
  for (const host::Slot& s : host::layout_table()) EXPECT_EQ(b.wkoffv[s.word - 1], l.offset[s.word]);
  b.intv[intv::NSTG - 1] = 40;
  ASSERT_TRUE(host::lay_out(b));
  EXPECT_GT(DMS_WORK.i(kdx::dmsw::RAREA_LEN), small);
  EXPECT_EQ(DMS_WORK.i(kdx::dmsw::RAREA_LEN), host::plan_layout(host::counts_of(b)).area_length[2]);
}

// The Newton layout's per-stage code lists and both liquids' efficiency tables get zero lists of their own
// (a column without duties, draws or efficiencies to mark reads none), after the fixed words of
// INTV and apart from each other; the stage hydraulic reals get a missing section of REALV.
TEST(Layout, NewtonStageListsArePlacedOnceAndZero) {
  host::Block b = ten_stages();
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
  ASSERT_TRUE(host::lay_out(b));
  const Int items = 12;
  std::set<Int> starts;
  for (int w : {1127, 1128, 1129, 1130, 1160, 1161, 1162, 1163, 1164, 1165, 1166, 1167}) {
    const Int at = b.intv[static_cast<size_t>(w - 1)], n = w < 1160 ? items : 3 * items;
    ASSERT_GT(at, 2500) << w;
    ASSERT_LE(at + n - 1, static_cast<Int>(b.intv.size())) << w;
    for (Int k = 0; k < n; ++k) EXPECT_EQ(b.intv[static_cast<size_t>(at + k - 1)], 0) << w;
    starts.insert(at);
  }
  EXPECT_EQ(starts.size(), 12u);
  const Int hy = b.intv[1463 - 1];
  ASSERT_GE(hy, 1);
  EXPECT_EQ(b.realv[static_cast<size_t>(hy - 1)], DMS_RGLOB.r(kdx::dmsw::RMISS));
  // A second pass keeps what the first placed.
  const size_t len = b.intv.size();
  b.intv[static_cast<size_t>(b.intv[1128 - 1] - 1)] = -1;  // a stage marked by the input check
  ASSERT_TRUE(host::lay_out(b));
  EXPECT_EQ(b.intv.size(), len);
  EXPECT_EQ(b.intv[static_cast<size_t>(b.intv[1128 - 1] - 1)], -1);
}

// What the reactions generate gets three sections of REALV of its own, zero (a column without
// reactions generates nothing): a row per item and per stage, every simulation component wide,
// and one value per component for the column; apart from each other and from every other
// section, and kept by a second layout.
TEST(Layout, GenerationSectionsArePlacedOnceAndZero) {
  host::Block b = ten_stages();
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
  ASSERT_TRUE(host::lay_out(b));
  const Int items = 12;
  std::vector<std::pair<Int, Int>> spans;
  for (int w : {intv::GENERATION, intv::GENERATION_BY_STAGE, intv::GENERATION_TOTAL}) {
    const Int at = b.intv[static_cast<size_t>(w - 1)], n = w == intv::GENERATION_TOTAL ? 3 : 3 * items;
    ASSERT_GE(at, 1) << w;
    ASSERT_LE(at + n - 1, static_cast<Int>(b.realv.size())) << w;
    for (Int k = 0; k < n; ++k) EXPECT_EQ(b.realv[static_cast<size_t>(at + k - 1)], 0.0) << w;
    spans.push_back({at, at + n - 1});
  }
  for (const auto& p : host::profile_sections()) {
    const Int at = b.intv[static_cast<size_t>(p.word - 1)];
    spans.push_back({at, at + (p.per_component ? 3 * items : items) - 1});
  }
  std::sort(spans.begin(), spans.end());
  for (size_t k = 1; k < spans.size(); ++k) EXPECT_GT(spans[k].first, spans[k - 1].second);
  const Int at = b.intv[intv::GENERATION - 1];
  b.realv[static_cast<size_t>(at - 1)] = 0.5;  // a generation a run left
  const size_t len = b.realv.size();
  ASSERT_TRUE(host::lay_out(b));
  EXPECT_EQ(b.realv.size(), len);
  EXPECT_EQ(b.realv[static_cast<size_t>(at - 1)], 0.5);
}

}  // namespace
