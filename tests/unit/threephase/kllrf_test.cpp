// The liquid-liquid K-value input: sets short of a coefficient are dropped with one warning each
// and a later set takes their place; the per-item codes say rigorous (-1 where the two liquids use
// different property methods), user routine (-2) or the accepted set, by stage range; the
// decanters and the items after them take their stage's code unless they have their own.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/llex/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/threephase/threephase.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

constexpr Int kStages = 6, kComps = 2, kEngineComps = 3;

struct KllrfBlock {
  std::vector<Int> intv = std::vector<Int>(2000, 0), opts = std::vector<Int>(6 * 2 * 10, 0);
  std::vector<Real> realv = std::vector<Real>(400, 0.0);
  std::vector<Int> complist{3, 1};  // the column's components are engine components 3 and 1
  std::vector<Int> code = std::vector<Int>(10, 99), bas = std::vector<Int>(4, 99), ids = std::vector<Int>(4, 99);
  std::vector<Real> cof = std::vector<Real>(4 * 4 * kComps, -9.0);
  Int next_i = 1001, next_r = 1;

  KllrfBlock() {
    dms::reset(1 << 14);
    test::reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 4;
    DMS_NCOMP.i(dmsw::NCOMP) = kEngineComps;
    TPSR_RD3X1.i(rd3x1::NC) = kComps;
    TPSR_RD3X1.i(rd3x1::NSTG) = kStages;
    TPSR_RD3X1.i(rd3x1::NDEC) = 1;
    TPSR_RD3X1.i(rd3x1::NSTGD) = kStages + 1;
    TPSR_RD3X1.i(rd3x1::NENTRY) = kStages + 2;
    TPSR_RDR3X1.i(rdr3x1::NPA) = 1;
    LLEX_RDNBOP.i(1) = 10;
    intv[50 - 1] = list({1});   // the decanter is stage 1's
    intv[802 - 1] = list({4});  // the item after it belongs to stage 4
  }
  Int list(const std::vector<Int>& v) {
    const Int at = next_i;
    for (Int w : v) intv[next_i++ - 1] = w;
    return at;
  }
  // A basis's sets: identifiers and, per set, the four coefficients of each engine component
  // (value k*10 + engine component + set/10), the first coefficient of `missing` left missing.
  void sets(int first, const std::vector<Int>& id, Int missing_set, Int missing_comp) {
    intv[first - 1] = list(id);
    const Int n = static_cast<Int>(id.size());
    for (int k = 0; k < 4; ++k) {
      intv[first + 1 + k] = next_r;
      for (Int l = 1; l <= n; ++l)
        for (Int c = 1; c <= kEngineComps; ++c) {
          const bool gone = k == 0 && l == missing_set && c == missing_comp;
          realv[next_r++ - 1] = gone ? DMS_RGLOB.r(dmsw::RMISS) : 10.0 * k + c + 0.1 * l;
        }
    }
    intv[first + 5] = n;
  }
  // Stage assignments: one identifier per assignment, with its stage-range words (missing marker
  // where no range starts).
  void assign(const std::vector<Int>& id, const std::vector<std::vector<Int>>& ranges) {
    intv[863 - 1] = list(id);
    std::vector<Int> all;
    for (const auto& r : ranges) all.insert(all.end(), r.begin(), r.end());
    intv[865 - 1] = list(all);
    intv[866 - 1] = static_cast<Int>(id.size());
  }
  void run() {
    KLLRF(intv.data(), realv.data(), opts.data(), complist.data(), code.data(), bas.data(), cof.data(), ids.data(),
          nullptr);
  }
};

const Int M = dms::kIntMissing;

// No sets: the codes are rigorous, -1 where the two liquids' option sets differ, -2 on the user
// routine's stages; a user range without a last stage covers its first only. Set counts the input
// left at the missing marker count nothing.
TEST(Kllrf, WithoutSetsOnlyRigorousAndUserCodes) {
  KllrfBlock b;
  b.intv[780 - 1] = b.intv[787 - 1] = b.intv[794 - 1] = b.intv[866 - 1] = M;
  b.opts[6 * (3 - 1)] = 2;  // item 3: first liquid by method 2, second by method 0
  b.intv[877 - 1] = b.list({5, 2});
  b.intv[878 - 1] = b.list({M, 2});
  b.intv[879 - 1] = 2;
  b.intv[795 - 1] = 7;
  b.intv[800 - 1] = 9;
  b.run();
  EXPECT_EQ(KDXR_KDXKLL.i(1), 0);
  EXPECT_EQ(KDXR_KDXKLL.i(2), 7);
  EXPECT_EQ(KDXR_KDXKLL.i(5), 9);
  EXPECT_EQ(std::vector<Int>(b.code.begin(), b.code.begin() + 8), (std::vector<Int>{0, -2, -1, 0, -2, 0, 0, 0}));
  EXPECT_TRUE(dms::messages().empty());
}

// A mole set short of a coefficient is dropped once with message 1001 and the mass set after it
// becomes set 1; coefficients are stored by column component from the engine's numbering; the
// stage ranges take the accepted set, a dropped identifier gives 0, the decanter and the item after
// the decanters take their stage's code.
TEST(Kllrf, DropsShortSetsAndAssignsRanges) {
  KllrfBlock b;
  b.sets(774, {11, 12}, 1, 3);  // mole set 11 lacks engine component 3 (the first column component)
  b.sets(781, {21}, 0, 0);
  b.assign({21, 11}, {{3, M, M, 4, M, M},    // set 21 on stages 1-3 and 4 alone
                      {M, M, M, M, 6, 4}});  // set 11 (dropped): stages 5-6; a range 6 -> 4 ignored
  b.opts[6 * (1 - 1)] = 5;                   // stage 1's liquids differ in method: its set assignment overrides that
  b.run();
  ASSERT_EQ(KDXR_KDXKLL.i(1), 2);
  EXPECT_EQ(b.ids[0], 12);
  EXPECT_EQ(b.bas[0], 0);
  EXPECT_EQ(b.ids[1], 21);
  EXPECT_EQ(b.bas[1], 1);
  // Set 2 (mass set 21, l = 1): column component 1 is engine component 3, component 2 engine 1.
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(b.cof[4 * kComps + k], 10.0 * k + 3 + 0.1);
    EXPECT_DOUBLE_EQ(b.cof[4 * kComps + 4 + k], 10.0 * k + 1 + 0.1);
  }
  // Set 1 is mole set 12 (l = 2).
  EXPECT_DOUBLE_EQ(b.cof[0], 3 + 0.2);
  EXPECT_EQ(std::vector<Int>(b.code.begin(), b.code.begin() + 8), (std::vector<Int>{2, 2, 2, 2, 0, 0, 2, 2}));
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].number, 1001);
  EXPECT_EQ(dms::messages()[0].lines.at(0), "      MOLE-KLL MUST BE SPECIFIED FOR ALL COMPONENTS.");
  EXPECT_EQ(dms::messages()[0].lines.at(1), "DATA IGNORED.");
}

}  // namespace
}  // namespace kdx
