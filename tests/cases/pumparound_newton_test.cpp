// Columns whose pumparound or thermosyphon reboiler takes them to the simultaneous solve, solved
// by NEWTON (and the pumparound column by STANDARD, whose outside loop refits the simple models
// around that solve) and checked against their own physics with properties evaluated here: every
// stage's
// component balance, the energy balance of every stage without a duty of its own, Raoult's law on
// every stage; the pumparound draws stage 4's liquid at its given flow and returns it cooled by its
// given duty, so that flow x (h(return) - h(stage 4 liquid)) = duty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "src/records/records.h"
#include "engine/uu/uu.h"
#include "tests/support/host_run.h"
#include "tests/support/raoult.h"
#include "tests/support/records.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kPnSource = KDX_SOURCE_DIR;

// Profiles by the INTV word that holds their REALV section: temperature, pressure, liquid and
// vapour flows leaving each node, duty, liquid and vapour mole fractions.
constexpr int kPnT = 107, kPnP = 108, kPnL = 109, kPnV = 112, kPnQ = 113, kPnX = 123, kPnY = 126;

class PumparoundNewton : public kdx::test::HostRun, public ::testing::Test {
 protected:
  Int n = 0, nc = 0;
  void TearDown() override { kdx::test::reset_records(); }

  // The example `file` solved by `algorithm` to an outside tolerance of 1e-8; `duty`, when given,
  // replaces the pumparound's duty.
  // dsmeth, when given, adds a distillate of 99.5 % benzene met by the reflux ratio (1 to 10),
  // solved nested in a middle loop or with the column.
  void solve(const std::string& file, const std::string& duty = "", const std::string& algorithm = "NEWTON",
             const std::string& dsmeth = "") {
    auto table = toml::parse_file((kPnSource / "examples" / file).string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    if (!duty.empty()) {
      auto& pa = *col["PUMPAROUNDS"].as_array()->get(0)->as_table();
      pa.insert_or_assign("DUTY", duty);
    }
    if (!dsmeth.empty()) {
      col.insert_or_assign("DSMETH", dsmeth);
      toml::table spec{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.995}, {"COMPS", toml::array{"BENZENE"}},
                       {"STREAMS", toml::array{"DIST"}}};
      toml::table vary{{"TYPE", "MOLE-RR"}, {"LB", 1.0}, {"UB", 10.0}};
      col.insert_or_assign("SPEC", toml::array{spec});
      col.insert_or_assign("VARY", toml::array{vary});
    }
    run(table);
  }
  void run(toml::table& table) {
    kdx::test::run_column(table, *this, 1e-8);
    ASSERT_NE(status, -1) << messages;
    ASSERT_NE(status, -2) << messages;
    n = nstg();
    nc = b.ncomp;
  }
  // An example with its algorithm, nested design specifications and the given changes.
  toml::table example(const std::string& file, const std::string& algorithm) const {
    auto table = toml::parse_file((kPnSource / "examples" / file).string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    col.insert_or_assign("DSMETH", "NESTED");
    return table;
  }
  std::vector<Real> comp(int w, Int j) const {
    std::vector<Real> v;
    for (Int i = 1; i <= nc; ++i) v.push_back(HostRun::comp(w, i, j));
    return v;
  }
  Real h(kdx::props::Phase ph, Int j, int w, Real T) const {
    Real v = 0;
    EXPECT_EQ(kdx::props::current().enthalpy(ph, T, stage(kPnP, j), comp(w, j), v), kdx::props::kOk);
    return v;
  }
  Real hl(Int j) const { return h(kdx::props::Phase::Liquid, j, kPnX, stage(kPnT, j)); }
  Real hv(Int j) const { return h(kdx::props::Phase::Vapour, j, kPnY, stage(kPnT, j)); }

  // The simultaneous solve met its tolerance, each of its Newton solves within its iteration
  // limit, and the column's own error measure is below its tolerance.
  void expect_solved() const {
    EXPECT_LE(KDXR_RDREA7.r(5), KDXR_RDREA7.r(3)) << messages;
    EXPECT_EQ(messages.find("NEWTON SOLVE FAILED"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("FAILED TO CONVERGE"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("NOT A NUMBER"), std::string::npos) << messages;
  }

  // Raoult's law on every stage but the total condenser's (whose vapour is only a floor).
  void expect_equilibrium() const {
    for (Int j = 2; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i) {
        const Real K = kdx::test::raoult_k(kdx::props::current(), i - 1, stage(kPnT, j), stage(kPnP, j));
        EXPECT_NEAR(HostRun::comp(kPnY, i, j), K * HostRun::comp(kPnX, i, j), 1e-6) << "stage " << j << " comp " << i;
      }
  }
};

// Liquid flows sent down from stage j (its liquid less the distillate and the pumparound draw).
struct PnDown {
  Real d = 0, pa = 0;
  Int pa_stage = 0;
  Real operator()(const kdx::test::HostRun& r, Int j) const {
    return r.stage(kPnL, j) - (j == 1 ? d : 0.0) - (j == pa_stage ? pa : 0.0);
  }
};

// The pumparound column at a duty that returns its liquid at a temperature the liquid can have
// (about 40 K of cooling; the example's 0.05 MW), and at 0.2 MW, which takes 30 kmol/hr of the stage-4
// liquid some 190 K down, below benzene's freezing point: the enthalpy there is an extrapolation,
// but the column must still satisfy its equations with it. NEWTON solves with the rigorous
// properties; STANDARD's outside loop refits the simple models until they are the rigorous ones
// at its answer, which is then NEWTON's.
struct PnCase {
  std::string duty, algorithm;
  Real q;
};
TEST_F(PumparoundNewton, TheColumnAndItsPumparoundSatisfyTheirBalances) {
  std::vector<Real> t_newton;
  for (const PnCase& c : {PnCase{"-0.05 MW", "NEWTON", -0.05e6}, PnCase{"-0.2 MW", "NEWTON", -0.2e6},
                          PnCase{"-0.2 MW", "STANDARD", -0.2e6}}) {
    SCOPED_TRACE(c.duty + " " + c.algorithm);
    solve("benzene-toluene-pumparound.toml", c.duty, c.algorithm);
    if (HasFatalFailure()) return;
    expect_solved();
    EXPECT_EQ(status, 0) << messages;
    const Int p = n + 1;  // the pumparound node follows the stages
    const Real fpa = 30.0 / 3600.0, q = c.q, d = 50.0 / 3600.0;
    const Real feed = 100.0 / 3600.0;
    // The node: the given flow of stage 4's liquid, cooled by the given duty.
    EXPECT_NEAR(stage(kPnL, p), fpa, 1e-12);
    EXPECT_NEAR(stage(kPnQ, p), q, 1e-6);
    for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(HostRun::comp(kPnX, i, p), HostRun::comp(kPnX, i, 4), 1e-8);
    EXPECT_NEAR(fpa * (hl(p) - hl(4)), q, 1e-5 * std::fabs(q));
    EXPECT_LT(stage(kPnT, p), stage(kPnT, 4));
    // Products: the distillate and bottoms rates as specified, reflux ratio 2.5.
    EXPECT_NEAR(stage(kPnL, 1), 3.5 * d, 1e-7 * feed);
    EXPECT_NEAR(stage(kPnL, n), feed - d, 1e-7 * feed);
    // Every stage's component balance; the pumparound returns to stage 2, the feed (an equimolar
    // liquid) enters stage 8.
    const PnDown down{d, fpa, 4};
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i) {
        Real in = (j > 1 ? down(*this, j - 1) * HostRun::comp(kPnX, i, j - 1) : 0.0) +
                  (j < n ? stage(kPnV, j + 1) * HostRun::comp(kPnY, i, j + 1) : 0.0) + (j == 8 ? 0.5 * feed : 0.0) +
                  (j == 2 ? fpa * HostRun::comp(kPnX, i, p) : 0.0);
        const Real out = stage(kPnL, j) * HostRun::comp(kPnX, i, j) + (j > 1 ? stage(kPnV, j) * HostRun::comp(kPnY, i, j) : 0.0);
        EXPECT_NEAR(in, out, 1e-7 * feed) << "stage " << j << " component " << i;
      }
    // Energy balance of every stage without a duty but the feed stage: stage 2 takes the cold
    // return, stage 4 gives the draw.
    for (Int j = 2; j < n; ++j) {
      if (j == 8) continue;
      const Real in = down(*this, j - 1) * hl(j - 1) + stage(kPnV, j + 1) * hv(j + 1) + (j == 2 ? fpa * hl(p) : 0.0);
      const Real out = stage(kPnL, j) * hl(j) + stage(kPnV, j) * hv(j);
      EXPECT_NEAR(in, out, 1e-6 * std::fabs(q)) << "stage " << j;
    }
    expect_equilibrium();
    // The same column by both algorithms: the same temperatures, the return's too.
    if (c.duty == "-0.2 MW") {
      std::vector<Real> t;
      for (Int j = 1; j <= p; ++j) t.push_back(stage(kPnT, j));
      if (t_newton.empty()) t_newton = t;
      else
        for (size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(t[j], t_newton[j], 1e-4) << "node " << j + 1;
    }
    kdx::test::reset_records();
  }
}

// The pumparound column whose distillate must hold 99.5 % benzene, the reflux ratio free: the
// middle loop moves the reflux ratio until the distillate (evaluated here from the stage-1 liquid)
// holds the purity, and the column satisfies every balance and Raoult's law at that reflux. STANDARD
// and NEWTON find the same column, and so does NEWTON with the reflux ratio solved with the column
// (SIMULT): from the column at the given reflux the Newton step toward the purity leaves
// second-order misfits in every balance far larger than the one specification row it corrects,
// which a search that accepts only a lower error would follow on steps of a few per cent.
TEST_F(PumparoundNewton, ADistillatePurityIsMetByMovingTheRefluxRatio) {
  std::vector<Real> t_first;
  Real l1_first = 0.0;
  const std::pair<const char*, const char*> runs[] = {{"STANDARD", "NESTED"}, {"NEWTON", "NESTED"}, {"NEWTON", "SIMULT"}};
  for (const auto& [algorithm, dsmeth] : runs) {
    SCOPED_TRACE(std::string(algorithm) + " " + dsmeth);
    solve("benzene-toluene-pumparound.toml", "", algorithm, dsmeth);
    if (HasFatalFailure()) return;
    EXPECT_EQ(status, 0) << messages;
    const Int p = n + 1;
    const Real fpa = 30.0 / 3600.0, d = 50.0 / 3600.0, feed = 100.0 / 3600.0;
    // The specification: the distillate is stage 1's liquid.
    EXPECT_NEAR(HostRun::comp(kPnX, 1, 1), 0.995, 2e-6);
    // The reflux ratio moved from its given 2.5 and stays inside its bounds; D and B as given.
    const Real rr = (stage(kPnL, 1) - d) / d;
    EXPECT_GT(rr, 2.6);
    EXPECT_LT(rr, 10.0);
    EXPECT_NEAR(stage(kPnL, n), feed - d, 1e-7 * feed);
    const PnDown down{d, fpa, 4};
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i) {
        const Real in = (j > 1 ? down(*this, j - 1) * HostRun::comp(kPnX, i, j - 1) : 0.0) +
                        (j < n ? stage(kPnV, j + 1) * HostRun::comp(kPnY, i, j + 1) : 0.0) +
                        (j == 8 ? 0.5 * feed : 0.0) + (j == 2 ? fpa * HostRun::comp(kPnX, i, p) : 0.0);
        const Real out =
            stage(kPnL, j) * HostRun::comp(kPnX, i, j) + (j > 1 ? stage(kPnV, j) * HostRun::comp(kPnY, i, j) : 0.0);
        EXPECT_NEAR(in, out, 1e-7 * feed) << "stage " << j << " component " << i;
      }
    for (Int j = 2; j < n; ++j) {
      if (j == 8) continue;
      const Real in = down(*this, j - 1) * hl(j - 1) + stage(kPnV, j + 1) * hv(j + 1) + (j == 2 ? fpa * hl(p) : 0.0);
      const Real out = stage(kPnL, j) * hl(j) + stage(kPnV, j) * hv(j);
      EXPECT_NEAR(in, out, 1e-8 * in) << "stage " << j;
    }
    EXPECT_NEAR(fpa * (hl(p) - hl(4)), -0.05e6, 1e-5 * 0.05e6);
    expect_equilibrium();
    std::vector<Real> t;
    for (Int j = 1; j <= p; ++j) t.push_back(stage(kPnT, j));
    if (t_first.empty()) {
      t_first = t, l1_first = stage(kPnL, 1);
    } else {
      for (size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(t[j], t_first[j], 1e-4) << "node " << j + 1;
      EXPECT_NEAR(stage(kPnL, 1), l1_first, 1e-5 * l1_first);
    }
    kdx::test::reset_records();
  }
}

// The pumparound's duty moved until stage 3 has the temperature the column has at a duty of
// 0.1 MW: both algorithms find that duty, and the pumparound cools its liquid by it.
TEST_F(PumparoundNewton, AStageTemperatureIsMetByMovingThePumparoundDuty) {
  auto base = example("benzene-toluene-pumparound.toml", "NEWTON");
  base["COLUMN"].as_table()->get("PUMPAROUNDS")->as_array()->get(0)->as_table()->insert_or_assign("DUTY", "-0.1 MW");
  run(base);
  if (HasFatalFailure()) return;
  ASSERT_EQ(status, 0) << messages;
  const Real t3 = stage(kPnT, 3);
  kdx::test::reset_records();
  for (const std::string algorithm : {"STANDARD", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    auto table = example("benzene-toluene-pumparound.toml", algorithm);
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "TEMP"}, {"VALUE", t3}, {"STAGE", 3}}});
    col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "PA-DUTY"}, {"PA", 1}, {"LB", -3.0e5}, {"UB", -1.0e4}}});
    run(table);
    if (HasFatalFailure()) return;
    EXPECT_EQ(status, 0) << messages;
    const Int p = n + 1;
    EXPECT_NEAR(stage(kPnT, 3), t3, 1e-4);
    EXPECT_NEAR(stage(kPnQ, p), -1.0e5, 2.0);
    const Real fpa = 30.0 / 3600.0;
    EXPECT_NEAR(fpa * (hl(p) - hl(4)), stage(kPnQ, p), 1e-5 * 1.0e5);
    expect_equilibrium();
    kdx::test::reset_records();
  }
}

// The thermosyphon reboiler's outlet vapour fraction moved until the bottom stage sends the
// circulation it sends at a fraction of 0.4: the middle loop finds 0.4, and with it that column;
// so does the Newton system solving the target with the column, whose row reads the same liquid
// (the part of the bottom stage's liquid sent on to the reboiler, not the bottoms). The same with
// the pumparound column's kettle replaced by a thermosyphon, whose item follows the pumparound's
// (the liquid the nested evaluation read there was the one sent to the pumparound's item: none).
TEST_F(PumparoundNewton, ACirculationIsMetByMovingTheThermosyphonVapourFraction) {
  constexpr int kVfrac = 108;  // the reboiler's outlet vapour fraction among the results words
  for (const auto& [file, bottoms] : std::vector<std::pair<std::string, Real>>{
           {"benzene-toluene-thermosyphon.toml", 55.0 / 3600.0}, {"benzene-toluene-pumparound.toml", 50.0 / 3600.0}}) {
    SCOPED_TRACE(file);
    const auto column = [&](Real vfrac) {
      auto table = example(file, "NEWTON");
      auto& col = *table["COLUMN"].as_table();
      col.insert_or_assign("REBOILER", "THERMOSIPHON");
      col.insert_or_assign("THERMOSYPHON", toml::table{{"VFRAC", vfrac}});
      return table;
    };
    kdx::test::reset_records();
    auto base = column(0.4);
    run(base);
    if (HasFatalFailure()) return;
    ASSERT_EQ(status, 0) << messages;
    const Real circulation = stage(kPnL, n) - bottoms;
    std::vector<Real> t;
    for (Int j = 1; j <= n; ++j) t.push_back(stage(kPnT, j));
    for (const std::string method : {"NESTED", "SIMULT"}) {
      SCOPED_TRACE(method);
      kdx::test::reset_records();
      auto table = column(0.25);
      auto& col = *table["COLUMN"].as_table();
      col.insert_or_assign("DSMETH", method);
      col.insert_or_assign("SPEC", toml::array{toml::table{
                                       {"TYPE", "MOLE-FLOW"}, {"VALUE", circulation}, {"STAGE", n}, {"PHASE", "L"}}});
      col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "TS-VFRAC"}, {"LB", 0.05}, {"UB", 0.9}}});
      run(table);
      if (HasFatalFailure()) return;
      EXPECT_EQ(status, 0) << messages;
      EXPECT_NEAR(stage(kPnL, n) - bottoms, circulation, 1e-6 * circulation);
      EXPECT_NEAR(b.realv[size_t(kVfrac - 1)], 0.4, 1e-5);
      for (Int j = 1; j <= n; ++j) EXPECT_NEAR(stage(kPnT, j), t[size_t(j - 1)], 1e-5) << "stage " << j;
      expect_equilibrium();
    }
  }
}

// A distillate purity met by moving the pumparound's duty: the duty solved with the column (an
// unknown of the Newton system) and the duty the nested middle loop finds give one column, whose
// distillate has the purity and whose pumparound cools its liquid by that duty.
TEST_F(PumparoundNewton, APurityMetByThePumparoundDutySolvedWithTheColumnIsTheNestedColumn) {
  std::vector<Real> t_nested;
  Real q_nested = 0.0;
  for (const std::string method : {"NESTED", "SIMULT"}) {
    SCOPED_TRACE(method);
    auto table = example("benzene-toluene-pumparound.toml", "NEWTON");
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("DSMETH", method);
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"},
                                                         {"VALUE", 0.98},
                                                         {"COMPS", toml::array{"BENZENE"}},
                                                         {"STREAMS", toml::array{"DIST"}}}});
    col.insert_or_assign("VARY",
                         toml::array{toml::table{{"TYPE", "PA-DUTY"}, {"PA", 1}, {"LB", -3.0e5}, {"UB", -1.0e3}}});
    run(table);
    if (HasFatalFailure()) return;
    ASSERT_EQ(status, 0) << messages;
    const Int p = n + 1;
    EXPECT_NEAR(HostRun::comp(kPnX, 1, 1), 0.98, 2e-6);
    const Real fpa = 30.0 / 3600.0, q = stage(kPnQ, p);
    // The given duty was -0.05 MW: the specification moved it.
    EXPECT_GT(std::fabs(q + 5.0e4), 1.0e3);
    EXPECT_NEAR(fpa * (hl(p) - hl(4)), q, 1e-5 * std::fabs(q));
    expect_equilibrium();
    std::vector<Real> t;
    for (Int j = 1; j <= p; ++j) t.push_back(stage(kPnT, j));
    if (t_nested.empty()) {
      t_nested = t, q_nested = q;
    } else {
      EXPECT_NEAR(q, q_nested, 1e-4 * std::fabs(q_nested));
      for (size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(t[j], t_nested[j], 1e-4) << "node " << j + 1;
    }
    kdx::test::reset_records();
  }
}

// A distillate purity met by moving one of the pumparound's values (its flow in each basis, its
// return temperature, its temperature change): solved with the column, the value's row gives way
// to the target's, and NEWTON and STANDARD land on the column NEWTON's nested middle loop finds.
// The pumparound is given its flow and duty, or its flow and the value varied in place of the duty.
struct PnVaried {
  const char* label;
  const char* type;
  const char* given;  // the pumparound's value the variable starts from ("DUTY" kept beside it)
  const char* value;
  toml::table bounds;
  Real purity;
};

class PumparoundNewtonVaried : public PumparoundNewton, public ::testing::WithParamInterface<PnVaried> {};

TEST_P(PumparoundNewtonVaried, SolvedWithTheColumnItIsTheNestedColumn) {
  const PnVaried& c = GetParam();
  struct Column {
    Real flow, t, q;
    std::vector<Real> temps;
  };
  std::vector<Column> found;
  for (const auto& [algorithm, method] : std::vector<std::pair<std::string, std::string>>{
           {"NEWTON", "NESTED"}, {"NEWTON", "SIMULT"}, {"STANDARD", "SIMULT"}}) {
    SCOPED_TRACE(algorithm + " " + method);
    auto table = example("benzene-toluene-pumparound.toml", algorithm);
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("DSMETH", method);
    auto& pa = *col["PUMPAROUNDS"].as_array()->get(0)->as_table();
    if (std::string(c.given) != "MOLE-FLOW") {
      if (std::string(c.given) != "MASS-FLOW" && std::string(c.given) != "STDVOL-FLOW") pa.erase("DUTY");
      else pa.erase("MOLE-FLOW");
      pa.insert_or_assign(c.given, c.value);
    }
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"},
                                                         {"VALUE", c.purity},
                                                         {"COMPS", toml::array{"BENZENE"}},
                                                         {"STREAMS", toml::array{"DIST"}}}});
    toml::table vary = c.bounds;
    vary.insert_or_assign("TYPE", c.type), vary.insert_or_assign("PA", 1);
    col.insert_or_assign("VARY", toml::array{vary});
    run(table);
    if (HasFatalFailure()) return;
    ASSERT_EQ(status, 0) << messages;
    const Int p = n + 1;
    // The target met (to the middle loop's tolerance nested, to the solve's with the column).
    EXPECT_NEAR(HostRun::comp(kPnX, 1, 1), c.purity, method == "NESTED" ? 2e-6 : 1e-7);
    // The pumparound takes stage 4's liquid at its flow and returns it at its duty.
    const Real flow = stage(kPnL, p), q = stage(kPnQ, p);
    EXPECT_NEAR(flow * (hl(p) - hl(4)), q, 1e-5 * std::fabs(q));
    expect_equilibrium();
    std::vector<Real> temps;
    for (Int j = 1; j <= n; ++j) temps.push_back(stage(kPnT, j));
    found.push_back({flow, stage(kPnT, p), q, temps});
    kdx::test::reset_records();
  }
  ASSERT_EQ(found.size(), 3u);
  // Every way found one column.
  for (size_t k = 1; k < found.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(found[k].flow, found[0].flow, 1e-3 * found[0].flow);
    EXPECT_NEAR(found[k].t, found[0].t, 0.05);
    EXPECT_NEAR(found[k].q, found[0].q, 2e-3 * std::fabs(found[0].q));
    for (Int j = 1; j <= n; ++j) EXPECT_NEAR(found[k].temps[size_t(j - 1)], found[0].temps[size_t(j - 1)], 0.01) << "stage " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, PumparoundNewtonVaried,
    ::testing::Values(
        // 30 kmol/hr cooled by 0.05 MW; the distillate's 98 % benzene falls to 97.8 % at about 62.
        PnVaried{"MoleFlow", "PA-MOLE-FLOW", "MOLE-FLOW", "", toml::table{{"LB", "5 kmol/hr"}, {"UB", "150 kmol/hr"}}, 0.978},
        PnVaried{"MassFlow", "PA-MASS-FLOW", "MASS-FLOW", "2500 kg/hr",
                 toml::table{{"LB", "400 kg/hr"}, {"UB", "12000 kg/hr"}}, 0.978},
        PnVaried{"StdVolFlow", "PA-STDVOL-FLOW", "STDVOL-FLOW", "2.9 m3/hr",
                 toml::table{{"LB", "0.5 m3/hr"}, {"UB", "15 m3/hr"}}, 0.978},
        // 30 kmol/hr returned at 60 C (about 31 kW): 97.9 % near 73 C.
        PnVaried{"Temperature", "PA-TEMP", "TEMP", "60 C", toml::table{{"LB", "30 C"}, {"UB", "85 C"}}, 0.979},
        PnVaried{"TemperatureChange", "PA-DELT", "DELT", "-20 K", toml::table{{"LB", "-50 K"}, {"UB", "-1 K"}}, 0.979}),
    [](const ::testing::TestParamInfo<PnVaried>& i) { return std::string(i.param.label); });

// The absorber's lean gas held at 4.3 % propane by the vapour fraction of a pumparound that heats
// 60 kmol/hr of stage 6's liquid and returns it flashed to stage 3: solved with the column (the
// vapour fraction's row gives way to the target's) it is the nested column. Both need steps of
// the temperatures wider than the default (DTMAX 50 K): at 5 K the nested Newton solves crawl too
// (-61), and so does the solve with the column (-100).
TEST_F(PumparoundNewton, AFlashedReturnsVapourFractionSolvedWithTheColumnIsTheNestedColumn) {
  std::vector<Real> first;
  for (const std::string method : {"NESTED", "SIMULT"}) {
    SCOPED_TRACE(method);
    auto table = toml::parse_file((kPnSource / "examples" / "absorber.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", "NEWTON");
    col.insert_or_assign("DSMETH", method);
    col.insert_or_assign("DTMAX", 50.0);
    col.insert_or_assign("PUMPAROUNDS", toml::array{toml::table{{"DRAW-STAGE", 6}, {"RETURN-STAGE", 3},
                                                                {"DRAWOFF", "PARTIAL"}, {"PHASE", "L"},
                                                                {"NPHASE", 2}, {"MOLE-FLOW", "60 kmol/hr"},
                                                                {"VFRAC", 0.02}}});
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"},
                                                         {"VALUE", 0.043},
                                                         {"COMPS", toml::array{"PROPANE"}},
                                                         {"STREAMS", toml::array{"LEANGAS"}}}});
    col.insert_or_assign("VARY",
                         toml::array{toml::table{{"TYPE", "PA-VFRAC"}, {"PA", 1}, {"LB", 0.005}, {"UB", 0.2}}});
    // (at the block's own tolerances: the nested loop meets its target to its own)
    kdx::test::run_column(table, *this);
    ASSERT_EQ(status, 0) << messages;
    n = nstg(), nc = b.ncomp;
    const Int p = n + 1, d = 6;
    const Real fpa = 60.0 / 3600.0, lp = stage(kPnL, p), vp = stage(kPnV, p);
    // The lean gas (stage 1's vapour) at its target; the return is the draw, heated and flashed.
    EXPECT_NEAR(HostRun::comp(kPnY, 3, 1), 0.043, method == "NESTED" ? 1e-5 : 1e-6);
    EXPECT_NEAR(lp + vp, fpa, 1e-9 * fpa);
    const Real q = stage(kPnQ, p), hret = lp * hl(p) + vp * hv(p);
    EXPECT_NEAR(hret, fpa * hl(d) + q, 1e-5 * std::fabs(q));
    std::vector<Real> now{vp / fpa, q, stage(kPnT, p)};
    for (Int j = 1; j <= n; ++j) now.push_back(stage(kPnT, j));
    // The vapour fraction moved off its start (0.02) to meet the target.
    EXPECT_GT(now[0], 0.03);
    if (first.empty()) {
      first = now;
    } else {
      EXPECT_NEAR(now[0], first[0], 1e-3);
      EXPECT_NEAR(now[1], first[1], 1e-2 * std::fabs(first[1]));
      for (size_t k = 2; k < now.size(); ++k) EXPECT_NEAR(now[k], first[k], 0.05) << "node " << k - 1;
    }
    kdx::test::reset_records();
  }
}

// The thermosyphon column: the reboiler's circulation returns to the bottom stage; every stage
// above it satisfies its balances and Raoult's law.
TEST_F(PumparoundNewton, TheThermosyphonColumnSatisfiesItsBalances) {
  solve("benzene-toluene-thermosyphon.toml");
  if (HasFatalFailure()) return;
  expect_solved();
  const Real d = 45.0 / 3600.0, feed = 100.0 / 3600.0;
  EXPECT_NEAR(stage(kPnL, 1), 3.5 * d, 1e-7 * feed);
  const PnDown down{d, 0.0, 0};
  for (Int j = 1; j < n; ++j)
    for (Int i = 1; i <= nc; ++i) {
      const Real in = (j > 1 ? down(*this, j - 1) * HostRun::comp(kPnX, i, j - 1) : 0.0) +
                      stage(kPnV, j + 1) * HostRun::comp(kPnY, i, j + 1) + (j == 8 ? 0.5 * feed : 0.0);
      const Real out = stage(kPnL, j) * HostRun::comp(kPnX, i, j) + (j > 1 ? stage(kPnV, j) * HostRun::comp(kPnY, i, j) : 0.0);
      EXPECT_NEAR(in, out, 1e-7 * feed) << "stage " << j << " component " << i;
    }
  for (Int j = 2; j < n; ++j) {
    if (j == 8) continue;
    const Real in = down(*this, j - 1) * hl(j - 1) + stage(kPnV, j + 1) * hv(j + 1);
    const Real out = stage(kPnL, j) * hl(j) + stage(kPnV, j) * hv(j);
    EXPECT_NEAR(in, out, 1e-6 * 1e6) << "stage " << j;
  }
  expect_equilibrium();
}

// The lean-oil absorber with 60 kmol/hr of stage 6's liquid pumped around to stage 3 and flashed
// to its return state (NPHASE 2), its vapour sent to the stage above: cooled by 0.1 MW the return
// stays below its bubble point and carries no vapour (the vapour the solve started it with
// collapsed to its floor and made the Newton matrix singular, -6); heated by 0.05 MW it flashes
// part of its light ends. Against physics: the return holds the draw's flow and composition, and
// the draw's enthalpy plus the duty is that of its phases at the return's state; a vapour is in
// equilibrium with its liquid, and a return without vapour lies below its bubble point (sum K x <
// 1); stages 2 to 7 balance every component with the return's phases. The cooled return is the
// one-phase return's column, and NEWTON and STANDARD find the same column.
struct PnFlashCase {
  std::string duty, algorithm;
  Int nphase;
  Real q;
};
TEST_F(PumparoundNewton, AnAbsorbersFlashedReturnIsItsDrawAtTheReturnState) {
  std::vector<Real> first_t;
  std::string first_duty;
  for (const PnFlashCase& c : {PnFlashCase{"-0.1 MW", "NEWTON", 2, -0.1e6}, PnFlashCase{"-0.1 MW", "STANDARD", 2, -0.1e6},
                               PnFlashCase{"-0.1 MW", "NEWTON", 1, -0.1e6}, PnFlashCase{"0.05 MW", "NEWTON", 2, 0.05e6},
                               PnFlashCase{"0.05 MW", "STANDARD", 2, 0.05e6}}) {
    SCOPED_TRACE(c.duty + " " + c.algorithm + " NPHASE " + std::to_string(c.nphase));
    auto table = toml::parse_file((kPnSource / "examples" / "absorber.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", c.algorithm);
    col.insert_or_assign("PUMPAROUNDS", toml::array{toml::table{{"DRAW-STAGE", 6}, {"RETURN-STAGE", 3},
                                                                {"DRAWOFF", "PARTIAL"}, {"PHASE", "L"},
                                                                {"NPHASE", c.nphase}, {"MOLE-FLOW", "60 kmol/hr"},
                                                                {"DUTY", c.duty}}});
    run(table);
    if (HasFatalFailure()) return;
    ASSERT_EQ(status, 0) << messages;
    const Int p = n + 1, d = 6;
    const Real fpa = 60.0 / 3600.0, lp = stage(kPnL, p), vp = stage(kPnV, p), tp = stage(kPnT, p);
    const Real pp = stage(kPnP, p);
    // The return: the draw's flow and overall composition; its energy.
    EXPECT_NEAR(lp + vp, fpa, 1e-9 * fpa);
    for (Int i = 1; i <= nc; ++i)
      EXPECT_NEAR(lp * HostRun::comp(kPnX, i, p) + vp * HostRun::comp(kPnY, i, p), fpa * HostRun::comp(kPnX, i, d),
                  1e-7 * fpa)
          << "component " << i;
    const Real hret = lp * hl(p) + (vp > 0.0 ? vp * hv(p) : 0.0);
    EXPECT_NEAR(hret, fpa * hl(d) + c.q, 1e-5 * std::fabs(c.q));
    // Its phases at the return state: fugacities equal, or the liquid below its bubble point.
    const auto& th = kdx::props::current();
    const std::vector<Real> x = comp(kPnX, p), y = comp(kPnY, p);
    std::vector<Real> lphil(size_t(nc), 0.0), lphiv(size_t(nc), 0.0), yk(size_t(nc), 0.0);
    ASSERT_EQ(th.lnphi(kdx::props::Phase::Liquid, tp, pp, x, lphil), kdx::props::kOk);
    if (vp > 1e-9 * fpa) {
      ASSERT_EQ(th.lnphi(kdx::props::Phase::Vapour, tp, pp, y, lphiv), kdx::props::kOk);
      for (Int i = 1; i <= nc; ++i)
        EXPECT_NEAR(y[size_t(i - 1)], std::exp(lphil[size_t(i - 1)] - lphiv[size_t(i - 1)]) * x[size_t(i - 1)], 1e-6)
            << "component " << i;
    } else {
      // The incipient vapour at K x, the K values evaluated there again, from the draw stage's
      // vapour (from the liquid itself the equation of state gives the liquid's root, K = 1).
      Real sum = 0.0;
      for (int pass = 0; pass < 4; ++pass) {
        if (pass > 0)
          for (size_t i = 0; i < size_t(nc); ++i) yk[i] /= sum;
        else
          yk = comp(kPnY, d);
        ASSERT_EQ(th.lnphi(kdx::props::Phase::Vapour, tp, pp, yk, lphiv), kdx::props::kOk);
        sum = 0.0;
        for (size_t i = 0; i < size_t(nc); ++i) yk[i] = std::exp(lphil[i] - lphiv[i]) * x[i], sum += yk[i];
      }
      EXPECT_LT(sum, 1.0);
      EXPECT_EQ(vp, 0.0);
    }
    if (c.q < 0.0) {
      EXPECT_LT(tp, stage(kPnT, d));
    } else {
      EXPECT_GT(vp, 1e-4 * fpa);
    }
    // Stages 2 to 7: the return's liquid enters stage 3, its vapour stage 2.
    for (Int j = 2; j <= 7; ++j)
      for (Int i = 1; i <= nc; ++i) {
        const Real down = stage(kPnL, j - 1) - (j - 1 == d ? fpa : 0.0);
        const Real in = down * HostRun::comp(kPnX, i, j - 1) + stage(kPnV, j + 1) * HostRun::comp(kPnY, i, j + 1) +
                        (j == 3 ? lp * HostRun::comp(kPnX, i, p) : 0.0) + (j == 2 ? vp * HostRun::comp(kPnY, i, p) : 0.0);
        const Real out = stage(kPnL, j) * HostRun::comp(kPnX, i, j) + stage(kPnV, j) * HostRun::comp(kPnY, i, j);
        EXPECT_NEAR(in, out, 1e-8) << "stage " << j << " component " << i;
      }
    // The end-of-run audit follows the return's liquid onto stage 3 and its vapour onto stage 2
    // (the phases at the return's state in the solved split) and passes far inside its limit.
    const auto& audit = ::UU_KDXAUD;
    EXPECT_TRUE(audit.on(kdx::uuaud::AUDITED));
    EXPECT_EQ(audit.i(kdx::uuaud::RELATION), 0) << "stage " << audit.i(kdx::uuaud::STAGE);
    for (Real e : {audit.r(kdx::uuaud::MASS), audit.r(kdx::uuaud::ENERGY)})
      EXPECT_LT(e, 0.1 * audit.r(kdx::uuaud::LIMIT));
    // The same duty: the same column, whatever the algorithm or the return's phases.
    std::vector<Real> t;
    for (Int j = 1; j <= p; ++j) t.push_back(stage(kPnT, j));
    if (first_duty != c.duty) first_duty = c.duty, first_t = t;
    else
      for (size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(t[j], first_t[j], 1e-3) << "node " << j + 1;
    kdx::test::reset_records();
  }
}

// The absorber's pumparound returned as one liquid (NPHASE 1) but heated by 0.5 MW, far past the
// liquid's bubble point: the column is solved with the liquid it was asked for, and the check of
// the return's phases flashes it at the return's temperature and pressure and warns that it
// carries vapour, telling the user to let the column's streams hold the phases it allows
// (VALID-PHASES, two phases when left out). The block lays out no pumparound result lists; the
// check read its flash conditions from them and ended the solved run -9997.
TEST_F(PumparoundNewton, AOnePhaseReturnThatFlashesIsReported) {
  for (const char* phases : {"", "VAPOR-LIQUID-LIQUID"}) {
    SCOPED_TRACE(phases);
    auto table = toml::parse_file((kPnSource / "examples" / "absorber.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", "NEWTON");
    if (*phases) col.insert_or_assign("VALID-PHASES", phases);
    col.insert_or_assign("PUMPAROUNDS", toml::array{toml::table{{"DRAW-STAGE", 6}, {"RETURN-STAGE", 3},
                                                                {"DRAWOFF", "PARTIAL"}, {"PHASE", "L"}, {"NPHASE", 1},
                                                                {"MOLE-FLOW", "60 kmol/hr"}, {"DUTY", "0.5 MW"}}});
    run(table);
    if (HasFatalFailure()) return;
    EXPECT_EQ(status, 0) << messages;
    EXPECT_NE(messages.find("VAPOR PHASE IS FOUND IN THE RETURN STREAM OF PUMPAROUND   1."), std::string::npos)
        << messages;
    const std::string advice = *phases ? "PLEASE SET VALID PHASES TO VAPOR-LIQUID-LIQUID."
                                       : "PLEASE SET VALID PHASES TO VAPOR-LIQUID.";
    EXPECT_NE(messages.find(advice), std::string::npos) << messages;
    const Int p = n + 1;
    EXPECT_EQ(stage(kPnV, p), 0.0);
    EXPECT_NEAR(stage(kPnL, p), 60.0 / 3600.0, 1e-12);
    EXPECT_NEAR(60.0 / 3600.0 * (hl(p) - hl(6)), 0.5e6, 5.0);
    kdx::test::reset_records();
  }
}

}  // namespace
