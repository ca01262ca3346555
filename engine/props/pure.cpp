// Pure-component properties from the databank correlations, with fallbacks where a compound
// lacks one: ideal-gas enthalpy and entropy by quadrature of the heat capacity, vapour pressure,
// heat of vaporization and saturated-liquid volume.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

// ---- heat-capacity forms without an elementary integral ----------------------------------------
// cp = A + exp(B/T + C + D T + E T^2) (the databank's usual ideal-gas form) has no closed-form
// integral, and quadrature at every call was a quarter of a Newton iteration on a wide column. Its
// range is cut into pieces of kPieceWidth K laid from the reference temperature; on first use a
// piece gets the Chebyshev interpolant of degree kDegree of cp and of cp/T at its nodes, whose
// integrals are closed form. The form is analytic away from T = 0, so on pieces at 50 K and above
// the interpolant's error is far below 1e-13 of cp (checked on each piece from its trailing
// coefficients: a piece that does not meet it is integrated by quadrature instead).
constexpr int kDegree = 16;
constexpr double kPieceWidth = 50.0;

struct Piece {
  bool fitted = false, usable = false;
  double a = 0, b = 0;
  double h[kDegree + 2] = {}, s[kDegree + 2] = {};   // Chebyshev series of the antiderivatives (0 at a)
  double hfull = 0, sfull = 0;                       // the integrals over the whole piece
};

// Chebyshev coefficients (first one halved in the sum) of f on [a, b] from its values at the
// Chebyshev nodes, then those of its antiderivative in T that vanishes at a.
struct ChebyshevNodes {
  static constexpr int n = kDegree + 1;
  double x[n];          // the nodes on [-1, 1]
  double cosine[n][n];  // T_k at node j
  ChebyshevNodes() {
    for (int j = 0; j < n; ++j) x[j] = std::cos(M_PI * (j + 0.5) / n);
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) cosine[k][j] = std::cos(M_PI * k * (j + 0.5) / n);
  }
};
const ChebyshevNodes& nodes() {
  static const ChebyshevNodes cn;
  return cn;
}

void antiderivative_series(const double* f, double a, double b, double* out) {
  constexpr int n = kDegree + 1;
  const ChebyshevNodes& cn = nodes();
  double c[n + 2] = {};
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += f[j] * cn.cosine[k][j];
    c[k] = 2.0 * sum / n;
  }
  const double half = 0.5 * (b - a);
  double at_a = 0;   // the series at x = -1
  for (int k = 1; k <= n; ++k) {
    out[k] = half * (c[k - 1] - c[k + 1]) / (2.0 * k);
    at_a += (k % 2 ? -1.0 : 1.0) * out[k];
  }
  out[0] = -2.0 * at_a;
}

// sum' c_k T_k(x) (first term halved), Clenshaw.
double chebyshev_sum(const double* c, double x) {
  double b1 = 0, b2 = 0;
  const double x2 = 2.0 * x;   // (2 x) b1 is what 2.0 * x * b1 forms
  // Unrolled: the sum of every stage's enthalpy at every inside iteration, its loop control a
  // third of its work.
#pragma GCC unroll 17
  for (int k = kDegree + 1; k >= 1; --k) {
    const double t = x2 * b1 - b2 + c[k];
    b2 = b1;
    b1 = t;
  }
  return x * b1 - b2 + 0.5 * c[0];
}

bool converged_series(const double* c) {
  double scale = 0;
  for (int k = 0; k <= kDegree + 1; ++k) scale = std::max(scale, std::fabs(c[k]));
  return std::fabs(c[kDegree + 1]) + std::fabs(c[kDegree]) <= 1e-14 * scale;
}

// The pieces of one compound's correlation, per thread (properties are evaluated on the caller's
// thread, and a piece is filled on first use).
struct PieceTable {
  const Compound* c = nullptr;
  double r0 = 0, r1 = 0;   // the correlation's range, over which the pieces lie
  int k0 = 0;              // index of the first piece (relative to the reference temperature)
  int iref = 0;            // the piece the reference temperature lies in
  std::vector<Piece> pieces;
  // Entry k: the integrals over the k whole pieces from iref up, added in that order; as many
  // entries as pieces from iref up have been needed and found usable.
  std::vector<double> hsum{0.0}, ssum{0.0};
};

double raw_cp(const Correlation& k, double t, bool* ok) {
  bool good = true;
  const double y = k.raw(t, nullptr, &good);
  *ok = *ok && good && y > 0 && std::isfinite(y);
  return y;
}

void fit_piece(const Correlation& k, Piece& p) {
  constexpr int n = kDegree + 1;
  double fh[n], fs[n];
  bool ok = true;
  for (int j = 0; j < n; ++j) {
    const double t = 0.5 * (p.a + p.b) + 0.5 * (p.b - p.a) * nodes().x[j];
    fh[j] = raw_cp(k, t, &ok);
    fs[j] = fh[j] / t;
  }
  p.fitted = true;
  if (!ok) return;
  antiderivative_series(fh, p.a, p.b, p.h);
  antiderivative_series(fs, p.a, p.b, p.s);
  // The trailing coefficients of the antiderivative are those of the interpolant over k: checked
  // on cp's own series through them.
  if (!converged_series(p.h) || !converged_series(p.s)) return;
  p.hfull = chebyshev_sum(p.h, 1.0);
  p.sfull = chebyshev_sum(p.s, 1.0);
  p.usable = true;
}

// The results remembered per (compound, temperature), one table per kind (h_ig, s_ig, cp_ig).
struct Memo {
  const Compound* c = nullptr;
  double T = 0, v = 0, d = 0;   // d: the slope where the kind keeps one (the vapour pressure)
};
constexpr std::size_t kMemoSlots = 16384;

// What this file keeps per thread: the piece tables, a direct-mapped index of them by compound
// (twenty components asked in turn would miss a one-entry shortcut every time), and the
// remembered results. The object every call reads is plain words, zero at the thread's start
// (no initialisation guard) and at a fixed place in the thread's block (no lookup call: the
// library is loaded with the program); what it points to is owned by a second object, reached
// only when something is created.
struct PureOwned {
  std::vector<std::unique_ptr<PieceTable>> tables;
  std::vector<Memo> memo[4];
};
struct PureKept {
  PureOwned* owned;
  PieceTable* by_compound[256];
  Memo* memo[4];
};
__attribute__((tls_model("initial-exec"))) thread_local PureKept t_pure_kept;

PureKept& pure_kept() { return t_pure_kept; }

PureOwned& pure_owned(PureKept& k) {
  if (!k.owned) {
    thread_local PureOwned owned;
    k.owned = &owned;
  }
  return *k.owned;
}

// A compound's table not in its index slot: found among the tables, or laid out.
PieceTable& piece_table_found(PureKept& k, const Compound& c, PieceTable*& slot) {
  PureOwned& owned = pure_owned(k);
  for (auto& t : owned.tables)
    if (t->c == &c) return *(slot = t.get());
  auto t = std::make_unique<PieceTable>();
  t->c = &c;
  t->r0 = c.cpig.lo(), t->r1 = c.cpig.hi();
  t->k0 = static_cast<int>(std::floor((t->r0 - kTref) / kPieceWidth));
  const int k1 = static_cast<int>(std::ceil((t->r1 - kTref) / kPieceWidth));
  t->pieces.resize(static_cast<size_t>(std::max(k1 - t->k0, 1)));
  t->iref = std::clamp(static_cast<int>(std::floor((kTref - kTref) / kPieceWidth)) - t->k0, 0,
                       static_cast<int>(t->pieces.size()) - 1);
  for (size_t i = 0; i < t->pieces.size(); ++i) {
    Piece& p = t->pieces[i];
    p.a = std::max(t->r0, kTref + kPieceWidth * (t->k0 + static_cast<int>(i)));
    p.b = std::min(t->r1, kTref + kPieceWidth * (t->k0 + static_cast<int>(i) + 1));
  }
  owned.tables.push_back(std::move(t));
  return *(slot = owned.tables.back().get());
}

inline PieceTable& piece_table(PureKept& k, const Compound& c) {
  const auto a = reinterpret_cast<std::uintptr_t>(&c);
  PieceTable*& slot = k.by_compound[((a >> 3) * 0x9E3779B97F4A7C15ull) >> 56];
  return slot && slot->c == &c ? *slot : piece_table_found(k, c, slot);
}

// Integral of cp (over_t false) or cp/T over [u, v] inside the correlation's range, u < v, from
// the pieces: those wholly between u and v, then the parts of the two end pieces. False when a
// piece it needs could not be fitted.
bool piecewise_integral(const Compound& c, PieceTable& t, double u, double v, bool over_t, double& out) {
  if (u < t.r0 || v > t.r1) return false;
  const int top = static_cast<int>(t.pieces.size()) - 1;
  auto index = [&](double at) {   // a boundary belongs to the piece above; the range's top to the last
    return std::clamp(static_cast<int>(std::floor((at - kTref) / kPieceWidth)) - t.k0, 0, top);
  };
  auto piece = [&](int i) -> const Piece* {
    Piece& p = t.pieces[static_cast<size_t>(i)];
    if (!p.fitted) fit_piece(c.cpig, p);
    return p.usable ? &p : nullptr;
  };
  auto from_start = [&](const Piece& p, double at) {
    if (at == p.a) return 0.0;   // the reference temperature starts a piece
    const double x = std::clamp((2.0 * at - p.a - p.b) / (p.b - p.a), -1.0, 1.0);
    return chebyshev_sum(over_t ? p.s : p.h, x);
  };
  // The reference temperature starts the integrals of h and s: its piece found once a table.
  const int iu = u == kTref ? t.iref : index(u), iv = index(v);
  double total = 0;
  if (iu == t.iref && iv > iu) {
    // The whole pieces above the reference: their running sums, extended when first needed.
    while (static_cast<int>(t.hsum.size()) <= iv - iu) {
      const Piece* p = piece(iu + static_cast<int>(t.hsum.size()) - 1);
      if (!p) return false;
      t.hsum.push_back(t.hsum.back() + p->hfull);
      t.ssum.push_back(t.ssum.back() + p->sfull);
    }
    total = (over_t ? t.ssum : t.hsum)[static_cast<size_t>(iv - iu)];
  } else {
    for (int i = iu; i < iv; ++i) {
      const Piece* p = piece(i);
      if (!p) return false;
      total += over_t ? p->sfull : p->hfull;
    }
  }
  const Piece* pu = piece(iu);
  const Piece* pv = piece(iv);
  if (!pu || !pv) return false;
  out = total + from_start(*pv, v) - from_start(*pu, u);
  return true;
}

// Ideal-gas heat capacity when the databank has none: a monatomic-like floor that keeps
// enthalpies finite (the compound's heat balance is then approximate).
constexpr double kCpFallback = 4.0 * kR;

// Integral of cp_ig (over_t false) or cp_ig / T (true) from a to b: in closed form wherever cp
// is a polynomial in T (the polynomial forms of the databank, and outside the correlation's
// range its linear continuation and the floor that continuation stops at), by quadrature over
// the range of any other form.
bool polynomial_form(const Correlation& k) {
  return k.eq == 1 || k.eq == 2 || k.eq == 3 || k.eq == 4 || k.eq == 5 || k.eq == 100;
}

double cp_integral_general(PureKept& kept, const Compound& c, double a, double b, bool over_t) {
  if (a == b) return 0.0;
  const Correlation& k = c.cpig;
  auto f = [&c, over_t](double t) { return over_t ? cp_ig(c, t) / t : cp_ig(c, t); };
  const double sign = b > a ? 1.0 : -1.0;
  const double lo = std::min(a, b), hi = std::max(a, b);
  const bool poly = polynomial_form(k);
  const double r0 = k.lo(), r1 = k.hi();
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
    } else if (double part = 0; piecewise_integral(c, piece_table(kept, c), u, v, over_t, part)) {
      total += part;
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

// Nearly every call: a form without an elementary integral, both ends within its range, so no
// continuation; the general path's sum (0 + the pieces' integral) without its set-up.
inline double cp_integral(PureKept& kept, const Compound& c, double a, double b, bool over_t) {
  if (a != b && !polynomial_form(c.cpig)) {
    const double lo = std::min(a, b), hi = std::max(a, b);
    PieceTable& t = piece_table(kept, c);
    double part = 0;
    if (lo >= t.r0 && hi <= t.r1 && piecewise_integral(c, t, lo, hi, over_t, part))
      return (b > a ? 1.0 : -1.0) * (0.0 + part);
  }
  return cp_integral_general(kept, c, a, b, over_t);
}

// The integrals are the cost of an enthalpy or entropy call; the same component is asked at the
// same temperature many times over (both phases of a stage, then its K-values), so the last
// results are remembered per thread in a direct-mapped table, four times the entries of a
// two-hundred-stage, twenty-component column (at one entry a key, collisions evicted a third).
template <int Kind>
Memo& memo_slot(PureKept& kept, const Compound& c, double T) {
  Memo*& table = kept.memo[Kind];
  if (!table) {
    std::vector<Memo>& room = pure_owned(kept).memo[Kind];
    room.resize(kMemoSlots);
    table = room.data();
  }
  std::uint64_t bits;
  std::memcpy(&bits, &T, sizeof bits);
  const auto h = (reinterpret_cast<std::uintptr_t>(&c) >> 4) ^ bits ^ (bits >> 29);
  return table[h & (kMemoSlots - 1)];
}
template <int Kind, class F>
double remembered(PureKept& kept, const Compound& c, double T, F f) {
  Memo& m = memo_slot<Kind>(kept, c, T);
  if (m.c == &c && m.T == T) return m.v;
  const double v = f();
  m = {&c, T, v};
  return v;
}

}  // namespace

namespace {
double cp_ig_kept(PureKept& kept, const Compound& c, double T) {
  // An ion or a solid keeps its standard heat capacity (an ion's is often negative).
  if (!c.molecule()) return c.cp0;
  if (!c.cpig.present()) return kCpFallback;
  // A stage's enthalpy, its slope and the ideal-gas part of its departure each ask at one T.
  return remembered<2>(kept, c, T, [&] {
    const double cp = c.cpig.eval(T);
    return cp > 0 ? cp : kCpFallback;
  });
}
}  // namespace

double cp_ig(const Compound& c, double T) { return cp_ig_kept(pure_kept(), c, T); }

double h_ig(const Compound& c, double T, double* cp) {
  PureKept& kept = pure_kept();
  if (cp) *cp = cp_ig_kept(kept, c, T);
  if (!c.molecule()) return c.hform + c.cp0 * (T - kTref);
  if (!c.cpig.present()) return c.hform + kCpFallback * (T - kTref);
  return remembered<0>(kept, c, T, [&] {
    return c.hform + cp_integral(kept, c, kTref, T, false);
  });
}

double s_ig(const Compound& c, double T) {
  if (!c.molecule()) return c.sabs + c.cp0 * std::log(T / kTref);
  if (!c.cpig.present()) return c.sabs + kCpFallback * std::log(T / kTref);
  PureKept& kept = pure_kept();
  return remembered<1>(kept, c, T, [&] {
    return c.sabs + cp_integral(kept, c, kTref, T, true);
  });
}

double s_liq(const Compound& c, double T, double* dT) {
  // The pure liquid under its own vapour pressure: s_ig - hvap/T - R ln(Psat/Pref), so that
  // h - T s is the Gibbs energy the K-values take (Raoult's reference) and an equilibrium stage
  // makes no entropy from its mass transfer. Integrating cp_ig - dhvap/dT from the normal
  // boiling point instead keeps ds/dT = cp/T but drifts from that Gibbs energy by as much as
  // hvap and Psat disagree with Clapeyron, which made equilibrium stages destroy entropy.
  if (!c.molecule()) {
    if (dT) *dT = cp_ig(c, T) / T;
    return s_ig(c, T);
  }
  double dhv = 0, dps = 0;
  const double hv = hvap(c, T, &dhv), ps = psat(c, T, &dps);
  if (dT) *dT = (cp_ig(c, T) - dhv) / T + hv / (T * T) - kR * dps / ps;
  return s_ig(c, T) - hv / T - kR * std::log(ps / kPref);
}

namespace {
double psat_formed(const Compound& c, double T, double* dT) {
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
}  // namespace

// A stage's K-values and its pure-liquid references ask at one T (the slope is formed either way,
// so the value is the same whether or not it was asked for).
double psat(const Compound& c, double T, double* dT) {
  PureKept& kept = pure_kept();
  Memo& m = memo_slot<3>(kept, c, T);
  if (!(m.c == &c && m.T == T)) {
    double d = 0;
    const double p = psat_formed(c, T, &d);
    m = {&c, T, p, d};
  }
  if (dT) *dT = m.d;
  return m.v;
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
