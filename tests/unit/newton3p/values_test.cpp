// The column state behind the three-phase Newton unknowns: packing and unpacking give back the
// column (component flows, and the totals, fractions and shares that follow from them) under each
// flow transform and form; vanishing phases keep their composition at their floor; draw fractions
// close to one; the transform check; a state that is not laid out fails as not built.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/shared/not_built.h"
#include "tests/support/messages.h"
#include "tests/unit/newton3p/state3.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;

class ValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

// Every flow transform and both forms: unpacking what was packed gives the column back, and the
// totals, fractions and shares are those of the component flows whatever they held before.
TEST_F(ValuesTest, UnpackingWhatWasPackedGivesTheColumnBack) {
  for (Int code : {0, 1, 2})
    for (bool eo : {false, true}) {
      SCOPED_TRACE("transform " + std::to_string(code) + (eo ? " equation-oriented" : " modular"));
      Column3 c = two_liquids();
      c.sv = eo;
      if (eo) c.nin = 0;  // the stream groups are another service's
      c.build();
      const rd3::Layout lay(c.sh, c.ls);
      Owned o(c);
      const Owned ref(c);
      rd3::ColumnValues val(lay, o.st, settings(code, eo));
      Int status = -1;
      Packed p = pack(lay, val, status);
      ASSERT_EQ(status, 0) << message_text();
      // Scramble what unpacking must derive.
      for (auto* a : {&o.L, &o.V, &o.L1, &o.L2, &o.sh1, &o.sh2, &o.t1, &o.t2, &o.tl, &o.tv, &o.x1, &o.x2, &o.y, &o.xt, &o.lt})
        for (Real& r : *a) r = 7.5;
      for (Real& r : o.l1) r = -3.0;
      const std::vector<Real> x0 = p.x;
      rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
      ASSERT_EQ(status, 0) << message_text();
      for (size_t k = 0; k < x0.size(); ++k) EXPECT_NEAR(p.x[k], x0[k], 1e-12 * (1 + std::fabs(x0[k]))) << k;
      const auto same = [](const std::vector<Real>& a, const std::vector<Real>& b, const char* what) {
        for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-10 * (1 + std::fabs(b[k]))) << what << " " << k;
      };
      same(o.l1, ref.l1, "liquid-1 flows"), same(o.l2, ref.l2, "liquid-2 flows"), same(o.v, ref.v, "vapour flows");
      same(o.L, ref.L, "liquid"), same(o.V, ref.V, "vapour"), same(o.L1, ref.L1, "liquid 1"), same(o.L2, ref.L2, "liquid 2");
      same(o.sh1, ref.sh1, "share"), same(o.sh2, ref.sh2, "complement"), same(o.tl, ref.tl, "total liquid");
      same(o.x1, ref.x1, "x1"), same(o.x2, ref.x2, "x2"), same(o.y, ref.y, "y"), same(o.xt, ref.xt, "xt");
      same(o.lt, ref.lt, "total-liquid flows"), same(o.T, ref.T, "T"), same(o.f1, ref.f1, "liquid-1 draws");
      same(o.f2, ref.f2, "liquid-2 draws"), same(o.fv, ref.fv, "vapour draws");
    }
}

// Bounds and step scales: the square root's lower bound is minus the root of the upper one; the
// logarithm's is the log of 1e-30 of the liquid; temperatures keep their box in both forms;
// modular flow steps are missing; a packed value outside its box is brought into it (modular).
TEST_F(ValuesTest, BoundsAndStepsFollowTheTransformAndTheForm) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  const Real L2 = o.L[1];
  {
    rd3::ColumnValues val(lay, o.st, settings(1, false));
    Int status = -1;
    const Packed p = pack(lay, val, status);
    const Int q = find(p, K::CLQ1, 2, 1);
    EXPECT_DOUBLE_EQ(p.u[size_t(q)], std::sqrt(1000.0 * L2));
    EXPECT_DOUBLE_EQ(p.l[size_t(q)], -std::sqrt(1000.0 * L2));
    EXPECT_DOUBLE_EQ(p.x[size_t(q)], std::sqrt(o.l1[2]));
    EXPECT_EQ(p.s[size_t(q)], kMiss);
    const Int t = find(p, K::TEMP, 2);
    EXPECT_DOUBLE_EQ(p.x[size_t(t)], o.T[1] * 0.01);
    EXPECT_DOUBLE_EQ(p.u[size_t(t)], std::min(1.5 * o.T[1], 1000.0) * 0.01);
    EXPECT_DOUBLE_EQ(p.s[size_t(t)], 5.0 * 0.01);
  }
  {
    rd3::ColumnValues val(lay, o.st, settings(2, true));
    Int status = -1;
    const Packed p = pack(lay, val, status);
    const Int q = find(p, K::CLQ2, 2, 2);
    EXPECT_DOUBLE_EQ(p.l[size_t(q)], std::log(1.0e-30 * L2));
    EXPECT_DOUBLE_EQ(p.s[size_t(q)], std::log(0.5 * L2));
    const Int d = find(p, K::LSD1, 1, 1);
    EXPECT_DOUBLE_EQ(p.s[size_t(d)], 0.1);
  }
  {
    o.f1[0] = 1.3;  // a draw fraction past 1
    rd3::ColumnValues val(lay, o.st, settings(0, false));
    Int status = -1;
    const Packed p = pack(lay, val, status);
    EXPECT_DOUBLE_EQ(p.x[size_t(find(p, K::LSD1, 1, 1))], 1.0);
  }
}

// A liquid whose every component unpacks to zero keeps its composition at its floor, and outside
// equation-oriented form the unknowns are rewritten to stand for the floored flows (the root keeps
// the sign of the entry it replaces). Under the logarithm an entry of 0 is a flow of 1.
TEST_F(ValuesTest, AVanishingLiquidKeepsItsCompositionAtItsFloor) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  const std::vector<Real> x1 = o.x1;
  const Real s1 = o.sh1[1];
  rd3::ColumnValues val(lay, o.st, settings(1, false));
  Int status = -1;
  Packed p = pack(lay, val, status);
  const Int a = find(p, K::CLQ1, 2, 1), b = find(p, K::CLQ1, 2, 2);
  p.x[size_t(a)] = 0.0, p.x[size_t(b)] = -0.0;
  p.x[size_t(b)] = -1.0e-300;
  rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
  const Real floor = std::max(1.0e-8 * s1, 1.0e-33);
  EXPECT_DOUBLE_EQ(o.t1[1], floor);
  for (Int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(o.x1[size_t(2 + i - 1)], x1[size_t(2 + i - 1)]);
    EXPECT_DOUBLE_EQ(o.l1[size_t(2 + i - 1)], floor * x1[size_t(2 + i - 1)]);
  }
  EXPECT_DOUBLE_EQ(p.x[size_t(a)], std::sqrt(floor * x1[2]));
  EXPECT_DOUBLE_EQ(p.x[size_t(b)], -std::sqrt(floor * x1[3]));
  EXPECT_EQ(o.van1[1], 0);  // a stage with two liquids has its flow threshold: not vanished

  Owned g(c);
  rd3::ColumnValues lg(lay, g.st, settings(2, true));
  Packed q = pack(lay, lg, status);
  q.x[size_t(find(q, K::CVAP, 3, 1))] = 0.0;
  rd3::RD3XTV(lay, lg, RVec(q.x.data(), Int(q.x.size())), Int(q.x.size()), status);
  EXPECT_DOUBLE_EQ(g.v[size_t(2 * 2)], 1.0);
}

// Draw fractions outside equation-oriented form: the top item's distillate share follows the
// reflux ratio (R = 4 gives 0.2 and the reflux 0.8 whatever its unknown); given fractions are
// kept; free entries whose unknowns sum to zero share what is left equally.
TEST_F(ValuesTest, DrawFractionsCloseToOne) {
  Column3 c = two_liquids();
  c.cc = 0, c.rea9[3] = 1;
  c.l2[0] = 0;
  c.d1[1] = {{0, 0.25}, {3, Column3::kFree}, {0, Column3::kFree}};
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  KDXR_RDIBAS.i(10) = 0, KDXR_RDRMOL.r(2) = 4.0;
  rd3::ColumnValues val(lay, o.st, settings(0, false));
  Int status = -1;
  Packed p = pack(lay, val, status);
  const Int t1 = find(p, K::LSD1, 1, 1), t2 = find(p, K::LSD1, 1, 2);
  p.x[size_t(t1)] = 0.9, p.x[size_t(t2)] = 0.9;
  const Int m2 = find(p, K::LSD1, 2, 2), m3 = find(p, K::LSD1, 2, 3);
  p.x[size_t(m2)] = 0.0, p.x[size_t(m3)] = 0.0;
  rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
  EXPECT_DOUBLE_EQ(o.f1[0], 0.2);
  EXPECT_DOUBLE_EQ(o.f1[1], 0.8);
  EXPECT_DOUBLE_EQ(p.x[size_t(t1)], 0.2);
  EXPECT_DOUBLE_EQ(p.x[size_t(t2)], 0.8);
  const Int a = c.dp1[1];
  EXPECT_DOUBLE_EQ(o.f1[size_t(a - 1)], 0.25);
  EXPECT_DOUBLE_EQ(o.f1[size_t(a)], 0.375);
  EXPECT_DOUBLE_EQ(o.f1[size_t(a + 1)], 0.375);
}

// The transform check (modular form): a vapour fraction past 0.9999 under the square root asks
// for another transform (status 3) without stopping the unpacking; it is off when the run fixed
// its transforms, and never in equation-oriented form.
TEST_F(ValuesTest, ATransformThatNoLongerSuitsTheColumnIsReported) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  KDXR_RDREA7.r(4) = 1.0, KDXR_RDREA7.r(5) = 0.0, UU_KDXRC2.r(30) = kMiss, UU_KDXRC1.i(14) = 5;
  for (bool eo : {false, true}) {
    Owned o(c);
    rd3::ColumnValues val(lay, o.st, settings(1, eo));
    Int status = -1;
    Packed p = pack(lay, val, status);
    p.x[size_t(find(p, K::CVAP, 3, 2))] = 1.0e-4;
    rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
    EXPECT_EQ(status, eo ? 0 : 3);
    EXPECT_NEAR(o.y[size_t(2 * 2)], 1.0, 1e-7);
  }
  UU_KDXRC2.r(30) = 0.0;
  Owned o(c);
  rd3::ColumnValues val(lay, o.st, settings(1, false));
  Int status = -1;
  Packed p = pack(lay, val, status);
  p.x[size_t(find(p, K::CVAP, 3, 2))] = 1.0e-4;
  rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
  EXPECT_EQ(status, 0);
}

// Without installed values the dispatcher packs the column state the records locate; a column
// whose state is not laid out fails as not built instead of reading nothing as numbers.
TEST_F(ValuesTest, AStateThatIsNotLaidOutFailsAsNotBuilt) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  rd3::ColumnValues val(lay, rd3::State(), settings(0, false));
  Int status = -1;
  pack(lay, val, status);
  EXPECT_EQ(status, kNotBuilt);
  EXPECT_NE(message_text().find("not laid out"), std::string::npos) << message_text();
}

}  // namespace
}  // namespace kdx::test
