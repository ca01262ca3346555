// Counts of the three-phase Newton system against a column counted by hand, and the faults its
// services used to have: unknowns without rows or names, rows without names, lists read past
// their end, counts that disagreed and were reported as success, names that were not unique.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/shared/not_built.h"
#include "src/shared/name_list.h"
#include "tests/support/messages.h"
#include "tests/unit/newton3p/column3.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;
constexpr Real kFree = Column3::kFree;

struct Faults : ::testing::Test {
  void SetUp() override { Column3::clear_records(); }
  static rd3::Counts counts(Column3& c) {
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    return rd3::count(lay);
  }
  static Int kinds(Column3& c, K k) {
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    Catalogue cat;
    lay.variables(cat);
    cat.in_rows = true;
    lay.equations(cat);
    Int n = 0;
    for (const Item& v : cat.vars) n += v.kind == k;
    for (const Item& r : cat.rows) n += r.kind == k;
    return n;
  }
  static std::vector<std::string> names(Column3& c, Int& status) {
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    const rd3::Counts n = rd3::count(lay);
    std::vector<Word> vn(static_cast<size_t>(8 * n.nvar)), en(static_cast<size_t>(8 * n.neqn));
    rd3::RD3NAM(lay, vn.data(), en.data(), n.nvar, n.neqn, status);
    std::vector<std::string> all;
    for (Int k = 1; k <= n.nvar; ++k) all.push_back(kdx::name_text(vn.data(), k));
    for (Int k = 1; k <= n.neqn; ++k) all.push_back(kdx::name_text(en.data(), k));
    return all;
  }
};

// Four stages, three components, a partial condenser: per stage 3 + 3 flows and a temperature,
// the draw fractions (2 + 1, 2 + 2, 2 + 2, 1 + 2) and the two duties: 44 unknowns; component
// balances, equilibria, energy balances but at the bottom, the vapour-distillate row, the
// product, draw and sum rows: 42 equations. Two left for the designer, as for any such column;
// with the distillate rate and the reflux ratio given the system is square.
TEST_F(Faults, PlainColumnCountsAsByHandAndTwoSpecificationsCloseIt) {
  Column3 c = Column3::plain("plain");
  rd3::Counts n = counts(c);
  EXPECT_EQ(n.nvar, 44);
  EXPECT_EQ(n.neqn, 42);
  c.rea9[1] = 1, c.r3x6[6] = 1, c.rea9[3] = 1, c.r3x6[8] = 1;
  n = counts(c);
  EXPECT_EQ(n.nvar, 44);
  EXPECT_EQ(n.neqn, 44);
}

// Types 9 to 17 and 30 and above have no row: they own no unknown either, so the unknowns, the
// names and the rows' own-variable columns count alike.
TEST_F(Faults, DesignSpecificationsWithoutRowsOwnNoUnknown) {
  Column3 c = Column3::plain("design");
  c.dsin = true, c.ndspec = 5;
  c.dstype = {12, 31, 9, 5, 17}, c.dscode = {2, -1, 2, 2, -1}, c.dsact = {1, 1, 1, 1, 1}, c.dsref = {0, 0, 0, 3, 0};
  EXPECT_EQ(kinds(c, K::DSVAR), 1);
  EXPECT_EQ(kinds(c, K::DSEQ), 1);
  // The one row ends on the one unknown.
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Catalogue cat;
  lay.variables(cat);
  cat.in_rows = true;
  lay.equations(cat);
  for (size_t r = 0; r < cat.rows.size(); ++r)
    if (cat.rows[r].kind == K::DSEQ) {
      EXPECT_EQ(cat.vars[size_t(cat.cols[r].back() - 1)].kind, K::DSVAR);
    }
  Int status = 0;
  names(c, status);
  EXPECT_EQ(status, 0) << message_text();
}

// Outside stream-variable mode there are no hydraulic rows, so there are no hydraulic unknowns.
TEST_F(Faults, HydraulicUnknownsOnlyWithTheirRows) {
  Column3 plain = Column3::plain("plain");
  Column3 hyd = Column3::plain("hydraulics");
  hyd.hyd = true, hyd.r3x6[15] = 1;
  hyd.hykind = {2, 4, 0, 6}, hyd.hypanel = {0, 1, 0, 0}, hyd.hyvflag = {1, 0, 0, 0}, hyd.hyreal = {kFree, kFree, kFree, kFree};
  const rd3::Counts a = counts(plain), b = counts(hyd);
  EXPECT_EQ(a.nvar, b.nvar);
  EXPECT_EQ(a.neqn, b.neqn);
  // In stream-variable mode each hydraulic stage brings unknowns and rows: kind 2 with the
  // vapour components 3 + 17 + 2 - 1 unknowns and 3 + 18 + 2 - 1 rows, kind 4 with one panel
  // 17 + 2 + 6 and 18 + 2 + 6, kind 6 on the last stage 17 + 1 and 18 + 1 - 1.
  hyd.sv = true, plain.sv = true;
  const rd3::Counts p = counts(plain), h = counts(hyd);
  EXPECT_EQ(h.nvar - p.nvar, 21 + 25 + 18);
  EXPECT_EQ(h.neqn - p.neqn, 22 + 26 + 18);
}

// A decanter's temperature row exists for codes 1 and 2 only; its name goes with it.
TEST_F(Faults, DecanterTemperatureNamedOnlyWithItsRow) {
  for (Int code : {0, 1, 2, 3}) {
    Column3 c = Column3::plain("decanter");
    c.ndec = 1, c.three = true;
    c.grow();
    c.d1[0] = {{0, 0.0}, {5, kFree}};
    c.l1[4] = 1, c.l2[4] = 1, c.eqll[4] = 1, c.dc[4] = 1, c.c1[4] = 1, c.c2[4] = 0;
    c.d1[4] = {{0, kFree}, {2, kFree}};
    c.d2[4] = {{0, kFree}};
    c.nodec = {0, 1, 1, 1};
    c.deccode = {code};
    Int status = 0;
    const auto all = names(c, status);
    EXPECT_EQ(status, 0) << "code " << code << "\n" << message_text();
    const auto n = std::count_if(all.begin(), all.end(), [](const std::string& s) { return s.find("DECAN_TEMP") != std::string::npos; });
    EXPECT_EQ(n, (code == 1 || code == 2) ? 1 : 0) << "code " << code;
  }
}

// Per-item lists that end with the stages: the decanter reads as having no product and no duty
// codes, and nothing is read past a list (the views are bounds-checked).
TEST_F(Faults, ItemsAListDoesNotDescribeReadAsAbsent) {
  Column3 c = Column3::plain("short lists");
  c.ndec = 1, c.three = true;
  c.grow();
  c.d1[0] = {{0, 0.0}, {5, kFree}};
  c.l1[4] = 1, c.l2[4] = 1, c.eqll[4] = 1;
  c.d1[4] = {{0, kFree}, {2, kFree}};
  c.d2[4] = {{0, kFree}};
  c.nodec = {0, 1, 1, 1};
  c.deccode = {1};
  for (auto* a : {&c.dc, &c.c1, &c.c2, &c.ct, &c.cv, &c.eq1, &c.nef1, &c.nef2, &c.nff, &c.rxset, &c.noin}) a->resize(4);
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Int nvar = 0, neqn = 0, nnz = 0;
  EXPECT_EQ(rd3::RD3DIM(lay, nvar, neqn, nnz, IVec(), IVec()), 0);
  std::vector<Int> ir(static_cast<size_t>(nnz)), jc(static_cast<size_t>(nnz));
  Int status = 0;
  rd3::RD3SPR(lay, IVec(ir.data(), nnz), IVec(jc.data(), nnz), nnz, neqn, status);
  EXPECT_EQ(status, 0) << message_text();
  Catalogue cat;
  cat.in_rows = true;
  lay.equations(cat);
  for (const Item& r : cat.rows)
    if (r.j == 5) {
      EXPECT_TRUE(r.kind != K::L1PROD && r.kind != K::L2PROD && r.kind != K::ENERGBL) << int(r.kind);
    }
}

// A stage past 999 keeps its digits in the names, and every name stays unique.
TEST_F(Faults, NamesOfStagesPast999KeepTheirDigits) {
  Column3 c = Column3::plain("tall", 1001, 2);
  Int status = 0;
  const auto all = names(c, status);
  EXPECT_EQ(status, 0) << message_text();
  EXPECT_NE(std::find(all.begin(), all.end(), "B1.BLK.TEMP_1001"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "B1.BLKEQN_L1VEQBL_1000_C2"), all.end());
  for (const auto& s : all) EXPECT_EQ(s.find('*'), std::string::npos) << s;
}

// Names are cut at 64 characters; two that differ only beyond are caught and reported.
TEST_F(Faults, NamesThatCoincideInTheirFirst64CharactersAreReported) {
  std::vector<Word> list(24);
  const std::string stem(62, 'A');
  kdx::store_name(list.data(), 1, stem + "B_ONE");
  kdx::store_name(list.data(), 2, stem + "C_TWO");
  kdx::store_name(list.data(), 3, stem + "B_TWO");
  EXPECT_EQ(kdx::first_duplicate(list.data(), 2), "");
  EXPECT_EQ(kdx::first_duplicate(list.data(), 3), stem + "B_");
}

// A count that differs from the dimensions is a failure with its message, and nothing is read
// or written past the lists the dimensions sized.
TEST_F(Faults, CountMismatchesFailAndStayInsideTheLists) {
  Column3 c = Column3::plain("mismatch");
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  const rd3::Counts n = rd3::count(lay);

  struct Zero : rd3::Values {
    Int gets = 0, sets = 0;
    void get(const Item&, Real& x, Real& u, Real& l, Real& s) const override {
      ++const_cast<Zero*>(this)->gets;
      x = u = l = s = 0.0;
    }
    void set(const Item&, Real) override { ++sets; }
  } z;
  const Int short_n = n.nvar - 3;
  std::vector<Real> x(size_t(n.nvar), 7.0), u(static_cast<size_t>(n.nvar)), l(static_cast<size_t>(n.nvar)), s(static_cast<size_t>(n.nvar));
  Int status = 0;
  rd3::RD3VTX(lay, z, RVec(x.data(), short_n), RVec(u.data(), short_n), RVec(l.data(), short_n), RVec(s.data(), short_n),
              short_n, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(z.gets, short_n);
  EXPECT_EQ(x[size_t(short_n)], 7.0);
  rd3::RD3XTV(lay, z, RVec(x.data(), short_n), short_n, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(z.sets, short_n);
  EXPECT_NE(message_text().find("RD3VTX:   NVAR ="), std::string::npos) << message_text();

  std::vector<Word> vn(static_cast<size_t>(8 * n.nvar)), en(static_cast<size_t>(8 * n.neqn));
  status = 0;
  rd3::RD3NAM(lay, vn.data(), en.data(), n.nvar, n.neqn - 1, status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(message_text().find("KOLDRAX dimensions mismatch"), std::string::npos);

  std::vector<Int> ir(size_t(n.nnz), -7), jc(size_t(n.nnz), -7);
  rd3::RD3SPR(lay, IVec(ir.data(), n.nnz - 1), IVec(jc.data(), n.nnz - 1), n.nnz - 1, n.neqn, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ir.back(), -7);
  EXPECT_NE(message_text().find("RD3SPR:   NEQN ="), std::string::npos) << message_text();
}

// A flow specification naming the vapour of a stage through its stream takes the vapour that
// leaves the column from the top stage (its first draw) and the stage's internal vapour (its
// second draw) elsewhere; each row holds the vapour flows of that stage and that one fraction.
TEST_F(Faults, FlowSpecificationTakesTheDrawTheStreamLeavesBy) {
  for (Int stage : {1, 3}) {
    Column3 c = Column3::plain("flow");
    c.dsin = true, c.ndspec = 1;
    c.dstype = {3}, c.dscode = {1}, c.dsact = {1}, c.dsref = {stage}, c.dspc = {1}, c.dspc2 = {0};
    c.dsl1 = {0}, c.dsl2 = {0}, c.dscomps = {0};
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    Catalogue cat;
    lay.variables(cat);
    cat.in_rows = true;
    lay.equations(cat);
    const auto row = std::find_if(cat.rows.begin(), cat.rows.end(), [](const Item& r) { return r.kind == K::DSEQ; });
    ASSERT_NE(row, cat.rows.end());
    std::vector<Item> held;
    for (Int col : cat.cols[size_t(row - cat.rows.begin())]) held.push_back(cat.vars[size_t(col - 1)]);
    ASSERT_EQ(held.size(), 4u) << "stage " << stage;
    for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(held[k].kind == K::CVAP && held[k].j == stage && held[k].a == Int(k + 1));
    EXPECT_EQ(held[3].kind, K::VSDR);
    EXPECT_EQ(held[3].j, stage);
    EXPECT_EQ(held[3].a, stage == 1 ? 1 : 2);
  }
}

// In free-water mode there is no liquid-2 total: the component balances of a stage whose rate
// reactions couple the liquid components hold no column past the water flow.
TEST_F(Faults, FreeWaterBalancesHoldNoLiquidTwoTotal) {
  Column3 c = Column3::plain("free water");
  c.fw = true, c.kw = 3, c.form = 2;
  c.l2[0] = 1, c.eq2[0] = 1, c.c2[0] = 1;
  c.d2[0] = {{0, kFree}};
  c.rxset[0] = 1;
  c.rxa = {0, 0, 0, 1, 0, 0, 0};
  c.rxb = {1, 1, 0, 0, 0, 0, 1};
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Catalogue cat;
  lay.variables(cat);
  cat.in_rows = true;
  lay.equations(cat);
  for (size_t r = 0; r < cat.rows.size(); ++r) {
    const Item& row = cat.rows[r];
    if (row.kind != K::CMASSBL || row.j != 1) continue;
    for (Int col : cat.cols[r]) {
      const Item& v = cat.vars[size_t(col - 1)];
      if (v.kind == K::CVAP) {
        EXPECT_EQ(v.a, row.a) << "balance of component " << row.a << " holds vapour flow " << v.a;
      }
    }
  }
}

}  // namespace
}  // namespace kdx::test
