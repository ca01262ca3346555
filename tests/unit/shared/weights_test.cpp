#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "src/shared/weights.h"

using namespace kdx;

namespace {

// Three simulation components: water, ethanol, and one without a standard volume.
struct Components : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 14);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
    Int len = 3, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(kdx::dmsw::MW) = off - 1;
    dms::plex(off).r = 18.015;
    dms::plex(off + 1).r = 46.069;
    dms::plex(off + 2).r = 100.0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(kdx::dmsw::VLSTD) = off - 1;
    dms::plex(off).r = 0.018069;
    dms::plex(off + 1).r = 0.058620;
    dms::plex(off + 2).r = DMS_RGLOB.r(kdx::dmsw::RMISS);
  }
};

TEST_F(Components, WeightAndVolumeOfOneComponent) {
  EXPECT_DOUBLE_EQ(CMPMW(3), 100.0);
  EXPECT_DOUBLE_EQ(CMPMW(4), 1.0);
  EXPECT_DOUBLE_EQ(CMPVLS(1), 0.018069);
  EXPECT_DOUBLE_EQ(CMPVLS(3), 0.0);
  EXPECT_DOUBLE_EQ(CMPVLS(4), 1.0);
}

TEST_F(Components, BasisSumsAreNotNormalised) {
  const Int idx[] = {1, 2, 3};
  // Mole flows (kmol/s): the mass sum is the mass flow.
  const Real f[] = {2.0, 1.0, 0.5};
  EXPECT_NEAR(RDMWSM(3, idx, f), 2 * 18.015 + 46.069 + 50.0, 1e-12);
  // The component without a standard volume adds nothing.
  EXPECT_NEAR(RDVLSM(3, idx, f), 2 * 0.018069 + 0.058620, 1e-15);
  EXPECT_EQ(RDMWSM(0, idx, f), 0.0);
  EXPECT_EQ(RDVLSM(-1, idx, f), 0.0);
  const Int beyond[] = {4};
  const Real one[] = {3.0};
  EXPECT_DOUBLE_EQ(RDMWSM(1, beyond, one), 3.0);
}

// Top stage of a water-ethanol column: liquid x1, vapour y1; stage 2 used as J and K.
struct Brat : Components {
  Int idx[2] = {1, 2};
  Real x[4] = {0.6, 0.4, 0.8, 0.2};
  Real y[4] = {0.3, 0.7, 0.5, 0.5};
  Real mx1() { return 0.6 * 18.015 + 0.4 * 46.069; }
  Real my1() { return 0.3 * 18.015 + 0.7 * 46.069; }
  Real mx2() { return 0.8 * 18.015 + 0.2 * 46.069; }
  Real my2() { return 0.5 * 18.015 + 0.5 * 46.069; }
  Real vx2() { return 0.8 * 0.018069 + 0.2 * 0.058620; }

  struct Out {
    Real r[10];
    Real f;
  };
  // One call with basis code b and value v on selector s; f the vapour fraction in.
  Out run(Int s, Int b, Real mass, Real vol, Real f = 0.25) {
    Out o;
    for (Real& r : o.r) r = -7.0;
    o.f = f;
    RDBRAT(2, 2, b, b, o.r[2], mass, vol, o.r[3], mass, vol, o.f, idx, x, y, b, o.r[4], mass, vol, b, o.r[5],
           mass, vol, b, o.r[8], s == 8 ? mass : 0, b, o.r[9], s == 9 ? mass : 0, b, b, b, mass, vol, o.r[6],
           mass, vol, o.r[7], mass, vol, 2, s);
    return o;
  }
};

TEST_F(Brat, MoleBasisLeavesResultUnchanged) {
  for (Int s = 1; s <= 9; ++s) {
    Out o = run(s, 0, 10.0, 1.0);
    EXPECT_EQ(o.f, 0.25);
    for (int k = 2; k <= 9; ++k) EXPECT_EQ(o.r[k], -7.0) << s;
  }
}

TEST_F(Brat, MassAndVolumeRatesToMoles) {
  // A mass rate divided by the molecular weight of the stream gives its mole rate.
  EXPECT_NEAR(run(3, 1, 10.0, 0).r[3], 10.0 / mx2(), 1e-12);
  EXPECT_NEAR(run(4, 1, 10.0, 0).r[4], 10.0 / mx1(), 1e-12);
  EXPECT_NEAR(run(5, 7, 10.0, 0).r[5], 10.0 / my2(), 1e-12);  // any code but 0 and 2 is mass
  EXPECT_NEAR(run(3, 2, 0, 0.01).r[3], 0.01 / vx2(), 1e-12);
  EXPECT_NEAR(run(8, 1, 10.0, 0).r[8], 10.0 / mx2(), 1e-12);
  EXPECT_NEAR(run(9, 2, 0.01, 0).r[9], 0.01 / (0.5 * 0.018069 + 0.5 * 0.058620), 1e-12);
  // Distillate of vapour fraction 0.25: mass rate over the mean weight of the two phases.
  EXPECT_NEAR(run(2, 1, 10.0, 0).r[2], 10.0 / (0.75 * mx1() + 0.25 * my1()), 1e-12);
  // Mass reflux ratio R_m = L*Mx / (D*Md)  ->  molar R = R_m * Md / Mx.
  EXPECT_NEAR(run(6, 1, 2.0, 0).r[6], 2.0 * (0.25 * my1() + 0.75 * mx1()) / mx1(), 1e-12);
  EXPECT_NEAR(run(7, 1, 2.0, 0).r[7], 2.0 * mx2() / my2(), 1e-12);
}

TEST_F(Brat, VapourFractionOfDistillate) {
  EXPECT_NEAR(run(1, 1, 1.0, 0).f, 1.0, 1e-14);
  // Equal moles of the two phases: mass fraction My/(Mx+My) -> molar fraction 1/2.
  EXPECT_NEAR(run(1, 1, my1() / (mx1() + my1()), 0).f, 0.5, 1e-14);
  EXPECT_NEAR(run(12, 1, my1() / (mx1() + my1()), 0).f, 0.5, 1e-14);  // unknown selector acts as 1
  // A zero mass fraction would divide by zero: the value stands.
  EXPECT_EQ(run(1, 1, 0.0, 0).f, 0.25);
}

}  // namespace
