// The feed split of the equation-oriented feed rows: a vapour or free-water fraction is pinned to
// its bound only when the current value and the Rachford-Rice Newton estimate both lie beyond it;
// the free-water bound of the vapour fraction follows the water balance; a pure-water feed whose
// vapour over free water is all water keeps a finite bound.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/newton2p/feedsplit.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

struct RdvfrcSplit {
  Real v = 0.0, w = 0.0, l = 0.0, vflag = -1.0, wflag = -1.0, result = 0.0;
};

// K-values as phiL / phiV with phiV = 1; free water (water first) when phiw is given.
RdvfrcSplit rdvfrc_split(std::vector<Real> z, const std::vector<Real>& k, Real v, Real wf, Real phiw = -1.0) {
  const std::vector<Real> phiv(k.size(), 1.0);
  Word fw{};
  fw.i = phiw > 0.0 ? -1 : 0;
  const Int n = static_cast<Int>(z.size()), w = 1;
  const std::vector<Real> z0 = z;
  RdvfrcSplit s;
  s.result = kdx::RDVFRC(n, fw, w, z.data(), k.data(), phiv.data(), phiw, v, wf, s.v, s.w, s.l, s.vflag, s.wflag);
  EXPECT_EQ(z, z0);  // the feed's water is put back exactly
  EXPECT_DOUBLE_EQ(s.l, 1.0 - s.v - s.w);
  EXPECT_EQ(s.result, s.l);
  return s;
}

}  // namespace

// Without free water the bounds are 0 and 1. A two-phase feed (K 2 and 0.5, split at v = 0.5)
// keeps the current fraction free even from -0.5, since its Newton estimate lies inside; a
// subcooled feed (every K below 1) pins -0.5 to 0, a superheated one pins 1.5 to 1.
TEST(Rdvfrc, VapourFractionPinnedOnlyWhenTheEstimateAgrees) {
  struct Case {
    std::vector<Real> k;
    Real v, vout, vflag;
  } cases[] = {
      {{2.0, 0.5}, 0.5, 0.5, 1.0},  {{2.0, 0.5}, -0.5, -0.5, 1.0}, {{0.5, 0.2}, -0.5, 0.0, 0.0},
      {{5.0, 3.0}, 1.5, 1.0, 0.0},  {{2.0, 0.5}, 1.5, 1.5, 1.0},   {{0.5, 0.2}, -1.0e-16, -1.0e-16, 1.0},
  };
  for (const Case& c : cases) {
    const RdvfrcSplit s = rdvfrc_split({0.5, 0.5}, c.k, c.v, 0.3);
    EXPECT_EQ(s.v, c.vout) << c.v;
    EXPECT_EQ(s.vflag, c.vflag) << c.v;
    EXPECT_EQ(s.w, 0.0);
    EXPECT_EQ(s.wflag, 0.0);
  }
}

// Water first, 50 % of the feed; vapour over free water 20 % water (Kfw = 0.2) and a hydrocarbon
// liquid that holds 1 % water (t = 0.01): the vapour fraction cannot exceed (1 - 0.5) / (1 - 0.2)
// = 0.625, where every hydrocarbon is vapour. Free water is present and stays free; a dry feed
// with no current free water has none.
TEST(Rdvfrc, FreeWaterBoundsTheVapourFraction) {
  const Real phiw = 0.2, phil_w = 20.0;  // Kfw = phiw / phiV_w, t = Kfw phiV_w / phiL_w
  RdvfrcSplit s = rdvfrc_split({0.5, 0.5}, {phil_w, 3.0}, 0.9, 0.3, phiw);
  EXPECT_DOUBLE_EQ(s.v, 0.625);  // the estimate lies past the bound too
  EXPECT_EQ(s.vflag, 0.0);
  EXPECT_EQ(s.w, 0.3);
  EXPECT_EQ(s.wflag, 1.0);
  s = rdvfrc_split({0.5, 0.5}, {phil_w, 3.0}, 0.3, 0.3, phiw);
  EXPECT_EQ(s.v, 0.3);
  EXPECT_EQ(s.vflag, 1.0);
  // 0.1 % water: below what the hydrocarbon liquid dissolves, so no free water forms.
  s = rdvfrc_split({0.001, 0.999}, {phil_w, 0.5}, -0.5, -0.1, phiw);
  EXPECT_EQ(s.w, 0.0);
  EXPECT_EQ(s.wflag, 0.0);
  // Less water than the vapour over free water holds: the bound stays 1.
  s = rdvfrc_split({0.1, 0.9}, {phil_w, 5.0}, 1.5, 0.0, phiw);
  EXPECT_EQ(s.v, 1.0);
}

// Pure water whose vapour over free water is all water (Kfw = 1): the bound (1 - zw)/(1 - Kfw)
// has no value; it is 1, and the split stays finite.
TEST(Rdvfrc, PureWaterFeedKeepsAFiniteBound) {
  const RdvfrcSplit s = rdvfrc_split({1.0, 0.0}, {1.0, 2.0}, 1.5, 0.5, 1.0);
  EXPECT_TRUE(std::isfinite(s.v) && std::isfinite(s.w) && std::isfinite(s.l));
  EXPECT_LE(s.v, 1.0);
}

// One component: only the current values are tested against the bounds, no sums.
TEST(Rdvfrc, SingleComponentTestsBoundsOnly) {
  RdvfrcSplit s = rdvfrc_split({1.0}, {1.0}, 1.2, 0.3);
  EXPECT_EQ(s.v, 1.0);
  EXPECT_EQ(s.vflag, 0.0);
  EXPECT_EQ(s.w, 0.0);
  EXPECT_EQ(s.wflag, 0.0);
  s = rdvfrc_split({1.0}, {1.0}, 0.4, 0.3);
  EXPECT_EQ(s.v, 0.4);
  EXPECT_EQ(s.vflag, 1.0);
  s = rdvfrc_split({1.0}, {1.0}, 0.0, 0.2, 0.5);
  EXPECT_EQ(s.w, 0.2);
  EXPECT_EQ(s.wflag, 1.0);
  s = rdvfrc_split({1.0}, {1.0}, 0.0, -0.1, 0.5);
  EXPECT_EQ(s.w, 0.0);
  EXPECT_EQ(s.wflag, 0.0);
}
