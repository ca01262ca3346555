// Stage duties the input gives. A column that loses heat to its surroundings: the loss is spread
// evenly over the stages, the interior stages carry their share as their duty, the enthalpy of
// feeds and products closes with the condenser, the reboiler and the loss, and the reboiler makes
// up what the stages below the condenser lose. A column with a stage heater: the heater's duty
// stands on its stage under every algorithm, the balance closes with it, the reboiler gives that
// much less at the same specifications, and a design specification can be met by moving it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "tests/support/command_json.h"
#include "tests/support/host_run.h"
#include "tests/support/messages.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kHeatLossSource = KDX_SOURCE_DIR;
constexpr Real kLoss = 150.0e3;  // W

struct Splitter : kdx::test::HostRun {
  Int n() const { return nstg(); }
  Real q(Int j) const { return b.realv[size_t(I(113) + j - 2)]; }
  Real r(int w) const { return b.realv[size_t(w - 1)]; }
  // Enthalpy flow (J/s) of the material streams of a list.
  Real enthalpy(const std::vector<Int>& list, size_t count) const {
    Real h = 0.0;
    for (size_t k = 0; k < count; ++k) {
      Int handle = list[k];
      const Int off = SHS_LOCATS(&handle), nc = b.ncomp;
      h += kdx::dms::plex(off + nc).r * kdx::dms::plex(off + nc + 3).r * kdx::dms::plex(off + nc + 8).r;
    }
    return h;
  }
  // Total mole flow of outlet k (from 0).
  Real flow(size_t k) const {
    Int handle = b.outlets[k];
    return kdx::dms::plex(SHS_LOCATS(&handle) + b.ncomp).r;
  }
  Real h_in() const { return enthalpy(b.inlets, b.inlets.size() - size_t(b.nqin)); }
  Real h_out() const { return enthalpy(b.outlets, b.outlets.size() - size_t(b.nqout)); }
};

void solve(Splitter& s, bool loss) {
  auto table = toml::parse_file((kHeatLossSource / "examples/benzene-toluene.toml").string());
  if (loss) table["COLUMN"].as_table()->insert_or_assign("Q-LOSS", "150 kW");
  kdx::test::run_column(table, s, 1e-8);
  ASSERT_NE(s.status, -1) << s.messages;
  ASSERT_NE(s.status, -2) << s.messages;
}

TEST(HeatLoss, ColumnBalancesItsEnergyWithTheLoss) {
  Splitter s;
  solve(s, true);
  ASSERT_EQ(s.b.blkctl[4], 0) << kdx::test::message_text();
  const Int n = s.n();
  const Real share = kLoss / Real(n);
  for (Int j = 2; j < n; ++j) EXPECT_NEAR(s.q(j), -share, 1e-6) << "stage " << j;
  // The condenser and reboiler duties of the results leave the loss of their stages out.
  const Real qc = s.r(88), qr = s.r(89);
  EXPECT_NEAR(qc, s.q(1) + share, 1e-6);
  EXPECT_NEAR(qr, s.q(n) + share, 1e-6);
  EXPECT_NEAR(s.r(209), kLoss, 1e-6);
  Real qsum = 0.0;
  for (Int j = 1; j <= n; ++j) qsum += s.q(j);
  const Real scale = std::max(std::fabs(qc), std::fabs(qr));
  EXPECT_NEAR(s.h_in() + qsum, s.h_out(), 1e-5 * scale);
  EXPECT_NEAR(s.h_in() + qc + qr - kLoss, s.h_out(), 1e-5 * scale);
}

// With the distillate and the reflux ratio fixed the internal flows at the top are fixed: the
// top stage's share of the loss condenses part of the vapour, so the condenser takes that much
// less, and the reboiler supplies the losses of every other stage on top of what the adiabatic
// column needs.
TEST(HeatLoss, ReboilerMakesUpTheLossBelowTheCondenser) {
  Splitter plain, lossy;
  solve(plain, false);
  ASSERT_EQ(plain.b.blkctl[4], 0) << kdx::test::message_text();
  EXPECT_EQ(plain.r(209), kdx::dms::kRealMissing);
  solve(lossy, true);
  ASSERT_EQ(lossy.b.blkctl[4], 0) << kdx::test::message_text();
  const Real share = kLoss / Real(lossy.n());
  EXPECT_NEAR(lossy.r(88) - plain.r(88), share, 0.1 * share);
  EXPECT_NEAR(lossy.r(89) - plain.r(89), kLoss - share, 0.01 * kLoss);
}

// An end duty given as a specification is the condenser's or the reboiler's: its stage loses its
// share of the heat as every other stage does, and the results' duty is the one asked for. The
// splitter with its reboiler duty given, the water-butanol column likewise, and the lean-oil
// absorber, whose end duties are zero; and the splitter's reboiler duty asked of a design
// specification. The energy balances of the inside-out and sum-rates methods took a given duty as
// the end stage's whole duty, and the design specification read the stage's whole duty as the
// reboiler's (the splitter's reboiler came out 1.61 MW for the 1.6 MW asked, at status 0; the
// absorber under SUM-RATES and NEWTON failed its final check on the reboiler duty; the
// three-phase Newton method's design specification fixed the reboiler stage's duty at the duty
// asked, and failed). The open system (`koldrax eo`) holds the same from the closed column: the
// end-duty balance it packs its flows from took the given duty as the stage's whole duty, so the
// open solve moved the column off the closed answer to a reboiler of 1.61 MW at status 0 (and
// left the absorber -100); set up again (`--reinit`), it dropped the losses of every stage and
// solved a column that lost nothing between its ends, at status 0.
// SUM-RATES cannot take that design specification: its inside loop leaves the reboiler's duty to
// after it, so the target's row of its Jacobian is zero, the last of its NSTG + 1 rows (13 stage
// energy balances, the liquid distillate and the distillate rate, the target), and the run ends -4
// saying so rather than with a column at some other duty.
struct EndDutyCase {
  const char* label;
  const char* file;  // under examples
  const char* algorithm;
  Real qn;  // W, the reboiler duty asked for in place of the reflux ratio; 0 for the absorber
  bool design = false;  // asked of a design specification that the reflux ratio meets instead
  bool eo = false;      // the open system solved from the closed column as well
  bool reinit = false;  // the open solve asked to set the column up again first (its duties cleared)
  Int status = 0;       // the run's end
};
const EndDutyCase kEndDutyCases[] = {
    {"SplitterStandard", "benzene-toluene", "STANDARD", 1.6e6},
    {"SplitterSumRates", "benzene-toluene", "SUM-RATES", 1.6e6},
    {"SplitterNewton", "benzene-toluene", "NEWTON", 1.6e6},
    {"SplitterStandardDesign", "benzene-toluene", "STANDARD", 1.6e6, true},
    {"SplitterNewtonDesign", "benzene-toluene", "NEWTON", 1.6e6, true},
    {"SplitterSumRatesDesign", "benzene-toluene", "SUM-RATES", 1.6e6, true, false, false, -4},
    {"DecanterThreePhase", "water-butanol", "3-PHASE", 1.0e6},
    {"DecanterNewtonDesign", "water-butanol", "3P-NEWTON", 1.0e6, true},
    {"AbsorberStandard", "absorber", "STANDARD", 0.0},
    {"AbsorberSumRates", "absorber", "SUM-RATES", 0.0},
    {"AbsorberNewton", "absorber", "NEWTON", 0.0},
    {"SplitterOpen", "benzene-toluene", "NEWTON", 1.6e6, false, true},
    {"SplitterOpenDesign", "benzene-toluene", "NEWTON", 1.6e6, true, true},
    {"DecanterOpen", "water-butanol", "3P-NEWTON", 1.0e6, false, true},
    {"DecanterOpenDesign", "water-butanol", "3-PHASE", 1.0e6, true, true},
    {"AbsorberOpen", "absorber", "NEWTON", 0.0, false, true},
    {"SplitterOpenReinit", "benzene-toluene", "NEWTON", 1.6e6, false, true, true},
};

// The open solve of the column of `table` against the closed answer `closed`: it lands on that
// column, and its results hold the duty asked for and balance with the loss.
void open_solve_holds(toml::table table, const Splitter& closed, const EndDutyCase& c) {
  table["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-8);
  const fs::path file = fs::path(testing::TempDir()) / (std::string("kdx_end_duty_") + c.label + ".toml");
  std::ofstream(file) << table;
  int rc = 1;
  std::vector<std::string> args = {"eo", "--json", file.string()};
  if (c.reinit) args.insert(args.begin() + 1, "--reinit");
  const kdx::test::Json eo = kdx::test::command_json(args, rc);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  EXPECT_EQ(eo["status"].n(), 0);
  // A Newton method's answer already satisfies the open rows: the open solve takes no step.
  if (std::string(c.algorithm).find("NEWTON") != std::string::npos) {
    EXPECT_EQ(eo["iterations"].n(), 0);
  }
  EXPECT_LE(eo["residual_norm"].n(), 1e-9);
  const kdx::test::Json& res = eo["results"];
  const auto& st = res["stages"].arr;
  const Int n = closed.n();
  ASSERT_EQ(Int(st.size()), n);
  for (Int j = 1; j <= n; ++j) {
    EXPECT_NEAR(st[size_t(j - 1)]["T"].n(), closed.stage(107, j), 1e-5) << "stage " << j;  // INTV 107: temperatures
    EXPECT_NEAR(st[size_t(j - 1)]["Q"].n(), closed.q(j), 1e-6 * std::max(std::fabs(closed.q(j)), 1e5)) << "stage " << j;
  }
  const Real share = kLoss / Real(n);
  if (c.qn != 0.0) {
    EXPECT_NEAR(res["duties"]["reboiler"].n(), c.qn, 1e-6 * c.qn);
  }
  EXPECT_NEAR(st.back()["Q"].n(), c.qn - share, 1e-6 * std::max(c.qn, share));
  Real in = 0, out = 0, qsum = 0;
  for (const auto& sm : res["streams"].arr) (sm["kind"].str == "feed" ? in : out) += sm["flow"].n() * sm["enthalpy"].n();
  for (const auto& sj : st) qsum += sj["Q"].n();
  const Real qc = res["duties"]["condenser"].n(), qr = res["duties"]["reboiler"].n();
  const Real scale = std::max({std::fabs(in), std::fabs(qc), std::fabs(qr), 1e6});
  EXPECT_NEAR(in + qsum, out, 1e-6 * scale);
  EXPECT_NEAR(in + qc + qr - kLoss, out, 1e-6 * scale);
}

void PrintTo(const EndDutyCase& c, std::ostream* os) { *os << c.label; }

class EndDutyWithLoss : public ::testing::TestWithParam<EndDutyCase> {};

TEST_P(EndDutyWithLoss, GivenDutyIsTheResultsAndItsStageLosesItsShare) {
  const EndDutyCase& c = GetParam();
  auto table = toml::parse_file((kHeatLossSource / "examples" / (std::string(c.file) + ".toml")).string());
  auto* col = table["COLUMN"].as_table();
  col->insert_or_assign("ALGORITHM", c.algorithm);
  col->insert_or_assign("Q-LOSS", "150 kW");
  const std::string qn = std::to_string(c.qn / 1e6) + " MW";
  if (c.design) {
    col->insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "QN"}, {"VALUE", qn}}});
    col->insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MOLE-RR"}, {"LB", 1.0}, {"UB", 6.0}}});
  } else if (c.qn != 0.0) {
    auto* specs = table["COLUMN"]["COL-SPECS"].as_table();
    specs->erase("RR");
    specs->insert_or_assign("QN", qn);
  }
  if (c.status != 0) col->insert_or_assign("MSG-LEVEL", 6);
  Splitter s;
  kdx::test::run_column(table, s, 1e-8);
  if (c.status != 0) {
    const std::string said = kdx::test::transcript();
    EXPECT_EQ(s.status, c.status) << said;
    EXPECT_NE(said.find("EQUATION:  16 IS INSENSITIVE TO ALL INSIDE LOOP VARIABLES."), std::string::npos) << said;
    EXPECT_NE(said.find("SINGULAR MATRIX WAS ENCOUNTERED IN INSIDE LOOP"), std::string::npos) << said;
    return;
  }
  ASSERT_EQ(s.status, 0) << s.messages;
  const Int n = s.n();
  const Real share = kLoss / Real(n);
  if (c.qn != 0.0) {
    EXPECT_NEAR(s.r(89), c.qn, 1e-6 * c.qn);
  } else {
    EXPECT_NEAR(s.q(1), -share, 1e-6);
  }
  EXPECT_NEAR(s.q(n), c.qn - share, 1e-6 * std::max(c.qn, share));
  Real qsum = 0.0;
  for (Int j = 1; j <= n; ++j) qsum += s.q(j);
  EXPECT_NEAR(s.h_in() + qsum, s.h_out(), 1e-6 * std::max(std::fabs(s.h_in()), 1e6));
  if (c.eo) open_solve_holds(table, s, c);
}

INSTANTIATE_TEST_SUITE_P(Columns, EndDutyWithLoss, ::testing::ValuesIn(kEndDutyCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A heater on a stripping stage of the benzene-toluene splitter, on a stage below the feed of the
// water-butanol column.
struct HeaterCase {
  const char* label;
  const char* file;
  const char* algorithm;
  Int stage;
  Real duty;  // W
};
const HeaterCase kHeaterCases[] = {
    {"Standard", "benzene-toluene", "STANDARD", 12, 200.0e3},
    {"SumRates", "benzene-toluene", "SUM-RATES", 12, 200.0e3},
    {"Newton", "benzene-toluene", "NEWTON", 12, 200.0e3},
    {"ThreePhase", "water-butanol", "3-PHASE", 8, 100.0e3},
    {"ThreePhaseNewton", "water-butanol", "3P-NEWTON", 8, 100.0e3},
};

void PrintTo(const HeaterCase& c, std::ostream* os) { *os << c.label; }

toml::table heater_table(const HeaterCase& c, bool heater) {
  auto table = toml::parse_file((kHeatLossSource / "examples" / (std::string(c.file) + ".toml")).string());
  auto* col = table["COLUMN"].as_table();
  col->insert_or_assign("ALGORITHM", c.algorithm);
  if (heater) {
    toml::table h;
    h.insert_or_assign("STAGE", c.stage);
    h.insert_or_assign("DUTY", std::to_string(c.duty / 1e3) + " kW");
    col->insert_or_assign("HEATERS", toml::array{std::move(h)});
  }
  return table;
}

// A converged column with what its streams carried: the next run starts the engine afresh.
struct Heated : Splitter {
  Real hin = 0.0, hout = 0.0;
  Int heaters = 0;  // the run's heater count
};

// Each column is converged once for the tests of this file.
const Heated& heater_column(const HeaterCase& c, bool heater) {
  static std::map<std::string, std::unique_ptr<Heated>> done;
  auto& s = done[std::string(c.label) + (heater ? "+" : "-")];
  if (!s) {
    s = std::make_unique<Heated>();
    kdx::test::run_column(heater_table(c, heater), *s, 1e-8);
    s->hin = s->h_in();
    s->hout = s->h_out();
    s->heaters = UU_KDXRC1.i(18);
  }
  return *s;
}

class StageHeater : public ::testing::TestWithParam<HeaterCase> {};

TEST_P(StageHeater, DutyStandsOnItsStageAndTheBalanceClosesWithIt) {
  const HeaterCase& c = GetParam();
  const Heated& plain = heater_column(c, false);
  const Heated& s = heater_column(c, true);
  ASSERT_EQ(plain.status, 0) << plain.messages;
  ASSERT_EQ(s.status, 0) << s.messages;
  const Int n = s.n();
  for (Int j = 2; j < n; ++j) EXPECT_EQ(s.q(j), j == c.stage ? c.duty : 0.0) << "stage " << j;
  const Real qc = s.q(1), qr = s.q(n), scale = std::max(std::fabs(qc), std::fabs(qr));
  EXPECT_NEAR(s.hin + qc + qr + c.duty, s.hout, 1e-5 * scale);
  // The specifications hold the distillate and the reflux: the heat the heater brings in is heat
  // the reboiler no longer gives, give or take the small shift of the product enthalpies.
  EXPECT_NEAR(plain.q(n) - qr, c.duty, 0.005 * c.duty);
  EXPECT_NEAR(qc, plain.q(1), 0.001 * std::fabs(plain.q(1)));
  // The results keep the heater's stage as the layout a later run compares its own with.
  EXPECT_EQ(s.I(427), 1);
  EXPECT_EQ(s.b.intv[size_t(s.I(1255) - 1)], c.stage);
  EXPECT_EQ(s.heaters, 1);
}

INSTANTIATE_TEST_SUITE_P(Columns, StageHeater, ::testing::ValuesIn(kHeaterCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The inside-out, sum-rates and Newton methods solve the same equations: the heated column they
// find is one column.
TEST(StageHeater, EveryAlgorithmGivesTheSameColumn) {
  for (const auto& [first, last] : {std::pair{0, 3}, std::pair{3, 5}}) {
    const Heated& ref = heater_column(kHeaterCases[first], true);
    ASSERT_EQ(ref.status, 0) << ref.messages;
    const Int n = ref.n();
    for (int k = first + 1; k < last; ++k) {
      const Heated& s = heater_column(kHeaterCases[k], true);
      ASSERT_EQ(s.status, 0) << s.messages;
      EXPECT_NEAR(s.q(n), ref.q(n), 1e-4 * std::fabs(ref.q(n))) << kHeaterCases[k].label;
      for (Int j : {Int{1}, n})
        for (Int i = 1; i <= s.b.ncomp; ++i)
          EXPECT_NEAR(s.comp(123, i, j), ref.comp(123, i, j), 2e-5) << kHeaterCases[k].label << " stage " << j;
    }
  }
}

TEST(StageHeater, ReportEchoesTheHeater) {
  Splitter s;
  kdx::test::run_column(heater_table(kHeaterCases[0], true), s);
  ASSERT_EQ(s.status, 0) << s.messages;
  const auto lines = kdx::test::report_lines(s);
  const std::string head = "    STAGE HEATERS   STAGE  12  RATE, WATT";
  auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  ASSERT_NE(at, lines.end());
  EXPECT_NE(at->find("200000.0000"), std::string::npos) << *at;
  EXPECT_EQ(*(at - 2), "   ****    HEATERS    ****");
  // The report's own stage balances, from the enthalpies it computes, hold with the heater's duty.
  EXPECT_LT(kdx::test::report_final_error(lines, "ENERGY BALANCE"), 1e-4);
}

// The JSON results list each heater's duty beside the condenser's and the reboiler's: with it the
// feeds and the duties give the products' enthalpy.
TEST(StageHeater, ResultsListTheHeatersDutyWithTheOthers) {
  const fs::path file = fs::path(testing::TempDir()) / "kdx_heated.toml";
  {
    std::ofstream out(file);
    out << heater_table(kHeaterCases[0], true);
  }
  int rc = 1;
  const kdx::test::Json doc = kdx::test::command_json({"run", "--json", file.string()}, rc);
  ASSERT_EQ(rc, 0);
  const auto& heaters = doc["duties"]["heaters"].arr;
  ASSERT_EQ(heaters.size(), 1u);
  EXPECT_DOUBLE_EQ(heaters[0].n(), kHeaterCases[0].duty);
  Real in = 0, out = 0;
  for (const auto& st : doc["streams"].arr) (st["kind"].str == "feed" ? in : out) += st["flow"].n() * st["enthalpy"].n();
  const Real qc = doc["duties"]["condenser"].n(), qr = doc["duties"]["reboiler"].n();
  EXPECT_NEAR(in + qc + qr + heaters[0].n(), out, 1e-5 * std::max(std::fabs(qc), qr));
}

// The reboiler duty and the distillate of the heated column given, the reflux ratio asked of a
// design specification: moving the heater's duty from a first guess of 150 kW must find the 200
// kW at which the column has that reflux.
TEST(StageHeater, DesignSpecificationMovesTheHeaterDuty) {
  const Heated& ref = heater_column(kHeaterCases[0], true);
  ASSERT_EQ(ref.status, 0) << ref.messages;
  const Int n = ref.n();
  for (const char* alg : {"STANDARD", "NEWTON", "SUM-RATES"}) {
    HeaterCase c = kHeaterCases[0];
    c.algorithm = alg;
    c.duty = 150.0e3;
    auto table = heater_table(c, true);
    auto* specs = table["COLUMN"]["COL-SPECS"].as_table();
    specs->erase("RR");
    specs->insert_or_assign("QN", std::to_string(ref.q(n)) + " W");
    toml::table spec, vary;
    spec.insert_or_assign("TYPE", "MOLE-RR");
    spec.insert_or_assign("VALUE", 2.5);
    vary.insert_or_assign("TYPE", "HEAT-DUTY");
    vary.insert_or_assign("STAGE", c.stage);
    vary.insert_or_assign("LB", "0 kW");
    vary.insert_or_assign("UB", "400 kW");
    table["COLUMN"].as_table()->insert_or_assign("SPEC", toml::array{std::move(spec)});
    table["COLUMN"].as_table()->insert_or_assign("VARY", toml::array{std::move(vary)});
    Splitter s;
    kdx::test::run_column(table, s, 1e-8);
    ASSERT_EQ(s.status, 0) << alg << ": " << s.messages;
    EXPECT_NEAR(s.q(n), ref.q(n), 1e-6 * ref.q(n)) << alg;
    EXPECT_NEAR(s.q(c.stage), 200.0e3, 0.5e3) << alg;
    // Reflux from the top stage's liquid, which holds the liquid distillate as well.
    const Real d = s.flow(0);
    EXPECT_NEAR((s.stage(109, 1) - d) / d, 2.5, 1e-4) << alg;
    const Real qc = s.q(1), scale = std::max(std::fabs(qc), std::fabs(s.q(n)));
    EXPECT_NEAR(s.h_in() + qc + s.q(n) + s.q(c.stage), s.h_out(), 1e-5 * scale) << alg;
  }
}

}  // namespace
