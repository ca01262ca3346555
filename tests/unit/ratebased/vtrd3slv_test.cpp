// The rules of the rate-based Newton solve that stand on their own: the homotopy stepping
// towards lambda = 1, the finite-difference Jacobian by column groups against an exact
// Jacobian, the equation scale factors, the split of the stoichiometric coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "engine/dms/dms.h"
#include "engine/numerics/numerics.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/structure/structure.h"
#include "src/ratebased/vtrd3slv.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/not_built.h"
#include "src/shared/store.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/column_rb.h"

namespace kdx::test {
namespace {

using vtslv::Homotopy;

// Starting at 0.1 in four steps: the factor is 10^(1/4); lambda takes 0.1, 0.1 * 10^0.25,
// 0.1 * 10^0.5, 0.1 * 10^0.75 and then 1.0: five solves; from the second on at most 20
// iterations each.
TEST(RateBasedHomotopy, FourStepsFromATenthReachOneInFiveSolves) {
  Homotopy h;
  std::vector<Real> x{1.0}, acc{1.0};
  std::vector<Real> seen;
  std::vector<Int> limits;
  for (;;) {
    Int limit = 50;
    h.next(4, 0.1, limit);
    seen.push_back(h.lambda), limits.push_back(limit);
    if (!h.after(0, x, acc)) break;
  }
  ASSERT_EQ(seen.size(), 5u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(seen[size_t(k)], 0.1 * std::pow(10.0, 0.25 * k), 1e-12) << k;
  EXPECT_EQ(seen[4], 1.0);
  EXPECT_EQ(limits[0], 50);
  for (size_t k = 1; k < limits.size(); ++k) EXPECT_EQ(limits[k], 20);
}

// A failed first step ends the stepping at once; a failure later goes back to the last
// accepted point with the square root of the factor, and five retries end it.
TEST(RateBasedHomotopy, FailuresRetryFromTheLastAcceptedPoint) {
  {
    Homotopy h;
    std::vector<Real> x{5.0}, acc{1.0};
    Int limit = 50;
    h.next(4, 0.1, limit);
    EXPECT_FALSE(h.after(-1, x, acc));
    EXPECT_EQ(x[0], 5.0);
  }
  {
    Homotopy h;
    std::vector<Real> x{1.0}, acc{1.0};
    Int limit = 50;
    h.next(4, 0.1, limit);
    x[0] = 2.0;
    ASSERT_TRUE(h.after(0, x, acc));  // step 1 accepted at x = 2
    EXPECT_EQ(acc[0], 2.0);
    h.next(4, 0.1, limit);
    x[0] = 3.0;
    ASSERT_TRUE(h.after(0, x, acc));  // step 2 accepted at x = 3
    h.next(4, 0.1, limit);
    const Real f = h.f, lam = h.lambda;
    x[0] = 99.0;
    ASSERT_TRUE(h.after(-2, x, acc));  // step 3 fails
    EXPECT_EQ(x[0], 3.0);
    EXPECT_NEAR(h.f, std::sqrt(f), 1e-15);
    EXPECT_NEAR(h.lambda, lam / f, 1e-15);
    h.next(4, 0.1, limit);
    EXPECT_NEAR(h.lambda, lam / f * std::sqrt(f), 1e-14);
    // Structural failures end the stepping whatever the retry count.
    EXPECT_FALSE(Homotopy(h).after(-7, x, acc));
    // Five retries end it.
    Homotopy g = h;
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(g.after(-1, x, acc)) << k;
    EXPECT_EQ(g.retries, 5);
    EXPECT_FALSE(g.after(-1, x, acc));
  }
}

// Four successes in a row after a retry square the factor once; without a retry it stays.
TEST(RateBasedHomotopy, FourSuccessesAfterARetrySquareTheFactor) {
  Homotopy h;
  std::vector<Real> x{1.0}, acc{1.0};
  Int limit = 50;
  h.next(100, 1.0e-6, limit);
  ASSERT_TRUE(h.after(0, x, acc));
  const Real f0 = h.f;
  for (int k = 0; k < 4; ++k) {
    h.next(100, 1.0e-6, limit);
    ASSERT_TRUE(h.after(0, x, acc));
  }
  EXPECT_EQ(h.f, f0);
  h.next(100, 1.0e-6, limit);
  ASSERT_TRUE(h.after(-1, x, acc));
  const Real f1 = h.f;
  for (int k = 0; k < 4; ++k) {
    h.next(100, 1.0e-6, limit);
    ASSERT_TRUE(h.after(0, x, acc));
  }
  EXPECT_EQ(h.retries, 0);
  EXPECT_NEAR(h.f, f1 * f1, 1e-15);
}

// F(x) = (x1^2 + x2, x2 x3, sin x3 + x4, x1 + x4): columns 1 and 3 share no row, nor 2 and 4.
// The differences by groups reproduce the exact Jacobian to the order of the perturbation, put
// x back and restore F.
TEST(RateBasedDifferenceJacobian, GroupsReproduceTheExactJacobian) {
  const auto F = [](const std::vector<Real>& x, std::vector<Real>& f) {
    f = {x[0] * x[0] + x[1], x[1] * x[2], std::sin(x[2]) + x[3], x[0] + x[3]};
  };
  std::vector<Int> rows{1, 1, 2, 2, 3, 3, 4, 4}, cols{1, 2, 2, 3, 3, 4, 1, 4};
  Int n = 4, nnz = 8, ngroup = 0, maxrow = 0, st = 0, len = 24;
  std::vector<Int> group(4), colptr(5), w(25);
  ZVOGRP(&n, &n, &nnz, rows.data(), cols.data(), group.data(), &ngroup, &maxrow, &st, w.data(), colptr.data(),
         w.data(), &len);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(ngroup, 2);
  for (Int j = 1; j <= 4; ++j)
    for (Int e = colptr[size_t(j - 1)]; e < colptr[size_t(j)]; ++e) cols[size_t(e - 1)] = j;
  std::vector<Real> x{0.7, -1.3, 0.4, 2.0}, f, xs(4), fs(4), jac(8, 0.0);
  F(x, f);
  const std::vector<Real> x0 = x, f0 = f;
  Int k = 1, calls = 0;
  for (;;) {
    vtslv::VTSLVH(n, x.data(), n, f.data(), xs.data(), fs.data(), group.data(), ngroup, colptr.data(), rows.data(),
                  jac.data(), 1.0e-4, 1.0e-4, k);
    if (k < 1) break;
    F(x, f);
    ++calls;
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(f, f0);
  const auto exact = [&](Int r, Int c) {
    const Real* v = x0.data();
    if (r == 1) return c == 1 ? 2 * v[0] : 1.0;
    if (r == 2) return c == 2 ? v[2] : v[1];
    if (r == 3) return c == 3 ? std::cos(v[2]) : 1.0;
    return 1.0;
  };
  for (size_t e = 0; e < 8; ++e)
    EXPECT_NEAR(jac[e], exact(rows[e], cols[e]), 2e-4 * (1 + std::fabs(exact(rows[e], cols[e])))) << e;
}

// The stage reactions' states as the equilibrium column may leave them: a stage without a set
// holds none; on a stage of set 1 (two equilibrium reactions, one salt after them) and of set 2
// (one equilibrium reaction) every equilibrium reaction comes to 1 whatever it held, the salt
// keeps its own; entries past the count are not touched.
TEST(RateBasedReactionStates, EveryEquilibriumReactionTakesTheLogarithmicForm) {
  const std::vector<Int> set{0, 1, 2, 1};
  std::vector<Int> counts(14, 0);
  counts[0] = 2, counts[1] = 1, counts[7] = 1;
  struct Case {
    std::vector<Int> in, out;
    Int changed;
  };
  for (const Case& c : {Case{{2, 1, 0, 2, 1, 2, 2, 9}, {1, 1, 0, 1, 1, 1, 2, 9}, 3},
                        Case{{1, 1, 2, 1, 1, 1, 0, 9}, {1, 1, 2, 1, 1, 1, 0, 9}, 0}}) {
    std::vector<Int> st = c.in;
    EXPECT_EQ(vtslv::logarithmic_states(4, set.data(), counts.data(), 7, st.data()), c.changed);
    EXPECT_EQ(st, c.out);
  }
}

// Asked for one state, every stage reaction takes it, the salts too; entries past the count are
// not touched.
TEST(RateBasedReactionStates, AnAskedStateReachesEveryStageReaction) {
  const std::vector<Int> set{0, 1, 2, 1};
  std::vector<Int> counts(14, 0);
  counts[0] = 2, counts[1] = 1, counts[7] = 1;
  std::vector<Int> st{1, 1, 0, 2, 1, 2, 1, 9};
  EXPECT_EQ(vtslv::every_state(4, set.data(), counts.data(), 7, st.data(), 2), 5);
  EXPECT_EQ(st, (std::vector<Int>{2, 2, 2, 2, 2, 2, 2, 9}));
  EXPECT_EQ(vtslv::every_state(4, set.data(), counts.data(), 7, st.data(), 1), 7);
  EXPECT_EQ(st, (std::vector<Int>{1, 1, 1, 1, 1, 1, 1, 9}));
}

TEST(RateBasedEquationScales, LargestRowEntryRaisedToThePower) {
  const std::vector<Int> rows{1, 1, 2, 3};
  const std::vector<Real> jac{-400.0, 3.0, 1.0e-9, 0.0};
  std::vector<Real> s(4);
  vtslv::equation_scales(4, 4, rows.data(), jac.data(), 0.5, s.data());
  EXPECT_DOUBLE_EQ(s[0], 20.0);
  EXPECT_DOUBLE_EQ(s[1], 1.0e-3);  // below 1e-6 raised to 1e-6 first
  EXPECT_EQ(s[2], 1.0);            // a row of zeros
  EXPECT_EQ(s[3], 1.0);            // a row without entries
}

// Sign alternations: of the values 1, -1, 1, -1, 1, -1 five, of their differences four; a rising
// profile none; a value within the tolerance breaks the run; six zig-zagging stages reach the
// reporting threshold of four, five do not.
TEST(RateBasedProfileCheck, RunsOfSignAlternations) {
  const std::vector<Real> zig{1, -1, 1, -1, 1, -1};
  EXPECT_EQ(vtslv::VTSGNC(0, 1, 6, 1, zig.data(), 0.5, nullptr), 5);
  EXPECT_EQ(vtslv::VTSGNC(1, 1, 6, 1, zig.data(), 0.5, nullptr), 4);
  EXPECT_EQ(vtslv::VTSGNC(1, 1, 5, 1, zig.data(), 0.5, nullptr), 3);
  const std::vector<Real> rising{1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(vtslv::VTSGNC(1, 1, 7, 1, rising.data(), 0.0, nullptr), 0);
  const std::vector<Real> broken{1, -1, 1, 0.1, 1, -1};
  EXPECT_EQ(vtslv::VTSGNC(0, 1, 6, 1, broken.data(), 0.5, nullptr), 2);
  // Two columns with a row stride of 2: the second column alone zig-zags.
  const std::vector<Real> two{0.1, 0.5, 0.2, 0.3, 0.3, 0.5, 0.4, 0.3, 0.5, 0.5, 0.6, 0.3};
  std::vector<Int> c(2, -1);
  EXPECT_EQ(vtslv::VTSGNC(1, 2, 6, 2, two.data(), 1e-10, c.data()), 4);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 4);
  EXPECT_EQ(vtslv::VTSGNC(1, 0, 6, 2, two.data(), 1e-10, nullptr), 0);
}

// The names of the zig-zagging components, one blank apart, in component order; eight-character
// names fill the 72-character text after eight of them, and the dots that stand for the rest
// stay whole inside it.
TEST(RateBasedProfileCheck, LabelOfTheZigZaggingComponentsKeepsItsWidth) {
  // Components print by number here: the table of IDs another test left behind need not fit the
  // data store this one finds.
  const Int names = DMS_IPOFF4.i(2);
  DMS_IPOFF4.i(2) = 0;
  std::vector<Int> ids(12), c(12, 4);
  for (Int i = 0; i < 12; ++i) ids[size_t(i)] = i + 1;
  c[1] = 3;  // below the threshold: not named
  const std::string some = vtslv::VTLABL(3, ids.data(), c.data(), 4);
  EXPECT_EQ(some, kdx::component_id(1) + " " + kdx::component_id(3));
  const std::string all = vtslv::VTLABL(12, ids.data(), c.data(), 4);
  EXPECT_LE(all.size(), 72u);
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all.substr(all.size() - 4), " ...");
  EXPECT_EQ(all.substr(0, some.size()), some);
  DMS_IPOFF4.i(2) = names;
}

TEST(RateBasedStoichiometry, SplitIntoReactantAndProductParts) {
  struct Case {
    Real v, a, b;
  };
  for (const Case c : {Case{-0.5, 1.5, 1.0}, Case{0.5, 1.0, 1.5}, Case{-2.0, 2.0, 0.0}, Case{3.0, 0.0, 3.0},
                       Case{1.0e-20, 0.0, 0.0}}) {
    Real a = -1, b = -1;
    vtslv::split_stoich(c.v, 1.0e-15, a, b);
    EXPECT_EQ(a, c.a) << c.v;
    EXPECT_EQ(b, c.b) << c.v;
  }
  EXPECT_EQ(vtslv::VTSLH2(2), 2);
  EXPECT_EQ(vtslv::VTSLH2(3), 0);
  EXPECT_EQ(vtslv::VTSLH2(-1), 0);
}


// ---- The whole solve over a small column with a system whose root is known ------------------

// A state that keeps whatever unpacking writes (a plausible value before).
struct SlvState : vt::Values {
  std::map<std::tuple<int, Int, Int, Int, Int>, Real> v;
  static std::tuple<int, Int, Int, Int, Int> key(const vt::Item& e) { return {int(e.kind), e.j, e.a, e.b, e.p}; }
  bool get(const vt::Item& e, Real& x) const override {
    const auto it = v.find(key(e));
    x = it != v.end() ? it->second : 0.3;
    if (it == v.end() && (e.kind == vt::K::TEMP || e.kind == vt::K::TINTF || e.kind == vt::K::VAP_TEMP)) x = 360.0;
    if (it == v.end() && (e.kind == vt::K::TLIQ || e.kind == vt::K::TVAP)) x = 50.0;
    return true;
  }
  bool set(const vt::Item& e, Real x) override { return v[key(e)] = x, true; }
};

// F(x) = A (x - r) + 0.1 (x - r)^2 on the matched entries, over the system's own pattern: each
// row's matched column (a perfect matching of the pattern) weighs 1, every other entry of the
// pattern 0, so A is a permutation and the root r the only one near the start, whatever the
// magnitudes of the unknowns.
struct SlvSystem : vt::Equations {
  std::vector<Int> rows, cols, match;  // match(row) = the pattern entry of its matched column
  std::vector<Real> root;
  Int calls = 0;
  bool analytic = true;
  std::vector<int> resets;  // correlation-reset words the residual evaluation sets
  Int refused = 0;          // from this residual evaluation on, stage 2's liquid enthalpy at -1 K
  void prepare(const vt::Layout& lay) {
    Int nvar = 0, neqn = 0, nnz = 0, st = 0;
    vt::VTF_RD3DIM(lay, nvar, neqn, nnz, false);
    rows.assign(size_t(nnz), 0), cols = rows;
    vt::VTF_RD3SPR(lay, nnz, IVec(rows.data(), nnz), IVec(cols.data(), nnz), neqn, st);
    // Augmenting paths: row i takes column j, or moves the row that holds j elsewhere.
    std::vector<std::vector<Int>> by_row(static_cast<size_t>(neqn));
    for (Int e = 0; e < nnz; ++e) by_row[size_t(rows[size_t(e)] - 1)].push_back(e);
    std::vector<Int> owner(size_t(nvar), -1);
    match.assign(size_t(neqn), -1);
    for (Int i = 0; i < neqn; ++i) {
      std::vector<char> seen(size_t(nvar), 0);
      std::function<bool(Int)> place = [&](Int r) {
        for (Int e : by_row[size_t(r)]) {
          const Int j = cols[size_t(e)] - 1;
          if (seen[size_t(j)]) continue;
          seen[size_t(j)] = 1;
          if (owner[size_t(j)] < 0 || place(owner[size_t(j)])) {
            owner[size_t(j)] = r, match[size_t(r)] = e;
            return true;
          }
        }
        return false;
      };
      place(i);
    }
  }
  Real a(Int e) const { return match[size_t(rows[size_t(e)] - 1)] == e ? 1.0 : 0.0; }
  Int residuals(const vt::Layout&, vt::Values&, RVec x, RVec f) override {
    ++calls;
    for (int w : resets) VT_CORERR.i(w) = -1;
    for (Int i = 1; i <= f.size(); ++i) f(i) = 0;
    if (refused > 0 && calls >= refused) {
      // A property request the property system refuses, as the rows make it: its value NaN.
      Int kopt = 1, liquid = 2, ldp = 0, khopt = 1, n = 2, stage = 2, kop[12] = {}, ids[2] = {1, 2}, pos[2] = {1, 2};
      Real t = -1.0, p = 1.0e5, z[2] = {0.5, 0.5}, h = 0, hx = 0, dh[4] = {}, ddh[4] = {}, rel = 1e-6;
      VTENTH(kopt, liquid, ldp, khopt, kop, t, p, n, nullptr, z, h, hx, dh, ddh, n, ids, pos, stage, nullptr, nullptr,
             rel);
      f(1) = h;
    }
    for (size_t e = 0; e < rows.size(); ++e) {
      const Int j = cols[e];
      const Real d = x(j) - root[size_t(j - 1)];
      f(rows[e]) += a(Int(e)) * d + (a(Int(e)) == 1.0 ? 0.1 * d * d : 0.0);
    }
    return 0;
  }
  Int jacobian(const vt::Layout&, vt::Values&, RVec x, RVec values) override {
    if (!analytic) return not_built("VTRD3JAC", "RATE-BASED JACOBIAN");
    for (size_t e = 0; e < rows.size(); ++e) {
      const Int j = cols[e];
      values(Int(e + 1)) = a(Int(e)) + (a(Int(e)) == 1.0 ? 0.2 * (x(j) - root[size_t(j - 1)]) : 0.0);
    }
    return 0;
  }
};

class RateBasedSolve : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 14);
    dms::clear_messages();
    reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
    col.build();
    lay = std::make_unique<vt::Layout>(col.sh, col.ls);
    Fill fill{state};
    lay->variables(fill);
    sc.F = 10, sc.H = 1000, sc.RT = 0.01, sc.P = 1.0e5;
    column = vt::Column{lay.get(), &state, &sc};
    vt::install_column(&column);
    vt::install_equations(&sys);
    const Int ns = col.sh.nseg(), nc = col.sh.nc;
    TPSR_RD3X1.i(rd3x1::NC) = nc, TPSR_RD3X1.i(rd3x1::NSTG) = col.nstg, TPSR_RD3X1.i(rd3x1::NENTRY) = ns;
    // Stage flags (both bulk phases), compositions and flows for the start's conditioning.
    intv.assign(600, 0);  // the Jacobian request reads INTV word 587
    for (int w = 38; w <= 41; ++w) VT_VTIDX1.i(w) = 10 + 20 * (w - 38);
    for (Int j = 0; j < ns; ++j) intv[size_t(10 + j - 1)] = intv[size_t(50 + j - 1)] = -1;
    x.assign(size_t(nc * ns), 1.0 / Real(nc)), y = x;
    lflow.assign(size_t(ns), 40.0), vflow.assign(size_t(ns), 50.0);
    iwork.assign(4000, 0), rwork.assign(40000, 0.0), realv.assign(400, 1.0e35);
    KDXR_RDREAC.i(rdreac::COMP_PHASE) = 3000;  // phase classes, all 0
    UU_KDXRC1.i(uurc1::SCRATCH) = 1, UU_KDXRC1.i(uurc1::ISCRATCH) = 1;
    VT_VTGPAR.r(vtgpar::TOL) = 1.0e-8;
    VT_VTGPAR.i(vtgpar::MAXIT) = 30;
    VT_VTGPAR.i(vtgpar::TRACE) = VT_VTGPAR.i(vtgpar::PRINT) = 0;
    VT_VTGPAR.r(vtgpar::LAMBDA0) = 1.0;
    UU_KDXRC7.r(35) = 1.0e10, UU_KDXRC7.r(34) = 1.0e-8, UU_KDXRC7.r(43) = 1.0;
    VTF_VTFWRK.i(vtfwrk::SCRATCH) = 1;
  }
  void TearDown() override {
    vt::install_column(nullptr);
    vt::install_equations(nullptr);
    reset_records();
  }
  // Lays out the system once to find its packed start and puts the root a little away from it,
  // inside every bound.
  void choose_root() {
    sys.prepare(*lay);
    Int nvar = 0, neqn = 0, nnz = 0, st = 0;
    vt::VTF_RD3DIM(*lay, nvar, neqn, nnz, false);
    std::vector<Real> p(static_cast<size_t>(nvar)), up(p), lo(p), stp(p);
    SlvState copy = state;
    vt::Scales s = sc;
    vt::VTF_RD3VTX(*lay, s, copy, nvar, RVec(p.data(), nvar), RVec(up.data(), nvar), RVec(lo.data(), nvar),
                   RVec(stp.data(), nvar), st);
    sys.root.resize(size_t(nvar));
    for (Int k = 0; k < nvar; ++k) {
      const size_t i = size_t(k);
      const Real room = std::min(stp[i], 0.25 * std::max(up[i] - p[i], p[i] - lo[i]));
      sys.root[i] = up[i] - p[i] >= p[i] - lo[i] ? p[i] + 0.3 * room : p[i] - 0.3 * room;
    }
  }
  Int solve() {
    Int lintv = Int(intv.size()), lrealv = Int(realv.size()), nmati = 0;
    VtDriverArgs d{nullptr, &nmati, nullptr, nullptr, vflow.data(), lflow.data(), y.data(), x.data(), nullptr,
                   lintv, intv.data(), lrealv, realv.data(), nullptr, reinterpret_cast<Word*>(iwork.data()),
                   reinterpret_cast<Word*>(rwork.data()), nullptr, nullptr, nullptr};
    VTF_RD3SLV(d);
    return UU_KDXRC1.i(uurc1::STATUS);
  }
  struct Fill : vt::Sink {
    SlvState& m;
    explicit Fill(SlvState& s) : m(s) {}
    void var(const vt::Item& e) override {
      Real v = 0;
      m.get(e, v);
      m.set(e, v);
    }
  };
  ColumnRB col;
  std::unique_ptr<vt::Layout> lay;
  SlvState state;
  vt::Scales sc;
  vt::Column column;
  SlvSystem sys;
  std::vector<Int> intv, iwork;
  std::vector<Real> x, y, lflow, vflow, rwork, realv;
};

// The packed state the solve left, for comparing with the root.
std::vector<Real> slv_packed_state(const vt::Layout& lay, SlvState st, vt::Scales sc) {
  Int nvar = 0, neqn = 0, nnz = 0, status = 0;
  vt::VTF_RD3DIM(lay, nvar, neqn, nnz, false);
  std::vector<Real> p(static_cast<size_t>(nvar)), up(p), lo(p), stp(p);
  vt::VTF_RD3VTX(lay, sc, st, nvar, RVec(p.data(), nvar), RVec(up.data(), nvar), RVec(lo.data(), nvar),
                 RVec(stp.data(), nvar), status);
  return p;
}

// Analytic Jacobian, no scaling, no stepping: the solve converges to the root, leaves the state
// there, status 0; the work words it borrowed are given back.
TEST_F(RateBasedSolve, ConvergesOnTheAnalyticJacobian) {
  choose_root();
  EXPECT_EQ(solve(), 0) << message_text();
  EXPECT_LE(KDXR_RDREA7.r(5), VT_VTGPAR.r(vtgpar::TOL));
  const std::vector<Real> p = slv_packed_state(*lay, state, sc);
  for (size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], sys.root[k], 1e-6 * (1 + std::fabs(sys.root[k]))) << k;
  EXPECT_EQ(UU_KDXRC1.i(uurc1::SCRATCH), 1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::ISCRATCH), 1);
  EXPECT_EQ(VT_VTMODE.i(4), 0);
  EXPECT_EQ(KDXR_RDREA3.i(1), 1);
}

// The solve splits the stoichiometric coefficients itself, whether or not an equilibrium-stage
// solve ran before it: each coefficient's product part less its reactant part is the coefficient,
// so the product form K prod c^a = prod c^b is the law ln K = sum nu ln c; each part is 0 or at
// least 1, and a coefficient below the floor is in neither. Whatever the table held is replaced.
TEST_F(RateBasedSolve, SplitsTheStoichiometricCoefficientsItsEquilibriumRowsRead) {
  choose_root();
  const Int nc = col.sh.nc, nr = 2;
  const Real table[] = {-0.5, 0.5, -2.0, 3.0, 1.0e-20, -1.0, 1.0, 0.0};
  UU_RDREA2.i(8) = nr, DMS_RGLOB.r(dmsw::FLOOR) = 1.0e-15;
  KDXR_RDREAC.i(rdreac::STOICH) = 30001, KDXR_RDREAC.i(rdreac::POWER_EXP) = 31001;
  for (Int k = 0; k < nr * nc; ++k) rwork[size_t(30000 + k)] = table[k % 8];
  std::fill(rwork.begin() + 31000, rwork.begin() + 31000 + 2 * nr * nc, 7.0);
  EXPECT_EQ(solve(), 0) << message_text();
  for (Int k = 0; k < nr * nc; ++k) {
    const Real v = table[k % 8], a = rwork[size_t(31000 + k)], b = rwork[size_t(31000 + nr * nc + k)];
    SCOPED_TRACE(v);
    if (std::fabs(v) < 1.0e-15) {
      EXPECT_EQ(a, 0.0);
      EXPECT_EQ(b, 0.0);
      continue;
    }
    EXPECT_EQ(b - a, v);
    EXPECT_TRUE(a == 0.0 || a >= 1.0) << a;
    EXPECT_TRUE(b == 0.0 || b >= 1.0) << b;
  }
  EXPECT_EQ(rwork[size_t(31000 + 2 * nr * nc)], 0.0);  // nothing written past the two tables
}

// By differences over column groups with equation scaling: the same root; each Jacobian costs
// one residual evaluation per group, far fewer than one per unknown.
TEST_F(RateBasedSolve, ConvergesByDifferencesOverColumnGroups) {
  choose_root();
  VT_VTGPAR.i(vtgpar::JACOBIAN) = 2;
  VT_VTGPAR.r(vtgpar::EQN_SCALE) = 0.5;
  sys.analytic = false;
  EXPECT_EQ(solve(), 0) << message_text();
  const std::vector<Real> p = slv_packed_state(*lay, state, sc);
  for (size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], sys.root[k], 1e-5 * (1 + std::fabs(sys.root[k]))) << k;
  EXPECT_EQ(KDXR_RDSGRP.i(2), 3);
  EXPECT_LT(sys.calls, Int(p.size()));
}

// Four homotopy steps from 0.1: five solves, the parameter ends at 1.
TEST_F(RateBasedSolve, HomotopyStepsEndAtOne) {
  choose_root();
  VT_VTGPAR.i(vtgpar::NHOMOTOPY) = 4, VT_VTGPAR.r(vtgpar::LAMBDA0) = 0.1;
  VTF_VTPRNT.i(15) = 0;
  EXPECT_EQ(solve(), 0) << message_text();
  EXPECT_EQ(VT_VTGPAR.i(vtgpar::HSTEPS), 5);
  EXPECT_EQ(VT_VTGPAR.r(vtgpar::LAMBDA), 1.0);
}

// One iteration is not enough: the solve says why and the status is -47, never 0.
TEST_F(RateBasedSolve, IterationLimitFailsNamed) {
  choose_root();
  VT_VTGPAR.i(vtgpar::MAXIT) = 1;
  EXPECT_EQ(solve(), -47);
  const std::string text = message_text();
  EXPECT_NE(text.find("VANTREL CALCULATIONS FAILED TO CONVERGE"), std::string::npos) << text;
  EXPECT_NE(text.find("ITERATION LIMIT REACHED"), std::string::npos) << text;
}

// A Jacobian service that is not built stops the solve with its own status and message, on the
// Newton path and on the continuation path alike.
TEST_F(RateBasedSolve, MissingPiecesStopByName) {
  choose_root();
  sys.analytic = false;
  EXPECT_EQ(solve(), kNotBuilt);
  EXPECT_NE(message_text().find("RATE-BASED JACOBIAN IS NOT BUILT YET"), std::string::npos) << message_text();
  dms::clear_messages();
  VT_VTGPAR.i(vtgpar::NHOMOTOPY) = 50;
  EXPECT_EQ(solve(), kNotBuilt);
  EXPECT_NE(message_text().find("RATE-BASED JACOBIAN IS NOT BUILT YET"), std::string::npos) << message_text();
}

// A phase the property system refuses in the rows stops the solve naming the stage, the phase and
// its state, with the status of a failed request (-46), on the first evaluation as after some
// iterations; never the outcome of a solve that did not converge on NaN rows.
TEST_F(RateBasedSolve, AStageThePropertySystemRefusesStopsByName) {
  choose_root();
  for (Int from : {1, 3}) {
    sys.refused = from, sys.calls = 0;
    dms::clear_messages();
    EXPECT_EQ(solve(), -46) << from;
    const std::string text = message_text();
    EXPECT_NE(text.find("VTRD3RES 7191"), std::string::npos) << text;
    EXPECT_NE(text.find("LIQUID ON STAGE 2 COULD NOT BE EVALUATED AT -1.00 K"), std::string::npos) << text;
    EXPECT_NE(text.find("AND 100000. N/SQM"), std::string::npos) << text;
    EXPECT_EQ(text.find("VANTREL CALCULATIONS FAILED"), std::string::npos) << text;
    EXPECT_EQ(sys.calls, from);
  }
}

// Step counts of 50 and more take the continuation path: it reaches the root of the fixture's
// system with the parameter at 1, the error measure taken at its end.
TEST_F(RateBasedSolve, ContinuationPathReachesTheRoot) {
  choose_root();
  VT_VTGPAR.i(vtgpar::NHOMOTOPY) = 50;
  EXPECT_EQ(solve(), 0) << message_text();
  EXPECT_LE(KDXR_RDREA7.r(5), VT_VTGPAR.r(vtgpar::TOL));
}

// A system with more unknowns than rows is not solved: the three history lines, the outcome
// message with a blank reason, status -47.
TEST_F(RateBasedSolve, NotSquareIsNotSolved) {
  col.rea9[16] = -1;  // stage pressures unknowns without their rows
  col.build();
  lay = std::make_unique<vt::Layout>(col.sh, col.ls);
  column = vt::Column{lay.get(), &state, &sc};
  vt::install_column(&column);
  Int nvar = 0, neqn = 0, nnz = 0;
  vt::VTF_RD3DIM(*lay, nvar, neqn, nnz, false);
  ASSERT_NE(nvar, neqn);
  EXPECT_EQ(solve(), -47);
  EXPECT_NE(message_text().find("VANTREL CALCULATIONS FAILED TO CONVERGE"), std::string::npos) << message_text();
  EXPECT_EQ(sys.calls, 0);
}

// A converged solve whose last residual evaluation reset a hold-up correlation variable ends
// with -56, a mass-transfer one with -55 (the transfer-unit floor of the tray correlations too,
// reported as 2706); a negative reboiler duty is reported.
TEST_F(RateBasedSolve, CorrelationResetsMarkAConvergedSolve) {
  choose_root();
  sys.resets = {14};
  EXPECT_EQ(solve(), -56) << message_text();
  sys.resets = {14, 3};
  EXPECT_EQ(solve(), -55) << message_text();
  dms::clear_messages();
  sys.resets = {corerr::TU_FLOOR};
  EXPECT_EQ(solve(), -55) << message_text();
  EXPECT_NE(message_text().find("2706"), std::string::npos) << message_text();
  EXPECT_NE(message_text().find("TRANSFER-UNIT BRACKET"), std::string::npos) << message_text();
  sys.resets.clear();
  std::vector<Real> q(size_t(col.sh.nseg()), 1.0e6);
  q[size_t(col.nstg - 1)] = -5.0;
  Int lintv = Int(intv.size()), lrealv = Int(realv.size()), nmati = 0;
  VtDriverArgs d{nullptr, &nmati, nullptr, nullptr, vflow.data(), lflow.data(), y.data(), x.data(), q.data(),
                 lintv, intv.data(), lrealv, realv.data(), nullptr, reinterpret_cast<Word*>(iwork.data()),
                 reinterpret_cast<Word*>(rwork.data()), nullptr, nullptr, nullptr};
  dms::clear_messages();
  VTF_RD3SLV(d);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << message_text();
  EXPECT_NE(message_text().find("CALCULATED REBOILER DUTY IS NEGATIVE."), std::string::npos) << message_text();
}

}  // namespace
}  // namespace kdx::test
