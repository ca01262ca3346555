// The Newton column in the engine's equation-oriented mode, on example columns the block first
// converged on its own: the system it describes is the column's (its unknowns are the
// equations plus the inlet streams the flowsheet holds), the reference scales are filled only
// where nothing was given, and a request the system cannot answer yet fails the block instead
// of handing the engine unfilled vectors under status 0. `koldrax eo` says so too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/host/command.h"
#include "engine/host/eo.h"
#include "engine/props/thermo.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/koldrax.h"
#include "src/records/records.h"
#include "tests/support/command_json.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "src/records/words.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kEoPassSource = KDX_SOURCE_DIR;
constexpr int kEoPassPressure = 108;  // INTV word of the stage pressure profile's REALV position
constexpr int kEoPassTemperature = 107;  // and of the temperature profile
// The sour-water stripper brings its chemistry (ions among the stage unknowns), which 6 of its 14
// stages show as well as all of them, at a fraction of a sanitized run's time.
struct EoPassExample {
  const char* file;
  int64_t stages;  // 0: as the example has them
};
const EoPassExample kEoPassExamples[] = {{"examples/ethanol-water.toml", 0},
                                         {"examples/benzene-toluene-bubble-point.toml", 0},
                                         {"examples/sour-water-stripper.toml", 6}};

// The example converged by its own NEWTON solve, then handed to the engine's mode; with stages
// given, the column cut to that many (the bottom stage's products drawn from the new bottom).
void eo_pass_converged(const char* file, kdx::test::HostRun& r, int64_t stages = 0) {
  toml::table table = toml::parse_file((kEoPassSource / file).string());
  if (stages > 0) {
    toml::table& col = *table["COLUMN"].as_table();
    const int64_t bottom = col["NSTAGE"].value_or(int64_t{0});
    col.insert_or_assign("NSTAGE", stages);
    for (toml::node& p : *col["PRODUCTS"].as_array())
      if (p.as_table()->get("STAGE")->value_or(int64_t{0}) == bottom) p.as_table()->insert_or_assign("STAGE", stages);
  }
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << file << "\n" << r.messages;
}

// The command's standard output for arguments args (its exit code in rc).
std::string eo_pass_command(const std::vector<std::string>& args, int& rc) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  rc = kdx::host::main_command(args);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  return out;
}

// The per-stage integer array the open pass writes at KDXR_RDWRK2 word `word` (the stage codes,
// rdwrk2::HY_KIND, or the vapour-inflow flags, rdwrk2::HY_VFLAG), or null when none is placed.
Int* eo_pass_stage_words(int word) {
  const Int at = KDXR_RDWRK2.i(word);
  return at >= 1 ? &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::IAREA) + at - 1).i : nullptr;
}

// `koldrax eo` against `koldrax run` on a three-phase column: both end 0, the duties agree to tol
// (relative), the open solution passes the audit, every component's feed leaves in the products,
// and on every stage with two liquids they are in equilibrium (equal fugacities to 1e-6). Returns
// the number of such stages; the open run's output in open. The runs write their report and
// history beside the input, so they read a copy in the test's own directory, never the example.
int eo_pass_matches_run(const std::string& example, const std::vector<const char*>& comps, Real tol, std::string& open) {
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path copy = fs::path(dir ? dir : "/tmp") / ("eo-pass-" + fs::path(example).filename().string());
  fs::copy_file(example, copy, fs::copy_options::overwrite_existing);
  const std::string file = copy.string();
  int rc = 0;
  const std::string closed = eo_pass_command({"run", "--json", file}, rc);
  EXPECT_EQ(rc, 0);
  open = eo_pass_command({"eo", "--json", file}, rc);
  EXPECT_EQ(rc, 0) << open.substr(0, 400);
  kdx::test::Json r, e;
  if (!kdx::test::Parser(closed).parse(r) || !kdx::test::Parser(open).parse(e)) {
    ADD_FAILURE() << "unreadable output";
    return 0;
  }
  EXPECT_EQ(e["status"].n(), 0) << open.substr(0, 400);
  const kdx::test::Json& res = e["results"];
  for (const char* d : {"condenser", "reboiler"}) {
    const Real want = r["duties"][d].n();
    EXPECT_NEAR(res["duties"][d].n(), want, tol * std::fabs(want)) << d;
  }
  EXPECT_TRUE(res["audit"]["passed"].b);
  // Feed = products, component by component.
  for (const char* c : comps) {
    Real in = 0.0, out = 0.0;
    for (const kdx::test::Json& s : res["streams"].arr) (s["kind"].str == "feed" ? in : out) += s["flows"][c].n();
    EXPECT_NEAR(out, in, 1e-9 * in) << c;
  }
  const auto& mix = kdx::props::current();
  const size_t n = comps.size();
  int two = 0;
  for (const kdx::test::Json& st : res["stages"].arr) {
    if (!(st["L2"].n() > 1e-6 * st["L"].n()) || !(st["L1"].n() > 1e-6 * st["L"].n())) continue;
    ++two;
    std::vector<Real> x1, x2, l1(n), l2(n);
    for (const char* c : comps) x1.push_back(st["x1"][c].n()), x2.push_back(st["x2"][c].n());
    const Real t = st["T"].n(), p = st["P"].n();
    EXPECT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x1, l1), 0);
    EXPECT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x2, l2), 0);
    for (size_t i = 0; i < n; ++i)
      EXPECT_NEAR(x2[i] * std::exp(l2[i]) / (x1[i] * std::exp(l1[i])), 1.0, 1e-6)
          << "stage " << st["stage"].n() << " " << comps[i];
  }
  return two;
}

}  // namespace

// A names request alone is answered: one name per unknown and per equation, and the unknowns are
// the column's equations plus the feed and inlet-heat-stream unknowns, so the open system the
// engine adds its inlet specifications to is square.
TEST(EoPass, NamesDescribeASquareOpenSystem) {
  for (const auto& [file, stages] : kEoPassExamples) {
    kdx::test::HostRun r;
    eo_pass_converged(file, r, stages);
    kdx::host::EoRequests q;
    q.names = true;
    kdx::test::eo_call(r, q);
    EXPECT_EQ(r.status, 0) << file << "\n" << r.messages;
    const Int nvar = r.I(1101), neqn = r.I(1102);
    Int nin = static_cast<Int>(r.b.inlets.size()), first = 0, held = 0;
    KDXRUTL_SIN_VLOC(&r.b.pointer, &nin, &first, &held);
    const Int nc = r.b.ncomp, nstg = r.nstg();
    // Each stage carries at least its component flows in both phases and its temperature.
    EXPECT_GE(neqn, nstg * (2 * nc + 1)) << file;
    // A feed in mole-fraction form: flow, temperature, pressure, enthalpy, volume and the fractions.
    EXPECT_EQ(held, nc + 5) << file;
    EXPECT_EQ(nvar, neqn + held) << file;
  }
}

// Asking for the unknowns prepares the column state first: every reference scale nobody gave is
// set from the converged column, and the streams are packed as the column holds them: the feed
// as given, the distillate as the share of stage 1's liquid the reflux ratio leaves.
TEST(EoPass, ValuesRequestSetsMissingScalesAndPacksTheStreams) {
  kdx::test::HostRun r;
  eo_pass_converged("examples/ethanol-water.toml", r);
  const Int n = r.nstg();
  // The block keeps its scales in REALV from call to call: cleared there, one given.
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  for (int w : {158, 159, 160, 162, 163, 164, 169, 170, 171, 172}) r.b.realv[size_t(w - 1)] = miss;
  r.b.realv[170 - 1] = 0.5;  // word 20, given by the engine
  kdx::host::EoRequests q;
  q.values_out = true;
  kdx::test::eo_call(r, q);
  ASSERT_EQ(r.status, 0) << r.messages;
  // The flow scale is the largest stage flow of the column the pass prepared.
  Real lmax = 0.0;
  for (Int j = 1; j <= n; ++j) lmax = std::max({lmax, r.stage(kdx::intv::L_PROFILE, j), r.stage(kdx::intv::V_PROFILE, j)});
  EXPECT_EQ(DU_RDREA4.r(2), 1.0);  // no chemistry
  EXPECT_GE(DU_RDREA4.r(4), 1.0e5);
  EXPECT_NEAR(DU_RDREA4.r(3), lmax, 1e-9 * lmax);
  EXPECT_EQ(DU_RDREA4.r(5), 0.001);
  const Real pmax = std::max(r.stage(kEoPassPressure, 1), r.stage(kEoPassPressure, n));
  EXPECT_NEAR(DU_RDREA4.r(15), pmax, 1e-6 * pmax);
  EXPECT_EQ(DU_RDREA4.r(19), 1000.0);
  EXPECT_EQ(DU_RDREA4.r(20), 0.5);
  EXPECT_EQ(DU_RDREA4.r(21), 0.01);
  EXPECT_EQ(DU_RDREA4.r(22), 0.1);
  EXPECT_GT(DU_RDREA4.r(10), 0.0);
  // The unknowns: the feed block (flow, temperature, pressure, enthalpy, volume, fractions), then
  // the distillate's block.
  const Int at = r.b.wkoffv[294 - 1];
  ASSERT_GE(at, 1);
  const Real* x = &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + at - 1).r;
  const Real sf = DU_RDREA4.r(3), sp = DU_RDREA4.r(15), feed = 100.0 / 3600.0, dist = 8.0 / 3600.0;
  EXPECT_NEAR(x[0] * sf, feed, 1e-12);
  EXPECT_NEAR(x[2] * sp, 1.2 * 101325.0, 1e-6);
  EXPECT_NEAR(x[5], 0.1, 1e-12);
  EXPECT_NEAR(x[6], 0.9, 1e-12);
  EXPECT_NEAR(x[7] * sf, dist, 1e-6 * dist);
  EXPECT_NEAR(x[12], r.comp(kdx::intv::X_PROFILE, 1, 1), 1e-9);

  // A re-initialise request (the control record's word 26 at -2) sets the column up again and the
  // Newton system's bases afresh from it for that call alone: the block clears the request on its
  // way out. A plain request of the engine's mode sets no bases up. Either way the unknowns handed
  // out are the converged column's.
  const Int nvar = r.I(1101);
  const std::vector<Real> first(x, x + nvar);
  for (const bool reinit : {false, true, false}) {
    if (reinit) r.b.blkctl[26 - 1] = -2;
    kdx::test::eo_call(r, q);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(KDXR_RLUD3I.on(1), reinit);
    EXPECT_EQ(r.b.blkctl[26 - 1], 0);
    ASSERT_EQ(r.I(1101), nvar);
    const Real* again = &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + r.b.wkoffv[294 - 1] - 1).r;
    for (Int k = 0; k < nvar; ++k)
      EXPECT_NEAR(again[k], first[size_t(k)], 1e-12 * std::max(1.0, std::fabs(first[size_t(k)]))) << "unknown " << k + 1;
  }
}

// The command converges the column and solves its open system: exit 0 with the residual norm of
// the solution; a column whose open system is not built yet ends with the block's
// failure status and exit 1, never a status 0 without a solved open system.
TEST(EoPass, CommandSolvesOrFailsNamed) {
  const std::string file = (kEoPassSource / "examples/ethanol-water.toml").string();
  int rc = 0;
  const std::string out = eo_pass_command({"eo", "--json", file}, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("\"status\":0"), std::string::npos) << out.substr(0, 400);
  // Two components: the feed's flow, temperature, pressure, enthalpy, volume and two fractions.
  EXPECT_NE(out.find("\"held_inlet_unknowns\":7"), std::string::npos) << out.substr(0, 400);
  const size_t at = out.find("\"variable_count\":");
  ASSERT_NE(at, std::string::npos);
  const long nvar = std::stol(out.substr(at + 17));
  long named = 0;
  for (size_t p = out.find("\"value\":"); p != std::string::npos; p = out.find("\"value\":", p + 1)) ++named;
  EXPECT_EQ(named, nvar);
  EXPECT_NE(out.find("\"name\":\"EW.BLK.TEMP_1\""), std::string::npos);
  // The feed and component names come from the set-up.
  EXPECT_NE(out.find("\"name\":\"EW.FEED.STR.ETHANOL\""), std::string::npos) << out.substr(0, 800);

  // A column whose open form is not built: exit 1, refused by the command before the system is
  // opened, saying what is missing.
  const auto named_stop = [](const std::string& file, const char* option, const char* missing) {
    int code = 0;
    const std::string said = eo_pass_command({"eo", "--json", option, file}, code);
    EXPECT_EQ(code, 1) << file;
    EXPECT_NE(said.find("\"status\":-1"), std::string::npos) << said.substr(0, 400);
    EXPECT_NE(said.find(missing), std::string::npos) << said.substr(0, 400);
  };
  // Trays that set the pressures down from a condenser that decants free water: the rated
  // condenser's hydraulic rows carry the decanted water beside its liquid, and the open system
  // solves.
  toml::table watered = toml::parse_file((kEoPassSource / "examples/stabiliser-free-water.toml").string());
  watered["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
  toml::table trays{{"STAGE1", 1}, {"STAGE2", 11}, {"KIND", "TRAYS"}, {"MODE", "RATING"}, {"TRAYTYPE", "SIEVE"},
                    {"DIAM", 1.5}, {"TRAY-SPACE", 0.6}, {"P-UPDATE", "YES"}};
  watered["COLUMN"].as_table()->insert_or_assign("INTERNALS", toml::array{std::move(trays)});
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path watered_file = fs::path(dir ? dir : "/tmp") / "eo-pass-free-water-trays.toml";
  std::ofstream(watered_file) << watered;
  {
    int code = 0;
    const std::string said = eo_pass_command({"eo", "--json", watered_file.string()}, code);
    EXPECT_NE(said.find("\"status\":0"), std::string::npos) << said.substr(0, 400);
    EXPECT_NE(said.find("T-RATE_L_1_MASS"), std::string::npos);
  }
  // A decanter that works at a subcooled reflux's temperature (SUM-RATES alone solves it closed):
  // the open system decants the reflux there and holds the condenser's liquid at its own.
  toml::table cold = toml::parse_file((kEoPassSource / "examples/stabiliser-free-water.toml").string());
  cold["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "SUM-RATES");
  cold["COLUMN"].as_table()->insert_or_assign("SC-REFLUX", toml::table{{"DEGSUB", 10.0}});
  const fs::path cold_file = fs::path(dir ? dir : "/tmp") / "eo-pass-free-water-subcooled.toml";
  std::ofstream(cold_file) << cold;
  {
    int code = 0;
    const std::string said = eo_pass_command({"eo", "--json", cold_file.string()}, code);
    EXPECT_EQ(code, 0) << said.substr(0, 400);
    EXPECT_NE(said.find("\"status\":0"), std::string::npos) << said.substr(0, 400);
  }
  // Its total condenser duty needs the subcooling duty among the unknowns (flag 20).
  named_stop(cold_file.string(), "--condenser-duty", "--condenser-duty with a subcooled reflux (SC-REFLUX)");
  EXPECT_EQ(kdx::host::main_command({"eo"}), 2);
}

// The flowsheet's own choices of the open system: the block re-initialised before it hands out the
// unknowns (`--reinit`) describes the same system, and the open solve lands on the same column;
// streams as component flows (`--component-flows`) are named with the flowsheet's words for
// flow and enthalpy (`--names`): a stream's component flows, then its total flow, enthalpy and
// pressure, the component flows adding up to the total.
TEST(EoPass, CommandOptionsReinitialiseAndNameTheStreams) {
  const std::string file = (kEoPassSource / "examples/ethanol-water.toml").string();
  using kdx::test::Json;
  const auto values = [](const Json& eo) {
    std::map<std::string, Real> v;
    for (const Json& u : eo["variables"].arr) v[u["name"].str] = u["value"].n();
    return v;
  };
  // The column heated by 100 kW on stage 15 (a heater) and 50 kW on stage 16 (a heat stream): the
  // re-initialised set-up takes both duties anew (it once lost them, and the open solve then
  // found the column without them at status 0).
  toml::table heated = toml::parse_file(file);
  heated["STREAMS"].as_table()->insert_or_assign("Q16", toml::table{{"DUTY", "50 kW"}});
  toml::table& col = *heated["COLUMN"].as_table();
  col["FEEDS"].as_array()->push_back(toml::table{{"STREAM", "Q16"}, {"STAGE", 16}});
  col.insert_or_assign("HEATERS", toml::array{toml::table{{"STAGE", 15}, {"DUTY", "100 kW"}}});
  const char* dir = std::getenv("TEST_TMPDIR");
  const std::string heated_file = (fs::path(dir ? dir : "/tmp") / "eo-pass-heated.toml").string();
  std::ofstream(heated_file) << heated;
  int rc = 0, rc_plain = 0;
  const Json plain = kdx::test::command_json({"eo", "--json", heated_file}, rc_plain);
  const Json again = kdx::test::command_json({"eo", "--json", "--reinit", heated_file}, rc);
  ASSERT_EQ(rc_plain, 0);
  ASSERT_EQ(rc, 0) << again["message"].str;
  EXPECT_EQ(again["status"].n(), 0);
  EXPECT_LE(again["residual_norm"].n(), 1e-9);
  EXPECT_EQ(again["variable_count"].n(), plain["variable_count"].n());
  EXPECT_EQ(again["equation_count"].n(), plain["equation_count"].n());
  const auto v0 = values(plain), v1 = values(again);
  ASSERT_EQ(v0.size(), v1.size());
  for (const auto& [name, x] : v0) {
    ASSERT_TRUE(v1.count(name)) << name;
    EXPECT_NEAR(v1.at(name), x, 1e-9 * std::max(1.0, std::fabs(x))) << name;
  }
  for (const char* d : {"condenser", "reboiler"})
    EXPECT_NEAR(again["results"]["duties"][d].n(), plain["results"]["duties"][d].n(),
                1e-9 * std::fabs(plain["results"]["duties"][d].n())) << d;
  // The re-initialised column is heated as the input says, and its energy balances overall: the
  // feed's enthalpy and the duties are what the products carry out.
  const Json& res = again["results"];
  ASSERT_EQ(res["duties"]["heaters"].arr.size(), 1u);
  EXPECT_NEAR(res["duties"]["heaters"].arr[0].n(), 1e5, 1e-6);
  ASSERT_EQ(res["heat_streams"].arr.size(), 1u);
  EXPECT_NEAR(res["heat_streams"].arr[0]["duty"].n(), 5e4, 1e-6);
  Real in = res["duties"]["condenser"].n() + res["duties"]["reboiler"].n() + 1.5e5, out = 0.0;
  for (const Json& st : res["streams"].arr)
    (st["kind"].str == "feed" ? in : out) += st["flow"].n() * st["enthalpy"].n();
  EXPECT_NEAR(in, out, 1e-8 * std::fabs(out));

  struct Form {
    std::vector<std::string> args;
    const char *flow, *enth, *other;
  };
  const Form forms[] = {{{"--component-flows"}, "MOLE_FL", "MOLE_ENTH", ".FLOW"},
                        {{"--component-flows", "--names", "FLOW"}, "FLOW", "ENTH", "MOLE_"}};
  for (const Form& f : forms) {
    std::vector<std::string> args = {"eo", "--json"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    args.push_back(file);
    const Json eo = kdx::test::command_json(args, rc);
    ASSERT_EQ(rc, 0) << f.flow << ": " << eo["message"].str;
    EXPECT_LE(eo["residual_norm"].n(), 1e-9);
    // The feed: two component flows, the total flow, the enthalpy and the pressure, all held.
    EXPECT_EQ(eo["held_inlet_unknowns"].n(), 5);
    const std::string str = "EW.FEED.STR.", flow = f.flow, enth = f.enth;
    const std::vector<std::string> feed = {str + "ETHANOL." + flow, str + "WATER." + flow, str + flow, str + enth,
                                           str + "PRES"};
    ASSERT_GE(eo["variables"].arr.size(), feed.size());
    for (size_t k = 0; k < feed.size(); ++k) EXPECT_EQ(eo["variables"].arr[k]["name"].str, feed[k]);
    for (const Json& u : eo["variables"].arr) EXPECT_EQ(u["name"].str.find(f.other), std::string::npos) << u["name"].str;
    const auto v = values(eo);
    // The feed is a tenth ethanol; every stream's component flows add up to its total flow.
    EXPECT_NEAR(v.at(feed[0]) / v.at(feed[2]), 0.1, 1e-12);
    for (const char* id : {"FEED", "DIST", "BTMS"}) {
      const std::string p = std::string("EW.") + id + ".STR.";
      ASSERT_TRUE(v.count(p + flow)) << p + flow;
      EXPECT_NEAR(v.at(p + "ETHANOL." + flow) + v.at(p + "WATER." + flow), v.at(p + flow), 1e-12 * v.at(p + flow)) << id;
    }
    // The column's distillate: 8 kmol/hr of the 100 fed.
    EXPECT_NEAR(v.at("EW.DIST.STR." + flow) / v.at(feed[2]), 0.08, 1e-9);
  }
  // The words name the component-flow form's streams alone, and are one of the two.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"eo", "--names", "FLOW", file},
                                              std::vector<std::string>{"eo", "--component-flows", "--names", "ENTH", file}}) {
    eo_pass_command(bad, rc);
    EXPECT_EQ(rc, 2) << bad[2];
  }
}

// An open feed's flash rows hold for the trivial split (liquid and vapour alike, one root of the
// equation of state) at any vapour fraction: a solve that ends there is no answer, and the command
// says so instead of ending 0. A split with two phases apart, or pinned at a bound, stands.
TEST(EoPass, ATrivialOpenFlashIsNoAnswer) {
  const std::vector<std::string> names = {"C.BLK.FEED.PROPANE.FL_LMFRC", "C.BLK.FEED.N-BUTANE.FL_LMFRC",
                                          "C.BLK.FEED.PROPANE.FL_VMFRC", "C.BLK.FEED.N-BUTANE.FL_VMFRC",
                                          "C.BLK.FEED.FL_VFRAC", "C.BLK.TEMP_1"};
  const std::string said = kdx::host::trivial_open_flash(names, {0.3, 0.7, 0.3, 0.7, 0.5, 350.0});
  EXPECT_NE(said.find("open feed FEED"), std::string::npos) << said;
  EXPECT_TRUE(kdx::host::trivial_open_flash(names, {0.2, 0.8, 0.45, 0.55, 0.5, 350.0}).empty());
  EXPECT_TRUE(kdx::host::trivial_open_flash(names, {0.3, 0.7, 0.3, 0.7, 0.0, 350.0}).empty());
  EXPECT_TRUE(kdx::host::trivial_open_flash(names, {0.3, 0.7, 0.3, 0.7, 1.0, 350.0}).empty());
  // One component (wet steam: water's fractions alone, or every other component at 0) has its
  // liquid and vapour alike wherever both exist: its split stands.
  EXPECT_TRUE(kdx::host::trivial_open_flash(names, {0.0, 1.0, 0.0, 1.0, 0.5, 350.0}).empty());
  const std::vector<std::string> steam = {"C.BLK.STEAM.WATER.FL_LMFRC", "C.BLK.STEAM.WATER.FL_VMFRC",
                                          "C.BLK.STEAM.FL_VFRAC"};
  EXPECT_TRUE(kdx::host::trivial_open_flash(steam, {1.0, 1.0, 0.5}).empty());
}

// A column with an NQ curve reruns its drivers in every pass the engine makes. Its two targets
// move the reflux ratio and the distillate: the open pass's energy-balance start once counted only
// the specifications that kept their own rows, left a row short and ended -6 "NO CONVERGENCE IN
// CMBAL"; its results then stopped at the targets. Now the one-point curve's open system solves
// and the pass ends 0. The feed may take stages 5 and 6 only: every pass reruns the curve and each
// feed stage it tries is a whole three-phase run, while the fault lies in the pass (without the
// mend the column still ends -6 so).
TEST(EoPass, AnNqCurveColumnsOpenSystemSolves) {
  toml::table t = toml::parse_file((kEoPassSource / "examples/water-butanol-nq-curve.toml").string());
  toml::table& curve = *(*t["COLUMN"]["NQ-CURVE"].as_array())[0].as_table();
  curve.insert_or_assign("LOWER", 12);  // one point
  curve.insert_or_assign("FEED-LB-STAGE", 5);
  curve.insert_or_assign("BELOW-FEED", 6);
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path file = fs::path(dir ? dir : "/tmp") / "eo-pass-nq-one-point.toml";
  std::ofstream(file) << t;
  int rc = 0;
  const std::string out = eo_pass_command({"eo", "--json", file.string()}, rc);
  EXPECT_EQ(rc, 0) << out.substr(0, 400);
  kdx::test::Json e;
  ASSERT_TRUE(kdx::test::Parser(out).parse(e));
  EXPECT_EQ(e["status"].n(), 0) << out.substr(0, 400);
  EXPECT_LT(e["residual_norm"].n(), 1e-9);
}

// The same column without its curve: its two targets (methanol 0.1 mol % in the bottoms, 20 mol %
// in the distillate) join the three-phase open system with the reflux ratio and distillate they
// move. The open solution meets both targets exactly and is the 3-PHASE column (to its middle
// loop's tolerance), its balances and both liquids' equilibrium checked.
TEST(EoPass, ThreePhaseTargetsJoinTheOpenSystem) {
  toml::table t = toml::parse_file((kEoPassSource / "examples/water-butanol-nq-curve.toml").string());
  t["COLUMN"].as_table()->erase("NQ-CURVE");
  t["COLUMN"].as_table()->erase("NQ-OPTIONS");
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path file = fs::path(dir ? dir : "/tmp") / "eo-pass-targets.toml";
  std::ofstream(file) << t;
  std::string open;
  EXPECT_GE(eo_pass_matches_run(file.string(), {"WATER", "1-BUTANOL", "METHANOL"}, 2e-5, open), 1);
  kdx::test::Json e;
  ASSERT_TRUE(kdx::test::Parser(open).parse(e));
  int met = 0;
  for (const kdx::test::Json& s : e["results"]["streams"].arr) {
    const Real want = s["id"].str == "DIST" ? 0.2 : s["id"].str == "BTMS" ? 0.001 : -1.0;
    if (want < 0.0) continue;
    EXPECT_NEAR(s["x"]["METHANOL"].n(), want, 1e-9 * want) << s["id"].str;
    ++met;
  }
  EXPECT_EQ(met, 2);
}

// A three-phase Newton column whose side product is drawn as a fraction of the feed's benzene,
// the fraction varied to put 12 kmol/h of benzene in it. The open pass's energy-balance start
// carries no design specification, so the varied draw had no row there: its system was an unknown
// short of square and `eo` ended -6 "NO CONVERGENCE IN CMBAL". The start now holds the draw where
// the converged column has it; the open system (the design specification among its rows) solves
// to the closed column and meets the target exactly.
TEST(EoPass, AVariedSideDrawToFeedFractionJoinsTheOpenSystem) {
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path file = fs::path(dir ? dir : "/tmp") / "eo-pass-side-draw-fraction.toml";
  std::ofstream(file) << R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[STREAMS.TOL]
VFRAC = 0.0
PRES = "1 atm"
TOTAL-FLOW = "20 kmol/hr"
MOLE-FRAC = { TOLUENE = 1.0 }
[COLUMN]
ID = "FD"
NSTAGE = 10
ALGORITHM = "3P-NEWTON"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }, { STREAM = "TOL", STAGE = 7 }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "SIDE", STAGE = 3, PHASE = "L" }, { STREAM = "BTMS", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
L2-COMPS = ["TOLUENE"]
L2-STAGES = [{ TRAY1 = 1, TRAY2 = 10 }]
[COLUMN.COL-SPECS]
RR = 2.5
D = "40 kmol/hr"
[[COLUMN."SDRAW:FEED"]]
STREAM = "SIDE"
FRAC = 0.25
FEEDS = ["FEED"]
COMPS = ["BENZENE"]
[[COLUMN.SPEC]]
TYPE = "MOLE-FLOW"
VALUE = "12 kmol/hr"
COMPS = ["BENZENE"]
STREAMS = ["SIDE"]
[[COLUMN.VARY]]
TYPE = "SDRAW:FEED"
STREAM = "SIDE"
LB = 0.01
UB = 0.9
)";
  std::string open;
  eo_pass_matches_run(file.string(), {"BENZENE", "TOLUENE"}, 1e-7, open);
  kdx::test::Json e;
  ASSERT_TRUE(kdx::test::Parser(open).parse(e));
  EXPECT_LT(e["residual_norm"].n(), 1e-9);
  int sides = 0;
  for (const kdx::test::Json& s : e["results"]["streams"].arr) {
    if (s["id"].str != "SIDE") continue;
    ++sides;
    EXPECT_NEAR(s["flows"]["BENZENE"].n() * 3600.0, 12.0, 1e-7);
    // Not the fraction given (0.25 of the feed's 50 kmol/h of benzene drawn as 12.5 kmol/h in all).
    EXPECT_GT(s["flow"].n() * 3600.0, 13.0);
  }
  EXPECT_EQ(sides, 1);
}

// A heat stream on stage 7 whose duty the column varies to put 92 mol % benzene in the
// distillate, under 3P-NEWTON and NEWTON. The energy-balance start of the three-phase open pass had
// no row for the varied duty (-6 "NO CONVERGENCE IN CMBAL"); and the flowsheet held the heat
// stream's duty beside the design specification that fixes it, an open system of one row too many
// that passed only because the converged column already met every row. The flowsheet now frees
// the varied duty as it frees a varied feed flow: one held unknown fewer (the feed's seven), the
// target met, and the column's energy balance closed with the heat stream's solved duty.
TEST(EoPass, AVariedHeatStreamIsTheFlowsheetsToFree) {
  for (const char* algorithm : {"3P-NEWTON", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    const char* dir = std::getenv("TEST_TMPDIR");
    const fs::path file = fs::path(dir ? dir : "/tmp") / (std::string("eo-pass-heat-stream-") + algorithm + ".toml");
    std::ofstream(file) << R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[STREAMS.HS]
DUTY = "100 kW"
[COLUMN]
ID = "FD"
NSTAGE = 10
ALGORITHM = ")" << algorithm << R"("
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }, { STREAM = "HS", STAGE = 7 }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
)" << (std::string(algorithm) == "NEWTON" ? "" : "L2-COMPS = [\"TOLUENE\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 10 }]\n")
                      << R"([COLUMN.COL-SPECS]
RR = 2.0
D = "50 kmol/hr"
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.92
COMPS = ["BENZENE"]
STREAMS = ["DIST"]
[[COLUMN.VARY]]
TYPE = "HEAT-STREAM"
STREAM = "HS"
LB = "-2 MW"
UB = "3 MW"
)";
    std::string open;
    eo_pass_matches_run(file.string(), {"BENZENE", "TOLUENE"}, 1e-7, open);
    kdx::test::Json e;
    ASSERT_TRUE(kdx::test::Parser(open).parse(e));
    EXPECT_EQ(e["held_inlet_unknowns"].n(), 7);
    const kdx::test::Json& res = e["results"];
    Real in = 0.0, out = 0.0, big = 0.0, hs = 0.0, dist = -1.0;
    for (const kdx::test::Json& s : res["streams"].arr) {
      const Real h = s["flow"].n() * s["enthalpy"].n();
      (s["kind"].str == "feed" ? in : out) += h;
      big = std::max(big, std::fabs(h));
      if (s["id"].str == "DIST") dist = s["x"]["BENZENE"].n();
    }
    for (const kdx::test::Json& h : res["heat_streams"].arr)
      if (h["id"].str == "HS") hs = h["duty"].n();
    EXPECT_NEAR(dist, 0.92, 1e-9);
    // The duty found is the column's, not the 100 kW given as its start.
    EXPECT_GT(hs, 2.0e5);
    EXPECT_NEAR(in + hs + res["duties"]["condenser"].n() + res["duties"]["reboiler"].n(), out, 1e-6 * big);
  }
}

// The engine may switch a block to its equation-oriented mode straight after a plain run, solved
// without the engine's solver: the 3-PHASE column then never set its Newton formulation up from
// its column (the block does that after a solve only with the engine's solver on), and the open
// pass read the inside-out method's specification state: its energy-balance start was four rows
// short and the request ended -6 with no message. The engine's first request now asks the block
// to solve first; it restarts from the column it holds, so the column is the one converged (to its
// tolerance), and the open system at it is square with its rows met to that tolerance.
TEST(EoPass, AnOpenRequestRightAfterAPlainRunServesThatColumn) {
  kdx::test::HostRun r;
  eo_pass_converged("examples/water-butanol.toml", r);
  const Int n = r.nstg();
  std::vector<Real> t;
  for (Int j = 1; j <= n; ++j) t.push_back(r.stage(kEoPassTemperature, j));
  kdx::test::eo_call(r, kdx::host::EoRequests{});
  ASSERT_EQ(r.status, 0) << r.messages;
  // The restart iterates once more, within the column's own tolerance (a fresh start moves them by
  // a kelvin).
  for (Int j = 1; j <= n; ++j) EXPECT_NEAR(r.stage(kEoPassTemperature, j), t[size_t(j - 1)], 1e-4) << "stage " << j;
  kdx::host::EoRequests q;
  q.names = q.values_out = q.residuals = true;
  kdx::test::eo_call(r, q);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nvar = r.I(1101), neqn = r.I(1102);
  Int nin = static_cast<Int>(r.b.inlets.size()), first = 0, held = 0;
  KDXRUTL_SIN_VLOC(&r.b.pointer, &nin, &first, &held);
  EXPECT_EQ(nvar, neqn + held);
  const Int at = r.b.wkoffv[299 - 1];
  ASSERT_GE(at, 1);
  const Real* f = &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + at - 1).r;
  Real worst = 0.0;
  for (Int k = 0; k < neqn; ++k) worst = std::max(worst, std::fabs(f[k]));
  EXPECT_LT(worst, 1e-5);
}

// The rows of the three-phase Newton system are the equations the inside-out method solves: the
// water-butanol column converged by 3-PHASE to a tight outside-loop tolerance (1e-10), its state
// packed into the open system's unknowns and unpacked again, meets every scaled row (component and
// energy balances, both liquids' equilibria on the property method itself, the specifications, the
// streams) to round-off: the worst is some 4e-12.
TEST(EoPass, AThreePhaseColumnConvergedTightlyMeetsEveryRow) {
  toml::table table = toml::parse_file((kEoPassSource / "examples/water-butanol.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1.0e-10);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::test::eo_call(r, kdx::host::EoRequests{});
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::host::EoRequests q;
  q.values_out = q.residuals = true;
  kdx::test::eo_call(r, q);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int neqn = r.I(1102);
  const Int at = r.b.wkoffv[299 - 1];
  ASSERT_GE(at, 1);
  const Real* f = &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + at - 1).r;
  Real worst = 0.0;
  Int where = 0;
  for (Int k = 0; k < neqn; ++k)
    if (std::fabs(f[k]) > worst) worst = std::fabs(f[k]), where = k + 1;
  EXPECT_TRUE(KDXR_RDREA8.on(kdx::rdrea8::RIGOROUS)) << "the rows on the property method";
  EXPECT_LT(worst, 1e-10) << "row " << where;
  // The pass keeps the draw fractions for the next run behind the retained rate-based pointer
  // words 7 (liquid 1), 8 (liquid 2) and 9 (vapour) after INTV 1856; word 6, the rate-based
  // electrolyte film area's, once took the first liquid's.
  EXPECT_EQ(r.I(1856 + 6), DMS_GLOBAL.i(kdx::dmsw::IMISS));
  EXPECT_NE(r.I(1856 + 7), 0);
  EXPECT_NE(r.I(1856 + 9), 0);
}

// Murphree trays on the three-phase Newton path under `eo`: the water-butanol column with trays
// 2 to 9 at 0.7, its feed 40 % vapour at 1.1 atm and a second one 60 % vapour at 1.3 atm onto
// tray 5, their vapour parts to tray 4, so that tray's entering vapour mixes the feeds' vapour
// with the vapour from tray 5. The open system carries the feeds' unknowns in the tray's rows (it
// stopped by name before) and splits the feeds as the column does: each at its own pressure (at
// the tray's it brought another split and the open column failed its audit, -100; the two feeds
// in turn) and with the second liquid beside the vapour (a two-phase split gave another vapour).
// Against the closed column: its answer leaves the open rows at the closed solve's tolerance,
// every stage's vapour agrees, the duties, the audit (whose dew check on a Murphree tray inverts
// y = y_in + E (K x - y_in) with the feeds' vapour in y_in), the balances.
TEST(EoPass, MurphreeTraysTakeTheirFeedsVapourInTheThreePhaseOpenSystem) {
  toml::table t = toml::parse_file((kEoPassSource / "examples/water-butanol.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("EFF", "MURPHREE");
  toml::array eff;
  for (int64_t s = 2; s <= 9; ++s) eff.push_back(toml::table{{"STAGE", s}, {"EFF", 0.7}});
  col.insert_or_assign("STAGE-EFF", eff);
  t["STREAMS"]["FEED"].as_table()->insert_or_assign("VFRAC", 0.4);
  // A second feed onto tray 5 at another pressure: the two are split in turn, each at its own.
  t["STREAMS"].as_table()->insert_or_assign(
      "FEED2", toml::table{{"VFRAC", 0.6}, {"PRES", "1.3 atm"}, {"TOTAL-FLOW", "30 kmol/hr"},
                           {"MOLE-FRAC", toml::table{{"WATER", 0.8}, {"1-BUTANOL", 0.15}, {"METHANOL", 0.05}}}});
  col.insert_or_assign("FEEDS", toml::array{toml::table{{"STREAM", "FEED"}, {"STAGE", 5}},
                                            toml::table{{"STREAM", "FEED2"}, {"STAGE", 5}}});
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path file = fs::path(dir ? dir : "/tmp") / "eo-pass-murphree-3p.toml";
  std::ofstream(file) << t;
  std::string open;
  eo_pass_matches_run(file.string(), {"WATER", "1-BUTANOL", "METHANOL"}, 1e-6, open);
  int rc = 0;
  const std::string closed = eo_pass_command({"run", "--json", file.string()}, rc);
  kdx::test::Json r, e;
  ASSERT_TRUE(kdx::test::Parser(closed).parse(r));
  ASSERT_TRUE(kdx::test::Parser(open).parse(e));
  EXPECT_LT(e["residual_norm"].n(), 1e-8);
  EXPECT_EQ(e["status"].n(), 0);
  const auto& rs = r["stages"].arr;
  const auto& es = e["results"]["stages"].arr;
  ASSERT_EQ(rs.size(), es.size());
  for (size_t k = 0; k < rs.size(); ++k)
    for (const char* c : {"WATER", "1-BUTANOL", "METHANOL"})
      EXPECT_NEAR(es[k]["y"][c].n(), rs[k]["y"][c].n(), 1e-7) << "stage " << k + 1 << " " << c;
  EXPECT_LT(e["results"]["audit"]["dew_point"]["error"].n(), 1e-7);
}

// The three-phase open system in its stream form: the water-butanol column under `eo` solves to
// status 0 and is the 3-PHASE column of the same file (the duties within 1e-6 relative). Against
// physics, from the document: the products close every component balance of the feed, and on
// every stage with two liquids they are in liquid-liquid equilibrium (equal fugacities). The
// pumparound column's open system solves too.
TEST(EoPass, WaterButanolStreamFormIsTheThreePhaseColumn) {
  const std::string file = (kEoPassSource / "examples/water-butanol.toml").string();
  std::string open;
  EXPECT_GE(eo_pass_matches_run(file, {"WATER", "1-BUTANOL", "METHANOL"}, 1e-6, open), 2) << "water makes a second liquid";
  // The streams' unknowns carry their streams' and components' names (the three-phase set-up
  // once left them blank, every stream unknown the same name).
  EXPECT_NE(open.find("\"name\":\"WB.FEED.STR.WATER\""), std::string::npos);
  EXPECT_NE(open.find("\"name\":\"WB.BTMS.STR.MOLES\""), std::string::npos);

  const std::string pa = (kEoPassSource / "examples/benzene-toluene-pumparound.toml").string();
  int rc = 0;
  const std::string out = eo_pass_command({"eo", "--json", pa}, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("\"status\":0"), std::string::npos) << out.substr(0, 400);
}

// The stabiliser whose condenser decants its water: the open system carries the decanter's return
// fractions as unknowns of its own and ends where the three-phase column does (to that column's
// own tolerance, an audit of about 1e-4), its condenser holding two liquids in equilibrium; the
// decanter returns two thirds of the hydrocarbon liquid and none of the water.
TEST(EoPass, DecanterColumnsOpenSystemIsTheThreePhaseColumn) {
  const std::string file = (kEoPassSource / "examples/stabiliser-decanter.toml").string();
  std::string open;
  const char* comps[] = {"PROPANE", "ISOBUTANE", "N-BUTANE", "ISOPENTANE", "N-PENTANE", "N-HEXANE", "WATER"};
  EXPECT_GE(eo_pass_matches_run(file, std::vector<const char*>(std::begin(comps), std::end(comps)), 2e-5, open), 1);
  kdx::test::Json e;
  ASSERT_TRUE(kdx::test::Parser(open).parse(e));
  const kdx::test::Json& res = e["results"];
  int returns = 0;
  for (const kdx::test::Json& v : e["variables"].arr)
    if (v["name"].str == "STAB.SPC.DEC_L1RFRC_1") {
      EXPECT_NEAR(v["value"].n(), 0.6667, 1e-12);
      ++returns;
    }
  EXPECT_EQ(returns, 1);
  const kdx::test::Json& top = res["stages"].arr.at(0);
  Real lpg = 0.0, water = 0.0;
  for (const kdx::test::Json& s : res["streams"].arr) {
    if (s["id"].str == "LPG") lpg = s["flow"].n();
    if (s["id"].str == "H2O") water = s["flow"].n();
  }
  EXPECT_NEAR(lpg, (1.0 - 0.6667) * top["L1"].n(), 1e-9 * lpg);
  EXPECT_NEAR(water, top["L2"].n(), 1e-9 * water);
}

// A converged three-phase Newton solve keeps its draw fractions for the block's next pass: the
// decanting stabiliser's three retained areas hold the fractions of its solved column, stamped with their
// length (the draws of each phase an item holds take all of it; the decanter returns the given two thirds of its
// hydrocarbon liquid and none of its water). The open pass starts from them: with the working
// fractions spoilt, the pass puts back the kept ones and the column's rows are met there.
TEST(EoPass, AThreePhaseColumnsKeptDrawFractionsStartItsOpenPass) {
  toml::table table = toml::parse_file((kEoPassSource / "examples/stabiliser-decanter.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NEWTON");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  // Kept by the run itself, each area stamped with its length in its last word.
  for (int k = 0; k < 3; ++k) {
    Int handle = r.I(1856 + 7 + k);
    ASSERT_NE(handle, 0) << k;
    const Int len = DMS_LENTHR(&handle);
    ASSERT_GE(len, 2) << k;
    EXPECT_EQ(kdx::dms::plex(DMS_LOCATR(&handle) + len - 1).r, Real(len)) << k;
  }
  kdx::test::eo_call(r, kdx::host::EoRequests{});  // the engine's first request solves the column first
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int ni = TPSR_RD3X1.i(6), dec = r.nstg() + 1;
  const auto iw = [](Int at) { return &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::IAREA) + at - 1).i; };
  const auto rw = [](Int at) { return &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + at - 1).r; };
  std::vector<std::vector<Real>> kept(3);
  for (int k = 0; k < 3; ++k) {
    const Int* dp = iw(KDXR_RDWORK.i(kdx::rdwork::OUT1_START + 4 * k));
    const Int* dd = iw(KDXR_RDWORK.i(kdx::rdwork::OUT1_TO + 4 * k));
    Real* f = rw(KDXR_RDWORK.i(kdx::rdwork::OUT1_FRAC + 4 * k));
    const Int n = dp[ni] - 1;
    ASSERT_GT(n, 0) << k;
    const Real* area = &kdx::dms::plex(VT_VTIDX1.i(kdx::vtidx1::DRAW_L + k)).r;
    EXPECT_EQ(area[n], Real(n + 1)) << k;
    for (Int e = 0; e < n; ++e) EXPECT_EQ(area[e], f[e]) << k << " " << e;
    for (Int j = 1; j <= ni; ++j) {
      // The fractions of a phase the item holds.
      if (dp[j] == dp[j - 1] || (r.I(int(KDXR_RDINDX.i(79 + k) + j - 1)) & 1) == 0) continue;
      Real sum = 0.0, back = 0.0;
      for (Int e = dp[j - 1]; e < dp[j]; ++e) sum += f[e - 1], back += dd[e - 1] >= 1 ? f[e - 1] : 0.0;
      EXPECT_NEAR(sum, 1.0, 1e-12) << k << " item " << j;
      if (j == dec && k < 2) {
        EXPECT_NEAR(back, k == 0 ? 0.6667 : 0.0, 1e-12) << k;
      }
    }
    kept[size_t(k)].assign(area, area + n);
    std::fill(f, f + n, 0.5);
  }
  kdx::host::EoRequests q;
  q.values_out = q.residuals = true;
  kdx::test::eo_call(r, q);
  ASSERT_EQ(r.status, 0) << r.messages;
  for (int k = 0; k < 3; ++k) {
    const Real* f = rw(KDXR_RDWORK.i(kdx::rdwork::OUT1_FRAC + 4 * k));
    for (size_t e = 0; e < kept[size_t(k)].size(); ++e) EXPECT_EQ(f[e], kept[size_t(k)][e]) << k << " " << e;
  }
  const Int neqn = r.I(1102), at = r.b.wkoffv[299 - 1];
  ASSERT_GE(at, 1);
  const Real* res = rw(at);
  Real worst = 0.0;
  for (Int e = 0; e < neqn; ++e) worst = std::max(worst, std::fabs(res[e]));
  EXPECT_LT(worst, 1e-5);
}

// A reactive column's open system: its equilibrium rows stand beside the streams' rows. Its
// equation-oriented pass once read the stored reaction lists of a block that had placed none.
TEST(EoPass, ReactiveColumnSolves) {
  const std::string file = (kEoPassSource / "examples/butane-isomerisation.toml").string();
  int rc = 0;
  const std::string out = eo_pass_command({"eo", "--json", file}, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("\"status\":0"), std::string::npos) << out.substr(0, 400);
  EXPECT_NE(out.find("\"passed\":true"), std::string::npos);
}

// The open pass tells the stage rows which model each stage carries and where vapour enters from
// outside the column's own vapour stream: with Murphree efficiencies every stage above the
// reboiler is an efficiency stage, and the stage above an above-stage feed takes its vapour.
TEST(EoPass, EfficiencyStagesAndTheFeedVapourStageAreMarked) {
  kdx::test::HostRun r;
  eo_pass_converged("examples/benzene-toluene-efficiency.toml", r);
  const Int n = r.nstg();
  ASSERT_EQ(n, 15);
  Int* code = eo_pass_stage_words(kdx::rdwrk2::HY_KIND);
  Int* flag = eo_pass_stage_words(kdx::rdwrk2::HY_VFLAG);
  ASSERT_NE(code, nullptr);
  ASSERT_NE(flag, nullptr);
  for (Int j = 0; j < n; ++j) code[j] = 9, flag[j] = 9;  // stale words the pass must rewrite
  kdx::host::EoRequests q;
  q.names = true;
  kdx::test::eo_call(r, q);
  ASSERT_EQ(r.status, 0) << r.messages;
  for (Int j = 1; j <= n; ++j) {
    EXPECT_EQ(code[j - 1], j < n ? 1 : 0) << "stage " << j;
    EXPECT_EQ(flag[j - 1], j == 7 ? 1 : 0) << "stage " << j;  // the feed enters above stage 8
  }
}

// The three-phase open pass tells its stage rows the same: on the water-butanol column (no
// efficiencies, no sections) no stage carries a stage model or takes vapour from outside, whatever
// the words held before the pass.
TEST(EoPass, ThreePhaseOpenPassMarksItsStages) {
  kdx::test::HostRun r;
  eo_pass_converged("examples/water-butanol.toml", r);
  const Int n = r.nstg();
  Int* code = eo_pass_stage_words(kdx::rdwrk2::HY_KIND);
  Int* flag = eo_pass_stage_words(kdx::rdwrk2::HY_VFLAG);
  ASSERT_NE(code, nullptr);
  ASSERT_NE(flag, nullptr);
  for (Int j = 0; j < n; ++j) code[j] = 9, flag[j] = 9;
  // As the engine does: the block solves itself in the engine's mode, then is asked for its sizes.
  kdx::host::EoRequests own;
  own.modular = true;
  kdx::test::eo_call(r, own);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::test::eo_call(r, kdx::host::EoRequests{});
  ASSERT_EQ(r.status, 0) << r.messages;
  for (Int j = 0; j < n; ++j) code[j] = 9, flag[j] = 9;
  kdx::host::EoRequests q;
  q.names = true, q.values_out = true;
  kdx::test::eo_call(r, q);
  ASSERT_EQ(r.status, 0) << r.messages;
  for (Int j = 1; j <= n; ++j) {
    EXPECT_EQ(code[j - 1], 0) << "stage " << j;
    EXPECT_EQ(flag[j - 1], 0) << "stage " << j;
  }
}

// A rate-based absorber whose liquid films are divided into ten reacting regions: its interior
// points make the open system (1496 unknowns) larger than the vectors the column's counts alone
// would lay out. They once overran their areas, each over the next: the unknowns' names read as
// the bytes of numbers and the open Newton step failed on a "singular" Jacobian of a column that
// had converged. Now the vectors are laid out from the size the block reports first: every name
// is text and its own, and the open system solves to the column, its audit passed.
TEST(EoPass, ADividedFilmsOpenSystemFitsItsVectors) {
  const std::string file = (kEoPassSource / "examples/absorber-reacting-film-rate-based.toml").string();
  int rc = 0;
  const std::string out = eo_pass_command({"eo", "--json", file}, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("\"status\":0"), std::string::npos) << out.substr(0, 400);
  const size_t at = out.find("\"variable_count\":");
  ASSERT_NE(at, std::string::npos);
  const long nvar = std::stol(out.substr(at + 17));
  EXPECT_GT(nvar, 1000);
  std::vector<std::string> names;
  const std::string key = "{\"name\":\"";
  const size_t eqs = out.find("\"equations\":");
  for (size_t p = out.find(key); p != std::string::npos && p < eqs; p = out.find(key, p + 1)) {
    const size_t from = p + key.size(), to = out.find('"', from);
    ASSERT_NE(to, std::string::npos);
    names.push_back(out.substr(from, to - from));
  }
  EXPECT_EQ(static_cast<long>(names.size()), nvar);
  const auto text = [](const std::string& n) {
    return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c > ' ' && c < 127; });
  };
  EXPECT_EQ(std::count_if(names.begin(), names.end(), text), nvar);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_NE(out.find("\"passed\":true"), std::string::npos);
}

// Open feed flashes of a rate-based column: the pass names and fills the flash unknowns and the
// engine solves the system (the requests' answers were once dropped, and the engine went on with
// vectors never filled, ending on a "singular" Jacobian).
TEST(EoPass, ARateBasedColumnsOpenFeedsAreSolved) {
  const std::string file = (kEoPassSource / "examples/benzene-toluene-rate-based.toml").string();
  int rc = 0;
  const std::string out = eo_pass_command({"eo", "--json", "--open-feeds", file}, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("\"status\":0"), std::string::npos) << out.substr(0, 400);
  EXPECT_NE(out.find("FL_VFRAC"), std::string::npos) << out.substr(0, 400);
  EXPECT_EQ(out.find("singular"), std::string::npos) << out.substr(0, 400);
}

// The decanting stabiliser under 3P-NEWTON with n-butane isomerising by a first-order rate law in
// the liquid held on stages 2 to 6 (2 kmol a stage). Its open system holds the hold-up as an
// unknown named with its basis, once (the names request read the stages' hold-up bases from no
// list and ended the process), and solves to the column `run` solved: the same products and, on
// every stage, the same isobutane made (the results rebuilt the reaction terms from work blocks
// nothing fills, so the generation came out 0 and the audit failed the column, -100). Its decanter
// dissolves all its water: the pass starts from the draw fractions the converged column kept, with
// that second liquid at no flow, whose rows read 0/0 until the pass gave it its floor (the
// residuals request ended -6).
TEST(EoPass, AThreePhaseColumnWithAReactionInItsHeldLiquidIsTheColumnItSolved) {
  toml::table table = toml::parse_file((kEoPassSource / "examples/stabiliser-decanter.toml").string());
  table.insert_or_assign(
      "REACTIONS",
      toml::table{{"ISOM", toml::table{{"STOIC", toml::array{toml::table{
                                                     {"TYPE", "KINETIC"},
                                                     {"PHASE", "L"},
                                                     {"COEF", toml::table{{"N-BUTANE", -1}, {"ISOBUTANE", 1}}}}}},
                                       {"RATE-CON", toml::array{toml::table{
                                                        {"REACNO", 1}, {"PRE-EXP", 50.0}, {"ACT-ENERGY", 3.0e7}}}},
                                       {"POWLAW-EXP", toml::array{toml::table{
                                                          {"REACNO", 1}, {"COMP", "N-BUTANE"}, {"EXPONENT", 1.0}}}}}}});
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("REAC-STAGES", toml::array{toml::table{{"STAGE1", 2}, {"STAGE2", 6}, {"REACTIONS", "ISOM"}}});
  col.insert_or_assign("HOLD-UP", toml::array{toml::table{{"STAGE1", 2}, {"STAGE2", 6}, {"MOLE-LHLDP", 2.0}}});
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path file = fs::path(dir ? dir : "/tmp") / "eo-pass-stabiliser-kinetic.toml";
  {
    std::ofstream out(file);
    out << table << "\n";
  }
  int rc = 0;
  const std::string closed = eo_pass_command({"run", "--json", file.string()}, rc);
  ASSERT_EQ(rc, 0);
  const std::string open = eo_pass_command({"eo", "--json", file.string()}, rc);
  ASSERT_EQ(rc, 0) << open.substr(0, 400);
  EXPECT_NE(open.find("\"name\":\"STAB.BLK.MOLE_LHLDP_2_6\""), std::string::npos);
  EXPECT_EQ(open.find("MOLE_LHLDP_2_6", open.find("MOLE_LHLDP_2_6") + 1), std::string::npos);
  kdx::test::Json r, e;
  ASSERT_TRUE(kdx::test::Parser(closed).parse(r) && kdx::test::Parser(open).parse(e));
  ASSERT_EQ(e["status"].n(), 0) << open.substr(0, 400);
  const kdx::test::Json& res = e["results"];
  EXPECT_TRUE(res["audit"]["passed"].b);
  Real made = 0.0;
  for (size_t j = 0; j < r["stages"].arr.size(); ++j) {
    const Real want = r["stages"].arr[j]["generation"]["ISOBUTANE"].n();
    made += want;
    EXPECT_NEAR(res["stages"].arr[j]["generation"]["ISOBUTANE"].n(), want, 1e-9 * std::fabs(want) + 1e-15) << j + 1;
    EXPECT_NEAR(res["stages"].arr[j]["generation"]["N-BUTANE"].n(), -want, 1e-9 * std::fabs(want) + 1e-15) << j + 1;
  }
  EXPECT_GT(made, 1e-3);
  for (size_t k = 0; k < r["streams"].arr.size(); ++k)
    for (const char* c : {"ISOBUTANE", "N-BUTANE", "WATER"}) {
      const Real want = r["streams"].arr[k]["flows"][c].n();
      // Traces to 1e-9 of the feed's 0.028 kmol/s.
      EXPECT_NEAR(res["streams"].arr[k]["flows"][c].n(), want, 1e-9 * std::fabs(want) + 3e-11) << k << " " << c;
    }
}

// The same stabiliser with the isomerisation at chemical equilibrium on stages 2 to 6 (ln K =
// -1 + 700/T on the liquid's mole fractions): the open system's preparation sets the chemistry's
// reference scale nobody gave, the largest |ln K| of its reacting stages (at least 1), and answers
// the request (it stopped there as not built).
TEST(EoPass, AThreePhaseColumnsChemistryGetsItsReferenceScale) {
  toml::table table = toml::parse_file((kEoPassSource / "examples/stabiliser-decanter.toml").string());
  table.insert_or_assign(
      "REACTIONS", toml::table{{"ISOM", toml::table{{"STOIC", toml::array{toml::table{
                                                           {"TYPE", "EQUILIBRIUM"},
                                                           {"PHASE", "L"},
                                                           {"KBASIS", "MOLE-FRAC"},
                                                           {"K-STOIC", toml::array{-1.0, 700.0, 0.0, 0.0}},
                                                           {"COEF", toml::table{{"N-BUTANE", -1}, {"ISOBUTANE", 1}}}}}}}}});
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("REAC-STAGES", toml::array{toml::table{{"STAGE1", 2}, {"STAGE2", 6}, {"REACTIONS", "ISOM"}}});
  col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", 1}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  Real want = 1.0;
  for (Int j = 2; j <= 6; ++j) want = std::max(want, std::fabs(-1.0 + 700.0 / r.stage(107, j)));
  ASSERT_GT(want, 1.0);  // the column's own, not the floor
  DU_RDREA4.r(2) = DMS_RGLOB.r(kdx::dmsw::RMISS);
  kdx::host::EoRequests q;
  q.values_out = true;
  kdx::test::eo_call(r, q);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_NEAR(DU_RDREA4.r(2), want, 1e-6 * want);
}
