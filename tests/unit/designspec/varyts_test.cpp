// Manipulated variables of the SUM-RATES path: values read from the column at set-up, given
// values written into it on a warm start, values recomputed from a converged profile (checked
// against hand calculations of flows, ratios and basis conversions), and the previous-solution
// matching, which never reads past the variable list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/designspec/sumrates.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "tests/support/weights.h"

namespace kdx {
namespace {

constexpr Int VarytsNS = 3, VarytsNCP = 2, VarytsNF = 2;
constexpr Real MW1 = 10.0, MW2 = 20.0, VL1 = 0.1, VL2 = 0.2;

// A three-stage column of two components: a partial condenser (vapour and liquid distillate),
// a side draw on stage 2, bottoms from stage 3.
struct VarytsCol {
  std::vector<Int> idx{1, 2};
  std::vector<Real> u{0.4, 0.2, 0.0}, w{0.0, 0.1, 0.0}, l{0.8, 1.2, 0.6}, v{0.3, 1.2, 1.3};
  std::vector<Real> q{-5e5, 1e3, 6e5}, qhstr{7e3}, t{300.0, 320.0, 340.0}, p{1e5, 1e5, 1e5};
  std::vector<Real> x{0.9, 0.1, 0.5, 0.5, 0.1, 0.9}, y{0.95, 0.05, 0.7, 0.3, 0.2, 0.8};
  std::vector<Real> feedf{2.0, 1.0}, ubas{4.0, 0.0, 6.0}, wbas{0.0, 1.0, 0.0}, qloss{10.0, 0.0, 20.0};
  std::vector<Real> uratio{0.0, 0.05, 0.0}, ufbase{0.0, 4.0, 0.0}, wratio{0.0, 0.0, 0.0}, wfbase{0.0, 2.0, 0.0};
  std::vector<Real> xreb{0.0, 0.0}, yreb{0.0, 0.0};
  std::vector<Int> opt = std::vector<Int>(6 * (VarytsNS + 2), 0);
  std::vector<Real> realv = std::vector<Real>(16, 0.0);
};

struct VarytsVary {
  std::vector<Int> type, index, hpos, phas, actv, pvtype, pvindx;
  std::vector<Real> value, lo, up, prev;
  void add(Int t, Int j, Real val, Real lower = 1e35, Real upper = 1e35, Int active = 1) {
    type.push_back(t);
    index.push_back(j);
    hpos.push_back(VarytsNF + 1);
    phas.push_back(0);
    actv.push_back(active);
    value.push_back(val);
    lo.push_back(lower);
    up.push_back(upper);
    prev.push_back(DMS_RGLOB.r(dmsw::RMISS));
  }
  Int n() const { return static_cast<Int>(type.size()); }
};

void varyts(Int mode, VarytsCol& c, VarytsVary& vy) {
  Int nv = vy.n(), ns = VarytsNS, nc = VarytsNCP, nf = VarytsNF, zero = 0, npv = static_cast<Int>(vy.pvtype.size());
  Int blkctl[30] = {};
  VARYTS(mode, nv, ns, nc, nf, zero, c.idx.data(), c.u.data(), c.w.data(), c.l.data(), c.v.data(), nullptr, nullptr,
         c.q.data(), c.x.data(), c.y.data(), nullptr, c.qhstr.data(), vy.value.data(), vy.type.data(),
         vy.index.data(), vy.hpos.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, c.feedf.data(), c.ubas.data(), c.wbas.data(), c.opt.data(), c.realv.data(), nullptr,
         c.t.data(), c.p.data(), c.xreb.data(), c.yreb.data(), blkctl, nullptr,
         vy.pvtype.empty() ? nullptr : vy.pvtype.data(), vy.pvindx.empty() ? nullptr : vy.pvindx.data(), npv, zero,
         vy.prev.data(), vy.up.data(), vy.lo.data(), c.qloss.data(), c.uratio.data(), c.ufbase.data(),
         c.wratio.data(), c.wfbase.data(), vy.phas.data(), vy.actv.data());
}

// The column specification words the tests give values.
void column_specs() {
  auto& c4 = KDXR_KDXRC4;
  for (int k = 1; k <= 12; ++k) c4.r(k) = DMS_RGLOB.r(dmsw::RMISS);
  c4.r(kdxrc4::RDV) = 0.4;   // RDV
  c4.r(kdxrc4::RR) = 2.0;   // RR
  c4.r(kdxrc4::BR) = 1.5;   // BR
  c4.r(kdxrc4::D) = 0.7;   // D
  c4.r(kdxrc4::B) = 0.6;   // B
  c4.r(kdxrc4::Q1) = -5e5;  // Q1
  c4.r(kdxrc4::DF) = 0.25;  // D:F
  for (int k = 1; k <= 14; ++k) KDXR_RDRBAS.r(k) = 100.0 + k;
  KDXR_KDXRC5.r(9) = 3.0;  // feed total in the ratios' basis
}

class SumRatesVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 16);
    test::reset_records();
    test::set_weights({MW1, MW2}, {VL1, VL2});
    column_specs();
  }
  VarytsCol col;
};

Real mw(const std::vector<Real>& z, size_t j) { return z[2 * j] * MW1 + z[2 * j + 1] * MW2; }
Real vl(const std::vector<Real>& z, size_t j) { return z[2 * j] * VL1 + z[2 * j + 1] * VL2; }

TEST_F(SumRatesVariables, NoVariablesTouchNothing) {
  VarytsVary vy;
  const VarytsCol before = col;
  varyts(2, col, vy);
  EXPECT_EQ(col.u, before.u);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 2.0);
}

// At a cold start the set-up only reads: every variable takes the column's own value, and the
// column is left as it was, whatever value the variable carried in.
TEST_F(SumRatesVariables, ColdStartReadsEveryValueAndChangesNothing) {
  KDXR_KDXRC8.set(2, true);
  VarytsVary vy;
  vy.add(6, 0, 9.0);    // reflux ratio
  vy.add(10, 0, 9.0);   // distillate
  vy.add(1, 2, 9.0);    // liquid draw of stage 2
  vy.add(3, 3, 9.0);    // stage-3 duty less its loss
  vy.add(4, 3, 9.0);    // heat stream
  vy.add(17, 2, 9.0);   // feed 2
  vy.add(12, 0, 9.0);   // condenser duty
  vy.add(15, 0, 9.0);   // D:F
  vy.add(30, 0, 9.0);   // mass L1
  vy.add(38, 0, 9.0);   // volume VN
  vy.add(63, 2, 9.0);   // liquid side-draw to feed ratio: U(2) / UFBASE(2)
  const VarytsCol before = col;
  varyts(1, col, vy);
  EXPECT_EQ(vy.value, (std::vector<Real>{2.0, 0.7, 0.2, 6e5 - 20.0, 7e3, 1.0, -5e5, 0.25, 105.0, 108.0, 0.05}));
  EXPECT_EQ(col.u, before.u);
  EXPECT_EQ(col.q, before.q);
  EXPECT_EQ(col.qhstr, before.qhstr);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 2.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::D), 0.7);
}

struct Applied {
  std::string label;
  Int type, index;
  Real value;
  // Where the value must land, read after the call.
  Real (*landed)(const VarytsCol&);
  Real expected;
};

class SumRatesApply : public SumRatesVariables, public ::testing::WithParamInterface<Applied> {};

// On a warm start an active variable whose previous value is found is written into the column
// and keeps that value.
TEST_P(SumRatesApply, GivenValueLandsInTheColumn) {
  const Applied& a = GetParam();
  VarytsVary vy;
  vy.add(a.type, a.index, a.value);
  vy.pvtype = {a.type};
  vy.pvindx = {a.index};
  varyts(1, col, vy);
  EXPECT_DOUBLE_EQ(a.landed(col), a.expected);
  EXPECT_EQ(vy.value[0], a.value);
}

INSTANTIATE_TEST_SUITE_P(
    ByType, SumRatesApply,
    ::testing::Values(
        Applied{"LiquidDraw", 1, 2, 0.35,
                [](const VarytsCol &c) { return c.u[1]; }, 0.35},
        Applied{"VapourDraw", 42, 2, 0.15,
                [](const VarytsCol &c) { return c.w[1]; }, 0.15},
        Applied{"HeaterDutyOverItsLoss", 3, 3, 5e5,
                [](const VarytsCol &c) { return c.q[2]; }, 5e5 + 20.0},
        Applied{"HeatStreamDuty", 4, 1, 2e3,
                [](const VarytsCol &c) { return c.q[0]; }, 2e3 + 10.0},
        Applied{"HeatStreamItself", 4, 1, 2e3,
                [](const VarytsCol &c) { return c.qhstr[0]; }, 2e3},
        Applied{"RefluxRatio", 21, 0, 3.5,
                [](const VarytsCol &) { return KDXR_KDXRC4.r(kdxrc4::RR); },
                3.5},
        Applied{"BottomsRate", 11, 0, 0.5,
                [](const VarytsCol &) { return KDXR_KDXRC4.r(kdxrc4::B); },
                0.5},
        Applied{"ReboilerDuty", 13, 0, 7e5,
                [](const VarytsCol &c) { return c.q[2]; }, 7e5 + 20.0},
        Applied{"DistillateToFeedSetsTheDistillate", 15, 0, 0.3,
                [](const VarytsCol &) { return KDXR_KDXRC4.r(kdxrc4::D); },
                0.9},
        Applied{"BottomsToFeedSetsTheBottoms", 16, 0, 0.2,
                [](const VarytsCol &) { return KDXR_KDXRC4.r(kdxrc4::B); },
                0.6},
        Applied{"MassRefluxRatio", 28, 0, 4.0,
                [](const VarytsCol &) { return KDXR_RDRBAS.r(11); }, 4.0},
        Applied{"VolumeBottoms", 40, 0, 0.9,
                [](const VarytsCol &) { return KDXR_RDRBAS.r(4); }, 0.9},
        Applied{"MassDraw", 43, 2, 5.0,
                [](const VarytsCol &c) { return c.ubas[1]; }, 5.0},
        Applied{"DrawToFeedRatioSetsTheDraw", 63, 2, 0.1,
                [](const VarytsCol &c) { return c.u[1]; }, 0.4},
        Applied{"MassDistillateToFeed", 64, 0, 0.5,
                [](const VarytsCol &) { return KDXR_RDRBAS.r(1); }, 1.5},
        Applied{"VolumeBottomsToFeed", 67, 0, 0.5,
                [](const VarytsCol &) { return KDXR_RDRBAS.r(4); }, 1.5}),
    [](const ::testing::TestParamInfo<Applied> &i) { return i.param.label; });

// On a warm start a variable without a previous value and an inactive one are only read; a
// feed flow keeps its value but the feed is not changed here (the inside loop's vector sets it).
TEST_F(SumRatesVariables, WarmStartReadsWhatItDoesNotApply) {
  VarytsVary vy;
  vy.add(6, 0, 0.0);
  vy.add(10, 0, 5.0, 1e35, 1e35, 0);
  vy.add(17, 1, 5.0);
  vy.pvtype = {0, 10, 17};
  vy.pvindx = {0, 0, 1};
  varyts(1, col, vy);
  EXPECT_EQ(vy.value, (std::vector<Real>{2.0, 0.7, 5.0}));
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 2.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::D), 0.7);
  EXPECT_EQ(col.feedf[0], 2.0);
}

// Mode 2 forms every quantity from the profile: the hand values below are the definitions
// (D = U1 + V1, RR = L1 / D, mass flows with the mixture molecular weights of their phases).
TEST_F(SumRatesVariables, RecomputedValuesFollowTheProfile) {
  VarytsVary vy;
  vy.add(5, 0, 0.0);    // vapour fraction of the distillate
  vy.add(6, 0, 0.0);    // reflux ratio
  vy.add(7, 0, 0.0);    // boil-up ratio
  vy.add(10, 0, 0.0);   // distillate
  vy.add(11, 0, 0.0);   // bottoms
  vy.add(12, 0, 0.0);   // condenser duty over its loss
  vy.add(15, 0, 0.0);   // D:F
  vy.add(32, 0, 0.0);   // mass distillate
  vy.add(28, 0, 0.0);   // mass reflux ratio
  vy.add(36, 0, 0.0);   // volume boil-up ratio
  vy.add(43, 2, 0.0);   // mass liquid draw of stage 2
  vy.add(46, 2, 0.0);   // volume vapour draw of stage 2
  vy.add(64, 0, 0.0);   // mass D:F
  vy.add(1, 2, 0.0);    // liquid draw: read back
  vy.add(4, 3, 0.0);    // heat stream on stage 3: its duty over the loss
  varyts(2, col, vy);
  const Real d = 0.4 + 0.3, dm = 0.3 * mw(col.y, 0) + 0.4 * mw(col.x, 0);
  const std::vector<Real> want{0.3 / d,
                               0.8 / d,
                               1.3 / 0.6,
                               d,
                               0.6,
                               -5e5 - 10.0,
                               d / 3.0,
                               dm,
                               0.8 * mw(col.x, 0) / dm,
                               1.3 * vl(col.y, 2) / (0.6 * vl(col.x, 2)),
                               0.2 * mw(col.x, 1),
                               0.1 * vl(col.y, 1),
                               dm / 3.0,
                               0.2,
                               6e5 - 20.0};
  ASSERT_EQ(vy.value.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(vy.value[i], want[i], 1e-12 * std::abs(want[i])) << i;
  // The recomputed values are also where the column keeps them.
  EXPECT_NEAR(KDXR_KDXRC4.r(kdxrc4::RR), 0.8 / d, 1e-15);
  EXPECT_NEAR(KDXR_RDRBAS.r(1), dm, 1e-12);
  EXPECT_NEAR(col.ubas[1], 0.2 * mw(col.x, 1), 1e-12);
  EXPECT_EQ(col.qhstr[0], 6e5 - 20.0);
}

// Read back in any other mode: what the column holds, the draw ratio formed afresh.
TEST_F(SumRatesVariables, ReadBackReturnsTheColumnsSettings) {
  VarytsVary vy;
  vy.add(6, 0, 0.0);
  vy.add(33, 0, 0.0);
  vy.add(63, 2, 0.0);
  vy.add(14, 0, 42.0);  // the condenser temperature is no variable of this path: untouched
  col.u[1] = 0.6;
  varyts(3, col, vy);
  EXPECT_EQ(vy.value, (std::vector<Real>{2.0, 103.0, 0.15, 42.0}));
  EXPECT_EQ(col.uratio[1], 0.15);
}

// A ratio whose denominator is zero in the profile keeps the word it had: no NaN reaches the
// column or the bounds check.
TEST_F(SumRatesVariables, ZeroDenominatorsLeaveTheWordAsItStands) {
  col.u[0] = 0.0;
  col.v[0] = 0.0;
  col.l[2] = 0.0;
  KDXR_KDXRC5.r(9) = 0.0;
  VarytsVary vy;
  vy.add(6, 0, 0.0);
  vy.add(7, 0, 0.0);
  vy.add(15, 0, 0.0);
  vy.add(28, 0, 0.0);
  varyts(2, col, vy);
  EXPECT_EQ(vy.value, (std::vector<Real>{2.0, 1.5, 0.25, 111.0}));
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 2.0);
}

// Previous values are matched by type and index, once each; a match outside both bounds is
// dropped (marked) and the column's value read instead.
TEST_F(SumRatesVariables, PreviousValuesAreMatchedOnceAndDroppedOutsideBothBounds) {
  VarytsVary vy;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  vy.add(6, 0, 3.0, 1.0, 5.0);
  vy.add(10, 0, 9.0, 0.1, 1.0);
  vy.pvtype = {6, 10};
  vy.pvindx = {0, 0};
  varyts(1, col, vy);
  EXPECT_EQ(vy.value[0], 3.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 3.0);
  EXPECT_EQ(vy.prev[1], -miss);
  EXPECT_EQ(vy.value[1], 0.7);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::D), 0.7);
  EXPECT_EQ(vy.pvtype, (std::vector<Int>{DMS_GLOBAL.i(dmsw::IMISS), DMS_GLOBAL.i(dmsw::IMISS)}));
}

// The previous list may be longer than the variable list, but its values arrive in VRVALU,
// which holds only NVARY entries: an entry past them is never matched (nor read).
TEST_F(SumRatesVariables, PreviousEntriesPastTheVariableListAreNotMatched) {
  VarytsVary vy;
  vy.add(6, 0, 3.0, 1.0, 5.0);
  vy.pvtype = {10, 10, 6};
  vy.pvindx = {0, 0, 0};
  varyts(1, col, vy);
  EXPECT_EQ(vy.value[0], 2.0);  // no previous value: the column's reflux ratio
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 2.0);
  EXPECT_EQ(vy.pvtype[2], 6);
}

// A restored value is dropped only when both bounds are given.
TEST_F(SumRatesVariables, OneBoundAloneDropsNothing) {
  VarytsVary vy;
  vy.add(6, 0, 8.0, 1.0, 1e35);
  vy.pvtype = {6};
  vy.pvindx = {0};
  varyts(1, col, vy);
  EXPECT_EQ(vy.value[0], 8.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 8.0);
}

}  // namespace
}  // namespace kdx
