// A splitter whose reflux returns subcooled, solved by the inside-out method and by the
// simultaneous-correction method (NEWTON): both land on the same column (stage temperatures,
// compositions and flows, end duties), and the subcooled run needs more condenser and reboiler
// duty than the same column with a saturated reflux, the reboiler giving the extra heat back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kSubcooledRefluxSource = KDX_SOURCE_DIR;

// Stage profiles by the INTV word that holds the position of their REALV section: temperature,
// liquid and vapour leaving the stage, duty; liquid mole fractions.
constexpr int kSubcooledRefluxT = 107, kL = 839, kSubcooledRefluxV = 840, kQ = 113, kX = 123;

struct SubcooledRefluxColumn {
  std::vector<Real> t, l, v, q, x;
  Int status = 0;
  std::string messages;
};

// The benzene-toluene example with its reflux subcooled by `degrees` (none when 0), solved by
// `algorithm` to an outside-loop tolerance of 1e-8.
SubcooledRefluxColumn solve(const std::string& algorithm, Real degrees) {
  auto table = toml::parse_file((kSubcooledRefluxSource / "examples/benzene-toluene.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  if (degrees > 0.0) {
    toml::table sc;
    sc.insert_or_assign("DEGSUB", std::to_string(degrees) + " K");
    col.insert_or_assign("SC-REFLUX", sc);
  }
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-8);
  SubcooledRefluxColumn c;
  c.status = r.status, c.messages = r.messages;
  if (c.status == -1 || c.status == -2) return c;
  const Int n = r.nstg(), nc = r.b.ncomp;
  for (Int j = 1; j <= n; ++j) {
    c.t.push_back(r.stage(kSubcooledRefluxT, j)), c.l.push_back(r.stage(kL, j)), c.v.push_back(r.stage(kSubcooledRefluxV, j));
    c.q.push_back(r.stage(kQ, j));
    for (Int i = 1; i <= nc; ++i) c.x.push_back(r.comp(kX, i, j));
  }
  return c;
}

TEST(SubcooledReflux, NewtonLandsOnTheInsideOutColumn) {
  const SubcooledRefluxColumn io = solve("STANDARD", 10.0);
  ASSERT_EQ(io.status, 0) << io.messages;
  const SubcooledRefluxColumn nt = solve("NEWTON", 10.0);
  ASSERT_EQ(nt.status, 0) << nt.messages;
  ASSERT_EQ(nt.t.size(), io.t.size());
  ASSERT_FALSE(io.t.empty());
  for (size_t j = 0; j < io.t.size(); ++j) {
    EXPECT_NEAR(nt.t[j], io.t[j], 1e-5) << "stage " << j + 1;
    EXPECT_NEAR(nt.l[j], io.l[j], 1e-6 * io.l[j]) << "stage " << j + 1;
    EXPECT_NEAR(nt.v[j], io.v[j], 1e-6 * std::max(io.v[j], io.l[j])) << "stage " << j + 1;
  }
  for (size_t k = 0; k < io.x.size(); ++k) EXPECT_NEAR(nt.x[k], io.x[k], 1e-7) << "entry " << k + 1;
  const Real qc = io.q.front(), qr = io.q.back();
  EXPECT_NEAR(nt.q.front(), qc, 1e-6 * std::fabs(qc));
  EXPECT_NEAR(nt.q.back(), qr, 1e-6 * std::fabs(qr));
}

// With the reflux and distillate fixed, a reflux entering stage 2 colder must be heated back to
// its bubble point in the column: the reboiler supplies about that heat, the reflux flow times
// its heat capacity times the subcooling.
TEST(SubcooledReflux, ReboilerGivesBackTheHeatOfTheColdReflux) {
  const SubcooledRefluxColumn sat = solve("NEWTON", 0.0), sub = solve("NEWTON", 10.0);
  ASSERT_EQ(sat.status, 0) << sat.messages;
  ASSERT_EQ(sub.status, 0) << sub.messages;
  const Real extra = sub.q.back() - sat.q.back();
  // Liquid benzene and toluene hold about 140 to 160 kJ/kmol-K near 355 K.
  const Real reflux = sat.l.front();
  EXPECT_GT(extra, reflux * 10.0 * 1.2e5);
  EXPECT_LT(extra, reflux * 10.0 * 2.0e5);
}

}  // namespace
