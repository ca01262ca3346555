// What the user of a rate-based column reads, checked against physics: the packed benzene-toluene
// splitter (examples/benzene-toluene-rate-based.toml, Jacobian by differences) solved once, its
// report written for every stage with the results-summary records. The interface the records show
// is in Raoult equilibrium, and so are the bubble and dew points; the transfer rates the report
// prints are the change of each phase's component flow over the stage; each well-mixed segment's
// Murphree efficiency is what its transfer units give, NTU/(1 + NTU); the packing's HETP is that
// of Mellapak 250Y.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/raoult.h"

namespace {

using kdx::Int;
using kdx::Real;

// The values of every record under `key` with property `prop`, in order (reals only).
struct RbRepRecord {
  std::string key;
  std::vector<Real> values;
};

class RateBasedReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new kdx::test::HostRun;
    toml::table t =
        toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples/benzene-toluene-rate-based.toml").string());
    t["COLUMN"].as_table()->insert_or_assign("RB-JACOBIAN", "NUMERIC");
    t["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-10);
    t["COLUMN"].as_table()->insert_or_assign("PROFILES", toml::array{toml::table{{"STAGES", "ALL"}, {"BUB-DEW", "YES"}}});
    kdx::test::run_column(t, *run_);
    kdx::report::clear_summaries();
    const Int mode = DMS_RPTGLB.i(12);
    DMS_RPTGLB.i(12) = 2;
    lines_ = kdx::test::report_lines(*run_);
    DMS_RPTGLB.i(12) = mode;
    const auto& items = kdx::dms::summary_items();
    for (const auto& rec : kdx::report::summary_records()) {
      RbRepRecord r{rec.key, {}};
      for (size_t k = rec.first; k < items.size() && !(items[k].item == 2 && items[k].text == " "); ++k)
        if (items[k].length == -1) r.values.push_back(items[k].real);
      records_.push_back(r);
    }
    const auto s = [&](int w, Int j) { return run_->b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; };
    const auto c = [&](int w, Int i, Int j) { return run_->b.realv[size_t(VT_VTIDX1.i(w) + (j - 1) * 2 + i - 2)]; };
    for (Int j = 1; j <= 15; ++j) {
      p_.L[j] = s(5, j), p_.V[j] = s(6, j), p_.T[j] = s(1, j), p_.TI[j] = s(3, j), p_.kl[j] = s(86, j);
      p_.kv[j] = s(87, j);
      p_.P[j] = run_->b.realv[size_t(KDXR_RDINDX.i(kdx::rdindx::P) + j - 2)];
      for (Int i = 1; i <= 2; ++i) p_.x[j][i] = c(20, i, j), p_.y[j][i] = c(21, i, j);
    }
  }
  static void TearDownTestSuite() { delete run_; }
  // The n-th record under `key` (0 first).
  static const RbRepRecord* record(const std::string& key, size_t n = 0) {
    for (const RbRepRecord& r : records_)
      if (r.key == key && n-- == 0) return &r;
    return nullptr;
  }
  // The rows of the report table whose title contains `title`: stage and its values.
  static std::vector<std::vector<Real>> table(const std::string& title) {
    std::vector<std::vector<Real>> rows;
    size_t k = 0;
    while (k < lines_.size() && lines_[k].find(title) == std::string::npos) ++k;
    for (++k; k < lines_.size(); ++k) {
      const std::string& l = lines_[k];
      if (l.find("****") != std::string::npos) break;
      std::istringstream in(l);
      std::vector<Real> v;
      Real x;
      while (in >> x) v.push_back(x);
      if (v.size() >= 2 && in.eof()) rows.push_back(v);
    }
    return rows;
  }
  struct Profiles {
    Real L[16] = {}, V[16] = {}, T[16] = {}, TI[16] = {}, P[16] = {}, kl[16] = {}, kv[16] = {};
    Real x[16][3] = {}, y[16][3] = {};
  };
  static kdx::test::HostRun* run_;
  static std::vector<std::string> lines_;
  static std::vector<RbRepRecord> records_;
  static Profiles p_;
};
kdx::test::HostRun* RateBasedReport::run_ = nullptr;
std::vector<std::string> RateBasedReport::lines_;
std::vector<RbRepRecord> RateBasedReport::records_;
RateBasedReport::Profiles RateBasedReport::p_;

// The interface of every packed stage, as the summary records give it (interface temperature,
// interface K-values and compositions), is in Raoult equilibrium at that temperature.
TEST_F(RateBasedReport, RecordsShowTheInterfaceInEquilibrium) {
  const RbRepRecord* ti = record("VNTL_PRO", 1);
  const RbRepRecord* k = record("TR_I_B_K");
  const RbRepRecord* xi = record("VNTL_PR2", 0);
  const RbRepRecord* yi = record("VNTL_PR2", 1);
  ASSERT_TRUE(ti && k && xi && yi);
  ASSERT_EQ(ti->values.size(), 15u);
  ASSERT_EQ(k->values.size(), 2u * 13u);  // the packed stages 2 to 14
  ASSERT_EQ(xi->values.size(), 2u * 15u);
  for (Int j = 2; j <= 14; ++j)
    for (Int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(testing::Message() << "stage " << j << " component " << i);
      const Real kr = kdx::test::raoult_k(kdx::props::current(), i - 1, ti->values[size_t(j - 1)], p_.P[j]);
      EXPECT_NEAR(k->values[size_t(2 * (j - 2) + i - 1)], kr, 1e-6 * kr);
      const size_t at = size_t(2 * (j - 1) + i - 1);
      EXPECT_NEAR(yi->values[at], kr * xi->values[at], 1e-7);
    }
}

// The liquid-side transfer rates the report prints are what the liquid gains over the stage
// (the liquid of the stage above in, the stage's liquid out, the feed's liquid on stage 8).
TEST_F(RateBasedReport, PrintedTransferRatesAreTheLiquidsChangeOverTheStage) {
  const auto rows = table("LIQUID MASS TRANSFER RATES, KMOL/SEC");
  ASSERT_GE(rows.size(), 4u);
  const Real feed = 100.0 / 3600.0;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    const Int j = Int(r[0]);
    SCOPED_TRACE(testing::Message() << "stage " << j);
    // The condenser's liquid profile holds the distillate beside the reflux.
    if (j < 3) continue;
    for (Int i = 1; i <= 2; ++i) {
      const Real gain = p_.L[j] * p_.x[j][i] - p_.L[j - 1] * p_.x[j - 1][i] - (j == 8 ? 0.5 * feed : 0.0);
      EXPECT_NEAR(r[size_t(i)], gain, 1e-4 * std::fabs(gain) + 1e-9);
    }
  }
}

// A segment whose liquid and vapour are each well mixed has a Murphree vapour efficiency of
// NTU/(1 + NTU), NTU its overall vapour transfer units 1/(V (1/kV + K/kL)) from the film
// capacities; the efficiencies the records give lie between 0 and 1 and follow that.
TEST_F(RateBasedReport, MurphreeEfficiencyIsThatOfTheSegmentsTransferUnits) {
  const RbRepRecord* e = record("COMP_EFF");
  ASSERT_TRUE(e);
  ASSERT_EQ(e->values.size(), 2u * 15u);
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    const Real em = e->values[size_t(2 * (j - 1))];
    EXPECT_GT(em, 0.0);
    EXPECT_LT(em, 1.0);
    const Real k = kdx::test::raoult_k(kdx::props::current(), 0, p_.T[j], p_.P[j]);
    const Real ntu = 1.0 / (p_.V[j] * (1.0 / p_.kv[j] + k / p_.kl[j]));
    EXPECT_NEAR(em, ntu / (1.0 + ntu), 0.03);
  }
  // The condenser and reboiler are no segments, and the last stage has no efficiency.
  EXPECT_GE(e->values[0], 1e30);
  EXPECT_GE(e->values[size_t(2 * 14)], 1e30);
}

// The bubble point of every stage's bulk liquid and the dew point of its bulk vapour, as the
// records give them, are those of Raoult's law at the stage pressure.
TEST_F(RateBasedReport, BubbleAndDewPointsAreRaoults) {
  const RbRepRecord* bp = record("BPDP", 0);
  const RbRepRecord* dp = record("BPDP", 1);
  ASSERT_TRUE(bp && dp);
  ASSERT_EQ(bp->values.size(), 15u);
  ASSERT_EQ(dp->values.size(), 15u);
  const auto& m = kdx::props::current();
  for (Int j = 1; j <= 15; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    const Real tb = kdx::test::bubble_temperature(m, {p_.x[j][1], p_.x[j][2]}, p_.P[j]);
    EXPECT_NEAR(bp->values[size_t(j - 1)], tb, 1e-3);
    // The dew point: the vapour's mole fractions over their K-values sum to 1.
    Real lo = 250, hi = 600;
    for (int it = 0; it < 200; ++it) {
      const Real mid = 0.5 * (lo + hi);
      Real sum = 0;
      for (Int i = 1; i <= 2; ++i) sum += p_.y[j][i] / kdx::test::raoult_k(m, i - 1, mid, p_.P[j]);
      (sum > 1 ? lo : hi) = mid;
    }
    EXPECT_NEAR(dp->values[size_t(j - 1)], 0.5 * (lo + hi), 1e-3);
  }
}

// Mellapak 250Y's HETP for aromatics at atmospheric pressure and moderate load is 0.3 to 0.5 m;
// the report gives every packed stage's and no other, and leaves them for the rating pages.
TEST_F(RateBasedReport, PackingHetpIsThatOfTheStructuredPacking) {
  const RbRepRecord* h = record("PAC_HETP");
  ASSERT_TRUE(h);
  ASSERT_EQ(h->values.size(), 15u);
  EXPECT_GE(h->values[0], 1e30);
  EXPECT_GE(h->values[14], 1e30);
  for (Int j = 2; j <= 14; ++j) {
    EXPECT_GT(h->values[size_t(j - 1)], 0.25) << j;
    EXPECT_LT(h->values[size_t(j - 1)], 0.55) << j;
  }
  const auto rows = table("PACKING HETP");
  EXPECT_EQ(rows.size(), 13u);
  // The array the packing rating pages read after the report keeps every stage's value.
  const kdx::Word* w = DMS_PLEX + (DMS_WORK.i(kdx::dmsw::RAREA) - 1) + (VT_VTIDXR.i(kdx::vtidxr::HETP) - 1);
  for (Int j = 1; j <= 15; ++j) EXPECT_EQ(w[j - 1].r, h->values[size_t(j - 1)]) << j;
}

// A packed segment's HETP is its height over its overall vapour transfer units, times
// ln(lambda)/(lambda - 1) for the stripping factor lambda = mV/L of the equilibrium line's slope
// between neighbouring interfaces (the light component's; the heavy one takes its K-value).
TEST_F(RateBasedReport, PackingHetpIsTheHeightOfATransferUnitOverTheStrippingFactor) {
  const RbRepRecord* h = record("PAC_HETP");
  const RbRepRecord* k = record("TR_I_B_K");
  const RbRepRecord* xi = record("VNTL_PR2", 0);
  const RbRepRecord* yi = record("VNTL_PR2", 1);
  ASSERT_TRUE(h && k && xi && yi);
  const Real height = 6.5 / 13.0;
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    const Int lo = j == 14 ? 13 : j, hi = j == 14 ? 14 : j + 1;
    const Real m = (yi->values[size_t(2 * (hi - 1))] - yi->values[size_t(2 * (lo - 1))]) /
                   (xi->values[size_t(2 * (hi - 1))] - xi->values[size_t(2 * (lo - 1))]);
    ASSERT_GT(m, 0.0);
    const Real lambda = p_.V[j] * m / p_.L[j];
    const auto ntu = [&](Real slope) { return 1.0 / (p_.V[j] * (1.0 / p_.kv[j] + slope / p_.kl[j])); };
    const Real mean = 0.5 * (ntu(m) + ntu(k->values[size_t(2 * (j - 2) + 1)]));
    EXPECT_NEAR(h->values[size_t(j - 1)], height / mean * std::log(lambda) / (lambda - 1.0), 1e-9);
  }
}

// The report's own tables print their column headings right under the title, at the columns
// their values take; a stage's block of dimensionless numbers starts where a page still has room
// for forty of its lines, so the definitions are not split from their stage's title by a page
// break within its first forty lines.
TEST_F(RateBasedReport, OwnTablesHeadingsAndDimensionlessBlocksKeepTheirPlace) {
  const auto after = [&](const std::string& title, size_t n) {
    for (size_t k = 0; k + n < lines_.size(); ++k)
      if (lines_[k].find(title) != std::string::npos) return lines_[k + n];
    return std::string("(no " + title + ")");
  };
  EXPECT_EQ(after("INTERFACE TEMPERATURE, AREA, DENSITIES", 1),
            "   STAGE  TEMPERATURE    AREA         LIQUID DENSITY   VAPOR DENSITY");
  EXPECT_EQ(after("INTERFACE TEMPERATURE, AREA, DENSITIES", 2).substr(0, 54),
            "          K              SQM          KMOL/CUM        ");
  EXPECT_EQ(after("HEAT TRANSFER RATES, WATT", 1),
            "   STAGE    TOTAL            CONDUCTION                CONVECTION");
  EXPECT_EQ(after("HEAT TRANSFER RATES, WATT", 2), "                         LIQUID       VAPOR        LIQUID       VAPOR");
  EXPECT_EQ(after("HEAT TRANSFER COEFFICIENTS,", 1), "   STAGE    LIQUID        VAPOR");
  // The rows stand under their headings: a stage label in columns 5-7, then G12.5 fields.
  const std::string row = after("HEAT TRANSFER COEFFICIENTS,", 2);
  ASSERT_GE(row.size(), 33u);
  EXPECT_EQ(row.substr(0, 7), "      2");
  // The same report on pages of other lengths, so that blocks fall at many places of a page.
  const Int kept = ZREP_RPT.i(kdx::report::RPT_PAGE_LENGTH);
  for (Int page : {kept, Int(56), Int(63), Int(71)}) {
    SCOPED_TRACE(testing::Message() << page << " lines a page");
    kdx::report::set_page_length(page);
    kdx::report::clear_summaries();
    const std::vector<std::string> lines = page == kept ? lines_ : kdx::test::report_lines(*run_);
    ASSERT_GT(page, 40);
    int blocks = 0;
    size_t header = 0;  // the first line of the current page
    for (size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].find("COLUMN MODEL REPORT") != std::string::npos && lines[k].find("PAGE ") != std::string::npos)
        header = k;
      if (lines[k].find("DIMENSIONLESS NUMBERS IN CORRELATIONS") == std::string::npos) continue;
      ++blocks;
      // Its blank opening line is the first of the forty.
      EXPECT_LE(Int(k - 1 - header) + 40, page) << lines[k];
    }
    EXPECT_EQ(blocks, 13);
  }
  kdx::report::set_page_length(kept);
  kdx::report::clear_summaries();
}

// The report options of the rate-based items each leave out their own tables and no other: two
// passes, each with half the items off, show every table in exactly one of them.
TEST_F(RateBasedReport, ReportOptionsLeaveOutTheirOwnItems) {
  const struct {
    int word;
    const char* title;
  } items[] = {{17, "INTERFACE MOLE X-PROFILE"},        {17, "INTERFACE MASS Y-PROFILE"},
               {18, "INTERFACE TEMPERATURE, AREA, DENSITIES"},
               {20, "LIQUID BINARY DIFFUSIVITIES"},     {21, "LIQUID MASS TRANSFER RATES"},
               {21, "INTERFACE MASS TRANSFER RATES"},   {22, "VAPOR BINARY MASS TRANSFER COEFFICIENTS"},
               {23, "HEAT TRANSFER RATES, WATT"},       {24, "HEAT TRANSFER COEFFICIENTS"},
               {26, "DIMENSIONLESS NUMBERS IN CORRELATIONS"}, {27, "LIQUID SCHMIDT NUMBER :"}};
  const auto has = [](const std::vector<std::string>& lines, const char* title) {
    for (const std::string& l : lines)
      if (l.find(title) != std::string::npos) return true;
    return false;
  };
  for (const auto& i : items) EXPECT_TRUE(has(lines_, i.title)) << i.title;
  for (const std::vector<int>& off : {std::vector<int>{17, 21, 23, 27}, std::vector<int>{18, 20, 22, 24, 26}}) {
    run_->b.report_options.clear();
    for (int w : off) run_->b.report_options.emplace_back(w, 1);
    const std::vector<std::string> lines = kdx::test::report_lines(*run_);
    for (const auto& i : items) {
      const bool left_out = std::find(off.begin(), off.end(), i.word) != off.end();
      EXPECT_EQ(has(lines, i.title), !left_out) << i.title << " (word " << i.word << ")";
    }
    // The equilibrium-stage tables and the packing's HETP stay.
    EXPECT_TRUE(has(lines, "MURPHREE VAPOR EFFICIENCY"));
    EXPECT_TRUE(has(lines, "PACKING HETP, METER"));
    EXPECT_TRUE(has(lines, "MOLE-X-PROFILE"));
  }
  run_->b.report_options.clear();
}

// The splitter on rate-based sieve trays: each tray's stage efficiency is the point efficiency
// 1 - exp(-NTU) of its transfer units, and the Murphree efficiency of the tray (liquid and vapour
// well mixed, as the stage model holds them) is NTU/(1 + NTU) of the same NTU.
TEST(RateBasedTrayReport, StageAndMurphreeEfficienciesShareTheTraysTransferUnits) {
  toml::table t =
      toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples/benzene-toluene-rate-based.toml").string());
  auto* col = t["COLUMN"].as_table();
  col->insert_or_assign("RB-JACOBIAN", "NUMERIC");
  col->insert_or_assign("RB-TOL", 1e-10);
  toml::table tray{{"STAGE1", 2},          {"STAGE2", 14},      {"KIND", "TRAYS"},     {"MODE", "RATING"},
                   {"TRAYTYPE", "SIEVE"},  {"DIAM", 1.4},       {"TRAY-SPACE", 0.6},   {"WEIR-HT", 0.05},
                   {"DC-CLEAR", 0.038},    {"HOLE-DIAM", 0.0127}, {"HOLE-AREA", 0.1},  {"RATE-BASED", "YES"}};
  col->insert_or_assign("INTERNALS", toml::array{tray});
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::report::clear_summaries();
  const Int mode = DMS_RPTGLB.i(12);
  DMS_RPTGLB.i(12) = 2;
  kdx::test::report_lines(r);
  DMS_RPTGLB.i(12) = mode;
  std::vector<Real> eff, murphree;
  const auto& items = kdx::dms::summary_items();
  for (const auto& rec : kdx::report::summary_records()) {
    std::vector<Real>* into = rec.key == "STAGE_EF" ? &eff : rec.key == "COMP_EFF" ? &murphree : nullptr;
    for (size_t k = rec.first; into && k < items.size() && !(items[k].item == 2 && items[k].text == " "); ++k)
      if (items[k].length == -1) into->push_back(items[k].real);
  }
  ASSERT_EQ(eff.size(), 15u);
  ASSERT_EQ(murphree.size(), 30u);
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(testing::Message() << "tray " << j);
    const Real e = eff[size_t(j - 1)];
    ASSERT_GT(e, 0.0);
    ASSERT_LT(e, 1.0);
    const Real ntu = -std::log(1.0 - e);
    const Real em = 0.5 * (murphree[size_t(2 * (j - 1))] + murphree[size_t(2 * (j - 1) + 1)]);
    EXPECT_NEAR(em, ntu / (1.0 + ntu), 0.04);
  }
}

}  // namespace
