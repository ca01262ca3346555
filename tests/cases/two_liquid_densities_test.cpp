// The densities of the two liquids of each stage that the stage hydraulics hand to the results
// summary: the water-butanol column's organic and aqueous liquids against ideal mixing of the pure
// liquids' published densities, and the free water of a stabiliser's top stage against pure water.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "tests/support/host_run.h"

namespace {

namespace tld_fs = std::filesystem;
using kdx::Int;
using kdx::Real;

constexpr int kTldT = 107, kTldX1 = 124, kTldX2 = 125, kTldRho1 = 1067, kTldRho2 = 1068;
// Stage flows of the two liquids; the hydraulics' mass flow and volume flow of the liquid from
// each stage, its mass density and the mass flow of the vapour to it.
constexpr int kTldL1 = 110, kTldL2 = 111, kTldMl = 1054, kTldMv = 1055, kTldQl = 1056, kTldRhol = 1058;

// Saturated-liquid densities, kg/m3, at 20, 40, ..., 120 C (water from the steam tables; methanol
// and 1-butanol from the usual handbook tables, pressurised above their boiling points).
constexpr std::array<Real, 6> kTldWater = {998.2, 992.2, 983.2, 971.8, 958.4, 943.1};
constexpr std::array<Real, 6> kTldButanol = {809.8, 794.5, 779.0, 762.0, 743.0, 722.0};
constexpr std::array<Real, 6> kTldMethanol = {791.4, 772.6, 753.0, 735.0, 714.0, 690.0};
constexpr std::array<Real, 3> kTldMw = {18.015, 74.123, 32.042};  // water, 1-butanol, methanol

Real tld_density(const std::array<Real, 6>& tab, Real t_kelvin) {
  const Real c = std::clamp(t_kelvin - 273.15, 20.0, 120.0);
  const size_t k = std::min<size_t>(size_t((c - 20.0) / 20.0), 4);
  const Real f = (c - 20.0 - 20.0 * Real(k)) / 20.0;
  return tab[k] + f * (tab[k + 1] - tab[k]);
}

// Molar density of a water-butanol-methanol liquid from the pure liquids' volumes (Amagat).
Real tld_ideal_molar_density(const std::array<Real, 3>& x, Real t) {
  const std::array<const std::array<Real, 6>*, 3> tabs = {&kTldWater, &kTldButanol, &kTldMethanol};
  Real v = 0.0;
  for (size_t i = 0; i < 3; ++i) v += x[i] * kTldMw[i] / tld_density(*tabs[i], t);
  return 1.0 / v;
}

// The column solved, then reported in the summary mode with the dynamic-data request, which
// works out the stage hydraulics for the equipment tables.
void tld_run(const char* example, kdx::test::HostRun& r) {
  toml::table t = toml::parse_file((tld_fs::path(KDX_SOURCE_DIR) / "examples" / example).string());
  kdx::test::run_column(t, r);
  if (r.status != 0) return;
  kdx::report::clear_summaries();
  kdx::rt::open_buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT));
  const Int mode = DMS_RPTGLB.i(12), dyn = DMS_JQDYN.i(1);
  DMS_RPTGLB.i(12) = 2;
  DMS_JQDYN.i(1) = 1;
  kdx::host::report(r.b);
  DMS_RPTGLB.i(12) = mode;
  DMS_JQDYN.i(1) = dyn;
}

std::array<Real, 3> tld_comp(const kdx::test::HostRun& r, int w, Int j) {
  return {r.comp(w, 1, j), r.comp(w, 2, j), r.comp(w, 3, j)};
}

Real tld_mw(const std::array<Real, 3>& x) { return x[0] * kTldMw[0] + x[1] * kTldMw[1] + x[2] * kTldMw[2]; }

TEST(TwoLiquidDensities, WaterButanolLiquidsFollowTheirComponentsDensities) {
  kdx::test::HostRun r;
  tld_run("water-butanol.toml", r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg();
  for (Int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    const Real t = r.stage(kTldT, j);
    const auto x1 = tld_comp(r, kTldX1, j), x2 = tld_comp(r, kTldX2, j);
    EXPECT_NEAR(r.stage(kTldRho1, j), tld_ideal_molar_density(x1, t), 0.03 * tld_ideal_molar_density(x1, t));
    EXPECT_NEAR(r.stage(kTldRho2, j), tld_ideal_molar_density(x2, t), 0.03 * tld_ideal_molar_density(x2, t));
  }
  // The bottom stage's aqueous liquid (98 % water near 95 C): a little below pure water's 53.2
  // kmol/m3 at 100 C, the butanol in it taking four times water's volume per mole.
  const Real t10 = r.stage(kTldT, n);
  const Real water10 = tld_density(kTldWater, t10) / kTldMw[0];
  EXPECT_GT(tld_comp(r, kTldX2, n)[0], 0.95);
  EXPECT_LT(r.stage(kTldRho2, n), water10);
  EXPECT_GT(r.stage(kTldRho2, n), 0.9 * water10);
  // Its organic liquid, mostly butanol by mass, is as dense as hot butanol give or take the water
  // (1-butanol 0.81 g/cm3 at 20 C, 0.74 at 100 C).
  const auto x1n = tld_comp(r, kTldX1, n);
  const Real mass1 = r.stage(kTldRho1, n) * tld_mw(x1n);
  EXPECT_GT(mass1, 0.98 * tld_density(kTldButanol, t10));
  EXPECT_LT(mass1, 0.81e3);

  // The liquid leaving each stage, both liquids together, has the mass density of ideal mixing
  // of the pure liquids at the overall composition, and its volume flow carries its mass flow.
  for (Int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    const Real t = r.stage(kTldT, j), l1 = r.stage(kTldL1, j), l2 = r.stage(kTldL2, j);
    const Real f1 = l1 + l2 > 0.0 ? l1 / (l1 + l2) : 1.0;
    const auto x1 = tld_comp(r, kTldX1, j), x2 = tld_comp(r, kTldX2, j);
    std::array<Real, 3> x{};
    for (size_t i = 0; i < 3; ++i) x[i] = f1 * x1[i] + (1.0 - f1) * x2[i];
    const Real ideal = tld_mw(x) * tld_ideal_molar_density(x, t);
    EXPECT_NEAR(r.stage(kTldRhol, j), ideal, 0.03 * ideal);
    // The same mixing from the two liquids' own molar densities.
    const Real v = f1 / r.stage(kTldRho1, j) + (1.0 - f1) / r.stage(kTldRho2, j);
    EXPECT_NEAR(r.stage(kTldRhol, j), tld_mw(x) / v, 1e-3 * ideal);
    EXPECT_NEAR(r.stage(kTldQl, j) * r.stage(kTldRhol, j), r.stage(kTldMl, j), 1e-9 * r.stage(kTldMl, j));
  }

  // The top stage at its own temperature: molar density times molecular weight is the mass
  // density, for each liquid.
  const auto& rv = r.b.realv;
  EXPECT_NEAR(rv[282], r.stage(kTldT, 1), 1e-9);
  EXPECT_NEAR(rv[285], r.stage(kTldRho1, 1), 1e-9 * rv[285]);
  EXPECT_NEAR(rv[286], r.stage(kTldRho2, 1), 1e-9 * rv[286]);
  EXPECT_NEAR(rv[287] / rv[285], tld_mw(tld_comp(r, kTldX1, 1)), 1e-2);
  EXPECT_NEAR(rv[288] / rv[286], tld_mw(tld_comp(r, kTldX2, 1)), 1e-2);
}

TEST(TwoLiquidDensities, FreeWaterOfTheTopStageIsPureWater) {
  kdx::test::HostRun r;
  tld_run("stabiliser-free-water.toml", r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Real t1 = r.stage(kTldT, 1);
  const Real water = tld_density(kTldWater, t1);
  const auto& rv = r.b.realv;
  // Words 286-289: the hydrocarbon liquid's and the free water's molar densities, then their mass
  // densities.
  EXPECT_NEAR(rv[286], water / kTldMw[0], 0.005 * water / kTldMw[0]);
  EXPECT_NEAR(rv[288], water, 0.005 * water);
  EXPECT_NEAR(r.stage(kTldRho2, 1), rv[286], 1e-9 * rv[286]);
  // The hydrocarbon liquid is far lighter than water (light hydrocarbons 500-650 kg/m3).
  EXPECT_NEAR(r.stage(kTldRho1, 1), rv[285], 1e-9 * rv[285]);
  EXPECT_GT(rv[287], 450.0);
  EXPECT_LT(rv[287], 700.0);
  // The top stage's whole liquid (words 284 and 285) is the hydrocarbon liquid and the free water
  // mixed ideally: a little denser than the hydrocarbon, and its mass-weighted specific volume.
  // Everything the total condenser receives leaves it as liquid: the vapour to the top stage and
  // the liquid from it (hydrocarbon and free water) carry the same mass.
  EXPECT_NEAR(r.stage(kTldMl, 1), r.stage(kTldMv, 1), 2e-4 * r.stage(kTldMv, 1));
  const Real mw_liquid = rv[284] / rv[283], mw_hc = rv[287] / rv[285];
  const Real fw = (mw_hc - mw_liquid) / (mw_hc - kTldMw[0]);  // molar share of the free water
  EXPECT_GT(fw, 0.0);
  EXPECT_LT(fw, 0.05);
  const Real mass_w = fw * kTldMw[0] / mw_liquid;
  EXPECT_NEAR(1.0 / rv[284], (1.0 - mass_w) / rv[287] + mass_w / rv[288], 1e-6 / rv[284]);
  EXPECT_GT(rv[284], rv[287]);
  EXPECT_NEAR(r.stage(kTldRhol, 1), rv[284], 1e-9 * rv[284]);
}

}  // namespace
