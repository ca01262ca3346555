// The equipment tables of the results summary, read back from the benzene-toluene splitter with a
// pumparound: the pumparound's return, the flashed feed, the top stage's liquid and every stage's
// densities and molecular weights, against the column's own balances and the ideal-gas law.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/ppmon.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "tests/support/host_run.h"

namespace {

namespace eqt_fs = std::filesystem;
using kdx::Int;
using kdx::Real;

constexpr int kEqtT = 107, kEqtP = 108, kEqtX = 123, kEqtY = 126;
constexpr Real kEqtMwBenzene = 78.114, kEqtMwToluene = 92.141, kEqtGas = 8314.46;

struct EqtRun {
  kdx::test::HostRun r;
  std::vector<const kdx::report::SummaryRecord*> recs;
  const kdx::report::SummaryRecord* find(const std::string& key, bool last = false) const {
    const kdx::report::SummaryRecord* hit = nullptr;
    for (const auto* rec : recs)
      if (rec->key == key) {
        hit = rec;
        if (!last) break;
      }
    return hit;
  }
};

// The splitter solved, then its report written in the summary mode with the dynamic-data request
// that asks for the equipment tables.
void eqt_run(EqtRun& s) {
  toml::table t =
      toml::parse_file((eqt_fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene-pumparound.toml").string());
  // A feed that enters partly vapour, so that the report flashes it.
  t["STREAMS"]["FEED"].as_table()->insert_or_assign("VFRAC", 0.3);
  kdx::test::run_column(t, s.r, 1e-9);
  kdx::report::clear_summaries();
  kdx::rt::open_buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT));
  const Int mode = DMS_RPTGLB.i(12), dyn = DMS_JQDYN.i(1);
  DMS_RPTGLB.i(12) = 2;
  DMS_JQDYN.i(1) = 1;
  kdx::host::report(s.r.b);
  DMS_RPTGLB.i(12) = mode;
  DMS_JQDYN.i(1) = dyn;
  for (const auto& rec : kdx::report::summary_records()) s.recs.push_back(&rec);
}

// The values of a record in order (reals, and integers that are not unit indices).
std::vector<Real> eqt_values(const kdx::report::SummaryRecord& rec) {
  std::vector<Real> v;
  const auto& items = kdx::dms::summary_items();
  for (size_t k = rec.first + 1; k < items.size() && !(items[k].item == 2 && items[k].text == " "); ++k)
    if (items[k].length == -1) v.push_back(items[k].real);
  return v;
}

Real eqt_mw(Real xb) { return xb * kEqtMwBenzene + (1.0 - xb) * kEqtMwToluene; }

TEST(EquipmentSummaryTables, ReturnFeedAndStageDensitiesFollowTheColumnsBalances) {
  EqtRun s;
  eqt_run(s);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  const Int n = s.r.nstg();
  // No decanter, no bottom circulation, no free water.
  EXPECT_EQ(s.find("R1_DPLS"), nullptr);
  EXPECT_EQ(s.find("R3_DPLS"), nullptr);
  EXPECT_EQ(s.find("R5_DPLS"), nullptr);

  // The pumparound's return: all liquid, the drawn liquid's composition (stage 4), and its
  // enthalpy the draw's plus the duty per mole: F (h_return - h_draw) = Q.
  const auto* r2 = s.find("R2_DPLS");
  ASSERT_NE(r2, nullptr);
  const auto ret = eqt_values(*r2);
  ASSERT_EQ(ret.size(), 8u);  // hl, hv, density of liquid and vapour, then x and y of each component
  EXPECT_EQ(ret[1], 0.0);
  EXPECT_EQ(ret[3], 0.0);
  EXPECT_NEAR(ret[4], s.r.comp(kEqtX, 1, 4), 1e-9);
  EXPECT_NEAR(ret[6], s.r.comp(kEqtX, 2, 4), 1e-9);
  {
    Real x4[2] = {s.r.comp(kEqtX, 1, 4), s.r.comp(kEqtX, 2, 4)};
    Real t4 = s.r.stage(kEqtT, 4), p4 = s.r.stage(kEqtP, 4), h4 = 0.0, dh = 0.0;
    Int nc = 2, level = 0, ctrl = 0, code = 1, st = 0;
    const Int ids[2] = {1, 2};
    std::vector<Int> rec(6, 0);
    rec.assign(s.r.b.intv.begin() + (s.r.I(406) - 1), s.r.b.intv.begin() + (s.r.I(406) + 5));
    PPMON_ENTHL(&t4, &p4, x4, &nc, ids, rec.data(), &level, &ctrl, &code, &h4, &dh, &st);
    const Real f = 30.0 / 3600.0, q = -0.05e6;  // kmol/s, W
    EXPECT_NEAR(f * (ret[0] - h4), q, 1e-3 * std::abs(q));
  }
  // A cooled benzene-toluene liquid: near 10 kmol/m3 (benzene 11.0, toluene 9.2 at 45 C).
  EXPECT_GT(ret[2], 9.0);
  EXPECT_LT(ret[2], 11.5);

  // The pumparound's own records: its returned stream (liquid, 30 kmol/h, the cooler's duty) and
  // its stages.
  const auto* ics = s.find("ICSTRM");
  ASSERT_NE(ics, nullptr);
  const auto pa = eqt_values(*ics);
  ASSERT_EQ(pa.size(), 6u);  // T, P, vapour fraction, mole flow, mass flow, duty
  EXPECT_NEAR(pa[2], 0.0, 1e-12);
  EXPECT_NEAR(pa[3], 30.0 / 3600.0, 1e-9);
  EXPECT_NEAR(pa[4], pa[3] * eqt_mw(s.r.comp(kEqtX, 1, 4)), 1e-4 * pa[4]);
  EXPECT_NEAR(pa[5], -0.05e6, 1.0);
  EXPECT_LT(pa[0], s.r.stage(kEqtT, 4));  // cooled below its draw stage
  const auto* con = s.find("ICS-CON");
  ASSERT_NE(con, nullptr);
  std::vector<Int> stages;
  const auto& items = kdx::dms::summary_items();
  for (size_t k = con->first; k < items.size() && items[k].item != DMS_GLOBAL.i(kdx::dmsw::IMISS); ++k)
    if (items[k].length == 0) stages.push_back(items[k].value);
  EXPECT_EQ(stages, (std::vector<Int>{4, 2}));

  // The feed, flashed 30 % vapour: its parts add up to the given composition (lever rule), the
  // vapour richer in benzene, at a temperature between the pure components' boiling points at
  // 1.2 atm (benzene 361 K, toluene 392 K).
  const auto* r4 = s.find("R4_DPLS");
  ASSERT_NE(r4, nullptr);
  const auto feed = eqt_values(*r4);
  ASSERT_EQ(feed.size(), 8u);  // VF, T, hl, hv, then x and y of each component
  EXPECT_NEAR(feed[0], 0.3, 1e-6);
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(feed[0] * feed[5 + 2 * i] + (1.0 - feed[0]) * feed[4 + 2 * i], 0.5, 1e-6) << i;
  EXPECT_GT(feed[5], feed[4]);
  EXPECT_GT(feed[1], 361.0);
  EXPECT_LT(feed[1], 392.0);
  // At one temperature the vapour holds at least the latent heat more than the liquid (benzene
  // 30.7 MJ/kmol at its boiling point; the richer vapour adds its heat of formation besides).
  EXPECT_GT(feed[3] - feed[2], 28e6);

  // The top stage's liquid: its temperature, and mass over molar density its molecular weight.
  const auto* r8 = s.find("R8_DPLS");
  ASSERT_NE(r8, nullptr);
  const auto top = eqt_values(*r8);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_NEAR(top[0], s.r.stage(kEqtT, 1), 1e-9);
  EXPECT_NEAR(top[2] / top[1], eqt_mw(s.r.comp(kEqtX, 1, 1)), 1e-2);

  // Every stage: the liquid's molar density, the vapour's (an ideal gas at the stage: P / RT),
  // the molecular weights of the stage's liquid and of the vapour that rises to it.
  const auto* r6 = s.find("R6_DPLS", true);
  ASSERT_NE(r6, nullptr);
  const auto st = eqt_values(*r6);
  ASSERT_EQ(st.size(), size_t(4 * n));
  for (Int k = 1; k <= n; ++k) {
    SCOPED_TRACE(k);
    const Real* row = &st[size_t(4 * (k - 1))];
    EXPECT_GT(row[0], 8.0);
    EXPECT_LT(row[0], 11.5);
    EXPECT_NEAR(row[2], eqt_mw(s.r.comp(kEqtX, 1, k)), 1e-2);
    if (k > 1) {
      EXPECT_NEAR(row[1], s.r.stage(kEqtP, k) / (kEqtGas * s.r.stage(kEqtT, k)), 1e-3 * row[1]);
    }
    // The vapour to stage 7 also carries the vapour part of the feed above stage 8.
    if (k < n && k != 7) {
      EXPECT_NEAR(row[3], eqt_mw(s.r.comp(kEqtY, 1, k + 1)), 1e-2);
    }
  }
}

}  // namespace
