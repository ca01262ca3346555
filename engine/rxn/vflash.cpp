// RXN_VFLASH: the reactive vapour-liquid flash of one reaction section. One mole of feed z reacts
// on one equilibrium stage at pressure P and a given vapour fraction (code 3, the temperature
// found) or temperature (code 2): the section's conversion reactions convert their fraction of
// the key component's feed, its equilibrium reactions go to equilibrium, and the product c w
// (c moles of composition w) splits into liquid x and vapour y.
//
// The solve alternates a flash of the product with the reactions at the flash's K-values and
// temperature: at fixed K and vapour fraction phi, the composition of either phase is n_i q_i /
// sum n_j q_j with q = 1 / (1 + phi (K - 1)) (times K for the vapour, times the molecular weight
// for mass bases), so each reaction's relation ln K_r = sum_i nu_ir ln c_i is a smooth function
// of the extents, solved by Newton's method with an analytic Jacobian and steps that keep every
// amount positive. The outer loop ends when the relations hold at the flashed phases themselves.
//
// In:  counts (0 equilibrium, 1 salts, 2 and 3 rate-controlled, 4 conversion reactions, 5 their
//      total), first (the section's first row of each of the seven classes), nc, complist,
//      propopt, nu (nc per row), codes (basis code per row, reduced as the set-up reduces it),
//      link (nkc ln K coefficients per row: PPSTUB_KRXN2's law or, A missing, ideal-gas Gibbs
//      energies), conversion key and four law coefficients per row, the six kinetic values of
//      DU_KINPAR (not read: rates need the column's hold-ups and temperatures, the column meets
//      them), z, T (start in; out), P, vf (code 3 in; out), code, print level, tbracket (two
//      words: a temperature outside them fails the flash; missing ends: no bound), maxit, tol
//      (largest |ln K - sum nu ln c| accepted), ftol and fmaxit (the phase flash's), limit (bound
//      of K and 1/K), elec (electrolyte switch: ions among the components stay in the liquid,
//      which the phase flash sees to; a molality basis reads water's position from UU_KDXC13).
// Out: x, y, alpha (the flash's relative volatilities), w, c, extent (per mole of feed at each
//      section row's position, row r at extent[r - 1]), result (the flash's eight-word record).
// Status: 0; the flash's negative status when it failed; -4 a temperature outside the bracket;
//      -20 the relations not met within maxit (the last state is returned); -21 salts (no solid
//      phase here).
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/ppstub/records.h"
#include "engine/props/pputl.h"
#include "engine/rxn/rxn.h"
#include "engine/uu/uu.h"

using kdx::Int;
using kdx::Real;

namespace {

constexpr Real kTiny = 1.0e-300;

// Concentration kind of a stored basis code (as the column's equilibrium rows read it).
struct Basis {
  bool vapour = false, mass = false, pressure = false, reference = false, molal = false;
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
  return k;
}

struct Section {
  Int nc = 0;
  std::vector<Int> eq, conv;  // rows (1-based)
  const Real* nu = nullptr;
  const Int* codes = nullptr;
  Real nu_of(Int row, Int i) const { return nu[(row - 1) * nc + (i - 1)]; }
};

// ln K of the section's equilibrium rows at T, held within +-ln(limit).
std::vector<Real> ln_k(const Section& s, const Int* complist, const Real* link, Int nkc, Real T, Real limit) {
  std::vector<Real> out(s.eq.size(), 0.0);
  const Real cap = std::log(std::max(limit, 1.0));
  for (size_t m = 0; m < s.eq.size(); ++m) {
    const Int row = s.eq[m], one = 1, zero = 0;
    Int n = s.nc;
    Real lk = 0.0;
    PPSTUB_KRXN2(&T, &one, &zero, &zero, s.nu + (row - 1) * s.nc, nullptr, nullptr, &n, complist, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, link + (row - 1) * nkc, &lk, nullptr, nullptr,
                 nullptr, &zero);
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

// What the reactions see at fixed K-values, vapour fraction and temperature.
struct Frozen {
  std::vector<Real> q_liq, q_vap, mw, lnk;
  Real P = 1.0, pref = 1.0;
  Int water = 0;  // water's position on the list (0: none), for the molality basis
};

struct Eval {
  std::vector<Real> g;  // ln K_r - sum nu ln c
  std::vector<Real> J;  // dg_r / de_s, row-major
};

// Residuals of the equilibrium rows for amounts n (and their extent derivatives).
Eval residuals(const Section& s, const Frozen& f, const std::vector<Real>& n, bool jac) {
  const size_t ne = s.eq.size();
  Eval out;
  out.g.assign(ne, 0.0);
  if (jac) out.J.assign(ne * ne, 0.0);
  for (size_t r = 0; r < ne; ++r) {
    const Int row = s.eq[r];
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
    Real g = f.lnk[r];
    for (Int i = 1; i <= s.nc; ++i) {
      const Real v = s.nu_of(row, i);
      if (v == 0.0) continue;
      g -= v * (std::log(std::max(n[size_t(i - 1)] * q(i), kTiny)) - (solute(i) ? lnw : std::log(sq)) + lnfac);
    }
    out.g[r] = g;
    if (!jac) continue;
    for (size_t c = 0; c < ne; ++c) {
      const Int col = s.eq[c];
      Real dsq = 0.0, sum = 0.0, vtot = 0.0, vsol = 0.0;
      for (Int i = 1; i <= s.nc; ++i) dsq += s.nu_of(col, i) * q(i);
      for (Int i = 1; i <= s.nc; ++i) {
        const Real v = s.nu_of(row, i);
        if (v == 0.0) continue;
        sum += v * s.nu_of(col, i) / std::max(n[size_t(i - 1)], kTiny);
        (solute(i) ? vsol : vtot) += v;
      }
      const Real dlnw = per_water ? s.nu_of(col, w) / std::max(n[size_t(w - 1)], kTiny) : 0.0;
      out.J[r * ne + c] = -(sum - vtot * dsq / sq - vsol * dlnw);
    }
  }
  return out;
}

// Solves A d = b (ne small) by Gaussian elimination with partial pivoting; false when singular.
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

// Amounts after the reactions: n = base + sum nu e over the equilibrium rows.
std::vector<Real> amounts(const Section& s, const std::vector<Real>& base, const std::vector<Real>& e) {
  std::vector<Real> n(base);
  for (size_t r = 0; r < s.eq.size(); ++r)
    for (Int i = 1; i <= s.nc; ++i) n[size_t(i - 1)] += s.nu_of(s.eq[r], i) * e[r];
  return n;
}

// A start inside the region of positive amounts: a reaction that cannot run one way (a
// participant absent) starts a little way the other, taken in order so that a reaction whose
// reactant an earlier one makes can start on it.
void interior_start(const Section& s, const std::vector<Real>& base, std::vector<Real>& e) {
  std::fill(e.begin(), e.end(), 0.0);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t r = 0; r < s.eq.size(); ++r) {
      const std::vector<Real> n = amounts(s, base, e);
      Real fwd = HUGE_VAL, bwd = HUGE_VAL;
      bool zero_reactant = false, zero_product = false;
      for (Int i = 1; i <= s.nc; ++i) {
        const Real v = s.nu_of(s.eq[r], i), b = n[size_t(i - 1)];
        if (v < 0.0) fwd = std::min(fwd, b / -v), zero_reactant = zero_reactant || b <= 0.0;
        if (v > 0.0) bwd = std::min(bwd, b / v), zero_product = zero_product || b <= 0.0;
      }
      if (zero_product && !zero_reactant && std::isfinite(fwd)) e[r] += 1e-3 * fwd;
      else if (zero_reactant && !zero_product && std::isfinite(bwd)) e[r] -= 1e-3 * bwd;
    }
}

// True when every amount a reaction touches is positive.
bool interior(const Section& s, const std::vector<Real>& n) {
  for (Int row : s.eq)
    for (Int i = 1; i <= s.nc; ++i)
      if (s.nu_of(row, i) != 0.0 && !(n[size_t(i - 1)] > 0.0)) return false;
  return true;
}

// The reactions to equilibrium at frozen K-values: Newton on the extents, each step cut so that
// no amount falls below a tenth of its value. False when the Jacobian is singular.
bool equilibrate(const Section& s, const Frozen& f, const std::vector<Real>& base, std::vector<Real>& e) {
  const size_t ne = s.eq.size();
  if (!interior(s, amounts(s, base, e))) interior_start(s, base, e);
  for (int it = 0; it < 200; ++it) {
    const std::vector<Real> n = amounts(s, base, e);
    Eval ev = residuals(s, f, n, true);
    Real worst = 0.0;
    for (Real g : ev.g) worst = std::max(worst, std::fabs(g));
    if (worst < 1e-13) return true;
    std::vector<Real> d(ne);
    for (size_t r = 0; r < ne; ++r) d[r] = -ev.g[r];
    if (!solve(ev.J, d)) return false;
    Real t = 1.0;
    for (Int i = 1; i <= s.nc; ++i) {
      Real dn = 0.0;
      for (size_t r = 0; r < ne; ++r) dn += s.nu_of(s.eq[r], i) * d[r];
      const Real ni = n[size_t(i - 1)];
      if (dn < 0.0 && ni + t * dn < 0.1 * ni) t = 0.9 * ni / -dn;
    }
    Real prev = worst;
    for (int cut = 0; cut < 30; ++cut) {
      std::vector<Real> trial(e);
      for (size_t r = 0; r < ne; ++r) trial[r] += t * d[r];
      const Eval tv = residuals(s, f, amounts(s, base, trial), false);
      Real w = 0.0;
      for (Real g : tv.g) w = std::max(w, std::fabs(g));
      if (w < prev || cut == 29) {
        e = trial;
        break;
      }
      t *= 0.5;
    }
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
  if (counts[1] > 0) {
    *status = -21;
    return;
  }
  Section s;
  s.nc = n, s.nu = nu, s.codes = codes;
  for (Int m = 0; m < counts[0]; ++m) s.eq.push_back(first[0] + m);
  for (Int m = 0; m < counts[4]; ++m) s.conv.push_back(first[6] + m);

  Frozen f;
  f.P = *p;
  f.pref = PPUTL_PPGLOB.r(1) != 0.0 ? PPUTL_PPGLOB.r(1) : 1.0;
  f.water = UU_KDXC13.i(kdx::uufw::WATER);
  f.mw.assign(size_t(n), 1.0);
  if (const Int at = DMS_IPOFF1.i(kdx::dmsw::MW); at > 0)
    for (Int i = 1; i <= n; ++i) f.mw[size_t(i - 1)] = DMS_PLEX[at + complist[i - 1] - 1].r;

  std::vector<Real> e(s.eq.size(), 0.0), ec, base(z, z + n), prod(static_cast<size_t>(n), 0.0);
  Real T = *t, phi = *vf;
  const Int zero = 0;
  const Real* K = nullptr;
  Real worst = HUGE_VAL;
  for (Int it = 0; it < std::max<Int>(*maxit, 1); ++it) {
    // The feed with its conversions at the current temperature (none before the first flash).
    ec = conversion_extents(s, ckey, ccoef, z, T < miss ? T : 0.0);
    base.assign(z, z + n);
    for (size_t m = 0; m < s.conv.size(); ++m)
      for (Int i = 1; i <= n; ++i) base[size_t(i - 1)] += s.nu_of(s.conv[m], i) * ec[m];
    for (Real& b : base) b = std::max(b, 0.0);
    if (!interior(s, amounts(s, base, e))) interior_start(s, base, e);
    prod = amounts(s, base, e);
    Real sum = 0.0;
    for (Real v : prod) sum += std::max(v, 0.0);
    for (Int i = 1; i <= n; ++i) w[i - 1] = sum > 0.0 ? std::max(prod[size_t(i - 1)], 0.0) / sum : 0.0;
    *c = sum;
    Real vfi = *code == 3 ? phi : miss;
    Int st = 0, fcode = *code;
    FLSH_XFLASH(&n, complist, w, x, y, &T, p, &vfi, print, propopt, &fcode, ftol, fmaxit, &zero, &zero, &st, nullptr,
                nullptr, result);
    if (st != 0 || FLSH_FLSTAT(&zero, &st) == 1) {
      *status = st != 0 ? st : -1;
      *t = T;
      return;
    }
    phi = vfi;
    const Real lo = tbracket ? tbracket[0] : miss, hi = tbracket ? tbracket[1] : miss;
    if ((lo < miss && T < lo) || (hi < miss && T > hi)) {
      *status = -4;
      *t = T;
      return;
    }
    K = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::RAREA) - 1)) + n;
    f.lnk = ln_k(s, complist, link, *nkc, T, *limit);
    // The relations at the flashed phases themselves (n_i q_i = x_i, y_i): the convergence test.
    f.q_liq.assign(size_t(n), 0.0);
    f.q_vap.assign(size_t(n), 0.0);
    for (Int i = 1; i <= n; ++i) {
      const Real ni = prod[size_t(i - 1)];
      f.q_liq[size_t(i - 1)] = ni > 0.0 ? x[i - 1] / ni : 0.0;
      f.q_vap[size_t(i - 1)] = ni > 0.0 ? y[i - 1] / ni : 0.0;
    }
    const Eval at_flash = residuals(s, f, prod, false);
    // The inner solve moves the extents at the flash's K-values and vapour fraction.
    for (Int i = 1; i <= n; ++i) {
      const Real q = 1.0 / std::max(1.0 + phi * (K[i - 1] - 1.0), kTiny);
      f.q_liq[size_t(i - 1)] = q;
      f.q_vap[size_t(i - 1)] = q * K[i - 1];
    }
    worst = 0.0;
    for (Real g : at_flash.g) worst = std::max(worst, std::fabs(g));
    const std::vector<Real> ec_now = conversion_extents(s, ckey, ccoef, z, T);
    Real dconv = 0.0;
    for (size_t m = 0; m < ec.size(); ++m) dconv = std::max(dconv, std::fabs(ec_now[m] - ec[m]));
    if (worst <= *tol && dconv <= *tol) break;
    if (!s.eq.empty() && !equilibrate(s, f, base, e)) break;
    worst = HUGE_VAL;
  }
  *t = T;
  *vf = phi;
  if (alpha) {
    const Real* a = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::RAREA) - 1));
    std::copy(a, a + n, alpha);
  }
  for (size_t m = 0; m < s.eq.size(); ++m) extent[s.eq[m] - 1] = e[m];
  for (size_t m = 0; m < s.conv.size(); ++m) extent[s.conv[m] - 1] = ec[m];
  if (!(worst <= *tol)) *status = -20;
}
