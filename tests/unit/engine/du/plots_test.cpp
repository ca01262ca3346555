// The report's plots and composition tables of the distillation utility library, the plot
// grouping of the report library, and the sizing library's summary records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/plots.h"
#include "engine/du/rfprnt.h"
#include "engine/du/tpssum.h"
#include "engine/report/plsame.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/upp/upp.h"
#include "core/text.h"

using namespace kdx;

namespace {

class DuPlots : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 14);
    DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
    rt::open_buffer(dms::kReportUnit);
    report::reset(0, report::UnitSet::SI);
    report::clear_summaries();
    names = DMS_IPOFF4.i(2);
    DMS_IPOFF4.i(2) = 0;  // components print by number
  }
  void TearDown() override {
    DMS_IPOFF4.i(2) = names;
    rt::close(dms::kReportUnit);
    report::reset();
    dms::reset();
  }
  static const std::vector<std::string>& lines() { return rt::buffer(dms::kReportUnit); }
  Int names = 0;
};

// Columns that measure the same quantity share a plot, numbers only with their own property; the
// plots are numbered by their first column and the curves of each in column order.
TEST_F(DuPlots, PlotGroupingBySharedQuantity) {
  const Int sets[2] = {upp::define({{upp::TBUBBLE, upp::LIQUID}, {upp::MW, upp::TOTAL}, {upp::TDEW, upp::VAPOUR},
                                    {upp::VFRAC, upp::TOTAL}}),
                       upp::define({{upp::TEMP, upp::TOTAL}, {upp::MW, upp::LIQUID}, {upp::RHOMX, upp::LIQUID}})};
  Int n = 2, kind = 1, ncol = 8;  // one column past the sets' seven properties
  std::vector<Int> plot(8), count(8), curve(8);
  ZREP_PLSAME(&n, sets, &kind, &ncol, plot.data(), curve.data(), count.data());
  EXPECT_EQ(plot, (std::vector<Int>{1, 2, 1, 3, 1, 2, 4, 5}));
  EXPECT_EQ(curve, (std::vector<Int>{1, 1, 2, 1, 3, 2, 1, 1}));
  EXPECT_EQ(count, (std::vector<Int>{3, 2, 1, 1, 1, 0, 0, 0}));
}

// A stage a row, the value across the scale from the smallest value (column 0 of the grid) to
// the largest (column 50): curve A from 0 to 100 on the three stages lands at 0, 25 and 50;
// curve B meets A on the middle stage (an asterisk) and has no point where it is missing.
TEST_F(DuPlots, PlotPointsAcrossTheScale) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int stages[3] = {1, 2, 3};
  const std::vector<du::PlotCurve> curves = {{"TBUBBLE LIQUID", {0.0, 50.0, 100.0}}, {"TDEW VAPOR", {miss, 50.0, 10.0}}};
  const auto out = du::plot_lines("PROPERTY PROFILE PLOT", "K", 3, stages, curves);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[1], std::string(16, ' ') + "**** PROPERTY PROFILE PLOT ****");
  EXPECT_NE(out[2].find("A = TBUBBLE LIQUID"), std::string::npos) << out[2];
  EXPECT_NE(out[2].find("B = TDEW VAPOR"), std::string::npos) << out[2];
  EXPECT_EQ(out[3], " UNITS: K");
  const size_t grid = 9;  // the grid's first column in a row
  EXPECT_EQ(out[5].substr(0, grid), "      1  ");
  EXPECT_EQ(out[5][grid], 'A');
  EXPECT_EQ(out[5].find('B'), std::string::npos) << out[5];
  EXPECT_EQ(out[6][grid + 25], '*') << out[6];
  EXPECT_EQ(out[7][grid + 50], 'A') << out[7];
  EXPECT_EQ(out[7][grid + 5], 'B') << out[7];
  // The scale's ends and middle under the grid.
  EXPECT_DOUBLE_EQ(std::stod(out[9].substr(4, 11)), 0.0);
  EXPECT_DOUBLE_EQ(std::stod(out[9].substr(29, 11)), 50.0);
  EXPECT_DOUBLE_EQ(std::stod(out[9].substr(54, 11)), 100.0);
  // A constant profile sits in the middle of a scale widened around it; no values, no plot.
  const auto flat = du::plot_lines("T", "", 1, stages, {{"T", {300.0}}});
  EXPECT_EQ(flat[4][grid + 25], 'A') << flat[4];
  EXPECT_TRUE(du::plot_lines("T", "", 1, stages, {{"T", {miss}}}).empty());
}

// The property table's plots: one per group of columns, each row at the stage number the table
// carries (here numbered from the bottom), written to the report.
TEST_F(DuPlots, PropertyTablePlotsPerGroup) {
  const Int set = upp::define({{upp::TBUBBLE, upp::LIQUID}, {upp::TDEW, upp::VAPOUR}, {upp::MW, upp::TOTAL}});
  std::vector<Int> intv(300, 0);
  intv[236 - 1] = 250;           // the property-set run: set 1 names one set at word 260
  intv[250 - 1] = 1, intv[251 - 1] = 260, intv[260 - 1] = set;
  const Real values[2 * 4] = {5.0, 350.0, 360.0, 80.0, 4.0, 340.0, 370.0, 90.0};
  Int np = 2, rowlen = 4, lintv = 300, one = 1, nstg = 5, dir = -1, ncol = 3;
  std::vector<Int> plot(3), count(3), curve(3), stages = {1, 2};
  ZREP_PLSAME(&one, &set, &one, &ncol, plot.data(), curve.data(), count.data());
  DU_TRPLOT(&np, stages.data(), values, plot.data(), &rowlen, intv.data(), &lintv, &one, curve.data(), &nstg, &dir,
            &one);
  int titles = 0;
  for (const auto& l : lines()) titles += l.find("**** PROPERTY PROFILE PLOT ****") != std::string::npos;
  EXPECT_EQ(titles, 2);
  bool legend = false, stage5 = false;
  for (const auto& l : lines()) {
    legend = legend || (l.find("A = TBUBBLE LIQUID") != std::string::npos && l.find("B = TDEW VAPOR") != std::string::npos);
    stage5 = stage5 || l.rfind("      5  |", 0) == 0;
  }
  EXPECT_TRUE(legend);
  EXPECT_TRUE(stage5);
}

// The full-column plots: temperature, pressure, flows and a plot a composition, the first and
// second liquid's flows and compositions only when a column has them. The two liquids split the
// reported liquid by the shares of the stored liquid flows: on stage 1 the stored 3 and 1 put
// three quarters of the liquid of 1 into liquid 1 (0.75 of a 0-to-2 scale, column 19 of 50) and
// the rest into liquid 2 (column 6); on stage 2 the stored 1 and 2 split its 2 into 2/3 and 4/3.
TEST_F(DuPlots, FullColumnPlotsPerPhase) {
  const Real t[2] = {350.0, 370.0}, p[2] = {1e5, 1.1e5}, l[2] = {1.0, 2.0}, v[2] = {0.0, 1.5};
  const Real x[4] = {0.9, 0.1, 0.3, 0.7}, y[4] = {0.95, 0.05, 0.6, 0.4};
  const Int idx[2] = {1, 2};
  Int n = 2, nc = 2, ialg = 1, lintv = 0, one = 1, zero = 0, block = 1;
  Word labels[4 * 26]{};
  auto titles = [&] {
    std::vector<std::string> out;
    for (const auto& line : lines())
      if (line.find(" PROFILE PLOT ****") != std::string::npos) out.push_back(line.substr(21, line.size() - 26));
    return out;
  };
  DU_RDPLOT(&n, &nc, &ialg, t, p, l, nullptr, nullptr, v, x, nullptr, nullptr, y, nullptr, nullptr, nullptr, nullptr,
            &lintv, idx, labels, &one, &block, &zero);
  EXPECT_EQ(titles(), (std::vector<std::string>{"TEMPERATURE PROFILE PLOT", "PRESSURE PROFILE PLOT",
                                                "FLOW RATE PROFILE PLOT", "MOLE-X PROFILE PLOT",
                                                "MOLE-Y PROFILE PLOT"}));
  const Real a[2] = {3.0, 1.0}, b[2] = {1.0, 2.0};
  const size_t from = lines().size();
  DU_RDPLOT(&n, &nc, &ialg, t, p, l, a, b, v, x, x, y, y, nullptr, nullptr, nullptr, nullptr, &lintv, idx, labels,
            &one, &block, &zero);
  EXPECT_EQ(titles().size(), 12u);
  bool four = false;
  for (const auto& line : lines()) four = four || line.find("D = LIQUID2") != std::string::npos;
  EXPECT_TRUE(four);
  std::vector<std::string> rows;
  bool flows = false;
  for (size_t k = from; k < lines().size(); ++k) {
    if (lines()[k].find("**** FLOW RATE PROFILE PLOT ****") != std::string::npos) flows = true;
    if (flows && (lines()[k].rfind("      1  ", 0) == 0 || lines()[k].rfind("      2  ", 0) == 0)) rows.push_back(lines()[k]);
    if (rows.size() == 2) break;
  }
  ASSERT_EQ(rows.size(), 2u);
  const size_t grid = 9;
  EXPECT_EQ(rows[0][grid + 25], 'A') << rows[0];
  EXPECT_EQ(rows[0][grid + 0], 'B') << rows[0];
  EXPECT_EQ(rows[0][grid + 19], 'C') << rows[0];
  EXPECT_EQ(rows[0][grid + 6], 'D') << rows[0];
  EXPECT_EQ(rows[1][grid + 50], 'A') << rows[1];
  EXPECT_EQ(rows[1][grid + 17], 'C') << rows[1];
  EXPECT_EQ(rows[1][grid + 33], 'D') << rows[1];
}

// A composition table: the rows' values component by component, stages numbered from the
// bottom of the column when the direction is -1.
TEST_F(DuPlots, CompositionTableNumbering) {
  TPSR_RD3X1.i(rd3x1::NSTG) = 10;
  const Real x[2 * 2] = {0.25, 0.75, 0.6, 0.4};
  const Int idx[2] = {1, 2}, stages[2] = {3, 7};
  Word title[4];
  const std::string t = "MOLE-X1-PROFILE ";
  for (int w = 0; w < 4; ++w) title[w] = pack4(t.substr(size_t(4 * w), 4));
  for (const Int dir : {Int{1}, Int{-1}}) {
    Int n = 2, nc = 2, one = 1;
    Word width{};
    DU_RFPRNT(&n, &nc, &n, x, title, idx, &dir, stages, &one, &width);
    // The title, the components' heading, a blank line and the two rows end the report.
    ASSERT_GE(lines().size(), 6u);
    const size_t from = lines().size() - 6;
    EXPECT_EQ(lines()[from + 1], std::string(16, ' ') + "**** MOLE-X1-PROFILE ****");
    EXPECT_EQ(std::stoi(lines()[from + 4].substr(0, 7)), dir == 1 ? 3 : 8);
    EXPECT_EQ(std::stoi(lines()[from + 5].substr(0, 7)), dir == 1 ? 7 : 4);
    EXPECT_DOUBLE_EQ(std::stod(lines()[from + 5].substr(7, 14)), 0.6);
    EXPECT_DOUBLE_EQ(std::stod(lines()[from + 5].substr(21, 14)), 0.4);
  }
}

// The sizing summary: a record per kind of section the pass sized or rated, a row a section in
// input order with its stages and results; kinds without sections write nothing.
TEST_F(DuPlots, SizingSummaryRecords) {
  std::vector<Int> intv(2000, DMS_GLOBAL.i(dmsw::IMISS));
  std::vector<Real> realv(100, DMS_RGLOB.r(dmsw::RMISS));
  intv[613 - 1] = 2;
  Int next = 1001;
  for (int w : {588, 589, 590, 673}) intv[size_t(w - 1)] = next, next += 2;
  const Int num = intv[588 - 1], first = intv[589 - 1], last = intv[590 - 1];
  intv[size_t(num - 1)] = 4, intv[size_t(num)] = 7;
  intv[size_t(first - 1)] = 2, intv[size_t(first)] = 9;
  intv[size_t(last - 1)] = 8, intv[size_t(last)] = 15;
  intv[661 - 1] = 11;  // diameters of the two sections at REALV 11 and 12
  realv[10] = 1.5, realv[11] = 2.25;
  Int mode = 1, block = 1, lintv = 2000, lrealv = 100, nstg = 20;
  std::vector<Real> w(3 * 20, 0.0);
  const size_t from = dms::summary_items().size();
  DU_TPSSUM(&mode, &block, &lintv, &lrealv, intv.data(), realv.data(), &nstg, w.data(), w.data() + 20, w.data() + 40,
            nullptr);
  const auto& recs = report::summary_records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].key, "TSIZ_RES");
  const auto& all = dms::summary_items();
  // The section ID set holds the section numbers 4 and 7.
  std::vector<Int> ids;
  for (size_t k = from; k + 1 < recs[0].first; ++k)
    if (all[k].text == "SECTION") {
      for (size_t j = k + 2; j < all.size() && all[j].text != " "; ++j) ids.push_back(all[j].value);
      break;
    }
  EXPECT_EQ(ids, (std::vector<Int>{4, 7}));
  // Row 2: its stages 9 to 15, then its diameter (SI report units: unchanged).
  std::vector<Real> reals;
  std::vector<Int> ints;
  for (size_t k = recs[0].first; k < all.size(); ++k) {
    if (all[k].length == -1) reals.push_back(all[k].real);
    if (all[k].length == 0 && all[k].item == 0) ints.push_back(all[k].value);
  }
  ASSERT_GE(ints.size(), 6u);
  EXPECT_EQ(ints[3], 9);
  EXPECT_EQ(ints[4], 15);
  ASSERT_GE(reals.size(), 5u);
  EXPECT_DOUBLE_EQ(reals[0], 1.5);
  EXPECT_DOUBLE_EQ(reals[4], 2.25);
}

}  // namespace
