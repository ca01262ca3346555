#include "engine/host/command.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/host/input_file.h"
#include "engine/host/results_json.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "core/intv_words.h"

namespace kdx::host {
namespace {

const char* kUsage =
    "usage: koldrax COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  run FILE      check the column input FILE, calculate the column and write its report\n"
    "  run --json FILE\n"
    "                the same, printing the results as JSON on standard output (docs/results.md);\n"
    "                progress and messages go to standard error\n"
    "  check FILE    check the column input FILE and print the messages\n"
    "  flash ...     flash a mixture with the property system (koldrax flash --help)\n"
    "  --help        this text\n";

int usage_error(const std::string& what) {
  std::cerr << "koldrax: " << what << "\n" << kUsage;
  return 2;
}

// Opens and parses the input; on failure prints one line and returns false.
bool read_input(const std::string& path, toml::table& out) {
  std::string problem;
  if (read_input_file(path, out, problem)) return true;
  std::cerr << "koldrax: " << problem << "\n";
  return false;
}

// Counts of the input check's findings by level, for the closing line: level 1 errors stop the
// block; level 2 is input missing or reset (an underspecified column, say), which the check
// does not pass either; levels 3 and up are warnings and advice.
struct Tally {
  Int errors = 0, incomplete = 0, warnings = 0;
};

Tally tally(size_t from) {
  Tally t;
  const auto& m = dms::messages();
  for (size_t k = from; k < m.size(); ++k) {
    if (m[k].level <= 1)
      ++t.errors;
    else if (m[k].level == 2)
      ++t.incomplete;
    else if (m[k].level == 3)
      ++t.warnings;
  }
  return t;
}

// The history lines of the input check that are not messages (the terminal has shown those):
// its notes, among them the checks that are not built yet, so that a file whose checks were
// skipped does not look fully checked. Each message sits in the history as its header line
// (" ** ") and its own lines.
std::vector<std::string> history_notes(size_t first_line, size_t first_message) {
  std::vector<std::string> notes;
  const auto& h = rt::buffer(dms::kHistoryUnit);
  const auto& m = dms::messages();
  size_t next = first_message;
  for (size_t k = first_line; k < h.size(); ++k) {
    if (h[k].rfind(" ** ", 0) == 0 && next < m.size()) {
      k += m[next++].lines.size();
      continue;
    }
    notes.push_back(h[k]);
  }
  return notes;
}

// Only an error fails a run: the model hands the severity of its end-of-block message to the
// block's status record (1 error, 2 warning), so a bypass the status map calls a warning (a
// zero feed, say) exits 0. A negative status handed over without a severity (a code without a
// table text, a capability not built yet) has not produced a result and counts as an error.
bool block_failed(Int status) {
  if (status >= 0) return false;
  const auto& rec = dms::status_record();
  return !(rec.mstas1_calls > 0 && rec.last_statmsg == 2);
}

// With `json` the results go to standard output as one JSON document and everything the
// terminal would show goes to standard error, so a script reads the output as it stands.
int run_file(const std::string& path, bool calculate_too, bool json = false) {
  std::ostream& say = json ? std::cerr : std::cout;
  toml::table input;
  if (!read_input(path, input)) return 2;
  // The translation works in memory: a faulty file writes nothing.
  start_engine("", "", false);
  Block b;
  Translation t;
  InputError err;
  if (!translate(input, b, t, err) || !prepare_feeds(b, t, err)) {
    std::cerr << "koldrax: " << path << ": " << err.key << ": " << err.problem << "\n";
    rt::close_all();
    return 2;
  }
  std::filesystem::path p(path);
  std::string stem = (p.parent_path() / p.stem()).string();
  // Files that belong to the block (its specification flags) are looked for beside its input.
  uu::set_block_file_folder(p.parent_path().string());
  if (calculate_too) {
    rt::open_file(dms::kHistoryUnit, stem + ".his");
    rt::open_file(dms::kReportUnit, stem + ".rep");
  }
  if (json)
    rt::open_stderr(dms::kTerminalUnit);
  else
    rt::open_stdout(dms::kTerminalUnit);
  const size_t first = dms::messages().size();
  const size_t first_line = calculate_too ? 0 : rt::buffer(dms::kHistoryUnit).size();
  Int errors = check(b);
  Tally n = tally(first);
  if (!calculate_too) {
    const auto notes = history_notes(first_line, first);
    if (!notes.empty()) say << "history of the input check:\n";
    for (const auto& line : notes) say << line << "\n";
  }
  say << "input check of block " << b.id << ": " << n.errors << " error(s), " << n.incomplete
        << " missing or reset input(s), " << n.warnings << " warning(s)";
  if (!calculate_too) say << (n.errors + n.incomplete > 0 ? ": not passed" : ": passed");
  say << "\n";
  if (errors > 0) {
    if (calculate_too) say << "block " << b.id << " is not calculated: its input has errors\n";
    discard(b);
    rt::close_all();
    return 1;
  }
  if (!calculate_too) {
    discard(b);
    rt::close_all();
    return n.incomplete > 0 ? 1 : 0;
  }
  calculate(b);
  const std::string results = json ? results_json(b, t) : std::string();
  Int status = b.blkctl[4];
  const bool failed = block_failed(status);
  report(b);
  rt::close_all();
  if (json)
    std::cout << results << std::flush;
  else if (std::ifstream rep(stem + ".rep"); rep)
    say << rep.rdbuf() << "\n";
  say << "block " << b.id << " status " << status;
  if (!uu::last_block_message().text.empty()) say << ": " << uu::last_block_message().text;
  say << "\nreport: " << stem << ".rep\nhistory: " << stem << ".his\n";
  discard(b);
  rt::close_all();
  return failed ? 1 : 0;
}

}  // namespace

int main_command(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("no command given");
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (cmd == "flash") return flash_command({args.begin() + 1, args.end()});
  if (cmd == "run" || cmd == "check") {
    std::vector<std::string> rest(args.begin() + 1, args.end());
    bool json = false;
    if (cmd == "run")
      for (auto it = rest.begin(); it != rest.end(); ++it)
        if (*it == "--json") {
          json = true;
          rest.erase(it);
          break;
        }
    if (rest.size() != 1) return usage_error(cmd + " takes one input file");
    return run_file(rest[0], cmd == "run", json);
  }
  return usage_error("unknown command '" + cmd + "'");
}

}  // namespace kdx::host
