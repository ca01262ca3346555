// The rate-based solve driver and its companions: which phases leave the condenser, which draw
// flows, duties and column quantities the rate-based system fixes or solves for, the bottom
// position of a thermosyphon-reboiled column, and the driver's own bookkeeping around a pass.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/not_built.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

constexpr Real kVtdMiss = 1.0e35;

class VtDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    reset_records();
    ASSERT_EQ(DMS_RGLOB.r(dmsw::RMISS), kVtdMiss);
    UU_KDXRC1.i(uurc1::LEVEL) = 5;  // the block's messages are written
    // Nothing given: every specification word at the missing marker.
    for (int w = 1; w <= 20; ++w) KDXR_RDRMOL.r(w) = kVtdMiss, KDXR_RDRBAS.r(w) = kVtdMiss;
  }
  void TearDown() override { reset_records(); }
};

// Solve mode from the distillate vapour fraction, the top-stage temperature and the manipulated
// variables that vary the condenser.
TEST_F(VtDriver, SolveModeFollowsTheDistillatePhases) {
  struct Case {
    const char* what;
    Real t1, rdv_mole, rdv_mass;
    Int mvtype, mvact;
    Int mode;
  };
  const Case cases[] = {
      {"nothing given", kVtdMiss, kVtdMiss, kVtdMiss, 0, 0, 2},
      {"liquid distillate", kVtdMiss, 0.0, kVtdMiss, 0, 0, 0},
      {"liquid distillate on the mass basis", kVtdMiss, kVtdMiss, 0.0, 0, 0, 0},
      {"vapour distillate", kVtdMiss, 1.0, kVtdMiss, 0, 0, 1},
      {"a fraction above one", kVtdMiss, 1.3, kVtdMiss, 0, 0, 1},
      {"a partial condenser", kVtdMiss, 0.5, kVtdMiss, 0, 0, 2},
      {"top temperature given", 320.0, 0.0, kVtdMiss, 0, 0, 2},
      {"condenser temperature varied", kVtdMiss, 0.0, kVtdMiss, 20, 1, 2},
      {"a varied condenser that is not active", kVtdMiss, 0.0, kVtdMiss, 20, 0, 0},
      {"another variable varied", kVtdMiss, 0.0, kVtdMiss, 6, 1, 0},
  };
  for (const Case& c : cases) {
    KDXR_RDRMOL.r(10) = c.t1, KDXR_RDRMOL.r(1) = c.rdv_mole, KDXR_RDRBAS.r(9) = c.rdv_mass;
    KDXR_KDXC32.i(kdxc32::NVARY) = 1;
    std::vector<Int> type{c.mvtype}, act{c.mvact};
    VTSMOD(IVec(type.data(), 1), true, IVec(), IVec(), RVec(), RVec(), IVec(act.data(), 1), IVec(), IVec());
    EXPECT_EQ(KDXR_RDREA6.i(rdrea6::KTOP), c.mode) << c.what;
  }
}

// Draw flags: a given flow is fixed (never the bottoms flow at stage N), a position with exactly
// one draw stream and no flow leaves it to the system, and a bottoms product away from stage N
// takes over the flow given at stage N.
TEST_F(VtDriver, DrawFlagsFixGivenFlowsAndFreeSingleDraws) {
  TPSR_RD3X1.i(rd3x1::NSTG) = 5, TPSR_RD3X1.i(rd3x1::NENTRY) = 5;
  KDXR_RDR3X6.i(1) = 1, KDXR_RDR3X6.i(3) = 4;
  KDXR_RDRMOL.r(1) = 1.0;  // vapour distillate: the top liquid is not preset
  // Liquid streams: one at 3 and one at 4; vapour streams: one at 1 and one at 2.
  std::vector<Int> lptr{1, 1, 1, 2, 3, 3}, vptr{1, 2, 3, 3, 3, 3};
  std::vector<Real> lspec{0, 0, 12.0, kVtdMiss, 30.0}, vspec{kVtdMiss, 8.0, 0, 0, 0};
  std::vector<Int> lflag(5, 7), vflag(5, 7);
  VTSMOD(IVec(), false, IVec(lflag.data(), 5), IVec(vflag.data(), 5), RVec(lspec.data(), 5), RVec(vspec.data(), 5),
         IVec(), IVec(lptr.data(), 6), IVec(vptr.data(), 6));
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::KTOP), 1);
  EXPECT_EQ(lflag, (std::vector<Int>{0, 0, 1, 1, 0}));
  EXPECT_EQ(vflag, (std::vector<Int>{-2, 1, 0, 0, 0}));
  EXPECT_EQ(lspec[3], 30.0);
  EXPECT_EQ(lspec[4], kVtdMiss);
}

// The specification set-up for a column of 5 stages, one real pumparound and a thermosyphon
// reboiler record (record 2, bottom position 7).
struct VtdPini {
  std::vector<Int> lptr{1, 1, 1, 1, 1, 1, 1, 1}, vptr{1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<Int> feed1{3, 0}, feed2{3, 4};
  std::vector<Real> q{-5e5, 0, 0, 0, 0, 0, 0};
  std::vector<Int> dstype, dsstat, dsact;
  std::vector<Real> dsval;
  std::vector<Int> mvtype, mvtarget, mvqual, mvact;
  std::vector<Int> duty = std::vector<Int>(7, 9), ldraw = std::vector<Int>(7, 0), vdraw = std::vector<Int>(7, 0);
  std::vector<Int> feedflag{5, 5}, feedcount = std::vector<Int>(7, 4);
  std::vector<Int> parec = std::vector<Int>(18, 0);  // two records of six words, then six words past them
  std::vector<Real> pareal{0, 2.0e5, 0, 0, kVtdMiss, 0};
  VtdPini() {
    TPSR_RD3X1.i(rd3x1::NSTG) = 5, TPSR_RD3X1.i(rd3x1::NSTGD) = 5, TPSR_RD3X1.i(rd3x1::NENTRY) = 7;
    TPSR_RDR3X1.i(rdr3x1::NFEED) = 2, TPSR_RDR3X1.i(rdr3x1::NPA) = 2, TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 1;
    TPSR_RDR3X1.i(rdr3x1::PAREAL) = 3, TPSR_RDR3X1.i(rdr3x1::PAWORDS) = 6;
    UU_KDXRC1.i(uurc1::NSTGM1) = 4;
  }
  void ds(Int type, Real v) { dstype.push_back(type), dsval.push_back(v), dsstat.push_back(0), dsact.push_back(1); }
  void mv(Int type, Int target, Int act = 1) {
    mvtype.push_back(type), mvtarget.push_back(target), mvqual.push_back(0), mvact.push_back(act);
  }
  void run() {
    KDXR_KDXC32.i(kdxc32::NSPEC) = Int(dstype.size()), KDXR_KDXC32.i(kdxc32::NVARY) = Int(mvtype.size());
    const auto iv = [](std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); };
    const auto rv = [](std::vector<Real>& v) { return RVec(v.data(), Int(v.size())); };
    PiniArrays a;
    a.lptr = iv(lptr), a.vptr = iv(vptr), a.feed1 = iv(feed1), a.feed2 = iv(feed2), a.q = rv(q);
    a.dstype = iv(dstype), a.dsstat = iv(dsstat), a.dsact = iv(dsact), a.dsval = rv(dsval);
    a.mvtype = iv(mvtype), a.mvtarget = iv(mvtarget), a.mvqual = iv(mvqual), a.mvact = iv(mvact);
    a.duty = iv(duty), a.ldraw = iv(ldraw), a.vdraw = iv(vdraw), a.feedflag = iv(feedflag);
    a.feedcount = iv(feedcount), a.parec = IVec(parec.data(), 12), a.pareal = rv(pareal);
    VTPINI(a, false);
  }
};

TEST_F(VtDriver, SpecificationStatusFromColumnAndDesignSpecifications) {
  PXDN_RDR3X4.set(4, true);
  KDXR_RDRMOL.r(2) = 2.5;    // reflux ratio
  KDXR_RDRBAS.r(3) = 900.0;  // bottoms rate, mass basis
  KDXR_RDRMOL.r(8) = -4e5;   // condenser duty
  VtdPini p;
  p.ds(36, 40.0);    // distillate mass rate
  p.ds(16, 6.0e5);   // reboiler duty, on the thermosyphon record
  p.ds(17, 350.0);   // top-stage temperature
  p.mv(21, 0);       // reflux ratio varied: no longer fixed
  p.mv(17, 1);       // feed 1 flow varied (its stage from the first list: 3)
  p.mv(17, 2);       // feed 2 flow varied (first list 0: the second list's stage 4)
  p.run();
  EXPECT_EQ(KDXR_RDREA9.i(1), 1);
  EXPECT_EQ(KDXR_RDIBAS.i(1), 1);
  EXPECT_EQ(KDXR_RDRBAS.r(1), 40.0);
  EXPECT_EQ(KDXR_RDREA9.i(2), 1);
  EXPECT_EQ(KDXR_RDREA9.i(3), -2);
  EXPECT_EQ(KDXR_RDREA9.i(4), 0);
  EXPECT_EQ(KDXR_RDREA9.i(18), 1);
  EXPECT_EQ(KDXR_RDRMOL.r(10), 350.0);
  EXPECT_EQ(KDXR_RDRMOL.r(9), 6.0e5);
  // Duties: condenser, interior stages, the pumparound whose duty is given, and the reboiler
  // record's position; stage N is fixed by the thermosyphon flag.
  EXPECT_EQ(p.duty, (std::vector<Int>{1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(p.q[6], 6.0e5);
  EXPECT_EQ(p.pareal[4], 6.0e5);
  EXPECT_EQ(KDXR_RDQTSR.r(1), kVtdMiss);
  EXPECT_EQ(p.dsstat, (std::vector<Int>{1, 1, 1}));
  EXPECT_EQ(p.feedflag, (std::vector<Int>{-1, -1}));
  EXPECT_EQ(p.feedcount, (std::vector<Int>{0, 0, 1, 1, 0, 0, 0}));
  EXPECT_TRUE(KDXR_RDREA8.on(rdrea8::FEED_VARY));
}

// Codes 60-62 mark the pumparound record that the last of codes 47-52 selected; without one, or
// when that record does not exist, nothing is written past the records.
TEST_F(VtDriver, PumparoundMarksStayInsideTheRecords) {
  {
    VtdPini p;
    p.mv(60, 1);
    p.mv(62, 2);
    p.run();
    EXPECT_EQ(p.parec, std::vector<Int>(18, 0));
  }
  {
    VtdPini p;
    p.mv(48, 0);
    p.mv(62, 0);
    p.mv(57, 1);
    p.run();
    std::vector<Int> want(18, 0);
    want[6 + 6 - 1] = -2, want[6 + 4 - 1] = -2, want[3 - 1] = -2;
    EXPECT_EQ(p.parec, want);
  }
  {
    VtdPini p;
    TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 2;  // two real pumparounds: the reboiler record would be the third
    p.mv(47, 0);
    p.mv(60, 0);
    p.run();
    EXPECT_EQ(p.parec, std::vector<Int>(18, 0));
  }
}

// The bottom position of a thermosyphon-reboiled column: its vapour fraction is the vapour share
// of the flow, the reboiler duty moves onto stage N, and a dry position reports no vapour.
TEST_F(VtDriver, BottomPositionOfAThermosyphonReboiler) {
  TPSR_RD3X1.i(rd3x1::NC) = 2, TPSR_RD3X1.i(rd3x1::NSTG) = 4, TPSR_RD3X1.i(rd3x1::NSTGD) = 4;
  TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 0;
  UU_KDXC17.i(kdxc17::BOTTOM) = 3;
  std::vector<Real> x{.1, .9, .2, .8, .3, .7, .4, .6, .5, .5}, y{.6, .4, .6, .4, .6, .4, .6, .4, .7, .3};
  std::vector<Real> l{1, 1, 1, 1, 30}, v{1, 1, 1, 1, 10}, t{300, 310, 320, 330, 345}, p(5, 1.2e5);
  std::vector<Real> q{-1, 0, 0, 0, 8.0e5}, a16(5, 0.5), d1(2), d2(2), d3(2), d4(2);
  const auto rv = [](std::vector<Real>& w) { return RVec(w.data(), Int(w.size())); };
  VTTSRB(rv(x), rv(x), rv(x), rv(y), rv(l), rv(v), rv(a16), rv(t), rv(p), rv(q), rv(d1), rv(d2), rv(d3), rv(d4));
  EXPECT_DOUBLE_EQ(UU_KDXC16.r(kdxc16::VF), 0.25);
  EXPECT_DOUBLE_EQ(UU_KDXC16.r(kdxc16::FLOW), 40.0);
  EXPECT_DOUBLE_EQ(UU_KDXC16.r(kdxc16::DT), 345.0 - 320.0);
  EXPECT_DOUBLE_EQ(UU_KDXC16.r(kdxc16::DUTY), 8.0e5);
  EXPECT_EQ(q[3], 8.0e5);
  EXPECT_EQ(q[4], 0.0);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::BETA1), 1.0);
  EXPECT_EQ(d1, (std::vector<Real>{.5, .5}));
  EXPECT_EQ(d4, (std::vector<Real>{.7, .3}));
  l[4] = 0, v[4] = 0;
  VTTSRB(rv(x), rv(x), rv(x), rv(y), rv(l), rv(v), rv(a16), rv(t), rv(p), rv(q), rv(d1), rv(d2), rv(d3), rv(d4));
  EXPECT_EQ(UU_KDXC16.r(kdxc16::VF), 0.0);
}

// The heat losses the solve ran without come back into the reported duties, and the section
// table is released.
TEST_F(VtDriver, HeatLossesReturnToTheDutiesAndTheSectionTableIsFreed) {
  TPSR_RD3X1.i(rd3x1::NSTG) = 2;
  Int len = 8, loc = 0;
  DMS_ALLOCR(&len, &VT_COLSEC.i(colsec::HANDLE), &loc);
  ASSERT_NE(VT_COLSEC.i(colsec::HANDLE), 0);
  std::vector<Real> q{95.0, -40.0}, a{3.0, 1.0}, b{2.0, 0.5};
  VTSUM3(RVec(q.data(), 2), RVec(a.data(), 2), RVec(b.data(), 2));
  EXPECT_EQ(q, (std::vector<Real>{100.0, -38.5}));
  EXPECT_EQ(VT_COLSEC.i(colsec::HANDLE), 0);
}

}  // namespace
}  // namespace kdx::test
