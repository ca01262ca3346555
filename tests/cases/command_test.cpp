#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/host/command.h"
#include "engine/host/input_file.h"

using kdx::host::main_command;

TEST(Command, HelpAndUsageErrors) {
  EXPECT_EQ(main_command({"--help"}), 0);
  EXPECT_EQ(main_command({}), 2);
  EXPECT_EQ(main_command({"frobnicate"}), 2);
  EXPECT_EQ(main_command({"run"}), 2);
}

// Each file command's --help is its own usage (not an input file that cannot be read), and it
// lists every option the command takes.
TEST(Command, EachCommandHasItsOwnUsage) {
  const struct {
    const char* command;
    std::vector<std::string> options;
  } commands[] = {
      {"run", {"--json", "--csv", "--summary", "--hierarchy", "--restart", "--size-only"}},
      {"check", {}},
      {"eo",
       {"--json", "--open-feeds", "--stage-pressures", "--profile", "--feed-drops", "--condenser-duty", "--reinit",
        "--component-flows", "--names", "--free", "--hold"}},
  };
  for (const auto& c : commands)
    for (const char* help : {"--help", "-h"}) {
      testing::internal::CaptureStdout();
      EXPECT_EQ(main_command({c.command, help, "some.toml"}), 0) << c.command;
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out.rfind(std::string("usage: koldrax ") + c.command + " ", 0), 0u) << out;
      for (const std::string& o : c.options) EXPECT_NE(out.find("  " + o + " "), std::string::npos) << c.command << o;
    }
}

TEST(Command, VersionIsOneLine) {
  for (const char* v : {"--version", "-V"}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(main_command({v}), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("koldrax ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

// A usage error is one line on standard error: what is wrong, then where the usage is; nothing on
// standard output, exit status 2, and no input file read.
TEST(Command, UsageErrorIsOneLineNamingTheFault) {
  const struct {
    std::vector<std::string> args;
    std::string says, see;
  } cases[] = {
      {{}, "no command given", "see koldrax --help"},
      {{"frobnicate"}, "unknown command 'frobnicate'", "see koldrax --help"},
      {{"run", "--jsn", "x.toml"}, "unknown option '--jsn' for run", "see koldrax run --help"},
      {{"check", "--json", "x.toml"}, "unknown option '--json' for check", "see koldrax check --help"},
      {{"run"}, "run needs an input file", "see koldrax run --help"},
      {{"run", "a.toml", "b.toml"}, "run takes one input file, not 2", "see koldrax run --help"},
      {{"run", "--size-only", "--restart", "x.toml"}, "not with --restart", "see koldrax run --help"},
      {{"eo", "--names", "BOGUS", "x.toml"}, "--names takes FLOW or MOLE_FL, not 'BOGUS'", "see koldrax eo --help"},
      {{"eo", "--bogus-flag", "x.toml"}, "unknown option '--bogus-flag' for eo", "see koldrax eo --help"},
      {{"eo", "x.toml", "--hold"}, "option '--hold' of eo needs a value", "see koldrax eo --help"},
      {{"eo", "--profile", "--stage-pressures", "x.toml"},
       "two forms of the pressure unknowns",
       "see koldrax eo --help"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(main_command(c.args), 2) << c.says;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.says;
    EXPECT_EQ(err.rfind("koldrax: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("; " + c.see + "\n"), std::string::npos) << err;
  }
}

// The reader says which of its refusals it is: a file that is not there is not a file it could
// not read.
TEST(Command, MissingFileIsSaidSo) {
  for (const char* cmd : {"run", "check", "eo"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(main_command({cmd, "nosuch.toml"}), 2) << cmd;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "koldrax: nosuch.toml: no such file\n") << cmd;
  }
}

TEST(Command, MissingOrMalformedInputIsExitTwo) {
  EXPECT_EQ(main_command({"run", "/nonexistent/column.toml"}), 2);
  std::string path = ::testing::TempDir() + "bad.toml";
  std::ofstream(path) << "[column\nstages = \n";
  EXPECT_EQ(main_command({"check", path}), 2);
}

namespace {

struct Refusal {
  int status;
  std::string err;
};

Refusal check_file(const std::string& path) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Refusal r{main_command({"check", path}), ""};
  r.err = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  return r;
}

void expect_one_line(const Refusal& r, const std::string& path, const std::string& says) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("koldrax: " + path + ":", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

}  // namespace

// A directory or a device reads as an empty file to a stream: the host says what it is
// instead of reporting the keys an empty file lacks.
TEST(Command, DirectoryOrDeviceIsNotAReadableFile) {
  const std::string dir = ::testing::TempDir() + "kdx_dir.toml";
  std::filesystem::create_directories(dir);
  expect_one_line(check_file(dir), dir, "not a readable file (a directory)");
  expect_one_line(check_file("/dev/null"), "/dev/null", "not a readable file");
}

// Nesting a parser takes one stack frame a level for: a table header 400 000 levels deep, lists
// and inline tables nested as deep, each refused with its line instead of overflowing the stack.
TEST(Command, DeepNestingIsRefusedWithItsLine) {
  const std::string path = ::testing::TempDir() + "kdx_deep.toml";
  const int deep = 400000;
  std::string dotted;
  dotted.reserve(2 * deep);
  for (int k = 0; k < deep; ++k) dotted += k ? ".a" : "a";
  const std::string texts[] = {
      "COMPONENTS = [\"BENZENE\"]\n[" + dotted + "]\n",
      "COMPONENTS = [\"BENZENE\"]\nA = " + std::string(deep, '[') + std::string(deep, ']') + "\n",
      "COMPONENTS = [\"BENZENE\"]\n" + dotted + " = 1\n",
  };
  for (const auto& text : texts) {
    std::ofstream(path) << text;
    expect_one_line(check_file(path), path + ":2", "nested deeper than 64 levels");
  }
}

TEST(Command, InputFilePastTheSizeLimitIsRefused) {
  const std::string path = ::testing::TempDir() + "kdx_big.toml";
  {
    std::ofstream f(path);
    const std::string comment = "# " + std::string(1022, 'x') + "\n";
    for (int k = 0; k < 5 * 1024; ++k) f << comment;  // 5 MB of comments
  }
  expect_one_line(check_file(path), path, "larger than 4 MB");
  std::filesystem::remove(path);
}

// The depth counts one level per table-header part, dotted key part, list and inline table;
// dots inside strings, numbers and comments are not levels.
TEST(Command, NestingDepthOfTomlTexts) {
  const struct {
    const char* text;
    int deepest;
  } cases[] = {
      {"A = 1\n", 1},
      {"[COLUMN]\nNSTAGE = 10\n", 2},
      {"[COLUMN.COL-SPECS]\nRR = 2.5\n", 3},
      {"[COLUMN]\nFEEDS = [{ STREAM = \"F\", STAGE = 5 }]\n", 4},
      {"A = [[[1]]]\n", 4},
      {"X = { a.b = 1 }\n", 3},
      {"[[A.B]]\nC = 1\n", 4},
      {"\"a.b.c\" = 1.5e-3  # d.e.f.g\n", 1},
      {"S = \"\"\"\n[a.b.c.d]\n\"\"\"\n", 1},
      {"A = [\n [1],\n [2],\n]\n", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(kdx::host::toml_nesting(c.text).deepest, c.deepest) << c.text;
  EXPECT_EQ(kdx::host::toml_nesting("A = 1\n\n[B.C.D]\n").line, 3);
}

// Text the parser mishandles (undefined behaviour, an abort) is refused with its line before it
// reaches the parser; the same characters in strings, comments and nested lists still read.
TEST(Command, TextTheParserMishandlesIsRefusedWithItsLine) {
  const struct {
    const char* text;
    int line;  // 0: the guard lets it through
  } cases[] = {
      {"A = 1\nB = \xc3\xa9\n", 2},
      {"A = 1\n\xc3\xa9 = 2\n", 2},
      {"[[[[[[]]]]]]\n", 1},
      {"A = 1\n\n[]\n", 3},
      {"[[ ]]\n", 1},
      {"A = \"\xc3\xa9t\xc3\xa9\"  # \xc3\xa9\n", 0},
      {"A = [\n [],\n [[1]],\n [[[2]]],\n]\n", 0},
      {"[COLUMN]\nB = { C = [[1], []] }\n", 0},
      {"[\"a]\".b]\nC = 1\n", 0},
  };
  for (const auto& c : cases) {
    std::string what;
    EXPECT_EQ(kdx::host::toml_unsafe_line(c.text, what), c.line) << c.text;
    if (c.line == 0) {
      EXPECT_NO_THROW(toml::parse(c.text)) << c.text;
    }
  }
  const std::string path = ::testing::TempDir() + "kdx_unsafe.toml";
  std::ofstream(path) << "COMPONENTS = [\"BENZENE\"]\n[[[[[[]]]]]]\n";
  expect_one_line(check_file(path), path + ":2", "a table header without a name");
  std::ofstream(path) << "COMPONENTS = [\"BENZENE\"]\nTITLE = \xc3\xa9\n";
  expect_one_line(check_file(path), path + ":2", "outside ASCII");
}

namespace {

struct RunResult {
  int status;
  std::string out, err;
};

RunResult run_file(const std::string& path) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  RunResult r{main_command({"run", path}), "", ""};
  r.err = ::testing::internal::GetCapturedStderr();
  r.out = ::testing::internal::GetCapturedStdout();
  return r;
}

std::string text_of(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder's files that a run left under a temporary name.
int leftovers(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().extension() == ".tmp";
  return n;
}

}  // namespace

// The report and history are written whole or not at all: a report that cannot be written fails
// the run and says so instead of naming a file that is not this run's; an input file that is
// itself the report's name is refused before anything is written; an old empty report does not
// silence the run's closing lines.
TEST(Command, ReportIsWrittenWholeOrTheRunSaysItIsNot) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "kdx_report_files";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string column = text_of(fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml");
  ASSERT_FALSE(column.empty());

  std::ofstream(dir / "bt.toml") << column;
  std::ofstream(dir / "bt.rep");  // an old, empty report
  RunResult r = run_file((dir / "bt.toml").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("block BT status 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("report: " + (dir / "bt").string() + ".rep"), std::string::npos) << r.out;
  EXPECT_NE(text_of(dir / "bt.rep").find("BLOCK: BT"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "bt.sum"));  // summary records only when asked for
  EXPECT_EQ(leftovers(dir), 0);

  // The report's name is taken by a folder: the run cannot put its report there.
  std::ofstream(dir / "held.toml") << column;
  fs::create_directories(dir / "held.rep" / "inside");
  r = run_file((dir / "held.toml").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write " + (dir / "held").string() + ".rep"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("report:"), std::string::npos) << r.out;
  EXPECT_EQ(leftovers(dir), 0);

  // An input named like the run's own output.
  for (const char* name : {"col.rep", "col.his"}) {
    std::ofstream(dir / name) << column;
    r = run_file((dir / name).string());
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_NE(r.err.find("over its own input file"), std::string::npos) << r.err;
    EXPECT_EQ(text_of(dir / name), column) << name;
  }
  EXPECT_EQ(leftovers(dir), 0);
}

// The history says what a user asked to see: at message level 5 the set-up's column-specification
// table and feed summary, and at the end the block's own status (a column out of outside-loop
// iterations ends -100, which the end-of-block message table files as -20).
TEST(Command, HistoryHoldsTheSetUpTablesAndTheBlocksOwnStatus) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "kdx_history_level";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string column = text_of(fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml");
  const std::string at = "ALGORITHM = \"STANDARD\"\n";
  ASSERT_NE(column.find(at), std::string::npos);
  column.replace(column.find(at), at.size(), at + "MSG-LEVEL = 5\nMAXOL = 2\n");
  std::ofstream(dir / "bt.toml") << column;
  const RunResult r = run_file((dir / "bt.toml").string());
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string h = text_of(dir / "bt.his");
  EXPECT_NE(h.find("**** COL-SPECS FOR BT       ****"), std::string::npos) << h;
  EXPECT_NE(h.find("**** FEED SUMMARY FOR BT       ****"), std::string::npos) << h;
  EXPECT_NE(h.find(" BLOCK BT STATUS -100: COLUMN NOT CONVERGED IN MAX ITERATIONS"), std::string::npos) << h;
  // Held to two iterations, the run may want nothing but more of them.
  EXPECT_NE(h.find("THE RUN STOPPED AT ITS MAXOL OF 2: GIVE A LARGER MAXOL."), std::string::npos) << h;
  EXPECT_EQ(h.find("(-20)"), std::string::npos) << h;

  // At the default level neither table is written.
  column.replace(column.find("MSG-LEVEL = 5\n"), 14, "");
  std::ofstream(dir / "quiet.toml") << column;
  run_file((dir / "quiet.toml").string());
  EXPECT_EQ(text_of(dir / "quiet.his").find("COL-SPECS FOR"), std::string::npos);
}

// The results-summary records a user asks for land beside the input, one statement a line: the
// stage sets and the stage-1 and per-stage density records of the splitter, with the closing line
// naming the file.
TEST(Command, SummaryRecordsGoToTheirOwnFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "kdx_summary_file";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "bt.toml") << text_of(fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = main_command({"run", "--summary", (dir / "bt.toml").string()});
  const std::string err = ::testing::internal::GetCapturedStderr(), out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0) << err;
  EXPECT_NE(out.find("summary: " + (dir / "bt").string() + ".sum"), std::string::npos) << out;
  const std::string sum = text_of(dir / "bt.sum");
  EXPECT_NE(sum.find("IDSET ID_"), std::string::npos) << sum;
  EXPECT_NE(sum.find("(NSTAGE)"), std::string::npos) << sum;
  for (const char* key : {"\nRECORD R6_DPLS", "\nRECORD R8_DPLS"})
    EXPECT_NE(sum.find(key), std::string::npos) << key;
  EXPECT_EQ(leftovers(dir), 0);
}

// The results hierarchy the block writes when asked: the internals option, its named tray
// section with the holes of its deck (as the report gives them) and one record a rated stage.
TEST(Command, HierarchyGoesToItsOwnFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "kdx_hierarchy_file";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string text = text_of(fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene-tray-rating.toml");
  const size_t deck = text.find("HOLE-AREA = 0.1 }"), column = text.find("[COLUMN]\n");
  ASSERT_TRUE(deck != std::string::npos && column != std::string::npos && column < deck);
  text.replace(deck, 17, "HOLE-AREA = 0.1, NAME = \"RECT\" }");
  text.insert(column + 9, "INTERNALS-OPTION = \"DESIGN1\"\n");
  std::ofstream(dir / "bt.toml") << text;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = main_command({"run", "--hierarchy", (dir / "bt.toml").string()});
  const std::string err = ::testing::internal::GetCapturedStderr(), out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0) << err;
  EXPECT_NE(out.find("hierarchy: " + (dir / "bt").string() + ".hier"), std::string::npos) << out;
  const std::string h = text_of(dir / "bt.hier");
  EXPECT_EQ(h.rfind("record BLOCK\n", 0), 0u) << h;
  EXPECT_NE(h.find("[\"DESIGN1\"]:"), std::string::npos) << h;
  EXPECT_NE(h.find("[\"RECT\"]:"), std::string::npos) << h;
  const std::string rep = text_of(dir / "bt.rep"), label = "    NUMBER OF HOLES";
  const size_t at = rep.find(label);
  ASSERT_NE(at, std::string::npos);
  const long holes = std::stol(rep.substr(at + label.size(), rep.find('\n', at) - at - label.size()));
  EXPECT_GT(holes, 0);
  EXPECT_NE(h.find("i*b0ca0ec6-1c62-489e-9dc7-7f5e9aec771b = " + std::to_string(holes) + "\n"), std::string::npos) << h;
  // Stages 2 to 14 of the section, each under its stage number.
  size_t stages = 0;
  for (size_t p = h.find("i*e380a957-42e9-4bdd-96a1-be3a87b10e19 = "); p != std::string::npos;
       p = h.find("i*e380a957-42e9-4bdd-96a1-be3a87b10e19 = ", p + 1))
    ++stages;
  EXPECT_EQ(stages, 13u) << h;
  // The section's own values: 13 trays, 7.8 m of them at 0.6 m, on 1.4 m.
  EXPECT_NE(h.find("i*cba19f9d-b086-400b-a4a7-fb72cccd6529 = 13\n"), std::string::npos) << h;
  const std::string height = "r*bcf01e24-9ad5-4bfa-8b3d-8b674dd75412 = ", diameter = "acr*8a4b4761-8625-4301-b288-ec1858847b22 = ";
  ASSERT_NE(h.find(height), std::string::npos) << h;
  ASSERT_NE(h.find(diameter), std::string::npos) << h;
  EXPECT_NEAR(std::stod(h.substr(h.find(height) + height.size())), 13 * 0.6, 1e-12);
  EXPECT_NEAR(std::stod(h.substr(h.find(diameter) + diameter.size())), 1.4, 1e-12);
  EXPECT_EQ(leftovers(dir), 0);
}

// A pair of the column's components that neither the databank nor the file gives is taken as no
// interaction: the command names such pairs in one line (the databank has no water-hydrocarbon
// k_ij, and without one the hydrocarbon liquid dissolves tens of times too much water), and says
// nothing when the file gives them.
TEST(Command, PairsTakenAsNoInteractionAreNamed) {
  const std::string path = ::testing::TempDir() + "kdx_pairs.toml";
  const auto write = [&](const std::string& parameters) {
    std::ofstream(path) << "COMPONENTS = [\"PROPANE\", \"N-BUTANE\", \"WATER\"]\nPROPERTIES = \"PENG-ROB\"\n"
                        << parameters
                        << "[STREAMS.FEED]\nTEMP = \"40 C\"\nPRES = \"12 bar\"\nTOTAL-FLOW = \"100 kmol/hr\"\n"
                           "MOLE-FRAC = { PROPANE = 0.4, N-BUTANE = 0.55, WATER = 0.05 }\n"
                           "[COLUMN]\nNSTAGE = 5\nCONDENSER = \"TOTAL\"\nREBOILER = \"KETTLE\"\nFEEDS = [{ STREAM = \"FEED\", STAGE = 3 }]\n"
                           "PRODUCTS = [{ STREAM = \"D\", STAGE = 1, PHASE = \"L\" }, "
                           "{ STREAM = \"B\", STAGE = 5, PHASE = \"L\" }]\n"
                           "P-SPEC = [{ STAGE = 1, PRES = \"10 bar\" }]\n"
                           "[COLUMN.COL-SPECS]\nRR = 2.0\nD = \"40 kmol/hr\"\n";
  };
  write("");
  const Refusal bare = check_file(path);
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(std::count(bare.err.begin(), bare.err.end(), '\n'), 1) << bare.err;
  EXPECT_EQ(bare.err.rfind("koldrax: " + path + ": warning: no PENG-ROB parameters for 2 pairs in the databank, "
                           "zero interaction assumed: Propane/Water, N-butane/Water\n", 0), 0u)
      << bare.err;
  write("[PARAMETERS.PENG-ROB]\nKIJ = [{ I = \"PROPANE\", J = \"WATER\", VALUE = 0.5 }, "
        "{ I = \"N-BUTANE\", J = \"WATER\", VALUE = 0.5 }]\n");
  const Refusal given = check_file(path);
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err, "");
}

// A temperature estimate or a feed temperature at which no component boils at its pressure is
// nearly always Celsius written as a bare number (kelvin): the command says so. Methane boils near
// 112 K at 1 atm, so 110 K on a methane column is a start it can use.
TEST(Command, TemperaturesAtWhichNothingBoilsAreNamed) {
  const std::string path = ::testing::TempDir() + "kdx_cold_start.toml";
  struct Case {
    const char* light;
    const char* feed;      // the feed's state
    const char* estimate;  // the stage-1 temperature estimate
    const char* warning;   // "" for none
  };
  const Case cases[] = {
      {"BENZENE", "VFRAC = 0.0", "80.0",
       "COLUMN.T-EST[1].TEMP: at 80 K no component boils at 101325 N/m2; the run is unlikely to converge from it "
       "(a bare number is kelvin: write \"80 C\" for Celsius)"},
      {"BENZENE", "VFRAC = 0.0", "\"80 C\"", ""},
      {"BENZENE", "TEMP = 90.0", "\"80 C\"",
       "STREAMS.FEED.TEMP: at 90 K no component boils at 121590 N/m2; the feed is taken as a liquid that cold"},
      {"METHANE", "VFRAC = 0.0", "110.0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.light) + " " + c.feed + " " + c.estimate);
    std::ofstream(path) << "COMPONENTS = [\"" << c.light << "\", \"TOLUENE\"]\n[STREAMS.FEED]\n" << c.feed << "\n"
                        << "PRES = \"1.2 atm\"\nTOTAL-FLOW = \"100 kmol/hr\"\nMOLE-FRAC = { " << c.light
                        << " = 0.5, TOLUENE = 0.5 }\n[COLUMN]\nNSTAGE = 10\nCONDENSER = \"TOTAL\"\n"
                           "FEEDS = [{ STREAM = \"FEED\", STAGE = 5 }]\n"
                           "PRODUCTS = [{ STREAM = \"D\", STAGE = 1, PHASE = \"L\" }, { STREAM = \"B\", STAGE = 10, PHASE = \"L\" }]\n"
                           "P-SPEC = [{ STAGE = 1, PRES = \"1 atm\" }]\nT-EST = [{ STAGE = 1, TEMP = "
                        << c.estimate << " }]\n[COLUMN.COL-SPECS]\nRR = 2.0\nD = \"50 kmol/hr\"\n";
    const Refusal r = check_file(path);
    EXPECT_EQ(r.status, 0) << r.err;
    if (*c.warning) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.err.rfind("koldrax: " + path + ": warning: " + c.warning, 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}
