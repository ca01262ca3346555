// A user library of rate-based transfer correlations, reaction kinetics and segment sizing, as a
// user would write one for `USER-ROUTINES` (docs/input.md). The tests build it as a shared
// library and load it through the input file; its correlations restate published ones, so a
// column that uses them must be the column of the built-in correlation of the same name.
//
// Each routine receives 80 references (KDX_USER_PARAMS) and reads its own leading ones; beside
// each routine the library declares how many that is (`<routine>_nargs`, with the linkage the
// one-line `extern "C"` gives it: a const in a braced block would stay inside the library), which
// the host checks against the kind of routine the input names it for.
#include <algorithm>
#include <cmath>

#include "engine/dms/docall.h"
#include "engine/du/du.h"
#include "engine/rxn/userkin.h"

namespace {

using kdx::Int;
using kdx::Real;

constexpr Real kGravity = 9.81;  // m/s2, as the built-in correlations take it

Real& rv(void** a, int k) { return *static_cast<Real*>(a[k - 1]); }
Int iv(void** a, int k) { return *static_cast<Int*>(a[k - 1]); }
// The k-th real or integer user parameter (from 1); NaN when fewer are given, so that the column
// fails rather than run on a constant the input did not give.
Real real_param(void** a, int count_at, int first_at, int k) {
  return iv(a, count_at) >= k ? static_cast<Real*>(a[first_at - 1])[k - 1] : std::nan("");
}
Real int_param(void** a, int count_at, int first_at, int k) {
  return iv(a, count_at) >= k ? Real(static_cast<Int*>(a[first_at - 1])[k - 1]) : std::nan("");
}

// Onda, Takeuchi & Okumoto, J. Chem. Eng. Japan 1 (1968) 56: the wetted area of a random packing,
// aw/a = 1 - exp(-1.45 (sigc/sigma)^0.75 ReL^0.1 FrL^-0.05 WeL^0.2).
Real onda_wetted_area(Real at, Real sigc, Real sigma, Real viscl, Real rhol, Real ul, Real c) {
  const Real rel = rhol * ul / (viscl * at), frl = ul * ul * at / kGravity, wel = rhol * ul * ul / (sigma * at);
  return at * (1.0 - std::exp(-c * std::pow(sigc / sigma, 0.75) * std::pow(rel, 0.1) * std::pow(frl, -0.05) *
                              std::pow(wel, 0.2)));
}

// Bennett, Agrawal & Cook, AIChE J. 29 (1983) 434: relative froth density and clear-liquid height
// of a tray.
Real bennett_clear_liquid(Real uvb, Real rhol, Real rhov, Real hw, Real qpass, Real lw) {
  const Real alpha =
      std::max(std::exp(-12.55 * std::pow(uvb * std::sqrt(rhov / std::fabs(rhol - rhov)), 0.91)), 1.0e-20);
  const Real c = 0.5 + 0.438 * std::exp(-static_cast<Real>(137.8f) * hw);
  return alpha * (hw + c * std::pow(qpass / (lw * alpha), 0.67));
}

}  // namespace

extern "C" {

// Mass transfer. Packings: Onda (1968), kL = CL (L'/(aw muL))^2/3 ScL^-1/2 (a dp)^0.4
// (rhoL/(muL g))^-1/3 and kV = CV (V'/(a muV))^0.7 ScV^1/3 (a dp)^-2 a DV, CV taken as CS below a
// nominal size of NS mm; real parameters CL, CV, CS (Onda: 0.0051, 5.23, 2.0), integer parameter NS
// (15).
// Trays: the AIChE Bubble-Tray Design Manual (1958), NG = (0.776 + 4.57 hw - 0.238 F +
// 104.8 Q/lw)/ScV^0.5 and NL = 19700 DL^0.5 (0.4 F + 0.17) tL on Bennett's clear liquid.
// Returned: the factor K and exponent n with K D^n = k a V c (kmol/s).
extern "C" const long long example_mtc_nargs = 55;
void example_mtc(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  const Real flowl = rv(a, 7), flowv = rv(a, 9), amwl = rv(a, 13), amwv = rv(a, 14), viscl = rv(a, 15),
             rhoml = rv(a, 16), viscv = rv(a, 18), rhomv = rv(a, 19), aw = rv(a, 20);
  const Real rhol = amwl * rhoml, rhov = amwv * rhomv;
  const bool vapour = iv(a, 51) == 1;
  Real& factor = rv(a, 21);
  Real& exponent = rv(a, 22);
  if (iv(a, 23) == 1) {
    const Real acol = rv(a, 25), hseg = rv(a, 27), dnom = rv(a, 28), at = rv(a, 29);
    const Real ul = flowl / acol / rhoml, uv = flowv / acol / rhomv;
    if (!vapour) {
      const Real cl = real_param(a, 54, 55, 1);
      const Real kl0 = cl * std::pow(rhol * ul / (aw * viscl), 2.0 / 3.0) * std::pow(dnom * at, 0.4) /
                       std::pow(rhol / (kGravity * viscl), 1.0 / 3.0);
      factor = rhoml * acol * kl0 * aw * hseg / std::sqrt(viscl / rhol), exponent = 0.5;
    } else {
      const Real small = int_param(a, 52, 53, 1);
      const Real c = std::isnan(small)        ? small
                     : dnom * 1000.0 >= small ? real_param(a, 54, 55, 2)
                                              : real_param(a, 54, 55, 3);
      const Real rev = uv * rhov / viscv / at;
      factor = std::pow(viscv / rhov, 1.0 / 3.0) * at * rhomv * acol * aw * hseg * std::pow(rev, 0.7) * c /
               ((at * dnom) * (at * dnom));
      exponent = 2.0 / 3.0;
    }
    return;
  }
  const Real hw = rv(a, 39), aact = rv(a, 41), lw = rv(a, 44);
  const Int npass = iv(a, 43);
  const Real uvb = flowv / (rhomv * aact), q = flowl / (rhoml * Real(npass));
  if (!vapour) {
    const Real rhovs = std::min(rhov, 0.9 * rhol);
    const Real hl = bennett_clear_liquid(uvb, rhol, rhovs, hw, q, lw);
    factor = 19700.0 * rhoml * aact * (0.4 * uvb * std::sqrt(rhovs) + 0.17) * hl, exponent = 0.5;
  } else {
    const Real fixed = static_cast<Real>(4.57f) * hw + static_cast<Real>(0.776f) + static_cast<Real>(104.8f) * q / lw;
    const Real bracket = std::max(fixed - static_cast<Real>(0.238f) * uvb * std::sqrt(rhov), 0.1 * fixed);
    factor = rhomv * uvb * aact * bracket / std::sqrt(viscv / rhov), exponent = 0.5;
  }
}

// Interfacial area per unit volume of a random packing: Onda's wetted area, with its constant
// 1.45 as the first real parameter.
extern "C" const long long example_area_nargs = 52;
void example_area(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  const Real flowl = rv(a, 7), amwl = rv(a, 13), viscl = rv(a, 15), rhoml = rv(a, 16), sigma = rv(a, 17);
  const Real acol = rv(a, 23), at = rv(a, 27), sigc = rv(a, 28);
  rv(a, 20) = onda_wetted_area(at, sigc, sigma, viscl, amwl * rhoml, flowl / acol / rhoml, real_param(a, 51, 52, 1));
}

// Heat transfer: the Chilton-Colburn analogy, h = cp rho k (alpha/D)^2/3 with alpha = lambda/(rho cp),
// returned as the factor cp alpha^2/3 on the phase's mass-transfer factor (exponent 1) and its
// diffusivity (exponent -2/3); the phase's properties are the call's (13-17).
extern "C" const long long example_htc_nargs = 34;
void example_htc(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  const Real rhom = rv(a, 15), cpm = rv(a, 16), cond = rv(a, 17);
  const Real alpha = cond / (rhom * cpm);
  rv(a, 18) = cpm * std::pow(alpha, 2.0 / 3.0), rv(a, 19) = 1.0, rv(a, 20) = -2.0 / 3.0;
}

// Holdup of a packing: Billet & Schultes, Chem. Eng. Technol. 16 (1993), below the loading point,
// hL = (12 muL uL a^2/(g rhoL))^1/3 (g = 9.80665 m/s2), held at 0.75 of the void fraction for a
// flooded bed; returned as the liquid's volume on the stage and the vapour's (term 0), with no
// vapour term on the liquid (term 1).
extern "C" const long long example_holdup_nargs = 47;
void example_holdup(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  const Real flowl = rv(a, 2), amwl = rv(a, 4), viscl = rv(a, 6), rhoml = rv(a, 7);
  const Real acol = rv(a, 16), hseg = rv(a, 18), at = rv(a, 20), eps = rv(a, 24);
  const Real ul = flowl / (rhoml * acol);
  Real h = std::cbrt(12.0 / 9.80665 * viscl * ul * at * at / (amwl * rhoml));
  if (h >= eps) h = 0.75 * eps;
  const Real vol = acol * hseg;
  rv(a, 11) = h * vol, rv(a, 12) = vol * (eps - h), rv(a, 13) = 0.0;
}

// A mass-transfer routine declared with the area's argument count: the host refuses it for
// MTRFC-CORR.
extern "C" const long long example_misdeclared_nargs = 52;
void example_misdeclared(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  rv(a, 21) = 0.0;
}

// A routine that declares no argument count.
void example_undeclared(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  rv(a, 21) = 0.0;
}

// n-Butane -> isobutane in the liquid, first order in n-butane, r = k0 exp(-E/(R T)) x liquid
// hold-up x x(n-butane) with k0 = 50 1/s and E = 3e7 J/kmol: the built-in law of
// examples/butane-isomerisation-rate-based.toml. Components in that file's order (isobutane,
// n-butane, n-pentane).
extern "C" const long long example_isomerisation_nargs = 3;
void example_isomerisation(const kdx::rxn::KineticsState& s, Real* gen, Real* rates) {
  constexpr Real k0 = 50.0, e = 3.0e7, r = 8314.46261815324;
  const Real rate = k0 * std::exp(-e / (r * s.tl)) * s.hl * s.x[1];
  for (Int i = 0; i < s.nc; ++i) gen[i] = 0.0;
  gen[0] = rate, gen[1] = -rate;
  rates[0] = rate;
}

// A column segment's tray diameter at 70 % of flood, where the engine's segment sizing takes 80 %:
// at the same vapour the net area grows as 0.8 / 0.7 and the diameter as its square root. The
// segment's block of the size results (argument 37) starts at its second word.
extern "C" const long long example_sizing_nargs = 37;
void example_sizing(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  Real& d = static_cast<Real*>(a[36])[kdx::udlsiz::DIAMETER - 2];
  if (d > 0.0 && d < 1e35) d *= std::sqrt(0.8 / 0.7);
}

// Liquid-liquid K-values x2/x1 by the expression sets' own law, ln KLL = A + B/T + C ln T + D T,
// with A, B, C, D of each column component in turn as the real parameters (4 N of them); on the
// mole basis.
extern "C" const long long example_kll_nargs = 18;
void example_kll(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  const Real t = rv(a, 1);
  const Int n = iv(a, 5);
  Real* kll = static_cast<Real*>(a[9]);
  for (Int i = 0; i < n; ++i) {
    Real c[4];
    for (int q = 0; q < 4; ++q) c[q] = real_param(a, 15, 16, int(4 * i + q + 1));
    kll[i] = std::exp(c[0] + c[1] / t + c[2] * std::log(t) + c[3] * t);
  }
  if (a[17] != nullptr) *static_cast<Int*>(a[17]) = 0;
}

}  // extern "C"
