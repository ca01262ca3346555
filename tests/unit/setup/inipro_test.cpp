// Flow and composition set-up: mass and volume specifications into moles by sharp cuts of the
// composite feed (fresh start) or with the weights of the stage profiles (restart).
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "tests/support/weights.h"
#include "src/setup/setup.h"

using namespace kdx;

namespace {

constexpr Int N = 4;

// Three components of molecular weights 30, 60, 120 and standard volumes 0.05, 0.08, 0.15.
struct FlowSetup : ::testing::Test {
  Real M = 0;
  Int nc = 3, n = N, ns = 0, st = 9;
  Int bd = 0, bb = 0, bl = 0, bv = 0;
  Real dmol, dmass, dvol, bmol, bmass, bvol, l1mol, l1mass, l1vol, vnmol, vnmass, vnvol;
  std::vector<Int> lcode = std::vector<Int>(N, 0), vcode = lcode, ldraw = lcode, vdraw = lcode;
  std::vector<Real> lrate, vrate, lval = std::vector<Real>(N, 0.0), vval = lval;
  std::vector<Real> feed = {1.0, 1.0, 1.0}, pool = std::vector<Real>(3, -7.0), keys = std::vector<Real>(3);
  std::vector<Int> idx = {1, 2, 3}, cwork = std::vector<Int>(3), order = std::vector<Int>(3);

  void SetUp() override {
    dms::reset(1 << 12);
    test::set_weights({30.0, 60.0, 120.0}, {0.05, 0.08, 0.15});
    M = DMS_RGLOB.r(kdx::dmsw::RMISS);
    dmol = bmol = M;
    dmass = dvol = bmass = bvol = M;
    l1mol = 2.0;
    vnmol = 3.0;
    l1mass = l1vol = vnmass = vnvol = M;
    lrate.assign(N, M);
    vrate.assign(N, M);
  }
  void run() {
    INIPRO(nc, n, bd, bb, bl, bv, dmol, dmass, dvol, bmol, bmass, bvol, l1mol, l1mass, l1vol, vnmol, vnmass, vnvol,
           lcode.data(), lrate.data(), lval.data(), vcode.data(), vrate.data(), vval.data(), feed.data(), idx.data(),
           nullptr, pool.data(), keys.data(), cwork.data(), ldraw.data(), vdraw.data(), order.data(), ns, st);
  }
};

TEST_F(FlowSetup, EverythingMolarReturnsAtOnce) {
  dmol = 1.0;
  run();
  EXPECT_EQ(st, 0);
  EXPECT_EQ(pool, std::vector<Real>(3, -7.0));
  EXPECT_EQ(dmol, 1.0);
}

// B in mass: the heaviest components fill the bottoms up to the target; the reflux and boilup
// take the weight of what is left over.
TEST_F(FlowSetup, MassBottomsCutFromTheHeaviest) {
  bb = 1;
  bmol = -1.0;
  bmass = 150.0;  // all of component 3 and half of component 2
  bl = 1;
  l1mol = -1.0;
  l1mass = 45.0;
  bv = 1;
  vnmol = -1.0;
  vnmass = 100.0;
  run();
  EXPECT_EQ(st, 0);
  EXPECT_DOUBLE_EQ(bmol, 1.5);
  // What is left: 1 of component 1 and 0.5 of component 2, 40 kg/kmol.
  EXPECT_NEAR(l1mol, 45.0 / 40.0, 1e-12);
  EXPECT_NEAR(vnmol, 100.0 / 40.0, 1e-12);
  EXPECT_NEAR(pool[0] + pool[1] + pool[2] + bmol, 3.0, 1e-12);
}

// D in standard volume from the lightest; a vapour side draw in mass comes out of what the
// distillate left, and the reflux gets the distillate's weight.
TEST_F(FlowSetup, VolumeDistillateAndMassSideDraw) {
  bd = 2;
  dmol = -1.0;
  dvol = 0.09;  // component 1 whole (0.05) and half of component 2 (0.04)
  bl = 1;
  l1mol = -1.0;
  l1mass = 80.0;
  vdraw[1] = -1;
  vcode[1] = 1;
  vval[1] = 15.0;  // a quarter of component 2
  run();
  EXPECT_EQ(st, 0);
  EXPECT_DOUBLE_EQ(dmol, 1.5);
  EXPECT_NEAR(l1mol, 80.0 / 40.0, 1e-12);  // 2/3 of 30 and 1/3 of 60
  EXPECT_NEAR(vrate[1], 0.25, 1e-12);
  EXPECT_NEAR(pool[1], 0.25, 1e-12);
  EXPECT_DOUBLE_EQ(pool[2], 1.0);
}

// A distillate of the whole feed leaves nothing over: status -1.
TEST_F(FlowSetup, DistillateOfTheWholeFeedFails) {
  bd = 1;
  dmol = -1.0;
  dmass = 210.0;
  run();
  EXPECT_EQ(st, -1);
}

// Neither D nor B: every pending value with the feed's own weights. A total standard-volume
// draw (code 12) is converted with the standard volume, not the molecular weight.
TEST_F(FlowSetup, FeedWeightsWithoutEndRates) {
  bl = 2;
  l1mol = -1.0;
  l1vol = 0.28;
  ldraw[1] = -1;
  lcode[1] = 12;
  lval[1] = 0.14;
  vdraw[2] = -1;
  vcode[2] = 1;
  vval[2] = 70.0;
  run();
  EXPECT_EQ(st, 0);
  const Real vf = (0.05 + 0.08 + 0.15) / 3.0;  // the feed weighs 70 kg/kmol
  EXPECT_NEAR(l1mol, 0.28 / vf, 1e-12);
  EXPECT_NEAR(lrate[1], 0.14 / vf, 1e-12);
  EXPECT_NEAR(vrate[2], 1.0, 1e-12);
}

// Restart: the top product goes by RDV, absent draws are cleared, the bottoms draw is L(N), and
// side draws take the weights of their stage's phases.
TEST_F(FlowSetup, RestartPlacesTheTopProductAndConvertsSideDraws) {
  std::vector<Real> l = {2.0, 3.0, 3.0, 1.5}, v = {0.4, 4.0, 4.0, 4.0};
  std::vector<Real> x(3 * N, 0.0), y(3 * N, 0.0);
  for (Int k = 0; k < N; ++k) {
    x[3 * k] = 0.5;
    x[3 * k + 1] = 0.5;  // 45 kg/kmol, 0.065 m3/kmol
    y[3 * k] = 1.0;      // 30 kg/kmol, 0.05 m3/kmol
  }
  lrate = {0.6, 0.0, 7.0, 0.0};
  vrate = {0.0, 0.0, 9.0, 0.0};
  ldraw[1] = -1;
  lcode[1] = 1;
  lval[1] = 90.0;
  vdraw[1] = -1;
  vcode[1] = 12;
  vval[1] = 0.1;
  Int ld = 1;
  Real rdv = 0.0;
  INIBAS(nc, n, idx.data(), rdv, ldraw.data(), vdraw.data(), l.data(), v.data(), lval.data(), vval.data(),
         lcode.data(), vcode.data(), x.data(), y.data(), lrate.data(), vrate.data(), ns, ld, nullptr, nullptr);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_DOUBLE_EQ(lrate[0], 1.0);
  EXPECT_EQ(lrate[2], 0.0);  // no draw there
  EXPECT_EQ(vrate[2], 0.0);
  EXPECT_EQ(lrate[3], 1.5);
  EXPECT_NEAR(lrate[1], 90.0 / 45.0, 1e-12);
  EXPECT_NEAR(vrate[1], 0.1 / 0.05, 1e-12);
  rdv = 1.0;
  v[0] = 0.3;
  lrate[0] = 0.7;
  INIBAS(nc, n, idx.data(), rdv, ldraw.data(), vdraw.data(), l.data(), v.data(), lval.data(), vval.data(),
         lcode.data(), vcode.data(), x.data(), y.data(), lrate.data(), vrate.data(), ns, ld, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(v[0], 1.0);
  EXPECT_DOUBLE_EQ(vrate[0], 1.0);
  EXPECT_EQ(lrate[0], 0.0);
}

}  // namespace
