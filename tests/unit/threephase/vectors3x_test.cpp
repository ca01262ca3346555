// The two iteration vectors of the three-phase inside-out driver. For a table of column layouts the
// three modes of each transform must walk the same entries (as many as the set-up counted), unpack
// must give back what pack took, and the unpack limits must keep the column physical: bounded
// stripping factors, fractions in [0, 1], a bounded top product, a temperature rise of at most 250 K
// a step, non-negative normalised compositions. The outer Broyden marking picks the largest changes
// band by band.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/threephase/threephase.h"
#include "tests/support/param_name.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

using Reals = std::vector<Real>;
using Ints = std::vector<Int>;
RVec rv(Reals& v) { return RVec(v.data(), static_cast<Int>(v.size())); }
IVec iv(Ints& v) { return IVec(v.data(), static_cast<Int>(v.size())); }

struct Layout {
  const char* label;
  bool top;  // the top-product variable is an inner variable
  Int w17, w20, w21;
  Ints kind;       // stage-fraction codes of stages 1..5
  Ints xflag;      // extra-value flags
  bool eff, pres;  // second temperature, pressures in the outer vector
  Int ndec;
};

constexpr Int kVectors3xStages = 5, kVectors3xComps = 3;

class Vectors3x : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
    const Layout& c = GetParam();
    TPSR_RD3X1.i(rd3x1::NC) = kVectors3xComps;
    TPSR_RD3X1.i(rd3x1::NSTG) = kVectors3xStages;
    TPSR_RD3X1.i(rd3x1::NDEC) = c.ndec;
    TPSR_RD3X1.i(rd3x1::NSTGD) = kVectors3xStages + c.ndec;
    TPSR_RD3X1.set(15, c.top);
    TPSR_RD3X1.i(17) = c.w17;
    TPSR_RD3X1.i(20) = c.w20;
    TPSR_RD3X1.i(21) = c.w21;
    UU_KDXEFF.set(4, c.eff);
    UU_KDXRC7.r(27) = 1e-6;
    KDXR_RD3X2.r(1) = 0.3;
    KDXR_RD3X2.r(3) = 2.5;
    KDXR_RD3X2.r(25) = 7.0;
    KDXR_RD3X2.r(15) = 100.0;
    KDXR_RD3X2.r(19) = 0.01;
    KDXR_RD3X2.r(20) = 100.0;
    kind = c.kind;
    xflag = c.xflag;
  }
  Ints kind, xflag;
};

// The inner vector: the three modes and the set-up's count agree; pack then unpack is the identity;
// the residual after a changed column is that change, its error the root-mean-square.
TEST_P(Vectors3x, InnerModesWalkOneLayout) {
  const Layout& c = GetParam();
  Int expect = kVectors3xStages;  // base factor and stage factors 2..N
  expect += (c.top ? 1 : 0) + (c.w17 > 1) + (c.w20 > 1) + (c.w21 > 1);
  for (Int j = 1; j <= kVectors3xStages; ++j) expect += kind[j - 1] != 0;
  for (Int j = 2; j <= kVectors3xStages; ++j) expect += xflag[j - 1] != 0;
  ASSERT_EQ(log3x_length(iv(kind), iv(xflag)), expect);
  UU_KDXRC1.i(uurc1::NUNK) = expect;

  Real kb = 0.4, v = 12.0, err = -1;
  Reals sf{9, 1.5, 0.7, 3.0, 0.2}, f1{0.1, 0.2, 0.3, 0.4, 0.5}, f2{0.9, 0.8, 0.7, 0.6, 0.5}, xv{0, 2, 3, 4, 5};
  Reals x(expect + 2, -77.0), d(expect + 2, -77.0);
  const Int yes = 1, no = 0;
  LOG3X(yes, no, no, kb, rv(sf), rv(x), rv(d), err, v, iv(kind), rv(f1), rv(f2), iv(xflag), rv(xv));
  for (Int k = 0; k < expect; ++k) EXPECT_NE(x[k], -77.0) << k;
  EXPECT_EQ(x[expect], -77.0) << "pack wrote past its layout";
  EXPECT_NEAR(x[0], std::log(0.4), 1e-15);

  // Residual of the unchanged column is zero.
  LOG3X(no, no, yes, kb, rv(sf), rv(x), rv(d), err, v, iv(kind), rv(f1), rv(f2), iv(xflag), rv(xv));
  EXPECT_EQ(err, 0.0);
  EXPECT_EQ(d[expect], -77.0);

  // Unpack into a scrambled column restores it.
  const Real kb0 = kb, v0 = v;
  const Reals sf0 = sf, f10 = f1, f20 = f2, xv0 = xv;
  kb = 1.0;
  v = 1.0;
  for (Int j = 2; j <= kVectors3xStages; ++j) sf[j - 1] = 1.0, xv[j - 1] = 1.0;
  const Real w3 = KDXR_RD3X2.r(3), w25 = KDXR_RD3X2.r(25), w1 = KDXR_RD3X2.r(1);
  KDXR_RD3X2.r(1) = KDXR_RD3X2.r(3) = KDXR_RD3X2.r(25) = 0.5;
  for (Int j = 1; j <= kVectors3xStages; ++j) {
    if (kind[j - 1] == 2)
      f2[j - 1] = 0.0;
    else if (kind[j - 1] != 0)
      f1[j - 1] = 0.0;
  }
  LOG3X(no, yes, no, kb, rv(sf), rv(x), rv(d), err, v, iv(kind), rv(f1), rv(f2), iv(xflag), rv(xv));
  EXPECT_NEAR(kb, kb0, 1e-14);
  if (c.top) {
    EXPECT_NEAR(v, v0, 1e-12);
  }
  for (Int j = 2; j <= kVectors3xStages; ++j) {
    EXPECT_NEAR(sf[j - 1], sf0[j - 1], 1e-14) << j;
    if (xflag[j - 1] != 0) {
      EXPECT_NEAR(xv[j - 1], xv0[j - 1], 1e-13) << j;
    }
  }
  for (Int j = 1; j <= kVectors3xStages; ++j) {
    if (kind[j - 1] == 2) {
      EXPECT_EQ(f2[j - 1], f20[j - 1]) << j;
    }
    if (kind[j - 1] == 1) {
      EXPECT_EQ(f1[j - 1], f10[j - 1]) << j;
    }
    // Code 3 carries one fraction into both liquids' arrays.
    if (kind[j - 1] == 3) {
      EXPECT_EQ(f2[j - 1], f10[j - 1]) << j;
    }
  }
  if (c.w17 > 1) {
    EXPECT_EQ(KDXR_RD3X2.r(1), w1);
    EXPECT_NEAR(KDXR_RD3X2.r(2), 1.0 - w1, 1e-15);
  }
  if (c.w20 > 1) {
    EXPECT_EQ(KDXR_RD3X2.r(3), w3);
  }
  if (c.w21 > 1) {
    EXPECT_EQ(KDXR_RD3X2.r(25), w25);
  }
  if (c.w20 > 1 || c.w21 > 1) {
    EXPECT_EQ(KDXR_RD3X2.r(13), c.w21 > 1 ? w25 : w3);
  }

  // A changed stage factor: d holds its log change, the error its root-mean-square.
  sf[2] *= std::exp(0.3);
  LOG3X(no, no, yes, kb, rv(sf), rv(x), rv(d), err, v, iv(kind), rv(f1), rv(f2), iv(xflag), rv(xv));
  EXPECT_NEAR(d[2], 0.3, 1e-12);
  EXPECT_NEAR(err, 0.3 / std::sqrt(static_cast<Real>(expect)), 1e-12);
}

// The outer vector: the count the set-up makes, the identity of pack and unpack, the error of a
// temperature change.
TEST_P(Vectors3x, OuterModesWalkOneLayout) {
  const Layout& c = GetParam();
  const Int m = kVectors3xStages + c.ndec, pf = c.pres ? 1 : 0;
  const Int expect = (kVectors3xComps + 1) * m + kVectors3xComps * kVectors3xStages + (c.eff ? kVectors3xStages : 0) + (c.pres ? kVectors3xStages : 0);
  ASSERT_EQ(nrm3x_length(pf), expect);
  Reals t(m), t2(m), p(kVectors3xStages), c1(kVectors3xComps * m), c2(kVectors3xComps * kVectors3xStages);
  for (Int j = 0; j < m; ++j) {
    t[j] = 350.0 + 3 * j;
    t2[j] = 340.0 + 3 * j;
    c1[kVectors3xComps * j] = 0.2, c1[kVectors3xComps * j + 1] = 0.3, c1[kVectors3xComps * j + 2] = 0.5;
  }
  for (Int j = 0; j < kVectors3xStages; ++j) {
    p[j] = 1e5 + 1e3 * j;
    c2[kVectors3xComps * j] = 0.6, c2[kVectors3xComps * j + 1] = 0.1, c2[kVectors3xComps * j + 2] = 0.3;
  }
  Reals x(expect + 1, -77.0), d(expect + 1, -77.0);
  RMat m1(c1.data(), kVectors3xComps, m), m2(c2.data(), kVectors3xComps, kVectors3xStages);
  Real err = -1;
  const Int yes = 1, no = 0;
  NRM3X(yes, no, no, m1, m2, rv(t), rv(t2), rv(x), rv(d), err, pf, rv(p));
  EXPECT_EQ(x[expect], -77.0);
  EXPECT_DOUBLE_EQ(x[0], 3.5);
  const Reals t0 = t, p0 = p, c10 = c1;
  NRM3X(no, yes, no, m1, m2, rv(t), rv(t2), rv(x), rv(d), err, pf, rv(p));
  for (Int j = 0; j < m; ++j) EXPECT_NEAR(t[j], t0[j], 1e-10);
  for (Int j = 0; j < kVectors3xStages; ++j) EXPECT_NEAR(p[j], p0[j], 1e-9);
  for (size_t k = 0; k < c1.size(); ++k) EXPECT_NEAR(c1[k], c10[k], 1e-15);
  t[m - 1] += 4.0;
  NRM3X(no, no, yes, m1, m2, rv(t), rv(t2), rv(x), rv(d), err, pf, rv(p));
  EXPECT_EQ(d[expect], -77.0);
  EXPECT_NEAR(err, 0.04 / std::sqrt(static_cast<Real>(expect)), 1e-12);
}

const Layout kLayouts[] = {
    {"plain", false, 0, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, false, false, 0},
    {"top_and_fractions", true, 2, 0, 0, {1, 0, 2, 3, 0}, {0, 0, 1, 0, 0}, false, true, 1},
    {"all_words", true, 2, 2, 2, {0, 1, 0, 0, 2}, {0, 1, 1, 1, 1}, true, true, 2},
    {"reflux_words", false, 0, 3, 0, {3, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, true, false, 1},
};
INSTANTIATE_TEST_SUITE_P(Layouts, Vectors3x, ::testing::ValuesIn(kLayouts),
                         test::named_by([](const Layout& c) { return c.label; }));

class Limits3x : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
    TPSR_RD3X1.i(rd3x1::NC) = 2;
    TPSR_RD3X1.i(rd3x1::NSTG) = 3;
    TPSR_RD3X1.i(rd3x1::NSTGD) = 3;
    TPSR_RD3X1.set(15, true);
    TPSR_RD3X1.i(17) = 2;
    UU_KDXRC7.r(27) = 1e-4;  // |ln r| = 9.21
    KDXR_RD3X2.r(15) = 50.0;
    KDXR_RD3X2.r(19) = 0.5;
    KDXR_RD3X2.r(20) = 80.0;
  }
};

// The logarithmic entries cannot leave +-|ln r| (the base factor shifted by ln of the top scale
// while the distillate fraction is in use), the top product stays in its bounds and its entry
// follows it, the fractions stay in [0, 1] and [r, 1 - r].
TEST_F(Limits3x, InnerUnpackKeepsTheColumnPhysical) {
  const Real b = std::abs(std::log(1e-4)), s = std::log(50.0);
  Ints kind{1, 0, 2}, xflag{0, 0, 1};
  Reals sf(3, 1.0), f1(3, 0.5), f2(3, 0.5), xv(3, 1.0), d(8);
  Real kb = 1, v = 1, err = 0;
  const Int yes = 1, no = 0;
  UU_KDXRC1.i(uurc1::NUNK) = log3x_length(IVec(kind.data(), 3), IVec(xflag.data(), 3));
  ASSERT_EQ(UU_KDXRC1.i(uurc1::NUNK), 8);
  for (Real w1 : {0.3, 0.0}) {
    KDXR_RD3X2.r(1) = w1;
    const Real shift = w1 > 0 ? s : 0.0;
    // base, stage 2, stage 3, top, word 1, fraction of stage 1, fraction of stage 3, extra of 3.
    Reals x{30.0, -25.0, 12.0, 40.0, 1.5, 1.7, -0.2, 0.5};
    LOG3X(no, yes, no, kb, rv(sf), rv(x), rv(d), err, v, IVec(kind.data(), 3), rv(f1), rv(f2), IVec(xflag.data(), 3),
          rv(xv));
    EXPECT_NEAR(kb, std::exp(b - shift), 1e-9 * kb) << w1;
    EXPECT_NEAR(sf[1], std::exp(-b), 1e-18);
    EXPECT_NEAR(sf[2], std::exp(b), 1e-9 * sf[2]);
    EXPECT_EQ(v, 80.0);
    EXPECT_NEAR(x[3], std::log(80.0 / 50.0), 1e-14) << "the entry follows the bounded top product";
    EXPECT_NEAR(KDXR_RD3X2.r(1), 1.0 - 1e-4, 1e-15);
    EXPECT_NEAR(KDXR_RD3X2.r(2), 1e-4, 1e-15);
    EXPECT_EQ(x[4], 1.5) << "the fraction's entry itself is left";
    EXPECT_EQ(f1[0], 1.0);
    EXPECT_EQ(x[5], 1.0);
    EXPECT_EQ(f2[2], 0.0);
    EXPECT_EQ(x[6], 0.0);
    EXPECT_NEAR(xv[2], std::exp(0.5), 1e-14);
  }
  // A top product below its lower bound is raised before it is read.
  v = 0.1;
  Reals x(8);
  LOG3X(yes, no, no, kb, rv(sf), rv(x), rv(d), err, v, IVec(kind.data(), 3), rv(f1), rv(f2), IVec(xflag.data(), 3),
        rv(xv));
  EXPECT_EQ(v, 0.5);
  EXPECT_NEAR(x[3], std::log(0.5 / 50.0), 1e-14);
}

// A temperature cannot rise by more than 250 K in one outer step nor leave the global bounds; a
// composition loses its negative entries and is normalised.
TEST_F(Limits3x, OuterUnpackKeepsTheColumnPhysical) {
  Reals t{300, 400, 500}, t2(3), p(3, 1e5), c1{0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, c2 = c1;
  RMat m1(c1.data(), 2, 3), m2(c2.data(), 2, 3);
  const Int n = nrm3x_length(0);
  ASSERT_EQ(n, 15);
  Reals x(n), d(n);
  Real err = 0;
  const Int yes = 1, no = 0;
  NRM3X(yes, no, no, m1, m2, rv(t), rv(t2), rv(x), rv(d), err, no, rv(p));
  x[0] = 6.0;               // 300 -> 600: held at 550
  x[5] = 1e3;               // 400 -> 1e5: held at 650
  x[10] = 0.01;             // 500 -> 1: held at the lower bound
  x[1] = -0.2, x[2] = 0.6;  // first composition of stage 1
  x[3] = -1, x[4] = -2;     // second composition of stage 1, all negative
  NRM3X(no, yes, no, m1, m2, rv(t), rv(t2), rv(x), rv(d), err, no, rv(p));
  EXPECT_DOUBLE_EQ(t[0], 550.0);
  EXPECT_DOUBLE_EQ(t[1], 650.0);
  EXPECT_DOUBLE_EQ(t[2], DMS_RGLOB.r(dmsw::TLOWER));
  EXPECT_EQ(c1[0], 0.0);
  EXPECT_DOUBLE_EQ(c1[1], 1.0);
  // All entries negative: nothing of its shape is left, and the engine's normalisation splits evenly.
  EXPECT_DOUBLE_EQ(c2[0], 0.5);
  EXPECT_DOUBLE_EQ(c2[1], 0.5);
}

// The marking: bands from the largest change down, stopping at the allowed number; a change of
// exactly 100e is in the first band, one of 1e10 e or more never marked; no limit marks all bands.
TEST(Acopy3, MarksTheLargestChangesBandByBand) {
  test::reset_records();
  const Real e = 0.01;
  Reals d{-0.5 * e, 100 * e, 2e10 * e, -3 * e, 20 * e, 5e-4 * e, 1.1 * e};
  Reals a(d.size());
  Ints f(d.size());
  Int marked = 0;
  const Int n = static_cast<Int>(d.size());
  UU_KDXRC2.i(19) = 1;
  ACOPY3(marked, n, e, rv(d), rv(a), iv(f));
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(f, (Ints{-1, 0, -1, -1, -1, -1, -1}));
  EXPECT_DOUBLE_EQ(a[0], 0.5 * e);
  UU_KDXRC2.i(19) = 3;
  ACOPY3(marked, n, e, rv(d), rv(a), iv(f));
  EXPECT_EQ(marked, 3);
  EXPECT_EQ(f, (Ints{-1, 0, -1, 0, 0, -1, -1}));
  UU_KDXRC2.i(19) = 0;
  ACOPY3(marked, n, e, rv(d), rv(a), iv(f));
  EXPECT_EQ(marked, 5);  // 5e-4 e lies below the last band, 2e10 e above the first
  EXPECT_EQ(f, (Ints{0, 0, -1, 0, 0, -1, 0}));
}

}  // namespace
}  // namespace kdx
