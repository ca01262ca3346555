// Continuation family: the local liquid model, the structured linear solves against a dense
// assembly of the same Jacobian, the stripping-factor corrector, and the continuation path
// against a direct Newton solve of the full system.
#include <gtest/gtest.h>

#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/insideout/local_liquid.h"
#include "src/records/records.h"
#include "tests/unit/insideout/harness.h"
#include "tests/support/param_name.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

// ---- local liquid model --------------------------------------------------------------------

Real ln_gamma_margules(Real t, Real p1) { return p1 * (1 - t) * (1 - t); }

TEST(LocalLiquid, FormsAndDerivative) {
  struct C {
    Real t, p1, p2;
    bool inv;
  };
  for (C c : {C{0.3, 0.8, 0.0, false}, C{0.7, 0.5, -1.0, true}, C{0.2, 0.6, 1.4, false}, C{0.9, 1.7, 0.3, true}}) {
    const auto a = insideout::local_liquid(c.t, c.p1, c.p2, c.inv);
    if (c.p2 <= 0) {
      const Real g = ln_gamma_margules(c.t, c.p1);
      EXPECT_NEAR(a.gamma, std::exp(c.inv ? -g : g), 1e-15);
    } else {
      // Wilson: ln gamma of component 1 in a binary with Lambda12 = ... in the local form.
      const Real e = 1 - c.t, aa = c.p1 * e + c.t, bb = c.p2 * c.t + e;
      const Real g = e * (c.p1 / aa - c.p2 / bb) - std::log(aa);
      EXPECT_NEAR(a.gamma, std::exp(c.inv ? -g : g), 1e-15);
    }
    // DG is t d(ln gamma)/dt: central difference.
    const Real h = 1e-6;
    const Real gp = std::log(insideout::local_liquid(c.t + h, c.p1, c.p2, c.inv).gamma);
    const Real gm = std::log(insideout::local_liquid(c.t - h, c.p1, c.p2, c.inv).gamma);
    EXPECT_NEAR(a.dg, c.t * (gp - gm) / (2 * h), 1e-7);
  }
  // The pure component has no activity correction in the Wilson form.
  EXPECT_NEAR(insideout::local_liquid(1.0, 0.4, 2.0, false).gamma, 1.0, 1e-15);
}

// ---- a small column for the continuation system --------------------------------------------

struct Cont {
  Int n, c;
  Mat feed, alpha, p1, p2, l, v, x, wk, alphag, gam0, aeff;
  IM ginv;
  IV nofeed, ids, d9, d10;
  Vec lt, vt, rl, rv, s, srel, dum;
  std::vector<Real> strue;

  // Ideal profile from stripping factors s0: the targets L and V are its totals.
  Cont(Int n_, Int c_, Real margules, bool top_vapour = true)
      : n(n_), c(c_), feed(c_, 2), alpha(c_, n_), p1(c_, n_), p2(c_, n_), l(c_, n_), v(c_, n_), x(c_, n_),
        wk(c_, n_), alphag(c_, n_), gam0(c_, n_), aeff(c_, n_), ginv(c_, n_), nofeed(n_, -1), ids(c_), d9(n_),
        d10(n_), lt(n_), vt(n_), rl(n_, 1.0), rv(n_, 1.0), s(n_), srel(n_), dum(n_) {
    nofeed(1) = 0;
    nofeed(n / 2 + 1) = 0;
    for (Int i = 1; i <= c; ++i) {
      ids(i) = i;
      feed(i, 1) = 0.1 + 0.05 * i;
      feed(i, 2) = 0.3 + 0.1 * (c - i);
      for (Int j = 1; j <= n; ++j) {
        alpha(i, j) = std::pow(1.8, static_cast<Real>(c - i)) * (1.0 + 0.01 * j);
        p1(i, j) = margules * (0.5 + 0.5 * i / static_cast<Real>(c));
        p2(i, j) = 0.0;
      }
    }
    rl(3) = 1.1;
    // Without a vapour top product the top stage draws its distillate as liquid.
    if (!top_vapour) rl(1) = 1.5;
    for (Int j = 1; j <= n; ++j) {
      s(j) = j == 1 && !top_vapour ? 0.0 : 0.4 + 0.05 * j;
      strue.push_back(s(j));
    }
    Vec cw(n), gw(n), aw(n), cap(n, 1e30);
    Int nn = n, cc = c, nf = 2;
    CMBNI5(nn, cc, nf, feed.view(), nofeed.view(), rl.view(), rv.view(), s.view(), alpha.view(), l.view(), v.view(),
           cw.view(), gw.view(), aw.view(), cap.view());
    for (Int j = 1; j <= n; ++j) {
      Real ls = 0, vs = 0;
      for (Int i = 1; i <= c; ++i) {
        ls += l(i, j);
        vs += v(i, j);
      }
      lt(j) = ls;
      vt(j) = vs;
      for (Int i = 1; i <= c; ++i) x(i, j) = l(i, j) / ls;
    }
    UU_KDXRC7.r(7) = 0.1;
    UU_KDXRC7.r(8) = 1e-9;
  }

  // Component-balance residuals of the present flows (zero feeds: the balances are kept as
  // they stand at the start point, so only their change matters).
  std::vector<Real> balances() {
    std::vector<Real> r;
    for (Int i = 1; i <= c; ++i)
      for (Int j = 1; j <= n; ++j) {
        Real b = (j < n ? rl(j) : 1.0) * l(i, j) + (j > 1 ? rv(j) : 1.0) * v(i, j);
        if (j > 1) b -= l(i, j - 1);
        if (j < n) b -= v(i, j + 1);
        r.push_back(b);
      }
    return r;
  }

  void entry(Int strict, Int& fail) {
    Int nn = n, cc = c, p = n * c, nf = 2;
    Real tolil = 1e-6;
    CMBNII(nn, cc, p, nf, tolil, feed.view(), nofeed.view(), alphag.view(), d9.view(), d10.view(), rl.view(),
           rv.view(), s.view(), srel.view(), l.view(), v.view(), x.view(), wk.view(), alpha.view(), p1.view(),
           dum.view(), lt.view(), vt.view(), dum.view(), dum.view(), strict, fail, p2.view(), ginv.view(), DMS_PLEX,
           ids.view());
  }
};

// ---- structured linear solves ---------------------------------------------------------------

// Dense Gaussian elimination with partial pivoting (the reference).
std::vector<Real> dense_solve(std::vector<std::vector<Real>> a, std::vector<Real> b) {
  const size_t m = b.size();
  for (size_t k = 0; k < m; ++k) {
    size_t piv = k;
    for (size_t i = k + 1; i < m; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
    std::swap(a[k], a[piv]);
    std::swap(b[k], b[piv]);
    for (size_t i = k + 1; i < m; ++i) {
      const Real f = a[i][k] / a[k][k];
      for (size_t j = k; j < m; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<Real> x(m);
  for (size_t k = m; k-- > 0;) {
    Real s = b[k];
    for (size_t j = k + 1; j < m; ++j) s -= a[k][j] * x[j];
    x[k] = s / a[k][k];
  }
  return x;
}

struct SolveCase {
  Int n, c;
  bool s1free;
};

class StructuredSolve : public ::testing::TestWithParam<SolveCase> {};

// The assembled system: dV - a dL - b dS = r; component balances in increments; stage rows.
TEST_P(StructuredSolve, MatchesDenseAssembly) {
  fresh_store();
  ZMTH_KDXRC3.i(4) = 4;
  const auto sc = GetParam();
  const Int n = sc.n, c = sc.c, p = n * c, h = n + 2 * p;
  Mat a(c, n), b(c, n), r(c, n), d(c, n), hh(c, n), dl(c, n), dv(c, n), m(n, n), mc(n, n);
  Vec rl(n), rv(n), z(n), w1(n), w2(n), ds(n), ipiv(4 * n);
  for (Int j = 1; j <= n; ++j) {
    rl(j) = 1.0 + 0.05 * (j % 3);
    rv(j) = 1.0 + 0.03 * (j % 2);
    for (Int i = 1; i <= c; ++i) {
      a(i, j) = 0.5 + 0.3 * i + 0.02 * j;
      b(i, j) = 0.2 + 0.1 * i * j / static_cast<Real>(n);
      r(i, j) = std::sin(1.0 + i + 2.0 * j);
    }
  }
  Int nm1 = n - 1, no = 0, s1 = sc.s1free ? -1 : 0, yes = -1;
  CMBNI3(c, n, nm1, no, no, rl.view(), rv.view(), r.view(), a.view(), d.view(), hh.view(), z.view());
  CMBNI1(n, c, p, no, s1, r.view(), a.view(), b.view(), d.view(), hh.view(), rl.view(), rv.view(), w1.view(),
         m.view(), mc.view(), z.view(), w2.view(), dl.view(), dv.view(), ds.view(), ipiv.view(), yes);

  // Unknowns: dS(1..n), dL(i,j) at n + (j-1)c + i, dV at n + p + (j-1)c + i.
  auto iL = [&](Int i, Int j) { return static_cast<size_t>(n + (j - 1) * c + i - 1); };
  auto iV = [&](Int i, Int j) { return static_cast<size_t>(n + p + (j - 1) * c + i - 1); };
  std::vector<std::vector<Real>> A(static_cast<size_t>(h), std::vector<Real>(static_cast<size_t>(h), 0.0));
  std::vector<Real> B(static_cast<size_t>(h), 0.0);
  size_t row = 0;
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= c; ++i, ++row) {
      A[row][iV(i, j)] = 1;
      A[row][iL(i, j)] = -a(i, j);
      A[row][static_cast<size_t>(j - 1)] = -b(i, j);
      B[row] = r(i, j);
    }
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= c; ++i, ++row) {
      A[row][iL(i, j)] = j < n ? rl(j) : 1.0;
      A[row][iV(i, j)] = j > 1 ? rv(j) : 1.0;
      if (j > 1) A[row][iL(i, j - 1)] = -1;
      if (j < n) A[row][iV(i, j + 1)] = -1;
    }
  for (Int j = 1; j <= n; ++j, ++row) {
    if (j == 1 && !sc.s1free) {
      A[row][0] = 1;
      continue;
    }
    for (Int i = 1; i <= c; ++i) A[row][iL(i, j)] = 1;
  }
  const auto ref = dense_solve(A, B);
  for (Int j = 1; j <= n; ++j) EXPECT_NEAR(ds(j), ref[static_cast<size_t>(j - 1)], 1e-9);
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= c; ++i) {
      EXPECT_NEAR(dl(i, j), ref[iL(i, j)], 1e-9);
      EXPECT_NEAR(dv(i, j), ref[iV(i, j)], 1e-9);
    }
  if (!sc.s1free) {
    EXPECT_EQ(ds(1), 0.0);
  }

  // A second right-hand side with the kept factorisation equals a fresh one.
  Mat r2(c, n), dl2(c, n), dv2(c, n);
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= c; ++i) r2(i, j) = std::cos(3.0 * i + j);
  Vec ds2(n);
  CMBNI3(c, n, nm1, yes, no, rl.view(), rv.view(), r2.view(), a.view(), d.view(), hh.view(), z.view());
  CMBNI1(n, c, p, yes, s1, r2.view(), a.view(), b.view(), d.view(), hh.view(), rl.view(), rv.view(), w1.view(),
         m.view(), mc.view(), z.view(), w2.view(), dl2.view(), dv2.view(), ds2.view(), ipiv.view(), yes);
  Mat m3(n, n), d3(c, n), dl3(c, n), dv3(c, n);
  Vec ds3(n), ip3(4 * n);
  CMBNI3(c, n, nm1, no, no, rl.view(), rv.view(), r2.view(), a.view(), d3.view(), hh.view(), z.view());
  CMBNI1(n, c, p, no, s1, r2.view(), a.view(), b.view(), d3.view(), hh.view(), rl.view(), rv.view(), w1.view(),
         m3.view(), mc.view(), z.view(), w2.view(), dl3.view(), dv3.view(), ds3.view(), ip3.view(), yes);
  for (Int j = 1; j <= n; ++j) EXPECT_NEAR(ds2(j), ds3(j), 1e-10);
  for (size_t k = 0; k < dl2.d.size(); ++k) EXPECT_NEAR(dl2.d[k], dl3.d[k], 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StructuredSolve,
                         ::testing::Values(SolveCase{4, 3, true}, SolveCase{6, 2, false}, SolveCase{30, 2, true},
                                           SolveCase{31, 2, false}),
                         kdx::test::named_by([](const SolveCase& c) {
                           return std::to_string(c.n) + " stages " + std::to_string(c.c) + " components" +
                                  (c.s1free ? " top vapour free" : " top vapour zero");
                         }));

// ---- corrector -----------------------------------------------------------------------------

class Corrector : public ::testing::TestWithParam<bool> {};

// From factors off by up to 60 %, the corrector finds the factors whose balances reproduce the
// target vapour flows, and scales the liquid to the targets.
TEST_P(Corrector, RecoversTheStrippingFactors) {
  fresh_store();
  const bool s1free = GetParam();
  Cont k(8, 3, 0.0, s1free);
  Mat ones(3, 8, 1.0);
  for (Int j = 1; j <= 8; ++j) k.s(j) = k.strue[static_cast<size_t>(j - 1)] * (1.0 + 0.6 * std::sin(1.3 * j));
  if (!s1free) k.s(1) = 0.0;
  Vec w(5 * 8), w2(5 * 8);
  Mat jac(8, 8), jc(8, 8);
  Int c = 3, n = 8, nf = 2, s1 = s1free ? -1 : 0;
  auto sv = [&](Vec& v, Int b) { return v.view().sub(b, 8); };
  CMBNI4(c, n, nf, s1, k.feed.view(), k.nofeed.view(), k.lt.view(), k.vt.view(), k.rl.view(), k.rv.view(),
         k.s.view(), k.alpha.view(), ones.view(), k.aeff.view(), k.l.view(), k.v.view(), sv(w, 1), sv(w, 9),
         sv(w, 17), sv(w, 25), sv(w, 33), sv(w2, 1), sv(w2, 9), sv(w2, 17), sv(w2, 25), sv(w2, 33), jac.view(),
         jc.view());
  for (Int j = s1free ? 1 : 2; j <= 8; ++j) {
    Real ls = 0, vs = 0;
    for (Int i = 1; i <= 3; ++i) {
      ls += k.l(i, j);
      vs += k.v(i, j);
    }
    EXPECT_NEAR(ls, k.lt(j), 1e-10 * k.lt(j));
    EXPECT_NEAR(vs, k.vt(j), 1e-4 * k.vt(j)) << "stage " << j;
  }
  if (s1free) {
    for (Int j = 1; j <= 8; ++j) EXPECT_NEAR(k.s(j), k.strue[static_cast<size_t>(j - 1)], 1e-4 * k.s(j));
  } else {
    EXPECT_EQ(k.s(1), 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(TopVapour, Corrector, ::testing::Values(true, false),
                         kdx::test::named_by([](bool s1free) { return s1free ? "free" : "zero"; }));

// The analytic Jacobian of the Newton phase against central differences of its residuals.
TEST(Corrector, NewtonPhaseJacobianMatchesDifferences) {
  fresh_store();
  for (bool s1free : {true, false}) {
    Cont k(6, 3, 0.0, s1free);
    const Int n = 6, c = 3, nf = 2, z = s1free ? 1 : 2, nu = n - z + 1;
    Vec cw(n), gw(n), aw(n), cap(n, 1e30), dw(n), rw(n), r(n), xs(n), s0(n);
    Mat jac(nu, nu);
    for (Int j = 1; j <= n; ++j) {
      k.s(j) = j == 1 && !s1free ? 0.0 : k.strue[static_cast<size_t>(j - 1)] * (1.0 + 0.2 * std::cos(j));
      xs(j) = k.s(j) > 0 ? std::log(k.s(j)) : 0.0;
    }
    s0.d = k.s.d;
    Real norm = 0;
    Int first = -1;
    CMBNI6(n, c, nf, nu, k.feed.view(), k.nofeed.view(), k.rl.view(), k.rv.view(), k.s.view(), xs.view(),
           k.alpha.view(), k.l.view(), k.v.view(), cw.view(), gw.view(), aw.view(), cap.view(), k.vt.view(), jac.view(),
           dw.view(), rw.view(), r.view(), norm, first);
    auto resid = [&](Int kk, Real h, Int j) {
      Vec s(n), x(n), rr(n);
      s.d = s0.d;
      x.d = xs.d;
      x(kk) += h;
      s(kk) = std::exp(x(kk));
      Mat l(c, n), v(c, n);
      Int zz = z, cc = c, nn = n, nuu = nu, one = 1;
      Real nm = 0;
      CMBNI5(nn, cc, nf, k.feed.view(), k.nofeed.view(), k.rl.view(), k.rv.view(), s.view(), k.alpha.view(), l.view(),
             v.view(), cw.view(), gw.view(), aw.view(), cap.view());
      CNIDOT(zz, nn, cc, nuu, l.view(), k.alpha.view(), x.view(), k.lt.view(), k.vt.view(), rr.view(), nm, one);
      return rr(j);
    };
    const Real h = 1e-6;
    for (Int j = z; j <= n; ++j)
      for (Int kk = z; kk <= n; ++kk) {
        const Real fd = (resid(kk, h, j) - resid(kk, -h, j)) / (2 * h);
        EXPECT_NEAR(jac(j - z + 1, kk - z + 1), fd, 1e-6) << "S1 free " << s1free << " J(" << j << "," << kk << ")";
      }
  }
}

// ---- continuation path ---------------------------------------------------------------------

// Direct damped Newton on the full system at THETA = 0 from the same start point.
void direct_newton(Cont& k, Mat& r0) {
  const Int n = k.n, c = k.c, p = n * c, h = n + 2 * p;
  Mat re(c, n), dadl(c, n), kt(c, n), kth(c, n), d(c, n), hh(c, n), dl(c, n), dv(c, n), m(n, n), mc(n, n);
  Vec z(n), w1(n), w2(n), ds(n), ipiv(4 * n);
  Int ne = p, no = 0, yes = -1, zero = 0, nm1 = n - 1, s1 = -1;
  Real th = 0, rms = 1;
  for (int it = 0; it < 50 && rms > 1e-13; ++it) {
    CMBNI2(c, n, ne, no, no, yes, zero, th, th, rms, k.l.view(), k.v.view(), k.lt.view(), k.vt.view(), k.s.view(),
           k.alpha.view(), k.p1.view(), k.p2.view(), k.ginv.view(), k.gam0.view(), r0.view(), re.view(),
           dadl.view(), kt.view(), kth.view());
    CMBNI3(c, n, nm1, no, no, k.rl.view(), k.rv.view(), re.view(), dadl.view(), d.view(), hh.view(), z.view());
    CMBNI1(n, c, p, no, s1, re.view(), dadl.view(), kt.view(), d.view(), hh.view(), k.rl.view(), k.rv.view(),
           w1.view(), m.view(), mc.view(), z.view(), w2.view(), dl.view(), dv.view(), ds.view(), ipiv.view(), yes);
    for (Int j = 1; j <= n; ++j) k.s(j) *= std::exp(ds(j));
    for (size_t q = 0; q < static_cast<size_t>(p); ++q) {
      k.l.d[q] += dl.d[q];
      k.v.d[q] += dv.d[q];
    }
  }
  (void)h;
}

// The path from frozen activity factors ends where a direct Newton solve of the full system
// ends, and that point satisfies the equilibrium relations with the model's own activity
// factors while the component balances and stage liquid totals keep their start values.
TEST(Continuation, PathEndsAtTheDirectSolution) {
  fresh_store();
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 5;  // no corrector pre-pass
  Cont k(8, 3, 0.6);
  const auto bal0 = k.balances();
  // Start point of the path: l = L x, S from the frozen activity factors.
  Cont direct = k;
  for (Int j = 1; j <= 8; ++j) {
    Real w = 0;
    for (Int i = 1; i <= 3; ++i) {
      direct.gam0(i, j) = std::exp(ln_gamma_margules(k.x(i, j), k.p1(i, j)));
      w += direct.gam0(i, j) * k.alpha(i, j) * k.l(i, j);
    }
    direct.s(j) = k.vt(j) / w;
  }
  Mat r0(3, 8);
  direct_newton(direct, r0);

  Int fail = 0;
  k.entry(0, fail);
  ASSERT_EQ(fail, 0);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::THETA), 0.0);
  for (Int j = 1; j <= 8; ++j) EXPECT_NEAR(k.s(j), direct.s(j), 1e-7 * direct.s(j)) << "stage " << j;
  for (size_t q = 0; q < k.l.d.size(); ++q) {
    EXPECT_NEAR(k.l.d[q], direct.l.d[q], 1e-8);
    EXPECT_NEAR(k.v.d[q], direct.v.d[q], 1e-8);
  }
  // Equilibrium with the full model, balances and totals as at the start.
  for (Int j = 1; j <= 8; ++j) {
    Real ls = 0;
    for (Int i = 1; i <= 3; ++i) ls += k.l(i, j);
    EXPECT_NEAR(ls, k.lt(j), 1e-10);
    for (Int i = 1; i <= 3; ++i) {
      const Real g = std::exp(ln_gamma_margules(k.l(i, j) / k.lt(j), k.p1(i, j)));
      EXPECT_NEAR(k.v(i, j), k.s(j) * k.alpha(i, j) * g * k.l(i, j), 1e-8);
      EXPECT_NEAR(k.alphag(i, j), k.alpha(i, j) * g, 1e-7);
    }
  }
  const auto bal = k.balances();
  for (size_t q = 0; q < bal.size(); ++q) EXPECT_NEAR(bal[q], bal0[q], 1e-10);
  // Base and relative factors of the entry.
  Real m = 0;
  for (Int j = 2; j <= 8; ++j) m += std::log(k.s(j)) / 7.0;
  EXPECT_NEAR(KDXR_KDXRC6.r(kdx::kdxrc6::SB), std::exp(m), 1e-12);
  for (Int j = 2; j <= 8; ++j) EXPECT_NEAR(k.srel(j) * KDXR_KDXRC6.r(kdx::kdxrc6::SB), k.s(j), 1e-12);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::SCRATCH), 1);
}

// A start point that already solves the full system (no activity correction) reaches
// THETA = 0 in one step.
TEST(Continuation, IdealStartEndsInOneStep) {
  fresh_store();
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 5;
  KDXR_KDXRC9.set(15, true);
  Cont k(6, 2, 0.0);
  const auto s0 = k.s.d;
  Int fail = 0;
  k.entry(0, fail);
  EXPECT_EQ(fail, 0);
  EXPECT_EQ(KDXR_KDXRC9.i(16), 1);
  EXPECT_FALSE(KDXR_KDXRC9.on(15));
  for (Int j = 1; j <= 6; ++j) EXPECT_NEAR(k.s(j), s0[static_cast<size_t>(j - 1)], 1e-10);
}

// A path that fails reports a step count the design loop can adapt its step factor to: the
// given limit, else the path's own 30 (the missing marker, a large negative number, made that
// factor negative).
TEST(Continuation, FailedPathReportsAPositiveStepLimit) {
  for (Int given : {dms::kIntMissing, Int(0), Int(12)}) {
    fresh_store();
    UU_KDXRC1.i(kdx::uurc1::OUTER) = 5;
    UU_KDXRC2.i(11) = given;
    KDXR_KDXRC9.set(15, true);
    Cont k(8, 3, 0.6);
    UU_KDXRC7.r(8) = 1e-40;  // a final tolerance no corrector meets
    for (Int j = 1; j <= 8; ++j)
      for (Int i = 1; i <= 3; ++i) k.x(i, j) = (2.0 * k.x(i, j) + 1.0 / 3.0) / 3.0;
    Int fail = 0;
    k.entry(1, fail);
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(KDXR_KDXRC9.i(16), given > 0 ? given : 30);
  }
}

// A total condenser keeps S(1) = 0 along the whole path, pre-pass included.
TEST(Continuation, TotalCondenserKeepsTopFactorZero) {
  fresh_store();
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 0;
  UU_KDXRC1.i(kdx::uurc1::INNER) = 1;  // pre-pass runs
  Cont k(7, 3, 0.4, false);
  Int fail = 0;
  k.entry(0, fail);
  EXPECT_EQ(fail, 0);
  EXPECT_EQ(k.s(1), 0.0);
  for (Int j = 2; j <= 7; ++j) EXPECT_GT(k.s(j), 0.0);
}

// A start whose compositions do not close the stage balances (the liquid totals of the last
// balance differ from L) is rebuilt from the feeds before the path: the path then ends on the
// balances with the feeds, on the stage liquid totals and on the equilibrium of the full model,
// where a path from a start that closes them ends, to the pre-pass's accuracy (its vapour flows
// meet their targets to about 1e-5 in the logarithm).
TEST(Continuation, StartOffItsBalancesEndsOnTheFeedBalances) {
  fresh_store();
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 5;  // not the first pass: only the start decides on the pre-pass
  Cont ref(8, 3, 0.6);
  const auto feeds = ref.balances();
  Int fail = 0;
  ref.entry(0, fail);
  ASSERT_EQ(fail, 0);

  fresh_store();
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 5;
  Cont k(8, 3, 0.6);
  // Compositions a third of the way to an even split: l = L x no longer closes the balances.
  for (Int j = 1; j <= 8; ++j)
    for (Int i = 1; i <= 3; ++i) k.x(i, j) = (2.0 * k.x(i, j) + 1.0 / 3.0) / 3.0;
  k.entry(0, fail);
  ASSERT_EQ(fail, 0);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::THETA), 0.0);
  const auto bal = k.balances();
  for (size_t q = 0; q < bal.size(); ++q) EXPECT_NEAR(bal[q], feeds[q], 2e-6) << q;
  for (Int j = 1; j <= 8; ++j) {
    Real ls = 0;
    for (Int i = 1; i <= 3; ++i) ls += k.l(i, j);
    EXPECT_NEAR(ls, k.lt(j), 1e-10) << "stage " << j;
    for (Int i = 1; i <= 3; ++i) {
      const Real g = std::exp(ln_gamma_margules(k.l(i, j) / k.lt(j), k.p1(i, j)));
      EXPECT_NEAR(k.v(i, j), k.s(j) * k.alpha(i, j) * g * k.l(i, j), 1e-9) << "stage " << j;
    }
    EXPECT_NEAR(k.s(j), ref.s(j), 1e-5 * ref.s(j)) << "stage " << j;
  }
  for (size_t q = 0; q < k.l.d.size(); ++q) {
    EXPECT_NEAR(k.l.d[q], ref.l.d[q], 2e-6);
    EXPECT_NEAR(k.v.d[q], ref.v.d[q], 2e-6);
  }
}

// One component: a path vector is shorter than the five work vectors of N the corrector borrows
// from it; the entry still gives the corrector room, and the corrector recovers the stripping
// factors the targets were made from.
TEST(Continuation, OneComponentCorrectorRecoversFactors) {
  fresh_store();
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 0;
  UU_KDXRC1.i(kdx::uurc1::INNER) = 1;  // pre-pass runs
  Cont k(6, 1, 0.0);
  for (Int j = 1; j <= 6; ++j) k.s(j) = 1.3 * k.s(j);  // off the targets
  Int fail = 0;
  k.entry(0, fail);
  EXPECT_EQ(fail, 0);
  for (Int j = 1; j <= 6; ++j) EXPECT_NEAR(k.s(j), k.strue[static_cast<size_t>(j - 1)], 1e-6 * k.s(j)) << j;
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::SCRATCH), 1);
}

// With the driver's arrays located, the entry takes 5P + 2N^2 + 5H + 4N words of scratch and no
// more; a region one word shorter is refused before anything is written, and the failure word
// tells the component balance.
TEST(Continuation, EntryKeepsToItsScratchAndChecksTheRegionEnd) {
  const Int n = 8, c = 3, p = n * c, h = n + 2 * p;
  const Int need = 5 * p + 2 * n * n + 5 * h + 4 * n;
  for (Int room : {need, need - 1}) {
    fresh_store();
    UU_KDXRC1.i(kdx::uurc1::OUTER) = 5;
    // Driver arrays at the start of the work area, the scratch region after them.
    KDXR_WUDL03.i(88) = 1;
    KDXR_WUDL03.i(kdx::wudl03::ALPHAG) = 1 + p;
    KDXR_WUDL03.i(kdx::wudl03::LNS) = 1 + 2 * p;
    KDXR_WUDL03.i(kdx::wudl03::SREL) = 1 + 2 * p + n;
    KDXR_WUDL03.i(kdx::wudl03::LNSREL) = 1 + 2 * p + 2 * n;
    const Int start = 1 + 2 * p + 3 * n;
    UU_KDXRC1.i(kdx::uurc1::SCRATCH) = start;
    DMS_WORK.i(kdx::dmsw::RAREA_LEN) = start - 1 + room;
    Word& sentinel = dms::plex(DMS_WORK.i(kdx::dmsw::RAREA) + start - 1 + room);
    sentinel.r = 12345.0;
    Cont k(n, c, 0.6);
    const auto s0 = k.s.d;
    Int fail = 0;
    k.entry(0, fail);
    EXPECT_EQ(sentinel.r, 12345.0) << "room " << room;
    EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::SCRATCH), start);
    if (room == need) {
      EXPECT_EQ(fail, 0);
      EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::THETA), 0.0);  // the path reached the full model
    } else {
      EXPECT_EQ(fail, 1);
      EXPECT_EQ(k.s.d, s0);
    }
    KDXR_WUDL03.clear();
  }
}

}  // namespace
