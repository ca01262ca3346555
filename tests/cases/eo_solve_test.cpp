// The open equation system of a column solved by the engine: `koldrax eo` on the examples lands on
// the column the closed solve (NEWTON, or inside-out) finds at a tight tolerance, its streams close the
// column's component and energy balances, and the block's Jacobian of the open system (streams,
// product relations, feed terms of the stages) is the derivative of its residuals. Open feeds
// (their flash solved in the system) split at their own temperature and pressure as the engine's
// flash of the stream does; a distillate given as a share of the feed moves with a moved feed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
#include "engine/host/input.h"
#include "engine/numerics/sparse_lu.h"
#include "engine/props/ppmon.h"
#include "src/koldrax.h"
#include "src/records/records.h"
#include "tests/support/column_groups.h"
#include "tests/support/command_json.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"

namespace {

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

const fs::path kEoSolveSource = KDX_SOURCE_DIR;

// A column of the solve tests: an example as it stands or changed: its feed split in two, the
// second part (40 %) at a higher pressure (each part is flashed at its own pressure, as the
// column's own methods split it), and its feeds entering on their stage, where the column
// flashes them (the feed's unknowns then reach the stage through that flash); or with its
// reflux and distillate subcooled (1: to 70 C, 2: by 5 K). The closed run it is compared with
// converges to `tight`; its Jacobian entries are held to `jac_rel` of their size.
struct EoSolveColumn {
  const char* label;
  const char* example;
  bool split = false, on_stage = false;
  int subcool = 0;
  Real tight = 1e-8, jac_rel = 1e-4;
  // With open feeds the split of every feed the column flashes is solved in the open system (its
  // flash rows); the feed's state may be given as a vapour fraction or a temperature instead.
  bool open_feeds = false;
  Real vfrac = -1.0;
  const char* temp = nullptr;
  // The distillate given as half the feed (D:F) in place of its rate.
  bool df = false;
  // Streams as component flows (INTV 1304 = 0) rather than flow and fractions.
  bool flow_form = false;
  // Only the entries that tie the streams to the column are checked: every entry in a stream
  // unknown's column, and every entry of an outlet row (a long column's every column would cost
  // a block call each way).
  bool streams_only = false;
  // The oil's flow varied to absorb 80 % of the gas's propane (the absorber's closed solve takes
  // it as a feed factor, the open system as the oil's own flow).
  bool recovery = false;
  // The closed column's own audit error where it lies above the open solve's limit.
  Real audit_floor = 0.0;
  // Cooling water on stage 3 through a utility exchanger (its duty moves with the stage).
  bool cooled = false;
  // The share of the entries whose unknown vanishes (a phase absent from a stage) that is
  // expected: a three-phase column's second liquid is absent from some of its stages.
  Real vanishing_share = 0.02;
  // Carbon dioxide dissociating in the liquid: carbon and charge are conserved, not each species.
  bool carbonic = false;
  // The stage pressures as unknowns of the open system (INTV 1311 = 2), tied by the pressure
  // profile's rows to the top pressure and the sections' drops.
  bool pressures = false;
  // The block's and every section's P-UPDATE: the sections' drops set the pressures.
  bool p_update = false;
  // A decanting condenser's whole liquid drawn as one product (phase L, the free water with it)
  // in place of its hydrocarbon liquid and free water drawn apart.
  bool whole_top_liquid = false;
  // Half the decanted water returned with the reflux (RW), and copies (pseudo streams) of the
  // condenser's liquid and of its free water.
  bool copies = false;
  // The absorber packed from top to bottom (a rated bed of 6 m, 1.5 m across), its oil given.
  bool bed = false;
  // n-butane isomerising to isobutane: the moles are conserved, not each butane.
  bool isomerising = false;
  // The feed's water flow in place of the example's (a feed that brings free water).
  const char* water = nullptr;
  // A liquid hold-up given for every stage (its stage hydraulic list, INTV 1463): a packed stage
  // then has its hold-up among the open system's unknowns.
  bool given_holdup = false;
  // Efficiencies of 0.7 on every stage between the condenser and the reboiler, of this kind
  // ("MURPHREE" or "VAPORIZATION").
  const char* efficiency = nullptr;
  // The distillate's benzene held at 98 % (or at `purity_target`) by the reflux ratio.
  bool purity = false;
  Real purity_target = 0.98;
  // With `efficiency`: the efficiency of stages `efficiency_from` to 9 varied for a purity, the
  // distillate's benzene at 95 % (a column with benzene) or the bottoms' methanol at 0.5 %
  // (water-butanol): the range's one efficiency is an unknown of the open system.
  bool efficiency_varied = false;
  // The first stage with an efficiency.
  int efficiency_from = 2;
  // The efficiencies given liquid by liquid (0.7 for the first liquid, 0.5 for the second), the
  // varied one the second liquid's (MURPHREE-LIQ2).
  bool by_liquid = false;
  // Valve trays (1.4 m across) on every stage between the condenser and the reboiler, setting the
  // pressures.
  bool trays = false;
  // The butanes' kinetic isomerisation in the vapour, first order in the n-butane's partial
  // pressure over a vapour hold-up of 0.05 kmol.
  bool vapour_kinetics = false;
  // The butanes' equilibrium on activities (x gamma) under the Peng-Robinson equation of state.
  bool eos_activities = false;
  // The same equilibrium on the liquid's fugacities (x phiL P over the reference pressure).
  bool liquid_fugacities = false;
  // The algorithm in place of the example's, and rated valve trays (those of the valve-tray
  // example) from stage `trays_from` to the stage above the reboiler.
  const char* algorithm = nullptr;
  // The sections sized instead of rated: their diameters left to the sizing.
  bool sized = false;
  // The sections run down to the last stage (the reboiler).
  bool to_reboiler = false;
  // A partial condenser whose vapour is the distillate.
  bool vapour_distillate = false;
  int trays_from = 0;
  // The feed given as liquid (ON-STAGE-LIQ) and beside it on the same stage a saturated vapour
  // (ON-STAGE-VAP, 20 kmol/hr, the distillate 10 kmol/hr more): both enter whole, the vapour's
  // joining the vapour that rises to that tray.
  bool whole_feeds = false;
  // The pressures of stages 1, 8 and 15 given, no drop: the profile's sections end at them (held),
  // their drops free.
  bool stage_list = false;
  // 50 kmol/hr of liquid drawn from stage 6, cooled by 0.1 MW and returned to stage 3: a Newton
  // column then takes the three-phase Newton path.
  bool pumparound = false;
  // Steam (5 kmol/hr of water alone, 200 C, 12 bar) onto stage 11 as a second feed; wet: half
  // of it condensed, at its boiling point.
  bool steam = false, wet = false;
  // The profile form of the pressure unknowns: the top pressure and the drops, asked for through
  // the block's option words and its specification flags (as `koldrax eo --profile`). The drops
  // in place of the example's stage drop: the condenser's (DP-COND) and the column's (DP-COL).
  bool profile = false;
  const char* condenser_drop = nullptr;
  const char* column_drop = nullptr;
  // The bubble-point example's target replaced by the rise of the bubble point from stage 2's
  // liquid to the bottoms (31.8 K): the property row's pressure slopes at both stages then reach
  // every profile unknown.
  bool bubble_point_rise = false;
  // Every stage's total liquid and vapour flow an unknown of its own (flags 14 and 15 of the
  // block's flag file), each tied to the stage's component flows by its row.
  bool stage_flows = false;
  // The subcooling among the unknowns (flag 20): the reflux's temperature, its degrees below the
  // condenser's and the subcooling duty, tied to the column by their rows.
  bool subcool_unknowns = false;
  // The column specifications (flags 6 to 11) and the design specifications' targets (flag 19)
  // among the unknowns, tied to the column by their rows.
  bool column_specs = false;
  // Only the entries in the columns of those unknowns (and of the subcooling's) are checked: the
  // rows they enter, over the whole column, without the film rows' own approximations.
  bool specs_only = false;
  // A thermosyphon reboiler returning the bottom liquid a quarter vaporised, in place of the
  // example's kettle.
  bool thermosyphon = false;
  // The lean oil carrying 150 kmol/hr of methane, which flashes off above stage 1: its vapour
  // leaves overhead at once and loads no packing.
  bool flashing_oil = false;
  // Each feed's pressure drop onto its stage an unknown with its row (the block's option word
  // 1302), and the total condenser duty an unknown with its row (INTV 1306) beside the
  // condenser's duty as an unknown (flag 12).
  bool feed_drops = false, condenser_duty = false;
  // The condenser's duty leaving as a heat stream (HEAT-OUTLETS on stage 1): its heat-stream row.
  bool heat_outlet = false;
  // The closed run compared with solved by this algorithm in place of the column's own: an
  // inside-out column that converges no tighter than 1e-5 is held against the three-phase Newton
  // method's column at the tight tolerance, while the open solve starts from its own answer.
  const char* closed_algorithm = nullptr;
  // The distillate's benzene held at 98 % by the pumparound's duty, solved with the column: the
  // target's row takes the place of the pumparound's energy balance.
  bool pumparound_duty_purity = false;
  // Every row a column's step moves has an entry in that column (no entry missing).
  bool whole_columns = false;
  // The distillate's benzene held by the pumparound's flow (`PA-MOLE-FLOW`, at 97.8 %) or its
  // return temperature (`PA-TEMP`, the pumparound given 60 C in place of its duty, at 97.9 %),
  // solved with the column: the target's row takes the place of the value's.
  const char* pumparound_value = nullptr;
  // The thermosyphon reboiler's circulation held (the liquid its bottom stage sends it at an outlet
  // vapour fraction of 0.4) by its outlet vapour fraction, found nested by the closed run: in the
  // open system the target's row, which reads the part of the bottom stage's liquid sent on to the
  // reboiler, takes the place of the vapour fraction's.
  bool thermosyphon_circulation = false;
  // The thermosyphon reboiler given its circulation (200 kmol/hr) with its outlet's vapour fraction
  // (0.25), its duty following from them (QN in place of D), and one of its values (this VARY
  // type) moved, solved with the column, until the bottoms are 60 % toluene (or, with
  // `distillate_target`, until the distillate is 99.05 % benzene, found nested by the closed run):
  // the boil-up, and with it the split, goes with the reboiler's values.
  const char* thermosyphon_value = nullptr;
  bool distillate_target = false;
  // The block's Jacobian option (`JACOBIAN-OPTION`) in place of the default: any but ANALYTIC
  // takes the stage properties' slopes by differences of their values.
  const char* jacobian_option = nullptr;
  // The Newton system's balance form (`NEWTON-FORM`) in place of the default total flows: FLOWS
  // packs the component flows alone, DIAGONAL leaves the K-values' composition slopes out of the
  // phase-equilibrium rows (those entries are then not the residuals' derivatives, by design).
  const char* newton_form = nullptr;
};

// Gives every stage of the solved column in r a liquid hold-up of 1 kmol.
void eo_give_holdups(kdx::test::HostRun& r) {
  const Int at = r.b.intv[1463 - 1], ns = r.nstg();
  ASSERT_GE(at, 1);
  for (Int j = 1; j <= ns; ++j) r.b.realv[size_t(at + j - 2)] = 1.0;
}

// The thermosyphon column's reboiler values: given as a pair of circulation and one outlet
// value, `type` moved for a purity.
void eo_thermosyphon_varied(toml::table& t, const std::string& type, bool distillate) {
  toml::table& col = *t["COLUMN"].as_table();
  toml::table& ts = *col["THERMOSYPHON"].as_table();
  ts.erase("VFRAC");
  const bool temperature = type == "TS-TEMP", rise = type == "TS-DELT";
  if (type == "TS-MASS-RFLOW") ts.insert("MASS-RFLOW", "17000 kg/hr");
  else if (type == "TS-STDVOL-RFLOW") ts.insert("STDVOL-RFLOW", "20 m3/hr");
  else ts.insert("RFLOW", "200 kmol/hr");
  if (temperature) ts.insert("TEMP", "373 K");
  else if (rise) ts.insert("DELT", "2 K");
  else ts.insert("VFRAC", 0.25);
  toml::table& specs = *col["COL-SPECS"].as_table();
  specs.erase("D"), specs.insert("QN", "1 MW");
  toml::table vary{{"TYPE", type}};
  if (temperature) vary.insert("LB", "360 K"), vary.insert("UB", "390 K");
  else if (rise) vary.insert("LB", "0.01 K"), vary.insert("UB", "20 K");
  else if (type == "TS-VFRAC") vary.insert("LB", 0.05), vary.insert("UB", 0.9);
  else if (type == "TS-RFLOW") vary.insert("LB", "50 kmol/hr"), vary.insert("UB", "900 kmol/hr");
  else if (type == "TS-MASS-RFLOW") vary.insert("LB", "3000 kg/hr"), vary.insert("UB", "70000 kg/hr");
  else vary.insert("LB", "3 m3/hr"), vary.insert("UB", "80 m3/hr");
  toml::table spec = distillate ? toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.9905},
                                              {"COMPS", toml::array{"BENZENE"}}, {"STREAMS", toml::array{"DIST"}}}
                                : toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.6},
                                              {"COMPS", toml::array{"TOLUENE"}}, {"STREAMS", toml::array{"BTMS"}}};
  col.insert_or_assign("DSMETH", distillate ? "NESTED" : "SIMULT");
  col.insert_or_assign("SPEC", toml::array{std::move(spec)});
  col.insert_or_assign("VARY", toml::array{std::move(vary)});
}

toml::table eo_solve_input(const EoSolveColumn& c) {
  toml::table t = toml::parse_file((kEoSolveSource / c.example).string());
  toml::array& feeds = *t["COLUMN"]["FEEDS"].as_array();
  if (c.split) {
    toml::table& feed = *t["STREAMS"]["FEED"].as_table();
    toml::table second = feed;
    feed.insert_or_assign("TOTAL-FLOW", "60 kmol/hr");
    second.insert_or_assign("TOTAL-FLOW", "40 kmol/hr");
    second.insert_or_assign("PRES", "2 atm");
    t["STREAMS"].as_table()->insert_or_assign("FEED2", second);
    toml::table entry = *feeds[0].as_table();
    entry.insert_or_assign("STREAM", "FEED2");
    feeds.push_back(entry);
  }
  if (c.vfrac >= 0.0 || c.temp != nullptr) {
    toml::table& feed = *t["STREAMS"]["FEED"].as_table();
    feed.erase("VFRAC"), feed.erase("TEMP");
    if (c.temp != nullptr) feed.insert("TEMP", c.temp);
    else feed.insert("VFRAC", c.vfrac);
  }
  if (c.df) {
    toml::table& specs = *t["COLUMN"]["COL-SPECS"].as_table();
    specs.erase("D");
    specs.insert("D:F", 0.5);
  }
  if (c.recovery) {
    toml::table spec, vary;
    spec.insert("TYPE", "MOLE-RECOV"), spec.insert("VALUE", 0.80), spec.insert("COMPS", toml::array{"PROPANE"});
    spec.insert("STREAMS", toml::array{"RICHOIL"}), spec.insert("BASE-STREAMS", toml::array{"GAS"});
    vary.insert("TYPE", "FEED-FLOW"), vary.insert("STREAM", "OIL");
    vary.insert("LB", "50 kmol/hr"), vary.insert("UB", "1000 kmol/hr");
    t["COLUMN"].as_table()->insert_or_assign("SPEC", toml::array{spec});
    t["COLUMN"].as_table()->insert_or_assign("VARY", toml::array{vary});
  }
  if (c.cooled) {
    toml::table cool{{"STAGE", 3}, {"COMP", "WATER"}, {"TEMP", "25 C"}, {"PRES", "3 bar"}, {"UA", "5 kW/K"},
                     {"MASS-FLOW", "5000 kg/hr"}};
    t["COLUMN"].as_table()->insert_or_assign("COOLANT", toml::array{std::move(cool)});
  }
  if (c.bed) {
    t["COLUMN"].as_table()->erase("SPEC");
    t["COLUMN"].as_table()->erase("VARY");
    toml::table bed{{"STAGE1", 1}, {"STAGE2", 8}, {"KIND", "PACKING"}, {"MODE", "RATING"}, {"PACK-TYPE", 15},
                    {"PACK-SIZE", 114}, {"DIAM", 1.5}, {"PACK-HT", 6.0}};
    t["COLUMN"].as_table()->insert_or_assign("INTERNALS", toml::array{std::move(bed)});
  }
  if (c.to_reboiler) {
    const Int n = t["COLUMN"]["NSTAGE"].value_or(Int{0});
    t["COLUMN"]["INTERNALS"].as_array()->for_each([n](toml::table& s) { s.insert_or_assign("STAGE2", n); });
  }
  if (c.trays_from > 0) {
    const Int last = t["COLUMN"]["NSTAGE"].value_or(Int(0)) - 1;
    toml::table trays{{"STAGE1", c.trays_from}, {"STAGE2", last}, {"KIND", "TRAYS"}, {"MODE", "RATING"},
                      {"TRAYTYPE", "BALLAST"}, {"DIAM", 1.4}, {"TRAY-SPACE", 0.6}, {"WEIR-HT", 0.05},
                      {"DC-CLEAR", 0.038}, {"DECK-THICK", 0.0034}, {"VALVE-THICK", 0.0019},
                      {"VALVE-MAT", "STAINLESS-STEEL"}};
    t["COLUMN"].as_table()->insert_or_assign("INTERNALS", toml::array{std::move(trays)});
  }
  if (c.pumparound) {
    toml::table pa{{"DRAW-STAGE", 6},   {"RETURN-STAGE", 3},          {"DRAWOFF", "PARTIAL"}, {"PHASE", "L"},
                   {"NPHASE", 1},       {"MOLE-FLOW", "50 kmol/hr"}, {"DUTY", "-0.1 MW"}};
    t["COLUMN"].as_table()->insert_or_assign("PUMPAROUNDS", toml::array{std::move(pa)});
  }
  if (c.sized)
    t["COLUMN"]["INTERNALS"].as_array()->for_each([](toml::table& s) {
      s.insert_or_assign("MODE", "SIZING");
      s.erase("DIAM");
    });
  if (c.p_update) {
    t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
    t["COLUMN"]["INTERNALS"].as_array()->for_each([](toml::table& s) { s.insert_or_assign("P-UPDATE", "YES"); });
  }
  if (c.whole_top_liquid) {
    toml::array& prods = *t["COLUMN"]["PRODUCTS"].as_array();
    toml::array kept;
    for (auto& p : prods) {
      toml::table e = *p.as_table();
      if (e["PHASE"].value_or(std::string()) == "W") continue;
      if (e["STAGE"].value_or(0) == 1) e.insert_or_assign("PHASE", "L");
      kept.push_back(std::move(e));
    }
    prods = std::move(kept);
  }
  if (c.heat_outlet)
    t["COLUMN"].as_table()->insert_or_assign("HEAT-OUTLETS", toml::array{toml::table{{"STREAM", "QCOND"}, {"STAGE", 1}}});
  if (c.copies) {
    t["COLUMN"]["COL-SPECS"].as_table()->insert_or_assign("RW", 0.5);
    t["COLUMN"].as_table()->insert_or_assign(
        "PSEUDO-STREAM", toml::array{toml::table{{"STREAM", "REFL"}, {"STAGE", 1}, {"PHASE", "L"}},
                                     toml::table{{"STREAM", "WREFL"}, {"STAGE", 1}, {"PHASE", "L2"}}});
  }
  if (c.efficiency != nullptr) {
    toml::array effs;
    const int n = t["COLUMN"]["NSTAGE"].value_or(0);
    for (int j = c.efficiency_from; j < n; ++j) effs.push_back(toml::table{{"STAGE", j}, {"EFF", 0.7}});
    t["COLUMN"].as_table()->insert_or_assign("EFF", c.efficiency);
    if (c.by_liquid) {
      toml::array second;
      for (int j = c.efficiency_from; j < n; ++j) second.push_back(toml::table{{"STAGE", j}, {"EFF", 0.5}});
      t["COLUMN"].as_table()->insert_or_assign("L2-STAGE-EFF", std::move(second));
    }
    t["COLUMN"].as_table()->insert_or_assign(c.by_liquid ? "L1-STAGE-EFF" : "STAGE-EFF", std::move(effs));
  }
  if (c.efficiency_varied) {
    const bool benzene = t["STREAMS"]["FEED"]["MOLE-FRAC"]["BENZENE"].is_value();
    toml::table spec{{"TYPE", "MOLE-FRAC"}, {"VALUE", benzene ? 0.95 : 0.005},
                     {"COMPS", toml::array{benzene ? "BENZENE" : "METHANOL"}},
                     {"STREAMS", toml::array{benzene ? "DIST" : "BTMS"}}};
    toml::table vary{{"TYPE", c.by_liquid ? "MURPHREE-LIQ2" : c.efficiency}, {"STAGE1", c.efficiency_from},
                     {"STAGE2", 9}, {"LB", 0.1}, {"UB", 1.0}};
    t["COLUMN"].as_table()->insert_or_assign("SPEC", toml::array{std::move(spec)});
    t["COLUMN"].as_table()->insert_or_assign("VARY", toml::array{std::move(vary)});
  }
  if (c.purity) {
    toml::table spec{{"TYPE", "MOLE-FRAC"}, {"VALUE", c.purity_target}, {"COMPS", toml::array{"BENZENE"}},
                     {"STREAMS", toml::array{"DIST"}}};
    toml::table vary{{"TYPE", "MOLE-RR"}, {"LB", 1.0}, {"UB", 10.0}};
    t["COLUMN"].as_table()->insert_or_assign("SPEC", toml::array{std::move(spec)});
    t["COLUMN"].as_table()->insert_or_assign("VARY", toml::array{std::move(vary)});
  }
  if (c.pumparound_duty_purity) {
    toml::table spec{
        {"TYPE", "MOLE-FRAC"}, {"VALUE", 0.98}, {"COMPS", toml::array{"BENZENE"}}, {"STREAMS", toml::array{"DIST"}}};
    toml::table vary{{"TYPE", "PA-DUTY"}, {"PA", 1}, {"LB", -3.0e5}, {"UB", -1.0e3}};
    t["COLUMN"].as_table()->insert_or_assign("DSMETH", "SIMULT");
    t["COLUMN"].as_table()->insert_or_assign("SPEC", toml::array{std::move(spec)});
    t["COLUMN"].as_table()->insert_or_assign("VARY", toml::array{std::move(vary)});
  }
  if (c.pumparound_value != nullptr) {
    const bool flow = std::string(c.pumparound_value) == "PA-MOLE-FLOW";
    if (!flow) {
      toml::table& pa = *t["COLUMN"]["PUMPAROUNDS"][0].as_table();
      pa.erase("DUTY"), pa.insert_or_assign("TEMP", "60 C");
    }
    toml::table spec{{"TYPE", "MOLE-FRAC"},
                     {"VALUE", flow ? 0.978 : 0.979},
                     {"COMPS", toml::array{"BENZENE"}},
                     {"STREAMS", toml::array{"DIST"}}};
    toml::table vary{{"TYPE", c.pumparound_value}, {"PA", 1}};
    if (flow) vary.insert("LB", "5 kmol/hr"), vary.insert("UB", "150 kmol/hr");
    else vary.insert("LB", "30 C"), vary.insert("UB", "85 C");
    t["COLUMN"].as_table()->insert_or_assign("DSMETH", "SIMULT");
    t["COLUMN"].as_table()->insert_or_assign("SPEC", toml::array{std::move(spec)});
    t["COLUMN"].as_table()->insert_or_assign("VARY", toml::array{std::move(vary)});
  }
  if (c.thermosyphon_circulation) {
    toml::table spec{{"TYPE", "MOLE-FLOW"}, {"VALUE", 0.116375476}, {"STAGE", 15}, {"PHASE", "L"}};
    toml::table vary{{"TYPE", "TS-VFRAC"}, {"LB", 0.05}, {"UB", 0.9}};
    t["COLUMN"].as_table()->insert_or_assign("DSMETH", "NESTED");
    t["COLUMN"].as_table()->insert_or_assign("SPEC", toml::array{std::move(spec)});
    t["COLUMN"].as_table()->insert_or_assign("VARY", toml::array{std::move(vary)});
  }
  if (c.thermosyphon_value != nullptr) eo_thermosyphon_varied(t, c.thermosyphon_value, c.distillate_target);
  if (c.trays) {
    const int n = t["COLUMN"]["NSTAGE"].value_or(0);
    toml::table tr{{"STAGE1", 2},           {"STAGE2", n - 1},         {"KIND", "TRAYS"},      {"MODE", "RATING"},
                   {"TRAYTYPE", "BALLAST"}, {"DIAM", 1.4},             {"TRAY-SPACE", 0.6},    {"WEIR-HT", 0.05},
                   {"DC-CLEAR", 0.038},     {"DECK-THICK", 0.0034},    {"VALVE-THICK", 0.0019},
                   {"VALVE-MAT", "STAINLESS-STEEL"}};
    t["COLUMN"].as_table()->insert_or_assign("INTERNALS", toml::array{std::move(tr)});
    t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
  }
  if (c.vapour_kinetics) {
    toml::table& r = *t["REACTIONS"]["ISOM"]["STOIC"][0].as_table();
    r.insert_or_assign("PHASE", "V"), r.insert_or_assign("CBASIS", "P");
    t["REACTIONS"]["ISOM"]["RATE-CON"][0].as_table()->insert_or_assign("PRE-EXP", 1.0e-4);
    toml::table& h = *t["COLUMN"]["HOLD-UP"][0].as_table();
    h.erase("MOLE-LHLDP"), h.insert("MOLE-VHLDP", 0.05);
  }
  if (c.eos_activities || c.liquid_fugacities) {
    t.insert_or_assign("PROPERTIES", "PENG-ROB");
    t["REACTIONS"]["ISOM"]["STOIC"][0].as_table()->insert_or_assign("KBASIS", c.eos_activities ? "GAMMA-MOLE" : "FUGACITY");
  }
  if (c.vapour_distillate) {
    t["COLUMN"].as_table()->insert_or_assign("CONDENSER", "PARTIAL-V");
    t["COLUMN"]["PRODUCTS"].as_array()->for_each([](toml::table& p) {
      if (p["STAGE"].value_or(0) == 1) p.insert_or_assign("PHASE", "V");
    });
  }
  if (c.water != nullptr) (*t["STREAMS"]["FEED"]["MOLE-FLOW"].as_table()).insert_or_assign("WATER", c.water);
  if (c.flashing_oil) (*t["STREAMS"]["OIL"]["MOLE-FLOW"].as_table()).insert_or_assign("METHANE", "150 kmol/hr");
  if (c.steam) {
    toml::table steam{{"PRES", "12 bar"}, {"MOLE-FLOW", toml::table{{"WATER", "5 kmol/hr"}}}};
    if (c.wet) steam.insert("VFRAC", 0.5);
    else steam.insert("TEMP", "200 C");
    t["STREAMS"].as_table()->insert_or_assign("STEAM", std::move(steam));
    feeds.push_back(toml::table{{"STREAM", "STEAM"}, {"STAGE", 11}});
  }
  if (c.stage_list) {
    t["COLUMN"].as_table()->erase("DP-STAGE");
    t["COLUMN"].as_table()->insert_or_assign(
        "P-SPEC", toml::array{toml::table{{"STAGE", 1}, {"PRES", "1 atm"}}, toml::table{{"STAGE", 8}, {"PRES", "1.04 atm"}},
                              toml::table{{"STAGE", 15}, {"PRES", "1.1 atm"}}});
  }
  if (c.column_drop != nullptr) {
    t["COLUMN"].as_table()->erase("DP-STAGE");
    t["COLUMN"].as_table()->insert_or_assign("DP-COL", c.column_drop);
  }
  if (c.condenser_drop != nullptr) t["COLUMN"].as_table()->insert_or_assign("DP-COND", c.condenser_drop);
  if (c.bubble_point_rise) {
    toml::table& spec = *t["COLUMN"]["SPEC"][0].as_table();
    spec.insert_or_assign("TYPE", "PROP-DIFF"), spec.insert_or_assign("VALUE", "31.8 K");
    spec.insert_or_assign("STREAMS", toml::array{"BTMS"}), spec.insert_or_assign("PROP-SET2", "TB");
    spec.insert_or_assign("BASE-STAGE", 2);
  }
  if (c.whole_feeds) {
    toml::table& feed = *t["STREAMS"]["FEED"].as_table();
    toml::table vap = feed;
    vap.insert_or_assign("VFRAC", 1.0), vap.insert_or_assign("TOTAL-FLOW", "20 kmol/hr");
    feed.insert_or_assign("PRES", "1.5 atm"), vap.insert_or_assign("PRES", "1.5 atm");
    t["STREAMS"].as_table()->insert_or_assign("VAP", vap);
    toml::table entry = *feeds[0].as_table();
    feeds[0].as_table()->insert_or_assign("FEED-CONV", "ON-STAGE-LIQ");
    entry.insert_or_assign("STREAM", "VAP"), entry.insert_or_assign("FEED-CONV", "ON-STAGE-VAP");
    feeds.push_back(entry);
    toml::table& specs = *t["COLUMN"]["COL-SPECS"].as_table();
    specs.insert_or_assign("D", "60 kmol/hr");
  }
  if (c.on_stage) feeds.for_each([](toml::table& f) { f.insert_or_assign("FEED-CONV", "ON-STAGE"); });
  if (c.algorithm != nullptr) t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", c.algorithm);
  if (c.jacobian_option != nullptr) t["COLUMN"].as_table()->insert_or_assign("JACOBIAN-OPTION", c.jacobian_option);
  if (c.newton_form != nullptr) t["COLUMN"].as_table()->insert_or_assign("NEWTON-FORM", c.newton_form);
  // A two-phase example on the three-phase path: its heaviest component may form the second liquid.
  if (c.algorithm != nullptr && std::string(c.algorithm) == "3P-NEWTON" && !t["COLUMN"]["L2-COMPS"]) {
    toml::table& col = *t["COLUMN"].as_table();
    col.insert_or_assign("L2-COMPS", toml::array{*t["COMPONENTS"].as_array()->back().value<std::string>()});
    col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", *col["NSTAGE"].value<int64_t>()}}});
  }
  if (c.thermosyphon) {
    t["COLUMN"].as_table()->insert_or_assign("REBOILER", "THERMOSIPHON");
    t["COLUMN"].as_table()->insert_or_assign("THERMOSYPHON", toml::table{{"VFRAC", 0.25}});
  }
  if (c.subcool != 0) {
    toml::table sc;
    if (c.subcool == 1) sc.insert("TEMP", "70 C");
    else sc.insert("DEGSUB", "5 C");
    sc.insert("OPTION", 0);  // the distillate leaves subcooled with the reflux
    t["COLUMN"].as_table()->insert_or_assign("SC-REFLUX", sc);
  }
  return t;
}

// The column's input written where the tests write, with its outside-loop tolerance tightened
// when asked.
std::string eo_solve_copy(const EoSolveColumn& c, bool tight) {
  toml::table t = eo_solve_input(c);
  if (tight) t["COLUMN"].as_table()->insert_or_assign("TOL-OL", c.tight);
  if (tight && c.closed_algorithm != nullptr) t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", c.closed_algorithm);
  // A rate-based column's own solve has its own tolerance.
  if (tight && t["COLUMN"]["CALC-MODE"].value_or(std::string()) == "RIG-RATE")
    t["COLUMN"].as_table()->insert_or_assign("RB-TOL", c.tight);
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path out = fs::path(dir ? dir : "/tmp") / (std::string(tight ? "eo-tight-" : "eo-") + c.label + ".toml");
  std::ofstream(out) << t;
  return out.string();
}

Real eo_solve_rel(Real a, Real b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-30); }

}  // namespace

class EoSolve : public ::testing::TestWithParam<EoSolveColumn> {};

// The open solve starts from the column's own answer at the example's tolerance (NEWTON's, or
// the inside-out method's) and ends on the column that method finds at a tolerance a thousand
// times tighter.
TEST_P(EoSolve, OpenSolveLandsOnTheColumnAtATightTolerance) {
  int rc = 0, rc_run = 0;
  std::vector<std::string> args = {"eo", "--json", eo_solve_copy(GetParam(), false)};
  if (GetParam().open_feeds) args.insert(args.begin() + 1, "--open-feeds");
  if (GetParam().feed_drops) args.insert(args.begin() + 1, "--feed-drops");
  if (GetParam().condenser_duty) args.insert(args.begin() + 1, "--condenser-duty");
  std::string said;
  const kdx::test::Json eo = kdx::test::command_json(args, rc, &said);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", eo_solve_copy(GetParam(), true)}, rc_run);
  ASSERT_EQ(rc_run, 0) << run["message"].str;
  ASSERT_EQ(rc, 0) << eo["message"].str;
  ASSERT_EQ(rc_run, 0);
  // No feed of these columns is negative: a feed without some component (the absorber's oil
  // carries no gas) is differenced away from zero, not reported as a negative feed.
  EXPECT_EQ(said.find("NEGATIVE FLOW/COMPOSITION"), std::string::npos) << said.substr(0, 600);
  EXPECT_EQ(eo["status"].n(), 0);
  EXPECT_LE(eo["residual_norm"].n(), 1e-9);
  // The example's own tolerance mostly leaves work for the open solve, whose step then takes the
  // audit far below the open tolerance; an answer already within it (every residual below 1e-9)
  // is taken as it stands, and the audit, which scales the residuals its own way, reads it within
  // ten times that. So does it after the diagonal form's steps, which converge linearly and stop
  // just inside the open tolerance.
  const bool linear = GetParam().newton_form != nullptr && std::string(GetParam().newton_form) == "DIAGONAL";
  const Real audit_limit = std::max(eo["iterations"].n() >= 1 && !linear ? 1e-9 : 1e-8, GetParam().audit_floor);
  const kdx::test::Json& res = eo["results"];
  ASSERT_EQ(res["stages"].arr.size(), run["stages"].arr.size());
  for (size_t j = 0; j < res["stages"].arr.size(); ++j)
    EXPECT_NEAR(res["stages"].arr[j]["T"].n(), run["stages"].arr[j]["T"].n(), 1e-6) << "stage " << j + 1;
  // Sections that set the pressures set them alike in both solves.
  for (size_t j = 0; GetParam().p_update && j < res["stages"].arr.size(); ++j)
    EXPECT_NEAR(res["stages"].arr[j]["P"].n(), run["stages"].arr[j]["P"].n(), 1e-3) << "stage " << j + 1;
  for (const char* d : {"condenser", "reboiler"})
    EXPECT_LT(eo_solve_rel(res["duties"][d].n(), run["duties"][d].n()), 1e-7) << d;
  // A subcooled distillate leaves 5 K below the condenser's boiling temperature.
  if (GetParam().subcool == 2) {
    for (const auto& s : res["streams"].arr) {
      if (s["id"].str == "DIST") {
        EXPECT_NEAR(s["T"].n(), res["stages"].arr[0]["T"].n() - 5.0, 1e-9);
      }
    }
  }

  // An open feed's flash is the feed's own: at its temperature and pressure, with the vapour
  // fraction the engine's flash of the stream finds there (beyond 0 or 1 by as much as the feed
  // is from its bubble or dew point), and its parts in balance with it.
  if (GetParam().open_feeds) {
    std::map<std::string, Real> v;
    for (const auto& u : eo["variables"].arr) v[u["name"].str] = u["value"].n();
    const std::string b = eo["block"].str + ".BLK.";
    Int open = 0;
    for (const auto& s : res["streams"].arr) {
      if (s["kind"].str != "feed" || !v.count(b + s["id"].str + ".FL_VFRAC")) continue;
      ++open;
      const std::string f = b + s["id"].str + ".";
      const Real vf = v[f + "FL_VFRAC"], bt = std::clamp(vf, 0.0, 1.0);
      // (the flash's temperature and pressure are scaled as the feed stream's own)
      const std::string str = eo["block"].str + "." + s["id"].str + ".STR.";
      ASSERT_TRUE(v.count(str + "TEMP") && v.count(str + "PRES")) << str;
      // A feed that brings free water is split by the column's free-water flash at the feed's
      // enthalpy, not by the stream's own flash: its temperature is that flash's
      // (EoOpenFeedWithFreeWater).
      if (!(v.count(f + "FL_WFRAC") && v[f + "FL_WFRAC"] > 0.0)) {
        EXPECT_LT(eo_solve_rel(v[f + "FL_TEMP"], v[str + "TEMP"]), 1e-9) << s["id"].str;
      }
      EXPECT_LT(eo_solve_rel(v[f + "FL_PRES"], v[str + "PRES"]), 1e-12) << s["id"].str;
      if (s["vf"].n() > 1e-6 && s["vf"].n() < 1.0 - 1e-6) {
        EXPECT_NEAR(vf, s["vf"].n(), 1e-7) << s["id"].str;
      } else {
        EXPECT_TRUE(s["vf"].n() < 0.5 ? vf <= 1e-9 : vf >= 1.0 - 1e-9) << s["id"].str << " " << vf;
      }
      // (names hold a component's first eight characters, a rate-based column's its place in the
      // list; a column with free water has the feed's free water beside its liquid)
      const auto& comps = res["components"].arr;
      // Steam, water alone, has water's fractions alone.
      if (s["id"].str == "STEAM") {
        EXPECT_TRUE(v.count(f + "WATER.FL_LMFRC") && v.count(f + "WATER.FL_VMFRC"));
        EXPECT_FALSE(v.count(f + "PROPANE.FL_LMFRC") || v.count(f + "PROPANE.FL_VMFRC"));
      }
      const Real w = v.count(f + "FL_WFRAC") ? std::max(0.0, v[f + "FL_WFRAC"]) : 0.0;
      // (or the databank's own identifier, "CARBOND": the parts' fractions then come in the
      // column's component order)
      std::vector<std::pair<Real, Real>> in_order;
      for (const auto& u : eo["variables"].arr) {
        const std::string& n = u["name"].str;
        if (n.rfind(f, 0) == 0 && n.size() > 9 && n.compare(n.size() - 9, 9, ".FL_LMFRC") == 0)
          in_order.push_back({u["value"].n(), v[n.substr(0, n.size() - 9) + ".FL_VMFRC"]});
      }
      for (size_t k = 0; k < comps.size(); ++k) {
        const std::string c = comps[k].str, c8 = c.substr(0, 8);
        const std::string at = v.count(f + c8 + ".FL_VMFRC") ? c8 : std::to_string(k + 1);
        const bool by_order = !v.count(f + at + ".FL_VMFRC") && in_order.size() == comps.size();
        const Real xl = by_order ? in_order[k].first : v[f + at + ".FL_LMFRC"];
        const Real yv = by_order ? in_order[k].second : v[f + at + ".FL_VMFRC"];
        EXPECT_NEAR(bt * yv + (1.0 - bt - w) * xl + (c == "WATER" ? w : 0.0), s["x"][c].n(), 1e-9) << c;
      }
    }
    EXPECT_GE(open, 1);
  }

  // The varied oil absorbs its share of the gas's propane, in the open solve as in the closed one
  // (whose oil started at 150 kmol/hr: its factor moved it).
  if (GetParam().recovery) {
    std::map<std::string, const kdx::test::Json*> by_id;
    for (const auto& s : res["streams"].arr) by_id[s["id"].str] = &s;
    ASSERT_TRUE(by_id.count("RICHOIL") && by_id.count("GAS") && by_id.count("OIL"));
    EXPECT_NEAR((*by_id["RICHOIL"])["flows"]["PROPANE"].n() / (*by_id["GAS"])["flows"]["PROPANE"].n(), 0.80, 1e-9);
    EXPECT_GT((*by_id["OIL"])["flow"].n(), 1.5 * 150.0 / 3600.0);
  }

  // The outlets' unknowns, what the flowsheet reads, are the streams the results write: each
  // flow, temperature, pressure, molar enthalpy and molar volume over a held feed's (which gives
  // each quantity's scale; the decanted water drawn with the condenser's liquid or copied).
  {
    std::map<std::string, Real> v;
    for (const auto& u : eo["variables"].arr) v[u["name"].str] = u["value"].n();
    const std::string blk = eo["block"].str + ".";
    const auto quantities = [](const kdx::test::Json& s) {
      return std::vector<std::pair<const char*, Real>>{{"MOLES", s["flow"].n()},
                                                       {"TEMP", s["T"].n()},
                                                       {"PRES", s["P"].n()},
                                                       {"ENTH", s["enthalpy"].n()},
                                                       {"MVOL", s["MW"].n() / s["density"].n()}};
    };
    std::map<std::string, Real> scale;
    for (const auto& s : res["streams"].arr)
      for (const auto& [q, value] : quantities(s))
        if (s["kind"].str == "feed" && !scale.count(q) && v.count(blk + s["id"].str + ".STR." + q) && value != 0.0)
          scale[q] = value / v[blk + s["id"].str + ".STR." + q];
    Int outlets = 0;
    for (const auto& s : res["streams"].arr) {
      if (s["kind"].str == "feed" || !(s["flow"].n() > 1e-12)) continue;
      for (const auto& [q, value] : quantities(s)) {
        const std::string name = blk + s["id"].str + ".STR." + q;
        if (!v.count(name) || !scale.count(q)) continue;
        EXPECT_LT(eo_solve_rel(v[name] * scale[q], value), 1e-9) << name;
        ++outlets;
      }
    }
    EXPECT_TRUE(outlets > 0 || GetParam().flow_form || scale.empty());
    // A feed's drop onto its stage is its pressure less the stage's; the total condenser duty is
    // the condenser's (no subcooling), each an unknown with its row.
    if (GetParam().feed_drops) {
      Int drops = 0;
      for (const auto& f : res["streams"].arr) {
        const std::string name = blk + "SPC.PRDROP_" + f["id"].str;
        if (f["kind"].str != "feed" || !v.count(name)) continue;
        const Real stage_p = res["stages"].arr[size_t(f["stage"].n() - 1)]["P"].n();
        EXPECT_NEAR(v[name] * scale["PRES"], f["P"].n() - stage_p, 1e-6) << name;
        ++drops;
      }
      EXPECT_GE(drops, 1);
    }
    // The condenser's heat outlet carries the heat it takes out, in both solves.
    if (GetParam().heat_outlet) {
      ASSERT_EQ(res["heat_streams"].arr.size(), 1u);
      ASSERT_EQ(run["heat_streams"].arr.size(), 1u);
      const Real q = res["heat_streams"].arr[0]["duty"].n();
      EXPECT_EQ(res["heat_streams"].arr[0]["id"].str, "QCOND");
      EXPECT_LT(eo_solve_rel(q, -res["duties"]["condenser"].n()), 1e-12);
      EXPECT_LT(eo_solve_rel(q, run["heat_streams"].arr[0]["duty"].n()), 1e-7);
      ASSERT_TRUE(v.count(blk + "QCOND.STR.HEAT"));
      EXPECT_LT(eo_solve_rel(v[blk + "QCOND.STR.HEAT"] * scale["MOLES"] * scale["ENTH"], q), 1e-9);
    }
    if (GetParam().condenser_duty) {
      ASSERT_TRUE(v.count(blk + "SPC.TCOND_HDUTY") && v.count(blk + "SPC.COND_HDUTY"));
      EXPECT_LT(eo_solve_rel(v[blk + "SPC.TCOND_HDUTY"], v[blk + "SPC.COND_HDUTY"]), 1e-12);
      EXPECT_LT(eo_solve_rel(v[blk + "SPC.TCOND_HDUTY"] * scale["MOLES"] * scale["ENTH"], res["duties"]["condenser"].n()),
                1e-9);
    }
  }

  // The streams close the column's balances: each component, and the energy with the duties.
  std::map<std::string, Real> in, out;
  Real h = 0.0, hsize = 0.0;
  for (size_t k = 0; k < res["streams"].arr.size(); ++k) {
    const kdx::test::Json& s = res["streams"].arr[k], &r = run["streams"].arr[k];
    const bool feed = s["kind"].str == "feed";
    EXPECT_LT(eo_solve_rel(s["flow"].n(), r["flow"].n()), 1e-8) << s["id"].str;
    // (a copy of a stream inside the column takes nothing from it)
    const bool copy = s["kind"].str == "pseudo";
    for (const auto& [c, f] : s["flows"].obj) {
      if (!copy) (feed ? in : out)[c] += f.n();
      // The tight closed run is itself within about 1e-9 of the exact column (inside-out).
      EXPECT_NEAR(s["x"][c].n(), r["x"][c].n(), 1e-8) << s["id"].str << " " << c;
    }
    if (copy) continue;
    h += (feed ? 1.0 : -1.0) * s["flow"].n() * s["enthalpy"].n();
    hsize = std::max(hsize, std::fabs(s["flow"].n() * s["enthalpy"].n()));
  }
  if (GetParam().carbonic) {
    const auto carbon = [](std::map<std::string, Real>& m) { return m["CARBON DIOXIDE"] + m["HCO3-"] + m["CO3--"]; };
    const auto charge = [](std::map<std::string, Real>& m) { return m["H+"] - m["HCO3-"] - m["OH-"] - 2.0 * m["CO3--"]; };
    EXPECT_LT(eo_solve_rel(carbon(out), carbon(in)), 1e-10);
    EXPECT_NEAR(charge(out), 0.0, 1e-12 * out["H+"]);
    // The rich water leaves under about a bar of the gas's carbon dioxide: its first dissociation
    // (Edwards et al.'s constant, molality scale) in equilibrium, at the pH of water saturated
    // with carbon dioxide at a bar, 3.9.
    for (const auto& st : res["streams"].arr) {
      if (st["id"].str != "RICH") continue;
      const Real kg = st["flows"]["WATER"].n() * 18.01528 / 1000.0, T = st["T"].n();
      const auto m = [&](const char* c) { return st["flows"][c].n() / kg; };
      const Real ln_k1 = 235.482 - 12092.1 / T - 36.7816 * std::log(T);
      EXPECT_NEAR(std::log(m("H+") * m("HCO3-") / m("CARBON DIOXIDE")), ln_k1, 0.01);
      EXPECT_NEAR(-std::log10(m("H+")), 3.9, 0.1);
    }
  } else if (GetParam().isomerising) {
    const Real made = out["ISOBUTANE"] - in["ISOBUTANE"];
    EXPECT_GT(made, 0.01 * in["N-BUTANE"]);
    EXPECT_NEAR(in["N-BUTANE"] - out["N-BUTANE"], made, 1e-10 * in["N-BUTANE"]);
    EXPECT_LT(eo_solve_rel(out["N-PENTANE"], in["N-PENTANE"]), 1e-10);
  } else {
    for (const auto& [c, f] : in) EXPECT_LT(eo_solve_rel(out[c], f), 1e-10) << c;
  }
  const Real qc = res["duties"]["condenser"].n();
  // (a pumparound's duty leaves or enters with it)
  Real qr = res["duties"]["reboiler"].n();
  for (const auto& q : res["duties"]["pumparounds"].arr) qr += q.n();
  // (an absorber has no duties: its streams' enthalpy flows give the scale)
  EXPECT_LT(std::fabs(h + qc + qr), 1e-8 * std::max(std::fabs(qc), 1e-3 * hsize));
  // Every stage's balances and equilibrium, as the end-of-run audit reads them.
  const kdx::test::Json& a = res["audit"];
  EXPECT_TRUE(a["passed"].b);
  for (const char* e : {"dew_point", "bubble_point", "component_balance", "energy_balance", "component_equilibrium"})
    EXPECT_LT(std::fabs(a[e]["error"].n()), audit_limit) << e;
  // A rate-based column: its interfaces in equilibrium, and its film rates as the run has them.
  if (a.obj.count("interface_equilibrium")) {
    EXPECT_LT(std::fabs(a["interface_equilibrium"]["error"].n()), 1e-9);
    for (size_t j = 0; j < res["stages"].arr.size(); ++j) {
      const kdx::test::Json &e = res["stages"].arr[j], &c = run["stages"].arr[j];
      if (!e.obj.count("rate_based")) continue;
      for (const auto& [comp, n] : e["rate_based"]["transfer"].obj)
        EXPECT_NEAR(n.n(), c["rate_based"]["transfer"][comp].n(), 1e-9 + 1e-5 * std::fabs(n.n()))
            << "stage " << j + 1 << " " << comp;
      EXPECT_NEAR(e["rate_based"]["T_interface"].n(), c["rate_based"]["T_interface"].n(), 1e-6) << "stage " << j + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, EoSolve,
                         ::testing::Values(EoSolveColumn{"EthanolWater", "examples/ethanol-water.toml"},
                                           // NEWTON's column with its feed's drop onto its stage (1.2 atm
                                           // onto the stage's pressure) an unknown with its row, and with
                                           // its total condenser duty (`--feed-drops`, `--condenser-duty`).
                                           EoSolveColumn{.label = "EthanolWaterFeedDrop",
                                                         .example = "examples/ethanol-water.toml", .feed_drops = true},
                                           EoSolveColumn{.label = "EthanolWaterCondenserDuty",
                                                         .example = "examples/ethanol-water.toml",
                                                         .condenser_duty = true},
                                           // Its condenser's duty leaving as a heat stream: the stage's
                                           // heat-stream row (the duty the balance leaves).
                                           EoSolveColumn{.label = "EthanolWaterCondenserHeatOutlet",
                                                         .example = "examples/ethanol-water.toml",
                                                         .heat_outlet = true},
                                           // The pumparound column's distillate purity met by the
                                           // pumparound's duty, solved with the column.
                                           EoSolveColumn{.label = "PumparoundDutyPurity",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .algorithm = "NEWTON", .pumparound_duty_purity = true},
                                           // ... by its flow, and by its return temperature.
                                           EoSolveColumn{.label = "PumparoundFlowPurity",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .algorithm = "NEWTON", .pumparound_value = "PA-MOLE-FLOW"},
                                           EoSolveColumn{.label = "PumparoundTemperaturePurity",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .algorithm = "NEWTON", .pumparound_value = "PA-TEMP"},
                                           // The thermosyphon's circulation met by its outlet vapour
                                           // fraction, and the bottoms' purity by its outlet
                                           // temperature.
                                           EoSolveColumn{.label = "ThermosyphonCirculation",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .algorithm = "NEWTON", .thermosyphon_circulation = true},
                                           EoSolveColumn{.label = "ThermosyphonTemperaturePurity",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .algorithm = "NEWTON", .thermosyphon_value = "TS-TEMP"},
                                           // The pumparound column on the three-phase Newton path, its
                                           // valve trays below the feed setting the pressures.
                                           EoSolveColumn{.label = "PumparoundValveTraysSetThePressures",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .p_update = true, .algorithm = "NEWTON", .trays_from = 9},
                                           // Its trays from the pumparound's return down: the vapour rising
                                           // onto the feed's vapour stage has flows of its own.
                                           EoSolveColumn{.label = "PumparoundValveTraysFromTheReturn",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .p_update = true, .algorithm = "NEWTON", .trays_from = 2},
                                           EoSolveColumn{.label = "PumparoundSizedTraysFromTheReturn",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .p_update = true, .algorithm = "NEWTON", .sized = true,
                                                         .trays_from = 2},
                                           // A thermosyphon reboiler's vapour returns to the bottom stage:
                                           // the vapour rising onto the tray above it has flows of its own.
                                           EoSolveColumn{.label = "ThermosyphonValveTrays",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .p_update = true, .algorithm = "NEWTON", .trays_from = 2},
                                           // Its feed open, two-phase, its vapour part rising onto the trays.
                                           EoSolveColumn{.label = "PumparoundValveTraysOpenFeed",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .open_feeds = true, .vfrac = 0.4, .p_update = true,
                                                         .algorithm = "NEWTON", .trays_from = 2},
                                           // Thermal Murphree efficiencies on its trays: the vapour rises from
                                           // the stage below at that stage's own vapour temperature.
                                           EoSolveColumn{.label = "PumparoundValveTraysThermalMurphree",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .p_update = true, .efficiency = "TH-MURPHREE",
                                                         .algorithm = "NEWTON", .trays_from = 2},
                                           // Two liquids on the rated trays of a three-phase column: the
                                           // liquid rows take both, each at its flow.
                                           EoSolveColumn{.label = "WaterButanolValveTrays",
                                                         .example = "examples/water-butanol.toml", .p_update = true,
                                                         .algorithm = "3P-NEWTON", .trays_from = 4},
                                           EoSolveColumn{.label = "AbsorberSizedBedWithAPumparound",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .p_update = true, .bed = true, .given_holdup = true,
                                                         .algorithm = "NEWTON", .sized = true, .pumparound = true},
                                           // The packed absorber with a pumparound: its bottom stage rated,
                                           // the gas rising into it whole.
                                           EoSolveColumn{.label = "AbsorberBedWithAPumparound",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .p_update = true, .bed = true, .algorithm = "NEWTON",
                                                         .pumparound = true},
                                           EoSolveColumn{"EthanolWaterFlashedOnStage", "examples/ethanol-water.toml",
                                                         false, true},
                                           EoSolveColumn{"EthanolWaterSubcooledByDegrees", "examples/ethanol-water.toml",
                                                         false, false, 2},
                                           EoSolveColumn{"BenzeneTolueneBubblePoint",
                                                         "examples/benzene-toluene-bubble-point.toml"},
                                           EoSolveColumn{"BenzeneTolueneInsideOut", "examples/benzene-toluene.toml"},
                                           // Valve trays that set the pressures: each stage's drop is an
                                           // unknown tied to its trays' hydraulics; the open solve lands on
                                           // the pressures the closed column's pressure loop finds.
                                           EoSolveColumn{"BenzeneTolueneValveTrays",
                                                         "examples/benzene-toluene-valve-trays.toml"},
                                           // Its feed two-phase and flashed by the open system: the
                                           // feed's vapour part, from its flash unknowns, rises to the
                                           // tray above.
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysOpenFeed",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .open_feeds = true, .vfrac = 0.4},
                                           // The same trays at a Murphree efficiency of 0.7, at a vaporisation
                                           // efficiency of 0.7, and with the distillate's purity met by the
                                           // reflux ratio: the pressures stay unknowns beside them.
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysMurphree",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .efficiency = "MURPHREE"},
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysVaporisation",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .efficiency = "VAPORIZATION"},
                                           // A thermal Murphree efficiency: each stage's vapour leaves at a
                                           // temperature of its own.
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysThermalMurphree",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .efficiency = "TH-MURPHREE"},
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysPurity",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .purity = true},
                                           // Its reflux and distillate subcooled by 5 K: the reflux's
                                           // enthalpy at the condenser's pressure.
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysSubcooled",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .subcool = 2},
                                           // Reacting stages on valve trays that set the pressures: a
                                           // conversion, a vapour's kinetics on its partial pressures, an
                                           // equilibrium on activities under an equation of state.
                                           EoSolveColumn{.label = "ButaneConversionValveTrays",
                                                         .example = "examples/butane-isomerisation.toml",
                                                         .isomerising = true, .trays = true},
                                           EoSolveColumn{.label = "ButaneVapourKineticsValveTrays",
                                                         .example = "examples/butane-isomerisation-kinetic.toml",
                                                         .isomerising = true, .trays = true, .vapour_kinetics = true},
                                           EoSolveColumn{.label = "ButaneEquilibriumValveTrays",
                                                         .example = "examples/butane-isomerisation-equilibrium.toml",
                                                         .isomerising = true, .trays = true, .eos_activities = true},
                                           EoSolveColumn{.label = "ButaneLiquidFugacities",
                                                         .example = "examples/butane-isomerisation-equilibrium.toml",
                                                         .isomerising = true, .liquid_fugacities = true},
                                           // A liquid feed entering whole on a tray that sets the
                                           // pressures, a vapour feed beside it. (the closed run's
                                           // reboiler needs the tighter tolerance to sit within 1e-6 K)
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysWholeFeeds",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .tight = 1e-10, .p_update = true, .whole_feeds = true},
                                           // Water decanted at the condenser of a column on valve trays that
                                           // set the pressures.
                                           EoSolveColumn{.label = "StabiliserFreeWaterValveTrays",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .tight = 1e-10, .trays = true},
                                           // A rated bed that sets the pressures, two feeds (the second's
                                           // vapour part joining the vapour to the stage above its own).
                                           EoSolveColumn{.label = "BenzeneToluenePackingSetsThePressures",
                                                         .example = "examples/benzene-toluene-packing-rating.toml",
                                                         .split = true, .p_update = true},
                                           // A packed absorber whose bed sets the pressures: the gas rises
                                           // whole into the bottom stage, the vapour to it (the closed run
                                           // tighter, to come within 1e-6 K).
                                           EoSolveColumn{.label = "AbsorberBedSetsThePressures",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .tight = 1e-10, .p_update = true, .bed = true},
                                           // (the closed run tighter, to come within 1e-6 K)
                                           EoSolveColumn{.label = "AbsorberBedUnderAFlashingOil",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .tight = 1e-10, .p_update = true, .bed = true,
                                                         .flashing_oil = true},
                                           // Sized sieve trays and a sized bed that set the pressures:
                                           // each stage sized for its own loads, the pressures stepping
                                           // by its drop at that diameter.
                                           EoSolveColumn{.label = "BenzeneTolueneSizedTrays",
                                                         .example = "examples/benzene-toluene-tray-sizing.toml",
                                                         .p_update = true},
                                           EoSolveColumn{.label = "BenzeneTolueneSizedBed",
                                                         .example = "examples/benzene-toluene-packing-rating.toml",
                                                         .p_update = true, .sized = true},
                                           // Murphree trays: the feed's vapour part enters stage 7's efficiency.
                                           EoSolveColumn{"BenzeneTolueneMurphree", "examples/benzene-toluene-efficiency.toml"},
                                           // Its feed open: the vapour part the feed's own flash unknowns
                                           // give enters the efficiency of the stage above (none of the
                                           // liquid feed's, some of the two-phase one's).
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeOpenFeed",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .open_feeds = true},
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeOpenTwoPhaseFeed",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .open_feeds = true, .vfrac = 0.4},
                                           // A liquid and a saturated vapour entering whole on a Murphree
                                           // tray: the vapour joins the vapour that enters its efficiency.
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeWholeFeeds",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .tight = 1e-10, .whole_feeds = true},
                                           // Its feeds above the stage's pressure, flashed by the column for
                                           // its rating: each vapour part reaches the stage above.
                                           EoSolveColumn{"BenzeneToluenePackingRatingTwoFeeds",
                                                         "examples/benzene-toluene-packing-rating.toml", true},
                                           // The oil's flow meets the propane recovery: the flowsheet leaves
                                           // it free; SUM-RATES needs a tighter tolerance to come as close.
                                           EoSolveColumn{"AbsorberRecoveryVaryingTheOil",
                                                         "examples/absorber-recovery-sumrates.toml", false, false, 0,
                                                         1e-10},
                                           // Open feeds: a two-phase feed above its stage (its vapour part
                                           // reaches the stage above), a subcooled liquid and a superheated
                                           // vapour on their stage, and two feeds at two pressures.
                                           EoSolveColumn{"OpenTwoPhaseFeed", "examples/benzene-toluene.toml", false,
                                                         false, 0, 1e-9, 1e-4, true, 0.4},
                                           EoSolveColumn{"OpenSubcooledFeedOnStage", "examples/benzene-toluene.toml",
                                                         false, true, 0, 1e-9, 1e-4, true, -1.0, "60 C"},
                                           EoSolveColumn{"OpenSuperheatedFeedOnStage", "examples/benzene-toluene.toml",
                                                         false, true, 0, 1e-9, 1e-4, true, -1.0, "140 C"},
                                           EoSolveColumn{"OpenFeedsAtTwoPressures",
                                                         "examples/benzene-toluene-packing-rating.toml", true, false, 0,
                                                         1e-8, 1e-4, true, 0.3},
                                           // Packed rate-based columns: streams, films and interfaces.
                                           EoSolveColumn{"RateBasedBenzeneToluene",
                                                         "examples/benzene-toluene-rate-based.toml"},
                                           // Water decanted at the condenser: its free-water product.
                                           // (the small decanted flow needs the closed run tighter to agree)
                                           EoSolveColumn{.label = "StabiliserFreeWater",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .tight = 1e-10},
                                           // The condenser's whole liquid drawn with the decanted water
                                           // (their molar volume together), half the water returned
                                           // with the reflux, the reflux's liquid and water copied.
                                           EoSolveColumn{.label = "StabiliserWholeCondenserLiquidAndCopies",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .tight = 1e-10, .whole_top_liquid = true, .copies = true},
                                           // The water decanted beside a reflux and distillate subcooled
                                           // by 5 K: the condenser's liquid saturated at its temperature,
                                           // the reflux and distillate decanted again at theirs, the
                                           // water that gives up joining the free water.
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcooledSumRates",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .subcool = 2, .tight = 1e-10, .algorithm = "SUM-RATES"},
                                           // The same column in the open system's other balance forms.
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcooledFlowsForm",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .subcool = 2, .tight = 1e-10, .algorithm = "SUM-RATES",
                                                         .newton_form = "FLOWS"},
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcooledDiagonalForm",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .subcool = 2, .tight = 1e-10, .algorithm = "SUM-RATES",
                                                         .newton_form = "DIAGONAL"},
                                           // Its feed flashed by the open system on its stage: the feed
                                           // holds its water, its free water beyond its bound.
                                           EoSolveColumn{.label = "StabiliserOpenFeed",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .tight = 1e-10, .open_feeds = true},
                                           // A three-phase-path column whose open feed brings free water
                                           // (a sixth of it water, at 100 C): its flash splits off the
                                           // free water the liquid part brings onto the stage.
                                           EoSolveColumn{.label = "StabiliserOpenFeedWithFreeWaterThreePhase",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .tight = 1e-10, .open_feeds = true,
                                                         .temp = "100 C", .water = "20 kmol/hr",
                                                         .algorithm = "3P-NEWTON"},
                                           // Beside it steam, a feed of water alone: the open system
                                           // flashes it as pure water (water's fractions alone), on
                                           // either path.
                                           EoSolveColumn{.label = "StabiliserOpenFeedsWithSteam",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .tight = 1e-10, .open_feeds = true,
                                                         .temp = "100 C", .water = "20 kmol/hr", .steam = true},
                                           EoSolveColumn{.label = "StabiliserOpenFeedsWithSteamThreePhase",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .tight = 1e-10, .open_feeds = true,
                                                         .temp = "100 C", .water = "20 kmol/hr",
                                                         .algorithm = "3P-NEWTON", .steam = true},
                                           EoSolveColumn{.label = "StabiliserOpenFeedsWithWetSteamThreePhase",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .tight = 1e-10, .open_feeds = true,
                                                         .temp = "100 C", .water = "20 kmol/hr",
                                                         .algorithm = "3P-NEWTON", .steam = true, .wet = true},
                                           // Wet steam on NEWTON's path: the column's split of it at its
                                           // temperature and pressure may settle on either phase (one
                                           // component's phases coexist at one temperature alone); the
                                           // open flash starts at its enthalpy's vapour fraction.
                                           EoSolveColumn{.label = "StabiliserOpenFeedsWithWetSteam",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .tight = 1e-10, .open_feeds = true,
                                                         .temp = "100 C", .water = "20 kmol/hr", .steam = true,
                                                         .wet = true},
                                           // A rate law on a liquid hold-up the flowsheet holds.
                                           EoSolveColumn{.label = "ButaneKinetic",
                                                         .example = "examples/butane-isomerisation-kinetic.toml",
                                                         .isomerising = true},
                                           EoSolveColumn{"RateBasedAbsorber", "examples/absorber-rate-based.toml"},
                                           // Its ions at zero above the feed: a step that would take them
                                           // past zero by round-off stops them there (it held the whole
                                           // solve at its start, 30 steps at 3.8e-6). The reboiler's ions'
                                           // vapour trace follows its liquid's equilibrium outside the rows:
                                           // its component balance reads 1.8e-9 in the closed column too.
                                           EoSolveColumn{.label = "RateBasedBrine",
                                                         .example = "examples/brine-methanol-rate-based.toml",
                                                         .audit_floor = 2e-9},
                                           // Its gas carries none of the ions: their columns of the gas
                                           // feed are not differenced through a flash the gas cannot
                                           // make (it ended -2 with no word why).
                                           EoSolveColumn{.label = "RateBasedCarbonDioxideIntoWater",
                                                         .example = "examples/carbon-dioxide-water-rate-based.toml",
                                                         .carbonic = true},
                                           EoSolveColumn{.label = "RateBasedAbsorberVaryingTheOil",
                                                         .example = "examples/absorber-rate-based.toml",
                                                         .recovery = true},
                                           // Open feeds of packed rate-based columns: a saturated liquid
                                           // flashed at its own pressure, above its stage's (its vapour part
                                           // reaches the stage above); a subcooled oil and a superheated gas.
                                           EoSolveColumn{.label = "RateBasedBenzeneTolueneOpenFeed",
                                                         .example = "examples/benzene-toluene-rate-based.toml",
                                                         .open_feeds = true},
                                           EoSolveColumn{.label = "RateBasedOpenTwoPhaseFeed",
                                                         .example = "examples/benzene-toluene-rate-based.toml",
                                                         .open_feeds = true, .vfrac = 0.4},
                                           EoSolveColumn{.label = "RateBasedAbsorberOpenFeeds",
                                                         .example = "examples/absorber-rate-based.toml",
                                                         .open_feeds = true},
                                           // A gas feed carries none of the ions the water holds: its
                                           // liquid part's ion fractions have their balance rows (the
                                           // Jacobian was singular).
                                           EoSolveColumn{.label = "RateBasedCarbonDioxideIntoWaterOpenFeeds",
                                                         .example = "examples/carbon-dioxide-water-rate-based.toml",
                                                         .open_feeds = true, .carbonic = true},
                                           // Inside-out three-phase columns (3-PHASE with a decanter,
                                           // 3P-NONIDEAL with steam and nitrogen) whose water liquid holds a
                                           // hydrocarbon at 1e-29 (its K-value 1e26): the trace's rows are
                                           // met only when the solve's own pivots follow their digits.
                                           EoSolveColumn{.label = "HexaneSteamStripperDecanter",
                                                         .example = "tests/cases/columns/hexane-steam-stripper-decanter.toml",
                                                         .closed_algorithm = "3P-NEWTON"},
                                           EoSolveColumn{.label = "OilStripperSteamNitrogen",
                                                         .example = "tests/cases/columns/oil-stripper-steam-nitrogen.toml",
                                                         .closed_algorithm = "3P-NEWTON"}),
                         [](const ::testing::TestParamInfo<EoSolveColumn>& i) { return std::string(i.param.label); });

namespace {

// The block's equation-oriented vectors in its work areas.
Real* eo_solve_real(kdx::test::HostRun& r, int word) {
  const Int at = r.b.wkoffv[size_t(word - 1)];
  return at >= 1 ? &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + at - 1).r : nullptr;
}
Int* eo_solve_int(kdx::test::HostRun& r, int word) {
  const Int at = r.b.wkoffv[size_t(word - 1)];
  return at >= 1 ? &kdx::dms::plex(DMS_WORK.i(kdx::dmsw::IAREA) + at - 1).i : nullptr;
}

// The name of unknown (word 298) or equation (word 300) k: eight words of packed text.
std::string eo_solve_name(kdx::test::HostRun& r, int word, Int k) {
  const char* c = reinterpret_cast<const char*>(eo_solve_real(r, word) + 8 * (k - 1));
  std::string s(c, c + 64);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The open system the way a flowsheet solves it: the block's rows and the held unknowns pinned to
// their targets, one Newton step on the block's Jacobian. `rows_worst` is the largest block
// residual at x, `worst` the largest of those and the pins' misfits.
struct HeldSystem {
  Int nvar, neqn, nnz;
  std::vector<Int> rows, cols;
  std::vector<size_t> held;
  std::vector<Real> target;
};
void held_newton_step(kdx::test::HostRun& r, const kdx::host::EoRequests& both, const HeldSystem& s,
                      std::vector<Real>& x, Real& worst, Real& rows_worst) {
  std::copy(x.begin(), x.end(), eo_solve_real(r, 294));
  kdx::test::eo_call(r, both);
  ASSERT_EQ(r.status, 0) << r.messages;
  std::vector<Real> dx(eo_solve_real(r, 299), eo_solve_real(r, 299) + s.neqn);
  std::vector<Real> vals(eo_solve_real(r, 304), eo_solve_real(r, 304) + s.nnz);
  std::vector<Int> ir = s.rows, jc = s.cols;
  worst = 0.0;
  for (Real& f : dx) worst = std::max(worst, std::fabs(f)), f = -f;
  rows_worst = worst;
  for (size_t k : s.held) {
    ir.push_back(Int(dx.size()) + 1), jc.push_back(Int(k) + 1), vals.push_back(1.0);
    dx.push_back(s.target[k] - x[k]);
    worst = std::max(worst, std::fabs(dx.back()));
  }
  kdx::numerics::SparseLu lu;
  ASSERT_EQ(lu.analyse_factor(s.nvar, Int(ir.size()), ir.data(), jc.data(), vals.data(), 0.1), kdx::numerics::LuStatus::ok);
  ASSERT_EQ(lu.solve(dx.data()), kdx::numerics::LuStatus::ok);
  for (Int k = 0; k < s.nvar; ++k) x[size_t(k)] += dx[size_t(k)];
}

// Residuals of the open system's block rows at x.
std::vector<Real> eo_solve_residuals(kdx::test::HostRun& r, const std::vector<Real>& x, Int neqn) {
  kdx::host::EoRequests q;
  q.residuals = true;
  std::copy(x.begin(), x.end(), eo_solve_real(r, 294));
  kdx::test::eo_call(r, q);
  EXPECT_EQ(r.status, 0) << r.messages;
  const Real* f = eo_solve_real(r, 299);
  return std::vector<Real>(f, f + neqn);
}

// At the column the unit solve left, the total condenser duty is packed as the condenser's duty
// (and the subcooling duty, where that is an unknown) and its row holds. The benzene-toluene feed (1.2 atm) enters stage 8, which lies 7 stage drops of
// 0.1 psi below the condenser's 1 atm: with its drop taken as the difference, 15438.7 Pa, its row
// holds; 1 kPa more leaves the row 1 kPa off on the pressure scale.
void eo_feed_drop_and_condenser_rows(kdx::test::HostRun& r, const EoSolveColumn& c, Int nvar, Int neqn) {
  std::vector<Real> x(eo_solve_real(r, 294), eo_solve_real(r, 294) + nvar);
  // Unknowns and rows by the end of their names (the block's ID and the class before it).
  const auto ends = [](const std::string& n, const std::string& tail) {
    return n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
  };
  const auto find = [&](int word, Int count, const std::string& tail) {
    for (Int k = 1; k <= count; ++k)
      if (ends(eo_solve_name(r, word, k), tail)) return k;
    return Int(0);
  };
  const auto row = [&](const std::string& tail) {
    const Int k = find(300, neqn, tail);
    EXPECT_GT(k, 0) << "no row " << tail;
    return k > 0 ? eo_solve_residuals(r, x, neqn)[size_t(k - 1)] : Real(NAN);
  };
  if (c.condenser_duty) {
    // (with a subcooled reflux whose subcooling duty is an unknown, the total carries it)
    const Int t = find(298, nvar, ".TCOND_HDUTY"), q = find(298, nvar, ".COND_HDUTY"), sc = find(298, nvar, ".SCDUTY");
    ASSERT_TRUE(t > 0 && q > 0);
    const Real total = x[size_t(q - 1)] + (sc > 0 ? x[size_t(sc - 1)] : 0.0);
    EXPECT_NEAR(x[size_t(t - 1)], total, 1e-12 * std::fabs(total));
    EXPECT_NEAR(row(".TCOND_HDUTY"), 0.0, 1e-12);
  }
  if (!c.feed_drops) return;
  const Int d = find(298, nvar, ".PRDROP_FEED");
  ASSERT_GT(d, 0);
  const Int p8 = find(298, nvar, ".BLK.PRES_8"), pf = find(298, nvar, ".FEED.STR.PRES");
  if (p8 == 0) return;
  const Real sp = DU_RDREA4.r(15), atm = 101325.0, psi = 6894.757293168361;
  EXPECT_NEAR(x[size_t(pf - 1)] * sp, 1.2 * atm, 1e-6);
  EXPECT_NEAR(x[size_t(p8 - 1)] * sp, atm + 7 * 0.1 * psi, 1e-6);
  const Real drop = 0.2 * atm - 0.7 * psi;
  x[size_t(d - 1)] = drop / sp;
  EXPECT_NEAR(row(".PRDROP_FEED"), 0.0, 1e-9);
  x[size_t(d - 1)] = (drop + 1000.0) / sp;
  EXPECT_NEAR(row(".PRDROP_FEED") * sp, -1000.0, 1e-6);
}

}  // namespace

class EoSolveJacobian : public ::testing::TestWithParam<EoSolveColumn> {};

// Every Jacobian entry against central differences of the residuals, on the ethanol-water column
// moved off its solution (so that no row is at a stationary point). The volume rows of the
// products take their composition and temperature slopes by differences themselves; so do the
// entries of a feed the column flashes (forward differences over its flash).
TEST_P(EoSolveJacobian, EntriesAreTheResidualsDerivatives) {
  kdx::test::HostRun r;
  kdx::test::run_column(eo_solve_input(GetParam()), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  if (GetParam().open_feeds) r.b.intv[1303 - 1] = 1;
  if (GetParam().flow_form) r.b.intv[1304 - 1] = 0;
  if (GetParam().given_holdup) {
    ASSERT_NO_FATAL_FAILURE(eo_give_holdups(r));
  }
  // The unit solve again with the flowsheet's solver there, as `koldrax eo` makes it: the Newton
  // bases of an inside-out column are set from it.
  kdx::host::EoRequests unit;
  unit.modular = true;
  kdx::test::eo_call(r, unit);
  ASSERT_EQ(r.status, 0) << r.messages;
  // The unit solve has set the bases afresh: the pressure profile's state is asked for after it.
  if (GetParam().pressures) r.b.intv[1311 - 1] = 2;
  // The specification flags asked for by the block's option words (1277 + flag).
  std::vector<int> flags;
  if (GetParam().profile) flags.insert(flags.end(), {1, 2, 3, 4});
  if (GetParam().stage_flows) flags.insert(flags.end(), {14, 15});
  if (GetParam().subcool_unknowns) flags.push_back(20);
  if (GetParam().column_specs) flags.insert(flags.end(), {6, 7, 8, 9, 10, 11, 19});
  // (the total condenser duty, INTV 1306, beside the condenser's duty as an unknown, flag 12; the
  // feeds' drops through option word 1302)
  if (GetParam().condenser_duty) flags.push_back(12), r.b.intv[1306 - 1] = 1;
  if (GetParam().feed_drops) r.b.intv[1302 - 1] = 2;
  if (!flags.empty() || GetParam().feed_drops) {
    for (int flag : flags) r.b.intv[size_t(1277 + flag - 1)] = 2;
    kdx::Word unused[4]{};
    KDXR_KOLFSP(r.b.blockid, &unused[0], &unused[1], &unused[2], &unused[3], r.b.intv.data(), r.b.realv.data());
  }
  kdx::host::EoRequests first;
  first.names = first.values_out = first.pattern = true;
  kdx::test::eo_call(r, first);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nvar = r.I(1101), neqn = r.I(1102), nnz = r.I(1103);
  if (GetParam().feed_drops || GetParam().condenser_duty) {
    ASSERT_NO_FATAL_FAILURE(eo_feed_drop_and_condenser_rows(r, GetParam(), nvar, neqn));
  }
  {
    // The open feeds' flash unknowns are in the system; the component-flow form has no stream
    // temperatures (names of 64 characters).
    const char* names = reinterpret_cast<const char*>(eo_solve_real(r, 298));
    ASSERT_NE(names, nullptr);
    const std::string all(names, names + 64 * size_t(nvar));
    if (GetParam().open_feeds) {
      EXPECT_NE(all.find("FL_VFRAC"), std::string::npos);
    }
    EXPECT_EQ(all.find(".STR.TEMP") == std::string::npos, GetParam().flow_form);
    EXPECT_EQ(all.find("PRES_") != std::string::npos, GetParam().pressures);
    EXPECT_EQ(all.find(".PRESSURE_1") != std::string::npos, GetParam().profile);
    EXPECT_EQ(all.find(".PDROP_COND") != std::string::npos, GetParam().profile && GetParam().condenser_drop);
    EXPECT_EQ(all.find("LIQ-HLD") != std::string::npos, GetParam().given_holdup);
    EXPECT_EQ(all.find(".LIQ_FLOW_") != std::string::npos, GetParam().stage_flows);
    // (a rate-based column's subcooling unknowns are its subcooler's: no duty of their own)
    const bool rate_based = std::string(GetParam().example).find("rate-based") != std::string::npos;
    EXPECT_EQ(all.find(rate_based ? ".BLK.DEGSUB" : ".SPC.SCDUTY") != std::string::npos, GetParam().subcool_unknowns);
    EXPECT_EQ(all.find(".SPC.EFF2_") != std::string::npos, GetParam().by_liquid);
  }
  std::vector<Real> x(eo_solve_real(r, 294), eo_solve_real(r, 294) + nvar);
  const std::vector<Int> rows(eo_solve_int(r, 302), eo_solve_int(r, 302) + nnz);
  const std::vector<Int> cols(eo_solve_int(r, 303), eo_solve_int(r, 303) + nnz);
  // Off the solution: every unknown moved by a part in a thousand (fractions and flows alike).
  for (Int k = 0; k < nvar; ++k) x[size_t(k)] *= 1.0 + 1e-3 * std::sin(Real(k + 1));
  kdx::host::EoRequests both;
  both.residuals = both.jacobian = true;
  std::copy(x.begin(), x.end(), eo_solve_real(r, 294));
  kdx::test::eo_call(r, both);
  ASSERT_EQ(r.status, 0) << r.messages;
  const std::vector<Real> jac(eo_solve_real(r, 304), eo_solve_real(r, 304) + nnz);
  // Columns by their entries.
  std::vector<std::vector<Int>> by_col(static_cast<size_t>(nvar), std::vector<Int>{});
  for (Int e = 0; e < nnz; ++e) {
    ASSERT_GE(cols[size_t(e)], 1);
    ASSERT_LE(cols[size_t(e)], nvar);
    ASSERT_GE(rows[size_t(e)], 1);
    ASSERT_LE(rows[size_t(e)], neqn);
    by_col[size_t(cols[size_t(e)] - 1)].push_back(e);
  }
  // Unknowns that vanish (the vapour a total condenser does not make, held at its floor) are left
  // out: a difference step on them crosses zero flow, where the rows have no derivative.
  Int checked = 0, vanishing = 0;
  const bool only = GetParam().streams_only, specs = GetParam().specs_only;
  std::vector<std::string> names, rows_named;
  for (Int k = 1; k <= nvar; ++k) names.push_back(eo_solve_name(r, 298, k));
  for (Int k = 1; k <= neqn; ++k) rows_named.push_back(eo_solve_name(r, 300, k));
  // (an open feed's flash unknowns are checked with the streams)
  const auto stream = [&](Int c) {
    return names[size_t(c - 1)].find(".STR.") != std::string::npos || names[size_t(c - 1)].find(".FL_") != std::string::npos;
  };
  // (and the total condenser duty's row, which ties column-wide duties to the streams' system)
  const auto outlet = [&](Int i) {
    const std::string& n = rows_named[size_t(i - 1)];
    return n.find(".STREQN") != std::string::npos || n.find(".TCOND_HDUTY") != std::string::npos;
  };
  // (the column specifications', design targets' and subcooling's unknowns)
  const auto spec = [&](Int c) {
    for (const char* t : {".BLK.DISTILLATE_", ".BLK.BOTTOMS_", ".BLK.REFL_RATIO_", ".BLK.REFLUX_FLW_",
                          ".BLK.BOIL_RATIO_", ".BLK.BOILUP_FLW_", ".BLK.DS_", ".BLK.SCTEMP", ".BLK.DEGSUB",
                          ".BLK.PCOND_TEMP", ".BLK.FLOW_", ".BLK.VFRC_", ".BLK.TSPC_", ".BLK.DELT_"})
      if (names[size_t(c - 1)].find(t) != std::string::npos) return true;
    return false;
  };
  const auto kept = [&](Int c) {
    if (specs) return spec(c);
    if (!only || stream(c)) return true;
    for (Int e : by_col[size_t(c - 1)])
      if (outlet(rows[size_t(e)])) return true;
    return false;
  };
  // The diagonal form's own approximation: the phase-equilibrium rows and the decanter's row
  // without the K-values' (and the water's K-value's) slopes in the stages' compositions. Beside
  // held water stage 1's liquid composition moves with T(1) and P(1) too, so its rows' entries
  // there lack the same slopes.
  const bool diagonal = GetParam().newton_form != nullptr && std::string(GetParam().newton_form) == "DIAGONAL";
  const auto ends = [](const std::string& s, const char* e) {
    const size_t n = std::strlen(e);
    return s.size() >= n && s.compare(s.size() - n, n, e) == 0;
  };
  const auto approximate = [&](Int i, Int c) {
    const std::string &row = rows_named[size_t(i - 1)], &col = names[size_t(c - 1)];
    const bool flow = col.find(".CLIQ_") != std::string::npos || col.find(".CVAP_") != std::string::npos;
    const bool top = row.find("_PHSEQBL_1_") != std::string::npos && (ends(col, ".TEMP_1") || ends(col, ".PRES_1"));
    return diagonal &&
           (top || (flow && (row.find("_PHSEQBL_") != std::string::npos || row.find("_FREEW") != std::string::npos)));
  };
  Int approximated = 0;
  std::vector<Int> moved;
  for (Int c = 1; c <= nvar; ++c) {
    if (by_col[size_t(c - 1)].empty() || !kept(c)) continue;
    if (std::fabs(x[size_t(c - 1)]) < 1e-8) {
      vanishing += Int(by_col[size_t(c - 1)].size());
      continue;
    }
    moved.push_back(c);
  }
  // Unknowns that share no row are stepped together, each row then moving with one of them alone.
  const std::vector<std::vector<Int>> groups = kdx::test::columns_sharing_no_row(moved, neqn, [&](Int c) {
    std::vector<Int> reached;
    for (Int e : by_col[size_t(c - 1)]) reached.push_back(rows[size_t(e)]);
    return reached;
  });
  for (const std::vector<Int>& group : groups) {
    std::vector<Real> up = x, down = x;
    for (Int c : group) {
      const Real h = 1e-6 * std::fabs(x[size_t(c - 1)]);
      up[size_t(c - 1)] += h, down[size_t(c - 1)] -= h;
    }
    const std::vector<Real> fu = eo_solve_residuals(r, up, neqn), fd = eo_solve_residuals(r, down, neqn);
    if (GetParam().whole_columns) {
      // A row the step moves that none of the group's columns reaches is a missing entry.
      std::vector<bool> reached(size_t(neqn), false);
      for (Int c : group)
        for (Int e : by_col[size_t(c - 1)]) reached[size_t(rows[size_t(e)] - 1)] = true;
      for (Int i = 1; i <= neqn; ++i) {
        if (reached[size_t(i - 1)]) continue;
        const Real h = 1e-6 * std::fabs(x[size_t(group.front() - 1)]);
        EXPECT_NEAR((fu[size_t(i - 1)] - fd[size_t(i - 1)]) / (2.0 * h), 0.0, 1e-5)
            << "row " << i << " " + rows_named[size_t(i - 1)] << " moves with no entry, on "
            << names[size_t(group.front() - 1)] << (group.size() > 1 ? " and others" : "");
      }
    }
    for (Int c : group) {
      const Real h = 1e-6 * std::fabs(x[size_t(c - 1)]);
      for (Int e : by_col[size_t(c - 1)]) {
        const Int i = rows[size_t(e)];
        if (only && !stream(c) && !outlet(i)) continue;
        if (approximate(i, c)) {
          ++approximated;
          continue;
        }
        // (entries of one row and column are summed, as the solvers take them: a property row
        // carries a profile unknown once for each stage it reads)
        Real a = 0.0;
        for (Int o : by_col[size_t(c - 1)])
          if (rows[size_t(o)] == i) a += jac[size_t(o)];
        const Real fdv = (fu[size_t(i - 1)] - fd[size_t(i - 1)]) / (2.0 * h);
        EXPECT_NEAR(a, fdv, 1e-5 + GetParam().jac_rel * std::fabs(fdv))
            << "row " << i << " column " << c << " " + rows_named[size_t(i - 1)] + " on " + names[size_t(c - 1)];
        ++checked;
      }
    }
  }
  if (!only && !specs) {
    EXPECT_EQ(checked + vanishing + approximated, nnz);
  }
  EXPECT_GT(checked, 0);
  EXPECT_LT(Real(vanishing), GetParam().vanishing_share * Real(nnz));
}

INSTANTIATE_TEST_SUITE_P(Columns, EoSolveJacobian,
                         ::testing::Values(EoSolveColumn{.label = "EthanolWater", .example = "examples/ethanol-water.toml",
                                                         .feed_drops = true, .condenser_duty = true},
                                           // A Henry component's activity referred to infinite dilution
                                           // in the reaction rows: gamma / gamma_inf and its slopes. The
                                           // liquid enthalpy's slopes in the dissolved methane are the
                                           // property system's central differences (4e-4 off); the ions
                                           // are absent from the vapour.
                                           EoSolveColumn{.label = "CausticWashHenrySection",
                                                         .example = "tests/cases/columns/caustic-wash-henry-section.toml",
                                                         .jac_rel = 1e-3, .vanishing_share = 0.3},
                                           // The condenser's duty as a heat outlet: its heat-stream row.
                                           EoSolveColumn{.label = "EthanolWaterCondenserHeatOutlet",
                                                         .example = "examples/ethanol-water.toml",
                                                         .heat_outlet = true},
                                           // The three-phase column's energy row of the cooled stage
                                           // takes the exchanger duty's slope in the stage temperature.
                                           EoSolveColumn{.label = "WaterButanolCooledStage",
                                                         .example = "examples/water-butanol.toml", .cooled = true,
                                                         .vanishing_share = 0.06},
                                           EoSolveColumn{"EthanolWaterTwoFeedsFlashedOnStage",
                                                         "examples/ethanol-water.toml", true, true},
                                           // The stages' pressures: K-values, enthalpies and the
                                           // products' state move with them; the profile's rows.
                                           EoSolveColumn{.label = "BenzeneToluenePressures",
                                                         .example = "examples/benzene-toluene.toml",
                                                         .pressures = true, .feed_drops = true,
                                                         .condenser_duty = true},
                                           // Two sections ending at the stages the input gives.
                                           EoSolveColumn{.label = "BenzeneTolueneStageListPressures",
                                                         .example = "examples/benzene-toluene.toml",
                                                         .pressures = true, .stage_list = true},
                                           // Feeds the column flashes at their own pressures: no
                                           // stage row reaches the stage pressure through them.
                                           EoSolveColumn{.label = "EthanolWaterFlashedFeedsPressures",
                                                         .example = "examples/ethanol-water.toml", .split = true,
                                                         .on_stage = true, .pressures = true},
                                           EoSolveColumn{"BenzeneTolueneMurphreeTwoFeeds",
                                                         "examples/benzene-toluene-efficiency.toml", true},
                                           // An open two-phase feed below Murphree trays: the efficiency rows'
                                           // entries along its flow, its vapour's fractions and its vapour
                                           // fraction; in both stream forms.
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeOpenFeed",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .open_feeds = true, .vfrac = 0.4},
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeOpenFeedFlowForm",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .open_feeds = true, .vfrac = 0.4, .flow_form = true},
                                           // Feeds entering whole on a Murphree tray: the entries along the
                                           // vapour feed's flow and fractions (component flows).
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeWholeFeeds",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .whole_feeds = true},
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeWholeFeedsFlowForm",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .flow_form = true, .whole_feeds = true},
                                           // Murphree trays on every stage of the three-phase column, its
                                           // feed's tray among them: the feed's vapour part in the
                                           // efficiency rows (its entries along the feed's unknowns, from
                                           // the feed split's forward differences, whose step of 3e-6 of
                                           // the enthalpy leaves them 7e-4 off near the feed's bubble
                                           // point: 2e-5 at a step of 1e-6, the error the step's own).
                                           EoSolveColumn{.label = "WaterButanolMurphreeFeedStage",
                                                         .example = "examples/water-butanol.toml", .jac_rel = 1e-3,
                                                         .streams_only = true, .vanishing_share = 0.06,
                                                         .efficiency = "MURPHREE"},
                                           // Efficiencies and design specifications beside the stage
                                           // pressures: the Murphree and vaporisation rows' pressure
                                           // slopes, a purity row (no pressure in it) and a bubble-point
                                           // row (its pressure entry by differences of the property set).
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreePressures",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .pressures = true},
                                           // A Murphree efficiency varied for a purity: the open
                                           // system's efficiency unknown in the rows of its range,
                                           // on the two-phase and the three-phase systems (the
                                           // latter's trays below its feed stage).
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeVaried",
                                                         .example = "examples/benzene-toluene.toml",
                                                         .efficiency = "MURPHREE", .efficiency_varied = true},
                                           EoSolveColumn{.label = "WaterButanolMurphreeVaried",
                                                         .example = "examples/water-butanol.toml",
                                                         .vanishing_share = 0.06, .efficiency = "MURPHREE",
                                                         .efficiency_varied = true, .efficiency_from = 6},
                                           // (the second liquid's efficiency varied: its unknown in
                                           // that liquid's rows, the first's given apart)
                                           EoSolveColumn{.label = "WaterButanolSecondLiquidMurphreeVaried",
                                                         .example = "examples/water-butanol.toml",
                                                         .vanishing_share = 0.06, .efficiency = "TH-MURPHREE",
                                                         .efficiency_varied = true, .efficiency_from = 6,
                                                         .by_liquid = true, .algorithm = "3P-NEWTON"},
                                           EoSolveColumn{.label = "BenzeneTolueneVaporisationPressures",
                                                         .example = "examples/benzene-toluene.toml",
                                                         .pressures = true, .efficiency = "VAPORIZATION"},
                                           // (a thermal Murphree efficiency: the vapour temperature rows' and
                                           // the vapour enthalpies' pressure slopes at the vapour's own
                                           // temperature; a vapour distillate, the condenser's vapour being
                                           // no vanishing trace)
                                           EoSolveColumn{.label = "BenzeneTolueneThermalMurphreePressures",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .pressures = true, .efficiency = "TH-MURPHREE",
                                                         .vapour_distillate = true},
                                           EoSolveColumn{.label = "BenzeneToluenePurityPressures",
                                                         .example = "examples/benzene-toluene-purity.toml",
                                                         .pressures = true},
                                           EoSolveColumn{.label = "BenzeneTolueneBubblePointPressures",
                                                         .example = "examples/benzene-toluene-bubble-point.toml",
                                                         .pressures = true},
                                           // Reactions beside the stage pressures: a vapour's kinetics on its
                                           // partial pressures (the rate law's pressure slope) and an
                                           // equilibrium on activities under an equation of state (the
                                           // activity coefficients' pressure slopes). (the feed brings no
                                           // isobutane: its fraction's entries vanish)
                                           EoSolveColumn{.label = "ButaneVapourKineticsPressures",
                                                         .example = "examples/butane-isomerisation-kinetic.toml",
                                                         .vanishing_share = 0.03, .pressures = true,
                                                         .vapour_kinetics = true},
                                           // The profile form: the top pressure and the drops are the
                                           // pressure unknowns, each stage's slope spread onto them by
                                           // where the stage lies on the line.
                                           // The stages' total flows as unknowns: their rows' entries
                                           // in the stage's component flows.
                                           EoSolveColumn{.label = "BenzeneTolueneStageFlows",
                                                         .example = "examples/benzene-toluene.toml",
                                                         .stage_flows = true},
                                           EoSolveColumn{.label = "BenzeneTolueneProfileStageDrop",
                                                         .example = "examples/benzene-toluene.toml", .profile = true},
                                           // (the feed's drop row reaches every profile unknown: the feed
                                           // enters stage 8)
                                           EoSolveColumn{.label = "BenzeneTolueneProfileCondenserAndColumnDrops",
                                                         .example = "examples/benzene-toluene.toml", .profile = true,
                                                         .condenser_drop = "0.05 atm", .column_drop = "0.2 atm",
                                                         .feed_drops = true},
                                           EoSolveColumn{.label = "BenzeneTolueneMurphreeProfile",
                                                         .example = "examples/benzene-toluene-efficiency.toml",
                                                         .profile = true, .condenser_drop = "0.05 atm"},
                                           EoSolveColumn{.label = "ButaneVapourKineticsProfile",
                                                         .example = "examples/butane-isomerisation-kinetic.toml",
                                                         .vanishing_share = 0.03, .vapour_kinetics = true,
                                                         .profile = true, .condenser_drop = "0.05 atm",
                                                         .column_drop = "0.2 atm"},
                                           EoSolveColumn{.label = "ButaneEquilibriumProfile",
                                                         .example = "examples/butane-isomerisation-equilibrium.toml",
                                                         .vanishing_share = 0.03, .eos_activities = true,
                                                         .profile = true, .column_drop = "0.2 atm"},
                                           // A property target in the profile form: its differences
                                           // in the two stages' pressures spread onto the top pressure
                                           // and both drops.
                                           EoSolveColumn{.label = "BenzeneTolueneBubblePointRiseProfile",
                                                         .example = "examples/benzene-toluene-bubble-point.toml",
                                                         .profile = true, .condenser_drop = "0.05 atm",
                                                         .bubble_point_rise = true},
                                           EoSolveColumn{.label = "StabiliserFreeWaterProfile",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .jac_rel = 2e-3, .profile = true},
                                           EoSolveColumn{.label = "ButaneEquilibriumPressures",
                                                         .example = "examples/butane-isomerisation-equilibrium.toml",
                                                         .vanishing_share = 0.03, .pressures = true,
                                                         .eos_activities = true},
                                           // The equilibrium on the liquid's fugacities: the rows'
                                           // entries in the liquid's flows (the coefficients' slopes),
                                           // its temperature and, as an unknown, its pressure.
                                           EoSolveColumn{.label = "ButaneLiquidFugacities",
                                                         .example = "examples/butane-isomerisation-equilibrium.toml",
                                                         .vanishing_share = 0.03, .liquid_fugacities = true},
                                           EoSolveColumn{.label = "ButaneLiquidFugacitiesPressures",
                                                         .example = "examples/butane-isomerisation-equilibrium.toml",
                                                         .vanishing_share = 0.03, .pressures = true,
                                                         .liquid_fugacities = true},
                                           // Free water beside the stage pressures: the decanter's water
                                           // K-value and the free water's enthalpy and molar volume at the
                                           // condenser's pressure, the free water drawn apart or with the
                                           // condenser's liquid.
                                           // (the reboiler's trace of propane leaves its K-value slopes to
                                           // agree to 2e-3 only)
                                           EoSolveColumn{.label = "StabiliserFreeWaterPressures",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .jac_rel = 2e-3, .pressures = true},
                                           // Trays from a condenser that decants: its liquid's rows carry
                                           // the decanted water beside it (its flow, and the water's
                                           // properties at the condenser's temperature and pressure).
                                           EoSolveColumn{.label = "StabiliserRatedDecantingCondenser",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .jac_rel = 2e-3, .vanishing_share = 0.04, .pressures = true,
                                                         .p_update = true, .trays_from = 1},
                                           EoSolveColumn{.label = "StabiliserWholeCondenserLiquidPressures",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .flow_form = true, .streams_only = true, .pressures = true,
                                                         .whole_top_liquid = true},
                                           // The liquid's molar volume with the decanted water's; a copy
                                           // of the free water returned with the reflux (half of it).
                                           EoSolveColumn{.label = "StabiliserWholeCondenserLiquidAndCopiesPressures",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .streams_only = true, .pressures = true,
                                                         .whole_top_liquid = true, .copies = true},
                                           EoSolveColumn{.label = "StabiliserWholeCondenserLiquidAndCopiesFlowForm",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .flow_form = true, .streams_only = true,
                                                         .whole_top_liquid = true, .copies = true},
                                           // Free water decanted beside a reflux and distillate subcooled
                                           // by 5 K (SUM-RATES alone takes both): decanted at the reflux's
                                           // temperature (Kw there), the water leaves stage 1 at its own,
                                           // and its product and the part returned reach theirs at the
                                           // reflux's; Kw's and its enthalpy's slopes in T(1)
                                           // and P(1), and with the subcooling among the unknowns in the
                                           // reflux's own temperature, the subcooling duty taking the
                                           // water's cooling.
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcooledPressures",
                                                         .example = "examples/stabiliser-free-water.toml", .subcool = 2,
                                                         .jac_rel = 2e-3, .pressures = true, .whole_top_liquid = true,
                                                         .copies = true, .algorithm = "SUM-RATES"},
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcoolingUnknowns",
                                                         .example = "examples/stabiliser-free-water.toml", .subcool = 2,
                                                         .jac_rel = 2e-3, .algorithm = "SUM-RATES",
                                                         .subcool_unknowns = true, .condenser_duty = true},
                                           // The same with the stage properties' slopes by differences:
                                           // the condenser liquid's water held at its temperature and the
                                           // reflux's decant at its own, each from its own evaluations.
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcooledByDifferences",
                                                         .example = "examples/stabiliser-free-water.toml", .subcool = 2,
                                                         .jac_rel = 2e-3, .algorithm = "SUM-RATES",
                                                         .subcool_unknowns = true, .condenser_duty = true,
                                                         .jacobian_option = "ANALYTIC-NUMPROP"},
                                           // The same in the other balance forms, with the stage pressures:
                                           // the held water moves the liquid's total through its
                                           // component flows alone (FLOWS), and beside the diagonal
                                           // form's own K-values it keeps its full slopes.
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcooledFlowsForm",
                                                         .example = "examples/stabiliser-free-water.toml", .subcool = 2,
                                                         .jac_rel = 2e-3, .pressures = true, .algorithm = "SUM-RATES",
                                                         .subcool_unknowns = true, .condenser_duty = true,
                                                         .newton_form = "FLOWS"},
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcooledDiagonalForm",
                                                         .example = "examples/stabiliser-free-water.toml", .subcool = 2,
                                                         .jac_rel = 2e-3, .pressures = true, .algorithm = "SUM-RATES",
                                                         .subcool_unknowns = true, .condenser_duty = true,
                                                         .newton_form = "DIAGONAL"},
                                           // (by differences: the water's K-value's slopes in the
                                           // liquid's flows are taken for the held water alone)
                                           EoSolveColumn{.label = "StabiliserFreeWaterSubcooledDiagonalByDifferences",
                                                         .example = "examples/stabiliser-free-water.toml", .subcool = 2,
                                                         .jac_rel = 2e-3, .algorithm = "SUM-RATES",
                                                         .subcool_unknowns = true, .condenser_duty = true,
                                                         .jacobian_option = "ANALYTIC-NUMPROP", .newton_form = "DIAGONAL"},
                                           // A reflux and distillate subcooled by 5 K under an equation of
                                           // state: the reflux's and the distillate's enthalpy slopes in P(1).
                                           // The subcooling among the unknowns: the reflux's own temperature
                                           // in stage 2's balance and the distillate's rows, its degrees'
                                           // row, and the subcooling duty's row and slopes.
                                           // (the equation of state's K-value slopes in the heavy
                                           // components' flows agree to 2e-3 only)
                                           EoSolveColumn{.label = "LightHydrocarbonsSubcooledPressures",
                                                         .example = "examples/light-hydrocarbons.toml", .subcool = 2,
                                                         .jac_rel = 2e-3, .pressures = true,
                                                         .subcool_unknowns = true, .condenser_duty = true},
                                           // Rated valve trays that set the pressures: the hydraulic
                                           // unknowns' rows (the vapour to each tray, with the feed's
                                           // vapour part on stage 7, its liquid, and the trays' drops). The
                                           // aeration parameter, which these trays' rating does not read, is
                                           // 0 in every drop row.
                                           EoSolveColumn{.label = "BenzeneTolueneValveTrays",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .vanishing_share = 0.04, .pressures = true},
                                           // Feeds entering whole on stage 8: the liquid one adds nothing
                                           // to the vapour rising to its tray, the vapour one its flows
                                           // and enthalpy.
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysWholeFeeds",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .vanishing_share = 0.04, .pressures = true,
                                                         .whole_feeds = true},
                                           EoSolveColumn{.label = "BenzeneTolueneValveTraysOpenFeed",
                                                         .example = "examples/benzene-toluene-valve-trays.toml",
                                                         .open_feeds = true, .vfrac = 0.4, .streams_only = true,
                                                         .vanishing_share = 0.04, .pressures = true},
                                           EoSolveColumn{.label = "BenzeneToluenePackingSetsThePressures",
                                                         .example = "examples/benzene-toluene-packing-rating.toml",
                                                         .split = true, .pressures = true, .p_update = true},
                                           // Sized trays and a sized bed with its stages' hold-ups: the
                                           // drop, diameter and hold-up rows on the stage's inputs and the
                                           // sections' system, over-design and flooding factors.
                                           EoSolveColumn{.label = "BenzeneTolueneSizedTrays",
                                                         .example = "examples/benzene-toluene-tray-sizing.toml",
                                                         .vanishing_share = 0.04, .pressures = true, .p_update = true},
                                           EoSolveColumn{.label = "BenzeneTolueneSizedBedWithAGivenHoldUp",
                                                         .example = "examples/benzene-toluene-packing-rating.toml",
                                                         .pressures = true, .p_update = true, .given_holdup = true,
                                                         .sized = true},
                                           // Free water decanted at the condenser, drawn as its own
                                           // product or with the condenser's liquid; both stream forms.
                                           EoSolveColumn{.label = "StabiliserFreeWater",
                                                         .example = "examples/stabiliser-free-water.toml"},
                                           // (the outlet rows alone: the reboiler's trace of propane
                                           // leaves its K-value slopes to differences of 1e-12)
                                           // A feed flashed by the open system that brings free water (a
                                           // sixth of it water, at 100 C): the flash rows' free water and
                                           // lumped liquid, the stage's entries for the free water's share.
                                           EoSolveColumn{.label = "StabiliserOpenFeedWithFreeWater",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .open_feeds = true, .temp = "100 C",
                                                         .streams_only = true, .water = "20 kmol/hr"},
                                           // The same on the three-phase path: its flash rows with the
                                           // free water's row and the lumped liquid's enthalpy, the
                                           // stage's entries for the free water's share.
                                           EoSolveColumn{.label = "StabiliserOpenFeedWithFreeWaterThreePhase",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .open_feeds = true, .temp = "100 C",
                                                         .streams_only = true, .water = "20 kmol/hr",
                                                         .algorithm = "3P-NEWTON"},
                                           // Beside it steam, flashed as water alone: its flash rows
                                           // and its water's entries in the stage's rows; wet steam's
                                           // vapour fraction inside 0 and 1.
                                           EoSolveColumn{.label = "StabiliserOpenFeedsWithSteamThreePhase",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .open_feeds = true, .temp = "100 C",
                                                         .streams_only = true, .water = "20 kmol/hr",
                                                         .algorithm = "3P-NEWTON", .steam = true},
                                           EoSolveColumn{.label = "StabiliserOpenFeedsWithWetSteamThreePhase",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .open_feeds = true, .temp = "100 C",
                                                         .streams_only = true, .water = "20 kmol/hr",
                                                         .algorithm = "3P-NEWTON", .steam = true, .wet = true},
                                           EoSolveColumn{.label = "StabiliserOpenFeedsWithWetSteam",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .on_stage = true, .open_feeds = true, .temp = "100 C",
                                                         .streams_only = true, .water = "20 kmol/hr",
                                                         .steam = true, .wet = true},
                                           EoSolveColumn{.label = "StabiliserWholeCondenserLiquid",
                                                         .example = "examples/stabiliser-free-water.toml",
                                                         .flow_form = true, .streams_only = true,
                                                         .whole_top_liquid = true},
                                           EoSolveColumn{.label = "AbsorberBedSetsThePressures",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .pressures = true, .p_update = true, .bed = true},
                                           EoSolveColumn{.label = "AbsorberBedUnderAFlashingOil",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .pressures = true, .p_update = true, .bed = true,
                                                         .flashing_oil = true},
                                           // Its bed's hold-up given: the hold-up rows' entries, the
                                           // liquid's molecular weight among them.
                                           EoSolveColumn{.label = "AbsorberBedWithAGivenHoldUp",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .pressures = true, .p_update = true, .bed = true,
                                                         .given_holdup = true},
                                           // The pumparound column's distillate purity met by the
                                           // pumparound's duty: the target's row on the column.
                                           EoSolveColumn{.label = "PumparoundDutyPurity",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .pumparound_duty_purity = true, .whole_columns = true},
                                           // ... by its flow, and by its return temperature: the target's
                                           // row in place of the value's.
                                           EoSolveColumn{.label = "PumparoundFlowPurity",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .whole_columns = true, .pumparound_value = "PA-MOLE-FLOW"},
                                           EoSolveColumn{.label = "PumparoundTemperaturePurity",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .whole_columns = true, .pumparound_value = "PA-TEMP"},
                                           EoSolveColumn{.label = "ThermosyphonCirculation",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .whole_columns = true, .thermosyphon_circulation = true},
                                           // The thermosyphon's values moved for the bottoms' purity,
                                           // solved with the column: the target's row in place of the
                                           // value's.
                                           EoSolveColumn{.label = "ThermosyphonVapourFractionPurity",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .whole_columns = true, .thermosyphon_value = "TS-VFRAC"},
                                           EoSolveColumn{.label = "ThermosyphonTemperaturePurity",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .whole_columns = true, .thermosyphon_value = "TS-TEMP"},
                                           EoSolveColumn{.label = "ThermosyphonVapourFractionDistillatePurity",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .whole_columns = true, .thermosyphon_value = "TS-VFRAC",
                                                         .distillate_target = true},
                                           EoSolveColumn{.label = "ThermosyphonRiseDistillatePurity",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .whole_columns = true, .thermosyphon_value = "TS-DELT",
                                                         .distillate_target = true},
                                           EoSolveColumn{.label = "ThermosyphonStdVolumeCirculationPurity",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .vanishing_share = 0.08, .algorithm = "NEWTON",
                                                         .whole_columns = true, .thermosyphon_value = "TS-STDVOL-RFLOW"},
                                           // A pumparound column on the three-phase Newton path whose
                                           // valve trays below the feed set the pressures: the
                                           // rising vapour's and the two liquids' rows, the drops.
                                           EoSolveColumn{.label = "PumparoundValveTraysSetThePressures",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .vanishing_share = 0.06, .pressures = true,
                                                         .p_update = true, .algorithm = "NEWTON", .trays_from = 9},
                                           // Its trays from the pumparound's return down: the rows of the
                                           // vapour's own flows (the feed's vapour part through the column's
                                           // flash of it, the links from the stage below), its temperature
                                           // by its enthalpy.
                                           EoSolveColumn{.label = "PumparoundValveTraysFromTheReturn",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .vfrac = 0.4, .vanishing_share = 0.06, .pressures = true,
                                                         .p_update = true, .algorithm = "NEWTON", .trays_from = 2},
                                           // The same trays sized: the diameter rows on the stages' inputs
                                           // and the section's parameters.
                                           EoSolveColumn{.label = "PumparoundSizedTraysFromTheReturn",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .vanishing_share = 0.06, .pressures = true,
                                                         .p_update = true, .algorithm = "NEWTON", .sized = true,
                                                         .trays_from = 2},
                                           // A thermosyphon reboiler's vapour returns to the bottom stage:
                                           // the rows of the vapour rising onto the tray above it on the
                                           // links' sources (the thermosyphon's vapour among them).
                                           EoSolveColumn{.label = "ThermosyphonValveTrays",
                                                         .example = "examples/benzene-toluene-thermosyphon.toml",
                                                         .vanishing_share = 0.06, .pressures = true, .p_update = true,
                                                         .algorithm = "NEWTON", .trays_from = 2},
                                           // Its feed open, two-phase: the vapour parts' rows on the open
                                           // flash's vapour fractions, enthalpy and vapour fraction.
                                           EoSolveColumn{.label = "PumparoundValveTraysOpenFeed",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .open_feeds = true, .vfrac = 0.4, .streams_only = true,
                                                         .vanishing_share = 0.06, .pressures = true, .p_update = true,
                                                         .algorithm = "NEWTON", .trays_from = 2},
                                           // Thermal Murphree efficiencies on its trays: the rising vapour's
                                           // temperature and enthalpy on the stage below's vapour temperature.
                                           EoSolveColumn{.label = "PumparoundValveTraysThermalMurphree",
                                                         .example = "examples/benzene-toluene-pumparound.toml",
                                                         .vanishing_share = 0.06, .pressures = true, .p_update = true,
                                                         .efficiency = "TH-MURPHREE", .algorithm = "NEWTON",
                                                         .trays_from = 2},
                                           // Two liquids on the rated trays of a three-phase column: the
                                           // liquid rows' entries on both liquids' flows. (the feed's vapour
                                           // part rises onto its stage: the column's split of the feed at its
                                           // bubble point differences its enthalpy slopes forward, to 3e-4)
                                           EoSolveColumn{.label = "WaterButanolValveTrays",
                                                         .example = "examples/water-butanol.toml", .jac_rel = 5e-4,
                                                         .vanishing_share = 0.06, .pressures = true, .p_update = true,
                                                         .algorithm = "3P-NEWTON", .trays_from = 4},
                                           // Its bed sized with its stages' hold-ups given: the diameter and
                                           // hold-up rows of a sized bed on the three-phase path.
                                           EoSolveColumn{.label = "AbsorberSizedBedWithAPumparound",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .vanishing_share = 0.03, .pressures = true, .p_update = true,
                                                         .bed = true, .given_holdup = true, .algorithm = "NEWTON",
                                                         .sized = true, .pumparound = true},
                                           // The packed absorber with a pumparound, its bottom stage rated:
                                           // the rising gas's rows on the gas feed's unknowns, its pressure
                                           // the stage's own. (the gas brings no oil, the oil no gas: their
                                           // flows' entries vanish)
                                           EoSolveColumn{.label = "AbsorberBedWithAPumparound",
                                                         .example = "examples/absorber-recovery-sumrates.toml",
                                                         .vanishing_share = 0.03, .pressures = true, .p_update = true, .bed = true,
                                                         .algorithm = "NEWTON", .pumparound = true},
                                           // The rate law's entries for the liquid hold-up of stages 4 to 8.
                                           EoSolveColumn{"ButaneKinetic", "examples/butane-isomerisation-kinetic.toml"},
                                           // The same on the three-phase path, and for a vapour hold-up.
                                           // (the feed brings no isobutane, the total condenser makes no
                                           // vapour: their entries vanish)
                                           EoSolveColumn{.label = "ButaneKineticThreePhase",
                                                         .example = "examples/butane-isomerisation-kinetic.toml",
                                                         .vanishing_share = 0.06, .algorithm = "3P-NEWTON"},
                                           EoSolveColumn{.label = "ButaneVapourKineticsThreePhase",
                                                         .example = "examples/butane-isomerisation-kinetic.toml",
                                                         .vanishing_share = 0.06, .vapour_kinetics = true,
                                                         .algorithm = "3P-NEWTON"},
                                           // A conversion on the feed stage: through the n-butane's
                                           // inflow the feed's n-butane reaches the isobutane's and the
                                           // n-pentane's balances too; the feed entering whole, and
                                           // flashed by the open system (its parts' n-butane fractions),
                                           // as fractions and as component flows. (the feed brings no
                                           // isobutane: its fraction's entries vanish)
                                           EoSolveColumn{.label = "ButaneConversionFeed",
                                                         .example = "examples/butane-isomerisation.toml",
                                                         .vanishing_share = 0.03},
                                           EoSolveColumn{.label = "ButaneConversionOpenFeed",
                                                         .example = "examples/butane-isomerisation.toml",
                                                         .open_feeds = true, .vfrac = 0.4, .vanishing_share = 0.03},
                                           // The feed flashed by the column (the trays need its phases),
                                           // the stage pressures unknowns.
                                           EoSolveColumn{.label = "ButaneConversionFlashedFeedValveTrays",
                                                         .example = "examples/butane-isomerisation.toml",
                                                         .vanishing_share = 0.04, .pressures = true, .trays = true},
                                           EoSolveColumn{.label = "ButaneConversionOpenFeedAsComponentFlows",
                                                         .example = "examples/butane-isomerisation.toml",
                                                         .open_feeds = true, .vfrac = 0.4, .flow_form = true,
                                                         .vanishing_share = 0.04},
                                           EoSolveColumn{"EthanolWaterSubcooledToATemperature",
                                                         "examples/ethanol-water.toml", false, false, 1},
                                           EoSolveColumn{"EthanolWaterSubcooledByDegrees", "examples/ethanol-water.toml",
                                                         false, false, 2},
                                           // The recovery row's entries for the gas feed's unknowns. The
                                           // equation of state's K-value slopes of the nearly absent heavy
                                           // components on the top stage agree to 2e-4 only.
                                           EoSolveColumn{"AbsorberRecovery", "examples/absorber-recovery-sumrates.toml",
                                                         false, false, 0, 1e-8, 3e-4},
                                           // The flash rows and the stages' entries of open feeds: two
                                           // two-phase feeds (fraction form), and a subcooled one whose
                                           // vapour fraction is pinned.
                                           EoSolveColumn{"OpenTwoPhaseFeedsAtTwoPressures",
                                                         "examples/benzene-toluene.toml", true, false, 0, 1e-8, 1e-4,
                                                         true, 0.4},
                                           EoSolveColumn{"OpenSubcooledFeedOnStage", "examples/ethanol-water.toml",
                                                         false, true, 0, 1e-8, 1e-4, true, -1.0, "50 C"},
                                           // The distillate's share of the two feeds: its row's entries for
                                           // their unknowns.
                                           EoSolveColumn{"DistillateShareOfTwoFeeds", "examples/benzene-toluene.toml",
                                                         true, false, 0, 1e-8, 1e-4, false, -1.0, nullptr, true},
                                           // The same open feeds and share with the streams as component
                                           // flows.
                                           EoSolveColumn{"OpenFeedsAndShareAsComponentFlows",
                                                         "examples/benzene-toluene.toml", true, false, 0, 1e-8, 1e-4,
                                                         true, 0.4, nullptr, true, true},
                                           // The products' rows and the feed's way into its stage (its
                                           // columns by differences of the split). The reboiler's liquid
                                           // enthalpy and volume slopes in its fractions, as the
                                           // rate-based property routines give them, agree to 1e-3. Its
                                           // total condenser duty with its row (`--condenser-duty`).
                                           EoSolveColumn{.label = "RateBasedBenzeneToluene",
                                                         .example = "examples/benzene-toluene-rate-based.toml",
                                                         .jac_rel = 1e-3, .streams_only = true,
                                                         .condenser_duty = true},
                                           // Its feed flashed by the open system: the flash rows and the
                                           // parts' way into the two stages they reach.
                                           EoSolveColumn{.label = "RateBasedBenzeneTolueneOpenFeed",
                                                         .example = "examples/benzene-toluene-rate-based.toml",
                                                         .jac_rel = 1e-3, .open_feeds = true, .streams_only = true},
                                           EoSolveColumn{.label = "RateBasedOpenTwoPhaseFeed",
                                                         .example = "examples/benzene-toluene-rate-based.toml",
                                                         .jac_rel = 1e-3, .open_feeds = true, .vfrac = 0.4,
                                                         .streams_only = true},
                                           // Every column specification, the purity's target and the
                                           // subcooling among the unknowns: their rows' entries in them,
                                           // over the whole column.
                                           EoSolveColumn{.label = "RateBasedSpecificationsAndSubcooling",
                                                         .example = "examples/benzene-toluene-rate-based.toml",
                                                         .subcool = 2, .jac_rel = 1e-3, .purity = true,
                                                         .purity_target = 0.95,
                                                         .subcool_unknowns = true, .column_specs = true,
                                                         .specs_only = true},
                                           // A pumparound's flow held as an unknown beside the total
                                           // condenser duty: its row's entry in it.
                                           EoSolveColumn{.label = "RateBasedPumparoundFlow",
                                                         .example = "examples/benzene-toluene-rate-based.toml",
                                                         .jac_rel = 1e-3, .pumparound = true, .specs_only = true,
                                                         .condenser_duty = true},
                                           // (a thermosyphon's vapour fraction likewise)
                                           EoSolveColumn{.label = "RateBasedThermosyphonVapourFraction",
                                                         .example = "examples/benzene-toluene-rate-based.toml",
                                                         .jac_rel = 1e-3, .specs_only = true, .thermosyphon = true,
                                                         .condenser_duty = true},
                                           // Electrolyte films: the ions' rows and the potentials'.
                                           EoSolveColumn{.label = "RateBasedBrine",
                                                         .example = "examples/brine-methanol-rate-based.toml",
                                                         .jac_rel = 1e-3, .streams_only = true},
                                           // Both feeds flashed by the open system, the gas without ions
                                           // (their fractions in the gas and in every vapour vanish: a
                                           // sixteenth of the entries).
                                           EoSolveColumn{.label = "RateBasedCarbonDioxideIntoWaterOpenFeeds",
                                                         .example = "examples/carbon-dioxide-water-rate-based.toml",
                                                         .jac_rel = 1e-3, .open_feeds = true, .streams_only = true,
                                                         .vanishing_share = 0.07}),
                         [](const ::testing::TestParamInfo<EoSolveColumn>& i) { return std::string(i.param.label); });

namespace {

// The names the block wrote into one of its name areas (64 characters each).
std::vector<std::string> eo_ratio_names(kdx::test::HostRun& r, int word, Int n) {
  const char* c = reinterpret_cast<const char*>(eo_solve_real(r, word));
  std::vector<std::string> out;
  for (Int k = 0; k < n && c != nullptr; ++k) {
    std::string s(c + 64 * k, c + 64 * (k + 1));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    out.push_back(s);
  }
  return out;
}

// The open system of a converged column as the flowsheet first sees it: after the unit solve, its
// names, values, pattern and records (with `pressures`, the stage pressures as unknowns too).
struct OpenSystem {
  Int nvar = 0, neqn = 0, nnz = 0;
  std::vector<std::string> vn;
  std::vector<Int> kind;
  std::vector<Real> x;
  std::vector<Int> rows, cols;
  // What the flowsheet holds: the feed stream's unknowns (names starting `feed`) and the given
  // quantities.
  std::vector<size_t> held(const std::string& feed) const {
    std::vector<size_t> h;
    for (size_t k = 0; k < vn.size(); ++k)
      if (vn[k].rfind(feed, 0) == 0 || kind[k] == 1 || kind[k] == 3) h.push_back(k);
    return h;
  }
};
void open_system(kdx::test::HostRun& r, bool pressures, OpenSystem& os) {
  kdx::host::EoRequests unit, first;
  unit.modular = true;
  kdx::test::eo_call(r, unit);
  ASSERT_EQ(r.status, 0) << r.messages;
  if (pressures) r.b.intv[1311 - 1] = 2;
  first.names = first.values_out = first.pattern = first.records = true;
  kdx::test::eo_call(r, first);
  ASSERT_EQ(r.status, 0) << r.messages;
  os.nvar = r.I(1101), os.neqn = r.I(1102), os.nnz = r.I(1103);
  os.vn = eo_ratio_names(r, 298, os.nvar);
  const Int* kind = eo_solve_int(r, 305);
  ASSERT_NE(kind, nullptr);
  os.kind.assign(kind, kind + os.nvar);
  os.x.assign(eo_solve_real(r, 294), eo_solve_real(r, 294) + os.nvar);
  os.rows.assign(eo_solve_int(r, 302), eo_solve_int(r, 302) + os.nnz);
  os.cols.assign(eo_solve_int(r, 303), eo_solve_int(r, 303) + os.nnz);
}

}  // namespace

// A distillate given as a share of the feed (D:F) is a row of the open system, not the rate the
// set-up derived from the feed: when the flowsheet moves the feed by a fifth, the open system's
// solution moves the distillate with it (a held rate would keep it), and the streams still close
// the column's component balances. A two-phase column under NEWTON, the three-phase
// water-butanol column under 3P-NEWTON and a rate-based column (whose ratio rows read the feed's
// own unknowns too).
struct FeedRatioColumn {
  const char* label;
  const char* example;
  const char* algorithm;
  const char* block;
  Real share;
  std::vector<const char*> comps;  // as the stream unknowns name them
};

class EoFeedRatio : public ::testing::TestWithParam<FeedRatioColumn> {};

TEST_P(EoFeedRatio, ADistillateShareFollowsAMovedFeed) {
  const FeedRatioColumn& c = GetParam();
  toml::table t = toml::parse_file((kEoSolveSource / c.example).string());
  toml::table& specs = *t["COLUMN"]["COL-SPECS"].as_table();
  specs.erase("D");
  specs.insert("D:F", c.share);
  if (c.algorithm) t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", c.algorithm);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  OpenSystem os;
  ASSERT_NO_FATAL_FAILURE(open_system(r, false, os));
  kdx::host::EoRequests both;
  const Int nvar = os.nvar, neqn = os.neqn, nnz = os.nnz;
  const std::vector<std::string>& vn = os.vn;
  const std::vector<std::string> en = eo_ratio_names(r, 300, neqn);
  auto has = [&](const std::string& part) {
    return std::any_of(en.begin(), en.end(), [&](const std::string& e) { return e.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("D:F"));
  EXPECT_FALSE(has("SPCEQN_DISTILL"));
  auto at = [&](const std::string& name) {
    const auto it = std::find(vn.begin(), vn.end(), name);
    EXPECT_NE(it, vn.end()) << name;
    return size_t(it - vn.begin());
  };
  const std::string b = c.block;
  const size_t pf = at(b + ".FEED.STR.MOLES"), pd = at(b + ".DIST.STR.MOLES"), pb = at(b + ".BTMS.STR.MOLES");
  std::vector<Real>& x = os.x;
  const std::vector<Int>& rows = os.rows;
  const std::vector<Int>& cols = os.cols;
  EXPECT_NEAR(x[pd] / x[pf], c.share, 1e-6);
  const Real d0 = x[pd];
  // The flowsheet holds the feed's unknowns, its flow now a fifth larger, and the given quantities.
  const std::vector<size_t> held = os.held(b + ".FEED.STR.");
  ASSERT_EQ(Int(held.size()) + neqn, nvar);
  std::vector<Real> target(x);
  target[pf] *= 1.2;
  both.residuals = both.jacobian = true;
  Real worst = 1.0;
  const HeldSystem sys{nvar, neqn, nnz, rows, cols, held, target};
  for (int it = 0; it < 20 && worst > 1e-10; ++it) {
    Real rows_worst = 0.0;
    ASSERT_NO_FATAL_FAILURE(held_newton_step(r, both, sys, x, worst, rows_worst));
  }
  EXPECT_LE(worst, 1e-10);
  EXPECT_NEAR(x[pd] / x[pf], c.share, 1e-9);
  EXPECT_NEAR(x[pd] / d0, 1.2, 1e-6);
  // Each component: feed = distillate + bottoms (flows times fractions).
  for (const char* comp : c.comps) {
    const std::string k = comp;
    const Real in = x[pf] * x[at(b + ".FEED.STR." + k)];
    const Real out = x[pd] * x[at(b + ".DIST.STR." + k)] + x[pb] * x[at(b + ".BTMS.STR." + k)];
    EXPECT_NEAR(out, in, 1e-9 * in) << comp;
  }
}

// A conversion on the feed stage converts a share of the key's inflow, the feed's n-butane among
// it: when the flowsheet moves the feed, the Jacobian must carry the feed's way into every balance
// the conversion touches. From the polished answer, one Newton step after a feed move of d leaves
// the rows off by a multiple of d squared (a step that misses those entries leaves them off by a
// multiple of d): ten times the move, a hundred times the misfit. The answer conserves the
// butanes' moles.
TEST(EoConversion, AMovedFeedIsTakenInQuadraticSteps) {
  toml::table t = toml::parse_file((kEoSolveSource / "examples/butane-isomerisation.toml").string());
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  OpenSystem os;
  ASSERT_NO_FATAL_FAILURE(open_system(r, false, os));
  const auto at = [&](const std::string& name) {
    const auto it = std::find(os.vn.begin(), os.vn.end(), name);
    EXPECT_NE(it, os.vn.end()) << name;
    return size_t(it - os.vn.begin());
  };
  const size_t pf = at("ISOM.FEED.STR.MOLES");
  const std::vector<size_t> held = os.held("ISOM.FEED.STR.");
  ASSERT_EQ(Int(held.size()) + os.neqn, os.nvar);
  kdx::host::EoRequests both;
  both.residuals = both.jacobian = true;
  // The column's own answer polished to round-off.
  std::vector<Real> x(os.x);
  Real worst = 1.0, rows_worst = 0.0;
  const HeldSystem still{os.nvar, os.neqn, os.nnz, os.rows, os.cols, held, os.x};
  for (int it = 0; it < 6 && worst > 1e-13; ++it) ASSERT_NO_FATAL_FAILURE(held_newton_step(r, both, still, x, worst, rows_worst));
  ASSERT_LE(worst, 1e-12);
  const auto misfit_after_a_step = [&](Real d) {
    std::vector<Real> target(x), y(x);
    target[pf] *= 1.0 + d;
    const HeldSystem moved{os.nvar, os.neqn, os.nnz, os.rows, os.cols, held, target};
    Real w = 0.0, rw = 0.0;
    held_newton_step(r, both, moved, y, w, rw);
    Real m = 0.0;
    for (Real f : eo_solve_residuals(r, y, os.neqn)) m = std::max(m, std::fabs(f));
    return m;
  };
  const Real small = misfit_after_a_step(1e-5), large = misfit_after_a_step(1e-4);
  EXPECT_GT(large, 50.0 * small) << small << " " << large;
  EXPECT_LT(large, 1e-5);
  const auto flow = [&](const char* s, const char* c) {
    return x[at(std::string("ISOM.") + s + ".STR.MOLES")] * x[at(std::string("ISOM.") + s + ".STR." + c)];
  };
  const Real butanes_in = flow("FEED", "ISOBUTAN") + flow("FEED", "N-BUTANE");
  const Real butanes_out = flow("DIST", "ISOBUTAN") + flow("DIST", "N-BUTANE") + flow("BTMS", "ISOBUTAN") +
                           flow("BTMS", "N-BUTANE");
  EXPECT_NEAR(butanes_out, butanes_in, 1e-12 * butanes_in);
  EXPECT_GT(flow("DIST", "ISOBUTAN") + flow("BTMS", "ISOBUTAN"), 0.05 * flow("FEED", "N-BUTANE"));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, EoFeedRatio,
    ::testing::Values(FeedRatioColumn{"BenzeneToluene", "examples/benzene-toluene.toml", "NEWTON", "BT", 0.5,
                                      {"BENZENE", "TOLUENE"}},
                      FeedRatioColumn{"WaterButanolThreePhase", "examples/water-butanol.toml", "3P-NEWTON", "WB", 0.2,
                                      {"WATER", "1-BUTANO", "METHANOL"}},
                      FeedRatioColumn{"BenzeneTolueneRateBased", "examples/benzene-toluene-rate-based.toml", nullptr,
                                      "BTRB", 0.5, {"BENZENE", "TOLUENE"}}),
    [](const ::testing::TestParamInfo<FeedRatioColumn>& i) { return std::string(i.param.label); });

// The stage pressures as unknowns of the open system: at the converged column every row holds,
// and when the flowsheet raises the held top pressure the solved column moves every stage by as
// much (the sections' drops held), its products leave at their stages' pressures, and its stages
// run hotter (benzene and toluene boil higher), its balances closed.
TEST(EoPressures, ARaisedTopPressureMovesEveryStage) {
  toml::table t = toml::parse_file((kEoSolveSource / "examples/benzene-toluene.toml").string());
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  OpenSystem os;
  ASSERT_NO_FATAL_FAILURE(open_system(r, true, os));
  const std::vector<std::string>& vn = os.vn;
  std::vector<Real>& x = os.x;
  kdx::host::EoRequests both;
  auto ends = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  auto at = [&](const std::string& tail) {
    for (size_t k = 0; k < vn.size(); ++k)
      if (ends(vn[k], tail)) return k;
    ADD_FAILURE() << tail;
    return size_t(0);
  };
  const Int nstg = r.I(1);
  std::vector<size_t> pres;
  for (Int j = 1; j <= nstg; ++j) pres.push_back(at("PRES_" + std::to_string(j)));
  const size_t top = at("PSPEC_1");
  const Real sp = DU_RDREA4.r(15);
  // The feed's unknowns and the given quantities (the top pressure, the sections' drops) held.
  const std::vector<size_t> held = os.held("BT.FEED.STR.");
  ASSERT_EQ(Int(held.size()) + os.neqn, os.nvar);
  EXPECT_NE(std::find(held.begin(), held.end(), top), held.end());
  const std::vector<Real> x0 = x;
  std::vector<Real> target(x);
  const Real raise = 10000.0;  // N/m2
  target[top] += raise / sp;
  both.residuals = both.jacobian = true;
  Real worst = 1.0, first_norm = -1.0;
  const HeldSystem sys{os.nvar, os.neqn, os.nnz, os.rows, os.cols, held, target};
  for (int it = 0; it < 20 && worst > 1e-10; ++it) {
    Real rows_worst = 0.0;
    ASSERT_NO_FATAL_FAILURE(held_newton_step(r, both, sys, x, worst, rows_worst));
    if (first_norm < 0.0) first_norm = rows_worst;
  }
  // The closed column satisfies the open rows with its pressures as unknowns.
  EXPECT_LE(first_norm, 1e-6);
  EXPECT_LE(worst, 1e-10);
  for (Int j = 1; j <= nstg; ++j) {
    const size_t p = pres[size_t(j - 1)];
    EXPECT_NEAR((x[p] - x0[p]) * sp, raise, 1e-6 * raise) << "stage " << j;
  }
  EXPECT_NEAR(x[pres[0]] * sp, x[top] * sp, 1e-6);
  // Products at their stages' pressures; the stages hotter.
  EXPECT_NEAR(x[at("BT.DIST.STR.PRES")], x[pres[0]], 1e-9 * x[pres[0]]);
  EXPECT_NEAR(x[at("BT.BTMS.STR.PRES")], x[pres[size_t(nstg - 1)]], 1e-9 * x[pres[0]]);
  EXPECT_GT(x[at("BT.DIST.STR.TEMP")], x0[at("BT.DIST.STR.TEMP")]);
  EXPECT_GT(x[at("BT.BTMS.STR.TEMP")], x0[at("BT.BTMS.STR.TEMP")]);
  const size_t pf = at("BT.FEED.STR.MOLES"), pd = at("BT.DIST.STR.MOLES"), pb = at("BT.BTMS.STR.MOLES");
  for (const char* c : {"BENZENE", "TOLUENE"}) {
    const Real in = x[pf] * x[at(std::string("BT.FEED.STR.") + c)];
    const Real out = x[pd] * x[at(std::string("BT.DIST.STR.") + c)] + x[pb] * x[at(std::string("BT.BTMS.STR.") + c)];
    EXPECT_NEAR(out, in, 1e-9 * in) << c;
  }
}

// Sized sections that set the pressures: every stage of the open system is sized for its own
// loads (the diameter the closed sizing reports for it) and its drop on that tray or bed steps the
// pressure to the stage below; solved, the open system lands on the closed column's pressures.
TEST(EoHydraulics, SizedStagesStepThePressuresByTheirOwnDrops) {
  struct Case {
    EoSolveColumn column;
    const char* family;
    Real low, high;  // a stage's drop (Pa): sieve trays at 80 % of flooding, 0.5 m of Pall rings
  };
  const Case cases[] = {
      {EoSolveColumn{.label = "SizedTrays", .example = "examples/benzene-toluene-tray-sizing.toml", .p_update = true},
       "T-SIZE", 500.0, 1500.0},
      {EoSolveColumn{.label = "SizedBed", .example = "examples/benzene-toluene-packing-rating.toml", .p_update = true,
                     .sized = true},
       "P-SIZE", 100.0, 600.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.family);
    int rc = 0, rc_run = 0;
    const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", eo_solve_copy(k.column, false)}, rc);
    const kdx::test::Json run = kdx::test::command_json({"run", "--json", eo_solve_copy(k.column, true)}, rc_run);
    ASSERT_EQ(rc, 0) << eo["message"].str;
    ASSERT_EQ(rc_run, 0);
    std::map<std::string, Real> v;
    for (const auto& u : eo["variables"].arr) v[u["name"].str] = u["value"].n();
    const auto& open = eo["results"]["stages"].arr;
    const auto& closed = run["stages"].arr;
    ASSERT_EQ(open.size(), closed.size());
    for (size_t j = 0; j < open.size(); ++j) EXPECT_NEAR(open[j]["P"].n(), closed[j]["P"].n(), 1e-4) << j + 1;
    const kdx::test::Json& sec = run["sections"].arr.at(0);
    const Int first = Int(sec["first_stage"].n()), last = Int(sec["last_stage"].n());
    Real largest = 0.0;
    for (Int j = first; j <= last; ++j) {
      const std::string d = "BT.BLK." + std::string(k.family) + "_" + std::to_string(j) + "_DIAM-SZ";
      ASSERT_TRUE(v.count(d)) << d;
      largest = std::max(largest, v[d]);
      // A sized tray stage's diameter is the sizing profile's.
      if (std::string(k.family) == "T-SIZE") {
        ASSERT_EQ(sec["stages"].arr.size(), size_t(last - first + 1));
        EXPECT_LT(eo_solve_rel(v[d], sec["stages"].arr[size_t(j - first)]["diameter"].n()), 1e-7) << j;
      }
      const Real step = open[size_t(j)]["P"].n() - open[size_t(j - 1)]["P"].n();
      EXPECT_GT(step, k.low) << j;
      EXPECT_LT(step, k.high) << j;
    }
    // The section's diameter is its largest stage's.
    EXPECT_LT(eo_solve_rel(largest, sec["diameter"].n()), 1e-7);
    // The drops, not the input's 0.1 psi a stage, set the pressures below the section's top.
    const Real given = 0.1 * 6894.757 * Real(last - first + 1);
    EXPECT_GT(std::fabs(open[size_t(last)]["P"].n() - open[size_t(first - 1)]["P"].n() - given), 500.0);
  }
}

// Valve trays that set the pressures, their section taken down to the reboiler: no vapour rises
// into the reboiler stage, so it has no tray to rate and its drop would move no pressure. The
// column is the one whose trays end a stage above (the input check says the reboiler is not
// rated; the run goes on), closed and open alike; before, the closed rating failed the run (-22).
TEST(EoHydraulics, TraysDownToTheReboilerRateTheStagesAboveIt) {
  const EoSolveColumn down{.label = "ValveTraysToTheReboiler", .example = "examples/benzene-toluene-valve-trays.toml",
                           .to_reboiler = true};
  const EoSolveColumn above{.label = "ValveTrays", .example = "examples/benzene-toluene-valve-trays.toml"};
  int rc = 0;
  std::string said;
  const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", eo_solve_copy(down, false)}, rc);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", eo_solve_copy(down, true)}, rc, &said);
  EXPECT_NE(said.find("RATING CALCULATIONS MAY NOT BE PERFORMED FOR THE REBOILER"), std::string::npos);
  const kdx::test::Json ref = kdx::test::command_json({"run", "--json", eo_solve_copy(above, true)}, rc);
  ASSERT_EQ(run["status"].n(), 0) << run["message"].str;
  ASSERT_EQ(ref["status"].n(), 0);
  ASSERT_EQ(eo["status"].n(), 0) << eo["message"].str;
  EXPECT_LE(eo["residual_norm"].n(), 1e-9);
  for (const auto& u : eo["variables"].arr) EXPECT_EQ(u["name"].str.find("T-RATE_15_"), std::string::npos);
  const auto& open = eo["results"]["stages"].arr;
  ASSERT_EQ(open.size(), run["stages"].arr.size());
  for (size_t j = 0; j < open.size(); ++j) {
    EXPECT_NEAR(run["stages"].arr[j]["P"].n(), ref["stages"].arr[j]["P"].n(), 1e-9) << j + 1;
    EXPECT_NEAR(run["stages"].arr[j]["T"].n(), ref["stages"].arr[j]["T"].n(), 1e-9) << j + 1;
    EXPECT_NEAR(open[j]["P"].n(), run["stages"].arr[j]["P"].n(), 1e-4) << j + 1;
    EXPECT_NEAR(open[j]["T"].n(), run["stages"].arr[j]["T"].n(), 1e-6) << j + 1;
  }
}

// Valve trays that set the pressures from a condenser that decants free water: the condenser's
// liquid on its tray is the hydrocarbon liquid with its distillate and the decanted water beside
// it. The closed methods rate it alike between their iterations and at the end (before, the
// iterations left the distillate out of it, and NEWTON the water too: stage 2 sat 10 Pa low, and
// the open system did not land on the column), and the open system lands on them.
TEST(EoHydraulics, ARatedDecantingCondenserCarriesItsLiquidsOnItsTray) {
  const EoSolveColumn standard{.label = "DecantingCondenserTrays", .example = "examples/stabiliser-free-water.toml",
                               .tight = 1e-10, .p_update = true, .trays_from = 1};
  EoSolveColumn newton = standard;
  newton.label = "DecantingCondenserTraysNewton", newton.algorithm = "NEWTON";
  int rc = 0;
  std::string said;
  const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", eo_solve_copy(standard, false)}, rc);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", eo_solve_copy(standard, true)}, rc, &said);
  EXPECT_NE(said.find("RATING CALCULATIONS MAY NOT BE PERFORMED FOR THE CONDENSER"), std::string::npos);
  const kdx::test::Json nwt = kdx::test::command_json({"run", "--json", eo_solve_copy(newton, true)}, rc);
  ASSERT_EQ(run["status"].n(), 0) << run["message"].str;
  ASSERT_EQ(nwt["status"].n(), 0) << nwt["message"].str;
  ASSERT_EQ(eo["status"].n(), 0) << eo["message"].str;
  EXPECT_LE(eo["residual_norm"].n(), 1e-9);
  const auto& open = eo["results"]["stages"].arr;
  ASSERT_EQ(open.size(), run["stages"].arr.size());
  for (size_t j = 0; j < open.size(); ++j) {
    EXPECT_NEAR(nwt["stages"].arr[j]["P"].n(), run["stages"].arr[j]["P"].n(), 1e-4) << j + 1;
    EXPECT_NEAR(nwt["stages"].arr[j]["T"].n(), run["stages"].arr[j]["T"].n(), 1e-6) << j + 1;
    EXPECT_NEAR(open[j]["P"].n(), run["stages"].arr[j]["P"].n(), 1e-4) << j + 1;
    EXPECT_NEAR(open[j]["T"].n(), run["stages"].arr[j]["T"].n(), 1e-6) << j + 1;
  }
  // The condenser's tray carries more liquid than the trays below it (its distillate and water
  // too): its drop is the larger.
  const Real d1 = run["stages"].arr[1]["P"].n() - run["stages"].arr[0]["P"].n();
  const Real d2 = run["stages"].arr[2]["P"].n() - run["stages"].arr[1]["P"].n();
  EXPECT_GT(d1, d2);
  std::map<std::string, Real> v;
  for (const auto& u : eo["variables"].arr) v[u["name"].str] = u["value"].n();
  EXPECT_TRUE(v.count("STAB.BLK.T-RATE_L_1_MASS"));
}

// The values request hands the open system the point the column was solved at, the pressures its
// sections set included (not the input's profile): a column converged tightly with its rated bed,
// or its sized trays, setting the pressures needs no open step.
TEST(EoHydraulics, TheSolvedPressuresAreHandedIn) {
  for (const char* example : {"examples/benzene-toluene-packing-rating.toml", "examples/benzene-toluene-tray-sizing.toml"}) {
    SCOPED_TRACE(example);
    toml::table t = eo_solve_input(EoSolveColumn{.label = "Handed", .example = example, .p_update = true});
    t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
    t["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-10);
    const char* dir = std::getenv("TEST_TMPDIR");
    const fs::path file = fs::path(dir ? dir : "/tmp") / "eo-handed-pressures.toml";
    std::ofstream(file) << t;
    int rc = 0;
    const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", file.string()}, rc);
    ASSERT_EQ(rc, 0) << eo["message"].str;
    EXPECT_EQ(eo["iterations"].n(), 0);
    EXPECT_LE(eo["residual_norm"].n(), 1e-8);
  }
}

// A state at which a bed's stage has no drop (its vapour denser than its liquid): the hydraulic
// rows cannot be evaluated, and the residual request fails saying why, rather than handing back
// rows without their drops.
TEST(EoHydraulics, AStageWithoutADropFailsTheRowsNamed) {
  toml::table t = eo_solve_input(EoSolveColumn{.label = "Bed", .example = "examples/benzene-toluene-packing-rating.toml",
                                               .p_update = true});
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::host::EoRequests unit, first, res;
  unit.modular = true;
  kdx::test::eo_call(r, unit);
  ASSERT_EQ(r.status, 0) << r.messages;
  first.names = first.values_out = true;
  kdx::test::eo_call(r, first);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nvar = r.I(1101);
  const std::vector<std::string> vn = eo_ratio_names(r, 298, nvar);
  Real* x = eo_solve_real(r, 294);
  size_t vden = vn.size(), lden = vn.size();
  for (size_t k = 0; k < vn.size(); ++k) {
    if (vn[k] == "BT.BLK.P-RATE_VTO_5_DEN") vden = k;
    if (vn[k] == "BT.BLK.P-RATE_L_5_DEN") lden = k;
  }
  ASSERT_LT(vden, vn.size());
  ASSERT_LT(lden, vn.size());
  res.residuals = true;
  kdx::test::eo_call(r, res);
  ASSERT_EQ(r.status, 0) << r.messages;
  x[vden] = 2.0 * x[lden];
  kdx::test::eo_call(r, res);
  EXPECT_EQ(r.status, -9993);
  EXPECT_NE(r.messages.find("GIVES NO PRESSURE DROP"), std::string::npos) << r.messages;
}

// A rated bed that sets the pressures, its stages' hold-ups given: the open system carries each
// packed stage's liquid hold-up; solved (every row to round-off), it lands on the closed NEWTON
// column, and each hold-up is the closed rating's (the liquid the bed holds at the stage's flows,
// in kmol).
TEST(EoHoldUps, APackedStagesHoldUpIsTheRatingsLiquid) {
  toml::table t = eo_solve_input(EoSolveColumn{.label = "Bed", .example = "examples/benzene-toluene-packing-rating.toml",
                                               .p_update = true});
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
  t["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-10);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  // The closed rating's hold-ups of stages 2 to 14 (volumes), in kmol at the stage liquid's
  // density and molecular weight (the stage lists at INTV 1058 and 1065).
  const Int rated = r.b.intv[1212 - 1], rhol = r.b.intv[1058 - 1], mwl = r.b.intv[1065 - 1];
  ASSERT_GE(rated, 1);
  ASSERT_GE(rhol, 1);
  ASSERT_GE(mwl, 1);
  std::vector<Real> closed(16, 0.0);
  for (Int j = 2; j <= 14; ++j)
    closed[size_t(j)] =
        r.b.realv[size_t(rated + j - 2)] * r.b.realv[size_t(rhol + j - 2)] / r.b.realv[size_t(mwl + j - 2)];
  ASSERT_NO_FATAL_FAILURE(eo_give_holdups(r));
  OpenSystem os;
  ASSERT_NO_FATAL_FAILURE(open_system(r, true, os));
  const std::vector<size_t> held = os.held("BT.FEED.STR.");
  ASSERT_EQ(Int(held.size()) + os.neqn, os.nvar);
  kdx::host::EoRequests both;
  both.residuals = both.jacobian = true;
  const HeldSystem sys{os.nvar, os.neqn, os.nnz, os.rows, os.cols, held, os.x};
  std::vector<Real>& x = os.x;
  Real worst = 1.0;
  for (int it = 0; it < 20 && worst > 1e-10; ++it) {
    Real rows_worst = 0.0;
    ASSERT_NO_FATAL_FAILURE(held_newton_step(r, both, sys, x, worst, rows_worst));
  }
  EXPECT_LE(worst, 1e-10);
  Int found = 0;
  for (Int j = 2; j <= 14; ++j) {
    const std::string tail = "_" + std::to_string(j) + "_LIQ-HLD";
    for (size_t k = 0; k < os.vn.size(); ++k) {
      const std::string& n = os.vn[k];
      if (n.size() < tail.size() || n.compare(n.size() - tail.size(), tail.size(), tail) != 0) continue;
      ++found;
      ASSERT_GT(closed[size_t(j)], 0.0) << j;
      EXPECT_NEAR(x[k], closed[size_t(j)], 1e-6 * closed[size_t(j)]) << n;
    }
  }
  EXPECT_EQ(found, 13);
}

// The liquid hold-up of the kinetic stages is the flowsheet's to hold: raised from 2 to 4 kmol in
// the open system, the rate law isomerises more n-butane, and the open solve is the closed column
// given that hold-up.
// A rated packed section's HOLDUP gives each of its stages that hold-up in the stage list the
// open system reads; the stages outside it stay missing (no hold-up unknown). A section that is
// not a rated bed, or a hold-up that is not positive, is refused by its key.
TEST(EoHoldUps, ASectionsHoldUpKeyGivesItsStages) {
  kdx::host::start_engine("", "", false);
  auto translated = [](const char* mode, double holdup, kdx::host::Block& b, kdx::host::InputError& err) {
    toml::table t = toml::parse_file((kEoSolveSource / "examples/benzene-toluene-packing-rating.toml").string());
    toml::table& sec = *(*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
    sec.insert_or_assign("MODE", mode);
    sec.insert_or_assign("HOLDUP", holdup);
    kdx::host::Translation tr;
    return kdx::host::translate(t, b, tr, err);
  };
  {
    kdx::host::Block b;
    kdx::host::InputError err;
    ASSERT_TRUE(translated("RATING", 1.5, b, err)) << err.key << ": " << err.problem;
    const Int at = b.intv[1463 - 1];
    ASSERT_GE(at, 1);
    ASSERT_GE(static_cast<Int>(b.realv.size()), at + 16);
    const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
    for (Int j = 1; j <= 17; ++j) {
      SCOPED_TRACE(j);
      const Real v = b.realv[size_t(at + j - 2)];
      if (j >= 2 && j <= 14) EXPECT_DOUBLE_EQ(v, 1.5);
      else EXPECT_EQ(v, miss);
    }
  }
  struct Refused {
    const char* mode;
    double holdup;
    const char* why;
  };
  for (const Refused& c : {Refused{"SIZING", 1.0, "rated packed section"}, Refused{"RATING", 0.0, "positive"},
                           Refused{"RATING", -2.0, "positive"}}) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.holdup));
    kdx::host::Block b;
    kdx::host::InputError err;
    EXPECT_FALSE(translated(c.mode, c.holdup, b, err));
    EXPECT_EQ(err.key, "COLUMN.INTERNALS[1].HOLDUP");
    EXPECT_NE(err.problem.find(c.why), std::string::npos) << err.problem;
  }
}

// A stage's held liquid is in kmol: its unknown carries the unit table's mole hold-up type (51),
// not the volume's (27). About 0.2 to 0.4 kmol a stage: 1.54 m2 of column, 0.5 m of bed, a few
// per cent of it liquid at 780 kg/m3 and 80 to 90 kg/kmol.
TEST(EoHoldUps, AHeldLiquidIsTypedInMoles) {
  toml::table t = eo_solve_input(EoSolveColumn{.label = "Held", .example = "examples/benzene-toluene-packing-rating.toml",
                                               .p_update = true});
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
  (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("HOLDUP", 1.0);
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path file = fs::path(dir ? dir : "/tmp") / "eo-held-liquid-type.toml";
  std::ofstream(file) << t;
  int rc = 0;
  const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", file.string()}, rc);
  ASSERT_EQ(rc, 0) << eo["message"].str;
  Int held = 0;
  for (const auto& u : eo["variables"].arr) {
    if (u["name"].str.find("_LIQ-HLD") == std::string::npos) continue;
    ++held;
    EXPECT_EQ(u["type"].n(), 51) << u["name"].str;
    EXPECT_GT(u["value"].n(), 0.15) << u["name"].str;
    EXPECT_LT(u["value"].n(), 0.5) << u["name"].str;
  }
  EXPECT_EQ(held, 13);
}

TEST(EoHoldUps, ARaisedHoldUpIsTheColumnWithThatHoldUp) {
  const fs::path src = kEoSolveSource / "examples/butane-isomerisation-kinetic.toml";
  toml::table base = toml::parse_file(src.string());
  base["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-10);
  kdx::test::HostRun r;
  kdx::test::run_column(base, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  OpenSystem os;
  ASSERT_NO_FATAL_FAILURE(open_system(r, false, os));
  const std::vector<std::string>& vn = os.vn;
  std::vector<Real>& x = os.x;
  kdx::host::EoRequests both;
  auto at = [&](const std::string& name) {
    for (size_t k = 0; k < vn.size(); ++k)
      if (vn[k].find(name) != std::string::npos) return k;
    ADD_FAILURE() << name;
    return size_t(0);
  };
  // (a hold-up given in moles is named so)
  const size_t hold = at("MOLE_LHLDP_4_8");
  EXPECT_NEAR(x[hold], 2.0, 1e-12);
  const std::vector<size_t> held = os.held("ISOMK.FEED.STR.");
  ASSERT_EQ(Int(held.size()) + os.neqn, os.nvar);
  EXPECT_NE(std::find(held.begin(), held.end(), hold), held.end());
  const std::vector<Real> x0 = x;
  std::vector<Real> target(x);
  target[hold] = 4.0;
  both.residuals = both.jacobian = true;
  Real worst = 1.0;
  const HeldSystem sys{os.nvar, os.neqn, os.nnz, os.rows, os.cols, held, target};
  Real first_rows = -1.0;
  for (int it = 0; it < 20 && worst > 1e-10; ++it) {
    Real rows_worst = 0.0;
    ASSERT_NO_FATAL_FAILURE(held_newton_step(r, both, sys, x, worst, rows_worst));
    if (it == 0) first_rows = rows_worst;
  }
  EXPECT_LE(worst, 1e-10);
  // The rows hold at the solved column the flowsheet took over: its packed flows are the
  // column's own, reaction included.
  EXPECT_LE(first_rows, 1e-9);
  const size_t d = at("ISOMK.DIST.STR.MOLES"), b = at("ISOMK.BTMS.STR.MOLES"), f = at("ISOMK.FEED.STR.MOLES");
  const auto flow = [&](const std::vector<Real>& v, size_t p, const char* c) {
    const std::string s = vn[p].substr(0, vn[p].size() - 5);  // the stream's prefix, "MOLES" off
    return v[p] * v[at(s + c)];
  };
  const Real made = flow(x, d, "ISOBUTAN") + flow(x, b, "ISOBUTAN") - flow(x, f, "ISOBUTAN");
  const Real made0 = flow(x0, d, "ISOBUTAN") + flow(x0, b, "ISOBUTAN") - flow(x0, f, "ISOBUTAN");
  EXPECT_GT(made, 1.05 * made0);
  EXPECT_NEAR(flow(x, f, "N-BUTANE") - flow(x, d, "N-BUTANE") - flow(x, b, "N-BUTANE"), made, 1e-9 * flow(x, f, "N-BUTANE"));

  // The closed column given 4 kmol, to the same tolerance (its run resets the open system's scales).
  const Real sf = DU_RDREA4.r(3), st = DU_RDREA4.r(5);
  toml::table t = base;
  (*t["COLUMN"]["HOLD-UP"].as_array())[0].as_table()->insert_or_assign("MOLE-LHLDP", 4.0);
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path file = fs::path(dir ? dir : "/tmp") / "eo-holdup-4-kmol.toml";
  std::ofstream(file) << t;
  int rc = 0;
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", file.string()}, rc);
  ASSERT_EQ(rc, 0);
  for (const auto& s : run["streams"].arr) {
    if (s["id"].str != "DIST") continue;
    EXPECT_NEAR(x[d] * sf, s["flow"].n(), 1e-9 * s["flow"].n());
    EXPECT_NEAR(x[at("ISOMK.DIST.STR.ISOBUTAN")], s["x"]["ISOBUTANE"].n(), 1e-8);
    EXPECT_NEAR(x[at("ISOMK.DIST.STR.TEMP")] / st, s["T"].n(), 1e-6);
  }
}

// A feed that brings free water, flashed by the open system on its stage (a sixth of it water, at
// 100 C). The open system starts at the column's own flash of the feed (at the feed's enthalpy,
// with free water): its rows hold at the closed answer, and the free water and the hydrocarbon
// liquid at the flash temperature carry the feed's enthalpy. The stream separates its water as
// the column does (a water phase with a trace of hydrocarbon, where the column's is pure), so the
// flash is the stream's own temperature to a hundredth of a kelvin, in a two-phase column too (the
// stream's flash with one liquid holding all its water put the feed's enthalpy 8 K hotter).
class EoOpenFeedWithFreeWater : public ::testing::TestWithParam<const char*> {};

TEST_P(EoOpenFeedWithFreeWater, StartsAtTheColumnsOwnFlash) {
  toml::table t = eo_solve_input(EoSolveColumn{.label = "FreeWaterFeed", .example = "examples/stabiliser-free-water.toml",
                                               .on_stage = true, .temp = "100 C", .water = "20 kmol/hr"});
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", GetParam());
  t["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-10);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  r.b.intv[1303 - 1] = 1;
  OpenSystem os;
  ASSERT_NO_FATAL_FAILURE(open_system(r, false, os));
  const auto at = [&](const std::string& name) {
    for (size_t k = 0; k < os.vn.size(); ++k)
      if (os.vn[k] == name) return k;
    ADD_FAILURE() << name;
    return size_t(0);
  };
  const std::string fl = "STAB.BLK.FEED.", str = "STAB.FEED.STR.";
  const Real st = DU_RDREA4.r(5), sh = DU_RDREA4.r(4);
  const std::vector<Real> x0 = os.x;
  const Real T = x0[at(fl + "FL_TEMP")] / st, w = x0[at(fl + "FL_WFRAC")];
  EXPECT_NEAR(T, x0[at(str + "TEMP")] / st, 0.01);
  EXPECT_GT(w, 0.01);
  EXPECT_LE(x0[at(fl + "FL_VFRAC")], 0.0);
  // The parts' enthalpy from the property monitor at the flash: the hydrocarbon liquid and pure
  // water, in the shares the packed unknowns give them.
  // (the column's component list and the feed stage's property options, from its input words)
  const char* names[] = {"PROPANE", "ISOBUTAN", "N-BUTANE", "ISOPENTA", "N-PENTAN", "N-HEXANE", "WATER"};
  const Int nc = 7;
  std::vector<Real> xh(size_t(nc), 0.0), water(size_t(nc), 0.0);
  for (Int i = 0; i < nc; ++i) xh[size_t(i)] = x0[at(fl + names[i] + ".FL_LMFRC")];
  water[6] = 1.0;
  Real P = x0[at(fl + "FL_PRES")] * DU_RDREA4.r(15), hl = 0.0, hw = 0.0, dh = 0.0;
  // (free water under the free-water method of the stage's options)
  Int n = nc, one = 1, lvl = 0, ctl = 1, code = 1, status = 0;
  const Int* ids = &r.b.intv[size_t(KDXR_RDINDX.i(7) - 1)];
  const Int* opt = &r.b.intv[size_t(KDXR_RDINDX.i(20) - 1 + 6 * 4)];
  const Int fwopt[6] = {opt[4], 0, 0, 1, opt[4], opt[5]};
  PPMON_ENTHL(&T, &P, xh.data(), &n, ids, opt, &lvl, &ctl, &code, &hl, &dh, &status);
  PPMON_ENTHL(&T, &P, &water[6], &one, &ids[6], fwopt, &lvl, &ctl, &code, &hw, &dh, &status);
  const Real hf = x0[at(str + "ENTH")] * sh;
  EXPECT_NEAR((1.0 - w) * hl + w * hw, hf, 1e-9 * std::fabs(hf));
  // The rows hold at the packed closed answer; the open solve stays there.
  const std::vector<size_t> held = os.held(str);
  ASSERT_EQ(Int(held.size()) + os.neqn, os.nvar);
  kdx::host::EoRequests both;
  both.residuals = both.jacobian = true;
  const HeldSystem sys{os.nvar, os.neqn, os.nnz, os.rows, os.cols, held, os.x};
  Real worst = 1.0, first_rows = -1.0;
  for (int it = 0; it < 10 && worst > 1e-10; ++it) {
    Real rows_worst = 0.0;
    ASSERT_NO_FATAL_FAILURE(held_newton_step(r, both, sys, os.x, worst, rows_worst));
    if (it == 0) first_rows = rows_worst;
  }
  EXPECT_LE(first_rows, 1e-9);
  EXPECT_LE(worst, 1e-10);
  EXPECT_NEAR(os.x[at(fl + "FL_TEMP")], x0[at(fl + "FL_TEMP")], 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, EoOpenFeedWithFreeWater, ::testing::Values("NEWTON", "3P-NEWTON"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string s(i.param);
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

// A wide splitter of 20 hydrocarbons leaves heavy traces near 1e-30 at its top, which the open
// solve holds only to its absolute round-off: some came back at -1e-37 and the run ended -36 on
// the negative-fraction repair, and a trace's K as y/x was the ratio of two round-off numbers
// (9e11 for a K of 0.022). The open column ends 0, and every K, traces included, is the tight
// closed column's.
TEST(EoSolveTraces, AWideSplittersTracesKeepTheirKValues) {
  toml::table t = toml::parse_file((kEoSolveSource / "tests/cases/columns/wide-boiling-splitter.toml").string());
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path open = fs::path(dir ? dir : "/tmp") / "eo-traces.toml",
                 tight = fs::path(dir ? dir : "/tmp") / "eo-traces-tight.toml";
  std::ofstream(open) << t;
  t["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-8);
  t["COLUMN"].as_table()->insert_or_assign("MAXOL", 100);
  std::ofstream(tight) << t;
  int rc = 0, rc_run = 0;
  std::string said;
  const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", open.string()}, rc, &said);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", tight.string()}, rc_run);
  ASSERT_EQ(rc_run, 0) << run["message"].str;
  ASSERT_EQ(rc, 0) << eo["message"].str << said.substr(0, 600);
  EXPECT_EQ(said.find("MOLEFRACTION IS NEGATIVE"), std::string::npos) << said.substr(0, 600);
  const auto& open_stages = eo["results"]["stages"].arr;
  const auto& stages = run["stages"].arr;
  ASSERT_EQ(open_stages.size(), stages.size());
  int traces = 0;
  for (size_t j = 0; j < stages.size(); ++j) {
    EXPECT_NEAR(open_stages[j]["T"].n(), stages[j]["T"].n(), 1e-5) << j + 1;
    for (const auto& [c, k] : stages[j]["K"].obj) {
      traces += open_stages[j]["x"][c].n() < 1e-10 ? 1 : 0;
      EXPECT_NEAR(std::log(open_stages[j]["K"][c].n() / k.n()), 0.0, 1e-5) << j + 1 << " " << c;
    }
  }
  EXPECT_GT(traces, 100);
}
