#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "src/records/words.h"
#include "src/shared/acid_gas.h"
#include "src/shared/stage_streams.h"
#include "src/driver/driver.h"
#include "src/driver/solve.h"
#include "src/records/records.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

TEST(ProfileConversion, CombineThenSeparateGivesTheInternalFlows) {
  dms::reset(1 << 10);
  test::reset_records();
  const Int n = 2, nstg = 4, k = 4;
  TPSR_RD3X1.i(kdx::rd3x1::NC) = n;
  TPSR_RD3X1.i(kdx::rd3x1::NSTG) = nstg;
  TPSR_RD3X1.i(kdx::rd3x1::NDEC) = 0;
  TPSR_RD3X1.i(kdx::rd3x1::NSTGD) = k;
  std::vector<Real> pa(6, 1.0), pb(6, 2.0), xa(12, 0.5), xb(12), xc(12), xd(12, 0.5);
  std::vector<Real> lint{5, 6, 7, 8, 0, 0}, vint{1, 2, 3, 4, 0, 0}, lside{0.5, 0.25, 0, 0}, vside{9, 0.1, 0.2, 0.3};
  std::vector<Real> ltot(6), vtot(6), l1(6), l2(6), fr(6);
  const Real xa1[] = {0.1, 0.9}, xd1[] = {0.2, 0.8};
  const std::vector<Real> lint0 = lint, vint0 = vint;
  PRFARR(pa.data(), pb.data(), xa.data(), xb.data(), xc.data(), xd.data(), ltot.data(), lint.data(), lside.data(),
         l1.data(), l2.data(), vtot.data(), vint.data(), vside.data(), fr.data(), 300.0, 1e5, xa1, xa1, xa1, xd1, 1.5,
         0.5, 0.3, 2e5, true, true, 1);
  EXPECT_EQ(ltot[0], 5.5);
  EXPECT_EQ(ltot[3], 8 + 1.5 + 0.5);
  EXPECT_EQ(vtot[1], 2.1);
  EXPECT_EQ(vtot[0], 0.0);  // stage 1 vapour is never touched
  EXPECT_EQ(pa[4], 300.0);
  EXPECT_EQ(ltot[4], 1.5);
  EXPECT_EQ(vtot[4], 0.5);
  EXPECT_EQ(xa[8], 0.1);
  EXPECT_EQ(pb[5], 2e5);
  EXPECT_EQ(ltot[5], ltot[0]);
  EXPECT_EQ(l1[3], 0.0);  // a two-phase column leaves the liquid split alone
  std::fill(lint.begin(), lint.end(), -1.0);
  std::fill(vint.begin() + 1, vint.end(), -1.0);
  PRFARR(pa.data(), pb.data(), xa.data(), xb.data(), xc.data(), xd.data(), ltot.data(), lint.data(), lside.data(),
         l1.data(), l2.data(), vtot.data(), vint.data(), vside.data(), fr.data(), 300.0, 1e5, xa1, xa1, xa1, xd1, 1.5,
         0.5, 0.3, 2e5, true, true, 2);
  for (Int j = 0; j < nstg; ++j) EXPECT_DOUBLE_EQ(lint[j], lint0[j]) << j;
  for (Int j = 1; j < nstg; ++j) EXPECT_DOUBLE_EQ(vint[j], vint0[j]) << j;
  // Disabled: nothing changes.
  std::vector<Real> before = ltot;
  PRFARR(pa.data(), pb.data(), xa.data(), xb.data(), xc.data(), xd.data(), ltot.data(), lint.data(), lside.data(),
         l1.data(), l2.data(), vtot.data(), vint.data(), vside.data(), fr.data(), 0, 0, xa1, xa1, xa1, xd1, 9, 9, 0,
         0, false, true, 1);
  EXPECT_EQ(ltot, before);
}

TEST(ReactionVector, GatherThenScatterKeepsThePackedEntries) {
  dms::reset(1 << 10);
  std::vector<Int> iw(100, 0);
  TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = 3;
  KDXR_RDREAC.i(rdreac::STAGE_SET) = 1;        // stage sets: 1, 0, 1
  KDXR_RDREAC.i(rdreac::SET_COUNTS) = 10;      // count records
  KDXR_RDREAC.i(rdreac::SET_FIRST) = 20;       // position records
  KDXR_RDREAC.i(rdreac::SET_CANDIDATES) = 30;  // layout records
  KDXR_RDREAC.i(rdreac::CAND_POS) = 40;        // index list
  iw[0] = 1;
  iw[1] = 0;
  iw[2] = 1;
  iw[9] = 2;   // two packed entries
  iw[19] = 1;  // starting at list entry 1
  iw[29] = 3;  // full block of 3
  iw[39] = 1;  // full positions 1 and 3
  iw[40] = 3;
  std::vector<Real> b{1, 2, 3, 4, 5, 6}, a(4, 0.0);
  DRVAX2(1, a.data(), b.data(), iw.data());
  EXPECT_EQ(a, (std::vector<Real>{1, 3, 4, 6}));
  DRVAX2(0, a.data(), b.data(), iw.data());
  EXPECT_EQ(b, (std::vector<Real>{1, 0, 3, 4, 0, 6}));
  DRVAX2(2, a.data(), b.data(), iw.data());
  EXPECT_EQ(b, (std::vector<Real>{1, 0, 3, 4, 0, 6}));
}

// A full-layout position outside its set's block (a fault of the reaction input) is passed over
// instead of reaching into the next stage's entries.
TEST(ReactionVector, PositionOutsideTheSetBlockIsPassedOver) {
  dms::reset(1 << 10);
  std::vector<Int> iw(100, 0);
  TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = 2;
  KDXR_RDREAC.i(rdreac::STAGE_SET) = 1;
  KDXR_RDREAC.i(rdreac::SET_COUNTS) = 10;
  KDXR_RDREAC.i(rdreac::SET_FIRST) = 20;
  KDXR_RDREAC.i(rdreac::SET_CANDIDATES) = 30;
  KDXR_RDREAC.i(rdreac::CAND_POS) = 40;
  iw[0] = 1;
  iw[1] = -1;  // a negative set number is no set
  iw[9] = 2;
  iw[19] = 1;
  iw[29] = 2;  // block of 2
  iw[39] = 1;
  iw[40] = 5;  // beyond the block
  std::vector<Real> b{1, 2, 7, 7}, a{9, 9};
  DRVAX2(0, a.data(), b.data(), iw.data());
  EXPECT_EQ(b, (std::vector<Real>{9, 0, 7, 7}));
  a = {0, 0};
  DRVAX2(1, a.data(), b.data(), iw.data());
  EXPECT_EQ(a, (std::vector<Real>{9, 0}));
}

// Acid-gas bookkeeping on a 20-stage column with one rated tray section.
struct AcidGas : ::testing::Test {
  std::vector<Int> iv = std::vector<Int>(2000, 0);
  std::vector<Real> rv = std::vector<Real>(2000, 0.0);
  std::vector<Int> a = std::vector<Int>(22, 9), b = std::vector<Int>(22, 9);
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_component_formulas();
    test::reset_records();
    VT_VTIDX1.i(kdx::vtidx1::RETAINED) = 1856;
    const Int m = DMS_GLOBAL.i(kdx::dmsw::IMISS);
    iv[1260 - 1] = 0;
    iv[1261 - 1] = 0;
    iv[525 - 1] = 0;
    iv[659 - 1] = 1;  // one tray rating section
    iv[614 - 1] = 1100;
    iv[615 - 1] = 1110;
    iv[616 - 1] = 1120;
    iv[1100 - 1] = 7;   // section number
    iv[1110 - 1] = 15;  // stages 15 to 20
    iv[1120 - 1] = 20;
    iv[1800 - 1] = 2;  // two companion entries, both for section 7
    iv[1746 - 1] = 1200;
    iv[1747 - 1] = 1210;
    iv[1748 - 1] = 1220;
    iv[1749 - 1] = 1230;
    iv[1200 - 1] = 7;
    iv[1201 - 1] = 7;
    iv[1210 - 1] = 0;  // the first is not rate-based
    iv[1211 - 1] = 1;  // the later one is, and decides
    iv[1221 - 1] = 1;
    iv[1875 - 1] = 0;
    (void)m;
  }
};

TEST_F(AcidGas, LaterCompanionDecidesAndTheCapHolds) {
  AGSTGI(20, 22, true, IVec(iv.data(), 2000), RVec(rv.data(), 2000), a.data(), b.data());
  EXPECT_EQ(a[14 - 1], 0);
  EXPECT_EQ(a[15 - 1], 4);
  EXPECT_EQ(a[18 - 1], 4);
  EXPECT_EQ(a[19 - 1], 0);  // capped at NSTG - 2
  EXPECT_EQ(b[15 - 1], 1);
  EXPECT_EQ(a[21 - 1], 0);
  EXPECT_EQ(b[19 - 1], 0);
  // A condenser clears stage 1 even when a section covers it.
  iv[1110 - 1] = 1;
  iv[1260 - 1] = 1;
  AGSTGI(20, 22, false, IVec(iv.data(), 2000), RVec(rv.data(), 2000), a.data(), b.data());
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(a[2 - 1], 4);
  EXPECT_EQ(a[20 - 1], 4);
}

TEST_F(AcidGas, StageValuesKeptBetweenRuns) {
  dms::set_component_formula(2, "H2S");
  dms::set_component_formula(3, "co2");
  const Int list[] = {1, 2, 3};
  const Int nstg = 2, nc = 3;
  std::vector<Real> x{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  IVec I(iv.data(), 2000);
  // A first call with mode 0 on a new area saves.
  AGSAVE(0, nstg, nc, list, x.data(), I);
  std::vector<Real> y(6, -1.0);
  AGSAVE(0, nstg, nc, list, y.data(), I);
  EXPECT_EQ(y, (std::vector<Real>{-1.0, 0.2, 0.3, -1.0, 0.5, 0.6}));
  // Rate-based runs do nothing.
  VT_VTMODE.i(kdx::words::VTCALC) = 2;
  std::vector<Real> z(6, -2.0);
  AGSAVE(0, nstg, nc, list, z.data(), I);
  EXPECT_EQ(z[1], -2.0);
}

}  // namespace
