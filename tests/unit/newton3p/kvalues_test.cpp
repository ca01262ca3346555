// The K-value routine of the three-phase Newton system. KvlRigorous path, for an ideal mixture, an
// equation of state and an activity model with two liquids, at states the engine's flash puts in
// equilibrium: K1 x1 = y = K2 x2 and K3 x1 = x2 (Raoult's K for the ideal mixture); every
// derivative (flows of each phase, temperature, pressure; K-values, fugacity and activity
// coefficients) against central differences of the values pass, from property sets and by the
// routine's own forward differences. KvlSimple path: K = alpha s gamma for every local activity model
// and both flow formulations, with its derivatives against central differences and the pressure
// derivatives written as zeros. The requests that ask nothing, an expression set, a user routine
// that is not linked, and inputs left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/flash/records.h"
#include "engine/flash/thermo.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/newton3p/kvalues.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"
#include "tests/unit/newton3p/flash_state.h"

namespace kdx::test {
namespace {

using Reals = std::vector<Real>;
using rd3::Kvl;

// Every array of one call, owned (the outputs as the rows' property pass keeps them); bind()
// hands out the views.
struct Call : rd3::KvlArrays {
  Kvl k;  // scalars and requests; its views are set by bind()
  Reals x1, x2, y, fl1, fl2, fv;
  Reals alfa1, alfa2, alfa3, gle1, glc1, gld1, gle2, glc2, gld2, kllcof;
  std::vector<Int> idx, kop = std::vector<Int>(12, 0), kind, kph;

  explicit Call(Int nc = 3) : rd3::KvlArrays(nc) {
    const size_t s = size_t(n);
    for (Reals* v : {&x1, &x2, &y, &fl1, &fl2, &fv, &alfa1, &alfa2, &alfa3, &gle1, &glc1, &gld1, &gle2, &glc2, &gld2})
      v->assign(s, 0.0);
    kllcof.assign(4 * s, 0.0);
    idx.resize(s), kind.assign(s, 0), kph.assign(s, 0);
    for (Int i = 1; i <= n; ++i) idx[size_t(i - 1)] = i;
    k.n = n, k.item = 2, k.t = 350, k.tref = 345, k.p = 101325, k.mode = 3, k.eps = 1e-7;
    k.lprl1 = k.lprl2 = k.lprv = true;
  }
  // Flows of each phase from its fractions and total.
  void flows(Real l1, Real l2, Real v) {
    for (size_t i = 0; i < size_t(n); ++i) fl1[i] = l1 * x1[i], fl2[i] = l2 * x2[i], fv[i] = v * y[i];
    k.sl1 = k.flowl1 = l1, k.sl2 = k.flowl2 = l2, k.sv = k.flowv = v;
  }
  Kvl bind() {
    Kvl a = k;
    const auto v = [&](Reals& r) { return RVec(r.data(), Int(r.size())); };
    a.x1 = v(x1), a.x2 = v(x2), a.y = v(y), a.fl1 = v(fl1), a.fl2 = v(fl2), a.fv = v(fv);
    a.idx = IVec(idx.data(), n), a.kop = IVec(kop.data(), 12), a.kind = IVec(kind.data(), n);
    a.kph = IVec(kph.data(), n);
    a.alfa1 = v(alfa1), a.alfa2 = v(alfa2), a.alfa3 = v(alfa3), a.gle1 = v(gle1), a.glc1 = v(glc1);
    a.gld1 = v(gld1), a.gle2 = v(gle2), a.glc2 = v(glc2), a.gld2 = v(gld2), a.kllcof = v(kllcof);
    return rd3::KvlArrays::bind(a);
  }
  Int run(Int mode) {
    k.mode = mode;
    Kvl a = bind();
    rd3::RD3KVL(a);
    k.skb1 = a.skb1, k.skb2 = a.skb2, k.skb3 = a.skb3;
    return a.status;
  }
};

// What a values pass gives, per quantity.
struct Vals {
  Reals k1, k2, k3, g1, g2, p1, p2, pv;
};

Vals values_at(Call c) {
  EXPECT_EQ(c.run(1), 0);
  return {c.xk1, c.xk2, c.xk3, c.gam1, c.gam2, c.phi1, c.phi2, c.phiv};
}

// A move of the state: a component flow of a phase (the total and fractions following), or T, P
// or a total-flow variable alone.
enum class Move { L1, L2, V, T, P, TOT1, TOT2 };

Call moved(Call c, Move m, Int i, Real h) {
  const auto flow = [&](Reals& f, Reals& x, Real& s, Real& tot, bool follow) {
    f[size_t(i - 1)] += h;
    s = 0;
    for (Real v : f) s += v;
    for (size_t j = 0; j < f.size(); ++j) x[j] = f[j] / s;
    if (follow) tot = s;
  };
  const bool follow = c.k.kform < 2;
  switch (m) {
    case Move::L1: flow(c.fl1, c.x1, c.k.sl1, c.k.flowl1, follow); break;
    case Move::L2: flow(c.fl2, c.x2, c.k.sl2, c.k.flowl2, follow); break;
    case Move::V: flow(c.fv, c.y, c.k.sv, c.k.flowv, true); break;
    case Move::T: c.k.t += h; break;
    case Move::P: c.k.p += h; break;
    case Move::TOT1: c.k.flowl1 += h; break;
    case Move::TOT2: c.k.flowl2 += h; break;
  }
  return c;
}

Real step(const Call& c, Move m, Int i) {
  switch (m) {
    case Move::L1: return 1e-5 * std::max(c.fl1[size_t(i - 1)], 1e-2);
    case Move::L2: return 1e-5 * std::max(c.fl2[size_t(i - 1)], 1e-2);
    case Move::V: return 1e-5 * std::max(c.fv[size_t(i - 1)], 1e-2);
    case Move::T: return 1e-3;
    case Move::P: return 10.0;
    default: return 1e-5 * c.k.flowl1;
  }
}

// One derivative array against central differences of one quantity of the values pass.
struct Check {
  const char* what;
  Reals Vals::*q;
  Move m;
  std::function<Real(const Call&, Int i, Int col)> got;  // derivative of entry i along the move's column
};

void compare(const Call& c, const std::vector<Check>& checks, Real rtol, const std::string& label) {
  for (const Check& ch : checks) {
    const Int cols = (ch.m == Move::T || ch.m == Move::P || ch.m == Move::TOT1 || ch.m == Move::TOT2) ? 1 : c.n;
    for (Int col = 1; col <= cols; ++col) {
      const Real h = step(c, ch.m, col);
      const Vals up = values_at(moved(c, ch.m, col, h)), dn = values_at(moved(c, ch.m, col, -h));
      const Vals base = values_at(c);
      for (Int i = 1; i <= c.n; ++i) {
        const Real fd = ((up.*ch.q)[size_t(i - 1)] - (dn.*ch.q)[size_t(i - 1)]) / (2 * h);
        const Real scale = std::abs((base.*ch.q)[size_t(i - 1)]) / (ch.m == Move::T   ? 100.0
                                                                    : ch.m == Move::P ? 1e5
                                                                                      : 10.0);
        EXPECT_NEAR(ch.got(c, i, col), fd, rtol * (std::abs(fd) + scale))
            << label << ": " << ch.what << " entry " << i << " column " << col;
      }
    }
  }
}

Real mat(const Reals& m, Int n, Int i, Int k) { return m[size_t(i - 1 + n * (k - 1))]; }

// The derivative arrays of every requested quantity, along every move that reaches it.
std::vector<Check> rigorous_checks() {
  const auto M = [](Reals Call::*a) { return [a](const Call& c, Int i, Int k) { return mat(c.*a, c.n, i, k); }; };
  const auto V = [](Reals Call::*a) { return [a](const Call& c, Int i, Int) { return (c.*a)[size_t(i - 1)]; }; };
  return {
      {"DK1N1", &Vals::k1, Move::L1, M(&Call::dk1n1)},   {"DK1NV", &Vals::k1, Move::V, M(&Call::dk1nv)},
      {"DK1T", &Vals::k1, Move::T, V(&Call::dk1t)},      {"DK1P", &Vals::k1, Move::P, V(&Call::dk1p)},
      {"DK2N2", &Vals::k2, Move::L2, M(&Call::dk2n2)},   {"DK2NV", &Vals::k2, Move::V, M(&Call::dk2nv)},
      {"DK2T", &Vals::k2, Move::T, V(&Call::dk2t)},      {"DK2P", &Vals::k2, Move::P, V(&Call::dk2p)},
      {"DK3N1", &Vals::k3, Move::L1, M(&Call::dk3n1)},   {"DK3N2", &Vals::k3, Move::L2, M(&Call::dk3n2)},
      {"DK3T", &Vals::k3, Move::T, V(&Call::dk3t)},      {"DK3P", &Vals::k3, Move::P, V(&Call::dk3p)},
      {"DGAM1N", &Vals::g1, Move::L1, M(&Call::dgam1n)}, {"DGAM1T", &Vals::g1, Move::T, V(&Call::dgam1t)},
      {"DGAM1P", &Vals::g1, Move::P, V(&Call::dgam1p)},  {"DGAM2N", &Vals::g2, Move::L2, M(&Call::dgam2n)},
      {"DGAM2T", &Vals::g2, Move::T, V(&Call::dgam2t)},  {"DGAM2P", &Vals::g2, Move::P, V(&Call::dgam2p)},
      {"DPHI1N", &Vals::p1, Move::L1, M(&Call::dphi1n)}, {"DPHI1T", &Vals::p1, Move::T, V(&Call::dphi1t)},
      {"DPHI1P", &Vals::p1, Move::P, V(&Call::dphi1p)},  {"DPHI2N", &Vals::p2, Move::L2, M(&Call::dphi2n)},
      {"DPHI2T", &Vals::p2, Move::T, V(&Call::dphi2t)},  {"DPHI2P", &Vals::p2, Move::P, V(&Call::dphi2p)},
      {"DPHIVN", &Vals::pv, Move::V, M(&Call::dphivn)},  {"DPHIVT", &Vals::pv, Move::T, V(&Call::dphivt)},
      {"DPHIVP", &Vals::pv, Move::P, V(&Call::dphivp)},
  };
}

class KvlRigorous : public FlashState {
 protected:
  Call at_flash() {
    Call c;
    c.x1 = x1(), c.x2 = x2();
    c.y = r_.y;
    c.flows(60, 25, 40);
    c.k.t = r_.T, c.k.p = r_.P, c.k.lrig = true;
    c.k.lk1 = c.k.lk2 = c.k.lk3 = c.k.lgam1 = c.k.lgam2 = true;
    return c;
  }
};

TEST_P(KvlRigorous, KValuesPutThePhasesInEquilibriumAndEveryDerivativeMatchesDifferences) {
  Call c = at_flash();
  ASSERT_EQ(c.run(3), 0);
  for (Int i = 1; i <= c.n; ++i) {
    const size_t j = size_t(i - 1);
    EXPECT_NEAR(c.xk1[j] * c.x1[j], c.y[j], 1e-4 * c.y[j] + 1e-9) << i;
    EXPECT_NEAR(c.xk2[j] * c.x2[j], c.y[j], 1e-4 * c.y[j] + 1e-9) << i;
    EXPECT_NEAR(c.xk3[j] * c.x1[j], c.x2[j], 1e-4 * c.x2[j] + 1e-9) << i;
    if (std::string(std::get<0>(GetParam()).method) == "IDEAL") {
      EXPECT_NEAR(c.xk1[j], m_.psat(int(j), c.k.t) / c.k.p, 1e-9 * c.xk1[j]);
      EXPECT_NEAR(c.gam1[j], 1.0, 1e-12);
    }
  }
  const bool sets = std::get<1>(GetParam());
  compare(c, rigorous_checks(), sets ? 2e-5 : 2e-4, std::get<0>(GetParam()).label);
}


INSTANTIATE_TEST_SUITE_P(Methods, KvlRigorous, ::testing::Combine(::testing::ValuesIn(kFlashMethods), ::testing::Bool()),
                         flash_case_name);

// The routine's inputs come back as they went in, fractions included (even fractions that are not
// exactly flow / total): the perturbations work on copies.
TEST_P(KvlRigorous, InputsAreLeftAsTheyWere) {
  Call c = at_flash();
  c.x1[0] *= 1.0 + 1e-9;
  const Call before = c;
  ASSERT_EQ(c.run(3), 0);
  EXPECT_EQ(c.x1, before.x1);
  EXPECT_EQ(c.x2, before.x2);
  EXPECT_EQ(c.y, before.y);
  EXPECT_EQ(c.fl1, before.fl1);
  EXPECT_EQ(c.fl2, before.fl2);
  EXPECT_EQ(c.fv, before.fv);
}

class KvlRequests : public KvlRigorous {};

INSTANTIATE_TEST_SUITE_P(TwoLiquids, KvlRequests, ::testing::Values(std::make_tuple(kFlashMethods[2], false)),
                         [](const auto&) { return std::string("nrtl"); });

TEST_P(KvlRequests, NothingAskedTouchesNothingAndValuesAloneWriteNoDerivative) {
  Call c = at_flash();
  c.k.lk1 = c.k.lk2 = c.k.lk3 = c.k.lgam1 = c.k.lgam2 = false;
  std::fill(c.xk1.begin(), c.xk1.end(), -7.0);
  std::fill(c.phi1.begin(), c.phi1.end(), -7.0);
  ASSERT_EQ(c.run(3), 0);
  EXPECT_EQ(c.xk1, Reals(3, -7.0));
  EXPECT_EQ(c.phi1, Reals(3, -7.0));
  Call d = at_flash();
  std::fill(d.dk1t.begin(), d.dk1t.end(), -7.0);
  std::fill(d.dphivn.begin(), d.dphivn.end(), -7.0);
  ASSERT_EQ(d.run(1), 0);
  EXPECT_EQ(d.dk1t, Reals(3, -7.0));
  EXPECT_EQ(d.dphivn, Reals(9, -7.0));
  // A later derivative call at the same point forms them from the values the arrays hold.
  ASSERT_EQ(d.run(2), 0);
  Call e = at_flash();
  ASSERT_EQ(e.run(3), 0);
  for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(d.dk1t[i], e.dk1t[i]);
}

// Liquid-liquid K from an expression set: ln K = a + b/T + c ln T + d T, depending on temperature
// alone; the liquid coefficients are not needed for it.
TEST_P(KvlRequests, ExpressionSetGivesTemperatureOnlyKValues) {
  Call c = at_flash();
  c.k.lk1 = c.k.lk2 = c.k.lgam1 = c.k.lgam2 = false;
  c.k.kllopt = 1;
  c.kllcof = {1.0, -500.0, 0.0, 0.0, -2.0, 300.0, 0.0, 1e-3, 0.5, 0.0, 0.0, 0.0};
  std::fill(c.phi1.begin(), c.phi1.end(), -7.0);
  std::fill(c.dk3n1.begin(), c.dk3n1.end(), -7.0);
  ASSERT_EQ(c.run(3), 0);
  const Real t = c.k.t;
  EXPECT_NEAR(c.xk3[0], std::exp(1.0 - 500.0 / t), 1e-12);
  EXPECT_NEAR(c.xk3[1], std::exp(-2.0 + 300.0 / t + 1e-3 * t), 1e-12);
  EXPECT_NEAR(c.dk3t[0], c.xk3[0] * 500.0 / (t * t), 1e-9);
  EXPECT_EQ(c.phi1, Reals(3, -7.0));  // no liquid coefficient computed
  EXPECT_EQ(c.dk3n1, Reals(9, 0.0));  // cleared: a present liquid's composition does not move K
}

TEST_P(KvlRequests, UserLiquidLiquidRoutineThatIsNotLinkedFailsTheCall) {
  Call c = at_flash();
  c.k.kllopt = -2;
  EXPECT_EQ(c.run(1), rd3::kNoUserKll);
  EXPECT_EQ(c.run(2), rd3::kNoUserKll);
  // A table of linked routines whose liquid-liquid slot is empty: refused alike, K3 untouched.
  Int len = 4, handle = 0, table = 0;
  ASSERT_EQ(DMS_ALLOCI(&len, &handle, &table), 0);
  FLSH_DYNLNK.i(1) = table;
  std::fill(c.xk3.begin(), c.xk3.end(), -7.0);
  EXPECT_EQ(c.run(3), rd3::kNoUserKll);
  EXPECT_EQ(c.xk3, Reals(3, -7.0));
  FLSH_DYNLNK.i(1) = 0;
}

// A user liquid-liquid K routine: K(i) = s (i + 1) exp(0.8 (x1(1) - x2(1))) (T / 350) (P / 1e5)^0.1,
// s its first integer parameter; every state it is called at is kept.
struct UserKllCalls {
  std::vector<Real> t, p;
};
UserKllCalls& user_kll_calls() {
  static UserKllCalls c;
  return c;
}
extern "C" void user_kll_law(KDX_USER_PARAMS) {
  const Real t = *static_cast<Real*>(a1), p = *static_cast<Real*>(a2);
  const Real* x1 = static_cast<Real*>(a3);
  const Real* x2 = static_cast<Real*>(a4);
  const Int n = *static_cast<Int*>(a5);
  Real* k = static_cast<Real*>(a10);
  // Its parameters as every caller passes them: integer count, integer list, real count, real list.
  const Int s = *static_cast<Int*>(a13) >= 1 ? *static_cast<Int*>(a14) : 1;
  user_kll_calls().t.push_back(t), user_kll_calls().p.push_back(p);
  for (Int i = 0; i < n; ++i)
    k[i] = Real(s) * Real(i + 2) * std::exp(0.8 * (x1[0] - x2[0])) * (t / 350.0) * std::pow(p / 1e5, 0.1);
  (void)a6, (void)a7, (void)a8, (void)a9, (void)a11, (void)a12, (void)a15, (void)a16, (void)a17, (void)a18, (void)a19;
  (void)a20, (void)a21, (void)a22, (void)a23, (void)a24, (void)a25, (void)a26, (void)a27, (void)a28, (void)a29;
  (void)a30, (void)a31, (void)a32, (void)a33, (void)a34, (void)a35, (void)a36, (void)a37, (void)a38, (void)a39;
  (void)a40, (void)a41, (void)a42, (void)a43, (void)a44, (void)a45, (void)a46, (void)a47, (void)a48, (void)a49;
  (void)a50, (void)a51, (void)a52, (void)a53, (void)a54, (void)a55, (void)a56, (void)a57, (void)a58, (void)a59;
  (void)a60, (void)a61, (void)a62, (void)a63, (void)a64, (void)a65, (void)a66, (void)a67, (void)a68, (void)a69;
  (void)a70, (void)a71, (void)a72, (void)a73, (void)a74, (void)a75, (void)a76, (void)a77, (void)a78, (void)a79;
  (void)a80;
}
extern "C" void user_kll_nan(KDX_USER_PARAMS) {
  Real* k = static_cast<Real*>(a10);
  for (Int i = 0; i < *static_cast<Int*>(a5); ++i) k[i] = i == 1 ? std::nan("") : 1.0;
  (void)a1, (void)a2, (void)a3, (void)a4, (void)a6, (void)a7, (void)a8, (void)a9, (void)a11, (void)a12, (void)a13;
  (void)a14, (void)a15, (void)a16, (void)a17, (void)a18, (void)a19, (void)a20, (void)a21, (void)a22, (void)a23;
  (void)a24, (void)a25, (void)a26, (void)a27, (void)a28, (void)a29, (void)a30, (void)a31, (void)a32, (void)a33;
  (void)a34, (void)a35, (void)a36, (void)a37, (void)a38, (void)a39, (void)a40, (void)a41, (void)a42, (void)a43;
  (void)a44, (void)a45, (void)a46, (void)a47, (void)a48, (void)a49, (void)a50, (void)a51, (void)a52, (void)a53;
  (void)a54, (void)a55, (void)a56, (void)a57, (void)a58, (void)a59, (void)a60, (void)a61, (void)a62, (void)a63;
  (void)a64, (void)a65, (void)a66, (void)a67, (void)a68, (void)a69, (void)a70, (void)a71, (void)a72, (void)a73;
  (void)a74, (void)a75, (void)a76, (void)a77, (void)a78, (void)a79, (void)a80;
}

// The routine linked in the block's table: K3 is what it returns at the item's state with the
// block's parameters handed through, and its derivatives (forward differences in each liquid's
// flows, the temperature and, with pressure unknowns, the pressure) match the law's own. A routine
// that leaves a value that is no K-value fails the call.
TEST_P(KvlRequests, UserLiquidLiquidRoutineGivesK3AndItsDerivatives) {
  Int len = 4, handle = 0, table = 0;
  ASSERT_EQ(DMS_ALLOCI(&len, &handle, &table), 0);
  FLSH_DYNLNK.i(1) = table;
  DMS_PLEX[table + 2 - 1].i = dms::register_user_routine(user_kll_law);
  KDXR_RDPVAR.i(rdpvar::PDERIV) = 1;
  Call c = at_flash();
  c.k.kllopt = -2, c.k.lk1 = c.k.lk2 = false, c.k.eps = 1e-7;
  Int count = 1, reals = 0, scale = 3;
  Real none = 0.0;
  c.k.kllus[0] = &count, c.k.kllus[1] = &reals, c.k.kllus[2] = &scale, c.k.kllus[3] = &none;
  user_kll_calls() = {};
  ASSERT_EQ(c.run(3), 0);
  const Real t = c.k.t, p = c.k.p, sl1 = c.k.sl1, sl2 = c.k.sl2;
  for (Int j = 1; j <= c.n; ++j) {
    const size_t q = size_t(j - 1);
    const Real k = 3.0 * Real(j + 1) * std::exp(0.8 * (c.x1[0] - c.x2[0])) * (t / 350.0) * std::pow(p / 1e5, 0.1);
    EXPECT_NEAR(c.xk3[q], k, 1e-12 * k) << j;
    EXPECT_NEAR(c.dk3t[q], k / t, 1e-5 * k / t) << j;
    EXPECT_NEAR(c.dk3p[q], 0.1 * k / p, 1e-4 * 0.1 * k / p) << j;
    for (Int i = 1; i <= c.n; ++i) {
      const Real d1 = 0.8 * k * ((i == 1 ? 1.0 : 0.0) - c.x1[0]) / sl1;
      const Real d2 = -0.8 * k * ((i == 1 ? 1.0 : 0.0) - c.x2[0]) / sl2;
      EXPECT_NEAR(c.dk3n1[size_t((i - 1) * c.n + j - 1)], d1, 1e-5 * k / sl1) << j << " " << i;
      EXPECT_NEAR(c.dk3n2[size_t((i - 1) * c.n + j - 1)], d2, 1e-5 * k / sl2) << j << " " << i;
    }
  }
  // Values, three flows of each liquid, the temperature and the pressure; the caller's fractions
  // are left as they were.
  EXPECT_EQ(user_kll_calls().t.size(), size_t(1 + 2 * c.n + 2));
  EXPECT_EQ(c.x1, x1());
  DMS_PLEX[table + 2 - 1].i = dms::register_user_routine(user_kll_nan);
  EXPECT_EQ(c.run(1), rd3::kBadUserKll);
  FLSH_DYNLNK.i(1) = 0;
  KDXR_RDPVAR.i(rdpvar::PDERIV) = 0;
}

// The simple path: K = alpha s gamma with the local activity models of every code, both flow
// formulations; derivatives against central differences, pressure derivatives zero.
class KvlSimple : public ::testing::TestWithParam<std::tuple<Int, Int>> {
 protected:
  void SetUp() override {
    reset_records();
    KDXR_RDPVAR.i(rdpvar::PDERIV) = 1;
  }
};

TEST_P(KvlSimple, LocalModelsAndTheirDerivatives) {
  const auto [code, form] = GetParam();
  KDXR_RDREA5.i(1) = code, KDXR_RDREA5.i(2) = code;
  Call c;
  c.x1 = {0.5, 0.3, 0.2}, c.x2 = {0.1, 0.2, 0.7}, c.y = {0.6, 0.3, 0.1};
  c.flows(60, 25, 40);
  c.k.kform = form;
  c.alfa1 = {2.0, 1.0, 0.4}, c.alfa2 = {3.0, 0.8, 0.2}, c.alfa3 = {0.3, 1.1, 4.0};
  c.gle1 = {0.8, -0.4, 1.2}, c.glc1 = {0.1, 0.2, -0.3}, c.gld1 = {50, -20, 10};
  c.gle2 = {1.5, 0.3, -0.6}, c.glc2 = {-0.2, 0.1, 0.4}, c.gld2 = {-30, 40, 5};
  c.k.akb1 = 0.2, c.k.bkb1 = -3000, c.k.akb2 = -0.1, c.k.bkb2 = -2500, c.k.akb3 = 0.05, c.k.bkb3 = 400;
  c.k.lk1 = c.k.lk2 = c.k.lk3 = c.k.lgam1 = c.k.lgam2 = true;
  // The local models have no pressure term: asked-for pressure derivatives are zeros, not stale.
  for (Reals* p : {&c.dk1p, &c.dgam1p, &c.dgam2p}) std::fill(p->begin(), p->end(), -7.0);
  ASSERT_EQ(c.run(3), 0);
  const Real s1 = std::exp(0.2 - 3000 * (1 / c.k.t - 1 / c.k.tref));
  EXPECT_NEAR(c.k.skb1, s1, 1e-12 * s1);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.xk1[i], c.alfa1[i] * s1 * c.gam1[i], 1e-12 * c.xk1[i]);
    EXPECT_NEAR(c.xk3[i] * c.gam2[i], c.alfa3[i] * c.k.skb3 * c.gam1[i], 1e-12 * c.xk3[i] * c.gam2[i]);
    if (code == 1) {
      EXPECT_EQ(c.gam1[i], 1.0);
    }
    EXPECT_EQ(c.dk1p[i], 0.0);
    EXPECT_EQ(c.dgam1p[i], 0.0);
    EXPECT_EQ(c.dgam2p[i], 0.0);
  }
  const auto M = [](Reals Call::*a) { return [a](const Call& cc, Int i, Int k) { return mat(cc.*a, cc.n, i, k); }; };
  const auto V = [](Reals Call::*a) { return [a](const Call& cc, Int i, Int) { return (cc.*a)[size_t(i - 1)]; }; };
  std::vector<Check> checks = {
      {"DK1N1", &Vals::k1, Move::L1, M(&Call::dk1n1)},   {"DK1NV", &Vals::k1, Move::V, M(&Call::dk1nv)},
      {"DK1T", &Vals::k1, Move::T, V(&Call::dk1t)},      {"DK2N2", &Vals::k2, Move::L2, M(&Call::dk2n2)},
      {"DK2T", &Vals::k2, Move::T, V(&Call::dk2t)},      {"DK3N1", &Vals::k3, Move::L1, M(&Call::dk3n1)},
      {"DK3N2", &Vals::k3, Move::L2, M(&Call::dk3n2)},   {"DK3T", &Vals::k3, Move::T, V(&Call::dk3t)},
      {"DGAM1N", &Vals::g1, Move::L1, M(&Call::dgam1n)}, {"DGAM1T", &Vals::g1, Move::T, V(&Call::dgam1t)},
      {"DGAM2N", &Vals::g2, Move::L2, M(&Call::dgam2n)}, {"DGAM2T", &Vals::g2, Move::T, V(&Call::dgam2t)},
  };
  if (form >= 2) {
    checks.push_back({"DK1L1", &Vals::k1, Move::TOT1, V(&Call::dk1l1)});
    checks.push_back({"DK3L1", &Vals::k3, Move::TOT1, V(&Call::dk3l1)});
    checks.push_back({"DK3L2", &Vals::k3, Move::TOT2, V(&Call::dk3l2)});
    checks.push_back({"DGAM2L", &Vals::g2, Move::TOT2, V(&Call::dgam2l)});
  }
  compare(c, checks, 1e-6, "simple");
}

INSTANTIATE_TEST_SUITE_P(CodesAndForms, KvlSimple,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4), ::testing::Values(1, 2)), [](const auto& i) {
                           return "code" + std::to_string(std::get<0>(i.param)) + "_form" +
                                  std::to_string(std::get<1>(i.param));
                         });

TEST(KvlSimpleExpression, AnExpressionSetMakesTheLiquidLiquidKIndependentOfComposition) {
  reset_records();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 3;
  Call c;
  c.x1 = {0.5, 0.3, 0.2}, c.x2 = {0.1, 0.2, 0.7};
  c.flows(60, 25, 40);
  c.alfa3 = {0.3, 1.1, 4.0}, c.gle1 = {0.8, -0.4, 1.2}, c.gle2 = {1.5, 0.3, -0.6};
  c.k.akb3 = 0.05, c.k.bkb3 = 400, c.k.lk3 = true, c.k.kllopt = 1;
  std::fill(c.gam1.begin(), c.gam1.end(), -7.0);
  ASSERT_EQ(c.run(3), 0);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.xk3[i], c.alfa3[i] * c.k.skb3, 1e-12);
    EXPECT_NEAR(c.dk3t[i], -400 * c.xk3[i] / (c.k.t * c.k.t), 1e-15);
  }
  EXPECT_EQ(c.dk3n1, Reals(9, 0.0));
  EXPECT_EQ(c.gam1, Reals(3, -7.0));  // no activity model evaluated
}

}  // namespace
}  // namespace kdx::test
