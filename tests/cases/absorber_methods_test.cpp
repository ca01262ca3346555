// One lean-oil absorber of light hydrocarbons with Peng-Robinson properties, solved three ways
// from the same input file: the absorber form of the inside-out method, SUM-RATES, and the
// standard inside-out method. Each is converged to a tight outside-loop tolerance (1e-8, the
// standard method 1e-7); the three answers (stage temperatures, the lean gas and the rich oil
// component by component) are the same column to that tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/block.h"
#include "engine/props/ppmon.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "tests/support/host_run.h"
#include "tests/support/messages.h"
#include "tests/support/streams.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kAbsorberMethodsSource = KDX_SOURCE_DIR;
constexpr int kT = 107;  // INTV word of the temperature profile's REALV position

struct Answer {
  Int status = 1;
  std::vector<Real> t, lean, rich;  // stage temperatures; product component flows, kmol/s
  std::string messages;
};

// The file's absorber with the algorithm and the absorber option given, to the outside-loop
// tolerance given (and as many outside iterations as that takes).
Answer solve(const std::string& algorithm, bool absorber, double tol) {
  toml::table table = toml::parse_file((kAbsorberMethodsSource / "examples/absorber.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("ABSORBER", absorber ? "YES" : "NO");
  col.insert_or_assign("TOL-OL", tol);
  col.insert_or_assign("MAXOL", 100);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  Answer a;
  if (r.status == -1 || r.status == -2) {
    a.messages = r.messages;
    return a;
  }
  const kdx::host::Block& b = r.b;
  a.status = r.status;
  const Int n = r.nstg(), nc = b.ncomp;
  for (Int j = 1; j <= n; ++j) a.t.push_back(r.stage(kT, j));
  auto comps = [&](Int handle) {
    const Int off = SHS_LOCATS(&handle);
    std::vector<Real> c;
    for (Int i = 1; i <= nc; ++i) c.push_back(kdx::dms::plex(off + i - 1).r);
    return c;
  };
  a.lean = comps(b.outlets[0]);
  a.rich = comps(b.outlets[1]);
  a.messages = kdx::test::message_text();
  return a;
}

void expect_same(const Answer& a, const Answer& ref, const char* what) {
  ASSERT_EQ(a.t.size(), ref.t.size());
  for (size_t j = 0; j < a.t.size(); ++j) EXPECT_NEAR(a.t[j], ref.t[j], 1e-3) << what << " stage " << j + 1;
  Real total = 0;
  for (Real f : ref.lean) total += f;
  for (Real f : ref.rich) total += f;
  for (size_t i = 0; i < ref.lean.size(); ++i) {
    EXPECT_NEAR(a.lean[i], ref.lean[i], 1e-6 * total) << what << " lean gas, component " << i + 1;
    EXPECT_NEAR(a.rich[i], ref.rich[i], 1e-6 * total) << what << " rich oil, component " << i + 1;
  }
}

struct Method {
  const char* label;
  const char* algorithm;
  double tol;
};

class AbsorberMethods : public ::testing::TestWithParam<Method> {};

TEST_P(AbsorberMethods, AgreesWithTheAbsorberForm) {
  const Answer form = solve("STANDARD", true, 1e-8);
  ASSERT_EQ(form.status, 0) << form.messages;
  const Answer other = solve(GetParam().algorithm, false, GetParam().tol);
  ASSERT_EQ(other.status, 0) << other.messages;
  expect_same(other, form, GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Light, AbsorberMethods,
                         // The standard method's outside loop slows near 1e-8 on this
                         // wide-boiling column: it is held to 1e-7.
                         ::testing::Values(Method{"SumRates", "SUM-RATES", 1e-8}, Method{"Standard", "STANDARD", 1e-7}),
                         [](const auto& info) { return std::string(info.param.label); });

// The report's absorber-option line of the column just run ("" when it prints none).
std::string absorber_line(kdx::test::HostRun& r) {
  const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
  kdx::host::report(r.b);
  const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
  for (size_t k = from; k < all.size(); ++k)
    if (all[k].find("ABSORBER OPTION") != std::string::npos) return all[k];
  return "";
}

// The absorber form applies to STANDARD alone. Asked for under NONIDEAL, the column is solved in
// the ordinary form (the same stage temperatures as without the option), the set-up says so, and
// the report does not claim the option; under STANDARD the report shows it in force.
TEST(AbsorberOption, OutsideStandardIsSaidAndNotClaimed) {
  auto run = [](const char* file, const char* algorithm, const char* absorber, kdx::test::HostRun& r) {
    toml::table table = toml::parse_file((kAbsorberMethodsSource / file).string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    col.insert_or_assign("ABSORBER", absorber);
    kdx::test::run_column(table, r);
  };
  kdx::test::HostRun with, without, standard;
  run("examples/benzene-toluene.toml", "NONIDEAL", "YES", with);
  ASSERT_EQ(with.status, 0) << with.messages;
  EXPECT_NE(with.messages.find("ABSORBER=YES APPLIES ONLY TO ALGORITHM STANDARD"), std::string::npos) << with.messages;
  const std::string line = absorber_line(with);
  EXPECT_NE(line.find(" NO"), std::string::npos) << line;
  EXPECT_EQ(line.find("YES"), std::string::npos) << line;
  std::vector<Real> t;
  for (Int j = 1; j <= with.nstg(); ++j) t.push_back(with.stage(kT, j));
  run("examples/benzene-toluene.toml", "NONIDEAL", "NO", without);
  ASSERT_EQ(without.status, 0) << without.messages;
  EXPECT_EQ(without.messages.find("ABSORBER=YES"), std::string::npos);
  for (Int j = 1; j <= without.nstg(); ++j) EXPECT_NEAR(t[size_t(j - 1)], without.stage(kT, j), 1e-9) << "stage " << j;
  run("examples/absorber.toml", "STANDARD", "YES", standard);
  ASSERT_EQ(standard.status, 0) << standard.messages;
  EXPECT_EQ(standard.messages.find("ABSORBER=YES"), std::string::npos);
  EXPECT_NE(absorber_line(standard).find("YES"), std::string::npos);
}

}  // namespace

namespace {

// The absorber with an intercooler on stage 4: cooling water at 15 C and 3 bar, 10 t/h, through
// an exchanger of UA 20 kW/K. Water is a component of the column (it has no flow there) so that
// the exchanger takes its heat capacity from the properties of liquid water.
constexpr Int kIntercooledStage = 4, kIntercoolerWater = 6;
constexpr Real kIntercoolerTin = 288.15, kIntercoolerP = 3.0e5, kIntercoolerUA = 2.0e4, kIntercoolerKgPerS = 1.0e4 / 3600.0;

toml::table intercooled_absorber(const char* algorithm, bool absorber) {
  toml::table table = toml::parse_file((kAbsorberMethodsSource / "examples/absorber.toml").string());
  table["COMPONENTS"].as_array()->push_back("WATER");
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("ABSORBER", absorber ? "YES" : "NO");
  col.insert_or_assign("TOL-OL", 1e-7);
  col.insert_or_assign("MAXOL", 100);
  toml::table cool{{"STAGE", kIntercooledStage}, {"COMP", "WATER"}, {"TEMP", "15 C"}, {"PRES", "3 bar"},
                   {"UA", "20 kW/K"}, {"MASS-FLOW", "10000 kg/hr"}};
  col.insert_or_assign("COOLANT", toml::array{std::move(cool)});
  return table;
}

// Molar enthalpy of liquid water (component `water` of the column) at T and pressure p, and its
// slope.
Real intercooler_water_enthalpy(const kdx::test::HostRun& r, Real t, Real& dhdt, Int water = kIntercoolerWater,
                                Real p = kIntercoolerP) {
  Int ids[1] = {water}, one = 1, level = 0, ctrl = 0, code = 3, st = 0;
  Real x[1] = {1.0}, h = 0;
  DMS_PPENT();
  PPMON_ENTHL(&t, &p, x, &one, ids, r.b.propopt.data(), &level, &ctrl, &code, &h, &dhdt, &st);
  DMS_PPEXT();
  return h;
}

struct IntercoolerAlgorithm {
  const char* label;
  const char* algorithm;
  bool absorber;
};

class AbsorberIntercooler : public ::testing::TestWithParam<IntercoolerAlgorithm> {};

// The duty the column applies on the cooled stage is the exchanger's: the water leaves at the
// temperature its own enthalpy balance gives for that duty, and the duty is UA times the gap
// between the water's mean temperature and the stage's. The column's energy balance closes with
// the duty (feeds plus duty equal products), and no other stage has one.
TEST_P(AbsorberIntercooler, DutyIsTheExchangersAndClosesTheBalance) {
  kdx::test::HostRun r;
  kdx::test::run_column(intercooled_absorber(GetParam().algorithm, GetParam().absorber), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg(), nc = r.b.ncomp;
  const Real q = r.stage(113, kIntercooledStage), t = r.stage(kT, kIntercooledStage);
  for (Int j = 1; j <= n; ++j) {
    if (j != kIntercooledStage) {
      EXPECT_EQ(r.stage(113, j), 0.0) << "stage " << j;
    }
  }
  ASSERT_LT(q, -1.0e4);  // the stage is some 30 K above the water
  // The water's outlet temperature from its enthalpy balance, by Newton's method.
  const Real mw = kdx::dms::plex(DMS_IPOFF1.i(kdx::dmsw::MW) + kIntercoolerWater).r, flow = kIntercoolerKgPerS / mw;
  Real dh = 0;
  const Real hin = intercooler_water_enthalpy(r, kIntercoolerTin, dh);
  Real tout = kIntercoolerTin;
  for (int it = 0; it < 30; ++it) tout -= (intercooler_water_enthalpy(r, tout, dh) - hin + q / flow) / dh;
  EXPECT_NEAR(intercooler_water_enthalpy(r, tout, dh), hin - q / flow, 1e-9 * std::fabs(hin));
  EXPECT_GT(tout, kIntercoolerTin);
  EXPECT_LT(tout, t);
  // Every method takes the water's mean heat capacity over its span from inlet to outlet: the
  // duty is that of the exchanger on the water's mean temperature.
  EXPECT_NEAR(q, kIntercoolerUA * (0.5 * (kIntercoolerTin + tout) - t), 1e-7 * std::fabs(q));
  Real in = 0, out = 0;
  for (Int h : r.b.inlets) in += kdx::test::read_stream(h, nc).enthalpy;
  for (Int h : r.b.outlets) out += kdx::test::read_stream(h, nc).enthalpy;
  EXPECT_NEAR(in + q, out, 1e-5 * std::fabs(q)) << "feeds " << in << " duty " << q << " products " << out;
}

INSTANTIATE_TEST_SUITE_P(Water, AbsorberIntercooler,
                         ::testing::Values(IntercoolerAlgorithm{"AbsorberForm", "STANDARD", true},
                                           IntercoolerAlgorithm{"Standard", "STANDARD", false},
                                           IntercoolerAlgorithm{"SumRates", "SUM-RATES", false},
                                           IntercoolerAlgorithm{"Newton", "NEWTON", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The cooling water with property data of its own (IDEAL, the column's PENG-ROB): the exchanger
// takes the water's enthalpies from its own method. The duty is the exchanger's on the water's
// mean temperature with the outlet its IDEAL enthalpy balance gives (pure water loaded apart
// from the column), which the column's method does not reproduce; the report names the set.
void own_method_intercooler(const char* algorithm) {
  toml::table table = intercooled_absorber(algorithm, false);
  (*(*table["COLUMN"]["COOLANT"].as_array())[0].as_table()).insert_or_assign("PROPERTIES", "IDEAL");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_NE(r.b.intv[size_t(r.I(564) - 1)], DMS_GLOBAL.i(kdx::dmsw::IMISS));
  kdx::props::Mixture water;
  std::string error;
  ASSERT_EQ(kdx::props::load({"WATER"}, "IDEAL", water, error), kdx::props::kOk) << error;
  const auto h_ideal = [&](Real t, Real& dh) {
    const double x[1] = {1.0};
    double h = 0.0;
    EXPECT_EQ(water.enthalpy(kdx::props::Phase::Liquid, t, kIntercoolerP, x, h, &dh), kdx::props::kOk);
    return h;
  };
  const Real q = r.stage(113, kIntercooledStage), t = r.stage(kT, kIntercooledStage);
  ASSERT_LT(q, -1.0e4);
  const Real mw = kdx::dms::plex(DMS_IPOFF1.i(kdx::dmsw::MW) + kIntercoolerWater).r, flow = kIntercoolerKgPerS / mw;
  // The outlet of each method's balance for the duty: the water's own meets the exchanger's law.
  Real dh = 0, tout = kIntercoolerTin, tcol = kIntercoolerTin;
  const Real hin = h_ideal(kIntercoolerTin, dh), hcol = intercooler_water_enthalpy(r, kIntercoolerTin, dh);
  for (int it = 0; it < 30; ++it) tout -= (h_ideal(tout, dh) - hin + q / flow) / dh;
  for (int it = 0; it < 30; ++it) tcol -= (intercooler_water_enthalpy(r, tcol, dh) - hcol + q / flow) / dh;
  EXPECT_NEAR(q, kIntercoolerUA * (0.5 * (kIntercoolerTin + tout) - t), 1e-7 * std::fabs(q));
  EXPECT_GT(std::fabs(q - kIntercoolerUA * (0.5 * (kIntercoolerTin + tcol) - t)), 1e-3 * std::fabs(q));
  const Int nc = r.b.ncomp;
  Real in = 0, out = 0;
  for (Int h : r.b.inlets) in += kdx::test::read_stream(h, nc).enthalpy;
  for (Int h : r.b.outlets) out += kdx::test::read_stream(h, nc).enthalpy;
  EXPECT_NEAR(in + q, out, 1e-5 * std::fabs(q)) << "feeds " << in << " duty " << q << " products " << out;
  bool named = false;
  for (const auto& line : kdx::test::report_lines(r))
    named = named || (line.find("WATER") != std::string::npos && line.find("IDEAL") != std::string::npos);
  EXPECT_TRUE(named);
}

// The inside-out and the Newton paths alike.
TEST(AbsorberIntercoolerOwnProperties, DutyFollowsTheUtilitysOwnMethod) {
  for (const char* algorithm : {"STANDARD", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    own_method_intercooler(algorithm);
  }
}

}  // namespace

namespace {

// The rate-based bed with an exchanger on one of its segments, the water's heat capacity given
// (no component needed): the segment's duty follows the bed's temperature. With a constant heat
// capacity the water leaves at Tc - Q / (F cp) exactly, and the duty is UA times the water's mean
// temperature less the segment's; the bed's energy balance closes with it.
TEST(AbsorberIntercoolerRateBased, DutyFollowsTheBed) {
  toml::table table = toml::parse_file((kAbsorberMethodsSource / "examples/absorber-rate-based.toml").string());
  toml::table cool{{"STAGE", kIntercooledStage}, {"TEMP", "15 C"}, {"UA", "20 kW/K"}, {"CP", "75.3 kJ/kmol-K"},
                   {"MOLE-FLOW", "555 kmol/hr"}};
  table["COLUMN"].as_table()->insert_or_assign("COOLANT", toml::array{std::move(cool)});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nc = r.b.ncomp;
  const Real q = r.stage(113, kIntercooledStage), t = r.stage(kT, kIntercooledStage);
  const Real fcp = 555.0 / 3600.0 * 75300.0, tout = kIntercoolerTin - q / fcp;
  ASSERT_LT(q, -1.0e4);
  EXPECT_LT(tout, t);
  EXPECT_NEAR(q, kIntercoolerUA * (0.5 * (kIntercoolerTin + tout) - t), 1e-9 * std::fabs(q));
  Real in = 0, out = 0;
  for (Int h : r.b.inlets) in += kdx::test::read_stream(h, nc).enthalpy;
  for (Int h : r.b.outlets) out += kdx::test::read_stream(h, nc).enthalpy;
  EXPECT_NEAR(in + q, out, 1e-4 * std::fabs(q)) << "feeds " << in << " duty " << q << " products " << out;
}

// The bed's exchanger on n-decane of the column's own properties, its heat capacity not given:
// each run takes the oil's mean heat capacity between its inlet and its outlet from the oil's
// enthalpies, and a second run of the same block with a colder inlet does the same for its own
// inlet (the first run's capacity is not taken as given).
constexpr Real kHotOilKgPerS = 4.0e4 / 3600.0;

Real hot_oil_enthalpy(const kdx::test::HostRun& r, Real t) {
  Int ids[1] = {5}, one = 1, level = 0, ctrl = 0, code = 1, st = 0;
  Real x[1] = {1.0}, h = 0, dh = 0, p = kIntercoolerP;
  DMS_PPENT();
  PPMON_ENTHL(&t, &p, x, &one, ids, r.b.propopt.data(), &level, &ctrl, &code, &h, &dh, &st);
  DMS_PPEXT();
  EXPECT_EQ(st, 0);
  return h;
}

// The exchanger of one converged run with the oil entering at tin: the oil's outlet from its own
// enthalpy balance for the duty, the duty UA times the oil's mean temperature less the bed's, the
// heat capacity the oil's mean over that span, and the bed's energy balance; returns the duty.
Real check_hot_oil_exchanger(const kdx::test::HostRun& r, Real tin) {
  const Real rmiss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  for (int w : {573, 582, 583}) EXPECT_GE(r.b.realv[size_t(r.I(w) - 1)], rmiss) << "heat capacity list " << w;
  const Int nc = r.b.ncomp;
  const Real q = r.stage(113, kIntercooledStage), t = r.stage(kT, kIntercooledStage);
  const Real cp = r.b.realv[size_t(r.I(584) - 1)];
  const Real mw = kdx::dms::plex(DMS_IPOFF1.i(kdx::dmsw::MW) + 5).r, flow = kHotOilKgPerS / mw;
  EXPECT_NEAR(q, kIntercoolerUA * (tin - t) / (1.0 + 0.5 * kIntercoolerUA / (flow * cp)), 1e-9 * std::fabs(q));
  // The oil leaves between its inlet and the bed: its own balance, by bisection on its enthalpy.
  const Real hin = hot_oil_enthalpy(r, tin), hout = hin - q / flow;
  Real lo = tin, hi = t;
  EXPECT_LT(hot_oil_enthalpy(r, lo), hout);
  EXPECT_GT(hot_oil_enthalpy(r, hi), hout);
  for (int it = 0; it < 60; ++it) (hot_oil_enthalpy(r, 0.5 * (lo + hi)) < hout ? lo : hi) = 0.5 * (lo + hi);
  EXPECT_NEAR(q, kIntercoolerUA * (0.5 * (tin + lo) - t), 1e-8 * std::fabs(q));
  EXPECT_NEAR(cp, (hot_oil_enthalpy(r, lo) - hin) / (lo - tin), 1e-8 * cp);
  Real in = 0, out = 0;
  for (Int h : r.b.inlets) in += kdx::test::read_stream(h, nc).enthalpy;
  for (Int h : r.b.outlets) out += kdx::test::read_stream(h, nc).enthalpy;
  EXPECT_NEAR(in + q, out, 1e-4 * std::fabs(q)) << "feeds " << in << " duty " << q << " products " << out;
  return q;
}

TEST(AbsorberIntercoolerRateBased, OilHeatCapacityFromItsEnthalpiesOnEveryRun) {
  toml::table table = toml::parse_file((kAbsorberMethodsSource / "examples/absorber-rate-based.toml").string());
  toml::table cool{{"STAGE", kIntercooledStage}, {"COMP", "N-DECANE"}, {"TEMP", "15 C"}, {"PRES", "3 bar"},
                   {"UA", "20 kW/K"}, {"MASS-FLOW", "40000 kg/hr"}};
  table["COLUMN"].as_table()->insert_or_assign("COOLANT", toml::array{std::move(cool)});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Real first = check_hot_oil_exchanger(r, kIntercoolerTin);
  ASSERT_LT(first, -1.0e4);
  const Real colder = kIntercoolerTin - 10.0;
  r.b.realv[size_t(r.I(571) - 1)] = colder;
  kdx::host::calculate(r.b);
  ASSERT_EQ(r.b.blkctl[4], 0) << kdx::test::message_text();
  const Real second = check_hot_oil_exchanger(r, colder);
  EXPECT_LT(second, first);  // the colder oil takes more heat
}

}  // namespace

namespace {

// The three-phase water-butanol column with cooling water on stage 3: 25 C and 3 bar, 5 t/h,
// through an exchanger of UA 5 kW/K. Both three-phase methods end with the exchanger's duty on
// the water's mean temperature and the column's energy balance (feeds, condenser, reboiler and
// exchanger against products) closed. Both take the water's heat capacity between its inlet and
// the outlet the exchanger gives (3-PHASE in its model refits, 3P-NEWTON in its rigorous steps),
// so the water's own enthalpy balance holds exactly; the mean up to the 91 C stage would be some
// 1.3 % higher and move the duty by about 0.4 %.
constexpr Int kThreePhaseCooledStage = 3, kThreePhaseWater = 1;
constexpr Real kThreePhaseTin = 298.15, kThreePhaseUA = 5.0e3, kThreePhaseKgPerS = 5.0e3 / 3600.0;

struct ThreePhaseCooling {
  const char* label;
  const char* algorithm;
};

class ThreePhaseIntercooler : public ::testing::TestWithParam<ThreePhaseCooling> {};

TEST_P(ThreePhaseIntercooler, DutyIsTheExchangersAndClosesTheBalance) {
  toml::table table = toml::parse_file((kAbsorberMethodsSource / "examples/water-butanol.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", GetParam().algorithm);
  toml::table cool{{"STAGE", kThreePhaseCooledStage}, {"COMP", "WATER"}, {"TEMP", "25 C"}, {"PRES", "3 bar"},
                   {"UA", "5 kW/K"}, {"MASS-FLOW", "5000 kg/hr"}};
  col.insert_or_assign("COOLANT", toml::array{std::move(cool)});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg(), nc = r.b.ncomp;
  const Real q = r.stage(113, kThreePhaseCooledStage), t = r.stage(kT, kThreePhaseCooledStage);
  for (Int j = 2; j < n; ++j) {
    if (j != kThreePhaseCooledStage) {
      EXPECT_EQ(r.stage(113, j), 0.0) << "stage " << j;
    }
  }
  ASSERT_LT(q, -1.0e5);  // the stage boils some 65 K above the water
  const Real mw = kdx::dms::plex(DMS_IPOFF1.i(kdx::dmsw::MW) + kThreePhaseWater).r, flow = kThreePhaseKgPerS / mw;
  const auto h = [&](Real temp) {
    Real dh = 0;
    return intercooler_water_enthalpy(r, temp, dh, kThreePhaseWater, 3.0e5);
  };
  // The water's outlet from its own enthalpy balance for the duty, by Newton's method.
  Real dh = 0;
  const Real hin = h(kThreePhaseTin);
  Real tout = kThreePhaseTin;
  for (int it = 0; it < 30; ++it)
    tout -= (intercooler_water_enthalpy(r, tout, dh, kThreePhaseWater, 3.0e5) - hin + q / flow) / dh;
  EXPECT_GT(tout, kThreePhaseTin);
  EXPECT_LT(tout, t);
  // The duty with the water's mean heat capacity over its span, from its enthalpies.
  const Real cp = (h(tout) - hin) / (tout - kThreePhaseTin);
  EXPECT_NEAR(q, kThreePhaseUA * (kThreePhaseTin - t) / (1.0 + 0.5 * kThreePhaseUA / (flow * cp)), 1e-6 * std::fabs(q));
  EXPECT_NEAR(q, kThreePhaseUA * (0.5 * (kThreePhaseTin + tout) - t), 1e-6 * std::fabs(q));
  // Feeds and the stage duties (condenser and reboiler included) against the products.
  Real in = 0, out = 0, duties = 0;
  for (Int hs : r.b.inlets) in += kdx::test::read_stream(hs, nc).enthalpy;
  for (Int hs : r.b.outlets) out += kdx::test::read_stream(hs, nc).enthalpy;
  for (Int j = 1; j <= n; ++j) duties += r.stage(113, j);
  EXPECT_NEAR(in + duties, out, 1e-5 * std::fabs(q)) << "feeds " << in << " duties " << duties << " products " << out;
}

INSTANTIATE_TEST_SUITE_P(Water, ThreePhaseIntercooler,
                         ::testing::Values(ThreePhaseCooling{"ThreePhase", "3-PHASE"},
                                           ThreePhaseCooling{"ThreePhaseNewton", "3P-NEWTON"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// A utility the property system cannot evaluate: it enters above the engine's upper temperature
// bound (6000 K), so no enthalpy of it, and no heat capacity, can be had. Every method stops with
// the information missing and a message naming the cooled stage, instead of a duty on a made-up
// heat capacity; the runs stop before the column is solved.
struct UnevaluableUtility {
  const char* label;
  const char* file;
  const char* algorithm;
  bool absorber;
  Int stage;
  bool add_water;  // the column's components lack the utility's
};

class UtilityBeyondProperties : public ::testing::TestWithParam<UnevaluableUtility> {};

TEST_P(UtilityBeyondProperties, StopsNamingTheStage) {
  const UnevaluableUtility& c = GetParam();
  toml::table table = toml::parse_file((kAbsorberMethodsSource / c.file).string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", c.algorithm);
  if (c.absorber) col.insert_or_assign("ABSORBER", "YES");
  toml::table cool{{"STAGE", c.stage}, {"COMP", "WATER"}, {"TEMP", "7000 K"},
                   {"PRES", "3 bar"},  {"UA", "1 kW/K"},  {"MASS-FLOW", "5000 kg/hr"}};
  if (c.add_water) table["COMPONENTS"].as_array()->push_back("WATER");
  col.insert_or_assign("COOLANT", toml::array{std::move(cool)});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  EXPECT_EQ(r.status, -2) << r.messages;
  const std::string said = "NO HEAT CAPACITY FOR THE UTILITY OF STAGE " + std::to_string(c.stage) + ":";
  EXPECT_NE(r.messages.find(said), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("CMBAL CALCULATIONS FAILURE"), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("FAILED TO CONVERGE"), std::string::npos) << r.messages;
}

INSTANTIATE_TEST_SUITE_P(
    Water, UtilityBeyondProperties,
    ::testing::Values(UnevaluableUtility{"AbsorberForm", "examples/absorber.toml", "STANDARD", true, 4, true},
                      UnevaluableUtility{"Standard", "examples/absorber.toml", "STANDARD", false, 4, true},
                      UnevaluableUtility{"SumRates", "examples/absorber.toml", "SUM-RATES", false, 4, true},
                      UnevaluableUtility{"Newton", "examples/absorber.toml", "NEWTON", false, 4, true},
                      UnevaluableUtility{"ThreePhase", "examples/water-butanol.toml", "3-PHASE", false, 3, false},
                      UnevaluableUtility{"ThreePhaseNewton", "examples/water-butanol.toml", "3P-NEWTON", false, 3,
                                         false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
