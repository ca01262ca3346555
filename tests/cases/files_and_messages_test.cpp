// What a user meets at the edges of the command: a run never writes over its input or writes two
// outputs into one file, a killed run's temporaries are cleared by the next, `check` runs no code
// of the libraries a received file names, and the command's lines say what happened in plain
// printable words (an empty file, a number that is not decimal, a warning status under `eo`,
// stored profiles of another column, the rate-based final check's tolerance).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/host/elf_symbols.h"
#include "engine/host/output_files.h"
#include "tests/support/command_output.h"
#include "tests/support/user_library.h"

namespace {

namespace fs = std::filesystem;
using kdx::test::command_output;

std::string file_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The example splitter with each `from` replaced by its `to`.
std::string splitter(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
  std::string t = file_text(fs::path(KDX_SOURCE_DIR) / "examples/benzene-toluene.toml");
  for (const auto& [from, to] : edits) {
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
  }
  return t;
}

// A folder of the test's own, empty.
fs::path fresh_folder(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kdx_files_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// One input through one command: the exit code and a text the user must see (and one that must
// not be said), with the input file unchanged by the run.
struct CommandCase {
  const char* label;
  std::vector<std::string> args;  // "@" stands for the input file's path
  const char* file;               // the input's name in the case's folder (none: no file)
  std::string text;               // its content
  int rc;
  const char* says;
  const char* never = nullptr;
};

std::vector<CommandCase> command_cases() {
  const std::string ratebased = file_text(fs::path(KDX_SOURCE_DIR) / "examples/carbon-dioxide-water-rate-based.toml");
  std::string loose = ratebased;
  loose.replace(loose.find("CALC-MODE = \"RIG-RATE\""), 22, "CALC-MODE = \"RIG-RATE\"\nRB-TOL = 1e-3");
  return {
      // An output named as the input would overwrite it: refused before anything is written.
      {"SummaryOverItsInput",
       {"run", "--summary", "@"},
       "case.sum",
       splitter(),
       2,
       "the run would write @ over its own input file"},
      {"HierarchyOverItsInput",
       {"run", "--hierarchy", "@"},
       "case.hier",
       splitter(),
       2,
       "the run would write @ over its own input file"},
      {"CsvOverItsInput",
       {"run", "--csv", "@"},
       "case.csv",
       splitter(),
       2,
       "the run would write @ over its own input file"},
      {"ProfilesOverTheirInput",
       {"run", "--restart", "@"},
       "case.prof",
       splitter(),
       2,
       "the run would write @ over its own input file"},
      {"ReportOverItsInput", {"run", "@"}, "case.rep", splitter(), 2, "the run would write @ over its own input file"},
      // Names and keys reach the terminal as given: a control character, a newline or a
      // right-to-left override is refused in one line naming the key.
      {"EscapeInTheBlockId",
       {"check", "@"},
       "id.toml",
       splitter({{"ID = \"BT\"", "ID = \"B\\u001b[31mT\""}}),
       2,
       "COLUMN.ID: \"B\\x1b[31mT\" holds a character outside printable ASCII",
       "\x1b"},
      {"NewlineInTheBlockId",
       {"check", "@"},
       "id.toml",
       splitter({{"ID = \"BT\"", "ID = \"B\\nT\""}}),
       2,
       "COLUMN.ID: \"B\\x0aT\" holds a character outside printable ASCII"},
      {"OverrideInTheBlockId",
       {"check", "@"},
       "id.toml",
       splitter({{"ID = \"BT\"", "ID = \"B\\u202eT\""}}),
       2,
       "COLUMN.ID: \"B\\xe2\\x80\\xaeT\" holds a character outside printable ASCII",
       "\u202e"},
      {"EscapeInAStreamName",
       {"check", "@"},
       "id.toml",
       splitter({{"[STREAMS.FEED]", "[STREAMS.\"F\\u001bD\"]"}}),
       2,
       "STREAMS.F\\x1bD: a key holds a character outside printable ASCII",
       "\x1b"},
      {"EscapeInAFeedsStream",
       {"check", "@"},
       "id.toml",
       splitter({{"STREAM = \"FEED\"", "STREAM = \"F\\u001bD\""}}),
       2,
       "COLUMN.FEEDS[1].STREAM: \"F\\x1bD\" holds a character outside printable ASCII",
       "\x1b"},
      {"EscapeInTheTitle",
       {"check", "@"},
       "id.toml",
       splitter({{"TITLE = \"Benzene-toluene splitter\"", "TITLE = \"split\\u001b[2J\""}}),
       2,
       "TITLE: \"split\\x1b[2J\" holds a character a terminal would act on",
       "\x1b"},
      {"LettersInTheTitle",
       {"check", "@"},
       "id.toml",
       splitter(
           {{"TITLE = \"Benzene-toluene splitter\"", "TITLE = \"Benzol-Toluol-Trennung, 1 atm, \\u00e9t\\u00e9\""}}),
       0,
       "passed"},
      {"EmptyFile", {"check", "@"}, "empty.toml", "", 2, "@: the input file is empty", "cannot read"},
      // Numbers of the command line are decimal: hexadecimal and the like are not read.
      {"HexadecimalTemperature",
       {"flash", "--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.5,0.5", "--P", "101325", "--T",
        "0x10"},
       nullptr,
       "",
       2,
       "--T: '0x10' is not a decimal number"},
      {"InfinitePressure",
       {"flash", "--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.5,0.5", "--P", "inf", "--T", "350"},
       nullptr,
       "",
       2,
       "--P: 'inf' is not a decimal number"},
      {"HexadecimalFraction",
       {"flash", "--method", "IDEAL", "--components", "benzene,toluene", "--z", "0x1p-1,0.5", "--P", "101325", "--T",
        "350"},
       nullptr,
       "",
       2,
       "--z: '0x1p-1' is not a decimal number"},
      {"BlankBeforeADuty",
       {"flash", "--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.5,0.5", "--P", "101325", "--duty",
        " 1e6"},
       nullptr,
       "",
       2,
       "--duty: ' 1e6' is not a decimal number"},
      // `eo` reports a warning status as `run` does: the column converged, the open solve runs.
      {"EoFeedBelowItsStage",
       {"eo", "@"},
       "lowp.toml",
       splitter({{"PRES = \"1.2 atm\"", "PRES = \"0.5 atm\""}}),
       0,
       "block BT status -27: FEED PRESSURE IS LOWER THAN STAGE PRESSURE.",
       "did not converge"},
      {"EoZeroFeed",
       {"eo", "@"},
       "zero.toml",
       splitter({{"TOTAL-FLOW = \"100 kmol/hr\"", "TOTAL-FLOW = 0.0"}}),
       0,
       "block BT status -5: ZERO FEED TO BLOCK (the block was bypassed",
       "did not converge"},
      // A rate-based column whose loose RB-TOL accepts its equilibrium start: the final check says
      // the tolerance it holds the film equations to and the RB-TOL that meets it.
      {"LooseRateBasedTolerance",
       {"run", "@"},
       "rb.toml",
       loose,
       1,
       "THE CHECK HOLDS THEM TO 100 TIMES RB-TOL, NEVER MORE THAN 1E-4;"},
      {"LooseRateBasedToleranceAdvice",
       {"run", "@"},
       "rb.toml",
       loose,
       1,
       "AN RB-TOL OF 1E-6 OR BELOW LETS THE SOLVE MEET IT."},
  };
}

std::string replaced(std::string s, const std::string& path) {
  for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, path);
  return s;
}

class FilesAndMessages : public ::testing::TestWithParam<CommandCase> {};

TEST_P(FilesAndMessages, SaysWhatHappened) {
  const CommandCase& c = GetParam();
  const fs::path dir = fresh_folder(c.label);
  const std::string path = c.file ? (dir / c.file).string() : std::string();
  if (c.file) write_text(path, c.text);
  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(replaced(a, path));
  const auto r = command_output(args);
  EXPECT_EQ(r.rc, c.rc) << r.all();
  EXPECT_NE(r.all().find(replaced(c.says, path)), std::string::npos) << r.all();
  if (c.never) {
    EXPECT_EQ(r.all().find(c.never), std::string::npos) << r.all();
  }
  if (!c.file) return;
  EXPECT_EQ(file_text(path), c.text) << "the input file changed";
  // A refused input is said in one line and nothing is written beside it.
  if (c.rc == 2) {
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FilesAndMessages, ::testing::ValuesIn(command_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// One file under two names is one file, and two outputs that are one file are refused: a hard
// link of the input named as the report, a summary that is the history.
TEST(OutputFiles, OneFileUnderTwoNamesIsRefused) {
  const fs::path dir = fresh_folder("links");
  const std::string input = (dir / "col.toml").string(), text = splitter();
  write_text(input, text);
  fs::create_hard_link(input, dir / "col.rep");
  auto r = command_output({"run", input});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("would write " + (dir / "col.rep").string() + " over its own input file"), std::string::npos)
      << r.err;
  EXPECT_EQ(file_text(input), text);
  fs::remove(dir / "col.rep");
  write_text(dir / "col.his", "history\n");
  fs::create_hard_link(dir / "col.his", dir / "col.sum");
  r = command_output({"run", "--summary", input});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("into one file"), std::string::npos) << r.err;
  EXPECT_EQ(file_text(dir / "col.his"), "history\n");
  // The same name reached another way is the same file.
  EXPECT_TRUE(kdx::host::same_file((dir / "col.toml").string(), (dir / "." / "col.toml").string()));
  EXPECT_FALSE(kdx::host::same_file((dir / "col.toml").string(), (dir / "col.rep").string()));
}

// A run killed before its renames leaves NAME.PID.tmp beside the input; the next run of the file
// removes those of its own outputs whose process is gone, and leaves a live process's and other
// files alone.
TEST(OutputFiles, TemporariesOfDeadRunsAreRemoved) {
  const fs::path dir = fresh_folder("temporaries");
  const std::string input = (dir / "col.toml").string();
  write_text(input, splitter());
  // A process number beyond any the kernel hands out (pid_max is at most 2^22).
  const std::string dead = "99999999", live = std::to_string(::getppid());
  const std::vector<std::string> stale = {"col.rep." + dead + ".tmp", "col.his." + dead + ".tmp",
                                          "col.prof." + dead + ".tmp"};
  const std::vector<std::string> kept = {"col.rep." + live + ".tmp", "col.rep.x1.tmp", "other.rep." + dead + ".tmp"};
  for (const auto& f : stale) write_text(dir / f, "cut");
  for (const auto& f : kept) write_text(dir / f, "cut");
  const auto r = command_output({"run", "--restart", input});
  EXPECT_EQ(r.rc, 0) << r.all();
  for (const auto& f : stale) EXPECT_FALSE(fs::exists(dir / f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(dir / f)) << f;
}

// The stored profiles of another column copied in place are not used: the run says so and why
// instead of saying it started from them.
TEST(OutputFiles, ProfilesOfAnotherColumnAreSaidUnused) {
  const fs::path dir = fresh_folder("profiles");
  const std::string bt = (dir / "bt.toml").string(), other = (dir / "other.toml").string();
  write_text(bt, splitter());
  ASSERT_EQ(command_output({"run", "--restart", bt}).rc, 0);
  // The same column under another block ID, then a column of other components under BT.
  write_text(other, splitter({{"ID = \"BT\"", "ID = \"OTHER\""}}));
  fs::copy_file(dir / "bt.prof", dir / "other.prof");
  auto r = command_output({"run", "--restart", other});
  EXPECT_EQ(r.rc, 0) << r.all();
  EXPECT_NE(r.out.find("fresh start: the stored profiles of " + (dir / "other.prof").string() +
                       " were not used (they are the profiles of block BT, not of this column's block OTHER)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("started from"), std::string::npos) << r.out;
  // Its own profiles, stored by that run, start the next.
  r = command_output({"run", "--restart", other});
  EXPECT_NE(r.out.find("started from the stored profiles of"), std::string::npos) << r.out;
  std::string three =
      splitter({{"COMPONENTS = [\"BENZENE\", \"TOLUENE\"]", "COMPONENTS = [\"BENZENE\", \"TOLUENE\", \"O-XYLENE\"]"},
                {"TOLUENE = 0.5 }", "TOLUENE = 0.4, O-XYLENE = 0.1 }"}});
  write_text(other, three);
  fs::copy_file(dir / "bt.prof", dir / "other.prof", fs::copy_options::overwrite_existing);
  r = command_output({"run", "--restart", other});
  EXPECT_NE(r.out.find("were not used (they hold 2 components, this column 3)"), std::string::npos) << r.all();
  EXPECT_EQ(r.out.find("started from"), std::string::npos) << r.out;
}

// `check` verifies a user library from its file and loads none: the library's constructor, which
// marks a file, does not run; `run` loads it, and the mark shows the library's code ran then.
TEST(UserLibraries, CheckRunsNoCodeOfTheLibrary) {
  const fs::path dir = fresh_folder("marker");
  const std::string input = (dir / "col.toml").string(), mark = (dir / "mark").string();
  write_text(input, splitter() + "\n[USER-ROUTINES.MTRFC-CORR]\nLIBRARY = \"" + kdx::test::marker_library() +
                        "\"\nROUTINE = \"marker_mtc\"\n");
  ::setenv("KDX_USER_LIBRARY_MARKER", mark.c_str(), 1);
  const auto checked = command_output({"check", input});
  EXPECT_EQ(checked.rc, 0) << checked.all();
  EXPECT_FALSE(fs::exists(mark)) << "check ran the library's constructor";
  const auto ran = command_output({"run", input});
  ::unsetenv("KDX_USER_LIBRARY_MARKER");
  EXPECT_EQ(ran.rc, 0) << ran.all();
  EXPECT_TRUE(fs::exists(mark)) << "the library's constructor never ran: the test shows nothing";
}

// The check refuses from the file what the loader would: a routine the library does not define,
// one declared for another kind, a file that is no library, each naming the key.
TEST(UserLibraries, CheckRefusesFromTheSymbolTable) {
  const fs::path dir = fresh_folder("symbols");
  const std::string lib = kdx::test::user_routines_library(), input = (dir / "col.toml").string();
  write_text(dir / "notalib.so", "just text\n");
  // A library cut short (a copy that stopped halfway) whose section table lies past its end.
  const std::string whole = file_text(lib);
  write_text(dir / "cut.so", whole.substr(0, whole.size() / 2));
  const struct {
    std::string library, routine, says;
  } cases[] = {
      {lib, "no_such_routine", "has no routine no_such_routine"},
      {lib, "example_misdeclared", "declared with 52 arguments; a routine of this kind takes 55"},
      {lib, "example_undeclared", "does not declare the argument count of example_undeclared"},
      {lib, "example_mtc_nargs", "example_mtc_nargs is data, not a routine"},
      {"notalib.so", "example_mtc", "is not a 64-bit shared library of this machine (no ELF file)"},
      {"cut.so", "example_mtc", "section table"},
  };
  for (const auto& c : cases) {
    write_text(input, splitter() + "\n[USER-ROUTINES.MTRFC-CORR]\nLIBRARY = \"" + c.library + "\"\nROUTINE = \"" +
                          c.routine + "\"\n");
    const auto r = command_output({"check", input});
    EXPECT_EQ(r.rc, 2) << c.routine;
    EXPECT_NE(r.err.find("USER-ROUTINES.MTRFC-CORR: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// The symbol table as the library's source declares it: routines as functions, each argument
// count with the value its source gives.
TEST(UserLibraries, SymbolTableHoldsTheDeclaredCounts) {
  std::map<std::string, kdx::host::LibrarySymbol> symbols;
  std::string problem;
  ASSERT_TRUE(kdx::host::read_library_symbols(kdx::test::user_routines_library(), symbols, problem)) << problem;
  const std::map<std::string, long long> counts = {{"example_mtc", 55},          {"example_area", 52},
                                                   {"example_htc", 34},          {"example_holdup", 47},
                                                   {"example_isomerisation", 3}, {"example_sizing", 37}};
  for (const auto& [routine, n] : counts) {
    ASSERT_TRUE(symbols.count(routine) && symbols.count(routine + "_nargs")) << routine;
    EXPECT_TRUE(symbols[routine].function) << routine;
    EXPECT_FALSE(symbols[routine + "_nargs"].function) << routine;
    EXPECT_TRUE(symbols[routine + "_nargs"].has_value) << routine;
    EXPECT_EQ(symbols[routine + "_nargs"].value, n) << routine;
  }
  // Names the library only uses (from the C library) are not its own.
  EXPECT_EQ(symbols.count("exp"), 0u);
}

}  // namespace
