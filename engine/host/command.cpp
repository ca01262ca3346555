#include "engine/host/command.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/records/intv_words.h"

namespace kdx::host {
namespace {

const char* kUsage =
    "usage: koldrax COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  run FILE      check the column input FILE, calculate the column and write its report\n"
    "  check FILE    check the column input FILE and print the messages\n"
    "  --help        this text\n";

int usage_error(const std::string& what) {
  std::cerr << "koldrax: " << what << "\n" << kUsage;
  return 2;
}

// Opens and parses the input; on failure prints one line and returns false.
bool read_input(const std::string& path, toml::table& out) {
  std::ifstream f(path);
  if (!f) {
    std::cerr << "koldrax: " << path << ": cannot read the input file\n";
    return false;
  }
  try {
    out = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    std::cerr << "koldrax: " << path << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
              << e.description() << "\n";
    return false;
  }
  return true;
}

int run_file(const std::string& path, bool calculate_too) {
  toml::table input;
  if (!read_input(path, input)) return 2;
  std::filesystem::path p(path);
  std::string stem = (p.parent_path() / p.stem()).string();
  start_engine(stem + ".his", stem + ".rep", true);
  auto stages = input["column"]["stages"].value<int64_t>();
  std::string id = input["column"]["id"].value_or<std::string>("B1");
  Block b = make_block(id, 0);
  if (stages) b.intv[intv::NSTG - 1] = *stages;
  b.blkctl[0] = 4;  // block message levels
  b.blkctl[1] = 4;
  if (!calculate_too) return 0;
  calculate(b);
  report(b);
  Int status = b.blkctl[4];
  std::cout << "block " << id << " status " << status;
  if (!uu::last_block_message().text.empty()) std::cout << ": " << uu::last_block_message().text;
  std::cout << "\nreport: " << stem << ".rep\nhistory: " << stem << ".his\n";
  rt::close_all();
  return status < 0 ? 1 : 0;
}

}  // namespace

int main_command(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("no command given");
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (cmd == "run" || cmd == "check") {
    if (args.size() != 2) return usage_error(cmd + " takes one input file");
    return run_file(args[1], cmd == "run");
  }
  return usage_error("unknown command '" + cmd + "'");
}

}  // namespace kdx::host
