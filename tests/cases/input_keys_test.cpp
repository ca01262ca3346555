// The input-key table: rows made from sentence names keep their full text, and no two rows
// claim one key (the first would silently win the lookup); keys of their own sub-tables land in
// their words.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <toml++/toml.h>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/block.h"
#include "engine/host/input.h"
#include "engine/host/input_tables.h"
#include "tests/support/locations.h"

using kdx::host::input_keys;
using kdx::host::Key;

namespace {

const Key* find(const std::string& path) {
  for (const auto& k : input_keys())
    if (k.path == path) return &k;
  return nullptr;
}

TEST(InputKeys, EveryPathIsGivenOnce) {
  std::set<std::string> seen;
  for (const auto& k : input_keys()) {
    EXPECT_FALSE(k.path.empty());
    EXPECT_TRUE(seen.insert(k.path).second) << k.path;
  }
}

TEST(InputKeys, SentenceRowsKeepTheirNamesAndWords) {
  // Rows built from the efficiency sentences and the three specification bases, first and last.
  const Key* first = find("COLUMN.STAGE-EFF[].STAGE");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->intv_word, 256);
  EXPECT_TRUE(first->list);
  const Key* last = find("COLUMN.SEG-L2-COMP-EFF[].STAGE2");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->intv_word, 1251);
  const Key* eff = find("COLUMN.SEG-L2-COMP-EFF[].EFF");
  ASSERT_NE(eff, nullptr);
  EXPECT_TRUE(eff->real_list);
  EXPECT_EQ(eff->intv_word, 1252);
  const Key* rr = find("COLUMN.COL-SPECS.RR");
  ASSERT_NE(rr, nullptr);
  EXPECT_EQ(rr->realv_word, kdx::realv::RR);
  const Key* bf = find("COLUMN.COL-SPECS.STDVOL-B:F");
  ASSERT_NE(bf, nullptr);
  EXPECT_EQ(bf->realv_word, 83);
  EXPECT_EQ(bf->intv_word, 0);
  // A row written with only some fields keeps the defaults for the rest.
  const Key* nstage = find("COLUMN.NSTAGE");
  ASSERT_NE(nstage, nullptr);
  EXPECT_EQ(nstage->intv_word, kdx::intv::NSTG);
  EXPECT_EQ(nstage->realv_word, 0);
  EXPECT_FALSE(nstage->list);
  EXPECT_TRUE(nstage->words.empty());
  EXPECT_EQ(nstage->blkctl_word, 0);
}

// The benzene-toluene example with `extra` merged into its COLUMN table, translated.
bool translated_example(const toml::table& extra, kdx::host::Block& b, kdx::host::InputError& err) {
  kdx::host::start_engine("", "", false);
  auto t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples/benzene-toluene.toml").string());
  auto& col = *t["COLUMN"].as_table();
  for (const auto& [k, v] : extra) col.insert_or_assign(k, v);
  kdx::host::Translation tr;
  return kdx::host::translate(t, b, tr, err);
}

// An area's diagnostic level fills its own word (INTV 153 + its word of the model's levels); an
// area left out stays missing, for the set-up to give it the block's MSG-LEVEL.
TEST(InputKeys, DiagnosticLevelsLandInTheirWords) {
  const std::pair<const char*, int> areas[] = {{"COMP-BAL", 154}, {"ITERATIONS", 168},     {"SETUP", 169},
                                               {"TERMINAL", 176}, {"MIDDLE-LOOP-3P", 190}, {"STRUCTURE", 192}};
  toml::table levels;
  int level = 0;
  for (const auto& [name, word] : areas) {
    const Key* k = find(std::string("COLUMN.DIAG-LEVELS.") + name);
    ASSERT_NE(k, nullptr) << name;
    EXPECT_EQ(k->intv_word, word) << name;
    levels.insert(name, ++level);
  }
  kdx::host::Block b;
  kdx::host::InputError err;
  ASSERT_TRUE(translated_example(toml::table{{"DIAG-LEVELS", levels}}, b, err)) << err.key << ": " << err.problem;
  level = 0;
  for (const auto& [name, word] : areas) EXPECT_EQ(b.intv[size_t(word - 1)], ++level) << name;
  const kdx::Int miss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  for (int w : {155, 160, 164, 172, 191}) EXPECT_EQ(b.intv[size_t(w - 1)], miss) << "INTV " << w;
  // An area the model does not have is refused by name.
  EXPECT_FALSE(translated_example(toml::table{{"DIAG-LEVELS", toml::table{{"FLASHES", 5}}}}, b, err));
  EXPECT_EQ(err.key, "COLUMN.DIAG-LEVELS.FLASHES");
}

// A packed section's PACK-FACTOR fills its INTERNALS entry (list 2363); a rated tray section's
// DC-OFC-WALL fills its own TRAY-RATE sentence (word 657), numbered among the rated tray sections
// and not by its place in the block; a section that is not rated trays refuses it.
TEST(InputKeys, PackingFactorAndOffCentreWallLandInTheirWords) {
  const auto internals = [](bool sized_trays) {
    toml::array es;
    es.push_back(toml::table{{"STAGE1", 2}, {"STAGE2", 5}, {"KIND", "PACKING"}, {"MODE", "SIZING"},
                             {"PACK-TYPE", 15}, {"PACK-SIZE", 119}, {"PACK-FACTOR", 85.3}});
    es.push_back(toml::table{{"STAGE1", 6}, {"STAGE2", 9}, {"KIND", "TRAYS"}, {"MODE", sized_trays ? "SIZING" : "RATING"},
                             {"TRAYTYPE", "SIEVE"}, {"NPASS", 3}, {"DIAM", 4.0}, {"DC-OFC-WALL", 1.1}});
    return toml::table{{"INTERNALS", es}};
  };
  kdx::host::Block b;
  kdx::host::InputError err;
  ASSERT_TRUE(translated_example(internals(false), b, err)) << err.key << ": " << err.problem;
  EXPECT_EQ(b.realv[size_t(b.intv[2363 - 1] - 1)], 85.3);
  EXPECT_EQ(b.intv[659 - 1], 1);
  EXPECT_EQ(b.realv[size_t(b.intv[657 - 1] - 1)], 1.1);
  EXPECT_FALSE(translated_example(internals(true), b, err));
  EXPECT_EQ(err.key, "COLUMN.INTERNALS[2].DC-OFC-WALL");
}

// A custom tray and a lattice arrangement land in their sections' INTERNALS entries (custom tray
// type 10 to the TRAY-RATE sentence); each needs a rated tray section of its kind with one pass in
// a block that names its sections, and their keys on another deck are refused.
TEST(InputKeys, CustomTrayAndLatticeKeysLandInTheirEntries) {
  using Pairs = std::vector<std::pair<const char*, toml::table>>;
  const auto block = [](toml::table custom, toml::table lattice, bool named) {
    toml::table a{{"STAGE1", 2}, {"STAGE2", 5}, {"KIND", "TRAYS"}, {"MODE", "RATING"}, {"TRAYTYPE", "CUSTOM"},
                  {"DIAM", 1.4}};
    toml::table c{{"STAGE1", 6}, {"STAGE2", 9}, {"KIND", "TRAYS"}, {"MODE", "RATING"}, {"TRAYTYPE", "SIEVE"},
                  {"DIAM", 1.4}};
    for (auto& [k, v] : custom) a.insert_or_assign(k, v);
    for (auto& [k, v] : lattice) c.insert_or_assign(k, v);
    if (named) a.insert_or_assign("NAME", "TOP"), c.insert_or_assign("NAME", "BOTTOM");
    return toml::table{{"INTERNALS", toml::array{a, c}}};
  };
  const toml::table custom{{"HAS-DC", "YES"},        {"OPEN-TYPE", "VALVE"},    {"WEIR-LN-TOT", 1.2},
                           {"DCHT-TOTAL", 0.6},      {"CLEAR-LIQ-HT", 0.03},    {"NVALV-CUS", 150},
                           {"VLV-THCK-CUS", 0.0019}, {"VLV-LIFT-CUS", 0.009},   {"DC-AREA-CUS", 0.12},
                           {"ACT-AREA-CUS", 0.74}};
  const toml::table lattice{{"DC-ARRANGE", "LATTICE"}, {"LAT-NDC", 3},          {"LAT-DC-WIDTH", 0.2},
                            {"LAT-END-GAP", 0.02},     {"LAT-DC-SPACING", 0.45}, {"LAT-EXIT-RATIO", 0.3},
                            {"LAT-DC-HT", 0.4}};
  kdx::host::Block b;
  kdx::host::InputError err;
  ASSERT_TRUE(translated_example(block(custom, lattice, true), b, err)) << err.key << ": " << err.problem;
  const auto il = [&](int w, int k) { return b.intv[size_t(b.intv[w - 1] + k - 2)]; };
  const auto rl = [&](int w, int k) { return b.realv[size_t(b.intv[w - 1] + k - 2)]; };
  EXPECT_EQ(il(2273, 1), 10);
  EXPECT_EQ(il(2432, 1), 1);
  EXPECT_EQ(il(2430, 1), 1);
  EXPECT_EQ(il(2439, 1), 150);
  const std::pair<int, double> reals[] = {{2433, 1.2}, {2434, 0.6}, {2437, 0.03}, {2440, 0.0019},
                                          {2442, 0.009}, {2435, 0.12}, {2436, 0.74}};
  for (auto [w, v] : reals) EXPECT_EQ(rl(w, 1), v) << w;
  EXPECT_EQ(il(2423, 2), 1);
  EXPECT_EQ(il(2424, 2), 3);
  const std::pair<int, double> dims[] = {{2425, 0.2}, {2426, 0.02}, {2427, 0.45}, {2428, 0.3}, {2429, 0.4}};
  for (auto [w, v] : dims) EXPECT_EQ(rl(w, 2), v) << w;
  EXPECT_NE(il(2423, 1), 1);
  const Pairs refused = {
      {"COLUMN.INTERNALS[1].NAME", block(custom, lattice, false)},
      {"COLUMN.INTERNALS[1].NPASS", block(toml::table{{"NPASS", 2}}, toml::table{}, true)},
      {"COLUMN.INTERNALS[2].LAT-NDC", block(toml::table{}, toml::table{{"LAT-NDC", 3}}, true)},
      {"COLUMN.INTERNALS[2].HAS-DC", block(toml::table{}, toml::table{{"HAS-DC", "YES"}}, true)},
      {"COLUMN.INTERNALS[2].DC-ARRANGE",
       block(toml::table{}, toml::table{{"DC-ARRANGE", "LATTICE"}, {"TRAYTYPE", "BALLAST"}}, true)},
      {"COLUMN.INTERNALS[1].TRAYTYPE", block(toml::table{{"MODE", "SIZING"}}, toml::table{}, true)},
  };
  for (const auto& [key, t] : refused) {
    EXPECT_FALSE(translated_example(t, b, err)) << key;
    EXPECT_EQ(err.key, key);
  }
}

// A utility's own property method is one of the methods, by its name; its set is laid out with
// the components (the column runs of the intercooled absorber show it used).
TEST(InputKeys, CoolantPropertiesNameAMethod) {
  const Key* k = find("COLUMN.COOLANT[].PROPERTIES");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->words, kdx::host::kMethod);
  kdx::host::Block b;
  kdx::host::InputError err;
  const auto cooled = [](const char* method) {
    toml::table cool{{"STAGE", 5},      {"COMP", "BENZENE"},          {"TEMP", "15 C"},      {"PRES", "3 bar"},
                     {"UA", "20 kW/K"}, {"MOLE-FLOW", "100 kmol/hr"}, {"PROPERTIES", method}};
    return toml::table{{"COOLANT", toml::array{std::move(cool)}}};
  };
  ASSERT_TRUE(translated_example(cooled("peng-rob"), b, err)) << err.key << ": " << err.problem;
  EXPECT_FALSE(translated_example(cooled("STEAM-TABLES"), b, err));
  EXPECT_EQ(err.key, "COLUMN.COOLANT[1].PROPERTIES");
}

// The example with `extra`, lines of its COLUMN table, translated.
bool translate_with(const std::string& extra, kdx::host::Block& b, kdx::host::InputError& err) {
  return translated_example(toml::parse(extra), b, err);
}

// The solver and formulation options land in their words: given values, keyword codes in table
// order, and the option the host cannot hold refused.
TEST(InputKeys, SolverOptionsLandInTheirWords) {
  struct IntCase {
    const char* line;
    int word;
    kdx::Int value;
  };
  const IntCase ints[] = {
      {"NEWTON-FORM = \"DIAGONAL\"", 5, 3},     
      {"DS-JACOBIAN = \"LATE-SECANT\"", 8, 1},   {"KB-WEIGHTS = \"LIQUID\"", 11, 1},   {"DS-MAXIT = 7", 16, 7},
      {"INIT-PASSES = 2", 18, 2},                 {"MAX-INIT-PASSES = 6", 19, 6},
      {"MAX-BROY = 12", 20, 12},                  {"ABS-MAXIT = 45", 21, 45},
      {"LOCAL-GAMMA-FIT = \"TWO-POINT\"", 24, 1}, {"PROD-VALID-PHASES = \"VAPOR-LIQUID-LIQUID\"", 28, 3},
      {"LL-METH = \"HYBRID\"", 29, 3},           {"PROD-FLASH = \"NO\"", 30, 0},
      {"NEWTON-TRANSFORM = \"LOG\"", 31, 2},            {"BETA-MAXIT = 40", 32, 40},
      {"IL-JACOBIAN = \"REFRESH\"", 33, 2},          {"ENERGY-WEIGHTS = \"YES\"", 7, 2},
  };
  struct RealCase {
    const char* key;
    int word;
  };
  const RealCase reals[] = {{"TOL-IL", 3},           {"DS-START-ERR", 4},      {"IL-REFRESH-ERR", 5},
                            {"TOL-SB", 6},           {"CONT-REUSE-FACTOR", 7}, {"CONT-TOL", 8},
                            {"OL-STEP", 10},         {"OL-STEP-LIMIT", 11},    {"WEGSTEIN-FACTOR", 16},
                            {"WEGSTEIN-QBOUND", 17}, {"GAMMA-XCAP", 18},       {"MARGULES-MAX0", 19},
                            {"MARGULES-MAX05", 20},  {"DS-CYCLE-FACTOR", 21},  {"DS-REFRESH-FACTOR", 22},
                            {"TOL-IL-FAC", 23},      {"BROY-START-ERR", 24},   {"KB-SLOPE-MAX", 25},
                            {"FLOW-LIMIT", 27},      {"ABS-TOL-MIN", 28},      {"ABS-DT-MIN", 29},
                            {"DTMAX", 32},           {"NEWTON-STEP-TOL", 34},  {"NEWTON-DIVERGE", 35},
                            {"DERIV-STEP", 36},      {"TRUST-RADIUS", 43},     {"RX-FLASH-VFRAC", 44},
                            {"IL-JAC-ERR", 45},      {"SR-SB-SEARCH", 47},     {"SR-KB-LIQUID", 50},
                            {"L2-KEY-FRAC", 33}};
  std::string extra;
  for (const auto& c : ints) extra += std::string(c.line) + "\n";
  // Distinct values, so that a row pointing at a neighbour's word shows.
  for (size_t n = 0; n < std::size(reals); ++n)
    extra += std::string(reals[n].key) + " = " + std::to_string(0.125 * static_cast<double>(n + 1)) + "\n";
  kdx::host::Block b;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_with(extra, b, err)) << err.key << ": " << err.problem;
  for (const auto& c : ints) EXPECT_EQ(b.intv[c.word - 1], c.value) << c.line;
  for (size_t n = 0; n < std::size(reals); ++n)
    EXPECT_DOUBLE_EQ(b.realv[reals[n].word - 1], 0.125 * static_cast<double>(n + 1)) << reals[n].key;

  // The Broyden update's matrix holds 400 variables; a tolerance must be positive.
  for (const char* bad : {"MAX-BROY = 401\n", "MAX-BROY = 0\n", "DTMAX = 0.0\n", "TOL-IL = -1.0\n"}) {
    kdx::host::Block r;
    EXPECT_FALSE(translate_with(bad, r, err)) << bad;
  }
}

// The stage correspondence of the kept profiles: old stages in the list at INTV 446, new ones at
// 447, their count at 448 (0 without the key); an entry without both stages, or with a stage
// below 1, is refused.
TEST(InputKeys, StageMapLandsInItsWords) {
  kdx::host::Block b;
  kdx::host::InputError err;
  ASSERT_TRUE(translate_with("STAGE-MAP = [{ OLD = 5, NEW = 7 }, { OLD = 12, NEW = 16 }]\n", b, err))
      << err.key << ": " << err.problem;
  ASSERT_EQ(b.intv[448 - 1], 2);
  const kdx::Int olds = b.intv[446 - 1], news = b.intv[447 - 1];
  EXPECT_EQ(b.intv[olds - 1], 5);
  EXPECT_EQ(b.intv[olds], 12);
  EXPECT_EQ(b.intv[news - 1], 7);
  EXPECT_EQ(b.intv[news], 16);
  kdx::host::Block plain;
  ASSERT_TRUE(translate_with("", plain, err));
  EXPECT_EQ(plain.intv[448 - 1], 0);
  for (const char* bad : {"STAGE-MAP = [{ OLD = 0, NEW = 7 }]\n", "STAGE-MAP = [{ OLD = 5 }]\n",
                          "STAGE-MAP = [{ OLD = 5, NEW = 7, FROM = 2 }]\n", "STAGE-MAP = { OLD = 5, NEW = 7 }\n",
                          "STAGE-MAP = [{ OLD = 5, NEW = 2.5 }]\n"}) {
    kdx::host::Block r;
    EXPECT_FALSE(translate_with(bad, r, err)) << bad;
  }
}

}  // namespace
