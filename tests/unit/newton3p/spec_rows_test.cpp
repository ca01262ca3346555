// Column, decanter and pumparound specification rows of the three-phase Newton system, and the
// column-wide unknowns they carry (specification values, top temperature, pumparound values):
// every entry against central differences under each flow transform; each row zero exactly when
// the column meets its specification by a hand balance of the products, reflux and boilup (mole,
// mass and standard-volume bases); the unknowns packed from and unpacked into the records they
// stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/weights.h"
#include "tests/unit/newton3p/state3.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;
constexpr Real kSpecRowsFree = Column3::kFree;

bool spec_row(K k) { return k == K::SPECEQ || k == K::PCONDEQ || k == K::DECAN_TEMP || k == K::PAEQ; }

const Real kMw[3] = {78.11, 92.14, 18.02}, kVl[3] = {0.0889, 0.1064, 0.0181};

// Four stages and three components; stage 1's liquid all to a decanter (item 5) whose two liquids
// give the distillate and return to stage 2; a vapour distillate; a pumparound (item 6) drawn
// from stage 3, liquid and vapour, back to stage 2; every column specification, two reflux-ratio
// rows (mole and mass), the boilup rate in standard volume, the ratios to the feed, the top
// temperature and the four pumparound rows, several of them with their value an unknown.
Column3 spec_column() {
  Column3 c = Column3::plain("specifications", 4, 3);
  c.ndec = 1, c.npi = 1, c.npa = 1, c.three = true;
  c.grow();
  std::fill(c.eq1.begin(), c.eq1.end(), 0);
  std::fill(c.dc.begin(), c.dc.end(), -5);
  std::fill(c.c1.begin(), c.c1.end(), -5);
  c.cv[0] = -5;
  c.d1[0] = {{5, kSpecRowsFree}};
  c.d1[2] = {{0, 0.0}, {4, kSpecRowsFree}, {6, kSpecRowsFree}};
  const size_t d = 4, p = 5;
  c.l1[d] = 1, c.l2[d] = 1;
  c.d1[d] = {{0, kSpecRowsFree}, {2, kSpecRowsFree}};
  c.d2[d] = {{0, kSpecRowsFree}, {2, kSpecRowsFree}};
  c.nodec = {0, 1, 1, 1}, c.deccode = {2};
  c.l1[p] = 1, c.v[p] = 1;
  c.d1[p] = {{2, kSpecRowsFree}};
  c.dv[p] = {{2, kSpecRowsFree}};
  c.pakind = {2}, c.padraw = {3};
  c.parec = {0, 1, 2, 2, 2, 2};
  c.r3x6[1] = 5;
  c.rea9[1] = 2, c.r3x6[6] = 1;
  c.rea9[2] = 1, c.r3x6[7] = 1;
  c.rea9[3] = 2, c.r3x6[8] = 2, c.rea9[25] = 0, c.rea9[26] = 1;
  c.rea9[4] = 1, c.r3x6[9] = 1;
  c.rea9[5] = 2, c.r3x6[10] = 1;
  c.rea9[6] = 1, c.r3x6[11] = 1;
  c.rea9[28] = 2, c.rea9[29] = 1, c.r3x6[14] = 1, c.r3x6[12] = 1, c.r3x6[13] = 2;
  c.rea9[18] = 2;
  c.nin = 1;
  return c;
}

struct SpecRowsFixture {
  Column3 c;
  std::unique_ptr<rd3::Layout> lay;
  std::unique_ptr<Owned> o;
  std::unique_ptr<rd3::ColumnValues> val;
  rd3::Settings se;
  Packed p;
  std::vector<Int> idx{1, 2, 3}, rfeeds{1}, rcomps{1, 3};
  std::vector<Real> decval{4.0}, pareal{3.5, 0.0, 0.3, 330.0, -25.0, 0.0}, fdtot{10.0}, fdz{0.5, 0.3, 0.2}, ffv{1.0};

  // varied_feed: the feed's flow factor is an unknown (held by its stage, item 3).
  // both_liquids: stage 3 holds a second liquid, which the pumparound takes alike with the first.
  // pa_phase: a pumparound of kind 1 drawing the phase of that code (none when kNoPhase).
  static constexpr Int kNoPhase = -99;
  explicit SpecRowsFixture(Int code, bool vapour_draw = false, bool varied_feed = false, bool both_liquids = false,
                           Int pa_phase = kNoPhase)
      : c(spec_column()) {
    if (pa_phase != kNoPhase) c.pakind = {1}, c.parec[0] = pa_phase;
    if (varied_feed) c.ffac = {-1}, c.nff[2] = 1;
    if (both_liquids) {
      c.l2[2] = 1, c.l2[5] = 1;
      c.d2[2] = {{0, 0.0}, {4, kSpecRowsFree}, {6, kSpecRowsFree}};
      c.d2[5] = {{2, kSpecRowsFree}};
    }
    if (vapour_draw) {
      // Stage efficiencies with vapour temperatures; the pumparound takes stage 3's vapour.
      c.tv = true, c.pakind = {1}, c.parec[0] = 1;
      UU_KDXEFF.i(4) = 1;
    }
    set_weights({kMw[0], kMw[1], kMw[2]}, {kVl[0], kVl[1], kVl[2]});
    for (Int w : {1, 2, 3, 10, 11, 12}) KDXR_RDIBAS.i(w) = 0;
    KDXR_RDIBAS.i(4) = 2;  // boilup rate in standard liquid volume
    for (int w = 1; w <= 18; ++w) KDXR_RDRMOL.r(w) = 1.0 + 0.1 * w, KDXR_RDRBAS.r(w) = 2.0 + 0.1 * w;
    KDXR_RDRMOL.r(10) = 352.0;
    DU_RDREA4.r(16) = 2.0, DU_RDREA4.r(17) = 1.5;
    c.build();
    c.ls.rfeeds = IVec(rfeeds.data(), 1), c.ls.rcomps = IVec(rcomps.data(), 2);
    c.sh.fr = varied_feed;
    lay = std::make_unique<rd3::Layout>(c.sh, c.ls);
    o = std::make_unique<Owned>(c);
    o->st.th.idx = IVec(idx.data(), 3);
    o->st.decval = RVec(decval.data(), 1), o->st.pareal = RVec(pareal.data(), 6);
    o->st.fdtot = RVec(fdtot.data(), 1), o->st.fdz = RMat(fdz.data(), 3, 1), o->st.ffv = RVec(ffv.data(), 1);
    // Unpacked as the equation-oriented form does: draw fractions taken as they stand.
    se = settings(code, true);
    se.f0 = 2.0;
    val = std::make_unique<rd3::ColumnValues>(*lay, o->st, se);
    Int status = -1;
    p = pack(*lay, *val, status);
    EXPECT_EQ(status, 0) << message_text();
  }
  rd3::Rows rows(std::vector<Real>& x, bool jac) { return rows_at_state(*lay, *val, o->st, se, x, jac); }
  std::vector<Real> rows_at(std::vector<Real> x) { return rows(x, false).f; }
  // Component flow i of phase ph (1, 2, 3) on item j, and the fraction e of its draw list.
  Real flow(int ph, Int j, Int i) const {
    const auto& a = ph == 1 ? o->l1 : ph == 2 ? o->l2 : o->v;
    return a[size_t((j - 1) * c.nc + i - 1)];
  }
  Real frac(int ph, Int j, Int e) const {
    const auto& dp = ph == 1 ? c.dp1 : ph == 2 ? c.dp2 : c.dpv;
    return (ph == 1 ? o->f1 : ph == 2 ? o->f2 : o->fv)[size_t(dp[size_t(j - 1)] + e - 2)];
  }
  Real total(int ph, Int j, Int basis) const {
    Real s = 0.0;
    for (Int i = 1; i <= c.nc; ++i) s += flow(ph, j, i) * (basis == 1 ? kMw[i - 1] : basis == 2 ? kVl[i - 1] : 1.0);
    return s;
  }
};

struct SpecRows : ::testing::TestWithParam<Int> {
  void SetUp() override { Column3::clear_records(); }
};

TEST_P(SpecRows, EveryEntryMatchesCentralDifferences) {
  SpecRowsFixture fx(GetParam());
  std::vector<Real> x = fx.p.x;
  rd3::Rows an = fx.rows(x, true);
  EXPECT_TRUE(an.stray.empty()) << an.stray;
  Catalogue cat;
  cat.in_rows = true;
  fx.lay->equations(cat);
  ASSERT_EQ(cat.rows.size(), an.rows.size());
  Int n = 0;
  for (const Item& r : cat.rows) n += spec_row(r.kind) ? 1 : 0;
  // D, B, two RR, L1, BR, VN, DF, BF, T1, the decanter and four pumparound rows.
  ASSERT_EQ(n, 15);
  expect_central_differences(
      cat, an.values, fx.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows_at(xs); },
      [&](size_t r, size_t) { return spec_row(cat.rows[r].kind); }, 1.0e-6, "");
}

INSTANTIATE_TEST_SUITE_P(Transforms, SpecRows, ::testing::Values(0, 1, 2));

// A pumparound that takes both of a stage's liquids takes them in one share: a row holds the two
// draw fractions into it equal, zero when they are and moving against each other (once it moved
// with both, and a Newton step kept their sum instead of their difference).
TEST(SpecRowsPhysics, BothLiquidsIntoOnePumparoundLeaveInOneShare) {
  for (Int code : {0, 1, 2}) {
    Column3::clear_records();
    SpecRowsFixture fx(code, false, false, true);
    std::vector<Real> x = fx.p.x;
    rd3::Rows an = fx.rows(x, true);
    EXPECT_TRUE(an.stray.empty()) << an.stray;
    Catalogue cat;
    cat.in_rows = true;
    fx.lay->equations(cat);
    size_t at = cat.rows.size();
    for (size_t r = 0; r < cat.rows.size(); ++r)
      if (cat.rows[r].kind == K::LSDBLPA) at = r;
    ASSERT_LT(at, cat.rows.size()) << code;
    EXPECT_EQ(cat.rows[at].j, 3);
    EXPECT_NEAR(an.f[at], fx.frac(1, 3, 3) - fx.frac(2, 3, 3), 1e-15);
    expect_central_differences(
        cat, an.values, fx.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows_at(xs); },
        [&](size_t r, size_t) { return cat.rows[r].kind == K::LSDBLPA; }, 1.0e-6,
        "both liquids, transform " + std::to_string(code) + " ");
  }
}

// A pumparound that draws a stage's vapour changes temperature from the vapour's own temperature
// when the stage keeps one (a liquid draw from the liquid's): row and entries agree on it.
TEST(SpecRowsPhysics, AVapourDrawStartsFromTheStageVapourTemperature) {
  Column3::clear_records();
  SpecRowsFixture fx(0, true);
  fx.o->TV[2] = fx.o->T[2] + 7.0;
  Int status = -1;
  fx.p = pack(*fx.lay, *fx.val, status);
  std::vector<Real> x = fx.p.x;
  rd3::Rows an = fx.rows(x, true);
  EXPECT_TRUE(an.stray.empty()) << an.stray;
  Catalogue cat;
  cat.in_rows = true;
  fx.lay->equations(cat);
  size_t dt = cat.rows.size();
  for (size_t r = 0; r < cat.rows.size(); ++r)
    if (cat.rows[r].kind == K::PAEQ && cat.rows[r].b == 6) dt = r;
  ASSERT_LT(dt, cat.rows.size());
  const Int tv = find(fx.p, K::TEMPV, 3), t = find(fx.p, K::TEMP, 3);
  const auto& cols = cat.cols[dt];
  EXPECT_NE(std::find(cols.begin(), cols.end(), fx.c.sh.offs_var + tv + 1), cols.end());
  EXPECT_EQ(std::find(cols.begin(), cols.end(), fx.c.sh.offs_var + t + 1), cols.end());
  EXPECT_NEAR(an.f[dt], (fx.o->T[5] - fx.o->TV[2] - fx.pareal[4]) * fx.se.t0, 1e-12);
  expect_central_differences(
      cat, an.values, fx.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows_at(xs); },
      [&](size_t r, size_t) { return spec_row(cat.rows[r].kind); }, 1.0e-6, "vapour draw ");
}

// A kind-1 pumparound writes its rows (never a vapour-fraction row) when its item holds the phase
// it names; a code naming none of the four phases asks nothing of the item. Its item holds liquid 1
// and vapour: liquid 2 (code 3) is absent, and such a record writes no row at all.
TEST(SpecRowsPhysics, AKindOnePumparoundWritesItsRowsByItsDrawnPhase) {
  for (const auto& [phase, want] : {std::pair<Int, Int>{0, 3}, {1, 3}, {2, 3}, {3, 0}, {4, 3}}) {
    SCOPED_TRACE(phase);
    Column3::clear_records();
    SpecRowsFixture fx(1, false, false, false, phase);
    std::vector<Real> x = fx.p.x;
    rd3::Rows an = fx.rows(x, true);
    EXPECT_TRUE(an.stray.empty()) << an.stray;
    EXPECT_TRUE(an.unbuilt.empty()) << an.unbuilt;
    Catalogue cat;
    cat.in_rows = true;
    fx.lay->equations(cat);
    ASSERT_EQ(cat.rows.size(), an.rows.size());
    Int n = 0;
    for (const Item& r : cat.rows) {
      if (r.kind != K::PAEQ) continue;
      ++n;
      EXPECT_NE(r.b, 4) << "a vapour-fraction row on a kind-1 pumparound";
    }
    EXPECT_EQ(n, want);
    expect_central_differences(
        cat, an.values, fx.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows_at(xs); },
        [&](size_t r, size_t) { return cat.rows[r].kind == K::PAEQ; }, 1.0e-6, "kind-1 pumparound ");
  }
}

// Each row is zero exactly when its record holds what a hand balance of the column gives.
TEST(SpecRowsPhysics, RowsVanishWhenTheColumnMeetsItsSpecifications) {
  Column3::clear_records();
  SpecRowsFixture fx(0);
  const Int t = 5, b = 4;
  const Real s = fx.frac(3, 1, 1);
  const auto dist = [&](Int basis) {
    return fx.frac(1, t, 1) * fx.total(1, t, basis) + fx.frac(2, t, 1) * fx.total(2, t, basis) + s * fx.total(3, 1, basis);
  };
  const auto reflux = [&](Int basis) { return fx.frac(1, t, 2) * fx.total(1, t, basis) + fx.frac(2, t, 2) * fx.total(2, t, basis); };
  const auto bottoms = [&](Int basis) { return fx.frac(1, b, 1) * fx.total(1, b, basis); };
  // Vapour into stage 3 comes from stage 4 (its second vapour entry) only.
  const auto boil = [&](Int basis) { return fx.frac(3, 4, 2) * fx.total(3, 4, basis); };
  const Real feed = 10.0 * (0.5 + 0.2);
  // The specified values as the records and unknowns hold them.
  KDXR_RDRMOL.r(6) = dist(0), KDXR_RDRMOL.r(7) = bottoms(0);
  KDXR_RDRMOL.r(2) = reflux(0) / dist(0), KDXR_RDRBAS.r(11) = reflux(1) / dist(1);
  KDXR_RDRMOL.r(4) = reflux(0), KDXR_RDRMOL.r(3) = boil(0) / bottoms(0), KDXR_RDRBAS.r(8) = boil(2);
  KDXR_RDRMOL.r(13) = dist(0) / feed, KDXR_RDRMOL.r(14) = bottoms(0) / feed;
  KDXR_RDRMOL.r(10) = fx.o->T[0];
  fx.decval[0] = fx.o->T[0] - fx.o->T[4];
  fx.pareal[0] = fx.total(1, 6, 1) + fx.total(3, 6, 1);
  fx.pareal[2] = fx.total(3, 6, 0) / (fx.total(1, 6, 0) + fx.total(3, 6, 0));
  fx.pareal[3] = fx.o->T[5], fx.pareal[4] = fx.o->T[5] - fx.o->T[2];
  // Pack the values into the unknowns that carry them, then evaluate at that x.
  Int status = -1;
  fx.p = pack(*fx.lay, *fx.val, status);
  ASSERT_EQ(status, 0) << message_text();
  rd3::Rows r = fx.rows(fx.p.x, false);
  EXPECT_TRUE(r.unbuilt.empty()) << r.unbuilt;
  Int seen = 0;
  for (size_t k = 0; k < r.rows.size(); ++k) {
    if (!spec_row(r.rows[k].kind)) continue;
    ++seen;
    EXPECT_NEAR(r.f[k], 0.0, 1e-12) << "row " << k + 1 << " kind " << int(r.rows[k].kind) << " a " << r.rows[k].a;
  }
  EXPECT_EQ(seen, 15);
  // Off the specification by a known amount: the bottoms row shows it in the flow scale.
  KDXR_RDRMOL.r(7) = bottoms(0) - 0.5;
  rd3::Rows off = fx.rows(fx.p.x, false);
  for (size_t k = 0; k < off.rows.size(); ++k) {
    if (off.rows[k].kind == K::SPECEQ && off.rows[k].a == 2) {
      EXPECT_NEAR(off.f[k], 0.5 / fx.se.f0, 1e-12);
    }
  }
}

// A feed whose flow the system solves for (its flow factor an unknown): D:F and B:F hold the
// distillate and bottoms to the feed at that factor, in mole, mass and standard-volume bases, and
// every entry of the two rows (the factor's among them) matches central differences.
TEST(SpecRowsPhysics, RatioRowsCountAVariedFeedAtItsFactor) {
  for (Int basis : {0, 1, 2}) {
    SCOPED_TRACE(basis);
    Column3::clear_records();
    SpecRowsFixture fx(1, false, true);
    KDXR_RDIBAS.i(12) = basis;
    Int status = -1;
    fx.p = pack(*fx.lay, *fx.val, status);
    ASSERT_EQ(status, 0) << message_text();
    size_t k = fx.p.items.size();
    for (size_t q = 0; q < fx.p.items.size(); ++q)
      if (fx.p.items[q].kind == K::FFAC) k = q;
    ASSERT_LT(k, fx.p.items.size());
    std::vector<Real> x = fx.p.x;
    x[k] = 1.3;
    rd3::Rows an = fx.rows(x, true);
    EXPECT_TRUE(an.stray.empty()) << an.stray;
    EXPECT_TRUE(an.unbuilt.empty()) << an.unbuilt;
    EXPECT_NEAR(fx.ffv[0], 1.3, 1e-15);
    const Real w[3] = {1.0, basis == 1 ? kMw[0] : basis == 2 ? kVl[0] : 1.0, basis == 1 ? kMw[2] : basis == 2 ? kVl[2] : 1.0};
    const Real feed = 1.3 * 10.0 * (0.5 * w[1] + 0.2 * w[2]);
    const Int t = 5, b = 4;
    const Real dist = fx.frac(1, t, 1) * fx.total(1, t, basis) + fx.frac(2, t, 1) * fx.total(2, t, basis) +
                      fx.frac(3, 1, 1) * fx.total(3, 1, basis);
    const Real btms = fx.frac(1, b, 1) * fx.total(1, b, basis);
    // D:F's value is an unknown (unpacked into its word), B:F's the record's.
    const Real df = basis == 0 ? KDXR_RDRMOL.r(13) : KDXR_RDRBAS.r(basis == 1 ? 15 : 17);
    const Real bf = basis == 0 ? KDXR_RDRMOL.r(14) : KDXR_RDRBAS.r(basis == 1 ? 16 : 18);
    Catalogue cat;
    cat.in_rows = true;
    fx.lay->equations(cat);
    ASSERT_EQ(cat.rows.size(), an.rows.size());
    Int seen = 0;
    for (size_t r = 0; r < cat.rows.size(); ++r) {
      if (cat.rows[r].kind != K::SPECEQ || (cat.rows[r].a != 7 && cat.rows[r].a != 8)) continue;
      ++seen;
      const auto& cols = cat.cols[r];
      EXPECT_NE(std::find(cols.begin(), cols.end(), fx.c.sh.offs_var + Int(k) + 1), cols.end());
      const Real want = cat.rows[r].a == 7 ? dist - df * feed : btms - bf * feed;
      EXPECT_NEAR(an.f[r], want / fx.se.f0, 1e-12) << "row " << cat.rows[r].a;
    }
    EXPECT_EQ(seen, 2);
    const auto ratio = [&](size_t r) { return cat.rows[r].kind == K::SPECEQ && cat.rows[r].a >= 7; };
    expect_central_differences(
        cat, an.values, fx.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows_at(xs); },
        [&](size_t r, size_t) { return ratio(r); }, 1.0e-6, "varied feed ");
  }
}

// Packing puts each specification value in its unknown (scaled), unpacking puts it back in the
// word of its basis; the column's own values go in where no value is specified.
TEST(SpecRowsPhysics, SpecificationUnknownsPackAndUnpackTheirRecords) {
  Column3::clear_records();
  SpecRowsFixture fx(1);
  const auto at = [&](K k, Int a, Int b) {
    for (size_t q = 0; q < fx.p.items.size(); ++q)
      if (fx.p.items[q].kind == k && fx.p.items[q].a == a && fx.p.items[q].b == b) return q;
    ADD_FAILURE() << "no unknown " << int(k) << " " << a << " " << b;
    return size_t(0);
  };
  // Without specified values the column's own: the distillate over the flow scale.
  const Int t = 5;
  const Real dist = fx.frac(1, t, 1) * fx.total(1, t, 0) + fx.frac(2, t, 1) * fx.total(2, t, 0) + fx.frac(3, 1, 1) * fx.total(3, 1, 0);
  EXPECT_NEAR(fx.p.x[at(K::SPEC, 1, 1)], dist / 2.0, 1e-12);
  EXPECT_NEAR(KDXR_RDRMOL.r(6), dist, 1e-12);
  // The reflux ratio over its scale, mass row in its own word.
  const size_t rr2 = at(K::SPEC, 3, 2);
  EXPECT_NEAR(fx.p.x[rr2] * 2.0, KDXR_RDRBAS.r(11), 1e-12);
  // Pumparound values: flow / F0, vapour fraction, temperatures * T0.
  EXPECT_NEAR(fx.p.x[at(K::PA, 1, 3)], 3.5 / 2.0, 1e-12);
  EXPECT_NEAR(fx.p.x[at(K::PA, 1, 4)], 0.3, 1e-12);
  EXPECT_NEAR(fx.p.x[at(K::PA, 1, 5)], 330.0 * 0.01, 1e-12);
  EXPECT_NEAR(fx.p.x[at(K::PA, 1, 6)], -25.0 * 0.01, 1e-12);
  EXPECT_NEAR(fx.p.l[at(K::PA, 1, 4)], 1e-8, 1e-20);
  EXPECT_NEAR(fx.p.u[at(K::PA, 1, 4)], 0.99999999, 1e-15);
  EXPECT_NEAR(fx.p.x[at(K::PCOND_TEMP, 0, 0)], 352.0 * 0.01, 1e-12);
  // Unpacking new values: each lands in its word.
  std::vector<Real> x = fx.p.x;
  x[at(K::SPEC, 1, 1)] = 1.25, x[rr2] = 0.75, x[at(K::SPEC, 5, 1)] = 4.0, x[at(K::SPEC, 7, 1)] = 0.33;
  x[at(K::PA, 1, 3)] = 1.5, x[at(K::PA, 1, 4)] = 0.4, x[at(K::PA, 1, 5)] = 3.4, x[at(K::PA, 1, 6)] = -0.2;
  x[at(K::PCOND_TEMP, 0, 0)] = 3.6;
  Int s = 0;
  rd3::RD3XTV(*fx.lay, *fx.val, RVec(x.data(), Int(x.size())), Int(x.size()), s);
  EXPECT_NEAR(KDXR_RDRMOL.r(6), 2.5, 1e-12);
  EXPECT_NEAR(KDXR_RDRBAS.r(11), 1.5, 1e-12);
  EXPECT_NEAR(KDXR_RDRMOL.r(3), 6.0, 1e-12);
  EXPECT_NEAR(KDXR_RDRMOL.r(13), 0.33, 1e-12);
  EXPECT_NEAR(KDXR_RDRMOL.r(11), 0.33, 1e-12);  // the ratio in the basis of the feed ratios
  EXPECT_NEAR(KDXR_RDRMOL.r(10), 360.0, 1e-9);
  EXPECT_NEAR(fx.pareal[0], 3.0, 1e-12);
  EXPECT_NEAR(fx.pareal[2], 0.4, 1e-12);
  EXPECT_NEAR(fx.pareal[3], 340.0, 1e-9);
  EXPECT_NEAR(fx.pareal[4], -20.0, 1e-9);
}

// A missing ratio scale is taken from the column; a column without reflux yet scales by 1
// instead of dividing by zero.
TEST(SpecRowsPhysics, MissingRatioScalesComeFromTheColumn) {
  Column3::clear_records();
  SpecRowsFixture fx(0);
  DU_RDREA4.r(16) = 1.0e35, DU_RDREA4.r(17) = 1.0e35;
  Int status = -1;
  fx.p = pack(*fx.lay, *fx.val, status);
  ASSERT_EQ(status, 0);
  const Int t = 5;
  const Real d = fx.frac(1, t, 1) * fx.total(1, t, 0) + fx.frac(2, t, 1) * fx.total(2, t, 0) + fx.frac(3, 1, 1) * fx.total(3, 1, 0);
  const Real r = fx.frac(1, t, 2) * fx.total(1, t, 0) + fx.frac(2, t, 2) * fx.total(2, t, 0);
  EXPECT_NEAR(DU_RDREA4.r(16), r / d, 1e-12);
  // No reflux: all of both decanter liquids drawn.
  fx.o->f1[size_t(fx.c.dp1[4] - 1)] = 1.0, fx.o->f1[size_t(fx.c.dp1[4])] = 0.0;
  fx.o->f2[size_t(fx.c.dp2[4] - 1)] = 1.0, fx.o->f2[size_t(fx.c.dp2[4])] = 0.0;
  DU_RDREA4.r(16) = 1.0e35;
  fx.p = pack(*fx.lay, *fx.val, status);
  for (Real v : fx.p.x) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(DU_RDREA4.r(16), 1.0);
}

}  // namespace
}  // namespace kdx::test
