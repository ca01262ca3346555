// Echo sections of the stage-located input in the report: the stages with two liquid phases, the
// key components of the second liquid and the decanters, compared line by line with their
// expected text, numbers read from their fields and checked against the input in report units.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {
namespace {

constexpr Int kLen = 3000;

class StageEcho : public ::testing::Test {
 protected:
  std::vector<Int> intv;
  std::vector<Real> realv;
  Int next_i = 2000, next_r = 2000;
  Int lintv = kLen, lrealv = kLen;

  void SetUp() override {
    dms::reset(1 << 16);
    report::reset(0, report::UnitSet::Metric);
    rt::open_buffer(dms::kReportUnit);
    report::section(1);
    rt::open_buffer(dms::kReportUnit);  // the sections below, without the page header
    intv.assign(kLen, DMS_GLOBAL.i(8));
    realv.assign(kLen, DMS_RGLOB.r(1));
    // Component IDs in the engine's table, two words each.
    DMS_NCOMP.i(1) = 3;
    DMS_IPOFF4.i(2) = 100;
    const char* ids[] = {"WATER", "N-BUTANOL", "TOLUENE"};
    for (Int k = 1; k <= 3; ++k) {
      const std::string id = std::string(ids[k - 1]) + "        ";
      dms::plex(100 + 2 * k - 1) = pack4(id.substr(0, 4));
      dms::plex(100 + 2 * k) = pack4(id.substr(4, 4));
    }
  }
  void TearDown() override {
    rt::close(dms::kReportUnit);
    report::reset();
    dms::reset();
  }
  Int& iv(Int k) { return intv[static_cast<size_t>(k - 1)]; }
  void ilist(Int word, std::vector<Int> v) {
    iv(word) = next_i;
    for (Int x : v) iv(next_i++) = x;
  }
  void rlist(Int word, std::vector<Real> v) {
    iv(word) = next_r;
    for (Real x : v) realv[static_cast<size_t>(next_r++ - 1)] = x;
  }
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (auto l : rt::buffer(dms::kReportUnit)) {
      l.erase(l.find_last_not_of(' ') + 1);
      out.push_back(l);
    }
    return out;
  }
};

TEST_F(StageEcho, TwoLiquidStagesAndKeyComponents) {
  iv(220) = 2;
  ilist(216, {2, 6});
  ilist(217, {4, DMS_GLOBAL.i(8)});
  iv(48) = 2;
  ilist(49, {1, 3});
  PRTL2S(lintv, lrealv, intv.data(), realv.data());
  const std::vector<std::string> want = {
      "",
      "   **** L2-STAGES SPECIFICATIONS ****",
      "",
      "    TWO LIQUID PHASE CALCULATIONS ARE PERFORMED FOR    STAGE  TO  STAGE",
      std::string(55, ' ') + "   2" + std::string(7, ' ') + "   4",
      std::string(55, ' ') + "   6" + std::string(7, ' ') + "   6",
      "",
      "   **** L2-COMPS SPECIFICATIONS ****",
      "",
      "    KEY COMPONENTS IN THE SECOND LIQUID PHASE        COMPONENT",
      std::string(54, ' ') + "WATER",
      std::string(54, ' ') + "TOLUENE",
  };
  EXPECT_EQ(lines(), want);
}

TEST_F(StageEcho, NoCountsNoSections) {
  iv(220) = 0;
  iv(48) = 0;
  PRTL2S(lintv, lrealv, intv.data(), realv.data());
  EXPECT_TRUE(lines().empty());
}

// Two decanters in METRIC units: the first given by its temperature (no degrees of subcooling
// shown), the second by its subcooling (no temperature) with a return fraction small enough
// for an exponent form.
TEST_F(StageEcho, DecantersInReportUnits) {
  const Real m = DMS_RGLOB.r(1);
  ilist(50, {5, 7});
  rlist(57, {1.0, 0.05});
  rlist(52, {0.5, 1.0});
  rlist(54, {310.0, m});
  rlist(58, {0.0, 5.0});
  Int nd = 2;
  Word labels[6]{}, texts[20]{};
  PRTDEC(nd, lintv, lrealv, intv.data(), realv.data(), labels, texts);
  const auto l = lines();
  ASSERT_EQ(l.size(), 8u);
  const std::vector<std::string> head = {
      "",
      "   **** DECANTER SPECIFICATIONS ****",
      "",
      "                RETURN FRACTIONS",
      "    STAGE      PHASE 1    PHASE 2     TEMPERATURE      DEGSUB",
      std::string(39, ' ') + "C" + std::string(16, ' ') + "C",
  };
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 6), head);
  // Rows: the stage, then four ten-character fields at their columns, each holding one value.
  auto fields = [](const std::string& row) {
    std::vector<std::string> f;
    for (size_t at : {12, 23, 37, 53}) f.push_back(row.size() > at ? row.substr(at, 10) : "");
    return f;
  };
  EXPECT_EQ(l[6].substr(0, 7), "      5");
  EXPECT_EQ(l[7].substr(0, 7), "      7");
  const auto a = fields(l[6]), b = fields(l[7]);
  EXPECT_NEAR(std::stod(a[0]), 1.0, 1e-4);
  EXPECT_NEAR(std::stod(a[1]), 0.5, 1e-4);
  EXPECT_NEAR(std::stod(a[2]), 36.85, 1e-3);
  EXPECT_EQ(a[3], "   MISSING") << "a decanter given by its temperature";
  EXPECT_NEAR(std::stod(b[0]), 0.05, 1e-6) << "a small fraction keeps its exponent";
  EXPECT_NEAR(std::stod(b[1]), 1.0, 1e-4);
  EXPECT_EQ(b[2], "   MISSING");
  EXPECT_NEAR(std::stod(b[3]), 5.0, 1e-4) << "a temperature difference: no zero shift";
}

// With no decanter the title and headings stand alone.
TEST_F(StageEcho, DecanterHeadingsWithoutDecanters) {
  Int nd = 0;
  Word labels[6]{}, texts[20]{};
  PRTDEC(nd, lintv, lrealv, intv.data(), realv.data(), labels, texts);
  EXPECT_EQ(lines().size(), 5u);
}

}  // namespace
}  // namespace kdx
