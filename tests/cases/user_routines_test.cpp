// User routines named in the input (USER-ROUTINES): the host loads them from a shared library,
// refuses a missing file, a missing routine or one declared for another kind before the run, and
// registers the rest with the engine, which the model alone calls. The example library
// (tests/support/user_routines_example.cpp) restates Onda's packing correlations, the
// Chilton-Colburn analogy, Billet and Schultes' holdup and the AIChE tray correlations from their
// papers, so a column that takes them from the input must be the column of the built-in
// correlation: the user routine's layout (packing words, the tray tail of
// weir height, bubbling area, passes and weir length) and its parameters reach the routine as the
// built-in correlation sees them, and the Jacobian the first-order model of the user routine gives
// converges to the column of the difference Jacobian.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/dms/docall.h"
#include "engine/flash/records.h"
#include "engine/host/command.h"
#include "engine/props/thermo.h"
#include "engine/rxn/userkin.h"
#include "engine/umod/umod.h"
#include "src/records/records.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/raoult.h"
#include "tests/support/rate_based.h"
#include "tests/support/reactive_profiles.h"
#include "tests/support/user_library.h"
#include "src/shared/block_status.h"

namespace {

using kdx::Int;
using kdx::Real;

const std::filesystem::path kUserRtSource = KDX_SOURCE_DIR;

toml::table userrt_routine(const std::string& library, const std::string& routine) {
  toml::table e;
  e.insert_or_assign("LIBRARY", library);
  e.insert_or_assign("ROUTINE", routine);
  return e;
}

// Onda's constants as the example's routines take them: CL, CV, CS and the size in mm below
// which CS applies; the wetted area's 1.45.
toml::table userrt_onda(const std::string& library) {
  toml::table t;
  toml::table mtc = userrt_routine(library, "example_mtc");
  mtc.insert_or_assign("REAL-PARAMS", toml::array{0.0051, 5.23, 2.0});
  mtc.insert_or_assign("INT-PARAMS", toml::array{15});
  toml::table area = userrt_routine(library, "example_area");
  area.insert_or_assign("REAL-PARAMS", toml::array{1.45});
  t.insert_or_assign("MTRFC-CORR", mtc);
  t.insert_or_assign("INTFA-CORR", area);
  t.insert_or_assign("HTRFC-CORR", userrt_routine(library, "example_htc"));
  return t;
}

// The packed benzene-toluene splitter (25 mm Pall rings) rate-based, with Onda's correlations and
// the Chilton-Colburn analogy built in or from the user library, solved to a scaled error of 1e-10.
toml::table userrt_packed(bool user, bool numeric) {
  toml::table t = toml::parse_file((kUserRtSource / "examples/benzene-toluene-packing-rating.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("CALC-MODE", "RIG-RATE");
  col.insert_or_assign("RB-TOL", 1e-10);
  if (numeric) col.insert_or_assign("RB-JACOBIAN", "NUMERIC");
  toml::table& sec = *(*col["INTERNALS"].as_array())[0].as_table();
  sec.insert_or_assign("RATE-BASED", "YES");
  sec.insert_or_assign("MTRFC-CORR", user ? "USER" : "ONDA-68");
  sec.insert_or_assign("INTFA-CORR", user ? "USER" : "ONDA-68");
  sec.insert_or_assign("HTRFC-CORR", user ? "USER" : "CHILTON-COLB");
  if (user) t.insert_or_assign("USER-ROUTINES", userrt_onda(kdx::test::user_routines_library()));
  return t;
}

// The sieve-tray splitter of the tray-rating example rate-based, AIChE (1958) built in or from
// the user library.
toml::table userrt_trays(bool user) {
  toml::table t = toml::parse_file((kUserRtSource / "examples/benzene-toluene-tray-rating.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("CALC-MODE", "RIG-RATE");
  col.insert_or_assign("RB-TOL", 1e-10);
  toml::table& sec = *(*col["INTERNALS"].as_array())[0].as_table();
  sec.insert_or_assign("RATE-BASED", "YES");
  sec.insert_or_assign("MTRFC-CORR", user ? "USER" : "AICHE-58");
  if (user) {
    toml::table r;
    r.insert_or_assign("MTRFC-CORR", userrt_routine(kdx::test::user_routines_library(), "example_mtc"));
    t.insert_or_assign("USER-ROUTINES", r);
  }
  return t;
}

// The column of the built-in correlations and the column of the user routines both end 0 and
// agree, profile by profile, to the relative tolerance.
void userrt_same_column(const toml::table& builtin_table, const toml::table& user_table, Real tol) {
  kdx::test::HostRun builtin, user;
  kdx::test::run_column(builtin_table, builtin);
  ASSERT_EQ(builtin.status, 0) << builtin.messages;
  kdx::test::run_column(user_table, user);
  ASSERT_EQ(user.status, 0) << user.messages;
  const std::vector<Real> ref = kdx::test::rate_based_profiles(builtin), u = kdx::test::rate_based_profiles(user);
  ASSERT_EQ(u.size(), ref.size());
  for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(u[k], ref[k], tol * std::max(1.0, std::fabs(ref[k]))) << k;
}

TEST(UserRoutines, AFaultyRoutineIsRefusedBeforeTheRunByItsKey) {
  const std::string lib = kdx::test::user_routines_library();
  struct Case {
    const char* key;
    toml::table entry;
    const char* named;    // the key the refusal names
    const char* problem;  // a part of its reason
  };
  const auto with = [](toml::table e, const char* k, toml::node&& v) {
    e.insert_or_assign(k, std::move(v));
    return e;
  };
  const std::vector<Case> cases = {
      {"MTRFC-CORR", userrt_routine("/nonexistent/libnone.so", "example_mtc"), "USER-ROUTINES.MTRFC-CORR", "not found"},
      {"MTRFC-CORR", userrt_routine(lib, "no_such_routine"), "USER-ROUTINES.MTRFC-CORR",
       "has no routine no_such_routine"},
      {"MTRFC-CORR", userrt_routine(lib, "example_undeclared"), "USER-ROUTINES.MTRFC-CORR",
       "does not declare the argument count"},
      {"MTRFC-CORR", userrt_routine(lib, "example_misdeclared"), "USER-ROUTINES.MTRFC-CORR",
       "declared with 52 arguments; a routine of this kind takes 55"},
      {"HOLDUP-CORR", userrt_routine(lib, "example_area"), "USER-ROUTINES.HOLDUP-CORR",
       "declared with 52 arguments; a routine of this kind takes 47"},
      {"MTRFC-CORR", toml::table{{"ROUTINE", "example_mtc"}}, "USER-ROUTINES.MTRFC-CORR.LIBRARY", "missing"},
      {"MTRFC-CORR", toml::table{{"LIBRARY", lib}}, "USER-ROUTINES.MTRFC-CORR.ROUTINE", "missing"},
      {"MTRFC-CORR", with(userrt_routine(lib, "example_mtc"), "SPEED", toml::value<int64_t>(1)),
       "USER-ROUTINES.MTRFC-CORR.SPEED", "unknown key"},
      {"MTRFC-CORR", with(userrt_routine(lib, "example_mtc"), "REAL-PARAMS", toml::array{"a"}),
       "USER-ROUTINES.MTRFC-CORR.REAL-PARAMS[1]", "is not a number"},
      {"MTRFC-CORR", with(userrt_routine(lib, "example_mtc"), "INT-PARAMS", toml::array{1.5}),
       "USER-ROUTINES.MTRFC-CORR.INT-PARAMS[1]", "expected an integer"},
      {"KLL-CORR", userrt_routine(lib, "example_mtc"), "USER-ROUTINES.KLL-CORR", "unknown key"},
      // The liquid-liquid K routine takes its 18 references and names its stages.
      {"KLL", userrt_routine(lib, "example_mtc"), "USER-ROUTINES.KLL",
       "declared with 55 arguments; a routine of this kind takes 18"},
      {"KLL", userrt_routine(lib, "example_kll"), "USER-ROUTINES.KLL.STAGES", "missing"},
      {"KLL",
       with(userrt_routine(lib, "example_kll"), "STAGES", toml::array{toml::table{{"STAGE1", 5}, {"STAGE2", 3}}}),
       "USER-ROUTINES.KLL.STAGES[1]", "expected stages 1 <= STAGE1 <= STAGE2"},
      // The segment sizing routine takes its 37 references and no parameters.
      {"SIZING", userrt_routine(lib, "example_area"), "USER-ROUTINES.SIZING",
       "declared with 52 arguments; a routine of this kind takes 37"},
      {"SIZING", with(userrt_routine(lib, "example_sizing"), "REAL-PARAMS", toml::array{0.7}),
       "USER-ROUTINES.SIZING.REAL-PARAMS", "unknown key"},
  };
  for (const Case& c : cases) {
    toml::table t = userrt_trays(false);
    toml::table r;
    r.insert_or_assign(c.key, c.entry);
    t.insert_or_assign("USER-ROUTINES", r);
    kdx::test::HostRun run;
    kdx::test::run_column(t, run);
    EXPECT_EQ(run.status, -1) << c.named;
    EXPECT_EQ(run.messages.rfind(std::string(c.named) + ": ", 0), 0u) << run.messages;
    EXPECT_NE(run.messages.find(c.problem), std::string::npos) << run.messages;
  }
  // Kinetics are listed by the name a reaction paragraph gives them, of up to 8 characters, and
  // take the kinetics' own three arguments.
  for (const auto& [name, routine, named, problem] : std::vector<std::array<const char*, 4>>{
           {"TOOLONGNAME", "example_isomerisation", "USER-ROUTINES.KINETICS[1].NAME", "1 to 8 characters"},
           {"ISOM", "example_mtc", "USER-ROUTINES.KINETICS[1]",
            "declared with 55 arguments; a routine of this kind takes 3"}}) {
    toml::table t = userrt_trays(false);
    toml::table k = userrt_routine(lib, routine);
    k.insert_or_assign("NAME", name);
    toml::table r;
    r.insert_or_assign("KINETICS", toml::array{k});
    t.insert_or_assign("USER-ROUTINES", r);
    kdx::test::HostRun run;
    kdx::test::run_column(t, run);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.messages.rfind(std::string(named) + ": ", 0), 0u) << run.messages;
    EXPECT_NE(run.messages.find(problem), std::string::npos) << run.messages;
  }
}

// What the host registers: the routines in the block's dynamic-link table at their slots, the
// parameters behind the input vectors with their counts and positions in the kind's INTV group,
// kinetics under their paragraph's name; a kind named without parameters (heat transfer) and a
// kind not named (holdup) keep counts and positions 0.
TEST(UserRoutines, RegisteredInTheEngineWithTheirParameters) {
  const std::string lib = kdx::test::user_routines_library();
  toml::table t = userrt_packed(true, false);
  toml::table k = userrt_routine(lib, "example_isomerisation");
  k.insert_or_assign("NAME", "isom");
  t["USER-ROUTINES"].as_table()->insert_or_assign("KINETICS", toml::array{k});
  t["USER-ROUTINES"].as_table()->insert_or_assign("SIZING", userrt_routine(lib, "example_sizing"));
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation tr;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(t, b, tr, err)) << err.key << ": " << err.problem;
  const Int table = FLSH_DYNLNK.i(1);
  ASSERT_GT(table, 0);
  const auto slot = [&](Int s) { return DMS_PLEX[table + s - 1].i; };
  EXPECT_GT(slot(10), 0);  // mass transfer
  EXPECT_GT(slot(11), 0);  // heat transfer
  EXPECT_GT(slot(12), 0);  // interfacial area
  EXPECT_EQ(slot(13), 0);  // holdup: not named
  EXPECT_GT(slot(3), 0);   // segment sizing
  EXPECT_TRUE(slot(10) != slot(11) && slot(11) != slot(12) && slot(10) != slot(12) && slot(3) != slot(10));
  const Int two = 2;
  EXPECT_EQ(UMOD_IUSRFL(&two), 1);
  const auto I = [&](int w) { return b.intv[size_t(w - 1)]; };
  EXPECT_EQ(I(1824), 1);
  EXPECT_EQ(I(1825), 3);
  EXPECT_EQ(b.intv[size_t(I(1829) - 1)], 15);
  for (int q = 0; q < 3; ++q) EXPECT_EQ(b.realv[size_t(I(1831) - 1 + q)], (std::array<Real, 3>{0.0051, 5.23, 2.0}[q]));
  EXPECT_EQ(I(1840), 0);
  EXPECT_EQ(I(1841), 1);
  EXPECT_EQ(b.realv[size_t(I(1847) - 1)], 1.45);
  for (int w = 1832; w < 1840; ++w) EXPECT_EQ(I(w), 0) << w;
  for (int w = 1848; w < 1856; ++w) EXPECT_EQ(I(w), 0) << w;
  // The kinetics under the paragraph's name, upper-case as the paragraph keeps it: the
  // example's first-order law, isobutane made as n-butane goes.
  const kdx::rxn::UserKinetics f = kdx::rxn::find_user_kinetics("ISOM");
  ASSERT_NE(f, nullptr);
  const std::vector<Real> x = {0.2, 0.5, 0.3};
  kdx::rxn::KineticsState s;
  s.nc = 3, s.nr = 1, s.tl = 350.0, s.hl = 2.0, s.x = x.data();
  std::vector<Real> gen(3, 9.0), rate(1, 0.0);
  f(s, gen.data(), rate.data());
  const Real expect = 50.0 * std::exp(-3.0e7 / (8314.46261815324 * 350.0)) * 2.0 * 0.5;
  EXPECT_NEAR(rate[0], expect, 1e-12 * expect);
  EXPECT_EQ(gen[0], rate[0]);
  EXPECT_EQ(gen[1], -rate[0]);
  EXPECT_EQ(gen[2], 0.0);
  // A new run forgets them.
  kdx::host::start_engine("", "", false);
  EXPECT_EQ(UMOD_IUSRFL(&two), 0);
  EXPECT_EQ(kdx::rxn::find_user_kinetics("ISOM"), nullptr);
}

// The packed column with Onda's correlations and the Chilton-Colburn analogy from the user library
// is the column of the built-in ONDA-68 and CHILTON-COLB, on the analytic Jacobian (the user
// routines' first-order model) and on the difference Jacobian alike.
TEST(UserRoutines, OndaFromTheLibraryIsTheBuiltInColumn) {
  kdx::test::HostRun builtin, user, user_numeric;
  kdx::test::run_column(userrt_packed(false, false), builtin);
  ASSERT_EQ(builtin.status, 0) << builtin.messages;
  const std::vector<Real> ref = kdx::test::rate_based_profiles(builtin);
  kdx::test::run_column(userrt_packed(true, false), user);
  ASSERT_EQ(user.status, 0) << user.messages;
  const std::vector<Real> a = kdx::test::rate_based_profiles(user);
  kdx::test::run_column(userrt_packed(true, true), user_numeric);
  ASSERT_EQ(user_numeric.status, 0) << user_numeric.messages;
  const std::vector<Real> n = kdx::test::rate_based_profiles(user_numeric);
  ASSERT_EQ(a.size(), ref.size());
  ASSERT_EQ(n.size(), ref.size());
  // The built-in correlation takes Onda's 2/3 and 1/3 as 0.66666667 and 0.33333333: on groups of
  // 1e2 to 1e4 and diffusivities of 1e-5 m2/s that moves its coefficients by up to 1e-7.
  for (size_t k = 0; k < ref.size(); ++k) {
    EXPECT_NEAR(a[k], ref[k], 2e-7 * std::max(1.0, std::fabs(ref[k]))) << k;
    EXPECT_NEAR(n[k], a[k], 1e-8 * std::max(1.0, std::fabs(a[k]))) << k;
  }
}

// The sieve trays with the AIChE correlations from the user library: the tray words of the
// routine's list carry the tray's weir height, bubbling area, passes and weir length.
TEST(UserRoutines, AicheTraysFromTheLibraryAreTheBuiltInColumn) {
  userrt_same_column(userrt_trays(false), userrt_trays(true), 1e-8);
}

// The kinetic butane isomerisation column rate-based, the reaction on the liquid the packing holds
// by Billet and Schultes' holdup, built in or from the user library: the holdup routine's list
// (flows, properties, section area, height per stage, specific area, void fraction) reaches it,
// and the same liquid reacts: the same column, the same isobutane made.
TEST(UserRoutines, BilletHoldupFromTheLibraryReactsLikeTheBuiltIn) {
  const auto table = [](bool user) {
    toml::table t = toml::parse_file((kUserRtSource / "examples/butane-isomerisation-rate-based.toml").string());
    toml::table& col = *t["COLUMN"].as_table();
    col.insert_or_assign("RB-TOL", 1e-10);
    (*col["INTERNALS"].as_array())[0].as_table()->insert_or_assign("HOLDUP-CORR", user ? "USER" : "BILLET-93");
    if (user) {
      toml::table r;
      r.insert_or_assign("HOLDUP-CORR", userrt_routine(kdx::test::user_routines_library(), "example_holdup"));
      t.insert_or_assign("USER-ROUTINES", r);
    }
    return t;
  };
  // The built-in holdup takes the cube root as the power 0.33333333: 5e-8 on a holdup of 1e-2.
  userrt_same_column(table(false), table(true), 2e-7);
}

// `koldrax run --json` on a file that names its library beside itself: the run ends 0, the
// column's components and energy balance from the document alone, and every rate-based stage's
// interface compositions are in Raoult equilibrium at the interface temperature.
TEST(UserRoutines, RunFromAFileBalancesWithItsInterfacesInEquilibrium) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "kdx_user_routines_run";
  std::filesystem::create_directories(dir);
  // A copy over a library a process has loaded would rewrite its mapped pages, relocations lost,
  // and that process would jump to a bare file offset when it runs the library's destructors at
  // exit: the copy replaces the file by renaming.
  std::filesystem::copy_file(kdx::test::user_routines_library(), dir / "libmine.so.new",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(dir / "libmine.so.new", dir / "libmine.so");
  toml::table t = userrt_packed(true, false);
  t.insert_or_assign("USER-ROUTINES", userrt_onda("libmine.so"));
  {
    std::ofstream f(dir / "onda.toml");
    f << t << "\n";
  }
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = kdx::host::main_command({"run", "--json", (dir / "onda.toml").string()});
  const std::string err = ::testing::internal::GetCapturedStderr(), out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << err;
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(out).parse(doc));
  EXPECT_EQ(doc["status"].n(), 0.0);
  EXPECT_TRUE(doc["audit"]["passed"].b);
  const auto& comps = doc["components"].arr;
  std::map<std::string, Real> in, outflow;
  Real h = 0, scale = 0;
  for (const auto& s : doc["streams"].arr) {
    const Real sign = s["kind"].str == "feed" ? 1.0 : -1.0;
    for (const auto& c : comps) (sign > 0 ? in : outflow)[c.str] += s["flows"][c.str].n();
    h += sign * s["flow"].n() * s["enthalpy"].n();
    scale = std::max(scale, std::fabs(s["flow"].n() * s["enthalpy"].n()));
  }
  for (const auto& st : doc["stages"].arr)
    if (st["Q"].kind == kdx::test::Json::Number) h += st["Q"].n(), scale = std::max(scale, std::fabs(st["Q"].n()));
  for (const auto& c : comps) EXPECT_NEAR(outflow[c.str], in[c.str], 1e-8 * in[c.str]) << c.str;
  EXPECT_LT(std::fabs(h), 1e-6 * scale);
  kdx::props::Mixture mix;
  std::string perr;
  ASSERT_EQ(kdx::props::load({"BENZENE", "TOLUENE"}, "IDEAL", mix, perr), kdx::props::kOk) << perr;
  int rated = 0;
  for (const auto& st : doc["stages"].arr) {
    if (!st.has("rate_based")) continue;
    ++rated;
    const auto& rb = st["rate_based"];
    for (size_t i = 0; i < comps.size(); ++i) {
      const Real x = rb["x_interface"][comps[i].str].n(), y = rb["y_interface"][comps[i].str].n();
      EXPECT_NEAR(y, kdx::test::raoult_k(mix, Int(i), rb["T_interface"].n(), st["P"].n()) * x, 1e-7)
          << "stage " << st["stage"].n() << " " << comps[i].str;
    }
  }
  EXPECT_EQ(rated, 13);
}

// The butane isomerisation column with its rate law from the user library
// (`example_isomerisation`: the example's first-order Arrhenius law) in place of the built-in power
// law: the Newton, inside-out and three-phase Newton columns (the last with the routine's
// derivatives by forward differences) and the rate-based one are the built-in law's columns, stage by stage,
// within the solve tolerance, and what the stages make balances what the products carry.
toml::table userrt_isomerisation_table(const char* example, const char* routine, const char* algorithm) {
  toml::table t = toml::parse_file((kUserRtSource / "examples" / example).string());
  if (algorithm != nullptr) t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  // The three-phase path, a second liquid allowed (the hydrocarbons form none).
  if (algorithm != nullptr && std::string(algorithm) == "3P-NEWTON") {
    t["COLUMN"].as_table()->insert_or_assign("L2-COMPS", toml::array{"N-PENTANE"});
    t["COLUMN"].as_table()->insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", 12}}});
  }
  // The film model converged as tightly as the stages' solve, so the final check holds at 1e-8.
  if (t["COLUMN"]["CALC-MODE"]) t["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-10);
  if (routine != nullptr) {
    toml::table& rx = *t["REACTIONS"]["ISOM"].as_table();
    rx.erase("RATE-CON");
    rx.erase("POWLAW-EXP");
    rx.insert_or_assign("USER-KINETICS", "ISOM");
    toml::table k = userrt_routine(kdx::test::user_routines_library(), routine);
    k.insert_or_assign("NAME", "ISOM");
    toml::table r;
    r.insert_or_assign("KINETICS", toml::array{k});
    t.insert_or_assign("USER-ROUTINES", r);
  }
  return t;
}

kdx::test::ReactiveProfiles userrt_isomerisation(const char* example, const char* routine, const char* algorithm) {
  return kdx::test::solve_reactive(userrt_isomerisation_table(example, routine, algorithm));
}

TEST(UserRoutines, IsomerisationKineticsFromTheLibraryIsTheBuiltInColumn) {
  const std::pair<const char*, const char*> runs[] = {{"butane-isomerisation-kinetic.toml", nullptr},
                                                       {"butane-isomerisation-kinetic.toml", "STANDARD"},
                                                       {"butane-isomerisation-kinetic.toml", "3P-NEWTON"},
                                                       {"butane-isomerisation-rate-based.toml", nullptr}};
  for (const auto& [example, algorithm] : runs) {
    SCOPED_TRACE(std::string(example) + " " + (algorithm ? algorithm : ""));
    const kdx::test::ReactiveProfiles ref = userrt_isomerisation(example, nullptr, algorithm);
    ASSERT_EQ(ref.status, 0) << ref.messages;
    const kdx::test::ReactiveProfiles u = userrt_isomerisation(example, "example_isomerisation", algorithm);
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.n, ref.n);
    // Flows of 0.03 to 0.06 kmol/s solved to 1e-8: 1e-7 of a flow, 1e-5 K.
    Real made = 0;
    for (Int j = 1; j <= ref.n; ++j) {
      const size_t s = size_t(j - 1);
      EXPECT_NEAR(u.T[s], ref.T[s], 1e-5) << j;
      EXPECT_NEAR(u.L[s], ref.L[s], 1e-7 * ref.L[s]) << j;
      EXPECT_NEAR(u.V[s], ref.V[s], 1e-7 * std::max(ref.V[s], ref.L[s])) << j;
      ASSERT_EQ(u.gen[s].size(), size_t(3));
      ASSERT_EQ(ref.gen[s].size(), size_t(3));
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(u.gen[s][i], ref.gen[s][i], 1e-6 * std::fabs(ref.gen[3][0])) << j;
      // Isomerisation makes one isobutane for each n-butane and leaves n-pentane alone.
      EXPECT_NEAR(u.gen[s][0], -u.gen[s][1], 1e-15);
      EXPECT_EQ(u.gen[s][2], 0.0);
      EXPECT_EQ(u.gen[s][0] != 0.0, j >= 4 && j <= 8) << j;
      made += u.gen[s][0];
    }
    EXPECT_GT(made, 0.0);
    // Isobutane enters with no feed: the products carry what the stages made.
    const Real out = u.products[0].comp[0] + u.products[1].comp[0];
    EXPECT_NEAR(out, made, 1e-7 * made);
  }
}

// A rate-based column restarted from its stored profiles after its user kinetics routine left the
// engine: the rates it would need are gone, so the run stops by the routine's name with the
// missing-information status; it must not end as a converged column without its reaction.
TEST(UserRoutines, ARestartWhoseKineticsRoutineIsGoneStopsByName) {
  const toml::table t =
      userrt_isomerisation_table("butane-isomerisation-rate-based.toml", "example_isomerisation", nullptr);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::rxn::clear_user_kinetics();
  // The engine's restart word: the block's stored profiles start the next calculation.
  r.b.blkctl[5] = 2;
  kdx::host::calculate(r.b);
  EXPECT_EQ(r.b.blkctl[4], kdx::kMissingInput) << kdx::test::message_text();
  EXPECT_NE(kdx::test::message_text().find("USER KINETICS ROUTINE ISOM IS NOT AVAILABLE"), std::string::npos);
}

// A paragraph naming a routine no library registered stops the column by that name.
TEST(UserRoutines, AnUnregisteredKineticsRoutineStopsTheColumnByName) {
  toml::table t = toml::parse_file((kUserRtSource / "examples/butane-isomerisation-kinetic.toml").string());
  toml::table& rx = *t["REACTIONS"]["ISOM"].as_table();
  rx.erase("RATE-CON");
  rx.erase("POWLAW-EXP");
  rx.insert_or_assign("USER-KINETICS", "NOSUCH");
  const kdx::test::ReactiveProfiles r = kdx::test::solve_reactive(t);
  EXPECT_EQ(r.status, -2);  // input error: missing information
  EXPECT_NE(r.messages.find("USER KINETICS ROUTINE NOSUCH"), std::string::npos) << r.messages;
}

// A routine that lets the equilibrium start converge without reacting and, once the rate-based
// pass calls it, takes itself off the engine's list: the film model then meets a paragraph whose
// routine the engine no longer has (a library unloaded between the passes, as it were).
void userrt_vanishing_kinetics(const kdx::rxn::KineticsState& s, Real* gen, Real* rates) {
  for (Int i = 0; i < s.nc; ++i) gen[i] = 0.0;
  for (Int r = 0; r < s.nr; ++r) rates[r] = 0.0;
  if (VT_VTMODE.on(kdx::words::VTACTV)) kdx::rxn::clear_user_kinetics();
}

// The rate-based path stops such a column by the routine's name with missing information (-2),
// as the Newton column does, once; it ended 0 with the routine's reactions left out (the status
// the rate dispatcher left was overwritten by the solve's own), and before that -1, read as a
// failed feed flash.
TEST(UserRoutines, ARoutineTheRateBasedPassLacksStopsTheColumnByName) {
  toml::table t = toml::parse_file((kUserRtSource / "examples/butane-isomerisation-rate-based.toml").string());
  toml::table& rx = *t["REACTIONS"]["ISOM"].as_table();
  rx.erase("RATE-CON");
  rx.erase("POWLAW-EXP");
  rx.insert_or_assign("USER-KINETICS", "GOING");
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation tr;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(t, b, tr, err) && kdx::host::prepare_feeds(b, tr, err)) << err.problem;
  ASSERT_EQ(kdx::host::check(b), 0) << kdx::test::message_text();
  kdx::rxn::register_user_kinetics("GOING", userrt_vanishing_kinetics);
  kdx::host::calculate(b);
  const std::string said = kdx::test::message_text();
  EXPECT_EQ(b.blkctl[4], kdx::kMissingInput) << said;
  EXPECT_NE(said.find("VTRXRT"), std::string::npos) << said;
  const std::string line = "THE USER KINETICS ROUTINE GOING IS NOT AVAILABLE TO THE ENGINE.";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << said;
  kdx::rxn::clear_user_kinetics();
}

}  // namespace

namespace {

// A user liquid-liquid K routine (USER-ROUTINES.KLL) that gives the stages 6 to 8 of the
// water-butanol column the K-values of the expression set the built-in model would take there
// gives the built-in model's column under each three-phase algorithm: the same temperatures and
// both liquids' compositions on every stage. The inside-out methods split the liquids by that K
// too (they split them rigorously once, and ended -100 on the energy balance of those stages).
TEST(UserRoutines, ALiquidLiquidKRoutineGivingTheSetsKValuesGivesTheSetsColumn) {
  const Real b[3] = {300.0, -500.0, 0.0}, k7[3] = {1.6352, 0.051447, 0.54362}, t7 = 366.555;
  Real a[3];
  for (int i = 0; i < 3; ++i) a[i] = std::log(k7[i]) - b[i] / t7;
  const char* names[3] = {"WATER", "1-BUTANOL", "METHANOL"};
  const int kT = 107, kX1 = 124, kX2 = 125;
  for (const char* algorithm : {"3P-NEWTON", "3-PHASE", "3P-NONIDEAL"}) {
    SCOPED_TRACE(algorithm);
    std::vector<Real> by[2];
    for (int user = 0; user < 2; ++user) {
      auto table = toml::parse_file((kUserRtSource / "examples" / "water-butanol.toml").string());
      toml::table& col = *table["COLUMN"].as_table();
      col.insert_or_assign("ALGORITHM", algorithm);
      const toml::table stages{{"STAGE1", 6}, {"STAGE2", 8}};
      if (user) {
        toml::table r = userrt_routine(kdx::test::user_routines_library(), "example_kll");
        toml::array coef;
        for (int i = 0; i < 3; ++i)
          for (Real c : {a[i], b[i], 0.0, 0.0}) coef.push_back(c);
        r.insert_or_assign("REAL-PARAMS", coef);
        r.insert_or_assign("STAGES", toml::array{stages});
        table.insert_or_assign("USER-ROUTINES", toml::table{{"KLL", r}});
      } else {
        toml::table coef;
        for (int i = 0; i < 3; ++i) coef.insert(names[i], toml::array{a[i], b[i]});
        col.insert_or_assign("KLL", toml::array{toml::table{{"ID", 7}, {"BASIS", "MOLE"}, {"COEF", coef}}});
        toml::table set = stages;
        set.insert_or_assign("ID", 7);
        col.insert_or_assign("KLL-STAGES", toml::array{set});
      }
      kdx::test::HostRun r;
      kdx::test::run_column(table, r, 1e-7);
      ASSERT_EQ(r.status, 0) << (user ? "user routine: " : "expression set: ") << r.messages;
      for (Int j = 1; j <= r.nstg(); ++j) {
        by[user].push_back(r.stage(kT, j));
        for (Int i = 1; i <= r.b.ncomp; ++i)
          by[user].push_back(r.comp(kX1, i, j)), by[user].push_back(r.comp(kX2, i, j));
      }
      // On the named stages the two liquids hold the law's ratio.
      for (Int j = 6; j <= 8; ++j)
        for (Int i = 1; i <= r.b.ncomp; ++i)
          EXPECT_NEAR(r.comp(kX2, i, j) / r.comp(kX1, i, j) / std::exp(a[i - 1] + b[i - 1] / r.stage(kT, j)), 1.0, 1e-6)
              << "stage " << j << " component " << i;
    }
    ASSERT_EQ(by[0].size(), by[1].size());
    for (size_t k = 0; k < by[0].size(); ++k)
      EXPECT_NEAR(by[1][k], by[0][k], 1e-7 * std::max(1.0, std::fabs(by[0][k]))) << k;
  }
}

}  // namespace
