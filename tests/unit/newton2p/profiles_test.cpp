// The column profiles around the Newton solve: prepared into a floored, normalised and
// consistent state, and written back so that the stage balances the solve does not carry close:
// condenser and reboiler duties from the solved flows and enthalpies, specification values from
// the flows, component inputs from the feeds, free water returned to the top liquid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "engine/numerics/records.h"
#include "src/newton2p/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

constexpr Real kLambda = 3.0e7;  // J/kmol

// Three stages, two components: total condenser, one saturated-liquid feed to stage 2, D = 0.5,
// RR = 2, constant molal overflow (HL = -lambda, HV = 0).
struct NewtonProfiles : ::testing::Test {
  std::vector<Real> lt{1.0, 2.0, 0.5}, vt{0.0, 1.5, 1.5}, t{340, 350, 360}, fl{1.5, 1.0, 1.0}, fv{1.0, 1.0, 1.0};
  std::vector<Real> x{0.9, 0.1, 0.5, 0.5, 0.1, 0.9}, y{0.95, 0.05, 0.7, 0.3, 0.2, 0.8};
  std::vector<Real> l = std::vector<Real>(6), v = std::vector<Real>(6);
  std::vector<Real> q{0, 0, 0}, hfeed{0, -kLambda, 0}, hl{-kLambda, -kLambda, -kLambda}, hv{0, 0, 0};
  std::vector<Real> fmi = std::vector<Real>(6), fmitot = std::vector<Real>(3), fmicol = std::vector<Real>(2);
  std::vector<Real> fslots{0, 0, 0.5, 0.5, 0, 0}, prod = std::vector<Real>(6);
  std::vector<Int> code{0, 0}, duty{0, 1, 0}, noslot{0, 0, 0}, complist{1, 2};
  cmb::Profiles p;
  cmb::Results r;
  void SetUp() override {
    KDXR_RDREA6.clear(), KDXR_RDREA9.clear(), KDXR_RDIBAS.clear(), KDXR_KDXRC4.clear(), KDXR_KDXRC5.clear();
    KDXR_KDXRC8.clear(), KDXR_RDNSLD.clear(), KDXR_RDRFRM.clear(), KDXR_RDREA8.clear(), DU_RDREA4.clear();
    UU_KDXC12.clear(), UU_KDXC11.clear(), UU_KDXC13.clear(), UU_KDXRC1.clear(), UU_RDREA2.clear();
    // The engine's missing markers, as a run sets them (a process's first test finds none).
    DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing, DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
    KDXR_RDNSLD.i(words::NCTOT) = 2;
    p.nc = 2, p.ns = 3;
    p.lt = RVec(lt.data(), 3), p.vt = RVec(vt.data(), 3), p.t = RVec(t.data(), 3);
    p.fl = RVec(fl.data(), 3), p.fv = RVec(fv.data(), 3);
    p.x = RMat(x.data(), 2, 3), p.y = RMat(y.data(), 2, 3), p.l = RMat(l.data(), 2, 3), p.v = RMat(v.data(), 2, 3);
    p.code = IVec(code.data(), 2);
    r.q = RVec(q.data(), 3), r.hfeed = RVec(hfeed.data(), 3), r.hl = RVec(hl.data(), 3), r.hv = RVec(hv.data(), 3);
    r.duty = IVec(duty.data(), 3), r.complist = IVec(complist.data(), 2);
    r.fmi = RMat(fmi.data(), 2, 3), r.fmitot = RVec(fmitot.data(), 3), r.fmicol = RVec(fmicol.data(), 2);
    r.fslots = RMat(fslots.data(), 2, 3), r.noslot = IVec(noslot.data(), 3), r.prod = RMat(prod.data(), 2, 3);
  }
};

TEST_F(NewtonProfiles, PreparationFloorsTheFractionsAComponentHasAndBuildsTheFlows) {
  code = {0, 1};  // component 2 has no liquid
  x = {1.0, 0.0, 0.5, 0.0, 0.1, 0.0}, y = {0.0, 1.0, 0.7, 0.3, 0.2, 0.8};
  KDXR_KDXRC5.r(kdxrc5::FTOT) = 1.0, KDXR_KDXRC5.r(kdxrc5::VFLOOR) = 1.0e-6;
  Real rv1 = 0.0, rln = 0.0;
  fv[0] = 1.2, fl[2] = 1.3;
  cmb::prepare(p, 1, false, rv1, rln);
  EXPECT_EQ(rv1, 1.2);
  EXPECT_EQ(rln, 1.3);
  EXPECT_EQ(fv[0], 1.0);
  EXPECT_EQ(fl[2], 1.0);
  for (Int j = 0; j < 3; ++j) {
    EXPECT_EQ(x[2 * j + 1], 0.0) << "a component without liquid keeps none";
    EXPECT_NEAR(x[2 * j] + x[2 * j + 1], 1.0, 1e-15);
    EXPECT_NEAR(y[2 * j] + y[2 * j + 1], 1.0, 1e-15);
    EXPECT_GT(y[2 * j], 0.0);
    for (Int i = 0; i < 2; ++i) {
      EXPECT_DOUBLE_EQ(l[2 * j + i], x[2 * j + i] * lt[j]);
      EXPECT_DOUBLE_EQ(v[2 * j + i], y[2 * j + i] * vt[j]);
    }
  }
  // The top vapour is raised to the smallest flow; the flow scale is the largest stage flow.
  EXPECT_DOUBLE_EQ(vt[0], 1.0e-6);
  EXPECT_DOUBLE_EQ(DU_RDREA4.r(10), 1.0e-6);
  EXPECT_DOUBLE_EQ(DU_RDREA4.r(3), 2.0);
}

TEST_F(NewtonProfiles, CondenserAndReboilerDutiesCloseTheEnergyBalance) {
  Real rv1 = 1.0, rln = 1.0;
  cmb::write_back(p, r, true, rv1, rln);
  // Constant molal overflow: the condenser takes lambda per mole of vapour, the reboiler gives it.
  EXPECT_NEAR(q[0], -kLambda * 1.5, 1e-6);
  EXPECT_NEAR(q[2], kLambda * 1.5, 1e-6);
  EXPECT_EQ(q[1], 0.0);  // stage 2 carries its own balance
  // Overall: the duties add up to the products' enthalpy less the feed's.
  EXPECT_NEAR(q[0] + q[2], 0.5 * -kLambda + 0.5 * -kLambda - -kLambda, 1e-6);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::Q1), q[0]);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::QN), q[2]);
}

TEST_F(NewtonProfiles, SpecificationValuesFollowTheSolvedFlows) {
  for (int w : {1, 2, 3, 4, 5, 6}) KDXR_RDREA9.i(w) = -1;
  Real rv1 = 1.0, rln = 1.0;
  cmb::write_back(p, r, true, rv1, rln);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::D), 0.5);  // D = (RL - 1) L1 + V1
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::B), 0.5);  // B = L(N)
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 2.0);  // RR = L1 / D
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::L1), 1.0);  // L1
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::BR), 3.0);  // boilup ratio V(N) / L(N)
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::VN), 1.5);  // boilup V(N)
}

// A column whose bottom stage has no liquid left (a dried reboiler) has no boil-up ratio to
// write: the ratio keeps its value in every basis instead of becoming a division by zero.
TEST_F(NewtonProfiles, BoilUpRatioWithoutBottomLiquidKeepsItsValueInEveryBasis) {
  dms::reset(1 << 14);
  DMS_NCOMP.i(dmsw::NCOMP) = 2;
  Int len = 2, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF1.i(dmsw::MW) = off - 1;
  dms::plex(off).r = 78.11, dms::plex(off + 1).r = 92.14;
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF1.i(dmsw::VLSTD) = off - 1;
  dms::plex(off).r = 0.0895, dms::plex(off + 1).r = 0.1068;
  lt[2] = 0.0;
  KDXR_RDREA9.i(5) = -1;
  for (Int basis : {0, 1, 2}) {
    KDXR_RDIBAS.i(11) = basis;
    KDXR_KDXRC4.r(kdxrc4::BR) = 2.5, KDXR_RDRBAS.r(13) = 2.6, KDXR_RDRBAS.r(14) = 2.7;
    Real rv1 = 1.0, rln = 1.0;
    cmb::write_back(p, r, true, rv1, rln);
    EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::BR), 2.5) << "basis " << basis;
    EXPECT_EQ(KDXR_RDRBAS.r(13), 2.6) << "basis " << basis;
    EXPECT_EQ(KDXR_RDRBAS.r(14), 2.7) << "basis " << basis;
  }
  // With bottom liquid again the mass ratio is the vapour's mass over the liquid's.
  lt[2] = 0.5;
  KDXR_RDIBAS.i(11) = 1;
  Real rv1 = 1.0, rln = 1.0;
  cmb::write_back(p, r, true, rv1, rln);
  const Real vm = 1.5 * (0.2 * 78.11 + 0.8 * 92.14), lm = 0.5 * (0.1 * 78.11 + 0.9 * 92.14);
  EXPECT_NEAR(KDXR_RDRBAS.r(13), vm / lm, 1e-12);
  DMS_IPOFF1.i(dmsw::MW) = DMS_IPOFF1.i(dmsw::VLSTD) = 0;
}

TEST_F(NewtonProfiles, ComponentInputsAreTheFeedRowsWithoutReactions) {
  Real rv1 = 1.0, rln = 1.0;
  cmb::write_back(p, r, true, rv1, rln);
  EXPECT_EQ(fmi, fslots);
  EXPECT_DOUBLE_EQ(fmitot[1], 1.0);
  EXPECT_DOUBLE_EQ(fmicol[0], 0.5);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC5.r(kdxrc5::FTOT), 1.0);
}

TEST_F(NewtonProfiles, NegativeFreeWaterReturnsToTheTopLiquidAndSwitchesFreeWaterOff) {
  UU_KDXC12.set(1, true), UU_KDXC12.set(2, true);
  UU_KDXC13.i(uufw::WATER) = 2;
  UU_KDXC11.r(uufw::FWP) = -0.05, UU_KDXC11.r(uufw::FWR) = 0.02;
  Real rv1 = 1.0, rln = 1.0;
  cmb::write_back(p, r, true, rv1, rln);
  // Water of the top liquid: 0.1 of 1.0, plus 0.02 - 0.05.
  EXPECT_NEAR(lt[0], 0.97, 1e-15);
  EXPECT_NEAR(x[1], 0.07 / 0.97, 1e-15);
  EXPECT_EQ(UU_KDXC11.r(uufw::FWP), 0.0);
  EXPECT_FALSE(UU_KDXC12.on(2));
}

// A specified condenser temperature the solve did not meet: the distillate's vapour fraction
// starts again nearly all vapour when the temperature lies above the top stage's, nearly all
// liquid below it; a converged solve, or one of the start passes, leaves it alone.
TEST_F(NewtonProfiles, MissedCondenserTemperaturePushesTheDistillateVapourFraction) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  struct Case {
    Int outer;
    bool converged;
    Real tcond, rdv, expected;
  };
  const Case cases[] = {{2, false, 345.0, 0.5, 0.99}, {2, false, 330.0, 0.5, 0.01}, {2, false, 345.0, 1.0, 1.0},
                        {2, false, 330.0, 0.0, 0.0},  {2, true, 345.0, 0.5, 0.5},   {0, false, 345.0, 0.5, 0.5},
                        {2, false, miss, 0.5, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "outer " << c.outer << " converged " << c.converged << " T " << c.tcond);
    UU_KDXRC1.i(uurc1::OUTER) = c.outer;
    KDXR_KDXRC4.r(10) = c.tcond, KDXR_KDXRC4.r(kdxrc4::RDV) = c.rdv;
    cmb::write_back(p, r, c.converged, 1.0, 1.0);
    EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RDV), c.expected);
  }
}

// The local K-value model of the three stages: ideal liquid (gamma 1), relative volatilities 2.5
// and 1, ln Kb = A + B (1/T - 1/Tref) with B = -4000 K; the stages start at their reference
// temperatures, where Kb = exp(A).
struct NewtonLocalStart : NewtonProfiles {
  std::vector<Real> a{std::log(0.3), std::log(0.5), std::log(3.0)}, b{-4000, -4000, -4000}, kb{0.3, 0.5, 3.0};
  std::vector<Real> tref{340, 350, 360}, alpha{2.5, 1.0, 2.5, 1.0, 2.5, 1.0}, k = std::vector<Real>(6);
  std::vector<Real> gam = std::vector<Real>(6, 1.0), zeros = std::vector<Real>(6);
  cmb::LocalK m;
  Real tlower = 0, tupper = 0, rmiss = 0;
  void SetUp() override {
    NewtonProfiles::SetUp();
    KDXR_RDREA8.clear(), UU_KDXRC2.clear(), UU_KDXRC7.clear(), UU_KDXEFF.clear();
    tlower = DMS_RGLOB.r(dmsw::TLOWER), tupper = DMS_RGLOB.r(dmsw::TUPPER), rmiss = DMS_RGLOB.r(dmsw::RMISS);
    DMS_RGLOB.r(dmsw::TLOWER) = 100.0, DMS_RGLOB.r(dmsw::TUPPER) = 1000.0, DMS_RGLOB.r(dmsw::RMISS) = 1.0e35;
    KDXR_KDXRC4.r(10) = DMS_RGLOB.r(dmsw::RMISS);
    m.a = RVec(a.data(), 3), m.b = RVec(b.data(), 3), m.kb = RVec(kb.data(), 3), m.tref = RVec(tref.data(), 3);
    m.alpha = RMat(alpha.data(), 2, 3), m.k = RMat(k.data(), 2, 3), m.gam = RMat(gam.data(), 2, 3);
    m.ga = RMat(zeros.data(), 2, 3), m.gc = m.ga, m.gb = m.ga;
    m.model = 1, m.form = 1;
    for (Int j = 1; j <= 3; ++j)
      for (Int i = 1; i <= 2; ++i) l[size_t(2 * (j - 1) + i - 1)] = x[size_t(2 * (j - 1) + i - 1)] * lt[size_t(j - 1)];
  }
  void TearDown() override {
    DMS_RGLOB.r(dmsw::TLOWER) = tlower, DMS_RGLOB.r(dmsw::TUPPER) = tupper, DMS_RGLOB.r(dmsw::RMISS) = rmiss;
  }
  Real relvol_sum(Int j) const { return 2.5 * x[size_t(2 * j - 2)] + x[size_t(2 * j - 1)]; }
  // The stage's bubble point under the model: Kb(T) x sum of alpha x = 1.
  Real bubble(Int j) const {
    const size_t s = size_t(j - 1);
    return 1.0 / (1.0 / tref[s] + (std::log(1.0 / relvol_sum(j)) - a[s]) / b[s]);
  }
};

// At a cold start every stage moves halfway (in 1/T, where ln Kb is linear) to the bubble point
// of its liquid and takes the vapour in equilibrium with it; a specified condenser temperature
// holds stage 1; given temperatures stay and get equilibrium vapours; later passes and warm
// starts keep the profiles.
TEST_F(NewtonLocalStart, ColdStartMovesHalfwayToTheBubblePointWithTheEquilibriumVapour) {
  struct Case {
    const char* label;
    Int w14;
    bool opt2, tgiven;
    Real t1;  // specified condenser temperature (0: none)
    bool moves, equilibrium;
  };
  const Case cases[] = {{"cold", -1, true, false, 0.0, true, true},
                        {"condenser temperature", -1, true, false, 338.0, true, true},
                        {"temperatures given", -1, true, true, 0.0, false, true},
                        {"later pass", 0, true, false, 0.0, false, false},
                        {"warm start", -1, false, false, 0.0, false, false}};
  const std::vector<Real> x0 = x, y0 = y, t0 = t, kb0 = kb;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    x = x0, y = y0, t = t0, kb = kb0;
    KDXR_KDXRC8.set(kdxrc8::TGIVEN, c.tgiven);
    KDXR_KDXRC4.r(10) = c.t1 > 0.0 ? c.t1 : DMS_RGLOB.r(dmsw::RMISS);
    cmb::local_start(p, m, c.w14, c.opt2);
    for (Int j = 1; j <= 3; ++j) {
      const size_t s = size_t(j - 1);
      SCOPED_TRACE(testing::Message() << "stage " << j);
      if (c.moves && j == 1 && c.t1 > 0.0) {
        EXPECT_EQ(t[s], c.t1);
      } else if (c.moves) {
        EXPECT_NEAR(1.0 / t[s], 0.5 * (1.0 / t0[s] + 1.0 / bubble(j)), 1e-12 / t0[s]);
        // The bubble-point sum's logarithm is halved.
        EXPECT_NEAR(std::log(kb[s] * relvol_sum(j)), 0.5 * std::log(kb0[s] * relvol_sum(j)), 1e-12);
      } else {
        EXPECT_EQ(t[s], t0[s]);
      }
      // The base K-value is the model's at the stage temperature (stage 1 held at a specified
      // temperature keeps the one its bubble point asks for).
      if (!(c.moves && j == 1 && c.t1 > 0.0)) {
        EXPECT_NEAR(kb[s], std::exp(a[s] + b[s] * (1.0 / t[s] - 1.0 / tref[s])), 1e-12 * kb[s]);
      }
      for (Int i = 1; i <= 2; ++i) {
        const size_t e = size_t(2 * (j - 1) + i - 1);
        const Real expected = c.equilibrium ? (i == 1 ? 2.5 : 1.0) * x[e] / relvol_sum(j) : y0[e];
        EXPECT_NEAR(y[e], expected, 1e-15);
        EXPECT_EQ(x[e], x0[e]);
      }
    }
  }
}

// A start pass that did not converge moves each stage towards the temperature whose base K-value
// is the geometric mean of those at the reference temperature, at the stage temperature and at
// the bubble point (in 1/T the mean of the three), by at most five temperature steps; a
// converged pass, or given temperatures under the rigorous method, leave the stages alone.
TEST_F(NewtonLocalStart, UnconvergedStartPassRefitsTheTemperaturesInBoundedSteps) {
  UU_KDXRC7.r(32) = 1.0;  // five kelvin at most
  KDXR_KDXRC8.set(kdxrc8::NEWCOL, true);
  UU_KDXRC1.i(uurc1::OUTER) = 0;
  UU_KDXRC2.i(uurc2::IALG) = 6;
  r.model = &m;
  const std::vector<Real> t0 = t;
  cmb::write_back(p, r, true, 1.0, 1.0);
  EXPECT_EQ(t, t0) << "a converged pass";
  KDXR_KDXRC8.set(kdxrc8::TGIVEN, true);
  cmb::write_back(p, r, false, 1.0, 1.0);
  EXPECT_EQ(t, t0) << "temperatures given";
  KDXR_KDXRC8.set(kdxrc8::TGIVEN, false);
  cmb::write_back(p, r, false, 1.0, 1.0);
  for (Int j = 1; j <= 3; ++j) {
    const size_t s = size_t(j - 1);
    SCOPED_TRACE(testing::Message() << "stage " << j);
    const Real target = 3.0 / (1.0 / tref[s] + 1.0 / t0[s] + 1.0 / bubble(j));
    EXPECT_NEAR(t[s], t0[s] + std::clamp(target - t0[s], -5.0, 5.0), 1e-9);
    EXPECT_NEAR(kb[s], std::exp(a[s] + b[s] * (1.0 / t[s] - 1.0 / tref[s])), 1e-12 * kb[s]);
  }
  // At least one stage is further than five kelvin from its target: the step bound is seen.
  EXPECT_NEAR(std::fabs(t[2] - t0[2]), 5.0, 1e-9);
}

// Fifteen stages, three ideal components with relative volatilities 4, 2 and 1 to a base
// component with ln Kb = -4000 K (1/T - 1/360 K): total condenser, an equimolar saturated-liquid
// feed of 1 on stage 8, distillate 0.5, reflux 1, constant molal overflow. The distillate takes
// the light component and half the middle one, which piles up in both sections.
struct NewtonBalancedStart : ::testing::Test {
  static constexpr Int kNs = 15, kNc = 3, kFeed = 8;
  static constexpr Real kB = -4000.0, kTb = 360.0;
  std::vector<Real> lt, vt, t, fl, fv, x, y, l, v, fmi, fmitot;
  std::vector<Real> a, b, kb, tref, alpha, k, gam, zeros;
  std::vector<Int> code = std::vector<Int>(kNc, 0);
  cmb::Profiles p;
  cmb::LocalK m;
  Real tlower = 0, tupper = 0, rmiss = 0;
  void SetUp() override {
    KDXR_RDREA6.clear(), KDXR_RDREA8.clear(), KDXR_KDXRC8.clear(), KDXR_KDXRC4.clear(), UU_KDXRC2.clear();
    UU_KDXEFF.clear();
    tlower = DMS_RGLOB.r(dmsw::TLOWER), tupper = DMS_RGLOB.r(dmsw::TUPPER), rmiss = DMS_RGLOB.r(dmsw::RMISS);
    DMS_RGLOB.r(dmsw::TLOWER) = 100.0, DMS_RGLOB.r(dmsw::TUPPER) = 1000.0, DMS_RGLOB.r(dmsw::RMISS) = 1.0e35;
    KDXR_KDXRC4.r(10) = DMS_RGLOB.r(dmsw::RMISS);
    for (Int j = 1; j <= kNs; ++j) {
      lt.push_back(j == 1 ? 1.0 : j < kFeed ? 1.0 : j < kNs ? 2.0 : 0.5);
      vt.push_back(j == 1 ? 0.0 : 1.5);
      fl.push_back(j == 1 ? 1.5 : 1.0), fv.push_back(1.0);
      t.push_back(330.0 + 5.0 * Real(j - 1));
      tref.push_back(t.back()), a.push_back(kB * (1.0 / t.back() - 1.0 / kTb)), b.push_back(kB);
      kb.push_back(std::exp(a.back()));
      fmitot.push_back(j == kFeed ? 1.0 : 0.0);
      for (Int i = 1; i <= kNc; ++i) {
        x.push_back(1.0 / 3.0), y.push_back(1.0 / 3.0), l.push_back(lt.back() / 3.0), v.push_back(0.0);
        fmi.push_back(j == kFeed ? 1.0 / 3.0 : 0.0);
        alpha.push_back(i == 1 ? 4.0 : i == 2 ? 2.0 : 1.0), k.push_back(0.0), gam.push_back(1.0), zeros.push_back(0.0);
      }
    }
    p.nc = kNc, p.ns = kNs;
    p.lt = RVec(lt.data(), kNs), p.vt = RVec(vt.data(), kNs), p.t = RVec(t.data(), kNs);
    p.fl = RVec(fl.data(), kNs), p.fv = RVec(fv.data(), kNs), p.fmitot = RVec(fmitot.data(), kNs);
    p.x = RMat(x.data(), kNc, kNs), p.y = RMat(y.data(), kNc, kNs), p.l = RMat(l.data(), kNc, kNs);
    p.v = RMat(v.data(), kNc, kNs), p.fmi = RMat(fmi.data(), kNc, kNs), p.code = IVec(code.data(), kNc);
    m.a = RVec(a.data(), kNs), m.b = RVec(b.data(), kNs), m.kb = RVec(kb.data(), kNs), m.tref = RVec(tref.data(), kNs);
    m.alpha = RMat(alpha.data(), kNc, kNs), m.k = RMat(k.data(), kNc, kNs), m.gam = RMat(gam.data(), kNc, kNs);
    m.ga = RMat(zeros.data(), kNc, kNs), m.gc = m.ga, m.gb = m.ga;
    m.model = 1, m.form = 1;
  }
  void TearDown() override {
    DMS_RGLOB.r(dmsw::TLOWER) = tlower, DMS_RGLOB.r(dmsw::TUPPER) = tupper, DMS_RGLOB.r(dmsw::RMISS) = rmiss;
  }
  Real xs(Int i, Int j) const { return x[size_t(kNc * (j - 1) + i - 1)]; }
  // The model's K-value at the temperature the start gave the stage.
  Real kval(Int i, Int j) const {
    return alpha[size_t(i - 1)] * std::exp(kB * (1.0 / t[size_t(j - 1)] - 1.0 / kTb));
  }
};

// A cold start of one liquid on every stage: each stage starts at the bubble point of its liquid,
// the liquids close the component balances of every stage with the vapours in equilibrium, the
// products take the feed, and the middle component peaks above its feed fraction in both
// sections while the ends hold less of it.
TEST_F(NewtonBalancedStart, OneLiquidColdStartClosesTheComponentBalancesAtTheBubblePoints) {
  cmb::local_start(p, m, -1, true);
  constexpr Real tol = 2e-3;
  for (Int j = 1; j <= kNs; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    Real bubble = 0.0, sum = 0.0;
    for (Int i = 1; i <= kNc; ++i) bubble += kval(i, j) * xs(i, j), sum += xs(i, j);
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(bubble, 1.0, tol);
    for (Int i = 1; i <= kNc; ++i) {
      const size_t s = size_t(j - 1);
      Real in = fmi[size_t(kNc * (j - 1) + i - 1)];
      if (j > 1) in += lt[s - 1] * xs(i, j - 1);
      if (j < kNs) in += vt[s + 1] * kval(i, j + 1) * xs(i, j + 1);
      const Real out = fl[s] * lt[s] * xs(i, j) + fv[s] * vt[s] * kval(i, j) * xs(i, j);
      EXPECT_NEAR(in - out, 0.0, tol * (fl[s] * lt[s] + vt[s])) << "component " << i;
    }
  }
  for (Int i = 1; i <= kNc; ++i)
    EXPECT_NEAR(0.5 * xs(i, 1) + 0.5 * xs(i, kNs), 1.0 / 3.0, tol) << "component " << i;
  Real above = 0.0, below = 0.0;
  for (Int j = 2; j < kFeed; ++j) above = std::max(above, xs(2, j));
  for (Int j = kFeed + 1; j < kNs; ++j) below = std::max(below, xs(2, j));
  EXPECT_GT(above, 0.4);
  EXPECT_GT(below, 0.4);
  EXPECT_LT(xs(2, 1), above);
  EXPECT_LT(xs(2, kNs), below);
}

// Where the balances have no distillate to meet (a partial condenser, no known feed) or no
// component lies between the products (a distillate of the light component alone), the inner
// stages keep the set-up's liquid.
TEST_F(NewtonBalancedStart, WithoutAComponentSplitBetweenKnownProductsTheInnerLiquidsStay) {
  struct Case {
    const char* label;
    bool partial, feeds;
    Real reflux_draw;  // the top's draw over its liquid
  };
  const std::vector<Real> x0 = x;
  for (const Case& c : {Case{"partial condenser", true, true, 1.5}, Case{"no feed known", false, false, 1.5},
                        Case{"whole light component", false, true, 1.0 + 1.0 / 3.0}}) {
    SCOPED_TRACE(c.label);
    x = x0;
    KDXR_RDREA6.i(rdrea6::KTOP) = c.partial ? 1 : 0;
    fl[0] = c.reflux_draw;
    p.fmi = c.feeds ? RMat(fmi.data(), kNc, kNs) : RMat();
    cmb::local_start(p, m, -1, true);
    for (Int j = 2; j < kNs; ++j)
      for (Int i = 1; i <= kNc; ++i) EXPECT_EQ(xs(i, j), 1.0 / 3.0) << "stage " << j << " component " << i;
  }
}

// A vapour-phase equilibrium reaction A <-> B on stage 2 whose A has all but left the profile's
// vapour: the cold start judges it on the profile's fractions, before the local model's start puts
// the vapour in equilibrium with the liquid (where A is plentiful), and marks it.
TEST_F(NewtonLocalStart, ReactionsAreJudgedOnTheProfilesBeforeTheLocalStartMovesTheVapour) {
  std::vector<Int> set{0, 1, 0}, counts{1, 0, 0, 0, 0, 0, 0}, firsts{1, 0, 0, 0, 0, 0, 0}, type{11}, status{1}, solid{0};
  std::vector<Real> stoich{-1.0, 1.0};
  cmb::Reactions rx;
  rx.set = IVec(set.data(), 3), rx.counts = IVec(counts.data(), 7), rx.firsts = IVec(firsts.data(), 7);
  rx.type = IVec(type.data(), 1), rx.status = IVec(status.data(), 1), rx.solid = IVec(solid.data(), 1);
  rx.stoich = RMat(stoich.data(), 2, 1);
  UU_RDREA2.i(17) = 1;
  y[2] = 1.0e-12, y[3] = 1.0;
  ASSERT_GT(x[2], 0.1);
  Real rv1 = 0, rln = 0;
  cmb::prepare(p, -1, true, rv1, rln, &m, &rx);
  EXPECT_EQ(status[0], 2);
  // The start did move the vapour: A's is now the liquid's times its K-value.
  EXPECT_NEAR(y[2], 2.5 * x[2] / relvol_sum(2), 1e-12);
}

// Stage 2 reacts: one equilibrium reaction A <-> B in the liquid and one other reaction 6 A -> B.
struct NewtonReactions : NewtonProfiles {
  std::vector<Int> set{0, 1, 0}, counts{1, 1, 0, 0, 0, 0, 0}, firsts{1, 0, 0, 0, 0, 0, 0}, type{1, 1};
  std::vector<Int> status{1, 1}, solid{0, 0};
  std::vector<Real> stoich{-1.0, 1.0, -6.0, 1.0};
  cmb::Reactions r;
  void SetUp() override {
    NewtonProfiles::SetUp();
    KDXR_RDREA3.clear();
    UU_RDREA2.i(17) = 1, KDXR_RDREA3.i(2) = 1;
    r.set = IVec(set.data(), 3), r.counts = IVec(counts.data(), 7), r.firsts = IVec(firsts.data(), 7);
    r.type = IVec(type.data(), 2), r.status = IVec(status.data(), 2), r.solid = IVec(solid.data(), 2);
    r.stoich = RMat(stoich.data(), 2, 2);
  }
};

TEST_F(NewtonReactions, ReactionWithAVanishedParticipantIsMarkedAndTheAnalysisRedone) {
  x[2] = 1.0e-12, x[3] = 1.0;  // A has all but left stage 2's liquid
  cmb::reaction_switches(p, r, 1, false);
  EXPECT_EQ(status[0], 2);
  EXPECT_EQ(KDXR_RDREA3.i(2), 0);
  // A coefficient above 5 is not looked at.
  EXPECT_EQ(status[1], 1);
  EXPECT_EQ(x[2], 1.0e-12);  // kept above its floor, not normalised
}

TEST_F(NewtonReactions, ForcedEquilibriumStatusAndPresentParticipantsLeaveTheAnalysis) {
  r.forced = 1;
  status[0] = 2;
  cmb::reaction_switches(p, r, 1, false);
  EXPECT_EQ(status[0], 1);
  EXPECT_EQ(status[1], 1);
  EXPECT_EQ(KDXR_RDREA3.i(2), 1);
}

}  // namespace
}  // namespace kdx::test
