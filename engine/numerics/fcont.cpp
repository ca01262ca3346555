// Homotopy continuation along the arc length, by reverse communication, inside the unknowns'
// bounds.
//
// The Newton homotopy F(x) = (1 - lam) F(x0) may need an unknown past its bound on the way to a
// root that lies inside them (a cold-started column's path takes a mole fraction below zero),
// and F must not be evaluated there. So the path is followed on the normal map of the box
// B = [lower, upper], with P the projection onto B:
//     G(z) = F(P(z)) + sum over the unknowns i of c(i) (z(i) - P(z)(i)) e(pair(i)).
// F is only ever evaluated inside B. An unknown whose z passes its bound is held there, and the
// equation paired with it takes the excess with the weight c(i); inside B, G = F, so G's roots
// inside B are F's roots. The pairing is a transversal of the Jacobian's pattern at x0 (each
// column's largest entry where it can), so that a held unknown's column, replaced by its paired
// weight c(i) (of the size of J(pair(i), i) at x0, signed at its first crossing), leaves the
// matrix structurally nonsingular.
//
// The path H(z, lam) = G(z) - (1 - lam) G(z0) = 0 runs from (z0 = P(x0), 0). Each step predicts
// along the tangent of the path and corrects with Newton's method on H and the arc-length
// condition (a bordered sparse system), so the path is followed through turning points where lam
// itself goes back. Past lam = 1 the last point is corrected with lam held at 1. A root of G at
// which an unknown is still held is not a root of F: F's root (if any) lies outside the bounds.
//
// FCONT_SOLVE request (argument 1): -1 starts. On return -2 asks for F at x, -3 for the
// Jacobian of F at x (always the point whose F was evaluated last), -5 reports a turning
// point of lam and -6 an accepted point (call again at once); 0 the end at lam = 1 with F(x) = 0;
// a positive code a failure: 1 the point limit (MAXPOINT), 2 the final correction did not
// converge, 3 the step length fell below its floor (the path was lost), 4 numerically
// singular, 5 structurally singular, 6 F not finite at the start, 7 the end holds unknowns at
// their bounds, 14 an index outside 1..n, 16 n or the entry count below 1 or the work length
// below n + 1. The work (argument 33) receives the last accepted point: x, then lam.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/numerics/numerics.h"
#include "engine/numerics/sparse_lu.h"

using kdx::Int;
using kdx::Real;
using kdx::numerics::LuStatus;
using kdx::numerics::SparseLu;

namespace {

constexpr Int kUnset = 99999999;  // integer parameter value meaning "not set"

enum class FcontPhase { idle, start, tangent, report_limit, predict, correct_f, correct_j, accepted, final_f, final_j };

struct Fcont {
  FcontPhase phase = FcontPhase::idle;
  Int n = 0, nnz = 0, maxpoint = 1000;
  // y = (z, lam); f0 = G(z0); rk: H (or G in the final correction) at yk.
  std::vector<Real> f0, y, t, yp, yk, rk, lo, hi;
  Real h = 0, hmin = 0, hmax = 0, tol = 0, tol_path = 0, prev_res = 0;
  int corr_it = 0, final_it = 0;
  bool have_prev_t = false;
  // A step that crosses a bound lands on it (the kink of G), with the arc-length condition
  // replaced by z(kink) = bound; the tangent at that point is the one of G's piece beyond it.
  Int kink = -1, turn = -1;
  Real kink_at = 0, turn_at = 0;
  bool kink_out = false, turn_out = false;  // whether the crossing leaves the box
  std::vector<Int> rows, cols;
  std::vector<Int> pair;  // the equation (0-based) that takes unknown i's excess over its bound
  std::vector<Real> c;    // its weight: the paired entry of J(x0), signed at the first crossing
  std::vector<char> signed_c;
  Real* work = nullptr;   // the caller's work: the last accepted point
  std::unique_ptr<SparseLu> lu = std::make_unique<SparseLu>();
  Int nfun = 0, njac = 0, npoint = 0;
};
std::unique_ptr<Fcont> g_fcp = std::make_unique<Fcont>();
Int g_info_nfun = 0, g_info_njac = 0, g_info_npoint = 0;

Real inf_norm(const std::vector<Real>& v, size_t n) {
  Real m = 0;
  for (size_t i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

Real projected(const Fcont& s, Int i, Real z) { return std::clamp(z, s.lo[size_t(i)], s.hi[size_t(i)]); }
// Where z lies: below its box (-1), in it (0), above it (1). An unknown that stays on its bound
// along the path (a draw fraction of 0 or 1 that its own linear equation keeps there) moves by
// round-off only: within a hair of the bound it counts as inside, so it makes no kink.
Real hair(Real bound) { return 1e-10 * (1.0 + std::fabs(bound)); }
int side(const Fcont& s, Int i, Real z) {
  const Real lo = s.lo[size_t(i)], hi = s.hi[size_t(i)];
  return z < lo - hair(lo) ? -1 : z > hi + hair(hi) ? 1 : 0;
}
bool held(const Fcont& s, Int i, Real z) { return side(s, i, z) != 0; }

void put_x(Fcont& s, Real* x, Real* lam, const std::vector<Real>& y) {
  for (Int i = 0; i < s.n; ++i) x[i] = projected(s, i, y[size_t(i)]);
  *lam = y[size_t(s.n)];
}

// G at z from F at P(z): every held unknown's excess goes into its paired equation.
std::vector<Real> normal_map(const Fcont& s, const Real* f, const std::vector<Real>& z) {
  std::vector<Real> g(f, f + s.n);
  for (Int i = 0; i < s.n; ++i) g[size_t(s.pair[size_t(i)])] += s.c[size_t(i)] * (z[size_t(i)] - projected(s, i, z[size_t(i)]));
  return g;
}

// A transversal of the pattern: greedily each column's largest entry, then augmenting paths for
// the columns left. False when the pattern has none (structurally singular).
bool pair_unknowns(Fcont& s, const Real* jv) {
  const Int n = s.n;
  std::vector<std::vector<std::pair<Int, Real>>> col(static_cast<size_t>(n));
  for (Int k = 0; k < s.nnz; ++k) col[size_t(s.cols[size_t(k)] - 1)].push_back({s.rows[size_t(k)] - 1, jv[k]});
  std::vector<Int> row_of(size_t(n), -1), col_of(size_t(n), -1);
  for (Int j = 0; j < n; ++j) {
    Int best = -1;
    Real big = -1;
    for (const auto& [r, v] : col[size_t(j)])
      if (col_of[size_t(r)] < 0 && std::fabs(v) > big) best = r, big = std::fabs(v);
    if (best >= 0) row_of[size_t(j)] = best, col_of[size_t(best)] = j;
  }
  std::vector<Int> seen(size_t(n), -1);
  // Depth-first search for an augmenting path from column j (explicit stack: columns can be many).
  const auto augment = [&](Int j0) {
    std::vector<std::pair<Int, size_t>> stack{{j0, 0}};
    std::vector<Int> via;  // the rows taken along the path
    while (!stack.empty()) {
      auto& [j, k] = stack.back();
      if (k >= col[size_t(j)].size()) {
        stack.pop_back();
        if (!via.empty()) via.pop_back();
        continue;
      }
      const Int r = col[size_t(j)][k++].first;
      if (seen[size_t(r)] == j0) continue;
      seen[size_t(r)] = j0;
      via.push_back(r);
      if (col_of[size_t(r)] < 0) {
        for (size_t d = 0; d < stack.size(); ++d) {
          const Int cj = stack[d].first, rr = via[d];
          row_of[size_t(cj)] = rr, col_of[size_t(rr)] = cj;
        }
        return true;
      }
      stack.push_back({col_of[size_t(r)], 0});
    }
    return false;
  };
  for (Int j = 0; j < n; ++j)
    if (row_of[size_t(j)] < 0 && !augment(j)) return false;
  s.pair = row_of;
  s.c.assign(size_t(n), 0.0);
  s.signed_c.assign(size_t(n), 0);
  std::vector<Real> rowmax(size_t(n), 0.0);
  for (Int k = 0; k < s.nnz; ++k) {
    const size_t r = size_t(s.rows[size_t(k)] - 1);
    rowmax[r] = std::max(rowmax[r], std::fabs(jv[k]));
  }
  for (Int k = 0; k < s.nnz; ++k)
    if (s.rows[size_t(k)] - 1 == s.pair[size_t(s.cols[size_t(k)] - 1)]) s.c[size_t(s.cols[size_t(k)] - 1)] += jv[k];
  // A paired entry that vanishes at x0 would freeze the equation: the row's scale stands in.
  for (Int j = 0; j < n; ++j) {
    const Real m = rowmax[size_t(s.pair[size_t(j)])];
    if (!(std::fabs(s.c[size_t(j)]) > 1e-12 * m)) s.c[size_t(j)] = m > 0 ? m : 1.0;
  }
  return true;
}
// Factorise G's Jacobian at y, bordered by [G(z0); t'] (arc length) or alone (final correction):
// a held unknown's column is its paired entry alone.
// At a kink (z(i) on its bound) the piece is chosen: `beyond` holds unknown `on` there.
enum class Border { none, tangent, kink };
LuStatus factor(Fcont& s, const Real* jv, const std::vector<Real>& y, Border border, Int on = -1, bool beyond = false) {
  const auto is_held = [&](Int j) { return j == on ? beyond : held(s, j, y[size_t(j)]); };
  std::vector<Int> r, c;
  std::vector<Real> v;
  r.reserve(size_t(s.nnz + 2 * s.n + 1)), c.reserve(r.capacity()), v.reserve(r.capacity());
  for (Int k = 0; k < s.nnz; ++k) {
    const Int j = s.cols[size_t(k)] - 1;
    if (is_held(j)) continue;
    r.push_back(s.rows[size_t(k)]), c.push_back(j + 1), v.push_back(jv[k]);
  }
  for (Int j = 0; j < s.n; ++j)
    if (is_held(j)) r.push_back(s.pair[size_t(j)] + 1), c.push_back(j + 1), v.push_back(s.c[size_t(j)]);
  const Int m = border != Border::none ? s.n + 1 : s.n;
  if (border != Border::none) {
    for (Int i = 0; i < s.n; ++i) r.push_back(i + 1), c.push_back(m), v.push_back(s.f0[size_t(i)]);
    if (border == Border::tangent)
      for (Int j = 0; j < m; ++j) r.push_back(m), c.push_back(j + 1), v.push_back(s.t[size_t(j)]);
    else
      r.push_back(m), c.push_back(s.kink + 1), v.push_back(1.0);
  }
  return s.lu->analyse_factor(m, static_cast<Int>(v.size()), r.data(), c.data(), v.data(), 0.1);
}

Int fail_code(LuStatus st) {
  switch (st) {
    case LuStatus::structurally_singular: return 5;
    case LuStatus::bad_index: return 14;
    case LuStatus::bad_size: return 16;
    default: return 4;
  }
}

Int done(Fcont& s, Int* req, Int code) {
  s.phase = FcontPhase::idle;
  *req = code;
  g_info_nfun = s.nfun;
  g_info_njac = s.njac;
  g_info_npoint = s.npoint;
  return code;
}

Int ask(Fcont& s, Int* req, FcontPhase next, Int code) {
  s.phase = next;
  *req = code;
  if (code == -2) ++s.nfun;
  if (code == -3) ++s.njac;
  g_info_nfun = s.nfun;
  g_info_njac = s.njac;
  g_info_npoint = s.npoint;
  return code;
}

// Predictor from the accepted point y along t; the final correction once lam would pass 1. A
// step that would carry an unknown across a bound stops on it: the corrector finds the path's
// point there, where G changes its piece.
Int predict(Fcont& s, Int* req, Real* x, Real* lam) {
  if (s.npoint >= s.maxpoint) return done(s, req, 1);
  const size_t n = size_t(s.n);
  // The path ends where it reaches lam = 1. A point already at or past it (the corrector of a
  // step that stopped on a bound holds z(kink), not lam, and can leave lam beyond 1) lands at
  // once along its tangent whichever way the path goes on: followed further, the path folded
  // back through lam = 1 and wandered off without ever trying the end it had passed.
  const bool past_end = s.y[n] >= 1.0 && s.t[n] != 0;
  const bool landing = past_end || (s.y[n] + s.h * s.t[n] >= 1.0 && s.t[n] > 0);
  const Real step = landing ? (1.0 - s.y[n]) / s.t[n] : s.h;
  Real frac = 1.0;
  s.kink = -1;
  for (size_t i = 0; i < n; ++i) {
    const Real a = s.y[i], b = a + step * s.t[i];
    // (an unknown on its bound, as the last kink left it, has chosen its side already)
    if (a == s.lo[i] || a == s.hi[i]) continue;
    const int sa = side(s, Int(i), a), sb = side(s, Int(i), b);
    if (sa == sb) continue;
    const Real bound = sa == -1 ? s.lo[i] : sa == 1 ? s.hi[i] : sb == -1 ? s.lo[i] : s.hi[i];
    const Real f = std::clamp((bound - a) / (b - a), 0.0, 1.0);
    if (f < frac) frac = f, s.kink = Int(i), s.kink_at = bound, s.kink_out = sa == 0;
  }
  if (landing && s.kink < 0) {
    // Land on lam = 1 along the tangent, then Newton on G alone.
    s.yk = s.y;
    for (size_t i = 0; i <= n; ++i) s.yk[i] = s.y[i] + step * s.t[i];
    s.yk[n] = 1.0;
    s.final_it = 0;
    s.prev_res = HUGE_VAL;
    put_x(s, x, lam, s.yk);
    return ask(s, req, FcontPhase::final_f, -2);
  }
  s.yp.assign(n + 1, 0.0);
  for (size_t i = 0; i <= n; ++i) s.yp[i] = s.y[i] + frac * step * s.t[i];
  if (s.kink >= 0) s.yp[size_t(s.kink)] = s.kink_at;
  s.yk = s.yp;
  s.corr_it = 0;
  s.prev_res = HUGE_VAL;
  put_x(s, x, lam, s.yk);
  return ask(s, req, FcontPhase::correct_f, -2);
}

Int shrink(Fcont& s, Int* req, Real* x, Real* lam, Int code_at_floor) {
  s.h *= 0.5;
  if (s.h < s.hmin) return done(s, req, code_at_floor);
  return predict(s, req, x, lam);
}

bool finite(const std::vector<Real>& v) {
  return std::all_of(v.begin(), v.end(), [](Real a) { return std::isfinite(a); });
}

// Steps of the solve, one per phase; each ends by asking the caller or by finishing.
void start(Fcont& s, Int* req, const Real* x, const Real* f) {
  const size_t n = size_t(s.n);
  s.f0.assign(f, f + n);
  if (!finite(s.f0)) { done(s, req, 6); return; }
  s.y.assign(x, x + n);
  s.y.push_back(0.0);
  const Real scale = 1.0 + inf_norm(s.y, n);
  s.h = 0.1 * scale;
  s.hmax = 100.0 * scale;
  s.hmin = 1e-10 * scale;
  // The path's points need only be near enough for the next tangent; the end is held tight.
  s.tol = 1e-10 * std::max(1.0, inf_norm(s.f0, n));
  s.tol_path = 1e-7 * std::max(1.0, inf_norm(s.f0, n));
  s.t.assign(n + 1, 0.0);
  s.t[n] = 1.0;  // the first tangent is oriented towards increasing lam
  ask(s, req, FcontPhase::tangent, -3);
}

// The first time unknown v leaves the box its weight takes the sign that makes the piece beyond
// the bound turn as the piece inside does: replacing J's column v by c e(p) multiplies
// det J by c (J^-1)(v, p), and dz(v)/dlam by its inverse, so with c (J^-1)(v, p) > 0 the path
// goes on through the bound with lam moving as it came instead of folding back there.
void sign_weight(Fcont& s, const Real* jv, Int v) {
  s.signed_c[size_t(v)] = 1;
  if (factor(s, jv, s.y, Border::none, v, false) != LuStatus::ok) return;
  std::vector<Real> e(size_t(s.n), 0.0);
  e[size_t(v)] = 1.0;
  s.lu->solve(e.data(), true);
  const Real w = e[size_t(s.pair[size_t(v)])];
  if (w != 0.0 && std::isfinite(w)) s.c[size_t(v)] = std::copysign(std::fabs(s.c[size_t(v)]), w);
}

// Tangent: [JG G(z0); t_prev'] w = [0; 1], normalised and oriented along t_prev.
void tangent(Fcont& s, Int* req, Real* x, Real* lam, const Real* jv) {
  const size_t n = size_t(s.n);
  if (s.pair.empty() && !pair_unknowns(s, jv)) { done(s, req, 5); return; }
  if (s.turn >= 0 && s.turn_out && !s.signed_c[size_t(s.turn)]) sign_weight(s, jv, s.turn);
  std::vector<Real> tprev = s.t;
  const LuStatus st = factor(s, jv, s.y, Border::tangent, s.turn, s.turn_out);
  if (st != LuStatus::ok) { done(s, req, fail_code(st)); return; }
  std::vector<Real> w(n + 1, 0.0);
  w[n] = 1.0;
  s.lu->solve(w.data());
  Real nw = 0;
  for (Real v : w) nw += v * v;
  nw = std::sqrt(nw);
  if (!(nw > 0) || !std::isfinite(nw)) { done(s, req, 4); return; }
  Real dot = 0;
  for (size_t i = 0; i <= n; ++i) dot += w[i] * tprev[i];
  Real sign = dot < 0 ? -1.0 : 1.0;
  if (s.turn >= 0) {
    // Past a kink the path goes on into the piece beyond the bound: the unknown on it moves out
    // of the box if it came from inside, into it if it was held.
    const size_t v = size_t(s.turn);
    const bool at_lower = s.turn_at == s.lo[v];
    const Real want = (s.turn_out == at_lower) ? -1.0 : 1.0;
    if (std::fabs(w[v]) > 1e-12 * nw) sign = w[v] * want > 0 ? 1.0 : -1.0;
    s.turn = -1;
  }
  for (size_t i = 0; i <= n; ++i) s.t[i] = sign * w[i] / nw;
  const bool turned = s.have_prev_t && (s.t[n] > 0) != (tprev[n] > 0) && s.t[n] != 0 && tprev[n] != 0;
  s.have_prev_t = true;
  if (turned) {
    ask(s, req, FcontPhase::report_limit, -5);
    return;
  }
  predict(s, req, x, lam);
}

// The corrector's last condition: on the plane normal to the tangent through the prediction,
// or, landing on a kink, on the bound.
Real side_condition(const Fcont& s) {
  if (s.kink >= 0) return s.yk[size_t(s.kink)] - s.kink_at;
  Real arc = 0;
  for (size_t i = 0; i <= size_t(s.n); ++i) arc += s.t[i] * (s.yk[i] - s.yp[i]);
  return arc;
}

// Corrector residual at yk: H on the path, and the arc-length condition.
void correct_f(Fcont& s, Int* req, Real* x, Real* lam, const Real* f) {
  const size_t n = size_t(s.n);
  std::vector<Real> r = normal_map(s, f, s.yk);
  for (size_t i = 0; i < n; ++i) r[i] -= (1.0 - s.yk[n]) * s.f0[i];
  if (!finite(r)) { shrink(s, req, x, lam, 3); return; }
  const Real res = inf_norm(r, n);
  if (res <= s.tol_path && std::fabs(side_condition(s)) <= 1e-8 * (1.0 + s.h)) {
    s.y = s.yk;
    if (s.kink >= 0) {
      s.y[size_t(s.kink)] = s.kink_at;
      s.turn = s.kink, s.turn_at = s.kink_at, s.turn_out = s.kink_out;
      s.kink = -1;
    }
    s.npoint += 1;
    if (s.work) {
      for (size_t i = 0; i < n; ++i) s.work[i] = projected(s, Int(i), s.y[i]);
      s.work[n] = s.y[n];
    }
    // Step length for the next point from the effort this one took.
    if (s.corr_it <= 2) s.h = std::min(2.0 * s.h, s.hmax);
    else if (s.corr_it > 4) s.h *= 0.7;
    ask(s, req, FcontPhase::accepted, -6);
    return;
  }
  if (s.corr_it >= 8 || (s.corr_it >= 2 && res > 2.0 * s.prev_res)) { shrink(s, req, x, lam, 3); return; }
  s.prev_res = res;
  s.rk = r;
  ask(s, req, FcontPhase::correct_j, -3);
}

// One Newton correction of yk on [G or H; the side condition] (bordered) or on G alone; a step
// that is not finite counts as a singular matrix.
LuStatus newton_step(Fcont& s, const Real* jv, Border border) {
  const size_t n = size_t(s.n), m = border == Border::none ? n : n + 1;
  const LuStatus st = factor(s, jv, s.yk, border);
  if (st != LuStatus::ok) return st;
  std::vector<Real> d(m);
  for (size_t i = 0; i < n; ++i) d[i] = -s.rk[i];
  if (m > n) d[n] = -side_condition(s);
  s.lu->solve(d.data());
  if (!finite(d)) return LuStatus::numerically_singular;
  for (size_t i = 0; i < m; ++i) s.yk[i] += d[i];
  return LuStatus::ok;
}

// Newton on [H; t'(y - yp)] (or the kink's bound) with the bordered matrix at yk.
void correct_j(Fcont& s, Int* req, Real* x, Real* lam, const Real* jv) {
  const size_t n = size_t(s.n);
  if (newton_step(s, jv, s.kink >= 0 ? Border::kink : Border::tangent) != LuStatus::ok) {
    shrink(s, req, x, lam, 3);
    return;
  }
  s.corr_it += 1;
  // A corrector that wanders further from the prediction than the step itself has left for
  // another part of the path (or another path): a shorter step instead.
  Real moved = 0;
  for (size_t i = 0; i <= n; ++i) moved += (s.yk[i] - s.yp[i]) * (s.yk[i] - s.yp[i]);
  if (std::sqrt(moved) > s.h) { shrink(s, req, x, lam, 3); return; }
  put_x(s, x, lam, s.yk);
  ask(s, req, FcontPhase::correct_f, -2);
}

// The end: G at lam = 1. A correction that fails goes back to the path with a shorter step.
void final_f(Fcont& s, Int* req, Real* x, Real* lam, const Real* f) {
  const size_t n = size_t(s.n);
  std::vector<Real> r = normal_map(s, f, s.yk);
  if (!finite(r)) { shrink(s, req, x, lam, 2); return; }
  const Real res = inf_norm(r, n);
  if (res <= s.tol) {
    s.npoint += 1;
    bool inside = true;
    for (size_t i = 0; i < n; ++i) inside = inside && !held(s, Int(i), s.yk[i]);
    done(s, req, inside ? 0 : 7);
    return;
  }
  if (s.final_it >= 20 || (s.final_it >= 3 && res > 2.0 * s.prev_res)) { shrink(s, req, x, lam, 2); return; }
  s.prev_res = res;
  s.rk = r;
  ask(s, req, FcontPhase::final_j, -3);
}

void final_j(Fcont& s, Int* req, Real* x, Real* lam, const Real* jv) {
  if (const LuStatus st = newton_step(s, jv, Border::none); st != LuStatus::ok) {
    shrink(s, req, x, lam, fail_code(st));
    return;
  }
  s.final_it += 1;
  put_x(s, x, lam, s.yk);
  ask(s, req, FcontPhase::final_f, -2);
}

}  // namespace

namespace kdx::numerics {
void reset_fcont() { g_fcp = std::make_unique<Fcont>(); }
}  // namespace kdx::numerics

extern "C" void FCONT_SETPARAM(const char* name, const Int* kind, const Int* ival, const Real* rval, Int* ipar,
                               Real* rpar, Int* status, const Int* len) {
  static const char* const names[] = {"MAXPOINT", "KPTUNT", "KPLUNT", "KPLLEV", "FINMSG"};
  const std::string key(name, static_cast<size_t>(std::max<Int>(*len, 0)));
  *status = -1;
  for (int k = 0; k < 5; ++k) {
    if (key == names[k]) {
      if (*kind == 1) ipar[k] = *ival;
      else rpar[k] = *rval;
      *status = 0;
      return;
    }
  }
}

extern "C" void FCONT_GETINFO(const Int* /*k1*/, const Int* /*k2*/, const char* name, Int* /*w4*/, Int* value,
                              Int* status, const Int* len) {
  const std::string key(name, static_cast<size_t>(std::max<Int>(*len, 0)));
  *status = 0;
  if (key == "NFUN") *value = g_info_nfun;
  else if (key == "NJAC") *value = g_info_njac;
  else if (key == "NPOINT") *value = g_info_npoint;
  else *status = -1;
}

extern "C" void FCONT_SOLVE(Int* req, const Int* /*c2*/, const Int* /*c3*/, const Int* /*c4*/, Int* result,
                            const Int* np, Real* x, Real* lam, const Real* f, const Int* nnzp, const Int* rows,
                            const Int* cols, const Int* /*n13*/, const Real* jv, const Int* /*attr*/,
                            const Int* ipar, const Real* /*rpar*/, Int* /*blk18*/, Real* /*blk19*/,
                            const Real* lower, const Real* upper, Real* /*w22*/, Real* /*w23*/, Real* /*r24*/,
                            Real* /*r25*/, Real* /*r26*/, Real* /*r27*/, Real* /*r28*/, Real* /*r29*/,
                            Real* /*r30*/, Int* /*iview*/, const Int* worklen, Real* work) {
  if (*req == -1 || g_fcp->phase == FcontPhase::idle) g_fcp = std::make_unique<Fcont>();
  Fcont& s = *g_fcp;
  if (s.phase == FcontPhase::idle) {
    s.n = *np;
    s.nnz = *nnzp;
    if (s.n < 1 || s.nnz < 1 || !worklen || !work || *worklen < s.n + 1) { done(s, req, 16); *result = *req; return; }
    s.work = work;
    s.rows.assign(rows, rows + s.nnz);
    s.cols.assign(cols, cols + s.nnz);
    for (Int k = 0; k < s.nnz; ++k)
      if (s.rows[size_t(k)] < 1 || s.rows[size_t(k)] > s.n || s.cols[size_t(k)] < 1 || s.cols[size_t(k)] > s.n) {
        done(s, req, 14);
        *result = *req;
        return;
      }
    s.maxpoint = (ipar[0] > 0 && ipar[0] != kUnset) ? ipar[0] : 1000;
    s.lo.assign(size_t(s.n), -HUGE_VAL);
    s.hi.assign(size_t(s.n), HUGE_VAL);
    for (Int i = 0; i < s.n; ++i) {
      if (lower && lower[i] <= (upper ? upper[i] : HUGE_VAL)) s.lo[size_t(i)] = lower[i];
      if (upper && upper[i] >= s.lo[size_t(i)]) s.hi[size_t(i)] = upper[i];
    }
    // The path starts inside the bounds: F is never asked for outside them.
    for (Int i = 0; i < s.n; ++i) x[i] = projected(s, i, x[i]);
    *lam = 0.0;
    ask(s, req, FcontPhase::start, -2);
    *result = 0;
    return;
  }
  switch (s.phase) {
    case FcontPhase::start: start(s, req, x, f); break;
    case FcontPhase::tangent: tangent(s, req, x, lam, jv); break;
    case FcontPhase::report_limit: predict(s, req, x, lam); break;
    case FcontPhase::correct_f: correct_f(s, req, x, lam, f); break;
    case FcontPhase::correct_j: correct_j(s, req, x, lam, jv); break;
    // The accepted point's F was the last evaluated: its Jacobian gives the next tangent.
    case FcontPhase::accepted: ask(s, req, FcontPhase::tangent, -3); break;
    case FcontPhase::final_f: final_f(s, req, x, lam, f); break;
    case FcontPhase::final_j: final_j(s, req, x, lam, jv); break;
    default: break;
  }
  *result = *req;
}
