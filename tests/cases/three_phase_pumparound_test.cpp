// Pumparounds of columns solved by 3P-NEWTON. The water-butanol column draws 5 kmol/hr of one of
// stage 7's two liquids, or of its whole liquid, cools it by 0.01 MW and returns it to stage 4: the
// water-rich liquid comes back near 3 C, some 90 K below its draw, the butanol-rich one near 42 C,
// the whole liquid near 34 C as two liquids again (both of the stage's liquids drawn in one share,
// a row of their draw fractions; its derivative once had the wrong sign, and the column ran out of
// iterations). The return's temperature is where the property system puts the drawn liquid's
// enthalpy less the duty, and the audit holds it there: the whole liquid's return that 3-PHASE
// stores some 30 K too warm fails it. Cooled by 0.015 MW the whole liquid returns near 3 C, by
// 0.02 MW near -29 C, two liquids still: the outside-loop paths once brought it back as one liquid
// colder, the split of their local models moving too fast with temperature, and failed the final
// check. Solved to a tight
// tolerance the column is the three-phase inside-out path's, the return's temperature included,
// and the end-of-run audit holds every stage's balances with the draw and return in them. The
// benzene-toluene pumparound example (one liquid throughout) is the NEWTON column under every pair
// of the pumparound's specifications.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "engine/host/command.h"
#include "engine/uu/uu.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/streams.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kTppSource = KDX_SOURCE_DIR;

// Profiles by the INTV word that holds their REALV section: temperature, liquid flow and duty of
// every node (the stages, then the pumparounds), total-liquid composition.
constexpr int kTppT = 107, kTppP = 108, kTppL = 109, kTppQ = 113, kTppX = 123;

// The example under `algorithm`, the changes made to its column table.
toml::table tpp_example(const char* file, const char* algorithm) {
  auto table = toml::parse_file((kTppSource / "examples" / file).string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  return table;
}

void tpp_pumparound(toml::table& table, toml::table pa) {
  table["COLUMN"].as_table()->insert_or_assign("PUMPAROUNDS", toml::array{std::move(pa)});
}

// The end-of-run audit a run kept: audited, and the failing relation (0 none) and its stage.
struct TppAudit {
  bool audited = false;
  Int relation = 0, stage = 0;
};
TppAudit tpp_audit() {
  return {UU_KDXAUD.on(kdx::uuaud::AUDITED), UU_KDXAUD.i(kdx::uuaud::RELATION), UU_KDXAUD.i(kdx::uuaud::STAGE)};
}
void tpp_expect_audit_passed(const TppAudit& a = tpp_audit()) {
  EXPECT_TRUE(a.audited);
  EXPECT_EQ(a.relation, 0) << "stage " << a.stage;
}

// What the comparison reads of a run: the node temperatures (the pumparound's after the stages)
// and the products' mole fractions.
struct TppColumn {
  std::vector<Real> t;
  std::vector<std::vector<Real>> x;
};
TppColumn tpp_column(const kdx::test::HostRun& r, Int nodes) {
  TppColumn c;
  for (Int j = 1; j <= nodes; ++j) c.t.push_back(r.stage(kTppT, j));
  for (size_t k = 0; k + size_t(r.b.nqout) < r.b.outlets.size(); ++k) {
    const kdx::test::StreamFlow s = kdx::test::read_stream(r.b.outlets[k], r.b.ncomp);
    std::vector<Real> x;
    for (Real f : s.comp) x.push_back(s.total > 0.0 ? f / s.total : 0.0);
    c.x.push_back(x);
  }
  return c;
}

// Temperatures to 1e-5 K, product compositions to 1e-7.
void tpp_expect_same(const TppColumn& a, const TppColumn& b, size_t nodes = 0) {
  ASSERT_EQ(a.t.size(), b.t.size());
  for (size_t j = 0; j < (nodes ? nodes : a.t.size()); ++j) EXPECT_NEAR(a.t[j], b.t[j], 1e-5) << "node " << j + 1;
  ASSERT_EQ(a.x.size(), b.x.size());
  for (size_t k = 0; k < a.x.size(); ++k)
    for (size_t i = 0; i < a.x[k].size(); ++i) EXPECT_NEAR(a.x[k][i], b.x[k][i], 1e-7) << "product " << k << " comp " << i;
}

// The water-butanol mixture z flashed by the property system alone (`koldrax flash`, with `phases`
// 2 a liquid and a vapour, 3 two liquids and a vapour) at pressure p and the given temperature or
// molar enthalpy: its enthalpy and temperature.
struct TppFlash {
  Real h = 0, t = 0;
};
TppFlash tpp_flash(const std::vector<Real>& z, Real p, const char* given, Real value, const char* phases) {
  const auto text = [](Real v) {
    char s[64];
    std::snprintf(s, sizeof s, "%.17g", v);
    return std::string(s);
  };
  std::string zs;
  for (Real v : z) zs += (zs.empty() ? "" : ",") + text(v);
  const std::string num = text(value), pres = text(p);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int exit = kdx::host::main_command({"flash", "--method", "NRTL", "--components", "WATER,1-BUTANOL,METHANOL",
                                            "--z", zs, "--P", pres, given, num, "--phases", phases, "--input",
                                            (kTppSource / "examples" / "water-butanol.toml").string(), "--json"});
  ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  TppFlash f;
  kdx::test::Json doc;
  EXPECT_EQ(exit, 0) << out;
  if (exit != 0 || !kdx::test::Parser(out).parse(doc)) return f;
  f.h = doc["duty"].n(), f.t = doc["T"].n();
  return f;
}

struct TppDrawCase {
  const char* label;
  const char* phase;
  int column;  // the drawn liquid's composition profile (INTV word): 123 whole, 124 liquid 1, 125 liquid 2
  const char* algorithm = "3-PHASE";  // the outside-loop column set against 3P-NEWTON's
  Real duty = -1.0e4;                 // the pumparound's cooling duty, W
};

class ThreePhasePumparoundDraw : public ::testing::TestWithParam<TppDrawCase> {};

// The 3P-NEWTON column drawing the liquid `phase`, converged once a process for the cases that
// compare an outside-loop column with it; its audit and products are read straight after its run,
// before a later run resets the state they are kept in.
struct TppNewtonRun {
  kdx::test::HostRun nt;
  TppAudit audit;
  TppColumn column;
};
const TppNewtonRun& tpp_newton_run(const std::string& key, const toml::table& pa) {
  static std::map<std::string, TppNewtonRun> kept;
  auto at = kept.find(key);
  if (at == kept.end()) {
    auto nt_table = tpp_example("water-butanol.toml", "3P-NEWTON");
    tpp_pumparound(nt_table, pa);
    TppNewtonRun run;
    kdx::test::run_column(nt_table, run.nt, 1e-8);
    if (run.nt.status == 0) run.audit = tpp_audit(), run.column = tpp_column(run.nt, run.nt.nstg() + 1);
    at = kept.emplace(key, std::move(run)).first;
  }
  return at->second;
}

// At the start of every solve the draw need not bring what the return carries; the return's
// temperature is set from the draw (a return holding the draw's difference, times the water's whole
// enthalpy, sent the solve a hundred kelvin astray and it ran out of iterations). Under 3-PHASE (and
// 3P-NONIDEAL) the whole liquid's return swung between two temperatures from one outside iteration to
// the next and the loop, measured on the stages alone, stopped with it 30 K warm: it must be the
// Newton return.
TEST_P(ThreePhasePumparoundDraw, TheColumnIsTheInsideOutColumn) {
  const TppDrawCase& c = GetParam();
  char duty[32];
  std::snprintf(duty, sizeof duty, "%g MW", c.duty * 1e-6);
  const toml::table pa{{"DRAW-STAGE", 7}, {"RETURN-STAGE", 4},        {"DRAWOFF", "PARTIAL"}, {"PHASE", c.phase},
                       {"NPHASE", 1},     {"MOLE-FLOW", "5 kmol/hr"}, {"DUTY", duty}};
  auto io_table = tpp_example("water-butanol.toml", c.algorithm);
  tpp_pumparound(io_table, pa);
  kdx::test::HostRun io;
  kdx::test::run_column(io_table, io, 1e-8);
  ASSERT_EQ(io.status, 0) << io.messages;
  tpp_expect_audit_passed();
  const Int n = io.nstg(), p = n + 1;
  const TppColumn a = tpp_column(io, p);
  const TppNewtonRun& newton = tpp_newton_run(std::string(c.phase) + " " + duty, pa);
  const kdx::test::HostRun& nt = newton.nt;
  ASSERT_EQ(nt.status, 0) << nt.messages;
  tpp_expect_audit_passed(newton.audit);
  const TppColumn& b = newton.column;
  tpp_expect_same(b, a, 0);
  // The return: the drawn liquid at its given flow, cooled by the duty well below the draw.
  EXPECT_NEAR(nt.stage(kTppL, p), 5.0 / 3600.0, 1e-12);
  EXPECT_NEAR(nt.stage(kTppQ, p), c.duty, 1e-6);
  EXPECT_LT(nt.stage(kTppT, p), nt.stage(kTppT, 7) - 20.0);
  std::vector<Real> z;
  for (Int i = 1; i <= nt.b.ncomp; ++i) {
    EXPECT_NEAR(nt.comp(kTppX, i, p), nt.comp(c.column, i, 7), 1e-9) << "comp " << i;
    z.push_back(nt.comp(c.column, i, 7));
  }
  // Its temperature is the one at which the property system puts the drawn liquid's enthalpy
  // less the duty over the flow: one liquid returns as the one liquid drawn, the whole liquid as
  // two liquids again.
  const char* phases = c.column == kTppX ? "3" : "2";
  const TppFlash drawn = tpp_flash(z, nt.stage(kTppP, 7), "--T", nt.stage(kTppT, 7), phases);
  const TppFlash back = tpp_flash(z, nt.stage(kTppP, p), "--duty", drawn.h + c.duty / (5.0 / 3600.0), phases);
  EXPECT_NEAR(b.t[size_t(p - 1)], back.t, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Liquids, ThreePhasePumparoundDraw,
                         ::testing::Values(TppDrawCase{"ButanolRich", "L1", 124}, TppDrawCase{"WaterRich", "L2", 125},
                                           TppDrawCase{"WholeLiquid", "L", 123},
                                           TppDrawCase{"WholeLiquidNonideal", "L", 123, "3P-NONIDEAL"},
                                           TppDrawCase{"WholeLiquidCool", "L", 123, "3-PHASE", -1.5e4},
                                           TppDrawCase{"WholeLiquidColder", "L", 123, "3-PHASE", -2.0e4},
                                           TppDrawCase{"WholeLiquidColderNonideal", "L", 123, "3P-NONIDEAL", -2.0e4}),
                         [](const auto& info) { return std::string(info.param.label); });

// The benzene-toluene pumparound under 3P-NEWTON, toluene named as the second liquid's key (it
// never forms): the NEWTON column, whatever pair of its flow, duty and return temperature is given,
// each met. As shipped, without the second liquid's components and stages, the input check refuses
// it and says why.
struct TppSpecCase {
  const char* label;
  const char* flow;
  const char* duty;
  const char* temp;
};

class ThreePhasePumparoundSpecs : public ::testing::TestWithParam<TppSpecCase> {};

TEST_P(ThreePhasePumparoundSpecs, TheColumnIsTheNewtonColumn) {
  const TppSpecCase& c = GetParam();
  toml::table pa{{"DRAW-STAGE", 4}, {"RETURN-STAGE", 2}, {"DRAWOFF", "PARTIAL"}, {"PHASE", "L"}, {"NPHASE", 1}};
  if (c.flow) pa.insert_or_assign("MOLE-FLOW", c.flow);
  if (c.duty) pa.insert_or_assign("DUTY", c.duty);
  if (c.temp) pa.insert_or_assign("TEMP", c.temp);
  auto two = tpp_example("benzene-toluene-pumparound.toml", "NEWTON");
  tpp_pumparound(two, pa);
  kdx::test::HostRun nw;
  kdx::test::run_column(two, nw, 1e-8);
  ASSERT_EQ(nw.status, 0) << nw.messages;
  const Int n = nw.nstg(), p = n + 1;
  const TppColumn a = tpp_column(nw, p);
  auto three = tpp_example("benzene-toluene-pumparound.toml", "3P-NEWTON");
  tpp_pumparound(three, pa);
  auto& col = *three["COLUMN"].as_table();
  col.insert_or_assign("L2-COMPS", toml::array{"TOLUENE"});
  col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", n}}});
  kdx::test::HostRun nt;
  kdx::test::run_column(three, nt, 1e-8);
  ASSERT_EQ(nt.status, 0) << nt.messages;
  tpp_expect_audit_passed();
  tpp_expect_same(tpp_column(nt, p), a);
  if (c.flow) {
    EXPECT_NEAR(nt.stage(kTppL, p), 30.0 / 3600.0, 1e-12);
  }
  if (c.duty) {
    EXPECT_NEAR(nt.stage(kTppQ, p), -0.05e6, 1e-5);
  }
  if (c.temp) {
    EXPECT_NEAR(nt.stage(kTppT, p), 318.15, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ThreePhasePumparoundSpecs,
                         ::testing::Values(TppSpecCase{"FlowAndDuty", "30 kmol/hr", "-0.05 MW", nullptr},
                                           TppSpecCase{"FlowAndTemperature", "30 kmol/hr", nullptr, "45 C"},
                                           TppSpecCase{"DutyAndTemperature", nullptr, "-0.05 MW", "45 C"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ThreePhasePumparoundSpecs, WithoutTheSecondLiquidsKeysTheInputCheckSaysWhy) {
  kdx::test::HostRun r;
  kdx::test::run_column(tpp_example("benzene-toluene-pumparound.toml", "3P-NEWTON"), r);
  EXPECT_EQ(r.status, -2);
  EXPECT_NE(r.messages.find("\"L2-STAGES\" IS MISSING"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("\"L2-COMPS\" MUST"), std::string::npos) << r.messages;
}

}  // namespace
