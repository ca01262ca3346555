// The reactive flash of one reaction section: one mole of feed reacts and splits into two phases.
// Whatever the reactions, the returned phases must be in phase equilibrium (Raoult's law of the
// test model), lie on the lever rule with the product, the product must be the feed plus the
// stoichiometry times the extents (and keep the feed's mass), and every equilibrium reaction must
// meet ln K(T) = sum nu ln c on its own basis at the returned temperature (molalities over the
// liquid's water, with ions among the components).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"
#include "engine/props/ions.h"
#include "engine/props/thermo.h"
#include "engine/rxn/rxn.h"
#include "engine/uu/uu.h"
#include "tests/unit/engine/flash/model.h"
#include "tests/unit/profiles/flash_store.h"

using namespace kdx;
using kdx::flash::fixture::Comp;
using kdx::flash::fixture::Model;

namespace {

// Five components whose molecular weights let every reaction below keep its mass: A and B are
// isomers (50), A + B <-> C + D (50 + 50 = 40 + 60), 2 A <-> E and 2 B <-> E (2 x 50 = 100).
std::vector<Comp> components() {
  return {{"A", 300.0, 24.0e6, 80.0e3, 0.0, 450.0, 40e5, 0.2, 50.0},
          {"B", 320.0, 26.0e6, 90.0e3, 0.0, 470.0, 38e5, 0.2, 50.0},
          {"C", 340.0, 28.0e6, 95.0e3, 0.0, 490.0, 36e5, 0.2, 40.0},
          {"D", 360.0, 30.0e6, 99.0e3, 0.0, 510.0, 34e5, 0.2, 60.0},
          {"E", 345.0, 29.0e6, 99.0e3, 0.0, 500.0, 34e5, 0.2, 100.0}};
}

struct VflashCase {
  std::string label;
  std::vector<std::vector<Real>> eq;    // equilibrium rows: nu over the five components
  std::vector<Int> codes;               // stored basis code per equilibrium row
  std::vector<std::vector<Real>> lnk;   // A, B, C, D of ln K per equilibrium row
  std::vector<std::vector<Real>> conv;  // conversion rows: nu
  std::vector<Int> key;                 // key component per conversion row
  std::vector<std::vector<Real>> law;   // conversion law per conversion row
  std::vector<Real> z;
  Real vf = 0.4;
  Int water = 0;  // the list's water (molality basis, with the electrolyte switch on), 0 none
};

std::vector<VflashCase> cases() {
  return {
      {"Isomerisation", {{-1, 1, 0, 0, 0}}, {2}, {{-1.0, 700.0, 0, 0}}, {}, {}, {}, {0.6, 0.0, 0.4, 0.0, 0.0}},
      {"IsomerisationStronglyFavoured",
       {{-1, 1, 0, 0, 0}},
       {2},
       {{6.0, 0.0, 0, 0}},
       {},
       {},
       {},
       {0.6, 0.0, 0.4, 0.0, 0.0}},
      {"IsomerisationBackwards", {{-1, 1, 0, 0, 0}}, {2}, {{-3.0, 0.0, 0, 0}}, {}, {}, {}, {0.0, 0.7, 0.3, 0.0, 0.0}},
      {"TwoReactantsTwoProducts",
       {{-1, -1, 1, 1, 0}},
       {2},
       {{0.5, 300.0, 0, 0}},
       {},
       {},
       {},
       {0.5, 0.4, 0.0, 0.0, 0.1}},
      {"TwoReactantsTwoProductsVapourBasis",
       {{-1, -1, 1, 1, 0}},
       {12},
       {{1.0, 0.0, 0, 0}},
       {},
       {},
       {},
       {0.5, 0.4, 0.05, 0.05, 0.0},
       0.6},
      {"MassFractionBasis", {{-1, 1, 0, 0, 0}}, {5}, {{0.2, 0.0, 0, 0}}, {}, {}, {}, {0.6, 0.0, 0.4, 0.0, 0.0}},
      {"DimerisationPartialPressure",
       {{-2, 0, 0, 0, 1}},
       {19},
       {{-11.0, 0.0, 0, 0}},
       {},
       {},
       {},
       {0.8, 0.0, 0.2, 0.0, 0.0},
       0.5},
      {"TwoEquilibriumReactions",
       {{-1, 1, 0, 0, 0}, {0, -2, 0, 0, 1}},
       {2, 2},
       {{1.0, 0, 0, 0}, {0.5, 0, 0, 0}},
       {},
       {},
       {},
       {0.7, 0.0, 0.3, 0.0, 0.0}},
      {"ConversionBesideEquilibrium",
       {{0, -2, 0, 0, 1}},
       {2},
       {{0.7, 0.0, 0, 0}},
       {{1, -1, 0, 0, 0}},
       {2},
       {{0.1, 0.0, 0.0, 6.0e-4}},
       {0.2, 0.5, 0.3, 0.0, 0.0}},
      // A as the water of a weak acid B that takes water to dissociate into C and D, which pair
      // again into E: molalities x / (x_A MW_A / 1000), water by its mole fraction.
      {"MolalityWithWaterAsReactant",
       {{-1, -1, 1, 1, 0}, {0, 0, -1, -1, 1}},
       {3, 3},
       {{-14.0, 0, 0, 0}, {2.0, 0, 0, 0}},
       {},
       {},
       {},
       {0.9, 0.1, 0.0, 0.0, 0.0},
       0.3,
       1},
  };
}

class ReactiveFlash : public ::testing::TestWithParam<VflashCase> {
 protected:
  void SetUp() override {
    proftest::flash_store(model_.nc(), 1 << 16);
    Int len = 16, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(dmsw::MW) = off - 1;
    for (int i = 0; i < model_.nc(); ++i) dms::plex(off + i).r = model_.mw(i);
    kdx::flash::set_thermo_override(&model_);
  }
  void TearDown() override {
    UU_KDXC13.i(uufw::WATER) = 0;
    kdx::flash::set_thermo_override(nullptr);
    dms::reset();
  }
  Model model_{components()};
};

TEST_P(ReactiveFlash, PhasesBalancesAndEquilibriaHold) {
  const VflashCase& k = GetParam();
  const Int nc = 5, ne = Int(k.eq.size()), nv = Int(k.conv.size()), nrow = ne + nv;
  std::vector<Real> nu, link(size_t(4 * nrow), 0.0), coef(size_t(4 * nrow), 0.0);
  std::vector<Int> codes(size_t(nrow), 2), key(size_t(nrow), 0);
  for (Int r = 0; r < ne; ++r) {
    nu.insert(nu.end(), k.eq[r].begin(), k.eq[r].end());
    codes[r] = k.codes[r];
    for (int j = 0; j < 4; ++j) link[4 * r + j] = k.lnk[r][j];
  }
  for (Int r = 0; r < nv; ++r) {
    nu.insert(nu.end(), k.conv[r].begin(), k.conv[r].end());
    key[ne + r] = k.key[r];
    for (int j = 0; j < 4; ++j) coef[4 * (ne + r) + j] = k.law[r][j];
  }
  const Int counts[6] = {ne, 0, 0, 0, nv, ne + nv}, first[7] = {1, ne + 1, ne + 1, ne + 1, ne + 1, ne + 1, ne + 1};
  const Int list[5] = {1, 2, 3, 4, 5}, opt[6] = {}, code = 3, print = 0, maxit = 15, fmaxit = 50, nkc = 4;
  const Int elec = k.water > 0 ? 1 : 0;
  UU_KDXC13.i(uufw::WATER) = k.water;
  const Real P = 5.0e5, tol = 1e-8, ftol = 1e-10, limit = 1e20, bracket[2] = {dms::kRealMissing, dms::kRealMissing};
  Real kin[6] = {}, T = dms::kRealMissing, vf = k.vf, c = 0, result[8] = {};
  std::vector<Real> x(5), y(5), alpha(5), w(5), ext(size_t(nrow), -99.0);
  Int status = -99;
  RXN_VFLASH(counts, first, &nc, list, opt, nu.data(), codes.data(), link.data(), &nkc, key.data(), coef.data(), kin,
             k.z.data(), &T, &P, &vf, &code, &print, bracket, &maxit, &tol, &ftol, &fmaxit, &limit, &elec, x.data(),
             y.data(), alpha.data(), w.data(), &c, ext.data(), result, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(vf, k.vf, 1e-8);
  EXPECT_EQ(result[0], T);
  // Phase equilibrium (Raoult) and the lever rule with the product.
  Real sx = 0, sy = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(y[i], model_.psat(i, T) / P * x[i], 1e-8) << i;
    EXPECT_NEAR(vf * y[i] + (1 - vf) * x[i], w[i], 1e-8) << i;
    sx += x[i], sy += y[i];
  }
  EXPECT_NEAR(sx, 1.0, 1e-10);
  EXPECT_NEAR(sy, 1.0, 1e-10);
  // The product is the feed plus the reactions; mass is kept.
  Real m_in = 0, m_out = 0;
  for (int i = 0; i < 5; ++i) {
    Real n = k.z[i];
    for (Int r = 0; r < nrow; ++r) n += nu[size_t(r * nc + i)] * ext[size_t(r)];
    EXPECT_NEAR(c * w[i], n, 1e-12) << i;
    m_in += k.z[i] * model_.mw(i);
    m_out += c * w[i] * model_.mw(i);
  }
  EXPECT_NEAR(m_out, m_in, 1e-10 * m_in);
  // Each equilibrium reaction at the returned temperature on its basis.
  for (Int r = 0; r < ne; ++r) {
    const Real lnk = k.lnk[r][0] + k.lnk[r][1] / T + k.lnk[r][2] * std::log(T) + k.lnk[r][3] * T;
    const Int b = codes[r];
    const bool vap = b >= 12, mass = b == 5 || b == 15, pres = b == 19, molal = b == 3;
    const std::vector<Real>& ph = vap ? y : x;
    Real mbar = 0;
    for (int i = 0; i < 5; ++i) mbar += ph[i] * model_.mw(i);
    const Int w = k.water;
    Real s = 0;
    for (int i = 0; i < 5; ++i) {
      const Real v = k.eq[r][i];
      if (v == 0) continue;
      Real conc = (mass ? ph[i] * model_.mw(i) / mbar : ph[i]) * (pres ? P : 1.0);
      if (molal && i != w - 1) conc = ph[i] / (ph[w - 1] * model_.mw(int(w - 1)) / 1000.0);
      s += v * std::log(conc);
    }
    EXPECT_NEAR(s, lnk, 1e-8) << "reaction " << r + 1;
  }
  // A conversion reaction converts its fraction of the key component's feed at that temperature.
  for (Int r = 0; r < nv; ++r) {
    const auto& a = k.law[r];
    const Real conv = a[0] + a[1] / T + a[2] * std::log(T) + a[3] * T;
    EXPECT_NEAR(ext[size_t(ne + r)], conv * k.z[size_t(k.key[r] - 1)], 1e-10);
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, ReactiveFlash, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.label; });

class ReactiveFlashEdges : public ReactiveFlash {};

// A flash whose temperature falls outside the bracket fails, so that the caller can retry.
TEST_F(ReactiveFlashEdges, TemperatureOutsideTheBracketFails) {
  const Int counts[6] = {1, 0, 0, 0, 0, 1}, first[7] = {1, 2, 2, 2, 2, 2, 2}, nc = 5, list[5] = {1, 2, 3, 4, 5};
  const Int opt[6] = {}, code = 3, print = 0, maxit = 15, fmaxit = 50, nkc = 4, elec = 0, key[1] = {0};
  const Real P = 5e5, tol = 1e-6, ftol = 1e-8, limit = 1e20, bracket[2] = {500.0, 600.0};
  std::vector<Real> nu = {-1, 1, 0, 0, 0}, link = {0.0, 0, 0, 0}, coef(4, 0.0), z = {0.6, 0.0, 0.4, 0.0, 0.0}, x(5),
                    y(5), a(5), w(5), ext(1);
  const Int codes[1] = {2};
  Real kin[6] = {}, T = dms::kRealMissing, vf = 0.5, c = 0, result[8] = {};
  Int status = 0;
  RXN_VFLASH(counts, first, &nc, list, opt, nu.data(), codes, link.data(), &nkc, key, coef.data(), kin, z.data(), &T,
             &P, &vf, &code, &print, bracket, &maxit, &tol, &ftol, &fmaxit, &limit, &elec, x.data(), y.data(),
             a.data(), w.data(), &c, ext.data(), result, &status);
  EXPECT_EQ(status, -4);
  EXPECT_LT(T, 500.0);
}

// A brine of water, sodium and chloride boiled at 1 atm: one salt, NaCl(s) = Na+ + Cl-, on the
// activity basis (x gamma, the liquid's activity coefficients from the property system), its law
// the property system's solubility product moved onto that basis (ln K_x = ln K_m + 2 ln(MW_w /
// 1000)). Boiled down past the solubility the liquid must sit at the solubility product, the
// crystals be what its ions cannot hold, and sodium, chloride and water close; boiled less, no
// crystals and a liquid below the product.
class SaltFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_EQ(props::load({"WATER", "NA+", "CL-"}, "NRTL", mix_, err), props::kOk) << err;
    proftest::flash_store(mix_.nc(), 1 << 16);
    ASSERT_EQ(props::publish(mix_), props::kOk);
    laws_ = props::salt_laws(mix_);
  }
  void TearDown() override {
    props::clear_current();
    dms::reset();
  }

  struct Out {
    Int status = -99;
    Real T = 0, vf = 0, c = 0, crystals = 0;
    std::vector<Real> x, y, w;
  };
  // One mole of z flashed at 1 atm to vapour fraction vf, the salt's row written as `sign` times
  // the dissolution.
  Out flash(const std::vector<Real>& z, Real vf, Real sign) {
    const Int counts[6] = {0, 1, 0, 0, 0, 1}, first[7] = {1, 1, 2, 2, 2, 2, 2}, nc = 3, list[3] = {1, 2, 3};
    const Int opt[6] = {}, code = 3, print = 0, maxit = 30, fmaxit = 100, nkc = 4, elec = 1, key[1] = {0}, codes[1] = {0};
    const Real P = 101325.0, tol = 1e-8, ftol = 1e-10, limit = 1e20;
    const Real bracket[2] = {dms::kRealMissing, dms::kRealMissing};
    const props::SaltLaw& l = laws_.at(0);
    const Real shift = 2.0 * std::log(mix_.mw(0) / 1000.0);
    std::vector<Real> nu = {0.0, sign, sign}, link = {sign * (l.a + shift), sign * l.b, sign * l.c, sign * l.d},
                      coef(4, 0.0), a(3), ext(1, -7.0);
    Out o;
    o.x.assign(3, 0.0), o.y.assign(3, 0.0), o.w.assign(3, 0.0);
    Real kin[6] = {}, result[8] = {};
    o.T = dms::kRealMissing, o.vf = vf;
    RXN_VFLASH(counts, first, &nc, list, opt, nu.data(), codes, link.data(), &nkc, key, coef.data(), kin, z.data(),
               &o.T, &P, &o.vf, &code, &print, bracket, &maxit, &tol, &ftol, &fmaxit, &limit, &elec, o.x.data(),
               o.y.data(), a.data(), o.w.data(), &o.c, ext.data(), result, &o.status);
    o.crystals = -sign * ext[0];
    return o;
  }
  props::Mixture mix_;
  std::vector<props::SaltLaw> laws_;
};

TEST_F(SaltFlash, ABrinePastSaturationDropsItsExcessAsCrystals) {
  ASSERT_EQ(laws_.size(), 1u);
  // About 2.4 mol/kg of NaCl; four fifths of the feed boiled off leave about 12 mol/kg, twice
  // what water holds near 110 C. The row is written both ways round.
  const std::vector<Real> z = {0.92, 0.04, 0.04};
  for (const Real sign : {1.0, -1.0}) {
    const Out o = flash(z, 0.8, sign);
    ASSERT_EQ(o.status, 0) << sign;
    EXPECT_NEAR(o.vf, 0.8, 1e-8);
    std::vector<double> si;
    ASSERT_TRUE(props::saturation(mix_, laws_, o.T, o.x, si));
    EXPECT_NEAR(si[0], 0.0, 1e-6) << sign;
    EXPECT_GT(o.crystals, 0.01) << sign;
    // Water leaves as vapour and liquid; each ion as liquid and crystals, none in the vapour.
    EXPECT_NEAR(o.c * o.w[0], z[0], 1e-12);
    for (int i : {1, 2}) {
      EXPECT_EQ(o.y[size_t(i)], 0.0);
      EXPECT_NEAR(o.c * o.w[size_t(i)] + o.crystals, z[size_t(i)], 1e-12) << i;
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o.vf * o.y[size_t(i)] + (1 - o.vf) * o.x[size_t(i)], o.w[size_t(i)], 1e-10);
  }
  // Boiled to a third the brine stays below its solubility: no crystals.
  const Out dilute = flash(z, 0.3, 1.0);
  ASSERT_EQ(dilute.status, 0);
  EXPECT_EQ(dilute.crystals, 0.0);
  std::vector<double> si;
  ASSERT_TRUE(props::saturation(mix_, laws_, dilute.T, dilute.x, si));
  EXPECT_LT(si[0], -0.1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dilute.c * dilute.w[size_t(i)], z[size_t(i)], 1e-12);
}

}  // namespace
