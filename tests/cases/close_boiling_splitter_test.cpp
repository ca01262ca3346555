// A propylene/propane splitter (relative volatility about 1.09, 150 stages, distillate purity met
// by the reflux ratio): at the default outside-loop tolerance the inside-out method ends with
// the purity met and every balance closed, but the relative volatility its profiles carry is a
// few parts in ten thousand off the equation of state's on every stage, all in one direction,
// which moves the reflux ratio by about 1 %. The dew- and bubble-point sums cannot see that
// error (they weigh propane's relation by its fraction and let the two components' errors
// cancel); the audit's component equilibrium relation does, and reports it. Tightening the
// tolerance brings the reflux ratio onto the Newton method's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/host/command.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;

namespace {

using kdx::test::Json;
using kdx::test::Parser;

const fs::path kCloseBoilingSplitterSource = KDX_SOURCE_DIR;
const char* kFile = "tests/cases/columns/c3-splitter.toml";

// The fixture under `algorithm`, with `extra` lines under [COLUMN], run as `koldrax run --json`;
// the run's messages into `messages` when asked.
Json run(const std::string& algorithm, const std::string& extra, const std::string& name,
         std::string* messages = nullptr) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kdx_c3_" + name);
  fs::create_directories(dir);
  const fs::path copy = dir / (name + ".toml");
  std::ifstream in(kCloseBoilingSplitterSource / kFile);
  std::ofstream out(copy);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ALGORITHM", 0) == 0) continue;
    out << line << "\n";
    if (line == "[COLUMN]") out << "ALGORITHM = \"" << algorithm << "\"\n" << extra;
  }
  out.close();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  kdx::host::main_command({"run", "--json", copy.string()});
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string text = ::testing::internal::GetCapturedStdout();
  if (messages) *messages = err;
  Json doc;
  EXPECT_TRUE(Parser(text).parse(doc)) << err;
  return doc;
}

// The reflux ratio from the document: stage 1's liquid less the distillate, over the distillate.
double reflux_ratio(const Json& doc) {
  double d = 0;
  for (const auto& s : doc["streams"].arr)
    if (s["kind"].str == "product" && s["stage"].n() == 1) d += s["flow"].n();
  return (doc["stages"].arr[0]["L"].n() - d) / d;
}

// Propylene over propane relative volatility of the equation of state at the bubble point of a
// stage's liquid, by the property system's own flash.
double eos_volatility(const Json& stage) {
  std::ostringstream z, p;
  z.precision(17), p.precision(17);
  z << stage["x"]["PROPYLENE"].n() << "," << stage["x"]["PROPANE"].n();
  p << stage["P"].n();
  ::testing::internal::CaptureStdout();
  kdx::host::flash_command({"--method", "PENG-ROB", "--components", "PROPYLENE,PROPANE", "--z", z.str(), "--P",
                            p.str(), "--vf", "0", "--json"});
  Json f;
  EXPECT_TRUE(Parser(::testing::internal::GetCapturedStdout()).parse(f));
  return f["K"].arr.at(0).n() / f["K"].arr.at(1).n();
}

// The largest |ln| of the profile's relative volatility over the equation of state's.
double worst_volatility_error(const Json& doc) {
  double worst = 0;
  for (const auto& st : doc["stages"].arr) {
    if (!(st["L"].n() > 0 && st["V"].n() > 0)) continue;
    const double a = (st["y"]["PROPYLENE"].n() / st["x"]["PROPYLENE"].n()) /
                     (st["y"]["PROPANE"].n() / st["x"]["PROPANE"].n());
    worst = std::max(worst, std::fabs(std::log(a / eos_volatility(st))));
  }
  return worst;
}

double distillate_purity(const Json& doc) {
  for (const auto& s : doc["streams"].arr)
    if (s["kind"].str == "product" && s["stage"].n() == 1) return s["x"]["PROPYLENE"].n();
  return 0;
}

// The Newton method's column, converged once for the tests of this file.
const Json& newton_column() {
  static const Json doc = run("NEWTON", "", "newton");
  return doc;
}

TEST(CloseBoilingSplitter, AuditSeesTheVolatilityErrorThatMovesTheRefluxRatio) {
  const Json& newton = newton_column();
  ASSERT_EQ(newton["status"].n(), 0) << newton["message"].str;
  const Json loose = run("STANDARD", "", "standard");
  ASSERT_EQ(loose["status"].n(), 0) << loose["message"].str;
  const Json tight = run("STANDARD", "TOL-OL = 1e-6\n", "standard_tight");
  ASSERT_EQ(tight["status"].n(), 0) << tight["message"].str;

  // Every run meets the purity it was given.
  for (const Json* d : {&newton, &loose, &tight}) EXPECT_NEAR(distillate_purity(*d), 0.995, 2e-6);

  // The default tolerance leaves a one-signed volatility error of a few 1e-4 on the stages: the
  // reflux ratio comes out low by about 1 %; at a hundredth of the tolerance it is the Newton
  // method's.
  const double rr = reflux_ratio(newton);
  EXPECT_GT(rr, 15.0);
  EXPECT_LT(rr, 30.0);
  EXPECT_NEAR(reflux_ratio(loose), rr, 0.02 * rr);
  EXPECT_NEAR(reflux_ratio(tight), rr, 1e-3 * rr);

  // The audit's component relation bounds the volatility error found by the flash (in a binary
  // the two components' errors differ by it), while the sums stay several times below it.
  const double found = worst_volatility_error(loose);
  EXPECT_GT(found, 2e-4);
  const Json& audit = loose["audit"];
  ASSERT_EQ(audit.kind, Json::Object);
  EXPECT_TRUE(audit["passed"].b);
  const double component = audit["component_equilibrium"]["error"].n();
  EXPECT_GT(component, 0.45 * found);
  EXPECT_LT(component, 1.5 * found);
  EXPECT_LT(audit["dew_point"]["error"].n(), component / 3);
  EXPECT_LT(audit["bubble_point"]["error"].n(), component / 3);
  // The converged Newton column carries the equation of state's volatility.
  EXPECT_LT(worst_volatility_error(newton), 1e-5);
  EXPECT_LT(newton["audit"]["component_equilibrium"]["error"].n(), 1e-5);
}

// NONIDEAL's continuation solves its stage system densely, and the work space once had no room
// for it on a column this long: every component balance then failed and the outside loop stalled
// at some 45 times its tolerance (-100), whatever the damping. With the room it converges and
// meets the purity at the Newton method's reflux ratio within the default tolerance's reach.
TEST(CloseBoilingSplitter, NonidealConvergesThePinchedSplitter) {
  const Json& newton = newton_column();
  ASSERT_EQ(newton["status"].n(), 0) << newton["message"].str;
  std::string messages;
  const Json doc = run("NONIDEAL", "", "nonideal", &messages);
  ASSERT_EQ(doc["status"].n(), 0) << messages;
  EXPECT_TRUE(doc["audit"]["passed"].b);
  EXPECT_NEAR(distillate_purity(doc), 0.995, 2e-6);
  const double rr = reflux_ratio(newton);
  EXPECT_NEAR(reflux_ratio(doc), rr, 0.02 * rr);
}

}  // namespace
