// Column specifications as unknowns the flowsheet holds, asked for by the block's flag file
// (BLOCKID.KOLDRAX.SPC beside the input): the reflux ratio is an unknown held at its value, so a
// flowsheet may free it and hold another quantity in its place (`koldrax eo --free/--hold`). The
// open solve must then land on the closed column that specifies that other quantity. So may the
// subcooling of a reflux (its degrees for its temperature).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "engine/host/command.h"
#include "tests/support/command_json.h"
#include "tests/support/json.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSwapSource = KDX_SOURCE_DIR;

// One swap: the flags the file sets, the unknown freed and the one held in its place (with its
// value), and the closed column that specifies the held quantity: an example as it stands, or
// the benzene-toluene splitter with its column specifications replaced.
struct Swap {
  const char* label;
  std::set<int> flags;
  const char* freed;
  const char* held;
  const char* closed_example;
  const char* closed_specs = nullptr;  // TOML of [COLUMN.COL-SPECS], replacing the example's
};

fs::path swap_dir() {
  const char* dir = std::getenv("TEST_TMPDIR");
  return fs::path(dir ? dir : "/tmp");
}

std::string closed_copy(const Swap& s) {
  toml::table t = toml::parse_file((kSwapSource / s.closed_example).string());
  toml::table& col = *t["COLUMN"].as_table();
  if (s.closed_specs != nullptr) col.insert_or_assign("COL-SPECS", toml::parse(s.closed_specs));
  col.insert_or_assign("TOL-OL", 1e-10);
  const fs::path out = swap_dir() / (std::string("eo-swap-closed-") + s.label + ".toml");
  std::ofstream(out) << t;
  return out.string();
}

// The open solve took a step and landed on the closed column: its stages' temperatures and
// liquids, and its duties.
void expect_closed_column(const kdx::test::Json& eo, int rc, const kdx::test::Json& run, int rc_run) {
  ASSERT_EQ(rc_run, 0) << run["message"].str;
  ASSERT_EQ(rc, 0) << eo["message"].str;
  EXPECT_GE(eo["iterations"].n(), 1);
  EXPECT_LE(eo["residual_norm"].n(), 1e-9);
  const auto& open = eo["results"]["stages"].arr;
  const auto& closed = run["stages"].arr;
  ASSERT_EQ(open.size(), closed.size());
  for (size_t j = 0; j < open.size(); ++j) {
    EXPECT_NEAR(open[j]["T"].n(), closed[j]["T"].n(), 1e-6) << "stage " << j + 1;
    EXPECT_NEAR(open[j]["L"].n(), closed[j]["L"].n(), 1e-8 * closed[j]["L"].n()) << "stage " << j + 1;
  }
  for (const char* d : {"condenser", "reboiler"})
    EXPECT_NEAR(eo["results"]["duties"][d].n(), run["duties"][d].n(), 1e-7 * std::fabs(run["duties"][d].n())) << d;
}

class EoSpecificationSwaps : public ::testing::TestWithParam<Swap> {};

// The splitter (reflux ratio 2.5, distillate 50 kmol/hr) converged as it stands; the flag file
// makes its reflux ratio an unknown held at 2.5; the flowsheet frees it and holds another
// quantity. The open solve's stages, duties and reflux are the closed column's.
TEST_P(EoSpecificationSwaps, AHeldQuantityTakesTheRefluxRatiosPlace) {
  const Swap& s = GetParam();
  // (a folder of its own: other tests' block BT must not find the flag file)
  const fs::path dir = swap_dir() / (std::string("eo-swap-") + s.label);
  fs::create_directories(dir);
  const std::string file = (dir / "column.toml").string();
  fs::copy_file(kSwapSource / "examples/benzene-toluene.toml", file, fs::copy_options::overwrite_existing);
  {
    std::ofstream f(dir / "BT.KOLDRAX.SPC");
    f << "SPECIFICATION FLAGS OF BLOCK BT\n";
    for (int flag = 1; flag <= 20; ++flag) f << (s.flags.count(flag) ? "true " : "FALSE") << "\n";
  }
  int rc = 0, rc_run = 0;
  // Before the swap the reflux ratio is an unknown the flowsheet holds.
  const kdx::test::Json as_is = kdx::test::command_json({"eo", "--json", file}, rc);
  ASSERT_EQ(rc, 0) << as_is["message"].str;
  bool held_ratio = false;
  for (const auto& v : as_is["variables"].arr) held_ratio = held_ratio || (v["name"].str == s.freed && v["held"].b);
  EXPECT_TRUE(held_ratio) << s.freed;

  const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", "--free", s.freed, "--hold", s.held, file}, rc);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", closed_copy(s)}, rc_run);
  fs::remove_all(dir);
  ASSERT_NO_FATAL_FAILURE(expect_closed_column(eo, rc, run, rc_run));
  // The distillate's flow and purity as the closed column's: the reflux ratio moved, D did not.
  for (size_t k = 0; k < run["streams"].arr.size(); ++k) {
    const auto &o = eo["results"]["streams"].arr[k], &c = run["streams"].arr[k];
    EXPECT_NEAR(o["flow"].n(), c["flow"].n(), 1e-9 * c["flow"].n()) << c["id"].str;
    EXPECT_NEAR(o["x"]["BENZENE"].n(), c["x"]["BENZENE"].n(), 1e-9) << c["id"].str;
  }
}

INSTANTIATE_TEST_SUITE_P(
    FlagFile, EoSpecificationSwaps,
    ::testing::Values(
        // The distillate's purity in place of the reflux ratio: the column that varies the reflux
        // ratio to meet 99.5 mol % benzene.
        Swap{"PurityForTheRefluxRatio", {8}, "BT.SPC.REFL_RATIO_MOLE", "BT.DIST.STR.BENZENE=0.995",
             "examples/benzene-toluene-purity.toml"},
        // Stage 1's total liquid (the stage flows as unknowns, flag 14) held at 120 kmol/hr: the
        // column with that reflux flow.
        Swap{"RefluxFlowForTheRefluxRatio", {8, 14}, "BT.SPC.REFL_RATIO_MOLE", "BT.BLK.LIQ_FLOW_1=120 kmol/hr",
             "examples/benzene-toluene.toml", "D = \"50 kmol/hr\"\nL1 = \"120 kmol/hr\""}),
    [](const auto& i) { return std::string(i.param.label); });

// The isobutanol drying column (3P-NEWTON) decants its overhead and gives only its bottoms: the
// decanter's return fixes the rest, so its distillate is no specification. Made an unknown of the
// open system (flag 6) beside the bottoms (flag 7), the distillate is held in the bottoms' place:
// the open solve is the closed column given that distillate, its bottoms no longer the input's. A
// distillate that moves the two-liquid region down onto stage 9 (70.5 kmol/hr) has no solution
// with the phases the open system was described with: it fails by the stability check.
// The file's flags stand in place of the options'.
std::string drying_column(const fs::path& out, const char* distillate) {
  toml::table t = toml::parse_file((kSwapSource / "tests/cases/columns/isobutanol-drying.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("TOL-OL", 1e-10);
  if (distillate != nullptr) col.insert_or_assign("COL-SPECS", toml::table{{"D", distillate}});
  std::ofstream(out) << t;
  return out.string();
}

TEST(EoSpecificationSwaps, AThreePhaseDecanterColumnsDistillateTakesTheBottomsPlace) {
  const fs::path dir = swap_dir() / "eo-swap-drying";
  fs::create_directories(dir);
  const std::string file = drying_column(dir / "column.toml", nullptr);
  {
    std::ofstream f(dir / "IBA.KOLDRAX.SPC");
    f << "SPECIFICATION FLAGS OF BLOCK IBA\n";
    for (int flag = 1; flag <= 20; ++flag) f << (flag == 6 || flag == 7 ? "TRUE " : "FALSE") << "\n";
  }
  int rc = 0, rc_run = 0, rc_far = 0;
  const auto swapped = [&](const char* d, int& code) {
    return kdx::test::command_json({"eo", "--json", "--free", "IBA.SPC.BOTTOMS_MOLE", "--hold",
                                    std::string("IBA.SPC.DISTILLATE_MOLE=") + d, file},
                                   code);
  };
  const kdx::test::Json eo = swapped("71.2 kmol/hr", rc), far = swapped("70.5 kmol/hr", rc_far);
  // The file's flags stand in place of the options': without flag 12 there is no condenser duty
  // for --condenser-duty's total, and the command says which flag to set.
  int rc_total = 0;
  const kdx::test::Json total = kdx::test::command_json({"eo", "--json", "--condenser-duty", file}, rc_total);
  EXPECT_EQ(rc_total, 1);
  EXPECT_NE(total["message"].str.find("set its flag 12 to TRUE"), std::string::npos) << total["message"].str;
  const kdx::test::Json run =
      kdx::test::command_json({"run", "--json", drying_column(swap_dir() / "eo-drying-d.toml", "71.2 kmol/hr")}, rc_run);
  fs::remove_all(dir);
  ASSERT_NO_FATAL_FAILURE(expect_closed_column(eo, rc, run, rc_run));
  EXPECT_TRUE(eo["results"]["audit"]["passed"].b);
  for (size_t k = 0; k < run["streams"].arr.size(); ++k) {
    const auto &o = eo["results"]["streams"].arr[k], &c = run["streams"].arr[k];
    EXPECT_NEAR(o["flow"].n(), c["flow"].n(), 1e-9 * c["flow"].n()) << c["id"].str;
  }
  EXPECT_EQ(rc_far, 1);
  EXPECT_NE(far["status"].n(), 0.0);
  EXPECT_NE(far["message"].str.find("EQUATION ORIENTED SIMULATION COMPLETED WITH ERRORS"), std::string::npos)
      << far["message"].str;
}

// The light-hydrocarbon column (NEWTON) whose reflux and distillate leave 5 K below the
// condenser's bubble point, with its subcooling among the unknowns (flag 20): the degrees it is
// given are held, so a flowsheet may free them and hold the reflux's temperature at 40 C instead.
// The open solve is then the closed column given that temperature: the distillate leaves at it,
// as far below the condenser's bubble point as the solved degrees say, and the condenser's duty
// carries the deeper cooling (the column's energy balance closes).
std::string subcooled_column(const fs::path& out, const char* key, const char* value) {
  toml::table t = toml::parse_file((kSwapSource / "examples/light-hydrocarbons.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "NEWTON");
  col.insert_or_assign("TOL-OL", 1e-10);
  col.insert_or_assign("SC-REFLUX", toml::table{{key, value}, {"OPTION", 0}});
  std::ofstream(out) << t;
  return out.string();
}

TEST(EoSubcooling, AHeldRefluxTemperatureTakesTheDegreesPlace) {
  const fs::path dir = swap_dir() / "eo-swap-subcooling";
  fs::create_directories(dir);
  const std::string file = subcooled_column(dir / "column.toml", "DEGSUB", "5 K");
  {
    std::ofstream f(dir / "DEC3.KOLDRAX.SPC");
    f << "SPECIFICATION FLAGS OF BLOCK DEC3\n";
    for (int flag = 1; flag <= 20; ++flag) f << (flag == 20 ? "TRUE " : "FALSE") << "\n";
  }
  int rc = 0, rc_run = 0;
  const kdx::test::Json eo =
      kdx::test::command_json({"eo", "--json", "--free", "DEC3.SPC.DEGSUB", "--hold", "DEC3.SPC.SCTEMP=40 C", file}, rc);
  const kdx::test::Json run =
      kdx::test::command_json({"run", "--json", subcooled_column(swap_dir() / "eo-subcooled-40C.toml", "TEMP", "40 C")}, rc_run);
  fs::remove_all(dir);
  ASSERT_NO_FATAL_FAILURE(expect_closed_column(eo, rc, run, rc_run));
  const kdx::test::Json& res = eo["results"];
  // The unknowns are scaled alike (by the temperature scale): their ratio is that of the degrees
  // to the reflux's temperature.
  double sctemp = 0.0, degsub = 0.0;
  for (const auto& v : eo["variables"].arr) {
    if (v["name"].str == "DEC3.SPC.SCTEMP") sctemp = v["value"].n();
    if (v["name"].str == "DEC3.SPC.DEGSUB") degsub = v["value"].n();
  }
  ASSERT_GT(sctemp, 0.0);
  const double tsub = 313.15, t1 = res["stages"].arr[0]["T"].n();
  EXPECT_GT(t1 - tsub, 5.0);  // 40 C is deeper than the 5 K the column was given
  EXPECT_NEAR(t1 - tsub, tsub * degsub / sctemp, 1e-9);
  // The streams: the distillate at the reflux's temperature, the balances closed.
  std::map<std::string, double> in, out;
  double h = 0.0, hsize = 0.0;
  for (size_t k = 0; k < res["streams"].arr.size(); ++k) {
    const kdx::test::Json &s = res["streams"].arr[k], &c = run["streams"].arr[k];
    const bool feed = s["kind"].str == "feed";
    if (s["id"].str == "C3") {
      EXPECT_NEAR(s["T"].n(), tsub, 1e-9);
    }
    EXPECT_NEAR(s["T"].n(), c["T"].n(), 1e-6) << s["id"].str;
    EXPECT_NEAR(s["flow"].n(), c["flow"].n(), 1e-9 * c["flow"].n()) << s["id"].str;
    for (const auto& [comp, f] : s["flows"].obj) (feed ? in : out)[comp] += f.n();
    h += (feed ? 1.0 : -1.0) * s["flow"].n() * s["enthalpy"].n();
    hsize = std::max(hsize, std::fabs(s["flow"].n() * s["enthalpy"].n()));
  }
  for (const auto& [comp, f] : in) EXPECT_NEAR(out[comp], f, 1e-10 * f) << comp;
  EXPECT_LT(std::fabs(h + res["duties"]["condenser"].n() + res["duties"]["reboiler"].n()), 1e-9 * hsize);
}

// The same swaps on rate-based columns: the block's flag file makes the column specifications (flags
// 6 to 11) and the design specifications' targets (flag 19) unknowns of the open system, the
// flowsheet frees one and holds another quantity. The open solve lands on the closed column that
// specifies the held quantity: its stages, duties and products, with the balances closed, and the
// freed quantity at the closed column's value.
// (a pumparound's flow is not among the results: the closed column's stages show it)
// The design specification the open column meets: none, the distillate's purity (95 mol %
// benzene) by its reflux ratio, stage 5's liquid temperature (88.5 C) by its distillate, or its
// bottoms (45 kmol/hr) by its distillate.
enum class Design { None, Purity, StageTemperature, Bottoms };
enum class Freed {
  Distillate,
  DistillateMass,
  Bottoms,
  RefluxRatio,
  DistillatePurity,
  StageTemperature,
  Subcooling,
  CondenserTemperature,
  NotReported
};

struct RateBasedSwap {
  const char* label;
  const char* example;
  std::set<int> flags;
  const char* freed;  // the unknowns' names after the block's ID
  const char* held;
  const char* closed_specs;  // TOML of the closed column's [COLUMN.COL-SPECS]
  Freed freed_is;
  bool reacts = false;  // the column converts components (moles are kept, components not)
  Design design = Design::None;
  const char* open_subcooling = nullptr;    // TOML of the open column's [COLUMN.SC-REFLUX]
  const char* closed_subcooling = nullptr;  // and of the closed column's
  // Both columns with a partial condenser whose vapour and liquid are products; the open column's
  // specifications then `open_specs` (TOML of its [COLUMN.COL-SPECS]).
  bool partial = false;
  const char* open_specs = nullptr;
  // A pumparound of the open and of the closed column (TOML of its table); the total condenser
  // duty an unknown of the open system (`--condenser-duty`, with the condenser's duty, flag 12),
  // which makes the pumparounds' specifications unknowns the flowsheet holds.
  const char* open_pumparound = nullptr;
  const char* closed_pumparound = nullptr;
  bool condenser_duty = false;
};

// The condenser made partial, its vapour drawn as the product VDIST beside the liquid.
void partial_condenser(toml::table& t) {
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("CONDENSER", "PARTIAL-V-L");
  col["PRODUCTS"].as_array()->push_back(toml::table{{"STREAM", "VDIST"}, {"STAGE", 1}, {"PHASE", "V"}});
}

// The example as the open solve takes it: with the purity design specification when asked for.
toml::table rate_based_column(const RateBasedSwap& s) {
  toml::table t = toml::parse_file((kSwapSource / "examples" / s.example).string());
  if (s.design == Design::Purity) {
    toml::table& col = *t["COLUMN"].as_table();
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"},
                                                         {"VALUE", 0.95},
                                                         {"COMPS", toml::array{"BENZENE"}},
                                                         {"STREAMS", toml::array{"DIST"}}}});
    col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MOLE-RR"}, {"LB", 1.0}, {"UB", 10.0}}});
  }
  if (s.design == Design::Bottoms) {
    toml::table& col = *t["COLUMN"].as_table();
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-B"}, {"VALUE", "45 kmol/hr"}}});
    col.insert_or_assign("VARY",
                         toml::array{toml::table{{"TYPE", "MOLE-D"}, {"LB", "10 kmol/hr"}, {"UB", "90 kmol/hr"}}});
  }
  if (s.design == Design::StageTemperature) {
    toml::table& col = *t["COLUMN"].as_table();
    col.insert_or_assign("SPEC",
                         toml::array{toml::table{{"TYPE", "TEMP"}, {"VALUE", "88.5 C"}, {"STAGE", 5}, {"PHASE", "L"}}});
    col.insert_or_assign("VARY",
                         toml::array{toml::table{{"TYPE", "MOLE-D"}, {"LB", "10 kmol/hr"}, {"UB", "90 kmol/hr"}}});
  }
  if (s.open_subcooling) t["COLUMN"].as_table()->insert_or_assign("SC-REFLUX", toml::parse(s.open_subcooling));
  if (s.partial) partial_condenser(t);
  if (s.open_specs) t["COLUMN"].as_table()->insert_or_assign("COL-SPECS", toml::parse(s.open_specs));
  if (s.open_pumparound)
    t["COLUMN"].as_table()->insert_or_assign("PUMPAROUNDS", toml::array{toml::parse(s.open_pumparound)});
  return t;
}

class EoRateBasedSwaps : public ::testing::TestWithParam<RateBasedSwap> {};

TEST_P(EoRateBasedSwaps, AHeldQuantityTakesTheFreedSpecificationsPlace) {
  const RateBasedSwap& s = GetParam();
  const fs::path dir = swap_dir() / (std::string("eo-rb-swap-") + s.label);
  fs::create_directories(dir);
  const toml::table open = rate_based_column(s);
  const std::string id = open["COLUMN"]["ID"].value_or(std::string());
  ASSERT_FALSE(id.empty());
  const std::string file = (dir / "column.toml").string();
  std::ofstream(file) << open;
  {
    std::ofstream f(dir / (id + ".KOLDRAX.SPC"));
    f << "SPECIFICATION FLAGS OF BLOCK " << id << "\n";
    for (int flag = 1; flag <= 20; ++flag) f << (s.flags.count(flag) ? "TRUE " : "FALSE") << "\n";
  }
  // The closed column: the example with the held quantity among its specifications, converged
  // tightly (both loops).
  toml::table closed = toml::parse_file((kSwapSource / "examples" / s.example).string());
  toml::table& col = *closed["COLUMN"].as_table();
  col.insert_or_assign("COL-SPECS", toml::parse(s.closed_specs));
  col.insert_or_assign("TOL-OL", 1e-10);
  col.insert_or_assign("RB-TOL", 1e-9);
  if (s.closed_subcooling) col.insert_or_assign("SC-REFLUX", toml::parse(s.closed_subcooling));
  if (s.partial) partial_condenser(closed);
  if (s.closed_pumparound) col.insert_or_assign("PUMPAROUNDS", toml::array{toml::parse(s.closed_pumparound)});
  const std::string closed_file = (dir / "closed.toml").string();
  std::ofstream(closed_file) << closed;

  int rc = 0, rc_run = 0;
  const std::string freed = id + ".BLK." + s.freed, held = id + ".BLK." + s.held;
  std::vector<std::string> args{"eo", "--json", "--free", freed, "--hold", held, file};
  if (s.condenser_duty) args.insert(args.begin() + 2, "--condenser-duty");
  const kdx::test::Json eo = kdx::test::command_json(args, rc);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", closed_file}, rc_run);
  fs::remove_all(dir);
  ASSERT_NO_FATAL_FAILURE(expect_closed_column(eo, rc, run, rc_run));
  const kdx::test::Json& res = eo["results"];
  EXPECT_TRUE(res["audit"]["passed"].b);
  // The freed quantity, its value times its scale, is the closed column's.
  double value = std::nan("");
  for (const auto& v : eo["variables"].arr)
    if (v["name"].str == freed) {
      EXPECT_FALSE(v["held"].b);
      value = v["value"].n() * v["scale"].n();
    }
  const auto& stages = run["stages"].arr;
  const kdx::test::Json *dist = nullptr, *btms = nullptr;
  for (const auto& p : run["streams"].arr) {
    if (p["id"].str == "DIST") dist = &p;
    if (p["id"].str == "BTMS") btms = &p;
  }
  ASSERT_NE(dist, nullptr);
  ASSERT_NE(btms, nullptr);
  const double d = (*dist)["flow"].n();
  switch (s.freed_is) {
    case Freed::Distillate: EXPECT_NEAR(value, d, 1e-8 * d); break;
    case Freed::Bottoms: EXPECT_NEAR(value, (*btms)["flow"].n(), 1e-8 * (*btms)["flow"].n()); break;
    case Freed::DistillateMass: EXPECT_NEAR(value, (*dist)["mass_flow"].n(), 1e-8 * (*dist)["mass_flow"].n()); break;
    case Freed::RefluxRatio: EXPECT_NEAR(value, (stages[0]["L"].n() - d) / d, 1e-7); break;
    case Freed::DistillatePurity: EXPECT_NEAR(value, (*dist)["x"]["BENZENE"].n(), 1e-8); break;
    case Freed::StageTemperature: EXPECT_NEAR(value, stages[4]["T"].n(), 1e-6); break;
    // The subcooler's temperature change: the distillate's temperature less the condenser's.
    case Freed::Subcooling: EXPECT_NEAR(value, (*dist)["T"].n() - stages[0]["T"].n(), 1e-6); break;
    case Freed::CondenserTemperature: EXPECT_NEAR(value, stages[0]["T"].n(), 1e-6); break;
    case Freed::NotReported: EXPECT_TRUE(std::isfinite(value)); break;
  }
  // A hold-up the input gives is an unknown the flowsheet holds, at its value (2 kmol over stages
  // 4 to 8 of the isomerisation column).
  if (s.reacts) {
    bool held_holdup = false;
    for (const auto& v : eo["variables"].arr)
      if (v["name"].str == id + ".BLK.MOLE_LHLDP_4_8")
        held_holdup = v["held"].b && std::fabs(v["value"].n() * v["scale"].n() - 2.0) < 1e-12;
    EXPECT_TRUE(held_holdup);
  }
  // The open solve's products are the closed column's and its balances close.
  std::map<std::string, double> in, out;
  double moles_in = 0.0, moles_out = 0.0, h = 0.0, hsize = 0.0;
  for (size_t k = 0; k < res["streams"].arr.size(); ++k) {
    const kdx::test::Json &o = res["streams"].arr[k], &c = run["streams"].arr[k];
    const bool feed = o["kind"].str == "feed";
    EXPECT_NEAR(o["flow"].n(), c["flow"].n(), 1e-8 * c["flow"].n()) << c["id"].str;
    for (const auto& [comp, f] : o["flows"].obj) (feed ? in : out)[comp] += f.n();
    (feed ? moles_in : moles_out) += o["flow"].n();
    h += (feed ? 1.0 : -1.0) * o["flow"].n() * o["enthalpy"].n();
    hsize = std::max(hsize, std::fabs(o["flow"].n() * o["enthalpy"].n()));
  }
  EXPECT_NEAR(moles_out, moles_in, 1e-10 * moles_in);
  if (!s.reacts) {
    for (const auto& [comp, f] : in) EXPECT_NEAR(out[comp], f, 1e-10 * f) << comp;
  }
  double q = res["duties"]["condenser"].n() + res["duties"]["reboiler"].n();
  for (const auto& p : res["duties"]["pumparounds"].arr) q += p.n();
  EXPECT_LT(std::fabs(h + q), 1e-8 * hsize);
}

// Without a flag file, the bottoms the design specification gives (45 kmol/hr, met by the
// distillate) stays its row's target in the open system: the open solve is the closed column.
TEST(EoRateBasedDesign, ABottomsDesignSpecificationKeepsItsTargetInTheOpenSystem) {
  const fs::path dir = swap_dir() / "eo-rb-designed-bottoms";
  fs::create_directories(dir);
  RateBasedSwap s{};
  s.example = "benzene-toluene-rate-based.toml", s.design = Design::Bottoms;
  const std::string file = (dir / "column.toml").string();
  std::ofstream(file) << rate_based_column(s);
  int rc = 0, rc_run = 0;
  const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", file}, rc);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", file}, rc_run);
  fs::remove_all(dir);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  ASSERT_EQ(rc_run, 0) << run["message"].str;
  EXPECT_LE(eo["residual_norm"].n(), 1e-9);
  bool bottoms = false;
  for (const auto& p : eo["results"]["streams"].arr)
    if (p["id"].str == "BTMS") {
      bottoms = true;
      EXPECT_NEAR(p["flow"].n() * 3600.0, 45.0, 1e-8);
    }
  EXPECT_TRUE(bottoms);
}

INSTANTIATE_TEST_SUITE_P(
    FlagFile, EoRateBasedSwaps,
    ::testing::Values(
        // The packed benzene-toluene splitter (reflux ratio 2.5, distillate 50 kmol/hr): the
        // distillate freed for the bottoms (flags 6, 7) or the boil-up (6, 11), the reflux ratio for
        // the reflux (8, 9) or the boil-up ratio (8, 10), never given to the column before.
        RateBasedSwap{"DistillateForTheBottoms",
                      "benzene-toluene-rate-based.toml",
                      {6, 7},
                      "DISTILLATE_MOLE",
                      "BOTTOMS_MOLE=45 kmol/hr",
                      "RR = 2.5\nB = \"45 kmol/hr\"",
                      Freed::Distillate},
        // (the distillate given by mass: its unknown on that basis)
        RateBasedSwap{.label = "DistillateByMassForTheBottoms",
                      .example = "benzene-toluene-rate-based.toml",
                      .flags = {6, 7},
                      .freed = "DISTILLATE_MASS",
                      .held = "BOTTOMS_MOLE=45 kmol/hr",
                      .closed_specs = "RR = 2.5\nB = \"45 kmol/hr\"",
                      .freed_is = Freed::DistillateMass,
                      .open_specs = "RR = 2.5\nMASS-D = \"4000 kg/hr\""},
        RateBasedSwap{"DistillateForTheBoilup",
                      "benzene-toluene-rate-based.toml",
                      {6, 11},
                      "DISTILLATE_MOLE",
                      "BOILUP_FLW_MOLE=150 kmol/hr",
                      "RR = 2.5\nVN = \"150 kmol/hr\"",
                      Freed::Distillate},
        RateBasedSwap{"RefluxRatioForTheReflux",
                      "benzene-toluene-rate-based.toml",
                      {8, 9},
                      "REFL_RATIO_MOLE",
                      "REFLUX_FLW_MOLE=150 kmol/hr",
                      "D = \"50 kmol/hr\"\nL1 = \"150 kmol/hr\"",
                      Freed::RefluxRatio},
        RateBasedSwap{"RefluxRatioForTheBoilupRatio",
                      "benzene-toluene-rate-based.toml",
                      {8, 10},
                      "REFL_RATIO_MOLE",
                      "BOIL_RATIO_MOLE=3.5",
                      "D = \"50 kmol/hr\"\nBR = 3.5",
                      Freed::RefluxRatio},
        // The splitter meeting 95 mol % benzene overhead by its reflux ratio: the purity's target
        // (flag 19) freed for the reflux ratio (flag 8) held at 3, the closed column given that ratio.
        RateBasedSwap{.label = "PurityTargetForTheRefluxRatio",
                      .example = "benzene-toluene-rate-based.toml",
                      .flags = {8, 19},
                      .freed = "DS_1_COMP",
                      .held = "REFL_RATIO_MOLE=3.0",
                      .closed_specs = "RR = 3.0\nD = \"50 kmol/hr\"",
                      .freed_is = Freed::DistillatePurity,
                      .design = Design::Purity},
        // Stage 5's temperature met by the distillate: the target (flag 19) freed for the
        // distillate (flag 6) held at 50 kmol/hr, the closed column the example.
        RateBasedSwap{.label = "TemperatureTargetForTheDistillate",
                      .example = "benzene-toluene-rate-based.toml",
                      .flags = {6, 19},
                      .freed = "DS_1_TEMP",
                      .held = "DISTILLATE_MOLE=50 kmol/hr",
                      .closed_specs = "RR = 2.5\nD = \"50 kmol/hr\"",
                      .freed_is = Freed::StageTemperature,
                      .design = Design::StageTemperature},
        // Bottoms of 45 kmol/hr met by the distillate: the bottoms the design specification fixes
        // (flag 7) held, freed for the distillate (flag 6) held at 60 kmol/hr.
        RateBasedSwap{.label = "DesignedBottomsForTheDistillate",
                      .example = "benzene-toluene-rate-based.toml",
                      .flags = {6, 7},
                      .freed = "BOTTOMS_MOLE",
                      .held = "DISTILLATE_MOLE=60 kmol/hr",
                      .closed_specs = "RR = 2.5\nD = \"60 kmol/hr\"",
                      .freed_is = Freed::Bottoms,
                      .design = Design::Bottoms},
        // The splitter's reflux and distillate subcooled 5 K (flag 20): the degrees freed for the
        // reflux's temperature held at 70 C, the closed column given that temperature.
        RateBasedSwap{.label = "SubcoolingForTheRefluxTemperature",
                      .example = "benzene-toluene-rate-based.toml",
                      .flags = {20},
                      .freed = "DEGSUB",
                      .held = "SCTEMP=70 C",
                      .closed_specs = "RR = 2.5\nD = \"50 kmol/hr\"",
                      .freed_is = Freed::Subcooling,
                      .open_subcooling = "DEGSUB = \"5 K\"\nOPTION = 0",
                      .closed_subcooling = "TEMP = \"70 C\"\nOPTION = 0"},
        // The splitter with a partial condenser given its temperature (82 C): the temperature
        // freed for the vapour's share of the distillate held at 0.6, the closed column given it.
        RateBasedSwap{.label = "CondenserTemperatureForTheVapourShare",
                      .example = "benzene-toluene-rate-based.toml",
                      .flags = {},
                      .freed = "PCOND_TEMP",
                      .held = "RATIO_DVAP_MOLE=0.6",
                      .closed_specs = "RR = 2.5\nD = \"50 kmol/hr\"\nRDV = 0.6",
                      .freed_is = Freed::CondenserTemperature,
                      .partial = true,
                      .open_specs = "RR = 2.5\nD = \"50 kmol/hr\"\nT1 = \"82 C\""},
        // A pumparound (50 kmol/hr of stage 6's liquid cooled by 0.1 MW onto stage 3) whose flow
        // the flowsheet frees for its return temperature held at 330 K: the closed column given
        // that temperature and the duty.
        RateBasedSwap{.label = "PumparoundFlowForItsTemperature",
                      .example = "benzene-toluene-rate-based.toml",
                      .flags = {12},
                      .freed = "FLOW_MOLE_PA_1",
                      .held = "TEMP_PA_1=330 K",
                      .closed_specs = "RR = 2.5\nD = \"50 kmol/hr\"",
                      .freed_is = Freed::NotReported,
                      .open_pumparound = "DRAW-STAGE = 6\nRETURN-STAGE = 3\nDRAWOFF = \"PARTIAL\"\nPHASE = \"L\"\n"
                                         "NPHASE = 1\nMOLE-FLOW = \"50 kmol/hr\"\nDUTY = \"-0.1 MW\"",
                      .closed_pumparound = "DRAW-STAGE = 6\nRETURN-STAGE = 3\nDRAWOFF = \"PARTIAL\"\nPHASE = \"L\"\n"
                                           "NPHASE = 1\nTEMP = \"330 K\"\nDUTY = \"-0.1 MW\"",
                      .condenser_duty = true},
        // The reactive isomerisation column (kinetic hold-ups in its packing): the reflux ratio
        // freed for the reflux.
        RateBasedSwap{.label = "ReactiveRefluxRatioForTheReflux",
                      .example = "butane-isomerisation-rate-based.toml",
                      .flags = {8, 9},
                      .freed = "REFL_RATIO_MOLE",
                      .held = "REFLUX_FLW_MOLE=150 kmol/hr",
                      .closed_specs = "D = \"60 kmol/hr\"\nL1 = \"150 kmol/hr\"",
                      .freed_is = Freed::RefluxRatio,
                      .reacts = true}),
    [](const auto& i) { return std::string(i.param.label); });

}  // namespace
