// The stage properties' derivatives by forward differences (the route of a column whose property
// sets give no derivatives: a chemistry over the column's true species, or the input's choice)
// against central differences of the same stage values: the K-values (and those at the vapour's
// own temperature) in every liquid and vapour flow, the temperatures and the pressure; the partial
// molar enthalpies and the enthalpies' slopes; the free water's K and enthalpy; the subcooled
// reflux's partial enthalpies and slope; the activity pass's coefficients. On a speciated liquid
// with the electrolyte switches on, the saved chemistry state moves with each liquid perturbation
// and is the base one again afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "engine/ppstub/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/records/electrolyte.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/param_name.h"
#include "tests/unit/newton2p/eqcolumn.h"

namespace kdx::test {
namespace {

struct DiffCase {
  std::string label;
  Method method;
  std::string config;  // a configuration of the Jacobian checks, by its label
  bool pressure = false;
};

const Case& config(const std::string& label) {
  for (const Case& c : cases())
    if (c.label == label) return c;
  static const Case plain{"Plain", 0, [](NewtonColumn&) {}};
  return plain;
}

// The sour water's apparent liquid, speciated in every property call.
Method sour_water() {
  Method m{"SourWater", "IDEAL", {"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, 101325.0, 365.0, 378.0};
  m.sour = true;
  return m;
}

std::vector<DiffCase> diff_cases() {
  const Method& ideal = methods()[0];
  const Method& nrtl = methods()[1];
  const Method& pr = methods()[2];
  return {
      {"NrtlTotalCondenser", nrtl, "TotalCondenser", true},
      {"PengRobinsonVapourTemperatures", pr, "VapourTemperatures", true},
      {"IdealSubcooledBelowTheCondenser", ideal, "SubcooledRefluxDegreesBelowCondenserLogFlows", true},
      {"NrtlFreeWater", nrtl, "FreeWaterPresent", true},
      {"NrtlActivities", nrtl, "ActivityAndVapourFugacityBases", true},
      {"SourWaterSpeciatedLiquid", sour_water(), "PartialCondenser", true},
  };
}

struct StageDifferences : ::testing::TestWithParam<DiffCase> {};

// Central difference of every stage value f(e) in the quantity q (moved by h and back).
Real central(EqColumn& e, Real& q, Real h, const std::function<Real()>& f) {
  const Real q0 = q;
  q = q0 + h;
  EXPECT_EQ(e.properties(nullptr), 0);
  const Real up = f();
  q = q0 - h;
  EXPECT_EQ(e.properties(nullptr), 0);
  const Real down = f();
  q = q0;
  return (up - down) / (2 * h);
}

TEST_P(StageDifferences, MatchCentralDifferencesOfTheStageValues) {
  const DiffCase& dc = GetParam();
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(dc.method, config(dc.config), err)) << err;
  std::vector<Real> f0;
  ASSERT_EQ(e.residual(f0), 0);
  e.sh.pv[rdpvar::PDERIV] = dc.pressure;
  DU_RDREA4.r(14) = 1e-6;
  KDXR_RDREA8.set(rdrea8::PROPSET, false);
  cmb::StageDerivs d;
  ASSERT_EQ(e.properties(&d), 0);
  const Int nc = e.nc, n = e.n;
  cmb::EqState& st = e.st;
  const bool acts = !d.dgdl.empty() && e.st.gam.rows() == nc;
  Int checked = 0;
  // Forward differences of relative step 1e-6 against central ones: agreement to about 1e-5 of the
  // value's scale.
  const auto expect = [&](Real got, Real want, Real scale, const std::string& what) {
    EXPECT_NEAR(got, want, 1e-4 * std::fabs(want) + 1e-6 * scale) << what;
    ++checked;
  };
  for (Int j = 1; j <= n; ++j) {
    const std::string at = " stage " + std::to_string(j);
    for (Int m = 1; m <= nc; ++m) {
      const std::string c = " component " + std::to_string(m) + at;
      const Real hl = 1e-5 * std::max(st.l(m, j), 1e-3 * st.Ls(j)), hv = 1e-5 * std::max(st.v(m, j), 1e-3 * st.Vs(j));
      for (Int i = 1; i <= nc; ++i) {
        const Real kscale = st.K(i, j) / st.Ls(j);
        expect(d.dkl(i, m, j), central(e, st.l(m, j), hl, [&] { return st.K(i, j); }), kscale, "dK/dl" + c);
        expect(d.dkv(i, m, j), central(e, st.v(m, j), hv, [&] { return st.K(i, j); }), st.K(i, j) / st.Vs(j),
               "dK/dv" + c);
        if (e.sh.tv)
          expect(d.dkvl(i, m, j), central(e, st.l(m, j), hl, [&] { return st.KV(i, j); }), kscale, "dKV/dl" + c);
        if (acts && i == m) {
          const size_t k = size_t((i - 1) + nc * (m - 1) + nc * nc * (j - 1));
          expect(d.dgdl[k], central(e, st.l(m, j), hl, [&] { return st.gam(i, j); }), 1.0 / st.Ls(j),
                 "dgamma/dl" + c);
          expect(d.dpVdv[k], central(e, st.v(m, j), hv, [&] { return st.phiV(i, j); }), 1.0 / st.Vs(j),
                 "dphiV/dv" + c);
        }
      }
      const Real hscale = std::fabs(st.hL(j)) + 1e7;
      expect(d.hlp(m, j), central(e, st.l(m, j), hl, [&] { return st.hL(j) * st.Ls(j); }), hscale, "hL partial" + c);
      expect(d.hvp(m, j), central(e, st.v(m, j), hv, [&] { return st.hV(j) * st.Vs(j); }), hscale, "hV partial" + c);
      if (j == 1 && e.sh.fw)
        expect(d.dKwdl[size_t(m - 1)], central(e, st.l(m, j), hl, [] { return DU_RDREA4.r(11); }),
               DU_RDREA4.r(11) / st.Ls(j), "dKw/dl" + c);
      if (j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) != 0)
        expect(d.hsubp[size_t(m - 1)], central(e, st.l(m, j), hl, [&] { return UU_KDXC10.r(6) * st.Ls(j); }), hscale,
               "subcooled partial" + c);
    }
    const Real ht = 1e-3;
    for (Int i = 1; i <= nc; ++i) {
      const std::string c = " component " + std::to_string(i) + at;
      expect(d.dkt(i, j), central(e, st.T(j), ht, [&] { return st.K(i, j); }), st.K(i, j) / st.T(j), "dK/dT" + c);
      if (e.sh.tv)
        expect(d.dkvt(i, j), central(e, st.TV(j), ht, [&] { return st.KV(i, j); }), st.KV(i, j) / st.T(j),
               "dKV/dTV" + c);
      if (acts) {
        const size_t k = size_t((i - 1) + nc * (j - 1));
        expect(d.dgdT[k], central(e, st.T(j), ht, [&] { return st.gam(i, j); }), 1.0 / st.T(j), "dgamma/dT" + c);
        expect(d.dpLdT[k], central(e, st.T(j), ht, [&] { return st.phiL(i, j); }), 1.0 / st.T(j), "dphiL/dT" + c);
      }
      if (!dc.pressure) continue;
      const Real hp = 1e-4 * st.P(j);
      expect(d.dkp(i, j), central(e, st.P(j), hp, [&] { return st.K(i, j); }), st.K(i, j) / st.P(j), "dK/dP" + c);
      if (e.sh.tv)
        expect(d.dkvp(i, j), central(e, st.P(j), hp, [&] { return st.KV(i, j); }), st.KV(i, j) / st.P(j),
               "dKV/dP" + c);
      if (acts)
        expect(d.dgdP[size_t((i - 1) + nc * (j - 1))], central(e, st.P(j), hp, [&] { return st.gam(i, j); }),
               1.0 / st.P(j), "dgamma/dP" + c);
    }
    const Real hscale = 1e5;
    expect(d.dhLdT[size_t(j - 1)], central(e, st.T(j), ht, [&] { return st.hL(j); }), hscale, "dhL/dT" + at);
    Real& tv = e.sh.tv ? st.TV(j) : st.T(j);
    expect(d.dhVdT[size_t(j - 1)], central(e, tv, ht, [&] { return st.hV(j); }), hscale, "dhV/dT" + at);
    if (j == 1 && e.sh.fw) {
      expect(d.dKwdT, central(e, st.T(j), ht, [] { return DU_RDREA4.r(11); }), DU_RDREA4.r(11) / st.T(j), "dKw/dT");
      expect(d.dhWdT, central(e, st.T(j), ht, [] { return DU_RDREA4.r(12); }), hscale, "dhW/dT");
    }
    if (j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) == 2)
      expect(KDXR_RDHDIR.r(rdhdir::DHDT), central(e, st.T(j), ht, [] { return UU_KDXC10.r(6); }), hscale,
             "subcooled dh/dT");
    if (!dc.pressure) continue;
    const Real hp = 1e-4 * st.P(j);
    expect(d.dhLdP[size_t(j - 1)], central(e, st.P(j), hp, [&] { return st.hL(j); }), 1e-3, "dhL/dP" + at);
    expect(d.dhVdP[size_t(j - 1)], central(e, st.P(j), hp, [&] { return st.hV(j); }), 1e-3, "dhV/dP" + at);
  }
  EXPECT_GT(checked, 10 * n);
}

// With the equation-oriented and electrolyte switches on, each liquid perturbation of every stage
// first moves the stage's saved chemistry block (the species' log fractions of the perturbed
// liquid), and the loop's end gives the base block back: after the pass every block word, R and
// the monitor's words are as before, and the derivatives are those of the pass without the
// switches.
TEST(StageDifferencesChemistry, EveryLiquidLoopMovesTheSavedStateAndGivesItBack) {
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(sour_water(), config("PartialCondenser"), err)) << err;
  std::vector<Real> f0;
  ASSERT_EQ(e.residual(f0), 0);
  DU_RDREA4.r(14) = 1e-6;
  KDXR_RDREA8.set(rdrea8::PROPSET, false);
  cmb::StageDerivs plain;
  ASSERT_EQ(e.properties(&plain), 0);
  // The species are the three molecules; their saved values and log fractions stage by stage.
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), ns = 3, n = e.n;
  Int len = 3 * ncomp * n, h = 0, blocks = 0, list = 0, charges = 0;
  DMS_ALLOCR(&len, &h, &blocks);
  len = ns;
  DMS_ALLOCI(&len, &h, &list);
  len = ncomp;
  DMS_ALLOCR(&len, &h, &charges);
  DMS_IPOFF1.i(14) = charges - 1;
  std::vector<Real> before;
  for (Int k = 0; k < 3 * ncomp * n; ++k) before.push_back(dms::plex(blocks + k).r = -0.5 - 0.01 * Real(k));
  for (Int m = 0; m < ns; ++m) dms::plex(list + m).i = m + 1;
  UU_RDXTRU.i(2) = list, UU_RDXTRU.i(3) = blocks;
  PPSTUB_IXTSAV.i(2) = ns;
  ZMTH_PPSCLR.r(58) = 0.97, ZMTH_PPSCLR.i(61) = 11, ZMTH_PPSCLR.i(62) = 12;
  UU_STEXTR.i(stextr::EO) = -1, KDXR_RDELEC.i(3) = -1;
  cmb::StageDerivs d;
  ASSERT_EQ(e.properties(&d), 0);
  EXPECT_EQ(KDXR_KOLIXT.i(9), 3 * ns);  // the loops' first calls laid out the work areas
  for (Int k = 0; k < 3 * ncomp * n; ++k) EXPECT_EQ(dms::plex(blocks + k).r, before[size_t(k)]) << k;
  EXPECT_EQ(ZMTH_PPSCLR.r(58), 0.97);
  EXPECT_EQ(ZMTH_PPSCLR.i(61), 11);
  EXPECT_EQ(ZMTH_PPSCLR.i(62), 12);
  EXPECT_EQ(ZMTH_PPSCLR.i(60), 0);
  EXPECT_EQ(PPSTUB_IXTSAV.i(1), 0);
  ASSERT_EQ(d.dKdl.size(), plain.dKdl.size());
  for (size_t k = 0; k < d.dKdl.size(); ++k) EXPECT_EQ(d.dKdl[k], plain.dKdl[k]) << k;
  for (size_t k = 0; k < d.hLp.size(); ++k) EXPECT_EQ(d.hLp[k], plain.hLp[k]) << k;
  UU_STEXTR.i(stextr::EO) = 0, KDXR_RDELEC.i(3) = 0;
}

// A component that the phase code keeps out of a phase has no flow there and the difference
// route steps none: its columns of the K-values', the partial enthalpies' and the activity pass's
// derivatives in that phase are zero, while the phase it is in keeps its columns (checked against
// central differences of the stage values).
struct PhaseCodeCase {
  std::string label;
  std::vector<Int> code;
};

void PrintTo(const PhaseCodeCase& c, std::ostream* os) { *os << c.label; }

struct StageDifferencesPhaseCodes : ::testing::TestWithParam<PhaseCodeCase> {};

TEST_P(StageDifferencesPhaseCodes, AComponentOutOfAPhaseHasNoColumnThere) {
  const PhaseCodeCase& pc = GetParam();
  const Case cs{pc.label, 0, [code = pc.code](NewtonColumn& c) {
                  equilibrium_bases(c, 0, 18);
                  c.code = code;
                }};
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(methods()[1], cs, err)) << err;
  std::vector<Real> f0;
  ASSERT_EQ(e.residual(f0), 0);
  DU_RDREA4.r(14) = 1e-6;
  KDXR_RDREA8.set(rdrea8::PROPSET, false);
  cmb::StageDerivs d;
  ASSERT_EQ(e.properties(&d), 0);
  const Int nc = e.nc, n = e.n;
  cmb::EqState& st = e.st;
  ASSERT_EQ(d.dpVdv.size(), size_t(nc * nc * n));
  Int out = 0;
  for (Int m = 1; m <= nc; ++m) {
    const Int code = pc.code[size_t(m - 1)];
    for (Int j = 1; j <= n; ++j) {
      const std::string c = " component " + std::to_string(m) + " stage " + std::to_string(j);
      const Real hl = 1e-5 * std::max(st.l(m, j), 1e-3 * st.Ls(j)), hv = 1e-5 * std::max(st.v(m, j), 1e-3 * st.Vs(j));
      if (code > 0) {
        EXPECT_EQ(d.hlp(m, j), 0.0) << "hL partial" << c;
        for (Int i = 1; i <= nc; ++i) {
          EXPECT_EQ(d.dkl(i, m, j), 0.0) << "dK/dl" << c;
          EXPECT_EQ(d.dgdl[size_t((i - 1) + nc * (m - 1) + nc * nc * (j - 1))], 0.0) << "dgamma/dl" << c;
        }
        ++out;
      } else {
        const Real want = central(e, st.l(m, j), hl, [&] { return st.hL(j) * st.Ls(j); });
        EXPECT_NEAR(d.hlp(m, j), want, 1e-4 * std::fabs(want) + 10.0) << "hL partial" << c;
      }
      if (code < 0) {
        EXPECT_EQ(d.hvp(m, j), 0.0) << "hV partial" << c;
        for (Int i = 1; i <= nc; ++i) {
          EXPECT_EQ(d.dkv(i, m, j), 0.0) << "dK/dv" << c;
          EXPECT_EQ(d.dpVdv[size_t((i - 1) + nc * (m - 1) + nc * nc * (j - 1))], 0.0) << "dphiV/dv" << c;
        }
        ++out;
      } else {
        const Real want = central(e, st.v(m, j), hv, [&] { return st.hV(j) * st.Vs(j); });
        EXPECT_NEAR(d.hvp(m, j), want, 1e-4 * std::fabs(want) + 10.0) << "hV partial" << c;
      }
    }
  }
  EXPECT_EQ(out, n);
}

INSTANTIATE_TEST_SUITE_P(PhaseCodes, StageDifferencesPhaseCodes,
                         ::testing::Values(PhaseCodeCase{"LiquidOnly", {0, 0, -1}},
                                           PhaseCodeCase{"VapourOnly", {1, 0, 0}}),
                         named_by([](const PhaseCodeCase& c) { return c.label; }));

// With vapour temperatures of their own, the vapour's enthalpy slope steps by the stage
// temperature's step and the K-values at the vapour's temperature by that temperature's: at a
// coarse relative step each is exactly the forward difference of its own step.
TEST(StageDifferencesSteps, TheVapourEnthalpyStepsByTheStageTemperatureAndItsKValuesByTheirOwn) {
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(methods()[2], config("VapourTemperatures"), err)) << err;
  std::vector<Real> f0;
  ASSERT_EQ(e.residual(f0), 0);
  constexpr Real r = 1e-2;
  DU_RDREA4.r(14) = r;
  KDXR_RDREA8.set(rdrea8::PROPSET, false);
  cmb::StageDerivs d;
  ASSERT_EQ(e.properties(&d), 0);
  cmb::EqState& st = e.st;
  const Int nc = e.nc, n = e.n;
  ASSERT_TRUE(e.sh.tv);
  for (Int j = 1; j <= n; ++j) {
    const Real h0 = st.hV(j), tv0 = st.TV(j), dt = std::max(r * st.T(j), 1e-3), dtv = std::max(r * tv0, 1e-3);
    ASSERT_GT(std::fabs(dt - dtv), 1e-3);
    std::vector<Real> k0(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) k0[size_t(i - 1)] = st.KV(i, j);
    st.TV(j) = tv0 + dt;
    ASSERT_EQ(e.properties(nullptr), 0);
    const Real want = (st.hV(j) - h0) / dt;
    EXPECT_NEAR(d.dhVdT[size_t(j - 1)], want, 1e-10 * std::fabs(want)) << "dhV/dT stage " << j;
    st.TV(j) = tv0 + dtv;
    ASSERT_EQ(e.properties(nullptr), 0);
    for (Int i = 1; i <= nc; ++i) {
      const Real wk = (st.KV(i, j) - k0[size_t(i - 1)]) / dtv;
      EXPECT_NEAR(d.dkvt(i, j), wk, 1e-10 * std::fabs(wk) + 1e-300) << "dKV/dTV component " << i << " stage " << j;
    }
    st.TV(j) = tv0;
    ASSERT_EQ(e.properties(nullptr), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, StageDifferences, ::testing::ValuesIn(diff_cases()), named_by([](const DiffCase& c) { return c.label; }));

}  // namespace
}  // namespace kdx::test
