// The end-of-run audit of columns whose network carries positions after the stages: the
// benzene-toluene splitter with a cooled pumparound and the one with a thermosyphon reboiler,
// both under NEWTON. Converged, every stage's equilibrium, component and energy balance (the
// pumparound's draw and return in) and the pumparound's own energy balance hold far inside the
// audit's limit; a stored result disturbed after the run fails the relation it breaks, at the
// stage where it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <toml++/toml.h>

#include "core/intv_words.h"
#include "engine/host/command.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/report/audit.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;

namespace {

using kdx::Int;
using kdx::Real;
using kdx::report::Relation;

const fs::path kPaAuditSource = KDX_SOURCE_DIR;
constexpr int kPaAuditReturn = 2, kPaAuditDraw = 4;  // the pumparound example's stages

// The example's text under NEWTON.
std::string pa_audit_newton(const char* example) {
  std::ifstream in(kPaAuditSource / "examples" / example);
  std::stringstream out;
  for (std::string line; std::getline(in, line);)
    out << (line.rfind("ALGORITHM", 0) == 0 ? std::string("ALGORITHM = \"NEWTON\"") : line) << "\n";
  return out.str();
}

// The audit of the block's stored final profiles, called as the run's end calls it.
kdx::report::AuditResult pa_audit(kdx::test::HostRun& r) {
  auto& b = r.b;
  kdx::report::AuditCall c;
  c.nin = Int(b.inlets.size()), c.nout = Int(b.outlets.size()), c.nqin = b.nqin, c.nqout = b.nqout;
  c.inlets = b.inlets.data(), c.outlets = b.outlets.data();
  c.lintv = Int(b.intv.size()), c.lrealv = Int(b.realv.size());
  c.intv = b.intv.data(), c.realv = b.realv.data();
  c.propopt = b.propopt.data(), c.blkctl = b.blkctl.data(), c.rptopt = b.sizreq.data();
  c.idx = &b.intv[size_t(kdx::KDXR_RDINDX.i(kdx::rdindx::COMPS) - 1)];
  c.opt = &b.intv[size_t(kdx::KDXR_RDINDX.i(kdx::rdindx::PROPREC) - 1)];
  c.lnewtn = kdx::KDXR_RDREA1.i(kdx::words::LNEWTN);
  c.tol = b.realv[0];
  return kdx::report::end_of_run_audit(c);
}

// REALV word of entry k of the list whose position INTV word w holds.
Real& pa_audit_word(kdx::test::HostRun& r, int w, Int k) { return r.b.realv[size_t(r.I(w) + k - 2)]; }

struct PaAuditCase {
  const char* example;
};

class PumparoundAudit : public ::testing::TestWithParam<PaAuditCase> {};

// The converged column passes, every relation held far inside the limit; the audit the run kept
// is the one worked out again from the stored profiles.
TEST_P(PumparoundAudit, ConvergedColumnPassesWellInsideItsLimit) {
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse(pa_audit_newton(GetParam().example)), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto kept = kdx::report::kept_audit();
  ASSERT_TRUE(kept.audited);
  EXPECT_TRUE(kept.passed()) << kdx::report::relation_name(kept.failed) << " " << kept.error << " stage "
                             << kept.stage;
  const auto a = pa_audit(r);
  ASSERT_TRUE(a.audited);
  EXPECT_TRUE(a.passed());
  for (Real e : {a.m.dew, a.m.bubble, a.m.mass, a.m.energy, a.equilibrium}) EXPECT_LT(e, 0.1 * a.limit);
  EXPECT_NEAR(a.m.energy, kept.m.energy, 1e-12);
  EXPECT_NEAR(a.m.mass, kept.m.mass, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Examples, PumparoundAudit,
                         ::testing::Values(PaAuditCase{"benzene-toluene-pumparound.toml"},
                                           PaAuditCase{"benzene-toluene-thermosyphon.toml"}),
                         [](const auto& info) {
                           return std::string(info.param.example).find("pumparound") != std::string::npos
                                      ? "Pumparound"
                                      : "Thermosyphon";
                         });

// The pumparound's own balance is checked: its return holds the draw's enthalpy plus the duty
// over the flow, to the audit's measure (the stage energy scale).
TEST(PumparoundAuditBalance, ReturnHoldsTheDrawsEnthalpyPlusTheDuty) {
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse(pa_audit_newton("benzene-toluene-pumparound.toml")), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto a = pa_audit(r);
  ASSERT_TRUE(a.audited);
  EXPECT_EQ(a.m.pumparounds_checked, 1);
  EXPECT_EQ(a.m.pumparound_number, 1);
  EXPECT_LT(a.m.pumparound, 0.1 * a.limit);
  // The stored results are the given pumparound: 30 kmol/h cooled by 0.2 MW.
  EXPECT_NEAR(pa_audit_word(r, 1036, 1), 30.0 / 3600, 1e-9);
  EXPECT_NEAR(pa_audit_word(r, 1037, 1), -2.0e5, 1e-3);
}

// A disturbed stored result fails the relation it breaks, where it shows; the stored words are
// put back before the next disturbance.
struct PaAuditFault {
  const char* label;
  int word;       // INTV word of the result or profile position
  Int entry;      // entry of that list
  Real add, times;
  Relation failed;
  Int stage;      // 0: the draw or the return stage
};

class PumparoundAuditFault : public ::testing::TestWithParam<PaAuditFault> {};

TEST_P(PumparoundAuditFault, FailsTheRelationItBreaksAtItsStage) {
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse(pa_audit_newton("benzene-toluene-pumparound.toml")), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto& f = GetParam();
  Real& w = pa_audit_word(r, f.word, f.entry);
  w = w * f.times + f.add;
  const auto a = pa_audit(r);
  ASSERT_TRUE(a.audited);
  EXPECT_EQ(a.failed, f.failed) << kdx::report::relation_name(a.failed) << " " << a.error << " stage " << a.stage;
  if (f.stage > 0)
    EXPECT_EQ(a.stage, f.stage);
  else
    EXPECT_TRUE(a.stage == kPaAuditDraw || a.stage == kPaAuditReturn) << a.stage;
  EXPECT_GT(a.error, a.limit);
  const auto lines = kdx::report::audit_lines(a);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(kdx::report::relation_name(f.failed)), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    StoredResults, PumparoundAuditFault,
    ::testing::Values(
        // The return 5 K warmer than the cooler leaves it: the pumparound's own balance.
        PaAuditFault{"ReturnTemperature", 1038, 1, 5.0, 1.0, Relation::Energy, kPaAuditReturn},
        // A duty of 0.3 MW where the stages saw 0.2 MW: the return stage's energy balance.
        PaAuditFault{"Duty", 1037, 1, 0.0, 1.5, Relation::Energy, kPaAuditReturn},
        // Half as much again drawn and returned: the components of the draw and return stages.
        PaAuditFault{"Flow", 1036, 1, 0.0, 1.5, Relation::Mass, 0},
        // The liquid the return stage passes down 2 % short: its own balances.
        PaAuditFault{"ReturnStageLiquid", 839, kPaAuditReturn, 0.0, 0.98, Relation::Mass, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// A stage's liquid composition disturbed after the thermosyphon column converged: the stage's
// equilibrium no longer holds.
TEST(PumparoundAuditThermosyphon, DisturbedBottomCompositionFailsAtTheBottomStage) {
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse(pa_audit_newton("benzene-toluene-thermosyphon.toml")), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg();
  Real& x1 = r.b.realv[size_t(r.I(123) + (n - 1) * r.b.ncomp - 1)];
  Real& x2 = r.b.realv[size_t(r.I(123) + (n - 1) * r.b.ncomp)];
  x1 += 0.02, x2 -= 0.02;
  const auto a = pa_audit(r);
  ASSERT_TRUE(a.audited);
  EXPECT_FALSE(a.passed());
  EXPECT_EQ(a.stage, n) << kdx::report::relation_name(a.failed) << " " << a.error;
}

// `koldrax run --json` gives the pumparound column's audit, passed, instead of null.
TEST(PumparoundAuditJson, DocumentCarriesThePassedAudit) {
  const fs::path dir = fs::path(::testing::TempDir()) / "kdx_pumparound_audit";
  fs::create_directories(dir);
  const fs::path copy = dir / "pumparound.toml";
  std::ofstream(copy) << pa_audit_newton("benzene-toluene-pumparound.toml");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int exit = kdx::host::main_command({"run", "--json", copy.string()});
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(exit, 0) << err;
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(out).parse(doc)) << err;
  EXPECT_EQ(doc["status"].n(), 0.0);
  ASSERT_EQ(doc["audit"].kind, kdx::test::Json::Object) << out;
  EXPECT_TRUE(doc["audit"]["passed"].b);
  EXPECT_LT(doc["audit"]["energy_balance"]["error"].n(), doc["audit"]["limit"].n());
}

}  // namespace
