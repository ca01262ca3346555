// Material rows of the three-phase Newton system: component and total-flow balances, draw
// specifications and split-fraction rows. Every analytic Jacobian entry against central
// differences of the rows through unpacking, under each flow transform, and every column outside
// the pattern shown to leave the rows unchanged; the component balances summed over the column
// give the overall balance (feed = products); a walk that does not fit NEQN or NNZ, or a residual
// that is not a number, fails without writing past the vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"
#include "src/shared/not_built.h"
#include "tests/support/messages.h"
#include "tests/unit/newton3p/state3.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;

bool built(K k) {
  switch (k) {
    case K::CMASSBL: case K::TLQ1BAL: case K::TLQ2BAL: case K::TVAPBAL: case K::L1PROD: case K::L2PROD:
    case K::LQPROD: case K::VPPROD: case K::DRAW: case K::DRAWSUM: case K::LSDBLPA:
      return true;
    default:
      return false;
  }
}

// The column of the value tests without equilibrium, energy or condenser rows, with a liquid-1 draw
// specified as a flow on stage 2, a given vapour product fraction and a free three-way split.
// With free water (water the last component) the second liquids carry water alone, though the
// state starts with hydrocarbon in them. Drawn alike, the bottom stage's two liquids leave in the
// same shares (its first draw fractions equal) in place of their own product rows. With the
// classes, component 1 is held to the liquids and component 2 to the vapour, as a start classes
// them by their K-values (the state keeps a trace of each in the phase it has no unknowns in).
Column3 material_column(bool fw = false, bool alike = false, bool classes = false) {
  Column3 c = two_liquids();
  if (fw) c.fw = true, c.kw = c.nc;
  if (classes) c.cls = {-1, 1};
  for (auto* a : {&c.eq1, &c.eq2}) std::fill(a->begin(), a->end(), 0);
  std::fill(c.dc.begin(), c.dc.end(), -5);
  c.c1[1] = 1;
  c.d1[1] = {{0, Column3::kFree}, {3, Column3::kFree}, {1, Column3::kFree}};
  if (alike) c.c1[2] = c.c2[2] = -5, c.ct[2] = -3;
  c.sv = true, c.nin = 0, c.cc = 1;
  return c;
}

struct RowsFixture {
  Column3 c;
  std::unique_ptr<rd3::Layout> lay;
  std::unique_ptr<Owned> o;
  std::unique_ptr<rd3::ColumnValues> val;
  rd3::Settings se;
  Packed p;
  std::vector<Real> sd1, sd2, sdv;
  std::vector<Int> b1;

  explicit RowsFixture(Int code, bool fw = false, bool alike = false, bool classes = false)
      : c(material_column(fw, alike, classes)) {
    c.build();
    lay = std::make_unique<rd3::Layout>(c.sh, c.ls);
    o = std::make_unique<Owned>(c);
    if (classes) {
      for (Int j = 1; j <= c.nitem(); ++j) {
        const size_t s = size_t(j - 1) * size_t(c.nc);
        o->v[s] = 1.0e-12;
        if (o->l1[s + 1] > 0) o->l1[s + 1] = 1.0e-12;
        if (o->l2[s + 1] > 0) o->l2[s + 1] = 1.0e-12;
      }
      o->derive();
    }
    se = settings(code, true);
    se.f0 = 2.0;
    const size_t ni = size_t(c.nitem());
    sd1.assign(ni, 0.0), sd2.assign(ni, 0.0), sdv.assign(ni, 0.0), b1.assign(ni, 0);
    // The specified flows: liquid-1 draw of stage 2, liquid-2 draws of stages 2 and 3, vapour of stage 1.
    sd1[1] = 1.1, sd2[1] = 0.4, sd2[2] = 0.3, sdv[0] = 0.9;
    const auto v = [&](std::vector<Real>& a) { return RVec(a.data(), c.nitem()); };
    o->st.sd1 = v(sd1), o->st.sd2 = v(sd2), o->st.sdv = v(sdv);
    o->st.b1 = o->st.b2 = o->st.bv = IVec(b1.data(), c.nitem());
    val = std::make_unique<rd3::ColumnValues>(*lay, o->st, se);
    Int status = -1;
    p = pack(*lay, *val, status);
    EXPECT_EQ(status, 0) << message_text();
  }
  std::vector<Real> rows_at(std::vector<Real> x) { return rows_at_state(*lay, *val, o->st, se, x, false).f; }
};

class RowsTest : public ::testing::TestWithParam<Int> {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

TEST_P(RowsTest, EveryEntryMatchesCentralDifferences) {
  for (const int variant : {0, 1, 2, 3}) {
  const bool fw = variant == 1, alike = variant == 2, classes = variant == 3;
  SCOPED_TRACE(fw ? "free water" : alike ? "two liquids drawn alike" : classes ? "liquid-only and vapour-only components" : "two liquids");
  RowsFixture fx(GetParam(), fw, alike, classes);
  std::vector<Real> x = fx.p.x;
  const std::vector<Real> f0 = fx.rows_at(x);
  rd3::Rows an(*fx.lay, fx.o->st, fx.se, RVec(x.data(), Int(x.size())), true);
  fx.lay->equations(an);
  an.end();
  EXPECT_TRUE(an.stray.empty()) << an.stray;
  EXPECT_TRUE(an.unbuilt.empty()) << an.unbuilt;
  Catalogue cat;
  cat.in_rows = true;
  fx.lay->equations(cat);
  ASSERT_EQ(cat.rows.size(), an.rows.size());
  Int nbuilt = 0;
  for (const Item& r : cat.rows) nbuilt += built(r.kind) ? 1 : 0;
  ASSERT_GT(nbuilt, 20);
  if (alike) {
    ASSERT_TRUE(std::any_of(cat.rows.begin(), cat.rows.end(),
                            [](const Item& r) { return r.kind == K::LQPROD && r.j == 3 && r.a == 5; }));
  }
  expect_central_differences(
      cat, an.values, fx.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows_at(xs); },
      [&](size_t r, size_t) { return built(cat.rows[r].kind); }, 1.0e-6, "");
  // Unpacking x again gives the rows back: no state carries over.
  const std::vector<Real> again = fx.rows_at(x);
  for (size_t r = 0; r < f0.size(); ++r) EXPECT_EQ(again[r], f0[r]);
  }
}

INSTANTIATE_TEST_SUITE_P(Transforms, RowsTest, ::testing::Values(0, 1, 2));

// Summed over the items, the component balances leave what the column draws off as products
// (entries going to destination 0) against its feed (none here): the overall balance.
TEST(RowsBalance, ComponentBalancesSumToTheOverallBalance) {
  Column3::clear_records();
  RowsFixture fx(0);
  const std::vector<Real> f = fx.rows_at(fx.p.x);
  Catalogue cat;
  cat.in_rows = true;
  fx.lay->equations(cat);
  const Column3& c = fx.c;
  for (Int i = 1; i <= c.nc; ++i) {
    Real sum = 0.0, products = 0.0;
    for (size_t r = 0; r < cat.rows.size(); ++r)
      if (cat.rows[r].kind == K::CMASSBL && cat.rows[r].a == i) sum += f[r] * fx.se.f0;
    const auto out = [&](const std::vector<Int>& dp, const std::vector<Int>& dd, const std::vector<Real>& fr,
                         const std::vector<Real>& fl, const std::vector<Int>& present) {
      for (Int j = 1; j <= c.nitem(); ++j) {
        if (!present[size_t(j - 1)]) continue;
        for (Int g = dp[size_t(j - 1)]; g < dp[size_t(j)]; ++g)
          if (dd[size_t(g - 1)] == 0) products += fr[size_t(g - 1)] * fl[size_t((j - 1) * c.nc + i - 1)];
      }
    };
    out(c.dp1, c.dd1, fx.o->f1, fx.o->l1, c.l1);
    out(c.dp2, c.dd2, fx.o->f2, fx.o->l2, c.l2);
    out(c.dpv, c.ddv, fx.o->fv, fx.o->v, c.v);
    EXPECT_NEAR(sum, -products, 1e-12) << "component " << i;
    EXPECT_GT(products, 0.0);
  }
}

// The whole system through the equations: a short residual vector or pattern is a mismatch
// reported without writing past it; a residual that is not a number fails the request; rows not
// built yet fail as not built.
TEST(RowsBalance, ResidualsAndJacobianFitTheirVectorsOrFail) {
  Column3::clear_records();
  RowsFixture fx(1);
  const rd3::Counts n = rd3::count(*fx.lay);
  rd3::ColumnEquations eq(fx.o->st, fx.se);
  RVec x(fx.p.x.data(), Int(fx.p.x.size()));
  std::vector<Real> f(size_t(n.neqn) + 1, 42.0), jac(size_t(n.nnz) + 1, 42.0);
  EXPECT_EQ(eq.residuals(*fx.lay, x, RVec(f.data(), n.neqn)), 0) << message_text();
  EXPECT_EQ(eq.jacobian(*fx.lay, x, RVec(jac.data(), n.nnz)), 0) << message_text();
  EXPECT_EQ(f.back(), 42.0);
  EXPECT_EQ(jac.back(), 42.0);
  dms::clear_messages();
  std::vector<Real> g(size_t(n.neqn), 42.0);
  EXPECT_EQ(eq.residuals(*fx.lay, x, RVec(g.data(), n.neqn - 1)), 1);
  EXPECT_EQ(g.back(), 42.0);
  EXPECT_NE(message_text().find("RD3RES:   NEQN ="), std::string::npos) << message_text();
  dms::clear_messages();
  EXPECT_EQ(eq.jacobian(*fx.lay, x, RVec(jac.data(), n.nnz - 1)), 1);
  // The two counts, the list's and the walk's, in fields of seven; the walk's count is kept.
  EXPECT_NE(message_text().find("RD3DIM:   NNZ =" + fmt::I(n.nnz - 1, 7)), std::string::npos) << message_text();
  EXPECT_NE(message_text().find("RD3JAC:   NNZ =" + fmt::I(n.nnz, 7)), std::string::npos) << message_text();
  EXPECT_EQ(KDXR_RDREA8.i(rdrea8::NNZ), n.nnz);

  fx.o->l1[0] = std::nan("");
  dms::clear_messages();
  EXPECT_EQ(eq.residuals(*fx.lay, x, RVec(f.data(), n.neqn)), 1);
  EXPECT_NE(message_text().find("not a number"), std::string::npos) << message_text();

  Column3 c = two_liquids();  // equilibrium and energy rows
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  rd3::ColumnEquations full(o.st, settings(0, false));
  const rd3::Counts m = rd3::count(lay);
  std::vector<Real> h(size_t(m.neqn)), xs(size_t(m.nvar));
  EXPECT_EQ(full.residuals(lay, RVec(xs.data(), m.nvar), RVec(h.data(), m.neqn)), kNotBuilt);
}

}  // namespace
}  // namespace kdx::test
