// First-order property updates and the expansion of compressed compositions, with their twins;
// the phase lists of the flags.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/properties.h"

using namespace kdx;

namespace {

TEST(Vtcrh, ExpandsTheCompressedCompositionsByPhaseFlag) {
  std::array<Int, 3> flag{0, 1, -1};
  std::array<Int, 3> idx{};
  Int nc = 3, p = 2, ld = 4;
  std::array<Real, 2> src{0.3, 0.7};
  std::array<Real, 8> gsrc{1, 2, 0, 0, 3, 4, 0, 0};  // columns of leading dimension 4
  std::array<Real, 3> liq{}, vap{};
  VTCRH1(flag.data(), nc, idx.data(), src.data(), liq.data());
  VTCRH2(flag.data(), nc, idx.data(), src.data(), vap.data());
  EXPECT_EQ(liq, (std::array<Real, 3>{0.3, 0.0, 0.7}));
  EXPECT_EQ(vap, (std::array<Real, 3>{0.3, 0.7, 0.0}));
  std::array<Real, 12> gl, gv;
  gl.fill(9.0), gv.fill(9.0);
  G_VTCRH1(p, flag.data(), nc, idx.data(), src.data(), gsrc.data(), ld, liq.data(), gl.data(), ld);
  G_VTCRH2(p, flag.data(), nc, idx.data(), src.data(), gsrc.data(), ld, vap.data(), gv.data(), ld);
  EXPECT_EQ(liq, (std::array<Real, 3>{0.3, 0.0, 0.7}));
  EXPECT_EQ((std::array<Real, 6>{gl[0], gl[1], gl[4], gl[5], gl[8], gl[9]}), (std::array<Real, 6>{1, 2, 0, 0, 3, 4}));
  EXPECT_EQ((std::array<Real, 6>{gv[0], gv[1], gv[4], gv[5], gv[8], gv[9]}), (std::array<Real, 6>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(gl[2], 9.0);  // only the live directions of a column are written
  // More directions than a twin carries: no expansion, NaN instead of the last one's values.
  Int many = 101;
  G_VTCRH1(many, flag.data(), nc, idx.data(), src.data(), gsrc.data(), ld, liq.data(), gl.data(), ld);
  G_VTCRH2(many, flag.data(), nc, idx.data(), src.data(), gsrc.data(), ld, vap.data(), gv.data(), ld);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(liq[size_t(i)]) && std::isnan(vap[size_t(i)])) << i;
}

// The update is the linear model around the reference state; its twin's gradient is that model's
// gradient, and the modes decide which state terms enter.
TEST(Vtcrh, FirstOrderUpdateAndItsTwin) {
  std::array<Real, 2> x{0.4, 0.6};
  std::array<Real, 4> ref{0.5, 0.5, 350.0, 1e5};
  std::array<Real, 8> dfdx{2.0, 0, -1.0, 0, 0.01, 0, 1e-5, 0};  // stride 2
  Int nc = 2, stride = 2;
  Real t = 360.0, pr = 1.2e5;
  for (Int ntp : {0, 1, 2}) {
    Real f = 3.0;
    VTCRH0(f, nc, x.data(), ntp, t, pr, ref.data(), dfdx.data(), stride);
    const Real want = 3.0 + (0.4 - 0.5) * 2.0 + (0.6 - 0.5) * -1.0 + (ntp >= 1 ? 10.0 * 0.01 : 0.0) +
                      (ntp == 2 ? 2e4 * 1e-5 : 0.0);
    EXPECT_NEAR(f, want, 1e-14) << ntp;
    // Directions: x1, x2, T, P.
    Int p = 4, ld = 4, one = 1;
    std::array<Real, 8> gx{1, 0, 0, 0, 0, 1, 0, 0};
    std::array<Real, 4> gt{0, 0, 1, 0}, gp{0, 0, 0, 1}, gf{0.5, 0, 0, 0};
    Real g = 3.0;
    G_VTCRH0(p, g, gf.data(), one, nc, x.data(), gx.data(), ld, ntp, t, gt.data(), one, pr, gp.data(), one,
             ref.data(), dfdx.data(), stride);
    EXPECT_EQ(g, f);
    EXPECT_EQ(gf, (std::array<Real, 4>{0.5 + 2.0, -1.0, ntp >= 1 ? 0.01 : 0.0, ntp == 2 ? 1e-5 : 0.0})) << ntp;
  }
}

}  // namespace

// The phase lists of the flags (-1, 0, 2) and (1, 1): liquid {1, 2}, vapour {2, 3}; a flag of 1
// is vapour only, so the second vector has no liquid list and an all-zero liquid map.
TEST(PhaseLists, ListsPositionsAndMapsFollowTheFlags) {
  Int flag[3] = {-1, 0, 2}, n = 3, comp[3] = {7, 8, 9}, nsel = -1, none = 0;
  Int out[3] = {-5, -5, -5};
  kdx::VTPSL1(flag, n, comp, nsel, out);
  EXPECT_EQ(nsel, 2);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], -5);  // past the set size: untouched
  kdx::VTPSL5(flag, n, comp, nsel, out);
  EXPECT_EQ(nsel, 2);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 9);
  Int pos[3] = {}, map[3] = {};
  kdx::VTPSL3(flag, n, &none, nsel, pos);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(pos[1], 2);
  kdx::VTPSL7(flag, n, &none, nsel, pos);
  EXPECT_EQ(pos[0], 2);
  EXPECT_EQ(pos[1], 3);
  kdx::VTPSL2(flag, n, &none, nsel, map);
  EXPECT_EQ((std::vector<Int>(map, map + 3)), (std::vector<Int>{1, 2, 0}));
  kdx::VTPSL6(flag, n, &none, nsel, map);
  EXPECT_EQ((std::vector<Int>(map, map + 3)), (std::vector<Int>{0, 1, 2}));
  Int v[3] = {0, 0, 0};
  kdx::VTPSL4(flag, n, &none, comp, v);
  EXPECT_EQ(v[0], 8);
  EXPECT_EQ(v[1], 9);
  Int ones[2] = {1, 1}, two = 2;
  kdx::VTPSL1(ones, two, comp, nsel, out);
  EXPECT_EQ(nsel, 0);
  kdx::VTPSL2(ones, two, &none, nsel, map);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 0);
}
