// Whole columns solved by the simultaneous-correction method (NEWTON) through the host, checked
// against what does not depend on the method: the inside-out method's answer for the same column
// (same stage temperatures and products once both are converged tightly), the quadratic end of a
// Newton iteration in the history file, and for the non-ideal ethanol-water column the phase
// equilibrium of every stage by the activity-coefficient law with the balances over the column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "engine/zini/zini.h"
#include "tests/support/history.h"
#include "tests/support/raoult.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kNewtonColumnSource = KDX_SOURCE_DIR;
// INTV words holding the REALV positions of the stage temperature, pressure, liquid and vapour
// flow, and of the liquid and vapour mole fractions.
constexpr int kNewtonT = 107, kNewtonP = 108, kNewtonL = 839, kNewtonV = 840, kNewtonX = 123, kNewtonY = 126;
constexpr int kHistory = 7;

struct Product {
  std::vector<Real> comp;  // kmol/s
  Real total = 0, enthalpy = 0;
};

// A column as one run left it.
struct NewtonColumnSolved {
  Int status = 0, n = 0, nc = 0;
  std::vector<Real> T, P, L, V;
  std::vector<std::vector<Real>> x, y;  // [stage][component]
  std::vector<Product> feeds, products;
  std::vector<std::string> history;
  std::vector<Real> vary;  // final values of the manipulated variables
  std::vector<Real> calculated;  // the design specifications' calculated values
  std::vector<kdx::dms::Message> messages;
  std::vector<std::string> report;
};

// Runs a column input table with the given algorithm (empty: the table's own) and outside-loop
// tolerance (0: the table's own) in a fresh engine and reads the column back; `before` may set
// words the file has no key for, `report` asks for the report pass (its lines in `report`),
// `store` keeps the column's profiles for a restart.
NewtonColumnSolved run_table(toml::table table, const std::string& algorithm, Real tol,
                 const std::function<void(kdx::host::Block&)>& before = {}, bool report = false,
                 bool store = false) {
  NewtonColumnSolved s;
  if (!algorithm.empty()) table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation t;
  kdx::host::InputError err;
  if (!kdx::host::translate(table, b, t, err) || !kdx::host::prepare_feeds(b, t, err)) {
    ADD_FAILURE() << err.key << ": " << err.problem;
    s.status = -1;
    return s;
  }
  if (kdx::host::check(b) != 0) {
    ADD_FAILURE() << "input check";
    s.status = -1;
    return s;
  }
  if (tol > 0.0) b.realv[0] = tol;
  if (before) before(b);
  kdx::host::calculate(b);
  s.status = b.blkctl[4];
  if (store) kdx::host::store_profiles(b);
  const Int nspec = b.intv[2205 - 1], cat = b.intv[2238 - 1];
  for (Int k = 1; k <= nspec && cat >= 1; ++k) s.calculated.push_back(b.realv[size_t(cat + k - 2)]);
  s.messages = kdx::dms::messages();
  s.n = b.intv[kdx::intv::NSTG - 1];
  s.nc = b.ncomp;
  auto sec = [&](int w, Int j) { return b.realv[size_t(b.intv[w - 1] + j - 2)]; };
  for (Int j = 1; j <= s.n; ++j) {
    s.T.push_back(sec(kNewtonT, j)), s.P.push_back(sec(kNewtonP, j)), s.L.push_back(sec(kNewtonL, j)), s.V.push_back(sec(kNewtonV, j));
    std::vector<Real> xj, yj;
    for (Int i = 1; i <= s.nc; ++i) {
      xj.push_back(b.realv[size_t(b.intv[kNewtonX - 1] + (j - 1) * s.nc + i - 2)]);
      yj.push_back(b.realv[size_t(b.intv[kNewtonY - 1] + (j - 1) * s.nc + i - 2)]);
    }
    s.x.push_back(xj), s.y.push_back(yj);
  }
  auto stream = [&](Int handle) {
    const Int off = SHS_LOCATS(&handle);
    Product p;
    for (Int i = 1; i <= s.nc; ++i) p.comp.push_back(kdx::dms::plex(off + i - 1).r);
    p.total = kdx::dms::plex(off + s.nc).r;
    p.enthalpy = p.total * kdx::dms::plex(off + s.nc + 3).r * kdx::dms::plex(off + s.nc + 8).r;
    return p;
  };
  for (size_t k = 0; k + size_t(b.nqin) < b.inlets.size(); ++k) s.feeds.push_back(stream(b.inlets[k]));
  for (size_t k = 0; k + size_t(b.nqout) < b.outlets.size(); ++k) s.products.push_back(stream(b.outlets[k]));
  s.history = kdx::rt::buffer(kHistory);
  if (report) {
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    s.report.assign(all.begin() + long(from), all.end());
  }
  const Int nv = b.intv[2236 - 1], vat = b.intv[2241 - 1];
  for (Int k = 1; k <= nv && vat >= 1; ++k) s.vary.push_back(b.realv[size_t(vat + k - 2)]);
  return s;
}

NewtonColumnSolved run(const std::string& file, const std::string& algorithm, Real tol) {
  return run_table(toml::parse_file((kNewtonColumnSource / file).string()), algorithm, tol);
}

using kdx::test::iteration_errors;

// Feeds in = products out for every component.
void expect_component_balances(const NewtonColumnSolved& s) {
  Real ftot = 0;
  for (const auto& f : s.feeds) ftot += f.total;
  for (Int i = 0; i < s.nc; ++i) {
    Real in = 0, out = 0;
    for (const auto& f : s.feeds) in += f.comp[size_t(i)];
    for (const auto& p : s.products) out += p.comp[size_t(i)];
    EXPECT_NEAR(out, in, 1e-8 * ftot) << "component " << i + 1;
  }
}

// Column s lands on the reference column: every stage temperature within dT (K), every product
// mole fraction within xrel of the reference's plus xabs and, with totrel above 0, every product's
// total flow within totrel relative.
void expect_same_column(const NewtonColumnSolved& s, const NewtonColumnSolved& ref, Real dT, Real xrel, Real xabs, Real totrel = 0.0) {
  for (Int j = 0; j < s.n && j < ref.n; ++j)
    EXPECT_NEAR(s.T[size_t(j)], ref.T[size_t(j)], dT) << "stage " << j + 1;
  ASSERT_EQ(s.products.size(), ref.products.size());
  for (size_t k = 0; k < s.products.size(); ++k) {
    const auto &a = s.products[k], &b = ref.products[k];
    if (totrel > 0.0) {
      EXPECT_NEAR(a.total, b.total, totrel * b.total) << "product " << k + 1;
    }
    for (Int i = 0; i < s.nc; ++i) {
      const Real xa = a.comp[size_t(i)] / a.total, xb = b.comp[size_t(i)] / b.total;
      EXPECT_NEAR(xa, xb, xrel * xb + xabs) << "product " << k + 1 << " component " << i + 1;
    }
  }
}

// Light hydrocarbons with Peng-Robinson: NEWTON lands on the inside-out method's column. Both are
// converged to 1e-8 so that their difference measures the methods, not the tolerances; the file
// gives it (TOL-OL), so that the input check also tightens NEWTON's column-equation tolerance with
// it, as for a user's file (left at its default 1e-7, NEWTON stops some 1e-7 off in n-butane).
TEST(NewtonColumn, LightHydrocarbonsAgreeWithTheInsideOutMethod) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/light-hydrocarbons.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-8);
  const NewtonColumnSolved io = run_table(table, "STANDARD", 0.0);
  const NewtonColumnSolved nw = run_table(table, "NEWTON", 0.0);
  ASSERT_EQ(io.status, 0);
  ASSERT_EQ(nw.status, 0);
  ASSERT_EQ(nw.n, io.n);
  // Fractions 1e-7 relative; traces (below 1e-3) to 1e-10 absolute, where the tolerance leaves them.
  expect_same_column(nw, io, 1e-5, 1e-7, 1e-10, 1e-9);
  expect_component_balances(nw);
}

// The last Newton steps of both example columns converge quadratically: each error is bounded by
// a fixed multiple of the square of the one before (a linearly converging solve's ratio would grow
// without bound as the errors fall).
TEST(NewtonColumn, LastStepsConvergeQuadratically) {
  for (const char* file : {"examples/light-hydrocarbons.toml", "examples/ethanol-water.toml"}) {
    const NewtonColumnSolved s = run(file, "NEWTON", 0.0);
    ASSERT_EQ(s.status, 0) << file;
    const std::vector<Real> e = iteration_errors(s.history);
    ASSERT_GE(e.size(), 3u) << file;
    const size_t k = e.size() - 1;
    EXPECT_LT(e[k], 1.0) << file;
    // Errors are Err/Tol: the ratio of the norms is the ratio of the errors times Tol, at most 1.
    EXPECT_LT(e[k] / (e[k - 1] * e[k - 1]), 1.0) << file;
    EXPECT_LT(e[k], 1e-3 * e[k - 1]) << file;
  }
}

// At the block's default trace level every Jacobian of the solve traces itself: its requests
// numbered one after the other (the count is the process's), one " BEFORE STAGE" line a stage in
// order with the entries written so far (none before stage 1, never fewer than before), and on
// exit the entries the dimensions counted.
TEST(NewtonColumn, EachJacobianTracesItsEntriesAgainstTheDimensions) {
  const NewtonColumnSolved s = run("examples/ethanol-water.toml", "NEWTON", 0.0);
  ASSERT_EQ(s.status, 0);
  const auto count = [](const std::string& l) { return std::stol(l.substr(l.rfind('=') + 1)); };
  long nnz = -1, calls = 0, first = -1, stage = 0, last = 0;
  bool open = false;
  for (const std::string& l : s.history) {
    if (l.rfind(" Exit CMBDIM", 0) == 0) nnz = count(l);
    if (l.rfind(" CMBALJ START, NCALLS =", 0) == 0) {
      EXPECT_FALSE(open) << "call " << calls << " has no exit line";
      if (first < 0) first = count(l);
      EXPECT_EQ(count(l), first + calls++);
      open = true, stage = 0, last = 0;
    } else if (open && l.rfind(" BEFORE STAGE", 0) == 0) {
      EXPECT_EQ(std::stol(l.substr(13, 4)), ++stage) << "call " << calls;
      EXPECT_GE(count(l), last) << "call " << calls;
      if (stage == 1) {
        EXPECT_EQ(count(l), 0) << "call " << calls;
      }
      last = count(l);
    } else if (open && l.rfind(" Exit CMBALJ NNZ =", 0) == 0) {
      EXPECT_EQ(stage, s.n) << "call " << calls;
      EXPECT_EQ(count(l), nnz) << "call " << calls;
      open = false;
    }
  }
  EXPECT_GT(nnz, 0);
  EXPECT_GE(calls, 2);
  EXPECT_FALSE(open);
}

// The pattern request traces itself beside the Jacobians: its start line with its request count,
// one " BEFORE STAGE" line a stage in order with the rows and entries written so far (none before
// stage 1, never fewer than before), the blocks after the stages, and on exit the rows and entries
// the dimensions counted.
TEST(NewtonColumn, ThePatternTracesItsRowsAndEntriesAgainstTheDimensions) {
  const NewtonColumnSolved s = run("examples/ethanol-water.toml", "NEWTON", 0.0);
  ASSERT_EQ(s.status, 0);
  const auto number = [](const std::string& l, const char* after) {
    const size_t at = l.find(after);
    return at == std::string::npos ? -1L : std::stol(l.substr(at + std::string(after).size()));
  };
  std::string dims;
  long patterns = 0, stage = 0, rows = 0, entries = 0;
  bool open = false, last_stage = false;
  for (const std::string& l : s.history) {
    if (l.rfind(" Exit CMBDIM", 0) == 0) dims = l.substr(l.find(" NEQN"));
    if (l.rfind(" CMBALS START, NCALLS =", 0) == 0) {
      EXPECT_FALSE(open);
      EXPECT_GE(number(l, "="), 1);
      open = true, stage = 0, rows = 0, entries = 0, ++patterns;
    } else if (open && l.rfind(" BEFORE STAGE", 0) == 0) {
      EXPECT_EQ(std::stol(l.substr(13, 4)), ++stage);
      EXPECT_GE(number(l, "NEQN ="), rows);
      EXPECT_GE(number(l, "NNZ ="), entries);
      if (stage == 1) {
        EXPECT_EQ(number(l, "NNZ ="), 0);
      }
      rows = number(l, "NEQN ="), entries = number(l, "NNZ =");
    } else if (open && l.rfind(" After last stage NEQN =", 0) == 0) {
      EXPECT_EQ(stage, s.n);
      EXPECT_GT(number(l, "NEQN ="), rows);
      last_stage = true;
    } else if (open && l.rfind(" Exit CMBALS", 0) == 0) {
      EXPECT_EQ(l.substr(l.find(" NEQN")), dims);
      open = false;
    }
  }
  EXPECT_FALSE(dims.empty());
  EXPECT_GE(patterns, 1);
  EXPECT_TRUE(last_stage);
  EXPECT_FALSE(open);
}

// The file's Newton step keys reach the solve: with every full step withheld (NEWTON-DAMPED-ITER
// past the iterations it takes), each iteration takes the damped step NEWTON-STEP names, as the
// history's headings show, and lands the light hydrocarbons on the column of the default steps.
TEST(NewtonColumn, StepKeysOfTheFileChooseTheDampedStep) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/light-hydrocarbons.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("MSG-LEVEL", 6);
  const NewtonColumnSolved ref = run_table(table, "NEWTON", 0.0);
  ASSERT_EQ(ref.status, 0);
  const auto count = [](const NewtonColumnSolved& s, const char* heading) {
    return std::count_if(s.history.begin(), s.history.end(),
                         [&](const std::string& l) { return l.find(heading) != std::string::npos; });
  };
  // These few components and stages hold no fraction small enough for the solve to search first.
  EXPECT_EQ(count(ref, "ONE-DIMENSIONAL SEARCH PERFORMED"), 0);
  for (const char* step : {"DOGLEG", "LINE-SEARCH"}) {
    auto t = table;
    t["COLUMN"].as_table()->insert_or_assign("NEWTON-STEP", step);
    t["COLUMN"].as_table()->insert_or_assign("NEWTON-DAMPED-ITER", 100);
    const NewtonColumnSolved s = run_table(t, "NEWTON", 0.0);
    ASSERT_EQ(s.status, 0) << step;
    const auto searches = count(s, "ONE-DIMENSIONAL SEARCH PERFORMED"), doglegs = count(s, "DOGLEG STRATEGY USED");
    if (std::string(step) == "DOGLEG") {
      EXPECT_EQ(searches, 0);
      // The default takes the full step where it can; here every step is damped.
      EXPECT_GT(doglegs, count(ref, "DOGLEG STRATEGY USED"));
    } else {
      // A search that finds no better point hands its iteration to the dogleg.
      EXPECT_GT(searches, doglegs);
    }
    expect_same_column(s, ref, 1e-4, 1e-5, 1e-9);
    expect_component_balances(s);
  }
}

// Ethanol-water with NRTL: every stage sits on its bubble point by the activity-coefficient law
// (y_i P = gamma_i x_i psat_i, ideal vapour), the top stays on the water side of the azeotrope,
// and the components close.
TEST(NewtonColumn, EthanolWaterStagesSitOnTheirNrtlBubblePoints) {
  const NewtonColumnSolved s = run("examples/ethanol-water.toml", "", 1e-8);
  ASSERT_EQ(s.status, 0);
  const auto& mix = kdx::props::current();
  for (Int j = 0; j < s.n; ++j) {
    const Real T = s.T[size_t(j)], P = s.P[size_t(j)];
    std::vector<Real> lng(size_t(s.nc));
    ASSERT_EQ(mix.lngamma(T, std::span<const Real>(s.x[size_t(j)]), std::span<Real>(lng)), 0);
    Real sum = 0;
    for (Int i = 0; i < s.nc; ++i) {
      const Real k = std::exp(lng[size_t(i)]) * mix.psat(int(i), T) / P;
      sum += k * s.x[size_t(j)][size_t(i)];
      if (j > 0) {
        EXPECT_NEAR(s.y[size_t(j)][size_t(i)], k * s.x[size_t(j)][size_t(i)], 1e-6) << "stage " << j + 1;
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << "stage " << j + 1;
  }
  // Ethanol rises: the distillate is far richer than the feed's 0.1 and the bottoms leaner, yet the
  // top stays below the azeotrope (where gamma_E psat_E = gamma_W psat_W).
  const Real xd = s.products[0].comp[0] / s.products[0].total, xb = s.products[1].comp[0] / s.products[1].total;
  EXPECT_GT(xd, 0.5);
  EXPECT_LT(xb, 0.1);
  std::vector<Real> lng(2);
  const std::vector<Real> top = s.x[0];
  ASSERT_EQ(mix.lngamma(s.T[0], std::span<const Real>(top), std::span<Real>(lng)), 0);
  // Below the azeotrope ethanol is still the more volatile: alpha = K_E / K_W > 1 at the top.
  EXPECT_GT(std::exp(lng[0]) * mix.psat(0, s.T[0]), std::exp(lng[1]) * mix.psat(1, s.T[0]));
  expect_component_balances(s);
}

// The purity example (distillate benzene 0.995 by the reflux ratio) under NEWTON, which solves the
// target with the column (DSMETH = SIMULT when the file gives none): the distillate holds the
// target, the manipulated reflux ratio read back is the column's own L1 / D, and the inside-out
// method run at that reflux ratio as a plain specification (no target) makes the same distillate.
TEST(NewtonColumn, PurityTargetSolvedWithTheColumnAgreesWithAPlainRunAtItsRefluxRatio) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/benzene-toluene-purity.toml").string());
  const NewtonColumnSolved s = run_table(table, "NEWTON", 0.0);
  ASSERT_EQ(s.status, 0);
  const Product& d = s.products[0];
  EXPECT_NEAR(d.comp[0] / d.total, 0.995, 1e-7);
  ASSERT_EQ(s.vary.size(), 1u);
  const Real rr = s.vary[0];
  EXPECT_NEAR(rr, s.L[0] / d.total, 1e-9 * rr);
  EXPECT_GT(rr, 2.5);  // a purer distillate than the plain example's needs more reflux
  expect_component_balances(s);

  auto plain = toml::parse_file((kNewtonColumnSource / "examples/benzene-toluene.toml").string());
  plain["COLUMN"].as_table()->get_as<toml::table>("COL-SPECS")->insert_or_assign("RR", rr);
  const NewtonColumnSolved io = run_table(plain, "STANDARD", 1e-8);
  ASSERT_EQ(io.status, 0);
  EXPECT_NEAR(io.products[0].comp[0] / io.products[0].total, 0.995, 1e-6);
}

// The message of a run with the given number, or null.
const kdx::dms::Message* message_numbered(const NewtonColumnSolved& s, Int number) {
  for (const auto& m : s.messages)
    if (m.number == number) return &m;
  return nullptr;
}

// The purity example under NEWTON: the design specification's calculated value is the distillate's
// benzene fraction as the product stream holds it, in the block's results and on the report's
// design-specification line (no missing marker there).
TEST(NewtonColumn, PurityTargetReportsTheDistillateCompositionAsItsCalculatedValue) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/benzene-toluene-purity.toml").string());
  const NewtonColumnSolved s = run_table(table, "NEWTON", 0.0, {}, true);
  ASSERT_EQ(s.status, 0);
  const Product& d = s.products[0];
  const Real xd = d.comp[0] / d.total;
  ASSERT_EQ(s.calculated.size(), 1u);
  EXPECT_NEAR(s.calculated[0], xd, 1e-12);
  EXPECT_NEAR(s.calculated[0], 0.995, 1e-7);
  bool found = false;
  for (const auto& line : s.report) {
    if (line.find("MOLE-FRAC") == std::string::npos) continue;
    // The line ends with the specified and the calculated value.
    const size_t last = line.find_last_not_of(' ');
    const size_t start = line.find_last_of(' ', last) + 1;
    const Real shown = std::strtod(line.substr(start, last - start + 1).c_str(), nullptr);
    EXPECT_NEAR(shown, xd, 1e-5) << line;
    found = true;
  }
  EXPECT_TRUE(found);
}

// A purity beyond what the reflux ratio's upper bound allows, solved by the nested method: the
// middle loop ends with the reflux ratio held at its bound, the block says the target is not met
// (-9 and its message), and the calculated value is the distillate's own, short of the target.
TEST(NewtonColumn, NestedPurityTargetOutOfReachEndsAtTheBoundAndSaysSo) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/benzene-toluene-purity.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("DSMETH", "NESTED");
  (*table["COLUMN"]["VARY"].as_array()->get(0)->as_table()).insert_or_assign("UB", 3.0);
  const NewtonColumnSolved s = run_table(table, "NEWTON", 0.0);
  EXPECT_EQ(s.status, kdx::kManipulatedOutOfBounds);
  const auto* m = message_numbered(s, 7);
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(m->lines.empty());
  EXPECT_NE(m->lines[0].find("DESIGN SPEC IS NOT SATISFIED BECAUSE ONE OR MORE MANIPULATED"), std::string::npos);
  ASSERT_EQ(s.vary.size(), 1u);
  EXPECT_NEAR(s.vary[0], 3.0, 1e-9);
  EXPECT_NEAR(s.vary[0], s.L[0] / s.products[0].total, 1e-9 * 3.0);
  const Real xd = s.products[0].comp[0] / s.products[0].total;
  ASSERT_EQ(s.calculated.size(), 1u);
  EXPECT_NEAR(s.calculated[0], xd, 1e-12);
  EXPECT_LT(xd, 0.995);
  expect_component_balances(s);
}

// The middle loop's last step moves the reflux ratio and says it is done: the column is solved
// once more at that ratio before the run ends, so the ratio the block reports is the one its
// profiles were solved at and the distillate meets its purity there.
TEST(NewtonColumn, NestedPurityIsMetAtTheRefluxRatioReported) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/benzene-toluene-purity.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("DSMETH", "NESTED");
  const NewtonColumnSolved s = run_table(table, "NEWTON", 0.0);
  ASSERT_EQ(s.status, 0);
  ASSERT_EQ(s.vary.size(), 1u);
  EXPECT_NEAR(s.vary[0], s.L[0] / s.products[0].total, 1e-9 * s.vary[0]);
  const Real xd = s.products[0].comp[0] / s.products[0].total;
  EXPECT_NEAR(xd, 0.995, 1e-5);
  EXPECT_NEAR(s.calculated[0], xd, 1e-12);
  expect_component_balances(s);
}

// The nested method stops once its step is smaller than its perturbation, short of the target by
// the last step's error; with a design-specification tolerance below that error, the end of the
// run says so (-61, three lines naming EXTRA-ML) and the calculated value is the distillate's own.
// The tolerance is the file's TOL-DS.
TEST(NewtonColumn, NestedPurityShortOfATighterToleranceSaysSo) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/benzene-toluene-purity.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("DSMETH", "NESTED");
  table["COLUMN"].as_table()->insert_or_assign("TOL-DS", 1e-12);
  const NewtonColumnSolved s = run_table(table, "NEWTON", 1e-8);
  EXPECT_EQ(s.status, kdx::kDesignSpecTolerance);
  const auto* m = message_numbered(s, 8);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->lines.size(), 3u);
  EXPECT_NE(m->lines[2].find("EXTRA-ML=1"), std::string::npos);
  const Real xd = s.products[0].comp[0] / s.products[0].total;
  EXPECT_NEAR(xd, 0.995, 1e-3);
  EXPECT_GT(std::fabs(xd - 0.995), 1e-12);
  EXPECT_NEAR(s.calculated[0], xd, 1e-12);
}

// The purity column solved three ways at a tight tolerance: the nested and the simultaneous
// NEWTON methods and the inside-out method (nested) find the same reflux ratio and distillate.
// The nested method is given a design-specification tolerance with extra middle-loop iterations
// (EXTRA-ML), which it iterates to.
TEST(NewtonColumn, NestedAndSimultaneousPurityTargetsAgreeWithTheInsideOutMethod) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/benzene-toluene-purity.toml").string());
  const NewtonColumnSolved io = run_table(table, "STANDARD", 1e-8);
  ASSERT_EQ(io.status, 0);
  table["COLUMN"].as_table()->insert_or_assign("DSMETH", "SIMULT");
  const NewtonColumnSolved simult = run_table(table, "NEWTON", 1e-8);
  ASSERT_EQ(simult.status, 0);
  table["COLUMN"].as_table()->insert_or_assign("DSMETH", "NESTED");
  const NewtonColumnSolved nested = run_table(table, "NEWTON", 1e-8, [](kdx::host::Block& b) {
    b.realv[133 - 1] = 1e-7;
    b.intv[940 - 1] = 20;
    // Its last solve starts a hair from the answer and stops at the column-equations
    // tolerance; the balances are held to a tenth of that here.
    b.realv[2 - 1] = 1e-9;
  });
  ASSERT_EQ(nested.status, 0);
  ASSERT_EQ(nested.vary.size(), 1u);
  ASSERT_EQ(simult.vary.size(), 1u);
  ASSERT_EQ(io.vary.size(), 1u);
  EXPECT_NEAR(nested.vary[0], simult.vary[0], 1e-6 * simult.vary[0]);
  EXPECT_NEAR(io.vary[0], simult.vary[0], 1e-6 * simult.vary[0]);
  for (const NewtonColumnSolved* s : {&io, &simult, &nested}) {
    SCOPED_TRACE(s == &io ? "inside-out" : s == &simult ? "simultaneous" : "nested");
    EXPECT_NEAR(s->products[0].comp[0] / s->products[0].total, 0.995, 1e-7);
    expect_component_balances(*s);
  }
}

// A generated 50-stage splitter of ten hydrocarbons from propane to toluene (Peng-Robinson): from the
// set-up's straight-line temperatures and uniform compositions NEWTON reaches the column the
// inside-out method finds, with the balances closed.
toml::table generated_splitter(int nstg, int nc) {
  static const char* const names[] = {"PROPANE",     "ISOBUTANE",     "N-BUTANE",      "ISOPENTANE",   "N-PENTANE",
                                      "N-HEXANE",    "BENZENE",       "CYCLOHEXANE",   "N-HEPTANE",    "TOLUENE",
                                      "N-OCTANE",    "N-NONANE",      "N-DECANE",      "N-UNDECANE",   "N-DODECANE",
                                      "N-TRIDECANE", "N-TETRADECANE", "N-PENTADECANE", "N-HEXADECANE", "N-HEPTADECANE"};
  std::string s = "COMPONENTS = [";
  for (int i = 0; i < nc; ++i) s += std::string(i ? ", " : "") + '"' + names[i] + '"';
  s += "]\nPROPERTIES = \"PENG-ROB\"\n[STREAMS.FEED]\nVFRAC = 0.0\nPRES = \"5 bar\"\nMOLE-FLOW = {";
  for (int i = 0; i < nc; ++i) s += std::string(i ? ", " : " ") + names[i] + " = \"" + std::to_string(100.0 / nc) + " kmol/hr\"";
  s += " }\n[COLUMN]\nID = \"GEN\"\nNSTAGE = " + std::to_string(nstg) +
       "\nALGORITHM = \"NEWTON\"\nCONDENSER = \"TOTAL\"\nREBOILER = \"KETTLE\"\n"
       "FEEDS = [{ STREAM = \"FEED\", STAGE = " + std::to_string(nstg / 2) + " }]\n"
       "PRODUCTS = [{ STREAM = \"D\", STAGE = 1, PHASE = \"L\" }, { STREAM = \"B\", STAGE = " + std::to_string(nstg) +
       ", PHASE = \"L\" }]\nP-SPEC = [{ STAGE = 1, PRES = \"4.5 bar\" }]\nDP-STAGE = \"0.005 bar\"\n"
       "[COLUMN.COL-SPECS]\nRR = 3.0\nD = \"50 kmol/hr\"\n";
  return toml::parse(s);
}

TEST(NewtonColumn, GeneratedFiftyStageSplitterAgreesWithTheInsideOutMethod) {
  const toml::table table = generated_splitter(50, 10);
  const NewtonColumnSolved io = run_table(table, "STANDARD", 1e-8);
  ASSERT_EQ(io.status, 0);
  const NewtonColumnSolved nt = run_table(table, "NEWTON", 0.0);
  ASSERT_EQ(nt.status, 0);
  ASSERT_EQ(nt.n, io.n);
  expect_same_column(nt, io, 1e-3, 1e-5, 1e-9);
  expect_component_balances(nt);
}

// A benzene-toluene splitter of 150 stages whose distillate is exactly the feed's benzene: the
// products come out pure to some 1e-15, and the split between them is then set only by traces
// that the balances of the pure flows cannot see, so the Jacobian is singular to working precision
// (shifting the stripping section's benzene front leaves every residual as it is). A solve that
// took the rounding along that direction for a step wandered for ever (-10 at any MAXIL); it
// converges with the direction left out of the step. Checked by the balances and each stage's
// bubble point (Raoult's law at its own pressure).
TEST(NewtonColumn, SplitSetOnlyByTracesConverges) {
  toml::table table = toml::parse(R"(
    COMPONENTS = ["BENZENE", "TOLUENE"]
    PROPERTIES = "IDEAL"
    [STREAMS.FEED]
    VFRAC = 0.0
    PRES = "1.2 atm"
    TOTAL-FLOW = "100 kmol/hr"
    MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
    [COLUMN]
    ID = "BT"
    NSTAGE = 150
    MAXIL = 40
    CONDENSER = "TOTAL"
    REBOILER = "KETTLE"
    FEEDS = [{ STREAM = "FEED", STAGE = 75, FEED-CONV = "ABOVE-STAGE" }]
    PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 150, PHASE = "L" }]
    P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
    DP-STAGE = "0.01 psi"
    [COLUMN.COL-SPECS]
    RR = 2.5
    D = "50 kmol/hr"
  )");
  const NewtonColumnSolved s = run_table(table, "NEWTON", 0.0);
  ASSERT_EQ(s.status, 0);
  expect_component_balances(s);
  const kdx::props::Mixture& m = kdx::props::current();
  for (Int j = 0; j < s.n; ++j)
    EXPECT_NEAR(s.T[size_t(j)], kdx::test::bubble_temperature(m, s.x[size_t(j)], s.P[size_t(j)]), 1e-3)
        << "stage " << j + 1;
  EXPECT_LT(s.products[0].comp[1] / s.products[0].total, 1e-12);
  EXPECT_LT(s.products[1].comp[0] / s.products[1].total, 1e-12);
}

// Twenty hydrocarbons from propane to heptadecane over 50 stages (Peng-Robinson), restarted under
// NEWTON from the profiles the inside-out method stored. With twenty components the Newton rows
// leave the K-values' composition dependence out (formulation code 3, the default from twenty
// components on), so the iteration converges linearly; with the full derivatives (code 1, INTV 5)
// it ends quadratically. Either way it lands on the inside-out column: products to 1e-7, stage
// temperatures to 5e-5 K, balances closed.
struct RestartCase {
  const char* label;
  Int formulation;  // INTV 5 (0: left to the set-up)
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.label; }

class TwentyComponentRestart : public ::testing::TestWithParam<RestartCase> {
 protected:
  void TearDown() override { kdx::zini::clear(); }
};

TEST_P(TwentyComponentRestart, NewtonLandsOnTheInsideOutColumn) {
  kdx::zini::clear();
  auto table = generated_splitter(50, 20);
  table["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-8);
  table["COLUMN"].as_table()->insert_or_assign("MAXOL", 50);
  const NewtonColumnSolved io = run_table(table, "STANDARD", 0.0, {}, false, true);
  ASSERT_EQ(io.status, 0);
  const Int code = GetParam().formulation;
  const NewtonColumnSolved nt = run_table(table, "NEWTON", 0.0, [code](kdx::host::Block& b) {
    b.blkctl[22 - 1] = 1, b.blkctl[6 - 1] = 1;  // start from the stored profiles
    if (code > 0) b.intv[5 - 1] = code;
  });
  ASSERT_EQ(nt.status, 0);
  ASSERT_EQ(nt.n, io.n);
  const std::vector<Real> e = iteration_errors(nt.history);
  ASSERT_GE(e.size(), 3u);
  const size_t k = e.size() - 1;
  EXPECT_LT(e[k], 1.0);
  if (code == 1) {
    // The step into the tolerance gains at least as many digits as the error had (Err/Tol: the
    // error at most the square of the one before) and three more besides; a linear iteration
    // gains a fixed fraction of a digit a step. The last step may stop at round-off.
    size_t in = 1;
    while (in < k && e[in] >= 1.0) ++in;
    EXPECT_LT(e[in], e[in - 1] * e[in - 1]);
    EXPECT_LT(e[in], 1e-3 * e[in - 1]);
    EXPECT_LE(e.size(), 5u);
  } else {
    for (size_t i = 1; i < e.size(); ++i) EXPECT_LT(e[i], e[i - 1]) << "iteration " << i;
  }
  // The inside-out answer is good to its outside-loop tolerance (1e-8): on these 50 stages that
  // leaves its temperatures some 1e-5 K apart from the exact column.
  expect_same_column(nt, io, 5e-5, 1e-7, 1e-10, 1e-9);
  expect_component_balances(nt);
}

INSTANTIATE_TEST_SUITE_P(Formulations, TwentyComponentRestart,
                         ::testing::Values(RestartCase{"WithoutCompositionDerivatives", 0},
                                           RestartCase{"WithCompositionDerivatives", 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// A feed's flow as the manipulated variable of a design specification solved with the column: the
// lean-oil rate of the absorber that makes the rich oil take 80 % of the gas's propane. NEWTON
// carries the oil's flow factor as an unknown and lands on the rate SUM-RATES finds; the target
// holds on the products and the balances close with the oil feed at its final rate. From the
// file's 150 kmol/hr (the answer is about 309) the damped Newton steps need some 26 iterations.
TEST(NewtonColumn, OilRateForAPropaneRecoveryAgreesWithSumRates) {
  auto table = toml::parse_file((kNewtonColumnSource / "examples/absorber-recovery-sumrates.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("MAXOL", 40);
  const NewtonColumnSolved sr = run_table(table, "SUM-RATES", 1e-8);
  ASSERT_EQ(sr.status, 0);
  const NewtonColumnSolved nt = run_table(table, "NEWTON", 1e-8);
  ASSERT_EQ(nt.status, 0);
  ASSERT_EQ(nt.vary.size(), 1u);
  ASSERT_EQ(sr.vary.size(), 1u);
  EXPECT_NEAR(nt.vary[0], sr.vary[0], 1e-5 * sr.vary[0]);
  // Feeds: oil, gas; products: lean gas, rich oil. Propane is component 3, n-decane 5.
  ASSERT_EQ(nt.feeds.size(), 2u);
  ASSERT_EQ(nt.products.size(), 2u);
  EXPECT_NEAR(nt.products[1].comp[2], 0.80 * nt.feeds[1].comp[2], 1e-6 * nt.feeds[1].comp[2]);
  EXPECT_NEAR(nt.feeds[0].total, nt.vary[0], 1e-9 * nt.vary[0]);
  expect_component_balances(nt);
  const std::vector<Real> e = iteration_errors(nt.history);
  ASSERT_GE(e.size(), 2u);
  EXPECT_LT(e.back(), 1.0);
}

// The inside-out algorithms with the Newton inner method (IL-METHOD = NEWTON) take the Newton path
// in its model mode: the simple models refitted between Newton solves converge to the column the
// inside-out method finds on its own (stage temperatures and products at a tight tolerance), with
// the balances closed.
struct ModelModeCase {
  const char* label;
  const char* file;
  const char* algorithm;
  int maxol = 0;  // the outside-loop limit when the file's is too short (0: the file's)
  Real xrel = 1e-6;  // relative agreement of the product fractions and the manipulated variables
  const char* dsmeth = nullptr;  // the design-specification method (null: the file's)
};

void PrintTo(const ModelModeCase& c, std::ostream* os) { *os << c.label; }

class NewtonModelMode : public ::testing::TestWithParam<ModelModeCase> {};

TEST_P(NewtonModelMode, AgreesWithTheInsideOutMethod) {
  const auto& c = GetParam();
  auto table = toml::parse_file((kNewtonColumnSource / c.file).string());
  const NewtonColumnSolved io = run_table(table, c.algorithm, 1e-8);
  ASSERT_EQ(io.status, 0);
  table["COLUMN"].as_table()->insert_or_assign("IL-METHOD", "NEWTON");
  if (c.maxol > 0) table["COLUMN"].as_table()->insert_or_assign("MAXOL", c.maxol);
  if (c.dsmeth) table["COLUMN"].as_table()->insert_or_assign("DSMETH", c.dsmeth);
  const NewtonColumnSolved nm = run_table(table, c.algorithm, 1e-8);
  ASSERT_EQ(nm.status, 0);
  ASSERT_EQ(nm.n, io.n);
  expect_same_column(nm, io, 1e-4, c.xrel, 1e-10);
  expect_component_balances(nm);
  for (size_t k = 0; k < nm.vary.size(); ++k) EXPECT_NEAR(nm.vary[k], io.vary[k], c.xrel * io.vary[k]);
  // The model mode iterates its outside loop: the history lists it.
  EXPECT_TRUE(std::any_of(nm.history.begin(), nm.history.end(),
                          [](const std::string& l) { return l.find("OL   ML   IL     Err/Tol") != std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(Columns, NewtonModelMode,
                         ::testing::Values(ModelModeCase{"BenzeneToluene", "examples/benzene-toluene.toml", "STANDARD"},
                                           ModelModeCase{"LightHydrocarbons", "examples/light-hydrocarbons.toml",
                                                         "STANDARD"},
                                           // One middle-loop step per outside iteration: a slower end,
                                           // the target met to the middle loop's tolerance.
                                           ModelModeCase{"PurityTarget", "examples/benzene-toluene-purity.toml",
                                                         "STANDARD", 60, 1e-5},
                                           // The target solved with the column's equations.
                                           ModelModeCase{"PurityTargetSimultaneous",
                                                         "examples/benzene-toluene-purity.toml", "STANDARD", 60, 1e-5,
                                                         "SIMULT"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
