// A benzene-toluene splitter whose bottom stage is served by a thermosyphon reboiler, given each
// specification the input can express (outlet temperature, temperature rise, outlet vapour
// fraction, circulation on a mole and on a mass basis) and solved by the inside-out and the
// SUM-RATES methods, and given its circulation together with its outlet vapour fraction or its
// outlet temperature or its temperature rise, the reboiler duty then
// following from it inside the methods. The reboiler outlet is checked against Raoult's law and
// the Rachford-Rice equation solved here, the circulation against the bottom duty (circulation
// x (h_out - h_in) = duty, enthalpies from the property system), the column against its
// component and energy balances; the results words and the report carry the reboiler. An
// outlet temperature below the bottom's ends the run with the reboiler's status and message.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/input.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "tests/support/host_run.h"
#include "tests/support/messages.h"
#include "tests/support/param_name.h"
#include "tests/support/raoult.h"
#include "tests/support/streams.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kSource = KDX_SOURCE_DIR;

// Stage profiles by the INTV word that holds their REALV section: temperature, pressure, duty,
// liquid mole fractions; the reboiler outlet's liquid and vapour mole fractions.
constexpr int kT = 107, kP = 108, kQ = 113, kX = 123, kXout = 391, kYout = 394;
// The reboiler's result words of REALV.
constexpr int kPreb = 106, kTout = 107, kVf = 108, kCirc = 109, kDuty = 110, kSump = 213;

struct ThermosyphonCase {
  std::string label, key, value, algorithm;
  // The circulation is given as well and the reboiler duty replaces the distillate rate among
  // the column specifications: the reboiler is solved with the column.
  bool paired = false;
};
void PrintTo(const ThermosyphonCase& c, std::ostream* os) { *os << c.label; }

class Thermosyphon : public kdx::test::HostRun {
 public:
  Int n = 0, nc = 0;
  Int curve_points = 0;  // a reboiler heating curve of that many duty steps is asked for (0: none)

  // The example with its reboiler given `key` = `value` instead of its vapour fraction, solved
  // by `algorithm` to an outside-loop tolerance of 1e-8.
  // `config`, when given, is the bottom configuration.
  void solve(const std::string& key, const std::string& value, const std::string& algorithm, bool paired = false,
             bool rate_based = false, bool rated_trays = false, Int config = 0) {
    auto table = toml::parse_file((kSource / "examples/benzene-toluene-thermosyphon.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    if (rated_trays) {
      // Stages 2 to 14 the valve trays of the valve-tray example, whose drops set the pressures.
      auto vt = toml::parse_file((kSource / "examples/benzene-toluene-valve-trays.toml").string());
      col.insert_or_assign("P-UPDATE", "YES");
      col.insert_or_assign("INTERNALS", *vt["COLUMN"]["INTERNALS"].as_array());
    }
    if (rate_based) {
      // Stages 2 to 14 packed as in the rate-based example, the film model started from the
      // converged equilibrium column; the bottom stage and the reboiler stay equilibrium stages.
      auto rb = toml::parse_file((kSource / "examples/benzene-toluene-rate-based.toml").string());
      col.insert_or_assign("CALC-MODE", "RIG-RATE");
      col.insert_or_assign("INTERNALS", *rb["COLUMN"]["INTERNALS"].as_array());
      col.insert_or_assign("RB-TOL", 1e-10);
    }
    // The three-phase method looks for a second liquid rich in toluene; none forms.
    if (algorithm == "3-PHASE" || algorithm == "3P-NEWTON") {
      col.insert_or_assign("L2-COMPS", toml::array{"TOLUENE"});
      col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", 15}}});
    }
    toml::table ts;
    if (key == "VFRAC") ts.insert_or_assign(key, std::stod(value));
    else ts.insert_or_assign(key, value);
    if (config != 0) ts.insert_or_assign("CONFIG", config);
    if (!outlet_pres.empty()) ts.insert_or_assign("PRES", outlet_pres);
    if (!return_conv.empty()) ts.insert_or_assign("RETURN-CONV", return_conv);
    if (paired) {
      ts.insert_or_assign(circulation_key, circulation_value);
      auto& specs = *col["COL-SPECS"].as_table();
      specs.erase("D");
      // Only a first estimate: the reboiler sets the duty as the column converges.
      specs.insert_or_assign("QN", "1500 kW");
      // Given its temperature rise, the outlet moves with the bottom it is measured from: the
      // inside-out method with the standard K model closes on it slowly (33 outside iterations
      // to 1e-8 here, the default tolerance within its 25).
      col.insert_or_assign("MAXOL", 60);
    }
    col.insert_or_assign("THERMOSYPHON", ts);
    if (!vary.empty()) {
      col.insert_or_assign("DSMETH", dsmeth);
      const toml::table bottoms{{"TYPE", "MOLE-FRAC"},
                                {"VALUE", kVariedBottoms},
                                {"COMPS", toml::array{"TOLUENE"}},
                                {"STREAMS", toml::array{"BTMS"}}};
      col.insert_or_assign("SPEC", toml::array{target.empty() ? bottoms : target});
      col.insert_or_assign("VARY", toml::array{vary});
    }
    if (hydraulic) col.insert_or_assign("HYDRAULIC", "YES");
    if (curve_points > 0) col.insert_or_assign("REB-HCURVE", toml::array{toml::table{{"POINTS", curve_points}}});
    kdx::test::run_column(table, *this, 1e-8);
    ASSERT_NE(status, -1) << messages;
    ASSERT_NE(status, -2) << messages;
    n = nstg();
    nc = b.ncomp;
    // The next run resets the data store the streams live in and loads its own mixture: what the
    // checks read of the engine is read now, so that a column solved once serves them all.
    for (const std::vector<Int>* list : {&b.inlets, &b.outlets})
      for (Int h : *list) flows[h] = kdx::test::read_stream(h, nc);
    mix = kdx::props::current();
  }
  Real R(int w) const { return b.realv[size_t(w - 1)]; }
  Real section(int w, Int j) const { return b.realv[size_t(I(w) + j - 2)]; }
  std::vector<Real> bottom_liquid() const {
    std::vector<Real> x;
    for (Int i = 1; i <= nc; ++i) x.push_back(b.realv[size_t(I(kX) + (n - 1) * nc + i - 2)]);
    return x;
  }
  std::vector<Real> outlet(int w) const {
    std::vector<Real> v;
    for (Int i = 1; i <= nc; ++i) v.push_back(section(w, i));
    return v;
  }
  kdx::test::StreamFlow stream(Int handle) const { return flows.at(handle); }
  std::vector<std::string> report() {
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
  }

  // With `paired`, the circulation given beside the outlet value.
  std::string circulation_key = "RFLOW", circulation_value = "600 kmol/hr";
  // A reboiler value varied (the VARY's table, its type and bounds) until the bottoms hold
  // kVariedBottoms of toluene, by `dsmeth`.
  toml::table vary;
  std::string dsmeth = "NESTED";
  toml::table target;  // the SPEC in place of the bottoms' toluene, when given
  static constexpr Real kVariedBottoms = 0.95;
  std::string outlet_pres;  // the reboiler outlet's own pressure, when given
  std::string return_conv;  // where the reboiler's vapour returns, when given
  bool hydraulic = false;    // the stages' hydraulic parameters are asked for
  std::map<Int, kdx::test::StreamFlow> flows;  // every inlet and outlet, by handle
  kdx::props::Mixture mix;
  std::vector<std::string> report_lines;  // written straight after the run, when asked
};

// Each column the checks share, solved once a process, its report written straight after the run
// (the report reads the engine's store, which the next run resets).
const Thermosyphon& thermosyphon_solved(const std::string& key, const std::string& value, const std::string& algorithm,
                           bool paired = false) {
  static std::map<std::string, std::unique_ptr<Thermosyphon>> columns;
  auto& c = columns[key + "|" + value + "|" + algorithm + (paired ? "|paired" : "")];
  if (!c) {
    auto fresh = std::make_unique<Thermosyphon>();
    fresh->solve(key, value, algorithm, paired);
    if (fresh->status == 0) fresh->report_lines = fresh->report();
    c = std::move(fresh);
  }
  return *c;
}

// Raoult's law, Rachford-Rice and the enthalpies, evaluated here from the property system.
// Each with the mixture the column was solved with.
Real kvalue(const Thermosyphon& c, Int i, Real T, Real P) { return kdx::test::raoult_k(c.mix, i, T, P); }
Real rachford_rice(const Thermosyphon& c, const std::vector<Real>& z, Real T, Real P) {
  return kdx::test::rachford_rice(c.mix, z, T, P);
}
Real enthalpy(const Thermosyphon& c, kdx::props::Phase ph, Real T, Real P, const std::vector<Real>& x) {
  Real h = 0;
  EXPECT_EQ(c.mix.enthalpy(ph, T, P, x, h), kdx::props::kOk);
  return h;
}
Real molecular_weight(const Thermosyphon& c, const std::vector<Real>& x) {
  Real mw = 0;
  for (size_t i = 0; i < x.size(); ++i) mw += x[i] * c.mix.mw(int(i));
  return mw;
}

// Between the bottom's bubble and dew points at its pressure (the bottom stage sits near 382.5 K).
const std::string kOutletT = "383 K";
// With the circulation given as well the bottom follows the reboiler: 600 kmol/hr a quarter
// vaporised leaves it near 383.4 K with its dew point some 3 K higher; this outlet lies between.
const std::string kPairedT = "385 K";
// The rise that outlet a quarter vaporised has over that bottom.
const std::string kPairedRise = "0.72 K";

// Every check of a case reads the one column its specification gives.
class ThermosyphonColumn : public ::testing::TestWithParam<ThermosyphonCase> {
 protected:
  const Thermosyphon& c = thermosyphon_solved(GetParam().key, GetParam().value, GetParam().algorithm, GetParam().paired);
  void SetUp() override {
    ASSERT_NE(c.status, -1) << c.messages;
    ASSERT_NE(c.status, -2) << c.messages;
  }
};

// The column converges, and the reboiler outlet is one mole of bottom liquid flashed to the
// reboiler pressure: phases in equilibrium by Raoult's law, its vapour fraction the
// Rachford-Rice root at its temperature, the phases adding back to the bottom liquid.
// Where trays set the pressures, the reboiler keeps the pressure the set-up gave it (the input
// profile's bottom), which `at_bottom` = false leaves unchecked.
void outlet_is_the_flashed_bottom_liquid(const Thermosyphon& c, bool at_bottom = true) {
  ASSERT_EQ(c.b.blkctl[4], 0) << c.messages;
  const Real T = c.R(kTout), P = c.R(kPreb), vf = c.R(kVf);
  if (at_bottom) {
    EXPECT_EQ(P, c.section(kP, c.n));
  }
  ASSERT_GT(vf, 0.0);
  ASSERT_LT(vf, 1.0);
  EXPECT_GT(T, c.section(kT, c.n));
  const std::vector<Real> z = c.bottom_liquid(), x = c.outlet(kXout), y = c.outlet(kYout);
  Real sx = 0, sy = 0;
  for (Int i = 0; i < c.nc; ++i) {
    const size_t u = size_t(i);
    EXPECT_NEAR(y[u], kvalue(c, i, T, P) * x[u], 1e-7) << "component " << i + 1;
    EXPECT_NEAR((1 - vf) * x[u] + vf * y[u], z[u], 1e-8) << "component " << i + 1;
    sx += x[u], sy += y[u];
  }
  EXPECT_NEAR(sx, 1.0, 1e-8);
  EXPECT_NEAR(sy, 1.0, 1e-8);
  EXPECT_NEAR(vf, rachford_rice(c, z, T, P), 1e-6);
}
TEST_P(ThermosyphonColumn, OutletIsTheFlashedBottomLiquid) { outlet_is_the_flashed_bottom_liquid(c); }

// The circulation carries the bottom duty: circulation x (h_out - h_in) = Q(NSTG), h_in the
// bottom liquid's at the bottom stage, h_out the two outlet phases'.
void circulation_carries_the_bottom_duty(const Thermosyphon& c) {
  ASSERT_EQ(c.b.blkctl[4], 0) << c.messages;
  const Real T = c.R(kTout), P = c.R(kPreb), vf = c.R(kVf), f = c.R(kCirc), q = c.section(kQ, c.n);
  EXPECT_EQ(c.R(kDuty), q);
  ASSERT_GT(q, 0.0);
  using kdx::props::Phase;
  const Real hin = enthalpy(c, Phase::Liquid, c.section(kT, c.n), c.section(kP, c.n), c.bottom_liquid());
  const Real hout = (1 - vf) * enthalpy(c, Phase::Liquid, T, P, c.outlet(kXout)) +
                    vf * enthalpy(c, Phase::Vapour, T, P, c.outlet(kYout));
  EXPECT_NEAR(f * (hout - hin), q, 1e-6 * q);
}
TEST_P(ThermosyphonColumn, CirculationCarriesTheBottomDuty) { circulation_carries_the_bottom_duty(c); }

// The reboiler meets the specification it was given.
void meets_its_specification(const Thermosyphon& c, const ThermosyphonCase& given) {
  ASSERT_EQ(c.b.blkctl[4], 0) << c.messages;
  const std::string& key = given.key;
  const Real tb = c.section(kT, c.n);
  if (key == "TEMP") {
    // Solved with the column, the outlet temperature comes back from the converged duty.
    EXPECT_NEAR(c.R(kTout), std::stod(given.value), given.paired ? 1e-6 : 1e-9);
  } else if (key == "DELT") {
    EXPECT_NEAR(c.R(kTout) - tb, std::stod(given.value), given.paired ? 1e-6 : 1e-9);
  } else if (key == "VFRAC") {
    EXPECT_NEAR(c.R(kVf), 0.25, 1e-6);
  } else if (key == "RFLOW") {
    EXPECT_NEAR(c.R(kCirc), 600.0 / 3600.0, 1e-12);
  } else {
    EXPECT_NEAR(c.R(kCirc) * molecular_weight(c, c.bottom_liquid()), 55000.0 / 3600.0, 1e-9);
  }
  if (given.paired) {
    EXPECT_NEAR(c.R(kCirc), 600.0 / 3600.0, 1e-12);
  }
}
TEST_P(ThermosyphonColumn, MeetsItsSpecification) { meets_its_specification(c, GetParam()); }

// Feeds in = products out for every component; the feed's enthalpy with the condenser and
// reboiler duties = the products' enthalpy.
void column_balances_close(const Thermosyphon& c) {
  ASSERT_EQ(c.b.blkctl[4], 0) << c.messages;
  const size_t nfeed = c.b.inlets.size() - size_t(c.b.nqin), nprod = c.b.outlets.size() - size_t(c.b.nqout);
  Real ftot = 0, hin = 0, hout = 0;
  std::vector<Real> in(size_t(c.nc), 0.0), out(in);
  for (size_t k = 0; k < nfeed; ++k) {
    const auto f = c.stream(c.b.inlets[k]);
    ftot += f.total, hin += f.enthalpy;
    for (Int i = 0; i < c.nc; ++i) in[size_t(i)] += f.comp[size_t(i)];
  }
  for (size_t k = 0; k < nprod; ++k) {
    const auto p = c.stream(c.b.outlets[k]);
    hout += p.enthalpy;
    for (Int i = 0; i < c.nc; ++i) out[size_t(i)] += p.comp[size_t(i)];
  }
  for (Int i = 0; i < c.nc; ++i) EXPECT_NEAR(out[size_t(i)], in[size_t(i)], 1e-7 * ftot) << "component " << i + 1;
  Real q = 0;
  for (Int j = 1; j <= c.n; ++j) q += c.section(kQ, j);
  const Real scale = std::max(std::fabs(c.section(kQ, 1)), std::fabs(c.section(kQ, c.n)));
  EXPECT_NEAR(hin + q, hout, 1e-5 * scale);
}
TEST_P(ThermosyphonColumn, ColumnBalancesClose) { column_balances_close(c); }

// The report's thermosyphon section carries the reboiler with its outlet phases.
TEST_P(ThermosyphonColumn, ReportShowsTheReboiler) {
  ASSERT_EQ(c.b.blkctl[4], 0) << c.messages;
  std::string all;
  for (const auto& l : c.report_lines) all += l + "\n";
  for (const char* text : {"   **** THERMOSYPHON REBOILER **** ", "LIQUID MOLE-FRAC", "VAPOR MOLE-FRAC"})
    EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
}

const std::vector<ThermosyphonCase> kCases = {
    {"OutletTemperatureStandard", "TEMP", kOutletT, "STANDARD"},
    {"TemperatureRiseStandard", "DELT", "1 K", "STANDARD"},
    {"VapourFractionStandard", "VFRAC", "0.25", "STANDARD"},
    {"MoleCirculationStandard", "RFLOW", "600 kmol/hr", "STANDARD"},
    {"MassCirculationStandard", "MASS-RFLOW", "55000 kg/hr", "STANDARD"},
    {"OutletTemperatureSumRates", "TEMP", kOutletT, "SUM-RATES"},
    {"TemperatureRiseSumRates", "DELT", "1 K", "SUM-RATES"},
    {"VapourFractionSumRates", "VFRAC", "0.25", "SUM-RATES"},
    {"MoleCirculationSumRates", "RFLOW", "600 kmol/hr", "SUM-RATES"},
    {"MassCirculationSumRates", "MASS-RFLOW", "55000 kg/hr", "SUM-RATES"},
    {"OutletTemperatureThreePhase", "TEMP", kOutletT, "3-PHASE"},
    {"TemperatureRiseThreePhase", "DELT", "1 K", "3-PHASE"},
    {"VapourFractionThreePhase", "VFRAC", "0.25", "3-PHASE"},
    {"MoleCirculationThreePhase", "RFLOW", "600 kmol/hr", "3-PHASE"},
    {"CirculationAndVapourFractionStandard", "VFRAC", "0.25", "STANDARD", true},
    {"CirculationAndOutletTemperatureStandard", "TEMP", kPairedT, "STANDARD", true},
    {"CirculationAndVapourFractionSumRates", "VFRAC", "0.25", "SUM-RATES", true},
    {"CirculationAndOutletTemperatureSumRates", "TEMP", kPairedT, "SUM-RATES", true},
    {"CirculationAndTemperatureRiseSumRates", "DELT", kPairedRise, "SUM-RATES", true},
    {"CirculationAndTemperatureRiseStandard", "DELT", kPairedRise, "STANDARD", true},
    {"CirculationAndTemperatureRiseNonideal", "DELT", kPairedRise, "NONIDEAL", true},
};
INSTANTIATE_TEST_SUITE_P(Specifications, ThermosyphonColumn, ::testing::ValuesIn(kCases),
                         kdx::test::named_by([](const ThermosyphonCase& c) { return c.label; }));

// A reboiler value varied for the bottoms' purity, the circulation given beside the outlet value
// (the reboiler then sets the boil-up): moved by the middle loop and solved with the column.
struct ThermosyphonVariedCase {
  std::string label, key, value;           // the outlet value given
  std::string circulation_key, circulation;  // the circulation given with it
  std::string type;                        // the VARY type
  toml::table bounds;
  std::string algorithm = "NEWTON";
  Int config = 0;  // the bottom configuration (0: the input's, 1)
};
void PrintTo(const ThermosyphonVariedCase& c, std::ostream* os) { *os << c.label; }

const Thermosyphon& thermosyphon_varied(const ThermosyphonVariedCase& v, const std::string& algorithm,
                                        const std::string& method) {
  static std::map<std::string, std::unique_ptr<Thermosyphon>> columns;
  // (keyed by what it solves: the rows that share their nested column solve it once)
  auto& c = columns[v.key + "|" + v.value + "|" + v.circulation_key + "|" + v.circulation + "|" + v.type + "|" +
                    algorithm + "|" + method + "|" + std::to_string(v.config)];
  if (!c) {
    c = std::make_unique<Thermosyphon>();
    c->circulation_key = v.circulation_key, c->circulation_value = v.circulation;
    c->vary = v.bounds;
    c->vary.insert_or_assign("TYPE", v.type);
    c->dsmeth = method;
    c->solve(v.key, v.value, algorithm, true, false, false, v.config);
  }
  return *c;
}

class ThermosyphonVaried : public ::testing::TestWithParam<ThermosyphonVariedCase> {};

// Solved with the column, the reboiler's value is freed in the Newton system and the target's row
// takes the place of the row that held it: the same column as the middle loop's, whose outlet is
// the flashed bottom liquid carrying the bottom duty, the bottoms at their target.
TEST_P(ThermosyphonVaried, SolvedWithTheColumnItIsTheNestedColumn) {
  const ThermosyphonVariedCase& v = GetParam();
  const Thermosyphon& nested = thermosyphon_varied(v, "NEWTON", "NESTED");
  const Thermosyphon& simult = thermosyphon_varied(v, v.algorithm, "SIMULT");
  for (const Thermosyphon* c : {&nested, &simult}) {
    SCOPED_TRACE(c == &nested ? "nested" : "with the column");
    ASSERT_EQ(c->b.blkctl[4], 0) << c->messages;
    const auto bottoms = c->stream(c->b.outlets[1]);
    EXPECT_NEAR(bottoms.comp[1] / bottoms.total, Thermosyphon::kVariedBottoms, c == &nested ? 1e-5 : 2e-6);
    outlet_is_the_flashed_bottom_liquid(*c);
    circulation_carries_the_bottom_duty(*c);
    column_balances_close(*c);
  }
  // 600 kmol/hr a quarter vaporised boils up 150 kmol/hr: the target moved the reboiler's boil-up
  // (to about 155).
  const Real boilup = simult.R(kCirc) * simult.R(kVf) * 3600.0;
  EXPECT_GT(std::fabs(boilup - 150.0), 2.0) << boilup;
  EXPECT_NEAR(simult.R(kVf), nested.R(kVf), 1e-4);
  EXPECT_NEAR(simult.R(kTout), nested.R(kTout), 1e-3);
  EXPECT_NEAR(simult.R(kCirc), nested.R(kCirc), 1e-4 * nested.R(kCirc));
  EXPECT_NEAR(simult.R(kDuty), nested.R(kDuty), 1e-4 * nested.R(kDuty));
  // The variable's value read back after the solve (the report's calculated value).
  const auto final_value = [](const Thermosyphon& c) { return c.b.realv[size_t(c.I(2241) - 1)]; };
  EXPECT_NEAR(final_value(simult), final_value(nested), 1e-4 * std::fabs(final_value(nested)));
  for (Int j = 1; j <= nested.n; ++j)
    EXPECT_NEAR(simult.section(kT, j), nested.section(kT, j), 0.01) << "stage " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Types, ThermosyphonVaried,
    ::testing::Values(
        ThermosyphonVariedCase{"VapourFraction", "VFRAC", "0.25", "RFLOW", "600 kmol/hr", "TS-VFRAC",
                               toml::table{{"LB", 0.05}, {"UB", 0.9}}},
        ThermosyphonVariedCase{"VapourFractionSumRates", "VFRAC", "0.25", "RFLOW", "600 kmol/hr", "TS-VFRAC",
                               toml::table{{"LB", 0.05}, {"UB", 0.9}}, "SUM-RATES"},
        ThermosyphonVariedCase{"VapourFractionThreePhaseNewton", "VFRAC", "0.25", "RFLOW", "600 kmol/hr",
                               "TS-VFRAC", toml::table{{"LB", 0.05}, {"UB", 0.9}}, "3P-NEWTON"},
        ThermosyphonVariedCase{"OutletTemperature", "TEMP", kPairedT, "RFLOW", "600 kmol/hr", "TS-TEMP",
                               toml::table{{"LB", "375 K"}, {"UB", "395 K"}}},
        ThermosyphonVariedCase{"TemperatureRise", "DELT", kPairedRise, "RFLOW", "600 kmol/hr", "TS-DELT",
                               toml::table{{"LB", "0.05 K"}, {"UB", "5 K"}}},
        ThermosyphonVariedCase{"MoleCirculation", "VFRAC", "0.25", "RFLOW", "600 kmol/hr", "TS-RFLOW",
                               toml::table{{"LB", "100 kmol/hr"}, {"UB", "2000 kmol/hr"}}},
        ThermosyphonVariedCase{"StdVolumeCirculation", "VFRAC", "0.25", "STDVOL-RFLOW", "70 m3/hr",
                               "TS-STDVOL-RFLOW", toml::table{{"LB", "10 m3/hr"}, {"UB", "250 m3/hr"}}},
        // The bottoms leaving with the outlet's liquid: the target reads that liquid, and the
        // circulation read back is all the outlet carries, the bottoms with it.
        ThermosyphonVariedCase{"VapourFractionBottomsAtTheOutlet", "VFRAC", "0.25", "RFLOW", "600 kmol/hr", "TS-VFRAC",
                               toml::table{{"LB", 0.05}, {"UB", 0.9}}, "NEWTON", 2},
        ThermosyphonVariedCase{"MoleCirculationBottomsAtTheOutlet", "VFRAC", "0.25", "RFLOW", "600 kmol/hr",
                               "TS-RFLOW", toml::table{{"LB", "100 kmol/hr"}, {"UB", "2000 kmol/hr"}}, "NEWTON", 2}),
    kdx::test::named_by([](const ThermosyphonVariedCase& c) { return c.label; }));

// The distillate's benzene held at 95 % by the reboiler's vapour fraction, the circulation given
// (600 kmol/hr) and the reflux ratio 2.5. Started at a quarter vaporised, the distillate sits
// pinched at 99.23 % and hardly moves with the vapour fraction (-0.08 per unit there, -2.4 at the
// answer, 0.2859): solved with the column, the Newton step is about ten times too long and the
// search crawls, so the run fails and names the nested loop, which meets the target (a solve that
// reaches it from there is held to the nested column). Started past the pinch, the solve with the
// column reaches the nested column.
TEST(ThermosyphonVariedForTheDistillate, APurityPinchedAtTheStartNamesTheNestedLoopThatMeetsIt) {
  const auto run = [](const std::string& start, const std::string& method) {
    auto c = std::make_unique<Thermosyphon>();
    c->vary = toml::table{{"TYPE", "TS-VFRAC"}, {"LB", 0.05}, {"UB", 0.9}};
    c->target = toml::table{
        {"TYPE", "MOLE-FRAC"}, {"VALUE", 0.95}, {"COMPS", toml::array{"BENZENE"}}, {"STREAMS", toml::array{"DIST"}}};
    c->dsmeth = method;
    c->solve("VFRAC", start, "NEWTON", true);
    return c;
  };
  const auto pinched = run("0.25", "SIMULT");
  // (a solve that does reach the target from there must be the nested column, as below)
  const bool reached = pinched->b.blkctl[4] == 0;
  if (!reached) {
    EXPECT_NE(pinched->messages.find("SPECIFICATIONS DID NOT: TRY DSMETH = \"NESTED\"."), std::string::npos)
        << pinched->messages;
  }
  const auto nested = run("0.25", "NESTED"), past = run("0.30", "SIMULT");
  std::vector<const Thermosyphon*> solved{nested.get(), past.get()};
  if (reached) solved.push_back(pinched.get());
  for (const Thermosyphon* c : solved) {
    SCOPED_TRACE(c == nested.get() ? "nested"
                 : c == past.get() ? "with the column, started past the pinch"
                                   : "with the column, from the pinch");
    ASSERT_EQ(c->b.blkctl[4], 0) << c->messages;
    const auto dist = c->stream(c->b.outlets[0]);
    EXPECT_NEAR(dist.comp[0] / dist.total, 0.95, 1e-5);
    outlet_is_the_flashed_bottom_liquid(*c);
    circulation_carries_the_bottom_duty(*c);
    column_balances_close(*c);
    EXPECT_GT(c->R(kVf), 0.28);
  }
  for (const Thermosyphon* c : solved) {
    EXPECT_NEAR(c->R(kVf), nested->R(kVf), 1e-4);
    for (Int j = 1; j <= nested->n; ++j) EXPECT_NEAR(c->section(kT, j), nested->section(kT, j), 0.01) << "stage " << j;
  }
}

// The column itself does not depend on how its reboiler is specified: every specification
// leaves the same bottom stage.
TEST(ThermosyphonSpecifications, LeaveTheColumnAlone) {
  const Thermosyphon& a = thermosyphon_solved("VFRAC", "0.25", "STANDARD");
  const Thermosyphon& d = thermosyphon_solved("DELT", "1 K", "STANDARD");
  ASSERT_EQ(a.b.blkctl[4], 0);
  ASSERT_EQ(d.b.blkctl[4], 0);
  EXPECT_NEAR(a.section(kT, a.n), d.section(kT, d.n), 1e-6);
  EXPECT_NEAR(a.section(kQ, a.n), d.section(kQ, d.n), 1e-6 * a.section(kQ, a.n));
}

// Given the circulation, an outlet temperature and an outlet vapour fraction are two ways of
// saying one thing: the outlet temperature the vapour-fraction run finds, given back with the
// same circulation, leaves the same column and the same vapour fraction.
TEST(ThermosyphonSpecifications, OutletTemperatureOfAVapourFractionRunGivesItBack) {
  const Thermosyphon& v = thermosyphon_solved("VFRAC", "0.25", "STANDARD", true);
  ASSERT_EQ(v.b.blkctl[4], 0) << v.messages;
  Thermosyphon t;
  char temp[32];
  std::snprintf(temp, sizeof temp, "%.10f K", v.R(kTout));
  t.solve("TEMP", temp, "STANDARD", true);
  ASSERT_EQ(t.b.blkctl[4], 0) << t.messages;
  EXPECT_NEAR(t.R(kVf), 0.25, 1e-5);
  EXPECT_NEAR(t.section(kT, t.n), v.section(kT, v.n), 1e-4);
  EXPECT_NEAR(t.section(kQ, t.n), v.section(kQ, v.n), 1e-5 * v.section(kQ, v.n));
  EXPECT_NEAR(t.bottom_liquid()[0], v.bottom_liquid()[0], 1e-6);
}

// Solved with the column, the reboiler leaves the same column under SUM-RATES as under the
// inside-out method, given its outlet vapour fraction or its outlet temperature.
TEST(ThermosyphonSpecifications, SumRatesAgreesWithTheInsideOutMethodWhenSolvedWithTheColumn) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"VFRAC", "0.25"}, {"TEMP", kPairedT}}) {
    const Thermosyphon& io = thermosyphon_solved(key, value, "STANDARD", true);
    const Thermosyphon& sr = thermosyphon_solved(key, value, "SUM-RATES", true);
    ASSERT_EQ(io.b.blkctl[4], 0) << key << io.messages;
    ASSERT_EQ(sr.b.blkctl[4], 0) << key << sr.messages;
    EXPECT_NEAR(sr.R(kTout), io.R(kTout), 1e-4) << key;
    EXPECT_NEAR(sr.R(kVf), io.R(kVf), 1e-5) << key;
    EXPECT_NEAR(sr.section(kT, sr.n), io.section(kT, io.n), 1e-4) << key;
    EXPECT_NEAR(sr.section(kQ, sr.n), io.section(kQ, io.n), 1e-5 * io.section(kQ, io.n)) << key;
    EXPECT_NEAR(sr.bottom_liquid()[0], io.bottom_liquid()[0], 1e-6) << key;
  }
}

// Given its own pressure, the reboiler's outlet is the bottom liquid flashed at that pressure
// (here some 5.5 kPa above the bottom stage's), and it still carries the bottom duty.
TEST(ThermosyphonSpecifications, AGivenOutletPressureIsTheOneTheOutletIsFlashedAt) {
  for (const char* algorithm : {"STANDARD", "SUM-RATES", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    Thermosyphon c;
    c.outlet_pres = "1.15 atm";
    c.solve("VFRAC", "0.25", algorithm);
    ASSERT_EQ(c.b.blkctl[4], 0) << c.messages;
    EXPECT_NEAR(c.R(kPreb), 1.15 * 101325.0, 1e-6);
    EXPECT_GT(c.R(kPreb) - c.section(kP, c.n), 5000.0);
    outlet_is_the_flashed_bottom_liquid(c, false);
    circulation_carries_the_bottom_duty(c);
    column_balances_close(c);
  }
}

// Rated trays that set the pressures (P-UPDATE) under a reboiler of one specification: the
// sum-rates method brings the reboiler up to the column's bottom before the trays are rated, as
// the inside-out method does, and both leave the same column: the same tray pressures, bottom
// and duties. The reboiler's outlet is the flashed bottom liquid and its circulation carries the
// bottom duty; the column balances close.
TEST(ThermosyphonSpecifications, SumRatesRatesItsTraysWithTheReboilerAsTheInsideOutMethodDoes) {
  Thermosyphon io, sr;
  io.solve("VFRAC", "0.25", "STANDARD", false, false, true);
  sr.solve("VFRAC", "0.25", "SUM-RATES", false, false, true);
  ASSERT_EQ(io.b.blkctl[4], 0) << io.messages;
  ASSERT_EQ(sr.b.blkctl[4], 0) << sr.messages;
  meets_its_specification(sr, {"", "VFRAC", "0.25", "SUM-RATES"});
  outlet_is_the_flashed_bottom_liquid(sr, false);
  circulation_carries_the_bottom_duty(sr);
  column_balances_close(sr);
  // The trays, not the input's 0.1 psi a stage, set the drops (about 500 Pa a tray here).
  const Real given = 0.1 * 6894.757;
  EXPECT_GT(std::fabs((sr.section(kP, 8) - sr.section(kP, 7)) - given), 50.0);
  for (Int j = 1; j <= sr.n; ++j) {
    EXPECT_NEAR(sr.section(kP, j), io.section(kP, j), 1.0) << "stage " << j;
    EXPECT_NEAR(sr.section(kT, j), io.section(kT, j), 0.02) << "stage " << j;
  }
  EXPECT_NEAR(sr.section(kQ, sr.n), io.section(kQ, io.n), 1e-3 * io.section(kQ, io.n));
  EXPECT_NEAR(sr.bottom_liquid()[0], io.bottom_liquid()[0], 1e-4);
}

// The bottom arrangements, each solved by the Newton method with the reboiler a quarter vaporised.
// Profiles by their INTV words: liquid and vapour leaving each stage, vapour mole fractions.
constexpr int kL = 109, kV = 112, kY = 126;
struct Arranged : Thermosyphon {
  explicit Arranged(Int config, const std::string& algorithm = "NEWTON", Int curve = 0, const std::string& conv = "",
                    bool hydraulics = false) {
    curve_points = curve;
    return_conv = conv;
    hydraulic = hydraulics;
    solve("VFRAC", "0.25", algorithm, false, false, false, config);
  }
  Real x(Int i, Int j) const { return b.realv[size_t(I(kX) + (j - 1) * nc + i - 2)]; }
  Real y(Int i, Int j) const { return b.realv[size_t(I(kY) + (j - 1) * nc + i - 2)]; }
};

// Component i's flow in what the reboiler returns: its outlet's two phases.
Real outlet_flow(const Arranged& c, Int i) {
  const Real f = c.R(kCirc), vf = c.R(kVf);
  return (1 - vf) * f * c.outlet(kXout)[size_t(i - 1)] + vf * f * c.outlet(kYout)[size_t(i - 1)];
}

// Code 4 is code 1's arrangement: the same column. Under STANDARD too, where code 4 takes the
// Newton path with the Newton method's inside loop (alike within what the two solves' tolerances
// leave).
TEST(ThermosyphonBottom, SecondCodeOfAnArrangementIsTheSameColumn) {
  const Arranged one(1), four(4), standard(4, "STANDARD");
  ASSERT_EQ(one.b.blkctl[4], 0) << one.messages;
  ASSERT_EQ(four.b.blkctl[4], 0) << four.messages;
  ASSERT_EQ(standard.b.blkctl[4], 0) << standard.messages;
  for (Int j = 1; j <= one.n; ++j) {
    EXPECT_NEAR(four.section(kT, j), one.section(kT, j), 1e-9) << "stage " << j;
    EXPECT_NEAR(standard.section(kT, j), one.section(kT, j), 1e-5) << "stage " << j;
  }
  EXPECT_NEAR(four.R(kCirc), one.R(kCirc), 1e-12);
  EXPECT_NEAR(standard.R(kCirc), one.R(kCirc), 1e-6 * one.R(kCirc));
  EXPECT_NEAR(standard.section(kQ, one.n), one.section(kQ, one.n), 1e-6 * one.section(kQ, one.n));
}

// What the block hands on with bottoms that leave at the reboiler's outlet, read straight after
// their run: the bottom stage's draw profile holds them, the equilibrium point handed with them is
// the outlet's (its temperature, split and liquid), and the report's mass-flow profile gives the
// bottom stage their mass, at the outlet liquid's weight.
void bottoms_handed_on_from_the_outlet(Arranged& c) {
  constexpr int kDraw = 222;
  const auto btms = c.stream(c.b.outlets[1]);
  const std::vector<Real> xb = c.outlet(kXout);
  EXPECT_NEAR(c.section(kDraw, c.n), btms.total, 1e-12);
  const auto* pt = kdx::shs::equilibrium_point(c.b.outlets[1]);
  ASSERT_NE(pt, nullptr);
  EXPECT_NEAR(pt->t, c.R(kTout), 1e-9);
  EXPECT_NEAR(pt->vf, c.R(kVf), 1e-9);
  for (Int i = 1; i <= c.nc; ++i) EXPECT_NEAR(pt->x[size_t(i - 1)], xb[size_t(i - 1)], 1e-10) << "component " << i;
  const Real mass = btms.total * molecular_weight(c, xb);
  const std::vector<std::string> lines = c.report();
  const auto at = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("MASS FLOW PROFILES") != std::string::npos; });
  const auto row = std::find_if(at, lines.end(), [&](const std::string& l) {
    return l.rfind(std::string(5, ' ') + std::to_string(c.n) + " ", 0) == 0;
  });
  ASSERT_NE(row, lines.end());
  Real v[5] = {};
  ASSERT_EQ(std::sscanf(row->c_str(), "%*d %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4]), 5) << *row;
  EXPECT_NEAR(v[3], mass, 1e-4 * mass) << *row;
}

// Codes 2 and 5: the bottom stage's whole liquid goes to the reboiler and the bottoms leave with
// the outlet's liquid, at its temperature and composition; the rest of the outlet returns.
TEST(ThermosyphonBottom, BottomsLeaveWithTheReboilerOutletLiquid) {
  for (Int code : {2, 5}) {
    Arranged c(code);
    ASSERT_EQ(c.b.blkctl[4], 0) << code << c.messages;
    bottoms_handed_on_from_the_outlet(c);
    outlet_is_the_flashed_bottom_liquid(c);
    meets_its_specification(c, {"", "VFRAC", "0.25", "NEWTON"});
    column_balances_close(c);
    const Int n = c.n;
    EXPECT_NEAR(c.R(kCirc), c.section(kL, n), 1e-12) << code;
    // What the outlet's liquid returns onto the bottom stage, past the bottoms, is the sump flow
    // from the outlet (the hot side) back to that stage.
    EXPECT_NEAR(c.R(kSump), -((1 - c.R(kVf)) * c.R(kCirc) - c.stream(c.b.outlets[1]).total), 1e-10) << code;
    const auto btms = c.stream(c.b.outlets[1]);
    const std::vector<Real> xb = c.outlet(kXout);
    for (Int i = 1; i <= c.nc; ++i)
      EXPECT_NEAR(btms.comp[size_t(i - 1)] / btms.total, xb[size_t(i - 1)], 1e-10) << code << " component " << i;
    using kdx::props::Phase;
    const Real hb = enthalpy(c, Phase::Liquid, c.R(kTout), c.R(kPreb), xb);
    EXPECT_NEAR(btms.enthalpy / btms.total, hb, 1e-6 * std::fabs(hb)) << code;
    // The bottom stage: the liquid from above and what the reboiler returns, less the bottoms,
    // leave as its liquid to the reboiler and its vapour.
    for (Int i = 1; i <= c.nc; ++i) {
      const Real in = c.section(kL, n - 1) * c.x(i, n - 1) + outlet_flow(c, i) - btms.comp[size_t(i - 1)];
      const Real out = c.section(kL, n) * c.x(i, n) + c.section(kV, n) * c.y(i, n);
      EXPECT_NEAR(in, out, 1e-9) << code << " component " << i;
    }
  }
}

// With the bottoms at the outlet (code 2) the outlet boils at the bottoms' bubble point: a rise of
// 8 K is past the boiling range of the example's bottom liquid (about 3 K) and holds no column.
// Both paths fail and say why and what to give instead.
TEST(ThermosyphonBottom, RisePastTheBoilingRangeWithTheBottomsAtTheOutletSaysWhy) {
  for (const char* algorithm : {"STANDARD", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    Thermosyphon t;
    t.solve("DELT", "8 K", algorithm, false, false, false, 2);
    EXPECT_NE(t.status, 0) << t.messages;
    EXPECT_NE(t.messages.find("UDL3ZR 17\n"), std::string::npos) << t.messages;
    EXPECT_NE(t.messages.find("GIVE VFRAC OR A FLOW INSTEAD."), std::string::npos) << t.messages;
  }
}

// Methanol-water (NRTL) with the bottoms at the outlet (code 2), given the temperature rise its
// vapour-fraction reboiler leaves: the same column under the inside-out and Newton methods. From
// the flat start the rise alone dried the bottom stage (-6, -100), until the start held the outlet
// at a vapour fraction and met the rise from the column that solved.
TEST(ThermosyphonBottom, RiseWithTheBottomsAtTheOutletGivesTheVapourFractionColumnBack) {
  auto run = [](const char* algorithm, const std::string& key, const std::string& value, kdx::test::HostRun& r) {
    auto table = toml::parse_file((kSource / "tests/cases/columns/methanol-water.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    col.insert_or_assign("REBOILER", "THERMOSIPHON");
    toml::table ts{{"CONFIG", 2}};
    if (key == "VFRAC") ts.insert_or_assign(key, std::stod(value));
    else ts.insert_or_assign(key, value);
    col.insert_or_assign("THERMOSYPHON", ts);
    kdx::test::run_column(table, r, 1e-8);
  };
  kdx::test::HostRun v;
  run("STANDARD", "VFRAC", "0.2", v);
  ASSERT_EQ(v.status, 0) << v.messages;
  const Int n = v.nstg();
  const Real rise = v.b.realv[size_t(kTout - 1)] - v.stage(kT, n);
  ASSERT_GT(rise, 3.0);  // the bottoms are 3 % methanol: a rise of some 4 K
  char delt[32];
  std::snprintf(delt, sizeof delt, "%.10f K", rise);
  for (const char* algorithm : {"STANDARD", "NONIDEAL", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    kdx::test::HostRun t;
    run(algorithm, "DELT", delt, t);
    ASSERT_EQ(t.status, 0) << t.messages;
    EXPECT_NEAR(t.b.realv[size_t(kVf - 1)], 0.2, 1e-5);
    EXPECT_NEAR(t.b.realv[size_t(kCirc - 1)], v.b.realv[size_t(kCirc - 1)], 1e-4 * v.b.realv[size_t(kCirc - 1)]);
    EXPECT_NEAR(t.b.realv[size_t(kTout - 1)] - t.stage(kT, n), rise, 1e-6);
    for (Int j = 1; j <= n; ++j) EXPECT_NEAR(t.stage(kT, j), v.stage(kT, j), 1e-4) << "stage " << j;
  }
}

// The three-phase methods, looking for a second liquid that does not form, leave the two-phase
// Newton column of each arrangement: the bottoms at the reboiler's outlet (code 2), or a divided
// sump (code 3), whose final check follows its halves as the two-phase one does. 3-PHASE meets
// its own (looser) outside-loop tolerance.
TEST(ThermosyphonBottom, ThreePhaseMethodsLeaveTheTwoPhaseColumnOfEachArrangement) {
  for (Int code : {2, 3}) {
    const Arranged two(code);
    ASSERT_EQ(two.b.blkctl[4], 0) << code << two.messages;
    for (const char* algorithm : {"3P-NEWTON", "3-PHASE"}) {
      SCOPED_TRACE(std::string(algorithm) + " code " + std::to_string(code));
      Arranged three(code, algorithm);
      ASSERT_EQ(three.b.blkctl[4], 0) << three.messages;
      if (code == 2) bottoms_handed_on_from_the_outlet(three);
      column_balances_close(three);
      const Real tol = std::string(algorithm) == "3P-NEWTON" ? 1e-6 : 1e-3;
      for (Int j = 1; j <= two.n; ++j) EXPECT_NEAR(three.section(kT, j), two.section(kT, j), tol) << "stage " << j;
      EXPECT_NEAR(three.R(kTout), two.R(kTout), tol);
      EXPECT_NEAR(three.R(kCirc), two.R(kCirc), 1e3 * tol * two.R(kCirc));
      if (code == 3) {
        EXPECT_NEAR(three.R(kSump), two.R(kSump), 1e3 * tol * std::fabs(two.R(kSump)));
      }
    }
  }
}

// Codes 3 and 6: a sump divided by a baffle. The reboiler flashes the first half's liquid (stage
// NSTG - 1) and returns it onto the second, whose liquid leaves as the bottoms or flows back
// over the baffle; both halves send their vapour to stage NSTG - 2.
TEST(ThermosyphonBottom, DividedSumpHalvesBalance) {
  for (Int code : {3, 6}) {
    const Arranged c(code);
    ASSERT_EQ(c.b.blkctl[4], 0) << code << c.messages;
    meets_its_specification(c, {"", "VFRAC", "0.25", "NEWTON"});
    column_balances_close(c);
    const Int n = c.n, cold = n - 1;
    const Real T = c.R(kTout), P = c.R(kPreb), vf = c.R(kVf);
    EXPECT_EQ(P, c.section(kP, cold));
    EXPECT_NEAR(c.R(kCirc), c.section(kL, cold), 1e-12) << code;
    for (Int i = 1; i <= c.nc; ++i) {
      const Real xo = c.outlet(kXout)[size_t(i - 1)], yo = c.outlet(kYout)[size_t(i - 1)];
      EXPECT_NEAR(yo, kvalue(c, i - 1, T, P) * xo, 1e-7) << code << " component " << i;
      EXPECT_NEAR((1 - vf) * xo + vf * yo, c.x(i, cold), 1e-8) << code << " component " << i;
    }
    const auto btms = c.stream(c.b.outlets[1]);
    // What flows back over the baffle: the second half's liquid less the bottoms.
    const Real back = c.section(kL, n) - btms.total;
    EXPECT_GT(back, 0.0) << code;
    // The results give it as the net sump flow, from the cold half to the hot one.
    EXPECT_NEAR(c.R(kSump), -back, 1e-12) << code;
    for (Int i = 1; i <= c.nc; ++i) {
      EXPECT_NEAR(btms.comp[size_t(i - 1)] / btms.total, c.x(i, n), 1e-10) << code << " component " << i;
      const Real cold_in = c.section(kL, n - 2) * c.x(i, n - 2) + back * c.x(i, n);
      const Real cold_out = c.section(kL, cold) * c.x(i, cold) + c.section(kV, cold) * c.y(i, cold);
      EXPECT_NEAR(cold_in, cold_out, 1e-9) << code << " cold half, component " << i;
      const Real hot_out = c.section(kL, n) * c.x(i, n) + c.section(kV, n) * c.y(i, n);
      EXPECT_NEAR(outlet_flow(c, i), hot_out, 1e-9) << code << " hot half, component " << i;
      const Real above_in = c.section(kL, n - 3) * c.x(i, n - 3) + c.section(kV, cold) * c.y(i, cold) +
                            c.section(kV, n) * c.y(i, n);
      const Real above_out = c.section(kL, n - 2) * c.x(i, n - 2) + c.section(kV, n - 2) * c.y(i, n - 2);
      EXPECT_NEAR(above_in, above_out, 1e-9) << code << " stage above the sump, component " << i;
    }
  }
}

// The reboiler's heating curve follows the liquid it circulates from its draw stage's state (the
// bottom stage; the first half of a divided sump) through the reboiler duty to the outlet the
// results give: it starts at that stage's temperature and pressure, a saturated liquid, and ends
// at the outlet's temperature and vapour fraction.
TEST(ThermosyphonBottom, ReboilerCurveRunsFromTheDrawStageToTheOutlet) {
  for (Int code : {1, 3}) {
    SCOPED_TRACE("CONFIG = " + std::to_string(code));
    Arranged c(code, "NEWTON", 4);
    ASSERT_EQ(c.b.blkctl[4], 0) << c.messages;
    const Int draw = code == 3 ? c.n - 1 : c.n;
    const std::vector<std::string> lines = c.report();
    auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("****   REB-HCURVE   ****") != std::string::npos;
    });
    std::vector<std::array<Real, 5>> points;
    for (; at != lines.end() && points.size() < 5; ++at) {
      std::array<Real, 5> v{};
      if (std::sscanf(at->c_str(), " %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5) points.push_back(v);
    }
    ASSERT_EQ(points.size(), 5u);
    const auto& first = points.front();
    const auto& last = points.back();
    EXPECT_EQ(first[0], 0.0);
    EXPECT_NEAR(first[1], c.section(kP, draw), 1.0);
    EXPECT_NEAR(first[2], c.section(kT, draw), 2e-3);
    EXPECT_NEAR(first[3], 0.0, 1e-6);
    EXPECT_NEAR(last[0], c.R(kDuty), 1e-5 * c.R(kDuty));
    EXPECT_NEAR(last[2], c.R(kTout), 2e-3);
    EXPECT_NEAR(last[3], c.R(kVf), 1e-5);
  }
}

// Where the reboiler's vapour returns. The input names it or leaves it: ON-STAGE is the column left
// without a convention, under the inside-out method (one sump) and the Newton method (a divided
// sump), and any other word is refused. The stage hydraulics see the vapour where the column
// puts it: onto the last stage, and with a divided sump both halves' vapour at the stage above
// the sump and none at the cold half; and the liquids: the reboiler's returned liquid on the last
// stage (what the bottoms leave of it with CONFIG 2), the hot half's overflow in the cold half, so
// that each bottom stage's flows to it balance those from it. ABOVE-STAGE sends the vapour past the bottom stage, which
// the example then leaves without heat or vapour of its own: no column, and the run says so.
TEST(ThermosyphonReturn, VapourEntersWhereItsConventionSays) {
  auto table = toml::parse_file((kSource / "examples/benzene-toluene-thermosyphon.toml").string());
  for (const auto& [word, code] : {std::pair<std::string, Int>{"ABOVE-STAGE", 1}, {"ON-STAGE", 2}, {"BELOW", 0}}) {
    toml::table in = table;
    in["COLUMN"]["THERMOSYPHON"].as_table()->insert_or_assign("RETURN-CONV", word);
    kdx::host::start_engine("", "", false);
    kdx::host::Block b;
    kdx::host::Translation t;
    kdx::host::InputError err;
    const bool ok = kdx::host::translate(in, b, t, err);
    EXPECT_EQ(ok, code != 0) << word << ": " << err.problem;
    if (ok) {
      EXPECT_EQ(b.intv[386 - 1], code) << word;
    } else {
      EXPECT_EQ(err.key, "COLUMN.THERMOSYPHON.RETURN-CONV");
    }
  }
  for (Int code : {1, 2, 3}) {
    SCOPED_TRACE("CONFIG = " + std::to_string(code));
    const std::string algorithm = code == 1 ? "STANDARD" : "NEWTON";
    Arranged none(code, algorithm, 0, "", true);
    ASSERT_EQ(none.status, 0) << none.messages;
    EXPECT_EQ(none.b.intv[386 - 1], kdx::dms::kIntMissing);
    if (code != 2) {
      const Arranged on(code, algorithm, 0, "ON-STAGE");
      ASSERT_EQ(on.status, 0) << on.messages;
      for (Int j = 1; j <= none.n; ++j) EXPECT_NEAR(on.section(kT, j), none.section(kT, j), 1e-9) << "stage " << j;
      EXPECT_NEAR(on.R(kCirc), none.R(kCirc), 1e-12);
    }
    // The hydraulics' mass flows of vapour to each stage, which the report computes.
    none.report();
    const Arranged& c = none;
    const auto vapour_to = [&](Int j) { return c.section(1055, j); };
    const Int n = c.n;
    const Real reboiled = c.R(kVf) * c.R(kCirc) * molecular_weight(c, c.outlet(kYout));
    EXPECT_NEAR(vapour_to(n), reboiled, 1e-4 * reboiled);
    const auto vapour_mass = [&](Int j) {
      std::vector<Real> y;
      for (Int i = 1; i <= c.nc; ++i) y.push_back(c.y(i, j));
      return c.section(kV, j) * molecular_weight(c, y);
    };
    if (code == 3) {
      EXPECT_EQ(vapour_to(n - 1), 0.0);
      const Real both = vapour_mass(n - 1) + vapour_mass(n);
      EXPECT_NEAR(vapour_to(n - 2), both, 1e-4 * both);
    } else {
      EXPECT_NEAR(vapour_to(n - 1), vapour_mass(n), 1e-4 * vapour_mass(n));
    }
    // The bottom stages' liquids (with the reboiler's return, the bottoms taken from it where they
    // leave with it, and a divided sump's overflow over the baffle) balance what leaves each stage:
    // molar flows to a stage, liquid (mass over molecular weight) and vapour, equal those from it.
    constexpr int kVapourTo = 1053, kLiquidToMass = 1402, kLiquidToMw = 1409;
    for (Int j = n - 2; j <= n; ++j) {
      const Real in = c.section(kLiquidToMass, j) / c.section(kLiquidToMw, j) + c.section(kVapourTo, j);
      const Real out = c.section(kL, j) + c.section(kV, j);
      EXPECT_NEAR(in, out, 1e-6 * out) << "stage " << j;
    }
  }
  const Arranged above(1, "STANDARD", 0, "ABOVE-STAGE");
  EXPECT_EQ(above.b.intv[386 - 1], 1);
  EXPECT_NE(above.status, 0) << above.messages;
  EXPECT_NE(above.messages.find("FAILED TO CONVERGE"), std::string::npos) << above.messages;
}

// An outlet temperature at or below the bottom's cannot be reached by heating: the reboiler is
// bypassed (no circulation) with its message, and the block ends with the reboiler's status
// while the column itself is solved.
TEST(ThermosyphonBypass, OutletBelowTheBottomEndsWithTheReboilerStatus) {
  const Thermosyphon& c = thermosyphon_solved("TEMP", "370 K", "STANDARD");
  EXPECT_EQ(c.b.blkctl[4], kdx::kThermosyphonFailed) << c.messages;
  EXPECT_EQ(c.R(kCirc), 0.0);
  EXPECT_GT(c.section(kT, c.n), 370.0);
  const std::string& text = c.messages;
  EXPECT_NE(text.find("SPECIFIED THERMOSYPHON REBOILER TEMPERATURE IS LOWER THAN OR EQUAL"), std::string::npos)
      << text;
  EXPECT_NE(text.find("WILL BE BYPASSED."), std::string::npos) << text;
}

// On a rate-based column the reboiler is evaluated at the converged equilibrium bottom to start
// the film model. An outlet temperature at or below that bottom starts the reboiler at a vapour
// fraction of 0.25 instead (the film column boils its bottom colder); one below the film
// column's bottom too has no column: the solve fails with its own status, and the reboiler's
// message says why.
TEST(ThermosyphonBypass, RateBasedPassBelowTheFilmColumnsBottomFailsAndSaysWhy) {
  Thermosyphon rb;
  rb.solve("TEMP", "370 K", "STANDARD", false, true);
  EXPECT_LT(rb.b.blkctl[4], 0) << rb.messages;
  EXPECT_NE(rb.b.blkctl[4], -21) << rb.messages;
  const std::string& text = rb.messages;
  EXPECT_NE(text.find("SPECIFIED THERMOSYPHON REBOILER TEMPERATURE IS LOWER THAN OR EQUAL"), std::string::npos)
      << text;
  EXPECT_NE(text.find("FOUND NO OUTLET AT"), std::string::npos) << text;
}

// The divided sump given each kind of reboiler specification. The reboiler vaporises a quarter
// of the cold half's liquid, so its circulation is about four times the boilup and most of the
// hot half's liquid flows back over the baffle: the energy-balance start must carry a net sump
// flow several times the feed, and does so without a warning. The column meets its
// specifications and closes its energy balances: the hot half is the reboiler outlet (the cold
// half's liquid flashed at the cold half's pressure by Raoult's law and Rachford-Rice, its
// enthalpy from the property system) flashed again, the condenser takes (RR + 1) D of the top
// vapour, and the feed with both duties gives the products' enthalpy.
struct DividedSumpCase {
  std::string label, key, value;
  int config;
  bool paired;  // the circulation given too, the reboiler duty in place of the distillate rate
};
void PrintTo(const DividedSumpCase& c, std::ostream* os) { *os << c.label; }

class DividedSump : public ::testing::TestWithParam<DividedSumpCase> {};

// The reboiler outlet of one mole of liquid z flashed at T, P: its vapour fraction and enthalpy.
std::pair<Real, Real> divided_sump_outlet(const Thermosyphon& c, const std::vector<Real>& z, Real T, Real P) {
  const Real vf = rachford_rice(c, z, T, P);
  std::vector<Real> x(z.size()), y(z.size());
  for (size_t i = 0; i < z.size(); ++i) {
    const Real K = kvalue(c, Int(i), T, P);
    x[i] = z[i] / (1 + vf * (K - 1)), y[i] = K * x[i];
  }
  using kdx::props::Phase;
  return {vf, (1 - vf) * enthalpy(c, Phase::Liquid, T, P, x) + vf * enthalpy(c, Phase::Vapour, T, P, y)};
}

TEST_P(DividedSump, StartConvergesAndTheColumnMeetsItsSpecifications) {
  const DividedSumpCase& k = GetParam();
  Thermosyphon c;
  c.solve(k.key, k.value, "NEWTON", k.paired, false, false, k.config);
  ASSERT_EQ(c.status, 0) << c.messages;
  EXPECT_EQ(c.messages.find("EB3SLV"), std::string::npos) << c.messages;
  const Int n = c.n, cold = n - 1;
  using kdx::props::Phase;
  const auto x = [&](Int j) {
    std::vector<Real> v;
    for (Int i = 1; i <= c.nc; ++i) v.push_back(c.comp(kX, i, j));
    return v;
  };
  const auto y = [&](Int j) {
    std::vector<Real> v;
    for (Int i = 1; i <= c.nc; ++i) v.push_back(c.comp(126, i, j));
    return v;
  };
  const auto hl = [&](Int j) { return enthalpy(c, Phase::Liquid, c.section(kT, j), c.section(kP, j), x(j)); };
  const auto hv = [&](Int j) { return enthalpy(c, Phase::Vapour, c.section(kT, j), c.section(kP, j), y(j)); };
  // The hot sump is the reboiler outlet flashed again at its own pressure: its two phases split
  // the cold sump's liquid by the lever rule and carry the outlet's enthalpy.
  const std::vector<Real> zc = x(cold), xh = x(n), yh = y(n);
  const Real phi = (zc[0] - xh[0]) / (yh[0] - xh[0]);
  ASSERT_GT(phi, 0.05);
  ASSERT_LT(phi, 0.95);
  EXPECT_NEAR((1 - phi) * xh[1] + phi * yh[1], zc[1], 1e-9);
  const Real tc = c.section(kT, cold), pc = c.section(kP, cold);
  Real tout = tc + std::stod(k.value);  // a temperature rise over the cold sump's liquid
  if (k.key == "VFRAC") {
    // The outlet temperature that vaporises the given fraction at the cold sump's pressure.
    Real lo = tc, hi = tc + 30;
    for (int it = 0; it < 100; ++it) tout = 0.5 * (lo + hi), (rachford_rice(c, zc, tout, pc) < 0.25 ? lo : hi) = tout;
  }
  const auto [vf, hout] = divided_sump_outlet(c, zc, tout, pc);
  ASSERT_GT(vf, 0.05);
  EXPECT_NEAR(c.R(kTout), tout, 1e-6);
  EXPECT_NEAR(c.R(kVf), vf, 1e-6);
  if (k.paired) {
    EXPECT_NEAR(c.R(kCirc), 600.0 / 3600, 1e-12);
  }
  EXPECT_NEAR((1 - phi) * hl(n) + phi * hv(n), hout, 1e-7 * std::fabs(hout));
  // The column: feed in = products out by component and in energy with both duties, and the
  // condenser condensing (RR + 1) D of the top vapour. The distillate is given unless the duty is.
  if (k.paired) return;
  const Real D = 45.0 / 3600, B = 55.0 / 3600, RR = 2.5;
  const auto feed = c.stream(c.b.inlets[0]);
  for (Int i = 0; i < c.nc; ++i)
    EXPECT_NEAR(D * x(1)[size_t(i)] + B * xh[size_t(i)], feed.comp[size_t(i)], 1e-9 * feed.total) << "component " << i;
  const Real qc = c.section(kQ, 1), qr = c.section(kQ, n);
  EXPECT_NEAR(qc, (RR + 1) * D * (hl(1) - hv(2)), 1e-7 * std::fabs(qc));
  EXPECT_NEAR(feed.enthalpy + qc + qr, D * hl(1) + B * hl(n), 1e-7 * qr);
}

INSTANTIATE_TEST_SUITE_P(
    Specifications, DividedSump,
    ::testing::Values(DividedSumpCase{"VapourFraction", "VFRAC", "0.25", 3, false},
                      DividedSumpCase{"TemperatureRiseConfigurationSix", "DELT", "1 K", 6, false},
                      DividedSumpCase{"CirculationAndVapourFraction", "VFRAC", "0.25", 3, true}),
    kdx::test::named_by([](const DividedSumpCase& c) { return c.label; }));

// Under NEWTON an outlet temperature given alone says what the vapour fraction that gives it says,
// for every bottom arrangement: the outlet temperature of the vapour-fraction column, given back
// alone, leaves the same column (products, circulation, the vapour fraction back). The start's
// bottom boils well below that temperature: an outlet started there had no two phases, and the
// Newton steps drove its vapour to nothing (a singular Jacobian, -6; -100 with a divided sump).
TEST(ThermosyphonNewton, OutletTemperatureAloneGivesTheVapourFractionColumnBack) {
  for (Int code : {1, 2, 3}) {
    SCOPED_TRACE("CONFIG = " + std::to_string(code));
    const Arranged v(code);
    ASSERT_EQ(v.status, 0) << v.messages;
    char temp[32];
    std::snprintf(temp, sizeof temp, "%.10f K", v.R(kTout));
    Thermosyphon t;
    t.solve("TEMP", temp, "NEWTON", false, false, false, code);
    ASSERT_EQ(t.status, 0) << t.messages;
    meets_its_specification(t, {"", "TEMP", temp, "NEWTON"});
    column_balances_close(t);
    EXPECT_NEAR(t.R(kVf), 0.25, 1e-5);
    EXPECT_NEAR(t.R(kCirc), v.R(kCirc), 1e-4 * v.R(kCirc));
    for (size_t k = 0; k + size_t(v.b.nqout) < v.b.outlets.size(); ++k) {
      const auto a = t.stream(t.b.outlets[k]), b = v.stream(v.b.outlets[k]);
      for (Int i = 0; i < v.nc; ++i)
        EXPECT_NEAR(a.comp[size_t(i)], b.comp[size_t(i)], 1e-6 * b.total) << "product " << k << " component " << i;
    }
  }
}

// Under NEWTON an outlet temperature past the dew point of the bottom liquid returns that liquid
// wholly vaporised: the outlet is all vapour of the bottom liquid's composition at the given
// temperature, the circulation carries the bottom duty as that vapour's enthalpy over the
// liquid's, and the column is the one its vapour-fraction reboiler leaves. Released from the
// start's held two-phase outlet, its liquid used to fade over bounded steps and the run ended -100.
TEST(ThermosyphonNewton, OutletPastTheDewPointReturnsTheBottomLiquidWhollyVaporised) {
  const Thermosyphon& v = thermosyphon_solved("VFRAC", "0.25", "NEWTON");
  ASSERT_EQ(v.status, 0) << v.messages;
  using kdx::props::Phase;
  for (const auto& [temp, code] : {std::pair<std::string, Int>{"385 K", 1}, {"390 K", 1}, {"388 K", 4}}) {
    SCOPED_TRACE(temp + ", CONFIG = " + std::to_string(code));
    Thermosyphon t;
    t.solve("TEMP", temp, "NEWTON", false, false, false, code);
    ASSERT_EQ(t.status, 0) << t.messages;
    meets_its_specification(t, {"", "TEMP", temp, "NEWTON"});
    column_balances_close(t);
    const Real T = t.R(kTout), P = t.R(kPreb), f = t.R(kCirc), q = t.section(kQ, t.n);
    const std::vector<Real> z = t.bottom_liquid(), y = t.outlet(kYout);
    Real dew = 0;
    for (Int i = 0; i < t.nc; ++i) {
      dew += z[size_t(i)] / kvalue(t, i, T, P);
      EXPECT_NEAR(y[size_t(i)], z[size_t(i)], 1e-8) << "component " << i + 1;
    }
    EXPECT_LT(dew, 1.0);
    EXPECT_NEAR(t.R(kVf), 1.0, 1e-9);
    const Real hin = enthalpy(t, Phase::Liquid, t.section(kT, t.n), t.section(kP, t.n), z);
    EXPECT_NEAR(f * (enthalpy(t, Phase::Vapour, T, P, z) - hin), q, 1e-6 * q);
    for (size_t k = 0; k + size_t(v.b.nqout) < v.b.outlets.size(); ++k) {
      const auto a = t.stream(t.b.outlets[k]), b = v.stream(v.b.outlets[k]);
      for (Int i = 0; i < v.nc; ++i)
        EXPECT_NEAR(a.comp[size_t(i)], b.comp[size_t(i)], 1e-6 * b.total) << "product " << k << " component " << i;
    }
  }
}

}  // namespace

// The rate-based column with the same reboiler: stages 2 to 14 packed, the bottom stage and the
// reboiler equilibrium stages. Started from its converged equilibrium column, it keeps the
// reboiler's specification, its outlet flashed from the bottom liquid and its circulation
// carrying the bottom duty; the reboiler's position holds the outlet it returns, the bottom
// stage's liquid the bottoms and the circulation; its packing separates less than equilibrium
// stages do. Its bottom boils about 1.3 K colder than the equilibrium column's (381.18 K against
// 382.48 K): an outlet temperature between the two, below the bottom it starts from, is met too
// (the reboiler started at a vapour fraction of 0.25; it used to end -21).
TEST(ThermosyphonRateBased, ReboilerKeepsItsSpecificationOnTheFilmModel) {
  const Thermosyphon& eq = thermosyphon_solved("VFRAC", "0.25", "STANDARD");
  ASSERT_EQ(eq.b.blkctl[4], 0) << eq.messages;
  const Real eq_purity = eq.stream(eq.b.outlets[0]).comp[0] / eq.stream(eq.b.outlets[0]).total;
  for (const ThermosyphonCase& given : {ThermosyphonCase{"VapourFraction", "VFRAC", "0.25", "STANDARD"},
                                        ThermosyphonCase{"TemperatureRise", "DELT", "1 K", "STANDARD"},
                                        ThermosyphonCase{"MoleCirculation", "RFLOW", "600 kmol/hr", "STANDARD"},
                                        ThermosyphonCase{"OutletBelowTheStartsBottom", "TEMP", "382.2 K", "STANDARD"}}) {
    SCOPED_TRACE(given.label);
    Thermosyphon c;
    c.solve(given.key, given.value, given.algorithm, false, true);
    ASSERT_EQ(c.b.blkctl[4], 0) << c.messages;
    outlet_is_the_flashed_bottom_liquid(c);
    circulation_carries_the_bottom_duty(c);
    meets_its_specification(c, given);
    column_balances_close(c);
    // The reboiler's position after the stages: the circulation returned at the outlet state.
    constexpr int kL = 109, kV = 112;
    const Int b = c.n + 1;
    const Real f = c.R(kCirc), lb = c.section(kL, b), vb = c.section(kV, b);
    EXPECT_NEAR(lb + vb, f, 1e-9 * f);
    EXPECT_NEAR(vb / (lb + vb), c.R(kVf), 1e-9);
    EXPECT_NEAR(c.section(kT, b), c.R(kTout), 1e-9);
    const auto bottoms = c.stream(c.b.outlets[1]);
    EXPECT_NEAR(c.section(kL, c.n), bottoms.total + f, 1e-9 * f);
    const auto dist = c.stream(c.b.outlets[0]);
    EXPECT_LT(dist.comp[0] / dist.total, eq_purity - 0.005);
  }
}

namespace {

// The rate-based column with its thermosyphon reboiler as the engine's equation-oriented mode
// opens it: the reboiler's position, the one after the real pumparounds (there are none), is
// named as the reboiler, not as a pumparound, and the open system solves to a column that passes
// the end-of-run audit.
TEST(ThermosyphonRateBased, OpenSystemNamesTheReboilerPosition) {
  auto table = toml::parse_file((kSource / "examples/benzene-toluene-thermosyphon.toml").string());
  auto rb = toml::parse_file((kSource / "examples/benzene-toluene-rate-based.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("CALC-MODE", "RIG-RATE");
  col.insert_or_assign("INTERNALS", *rb["COLUMN"]["INTERNALS"].as_array());
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path file = fs::path(dir ? dir : "/tmp") / "thermosyphon-rate-based-eo.toml";
  std::ofstream(file) << table;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int rc = kdx::host::main_command({"eo", "--json", file.string()});
  const std::string out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("\"status\":0"), std::string::npos) << out.substr(0, 400);
  EXPECT_NE(out.find("\"passed\":true"), std::string::npos);
  EXPECT_NE(out.find("BTTS.BLK.TEMP_TSR"), std::string::npos);
  EXPECT_NE(out.find("BTTS.BLK.LSDR_1_TSR"), std::string::npos);
  EXPECT_EQ(out.find("_PA_1"), std::string::npos);
}

}  // namespace
