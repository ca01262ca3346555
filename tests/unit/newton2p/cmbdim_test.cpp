// Shape of the two-phase Newton system: positions of the unknown blocks, counts of unknowns,
// equations and structural nonzeros, over a table of column configurations.
#include <string>
#include <utility>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/records/words.h"
#include "tests/unit/newton2p/column.h"

namespace kdx::test {
namespace {

struct Dim : ::testing::Test {
  NewtonColumn c;
  void SetUp() override { NewtonColumn::clear_records(); }
  // The two column specifications that close a column whose end duties are results.
  void two_specs() {
    KDXR_RDREA9.i(1) = 1, KDXR_RDR3X6.i(6) = 1;  // distillate rate
    KDXR_RDREA9.i(3) = 1, KDXR_RDR3X6.i(8) = 1;  // reflux ratio
  }
  Int stage_size(Int j) { return c.sstart[j] - c.sstart[j - 1]; }
};

TEST_F(Dim, PlainColumnStagesHoldFlowsTemperatureAndDrawFactors) {
  c.nc = 3, c.nstg = 5;
  c.dim();
  const Int two_nc = 2 * c.nc;
  EXPECT_EQ(c.sstart[0], 1);
  EXPECT_EQ(stage_size(1), two_nc + 2);  // no vapour draw factor on the top stage
  for (Int j = 2; j <= 4; ++j) EXPECT_EQ(stage_size(j), two_nc + 3) << j;
  EXPECT_EQ(stage_size(5), two_nc + 2);  // no liquid draw factor on the bottom stage
  EXPECT_EQ(c.nvar, c.sstart[5] - 1);
  for (int w : {8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31})
    EXPECT_EQ(KDXR_RDEXT2.i(w), c.nvar + 1) << "word " << w;
  EXPECT_EQ(KDXR_RDEXT1.i(3), c.nvar);
  EXPECT_EQ(UU_RDREA2.i(1), c.nvar);
  EXPECT_EQ(UU_RDREA2.i(2), c.nnz);
  EXPECT_EQ(KDXR_RDEXT1.i(2), c.neqn);
}

TEST_F(Dim, OneStageColumnHasNoDrawFactorsNorSideDrawRows) {
  c.nc = 2, c.nstg = 1;
  c.fs1 = {1}, c.fs2 = {1};
  c.prodstage = {1}, c.prodtype = {0};
  c.dim();
  EXPECT_EQ(c.nvar, 2 * c.nc + 1);
  // Component balances, phase equilibria and the top-stage ratio row.
  EXPECT_EQ(c.neqn, c.nc + c.nc + 1);
}

TEST_F(Dim, ColumnSpecificationSwitchMakesUnknownEquationOrBoth) {
  c.dim();
  const Int v0 = c.nvar, e0 = c.neqn;
  KDXR_RDR3X6.i(8) = 1;
  for (auto [sw, dv, de] : {std::tuple{-1, 1, 0}, {1, 0, 1}, {2, 1, 1}, {0, 0, 0}}) {
    KDXR_RDREA9.i(3) = sw;
    c.dim();
    EXPECT_EQ(c.nvar - v0, dv) << "switch " << sw;
    EXPECT_EQ(c.neqn - e0, de) << "switch " << sw;
  }
}

TEST_F(Dim, SideDrawFlagMakesFlowUnknownEquationOrBoth) {
  c.lsd.assign(5, -2), c.vsd.assign(5, -2);  // no side draw anywhere
  c.dim();
  const Int v0 = c.nvar, e0 = c.neqn;
  for (auto [flag, dv, de] : {std::tuple{-1, 1, 0}, {0, 0, 1}, {2, 1, 1}}) {
    c.lsd[2] = flag;
    c.dim();
    EXPECT_EQ(c.nvar - v0, dv) << "flag " << flag;
    EXPECT_EQ(c.neqn - e0, de) << "flag " << flag;
  }
}

TEST_F(Dim, PressureDropGroupWordsFollowTheSectionRule) {
  const Int n = 2;
  c.pend = {3, 5};
  c.eo = true;
  KDXR_RDREA9.i(12) = -1, KDXR_RDREA9.i(16) = -1;
  c.dim();
  const Int p = KDXR_RDEXT2.i(22);
  EXPECT_EQ(KDXR_RDEXT2.i(15), p + n + 1);
  EXPECT_EQ(KDXR_RDEXT2.i(17), p + 2 * n + 2);
  KDXR_RDREA9.i(12) = 0;
  c.dim();
  EXPECT_EQ(KDXR_RDEXT2.i(15), KDXR_RDEXT2.i(22) + n + 1);
  EXPECT_EQ(KDXR_RDEXT2.i(17), KDXR_RDEXT2.i(22) + 2 * n + 1);
  // Both drop switches on still make one pressure-drop unknown.
  KDXR_RDREA9.i(12) = -1, KDXR_RDREA9.i(13) = -1;
  c.dim();
  EXPECT_EQ(KDXR_RDEXT2.i(17), KDXR_RDEXT2.i(22) + 2 * n + 2);
}

TEST_F(Dim, PressureFlagsFollowTheirSwitches) {
  KDXR_RDREA9.i(10) = 2;
  c.dim();
  EXPECT_TRUE(KDXR_RDPVAR.on(2));
  EXPECT_TRUE(KDXR_RDPVAR.on(1));
  EXPECT_TRUE(KDXR_RDPVAR.on(rdpvar::PDERIV));
  EXPECT_TRUE(KDXR_RDPVAR.on(7));
  EXPECT_FALSE(KDXR_RDPVAR.on(5));
  KDXR_RDREA9.i(16) = -1;
  c.dim();
  EXPECT_TRUE(KDXR_RDPVAR.on(5));
  EXPECT_FALSE(KDXR_RDPVAR.on(1));  // stage pressures are unknowns themselves
  KDXR_RDREA9.i(10) = 1, KDXR_RDREA9.i(16) = 1;  // equations only
  c.dim();
  for (int w = 1; w <= 7; ++w) EXPECT_FALSE(KDXR_RDPVAR.on(w)) << w;
}

TEST_F(Dim, StreamModeCountsStreamsAndShiftsTheStages) {
  c.eo = true, c.nc = 3;
  c.hqin = {2}, c.hqout = {1, 5};
  c.flashes = true, c.fflash = {-1};
  c.dim();
  const Int nsv = c.nc + 3;
  EXPECT_EQ(KDXR_RDEXT1.i(4), 1 + 1 * nsv);
  EXPECT_EQ(KDXR_RDEXT1.i(5), 2 * nsv + 2);
  EXPECT_EQ(KDXR_RDEXT1.i(10), 2 * c.nc + 5);
  EXPECT_EQ(KDXR_RDEXT1.i(6), KDXR_RDEXT1.i(4) + KDXR_RDEXT1.i(5) + KDXR_RDEXT1.i(10));
  EXPECT_EQ(c.sstart[0], KDXR_RDEXT1.i(6) + 1);
  // The short form holds the free-water component alone: seven unknowns, and the water fraction.
  c.fw = true, c.fshort = {-1};
  UU_KDXC13.i(uufw::WATER) = 3;
  c.dim();
  EXPECT_EQ(KDXR_RDEXT1.i(10), 7 + 1);
}

TEST_F(Dim, StreamModeHeatStreamStageGetsDutyAndBalanceWithoutTouchingTheInput) {
  c.dim();
  const Int v0 = c.nvar;
  c.eo = true;
  c.dim();
  const Int v1 = c.nvar, e1 = c.neqn;
  c.hbal[0] = -1;  // the condenser duty leaves as a heat stream
  c.dim();
  EXPECT_EQ(c.nvar - v1, 1);
  EXPECT_EQ(c.neqn - e1, 2);  // its energy balance and its heat-stream balance
  EXPECT_EQ(c.duty[0], 0);  // the user's code stays
  c.eo = false;
  c.dim();
  EXPECT_EQ(c.nvar, v0);
}

// The condenser's heat balance holds its duty, each heat stream carrying it away and, where it is
// an unknown, the subcooling duty once: a second stream adds its own entry only.
TEST_F(Dim, CondenserHeatBalanceTakesTheSubcoolingDutyOnce) {
  c.eo = true;
  c.dim();
  c.hbal[0] = -1;
  UU_KDXRC1.i(uurc1::SUBCOOL) = 1;
  auto entries = [&](std::vector<Int> out) {
    c.hqout = std::move(out);
    c.dim();
    return c.nnz;
  };
  // The subcooling duty fixed: no entry of its own.
  EXPECT_EQ(entries({1}) - entries({}), 1);
  KDXR_RDREA9.i(15) = 2;
  const Int one = entries({1});
  EXPECT_EQ(one - entries({}), 2);
  EXPECT_EQ(entries({1, 1}) - one, 1);
}

TEST_F(Dim, EfficiencySwitchFollowsTheStageCounts) {
  c.effcount = {0, 0, 1, 0, 0};
  c.dim();
  EXPECT_TRUE(KDXR_RDREA8.on(rdrea8::EFF_VARY));
  c.nstg = 0;
  c.duty.clear(), c.lsd.clear(), c.vsd.clear(), c.effcount.clear();
  c.dim();
  EXPECT_FALSE(KDXR_RDREA8.on(rdrea8::EFF_VARY));
  EXPECT_EQ(c.nvar, 0);
}

TEST_F(Dim, NonzerosOfPlainColumnCountEveryMeshDependence) {
  // Outside stream mode, one flow per component and phase, the top stage in mode 1.
  c.nc = 3, c.nstg = 4, c.ktop = 1;
  c.duty = {1, 1, 1, 1};
  c.lsd.assign(4, -2), c.vsd.assign(4, -2);
  c.dim();
  const Int n = c.nc, N = c.nstg, v = n;  // every component in both phases
  Int expect = 0;
  for (Int j = 1; j <= N; ++j) {
    Int cb = n + n;  // own liquid and vapour flows
    if (j >= 2) cb += n + n;  // liquid from above
    if (j < N) cb += n + n;   // vapour from below
    const Int pe = v * (n + n + 1);
    Int eb = 1 + n + n;
    if (j >= 2) eb += n + 2;
    if (j < N) eb += n + 2;
    expect += cb + pe + eb;
  }
  expect += 1;  // top-stage ratio in mode 1
  EXPECT_EQ(c.nnz, expect);
  EXPECT_EQ(c.neqn, N * (2 * n + 1) + 1);
}

TEST_F(Dim, CoefficientAtTheFloorCountsAsADependence) {
  c.nc = 2;
  c.rxset = {0, 0, 1, 0, 0};
  c.rxcnt = {1, 0, 0, 0, 0, 0, 0};
  c.rxfirst = {1, 1, 0, 0, 0, 0, 1};
  c.rxhandle = {0};
  c.rxtype = {1};
  c.stoich = {0.0, -1.0};
  c.dim();
  const Int base = c.nnz;
  c.stoich = {DMS_RGLOB.r(dmsw::FLOOR), -1.0};
  c.dim();
  EXPECT_EQ(c.nnz, base + 1);
  c.stoich = {0.5 * DMS_RGLOB.r(dmsw::FLOOR), -1.0};
  c.dim();
  EXPECT_EQ(c.nnz, base);
}

TEST_F(Dim, TraceWritesByLevel) {
  rt::close_all();
  rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  auto lines = [] { return rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY)); };
  c.nstg = 3;
  c.dim();
  EXPECT_TRUE(lines().empty());
  ZMTH_KDXRC3.i(39) = 1;
  c.dim();
  auto l1 = lines();
  ASSERT_FALSE(l1.empty());
  EXPECT_NE(l1.front().find("CMBDIM START, NCALLS ="), std::string::npos);
  EXPECT_EQ(l1.back().rfind(" Exit CMBDIM NEQN =", 0), 0u);
  int stages = 0, per_stage = 0;
  for (const auto& l : l1) stages += l.rfind(" BEFORE STAGE", 0) == 0, per_stage += l.find("After CMBAL") != std::string::npos;
  EXPECT_EQ(stages, 3);
  EXPECT_EQ(per_stage, 0);
  rt::close_all();
  rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  ZMTH_KDXRC3.i(39) = 2;
  c.dim();
  per_stage = 0;
  for (const auto& l : lines()) per_stage += l.rfind(" " + std::string("   After CMBAL"), 0) == 0;
  EXPECT_EQ(per_stage, 3);
  EXPECT_EQ(lines()[1], " BEFORE STAGE   1 NEQN =     0 NNZ =       0");
  rt::close_all();
}

// ---- configuration table -------------------------------------------------------------------

struct Configs : ::testing::TestWithParam<Config> {
  void SetUp() override { NewtonColumn::clear_records(); }
};

TEST_P(Configs, WalkAndDimensionsAgree) {
  NewtonColumn c;
  GetParam().set(c);
  c.dim();
  WalkTally t;
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = c.lists();
  cmb::Layout lay(sh, ls);
  lay.variables(t);
  lay.equations(t);
  EXPECT_EQ(t.vars, c.nvar);
  if (sh.eo) {
    EXPECT_EQ(c.sstart[0], KDXR_RDEXT1.i(6) + 1);
  }
  EXPECT_EQ(t.eqns, c.neqn);
  EXPECT_EQ(t.rows, t.eqns);  // every block states its rows
  EXPECT_EQ(t.nnz, c.nnz);
  // Each row depends on something, and on no more than there are unknowns.
  EXPECT_GE(c.nnz, c.neqn);
  EXPECT_LE(c.nnz, c.nvar * c.neqn);
  // Stage starts rise through the stages.
  for (Int j = 1; j <= c.nstg; ++j) EXPECT_GT(c.sstart[j], c.sstart[j - 1]) << j;
  if (GetParam().square) {
    EXPECT_EQ(c.nvar, c.neqn);
  }
}

INSTANTIATE_TEST_SUITE_P(Layout, Configs, ::testing::ValuesIn(configs()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace kdx::test
