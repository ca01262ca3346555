// The equation-oriented service of the three-phase system: the repair of a state the engine hands
// back (a liquid share outside 0..1 rebuilds one liquid from the two and keeps the item's liquid;
// negative temperatures and fractions come back positive; messages and statuses by level), the
// seeding of shares and component flows, and the split stoichiometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/newton3p/rd3sln.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/messages.h"
#include "tests/unit/newton3p/column3.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

// Items of two components: stages 1 and 2, then a pumparound (item 3); liquid 2's key is
// component 2.
struct SlnFixture {
  Int ni = 3, nc = 2;
  std::vector<Real> L1, L2, L, V, T, P, b1, b2, x1, x2, x, y, l1, l2, lt, v, u1, u2, u, w;
  std::vector<Int> pl1, pl2, pv, l2comps;
  rd3::SlnArrays a;
  SlnFixture() {
    const size_t n = size_t(ni), m = size_t(ni * nc);
    for (auto* r : {&L1, &L2, &L, &V, &T, &P, &b1, &b2, &u1, &u2, &u, &w}) r->assign(n, 0.0);
    for (auto* r : {&x1, &x2, &x, &y, &l1, &l2, &lt, &v}) r->assign(m, 0.0);
    pl1 = {1, 1, 1}, pl2 = {1, 0, 0}, pv = {1, 1, 0}, l2comps = {0, 1};
    for (Int i = 0; i < ni; ++i) {
      T[size_t(i)] = 350.0 + i, P[size_t(i)] = 1.0e5, L[size_t(i)] = 2.0, V[size_t(i)] = 1.0;
      b1[size_t(i)] = 1.0, L1[size_t(i)] = 2.0;
      for (Int k = 0; k < nc; ++k) {
        const size_t q = size_t(i * nc + k);
        x1[q] = x[q] = k == 0 ? 0.9 : 0.1, x2[q] = k == 0 ? 0.05 : 0.95, y[q] = k == 0 ? 0.95 : 0.05;
      }
    }
    V[2] = 0.0;
    a.nc = nc, a.nstg = 2, a.nd = 2, a.ni = ni, a.nctot = nc;
    const auto rv = [](std::vector<Real>& r) { return RVec(r.data(), Int(r.size())); };
    const auto rm = [&](std::vector<Real>& r) { return RMat(r.data(), nc, ni); };
    const auto iv = [](std::vector<Int>& r) { return IVec(r.data(), Int(r.size())); };
    a.L1 = rv(L1), a.L2 = rv(L2), a.L = rv(L), a.V = rv(V), a.T = rv(T), a.P = rv(P), a.b1 = rv(b1), a.b2 = rv(b2);
    a.u1 = rv(u1), a.u2 = rv(u2), a.u = rv(u), a.w = rv(w);
    a.x1 = rm(x1), a.x2 = rm(x2), a.x = rm(x), a.y = rm(y), a.l1 = rm(l1), a.l2 = rm(l2), a.lt = rm(lt), a.v = rm(v);
    a.pl1 = iv(pl1), a.pl2 = iv(pl2), a.pv = iv(pv), a.l2comps = iv(l2comps);
  }
};

class Rd3slnRepair : public ::testing::Test {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

// A liquid-1 share of -0.2 on an item with both liquids: one liquid, |1.2 x2 - 0.2 x1| normalised,
// which its key component (90 % of it) makes liquid 2; the item keeps its liquid, whose component
// flows are that liquid's; a level-3 message and status -37.
TEST_F(Rd3slnRepair, ALiquidShareBelowZeroLeavesTheOneLiquidItsKeyComponentNames) {
  SlnFixture f;
  f.b1[0] = -0.2, f.b2[0] = 1.2;
  rd3::repair_state(f.a);
  const Real a1 = std::fabs(-0.2 * 0.9 + 1.2 * 0.05), a2 = std::fabs(-0.2 * 0.1 + 1.2 * 0.95);
  const Real want[2] = {a1 / (a1 + a2), a2 / (a1 + a2)};
  for (Int k = 0; k < 2; ++k) {
    EXPECT_NEAR(f.x[size_t(k)], want[k], 1e-14);
    EXPECT_NEAR(f.x1[size_t(k)], want[k], 1e-14);
    EXPECT_NEAR(f.x2[size_t(k)], want[k], 1e-14);
    EXPECT_NEAR(f.lt[size_t(k)], 2.0 * want[k], 1e-14);
    EXPECT_NEAR(f.l2[size_t(k)], 2.0 * want[k], 1e-14);
    EXPECT_EQ(f.l1[size_t(k)], 0.0);
  }
  EXPECT_EQ(f.b1[0], 0.0);
  EXPECT_EQ(f.L1[0], 0.0);
  EXPECT_EQ(f.L2[0], 2.0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kEquationOrientedWarnings);
  EXPECT_NE(message_text().find("LIQUID PHASE 1 DISAPPEARS ON STAGE (   1). FLOW IS SET TO ZERO."), std::string::npos)
      << message_text();
}

// A negative temperature on the pumparound and a negative vapour fraction on stage 2: both back
// as their magnitudes (the fractions renormalised), each reported at level 1 (status -36) with the
// item named by its kind; a fraction of -1e-12 inside the tolerance of -1e-10 is mended silently.
TEST_F(Rd3slnRepair, NegativeTemperaturesAndFractionsComeBackAsTheirMagnitudes) {
  SlnFixture f;
  KDXR_KDXRC9.r(9) = -1.0e-10;
  f.T[2] = -300.0;
  f.y[2] = -0.2, f.y[3] = 0.8;
  f.x1[2] = -1.0e-12, f.x1[3] = 1.0;
  rd3::repair_state(f.a);
  EXPECT_EQ(f.T[2], 300.0);
  EXPECT_NEAR(f.y[2], 0.2, 1e-15);
  EXPECT_NEAR(f.y[3], 0.8, 1e-15);
  EXPECT_NEAR(f.x1[2] + f.x1[3], 1.0, 1e-15);
  EXPECT_GT(f.x1[2], 0.0);
  // The vapour's component flows follow the mended fractions.
  EXPECT_NEAR(f.v[2], f.V[1] * 0.2, 1e-15);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kEquationOrientedErrors);
  const std::string m = message_text();
  EXPECT_NE(m.find("TEMPERATURE IS NEGATIVE ( -300.0    ) FOR PUMPAROUND (   1)."), std::string::npos) << m;
  EXPECT_NE(m.find("VAPOR MOLEFRACTION IS NEGATIVE (-0.2000    ) ON TRAY (   2)."), std::string::npos) << m;
  EXPECT_EQ(m.find("LIQUID MOLEFRACTION"), std::string::npos) << m;
}

// A negative liquid flow is set to zero and reported with its value; the outlet flows follow.
TEST_F(Rd3slnRepair, ANegativeLiquidFlowIsSetToZero) {
  SlnFixture f;
  f.b1[1] = 1.0, f.L[1] = -0.5;
  rd3::repair_state(f.a);
  EXPECT_EQ(f.L1[1], 0.0);
  EXPECT_EQ(f.L[1], 0.0);
  EXPECT_EQ(f.l1[2], 0.0);
  EXPECT_NE(message_text().find("FLOW (-0.5000    ) IS SET TO ZERO."), std::string::npos) << message_text();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kEquationOrientedErrors);
}

// The reported flow takes the 1P general form of eleven columns and four digits, fixed or
// exponent by the value rounded to those digits.
TEST_F(Rd3slnRepair, TheReportedFlowTakesTheGeneralFormOfItsRoundedValue) {
  const struct {
    Real flow;
    const char* shown;
  } cases[] = {{-0.099999, "-0.1000    "}, {-0.0999949, "-9.9995E-02"}, {-9999.6, "-9.9996E+03"}, {-9999.4, " -9999.    "}};
  for (const auto& k : cases) {
    SlnFixture f;
    f.b1[1] = 1.0, f.L[1] = k.flow;
    rd3::repair_state(f.a);
    EXPECT_NE(message_text().find(std::string("FLOW (") + k.shown + ") IS SET TO ZERO."), std::string::npos)
        << k.flow << "\n" << message_text();
  }
}

// A mended state fails the block by the repair's level whatever the block's message level: a
// level that hides the messages (0) or shows only errors (2) leaves no line but the same status.
TEST_F(Rd3slnRepair, TheStatusStandsWhereTheMessageLevelHidesTheMessage) {
  for (Int shown : {0, 2}) {
    Column3::clear_records();
    UU_KDXRC1.i(uurc1::LEVEL) = shown;
    SlnFixture share;
    share.b1[0] = -0.2, share.b2[0] = 1.2;
    rd3::repair_state(share.a);
    EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kEquationOrientedWarnings) << "level word " << shown;
    EXPECT_EQ(message_text().find("LIQUID PHASE 1 DISAPPEARS"), std::string::npos) << message_text();

    Column3::clear_records();
    UU_KDXRC1.i(uurc1::LEVEL) = shown;
    SlnFixture temp;
    temp.T[1] = -300.0;
    rd3::repair_state(temp.a);
    EXPECT_EQ(temp.T[1], 300.0);
    EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kEquationOrientedErrors) << "level word " << shown;
    EXPECT_EQ(message_text().find("TEMPERATURE IS NEGATIVE") != std::string::npos, shown >= 1) << message_text();
  }
}

// Seeding: a liquid with no flow gets the floor in its phase and the share that gives; the
// component flows are the profiles' flows times fractions.
TEST_F(Rd3slnRepair, SeedingGivesEveryPresentLiquidAFlowAndItsComponentFlows) {
  SlnFixture f;
  f.L[1] = 0.0, f.L1[1] = 0.0;
  rd3::seed_state(f.a);
  EXPECT_GT(f.L[1], 0.0);
  EXPECT_EQ(f.b1[1], 1.0);
  EXPECT_NEAR(f.l1[0], f.L1[0] * f.x1[0], 1e-15);
  EXPECT_NEAR(f.v[1], f.V[0] * f.y[1], 1e-15);
  EXPECT_EQ(f.v[4], 0.0);  // no vapour on the pumparound
}

// Coefficients -0.5 and 2 and one below the floor: (A, B) = (1.5, 1), (0, 2), (0, 0); B - A = nu.
TEST_F(Rd3slnRepair, StoichiometryIsSplitIntoTwoPartsOfAtLeastOne) {
  std::vector<Real> nu = {-0.5, 2.0, 1.0e-20}, split(6, 9.0);
  rd3::SlnArrays a;
  a.nc = 3, a.r8 = 1;
  a.stoich = RVec(nu.data(), 3), a.split = RVec(split.data(), 6);
  rd3::split_stoichiometry(a);
  EXPECT_EQ(split[0], 1.5);
  EXPECT_EQ(split[3], 1.0);
  EXPECT_EQ(split[1], 0.0);
  EXPECT_EQ(split[4], 2.0);
  EXPECT_EQ(split[2], 0.0);
  EXPECT_EQ(split[5], 0.0);
}

// A free-water column of 2 components and 3 items in a flowsheet of 4 components: its liquid-1
// efficiencies (2 x 3) serve the free water too, and nothing beyond the free water's 2 x 3 array
// is written (the flowsheet's count, 4 x 3, reached 6 words past it).
TEST_F(Rd3slnRepair, TheFreeWaterEfficienciesAreTheColumnsComponentsOnly) {
  Int len = 40, handle = 0, off = 0;
  DMS_ALLOCR(&len, &handle, &off);
  DMS_WORK.i(dmsw::RAREA) = DMS_WORK.i(dmsw::IAREA) = off;
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (off - 1));
  for (Int k = 0; k < len; ++k) rw[k] = k < 6 ? 0.5 + 0.1 * Real(k) : k < 12 ? -3.0 : -7.0;
  KDXR_RDWORK.i(rdwork::E1) = 1, KDXR_RDWORK.i(rdwork::E2) = 7;
  DMS_NCOMP.i(dmsw::NCOMP) = 4;
  UU_KDXC12.set(uufw::FWON, true), UU_KDXEFF.set(3, true);
  rd3::copy_free_water_efficiencies(2, 3);
  for (Int k = 0; k < 6; ++k) EXPECT_EQ(rw[6 + k], rw[k]) << "entry " << k + 1;
  for (Int k = 12; k < len; ++k) EXPECT_EQ(rw[k], -7.0) << "word " << k + 1;
}

}  // namespace
}  // namespace kdx::test
