// The column targeting pages and summary columns: rows fitted to the page, stages numbered from
// the bottom, the table forms of the hydraulic analysis and the summary items of one column.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/records.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "core/text.h"
#include "engine/rt/rt.h"
#include "src/sizing/sizing.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

constexpr Int kTgtuStages = 40;
Int kTgtuBlock = 1;  // the pointer word of the block the summary records belong to

class TargetingPages : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_records();
    dms::reset(1 << 16);
    DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
    DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
    rt::open_buffer(dms::kReportUnit);
    report::reset(80, report::UnitSet::SI);
    ZREP_RPT.i(report::RPT_PAGE) = 1;
    for (Int j = 0; j < kTgtuStages; ++j) {
      t.push_back(300.0 + j);
      p.push_back(1e5 + 100.0 * j);
      h.push_back(1e6 - 1e4 * j);
      e.push_back(1e3 + j);
      c.push_back(1.0 - 298.15 / t.back());
      list.push_back(j + 1);
    }
    w.assign(4 * kTgtuStages, 0.0);
  }
  // The report lines written since `from`.
  std::vector<std::string> lines(size_t from) const {
    const auto& all = rt::buffer(dms::kReportUnit);
    return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
  }
  std::vector<Real> t, p, h, e, c, w;
  std::vector<Int> list;
};

TEST_F(TargetingPages, ThermalRowsFillTheLinesLeftThenStartAPage) {
  // 80-line page, 38 used: the section stays on the page (12 lines for its banner), which then has
  // 30 lines left for the first chunk: 28 rows with their heading and unit lines.
  ZREP_RPT.i(report::RPT_LINES_USED) = 38;
  const size_t from = rt::buffer(dms::kReportUnit).size();
  TGTTHP(kTgtuStages, 1, kTgtuStages, list.data(), t.data(), p.data(), h.data(), nullptr, e.data(), c.data(),
         w.data(), w.data() + kTgtuStages, w.data() + 2 * kTgtuStages, w.data() + 3 * kTgtuStages);
  const auto out = lines(from);
  std::vector<size_t> heads;
  for (size_t k = 0; k < out.size(); ++k)
    if (out[k] == " STAGE TEMPERATURE   PRESSURE   ENTHALPY DEFICIT   EXERGY LOSS   CARNOT FACTOR") heads.push_back(k);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], "");
  EXPECT_EQ(out[5], std::string(20, ' ') + "***** COLUMN TARGETING RESULTS *****");
  EXPECT_EQ(out[9], "     *** THERMAL ANALYSIS ***");
  // A new page (three header lines) between the two chunks: 28 rows, then the other 12.
  EXPECT_EQ(heads[1] - heads[0] - 2, 28u + 3u);
  EXPECT_EQ(out.size() - heads[1] - 2, 12u);
  // Row layout: stage in 3, then the five values 11 wide with their gaps.
  const std::string& row = out[heads[0] + 2];
  EXPECT_EQ(row.substr(0, 5), "    1");
  EXPECT_DOUBLE_EQ(std::stod(row.substr(6, 11)), 300.0);
  EXPECT_DOUBLE_EQ(std::stod(row.substr(34, 11)), 1e6);
  EXPECT_DOUBLE_EQ(std::stod(row.substr(51, 11)), 1e3);
}

TEST_F(TargetingPages, StagesNumberedFromTheBottomKeepTheirOwnValues) {
  ZREP_RPT.i(report::RPT_LINES_USED) = 3;
  const size_t from = rt::buffer(dms::kReportUnit).size();
  const Int one[1] = {1};
  TGTTHP(10, -1, 1, one, t.data(), p.data(), h.data(), nullptr, e.data(), c.data(), w.data(), w.data() + 10,
         w.data() + 20, w.data() + 30);
  const auto out = lines(from);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().substr(0, 5), "   10");
  EXPECT_DOUBLE_EQ(std::stod(out.back().substr(6, 11)), 300.0);
}

TEST_F(TargetingPages, HydraulicMaximumAloneShowsVapourTablesAndTheirSummaryColumns) {
  ZREP_RPT.i(report::RPT_LINES_USED) = 3;
  report::clear_summaries();
  const size_t from = rt::buffer(dms::kReportUnit).size(), items = dms::summary_items().size();
  const Int n = 5;
  const Real* v = h.data();
  TGTHYP(n, 1, n, list.data(), v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, 0, 0, -1, 0, 1, w.data(),
         w.data() + n, w.data() + 2 * n);
  const auto out = lines(from);
  Int vapour = 0, liquid = 0, forms = 0;
  for (const auto& l : out) {
    vapour += l == " STAGE" + std::string(10, ' ') + "VAPOR TO";
    liquid += l.find("LIQUID FROM") != std::string::npos;
    forms += l == std::string(8, ' ') + "ACTUAL" + std::string(8, ' ') + "HYDRAULIC MAXIMUM";
  }
  // Mole and mass bases (no standard volume), vapour only, each ACTUAL / HYDRAULIC MAXIMUM.
  EXPECT_EQ(vapour, 2);
  EXPECT_EQ(liquid, 0);
  EXPECT_EQ(forms, 2);
  TGTHYT(&kTgtuBlock, n, 2, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, 0, 0, -1, 0, w.data(), w.data() + n,
         w.data() + 2 * n);
  // Property codes of the columns written: 64 and 93 on each basis, nothing of the liquid.
  std::vector<Int> codes;
  const auto& all = dms::summary_items();
  for (size_t k = items + 1; k < all.size(); ++k)
    if (all[k - 1].text == "PROPERTIES") codes.push_back(all[k].value);
  EXPECT_EQ(codes, (std::vector<Int>{64, 93, 64, 93}));
  std::vector<std::string> keys;
  for (const auto& r : report::summary_records()) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"KOL_HYDM", "KOL_HYDM", "KOL_HYDS", "KOL_HYDS"}));
}

TEST_F(TargetingPages, KeyColumnLinksTheComponentsAndWritesARowAComponentAndStage) {
  report::clear_summaries();
  const size_t items = dms::summary_items().size();
  DMS_NCOMP.i(dmsw::NCOMP) = 3;
  const Int n = 2, ncc = 2;
  const Int a[4] = {pack4("BENZ").i, pack4("TOLU").i, pack4("BENZ").i, pack4("TOLU").i};
  const Int b[4] = {pack4("ENE").i, pack4("ENE").i, pack4("ENE").i, pack4("ENE").i};
  const Int k[4] = {pack4("L").i, pack4("H").i, pack4("L").i, pack4("H").i};
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  TGTROW(&kTgtuBlock, n, ncc, 7, 132, imiss, nullptr, a, b, k, 9);
  const auto& all = dms::summary_items();
  std::vector<std::string> text;
  for (size_t j = items; j < all.size(); ++j) text.push_back(all[j].length > 0 ? all[j].text : "");
  // "*5" instead of a real type, the component set 9 in the list set, four rows of three items.
  EXPECT_NE(std::find(text.begin(), text.end(), "*5"), text.end());
  Int rows = 0;
  for (size_t j = items; j + 2 < all.size(); ++j)
    if (all[j].item == 7 && all[j + 1].item == 7 && all[j + 2].length == 1 &&
        (all[j + 2].text == "L" || all[j + 2].text == "H") && all[j + 3].item == DMS_GLOBAL.i(dmsw::IMISS))
      ++rows;
  EXPECT_EQ(rows, 4);
  bool linked = false;
  for (size_t j = items; j + 1 < all.size(); ++j) linked = linked || (all[j].text == "%ID_" && all[j + 1].value == 9);
  EXPECT_TRUE(linked);
  ASSERT_EQ(report::summary_records().size(), 1u);
  EXPECT_EQ(report::summary_records()[0].key, "KOL_TARG");
}

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// A feed flash as the result summary records it: the phase fractions of each column component
// from the flash's own component list, 0 for one the flash does not carry.
TEST(ResultSummaryFeedFlash, RecordsTheFlashOfTheFeedByColumnComponent) {
  test::reset_records();
  const auto stwork = SHS_STWORK;
  const auto stwkwk = DMS_STWKWK;
  DMS_STWKWK.r(stwk::VF) = 0.25;
  DMS_STWKWK.r(stwk::T) = 350.0;
  DMS_STWKWK.i(stwk::NLIST) = 2;
  SHS_STWORK.i(flash::stwork::COMPS) = 1;
  SHS_STWORK.i(flash::stwork::LIQUID) = 1;
  SHS_STWORK.i(flash::stwork::VAPOUR) = 3;
  // The flash knows components 7 and 3 (in that order); the column lists 3, 5 and 7.
  Int iarea[2] = {7, 3};
  Real rarea[4] = {0.6, 0.4, 0.8, 0.2};
  Int ids[3] = {3, 5, 7}, fed[2] = {0, 0};
  Int nstg = 5, ncc = 3, zero = 0, nin = 2, nr = 1, nf = 2, d = 2, selector = 0, fw = 0, lintv = 0, lrealv = 0;
  std::vector<Real> vf(2, -1.0), t(2, -1.0), l1(2, -1.0), x(6, -1.0), x1(6, -1.0), x2(6, -1.0), y(6, -1.0);
  Word rdr3x4[4]{};
  UDL3SM(nullptr, nstg, ncc, zero, zero, nullptr, lintv, nullptr, lrealv, rdr3x4, ids, nullptr, vf.data(), t.data(),
         l1.data(), x.data(), x1.data(), x2.data(), y.data(), nullptr, nin, nr, nf, d, fed, rarea, iarea, selector, fw,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(fed[0], 2);
  EXPECT_EQ(vf[1], 0.25);
  EXPECT_EQ(t[1], 350.0);
  EXPECT_EQ(l1[1], -1.0);  // two phases only: no first-liquid share
  // Element d + (j - 1) NF for feed d = 2: component 3 (flash entry 2), 5 (none), 7 (entry 1).
  EXPECT_EQ(x[1], 0.4);
  EXPECT_EQ(y[1], 0.2);
  EXPECT_EQ(x[3], 0.0);
  EXPECT_EQ(y[3], 0.0);
  EXPECT_EQ(x[5], 0.6);
  EXPECT_EQ(y[5], 0.8);
  EXPECT_EQ(x[0], -1.0);  // the other feed's entries are not touched
  SHS_STWORK = stwork;
  DMS_STWKWK = stwkwk;
}

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// A clean engine and an empty results summary, SI report units.
void coolant_reset() {
  test::reset_records();
  dms::reset(1 << 16);
  report::clear_summaries();
  report::reset(60, report::UnitSet::SI);
}

// Two coolant entries on one stage: one property set, then a point set, a list set and a record
// each. The first has its own component and molar flow; the second none, so it is water whose
// mass flow gives its molar flow, its identifier comes from the stage's default pointer word
// (none there either: "MISSING"), and its phase code 2 is a liquid.
TEST(CoolantSummary, EntriesWithAndWithoutTheirOwnData) {
  coolant_reset();
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  Int block = 1, ncool = 2, nstg = 4;
  std::vector<Int> table(24, 0);
  for (Int s = 0; s < 4; ++s) table[size_t(6 * s)] = imiss;
  const Int stage[2] = {3, 3}, comp[2] = {imiss, imiss}, pointer[2] = {imiss, imiss}, phase[2] = {1, 2};
  const Real tin[2] = {300.0, 290.0}, pres[2] = {2e5, rmiss}, mole[2] = {0.5, rmiss}, mass[2] = {rmiss, 9.00765};
  const Real stdvol[2] = {rmiss, rmiss}, q[2] = {1.0, 2.0}, u[2] = {500.0, 600.0};
  const size_t from = dms::summary_items().size();
  PRPTBL(&block, ncool, nstg, table.data(), stage, comp, pointer, phase, tin, pres, mole, mass, stdvol, q, u);
  const auto& all = dms::summary_items();
  Int props = 0, points = 0;
  for (size_t k = from; k < all.size(); ++k) {
    props += all[k].text == "PROPERTIES";
    points += all[k].text == "NPOINTS";
  }
  EXPECT_EQ(props, 1);
  EXPECT_EQ(points, 2);
  const auto& recs = report::summary_records();
  ASSERT_EQ(recs.size(), 2u);
  // Second record: stage, three texts, then five reals each with its unit item.
  size_t k = recs[1].first;
  EXPECT_EQ(all[k].item, 1);
  EXPECT_EQ(all[k].value, 3);
  EXPECT_EQ(all[k + 1].text, "MISSING ");
  EXPECT_EQ(all[k + 2].text, "MISSING ");
  EXPECT_EQ(all[k + 3].text, "LIQUID  ");
  EXPECT_EQ(all[k + 3].item, 5);
  EXPECT_DOUBLE_EQ(all[k + 4].real, 290.0);
  EXPECT_EQ(all[k + 6].real, rmiss);              // pressure not given: written as it is
  EXPECT_NEAR(all[k + 8].real, 0.5, 1e-12);       // 9.00765 kg/s of water
  EXPECT_EQ(recs[0].key, "COOL_INP");
  EXPECT_EQ(all[recs[0].first + 3].text, "VAPOR   ");
  EXPECT_DOUBLE_EQ(all[recs[0].first + 8].real, 0.5);
}

// An entry for which none of the three flows is given (the input check has said so) writes the
// missing marker as its molar flow, never a value made up from nothing.
TEST(CoolantSummary, EntryWithoutAnyFlowWritesTheMissingMarker) {
  coolant_reset();
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  Int block = 1, ncool = 1, nstg = 2;
  std::vector<Int> table(12, imiss);
  const Int stage[1] = {2}, comp[1] = {imiss}, pointer[1] = {imiss}, phase[1] = {2};
  const Real tin[1] = {300.0}, pres[1] = {2e5}, mole[1] = {rmiss}, mass[1] = {rmiss}, stdvol[1] = {rmiss};
  const Real q[1] = {1.0}, u[1] = {500.0};
  PRPTBL(&block, ncool, nstg, table.data(), stage, comp, pointer, phase, tin, pres, mole, mass, stdvol, q, u);
  const auto& all = dms::summary_items();
  const auto& recs = report::summary_records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(all[recs[0].first + 8].real, rmiss);
}

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// The reals of a results-summary record, in order (its unit items and texts left out).
std::vector<Real> equipment_record_reals(size_t rec) {
  const auto& all = dms::summary_items();
  const auto& recs = report::summary_records();
  const size_t end = rec + 1 < recs.size() ? recs[rec + 1].first : all.size();
  std::vector<Real> out;
  for (size_t k = recs[rec].first; k < end; ++k)
    if (all[k].length == -1) out.push_back(all[k].real);
  return out;
}

// A stage without liquid (molecular weight 0) has no molar liquid density, and a decanter whose
// state the results left missing has no volume to invert: both write the missing marker, never
// an infinity or a density made up from nothing; a stage with its liquid gets rhoL/MW.
TEST(EquipmentSummary, NoVolumeWritesTheMissingMarker) {
  coolant_reset();
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  const auto jqdyn = DMS_JQDYN;
  DMS_JQDYN.i(1) = 1;
  Int nstg = 2, ncc = 2, ndec = 1, npa = 0, nr = 0, nf = 0, d = 0, selector = 1, fw = 0, nin = 0;
  std::vector<Int> intv(2000, imiss);
  std::vector<Real> realv;
  auto list = [&](int w, size_t n, Real fill) {
    intv[size_t(w - 1)] = static_cast<Int>(realv.size()) + 1;
    realv.resize(realv.size() + n, fill);
  };
  // REALV words 1 to 400 (the bottom circulation's 96 to 103 and the top densities) not given.
  realv.assign(400, rmiss);
  list(107, 3, rmiss);   // slot temperatures: the decanter's (slot 3) missing
  list(108, 3, 1e5);
  list(124, 6, 0.5);
  list(125, 6, 0.5);
  list(1058, 2, 800.0);  // liquid mass densities
  list(1065, 2, 0.0);    // molecular weights of the stage liquids
  realv[size_t(intv[1065 - 1] - 1)] = 80.0;
  for (int w : {1066, 1067, 1068, 1069}) list(w, 2, 1.0);
  Int lintv = static_cast<Int>(intv.size()), lrealv = static_cast<Int>(realv.size());
  Int ids[2] = {1, 2}, block = 1;
  Word rdr3x4[4]{};
  std::vector<Real> vf(1), t(1), l1(1), x(2), x1(2), x2(2), y(2), fhl(1), fhv(1);
  Int fed[1] = {0}, iarea[1] = {0}, inlets[1] = {0};
  Real rarea[1] = {0.0};
  const size_t from = report::summary_records().size();
  UDL3SM(&block, nstg, ncc, ndec, npa, intv.data(), lintv, realv.data(), lrealv, rdr3x4, ids, nullptr, vf.data(),
         t.data(), l1.data(), x.data(), x1.data(), x2.data(), y.data(), inlets, nin, nr, nf, d, fed, rarea, iarea,
         selector, fw, fhl.data(), fhv.data(), nullptr, nullptr, nullptr, nullptr);
  DMS_JQDYN = jqdyn;
  const auto& recs = report::summary_records();
  size_t decanter = 0, stages = 0;
  for (size_t k = from; k < recs.size(); ++k) {
    if (recs[k].key == "R1_DPLS") decanter = k;
    if (recs[k].key == "R6_DPLS") stages = k;  // the last one: the stage densities
  }
  ASSERT_GT(decanter, 0u);
  const std::vector<Real> dec = equipment_record_reals(decanter);
  ASSERT_EQ(dec.size(), 4u);
  for (Real v : dec) EXPECT_EQ(v, rmiss);
  // Per stage: liquid and vapour molar densities, then the two molecular weights.
  const std::vector<Real> st = equipment_record_reals(stages);
  ASSERT_EQ(st.size(), 8u);
  EXPECT_NEAR(st[0], 800.0 / 80.0, 1e-12);
  EXPECT_EQ(st[4], rmiss);
  EXPECT_EQ(st[6], 0.0);
}

}  // namespace
}  // namespace kdx
