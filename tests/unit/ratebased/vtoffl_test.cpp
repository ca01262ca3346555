// The rate-based parameter and offset records as the run driver's entry loads them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

struct Input {
  std::vector<Int> intv = std::vector<Int>(2200, 0), wk = std::vector<Int>(500, 0), blkctl = std::vector<Int>(20, 0);
  std::vector<Real> realv = std::vector<Real>(400, 0.0);
  Int li = 2200, lr = 400;
  Input() {
    intv[433 - 1] = 2100;                      // the state section at INTV 2100..2115
    intv[1664 - 1] = 321, wk[424 - 1] = 17;    // the vapour temperature profile, hydraulic sections
    intv[1958 - 1] = DMS_GLOBAL.i(dmsw::IMISS), intv[934 - 1] = 3;
    intv[1955 - 1] = DMS_GLOBAL.i(dmsw::IMISS), intv[1956 - 1] = 4;
  }
  void run() { VTOFFL(li, intv.data(), lr, realv.data(), nullptr, wk.data(), nullptr, blkctl.data()); }
};

class Vtoffl : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 10);
    reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 2;
    VT_VTMODE.i(words::VTCALC) = 2;
  }
};

TEST_F(Vtoffl, RigorousModeLoadsPositionsAndOptions) {
  Input in;
  in.run();
  EXPECT_EQ(VT_VTIDX1.i(vtidx1::TV), 321);
  EXPECT_EQ(VT_VTIDX1.i(vtidx1::HYD_SECTION), 17);
  EXPECT_EQ(VT_VTIDX1.i(vtidx1::STATE), 2100);
  EXPECT_EQ(VT_VTGPAR.i(vtgpar::JACOBIAN), 3);  // the Jacobian option falls back on INTV word 934
  EXPECT_EQ(VT_VTGPAR.i(vtgpar::TRACE), 2);     // a missing trace level is the block's message level
  EXPECT_EQ(VT_VTGPAR.i(vtgpar::PRINT), 4);
  EXPECT_EQ(VT_VTGPAR.r(vtgpar::LAMBDA), 1.0);
}

// The transfer condition factor: 0 and 1 stay, anything outside becomes 0.5, or 1.0 under the
// model option.
TEST_F(Vtoffl, TransferFactorOutsideZeroToOneTakesTheDefault) {
  const struct { Real given; Int option; Real loaded; } cases[] = {
      {0.0, 0, 0.0}, {1.0, 0, 1.0}, {1.5, 0, 0.5}, {-0.2, 0, 0.5}, {1.0e35, 1, 1.0}, {0.3, 1, 0.3}};
  for (const auto& c : cases) {
    Input in;
    in.realv[249 - 1] = c.given, in.intv[1960 - 1] = c.option;
    in.run();
    EXPECT_EQ(VT_VTGPAR.r(vtgpar::FILM_POS), c.loaded) << c.given;
  }
}

// Stored profiles are reused only when the previous rate-based solve ended normally.
TEST_F(Vtoffl, StoredProfilesOnlyAfterANormalEnd) {
  for (Int last : {1, 2}) {
    Input in;
    in.blkctl[6 - 1] = 2;
    in.intv[2100 + 16 - 2] = last;
    in.run();
    EXPECT_EQ(VT_VTGPAR.i(vtgpar::RESTART), last == 2 ? 2 : 1);
  }
}

// Outside the rigorous mode only the state says that no rate-based solve completed.
TEST_F(Vtoffl, OtherModesTouchOnlyTheState) {
  VT_VTMODE.i(words::VTCALC) = 1;
  VT_VTIDX1.i(vtidx1::TV) = 99;
  Input in;
  in.run();
  EXPECT_EQ(VT_VTIDX1.i(vtidx1::TV), 99);
  EXPECT_EQ(VT_VTIDX1.i(vtidx1::STATE), 2100);
  EXPECT_EQ(VT_VTIDXR.i(vtidxr::HETP), -1);
  EXPECT_EQ(in.intv[2100 + 16 - 2], 1);
}

}  // namespace
}  // namespace kdx::test
