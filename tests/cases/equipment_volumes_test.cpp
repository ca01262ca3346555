// The equipment volumetric records a column appends to the engine's equipment data when the
// engine asks for sizing data: the benzene-toluene splitter (examples/benzene-toluene.toml, ideal
// liquid, ideal-gas vapour) checked against its own profiles and against physics: each volume
// flow times its density is the mass flow of the stream it belongs to, the vapour density is the
// ideal gas's, and the temperatures, pressures and duties are the stages' own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/records.h"
#include "engine/host/user_routines.h"
#include "engine/host/results_json.h"
#include "engine/rt/rt.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/user_library.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

constexpr Real kEqvR = 8314.462618;           // J/(kmol K)
constexpr Real kEqvMW[2] = {78.114, 92.141};  // benzene, toluene
constexpr int kEqvT = 107, kEqvP = 108, kEqvL = 109, kEqvV = 112, kEqvQ = 113, kEqvX = 123, kEqvY = 126;

// The run of `t` with the engine asking for sizing data, the condenser and the reboiler stage
// outside the one sizing segment.
void eqv_run(const toml::table& t, kdx::test::HostRun& r) {
  kdx::host::start_engine("", "", false);
  kdx::host::Translation tr;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(t, r.b, tr, err) && kdx::host::prepare_feeds(r.b, tr, err)) << err.problem;
  ASSERT_EQ(kdx::host::check(r.b), 0) << kdx::test::message_text();
  r.b.intv[761 - 1] = 1;
  r.b.intv[762 - 1] = 1;
  r.b.realv[0] = 1e-8;
  const Int saved = DMS_GLOBAL.i(kdx::dmsw::SIZING);
  DMS_GLOBAL.i(kdx::dmsw::SIZING) = 1;
  kdx::host::calculate(r.b);
  DMS_GLOBAL.i(kdx::dmsw::SIZING) = saved;
  r.status = r.b.blkctl[4];
  r.messages = kdx::test::message_text();
}

Real eqv_mw(const kdx::test::HostRun& r, int w, Int j) {
  return kEqvMW[0] * r.comp(w, 1, j) + kEqvMW[1] * r.comp(w, 2, j);
}

TEST(EquipmentVolumes, RecordsOfTheSplitterFollowItsProfilesAndPhysics) {
  kdx::test::HostRun r;
  eqv_run(toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml").string()), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg();
  const auto& e = r.b.sizev;
  // One 30-word segment block, then the equipment from word 31.
  auto at = [&](int k) { return e[size_t(30 + k - 1)]; };
  // Condenser: stage 1, the vapour from stage 2 in, the liquid of stage 1 out, its duty.
  EXPECT_EQ(at(2), 1.0);
  EXPECT_EQ(at(3), r.stage(kEqvT, 2));
  EXPECT_EQ(at(4), r.stage(kEqvT, 1));
  EXPECT_EQ(at(5), r.stage(kEqvP, 1));
  EXPECT_EQ(at(6), r.stage(kEqvQ, 1));
  EXPECT_LT(at(6), 0.0);
  // Reflux pump: its volume flow at its density carries the reflux's mass, 2.5 times the 50 kmol/h
  // of distillate (to 1e-4: the databank's molecular weights are not quite the ones above).
  EXPECT_EQ(at(9), r.stage(kEqvP, 1));
  EXPECT_EQ(at(10), r.stage(kEqvP, 2));
  const Real reflux_mass = 125.0 / 3600.0 * eqv_mw(r, kEqvX, 1);
  EXPECT_NEAR(at(11) * at(12), reflux_mass, 1e-4 * reflux_mass);
  // A benzene-rich liquid near 80 C: 800 to 830 kg/m3.
  EXPECT_GT(at(12), 790.0);
  EXPECT_LT(at(12), 830.0);
  // Reboiler: stage -N, the liquid from N - 1 in, the bottoms out, its duty.
  EXPECT_EQ(at(14), -Real(n));
  EXPECT_EQ(at(15), r.stage(kEqvT, n - 1));
  EXPECT_EQ(at(16), r.stage(kEqvT, n));
  EXPECT_EQ(at(17), r.stage(kEqvP, n));
  EXPECT_EQ(at(18), r.stage(kEqvQ, n));
  EXPECT_GT(at(18), 0.0);
  // Reboiler pump: the liquid from stage N - 1.
  EXPECT_EQ(at(21), r.stage(kEqvP, n - 1));
  EXPECT_EQ(at(22), r.stage(kEqvP, n));
  const Real feed_mass = r.stage(kEqvL, n - 1) * eqv_mw(r, kEqvX, n - 1);
  EXPECT_NEAR(at(23) * at(24), feed_mass, 1e-4 * feed_mass);
  EXPECT_GT(at(24), 750.0);
  EXPECT_LT(at(24), at(12));  // hotter and heavier in toluene: lighter per volume
  // Accumulator: a total condenser sends no vapour on; its vapour density is the ideal gas's at
  // the top, its liquid the reflux and the distillate (50 kmol/h) together.
  EXPECT_EQ(at(27), r.stage(kEqvP, 1));
  EXPECT_NEAR(at(28), r.stage(kEqvV, 1) * eqv_mw(r, kEqvY, 1) / at(30), 1e-9);
  const Real rho_gas = r.stage(kEqvP, 1) * eqv_mw(r, kEqvY, 1) / (kEqvR * r.stage(kEqvT, 1));
  EXPECT_NEAR(at(30), rho_gas, 1e-4 * rho_gas);
  const Real drum_mass = (125.0 + 50.0) / 3600.0 * eqv_mw(r, kEqvX, 1);
  EXPECT_NEAR(at(29) * at(31), drum_mass, 1e-4 * drum_mass);
  EXPECT_EQ(at(31), at(12));
  EXPECT_EQ(at(32), r.stage(kEqvT, 1));
  // No interstage duties and no decanters: nothing after the 32 words.
  EXPECT_EQ(e[size_t(30 + 32)], DMS_RGLOB.r(kdx::dmsw::RMISS));
}

// A heat loss spread over the stages gives every stage between the condenser and the reboiler an
// interstage duty: one nine-word record each, the temperature of the stage above (a loss is a
// negative duty: the stage below) beside the stage's own.
TEST(EquipmentVolumes, InterstageDutiesAppendOneRecordEach) {
  auto t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml").string());
  t["COLUMN"].as_table()->insert_or_assign("Q-LOSS", "10 kW");
  kdx::test::HostRun r;
  eqv_run(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg();
  const auto& e = r.b.sizev;
  Int k = 30 + 32;
  Int records = 0;
  for (Int i = 2; i <= n - 1; ++i) {
    const Real q = r.stage(kEqvQ, i);
    if (q == 0.0) continue;
    SCOPED_TRACE(i);
    ++records;
    EXPECT_EQ(e[size_t(k + 1)], Real(i));
    EXPECT_EQ(e[size_t(k + 2)], r.stage(kEqvP, i));
    EXPECT_EQ(e[size_t(k + 4)], r.stage(kEqvT, q < 0.0 ? i + 1 : i - 1));
    EXPECT_EQ(e[size_t(k + 5)], r.stage(kEqvT, i));
    EXPECT_EQ(e[size_t(k + 8)], q);
    k += 9;
  }
  EXPECT_EQ(records, n - 2);
}

// A decanter on the condenser of a three-phase stabiliser: its record follows the five fixed
// ones, at the decanter's stage, pressure and temperature, with a molar volume between the
// water-rich liquid's (about 0.018 m3/kmol) and a light hydrocarbon's (above 0.08 m3/kmol).
TEST(EquipmentVolumes, DecanterRecordOfAThreePhaseColumn) {
  kdx::test::HostRun r;
  eqv_run(toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "stabiliser-decanter.toml").string()), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto& e = r.b.sizev;
  auto at = [&](int k) { return e[size_t(30 + k - 1)]; };
  // Reflux pump and accumulator carry liquid of a positive volume flow and a liquid's density.
  EXPECT_GT(at(11), 0.0);
  EXPECT_GT(at(12), 400.0);
  EXPECT_LT(at(12), 1000.0);
  Int k = 32;
  for (Int i = 2; i <= r.nstg() - 1; ++i)
    if (r.stage(kEqvQ, i) != 0.0) k += 9;
  EXPECT_EQ(e[size_t(30 + k + 1)], 1.0);
  EXPECT_EQ(e[size_t(30 + k + 2)], r.stage(kEqvP, 1));
  EXPECT_GT(e[size_t(30 + k + 4)], 0.018);
  EXPECT_LT(e[size_t(30 + k + 4)], 0.15);
  EXPECT_EQ(e[size_t(30 + k + 7)], r.stage(kEqvT, 1));
  EXPECT_EQ(e[size_t(30 + k + 8)], DMS_RGLOB.r(kdx::dmsw::RMISS));
}

// At message level 5 every record goes to the history under its item's banner, its words on one
// line; below 5 nothing of it.
TEST(EquipmentVolumes, HistoryTraceFromMessageLevelFive) {
  for (const int level : {4, 5}) {
    SCOPED_TRACE(level);
    auto t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml").string());
    t["COLUMN"].as_table()->insert_or_assign("MSG-LEVEL", level);
    kdx::test::HostRun r;
    eqv_run(t, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    const auto& h = kdx::rt::buffer(kdx::dms::kHistoryUnit);
    Int banners = 0;
    for (size_t k = 0; k < h.size(); ++k) {
      if (h[k] != "      ** ACUMULATOR **") continue;
      ++banners;
      ASSERT_LT(k + 1, h.size());
      // Eight fields of twelve after the six-blank indent: the record as written to the array.
      EXPECT_EQ(h[k + 1].size(), 6u + 8u * 12u);
      EXPECT_NEAR(std::stod(h[k + 1].substr(6 + 2 * 12, 12)), r.b.sizev[30 + 26], 1e-4 * r.b.sizev[30 + 26]);
    }
    EXPECT_EQ(banners, level >= 5 ? 1 : 0);
  }
}

// The input's SIZE-DATA sentence has the engine ask the column for its sizing data, and the results
// document carries the equipment records: checked against the document's own streams and stages.
// The two molecular weights come from the feed's and the distillate's mean weights, so that the
// mass balances below use the databank's weights and nothing else.
kdx::test::Json eqv_document(const toml::table& t, kdx::test::HostRun& r) {
  kdx::test::run_column(t, r);
  kdx::host::Translation tr;
  tr.components = {"BENZENE", "TOLUENE"};
  kdx::test::Json doc;
  const std::string text = kdx::host::results_json(r.b, tr);
  EXPECT_TRUE(kdx::test::Parser(text).parse(doc)) << text;
  return doc;
}

const kdx::test::Json& eqv_stream(const kdx::test::Json& doc, const std::string& id) {
  for (const auto& s : doc["streams"].arr)
    if (s["id"].str == id) return s;
  static const kdx::test::Json none;
  ADD_FAILURE() << id;
  return none;
}

TEST(EquipmentVolumes, SizeDataInputShowsTheRecordsInTheResults) {
  auto t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml").string());
  t["COLUMN"].as_table()->insert_or_assign("SIZE-DATA", "YES");
  const Int before = DMS_GLOBAL.i(kdx::dmsw::SIZING);
  kdx::test::HostRun r;
  const auto doc = eqv_document(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  // The request holds for the block's own pass.
  EXPECT_EQ(DMS_GLOBAL.i(kdx::dmsw::SIZING), before);
  const auto& e = doc["equipment"];
  ASSERT_EQ(e.kind, kdx::test::Json::Object);
  const auto &feed = eqv_stream(doc, "FEED"), &dist = eqv_stream(doc, "DIST");
  // x_B MW_B + x_T MW_T = MW for the feed and the distillate.
  const Real fb = feed["x"]["BENZENE"].n(), ft = feed["x"]["TOLUENE"].n();
  const Real db = dist["x"]["BENZENE"].n(), dt = dist["x"]["TOLUENE"].n();
  const Real det = fb * dt - ft * db;
  const Real mwb = (feed["MW"].n() * dt - ft * dist["MW"].n()) / det;
  const Real mwt = (fb * dist["MW"].n() - db * feed["MW"].n()) / det;
  EXPECT_NEAR(mwb, 78.11, 0.05);
  EXPECT_NEAR(mwt, 92.14, 0.05);
  auto mw = [&](const kdx::test::Json& comp) { return comp["BENZENE"].n() * mwb + comp["TOLUENE"].n() * mwt; };
  const auto& st = doc["stages"].arr;
  const size_t n = st.size();
  ASSERT_GE(n, 3u);
  // Reflux pump: the reflux, 2.5 times the distillate; accumulator: reflux and distillate.
  const Real dmass = dist["mass_flow"].n();
  const auto &pump = e["reflux_pump"], &drum = e["accumulator"];
  EXPECT_NEAR(pump["volume_flow"].n() * pump["density"].n(), 2.5 * dmass, 1e-6 * dmass);
  EXPECT_NEAR(drum["liquid_volume_flow"].n() * drum["liquid_density"].n(), 3.5 * dmass, 1e-6 * dmass);
  EXPECT_GT(pump["density"].n(), 790.0);
  EXPECT_LT(pump["density"].n(), 830.0);
  // A total condenser sends no vapour on; the drum's vapour density is the ideal gas's at the top.
  EXPECT_EQ(drum["vapour_volume_flow"].n(), 0.0);
  const Real rho = st[0]["P"].n() * mw(st[0]["y"]) / (kEqvR * st[0]["T"].n());
  EXPECT_NEAR(drum["vapour_density"].n(), rho, 1e-6 * rho);
  // Reboiler pump: the liquid from stage N - 1, which is the bottoms and the boil-up.
  const auto& rp = e["reboiler_pump"];
  const Real down = eqv_stream(doc, "BTMS")["mass_flow"].n() + st[n - 1]["V"].n() * mw(st[n - 1]["y"]);
  EXPECT_NEAR(rp["volume_flow"].n() * rp["density"].n(), down, 1e-6 * down);
  EXPECT_NEAR(st[n - 2]["L"].n() * mw(st[n - 2]["x"]), down, 1e-6 * down);
  // Condenser and reboiler at their stages' temperatures and duties.
  EXPECT_EQ(e["condenser"]["T_out"].n(), st[0]["T"].n());
  EXPECT_EQ(e["condenser"]["T_in"].n(), st[1]["T"].n());
  EXPECT_NEAR(e["condenser"]["duty"].n(), doc["duties"]["condenser"].n(), 1e-9 * std::fabs(e["condenser"]["duty"].n()));
  EXPECT_EQ(e["reboiler"]["T_out"].n(), st[n - 1]["T"].n());
  EXPECT_NEAR(e["reboiler"]["duty"].n(), doc["duties"]["reboiler"].n(), 1e-9 * e["reboiler"]["duty"].n());
  EXPECT_TRUE(e["heaters"].arr.empty());
  EXPECT_TRUE(e["decanters"].arr.empty());
}

// Where the flows leaving stage 1 hold the liquid distillate (a rate-based column's, a column with
// a pumparound, solved on the three-phase Newton path), the reflux pump still pumps the reflux
// alone, RR times the distillate, and the drum holds reflux and distillate.
TEST(EquipmentVolumes, RefluxPumpPumpsTheRefluxAloneWhereStageFlowsHoldTheDistillate) {
  for (const char* example : {"benzene-toluene-rate-based.toml", "benzene-toluene-pumparound.toml"}) {
    SCOPED_TRACE(example);
    auto t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / example).string());
    t["COLUMN"].as_table()->insert_or_assign("SIZE-DATA", "YES");
    kdx::test::HostRun r;
    const auto doc = eqv_document(t, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Real dmass = eqv_stream(doc, "DIST")["mass_flow"].n();
    const auto &pump = doc["equipment"]["reflux_pump"], &drum = doc["equipment"]["accumulator"];
    EXPECT_NEAR(pump["volume_flow"].n() * pump["density"].n(), 2.5 * dmass, 1e-6 * dmass);
    EXPECT_NEAR(drum["liquid_volume_flow"].n() * drum["liquid_density"].n(), 3.5 * dmass, 1e-6 * dmass);
  }
}

// The sized and rated sections reach the engine after the equipment's records, one record each
// with the section's stages and results: the same numbers the sections' own results hold, and
// the equipment records before them intact (the reflux pump still pumps 2.5 distillates).
TEST(EquipmentVolumes, SectionsResultsFollowTheEquipmentRecords) {
  const struct {
    const char* example;
    const char* kind;
    const char* mode;
  } cases[] = {{"benzene-toluene-tray-sizing.toml", "TRAYS", "SIZING"},
               {"benzene-toluene-packing-rating.toml", "PACKING", "RATING"},
               {"benzene-toluene.toml", nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.example);
    auto t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / c.example).string());
    t["COLUMN"].as_table()->insert_or_assign("SIZE-DATA", "YES");
    kdx::test::HostRun r;
    const auto doc = eqv_document(t, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    const auto& internals = doc["equipment"]["internals"].arr;
    const Real dmass = eqv_stream(doc, "DIST")["mass_flow"].n();
    const auto& pump = doc["equipment"]["reflux_pump"];
    EXPECT_NEAR(pump["volume_flow"].n() * pump["density"].n(), 2.5 * dmass, 1e-6 * dmass);
    if (!c.kind) {
      EXPECT_TRUE(internals.empty());
      continue;
    }
    ASSERT_EQ(internals.size(), 1u);
    const auto& rec = internals[0];
    const auto& sec = doc["sections"].arr.at(0);
    EXPECT_EQ(sec["kind"].str, c.kind);
    EXPECT_EQ(rec["kind"].str, std::string(c.kind) == "TRAYS" ? "TRAY " + std::string(c.mode) : "PACKING " + std::string(c.mode));
    EXPECT_EQ(rec["first_stage"].n(), sec["first_stage"].n());
    EXPECT_EQ(rec["last_stage"].n(), sec["last_stage"].n());
    EXPECT_GT(rec["diameter"].n(), 0.5);
    EXPECT_EQ(rec["diameter"].n(), sec["diameter"].n());
    if (std::string(c.mode) == "RATING") {
      EXPECT_EQ(rec["max_flooding_fraction"].n(), sec["max_flooding_fraction"].n());
      EXPECT_EQ(rec["pressure_drop"].n(), sec["pressure_drop"].n());
      EXPECT_EQ(rec["packed_height"].n(), sec["packed_height"].n());
    }
  }
}

// Without the sentence (or with NO) the engine is not asked and the document has no records; a
// value other than NO and YES is refused before the run.
TEST(EquipmentVolumes, SizeDataAbsentNoOrUnknownValue) {
  const auto path = (fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml").string();
  for (const char* v : {"", "NO"}) {
    SCOPED_TRACE(v);
    auto t = toml::parse_file(path);
    if (*v) t["COLUMN"].as_table()->insert_or_assign("SIZE-DATA", v);
    kdx::test::HostRun r;
    const auto doc = eqv_document(t, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_FALSE(doc.has("equipment"));
    EXPECT_EQ(r.b.sizev[0], DMS_RGLOB.r(kdx::dmsw::RMISS));
  }
  auto t = toml::parse_file(path);
  t["COLUMN"].as_table()->insert_or_assign("SIZE-DATA", "MAYBE");
  kdx::test::HostRun bad;
  kdx::test::run_column(t, bad);
  EXPECT_EQ(bad.status, -1);
  EXPECT_NE(bad.messages.find("SIZE-DATA"), std::string::npos) << bad.messages;
}

// SIZE-SEGMENTS splits the sized stages at the first stages it gives (a stage past the last
// sizing stage is dropped and counted, 7120); each segment is sized at its own most loaded stage,
// and the key component of SIZE-KEY adds up its transfer units ln(lambda) / (lambda - 1),
// lambda = m V / L with m = dy / dx between neighbouring stages. The equipment follows the
// segments.
TEST(EquipmentVolumes, SizeSegmentsSplitTheColumnAndTheKeyCountsItsTransferUnits) {
  auto t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml").string());
  auto& col = *t["COLUMN"].as_table();
  col.insert_or_assign("SIZE-DATA", "YES");
  col.insert_or_assign("SIZE-SEGMENTS", toml::array{8, 30});
  col.insert_or_assign("SIZE-KEY", "BENZENE");
  kdx::test::HostRun r;
  const auto doc = eqv_document(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_NE(r.messages.find("EXTRA DATA IGNORED =      1"), std::string::npos) << r.messages;
  const auto& segs = doc["equipment"]["segments"].arr;
  ASSERT_EQ(segs.size(), 2u);
  const Int bounds[2][2] = {{2, 7}, {8, 14}};
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const auto& g = segs[s];
    const Int f = bounds[s][0], e = bounds[s][1];
    EXPECT_EQ(g["first_stage"].n(), f);
    EXPECT_EQ(g["last_stage"].n(), e);
    Real best = 0.0, ntu = 0.0;
    Int design = 0;
    for (Int k = f; k <= e; ++k) {
      const Real v = r.stage(840, k), l = r.stage(839, k);
      const Real load = v * std::sqrt(eqv_mw(r, kEqvY, k) * kEqvR * r.stage(kEqvT, k) / r.stage(kEqvP, k));
      if (load > best) best = load, design = k;
      const Int a = k == f ? k : k - 1, b = k == f ? k + 1 : k;
      const Real lambda = std::abs(r.comp(kEqvY, 1, a) - r.comp(kEqvY, 1, b)) * v /
                          (std::abs(r.comp(kEqvX, 1, a) - r.comp(kEqvX, 1, b)) * l);
      ntu += std::log(lambda) / (lambda - 1.0);
    }
    EXPECT_EQ(g["design_stage"].n(), design);
    EXPECT_NEAR(g["transfer_units"].n(), ntu, 1e-9 * ntu);
    // About one transfer unit a stage where the operating and equilibrium lines run alike.
    EXPECT_GT(ntu, 0.7 * Real(e - f + 1));
    EXPECT_LT(ntu, 1.3 * Real(e - f + 1));
  }
  // The condenser's record after the two segments' blocks: the vapour from stage 2 in.
  EXPECT_EQ(doc["equipment"]["condenser"]["T_in"].n(), r.stage(kEqvT, 2));
  EXPECT_EQ(doc["equipment"]["reboiler"]["T_out"].n(), r.stage(kEqvT, 15));
}

// The one sizing segment of the splitter (stages 2 to 14): its design stage carries the largest
// vapour load V sqrt(M v) of the segment, its vapour is the ideal gas of that stage, and its tray
// diameter is Fair's flooding diameter at 24 in spacing and 80 % of flood with a tenth of the area
// in downcomers, worked out here from the block's own loads and properties.
TEST(EquipmentVolumes, SegmentIsSizedAtItsMostLoadedStage) {
  kdx::test::HostRun r;
  eqv_run(toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene.toml").string()), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  auto w = [&](int k) { return r.b.sizev[size_t(k - 1)]; };
  EXPECT_EQ(w(1), 0.0);
  EXPECT_EQ(w(3), 2.0);   // first stage
  EXPECT_EQ(w(4), 14.0);  // last stage
  EXPECT_EQ(w(5), 13.0);
  EXPECT_EQ(w(6), 1.0);   // the feed on stage 8, entering at a point of its own
  EXPECT_EQ(w(7), 2.0);
  Real best = 0.0;
  Int design = 0;
  for (Int j = 2; j <= 14; ++j) {
    const Real mw = eqv_mw(r, kEqvY, j), v = kEqvR * r.stage(kEqvT, j) / r.stage(kEqvP, j);
    const Real load = r.stage(840, j) * std::sqrt(mw * v);
    if (load > best) best = load, design = j;
  }
  ASSERT_EQ(w(2), static_cast<Real>(design));
  const Real t = r.stage(kEqvT, design), p = r.stage(kEqvP, design), mwv = eqv_mw(r, kEqvY, design);
  EXPECT_EQ(w(8), t);
  EXPECT_EQ(w(9), p);
  EXPECT_NEAR(w(13), p * mwv / (kEqvR * t), 1e-4 * w(13));
  EXPECT_NEAR(w(15), mwv, 1e-4 * mwv);
  // An aromatic liquid near its boiling point.
  EXPECT_GT(w(12), 750.0);
  EXPECT_LT(w(12), 850.0);
  EXPECT_GT(w(16), 0.015);
  EXPECT_LT(w(16), 0.025);
  // Fair's flooding diameter at the block's design loads and properties.
  auto fair = [&] {
    const Real rl = w(12), rv = w(13), l = w(10), v = w(11);
    const Real flv = (l * w(14)) / (v * w(15)) * std::sqrt(rv / rl);
    EXPECT_NEAR(w(17), flv, 1e-12);
    const Real csb = 0.0105 + 8.127e-4 * std::pow(609.6, 0.755) * std::exp(-1.463 * std::pow(flv, 0.842));
    const Real uf = csb * std::pow(1000.0 * w(16) / 20.0, 0.2) * std::sqrt((rl - rv) / rv);
    const Real qv = v * w(15) / rv;
    return std::sqrt(4.0 * qv / (0.8 * uf * 0.9 * M_PI));
  };
  const Real d = fair();
  EXPECT_NEAR(w(21), d, 1e-9 * d);
  // The splitter's 175 kmol/hr of vapour at 1 atm wants a tray of a little over a metre.
  EXPECT_GT(d, 1.0);
  EXPECT_LT(d, 1.5);

  // With a user sizing routine (USER-ROUTINES.SIZING) the segment is sized at its first stage and
  // that stage's flows, and the user's routine then has its say: the example library's, which
  // takes the tray at 70 % of flood (the diameter sqrt(0.8 / 0.7) times the 80 % one). The
  // converged column sized again, in the engine's sizing-only pass.
  std::string problem;
  void* routine = kdx::host::load_user_routine(kdx::test::user_routines_library(), "example_sizing",
                                               kdx::umod::kUserSizingArgs, "", problem);
  ASSERT_NE(routine, nullptr) << problem;
  Int len = kdx::host::kDynamicLinkSlots + 1, handle = 0, table = 0;
  ASSERT_EQ(DMS_ALLOCI(&len, &handle, &table), 0);
  kdx::dms::plex(table + kdx::umod::kUserSizingSlot).i =
      kdx::dms::register_user_routine(reinterpret_cast<KdxUserRoutine>(routine));
  FLSH_DYNLNK.i(1) = table;
  const Int mode = DMS_GLOBAL.i(kdx::dmsw::RUN_MODE), sizing = DMS_GLOBAL.i(kdx::dmsw::SIZING);
  DMS_GLOBAL.i(kdx::dmsw::RUN_MODE) = 0;
  DMS_GLOBAL.i(kdx::dmsw::SIZING) = 1;
  kdx::host::calculate(r.b);
  DMS_GLOBAL.i(kdx::dmsw::RUN_MODE) = mode;
  DMS_GLOBAL.i(kdx::dmsw::SIZING) = sizing;
  FLSH_DYNLNK.i(1) = 0;
  EXPECT_EQ(w(2), 2.0);
  EXPECT_EQ(w(8), r.stage(kEqvT, 2));
  EXPECT_EQ(w(10), r.stage(839, 2));
  EXPECT_EQ(w(11), r.stage(840, 2));
  const Real d2 = fair() * std::sqrt(0.8 / 0.7);
  EXPECT_NEAR(w(21), d2, 1e-9 * d2);
  // Stage 2, below the condenser, carries less vapour than the design stage at the bottom: the
  // narrower tray at the same approach to flood.
  EXPECT_LT(d2, d * std::sqrt(0.8 / 0.7));
}

}  // namespace
