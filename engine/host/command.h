// The `koldrax` command's verbs, callable from tests.
#pragma once
#include <string>
#include <vector>

namespace kdx::host {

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
