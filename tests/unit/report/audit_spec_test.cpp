// The end-of-run audit's specification check on stored words laid out as a run leaves them: the
// given column specifications (REALV 51-83) against the results the results step works out from
// the final profiles, and the active design specifications' targets against their calculated
// values. A column that meets them passes; a miss beyond the limit fails and is named as the
// report names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"
#include "engine/props/thermo.h"
#include "engine/sizing/records.h"
#include "src/records/records.h"
#include "src/report/audit.h"
#include "src/report/reaction_law.h"
#include "tests/support/records.h"
#include "tests/support/param_name.h"

namespace kdx {
namespace {

using report::Relation;

// A splitter of 0.02778 kmol/s feed at reflux ratio 2.5 and 0.01389 kmol/s distillate from a
// total condenser, its condenser duty, and one purity target on the distillate.
struct AuditSpecColumn {
  std::vector<Int> intv;
  std::vector<Real> realv;
  AuditSpecColumn() {
    dms::reset();
    test::reset_records();
    intv.assign(3000, DMS_GLOBAL.i(dmsw::IMISS));
    realv.assign(4000, DMS_RGLOB.r(dmsw::RMISS));
    KDXR_KDXRC5.r(13) = 0.027778;
    r(51) = 0.0, r(210) = 0.0;             // vapour fraction of the distillate
    r(52) = 2.5, r(184) = 2.5;             // reflux ratio
    r(56) = 0.013889, r(182) = 0.013889;   // distillate rate
    r(58) = -3.2e6, r(88) = -3.2e6;        // condenser duty
    // Design specification 1: mole fraction 0.995, active, scale 1; no manipulated variable.
    i(2205) = 1, i(2192) = 2500, i(2500) = 1;
    i(2176) = 2501, i(2501) = 19;
    i(2177) = 3000, r(3000) = 0.995;
    i(2178) = 3001, r(3001) = 1.0;
    i(2238) = 3002, r(3002) = 0.995;
    i(2236) = 0;
  }
  Int& i(Int w) { return intv[size_t(w - 1)]; }
  Real& r(Int w) { return realv[size_t(w - 1)]; }
  // A reflux-ratio manipulated variable, active.
  void vary_reflux() { i(2236) = 1, i(2207) = 2600, i(2600) = 13, i(2217) = 2601, i(2601) = 1; }
  // A heater-duty manipulated variable, active: it moves no column specification.
  void vary_heater() { i(2236) = 1, i(2207) = 2600, i(2600) = 3, i(2217) = 2601, i(2601) = 1; }
  report::AuditResult audit() {
    report::AuditCall c;
    c.lintv = Int(intv.size()), c.lrealv = Int(realv.size());
    c.intv = intv.data(), c.realv = realv.data();
    report::AuditResult a;
    a.audited = true, a.limit = 1e-3;
    report::specifications_hold(c, a);
    return a;
  }
};

struct Miss {
  const char* label;
  void (*change)(AuditSpecColumn&);
  Relation failed;
  const char* spec;
};

class SpecificationCheck : public ::testing::TestWithParam<Miss> {};

TEST_P(SpecificationCheck, NamesTheSpecificationMissed) {
  AuditSpecColumn c;
  GetParam().change(c);
  const auto a = c.audit();
  EXPECT_EQ(a.failed, GetParam().failed) << a.spec << " " << a.error;
  EXPECT_EQ(a.spec, GetParam().spec);
  if (a.failed == Relation::None) return;
  EXPECT_GT(a.error, a.limit);
  const auto lines = report::audit_lines(a);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(GetParam().spec), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("FINAL CHECK FAILED"), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Stored, SpecificationCheck,
    ::testing::Values(
        Miss{"met", [](AuditSpecColumn&) {}, Relation::None, ""},
        // Within the limit: a relative 5e-4 on the ratio, the purity's 3e-4.
        Miss{"within the limit", [](AuditSpecColumn& c) { c.r(184) = 2.50125, c.r(3002) = 0.9953; }, Relation::None, ""},
        Miss{"reflux ratio", [](AuditSpecColumn& c) { c.r(184) = 2.53; }, Relation::ColumnSpec, "MOLAR REFLUX RATIO"},
        Miss{"distillate", [](AuditSpecColumn& c) { c.r(182) = 0.013889 * 0.99; }, Relation::ColumnSpec,
             "MOLAR DISTILLATE RATE"},
        Miss{"condenser duty", [](AuditSpecColumn& c) { c.r(88) = -3.2e6 * 1.01; }, Relation::ColumnSpec,
             "CONDENSER DUTY (W/O SUBCOOL)"},
        // A zero target is measured on the fraction's own scale.
        Miss{"vapour distillate", [](AuditSpecColumn& c) { c.r(210) = 0.02; }, Relation::ColumnSpec,
             "MOLAR VAPOR DIST / TOTAL DIST"},
        Miss{"no result", [](AuditSpecColumn& c) { c.r(184) = DMS_RGLOB.r(dmsw::RMISS); }, Relation::ColumnSpec,
             "MOLAR REFLUX RATIO"},
        // The larger miss is the one named.
        Miss{"worst of two", [](AuditSpecColumn& c) { c.r(184) = 2.53, c.r(182) = 0.013889 * 0.9; }, Relation::ColumnSpec,
             "MOLAR DISTILLATE RATE"},
        Miss{"purity", [](AuditSpecColumn& c) { c.vary_heater(), c.r(3002) = 0.993; }, Relation::DesignSpec,
             "DESIGN SPECIFICATION  1"},
        // Without a manipulated variable the set-up ignores the target ("SKW=SPEC IGNORED."): the
        // column never solved for it.
        Miss{"ignored purity", [](AuditSpecColumn& c) { c.r(3002) = 0.993; }, Relation::None, ""},
        Miss{"purity, its variable inactive", [](AuditSpecColumn& c) { c.vary_heater(), c.i(2601) = 0, c.r(3002) = 0.993; },
             Relation::None, ""},
        Miss{"inactive purity", [](AuditSpecColumn& c) { c.vary_heater(), c.r(3002) = 0.99483, c.i(2500) = 0; }, Relation::None, ""},
        // The reflux ratio is manipulated: its input value is not the column's, the purity is held.
        Miss{"manipulated reflux", [](AuditSpecColumn& c) { c.vary_reflux(), c.r(184) = 6.61; }, Relation::None, ""},
        Miss{"manipulated reflux, purity missed", [](AuditSpecColumn& c) { c.vary_reflux(), c.r(184) = 6.61, c.r(3002) = 0.99; },
             Relation::DesignSpec, "DESIGN SPECIFICATION  1"}),
    [](const auto& info) { return test::test_name(info.param.label); });

}  // namespace
}  // namespace kdx

namespace kdx {
namespace {

// The limits the final errors are judged by: the balances at 5 times the tolerance, the dew and
// bubble sums at 100 times, neither below 1e-5; a balance that fails reports its own limit and
// multiple. A stage losing 0.07 % of a component at the default tolerance fails (it passed at 100).
struct LimitCase {
  const char* name;
  double mass, energy, dew, bubble, tol;
  report::Relation failed;
  double limit, multiple;
};

class FinalErrorLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FinalErrorLimits, EachRelationAgainstItsOwnLimit) {
  const LimitCase& c = GetParam();
  report::MaxErrors m;
  m.balances = true;
  m.mass = c.mass, m.energy = c.energy, m.dew = c.dew, m.bubble = c.bubble;
  m.mass_stage = 3, m.energy_stage = 4, m.dew_stage = 1, m.bubble_stage = 2;
  report::AuditResult a;
  a.limit = std::max(report::kAuditMultiple * c.tol, report::kAuditFloor);
  report::judge_final_errors(m, c.tol, a);
  EXPECT_EQ(a.failed, c.failed);
  EXPECT_DOUBLE_EQ(a.limit, c.limit);
  if (c.failed == report::Relation::None) return;
  EXPECT_DOUBLE_EQ(a.multiple, c.multiple);
  const auto lines = report::audit_lines(a);
  ASSERT_EQ(lines.size(), 2u);
  const std::string times = "(" + std::to_string(static_cast<int>(c.multiple)) + " TIMES";
  EXPECT_NE(lines[1].find(times), std::string::npos) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(
    Judged, FinalErrorLimits,
    ::testing::Values(
        LimitCase{"ConvergedColumnPasses", 2e-5, 1.1e-4, 2.1e-3, 3e-4, 1e-4, report::Relation::None, 1e-2, 0},
        LimitCase{"StageLosingAComponent", 7e-4, 0, 0, 0, 1e-4, report::Relation::Mass, 5e-4, 5},
        LimitCase{"EnergyBalanceMissed", 0, 6e-4, 0, 0, 1e-4, report::Relation::Energy, 5e-4, 5},
        LimitCase{"DewSumStillAtItsOwnLimit", 0, 0, 7e-3, 0, 1e-4, report::Relation::None, 1e-2, 0},
        LimitCase{"BubbleSumBeyondIt", 0, 0, 0, 2e-2, 1e-4, report::Relation::Bubble, 1e-2, 100},
        LimitCase{"WorstRatioWins", 1e-3, 0, 0, 1.5e-2, 1e-4, report::Relation::Mass, 5e-4, 5},
        LimitCase{"TightToleranceKeepsTheFloor", 2e-5, 0, 0, 0, 1e-9, report::Relation::Mass, 1e-5, 5},
        LimitCase{"NotANumberFails", 0, std::nan(""), 0, 0, 1e-4, report::Relation::Energy, 5e-4, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed reaction law reaches the report as the audit found it: kept for the report pass and
// read back with its stage, its reaction and the liquid it was judged in, and said in ln K.
TEST(ReactionLawAudit, TheFailureIsKeptAndNamedByStageAndReaction) {
  dms::reset();
  report::AuditResult a;
  a.audited = true;
  a.failed = report::Relation::Reaction;
  a.error = 0.52, a.limit = 1e-5, a.stage = 7;
  a.spec = "REACTION  2 IN LIQUID 2";
  report::keep_audit(a);
  const report::AuditResult k = report::kept_audit();
  ASSERT_TRUE(k.audited);
  EXPECT_EQ(k.failed, report::Relation::Reaction);
  EXPECT_EQ(k.stage, 7);
  EXPECT_EQ(k.spec, "REACTION  2 IN LIQUID 2");
  EXPECT_DOUBLE_EQ(k.error, 0.52);
  EXPECT_DOUBLE_EQ(k.multiple, report::kAuditMultiple);
  const auto lines = report::audit_lines(k);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "      FINAL CHECK FAILED: REACTION EQUILIBRIUM ERROR 0.52000E+00 AT STAGE   7,");
  EXPECT_EQ(lines[1], "      REACTION  2 IN LIQUID 2 EXCEEDS 0.10000E-04 IN LN K");
  EXPECT_EQ(lines[2], "      (100 TIMES THE OUTSIDE-LOOP TOLERANCE).");
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
}

// One stage of a three-component isomerisation, A <-> B (ln K = -1 + 700/T) and A <-> C
// (ln K = 0.5 - 200/T), judged at 350 K from its compositions alone. At equilibrium each law holds
// to round-off; a composition moved off by a factor e^d is reported as |d| in ln K, naming the
// reaction and the phase. The row scale is not 1, so the judgement must undo it.
struct RxAuditCase {
  const char* what;
  Int code1, code2;     // stored basis codes of the two reactions
  bool three_phase;
  Real off_b1, off_c1;  // ln of the factors on liquid 1's B and C (the liquid's, two-phase)
  Real off_b2;          // ln of the factor on liquid 2's B
  Real error;           // the expected worst |ln K - sum nu ln c| (0: every law holds)
  Int reaction = 0;
  int phase = 0;
  bool liquid2 = true;
  bool vapour = true;
  Int fugacity_status = 0;  // the liquid fugacity call's status the coefficients report
  bool liquid1 = true;
};

class ReactionLawStage : public ::testing::TestWithParam<RxAuditCase> {};

TEST_P(ReactionLawStage, IsJudgedByHowFarItsCompositionsAreOffInLnK) {
  const RxAuditCase& k = GetParam();
  dms::reset();
  test::reset_records();
  constexpr Int nc = 3;
  TPSR_RD3X1.i(rd3x1::NC) = nc;
  DU_RDREA4.r(2) = 4.0;
  report::ReactionTables tab;
  tab.nc = nc, tab.nrow = 2;
  tab.set = {1};
  tab.counts.assign(7, 0), tab.starts.assign(7, 0);
  tab.counts[0] = 2, tab.starts[0] = 1;  // two equilibrium reactions from position 1
  tab.code = {k.code1, k.code2}, tab.solid = {0, 0}, tab.phase = {0, 0, 0};
  tab.nu = {-1.0, 1.0, 0.0, -1.0, 0.0, 1.0};
  tab.link = {-1.0, 700.0, 0.0, 0.0, 0.5, -200.0, 0.0, 0.0};
  const Real t = 350.0, lnk1 = -1.0 + 700.0 / t, lnk2 = 0.5 - 200.0 / t;
  // Liquid 1 ideal, liquid 2 with activity coefficients (2, 0.5, 1): under laws on activities both
  // liquids hold the same activities at equilibrium.
  const Real ones[nc] = {1.0, 1.0, 1.0}, g2[nc] = {2.0, 0.5, 1.0};
  const auto compose = [&](const Real* g, Real db, Real dc, Real* x) {
    const Real a[nc] = {1.0, std::exp(lnk1 + db), std::exp(lnk2 + dc)};
    Real sum = 0;
    for (Int i = 0; i < nc; ++i) x[i] = a[i] / g[i], sum += x[i];
    for (Int i = 0; i < nc; ++i) x[i] /= sum;
  };
  Real x1[nc], x2[nc];
  const Real y[nc] = {0.2, 0.5, 0.3};
  compose(ones, k.off_b1, k.off_c1, x1);
  compose(k.code1 % 10 == 0 ? g2 : ones, k.off_b2, 0.0, x2);  // a law on fractions: liquid 2's own
  report::ReactionStage st;
  st.j = 4, st.set = 1, st.t = t, st.p = 2.0e5, st.x1 = x1, st.x2 = k.three_phase ? x2 : nullptr, st.y = y;
  st.three_phase = k.three_phase, st.liquid1 = k.liquid1, st.liquid2 = k.three_phase && k.liquid2, st.vapour = k.vapour;
  const Int idx[nc] = {1, 2, 3};
  const auto coefficients = [&](const Real* x, const Real*) {
    report::PhaseCoefficients c;
    c.phil.assign(nc, 1.0), c.kap.assign(nc, 1.0), c.phiv.assign(nc, 1.0);
    // Liquid 2's fugacity coefficients carry its activity coefficients: the liquids' fugacities
    // are their activities times one pure-liquid fugacity.
    if (x == x2) c.gam.assign(g2, g2 + nc), c.phil.assign(g2, g2 + nc), c.kap.assign(g2, g2 + nc);
    else c.gam.assign(ones, ones + nc);
    c.status[0] = k.fugacity_status;
    return c;
  };
  const report::ReactionJudgement r = report::judge_stage_reactions(tab, idx, st, coefficients);
  if (k.error == 0.0) {
    EXPECT_LT(r.error, 1e-12);
    return;
  }
  EXPECT_NEAR(r.error, k.error, 1e-12 * k.error);
  EXPECT_EQ(r.reaction, k.reaction);
  EXPECT_EQ(r.phase, k.phase);
}

// Stored codes: 2 mole fractions in the liquid (liquid 1), 22 in liquid 2, 0 activities, 12 mole
// fractions in the vapour, 30 liquid 2's fugacities over the reference pressure.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReactionLawStage,
    ::testing::Values(
        RxAuditCase{"at equilibrium", 2, 2, false, 0.0, 0.0, 0.0, 0.0},
        RxAuditCase{"B too high by e^0.5", 2, 2, false, 0.5, 0.0, 0.0, 0.5, 1, 1},
        RxAuditCase{"C too low by e^0.5", 2, 2, false, 0.0, -0.5, 0.0, 0.5, 2, 1},
        RxAuditCase{"the worse of two laws off", 2, 2, false, 0.2, -0.7, 0.0, 0.7, 2, 1},
        // Activities hold in both liquids: liquid 2 off is found though liquid 1 is at equilibrium.
        RxAuditCase{"activities off in liquid 2", 0, 0, true, 0.0, 0.0, 0.5, 0.5, 1, 2},
        RxAuditCase{"activities at equilibrium in both liquids", 0, 0, true, 0.0, 0.0, 0.0, 0.0},
        // A liquid's law on activities is the stage's liquid's: without liquid 1 it is judged in
        // liquid 2, where a column that formed no rows for it leaves it off. A law on liquid 1's
        // fractions has no liquid to hold in there.
        RxAuditCase{"activities off in liquid 2 without liquid 1", 0, 0, true, 0.0, 0.0, 0.5, 0.5, 1, 2, true, true,
                    0, false},
        RxAuditCase{"no liquid 1 for its fractions", 2, 2, true, 0.9, 0.9, 0.9, 0.0, 0, 0, true, true, 0, false},
        // A law on liquid 2's fractions is judged there alone, and not when liquid 2 is absent.
        RxAuditCase{"fractions of liquid 2 off there", 22, 22, true, 0.9, 0.9, -0.5, 0.5, 1, 2},
        RxAuditCase{"liquid 1 off under laws on liquid 2", 22, 22, true, 0.9, 0.9, 0.0, 0.0},
        RxAuditCase{"no liquid 2 to judge", 22, 22, true, 0.9, 0.9, 0.9, 0.0, 0, 0, false},
        // Code 30 is liquid 2's fugacity over the reference pressure, which both liquids share.
        RxAuditCase{"fugacities of liquid 2 off there", 30, 30, true, 0.0, 0.0, 0.5, 0.5, 1, 2},
        RxAuditCase{"fugacities of liquid 2 found off in liquid 1", 30, 30, true, 0.4, 0.0, 0.0, 0.4, 1, 1},
        // Where liquid 2 is absent a law of liquid 2 has no row in the column: nothing to judge.
        RxAuditCase{"no liquid 2 for its fugacities", 30, 30, true, 0.4, 0.0, 0.0, 0.0, 0, 0, false},
        // The vapour's fractions (0.2, 0.5, 0.3) are off the first law; a stage without vapour has none.
        RxAuditCase{"vapour fractions off", 12, 2, false, 0.0, 0.0, 0.0,
                    std::fabs(-1.0 + 700.0 / 350.0 - std::log(0.5 / 0.2)), 1, 3},
        RxAuditCase{"no vapour to judge", 12, 2, false, 0.0, 0.0, 0.0, 0.0, 0, 0, true, false},
        // Activity coefficients that could not be evaluated fail the law rather than pass it.
        RxAuditCase{"activities without their coefficients", 0, 2, false, 0.0, 0.0, 0.0, 1e300, 1, 1, true, true,
                    1}),
    test::named_by([](const RxAuditCase& c) { return std::string(c.what); }));

// A law on the overall liquid of a three-phase stage (stored codes 32 on mole fractions, 34 per
// volume) is judged on the two liquids' flows together: 3 kmol/s of liquid 1 (0.5, 0.3, 0.2,
// 0.08 m3/kmol) and 1 kmol/s of liquid 2 (0.2, 0.3, 0.5, 0.02 m3/kmol) hold 4 kmol/s of
// (0.425, 0.3, 0.275) in 0.26 m3/s, 0.065 m3/kmol. The reaction 2 A <-> B does not keep its
// moles, so a law per volume reads that volume. Neither liquid alone is at the law.
TEST(ReactionLawStage, TheOverallLiquidIsBothLiquidsTogether) {
  dms::reset();
  test::reset_records();
  constexpr Int nc = 3;
  TPSR_RD3X1.i(rd3x1::NC) = nc;
  DU_RDREA4.r(2) = 3.0;
  const Real x1[nc] = {0.5, 0.3, 0.2}, x2[nc] = {0.2, 0.3, 0.5}, y[nc] = {0.3, 0.3, 0.4};
  const Real xl[nc] = {0.425, 0.3, 0.275}, vm = 0.065;
  const Real lnk_frac = std::log(xl[1]) - 2.0 * std::log(xl[0]), lnk_vol = lnk_frac + std::log(vm);
  const Int idx[nc] = {1, 2, 3};
  const auto coefficients = [&](const Real* x, const Real*) {
    report::PhaseCoefficients c;
    c.phil.assign(nc, 1.0), c.kap.assign(nc, 1.0), c.phiv.assign(nc, 1.0), c.gam.assign(nc, 1.0);
    c.vl = x == x1 ? 0.08 : x == x2 ? 0.02 : 1.0;  // a volume at any other composition is not the mixture's
    return c;
  };
  struct Case {
    Int code;
    Real lnk;
    bool three_phase, liquid2;
    Real error;
  };
  const Case cases[] = {
      {32, lnk_frac, true, true, 0.0},
      {32, lnk_frac + 0.3, true, true, 0.3},
      {34, lnk_vol, true, true, 0.0},
      {34, lnk_vol - 0.2, true, true, 0.2},
      // Without liquid 2 the overall liquid is liquid 1, off the law by its own fractions.
      {32, lnk_frac, true, false, std::fabs(lnk_frac - (std::log(x1[1]) - 2.0 * std::log(x1[0])))},
      // A two-phase stage's overall liquid is its one liquid, per its own volume.
      {34, lnk_vol, false, false, std::fabs(lnk_vol - (std::log(x1[1]) - 2.0 * std::log(x1[0]) + std::log(0.08)))},
  };
  for (const Case& k : cases) {
    report::ReactionTables tab;
    tab.nc = nc, tab.nrow = 1;
    tab.set = {1};
    tab.counts.assign(7, 0), tab.starts.assign(7, 0);
    tab.counts[0] = 1, tab.starts[0] = 1;
    tab.code = {k.code}, tab.solid = {0}, tab.phase = {0, 0, 0};
    tab.nu = {-2.0, 1.0, 0.0};
    tab.link = {k.lnk, 0.0, 0.0, 0.0};
    report::ReactionStage st;
    st.j = 5, st.set = 1, st.t = 320.0, st.p = 1.5e5, st.x1 = x1, st.x2 = k.three_phase ? x2 : nullptr, st.y = y;
    st.three_phase = k.three_phase, st.liquid1 = true, st.liquid2 = k.liquid2, st.vapour = true;
    st.l1 = 3.0, st.l2 = k.liquid2 ? 1.0 : 0.0;
    const report::ReactionJudgement r = report::judge_stage_reactions(tab, idx, st, coefficients);
    SCOPED_TRACE("code " + std::to_string(k.code) + ", ln K " + std::to_string(k.lnk));
    if (k.error == 0.0) {
      EXPECT_LT(r.error, 1e-12);
      continue;
    }
    EXPECT_NEAR(r.error, k.error, 1e-12 * k.error);
    EXPECT_EQ(r.reaction, 1);
    EXPECT_EQ(r.phase, k.three_phase ? 4 : 1);
  }
}

// Stages holding two liquids given different efficiencies, from hand-built flows and tables of a
// four-stage column of three components: stage 1 holds liquid 1 alone, stage 2 a trace of
// liquid 2, stages 3 and 4 both liquids. Only a stage with both liquids and some component whose
// two efficiencies differ is named; the stage the failure was found on goes first when it is one.
TEST(EfficiencyConflict, NamesAStageWhoseTwoLiquidsHaveDifferentEfficiencies) {
  std::vector<Real> l1v{5.0, 4.0, 3.0, 2.0}, l2v{0.0, 4e-7, 1.0, 2.0};
  const RVec l1(l1v.data(), 4), l2(l2v.data(), 4);
  struct Case {
    const char* what;
    std::vector<Real> e1, e2;  // component fastest, stage by stage
    Int prefer, stage, comp;
    Real a, b;
    bool uniform;
  };
  const std::vector<Real> ones(12, 1.0);
  const Case cases[] = {
      {"one efficiency for both liquids everywhere", ones, ones, 0, 0, 0, 0, 0, false},
      // Differences on the one-liquid stage and on the trace stage are no conflict.
      {"differences only where one liquid is", {.7, .7, .7, .7, .7, .7, 1, 1, 1, 1, 1, 1},
       {.5, .5, .5, .5, .5, .5, 1, 1, 1, 1, 1, 1}, 0, 0, 0, 0, 0, false},
      {"stage efficiencies on stages 3 and 4", {1, 1, 1, 1, 1, 1, .7, .7, .7, .7, .7, .7},
       {1, 1, 1, 1, 1, 1, .5, .5, .5, .5, .5, .5}, 0, 3, 1, .7, .5, true},
      {"the failing stage first", {1, 1, 1, 1, 1, 1, .7, .7, .7, .7, .7, .7},
       {1, 1, 1, 1, 1, 1, .5, .5, .5, .5, .5, .5}, 4, 4, 1, .7, .5, true},
      {"a failing stage without a conflict gives the first", {1, 1, 1, 1, 1, 1, .7, .7, .7, .7, .7, .7},
       {1, 1, 1, 1, 1, 1, .5, .5, .5, .5, .5, .5}, 1, 3, 1, .7, .5, true},
      // Component efficiencies: the component whose two differ most.
      {"component efficiencies", {1, 1, 1, 1, 1, 1, 1, 1, 1, .8, .6, .9},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, .8, .9, .8}, 0, 4, 2, .6, .9, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<Real> a = k.e1, b = k.e2;
    const report::EfficiencyConflict c =
        report::efficiency_conflict(l1, l2, RMat(a.data(), 3, 4), RMat(b.data(), 3, 4), k.prefer);
    EXPECT_EQ(c.stage, k.stage);
    if (k.stage == 0) {
      EXPECT_TRUE(report::efficiency_conflict_lines(c, "WATER").empty());
      continue;
    }
    EXPECT_EQ(c.comp, k.comp);
    EXPECT_EQ(c.e1, k.a);
    EXPECT_EQ(c.e2, k.b);
    EXPECT_EQ(c.every_component, k.uniform);
    const auto lines = report::efficiency_conflict_lines(c, "METHANOL");
    ASSERT_EQ(lines.size(), 4u);
    const std::string stage = "STAGE" + std::string(k.stage < 10 ? "   " : "  ") + std::to_string(k.stage) + " HOLDS TWO LIQUIDS";
    EXPECT_EQ(lines[0].rfind("      " + stage, 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find("METHANOL") != std::string::npos, !k.uniform) << lines[0];
    EXPECT_NE(lines[1].find("LIQUID 1" + fmt::F(k.a, 9, 5) + ", LIQUID 2" + fmt::F(k.b, 9, 5)), std::string::npos)
        << lines[1];
    for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
  }
}


// The liquid-liquid relations of a three-phase row on water and 1-butanol (NRTL) at 1 atm and
// 365 K, where the two liquids the engine's split forms hold about 0.57 and 0.98 mole fraction
// water (Stephenson and Stuart, J. Chem. Eng. Data 31 (1986) 56-70, near 90 C). A liquid inside
// that range held as one is unstable: it gives off the other liquid with a lower Gibbs energy, by
// tenths of RT per mole. A liquid on either side of it, and the split's own two liquids, pass;
// two liquids whose water is off the other's by a few per cent are out of equilibrium.
class LiquidRowAudit : public ::testing::Test {
 protected:
  void SetUp() override {
    load({"water", "1-butanol"});
    thermo_ = flash::thermo_of(m_);
    const flash::Result f = flash::liquid_split(*thermo_, {0.8, 0.2}, kT, kP);
    ASSERT_EQ(f.code, flash::OK);
    ASSERT_GT(std::min(f.beta1, f.beta2), 0.1);
    const bool swap = f.x1[0] > f.x2[0];  // liquid 2 the water-rich one
    organic_ = swap ? f.x2 : f.x1, aqueous_ = swap ? f.x1 : f.x2;
  }
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
    dms::reset();
  }
  void load(const std::vector<std::string>& names) {
    dms::reset(1 << 16);
    test::reset_records();
    std::string err;
    ASSERT_EQ(props::load(names, "NRTL", m_, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m_), props::kOk);
    idx_.clear();
    for (size_t i = 1; i <= names.size(); ++i) idx_.push_back(Int(i));
  }
  report::LiquidJudgement judge(std::vector<Real> x1, std::vector<Real> x2, Real l1, Real l2, Real t = kT,
                                Real p = kP) {
    report::LiquidRow row;
    row.t = t, row.p = p, row.l1 = l1, row.l2 = l2, row.x1 = x1.data(), row.x2 = x2.data();
    row.opt1 = opt_.data(), row.opt2 = opt_.data();
    return report::judge_row_liquids(Int(idx_.size()), idx_.data(), row);
  }
  static constexpr Real kT = 365.0, kP = 101325.0;
  props::Mixture m_;
  std::unique_ptr<flash::Thermo> thermo_;
  std::vector<Real> organic_, aqueous_;
  std::vector<Int> idx_{1, 2}, opt_ = std::vector<Int>(6, 0);
};

TEST_F(LiquidRowAudit, AnUnstableLiquidOrTwoOutOfEquilibriumAreFoundAndTheSplitsOwnLiquidsPass) {
  EXPECT_NEAR(organic_[0], 0.57, 0.04);
  EXPECT_NEAR(aqueous_[0], 0.98, 0.01);
  const std::vector<Real> none{0.0, 0.0};
  struct Case {
    const char* what;
    std::vector<Real> x1, x2;
    Real l1, l2;
    bool unstable, off_equilibrium;
  };
  const Case cases[] = {
      {"one liquid inside the two-liquid region", {0.8, 0.2}, none, 1.0, 0.0, true, false},
      {"the same held as liquid 2", none, {0.8, 0.2}, 0.0, 1.0, true, false},
      {"a trace of a second liquid beside it", {0.8, 0.2}, aqueous_, 1.0, 1e-9, true, false},
      {"one water-rich liquid", {0.995, 0.005}, none, 1.0, 0.0, false, false},
      {"one butanol-rich liquid", {0.4, 0.6}, none, 1.0, 0.0, false, false},
      {"the split's two liquids", organic_, aqueous_, 0.6, 0.4, false, false},
      {"a water-rich liquid off its partner", organic_, {0.95, 0.05}, 0.6, 0.4, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const report::LiquidJudgement j = judge(c.x1, c.x2, c.l1, c.l2);
    // The split of 0.8 water forms 46 % of the butanol-rich liquid (the lever rule).
    if (c.unstable) {
      EXPECT_NEAR(j.share, (aqueous_[0] - 0.8) / (aqueous_[0] - organic_[0]), 1e-6);
      EXPECT_LT(j.gain, -1e-4);
    } else {
      EXPECT_EQ(j.share, 0.0);
    }
    if (c.off_equilibrium) {
      EXPECT_GT(j.equilibrium, 1e-2);
      EXPECT_GE(j.comp, 1);
    } else {
      EXPECT_LT(j.equilibrium, 1e-6);
    }
  }
}

// Stage 2 of the water-butanol example (water, 1-butanol, methanol) as 3P-NEWTON converges it: its
// two liquids pass, within the solve's tolerance of equilibrium. The same stage holding its whole
// liquid as one, the reviewer's case of a liquid kept beside a vanishing trace of the other, fails.
TEST_F(LiquidRowAudit, AConvergedStagePassesAndItsLiquidHeldAsOneFails) {
  load({"water", "1-butanol", "methanol"});
  const Real t = 361.607614283184, p = 102014.4757293168, l1 = 0.013097701818893314, l2 = 0.003203760649810088;
  const std::vector<Real> x1{0.65842167371645, 0.24017521533092315, 0.10140311095262682},
      x2{0.8833084238906271, 0.04519542486666735, 0.0714961512427055};
  const report::LiquidJudgement converged = judge(x1, x2, l1, l2, t, p);
  EXPECT_LT(converged.equilibrium, 1e-4);
  EXPECT_EQ(converged.share, 0.0);
  std::vector<Real> x(3), none(3, 0.0);
  for (size_t i = 0; i < 3; ++i) x[i] = (l1 * x1[i] + l2 * x2[i]) / (l1 + l2);
  const report::LiquidJudgement one = judge(x, none, l1 + l2, 0.0, t, p);
  // It splits back into the stage's two liquids: the second liquid's share.
  EXPECT_NEAR(one.share, l2 / (l1 + l2), 1e-3);
  EXPECT_LT(one.gain, 0.0);
  EXPECT_EQ(one.comp, 0);
}

// The free-water relation on n-hexane and water (Peng-Robinson) at 350 K and 1 atm, where pure
// water boils at 41.68 kPa (Wagner and Pruss, J. Phys. Chem. Ref. Data 31 (2002) 387): the
// free-water K-value of water is that over the pressure, less the equation's error in water's
// vapour pressure (its generalised alpha puts it 7 % low there, 38.6 kPa) and the vapour's small
// departure from the ideal gas. A vapour richer in water is
// past saturation by y_w / K_fw - 1 and a leaner one is not; without vapour, pure water as the
// liquid is saturated exactly and a hexane liquid holding half water is far past it.
TEST(FreeWaterRowAudit, AVapourOrLiquidPastPureWatersFugacityIsFoundAndOneBelowItPasses) {
  dms::reset(1 << 16);
  test::reset_records();
  props::Mixture m;
  std::string err;
  ASSERT_EQ(props::load({"n-hexane", "water"}, "PENG-ROB", m, err), props::kOk) << err;
  ASSERT_EQ(props::publish(m), props::kOk);
  const std::vector<Int> idx{1, 2}, opt(6, 0);
  constexpr Real kT = 350.0, kP = 101325.0, kPsat = 41.68e3;
  const auto judge = [&](const std::vector<Real>* x, const std::vector<Real>* y) {
    report::FreeWaterRow row;
    row.t = kT, row.p = kP, row.opt = opt.data(), row.x = x ? x->data() : nullptr, row.y = y ? y->data() : nullptr;
    return report::judge_free_water_row(2, idx.data(), 2, row);
  };
  const std::vector<Real> x{0.999, 0.001}, rich{0.55, 0.45}, lean{0.66, 0.34};
  const report::FreeWaterJudgement a = judge(&x, &rich), b = judge(&x, &lean);
  ASSERT_TRUE(a.judged && b.judged);
  EXPECT_NEAR(a.kfw, 0.93 * kPsat / kP, 0.01 * kPsat / kP);
  EXPECT_NEAR(a.excess, 0.45 / a.kfw - 1.0, 1e-12);
  EXPECT_GT(a.excess, 0.05);
  EXPECT_LT(b.excess, -0.05);
  const std::vector<Real> water{0.0, 1.0}, wet{0.5, 0.5};
  const report::FreeWaterJudgement pure = judge(&water, nullptr), past = judge(&wet, nullptr);
  ASSERT_TRUE(pure.judged && past.judged);
  EXPECT_NEAR(pure.excess, 0.0, 1e-9);
  EXPECT_GT(past.excess, 1.0);
  EXPECT_FALSE(judge(nullptr, nullptr).judged);
  props::clear_current();
  props::clear_option_sets();
  dms::reset();
}

// A two-phase stage whose liquid or vapour the equation of state gives no root of its own: the
// phase and the temperature, within the message width, and the phase kept for the results.
TEST(RootlessStageAuditLines, ThePhaseAndItsTemperatureAreNamedAndKept) {
  test::reset_records();
  report::AuditResult a;
  a.audited = true, a.failed = Relation::Rootless, a.stage = 20, a.spec = "LIQUID", a.error = 340.0, a.limit = 1e-2;
  std::vector<std::string> lines = report::audit_lines(a);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "      FINAL CHECK FAILED: STAGE  20'S LIQUID HAS NO ROOT OF ITS OWN AT");
  EXPECT_EQ(lines[1], "      TEMPERATURE  0.34000E+03 K: NO LIQUID OF ITS COMPOSITION EXISTS THERE");
  EXPECT_EQ(lines[3], "      IS NO EQUILIBRIUM STAGE.");
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
  report::keep_audit(a);
  EXPECT_EQ(report::kept_audit().failed, Relation::Rootless);
  EXPECT_EQ(report::kept_audit().spec, "LIQUID");
  EXPECT_EQ(report::relation_name(Relation::Rootless), "STAGE PHASE");
  a.spec = "VAPOUR";
  EXPECT_EQ(report::audit_lines(a)[0], "      FINAL CHECK FAILED: STAGE  20'S VAPOUR HAS NO ROOT OF ITS OWN AT");
}

// A stage's relation failed on one component: the component is named within the message width,
// on the first line where it fits and on a line of its own where it does not (the history's copy
// once lost it past the 80th character, the report's kept it).
TEST(ComponentAuditLines, TheComponentIsNamedWithinTheMessageWidth) {
  test::reset_records();
  report::AuditResult a;
  a.audited = true, a.stage = 9, a.error = 1.104, a.limit = 1e-2, a.multiple = 100, a.component = 3;
  struct Row {
    Relation failed;
    const char* id;
    std::vector<std::string> lines;
  };
  const std::string exceeds = "      EXCEEDS 0.10000E-01 (100 TIMES THE OUTSIDE-LOOP TOLERANCE).";
  const Row rows[] = {{Relation::Equilibrium,
                       "HYDROGEN",
                       {"      FINAL CHECK FAILED: COMPONENT EQUILIBRIUM ERROR 0.11040E+01 AT STAGE   9,",
                        "      COMPONENT HYDROGEN,", exceeds}},
                      {Relation::Mass,
                       "H2O     ",
                       {"      FINAL CHECK FAILED: COMPONENT MASS BALANCE ERROR 0.11040E+01 AT STAGE   9,",
                        "      COMPONENT H2O,", exceeds}},
                      {Relation::Dew,
                       "C3",
                       {"      FINAL CHECK FAILED: DEW POINT ERROR 0.11040E+01 AT STAGE   9, COMPONENT C3", exceeds}}};
  for (const Row& r : rows) {
    a.failed = r.failed, a.component_id = r.id;
    EXPECT_EQ(report::audit_lines(a), r.lines) << r.id;
    for (const auto& l : report::audit_lines(a)) EXPECT_LE(l.size(), 80u) << l;
  }
  a.component = 0;
  EXPECT_EQ(report::audit_lines(a),
            (std::vector<std::string>{"      FINAL CHECK FAILED: DEW POINT ERROR 0.11040E+01 AT STAGE   9", exceeds}));
}

TEST(LiquidRowAuditLines, TheFailuresAreNamedByRowAndKeptForTheReport) {
  test::reset_records();
  report::AuditResult a;
  a.audited = true, a.failed = Relation::LiquidStability, a.stage = 1, a.spec = "DECANTER", a.error = 0.123,
  a.limit = 1e-3;
  std::vector<std::string> lines = report::audit_lines(a);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "      FINAL CHECK FAILED: DECANTER OF STAGE   1 HOLDS AN UNSTABLE LIQUID:");
  EXPECT_NE(lines[2].find(" 0.12300E+00 OF IT, ABOVE 0.10000E-02."), std::string::npos)
      << lines[2];
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
  report::keep_audit(a);
  EXPECT_EQ(report::kept_audit().failed, Relation::LiquidStability);
  EXPECT_EQ(report::kept_audit().spec, "DECANTER");
  a.failed = Relation::LiquidEquilibrium, a.spec = "", a.stage = 4, a.error = 0.05, a.component_id = "WATER   ";
  lines = report::audit_lines(a);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "      FINAL CHECK FAILED: LIQUID-LIQUID EQUILIBRIUM ERROR 0.50000E-01");
  EXPECT_EQ(lines[1].rfind("      AT STAGE   4, COMPONENT WATER (", 0), 0u) << lines[1];
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
  report::keep_audit(a);
  EXPECT_EQ(report::kept_audit().failed, Relation::LiquidEquilibrium);
  EXPECT_EQ(report::relation_name(Relation::LiquidStability), "LIQUID STABILITY");
  a.failed = Relation::FreeWater, a.spec = "", a.stage = 7, a.error = 7.85e-3, a.component_id.clear();
  lines = report::audit_lines(a);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "      FINAL CHECK FAILED: FREE WATER ERROR 0.78500E-02 AT STAGE   7:");
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
  report::keep_audit(a);
  EXPECT_EQ(report::kept_audit().failed, Relation::FreeWater);
  EXPECT_EQ(report::kept_audit().stage, 7);
  // A three-phase stage's liquid that is its vapour: named by the liquid, kept with it.
  a.failed = Relation::Trivial, a.stage = 1, a.error = 1, a.spec = "LIQUID 2";
  lines = report::audit_lines(a);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "      FINAL CHECK FAILED: STAGE   1 HAS K = 1 FOR EVERY COMPONENT OF LIQUID 2,");
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
  report::keep_audit(a);
  EXPECT_EQ(report::kept_audit().spec, "LIQUID 2");
  a.spec.clear();
  // A stage the property method cannot evaluate: named with its temperature, kept as it is.
  a.failed = Relation::Unevaluated, a.stage = 100, a.error = -172.889;
  lines = report::audit_lines(a);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "      FINAL CHECK FAILED: STAGE 100 CANNOT BE EVALUATED AT ITS FINAL STATE,");
  EXPECT_EQ(lines[1].rfind("      TEMPERATURE -0.17289E+03 K:", 0), 0u) << lines[1];
  for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
  report::keep_audit(a);
  EXPECT_EQ(report::kept_audit().failed, Relation::Unevaluated);
  EXPECT_EQ(report::kept_audit().stage, 100);
}

}  // namespace
}  // namespace kdx
