// The stages' solids composition as the audit and the report read it after the profile store: the
// stored block is spread over a group a substream, and every reader (the crystals' enthalpy and
// balances, the salt laws) takes the packed copy, one row a listed solid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "src/records/records.h"
#include "src/report/pass.h"

namespace kdx {
namespace {

constexpr Int kFracConv = 5, kFracSecond = 3, kFracStages = 3, kFracLen = 2000;

struct StoredSolids {
  const char* label;
  std::vector<Int> counts, kinds;
  std::vector<Int> solids;  // the listed solids' simulation indices, substream by substream
  Int full;                 // one stored row
  std::vector<Int> at;      // each listed solid's word in its stored row
};

class SolidFractions : public ::testing::TestWithParam<StoredSolids> {
 protected:
  std::vector<Int> intv, idx;
  std::vector<Real> realv;
  std::vector<Word> scratch = std::vector<Word>(1024);
  void SetUp() override {
    dms::reset(1 << 12);
    DMS_NCOMP.i(dmsw::NCOMP) = kFracConv;
    DMS_NCOMP.i(2) = kFracSecond;
    intv.assign(kFracLen, DMS_GLOBAL.i(dmsw::IMISS));
    realv.assign(kFracLen, 0.0);
  }
  void TearDown() override { dms::reset(); }
};

// Each stage's stored row holds distinct values, so a reader striding by the wrong row length or
// taking the wrong word gets another solid's (or a fluid component's) number.
TEST_P(SolidFractions, EachSolidIsReadFromItsOwnSubstreamGroupOnEveryStage) {
  const StoredSolids& c = GetParam();
  const Int nsub = Int(c.kinds.size()), ns = Int(c.solids.size()), ncl = 2;
  KDXR_RDNSLD.i(words::NGROUP) = nsub;
  intv[886 - 1] = 100, intv[889 - 1] = 500, intv[890 - 1] = 510;
  for (Int s = 0; s < nsub; ++s) intv[size_t(500 + s - 1)] = c.counts[size_t(s)], intv[size_t(510 + s - 1)] = c.kinds[size_t(s)];
  for (Int j = 1; j <= kFracStages; ++j)
    for (Int t = 1; t <= c.full; ++t) realv[size_t(100 + (j - 1) * c.full + t - 2)] = 10.0 * j + t;
  idx = {1, 2};
  idx.insert(idx.end(), c.solids.begin(), c.solids.end());
  const std::vector<Real> stored = realv;

  report::Pass p;
  p.intv = intv.data(), p.lintv = kFracLen, p.realv = realv.data(), p.lrealv = kFracLen;
  p.ncomp = kFracConv, p.ncl = ncl, p.nsolid = ns, p.nstg = kFracStages;
  p.idxcl = IVec(idx.data(), Int(idx.size()));
  p.scratch.base = scratch.data(), p.scratch.length = Int(scratch.size());
  const RMat f = report::stage_solid_fractions(p, kFracStages);
  ASSERT_EQ(f.rows(), ns);
  ASSERT_EQ(f.cols(), kFracStages);
  for (Int j = 1; j <= kFracStages; ++j)
    for (Int k = 1; k <= ns; ++k) EXPECT_EQ(f(k, j), 10.0 * j + c.at[size_t(k - 1)]) << "solid " << k << " stage " << j;
  // The stored block stays in the layout the next run unpacks.
  EXPECT_EQ(realv, stored);
}

INSTANTIATE_TEST_SUITE_P(
    Store, SolidFractions,
    ::testing::Values(StoredSolids{"TwoSaltsOneSubstream", {2}, {1}, {4, 3}, kFracConv, {4, 3}},
                      StoredSolids{"TwoSubstreams", {1, 1}, {1, 3}, {4, kFracConv + 2}, kFracConv + kFracSecond, {4, kFracConv + 2}},
                      StoredSolids{"TwoConventionalSubstreams", {1, 1}, {1, 2}, {3, 4}, 2 * kFracConv, {3, kFracConv + 4}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kdx
