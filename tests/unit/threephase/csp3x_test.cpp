// Manipulated variables of the three-phase path: for a table of types, a value applied to the
// column is the value fetched back from it, and the column words that go with the type follow; a
// draw given as a ratio scales its flow in proportion; variables not flagged for applying, type 14
// and the codes that stand for nothing leave the column alone; codes from 68 stand for 6 to 46; in
// fetch mode a given value is applied and a missing one fetched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/threephase/threephase.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

using Reals = std::vector<Real>;
using Ints = std::vector<Int>;

struct Column {
  Int nstg = 4, nfeed = 2, spec = 0;
  Reals p{1, 2, 3, 4}, q{5, 6, 7, 8}, h{10, 20, 30, 40}, hq{100, 200}, hloss{1, 2, 3, 4}, w{0.5, 0.5, 0.5, 0.5},
      x{0.5, 0.5, 0.0, 0.5}, frac1{0.1, 0.2, 0.3, 0.4}, frac2{0.9, 0.8, 0.7, 0.6}, work4{11, 12, 13, 14};
  Real r[18] = {};  // words 22, 1, 2, 23, 3, 24, 25, 6, 8, 11, 12, 13, 21, 26, 27, 28, 4 and the second target
  Ints phase{1, 1, 1, 1};

  Column() {
    dms::reset(1 << 14);
    test::reset_records();
    TPSR_RD3X1.i(rd3x1::NSTG) = nstg;
    for (int k = 0; k < 18; ++k) r[k] = 1000.0 + k;
  }
  // One variable of type t on stage s (secondary index s2) with value v, in mode m.
  Real run(Int t, Int s, Real v, Int m = 0, Int flag = 1, Int s2 = 0) {
    Int n = 1, idx = s, idx2 = s2, type = t, apply = flag, ph = phase[s - 1];
    Real value = v, r15 = 0;
    CSP3X(n, nstg, nfeed, &idx, &idx2, &type, p.data(), q.data(), h.data(), hq.data(), r[0], r[1], r[2], r[3], r[4],
          r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15], r[16], r[17], &value, m,
          TPSR_RD3X1.data(), nullptr, r15, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, work4.data(), frac1.data(), frac2.data(), spec, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, hloss.data(), w.data(), x.data(), &ph, nullptr, &apply);
    (void)ph;
    return value;
  }
  // Fetch mode of a continued run: the value kept for type t on stage s is restored when it lies
  // within [lo, hi]. Returns the variable's value; `work` gets the routine's work value.
  Real restore(Int t, Int s, Real kept, Real lo, Real hi, Real& work) {
    KDXR_KDXRC8.set(2, false);
    Int n = 1, idx = s, idx2 = 0, type = t, apply = 1, ph = phase[s - 1], m = -1;
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    Real value = kept, r15 = 0, f1 = Real(t), f2 = Real(s), f3 = 1.0, f5 = miss, f6 = hi, f7 = lo, f8 = miss, f9 = miss;
    CSP3X(n, nstg, nfeed, &idx, &idx2, &type, p.data(), q.data(), h.data(), hq.data(), r[0], r[1], r[2], r[3], r[4],
          r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15], r[16], r[17], &value, m,
          TPSR_RD3X1.data(), nullptr, r15, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, work4.data(), frac1.data(), frac2.data(), spec, &f1, &f2, &f3, nullptr, &f5, &f6,
          &f7, &f8, &f9, hloss.data(), w.data(), x.data(), &ph, nullptr, &apply);
    work = f5;
    return value;
  }
  // Fetch mode with every value fetched (a fresh start).
  Real fetch(Int t, Int s, Int s2 = 0) {
    KDXR_KDXRC8.set(2, true);
    const Real v = run(t, s, 0.0, -1, 0, s2);
    KDXR_KDXRC8.set(2, false);
    return v;
  }
};

// Index of a column word in Column::r.
enum W { w22, w1, w2, w23, w3, w24, w25, w6, w8, w11, w12, w13, w21, w26, w27, w28, w4, wt2 };

struct Case {
  Int type, stage;
  std::vector<W> follow;  // the words that take the applied value
};

class Csp3xTypes : public ::testing::TestWithParam<Case> {};

TEST_P(Csp3xTypes, AppliedValueIsFetchedBack) {
  const Case& c = GetParam();
  Column col;
  const Real v = 0.375;
  col.run(c.type, c.stage, v);
  EXPECT_DOUBLE_EQ(col.fetch(c.type, c.stage), v);
  for (W w : c.follow) EXPECT_DOUBLE_EQ(col.r[w], v) << "word index " << w;
}

const Case kCases[] = {
    {1, 2, {}},
    {43, 3, {}},
    {2, 2, {}},
    {46, 4, {}},
    {3, 2, {}},
    {5, 1, {w22, w1}},
    {6, 1, {w23, w3, w13}},
    {7, 1, {w24, w25, w13}},
    {8, 1, {w13, w6}},
    {9, 1, {w13, w8}},
    {10, 1, {w21, w4}},
    {11, 1, {w21, wt2}},
    {12, 1, {}},
    {13, 1, {}},
    {18, 2, {}},
    {19, 3, {}},
    {27, 1, {w22}},
    {35, 1, {w23}},
    {36, 1, {w24}},
    {31, 1, {w13}},
    {40, 1, {w21}},
    {70, 1, {w13, w6}},
    {108, 2, {}},
    {63, 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Types, Csp3xTypes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return "type" + std::to_string(i.param.type); });

// A continued run restores a kept value within its variable's bounds; one outside them is not
// applied: the variable starts from the column's own value, its work value the kept one negated.
TEST(Csp3x, KeptValuesOutsideTheirBoundsAreNotRestored) {
  Column c;
  Real work = 0;
  EXPECT_DOUBLE_EQ(c.restore(5, 1, 0.3, 0.1, 0.5, work), 0.3);
  EXPECT_DOUBLE_EQ(c.r[w1], 0.3);
  EXPECT_DOUBLE_EQ(work, 0.3);
  EXPECT_DOUBLE_EQ(c.r[w22], 0.3);
  Column d;
  const Real before = d.r[w22], before1 = d.r[w1];
  EXPECT_DOUBLE_EQ(d.restore(5, 1, 0.9, 0.1, 0.5, work), before);
  EXPECT_DOUBLE_EQ(d.r[w22], before);
  EXPECT_DOUBLE_EQ(d.r[w1], before1);
  EXPECT_DOUBLE_EQ(work, -0.9);
}

// Companions that are not the value itself: the other liquid's fraction, the stage duty less its
// heat loss, the heat-stream duty carried into the stage and end duties, ratios to the feed.
TEST(Csp3x, CompanionsFollowTheirType) {
  Column c;
  c.run(5, 1, 0.3);
  EXPECT_DOUBLE_EQ(c.r[w2], 0.7);
  c.run(3, 2, 50.0);
  EXPECT_DOUBLE_EQ(c.h[1], 52.0);
  c.run(4, 4, 150.0, 0, 1, 3);  // heat stream 1 (secondary index 3 with 2 feeds) on the bottom stage
  EXPECT_DOUBLE_EQ(c.h[3], 40.0 + 150.0 - 100.0);
  EXPECT_DOUBLE_EQ(c.hq[0], 150.0);
  EXPECT_DOUBLE_EQ(c.r[w12], 90.0);
  EXPECT_DOUBLE_EQ(c.r[w13], 90.0);
  EXPECT_DOUBLE_EQ(c.fetch(4, 4, 3), 150.0);
  c.run(15, 1, 0.25);
  EXPECT_DOUBLE_EQ(c.r[w21], 0.25 * c.r[w28]);
  EXPECT_DOUBLE_EQ(c.r[w4], 0.25 * c.r[w28]);
  c.run(66, 1, 0.5);
  EXPECT_DOUBLE_EQ(c.r[w21], 0.5 * c.r[w28]);
  c.run(1, 3, -1.0);
  EXPECT_EQ(c.p[2], 0.0) << "a flow below the floor is no flow";
}

// A draw given as a ratio scales its flow in proportion (liquid for phase codes 1 and 5, vapour
// otherwise); a draw whose ratio was zero keeps its flow.
TEST(Csp3x, RatioScalesItsDraw) {
  Column c;
  c.run(63, 1, 0.25);
  EXPECT_DOUBLE_EQ(c.q[0], 2.5);
  EXPECT_DOUBLE_EQ(c.x[0], 0.25);
  c.run(63, 3, 0.4);
  EXPECT_DOUBLE_EQ(c.q[2], 7.0);
  EXPECT_DOUBLE_EQ(c.x[2], 0.4);
  c.phase[1] = 2;
  c.run(63, 2, 1.0);
  EXPECT_DOUBLE_EQ(c.p[1], 4.0);
  EXPECT_DOUBLE_EQ(c.w[1], 1.0);
}

// Nothing moves for a variable not flagged for applying, for type 14, for 47 and for 109; in fetch
// mode a given value is applied (the start keeps the user's value) and a missing one fetched.
TEST(Csp3x, WhatLeavesTheColumnAlone) {
  Column c;
  const Column before;
  c.run(1, 2, 0.5, 0, 0);
  c.run(14, 1, 0.5);
  c.run(47, 1, 0.5);
  c.run(109, 1, 0.5);
  EXPECT_EQ(c.p, before.p);
  for (int k = 0; k < 18; ++k) EXPECT_EQ(c.r[k], before.r[k]);
  EXPECT_DOUBLE_EQ(c.run(1, 2, 0.5, -1, 1), 0.5);
  EXPECT_DOUBLE_EQ(c.p[1], 0.5);
  EXPECT_DOUBLE_EQ(c.run(1, 3, DMS_RGLOB.r(dmsw::RMISS), -1, 1), 3.0);
}

}  // namespace
}  // namespace kdx
