// Manipulated variables of the inside-out path: start values from the column or from a previous
// solution, values written into the column by type, and a feed-flow change carried through the
// stage feed totals, the component feeds and the D:F basis.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/designspec/designspec.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "tests/support/weights.h"

namespace kdx {
namespace {

constexpr Int ManvarNS = 3, ManvarNCP = 2, NF = 2;

// A three-stage column of two components with two feeds (feed 1 on stage 2, feed 2 on stage 3).
struct Col {
  std::vector<Int> idx{1, 2}, order{1, 2}, split{0, 0};
  std::vector<Real> u{0.4, 0.0, 0.6}, w{0.0, 0.1, 0.0}, l{0.8, 1.2, 0.6}, v{0.0, 1.2, 1.3};
  std::vector<Real> fstg{0.0, 2.0, 1.0}, hfstg{0.0, 200.0, 50.0}, q{-5e5, 1e3, 6e5}, a15{0.0, 0.0, 0.0},
      a16{0.0, 0.0, 0.0}, t{300.0, 320.0, 340.0}, fctot{1.5, 1.5}, qhstr{7e3};
  std::vector<Int> lstage{2, 3}, vstage{0, 0};
  std::vector<Real> vfrac{0.25, 0.0}, fweight{1.5, 1.0}, hl{100.0, 50.0}, hv{300.0, 80.0};
  std::vector<Real> xf{0.3, 0.7, 0.5, 0.5}, yf{0.6, 0.4, 0.5, 0.5};
  std::vector<Word> nofeed;
  std::vector<Real> fcstg{0.75, 1.25, 0.5, 0.5}, feedf{2.0, 1.0}, feedg{2.0, 1.0}, ubas{4.0, 0.0, 6.0},
      wbas{0.0, 1.0, 0.0};
  std::vector<Real> x{0.9, 0.1, 0.5, 0.5, 0.1, 0.9}, y{0.95, 0.05, 0.7, 0.3, 0.2, 0.8}, qloss{10.0, 0.0, 20.0};
  std::vector<Real> uratio{0.0, 0.0, 0.3}, wratio{0.0, 0.05, 0.0};
  Col() {
    nofeed.assign(ManvarNS, Word{});
    set_flag(nofeed[0], true);
  }
};

struct Vary {
  std::vector<Int> type, index, hpos, phas, actv;
  std::vector<Real> value, lo, up, save, prev, prv2;
  std::vector<Int> pvtype, pvindx;
  void add(Int t, Int j, Real val, Real lower = -1e30, Real upper = 1e30) {
    type.push_back(t);
    index.push_back(j);
    hpos.push_back(0);
    phas.push_back(0);
    actv.push_back(1);
    value.push_back(val);
    lo.push_back(lower);
    up.push_back(upper);
    save.push_back(0.0);
    prev.push_back(DMS_RGLOB.r(dmsw::RMISS));
    prv2.push_back(DMS_RGLOB.r(dmsw::RMISS));
  }
  Int n() const { return static_cast<Int>(type.size()); }
};

void manvar(Col& c, Vary& vy, bool init, bool refresh = false) {
  Int nv = vy.n(), ns = ManvarNS, nc = ManvarNCP, nmati = NF, zero = 0, npv = static_cast<Int>(vy.pvtype.size());
  Word wi{}, wr{};
  set_flag(wi, init);
  set_flag(wr, refresh);
  MANVAR(nv, ns, nc, nmati, zero, c.idx.data(), zero, c.u.data(), c.w.data(), c.l.data(), c.v.data(),
         c.fstg.data(), c.hfstg.data(), c.q.data(), c.a15.data(), c.a16.data(), c.t.data(), c.fctot.data(),
         c.order.data(), c.split.data(), c.qhstr.data(), vy.value.data(), vy.type.data(), vy.index.data(),
         vy.hpos.data(), wi, wr, c.lstage.data(), c.vstage.data(), c.vfrac.data(), c.fweight.data(), c.hl.data(),
         c.hv.data(), c.xf.data(), c.yf.data(), c.nofeed.data(), c.fcstg.data(), c.feedf.data(), c.ubas.data(),
         c.wbas.data(), vy.pvtype.empty() ? nullptr : vy.pvtype.data(), vy.pvindx.empty() ? nullptr : vy.pvindx.data(),
         npv, zero, vy.prev.data(), vy.up.data(), vy.lo.data(), vy.save.data(), vy.prv2.data(), c.x.data(),
         c.y.data(), c.qloss.data(), c.uratio.data(), c.wratio.data(), vy.phas.data(), c.feedg.data(),
         vy.actv.data());
}

class ManipulatedVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 16);
    test::reset_records();
    test::set_weights({10.0, 20.0}, {0.1, 0.2});
    auto& c4 = KDXR_KDXRC4;
    for (int k = 1; k <= 12; ++k) c4.r(k) = DMS_RGLOB.r(dmsw::RMISS);
    c4.r(kdxrc4::RR) = 2.0;
    c4.r(kdxrc4::D) = 0.4;
    c4.r(kdxrc4::Q1) = -5e5 - 10.0;
    c4.r(10) = 300.0;
    UU_KDXC16.r(kdxc16::DT) = 8.0;
  }
  Col col;
};

TEST_F(ManipulatedVariables, NoVariablesTouchNothing) {
  KDXR_RDREIN.i(1) = 2;
  Vary vy;
  manvar(col, vy, true);
  EXPECT_EQ(KDXR_RDREIN.i(1), 2);
}

TEST_F(ManipulatedVariables, StartValuesComeFromTheColumnWithoutAPreviousSolution) {
  Vary vy;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  vy.add(12, 0, 0.0);   // condenser duty
  vy.add(14, 0, 0.0);   // condenser temperature
  vy.add(1, 3, 0.0);    // liquid draw of stage 3
  vy.add(6, 0, 0.0);    // reflux ratio
  vy.add(17, 2, 0.0);   // feed 2
  vy.add(63, 3, 0.0);   // side-draw to feed ratio, liquid
  vy.add(3, 2, 0.0);    // stage-2 duty less its loss
  vy.add(48, 0, 0.0);   // thermosyphon temperature change
  const auto q = col.q;
  manvar(col, vy, true);
  EXPECT_EQ(KDXR_RDREIN.i(1), 1);
  EXPECT_EQ(vy.value, (std::vector<Real>{-5e5 - 10.0, 300.0, 0.6, 2.0, 1.0, 0.3, 1e3, 8.0}));
  for (Int i = 0; i < vy.n(); ++i) EXPECT_EQ(vy.save[static_cast<size_t>(i)], miss);
  EXPECT_EQ(col.q, q);  // reading changes nothing
}

TEST_F(ManipulatedVariables, PreviousValuesAreMatchedOnceAndDroppedOutsideTheBounds) {
  Vary vy;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  vy.add(12, 0, 0.0, -1e7, 0.0);
  vy.add(12, 0, 0.0, -1e7, 0.0);
  vy.add(14, 0, 0.0, 250.0, 350.0);
  // The previous solution, in its own order: its values arrive in VRVALU and VRSAVE.
  vy.pvtype = {12, 14, 12};
  vy.pvindx = {0, 0, 0};
  vy.value = {-4e5, 400.0, -3e5};
  vy.save = {1.0, 2.0, 3.0};
  manvar(col, vy, true);
  // The two duties take the two previous duties in order; the temperature lay outside its bounds.
  EXPECT_EQ(vy.value[0], -4e5);
  EXPECT_EQ(vy.value[1], -3e5);
  EXPECT_EQ(vy.save[0], 1.0);
  EXPECT_EQ(vy.save[1], 3.0);
  EXPECT_EQ(vy.prev[2], -miss);
  EXPECT_EQ(vy.value[2], 300.0);  // the column's value instead
  EXPECT_EQ(vy.save[2], miss);
  EXPECT_EQ(vy.pvtype[0], DMS_GLOBAL.i(dmsw::IMISS));
  EXPECT_EQ(vy.pvtype[2], DMS_GLOBAL.i(dmsw::IMISS));
}

TEST_F(ManipulatedVariables, APreviousListLongerThanTheValuesIsReadOnlyAsFarAsTheyReach) {
  Vary vy;
  vy.add(12, 0, 0.0);
  // Three previous entries, but the values hold one: the match stops at the first.
  vy.pvtype = {14, 14, 12};
  vy.pvindx = {0, 0, 0};
  vy.value = {-4e5};
  vy.save = {1.0};
  manvar(col, vy, true);
  EXPECT_EQ(vy.value[0], -5e5 - 10.0);  // no match within reach: the column's value
  EXPECT_EQ(vy.pvtype[2], 12);          // the entry beyond the values is left unused
}

TEST_F(ManipulatedVariables, DutiesTemperatureAndThermosyphonWordsAreWrittenWithoutReinitialising) {
  Vary vy;
  vy.add(12, 0, -6e5);
  vy.add(13, 0, 7e5);
  vy.add(14, 0, 305.0);
  vy.add(49, 0, 0.3);
  vy.add(13, 0, 9e9);
  vy.actv.back() = 0;  // not applied
  const auto l = col.l;
  manvar(col, vy, false, true);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::Q1), -6e5);
  EXPECT_EQ(col.q[0], -6e5 + 10.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::QN), 7e5);
  EXPECT_EQ(col.q[2], 7e5 + 20.0);
  EXPECT_EQ(col.t[0], 305.0);
  EXPECT_EQ(KDXR_KDXRC4.r(10), 305.0);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::VF), 0.3);
  EXPECT_EQ(col.l, l);
  EXPECT_EQ(col.split, (std::vector<Int>{0, 0}));  // no flow changed: no component-split refresh
}

TEST_F(ManipulatedVariables, HeatStreamOnTheTopStageMovesTheCondenserDuty) {
  Vary vy;
  vy.add(4, 1, 9e3);
  vy.hpos[0] = NF + 1;
  manvar(col, vy, false);
  EXPECT_EQ(col.q[0], -5e5 + 2e3);
  EXPECT_EQ(col.qhstr[0], 9e3);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::Q1), col.q[0]);
}

TEST_F(ManipulatedVariables, ReadAndApplyLeaveTheColumnAsItWas) {
  Vary vy;
  for (Int t : {12, 13, 14, 47, 48, 49, 50}) vy.add(t, 0, 0.0);
  KDXR_KDXRC4.r(kdxrc4::QN) = 6e5 - 20.0;
  UU_KDXC16.r(kdxc16::TOUT) = 380.0;
  UU_KDXC16.r(kdxc16::VF) = 0.4;
  UU_KDXC16.r(kdxc16::FLOWSPEC) = 0.02;
  const auto q = col.q, t = col.t;
  const auto c4 = KDXR_KDXRC4;
  const auto c16 = UU_KDXC16;
  manvar(col, vy, true);
  manvar(col, vy, false);
  EXPECT_EQ(col.q, q);
  EXPECT_EQ(col.t, t);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(KDXR_KDXRC4.r(k), c4.r(k)) << k;
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(UU_KDXC16.r(k), c16.r(k)) << k;
}

// ---- feed flows -------------------------------------------------------------------------------------

struct FeedChange {
  Col c;
  Real ftot = 3.0, fbasis = 4.0, dmole = 0.0, dmass = 0.0, dvol = 0.0, bmole = 0.0, bmass = 0.0, bvol = 0.0;
  Real dfr = 0.4, bfr = DMS_RGLOB.r(dmsw::RMISS);
  Int basis = 0;
  void run(Int k, Real fnew, Int mode = 1, bool noratio = false) {
    Int nc = ManvarNCP, ns = ManvarNS;
    Word nr{};
    set_flag(nr, noratio);
    SPCUPD(nc, ns, c.nofeed.data(), k, fnew, ftot, c.fstg.data(), c.hfstg.data(), c.fctot.data(), c.fcstg.data(),
           c.lstage.data(), c.vstage.data(), c.vfrac.data(), c.fweight.data(), c.hl.data(), c.hv.data(),
           c.xf.data(), c.yf.data(), c.feedf.data(), dfr, bfr, basis, fbasis, nr, dmole, dmass, dvol, bmole, bmass,
           bvol, mode, c.feedg.data());
  }
};

TEST(FeedFlowChange, EveryTotalBuiltFromTheFeedFollowsIt) {
  dms::reset(Int(1) << 12);
  FeedChange fc;
  fc.run(1, 3.0);
  EXPECT_EQ(fc.c.feedf[0], 3.0);
  EXPECT_EQ(fc.c.feedg[0], 3.0);
  EXPECT_DOUBLE_EQ(fc.ftot, 4.0);
  // Ratio basis and the distillate D = D:F x basis total.
  EXPECT_DOUBLE_EQ(fc.fbasis, 5.5);
  EXPECT_DOUBLE_EQ(fc.dmole, 0.4 * 5.5);
  EXPECT_EQ(fc.bmole, 0.0);
  // Liquid and vapour parts both enter stage 2 (no vapour stage of its own).
  EXPECT_DOUBLE_EQ(fc.c.fstg[1], 3.0);
  EXPECT_DOUBLE_EQ(fc.c.hfstg[1], 200.0 + 0.75 * 100.0 + 0.25 * 300.0);
  EXPECT_DOUBLE_EQ(fc.c.fctot[0], 1.5 + 0.25 * 0.6 + 0.75 * 0.3);
  EXPECT_DOUBLE_EQ(fc.c.fctot[1], 1.5 + 0.25 * 0.4 + 0.75 * 0.7);
  // The first feed-stage column (stage 2) gains the same component flows; stage 3 is unchanged.
  EXPECT_DOUBLE_EQ(fc.c.fcstg[0], 0.75 + 0.375);
  EXPECT_DOUBLE_EQ(fc.c.fcstg[1], 1.25 + 0.625);
  EXPECT_EQ(fc.c.fcstg[2], 0.5);
  // The component feeds still add up to the stage feeds.
  EXPECT_NEAR(fc.c.fctot[0] + fc.c.fctot[1], fc.c.fstg[1] + fc.c.fstg[2], 1e-14);
}

TEST(FeedFlowChange, PartOfAFeedEntersTheStageTotalsAtItsOwnShare) {
  dms::reset(Int(1) << 12);
  FeedChange fc;
  fc.c.feedg[1] = 0.5;  // half of feed 2 enters the stage totals
  fc.run(2, 3.0, 3, true);
  EXPECT_DOUBLE_EQ(fc.c.feedg[1], 1.5);
  EXPECT_DOUBLE_EQ(fc.c.fstg[2], 1.0 + 0.5 * 2.0);
  EXPECT_EQ(fc.c.fctot, (std::vector<Real>{1.5, 1.5}));  // mode 3 keeps the component totals
  EXPECT_EQ(fc.fbasis, 4.0);                              // the ratio update is switched off
  EXPECT_EQ(fc.dmole, 0.0);
}

TEST(FeedFlowChange, AFeedThatHadNoFlowEntersWhole) {
  dms::reset(Int(1) << 12);
  FeedChange fc;
  fc.c.feedf[1] = fc.c.feedg[1] = 0.0;
  fc.run(2, 2.0);
  EXPECT_EQ(fc.c.feedg[1], 2.0);
  EXPECT_DOUBLE_EQ(fc.c.fstg[2], 3.0);
}

}  // namespace
}  // namespace kdx
