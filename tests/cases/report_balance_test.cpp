// The first part of a converged column's report: the property options, the block status, and
// the mass and energy balance over the block's streams and duties, whose numbers are the feed
// and product streams' own; and the summary records that tie the block's streams to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kReportBalanceSource = KDX_SOURCE_DIR;

class ReportBalance : public ::testing::Test {
 protected:
  kdx::host::Block b;
  kdx::host::Translation t;
  std::vector<std::string> lines;

  void load(const std::string& file, Real tolerance = 0) {
    auto table = toml::parse_file((kReportBalanceSource / "examples" / file).string());
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err))
        << err.key << ": " << err.problem;
    ASSERT_EQ(kdx::host::check(b), 0);
    if (tolerance > 0) b.realv[0] = tolerance;
    kdx::host::calculate(b);
  }
  void report() {
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    lines.assign(all.begin() + static_cast<long>(from), all.end());
  }
  size_t find(const std::string& start) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) return i;
    return lines.size();
  }
  // The four numbers of a balance row: in, out, generation, relative difference.
  std::vector<Real> row(const std::string& label) const {
    const size_t i = find("      " + label);
    if (i == lines.size()) {
      ADD_FAILURE() << "no row " << label;
      return {0, 0, 0, 0};
    }
    std::vector<Real> v;
    for (size_t c = 27; c + 15 <= lines[i].size(); c += 15) v.push_back(std::stod(lines[i].substr(c, 15)));
    return v;
  }
  Real stream(Int handle, int k) const { return kdx::dms::plex(SHS_LOCATS(&handle) + k - 1).r; }
  size_t nfeed() const { return b.inlets.size() - size_t(b.nqin); }
  size_t nprod() const { return b.outlets.size() - size_t(b.nqout); }
};

constexpr Real kPerHour = 3600.0;  // METRIC flows are per hour

TEST_F(ReportBalance, BalanceRowsAreTheFeedAndProductStreams) {
  load("light-hydrocarbons.toml", 1e-8);
  ASSERT_EQ(b.blkctl[4], 0);
  kdx::report::set_units("METRIC");
  report();
  kdx::report::set_units("SI");
  ASSERT_LT(find("   ***  MASS AND ENERGY BALANCE  ***"), lines.size());
  const Int nc = b.ncomp;
  Real fin = 0, pout = 0, min = 0, mout = 0;
  std::vector<Real> cin(size_t(nc), 0.0), cout(size_t(nc), 0.0);
  for (size_t k = 0; k < nfeed(); ++k) {
    fin += stream(b.inlets[k], nc + 1), min += stream(b.inlets[k], nc + 1) * stream(b.inlets[k], nc + 9);
    for (Int i = 1; i <= nc; ++i) cin[size_t(i - 1)] += stream(b.inlets[k], i);
  }
  for (size_t k = 0; k < nprod(); ++k) {
    pout += stream(b.outlets[k], nc + 1), mout += stream(b.outlets[k], nc + 1) * stream(b.outlets[k], nc + 9);
    for (Int i = 1; i <= nc; ++i) cout[size_t(i - 1)] += stream(b.outlets[k], i);
  }
  const auto mole = row("MOLE(KMOL/HR)"), mass = row("MASS(KG/HR)");
  EXPECT_NEAR(mole[0], fin * kPerHour, 1e-5 * fin * kPerHour);
  EXPECT_NEAR(mole[1], pout * kPerHour, 1e-5 * fin * kPerHour);
  EXPECT_EQ(mole[2], 0.0);
  EXPECT_LT(std::fabs(mole[3]), 1e-8);
  EXPECT_NEAR(mass[0], min * kPerHour, 1e-5 * min * kPerHour);
  EXPECT_LT(std::fabs(mass[3]), 1e-8);
  // Energy: feeds and the reboiler's heat in, products and the condenser's heat out, closing to
  // the tolerance the column was converged to.
  const auto h = row("ENTHALPY(CAL/SEC)");
  EXPECT_LT(std::fabs(h[3]), 1e-7);
  const Int n = b.intv[0];
  const Real qr = b.realv[size_t(b.intv[112] + n - 2)], qc = b.realv[size_t(b.intv[112] - 1)];
  ASSERT_GT(qr, 0.0);
  ASSERT_LT(qc, 0.0);
  Real hf = 0;
  for (size_t k = 0; k < nfeed(); ++k)
    hf += stream(b.inlets[k], nc + 1) * stream(b.inlets[k], nc + 4) * stream(b.inlets[k], nc + 9);
  EXPECT_NEAR(h[0], (hf + qr) / 4.1868, 1e-5 * std::fabs(qr / 4.1868));
  // Every component: the feeds in, the products out.
  const size_t first = find("   COMPONENT BALANCE (KMOL/HR)");
  ASSERT_LT(first + size_t(nc), lines.size());
  for (Int i = 1; i <= nc; ++i) {
    const std::string& l = lines[first + size_t(i)];
    const Real in = std::stod(l.substr(27, 15)), out = std::stod(l.substr(42, 15)), rel = std::stod(l.substr(72, 15));
    EXPECT_NEAR(in, cin[size_t(i - 1)] * kPerHour, 1e-5 * fin * kPerHour) << l;
    EXPECT_NEAR(out, cout[size_t(i - 1)] * kPerHour, 1e-5 * fin * kPerHour) << l;
    EXPECT_LT(std::fabs(rel), 1e-6) << l;
  }
}

TEST_F(ReportBalance, OptionsAndStatusLeadTheReport) {
  load("benzene-toluene.toml");
  ASSERT_EQ(b.blkctl[4], 0);
  report();
  const size_t opt = find("   PROPERTY OPTION SET:    IDEAL");
  ASSERT_LT(opt + 1, lines.size());
  EXPECT_EQ(lines[opt + 1], "      IDEAL LIQUID (RAOULT'S LAW), IDEAL GAS");
  const size_t st = find("   BLOCK STATUS");
  ASSERT_LT(st + 2, lines.size());
  EXPECT_GT(st, opt);
  EXPECT_EQ(lines[st + 2], "   * CALCULATIONS WERE COMPLETED NORMALLY *");
  EXPECT_LT(st, find("   ***  MASS AND ENERGY BALANCE  ***"));
  EXPECT_LT(find("   ***  MASS AND ENERGY BALANCE  ***"), find("                       ****  INPUT DATA  ****"));
}

// A product the run left unfilled holds the missing marker: the balance says which quantities are
// missing instead of printing the marker as a flow of 1e35.
TEST_F(ReportBalance, AQuantityTheRunLeftMissingIsSaidToBe) {
  load("light-hydrocarbons.toml");
  ASSERT_EQ(b.blkctl[4], 0);
  const Int nc = b.ncomp, h = b.outlets[0];
  kdx::dms::plex(SHS_LOCATS(&h) + nc).r = kdx::dms::kRealMissing;  // its total flow
  kdx::dms::plex(SHS_LOCATS(&h)).r = kdx::dms::kRealMissing;       // and its first component's
  report();
  const size_t top = find("   ***  MASS AND ENERGY BALANCE  ***");
  ASSERT_LT(top + 10, lines.size());
  for (size_t i = top; i < top + 10; ++i) EXPECT_EQ(lines[i].find("E+3"), std::string::npos) << lines[i];
  const size_t mole = find("      MOLE("), first = find("   COMPONENT BALANCE (");
  ASSERT_LT(mole, lines.size());
  ASSERT_LT(first + 2, lines.size());
  for (size_t i : {mole, mole + 1, mole + 2, first + 1}) {
    EXPECT_NE(lines[i].substr(42, 15).find("MISSING"), std::string::npos) << lines[i];  // out
    EXPECT_NE(lines[i].substr(72).find("MISSING"), std::string::npos) << lines[i];      // relative difference
    EXPECT_EQ(lines[i].substr(27, 15).find("MISSING"), std::string::npos) << lines[i];  // in
  }
  // The second component's flows are known: its row is a number.
  EXPECT_LT(std::fabs(std::stod(lines[first + 2].substr(72, 15))), 1e-4) << lines[first + 2];
}

// A run that ends before its middle loop (beside a thermosyphon reboiler's vapour fraction, a first
// liquid's efficiency varied on a column of one liquid and no efficiencies: the input check refuses
// it, and a run made anyway stops at its set-up) has no final variable value and no calculated
// target: the report says they are missing instead of printing the marker as 0.1E+36.
TEST_F(ReportBalance, AVariableAndTargetTheRunNeverReachedAreSaidToBeMissing) {
  auto table = toml::parse_file((kReportBalanceSource / "examples/benzene-toluene-thermosyphon.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "NEWTON");
  const toml::table extra = toml::parse(R"(
    SPEC = [{ TYPE = "MOLE-FRAC", VALUE = 0.95, COMPS = ["BENZENE"], STREAMS = ["DIST"] },
            { TYPE = "MOLE-FRAC", VALUE = 0.95, COMPS = ["TOLUENE"], STREAMS = ["BTMS"] }]
    VARY = [{ TYPE = "TS-VFRAC", LB = 0.05, UB = 0.9 }, { TYPE = "MURPHREE-LIQ1", STAGE1 = 2, STAGE2 = 14, LB = 0.2, UB = 1.0 }]
  )");
  for (auto&& [key, v] : extra) col.insert_or_assign(key, v);
  kdx::host::start_engine("", "", false);
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err));
  ASSERT_NE(kdx::host::check(b), 0);
  kdx::host::calculate(b);
  ASSERT_EQ(b.blkctl[4], kdx::kNotBuilt);
  report();
  // The first line after the heading that holds what (a page break may come between).
  auto after = [&](const std::string& heading, const std::string& what) {
    for (size_t i = find(heading); i < lines.size(); ++i)
      if (lines[i].find(what) != std::string::npos) return lines[i];
    return std::string();
  };
  const std::string row = after("   ****   MANIPULATED VARIABLES   ****", "REB. VFRAC");
  EXPECT_NE(row.find("MISSING"), std::string::npos) << row;
  EXPECT_NE(row.find("0.50000E-01"), std::string::npos) << row;  // the bounds stay numbers
  const std::string target = after("   ****    DESIGN SPECIFICATIONS   ****", "MOLE-FRAC");
  EXPECT_NE(target.find("0.95000"), std::string::npos) << target;
  EXPECT_NE(target.find("MISSING"), std::string::npos) << target;
  for (const std::string& l : lines) EXPECT_EQ(l.find("E+36"), std::string::npos) << l;
}

// A column stopped by its outside-loop limit says so in its status lines, with its status.
TEST_F(ReportBalance, AnUnconvergedColumnShowsItsStatus) {
  auto table = toml::parse_file((kReportBalanceSource / "examples/benzene-toluene.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("MAXOL", 1);
  kdx::host::start_engine("", "", false);
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err));
  ASSERT_EQ(kdx::host::check(b), 0);
  kdx::host::calculate(b);
  const Int status = b.blkctl[4];
  ASSERT_LT(status, 0);
  report();
  const size_t st = find("   BLOCK STATUS");
  ASSERT_LT(st + 2, lines.size());
  EXPECT_EQ(lines[st + 2].rfind("   * CALCULATIONS COMPLETED WITH ", 0), 0u) << lines[st + 2];
  EXPECT_NE(lines[st + 2].find("(STATUS " + std::to_string(status) + ")"), std::string::npos) << lines[st + 2];
}

// With the summary records asked for, the block's property set, each stream's identifier set and
// its row (ID and stage) are filed; the report lines are the same either way, and the balance's
// summary record is written in both cases.
TEST_F(ReportBalance, StreamRecordsNameTheStreamsAndStages) {
  load("benzene-toluene.toml");
  ASSERT_EQ(b.blkctl[4], 0);
  kdx::report::clear_summaries();
  report();
  const std::vector<std::string> plain = lines;
  auto keys = [] {
    std::vector<std::string> k;
    for (const auto& r : kdx::report::summary_records()) k.push_back(r.key);
    return k;
  };
  EXPECT_EQ(keys(), std::vector<std::string>{"RES_D"});
  const Int sets = DMS_SUMGLB.i(3);
  kdx::report::clear_summaries();
  DMS_RPTGLB.i(12) = 3;  // records, without the summary tables
  report();
  DMS_RPTGLB.i(12) = 0;
  const auto k = keys();
  ASSERT_EQ(k.size(), 4u);
  EXPECT_EQ(k[0], "INLETS");
  EXPECT_EQ(k[1], "OUTLETS");
  EXPECT_EQ(k[2], "OUTLETS");
  EXPECT_EQ(k[3], "RES_D");
  EXPECT_EQ(DMS_SUMGLB.i(3), sets + 4);  // the property set and three streams
  // Each stream's row: a blank, its ID, its stage, a blank, the end item.
  const auto& items = kdx::dms::summary_items();
  const auto& recs = kdx::report::summary_records();
  const char* ids[] = {"FEED    ", "DIST    ", "BTMS    "};
  const Int stages[] = {8, 1, 15};
  for (size_t r = 0; r < 3; ++r) {
    const size_t f = recs[r].first;
    ASSERT_LT(f + 2, items.size());
    EXPECT_EQ(items[f + 1].item, 5);
    EXPECT_EQ(items[f + 1].text, ids[r]);
    EXPECT_EQ(items[f + 2].value, stages[r]);
  }
  // The balance record: nine totals, the moles in and out equal.
  std::vector<Real> totals;
  for (size_t i = recs[3].first; i < items.size(); ++i)
    if (items[i].length == -1) totals.push_back(items[i].real);
  ASSERT_EQ(totals.size(), 9u);
  EXPECT_NEAR(totals[1], totals[0], 1e-9 * totals[0]);
  // The report itself is unchanged.
  // Without the page headers (three lines) and blank lines, which depend on where a page stands.
  auto body = [](const std::vector<std::string>& ls) {
    std::vector<std::string> out;
    for (size_t i = 0; i < ls.size(); ++i) {
      if (ls[i].find("PAGE ") != std::string::npos) {
        i += 2;
        continue;
      }
      if (ls[i].find_first_not_of(' ') != std::string::npos) out.push_back(ls[i]);
    }
    return out;
  };
  EXPECT_EQ(body(lines), body(plain));
}

}  // namespace

// The reaction-stage echo of a reactive column names the REACTIONS paragraph its stages take, by
// the paragraph's own ID (not its model, nor the block's ID).
TEST_F(ReportBalance, ReactionStageEchoNamesTheParagraph) {
  auto table = toml::parse_file((kReportBalanceSource / "examples/butane-isomerisation.toml").string());
  auto* reactions = table["REACTIONS"].as_table();
  ASSERT_NE(reactions, nullptr);
  toml::table paragraph = *(*reactions)["ISOM"].as_table();
  reactions->erase("ISOM");
  reactions->insert_or_assign("C4ISOM", paragraph);
  auto* range = table["COLUMN"]["REAC-STAGES"].as_array()->get(0)->as_table();
  range->insert_or_assign("REACTIONS", "C4ISOM");
  kdx::host::start_engine("", "", false);
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err))
      << err.key << ": " << err.problem;
  ASSERT_EQ(kdx::host::check(b), 0);
  kdx::host::calculate(b);
  ASSERT_EQ(b.blkctl[4], 0);
  report();
  const size_t at = find("   **** REAC-STAGES SPECIFICATIONS ****");
  ASSERT_LT(at + 3, lines.size());
  std::string row = lines[at + 3];
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(row, "      4          8" + std::string(21, ' ') + "C4ISOM");
}
