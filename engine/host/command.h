// The `koldrax` command's verbs, callable from tests.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"

namespace kdx::host {

// Counts of the input check's findings by level: level 1 errors stop the block; level 2 is input
// missing or reset (an underspecified column, say), which the check does not pass either; level 3
// warnings. Every command that calculates a block gives the same verdict from them.
struct InputCheck {
  long long errors = 0, incomplete = 0, warnings = 0;
  bool passed() const { return errors + incomplete == 0; }
};

// The findings among the messages issued from position `first_message` on.
InputCheck input_check_tally(std::size_t first_message);

// Whether a block status fails the command: an error, where a warning status (a bypass, a
// result with a remark) leaves a column every command reports as `run` does.
bool block_status_failed(Int status);

// The closing line of a calculation whose input check did not pass; empty when it passed.
std::string input_check_not_passed(const InputCheck& c);

// The terminal unit of the engine's messages: standard error when standard output carries a JSON
// document, else standard output.
void open_terminal(bool json);

// Runs the command line (without the program name); returns the exit status.
int main_command(const std::vector<std::string>& args);

// `koldrax flash ...`: one flash of a mixture with the property system.
int flash_command(const std::vector<std::string>& args);

// `koldrax eo [--json] FILE`: the converged column's Newton system solved as an open equation
// system by the engine (docs/usage.md).
int eo_command(const std::vector<std::string>& args);

}  // namespace kdx::host
