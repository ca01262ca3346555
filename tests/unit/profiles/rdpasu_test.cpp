// Pumparound tables and node values: which specifications a pumparound has and their values,
// the node's pressure, temperature and duty, the starting phase it takes from its draw stage,
// and the bottom pumparound that carries the last stage's duty.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

constexpr Real M = dms::kRealMissing;
const Int kRdpasuMiss = dms::kIntMissing;

// One pumparound's input, as the input lists hold it.
struct Pa {
  Int stage = 3, phase = 0, kind = 1, ret = 1, rphase = kRdpasuMiss, heat = kRdpasuMiss;
  Real pres = M, f0 = M, f1 = M, f2 = M, duty = M, vf = M, tret = M, dt = M;
};

// A column of 5 stages and 2 components; pumparound p is node 5 + p.
struct Net {
  static constexpr Int n = 5, nc = 2;
  Int npa;
  std::vector<Int> intv, codes, qgiven;
  std::vector<Real> realv, p, t, tw, x, y, solids, l, v, sblock, q, heatq, values;
  explicit Net(const std::vector<Pa>& pas)
      : npa(Int(pas.size())), intv(200, 0), codes(size_t(7 * npa), -5), qgiven(size_t(n + npa), 0),
        realv(200, M), p(size_t(n + npa)), t(size_t(n + npa)), tw(size_t(n + npa)), x(size_t(nc * (n + npa))),
        y(size_t(nc * (n + npa))), solids(size_t(n + npa)), l(size_t(n + npa)), v(size_t(n + npa)),
        sblock(size_t(n + npa)), q(size_t(n + npa), 0.0), heatq{-7.5e5}, values(size_t(5 * npa), -5.0) {
    TPSR_RD3X1.i(kdx::rd3x1::NC) = nc;
    TPSR_RD3X1.i(kdx::rd3x1::NSTG) = n;
    TPSR_RD3X1.i(kdx::rd3x1::NSTGD) = n;
    TPSR_RDR3X1.i(kdx::rdr3x1::NPA) = npa;
    TPSR_RDR3X1.i(rdr3x1::PAREAL) = 5;
    TPSR_RDR3X1.i(rdr3x1::PAWORDS) = 7;
    TPSR_RDR3X1.i(kdx::rdr3x1::PUMPAROUNDS) = npa;
    const int iw[6] = {35, 47, 41, 37, 67, 73}, rw[8] = {68, 69, 70, 71, 72, 38, 39, 40};
    for (int k = 0; k < 6; ++k) KDXR_RDINDX.i(iw[k]) = 10 + 10 * k;
    for (int k = 0; k < 8; ++k) KDXR_RDINDX.i(rw[k]) = 10 + 10 * k;
    for (Int a = 0; a < npa; ++a) {
      const Pa& s = pas[size_t(a)];
      const Int iv[6] = {s.stage, s.phase, s.kind, s.ret, s.rphase, s.heat};
      const Real rv[8] = {s.pres, s.f0, s.f1, s.f2, s.duty, s.vf, s.tret, s.dt};
      for (int k = 0; k < 6; ++k) intv[size_t(10 + 10 * k + a - 1)] = iv[k];
      for (int k = 0; k < 8; ++k) realv[size_t(10 + 10 * k + a - 1)] = rv[k];
    }
    for (Int j = 1; j <= n; ++j) {
      p[size_t(j - 1)] = 1e5 + 1e3 * Real(j);
      t[size_t(j - 1)] = 350.0 + 10.0 * Real(j);
      l[size_t(j - 1)] = 10.0 * Real(j);
      v[size_t(j - 1)] = 20.0 * Real(j);
      q[size_t(j - 1)] = j == n ? 4e6 : 0.0;
      x[size_t((j - 1) * nc)] = 0.1 * Real(j);
      x[size_t((j - 1) * nc + 1)] = 1.0 - 0.1 * Real(j);
      y[size_t((j - 1) * nc)] = 0.2 * Real(j);
      y[size_t((j - 1) * nc + 1)] = 1.0 - 0.2 * Real(j);
    }
    for (Int a = 1; a <= npa; ++a) t[size_t(n + a - 1)] = 300.0;
  }
  void run(bool estimate, bool duties) {
    RDPASU(p.data(), t.data(), tw.data(), x.data(), y.data(), solids.data(), l.data(), v.data(), sblock.data(),
           q.data(), heatq.data(), IVec(intv.data(), Int(intv.size())), RVec(realv.data(), Int(realv.size())),
           codes.data(), values.data(), qgiven.data(), 1, estimate ? -1 : 0, duties ? -1 : 0);
  }
  std::vector<Int> row(Int a) const { return {codes.begin() + 7 * (a - 1), codes.begin() + 7 * a}; }
  Real val(Int a, int w) const { return values[size_t(5 * (a - 1) + w - 1)]; }
};

class Rdpasu : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    kdx::test::reset_records();
  }
};

}  // namespace

// A flow in basis 0 and a return temperature: two specifications, so the duty input is the
// duty value even when it is missing and a heat stream is attached. The return pressure left
// missing takes the draw stage's.
TEST_F(Rdpasu, FlowAndReturnTemperature) {
  Pa a;
  a.f0 = 12.0;
  a.tret = 330.0;
  a.heat = 2;
  Net net({a});
  net.run(false, true);
  EXPECT_EQ(net.row(1), (std::vector<Int>{0, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(net.val(1, 1), 12.0);
  EXPECT_EQ(net.val(1, 2), M);
  EXPECT_EQ(net.val(1, 4), 330.0);
  EXPECT_EQ(net.t[5], 330.0);
  EXPECT_EQ(net.tw[5], 330.0);
  EXPECT_EQ(net.p[5], net.p[2]);
  EXPECT_EQ(net.q[5], 0.0);
}

// Only a temperature change and an attached heat stream: one specification, so the duty is the
// heat stream's and the node's duty is not a given one.
TEST_F(Rdpasu, TemperatureChangeWithHeatStream) {
  Pa a;
  a.dt = -15.0;
  a.heat = 2;
  a.pres = 2.5e5;
  Net net({a});
  net.qgiven[5] = -1;
  net.run(false, true);
  EXPECT_EQ(net.row(1), (std::vector<Int>{0, kRdpasuMiss, 0, 0, 0, 1, 0}));
  EXPECT_EQ(net.val(1, 2), -7.5e5);
  EXPECT_EQ(net.q[5], -7.5e5);
  EXPECT_EQ(net.qgiven[5], 0);
  EXPECT_EQ(net.p[5], 2.5e5);
}

// A vapour fraction of 1.2 counts, limited to 0.999, only when the return is split by phase.
TEST_F(Rdpasu, VapourFractionOnlyForASplitReturn) {
  Pa split, whole;
  split.vf = whole.vf = 1.2;
  split.ret = 2;
  Net net({split, whole});
  net.run(false, false);
  EXPECT_EQ(net.val(1, 3), 0.999);
  EXPECT_EQ(net.row(1)[3], 1);
  EXPECT_EQ(net.val(2, 3), 1.2);
  EXPECT_EQ(net.row(2)[3], 0);
}

// With the estimate flag a pumparound drawing liquid from stage 4 and returning vapour starts
// with stage 4's liquid as its vapour; one split by phase takes both phases of its stage.
TEST_F(Rdpasu, EstimatesFromTheDrawStage) {
  Pa vap, split;
  vap.stage = 4;
  vap.rphase = 1;
  vap.dt = 5.0;
  split.stage = 2;
  split.ret = 2;
  Net net({vap, split});
  net.run(true, false);
  EXPECT_EQ(net.y[10], net.x[6]);
  EXPECT_EQ(net.y[11], net.x[7]);
  EXPECT_EQ(net.v[5], net.l[3]);
  EXPECT_EQ(net.t[5], net.t[3] + 5.0);
  EXPECT_EQ(net.x[12], net.x[2]);
  EXPECT_EQ(net.y[13], net.y[3]);
  EXPECT_EQ(net.l[6], net.l[1]);
  EXPECT_EQ(net.v[6], net.v[1]);
}

// Without estimates, with the subcooled reflux and free water, a node far (80) from its draw
// stage's temperature takes it; one within 50 keeps its own.
TEST_F(Rdpasu, FarNodeTemperatureIsReset) {
  Pa far, near;
  far.stage = 1;
  near.stage = 2;
  Net net({far, near});
  TPSR_RDR3X1.i(kdx::rdr3x1::PUMPAROUNDS) = 1;  // the second is the appended subcooled-reflux pumparound
  PXDN_RDR3X4.i(kdx::rdr3x4::TOP_LOOP) = 1;
  UU_KDXC12.set(1, true);
  net.realv[86] = 320.0;  // TRFLX (REALV 87)
  net.t[5] = 360.0 + 80.0;
  net.run(false, false);
  EXPECT_EQ(net.t[5], 360.0);
  EXPECT_EQ(net.t[6], 320.0);  // the subcooled reflux returns at TRFLX
  EXPECT_EQ(net.val(2, 4), 320.0);
  EXPECT_EQ(net.val(2, 5), M);  // no degrees of subcooling given
  Net keep({far, near});
  TPSR_RDR3X1.i(kdx::rdr3x1::PUMPAROUNDS) = 1;
  keep.t[5] = 360.0 + 40.0;
  keep.run(false, false);
  EXPECT_EQ(keep.t[5], 400.0);
}

// The bottom pumparound without a duty of its own, one specification and a given bottom duty:
// it carries that duty and the last stage none. Without it the last stage keeps its duty.
TEST_F(Rdpasu, BottomPumparoundCarriesTheLastStageDuty) {
  Pa user, bottom;
  bottom.stage = 5;
  bottom.f0 = 30.0;
  Net net({user, bottom});
  TPSR_RDR3X1.i(kdx::rdr3x1::PUMPAROUNDS) = 1;
  PXDN_RDR3X4.i(kdx::rdr3x4::BOTTOM_LOOP) = 1;
  KDXR_RDRMOL.r(9) = 2.5e6;
  net.run(true, true);
  EXPECT_TRUE(KDXR_RDLTRB.on(3));
  EXPECT_FALSE(KDXR_RDLTRB.on(2));
  EXPECT_EQ(net.q[6], 2.5e6);
  EXPECT_EQ(net.val(2, 2), 2.5e6);
  EXPECT_EQ(net.q[4], 0.0);

  KDXR_RDLTRB.set(3, true);
  PXDN_RDR3X4.i(kdx::rdr3x4::BOTTOM_LOOP) = 0;
  Net plain({user});
  plain.run(false, true);
  EXPECT_FALSE(KDXR_RDLTRB.on(3));
  EXPECT_EQ(plain.q[4], 4e6);
}
