// RXN_VFLASH: the reactive vapour-liquid flash of one reaction section. One mole of feed z reacts
// on one equilibrium stage at pressure P and a given vapour fraction (code 3, the temperature
// found) or temperature (code 2): the section's conversion reactions convert their fraction of
// the key component's feed, its equilibrium reactions go to equilibrium, its salts precipitate
// where the liquid would pass their solubility products, and the fluid product c w (c moles of
// composition w; the crystals are the salts' extents) splits into liquid x and vapour y.
//
// The solve alternates a flash of the product with the reactions at the flash's K-values, the
// liquid's activity coefficients and temperature: at fixed K and vapour fraction phi, the
// composition of either phase is n_i q_i / sum n_j q_j with q = 1 / (1 + phi (K - 1)) (times K
// for the vapour, times the molecular weight for mass bases), so each reaction's relation ln K_r
// = sum_i nu_ir ln c_i is a smooth function of the extents, solved by Newton's method with an
// analytic Jacobian and steps that keep every amount positive. A salt is a solid of its own
// (not on the list): its unknown is the amount precipitated, p >= 0, which takes its ions out of
// the fluid; its relation holds where p > 0 (the active set), and where p = 0 the liquid may not
// pass the solubility product (a salt whose p comes out negative leaves the set, one whose
// liquid is past its product joins it). The outer loop ends when every relation holds at the
// flashed phases themselves. A product the phase flash cannot take (a brine past the ionic
// model's range) drops half of each salt's remaining ions as crystals, or goes back half-way to
// the last product the flash took, up to 60 times.
//
// In:  counts (0 equilibrium, 1 salts, 2 and 3 rate-controlled, 4 conversion reactions, 5 their
//      total), first (the section's first row of each of the seven classes), nc, complist,
//      propopt, nu (nc per row; a salt's row over its ions, the solid not on the list), codes
//      (basis code per row, reduced as the set-up reduces it), link (nkc ln K coefficients per
//      row: PPSTUB_KRXN2's law or, A missing, ideal-gas Gibbs energies), conversion key and four
//      law coefficients per row, the six kinetic values of DU_KINPAR (not read: rates need the
//      column's hold-ups and temperatures, the column meets them), z, T (start in; out), P, vf
//      (code 3 in; out), code, print level, tbracket (two words: a temperature outside them fails
//      the flash; missing ends: no bound), maxit, tol (largest |ln K - sum nu ln c| accepted, and
//      the largest excess over a solubility product), ftol and fmaxit (the phase flash's), limit
//      (bound of K and 1/K), elec (electrolyte switch: ions among the components stay in the
//      liquid, which the phase flash sees to; a molality basis reads water's position from
//      UU_KDXC13).
// Out: x, y, alpha (the flash's relative volatilities), w, c, extent (per mole of feed at each
//      section row's position, row r at extent[r - 1]; a salt's in its row's direction, so that
//      the crystals are -extent where the ions' coefficients are positive), result (the flash's
//      eight-word record).
// Status: 0; the flash's negative status when it failed; -4 a temperature outside the bracket;
//      -20 the relations not met within maxit (the last state is returned).
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/ppstub/records.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/rxn/rxn.h"
#include "engine/uu/uu.h"

using kdx::Int;
using kdx::Real;

namespace {

constexpr Real kTiny = 1.0e-300;

// Concentration kind of a stored basis code (as the column's equilibrium rows read it).
struct Basis {
  bool vapour = false, mass = false, pressure = false, reference = false, molal = false, activity = false;
};
Basis basis_of(Int stored) {
  const Int b = stored <= 9 ? stored + 1 : stored - 1;
  Basis k;
  k.vapour = b >= 11;
  k.mass = b == 6 || b == 7 || b == 14 || b == 15;
  // Molality: a solute per kilogram of the liquid's water, water itself by its mole fraction.
  k.molal = b == 4;
  // Liquid fugacity (P kappa x, kappa = K for the start) and vapour partial-pressure bases.
  k.pressure = b == 8 || b == 9 || b == 16 || b == 17 || b == 18;
  k.reference = b == 9 || b == 16;
  k.activity = b == 1 || b == 2;
  return k;
}

// The section's unknowns: an equilibrium reaction's extent moves the amounts by its row, a
// salt's precipitated amount takes its ions out (`take`: the row's coefficients turned so that
// the ions' are positive).
struct Section {
  Int nc = 0;
  std::vector<Int> eq, conv, salt;  // rows (1-based)
  std::vector<std::vector<Real>> take;  // per salt: amounts removed per unit precipitated
  std::vector<Real> sign;               // per salt: +1 when its row dissolves the solid, else -1
  const Real* nu = nullptr;
  const Int* codes = nullptr;
  Real nu_of(Int row, Int i) const { return nu[(row - 1) * nc + (i - 1)]; }
};

// The unknowns of one inner solve: every equilibrium extent, then the salts in the active set.
struct Unknowns {
  std::vector<Real> e;       // equilibrium extents
  std::vector<Real> p;       // crystals per salt (0 where inactive)
  std::vector<char> active;  // per salt
};

// ln K of the given rows (salts when `salts`), each law moved onto the rows' basis as the column's
// rows do, at T, held within +-ln(limit).
std::vector<Real> ln_k(const Section& s, const std::vector<Int>& rows, const Int* complist, const Real* link, Int nkc,
                       Real T, Real limit, bool salts) {
  std::vector<Real> out(rows.size(), 0.0);
  const Real cap = std::log(std::max(limit, 1.0));
  for (size_t m = 0; m < rows.size(); ++m) {
    const Int row = rows[m], one = 1, zero = 0, ns = salts && s.codes ? 1 : 0;
    Int n = s.nc;
    Real lk = 0.0;
    PPSTUB_KRXN2(&T, &one, &zero, &ns, s.nu + (row - 1) * s.nc, nullptr, s.codes ? s.codes + (row - 1) : nullptr, &n,
                 complist, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 link + (row - 1) * nkc, &lk, nullptr, nullptr, nullptr, &zero);
    out[m] = std::clamp(lk, -cap, cap);
  }
  return out;
}

// The conversion reactions' extents per mole of feed at T (the law A + B/T + C ln T + D T held
// in [0, 1]; A missing converts nothing).
std::vector<Real> conversion_extents(const Section& s, const Int* key, const Real* coef, const Real* z, Real T) {
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS), floor = DMS_RGLOB.r(kdx::dmsw::FLOOR);
  std::vector<Real> e(s.conv.size(), 0.0);
  for (size_t m = 0; m < s.conv.size(); ++m) {
    const Int row = s.conv[m], k = key ? key[row - 1] : 0;
    const Real* a = coef ? coef + 4 * (row - 1) : nullptr;
    if (k < 1 || k > s.nc || !a || !(a[0] < miss) || !(T > 0.0)) continue;
    const Real nk = s.nu_of(row, k);
    if (std::fabs(nk) < floor) continue;
    const Real c = std::clamp(a[0] + a[1] / T + a[2] * std::log(T) + a[3] * T, 0.0, 1.0);
    e[m] = c * z[k - 1] / std::fabs(nk);
  }
  return e;
}

// What the reactions see at fixed K-values, vapour fraction, liquid activity coefficients and
// temperature.
struct Frozen {
  std::vector<Real> q_liq, q_vap, mw, lnk, lnk_salt, lngam;
  Real P = 1.0, pref = 1.0, T = 0.0;
  const Int *complist = nullptr, *propopt = nullptr;
  Int water = 0;  // water's position on the list (0: none), for the molality basis
};

// Amounts after the reactions: n = base + sum nu e over the equilibrium rows, less each salt's
// ions for its crystals.
std::vector<Real> amounts(const Section& s, const std::vector<Real>& base, const Unknowns& u) {
  std::vector<Real> n(base);
  for (size_t r = 0; r < s.eq.size(); ++r)
    for (Int i = 1; i <= s.nc; ++i) n[size_t(i - 1)] += s.nu_of(s.eq[r], i) * u.e[r];
  for (size_t k = 0; k < s.salt.size(); ++k)
    for (Int i = 1; i <= s.nc; ++i) n[size_t(i - 1)] -= s.take[k][size_t(i - 1)] * u.p[k];
  return n;
}

// ln K_r - sum nu ln c of one row at amounts n on its own basis, and, with `grad`, its derivatives
// along the amount changes `dirs` (one nc-vector each).
Real relation(const Section& s, const Frozen& f, const std::vector<Real>& n, Int row, Real lnk,
              const std::vector<const std::vector<Real>*>& dirs, std::vector<Real>* grad, bool salt = false) {
  const Basis b = basis_of(s.codes ? s.codes[row - 1] : 2);
  auto q = [&](Int i) {
    Real v = b.vapour ? f.q_vap[size_t(i - 1)] : f.q_liq[size_t(i - 1)];
    return b.mass ? v * f.mw[size_t(i - 1)] : v;
  };
  Real sq = 0.0;
  for (Int i = 1; i <= s.nc; ++i) sq += n[size_t(i - 1)] * q(i);
  sq = std::max(sq, kTiny);
  const Real lnfac = (b.pressure ? std::log(f.P) : 0.0) - (b.reference ? std::log(f.pref) : 0.0);
  // A solute's molality divides by the water's amount in the phase instead of the phase's total.
  const Int w = b.molal ? f.water : 0;
  const bool per_water = w >= 1 && w <= s.nc;
  auto solute = [&](Int i) { return per_water && i != w; };
  const Real lnw =
      per_water ? std::log(std::max(n[size_t(w - 1)] * q(w), kTiny) * f.mw[size_t(w - 1)] / 1000.0) : 0.0;
  // A salt's activities carry the liquid's coefficients (its law is only met with them); the
  // equilibrium rows' start leaves them out.
  const bool gam = salt && b.activity && !b.vapour && f.lngam.size() == size_t(s.nc);
  Real g = lnk;
  for (Int i = 1; i <= s.nc; ++i) {
    const Real v = s.nu_of(row, i);
    if (v == 0.0) continue;
    g -= v * (std::log(std::max(n[size_t(i - 1)] * q(i), kTiny)) - (solute(i) ? lnw : std::log(sq)) + lnfac +
              (gam ? f.lngam[size_t(i - 1)] : 0.0));
  }
  if (grad) {
    grad->assign(dirs.size(), 0.0);
    for (size_t c = 0; c < dirs.size(); ++c) {
      const std::vector<Real>& d = *dirs[c];
      Real dsq = 0.0, sum = 0.0, vtot = 0.0, vsol = 0.0;
      for (Int i = 1; i <= s.nc; ++i) dsq += d[size_t(i - 1)] * q(i);
      for (Int i = 1; i <= s.nc; ++i) {
        const Real v = s.nu_of(row, i);
        if (v == 0.0) continue;
        sum += v * d[size_t(i - 1)] / std::max(n[size_t(i - 1)], kTiny);
        (solute(i) ? vsol : vtot) += v;
      }
      const Real dlnw = per_water ? d[size_t(w - 1)] / std::max(n[size_t(w - 1)], kTiny) : 0.0;
      (*grad)[c] = -(sum - vtot * dsq / sq - vsol * dlnw);
    }
  }
  return g;
}

// The saturation index of salt k (ln of its ion activity product over its solubility product,
// positive past it) at amounts n.
Real saturation(const Section& s, const Frozen& f, const std::vector<Real>& n, size_t k) {
  return -s.sign[k] * relation(s, f, n, s.salt[k], f.lnk_salt[k], {}, nullptr, true);
}

struct Eval {
  std::vector<Real> g;  // the relations of the equilibrium rows, then of the active salts
  std::vector<Real> J;  // their derivatives along the unknowns, row-major
};

// The amount changes of the unknowns of `u` (equilibrium extents, then the active salts).
std::vector<std::vector<Real>> directions(const Section& s, const Unknowns& u) {
  std::vector<std::vector<Real>> d;
  for (Int row : s.eq) {
    std::vector<Real> v(static_cast<size_t>(s.nc));
    for (Int i = 1; i <= s.nc; ++i) v[size_t(i - 1)] = s.nu_of(row, i);
    d.push_back(v);
  }
  for (size_t k = 0; k < s.salt.size(); ++k) {
    if (!u.active[k]) continue;
    std::vector<Real> v(static_cast<size_t>(s.nc));
    for (Int i = 1; i <= s.nc; ++i) v[size_t(i - 1)] = -s.take[k][size_t(i - 1)];
    d.push_back(v);
  }
  return d;
}

Eval residuals(const Section& s, const Frozen& f, const std::vector<Real>& n, const Unknowns& u, bool jac) {
  const std::vector<std::vector<Real>> d = directions(s, u);
  std::vector<const std::vector<Real>*> dirs;
  for (const auto& v : d) dirs.push_back(&v);
  const size_t m = d.size();
  Eval out;
  if (jac) out.J.assign(m * m, 0.0);
  std::vector<Real> grad;
  const auto put = [&](Int row, Real lnk, bool salt) {
    const size_t r = out.g.size();
    out.g.push_back(relation(s, f, n, row, lnk, dirs, jac ? &grad : nullptr, salt));
    if (jac)
      for (size_t c = 0; c < m; ++c) out.J[r * m + c] = grad[c];
  };
  for (size_t r = 0; r < s.eq.size(); ++r) put(s.eq[r], f.lnk[r], false);
  for (size_t k = 0; k < s.salt.size(); ++k)
    if (u.active[k]) put(s.salt[k], f.lnk_salt[k], true);
  return out;
}

// Solves A d = b (small) by Gaussian elimination with partial pivoting; false when singular.
bool solve(std::vector<Real> A, std::vector<Real>& b) {
  const size_t n = b.size();
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i)
      if (std::fabs(A[i * n + k]) > std::fabs(A[p * n + k])) p = i;
    if (!(std::fabs(A[p * n + k]) > 0.0)) return false;
    if (p != k) {
      for (size_t j = 0; j < n; ++j) std::swap(A[k * n + j], A[p * n + j]);
      std::swap(b[k], b[p]);
    }
    for (size_t i = k + 1; i < n; ++i) {
      const Real m = A[i * n + k] / A[k * n + k];
      for (size_t j = k; j < n; ++j) A[i * n + j] -= m * A[k * n + j];
      b[i] -= m * b[k];
    }
  }
  for (size_t k = n; k-- > 0;) {
    for (size_t j = k + 1; j < n; ++j) b[k] -= A[k * n + j] * b[j];
    b[k] /= A[k * n + k];
  }
  return true;
}

// A start inside the region of positive amounts: a reaction that cannot run one way (a
// participant absent) starts a little way the other, taken in order so that a reaction whose
// reactant an earlier one makes can start on it.
void interior_start(const Section& s, const std::vector<Real>& base, Unknowns& u) {
  std::fill(u.e.begin(), u.e.end(), 0.0);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t r = 0; r < s.eq.size(); ++r) {
      const std::vector<Real> n = amounts(s, base, u);
      Real fwd = HUGE_VAL, bwd = HUGE_VAL;
      bool zero_reactant = false, zero_product = false;
      for (Int i = 1; i <= s.nc; ++i) {
        const Real v = s.nu_of(s.eq[r], i), b = n[size_t(i - 1)];
        if (v < 0.0) fwd = std::min(fwd, b / -v), zero_reactant = zero_reactant || b <= 0.0;
        if (v > 0.0) bwd = std::min(bwd, b / v), zero_product = zero_product || b <= 0.0;
      }
      if (zero_product && !zero_reactant && std::isfinite(fwd)) u.e[r] += 1e-3 * fwd;
      else if (zero_reactant && !zero_product && std::isfinite(bwd)) u.e[r] -= 1e-3 * bwd;
    }
}

// True when every amount a reaction or an active salt touches is positive.
bool interior(const Section& s, const std::vector<Real>& n, const Unknowns& u) {
  for (Int row : s.eq)
    for (Int i = 1; i <= s.nc; ++i)
      if (s.nu_of(row, i) != 0.0 && !(n[size_t(i - 1)] > 0.0)) return false;
  for (size_t k = 0; k < s.salt.size(); ++k)
    for (Int i = 1; u.active[k] && i <= s.nc; ++i)
      if (s.take[k][size_t(i - 1)] != 0.0 && !(n[size_t(i - 1)] > 0.0)) return false;
  return true;
}

// Newton on the unknowns at frozen K-values, each step cut so that no amount falls below a tenth
// of its value. False when the Jacobian is singular.
bool newton(const Section& s, const Frozen& f, const std::vector<Real>& base, Unknowns& u) {
  for (int it = 0; it < 200; ++it) {
    const std::vector<Real> n = amounts(s, base, u);
    Eval ev = residuals(s, f, n, u, true);
    const size_t m = ev.g.size();
    Real worst = 0.0;
    for (Real g : ev.g) worst = std::max(worst, std::fabs(g));
    if (worst < 1e-13 || m == 0) return true;
    std::vector<Real> d(m);
    for (size_t r = 0; r < m; ++r) d[r] = -ev.g[r];
    if (!solve(ev.J, d)) return false;
    const std::vector<std::vector<Real>> dirs = directions(s, u);
    Real t = 1.0;
    for (Int i = 1; i <= s.nc; ++i) {
      Real dn = 0.0;
      for (size_t c = 0; c < m; ++c) dn += dirs[c][size_t(i - 1)] * d[c];
      const Real ni = n[size_t(i - 1)];
      if (dn < 0.0 && ni + t * dn < 0.1 * ni) t = 0.9 * ni / -dn;
    }
    const auto stepped = [&](Real len) {
      Unknowns v(u);
      size_t c = 0;
      for (; c < s.eq.size(); ++c) v.e[c] += len * d[c];
      for (size_t k = 0; k < s.salt.size(); ++k)
        if (v.active[k]) v.p[k] += len * d[c++];
      return v;
    };
    for (int cut = 0; cut < 30; ++cut) {
      const Unknowns trial = stepped(t);
      const Eval tv = residuals(s, f, amounts(s, base, trial), trial, false);
      Real w = 0.0;
      for (Real g : tv.g) w = std::max(w, std::fabs(g));
      if (w < worst || cut == 29) {
        u = trial;
        break;
      }
      t *= 0.5;
    }
  }
  return true;
}

// The largest amount of salt k that its ions allow.
Real most_crystals(const Section& s, const std::vector<Real>& n, size_t k) {
  Real most = HUGE_VAL;
  for (Int i = 1; i <= s.nc; ++i)
    if (const Real t = s.take[k][size_t(i - 1)]; t > 0.0) most = std::min(most, std::max(n[size_t(i - 1)], 0.0) / t);
  return std::isfinite(most) ? most : 0.0;
}

// The liquid's activity coefficients at T and P by the property monitor; empty when it fails.
std::vector<Real> liquid_lngamma(Int n, const Int* complist, const Int* propopt, Real T, Real P, const Real* x,
                                 const Real* y) {
  std::vector<Real> phi(size_t(n), 1.0), d(size_t(n), 0.0), lng(size_t(n), 0.0);
  const Int level = 0, one = 1;
  Int st = 0;
  DMS_PPENT();
  PPMON_FUGLY(&T, &P, x, y, &n, complist, propopt, &level, &one, phi.data(), d.data(), &st);
  if (st == 0) PPMON_GMACAL(&n, &level, complist, propopt, &T, &P, phi.data(), lng.data());
  DMS_PPEXT();
  if (st != 0) return {};
  for (Real v : lng)
    if (!std::isfinite(v)) return {};
  return lng;
}

// The liquid's composition at amounts n and the frozen split, and its activity coefficients
// there (the salts' laws read them live: an ion's coefficient moves with the brine's strength);
// a composition the property system cannot take leaves them as they were.
void live_lngamma(const Section& s, Frozen& f, const std::vector<Real>& n) {
  std::vector<Real> x(static_cast<size_t>(s.nc), 0.0);
  Real sum = 0.0;
  for (Int i = 1; i <= s.nc; ++i) sum += x[size_t(i - 1)] = std::max(n[size_t(i - 1)], 0.0) * f.q_liq[size_t(i - 1)];
  if (!(sum > 0.0)) return;
  for (Real& v : x) v /= sum;
  std::vector<Real> g = liquid_lngamma(s.nc, f.complist, f.propopt, f.T, f.P, x.data(), x.data());
  if (!g.empty()) f.lngam = g;
}

// Salt k's crystals with the other unknowns held: the saturation index, with the coefficients at
// the liquid it leaves, falls as crystals take the ions out; a liquid not past the product at no
// crystals keeps none, else the index's root between none and all the ions allow, by bisection
// with secant steps.
void settle_salt(const Section& s, Frozen& f, const std::vector<Real>& base, size_t k, Unknowns& u) {
  const auto index = [&](Real pk) {
    Unknowns v(u);
    v.p[k] = pk;
    const std::vector<Real> n = amounts(s, base, v);
    live_lngamma(s, f, n);
    return saturation(s, f, n, k);
  };
  Unknowns none(u);
  none.p[k] = 0.0;
  Real lo = 0.0, hlo = index(0.0);
  if (!(hlo > 0.0)) {
    u.p[k] = 0.0, u.active[k] = 0;
    return;
  }
  Real hi = most_crystals(s, amounts(s, base, none), k), hhi = index(hi * (1.0 - 1e-12));
  if (!(hhi < 0.0)) {
    u.p[k] = hi * (1.0 - 1e-12), u.active[k] = 1;
    return;
  }
  Real pk = std::clamp(u.p[k], lo, hi);
  for (int it = 0; it < 200 && hi - lo > 1e-15 * std::max(hi, 1e-300); ++it) {
    // A secant step inside the bracket, else its middle.
    Real t = lo + (hi - lo) * hlo / (hlo - hhi);
    if (!(t > lo && t < hi) || it % 3 == 2) t = 0.5 * (lo + hi);
    const Real h = index(t);
    pk = t;
    if (std::fabs(h) < 1e-13) break;
    (h > 0.0 ? lo : hi) = t;
    (h > 0.0 ? hlo : hhi) = h;
  }
  u.p[k] = pk, u.active[k] = 1;
}

// The reactions to equilibrium and the salts to their solubility at frozen K-values: the
// equilibrium extents by Newton with the crystals held, then each salt's crystals with the
// extents held, in turn until neither moves.
bool equilibrate(const Section& s, Frozen& f, const std::vector<Real>& base, Unknowns& u) {
  if (!interior(s, amounts(s, base, u), u)) interior_start(s, base, u);
  if (s.salt.empty()) return newton(s, f, base, u);
  for (int sweep = 0; sweep < 100; ++sweep) {
    const Unknowns before(u);
    if (!s.eq.empty()) {
      Unknowns held(u);
      std::fill(held.active.begin(), held.active.end(), 0);
      if (!newton(s, f, base, held)) return false;
      u.e = held.e;
    }
    for (size_t k = 0; k < s.salt.size(); ++k) settle_salt(s, f, base, k, u);
    if (s.eq.empty()) return true;
    Real moved = 0.0, scale = 1e-300;
    for (size_t r = 0; r < u.e.size(); ++r) moved = std::max(moved, std::fabs(u.e[r] - before.e[r]));
    for (size_t k = 0; k < u.p.size(); ++k) moved = std::max(moved, std::fabs(u.p[k] - before.p[k]));
    for (Real b : base) scale = std::max(scale, std::fabs(b));
    if (moved <= 1e-13 * scale) return true;
  }
  return true;
}

}  // namespace

extern "C" void RXN_VFLASH(const Int* counts, const Int* first, const Int* nc, const Int* complist, const Int* propopt,
                           const Real* nu, const Int* codes, const Real* link, const Int* nkc, const Int* ckey,
                           const Real* ccoef, const Real* /*kinpar*/, const Real* z, Real* t, const Real* p, Real* vf,
                           const Int* code, const Int* print, const Real* tbracket, const Int* maxit, const Real* tol,
                           const Real* ftol, const Int* fmaxit, const Real* limit, const Int* /*elec*/, Real* x,
                           Real* y, Real* alpha, Real* w, Real* c, Real* extent, Real* result, Int* status) {
  *status = 0;
  const Int n = *nc;
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  Section s;
  s.nc = n, s.nu = nu, s.codes = codes;
  for (Int m = 0; m < counts[0]; ++m) s.eq.push_back(first[0] + m);
  for (Int m = 0; m < counts[4]; ++m) s.conv.push_back(first[6] + m);
  for (Int m = 0; m < counts[1]; ++m) {
    const Int row = first[1] + m;
    Real sum = 0.0;
    for (Int i = 1; i <= n; ++i) sum += s.nu_of(row, i);
    const Real sign = sum < 0.0 ? -1.0 : 1.0;
    std::vector<Real> take(static_cast<size_t>(n));
    for (Int i = 1; i <= n; ++i) take[size_t(i - 1)] = sign * s.nu_of(row, i);
    s.salt.push_back(row), s.sign.push_back(sign), s.take.push_back(take);
  }

  Frozen f;
  f.P = *p, f.complist = complist, f.propopt = propopt;
  f.pref = PPUTL_PPGLOB.r(1) != 0.0 ? PPUTL_PPGLOB.r(1) : 1.0;
  f.water = UU_KDXC13.i(kdx::uufw::WATER);
  f.mw.assign(size_t(n), 1.0);
  if (const Int at = DMS_IPOFF1.i(kdx::dmsw::MW); at > 0)
    for (Int i = 1; i <= n; ++i) f.mw[size_t(i - 1)] = DMS_PLEX[at + complist[i - 1] - 1].r;

  Unknowns u;
  u.e.assign(s.eq.size(), 0.0), u.p.assign(s.salt.size(), 0.0), u.active.assign(s.salt.size(), 0);
  std::vector<Real> ec, base(z, z + n), prod(static_cast<size_t>(n), 0.0);
  Real T = *t, phi = *vf;
  const Int zero = 0;
  const Real* K = nullptr;
  Real worst = HUGE_VAL;
  int crystal_tries = 0;
  bool taken = false;  // a product the phase flash took, and its unknowns
  Unknowns last = u;
  for (Int it = 0; it < std::max<Int>(*maxit, 1); ++it) {
    // The feed with its conversions at the current temperature (none before the first flash).
    ec = conversion_extents(s, ckey, ccoef, z, T < miss ? T : 0.0);
    base.assign(z, z + n);
    for (size_t m = 0; m < s.conv.size(); ++m)
      for (Int i = 1; i <= n; ++i) base[size_t(i - 1)] += s.nu_of(s.conv[m], i) * ec[m];
    for (Real& b : base) b = std::max(b, 0.0);
    if (!interior(s, amounts(s, base, u), u)) interior_start(s, base, u);
    prod = amounts(s, base, u);
    Real sum = 0.0;
    for (Real v : prod) sum += std::max(v, 0.0);
    for (Int i = 1; i <= n; ++i) w[i - 1] = sum > 0.0 ? std::max(prod[size_t(i - 1)], 0.0) / sum : 0.0;
    *c = sum;
    Real vfi = *code == 3 ? phi : miss, Tf = T;
    Int st = 0, fcode = *code;
    FLSH_XFLASH(&n, complist, w, x, y, &Tf, p, &vfi, print, propopt, &fcode, ftol, fmaxit, &zero, &zero, &st, nullptr,
                nullptr, result);
    if (st != 0 || FLSH_FLSTAT(&zero, &st) == 1) {
      // A brine the phase flash cannot take (past the solubility it knows): back half-way to the
      // last product it took, or, before any, half of each salt's remaining ions out as crystals.
      // The answer lies on the edge of what the flash takes, so it is approached from the side
      // it takes.
      if (!s.salt.empty() && crystal_tries < 60) {
        ++crystal_tries;
        for (size_t k = 0; k < s.salt.size(); ++k) {
          u.p[k] = taken ? 0.5 * (u.p[k] + last.p[k]) : u.p[k] + 0.5 * most_crystals(s, prod, k);
          u.active[k] = u.p[k] > 0.0;
        }
        if (taken)
          for (size_t r = 0; r < u.e.size(); ++r) u.e[r] = 0.5 * (u.e[r] + last.e[r]);
        --it;
        continue;
      }
      *status = st != 0 ? st : -1;
      *t = Tf;
      return;
    }
    T = Tf;
    phi = vfi;
    taken = true, last = u;
    const Real lo = tbracket ? tbracket[0] : miss, hi = tbracket ? tbracket[1] : miss;
    if ((lo < miss && T < lo) || (hi < miss && T > hi)) {
      *status = -4;
      *t = T;
      return;
    }
    K = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::RAREA) - 1)) + n;
    f.T = T;
    f.lnk = ln_k(s, s.eq, complist, link, *nkc, T, *limit, false);
    f.lnk_salt = ln_k(s, s.salt, complist, link, *nkc, T, *limit, true);
    // The salts read the liquid's activities; the coefficients are held through the inner solve.
    f.lngam.clear();
    if (!s.salt.empty()) f.lngam = liquid_lngamma(n, complist, propopt, T, *p, x, y);
    // The relations at the flashed phases themselves (n_i q_i = x_i, y_i): the convergence test.
    f.q_liq.assign(size_t(n), 0.0);
    f.q_vap.assign(size_t(n), 0.0);
    for (Int i = 1; i <= n; ++i) {
      const Real ni = prod[size_t(i - 1)];
      f.q_liq[size_t(i - 1)] = ni > 0.0 ? x[i - 1] / ni : 0.0;
      f.q_vap[size_t(i - 1)] = ni > 0.0 ? y[i - 1] / ni : 0.0;
    }
    const Eval at_flash = residuals(s, f, prod, u, false);
    worst = 0.0;
    for (Real g : at_flash.g) worst = std::max(worst, std::fabs(g));
    for (size_t k = 0; k < s.salt.size(); ++k)
      if (!u.active[k]) worst = std::max(worst, saturation(s, f, prod, k));
    // The inner solve moves the extents at the flash's K-values and vapour fraction.
    for (Int i = 1; i <= n; ++i) {
      const Real q = 1.0 / std::max(1.0 + phi * (K[i - 1] - 1.0), kTiny);
      f.q_liq[size_t(i - 1)] = q;
      f.q_vap[size_t(i - 1)] = q * K[i - 1];
    }
    const std::vector<Real> ec_now = conversion_extents(s, ckey, ccoef, z, T);
    Real dconv = 0.0;
    for (size_t m = 0; m < ec.size(); ++m) dconv = std::max(dconv, std::fabs(ec_now[m] - ec[m]));
    if (worst <= *tol && dconv <= *tol) break;
    if ((!s.eq.empty() || !s.salt.empty()) && !equilibrate(s, f, base, u)) break;
    worst = HUGE_VAL;
  }
  *t = T;
  *vf = phi;
  if (alpha) {
    const Real* a = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::RAREA) - 1));
    std::copy(a, a + n, alpha);
  }
  for (size_t m = 0; m < s.eq.size(); ++m) extent[s.eq[m] - 1] = u.e[m];
  for (size_t m = 0; m < s.conv.size(); ++m) extent[s.conv[m] - 1] = ec[m];
  for (size_t k = 0; k < s.salt.size(); ++k) extent[s.salt[k] - 1] = -s.sign[k] * u.p[k];
  if (!(worst <= *tol)) *status = -20;
}
