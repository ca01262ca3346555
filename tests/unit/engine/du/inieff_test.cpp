// The efficiency table of the distillation utility library: stage, component and segment
// efficiencies on the right cells, the more specific input winning, 1 where nothing is given,
// and input that names stages past the column or components off its list left out.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/inieff.h"

namespace kdx {
namespace {

struct Table {
  // The engine's missing markers, as a run sets them: what is given is told by them, and a
  // process whose earlier tests set none would take every value as missing.
  bool markers = [] {
    DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
    DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
    return true;
  }();
  Int nstg = 5, ncl = 2, ncomp = 3;
  std::vector<Int> idxcl{1, 3};  // the column holds components 1 and 3 of three
  std::vector<Int> w1 = std::vector<Int>(5), w2 = std::vector<Int>(5);
  std::vector<Real> t = std::vector<Real>(10, -7.0);
  Int nset = -1, found = 99;
  Real at(Int c, Int j) const { return t[static_cast<size_t>((j - 1) * ncl + c - 1)]; }

  void fill(std::vector<Int> cstg, std::vector<Real> cval, std::vector<Int> sstg, std::vector<Real> sval,
            std::vector<Int> g1, std::vector<Int> g2, std::vector<Real> gval, std::vector<Int> g3 = {}) {
    Int nc = Int(cstg.size()), ns = Int(sstg.size()), ng = Int(g1.size());
    if (g3.empty()) g3.assign(g1.size(), -1);  // every component
    g3.push_back(0);
    cstg.push_back(0), sstg.push_back(0), g1.push_back(0), g2.push_back(0);
    cval.push_back(0), sval.push_back(0), gval.push_back(0);
    DU_INIEFF(&nstg, &ncl, &ncomp, idxcl.data(), &nc, cstg.data(), cval.data(), &ns, sstg.data(), sval.data(), &ng,
              g1.data(), g2.data(), g3.data(), gval.data(), w1.data(), w2.data(), t.data(), &nset, &found);
  }
};

TEST(EfficiencyTable, NothingGivenIsOneEverywhere) {
  Table e;
  e.fill({}, {}, {}, {}, {}, {}, {});
  for (Int j = 1; j <= 5; ++j)
    for (Int c = 1; c <= 2; ++c) EXPECT_EQ(e.at(c, j), 1.0);
  EXPECT_EQ(e.found, 0);
  EXPECT_EQ(e.nset, 0);
}

TEST(EfficiencyTable, SegmentsThenStagesThenComponents) {
  Table e;
  const Real m = dms::kRealMissing;
  // Segment 2-4 at 0.5; stage 3 at 0.6; stage 4's component 3 at 0.8 (component 1 missing: the
  // stage keeps its segment value; component 2 is off the column); stage 9 is past the column.
  e.fill({4}, {m, 0.1, 0.8}, {3, 9}, {0.6, 0.2}, {2}, {4}, {0.5});
  EXPECT_EQ(e.at(1, 1), 1.0);
  EXPECT_EQ(e.at(2, 1), 1.0);
  EXPECT_EQ(e.at(1, 2), 0.5);
  EXPECT_EQ(e.at(2, 2), 0.5);
  EXPECT_EQ(e.at(1, 3), 0.6);
  EXPECT_EQ(e.at(2, 3), 0.6);
  EXPECT_EQ(e.at(1, 4), 0.5);
  EXPECT_EQ(e.at(2, 4), 0.8);
  EXPECT_EQ(e.at(1, 5), 1.0);
  EXPECT_EQ(e.found, -1);
  EXPECT_EQ(e.nset, 3);
  EXPECT_EQ(e.w1, (std::vector<Int>{0, 1, 1, 1, 0}));
  EXPECT_EQ(e.w2, (std::vector<Int>{0, 1, 1, 1, 0}));
}

TEST(EfficiencyTable, BackwardSegmentAndStageZeroNameNothing) {
  Table e;
  e.fill({}, {}, {0}, {0.3}, {4}, {2}, {0.5});
  for (Int j = 1; j <= 5; ++j) EXPECT_EQ(e.at(1, j), 1.0) << j;
  EXPECT_EQ(e.nset, 0);
  EXPECT_EQ(e.found, -1) << "input was given, even if it names no stage";
}

// A segment's selector names the components it is for: -1 all, a positive one that engine
// component alone (one off the column list, or a selector of 0, names none).
TEST(EfficiencyTable, SegmentSelectorNamesItsComponents) {
  Table e;
  e.fill({}, {}, {}, {}, {1, 2, 4, 5}, {3, 3, 4, 5}, {0.5, 0.7, 0.6, 0.4}, {-1, 3, 2, 0});
  for (Int j : {4, 5}) EXPECT_EQ(e.at(1, j) + e.at(2, j), 2.0) << j;
  EXPECT_EQ(e.at(1, 1) + e.at(2, 1), 1.0);
  EXPECT_EQ(e.at(1, 2), 0.5);
  EXPECT_EQ(e.at(2, 2), 0.7);
  EXPECT_EQ(e.at(1, 3), 0.5);
  EXPECT_EQ(e.at(2, 3), 0.7);
  EXPECT_EQ(e.w1, (std::vector<Int>{1, 2, 2, 0, 0}));
  EXPECT_EQ(e.nset, 3);
}

}  // namespace
}  // namespace kdx
