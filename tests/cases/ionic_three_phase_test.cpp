// The crystallising brine stripper (examples/brine-salt-stripper.toml cut to 6 stages) under the
// three-phase inside-out algorithms, against the NEWTON column: status 0 only where the salt's
// law, the balances and the audit hold.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/props/ions.h"
#include "engine/props/thermo.h"
#include "tests/support/json.h"
#include "tests/support/reactive_profiles.h"
#include "src/shared/block_status.h"

using kdx::Int;
using kdx::Real;

namespace {

// The example at 6 stages under `alg` (a three-phase one labels its liquid the second), with the
// outside-loop tolerance `tol` when positive.
std::string six_stage_brine(const std::string& alg, Real tol) {
  std::ifstream file(std::string(KDX_SOURCE_DIR) + "/examples/brine-salt-stripper.toml");
  std::stringstream whole;
  whole << file.rdbuf();
  std::string text = whole.str();
  std::string column = "ALGORITHM = \"" + alg + "\"";
  if (tol > 0.0) column += "\nTOL-OL = " + std::to_string(tol);
  if (alg != "NEWTON") column += "\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 6 }]";
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"NSTAGE = 16", "NSTAGE = 6"},
           {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = 3 }]"},
           {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }", "{ STREAM = \"SLURRY\", STAGE = 6, PHASE = \"L\" }"},
           {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = 3, STAGE2 = 6"},
           {"ALGORITHM = \"NEWTON\"", column}}) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// The inside-out three-phase algorithms take the brine down the Newton path (its salt is a
// reaction) with the outside loop around it; electrolytes hold each liquid's activity
// coefficients at the last refit through an inner solve, so the outside loop closes on the
// ions' coefficients at about a halving an iteration and stops once the profiles move by less
// than TOL-OL. The answer then meets the salt's law to some tens of TOL-OL in ln K (the audit's
// limit is 100 TOL-OL) and the crystals, the small difference of the sodium fed and dissolved,
// carry about a hundred times that relatively: 1.2 % at the default 1e-4, 1e-4 at 1e-6. Every
// run ends 0 with its balances closed to round-off.
TEST(IonicThreePhase, TheStripperUnderTheInsideOutThreePhaseAlgorithmsMeetsItsSaltLawToItsTolerance) {
  const auto two = kdx::test::solve_reactive(toml::parse(six_stage_brine("NEWTON", 0.0)), true);
  ASSERT_EQ(two.status, 0) << two.messages;
  const Real reference = two.products[1].comp[4];
  struct Case {
    const char* alg;
    Real tol;
  };
  kdx::props::Mixture mix;
  std::string err;
  ASSERT_EQ(kdx::props::load({"WATER", "METHANOL", "NA+", "CL-"}, "NRTL", mix, err), kdx::props::kOk) << err;
  const auto laws = kdx::props::salt_laws(mix);
  ASSERT_EQ(laws.size(), 1u);
  for (const Case c : {Case{"3-PHASE", 1e-4}, Case{"3P-NONIDEAL", 1e-4}, Case{"3-PHASE", 1e-6}}) {
    const std::string label = std::string(c.alg) + " " + std::to_string(c.tol);
    const auto r = kdx::test::solve_reactive(toml::parse(six_stage_brine(c.alg, c.tol)), true, 0.0);
    ASSERT_EQ(r.status, 0) << label << ": " << r.messages;
    kdx::test::Json doc;
    ASSERT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
    EXPECT_TRUE(doc["audit"]["passed"].b) << label;
    const Int n = r.n;
    ASSERT_EQ(n, 6);
    const Real t = r.T[size_t(n - 1)];
    const auto& x = r.x[size_t(n - 1)];
    std::vector<double> si;
    ASSERT_TRUE(kdx::props::saturation(mix, laws, t, std::vector<double>(x.begin(), x.begin() + 4), si));
    // ln of the ion activity product on the rows' basis against the salt's ln K.
    const Real lnk = 110.336 - 5504.15 / t - 16.8983 * std::log(t);
    EXPECT_LT(std::fabs(si[0] + laws[0].lnk(t) + 2.0 * std::log(18.01528e-3) - lnk), 100 * c.tol) << label;
    const auto &d = r.products[0], &b = r.products[1];
    const Real crystals = b.comp[4];
    EXPECT_NEAR(crystals, reference, 200 * c.tol * reference) << label;
    for (size_t i : {2, 3}) EXPECT_NEAR(d.comp[i] + b.comp[i] + crystals, r.feeds[0].comp[i], 1e-12) << label;
    const Real in = r.feeds[0].enthalpy + r.Q.front() + r.Q.back();
    EXPECT_NEAR(d.enthalpy + b.enthalpy, in, 1e-5 * std::fabs(in)) << label;
  }
}

}  // namespace

namespace {

// Water, butanol and methanol with a little brine and no salt under 3-PHASE: no reaction, so the
// inside-out driver solves it, and the butanol-rich liquid splits from the water below the feed,
// the ions in both. Its end check fails the run (-4) naming the stages, as the Newton driver's
// does.
TEST(IonicThreePhase, IonsInTwoLiquidsFailTheInsideOutRunNamingTheStages) {
  const std::string text = kdx::test::water_butanol_with_brine("3-PHASE");
  ASSERT_FALSE(text.empty());
  const auto r = kdx::test::solve_reactive(toml::parse(text), false, 0.0);
  EXPECT_EQ(r.status, kdx::kInconsistentSetup) << r.messages;
  EXPECT_NE(r.messages.find("UDL03Z 16"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("STAGE 5 HOLDS IONS IN TWO LIQUID PHASES"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("STAGES WITH IONS IN TWO LIQUIDS: 5 6 7 8 9 10"), std::string::npos) << r.messages;
}

}  // namespace
