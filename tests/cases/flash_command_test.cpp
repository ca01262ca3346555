// The `koldrax flash` command: arguments, the JSON object, and the exit statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/host/command.h"

using kdx::host::main_command;

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run(std::vector<std::string> args) {
  args.insert(args.begin(), "flash");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int st = main_command(args);
  Outcome r{st, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return r;
}

// The number after "key": in a one-line JSON object (first occurrence).
double value(const std::string& json, const std::string& key) {
  const size_t p = json.find("\"" + key + "\": ");
  EXPECT_NE(p, std::string::npos) << key;
  return p == std::string::npos ? NAN : std::strtod(json.c_str() + p + key.size() + 4, nullptr);
}

const std::vector<std::string> kFeed = {"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.4,0.6",
                                        "--P", "101325"};

std::vector<std::string> with(std::vector<std::string> extra) {
  std::vector<std::string> a = kFeed;
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

}  // namespace

TEST(FlashCommand, BadArgumentsNameTheArgumentAndExitTwo) {
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {with({}), "--T/--vf/--duty"},
      {with({"--T", "350", "--vf", "0.5"}), "--T/--vf/--duty"},
      {with({"--T", "-3"}), "--T"},
      {with({"--vf", "1.5"}), "--vf"},
      {with({"--T", "350", "--phases", "4"}), "--phases"},
      {with({"--T", "350", "--frob", "1"}), "--frob"},
      {with({"--T"}), "--T"},
      {{"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.4", "--P", "1e5", "--T", "350"}, "--z"},
      {{"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.4,x", "--P", "1e5", "--T", "350"}, "--z"},
      {{"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.4,0.6", "--P", "0", "--T", "350"}, "--P"},
      {{"--method", "NOSUCH", "--components", "benzene", "--z", "1", "--P", "1e5", "--T", "350"}, "--method"},
      {{"--method", "IDEAL", "--components", "unobtainium", "--z", "1", "--P", "1e5", "--T", "350"}, "--components"},
      {{"--components", "benzene", "--z", "1", "--P", "1e5", "--T", "350"}, "--method"},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.named;
    EXPECT_EQ(r.err.rfind(std::string("koldrax flash: ") + c.named + ":", 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// The bubble point of a benzene-toluene liquid, its JSON object, and a duty flash given the
// duty the bubble-point flash printed, which lands on the same state.
TEST(FlashCommand, JsonObjectAndDutyRoundTrip) {
  Outcome b = run(with({"--vf", "0", "--json"}));
  ASSERT_EQ(b.status, 0) << b.err;
  for (const char* key : {"\"T\"", "\"P\"", "\"vf\"", "\"duty\"", "\"converged\": true", "\"phases\"",
                          "\"name\": \"liquid1\"", "\"fraction\"", "\"x\"", "\"enthalpy\"", "\"K\""})
    EXPECT_NE(b.out.find(key), std::string::npos) << key << " in " << b.out;
  const double T = value(b.out, "T");
  EXPECT_NEAR(T, 368.5, 1.0);  // benzene-toluene bubble point at 0.4 benzene, 1 atm
  EXPECT_EQ(value(b.out, "vf"), 0.0);
  const std::string duty = b.out.substr(b.out.find("\"duty\": ") + 8);
  Outcome d = run(with({"--duty", duty.substr(0, duty.find(',')), "--json"}));
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_NEAR(value(d.out, "T"), T, 1e-5);
  EXPECT_NEAR(value(d.out, "vf"), 0.0, 1e-6);
}

TEST(FlashCommand, ThreePhasesShowTheSecondLiquid) {
  Outcome r = run({"--method", "NRTL", "--components", "water,1-butanol", "--z", "0.6,0.4", "--P", "101325", "--T",
               "355", "--phases", "3", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"name\": \"liquid2\""), std::string::npos) << r.out;
  Outcome text = run({"--method", "NRTL", "--components", "water,1-butanol", "--z", "0.6,0.4", "--P", "101325", "--T",
                  "355", "--phases", "3"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("liquid2"), std::string::npos);
  EXPECT_NE(text.out.find("Water"), std::string::npos);
}

// A bubble point above every temperature of the range: the command says so and exits 1.
TEST(FlashCommand, NoSolutionSaysSoAndExitsOne) {
  Outcome r = run({"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.5,0.5", "--P", "1e12", "--vf", "0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("did not converge"), std::string::npos);
  Outcome j = run({"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.5,0.5", "--P", "1e12", "--vf", "0",
               "--json"});
  EXPECT_EQ(j.status, 1);
  EXPECT_NE(j.out.find("\"converged\": false"), std::string::npos);
}
