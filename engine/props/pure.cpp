// Pure-component properties from the databank correlations, with fallbacks where a compound
// lacks one: ideal-gas enthalpy and entropy by quadrature of the heat capacity, vapour pressure,
// heat of vaporization and saturated-liquid volume.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/props/mixdata.h"

namespace kdx::props::detail {

namespace {

// 10-point Gauss-Legendre on [a, b].
template <class F>
double gauss(F f, double a, double b) {
  static const double xs[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                               0.8650633666889845, 0.9739065285171717};
  static const double ws[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                               0.1494513491505806, 0.0666713443086881};
  const double m = 0.5 * (a + b), h = 0.5 * (b - a);
  double s = 0;
  for (int k = 0; k < 5; ++k) s += ws[k] * (f(m + h * xs[k]) + f(m - h * xs[k]));
  return s * h;
}

// Integral over [a, b] split where the correlation changes from equation to continuation:
// within the correlation's range in pieces of at most 200 K and at most the temperature they
// start from (exp(B/T) forms turn fast at low T), so that the quadrature stays exact to
// rounding; beyond it (a smooth continuation) in pieces at most doubling the temperature, so
// that the count stays small however far out b lies.
template <class F>
double integrate(const Correlation& c, F f, double a, double b) {
  if (a == b) return 0.0;
  const double sign = b > a ? 1.0 : -1.0;
  double lo = std::min(a, b), hi = std::max(a, b);
  const double cuts[2] = {c.lo(), c.hi()};
  double total = 0, x = lo;
  auto piece = [&](double u, double v) {
    const bool inside = u >= cuts[0] && v <= cuts[1];
    while (u < v) {
      const double w = std::min(v, u + (inside ? std::clamp(u, 1.0, 200.0) : std::max(200.0, u)));
      total += gauss(f, u, w);
      u = w;
    }
  };
  for (double cut : cuts) {
    if (cut > x && cut < hi) {
      piece(x, cut);
      x = cut;
    }
  }
  piece(x, hi);
  return sign * total;
}

// Integral of y (over_t false) or y / t (true) over [u, v], y a polynomial sum p[k] t^k.
double poly_integral(const double p[5], double u, double v, bool over_t) {
  double s = over_t ? p[0] * std::log(v / u) : 0.0;
  double pu = 1, pv = 1;  // u^k, v^k
  for (int k = 0; k < 5; ++k) {
    if (!over_t) {
      s += p[k] * (pv * v - pu * u) / (k + 1);
    } else if (k > 0) {
      s += p[k] * (pv - pu) / k;
    }
    pu *= u;
    pv *= v;
  }
  return s;
}

// Ideal-gas heat capacity when the databank has none: a monatomic-like floor that keeps
// enthalpies finite (the compound's heat balance is then approximate).
constexpr double kCpFallback = 4.0 * kR;

// Integral of cp_ig (over_t false) or cp_ig / T (true) from a to b: in closed form wherever cp
// is a polynomial in T (the polynomial forms of the databank, and outside the correlation's
// range its linear continuation and the floor that continuation stops at), by quadrature over
// the range of any other form.
double cp_integral(const Compound& c, double a, double b, bool over_t) {
  if (a == b) return 0.0;
  const Correlation& k = c.cpig;
  auto f = [&c, over_t](double t) { return over_t ? cp_ig(c, t) / t : cp_ig(c, t); };
  const double sign = b > a ? 1.0 : -1.0;
  const double lo = std::min(a, b), hi = std::max(a, b);
  const double r0 = k.lo(), r1 = k.hi();
  const bool poly = k.eq == 1 || k.eq == 2 || k.eq == 3 || k.eq == 4 || k.eq == 5 || k.eq == 100;
  double total = 0;
  // Within the range.
  const double u = std::max(lo, r0), v = std::min(hi, r1);
  if (u < v) {
    bool positive = poly;
    if (poly) {
      bool ok = true;
      positive = k.raw(u, nullptr, &ok) > 0 && k.raw(v, nullptr, &ok) > 0 && ok;
    }
    if (positive) {
      double p[5] = {k.c[0], 0, 0, 0, 0};
      const int terms = k.eq <= 5 && k.eq != 1 ? k.eq - 1 : k.eq == 1 ? 0 : 4;
      for (int j = 1; j <= terms; ++j) p[j] = k.c[j];
      total += poly_integral(p, u, v, over_t);
    } else {
      total += integrate(k, f, u, v);
    }
  }
  // Beyond either end: y = yb + dy (t - tb) down to its floor of 1 % of yb.
  auto continued = [&](double from, double to, double tb) {
    if (!(from < to)) return;
    double dy = 0;
    bool ok = true;
    const double yb = k.raw(tb, &dy, &ok);
    if (!ok || !(yb > 0) || k.mode != Extrap::Linear) {
      total += integrate(k, f, from, to);
      return;
    }
    const double floor = 0.01 * yb;
    const double p[5] = {yb - dy * tb, dy, 0, 0, 0};
    const double q[5] = {floor, 0, 0, 0, 0};
    auto segment = [&](double s0, double s1) {
      const bool on_line = yb + dy * (0.5 * (s0 + s1) - tb) >= floor;
      total += poly_integral(on_line ? p : q, s0, s1, over_t);
    };
    // The line meets its floor at most once.
    const double knee = dy != 0 ? tb + (floor - yb) / dy : from;
    if (knee > from && knee < to) {
      segment(from, knee);
      segment(knee, to);
    } else {
      segment(from, to);
    }
  };
  continued(lo, std::min(hi, r0), r0);
  continued(std::max(lo, r1), hi, r1);
  return sign * total;
}

// The quadratures are the cost of an enthalpy or entropy call; the same component is asked at the
// same temperature many times over (both phases of a stage, then its K-values), so the last
// results are remembered per thread in a direct-mapped table, large enough to hold every stage of a
// hundred-stage, twenty-component column between its residuals and its Jacobian at one point.
struct Memo {
  const Compound* c = nullptr;
  double T = 0, v = 0;
};
template <int Kind>
Memo& memo_slot(const Compound& c, double T) {
  thread_local Memo table[4096];
  std::uint64_t bits;
  std::memcpy(&bits, &T, sizeof bits);
  const auto h = (reinterpret_cast<std::uintptr_t>(&c) >> 4) ^ bits ^ (bits >> 29);
  return table[h & 4095];
}
template <int Kind, class F>
double remembered(const Compound& c, double T, F f) {
  Memo& m = memo_slot<Kind>(c, T);
  if (m.c == &c && m.T == T) return m.v;
  const double v = f();
  m = {&c, T, v};
  return v;
}

}  // namespace

double cp_ig(const Compound& c, double T) {
  // An ion or a solid keeps its standard heat capacity (an ion's is often negative).
  if (!c.molecule()) return c.cp0;
  if (!c.cpig.present()) return kCpFallback;
  const double cp = c.cpig.eval(T);
  return cp > 0 ? cp : kCpFallback;
}

double h_ig(const Compound& c, double T, double* cp) {
  if (cp) *cp = cp_ig(c, T);
  if (!c.molecule()) return c.hform + c.cp0 * (T - kTref);
  if (!c.cpig.present()) return c.hform + kCpFallback * (T - kTref);
  return remembered<0>(c, T, [&] {
    return c.hform + cp_integral(c, kTref, T, false);
  });
}

double s_ig(const Compound& c, double T) {
  if (!c.molecule()) return c.sabs + c.cp0 * std::log(T / kTref);
  if (!c.cpig.present()) return c.sabs + kCpFallback * std::log(T / kTref);
  return remembered<1>(c, T, [&] {
    return c.sabs + cp_integral(c, kTref, T, true);
  });
}

double s_liq(const Compound& c, double T) {
  // From the saturated liquid at the normal boiling point, s_ig(Tb) - hvap(Tb)/Tb, along the
  // liquid heat capacity cp_ig - dhvap/dT; integrated by parts this is the form below, whose
  // temperature slope is exactly (cp_ig - dhvap/dT) / T.
  if (!c.molecule()) return s_ig(c, T);
  return remembered<2>(c, T, [&] {
    const double tb = c.tb > 0 ? c.tb : T;
    auto f = [&c](double t) { return hvap(c, t) / (t * t); };
    const double tail = c.hvap.present() ? integrate(c.hvap, f, tb, T) : gauss(f, tb, T);
    return s_ig(c, T) - hvap(c, T) / T - tail;
  });
}

double psat(const Compound& c, double T, double* dT) {
  if (c.psat.present()) {
    double d = 0;
    const double p = c.psat.eval(T, &d);
    if (p > 0) {
      if (dT) *dT = d;
      return p;
    }
  }
  // Lee-Kesler from the critical point and acentric factor.
  const double tr = T / c.tc;
  const double f0 = 5.92714 - 6.09648 / tr - 1.28862 * std::log(tr) + 0.169347 * std::pow(tr, 6);
  const double f1 = 15.2518 - 15.6875 / tr - 13.4721 * std::log(tr) + 0.43577 * std::pow(tr, 6);
  const double d0 = (6.09648 / (tr * tr) - 1.28862 / tr + 6 * 0.169347 * std::pow(tr, 5)) / c.tc;
  const double d1 = (15.6875 / (tr * tr) - 13.4721 / tr + 6 * 0.43577 * std::pow(tr, 5)) / c.tc;
  const double p = c.pc * std::exp(f0 + c.omega * f1);
  if (dT) *dT = p * (d0 + c.omega * d1);
  return p;
}

double hvap(const Compound& c, double T, double* dT) {
  if (c.hvap.present()) return c.hvap.eval(T, dT);
  // Clausius-Clapeyron on the vapour pressure, vanishing at the critical point.
  double dp = 0;
  const double p = psat(c, T, &dp);
  const double slope = T * T * dp / p;   // d ln p / d(-1/T)
  const double tr = std::min(T / c.tc, 1.0);
  const double w = std::sqrt(1 - tr * tr);   // vanish smoothly toward Tc
  if (dT) *dT = 0.0;
  return kR * slope * w;
}

double vliq(const Compound& c, double T, double* dT) {
  if (c.rhol.present()) {
    double dr = 0;
    const double rho = c.rhol.eval(T, &dr);
    if (rho > 0) {
      if (dT) *dT = -dr / (rho * rho);
      return 1.0 / rho;
    }
  }
  // Rackett.
  double zra = c.rackett > 0 ? c.rackett : (c.zc > 0 ? c.zc : 0.29056 - 0.08775 * c.omega);
  const double tr = T / c.tc;
  const double trc = std::min(tr, 0.99);
  const double e = 1 + std::pow(1 - trc, 2.0 / 7);
  const double v = kR * c.tc / c.pc * std::pow(zra, e);
  if (dT) *dT = tr < 0.99 ? v * std::log(zra) * (-2.0 / 7) * std::pow(1 - trc, -5.0 / 7) / c.tc : 0.0;
  return v;
}

}  // namespace kdx::props::detail
