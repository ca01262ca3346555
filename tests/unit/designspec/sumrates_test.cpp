// The SUM-RATES path's specification variables: the inside-loop vector's layout, packed and
// unpacked; and the warning that names the variable a failed design specification drove to its
// bound, with the status it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/designspec/sumrates.h"
#include "src/records/records.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

// ---- feasibility warnings ----------------------------------------------------------------------

struct Warning {
  std::string label;
  Int code;  // c of the call, N = 5, NSTG = 3
  Int number;
  std::vector<std::string> lines;
};

class Feasibility : public ::testing::TestWithParam<Warning> {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 16);
    kdx::test::reset_records();
    dms::clear_messages();
  }
};

// Positions: 1-3 stage variables, 4 ln RL(2), 5 ln RV(3); codes 0, 0, 0, 2, 6.
TEST_P(Feasibility, NamesTheVariableAndSetsTheStatus) {
  const Warning& w = GetParam();
  const std::vector<Int> xpcode{0, 0, 0, 2, 6};
  const Int n = 5, nstg = 3, a6 = 0, level = 4;
  Int status = 0;
  DCIXIL(w.code, xpcode.data(), n, nstg, nullptr, a6, level, status);
  EXPECT_EQ(status, -8);
  ASSERT_EQ(dms::messages().size(), 1u);
  const auto& m = dms::messages()[0];
  EXPECT_EQ(m.routine.substr(0, 6), "DCIXIL");
  EXPECT_EQ(m.level, 2);
  EXPECT_EQ(m.number, w.number);
  EXPECT_EQ(m.lines, w.lines);
}

const std::string kReview = "      PLEASE REVIEW REFLUX/BOILUP AND DESIGN SPECIFICATIONS.";

INSTANTIATE_TEST_SUITE_P(
    Codes, Feasibility,
    ::testing::Values(
        // c = N + 1: the lower bound of position 1.
        Warning{"StageLowerFromPastN", 6, 1, {"      VAPOR OR LIQUID FLOW ON STAGE    1 IS TENDING TO DISAPPEAR.", kReview}},
        // c = -3, N >= 3: the upper bound of position 3.
        Warning{"StageUpperFromNegative", -3, 2, {"      VAPOR OR LIQUID FLOW ON STAGE    3 IS TENDING TO DISAPPEAR.", kReview}},
        Warning{"LiquidRatioLower", 9, 3, {"      LIQUID SIDEDRAW ON STAGE    2 IS TENDING TO DISAPPEAR.", kReview}},
        Warning{"LiquidRatioUpper", 4, 4, {"      LIQUID FLOW ON STAGE    2 IS TENDING TO DISAPPEAR.", kReview}},
        Warning{"VapourRatioLower", -10, 5, {"      VAPOR SIDEDRAW ON STAGE    3 IS TENDING TO DISAPPEAR.", kReview}},
        Warning{"VapourRatioUpper", 5, 6, {"      VAPOR FLOW ON STAGE    3 IS TENDING TO DISAPPEAR.", kReview}}),
    [](const auto& info) { return info.param.label; });

// The status is set whether or not the message gets through the level.
TEST(FeasibilityWarning, StatusWithoutTheMessage) {
  dms::reset(Int(1) << 16);
  kdx::test::reset_records();
  dms::clear_messages();
  const std::vector<Int> xpcode{0, 0};
  const Int n = 2, nstg = 2, a6 = 0, level = 1;
  Int status = 0;
  DCIXIL(1, xpcode.data(), n, nstg, nullptr, a6, level, status);
  EXPECT_EQ(status, -8);
  EXPECT_TRUE(dms::messages().empty());
}

// A varied feed: its stream's ID in the lines; three lines at its upper bound.
TEST(FeasibilityWarning, FeedFlowNamesTheStream) {
  dms::reset(Int(1) << 16);
  kdx::test::reset_records();
  dms::clear_messages();
  // A stream area whose last two words carry the ID "LEANOIL ".
  Int len = 12, handle = 0, off = 0;
  DMS_ALLOCR(&len, &handle, &off);
  dms::plex(off + len - 2) = pack4("LEAN");
  dms::plex(off + len - 1) = pack4("OIL ");
  const std::vector<Int> xpcode{0, 0, 5}, feeds{handle};
  const Int n = 3, nstg = 2, a6 = 0, level = 4;
  Int status = 0;
  DCIXIL(3, xpcode.data(), n, nstg, feeds.data(), a6, level, status);
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].number, 8);
  EXPECT_EQ(dms::messages()[0].lines,
            (std::vector<std::string>{"      FLOW RATE FOR FEED STREAM \"LEANOIL \" IS BECOMING VERY LARGE.",
                                      "      A LIMIT OF 1E5*INITIAL VALUE HAS BEEN IMPOSED.   DESIGN SPECIFICATION",
                                      "      MAY BE INFEASIBLE."}));
  DCIXIL(6, xpcode.data(), n, nstg, feeds.data(), a6, level, status);
  ASSERT_EQ(dms::messages().size(), 2u);
  EXPECT_EQ(dms::messages()[1].number, 7);
  EXPECT_EQ(dms::messages()[1].lines[0], "      FLOW RATE FOR FEED STREAM \"LEANOIL \" IS APPROACHING ZERO.");
  EXPECT_EQ(status, -8);
}

// ---- the inside-loop vector ----------------------------------------------------------------------

struct SumratesColumn {
  static constexpr Int n = 4;
  std::vector<Real> srstg{0.5, 1.5, 2.0, 3.0}, rl{1.2, 1.3, 1.0, 1.0}, rv{1.0, 1.0, 1.4, 1.0};
  std::vector<Int> ldraw{-1, -1, 0, -1}, vdraw{-1, 0, -1, 0};
  std::vector<Real> x = std::vector<Real>(8, 0.0);
  std::vector<Int> xpcode = std::vector<Int>(8, -99);
  Int nratio = -1;
  Real s = 0, fref = 0;
  SumratesColumn() {
    dms::reset(Int(1) << 16);
    kdx::test::reset_records();
    UU_KDXRC1.i(uurc1::NSTGM1) = n - 1;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 2.0;
  }
  void call(bool pack) {
    const Int a2 = 0, p = pack ? -1 : 0, nvary = 0, ncomp = 1;
    const Real dfr = 0, bfr = 0;
    SPECQ(n, a2, p, x.data(), srstg.data(), rl.data(), rv.data(), ldraw.data(), vdraw.data(), xpcode.data(), nratio,
          nvary, nullptr, nullptr, ncomp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, dfr, bfr, s, fref, nullptr, nullptr);
  }
};

// A partly liquid distillate adds ln RL(1); liquid draws of stages 2..NSTG-1, vapour draws of
// stages 2..NSTG; unpacking gives the same ratios and S back and 1 everywhere else.
TEST(SumRatesVector, PackAndUnpackTheRatiosThatExist) {
  SumratesColumn c;
  KDXR_KDXRC4.r(kdxrc4::RDV) = 0.5;
  c.call(true);
  EXPECT_EQ(c.nratio, 3);
  EXPECT_EQ(c.fref, 2.0);
  EXPECT_EQ(std::vector<Int>(c.xpcode.begin(), c.xpcode.begin() + 7), (std::vector<Int>{0, 0, 0, 0, 1, 2, 7}));
  EXPECT_NEAR(c.x[1], std::log(1.5), 1e-15);
  EXPECT_NEAR(c.x[4], std::log(1.2), 1e-15);
  EXPECT_NEAR(c.x[6], std::log(1.4), 1e-15);
  c.rl.assign(4, 9.0);
  c.rv.assign(4, 9.0);
  c.srstg.assign(4, 9.0);
  c.call(false);
  EXPECT_NEAR(c.srstg[3], 3.0, 1e-14);
  EXPECT_NEAR(c.rl[0], 1.2, 1e-14);
  EXPECT_NEAR(c.rl[1], 1.3, 1e-14);
  EXPECT_NEAR(c.rv[2], 1.4, 1e-14);
  EXPECT_EQ(c.rl[2], 1.0);
  EXPECT_EQ(c.rl[3], 1.0);
  EXPECT_EQ(c.rv[0], 1.0);
  EXPECT_EQ(c.rv[1], 1.0);
}

// An all-vapour distillate has no ln RL(1) position; without draws the ratio count is 0.
TEST(SumRatesVector, AllVapourDistillateHasNoTopRatio) {
  SumratesColumn c;
  KDXR_KDXRC4.r(kdxrc4::RDV) = 1.0;
  c.ldraw.assign(4, 0);
  c.vdraw.assign(4, 0);
  c.call(true);
  EXPECT_EQ(c.nratio, 0);
  EXPECT_EQ(c.xpcode[4], -99);
}

}  // namespace
}  // namespace kdx
