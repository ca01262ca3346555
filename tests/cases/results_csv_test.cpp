// `koldrax run --csv`: the stage profiles beside the input, one row a stage, holding the numbers of
// `--json`'s stage rows exactly, with the columns of the column's kind (two liquids, films).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host/command.h"
#include "engine/host/results_csv.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;

namespace {

using kdx::test::Json;
using kdx::test::Parser;

// A CSV text as rows of fields, quoted fields read back.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (quoted) {
      if (c == '"' && k + 1 < text.size() && text[k + 1] == '"')
        field += '"', ++k;
      else if (c == '"')
        quoted = false;
      else
        field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      row.push_back(field);
      field.clear();
      if (c == '\n') rows.push_back(row), row.clear();
    } else {
      field += c;
    }
  }
  return rows;
}

// The JSON value a CSV field must hold: a number read back to the same double, a null empty.
void expect_same(const std::string& field, const Json& v, const std::string& where) {
  if (v.kind != Json::Number) {
    EXPECT_EQ(field, "") << where;
    return;
  }
  ASSERT_FALSE(field.empty()) << where;
  EXPECT_EQ(std::strtod(field.c_str(), nullptr), v.n()) << where << ": " << field;
}

struct CsvCase {
  const char* example;
  bool three_phase, rate_based;
};

class RunCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(RunCsv, HoldsTheJsonStageRows) {
  const CsvCase c = GetParam();
  const fs::path dir = fs::path(::testing::TempDir()) / (std::string("kdx_csv_") + c.example);
  fs::create_directories(dir);
  const fs::path input = dir / (std::string(c.example) + ".toml");
  fs::copy_file(fs::path(KDX_SOURCE_DIR) / "examples" / input.filename(), input, fs::copy_options::overwrite_existing);
  fs::remove(dir / (std::string(c.example) + ".csv"));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(kdx::host::main_command({"run", "--json", "--csv", input.string()}), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(err.find("stage profiles: " + (dir / c.example).string() + ".csv"), std::string::npos) << err;
  Json doc;
  ASSERT_TRUE(Parser(out).parse(doc));
  std::ifstream in(dir / (std::string(c.example) + ".csv"));
  std::stringstream text;
  text << in.rdbuf();
  const auto rows = csv_rows(text.str());
  const auto& stages = doc["stages"].arr;
  ASSERT_GT(stages.size(), 2u);
  ASSERT_EQ(rows.size(), stages.size() + 1);

  // The header: the columns of the column's kind, each with its unit; where each value sits.
  std::vector<std::pair<std::string, std::vector<std::string>>> want = {{"stage", {"stage"}},  {"T [K]", {"T"}},
                                                                        {"P [N/m2]", {"P"}},   {"L [kmol/s]", {"L"}},
                                                                        {"V [kmol/s]", {"V"}}, {"Q [W]", {"Q"}}};
  auto per_component = [&](const std::string& key) {
    for (const Json& n : doc["components"].arr) want.push_back({key + " " + n.str + " [-]", {key, n.str}});
  };
  per_component("x");
  per_component("y");
  if (c.three_phase) {
    want.push_back({"L1 [kmol/s]", {"L1"}});
    want.push_back({"L2 [kmol/s]", {"L2"}});
    per_component("x1");
    per_component("x2");
  }
  if (c.rate_based) want.push_back({"T_interface [K]", {"rate_based", "T_interface"}});
  ASSERT_EQ(rows[0].size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(rows[0][k], want[k].first);

  int interfaces = 0;
  for (size_t j = 0; j < stages.size(); ++j) {
    ASSERT_EQ(rows[j + 1].size(), want.size()) << "stage " << j + 1;
    for (size_t k = 0; k < want.size(); ++k) {
      const Json* v = &stages[j];
      for (const std::string& key : want[k].second) v = &(*v)[key];
      expect_same(rows[j + 1][k], *v, "stage " + std::to_string(j + 1) + " " + want[k].first);
    }
    interfaces += stages[j].has("rate_based");
  }
  // A rate-based column's films are on its packed stages, not on its condenser and reboiler.
  if (c.rate_based) {
    EXPECT_GT(interfaces, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, RunCsv,
                         ::testing::Values(CsvCase{"benzene-toluene", false, false},
                                           CsvCase{"water-butanol", true, false},
                                           CsvCase{"benzene-toluene-rate-based", false, true}),
                         [](const auto& info) {
                           std::string n = info.param.example;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// Nulls are empty fields, a name holding the separator is quoted, and text that is not a results
// document gives no table rather than a wrong one.
TEST(ResultsCsv, NullsQuotesAndRefusals) {
  const std::string doc =
      R"({"components": ["A,1", "B"], "stages": [)"
      R"({"stage": 1, "T": 350.5, "P": null, "L": 1, "V": 0, "Q": -2.5e6, "x": {"A,1": 0.25, "B": 0.75},)"
      R"( "y": {"A,1": null, "B": 0.5}}]})";
  const auto rows = csv_rows(kdx::host::results_csv(doc));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][6], "x A,1 [-]");
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "350.5", "", "1", "0", "-2500000", "0.25", "0.75", "", "0.5"}));
  EXPECT_NE(kdx::host::results_csv(doc).find("\"x A,1 [-]\""), std::string::npos);
  for (const char* bad : {"", "{", "{\"stages\": 3}", "[1, 2]"}) EXPECT_EQ(kdx::host::results_csv(bad), "") << bad;
}

}  // namespace
