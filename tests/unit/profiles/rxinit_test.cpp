// Chemistry and reaction set-up: component classes, formulation code, node arrays, the Newton
// work-space estimate and its MAX-SIZE check, and the changed-configuration test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/flash/chminf.h"
#include "engine/props/electrolyte.h"
#include "engine/props/henry_sets.h"
#include "core/text.h"
#include "engine/pxdn/records.h"
#include "engine/rxn/rxn.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"
#include "src/shared/block_status.h"

using namespace kdx;

namespace {

// A ten-stage, three-component column; every node array of the call has room for it.
struct ChemistryColumn : ::testing::Test {
  static constexpr Int kNstg = 10, kNc = 3;
  std::vector<Int> intv = std::vector<Int>(3000, 0);
  std::vector<Real> realv = std::vector<Real>(3000, 0.0);
  std::vector<Int> complist{1, 2, 3};
  std::vector<std::vector<Word>> arrays = std::vector<std::vector<Word>>(30, std::vector<Word>(200));
  std::vector<Word> a42 = std::vector<Word>(100), a44 = std::vector<Word>(100), a45 = std::vector<Word>(100);
  Int propopt[20]{};
  Int fresh = 0, changed = -7, vlength = 0;
  RxinitArgs a;

  void SetUp() override {
    dms::reset(1 << 16);
    dms::clear_messages();
    test::reset_records();
    std::fill(intv.begin(), intv.end(), DMS_GLOBAL.i(kdx::dmsw::IMISS));
    std::fill(realv.begin(), realv.end(), DMS_RGLOB.r(kdx::dmsw::RMISS));
    intv[intv::IALG - 1] = intv::STANDARD;
    intv[367 - 1] = 0;
    intv[intv::IDSM - 1] = 1;
    intv[23 - 1] = 0;
    intv[345 - 1] = kNstg;
    for (int w = 419; w <= 424; ++w) intv[w - 1] = 0;
    TPSR_RD3X1.i(kdx::rd3x1::NC) = kNc;
    TPSR_RD3X1.i(kdx::rd3x1::NSTG) = kNstg;
    TPSR_RD3X1.i(kdx::rd3x1::NSTGD) = kNstg;
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = kNstg;
    TPSR_RDR3X1.i(rdr3x1::NFEED) = 1;
    TPSR_RDR3X1.i(rdr3x1::NPROD) = 2;
    KDXR_RDNSLD.i(kdx::words::NCTOT) = kNc;
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kNc;
    UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;
    a.complist = complist.data();
    a.propopt = propopt;
    a.intv = IVec(intv.data(), static_cast<Int>(intv.size()));
    a.realv = RVec(realv.data(), static_cast<Int>(realv.size()));
    for (int k = 0; k < 30; ++k) a.arrays8to37[k] = arrays[k].data();
    a.vlength = &vlength;
    a.fresh = &fresh;
    a.changed = &changed;
    a.a42 = a42.data();
    a.a44 = a44.data();
    a.a45 = a45.data();
  }
  void newton() {
    intv[intv::IALG - 1] = intv::NEWTON;
    KDXR_RDREA1.set(words::LNEWTN, true);
  }
  Int status() const { return UU_KDXRC1.i(kdx::uurc1::STATUS); }
  // REAC-STAGES: one entry, reaction paragraph `handle` on stages 3 to 5.
  void reac_stages(Int handle) {
    intv[367 - 1] = 1;
    intv[364 - 1] = 2001, intv[365 - 1] = 2002, intv[366 - 1] = 2003;
    intv[2001 - 1] = 3, intv[2002 - 1] = 5, intv[2003 - 1] = handle;
  }
  // The set-up's arrays 8 to 37, word `at` of array k (0-based from argument 8).
  Int iarr(int k, Int at) const { return arrays[size_t(k)][size_t(at - 1)].i; }
  Real rarr(int k, Int at) const { return arrays[size_t(k)][size_t(at - 1)].r; }
  const dms::Message* find(Int number) const {
    for (const auto& m : dms::messages())
      if (m.number == number && m.routine == "RXINIT") return &m;
    return nullptr;
  }
};

// A standard column without reactions, Newton path, equation-oriented request or rate-based
// pass needs no Newton work space: the sizes stay 0, no check runs, and the inside-out vector
// length stays as the set-up counted it (the component values and three stage values of every
// stage, and one word for a subcooled reflux).
TEST_F(ChemistryColumn, StandardColumnWithoutReactionsNeedsNoNewtonSpace) {
  UU_RDREA2.i(1) = 99;
  UU_KDXRC1.i(kdx::uurc1::VECLEN) = (kNc + 3) * kNstg + 1;
  realv[48 - 1] = 1.0;  // a limit no estimate could meet
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(UU_RDREA2.i(1), 0);
  EXPECT_EQ(UU_RDREA2.i(2), 0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::VECLEN), (kNc + 3) * kNstg + 1);
  EXPECT_EQ(find(2), nullptr);
  EXPECT_EQ(KDXR_RDSPLT.i(14), 0);  // no split columns
  EXPECT_EQ(KDXR_RDRFRM.i(rdrfrm::KFORM), 1);  // fewer than 20 components
  EXPECT_EQ(KDXR_RDRFRM.i(rdrfrm::NB1), kNc);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::NCVAP), kNc);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::NCLIQ), kNc);
  EXPECT_EQ(KDXR_RDREA3.i(4), 1);
}

// The Newton path of a plain column: I = NSTG(NMOL + NCTOT + 3) - 2 and
// R = NSTG(NC + NMOL(NMOL + NC + 6) + 6 NCTOT + 7) - 5 NC - 2 NMOL; no inside-out vector.
TEST_F(ChemistryColumn, NewtonPathSizesFromTheColumnCounts) {
  newton();
  RXINIT(a);
  EXPECT_EQ(UU_RDREA2.i(1), 10 * (3 + 3 + 3) - 2);
  EXPECT_EQ(UU_RDREA2.i(2), 10 * (3 + 3 * 12 + 18 + 7) - 15 - 6);
  EXPECT_EQ(UU_RDREA2.i(11), UU_RDREA2.i(2));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::VECLEN), 0);
  EXPECT_EQ(status(), 0);
}

// With the total-balance formulation the sizes grow by 2 NSTG integers and NSTG bW reals (the
// Newton algorithm with code 2 is not the reduced form, so nothing is taken off); an ion leaves
// the molecular count. The three-phase Newton algorithm with code 3 is reduced: NSTG bV less.
TEST_F(ChemistryColumn, TotalBalanceFormulationAndAnIon) {
  newton();
  intv[5 - 1] = 2;
  Int len = 10, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF1.i(14) = off - 1;
  dms::plex(off + 1).r = 1.0;  // component 2 carries a charge
  RXINIT(a);
  const Int nmol = 2, bw = 3 + 3 * nmol + 2, bv = nmol * (nmol + 3 - 2);
  const Int r2 = 10 * (3 + nmol * (nmol + 3 + 6) + 18 + 7) - 15 - 2 * nmol + 10 * bw;
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::NCVAP), nmol);
  EXPECT_EQ(arrays[23][0].i, 0);
  EXPECT_EQ(arrays[23][1].i, -1);
  EXPECT_EQ(arrays[23][2].i, 0);
  EXPECT_EQ(KDXR_RDRFRM.i(rdrfrm::KFORM), 2);
  EXPECT_EQ(KDXR_RDRFRM.i(rdrfrm::NB1), kNc + 1);
  EXPECT_EQ(KDXR_RDRFRM.i(rdrfrm::NBV), nmol + 1);
  EXPECT_EQ(UU_RDREA2.i(1), 10 * (nmol + 3 + 3) - 2 + 2 * 10);
  EXPECT_EQ(UU_RDREA2.i(2), r2);
  intv[5 - 1] = 3;
  RXINIT(a);
  EXPECT_EQ(UU_RDREA2.i(2), r2 - 10 * bv);
}

struct FormulationCase {
  std::string label;
  Int ncomp;
  Int given;
  bool eo;
  Int expect;
};

class Formulation : public ChemistryColumn, public ::testing::WithParamInterface<FormulationCase> {};

TEST_P(Formulation, CodeFollowsTheInputAndTheSize) {
  const FormulationCase& c = GetParam();
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = c.ncomp;
  if (c.given) intv[5 - 1] = c.given;
  UU_STEXTR.set(2, c.eo);
  RXINIT(a);
  EXPECT_EQ(KDXR_RDRFRM.i(rdrfrm::KFORM), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Rxinit, Formulation,
    ::testing::Values(FormulationCase{"TwentyComponents", 20, 0, false, 3},
                      FormulationCase{"NineteenComponents", 19, 0, false, 1},
                      FormulationCase{"GivenCodeStands", 30, 2, false, 2},
                      FormulationCase{"EquationOrientedDefault", 30, 0, true, 2},
                      FormulationCase{"EquationOrientedKeepsGivenThree", 3, 3, true, 3}),
    [](const auto& info) { return info.param.label; });

// The check: S = trunc((9(I' + R/4 + q) + 90) x REALV 49), the limit the next hundred above S.
// Here I = 88, R = 619, q = 452: S = 6336 at factor 1.
struct LimitCase {
  std::string label;
  Real factor;
  Real limit;
  bool fails;
  std::string shown;  // the size the message asks for
};

class Limit : public ChemistryColumn, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limit, WorkSpaceAgainstMaxSize) {
  const LimitCase& c = GetParam();
  newton();
  realv[48 - 1] = c.limit;
  realv[49 - 1] = c.factor;
  RXINIT(a);
  EXPECT_EQ(status(), c.fails ? -3 : 0);
  const dms::Message* m = find(2);
  ASSERT_EQ(m != nullptr, c.fails);
  if (!m) return;
  ASSERT_EQ(m->lines.size(), 5u);
  EXPECT_EQ(m->lines[1], "      INSUFFICIENT WORK SPACE TO SOLVE THE PROBLEM:");
  EXPECT_EQ(m->lines[2], "      INCREASE \"MAX-SIZE\" TO" + c.shown + "  USING THE PARAM SENTENCE.");
  EXPECT_EQ(m->lines[4], "      REDUCE THE PROBLEM SIZE.");
  EXPECT_EQ(UU_RDREA2.i(1), 88);  // the sizes stay stored
}

INSTANTIATE_TEST_SUITE_P(
    Rxinit, Limit,
    ::testing::Values(LimitCase{"NextHundredFits", 1.0, 6400.0, false, ""},
                      LimitCase{"OneWordShort", 1.0, 6399.0, true, "    6400"},
                      LimitCase{"FactorTwo", 2.0, 12699.0, true, "   12700"},
                      LimitCase{"ExactHundredGainsOneHundred", 1e-9, 100.0, false, ""},
                      LimitCase{"ExactHundredOneShort", 1e-9, 99.0, true, "     100"},
                      LimitCase{"MissingFactorCountsAsOne", 1e35, 6399.0, true, "    6400"},
                      LimitCase{"NegativeFactorCountsAsOne", -4.0, 6400.0, false, ""},
                      LimitCase{"HugeFactorDoesNotOverflow", 1e30, 1e15, true, "********"},
                      LimitCase{"NoLimitGiven", 1e30, 1e35, false, ""}),
    [](const auto& info) { return info.param.label; });

// An equation-oriented request computes the sizes but makes no check.
TEST_F(ChemistryColumn, EquationOrientedRequestIsNotChecked) {
  UU_STEXTR.set(2, true);
  realv[48 - 1] = 1.0;
  RXINIT(a);
  EXPECT_GT(UU_RDREA2.i(1), 0);
  EXPECT_GT(UU_RDREA2.i(2), 0);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(find(2), nullptr);
}

// Active VARYs of types 20, 27 and 34 raise only the integer total of the check: four of them
// make I' = 92, q = 458 and S = 6426, past the 6400 that the column alone needs.
TEST_F(ChemistryColumn, StreamVariesRaiseOnlyTheCheckedIntegerTotal) {
  newton();
  realv[48 - 1] = 6400.0;
  intv[intv::IDSM - 1] = 2;
  KDXR_KDXC32.i(kdx::kdxc32::NVARY) = 4;
  KDXR_KDXC32.i(kdx::kdxc32::NSPEC) = 1;
  const Int act = 2800, typ = 2810, sact = 2820, styp = 2830;
  intv[2217 - 1] = act, intv[2207 - 1] = typ, intv[2192 - 1] = sact, intv[2176 - 1] = styp;
  for (int k = 0; k < 4; ++k) intv[act + k - 1] = 1;
  intv[typ - 1] = 20, intv[typ] = 27, intv[typ + 1] = 34, intv[typ + 2] = 20;
  intv[sact - 1] = 0;  // the SPEC is inactive
  RXINIT(a);
  EXPECT_EQ(UU_RDREA2.i(1), 88);
  EXPECT_EQ(UU_RDREA2.i(2), 619);
  EXPECT_EQ(status(), kInconsistentInput);
  const dms::Message* m = find(2);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->lines[2].find("    6500"), std::string::npos);
  // Without them the column fits.
  KDXR_KDXC32.i(kdx::kdxc32::NVARY) = 0;
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  RXINIT(a);
  EXPECT_EQ(status(), 0);
}

// A decanter's return-fraction VARY adds d squared reals, d the returns given for the decanter
// of the VARY's stage (read with stride NSTG from that stage), not those of its stream entry.
TEST_F(ChemistryColumn, DecanterReturnVariesCountTheGivenReturnsOfTheirStage) {
  newton();
  RXINIT(a);
  const Int base = UU_RDREA2.i(2);
  intv[intv::IDSM - 1] = 2;
  KDXR_KDXC32.i(kdx::kdxc32::NVARY) = 1;
  KDXR_KDXC32.i(kdx::kdxc32::NSPEC) = 1;
  const Int act = 2800, typ = 2810, stg = 2820, strm = 2830, sact = 2840, ret = 500;
  intv[2217 - 1] = act, intv[2207 - 1] = typ, intv[2211 - 1] = stg, intv[2212 - 1] = strm, intv[2192 - 1] = sact;
  intv[act - 1] = 1, intv[typ - 1] = 18, intv[stg - 1] = 4, intv[strm - 1] = 7;
  intv[sact - 1] = 0;
  intv[858 - 1] = 3, intv[857 - 1] = ret;  // three return slots per stage
  for (Int q = 0; q < 3; ++q) realv[ret + 4 - 2 + q * kNstg] = 0.2;  // given for stage 4
  realv[ret + 4 - 2 + kNstg] = DMS_RGLOB.r(kdx::dmsw::RMISS);                     // one of them missing
  RXINIT(a);
  EXPECT_EQ(UU_RDREA2.i(2), base + 2 * 2);
}

// Holdups of rate-controlled reactions: only the third vapour measure given gives kind 3; none
// given gives kind 1 and value 0; residence times turn the kinds to 3 and leave the values.
TEST_F(ChemistryColumn, HoldupEntriesAndResidenceTimes) {
  intv[367 - 1] = 1;  // one chemistry entry over the whole column
  intv[366 - 1] = 2900, intv[364 - 1] = 2901, intv[365 - 1] = 2902;
  intv[2900 - 1] = -1, intv[2901 - 1] = 1, intv[2902 - 1] = kNstg;
  intv[376 - 1] = 2;
  intv[368 - 1] = 2910, intv[369 - 1] = 2912;
  intv[2910 - 1] = 2, intv[2911 - 1] = 6;  // first stages
  intv[2912 - 1] = 4, intv[2913 - 1] = DMS_GLOBAL.i(kdx::dmsw::IMISS);  // last stages: 4, and stage 6 alone
  int p = 2700;
  for (int w = 370; w <= 375; ++w, p += 2) intv[w - 1] = p;
  realv[2708 - 1] = 0.25;  // entry 1: third vapour measure (list of word 374)
  realv[2706 - 1] = 1.5;   // entry 1: second liquid measure (list of word 373)
  intv[381 - 1] = 1;
  intv[377 - 1] = 2920, intv[378 - 1] = 2921, intv[379 - 1] = 2922, intv[380 - 1] = 2923;
  intv[2920 - 1] = 3, intv[2921 - 1] = 6;
  realv[2922 - 1] = 12.0;  // vapour residence time
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  const auto& vk = arrays[17];
  const auto& vv = arrays[18];
  const auto& vt = arrays[19];
  const auto& lk = arrays[20];
  const auto& lv = arrays[21];
  EXPECT_EQ(vk[1].i, 3);  // stage 2
  EXPECT_DOUBLE_EQ(vv[1].r, 0.25);
  EXPECT_EQ(lk[1].i, 2);
  EXPECT_DOUBLE_EQ(lv[1].r, 1.5);
  EXPECT_EQ(vk[5].i, 3);  // stage 6: no measure, then a residence time
  EXPECT_DOUBLE_EQ(vv[5].r, 0.0);
  EXPECT_DOUBLE_EQ(vt[5].r, 12.0);
  EXPECT_EQ(lk[5].i, 1);
  EXPECT_EQ(vk[6].i, 1);  // stage 7: untouched
  EXPECT_DOUBLE_EQ(vt[6].r, DMS_RGLOB.r(kdx::dmsw::RMISS));
  EXPECT_EQ(vk[2].i, 3);  // stage 3: kind from the residence time, value from its holdup entry
  EXPECT_DOUBLE_EQ(vv[2].r, 0.25);
  // Every node carries the chemistry's set; one set of seven classes.
  for (Int j = 0; j < kNstg; ++j) EXPECT_EQ(arrays[4][j].i, 1);
  EXPECT_EQ(UU_RDREA2.i(3), 1);
  EXPECT_EQ(UU_RDREA2.i(9), 7);
}

// The configuration differs from the stored one when the stage count or an entry changed; a
// fresh start never counts as changed.
TEST_F(ChemistryColumn, ChangedConfiguration) {
  RXINIT(a);
  EXPECT_EQ(changed, 0);
  intv[345 - 1] = kNstg + 1;
  RXINIT(a);
  EXPECT_EQ(changed, 1);
  fresh = -1;
  RXINIT(a);
  EXPECT_EQ(changed, 0);
}

}  // namespace

// A reaction block on stages 3 to 5: an equilibrium reaction, a conversion reaction and an
// equilibrium reaction touching a component off the column list. Rows follow the classes; the
// conversion row carries its key (the component it consumes) and its conversions stage by stage.
struct ReactionBlock : ChemistryColumn {
  Int handle = 0;
  void SetUp() override {
    ChemistryColumn::SetUp();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 4;
    rxn::Paragraph p;
    rxn::Reaction eq;
    eq.type = 1, eq.k_given = true, eq.k = {1.2, -300.0, 0.0, 0.0}, eq.coef = {-1.0, 1.0, 0.0, 0.0};
    rxn::Reaction cv;
    cv.type = 3, cv.k_given = true, cv.k = {0.25, 0.0, 0.0, 0.0}, cv.coef = {-2.0, 0.0, 1.0, 0.0};
    rxn::Reaction off;
    off.type = 1, off.coef = {0.0, -1.0, 0.0, 1.0};
    p.reactions = {eq, cv, off};
    handle = rxn::store(p, 4);
    ASSERT_GT(handle, 0);
    reac_stages(handle);
    a.nkc = 4;
    newton();
  }
};

TEST_F(ReactionBlock, RowsByClassWithTheirData) {
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  for (Int j = 1; j <= kNstg; ++j) EXPECT_EQ(iarr(4, j), j >= 3 && j <= 5 ? 1 : 0) << j;
  EXPECT_EQ(iarr(1, 1), handle);
  // Accepted rows and first rows by class: the equilibrium row 1, the conversion row 2.
  const Int acc[7] = {1, 0, 0, 0, 0, 0, 1}, first[7] = {1, 2, 2, 2, 2, 2, 2};
  for (int c = 1; c <= 7; ++c) {
    EXPECT_EQ(iarr(2, c), acc[c - 1]) << c;
    EXPECT_EQ(iarr(3, c), first[c - 1]) << c;
  }
  EXPECT_EQ(a44[0].i, 2);  // both equilibrium reactions are candidates
  EXPECT_EQ(a44[6].i, 1);
  EXPECT_EQ(UU_RDREA2.i(8), 2);
  EXPECT_EQ(UU_RDREA2.i(4), 1);
  EXPECT_EQ(UU_RDREA2.i(12), 1);
  EXPECT_EQ(UU_RDREA2.i(10), 3);  // three stages of one equilibrium row
  EXPECT_EQ(UU_RDREA2.i(14), 3);
  // Stoichiometry over the column list, row by row.
  const Real nu[6] = {-1.0, 1.0, 0.0, -2.0, 0.0, 1.0};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(rarr(9, k), nu[k - 1]) << k;
  EXPECT_EQ(rarr(8, 1), 1.2);
  EXPECT_EQ(rarr(8, 2), -300.0);
  EXPECT_EQ(iarr(5, 1), 2);  // mole-fraction basis of a liquid reaction
  EXPECT_EQ(rarr(29, 1), 1.0);
  EXPECT_EQ(rarr(29, 2), 2.0);
  EXPECT_EQ(iarr(15, 2), 1);  // key: the component the conversion consumes
  EXPECT_EQ(rarr(16, 5), 0.25);
}

TEST_F(ReactionBlock, StageConversionsFromTheCoefficientsOrTheColumnTable) {
  intv[895 - 1] = 1;
  intv[893 - 1] = 2101, intv[894 - 1] = 2201;
  intv[2101 - 1] = 2;  // reaction number 2
  realv[2201 + 4 - 2] = 0.6;  // its conversion on stage 4
  RXINIT(a);
  // One entry per reacting stage: 3, 4, 5.
  EXPECT_EQ(iarr(27, 1), 0);
  EXPECT_EQ(rarr(28, 1), 0.25);
  EXPECT_EQ(iarr(27, 2), 0);
  EXPECT_EQ(rarr(28, 2), 0.6);
  EXPECT_EQ(rarr(28, 3), 0.25);
}

TEST_F(ReactionBlock, MolalBasisWithoutWaterFailsTheSetUp) {
  intv[2003 - 1] = handle;
  const Int b = dms::plex(DMS_LOCATI(&handle)).i;
  dms::plex(rxn::reaction_word(b, 1) + 2).i = 3;  // the equilibrium reaction's own basis: MOLAL
  RXINIT(a);
  EXPECT_EQ(status(), kInconsistentInput);
  ASSERT_NE(find(1), nullptr);
}

// An equilibrium reaction without constants takes the code of the law its equilibrium constant
// is then computed on: in an electrolyte run the liquid's activities (code 0, which asks for the
// activity coefficients), outside one the fugacity over the reference pressure (17), and in the
// rate-based pass 17 for a vapour reaction, whatever the run, and 8 for a liquid one without
// electrolytes. Only the equilibrium the property method computes outside the rate-based pass
// marks word 28, which a three-phase column with water keeps.
struct NoConstantsCase {
  const char* label;
  bool elec, ratebased;
  Int phase, code;
  bool activities;
  Int computed;
};

class NoConstants : public ReactionBlock, public ::testing::WithParamInterface<NoConstantsCase> {};

TEST_P(NoConstants, CodeAndTheFlagsItSets) {
  const NoConstantsCase& k = GetParam();
  const Int w = rxn::reaction_word(dms::plex(DMS_LOCATI(&handle)).i, 1);
  dms::plex(w + 1).i = k.phase;
  dms::plex(w + 3).i = 0;  // no constants given
  KDXR_RDELEC.set(1, k.elec);
  PXDN_RDR3X4.set(rdr3x4::THREE_PHASE, true);
  UU_KDXC13.i(uufw::WATER) = 1;
  if (k.ratebased) VT_VTMODE.i(words::VTACTV) = 1, VT_VTMODE.i(words::VTCALC) = 2;
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(iarr(5, 1), k.code);
  EXPECT_EQ(KDXR_RDREA1.on(8), k.activities);
  EXPECT_EQ(KDXR_RDR3X3.on(1), k.activities);
  EXPECT_EQ(UU_KDXRC1.i(28), k.computed);
}

const NoConstantsCase kNoConstants[] = {
    {"Electrolyte", true, false, 2, 0, true, 1},
    {"Molecular", false, false, 2, 17, false, 0},
    {"RateBasedElectrolyteLiquid", true, true, 2, 0, true, 0},
    {"RateBasedElectrolyteVapour", true, true, 1, 17, false, 0},
    {"RateBasedMolecularLiquid", false, true, 2, 8, false, 0},
};

INSTANTIATE_TEST_SUITE_P(EquilibriumReaction, NoConstants, ::testing::ValuesIn(kNoConstants),
                         [](const ::testing::TestParamInfo<NoConstantsCase>& i) { return i.param.label; });

// A block of kinetic reactions on stages 3 to 5: a liquid one, a vapour one, and one whose rate
// law names a component off the column list. Vapour rows come first; each carries its rate
// constant, activation energy, no temperature exponent or reference temperature, and its
// power-law exponents over the column list.
struct KineticBlock : ChemistryColumn {
  Int handle = 0;
  std::vector<Word> t0 = std::vector<Word>(100);
  void SetUp() override {
    ChemistryColumn::SetUp();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 4;
    rxn::Paragraph p;
    rxn::Reaction liq, vap, off;
    liq.type = 2, liq.phase = 2, liq.coef = {-1.0, 1.0, 0.0, 0.0};
    vap.type = 2, vap.phase = 1, vap.coef = {0.0, -1.0, 1.0, 0.0};
    off.type = 2, off.phase = 2, off.coef = {-1.0, 0.0, 1.0, 0.0};
    p.reactions = {liq, vap, off};
    p.rates = {{1, true, true, 5.0, 2.0e7}, {2, true, true, 7.0, 3.0e7}, {3, true, true, 1.0, 1.0e7}};
    p.exponents = 4;
    p.powers = {{1, 1, 1.0}, {2, 2, 0.5}, {2, 3, 1.5}, {3, 4, 1.0}};
    handle = rxn::store(p, 4);
    ASSERT_GT(handle, 0);
    reac_stages(handle);
    a.nkc = 4;
    a.a41 = t0.data();
    newton();
  }
};

TEST_F(KineticBlock, RowsCarryTheirRateLaws) {
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  // Vapour class 3 holds row 1, liquid class 4 row 2; the third reaction is not taken.
  const Int acc[7] = {0, 0, 1, 1, 0, 0, 0}, first[7] = {1, 1, 1, 2, 3, 3, 3};
  for (int c = 1; c <= 7; ++c) {
    EXPECT_EQ(iarr(2, c), acc[c - 1]) << c;
    EXPECT_EQ(iarr(3, c), first[c - 1]) << c;
  }
  EXPECT_EQ(UU_RDREA2.i(8), 2);
  EXPECT_EQ(UU_RDREA2.i(13), 6);  // three stages of two kinetic rows
  const Real rmiss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  // Row 1 (reaction 2, vapour) and row 2 (reaction 1, liquid): k0, E, temperature exponent, T0.
  const Real k0[2] = {7.0, 5.0}, e[2] = {3.0e7, 2.0e7};
  for (Int q = 1; q <= 2; ++q) {
    EXPECT_EQ(rarr(10, q), k0[q - 1]) << q;
    EXPECT_EQ(rarr(12, q), e[q - 1]) << q;
    EXPECT_EQ(rarr(11, q), 0.0) << q;
    EXPECT_EQ(t0[size_t(q - 1)].r, rmiss) << q;
  }
  const Real expo[6] = {0.0, 0.5, 1.5, 1.0, 0.0, 0.0};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(rarr(13, k), expo[k - 1]) << k;
  // Basis codes: a vapour mole-fraction basis is 12, a liquid one 2.
  EXPECT_EQ(iarr(5, 1), 12);
  EXPECT_EQ(iarr(5, 2), 2);
}

// A true-species sour-water chemistry of the property method on every stage: water, ammonia and
// hydrogen sulphide with their ions and the calcium and sulphate ions on the column list, gypsum
// the one extra (solid) component behind them. Three dissociations and the gypsum salt.
struct ChemistrySet : ChemistryColumn {
  static constexpr Int kCols = 9, kAll = 10, kChem = 4;
  std::vector<Int> list{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  void SetUp() override {
    ChemistryColumn::SetUp();
    flash::forget_chemistries();
    const std::vector<std::string> names = {"WATER", "AMMONIA", "HYDROGEN SULFIDE", "H+", "OH-",
                                            "NH4+",  "HS-",     "CA++",             "SO4--", "GYPSUM"};
    props::Chemistry c;
    c.reactions = {
        {"WATER", {{"WATER", -1}, {"H+", 1}, {"OH-", 1}}, {140.932, -13445.9, -22.4773, 0.0}, "", 2, {}},
        {"NH3", {{"AMMONIA", -1}, {"WATER", -1}, {"NH4+", 1}, {"OH-", 1}}, {2.76, -3335.7, 1.4971, -0.0370566}, "", 2, {}},
        {"H2S", {{"HYDROGEN SULFIDE", -1}, {"H+", 1}, {"HS-", 1}}, {218.599, -12995.4, -33.5471, 0.0}, "", 2, {}},
    };
    c.salts = {{"GYPSUM", {{"CA++", 1}, {"SO4--", 1}, {"WATER", 2}}, {-10.546, 0, 0, 0}, "GYPSUM", 2, {}}};
    std::string why;
    ASSERT_EQ(flash::describe_chemistry(kChem, c, names, why).nsalt, 1) << why;
    TPSR_RD3X1.i(kdx::rd3x1::NC) = kCols;
    KDXR_RDNSLD.i(kdx::words::NCTOT) = kAll;
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kAll;
    intv[intv::NSTG - 1] = kNstg;
    a.complist = list.data();
    // Charges of the components.
    Int len = kAll, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(14) = off - 1;
    const Real q[kAll] = {0, 0, 0, 1, -1, 1, -1, 2, -2, 0};
    for (Int i = 0; i < kAll; ++i) dms::plex(off + i).r = q[i];
    propopt[2] = kChem, propopt[3] = 1;
    a.nkc = 4, a.nkr = 4, a.nks = 4;
    newton();
  }
  void TearDown() override { flash::forget_chemistries(); }
};

// Every stage takes the chemistry; its three dissociations are class 1 rows 1-3 and gypsum the
// class 2 row 4 at extra position 10, all on the molality-scale activity basis; every row
// conserves charge over the column list; the liquid-activity flags are set.
TEST_F(ChemistrySet, DissociationsAndSaltTakeTheirRows) {
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::NCVAP), 3);  // water, ammonia, hydrogen sulphide are molecular
  for (Int i = 1; i <= kCols; ++i) EXPECT_EQ(iarr(23, i), i <= 3 ? 0 : -1) << i;
  for (Int j = 1; j <= kNstg; ++j) EXPECT_EQ(iarr(4, j), 1) << j;
  EXPECT_EQ(iarr(1, 1), -kChem);
  const Int acc[7] = {3, 1, 0, 0, 0, 0, 0}, first[7] = {1, 4, 5, 5, 5, 5, 5};
  for (int c = 1; c <= 7; ++c) {
    EXPECT_EQ(iarr(2, c), acc[c - 1]) << c;
    EXPECT_EQ(iarr(3, c), first[c - 1]) << c;
  }
  EXPECT_EQ(UU_RDREA2.i(4), 3);
  EXPECT_EQ(UU_RDREA2.i(15), 1);
  EXPECT_EQ(UU_RDREA2.i(8), 4);
  EXPECT_EQ(UU_RDREA2.i(10), 3 * kNstg);
  EXPECT_EQ(UU_RDREA2.i(16), kNstg);
  const Real z[kCols] = {0, 0, 0, 1, -1, 1, -1, 2, -2};
  for (Int q = 1; q <= 4; ++q) {
    Real charge = 0.0;
    for (Int i = 1; i <= kCols; ++i) charge += rarr(9, (q - 1) * kCols + i) * z[i - 1];
    EXPECT_EQ(charge, 0.0) << q;
    EXPECT_EQ(iarr(5, q), flash::kChemistryBasis) << q;
    EXPECT_EQ(rarr(29, q), q <= 3 ? Real(q) : 1.0) << q;  // number within its set
  }
  // Ammonia's row and constants; gypsum's row (two waters, one of each ion) and constant.
  EXPECT_EQ(rarr(9, kCols + 1), -1.0);
  EXPECT_EQ(rarr(9, kCols + 2), -1.0);
  EXPECT_EQ(rarr(9, kCols + 6), 1.0);
  // Its constant as the chemistry gives it, on molal activities (code 1).
  EXPECT_EQ(rarr(8, 4 + 1), 2.76);
  EXPECT_EQ(rarr(8, 4 + 4), -0.0370566);
  EXPECT_EQ(rarr(9, 3 * kCols + 1), 2.0);
  EXPECT_EQ(rarr(9, 3 * kCols + 8), 1.0);
  EXPECT_EQ(rarr(9, 3 * kCols + 9), 1.0);
  // Gypsum's as the chemistry gives it, on molal activities (its basis, code 1): the constants'
  // routine moves a salt's law of that basis onto the rows' x gamma (its own tests).
  EXPECT_EQ(rarr(8, 3 * 4 + 1), -10.546);
  EXPECT_EQ(iarr(6, 4), kAll);
  EXPECT_TRUE(KDXR_RDREA1.on(5));
  EXPECT_TRUE(KDXR_RDREA1.on(8));
  EXPECT_TRUE(KDXR_RDR3X3.on(1));
  EXPECT_EQ(UU_KDXRC1.i(28), 0);  // every reaction has its constants
}

// The chemistry's own phase of a reaction and a salt's own parameter reach the rows: ammonia's
// dissociation given as a vapour reaction takes the vapour decade of its basis code, as a
// second-liquid one the second liquid's in an extended column only, and the salt row carries its
// parameter where the reactions keep the chemistry's default (0).
TEST_F(ChemistrySet, ReactionPhasesAndASaltsParameterFromTheChemistry) {
  struct Case {
    int phase;
    bool extended;
    Int code;
  };
  for (const Case& k : {Case{2, false, 1}, Case{1, false, 11}, Case{4, false, 1}, Case{4, true, 21},
                        Case{2, true, 1}, Case{3, true, 1}}) {
    const std::vector<std::string> names = {"WATER", "AMMONIA", "HYDROGEN SULFIDE", "H+", "OH-",
                                            "NH4+",  "HS-",     "CA++",             "SO4--", "GYPSUM"};
    props::Chemistry c;
    c.reactions = {{"WATER", {{"WATER", -1}, {"H+", 1}, {"OH-", 1}}, {140.932, -13445.9, -22.4773, 0.0}, "", 2, {}},
                   {"NH3", {{"AMMONIA", -1}, {"WATER", -1}, {"NH4+", 1}, {"OH-", 1}}, {2.76, -3335.7, 1.4971, 0.0}, "", 2, {}}};
    c.reactions[1].phase = k.phase;
    c.salts = {{"GYPSUM", {{"CA++", 1}, {"SO4--", 1}, {"WATER", 2}}, {-10.546, 0, 0, 0}, "GYPSUM", 2, {}}};
    c.salts[0].param = 2.5;
    std::string why;
    ASSERT_EQ(flash::describe_chemistry(kChem, c, names, why).nreac, 2) << why;
    KDXR_RDLTDR.set(1, k.extended);
    RXINIT(a);
    ASSERT_EQ(status(), 0);
    EXPECT_EQ(iarr(5, 1), 1) << k.phase;
    EXPECT_EQ(iarr(5, 2), k.code) << k.phase << " " << k.extended;
    EXPECT_EQ(iarr(6, 3), kAll);  // the salt's row
    EXPECT_EQ(rarr(7, 1), 0.0);
    EXPECT_EQ(rarr(7, 2), 0.0);
    EXPECT_EQ(rarr(7, 3), 2.5);
  }
  KDXR_RDLTDR.set(1, false);
}

// A node whose property options point to a Henry-component set gives the molecular components
// of the set the engine's activity basis (1 here); an ion of the set, and every other node, keep
// 0. Without electrolytes among the column's components nothing is set.
TEST_F(ChemistrySet, HenryComponentsOfANodesPropertyOptionsTakeTheActivityBasis) {
  Int len = 2 * kAll, h = 0, off = 0;
  ASSERT_EQ(DMS_ALLOCI(&len, &h, &off), 0);
  for (Int c = 1; c <= kAll; ++c) dms::plex(off + 2 * c - 2) = pack4("C" + std::to_string(c)), dms::plex(off + 2 * c - 1) = pack4("");
  DMS_IPOFF4.i(3) = off - 1;
  const Int set = props::add_henry_set("HC", {2, 7});  // ammonia and HS-
  ASSERT_NE(set, 0);
  std::vector<Int> nodeopt(6 * kNstg, 0);
  nodeopt[6 * 3 + 1] = nodeopt[6 * 4 + 1] = set;  // nodes 4 and 5
  a.nodeopt = nodeopt.data();
  for (bool elec : {false, true}) {
    KDXR_RDELEC.set(1, elec);
    RXINIT(a);
    ASSERT_EQ(status(), 0);
    for (Int j = 1; j <= kNstg; ++j)
      for (Int i = 1; i <= kCols; ++i)
        EXPECT_EQ(iarr(0, (j - 1) * kCols + i), elec && (j == 4 || j == 5) && i == 2 ? 1 : 0) << j << " " << i;
  }
}

// What the column list cannot hold is a candidate that takes no row: gypsum when it is not an
// extra component, the dissociations when the ions are not column components. With the salt
// check asked for, the salts are dropped with a message.
TEST_F(ChemistrySet, RowsOffTheColumnListAreCandidatesOnly) {
  KDXR_RDNSLD.i(kdx::words::NCTOT) = kCols;  // no solid behind the column components
  RXINIT(a);
  EXPECT_EQ(iarr(2, 1), 3);
  EXPECT_EQ(iarr(2, 2), 0);
  EXPECT_EQ(a44[1].i, 1);
  EXPECT_EQ(UU_RDREA2.i(15), 0);

  KDXR_RDNSLD.i(kdx::words::NCTOT) = kAll;
  TPSR_RD3X1.i(kdx::rd3x1::NC) = 3;  // water, ammonia and hydrogen sulphide alone
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(iarr(2, 1), 0);
  EXPECT_EQ(a44[0].i, 3);
  EXPECT_EQ(UU_RDREA2.i(8), 0);

  TPSR_RD3X1.i(kdx::rd3x1::NC) = kCols;
  KDXR_DL3ERR.i(kdx::dl3err::SALT) = 2;  // the salt-check option
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 5;  // the message's level
  RXINIT(a);
  EXPECT_EQ(iarr(2, 1), 3);
  EXPECT_EQ(iarr(2, 2), 0);
  EXPECT_EQ(a44[1].i, 0);
  EXPECT_NE(find(4), nullptr);
}

// A brine block on stages 3 to 5 over water, the sodium and chloride ions (the column list) and
// the NaCl solid behind them (the one extra component, number 4); a second salt, KCl, dissolves
// into potassium, which the column does not carry.
struct BrineBlock : ChemistryColumn {
  static constexpr Int kBrineAll = 6;
  std::vector<Int> brine_list{1, 2, 3, 4};
  Int handle = 0;
  void SetUp() override {
    ChemistryColumn::SetUp();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kBrineAll;
    KDXR_RDNSLD.i(kdx::words::NCTOT) = kNc + 1;
    KDXR_RDNSLD.i(kdx::words::NSOLID) = 1;
    a.complist = brine_list.data();
    // Charges and the solid marks of water, NA+, CL-, NACL(S), K+, KCL(S).
    const Real q[kBrineAll] = {0, 1, -1, 0, 1, 0}, solid[kBrineAll] = {0, 0, 0, 1, 0, 1};
    for (auto [word, v] : {std::pair<int, const Real*>{14, q}, {1452, solid}}) {
      Int len = kBrineAll, h = 0, off = 0;
      DMS_ALLOCR(&len, &h, &off);
      DMS_IPOFF1.i(word) = off - 1;
      for (Int i = 0; i < kBrineAll; ++i) dms::plex(off + i).r = v[i];
    }
    rxn::Paragraph p;
    p.salts = {{{-5.0}, {0.0, 1.0, 1.0, -1.0, 0.0, 0.0}}, {{-3.0}, {0.0, 0.0, 1.0, 0.0, 1.0, -1.0}}};
    handle = rxn::store(p, kBrineAll);
    ASSERT_GT(handle, 0);
    reac_stages(handle);
    a.nkc = 4;
    newton();
  }
};

// NaCl takes the one class-2 row: its ions' coefficients over the column list (the solid is not
// a column component), its ln K as the constant term of the law, the solid's position 4 among
// the extra components and the block's mole-fraction basis; KCl is a candidate only. The stages
// of the block carry the set and the salt's instances.
TEST_F(BrineBlock, SaltTakesItsRowWithTheSolidAmongTheExtraComponents) {
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  for (Int j = 1; j <= kNstg; ++j) EXPECT_EQ(iarr(4, j), j >= 3 && j <= 5 ? 1 : 0) << j;
  const Int acc[7] = {0, 1, 0, 0, 0, 0, 0}, first[7] = {1, 1, 2, 2, 2, 2, 2};
  for (int c = 1; c <= 7; ++c) {
    EXPECT_EQ(iarr(2, c), acc[c - 1]) << c;
    EXPECT_EQ(iarr(3, c), first[c - 1]) << c;
  }
  EXPECT_EQ(a44[1].i, 2);
  EXPECT_EQ(UU_RDREA2.i(8), 1);
  EXPECT_EQ(UU_RDREA2.i(15), 1);
  EXPECT_EQ(UU_RDREA2.i(16), 3);  // three stages of one salt
  const Real nu[kNc] = {0.0, 1.0, 1.0};
  for (Int i = 1; i <= kNc; ++i) EXPECT_EQ(rarr(9, i), nu[i - 1]) << i;
  EXPECT_EQ(rarr(8, 1), -5.0);
  for (Int c = 2; c <= 4; ++c) EXPECT_EQ(rarr(8, c), 0.0) << c;
  EXPECT_EQ(iarr(6, 1), 4);
  EXPECT_EQ(iarr(5, 1), 2);
  EXPECT_EQ(rarr(29, 1), 1.0);
}

// A salt's code is its paragraph's: the mass concentration's input code 11 is stored as 6 (its
// solubility product per volume also asks for the liquid's molar volume); a salt without a law
// takes the activity basis, code 0, on which the property method's constant is computed.
TEST_F(BrineBlock, SaltCodeFromTheParagraphOrTheActivityBasisWithoutALaw) {
  const Int b = dms::plex(DMS_LOCATI(&handle)).i;
  dms::plex(b + rxn::kDefaultKbasis).i = 11;
  RXINIT(a);
  EXPECT_EQ(iarr(5, 1), 6);
  EXPECT_TRUE(KDXR_RDREA1.on(4));
  EXPECT_FALSE(KDXR_RDREA1.on(8));
  dms::plex(rxn::salt_word(b, 1)).r = DMS_RGLOB.r(kdx::dmsw::RMISS);
  RXINIT(a);
  EXPECT_EQ(iarr(5, 1), 0);
  EXPECT_TRUE(KDXR_RDREA1.on(5));
  EXPECT_TRUE(KDXR_RDREA1.on(8));
  EXPECT_TRUE(KDXR_RDR3X3.on(1));
}

// Without the solid behind the column list the salt has no row. A dissociation over the column's
// ions is the block's equilibrium reaction in the liquid: a class-1 row with its coefficients,
// its law and the block's basis; one over the solid is a salt's law: a class-2 candidate, with
// no row while the solid is off the list, and with it the salt's row, written per unit of solid
// dissolving (here given as two units formed: 2 NA+ + 2 CL- = 2 NACL(S), ln K 6).
TEST_F(BrineBlock, SaltWithoutItsSolidIsACandidateAndADissociationIsAnEquilibriumRow) {
  KDXR_RDNSLD.i(kdx::words::NCTOT) = kNc;
  KDXR_RDNSLD.i(kdx::words::NSOLID) = 0;
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(iarr(2, 2), 0);
  EXPECT_EQ(a44[1].i, 2);
  EXPECT_EQ(UU_RDREA2.i(8), 0);

  rxn::Paragraph p;
  p.dissociations = {{{-30.0}, {0.0, 1.0, 1.0, 0.0, 0.0, 0.0}}};
  Int other = rxn::store(p, kBrineAll);
  ASSERT_GT(other, 0);
  intv[2003 - 1] = other;
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(iarr(2, 1), 1);  // one equilibrium row
  EXPECT_EQ(UU_RDREA2.i(4), 1);
  EXPECT_EQ(UU_RDREA2.i(8), 1);
  const Real nu[kNc] = {0.0, 1.0, 1.0};
  for (Int i = 1; i <= kNc; ++i) EXPECT_EQ(rarr(9, i), nu[i - 1]) << i;
  EXPECT_EQ(rarr(8, 1), -30.0);
  EXPECT_EQ(iarr(5, 1), 2);  // the block's mole-fraction basis

  rxn::Paragraph q;
  q.dissociations = {{{6.0}, {0.0, -2.0, -2.0, 2.0, 0.0, 0.0}}};
  other = rxn::store(q, kBrineAll);
  ASSERT_GT(other, 0);
  intv[2003 - 1] = other;
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(iarr(2, 1), 0);
  EXPECT_EQ(iarr(2, 2), 0);
  EXPECT_EQ(a44[1].i, 1);
  EXPECT_EQ(UU_RDREA2.i(8), 0);

  KDXR_RDNSLD.i(kdx::words::NCTOT) = kNc + 1;
  KDXR_RDNSLD.i(kdx::words::NSOLID) = 1;
  RXINIT(a);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(iarr(2, 2), 1);
  EXPECT_EQ(UU_RDREA2.i(15), 1);
  for (Int i = 1; i <= kNc; ++i) EXPECT_EQ(rarr(9, i), nu[i - 1]) << i;
  EXPECT_EQ(rarr(8, 1), -3.0);
  EXPECT_EQ(iarr(6, 1), 4);  // the solid's place among the extra components
  EXPECT_EQ(rarr(29, 1), 1.0);
}
