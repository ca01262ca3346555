// What a `koldrax` command says, for tests that run the command in process: its exit code and
// everything it printed on standard output and standard error.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/command.h"

namespace kdx::test {

struct CommandOutput {
  int rc = 0;
  std::string out, err;
  std::string all() const { return out + err; }
};

inline CommandOutput command_output(const std::vector<std::string>& args) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  CommandOutput r;
  r.rc = kdx::host::main_command(args);
  r.out = ::testing::internal::GetCapturedStdout();
  r.err = ::testing::internal::GetCapturedStderr();
  return r;
}

}  // namespace kdx::test
