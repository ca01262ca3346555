// The benzene-toluene splitter (RR 2.5, D 50 kmol/h) with a partial condenser whose temperature
// is given in place of the distillate's vapour fraction. With R and D fixed, the top temperature
// can only move between the all-liquid distillate's bubble point (about 353.68 K) and the
// all-vapour distillate's dew point (about 354.05 K). Inside that range the column keeps the
// temperature with both distillates in equilibrium; above it the distillate turns wholly vapour at
// its dew point and the run says which specification it could not meet, instead of failing to
// converge while it chases a split beyond all vapour.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/props/thermo.h"
#include "tests/support/host_run.h"
#include "tests/support/partial_condenser.h"
#include "tests/support/raoult.h"
#include "tests/support/streams.h"
#include "src/shared/block_status.h"

namespace {

using kdx::Int;
using kdx::Real;

// INTV words holding the REALV positions of the stage temperature, pressure, liquid and vapour
// mole fractions.
constexpr int kTopSpecT = 107, kTopSpecP = 108, kTopSpecX = 123, kTopSpecY = 126;
constexpr Real kTopSpecHour = 3600.0;

toml::table pc_splitter(const std::string& algorithm, Real t1) {
  toml::table t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples/benzene-toluene.toml").string());
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  kdx::test::make_partial_condenser(t, t1);
  return t;
}

struct PcTop {
  Real t = 0, p = 0, x[2] = {}, y[2] = {};
  kdx::test::StreamFlow feed, dl, dv, btms;
};

PcTop pc_read(const kdx::test::HostRun& r) {
  PcTop o;
  o.t = r.stage(kTopSpecT, 1), o.p = r.stage(kTopSpecP, 1);
  for (Int i = 1; i <= 2; ++i) o.x[i - 1] = r.comp(kTopSpecX, i, 1), o.y[i - 1] = r.comp(kTopSpecY, i, 1);
  o.feed = kdx::test::read_stream(r.b.inlets[0], 2);
  o.dl = kdx::test::read_stream(r.b.outlets[0], 2);
  o.dv = kdx::test::read_stream(r.b.outlets[1], 2);
  o.btms = kdx::test::read_stream(r.b.outlets[2], 2);
  return o;
}

// Every component that enters leaves, and the distillates together are the 50 kmol/h asked for.
void pc_expect_balances(const PcTop& c) {
  for (size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(c.dl.comp[i] + c.dv.comp[i] + c.btms.comp[i], c.feed.comp[i], 1e-6 * c.feed.total) << "component " << i;
  EXPECT_NEAR((c.dl.total + c.dv.total) * kTopSpecHour, 50.0, 1e-4);
}

struct PcCase {
  const char* algorithm;
};
class PartialCondenserTemperature : public ::testing::TestWithParam<PcCase> {};

TEST_P(PartialCondenserTemperature, KeptBetweenBubbleAndDewPointWithBothDistillatesInEquilibrium) {
  kdx::test::HostRun r;
  kdx::test::run_column(pc_splitter(GetParam().algorithm, 353.85), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const PcTop c = pc_read(r);
  EXPECT_NEAR(c.t, 353.85, 1e-3);
  pc_expect_balances(c);
  // Both distillates leave stage 1 in Raoult equilibrium at the temperature asked for, each with
  // its stage's composition.
  const auto& m = kdx::props::current();
  for (Int i = 0; i < 2; ++i) {
    EXPECT_NEAR(c.y[i], kdx::test::raoult_k(m, i, 353.85, c.p) * c.x[i], 1e-5);
    EXPECT_NEAR(c.dl.comp[size_t(i)], c.x[i] * c.dl.total, 1e-9);
    EXPECT_NEAR(c.dv.comp[size_t(i)], c.y[i] * c.dv.total, 1e-9);
  }
  EXPECT_GT(c.dl.total * kTopSpecHour, 1.0);
  EXPECT_GT(c.dv.total * kTopSpecHour, 1.0);
}

TEST_P(PartialCondenserTemperature, AboveEveryDewPointNamesTheSpecificationAndEndsAtTheDewPoint) {
  kdx::test::HostRun r;
  kdx::test::run_column(pc_splitter(GetParam().algorithm, 355.5), r);
  EXPECT_EQ(r.status, kdx::kCondenserSuperheated) << r.messages;
  EXPECT_NE(r.messages.find("SPECIFIED CONDENSER TEMPERATURE"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("IS GREATER THAN DEW POINT TEMPERATURE"), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("NOT CONVERGED"), std::string::npos) << r.messages;
  const PcTop c = pc_read(r);
  pc_expect_balances(c);
  // The whole distillate is vapour, at its own dew point, below the temperature asked for.
  EXPECT_LT(c.dl.total * kTopSpecHour, 1e-6);
  EXPECT_LT(c.t, 355.5 - 1.0);
  const auto& m = kdx::props::current();
  Real dew = 0;
  for (Int i = 0; i < 2; ++i) dew += c.y[i] / kdx::test::raoult_k(m, i, c.t, c.p);
  EXPECT_NEAR(dew, 1.0, 1e-6);
  EXPECT_NEAR(c.dv.comp[0] / c.dv.total, c.y[0], 1e-9);
  // The report's block balance counts the empty liquid distillate as carrying nothing: mass and
  // heat close rather than print as missing.
  const std::vector<std::string> lines = kdx::test::report_lines(r);
  for (const char* what : {"MASS(", "ENTHALPY("}) {
    bool seen = false;
    for (const std::string& l : lines) {
      if (l.find(what) == std::string::npos || l.find("BALANCE") != std::string::npos) continue;
      seen = true;
      EXPECT_EQ(l.find("MISSING"), std::string::npos) << l;
      const size_t last = l.find_last_not_of(' ');
      const size_t from = l.find_last_of(' ', last);
      EXPECT_LT(std::fabs(std::stod(l.substr(from + 1))), 1e-6) << l;
      break;
    }
    EXPECT_TRUE(seen) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, PartialCondenserTemperature,
                         ::testing::Values(PcCase{"STANDARD"}, PcCase{"NEWTON"}),
                         [](const ::testing::TestParamInfo<PcCase>& i) { return std::string(i.param.algorithm); });

}  // namespace
