// Result sections that follow the profiles: the pumparound conditions (stages, phase, the
// returned stream's state from the pumparound rows of the profiles) and the thermosyphon
// reboiler results (the outlet's mass flow from its phases' molecular weights, the sump line,
// the three-phase split that adds up to the outlet flow, the composition tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/weights.h"

namespace kdx {
namespace {

constexpr Int kLaterSectionsLen = 3000;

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
    intv.assign(kLaterSectionsLen, DMS_GLOBAL.i(dmsw::IMISS));
    realv.assign(kLaterSectionsLen, DMS_RGLOB.r(dmsw::RMISS));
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
  Int npa = 2, lintv = kLaterSectionsLen, lrealv = kLaterSectionsLen, blk = 0;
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
  Int npa = 1, lintv = kLaterSectionsLen, lrealv = kLaterSectionsLen, blk = 0;
  RDPARP(npa, lintv, lrealv, intv.data(), realv.data(), &blk);
  const std::string r = after(" STREAM   STAGE   PHASE", 2);
  EXPECT_EQ(r.substr(20, 4), "L2  ");
  EXPECT_NEAR(at(r, 65, 12), 0.25, 1e-9);  // L1 / L
}

// The manipulated-variable table under a report scale factor: a scaled flow or duty is printed
// with its bounds on the same scale, so the final value lies between the bounds it was held
// within; a ratio is not scaled, and a missing bound or key result prints MISSING.
TEST_F(LaterSections, ScaledManipulatedVariablesKeepTheirBoundsOnTheSameScale) {
  DMS_RPTGLB.r(13) = 2.0;
  iv(2236) = 3;
  ilist(2207, {10, 6, 12});
  rlist(2208, {0.01, 1.0, DMS_RGLOB.r(dmsw::RMISS)});
  rlist(2209, {0.02, 3.0, DMS_RGLOB.r(dmsw::RMISS)});
  rlist(2241, {0.015, 2.5, -4.0e5});
  Int nin = 0, lintv = kLaterSectionsLen, lrealv = kLaterSectionsLen, ncl = 2, nout = 0, nqout = 0, f1 = 0, f2 = 0, ncomp = 2;
  std::vector<Int> idx{1, 2}, rptopt(20, 0);
  Word a6{}, flag{}, label[16]{}, work{};
  iv(1) = 4;
  PRTRES(nin, nullptr, lintv, intv.data(), lrealv, &a6, &ncomp, ncl, idx.data(), nullptr, &flag, nout, nqout,
         rptopt.data(), realv.data(), label, &work, f1, f2);
  auto cells = [](const std::string& l) {
    std::vector<double> v;
    for (size_t c = 38; c + 14 <= l.size(); c += 14) v.push_back(std::stod(l.substr(c, 14)));
    return v;
  };
  std::string dist, ratio, duty;
  for (const auto& l : lines()) {
    if (l.find("MOLAR DISTILLATE RATE") != std::string::npos) dist = l;
    if (l.find("MOLAR REFLUX RATIO") != std::string::npos) ratio = l;
    if (l.find("CONDENSER DUTY W/O SUBCOOL") != std::string::npos) duty = l;
  }
  const auto d = cells(dist), r = cells(ratio);
  ASSERT_EQ(d.size(), 3u) << dist;
  ASSERT_EQ(r.size(), 3u) << ratio;
  EXPECT_NEAR(d[0], 0.02, 1e-9);
  EXPECT_NEAR(d[1], 0.04, 1e-9);
  EXPECT_NEAR(d[2], 0.03, 1e-9);
  EXPECT_NEAR(r[0], 1.0, 1e-9);
  EXPECT_NEAR(r[1], 3.0, 1e-9);
  EXPECT_NEAR(r[2], 2.5, 1e-9);
  // Key results the column left missing stay missing on any scale.
  for (const auto& l : lines()) {
    if (l.find("STAGE LIQUID FLOW") != std::string::npos || l.find("VAPOR FLOW") != std::string::npos) {
      EXPECT_NE(l.find("MISSING"), std::string::npos) << l;
    }
  }
  EXPECT_NE(duty.find("MISSING"), duty.rfind("MISSING")) << "both bounds: " << duty;
  EXPECT_NEAR(std::stod(duty.substr(duty.rfind("MISSING") + 11)), -8.0e5, 1.0) << duty;
  DMS_RPTGLB.r(13) = 0.0;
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
    DMS_NCOMP.i(dmsw::NCOMP) = 2;
    rv(96) = 1.5e5;
    rv(106) = 1.5e5, rv(107) = 390.0, rv(108) = 0.3, rv(109) = 0.05, rv(110) = 1.2e6, rv(111) = 0.4;
    rlist(391, {0.2, 0.8});
    rlist(394, {0.4, 0.6});
    rlist(392, {0.1, 0.9});
    rlist(393, {0.5, 0.5});
  }
  void run(Int ialg) {
    Int ncl = 2, lintv = kLaterSectionsLen, lrealv = kLaterSectionsLen;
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
  UU_KDXC17.i(kdxc17::BOTTOM) = 1;
  run(1);
  EXPECT_FALSE(has("SUMP FLOW"));
  EXPECT_EQ(rv(213), 0.01);
  EXPECT_EQ(rv(214), 0.9);
}

TEST_F(Thermosyphon, SumpFlowReadsPositiveInItsDirection) {
  rv(213) = -0.01, rv(214) = -0.9;
  UU_KDXC17.i(kdxc17::BOTTOM) = 3;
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
  for (Int w = 96; w <= 103; ++w) rv(w) = DMS_RGLOB.r(dmsw::RMISS);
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

namespace kdx {
namespace {

// Two decanters of a benzene-toluene column: the rates on the mass and standard-volume bases are
// the mole rates weighed by each liquid's own composition, in the unit their label names.
class DecanterProfiles : public ::testing::Test {
 protected:
  props::Mixture mix;
  Int nd = 2, nstg = 10, ncl = 2, direction = 1;
  std::vector<Int> idx{1, 2}, stages{3, 7}, list{1, 2};
  std::vector<Real> t{300.0, 320.0}, p{1e5, 1.1e5}, l, l1, l2, r, r1, r2, q;
  std::vector<Real> x{0.5, 0.5, 0.4, 0.6}, x1{0.9, 0.1, 0.8, 0.2}, x2{0.1, 0.9, 0.2, 0.8};
  std::vector<Real> mx = std::vector<Real>(4), mx1 = mx, mx2 = mx;
  Word labels[16]{}, width{}, volusm{};

  void SetUp() override {
    dms::reset(1 << 16);
    rt::open_buffer(dms::kReportUnit);
    report::reset(0);
    std::string err;
    ASSERT_EQ(props::load({"benzene", "toluene"}, "IDEAL", mix, err), props::kOk) << err;
    ASSERT_EQ(props::publish(mix), props::kOk);
    DMS_NCOMP.i(dmsw::NCOMP) = 2;
    DMS_RPTGLB.r(13) = 0.0;
    TPSR_RD3X1.i(rd3x1::NSTG) = nstg;
  }
  void TearDown() override {
    rt::close(dms::kReportUnit);
    report::reset();
    dms::reset();
  }
  // The flows in report mole-flow units, as the driver hands them over.
  void flows() {
    auto rep = [](std::vector<Real> si) {
      for (Real& v : si) v = report::from_si(11, v).value;
      return si;
    };
    l = rep({0.03, 0.02}), l1 = rep({0.01, 0.005}), l2 = rep({0.02, 0.015});
    r = rep({0.01, 0.0}), r1 = rep({0.004, 0.0}), r2 = rep({0.006, 0.0});
    q = {-1e5, 0.0};
    Word slot[4];
    Int code = 11;
    report::set_units(report::unit_set_name(report::units()));
    ZREP_VCONV1(&code, &nd, l.data(), mx.data(), slot);
    labels[12] = slot[0], labels[13] = slot[1];
  }
  void run() {
    PRTDPF(nd, nstg, ncl, direction, idx.data(), t.data(), p.data(), l.data(), l1.data(), l2.data(), r.data(),
           r1.data(), r2.data(), q.data(), stages.data(), list.data(), labels, x.data(), x1.data(), x2.data(), width,
           mx.data(), mx1.data(), mx2.data(), volusm);
  }
  static const std::vector<std::string>& lines() { return rt::buffer(dms::kReportUnit); }
  // The first data row after the heading that starts with `head` under title `title`.
  static std::string row(const std::string& title, const std::string& head, int k = 0) {
    const auto& ls = lines();
    bool in = false;
    for (size_t i = 0; i < ls.size(); ++i) {
      if (ls[i] == title) in = true;
      if (in && ls[i].rfind(head, 0) == 0) return ls[i + 2 + static_cast<size_t>(k)];
    }
    return "";
  }
  Real mw(const std::vector<Real>& xa, int i) const {
    return xa[2 * i] * mix.mw(0) + xa[2 * i + 1] * mix.mw(1);
  }
};

TEST_F(DecanterProfiles, MassRatesWeighEachLiquidByItsOwnComposition) {
  flows();
  run();
  const std::string m = row("**** DECANTER MASS PROFILES ****", " STAGE TEMPERATURE");
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.substr(0, 4), "   3");
  const Real liquid = 0.01 * mw(x1, 0) + 0.02 * mw(x2, 0), product = 0.004 * mw(x1, 0) + 0.006 * mw(x2, 0);
  // Five significant digits are printed.
  EXPECT_NEAR(std::stod(m.substr(34, 12)), liquid, 1e-4 * liquid);
  EXPECT_NEAR(std::stod(m.substr(47, 12)), product, 1e-4 * product);
  EXPECT_TRUE(lines().end() == std::find(lines().begin(), lines().end(), "**** DECANTER STDVOLPROFILES ****,"));
  // Compositions follow in mole and mass fractions; mass fractions of each decanter add to 1.
  EXPECT_NEAR(mx1[0] + mx1[1], 1.0, 1e-12);
  EXPECT_NEAR(mx1[0], 0.9 * mix.mw(0) / mw(x1, 0), 1e-12);
}

TEST_F(DecanterProfiles, StandardVolumeRatesAreInTheUnitTheyAreLabelledWith) {
  report::reset(0, report::UnitSet::Eng);
  flows();
  volusm.i = -1;
  run();
  const std::string v = row("**** DECANTER STDVOLPROFILES ****,", " STAGE TEMPERATURE");
  ASSERT_FALSE(v.empty());
  ASSERT_GT(CMPVLS(1), 0.0);
  const Real vl1 = 0.9 * CMPVLS(1) + 0.1 * CMPVLS(2), vl2 = 0.1 * CMPVLS(1) + 0.9 * CMPVLS(2);
  const Real si = 0.01 * vl1 + 0.02 * vl2;  // m3/s
  EXPECT_NEAR(std::stod(v.substr(34, 12)), report::from_si(12, si).value, 1e-4 * report::from_si(12, si).value);
}

TEST_F(DecanterProfiles, ScaledFlowsStayScaledAndBottomUpNumbering) {
  flows();
  DMS_RPTGLB.r(13) = 2.0;
  direction = -1;
  const Real l0 = l[0];
  run();
  EXPECT_DOUBLE_EQ(l[0], 2.0 * l0);
  EXPECT_EQ(row("**** DECANTER MOLE PROFILES ****", " STAGE TEMPERATURE").substr(0, 4), "   8");
  // The composition tables number the decanters the same way.
  EXPECT_EQ(row(std::string(16, ' ') + "**** MASS-X2-PROFILE ****", "  STAGE").substr(0, 7), "      8");
  DMS_RPTGLB.r(13) = 0.0;
}

class DecanterProfilePages : public DecanterProfiles, public ::testing::WithParamInterface<Int> {};

// Short pages: every decanter row of every table printed once, and the report ends.
TEST_P(DecanterProfilePages, EveryRowOnceAtAnyPageLength) {
  report::set_page_length(GetParam());
  nd = 2;
  flows();
  run();
  int rows = 0;
  for (const auto& ln : lines()) rows += ln.rfind("   3    ", 0) == 0 || ln.rfind("   3        ", 0) == 0;
  EXPECT_EQ(rows, 4);  // mole and mass, first and second tables
  EXPECT_LT(lines().size(), 400u);
}

// The standard-volume basis of the report: on for components liquid at 60 F (288.7 K) with
// standard volumes, off when all are light or one has no standard volume, and off under report
// option 13 unless a component carries the property that keeps it.
TEST(StandardVolumeBasis, FollowsBoilingPointsVolumesAndOption) {
  const Real miss = dms::kRealMissing;
  struct Case {
    const char* what;
    std::vector<Real> tb, vstd, keep;  // keep empty: no such area
    Int option, want;
  };
  const Case cases[] = {
      {"benzene and toluene", {353.2, 383.8}, {0.0889, 0.1063}, {}, 0, -1},
      {"nitrogen and oxygen", {77.35, 90.19}, {0.0347, 0.0280}, {}, 0, 0},
      {"methane and pentane", {111.7, 309.2}, {0.0537, 0.1154}, {}, 0, -1},
      {"just below 60 F counts light", {288.70, 288.70}, {0.1, 0.1}, {}, 0, 0},
      {"a boiling point not given is not light", {miss, 90.19}, {0.1, 0.0280}, {}, 0, -1},
      {"one without a standard volume", {353.2, 383.8}, {0.0889, miss}, {}, 0, 0},
      {"option 13 set", {353.2, 383.8}, {0.0889, 0.1063}, {}, 1, 0},
      {"option 13 set, property not given", {353.2, 383.8}, {0.0889, 0.1063}, {miss, miss}, 1, 0},
      {"option 13 set, one component keeps it", {353.2, 383.8}, {0.0889, 0.1063}, {miss, 1.0}, 1, -1},
  };
  for (const Case& c : cases) {
    dms::reset(1 << 12);
    DMS_NCOMP.i(dmsw::NCOMP) = 3;  // the column holds the simulation's components 3 and 1
    auto area = [](Int word, const std::vector<Real>& v) {
      if (v.empty()) return;
      Int len = 3, h = 0, off = 0;
      DMS_ALLOCR(&len, &h, &off);
      DMS_IPOFF1.i(word) = off - 1;
      dms::plex(off + 2).r = v[0];
      dms::plex(off).r = v[1];
      dms::plex(off + 1).r = dms::kRealMissing;  // component 2 is not in the column
    };
    area(414, c.tb), area(dmsw::VLSTD, c.vstd), area(361, c.keep);
    const Int idx[] = {3, 1};
    EXPECT_EQ(report::standard_volume_basis(2, idx, c.option), c.want) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, DecanterProfilePages, ::testing::Values(6, 8, 10, 12, 60));

}  // namespace
}  // namespace kdx
