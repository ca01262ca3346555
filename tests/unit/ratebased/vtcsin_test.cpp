// The look-ups of one position (section data, mixing points, reaction counts) and the
// classification of the positions of a rate-based column: film codes and points, phase flags,
// the counters that size the optional blocks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

constexpr Real kCiMiss = 1.0e35;

class RateBasedLookups : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    reset_records();
  }
  void TearDown() override {
    VTCSF2();
    reset_records();
  }
  // A section table of n records and one group, every array laid out and zero.
  void table(Int n) {
    Int len = 60 * n + 60, h = 0, off = 0;
    DMS_ALLOCM(&len, &h, &off);
    for (Int k = 0; k < len; ++k) plex(off + k).i = 0;
    VT_COLSEC.i(colsec::HANDLE) = h;
    for (int w = 4; w <= 51; ++w) VT_COLSEC.i(w) = off + (w - 4) * n;
    VT_COLSEC.i(colsec::NSEC) = n, VT_COLSEC.i(colsec::NGRP) = 1;
  }
  static Int& ci(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).i; }
  static Real& cr(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).r; }
};

// A section over stages 3 to 7 with area factors 1 at the top and 2 at the bottom: the factor at a
// stage runs linearly with the fraction of the section passed.
TEST_F(RateBasedLookups, AreaFactorRunsOverTheSection) {
  table(1);
  ci(colsec::GROUP, 1) = 1, ci(colsec::TYPE, 1) = colsec::PACKED, ci(colsec::KNUM, 1) = 1;
  ci(colsec::FIRST, 1) = 3, ci(colsec::LAST, 1) = 7, ci(colsec::FLOW, 1) = 3;
  cr(colsec::AREAF, 1) = 1.0, cr(colsec::AREAF2, 1) = 2.0, ci(colsec::AREAF2_POS, 1) = 99;
  cr(colsec::GDIAM, 1) = 1.4, cr(colsec::GBFLOOD, 1) = 0.7;
  for (auto [stage, frac, f] : {std::tuple{3, 0.0, 1.0}, {5, 0.5, 1.5}, {7, 1.0, 2.0}}) {
    const SectionLook s = VTCSLK(0, 1, stage);
    EXPECT_DOUBLE_EQ(s.frac, frac) << stage;
    EXPECT_DOUBLE_EQ(s.areaf, f) << stage;
    EXPECT_EQ(s.flow, 3);
    EXPECT_DOUBLE_EQ(s.gdiam, 1.4);
    EXPECT_DOUBLE_EQ(s.gbflood, 0.7);
  }
  // Without the bottom value the top value holds throughout.
  ci(colsec::AREAF2_POS, 1) = 0;
  EXPECT_DOUBLE_EQ(VTCSLK(0, 1, 5).areaf, 1.0);
  // A position outside every section: fully mixed, every factor 1, no HETP, nothing variable.
  const SectionLook o = VTCSLK(0, 0, 5);
  EXPECT_EQ(o.flow, 1);
  EXPECT_EQ(o.rtype, 0);
  for (Real v : {o.areaf, o.lhldf, o.vhldf, o.htfac, o.klfac, o.kvfac}) EXPECT_EQ(v, 1.0);
  EXPECT_EQ(o.hetp2, kCiMiss);
  EXPECT_EQ(o.gbflood, 0.8);
  EXPECT_EQ(o.areaf_var + o.areaf2_var + o.klfac_var + o.gdiam_var, 0);
}

// Reaction sets in the integer work area: set 1 on stage 2 with type codes 5, 12, 25 and 40 and
// one liquid rate-controlled reaction; stage 1 has none.
struct CiReactions {
  std::vector<Int> iw = std::vector<Int>(200, 0);
  CiReactions() {
    KDXR_RDREAC.i(rdreac::STAGE_SET) = 1;  // per stage: set number
    iw[1] = 1;
    KDXR_RDREAC.i(rdreac::SET_COUNTS) = 20;  // D1..D7
    const Int d[7] = {4, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 7; ++k) iw[size_t(19 + k)] = d[k];
    KDXR_RDREAC.i(rdreac::SET_FIRST) = 40;  // E1..E7
    iw[39] = 1;
    KDXR_RDREAC.i(rdreac::RX_TYPE) = 60;  // type codes
    const Int t[4] = {5, 12, 25, 40};
    for (int k = 0; k < 4; ++k) iw[size_t(59 + k)] = t[k];
    KDXR_RDREAC.i(rdreac::IPTR) = 80;  // no stored data
  }
};

TEST_F(RateBasedLookups, ReactionCountsByPhase) {
  CiReactions r;
  const ReactionLook a = VTLOCB(2, r.iw.data());
  EXPECT_EQ(a.set, 1);
  EXPECT_EQ(a.vap, 1);
  EXPECT_EQ(a.liq, 2);
  EXPECT_EQ(a.neq, 3);
  EXPECT_EQ(a.kl, 1);
  EXPECT_EQ(a.kv, 0);
  EXPECT_EQ(a.nk, 1);
  EXPECT_TRUE(a.same);
  const ReactionLook none = VTLOCB(1, r.iw.data());
  EXPECT_EQ(none.set + none.neq + none.nk, 0);
  EXPECT_TRUE(none.same);
}

// Mixing points: a phase mixes at a position that more than one stream of it enters, or that a
// feed part of it enters unless the position skips feeds; a position outside the film model
// never mixes.
TEST_F(RateBasedLookups, MixingPoints) {
  struct Case {
    Int transfer, skip, lstreams, feedstage;
    bool liq, vap;
  };
  for (const Case& c : {Case{0, 0, 2, 0, false, false}, Case{-1, 0, 1, 0, false, false}, Case{-1, 0, 2, 0, true, false},
                        Case{-1, 0, 1, 1, true, true}, Case{-1, -1, 1, 1, false, false}}) {
    std::vector<Int> skip{c.skip}, tr{c.transfer}, lf{c.feedstage}, vf{c.feedstage}, lp{1, 1 + c.lstreams}, vp{1, 2};
    bool l = true, v = true;
    VTSTFL(1, IVec(skip.data(), 1), IVec(tr.data(), 1), IVec(lf.data(), 1), IVec(vf.data(), 1), IVec(lp.data(), 2),
           IVec(vp.data(), 2), l, v);
    EXPECT_EQ(l, c.liq) << c.transfer << c.skip << c.lstreams << c.feedstage;
    EXPECT_EQ(v, c.vap) << c.transfer << c.skip << c.lstreams << c.feedstage;
  }
}

// Four stages, all in one packed section with a discretised liquid film (code 3, no interior
// points given) and a reaction vapour film (code 2); only stage 2 carries reactions.
class PositionClasses : public RateBasedLookups {
 protected:
  void SetUp() override {
    RateBasedLookups::SetUp();
    rx_ = CiReactions();  // its record words after the fixture's reset
    TPSR_RD3X1.i(rd3x1::NC) = 2, TPSR_RD3X1.i(rd3x1::NSTG) = 4;
    TPSR_RD3X1.i(rd3x1::NSTGD) = 4, TPSR_RD3X1.i(rd3x1::NENTRY) = 4;
    VT_VTMODE.i(words::VTCALC) = 2;
    KDXR_RDREA6.i(rdrea6::KTOP) = 2;
    in_[525 - 1] = 1;
    list(494, {7}), list(495, {1}), list(496, {4}), list(516, {0});
    in_[1745 - 1] = 1;
    list(1684, {7}), list(1685, {1}), list(1686, {3}), list(1687, {2}), list(1705, {0}), list(1707, {0});
    list(1709, {0}), list(1724, {2});
    for (int w : {509, 1484, 1486, 507, 506, 1710, 1694, 1736, 1733, 1734, 1735, 1703, 1704}) rlist(w);
  }
  void list(Int w, std::vector<Int> v) {
    in_[size_t(w - 1)] = next_;
    for (Int x : v) in_[size_t(next_++ - 1)] = x;
  }
  void rlist(Int w) {
    in_[size_t(w - 1)] = Int(re_.size()) + 1;
    re_.push_back(kCiMiss);
  }
  CsinSizes run() {
    CsinArrays a;
    auto v = [](std::vector<Int>& x) { return IVec(x.data(), Int(x.size())); };
    a.hyd = v(hyd_), a.rb = v(rb_), a.lfc = v(lfc_), a.vfc = v(vfc_), a.lpts = v(lpts_), a.vpts = v(vpts_);
    a.f37 = v(f_[0]), a.f38 = v(f_[1]), a.f39 = v(f_[2]), a.f40 = v(f_[3]), a.f41 = v(f_[4]);
    a.intv = v(in_), a.realv = RVec(re_.data(), Int(re_.size()));
    a.htype = v(htype_), a.scratch = v(scratch_), a.skip = v(skip_);
    a.liqfeed = v(feed_), a.vapfeed = v(feed_), a.liqptr = v(ptr_), a.vapptr = v(ptr_);
    a.iwork = rx_.iw.data();
    return VTCSIN(a);
  }
  std::vector<Int> in_ = std::vector<Int>(2000, 0);
  std::vector<Real> re_ = std::vector<Real>(1, 0.0);
  Int next_ = 1900;
  std::vector<Int> hyd_ = std::vector<Int>(4), rb_ = std::vector<Int>(4), lfc_ = std::vector<Int>(4),
                   vfc_ = std::vector<Int>(4), lpts_ = std::vector<Int>(4), vpts_ = std::vector<Int>(4),
                   htype_ = std::vector<Int>(4), scratch_ = std::vector<Int>(4), skip_ = std::vector<Int>(4),
                   feed_{3}, ptr_{1, 2, 3, 4, 5};
  std::vector<Int> f_[5] = {std::vector<Int>(4), std::vector<Int>(4), std::vector<Int>(4), std::vector<Int>(4),
                            std::vector<Int>(4)};
  CiReactions rx_;
};

TEST_F(PositionClasses, FilmCodesFollowTheReactionsOfEachSide) {
  const CsinSizes z = run();
  for (Int q = 1; q <= 4; ++q) {
    SCOPED_TRACE(q);
    EXPECT_EQ(rb_[size_t(q - 1)], 1);
    EXPECT_EQ(f_[0][size_t(q - 1)], -1);  // every stage transfers
    // Where the phases react (stage 2) a discretised film without interior points is one region
    // (code 2, one point); elsewhere both films are plain films without points.
    EXPECT_EQ(lfc_[size_t(q - 1)], q == 2 ? 2 : 1);
    EXPECT_EQ(lpts_[size_t(q - 1)], q == 2 ? 1 : 0);
    EXPECT_EQ(vfc_[size_t(q - 1)], q == 2 ? 2 : 1);
    EXPECT_EQ(vpts_[size_t(q - 1)], q == 2 ? 1 : 0);
    // Ordinary stages: liquid and vapour present.
    EXPECT_EQ(f_[1][size_t(q - 1)], -1);
    EXPECT_EQ(f_[3][size_t(q - 1)], -1);
    EXPECT_EQ(f_[4][size_t(q - 1)], 0);
  }
  // Counterflow (flow model 2) sets all three mixing flags on every transferring stage; stage 3
  // takes the feed, so it is the one stage whose blocks mix.
  EXPECT_EQ(VTF_VTPRNT.i(2), 4);
  EXPECT_EQ(VTF_VTPRNT.i(4), 4);
  EXPECT_EQ(VTF_VTPRNT.i(5), 4);
  EXPECT_EQ(VTF_VTPRNT.i(1), 1);
  EXPECT_EQ(VTF_VTPRNT.i(3), 1);
  EXPECT_EQ(VTF_VTPRNT.i(6), 1);
  EXPECT_EQ(VTF_VTPRNT.i(7), 1);
  // Stage 2: three equilibrium entries (code 40 is none) and one kinetic; the liquid film point
  // carries the two liquid equilibrium entries and the kinetic one, the vapour point the vapour one.
  EXPECT_EQ(z.rx, 4);
  EXPECT_EQ(z.filmrx, 4);
  EXPECT_EQ(z.extra, 0);
  EXPECT_EQ(VTF_VTPRNT.i(9), 4);
  EXPECT_EQ(VTF_VTPRNT.i(10), 4);
  EXPECT_EQ(VTF_VTPRNT.i(11), 3);
  EXPECT_EQ(VTF_VTPRNT.i(12), 1);
}

// A liquid-distillate column: the top stage's vapour is not a film-model phase, so the top stage
// does not transfer; an input that keeps the bottom stage out does the same there.
TEST_F(PositionClasses, TopStageOfALiquidDistillateColumn) {
  KDXR_RDREA6.i(rdrea6::KTOP) = 0;
  in_[1261 - 1] = 1;
  run();
  EXPECT_EQ(f_[3][0], 0);
  EXPECT_EQ(f_[4][0], -1);
  EXPECT_EQ(f_[0][0], 0);
  EXPECT_EQ(f_[0][3], 0);
  EXPECT_EQ(f_[0][1], -1);
  EXPECT_EQ(f_[0][2], -1);
}

}  // namespace
}  // namespace kdx::test
