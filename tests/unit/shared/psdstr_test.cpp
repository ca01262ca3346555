#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/records.h"
#include "engine/props/thermo.h"
#include "engine/streams/pseudo.h"
#include "src/shared/stage_streams.h"

using namespace kdx;

namespace {

constexpr Real kMiss = dms::kRealMissing;
constexpr Real kPsdstrR = 8314.46;  // J/kmol-K
// Molecular weights of ethanol, water, methanol (kg/kmol).
constexpr Real kPsdstrMw[3] = {46.069, 18.015, 32.042};

// Three components (ethanol, water, methanol, ideal), the two stream work areas allocated.
class Pseudo : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    shs::reset_pseudo();
    std::string err;
    ASSERT_EQ(props::load({"ethanol", "water", "methanol"}, "IDEAL", mix_, err), 0) << err;
    ASSERT_EQ(props::publish(mix_), 0);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
    flash::set_work_layout();
    Int len = 4096, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_STWKWK.i(kdx::stwk::RAREA) = off;
    DMS_ALLOCI(&len, &h, &off);
    DMS_STWKWK.i(kdx::stwk::IAREA) = off;
    // Guard words past the 12-word vector catch any write beyond it.
    sv_.assign(16, -7.0);
  }
  void TearDown() override {
    shs::reset_pseudo();
    props::clear_current();
    dms::reset();
  }
  // A liquid stage at 350 K and 1.5 bar with kept molar properties.
  static shs::PseudoPoint stage_point() {
    shs::PseudoPoint p;
    p.T = 350.0;
    p.P = 1.5e5;
    p.idx = {1, 2, 3};
    p.x = {0.3, 0.6, 0.1};
    p.y = {0.5, 0.3, 0.2};
    p.hL = -2.5e8;
    p.hV = -2.1e8;
    p.sL = -1.2e5;
    p.sV = -0.9e5;
    p.vL = 0.035;
    p.vV = 19.4;
    return p;
  }
  static Real mw(const std::vector<Real>& z) { return z[0] * kPsdstrMw[0] + z[1] * kPsdstrMw[1] + z[2] * kPsdstrMw[2]; }
  Int run(Int id, Real factor = 1e-13) {
    Int status = -99;
    PSDSTR(id, factor, sv_.data(), status);
    return status;
  }
  bool untouched() const {
    for (Real v : sv_)
      if (v != -7.0) return false;
    return true;
  }
  props::Mixture mix_;
  std::vector<Real> sv_;
};

TEST_F(Pseudo, NothingToFillLeavesTheVectorAlone) {
  const shs::PseudoPoint p = stage_point();
  std::vector<Real> zero_h = {1, 2, 3, 6, 350, 1e5, 0.0, 0, 1, -1, 800, 30};
  std::vector<Real> miss_h = {1, 2, 3, 6, 350, 1e5, kMiss, 0, 1, -1, 800, 30};
  ASSERT_EQ(shs::define_pseudo(11, 2, 1, nullptr, {}), 0);       // no equilibrium point
  ASSERT_EQ(shs::define_pseudo(12, 0, 1, &p, {}), 0);            // phase code 0
  ASSERT_EQ(shs::define_pseudo(13, 11, 2, &p, zero_h), 0);       // copy case, enthalpy 0
  ASSERT_EQ(shs::define_pseudo(14, 1, 1, &p, miss_h), 0);        // copy case, enthalpy missing
  for (Int id : {0, 99, 11, 12, 13, 14}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(run(id), 1);
    EXPECT_TRUE(untouched());
  }
}

TEST_F(Pseudo, CopyCaseScalesFlowsAndKeepsTheRest) {
  const shs::PseudoPoint p = stage_point();
  const std::vector<Real> stored = {1.0, 2.0, 3.0, 6.0, 351.0, 1.2e5, -5e6, 0.25, 0.75, -2e3, 640.0, 27.5};
  struct Case { Int m, phase; } cases[] = {{1, 1}, {2, 11}, {3, 111}};
  for (auto c : cases) {
    SCOPED_TRACE(c.phase);
    sv_.assign(16, -7.0);
    ASSERT_EQ(shs::define_pseudo(5, c.phase, c.m, &p, stored), 0);
    EXPECT_EQ(run(5, 0.5), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sv_[k], 0.5 * stored[k]);
    for (int k = 4; k < 12; ++k) EXPECT_EQ(sv_[k], stored[k]);
    for (int k = 12; k < 16; ++k) EXPECT_EQ(sv_[k], -7.0);
  }
}

// A phase count that does not match the code is evaluated from the point, not copied.
TEST_F(Pseudo, LiquidOfAStageClosesTheBalanceAndCarriesItsState) {
  const shs::PseudoPoint p = stage_point();
  ASSERT_EQ(shs::define_pseudo(7, 2, 1, &p, {1, 1, 1, 3, 300, 1e5, 5, 0, 1, 0, 1, 1}), 0);
  const Real f = 2.0;
  ASSERT_EQ(run(7, f), 0);
  Real sum = 0;
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(sv_[k], f * p.x[k]);
    sum += sv_[k];
  }
  EXPECT_DOUBLE_EQ(sv_[3], sum);
  EXPECT_EQ(sv_[4], 350.0);
  EXPECT_EQ(sv_[5], 1.5e5);
  const Real m = mw(p.x);
  EXPECT_NEAR(sv_[6], p.hL / m, 1e-3 * std::abs(p.hL / m));
  EXPECT_EQ(sv_[7], 0.0);
  EXPECT_EQ(sv_[8], 1.0);
  EXPECT_NEAR(sv_[9], p.sL / m, 1e-3 * std::abs(p.sL / m));
  EXPECT_NEAR(sv_[10], m / p.vL, 1e-3 * m / p.vL);
  EXPECT_NEAR(sv_[11], m, 0.02);
  for (int k = 12; k < 16; ++k) EXPECT_EQ(sv_[k], -7.0);
}

// Kept vapour enthalpy and volume are used as they are (a property call would replace them).
TEST_F(Pseudo, VapourWithKeptPropertiesUsesThem) {
  shs::PseudoPoint p = stage_point();
  p.vV = 1.0;  // far from the ideal-gas RT/P = 19.4 m3/kmol
  ASSERT_EQ(shs::define_pseudo(8, 1, 2, &p, {}), 0);
  ASSERT_EQ(run(8, 1.0), 0);
  const Real m = mw(p.y);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(sv_[k], p.y[k]);
  EXPECT_EQ(sv_[7], 1.0);
  EXPECT_EQ(sv_[8], 0.0);
  EXPECT_NEAR(sv_[6], p.hV / m, 1e-3 * std::abs(p.hV / m));
  EXPECT_NEAR(sv_[10], m / 1.0, 0.02);
}

// Missing vapour volume comes from the property system: an ideal gas gives density MP/(RT).
TEST_F(Pseudo, VapourWithoutKeptVolumeGetsTheIdealGasDensity) {
  shs::PseudoPoint p = stage_point();
  p.vV = kMiss;
  p.hV = 0.0;
  p.sV = kMiss;
  ASSERT_EQ(shs::define_pseudo(9, 1, 2, &p, {}), 0);
  ASSERT_EQ(run(9, 1.0), 0);
  const Real m = mw(p.y);
  EXPECT_NEAR(sv_[10], m * p.P / (kPsdstrR * p.T), 1e-3 * m * p.P / (kPsdstrR * p.T));
  EXPECT_TRUE(std::isfinite(sv_[6]));
  EXPECT_NE(sv_[6], 0.0);
  EXPECT_EQ(sv_[9], kMiss);
}

// Component numbers outside the run's list are left out, never written past the vector; a point
// with none left fills nothing rather than dividing by a zero weight.
TEST_F(Pseudo, ComponentNumbersOutsideTheRunAreIgnored) {
  shs::PseudoPoint p = stage_point();
  p.idx = {1, 7, 3, 0};
  p.x = {0.3, 0.5, 0.1, 0.1};
  p.y = p.x;
  ASSERT_EQ(shs::define_pseudo(10, 2, 1, &p, {}), 0);
  ASSERT_EQ(run(10, 1.0), 0);
  EXPECT_DOUBLE_EQ(sv_[0], 0.3);
  EXPECT_EQ(sv_[1], 0.0);
  EXPECT_DOUBLE_EQ(sv_[2], 0.1);
  EXPECT_DOUBLE_EQ(sv_[3], sv_[0] + sv_[1] + sv_[2]);
  EXPECT_NEAR(sv_[11], (0.3 * kPsdstrMw[0] + 0.1 * kPsdstrMw[2]) / 0.4, 0.02);
  for (int k = 12; k < 16; ++k) EXPECT_EQ(sv_[k], -7.0);

  sv_.assign(16, -7.0);
  p.idx = {0, 9};
  p.x = p.y = {0.5, 0.5};
  ASSERT_EQ(shs::define_pseudo(12, 2, 1, &p, {}), 0);
  EXPECT_EQ(run(12, 1.0), 1);
  EXPECT_TRUE(untouched());
}

}  // namespace
