// The final profiles of a reacting rate-based column at message level 5 (the kinetic butane
// isomerisation example): the production by reaction the history shows for each position is the
// isomerisation's, isobutane made as n-butane is used and n-pentane untouched, only on the
// reacting stages 4 to 8, and over the column it is the isobutane the products carry away (the
// feed brings none).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "tests/support/host_run.h"
#include "tests/support/streams.h"

namespace {

using kdx::Int;
using kdx::Real;

TEST(RateBasedReactionPrint, FinalProductionIsTheIsomerisationAndMakesTheProductsIsobutane) {
  toml::table t = toml::parse_file(
      (std::filesystem::path(KDX_SOURCE_DIR) / "examples/butane-isomerisation-rate-based.toml").string());
  t["COLUMN"].as_table()->insert_or_assign("MSG-LEVEL", 5);
  t["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-10);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto& h = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  size_t at = h.size();
  for (size_t k = 0; k < h.size(); ++k)
    if (h[k].find("VTRD3SLV PROFILE PRODUCTN") != std::string::npos) at = k;
  ASSERT_LT(at + 12, h.size()) << "no production dump";
  Real made = 0;
  for (Int j = 1; j <= 12; ++j) {
    // Position, then (component number, production) for isobutane, n-butane, n-pentane.
    const std::string& row = h[at + size_t(j)];
    SCOPED_TRACE(row);
    char* p = nullptr;
    EXPECT_EQ(std::strtol(row.c_str(), &p, 10), j);
    Real v[3] = {};
    for (Real& x : v) std::strtol(p, &p, 10), x = std::strtod(p, &p);
    EXPECT_NEAR(v[0], -v[1], 1e-6 * std::fabs(v[0]) + 1e-12);
    EXPECT_EQ(v[2], 0.0);
    if (j >= 4 && j <= 8) EXPECT_GT(v[0], 0.0);
    else EXPECT_EQ(v[0], 0.0);
    made += v[0];
  }
  const kdx::test::StreamFlow feed = kdx::test::read_stream(r.b.inlets[0], 3);
  const kdx::test::StreamFlow dist = kdx::test::read_stream(r.b.outlets[0], 3);
  const kdx::test::StreamFlow btms = kdx::test::read_stream(r.b.outlets[1], 3);
  EXPECT_EQ(feed.comp[0], 0.0);
  EXPECT_NEAR(made, dist.comp[0] + btms.comp[0], 1e-5 * made);
}

}  // namespace
