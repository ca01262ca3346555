// Steps of the three-phase Newton driver: the component phase classes from the stage K-values
// (liquid-only below 1e-10 on every vapour stage, vapour-only above 1e10, reactions taking a class
// away, solids) and the result checks at the end of a call (each failure's code and message; the
// first failure is the one the run ends with).
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/block_status.h"
#include "src/threephase/threephase.h"
#include "src/threephase/udl3zr.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

using udl3zr::Classes;
using udl3zr::EndState;

struct Stages {
  static constexpr Int nc = 3, ns = 3;
  std::vector<Real> k1 = std::vector<Real>(nc * ns, 1.0), k2 = std::vector<Real>(nc * ns, 1.0);
  std::vector<Int> pl1{1, 1, 1}, pl2{0, 1, 1}, pv{1, 1, 1}, cls = std::vector<Int>(nc + 1, 7);
  std::vector<Int> liq = std::vector<Int>(nc, 9), vap = std::vector<Int>(nc, 9), rxtype;
  std::vector<Real> coef;
  void K(Int i, Real v) {
    for (Int j = 1; j <= ns; ++j) k1[size_t((j - 1) * nc + i - 1)] = k2[size_t((j - 1) * nc + i - 1)] = v;
  }
  Classes run() {
    const auto iv = [](std::vector<Int>& a) { return IVec(a.data(), Int(a.size())); };
    return udl3zr::classify(nc, ns, 1, RMat(k1.data(), nc, ns), RMat(k2.data(), nc, ns), iv(pl1), iv(pl2), iv(pv),
                            iv(rxtype), RMat(coef.data(), nc, Int(rxtype.size())), 1.0e-30, iv(cls), iv(liq), iv(vap));
  }
};

TEST(Udl3zrClasses, KValuesSetTheClassesAndTheSideNumbers) {
  Stages s;
  s.K(1, 1.0e-12);  // a heavy, non-volatile component
  s.K(2, 1.0e12);   // a gas that does not dissolve
  const Classes c = s.run();
  EXPECT_EQ(s.cls, (std::vector<Int>{-1, 1, 0, -2}));
  EXPECT_EQ(s.liq, (std::vector<Int>{1, 0, 2}));
  EXPECT_EQ(s.vap, (std::vector<Int>{0, 1, 2}));
  EXPECT_EQ(c.nl, 2);
  EXPECT_EQ(c.nv, 2);
  // One stage where the gas dissolves (K 1e3) makes it a component of both phases; a stage without
  // vapour says nothing.
  s.k2[size_t(1 * 3 + 1)] = 1.0e3;
  s.pv[2] = 0;
  s.K(1, 1.0e-12);
  s.k1[size_t(2 * 3 + 0)] = 5.0;  // on the stage without vapour: ignored
  s.run();
  EXPECT_EQ(s.cls, (std::vector<Int>{-1, 0, 0, -2}));
}

TEST(Udl3zrClasses, AColumnWithoutVapourOnTopStartsLiquidOnly) {
  Stages s;
  s.pv[0] = 0;
  s.K(2, 1.0e12);
  s.run();
  // Every component starts liquid-only; the gas reaches both phases at the first vapour stage and
  // can never become vapour-only.
  EXPECT_EQ(s.cls, (std::vector<Int>{0, 0, 0, -2}));
  s.K(1, 1.0e-12);
  s.run();
  EXPECT_EQ(s.cls[0], -1);
}

TEST(Udl3zrClasses, ReactionsTakeAClassAway) {
  Stages s;
  s.K(1, 1.0e-12), s.K(2, 1.0e12);
  s.rxtype = {12, 3};                         // a vapour reaction, a liquid reaction
  s.coef = {-1.0, 0.0, 1.0, 0.0, 2.0, -2.0};  // the first moves component 1, the second component 2
  s.run();
  EXPECT_EQ(s.cls, (std::vector<Int>{0, 0, 0, -2}));
  s.coef = {0.0, -1.0, 1.0, -1.0, 0.0, 0.0};  // a vapour reaction of the gas, a liquid one of the heavy
  s.run();
  EXPECT_EQ(s.cls, (std::vector<Int>{-1, 1, 0, -2}));
}

// The energy rows' scale is the largest enthalpy of a phase that is there, never below 1e5; the
// heater scale the largest heater value a stage names, never below 1.
TEST(Udl3zrScales, TakeTheLargestPresentValueAboveTheirFloors) {
  std::vector<Real> h1{-2.0e5, -3.0e5, 0.0}, h2{-9.0e8, -4.0e5, -1.0e5}, hv{1.0e4, 2.0e4, 3.0e4};
  std::vector<Int> pl1{1, 1, 1}, pl2{0, 1, 1}, pv{1, 1, 0}, heater{0, 2, 0};
  std::vector<Real> realv{0.0, 0.0, 7.0, -250.0};  // heater values from position 3
  const auto rv = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
  const auto iv = [](std::vector<Int>& a) { return IVec(a.data(), Int(a.size())); };
  udl3zr::Scales s = udl3zr::scales(3, rv(h1), rv(h2), rv(hv), iv(pl1), iv(pl2), iv(pv), iv(heater), rv(realv), 3);
  EXPECT_EQ(s.h, 4.0e5);  // liquid 2 of stage 1 is absent
  EXPECT_EQ(s.q, 250.0);  // heater 2 of stage 2
  std::fill(h1.begin(), h1.end(), 1.0), std::fill(h2.begin(), h2.end(), 1.0), std::fill(hv.begin(), hv.end(), 1.0);
  heater = {0, 0, 0};
  s = udl3zr::scales(3, rv(h1), rv(h2), rv(hv), iv(pl1), iv(pl2), iv(pv), iv(heater), rv(realv), 3);
  EXPECT_EQ(s.h, 1.0e5);
  EXPECT_EQ(s.q, 1.0);
}

struct Udl3zrEnd : ::testing::Test {
  std::vector<Real> L = std::vector<Real>(20, 10.0), V = std::vector<Real>(20, 8.0), thr = std::vector<Real>(20, 0.0);
  EndState s;
  void SetUp() override {
    dms::reset(1 << 10);
    dms::clear_messages();
    reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 8;
    s.nstg = 20, s.L = RVec(L.data(), 20), s.V = RVec(V.data(), 20), s.thr = RVec(thr.data(), 20);
    s.lfloor = 1.0e-6, s.vfloor = 1.0e-6, s.flow_limit = 1.0e-6, s.tsub = s.tcond = s.rmiss, s.t1 = 350.0;
  }
  const dms::Message* find(Int number) {
    for (const auto& m : dms::messages())
      if (m.routine.find("UDL3ZR") != std::string::npos && m.number == number) return &m;
    return nullptr;
  }
  // The checks before and after the manipulated variables', as the driver makes them.
  std::vector<Int> checks(Int& status) {
    const std::vector<Int> dried = udl3zr::end_checks(s, status);
    udl3zr::condenser_check(s, status);
    udl3zr::closing_notes(s);
    return dried;
  }
};

TEST_F(Udl3zrEnd, AConvergedColumnPassesEveryCheck) {
  Int status = 0;
  EXPECT_TRUE(checks(status).empty());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(dms::messages().empty()) << message_text();
  s.tcond = 350.0005;  // within 0.001 K of the stage
  checks(status);
  EXPECT_EQ(status, 0);
}

TEST_F(Udl3zrEnd, DriedUpStagesAreListedFourteenALine) {
  for (Int j = 3; j <= 17; ++j) L[size_t(j - 1)] = s.lfloor;
  thr[4] = s.rmiss;  // stage 5 is not tested
  Int status = 0;
  const std::vector<Int> d = checks(status);
  EXPECT_EQ(d.size(), 14u);
  EXPECT_EQ(status, kColumnDriesUp);
  const auto* m = find(4);
  ASSERT_NE(m, nullptr) << message_text();
  ASSERT_EQ(m->lines.size(), 3u);  // header, one line of 14 stages, the limit
  EXPECT_NE(m->lines[1].find("  3    4    6    7    8    9   10   11   12   13   14   15   16   17"), std::string::npos)
      << m->lines[1];
  thr[4] = 0.0;
  dms::clear_messages();
  status = 0;
  checks(status);
  ASSERT_NE(find(4), nullptr);
  EXPECT_EQ(find(4)->lines.size(), 4u);  // 15 stages: 14 and 1
}

// The first failure stands: dried-up stages followed by a condenser temperature that differs from
// the stage keep -8 (the condenser finding is still reported); on a sound column the condenser
// codes tell below the bubble point (-24) from above the dew point (-25), 42 lower when exporting.
TEST_F(Udl3zrEnd, TheFirstFailureIsTheStatusTheRunEndsWith) {
  L[6] = s.lfloor;
  s.tcond = 340.0;
  Int status = 0;
  checks(status);
  EXPECT_EQ(status, kColumnDriesUp);
  ASSERT_NE(find(8), nullptr);
  EXPECT_NE(find(8)->lines[1].find("LESS THAN BUBBLE POINT"), std::string::npos);
  L[6] = 10.0;
  for (const auto& [t, exp, code] :
       {std::tuple{340.0, false, kCondenserSubcooled}, std::tuple{360.0, false, kCondenserSuperheated},
        std::tuple{340.0, true, kCondenserSubcooledWarning}, std::tuple{360.0, true, kCondenserSuperheatedWarning}}) {
    s.tcond = t, s.exporting = exp, status = 0;
    checks(status);
    EXPECT_EQ(status, code) << t << " " << exp;
  }
  // An unconverged Newton solve: -10, and the split and condenser findings do not replace it.
  s.kdxail = true, s.split_settled = false, s.exporting = false, status = 0;
  checks(status);
  EXPECT_EQ(status, kComponentBalanceFailed);
  // A solve that stopped on its own failure (a singular decomposition, -6) ends the same way,
  // tolerated with its results; another earlier failure keeps its code.
  status = kCmbalFailed;
  checks(status);
  EXPECT_EQ(status, kComponentBalanceFailed);
  ASSERT_NE(find(3), nullptr);
  EXPECT_NE(find(3)->lines[0].find("FAILED TO CONVERGE"), std::string::npos);
  status = kManipulatedOutOfBounds;
  checks(status);
  EXPECT_EQ(status, kManipulatedOutOfBounds);
  s.kdxail = false, s.tcond = s.rmiss, status = 0;
  checks(status);
  EXPECT_EQ(status, kLiquidSplitFailed);
}

// Ions in a stage of two liquids: the solve's answer is not a brine's, the run fails (-4) naming
// the first such stage and listing the rest; an earlier failure keeps its own code.
TEST_F(Udl3zrEnd, IonsInAStageOfTwoLiquidsFailTheRunNamingTheStage) {
  s.ionic_split = {4, 5, 9};
  Int status = 0;
  checks(status);
  EXPECT_EQ(status, kInconsistentSetup);
  const auto* m = find(12);
  ASSERT_NE(m, nullptr) << message_text();
  EXPECT_EQ(m->level, 1);
  EXPECT_NE(m->lines[0].find("STAGE 4 HOLDS IONS IN TWO LIQUID PHASES"), std::string::npos) << m->lines[0];
  EXPECT_NE(m->lines.back().find("STAGES WITH IONS IN TWO LIQUIDS: 4 5 9"), std::string::npos) << m->lines.back();
  s.kdxail = true, status = 0;
  checks(status);
  EXPECT_EQ(status, kComponentBalanceFailed);
}

// A decanter's two liquids holding ions fail the run the same way, the decanter named by its
// stage; with stages as well, both are listed.
TEST_F(Udl3zrEnd, IonsInADecantersTwoLiquidsFailTheRunNamingItsStage) {
  s.ionic_decanters = {6};
  Int status = 0;
  checks(status);
  EXPECT_EQ(status, kInconsistentSetup);
  const auto* m = find(12);
  ASSERT_NE(m, nullptr) << message_text();
  EXPECT_NE(m->lines[0].find("DECANTER OF STAGE 6 HOLDS IONS IN TWO LIQUID PHASES"), std::string::npos) << m->lines[0];
  EXPECT_EQ(m->lines.size(), 3u);
  dms::clear_messages();
  s.ionic_split = {5, 6}, status = 0;
  checks(status);
  EXPECT_EQ(status, kInconsistentSetup);
  m = find(12);
  ASSERT_NE(m, nullptr) << message_text();
  EXPECT_NE(m->lines[0].find("STAGE 5 HOLDS IONS"), std::string::npos) << m->lines[0];
  EXPECT_NE(m->lines[3].find("STAGES WITH IONS IN TWO LIQUIDS: 5 6"), std::string::npos) << m->lines[3];
  EXPECT_NE(m->lines[4].find("DECANTERS (BY STAGE) WITH IONS IN TWO LIQUIDS: 6"), std::string::npos) << m->lines[4];
}

// A decanter's one liquid held under both names (equal compositions at any share, or a trace
// share under the name the composition gives it) is named by its key components when the two
// liquids return differently; a real split, a trace of the other name, or equal returns are not.
// On stage 1 a returned whole or not at all fails the run -15 in its two forms; otherwise -13.
TEST_F(Udl3zrEnd, ADecanterHoldingOneLiquidUnderBothNamesFailsTheRun) {
  std::vector<Int> keys{-1, 0};  // water the liquid-2 key
  const std::vector<Real> ester{0.23, 0.77}, same{0.23 + 1e-9, 0.77 - 1e-9}, water{0.9, 0.1};
  struct Case {
    const std::vector<Real>*x1, *x2;
    Real l1, l2, r1, r2;
    int named;
  };
  for (const Case& c : {Case{&ester, &same, 1e-33, 3.0, 1.0, 0.0, 1},  // the ester held as liquid 2
                        Case{&ester, &same, 1.5, 1.5, 1.0, 0.0, 1},    // one liquid at any share
                        Case{&water, &water, 2.0, 1.0, 1.0, 0.0, 2},   // water-rich: liquid 2 by name
                        Case{&ester, &water, 1.0, 1.0, 1.0, 0.0, 0},   // a real split
                        Case{&ester, &water, 3.0, 1e-9, 1.0, 0.0, 0},  // the ester named right
                        Case{&ester, &same, 1.5, 1.5, 0.5, 0.5, 0}}) { // both returned alike
    EXPECT_EQ(misnamed_lone_liquid(2, IVec(keys.data(), 2), c.x1->data(), c.x2->data(), c.l1, c.l2, c.r1, c.r2),
              c.named)
        << c.l1 << " " << c.l2 << " " << c.r1;
  }
  for (const auto& [stage, returned, code, words] :
       {std::tuple{1, 1.0, -15, "DOES NOT ALLOW A LIQUID"}, std::tuple{1, 0.0, -15, "RESULTS IN NO REFLUX"},
        std::tuple{1, 0.5, -13, "PHASE SPLIT CALCULATIONS FAILED"}, std::tuple{4, 1.0, -13, "PHASE SPLIT CALCULATIONS FAILED"}}) {
    dms::clear_messages();
    s.lone_liquids = {{stage, returned}};
    Int status = 0;
    udl3zr::end_checks(s, status);
    EXPECT_EQ(status, code) << stage << " " << returned;
    EXPECT_NE(message_text().find(words), std::string::npos) << message_text();
  }
  s.kdxail = true;
  Int status = 0;
  udl3zr::end_checks(s, status);
  EXPECT_EQ(status, kComponentBalanceFailed);
}

// A column decanting an entrainer's condensate: its makeup's rate sets where the entrainer front
// sits, and below a rate of its own (about 4 kmol/hr for the cyclohexane dehydration column of
// tests/cases/columns) there is no steady state for any algorithm. A failed run with the makeup
// given names the design specification that holds the front by the makeup, and under a
// local-model algorithm also 3P-NEWTON; with the makeup varied a local-model run names 3P-NEWTON
// (which converges both held dehydration columns where 3P-NONIDEAL ends -100). A converged run, a
// warning status and any other column get no note.
TEST_F(Udl3zrEnd, AFailedEntrainerColumnNamesWhatHoldsItsFront) {
  struct Case {
    int column;
    bool outside;
    Int status;
    const char* words;  // nullptr: no note
    bool newton_also;
  };
  const char* spec = "WITH THE MAKEUP VARIED (VARY TYPE = \"FEED-FLOW\"),";
  const char* models = "THE LOCAL MODELS OF THIS ALGORITHM DO NOT HOLD THE ENTRAINER FRONT";
  for (const Case& c :
       {Case{1, true, kTopStageOneLiquid, spec, true}, Case{1, false, kNotConverged, spec, false},
        Case{1, true, kComponentBalanceFailed, spec, true}, Case{1, false, kColumnDriesUp, spec, false},
        Case{1, true, kLiquidSplitFailed, spec, true}, Case{2, true, kNotConverged, models, false},
        Case{2, false, kNotConverged, nullptr, false}, Case{0, true, kTopStageOneLiquid, nullptr, false},
        Case{1, true, 0, nullptr, false}, Case{1, true, kCondenserSubcooled, nullptr, false}}) {
    dms::clear_messages();
    s.entrainer_decanter = c.column, s.outside_loop = c.outside;
    udl3zr::makeup_note(s, c.status);
    const dms::Message* m = find(18);
    const std::string what =
        std::to_string(c.column) + " " + std::to_string(c.outside) + " " + std::to_string(c.status);
    if (c.words == nullptr) {
      EXPECT_EQ(m, nullptr) << what << "\n" << message_text();
      continue;
    }
    ASSERT_NE(m, nullptr) << what;
    EXPECT_EQ(m->level, 3) << what;
    const std::string text = message_text();
    EXPECT_NE(text.find(c.words), std::string::npos) << what << "\n" << text;
    EXPECT_NE(text.find("ALGORITHM = \"3P-NEWTON\""), std::string::npos) << what << "\n" << text;
    EXPECT_EQ(text.find("3P-NEWTON ALSO HOLDS SUCH A COLUMN") != std::string::npos, c.newton_also) << what << "\n"
                                                                                                   << text;
  }
}

// A stage liquid the Newton solve kept inside the two-liquid region: the run fails (-13) naming
// the stage and the liquid's tangent-plane distance; an unconverged solve keeps its own -10.
TEST_F(Udl3zrEnd, AStageLiquidLeftUnstableFailsTheRunNamingTheStage) {
  s.unstable_liquids = {{2, -2.486e-4}};
  Int status = 0;
  checks(status);
  EXPECT_EQ(status, kLiquidSplitFailed);
  const auto* m = find(13);
  ASSERT_NE(m, nullptr) << message_text();
  EXPECT_EQ(m->level, 1);
  EXPECT_NE(m->lines[0].find("THE LIQUID OF STAGE   2 IS UNSTABLE"), std::string::npos) << m->lines[0];
  EXPECT_NE(m->lines[1].find("-0.2486E-03"), std::string::npos) << m->lines[1];
  s.kdxail = true, status = 0;
  checks(status);
  EXPECT_EQ(status, kComponentBalanceFailed);
}

// A run that failed after its solve started again from stages' splits names those stages (a
// warning, the status its own); a converged one says nothing of them.
TEST_F(Udl3zrEnd, AFailedRunNamesTheStagesItsSolveStartedAgainFrom) {
  s.restarted_liquids = {2, 7};
  Int status = 0;
  checks(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(find(14), nullptr) << message_text();
  s.kdxail = true;
  checks(status);
  EXPECT_EQ(status, kComponentBalanceFailed);
  const auto* m = find(14);
  ASSERT_NE(m, nullptr) << message_text();
  EXPECT_EQ(m->level, 3);
  EXPECT_NE(m->lines[1].find("    2    7"), std::string::npos) << m->lines[1];
}

TEST_F(Udl3zrEnd, AThermosyphonColumnThatFailsIsToldAboutItsConfiguration) {
  s.kdxail = true, s.sump = true, s.sump_flow = 4.0;
  Int status = 0;
  checks(status);
  ASSERT_NE(find(3), nullptr);
  EXPECT_EQ(find(3)->lines.size(), 3u);
  EXPECT_NE(find(3)->lines[2].find("OR TRY DIFFERENT THERMOSYPHON CONFIGURATION."), std::string::npos);
  dms::clear_messages();
  s.sump_flow = s.rmiss;
  checks(status);
  EXPECT_EQ(find(3)->lines.size(), 2u);
  // A subcooled reflux specified above the top stage's temperature.
  s.kdxail = false, s.tsub = 360.0, status = 0;
  checks(status);
  EXPECT_EQ(status, kSubcoolingAboveBubble);
}

// A failed solve whose design specifications were rows of the system names the nested loop, with
// either form of the convergence message; a solve without them does not.
TEST_F(Udl3zrEnd, AFailedSolveWithItsDesignSpecificationsAsRowsNamesTheNestedLoop) {
  for (const bool sump : {false, true}) {
    for (const bool rows : {false, true}) {
      dms::clear_messages();
      s.kdxail = true, s.sump = sump, s.sump_flow = sump ? 4.0 : s.rmiss;
      KDXR_RDREA8.i(3) = rows ? 1 : 0;
      Int status = 0;
      checks(status);
      EXPECT_EQ(status, kComponentBalanceFailed);
      ASSERT_NE(find(3), nullptr);
      const std::vector<std::string>& lines = find(3)->lines;
      EXPECT_EQ(lines.size(), (sump ? 3u : 2u) + (rows ? 2u : 0u)) << sump << rows;
      EXPECT_EQ(lines.back().find("TRY DSMETH = \"NESTED\".") != std::string::npos, rows) << sump << rows;
    }
  }
}

// Findings that change no status: a negative reboiler duty outside the rate-based modes, a
// Murphree efficiency the last stage cannot use.
TEST_F(Udl3zrEnd, ANegativeReboilerDutyAndALastStageEfficiencyAreNotedWithoutAStatus) {
  s.qreb = -1.0e5, s.murphree_last = true;
  Int status = 0;
  checks(status);
  EXPECT_EQ(status, 0);
  ASSERT_NE(find(10), nullptr) << message_text();
  EXPECT_EQ(find(10)->lines[0], "      CALCULATED REBOILER DUTY IS NEGATIVE.");
  ASSERT_NE(find(11), nullptr) << message_text();
  dms::clear_messages();
  s.vtmode = 1;
  checks(status);
  EXPECT_EQ(find(10), nullptr);
  dms::clear_messages();
  s.ratebased = true;
  checks(status);
  EXPECT_TRUE(dms::messages().empty()) << message_text();
}

struct Udl3zrVary : Udl3zrEnd {
  std::vector<Int> active;
  std::vector<Real> value, lower, upper;
  udl3zr::VaryEnd v;
  void vars(Int n) {
    active.assign(size_t(n), 1), value.assign(size_t(n), 5.0), lower.assign(size_t(n), 1.0), upper.assign(size_t(n), 9.0);
    v.active = IVec(active.data(), n), v.value = RVec(value.data(), n);
    v.lower = RVec(lower.data(), n), v.upper = RVec(upper.data(), n);
    v.tol = 1.0e-6;
  }
};

// A variable on or past a bound is -9 with the table of the variables, as many rows as the
// ten-line message holds; a missing bound never counts and shortens the history table.
TEST_F(Udl3zrVary, AVariableAtItsBoundIsReportedWithTheRowsThatFit) {
  vars(12);
  value[3] = 9.0;  // on its upper bound
  Int status = 0;
  udl3zr::vary_end(v, status);
  EXPECT_EQ(status, kManipulatedOutOfBounds);
  const auto* m = find(6);
  ASSERT_NE(m, nullptr) << message_text();
  EXPECT_EQ(m->lines.size(), 10u);  // two text lines, the header and seven of the twelve rows
  EXPECT_EQ(m->lines[2], "      VARIABLE     FINAL VALUE    LOWER BOUND    UPPER BOUND");
  EXPECT_EQ(m->lines.back().substr(0, 10), "         7");
  // Simultaneous specifications: the three-line text.
  dms::clear_messages();
  v.simult = true, status = 0;
  udl3zr::vary_end(v, status);
  ASSERT_NE(find(6), nullptr);
  EXPECT_EQ(find(6)->lines[2], "      NOT USED FOR DSMETH=SIMULT.");
  // An inactive variable, and one without its lower bound, are never at a bound.
  dms::clear_messages();
  active[3] = 0, value[4] = 0.5, lower[4] = v.rmiss, status = 0;
  udl3zr::vary_end(v, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(find(6), nullptr) << message_text();
  // The first failure stands.
  value[5] = 1.0, status = kColumnDriesUp;
  udl3zr::vary_end(v, status);
  EXPECT_EQ(status, kColumnDriesUp);
}

// The manipulated variables are judged before the condenser temperature: a variable at its bound
// and a condenser specified below the bubble point end -9, the condenser finding reported after.
TEST_F(Udl3zrVary, AVariableAtItsBoundComesBeforeTheCondenserTemperature) {
  vars(2);
  value[0] = 1.0;  // on its lower bound
  s.tcond = 340.0;
  Int status = 0;
  udl3zr::end_checks(s, status);
  udl3zr::vary_end(v, status);
  udl3zr::condenser_check(s, status);
  EXPECT_EQ(status, kManipulatedOutOfBounds);
  std::vector<Int> order;
  for (const auto& m : dms::messages()) order.push_back(m.number);
  EXPECT_EQ(order, (std::vector<Int>{6, 8})) << message_text();
}

// Within the bounds but short of the specifications: -26 when the nested middle loop settled on
// an optimum, -61 otherwise; solved with the column no middle loop ran, so whatever free-variable
// count the word holds (0 here, as no design loop of the run wrote it) the end is -61, never the
// optimum's text; a specification met leaves 0.
TEST_F(Udl3zrVary, SpecificationsNotMetAtTheEndAreAFailure) {
  vars(2);
  v.error = 1.0e-3;
  for (const auto& [optimum, simult, code] :
       {std::tuple<Int, bool, Int>{1, false, kDesignSpecOptimum}, {2, false, kDesignSpecTolerance},
        {0, true, kDesignSpecTolerance}}) {
    v.optimum = optimum, v.simult = simult;
    Int status = 0;
    udl3zr::vary_end(v, status);
    EXPECT_EQ(status, code) << "optimum " << optimum << " simult " << simult;
    ASSERT_NE(find(7), nullptr) << message_text();
    EXPECT_EQ(find(7)->lines.size(), code == kDesignSpecOptimum ? 2u : 3u);
    dms::clear_messages();
  }
  v.simult = false;
  v.error = 1.0e-7;
  Int status = 0;
  udl3zr::vary_end(v, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(dms::messages().empty()) << message_text();
}

// The result rows are copied whole; with reactions a decanter's row joins the stage that has the
// decanter and a pumparound's row its draw stage, keeping every component's total.
TEST(Udl3zrFold, DecanterAndPumparoundRowsJoinTheirStages) {
  constexpr Int ns = 3, nit = 5, w = 3, nc = 2;  // a decanter on stage 2, a pumparound drawn from 3
  std::vector<Real> from(w * nit), to(w * nit, -1.0);
  for (size_t k = 0; k < from.size(); ++k) from[k] = Real(k + 1);
  const std::vector<Real> before = from;
  std::vector<Int> nodec{1, 0, 1}, padraw{3};
  udl3zr::FoldRows f;
  f.nstg = ns, f.nsd = 4, f.nit = nit, f.npa = 1, f.nc = nc, f.width = w;
  f.from = RMat(from.data(), w, nit), f.to = RMat(to.data(), w, nit);
  f.nodec = IVec(nodec.data(), ns), f.padraw = IVec(padraw.data(), 1);
  udl3zr::fold_rows(f);
  EXPECT_EQ(to, before);
  EXPECT_EQ(from, before);  // no reactions: nothing folded
  f.reactions = true;
  udl3zr::fold_rows(f);
  const auto at = [&](const std::vector<Real>& a, Int i, Int m) { return a[size_t((m - 1) * w + i - 1)]; };
  for (Int i = 1; i <= nc; ++i) {
    EXPECT_EQ(at(from, i, 2), at(before, i, 2) + at(before, i, 4));
    EXPECT_EQ(at(from, i, 3), at(before, i, 3) + at(before, i, 5));
    EXPECT_EQ(at(from, i, 4), 0.0);
    EXPECT_EQ(at(from, i, 5), 0.0);
    EXPECT_EQ(at(from, i, 1), at(before, i, 1));
  }
  EXPECT_EQ(at(from, 3, 4), at(before, 3, 4));  // past the first NC values: left
}

}  // namespace
}  // namespace kdx::test
