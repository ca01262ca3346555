#include "engine/host/command.h"

#include <toml++/toml.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/command_line.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/host/input_file.h"
#include "engine/host/kept_state.h"
#include "engine/host/output_files.h"
#include "engine/host/results_csv.h"
#include "engine/host/results_json.h"
#include "engine/host/timing.h"
#include "engine/dms/words.h"
#include "engine/host/hierarchy_file.h"
#include "engine/host/summary_file.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "engine/zini/zini.h"
#include "core/intv_words.h"

namespace kdx::host {
namespace {

// Opens and parses the input; on failure prints one line and returns false.
bool read_input(const std::string& path, toml::table& out) {
  std::string problem;
  if (read_input_file(path, out, problem)) return true;
  std::cerr << "koldrax: " << problem << "\n";
  return false;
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

std::string upper_case(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The report and the history are written under names of this run's own and renamed once
// complete: a reader, or a second run of the same file, never meets a cut report, and a report
// that cannot be written is said so instead of an older one standing in for it.
struct RunFile {
  std::string path, temp;
  Int unit = 0;
};

bool open_run_files(std::vector<RunFile>& files) {
  for (const RunFile& f : files)
    if (!rt::open_file(f.unit, f.temp)) {
      std::cerr << "koldrax: cannot write " << f.path << " (" << std::strerror(errno) << ")\n";
      for (const RunFile& g : files) std::filesystem::remove(g.temp);
      return false;
    }
  return true;
}

// Closes and renames the run's files; the report's text, for the terminal, in `report_text`.
bool finish_run_files(std::vector<RunFile>& files, std::string& report_text) {
  bool ok = true;
  for (const RunFile& f : files) {
    std::error_code ec;
    bool written = rt::close_file(f.unit);
    if (written && f.unit == dms::kReportUnit) {
      std::ifstream in(f.temp, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      report_text = text.str();
    }
    if (written) std::filesystem::rename(f.temp, f.path, ec);
    if (!written || ec) {
      std::cerr << "koldrax: cannot write " << f.path << (ec ? " (" + ec.message() + ")" : std::string()) << "\n";
      std::filesystem::remove(f.temp, ec);
      ok = false;
    }
  }
  return ok;
}

// With `json` the results go to standard output as one JSON document and everything the
// terminal would show goes to standard error, so a script reads the output as it stands.
// A file the run writes beside its input, whole or not at all; false (said) when it cannot.
bool write_beside(const std::string& name, const std::string& text) {
  const std::string temp = temp_name(name);
  std::ofstream f(temp, std::ios::binary);
  f << text;
  f.close();
  std::error_code ec;
  if (f) std::filesystem::rename(temp, name, ec);
  if (f && !ec) return true;
  std::cerr << "koldrax: cannot write " << name << "\n";
  std::filesystem::remove(temp, ec);
  return false;
}

// The report states the block's status near its top, before the report pass's own findings (the
// targeting's -41, say) may change it: the report then states the final one, in as many lines.
void restate_status(const std::string& report, std::string& text, const std::vector<std::string>& stated,
                    const std::vector<std::string>& final_lines) {
  std::string from, to;
  for (const auto& l : stated) from += l + "\n";
  for (const auto& l : final_lines) to += l + "\n";
  const size_t at = text.find(from);
  if (at == std::string::npos || from == to) return;
  text.replace(at, from.size(), to);
  write_beside(report, text);
}

// The input's print without its segment sizing input: a sizing-only pass sizes the column kept
// for the input it was solved for, whatever the segments asked of it then.
std::uint64_t input_print(const toml::table& input) {
  toml::table t = input;
  if (auto* col = t["COLUMN"].as_table())
    for (const char* key : {"SIZE-DATA", "SIZE-SEGMENTS", "SIZE-KEY"}) col->erase(key);
  std::ostringstream text;
  text << t;
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text.str()) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A sizing-only pass: the block becomes the kept converged one with the file's segment sizing
// input; false (said) when there is none or the file's other input is not the kept column's.
bool put_kept_column(Block& b, const std::string& path, const std::string& profiles, std::uint64_t print) {
  const std::string none = "koldrax: " + path + ": no kept column to size (a converged `koldrax run --restart " +
                           path + "` keeps one in " + profiles + ")\n";
  std::error_code ec;
  if (!b.sizing_data) {
    std::cerr << "koldrax: " << path << ": --size-only sizes the column's segments: COLUMN.SIZE-DATA is not \"YES\"\n";
    return false;
  }
  if (!std::filesystem::exists(profiles, ec)) {
    std::cerr << none;
    return false;
  }
  if (!zini::load(profiles)) {
    std::cerr << "koldrax: " << profiles << ": not a file of stored profiles\n";
    return false;
  }
  switch (put_converged_block(b, print)) {
    case KeptBlock::Put:
      return true;
    case KeptBlock::None:
      std::cerr << none;
      return false;
    case KeptBlock::OtherInput:
      break;
  }
  std::cerr << "koldrax: " << path << ": the input is not the one the column kept in " << profiles
            << " was solved for (only SIZE-DATA, SIZE-SEGMENTS and SIZE-KEY may change): run it with --restart\n";
  return false;
}

// The set-up's refusal of a column without reboiler whose bottom stage gets no vapour names no
// feed: a feed given on the bottom stage under the default convention sends its vapour to the
// stage above, which a user feeding stripping steam there does not expect. The note names such
// feeds and the convention that feeds them on their stage.
std::vector<std::string> bottom_vapour_notes(const toml::table& given, size_t first_message) {
  const auto& m = dms::messages();
  const bool refused = std::any_of(m.begin() + std::ptrdiff_t(first_message), m.end(), [](const dms::Message& x) {
    return !x.lines.empty() && x.lines[0].find("A VAPOR FEED/PUMPAROUND TO THE BOTTOM STAGE IS REQUIRED") != std::string::npos;
  });
  toml::table input;
  InputError unused;
  if (!refused || !upper_case_keys(given, input, unused)) return {};
  const auto nstage = input["COLUMN"]["NSTAGE"].value<std::int64_t>();
  const toml::array* feeds = input["COLUMN"]["FEEDS"].as_array();
  if (!nstage || feeds == nullptr) return {};
  std::vector<std::string> notes;
  const std::string bottom = std::to_string(*nstage), above = std::to_string(*nstage - 1);
  for (const auto& f : *feeds) {
    const toml::table* t = f.as_table();
    if (t == nullptr || t->get_as<std::string>("STREAM") == nullptr || (*t)["STAGE"].value<std::int64_t>() != *nstage) continue;
    std::string conv = (*t)["FEED-CONV"].value_or(std::string("ABOVE-STAGE"));
    for (char& c : conv) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (conv != "ABOVE-STAGE") continue;
    notes.push_back("feed " + t->get_as<std::string>("STREAM")->get() + " is given on the bottom stage " + bottom +
                    ", but under the default FEED-CONV = \"ABOVE-STAGE\" its vapour enters stage " + above +
                    "; FEED-CONV = \"ON-STAGE\" in its FEEDS entry feeds it on stage " + bottom);
  }
  return notes;
}

// What `koldrax run` was asked to do beside the run itself.
struct RunFlags {
  bool json = false, csv = false, summary = false, restart = false, hierarchy = false, size_only = false;
};

int run_file(const std::string& path, bool calculate_too, const RunFlags& flags = {}) {
  const bool json = flags.json, summary = flags.summary, restart = flags.restart, hierarchy = flags.hierarchy,
             size_only = flags.size_only;
  std::ostream& say = json ? std::cerr : std::cout;
  toml::table input;
  if (!read_input(path, input)) return 2;
  // The translation works in memory: a faulty file writes nothing.
  start_engine("", "", false);
  std::filesystem::path p(path);
  std::string stem = (p.parent_path() / p.stem()).string();
  // Files that belong to the block (its specification flags, the user libraries it names) are
  // looked for beside its input.
  uu::set_block_file_folder(p.parent_path().string());
  Block b;
  Translation t;
  // A check runs no code of the file's user libraries: it reads their symbol tables.
  t.load_user_code = calculate_too;
  InputError err;
  if (!translate(input, b, t, err) || !prepare_feeds(b, t, err)) {
    std::cerr << "koldrax: " << path << ": " << err.key << ": " << err.problem << "\n";
    rt::close_all();
    return 2;
  }
  // A missing water-hydrocarbon k_ij, say, puts water's solubility in the oil off by tens of
  // times without a word from the column.
  for (const std::string& w : b.property_warnings) std::cerr << "koldrax: " << path << ": warning: " << w << "\n";
  std::vector<RunFile> files;
  if (calculate_too) {
    // Every file the run writes is its own, apart from its input and from one another (an input
    // named X.sum run with --summary would be the summary); a run killed before its renames left
    // temporaries no one else removes.
    std::vector<std::string> outputs{stem + ".his", stem + ".rep"};
    if (summary) outputs.push_back(stem + ".sum");
    if (hierarchy) outputs.push_back(stem + ".hier");
    if (flags.csv) outputs.push_back(stem + ".csv");
    if (restart) outputs.push_back(stem + ".prof");
    if (const std::string clash = output_clash(path, outputs); !clash.empty()) {
      std::cerr << "koldrax: " << clash << "\n";
      rt::close_all();
      return 2;
    }
    for (const std::string& out : outputs) remove_stale_temporaries(out);
    for (auto [unit, ext] : {std::pair{dms::kHistoryUnit, ".his"}, std::pair{dms::kReportUnit, ".rep"}})
      files.push_back({stem + ext, temp_name(stem + ext), unit});
    if (!open_run_files(files)) {
      rt::close_all();
      return 2;
    }
  }
  open_terminal(json);
  const size_t first = dms::messages().size();
  const size_t first_line = calculate_too ? 0 : rt::buffer(dms::kHistoryUnit).size();
  Int errors = check(b);
  const InputCheck n = input_check_tally(first);
  if (!calculate_too) {
    const auto notes = history_notes(first_line, first);
    if (!notes.empty()) say << "history of the input check:\n";
    for (const auto& line : notes) say << line << "\n";
  }
  say << "input check of block " << b.id << ": " << n.errors << " error(s), " << n.incomplete
        << " missing or reset input(s), " << n.warnings << " warning(s)";
  say << (n.passed() ? ": passed" : ": not passed") << "\n";
  if (errors > 0) {
    if (calculate_too) say << "block " << b.id << " is not calculated: its input has errors\n";
    discard(b);
    std::string unused;
    finish_run_files(files, unused);
    rt::close_all();
    return 1;
  }
  if (!calculate_too) {
    discard(b);
    rt::close_all();
    return n.incomplete > 0 ? 1 : 0;
  }
  // A restart: the block's stored solution is one the engine keeps (word 6 of its control record
  // 1, made 2 by results the column completed), and a stored one asks the block to start from it
  // once (word 22).
  const std::string profiles = stem + ".prof";
  const std::uint64_t print = input_print(input);
  if (size_only && !put_kept_column(b, path, profiles, print)) {
    // Refused before it ran: the report and history of the last run stand.
    discard(b);
    for (const RunFile& f : files) {
      rt::close_file(f.unit);
      std::error_code ec;
      std::filesystem::remove(f.temp, ec);
    }
    rt::close_all();
    return 2;
  }
  bool restarted = false, kept = false;
  std::string not_used;
  if (restart) {
    b.blkctl[6 - 1] = 1;
    std::error_code ec;
    if (std::filesystem::exists(profiles, ec)) {
      if (!zini::load(profiles)) {
        std::cerr << "koldrax: " << profiles << ": not a file of stored profiles\n";
        discard(b);
        std::string unused;
        finish_run_files(files, unused);
        rt::close_all();
        return 2;
      }
      // Profiles the block cannot take (another column's, copied in place) would leave it to
      // start afresh while the run says it restarted: the run says which start it made.
      not_used = stored_profiles_unusable(b, profiles);
      if (not_used.empty()) {
        // A column edited to another layout starts from the profiles its block kept and maps them
        // onto its stages itself; else the block restores the stored profiles.
        kept = start_from_kept_state(b);
        if (!kept) b.blkctl[22 - 1] = 1, keep_working_temperatures(b);
        restarted = true;
      }
    }
  }
  // The engine writes the results hierarchy only when asked to; its request for dynamic data
  // (with the summary records) stands for the whole run, so that the calculation pass sizes the
  // column's equipment for it as well.
  const Int dynamic = DMS_JQDYN.i(1);
  if (hierarchy) DMS_GLOBAL.i(dmsw::HIERARCHY) = 1;
  if (summary) DMS_JQDYN.i(1) = 1;
  if (size_only) DMS_GLOBAL.i(dmsw::RUN_MODE) = 0;
  RunTiming timing;
  clear_iterations();
  const PassClock calculation;
  calculate(b);
  timing.calculation_s = calculation.seconds();
  count_iterations(b, timing);
  DMS_GLOBAL.i(dmsw::RUN_MODE) = 1;
  DMS_GLOBAL.i(dmsw::HIERARCHY) = 0;
  Int status = b.blkctl[4];
  const bool failed = block_failed(status);
  // Only a column that converged leaves profiles worth starting from; a failed run keeps the
  // stored ones of the last run that did.
  bool stored = false;
  if (restart && !failed && results_complete(b, kept)) {
    zini::clear();
    store_profiles(b);
    keep_block_state(b);
    keep_converged_block(b, print);
    const std::string temp = temp_name(profiles);
    std::error_code ec;
    stored = zini::save(temp);
    if (stored) std::filesystem::rename(temp, profiles, ec);
    if (!stored || ec) {
      std::cerr << "koldrax: cannot write " << profiles << "\n";
      std::filesystem::remove(temp, ec);
      stored = false;
    }
  }
  // Summary records are the engine's report mode 2; the equipment tables come with its request
  // for dynamic data.
  const size_t first_item = dms::summary_items().size();
  const Int mode = DMS_RPTGLB.i(12);
  if (summary) DMS_RPTGLB.i(12) = 2;
  if (size_only) {
    rt::write(dms::kReportUnit, " SIZING-ONLY PASS: THE COLUMN WAS NOT SOLVED IN THIS RUN. ITS PROFILES, RESULTS AND");
    rt::write(dms::kReportUnit, " STATUS ARE THOSE KEPT IN " + profiles + "; ITS SEGMENTS ARE SIZED AGAIN.");
  }
  const std::vector<std::string> stated = uu::status_lines(status);
  const PassClock reporting;
  report(b);
  timing.report_s = reporting.seconds();
  DMS_RPTGLB.i(12) = mode, DMS_JQDYN.i(1) = dynamic;
  // What a user reads of the block, in the document as on the terminal, is its final status.
  const Int final_status = b.blkctl[4];
  const std::string results = json || flags.csv ? results_json(b, t, &n) : std::string();
  const bool summary_written = !summary || write_beside(stem + ".sum", summary_text(first_item));
  const bool hierarchy_written = !hierarchy || write_beside(stem + ".hier", hierarchy_text(b.pointer));
  const bool csv_written = !flags.csv || write_beside(stem + ".csv", results_csv(results));
  // Input the check found missing or reset (level 2) does not stop the calculation, but the
  // column was then not the one the file asked for: the run fails as the check does, and the
  // report says why.
  const std::string reset = input_check_not_passed(n);
  if (!reset.empty()) {
    rt::write(dms::kReportUnit, "");
    rt::write(dms::kReportUnit, " " + upper_case(reset) + " (SEE THE HISTORY FILE).");
  }
  std::string report_text;
  const bool written = finish_run_files(files, report_text);
  if (written && final_status != status)
    restate_status(stem + ".rep", report_text, stated, uu::status_lines(final_status));
  rt::close_all();
  if (json)
    std::cout << with_timing(results, timing) << std::flush;
  else if (written)
    say << report_text << "\n";
  say << "block " << b.id << " status " << final_status;
  if (!status_text(b).empty()) say << ": " << status_text(b);
  say << "\n" << timing_line(timing) << "\n";
  for (const std::string& note : bottom_vapour_notes(input, first)) std::cerr << "koldrax: " << path << ": note: " << note << "\n";
  if (!reset.empty()) say << reset << " (see the messages above)\n";
  if (written) say << "report: " << stem << ".rep\nhistory: " << stem << ".his\n";
  if (summary && summary_written) say << "summary: " << stem << ".sum\n";
  if (hierarchy && hierarchy_written) say << "hierarchy: " << stem << ".hier\n";
  if (flags.csv && csv_written) say << "stage profiles: " << stem << ".csv\n";
  if (size_only) say << "sized again the column kept in " << profiles << ", not solved in this run\n";
  if (restart) {
    say << (!not_used.empty() ? "fresh start: the stored profiles of " + profiles + " were not used (" + not_used + ")"
            : !restarted      ? std::string("fresh start (no stored profiles)")
            : kept            ? "started from the kept profiles of " + profiles + ", mapped onto the edited column"
                              : "started from the stored profiles of " + profiles)
        << "\n";
    if (stored) say << "profiles: " << profiles << "\n";
    else say << "profiles not stored: the column did not converge\n";
  }
  discard(b);
  rt::close_all();
  return failed || block_failed(final_status) || !written || !summary_written || !hierarchy_written || !csv_written ||
                 !reset.empty()
             ? 1
             : 0;
}

}  // namespace

bool block_status_failed(Int status) { return block_failed(status); }

InputCheck input_check_tally(size_t from) {
  InputCheck t;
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

std::string input_check_not_passed(const InputCheck& c) {
  if (c.passed()) return {};
  // The check writes nothing back: what it found missing stays missing and what it found at odds
  // stays as given, for the set-up to take or refuse.
  return "input check not passed: " + std::to_string(c.incomplete) +
         " input(s) missing or reset, the run went on with the input as it stands";
}

void open_terminal(bool json) {
  if (json)
    rt::open_stderr(dms::kTerminalUnit);
  else
    rt::open_stdout(dms::kTerminalUnit);
}

int main_command(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("", "no command given");
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::cout << command_usage("");
    return 0;
  }
  if (cmd == "--version" || cmd == "-V") {
    std::cout << version_line();
    return 0;
  }
  if (cmd == "flash") return flash_command({args.begin() + 1, args.end()});
  if (cmd != "run" && cmd != "check" && cmd != "eo") return usage_error("", "unknown command '" + cmd + "'");
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // A command's own --help shows its usage rather than being taken for an input file.
  if (asks_for_help(rest)) {
    std::cout << command_usage(cmd);
    return 0;
  }
  if (cmd == "eo") return eo_command(rest);
  CommandOptions accepted;
  if (cmd == "run") accepted.flags = {"--json", "--csv", "--summary", "--restart", "--hierarchy", "--size-only"};
  CommandArgs given;
  std::string what;
  if (!read_command_args(cmd, rest, accepted, given, what)) return usage_error(cmd, what);
  RunFlags f;
  f.json = given.has("--json"), f.csv = given.has("--csv"), f.summary = given.has("--summary");
  f.restart = given.has("--restart"), f.hierarchy = given.has("--hierarchy"), f.size_only = given.has("--size-only");
  if (f.size_only && (f.restart || f.hierarchy))
    return usage_error(cmd,
                       std::string("--size-only sizes the kept column without solving it: not with ") +
                           (f.restart ? "--restart" : "--hierarchy (the block writes its hierarchy with its solve)"));
  return run_file(given.files[0], cmd == "run", f);
}

}  // namespace kdx::host
