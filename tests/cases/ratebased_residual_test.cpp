// The packed benzene-toluene splitter (examples/benzene-toluene-rate-based.toml) solved
// rate-based with the Jacobian by differences ends with status 0: every stage balances its
// components and its energy, worked out here from the reported flows, compositions, temperatures
// and duties with enthalpies of the property system, the interface is in Raoult equilibrium, the
// products meet the column's specifications, and it separates as its segments' transfer units
// say against equilibrium columns; specified by other pairs of its own values, every
// column-specification row finds it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/raoult.h"
#include "tests/support/streams.h"

namespace {

using kdx::Int;
using kdx::Real;

const std::filesystem::path kRbResSource = KDX_SOURCE_DIR;

toml::table rbres_table() {
  return toml::parse_file((kRbResSource / "examples/benzene-toluene-rate-based.toml").string());
}

// Rate-based profiles of the block by their VT_VTIDX1 word.
Real rbres_s(const kdx::test::HostRun& r, int w, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; }
Real rbres_c(const kdx::test::HostRun& r, int w, Int i, Int j) {
  return r.b.realv[size_t(VT_VTIDX1.i(w) + (j - 1) * 2 + i - 2)];
}

// The distillate benzene fraction of the example's column solved on equilibrium stages, with
// its stage count and feed stage changed.
Real rbres_equilibrium_xd(Int nstage, Int feed) {
  toml::table t = rbres_table();
  t["COLUMN"].as_table()->insert_or_assign("CALC-MODE", "EQUILIBRIUM");
  t["COLUMN"].as_table()->insert_or_assign("NSTAGE", nstage);
  (*t["COLUMN"]["FEEDS"].as_array())[0].as_table()->insert_or_assign("STAGE", feed);
  (*t["COLUMN"]["PRODUCTS"].as_array())[1].as_table()->insert_or_assign("STAGE", nstage);
  (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("STAGE2", nstage - 1);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  if (r.status != 0) return std::nan("");
  return r.comp(kdx::intv::X_PROFILE, 1, 1);
}

class RateBasedResidualSolve : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new kdx::test::HostRun;
    toml::table t = rbres_table();
    t["COLUMN"].as_table()->insert_or_assign("RB-JACOBIAN", "NUMERIC");
    t["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-10);
    kdx::test::run_column(t, *run_);
    // The profiles the checks read, before another column runs.
    for (Int j = 1; j <= 15; ++j) {
      prof_.L[j] = rbres_s(*run_, 5, j), prof_.V[j] = rbres_s(*run_, 6, j), prof_.TI[j] = rbres_s(*run_, 3, j);
      prof_.TL[j] = rbres_s(*run_, 1, j), prof_.TV[j] = rbres_s(*run_, 2, j);
      prof_.P[j] = run_->b.realv[size_t(KDXR_RDINDX.i(kdx::rdindx::P) + j - 2)];
      prof_.Q[j] = run_->b.realv[size_t(KDXR_RDINDX.i(kdx::rdindx::Q) + j - 2)];
      for (Int i = 1; i <= 2; ++i) {
        prof_.x[j][i] = rbres_c(*run_, 20, i, j), prof_.y[j][i] = rbres_c(*run_, 21, i, j);
        prof_.xi[j][i] = rbres_c(*run_, 18, i, j), prof_.yi[j][i] = rbres_c(*run_, 19, i, j);
        prof_.n[j][i] = rbres_c(*run_, 26, i, j);
      }
    }
    for (Int j = 2; j <= 14; ++j)
      for (Int i = 1; i <= 2; ++i)
        prof_.K5[j][i] = kdx::test::raoult_k(kdx::props::current(), i - 1, prof_.TI[j], prof_.P[j]);
    // Each phase's molar enthalpy at its own temperature, from the property system.
    const auto& mix = kdx::props::current();
    for (Int j = 1; j <= 15; ++j) {
      mix.enthalpy(kdx::props::Phase::Liquid, prof_.TL[j], prof_.P[j], {&prof_.x[j][1], 2}, prof_.hL[j]);
      mix.enthalpy(kdx::props::Phase::Vapour, prof_.TV[j], prof_.P[j], {&prof_.y[j][1], 2}, prof_.hV[j]);
    }
    audit_ = {UU_KDXAUD.on(kdx::uuaud::AUDITED), UU_KDXAUD.i(kdx::uuaud::RELATION), UU_KDXAUD.r(kdx::uuaud::INTERFACE),
              UU_KDXAUD.i(kdx::uuaud::INTERFACE_STAGE), UU_KDXAUD.r(kdx::uuaud::ENERGY),
              UU_KDXAUD.i(kdx::uuaud::EQUIL_STAGE)};
    prof_.feed = kdx::test::read_stream(run_->b.inlets[0], 2);
    prof_.dist = kdx::test::read_stream(run_->b.outlets[0], 2);
    prof_.btms = kdx::test::read_stream(run_->b.outlets[1], 2);
    // The same column specified by other pairs of its own values: each specification row must find
    // it again.
    const Real b = prof_.L[15] * 3600.0, vn = prof_.V[15] * 3600.0;
    variants_ = {
        {"D:F and RR", "D:F", 0.5, false, "RR", 2.5, false, 0, {}, {}, {}},
        {"B:F and RR", "B:F", 0.5, false, "RR", 2.5, false, 0, {}, {}, {}},
        {"B and RR", "B", b, true, "RR", 2.5, false, 0, {}, {}, {}},
        {"D and L1", "D", 50.0, true, "L1", 125.0, true, 0, {}, {}, {}},
        {"D and VN", "D", 50.0, true, "VN", vn, true, 0, {}, {}, {}},
        {"D and BR", "D", 50.0, true, "BR", vn / b, false, 0, {}, {}, {}},
    };
    for (RbResVariant& v : variants_) {
      toml::table r = rbres_table();
      r["COLUMN"].as_table()->insert_or_assign("RB-JACOBIAN", "NUMERIC");
      r["COLUMN"].as_table()->insert_or_assign("RB-TOL", 1e-10);
      toml::table specs;
      const auto put = [&](const char* k, Real x, bool flow) {
        if (flow) specs.insert_or_assign(k, std::to_string(x) + " kmol/hr");
        else specs.insert_or_assign(k, x);
      };
      put(v.k1, v.v1, v.f1), put(v.k2, v.v2, v.f2);
      r["COLUMN"].as_table()->insert_or_assign("COL-SPECS", specs);
      kdx::test::HostRun run;
      kdx::test::run_column(r, run);
      v.status = run.status, v.messages = run.messages;
      for (Int j = 1; j <= 15; ++j) v.l[j] = rbres_s(run, 5, j), v.x1[j] = rbres_c(run, 20, 1, j);
    }
    xd_eq10_ = rbres_equilibrium_xd(10, 5);
    xd_eq9_ = rbres_equilibrium_xd(9, 5);
  }
  static void TearDownTestSuite() { delete run_; }
  struct Profiles {
    Real L[16] = {}, V[16] = {}, TI[16] = {}, P[16] = {};
    Real x[16][3] = {}, y[16][3] = {}, xi[16][3] = {}, yi[16][3] = {}, n[16][3] = {}, K5[16][3] = {};
    Real TL[16] = {}, TV[16] = {}, Q[16] = {}, hL[16] = {}, hV[16] = {};
    kdx::test::StreamFlow feed, dist, btms;
  };
  static kdx::test::HostRun* run_;
  static Profiles prof_;
  // The end-of-run audit of the run: whether it ran, the failed relation, the worst interface
  // error and its stage, the worst energy error, the stage of the worst equilibrium error.
  struct Audit {
    bool audited;
    Int relation;
    Real interface;
    Int interface_stage;
    Real energy;
    Int equilibrium_stage;
  };
  static inline Audit audit_{};
  static Real xd_eq10_, xd_eq9_;
  struct RbResVariant {
    const char* name;
    const char* k1;
    Real v1;
    bool f1;
    const char* k2;
    Real v2;
    bool f2;
    Int status = 0;
    std::string messages;
    Real l[16] = {}, x1[16] = {};
  };
  static inline std::vector<RbResVariant> variants_;
};
kdx::test::HostRun* RateBasedResidualSolve::run_ = nullptr;
RateBasedResidualSolve::Profiles RateBasedResidualSolve::prof_;
Real RateBasedResidualSolve::xd_eq10_ = 0, RateBasedResidualSolve::xd_eq9_ = 0;

// The solve converges and the run ends with status 0: the column is reported.
TEST_F(RateBasedResidualSolve, ConvergesToAReportedColumn) {
  EXPECT_EQ(run_->status, 0) << run_->messages;
  EXPECT_EQ(run_->messages.find("FAILED TO CONVERGE"), std::string::npos) << run_->messages;
  EXPECT_EQ(run_->messages.find("NOT BUILT"), std::string::npos) << run_->messages;
}

// The end-of-run audit held the column to its own equations and it passed: the balances of every
// stage, equilibrium on the condenser and the reboiler only (the packed stages' bulk phases are
// apart), and the interface of every packed stage.
TEST_F(RateBasedResidualSolve, TheEndOfRunAuditHoldsTheColumnToItsEquations) {
  EXPECT_TRUE(audit_.audited);
  EXPECT_EQ(audit_.relation, 0);
  EXPECT_LT(audit_.energy, 1e-6);
  EXPECT_TRUE(audit_.equilibrium_stage == 1 || audit_.equilibrium_stage == 15) << audit_.equilibrium_stage;
  EXPECT_GE(audit_.interface_stage, 2);
  EXPECT_LE(audit_.interface_stage, 14);
  EXPECT_LT(audit_.interface, 1e-4);
}

// Every stage, condenser and reboiler included, worked out from the reported profiles: the liquid
// of the stage above (the reflux, the condenser's liquid less the distillate, for stage 2), the
// vapour of the stage below and the feed (a liquid at its bubble point, on stage 8) come in; the
// stage's liquid and vapour leave, the distillate with the condenser's liquid and the bottoms as
// the reboiler's; the duty closes the energy balance with each phase at its own temperature.
TEST_F(RateBasedResidualSolve, EveryStageBalancesItsComponentsAndItsEnergy) {
  const Real d = prof_.dist.total;
  Real hscale = 0;
  for (Int j = 1; j <= 15; ++j) hscale = std::max({hscale, std::fabs(prof_.L[j] * prof_.hL[j]), std::fabs(prof_.V[j] * prof_.hV[j])});
  for (Int j = 1; j <= 15; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    const Real lin = j == 2 ? prof_.L[1] - d : j > 2 ? prof_.L[j - 1] : 0.0;
    const Real vin = j < 15 ? prof_.V[j + 1] : 0.0;
    for (Int i = 1; i <= 2; ++i) {
      Real in = (j > 1 ? lin * prof_.x[j - 1][i] : 0.0) + (j < 15 ? vin * prof_.y[j + 1][i] : 0.0);
      if (j == 8) in += prof_.feed.comp[size_t(i - 1)];
      const Real out = prof_.L[j] * prof_.x[j][i] + prof_.V[j] * prof_.y[j][i];
      EXPECT_NEAR(in, out, 1e-9) << i;
    }
    Real hin = (j > 1 ? lin * prof_.hL[j - 1] : 0.0) + (j < 15 ? vin * prof_.hV[j + 1] : 0.0) + prof_.Q[j];
    if (j == 8) hin += prof_.feed.enthalpy;
    const Real hout = prof_.L[j] * prof_.hL[j] + prof_.V[j] * prof_.hV[j];
    EXPECT_NEAR(hin, hout, 1e-7 * hscale);
  }
  // The condenser takes heat out, the reboiler puts it in; no other stage has a duty.
  EXPECT_LT(prof_.Q[1], 0.0);
  EXPECT_GT(prof_.Q[15], 0.0);
  for (Int j = 2; j <= 14; ++j) EXPECT_EQ(prof_.Q[j], 0.0) << j;
}

// The products are the end stages' liquids and meet the specifications: 50 kmol/h of distillate
// at a reflux ratio of 2.5; together they carry the feed's components and enthalpy with the duties.
TEST_F(RateBasedResidualSolve, ProductsMeetTheSpecificationsAndCloseTheColumn) {
  const Real d = prof_.dist.total, b = prof_.btms.total;
  EXPECT_NEAR(d * 3600.0, 50.0, 1e-6);
  EXPECT_NEAR((prof_.L[1] - d) / d, 2.5, 1e-7);
  EXPECT_NEAR(b, prof_.L[15], 1e-12);
  for (Int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(prof_.dist.comp[size_t(i - 1)], d * prof_.x[1][i], 1e-12) << i;
    EXPECT_NEAR(prof_.btms.comp[size_t(i - 1)], b * prof_.x[15][i], 1e-12) << i;
    EXPECT_NEAR(prof_.feed.comp[size_t(i - 1)], prof_.dist.comp[size_t(i - 1)] + prof_.btms.comp[size_t(i - 1)],
                1e-10)
        << i;
  }
  EXPECT_NEAR(prof_.feed.enthalpy + prof_.Q[1] + prof_.Q[15], prof_.dist.enthalpy + prof_.btms.enthalpy,
              1e-6 * std::fabs(prof_.Q[1]));
}

// Worked out from the profiles: every packed stage's liquid and vapour balances close with its
// interface fluxes (the liquid of stage j - 1 and the vapour of stage j + 1 enter whole; the
// liquid feed enters stage 8), and the interface is in Raoult equilibrium at its temperature.
TEST_F(RateBasedResidualSolve, EveryPackedStageBalancesAndItsInterfaceIsInEquilibrium) {
  const Real feed = 100.0 / 3600.0;
  for (Int j = 3; j <= 14; ++j)
    for (Int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(testing::Message() << "stage " << j << " component " << i);
      const Real lin = prof_.L[j - 1] * prof_.x[j - 1][i] + (j == 8 ? 0.5 * feed : 0.0);
      EXPECT_NEAR(lin + prof_.n[j][i] - prof_.L[j] * prof_.x[j][i], 0.0, 1e-10);
      EXPECT_NEAR(prof_.V[j + 1] * prof_.y[j + 1][i] - prof_.n[j][i] - prof_.V[j] * prof_.y[j][i], 0.0, 1e-10);
    }
  for (Int j = 2; j <= 14; ++j)
    for (Int i = 1; i <= 2; ++i) EXPECT_NEAR(prof_.yi[j][i], prof_.K5[j][i] * prof_.xi[j][i], 1e-8) << j << " " << i;
  // Benzene goes to the vapour, toluene to the liquid, as the film carries them.
  for (Int j = 2; j <= 14; ++j) {
    EXPECT_LT(prof_.n[j][1], 0.0) << j;
    EXPECT_GT(prof_.n[j][2], 0.0) << j;
  }
}

// Thirteen 0.5 m segments of Mellapak 250Y, each a stage whose two phases are well mixed: with
// the film capacities of the Bravo-Rocha-Fair correlation a segment has about 1.4 overall vapour
// transfer units, so a Murphree efficiency NTU/(1 + NTU) of about 0.58, and the thirteen are
// worth 7 to 8 theoretical stages: the column separates between the equilibrium columns of 9 and
// 10 stages (condenser and reboiler being stages of both).
TEST_F(RateBasedResidualSolve, SeparatesBetweenTheEquilibriumColumns) {
  const Real xd = prof_.x[1][1];
  EXPECT_LT(xd, xd_eq10_);
  EXPECT_GT(xd, xd_eq9_);
}

// The same column specified by other pairs of its own values (distillate or bottoms to feed,
// bottoms, reflux, boil-up flow or ratio, each from the example's solution): every specification
// row finds it again.
TEST_F(RateBasedResidualSolve, OtherSpecificationsOfTheSameColumnFindIt) {
  ASSERT_EQ(variants_.size(), 6u);
  for (const RbResVariant& v : variants_) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(v.status, 0) << v.messages;
    for (Int j = 1; j <= 15; ++j) {
      EXPECT_NEAR(v.l[j], prof_.L[j], 1e-7 * prof_.L[j]) << j;
      EXPECT_NEAR(v.x1[j], prof_.x[j][1], 1e-7) << j;
    }
  }
}

}  // namespace
