// Property monitor entries: map a component list and a property-option record onto the loaded
// mixture, evaluate, and hand back values with the request-code conventions of ppmon.h.
#include "engine/props/ppmon.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/ppstub/records.h"
#include "engine/props/henry_sets.h"
#include "engine/props/kept.h"
#include "engine/props/mixdata.h"
#include "engine/props/electrolyte.h"
#include "engine/props/ions.h"
#include "engine/props/ppbase.h"
#include "engine/props/thermo.h"

using kdx::Int;
using kdx::Real;

extern "C" {
// enthalpy() leaves the ideal-gas enthalpy of the composition in word 1 of this record and its
// heat capacity in word 2. Both phases write the same words, so they describe the latest
// successful enthalpy evaluation.
kdx::Record<4> PPMON_IGMX;
kdx::Record<4> PPMON_IGSAVE;
kdx::Record<4> PPMON_UPPFWT;
kdx::Record<30> PPMON_UPPCK;
}

namespace {

// The working state of one entry call. pos and n follow the caller's list, while x follows the
// component order of the mixture, so a result per mixture component is read through pos before it
// goes back to the caller. pseudo comes first and lives as long as the context, so it covers each
// evaluation made with it.
struct Ctx {
  // A stage phase without a root of its own keeps its character, where the host asks for it.
  kdx::props::PseudoRoots pseudo{kdx::props::monitor_pseudo_roots()};
  // Borrowed from option_set() and not released here.
  const kdx::props::Mixture* m = nullptr;
  int n = 0;
  // Zero-based: a list idx of {3, 1} gives pos {2, 0}.
  std::vector<int> pos;     // mixture position of each listed component
  std::vector<double> x;    // composition over the whole mixture
};

// Resolves the mixture of the option record and spreads the composition over it.
int prepare(const Int* n, const Int* idx, const Real* comp, const Int* opt, Ctx& c) {
  // A missing option record is read as option set 0. The order of the checks matters: nothing in
  // the context may be used unless this function returned kOk, since n, pos and x are filled in
  // steps and an early return leaves them incomplete.
  c.m = kdx::props::option_set(opt ? opt[0] : 0);
  if (!c.m) return kdx::props::kNoMixture;
  if (!n || *n < 1 || !idx) return kdx::props::kBadSize;
  const int nc = c.m->nc();
  c.n = static_cast<int>(*n);
  c.pos.resize(c.n);
  c.x.assign(nc, 0.0);
  for (int k = 0; k < c.n; ++k) {
    const Int i = idx[k];
    if (i < 1 || i > nc) return kdx::props::kUnknownComponent;
    c.pos[k] = static_cast<int>(i - 1);
    // A null composition is allowed and leaves x all zero, which suits a caller that needs just
    // the positions, as PPMON_GMACAL does.
    if (comp) {
      if (!std::isfinite(comp[k])) return kdx::props::kBadComposition;
      // Added rather than assigned, so a component listed twice keeps its whole amount: idx {2, 2}
      // with amounts {0.3, 0.2} gives x[1] = 0.5, and both list entries then read the same
      // position. Amounts are neither normalised nor tested for sign here.
      c.x[i - 1] += comp[k];
    }
  }
  return kdx::props::kOk;
}

// Request codes: 1 asks for the value, 2 for the temperature derivative, 3 for both. A null code
// asks for nothing, as does any other number.
bool value(const Int* code) { return code && (*code == 1 || *code == 3); }
bool deriv(const Int* code) { return code && (*code == 2 || *code == 3); }
bool any(const Int* code) { return value(code) || deriv(code); }

// Exponential with its argument held within plus or minus the limit in word 7 of the flash
// globals, or 700 when that word is not positive. A double overflows just below exp(710), so at
// 700 the result stays finite, and at -700 it stays above zero and can still be a divisor.
double clip_exp(double v) {
  const double lim = PPBASE_XFLSHZ.r(7) > 0 ? PPBASE_XFLSHZ.r(7) : 700.0;
  return std::exp(std::clamp(v, -lim, lim));
}

void put(Int* status, int st) {
  if (status) *status = st;
}

// Fugacity coefficients of the listed components; on failure 1 and 0.
int phis(const Ctx& c, kdx::props::Phase ph, Real t, Real p, const Int* code, Real* phi, Real* dphi) {
  const int nc = c.m->nc();
  std::vector<double> lp(nc, 0.0), lt(nc, 0.0);
  // Derivatives need both the request and a place to put them. Otherwise lnphi gets an empty span
  // in place of lt, and the loop below does not touch dphi.
  const bool d = deriv(code) && dphi;
  const int st = c.m->lnphi(ph, t, p, c.x, lp, d ? std::span<double>(lt) : std::span<double>());
  // The logarithms are left under item 50 for a liquid and 56 for a vapour, numbered by place in
  // the caller's list. This happens whatever the request code is, so a call that asks for no
  // output still renews the item.
  const int item = ph == kdx::props::Phase::Liquid ? 50 : 56;
  kdx::props::detail::keep_clear(item);
  for (int k = 0; k < c.n; ++k) {
    const int i = c.pos[k];
    const double f = st == kdx::props::kOk ? clip_exp(lp[i]) : 1.0;
    // The logarithm is kept as the model gave it, before the limit of clip_exp. After a failure it
    // is 0, which matches the coefficient of 1 returned to the caller.
    kdx::props::detail::keep(item, k + 1, st == kdx::props::kOk ? lp[i] : 0.0);
    if (value(code) && phi) phi[k] = f;
    // The model gives the slope of the logarithm, so it is multiplied by the coefficient: phi 0.5
    // with a slope of 0.02 per kelvin gives 0.01.
    if (d) dphi[k] = st == kdx::props::kOk ? f * lt[i] : 0.0;
  }
  return st;
}

// Enthalpy with its slope; leaves the ideal-gas, departure and mixture records of the phase.
int enthalpy(const Ctx& c, kdx::props::Phase ph, Real t, Real p, double& h, double& dh) {
  h = dh = 0;
  // Word 1 of this record equal to 1 asks for the component enthalpies as well. Otherwise hx has
  // no elements and the mixture call gets an empty array.
  const bool keep = PPSTUB_OLIDDX.i(1) == 1;
  std::vector<double> hx(keep ? c.m->nc() : 0);
  const int st = c.m->enthalpy(ph, t, p, c.x, h, &dh, hx);
  // Leaving here keeps the phase records as they were, so after a failure they still hold the
  // values of an earlier evaluation and the status must be looked at first.
  if (st != kdx::props::kOk) return st;
  if (keep) {
    const int item = ph == kdx::props::Phase::Vapour ? 91 : 92;
    kdx::props::detail::keep_clear(item);
    // Numbered by position in the mixture plus 1, unlike the fugacity items of phis(), which are
    // numbered by place in the list.
    for (int k = 0; k < c.n; ++k) kdx::props::detail::keep(item, c.pos[k] + 1, hx[c.pos[k]]);
  }
  double s = 0, hig = 0, cpig = 0;
  // x may hold amounts that do not add up to 1, so the ideal-gas sums use fractions: amounts {1,
  // 3} weigh as 0.25 and 0.75. Entries at or below zero are skipped before the division, so an
  // all-zero composition never divides by zero.
  for (double v : c.x) s += v;
  for (int i = 0; i < c.m->nc(); ++i) {
    if (c.x[i] <= 0) continue;
    hig += c.x[i] / s * c.m->h_ig(i, t);
    cpig += c.x[i] / s * c.m->cp_ig(i, t);
  }
  PPMON_IGMX.r(1) = hig;
  PPMON_IGMX.r(2) = cpig;
  // References, not copies: the assignments below write straight into the global record of the
  // phase. The departure is the real enthalpy less the ideal-gas one, so h = -250 with hig = -200
  // leaves -50 in word 1 of the SP record and -250 in word 1 of the MP record.
  auto& sp = ph == kdx::props::Phase::Vapour ? PPBASE_SPVAP : PPBASE_SPLIQ;
  auto& mp = ph == kdx::props::Phase::Vapour ? PPBASE_MPVAP : PPBASE_MPLIQ;
  sp.r(1) = h - hig;
  sp.r(2) = dh - cpig;
  mp.r(1) = h;
  mp.r(2) = dh;
  return kdx::props::kOk;
}

// Solid of each component: the pure liquid less the heat of fusion; ideal mixture of solids.
int solid(const Ctx& c, Real t, Real p, double& h, double& dh, double& s, double& ds, double& v, double& dv) {
  // Zeroed before any check, so each early return hands back zeros. PPMON_ENTHS relies on this,
  // because it passes four variables without a starting value.
  h = dh = s = ds = v = dv = 0;
  if (!(t > 0) || !std::isfinite(t) || !(p > 0) || !std::isfinite(p)) return kdx::props::kBadState;
  double sum = 0;
  // Negative amounts count as zero and the rest are scaled to add up to 1: {2, -1, 2} becomes
  // {0.5, 0, 0.5}. A composition with nothing positive in it is refused, which keeps the division
  // by sum valid.
  for (double q : c.x) sum += std::max(q, 0.0);
  if (!(sum > 0)) return kdx::props::kBadComposition;
  const auto& d = *c.m->data();
  for (int i = 0; i < c.m->nc(); ++i) {
    const double xi = std::max(c.x[i], 0.0) / sum;
    if (xi <= 0) continue;
    const auto& k = *d.c[i];
    double cp = 0, dhv = 0, dvl = 0;
    const double hig = kdx::props::detail::h_ig(k, t, &cp);
    const double hv = kdx::props::detail::hvap(k, t, &dhv);
    // From ideal gas to liquid by the heat of vaporisation at t, then to solid by the heat of
    // fusion. The heat of fusion is a constant of the component, so it adds nothing to the slope
    // on the next line.
    h += xi * (hig - hv - k.hfus);
    dh += xi * (cp - dhv);
    // Without a melting point the temperature itself takes its place, and t was checked to be
    // positive, so the divisor below is too. At the melting point the fusion terms cancel in h - T
    // s: 6000 J/kmol at 300 K takes 20 from the entropy, and 6000 - 300 * 20 = 0.
    const double tm = k.tm > 0 ? k.tm : t;
    double slT = 0;
    s += xi * (kdx::props::detail::s_liq(k, t, &slT) - k.hfus / tm);
    ds += xi * slT;
    double vi = 0, dvi = 0;
    if (k.rhos.present()) {
      double dr = 0;
      // The correlation gives a density, so the volume is its inverse and the slope follows from
      // the chain rule: a density of 20 falling by 0.01 per kelvin gives a volume of 0.05 and a
      // slope of 0.01 / 400 = 2.5e-5.
      const double r = k.rhos.eval(t, &dr);
      if (r > 0) {
        vi = 1 / r;
        dvi = -dr / (r * r);
      }
    }
    // No solid density curve, or one that is not positive at t: the pure liquid volume and its
    // slope are used together, so that value and derivative belong to the same curve.
    if (vi <= 0) vi = kdx::props::detail::vliq(k, t, &dvl), dvi = dvl;
    v += xi * vi;
    dv += xi * dvi;
  }
  return kdx::props::kOk;
}

// The five thermodynamic properties of a phase with the request codes of the monitor.
void thermo(kdx::props::Phase ph, const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx,
            const Int* opt, const Int* cphi, const Int* ch, const Int* cs, const Int* cg, const Int* cv, Real* phi,
            Real* h, Real* s, Real* g, Real* v, Real* dphi, Real* dh, Real* ds, Real* dg, Real* dv, Int* status,
            bool is_solid = false) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  double hh = 0, hT = 0, ss = 0, sT = 0, vv = 0, vT = 0;
  // The Gibbs energy is built from the other two as h - T s, so a request for it alone still
  // evaluates both enthalpy and entropy.
  const bool need_h = any(ch) || any(cg), need_s = any(cs) || any(cg);
  if (st == kdx::props::kOk) {
    if (any(cphi)) {
      // Solids have no fugacity model here, so the coefficient is 1 and its slope 0, without any
      // evaluation.
      if (is_solid) {
        for (int k = 0; k < c.n; ++k) {
          if (value(cphi) && phi) phi[k] = 1.0;
          if (deriv(cphi) && dphi) dphi[k] = 0.0;
        }
      } else if (int s1 = phis(c, ph, *t, *p, cphi, phi, dphi); s1 != kdx::props::kOk) {
        st = s1;
      }
    }
    if (is_solid) {
      // One call gives all three solid properties, so it runs once if any of them is asked for.
      if (need_h || need_s || any(cv))
        if (int s1 = solid(c, *t, *p, hh, hT, ss, sT, vv, vT); s1 != kdx::props::kOk) st = s1;
    } else {
      // A failure does not stop the evaluations after it, and a later failure replaces the status
      // of an earlier one. Whichever fails, the scalar results are all zeroed below, while
      // coefficients already written by phis() stay as they are.
      if (need_h)
        if (int s1 = enthalpy(c, ph, *t, *p, hh, hT); s1 != kdx::props::kOk) st = s1;
      if (need_s)
        if (int s1 = c.m->entropy(ph, *t, *p, c.x, ss, &sT); s1 != kdx::props::kOk) st = s1;
      if (any(cv))
        if (int s1 = c.m->volume(ph, *t, *p, c.x, vv, &vT); s1 != kdx::props::kOk) st = s1;
    }
  } else if (any(cphi)) {
    // prepare() may have failed before it set c.n, so the loop counts with the caller's own length
    // after a null test.
    for (int k = 0; n && k < *n; ++k) {
      if (value(cphi) && phi) phi[k] = 1.0;
      if (deriv(cphi) && dphi) dphi[k] = 0.0;
    }
  }
  if (st != kdx::props::kOk) hh = hT = ss = sT = vv = vT = 0;
  // A zero temperature after a failure makes the Gibbs terms zero too, and t is not read, which
  // matters if its own state is what failed.
  const double T = st == kdx::props::kOk ? *t : 0.0;
  auto out = [](const Int* code, Real* val, Real* der, double a, double b) {
    if (value(code) && val) *val = a;
    if (deriv(code) && der) *der = b;
  };
  out(ch, h, dh, hh, hT);
  out(cs, s, ds, ss, sT);
  // The slope is the product rule on h - T s. With h = 1000, s = 2 and T = 300 the value is 400;
  // with hT = 30 and sT = 0.1 the slope is 30 - 2 - 30 = -2, that is -s, as it must be when hT = T
  // sT.
  out(cg, g, dg, hh - T * ss, hT - ss - T * sT);
  out(cv, v, dv, vv, vT);
  put(status, st);
}

// A mixture property and its temperature derivative, as the enthalpy and volume entries return
// them: zero values with the status when the property cannot be evaluated.
template <class Eval>
void scalar_entry(const Real* x, const Int* n, const Int* idx, const Int* opt, const Int* code, Real* v, Real* dv,
                  Int* status, Eval eval) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  double vv = 0, vT = 0;
  // The evaluation is skipped when nothing is asked for, but the status of prepare() is still
  // returned, so a bad list is reported even then.
  if (st == kdx::props::kOk && any(code)) st = eval(c, vv, vT);
  if (st != kdx::props::kOk) vv = vT = 0;
  if (value(code) && v) *v = vv;
  if (deriv(code) && dv) *dv = vT;
  put(status, st);
}

// Goes through enthalpy() rather than the mixture directly, so a successful call with a request
// code of 1 to 3 also renews the ideal-gas, departure and mixture records of the phase.
void enth_entry(kdx::props::Phase ph, const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx,
                const Int* opt, const Int* code, Real* h, Real* dh, Int* status) {
  scalar_entry(x, n, idx, opt, code, h, dh, status,
               [&](Ctx& c, double& v, double& vT) { return enthalpy(c, ph, *t, *p, v, vT); });
}

void vol_entry(kdx::props::Phase ph, const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx,
               const Int* opt, const Int* code, Real* v, Real* dv, Int* status) {
  scalar_entry(x, n, idx, opt, code, v, dv, status,
               [&](Ctx& c, double& vv, double& vT) { return c.m->volume(ph, *t, *p, c.x, vv, &vT); });
}

// Separate from scalar_entry because the results are arrays with a neutral value of 1 instead of
// 0, and because phis() must run even without a request code to renew the kept logarithms.
void fug_entry(kdx::props::Phase ph, const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx,
               const Int* opt, const Int* code, Real* phi, Real* dphi, Int* status) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  if (st == kdx::props::kOk) {
    st = phis(c, ph, *t, *p, code, phi, dphi);
  } else {
    for (int k = 0; n && k < *n; ++k) {
      if (value(code) && phi) phi[k] = 1.0;
      if (deriv(code) && dphi) dphi[k] = 0.0;
    }
  }
  put(status, st);
}

enum class Transport { Viscosity, Conductivity };

// No request code and no derivative here: the property is evaluated on each call with a valid
// list, and a failure gives 0 with the status.
void transport_entry(Transport what, kdx::props::Phase ph, const Real* t, const Real* p, const Real* x, const Int* n,
                     const Int* idx, const Int* opt, Real* val, Int* status) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  double v = 0;
  if (st == kdx::props::kOk)
    st = what == Transport::Viscosity ? c.m->viscosity(ph, *t, *p, c.x, v) : c.m->conductivity(ph, *t, *p, c.x, v);
  if (val) *val = st == kdx::props::kOk ? v : 0.0;
  put(status, st);
}

void diffusion_entry(kdx::props::Phase ph, const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx,
                     const Int* opt, Real* dif, Int* status) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  // nc stays 0 after a failed prepare(), which leaves d empty. The copy loop tests the status
  // before it indexes d or pos, so neither is read in that case.
  const int nc = st == kdx::props::kOk ? c.m->nc() : 0;
  std::vector<double> d(static_cast<size_t>(nc) * nc, 0.0);
  if (st == kdx::props::kOk) st = c.m->diffusivity(ph, *t, *p, c.x, d);
  if (dif && n && *n > 0) {
    const int nn = static_cast<int>(*n);
    // Both matrices are stored by columns, but d covers the whole mixture and dif just the list.
    // With two listed components at positions {2, 0} of a mixture of three, dif[0 + 1 * 2] takes
    // d[2 + 0 * 3].
    for (int k = 0; k < nn; ++k)
      for (int l = 0; l < nn; ++l) dif[k + l * nn] = st == kdx::props::kOk ? d[c.pos[k] + c.pos[l] * nc] : 0.0;
  }
  put(status, st);
}

// One named property of the property-set interface, evaluated on the whole mixture.
struct Named {
  std::string base, suffix;
};

// Reads one fixed-width name that is padded with blanks or null characters and splits it at the
// first dot: "hmx.dt  " becomes base HMX and suffix DT. A second dot stays in the suffix, which
// known() then refuses.
Named parse_name(const char* p, int len) {
  std::string s(p, static_cast<size_t>(len));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  s.erase(0, s.find_first_not_of(' '));
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const auto dot = s.find('.');
  if (dot == std::string::npos) return {s, ""};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// Names must pass here before they are evaluated: scalar() takes any base it does not recognise as
// the surface tension, and evaluate() takes the suffixes it does not test for as a composition
// derivative.
bool known(const Named& q) {
  const bool base = q.base == "PHIMX" || q.base == "HMX" || q.base == "VMX" || q.base == "MUMX" || q.base == "KMX" ||
                    q.base == "SIGMAMX";
  const bool suf = q.suffix.empty() || q.suffix == "DN" || q.suffix == "DX" || q.suffix == "DT" || q.suffix == "DP";
  return base && suf;
}

// Must agree with the number of values evaluate() writes, because PPMON_CALPRP places the blocks
// by it. For three components PHIMX and PHIMX.DT take 3, PHIMX.DN takes 9, HMX.DN takes 3 and
// HMX.DT takes 1.
int block_size(const Named& q, int n) {
  if (q.base == "PHIMX") return (q.suffix == "DN" || q.suffix == "DX") ? n * n : n;
  return (q.suffix == "DN" || q.suffix == "DX") ? n : 1;
}

// Scalar mixture property by name at (T, P, composition over the mixture).
int scalar(const kdx::props::Mixture& m, const std::string& base, kdx::props::Phase ph, double T, double P,
           const std::vector<double>& x, double& v) {
  // Receives the temperature slope that the enthalpy and volume calls return; it is dropped, since
  // the callers of this function want just the value.
  double d = 0;
  if (base == "HMX") return m.enthalpy(ph, T, P, x, v, &d);
  if (base == "VMX") return m.volume(ph, T, P, x, v, &d);
  if (base == "MUMX") return m.viscosity(ph, T, P, x, v);
  if (base == "KMX") return m.conductivity(ph, T, P, x, v);
  return m.surface_tension(T, P, x, v);
}

// Values of one named property of the listed components into out (block_size values).
// The fugacity coefficients of one call, worked out once for every PHIMX name the call asks
// for, with only the derivatives one of them needs: the Newton Jacobian asks for the values and
// their temperature and mole-number derivatives together, and the composition derivatives of a
// wide mixture cost more than the values.
struct PhiOnce {
  // Which derivatives are wanted is settled by the constructor from the whole name list, before
  // the first evaluation. An object serves one state: get() does not compare T, P or x with those
  // of the first call, so it must not be reused for another.
  bool dt = false, dp = false, dn = false, done = false;
  int st = kdx::props::kOk;
  std::vector<double> lp, lt, lP, ln;

  explicit PhiOnce(const std::vector<Named>& q) {
    for (const Named& e : q) {
      if (e.base != "PHIMX") continue;
      dt = dt || e.suffix == "DT";
      dp = dp || e.suffix == "DP";
      dn = dn || e.suffix == "DN" || e.suffix == "DX";
    }
  }
  int get(const kdx::props::Mixture& m, kdx::props::Phase ph, double T, double P, const std::vector<double>& x) {
    if (done) return st;
    const size_t nc = static_cast<size_t>(m.nc());
    // A vector left empty tells lnphi that its derivative is not wanted. The mole-number
    // derivatives need nc * nc places, the others nc.
    lp.assign(nc, 0.0), lt.assign(dt ? nc : 0, 0.0), lP.assign(dp ? nc : 0, 0.0), ln.assign(dn ? nc * nc : 0, 0.0);
    st = m.lnphi(ph, T, P, x, lp, lt, lP, ln);
    // Set after a failure as well, so the stored status is returned to later names without a
    // second attempt.
    done = true;
    return st;
  }
};

// The mixture enthalpy of one call, likewise worked out once for its value, its temperature slope
// and (when a composition derivative is asked) the partial molar enthalpies: each evaluation
// integrates every component's heat capacity, and the Newton Jacobian asks for all three.
struct HOnce {
  bool dn = false, done = false;
  int st = kdx::props::kOk;
  double h = 0, hT = 0;
  std::vector<double> hx;

  explicit HOnce(const std::vector<Named>& q) {
    // DN and DX both need the partial molar enthalpies. Names with another base are passed over,
    // as they do not use this result.
    for (const Named& e : q) dn = dn || (e.base == "HMX" && (e.suffix == "DN" || e.suffix == "DX"));
  }
  int get(const kdx::props::Mixture& m, kdx::props::Phase ph, double T, double P, const std::vector<double>& x) {
    if (done) return st;
    hx.assign(dn ? static_cast<size_t>(m.nc()) : 0, 0.0);
    st = m.enthalpy(ph, T, P, x, h, &hT, hx);
    done = true;
    return st;
  }
};

// Coefficients and enthalpies come from the two shared results, volume derivatives from one
// analytic call, and what is left from central differences. The caller must have checked the name
// and sized out with block_size().
int evaluate(const Ctx& c, const Named& q, kdx::props::Phase ph, double T, double P, double* out, PhiOnce& phi,
             HOnce& hmx) {
  const kdx::props::Mixture& m = *c.m;
  const int nc = m.nc(), n = c.n;
  if (q.base == "PHIMX") {
    const int st = phi.get(m, ph, T, P, c.x);
    if (st != kdx::props::kOk) return st;
    const std::vector<double>&lp = phi.lp, &lt = phi.lt, &lP = phi.lP, &ln = phi.ln;
    for (int k = 0; k < n; ++k) {
      const int i = c.pos[k];
      const double f = clip_exp(lp[i]);
      if (q.suffix.empty()) out[k] = f;
      if (q.suffix == "DT") out[k] = f * lt[i];
      if (q.suffix == "DP") out[k] = f * lP[i];
      // Stored by columns: the derivative of coefficient k with respect to component l goes to
      // out[k + l * n], so with two components k = 0 and l = 1 is out[2]. The columns of ln are nc
      // long, since it covers the whole mixture.
      if (q.suffix == "DN" || q.suffix == "DX")
        for (int l = 0; l < n; ++l) out[k + l * n] = f * ln[i + c.pos[l] * nc];
    }
    return kdx::props::kOk;
  }
  // The pressure derivative is left out because HOnce does not hold it; HMX.DP falls through to
  // the central differences below.
  if (q.base == "HMX" && q.suffix != "DP") {
    const int st = hmx.get(m, ph, T, P, c.x);
    if (st != kdx::props::kOk) return st;
    // The composition derivative is that of the molar enthalpy at a total of 1 kmol, which is the
    // partial molar enthalpy less the mixture's: 120 against 100 gives 20.
    if (q.suffix.empty()) out[0] = hmx.h;
    else if (q.suffix == "DT") out[0] = hmx.hT;
    else
      for (int k = 0; k < n; ++k) out[k] = hmx.hx[c.pos[k]] - hmx.h;
    return kdx::props::kOk;
  }
  double v = 0;
  // Evaluated at the base point even when a derivative is asked for, so a state that cannot be
  // evaluated is reported before any step is taken from it.
  int st = scalar(m, q.base, ph, T, P, c.x, v);
  if (st != kdx::props::kOk) return st;
  if (q.suffix.empty()) {
    out[0] = v;
    return kdx::props::kOk;
  }
  // The volume model gives its own slopes and partial molar volumes, so no differences are needed.
  // The composition derivative is again the partial molar value less the molar one.
  if (q.base == "VMX") {
    double vv = 0, vT = 0, vP = 0;
    std::vector<double> vbar(nc);
    st = m.volume(ph, T, P, c.x, vv, &vT, &vP, vbar);
    if (q.suffix == "DT") out[0] = vT;
    else if (q.suffix == "DP") out[0] = vP;
    else
      for (int k = 0; k < n; ++k) out[k] = vbar[c.pos[k]] - vv;
    return st;
  }
  // The rest by central differences of the mixture property.
  double sum = 0;
  for (double xi : c.x) sum += xi;
  if (q.suffix == "DT" || q.suffix == "DP") {
    // The temperature step is 0.001 K up to 1000 K and grows in proportion above, to 0.002 K at
    // 2000 K. The pressure step is a fixed fraction, about 1 N/m2 at 101325 N/m2, so it never
    // takes a positive pressure below zero.
    const double h = q.suffix == "DT" ? 1e-3 * std::max(1.0, T * 1e-3) : 1e-5 * P;
    double a = 0, b = 0;
    const double Ta = q.suffix == "DT" ? T + h : T, Tb = q.suffix == "DT" ? T - h : T;
    const double Pa = q.suffix == "DP" ? P + h : P, Pb = q.suffix == "DP" ? P - h : P;
    if ((st = scalar(m, q.base, ph, Ta, Pa, c.x, a)) != kdx::props::kOk) return st;
    if ((st = scalar(m, q.base, ph, Tb, Pb, c.x, b)) != kdx::props::kOk) return st;
    out[0] = (a - b) / (2 * h);
    return kdx::props::kOk;
  }
  for (int k = 0; k < n; ++k) {   // d/dn_k at 1 kmol
    const double h = 1e-6;
    std::vector<double> xp(c.x), xm(c.x);
    // Scaled to a total of 1 first, so the step h means the same for amounts of any size. The
    // total is not brought back to 1 after the step: the amount of one component changes while the
    // others stay.
    for (auto& e : xp) e /= sum;
    for (auto& e : xm) e /= sum;
    xp[c.pos[k]] += h;
    // An amount cannot go below zero, so for an absent component the difference becomes one-sided:
    // 1e-6 above and 0 below. The divisor is therefore the distance really taken, here 1e-6 and
    // not 2e-6.
    xm[c.pos[k]] = std::max(0.0, xm[c.pos[k]] - h);
    const double step = xp[c.pos[k]] - xm[c.pos[k]];
    double a = 0, b = 0;
    if ((st = scalar(m, q.base, ph, T, P, xp, a)) != kdx::props::kOk) return st;
    if ((st = scalar(m, q.base, ph, T, P, xm, b)) != kdx::props::kOk) return st;
    out[k] = (a - b) / step;
  }
  return kdx::props::kOk;
}

}  // namespace

extern "C" {

// Finds the salt whose saturation excess is the largest and returns that excess with the name of
// the solid. si and name are written without a null test, so both must be given, with room for two
// words in name.
void PPMON_SALTSI(const Real* t, const Real* x, const Int* n, const Int* idx, const Int* opt, Real* si, Int* name,
                  Int* status, const Int* nskip, const Int* skip) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  *si = -1e35;
  name[0] = kdx::pack4("").i, name[1] = kdx::pack4("").i;
  std::vector<kdx::props::SaltLaw> laws;
  std::vector<double> excess;
  if (st == kdx::props::kOk) laws = kdx::props::salt_laws(*c.m);
  for (Int k = 0; st == kdx::props::kOk && nskip && skip && k < *nskip; ++k) {
    // The skip list holds component numbers of the mixture, counted from 1, and numbers outside it
    // are passed over. The laws are removed before the saturation call, so that excess and laws
    // keep the same order for the loop that names the winner.
    if (skip[k] < 1 || skip[k] > c.m->nc()) continue;
    const std::string& solid = c.m->name(int(skip[k] - 1));
    std::erase_if(laws, [&](const kdx::props::SaltLaw& l) { return l.solid == solid; });
  }
  double total = 0;
  for (const double v : c.x) total += v;
  if (st == kdx::props::kOk && !laws.empty() && total > 0) {
    // The composition is scaled to fractions in place. With no laws left or nothing in the liquid
    // this is skipped, excess stays empty, and the caller gets -1e35 with a blank name.
    for (double& v : c.x) v /= total;
    if (!kdx::props::saturation(*c.m, laws, *t, c.x, excess)) st = kdx::props::kBadComposition;
  }
  for (size_t k = 0; k < excess.size(); ++k)
    if (excess[k] > *si) {
      *si = excess[k];
      const std::string& s = laws[k].solid;
      // The name is returned in two words of four characters: "ABCDEF" gives "ABCD" and "EF", and
      // a name of four or fewer leaves the second word blank. The strict comparison above keeps
      // the first of equal excesses.
      name[0] = kdx::pack4(s.substr(0, std::min<size_t>(4, s.size()))).i;
      name[1] = kdx::pack4(s.size() > 4 ? s.substr(4) : "").i;
    }
  put(status, st);
}

// The K-value routine also returns the coefficients of both phases, which this entry does not pass
// on. They go to local arrays that start at 1 with slope 0, the neutral values used after a
// failure.
void PPMON_KVL(const Real* t, const Real* p, const Real* x, const Real* y, const Int* n, const Int* idx,
               const Int* opt, const Int* level, const Int* code, Real* k, Real* dkdt, Int* status) {
  const int nn = n && *n > 0 ? static_cast<int>(*n) : 0;
  std::vector<double> fl(nn, 1.0), fv(nn, 1.0), dl(nn, 0.0), dv(nn, 0.0);
  kdx::props::kvalues_and_phis(t, p, x, y, n, idx, opt, level, code, k, dkdt, status, fl.data(), dl.data(),
                               fv.data(), dv.data());
}

// The second composition argument is not used: the liquid's coefficients depend on x alone. Unlike
// PPMON_FUGL, this entry leaves item 24 untouched.
void PPMON_FUGLY(const Real* t, const Real* p, const Real* x, const Real*, const Int* n, const Int* idx,
                 const Int* opt, const Int*, const Int* code, Real* phi, Real* dphidt, Int* status) {
  fug_entry(kdx::props::Phase::Liquid, t, p, x, n, idx, opt, code, phi, dphidt, status);
}

void PPMON_FUGV(const Real* t, const Real* p, const Real* y, const Int* n, const Int* idx, const Int* opt,
                const Int*, const Int* code, Real* phi, Real* dphidt, Int* status) {
  fug_entry(kdx::props::Phase::Vapour, t, p, y, n, idx, opt, code, phi, dphidt, status);
}

void PPMON_FUGL(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                const Int*, const Int* code, Real* phi, Real* dphidt, Int* status) {
  fug_entry(kdx::props::Phase::Liquid, t, p, x, n, idx, opt, code, phi, dphidt, status);
  // The saved chemistry state of a stage takes its species values from here (item 24).
  kdx::props::detail::keep_clear(24);
  // Reads the coefficients back from the caller's array, so it has to follow fug_entry. Just
  // positive ones have a logarithm; a coefficient of 1, as returned after a failure, is kept as 0.
  for (Int k = 0; phi && n && k < *n; ++k)
    if (phi[k] > 0.0) kdx::props::detail::keep(24, k + 1, std::log(phi[k]));
}

void PPMON_LMTHMY(const Real* t, const Real* p, const Real* x, const Real*, const Int* n, const Int* idx,
                  const Int* opt, const Int*, const Int*, const Int* cphi, const Int* ch, const Int* cs,
                  const Int* cg, const Int* cv, Real* phi, Real* h, Real* s, Real* g, Real* v, Real* dphi,
                  Real* dh, Real* ds, Real* dg, Real* dv, Int* status) {
  thermo(kdx::props::Phase::Liquid, t, p, x, n, idx, opt, cphi, ch, cs, cg, cv, phi, h, s, g, v, dphi, dh, ds, dg, dv,
         status);
}

void PPMON_VMTHRM(const Real* t, const Real* p, const Real* y, const Int* n, const Int* idx, const Int* opt,
                  const Int*, const Int*, const Int* cphi, const Int* ch, const Int* cs, const Int* cg,
                  const Int* cv, Real* phi, Real* h, Real* s, Real* g, Real* v, Real* dphi, Real* dh, Real* ds,
                  Real* dg, Real* dv, Int* status) {
  thermo(kdx::props::Phase::Vapour, t, p, y, n, idx, opt, cphi, ch, cs, cg, cv, phi, h, s, g, v, dphi, dh, ds, dg, dv,
         status);
}

// The phase passed below has no effect: with the last argument true, thermo() takes the solid
// branch for each property and does not look at the phase.
void PPMON_SMTHRM(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                  const Int*, const Int*, const Int* cphi, const Int* ch, const Int* cs, const Int* cg,
                  const Int* cv, Real* phi, Real* h, Real* s, Real* g, Real* v, Real* dphi, Real* dh, Real* ds,
                  Real* dg, Real* dv, Int* status) {
  thermo(kdx::props::Phase::Liquid, t, p, x, n, idx, opt, cphi, ch, cs, cg, cv, phi, h, s, g, v, dphi, dh, ds, dg, dv,
         status, true);
}

void PPMON_ENTHL(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                 const Int*, const Int*, const Int* code, Real* h, Real* dh, Int* status) {
  enth_entry(kdx::props::Phase::Liquid, t, p, x, n, idx, opt, code, h, dh, status);
}

void PPMON_ENTHV(const Real* t, const Real* p, const Real* y, const Int* n, const Int* idx, const Int* opt,
                 const Int*, const Int*, const Int* code, Real* h, Real* dh, Int* status) {
  enth_entry(kdx::props::Phase::Vapour, t, p, y, n, idx, opt, code, h, dh, status);
}

void PPMON_ENTHS(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                 const Int*, const Int*, const Int* code, Real* h, Real* dh, Int* status) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  // s, ds, v and dv are there because solid() gives all its properties together. It sets them
  // itself and they are not read here.
  double hh = 0, hT = 0, s, ds, v, dv;
  if (st == kdx::props::kOk && any(code)) st = solid(c, *t, *p, hh, hT, s, ds, v, dv);
  if (st != kdx::props::kOk) hh = hT = 0;
  if (value(code) && h) *h = hh;
  if (deriv(code) && dh) *dh = hT;
  put(status, st);
}

void PPMON_ENTHMS(const Real* t, const Real* p, const Int* n1, const Int* idx1, const Real* x1, const Real*,
                  Real* h1, const Int* n2, const Int*, const Real*, const Real*, Real* h2, const Real*,
                  const Int* opt, const Int* level, const Int* ctrl, Int* status) {
  // Group 1 holds conventional components of a solid substream; group 2 non-conventional ones,
  // for which the databank has no data (enthalpy 0 and a status that says so).
  const Int one = 1;
  Int st = 0;
  Real d = 0;
  if (h1) *h1 = 0;
  if (h2) *h2 = 0;
  // Code 1 asks for the value alone, so d is just a place for a slope that is not written. h1 was
  // zeroed before, which covers an empty group.
  if (n1 && *n1 > 0) PPMON_ENTHS(t, p, x1, n1, idx1, opt, level, ctrl, &one, h1, &d, &st);
  // Reported when the first group went well, so an error of its own is not hidden. h1 then holds a
  // valid enthalpy although the status is not zero.
  if (st == 0 && n2 && *n2 > 0) st = kdx::props::kNoData;
  put(status, st);
}

void PPMON_VOLL(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                const Int*, const Int* code, Real* v, Real* dv, Int* status) {
  vol_entry(kdx::props::Phase::Liquid, t, p, x, n, idx, opt, code, v, dv, status);
}

void PPMON_VOLV(const Real* t, const Real* p, const Real* y, const Int* n, const Int* idx, const Int* opt,
                const Int*, const Int* code, Real* v, Real* dv, Int* status) {
  vol_entry(kdx::props::Phase::Vapour, t, p, y, n, idx, opt, code, v, dv, status);
}

void PPMON_GMACAL(const Int* n, const Int*, const Int* idx, const Int* opt, const Real* t, const Real* p,
                  const Real* phi, Real* lngamma) {
  // Without a list or a place for the result there is nothing to do, and the kept items also stay
  // as they were. This entry has no status argument, so other failures show as zeros.
  if (!n || *n < 1 || !lngamma) return;
  Ctx c;
  const int st = prepare(n, idx, nullptr, opt, c);
  const int nc = st == kdx::props::kOk ? c.m->nc() : 0;
  // Each reference is the component's own pure liquid: its own terms, not a mixture call on its
  // unit vector, which would cost the whole list for every component of every stage refit.
  {
    // Confined to this block, so the setting for the pure references ends before the
    // infinite-dilution call further down. It takes both monitor settings to switch it on.
    const kdx::props::PseudoRoots reference{kdx::props::monitor_pseudo_roots() &&
                                            kdx::props::monitor_pseudo_reference()};
    for (int k = 0; k < *n; ++k) {
      lngamma[k] = 0.0;
      // Each entry starts at 0, an activity coefficient of 1, and keeps it if its coefficient is
      // unusable or its reference cannot be evaluated. Otherwise ln gamma is ln phi less the pure
      // liquid's: 0.5 against 0.4 gives ln 1.25, about 0.223.
      if (st != kdx::props::kOk || !phi || !(phi[k] > 0) || !std::isfinite(phi[k])) continue;
      double lp = 0;
      if (c.m->pure_liquid_lnphi(c.pos[k], *t, *p, lp) != kdx::props::kOk) continue;
      lngamma[k] = std::log(phi[k]) - lp;
    }
  }
  // A component of the option record's Henry-component set (its word 2) is kept on the
  // unsymmetric convention, ln gamma - ln gamma_inf in water: the activity its solute's constants
  // at infinite dilution take. The monitor's own answer stays the symmetric one.
  std::vector<double> kept(lngamma, lngamma + *n);
  const std::vector<Int> henry = opt && st == kdx::props::kOk ? kdx::props::henry_set_components(opt[1])
                                                              : std::vector<Int>();
  if (!henry.empty() && c.m->water() >= 0) {
    // A composition of water alone puts each other component at infinite dilution, so a single
    // call gives the reference for the whole Henry set. If it fails, the symmetric values are
    // kept. For example, 0.7 with 1.2 at infinite dilution is kept as -0.5.
    std::vector<double> xw(size_t(nc), 0.0), inf(size_t(nc), 0.0);
    xw[size_t(c.m->water())] = 1.0;
    if (c.m->lngamma(*t, xw, inf) == kdx::props::kOk)
      for (int k = 0; k < *n; ++k)
        if (std::find(henry.begin(), henry.end(), idx[k]) != henry.end()) kept[size_t(k)] -= inf[size_t(c.pos[k])];
  }
  kdx::props::detail::keep_clear(29);
  kdx::props::detail::keep_clear(280);
  // Items 29 and 280 get the same values, numbered by place in the list. lngamma itself is not
  // changed by the Henry correction.
  for (int k = 0; k < *n; ++k) kdx::props::detail::keep(29, k + 1, kept[size_t(k)]);
  for (int k = 0; k < *n; ++k) kdx::props::detail::keep(280, k + 1, kept[size_t(k)]);
}

void PPMON_WATMON(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                  const Int*, const Int* m1, const Int* m2, const Int* m3, const Int* m4, const Int* m5, Real* phiw,
                  Real* philw, Real* kw, Real* k1w, Real* sw, Real* dphiw, Real* dphilw, Real* dkw, Real* dk1w,
                  Real* dsw, const Real* phivw, const Real* dphivw, Int* status) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  // -1 marks a mixture without water, which becomes an unknown-component status on the next line.
  // It must not reach the index into lp below, and the status test there sees to that.
  const int w = st == kdx::props::kOk ? c.m->water() : -1;
  if (st == kdx::props::kOk && w < 0) st = kdx::props::kUnknownComponent;
  // Pure free water with the free-water option set (word 5 of the record).
  double lw = 0, lwT = 0, ll = 0, llT = 0;
  if (st == kdx::props::kOk) {
    // The free-water set may be another mixture with its own component order, so water is looked
    // up in it again as fwi. If the set is absent or has no water, the mixture of the call is used
    // instead.
    const kdx::props::Mixture* fw = kdx::props::option_set(opt ? opt[4] : 0);
    if (!fw || fw->water() < 0) fw = c.m;
    const int fwi = fw->water();
    std::vector<double> e(fw->nc(), 0.0), lp(fw->nc()), lt(fw->nc());
    e[fwi] = 1.0;
    st = fw->lnphi(kdx::props::Phase::Liquid, *t, *p, e, lp, lt);
    lw = lp[fwi];
    lwT = lt[fwi];
  }
  // Water in the hydrocarbon liquid: computed when asked, else taken as given.
  if (st == kdx::props::kOk) {
    // A request in m2 forces the calculation. Without one, a positive finite coefficient from the
    // caller saves the mixture call, and its slope is turned into that of the logarithm by
    // dividing by the coefficient.
    if (any(m2) || !(philw && *philw > 0 && std::isfinite(*philw))) {
      std::vector<double> lp(c.m->nc()), lt(c.m->nc());
      const int s1 = c.m->lnphi(kdx::props::Phase::Liquid, *t, *p, c.x, lp, lt);
      if (s1 != kdx::props::kOk) st = s1;
      ll = lp[w];
      llT = lt[w];
    } else {
      ll = std::log(*philw);
      llT = dphilw && std::isfinite(*dphilw) ? *dphilw / *philw : 0.0;
    }
  }
  double lv = 0, lvT = 0;
  // A vapour coefficient that is missing, not positive or at least 1e30 leaves lv and its slope at
  // 0, so the vapour counts as ideal with a coefficient of 1.
  if (phivw && *phivw > 0 && *phivw < 1e30 && std::isfinite(*phivw)) {
    lv = std::log(*phivw);
    lvT = dphivw && std::isfinite(*dphivw) && std::abs(*dphivw) < 1e30 ? *dphivw / *phivw : 0.0;
  }
  const bool ok = st == kdx::props::kOk;
  const double fW = ok ? clip_exp(lw) : 1.0, fL = ok ? clip_exp(ll) : 1.0;
  // Formed as differences of logarithms, so the limit of clip_exp applies to the ratio itself.
  // With coefficients of 0.02 for free water, 8 for water in the hydrocarbon liquid and 0.8 in the
  // vapour, Kw is 0.025, K1 is 10 and S is 40.
  const double Kw = ok ? clip_exp(lw - lv) : 1.0, K1 = ok ? clip_exp(ll - lv) : 1.0, S = ok ? clip_exp(lv - lw) : 1.0;
  // dlog is the slope of the logarithm, so the slope of a ratio is its value times the difference
  // of two such slopes. After a failure the values are 1 and the slopes 0.
  auto out = [ok](const Int* code, Real* val, Real* der, double v, double dlog) {
    if (value(code) && val) *val = v;
    if (deriv(code) && der) *der = ok ? v * dlog : 0.0;
  };
  out(m1, phiw, dphiw, fW, lwT);
  out(m2, philw, dphilw, fL, llT);
  out(m3, kw, dkw, Kw, lwT - lvT);
  out(m4, k1w, dk1w, K1, llT - lvT);
  out(m5, sw, dsw, S, lvT - lwT);
  put(status, st);
}

void PPMON_VOLC(const Real* t, const Real* p, const Real* vf, const Real* lf, const Real* b1, const Real*,
                const Int* n, const Real* y, const Real* x, Int* status, const Real* x1, const Real* x2,
                const Int* idx, const Int* opt, const Int* level, Real* v) {
  // Tells whether a composition was really given: a null array or one of zeros does not count.
  // Absolute values keep entries of opposite sign from cancelling to an empty sum.
  auto has = [n](const Real* c) {
    double s = 0;
    for (Int k = 0; c && n && k < *n; ++k) s += std::abs(c[k]);
    return s > 0;
  };
  const Int one = 1;
  Real d = 0, vv = 0, v1 = 0, v2 = 0;
  Int st = 0, s1 = 0;
  // b1 is the share of the first liquid in the whole liquid. It is held between 0 and 1, and
  // without it the liquid counts as a single phase.
  const double fv = vf ? *vf : 0.0, fl = lf ? *lf : 0.0, f1 = b1 ? std::clamp(*b1, 0.0, 1.0) : 1.0;
  double total = 0;
  // A phase with no amount is not evaluated, so its composition may be left unset without causing
  // an error. The same holds for either liquid when its share is 0.
  if (fv > 0) {
    PPMON_VOLV(t, p, y, n, idx, opt, level, &one, &vv, &d, &s1);
    // Keeps the first failure; later calls still run but cannot replace it.
    st = st ? st : s1;
    total += fv * vv;
  }
  if (fl > 0) {
    // A liquid without a composition of its own takes the overall liquid composition x.
    const Real* a = has(x1) ? x1 : x;
    const Real* b = has(x2) ? x2 : x;
    if (f1 > 0) {
      PPMON_VOLL(t, p, a, n, idx, opt, level, &one, &v1, &d, &s1);
      st = st ? st : s1;
    }
    if (f1 < 1) {
      PPMON_VOLL(t, p, b, n, idx, opt, level, &one, &v2, &d, &s1);
      st = st ? st : s1;
    }
    // Volumes are weighted by phase fraction and then by liquid share. With fv 0.2 at 25, fl 0.8
    // and f1 0.75 of 0.04 and 0.08, the liquid averages 0.05 and the total is 5 + 0.04 = 5.04.
    total += fl * (f1 * v1 + (1 - f1) * v2);
  }
  if (v) *v = st == 0 ? total : 0.0;
  put(status, st);
}

void PPMON_VISCL(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                 const Int*, Real* value, Int* status) {
  transport_entry(Transport::Viscosity, kdx::props::Phase::Liquid, t, p, x, n, idx, opt, value, status);
}
void PPMON_VISCV(const Real* t, const Real* p, const Real* y, const Int* n, const Int* idx, const Int* opt,
                 const Int*, Real* value, Int* status) {
  transport_entry(Transport::Viscosity, kdx::props::Phase::Vapour, t, p, y, n, idx, opt, value, status);
}
void PPMON_TCONL(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                 const Int*, Real* value, Int* status) {
  transport_entry(Transport::Conductivity, kdx::props::Phase::Liquid, t, p, x, n, idx, opt, value, status);
}
void PPMON_TCONV(const Real* t, const Real* p, const Real* y, const Int* n, const Int* idx, const Int* opt,
                 const Int*, Real* value, Int* status) {
  transport_entry(Transport::Conductivity, kdx::props::Phase::Vapour, t, p, y, n, idx, opt, value, status);
}

// The second composition is not used: the surface tension is taken from the liquid composition
// alone, and the mixture call takes no phase.
void PPMON_SRFTNY(const Real* t, const Real* p, const Real* x, const Real*, const Int* n, const Int* idx,
                  const Int* opt, const Int*, Real* sigma, Int* status) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  double s = 0;
  if (st == kdx::props::kOk) st = c.m->surface_tension(*t, *p, c.x, s);
  if (sigma) *sigma = st == kdx::props::kOk ? s : 0.0;
  put(status, st);
}

void PPMON_DFCOBL(const Real* t, const Real* p, const Real* x, const Int* n, const Int* idx, const Int* opt,
                  const Int*, Real* dif, Int* status) {
  diffusion_entry(kdx::props::Phase::Liquid, t, p, x, n, idx, opt, dif, status);
}
void PPMON_DFCOBV(const Real* t, const Real* p, const Real* y, const Int* n, const Int* idx, const Int* opt,
                  const Int*, Real* dif, Int* status) {
  diffusion_entry(kdx::props::Phase::Vapour, t, p, y, n, idx, opt, dif, status);
}

// Works in stages: read the names, lay the blocks out one after another, check that they fit, then
// evaluate. Nothing is written to results before the check has passed.
void PPMON_CALPRP(const Real* t, const Real* p, const Real* x, const Int*, const Int* n, const Int* idx,
                  const Int* opt, const Int*, const Int*, const char* names, const Int* count, const char* phase,
                  const Int*, Real* results, const Int* length, Int* starts, Int* status, const Int* namelen,
                  const Int* phaselen) {
  Ctx c;
  int st = prepare(n, idx, x, opt, c);
  const int cnt = count && *count > 0 ? static_cast<int>(*count) : 0;
  const int nl = namelen && *namelen > 0 ? static_cast<int>(*namelen) : 32;
  const int pl = phaselen && *phaselen > 0 ? static_cast<int>(*phaselen) : 32;
  kdx::props::Phase ph = kdx::props::Phase::Liquid;
  if (phase) {
    // The first character that is not a blank decides: V in either case means vapour, anything
    // else liquid, as does a missing or blank text.
    for (int k = 0; k < pl && phase[k]; ++k) {
      if (phase[k] == ' ') continue;
      if (phase[k] == 'V' || phase[k] == 'v') ph = kdx::props::Phase::Vapour;
      break;
    }
  }
  // A caller asks for the same names call after call: the last list is kept parsed.
  thread_local std::string last_names;
  thread_local std::vector<Named> last_q;
  const size_t raw = names ? static_cast<size_t>(cnt) * static_cast<size_t>(nl) : 0;
  // The count is compared as well as the bytes, because the same text can be cut differently: two
  // names of 16 characters and one of 32 both fill 32. A null name array is never taken from the
  // cache.
  if (!names || last_q.size() != static_cast<size_t>(cnt) || last_names.size() != raw ||
      last_names.compare(0, raw, names, raw) != 0) {
    last_q.assign(cnt, Named{});
    for (int k = 0; names && k < cnt; ++k) last_q[k] = parse_name(names + static_cast<size_t>(k) * nl, nl);
    last_names.assign(names ? names : "", raw);
  }
  const std::vector<Named>& q = last_q;
  std::vector<int> at(cnt, 1);
  int total = 0;
  for (int k = 0; k < cnt; ++k) {
    if (st == kdx::props::kOk && !known(q[k])) st = kdx::props::kNoData;
    // Starts count from 1. For three components, PHIMX, HMX and PHIMX.DN start at 1, 4 and 5, and
    // the total is 13. Once the status is bad the total stops growing, so the remaining starts
    // repeat the same number.
    at[k] = total + 1;
    if (starts) starts[k] = at[k];
    total += st == kdx::props::kOk ? block_size(q[k], c.n) : 0;
  }
  if (st == kdx::props::kOk && (!results || !length || *length < total)) st = kdx::props::kBadSize;
  // Made anew for each call, because the cached names may be the same while the state is not.
  PhiOnce phi(q);
  HOnce hmx(q);
  for (int k = 0; st == kdx::props::kOk && k < cnt; ++k)
    st = evaluate(c, q[k], ph, *t, *p, results + (at[k] - 1), phi, hmx);
  // A failure part way clears the blocks already filled too, so the caller does not see a mixture
  // of results. The smaller of the two lengths keeps the loop inside the caller's array, which may
  // be what was too short.
  if (st != kdx::props::kOk && results && length)
    for (Int k = 0; k < std::min<Int>(*length, total); ++k) results[k] = 0.0;
  put(status, st);
}

void PPMON_STATXT(const Int* status, char* text, const Int* len) {
  // Stays in place for a status that the list below does not name. A null status is read as 0.
  const char* t = "THE PROPERTY SYSTEM COULD NOT EVALUATE THE PROPERTY";
  switch (status ? int(*status) : 0) {
    case kdx::props::kOk: t = ""; break;
    case kdx::props::kBadState: t = "THE TEMPERATURE OR PRESSURE IS NOT POSITIVE AND FINITE"; break;
    case kdx::props::kBadComposition: t = "THE MOLE FRACTIONS ARE NEGATIVE, NOT FINITE OR ALL ZERO"; break;
    case kdx::props::kUnknownComponent: t = "A COMPONENT IS NOT IN THE DATABANK"; break;
    case kdx::props::kUnknownMethod: t = "THE PROPERTY METHOD IS UNKNOWN"; break;
    case kdx::props::kNoDatabank: t = "THE DATABANK COULD NOT BE READ"; break;
    case kdx::props::kBadSize: t = "A LIST HAS THE WRONG LENGTH"; break;
    case kdx::props::kNoMixture: t = "NO COMPONENTS ARE LOADED"; break;
    case kdx::props::kNoData: t = "THE DATABANK GIVES NO VALUE OF THE PROPERTY FOR A COMPONENT"; break;
    case kdx::props::kOutOfRange: t = "THE TEMPERATURE IS ABOVE THE PROPERTY SYSTEM'S UPPER BOUND"; break;
    case kdx::props::kNoWater: t = "THE LIQUID HOLDS NO WATER FOR ITS AQUEOUS CHEMISTRY"; break;
    case kdx::props::kNotConverged: t = "THE SPECIATION OF THE LIQUID (ITS AQUEOUS CHEMISTRY) DID NOT CONVERGE"; break;
    case kdx::props::kBadChemistry: t = "A SPECIES OF THE CHEMISTRY IS NEITHER A COMPONENT NOR AN ION"; break;
    default: break;
  }
  const std::string s(t);
  // Fills a fixed-width field: longer texts are cut, shorter ones padded with blanks, and no
  // terminating null is added.
  for (Int k = 0; len && k < *len; ++k) text[k] = size_t(k) < s.size() ? s[size_t(k)] : ' ';
}

}  // extern "C"

namespace kdx::props {

// The core of the K-value entry. fl, dl, fv and dv must each hold a value per listed component and
// may not be null, because the ratios are formed from them whatever the caller asked for.
int kvalues_and_phis(const Real* t, const Real* p, const Real* x, const Real* y, const Int* n, const Int* idx,
                     const Int* opt, const Int*, const Int* code, Real* k, Real* dkdt, Int* status, Real* fl,
                     Real* dl, Real* fv, Real* dv) {
  // One context for each phase: the list and the option record are the same, but each needs its
  // own composition over the mixture.
  Ctx cl, cv;
  int st = prepare(n, idx, x, opt, cl);
  if (st == kdx::props::kOk) st = prepare(n, idx, y, opt, cv);
  const int nn = n && *n > 0 ? static_cast<int>(*n) : 0;
  // The slope of K needs values and slopes of both phases, and item 90 gets that slope on each
  // call, so the caller's code is not passed on to phis().
  const Int both = 3;
  if (st == kdx::props::kOk) st = phis(cl, kdx::props::Phase::Liquid, *t, *p, &both, fl, dl);
  if (st == kdx::props::kOk) st = phis(cv, kdx::props::Phase::Vapour, *t, *p, &both, fv, dv);
  kdx::props::detail::keep_clear(90);
  for (int i = 0; i < nn; ++i) {
    // K is the liquid coefficient over the vapour one, and its slope is K times the difference of
    // the logarithmic slopes. With 2 and 0.8, and slopes of 0.02 and 0.004, K is 2.5 and its slope
    // 2.5 * (0.01 - 0.005) = 0.0125.
    const double kk = st == kdx::props::kOk ? fl[i] / fv[i] : 1.0;
    const double dkk = st == kdx::props::kOk ? kk * (dl[i] / fl[i] - dv[i] / fv[i]) : 0.0;
    if (value(code) && k) k[i] = kk;
    if (deriv(code) && dkdt) dkdt[i] = dkk;
    // Numbered by component number, not by place in the list, so a reader must look it up with the
    // same idx. After a failure the slopes are kept as 0.
    if (idx) kdx::props::detail::keep(90, idx[i], dkk);
  }
  if (st == kdx::props::kOk && PPSTUB_OLIDDX.i(1) == 1) {
    // dK_j/dx_k with the other mole fractions fixed: K_j d ln phiL_j / d n_k of a 1 kmol liquid.
    const int nc = cl.m->nc();
    // The column length used to number item 93, at least nc so that two pairs cannot share a
    // number. With a length of 4, the pair of components 2 and 3 goes to 2 + 4 * (3 - 1) = 10.
    // Code that reads the item has to use the same length.
    const Int ncomp = std::max<Int>(DMS_NCOMP.i(kdx::dmsw::NCOMP), nc);
    std::vector<double> lp(nc), dn(static_cast<size_t>(nc) * nc);
    kdx::props::detail::keep_clear(93);
    // A second liquid evaluation, made just for the composition derivatives. If it fails, item 93
    // gets no new values but the status stays good, since the K-values themselves are complete.
    if (cl.m->lnphi(kdx::props::Phase::Liquid, *t, *p, cl.x, lp, {}, {}, dn) == kdx::props::kOk)
      for (int j = 0; j < nn; ++j)
        for (int q = 0; q < nn; ++q)
          kdx::props::detail::keep(93, idx[j] + ncomp * (idx[q] - 1),
                                   fl[j] / fv[j] * dn[cl.pos[j] + cl.pos[q] * nc]);
  }
  put(status, st);
  return st;
}

}  // namespace kdx::props
