// The end-of-run audit of columns whose network carries positions after the stages: the
// benzene-toluene splitter with a cooled pumparound and the one with a thermosyphon reboiler,
// both under NEWTON. Converged, every stage's equilibrium, component and energy balance (the
// pumparound's draw and return in) and the pumparound's own energy balance hold far inside the
// audit's limit, and `--json` carries the audit.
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
#include "tests/support/host_run.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;

namespace {

using kdx::Int;
using kdx::Real;

const fs::path kPaAuditSource = KDX_SOURCE_DIR;

// The example's text under NEWTON.
std::string pa_audit_newton(const char* example) {
  std::ifstream in(kPaAuditSource / "examples" / example);
  std::stringstream out;
  for (std::string line; std::getline(in, line);)
    out << (line.rfind("ALGORITHM", 0) == 0 ? std::string("ALGORITHM = \"NEWTON\"") : line) << "\n";
  return out.str();
}

// The audit the run kept (UU_KDXAUD): relation, where, and the worst error of each kind.
struct PaAuditKept {
  bool audited = false;
  Int relation = -1, stage = 0;
  Real limit = 0, dew = 0, bubble = 0, mass = 0, energy = 0, equilibrium = 0;
};
PaAuditKept pa_audit_kept() {
  const auto& k = ::UU_KDXAUD;
  PaAuditKept a;
  a.audited = k.on(kdx::uuaud::AUDITED);
  a.relation = k.i(kdx::uuaud::RELATION), a.stage = k.i(kdx::uuaud::STAGE);
  a.limit = k.r(kdx::uuaud::LIMIT), a.dew = k.r(kdx::uuaud::DEW), a.bubble = k.r(kdx::uuaud::BUBBLE);
  a.mass = k.r(kdx::uuaud::MASS), a.energy = k.r(kdx::uuaud::ENERGY), a.equilibrium = k.r(kdx::uuaud::EQUIL);
  return a;
}

struct PaAuditCase {
  const char* example;
};

class PumparoundAudit : public ::testing::TestWithParam<PaAuditCase> {};

// The converged column passes, every relation held far inside the limit.
TEST_P(PumparoundAudit, ConvergedColumnPassesWellInsideItsLimit) {
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse(pa_audit_newton(GetParam().example)), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const PaAuditKept a = pa_audit_kept();
  ASSERT_TRUE(a.audited);
  EXPECT_EQ(a.relation, 0) << "stage " << a.stage;
  EXPECT_GT(a.limit, 0.0);
  for (Real e : {a.dew, a.bubble, a.mass, a.energy, a.equilibrium}) EXPECT_LT(e, 0.1 * a.limit);
}

INSTANTIATE_TEST_SUITE_P(Examples, PumparoundAudit,
                         ::testing::Values(PaAuditCase{"benzene-toluene-pumparound.toml"},
                                           PaAuditCase{"benzene-toluene-thermosyphon.toml"}),
                         [](const auto& info) {
                           return std::string(info.param.example).find("pumparound") != std::string::npos
                                      ? "Pumparound"
                                      : "Thermosyphon";
                         });

// Three-phase columns with a pumparound under 3P-NEWTON: the water-butanol column drawing its
// stage 7's first liquid back to stage 4, and the methanol-water stripper of the brine example (no
// salt, its liquid labelled the second) drawing the liquid of stage 4 back to stage 2. Their stage flows hold the draw, so what
// passes to the stage below is what is left; converged, the audit covers them and every balance
// holds far inside its limit.
std::string pa_audit_three_phase(const char* example, const std::string& pumparound) {
  std::ifstream in(kPaAuditSource / "examples" / example);
  std::stringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ALGORITHM", 0) == 0) line = "ALGORITHM = \"3P-NEWTON\"\n" + pumparound;
    out << line << "\n";
  }
  return out.str();
}

TEST(PumparoundAuditThreePhase, ConvergedColumnsPassWellInsideTheirLimit) {
  const std::string water_butanol = pa_audit_three_phase(
      "water-butanol.toml",
      "PUMPAROUNDS = [{ DRAW-STAGE = 7, RETURN-STAGE = 4, DRAWOFF = \"PARTIAL\", PHASE = \"L1\", NPHASE = 1, "
      "MOLE-FLOW = \"5 kmol/hr\", DUTY = \"-0.01 MW\" }]");
  const std::string stripper = R"(
COMPONENTS = ["WATER", "METHANOL"]
PROPERTIES = "NRTL"
[STREAMS.FEED]
TEMP = "60 C"
PRES = "1.5 atm"
TOTAL-FLOW = "1000 kmol/hr"
MOLE-FRAC = { WATER = 0.835, METHANOL = 0.165 }
[COLUMN]
ID = "STRIP"
NSTAGE = 16
ALGORITHM = "3P-NEWTON"
L2-COMPS = ["WATER"]
L2-STAGES = [{ TRAY1 = 1, TRAY2 = 16 }]
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 7 }]
PRODUCTS = [{ STREAM = "MEOH", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 16, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1.1 atm" }]
DP-COL = "0.15 atm"
PUMPAROUNDS = [{ DRAW-STAGE = 4, RETURN-STAGE = 2, DRAWOFF = "PARTIAL", PHASE = "L", NPHASE = 1, MOLE-FLOW = "100 kmol/hr", DUTY = "-0.05 MW" }]
[COLUMN.COL-SPECS]
RR = 1.5
D = "860 kmol/hr"
)";
  for (const std::string& text : {water_butanol, stripper}) {
    kdx::test::HostRun r;
    kdx::test::run_column(toml::parse(text), r);
    ASSERT_EQ(r.status, 0) << r.messages;
    const PaAuditKept a = pa_audit_kept();
    ASSERT_TRUE(a.audited);
    EXPECT_EQ(a.relation, 0) << "stage " << a.stage;
    for (Real e : {a.dew, a.bubble, a.mass, a.energy}) EXPECT_LT(e, 0.1 * a.limit);
  }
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
