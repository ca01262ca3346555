// No column ends with status 0 while its answer is wrong: every example under every algorithm
// that applies to it, and small columns of the kinds that used to end 0 with a wrong answer, run
// through `koldrax run --json`. A run either fails (negative status) or passes the model's
// end-of-run audit and, independently here, the balances of its document: every component over
// the whole column and over every top section of stages, the column's energy balance, mole
// fractions summing to one, and no stage whose liquid is its vapour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/command.h"
#include "tests/support/json.h"
#include "tests/support/param_name.h"

namespace fs = std::filesystem;

namespace {

using kdx::test::Json;
using kdx::test::Parser;

const fs::path kAuditTableSource = KDX_SOURCE_DIR;

// Balances close to this fraction of the flows they compare: a hundred times the default
// outside-loop tolerance, far above what a converged column leaves and far below what a wrong
// one does (percent-sized misses).
constexpr double kBalance = 1e-2;

// A column specification a converged run must meet, by its input key: RR, D, BR, MASS-B, QN, D:F.
struct Held {
  std::string key;
  double value;  // SI: kmol/s, kg/s, W
};

struct Case {
  std::string file;       // under the source tree
  std::string algorithm;  // replaces the file's ALGORITHM ("" keeps it)
  std::string extra;      // lines added under [COLUMN]
  bool reactions = false; // components are made and used: the total mass is what balances
  std::vector<Held> held = {};
  // A column whose solve ends with a warning and a wrong answer: the status the audit ends it with
  // (0: no such expectation).
  int fails_with = 0;
};

std::string label(const Case& c) {
  // The example and the case-test column of one name are different columns.
  const bool example = c.file.rfind("examples/", 0) == 0;
  std::string s = (example ? "" : "column ") + fs::path(c.file).stem().string() + " " + c.algorithm;
  if (c.extra.find("ABSORBER") != std::string::npos) s += " absorber form";
  if (c.extra.find("NESTED") != std::string::npos) s += " nested";
  if (!c.held.empty()) s += " specifications held";
  return s;
}
void PrintTo(const Case& c, std::ostream* os) { *os << label(c); }

// The file with its algorithm and extra lines, in the test's own scratch folder.
fs::path prepare(const Case& c) {
  std::string name = kdx::test::test_name(label(c));
  const fs::path dir = fs::path(::testing::TempDir()) / ("kdx_audit_" + name);
  fs::create_directories(dir);
  const fs::path copy = dir / (name + ".toml");
  std::ifstream in(kAuditTableSource / c.file);
  std::ofstream out(copy);
  for (std::string line; std::getline(in, line);) {
    if (!c.algorithm.empty() && line.rfind("ALGORITHM", 0) == 0) continue;
    if (c.extra.find("ABSORBER") != std::string::npos && line.rfind("ABSORBER", 0) == 0) continue;
    out << line << "\n";
    if (line == "[COLUMN]") {
      if (!c.algorithm.empty()) out << "ALGORITHM = \"" << c.algorithm << "\"\n";
      out << c.extra;
    }
  }
  return copy;
}

double rel(double a, double b, double scale) { return std::fabs(a - b) / std::max(scale, 1e-300); }

// Component flows of the document's streams, by kind and stage.
struct Flows {
  std::map<std::string, double> feed_upto, product_upto;  // over stages up to a limit
};

// Sections of stages 1..j: what the feeds on them and the vapour rising into stage j from below
// bring equals what their products and the liquid falling from stage j take away, component by
// component. A feed on stage j + 1 may send its vapour into stage j, so that section is skipped.
void check_sections(const Json& doc, const std::vector<std::string>& comps) {
  const auto& st = doc["stages"].arr;
  const auto& streams = doc["streams"].arr;
  const size_t n = st.size();
  double total = 0;
  for (const auto& s : streams)
    if (s["kind"].str == "feed") total += s["flow"].n();
  auto drawn = [&](size_t stage, const char* phase) {
    std::map<std::string, double> f;
    for (const auto& c : comps) f[c] = 0.0;
    for (const auto& s : streams)
      if (s["kind"].str == "product" && size_t(s["stage"].n()) == stage && s["phase"].str == phase)
        for (const auto& c : comps) f[c] += s["flows"][c].n();
    return f;
  };
  for (size_t j = 1; j < n; ++j) {
    bool feed_below = false;
    std::map<std::string, double> in, out;
    for (const auto& s : streams) {
      const size_t at = size_t(s["stage"].n());
      if (s["kind"].str == "feed" && at == j + 1) feed_below = true;
      if (at > j) continue;
      for (const auto& c : comps) (s["kind"].str == "feed" ? in : out)[c] += s["flows"][c].n();
    }
    if (feed_below) continue;
    const auto& above = st[j - 1];
    const auto& below = st[j];
    const auto lside = drawn(j, "L");
    const auto vside = drawn(j + 1, "V");
    const double lfall = above["L"].n(), vrise = below["V"].n();
    double ldraw = 0, vdraw = 0;
    for (const auto& c : comps) ldraw += lside.at(c), vdraw += vside.at(c);
    for (const auto& c : comps) {
      const double i = in[c] + (vrise - vdraw) * below["y"][c].n();
      const double o = out[c] + (lfall - ldraw) * above["x"][c].n();
      EXPECT_LT(rel(i, o, std::max(std::max(i, o), 1e-6 * total)), kBalance)
          << "stages 1-" << j << " " << c << " in " << i << " out " << o;
    }
  }
}

void check_document(const Json& doc, bool reactions) {
  std::vector<std::string> comps;
  for (const auto& c : doc["components"].arr) comps.push_back(c.str);
  ASSERT_GE(comps.size(), 1u);
  std::map<std::string, double> in, out;
  double mass_in = 0, h_in = 0, h_out = 0, scale_h = 0, q = 0;
  for (const auto& s : doc["streams"].arr) {
    const bool feed = s["kind"].str == "feed";
    for (const auto& c : comps) (feed ? in : out)[c] += s["flows"][c].n();
    if (feed) mass_in += s["flow"].n();
    const double h = s["flow"].n() * s["enthalpy"].n();
    (feed ? h_in : h_out) += h;
    scale_h = std::max(scale_h, std::fabs(h));
  }
  double kg_in = 0, kg_out = 0;
  for (const auto& s : doc["streams"].arr) (s["kind"].str == "feed" ? kg_in : kg_out) += s["mass_flow"].n();
  EXPECT_LT(rel(kg_out, kg_in, kg_in), kBalance);
  if (!reactions) {
    for (const auto& c : comps) EXPECT_LT(rel(out[c], in[c], std::max(in[c], 1e-6 * mass_in)), kBalance) << c;
  }
  const auto& stages = doc["stages"].arr;
  for (const auto& st : stages)
    if (st["Q"].kind == Json::Number) q += st["Q"].n(), scale_h = std::max(scale_h, std::fabs(st["Q"].n()));
  for (const auto& hs : doc["heat_streams"].arr)
    if (hs["kind"].str == "feed") q += hs["duty"].n();
  // A pumparound's cooler or heater is a duty of its own, after the stages'.
  for (const auto& pa : doc["duties"]["pumparounds"].arr)
    if (pa.kind == Json::Number) q += pa.n(), scale_h = std::max(scale_h, std::fabs(pa.n()));
  EXPECT_LT(rel(h_in + q, h_out, scale_h), kBalance) << "energy in " << h_in << " heat " << q << " out " << h_out;
  for (const auto& st : stages) {
    double sx = 0, sy = 0;
    bool one_phase_in_two = st["L"].n() > 0 && st["V"].n() > 0;
    for (const auto& c : comps) {
      sx += st["x"][c].n(), sy += st["y"][c].n();
      if (std::fabs(st["x"][c].n() - st["y"][c].n()) > 1e-4) one_phase_in_two = false;
    }
    EXPECT_NEAR(sx, 1.0, 1e-6) << "stage " << st["stage"].n();
    EXPECT_NEAR(sy, 1.0, 1e-6) << "stage " << st["stage"].n();
    EXPECT_FALSE(one_phase_in_two && comps.size() > 1) << "stage " << st["stage"].n() << ": liquid equals vapour";
    // Each liquid of a three-phase stage holding vapour is a liquid, not the vapour again.
    for (const char* q : {"1", "2"}) {
      const Json& lq = st[std::string("L") + q];
      const Json& xq = st[std::string("x") + q];
      if (lq.kind != Json::Number || !(lq.n() > 0) || !(st["V"].n() > 0) || xq.kind != Json::Object) continue;
      bool vapour = true;
      for (const auto& c : comps)
        if (std::fabs(xq[c].n() - st["y"][c].n()) > 1e-4) vapour = false;
      EXPECT_FALSE(vapour && comps.size() > 1) << "stage " << st["stage"].n() << ": liquid " << q << " equals vapour";
    }
    EXPECT_GT(st["T"].n(), 0.0);
  }
  if (doc["duties"]["pumparounds"].arr.empty() && !reactions) check_sections(doc, comps);
}

// The column specifications worked out from the document: the distillate is the stage-1
// product, the bottoms the last stage's liquid product; a stage's L includes its liquid product.
void check_held(const Json& doc, const std::vector<Held>& held) {
  const auto& st = doc["stages"].arr;
  const size_t n = st.size();
  double d = 0, b = 0, b_kg = 0, f = 0;
  for (const auto& s : doc["streams"].arr) {
    if (s["kind"].str == "feed") f += s["flow"].n();
    if (s["kind"].str != "product") continue;
    if (size_t(s["stage"].n()) == 1) d += s["flow"].n();
    if (size_t(s["stage"].n()) == n && s["phase"].str == "L") b += s["flow"].n(), b_kg += s["mass_flow"].n();
  }
  for (const auto& h : held) {
    double got = 0;
    if (h.key == "RR") got = (st[0]["L"].n() - d) / d;
    else if (h.key == "D") got = d;
    else if (h.key == "BR") got = st[n - 1]["V"].n() / b;
    else if (h.key == "MASS-B") got = b_kg;
    else if (h.key == "QN") got = doc["duties"]["reboiler"].n();
    else if (h.key == "D:F") got = d / f;
    else ADD_FAILURE() << "no rule for " << h.key;
    EXPECT_LT(rel(got, h.value, std::fabs(h.value)), kBalance) << h.key << " " << got << " for " << h.value;
  }
}

class AuditTable : public ::testing::TestWithParam<Case> {};

// What `koldrax run --json` said of a column.
struct AuditRun {
  int exit = 0;
  std::string out, err;
};

// A column is run once a process: the cases that only add specifications to check read the run
// of the case before them with the same file, algorithm and lines.
const AuditRun& audit_run(const Case& c) {
  static std::map<std::string, AuditRun> runs;
  const std::string key = c.file + "\n" + c.algorithm + "\n" + c.extra;
  if (const auto it = runs.find(key); it != runs.end()) return it->second;
  const fs::path file = prepare(c);
  AuditRun r;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  r.exit = kdx::host::main_command({"run", "--json", file.string()});
  r.err = ::testing::internal::GetCapturedStderr();
  r.out = ::testing::internal::GetCapturedStdout();
  return runs[key] = std::move(r);
}

TEST_P(AuditTable, FailsOrPassesItsBalances) {
  const AuditRun& run = audit_run(GetParam());
  const int exit = run.exit;
  const std::string& err = run.err;
  const std::string& out = run.out;
  ASSERT_NE(exit, 2) << err;
  // A column the input check refuses is not calculated and prints no document: a failure.
  if (exit != 0 && out.empty()) return;
  Json doc;
  ASSERT_TRUE(Parser(out).parse(doc)) << err;
  const double status = doc["status"].n();
  if (const int want = GetParam().fails_with; want != 0) {
    EXPECT_NE(exit, 0);
    EXPECT_EQ(status, want);
    ASSERT_EQ(doc["audit"].kind, Json::Object) << err;
    EXPECT_FALSE(doc["audit"]["passed"].b);
    // The report, the terminal and the document name the relation that failed.
    EXPECT_FALSE(doc["audit"]["failed"].str.empty());
    EXPECT_NE(err.find("FINAL CHECK FAILED"), std::string::npos) << err;
    return;
  }
  // A failure says so by its exit code; a warning's results are taken as good as a success's.
  if (status != 0) {
    EXPECT_LT(status, 0.0);
  }
  if (exit != 0) return;
  // A run that exits 0 stands only on an audited column that passed (a warning of the middle
  // loop says itself that its design specification was missed), or one the audit does not cover.
  if (doc["audit"].kind == Json::Object) {
    const bool spec_warned = (status == -26 || status == -61) && doc["audit"]["failed"].str == "design specification";
    EXPECT_TRUE(doc["audit"]["passed"].b || spec_warned) << err;
  }
  check_document(doc, GetParam().reactions);
  if (status == 0) check_held(doc, GetParam().held);
}

std::vector<Case> cases() {
  std::vector<Case> v;
  const char* examples[] = {"absorber", "absorber-recovery-sumrates", "benzene-toluene", "benzene-toluene-bubble-point",
                            "benzene-toluene-efficiency", "benzene-toluene-pumparound", "benzene-toluene-purity",
                            "benzene-toluene-purities",
                            "benzene-toluene-thermosyphon", "butane-isomerisation", "butane-isomerisation-kinetic",
                            "butane-isomerisation-equilibrium", "acetone-chloroform", "ethanol-water", "ether-equilibrium",
                            "light-hydrocarbons", "water-butanol"};
  for (const char* e : examples)
    for (const char* a : {"STANDARD", "NONIDEAL", "SUM-RATES", "NEWTON"})
      v.push_back({std::string("examples/") + e + ".toml", a, "",
                   std::string(e).find("isomerisation") != std::string::npos ||
                       std::string(e).find("ether") != std::string::npos});
  // The absorber form, where a column has neither condenser nor reboiler.
  for (const char* e : {"absorber", "absorber-recovery-sumrates"})
    for (const char* a : {"STANDARD", "NONIDEAL"})
      v.push_back({std::string("examples/") + e + ".toml", a, "ABSORBER = \"YES\"\n"});
  v.push_back({"tests/cases/columns/rich-gas-absorber-400-psia.toml", "STANDARD", "ABSORBER = \"YES\"\n"});
  v.push_back({"examples/benzene-toluene-purity.toml", "NEWTON", "DSMETH = \"NESTED\"\n"});
  // Column specifications of every kind of measure (ratios, molar and mass flows, a duty, a
  // fraction of the feed), met where a run ends converged; the last pair no column can meet.
  for (const char* a : {"STANDARD", "NONIDEAL", "SUM-RATES", "NEWTON"}) {
    v.push_back({"examples/benzene-toluene.toml", a, "", false, {{"RR", 2.5}, {"D", 50.0 / 3600}}});
    v.push_back({"tests/cases/columns/splitter-boilup-mass-bottoms.toml", a, "", false,
                 {{"BR", 3.0}, {"MASS-B", 4550.0 / 3600}}});
    v.push_back({"tests/cases/columns/splitter-duty-feed-ratio.toml", a, "", false, {{"QN", 1.5e6}, {"D:F", 0.5}}});
    v.push_back({"tests/cases/columns/splitter-duty-too-small.toml", a, "", false, {{"QN", 1e5}, {"D:F", 0.5}}});
  }
  // Columns of the kinds that ended 0 with a wrong answer, or fail where users expect one.
  for (const char* f : {"absorber-form-little-oil", "absorber-form-much-oil", "lean-oil-27-bar", "unreachable-purity"})
    for (const char* a : {"STANDARD", "NONIDEAL", "SUM-RATES", "NEWTON"})
      v.push_back({std::string("tests/cases/columns/") + f + ".toml", a, ""});
  // The columns of the other case tests: absorbers, hydrocarbon splitters from two to twenty
  // components and up to 150 stages, nonideal liquids near an azeotrope, side draws.
  for (const char* f : {"acetone-methanol-water-draws", "acetone-water", "butane-heptane-recoveries", "c3-splitter",
                        "depropaniser", "depropaniser-partial", "ethanol-water", "ethanol-water-dilute",
                        "ethanol-water-long", "methanol-water", "reboiled-stripper", "rich-gas-absorber-400-psia",
                        "rich-oil-absorber", "side-draw-propane-pentane", "wide-boiling-splitter"})
    for (const char* a : {"STANDARD", "NONIDEAL", "SUM-RATES", "NEWTON"})
      v.push_back({std::string("tests/cases/columns/") + f + ".toml", a, ""});
  // A steam stripper whose second liquid on its top stages was the vapour under 3P-NONIDEAL.
  v.push_back({"tests/cases/columns/oil-stripper-steam-nitrogen.toml", "3P-NONIDEAL", ""});
  // A near-critical reboiler that SUM-RATES left below absolute zero, its balances unchecked.
  v.push_back({"tests/cases/columns/c2-splitter-pasteurised.toml", "SUM-RATES", ""});
  // The hundred-stage splitter under SUM-RATES runs its full outside loop (some 15 s) to a
  // failure: the other three rows are kept.
  for (const char* a : {"STANDARD", "NONIDEAL", "NEWTON"})
    v.push_back({"tests/cases/columns/long-splitter.toml", a, ""});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Columns, AuditTable, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return kdx::test::test_name(label(info.param)); });

}  // namespace
