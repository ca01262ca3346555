// Column-specification limits, bases and the mole starting values.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/shared/block_status.h"
#include "tests/unit/setup/fixture.h"

using namespace kdx;

namespace {

struct Colspc : test::SetupBlock {
  std::vector<Real> l = std::vector<Real>(5, 0.0), v = std::vector<Real>(5, 0.0), u = std::vector<Real>(5, 0.0);
  Int status = 0;
  void run(bool fresh) {
    status = 0;
    COLSPC(5, 2500, 2500, fresh ? -1 : 0, intv(), realv(), RVec(l.data(), 5), RVec(v.data(), 5), RVec(u.data(), 5),
           RVec(), UU_KDXRC1.i(kdx::uurc1::LEVEL), status);
  }
};

TEST_F(Colspc, LimitsAndSnaps) {
  rv[51 - 1] = 1.0 - 0.5e-15;
  run(true);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::RDV), 1.0);

  rv[51 - 1] = M;
  rv[66 - 1] = 1.0 - 5e-5;  // mass RDV within 1E-4 of 1
  run(true);
  EXPECT_EQ(KDXR_RDRBAS.r(9), 1.0);
  rv[66 - 1] = 1.0 - 2e-4;
  run(true);
  EXPECT_EQ(KDXR_RDRBAS.r(9), 1.0 - 2e-4);
  EXPECT_EQ(status, 0);
}

TEST_F(Colspc, FaultsAreAllReportedWithOneStatus) {
  rv[66 - 1] = 1.5;  // mass RDV
  rv[52 - 1] = 0.0;  // RR
  rv[77 - 1] = 0.0;  // standard-volume D
  rv[57 - 1] = 0.0;  // B has no limit
  run(true);
  EXPECT_EQ(status, kdx::kInconsistentInput);
  EXPECT_EQ(issued("COLSPC"), (std::vector<std::string>{"1/1", "2/1", "4/1"}));
  EXPECT_NE(dms::messages()[0].lines[0].find("1.5000000"), std::string::npos) << dms::messages()[0].lines[0];
  EXPECT_EQ(KDXR_RDIBAS.i(1), 2);
  EXPECT_EQ(KDXR_RDRBAS.r(9), 1.5);  // nothing corrected
}

TEST_F(Colspc, StatusCountsEvenWhenTheTextIsSuppressed) {
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 0;
  rv[55 - 1] = -1.0;
  run(true);
  EXPECT_EQ(status, kdx::kInconsistentInput);
  EXPECT_TRUE(issued().empty());
}

TEST_F(Colspc, LimitIsStrict) {
  rv[52 - 1] = 1e-15;
  run(true);
  EXPECT_EQ(status, 0);
}

TEST_F(Colspc, BasisFromFeedRatiosAndVolumeWins) {
  rv[80 - 1] = 0.4;  // MASS-D:F without MASS-D
  rv[68 - 1] = 3.0;  // mass RR
  rv[69 - 1] = 2.0;  // and volume RR: volume wins
  run(true);
  EXPECT_EQ(KDXR_RDIBAS.i(1), 1);
  EXPECT_EQ(KDXR_RDIBAS.i(10), 2);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::RR), 2.0);  // the fresh start takes the basis value
}

TEST_F(Colspc, NonconventionalSolids) {
  KDXR_RDCALS.set(3, true);
  rv[51 - 1] = 0.0;
  rv[76 - 1] = 10.0;
  rv[55 - 1] = 5.0;  // a mole boilup rate is not tested
  run(true);
  EXPECT_EQ(status, 0);
  rv[56 - 1] = 3.0;  // mole D
  rv[51 - 1] = 0.5;
  run(true);
  EXPECT_EQ(status, kdx::kInconsistentInput);
  EXPECT_EQ(issued("COLSPC"), std::vector<std::string>{"8/1"});
}

TEST_F(Colspc, FreshStartEstimates) {
  rv[76 - 1] = 4000.0;  // mass D, its mole estimate missing
  rv[72 - 1] = 900.0;   // mass L1 with a mole estimate
  rv[136 - 1] = 12.5;
  run(true);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::D), -M);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::L1), 12.5);
  EXPECT_EQ(KDXR_RDRMOL.r(6), M);  // the mole copy precedes the conversion
}

TEST_F(Colspc, RestartRatiosFromTheEarlierProfile) {
  l = {30, 40, 40, 40, 20};
  v = {0, 50, 50, 50, 60};
  u = {10, 0, 0, 0, 20};
  rv[68 - 1] = 2.0;  // mass RR, all-liquid distillate: the basis value stands
  rv[51 - 1] = 0.0;
  run(false);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::RR), 2.0);
  // A vapour distillate: RR = L(1) / (V(1) + U(1)).
  v[0] = 5.0;
  rv[51 - 1] = 0.5;
  run(false);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::RR), 30.0 / 15.0);
  // Mass BR without its value or estimate: BR = V(N) / L(N).
  rv[70 - 1] = 0.0;
  run(false);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::BR), 60.0 / 20.0);
  // D from the top flows, B from the bottoms draw.
  rv[76 - 1] = 500.0;
  rv[78 - 1] = 600.0;
  run(false);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::D), 15.0);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::B), 20.0);
}

TEST_F(Colspc, RestartWithEmptyProfileDividesByNothing) {
  rv[51 - 1] = 0.5;
  rv[68 - 1] = 2.0;  // RR on a vapour distillate, zero top flows
  rv[70 - 1] = 0.0;  // BR with a zero bottom liquid
  rv[52 - 1] = M;
  run(false);
  EXPECT_TRUE(std::isfinite(KDXR_KDXRC4.r(kdx::kdxrc4::RR)));
  EXPECT_TRUE(std::isfinite(KDXR_KDXRC4.r(kdx::kdxrc4::BR)));
}

TEST_F(Colspc, RdvBasisResetAfterConversion) {
  rv[66 - 1] = 0.0;  // mass RDV 0
  run(true);
  EXPECT_EQ(KDXR_RDIBAS.i(9), 0);
  KDXR_RDREA1.set(2, true);  // the Newton path keeps it
  run(true);
  EXPECT_EQ(KDXR_RDIBAS.i(9), 1);
}

struct CspchkCase {
  const char* label;
  Int type;
  Real value;
  Int status;
  Int number;
};

class Cspchk : public test::SetupBlock, public ::testing::WithParamInterface<CspchkCase> {};

TEST_P(Cspchk, Table) {
  const auto& c = GetParam();
  Int status = 0;
  CSPCHK(c.type, c.value, 5, status);
  EXPECT_EQ(status, c.status);
  if (c.number == 0)
    EXPECT_TRUE(issued().empty());
  else
    EXPECT_EQ(issued("CSPCHK"), std::vector<std::string>{std::to_string(c.number) + "/1"});
}

INSTANTIATE_TEST_SUITE_P(
    Types, Cspchk,
    ::testing::Values(CspchkCase{"rdv_above_one", 1, 1.5, -1, 1}, CspchkCase{"code_0_is_rdv", 0, -0.1, -1, 1},
                      CspchkCase{"code_9_is_rdv", 9, 2.0, -1, 1}, CspchkCase{"rdv_one", 1, 1.0, 0, 0},
                      CspchkCase{"reflux_ratio", 2, 0.0, -1, 2}, CspchkCase{"boilup_ratio", 3, 0.0, -1, 3},
                      CspchkCase{"reflux_rate", 4, -1.0, -1, 4}, CspchkCase{"boilup_rate", 5, 0.0, -1, 5},
                      CspchkCase{"distillate_rate", 6, 0.0, -1, 6}, CspchkCase{"bottoms_never", 7, -5.0, 0, 0}),
    [](const auto& i) { return std::string(i.param.label); });

}  // namespace
