// The JSON document a `koldrax` command prints, for tests that run the command in process.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/command.h"
#include "tests/support/json.h"

namespace kdx::test {

// The command's JSON document for arguments args: its exit code in rc, its terminal messages in
// err when asked for. Output that is not one JSON document fails the test.
inline Json command_json(const std::vector<std::string>& args, int& rc, std::string* err = nullptr) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  rc = kdx::host::main_command(args);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (err) *err = said;
  Json j;
  EXPECT_TRUE(Parser(out).parse(j)) << out.substr(0, 400);
  return j;
}

}  // namespace kdx::test
