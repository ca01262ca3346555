// A small three-phase column state for the services behind the unknowns and the rows: a column
// with two liquids on part of its stages, its state owned and consistent, the scales, and packing
// through the layout's walk.
#pragma once
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/newton3p/newton3p.h"
#include "src/newton3p/rows.h"
#include "src/newton3p/values.h"
#include "tests/support/column_groups.h"
#include "tests/unit/newton3p/column3.h"

namespace kdx::test {

constexpr Real kMiss = 1.0e35;

// Three stages, two components; liquid 2 on stages 2 and 3; every draw list as a column has it.
inline Column3 two_liquids() {
  Column3 c = Column3::plain("two liquids", 3, 2);
  c.cv[0] = 1;
  for (Int j = 2; j <= 3; ++j) {
    c.l2[size_t(j - 1)] = 1, c.eq2[size_t(j - 1)] = 1;
    c.d2[size_t(j - 1)] = j < 3 ? std::vector<Column3::Draw>{{0, 0.0}, {j + 1, Column3::kFree}}
                                : std::vector<Column3::Draw>{{0, Column3::kFree}};
  }
  c.c2[1] = 1, c.c2[2] = 1;
  c.form = 2;
  return c;
}

// The column state, owned, with a consistent profile: component flows, and the totals, fractions
// and shares that follow from them.
struct Owned {
  const Column3& c;
  Int n, nc;
  std::vector<Real> T, TV, P, L, V, L1, L2, Q, thr, x1, x2, y, xt, l1, l2, v, lt, sh1, sh2, t1, t2, tl, tv;
  std::vector<Real> f1, f2, fv, e1, e2, ext, ffv;
  std::vector<Int> van1, van2, vanv;
  rd3::State st;

  explicit Owned(const Column3& col) : c(col), n(col.nitem()), nc(col.nc) {
    const size_t sn = size_t(n), snc = size_t(n * nc);
    for (auto* a : {&T, &TV, &P, &L, &V, &L1, &L2, &Q, &thr, &sh1, &sh2, &t1, &t2, &tl, &tv}) a->assign(sn, 0.0);
    for (auto* a : {&x1, &x2, &y, &xt, &l1, &l2, &v, &lt, &e1, &e2}) a->assign(snc, 0.0);
    for (auto* a : {&van1, &van2, &vanv}) a->assign(sn, 0);
    f1.assign(c.dd1.size(), 0.0), f2.assign(c.dd2.size(), 0.0), fv.assign(c.ddv.size(), 0.0);
    for (Int j = 1; j <= n; ++j) {
      const size_t s = size_t(j - 1);
      T[s] = 350.0 + 10.0 * Real(j), TV[s] = T[s], P[s] = 1.0e5 + 1000.0 * Real(j);
      for (Int i = 1; i <= nc; ++i) {
        const size_t k = s * size_t(nc) + size_t(i - 1);
        l1[k] = c.l1[s] ? 1.0 + 0.5 * Real(i) + 0.1 * Real(j) : 0.0;
        l2[k] = c.l2[s] ? 0.2 + 0.3 * Real(i * j) : 0.0;
        v[k] = c.v[s] ? 2.0 - 0.4 * Real(i) + 0.05 * Real(j) : 0.0;
      }
      // Draw fractions as a column has them: given product fractions, the rest to the flow on.
      const auto fill = [&](std::vector<Real>& f, const std::vector<Int>& p, const std::vector<Real>& g) {
        const Int a = p[s], e = p[s + 1];
        Real left = 1.0;
        Int free = 0;
        for (Int k = a; k < e; ++k) {
          if (g[size_t(k - 1)] < kMiss) f[size_t(k - 1)] = g[size_t(k - 1)], left -= g[size_t(k - 1)];
          else ++free;
        }
        for (Int k = a, m = 0; k < e; ++k)
          if (!(g[size_t(k - 1)] < kMiss)) f[size_t(k - 1)] = free == 1 ? left : (++m == 1 ? 0.3 * left : 0.7 * left / Real(free - 1));
      };
      fill(f1, c.dp1, c.df1), fill(f2, c.dp2, c.df2), fill(fv, c.dpv, c.dfv);
    }
    derive();
    st.T = rv(T), st.TV = rv(TV), st.P = rv(P), st.L = rv(L), st.V = rv(V), st.L1 = rv(L1), st.L2 = rv(L2);
    st.Q = rv(Q), st.thr = rv(thr);
    st.x1 = rm(x1), st.x2 = rm(x2), st.y = rm(y), st.xt = rm(xt), st.l1 = rm(l1), st.l2 = rm(l2), st.v = rm(v);
    st.lt = rm(lt), st.e1 = rm(e1), st.e2 = rm(e2);
    st.sh1 = rv(sh1), st.sh2 = rv(sh2), st.t1 = rv(t1), st.t2 = rv(t2), st.tl = rv(tl), st.tv = rv(tv);
    st.van1 = Vec1<Int>(van1.data(), n), st.van2 = Vec1<Int>(van2.data(), n), st.vanv = Vec1<Int>(vanv.data(), n);
    st.f1 = rv(f1), st.f2 = rv(f2), st.fv = rv(fv);
  }
  RVec rv(std::vector<Real>& a) { return a.empty() ? RVec() : RVec(a.data(), Int(a.size())); }
  RMat rm(std::vector<Real>& a) { return RMat(a.data(), nc, n); }

  // What follows from the component flows, by hand.
  void derive() {
    for (Int j = 1; j <= n; ++j) {
      const size_t s = size_t(j - 1);
      Real a = 0, b = 0, w = 0;
      for (Int i = 0; i < nc; ++i) a += l1[s * size_t(nc) + size_t(i)], b += l2[s * size_t(nc) + size_t(i)], w += v[s * size_t(nc) + size_t(i)];
      for (Int i = 0; i < nc; ++i) {
        const size_t k = s * size_t(nc) + size_t(i);
        x1[k] = a > 0 ? l1[k] / a : 0.0, x2[k] = b > 0 ? l2[k] / b : x1[k], y[k] = w > 0 ? v[k] / w : 0.0;
        if (a == 0 && b > 0) x1[k] = x2[k];
        lt[k] = l1[k] + l2[k], xt[k] = lt[k] / (a + b);
      }
      L1[s] = a, L2[s] = b, L[s] = a + b, V[s] = w, t1[s] = a, t2[s] = b, tl[s] = a + b, tv[s] = w;
      sh1[s] = a / (a + b), sh2[s] = 1.0 - sh1[s];
    }
  }
};

inline rd3::Settings settings(Int code, bool eo) {
  rd3::Settings s;
  s.f0 = 1.0, s.t0 = 0.01, s.p0 = 1.0e5, s.tstep = 5.0, s.v1floor = 1.0e-6, s.tmax = 1000.0, s.tmin = 100.0;
  s.extscale = 10.0, s.share = 1.0e-8, s.vfloor = 1.0e-9, s.bottom = 1.0e-7;
  s.tr[1] = s.tr[2] = s.tr[3] = code;
  s.eo = eo;
  return s;
}

struct Packed {
  std::vector<Real> x, u, l, s;
  std::vector<rd3::Item> items;
};

struct Items : rd3::Sink {
  std::vector<rd3::Item> v;
  void var(const rd3::Item& it) override { v.push_back(it); }
};

inline Packed pack(const rd3::Layout& lay, rd3::Values& val, Int& status) {
  Packed p;
  Items it;
  lay.variables(it);
  p.items = it.v;
  const size_t n = it.v.size();
  p.x.assign(n, 0.0), p.u.assign(n, 0.0), p.l.assign(n, 0.0), p.s.assign(n, 0.0);
  const Int nv = Int(n);
  rd3::RD3VTX(lay, val, RVec(p.x.data(), nv), RVec(p.u.data(), nv), RVec(p.l.data(), nv), RVec(p.s.data(), nv), nv,
              status);
  return p;
}

// Unpacks x into the column state and evaluates every row of the layout there.
inline rd3::Rows rows_at_state(const rd3::Layout& lay, rd3::Values& val, const rd3::State& st,
                               const rd3::Settings& se, std::vector<Real>& x, bool jac) {
  Int s = 0;
  rd3::RD3XTV(lay, val, RVec(x.data(), Int(x.size())), Int(x.size()), s);
  rd3::Rows r(lay, st, se, RVec(x.data(), Int(x.size())), jac);
  lay.equations(r);
  r.end();
  return r;
}

inline Int find(const Packed& p, rd3::K k, Int j, Int a = 0) {
  for (size_t q = 0; q < p.items.size(); ++q)
    if (p.items[q].kind == k && p.items[q].j == j && (a == 0 || p.items[q].a == a)) return Int(q);
  ADD_FAILURE() << "no unknown of kind " << int(k) << " on item " << j;
  return 0;
}

// Every analytic entry of the rows (values in the pattern order of `cat`) against central
// differences of the residuals `rows_at` gives, column by column of the unknowns x (the Newton
// vector starts at `off`); `compared(row, column)` says which entries to compare. An entry the
// pattern does not announce counts as 0. Unknowns that share no compared row of the pattern are
// stepped together (`columns_sharing_no_row`), each such row then moving with one of them alone;
// an unknown that a row compared for others is not compared on is stepped alone, so that its
// move there neither spoils nor hides another unknown's entry.
inline void expect_central_differences(const Catalogue& cat, const std::vector<Real>& values, Int off,
                                       const std::vector<Real>& x,
                                       const std::function<std::vector<Real>(std::vector<Real>&)>& rows_at,
                                       const std::function<bool(size_t, size_t)>& compared, Real rtol,
                                       const std::string& label) {
  const size_t nrow = cat.rows.size();
  std::vector<std::map<Int, Real>> pat(nrow);
  for (size_t r = 0, q = 0; r < nrow; ++r)
    for (Int col : cat.cols[r]) pat[r].emplace(col, values[q++]);
  std::vector<std::vector<char>> cmp(nrow, std::vector<char>(x.size(), 0));
  std::vector<char> checked_row(nrow, 0);
  for (size_t r = 0; r < nrow; ++r)
    for (size_t k = 0; k < x.size(); ++k) checked_row[r] |= cmp[r][k] = compared(r, k) ? 1 : 0;
  std::vector<std::vector<Int>> rows_of(x.size());
  std::vector<Int> together;
  std::vector<std::vector<Int>> groups;
  for (size_t k = 0; k < x.size(); ++k) {
    bool alone = false;
    for (size_t r = 0; r < nrow; ++r) {
      if (!checked_row[r]) continue;
      alone = alone || !cmp[r][k];
      if (pat[r].count(off + Int(k) + 1)) rows_of[k].push_back(Int(r) + 1);
    }
    if (alone) groups.push_back({Int(k) + 1});
    else together.push_back(Int(k) + 1);
  }
  for (std::vector<Int>& g : columns_sharing_no_row(together, Int(nrow), [&](Int c) { return rows_of[size_t(c - 1)]; }))
    groups.push_back(std::move(g));
  for (const std::vector<Int>& group : groups) {
    std::vector<Real> xp = x, xm = x, h(group.size());
    std::vector<size_t> owner(nrow, 0);  // the group's unknown with an entry on the row, from 1
    for (size_t g = 0; g < group.size(); ++g) {
      const size_t k = size_t(group[g] - 1);
      h[g] = 1.0e-6 * (1.0 + std::fabs(x[k]));
      xp[k] += h[g], xm[k] -= h[g];
      for (Int r : rows_of[k]) owner[size_t(r - 1)] = g + 1;
    }
    const std::vector<Real> fp = rows_at(xp), fm = rows_at(xm);
    for (size_t r = 0; r < nrow; ++r) {
      for (size_t g = 0; g < group.size(); ++g) {
        // A row with an entry of the group moves with that unknown alone; one without must not move.
        if (owner[r] != 0 && owner[r] != g + 1) continue;
        const size_t k = size_t(group[g] - 1);
        if (!cmp[r][k]) continue;
        const Real fd = (fp[r] - fm[r]) / (2.0 * h[g]);
        const auto e = pat[r].find(off + Int(k) + 1);
        const Real a = e == pat[r].end() ? 0.0 : e->second;
        EXPECT_NEAR(a, fd, rtol * (1.0 + std::fabs(fd)))
            << label << "row " << r + 1 << " kind " << int(cat.rows[r].kind) << " item " << cat.rows[r].j
            << " component " << cat.rows[r].a << " column " << k + 1
            << (e == pat[r].end() ? " (outside the pattern" + std::string(group.size() > 1 ? ", or another of its group)" : ")") : "");
      }
    }
  }
}

}  // namespace kdx::test
