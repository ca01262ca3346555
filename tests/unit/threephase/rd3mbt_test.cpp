// Duties and specification values after a three-phase Newton solve, on a three-stage column with
// a total condenser and a reboiler whose flows close their material balances: the duties close the
// column's energy balance, the specification values are those of the flows, and imposed values
// are left alone.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/threephase/threephase.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

// Feed 10 of liquid on stage 2; distillate 4 at reflux 8; bottoms 6; boil-up 10.
struct Rd3mbtColumn {
  static constexpr Int nu = 3, nc = 2;
  std::vector<Int> idx{1, 2}, kpl1{1, 1, 2, 3}, ksl1{1, 2}, kfl1{2, 4}, kpl2{1, 1, 1, 1}, kpv{1, 2, 3, 3}, ksv{2, 3},
      kfv{3, 5}, kxl1{1, 3, 5, 6}, kdl1{0, 2, 0, 3, 0}, kxl2{1, 1, 1, 1}, kxv{1, 2, 4, 6}, none;
  std::vector<Real> fsl1{4.0 / 12.0, 8.0 / 12.0, 0.0, 1.0, 1.0}, fsl1s = std::vector<Real>(5, -1.0),
                                                                     fsv{1.0, 0.0, 1.0, 0.0, 1.0},
                                                                     fsvs = std::vector<Real>(5, -1.0), rnone;
  std::vector<Real> hf{0.0, -950.0, 0.0}, q{0.0, 0.0, 0.0}, hl{-100.0, -90.0, -80.0}, hv{50.0, 60.0, 70.0},
      fl{12.0, 16.0, 6.0}, fv{0.0, 12.0, 10.0}, zero = std::vector<Real>(nu, 0.0), t{330.0, 350.0, 370.0};
  std::vector<Real> comps = std::vector<Real>(nc * nu, 0.0), wsd = std::vector<Real>(nu, 0.0),
                    sdr = std::vector<Real>(nu, 0.0), dsd{1.0, 1.0, 12.0}, xlast = std::vector<Real>(nc, 0.0);
  std::vector<Int> kq{-1, -1, -1}, ksd{0, 0, 0}, ksdlt{0, 0, -3}, yes{1, 1, 1}, no{0, 0, 0}, basis{0, 0, 0};

  static IVec iv(std::vector<Int>& v) { return v.empty() ? IVec() : IVec(v.data(), Int(v.size())); }
  static RVec rv(std::vector<Real>& v) { return v.empty() ? RVec() : RVec(v.data(), Int(v.size())); }
  Rd3mbtArgs args(Int pass) {
    Rd3mbtArgs a;
    a.pass = pass;
    a.idxcmp = iv(idx);
    a.kpl1 = iv(kpl1), a.ksl1 = iv(ksl1), a.kfl1 = iv(kfl1);
    a.kpl2 = iv(kpl2), a.ksl2 = iv(none), a.kfl2 = iv(none);
    a.kpv = iv(kpv), a.ksv = iv(ksv), a.kfv = iv(kfv);
    a.ibsl1 = a.ibsl2 = a.ibslt = a.ibsv = iv(basis);
    a.wsdl1 = a.wsdl2 = a.wsdv = rv(zero), a.wsdlt = rv(wsd), a.sdrlt = rv(sdr), a.dsdlt = rv(dsd);
    a.sdrv = a.dsdv = rv(zero);
    a.kxl1 = iv(kxl1), a.kdl1 = iv(kdl1), a.fsl1 = rv(fsl1), a.fsl1s = rv(fsl1s);
    a.kxl2 = iv(kxl2), a.kdl2 = iv(none), a.fsl2 = a.fsl2s = rv(rnone);
    a.kxv = iv(kxv), a.fsv = rv(fsv), a.fsvs = rv(fsvs);
    a.hfunit = rv(hf), a.qunit = rv(q), a.hl1 = a.hl2 = rv(hl), a.hv = rv(hv), a.hs = rv(zero);
    a.fl1 = rv(fl), a.fl2 = rv(zero), a.flq = rv(fl), a.fv = rv(fv);
    a.cl1 = a.cl2 = a.cv = a.xl1u = a.xlu = RMat(comps.data(), nc, nu);
    a.tunit = rv(t), a.xlast = rv(xlast);
    a.kqspec = iv(kq), a.ksdl1 = a.ksdl2 = a.ksdv = iv(ksd), a.ksdlt = iv(ksdlt);
    a.ll1 = a.lv = iv(yes), a.ll2 = a.lsol = a.lsoll1 = a.lsolsp = iv(no);
    return a;
  }
};

struct Rd3mbt : ::testing::Test {
  Rd3mbtColumn c;
  void SetUp() override {
    dms::reset(1 << 10);
    reset_records();
    TPSR_RD3X1.i(rd3x1::NC) = Rd3mbtColumn::nc, TPSR_RD3X1.i(rd3x1::NSTG) = 3,
    TPSR_RD3X1.i(rd3x1::NSTGD) = 3, TPSR_RD3X1.i(rd3x1::NENTRY) = 3;
    KDXR_RDR3X6.i(1) = 1, KDXR_RDR3X6.i(2) = 2, KDXR_RDR3X6.i(3) = 3;
    for (int w = 1; w <= 6; ++w) KDXR_RDREA9.i(w) = -1;
    KDXR_KDXRC5.r(9) = 10.0;
    KDXR_RDRMOL.r(12) = DMS_RGLOB.r(dmsw::RMISS);
  }
};

TEST_F(Rd3mbt, DutiesCloseTheColumnsEnergyBalance) {
  RD3MBT(c.args(1));
  // Condenser: the vapour from below condensed; reboiler: what leaves less the liquid from above.
  EXPECT_DOUBLE_EQ(c.q[0], 12.0 * -100.0 - 12.0 * 60.0);
  EXPECT_DOUBLE_EQ(c.q[2], 6.0 * -80.0 + 10.0 * 70.0 - 16.0 * -90.0);
  EXPECT_DOUBLE_EQ(KDXR_RDRMOL.r(8), c.q[0]);
  EXPECT_DOUBLE_EQ(KDXR_RDRMOL.r(9), c.q[2]);
  // The whole column: duties and feed in, products out.
  const Real products = 4.0 * -100.0 + 6.0 * -80.0;
  EXPECT_NEAR(c.q[0] + c.q[1] + c.q[2] + c.hf[1], products, 1e-9);
  // Pass 1 writes no specification value.
  EXPECT_EQ(KDXR_RDRMOL.r(6), 0.0);
  // An imposed duty stays; the others are the same again.
  c.kq[1] = 1, c.q[1] = 123.0;
  const Real q1 = c.q[0];
  RD3MBT(c.args(1));
  EXPECT_EQ(c.q[1], 123.0);
  EXPECT_DOUBLE_EQ(c.q[0], q1);
}

TEST_F(Rd3mbt, SpecificationValuesAreThoseOfTheFlows) {
  KDXR_RDREA9.i(4) = 1;   // the reflux rate is imposed
  KDXR_RDRMOL.r(4) = 99.0;
  c.sdr[2] = 0.5;        // a side-draw ratio that holds a value
  RD3MBT(c.args(2));
  EXPECT_NEAR(KDXR_RDRMOL.r(6), 4.0, 1e-12);         // distillate
  EXPECT_NEAR(KDXR_RDRMOL.r(7), 6.0, 1e-12);         // bottoms
  EXPECT_NEAR(KDXR_RDRMOL.r(2), 2.0, 1e-12);         // reflux ratio 8 / 4
  EXPECT_EQ(KDXR_RDRMOL.r(4), 99.0);                 // imposed: untouched
  EXPECT_NEAR(KDXR_RDRMOL.r(5), 10.0, 1e-12);        // boil-up into stage 2
  EXPECT_NEAR(KDXR_RDRMOL.r(3), 10.0 / 6.0, 1e-12);  // boil-up ratio
  EXPECT_NEAR(KDXR_RDRMOL.r(11), 0.4, 1e-12);        // D:F
  EXPECT_EQ(KDXR_RDRMOL.r(12), DMS_RGLOB.r(dmsw::RMISS));  // a missing ratio stays missing
  EXPECT_NEAR(c.wsd[2], 6.0, 1e-12);                 // the bottom stage's liquid draw
  EXPECT_NEAR(c.sdr[2], 0.5, 1e-12);                 // 6 / 12
  EXPECT_EQ(c.fsl1s[0], -1.0);                        // saved only in the final pass
  // The reflux rate when it is a result; the saved fractions in the final pass.
  KDXR_RDREA9.i(4) = -1;
  RD3MBT(c.args(3));
  EXPECT_NEAR(KDXR_RDRMOL.r(4), 8.0, 1e-12);
  EXPECT_EQ(c.fsl1s, c.fsl1);
  EXPECT_EQ(c.fsvs, c.fsv);
}

// A second liquid on the condenser and the reboiler, drawn whole: the bottoms always count it, the
// distillate only on a three-phase column (otherwise it is decanted water).
TEST_F(Rd3mbt, TheDistillateCountsTheSecondLiquidOnlyOnAThreePhaseColumn) {
  std::vector<Int> kxl2{1, 2, 2, 3}, kdl2{0, 0}, ll2{1, 0, 1};
  std::vector<Real> fsl2{1.0, 1.0}, fsl2s(2, 0.0), fl2{2.0, 0.0, 1.0};
  const auto with_l2 = [&](Int pass) {
    Rd3mbtArgs a = c.args(pass);
    a.kxl2 = IVec(kxl2.data(), 4), a.kdl2 = IVec(kdl2.data(), 2), a.ll2 = IVec(ll2.data(), 3);
    a.fsl2 = RVec(fsl2.data(), 2), a.fsl2s = RVec(fsl2s.data(), 2), a.fl2 = RVec(fl2.data(), 3);
    return a;
  };
  RD3MBT(with_l2(2));
  EXPECT_NEAR(KDXR_RDRMOL.r(6), 4.0, 1e-12);
  EXPECT_NEAR(KDXR_RDRMOL.r(7), 7.0, 1e-12);
  PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 1;
  RD3MBT(with_l2(2));
  EXPECT_NEAR(KDXR_RDRMOL.r(6), 6.0, 1e-12);
  EXPECT_NEAR(KDXR_RDRMOL.r(7), 7.0, 1e-12);
  EXPECT_NEAR(KDXR_RDRMOL.r(2), 8.0 / 6.0, 1e-12);
}

}  // namespace
}  // namespace kdx::test
