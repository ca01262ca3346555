// The kinetic butane column (examples/butane-isomerisation-kinetic.toml) with its rate on the
// liquid's molarity: rate = k(T) x hold-up x (n-butane kmol per m3 of liquid). Checked from the
// converged profiles alone: on every reactive stage the extent the balances carry equals the
// rate law evaluated here at the stage's temperature and liquid, the molarity from the liquid's
// molar volume at that state (the property method's own, which for these hydrocarbons is some
// 0.1 m3/kmol, so the concentration is about ten times the mole fraction); stage and column
// balances close with those extents, and the products carry the feed's mass. The STANDARD
// algorithm (the Newton driver's local models, whose liquid volume the outside loop fits) lands
// on a column that meets the same checks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kMolarityColumnSource = KDX_SOURCE_DIR;
constexpr Int kMolarityIso = 1, kMolarityColumnButane = 2;  // component order of the file
constexpr Int kMolarityColumnFeedStage = 6, kMolarityColumnFirst = 4, kMolarityColumnLast = 8;
// The rate law of this variant and the file's hold-up: k0 (m3/kmol/s x kmol/kmol), E (J/kmol),
// liquid hold-up (kmol).
constexpr Real kMolarityColumnK0 = 5.0, kMolarityColumnE = 3.0e7, kMolarityColumnHold = 2.0;

struct MolarityColumnSolved : kdx::test::ReactiveProfiles {
  Real R = 0;
  std::vector<Real> vl;  // the liquid's molar volume of each stage, m3/kmol
};

// The column solved by the rigorous Newton method of the file, or (model) by the STANDARD
// algorithm, which takes a reactive column to the Newton driver's local models.
MolarityColumnSolved solve_molaritycolumn(bool model) {
  {
    auto table = toml::parse_file((kMolarityColumnSource / "examples/butane-isomerisation-kinetic.toml").string());
    if (model) table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "STANDARD");
    auto* rx = table["REACTIONS"]["ISOM"].as_table();
    rx->insert_or_assign("CBASIS", "MOLARITY");
    (*rx)["RATE-CON"].as_array()->at(0).as_table()->insert_or_assign("PRE-EXP", kMolarityColumnK0);
    MolarityColumnSolved r;
    static_cast<kdx::test::ReactiveProfiles&>(r) = kdx::test::solve_reactive(table);
    r.R = PPUTL_PPGLOB.r(3);
    if (r.status == 0 && kdx::props::has_current())
      for (Int j = 1; j <= r.n; ++j) {
        Real v = 0;
        // The method's liquid does not feel the pressure: the stage's 5 bar or so is immaterial.
        kdx::props::current().volume(kdx::props::Phase::Liquid, r.T[size_t(j - 1)], 5.0e5, r.x[size_t(j - 1)], v);
        r.vl.push_back(v);
      }
    return r;
  }
}

struct MolarityColumn : ::testing::TestWithParam<bool> {
  const MolarityColumnSolved& column() const {
    if (GetParam()) {
      static const MolarityColumnSolved model = solve_molaritycolumn(true);
      return model;
    }
    static const MolarityColumnSolved rigorous = solve_molaritycolumn(false);
    return rigorous;
  }
};

// The extent of stage j from the rate law, at the stage's own temperature and liquid.
Real extent_molaritycolumn(const MolarityColumnSolved& s, Int j) {
  if (j < kMolarityColumnFirst || j > kMolarityColumnLast) return 0.0;
  const Real T = s.T[size_t(j - 1)];
  const Real c = s.x[size_t(j - 1)][size_t(kMolarityColumnButane - 1)] / s.vl[size_t(j - 1)];
  return kMolarityColumnK0 * std::exp(-kMolarityColumnE / (s.R * T)) * kMolarityColumnHold * c;
}

TEST_P(MolarityColumn, StageBalancesCloseWithTheRateLawOnMolarities) {
  const MolarityColumnSolved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  ASSERT_EQ(s.vl.size(), size_t(s.n));
  const Real ftot = s.feeds[0].total;
  for (Int j = 1; j <= s.n; ++j) {
    // Liquid butanes and pentane near their boiling points: 95 to 135 cm3/mol.
    EXPECT_GT(s.vl[size_t(j - 1)], 0.095) << "stage " << j;
    EXPECT_LT(s.vl[size_t(j - 1)], 0.135) << "stage " << j;
    const Real xi = extent_molaritycolumn(s, j);
    for (Int i = 1; i <= s.nc; ++i) {
      const Real nu = i == kMolarityColumnButane ? -1.0 : i == kMolarityIso ? 1.0 : 0.0;
      EXPECT_NEAR(s.inflow(i, j, kMolarityColumnFeedStage) - s.outflow(i, j) + nu * xi, 0.0, 1e-7 * ftot)
          << "stage " << j << " component " << i;
    }
  }
  Real total = 0;
  for (Int j = kMolarityColumnFirst; j <= kMolarityColumnLast; ++j) {
    EXPECT_GT(extent_molaritycolumn(s, j), 1e-3 * ftot) << "stage " << j;
    total += extent_molaritycolumn(s, j);
  }
  EXPECT_GT(total, 0.05 * s.feeds[0].comp[size_t(kMolarityColumnButane - 1)]);
}

TEST_P(MolarityColumn, ColumnBalancesCloseWithTheExtents) {
  const MolarityColumnSolved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent_molaritycolumn(s, j);
  for (Int i = 1; i <= s.nc; ++i) {
    const Real nu = i == kMolarityColumnButane ? -1.0 : i == kMolarityIso ? 1.0 : 0.0;
    Real out = 0;
    for (const kdx::test::ColumnStream& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(s.feeds[0].comp[size_t(i - 1)] - out + nu * total, 0.0, 1e-7 * s.feeds[0].total)
        << "component " << i;
  }
  Real mout = 0;
  for (const kdx::test::ColumnStream& p : s.products) mout += p.total * p.mw;
  const Real min = s.feeds[0].total * s.feeds[0].mw;
  EXPECT_NEAR(mout, min, 1e-7 * min);
}

INSTANTIATE_TEST_SUITE_P(Algorithm, MolarityColumn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Standard" : "Newton"; });

}  // namespace
