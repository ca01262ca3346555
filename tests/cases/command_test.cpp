#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/host/command.h"
#include "engine/host/input_file.h"

using kdx::host::main_command;

TEST(Command, HelpAndUsageErrors) {
  EXPECT_EQ(main_command({"--help"}), 0);
  EXPECT_EQ(main_command({}), 2);
  EXPECT_EQ(main_command({"frobnicate"}), 2);
  EXPECT_EQ(main_command({"run"}), 2);
}

TEST(Command, MissingOrMalformedInputIsExitTwo) {
  EXPECT_EQ(main_command({"run", "/nonexistent/column.toml"}), 2);
  std::string path = ::testing::TempDir() + "bad.toml";
  std::ofstream(path) << "[column\nstages = \n";
  EXPECT_EQ(main_command({"check", path}), 2);
}

namespace {

struct Refusal {
  int status;
  std::string err;
};

Refusal check_file(const std::string& path) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Refusal r{main_command({"check", path}), ""};
  r.err = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  return r;
}

void expect_one_line(const Refusal& r, const std::string& path, const std::string& says) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("koldrax: " + path + ":", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

}  // namespace

// A directory or a device reads as an empty file to a stream: the host says what it is
// instead of reporting the keys an empty file lacks.
TEST(Command, DirectoryOrDeviceIsNotAReadableFile) {
  const std::string dir = ::testing::TempDir() + "kdx_dir.toml";
  std::filesystem::create_directories(dir);
  expect_one_line(check_file(dir), dir, "not a readable file (a directory)");
  expect_one_line(check_file("/dev/null"), "/dev/null", "not a readable file");
}

// Nesting a parser takes one stack frame a level for: a table header 400 000 levels deep, lists
// and inline tables nested as deep, each refused with its line instead of overflowing the stack.
TEST(Command, DeepNestingIsRefusedWithItsLine) {
  const std::string path = ::testing::TempDir() + "kdx_deep.toml";
  const int deep = 400000;
  std::string dotted;
  dotted.reserve(2 * deep);
  for (int k = 0; k < deep; ++k) dotted += k ? ".a" : "a";
  const std::string texts[] = {
      "COMPONENTS = [\"BENZENE\"]\n[" + dotted + "]\n",
      "COMPONENTS = [\"BENZENE\"]\nA = " + std::string(deep, '[') + std::string(deep, ']') + "\n",
      "COMPONENTS = [\"BENZENE\"]\n" + dotted + " = 1\n",
  };
  for (const auto& text : texts) {
    std::ofstream(path) << text;
    expect_one_line(check_file(path), path + ":2", "nested deeper than 64 levels");
  }
}

TEST(Command, InputFilePastTheSizeLimitIsRefused) {
  const std::string path = ::testing::TempDir() + "kdx_big.toml";
  {
    std::ofstream f(path);
    const std::string comment = "# " + std::string(1022, 'x') + "\n";
    for (int k = 0; k < 5 * 1024; ++k) f << comment;  // 5 MB of comments
  }
  expect_one_line(check_file(path), path, "larger than 4 MB");
  std::filesystem::remove(path);
}

// The depth counts one level per table-header part, dotted key part, list and inline table;
// dots inside strings, numbers and comments are not levels.
TEST(Command, NestingDepthOfTomlTexts) {
  const struct {
    const char* text;
    int deepest;
  } cases[] = {
      {"A = 1\n", 1},
      {"[COLUMN]\nNSTAGE = 10\n", 2},
      {"[COLUMN.COL-SPECS]\nRR = 2.5\n", 3},
      {"[COLUMN]\nFEEDS = [{ STREAM = \"F\", STAGE = 5 }]\n", 4},
      {"A = [[[1]]]\n", 4},
      {"X = { a.b = 1 }\n", 3},
      {"[[A.B]]\nC = 1\n", 4},
      {"\"a.b.c\" = 1.5e-3  # d.e.f.g\n", 1},
      {"S = \"\"\"\n[a.b.c.d]\n\"\"\"\n", 1},
      {"A = [\n [1],\n [2],\n]\n", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(kdx::host::toml_nesting(c.text).deepest, c.deepest) << c.text;
  EXPECT_EQ(kdx::host::toml_nesting("A = 1\n\n[B.C.D]\n").line, 3);
}
