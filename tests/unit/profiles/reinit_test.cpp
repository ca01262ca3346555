// Overall mass balance of a re-initialisation: the split of P = F - side products into D and B
// by pair code, the end flows, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/block_status.h"

using namespace kdx;

namespace {

constexpr int RDV = 1, RR = 2, BR = 3, L1 = 4, VN = 5, D = 6, B = 7;

// A five-stage column with 100 kmol/s of feed and 30 kmol/s of side products on stages 2-4.
struct ReinitColumn {
  Int n = 5;
  std::vector<Real> u, w, l, v, fs, a8, a9;
  Real topvap = 7.0, ratio = -1.0;
  ReinitColumn() : u(5, 0.0), w(5, 0.0), l(5, 50.0), v(5, 50.0), fs(5, 0.0), a8(5, 0.0), a9(5, 0.0) {
    dms::reset(1 << 12);
    dms::clear_messages();
    for (int k = 1; k <= 40; ++k) KDXR_KDXRC4.r(k) = 0.0;
    KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 100.0;
    UU_KDXRC1.i(kdx::uurc1::NSTGM1) = n - 1;
    UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;
    UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
    UU_KDXC12.i(kdx::uufw::FWON) = 0;
    KDXR_RDREIN.i(1) = 0;
    KDXR_RDREIN.i(2) = 0;
    u[1] = 10.0;  // liquid side products
    w[2] = 12.0;  // vapour side product
    u[3] = 8.0;
    fs[0] = 5.0;
    fs[2] = 95.0;
  }
  void run(Int pair, Int type, Int mode) {
    UU_KDXRC1.i(kdx::uurc1::PAIR) = pair;
    UU_KDXRC1.i(kdx::uurc1::CLASS) = type;
    const Int unused = 0;
    REINIT(n, unused, u.data(), w.data(), l.data(), v.data(), fs.data(), a8.data(), a9.data(), topvap, ratio, mode);
  }
};

Real& spec(int k) { return KDXR_KDXRC4.r(k); }

}  // namespace

TEST(Reinit, WorkedExampleBalancesAndSetsEndFlows) {
  ReinitColumn c;
  spec(D) = 40.0;
  spec(RR) = 2.0;
  c.run(1, 1, 6);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::FH), 70.0);
  EXPECT_DOUBLE_EQ(UU_KDXC11.r(8), 30.0);
  EXPECT_DOUBLE_EQ(spec(L1), 80.0);
  EXPECT_DOUBLE_EQ(spec(B), 30.0);
  EXPECT_DOUBLE_EQ(c.l[0], 80.0);
  EXPECT_DOUBLE_EQ(c.v[1], 120.0 - c.fs[0]);
  EXPECT_DOUBLE_EQ(c.u[4], 30.0);
  EXPECT_DOUBLE_EQ(c.l[4], 30.0);
  // All-liquid distillate: the whole of D leaves as liquid from the top stage.
  EXPECT_DOUBLE_EQ(c.u[0], 40.0);
  EXPECT_DOUBLE_EQ(c.w[0], 0.0);
  EXPECT_DOUBLE_EQ(c.ratio, 1.5);
}

TEST(Reinit, ModeTwoKeepsTheStoredRefluxRate) {
  ReinitColumn c;
  spec(D) = 40.0;
  spec(RR) = 2.0;
  spec(L1) = 55.0;
  c.run(1, 1, 2);
  EXPECT_DOUBLE_EQ(spec(L1), 55.0);
  EXPECT_DOUBLE_EQ(spec(B), 30.0);
  EXPECT_DOUBLE_EQ(c.l[0], 55.0);
}

// One case per pair code: the two given quantities, and what the balance must give.
struct PairCase {
  const char* label;
  Int pair;
  Real d, b, rr, l1, br, vn;
  Real want_d, want_b, want_rr, want_l1, want_br, want_vn;
};

class ReinitPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(ReinitPairs, SplitClosesTheBalanceAndConvertsTheEnds) {
  const PairCase& p = GetParam();
  ReinitColumn c;
  spec(D) = p.d;
  spec(B) = p.b;
  spec(RR) = p.rr;
  spec(L1) = p.l1;
  spec(BR) = p.br;
  spec(VN) = p.vn;
  c.run(p.pair, 1, 6);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_NEAR(spec(D) + spec(B) + UU_KDXC11.r(8), KDXR_KDXRC5.r(kdx::kdxrc5::FTOT), 1e-12);
  EXPECT_NEAR(spec(D), p.want_d, 1e-12);
  EXPECT_NEAR(spec(B), p.want_b, 1e-12);
  EXPECT_NEAR(spec(RR), p.want_rr, 1e-12);
  EXPECT_NEAR(spec(L1), p.want_l1, 1e-12);
  EXPECT_NEAR(spec(BR), p.want_br, 1e-12);
  EXPECT_NEAR(spec(VN), p.want_vn, 1e-12);
  EXPECT_TRUE(std::isfinite(spec(RR)) && std::isfinite(spec(BR)));
}

// P = 70 in every case; D = 40 and B = 30 unless the case forces an end to zero.
INSTANTIATE_TEST_SUITE_P(
    PairCodes, ReinitPairs,
    ::testing::Values(
        PairCase{"D_RR", 1, 40, 0, 2, 0, 0, 0, 40, 30, 2, 80, 0, 0},
        PairCase{"D_L1", 2, 40, 0, 0, 80, 0, 0, 40, 30, 2, 80, 0, 0},
        PairCase{"D_BR", 3, 40, 0, 0, 0, 3, 0, 40, 30, 0, 0, 3, 90},
        PairCase{"D_VN", 4, 40, 0, 0, 0, 0, 90, 40, 30, 0, 0, 3, 90},
        PairCase{"B_RR", 7, 0, 30, 2, 0, 0, 0, 40, 30, 2, 80, 0, 0},
        PairCase{"B_L1", 8, 0, 30, 0, 80, 0, 0, 40, 30, 2, 80, 0, 0},
        PairCase{"B_BR", 9, 0, 30, 0, 0, 3, 0, 40, 30, 0, 0, 3, 90},
        PairCase{"B_VN", 10, 0, 30, 0, 0, 0, 90, 40, 30, 0, 0, 3, 90},
        PairCase{"RR_L1", 13, 0, 0, 2, 80, 0, 0, 40, 30, 2, 80, 0, 0},
        PairCase{"BR_VN", 19, 0, 0, 0, 0, 3, 90, 40, 30, 0, 0, 3, 90},
        // A zero bottoms rate with the boilup given: the boilup ratio keeps its stored value.
        PairCase{"ZeroBottoms_D_VN", 4, 70, 0, 0, 0, 7, 90, 70, 0, 0, 0, 7, 90},
        // A zero distillate with the reflux rate given: the reflux ratio keeps its stored value.
        PairCase{"ZeroDistillate_B_L1", 8, 0, 70, 5, 80, 0, 0, 0, 70, 5, 80, 0, 0}),
    [](const ::testing::TestParamInfo<PairCase>& i) { return std::string(i.param.label); });

struct FailCase {
  const char* label;
  Int mode;
  Real side;  // extra vapour side product on stage 3
  Real d;
  Int quiet;
};

class ReinitFailures : public ::testing::TestWithParam<FailCase> {};

TEST_P(ReinitFailures, OutOfBalanceStopsWithMinusFourOrTheQuietFlag) {
  const FailCase& f = GetParam();
  ReinitColumn c;
  c.w[2] += f.side;
  spec(D) = f.d;
  spec(RR) = 2.0;
  KDXR_RDREIN.i(1) = f.quiet;
  const std::vector<Real> l0 = c.l;
  c.run(1, 1, f.mode);
  if (f.quiet == 2) {
    EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
    EXPECT_EQ(KDXR_RDREIN.i(2), -1);
    EXPECT_TRUE(dms::messages().empty());
  } else {
    EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentSetup);
    ASSERT_EQ(dms::messages().size(), 1u);
    EXPECT_EQ(dms::messages()[0].routine, "REINIT");
    EXPECT_EQ(dms::messages()[0].lines[0], "      COLUMN NOT IN MASS BALANCE.");
    EXPECT_EQ(dms::messages()[0].lines[1], "      CHECK FEEDS, PRODUCTS, COL-SPECS, AND VARY SKWS.");
  }
  EXPECT_EQ(c.l, l0);  // the profiles are not touched
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReinitFailures,
    ::testing::Values(FailCase{"SideProductsAboveFeed", 6, 75.0, 40.0, 0},  // P = -5
                      FailCase{"DistillateAboveP", 2, 0.0, 80.0, 0},        // B = -10
                      FailCase{"QuietSideProducts", 5, 75.0, 40.0, 2},
                      FailCase{"QuietDistillate", 6, 0.0, 80.0, 2}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.label); });

TEST(Reinit, TinyImbalanceIsExactlyZeroAndPasses) {
  ReinitColumn c;
  c.w[2] += 70.0 - 1e-17;  // P below the floor
  spec(D) = 0.0;
  c.run(1, 1, 2);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::FH), 0.0);
}

TEST(Reinit, ModeFourSnapsTheDistillateVapourFraction) {
  ReinitColumn c;
  DMS_RGLOB.r(kdx::dmsw::SNAP) = 1e-6;
  spec(D) = 40.0;
  spec(RDV) = 0.9999999;
  c.run(1, 1, 4);
  EXPECT_EQ(spec(RDV), 1.0);
  EXPECT_DOUBLE_EQ(c.w[0], 40.0);
  EXPECT_DOUBLE_EQ(c.u[0], 0.0);
  spec(RDV) = 1e-9;
  c.w[0] = 3.0;
  c.v[0] = 3.0;
  c.run(1, 3, 4);  // a type code without the top split
  EXPECT_EQ(spec(RDV), 0.0);
  EXPECT_EQ(c.w[0], 0.0);
  EXPECT_EQ(c.v[0], 0.0);
  EXPECT_EQ(c.topvap, 0.0);
}

TEST(Reinit, ModeOneWritesOnlyTheTotal) {
  ReinitColumn c;
  c.a8 = {1, 2, 3, 4, 5};
  c.a9 = {10, 20, 30, 40, 50};
  spec(D) = 40.0;
  c.run(1, 1, 1);
  // Ends without the interior duties: 1 + 5 + (2 + 20) + (3 + 30) + (4 + 40).
  EXPECT_DOUBLE_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::HTOT), 105.0);
  EXPECT_EQ(spec(B), 0.0);
}

TEST(Reinit, ZeroRefluxRatioLeavesTheTopRatio) {
  ReinitColumn c;
  spec(D) = 40.0;
  c.ratio = 9.0;
  c.run(2, 1, 2);
  EXPECT_EQ(c.ratio, 9.0);
}

TEST(Reinit, ModeOutsideRangeOnlyClearsTheQuietFlag) {
  ReinitColumn c;
  KDXR_RDREIN.i(2) = -1;
  spec(D) = 40.0;
  c.run(1, 1, 7);
  EXPECT_EQ(KDXR_RDREIN.i(2), 0);
  EXPECT_EQ(spec(B), 0.0);
}
