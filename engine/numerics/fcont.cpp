// Homotopy continuation along the arc length, by reverse communication.
//
// The path is the Newton homotopy H(x, lam) = F(x) - (1 - lam) F(x0) = 0 from (x0, 0) to
// lam = 1, where F(x) = 0. Each step predicts along the tangent of the path and corrects with
// Newton's method on H and the arc-length condition (a bordered sparse system), so the path is
// followed through turning points where lam itself goes back. Past lam = 1 the last point is
// corrected with lam held at 1.
//
// FCONT_SOLVE request (argument 1): -1 starts. On return -2 asks for F at x, -3 for the
// Jacobian of F at x (always the point whose F was evaluated last), -5 reports a turning
// point of lam and -6 an accepted point (call again at once); 0 the end at lam = 1 with F(x) = 0;
// a positive code a failure: 1 the point limit (MAXPOINT), 2 the final correction did not
// converge, 3 the step length fell below its floor (the path was lost), 4 numerically
// singular, 5 structurally singular, 6 F not finite at the start, 14 an index outside 1..n,
// 16 n or the entry count below 1.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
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
  std::vector<Real> f0, y, t, yp, yk, rk, lo, hi;  // y = (x, lam); rk: residual at yk
  Real h = 0, hmin = 0, hmax = 0, tol = 0, prev_res = 0;
  int corr_it = 0, final_it = 0;
  bool have_prev_t = false;
  std::vector<Int> rows, cols;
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

void put_x(Fcont& s, Real* x, Real* lam, const std::vector<Real>& y) {
  for (Int i = 0; i < s.n; ++i) x[i] = std::clamp(y[i], s.lo[i], s.hi[i]);
  *lam = y[s.n];
}

// Factorise the bordered matrix [J  F0; t'] (arc length) or J alone (final correction).
LuStatus factor(Fcont& s, const Real* jv, bool bordered) {
  std::vector<Int> r(s.rows), c(s.cols);
  std::vector<Real> v(jv, jv + s.nnz);
  const Int m = bordered ? s.n + 1 : s.n;
  if (bordered) {
    for (Int i = 0; i < s.n; ++i) { r.push_back(i + 1); c.push_back(m); v.push_back(s.f0[i]); }
    for (Int j = 0; j < m; ++j) { r.push_back(m); c.push_back(j + 1); v.push_back(s.t[j]); }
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

// Predictor from the accepted point y along t; the final correction once lam would pass 1.
Int predict(Fcont& s, Int* req, Real* x, Real* lam) {
  if (s.npoint >= s.maxpoint) return done(s, req, 1);
  const Real lam_next = s.y[s.n] + s.h * s.t[s.n];
  if (lam_next >= 1.0 && s.t[s.n] > 0) {
    // Land on lam = 1 along the tangent, then Newton on F alone.
    s.yk = s.y;
    const Real step = (1.0 - s.y[s.n]) / s.t[s.n];
    for (Int i = 0; i <= s.n; ++i) s.yk[i] = s.y[i] + step * s.t[i];
    s.yk[s.n] = 1.0;
    s.final_it = 0;
    put_x(s, x, lam, s.yk);
    return ask(s, req, FcontPhase::final_f, -2);
  }
  s.yp.assign(s.n + 1, 0.0);
  for (Int i = 0; i <= s.n; ++i) s.yp[i] = s.y[i] + s.h * s.t[i];
  s.yk = s.yp;
  s.corr_it = 0;
  s.prev_res = HUGE_VAL;
  put_x(s, x, lam, s.yk);
  return ask(s, req, FcontPhase::correct_f, -2);
}

Int shrink(Fcont& s, Int* req, Real* x, Real* lam) {
  s.h *= 0.5;
  if (s.h < s.hmin) return done(s, req, 3);
  return predict(s, req, x, lam);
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
                            Real* /*r30*/, Int* /*iview*/, const Int* /*worklen*/, Real* /*work*/) {
  if (*req == -1 || g_fcp->phase == FcontPhase::idle) g_fcp = std::make_unique<Fcont>();
  Fcont& s = *g_fcp;
  if (s.phase == FcontPhase::idle) {
    s.n = *np;
    s.nnz = *nnzp;
    if (s.n < 1 || s.nnz < 1) { done(s, req, 16); *result = *req; return; }
    s.rows.assign(rows, rows + s.nnz);
    s.cols.assign(cols, cols + s.nnz);
    for (Int k = 0; k < s.nnz; ++k)
      if (s.rows[k] < 1 || s.rows[k] > s.n || s.cols[k] < 1 || s.cols[k] > s.n) { done(s, req, 14); *result = *req; return; }
    s.maxpoint = (ipar[0] > 0 && ipar[0] != kUnset) ? ipar[0] : 1000;
    s.lo.assign(s.n, -HUGE_VAL);
    s.hi.assign(s.n, HUGE_VAL);
    for (Int i = 0; i < s.n; ++i) {
      if (lower && lower[i] <= (upper ? upper[i] : HUGE_VAL)) s.lo[i] = lower[i];
      if (upper && upper[i] >= s.lo[i]) s.hi[i] = upper[i];
    }
    *lam = 0.0;
    ask(s, req, FcontPhase::start, -2);
    *result = 0;
    return;
  }
  const Int n = s.n;
  switch (s.phase) {
    case FcontPhase::start: {
      s.f0.assign(f, f + n);
      if (!std::all_of(s.f0.begin(), s.f0.end(), [](Real v) { return std::isfinite(v); })) { done(s, req, 6); break; }
      s.y.assign(x, x + n);
      s.y.push_back(0.0);
      const Real scale = 1.0 + inf_norm(s.y, n);
      s.h = 0.1 * scale;
      s.hmax = 100.0 * scale;
      s.hmin = 1e-10 * scale;
      s.tol = 1e-10 * std::max(1.0, inf_norm(s.f0, n));
      s.t.assign(n + 1, 0.0);
      s.t[n] = 1.0;  // the first tangent is oriented towards increasing lam
      ask(s, req, FcontPhase::tangent, -3);
      break;
    }
    case FcontPhase::tangent: {
      // Tangent: [J F0; t_prev'] z = [0; 1], normalised and oriented along t_prev.
      std::vector<Real> tprev = s.t;
      const LuStatus st = factor(s, jv, true);
      if (st != LuStatus::ok) { done(s, req, fail_code(st)); break; }
      std::vector<Real> z(n + 1, 0.0);
      z[n] = 1.0;
      s.lu->solve(z.data());
      Real nz = 0;
      for (Real v : z) nz += v * v;
      nz = std::sqrt(nz);
      if (!(nz > 0) || !std::isfinite(nz)) { done(s, req, 4); break; }
      Real dot = 0;
      for (Int i = 0; i <= n; ++i) dot += z[i] * tprev[i];
      const Real sign = dot < 0 ? -1.0 : 1.0;
      for (Int i = 0; i <= n; ++i) s.t[i] = sign * z[i] / nz;
      const bool turned = s.have_prev_t && (s.t[n] > 0) != (tprev[n] > 0) && s.t[n] != 0 && tprev[n] != 0;
      s.have_prev_t = true;
      if (turned) {
        ask(s, req, FcontPhase::report_limit, -5);
        break;
      }
      predict(s, req, x, lam);
      break;
    }
    case FcontPhase::report_limit: predict(s, req, x, lam); break;
    case FcontPhase::correct_f: {
      // Corrector residual at yk (x as the caller left it).
      for (Int i = 0; i < n; ++i) s.yk[i] = x[i];
      std::vector<Real> r(n);
      bool ok = true;
      for (Int i = 0; i < n; ++i) {
        r[i] = f[i] - (1.0 - s.yk[n]) * s.f0[i];
        ok = ok && std::isfinite(r[i]);
      }
      if (!ok) { shrink(s, req, x, lam); break; }
      const Real res = inf_norm(r, n);
      Real arc = 0;
      for (Int i = 0; i <= n; ++i) arc += s.t[i] * (s.yk[i] - s.yp[i]);
      if (res <= s.tol && std::fabs(arc) <= 1e-8 * (1.0 + s.h)) {
        s.y = s.yk;
        s.npoint += 1;
        // Step length for the next point from the effort this one took.
        if (s.corr_it <= 2) s.h = std::min(2.0 * s.h, s.hmax);
        else if (s.corr_it > 4) s.h *= 0.7;
        ask(s, req, FcontPhase::accepted, -6);
        break;
      }
      if (s.corr_it >= 8 || (s.corr_it >= 2 && res > 2.0 * s.prev_res)) { shrink(s, req, x, lam); break; }
      s.prev_res = res;
      s.rk = r;
      ask(s, req, FcontPhase::correct_j, -3);
      break;
    }
    case FcontPhase::correct_j: {
      // Newton on [H; t'(y - yp)] with the bordered matrix at yk.
      const LuStatus st = factor(s, jv, true);
      if (st != LuStatus::ok) { shrink(s, req, x, lam); break; }
      std::vector<Real> d(n + 1);
      for (Int i = 0; i < n; ++i) d[i] = -s.rk[i];
      Real arc = 0;
      for (Int i = 0; i <= n; ++i) arc += s.t[i] * (s.yk[i] - s.yp[i]);
      d[n] = -arc;
      s.lu->solve(d.data());
      if (!std::all_of(d.begin(), d.end(), [](Real v) { return std::isfinite(v); })) { shrink(s, req, x, lam); break; }
      for (Int i = 0; i <= n; ++i) s.yk[i] += d[i];
      s.corr_it += 1;
      put_x(s, x, lam, s.yk);
      ask(s, req, FcontPhase::correct_f, -2);
      break;
    }
    case FcontPhase::accepted:
      // The accepted point's F was the last evaluated: its Jacobian gives the next tangent.
      ask(s, req, FcontPhase::tangent, -3);
      break;
    case FcontPhase::final_f: {
      for (Int i = 0; i < n; ++i) s.yk[i] = x[i];
      std::vector<Real> r(f, f + n);
      if (!std::all_of(r.begin(), r.end(), [](Real v) { return std::isfinite(v); })) {
        // Overshot into a region where F is not defined: come back to the path with a shorter step.
        shrink(s, req, x, lam);
        break;
      }
      if (inf_norm(r, n) <= s.tol) {
        s.npoint += 1;
        done(s, req, 0);
        break;
      }
      if (s.final_it >= 20) { done(s, req, 2); break; }
      s.rk = r;
      ask(s, req, FcontPhase::final_j, -3);
      break;
    }
    case FcontPhase::final_j: {
      const LuStatus st = factor(s, jv, false);
      if (st != LuStatus::ok) { done(s, req, fail_code(st)); break; }
      std::vector<Real> d(n);
      for (Int i = 0; i < n; ++i) d[i] = -s.rk[i];
      s.lu->solve(d.data());
      for (Int i = 0; i < n; ++i) s.yk[i] += d[i];
      s.final_it += 1;
      put_x(s, x, lam, s.yk);
      ask(s, req, FcontPhase::final_f, -2);
      break;
    }
    default: break;
  }
  *result = *req;
}
