// The liquid-liquid phase test of the three-phase Newton system on water / 1-butanol / methanol
// (NRTL): two liquids where the engine's three-phase flash finds two, with the flash's liquid
// compositions and a closed liquid balance; one liquid where the flash finds one; the pattern
// status, the settled-split flag, the pair switches, the decanter hand-over, the untested
// stages, free water, the open form's phase-test request and the once-only failure message.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/props/thermo.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/phase.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/unit/newton3p/flash_state.h"
#include "tests/support/props_reset.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

using Reals = std::vector<Real>;
constexpr Int kPhaNc = 3, kPhaStages = 3, kPhaItems = 4;  // three stages and a decanter on stage 3
constexpr Real kPhaP = 101325.0;

class Rd3pha : public WaterButanolState {
 protected:
  void SetUp() override {
    WaterButanolState::SetUp();
    if (HasFatalFailure()) return;
    // A methanol-rich liquid at its bubble point: one liquid.
    flash::Spec sp;
    sp.kind = flash::Kind::VfP, sp.vf = 0.0, sp.P = kPhaP, sp.phases = 3;
    one_ = flash::flash(*th_, kPhaOne, sp);
    ASSERT_TRUE(one_.converged()) << one_.message;
    ASSERT_TRUE(one_.beta1 < 1e-12 || one_.beta2 < 1e-12);

    TPSR_RD3X1.i(rd3x1::NC) = kPhaNc, TPSR_RD3X1.i(rd3x1::NSTG) = kPhaStages;
    TPSR_RD3X1.i(rd3x1::NSTGD) = kPhaItems, TPSR_RD3X1.i(rd3x1::NENTRY) = kPhaItems;
    PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = -1, PXDN_RDR3X4.i(3) = -1;
    KDXR_RDREA6.i(rdrea6::NCVAP) = kPhaNc;
    UU_KDXC13.i(uufw::WATER) = 1;
    UU_KDXRC1.i(uurc1::LEVEL) = 4;
    const size_t m = size_t(kPhaNc * kPhaItems), n = size_t(kPhaItems);
    for (Reals* v : {&x1_, &x2_, &x_, &y_}) v->assign(m, 0.0);
    for (Reals* v : {&L_, &V_, &b1_, &b2_}) v->assign(n, 0.0);
    T_.assign(n, two_.T), P_.assign(n, kPhaP);
    for (std::vector<Int>* v : {&pl1_, &pl2_, &pv_, &ps_, &ps2_, &k1_, &k2_, &sw1_, &sw2_, &swl_, &nofeed_, &kset_})
      v->assign(n, 0);
    l2stg_.assign(n, -1), l2comp_ = {-1, 0, 0}, idx_ = {1, 2, 3}, nodec_ = {-1, -1, 0};
    liquid(1, two_.x), liquid(2, kPhaOne), liquid(3, two_.x), liquid(4, kPhaOne);
    T_[1] = one_.T;
    L_.assign(n, 10.0), V_.assign(n, 5.0);
  }
  void liquid(Int i, const Reals& x) {
    for (Int k = 0; k < kPhaNc; ++k) x_[size_t((i - 1) * kPhaNc + k)] = x[size_t(k)];
  }
  static RMat mat(Reals& v) { return RMat(v.data(), kPhaNc, kPhaItems); }
  static RVec vec(Reals& v) { return RVec(v.data(), Int(v.size())); }
  static IVec ivec(std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); }
  rd3::Pha args() {
    rd3::Pha a;
    a.x1 = mat(x1_), a.x2 = mat(x2_), a.x = mat(x_), a.y = mat(y_);
    a.L = vec(L_), a.V = vec(V_), a.idx = ivec(idx_), a.P = vec(P_), a.T = vec(T_), a.b1 = vec(b1_), a.b2 = vec(b2_);
    a.l2stg = ivec(l2stg_), a.l2comp = ivec(l2comp_), a.kllset = ivec(kset_);
    a.pl1 = ivec(pl1_), a.pl2 = ivec(pl2_), a.pv = ivec(pv_), a.ps = ivec(ps_), a.ps2 = ivec(ps2_);
    a.keep1 = ivec(k1_), a.keep2 = ivec(k2_), a.sw1 = ivec(sw1_), a.sw2 = ivec(sw2_), a.swl = ivec(swl_);
    a.nofeed = ivec(nofeed_), a.nodec = ivec(nodec_);
    if (!kcof_.empty()) a.kllcof = vec(kcof_);
    if (!panph_.empty()) {
      a.panph = ivec(panph_), a.pasrc = ivec(pasrc_), a.padraw = ivec(padraw_), a.paint = ivec(paint_);
      a.pareal = vec(pareal_), a.kops = ivec(kops_);
    }
    return a;
  }
  Int run() {
    rd3::Pha a = args();
    rd3::RD3PHA(a);
    return a.status;
  }
  Real at(const Reals& v, Int k, Int i) const { return v[size_t((i - 1) * kPhaNc + k - 1)]; }

  static inline const Reals kPhaOne = {0.2, 0.2, 0.6};
  flash::Result one_;
  Reals x1_, x2_, x_, y_, L_, V_, T_, P_, b1_, b2_, kcof_;
  std::vector<Int> pl1_, pl2_, pv_, ps_, ps2_, k1_, k2_, sw1_, sw2_, swl_, nofeed_, kset_, l2stg_, l2comp_, idx_, nodec_;
  std::vector<Int> panph_, pasrc_, padraw_, paint_, kops_;
  Reals pareal_;
};

TEST_F(Rd3pha, TwoLiquidsWhereTheFlashFindsThemOneWhereItFindsOne) {
  EXPECT_EQ(run(), 8);  // every flag was clear on entry
  EXPECT_EQ(PXDN_RDR3X4.i(2), -1);
  // Stage 1: the flash's two liquids, liquid 2 the water-rich one.
  const Reals& wet = two_.x1[0] > two_.x2[0] ? two_.x1 : two_.x2;
  const Reals& dry = two_.x1[0] > two_.x2[0] ? two_.x2 : two_.x1;
  const Real wetshare = (two_.x1[0] > two_.x2[0] ? two_.beta1 : two_.beta2) / (two_.beta1 + two_.beta2);
  EXPECT_EQ(pl1_[0], -1);
  EXPECT_EQ(pl2_[0], -1);
  EXPECT_EQ(pv_[0], -1);
  EXPECT_NEAR(b1_[0] + b2_[0], 1.0, 1e-12);
  EXPECT_NEAR(b2_[0], wetshare, 1e-5);
  for (Int k = 1; k <= kPhaNc; ++k) {
    EXPECT_NEAR(at(x2_, k, 1), wet[size_t(k - 1)], 1e-5) << k;
    EXPECT_NEAR(at(x1_, k, 1), dry[size_t(k - 1)], 1e-5) << k;
    EXPECT_NEAR(b1_[0] * at(x1_, k, 1) + b2_[0] * at(x2_, k, 1), at(x_, k, 1), 1e-9) << k;
  }
  // Vapour and both liquids, every component in the vapour: both vapour-liquid pairs, no
  // liquid-liquid pair.
  EXPECT_EQ(sw1_[0], -1);
  EXPECT_EQ(sw2_[0], -1);
  EXPECT_EQ(swl_[0], 0);
  // Stage 2: one liquid, the first; both liquids carry its composition.
  EXPECT_EQ(pl1_[1], -1);
  EXPECT_EQ(pl2_[1], 0);
  EXPECT_EQ(b1_[1], 1.0);
  for (Int k = 1; k <= kPhaNc; ++k) {
    EXPECT_EQ(at(x1_, k, 2), kPhaOne[size_t(k - 1)]);
    EXPECT_EQ(at(x2_, k, 2), kPhaOne[size_t(k - 1)]);
  }
  EXPECT_EQ(sw2_[1], 0);
  // The decanter has no vapour; its two liquids make the liquid-liquid pair.
  EXPECT_EQ(pv_[3], 0);
  EXPECT_EQ(pl1_[3], -1);  // its methanol-rich liquid is one liquid
  EXPECT_EQ(pl2_[3], 0);
  EXPECT_EQ(swl_[3], 0);
  EXPECT_EQ(sw1_[3], 0);

  // The same state again: nothing changes, the splits have settled.
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(KDXR_RDSPLT.i(2), -1);
  // A liquid-1 fraction 0.02 off its split: the split moves back, which unsettles it.
  b1_[0] += 0.02, b2_[0] -= 0.02;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(KDXR_RDSPLT.i(2), 0);
}

// The same mixture under a model that calls the butanol-rich liquid vapour-like (an equation of
// state can near a light hydrocarbon liquid's critical point). In Newton mode the first liquid
// stands in the rows as a liquid, so stage 1 keeps the water liquid found beside it, with the
// flash's compositions; in a start solve the split is one liquid as the engine's rule has it.
// Either way the split mode the test leaves behind is the engine's default.
class DryVapourLike : public flash::Thermo {
 public:
  explicit DryVapourLike(const flash::Thermo& t) : t_(t) {}
  int nc() const override { return t_.nc(); }
  bool lnphi(flash::Phase ph, double T, double P, const double* x, double* out) const override {
    return t_.lnphi(ph, T, P, x, out);
  }
  bool enthalpy(flash::Phase ph, double T, double P, const double* x, double& h) const override {
    return t_.enthalpy(ph, T, P, x, h);
  }
  double tc(int i) const override { return t_.tc(i); }
  double pc(int i) const override { return t_.pc(i); }
  double omega(int i) const override { return t_.omega(i); }
  double mw(int i) const override { return t_.mw(i); }
  int water_index() const override { return t_.water_index(); }
  bool phase_identity(double, double, const double* x, flash::Phase& id) const override {
    id = x[0] < 0.9 ? flash::Phase::Vapour : flash::Phase::Liquid;
    return true;
  }

 private:
  const flash::Thermo& t_;
};

TEST_F(Rd3pha, InNewtonModeAFirstLiquidTheModelCallsVapourLikeKeepsTheWaterBesideIt) {
  const DryVapourLike model(*th_);
  flash::set_thermo_override(&model);
  const Reals& wet = two_.x1[0] > two_.x2[0] ? two_.x1 : two_.x2;
  for (const bool newton : {false, true}) {
    SCOPED_TRACE(newton ? "Newton mode" : "start");
    std::fill(pl1_.begin(), pl1_.end(), 0), std::fill(pl2_.begin(), pl2_.end(), 0);
    KDXR_RDREA8.i(rdrea8::RIGOROUS) = newton ? -1 : 0;
    run();
    EXPECT_EQ(pl1_[0], -1);
    EXPECT_EQ(pl2_[0], newton ? -1 : 0);
    if (newton) {
      EXPECT_NEAR(at(x2_, 1, 1), wet[0], 1e-5);
      for (Int k = 1; k <= kPhaNc; ++k)
        EXPECT_NEAR(b1_[0] * at(x1_, k, 1) + b2_[0] * at(x2_, k, 1), at(x_, k, 1), 1e-9) << k;
    } else {
      EXPECT_EQ(b1_[0], 1.0);
    }
    Int was = -1;
    FLSH_LLKEEP(nullptr, &was);
    EXPECT_EQ(was, 0);
  }
  flash::set_thermo_override(nullptr);
}

// Item 4 as a pumparound return drawn from stage 2 and flashed to its own state (NPHASE 2), its
// liquid the methanol-rich one of stage 2: 5 K below that liquid's bubble point it has no vapour,
// though the last solve left a vapour share of 1e-15 (its floor); 5 K above it the vapour comes
// back, at K x normalised (richer in methanol than the liquid) and a thousandth of the liquid.
TEST_F(Rd3pha, AFlashedReturnHasAVapourOnlyAboveItsLiquidsBubblePoint) {
  TPSR_RD3X1.i(rd3x1::NSTGD) = kPhaStages;
  TPSR_RDR3X1.i(rdr3x1::PAREAL) = 5, TPSR_RDR3X1.i(rdr3x1::PAWORDS) = 7, TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 1;
  panph_ = {2}, pasrc_ = {2}, padraw_ = {0}, paint_.assign(7, 0), pareal_.assign(5, 0.0);
  kops_.assign(size_t(6 * kPhaItems), 0);
  T_[3] = one_.T - 5.0, V_[3] = 1.0e-14;
  run();
  EXPECT_EQ(pv_[3], 0);
  EXPECT_EQ(V_[3], 1.0e-14);  // the vapour the solve left is not this test's to change
  T_[3] = one_.T + 5.0, V_[3] = 0.0;
  EXPECT_EQ(run(), 8);
  EXPECT_EQ(pv_[3], -1);
  EXPECT_DOUBLE_EQ(V_[3], 1.0e-3 * L_[3]);
  EXPECT_DOUBLE_EQ(pareal_[2], V_[3] / (L_[3] + V_[3]));
  Real sum = 0.0;
  for (Int k = 1; k <= kPhaNc; ++k) sum += at(y_, k, 4);
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_GT(at(y_, 3, 4), at(x_, 3, 4));
}

TEST_F(Rd3pha, ADecanterWithoutFeedTakesItsStagesLiquidBeforeItIsTested) {
  nofeed_[3] = -1;
  EXPECT_EQ(run(), 8);
  // Stage 3 carries two liquids: so does its decanter, without vapour, in a liquid-liquid pair.
  EXPECT_EQ(pl1_[3], -1);
  EXPECT_EQ(pl2_[3], -1);
  EXPECT_EQ(pv_[3], 0);
  EXPECT_EQ(swl_[3], -1);
  EXPECT_EQ(sw1_[3], 0);
  EXPECT_EQ(sw2_[3], 0);
  for (Int k = 1; k <= kPhaNc; ++k) EXPECT_EQ(at(x_, k, 4), at(x_, k, 3)) << k;
  EXPECT_NEAR(b1_[3], b1_[2], 1e-9);
}

TEST_F(Rd3pha, WithTheTestOffNothingChanges) {
  PXDN_RDR3X4.i(3) = 0;
  const Reals x = x_;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(KDXR_RDSPLT.i(2), -1);
  EXPECT_EQ(x_, x);
  EXPECT_EQ(pl1_[0], 0);
  EXPECT_EQ(b1_[0], 0.0);
}

TEST_F(Rd3pha, StagesNotTestedTakeTheLiquidTheirKeyComponentsSay) {
  l2stg_.assign(size_t(kPhaItems), 0);
  liquid(1, {0.5, 0.3, 0.2});  // exactly half water: liquid 2
  EXPECT_EQ(run(), 8);
  EXPECT_EQ(b2_[0], 1.0);
  EXPECT_EQ(pl2_[0], -1);
  EXPECT_EQ(pl1_[0], 0);
  EXPECT_EQ(b1_[1], 1.0);  // 20 % water: liquid 1
  // With free water a single liquid is liquid 1 and the second liquid pure water.
  UU_KDXC12.i(uufw::FWON) = -1;
  run();
  EXPECT_EQ(b1_[0], 1.0);
  for (Int k = 1; k <= kPhaNc; ++k) EXPECT_EQ(at(x2_, k, 1), k == 1 ? 1.0 : 0.0);
}

TEST_F(Rd3pha, KeepFlagsCreateTheMissingLiquidFromTheStagesEstimates) {
  k1_[1] = k2_[1] = -1;  // stage 2 keeps both liquids although it has one
  run();
  EXPECT_EQ(pl1_[1], -1);
  EXPECT_EQ(pl2_[1], -1);
  // Seeded from the split stage 1 found: its fraction and compositions, and the liquid closes.
  EXPECT_NEAR(b1_[1], b1_[0], 1e-12);
  for (Int k = 1; k <= kPhaNc; ++k) {
    EXPECT_NEAR(at(x1_, k, 2), at(x1_, k, 1), 1e-12);
    EXPECT_NEAR(b1_[1] * at(x1_, k, 2) + b2_[1] * at(x2_, k, 2), at(x_, k, 2), 1e-12);
  }
}

// A liquid an item must keep, which the solve took to a share of exactly zero (its floor taken
// back), is the trace of the item's own pair: the test keeps that pair, the liquid closing, and
// the pattern stands. Started afresh at the estimate split (stage 1's), a converged condenser's
// water was turned into half its liquid at a seeded composition, and the next solve began far
// from the column it had solved.
TEST_F(Rd3pha, AKeptLiquidWhoseShareFellToZeroKeepsTheItemsOwnPair) {
  const Reals water = {0.95, 0.04, 0.01};  // a water-rich liquid beside stage 2's one liquid
  struct Case {
    const char* name;
    Real b1;  // the share of the liquid that stays; the other faded to zero
  };
  for (const Case& c : {Case{"second liquid faded", 1.0}, Case{"first liquid faded", 0.0}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    KDXR_RDREA8.i(2) = -1;  // the Newton solve's test
    run();
    ASSERT_NE(b1_[0], 0.0);
    ASSERT_NE(b1_[0], 1.0);  // stage 1's split, which a fresh start would take
    k1_[1] = k2_[1] = -1, pl1_[1] = pl2_[1] = -1;
    b1_[1] = c.b1, b2_[1] = 1.0 - c.b1;
    for (Int k = 1; k <= kPhaNc; ++k) {
      const Real one = kPhaOne[size_t(k - 1)], w = water[size_t(k - 1)];
      x1_[size_t(kPhaNc + k - 1)] = c.b1 == 1.0 ? one : w;
      x2_[size_t(kPhaNc + k - 1)] = c.b1 == 1.0 ? w : one;
    }
    const Reals in1(x1_.begin() + kPhaNc, x1_.begin() + 2 * kPhaNc), in2(x2_.begin() + kPhaNc, x2_.begin() + 2 * kPhaNc);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(pl1_[1], -1);
    EXPECT_EQ(pl2_[1], -1);
    EXPECT_EQ(b1_[1], c.b1);
    EXPECT_EQ(b2_[1], 1.0 - c.b1);
    for (Int k = 1; k <= kPhaNc; ++k) {
      EXPECT_EQ(at(x1_, k, 2), in1[size_t(k - 1)]) << k;
      EXPECT_EQ(at(x2_, k, 2), in2[size_t(k - 1)]) << k;
      EXPECT_NEAR(b1_[1] * at(x1_, k, 2) + b2_[1] * at(x2_, k, 2), kPhaOne[size_t(k - 1)], 1e-15) << k;
    }
  }
}

// Outside Newton mode (an outside loop on local models) the same faded pair is started afresh
// from the stages' split, as a missing liquid: a decanter's pair there is the last outside
// iteration's, and the liquid handed over from its stage stays the decanter's liquid.
TEST_F(Rd3pha, OutsideNewtonModeAFadedPairStartsFromTheStagesSplit) {
  liquid(3, kPhaOne), T_[2] = T_[3] = one_.T;  // stage 3, and so its decanter, one liquid
  run();
  ASSERT_NE(b1_[0], 0.0);
  ASSERT_NE(b1_[0], 1.0);
  nofeed_[3] = -1, k1_[3] = k2_[3] = -1, pl1_[3] = pl2_[3] = -1;
  b1_[3] = 1.0, b2_[3] = 0.0;
  const Reals old = {0.5, 0.3, 0.2}, water = {0.95, 0.04, 0.01};
  liquid(4, old);
  for (Int k = 1; k <= kPhaNc; ++k)
    x1_[size_t(3 * kPhaNc + k - 1)] = old[size_t(k - 1)], x2_[size_t(3 * kPhaNc + k - 1)] = water[size_t(k - 1)];
  run();
  EXPECT_EQ(pl1_[3], -1);
  EXPECT_EQ(pl2_[3], -1);
  EXPECT_NEAR(b1_[3], b1_[0], 1e-12);
  for (Int k = 1; k <= kPhaNc; ++k) {
    EXPECT_NEAR(at(x1_, k, 4), at(x1_, k, 1), 1e-12) << k;
    EXPECT_NEAR(b1_[3] * at(x1_, k, 4) + b2_[3] * at(x2_, k, 4), at(x_, k, 4), 1e-12) << k;
  }
}

// A lone liquid takes the name its item must keep: the split calls stage 2's one liquid the
// first, a second-liquid mark makes it the second (an untested stage's water-rich liquid, the
// second by its keys, the first under a first-liquid mark). The liquid stays one liquid (both
// compositions the item's), its vapour pair follows the name, and a second test that finds the
// same liquid leaves the pattern standing: no solve is restarted over a name.
TEST_F(Rd3pha, OneKeepFlagNamesTheLoneLiquid) {
  run();
  k2_[1] = -1;
  l2stg_[2] = 0, k1_[2] = -1;
  liquid(3, {0.9, 0.05, 0.05});
  EXPECT_EQ(run(), 8);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(pl1_[1], 0);
    EXPECT_EQ(pl2_[1], -1);
    EXPECT_EQ(b1_[1], 0.0);
    EXPECT_EQ(b2_[1], 1.0);
    EXPECT_EQ(sw1_[1], 0);
    EXPECT_EQ(sw2_[1], -1);
    EXPECT_EQ(pl1_[2], -1);
    EXPECT_EQ(pl2_[2], 0);
    EXPECT_EQ(b1_[2], 1.0);
    for (Int k = 1; k <= kPhaNc; ++k) {
      EXPECT_EQ(at(x1_, k, 2), kPhaOne[size_t(k - 1)]) << k;
      EXPECT_EQ(at(x2_, k, 2), kPhaOne[size_t(k - 1)]) << k;
      EXPECT_EQ(at(x1_, k, 3), at(x_, k, 3)) << k;
      EXPECT_EQ(at(x2_, k, 3), at(x_, k, 3)) << k;
    }
    if (pass == 0) {
      EXPECT_EQ(run(), 0);
    }
  }
}

TEST_F(Rd3pha, OpenFormCountsOnlyAPhaseThatWouldAppear) {
  UU_STEXTR.i(stextr::EO) = -1, UU_STEXTR.i(10) = -1;
  // Stage 2 enters with two liquids it does not have: a vanishing phase, status 0.
  pl1_.assign(size_t(kPhaItems), -1), pl2_.assign(size_t(kPhaItems), -1), pv_ = {-1, -1, -1, 0};
  pl2_[1] = -1;
  pl1_[3] = pl2_[3] = 0;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(pl2_[1], -1);  // the flags stay as they were
  // Stage 1 enters with one liquid and has two: a new phase, status 8, flags still as they were.
  pl2_[0] = 0;
  EXPECT_EQ(run(), 8);
  EXPECT_EQ(pl2_[0], 0);
}

TEST_F(Rd3pha, AFailedSplitIsReportedOnceWhenThePhasesChange) {
  // No liquid properties below absolute zero: the split of stage 1 fails.
  T_[0] = -5.0;
  EXPECT_EQ(run(), 8);
  const std::string first = message_text();
  EXPECT_NE(first.find("LIQUID-LIQUID SPLIT CALCULATION FAILED.  IF THE COLUMN"), std::string::npos) << first;
  EXPECT_NE(first.find("FAILED TO CONVERGE, TRY DIFFERENT LL-METH."), std::string::npos);
  EXPECT_EQ(KDXR_RDSPLT.i(1), 1);
  pl1_.assign(size_t(kPhaItems), 0);
  EXPECT_EQ(run(), 8);
  EXPECT_EQ(message_text(), first);
}

// A split that fails on a call whose phases stand (status 0) is reported too, once a run: the item
// kept phases the test could not confirm.
TEST_F(Rd3pha, AFailedSplitIsReportedAlsoWhenThePhasesStand) {
  // No liquid properties below absolute zero: the split of stage 1 fails; the first call sets
  // the flags the test ends with.
  T_[0] = -5.0;
  ASSERT_EQ(run(), 8);
  // A new run: its message flag clear, the same state again.
  KDXR_RDSPLT.i(1) = 0;
  dms::clear_messages();
  ASSERT_EQ(run(), 0);
  const std::string first = message_text();
  EXPECT_NE(first.find("LIQUID-LIQUID SPLIT CALCULATION FAILED.  IF THE COLUMN"), std::string::npos) << first;
  EXPECT_EQ(KDXR_RDSPLT.i(1), 1);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(message_text(), first);
}

// A converged Newton solve that left stage 1's butanol-rich liquid at a trace (1e-11 of the liquid,
// its composition anything) beside a water-rich liquid pushed just inside the two-liquid region
// (a thousandth of the way to the butanol-rich binodal liquid, at the flash's T and P). The kept
// liquid is unstable: its tangent-plane distance against the liquid the test splits off is
// negative, the engine's own stability test's minimum to within a few per cent. The stage's rows
// are held whole and the solve starts again, three times; then the stage is given up with that
// distance. The water-rich binodal liquid itself is stable: a trace beside it is no cause to start
// again, nor is a split the test returns with two liquids neither of which the kept one would
// give off.
class Rd3phaTrace : public Rd3pha {
 protected:
  void SetUp() override {
    Rd3pha::SetUp();
    if (HasFatalFailure()) return;
    run();  // every item's phases as the test finds them
    rd3::clear_trace_liquids();
    kops_.assign(size_t(6 * kPhaItems), 0);
    wet_ = two_.x1[0] > two_.x2[0] ? two_.x1 : two_.x2;
    dry_ = two_.x1[0] > two_.x2[0] ? two_.x2 : two_.x1;
  }
  void TearDown() override {
    rd3::clear_trace_liquids();
    Rd3pha::TearDown();
  }
  // Stage 1 as the solve left it: the water-rich liquid x and a trace of liquid 1 of x's own
  // composition; then the phase test and the trace check. Answers the check's status.
  Int converged_on(const Reals& x) {
    liquid(1, x);
    for (Int k = 1; k <= kPhaNc; ++k) x1_[size_t(k - 1)] = x2_[size_t(k - 1)] = x[size_t(k - 1)];
    b1_[0] = 1e-11, b2_[0] = 1.0 - 1e-11, pl1_[0] = pl2_[0] = -1;
    std::vector<Real> before(size_t(kPhaItems), 1.0);
    before[0] = b1_[0];
    const Reals kept = x2_;  // every item's liquid 2
    rd3::Pha a = args();
    a.kops = ivec(kops_);
    rd3::RD3PHA(a);
    return rd3::trace_liquids(a, before, kept);
  }
  Reals wet_, dry_;
};

TEST_F(Rd3phaTrace, AStageLiquidInsideTheTwoLiquidRegionStartsTheSolveAgainThenIsGivenUp) {
  Reals inside(wet_.size(), 0.0);
  for (size_t k = 0; k < inside.size(); ++k) inside[k] = wet_[k] + 1e-3 * (dry_[k] - wet_[k]);
  std::vector<Real> w;
  const Real engine = flash::liquid_stability(*th_, T_[0], P_[0], inside, w);
  ASSERT_LT(engine, -1e-5);
  for (Int restart = 1; restart <= rd3::kTraceRestarts; ++restart) {
    EXPECT_EQ(converged_on(inside), 8) << restart;
    EXPECT_TRUE(rd3::whole_rows(1));
    EXPECT_FALSE(rd3::whole_rows(2));
    EXPECT_TRUE(rd3::lost_trace_liquids().empty());
  }
  EXPECT_EQ(converged_on(inside), 0);
  ASSERT_EQ(rd3::lost_trace_liquids().size(), 1u);
  EXPECT_EQ(rd3::lost_trace_liquids()[0].item, 1);
  EXPECT_NEAR(rd3::lost_trace_liquids()[0].distance, engine, 0.05 * std::fabs(engine));
  // Given up once: not again.
  EXPECT_EQ(converged_on(inside), 0);
  EXPECT_EQ(rd3::lost_trace_liquids().size(), 1u);
  rd3::clear_trace_liquids();
  EXPECT_FALSE(rd3::whole_rows(1));
  EXPECT_TRUE(rd3::lost_trace_liquids().empty());
}

TEST_F(Rd3phaTrace, AStableLiquidOnTheBinodalKeepsItsTrace) {
  EXPECT_EQ(converged_on(wet_), 0);
  EXPECT_FALSE(rd3::whole_rows(1));
  // A split of it into two liquids the kept one would not give off (here half of it taken for a
  // methanol-rich liquid): the tangent plane, not the split, decides.
  liquid(1, wet_);
  for (Int k = 1; k <= kPhaNc; ++k) x1_[size_t(k - 1)] = x2_[size_t(k - 1)] = wet_[size_t(k - 1)];
  std::vector<Real> before(size_t(kPhaItems), 1.0);
  before[0] = 1e-11;
  const Reals kept = x2_;
  b1_[0] = b2_[0] = 0.5;
  for (Int k = 1; k <= kPhaNc; ++k) x1_[size_t(k - 1)] = kPhaOne[size_t(k - 1)];
  rd3::Pha a = args();
  a.kops = ivec(kops_);
  EXPECT_EQ(rd3::trace_liquids(a, before, kept), 0);
  EXPECT_FALSE(rd3::whole_rows(1));
  EXPECT_TRUE(rd3::lost_trace_liquids().empty());
}

// Free water (n-hexane and water, Peng-Robinson; water the free-water component) on one stage at
// 360 K and 5 bar: the split is the column's free-water model, pure water beside a hexane liquid
// whose water is as fugacious as the free water (the water monitor's coefficients, which the rows
// take), to round-off, and the liquid closes. The liquid-liquid split alone leaves hexane in the
// water and the hexane's water off that saturation, so a column the Newton rows hold was moved by
// its own phase test. The split of the split liquid is the same split; a liquid below saturation
// stays one liquid.
class Rd3phaFreeWater : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    reset_records();
    std::string err;
    ASSERT_EQ(props::load({"n-hexane", "water"}, "PENG-ROB", m_, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m_), props::kOk);
    TPSR_RD3X1.i(rd3x1::NC) = 2, TPSR_RD3X1.i(rd3x1::NSTG) = 1;
    TPSR_RD3X1.i(rd3x1::NSTGD) = 1, TPSR_RD3X1.i(rd3x1::NENTRY) = 1;
    PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = -1, PXDN_RDR3X4.i(3) = -1;
    KDXR_RDREA6.i(rdrea6::NCVAP) = 2;
    UU_KDXC12.i(uufw::FWON) = -1;
    UU_KDXC13.i(uufw::WATER) = 2;
    UU_KDXRC1.i(uurc1::LEVEL) = 4;
  }
  void TearDown() override {
    test::forget_properties();
  }
  // The phase test of the stage's liquid x.
  void split(const Reals& x) {
    x_ = x, x1_.assign(2, 0.0), x2_.assign(2, 0.0), y_.assign(2, 0.0);
    rd3::Pha a;
    const auto m = [](Reals& v) { return RMat(v.data(), 2, 1); };
    const auto v = [](Reals& r) { return RVec(r.data(), Int(r.size())); };
    const auto iv = [](std::vector<Int>& r) { return IVec(r.data(), Int(r.size())); };
    a.x1 = m(x1_), a.x2 = m(x2_), a.x = m(x_), a.y = m(y_);
    a.L = v(L_), a.V = v(V_), a.idx = iv(idx_), a.kops = iv(kops_), a.P = v(P_), a.T = v(T_), a.b1 = v(b1_),
    a.b2 = v(b2_);
    a.l2stg = iv(l2stg_), a.l2comp = iv(l2comp_), a.kllset = iv(zero_[0]);
    a.pl1 = iv(zero_[1]), a.pl2 = iv(zero_[2]), a.pv = iv(zero_[3]), a.ps = iv(zero_[4]), a.ps2 = iv(zero_[5]);
    a.keep1 = iv(zero_[6]), a.keep2 = iv(zero_[7]), a.sw1 = iv(zero_[8]), a.sw2 = iv(zero_[9]);
    a.swl = iv(zero_[10]), a.nofeed = iv(zero_[11]), a.nodec = iv(zero_[12]);
    rd3::RD3PHA(a);
  }
  // ln(x1w phiL1w / phiW) of the first liquid.
  Real saturation() {
    Int n = 2, lvl = 0, one = 1, zero = 0, st = 0;
    Real phiw = 0, philw = 0, s[8] = {}, vw = 1.0, dvw = 0.0;
    PPMON_WATMON(&T_[0], &P_[0], x1_.data(), &n, idx_.data(), kops_.data(), &lvl, &one, &one, &zero, &zero, &zero,
                 &phiw, &philw, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &vw, &dvw, &st);
    EXPECT_EQ(st, 0);
    return std::log(x1_[1] * philw / phiw);
  }
  props::Mixture m_;
  Reals x_, x1_, x2_, y_, L_{10.0}, V_{5.0}, T_{360.0}, P_{5.0e5}, b1_{0.0}, b2_{0.0};
  std::vector<Int> idx_{1, 2}, kops_ = std::vector<Int>(6, 0), l2stg_{-1}, l2comp_{0, -1};
  std::vector<Int> zero_[13] = {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}};
};

TEST_F(Rd3phaFreeWater, SplitsOffPureWaterAndLeavesTheLiquidSaturatedAsTheRowsSaturateIt) {
  // The liquid-liquid split alone: a trace of hexane in the water.
  {
    Int nc = 2, water = 2, maxit = 30, st = 0;
    Real tol = 1e-7, b1 = 0, b2 = 0;
    Reals x{0.7, 0.3}, x1(2), x2(2);
    DU_WSPLIT(&nc, idx_.data(), &T_[0], &P_[0], x.data(), &water, &tol, &maxit, x1.data(), x2.data(), &b1, &b2, &st);
    ASSERT_EQ(st, 0);
    ASSERT_GT(b2, 0.0);
    EXPECT_GT(x2[0], 1e-9);
  }
  split({0.7, 0.3});
  EXPECT_EQ(zero_[1][0], -1);
  EXPECT_EQ(zero_[2][0], -1);
  ASSERT_GT(b2_[0], 0.1);
  EXPECT_EQ(x2_[0], 0.0);
  EXPECT_EQ(x2_[1], 1.0);
  EXPECT_NEAR(b1_[0] + b2_[0], 1.0, 1e-15);
  for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(b1_[0] * x1_[k] + b2_[0] * x2_[k], x_[k], 1e-15) << k;
  EXPECT_NEAR(saturation(), 0.0, 1e-12);
  // The split liquid again: the same split.
  const Real b2 = b2_[0];
  const Reals x1 = x1_;
  split({0.7, 0.3});
  EXPECT_NEAR(b2_[0], b2, 1e-15);
  EXPECT_NEAR(x1_[1], x1[1], 1e-15);
  // Below saturation (a tenth of the water the hexane holds): one liquid, the free water pure.
  split({1.0 - 0.1 * x1[1], 0.1 * x1[1]});
  EXPECT_EQ(b1_[0], 1.0);
  EXPECT_EQ(b2_[0], 0.0);
  EXPECT_EQ(zero_[2][0], 0);
  EXPECT_EQ(x2_[1], 1.0);
  // The same liquid on an item that must keep both liquids (the stage of a decanter): the free
  // water comes at a trace share beside the item's own liquid, where the local models are fitted.
  zero_[6][0] = zero_[7][0] = -1;
  const Reals under = x_;
  split(under);
  EXPECT_EQ(zero_[1][0], -1);
  EXPECT_EQ(zero_[2][0], -1);
  EXPECT_GT(b2_[0], 0.0);
  EXPECT_LT(b2_[0], 1e-9);
  EXPECT_EQ(x2_[1], 1.0);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(x1_[k], under[k]) << k;
    EXPECT_NEAR(x_[k], under[k], 1e-9) << k;
  }
}

}  // namespace
}  // namespace kdx::test
