// Property sets evaluated at a stream state on an ideal benzene-toluene mixture, against
// published values: normal boiling points, the equimolar bubble point at 1 atm (Antoine), the
// liquid density and latent heat of benzene, the ideal-gas density of its vapour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/upp/upp.h"

using namespace kdx;

namespace {

class PropertySets : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    std::string err;
    ASSERT_EQ(props::load({"benzene", "toluene"}, "IDEAL", m, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m), props::kOk);
  }
  void TearDown() override {
    props::clear_current();
    dms::reset();
  }
  // The first property of a one-property set at T, P, vapour fraction vf; z is the state's
  // composition, x and y its liquid and vapour.
  Real eval(int property, int phase, Real t, Real p, Real vf, std::vector<Real> z, std::vector<Real> x = {},
            std::vector<Real> y = {}, Real flow = 0.01) {
    Int set = upp::define({{property, phase}});
    if (x.empty()) x = z;
    if (y.empty()) y = z;
    std::vector<Real> stream(static_cast<size_t>(DMS_NCOMP.i(1) + 9), 1.0);
    stream[static_cast<size_t>(DMS_NCOMP.i(1))] = flow;
    const Int one = 1, nc = 2, idx[2] = {1, 2}, opt[6] = {0, 0, 0, 0, 0, 0};
    Int out = 0;
    const Real lf = 1.0 - vf;
    Real result = 0, r41 = 0, r42 = 0;
    UPP_UPACKI(&one, &one, &set, &one, &one, &one, &one, &out, &one, &one, &t, &p, &vf, &lf, &lf, &lf,
               stream.data(), &one, &one, &one, &one, opt, &one, &one, &out, &one, &lf, &one, &one, &nc, idx,
               z.data(), x.data(), x.data(), x.data(), y.data(), x.data(), &lf, &one, &result, &r41, &r42, nullptr);
    return result;
  }
  props::Mixture m;
  const Real atm = 101325.0;
};

TEST_F(PropertySets, BubbleAndDewPointsAtThePressureOfTheState) {
  EXPECT_NEAR(eval(upp::TBUBBLE, upp::LIQUID, 300.0, atm, 0.0, {1.0, 0.0}), 353.24, 0.5);
  EXPECT_NEAR(eval(upp::TBUBBLE, upp::LIQUID, 300.0, atm, 0.0, {0.0, 1.0}), 383.78, 0.5);
  const Real tb = eval(upp::TBUBBLE, upp::TOTAL, 300.0, atm, 0.0, {0.5, 0.5});
  const Real td = eval(upp::TDEW, upp::TOTAL, 300.0, atm, 0.0, {0.5, 0.5});
  EXPECT_NEAR(tb, 365.25, 1.0);  // Antoine: 92.1 C
  EXPECT_GT(td, tb + 3.0);
  EXPECT_LT(td, 383.78);
}

TEST_F(PropertySets, StateWordsWeightsAndFlows) {
  EXPECT_EQ(eval(upp::TEMP, upp::TOTAL, 350.0, atm, 0.3, {0.5, 0.5}), 350.0);
  EXPECT_EQ(eval(upp::PRES, upp::TOTAL, 350.0, atm, 0.3, {0.5, 0.5}), atm);
  EXPECT_EQ(eval(upp::VFRAC, upp::TOTAL, 350.0, atm, 0.3, {0.5, 0.5}), 0.3);
  const Real mw = eval(upp::MW, upp::TOTAL, 350.0, atm, 0.0, {0.5, 0.5});
  EXPECT_NEAR(mw, 0.5 * (78.114 + 92.141), 0.05);
  EXPECT_NEAR(eval(upp::MOLEFLOW, upp::TOTAL, 350.0, atm, 0.0, {0.5, 0.5}), 0.01, 1e-15);
  EXPECT_NEAR(eval(upp::MASSFLOW, upp::TOTAL, 350.0, atm, 0.0, {0.5, 0.5}), 0.01 * mw, 1e-12);
}

TEST_F(PropertySets, DensitiesAndEnthalpiesOfThePhaseAsked) {
  EXPECT_NEAR(eval(upp::RHOMX, upp::LIQUID, 293.15, atm, 0.0, {1.0, 0.0}), 879.0, 0.03 * 879.0);
  const Real ideal_gas = atm * 78.114 / (8314.46 * 373.15);
  EXPECT_NEAR(eval(upp::RHOMX, upp::VAPOUR, 373.15, atm, 1.0, {1.0, 0.0}), ideal_gas, 0.02 * ideal_gas);
  // Latent heat of benzene at its normal boiling point: 30.72 kJ/mol.
  const Real hv = eval(upp::HMX, upp::VAPOUR, 353.24, atm, 1.0, {1.0, 0.0});
  const Real hl = eval(upp::HMX, upp::LIQUID, 353.24, atm, 0.0, {1.0, 0.0});
  EXPECT_NEAR(hv - hl, 30.72e6 / 78.114, 0.03 * 30.72e6 / 78.114);
  // A two-phase state: the phase's own composition, or both phases in their proportion.
  const std::vector<Real> z{0.5, 0.5}, x{0.4, 0.6}, y{0.62, 0.38};
  const Real rl = eval(upp::RHOMX, upp::LIQUID, 365.0, atm, 0.5, z, x, y);
  const Real rl_alone = eval(upp::RHOMX, upp::LIQUID, 365.0, atm, 0.0, x);
  EXPECT_NEAR(rl, rl_alone, 1e-9 * rl);
  const Real rt = eval(upp::RHOMX, upp::TOTAL, 365.0, atm, 0.5, z, x, y);
  EXPECT_LT(rt, 0.01 * rl);  // the vapour's volume dominates
}

TEST_F(PropertySets, AnUnknownSetGivesTheMissingMarker) {
  Int set = 999999, one = 1, nc = 2, idx[2] = {1, 2}, out = 0;
  Real t = 300, p = atm, v = 0, z[2] = {0.5, 0.5}, result = 0, r = 0;
  UPP_UPACKI(&one, &one, &set, &one, &one, &one, &one, &out, &one, &one, &t, &p, &v, &v, &v, &v, nullptr, &one, &one,
             &one, &one, nullptr, &one, &one, &out, &one, &v, &one, &one, &nc, idx, z, z, z, z, z, z, &v, &one,
             &result, &r, &r, nullptr);
  EXPECT_EQ(result, DMS_RGLOB.r(1));
}

}  // namespace
