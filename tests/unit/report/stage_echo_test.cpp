// Echo sections of the stage-located input in the report: the stages with two liquid phases, the
// key components of the second liquid and the decanters, compared line by line with their
// expected text, numbers read from their fields and checked against the input in report units.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {
namespace {

constexpr Int kStageEchoLen = 3000;

class StageEcho : public ::testing::Test {
 protected:
  std::vector<Int> intv;
  std::vector<Real> realv;
  Int next_i = 2000, next_r = 2000;
  Int lintv = kStageEchoLen, lrealv = kStageEchoLen;

  void SetUp() override {
    dms::reset(1 << 16);
    report::reset(0, report::UnitSet::Metric);
    rt::open_buffer(dms::kReportUnit);
    report::section(1);
    rt::open_buffer(dms::kReportUnit);  // the sections below, without the page header
    intv.assign(kStageEchoLen, DMS_GLOBAL.i(dmsw::IMISS));
    realv.assign(kStageEchoLen, DMS_RGLOB.r(dmsw::RMISS));
    // Component IDs in the engine's table, two words each.
    DMS_NCOMP.i(dmsw::NCOMP) = 3;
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
  ilist(217, {4, DMS_GLOBAL.i(dmsw::IMISS)});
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
  const Real m = DMS_RGLOB.r(dmsw::RMISS);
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

// Fields of a row: the text at [at, at + width) for each start.
std::vector<std::string> cut(const std::string& row, std::vector<std::pair<size_t, size_t>> at) {
  std::vector<std::string> f;
  for (auto [a, w] : at) f.push_back(row.size() > a ? row.substr(a, w) : "");
  return f;
}

// A named block of the data store (option sets, chemistries): its name in its first two words
// after `skip` words; returns its pointer word.
Int named_block(const std::string& name, Int skip = 0) {
  Int len = 8, handle = 0, off = 0;
  DMS_ALLOCI(&len, &handle, &off);
  const std::string n = name + "        ";
  dms::plex(off).i = off;  // a record's first word holds its own offset
  dms::plex(off + skip) = pack4(n.substr(0, 4));
  dms::plex(off + skip + 1) = pack4(n.substr(4, 4));
  return handle;
}

// Hold-ups take the first basis given of each phase in the order volume, mass, mole, each in
// its own unit; a phase with none shows MISSING. Residence times in hours (METRIC); a range
// without its last stage is the first stage alone.
TEST_F(StageEcho, HoldUpsAndResidenceTimesInReportUnits) {
  const Real m = DMS_RGLOB.r(dmsw::RMISS);
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  iv(376) = 2;
  ilist(368, {2, 5});
  ilist(369, {4, im});
  rlist(370, {m, m});
  rlist(371, {2.5, m});
  rlist(372, {40.0, m});
  rlist(373, {m, 300.0});
  rlist(374, {0.7, m});
  rlist(375, {m, 0.4});
  iv(381) = 1;
  ilist(377, {3});
  ilist(378, {6});
  rlist(379, {m});
  rlist(380, {7200.0});
  iv(367) = 0;
  iv(424) = im;
  Word wk1{}, wk2{}, width{};
  Int iw[30]{}, nstg = 10, nc = 3, idx[3] = {1, 2, 3}, nreac = 0, nphase = 1, propopt[8]{};
  Real rw[3]{};
  PRTHLD(lintv, lrealv, intv.data(), realv.data(), &wk1, &wk2, propopt, rw, iw, iw, nstg, nc, idx, nreac, width,
         nphase);
  const auto l = lines();
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[1], "   **** HOLD-UP SPECIFICATIONS ****");
  EXPECT_EQ(l[3], "    STAGE  TO  STAGE     LIQUID HOLDUP        VAPOR HOLDUP");
  // Columns: the range in 18, the liquid value from 26 and its unit from 37, the vapour value
  // from 47 and its unit from 58.
  const auto h1 = cut(l[4], {{0, 18}, {25, 10}, {36, 8}, {46, 10}, {57, 8}});
  EXPECT_EQ(h1[0], "      2          4");
  EXPECT_NEAR(std::stod(h1[1]), 2.5, 1e-4);
  EXPECT_EQ(h1[2], "CUM     ");
  EXPECT_NEAR(std::stod(h1[3]), 40.0, 1e-3) << "the mass hold-up comes before the moles";
  EXPECT_EQ(h1[4].substr(0, 2), "KG");
  const auto h2 = cut(l[5], {{0, 18}, {25, 10}, {36, 8}, {46, 10}});
  EXPECT_EQ(h2[0], "      5          5");
  EXPECT_NEAR(std::stod(h2[1]), 300.0, 1e-2);
  EXPECT_EQ(h2[2].substr(0, 2), "KG");
  EXPECT_EQ(h2[3], "   MISSING");
  EXPECT_EQ(l[7], "   **** RESIDENCE TIME SPECIFICATIONS ****");
  EXPECT_EQ(l[9], "                                       RESIDENCE TIME");
  EXPECT_EQ(l[10], "    STAGE  TO  STAGE          LIQUID PHASE         VAPOR PHASE");
  const auto r = cut(l[11], {{0, 18}, {30, 10}, {41, 8}, {51, 10}});
  EXPECT_EQ(r[0], "      3          6");
  EXPECT_NEAR(std::stod(r[1]), 2.0, 1e-6);
  EXPECT_EQ(r[2].substr(0, 2), "HR");
  EXPECT_EQ(r[3], "   MISSING");
}

// Stage ranges of reaction paragraphs: a range without a paragraph has no row, a chemistry's ID
// is read from its own record, and every paragraph of a range gets its report block.
TEST_F(StageEcho, ReactingStageRangesNameTheirParagraphs) {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  const Int chem = named_block("CHEM1", 3);
  iv(367) = 2;
  ilist(364, {3, 8});
  ilist(365, {im, 9});
  ilist(366, {-chem, im});
  Word wk1{}, wk2{}, width{};
  Int iw[30]{}, nstg = 10, nc = 3, idx[3] = {1, 2, 3}, nreac = 0, nphase = 1, propopt[8]{};
  Real rw[3]{};
  PRTHLD(lintv, lrealv, intv.data(), realv.data(), &wk1, &wk2, propopt, rw, iw, iw, nstg, nc, idx, nreac, width,
         nphase);
  const auto l = lines();
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[1], "   **** REAC-STAGES SPECIFICATIONS ****");
  EXPECT_EQ(l[3], "    STAGE  TO  STAGE            REACTIONS/CHEMISTRY ID");
  EXPECT_EQ(l[4], "      3          3" + std::string(21, ' ') + "CHEM1");
  ASSERT_GE(l.size(), 7u);
  EXPECT_EQ(l[6].rfind("   CHEMISTRY", 0), 0u) << "the chemistry's own block follows";
}

// Coolants: an option set missing on the coolant is its stage's; a coolant without a component
// shows the engine's missing-name marker; a heat capacity given on no basis is the calculation's
// molar one; a flow given on the standard-volume basis alone carries that unit on its row.
TEST_F(StageEcho, CoolantsInReportUnits) {
  const Real m = DMS_RGLOB.r(dmsw::RMISS);
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  DMS_GLOBAL(9) = pack4("????");
  DMS_GLOBAL(10) = pack4("????");
  const Int water = named_block("STEAMNBS"), own = named_block("COOLSET");
  std::vector<Int> opts(6 * 10, im);
  opts[6 * (4 - 1)] = water;
  Int n = 2, stages[] = {4, 7}, comps[] = {1, im}, sets[] = {im, own}, phase[] = {0, 1};
  Real pres[] = {2e5, 3e5}, temp[] = {300.0, 290.0}, cpm[] = {m, 75.4e3}, cpw[] = {m, m}, cpv[] = {m, m},
       cpc[] = {75.0e3, m}, ua[] = {1000.0, 2000.0}, fm[] = {10.0 / 3600, m}, fw[] = {m, m}, fv[] = {m, 0.5 / 3600};
  Word unused{};
  PRTCOL(&unused, n, stages, comps, opts.data(), sets, pres, temp, phase, cpm, cpw, cpv, cpc, ua, fm, fw, fv);
  const auto l = lines();
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[1], "   ****   COOLANT SPECIFICATIONS   ****");
  EXPECT_EQ(l[3], "  STAGE  COMP ID   OPTN SET  PHASE      PRESSURE    TEMPERATURE");
  EXPECT_EQ(l[4], std::string(42, ' ') + "BAR" + std::string(11, ' ') + "C");
  const auto c1 = cut(l[5], {{0, 5}, {9, 8}, {19, 8}, {29, 6}, {37, 12}, {51, 12}});
  EXPECT_EQ(c1[0], "    4");
  EXPECT_EQ(c1[1], "WATER   ");
  EXPECT_EQ(c1[2], "STEAMNBS") << "the stage's option set";
  EXPECT_EQ(c1[3], "LIQUID");
  EXPECT_NEAR(std::stod(c1[4]), 2.0, 1e-5);
  EXPECT_NEAR(std::stod(c1[5]), 26.85, 1e-4);
  const auto c2 = cut(l[6], {{0, 5}, {9, 8}, {19, 8}, {29, 6}});
  EXPECT_EQ(c2[1], "????????");
  EXPECT_EQ(c2[2], "COOLSET ");
  EXPECT_EQ(c2[3], "VAPOR ");
  EXPECT_EQ(l[8], "  STAGE AV. HEAT CAP.  HT COEF*AREA        FLOW RATE");
  const auto u1 = cut(l[10 - 1], {{10, 12}, {24, 12}});
  EXPECT_EQ(u1[0].substr(0, 8), "CAL/MOLK");
  EXPECT_EQ(u1[1].substr(0, 8), "CAL/SECK");
  const auto r1 = cut(l[10], {{9, 12}, {23, 12}, {37, 12}, {51, 12}});
  EXPECT_NEAR(std::stod(r1[0]), 75.0e3 / 4186.8, 1e-3) << "the calculation's molar heat capacity";
  EXPECT_NEAR(std::stod(r1[2]), 10.0, 1e-4);
  EXPECT_EQ(r1[3].substr(0, 7), "KMOL/HR");
}

TEST_F(StageEcho, CoolantFlowOnTheStandardVolumeBasis) {
  const Real m = DMS_RGLOB.r(dmsw::RMISS);
  Int n = 1, stages[] = {3}, comps[] = {2}, sets[] = {DMS_GLOBAL.i(dmsw::IMISS)}, phase[] = {0};
  Real pres[] = {1e5}, temp[] = {280.0}, cpm[] = {m}, cpw[] = {4186.8}, cpv[] = {m}, cpc[] = {m}, ua[] = {500.0},
       fm[] = {m}, fw[] = {m}, fv[] = {2.0 / 3600};
  Word unused{};
  PRTCOL(&unused, n, stages, comps, nullptr, sets, pres, temp, phase, cpm, cpw, cpv, cpc, ua, fm, fw, fv);
  const auto l = lines();
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(cut(l[5], {{19, 8}})[0], "MISSING ") << "no option set on the coolant or its stage";
  const auto r = cut(l[9], {{9, 12}, {37, 12}, {51, 12}});
  EXPECT_NEAR(std::stod(r[0]), 1.0, 1e-6) << "mass heat capacity in CAL/GM-K";
  EXPECT_NEAR(std::stod(r[1]), 2.0, 1e-6);
  EXPECT_EQ(r[2].substr(0, 6), "CUM/HR");
}

// Property sections: a range, a section of the decanter (code -1), and one whose last stage is
// missing (the first stage alone); names through their pointer words; a true/apparent flag
// without a chemistry is not printed; a missing solubility code is 3.
TEST_F(StageEcho, PropertySections) {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  const Int set = named_block("NRTL-2"), fw = named_block("STEAM"), chem = named_block("ELEC", 3);
  Int n = 3, first[] = {1, 5, 7}, last[] = {4, -1, im}, opt[] = {set, im, set}, henry[] = {im, im, im},
      ch[] = {chem, im, im}, ta[] = {1, 2, im}, fws[] = {im, fw, im}, solu[] = {im, 1, 2}, flag[] = {1, 2, 3};
  PRTPSC(n, first, last, opt, henry, ch, ta, fws, solu, flag);
  const auto l = lines();
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[1], "               ****   PROP-SECTION SPECIFICATIONS   ****");
  EXPECT_EQ(l[3], "               OPTION    HENRY     CHEMISTRY TRUE/     FREE      SOLU- PHASE-EQM");
  EXPECT_EQ(l[4], " STG1 STG2      SET       COMP-ID   ID        APPARENT  WATER     WATER   FLAG");
  // The five names from column 17 in every row, ten columns apart; then the code and the flag.
  EXPECT_EQ(l[5], "   1    4       NRTL-2              ELEC      TRUE                   3    VLL");
  EXPECT_EQ(l[6], "   5  DECANTER" + std::string(42, ' ') + "STEAM        1    VL1");
  EXPECT_EQ(l[7], "   7    7       NRTL-2" + std::string(47, ' ') + "2    LL");
}

TEST_F(StageEcho, PropertySectionHeadingsWithoutSections) {
  Int n = 0;
  PRTPSC(n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(lines().size(), 5u);
}

// K-value expressions: on a page too short for the components, an expression is printed in
// chunks, each led by its KLL-ID line and headings; the coefficients are read back in order.
TEST_F(StageEcho, KValueExpressionsInChunksThatFitThePage) {
  report::set_page_length(16);
  Int nc = 12, idx[12], basis[] = {2}, numbers[] = {7};
  for (Int k = 0; k < nc; ++k) idx[k] = 1 + k % 3;
  std::vector<Real> coef(static_cast<size_t>(4 * nc));
  for (size_t k = 0; k < coef.size(); ++k) coef[k] = 0.5 + static_cast<Real>(k);
  Word kll[5]{};
  kll[0].i = 1;
  PRTKLL(nc, idx, coef.data(), basis, kll, numbers);
  const auto all = lines();
  std::vector<std::string> l;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].find("PAGE ") != std::string::npos) {  // page headers between the chunks
      i += 2;
      continue;
    }
    l.push_back(all[i]);
  }
  int chunks = 0;
  std::vector<Real> read;
  for (const auto& s : l) {
    if (s.rfind("    KLL-ID =    7", 0) == 0) {
      ++chunks;
      EXPECT_NE(s.find("BASIS = STDVOL"), std::string::npos);
    }
    if (s.size() > 20 && s.rfind("    ", 0) == 0 && s[4] != ' ' && s.find("KLL-ID") == std::string::npos &&
        s.find("COMPONENT:") == std::string::npos)
      for (size_t c = 17; c + 15 <= s.size() + 1; c += 15) read.push_back(std::stod(s.substr(c, 15)));
  }
  EXPECT_GE(chunks, 2);
  ASSERT_EQ(read.size(), coef.size());
  for (size_t k = 0; k < coef.size(); ++k) EXPECT_NEAR(read[k], coef[k], 1e-4 * coef[k]);
  EXPECT_EQ(l[2], "                      ****  KLL-EXPRESSION  ****");
}

TEST_F(StageEcho, NoKValueExpressionsNoSection) {
  Int nc = 3, idx[3] = {1, 2, 3}, basis[1]{}, numbers[1]{};
  Real coef[12]{};
  Word kll[5]{};
  PRTKLL(nc, idx, coef, basis, kll, numbers);
  EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace kdx
