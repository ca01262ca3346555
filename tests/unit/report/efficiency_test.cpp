// Efficiency tables of the report pass: the block's efficiency input expanded stage by stage,
// the final values of efficiency manipulated variables laid over them, and the warning for a
// binary column whose component Murphree efficiencies differ by more than 0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {
namespace {

constexpr Int kEfficiencyLen = 3000;

class Efficiencies : public ::testing::Test {
 protected:
  std::vector<Int> intv;
  std::vector<Real> realv;
  std::vector<Int> idx{1, 2};
  std::vector<Word> scratch = std::vector<Word>(4096);
  Int next_i = 2000, next_r = 2000;
  Int nstg = 4;

  void SetUp() override {
    dms::reset(1 << 16);
    dms::clear_messages();
    UU_KDXRC1.i(uurc1::LEVEL) = 4;
    VT_VTIDX1.clear();
    intv.assign(kEfficiencyLen, DMS_GLOBAL.i(dmsw::IMISS));
    realv.assign(kEfficiencyLen, DMS_RGLOB.r(dmsw::RMISS));
    iv(1) = nstg;
    for (Int w : {255, 258, 1090, 1225, 1231, 2236}) iv(w) = 0;
  }
  void TearDown() override { dms::reset(); }
  Int& iv(Int k) { return intv[static_cast<size_t>(k - 1)]; }
  Real& rv(Int k) { return realv[static_cast<size_t>(k - 1)]; }
  void ilist(Int word, std::vector<Int> v) {
    iv(word) = next_i;
    for (Int x : v) iv(next_i++) = x;
  }
  void rlist(Int word, std::vector<Real> v) {
    iv(word) = next_r;
    for (Real x : v) rv(next_r++) = x;
  }
  // Manipulated variables: kind, first and last stage, class, value, components.
  struct Var {
    Int kind, first, last, cls;
    Real value;
    std::vector<Int> comps;
  };
  void vars(const std::vector<Var>& v) {
    iv(2236) = Int(v.size());
    std::vector<Int> kind, first, last, cls, pairs;
    std::vector<Real> value;
    Int comp_at = 2900;
    for (const auto& e : v) {
      kind.push_back(e.kind), first.push_back(e.first), last.push_back(e.last), cls.push_back(e.cls);
      value.push_back(e.value);
      pairs.push_back(Int(e.comps.size()));
      pairs.push_back(comp_at);
      for (Int c : e.comps) iv(comp_at++) = c;
    }
    ilist(2207, kind), ilist(2213, first), ilist(2214, last), ilist(2217, cls), ilist(2215, pairs);
    rlist(2241, value);
  }
  report::Pass pass(bool murphree) {
    report::Pass p;
    p.intv = intv.data(), p.realv = realv.data(), p.lintv = kEfficiencyLen, p.lrealv = kEfficiencyLen;
    p.nstg = nstg, p.ncl = 2, p.ncomp = 2;
    p.imiss = DMS_GLOBAL.i(dmsw::IMISS), p.rmiss = DMS_RGLOB.r(dmsw::RMISS);
    p.idxcl = IVec(idx.data(), 2);
    p.scratch.base = scratch.data(), p.scratch.length = Int(scratch.size());
    p.leffmu = murphree, p.leffvp = !murphree;
    iv(23) = murphree ? 1 : 0;
    return p;
  }
  static int warnings() {
    int n = 0;
    for (const auto& m : dms::messages())
      if (m.routine.rfind("BINEFF", 0) == 0) ++n;
    return n;
  }
};

TEST_F(Efficiencies, ManipulatedVariablesOfTheirKindAndClassOverlayTheTable) {
  const Real m = DMS_RGLOB.r(dmsw::RMISS);
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  vars({{53, 2, 3, 1, 0.7, {}},     // stages 2-3, every component
        {54, 1, 4, 1, 0.1, {}},     // another kind
        {53, 1, 4, 2, 0.2, {}},     // another class
        {53, 1, 4, 1, m, {}},       // no final value
        {53, 4, im, 1, 0.55, {2}},  // stage 4 alone, component 2 only
        {53, 3, 3, 1, 0.65, {1}}}); // later entries overwrite
  std::vector<Real> t(8, 1.0);
  EFFCMP(kEfficiencyLen, kEfficiencyLen, 2, nstg, intv.data(), realv.data(), idx.data(), t.data(), 53);
  EXPECT_EQ(t, (std::vector<Real>{1.0, 1.0, 0.7, 0.7, 0.65, 0.7, 1.0, 0.55}));
}

TEST_F(Efficiencies, BackwardRangeAndNoEntriesLeaveTheTable) {
  vars({{53, 3, 2, 1, 0.7, {}}});
  std::vector<Real> t(8, 1.0);
  EFFCMP(kEfficiencyLen, kEfficiencyLen, 2, nstg, intv.data(), realv.data(), idx.data(), t.data(), 53);
  EXPECT_EQ(t, std::vector<Real>(8, 1.0));
  iv(2236) = 0;
  EFFCMP(kEfficiencyLen, kEfficiencyLen, 2, nstg, intv.data(), realv.data(), idx.data(), t.data(), 53);
  EXPECT_EQ(t, std::vector<Real>(8, 1.0));
}

struct BinaryCase {
  const char* label;
  Int ncl, three_phase;
  std::vector<Real> first, second;  // two-phase (liquid-1) and liquid-2 tables, stage by stage
  int warnings;
};

class BinaryWarning : public Efficiencies, public ::testing::WithParamInterface<BinaryCase> {};

TEST_P(BinaryWarning, SpreadAboveATenthWarnsOnce) {
  BinaryCase c = GetParam();
  nstg = Int(c.first.size()) / 2;
  iv(1) = nstg;
  BINEFF(intv.data(), c.ncl, c.three_phase, c.first.data(), c.second.empty() ? nullptr : c.second.data());
  EXPECT_EQ(warnings(), c.warnings);
  if (c.warnings == 0) return;
  const auto& l = dms::messages().back().lines;
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "      Specified component Murphree efficiencies differ by more than 0.1.");
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[6], "      distillation model.");
  EXPECT_EQ(dms::messages().back().level, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryWarning,
    ::testing::Values(BinaryCase{"ExactlyATenth", 2, 0, {0.8, 0.7, 0.6, 0.5, 0.3, 0.2}, {}, 0},
                      BinaryCase{"TwoTenthsOnTwoStages", 2, 0, {0.8, 0.6, 0.9, 0.7, 1, 1}, {}, 1},
                      BinaryCase{"ThreeComponents", 3, 0, {0.9, 0.2, 0.9, 0.2, 0.9, 0.2}, {}, 0},
                      BinaryCase{"SecondLiquid", 2, 1, {0.7, 0.7, 0.7, 0.7}, {0.7, 0.5, 0.7, 0.7}, 1},
                      BinaryCase{"SecondLiquidOfATwoPhaseColumn", 2, 0, {0.7, 0.7}, {0.9, 0.5}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Stage efficiencies of a Murphree column with a varied efficiency on stage 2: the table holds the
// stage values, the final value of the variable, 1 elsewhere; component efficiencies differing by
// 0.3 on stage 3 warn.
TEST_F(Efficiencies, ReportTablesExpandTheInputAndWarnForABinary) {
  iv(258) = 2;
  ilist(256, {2, 3});
  rlist(257, {0.6, 0.8});
  iv(255) = 1;
  ilist(252, {3});
  rlist(254, {0.9, 0.6});
  vars({{53, 2, 2, 1, 0.75, {}}});
  report::Pass p = pass(true);
  report::efficiency_tables(p);
  ASSERT_EQ(p.refftb.cols(), nstg);
  EXPECT_TRUE(p.leffin);
  const Real want[4][2] = {{1, 1}, {0.75, 0.75}, {0.9, 0.6}, {1, 1}};
  for (Int j = 1; j <= nstg; ++j)
    for (Int c = 1; c <= 2; ++c) EXPECT_EQ(p.refftb(c, j), want[j - 1][c - 1]) << c << "," << j;
  EXPECT_EQ(warnings(), 1);
}

// Vaporization efficiencies are not Murphree ones: no overlay and no binary warning.
TEST_F(Efficiencies, VaporizationEfficienciesTakeNoOverlayAndNoWarning) {
  iv(258) = 1;
  ilist(256, {2});
  rlist(257, {0.6});
  iv(255) = 1;
  ilist(252, {3});
  rlist(254, {0.9, 0.6});
  vars({{53, 2, 2, 1, 0.75, {}}});
  report::Pass p = pass(false);
  report::efficiency_tables(p);
  EXPECT_EQ(p.refftb(1, 2), 0.6);
  EXPECT_EQ(p.refftb(2, 3), 0.6);
  EXPECT_EQ(warnings(), 0);
}

// Without stage or component input the section efficiencies fill the table: a section over
// stages 2-3, then component sections (stride NCOMP) when no plain section is given.
TEST_F(Efficiencies, SectionsFillTheTableWhenNothingElseIsGiven) {
  iv(1225) = 1;
  ilist(1222, {2});
  ilist(1223, {3});
  rlist(1224, {0.4});
  report::Pass p = pass(true);
  report::efficiency_tables(p);
  EXPECT_TRUE(p.leffin);
  EXPECT_EQ(p.refftb(1, 1), 1.0);
  EXPECT_EQ(p.refftb(2, 2), 0.4);
  EXPECT_EQ(p.refftb(1, 3), 0.4);
  EXPECT_EQ(p.refftb(1, 4), 1.0);

  iv(1225) = 0;
  iv(1231) = 1;
  ilist(1228, {1, 3});  // component 1 from stage 1, component 2 from stage 3
  ilist(1229, {2, 4});
  rlist(1230, {0.5, 0.7});
  dms::clear_messages();
  report::Pass q = pass(true);
  report::efficiency_tables(q);
  EXPECT_EQ(q.refftb(1, 1), 0.5);
  EXPECT_EQ(q.refftb(1, 2), 0.5);
  EXPECT_EQ(q.refftb(2, 2), 1.0);
  EXPECT_EQ(q.refftb(2, 4), 0.7);
  EXPECT_EQ(warnings(), 1) << "0.5 against 1 on stage 1";
}

// Lists that would run past INTV or REALV are not read: the group counts as not given.
TEST_F(Efficiencies, ListsPastTheVectorsAreNotRead) {
  iv(258) = 5;
  iv(256) = kEfficiencyLen - 1;
  iv(257) = 100;
  report::Pass p = pass(true);
  report::efficiency_tables(p);
  EXPECT_FALSE(p.leffin);
  for (Int j = 1; j <= nstg; ++j) EXPECT_EQ(p.refftb(1, j), 1.0);
}

}  // namespace
}  // namespace kdx
