// Forward-mode dual numbers: the derivative twins of the transfer correlations (model) and of the
// correlation library routines they call (engine) instantiate the same formulas on Dual.
//
// A correlation is written once as a template on its scalar type: on `Real` it is the plain
// routine, on `Dual` its twin. The twin therefore takes every test, branch, reset and floor on
// the same values as the plain routine and cannot drift from it. A Dual carries its value and
// its derivatives along at most kMaxDirs directions; how many are live is set once per twin call
// (DualScope), so that constants need no count of their own and nothing is allocated.
//
// The elementary functions below carry the derivative rules the Jacobian relies on at the points
// where a step is not differentiable: a power of an exact zero contributes nothing, a square root
// of zero or less contributes nothing, abs(0) has slope +1, max at a tie takes the mean slope.
#pragma once
#include <algorithm>
#include <cmath>

#include "core/types.h"

namespace kdx::ad {

// The largest number of directions one twin call carries; callers strip wider seeds.
constexpr Int kMaxDirs = 100;

// Directions live in the current twin call (0 outside one).
inline int& live_dirs() {
  static int n = 0;
  return n;
}

struct Dual {
  Real v = 0.0;
  Real d[kMaxDirs];

  Dual() { zero(); }
  Dual(Real x) : v(x) { zero(); }  // NOLINT: constants enter formulas unmarked
  void zero() { std::fill(d, d + live_dirs(), 0.0); }
};

// Sets the live direction count for one twin call and restores it on leaving, so that a twin
// called from another twin sees the same count.
class DualScope {
 public:
  explicit DualScope(Int n) : saved_(live_dirs()) { live_dirs() = static_cast<int>(std::clamp<Int>(n, 0, kMaxDirs)); }
  ~DualScope() { live_dirs() = saved_; }
  DualScope(const DualScope&) = delete;
  DualScope& operator=(const DualScope&) = delete;

 private:
  int saved_;
};

// An input of a twin: its value and its derivative array (entries 1 to the live count).
inline Dual seed(Real v, const Real* g) {
  Dual x(v);
  if (g != nullptr) std::copy(g, g + live_dirs(), x.d);
  return x;
}
// An output of a twin: value back to its argument, derivatives to its array.
inline void store(const Dual& x, Real& v, Real* g) {
  v = x.v;
  if (g != nullptr) std::copy(x.d, x.d + live_dirs(), g);
}

// y = a·x + b·z elementwise over the live directions.
inline Dual lin(Real vy, Real a, const Dual& x, Real b, const Dual& z) {
  Dual y;
  y.v = vy;
  for (int k = 0; k < live_dirs(); ++k) y.d[k] = a * x.d[k] + b * z.d[k];
  return y;
}
inline Dual scaled(Real vy, Real a, const Dual& x) {
  Dual y;
  y.v = vy;
  for (int k = 0; k < live_dirs(); ++k) y.d[k] = a * x.d[k];
  return y;
}

inline Dual operator+(const Dual& a, const Dual& b) { return lin(a.v + b.v, 1.0, a, 1.0, b); }
inline Dual operator-(const Dual& a, const Dual& b) { return lin(a.v - b.v, 1.0, a, -1.0, b); }
inline Dual operator*(const Dual& a, const Dual& b) { return lin(a.v * b.v, b.v, a, a.v, b); }
inline Dual operator/(const Dual& a, const Dual& b) {
  const Real q = a.v / b.v;
  return lin(q, 1.0 / b.v, a, -q / b.v, b);
}
inline Dual operator-(const Dual& a) { return scaled(-a.v, -1.0, a); }
inline Dual operator+(const Dual& a, Real b) { return scaled(a.v + b, 1.0, a); }
inline Dual operator+(Real a, const Dual& b) { return scaled(a + b.v, 1.0, b); }
inline Dual operator-(const Dual& a, Real b) { return scaled(a.v - b, 1.0, a); }
inline Dual operator-(Real a, const Dual& b) { return scaled(a - b.v, -1.0, b); }
inline Dual operator*(const Dual& a, Real b) { return scaled(a.v * b, b, a); }
inline Dual operator*(Real a, const Dual& b) { return scaled(a * b.v, a, b); }
inline Dual operator/(const Dual& a, Real b) { return scaled(a.v / b, 1.0 / b, a); }
inline Dual operator/(Real a, const Dual& b) {
  const Real q = a / b.v;
  return scaled(q, -q / b.v, b);
}
inline Dual& operator+=(Dual& a, const Dual& b) { return a = a + b; }
inline Dual& operator-=(Dual& a, const Dual& b) { return a = a - b; }
inline Dual& operator*=(Dual& a, const Dual& b) { return a = a * b; }

// Comparisons and branches are taken on values, as in the plain routine.
inline Real val(Real x) { return x; }
inline Real val(const Dual& x) { return x.v; }

// Power with a constant exponent. The value is the library power in both instantiations, so a
// twin's value equals its plain routine's bit for bit; at an exact zero base the slope is 0.
inline Real pw(Real x, Real c) { return std::pow(x, c); }
inline Dual pw(const Dual& x, Real c) {
  const Real y = std::pow(x.v, c);
  const Real slope = x.v == 0.0 ? 0.0 : c * std::pow(x.v, c - 1.0);
  return scaled(y, slope, x);
}
// Power whose base and exponent both move, x^y (x > 0); at an exact zero base the slope is 0.
inline Real pwv(Real x, Real y) { return std::pow(x, y); }
inline Dual pwv(const Dual& x, const Dual& y) {
  const Real v = std::pow(x.v, y.v);
  if (x.v == 0.0) return Dual(v);
  return lin(v, y.v * std::pow(x.v, y.v - 1.0), x, v * std::log(x.v), y);
}
// Power of a constant base, b^x (b > 0).
inline Real pwc(Real b, Real x) { return std::pow(b, x); }
inline Dual pwc(Real b, const Dual& x) {
  const Real y = std::pow(b, x.v);
  return scaled(y, y * std::log(b), x);
}

inline Real ex(Real x) { return std::exp(x); }
inline Dual ex(const Dual& x) {
  const Real y = std::exp(x.v);
  return scaled(y, y, x);
}

inline Real sq(Real x) { return std::sqrt(x); }
inline Dual sq(const Dual& x) {
  const Real y = std::sqrt(x.v);
  return scaled(y, x.v > 0.0 ? 0.5 / y : 0.0, x);
}

inline Real ab(Real x) { return std::fabs(x); }
inline Dual ab(const Dual& x) { return scaled(std::fabs(x.v), x.v < 0.0 ? -1.0 : 1.0, x); }

// The larger of an active value and a constant floor; at a tie half the slope passes.
inline Real mx(Real x, Real c) { return std::max(x, c); }
inline Dual mx(const Dual& x, Real c) {
  const Real w = x.v > c ? 1.0 : (x.v < c ? 0.0 : 0.5);
  return scaled(std::max(x.v, c), w, x);
}
// The larger of two active values; at a tie the mean of the two slopes.
inline Real mx2(Real a, Real b) { return std::max(a, b); }
inline Dual mx2(const Dual& a, const Dual& b) {
  if (a.v > b.v) return a;
  if (b.v > a.v) return b;
  return lin(a.v, 0.5, a, 0.5, b);
}

inline Real lg(Real x) { return std::log(x); }
inline Dual lg(const Dual& x) { return scaled(std::log(x.v), 1.0 / x.v, x); }

}  // namespace kdx::ad
