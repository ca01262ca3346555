// The inside-loop vector of the inside-out driver: its layout by configuration, the bounds an
// unpack keeps, the product and draw rates it moves, and the stage balances the linear form
// closes; the absorber's stripping factors from the base-K model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/insideout/outerloop.h"
#include "src/records/records.h"
#include "tests/support/param_name.h"
#include "tests/unit/insideout/harness.h"

namespace kdx {
namespace {

using iotest::IV;
using iotest::Mat;
using iotest::Vec;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// A column of n stages with one feed in the middle, total condenser and liquid bottoms, flows by
// constant molal overflow; every argument of UDLRIN owned.
struct Inside {
  Int n, nc = 2;
  Vec x, c, r, a12, s, lns, l, v, wl, wv, rl, rv, t, f, uf, q, ftot, lmin, vmin, lmax;
  IV ids, ldraw, vdraw, order, split, lcode, vcode, pos;
  Mat xl;
  Word blockid[2]{};

  explicit Inside(Int n_, Real fs = 1.0)
      : n(n_), x(64, kNaN), c(64), r(64, kNaN), a12(n_), s(n_, 1.0), lns(n_), l(n_), v(n_), wl(n_), wv(n_),
        rl(n_, 1.0), rv(n_, 1.0), t(n_, 350.0), f(n_), uf(n_), q(n_), ftot(2, 0.5), lmin(n_, 1e-6), vmin(n_, 1e-6),
        lmax(n_, 100.0), ids(2), ldraw(n_), vdraw(n_), order(2), split(2), lcode(n_), vcode(n_), pos(n_), xl(2, n_) {
    ids(1) = order(1) = 1;
    ids(2) = order(2) = 2;
    const Int nf = n / 2 + 1;
    const Real d = 0.5, rr = 2.0;
    f(nf) = 1.0;
    for (Int j = 1; j <= n; ++j) {
      l(j) = j < nf ? rr * d : rr * d + 1.0;
      v(j) = (rr + 1.0) * d;
      s(j) = 1.2;
      lns(j) = std::log(1.2);
    }
    v(1) = 0.0;
    l(n) = 0.5;
    wl(1) = d;
    wl(n) = 0.5;
    ldraw(1) = ldraw(n) = -1;
    auto& sp = KDXR_KDXRC4;
    for (int k = 1; k <= 12; ++k) sp.r(k) = 1e35;
    sp.r(kdxrc4::RDV) = 0.0;
    sp.r(kdxrc4::RR) = rr;
    sp.r(kdxrc4::L1) = rr * d;
    sp.r(kdxrc4::D) = d;
    sp.r(kdxrc4::B) = 0.5;
    KDXR_KDXRC5.r(kdxrc5::FH) = 1.0;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = fs;
    KDXR_KDXRC5.r(kdxrc5::LFLOOR) = 1e-6;
    KDXR_KDXC14.r(kdxc14::D) = KDXR_KDXC14.r(kdxc14::B) = KDXR_KDXC14.r(kdxc14::VN) = 1e-5;
    KDXR_KDXC14.r(7) = KDXR_KDXC14.r(8) = KDXR_KDXC14.r(11) = 10.0;
    UU_KDXRC1.i(uurc1::PAIR) = 1;
    UU_KDXRC1.i(uurc1::CLASS) = 1;
    UU_KDXRC1.i(uurc1::NSTGM1) = n - 1;
    UU_KDXRC1.i(uurc1::NSTGM2) = n - 2;
    UU_KDXRC7.r(27) = 1e-5;
  }
  void call(bool pack, bool unpack, bool diff) {
    const Int ip = pack ? -1 : 0, iu = unpack ? -1 : 0, id = diff ? -1 : 0, zero = 0, nn = n;
    UDLRIN(nn, zero, ip, iu, id, zero, x.view(), c.view(), r.view(), ids.view(), xl.view(), a12.view(), s.view(),
           lns.view(), l.view(), v.view(), wl.view(), wv.view(), rl.view(), rv.view(), ldraw.view(), vdraw.view(),
           t.view(), f.view(), uf.view(), q.view(), blockid, ftot.view(), order.view(), split.view(), nc,
           lcode.view(), vcode.view(), lmin.view(), vmin.view(), lmax.view(), pos.view());
  }
  // Positions a pack wrote.
  Int packed() {
    Int k = 0;
    while (k < 64 && !std::isnan(x(k + 1))) ++k;
    return k;
  }
};

class InsideVector : public ::testing::Test {
 protected:
  void SetUp() override {
    iotest::fresh_store();
    DMS_RGLOB.r(dmsw::RMISS) = 1e35;
    DMS_RGLOB.r(dmsw::FLOOR) = 1e-15;
    DMS_RGLOB.r(dmsw::SNAP) = 1e-10;
  }
};

// The number of positions by configuration code and form, as the set-up counts them.
struct LayoutCase {
  const char* label;
  bool logm;
  Int cfg;
  Int expected;  // for 8 stages, liquid distillate and liquid bottoms only
};

class InsideLayout : public InsideVector, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(InsideLayout, PositionsFollowConfiguration) {
  const auto& pc = GetParam();
  Inside col(8);
  KDXR_KDXRC8.set(3, pc.logm);
  UU_KDXRC1.i(uurc1::CLASS) = pc.cfg;
  col.call(true, false, false);
  EXPECT_EQ(col.packed(), pc.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, InsideLayout,
    ::testing::Values(
        // Linear: stages 2..7; CFG 1 adds no end, CFG 2 drops stage 7 and adds L1, CFG -9 adds the bottom.
        LayoutCase{"LinearReflux", false, 1, 6}, LayoutCase{"LinearTopFlow", false, 2, 6},
        LayoutCase{"LinearBottomFlow", false, -9, 7}, LayoutCase{"LinearBothEnds", false, 3, 8},
        // Logarithmic: ln S of stages 2..7 and the bottom; an even CFG opens the reflux-ratio position.
        LayoutCase{"LogReflux", true, 1, 7}, LayoutCase{"LogTopFlow", true, 2, 9}),
    kdx::test::named_by([](const LayoutCase& c) { return std::string(c.label); }));

// Pack then difference gives zero; an unpack of the packed vector leaves the column as it was.
TEST_F(InsideVector, PackUnpackDifferenceRoundTrip) {
  for (bool logm : {true, false}) {
    Inside col(6);
    KDXR_KDXRC8.set(3, logm);
    UU_KDXRC1.i(uurc1::CLASS) = 3;
    col.call(true, false, false);
    const Vec l0 = col.l, s0 = col.s;
    col.call(false, false, true);
    for (Int k = 1; k <= col.packed(); ++k) EXPECT_EQ(col.r(k), 0.0) << "position " << k;
    col.call(false, true, false);
    for (Int j = 2; j <= 5; ++j) {
      const Real now = logm ? col.s(j) : col.l(j), before = logm ? s0.d[j - 1] : l0.d[j - 1];
      EXPECT_NEAR(now, before, 1e-14) << "stage " << j;
    }
  }
}

// An ln S beyond the flow-limit bound: S is held at 1/FL and ln S at its logarithm, x unchanged.
TEST_F(InsideVector, LogStageVariableIsBoundedXKeepsItsValue) {
  Inside col(5);
  KDXR_KDXRC8.set(3, true);
  col.call(true, false, false);
  col.x(1) = 40.0;  // stage 2
  col.x(2) = -40.0;  // stage 3
  col.call(false, true, false);
  const Real lam = std::abs(std::log(1e-5));
  EXPECT_NEAR(col.s(2), 1e5, 1e-6);
  EXPECT_NEAR(col.lns(2), lam, 1e-12);
  EXPECT_NEAR(col.s(3), 1e-5, 1e-18);
  EXPECT_EQ(col.x(1), 40.0);
  EXPECT_EQ(col.x(2), -40.0);
}

// A liquid side draw of zero on a flagged stage: its ratio packs 0, unpacks to 1, residual 0.
// A distillate that is all vapour: the reflux-ratio position packs 0 and unpacks RL(1) = 1.
TEST_F(InsideVector, ZeroDrawAndVapourDistillateRatios) {
  Inside col(6);
  KDXR_KDXRC8.set(3, true);
  UU_KDXRC1.i(uurc1::CLASS) = 2;
  col.ldraw(3) = -1;  // flagged, no flow
  KDXR_KDXRC4.r(kdxrc4::RDV) = 1.0;
  col.rl(1) = 7.0;
  col.rl(3) = 3.0;
  col.call(true, false, false);
  // Layout: stages 2..5 (4), reflux ratio (5), top flow (6), bottom (7), draw of stage 3 (8).
  EXPECT_EQ(col.x(5), 0.0);
  EXPECT_EQ(col.x(8), 0.0);
  col.call(false, true, false);
  EXPECT_EQ(col.rl(1), 1.0);
  EXPECT_EQ(col.rl(3), 1.0);
  col.call(false, false, true);
  EXPECT_EQ(col.r(8), 0.0);
}

// A distillate rate on a mass basis unpacked beyond what the feed allows: it stops at the bound,
// x follows and the companion moves by the same amount.
TEST_F(InsideVector, DistillateRateHeldAtTheFeedBound) {
  Inside col(6, 2.0);
  KDXR_KDXRC8.set(3, true);
  KDXR_RDIBAS.i(1) = 1;
  col.call(true, false, false);
  const Int at = col.packed();
  EXPECT_NEAR(col.x(at), 0.5 / 2.0, 1e-15);
  col.x(at) = 0.9;  // 1.8 kmol/s out of 1 kmol/s of feed
  col.c(at) = 0.3;
  col.call(false, true, false);
  const Real bound = 1.0 - KDXR_KDXC14.r(kdxc14::B);
  EXPECT_NEAR(KDXR_KDXRC4.r(kdxrc4::D), bound, 1e-15);
  EXPECT_NEAR(col.x(at), bound / 2.0, 1e-15);
  EXPECT_NEAR(col.c(at), 0.3 - 0.9 + bound / 2.0, 1e-15);
  // The re-initialisation splits the rest into the bottoms.
  EXPECT_NEAR(KDXR_KDXRC4.r(kdxrc4::B), 1.0 - bound, 1e-12);
}

// A side-draw rate asked to move by more than a fifth of the flow scale moves by exactly that;
// one that would overdraw the column moves to the smaller of the headroom and half the way.
TEST_F(InsideVector, SideDrawRateStepIsLimited) {
  Inside col(6, 2.0);
  KDXR_KDXRC8.set(3, false);
  col.ldraw(3) = -1;
  col.lcode(3) = 1;
  col.wl(3) = 0.1;
  col.call(true, false, false);
  const Int at = col.packed();
  EXPECT_NEAR(col.x(at), 0.05, 1e-15);
  col.x(at) = 0.6;  // 1.2 kmol/s asked for, 0.4 of headroom left
  col.call(false, true, false);
  EXPECT_NEAR(col.wl(3), 0.1 + 0.2 * 2.0, 1e-14);
  EXPECT_NEAR(col.x(at), 0.25, 1e-14);

  Inside big(6);
  KDXR_KDXRC8.set(3, false);
  big.ldraw(3) = -1;
  big.lcode(3) = 1;
  big.wl(3) = 0.1;
  UU_KDXC11.r(8) = 0.1;
  big.call(true, false, false);
  const Int at2 = big.packed();
  big.x(at2) = 0.7;  // headroom N = 1 - 0.1 + 0.1 - 0.7 - (0.5 + 1e-5) < 0
  big.call(false, true, false);
  const Real head = 1.0 - 0.1 + 0.1 - 0.7 - (0.5 + 1e-5);
  EXPECT_NEAR(big.wl(3), std::min(head + 0.7, 0.1 + 0.5 * (0.7 - 0.1)), 1e-14);
}

// Linear form: the vapour flows the unpack rebuilds close the total balance of every stage, and
// a stage whose vapour would vanish keeps its floor with the liquid above raised to match.
TEST_F(InsideVector, LinearUnpackClosesStageBalances) {
  Inside col(7);
  KDXR_KDXRC8.set(3, false);
  UU_KDXRC1.i(uurc1::CLASS) = 1;
  col.call(true, false, false);
  col.x(2) = 1.3;  // stage 3 liquid
  col.x(4) = 0.1;  // stage 5 liquid: too little for the vapour below to stay
  col.call(false, true, false);
  const Int n = col.n;
  for (Int j = 2; j <= n - 1; ++j) {
    const Real in = col.l(j - 1) + col.v(j + 1) + col.f(j);
    const Real out = col.l(j) + col.wl(j) + col.v(j) + col.wv(j);
    EXPECT_NEAR(in, out, 1e-12) << "stage " << j;
    EXPECT_GE(col.v(j), col.vmin(j));
  }
  EXPECT_NEAR(col.l(n - 1) + col.f(n), col.l(n) + col.v(n) + col.wv(n), 1e-12);
  EXPECT_EQ(col.v(1), 0.0);  // liquid distillate
  // The liquid the balance had to raise is carried back into its position.
  EXPECT_NEAR(col.l(5), col.l(6) - col.v(7) + col.vmin(6), 1e-12);
  EXPECT_NEAR(col.x(4), col.l(5), 1e-12);
}

// The absorber pass: base K from the model, S = Kb V / L, draw factors; RDV = 0 and a stage
// without liquid leave finite values.
TEST_F(InsideVector, AbsorberPassFromTheBaseKModel) {
  const Int n = 4;
  IV ld(n), vd(n);
  Vec l(n, 2.0), v(n, 1.5), wl(n), wv(n), rl(n, 9.0), rv(n, 9.0), a10(n), s(n, -1.0), kb(n), t(n), tref(n, 350.0),
      a(n, 0.1), b(n, -4000.0);
  for (Int j = 1; j <= n; ++j) t(j) = 340.0 + 5.0 * j;
  ld(2) = -1;
  wl(2) = 0.5;
  vd(4) = -1;
  wv(4) = 0.3;
  l(3) = 0.0;
  KDXR_KDXRC4.r(kdxrc4::RDV) = 0.0;
  wl(1) = 0.25;
  const Int nn = n;
  FWATER(nn, ld.view(), vd.view(), l.view(), v.view(), wl.view(), wv.view(), rl.view(), rv.view(), a10.view(),
         s.view(), kb.view(), t.view(), tref.view(), a.view(), b.view());
  for (Int j = 1; j <= n; ++j) {
    EXPECT_NEAR(kb(j), std::exp(0.1 - 4000.0 * (1.0 / t(j) - 1.0 / 350.0)), 1e-14);
    if (j != 3) {
      EXPECT_NEAR(s(j), kb(j) * 1.5 / 2.0, 1e-14);
    }
  }
  EXPECT_EQ(s(3), -1.0);  // no liquid: the factor is kept
  EXPECT_EQ(wl(1), 0.25);  // RDV = 0: the distillate's liquid part is left
  EXPECT_EQ(rl(1), 1.0);
  EXPECT_NEAR(rl(2), 1.25, 1e-15);
  EXPECT_EQ(rv(2), 1.0);
  EXPECT_EQ(rl(3), 1.0);
  EXPECT_NEAR(rv(4), 1.2, 1e-15);
  EXPECT_EQ(rl(4), 9.0);  // not written

  KDXR_KDXRC4.r(kdxrc4::RDV) = 0.5;
  v(1) = 0.4;
  FWATER(nn, ld.view(), vd.view(), l.view(), v.view(), wl.view(), wv.view(), rl.view(), rv.view(), a10.view(),
         s.view(), kb.view(), t.view(), tref.view(), a.view(), b.view());
  EXPECT_NEAR(wl(1), 0.4, 1e-15);
}

}  // namespace
}  // namespace kdx
