// Property sets evaluated at a stream state on an ideal benzene-toluene mixture, against
// published values: normal boiling points, the equimolar bubble point at 1 atm (Antoine), the
// liquid density and latent heat of benzene, the ideal-gas density of its vapour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/report/report.h"
#include "engine/tgs/tgs.h"
#include "engine/upp/upp.h"
#include "core/text.h"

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
    std::vector<Real> stream(static_cast<size_t>(DMS_NCOMP.i(kdx::dmsw::NCOMP) + 9), 1.0);
    stream[static_cast<size_t>(DMS_NCOMP.i(kdx::dmsw::NCOMP))] = flow;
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

// A bubble point is the composition's at the pressure, whatever temperature the state is at: a
// nearly pure benzene liquid held at or a little above its own bubble point (where a search
// started from the state's temperature stalls) gives the same point as a cold or hot one.
TEST_F(PropertySets, BubblePointDoesNotDependOnTheStatesTemperature) {
  const std::vector<Real> x = {0.99462, 0.00538};
  const Real cold = eval(upp::TBUBBLE, upp::LIQUID, 300.0, atm, 0.0, x);
  EXPECT_NEAR(cold, 353.4257, 1e-3);
  for (Real t : {340.0, 353.43, 353.6, 354.0, 380.0})
    EXPECT_NEAR(eval(upp::TBUBBLE, upp::LIQUID, t, atm, 0.0, x), cold, 1e-6) << t;
}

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

// The flow of a phase of a two-phase state is that phase's share, on its own composition: a
// column's stage (liquid and vapour together) asked for its liquid's flow gives the liquid's.
TEST_F(PropertySets, FlowsOfAPhaseAreThatPhasesShare) {
  const std::vector<Real> z{0.466, 0.534}, x{0.4, 0.6}, y{0.62, 0.38};  // z = 0.3 y + 0.7 x
  const Real mwx = eval(upp::MW, upp::LIQUID, 365.0, atm, 0.0, x), mwy = eval(upp::MW, upp::VAPOUR, 365.0, atm, 1.0, y);
  EXPECT_NEAR(eval(upp::MOLEFLOW, upp::LIQUID, 365.0, atm, 0.3, z, x, y), 0.7 * 0.01, 1e-15);
  EXPECT_NEAR(eval(upp::MOLEFLOW, upp::VAPOUR, 365.0, atm, 0.3, z, x, y), 0.3 * 0.01, 1e-15);
  EXPECT_NEAR(eval(upp::MASSFLOW, upp::LIQUID, 365.0, atm, 0.3, z, x, y), 0.7 * 0.01 * mwx, 1e-12);
  EXPECT_NEAR(eval(upp::MASSFLOW, upp::VAPOUR, 365.0, atm, 0.3, z, x, y), 0.3 * 0.01 * mwy, 1e-12);
  // The phases add up to the whole.
  EXPECT_NEAR(eval(upp::MASSFLOW, upp::LIQUID, 365.0, atm, 0.3, z, x, y) +
                  eval(upp::MASSFLOW, upp::VAPOUR, 365.0, atm, 0.3, z, x, y),
              eval(upp::MASSFLOW, upp::TOTAL, 365.0, atm, 0.3, z, x, y), 1e-12);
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
  EXPECT_EQ(result, DMS_RGLOB.r(kdx::dmsw::RMISS));
}

// A table of several sets: its columns are every property of every set in order; a pointer word
// that names no set adds none. Each column evaluated in one call equals the set of that property
// alone, its descriptors carry the property's phase and report quantity, its headings name them.
TEST_F(PropertySets, TableOfSeveralSetsColumnByColumn) {
  report::reset(0, report::UnitSet::Metric);
  const Int sets[3] = {upp::define({{upp::TEMP, upp::TOTAL}, {upp::VFRAC, upp::TOTAL}}), 999999,
                       upp::define({{upp::TBUBBLE, upp::LIQUID}, {upp::RHOMX, upp::LIQUID}, {upp::TDEW, upp::VAPOUR}})};
  Int n = 3, ncol = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  UPP_UPPNPT(&n, sets, &ncol, &c1, &c2, &c3, &c4);
  ASSERT_EQ(ncol, 5);
  std::vector<Int> set_of(5), property(5), unit(20), name(10), phase(5), code(5), pcode(5), place(5);
  std::vector<Real> r1(5), r2(5), r3(5);
  TGS_UPPLOD(&n, sets, set_of.data(), property.data(), unit.data(), name.data(), phase.data(), code.data(), pcode.data(),
             place.data(), r1.data(), r2.data(), r3.data());
  EXPECT_EQ(set_of, (std::vector<Int>{1, 1, 3, 3, 3}));
  EXPECT_EQ(phase, (std::vector<Int>{5, 5, 2, 2, 1}));
  EXPECT_EQ(code, (std::vector<Int>{22, 0, 22, 38, 22}));
  EXPECT_EQ(place, (std::vector<Int>{1, 2, 1, 2, 3}));
  std::vector<Word> heading(12 * 6);
  std::vector<Int> l1(12), l2(6);
  Word label[2]{};
  const Int one = 1, rowlen = 6;
  TGS_TGHEAD(&one, &one, &one, label, &one, &ncol, &rowlen, set_of.data(), property.data(), unit.data(), name.data(),
             phase.data(), code.data(), pcode.data(), place.data(), &n, sets, heading.data(), l1.data(), l2.data());
  EXPECT_EQ(unpack_words(&heading[12 * 4], 4), "RHOMX           ");
  EXPECT_EQ(unpack_words(&heading[12 * 4 + 4], 4), "LIQUID          ");
  EXPECT_EQ(unpack_words(&heading[12 * 4 + 8], 4), "GM/CC           ");
  EXPECT_EQ(unpack_words(&heading[12 * 5 + 4], 4), "VAPOR           ");
  // A two-phase state at 1 atm.
  Real t = 360.0, p = atm, vf = 0.4, lf = 0.6;
  std::vector<Real> x{0.45, 0.55}, y{0.66, 0.34}, z(2);
  for (int i = 0; i < 2; ++i) z[size_t(i)] = vf * y[size_t(i)] + lf * x[size_t(i)];
  std::vector<Real> stream(static_cast<size_t>(DMS_NCOMP.i(kdx::dmsw::NCOMP) + 9), 1.0), row(5, 0.0);
  const Int nc = 2, idx[2] = {1, 2}, opt[6] = {0, 0, 0, 0, 0, 0};
  Int out = 0;
  Real r41 = 0, r42 = 0;
  UPP_UPACKI(&one, &n, sets, &c3, &c4, &c1, &c2, &out, &one, &ncol, &t, &p, &vf, &lf, &lf, &lf, stream.data(), &one,
             &one, &one, &one, opt, &one, &one, &out, &one, &lf, &one, &one, &nc, idx, z.data(), x.data(), x.data(),
             x.data(), y.data(), z.data(), &lf, &one, row.data(), &r41, &r42, nullptr);
  EXPECT_EQ(row[0], t);
  EXPECT_EQ(row[1], vf);
  EXPECT_EQ(row[2], eval(upp::TBUBBLE, upp::LIQUID, t, p, vf, z, x, y));
  EXPECT_EQ(row[3], eval(upp::RHOMX, upp::LIQUID, t, p, vf, z, x, y));
  EXPECT_EQ(row[4], eval(upp::TDEW, upp::VAPOUR, t, p, vf, z, x, y));
  // Report units: the bubble point in C, the density in GM/CC, a fraction unchanged.
  Real conv = 0;
  Word lab[2]{};
  const Int ten = 10, zero = 0;
  UPP_UPPCON(&code[2], &unit[8], &row[2], &conv, lab, &ten, &zero, lab);
  EXPECT_NEAR(conv, row[2] - 273.15, 1e-9);
  EXPECT_EQ(unpack_words(lab, 2), "C       ");
  UPP_UPPCON(&code[3], &unit[12], &row[3], &conv, lab, &ten, &zero, lab);
  EXPECT_NEAR(conv, row[3] / 1000.0, 1e-12);
  UPP_UPPCON(&code[1], &unit[4], &row[1], &conv, lab, &ten, &zero, lab);
  EXPECT_EQ(conv, vf);
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  UPP_UPPCON(&code[2], &unit[8], &miss, &conv, lab, &ten, &zero, lab);
  EXPECT_EQ(conv, miss);
  report::reset();
}


// A liquid drawn with crystals (water, methanol and sodium chloride crystals): the material's
// composition lists the solid beside the fluid's components and its flow is the whole.
class SlurryPropertySets : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    std::string err;
    ASSERT_EQ(props::load({"WATER", "METHANOL", "NACL(S)"}, "NRTL", m, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m), props::kOk);
  }
  void TearDown() override {
    props::clear_current();
    dms::reset();
  }
  Real eval(int property, int phase, Real t, Real vf, std::vector<Real> z, std::vector<Real> x = {},
            std::vector<Real> y = {}) {
    Int set = upp::define({{property, phase}});
    if (x.empty()) x = z;
    if (y.empty()) y = z;
    std::vector<Real> stream(static_cast<size_t>(DMS_NCOMP.i(kdx::dmsw::NCOMP) + 9), 1.0);
    stream[static_cast<size_t>(DMS_NCOMP.i(kdx::dmsw::NCOMP))] = flow;
    const Int one = 1, nc = Int(z.size()), idx[3] = {1, 2, 3}, opt[6] = {0, 0, 0, 0, 0, 0};
    Int out = 0;
    const Real lf = 1.0 - vf, p = atm, zero = 0.0;
    Real result = 0, r41 = 0, r42 = 0;
    UPP_UPACKI(&one, &one, &set, &one, &one, &one, &one, &out, &one, &one, &t, &p, &vf, &lf, &lf, &zero,
               stream.data(), &one, &one, &one, &one, opt, &one, &one, &out, &one, &lf, &one, &one, &nc, idx,
               z.data(), x.data(), x.data(), x.data(), y.data(), x.data(), &lf, &one, &result, &r41, &r42, nullptr);
    return result;
  }
  props::Mixture m;
  const Real atm = 101325.0, flow = 0.01;
  const Real mw_water = 18.015, mw_nacl = 58.443;
};

// The whole counts the crystals in its flows, weight, density and enthalpy; a phase is the fluid
// alone. Checked against the crystal's published density (2.165 g/cm3, CRC Handbook) and
// enthalpy of formation (-411.15 kJ/mol at 25 C, NBS tables), the engine's enthalpy basis.
TEST_F(SlurryPropertySets, TheWholeCountsTheCrystalsAPhaseIsTheFluidAlone) {
  const Real t = 298.15, s = 0.1;
  const std::vector<Real> slurry{0.9, 0.0, s}, water{1.0, 0.0, 0.0};
  // Flows: 10 % of the moles are crystals, none of them liquid.
  EXPECT_NEAR(eval(upp::MOLEFLOW, upp::TOTAL, t, 0.0, slurry), flow, 1e-15);
  EXPECT_NEAR(eval(upp::MOLEFLOW, upp::LIQUID, t, 0.0, slurry), 0.9 * flow, 1e-15);
  EXPECT_NEAR(eval(upp::MOLEFLOW, upp::VAPOUR, t, 0.0, slurry), 0.0, 1e-15);
  const Real mw = 0.9 * mw_water + s * mw_nacl;
  EXPECT_NEAR(eval(upp::MW, upp::TOTAL, t, 0.0, slurry), mw, 0.01);
  EXPECT_NEAR(eval(upp::MW, upp::LIQUID, t, 0.0, slurry), mw_water, 0.005);
  EXPECT_NEAR(eval(upp::MASSFLOW, upp::TOTAL, t, 0.0, slurry), flow * mw, 1e-4);
  EXPECT_NEAR(eval(upp::MASSFLOW, upp::LIQUID, t, 0.0, slurry), 0.9 * flow * mw_water, 1e-4);
  // The liquid's density is the water's; the whole's is its mass over both volumes.
  const Real rl = eval(upp::RHOMX, upp::LIQUID, t, 0.0, slurry);
  EXPECT_EQ(rl, eval(upp::RHOMX, upp::LIQUID, t, 0.0, water));
  const Real volume = 0.9 * mw_water / rl + s * mw_nacl / 2165.0;  // m3 a kmol of the whole
  EXPECT_NEAR(eval(upp::RHOMX, upp::TOTAL, t, 0.0, slurry), mw / volume, 0.003 * mw / volume);
  // The crystals' share of the enthalpy, per kmol of crystals, is their enthalpy of formation.
  const Real hw = eval(upp::HMX, upp::LIQUID, t, 0.0, slurry);
  EXPECT_EQ(hw, eval(upp::HMX, upp::LIQUID, t, 0.0, water));
  const Real hs = (eval(upp::HMX, upp::TOTAL, t, 0.0, slurry) * mw - 0.9 * hw * mw_water) / s;
  EXPECT_NEAR(hs, -411.153e6, 0.001 * 411.153e6);
}

// Crystals take no part in boiling: the bubble and dew points of a slurry are its fluid's, and a
// two-phase fluid's vapour fraction is the whole's less the crystals. Without crystals the whole
// is the fluid.
TEST_F(SlurryPropertySets, SaturationPointsAreTheFluidsAndNoCrystalsChangeNothing) {
  const Real t = 340.0;
  const std::vector<Real> fluid{0.8, 0.2, 0.0}, slurry{0.72, 0.18, 0.1};
  for (int prop : {upp::TBUBBLE, upp::TDEW}) {
    const Real alone = eval(prop, upp::TOTAL, t, 0.0, fluid);
    EXPECT_GT(alone, 330.0);
    EXPECT_NEAR(eval(prop, upp::TOTAL, t, 0.0, slurry), alone, 1e-8) << prop;
  }
  const std::vector<Real> x{0.9, 0.1, 0.0}, y{0.5, 0.5, 0.0}, z{0.592, 0.208, 0.2};  // 0.4 y + 0.6 x, 20 % crystals
  EXPECT_NEAR(eval(upp::VFRAC, upp::TOTAL, 360.0, 0.4, z, x, y), 0.4 * 0.8, 1e-15);
  EXPECT_NEAR(eval(upp::MOLEFLOW, upp::VAPOUR, 360.0, 0.4, z, x, y), 0.4 * 0.8 * flow, 1e-15);
  for (int prop : {upp::MW, upp::MASSFLOW, upp::RHOMX, upp::HMX, upp::MOLEFLOW})
    EXPECT_EQ(eval(prop, upp::TOTAL, t, 0.0, fluid), eval(prop, upp::TOTAL, t, 0.0, {0.8, 0.2})) << prop;
}

}  // namespace
