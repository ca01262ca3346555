// Design-specification rows of the three-phase Newton system solved with the column (temperature,
// fractions, recoveries, flows and ratios against streams, feeds and stages, in every basis) and
// the split rows of a manipulated liquid split: every entry against central differences under each
// flow transform; rows that vanish when the column meets the targets by hand balances; a recovery
// over two streams of one item carries the derivatives of both.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "src/newton3p/rows.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/weights.h"
#include "tests/unit/newton3p/state3.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;
constexpr Real kFree = Column3::kFree;
constexpr Int kMissI = -99999;
const Real kMw[3] = {78.11, 92.14, 18.02}, kVl[3] = {0.0889, 0.1064, 0.0181};

bool design_row(K k) { return k == K::DSEQ || k == K::VARYEQ; }

constexpr Int kSpecs = 9;
constexpr Int kW1 = 8, kW2 = 10, kWc = 4;  // columns of the stream, base and component tables

// Four stages, three components, a decanter (item 5) under stage 1 whose liquid 1 goes to the
// product, back to stage 2 and on to stage 3 (a manipulated three-way split); a feed of given
// composition; nine design specifications of every family with rows, four of them with their
// target an unknown.
struct Design {
  Column3 c = Column3::plain("design specifications", 4, 3);
  std::vector<Real> target, scale;
  std::vector<Int> basis;
  std::vector<Real> fdtot{10.0}, fdz{0.5, 0.3, 0.2}, ratios;
  std::vector<Int> idx{1, 2, 3};

  void put(std::vector<Int>& t, Int k, Int col, Int v) { t[size_t((col - 1) * kSpecs + k - 1)] = v; }

  Design() {
    c.ndec = 1, c.three = true;
    c.grow();
    std::fill(c.eq1.begin(), c.eq1.end(), 0);
    std::fill(c.dc.begin(), c.dc.end(), -5);
    std::fill(c.c1.begin(), c.c1.end(), -5);
    c.cv[0] = -5;
    c.d1[0] = {{5, kFree}};
    c.dv[3] = {{0, 0.1}, {3, kFree}};
    const size_t d = 4;
    c.l1[d] = 1, c.l2[d] = 1;
    c.d1[d] = {{0, kFree}, {2, kFree}, {3, kFree}};
    c.d2[d] = {{0, kFree}, {2, kFree}};
    c.nodec = {0, 1, 1, 1}, c.deccode = {0};
    c.stagemap = {5, 2, 3, 4};
    c.dsin = true, c.ndspec = kSpecs;
    c.dstype = {5, 1, 19, 2, 3, 23, 4, 24, 25};
    c.dscode = {2, 1, 2, 1, 2, 1, 2, 1, 2};
    c.dsact.assign(kSpecs, 1);
    c.dsref = {2, 4, kMissI, kMissI, kMissI, 1, 3, 2, 4};
    c.dspc = {0, 0, 0, 0, 0, 1, 2, 1, 2};
    c.dspc2 = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    c.dsl1.assign(size_t(kSpecs * kW1), 0), c.dsl2.assign(size_t(kSpecs * kW2), 0), c.dscomps.assign(size_t(kSpecs * kWc), 0);
    auto& s1 = c.dsl1;
    auto& s2 = c.dsl2;
    auto& cm = c.dscomps;
    // 2: liquid fraction of stage 4's side draw, component 1 over components 1 and 2.
    put(s1, 2, 1, -2), put(cm, 2, 1, 1), put(cm, 2, 2, 1), put(s2, 2, 1, 2), put(s2, 2, 4, 1), put(s2, 2, 7, 2);
    // 3: component 2 in the decanter's liquid 1 (a stream of stage 1), over all three.
    put(s1, 3, 1, 1), put(s1, 3, 2, 2), put(cm, 3, 1, 1), put(cm, 3, 2, 2), put(s2, 3, 1, 3), put(s2, 3, 4, 1);
    put(s2, 3, 7, 2), put(s2, 3, 10, 3);
    // 4: recovery of component 1 in stage 4's liquid and vapour draws from the feed.
    put(s1, 4, 1, 2), put(s1, 4, 3, 4), put(s1, 4, 4, 2), put(s1, 4, 5, 4), put(s1, 4, 6, 1);
    put(cm, 4, 1, 1), put(cm, 4, 2, 1), put(s2, 4, 1, 1), put(s2, 4, 4, 1);
    // 5: flow of the decanter's liquid-1 product, all components.
    put(s1, 5, 1, 1), put(s1, 5, 3, 1), put(s1, 5, 4, 2), put(cm, 5, 1, kMissI);
    // 6: components 1 and 3 of the top vapour product (stage term, end of the column).
    put(s1, 6, 1, 0), put(cm, 6, 1, 2), put(cm, 6, 2, 1), put(cm, 6, 3, 3);
    // 7: stage 3's liquid sent on over stage 4's vapour product, all components.
    put(cm, 7, 1, kMissI), put(s2, 7, 1, 1), put(s2, 7, 2, 2), put(s2, 7, 3, kMissI), put(s2, 7, 4, 4), put(s2, 7, 5, 1);
    // 8: stage 2's vapour sent up over component 2 of the feed.
    put(cm, 8, 1, 1), put(cm, 8, 2, 2), put(s2, 8, 1, 1), put(s2, 8, 2, 3), put(s2, 8, 3, 1), put(s2, 8, 4, 1);
    put(s2, 8, 6, 2);
    // 9: the bottoms over the vapour stage 2 sends up.
    put(cm, 9, 1, kMissI), put(s2, 9, 1, 2), put(s2, 9, 2, 1), put(s2, 9, 3, kMissI);
    target = {360.0, 0.4, 0.3, 0.8, 2.0, 1.5, 0.7, 2.5, 1.2};
    scale.assign(kSpecs, 1.0e35);
    basis = {2, 2, 1, 3, 2, 1, 2, 3, 1};
    c.nvary = 1, c.mvtype = {18}, c.mvidx = {1}, c.mvact = {1};
    c.build();
    ratios.assign(c.dd1.size(), 0.0);
    ratios[1] = 0.6, ratios[2] = 0.4;  // the decanter's second and third entries, counted from its first
  }
};

struct Fixture {
  Design d;
  std::unique_ptr<rd3::Layout> lay;
  std::unique_ptr<Owned> o;
  std::unique_ptr<rd3::ColumnValues> val;
  rd3::Settings se;
  Packed p;

  explicit Fixture(Int code) {
    set_weights({kMw[0], kMw[1], kMw[2]}, {kVl[0], kVl[1], kVl[2]});
    lay = std::make_unique<rd3::Layout>(d.c.sh, d.c.ls);
    o = std::make_unique<Owned>(d.c);
    o->st.th.idx = IVec(d.idx.data(), 3);
    o->st.fdtot = RVec(d.fdtot.data(), 1), o->st.fdz = RMat(d.fdz.data(), 3, 1);
    o->st.dstarget = RVec(d.target.data(), kSpecs), o->st.dsscale = RVec(d.scale.data(), kSpecs);
    o->st.dsbasis = IVec(d.basis.data(), kSpecs);
    o->st.rw1 = RVec(d.ratios.data(), Int(d.ratios.size()));
    se = settings(code, true);
    se.f0 = 2.0;
    val = std::make_unique<rd3::ColumnValues>(*lay, o->st, se);
    repack();
  }
  void repack() {
    Int status = -1;
    p = pack(*lay, *val, status);
    EXPECT_EQ(status, 0) << message_text();
  }
  rd3::Rows rows(std::vector<Real>& x, bool jac) { return rows_at_state(*lay, *val, o->st, se, x, jac); }
  Real flow(int ph, Int j, Int i) const {
    const auto& a = ph == 1 ? o->l1 : ph == 2 ? o->l2 : o->v;
    return a[size_t((j - 1) * d.c.nc + i - 1)];
  }
  Real frac(int ph, Int j, Int e) const {
    const auto& dp = ph == 1 ? d.c.dp1 : ph == 2 ? d.c.dp2 : d.c.dpv;
    return (ph == 1 ? o->f1 : ph == 2 ? o->f2 : o->fv)[size_t(dp[size_t(j - 1)] + e - 2)];
  }
};

struct DesignRows : ::testing::TestWithParam<Int> {
  void SetUp() override { Column3::clear_records(); }
};

TEST_P(DesignRows, EveryEntryMatchesCentralDifferences) {
  Fixture fx(GetParam());
  std::vector<Real> x = fx.p.x;
  rd3::Rows an = fx.rows(x, true);
  EXPECT_TRUE(an.stray.empty()) << an.stray;
  EXPECT_TRUE(an.unbuilt.empty() || an.unbuilt.find("design") == std::string::npos) << an.unbuilt;
  Catalogue cat;
  cat.in_rows = true;
  fx.lay->equations(cat);
  Int n = 0;
  for (const Item& r : cat.rows) n += design_row(r.kind) ? 1 : 0;
  ASSERT_EQ(n, kSpecs + 2);  // nine specifications, two split rows
  expect_central_differences(
      cat, an.values, fx.d.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows(xs, false).f; },
      [&](size_t r, size_t) { return design_row(cat.rows[r].kind); }, 1.0e-6, "");
}

INSTANTIATE_TEST_SUITE_P(Transforms, DesignRows, ::testing::Values(0, 1, 2));

// Targets set to what hand balances of the column give: every row vanishes.
TEST(DesignRowsPhysics, RowsVanishWhenTheColumnMeetsTheTargets) {
  Column3::clear_records();
  Fixture fx(0);
  const auto sum = [&](int ph, Int j, std::initializer_list<Int> comps, const Real* b) {
    Real s = 0.0;
    for (Int i : comps) s += fx.flow(ph, j, i) * (b ? b[i - 1] : 1.0);
    return s;
  };
  const Real one[3] = {1.0, 1.0, 1.0};
  auto& t = fx.d.target;
  t[0] = fx.o->T[1];
  t[1] = sum(1, 4, {1}, one) / sum(1, 4, {1, 2}, one);
  t[2] = sum(1, 5, {2}, kMw) / sum(1, 5, {1, 2, 3}, kMw);
  // Recovery in standard volume: stage 4's liquid and vapour products against the feed's.
  t[3] = (fx.frac(1, 4, 1) * fx.flow(1, 4, 1) + fx.frac(3, 4, 1) * fx.flow(3, 4, 1)) * kVl[0] /
         (fx.d.fdtot[0] * fx.d.fdz[0] * kVl[0]);
  t[4] = fx.frac(1, 5, 1) * sum(1, 5, {1, 2, 3}, one);
  t[5] = fx.frac(3, 1, 1) * sum(3, 1, {1, 3}, kMw);
  t[6] = fx.frac(1, 3, 2) * sum(1, 3, {1, 2, 3}, one) / (fx.frac(3, 4, 1) * sum(3, 4, {1, 2, 3}, one));
  t[7] = fx.frac(3, 2, 2) * sum(3, 2, {2}, kVl) / (fx.d.fdtot[0] * fx.d.fdz[1] * kVl[1]);
  t[8] = fx.frac(1, 4, 1) * sum(1, 4, {1, 2, 3}, kMw) / (fx.frac(3, 2, 2) * sum(3, 2, {1, 2, 3}, kMw));
  // The manipulated split: entries 2 and 3 of the decanter's liquid 1 in the ratio 0.6 : 0.4.
  const Int a = fx.d.c.dp1[4];
  const Real share = fx.o->f1[size_t(a)] + fx.o->f1[size_t(a + 1)];
  fx.o->f1[size_t(a)] = 0.6 * share, fx.o->f1[size_t(a + 1)] = 0.4 * share;
  fx.repack();
  rd3::Rows r = fx.rows(fx.p.x, false);
  Int seen = 0;
  for (size_t k = 0; k < r.rows.size(); ++k) {
    if (!design_row(r.rows[k].kind)) continue;
    ++seen;
    EXPECT_NEAR(r.f[k], 0.0, 1e-12) << "row " << k + 1 << " kind " << int(r.rows[k].kind) << " spec " << r.rows[k].a;
  }
  EXPECT_EQ(seen, kSpecs + 2);
  // A flow target 0.3 above the column's: its row says so in the flow scale.
  t[4] += 0.3;
  fx.repack();
  rd3::Rows off = fx.rows(fx.p.x, false);
  for (size_t k = 0; k < off.rows.size(); ++k) {
    if (off.rows[k].kind == K::DSEQ && off.rows[k].a == 5) {
      EXPECT_NEAR(off.f[k], -0.3 / fx.se.f0, 1e-12);
    }
  }
}

// Two streams of a recovery on one item (stage 4's liquid and vapour): the residual sums both,
// and the Jacobian carries both phases' derivatives (the pattern holds both runs).
TEST(DesignRowsPhysics, ARecoveryOverTwoStreamsOfOneItemDifferentiatesBoth) {
  Column3::clear_records();
  Fixture fx(0);
  std::vector<Real> x = fx.p.x;
  rd3::Rows an = fx.rows(x, true);
  ASSERT_TRUE(an.stray.empty()) << an.stray;
  Catalogue cat;
  cat.in_rows = true;
  fx.lay->equations(cat);
  size_t row = 0, q = 0;
  for (size_t r = 0; r < cat.rows.size(); ++r)
    if (cat.rows[r].kind == K::DSEQ && cat.rows[r].a == 4) row = r;
  for (size_t r = 0; r < row; ++r) q += cat.cols[r].size();
  const Int l1 = find(fx.p, K::CLQ1, 4, 1), v1 = find(fx.p, K::CVAP, 4, 1);
  std::map<Int, Real> entries;
  for (Int col : cat.cols[row]) entries[col] = an.values[q++];
  const Real w = kVl[0] / fx.se.f0;
  EXPECT_NEAR(entries.at(fx.d.c.sh.offs_var + l1 + 1), fx.frac(1, 4, 1) * w, 1e-12);
  EXPECT_NEAR(entries.at(fx.d.c.sh.offs_var + v1 + 1), fx.frac(3, 4, 1) * w, 1e-12);
}

}  // namespace
}  // namespace kdx::test
