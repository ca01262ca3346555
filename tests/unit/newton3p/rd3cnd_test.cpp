// The column state around a three-phase Newton solve, and the set-up words of a solve: before it every item's liquid splits into
// its liquids by their shares, fractions sum to one, component flows are totals times fractions
// (so each phase's component flows add up to its total and the liquids to the total liquid), an
// item without liquid or vapour holds none, the top vapour keeps a floor and the flow scale is
// the largest flow; after it the floor is taken back and the flows agree with the totals again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

using Reals = std::vector<Real>;
constexpr Int kCndNc = 2, kCndItems = 3;

class Rd3cnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    reset_records();
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 2.0, KDXR_KDXRC5.r(kdxrc5::LFLOOR) = 1e-8, KDXR_KDXRC5.r(kdxrc5::VFLOOR) = 1e-8;
    KDXR_RDREA6.i(rdrea6::KTOP) = 0;  // total condenser: no vapour leaves item 1
    const size_t m = size_t(kCndNc * kCndItems), n = size_t(kCndItems);
    // Item 1: liquid only; item 2: two liquids and vapour, fractions off their unit sums; item 3:
    // vapour only.
    x1_ = {0.6, 0.4, 0.9, 0.3, 0.7, 0.7}, x2_ = {0.6, 0.4, 0.1, 0.7, 0.7, 0.7};
    y_ = {0.5, 0.5, 0.3, 0.9, 0.2, 0.8}, xt_.assign(m, 0.3);
    for (Reals* v : {&l1_, &l2_, &v_, &lt_}) v->assign(m, 9.0);
    L_ = {1.0, 2.0, 0.5}, V_ = {0.0, 3.0, 1.5}, L1_.assign(n, 0.3), L2_.assign(n, 0.3);
    b1_ = {1.0, 0.25, 0.0}, b2_ = {0.0, 0.75, 0.0};
    pl1_ = {-1, -1, 0}, pl2_ = {0, -1, 0}, pv_ = {0, -1, -1}, cls_ = {0, 0};
    const auto mat = [](Reals& v) { return RMat(v.data(), kCndNc, kCndItems); };
    const auto vec = [](Reals& v) { return RVec(v.data(), Int(v.size())); };
    const auto ivec = [](std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); };
    st_.x1 = mat(x1_), st_.x2 = mat(x2_), st_.y = mat(y_), st_.xt = mat(xt_);
    st_.l1 = mat(l1_), st_.l2 = mat(l2_), st_.v = mat(v_), st_.lt = mat(lt_);
    st_.L = vec(L_), st_.V = vec(V_), st_.L1 = vec(L1_), st_.L2 = vec(L2_), st_.sh1 = vec(b1_), st_.sh2 = vec(b2_);
    ls_.l1 = ivec(pl1_), ls_.l2 = ivec(pl2_), ls_.v = ivec(pv_), ls_.cls = ivec(cls_);
  }
  void TearDown() override { dms::reset(); }
  Real at(const Reals& v, Int i, Int j) const { return v[size_t((j - 1) * kCndNc + i - 1)]; }
  // Each phase's component flows add up to its total; the liquids' to the total liquid.
  void balanced() const {
    for (Int j = 1; j <= kCndItems; ++j) {
      Real s1 = 0, s2 = 0, sv = 0, st = 0;
      for (Int i = 1; i <= kCndNc; ++i) s1 += at(l1_, i, j), s2 += at(l2_, i, j), sv += at(v_, i, j), st += at(lt_, i, j);
      EXPECT_NEAR(s1, L1_[size_t(j - 1)] * (pl1_[size_t(j - 1)] ? 1 : 0), 1e-12) << j;
      EXPECT_NEAR(s2, L2_[size_t(j - 1)] * (pl2_[size_t(j - 1)] ? 1 : 0), 1e-12) << j;
      EXPECT_NEAR(sv, V_[size_t(j - 1)] * (pv_[size_t(j - 1)] ? 1 : 0), 1e-12) << j;
      EXPECT_NEAR(st, s1 + s2, 1e-12) << j;
      EXPECT_NEAR(L1_[size_t(j - 1)] + L2_[size_t(j - 1)], L_[size_t(j - 1)], 1e-12) << j;
    }
  }
  Reals x1_, x2_, y_, xt_, l1_, l2_, v_, lt_, L_, V_, L1_, L2_, b1_, b2_;
  std::vector<Int> pl1_, pl2_, pv_, cls_;
  rd3::State st_;
  rd3::Lists ls_;
};

TEST_F(Rd3cnd, FlowsAndFractionsAgreeWithThePhasesAroundASolve) {
  Reals feed = {0.0, 2.0, 0.0};
  rd3::condition(st_, ls_, kCndItems, kCndItems, RVec(feed.data(), 3));
  // Item 2: unit sums, the liquid split by its shares, the total liquid its liquids' mixture.
  EXPECT_NEAR(at(x1_, 1, 2) + at(x1_, 2, 2), 1.0, 1e-15);
  EXPECT_NEAR(at(y_, 1, 2) + at(y_, 2, 2), 1.0, 1e-15);
  EXPECT_NEAR(L1_[1], 0.5, 1e-15);
  EXPECT_NEAR(L2_[1], 1.5, 1e-15);
  for (Int i = 1; i <= kCndNc; ++i) EXPECT_NEAR(at(xt_, i, 2), 0.25 * at(x1_, i, 2) + 0.75 * at(x2_, i, 2), 1e-15);
  // Item 3 has no liquid: none of its liquid stays.
  EXPECT_EQ(L_[2], 0.0);
  EXPECT_EQ(at(x1_, 1, 3), 0.0);
  EXPECT_EQ(b1_[2], 1.0);
  // The top vapour keeps its floor during the solve; item 1 has no liquid 2.
  EXPECT_NEAR(V_[0], 1e-8, 1e-20);
  EXPECT_EQ(L2_[0], 0.3);  // an absent liquid keeps its flow
  L2_[0] = 0.0;
  EXPECT_EQ(DU_RDREA4.r(rdrea4::FLOW_SCALE), 3.0);
  balanced();
  // The solve moves the totals; afterwards the flows follow them and the floor is gone.
  L_[1] = 4.0, V_[1] = 2.5;
  rd3::post_solve(st_, ls_, kCndItems, kCndItems);
  EXPECT_EQ(V_[0], 0.0);
  EXPECT_NEAR(L1_[1], 1.0, 1e-15);
  EXPECT_NEAR(L2_[1], 3.0, 1e-15);
  balanced();
}

// After a solve each item's product draw and the flow it passes on are its phase flows times
// the fractions of its first and second draw positions: together they are the whole phase when
// its fractions close. Item 1 is the condenser refluxing to item 2; item 3 the bottom stage,
// whose vapour goes up to item 2.
TEST_F(Rd3cnd, ProductDrawsAndPassedOnFlowsShareEachPhase) {
  std::vector<Int> dp1 = {1, 3, 5, 6}, dd1 = {0, 2, 0, 3, 0}, dp2 = {1, 2, 4, 5}, dd2 = {0, 0, 3, 0};
  std::vector<Int> dpv = {1, 2, 4, 6}, ddv = {0, 0, 1, 0, 2};
  Reals f1 = {0.25, 0.75, 0.1, 0.9, 1.0}, f2 = {1.0, 0.2, 0.8, 1.0}, fv = {1.0, 0.0, 1.0, 0.3, 0.7};
  Reals u1(3, -1.0), u2(3, -1.0), u(3, -1.0), w(3, -1.0), n1(3, -1.0), n2(3, -1.0), nl(3, -1.0), nv(3, -1.0);
  const auto ivec = [](std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); };
  const auto vec = [](Reals& v) { return RVec(v.data(), Int(v.size())); };
  ls_.dp1 = ivec(dp1), ls_.dd1 = ivec(dd1), ls_.dp2 = ivec(dp2), ls_.dd2 = ivec(dd2);
  ls_.dpv = ivec(dpv), ls_.ddv = ivec(ddv);
  st_.f1 = vec(f1), st_.f2 = vec(f2), st_.fv = vec(fv);
  st_.u1 = vec(u1), st_.u2 = vec(u2), st_.u = vec(u), st_.w = vec(w);
  st_.n1 = vec(n1), st_.n2 = vec(n2), st_.nl = vec(nl), st_.nv = vec(nv);
  KDXR_RDR3X6.i(rdr3x6::TOP) = 1, KDXR_RDR3X6.i(rdr3x6::REFLUX_TO) = 2, KDXR_RDR3X6.i(rdr3x6::BOTTOM) = 3, KDXR_RDR3X6.i(rdr3x6::BOTTOM_VAP_TO) = 2;
  UU_KDXC17.i(kdxc17::BOTTOM) = 0;
  L_[1] = 4.0, V_[1] = 2.5;
  rd3::post_solve(st_, ls_, kCndItems, kCndItems);
  // Item 1: liquid 1 only (L1 = 1); item 2: L1 = 1, L2 = 3, V = 2.5; item 3: vapour 1.5 only.
  const Reals want_u1 = {0.25, 0.1, 0.0}, want_u2 = {0.0, 0.6, 0.0}, want_w = {0.0, 0.0, 0.45};
  const Reals want_n1 = {0.75, 0.9, 0.0}, want_n2 = {0.0, 2.4, 0.0}, want_nv = {0.0, 2.5, 1.05};
  for (size_t j = 0; j < 3; ++j) {
    EXPECT_NEAR(u1[j], want_u1[j], 1e-15) << j;
    EXPECT_NEAR(u2[j], want_u2[j], 1e-15) << j;
    EXPECT_NEAR(u[j], u1[j] + u2[j], 1e-15) << j;
    EXPECT_NEAR(w[j], want_w[j], 1e-15) << j;
    EXPECT_NEAR(n1[j], want_n1[j], 1e-15) << j;
    EXPECT_NEAR(n2[j], want_n2[j], 1e-15) << j;
    EXPECT_NEAR(nl[j], n1[j] + n2[j], 1e-15) << j;
    EXPECT_NEAR(nv[j], want_nv[j], 1e-15) << j;
  }
  // Items 1 and 2 send every liquid either out or on; items 2 and 3 their vapour.
  for (size_t j = 0; j < 2; ++j) EXPECT_NEAR(u[j] + nl[j], L_[j], 1e-14) << j;
  for (size_t j = 1; j < 3; ++j) EXPECT_NEAR(w[j] + nv[j], V_[j], 1e-14) << j;
}

// Before the solve of a reacting column, each equilibrium reaction whose participant is missing
// from the phase its basis reads (below 1e-10) goes over from the logarithmic form of its row
// (state code 1) to the exponential one (2), which holds at a zero fraction, and the structure is
// rebuilt; coefficients above 5 in magnitude, phases the item does not hold and salts without their
// solid are not tested. The input may fix the form; a salt whose solid is gone is dropped (0) on
// the initial solve of a column that did not start afresh.
TEST_F(Rd3cnd, AReactionWhoseSpeciesIsMissingTakesTheExponentialForm) {
  std::vector<Int> intv(intv::EQ_FORM, 0);
  ls_.intv = IVec(intv.data(), Int(intv.size()));
  // Item 2 (two liquids and vapour): liquid 2 holds a trace of component 1, the vapour of component 1.
  const auto put = [](Reals& v, const Reals& a) { std::copy(a.begin(), a.end(), v.begin()); };
  put(x2_, {0.6, 0.4, 1e-12, 1.0, 0.7, 0.7}), put(y_, {0.5, 0.5, 1e-12, 1.0, 0.2, 0.8});
  // Block 1 on item 2: equilibria on liquid 1, liquid 2, the vapour (component 1 at -7), a salt;
  // block 2 on item 3 (vapour only): an equilibrium on liquid 1.
  std::vector<Int> rxset = {0, 1, 2}, rxa(14, 0), rxb(14, 0), rxtype = {0, 20, 10, 0, 1}, rxsolid(5, 0);
  rxa[0] = 3, rxa[1] = 1, rxb[0] = 1, rxa[7] = 1, rxb[7] = 5;
  Reals stoich = {-1, 1, -1, 1, -7, 1, -1, 1, -1, 1}, solids = {0.0, 0.0, 0.0};
  std::vector<Int> codes = {1, 1, 1, 1, 1}, present = {0, 0, 0}, second = {0, 0, 0};
  const auto ivec = [](std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); };
  ls_.rxset = ivec(rxset), ls_.rxa = ivec(rxa), ls_.rxb = ivec(rxb), ls_.rxtype = ivec(rxtype);
  ls_.rxsolid = ivec(rxsolid), ls_.stoich = RVec(stoich.data(), Int(stoich.size()));
  ls_.s = ivec(present), ls_.sl1 = ivec(second);
  st_.rxform = ivec(codes), st_.s = RMat(solids.data(), 1, kCndItems);
  UU_RDREA2.i(rdrea2::CHEMISTRY) = 5, UU_KDXRC1.i(uurc1::OUTER) = -1, KDXR_KDXRC8.i(kdxrc8::NEWCOL) = -1, KDXR_RDREA3.i(rdrea3::REUSE) = 1;
  Reals feed(3, 0.0);
  rd3::condition(st_, ls_, kCndItems, kCndItems, RVec(feed.data(), 3));
  EXPECT_EQ(codes, (std::vector<Int>{1, 2, 1, 1, 1}));
  EXPECT_EQ(KDXR_RDREA3.i(rdrea3::REUSE), 0);
  // A reacting item's fractions keep a floor; the total liquid of item 3, which has none, too.
  EXPECT_EQ(at(xt_, 1, 3), 1e-33);
  // The input fixes the form of every equilibrium; no rebuild for it.
  intv[intv::EQ_FORM - 1] = 2, KDXR_RDREA3.i(rdrea3::REUSE) = 1;
  rd3::condition(st_, ls_, kCndItems, kCndItems, RVec(feed.data(), 3));
  EXPECT_EQ(codes, (std::vector<Int>{2, 2, 2, 1, 2}));
  EXPECT_EQ(KDXR_RDREA3.i(rdrea3::REUSE), 1);
  // With its solid on the item, the salt is tested against the liquid its solid forms from; on the
  // initial solve of a column that did not start afresh a salt without solid is dropped.
  intv[intv::EQ_FORM - 1] = 0, present[1] = -1, rxsolid[3] = kCndNc + 1;
  codes = {1, 1, 1, 1, 1};
  rd3::condition(st_, ls_, kCndItems, kCndItems, RVec(feed.data(), 3));
  EXPECT_EQ(codes[3], 2) << "liquid 2 holds a trace of the salt's component 1";
  codes[3] = 1, KDXR_KDXRC8.i(kdxrc8::NEWCOL) = 0;
  rd3::condition(st_, ls_, kCndItems, kCndItems, RVec(feed.data(), 3));
  EXPECT_EQ(codes[3], 0);
  // A column without reactions is not screened.
  codes = {1, 1, 1, 1, 1}, UU_RDREA2.i(rdrea2::CHEMISTRY) = 0;
  rd3::condition(st_, ls_, kCndItems, kCndItems, RVec(feed.data(), 3));
  EXPECT_EQ(codes, (std::vector<Int>{1, 1, 1, 1, 1}));
}

// The flow transforms before a solve: the logarithm (2) only for a phase of a reacting column that
// holds a trace between 1e-20 and 1e-8 and nothing purer than 0.9999 (past the tenth outside pass,
// a liquid also no smaller share than 0.05); the flow itself (0) otherwise. A code the input gives
// wins; the solve's own request forces 0; a changed code rebuilds the structure, a phase no item
// holds takes 0 without a rebuild.
TEST_F(Rd3cnd, TheLogarithmOnlyForAReactingPhaseHoldingTraces) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  std::vector<Int> intv(intv::TINY_FLAG, 0);
  intv[intv::TINY_FLAG - 1] = imiss;
  ls_.intv = IVec(intv.data(), Int(intv.size()));
  // Liquid 1 (items 1, 2): a trace of 1e-12 beside at most 0.7; liquid 2 (item 2): 0.99995 water;
  // vapour (items 2, 3): nothing below 0.3.
  // (Written in place: the state's views look at these vectors.)
  const auto put = [](Reals& v, const Reals& a) { std::copy(a.begin(), a.end(), v.begin()); };
  put(x1_, {1e-12, 0.5, 0.3, 0.7, 0.0, 0.0}), put(x2_, {0.0, 0.0, 5e-5, 0.99995, 0.0, 0.0});
  put(y_, {0.0, 0.0, 0.5, 0.5, 0.3, 0.7});
  struct Case {
    const char* label;
    Int r17, ol, given, forced;
    Real share;          // liquid 1's share on item 2
    Int want[4];         // codes of liquid 1, liquid 2, vapour
  };
  const Case cases[] = {
      {"reacting", 1, 0, imiss, 0, 0.25, {0, 2, 0, 0}},
      {"not reacting", 0, 0, imiss, 0, 0.25, {0, 0, 0, 0}},
      {"late pass, share above 0.05", 1, 11, imiss, 0, 0.25, {0, 2, 0, 0}},
      {"late pass, share below 0.05", 1, 11, imiss, 0, 0.01, {0, 0, 0, 0}},
      {"early pass, share below 0.05", 1, 10, imiss, 0, 0.01, {0, 2, 0, 0}},
      {"given by the input", 1, 0, 1, 0, 0.25, {0, 1, 1, 1}},
      {"forced by the solve", 1, 0, 1, -1, 0.25, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UU_RDREA2.i(rdrea2::CHEMISTRY) = c.r17, UU_KDXRC1.i(uurc1::OUTER) = c.ol, UU_KDXRC2.i(uurc2::XFORM) = c.given, KDXR_RDREA6.i(rdrea6::FINAL) = c.forced;
    b1_[1] = c.share;
    KDXR_RDR3X2.i(rdr3x2::XFORM_L1) = 0, KDXR_RDR3X2.i(rdr3x2::XFORM_L2) = 2, KDXR_RDR3X2.i(rdr3x2::XFORM_V) = 0, KDXR_RDREA3.i(rdrea3::REUSE) = 1;
    rd3::choose_transforms(st_, ls_, kCndItems);
    for (int ph = 1; ph <= 3; ++ph) EXPECT_EQ(KDXR_RDR3X2.i(ph), c.want[ph]) << "phase " << ph;
    const bool changed = c.want[1] != 0 || c.want[2] != 2 || c.want[3] != 0;
    EXPECT_EQ(KDXR_RDREA3.i(rdrea3::REUSE), changed ? 0 : 1);
  }
  // No item holds liquid 2: its code 2 goes back to 0 without a rebuild.
  UU_RDREA2.i(rdrea2::CHEMISTRY) = 1, UU_KDXRC1.i(uurc1::OUTER) = 0, UU_KDXRC2.i(uurc2::XFORM) = imiss, KDXR_RDREA6.i(rdrea6::FINAL) = 0;
  b1_[1] = 0.25, pl2_[1] = 0;
  KDXR_RDR3X2.i(rdr3x2::XFORM_L1) = 2, KDXR_RDR3X2.i(rdr3x2::XFORM_L2) = 2, KDXR_RDR3X2.i(rdr3x2::XFORM_V) = 0, KDXR_RDREA3.i(rdrea3::REUSE) = 1;
  rd3::choose_transforms(st_, ls_, kCndItems);
  EXPECT_EQ(KDXR_RDR3X2.i(rdr3x2::XFORM_L2), 0);
  EXPECT_EQ(KDXR_RDREA3.i(rdrea3::REUSE), 1);
  // A fraction below 1e-28 marks the column, and the input's word stands over the mark.
  KDXR_RDREA6.i(rdrea6::TINY) = 0, x1_[0] = 1e-30;
  rd3::choose_transforms(st_, ls_, kCndItems);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::TINY), 1);
  EXPECT_EQ(KDXR_RDR3X2.i(rdr3x2::XFORM_L1), 0) << "a trace below 1e-20 keeps the flow itself";
  intv[intv::TINY_FLAG - 1] = 0;
  rd3::choose_transforms(st_, ls_, kCndItems);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::TINY), 0);
}

}  // namespace
}  // namespace kdx::test

namespace kdx::test {
namespace {

// The set-up words of a solve: a changed phase pattern rebuilds the structure and is cleared; a
// fresh solve counts from 0 and a repeat goes on; the phase test runs unless the solve restores
// its start (inside loop, third outside pass or later, an active manipulated variable).
TEST(Rd3cndEntry, ASolveStartsFromClearFlagsAndTestsThePhasesUnlessItRestores) {
  dms::reset(1 << 12);
  reset_records();
  std::vector<Int> intv(2300, 0);
  // INTV word 2217 locates the manipulated variables' activity flags: the one variable is active.
  intv[2217 - 1] = 2250, intv[2250 - 1] = 1;
  KDXR_KDXC32.i(kdxc32::NVARY) = 1;
  PXDN_RDR3X4.i(rdr3x4::PHASES_CHANGED) = -1, KDXR_RDREA3.i(rdrea3::ANALYSED) = KDXR_RDREA3.i(rdrea3::REUSE) = KDXR_RDREA3.i(rdrea3::KEPT) = 1;
  UU_KDXRC1.i(uurc1::INNER) = 7, KDXR_RDREA6.i(rdrea6::EXIT) = 0;
  rd3::solve_entry(intv.data());
  EXPECT_EQ(PXDN_RDR3X4.i(rdr3x4::PHASES_CHANGED), 0);
  EXPECT_EQ(KDXR_RDREA3.i(rdrea3::ANALYSED) + KDXR_RDREA3.i(rdrea3::REUSE) + KDXR_RDREA3.i(rdrea3::KEPT), 0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::INNER), 0);
  EXPECT_EQ(PXDN_RDR3X4.i(rdr3x4::PHASE_TEST), -1);
  // A repeat keeps its count; the structure stands when the phases did not change.
  KDXR_RDREA3.i(rdrea3::ANALYSED) = 1, UU_KDXRC1.i(uurc1::INNER) = 7, KDXR_RDREA6.i(rdrea6::EXIT) = 2;
  rd3::solve_entry(intv.data());
  EXPECT_EQ(UU_KDXRC1.i(uurc1::INNER), 7);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::EXIT), 0);
  EXPECT_EQ(KDXR_RDREA3.i(rdrea3::ANALYSED), 1);
  // The inside loop of an outside-loop algorithm, third pass, a manipulated variable: restore.
  UU_KDXRC1.i(uurc1::OUTER) = 2, KDXR_RDR3X5.i(rdr3x5::MIDDLE) = 2, UU_KDXRC7.r(uurc7::MIDDLE_START) = 1.0, KDXR_RDREA7.r(rdrea7::OUTER_ERR) = 0.5;
  rd3::solve_entry(intv.data());
  EXPECT_EQ(PXDN_RDR3X4.i(rdr3x4::PHASE_TEST), 0);
  intv[2250 - 1] = 0;
  rd3::solve_entry(intv.data());
  EXPECT_EQ(PXDN_RDR3X4.i(rdr3x4::PHASE_TEST), -1);
  dms::reset();
}

// The solver's controls a call chooses from the algorithm, the outside-loop count and the last
// solve: iteration limit K, bound count A, trial points B, mode M, phase-test interval T and the
// ratio threshold; a fresh solve puts the phase-test mark at T, a repeat keeps it.
struct Rd3cndControlCase {
  const char* label;
  Int alg, maxil, ol;
  bool fresh, newton, failed;
  Int K, A, B, M, T;
};

class Rd3cndControl : public ::testing::TestWithParam<Rd3cndControlCase> {};

TEST_P(Rd3cndControl, TheCallChoosesItsSolverControls) {
  const Rd3cndControlCase& c = GetParam();
  dms::reset(1 << 12);
  reset_records();
  std::vector<Int> intv(2300, 0);
  DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
  intv[intv::NEWTON_MODE - 1] = DMS_GLOBAL.i(dmsw::IMISS);
  UU_KDXRC2.i(uurc2::IALG) = c.alg, UU_KDXRC2.i(uurc2::MAXIL) = c.maxil, UU_KDXRC1.i(uurc1::OUTER) = c.ol;
  KDXR_KDXRC8.i(kdxrc8::NEWCOL) = c.fresh ? -1 : 0;
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = c.newton ? -1 : 0;
  KDXR_KDXAIL.i(kdxail::FAILED) = c.failed ? 1 : 0;
  PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = -1;
  KDXR_RDRINI.i(rdrini::PASS) = 1, KDXR_RDRINI.i(rdrini::PASS_LIMIT) = 2, KDXR_RDREA7.r(rdrea7::OUTER_ERR) = 0.5;
  KDXR_RDREA6.i(rdrea6::EXIT) = 0, KDXR_RDR3X5.i(rdr3x5::PHASE_DUE) = 99;
  const rd3::Control k = rd3::solve_entry(intv.data());
  EXPECT_EQ(k.K, c.K);
  EXPECT_EQ(k.A, c.A);
  EXPECT_EQ(k.B, c.B);
  EXPECT_EQ(k.M, c.M);
  EXPECT_EQ(k.interval, c.T);
  EXPECT_EQ(TPSR_RDR3X1.i(rdr3x1::PHASE_TEST), c.T);
  EXPECT_EQ(KDXR_RDR3X5.i(rdr3x5::PHASE_DUE), c.T) << "a fresh solve's first phase test is due at T";
  EXPECT_DOUBLE_EQ(k.theta, c.newton ? 0.05 : 0.005);
  // A repeat goes on from the mark the last call left.
  KDXR_RDR3X5.i(rdr3x5::PHASE_DUE) = 17, KDXR_RDREA6.i(rdrea6::EXIT) = 1;
  rd3::solve_entry(intv.data());
  EXPECT_EQ(KDXR_RDR3X5.i(rdr3x5::PHASE_DUE), 17);
  // A mode given in the input stands.
  intv[intv::NEWTON_MODE - 1] = 3;
  EXPECT_EQ(rd3::solve_entry(intv.data()).M, 3);
  dms::reset();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rd3cndControl,
    ::testing::Values(
        // A Newton algorithm restarted from an earlier result takes one step before its outside loop.
        Rd3cndControlCase{"NewtonRestartStart", 7, 25, -1, false, true, false, 1, 2, 1, 2, 3},
        // The inside loop of a fresh start: at most ten iterations, the phase test once per solve.
        Rd3cndControlCase{"InsideLoopFreshStart", 5, 25, 0, true, false, false, 10, 3, 10, 5, 10},
        Rd3cndControlCase{"InsideLoopFirstOuter", 5, 25, 1, true, false, false, 25, 3, 25, 2, 5},
        Rd3cndControlCase{"InsideLoopLaterOuter", 5, 25, 3, true, false, false, 25, 3, 25, 0, 5},
        Rd3cndControlCase{"InsideLoopAfterAFailure", 5, 25, 3, true, false, true, 25, 3, 25, 2, 5},
        Rd3cndControlCase{"NewtonOuter", 7, 25, 2, true, true, false, 25, 5, 5, 0, 3}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kdx::test

namespace kdx::test {
namespace {

// The initial solve of a fresh start on the local models: item 2's liquid (x1 = 0.75, 0.25 after
// its unit sum) against its vapour on an ideal local model, K = alpha exp(A + B (1/T - 1/Tref)).
// The temperature goes half-way (in ln K) to the local bubble point: the logarithm of the bubble
// sum sum K x halves; the vapour is K x over its sum. Later solves (outside-loop count 0 or more)
// start where the last one ended; a specified top temperature is where the condenser starts.
struct Rd3cndRefreshCase {
  const char* label;
  Real t0;         // the item's temperature before the solve
  Int outer;       // UU_KDXRC1 word 14
  bool moves;      // the temperature is refreshed
  Real top = 0.0;  // a specified top temperature (item 1 then carries a vapour-liquid pair)
  Real slope = -4000.0;  // B of the local model; 0 gives no bubble point
};

class Rd3cndRefresh : public Rd3cnd, public ::testing::WithParamInterface<Rd3cndRefreshCase> {};

TEST_P(Rd3cndRefresh, TheTemperatureGoesHalfWayToTheLocalBubblePoint) {
  const Rd3cndRefreshCase& c = GetParam();
  KDXR_KDXRC8.i(kdxrc8::NEWCOL) = -1, UU_KDXRC1.i(uurc1::OUTER) = c.outer, KDXR_RDREA5.i(rdrea5::MODEL_L1) = 1;
  KDXR_RDRMOL.r(rdrmol::T1) = c.top > 0.0 ? c.top : DMS_RGLOB.r(dmsw::RMISS);
  std::vector<Int> eq1 = {c.top > 0.0 ? -1 : 0, -1, 0}, zeros = {0, 0, 0};
  ls_.eq1 = IVec(eq1.data(), 3), ls_.eq2 = IVec(zeros.data(), 3), ls_.eqll = IVec(zeros.data(), 3);
  const Real tref = 350.0, a = 0.2, b = c.slope;
  Reals T = {340.0, c.t0, 360.0}, tr(3, tref), ak(3, a), bk(3, b), sk(3, 0.0);
  sk[1] = std::exp(a + b * (1.0 / c.t0 - 1.0 / tref));
  Reals alfa = {2.0, 0.4, 2.0, 0.4, 2.0, 0.4}, g(6, 0.0), kv(6, 0.0);
  st_.T = RVec(T.data(), 3);
  rd3::Thermo& th = st_.th;
  th.tref = RVec(tr.data(), 3), th.akb1 = RVec(ak.data(), 3), th.bkb1 = RVec(bk.data(), 3), th.skb1 = RVec(sk.data(), 3);
  th.alfa1 = RMat(alfa.data(), kCndNc, 3), th.kvl1 = RMat(kv.data(), kCndNc, 3);
  th.gle1 = th.glc1 = th.gld1 = RMat(g.data(), kCndNc, 3);
  Reals feed = {0.0, 2.0, 0.0};
  rd3::condition(st_, ls_, kCndItems, kCndItems, RVec(feed.data(), 3));
  const Real s1 = 0.75 * 2.0 + 0.25 * 0.4;  // sum alpha x
  const auto ln_bubble = [&](Real t) { return a + b * (1.0 / t - 1.0 / tref) + std::log(s1); };
  if (!c.moves) {
    EXPECT_EQ(T[1], c.t0);
    return;
  }
  if (c.top > 0.0) {
    EXPECT_EQ(T[0], c.top);
    return;
  }
  EXPECT_NEAR(ln_bubble(T[1]), 0.5 * ln_bubble(c.t0), 1e-12);
  EXPECT_EQ(T[0], 340.0);  // item 1 has no vapour-liquid pair: not refreshed
  const Real k1 = 2.0 * std::exp(ln_bubble(T[1]) - std::log(s1)), k2 = 0.4 * k1 / 2.0;
  EXPECT_NEAR(at(y_, 1, 2), k1 * 0.75 / (k1 * 0.75 + k2 * 0.25), 1e-14);
  EXPECT_NEAR(at(y_, 1, 2) + at(y_, 2, 2), 1.0, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Starts, Rd3cndRefresh,
                         ::testing::Values(Rd3cndRefreshCase{"BelowTheBubblePoint", 330.0, -1, true},
                                           Rd3cndRefreshCase{"AboveIt", 380.0, -1, true},
                                           Rd3cndRefreshCase{"LaterSolve", 330.0, 0, false},
                                           Rd3cndRefreshCase{"SpecifiedTopTemperature", 330.0, -1, true, 321.5},
                                           Rd3cndRefreshCase{"ModelWithoutSlope", 330.0, -1, false, 0.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kdx::test

namespace kdx::test {
namespace {

// After a solve: a column seen as one stage (item 1), its decanter (item 2) and a pumparound
// return drawn from it (item 3), on a start pass of a fresh column on the local models whose
// solve failed (its error above its tolerance).
class Rd3cndAfter : public Rd3cnd {
 protected:
  static constexpr Real kT0 = 330.0;
  void SetUp() override {
    Rd3cnd::SetUp();
    TPSR_RD3X1.i(rd3x1::NSTGD) = 2, TPSR_RDR3X1.i(rdr3x1::NPA) = 1, TPSR_RDR3X1.i(rdr3x1::PAREAL) = 5;
    KDXR_RDRMOL.r(rdrmol::T1) = DMS_RGLOB.r(dmsw::RMISS);
    KDXR_KDXRC8.i(kdxrc8::NEWCOL) = -1, UU_KDXRC1.i(uurc1::OUTER) = 0;
    KDXR_RDREA7.r(rdrea7::SOLVE_TOL) = 1e-6, KDXR_RDREA7.r(rdrea7::SOLVE_ERR) = 1e-2;
    // Pumparound 1: source stage 1, one phase, no return temperature, change or vapour fraction given.
    intv_ = {1, 1}, realv_ = {miss(), miss(), miss()};
    // Its input lists (words of KDXR_RDINDX): source stages 35, phase counts 37, vapour fractions
    // 38, return temperatures 39 and temperature changes 40.
    KDXR_RDINDX.i(35) = 1, KDXR_RDINDX.i(37) = 2, KDXR_RDINDX.i(38) = 1, KDXR_RDINDX.i(39) = 2, KDXR_RDINDX.i(40) = 3;
    st_.intv = IVec(intv_.data(), 2), st_.realv = RVec(realv_.data(), 3);
    T_ = {kT0, kT0 - 5.0, 360.0}, pa_.assign(5, -1.0);
    st_.T = RVec(T_.data(), 3), st_.pareal = RVec(pa_.data(), 5);
  }
  static Real miss() { return DMS_RGLOB.r(dmsw::RMISS); }
  void run() { rd3::post_solve(st_, ls_, kCndItems, 1); }
  std::vector<Int> intv_;
  Reals realv_, T_, pa_;
};

// An outside iteration that failed on a top-temperature specification sends the distillate's
// vapour fraction (KDXR_RDRMOL word 1) to the specification's side: at least 0.99 above the top
// stage, at most 0.01 below it; a converged one or a start pass leaves it.
TEST_F(Rd3cndAfter, AFailedOutsideIterationPutsTheTopOnItsSpecificationsSide) {
  struct Case {
    Real top, rdv;
    Int outer;
    bool converged;
    Real want;
  };
  for (const Case c :
       {Case{350.0, 0.5, 3, false, 0.99}, Case{350.0, 0.995, 3, false, 0.995}, Case{320.0, 0.5, 3, false, 0.01},
        Case{350.0, 0.5, 3, true, 0.5}, Case{350.0, 0.5, 0, false, 0.5}}) {
    T_[0] = 340.0, KDXR_RDRMOL.r(rdrmol::T1) = c.top, KDXR_RDRMOL.r(rdrmol::RDV) = c.rdv, UU_KDXRC1.i(uurc1::OUTER) = c.outer;
    KDXR_RDREA7.r(rdrea7::SOLVE_ERR) = c.converged ? 1e-7 : 1e-2;
    run();
    EXPECT_EQ(KDXR_RDRMOL.r(rdrmol::RDV), c.want) << c.top << " " << c.rdv << " " << c.outer << " " << c.converged;
  }
}

// A start pass on the local models sets the pumparound returns whose temperature or change the
// input gives, converged or not; a two-phase return whose vapour fraction the input leaves open
// reports the solve's, V / (L + V), and an even split when it carries nothing.
TEST_F(Rd3cndAfter, PumparoundReturnsTakeWhatTheInputGivesAndReportTheirVapourFraction) {
  KDXR_RDREA7.r(rdrea7::SOLVE_ERR) = 1e-7;
  realv_[1] = 318.0;
  run();
  EXPECT_EQ(T_[2], 318.0);
  realv_[1] = miss(), realv_[2] = 7.5;
  run();
  EXPECT_EQ(T_[2], kT0 + 7.5);
  UU_KDXRC1.i(uurc1::OUTER) = 1, realv_[2] = 2.0;
  run();
  EXPECT_EQ(T_[2], kT0 + 7.5);
  EXPECT_EQ(pa_[2], -1.0);  // one phase: not reported
  intv_[1] = 2, pl1_[2] = -1, b1_[2] = 1.0, b2_[2] = 0.0, L_[2] = 0.5;
  run();  // V = 1.5
  EXPECT_NEAR(pa_[2], 0.75, 1e-15);
  pl1_[2] = pv_[2] = 0, V_[2] = 0.0;
  run();
  EXPECT_EQ(pa_[2], 0.5);
  pa_[2] = -1.0, realv_[0] = 0.3;
  run();
  EXPECT_EQ(pa_[2], -1.0);  // given
}

// A bottom reboiler carried as its own item gives the bottom stage its vapour, and an item whose
// solids have all but vanished (total 1e-30 or less) holds none; one with solids keeps them.
TEST_F(Rd3cndAfter, TheReboilersVapourReachesTheBottomAndVanishingSolidsGo) {
  KDXR_RDREA8.set(rdrea8::RIGOROUS, true);
  KDXR_RDLTRB.i(rdltrb::BOTTOM_ITEM) = -1, TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 0;  // the reboiler is item 3
  KDXR_RDNSLD.i(words::NGROUPD) = 2;
  Reals s = {1e-31, 0.0, 0.0, 0.0, 2e-3, 1e-3}, prof = {1e-31, 1e-31, 0.0, 0.0, 3e-3, 3e-3}, frac(6, 0.5);
  st_.s = RMat(s.data(), 2, 3), st_.sprof = prof.data(), st_.sfrac = frac.data();
  rd3::post_solve(st_, ls_, kCndItems, 2);
  EXPECT_EQ(at(y_, 1, 2), at(y_, 1, 3));
  EXPECT_EQ(at(y_, 2, 2), at(y_, 2, 3));
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(s[k] + prof[k] + frac[k], 0.0) << k;
  EXPECT_EQ(s[4], 2e-3);
  EXPECT_EQ(prof[5], 3e-3);
  EXPECT_EQ(frac[5], 0.5);
}

}  // namespace
}  // namespace kdx::test
