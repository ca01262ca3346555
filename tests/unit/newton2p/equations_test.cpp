// Rows of the two-phase Newton system: the pattern against the layout's nonzero count block by
// block, the Jacobian against central differences of the residuals entry by entry (for several
// property methods, column configurations and flow transforms), and the local activity model.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/records/newton.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/not_built.h"
#include "src/shared/weights.h"
#include "tests/support/column_groups.h"
#include "tests/unit/newton2p/eqcolumn.h"

namespace kdx::test {
namespace {

bool stage_row(cmb::K k) {
  using cmb::K;
  return k == K::CMASSBL || k == K::TLIQBAL || k == K::TVAPBAL || k == K::PHSEQBL || k == K::TEMPVEQ || k == K::ENERGBL;
}

// ---- pattern over the layout's configuration table --------------------------------------------

struct PatternConfigs : ::testing::TestWithParam<Config> {
  void SetUp() override { NewtonColumn::clear_records(); }
};

// Every block whose rows are built holds exactly the nonzeros the layout counts for it, the rows
// come in the walk's order, no entry repeats and every column is an unknown of the system.
TEST_P(PatternConfigs, BuiltBlocksHoldTheCountedNonzeros) {
  NewtonColumn c;
  GetParam().set(c);
  c.dim();
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = c.lists();
  cmb::Layout lay(sh, ls);
  Order o;
  lay.equations(o);
  std::vector<Int> irow(size_t(c.nnz + 1000)), jcol(irow.size());
  const cmb::WalkResult r =
      cmb::pattern(lay, sh, ls, IVec(irow.data(), Int(irow.size())), IVec(jcol.data(), Int(jcol.size())));
  EXPECT_EQ(r.rows, c.neqn);
  std::vector<Int> per_row(size_t(c.neqn + 1), 0);
  std::set<std::pair<Int, Int>> seen;
  Int last = 0;
  for (Int k = 0; k < r.entries; ++k) {
    const Int row = irow[size_t(k)], col = jcol[size_t(k)];
    ASSERT_GE(row, last) << "entry " << k + 1;
    last = row;
    ASSERT_TRUE(row >= 1 && row <= c.neqn && col >= 1 && col <= c.nvar) << row << " " << col;
    EXPECT_TRUE(seen.insert({row, col}).second) << "row " << row << " column " << col << " twice";
    ++per_row[size_t(row)];
  }
  bool all_built = true;
  Int stage_blocks_built = 0, stage_blocks = 0;
  for (size_t b = 0; b < o.blocks.size(); ++b) {
    const auto [first, rows] = o.blocks[b];
    Int n = 0;
    bool built = true;
    for (Int q = first; q < first + rows; ++q) built = built && per_row[size_t(q)] > 0, n += per_row[size_t(q)];
    all_built = all_built && built;
    const bool stage = rows > 0 && stage_row(o.eqns[size_t(first - 1)].kind);
    stage_blocks += stage;
    stage_blocks_built += stage && built;
    if (built) {
      EXPECT_EQ(n, o.block_nnz[b]) << "block of " << int(o.eqns[size_t(first - 1)].kind) << " at row " << first;
    }
  }
  if (all_built) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.entries, c.nnz);
  } else {
    EXPECT_EQ(r.status, kNotBuilt);
  }
  // The stage rows of the configurations without stream, reaction, pressure or flow-factor
  // unknowns are all built.
  const bool plain = !sh.eo && !sh.ffac && !sh.pv[6] &&
                     std::all_of(c.rxset.begin(), c.rxset.end(), [](Int s) { return s == 0; });
  if (plain) {
    EXPECT_EQ(stage_blocks_built, stage_blocks);
  }
}

// Everything a variables walk hands its sink, in order, as one text a callback.
struct WalkTranscript : cmb::Sink {
  std::vector<std::string> ev;
  void var(const cmb::Item& it) override {
    ev.push_back("v" + std::to_string(int(it.kind)) + ":" + std::to_string(it.s) + ":" + std::to_string(it.a) + ":" +
                 std::to_string(it.b));
  }
  void group(int w) override { ev.push_back("g" + std::to_string(w)); }
  void stage(Int j) override { ev.push_back("s" + std::to_string(j)); }
  void holdups() override { ev.push_back("h"); }
};

// A held walk hands every later sink what the layout's own walk gives, and the rows it places
// through the held positions are the unheld pattern's, entry by entry; the hold's end lets the
// next walk read the layout afresh.
TEST_P(PatternConfigs, AHeldWalkRepeatsTheLayoutsUnknownsAndPattern) {
  NewtonColumn c;
  GetParam().set(c);
  c.dim();
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = c.lists();
  const cmb::Layout lay(sh, ls);
  auto pattern_of = [&] {
    std::vector<Int> irow(size_t(c.nnz + 1000)), jcol(irow.size());
    const cmb::WalkResult r =
        cmb::pattern(lay, sh, ls, IVec(irow.data(), Int(irow.size())), IVec(jcol.data(), Int(jcol.size())));
    irow.resize(size_t(r.entries)), jcol.resize(size_t(r.entries));
    return std::make_pair(irow, jcol);
  };
  WalkTranscript own;
  lay.variables(own);
  const auto unheld = pattern_of();
  ASSERT_GT(own.ev.size(), size_t(sh.nstg));
  EXPECT_EQ(cmb::held_walk(), 0);
  {
    const cmb::HeldWalk held;
    EXPECT_GT(cmb::held_walk(), 0);
    WalkTranscript first, again;
    lay.variables(first);
    lay.variables(again);
    EXPECT_EQ(first.ev, own.ev);
    EXPECT_EQ(again.ev, own.ev);
    const auto p1 = pattern_of(), p2 = pattern_of();
    EXPECT_EQ(p1, unheld);
    EXPECT_EQ(p2, unheld);
  }
  EXPECT_EQ(cmb::held_walk(), 0);
  WalkTranscript after;
  lay.variables(after);
  EXPECT_EQ(after.ev, own.ev);
}

INSTANTIATE_TEST_SUITE_P(Layout, PatternConfigs, ::testing::ValuesIn(configs()),
                         [](const auto& info) { return info.param.label; });

// Rows the open system does not hold stop the walk with their name and no entry outside the
// system: solids (whose product rows would run past the stream unknowns), a total condenser
// duty beside a condenser duty or a subcooling duty that is no unknown (no row keeps them
// current), a feed drop given without its unknown, free water without water on the column's list.
TEST(OpenSystemRows, RowsItCannotHoldAreNamed) {
  struct Refused {
    const char* label;
    void (*set)(NewtonColumn&);
    const char* name;
  } cases[] = {
      {"solids", [](NewtonColumn& c) { c.nsolid = 2; }, "STREAM-MODE SOLIDS"},
      {"total condenser duty, the condenser's duty outside the system",
       [](NewtonColumn&) { KDXR_RDREA9.i(30) = 1; }, "STREAM-MODE TOTAL CONDENSER-DUTY"},
      {"total condenser duty, fixed subcooling",
       [](NewtonColumn& c) {
         KDXR_RDREA9.i(30) = 1, UU_KDXRC1.i(uurc1::SUBCOOL) = 1;
         c.duty = {2, 1, 1, 1, 0};
       },
       "STREAM-MODE TOTAL CONDENSER-DUTY"},
      {"feed drop given", [](NewtonColumn&) { KDXR_RDREA9.i(17) = 1; }, "STREAM-MODE FEED PRESSURE-DROP"},
      {"free water without water",
       [](NewtonColumn& c) {
         c.fw = true;
         UU_KDXC13.i(uufw::WATER) = 0;
       },
       "FREE-WATER WITHOUT WATER ON THE COLUMN LIST"},
  };
  for (const Refused& r : cases) {
    NewtonColumn::clear_records();
    NewtonColumn c;
    c.eo = true;
    specs(c);
    r.set(c);
    c.dim();
    const cmb::Shape sh = cmb::Shape::read();
    const cmb::Lists ls = c.lists();
    std::vector<Int> irow(size_t(c.nnz + 1000)), jcol(irow.size());
    dms::clear_messages();
    const cmb::WalkResult w =
        cmb::pattern(cmb::Layout(sh, ls), sh, ls, IVec(irow.data(), Int(irow.size())), IVec(jcol.data(), Int(jcol.size())));
    EXPECT_EQ(w.status, kNotBuilt) << r.label;
    bool named = false;
    for (const auto& m : dms::messages())
      for (const auto& l : m.lines) named = named || l.find(std::string("NEWTON ") + r.name + " ROWS") != std::string::npos;
    EXPECT_TRUE(named) << r.label;
    for (Int k = 0; k < w.entries; ++k) EXPECT_TRUE(jcol[size_t(k)] >= 1 && jcol[size_t(k)] <= c.nvar) << r.label;
  }
}

// A condenser duty given with the condenser's balance is a value of the input: the total condenser
// duty's row reads it and holds its own unknown alone, as the dimensions count it.
TEST(OpenSystemRows, TotalCondenserDutyReadsAGivenCondenserDuty) {
  NewtonColumn::clear_records();
  NewtonColumn c;
  c.eo = true;
  specs(c);
  KDXR_RDREA9.i(30) = 1;
  c.duty = {1, 1, 1, 1, 0};
  c.dim();
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = c.lists();
  std::vector<Int> irow(size_t(c.nnz)), jcol(irow.size());
  const cmb::WalkResult w =
      cmb::pattern(cmb::Layout(sh, ls), sh, ls, IVec(irow.data(), c.nnz), IVec(jcol.data(), c.nnz));
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.entries, c.nnz);
  Int last = 0;
  for (Int k = 0; k < w.entries; ++k) last += irow[size_t(k)] == w.rows;
  // (the condenser row is the last of this column's open system)
  EXPECT_EQ(last, 1);
}

// With the subcooling among the open system's unknowns every row is built, and the walk writes
// the rows and entries the dimensions count: the reflux alone subcooled to a given temperature,
// and reflux and distillate by given degrees (the duty row's draw-factor entry, the distillate's
// rows on the reflux's temperature).
TEST(SubcoolingUnknowns, EveryRowIsBuiltAndCounted) {
  const auto& table = configs();
  const auto config = std::find_if(table.begin(), table.end(),
                                   [](const Config& k) { return k.label == "StreamModeSubcoolingUnknowns"; });
  ASSERT_NE(config, table.end());
  for (const bool both : {false, true}) {
    NewtonColumn::clear_records();
    NewtonColumn c;
    config->set(c);
    if (both) UU_KDXRC1.i(uurc1::SUBCOOL) = 2, UU_KDXRC1.i(24) = 0;
    c.dim();
    const cmb::Shape sh = cmb::Shape::read();
    const cmb::Lists ls = c.lists();
    cmb::Layout lay(sh, ls);
    std::vector<Int> irow(size_t(c.nnz + 1000)), jcol(irow.size());
    const cmb::WalkResult r =
        cmb::pattern(lay, sh, ls, IVec(irow.data(), Int(irow.size())), IVec(jcol.data(), Int(jcol.size())));
    EXPECT_EQ(r.status, 0) << both;
    EXPECT_EQ(r.rows, c.neqn) << both;
    EXPECT_EQ(r.entries, c.nnz) << both;
  }
}

// A property specification reads the stage's flows, temperature and draw ratios; with solids on
// the column, a value over product draws (a liquid draw takes its share of the stage's crystals)
// reads the stage's solid flows too, a value at a stage phase does not; each block holds the
// entries the dimensions count for it.
TEST(PropertyRows, AProductDrawOfAColumnWithSolidsReadsTheSolidFlows) {
  for (const bool draws : {false, true}) {
    NewtonColumn::clear_records();
    NewtonColumn c;
    specs(c);
    c.nsolid = 2, c.dsin = true;
    const Int M = DMS_GLOBAL.i(dmsw::IMISS), set = upp::define({{upp::RHOMX, upp::LIQUID}});
    c.dstype = {6}, c.dsph = {2}, c.dsph2 = {2}, c.dsstage = {draws ? M : 3}, c.dsnstr = {M};
    c.dsvar = {1}, c.dsact = {1}, c.dsbasis = {2};
    c.dstab1 = draws ? std::vector<Int>{1, 0, 2, 0} : std::vector<Int>{0, 0};
    c.dstab2 = {0, 0, 0};
    c.dsprop = {set, set, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0};
    c.dim();
    const cmb::Shape sh = cmb::Shape::read();
    const cmb::Lists ls = c.lists();
    std::vector<Int> irow(size_t(c.nnz + 100)), jcol(irow.size());
    const cmb::WalkResult r =
        cmb::pattern(cmb::Layout(sh, ls), sh, ls, IVec(irow.data(), Int(irow.size())), IVec(jcol.data(), Int(jcol.size())));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.entries, c.nnz);
    // The block: three liquid and three vapour flows, the temperature, both draw ratios (stage 3
    // or the draw's stage 2), and with the draw the two solid flows.
    Int n = 0;
    for (Int k = 0; k < r.entries; ++k) n += irow[size_t(k)] == r.rows;
    EXPECT_EQ(n, draws ? 11 : 9);
  }
}

// ---- equation order ------------------------------------------------------------------------

struct EquationOrder : ::testing::Test {
  void SetUp() override { NewtonColumn::clear_records(); }
  std::vector<Int> marks(NewtonColumn& c) {
    c.dim();
    const cmb::Shape sh = cmb::Shape::read();
    const cmb::Lists ls = c.lists();
    std::vector<Int> o(static_cast<size_t>(c.neqn), 0);
    EXPECT_EQ(cmb::order_marks(cmb::Layout(sh, ls), IVec(o.data(), c.neqn)), c.neqn);
    return o;
  }
};

// One stage of three components with a distillate specification: the stage block ends at its
// sixth row (three balances, three equilibria), the system at its eighth.
TEST_F(EquationOrder, OneStageMarksItsBlockAndTheLastRow) {
  NewtonColumn c;
  c.nstg = 1, c.duty = {0}, c.ktop = 1;
  KDXR_RDREA9.i(1) = 1, KDXR_RDR3X6.i(6) = 1;
  EXPECT_EQ(marks(c), (std::vector<Int>{1, 2, 3, 4, 5, -6, 7, -8}));
}

TEST_F(EquationOrder, TotalFlowFormAddsTwoRowsToTheBlock) {
  NewtonColumn c;
  c.nstg = 1, c.duty = {0}, c.ktop = 1, c.kform = 2;
  KDXR_RDREA9.i(1) = 1, KDXR_RDR3X6.i(6) = 1;
  EXPECT_EQ(marks(c), (std::vector<Int>{1, 2, 3, 4, 5, 6, 7, -8, 9, -10}));
}

// Every stage block ends with a mark where the next stage's first unknown's row begins: a stage
// holds its component balances, equilibria and (where it has one) its energy balance.
TEST_F(EquationOrder, EveryStageBlockEndsMarked) {
  NewtonColumn c;
  c.tv = true;
  specs(c);
  const auto o = marks(c);
  Int row = 0, negatives = 0;
  for (Int j = 1; j <= c.nstg; ++j) {
    row += c.nc + c.nc + 1 + (c.duty[size_t(j - 1)] > 0 ? 1 : 0);
    EXPECT_EQ(o[size_t(row - 1)], -row) << "stage " << j;
  }
  for (Int v : o) negatives += v < 0;
  EXPECT_EQ(negatives, c.nstg + 1);
  EXPECT_EQ(o.back(), -c.neqn);
}

// Entries the rows deliberately leave out or simplify: the diagonal form's phase rows keep only
// their own component's flows, the vapour-temperature row neglects the liquid-side terms.
bool approximate(const EqColumn& e, const cmb::Item& row, const cmb::Item& col) {
  using cmb::K;
  if (row.kind == K::PHSEQBL && e.sh.kform == 3 && (col.kind == K::CLIQ || col.kind == K::CVAP)) return true;
  if (row.kind == K::TEMPVEQ && col.kind == K::CLIQ) return true;
  return false;
}

// Entries that are forward differences of their own: a property specification's row steps each
// unknown by its relative step (0.01 K at least for a temperature), so its entries agree with the
// central differences to the order of that step, not to round-off.
bool differenced(const EqColumn& e, const cmb::Item& row) {
  if (row.kind != cmb::K::DSEQ) return false;
  const Int t = e.c.dstype[size_t(row.a - 1)];
  return t >= 6 && t <= 8;
}

// Every Jacobian entry of the column e equals the central difference of its residual through the
// property system; every dependence the differences see is an entry of the pattern. `forward`:
// the relative agreement of entries that take forward differences of the properties.
void expect_central_differences(EqColumn& e, Real forward = 0.0) {
  const cmb::Layout lay = e.layout();
  const Int nnz = UU_RDREA2.i(2);
  std::vector<Int> irow(static_cast<size_t>(nnz)), jcol(static_cast<size_t>(nnz));
  const auto pr = cmb::pattern(lay, e.sh, e.ls, IVec(irow.data(), nnz), IVec(jcol.data(), nnz));
  ASSERT_EQ(pr.status, 0) << dms::messages().size();
  ASSERT_EQ(pr.entries, nnz);

  std::vector<Real> f0;
  ASSERT_EQ(e.residual(f0), 0);
  cmb::StageDerivs d;
  ASSERT_EQ(e.properties(&d), 0);
  std::vector<Real> val(static_cast<size_t>(nnz));
  const auto jr = cmb::jacobian(lay, e.sh, e.ls, e.st, d, RVec(val.data(), nnz));
  ASSERT_EQ(jr.status, 0);
  ASSERT_EQ(jr.entries, nnz);
  EXPECT_EQ(KDXR_RDREA8.i(rdrea8::NNZ), nnz);

  std::map<std::pair<Int, Int>, Real> jac;
  for (Int k = 0; k < nnz; ++k) jac[{irow[size_t(k)], jcol[size_t(k)]}] = val[size_t(k)];

  // Unknowns that share no row of the pattern are stepped together, so that each row moves with
  // one of them alone; an unknown that some row takes only approximately is stepped alone, so that
  // the rows it leaves unchecked hide no other unknown's dependence.
  const std::vector<Real> x0 = e.X;
  const Int nrow = Int(f0.size());
  std::vector<std::vector<Int>> rows_of(x0.size());
  for (const auto& entry : jac) rows_of[size_t(entry.first.second - 1)].push_back(entry.first.first);
  std::vector<Int> together;
  std::vector<std::vector<Int>> groups;
  for (Int col = 1; col <= Int(x0.size()); ++col) {
    bool alone = false;
    for (Int row = 1; row <= nrow && !alone; ++row) alone = approximate(e, e.eqns[size_t(row - 1)], e.vars[size_t(col - 1)]);
    if (alone) groups.push_back({col});
    else together.push_back(col);
  }
  for (std::vector<Int>& g : columns_sharing_no_row(together, nrow, [&](Int c) { return rows_of[size_t(c - 1)]; }))
    groups.push_back(std::move(g));
  std::vector<Real> fp, fm;
  Int checked = 0;
  for (const std::vector<Int>& group : groups) {
    std::vector<Real> h(group.size());
    std::vector<Int> owner(f0.size(), 0);  // the group's unknown with an entry on the row
    e.X = x0;
    for (size_t g = 0; g < group.size(); ++g) {
      const size_t col = size_t(group[g] - 1);
      h[g] = 1e-6 * std::max(std::fabs(x0[col]), 1e-2);
      e.X[col] += h[g];
      for (Int row : rows_of[col]) owner[size_t(row - 1)] = Int(g) + 1;
    }
    ASSERT_EQ(e.residual(fp), 0);
    e.X = x0;
    for (size_t g = 0; g < group.size(); ++g) e.X[size_t(group[g] - 1)] -= h[g];
    ASSERT_EQ(e.residual(fm), 0);
    for (size_t row = 0; row < f0.size(); ++row) {
      const Real rel = std::max(differenced(e, e.eqns[row]) ? 1e-3 : 1e-5, forward);
      const Real tol_abs = 1e-6 * (1.0 + std::fabs(f0[row]));
      if (owner[row] == 0) {
        // No unknown of the group has an entry here: the row must not move with any of them.
        for (size_t g = 0; g < group.size(); ++g) {
          const size_t col = size_t(group[g] - 1);
          if (approximate(e, e.eqns[row], e.vars[col])) continue;
          const Real fd = (fp[row] - fm[row]) / (2 * h[g]);
          EXPECT_LE(std::fabs(fd), tol_abs + rel * std::fabs(fd))
              << "dependence outside the pattern: row " << row + 1 << " (kind " << int(e.eqns[row].kind)
              << ", stage " << e.eqns[row].s << ") column " << col + 1 << " (kind " << int(e.vars[col].kind)
              << ") or another of its group of " << group.size();
        }
        continue;
      }
      const size_t g = size_t(owner[row] - 1), col = size_t(group[g] - 1);
      if (approximate(e, e.eqns[row], e.vars[col])) continue;
      const Real fd = (fp[row] - fm[row]) / (2 * h[g]);
      ++checked;
      EXPECT_NEAR(jac.at({Int(row + 1), Int(col + 1)}), fd, tol_abs + rel * std::fabs(fd))
          << "row " << row + 1 << " (kind " << int(e.eqns[row].kind) << ", stage " << e.eqns[row].s << ", "
          << e.eqns[row].a << ") column " << col + 1 << " (kind " << int(e.vars[col].kind) << ", stage "
          << e.vars[col].s << ", " << e.vars[col].a << ")";
    }
  }
  e.X = x0;
  EXPECT_GT(checked, nnz / 2);
}

struct NewtonJacobian : ::testing::TestWithParam<std::tuple<Method, Case>> {};

TEST_P(NewtonJacobian, JacobianMatchesCentralDifferences) {
  const auto& [m, cs] = GetParam();
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(m, cs, err)) << err;
  expect_central_differences(e);
  // The kinetic terms leave where their rates came from: the set's user routine or the built-in law.
  if (cs.label.find("Kinetic") != std::string::npos) {
    EXPECT_EQ(KDXR_RDPWLW.on(rdpwlw::POWER_LAW), cs.label.rfind("UserKinetics", 0) != 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, NewtonJacobian,
                         ::testing::Combine(::testing::ValuesIn(methods()), ::testing::ValuesIn(cases())),
                         [](const auto& info) {
                           return std::get<0>(info.param).label + "_" + std::get<1>(info.param).label;
                         });

// The same Jacobian with the stage properties' derivatives taken by forward differences of the
// property sets' values (relative step 1e-6), as a column whose sets give no derivatives takes
// them: the entries agree with the central differences to the order of that step.
struct DifferenceJacobian : ::testing::TestWithParam<std::tuple<Method, Case>> {};

TEST_P(DifferenceJacobian, JacobianMatchesCentralDifferences) {
  const auto& [m, cs] = GetParam();
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(m, cs, err)) << err;
  KDXR_RDREA8.set(rdrea8::PROPSET, false);
  DU_RDREA4.r(14) = 1e-6;
  expect_central_differences(e, 2e-4);
}

std::vector<Case> difference_cases() {
  std::vector<Case> out;
  for (const Case& c : cases())
    for (const char* label : {"PartialCondenser", "TotalFlowFormLogFlows", "DiagonalForm", "VapourTemperatures",
                              "SubcooledRefluxDegreesBelowCondenserLogFlows", "EquilibriumReactions",
                              "KineticReactionsActivities", "FreeWaterPresent"})
      if (c.label == label) out.push_back(c);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Rows, DifferenceJacobian,
                         ::testing::Combine(::testing::Values(methods()[1], methods()[2], methods()[6]),
                                            ::testing::ValuesIn(difference_cases())),
                         [](const auto& info) {
                           return std::get<0>(info.param).label + "_" + std::get<1>(info.param).label;
                         });

// A salt column (water, methanol, ethanol and sodium chloride crystals) whose stage 2 side draw
// and bottoms leave as slurries: property specifications on them (the whole mole flow of both
// draws, the bottoms' density with its crystals, the side draw's whole mass flow less the bottoms'
// liquid mole flow) take each draw's share of its stage's crystals. The values against the draws
// worked out here, and every entry, the solid flows' among them, against central differences.
TEST(PropertyRows, SlurryDrawsCountTheirCrystalsAndMatchCentralDifferences) {
  const Method brine{"Brine", "NRTL", {"WATER", "METHANOL", "ETHANOL", "NACL(S)"}, 101325.0, 345.0, 372.0};
  const Case slurry{"Slurry", 0, [](NewtonColumn& c) {
                      salt_rows(c);
                      const Int M = DMS_GLOBAL.i(dmsw::IMISS);
                      const Int whole = upp::define({{upp::MOLEFLOW, upp::TOTAL}});
                      const Int rho = upp::define({{upp::RHOMX, upp::TOTAL}});
                      const Int mass = upp::define({{upp::MASSFLOW, upp::TOTAL}});
                      const Int liquid = upp::define({{upp::MOLEFLOW, upp::LIQUID}});
                      c.dsin = true;
                      c.dstype = {6, 6, 7};
                      c.dsph = {2, 2, 2}, c.dsph2 = {2, 2, 2}, c.dsstage = {M, M, M}, c.dsbasis = {2, 2, 2};
                      c.dsvar = {1, 1, 1}, c.dsact = {1, 1, 1};
                      c.dsvalue = {0.01, 900.0, 0.0}, c.dsscale = {0.01, 900.0, 0.001};
                      c.dsnstr = ds_table({{M}, {M}, {M}});
                      c.dstab1 = ds_table({{2, 0, 2, 0, 5, 0}, {1, 0, 5, 0}, {1, 0, 2, 0}});
                      c.dstab2 = ds_table({{0}, {0}, {1, 0, 0, 5, 0, 0}});
                      c.dsprop = ds_table({{whole, whole, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 0},
                                           {rho, rho, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 0},
                                           {mass, liquid, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 2}},
                                          15);
                      DU_RDREA4.r(14) = 1.0e-6;
                    }};
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(brine, slurry, err)) << err;
  // The crystals follow the column's three components on the simulation's list.
  DMS_NCOMP.i(dmsw::NCOMP) = 4;
  std::vector<Int> solid_ids{4};
  e.ls.solids = IVec(solid_ids.data(), 1);
  std::vector<Real> f;
  ASSERT_EQ(e.residual(f), 0);
  const props::Mixture& m = props::current();
  const auto liquid = [&](Int j) { return e.l[e.at(1, j)] + e.l[e.at(2, j)] + e.l[e.at(3, j)]; };
  const auto solid = [&](Int j) { return e.s[size_t(j - 1)]; };
  const Real g2 = e.fL[1] - 1.0;
  ASSERT_GT(g2, 0.0);
  ASSERT_GT(solid(2), 0.0);
  ASSERT_GT(solid(5), 0.0);
  EXPECT_NEAR(e.dspv[0], g2 * (liquid(2) + solid(2)) + liquid(5) + solid(5), 1e-14);
  Real mass2 = g2 * solid(2) * m.mw(3);
  for (Int i = 1; i <= 3; ++i) mass2 += g2 * e.l[e.at(i, 2)] * m.mw(int(i - 1));
  EXPECT_NEAR(e.dspv[2], mass2, 1e-9 * mass2);
  EXPECT_NEAR(e.dspv[3 + 2], liquid(5), 1e-14);
  // The bottoms' density lies between its liquid's and the crystals' (2165 kg/m3).
  EXPECT_GT(e.dspv[1], 700.0);
  EXPECT_LT(e.dspv[1], 2165.0);
  expect_central_differences(e);
}

// ---- specification rows against the column's own figures --------------------------------------

struct SpecificationRows : ::testing::Test {
  EqColumn e;
  void build(void (*set)(NewtonColumn&)) {
    std::string err;
    ASSERT_TRUE(e.build(methods()[0], Case{"spec", 0, set}, err)) << err;
  }
  // Residual of every row of a kind, by its stage, item and entry (1000 s + 10 a + b).
  std::map<Int, Real> rows(cmb::K kind) {
    std::vector<Real> f;
    EXPECT_EQ(e.residual(f), 0);
    std::map<Int, Real> r;
    for (size_t q = 0; q < e.eqns.size(); ++q)
      if (e.eqns[q].kind == kind) r[e.eqns[q].s * 1000 + e.eqns[q].a * 10 + e.eqns[q].b] = f[q];
    return r;
  }
  Real l(Int i, Int j) const { return e.l[e.at(i, j)]; }
  Real v(Int i, Int j) const { return e.v[e.at(i, j)]; }
  Real fL(Int j) const { return e.fL[size_t(j - 1)]; }
  Real fV(Int j) const { return e.fV[size_t(j - 1)]; }
  Real z(Int i) const { return e.zf[size_t(i - 1)]; }
  Real feed() const { return e.F[0] * e.phi[0]; }
  // D:F and B:F on mole and mass bases set to the column's own ratios over a feed of the flow
  // given (the distillate a partial condenser's vapour); the four rows then vanish.
  void expect_ratio_rows_vanish(Real feed_flow) {
    const Real mw[4] = {0, CMPMW(1), CMPMW(2), CMPMW(3)};
    Real fm = 0, fw = 0, dm = 0, dw = 0, bm = 0, bw = 0;
    for (Int i = 1; i <= 3; ++i) {
      fm += feed_flow * z(i), fw += feed_flow * z(i) * mw[i];
      dm += v(i, 1), dw += v(i, 1) * mw[i];
      bm += l(i, 5), bw += l(i, 5) * mw[i];
    }
    KDXR_RDRMOL.r(13) = dm / fm, KDXR_RDRBAS.r(15) = dw / fw;
    KDXR_RDRMOL.r(14) = bm / fm, KDXR_RDRBAS.r(16) = bw / fw;
    e.pack();
    const auto r = rows(cmb::K::SPECEQ);
    ASSERT_EQ(r.size(), 4u);
    for (const auto& [key, val] : r) EXPECT_NEAR(val, 0.0, 1e-12) << key;
  }
};

// Each design specification's row vanishes where the column meets it, the figures worked out
// here from the stage flows, draws and feed (fractions, recoveries, product flows, ratios over
// products, a stage phase and a feed, a temperature), and a target 1 % higher leaves the row at
// minus 1 % of its denominator over the flow scale.
TEST_F(SpecificationRows, DesignSpecificationsVanishWhereTheColumnMeetsThem) {
  build(design_specs);
  const Real mw1 = CMPMW(1), mw2 = CMPMW(2), mw3 = CMPMW(3), vl2 = CMPVLS(2);
  auto vsum = [&](Int j) { return v(1, j) + v(2, j) + v(3, j); };
  const Real zs = z(1) + z(2) + z(3);
  const Real zvl = (CMPVLS(1) * z(1) + vl2 * z(2) + CMPVLS(3) * z(3)) / zs;
  // Numerator and denominator of each specification (denominator 1 for flows, the row's
  // temperature for the last).
  const std::vector<std::pair<Real, Real>> nd = {
      {v(1, 1), vsum(1)},
      {mw3 * l(3, 5), mw1 * l(1, 5) + mw3 * l(3, 5)},
      {mw1 * v(1, 1) + mw2 * v(2, 1) + (fL(3) - 1.0) * (mw1 * l(1, 3) + mw2 * l(2, 3)), feed() * (mw1 * z(1) + mw2 * z(2))},
      {l(1, 3) + l(2, 3) + l(3, 3), 1.0},
      {vl2 * l(2, 5) + (fV(2) - 1.0) * vl2 * v(2, 2), 1.0},
      {l(1, 2), (fL(2) - 1.0) * (l(1, 2) + l(2, 2)) + (fV(4) - 1.0) * (v(1, 4) + v(2, 4))},
      {mw1 * v(1, 4) + mw2 * v(2, 4) + mw3 * v(3, 4), mw3 * l(3, 4)},
      {vl2 * v(2, 3), feed() * zvl},
      {e.T[2], 1.0},
  };
  for (size_t k = 0; k < nd.size(); ++k) e.dst[k] = nd[k].first / nd[k].second;
  e.pack();
  auto r = rows(cmb::K::DSEQ);
  ASSERT_EQ(r.size(), nd.size());
  for (size_t k = 0; k < nd.size(); ++k) EXPECT_NEAR(r[Int(k + 1) * 10], 0.0, 1e-9) << "specification " << k + 1;
  const Real sf = DU_RDREA4.r(3), st = DU_RDREA4.r(5);
  for (size_t k = 0; k < nd.size(); ++k) e.dst[k] *= 1.01;
  e.pack();
  r = rows(cmb::K::DSEQ);
  for (size_t k = 0; k + 1 < nd.size(); ++k) {
    const Real want = -0.01 * nd[k].first / sf;
    EXPECT_NEAR(r[Int(k + 1) * 10], want, 1e-9 * std::fabs(want / 0.01)) << "specification " << k + 1;
  }
  EXPECT_NEAR(r[90], -0.01 * e.T[2] * st, 1e-9);
}

// Where the walks' traces (word 39 of ZMTH_KDXRC3) stand: before each stage, then after each
// block of specification rows, each with the first row after it (1-based) and its label ("" for
// a stage).
std::vector<std::pair<std::string, Int>> trace_points(const EqColumn& e) {
  using cmb::K;
  const std::set<K> stage_rows = {K::CMASSBL, K::TLIQBAL, K::TVAPBAL, K::PHSEQBL, K::TEMPVEQ, K::RXNEQ, K::ENERGBL};
  std::vector<std::pair<std::string, Int>> points;
  for (Int j = 1; j <= e.sh.nstg; ++j) {
    Int q = 1;
    while (q <= Int(e.eqns.size()) && !(stage_rows.count(e.eqns[size_t(q - 1)].kind) && e.eqns[size_t(q - 1)].s == j))
      ++q;
    points.push_back({"", q});
  }
  // After a block: every row up to the block's kinds.
  const std::vector<std::pair<const char*, std::set<K>>> blocks = {
      {"After last stage", {}},
      {"After RDV spec", {K::RDVSPEC}},
      {"After sidedraw spec", {K::LQSDRBL, K::VPSDRBL}},
      {"After free-water spec", {K::FREEWEQ}},
      {"After column spec", {K::SPECEQ, K::PCOND_TEMPEQ}},
      {"After design spec", {K::DSEQ}},
  };
  std::set<K> done = stage_rows;
  for (const auto& [label, kinds] : blocks) {
    done.insert(kinds.begin(), kinds.end());
    Int q = 1;
    while (q <= Int(e.eqns.size()) && done.count(e.eqns[size_t(q - 1)].kind)) ++q;
    points.push_back({label, q});
  }
  return points;
}

// A walk run untraced writes nothing to the history; traced, it writes the lines `want`.
void expect_trace(const std::vector<std::string>& want, const std::function<Int()>& walk) {
  for (const Int traced : {0, 1}) {
    rt::close_all();
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
    ZMTH_KDXRC3.i(39) = traced;
    ASSERT_EQ(walk(), 0);
    const std::vector<std::string>& got = rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY));
    if (traced == 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << k;
  }
  ZMTH_KDXRC3.i(39) = 0;
  rt::close_all();
}

// The pattern of e's column and the lines its walks trace: before each stage and after each block
// the rows (the pattern's walk only) and the entries written so far, the counts of the rows before
// that point.
struct TracedPattern {
  std::vector<Int> irow, jcol;
  explicit TracedPattern(const EqColumn& e) : irow(size_t(UU_RDREA2.i(2))), jcol(irow.size()) {
    EXPECT_EQ(walk(e), 0);
  }
  Int walk(const EqColumn& e) {
    const Int nnz = Int(irow.size());
    return cmb::pattern(e.layout(), e.sh, e.ls, IVec(irow.data(), nnz), IVec(jcol.data(), nnz)).status;
  }
  std::vector<std::string> lines(const EqColumn& e, bool rows) const {
    std::vector<std::string> want;
    Int stage = 0;
    for (const auto& [label, q] : trace_points(e)) {
      const Int before = Int(std::count_if(irow.begin(), irow.end(), [q](Int r) { return r < q; }));
      const std::string counts = (rows ? " NEQN =" + fmt::I(q - 1, 6) : "") + " NNZ =" + fmt::I(before, 8);
      want.push_back(label.empty() ? " BEFORE STAGE" + fmt::I(++stage, 4) + counts : " " + label + counts);
    }
    return want;
  }
};

// The Jacobian walk traced: before each stage and after each block of specification rows the
// entries written so far, which are the pattern's entries in the rows before that point;
// untraced, the walk writes nothing to the history.
TEST_F(SpecificationRows, JacobianTraceCountsThePatternsEntriesBeforeEachStageAndSpecificationBlock) {
  build(design_specs);
  ASSERT_TRUE(KDXR_RDREA8.on(rdrea8::SIMULT));
  ASSERT_TRUE(std::any_of(e.eqns.begin(), e.eqns.end(), [](const cmb::Item& it) { return it.kind == cmb::K::DSEQ; }));
  const TracedPattern tp(e);
  std::vector<Real> f0;
  ASSERT_EQ(e.residual(f0), 0);
  cmb::StageDerivs d;
  ASSERT_EQ(e.properties(&d), 0);
  std::vector<Real> val(tp.irow.size());
  expect_trace(tp.lines(e, false), [&] {
    return cmb::jacobian(e.layout(), e.sh, e.ls, e.st, d, RVec(val.data(), Int(val.size()))).status;
  });
}

// The pattern's walk traced: the rows and the entries before each stage and after each block.
// Untraced, nothing reaches the history.
TEST_F(SpecificationRows, PatternTraceCountsRowsAndEntriesBeforeEachStageAndBlock) {
  build(design_specs);
  TracedPattern tp(e);
  expect_trace(tp.lines(e, true), [&] { return tp.walk(e); });
}

// Property specifications against the properties worked out here from the stage flows through the
// property system: a liquid density, the mixture's molecular weight less a vapour density, the
// mass flow of three draws (two on stage 3) against the bottom's mole flow, a liquid's mass
// enthalpy times its temperature, a vapour fraction plus a vapour draw's mass enthalpy. A
// missing scale is max(1, |target|) for the solve, the input's left missing; each value is stored
// at its stage.
TEST_F(SpecificationRows, PropertySpecificationsCompareTheStreamsPropertiesWithTheirTargets) {
  build(property_specs);
  std::vector<Real> f;
  ASSERT_EQ(e.residual(f), 0);
  const props::Mixture& m = props::current();
  auto frac = [&](bool liquid, Int j) {
    std::vector<Real> z(3);
    Real t = 0;
    for (Int i = 1; i <= 3; ++i) t += z[size_t(i - 1)] = liquid ? l(i, j) : v(i, j);
    for (Real& q : z) q /= t;
    return z;
  };
  auto total = [&](bool liquid, Int j) { return liquid ? l(1, j) + l(2, j) + l(3, j) : v(1, j) + v(2, j) + v(3, j); };
  auto mw = [&](const std::vector<Real>& z) { return z[0] * m.mw(0) + z[1] * m.mw(1) + z[2] * m.mw(2); };
  auto T = [&](Int j) { return e.T[size_t(j - 1)]; };
  auto P = [&](Int j) { return e.P[size_t(j - 1)]; };
  auto density = [&](bool liquid, Int j) {
    const std::vector<Real> z = frac(liquid, j);
    Real vol = 0;
    EXPECT_EQ(m.volume(liquid ? props::Phase::Liquid : props::Phase::Vapour, T(j), P(j), z, vol), 0);
    return mw(z) / vol;
  };
  auto enthalpy = [&](bool liquid, Int j) {
    const std::vector<Real> z = frac(liquid, j);
    Real h = 0;
    EXPECT_EQ(m.enthalpy(liquid ? props::Phase::Liquid : props::Phase::Vapour, T(j), P(j), z, h), 0);
    return h / mw(z);
  };
  // Stage 4's liquid and vapour leaving it, draws included.
  const Real fv4 = total(false, 4) * fV(4), fl4 = total(true, 4) * fL(4);
  std::vector<Real> z4(3);
  for (size_t i = 0; i < 3; ++i) z4[i] = (frac(false, 4)[i] * fv4 + frac(true, 4)[i] * fl4) / (fv4 + fl4);
  const Real draw1 = (fL(1) - 1.0) * total(true, 1) * mw(frac(true, 1));
  const Real draw3v = (fV(3) - 1.0) * total(false, 3) * mw(frac(false, 3));
  const Real draw3l = (fL(3) - 1.0) * total(true, 3) * mw(frac(true, 3));
  const Real vf5 = total(false, 5) * fV(5) / (total(false, 5) * fV(5) + total(true, 5));
  const std::vector<std::pair<Real, Real>> pv = {
      {density(true, 3), 0.0},
      {mw(z4), density(false, 2)},
      {draw1 + draw3v + draw3l, total(true, 5)},
      {enthalpy(true, 1), T(1)},
      {vf5, enthalpy(false, 2)},
  };
  const std::vector<Real> want = {(pv[0].first - 820.0) / 820.0, pv[1].first - pv[1].second,
                                  (pv[2].first - 40.0 * pv[2].second) / 40.0,
                                  (pv[3].first * pv[3].second + 5.0e8) / 5.0e8,
                                  (pv[4].first + pv[4].second - 1.0e6) / 1.0e6};
  Int k = 0;
  for (size_t q = 0; q < e.eqns.size(); ++q) {
    if (e.eqns[q].kind != cmb::K::DSEQ) continue;
    EXPECT_NEAR(f[q], want[size_t(k)], 1e-10 * (1.0 + std::fabs(want[size_t(k)]))) << "specification " << k + 1;
    ++k;
  }
  EXPECT_EQ(k, 5);
  // Scales (in the rows above): the zero target's is 1, the missing one max(1, |t|); the input
  // keeps its missing ones.
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  EXPECT_EQ(e.dsscale, (std::vector<Real>{820.0, miss, 40.0, miss, 1.0e6}));
  // Stored values: each spec's two values, and each point's value at its stage's row (stage 3
  // holds the last of its two draws).
  const size_t n = 5, nd = 5;
  auto first = [&](Int j, Int s) { return e.dsv[size_t(s - 1) * n + size_t(j - 1)]; };
  auto second = [&](Int j, Int s) { return e.dsv[n * nd + size_t(s - 1) * n + size_t(j - 1)]; };
  for (size_t s = 0; s < nd; ++s) {
    EXPECT_NEAR(e.dspv[s], pv[s].first, 1e-12 * (1.0 + std::fabs(pv[s].first))) << s + 1;
    EXPECT_NEAR(e.dspv[nd + s], pv[s].second, 1e-12 * (1.0 + std::fabs(pv[s].second))) << s + 1;
  }
  EXPECT_NEAR(first(1, 3), draw1, 1e-14);
  EXPECT_NEAR(first(3, 3), draw3l, 1e-14);
  EXPECT_EQ(first(2, 3), 0.0);
  EXPECT_NEAR(second(2, 2), pv[1].second, 1e-12 * pv[1].second);
  EXPECT_EQ(second(3, 1), 0.0);  // a single property evaluates its first value alone
}

// A scale given as zero would divide the row by zero: it is taken as missing, max(1, |target|)
// (1 for the zero target), the input left as given; the rows stay those of the scales so found.
TEST_F(SpecificationRows, ZeroPropertyScaleIsReplacedLikeAMissingOne) {
  build(property_specs);
  std::vector<Real> f0, f;
  ASSERT_EQ(e.residual(f0), 0);
  e.dsscale[1] = 0.0, e.dsscale[3] = 0.0;
  ASSERT_EQ(e.residual(f), 0);
  EXPECT_EQ(e.dsscale[1], 0.0);
  EXPECT_EQ(e.dsscale[3], 0.0);
  for (size_t q = 0; q < f.size(); ++q) {
    ASSERT_TRUE(std::isfinite(f[q])) << "row " << q + 1;
    EXPECT_EQ(f[q], f0[q]) << "row " << q + 1;
  }
}

// Distillate and bottoms over the listed feed, in mole and in mass basis: the rows vanish at the
// column's own ratios.
// A salt present on stage 3: its row is the solubility product on the stage's mole fractions,
// ln K - ln(x1 x3), over the reaction scale; absent on stages 2 and 4, its row holds the stage's
// solid at zero over the salt scale. The solid's balance on stage 3 loses what the salt's extent
// dissolves, one for one, and each dissolved component gains it.
TEST_F(SpecificationRows, SaltRowsHoldTheSolubilityProductOrTheSolidAtZero) {
  build(salt_rows);
  const Real s2 = DU_RDREA4.r(2), s3 = DU_RDREA4.r(3), sf = DU_RDREA4.r(3);
  auto x = [&](Int i, Int j) {
    Real t = 0;
    for (Int m = 1; m <= 3; ++m) t += l(m, j);
    return l(i, j) / t;
  };
  std::map<Int, Real> r = rows(cmb::K::RXNEQ);
  EXPECT_NEAR(r[3010], (-4.0 - std::log(x(1, 3) * x(3, 3))) / s2, 1e-12);
  for (Int j : {2, 4}) EXPECT_NEAR(r[j * 1000 + 10], e.s[size_t(j - 1)] / s3, 1e-12) << j;
  // Stage 3's liquid exactly saturated: its row vanishes.
  const Real k = std::exp(-4.0), t3 = l(1, 3) + l(2, 3) + l(3, 3);
  e.l[e.at(1, 3)] = std::sqrt(k) * t3, e.l[e.at(3, 3)] = std::sqrt(k) * t3;
  e.l[e.at(2, 3)] = t3 * (1 - 2 * std::sqrt(k));
  e.pack();
  EXPECT_NEAR(rows(cmb::K::RXNEQ)[3010], 0.0, 1e-12);
  // An extent of 0.002 on stage 3.
  const std::map<Int, Real> b0 = rows(cmb::K::CMASSBL);
  for (size_t q = 0; q < e.vars.size(); ++q)
    if (e.vars[q].kind == cmb::K::REXT && e.vars[q].s == 3) e.X[q] += 0.002;
  const std::map<Int, Real> b1 = rows(cmb::K::CMASSBL);
  const Real d[4] = {1.0, 0.0, 1.0, -1.0};
  for (Int i = 1; i <= 4; ++i)
    EXPECT_NEAR(b1.at(3000 + 10 * i) - b0.at(3000 + 10 * i), 0.002 * d[i - 1] / sf, 1e-9) << i;
}

TEST_F(SpecificationRows, FeedRatiosVanishAtTheColumnsRatios) {
  build(feed_ratios);
  expect_ratio_rows_vanish(feed() / e.phi[0]);
}

// A feed whose flow factor is an unknown counts at that factor: the rows vanish at the column's
// ratios over the feed as it enters (its flow times the factor), not over its given flow.
TEST_F(SpecificationRows, FeedRatiosCountAVariedFeedAtItsFactor) {
  build([](NewtonColumn& c) {
    feed_ratios(c);
    feed_factors(c);
  });
  ASSERT_NE(e.phi[0], 1.0);
  expect_ratio_rows_vanish(feed());
}

// With every efficiency 1 the vaporisation and Murphree rows are the equilibrium rows; with a
// Murphree efficiency of 0 a stage passes the vapour from below unchanged, so its rows vanish
// where its vapour has the composition of the vapour entering it (whatever the liquid).
TEST_F(SpecificationRows, EfficienciesBetweenEquilibriumAndNoContact) {
  build([](NewtonColumn&) {});
  const auto plain = rows(cmb::K::PHSEQBL);
  for (int flag : {1, 2}) {
    UU_KDXEFF.clear();
    UU_KDXEFF.set(flag, true);
    std::fill(e.E.begin(), e.E.end(), 1.0);
    const auto r = rows(cmb::K::PHSEQBL);
    ASSERT_EQ(r.size(), plain.size());
    for (const auto& [key, v] : r) EXPECT_NEAR(v, plain.at(key), 1e-13) << "flag " << flag << " row " << key;
  }
  UU_KDXEFF.clear();
  UU_KDXEFF.set(2, true);
  std::fill(e.E.begin(), e.E.end(), 0.0);
  for (Int i = 1; i <= e.nc; ++i) e.v[e.at(i, 2)] = 0.9 * e.v[e.at(i, 3)];
  e.pack();
  std::vector<Real> f;
  ASSERT_EQ(e.residual(f), 0);
  Int seen = 0;
  for (size_t q = 0; q < e.eqns.size(); ++q)
    if (e.eqns[q].kind == cmb::K::PHSEQBL && e.eqns[q].s == 2) {
      EXPECT_NEAR(f[q], 0.0, 1e-14);
      ++seen;
    }
  EXPECT_EQ(seen, e.nc);
}

// A Murphree stage takes the vapour part of the feeds whose vapour enters it into the vapour
// entering it: its rows are E K x - y + (1 - E) yin, yin the mixture of the vapour from below and
// each feed's vapour (its flow, flow factor and vapour fraction, at its vapour composition),
// worked out here. The bottom stage, fed vapour, leaves off equilibrium as well; a flashed feed
// without vapour leaves its stage's rows as they were.
TEST_F(SpecificationRows, MurphreeStagesMixTheFeedVapourIntoTheEnteringVapour) {
  build(murphree_vapour_feeds);
  const auto r = rows(cmb::K::PHSEQBL);
  const Int n = e.n;
  for (Int j = 1; j <= n; ++j) {
    Real vin = 0, hin = j < n ? e.Vt[size_t(j)] : 0.0;
    for (size_t f = 0; f < e.F.size(); ++f)
      if (e.c.fs2[f] == j) hin += e.FB[f] * e.phi[f] * e.c.fvf[f];
    for (Int i = 1; i <= e.nc; ++i) {
      vin = j < n ? v(i, j + 1) : 0.0;
      for (size_t f = 0; f < e.F.size(); ++f)
        if (e.c.fs2[f] == j) vin += e.FB[f] * e.phi[f] * e.c.fvf[f] * e.yf[f * size_t(e.nc) + size_t(i - 1)];
      const Real eff = e.E[e.at(i, j)], kx = e.K[e.at(i, j)] * l(i, j) / e.Lt[size_t(j - 1)];
      const Real y = v(i, j) / e.Vt[size_t(j - 1)];
      const Real want = hin > 0.0 ? eff * kx - y + (1.0 - eff) * vin / hin : kx - y;
      EXPECT_NEAR(r.at(j * 1000 + i * 10), want, 1e-12) << "stage " << j << " component " << i;
    }
  }
  // The bottom stage's vapour feed moves its rows off the equilibrium rows.
  UU_KDXEFF.clear();
  const auto plain = rows(cmb::K::PHSEQBL);
  EXPECT_GT(std::fabs(r.at(n * 1000 + 10) - plain.at(n * 1000 + 10)), 1e-3);
}

// A subcooled reflux enters stage 2 at the liquid enthalpy of the condenser's liquid at the
// reflux temperature: no subcooling leaves every row as it was, and subcooling moves stage 2's
// energy row alone, by the reflux flow times the enthalpy the liquid loses on cooling (worked
// out here from the property system's liquid enthalpy). A given reflux temperature and the
// same temperature as degrees below the condenser's give the same rows.
TEST_F(SpecificationRows, SubcooledRefluxEntersStageTwoAtItsOwnEnthalpy) {
  build([](NewtonColumn&) {});
  std::vector<Real> plain, f;
  ASSERT_EQ(e.residual(plain), 0);
  size_t row2 = 0;
  for (size_t q = 0; q < e.eqns.size(); ++q)
    if (e.eqns[q].kind == cmb::K::ENERGBL && e.eqns[q].s == 2) row2 = q + 1;
  ASSERT_GT(row2, 0u);
  UU_KDXRC1.i(uurc1::SUBCOOL) = 2, KDXR_KDXRC5.r(kdxrc5::DTSUB) = 0.0;
  ASSERT_EQ(e.residual(f), 0);
  for (size_t q = 0; q < f.size(); ++q) EXPECT_NEAR(f[q], plain[q], 1e-12 * (1 + std::fabs(plain[q]))) << q + 1;

  KDXR_KDXRC5.r(kdxrc5::DTSUB) = 10.0;
  ASSERT_EQ(e.residual(f), 0);
  const Real t1 = e.T[0], p1 = e.P[0];
  std::vector<Real> x1(size_t(e.nc));
  Real ls1 = 0;
  for (Int i = 1; i <= e.nc; ++i) ls1 += e.l[e.at(i, 1)];
  for (Int i = 1; i <= e.nc; ++i) x1[size_t(i - 1)] = e.l[e.at(i, 1)] / ls1;
  Real hsat = 0, hsub = 0;
  ASSERT_EQ(e.mix.enthalpy(props::Phase::Liquid, t1, p1, x1, hsat), props::kOk);
  ASSERT_EQ(e.mix.enthalpy(props::Phase::Liquid, t1 - 10.0, p1, x1, hsub), props::kOk);
  EXPECT_LT(hsub, hsat);
  EXPECT_DOUBLE_EQ(UU_KDXC10.r(uufw::TSUB), t1 - 10.0);
  EXPECT_NEAR(UU_KDXC10.r(6), hsub, 1e-9 * std::fabs(hsub));
  const Real shift = ls1 * (hsub - hsat) / (DU_RDREA4.r(3) * DU_RDREA4.r(4));
  for (size_t q = 0; q < f.size(); ++q) {
    const Real want = plain[q] + (q + 1 == row2 ? shift : 0.0);
    EXPECT_NEAR(f[q], want, 1e-9 * (1 + std::fabs(shift))) << q + 1;
  }
  const std::vector<Real> degrees = f;
  UU_KDXRC1.i(uurc1::SUBCOOL) = 1, KDXR_KDXRC5.r(kdxrc5::TSUB) = t1 - 10.0;
  ASSERT_EQ(e.residual(f), 0);
  for (size_t q = 0; q < f.size(); ++q) EXPECT_NEAR(f[q], degrees[q], 1e-12 * (1 + std::fabs(degrees[q]))) << q + 1;
}

// ---- local activity model ---------------------------------------------------------------------

struct LocalActivityModel : ::testing::TestWithParam<std::pair<Int, Int>> {};

// The derivative call's amounts, total and temperature derivatives against central differences
// of the values call, for both amount forms.
TEST_P(LocalActivityModel, DerivativesMatchCentralDifferences) {
  const auto [code, form] = GetParam();
  const Int nc = 3, rec[1] = {nc}, zero = 0, one = 1;
  std::vector<Real> nn = {0.2, 0.5, 0.3}, a = {0.8, -0.4, 1.3}, cc = {0.1, 0.2, -0.3}, b = {150.0, -80.0, 40.0};
  Real nt = form < 2 ? 1.0 : 1.1, t = 350.0, tref = 340.0;
  auto gam = [&](const std::vector<Real>& am, Real total, Real temp) {
    std::vector<Real> g(3);
    CMBCOF(one, rec, temp, tref, am.data(), total, a.data(), cc.data(), b.data(), g.data(), nullptr, nullptr, nullptr,
           zero, code, form);
    return g;
  };
  std::vector<Real> g = gam(nn, nt, t), dn(9), dnt(3), dt(3);
  CMBCOF(one, rec, t, tref, nn.data(), nt, a.data(), cc.data(), b.data(), g.data(), dn.data(), dnt.data(), dt.data(),
         one, code, form);
  const Real h = 1e-6;
  for (Int k = 0; k < nc; ++k) {
    auto up = nn, dw = nn;
    up[size_t(k)] += h, dw[size_t(k)] -= h;
    // Under the first form the total is the sum of the amounts and moves with them.
    const Real tu = form < 2 ? nt + h : nt, td = form < 2 ? nt - h : nt;
    const auto gu = gam(up, tu, t), gd = gam(dw, td, t);
    for (Int i = 0; i < nc; ++i)
      EXPECT_NEAR(dn[size_t(i + nc * k)], (gu[size_t(i)] - gd[size_t(i)]) / (2 * h), 1e-6) << i << "," << k;
  }
  const auto gtu = gam(nn, nt + h, t), gtd = gam(nn, nt - h, t);
  const auto gTu = gam(nn, nt, t + 1e-3), gTd = gam(nn, nt, t - 1e-3);
  for (Int i = 0; i < nc; ++i) {
    if (form >= 2) {
      EXPECT_NEAR(dnt[size_t(i)], (gtu[size_t(i)] - gtd[size_t(i)]) / (2 * h), 1e-6) << i;
    }
    EXPECT_NEAR(dt[size_t(i)], (gTu[size_t(i)] - gTd[size_t(i)]) / 2e-3, 1e-8) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cmbcof, LocalActivityModel,
                         ::testing::Values(std::make_pair(Int(1), Int(1)), std::make_pair(Int(2), Int(1)),
                                           std::make_pair(Int(3), Int(1)), std::make_pair(Int(3), Int(2)),
                                           std::make_pair(Int(4), Int(1)), std::make_pair(Int(4), Int(2))),
                         [](const auto& info) {
                           return "Code" + std::to_string(info.param.first) + "Form" +
                                  std::to_string(info.param.second);
                         });

// The local pass keeps each stage's ideal-gas values with its temperature: after one stage's
// temperature moves, every stage's enthalpies and their temperature slopes are those of a pass
// that keeps nothing, and the stages that did not move took their values again.
TEST(LocalIdealGas, KeptValuesAreThoseOfAFreshPass) {
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(methods()[3], cases()[0], err)) << err;
  ASSERT_GE(e.n, 3);
  cmb::StageDerivs d0;
  ASSERT_EQ(e.properties(&d0), 0);
  const std::vector<Real> hl0 = e.hL;
  const cmb::IdealGasStats before = cmb::ideal_gas_stats();

  e.T[1] += 7.5;  // stage 2
  cmb::StageDerivs kept;
  ASSERT_EQ(e.properties(&kept), 0);
  const std::vector<Real> hl1 = e.hL, hv1 = e.hV;
  const cmb::IdealGasStats after = cmb::ideal_gas_stats();
  EXPECT_EQ(after.made - before.made, 1);
  EXPECT_EQ(after.kept - before.kept, e.n - 1);
  EXPECT_NE(hl1[1], hl0[1]);

  cmb::reset_ideal_gas_memo();
  cmb::StageDerivs fresh;
  ASSERT_EQ(e.properties(&fresh), 0);
  EXPECT_EQ(cmb::ideal_gas_stats().made - after.made, e.n);
  for (Int j = 1; j <= e.n; ++j) {
    EXPECT_EQ(hl1[size_t(j - 1)], e.hL[size_t(j - 1)]) << j;
    EXPECT_EQ(hv1[size_t(j - 1)], e.hV[size_t(j - 1)]) << j;
    EXPECT_EQ(kept.dhLdT[size_t(j - 1)], fresh.dhLdT[size_t(j - 1)]) << j;
    EXPECT_EQ(kept.dhVdT[size_t(j - 1)], fresh.dhVdT[size_t(j - 1)]) << j;
  }
}

TEST(LocalActivityValues, CapsAndIdealCodes) {
  const Int rec[1] = {2}, zero = 0;
  std::vector<Real> nn = {0.5, 0.5}, a = {100.0, -1000.0}, z = {0.0, 0.0}, g(2);
  CMBCOF(zero, rec, 300.0, 300.0, nn.data(), 1.0, a.data(), z.data(), z.data(), g.data(), nullptr, nullptr, nullptr,
         zero, 2, 1);
  EXPECT_DOUBLE_EQ(g[0], std::exp(82.893));  // the given logarithm is capped above only
  EXPECT_DOUBLE_EQ(g[1], std::exp(-1000.0));
  std::vector<Real> a3 = {320.0, 0.0};
  CMBCOF(zero, rec, 300.0, 300.0, nn.data(), 1.0, a3.data(), z.data(), z.data(), g.data(), nullptr, nullptr, nullptr,
         zero, 3, 1);
  EXPECT_DOUBLE_EQ(g[0], std::exp(75.0));  // 320 x 0.25 = 80, cut to 75
  CMBCOF(zero, rec, 300.0, 300.0, nn.data(), 1.0, a3.data(), z.data(), z.data(), g.data(), nullptr, nullptr, nullptr,
         zero, 5, 1);
  EXPECT_EQ(g[0], 1.0);
  EXPECT_EQ(g[1], 1.0);
}

}  // namespace
}  // namespace kdx::test
