// Tridiagonal component balance in the vapour flows: Kremser absorber, efficiencies, a total
// condenser and the side-draw ratios.
#include <gtest/gtest.h>

#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/cltrid.h"
#include "tests/unit/insideout/harness.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

struct Trid {
  Int n, nc;
  Mat f, k, l, v, x, y, e, e2;
  IV ids, lcode, vcode;
  Vec lt, vt, uw, rl, ww, rv, work;
  Trid(Int n_, Int nc_)
      : n(n_), nc(nc_), f(nc_, n_), k(nc_, n_, 1.0), l(nc_, n_), v(nc_, n_), x(nc_, n_), y(nc_, n_),
        e(nc_, n_, 1.0), e2(nc_, n_, 1.0), ids(nc_), lcode(n_), vcode(n_), lt(n_, 1.0), vt(n_, 1.0), uw(n_),
        rl(n_, 1.0), ww(n_), rv(n_, 1.0), work(4 * n_ - 2) {
    for (Int i = 1; i <= nc; ++i) ids(i) = i;
    KDXR_RDIBAS.i(9) = 0;
    KDXR_RDRMOL.r(1) = 1.0;  // vapour top product
  }
  void solve() {
    CLTRID(n, nc, nc, f.view(), ids.view(), k.view(), lt.view(), vt.view(), lcode.view(), uw.view(), rl.view(),
           vcode.view(), ww.view(), rv.view(), l.view(), v.view(), x.view(), y.view(), e.view(), e2.view(),
           work.view());
  }
};

// Absorber with L/(K V) = A on every stage: the top gas keeps (A - 1)/(A^(n+1) - 1) of the
// solute fed under the bottom stage.
TEST(Cltrid, AbsorberFollowsKremser) {
  fresh_store();
  for (Real a : {0.4, 1.7}) {
    Trid c(7, 1);
    for (Int j = 1; j <= 7; ++j) c.k(1, j) = 1.0 / a;
    c.f(1, 7) = 1e-3;  // a trace, so the totals hardly move
    c.lt.d.assign(7, 1.0);
    c.vt.d.assign(7, 1.0);
    c.solve();
    EXPECT_NEAR(c.v(1, 1) / 1e-3, kremser_unrecovered(a, 7), 1e-12) << "A = " << a;
    EXPECT_NEAR(c.v(1, 1) + c.l(1, 7), 1e-3, 1e-15);
  }
}

// With every efficiency 1 the efficiency form gives the equilibrium answer; with E < 1 the
// stage vapour follows y = E K x + (1 - E) y(below) on every stage above the bottom.
TEST(Cltrid, EfficiencyRelation) {
  fresh_store();
  Trid c(6, 2);
  for (Int j = 1; j <= 6; ++j) {
    c.k(1, j) = 2.0;
    c.k(2, j) = 0.5;
  }
  c.f(1, 3) = 0.6;
  c.f(2, 3) = 0.4;
  c.solve();
  const auto v_eq = c.v.d;
  UU_KDXEFF.set(2, true);
  c = Trid(6, 2);
  for (Int j = 1; j <= 6; ++j) {
    c.k(1, j) = 2.0;
    c.k(2, j) = 0.5;
  }
  c.f(1, 3) = 0.6;
  c.f(2, 3) = 0.4;
  c.solve();
  for (size_t k = 0; k < v_eq.size(); ++k) EXPECT_NEAR(c.v.d[k], v_eq[k], 1e-13);

  Trid d(6, 2);
  for (Int j = 1; j <= 6; ++j) {
    d.k(1, j) = 2.0;
    d.k(2, j) = 0.5;
    d.e(1, j) = d.e(2, j) = 0.7;
  }
  d.f(1, 3) = 0.6;
  d.f(2, 3) = 0.4;
  const std::vector<Real> l0 = d.lt.d, v0 = d.vt.d;
  d.solve();
  for (Int i = 1; i <= 2; ++i)
    for (Int j = 1; j <= 5; ++j) {
      // In component flows: v(j) = E K (V(j)/L(j)) l(j) + (1 - E) (V(j)/V(j+1)) v(j+1).
      const Real rhs = 0.7 * d.k(i, j) * v0[j - 1] / l0[j - 1] * d.l(i, j) +
                       0.3 * v0[j - 1] / v0[j] * d.v(i, j + 1);
      EXPECT_NEAR(d.v(i, j), rhs, 1e-12) << i << "," << j;
    }
  // Overall balance of each component.
  for (Int i = 1; i <= 2; ++i) EXPECT_NEAR(d.v(i, 1) + d.l(i, 6), d.f(i, 3), 1e-12);
}

// Free water: the decanted product leaves the top stage and its reflux returns to stage 2, so
// the water fed leaves as top vapour, bottom liquid and free-water product.
TEST(Cltrid, FreeWaterLeavesAsItsProduct) {
  fresh_store();
  UU_KDXC12.set(1, true);
  UU_KDXC13.i(kdx::uufw::WATER) = 2;
  UU_KDXC11.r(kdx::uufw::FWP) = 0.05;  // product
  UU_KDXC11.r(kdx::uufw::FWR) = 0.03;  // reflux
  Trid c(5, 2);
  for (Int j = 1; j <= 5; ++j) {
    c.k(1, j) = 1.5;
    c.k(2, j) = 3.0;
  }
  c.f(1, 3) = 0.6;
  c.f(2, 3) = 0.4;
  c.solve();
  EXPECT_NEAR(c.v(2, 1) + c.l(2, 5) + 0.05, 0.4, 1e-12);
  EXPECT_NEAR(c.v(1, 1) + c.l(1, 5), 0.6, 1e-12);
}

// No vapour top product: the solve uses a token top vapour and returns none.
TEST(Cltrid, TotalCondenserReturnsNoTopVapour) {
  fresh_store();
  KDXR_KDXRC5.r(kdx::kdxrc5::VFLOOR) = 1e-4;
  Trid c(5, 2);
  KDXR_RDRMOL.r(1) = 0.0;
  c.f(1, 3) = 0.5;
  c.f(2, 3) = 0.5;
  c.k(1, 1) = c.k(2, 1) = 1e30;  // bounded to 1e20 in place
  c.solve();
  EXPECT_EQ(c.vt(1), 0.0);
  EXPECT_EQ(c.v(1, 1), 0.0);
  EXPECT_EQ(c.v(2, 1), 0.0);
  EXPECT_EQ(c.k(1, 1), 1e20);
  EXPECT_EQ(c.rv(1), 1.0);
}

// A mole-basis liquid side draw gives RL = 1 + U/L with the new L; the end stages keep theirs.
TEST(Cltrid, SideDrawRatiosFromTheNewFlows) {
  fresh_store();
  Trid c(5, 2);
  c.f(1, 3) = 0.5;
  c.f(2, 3) = 0.5;
  c.uw(3) = 0.1;
  c.rl(3) = 1.1;
  c.rl(5) = 7.0;
  c.rv(1) = 9.0;
  c.solve();
  EXPECT_NEAR(c.rl(3), 1.0 + 0.1 / c.lt(3), 1e-15);
  EXPECT_EQ(c.rl(5), 7.0);
  EXPECT_EQ(c.rv(1), 9.0);
  for (Int j = 1; j <= 5; ++j) {
    Real sx = 0;
    for (Int i = 1; i <= 2; ++i) sx += c.x(i, j);
    EXPECT_NEAR(sx, 1.0, 1e-14);
  }
}

}  // namespace

namespace {

// A component the property system holds out of the vapour, by either of its two vectors, leaves
// every stage as liquid only; the other components keep their vapour. An entry of the flag
// vector other than 1 holds nothing out.
struct HeldOut {
  const char* label;
  int word;
  Word entry;
  bool held;
};

class CltridHeldOut : public ::testing::TestWithParam<HeldOut> {};

TEST_P(CltridHeldOut, ComponentLeavesNoVapour) {
  fresh_store();
  const HeldOut h = GetParam();
  Int len = 3, handle = 0, off = 0;
  DMS_ALLOCR(&len, &handle, &off);
  DMS_IPOFF1.i(h.word) = off - 1;   // component i at offset + i
  dms::plex(off + 1) = h.entry;     // component 2 of the column list
  Trid c(4, 2);
  for (Int j = 1; j <= 4; ++j) {
    c.k(1, j) = 2.0;
    c.k(2, j) = 0.5;
  }
  c.f(1, 2) = 0.5;
  c.f(2, 2) = 0.5;
  c.solve();
  for (Int j = 1; j <= 4; ++j) {
    EXPECT_GT(c.v(1, j), 0.0) << "stage " << j;
    if (!h.held) {
      EXPECT_GT(c.v(2, j), 0.0) << "stage " << j;
      continue;
    }
    EXPECT_EQ(c.v(2, j), 0.0) << "stage " << j;
    EXPECT_NEAR(c.vt(j), c.v(1, j), 1e-15);
    EXPECT_NEAR(c.y(1, j), 1.0, 1e-15);
  }
  DMS_IPOFF1.i(h.word) = 0;
}

Word real_word(Real r) {
  Word w;
  w.r = r;
  return w;
}
Word int_word(Int i) {
  Word w;
  w.i = i;
  return w;
}

INSTANTIATE_TEST_SUITE_P(Vectors, CltridHeldOut,
                         ::testing::Values(HeldOut{"NonVolatile", 14, real_word(1.0), true},
                                           HeldOut{"NoVapourFlag", 1452, int_word(1), true},
                                           HeldOut{"FlagOtherThanOne", 1452, int_word(2), false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
