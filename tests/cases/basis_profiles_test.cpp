// The profile tables on the mass and standard-volume bases: every stage's flows are its mole flows
// times the molecular weight (or standard liquid volume) of the stream's own composition, its mass
// fractions follow from its mole fractions, and the column's mass balance closes in the mass table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_run.h"

namespace {

namespace bpt {

const std::filesystem::path kSource = KDX_SOURCE_DIR;

// Published values: molecular weights, and standard liquid densities at 60 F (kg/m3).
constexpr double kMw[2] = {78.114, 92.141};           // benzene, toluene
constexpr double kRhoStd[2] = {883.6, 871.0};

struct Row {
  kdx::Int stage;
  std::vector<double> v;  // liquid, vapour, feed, liquid product, vapour product
};

// The rows of the table under `title` (its first row `skip` lines below): a stage number, then
// `count` values.
std::vector<Row> rows(const std::vector<std::string>& lines, const std::string& title, size_t skip = 6,
                      size_t count = 5) {
  std::vector<Row> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(title) == std::string::npos) continue;
    for (size_t j = i + skip; j < lines.size(); ++j) {
      std::istringstream in(lines[j]);
      Row r;
      if (!(in >> r.stage)) break;
      double x;
      while (in >> x) r.v.push_back(x);
      if (r.v.size() != count) break;
      out.push_back(r);
    }
    break;
  }
  return out;
}

}  // namespace bpt

TEST(BasisProfiles, MassAndStandardVolumeFlowsFollowTheStageCompositions) {
  auto table = toml::parse_file((bpt::kSource / "examples/benzene-toluene.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("PROFILES", toml::array{toml::table{{"STAGES", "ALL"}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto lines = kdx::test::report_lines(r);
  const auto mass = bpt::rows(lines, "**** MASS FLOW PROFILES ****");
  const auto vol = bpt::rows(lines, "**** STDVOL FLOW PROFILES ****");
  const auto wx = bpt::rows(lines, "**** MASS-X-PROFILE ****", 3, 2), wy = bpt::rows(lines, "**** MASS-Y-PROFILE ****", 3, 2);
  const kdx::Int n = r.nstg();
  ASSERT_EQ(static_cast<kdx::Int>(mass.size()), n);
  ASSERT_EQ(static_cast<kdx::Int>(vol.size()), n);
  ASSERT_EQ(static_cast<kdx::Int>(wx.size()), n);
  ASSERT_EQ(static_cast<kdx::Int>(wy.size()), n);

  // Reported flows leave each stage without its side product: liquid at word 839, vapour at 840.
  double feed_mass = 0, product_mass = 0, feed_vol = 0, product_vol = 0;
  for (kdx::Int s = 1; s <= n; ++s) {
    const auto& m = mass[static_cast<size_t>(s - 1)];
    const auto& sv = vol[static_cast<size_t>(s - 1)];
    ASSERT_EQ(m.stage, s);
    double mwx = 0, mwy = 0, vlx = 0, vly = 0;
    for (int i = 1; i <= 2; ++i) {
      mwx += r.comp(123, i, s) * bpt::kMw[i - 1], mwy += r.comp(126, i, s) * bpt::kMw[i - 1];
      vlx += r.comp(123, i, s) * bpt::kMw[i - 1] / bpt::kRhoStd[i - 1];
      vly += r.comp(126, i, s) * bpt::kMw[i - 1] / bpt::kRhoStd[i - 1];
    }
    // Mass fractions: each component's share of the stream's mass.
    for (int i = 1; i <= 2; ++i) {
      const double w = r.comp(123, i, s) * bpt::kMw[i - 1] / mwx, u = r.comp(126, i, s) * bpt::kMw[i - 1] / mwy;
      EXPECT_NEAR(wx[static_cast<size_t>(s - 1)].v[static_cast<size_t>(i - 1)], w, 1e-4 * w + 1e-7) << "stage " << s;
      EXPECT_NEAR(wy[static_cast<size_t>(s - 1)].v[static_cast<size_t>(i - 1)], u, 1e-4 * u + 1e-7) << "stage " << s;
    }
    const double l = r.stage(839, s), v = r.stage(840, s);
    EXPECT_NEAR(m.v[0], l * mwx, 2e-4 * l * mwx) << "stage " << s;
    EXPECT_NEAR(m.v[1], v * mwy, 2e-4 * v * mwy + 1e-9) << "stage " << s;
    EXPECT_NEAR(sv.v[0], l * vlx, 5e-3 * l * vlx) << "stage " << s;
    EXPECT_NEAR(sv.v[1], v * vly, 5e-3 * v * vly + 1e-12) << "stage " << s;
    // A liquid side product carries the stage's liquid.
    if (m.v[3] > 0) {
      EXPECT_NEAR(m.v[3] / sv.v[3], mwx / vlx, 5e-3 * mwx / vlx) << "stage " << s;
    }
    feed_mass += m.v[2], product_mass += m.v[3] + m.v[4];
    feed_vol += sv.v[2], product_vol += sv.v[3] + sv.v[4];
  }
  // 100 kmol/h of the equimolar feed.
  EXPECT_NEAR(feed_mass, 100.0 / 3600 * 0.5 * (bpt::kMw[0] + bpt::kMw[1]), 1e-3 * feed_mass);
  EXPECT_NEAR(product_mass, feed_mass, 2e-4 * feed_mass);
  // Ideal liquids: the standard volumes add up as well.
  EXPECT_NEAR(product_vol, feed_vol, 2e-4 * feed_vol);
  // The total condenser: the vapour to it is the reflux and the distillate.
  EXPECT_NEAR(mass[1].v[1], mass[0].v[0] + mass[0].v[3], 2e-4 * mass[1].v[1]);
  // Benzene is the denser liquid at standard conditions: so is the benzene-rich distillate.
  EXPECT_GT(mass[0].v[3] / vol[0].v[3], mass[static_cast<size_t>(n - 1)].v[3] / vol[static_cast<size_t>(n - 1)].v[3]);
}

}  // namespace
