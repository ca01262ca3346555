// Summary results of a converged column: the summary vector names what the profiles and result
// words hold (flows and duties scaled, pressures and temperatures not), thirteen of them reach
// the block's hierarchy record, and the port records give every outlet its kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/hier/hier.h"
#include "engine/report/summary.h"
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
    UU_KDXRC1.i(7) = 0;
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
  EXPECT_EQ(item("DUTY"), DMS_RGLOB.r(1));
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

}  // namespace
}  // namespace kdx
