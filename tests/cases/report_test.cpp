// The block report of the example columns through the host: the block banner names the
// column's streams and stages, the results part follows, and the report pass leaves the block's
// input vectors as it found them but for the words it is meant to set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/rt/rt.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kSource = KDX_SOURCE_DIR;

class ExampleReport : public ::testing::Test {
 protected:
  kdx::host::Block b;
  kdx::host::Translation t;

  void load(const std::string& file) {
    auto table = toml::parse_file((kSource / "examples" / file).string());
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err))
        << err.key << ": " << err.problem;
    ASSERT_EQ(kdx::host::check(b), 0);
    kdx::host::calculate(b);
  }
  std::vector<std::string> report() {
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
  }
};

std::string text(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST_F(ExampleReport, BannerNamesTheStreamsAndTheirStages) {
  load("benzene-toluene.toml");
  const auto lines = report();
  const std::string all = text(lines);
  EXPECT_NE(all.find(" BLOCK:  BT    MODEL: KOLDRAX"), std::string::npos) << all;
  EXPECT_NE(all.find("\n    INLETS   - FEED     STAGE   8\n"), std::string::npos) << all;
  EXPECT_NE(all.find("\n    OUTLETS  - DIST     STAGE   1\n               BTMS     STAGE  15\n"), std::string::npos)
      << all;
  EXPECT_NE(all.find("****  RESULTS  ****"), std::string::npos) << all;
  EXPECT_NE(all.find("   ***    SUMMARY OF KEY RESULTS    ***"), std::string::npos) << all;
  // The profiles: title, the note on the flows to the adjacent stage, the stage tables with the
  // feed stage and both end stages (the brief selection keeps every feed and product stage).
  EXPECT_NE(all.find("\n   ****    PROFILES   ****\n"), std::string::npos) << all;
  EXPECT_NE(all.find("\n            FROM THE STAGE EXCLUDING ANY SIDE PRODUCT.  FOR THE FIRST STAGE,\n"), std::string::npos)
      << all;
  for (const char* title : {"**** MOLE-X-PROFILE ****", "**** MOLE-Y-PROFILE ****", "**** K-VALUES ****"})
    EXPECT_NE(all.find(title), std::string::npos) << title;
  EXPECT_NE(all.find("  STAGE       BENZENE       TOLUENE"), std::string::npos) << all;
  for (const char* stage : {"\n      1 ", "\n      8 ", "\n     15 "})
    EXPECT_NE(all.find(stage), std::string::npos) << stage;
}

// Every INTV and REALV word is as the calculation pass left it, but the column's component
// count words the pass sets for the engine (INTV 103, 105 and 1175) and the vapour distillate
// of a column that has none.
TEST_F(ExampleReport, InputWordsAreUnchangedByTheReportPass) {
  for (const char* file : {"benzene-toluene.toml", "light-hydrocarbons.toml", "absorber.toml"}) {
    SCOPED_TRACE(file);
    b = kdx::host::Block{};
    t = kdx::host::Translation{};
    load(file);
    const std::vector<Int> intv = b.intv;
    const std::vector<Real> realv = b.realv;
    report();
    for (size_t k = 0; k < intv.size(); ++k) {
      const Int w = static_cast<Int>(k + 1);
      if (w == 1175 || ((w == 103 || w == 105) && intv[k] <= 0)) continue;
      EXPECT_EQ(b.intv[k], intv[k]) << "INTV " << w;
    }
    const Int vapour = intv[112 - 1];
    for (size_t k = 0; k < realv.size(); ++k) {
      if (static_cast<Int>(k + 1) == vapour && b.realv[k] == 0.0) continue;
      if (realv[k] != b.realv[k]) ADD_FAILURE() << "REALV " << k + 1 << ": " << realv[k] << " -> " << b.realv[k];
    }
  }
}

}  // namespace
