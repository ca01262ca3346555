// command_line: the usage texts of `koldrax` and its commands, and the reading of a command's
// options.
//
// In:     the command's name and arguments, the options it takes.
// Out:    the options given and the file arguments; a usage error as one line on standard error.
// Status: false (said in `what`) for an option the command does not take, one without its value, or
//         other than one input file.
// Kept:   none.
#include "engine/host/command_line.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <string>

#ifndef KDX_VERSION
// Stands in when the build does not define KDX_VERSION. A definition from the build must be a
// string literal too, since version_line appends it to a std::string.
#define KDX_VERSION "unknown"
#endif

namespace kdx::host {
namespace {

// The general usage, which command_usage also gives for a name it has no text for. Adjacent
// literals join into one string, so every line carries its own newline.
const char* const kCommandLineUsage =
    "usage: koldrax COMMAND [OPTIONS] FILE\n"
    "\n"
    "KOLDRAX calculates multistage fractionation columns from a column input file (docs/input.md).\n"
    "\n"
    "commands:\n"
    "  run FILE     check and calculate the column, write its report (FILE.rep) and history (FILE.his)\n"
    "  check FILE   check the column input file and print its messages\n"
    "  eo FILE      converge the column, then solve it as an open equation system\n"
    "  flash ...    flash a mixture with the property system\n"
    "\n"
    "  koldrax COMMAND --help   a command's own options\n"
    "  koldrax --version        the version\n";

// Plain text that the parser never reads: an option added here is still refused until main_command
// also lists it in the accepted flags of run, and the reverse leaves it undocumented.
const char* const kRunUsage =
    "usage: koldrax run [OPTIONS] FILE\n"
    "\n"
    "Checks the column input FILE, calculates the column, prints its report and writes it to FILE's\n"
    "name with .rep, with the run's history in .his, beside FILE. Exit status: 0 the block ran without\n"
    "an error, 1 the input check or the calculation failed, 2 a usage error or a file not read.\n"
    "\n"
    "options:\n"
    "  --json        print the results as one JSON document on standard output (docs/results.md)\n"
    "  --csv         also write the stage profiles, a row a stage, to FILE's name with .csv\n"
    "  --summary     also write the block's results-summary records to FILE's name with .sum\n"
    "  --hierarchy   also write the results hierarchy the block wrote to FILE's name with .hier\n"
    "  --restart     start from the profiles in FILE's .prof; store this run's there if it converges\n"
    "  --size-only   size again, unsolved, the column the last converged --restart run kept\n"
    "  -h, --help    this text\n"
    "\n"
    "With --json, progress and messages go to standard error. --restart and --size-only: docs/results.md.\n";

const char* const kCheckUsage =
    "usage: koldrax check FILE\n"
    "\n"
    "Checks the column input FILE without calculating it and prints the check's messages.\n"
    "Exit status: 0 the check passed, 1 it found errors or missing input, 2 a usage error or a file\n"
    "not read.\n";

const char* const kEoUsage =
    "usage: koldrax eo [OPTIONS] FILE\n"
    "\n"
    "Converges the column of FILE with its own method, then solves its Newton system as an open\n"
    "equation system, the way an equation-oriented flowsheet does, and prints the block's results\n"
    "from that solution (docs/engine.md). A flag file BLOCKID.KOLDRAX.SPC beside FILE sets the\n"
    "block's specification flags.\n"
    "\n"
    "options:\n"
    "  --json               print the unknowns, the residuals and the results as JSON\n"
    "  --open-feeds         make the split of each feed the column flashes part of the system\n"
    "  --stage-pressures    make every stage pressure an unknown, on its pressure section's line\n"
    "  --profile            make the top pressure and the drops the pressure unknowns\n"
    "  --feed-drops         make each feed's pressure drop onto its stage an unknown\n"
    "  --condenser-duty     make the condenser's duty and its total duty unknowns\n"
    "  --reinit             re-initialise the block before it hands out its unknowns\n"
    "  --component-flows    make the streams' unknowns their component flows\n"
    "  --names FLOW|MOLE_FL name those unknowns FLOW, ENTH or MOLE_FL, MOLE_ENTH (the default)\n"
    "  --free NAME          leave free an unknown the flowsheet holds\n"
    "  --hold NAME[=VALUE]  hold an unknown, at VALUE when given (\"BT.SPC.PSPEC_15=1.1 atm\")\n"
    "  -h, --help           this text\n";

}  // namespace

// The reference stays valid after the call because the texts live in a static map. A command
// without an entry, such as flash, gets the general usage instead of an error.
const std::string& command_usage(const std::string& command) {
  // Built once, on the first call. The "" entry must stay: the fallback below reads it with at(),
  // which throws when the key is absent.
  static const std::map<std::string, std::string> texts = {
      {"", kCommandLineUsage}, {"run", kRunUsage}, {"check", kCheckUsage}, {"eo", kEoUsage}};
  const auto it = texts.find(command);
  return it == texts.end() ? texts.at("") : it->second;
}

std::string version_line() { return std::string("koldrax ") + KDX_VERSION + "\n"; }

// Returning the status lets a caller report and leave in one statement. With an empty command the
// hint reads "see koldrax --help", with "run" it reads "see koldrax run --help".
int usage_error(const std::string& command, const std::string& what) {
  std::cerr << "koldrax: " << what << "; see koldrax " << (command.empty() ? "" : command + " ") << "--help\n";
  return 2;
}

// Compares the full spelling, dashes included, and ignores the value. An option given twice is
// simply present.
bool CommandArgs::has(const std::string& option) const {
  return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == option; });
}

// Looks at every position, so "run FILE --help" counts as well. main_command asks this before
// read_command_args, which would refuse --help as an unknown option.
bool asks_for_help(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// Appends to `out` without clearing it, so the caller passes an empty one. After a false return it
// may hold the arguments read before the fault.
bool read_command_args(const std::string& command, const std::vector<std::string>& args, const CommandOptions& accepted,
                       CommandArgs& out, std::string& what) {
  // Only a whole match counts: no abbreviations, and "--names=FLOW" is not taken for "--names".
  auto among = [](const std::vector<std::string>& names, const std::string& a) {
    return std::find(names.begin(), names.end(), a) != names.end();
  };
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    // A lone "-" or a name that does not start with one is a file.
    if (a.size() < 2 || a[0] != '-') {
      // An empty argument lands here too. Files and options may come in either order.
      out.files.push_back(a);
    } else if (among(accepted.flags, a)) {
      out.options.emplace_back(a, std::string());
    } else if (among(accepted.valued, a)) {
      // The next argument is the value whatever it looks like, even with a leading dash; only a
      // missing or empty one is refused.
      if (k + 1 >= args.size() || args[k + 1].empty()) {
        what = "option '" + a + "' of " + command + " needs a value";
        return false;
      }
      // Stepping k past the value keeps it from being read again as a file: in "--names FLOW
      // x.toml", k goes from 0 to 1 here and the loop resumes at x.toml.
      out.options.emplace_back(a, args[++k]);
    } else {
      what = "unknown option '" + a + "' for " + command;
      return false;
    }
  }
  // Counted only after the loop, so a bad option is reported ahead of a wrong number of files.
  // Callers rely on this check when they take files[0].
  if (out.files.size() == 1) return true;
  what = out.files.empty() ? command + " needs an input file"
                           : command + " takes one input file, not " + std::to_string(out.files.size());
  return false;
}

}  // namespace kdx::host
