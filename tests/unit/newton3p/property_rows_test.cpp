// Rows of the three-phase Newton system that read the property pass. Phase equilibrium (K x - y per
// component and pair, and K3 x1 - x2): zero where the local models put the phases in equilibrium
// and not elsewhere. Energy balances: summed over the column they leave feed enthalpy plus duties
// against the enthalpy the products carry off. Condenser rows of a total and a partial condenser.
// Every analytic entry against central differences of the rows through unpacking, for both flow
// formulations and every flow transform, with the simple local models and with the property
// monitor (an activity model with two liquids, derivatives from property sets and by the property
// routines' own differences). A failed property evaluation fails the request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "engine/pxdn/records.h"
#include "engine/rxn/rxn.h"
#include "engine/rxn/userkin.h"
#include "engine/sizing/records.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/weights.h"
#include "tests/support/messages.h"
#include "tests/support/weights.h"
#include "tests/unit/newton3p/state3.h"
#include "tests/support/props_reset.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;

bool equilibrium(K k) { return k == K::L1VEQBL || k == K::L2VEQBL || k == K::LLEQBL; }
bool checked(K k) { return equilibrium(k) || k == K::TEMPVEQ || k == K::ENERGBL || k == K::RDVSPEC; }

// The value tests' column with vapour-liquid rows on every stage, vapour-liquid-2 and
// liquid-liquid rows where liquid 2 is present.
Column3 equilibrium_column(Int form, bool rigorous) {
  Column3 c = two_liquids();
  c.eqll[1] = c.eqll[2] = 1;
  c.form = form;
  c.notot = !rigorous;
  c.sv = true, c.cc = 1, c.nin = 0;
  return c;
}

// The simple models of every item, owned.
struct Models {
  std::vector<Real> alfav, akbv, bkbv, skbv;
  std::vector<Real> al1, bl1, al2, bl2, av, bv, wdep;
  std::vector<Real> tref, alfa1, alfa2, alfa3, gle1, glc1, gld1, gle2, glc2, gld2, akb1, bkb1, skb1, akb2, bkb2, skb2,
      akb3, bkb3, skb3;
  std::vector<Int> idx;
  void fill(Int nc, Int n, rd3::Thermo& th) {
    const size_t m = size_t(nc * n), s = size_t(n);
    const auto mat = [&](std::vector<Real>& v, Real a, Real b) {
      v.resize(m);
      for (size_t k = 0; k < m; ++k) v[k] = a + b * Real(k % 5);
      return RMat(v.data(), nc, n);
    };
    const auto vec = [&](std::vector<Real>& v, Real a) {
      v.assign(s, a);
      return RVec(v.data(), n);
    };
    th.alfa1 = mat(alfa1, 1.5, -0.3), th.alfa2 = mat(alfa2, 2.0, -0.4), th.alfa3 = mat(alfa3, 0.4, 0.5);
    th.gle1 = mat(gle1, 0.7, -0.2), th.glc1 = mat(glc1, 0.1, 0.05), th.gld1 = mat(gld1, 40, -15);
    th.gle2 = mat(gle2, -0.5, 0.3), th.glc2 = mat(glc2, 0.2, -0.1), th.gld2 = mat(gld2, -20, 12);
    th.tref = vec(tref, 365.0);
    th.akb1 = vec(akb1, 0.1), th.bkb1 = vec(bkb1, -3000), th.skb1 = vec(skb1, 0);
    th.akb2 = vec(akb2, -0.2), th.bkb2 = vec(bkb2, -2500), th.skb2 = vec(skb2, 0);
    th.akb3 = vec(akb3, 0.05), th.bkb3 = vec(bkb3, 300), th.skb3 = vec(skb3, 0);
    th.alfav = mat(alfav, 1.2, -0.25);
    th.akbv = vec(akbv, 0.15), th.bkbv = vec(bkbv, -2800), th.skbv = vec(skbv, 0);
    th.al1 = vec(al1, -3.0e7), th.bl1 = vec(bl1, 5.0e4), th.al2 = vec(al2, -3.5e7), th.bl2 = vec(bl2, 6.0e4);
    th.av = vec(av, -1.0e5), th.bv = vec(bv, 200.0);
    wdep.assign(size_t(nc), 1.0);
    wdep[0] = 1.3;
    th.wdep = RVec(wdep.data(), nc);
    idx.resize(size_t(nc));
    for (Int i = 1; i <= nc; ++i) idx[size_t(i - 1)] = i;
    th.idx = IVec(idx.data(), nc);
  }
};

struct Fixture {
  Column3 c;
  std::unique_ptr<rd3::Layout> lay;
  std::unique_ptr<Owned> o;
  std::unique_ptr<rd3::ColumnValues> val;
  rd3::Settings se;
  Packed p;
  Models m;

  std::vector<Real> sd1, sd2, sdv;
  std::vector<Int> b1;

  Fixture(Int form, Int code, bool rigorous, Int condenser = 1, bool every_balance = false, bool tv = false,
          const std::function<void(Column3&)>& change = nullptr,
          const std::function<void(Fixture&)>& before_pack = nullptr)
      : c(equilibrium_column(form, rigorous)) {
    c.cc = condenser;
    c.tv = tv;
    UU_KDXEFF.i(4) = tv ? 1 : 0;
    if (change) change(c);
    if (every_balance) std::fill(c.dc.begin(), c.dc.end(), 1);
    if (condenser == 2) c.rea9[7] = 2;  // the distillate's vapour share an unknown of its own
    KDXR_RDRMOL.r(1) = 0.3;
    c.build();
    lay = std::make_unique<rd3::Layout>(c.sh, c.ls);
    o = std::make_unique<Owned>(c);
    if (c.effon)  // efficiencies as a column has them, a little different per stage and component
      for (auto* e : {&o->e1, &o->e2})
        for (size_t k = 0; k < e->size(); ++k) (*e)[k] = 0.7 + 0.05 * Real(k % 4);
    se = settings(code, true);
    se.v1floor = 2.0, se.f0 = 1.5, se.h0 = 1.0e6;
    m.fill(c.nc, c.nitem(), o->st.th);
    // The specified draw flows: liquid 1 of the top stage, liquid 2 of stages 2 and 3.
    const size_t ni = size_t(c.nitem());
    sd1.assign(ni, 1.1), sd2.assign(ni, 0.4), sdv.assign(ni, 0.9), b1.assign(ni, 0);
    const auto v = [&](std::vector<Real>& a) { return RVec(a.data(), c.nitem()); };
    o->st.sd1 = v(sd1), o->st.sd2 = v(sd2), o->st.sdv = v(sdv);
    o->st.b1 = o->st.b2 = o->st.bv = IVec(b1.data(), c.nitem());
    o->st.th.rig = rigorous;
    if (before_pack) before_pack(*this);
    val = std::make_unique<rd3::ColumnValues>(*lay, o->st, se);
    Int status = -1;
    p = pack(*lay, *val, status);
    EXPECT_EQ(status, 0) << message_text();
  }
  rd3::Rows rows(std::vector<Real>& x, bool jac) { return rows_at_state(*lay, *val, o->st, se, x, jac); }
};

// Every analytic entry of the rows `compared(row kind, unknown kind)` picks against central
// differences; the column must have `expect` rows of the kinds `counted` picks (0: any number).
void compare_rows(Fixture& fx, Real rtol, const std::string& label, const std::function<bool(K)>& counted,
                  Int expect, const std::function<bool(K, K)>& compared) {
  std::vector<Real> x = fx.p.x;
  rd3::Rows an = fx.rows(x, true);
  ASSERT_TRUE(an.stray.empty()) << an.stray;
  ASSERT_TRUE(an.failed.empty()) << an.failed;
  ASSERT_TRUE(an.unbuilt.empty()) << an.unbuilt;
  Catalogue cat;
  cat.in_rows = true;
  fx.lay->equations(cat);
  ASSERT_EQ(cat.rows.size(), an.rows.size());
  Int n = 0;
  for (const Item& r : cat.rows) n += counted(r.kind) ? 1 : 0;
  if (expect > 0) {
    ASSERT_EQ(n, expect);
  }
  expect_central_differences(
      cat, an.values, fx.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows(xs, false).f; },
      [&](size_t r, size_t k) { return compared(cat.rows[r].kind, fx.p.items[k].kind); }, rtol, label + ": ");
}

// neq: the equilibrium rows the column must have (vapour-liquid 1 on 3 stages, vapour-liquid 2 and
// liquid-liquid on 2, by default); 0 leaves the count to the column.
void central_differences(Fixture& fx, Real rtol, const std::string& label, Int expect_eq = 14) {
  // The liquid-liquid rows leave out their efficiencies' entries (the pattern has none).
  compare_rows(fx, rtol, label, equilibrium, expect_eq, [](K row, K var) {
    return checked(row) && !(row == K::LLEQBL && (var == K::EFF1 || var == K::EFF2));
  });
}

class SimpleEquilibrium : public ::testing::TestWithParam<std::tuple<Int, Int, Int>> {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

TEST_P(SimpleEquilibrium, EveryEntryMatchesCentralDifferences) {
  const auto [form, transform, model] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = model;
  for (Int cc : {0, 2})
    for (bool tv : {false, true}) {
      Fixture fx(form, transform, false, cc, false, tv);
      central_differences(fx, 1e-6, tv ? "simple, vapour temperature" : "simple");
    }
}

INSTANTIATE_TEST_SUITE_P(FormsTransformsModels, SimpleEquilibrium,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 2),
                                            ::testing::Values(1, 4)),
                         [](const auto& i) {
                           return "form" + std::to_string(std::get<0>(i.param)) + "_transform" +
                                  std::to_string(std::get<1>(i.param)) + "_model" +
                                  std::to_string(std::get<2>(i.param));
                         });

// Free water (water the second component) is pure water at any flow: its vapour-liquid rows do
// not move with its water flow, in either flow formulation (with total flows as unknowns the
// free water has none of its own).
TEST(EquilibriumRows, FreeWaterRowsMatchCentralDifferencesInBothForms) {
  for (Int form : {1, 2})
    for (Int transform : {0, 2}) {
      Column3::clear_records();
      KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
      Fixture fx(form, transform, false, 1, false, false, [](Column3& c) {
        c.fw = true, c.kw = c.nc;
        c.eqll[1] = c.eqll[2] = 0;
      });
      central_differences(fx, 1e-6, "free water, form " + std::to_string(form) + ", transform " + std::to_string(transform), 0);
    }
}

// With K = y / x1 (ideal local models, base factor 1) the vapour-liquid rows vanish; moving one
// component's K by 10 % leaves that row at 0.1 y.
TEST(EquilibriumRows, VanishWhereTheModelsPutThePhasesInEquilibrium) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  Fixture fx(1, 0, false);
  rd3::Thermo& th = fx.o->st.th;
  for (Int j = 1; j <= 3; ++j) {
    th.akb1(j) = th.bkb1(j) = th.akb2(j) = th.bkb2(j) = th.akb3(j) = th.bkb3(j) = 0.0;
    for (Int i = 1; i <= 2; ++i) {
      th.alfa1(i, j) = fx.o->st.y(i, j) / fx.o->st.x1(i, j);
      if (fx.o->st.x2(i, j) > 0) th.alfa2(i, j) = fx.o->st.y(i, j) / fx.o->st.x2(i, j);
      if (fx.o->st.x2(i, j) > 0) th.alfa3(i, j) = fx.o->st.x2(i, j) / fx.o->st.x1(i, j);
    }
  }
  th.alfa1(2, 3) *= 1.1;
  std::vector<Real> x = fx.p.x;
  const rd3::Rows r = fx.rows(x, false);
  Int seen = 0;
  for (size_t k = 0; k < r.rows.size(); ++k) {
    if (!equilibrium(r.rows[k].kind)) continue;
    ++seen;
    const bool moved = r.rows[k].kind == K::L1VEQBL && r.rows[k].j == 3 && r.rows[k].a == 2;
    EXPECT_NEAR(r.f[k], moved ? 0.1 * fx.o->st.y(2, 3) : 0.0, 1e-12) << "row " << k + 1;
  }
  EXPECT_EQ(seen, 14);
}

// A liquid beside another that is fading out (stage 2's liquid 2 at 1e-5 of its flows, a share of
// the stage's liquid near 6e-6) has its vapour-liquid-2 and liquid-liquid rows multiplied by its
// component flows: the same composition gives the rows the column had before, each times the
// component's liquid-2 flow now, and the other rows are unchanged. Their entries (the product
// rule through the flows' transform) against central differences, for both flow formulations,
// under the root and logarithm transforms (whose unknowns a step of 1e-6 moves by a small part of
// so small a flow). The rows are the Newton path's (an outside loop keeps whole rows for a liquid
// its vapour is supersaturated in).
class FadingLiquidRows : public ::testing::TestWithParam<std::tuple<Int, Int>> {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

TEST_P(FadingLiquidRows, AreTheRowsTimesItsComponentFlows) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  struct NewtonPath {
    Int was = UU_KDXRC2.i(uurc2::IALG);
    NewtonPath() { UU_KDXRC2.i(uurc2::IALG) = 7; }
    ~NewtonPath() { UU_KDXRC2.i(uurc2::IALG) = was; }
  } newton;
  Fixture fx(form, transform, false);
  std::vector<Real> x = fx.p.x;
  const rd3::Rows before = fx.rows(x, false);
  constexpr Int kStage = 2;
  constexpr Real kFade = 1e-5;
  const Int nc = fx.c.nc;
  for (Int i = 1; i <= nc; ++i) fx.o->l2[size_t((kStage - 1) * nc + i - 1)] *= kFade;
  fx.o->derive();
  ASSERT_LT(fx.o->st.sh2(kStage), 1e-5);
  Int status = -1;
  fx.p = pack(*fx.lay, *fx.val, status);
  ASSERT_EQ(status, 0) << message_text();
  x = fx.p.x;
  const rd3::Rows after = fx.rows(x, false);
  ASSERT_EQ(after.rows.size(), before.rows.size());
  Int scaled = 0;
  for (size_t k = 0; k < after.rows.size(); ++k) {
    const Item& r = after.rows[k];
    if (!equilibrium(r.kind)) continue;
    const bool fading = r.j == kStage && (r.kind == K::L2VEQBL || r.kind == K::LLEQBL);
    const Real w = fading ? fx.o->st.l2(r.a, kStage) : 1.0;
    scaled += fading ? 1 : 0;
    EXPECT_NEAR(after.f[k], before.f[k] * w, 1e-12 * std::fabs(before.f[k] * w) + 1e-300) << "row " << k + 1;
  }
  EXPECT_EQ(scaled, 2 * 2);  // both components, both families
  central_differences(fx, 1e-6, "fading liquid 2");
}

INSTANTIATE_TEST_SUITE_P(FormsTransforms, FadingLiquidRows,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(1, 2)),
                         [](const auto& i) {
                           return "form" + std::to_string(std::get<0>(i.param)) + "_transform" +
                                  std::to_string(std::get<1>(i.param));
                         });

// Summed over the items, the energy rows leave the feed enthalpy and the duties against the
// enthalpy the products carry off (draws to destination 0): the column's overall energy balance.
TEST(EnergyRows, SumToTheOverallEnergyBalance) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  Fixture fx(1, 0, false, 1, true);
  std::vector<Real> hf(size_t(fx.c.nitem()), 0.0);
  hf[1] = 4.0e7;
  fx.o->st.feeds.hfeed = RVec(hf.data(), fx.c.nitem());
  for (Int j = 1; j <= fx.c.nitem(); ++j) fx.o->st.Q(j) = 1.0e6 * Real(j) - 2.5e6;
  std::vector<Real> x = fx.p.x;
  rd3::Rows r = fx.rows(x, false);
  Real sum = 0.0, expect = 4.0e7;
  for (size_t k = 0; k < r.rows.size(); ++k)
    if (r.rows[k].kind == K::ENERGBL) sum += r.f[k] * fx.se.f0 * fx.se.h0;
  // The products' enthalpy flows, from each phase's molar enthalpy of the same routine.
  const Column3& c = fx.c;
  for (Int j = 1; j <= c.nitem(); ++j) {
    expect += fx.o->st.Q(j);
    rd3::Ent e;
    std::vector<Real> hn(6), cp(8), ss(1, 0.0);
    std::vector<Int> kop(12, 0);
    e.item = j, e.n = c.nc, e.nstg = c.nstg, e.lprl1 = c.l1[size_t(j - 1)] != 0, e.lprl2 = c.l2[size_t(j - 1)] != 0;
    e.lprv = c.v[size_t(j - 1)] != 0, e.t = e.tv = fx.o->st.T(j), e.tref = 365.0, e.p = fx.o->st.P(j);
    e.x1 = fx.o->st.x1.col(j), e.x2 = fx.o->st.x2.col(j), e.y = fx.o->st.y.col(j);
    e.ss = RVec(ss.data(), 1), e.idx = fx.o->st.th.idx, e.kop = IVec(kop.data(), 12);
    e.hl1n = RVec(hn.data(), 2), e.hl2n = RVec(hn.data() + 2, 2), e.hvn = RVec(hn.data() + 4, 2);
    e.cpwork = RVec(cp.data(), 8), e.wdep = fx.o->st.th.wdep;
    const rd3::Thermo& th = fx.o->st.th;
    e.al1 = th.al1(j), e.bl1 = th.bl1(j), e.al2 = th.al2(j), e.bl2 = th.bl2(j), e.av = th.av(j), e.bv = th.bv(j);
    rd3::RD3ENT(e);
    ASSERT_EQ(e.status, 0);
    const auto out = [&](const std::vector<Int>& dp, const std::vector<Int>& dd, const std::vector<Real>& fr,
                         const std::vector<Real>& fl, const std::vector<Int>& present, Real h) {
      if (!present[size_t(j - 1)]) return;
      Real amount = 0.0;
      for (Int i = 1; i <= c.nc; ++i) amount += fl[size_t((j - 1) * c.nc + i - 1)];
      for (Int g = dp[size_t(j - 1)]; g < dp[size_t(j)]; ++g)
        if (dd[size_t(g - 1)] == 0) expect -= fr[size_t(g - 1)] * amount * h;
    };
    out(c.dp1, c.dd1, fx.o->f1, fx.o->l1, c.l1, e.hl1);
    out(c.dp2, c.dd2, fx.o->f2, fx.o->l2, c.l2, e.hl2);
    out(c.dpv, c.ddv, fx.o->fv, fx.o->v, c.v, e.hv);
  }
  EXPECT_NEAR(sum, expect, 1e-9 * std::abs(expect));
}

// A total condenser holds item 1's vapour at the reference flow; a partial one makes the vapour
// product the given share of the whole distillate.
TEST(CondenserRows, TotalAndPartial) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  for (Int cc : {0, 2}) {
    Fixture fx(1, 0, false, cc);
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    const rd3::State& st = fx.o->st;
    const Real v1 = st.v(1, 1) + st.v(2, 1), l1 = st.l1(1, 1) + st.l1(2, 1);
    Real expect = v1 / 2.0 - 1.0;
    if (cc == 2) {
      const Real vap = st.fv(fx.c.dpv[0]) * v1, liq = st.f1(fx.c.dp1[0]) * l1;
      expect = (vap - 0.3 * (vap + liq)) / 1.5;
    }
    Int seen = 0;
    for (size_t k = 0; k < r.rows.size(); ++k)
      if (r.rows[k].kind == K::RDVSPEC) {
        ++seen;
        EXPECT_NEAR(r.f[k], expect, 1e-12) << "condenser " << cc;
      }
    EXPECT_EQ(seen, 1);
  }
}

// Stage 1 keeps no vapour-liquid-1 rows, so its vapour-temperature row stands against liquid 2,
// which stage 1 does not have; component 2 stays out of the vapour. The liquid holds no fraction
// of it: the row is the dew point of the vapour alone, a number, and its entries match differences.
TEST(VapourTemperatureRows, AgainstALiquidWithoutFlow) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  Fixture fx(1, 0, false, 1, false, true, [](Column3& c) {
    c.eq1[0] = 0;
    c.cls = {0, -1};
  });
  for (Int j = 1; j <= fx.c.nitem(); ++j) fx.o->st.v(2, j) = 0.0;  // no vapour flow of a component it cannot hold
  std::vector<Real> x = fx.p.x;
  const rd3::Rows r = fx.rows(x, false);
  Int seen = 0;
  for (size_t k = 0; k < r.rows.size(); ++k) {
    if (r.rows[k].kind != K::TEMPVEQ || r.rows[k].j != 1) continue;
    ++seen;
    ASSERT_TRUE(std::isfinite(r.f[k]));
  }
  EXPECT_EQ(seen, 1);
  central_differences(fx, 1e-6, "no liquid 2", 0);
}

// A rigorous property method in force for the rows, its derivatives from property sets or by the
// routines' own differences.
template <class Param>
class RigorousFixture : public ::testing::TestWithParam<Param> {
 protected:
  void load(const std::vector<std::string>& comps, const char* method, bool sets) {
    Column3::clear_records();
    dms::reset(1 << 16);
    std::string err;
    ASSERT_EQ(props::load(comps, method, mix_, err), props::kOk) << err;
    ASSERT_EQ(props::publish(mix_), props::kOk);
    KDXR_RDREA8.i(rdrea8::PROPSET) = sets ? 1 : 0;
    DU_RDREA4.r(14) = 1e-7;
  }
  void TearDown() override {
    test::forget_properties();
  }
  props::Mixture mix_;
};

class RigorousEquilibrium : public RigorousFixture<std::tuple<Int, bool>> {
 protected:
  void SetUp() override { load({"water", "1-butanol"}, "NRTL", std::get<1>(GetParam())); }
};

TEST_P(RigorousEquilibrium, EveryEntryMatchesCentralDifferences) {
  const auto [form, sets] = GetParam();
  for (Int transform : {0, 2}) {
    Fixture fx(form, transform, true, 2, false, transform == 2);
    central_differences(fx, sets ? 1e-5 : 2e-4, "rigorous");
  }
}

// Liquid-liquid K-values from an expression set given in mass (or standard-volume) fractions,
// and a partial condenser's distillate share in the same basis: the rows are K w1 - w2 in that
// basis, and their entries match differences.
TEST_P(RigorousEquilibrium, MassAndVolumeBasesMatchCentralDifferences) {
  const auto [form, sets] = GetParam();
  for (Int basis : {1, 2}) {
    Fixture fx(form, 0, true, 2);
    std::vector<Int> opt(size_t(fx.c.nitem()), 1), bases{basis};
    std::vector<Real> cof{0.5, -200.0, 0.0, 0.0, -1.0, 150.0, 0.0, 0.0};
    rd3::Thermo& th = fx.o->st.th;
    th.kllopt = IVec(opt.data(), fx.c.nitem()), th.kllbasis = IVec(bases.data(), 1);
    th.kllcof = RVec(cof.data(), 8);
    KDXR_RDIBAS.i(9) = basis;
    KDXR_RDRBAS.r(9) = KDXR_RDRBAS.r(10) = 0.3;
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    const rd3::State& st = fx.o->st;
    for (size_t k = 0; k < r.rows.size(); ++k) {
      if (r.rows[k].kind != K::LLEQBL) continue;
      const Int j = r.rows[k].j, i = r.rows[k].a;
      const auto w = [&](const RMat& xf, Int c) {
        Real m = 0.0;
        for (Int q = 1; q <= 2; ++q) m += (basis == 1 ? CMPMW(q) : CMPVLS(q)) * xf(q, j);
        return (basis == 1 ? CMPMW(c) : CMPVLS(c)) * xf(c, j) / m;
      };
      const Real kk = std::exp(cof[size_t(4 * (i - 1))] + cof[size_t(4 * (i - 1) + 1)] / st.T(j));
      EXPECT_NEAR(r.f[k], kk * w(st.x1, i) - w(st.x2, i), 1e-12) << "item " << j << " component " << i;
    }
    central_differences(fx, sets ? 1e-5 : 2e-4, basis == 1 ? "mass basis" : "volume basis");
  }
}

// Reactions on the two-liquid stages 2 and 3 (A -> B in every reaction): one chemical equilibrium
// on liquid 1's activities (ln K = 0.3 + 150 / T; the logarithmic form on stage 2, the difference
// of exponentials on stage 3) whose extent is an unknown, and four rate-controlled reactions, one
// in each group: the vapour's fractions, the combined liquid's activities, liquid 1's fractions,
// liquid 2's molal activities (exponent 1.5). Stage 2 holds its liquid for a residence time, stage
// 3 a fixed hold-up shared between its liquids.
struct RxColumn {
  static constexpr Int kSets[7] = {1, 0, 1, 1, 1, 1, 0};
  static constexpr Int kFirst[7] = {1, 0, 2, 0, 0, 0, 0};
  std::vector<Real> rk{0.1, 0.2, 0.15, 0.05, 0.08}, rn{0, 0.5, 0.0, 0.5, 0.0}, re{0, 1.0e7, 8.0e6, 1.2e7, 9.0e6};
  std::vector<Real> rexp, trx, hupv, tauv, hupl, taul, ext{0.05, 0.07}, link, lnk{0, 0};
  std::vector<Int> form{1, 2}, ptr{0};
  Real gas = PPUTL_PPGLOB.r(3);
  ~RxColumn() { PPUTL_PPGLOB.r(3) = gas; }

  static void shape(Column3& c) { shape_with(c, 0); }
  // eq: the equilibrium's basis code (0 liquid 1's activities, 32 the combined liquid's fractions).
  static void shape_with(Column3& c, Int eq) {
    c.rxset = {0, 1, 1};
    c.rxa.assign(kSets, kSets + 7), c.rxb.assign(kFirst, kFirst + 7);
    c.rxtype = {eq, 12, 30, 2, 21};
    c.rxsolid.assign(5, 0);
    c.stoich.clear();
    for (int m = 0; m < 5; ++m) c.stoich.insert(c.stoich.end(), {-1.0, 1.0});
  }
  // The state's reaction data, before the unknowns are packed.
  void attach(Fixture& fx) {
    const Real miss = 1.0e35;
    rexp.clear();
    for (int m = 0; m < 5; ++m) rexp.insert(rexp.end(), {m == 4 ? 1.5 : 1.0, 0.0});
    trx.assign(5, miss), hupv = {0, 0.5, 0.4}, tauv.assign(3, miss);
    hupl = {0, 0, 2.0}, taul = {miss, 0.6, miss};
    link.clear();
    for (int m = 0; m < 5; ++m) link.insert(link.end(), {0.3, 150.0, 0.0, 0.0});
    rd3::State& st = fx.o->st;
    const auto rv = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
    st.rk = rv(rk), st.rn = rv(rn), st.re = rv(re), st.rexp = rv(rexp), st.trx = rv(trx);
    st.hupv = rv(hupv), st.tauv = rv(tauv), st.hupl = rv(hupl), st.taul = rv(taul), st.ext = rv(ext);
    st.rxlink = rv(link), st.rxlnk = rv(lnk), st.rxform = IVec(form.data(), 2), st.rxptr = IVec(ptr.data(), 1);
    UU_RDREA2.i(8) = 5, UU_RDREA2.i(17) = 2;
    DU_RDREA4.r(2) = 2.0;
    PPUTL_PPGLOB.r(3) = 8314.46;
  }
};

// The component balances and the chemical-equilibrium rows (two: stages 2 and 3).
void reaction_differences(Fixture& fx, Real rtol, const std::string& label) {
  compare_rows(fx, rtol, label, [](K k) { return k == K::RXNEQBL; }, 2,
               [](K row, K) { return row == K::CMASSBL || row == K::RXNEQBL; });
}

// A salt S(s) <-> A + 2 B on the two-liquid stages 2 and 3 (A water, B methanol, S crystalline
// sodium chloride for the solids' enthalpy), its solid following liquid 1 out of stage 2 and liquid
// 2 out of stage 3; ln K = 0.3 + 150 / T. The salt liquid of both stages is liquid 2 (liquid 1
// beside it takes no salt). form: the salt rows' form codes of stages 2 and 3 (1 logarithmic, 2
// exponential, 0 the salt absent).
struct SaltColumn {
  std::vector<Real> solids, ext{0.05, -0.03}, link{0.3, 150.0, 0.0, 0.0}, lnk{0, 0};
  std::vector<Int> form{1, 2}, ptr{0}, idx{1, 2, 3};
  Real gas = PPUTL_PPGLOB.r(3);
  ~SaltColumn() { PPUTL_PPGLOB.r(3) = gas; }

  // code: the salt's concentration code (0 activity, 2 mole fraction, 3 molality, 5 mass fraction).
  static void shape(Column3& c, Int code) {
    c.nsolid = 1;
    c.cls.push_back(-2);
    c.s[1] = c.s[2] = 1, c.sl1[1] = 1, c.sl1[2] = 0, c.sd[1] = c.sd[2] = 1;
    c.rxset = {0, 1, 1};
    c.rxa = {0, 1, 0, 0, 0, 0, 0}, c.rxb = {1, 1, 0, 0, 0, 0, 0};
    c.rxtype = {code}, c.rxsolid = {3};
    c.stoich = {1.0, 2.0};
  }
  void attach(Fixture& fx) {
    rd3::State& st = fx.o->st;
    const Int n = fx.c.nitem();
    solids.assign(size_t(n), 0.0);
    solids[1] = 0.4, solids[2] = 0.25;
    const auto rv = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
    st.s = RMat(solids.data(), 1, n), st.ext = rv(ext), st.rxlink = rv(link), st.rxlnk = rv(lnk);
    st.rxform = IVec(form.data(), 2), st.rxptr = IVec(ptr.data(), 1);
    st.th.idx = IVec(idx.data(), 3);
    UU_RDREA2.i(8) = 1, UU_RDREA2.i(17) = 2;
    DU_RDREA4.r(2) = 2.0;
    PPUTL_PPGLOB.r(3) = 8314.46;
  }
};

// The salt rows, their extents in the balances and the solids' balances and enthalpies: by hand
// the salt row of stage 2 (logarithmic) and 3 (exponential) on liquid 2's mole fractions, each
// stage's solid balance (its own solid out, stage 2's solid into stage 3 with liquid 1, the
// extent dissolving it); every entry of the
// balances, salt, energy and draw rows (liquid 2's draws of stages 2 and 3 specified as flows in
// moles, mass or standard volume, stage 3's carrying its solids) against central differences, for every salt code, both flow
// formulations and every transform. With the salt absent (form 0) the row is the solid flow over
// the flow scale, its one entry on the solid flow's column, also where item pressures are
// unknowns and follow that column in the row.
class SaltRows : public RigorousFixture<std::tuple<Int, Int>> {
 protected:
  void SetUp() override { load({"WATER", "METHANOL", "NACL(S)"}, "NRTL", false); }
};

TEST_P(SaltRows, BalancesAndSolubilityRowsHoldTheirLawsAndCentralDifferences) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  const auto compared = [](K row, K) {
    return row == K::CMASSBL || row == K::SALTEQ || row == K::ENERGBL || row == K::L1PROD || row == K::L2PROD ||
           row == K::LQPROD;
  };
  for (Int code : {2, 0, 3, 5}) {
    const std::string label = "salt code " + std::to_string(code);
    UU_KDXC13.i(uufw::WATER) = 1, UU_KDXC13.i(uufw::WATERID) = 1;
    SaltColumn sc;
    // The draws' basis: mole, and with the molality and mass-fraction salts standard volume and mass.
    const Int basis = code == 3 ? 2 : code == 5 ? 1 : 0;
    Fixture fx(form, transform, false, 1, false, false, [&](Column3& c) { SaltColumn::shape(c, code); },
               [&](Fixture& f) {
                 sc.attach(f);
                 std::fill(f.b1.begin(), f.b1.end(), basis);
               });
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    ASSERT_TRUE(r.unbuilt.empty()) << label << ": " << r.unbuilt;
    ASSERT_TRUE(r.failed.empty()) << label << ": " << r.failed;
    const rd3::State& st = fx.o->st;
    Int salts = 0, solids = 0;
    for (size_t q = 0; q < r.rows.size(); ++q) {
      const Item& it = r.rows[q];
      const Int j = it.j;
      if (it.kind == K::SALTEQ && code == 2) {
        const Real s2 = st.l2(1, j) + st.l2(2, j), xa = st.l2(1, j) / s2, xb = st.l2(2, j) / s2;
        const Real lnk = 0.3 + 150.0 / st.T(j), sum = std::log(xa) + 2.0 * std::log(xb);
        const Real want = j == 2 ? (lnk - sum) / 2.0 : std::exp(lnk - 2.0) - std::exp(sum - 2.0);
        EXPECT_NEAR(r.f[q], want, 1e-12) << label << " stage " << j;
        ++salts;
      } else if (it.kind == K::CMASSBL && it.a == 3) {
        Real in = 0.0;  // stage 2's solids drawn to stage 3 with its liquid 1
        for (Int e = fx.c.dp1[1]; j == 3 && e < fx.c.dp1[2]; ++e)
          if (fx.c.dd1[size_t(e - 1)] == 3) in += st.f1(e) * sc.solids[1];
        EXPECT_NEAR(r.f[q] * fx.se.f0, in - sc.solids[size_t(j - 1)] - sc.ext[size_t(j - 2)], 1e-12)
            << label << " stage " << j;
        ++solids;
      }
    }
    if (code == 2) {
      EXPECT_EQ(salts, 2) << label;
    }
    EXPECT_EQ(solids, 2) << label << ": stages 2 and 3 hold solids, no other stage receives any";
    compare_rows(fx, 1e-6, label, [](K k) { return k == K::SALTEQ; }, 2, compared);
  }
  // The salt absent from stage 2, present on 3; the same with item pressures unknowns.
  for (bool pressures : {false, true}) {
    const std::string label = pressures ? "absent salt, item pressures" : "absent salt";
    SaltColumn sc;
    sc.form = {0, 1};
    std::vector<Real> pspec, pdrop;
    Fixture fx(form, transform, false, 1, false, false,
               [&](Column3& c) {
                 SaltColumn::shape(c, 2);
                 if (pressures) c.rea9[16] = 2, c.r3x6[5] = 1, c.pend = {3}, c.nodec = {1, 1, 1};
               },
               [&](Fixture& f) {
                 sc.attach(f);
                 rd3::State& st = f.o->st;
                 pspec = {st.P(1), st.P(3)}, pdrop = {st.P(3) - st.P(1)};
                 st.str.pspec = RVec(pspec.data(), 2), st.str.pdrop = RVec(pdrop.data(), 1);
               });
    ASSERT_EQ(fx.c.sh.pv[5], pressures);
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    ASSERT_TRUE(r.unbuilt.empty()) << label << ": " << r.unbuilt;
    Int seen = 0;
    for (size_t q = 0; q < r.rows.size(); ++q)
      if (r.rows[q].kind == K::SALTEQ && r.rows[q].j == 2) {
        EXPECT_NEAR(r.f[q], 0.4 / fx.se.f0, 1e-12) << label;
        ++seen;
      }
    EXPECT_EQ(seen, 1) << label;
    compare_rows(fx, 1e-6, label, [](K k) { return k == K::SALTEQ; }, 2, compared);
  }
  UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0;
}

// A partial condenser whose distillate liquid is drawn from an item holding crystals (the salt
// column's stage 2, crystals with liquid 1; stage 3, crystals with liquid 2; stage 2 again with
// crystals that do not follow the split fractions and all leave with the distillate): the crystals
// are part of the distillate, so the row is (SFV V1 (1 - rho) - rho (SF1 L1 + SF2 L2 + f S)) over
// the flow scale, f the drawn liquid's first fraction (1 when they do not follow it), rho the
// vapour share of the distillate (0.3). By hand, and every entry (the solid flows and the drawn
// fraction among them, the share an unknown of its own) against central differences.
TEST_P(SaltRows, APartialCondensersDistillateTakesTheCrystalsWithTheirLiquid) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  UU_KDXC13.i(uufw::WATER) = 1, UU_KDXC13.i(uufw::WATERID) = 1;
  PXDN_RDR3X4.set(rdr3x4::THREE_PHASE, true);  // liquid 2 of the distillate item is distillate too
  struct Case {
    Int jd;
    bool split;
  };
  for (const Case k : {Case{2, true}, Case{3, true}, Case{2, false}}) {
    const std::string label = "distillate item " + std::to_string(k.jd) + (k.split ? "" : ", crystals whole");
    SaltColumn sc;
    Fixture fx(form, transform, false, 2, false, false,
               [&](Column3& c) {
                 SaltColumn::shape(c, 2);
                 c.r3x6[1] = k.jd;
                 c.sd[size_t(k.jd - 1)] = k.split ? 1 : 0;
                 // Stage 2's liquids send a share of themselves to the distillate.
                 c.d1[1][0].frac = c.d2[1][0].frac = Column3::kFree;
               },
               [&](Fixture& f) { sc.attach(f); });
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    ASSERT_TRUE(r.unbuilt.empty()) << label << ": " << r.unbuilt;
    const rd3::State& st = fx.o->st;
    const Int j = k.jd;
    const Real rho = 0.3, v1 = st.v(1, 1) + st.v(2, 1);
    const Real l1 = st.l1(1, j) + st.l1(2, j), l2 = st.l2(1, j) + st.l2(2, j);
    const Real sf1 = st.f1(fx.c.dp1[size_t(j - 1)]), sf2 = st.f2(fx.c.dp2[size_t(j - 1)]);
    const Real crystals = sc.solids[size_t(j - 1)] * (!k.split ? 1.0 : j == 2 ? sf1 : sf2);
    ASSERT_GT(crystals, 0.0) << label;
    const Real want = (st.fv(fx.c.dpv[0]) * v1 * (1.0 - rho) - rho * (sf1 * l1 + sf2 * l2 + crystals)) / fx.se.f0;
    Int seen = 0;
    for (size_t q = 0; q < r.rows.size(); ++q)
      if (r.rows[q].kind == K::RDVSPEC) {
        EXPECT_NEAR(r.f[q], want, 1e-12) << label;
        ++seen;
      }
    EXPECT_EQ(seen, 1) << label;
    compare_rows(fx, 1e-6, label, [](K k) { return k == K::RDVSPEC; }, 1, [](K row, K) { return row == K::RDVSPEC; });
  }
  UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0;
  PXDN_RDR3X4.set(rdr3x4::THREE_PHASE, false);
}

INSTANTIATE_TEST_SUITE_P(FormsTransforms, SaltRows,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 2)),
                         [](const auto& i) {
                           return "form" + std::to_string(std::get<0>(i.param)) + "_transform" +
                                  std::to_string(std::get<1>(i.param));
                         });

// The reacting column on rigorous properties with its equilibrium 2 A <-> B on basis `code`.
struct RxTwoAToB {
  RxColumn rx;
  Fixture fx;
  RxTwoAToB(Int form, Int code)
      : fx(form, 0, true, 2, false, false,
           [code](Column3& c) {
             RxColumn::shape_with(c, code);
             c.stoich[0] = -2.0;
           },
           [this](Fixture& f) { rx.attach(f); }) {}
};

// Stage j's one chemical-equilibrium row: its residual is want.
void expect_equilibrium_row(const rd3::Rows& r, Int j, Real want, Real tol, const std::string& label) {
  Int seen = 0;
  for (size_t q = 0; q < r.rows.size(); ++q)
    if (r.rows[q].kind == K::RXNEQBL && r.rows[q].j == j) {
      EXPECT_NEAR(r.f[q], want, tol) << label;
      ++seen;
    }
  EXPECT_EQ(seen, 1) << label;
}

// With ideal liquids the generation and the equilibrium rows are checked by hand: the component
// balances of the reacting stages move by nu x (extent + the four power-law rates) over the flow
// scale against the same column without reactions; the equilibrium rows are (ln K - ln x1B + ln
// x1A) / 2 and exp(ln K + ln x1A - 2) - exp(ln x1B - 2). Every entry of both families against
// central differences, for both flow formulations, every flow transform, an ideal and a
// composition-dependent local activity model.
class ReactionRows : public ::testing::TestWithParam<std::tuple<Int, Int>> {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

TEST_P(ReactionRows, GenerationAndEquilibriumMatchTheirLawsAndCentralDifferences) {
  const auto [form, transform] = GetParam();
  for (Int model : {1, 4}) {
    KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = model;
    Fixture plain(form, transform, false);
    std::vector<Real> x0 = plain.p.x;
    const rd3::Rows before = plain.rows(x0, false);
    RxColumn rx;
    Fixture fx(form, transform, false, 1, false, false, RxColumn::shape, [&](Fixture& f) { rx.attach(f); });
    std::vector<Real> x = fx.p.x;
    const rd3::Rows after = fx.rows(x, false);
    ASSERT_TRUE(after.unbuilt.empty()) << after.unbuilt;
    const rd3::State& st = fx.o->st;
    if (model == 1) {
      for (Int j = 2; j <= 3; ++j) {
        const Real T = st.T(j), rg = 8314.46;
        const auto k = [&](int m) { return rx.rk[size_t(m)] * std::pow(T, rx.rn[size_t(m)]) * std::exp(-rx.re[size_t(m)] / (rg * T)); };
        const Real s1 = st.l1(1, j) + st.l1(2, j), s2 = st.l2(1, j) + st.l2(2, j), sv = st.v(1, j) + st.v(2, j);
        const Real tau = rx.taul[size_t(j - 1)], hl = rx.hupl[size_t(j - 1)];
        const bool timed = tau < 1e35;
        const Real h1 = timed ? s1 * tau : hl * s1 / (s1 + s2), h2 = timed ? s2 * tau : hl * s2 / (s1 + s2);
        const Real hc = timed ? (s1 + s2) * tau : hl;
        const Real rate = k(1) * rx.hupv[size_t(j - 1)] * st.v(1, j) / sv +
                          k(2) * hc * (st.l1(1, j) + st.l2(1, j)) / (s1 + s2) + k(3) * h1 * st.l1(1, j) / s1 +
                          k(4) * h2 * std::pow(55.51 * st.l2(1, j) / s2, 1.5);
        const Real gen = rx.ext[size_t(j - 2)] + rate;
        Int seen = 0;
        for (size_t q = 0; q < after.rows.size(); ++q) {
          const Item& r = after.rows[q];
          if (r.j != j) continue;
          if (r.kind == K::CMASSBL) {
            size_t b = 0;
            while (b < before.rows.size() && !(before.rows[b].kind == K::CMASSBL && before.rows[b].j == j &&
                                               before.rows[b].a == r.a))
              ++b;
            ASSERT_LT(b, before.rows.size());
            EXPECT_NEAR(after.f[q] - before.f[b], (r.a == 1 ? -gen : gen) / fx.se.f0, 1e-12) << "stage " << j;
            ++seen;
          } else if (r.kind == K::RXNEQBL) {
            const Real lnk = 0.3 + 150.0 / T, la = std::log(st.l1(1, j) / s1), lb = std::log(st.l1(2, j) / s1);
            const Real want = j == 2 ? (lnk - lb + la) / 2.0 : std::exp(lnk + la - 2.0) - std::exp(lb - 2.0);
            EXPECT_NEAR(after.f[q], want, 1e-12) << "stage " << j;
            ++seen;
          }
        }
        EXPECT_EQ(seen, 3) << "stage " << j;
      }
    }
    reaction_differences(fx, 1e-6, "model " + std::to_string(model));
    // The equilibrium on the combined liquid's mole fractions.
    Fixture both(form, transform, false, 1, false, false, [](Column3& c) { RxColumn::shape_with(c, 32); },
                 [&](Fixture& f) { rx.attach(f); });
    reaction_differences(both, 1e-6, "combined liquid, model " + std::to_string(model));
  }
}

INSTANTIATE_TEST_SUITE_P(FormsTransforms, ReactionRows,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 2)),
                         [](const auto& i) {
                           return "form" + std::to_string(std::get<0>(i.param)) + "_transform" +
                                  std::to_string(std::get<1>(i.param));
                         });

// The combined liquid's activity basis (code 31: both liquids' gamma x over their moles) and its
// mole-fraction code 39 stay on the combined liquid: with ideal local liquids each is the row of
// its mole fractions (code 32) on both reacting stages (code 31 once read liquid 2's fractions, 39
// liquid 1's). With a composition-dependent model every entry against central differences. (Code
// 30 is liquid 2's fugacity: the fugacity tests.)
TEST_P(ReactionRows, TheCombinedLiquidsActivityBasesStayOnTheCombinedLiquid) {
  const Int form = std::get<0>(GetParam()), transform = std::get<1>(GetParam());
  const auto equilibria = [&](Int code, Fixture& fx) {
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    EXPECT_TRUE(r.unbuilt.empty()) << "code " << code << ": " << r.unbuilt;
    std::vector<Real> f;
    for (size_t q = 0; q < r.rows.size(); ++q)
      if (r.rows[q].kind == K::RXNEQBL) f.push_back(r.f[q]);
    return f;
  };
  for (Int model : {1, 4}) {
    KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = model;
    RxColumn rx;
    const auto column = [&](Int code) {
      return std::make_unique<Fixture>(form, transform, false, 1, false, false,
                                        [code](Column3& c) { RxColumn::shape_with(c, code); },
                                        [&](Fixture& f) { rx.attach(f); });
    };
    auto fractions = column(32);
    const std::vector<Real> want = equilibria(32, *fractions);
    ASSERT_EQ(want.size(), 2u);
    for (Int code : {31, 39}) {
      auto fx = column(code);
      const std::vector<Real> got = equilibria(code, *fx);
      ASSERT_EQ(got.size(), want.size()) << "code " << code;
      const bool activity = code != 39 && model != 1;
      for (size_t k = 0; k < got.size(); ++k)
        if (activity) {
          EXPECT_GT(std::fabs(got[k] - want[k]), 1e-6) << "code " << code << ", row " << k;
        } else {
          EXPECT_NEAR(got[k], want[k], 1e-12) << "code " << code << ", row " << k;
        }
      reaction_differences(*fx, 1e-6, "combined liquid code " + std::to_string(code) + ", model " + std::to_string(model));
    }
  }
}

// Basis codes the set-up never stores for a reaction (the combined liquid's 37 and 38, and 40 up)
// are no basis the rows guess at: the request names them instead of solving some other law.
TEST(EquilibriumRows, CodesNoReactionInputStoresNameThemselves) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  for (Int code : {37, 38, 45}) {
    RxColumn rx;
    Fixture fx(1, 0, false, 1, false, false, [code](Column3& c) { RxColumn::shape_with(c, code); },
               [&](Fixture& f) { rx.attach(f); });
    std::vector<Real> x = fx.p.x;
    EXPECT_NE(fx.rows(x, false).unbuilt.find("no reaction input stores"), std::string::npos) << "code " << code;
  }
}

// Two conversion reactions on stages 2 and 3 (the equilibrium column's stages with two liquids):
// A -> B converting a fixed 20 % of the A entering stage 2 (30 % on stage 3), and B -> A whose
// conversion follows 0.5 - 60 / T of the stage.
struct ConversionColumn {
  std::vector<Int> flag{0, 1, 0, 1};
  std::vector<Real> fixed{0.2, 0.0, 0.3, 0.0}, coef{0.0, 0.0, 0.0, 0.0, 0.5, -60.0, 0.0, 0.0};
  static void shape(Column3& c) {
    c.rxset = {0, 1, 1};
    c.rxa = {0, 0, 0, 0, 0, 0, 2}, c.rxb = {0, 0, 0, 0, 0, 0, 1};
    c.rxtype = {0, 0}, c.rxsolid = {0, 0}, c.rxpart = {1, 2};
    c.stoich = {-1.0, 1.0, 1.0, -1.0};
  }
  void attach(Fixture& fx) {
    rd3::State& st = fx.o->st;
    st.cvflag = IVec(flag.data(), 4), st.cvfixed = RVec(fixed.data(), 4), st.cvcoef = RVec(coef.data(), 8);
    UU_RDREA2.i(8) = 2, UU_RDREA2.i(14) = 4;
  }
};

// Each reacting stage's balances move, against the same column without reactions, by nu times
// the conversion times the key component entering the stage (every stream its sources send it,
// read off the plain column's balance: what enters is the residual plus what leaves); the two
// reactions conserve moles. Every entry of the balances (the sources' flows and draw fractions,
// the stage temperature) against central differences, both flow formulations, every transform.
TEST_P(ReactionRows, ConversionsConvertTheirShareOfTheKeyEntering) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  Fixture plain(form, transform, false);
  std::vector<Real> x0 = plain.p.x;
  const rd3::Rows before = plain.rows(x0, false);
  ConversionColumn cv;
  Fixture fx(form, transform, false, 1, false, false, ConversionColumn::shape, [&](Fixture& f) { cv.attach(f); });
  std::vector<Real> x = fx.p.x;
  const rd3::Rows after = fx.rows(x, false);
  ASSERT_TRUE(after.unbuilt.empty()) << after.unbuilt;
  ASSERT_EQ(after.rows.size(), before.rows.size());
  const rd3::State& st = fx.o->st;
  const Real f0 = fx.se.f0;
  for (Int j = 2; j <= 3; ++j) {
    Real in[2] = {}, diff[2] = {};
    Int seen = 0;
    for (size_t q = 0; q < before.rows.size(); ++q) {
      const Item& r = before.rows[q];
      if (r.kind != K::CMASSBL || r.j != j) continue;
      const Int i = r.a;
      const Real out = (fx.lay->L1(j) ? st.l1(i, j) : 0.0) + (fx.lay->L2(j) ? st.l2(i, j) : 0.0) +
                       (fx.lay->V(j) ? st.v(i, j) : 0.0);
      in[i - 1] = before.f[q] * f0 + out;
      diff[i - 1] = (after.f[q] - before.f[q]) * f0;
      ++seen;
    }
    ASSERT_EQ(seen, 2);
    const Real c2 = std::clamp(0.5 - 60.0 / st.T(j), 0.0, 1.0), c1 = j == 2 ? 0.2 : 0.3;
    EXPECT_GT(in[0], 0.0);
    EXPECT_NEAR(diff[0], -c1 * in[0] + c2 * in[1], 1e-12 * (in[0] + in[1])) << "stage " << j;
    EXPECT_NEAR(diff[0] + diff[1], 0.0, 1e-13 * (in[0] + in[1])) << "stage " << j;
  }
  compare_rows(fx, 1e-6, "conversions", [](K) { return false; }, 0,
               [](K row, K) { return row == K::CMASSBL; });
}

// A reaction whose product B the vapour cannot hold (component 2 out of the vapour) while the
// reaction moves with the vapour's flows: B's balance has no vapour columns, so the row leaves
// those entries out and is its derivatives wherever the pattern holds one. Before, they went into
// the row as entries outside the pattern, failing every Jacobian request of such a column.
void out_of_vapour_differences(Fixture& fx, const std::string& label) {
  for (Int j = 1; j <= fx.c.nitem(); ++j) fx.o->st.v(2, j) = 0.0;
  std::vector<Real> x = fx.p.x;
  const rd3::Rows an = fx.rows(x, true);
  ASSERT_TRUE(an.stray.empty()) << label << ": " << an.stray;
  ASSERT_TRUE(an.unbuilt.empty()) << label << ": " << an.unbuilt;
  Catalogue cat;
  cat.in_rows = true;
  fx.lay->equations(cat);
  const auto vapour = [](K k) { return k == K::CVAP || k == K::TVAP || k == K::VSDR; };
  expect_central_differences(
      cat, an.values, fx.c.sh.offs_var, x, [&](std::vector<Real>& xs) { return fx.rows(xs, false).f; },
      [&](size_t q, size_t k) {
        return cat.rows[q].kind == K::CMASSBL && !(cat.rows[q].a == 2 && vapour(fx.p.items[k].kind));
      },
      1e-6, label + ": ");
}

// The conversions with B kept out of the vapour: the A converted into B still counts the A the
// vapour brings (the residual keeps it and the balances close).
TEST_P(ReactionRows, AConversionsProductOutOfTheVapourKeepsItsRowsPattern) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  const auto out_of_vapour = [](Column3& c) { c.cls = {0, -1}; };
  ConversionColumn cv;
  Fixture fx(form, transform, false, 1, false, false,
             [&](Column3& c) { ConversionColumn::shape(c), out_of_vapour(c); }, [&](Fixture& f) { cv.attach(f); });
  out_of_vapour_differences(fx, "conversions");
  // Stage 2 converts 20 % of the A entering it, the vapour's A among it, into B; B converts back
  // by 0.5 - 60 / T of the B entering (none with the vapour).
  Fixture plain(form, transform, false, 1, false, false, out_of_vapour);
  for (Int j = 1; j <= plain.c.nitem(); ++j) plain.o->st.v(2, j) = 0.0;
  std::vector<Real> x = fx.p.x, x0 = plain.p.x;
  const rd3::Rows r = fx.rows(x, false), before = plain.rows(x0, false);
  ASSERT_EQ(before.rows.size(), r.rows.size());
  const rd3::State& st = fx.o->st;
  Real vin = 0.0, in[2] = {}, d_b = 0.0;
  for (Int t = fx.c.ls.ipv(2); t < fx.c.ls.ipv(3); ++t) vin += st.fv(fx.c.ls.iev(t)) * st.v(1, fx.c.ls.isv(t));
  for (size_t q = 0; q < r.rows.size(); ++q) {
    const Item& it = r.rows[q];
    if (it.kind != K::CMASSBL || it.j != 2) continue;
    const Real out = st.l1(it.a, 2) + st.l2(it.a, 2) + (it.a == 1 ? st.v(1, 2) : 0.0);
    in[it.a - 1] = before.f[q] * fx.se.f0 + out;
    if (it.a == 2) d_b = (r.f[q] - before.f[q]) * fx.se.f0;
  }
  ASSERT_GT(vin, 0.0);
  EXPECT_GT(in[0], vin);
  const Real c2 = std::clamp(0.5 - 60.0 / st.T(2), 0.0, 1.0);
  EXPECT_NEAR(d_b, 0.2 * in[0] - c2 * in[1], 1e-12 * (in[0] + in[1]));
}

// The power-law reactions with B kept out of the vapour, the vapour held for a residence time on
// stage 2 (its hold-up, and with it the vapour reaction's rate, moves with every vapour flow).
TEST_P(ReactionRows, ARateLawsProductOutOfTheVapourKeepsItsRowsPattern) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  RxColumn rx;
  Fixture fx(form, transform, false, 1, false, false,
             [](Column3& c) {
               RxColumn::shape(c);
               c.cls = {0, -1};
             },
             [&](Fixture& f) {
               rx.attach(f);
               rx.tauv[1] = 0.3;
             });
  out_of_vapour_differences(fx, "rate laws");
}

// The equilibrium on mass fractions and on molalities (component 1 the water), of liquid 1, liquid
// 2, the vapour (mass) and the combined liquid: on stage 2 (logarithmic form) the row is
// (ln K - ln c_B + ln c_A) / 2 with c = x M / (mean weight) or, for the molality, c_B = x_B /
// (x_w M_w / 1000) and the water's own x_w; every entry against central differences.
TEST_P(ReactionRows, MassFractionAndMolalityBasesOfTheEquilibrium) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  UU_KDXC13.i(uufw::WATER) = 1;
  for (Int code : {5, 3, 15, 25, 23, 35, 33}) {
    const std::string label = "basis code " + std::to_string(code);
    RxColumn rx;
    Fixture fx(form, transform, false, 1, false, false, [&](Column3& c) { RxColumn::shape_with(c, code); },
               [&](Fixture& f) { rx.attach(f); });
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    ASSERT_TRUE(r.unbuilt.empty()) << label << ": " << r.unbuilt;
    const rd3::State& st = fx.o->st;
    const bool molal = code % 10 == 3;
    // The basis phase's component flows on stage 2.
    const auto flow = [&](Int i) {
      const Int d = code / 10;
      return d == 0 ? st.l1(i, 2) : d == 1 ? st.v(i, 2) : d == 2 ? st.l2(i, 2) : st.l1(i, 2) + st.l2(i, 2);
    };
    const Real fa = flow(1), fb = flow(2), ma = CMPMW(1), mb = CMPMW(2);
    const Real dlnc = molal ? std::log(fb / fa) - std::log(ma / 1000.0) - std::log(fa / (fa + fb))
                            : std::log(fb * mb) - std::log(fa * ma);
    Int seen = 0;
    for (size_t q = 0; q < r.rows.size(); ++q)
      if (r.rows[q].kind == K::RXNEQBL && r.rows[q].j == 2) {
        EXPECT_NEAR(r.f[q], (0.3 + 150.0 / st.T(2) - dlnc) / 2.0, 1e-12) << label;
        ++seen;
      }
    EXPECT_EQ(seen, 1) << label;
    reaction_differences(fx, 1e-6, label);
  }
  // Without water there is no molality: the row names itself.
  UU_KDXC13.i(uufw::WATER) = 0;
  RxColumn rx;
  Fixture fx(form, transform, false, 1, false, false, [&](Column3& c) { RxColumn::shape_with(c, 3); },
             [&](Fixture& f) { rx.attach(f); });
  std::vector<Real> x = fx.p.x;
  EXPECT_NE(fx.rows(x, false).unbuilt.find("molality"), std::string::npos);
}

// A reactant with no flow at all in the equilibrium's basis phase (A in liquid 1 of both reacting
// stages): its concentration is floored at 1e-35 in the residual, and each entry along the flows
// divides by the flows floored at 1e-35, so that the Jacobian stays finite. Stage 2 (logarithmic)
// is (ln K - ln x_B + ln 1e-35) / 2 with the entry on A's flow 1 / (2 x 1e-35); stage 3's
// exponential row keeps the floored exponent, its entry on A's flow exp(ln K - 2) + exp(-2) / S
// (S liquid 1's flow, all B). Mole fractions
// (code 2) and activities (code 0, ideal liquids), both flow formulations.
TEST(EquilibriumRows, AReactantWithoutFlowKeepsItsEntriesFinite) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  for (Int form : {1, 2})
    for (Int code : {2, 0}) {
      const std::string label = "form " + std::to_string(form) + ", code " + std::to_string(code);
      RxColumn rx;
      Fixture fx(
          form, 0, false, 1, false, false, [&](Column3& c) { RxColumn::shape_with(c, code); },
          [&](Fixture& f) { rx.attach(f); });
      std::vector<Real> x = fx.p.x;
      for (Int j = 2; j <= 3; ++j) x[size_t(find(fx.p, K::CLQ1, j, 1))] = 0.0;
      const rd3::Rows an = fx.rows(x, true);
      ASSERT_TRUE(an.unbuilt.empty()) << label << ": " << an.unbuilt;
      for (const Real v : an.values) ASSERT_TRUE(std::isfinite(v)) << label;
      const rd3::Rows r = fx.rows(x, false);
      Catalogue cat;
      cat.in_rows = true;
      fx.lay->equations(cat);
      const rd3::State& st = fx.o->st;
      size_t at = 0;
      Int seen = 0;
      for (size_t q = 0; q < cat.rows.size(); ++q) {
        for (size_t e = 0; e < cat.cols[q].size(); ++e, ++at) {
          const Item& row = cat.rows[q];
          if (row.kind != K::RXNEQBL) continue;
          const Item& var = fx.p.items[size_t(cat.cols[q][e] - fx.c.sh.offs_var - 1)];
          if (var.kind != K::CLQ1 || var.j != row.j || var.a != 1) continue;
          const Real lnk = 0.3 + 150.0 / st.T(row.j);
          // On stage 3 liquid 1 is all B: its side exp(ln x_B - 2) moves with A's flow by 1 / S.
          const Real want = row.j == 2 ? 0.5e35 : std::exp(lnk - 2.0) + std::exp(-2.0) / st.l1(2, 3);
          EXPECT_NEAR(an.values[at], want, 1e-9 * want) << label << ", stage " << row.j;
          ++seen;
        }
      }
      EXPECT_EQ(seen, 2) << label;
      const Real lnk = 0.3 + 150.0 / st.T(2), lb = std::log(st.l1(2, 2) / (st.l1(1, 2) + st.l1(2, 2)));
      expect_equilibrium_row(r, 2, (lnk - lb + std::log(1.0e-35)) / 2.0, 1e-12, label);
    }
}

// Equilibria on fugacities on the local models: the vapour's y phiV P (basis codes 18, and 17 over
// the reference pressure) with phiV the vapour coefficients the last fit kept, held through the
// solve; a liquid's K x phiV P, its fugacity in the vapour at equilibrium with the local K-value
// (codes 7, 8, 27, 28, and 30, liquid 2's FUGACITY over the reference pressure). The vapour's rows
// by hand on stage 2; every entry of every code against central differences, the K-value's
// derivatives among them.
TEST_P(ReactionRows, FugacityBasesOnTheLocalModels) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  for (Int code : {7, 8, 17, 18, 27, 28, 30}) {
    const std::string label = "basis code " + std::to_string(code);
    RxColumn rx;
    std::vector<Real> phv;
    Fixture fx(form, transform, false, 1, false, false, [&](Column3& c) { RxColumn::shape_with(c, code); },
               [&](Fixture& f) {
                 rx.attach(f);
                 const Int n = f.o->st.T.size();
                 for (Int k = 1; k <= n; ++k) phv.insert(phv.end(), {0.97 - 0.01 * Real(k), 0.9 - 0.02 * Real(k)});
                 f.o->st.th.phv = RMat(phv.data(), 2, n);
               });
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    ASSERT_TRUE(r.unbuilt.empty()) << label << ": " << r.unbuilt;
    const rd3::State& st = fx.o->st;
    const Int j = 2;
    if (code / 10 == 1) {
      const Real lnp = std::log(st.P(j)) - (code == 17 ? std::log(PPUTL_PPGLOB.r(1)) : 0.0);
      const Real sv = st.v(1, j) + st.v(2, j);
      const Real lna = std::log(st.v(1, j) / sv * (0.97 - 0.01 * Real(j))) + lnp;
      const Real lnb = std::log(st.v(2, j) / sv * (0.9 - 0.02 * Real(j))) + lnp;
      expect_equilibrium_row(r, j, (0.3 + 150.0 / st.T(j) - lnb + lna) / 2.0, 1e-12, label);
    }
    reaction_differences(fx, 1e-6, label);
  }
}

// The four rate groups on mass fractions and molalities (component 1 the water): the vapour's and
// the combined liquid's mass fractions, liquid 1's molality (water divided too: 1000 / M_w for the
// water itself), liquid 2's mass fraction (exponent 1.5). The component balances of stage 2 move by nu x (extent
// + the four rates) against the column without reactions; every entry against central differences.
TEST_P(ReactionRows, MassFractionAndMolalityBasesOfTheRateLaws) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  UU_KDXC13.i(uufw::WATER) = 1;
  Fixture plain(form, transform, false);
  std::vector<Real> x0 = plain.p.x;
  const rd3::Rows before = plain.rows(x0, false);
  RxColumn rx;
  Fixture fx(form, transform, false, 1, false, false,
             [](Column3& c) {
               RxColumn::shape(c);
               c.rxtype = {0, 15, 35, 3, 25};
             },
             [&](Fixture& f) { rx.attach(f); });
  std::vector<Real> x = fx.p.x;
  const rd3::Rows after = fx.rows(x, false);
  ASSERT_TRUE(after.unbuilt.empty()) << after.unbuilt;
  const rd3::State& st = fx.o->st;
  const Int j = 2;
  const Real T = st.T(j), rg = 8314.46, ma = CMPMW(1), mb = CMPMW(2);
  const auto k = [&](int m) { return rx.rk[size_t(m)] * std::pow(T, rx.rn[size_t(m)]) * std::exp(-rx.re[size_t(m)] / (rg * T)); };
  const auto mass = [&](Real a, Real b) { return a * ma / (a * ma + b * mb); };
  const Real s1 = st.l1(1, j) + st.l1(2, j), s2 = st.l2(1, j) + st.l2(2, j);
  const Real tau = rx.taul[size_t(j - 1)];  // stage 2 holds its liquid for a residence time
  const Real rate = k(1) * rx.hupv[size_t(j - 1)] * mass(st.v(1, j), st.v(2, j)) +
                    k(2) * (s1 + s2) * tau * mass(st.l1(1, j) + st.l2(1, j), st.l1(2, j) + st.l2(2, j)) +
                    k(3) * s1 * tau * 1000.0 / ma + k(4) * s2 * tau * std::pow(mass(st.l2(1, j), st.l2(2, j)), 1.5);
  const Real gen = rx.ext[0] + rate;
  Int seen = 0;
  for (size_t q = 0; q < after.rows.size(); ++q) {
    const Item& r = after.rows[q];
    if (r.j != j || r.kind != K::CMASSBL) continue;
    size_t b = 0;
    while (b < before.rows.size() && !(before.rows[b].kind == K::CMASSBL && before.rows[b].j == j && before.rows[b].a == r.a))
      ++b;
    ASSERT_LT(b, before.rows.size());
    EXPECT_NEAR(after.f[q] - before.f[b], (r.a == 1 ? -gen : gen) / fx.se.f0, 1e-12) << "component " << r.a;
    ++seen;
  }
  EXPECT_EQ(seen, 2);
  reaction_differences(fx, 1e-6, "mass and molality rates");
  // The combined liquid's molality, liquid 1's mass fraction, liquid 2's molality.
  Fixture other(form, transform, false, 1, false, false,
                [](Column3& c) {
                  RxColumn::shape(c);
                  c.rxtype = {0, 15, 33, 5, 23};
                },
                [&](Fixture& f) { rx.attach(f); });
  reaction_differences(other, 1e-6, "the other liquids' bases");
}

// The same reactions on the property monitor's activities (water and 1-butanol, NRTL).
TEST_P(RigorousEquilibrium, ReactionRowsMatchCentralDifferences) {
  const auto [form, sets] = GetParam();
  RxColumn rx;
  Fixture fx(form, 0, true, 2, false, false, RxColumn::shape, [&](Fixture& f) { rx.attach(f); });
  reaction_differences(fx, sets ? 1e-5 : 2e-4, "rigorous reactions");
}

// Equilibria per volume on stage 2 of the water-butanol column, 2 A <-> B so that the volume does
// not cancel: moles per volume of liquid 1 (basis code 4), the vapour (14), liquid 2 (24) and the
// combined liquid (34: both liquids' volume over their moles, (S1 V1 + S2 V2) / (S1 + S2)), and
// mass per volume (6, 16, 26, 36). The row is (ln K - ln c_B + 2 ln c_A) / 2 with c = x / V (x M / V),
// V the property system's molar volume of the phase at the stage's T, P and composition; every
// entry against central differences.
TEST_P(RigorousEquilibrium, PerVolumeBasesReadThePhasesMolarVolumes) {
  const auto [form, sets] = GetParam();
  for (Int code : {4, 14, 24, 34, 6, 16, 26, 36}) {
    const std::string label = "basis code " + std::to_string(code);
    RxTwoAToB two(form, code);
    Fixture& fx = two.fx;
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    ASSERT_TRUE(r.unbuilt.empty()) << label << ": " << r.unbuilt;
    const rd3::State& st = fx.o->st;
    const Int j = 2, d = code / 10;
    const Real t = st.T(j), p = st.P(j);
    const auto phase_volume = [&](props::Phase ph, Real a, Real b) {
      Real v = 0.0;
      const std::vector<Real> z{a / (a + b), b / (a + b)};
      EXPECT_EQ(mix_.volume(ph, t, p, z, v), 0) << label;
      return v;
    };
    Real fa = 0.0, fb = 0.0, v = 0.0;
    if (d == 0) fa = st.l1(1, j), fb = st.l1(2, j), v = phase_volume(props::Phase::Liquid, fa, fb);
    if (d == 1) fa = st.v(1, j), fb = st.v(2, j), v = phase_volume(props::Phase::Vapour, fa, fb);
    if (d == 2) fa = st.l2(1, j), fb = st.l2(2, j), v = phase_volume(props::Phase::Liquid, fa, fb);
    if (d == 3) {
      const Real s1 = st.l1(1, j) + st.l1(2, j), s2 = st.l2(1, j) + st.l2(2, j);
      fa = st.l1(1, j) + st.l2(1, j), fb = st.l1(2, j) + st.l2(2, j);
      v = (s1 * phase_volume(props::Phase::Liquid, st.l1(1, j), st.l1(2, j)) +
           s2 * phase_volume(props::Phase::Liquid, st.l2(1, j), st.l2(2, j))) / (s1 + s2);
    }
    // A vapour's molar volume is near R T / P; a liquid's some hundredths of a cubic metre per kmol.
    if (d == 1) EXPECT_NEAR(v, 8314.46 * t / p, 0.1 * 8314.46 * t / p) << label;
    else EXPECT_TRUE(v > 0.01 && v < 0.2) << label << ": " << v;
    const bool mass = code % 10 == 6;
    const Real ma = mass ? CMPMW(1) : 1.0, mb = mass ? CMPMW(2) : 1.0;
    const Real lna = std::log(fa / (fa + fb) * ma / v), lnb = std::log(fb / (fa + fb) * mb / v);
    expect_equilibrium_row(r, j, (0.3 + 150.0 / t - lnb + 2.0 * lna) / 2.0, 1e-10, label);
    reaction_differences(fx, sets ? 1e-5 : 2e-4, label);
  }
}

// Equilibria on fugacities on stage 2 of the water-butanol column, 2 A <-> B: liquid 1's x phi P
// (basis code 7) and over the reference pressure (8), the vapour's y phi P over it (17) and not
// (18), liquid 2's (27, and over it 28 and 30, liquid 2's FUGACITY), phi the property system's
// fugacity coefficient of the phase at the stage's T, P and composition. The row is (ln K - ln f_B
// + 2 ln f_A) / 2; every entry against central differences.
TEST_P(RigorousEquilibrium, FugacityBasesReadThePhasesFugacityCoefficients) {
  const auto [form, sets] = GetParam();
  for (Int code : {7, 8, 17, 18, 27, 28, 30}) {
    const std::string label = "basis code " + std::to_string(code);
    RxTwoAToB two(form, code);
    Fixture& fx = two.fx;
    std::vector<Real> x = fx.p.x;
    const rd3::Rows r = fx.rows(x, false);
    ASSERT_TRUE(r.unbuilt.empty()) << label << ": " << r.unbuilt;
    const rd3::State& st = fx.o->st;
    const Int j = 2, d = code == 30 ? 2 : code / 10;
    const Real t = st.T(j), p = st.P(j);
    const RMat& f = d == 0 ? st.l1 : d == 1 ? st.v : st.l2;
    const std::vector<Real> z{f(1, j) / (f(1, j) + f(2, j)), f(2, j) / (f(1, j) + f(2, j))};
    std::vector<Real> lnphi(2);
    ASSERT_EQ(mix_.lnphi(d == 1 ? props::Phase::Vapour : props::Phase::Liquid, t, p, z, lnphi), 0) << label;
    const bool ref = code == 8 || code == 17 || code == 28 || code == 30;
    const Real lnp = std::log(p) - (ref ? std::log(PPUTL_PPGLOB.r(1)) : 0.0);
    const Real lna = std::log(z[0]) + lnphi[0] + lnp, lnb = std::log(z[1]) + lnphi[1] + lnp;
    expect_equilibrium_row(r, j, (0.3 + 150.0 / t - lnb + 2.0 * lna) / 2.0, 1e-10, label);
    reaction_differences(fx, sets ? 1e-5 : 2e-4, label);
  }
}

// Rate laws per volume on the same column: the vapour's moles per volume (code 14), the combined
// liquid's (34), liquid 1's (4), liquid 2's mass per volume (26, exponent 1.5), each rate k H c_A^e
// with c = z / v (M z / v) and v the property system's molar volume of the group's phase (the
// combined liquid's both liquids' volume over their moles). The component balances of stage 2
// move by nu x (extent + the four rates) against the column without reactions; every entry
// against central differences.
TEST_P(RigorousEquilibrium, PerVolumeBasesOfTheRateLaws) {
  const auto [form, sets] = GetParam();
  Fixture plain(form, 0, true, 2);
  std::vector<Real> x0 = plain.p.x;
  const rd3::Rows before = plain.rows(x0, false);
  RxColumn rx;
  Fixture fx(form, 0, true, 2, false, false,
             [](Column3& c) {
               RxColumn::shape(c);
               c.rxtype = {0, 14, 34, 4, 26};
             },
             [&](Fixture& f) { rx.attach(f); });
  std::vector<Real> x = fx.p.x;
  const rd3::Rows after = fx.rows(x, false);
  ASSERT_TRUE(after.unbuilt.empty()) << after.unbuilt;
  const rd3::State& st = fx.o->st;
  const Int j = 2;
  const Real T = st.T(j), P = st.P(j), rg = 8314.46, ma = CMPMW(1);
  const auto k = [&](int m) { return rx.rk[size_t(m)] * std::pow(T, rx.rn[size_t(m)]) * std::exp(-rx.re[size_t(m)] / (rg * T)); };
  const auto volume = [&](props::Phase ph, Real a, Real b) {
    Real v = 0.0;
    const std::vector<Real> z{a / (a + b), b / (a + b)};
    EXPECT_EQ(mix_.volume(ph, T, P, z, v), 0);
    return v;
  };
  const Real s1 = st.l1(1, j) + st.l1(2, j), s2 = st.l2(1, j) + st.l2(2, j), sv = st.v(1, j) + st.v(2, j);
  const Real v1 = volume(props::Phase::Liquid, st.l1(1, j), st.l1(2, j));
  const Real v2 = volume(props::Phase::Liquid, st.l2(1, j), st.l2(2, j));
  const Real vv = volume(props::Phase::Vapour, st.v(1, j), st.v(2, j)), vm = (s1 * v1 + s2 * v2) / (s1 + s2);
  const Real tau = rx.taul[size_t(j - 1)];
  const Real rate = k(1) * rx.hupv[size_t(j - 1)] * st.v(1, j) / sv / vv +
                    k(2) * (s1 + s2) * tau * (st.l1(1, j) + st.l2(1, j)) / (s1 + s2) / vm +
                    k(3) * s1 * tau * st.l1(1, j) / s1 / v1 + k(4) * s2 * tau * std::pow(ma * st.l2(1, j) / s2 / v2, 1.5);
  const Real gen = rx.ext[0] + rate;
  Int seen = 0;
  for (size_t q = 0; q < after.rows.size(); ++q) {
    const Item& r = after.rows[q];
    if (r.j != j || r.kind != K::CMASSBL) continue;
    size_t b = 0;
    while (b < before.rows.size() && !(before.rows[b].kind == K::CMASSBL && before.rows[b].j == j && before.rows[b].a == r.a))
      ++b;
    ASSERT_LT(b, before.rows.size());
    EXPECT_NEAR(after.f[q] - before.f[b], (r.a == 1 ? -gen : gen) / fx.se.f0, 1e-12) << "component " << r.a;
    ++seen;
  }
  EXPECT_EQ(seen, 2);
  reaction_differences(fx, sets ? 1e-5 : 2e-4, "rate laws per volume");
}

INSTANTIATE_TEST_SUITE_P(TwoLiquids, RigorousEquilibrium,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Bool()), [](const auto& i) {
                           return "form" + std::to_string(std::get<0>(i.param)) +
                                  (std::get<1>(i.param) ? "_property_sets" : "_differences");
                         });

// The same rows (equilibria of both pairs and the liquids, the vapour temperature, energy, the
// partial condenser) on the property monitor's other kinds of method: ideal liquids (benzene and
// toluene: Raoult, fugacity coefficients of composition alone through none) and an equation of
// state (Peng-Robinson, n-hexane and n-heptane, whose liquid root exists at the column's 360-380 K
// and 1 bar; both liquids are that root at their compositions). Every entry against central
// differences, from property sets and by the routines' own differences.
struct RigorousMethod {
  const char* name;
  std::vector<std::string> comps;
  const char* method;
};
const RigorousMethod kRigorousMethods[] = {{"ideal", {"benzene", "toluene"}, "IDEAL"},
                                           {"eos", {"n-hexane", "n-heptane"}, "PENG-ROB"}};

class RigorousMethods : public RigorousFixture<std::tuple<RigorousMethod, Int, bool>> {
 protected:
  void SetUp() override {
    const RigorousMethod& me = std::get<0>(GetParam());
    load(me.comps, me.method, std::get<2>(GetParam()));
  }
};

TEST_P(RigorousMethods, EveryEntryMatchesCentralDifferences) {
  const auto& [me, form, sets] = GetParam();
  for (Int transform : {0, 2}) {
    Fixture fx(form, transform, true, 2, false, transform == 2);
    central_differences(fx, sets ? 1e-5 : 2e-4, me.name);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, RigorousMethods,
                         ::testing::Combine(::testing::ValuesIn(kRigorousMethods), ::testing::Values(1, 2),
                                            ::testing::Bool()),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).name) + "_form" +
                                  std::to_string(std::get<1>(i.param)) +
                                  (std::get<2>(i.param) ? "_property_sets" : "_differences");
                         });

// Stage efficiencies (the efficiency switch): E K x - y and E1 K3 x1 - E2 x2; stage 2 owns the
// efficiency unknown of component 1 and stage 3 follows it; the entries on that unknown included.
TEST(EquilibriumRows, EfficienciesScaleTheKValueTerm) {
  Column3::clear_records();
  for (Int model : {1, 4})
    for (Int form : {1, 2}) {
      KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = model;
      KDXR_RDREA8.i(rdrea8::EFF_VARY) = 1;  // efficiencies follow their anchors
      Fixture fx(form, 1, false, 1, false, false, [](Column3& c) {
        c.effon = true;
        c.nef1[1] = 1;
        c.complist = {1, 2};
        c.e1code.assign(size_t(2 * c.nitem()), 0), c.e1own = c.e1code, c.e1off = c.e1code, c.e1comp = c.e1code;
        c.e1code[2] = 2, c.e1own[2] = 2, c.e1comp[2] = 1;  // stage 2, component 1: an unknown
        c.e1code[4] = 2, c.e1own[4] = 2, c.e1comp[4] = 1;  // stage 3, component 1: follows stage 2
      });
      central_differences(fx, 1e-6, "efficiencies");
      if (model != 1) continue;
      std::vector<Real> x = fx.p.x;
      const rd3::Rows r = fx.rows(x, false);
      const rd3::State& st = fx.o->st;
      const rd3::Thermo& th = st.th;
      EXPECT_EQ(st.e1(1, 3), st.e1(1, 2));
      Int seen = 0;
      for (size_t k = 0; k < r.rows.size(); ++k)
        if (r.rows[k].kind == K::L1VEQBL && r.rows[k].j == 3 && r.rows[k].a == 1) {
          ++seen;
          const Real x1 = st.l1(1, 3) / (st.l1(1, 3) + st.l1(2, 3)), y = st.v(1, 3) / (st.v(1, 3) + st.v(2, 3));
          const Real kv = th.alfa1(1, 3) * std::exp(th.akb1(3) + th.bkb1(3) * (1 / st.T(3) - 1 / th.tref(3)));
          EXPECT_NEAR(r.f[k], st.e1(1, 3) * kv * x1 - y, 1e-12);
        }
      EXPECT_EQ(seen, 1);
    }
}

// One set of efficiencies for both liquids (the stage efficiencies of a three-phase column):
// E K1 x1 - y and E K2 x2 - y with the same E, the second liquid owning no efficiency unknowns of
// its own; its rows move with the first liquid's (stage 2 owns component 1's, stage 3 follows).
// Each vapour-liquid row by hand, and every entry against central differences, the second
// liquid's rows' entries on the shared unknown among them.
TEST(EquilibriumRows, OneEfficiencySetServesBothLiquids) {
  for (Int form : {1, 2}) {
    Column3::clear_records();
    KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
    KDXR_RDREA8.i(rdrea8::EFF_VARY) = 1;
    PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 1;
    Fixture fx(form, 1, false, 1, false, false, [](Column3& c) {
      c.effon = true, c.oneset = true;
      c.nef1[1] = 1;
      c.complist = {1, 2};
      c.e1code.assign(size_t(2 * c.nitem()), 0), c.e1own = c.e1code, c.e1off = c.e1code, c.e1comp = c.e1code;
      c.e1code[2] = 2, c.e1own[2] = 2, c.e1comp[2] = 1;
      c.e1code[4] = 2, c.e1own[4] = 2, c.e1comp[4] = 1;
    }, [](Fixture& f) { std::copy(f.o->e1.begin(), f.o->e1.end(), f.o->e2.begin()); });
    const std::string label = "one set, form " + std::to_string(form);
    central_differences(fx, 1e-6, label);
    std::vector<Real> x = fx.p.x;
    for (size_t k = 0; k < x.size(); ++k)
      if (fx.p.items[k].kind == K::EFF1) x[k] = 0.45;
    const rd3::Rows r = fx.rows(x, false);
    ASSERT_TRUE(r.unbuilt.empty()) << r.unbuilt;
    const rd3::State& st = fx.o->st;
    const rd3::Thermo& th = st.th;
    EXPECT_EQ(st.e2(1, 2), 0.45) << label;
    EXPECT_EQ(st.e2(1, 3), 0.45) << label;
    Int seen = 0;
    for (size_t k = 0; k < r.rows.size(); ++k) {
      const Item& it = r.rows[k];
      if (it.kind != K::L2VEQBL) continue;
      const Int j = it.j, i = it.a;
      const Real x2 = st.l2(i, j) / (st.l2(1, j) + st.l2(2, j)), y = st.v(i, j) / (st.v(1, j) + st.v(2, j));
      const Real kv = th.alfa2(i, j) * std::exp(th.akb2(j) + th.bkb2(j) * (1 / st.T(j) - 1 / th.tref(j)));
      EXPECT_NEAR(r.f[k], st.e1(i, j) * kv * x2 - y, 1e-12) << label << ": stage " << j << " component " << i;
      ++seen;
    }
    EXPECT_EQ(seen, 4) << label;
  }
}

// Murphree stages: y = y_in + E (K x - y_in), y_in the mixed vapour entering the stage. Stage 3
// sends its vapour to stage 2 and part of it past stage 2 to stage 1, so stage 1's entering vapour
// mixes two sources by their draw fractions; stage 3 has no vapour entering and keeps K x - y
// although it is flagged. Stage 2 owns an efficiency unknown of component 1, so its entries on E
// (K x - y_in) are checked with the rest.
TEST(EquilibriumRows, MurphreeStagesReadTheVapourEnteringThem) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  for (Int form : {1, 2})
    for (Int code : {0, 2}) {
      Fixture fx(
          form, code, false, 1, false, false,
          [](Column3& c) {
            c.efs = {1, 1, 1};
            c.dv[2] = {{0, 0.0}, {2, Column3::kFree}, {1, Column3::kFree}};
            c.nef1[1] = 1;
            c.complist = {1, 2};
            c.e1code.assign(size_t(2 * c.nitem()), 0), c.e1own = c.e1code, c.e1off = c.e1code, c.e1comp = c.e1code;
            c.e1code[2] = 2, c.e1own[2] = 2, c.e1comp[2] = 1;
          },
          [](Fixture& f) {
            for (auto* e : {&f.o->e1, &f.o->e2})
              for (size_t k = 0; k < e->size(); ++k) (*e)[k] = 0.55 + 0.1 * Real(k % 4);
          });
      const std::string label = "Murphree, form " + std::to_string(form) + ", transform " + std::to_string(code);
      central_differences(fx, 1e-6, label);
      std::vector<Real> x = fx.p.x;
      const rd3::Rows r = fx.rows(x, false);
      const rd3::State& st = fx.o->st;
      const rd3::Thermo& th = st.th;
      const Int nc = 2;
      const auto frac = [&](const RMat& m, Int i, Int j) { return m(i, j) / (m(1, j) + m(2, j)); };
      const auto vflow = [&](Int j) { return st.v(1, j) + st.v(2, j); };
      // Stage 3's vapour draw entries 2 (to stage 2) and 3 (to stage 1); stage 2's entry 2 (to 1).
      const Int e32 = fx.c.dpv[2] + 1, e31 = fx.c.dpv[2] + 2, e21 = fx.c.dpv[1] + 1;
      ASSERT_GT(st.fv(e31), 0.0);
      Int seen = 0;
      for (size_t k = 0; k < r.rows.size(); ++k) {
        const Item& it = r.rows[k];
        if (it.kind != K::L1VEQBL && it.kind != K::L2VEQBL) continue;
        const Int j = it.j, i = it.a;
        const bool one = it.kind == K::L1VEQBL;
        const RMat& xl = one ? st.l1 : st.l2;
        const Real kv = one ? th.alfa1(i, j) * std::exp(th.akb1(j) + th.bkb1(j) * (1 / st.T(j) - 1 / th.tref(j)))
                            : th.alfa2(i, j) * std::exp(th.akb2(j) + th.bkb2(j) * (1 / st.T(j) - 1 / th.tref(j)));
        const Real E = one ? st.e1(i, j) : st.e2(i, j);
        const Real y = frac(st.v, i, j), kx = kv * frac(xl, i, j);
        Real expect = kx - y;
        if (j == 2) {
          expect = E * kx + (1 - E) * frac(st.v, i, 3) - y;
        } else if (j == 1) {
          const Real a = st.fv(e21) * vflow(2), b = st.fv(e31) * vflow(3);
          const Real yin = (st.fv(e21) * st.v(i, 2) + st.fv(e31) * st.v(i, 3)) / (a + b);
          expect = E * kx + (1 - E) * yin - y;
        }
        EXPECT_NEAR(r.f[k], expect, 1e-12) << label << ": stage " << j << " component " << i;
        ++seen;
      }
      EXPECT_EQ(seen, 3 * nc + 2 * nc) << label;
      EXPECT_GT(st.fv(e32), 0.0);
    }
}

// Rigorous K-values with no property system behind them: the request fails and says why instead
// of handing the solver residuals of coefficients that were never formed. A phase the property
// system refuses stops the solve by name (stage, phase, state and the property system's reason,
// with the solve's failure status), not as a service status the solve would try again on.
TEST(EquilibriumRows, FailedPropertyEvaluationFailsTheRequest) {
  Column3::clear_records();
  props::clear_current();
  props::clear_option_sets();
  Fixture fx(1, 0, false);
  fx.o->st.th.rig = true;
  rd3::ColumnEquations eq(fx.o->st, fx.se);
  const rd3::Counts n = rd3::count(*fx.lay);
  std::vector<Real> f(size_t(n.neqn), 42.0);
  dms::clear_messages();
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  EXPECT_EQ(eq.residuals(*fx.lay, RVec(fx.p.x.data(), n.nvar), RVec(f.data(), n.neqn)), colstate::kPropertyStop);
  EXPECT_EQ(f[0], 42.0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  const std::string said = message_text();
  EXPECT_NE(said.find("RD3RES 7191"), std::string::npos) << said;
  ASSERT_EQ(fx.o->st.T(1), 360.0);
  EXPECT_NE(said.find("LIQUID ON STAGE 1 COULD NOT BE EVALUATED AT 360.00 K"), std::string::npos) << said;
  EXPECT_NE(said.find("NO COMPONENTS ARE LOADED"), std::string::npos) << said;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
}

// With the property system in force, the stage it cannot evaluate is the one named, in the
// Jacobian's pass as in the residuals'.
TEST_P(RigorousEquilibrium, AStageThePropertySystemRefusesIsNamed) {
  Fixture fx(std::get<0>(GetParam()), 0, true, 2);
  fx.o->st.T(2) = -1.0;
  rd3::ColumnEquations eq(fx.o->st, fx.se);
  const rd3::Counts n = rd3::count(*fx.lay);
  std::vector<Real> jac(size_t(n.nnz));
  dms::clear_messages();
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  EXPECT_EQ(eq.jacobian(*fx.lay, RVec(fx.p.x.data(), n.nvar), RVec(jac.data(), n.nnz)), colstate::kPropertyStop);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  const std::string said = message_text();
  EXPECT_NE(said.find("RD3JAC 7191"), std::string::npos) << said;
  EXPECT_NE(said.find("ON STAGE 2 COULD NOT BE EVALUATED AT -1.00 K"), std::string::npos) << said;
  EXPECT_NE(said.find("NOT POSITIVE AND FINITE"), std::string::npos) << said;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
}

// The column's own streams in the stream-variable form, owned: one feed into stage 2 that enters
// as it is, four products (stage 1's first liquid-1 draw, the liquids of stage 3 by their first
// draws, stage 1's first vapour draw, and every phase of stage 2 whole), the stage feed vectors.
struct OwnStreams {
  Int nc = 2, n = 3;
  std::vector<Real> fdtot{3.0}, fdz{0.6, 0.4}, fb{3.0}, fh{-2.0e7}, fp{1.5e5}, vf{0.0}, hl{0.0}, hv{0.0};
  std::vector<Real> xf{0.0, 0.0}, yf{0.0, 0.0}, ftot, hfeed, slots, pc, pf, ph, pp, pt, pv, phi, work;
  std::vector<Real> ft{350.0}, fv{0.02};
  Real wf = 0.0;  // a free-water column's open feed: its free water's share
  std::vector<Int> sl{2}, sv{2}, noslot, fl{0}, kops;
  std::vector<Int> kinds{2, 0, 1, -1};  // the products' phase kinds
  bool extended = false;
  Int nct = 0;  // the components and solids of a column with solids (0: nc)
  void attach(Fixture& fx) {
    Column3& c = fx.c;
    const Int ct = nct > 0 ? nct : nc;
    fdz.resize(size_t(ct), 0.0), xf.resize(size_t(ct), 0.0), yf.resize(size_t(ct), 0.0);
    c.sh.nout = 4, c.sh.sf = extended;
    c.ls.ostage = {1, 3, 1, 2}, c.ls.okind = kinds;
    c.ls.oo1 = {0, 0, 0, -2}, c.ls.oo2 = {0, 0, 0, -2}, c.ls.oov = {0, 0, 0, -2};
    fx.lay = std::make_unique<rd3::Layout>(c.sh, c.ls);
    ftot.assign(size_t(n), 0.0), hfeed.assign(size_t(n), 0.0), slots.assign(size_t(ct * n), 0.0);
    noslot.assign(size_t(n), 0), pc.assign(size_t(ct * 4), 0.0), work.assign(size_t(4 * ct), 0.0);
    for (auto* a : {&pf, &ph, &pp, &pt, &pv}) a->assign(4, 0.0);
    phi.assign(16, 0.0);
    const auto rv = [](std::vector<Real>& v) { return RVec(v.data(), Int(v.size())); };
    rd3::State& st = fx.o->st;
    st.fdtot = rv(fdtot), st.fdz = RMat(fdz.data(), ct, 1);
    colstate::FeedArrays& fa = st.feeds;
    fa.ftot = rv(ftot), fa.hfeed = rv(hfeed), fa.fb = rv(fb), fa.vf = rv(vf), fa.hl = rv(hl), fa.hv = rv(hv);
    fa.slots = RMat(slots.data(), ct, n), fa.xf = RMat(xf.data(), ct, 1), fa.yf = RMat(yf.data(), ct, 1);
    fa.sl = IVec(sl.data(), 1), fa.sv = IVec(sv.data(), 1), fa.noslot = IVec(noslot.data(), n);
    rd3::Streams& s = st.str;
    s.fh = rv(fh), s.fp = rv(fp), s.fflash = IVec(fl.data(), 1), s.work105 = rv(work);
    s.pc = RMat(pc.data(), ct, 4), s.pf = rv(pf), s.ph = rv(ph), s.pp = rv(pp), s.pt = rv(pt), s.pv = rv(pv);
    s.ft = rv(ft), s.fv = rv(fv);
    // Every item's option sets, its second liquid's after all items': the products' states and the
    // rows read the same ones.
    kops.assign(size_t(12 * n), 0);
    st.th.kops = IVec(kops.data(), 12 * n), st.th.kop2 = n;
    s.phi1 = RVec(phi.data(), 4), s.phi2 = RVec(phi.data() + 4, 4), s.phiv = RVec(phi.data() + 8, 4);
    s.phis = RVec(phi.data() + 12, 4);
    // The feed split reads the counts from the records.
    TPSR_RDR3X1.i(rdr3x1::NFEED) = 1, TPSR_RD3X1.i(rd3x1::NC) = nc, KDXR_RDNSLD.i(words::NCTOT) = ct;
  }
};

// The stream-variable form's outlet rows and the feed's terms in the item balances: every analytic
// entry against central differences through unpacking (which splits the feed onto its stage
// again), for both flow formulations and every flow transform. At the packed point the outlet
// rows of component flows, flow and pressure hold: the products are what their draws take.
class StreamFormRows : public ::testing::TestWithParam<std::tuple<Int, Int>> {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

TEST_P(StreamFormRows, EveryEntryMatchesCentralDifferences) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  OwnStreams own;
  const auto change = [](Column3& c) {
    c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
  };
  Fixture fx(form, transform, false, 1, true, false, change, [&](Fixture& f) { own.attach(f); });
  std::vector<Real> x = fx.p.x;
  const rd3::Rows at = fx.rows(x, false);
  Int outlets = 0;
  for (size_t k = 0; k < at.rows.size(); ++k) {
    const Item& r = at.rows[k];
    if (r.kind != K::MATOUT) continue;
    ++outlets;
    if (r.b != fx.c.nc + 2) {
      EXPECT_NEAR(at.f[k], 0.0, 1e-12) << "outlet " << r.a << " row " << r.b;
    }
  }
  EXPECT_EQ(outlets, 4 * (fx.c.nc + 3));
  // Stage 2 takes the whole feed, by its component flows.
  for (Int i = 1; i <= 2; ++i) EXPECT_NEAR(fx.o->st.feeds.slots(i, 2), own.fdtot[0] * own.fdz[size_t(i - 1)], 1e-12);
  compare_rows(fx, 1e-6, "stream form", [](K k) { return k == K::MATOUT; }, 4 * (fx.c.nc + 3), [](K row, K) {
    return row == K::MATOUT || row == K::CMASSBL || row == K::ENERGBL;
  });
}

// A product whose phase kind is none of the column's (-1 every phase, 0 both liquids, 1 vapour, 2
// liquid 1, 3 liquid 2) takes no phase: its rows read no draw of its stage, in the residuals and in
// the pattern alike, and at the packed point it carries nothing.
TEST(StreamFormOutlets, AKindOutsideTheKnownOnesTakesNoPhase) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  OwnStreams own;
  own.kinds = {2, 0, 1, 4};
  const auto change = [](Column3& c) {
    c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
  };
  Fixture fx(1, 0, false, 1, true, false, change, [&](Fixture& f) { own.attach(f); });
  std::vector<Real> x = fx.p.x;
  const rd3::Rows at = fx.rows(x, false);
  for (size_t k = 0; k < at.rows.size(); ++k) {
    const Item& r = at.rows[k];
    if (r.kind == K::MATOUT && r.a == 4 && r.b != fx.c.nc + 2) {
      EXPECT_NEAR(at.f[k], 0.0, 1e-12) << "row " << r.b;
    }
  }
  EXPECT_EQ(fx.o->st.str.pf(4), 0.0);
  for (Int i = 1; i <= fx.c.nc; ++i) EXPECT_EQ(fx.o->st.str.pc(i, 4), 0.0);
  compare_rows(fx, 1e-6, "kind 4", [](K k) { return k == K::MATOUT; }, 4 * (fx.c.nc + 3),
               [](K row, K) { return row == K::MATOUT; });
}

INSTANTIATE_TEST_SUITE_P(FormsTransforms, StreamFormRows,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 2)),
                         [](const auto& i) {
                           return "form" + std::to_string(std::get<0>(i.param)) + "_transform" +
                                  std::to_string(std::get<1>(i.param));
                         });

// The column's heat streams, stage flows and pressures as the stream-variable form carries them:
// a heat stream into stage 3, heat streams out of the condenser and stage 3 (both give their duty
// off as heat streams), the stages' liquid and vapour flows, one pressure section over the column
// and the feed's pressure drop. Owned, beside the products and the feed of OwnStreams.
struct OwnHeatAndPressure {
  std::vector<Real> qin{5.0e5}, qout{0.0, 0.0}, pspec, pdrop, fdrop, lflow, vflow;
  std::vector<Int> hqin{3}, hqout{1, 3};
  bool profile = false;  // the pressures follow the top pressure and the drops instead
  bool column = false;   // with the profile: a column drop spread over the stages below the condenser
  bool sections = false; // with the profile: the pressure rows over given section pressures and drops
  void change(Column3& c) const {
    c.hbal = {1, 0, 1}, c.nodec = {1, 1, 1};
    c.rea9[8] = c.rea9[9] = 2, c.rea9[17] = 2, c.rea9[30] = 1;
    if (profile) {
      c.rea9[10] = c.rea9[11] = 2;
      c.rea9[column ? 13 : 12] = 2;
      if (sections) c.rea9[16] = 1, c.r3x6[5] = 1, c.pend = {3};
    } else {
      c.rea9[16] = 2, c.r3x6[5] = 1, c.pend = {3};
    }
  }
  void attach(Fixture& fx) {
    Column3& c = fx.c;
    c.sh.nqin = 1, c.sh.nqout = 2;
    c.ls.hqin = IVec(hqin.data(), 1), c.ls.hqout = IVec(hqout.data(), 2);
    fx.lay = std::make_unique<rd3::Layout>(c.sh, c.ls);
    rd3::State& st = fx.o->st;
    const auto rv = [](std::vector<Real>& v) { return RVec(v.data(), Int(v.size())); };
    st.Q(1) = -2.0e6, st.Q(3) = 3.0e6;
    const Real p1 = st.P(1), p3 = st.P(3);
    pspec = {p1, p3}, pdrop = {p3 - p1}, fdrop = {1.5e5 - st.P(2)};
    lflow.assign(3, 0.0), vflow.assign(3, 0.0);
    rd3::Streams& s = st.str;
    s.qin = rv(qin), s.qout = rv(qout), s.pspec = rv(pspec), s.pdrop = rv(pdrop), s.fdrop = rv(fdrop);
    st.lflow = rv(lflow), st.vflow = rv(vflow);
    if (profile) {
      KDXR_KDXDP.r(1) = p1, KDXR_KDXDP.r(2) = st.P(2) - p1;
      KDXR_KDXDP.r(3) = column ? kMiss : p3 - st.P(2), KDXR_KDXDP.r(4) = column ? p3 - st.P(2) : kMiss;
      UU_KDXRC1.i(uurc1::NSTGM1) = 2, UU_KDXRC1.i(uurc1::NSTGM2) = 1;
    }
  }
};

bool heat_or_pressure_row(K k) {
  return k == K::HSTRBAL || k == K::TOTLIQF || k == K::TOTVAPF || k == K::PSPECEQ || k == K::PDROP_SECEQ ||
         k == K::TCONDEQ || k == K::PRDROPEQ;
}

// The heat-outlet, stage-flow, pressure, condenser-duty and feed pressure-drop rows: at the packed
// column each holds (every heat balance, flow sum and pressure profile the column has); moving an
// outlet heat stream by 1 kW breaks its item's heat balance by that much and nothing else; every
// entry of every row, these and the item rows beside them, against central differences, with
// item pressures as unknowns and with the pressures following the top pressure and the drops (a
// stage drop, or a column drop spread over the stages below the condenser). Last, the pressure
// rows without item pressure unknowns: the given top and section-end pressures and the section's
// given drop against the stage pressures the profile makes, whose unknowns the rows then move.
TEST_P(StreamFormRows, HeatStreamFlowAndPressureRowsHoldAndMatchCentralDifferences) {
  const auto [form, transform] = GetParam();
  for (int mode : {0, 1, 2, 3}) {
    const bool profile = mode >= 1;
    SCOPED_TRACE(mode == 0   ? "item pressures"
                 : mode == 1 ? "stage drop profile"
                 : mode == 2 ? "column drop profile"
                             : "given section pressures over the profile");
    Column3::clear_records();
    KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
    OwnStreams own;
    OwnHeatAndPressure hp;
    hp.profile = profile, hp.column = mode == 2, hp.sections = mode == 3;
    const auto change = [&](Column3& c) {
      c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
      hp.change(c);
    };
    Fixture fx(form, transform, false, 1, true, false, change, [&](Fixture& f) {
      own.attach(f);
      hp.attach(f);
      if (hp.sections) hp.pdrop[0] += 2.0e3;
    });
    ASSERT_EQ(fx.c.sh.pv[1], profile);
    ASSERT_EQ(fx.c.sh.pv[5], !profile);
    std::vector<Real> x = fx.p.x;
    const rd3::Rows at = fx.rows(x, false);
    ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
    Int n = 0, hstr3 = -1;
    const rd3::State& st = fx.o->st;
    for (size_t k = 0; k < at.rows.size(); ++k) {
      const Item& r = at.rows[k];
      if (!heat_or_pressure_row(r.kind)) continue;
      ++n;
      if (r.kind == K::HSTRBAL && r.j == 3) hstr3 = Int(k);
      // The given section drop, 2 kPa more than the profile's: each stage of the section lies
      // above the section's straight line by its share of that.
      const Real off = mode == 3 && r.kind == K::PDROP_SECEQ
                           ? (st.P(r.b) - st.P(1) - Real(r.b - 1) / 2.0 * hp.pdrop[0]) / fx.se.p0
                           : 0.0;
      if (mode == 3 && r.kind == K::PDROP_SECEQ) {
        EXPECT_NEAR(off * fx.se.p0, -1.0e3 * Real(r.b - 1), 1e-6);
      }
      EXPECT_NEAR(at.f[k], off, 1e-12) << "row kind " << int(r.kind) << " item " << r.j << " " << r.a;
    }
    // Two heat balances, three liquid and three vapour flows, the condenser duty, the feed's drop;
    // with item pressures (or given section pressures) two specified pressures and the section's
    // two stages.
    EXPECT_EQ(n, mode == 1 || mode == 2 ? 10 : 14);
    // The heat leaving stage 3: its outlet heat stream takes what comes in less the duty.
    EXPECT_NEAR(hp.qout[1], hp.qin[0] - fx.o->st.Q(3), 1e-6);
    ASSERT_GE(hstr3, 0);
    std::vector<Real> moved = fx.p.x;
    const Int q2 = find(fx.p, K::HEATOUT, 0, 2);
    moved[size_t(q2)] += 1.0e3 / (fx.se.f0 * fx.se.h0);
    const rd3::Rows shifted = fx.rows(moved, false);
    for (size_t k = 0; k < shifted.rows.size(); ++k) {
      if (heat_or_pressure_row(shifted.rows[k].kind)) {
        EXPECT_NEAR(shifted.f[k] - at.f[k], Int(k) == hstr3 ? 1.0e3 / (fx.se.f0 * fx.se.h0) : 0.0, 1e-12)
            << "row " << k;
      }
    }
    compare_rows(fx, 1e-6, profile ? "profile" : "item pressures", heat_or_pressure_row,
                 mode == 1 || mode == 2 ? 10 : 14, [](K, K) { return true; });
  }
}

// A condenser whose duty leaves as no heat stream and has no balance of its own in the system: its
// duty is the unit solve's value, so the total condenser duty is refused by name, not held to it.
TEST(StreamFormRowsRefused, TotalCondenserDutyBesideADutyOutsideTheSystem) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  OwnStreams own;
  OwnHeatAndPressure hp;
  const auto change = [&](Column3& c) {
    c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
    hp.change(c);
    c.hbal = {0, 0, 1}, c.dc[0] = 0;
  };
  Fixture fx(1, 0, false, 1, false, false, change, [&](Fixture& f) {
    own.attach(f);
    hp.attach(f);
  });
  ASSERT_EQ(fx.lay->duty_code(1), 0);
  const rd3::Rows at = fx.rows(fx.p.x, false);
  EXPECT_NE(at.unbuilt.find("total condenser duty"), std::string::npos) << at.unbuilt;
}

// A user kinetics routine whose rate rises with the pressure (A -> B, rate proportional to P, the
// vapour hold-up and A's vapour fraction): where the pressures follow the top pressure and the
// drops, its generation's pressure slope reaches those unknowns through the stage's place in the
// profile, as the built-in laws' does. Every entry of the component balances against central
// differences.
void p3kin_pressure_law(const rxn::KineticsState& s, Real* gen, Real* rates) {
  const Real r = 2.0e-2 * (s.p / 1.0e5) * s.hv * s.y[0];
  rates[0] = r;
  gen[0] = -r, gen[1] = r;
}

TEST(ReactionRows, UserKineticsFollowThePressureProfile) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  rxn::register_user_kinetics("P3KIN", p3kin_pressure_law);
  rxn::Paragraph para;
  para.user_kinetics = "P3KIN";
  para.reactions.resize(1);
  RxColumn rx;
  rx.ptr[0] = rxn::store(para, 2);
  OwnStreams own;
  OwnHeatAndPressure hp;
  hp.profile = true;
  const auto change = [&](Column3& c) {
    RxColumn::shape(c);
    c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
    hp.change(c);
  };
  Fixture fx(1, 0, false, 1, true, false, change, [&](Fixture& f) {
    own.attach(f);
    hp.attach(f);
    rx.attach(f);
  });
  ASSERT_TRUE(fx.c.sh.pv[1]);
  ASSERT_FALSE(fx.c.sh.pv[5]);
  compare_rows(fx, 1e-6, "user kinetics on the profile", [](K k) { return k == K::CMASSBL; }, 0,
               [](K row, K) { return row == K::CMASSBL; });
  rxn::clear_user_kinetics();
}

// The extended stream form with the monitor's properties: the outlets' component, flow, enthalpy,
// pressure, temperature and molar-volume rows hold at the packed point (each product has the state
// of what it takes), and every entry of the outlet rows and of the feed's terms in the item
// balances matches central differences.
TEST_P(RigorousEquilibrium, StreamFormOutletRowsHoldAndMatchCentralDifferences) {
  const auto [form, sets] = GetParam();
  DU_RDREA4.r(18) = 0.05;
  OwnStreams own;
  own.extended = true;
  const auto change = [](Column3& c) {
    c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
    c.cc = 1;
  };
  Fixture fx(form, 0, true, 1, true, false, change, [&](Fixture& f) { own.attach(f); });
  std::vector<Real> x = fx.p.x;
  const rd3::Rows at = fx.rows(x, false);
  ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
  ASSERT_TRUE(at.failed.empty()) << at.failed;
  Int outlets = 0;
  for (size_t k = 0; k < at.rows.size(); ++k) {
    const Item& r = at.rows[k];
    if (r.kind != K::MATOUT) continue;
    ++outlets;
    EXPECT_NEAR(at.f[k], 0.0, 1e-9) << "outlet " << r.a << " row " << r.b;
  }
  EXPECT_EQ(outlets, 4 * (fx.c.nc + 5));
  compare_rows(fx, sets ? 1e-5 : 2e-4, "extended stream form", [](K k) { return k == K::MATOUT; }, 4 * (fx.c.nc + 5),
               [](K row, K) { return row == K::MATOUT || row == K::CMASSBL || row == K::ENERGBL; });
}

// The column's dummy stream, which the split flashes each feed in, and the flash's result areas.
void split_flash_areas(Int nc) {
  Int len = nc + 9, hd = 0, off = 0;
  DMS_ALLOCR(&len, &hd, &off);
  KDXR_RDSDUM.i(1) = off, KDXR_RDSDUM.i(2) = 0, KDXR_RDCALS.i(2) = 1;
  DMS_NCOMP.i(dmsw::NCOMP) = nc;
  for (int w : {1, 2}) {
    len = 4096;
    DMS_ALLOCR(&len, &hd, &off);
    DMS_STWKWK.i(w) = off;
  }
}

// A feed the column splits by a flash at its own pressure (the stream-variable form without the
// flash as unknowns, as the set-up splits it): half-way in enthalpy between its liquid and its
// vapour at 367 K and stage 2's pressure, it enters partly vaporised, its liquid onto stage 2 and
// its vapour onto stage 1. Its parts move with every component flow of the feed, with its
// enthalpy and with its pressure as the flash moves them, not with the stages' pressures: every
// entry of the component and energy balances against central differences of the rows through
// unpacking, which splits the feed again at each point, in both stream forms, without pressure
// unknowns, with item pressures and with the pressures following the top pressure and a stage
// drop. The entries come from forward differences of the flash, held to its tolerance.
TEST_P(RigorousMethods, StreamFormSplitFeedMatchesCentralDifferences) {
  const auto& [me, form, sets] = GetParam();
  for (int mode : {0, 1, 2})
    for (bool extended : {false, true}) {
      // The pressures move the parts alike in both forms and whatever the derivatives' source.
      if (mode > 0 && (extended || !sets)) continue;
      SCOPED_TRACE(std::string(extended ? "extended" : "component flows") +
                   (mode == 0 ? "" : mode == 1 ? ", item pressures" : ", stage drop profile"));
      DU_RDREA4.r(18) = 0.05;
      OwnStreams own;
      OwnHeatAndPressure hp;
      hp.profile = mode == 2;
      own.extended = extended, own.fl = {1}, own.sv = {1};
      Fixture fx(
          form, 0, true, 1, true, false,
          [&](Column3& c) {
            c.nin = 1, c.dest1 = {2}, c.dest2 = {1}, c.fl = {1}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
            if (mode > 0) hp.change(c);
          },
          [&](Fixture& f) {
            const std::vector<Real> z(own.fdz.begin(), own.fdz.end());
            Real hl = 0.0, hv = 0.0;
            const Real p = f.o->st.P(2);
            ASSERT_EQ(props::current().enthalpy(props::Phase::Liquid, 367.0, p, z, hl), props::kOk);
            ASSERT_EQ(props::current().enthalpy(props::Phase::Vapour, 367.0, p, z, hv), props::kOk);
            own.fh = {0.5 * (hl + hv)}, own.fp = {p};
            own.attach(f);
            if (mode > 0) hp.attach(f);
            split_flash_areas(f.c.nc);
            UU_KDXRC2.i(uurc2::MAXFL) = 50;
            UU_KDXRC7.r(15) = 1e-9;  // the flash tolerance on its floor
          });
      KDXR_RDPVAR.i(rdpvar::PDERIV) = mode > 0 ? 1 : 0;  // the property routines' pressure slopes
      ASSERT_EQ(fx.c.sh.pv[5], mode == 1);
      ASSERT_EQ(fx.c.sh.pv[1], mode == 2);
      std::vector<Real> x = fx.p.x;
      const rd3::Rows at = fx.rows(x, false);
      ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
      ASSERT_TRUE(at.failed.empty()) << at.failed;
      const colstate::FeedArrays& fa = fx.o->st.feeds;
      ASSERT_GT(fa.vf(1), 0.05);
      ASSERT_LT(fa.vf(1), 0.95);
      // The parts hold the feed: stage 2 its liquid, stage 1 its vapour.
      for (Int i = 1; i <= 2; ++i)
        EXPECT_NEAR(fa.slots(i, 1) + fa.slots(i, 2), own.fdtot[0] * own.fdz[size_t(i - 1)], 1e-9) << "component " << i;
      compare_rows(fx, 2e-4, std::string(me.name) + " split feed", [](K) { return false; }, 0,
                   [](K row, K) { return row == K::CMASSBL || row == K::ENERGBL; });
      Column3::clear_records();
      DU_RDREA4.r(14) = 1e-7;
      KDXR_RDREA8.i(rdrea8::PROPSET) = sets ? 1 : 0;
    }
}

// An open feed (its split unknowns of the system): half-way in enthalpy between its liquid and its
// vapour at 367 K, its liquid onto stage 2 and its vapour onto stage 1, its split started from
// parts that are no flash yet (vapour fraction 0.4). Unpacking lays the parts onto their stages as
// the unknowns give them; the material rows are the feed less its parts, by hand; every entry of
// the flash rows and of the component and energy balances against central differences, in both
// stream forms.
TEST_P(RigorousMethods, OpenFeedFlashRowsMatchCentralDifferences) {
  const auto& [me, form, sets] = GetParam();
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended" : "component flows");
    DU_RDREA4.r(18) = 0.05;
    OwnStreams own;
    own.extended = extended, own.fl = {1}, own.sv = {1};
    own.xf = {0.7, 0.3}, own.yf = {0.45, 0.55}, own.vf = {0.4}, own.ft = {367.0};
    Fixture fx(
        form, 0, true, 1, true, false,
        [&](Column3& c) {
          c.nin = 1, c.dest1 = {2}, c.dest2 = {1}, c.fl = {1}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
        },
        [&](Fixture& f) {
          const std::vector<Real> z(own.fdz.begin(), own.fdz.end());
          const Real p = own.fp[0];
          Real hl = 0.0, hv = 0.0;
          ASSERT_EQ(props::current().enthalpy(props::Phase::Liquid, 367.0, p, z, hl), props::kOk);
          ASSERT_EQ(props::current().enthalpy(props::Phase::Vapour, 367.0, p, z, hv), props::kOk);
          own.fh = {0.5 * (hl + hv)}, own.hl = {hl}, own.hv = {hv};
          f.c.sh.ff = true;
          own.attach(f);
          split_flash_areas(f.c.nc);
        });
    ASSERT_EQ(rd3::count(*fx.lay).unbuilt, "");
    std::vector<Real> x = fx.p.x;
    const rd3::Rows at = fx.rows(x, false);
    ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
    ASSERT_TRUE(at.failed.empty()) << at.failed;
    const colstate::FeedArrays& fa = fx.o->st.feeds;
    // Stage 2 (the first fed stage) takes 0.6 of the feed as the liquid part, stage 1 0.4 as vapour.
    const Real F = own.fdtot[0];
    for (Int i = 1; i <= 2; ++i) {
      EXPECT_NEAR(fa.slots(i, 2), 0.6 * F * own.xf[size_t(i - 1)], 1e-12) << "component " << i;
      EXPECT_NEAR(fa.slots(i, 1), 0.4 * F * own.yf[size_t(i - 1)], 1e-12) << "component " << i;
    }
    Int rows = 0;
    for (size_t k = 0; k < at.rows.size(); ++k) {
      const Item& r = at.rows[k];
      if (r.kind != K::FLASHEQ) continue;
      ++rows;
      if (r.b <= 2) {
        const size_t i = size_t(r.b - 1);
        EXPECT_NEAR(at.f[k], own.fdz[i] - 0.4 * own.yf[i] - 0.6 * own.xf[i], 1e-12) << "component " << r.b;
      }
    }
    EXPECT_EQ(rows, 2 * 2 + 5);
    compare_rows(fx, 2e-4, std::string(me.name) + " open feed", [](K k) { return k == K::FLASHEQ; }, 9,
                 [](K row, K) { return row == K::FLASHEQ || row == K::CMASSBL || row == K::ENERGBL; });
    Column3::clear_records();
    DU_RDREA4.r(14) = 1e-7;
    KDXR_RDREA8.i(rdrea8::PROPSET) = sets ? 1 : 0;
  }
}

// A Murphree stage that a feed's vapour enters, in the stream-variable form: its entering vapour
// mixes the feed's vapour part with what rises from below, y_in = (F_v y_f + V_s y_s) / (F_v +
// V_s), so its rows move with the feed's own unknowns. Stage 2 is the Murphree stage, the feed's
// liquid goes to stage 3. Each row's residual at the packed point by hand; every entry of the
// equilibrium rows (and the balances beside them) against central differences through unpacking,
// which splits the feed again at each point.
void murphree_feed_rows(Fixture& fx, Real rtol, const std::string& label, const std::function<Real(Int)>& kx = nullptr) {
  std::vector<Real> x = fx.p.x;
  const rd3::Rows at = fx.rows(x, false);
  ASSERT_TRUE(at.unbuilt.empty()) << label << ": " << at.unbuilt;
  ASSERT_TRUE(at.failed.empty()) << label << ": " << at.failed;
  const rd3::State& st = fx.o->st;
  const colstate::FeedArrays& fa = st.feeds;
  const Real fv = std::clamp(fa.vf(1), 0.0, 1.0) * st.fdtot(1);
  ASSERT_GT(fv, 0.0) << label;
  const Real sigma = st.fv(fx.c.dpv[2] + 1), v3 = st.v(1, 3) + st.v(2, 3);
  const Real vin = fv + sigma * v3;
  Int seen = 0;
  for (size_t k = 0; k < at.rows.size(); ++k) {
    const Item& r = at.rows[k];
    if (r.kind != K::L1VEQBL || r.j != 2) continue;
    const Int i = r.a;
    const Real yin = (fv * fa.yf(i, 1) + sigma * st.v(i, 3)) / vin, E = st.e1(i, 2);
    const Real y = st.v(i, 2) / (st.v(1, 2) + st.v(2, 2));
    if (kx) {
      EXPECT_NEAR(at.f[k], E * kx(i) + (1.0 - E) * yin - y, 1e-12) << label << ": component " << i;
    }
    ++seen;
  }
  EXPECT_EQ(seen, 2) << label;
  compare_rows(fx, rtol, label, [](K) { return false; }, 0, [](K row, K var) {
    return row == K::L1VEQBL || row == K::L2VEQBL || row == K::CMASSBL ||
           (row == K::LLEQBL && var != K::EFF1 && var != K::EFF2);
  });
}

// A feed entering whole as vapour (its vapour fraction above a half: all of it the stage's), on
// the simple models (the stream form of component flows), every flow transform; its vapour's
// composition is the feed's. Each Murphree row by hand.
TEST(MurphreeFeeds, AVapourFeedEnteringWholeMixesIntoTheEnteringVapour) {
  for (bool extended : {false})
    for (Int form : {1, 2})
      for (Int code : {0, 2}) {
        Column3::clear_records();
        KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
        OwnStreams own;
        own.extended = extended, own.vf = {0.8}, own.sl = {3}, own.sv = {2};
        Fixture fx(
            form, code, false, 1, true, false,
            [](Column3& c) {
              c.nin = 1, c.dest1 = {3}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
              c.efs = {0, 1, 0};
              c.complist = {1, 2};
            },
            [&](Fixture& f) {
              own.attach(f);
              for (auto* e : {&f.o->e1, &f.o->e2})
                for (size_t k = 0; k < e->size(); ++k) (*e)[k] = 0.55 + 0.1 * Real(k % 4);
            });
        const std::string label = std::string(extended ? "extended" : "component flows") + ", form " +
                                  std::to_string(form) + ", transform " + std::to_string(code);
        const rd3::State& st = fx.o->st;
        const rd3::Thermo& th = st.th;
        std::vector<Real> x = fx.p.x;
        fx.rows(x, false);  // unpacking splits the feed onto its stages
        EXPECT_EQ(st.feeds.vf(1), 1.0) << label;
        for (Int i = 1; i <= 2; ++i) EXPECT_NEAR(st.feeds.yf(i, 1), own.fdz[size_t(i - 1)], 1e-12) << label;
        murphree_feed_rows(fx, 1e-6, label, [&](Int i) {
          const Real kv = th.alfa1(i, 2) * std::exp(th.akb1(2) + th.bkb1(2) * (1 / st.T(2) - 1 / th.tref(2)));
          return kv * st.l1(i, 2) / (st.l1(1, 2) + st.l1(2, 2));
        });
      }
}

// On the property monitor, in both stream forms: a vapour feed entering whole, a feed the column
// flashes at its stage (its parts move through the flash) and an open feed (its parts are its own
// split unknowns): the Murphree stage's rows along the feed's flow, composition and enthalpy, or
// along the split's vapour fractions and vapour fraction.
TEST_P(RigorousMethods, MurphreeStageTakesAFeedsVapour) {
  const auto& [me, form, sets] = GetParam();
  for (int kind : {0, 1, 2})
    for (bool extended : {false, true}) {
      const bool open = kind == 2;
      SCOPED_TRACE(std::string(kind == 0 ? "whole vapour feed, " : open ? "open feed, " : "flashed feed, ") +
                   (extended ? "extended" : "component flows"));
      DU_RDREA4.r(18) = 0.05;
      OwnStreams own;
      own.extended = extended, own.fl = {kind > 0 ? 1 : 0}, own.sl = {3}, own.sv = {2};
      if (kind == 0) own.vf = {0.8};
      if (open) own.xf = {0.7, 0.3}, own.yf = {0.45, 0.55}, own.vf = {0.4}, own.ft = {367.0};
      Fixture fx(
          form, 0, true, 1, true, false,
          [&](Column3& c) {
            c.nin = 1, c.dest1 = {3}, c.dest2 = {2}, c.fl = {kind > 0 ? 1 : 0}, c.sg = {0}, c.ffac = {0};
            c.inval = {0.0};
            c.efs = {0, 1, 0};
            c.complist = {1, 2};
          },
          [&](Fixture& f) {
            const std::vector<Real> z(own.fdz.begin(), own.fdz.end());
            Real hl = 0.0, hv = 0.0;
            const Real p = open ? own.fp[0] : f.o->st.P(3);
            ASSERT_EQ(props::current().enthalpy(props::Phase::Liquid, 367.0, p, z, hl), props::kOk);
            ASSERT_EQ(props::current().enthalpy(props::Phase::Vapour, 367.0, p, z, hv), props::kOk);
            own.fh = {0.5 * (hl + hv)};
            if (!open) own.fp = {p};
            if (open) own.hl = {hl}, own.hv = {hv}, f.c.sh.ff = true;
            own.attach(f);
            for (auto* e : {&f.o->e1, &f.o->e2})
              for (size_t k = 0; k < e->size(); ++k) (*e)[k] = 0.55 + 0.1 * Real(k % 4);
            split_flash_areas(f.c.nc);
            UU_KDXRC2.i(uurc2::MAXFL) = 50;
            UU_KDXRC7.r(15) = 1e-9;
          });
      ASSERT_EQ(rd3::count(*fx.lay).unbuilt, "");
      std::vector<Real> x = fx.p.x;
      fx.rows(x, false);
      const colstate::FeedArrays& fa = fx.o->st.feeds;
      if (kind == 0) {
        EXPECT_EQ(fa.vf(1), 1.0);
      } else {
        EXPECT_GT(fa.vf(1), 0.05);
        EXPECT_LT(fa.vf(1), 0.95);
      }
      murphree_feed_rows(fx, open ? (sets ? 1e-5 : 2e-4) : 2e-4, std::string(me.name));
      Column3::clear_records();
      DU_RDREA4.r(14) = 1e-7;
      KDXR_RDREA8.i(rdrea8::PROPSET) = sets ? 1 : 0;
    }
}

// An open feed of a column with free water (n-hexane and water, Peng-Robinson; water as the
// free-water component): the column's split leaves a lumped liquid, hexane with free water, at
// 0.3 vapour. Packing takes the free water out of it (the share that leaves the hexane just
// saturated) and finds the flash temperature at which the parts carry the feed's enthalpy, so
// the free water's row and the energy row hold there; the material rows and the liquid stage's
// feed (FB ((1 - b - W) x + W at water)) by hand; every entry of the flash rows and of the
// component and energy balances against central differences, in both stream forms.
class OpenFeedWithFreeWater : public RigorousFixture<bool> {
 protected:
  void SetUp() override { load({"n-hexane", "water"}, "PENG-ROB", false); }
  // Free water on, water the free-water component, and one open feed of its own streams.
  static OwnStreams free_water_feed(bool extended) {
    DU_RDREA4.r(18) = 0.05;
    UU_KDXC12.i(uufw::FWON) = -1;
    UU_KDXC13.i(uufw::WATER) = 2, UU_KDXC13.i(uufw::WATERID) = 2;
    OwnStreams own;
    own.extended = extended, own.fl = {1}, own.sv = {1};
    return own;
  }
};

// The free-water column of one open feed (stage sign sg): the stages hold no free water of their
// own, so the feed's alone is what is tested.
void free_water_feed_column(Column3& c, Int sg) {
  c.nin = 1, c.dest1 = {2}, c.dest2 = {1}, c.fl = {1}, c.sg = {sg}, c.ffac = {0}, c.inval = {0.0};
  c.fw = true, c.kw = 2;
  for (size_t j = 0; j < 3; ++j) c.l2[j] = 0, c.eq2[j] = 0, c.eqll[j] = 0, c.c2[j] = -5, c.d2[j].clear();
}

// The open feed's streams attached, the split's flash areas laid out and its free water's share kept.
void attach_free_water_feed(Fixture& f, OwnStreams& own) {
  f.c.sh.ff = true;
  own.attach(f);
  split_flash_areas(f.c.nc);
  f.o->st.str.fwf = RVec(&own.wf, 1);
}

// The open feed's flash unknowns of the packed x, by slot.
std::map<Int, Real> flash_slots(const Fixture& fx, const std::vector<Real>& x) {
  std::map<Int, Real> slot;
  for (size_t k = 0; k < fx.p.items.size(); ++k)
    if (fx.p.items[k].kind == K::FLASH) slot[fx.p.items[k].b] = x[k];
  return slot;
}

TEST_P(OpenFeedWithFreeWater, FlashRowsHoldTheFreeWaterAndMatchCentralDifferences) {
  const bool extended = GetParam();
  OwnStreams own = free_water_feed(extended);
  own.fdz = {0.6, 0.4}, own.xf = {0.5, 0.5}, own.yf = {0.7, 0.3}, own.vf = {0.3}, own.ft = {360.0};
  Fixture fx(
      2, 0, true, 1, true, false,
      [&](Column3& c) { free_water_feed_column(c, 0); },
      [&](Fixture& f) {
        const Real p = own.fp[0];
        Real hl = 0.0, hv = 0.0, hw = 0.0;
        const std::vector<Real> hexane{1.0, 0.0}, water{0.0, 1.0};
        ASSERT_EQ(props::current().enthalpy(props::Phase::Liquid, 360.0, p, hexane, hl), props::kOk);
        ASSERT_EQ(props::current().enthalpy(props::Phase::Vapour, 360.0, p, own.yf, hv), props::kOk);
        ASSERT_EQ(props::current().enthalpy(props::Phase::Liquid, 360.0, p, water, hw), props::kOk);
        own.fh = {0.3 * hv + 0.3 * hl + 0.4 * hw}, own.hl = {(3.0 * hl + 4.0 * hw) / 7.0}, own.hv = {hv};
        attach_free_water_feed(f, own);
      });
  ASSERT_EQ(rd3::count(*fx.lay).unbuilt, "");
  std::vector<Real> x = fx.p.x;
  const rd3::Rows at = fx.rows(x, false);
  ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
  ASSERT_TRUE(at.failed.empty()) << at.failed;
  // The packed split: the vapour fraction as the column's, the free water's share.
  std::map<Int, Real> slot = flash_slots(fx, x);
  ASSERT_EQ(slot.size(), size_t(2 * 2 + 6));
  const Real v = slot[5], w = slot[6], xh[2] = {slot[1], slot[2]}, yv[2] = {slot[3], slot[4]};
  EXPECT_NEAR(v, 0.3, 1e-12);
  EXPECT_GT(w, 0.2);
  EXPECT_NEAR(own.wf, w, 1e-15);
  // Stage 2 takes the liquid part, hexane liquid and free water; stage 1 the vapour.
  const Real F = own.fdtot[0];
  for (Int i = 1; i <= 2; ++i) {
    const size_t a = size_t(i - 1);
    EXPECT_NEAR(own.slots[2 + a], F * ((1.0 - v - w) * xh[a] + (i == 2 ? w : 0.0)), 1e-12) << "component " << i;
    EXPECT_NEAR(own.slots[a], F * v * yv[a], 1e-12) << "component " << i;
  }
  Int rows = 0;
  for (size_t k = 0; k < at.rows.size(); ++k) {
    const Item& r = at.rows[k];
    if (r.kind != K::FLASHEQ) continue;
    ++rows;
    if (r.b <= 2) {
      const size_t a = size_t(r.b - 1);
      EXPECT_NEAR(at.f[k], own.fdz[a] - v * yv[a] - (1.0 - v - w) * xh[a] - (r.b == 2 ? w : 0.0), 1e-12) << r.b;
    }
    // The free water's row (the hexane saturated) and the energy row hold at the packed point.
    if (r.b == 6 || r.b == 7) {
      EXPECT_NEAR(at.f[k], 0.0, 1e-10) << r.b;
    }
  }
  EXPECT_EQ(rows, 2 * 2 + 6);
  compare_rows(fx, 2e-4, extended ? "free water, extended" : "free water", [](K k) { return k == K::FLASHEQ; }, 10,
               [](K row, K) { return row == K::FLASHEQ || row == K::CMASSBL || row == K::ENERGBL; });
  Column3::clear_records();
  UU_KDXC12.i(uufw::FWON) = 0;
  UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0;
}

// A feed of water alone (its water-only flag) to the same column, at 1.5 bar: liquid 24 K below
// its boiling point, and steam 16 K above it. Its flash rows take water alone (one component
// balance and one equilibrium row, 8 rows in all) and no composition entries in its enthalpy
// rows; its liquid is pure water, so no free water stands beside it (the free water's unknown
// holds the liquid's distance from saturation, x phiL - phiL, 0 for the liquid), and the phase
// it lacks is incipient: the liquid's vapour sums to K = phiL / phiV of water, the vapour fraction
// K - 1 below 0; the steam's liquid to 1 / K, the vapour fraction 2 - 1 / K above 1 (one
// component has no bound on its vapour below 1). The packed split holds every flash row; the
// stage the part goes to takes the feed as water; every entry of the flash rows and of the
// stages' balances against central differences.
TEST_P(OpenFeedWithFreeWater, AFeedOfWaterAloneFlashesAsPureWater) {
  const bool extended = GetParam();
  for (const Real T : {360.0, 400.0}) {
    SCOPED_TRACE(T < 380.0 ? "liquid water" : "steam");
    const bool steam = T > 380.0;
    Column3::clear_records();
    OwnStreams own = free_water_feed(extended);
    own.fdz = {0.0, 1.0}, own.xf = {0.0, 1.0}, own.yf = {0.0, 1.0}, own.vf = {steam ? 1.0 : 0.0}, own.ft = {T};
    Real phil = 0.0, phiv = 0.0;
    Fixture fx(
        2, 0, true, 1, true, false,
        [&](Column3& c) { free_water_feed_column(c, -1); },
        [&](Fixture& f) {
          const Real p = own.fp[0];
          Real hw = 0.0, hv = 0.0;
          const std::vector<Real> water{0.0, 1.0};
          std::vector<Real> lp(2), lt(2);
          ASSERT_EQ(props::current().enthalpy(props::Phase::Liquid, T, p, water, hw), props::kOk);
          ASSERT_EQ(props::current().enthalpy(props::Phase::Vapour, T, p, water, hv), props::kOk);
          ASSERT_EQ(props::current().lnphi(props::Phase::Liquid, T, p, water, lp, lt), props::kOk);
          phil = std::exp(lp[1]);
          ASSERT_EQ(props::current().lnphi(props::Phase::Vapour, T, p, water, lp, lt), props::kOk);
          phiv = std::exp(lp[1]);
          own.fh = {steam ? hv : hw}, own.hl = {hw}, own.hv = {hv};
          attach_free_water_feed(f, own);
        });
    ASSERT_EQ(rd3::count(*fx.lay).unbuilt, "");
    std::vector<Real> x = fx.p.x;
    const rd3::Rows at = fx.rows(x, false);
    ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
    ASSERT_TRUE(at.failed.empty()) << at.failed;
    std::map<Int, Real> slot = flash_slots(fx, x);
    ASSERT_EQ(slot.size(), size_t(2 + 6));
    // Water's liquid fraction, its vapour fraction, the vapour fraction, the free water's share,
    // the parts' enthalpies, temperature, pressure.
    const Real kw = phil / phiv;
    EXPECT_NEAR(slot[1], steam ? 1.0 / kw : 1.0, 1e-9);
    EXPECT_NEAR(slot[2], steam ? 1.0 : kw, 1e-9);
    ASSERT_TRUE(steam ? kw > 1.0 : kw < 1.0) << kw;
    EXPECT_NEAR(slot[3], steam ? 2.0 - 1.0 / kw : kw - 1.0, 1e-9);
    EXPECT_NEAR(slot[4], (slot[1] - 1.0) * phil, 1e-9);
    EXPECT_NEAR(slot[7] / fx.se.t0, T, 1e-6);
    // The stage the part enters (stage 2 the liquid, stage 1 the vapour) takes the feed as water.
    const Real F = own.fdtot[0];
    const size_t s = steam ? 0 : 2, other = steam ? 2 : 0;
    EXPECT_NEAR(own.slots[s], 0.0, 1e-15);
    EXPECT_NEAR(own.slots[s + 1], F, 1e-12);
    EXPECT_NEAR(own.slots[other] + own.slots[other + 1], 0.0, 1e-15);
    Int rows = 0;
    for (size_t k = 0; k < at.rows.size(); ++k) {
      if (at.rows[k].kind != K::FLASHEQ) continue;
      ++rows;
      EXPECT_NEAR(at.f[k], 0.0, 1e-10) << "flash row " << at.rows[k].b;
    }
    EXPECT_EQ(rows, 2 + 6);
    compare_rows(fx, 2e-4, extended ? "water alone, extended" : "water alone", [](K k) { return k == K::FLASHEQ; },
                 8, [](K row, K) { return row == K::FLASHEQ || row == K::CMASSBL || row == K::ENERGBL; });
  }
  Column3::clear_records();
  UU_KDXC12.i(uufw::FWON) = 0;
  UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0;
}

INSTANTIATE_TEST_SUITE_P(StreamForms, OpenFeedWithFreeWater, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "extended" : "component_flows"; });

// Two feeds whose flow factors are unknowns: the first split by a vapour fraction of 0.4, its
// liquid onto stage 3 and its vapour onto stage 2, a Murphree stage; the second all liquid onto
// stage 2. Owned feed arrays and stage feed vectors, which the unpacking moves with the factors.
struct VariedFeeds {
  Int nc = 2, n = 3;
  std::vector<Real> fdtot{2.0, 1.5}, fb{2.0, 1.5}, vf{0.4, 0.0}, hl{-2.0e7, -2.4e7}, hv{-1.6e7, 0.0};
  std::vector<Real> xf{0.3, 0.7, 0.6, 0.4}, yf{0.55, 0.45, 0.6, 0.4}, ffv{1.0, 1.0}, ftot, hfeed, slots;
  std::vector<Int> sl{3, 2}, sv{2, 2}, noslot{1, 0, 0};
  static void column(Column3& c) {
    c.nin = 2, c.dest1 = {3, 2}, c.dest2 = {2, 2}, c.fl = {0, 0}, c.sg = {0, 0}, c.ffac = {-1, -1};
    c.inval = {0.4, 0.0}, c.nff = {0, 1, 1}, c.efs = {0, 1, 0}, c.sv = false;
    c.complist = {1, 2};
  }
  void attach(Fixture& fx) {
    fx.c.sh.fr = true;
    fx.lay = std::make_unique<rd3::Layout>(fx.c.sh, fx.c.ls);
    ftot.assign(size_t(n), 0.0), hfeed.assign(size_t(n), 0.0), slots.assign(size_t(nc * 2), 0.0);
    // The stage feeds at factor 1: stage 2 is the first fed stage, stage 3 the second.
    for (size_t f = 0; f < 2; ++f) {
      const Real l = (1.0 - vf[f]) * fb[f], v = vf[f] * fb[f];
      ftot[size_t(sl[f] - 1)] += l, hfeed[size_t(sl[f] - 1)] += l * hl[f];
      ftot[size_t(sv[f] - 1)] += v, hfeed[size_t(sv[f] - 1)] += v * hv[f];
      for (size_t i = 0; i < size_t(nc); ++i) {
        slots[size_t(sl[f] - 2) * size_t(nc) + i] += l * xf[f * size_t(nc) + i];
        slots[size_t(sv[f] - 2) * size_t(nc) + i] += v * yf[f * size_t(nc) + i];
      }
    }
    const auto rv = [](std::vector<Real>& v) { return RVec(v.data(), Int(v.size())); };
    rd3::State& st = fx.o->st;
    st.fdtot = rv(fdtot), st.ffv = rv(ffv);
    colstate::FeedArrays& fa = st.feeds;
    fa.ftot = rv(ftot), fa.hfeed = rv(hfeed), fa.fb = rv(fb), fa.vf = rv(vf), fa.hl = rv(hl), fa.hv = rv(hv);
    fa.slots = RMat(slots.data(), nc, 2), fa.xf = RMat(xf.data(), nc, 2), fa.yf = RMat(yf.data(), nc, 2);
    fa.sl = IVec(sl.data(), 2), fa.sv = IVec(sv.data(), 2), fa.noslot = IVec(noslot.data(), n);
    for (auto* e : {&fx.o->e1, &fx.o->e2})
      for (size_t k = 0; k < e->size(); ++k) (*e)[k] = 0.55 + 0.1 * Real(k % 4);
  }
};

// Varied feed flows: every entry of the component and energy balances and of the equilibrium rows
// (the Murphree stage's entering vapour carries the split feed's vapour) against central
// differences through unpacking, which moves each feed's change of factor onto its stages. At a
// factor of 1.25 on the split feed the stage feeds hold 1.25 times its parts.
TEST(VariedFeedRows, FactorEntriesMatchCentralDifferences) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  for (Int form : {1, 2})
    for (Int code : {0, 2}) {
      VariedFeeds own;
      Fixture fx(form, code, false, 1, true, false, VariedFeeds::column, [&](Fixture& f) { own.attach(f); });
      const std::string label = "varied feeds, form " + std::to_string(form) + ", transform " + std::to_string(code);
      Int factors = 0;
      for (const Item& it : fx.p.items) factors += it.kind == K::FFAC ? 1 : 0;
      ASSERT_EQ(factors, 2) << label;
      compare_rows(fx, 1e-6, label, [](K k) { return k == K::CMASSBL; }, 0, [](K row, K var) {
        return row == K::CMASSBL || row == K::ENERGBL || row == K::L1VEQBL || row == K::L2VEQBL ||
               (row == K::LLEQBL && var != K::EFF1 && var != K::EFF2);
      });
      std::vector<Real> x = fx.p.x;
      for (size_t k = 0; k < x.size(); ++k)
        if (fx.p.items[k].kind == K::FFAC && fx.p.items[k].j == 3) x[k] = 1.25;
      fx.rows(x, false);
      EXPECT_NEAR(own.ffv[0], 1.25, 1e-15) << label;
      const Real l = 0.6 * 2.0, v = 0.4 * 2.0;
      EXPECT_NEAR(own.ftot[2], 1.25 * l, 1e-12) << label;
      EXPECT_NEAR(own.ftot[1], 1.25 * v + 1.5, 1e-12) << label;
      for (Int i = 1; i <= 2; ++i)
        EXPECT_NEAR(fx.o->st.feeds.slots(i, 2), 1.25 * l * own.xf[size_t(i - 1)], 1e-12) << label;
    }
}

// The salt column with the varied feeds carrying the solid too (10 % of each feed, with its
// liquid part): the solid's balances take the feed's own solid fraction and their factor entries
// move with it, as the unpacking moves the feed onto its stages (the feed vectors hold the solids
// behind the column components); every balance and salt entry against central differences.
TEST_P(SaltRows, SolidsOfAVariedFeedFollowItsFlowFactor) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  VariedFeeds own;
  own.nc = 3;
  own.xf = {0.3, 0.6, 0.1, 0.5, 0.4, 0.1}, own.yf = {0.55, 0.45, 0.0, 0.6, 0.4, 0.0};
  SaltColumn sc;
  Fixture fx(form, transform, false, 1, true, false,
             [](Column3& c) {
               VariedFeeds::column(c);
               SaltColumn::shape(c, 2);
             },
             [&](Fixture& f) {
               own.attach(f);
               sc.attach(f);
             });
  std::vector<Real> x = fx.p.x;
  const rd3::Rows r = fx.rows(x, false);
  ASSERT_TRUE(r.unbuilt.empty()) << r.unbuilt;
  // Stage 2 takes the second feed's liquid, 10 % of it solid, beside its own solid out and extent.
  for (size_t q = 0; q < r.rows.size(); ++q)
    if (r.rows[q].kind == K::CMASSBL && r.rows[q].j == 2 && r.rows[q].a == 3) {
      EXPECT_NEAR(r.f[q] * fx.se.f0, 0.1 * 1.5 - sc.solids[1] - sc.ext[0], 1e-12);
    }
  compare_rows(fx, 1e-6, "varied feeds with solids", [](K k) { return k == K::SALTEQ; }, 2,
               [](K row, K) { return row == K::CMASSBL || row == K::SALTEQ; });
}

// Products of the salt column in the stream form that carries each product's component flows: the
// liquids of stage 3 by their first draws (its crystals leave with liquid 2 by that liquid's draw
// fraction, an unknown, here the whole bottoms liquid 2), every phase of stage 2 whole (its crystals with liquid 1), and two
// outlets that take none (stage 1's liquid 1 and vapour). At the packed point each product's solid
// flow is the share of the stage's crystals it takes; every entry of the outlet rows (solid, flow
// and enthalpy rows with the crystals' flows, enthalpy and share) and of the balances against
// central differences. The extended stream form has no solid flows of its own and refuses the
// column by name.
TEST_P(SaltRows, ProductsTakeTheCrystalsWithTheirLiquid) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  UU_KDXC13.i(uufw::WATER) = 1, UU_KDXC13.i(uufw::WATERID) = 1;
  for (bool extended : {false, true}) {
    SaltColumn sc;
    OwnStreams own;
    own.nct = 3, own.extended = extended;
    const auto change = [](Column3& c) {
      SaltColumn::shape(c, 2);
      c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
    };
    Fixture fx(form, transform, false, 1, true, false, change, [&](Fixture& f) {
      own.attach(f);
      sc.attach(f);
    });
    if (extended) {
      EXPECT_EQ(rd3::count(*fx.lay).unbuilt, rd3::kExtendedSolids);
      continue;
    }
    ASSERT_EQ(rd3::count(*fx.lay).unbuilt, "");
    std::vector<Real> x = fx.p.x;
    const rd3::Rows at = fx.rows(x, false);
    ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
    ASSERT_TRUE(at.failed.empty()) << at.failed;
    const rd3::State& st = fx.o->st;
    const Int nc = fx.c.nc;
    // Stage 3's first liquid-2 draw carries that share of its crystals; stage 2's whole liquid 1
    // carries all of its own.
    const Real phi3 = st.f2(fx.c.dp2[2]);
    ASSERT_GT(phi3, 0.0);
    const Real want[4] = {0.0, phi3 * sc.solids[2], 0.0, sc.solids[1]};
    for (Int o = 1; o <= 4; ++o) EXPECT_NEAR(st.str.pc(nc + 1, o), want[o - 1], 1e-14) << "product " << o;
    Int solid_rows = 0;
    for (size_t k = 0; k < at.rows.size(); ++k) {
      const Item& r = at.rows[k];
      if (r.kind != K::MATOUT || r.b == fx.c.sh.nctot + 2) continue;
      EXPECT_NEAR(at.f[k], 0.0, 1e-12) << "outlet " << r.a << " row " << r.b;
      solid_rows += r.b == nc + 1 ? 1 : 0;
    }
    EXPECT_EQ(solid_rows, 4);
    compare_rows(fx, 1e-6, "products with crystals", [](K k) { return k == K::MATOUT; }, 4 * (fx.c.sh.nctot + 3),
                 [](K row, K) { return row == K::MATOUT || row == K::CMASSBL || row == K::ENERGBL; });
  }
  UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0;
}

// Conversions on the stages the varied feeds enter: the key's inflow holds the stage's feeds,
// which move with their flow factors (and the split feed's vapour goes to stage 2); the balances'
// factor entries against central differences.
TEST(VariedFeedRows, ConversionsFollowTheFeedFactors) {
  Column3::clear_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  for (Int form : {1, 2}) {
    VariedFeeds own;
    ConversionColumn cv;
    Fixture fx(form, 0, false, 1, true, false,
               [](Column3& c) {
                 VariedFeeds::column(c);
                 ConversionColumn::shape(c);
               },
               [&](Fixture& f) {
                 own.attach(f);
                 cv.attach(f);
               });
    compare_rows(fx, 1e-6, "conversions on varied feeds, form " + std::to_string(form), [](K) { return false; }, 0,
                 [](K row, K) { return row == K::CMASSBL; });
  }
}


// The feed's own unknowns in the rows that read the feed in the stream-variable form: the
// distillate-to-feed (its value an unknown) and bottoms-to-feed ratios over components 1 and 2 of
// the feed in the mass basis; a recovery of component 1 in stage 3's liquid draw from the feed and
// the top vapour over the whole feed in the mass basis (its target an unknown), solved with the
// column; conversion reactions on stage 2, which the feed enters and whose key the feed brings.
// At the packed point the feed the rows read is the feed the unknowns hold; every entry of these
// rows against central differences through unpacking, both flow formulations, every transform.
struct FeedSpecs {
  static constexpr Int n = 2, w1 = 4, w2 = 4, wc = 3, kMissI = -99999;
  std::vector<Int> rfeeds{1}, rcomps{1, 2}, l1, l2, comps, basis{2, 1};
  std::vector<Real> target{0.3, 0.2}, scale{kMiss, kMiss};
  void put(std::vector<Int>& t, Int k, Int col, Int v) { t[size_t((col - 1) * n + k - 1)] = v; }
  static void feed(Column3& c) {
    c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
  }
  void column(Column3& c) {
    feed(c);
    c.rea9[28] = 2, c.rea9[29] = 1, c.r3x6[14] = 1, c.r3x6[12] = 1, c.r3x6[13] = 2;
    c.dsin = true, c.ndspec = n;
    c.dstype = {2, 4}, c.dscode = {1, 2}, c.dsact = {1, 1}, c.dsref = {kMissI, 1};
    c.dspc = {0, 1}, c.dspc2 = {0, 0};
    l1.assign(size_t(n * w1), 0), l2.assign(size_t(n * w2), 0), comps.assign(size_t(n * wc), 0);
    // 1: stage 3's liquid-1 draw, component 1, over feed 1.
    put(l1, 1, 1, 1), put(l1, 1, 3, 3), put(l1, 1, 4, 2), put(comps, 1, 1, 1), put(comps, 1, 2, 1);
    put(l2, 1, 1, 1), put(l2, 1, 4, 1);
    // 2: stage 1's vapour draw over feed 1, all components of both.
    put(comps, 2, 1, kMissI), put(l2, 2, 1, 1), put(l2, 2, 2, 3), put(l2, 2, 3, kMissI), put(l2, 2, 4, 1);
    c.dsl1 = l1, c.dsl2 = l2, c.dscomps = comps;
  }
  void attach(Fixture& fx) {
    set_weights({78.11, 92.14}, {0.0889, 0.1064});
    KDXR_RDIBAS.i(12) = 1;
    KDXR_RDRBAS.r(15) = 0.4, KDXR_RDRBAS.r(16) = 0.5;
    Column3& c = fx.c;
    c.ls.rfeeds = IVec(rfeeds.data(), 1), c.ls.rcomps = IVec(rcomps.data(), 2);
    fx.lay = std::make_unique<rd3::Layout>(c.sh, c.ls);
    rd3::State& st = fx.o->st;
    st.dstarget = RVec(target.data(), n), st.dsscale = RVec(scale.data(), n), st.dsbasis = IVec(basis.data(), n);
  }
};

bool reads_the_feed(K k) { return k == K::SPECEQ || k == K::DSEQ || k == K::CMASSBL; }

TEST_P(StreamFormRows, FeedTermsOfTheSpecificationAndConversionRowsMatchCentralDifferences) {
  const auto [form, transform] = GetParam();
  // The feed as component flows, and as a flow and fractions (that form's outlet rows read the
  // rigorous volumes: the column keeps no outlets there).
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "flow and fractions" : "component flows");
    const auto streams = [extended](OwnStreams& own, Fixture& f) {
      own.extended = extended;
      own.attach(f);
      if (!extended) return;
      f.c.sh.nout = 0;
      f.lay = std::make_unique<rd3::Layout>(f.c.sh, f.c.ls);
    };
    {
      SCOPED_TRACE("specification rows");
      KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
      OwnStreams own;
      FeedSpecs fs;
      Fixture fx(form, transform, false, 1, true, false, [&](Column3& c) { fs.column(c); },
                 [&](Fixture& f) {
                   fs.attach(f);
                   streams(own, f);
                 });
      std::vector<Real> x = fx.p.x;
      const rd3::Rows at = fx.rows(x, false);
      ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
      // The feed the rows read is the one its unknowns hold.
      for (Int i = 1; i <= 2; ++i)
        EXPECT_NEAR(fx.o->st.fdtot(1) * fx.o->st.fdz(i, 1), own.fdtot[0] * own.fdz[size_t(i - 1)], 1e-12);
      compare_rows(fx, 1e-6, "feed ratios and design specifications",
                   [](K k) { return k == K::SPECEQ || k == K::DSEQ; }, 4,
                   [](K row, K) { return row == K::SPECEQ || row == K::DSEQ; });
    }
    {
      SCOPED_TRACE("conversions");
      KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
      OwnStreams own;
      ConversionColumn cv;
      Fixture fx(form, transform, false, 1, true, false,
                 [](Column3& c) {
                   FeedSpecs::feed(c);
                   ConversionColumn::shape(c);
                 },
                 [&](Fixture& f) {
                   streams(own, f);
                   cv.attach(f);
                 });
      compare_rows(fx, 1e-6, "conversions on the fed stage", [](K) { return false; }, 0,
                   [](K row, K) { return reads_the_feed(row); });
    }
  }
}

// Property specifications on the two-liquid column (benzene-toluene, property sets): a vapour
// density at stage 1; a bubble point at stage 2 plus the mixture enthalpy of stage 3; the mass flow
// of two located liquid draws less the top vapour draw's mole flow; a located liquid-2 density
// times a dew point; a molecular weight against the target times a located draw's mass flow (the
// target an unknown); and a combination above 4, which takes its first value alone. Owned
// tables, laid into the column's lists.
struct PropertySpecs {
  static constexpr Int n = 6, w1 = 6, w2 = 8, kMissI = -99999;
  std::vector<Int> prop, l1, l2;
  std::vector<Real> target{1.0, 0.0, 0.0, 0.0, 0.0, 0.0}, scale{kMiss, 2.0e5, 0.5, kMiss, 0.3, kMiss};
  std::vector<Int> basis;
  void put(std::vector<Int>& t, Int k, Int col, Int v) { t[size_t((col - 1) * n + k - 1)] = v; }
  void column(Column3& c) {
    c.dsin = true, c.ndspec = n;
    c.dstype = {6, 6, 7, 8, 6, 7};
    c.dscode = {1, 1, 1, 1, 2, 2};
    c.dsact.assign(n, 1);
    c.dsref = {1, 2, kMissI, kMissI, 3, kMissI};
    c.dspc.assign(n, 0), c.dspc2.assign(n, 0), c.dscomps.assign(size_t(n), kMissI);
    l1.assign(size_t(n * w1), 0), l2.assign(size_t(n * w2), 0);
    // Location lists: count, then (stage, draw type) pairs (first value) or triples (second).
    put(l2, 2, 1, -3);
    put(l1, 3, 1, 2), put(l1, 3, 3, 1), put(l1, 3, 4, 2), put(l1, 3, 5, 3), put(l1, 3, 6, 0);
    put(l2, 3, 1, 1), put(l2, 3, 4, 1), put(l2, 3, 5, 1);
    put(l1, 4, 1, 1), put(l1, 4, 3, 3), put(l1, 4, 4, 3), put(l2, 4, 1, -2);
    put(l2, 5, 1, 1), put(l2, 5, 4, 3), put(l2, 5, 5, 2);
    put(l1, 6, 1, 1), put(l1, 6, 3, 1), put(l1, 6, 4, 1), put(l2, 6, 1, -2);
    c.dsl1 = l1, c.dsl2 = l2, c.complist = {1, 2};
  }
  void attach(Fixture& fx) {
    using namespace upp;
    const Int sets[6][2] = {{define({{RHOMX, VAPOUR}}), 0},
                            {define({{TBUBBLE, LIQUID}}), define({{HMX, TOTAL}})},
                            {define({{MASSFLOW, LIQUID}}), define({{MOLEFLOW, VAPOUR}})},
                            {define({{RHOMX, LIQUID}}), define({{TDEW, TOTAL}})},
                            {define({{MW, LIQUID}}), define({{MASSFLOW, LIQUID}})},
                            {define({{HMX, VAPOUR}}), define({{RHOMX, LIQUID}})}};
    const Int types[6][2] = {{1, 0}, {2, 5}, {0, 0}, {0, 5}, {2, 0}, {0, 2}};
    const Int combination[6] = {0, 1, 2, 3, 4, 5};
    prop.assign(size_t(n * 15), 0);
    for (Int k = 1; k <= n; ++k) {
      put(prop, k, 1, sets[k - 1][0]), put(prop, k, 2, sets[k - 1][1]);
      put(prop, k, 13, types[k - 1][0]), put(prop, k, 14, types[k - 1][1]);
      put(prop, k, 15, combination[k - 1]);
    }
    Column3& c = fx.c;
    c.ls.dsprop = IVec(prop.data(), Int(prop.size()));
    fx.lay = std::make_unique<rd3::Layout>(c.sh, c.ls);
    basis.assign(size_t(n), 2);
    rd3::State& st = fx.o->st;
    // Targets near the column's values, so that each row weighs its terms alike.
    target = {2.5, 360.0 - 1.0e5, 0.1, 500.0, 0.5, -1.0e5};
    // The solve's working scales, taken beside the input as a solve takes them.
    rd3::start_property_scales();
    st.dstarget = RVec(target.data(), n), st.dsbasis = IVec(basis.data(), n);
    st.dsscale = rd3::property_scales(RVec(scale.data(), n), st.dstarget);
  }
};

bool property_row(K k) { return k == K::DSEQ; }

class PropertySpecRows : public RigorousFixture<std::tuple<Int, int>> {
 protected:
  void SetUp() override { load({"benzene", "toluene"}, "IDEAL", true); }
};

// Every entry of the property-specification rows against central differences through unpacking
// (component flows, temperatures, first draw fractions, the targets that are unknowns), without
// pressure unknowns, with item pressures and with the pressures following the top pressure and a
// stage drop; the rows' values are the property sets' at the column state.
TEST_P(PropertySpecRows, EveryEntryMatchesCentralDifferences) {
  const auto [form, mode] = GetParam();
  {
    SCOPED_TRACE(mode == 0 ? "no pressure unknowns" : mode == 1 ? "item pressures" : "stage drop profile");
    PropertySpecs ps;
    OwnStreams own;
    OwnHeatAndPressure hp;
    hp.profile = mode == 2;
    Fixture fx(
        form, 0, true, 1, true, false,
        [&](Column3& c) {
          ps.column(c);
          if (mode == 0) return;
          c.nin = 1, c.dest1 = {2}, c.dest2 = {2}, c.fl = {0}, c.sg = {0}, c.ffac = {0}, c.inval = {0.0};
          hp.change(c);
        },
        [&](Fixture& f) {
          if (mode > 0) own.attach(f), hp.attach(f);
          ps.attach(f);
        });
    ASSERT_EQ(fx.c.sh.pv[5], mode == 1);
    ASSERT_EQ(fx.c.sh.pv[1], mode == 2);
    std::vector<Real> x = fx.p.x;
    const rd3::Rows at = fx.rows(x, false);
    ASSERT_TRUE(at.unbuilt.empty()) << at.unbuilt;
    ASSERT_TRUE(at.failed.empty()) << at.failed;
    // The first row by hand: the ideal-gas density of stage 1's vapour against its target.
    {
      const Owned& o = *fx.o;
      Real mw = 0.0, vt = 0.0;
      const Real mws[2] = {78.11, 92.14};
      for (Int i = 1; i <= 2; ++i) vt += o.v[size_t(i - 1)];
      for (Int i = 1; i <= 2; ++i) mw += o.v[size_t(i - 1)] / vt * mws[i - 1];
      const Real rho = o.st.P(1) * mw / (8314.46 * o.st.T(1));
      Int k = 0;
      while (k < Int(at.rows.size()) && !(at.rows[size_t(k)].kind == K::DSEQ && at.rows[size_t(k)].a == 1)) ++k;
      ASSERT_LT(k, Int(at.rows.size()));
      EXPECT_NEAR(at.f[size_t(k)], (rho - 2.5) / 2.5, 2e-3 * rho);
    }
    compare_rows(fx, 1e-4, "property specifications", property_row, PropertySpecs::n,
                 [](K row, K) { return row == K::DSEQ; });
    // The scales are the user's input: packing the targets that are unknowns (one of them without
    // a scale) and evaluating the rows leave them as given.
    const std::vector<Real> given{kMiss, 2.0e5, 0.5, kMiss, 0.3, kMiss};
    EXPECT_EQ(ps.scale, given);
  }
}

// The scales a solve measures its property specifications in: a missing or zero scale is
// max(1, |t|) of the target when the solve first asks, a given one is kept; the working copy
// holds while the target moves and is taken again for a scale the user changes or by the next
// solve; the input is never written.
TEST(PropertyScales, AreTakenOncePerSolveBesideTheInput) {
  Column3::clear_records();
  DMS_RGLOB.r(dmsw::RMISS) = kMiss;
  std::vector<Real> given{kMiss, 0.0, 2.0e5, 0.25}, target{-250.0, 0.4, 10.0, 3.0};
  const std::vector<Real> input = given;
  const auto scales = [&] {
    return rd3::property_scales(RVec(given.data(), 4), RVec(target.data(), 4));
  };
  rd3::start_property_scales();
  RVec s = scales();
  EXPECT_EQ(s(1), 250.0);
  EXPECT_EQ(s(2), 1.0);
  EXPECT_EQ(s(3), 2.0e5);
  EXPECT_EQ(s(4), 0.25);
  target = {-400.0, 7.0, 10.0, 3.0};
  s = scales();
  EXPECT_EQ(s(1), 250.0);
  EXPECT_EQ(s(2), 1.0);
  EXPECT_EQ(given, input);
  given[2] = 3.0e5;
  EXPECT_EQ(scales()(3), 3.0e5);
  rd3::start_property_scales();
  s = scales();
  EXPECT_EQ(s(1), 400.0);
  EXPECT_EQ(s(2), 7.0);
  // A block without a scale section: every scale missing, one per target, held alike.
  s = rd3::property_scales(RVec(), RVec(target.data(), 4));
  ASSERT_EQ(s.size(), 4);
  EXPECT_EQ(s(1), 400.0);
  target[0] = 10.0;
  EXPECT_EQ(rd3::property_scales(RVec(), RVec(target.data(), 4))(1), 400.0);
}

// A property target that is an unknown, with a zero scale and without one, on the working scales
// of the solve: its unknown is the target over the scale (finite for the zero scale), the state
// it unpacks to packs back to the same unknown after the target moved (the scale held), and the
// rows' entries match central differences.
TEST_F(PropertySpecRows, ATargetUnknownKeepsItsScaleWhileItMoves) {
  PropertySpecs ps;
  ps.scale[4] = 0.0;
  Fixture fx(1, 0, true, 1, true, false, [&](Column3& c) { ps.column(c); }, [&](Fixture& f) { ps.attach(f); });
  const Int k5 = find(fx.p, K::DSVAR, 0, 5), k6 = find(fx.p, K::DSVAR, 0, 6);
  EXPECT_NEAR(fx.p.x[size_t(k5)], 0.5, 1e-15);      // over max(1, 0.5)
  EXPECT_NEAR(fx.p.x[size_t(k6)], -1.0, 1e-15);     // over |-1e5|
  EXPECT_LT(fx.p.l[size_t(k6)], fx.p.x[size_t(k6)]);  // a negative target keeps room below it
  std::vector<Real> x = fx.p.x;
  x[size_t(k5)] = 0.8, x[size_t(k6)] = -1.3;
  const rd3::Rows at = fx.rows(x, false);
  ASSERT_TRUE(at.failed.empty()) << at.failed;
  EXPECT_NEAR(ps.target[4], 0.8, 1e-15);
  EXPECT_NEAR(ps.target[5], -1.3e5, 1e-9);
  Int status = -1;
  const Packed again = pack(*fx.lay, *fx.val, status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(again.x[size_t(k5)], 0.8, 1e-15);
  EXPECT_NEAR(again.x[size_t(k6)], -1.3, 1e-15);
  EXPECT_EQ(ps.scale[4], 0.0);
  EXPECT_EQ(ps.scale[5], kMiss);
  compare_rows(fx, 1e-4, "scaled targets", property_row, PropertySpecs::n, [](K row, K) { return row == K::DSEQ; });
}

INSTANTIATE_TEST_SUITE_P(FormsPressures, PropertySpecRows,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 2)));

// Property specifications on the salt column, whose stages 2 and 3 hold crystals: the liquid mole
// flow of stage 2 and the vapour mole flow of stage 3, each taken on the item itself. An item's
// phases are its fluids, so the values leave the crystals out (stage 2's liquids, not its 0.4
// kmol/s of salt besides). A liquid-2 draw of stage 3 takes its draw fraction of that stage's
// crystals with it: its whole flow counts them, and its density moves with them. Every entry
// matches central differences (the crystals' entries among them).
TEST_P(SaltRows, PropertySpecificationsReadAnItemsFluidsAndADrawnLiquidWithItsCrystals) {
  const auto [form, transform] = GetParam();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 4;
  UU_KDXC13.i(uufw::WATER) = 1, UU_KDXC13.i(uufw::WATERID) = 1;
  // drawn: 0 the item's own phases; 1 stage 3's liquid-2 draw (the liquid that holds the salt)
  // with its crystals, as a whole flow; 2 the same draw's density, crystals and all.
  for (int drawn : {0, 1, 2}) {
    constexpr Int n = 2, w1 = 6, w2 = 8, kMissI = -99999;
    std::vector<Int> prop(size_t(n * 15), 0), l1(size_t(n * w1), 0), l2(size_t(n * w2), 0), basis(size_t(n), 0);
    std::vector<Real> target{1.0, drawn == 2 ? 900.0 : 1.0}, scale{kMiss, kMiss};
    const auto put = [](std::vector<Int>& t, Int k, Int c, Int v) { t[size_t((c - 1) * n + k - 1)] = v; };
    SaltColumn sc;
    Fixture fx(form, transform, false, 1, false, false,
               [&](Column3& c) {
                 SaltColumn::shape(c, 2);
                 c.dsin = true, c.ndspec = n;
                 c.dstype = {6, 6}, c.dscode = {1, 1}, c.dsact = {1, 1};
                 c.dsref = {2, 3};
                 c.dspc.assign(n, 0), c.dspc2.assign(n, 0), c.dscomps.assign(size_t(n), kMissI);
                 // The second specification on a location list: stage 3's liquid-2 draw.
                 if (drawn) put(l1, 2, 1, 1), put(l1, 2, 3, 3), put(l1, 2, 4, 3);
                 c.dsl1 = l1, c.dsl2 = l2, c.complist = {1, 2};
               },
               [&](Fixture& f) {
                 sc.attach(f);
                 using namespace upp;
                 put(prop, 1, 1, define({{MOLEFLOW, LIQUID}})), put(prop, 1, 13, 2);
                 const Entry second = drawn == 0   ? Entry{MOLEFLOW, VAPOUR}
                                      : drawn == 1 ? Entry{MOLEFLOW, TOTAL}
                                                   : Entry{RHOMX, TOTAL};
                 put(prop, 2, 1, define({second})), put(prop, 2, 13, 1);
                 f.c.ls.dsprop = IVec(prop.data(), Int(prop.size()));
                 f.lay = std::make_unique<rd3::Layout>(f.c.sh, f.c.ls);
                 rd3::State& st = f.o->st;
                 st.dstarget = RVec(target.data(), n), st.dsscale = RVec(scale.data(), n);
                 st.dsbasis = IVec(basis.data(), n);
               });
    const std::string label = "drawn " + std::to_string(drawn);
    std::vector<Real> x = fx.p.x;
    const rd3::Rows at = fx.rows(x, false);
    ASSERT_TRUE(at.unbuilt.empty()) << label << ": " << at.unbuilt;
    ASSERT_TRUE(at.failed.empty()) << label << ": " << at.failed;
    const rd3::State& st = fx.o->st;
    Real liquid = 0.0, vapour = 0.0, drawn2 = 0.0;
    for (Int i = 1; i <= fx.c.nc; ++i) liquid += st.l1(i, 2) + st.l2(i, 2), vapour += st.v(i, 3);
    // Stage 3's first liquid-2 draw takes its share of the liquid and, the salt being in liquid 2
    // and drawn by fraction, the same share of the crystals.
    const Real f2 = st.f2(fx.c.dp2[2]);
    for (Int i = 1; i <= fx.c.nc; ++i) drawn2 += f2 * st.l2(i, 3);
    const Real crystals = f2 * st.s(1, 3);
    ASSERT_GT(crystals, 0.0);
    Int seen = 0;
    for (size_t k = 0; k < at.rows.size(); ++k) {
      if (at.rows[k].kind != K::DSEQ) continue;
      ++seen;
      if (at.rows[k].a == 2 && drawn == 2) continue;
      const Real want = at.rows[k].a == 1 ? liquid : drawn ? drawn2 + crystals : vapour;
      EXPECT_NEAR(at.f[k], want - 1.0, 1e-9 * want) << label << " specification " << at.rows[k].a;
    }
    EXPECT_EQ(seen, 2);
    compare_rows(fx, 1e-4, "property specifications on crystals, " + label, property_row, n,
                 [](K row, K) { return row == K::DSEQ; });
  }
  UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0;
}

}  // namespace
}  // namespace kdx::test

