// Result sections that follow the profiles: the pumparound conditions (stages, phase, the
// returned stream's state from the pumparound rows of the profiles) and the thermosyphon
// reboiler results (the outlet's mass flow from its phases' molecular weights, the sump line,
// the three-phase split that adds up to the outlet flow, the composition tables).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {
namespace {

constexpr Int kLen = 3000;

class LaterSections : public ::testing::Test {
 protected:
  std::vector<Int> intv;
  std::vector<Real> realv;
  Int next_i = 2000, next_r = 2000;

  void SetUp() override {
    dms::reset(1 << 16);
    rt::open_buffer(dms::kReportUnit);
    report::reset(0);
    report::section(1);
    rt::open_buffer(dms::kReportUnit);
    DMS_RPTGLB.r(13) = 0.0;
    UU_KDXC17.clear();
    intv.assign(kLen, DMS_GLOBAL.i(8));
    realv.assign(kLen, DMS_RGLOB.r(1));
    iv(1) = 4, iv(64) = 0, iv(4) = 1, iv(980) = 0;
  }
  void TearDown() override {
    rt::close(dms::kReportUnit);
    report::reset();
    dms::reset();
  }
  Int& iv(Int k) { return intv[static_cast<size_t>(k - 1)]; }
  Real& rv(Int k) { return realv[static_cast<size_t>(k - 1)]; }
  void ilist(Int word, std::vector<Int> v) {
    iv(word) = next_i;
    for (Int x : v) iv(next_i++) = x;
  }
  void rlist(Int word, std::vector<Real> v) {
    iv(word) = next_r;
    for (Real x : v) rv(next_r++) = x;
  }
  static const std::vector<std::string>& lines() { return rt::buffer(dms::kReportUnit); }
  static std::string after(const std::string& head, size_t skip = 1) {
    const auto& l = lines();
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].rfind(head, 0) == 0 && i + skip < l.size()) return l[i + skip];
    return "";
  }
  static bool has(const std::string& text) {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  static double at(const std::string& l, size_t from, size_t n) { return std::stod(l.substr(from, n)); }
};

// Four stages, no decanter, two pumparounds: rows 5 and 6 of each profile.
TEST_F(LaterSections, PumparoundRowsComeAfterTheStagesAndDecanters) {
  rlist(107, {300, 310, 320, 330, 305.0, 315.0});
  rlist(108, {1e5, 1e5, 1e5, 1e5, 1.2e5, 1.3e5});
  rlist(109, {1, 1, 1, 1, 0.03, 0.0});
  rlist(110, {1, 1, 1, 1, 0.03, 0.0});
  rlist(112, {1, 1, 1, 1, 0.01, 0.02});
  rlist(113, {0, 0, 0, 0, -2.0e5, 1.0e5});
  ilist(802, {3, 4});
  ilist(803, {1, 2});
  ilist(805, {0, 1});
  Int npa = 2, lintv = kLen, lrealv = kLen, blk = 0;
  RDPARP(npa, lintv, lrealv, intv.data(), realv.data(), &blk);
  EXPECT_TRUE(has("   ****   PUMPAROUND STREAM CONDITIONS (AT HEATER/COOLER OUTLET)   **** "));
  EXPECT_TRUE(has(" STREAM   STAGE   PHASE      STAGE        PRESSURE    VFRAC"));
  EXPECT_FALSE(has("BETA"));
  const std::string r1 = after(" STREAM   STAGE   PHASE", 2), r2 = after(" STREAM   STAGE   PHASE", 3);
  EXPECT_EQ(r1.substr(1, 4), "   1");
  EXPECT_EQ(r1.substr(10, 4), "   3");
  EXPECT_EQ(r1.substr(20, 4), "L   ");
  EXPECT_EQ(r1.substr(28, 4), "   1");
  EXPECT_NEAR(at(r1, 39, 12), 1.2e5, 1.0);
  EXPECT_NEAR(at(r1, 52, 12), 0.25, 1e-9);  // V / (L + V)
  EXPECT_EQ(r2.substr(20, 4), "V   ");
  EXPECT_NEAR(at(r2, 52, 12), 1.0, 1e-9);
  const std::string f1 = after(" STREAM     MOLE-FLOW", 2);
  EXPECT_NEAR(at(f1, 10, 12), 0.04, 1e-9);  // L + V
  EXPECT_NEAR(at(f1, 23, 12), 305.0, 1e-6);
  EXPECT_NEAR(at(f1, 38, 12), -2.0e5, 1e-3);
}

TEST_F(LaterSections, ThreePhasePumparoundShowsItsLiquidSplit) {
  iv(4) = 3;
  rlist(107, {300, 310, 320, 330, 305.0});
  rlist(108, {1e5, 1e5, 1e5, 1e5, 1.2e5});
  rlist(109, {1, 1, 1, 1, 0.04});
  rlist(110, {1, 1, 1, 1, 0.01});
  rlist(112, {1, 1, 1, 1, 0.0});
  rlist(113, {0, 0, 0, 0, 0.0});
  ilist(802, {2});
  ilist(803, {1});
  ilist(805, {3});
  Int npa = 1, lintv = kLen, lrealv = kLen, blk = 0;
  RDPARP(npa, lintv, lrealv, intv.data(), realv.data(), &blk);
  const std::string r = after(" STREAM   STAGE   PHASE", 2);
  EXPECT_EQ(r.substr(20, 4), "L2  ");
  EXPECT_NEAR(at(r, 65, 12), 0.25, 1e-9);  // L1 / L
}

class Thermosyphon : public LaterSections {
 protected:
  std::vector<Int> idx{1, 2};
  props::Mixture mix;
  Word labels[16]{}, width{};
  void SetUp() override {
    LaterSections::SetUp();
    std::string err;
    ASSERT_EQ(props::load({"benzene", "toluene"}, "IDEAL", mix, err), props::kOk) << err;
    ASSERT_EQ(props::publish(mix), props::kOk);
    DMS_NCOMP.i(1) = 2;
    rv(96) = 1.5e5;
    rv(106) = 1.5e5, rv(107) = 390.0, rv(108) = 0.3, rv(109) = 0.05, rv(110) = 1.2e6, rv(111) = 0.4;
    rlist(391, {0.2, 0.8});
    rlist(394, {0.4, 0.6});
    rlist(392, {0.1, 0.9});
    rlist(393, {0.5, 0.5});
  }
  void run(Int ialg) {
    Int ncl = 2, lintv = kLen, lrealv = kLen;
    PRTTSR(ncl, lintv, intv.data(), lrealv, realv.data(), idx.data(), labels, width, nullptr, ialg);
  }
};

TEST_F(Thermosyphon, OutletMassFlowWeighsEachPhaseByItsMolecularWeight) {
  run(1);
  EXPECT_TRUE(has("   **** THERMOSYPHON REBOILER **** "));
  const std::string v = after(" TEMPERATURE", 2);
  EXPECT_NEAR(at(v, 1, 12), 390.0, 1e-6);
  EXPECT_NEAR(at(v, 14, 12), 1.5e5, 1e-3);
  EXPECT_NEAR(at(v, 27, 12), 0.05, 1e-9);
  const Real mwl = 0.2 * mix.mw(0) + 0.8 * mix.mw(1), mwv = 0.4 * mix.mw(0) + 0.6 * mix.mw(1);
  EXPECT_NEAR(at(v, 40, 12), (0.7 * mwl + 0.3 * mwv) * 0.05, 1e-4);
  EXPECT_NEAR(at(v, 53, 12), 0.3, 1e-9);
  EXPECT_NEAR(at(v, 66, 12), 1.2e6, 1.0);
  // Two-phase: liquid and vapour compositions, no split, no sump without its configuration.
  EXPECT_TRUE(has("****   LIQUID MOLE-FRAC   ****"));
  EXPECT_TRUE(has("****   VAPOR MOLE-FRAC    ****"));
  EXPECT_FALSE(has("LIQ1"));
  EXPECT_FALSE(has("LIQUID1 FLOW"));
  EXPECT_FALSE(has("SUMP FLOW"));
}

TEST_F(Thermosyphon, StoredSumpFlowIsKeptWhenTheSumpHasNoRecirculation) {
  rv(213) = 0.01, rv(214) = 0.9;
  UU_KDXC17.i(11) = 1;
  run(1);
  EXPECT_FALSE(has("SUMP FLOW"));
  EXPECT_EQ(rv(213), 0.01);
  EXPECT_EQ(rv(214), 0.9);
}

TEST_F(Thermosyphon, SumpFlowReadsPositiveInItsDirection) {
  rv(213) = -0.01, rv(214) = -0.9;
  UU_KDXC17.i(11) = 3;
  run(1);
  const std::string s = after(" TEMPERATURE", 3);
  EXPECT_EQ(s.substr(0, 24), " SUMP FLOW (HOT TO COLD)");
  EXPECT_NEAR(at(s, 26, 13), 0.01, 1e-9);
  EXPECT_NEAR(at(s, 39, 13), 0.9, 1e-9);
}

TEST_F(Thermosyphon, ThreePhaseSplitAddsUpToTheOutletFlow) {
  run(3);
  const std::string s = after("    LIQUID1 FLOW", 2);
  const Real l1 = at(s, 5, 12), l2 = at(s, 20, 12), v = at(s, 35, 12);
  EXPECT_NEAR(l1 + l2 + v, 0.05, 1e-9);
  EXPECT_NEAR(v, 0.3 * 0.05, 1e-9);
  EXPECT_NEAR(l1, 0.4 * 0.7 * 0.05, 1e-9);
  EXPECT_TRUE(has("****   LIQ1 MOLE-FRAC     ****"));
  EXPECT_TRUE(has("****   LIQ2 MOLE-FRAC     ****"));
}

TEST_F(Thermosyphon, NoThermosyphonInputNoSection) {
  for (Int w = 96; w <= 103; ++w) rv(w) = DMS_RGLOB.r(1);
  run(1);
  EXPECT_TRUE(lines().empty());
}

// Thirteen components in blocks of six (or ten on a wide report), every value once.
TEST(CompositionTable, BlocksOfSixOrTen) {
  dms::reset(1 << 12);
  rt::open_buffer(dms::kReportUnit);
  report::reset(0);
  std::vector<Real> v(13);
  std::vector<Int> idx(13);
  for (Int i = 0; i < 13; ++i) v[i] = 0.01 * (i + 1), idx[i] = i + 1;
  Word title[4] = {pack4("LIQU"), pack4("ID M"), pack4("OLE-"), pack4("FRAC")};
  Int n = 13;
  for (Int flag : {0, 1}) {
    rt::open_buffer(dms::kReportUnit);
    Word width{};
    width.i = flag;
    RDRHDR(n, v.data(), title, idx.data(), width);
    int blocks = 0;
    double sum = 0;
    for (const auto& l : rt::buffer(dms::kReportUnit)) {
      if (l.find("LIQUID MOLE-FRAC") != std::string::npos) ++blocks;
      if (l.rfind("     ", 0) == 0 && l.find('.') != std::string::npos)
        for (size_t c = 5; c + 12 <= l.size(); c += 12) sum += std::stod(l.substr(c, 12));
    }
    EXPECT_EQ(blocks, flag == 1 ? 2 : 3);
    EXPECT_NEAR(sum, 0.91, 1e-9);
  }
  rt::close(dms::kReportUnit);
  dms::reset();
}

}  // namespace
}  // namespace kdx
