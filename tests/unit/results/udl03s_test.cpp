// Summary results of a converged column: the summary vector names what the profiles and result
// words hold (flows and duties scaled, pressures and temperatures not), thirteen of them reach
// the block's hierarchy record, and the port records give every outlet its kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/hier/hier.h"
#include "engine/report/summary.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "tests/unit/results/results_fixture.h"

namespace kdx {
namespace {

using restest::ResultsColumn;

class Summary : public ::testing::Test {
 protected:
  void SetUp() override {
    iotest::ColumnSpec s;
    s.comps = {"BENZENE", "TOLUENE"};
    s.z = {0.5, 0.5};
    std::string err;
    ASSERT_TRUE(r.build(s, err)) << err;
    ASSERT_EQ(r.col.solve(), 0) << r.col.transcript();
    r.outlets_at({{1, 0}, {r.n(), 0}}, {1, r.n()});
    r.publish();
    UU_KDXRC1.i(uurc1::STATUS) = 0;
    r.run();
    for (Int w : {107, 839, 840}) r.section(w, r.n());
    for (Int j = 1; j <= r.n(); ++j) {
      r.sec(107, j) = r.col.t[j - 1];
      r.sec(839, j) = r.col.l[j - 1];
      r.sec(840, j) = r.col.v[j - 1];
    }
    r.iv(277) = 4;
    // The block record the port counts come from.
    Int len = 200, off = 0;
    DMS_ALLOCI(&len, &blk, &off);
    dms::plex(off + 16).i = 1;
    dms::plex(off + 18).i = 4;
    dms::plex(off + 22).i = 2;
    const Int s42 = r.list(42, 1);
    r.iv(s42) = 5;
    hier::reset();
    report::clear_summaries();
    DMS_RPTGLB.r(13) = 2.0;
  }
  void summarise(Int flag = 0) {
    Int li = static_cast<Int>(r.intv.size()), lr = static_cast<Int>(r.realv.size()), nc = r.nc(), ialg = 1;
    UDL03S(&blk, li, r.intv.data(), lr, r.realv.data(), nc, r.idx.data(), nullptr, nullptr, nullptr, ialg, flag,
           flag);
  }
  Real item(const std::string& name) const {
    const auto& v = report::summary_vectors().back();
    for (size_t k = 0; k < v.names.size(); ++k)
      if (v.names[k] == name) return v.values[k];
    ADD_FAILURE() << name;
    return 0;
  }
  ResultsColumn r;
  Int blk = 0;
};

TEST_F(Summary, VectorScalesFlowsAndDutiesOnly) {
  summarise();
  ASSERT_EQ(report::summary_vectors().size(), 1u);
  const Int n = r.n();
  EXPECT_EQ(report::summary_vectors().back().names.size(), 47u);
  EXPECT_EQ(item("COND_DUTY"), 2.0 * r.rv(88));
  EXPECT_EQ(item("REB_DUTY"), 2.0 * r.rv(89));
  EXPECT_EQ(item("DUTY"), DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(item("TOP_TEMP"), r.col.t[0]);
  EXPECT_EQ(item("BOTTOM_TEMP"), r.col.t[n - 1]);
  EXPECT_EQ(item("TOP_LFLOW"), 2.0 * r.col.l[0]);
  EXPECT_EQ(item("TOP_VFLOW"), 2.0 * r.col.v[0]) << "vapour leaving the top";
  EXPECT_EQ(item("BOT_LFLOW"), 2.0 * r.col.l[n - 1]) << "liquid leaving the bottom";
  EXPECT_EQ(item("BOT_VFLOW"), 2.0 * r.col.v[n - 1]);
  EXPECT_EQ(item("MOLE_D"), 2.0 * r.rv(182));
  EXPECT_EQ(item("MOLE_RR"), r.rv(184));
  EXPECT_EQ(item("MASS_D"), 2.0 * r.rv(189));
  EXPECT_EQ(item("PRES-STAGE1"), r.rv(204)) << "pressures are not flows";
  EXPECT_EQ(item("MOLE_DFR"), r.rv(268));
  // The profiles with their draws when the report driver asks for them.
  summarise(1);
  EXPECT_EQ(item("TOP_LFLOW"), 2.0 * r.sec(109, 1));
}

TEST_F(Summary, ThirteenValuesReachTheHierarchy) {
  summarise();
  const hier::Record* b = hier::record(hier::block_record(blk));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::get<Real>(b->values.at("r*1ef4a839-7b5b-4f38-b654-3657cd39c78a")), 2.0 * r.rv(88));
  EXPECT_EQ(std::get<Real>(b->values.at("r*a9f02b0b-af69-4fe2-88c7-6179f125a7cb")), 2.0 * r.rv(182));
  EXPECT_EQ(b->values.count("r*449160e0-3c2c-48a2-b2ee-69a4c98b4df8"), 0u) << "no subcooling: absent";
  EXPECT_EQ(hier::releases(), 1);
}

TEST_F(Summary, PortsGetTheirKinds) {
  summarise();
  const auto& recs = report::summary_records();
  ASSERT_GE(recs.size(), 3u);
  EXPECT_EQ(recs[0].key, "IN_PORT");
  EXPECT_EQ(recs[1].key, "OUT_PORT");
  EXPECT_EQ(recs[2].key, "RESD");
  const auto& items = dms::summary_items();
  // Outlet ports: kind, stage, missing marker each.
  std::vector<Int> kinds;
  for (size_t k = recs[1].first; k + 2 < items.size() && kinds.size() < 4; k += 3) kinds.push_back(items[k].value);
  EXPECT_EQ(kinds, (std::vector<Int>{1, 2, 5, 6}));
  // The key duties in the record, scaled, in SI report units.
  std::vector<Real> reals;
  for (size_t k = recs[2].first; k < items.size(); ++k)
    if (items[k].length == -1) reals.push_back(items[k].real);
  ASSERT_EQ(reals.size(), 4u);
  EXPECT_EQ(reals[0], 2.0 * r.rv(88));
  EXPECT_EQ(reals[1], 2.0 * r.rv(89));
}

// The items of record k (up to the next record).
std::vector<dms::SummaryItem> record_items(size_t k) {
  const auto& recs = report::summary_records();
  const auto& items = dms::summary_items();
  const size_t to = k + 1 < recs.size() ? recs[k + 1].first : items.size();
  return std::vector<dms::SummaryItem>(items.begin() + static_cast<long>(recs[k].first), items.begin() + static_cast<long>(to));
}
size_t record(const std::string& key) {
  const auto& recs = report::summary_records();
  for (size_t k = 0; k < recs.size(); ++k)
    if (recs[k].key == key) return k;
  ADD_FAILURE() << "no record " << key;
  return 0;
}
std::vector<Real> reals(const std::vector<dms::SummaryItem>& items) {
  std::vector<Real> v;
  for (const auto& it : items)
    if (it.length == -1) v.push_back(it.real);
  return v;
}

// Rate-based mode with packed sections only, and neither the mass-transfer nor the interface
// area factor given: the parameters record declares and holds only what is given, a line end
// after the first value; no tray or correlation records.
TEST_F(Summary, RateBasedTablesWriteWhatIsGiven) {
  VT_VTMODE.i(words::VTCALC) = 2;
  for (Int w : {253, 249, 250, 251}) r.rv(w) = 0.1 * static_cast<Real>(w);
  r.rv(237) = 1500.0, r.rv(238) = 300.0;
  r.iv(1745) = 2;
  r.list(1684, 2);
  r.iv(r.iv(1684)) = 11, r.iv(r.iv(1684) + 1) = 12;
  for (Int w = 1694; w <= 1733; ++w)
    if ((w <= 1704 || (w >= 1710 && w <= 1719) || w == 1733)) r.section(w, 2);
  r.list(1709, 2);
  r.sec(1694, 1) = 0.25;
  r.iv(1800) = 0, r.iv(2028) = 0, r.iv(2079) = 0;
  summarise();
  VT_VTMODE.i(words::VTCALC) = 0;
  std::vector<std::string> keys;
  for (const auto& rec : report::summary_records()) keys.push_back(rec.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"PRM2_INP", "HTLS_INP", "VTPR_INP", "IN_PORT", "OUT_PORT", "RESD"}));
  // Declared properties of the parameters: the four given, in order.
  const auto& items = dms::summary_items();
  const auto& recs = report::summary_records();
  std::vector<Int> declared;
  for (size_t k = 0; k < recs[0].first; ++k)
    if (items[k].length == 0 && items[k].value >= 41030 && items[k].value <= 41035) declared.push_back(items[k].value);
  EXPECT_EQ(declared, (std::vector<Int>{41030, 41031, 41032, 41033}));
  const auto prm = record_items(record("PRM2_INP"));
  ASSERT_GE(prm.size(), 6u);
  EXPECT_EQ(prm[0].item, 1);
  EXPECT_DOUBLE_EQ(prm[0].real, r.rv(253));
  EXPECT_EQ(prm[1].item, DMS_GLOBAL.i(dmsw::IMISS)) << "a line end after the first value";
  EXPECT_EQ(reals(prm), (std::vector<Real>{r.rv(253), r.rv(249), r.rv(250), r.rv(251)}));
  EXPECT_EQ(prm[4].item, 2);
  // Heat loss: both duties with their unit items; the section table: 2 rows of 22 reals.
  EXPECT_EQ(reals(record_items(record("HTLS_INP"))), (std::vector<Real>{1500.0, 300.0}));
  const auto pr = reals(record_items(record("VTPR_INP")));
  ASSERT_EQ(pr.size(), 44u);
  EXPECT_EQ(pr[0], 0.25);
}

// A thermosyphon reboiler of a three-phase column whose bottom has no sump circulation: the
// first-liquid fraction is written, the sump flows become missing in the block's vector and
// their direction code is 0; the circulation's mass flow is its mole flow times the mean
// molecular weight of its liquid and vapour; three composition vectors follow.
TEST_F(Summary, ThermosyphonRecordsOfAThreePhaseColumn) {
  const Real m = DMS_RGLOB.r(dmsw::RMISS);
  r.rv(96) = 380.0;
  r.rv(106) = 1.2e5, r.rv(107) = 383.0, r.rv(108) = 0.25, r.rv(109) = 0.01, r.rv(110) = 2e5, r.rv(111) = 0.4;
  r.rv(213) = 0.002, r.rv(214) = 0.2;
  UU_KDXC17.i(kdxc17::BOTTOM) = 0;
  r.iv(4) = 3;  // the three-phase algorithm
  Int nc = r.nc();
  for (Int w : {391, 392, 393, 394}) r.section(w, nc);
  for (Int k = 1; k <= nc; ++k) {
    r.sec(391, k) = k == 1 ? 0.3 : 0.7;
    r.sec(392, k) = k == 1 ? 0.2 : 0.8;
    r.sec(393, k) = k == 1 ? 0.6 : 0.4;
    r.sec(394, k) = k == 1 ? 0.5 : 0.5;
  }
  Int li = static_cast<Int>(r.intv.size()), lr = static_cast<Int>(r.realv.size()), ialg = 3, flag = 0;
  Word work[8]{};
  UDL03S(&blk, li, r.intv.data(), lr, r.realv.data(), nc, r.idx.data(), nullptr, nullptr, work, ialg,
         flag, flag);
  EXPECT_EQ(r.rv(213), m);
  EXPECT_EQ(r.rv(214), m);
  const auto res = record_items(record("TREB_RES"));
  const auto v = reals(res);
  ASSERT_EQ(v.size(), 10u);  // value 9 is an integer
  EXPECT_EQ(v[2], 0.25);
  EXPECT_DOUBLE_EQ(v[3], 2.0 * 0.01);
  EXPECT_EQ(v[5], 0.4);
  const Real mx = 0.3 * 78.11 + 0.7 * 92.14, my = 0.5 * 78.11 + 0.5 * 92.14;
  EXPECT_NEAR(v[6], (0.75 * mx + 0.25 * my) * 0.02, 1e-3 * v[6]);
  bool direction = false;
  for (const auto& it : res)
    if (it.length == 0 && it.item == 0 && it.value == 0) direction = true;
  EXPECT_TRUE(direction) << "no sump circulation: direction code 0";
  const auto xxy = reals(record_items(record("TREB_XXY")));
  EXPECT_EQ(xxy, (std::vector<Real>{0.2, 0.8, 0.6, 0.4, 0.5, 0.5}));
  UU_KDXC17.i(kdxc17::BOTTOM) = 0;
}

}  // namespace
}  // namespace kdx
