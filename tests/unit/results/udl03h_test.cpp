// Heating and cooling curves of a converged column: each curve runs from the exchanger's inlet
// (the liquid of the stage above the reboiler, the vapour of the stage below the condenser) to
// its outlet through the exchanger's duty, monotone in duty and temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/tgs/tgs.h"
#include "engine/uu/uu.h"
#include "src/koldrax.h"
#include "src/records/words.h"
#include "tests/unit/results/results_fixture.h"

namespace kdx {
namespace {

using restest::ResultsColumn;

class HeatingCurves : public ::testing::Test {
 protected:
  void SetUp() override {
    iotest::ColumnSpec s;
    s.comps = {"BENZENE", "TOLUENE"};
    s.z = {0.5, 0.5};
    std::string err;
    ASSERT_TRUE(r.build(s, err)) << err;
    ASSERT_EQ(r.col.solve(), 0) << r.col.transcript();
    r.outlets_at({{1, 0}, {r.n(), 0}}, {});
    r.publish();
    UU_KDXRC1.i(uurc1::STATUS) = 0;
    r.run();
    ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
    const Int n = r.n();
    for (Int w : {107, 108, 839, 840}) r.section(w, n);
    for (Int j = 1; j <= n; ++j) {
      r.sec(107, j) = r.col.t[j - 1];
      r.sec(108, j) = r.col.p[j - 1];
      r.sec(839, j) = r.col.l[j - 1];
      r.sec(840, j) = r.col.v[j - 1];
    }
    r.rv(15) = 1e-9;
    tgs::clear_curves();
  }
  // `count` curves of the kind whose parameter block starts at INTV word b, `intervals` each.
  void ask(Int b, Int count, Int intervals) {
    r.iv(b + 20) = count;
    const Int numbers = r.list(b, count), points = r.list(b + 1, count);
    for (Int c = 1; c <= count; ++c) {
      r.iv(numbers + c - 1) = 10 * b + c;
      r.iv(points + c - 1) = intervals;
    }
  }
  void curves() {
    Int nin = 1, nout = 2, nq = 0, lintv = static_cast<Int>(r.intv.size()), lrealv = static_cast<Int>(r.realv.size());
    Word id[2] = {pack4("BT"), pack4("")};
    Int zero = 0;
    KDXR_UDL03H(&nin, nullptr, &nout, r.outlets.data(), &nq, &nq, &lintv, r.intv.data(), &lrealv, r.realv.data(),
                nullptr, r.opt.data(), nullptr, id, nullptr, r.blkctl.data(), nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, &zero, &zero);
  }
  // The curve's points: duties from 0 to the duty in order, temperatures moving one way.
  void monotone(const tgs::Curve& c, Real sign) {
    ASSERT_GE(c.points.size(), 3u);
    EXPECT_EQ(c.points.front().duty, 0.0);
    EXPECT_NEAR(c.points.back().duty, c.duty, 1e-9 * std::abs(c.duty));
    for (size_t k = 1; k < c.points.size(); ++k) {
      EXPECT_EQ(c.points[k].status, 0) << k;
      EXPECT_GT(sign * (c.points[k].duty - c.points[k - 1].duty), 0.0) << k;
      EXPECT_GE(sign * (c.points[k].t - c.points[k - 1].t), -1e-9) << k;
    }
  }
  ResultsColumn r;
};

// The reboiler heats the liquid of stage N-1 (at its bubble point) to the bottom stage's state;
// the condenser cools the vapour of stage 2 (at its dew point) to the top stage's liquid.
TEST_F(HeatingCurves, CurvesRunFromTheExchangersInletToItsOutletThroughItsDuty) {
  ask(324, 1, 8);
  ask(303, 1, 8);
  r.blkctl[4] = 0;
  curves();
  const auto& cs = tgs::curves();
  ASSERT_EQ(cs.size(), 2u);
  const Int n = r.n();
  const tgs::Curve &reb = cs[0], &cond = cs[1];
  EXPECT_EQ(reb.source, 6);
  EXPECT_EQ(reb.number, 3241);
  EXPECT_EQ(reb.block, "BT");
  EXPECT_EQ(reb.points.size(), 9u);
  EXPECT_EQ(reb.duty, r.rv(89));
  monotone(reb, 1.0);
  EXPECT_NEAR(reb.points.front().t, r.col.t[n - 2], 1e-5);
  EXPECT_NEAR(reb.points.front().vf, 0.0, 1e-6);
  EXPECT_NEAR(reb.points.back().t, r.col.t[n - 1], 1e-5);
  const Real vn = r.col.v[n - 1], b = r.col.l[n - 1];
  EXPECT_NEAR(reb.points.back().vf, vn / (vn + b), 1e-6);
  EXPECT_EQ(cond.source, 7);
  EXPECT_EQ(cond.duty, r.rv(88));
  monotone(cond, -1.0);
  EXPECT_NEAR(cond.points.front().t, r.col.t[1], 1e-5);
  EXPECT_NEAR(cond.points.front().vf, 1.0, 1e-6);
  EXPECT_NEAR(cond.points.back().t, r.col.t[0], 1e-5);
  EXPECT_NEAR(cond.points.back().vf, 0.0, 1e-6);
  EXPECT_EQ(r.blkctl[4], 0);
}

// Two condenser curves share the stream and states and differ in their own entries.
TEST_F(HeatingCurves, EveryCurveOfAKindGetsItsOwnEntries) {
  ask(303, 2, 4);
  r.iv(r.iv(304) + 1) = 6;
  curves();
  const auto& cs = tgs::curves();
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0].number, 3031);
  EXPECT_EQ(cs[1].number, 3032);
  EXPECT_EQ(cs[0].index, 1);
  EXPECT_EQ(cs[1].index, 2);
  EXPECT_EQ(cs[0].points.size(), 5u);
  EXPECT_EQ(cs[1].points.size(), 7u);
  EXPECT_NEAR(cs[0].points.back().t, cs[1].points.back().t, 1e-9);
}

// Statuses that stop the curves leave everything as it was; others keep their status.
TEST_F(HeatingCurves, BlockStatusDecidesAndIsKept) {
  ask(324, 1, 4);
  for (Int s : {-28, -10, -1, -9, -24, -30}) {
    tgs::clear_curves();
    r.blkctl[4] = s;
    KDXR_DL3ERR.i(dl3err::FLASH) = 0;
    curves();
    const bool runs = s == -9 || s == -24 || s == -30;
    EXPECT_EQ(tgs::curves().size(), runs ? 1u : 0u) << s;
    EXPECT_EQ(r.blkctl[4], s);
    EXPECT_EQ(DMS_ERRTWO.i(23), 0);
  }
}

// A condenser with nothing through it is skipped with its message; the reboiler still runs.
TEST_F(HeatingCurves, EmptyCondenserIsBypassedWithItsMessage) {
  ask(324, 1, 4);
  ask(303, 1, 4);
  r.sec(839, 1) = 0.0;
  r.sec(222, 1) = 0.0;
  UU_KDXRC1.i(uurc1::LEVEL) = 4;
  dms::clear_messages();
  curves();
  ASSERT_EQ(tgs::curves().size(), 1u);
  EXPECT_EQ(tgs::curves()[0].source, 6);
  bool said = false;
  for (const auto& m : dms::messages()) said = said || m.number == 2040;
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace kdx
