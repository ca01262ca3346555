// The `koldrax flash` command: arguments, the JSON object, and the exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/host/command.h"

using kdx::host::main_command;

namespace {

struct FlashOutcome {
  int status;
  std::string out, err;
};

FlashOutcome run(std::vector<std::string> args) {
  args.insert(args.begin(), "flash");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int st = main_command(args);
  FlashOutcome r{st, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return r;
}

// The number after "key": in a one-line JSON object (first occurrence).
double value(const std::string& json, const std::string& key) {
  const size_t p = json.find("\"" + key + "\": ");
  EXPECT_NE(p, std::string::npos) << key;
  return p == std::string::npos ? NAN : std::strtod(json.c_str() + p + key.size() + 4, nullptr);
}

const std::vector<std::string> kFlashFeed = {"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.4,0.6",
                                        "--P", "101325"};

std::vector<std::string> with(std::vector<std::string> extra) {
  std::vector<std::string> a = kFlashFeed;
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

}  // namespace

TEST(FlashCommand, BadArgumentsNameTheArgumentAndExitTwo) {
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {with({}), "--T/--vf/--duty"},
      {with({"--T", "350", "--vf", "0.5"}), "--T/--vf/--duty"},
      {with({"--T", "-3"}), "--T"},
      {with({"--vf", "1.5"}), "--vf"},
      {with({"--T", "350", "--phases", "4"}), "--phases"},
      {with({"--T", "350", "--frob", "1"}), "--frob"},
      {with({"--T"}), "--T"},
      {{"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.4", "--P", "1e5", "--T", "350"}, "--z"},
      {{"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.4,x", "--P", "1e5", "--T", "350"}, "--z"},
      {{"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.4,0.6", "--P", "0", "--T", "350"}, "--P"},
      {{"--method", "NOSUCH", "--components", "benzene", "--z", "1", "--P", "1e5", "--T", "350"}, "--method"},
      {{"--method", "IDEAL", "--components", "unobtainium", "--z", "1", "--P", "1e5", "--T", "350"}, "--components"},
      {{"--components", "benzene", "--z", "1", "--P", "1e5", "--T", "350"}, "--method"},
  };
  for (const auto& c : cases) {
    FlashOutcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.named;
    EXPECT_EQ(r.err.rfind(std::string("koldrax flash: ") + c.named + ":", 0), 0u) << r.err;
    // One line, not the usage: it says where the usage is.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("; see koldrax flash --help\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// The bubble point of a benzene-toluene liquid, its JSON object, and a duty flash given the
// duty the bubble-point flash printed, which lands on the same state.
// Fractions out of double's range and components given twice: the line says what is wrong,
// not that the property method failed or that the text is no number.
TEST(FlashCommand, FractionsOutOfRangeAndRepeatedComponentsSayWhatIsWrong) {
  const struct {
    const char* components;
    const char* z;
    const char* named;
    const char* says;
  } cases[] = {
      {"benzene,toluene", "0.5,1e-320", "--z", "'1e-320' is below the smallest fraction"},
      {"benzene,toluene", "0.5,1e400", "--z", "'1e400' is beyond the largest number"},
      {"benzene,toluene", "1e308,1e308", "--z", "the fractions sum beyond the largest number"},
      {"benzene,toluene", "0.5,-0.5", "--z", "'-0.5' is negative"},
      {"benzene,toluene", "0.5,x", "--z", "'x' is not a decimal number"},
      {"benzene,71-43-2", "0.5,0.5", "--components", "\"71-43-2\" is component 1 (\"benzene\") again"},
      {"toluene,benzene,BENZENE", "0.2,0.4,0.4", "--components", "\"BENZENE\" is component 2 (\"benzene\") again"},
  };
  for (const auto& c : cases) {
    FlashOutcome r = run({"--method", "IDEAL", "--components", c.components, "--z", c.z, "--P", "101325", "--T", "350"});
    EXPECT_EQ(r.status, 2) << c.z;
    EXPECT_EQ(r.err.rfind(std::string("koldrax flash: ") + c.named + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("property method"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  // The parameters file is read as the column's input file is: a directory is no file.
  FlashOutcome dir = run(with({"--T", "350", "--input", ::testing::TempDir()}));
  EXPECT_EQ(dir.status, 2);
  EXPECT_NE(dir.err.find("not a readable file (a directory)"), std::string::npos) << dir.err;
  // A fraction as large as a double carries, alone, is a feed of that one component.
  FlashOutcome big = run({"--method", "IDEAL", "--components", "benzene,toluene", "--z", "1e308,0", "--P", "101325",
                     "--vf", "0", "--json"});
  ASSERT_EQ(big.status, 0) << big.err;
  EXPECT_NEAR(value(big.out, "T"), 353.2, 1.0);  // benzene boils at 80.1 C at 1 atm
}

TEST(FlashCommand, JsonObjectAndDutyRoundTrip) {
  FlashOutcome b = run(with({"--vf", "0", "--json"}));
  ASSERT_EQ(b.status, 0) << b.err;
  for (const char* key : {"\"T\"", "\"P\"", "\"vf\"", "\"duty\"", "\"converged\": true", "\"phases\"",
                          "\"name\": \"liquid1\"", "\"fraction\"", "\"x\"", "\"enthalpy\"", "\"K\""})
    EXPECT_NE(b.out.find(key), std::string::npos) << key << " in " << b.out;
  const double T = value(b.out, "T");
  EXPECT_NEAR(T, 368.5, 1.0);  // benzene-toluene bubble point at 0.4 benzene, 1 atm
  EXPECT_EQ(value(b.out, "vf"), 0.0);
  const std::string duty = b.out.substr(b.out.find("\"duty\": ") + 8);
  FlashOutcome d = run(with({"--duty", duty.substr(0, duty.find(',')), "--json"}));
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_NEAR(value(d.out, "T"), T, 1e-5);
  EXPECT_NEAR(value(d.out, "vf"), 0.0, 1e-6);
}

TEST(FlashCommand, ThreePhasesShowTheSecondLiquid) {
  FlashOutcome r = run({"--method", "NRTL", "--components", "water,1-butanol", "--z", "0.6,0.4", "--P", "101325", "--T",
               "355", "--phases", "3", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"name\": \"liquid2\""), std::string::npos) << r.out;
  FlashOutcome text = run({"--method", "NRTL", "--components", "water,1-butanol", "--z", "0.6,0.4", "--P", "101325", "--T",
                  "355", "--phases", "3"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("liquid2"), std::string::npos);
  EXPECT_NE(text.out.find("Water"), std::string::npos);
}

// Water and phenol (NRTL) a tenth of a kelvin below their three-phase point (373.125 K at 1 atm,
// liquids of 0.7306 and 0.9623 water): a feed of 0.875 water inside the gap is the two liquids,
// not one liquid or a vapour beside a liquid inside the gap (once reported converged); each
// liquid's water is the binodal's, and the liquids share the feed by the lever rule.
TEST(FlashCommand, WaterPhenolBelowItsThreePhasePointIsTwoLiquids) {
  FlashOutcome r = run({"--method", "NRTL", "--components", "WATER,PHENOL", "--z", "0.875,0.125", "--P", "101325",
                        "--T", "373.0", "--phases", "3", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"converged\": true"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"vapour\""), std::string::npos) << r.out;
  const size_t a = r.out.find("\"name\": \"liquid1\""), b = r.out.find("\"name\": \"liquid2\"");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  const std::string l1 = r.out.substr(a), l2 = r.out.substr(b);
  const double b1 = value(l1, "fraction"), b2 = value(l2, "fraction");
  const double x1 = std::strtod(l1.c_str() + l1.find("\"x\": [") + 6, nullptr);
  const double x2 = std::strtod(l2.c_str() + l2.find("\"x\": [") + 6, nullptr);
  EXPECT_NEAR(x1, 0.7306, 2e-3);
  EXPECT_NEAR(x2, 0.9623, 2e-3);
  EXPECT_NEAR(b1 + b2, 1.0, 1e-12);
  EXPECT_NEAR(b1 * x1 + b2 * x2, 0.875, 1e-10);
}

// A bubble point above every temperature of the range: the command says so and exits 1.
TEST(FlashCommand, NoSolutionSaysSoAndExitsOne) {
  FlashOutcome r = run({"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.5,0.5", "--P", "1e12", "--vf", "0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("did not converge"), std::string::npos);
  FlashOutcome j = run({"--method", "IDEAL", "--components", "benzene,toluene", "--z", "0.5,0.5", "--P", "1e12", "--vf", "0",
               "--json"});
  EXPECT_EQ(j.status, 1);
  EXPECT_NE(j.out.find("\"converged\": false"), std::string::npos);
}

namespace {

// Writes a column input file's PARAMETERS sections and returns its path.
std::string parameters_file(const std::string& name, const std::string& text) {
  const std::string p = ::testing::TempDir() + name;
  std::ofstream(p) << text;
  return p;
}

}  // namespace

// The databank has no NRTL pair for water and n-hexane: with zero interaction the liquid is one
// ideal solution; with the file's strongly repulsive pair it splits into a water-rich and a
// hexane-rich liquid.
TEST(FlashCommandParameters, NrtlPairFromTheFileSplitsTheLiquid) {
  const std::vector<std::string> feed = {"--method", "NRTL", "--components", "water,n-hexane", "--z", "0.5,0.5",
                                         "--P", "101325", "--T", "300", "--phases", "3", "--json"};
  FlashOutcome plain = run(feed);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("\"liquid2\""), std::string::npos) << plain.out;
  EXPECT_NE(plain.err.find("warning"), std::string::npos);
  const std::string file = parameters_file("kdx_nrtl.toml", R"([PARAMETERS.NRTL]
PAIRS = [{ I = "WATER", J = "N-HEXANE", AIJ = 0.0, AJI = 0.0, BIJ = 2000.0, BJI = 1500.0, ALPHA = 0.2 }]
)");
  std::vector<std::string> args = feed;
  args.insert(args.end(), {"--input", file});
  FlashOutcome split = run(args);
  ASSERT_EQ(split.status, 0) << split.err;
  EXPECT_NE(split.out.find("\"liquid2\""), std::string::npos) << split.out;
  EXPECT_EQ(split.err.find("warning"), std::string::npos) << split.err;
  // Each liquid is nearly pure in one component, and together they hold the whole feed.
  const std::string l1 = split.out.substr(split.out.find("\"liquid1\""));
  const std::string l2 = split.out.substr(split.out.find("\"liquid2\""));
  EXPECT_NEAR(value(l1, "fraction") + value(l2, "fraction"), 1.0, 1e-6);
  // The water fraction, first of each phase's list.
  auto water = [](const std::string& s) { return std::strtod(s.c_str() + s.find('[', s.find("\"x\"")) + 1, nullptr); };
  EXPECT_GT(std::max(water(l1), water(l2)), 0.99);
  EXPECT_LT(std::min(water(l1), water(l2)), 0.01);
}

// A positive k_ij weakens the attraction between unlike molecules: the propane/n-butane liquid
// boils at a lower temperature than with no interaction; the databank's own pair (0.0033) given
// in the file gives the databank's bubble point, and DATABANK = false leaves k_ij at zero.
TEST(FlashCommandParameters, KijShiftsThePengRobinsonBubblePoint) {
  const std::vector<std::string> feed = {"--method", "PENG-ROB", "--components", "propane,n-butane", "--z", "0.4,0.6",
                                         "--P", "1e6", "--vf", "0", "--json"};
  auto bubble = [&](const std::string& text) {
    std::vector<std::string> args = feed;
    if (!text.empty()) args.insert(args.end(), {"--input", parameters_file("kdx_pr.toml", text)});
    FlashOutcome r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return value(r.out, "T");
  };
  const double databank = bubble("");
  const double zero = bubble("[PARAMETERS.PENG-ROB]\nDATABANK = false\n");
  const double same = bubble("[PARAMETERS.PENG-ROB]\nDATABANK = false\n"
                             "KIJ = [{ I = \"PROPANE\", J = \"N-BUTANE\", VALUE = 0.0033 }]\n");
  const double large = bubble("[PARAMETERS.PENG-ROB]\nKIJ = [{ I = \"N-BUTANE\", J = \"PROPANE\", VALUE = 0.1 }]\n");
  EXPECT_NEAR(same, databank, 1e-6);
  EXPECT_LT(databank, zero);
  EXPECT_LT(large, databank - 1.0);
  // A section for another method does not touch this one.
  EXPECT_NEAR(bubble("[PARAMETERS.RK-SOAVE]\nDATABANK = false\n"), databank, 1e-9);
}

TEST(FlashCommandParameters, BadEntriesAreRefusedWithOneLine) {
  const std::vector<std::string> feed = {"--method", "NRTL", "--components", "water,ethanol", "--z", "0.5,0.5",
                                         "--P", "101325", "--T", "300"};
  struct Bad {
    const char* what;
    const char* text;
    const char* key;
  };
  const Bad cases[] = {
      {"unknown component", "[PARAMETERS.NRTL]\nPAIRS = [{ I = \"WATER\", J = \"XYLENE\", BIJ = 1.0 }]\n",
       "PARAMETERS.NRTL.PAIRS[1].J"},
      {"one component twice", "[PARAMETERS.NRTL]\nPAIRS = [{ I = \"WATER\", J = \"water\", BIJ = 1.0 }]\n",
       "PARAMETERS.NRTL.PAIRS[1].J"},
      {"pair given twice",
       "[PARAMETERS.NRTL]\nPAIRS = [{ I = \"WATER\", J = \"ETHANOL\" }, { I = \"ETHANOL\", J = \"WATER\" }]\n",
       "PARAMETERS.NRTL.PAIRS[2]"},
      {"unknown key", "[PARAMETERS.NRTL]\nPAIRS = [{ I = \"WATER\", J = \"ETHANOL\", CIJ = 1.0 }]\n",
       "PARAMETERS.NRTL.PAIRS[1].CIJ"},
      {"k_ij under an activity method", "[PARAMETERS.NRTL]\nKIJ = []\n", "PARAMETERS.NRTL.KIJ"},
      {"method without parameters", "[PARAMETERS.IDEAL]\nDATABANK = false\n", "PARAMETERS.IDEAL"},
      {"switch not a logical", "[PARAMETERS.NRTL]\nDATABANK = 0\n", "PARAMETERS.NRTL.DATABANK"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = parameters_file("kdx_bad_pairs.toml", c.text);
    std::vector<std::string> args = feed;
    args.insert(args.end(), {"--input", file});
    FlashOutcome r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(file + ": " + c.key + ":"), std::string::npos) << r.err;
  }
}

// The sour-water example's [CHEMISTRY] speciates the flashed liquid: at 1 atm a lean sour water
// (ammonia and hydrogen sulphide holding each other as ions) boils several kelvin nearer to water
// than the same liquid without the chemistry, whose solutes count as free (their vapour
// pressures), and a faulty chemistry (a reaction that does not balance charge) is refused.
TEST(FlashCommandParameters, ChemistryFromTheFileSpeciatesTheLiquid) {
  const std::vector<std::string> feed = {"--method", "IDEAL", "--components", "water,ammonia,hydrogen sulfide",
                                         "--z", "0.99,0.006,0.004", "--P", "101325", "--vf", "0", "--json"};
  FlashOutcome plain = run(feed);
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<std::string> args = feed;
  args.insert(args.end(), {"--input", std::string(KDX_SOURCE_DIR) + "/examples/sour-water-stripper.toml"});
  FlashOutcome chem = run(args);
  ASSERT_EQ(chem.status, 0) << chem.err;
  EXPECT_GT(value(chem.out, "T"), value(plain.out, "T") + 5.0);
  EXPECT_LT(value(chem.out, "T"), 373.15);
  const std::string file = parameters_file("kdx_chem.toml", R"([CHEMISTRY]
IONS = ["NH4+", "OH-"]
DISSOCIATE = [{ COEF = { AMMONIA = -1, "NH4+" = 1 }, LNK = [-10.0] }]
)");
  args = feed;
  args.insert(args.end(), {"--input", file});
  FlashOutcome bad = run(args);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("CHEMISTRY"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("charge"), std::string::npos) << bad.err;
}
