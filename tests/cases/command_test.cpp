#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/host/command.h"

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
