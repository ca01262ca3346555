// The `koldrax` command line: each command's usage text, its options read from the arguments, and
// the one-line usage error.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kdx::host {

// The usage of `koldrax` ("") or of one of its commands (run, check, eo).
const std::string& command_usage(const std::string& command);

// The program's version, as `koldrax --version` prints it.
std::string version_line();

// Says on one line what is wrong with the command line and where its usage is; answers 2, the
// exit status of a usage error.
int usage_error(const std::string& command, const std::string& what);

// What a command accepts: options alone and options followed by a value.
struct CommandOptions {
  std::vector<std::string> flags;
  std::vector<std::string> valued;
};

// The command's arguments sorted: the options given (a valued one with its value, in the order
// given) and the other arguments, its files.
struct CommandArgs {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> files;
  bool has(const std::string& option) const;
};

// False with `what` said when an argument is an option the command does not take, a valued option
// has no value, or the arguments name other than one input file.
bool read_command_args(const std::string& command, const std::vector<std::string>& args, const CommandOptions& accepted,
                       CommandArgs& out, std::string& what);

// True when the arguments ask for the command's usage (--help, -h).
bool asks_for_help(const std::vector<std::string>& args);

}  // namespace kdx::host
