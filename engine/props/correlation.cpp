// Temperature correlations by DIPPR equation number, with dY/dT, and their continuation
// outside the validity range.
#include <algorithm>
#include <cmath>

#include "engine/props/databank.h"

namespace kdx::props::detail {

// correlation_of returns a default Correlation for a number refused here, so this list has to
// match the cases of raw.
bool supported_equation(int eq) {
  switch (eq) {
    case 1: case 2: case 3: case 4: case 5: case 10: case 12: case 13: case 16:
    case 100: case 101: case 102: case 104: case 105: case 106: case 116: case 120: case 121: case 200:
      return true;
    default:
      return false;
  }
}

// Evaluates the equation at T with no regard to its validity range. Outside the equation's domain,
// or when the value or slope is not finite, ok turns false and both results are 0; eval relies on
// that to try its continuation. dydT may be null, ok may not.
double Correlation::raw(double T, double* dydT, bool* ok) const {
  const double A = c[0], B = c[1], C = c[2], D = c[3], E = c[4];
  double y = 0, dy = 0;
  *ok = true;
  switch (eq) {
    case 1: y = A; break;
    case 2: y = A + B * T; dy = B; break;
    // Nested form: with A=1, B=2, C=3 and T=2, y = 1 + 2*(2 + 6) = 17 and dy = 2 + 12 = 14.
    case 3: y = A + T * (B + T * C); dy = B + 2 * C * T; break;
    case 4: y = A + T * (B + T * (C + T * D)); dy = B + T * (2 * C + 3 * D * T); break;
    case 5:
    case 100:
      y = A + T * (B + T * (C + T * (D + T * E)));
      dy = B + T * (2 * C + T * (3 * D + 4 * E * T));
      break;
    case 10: {   // Antoine
      // The exponent has a pole at T = -C, so only the branch above it is accepted.
      if (T + C <= 0) { *ok = false; break; }
      y = std::exp(A - B / (T + C));
      dy = y * B / ((T + C) * (T + C));
      break;
    }
    case 12: y = std::exp(A + B * T); dy = y * B; break;
    case 13: y = std::exp(A + T * (B + C * T)); dy = y * (B + 2 * C * T); break;
    case 16: {
      const double e = std::exp(B / T + C + T * (D + E * T));
      y = A + e;
      dy = e * (-B / (T * T) + D + 2 * E * T);
      break;
    }
    case 101: {
      const double te = std::pow(T, E);
      y = std::exp(A + B / T + C * std::log(T) + D * te);
      // The slope of D T^E is D E T^(E-1), taken as te/T to reuse the power.
      dy = y * (-B / (T * T) + C / T + D * E * te / T);
      break;
    }
    case 102: {
      const double den = 1 + C / T + D / (T * T);
      if (den <= 0) { *ok = false; break; }
      const double num = A * std::pow(T, B);
      y = num / den;
      dy = (num * B / T * den - num * (-C / (T * T) - 2 * D / (T * T * T))) / (den * den);
      break;
    }
    case 104: {
      const double t3 = T * T * T, t8 = t3 * t3 * T * T;
      y = A + B / T + C / t3 + D / t8 + E / (t8 * T);
      dy = -B / (T * T) - 3 * C / (t3 * T) - 8 * D / (t8 * T) - 9 * E / (t8 * T * T);
      break;
    }
    case 105: {
      // Here C is the equation's own critical temperature, not tc, which is why hi() reads c[2]
      // for this equation. The value is A / B^(1 + tau^D): A=1, B=0.25, C=500, D=0.5 at T=375 give
      // tau=0.25 and 0.25^-1.5 = 8.
      const double tau = 1 - T / C;
      if (C <= 0 || tau <= 0 || B <= 0) { *ok = false; break; }
      const double td = std::pow(tau, D);
      y = A * std::exp(-std::log(B) * (1 + td));
      dy = y * std::log(B) * D * td / tau / C;
      break;
    }
    case 106: {
      const double tr = T / tc, om = 1 - tr;
      if (tc <= 0 || om <= 0) { *ok = false; break; }
      const double h = B + tr * (C + tr * (D + tr * E));
      // Already per kelvin: the division by tc is the chain rule through tr.
      const double dh = (C + tr * (2 * D + 3 * E * tr)) / tc;
      y = A * std::exp(h * std::log(om));
      dy = y * (dh * std::log(om) - h / (om * tc));
      break;
    }
    case 116: {
      const double tau = 1 - T / tc;
      if (tc <= 0 || tau <= 0) { *ok = false; break; }
      y = A + B * std::pow(tau, 0.35) + C * std::pow(tau, 2.0 / 3) + D * tau + E * std::pow(tau, 4.0 / 3);
      // The negative powers grow without limit as T nears tc; hi() stops at 0.999 tc, where they
      // are still finite.
      dy = -(0.35 * B * std::pow(tau, -0.65) + 2.0 / 3 * C * std::pow(tau, -1.0 / 3) + D +
             4.0 / 3 * E * std::pow(tau, 1.0 / 3)) / tc;
      break;
    }
    case 120: {
      if (T + C == 0) { *ok = false; break; }
      y = A - B / (T + C);
      dy = B / ((T + C) * (T + C));
      break;
    }
    case 121: {
      const double te = std::pow(T, E);
      y = A + B / T + C * std::log(T) + D * te;
      dy = -B / (T * T) + C / T + D * E * te / T;
      break;
    }
    case 200: {   // Wagner: ln(P/Pc) = (A tau + B tau^1.5 + C tau^2.5 + D tau^5) / Tr, Pc = E
      const double tr = T / tc, tau = 1 - tr;
      if (tc <= 0 || tau <= 0 || E <= 0) { *ok = false; break; }
      const double st = std::sqrt(tau);
      const double f = A * tau + B * tau * st + C * tau * tau * st + D * std::pow(tau, 5);
      const double df = A + 1.5 * B * st + 2.5 * C * tau * st + 5 * D * std::pow(tau, 4);   // d/dtau
      const double lnp = f / tr;
      y = E * std::exp(lnp);
      // d(f/tr)/dT = (-df/tc * tr - f / tc) / tr^2
      dy = y * (-df * tr - f) / (tc * tr * tr);
      break;
    }
    default:
      *ok = false;
  }
  // Catches overflow in the exponentials and powers that the domain tests above let through.
  if (*ok && !(std::isfinite(y) && std::isfinite(dy))) *ok = false;
  if (dydT) *dydT = *ok ? dy : 0.0;
  return *ok ? y : 0.0;
}

// A missing Tmin is read as 0; the floor of 1 keeps the 1/T and ln T terms finite at the bound.
double Correlation::lo() const { return std::max(tmin, 1.0); }

// Upper end of the usable range, held below the critical point where the equation has one:
// equation 105 with C=500 and Tmax=600 ends at 499.5. The last line keeps the range at least 1
// wide even if Tmax lies below Tmin.
double Correlation::hi() const {
  double h = tmax > 0 ? tmax : 1.0e4;
  if (eq == 105 && c[2] > 0) h = std::min(h, 0.999 * c[2]);
  if ((eq == 106 || eq == 116 || eq == 200) && tc > 0) h = std::min(h, 0.999 * tc);
  return std::max(h, lo() + 1.0);
}

double Correlation::eval(double T, double* dydT) const {
  if (dydT) *dydT = 0.0;
  // Written as !(T > 0) so that a NaN is refused too.
  if (eq == 0 || !(T > 0) || !std::isfinite(T)) return 0.0;
  const double a = lo(), b = hi();
  bool ok = false;
  double dy = 0;
  if (T >= a && T <= b) {
    const double y = raw(T, &dy, &ok);
    if (ok) {
      if (dydT) *dydT = dy;
      return y;
    }
  }
  // Continue from the nearer bound with its value and slope.
  const double tb = T < a ? a : b;
  // Also reached when raw fails inside the range; the upper bound is then the one used.
  const double yb = raw(tb, &dy, &ok);
  if (!ok) return 0.0;
  double y = yb, d = dy;
  switch (mode) {
    case Extrap::Linear: {
      y = yb + dy * (T - tb);
      d = dy;
      const double floor = 0.01 * yb;   // a positive quantity stays positive far out
      // With yb=100, slope -2 and T 60 above the bound, the line gives -20, so y is held at 1 with
      // zero slope.
      if (yb > 0 && y < floor) { y = floor; d = 0; }
      break;
    }
    case Extrap::LogInvT:
    case Extrap::LogLinear: {
      // The logarithmic forms need a positive value; any other is held constant.
      if (yb <= 0) { y = yb; d = 0; break; }
      // ln y continues linearly in 1/T or in T from the bound; with a bound set it levels off
      // smoothly (tanh) so that far continuations stay within a factor exp(bound).
      double arg, darg;
      if (mode == Extrap::LogInvT) {
        // For ln y = A + B/T this is exactly B, so the continuation follows the same curve.
        const double s = -tb * tb * dy / yb;   // d ln y / d(1/T)
        arg = s * (1 / T - 1 / tb);
        darg = -s / (T * T);
      } else {
        const double s = dy / yb;
        arg = s * (T - tb);
        darg = s;
      }
      // Near the range's end tanh(u) is close to u, so value and slope join without a jump. A
      // bound of ln 2 keeps y between yb/2 and 2 yb.
      if (bound > 0) {
        const double th = std::tanh(arg / bound);
        darg *= 1 - th * th;
        arg = bound * th;
      } else if (std::abs(arg) > 700) {
        // Keeps exp within double range; the value is constant from here, hence the zero slope.
        arg = std::clamp(arg, -700.0, 700.0);
        darg = 0;
      }
      y = yb * std::exp(arg);
      d = y * darg;
      break;
    }
  }
  // The fallback is the bound's value, with the zero slope already stored on entry.
  if (!std::isfinite(y) || !std::isfinite(d)) return yb;
  if (dydT) *dydT = d;
  return y;
}

}  // namespace kdx::props::detail
