// RXTERM: equation rows of one stage's chemistry reactions in the two-phase Newton system: its
// equilibrium reactions, then its salt reactions, one row each. A row is written in logarithmic
// form (ln K - sum nu ln c) / s2 or in exponential form exp(ln F - s2) - exp(ln R - s2), by the
// reaction instance's form code; a salt whose salt is absent (form 0) drives its amount to zero.
//
// In:  stage j, the stage's reaction counts, state (P, totals, flows, fractions, salts), the
//      reaction data by position (basis codes, salt components, nu, forward and reverse exponents)
//      and by instance (ln K, d ln K/dT, form codes), the property values and derivatives the
//      bases read, the component phase codes; mode 1 residuals, 2 Jacobian values, other both.
// Out: residual mode raises row by one per reaction and writes F(row), and ln F, ln R of the
//      exponential rows; derivative mode writes each row's entries from J(pos + 1) in the order of
//      the system's pattern and leaves pos at the row's last entry.
// No status. Kept state: the water factor of the molality basis (refreshed at every residual call
// on a column with water).
//
// The molar-volume terms (arguments 44, 45, 48, 49) are those of ln(1/V): -dV/dT and -dV/dP.
// With rigorous properties the fugacity bases also take the temperature and pressure derivatives
// of phiL (arguments 27, 28) and phi (31, 32) where the caller gives them (null: none), so that
// their temperature entries are exact.
// Every logarithm sees at least 1e-35, every flow that divides at least 1e-35, every exponent at
// most 82.893, so the rows stay finite for any state.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/reactions/reactions.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/weights.h"

namespace kdx {
namespace {

constexpr Real kTiny = 1.0e-35;
constexpr Real kCap = 82.893;

struct Kept {
  Real water = 0.0;  // kilograms of water per mole of liquid
};
Kept& kept() {
  static Kept k;
  return k;
}

Real lnc(Real c) { return std::log(std::max(c, kTiny)); }
Real capexp(Real e) { return std::exp(std::min(e, kCap)); }
// sgn(d) exp(ln|d| + e), the term left out when d is exactly 0.
Real signed_term(Real d, Real e) {
  if (d == 0.0) return 0.0;
  return (d > 0 ? 1.0 : -1.0) * capexp(std::log(std::fabs(d)) + e);
}
Int basis_of(Int stored) { return stored <= 9 ? stored + 1 : stored - 1; }
bool vapour_basis(Int b) { return b >= 11; }

// What one call shares between its reactions.
struct Stage {
  Int n = 0, j = 0;
  bool rig = false;  // bit 0 of KDXR_RDREA8 word 2: rigorous properties
  Real P = 0, L = 0, V = 0, ML = 1, MV = 1, W = 0, VL = 1, VV = 1, pref = 1;
  Int w = 0;
  const Real *l = nullptr, *v = nullptr, *x = nullptr, *y = nullptr;
  const Real *gam = nullptr, *dgam = nullptr, *gT = nullptr, *gP = nullptr, *gL = nullptr;
  const Real *kap = nullptr, *dkap = nullptr, *kT = nullptr, *kP = nullptr;
  const Real *phiL = nullptr, *dphiL = nullptr, *phi = nullptr, *dphi = nullptr;
  const Real *phiLT = nullptr, *phiLP = nullptr, *phiT = nullptr, *phiP = nullptr;
  const Real *VLbar = nullptr, *VVbar = nullptr;
  Real VLT = 0, VLP = 0, VVT = 0, VVP = 0;
  const Int* q = nullptr;
  std::vector<Real> mw;

  Real at(const Real* a, Int i) const { return a ? a[i - 1] : 0.0; }
  Real at2(const Real* a, Int i, Int k) const { return a ? a[(k - 1) * n + i - 1] : 0.0; }
  // Whether component i takes part in a row of basis b (salt rows take the liquid's).
  bool admits(Int b, Int i) const { return vapour_basis(b) ? q[i - 1] >= 0 : q[i - 1] <= 0; }
  bool admits_row(Int b, bool saltrow, Int i) const { return saltrow ? q[i - 1] <= 0 : admits(b, i); }

  Real conc(Int b, Int i) const {
    const Real xi = at(x, i), yi = at(y, i), m = mw[size_t(i - 1)];
    switch (b) {
      case 1:
      case 2: return xi * at(gam, i);
      case 3:
      case 10: return xi;
      case 4: return i == w ? xi : xi / std::max(W, kTiny);
      case 5: return xi / VL;
      case 6: return xi * m / ML;
      case 7: return xi * m / VL;
      case 8:
      case 9: {
        const Real c = rig ? P * at(phiL, i) * xi : P * at(kap, i) * at(phi, i) * xi;
        return b == 9 ? c / pref : c;
      }
      case 11:
      case 12: return yi;
      case 13: return yi / VV;
      case 14: return yi * m / MV;
      case 15: return yi * m / VV;
      case 16: return P * at(phi, i) * yi / pref;
      case 17: return P * at(phi, i) * yi;
      case 18: return P * yi;
      default: return xi;
    }
  }

  // e_k(s) = sum_c s_c d ln c_c / d f_k over the components with s_c >= floor in the sense of
  // `in`, total = the sum of the whole coefficient column.
  template <class In>
  Real ek(Int b, Int k, const Real* s, Real total, In&& in) const {
    const Real lk = std::max(at(l, k), kTiny), vk = std::max(at(v, k), kTiny);
    const Real Lf = std::max(L, kTiny), Vf = std::max(V, kTiny);
    const Real sk = in(k) ? s[k - 1] : 0.0;
    switch (b) {
      case 1:
      case 2: return flow_slope(s, dgam, gam, k, sk / lk, in) - total / Lf;
      case 3:
      case 10: return sk / lk - total / Lf;
      case 4: {
        const Real sw = (w > 0 && in(w)) ? s[w - 1] : 0.0;
        if (k != w) return sk / lk - sw / Lf;
        return (2.0 * sw - total) / std::max(at(l, w), kTiny) - sw / Lf;
      }
      case 5:
      case 7: return sk / lk - total * at(VLbar, k) / (VL * Lf);
      case 6: return sk / lk - total * mw[size_t(k - 1)] / (ML * Lf);
      case 8:
      case 9:
        return (rig ? flow_slope(s, dphiL, phiL, k, sk / lk, in) : flow_slope(s, dkap, kap, k, sk / lk, in)) -
               total / Lf;
      case 11:
      case 12:
      case 18: return sk / vk - total / Vf;
      case 13:
      case 15: return sk / vk - total * at(VVbar, k) / (VV * Vf);
      case 14: return sk / vk - total * mw[size_t(k - 1)] / (MV * Vf);
      case 16:
      case 17: return (rig ? flow_slope(s, dphi, phi, k, sk / vk, in) : sk / vk) - total / Vf;
      default: return 0.0;
    }
  }

  // own + sum_c s_c (d base_c / d f_k) / base_c over the components held: the flow slope of a
  // weighted sum of the logarithms of a property (d holds its flow derivatives by component).
  template <class In>
  Real flow_slope(const Real* s, const Real* d, const Real* base, Int k, Real own, In&& in) const {
    Real e = own;
    for (Int c = 1; c <= n; ++c)
      if (in(c) && base && base[c - 1] != 0.0) e += s[c - 1] * at2(d, c, k) / base[c - 1];
    return e;
  }

  // sum_c s_c d_c / base_c over the components held: the temperature or pressure slope of a
  // weighted sum of the logarithms of a property whose slopes d holds.
  template <class In>
  Real state_slope(const Real* s, const Real* d, const Real* base, In&& in) const {
    Real r = 0;
    for (Int c = 1; c <= n; ++c)
      if (in(c) && base && base[c - 1] != 0.0) r += s[c - 1] * at(d, c) / base[c - 1];
    return r;
  }

  // The temperature (t) or pressure (!t) derivative of sum_c s_c ln c_c, salt rows without the
  // fugacity and vapour terms.
  template <class In>
  Real tp(Int b, const Real* s, Real total, bool t, bool salt, In&& in) const {
    Real e = 0;
    if (b == 5 || b == 7) e += total * (t ? VLT : VLP) / VL;
    if (b <= 2) e += state_slope(s, t ? gT : gP, gam, in);
    if (!salt && (b == 8 || b == 9) && !rig) e += state_slope(s, t ? kT : kP, kap, in);
    // Rigorous fugacity coefficients move with the temperature and the pressure too.
    if (!salt && (b == 8 || b == 9) && rig) e += state_slope(s, t ? phiLT : phiLP, phiL, in);
    if (!salt && (b == 16 || b == 17) && rig) e += state_slope(s, t ? phiT : phiP, phi, in);
    if (!salt && (b == 13 || b == 15)) e += total * (t ? VVT : VVP) / VV;
    // The pressure factor of the fugacity and partial-pressure bases.
    if (!salt && !t && (b == 8 || b == 9 || b == 16 || b == 17 || b == 18)) {
      Real sum = 0;
      for (Int c = 1; c <= n; ++c)
        if (in(c)) sum += s[c - 1];
      e += sum / std::max(P, kTiny);
    }
    return e;
  }
};

// The components a row's coefficient column holds: those its basis phase carries (a salt row's
// the liquid's) whose coefficient reaches the floor, in magnitude for the stoichiometry.
struct RxtermHeld {
  const Stage* s = nullptr;
  Int b = 0;
  bool saltrow = false, magnitude = false;
  const Real* coef = nullptr;
  Real eps = 0;
  bool operator()(Int i) const {
    return s->admits_row(b, saltrow, i) && (magnitude ? std::fabs(coef[i - 1]) : coef[i - 1]) >= eps;
  }
};

// One row's terms for its entries: basis, phase and form, the coefficient columns (stoichiometry,
// forward and reverse exponents) with the components each holds and their sums, and the
// logarithms of the forward and reverse terms over the row scale.
struct RxtermRowTerms {
  Int b = 0, fm = 0;
  bool vap = false, saltrow = false;
  const Real *c_nu = nullptr, *a = nullptr, *be = nullptr;
  RxtermHeld in_nu, in_a, in_b;
  Real snu = 0, sa = 0, sb = 0, lf = 0, lr = 0;
  // The exponential form's entry from the slopes of its forward and reverse logarithms.
  Real combine(Real dF, Real dR, Real shift) const { return signed_term(dF, lf + shift) - signed_term(dR, lr + shift); }
};

// One call's rows: the reaction data by position and instance, the scaling of the rows, and
// where the residuals and entries go. The derivative layout (the flow unknowns' numbering, the
// transform, the pressure entries) is filled only for the Jacobian.
struct RxtermRows {
  Stage& s;
  Int n = 0;
  const Real *u = nullptr, *nu = nullptr, *alpha = nullptr, *beta = nullptr, *lnk = nullptr, *dlnk = nullptr;
  const Real* salt = nullptr;
  const Int *form = nullptr, *q = nullptr, *saltc = nullptr;
  Real *F = nullptr, *J = nullptr, *lnf = nullptr, *lnr = nullptr;
  Int& row;
  Int& pos;
  Real lt = 0, s2 = 1, s3 = 1, sct = 1, scp = 1, eps = 0;
  // The derivative layout.
  Int tr = 0, bl = 0, bv = 0, nliq = 0, nvap = 0;
  bool lsq = false;
  std::vector<Real> pfac;  // the pressure entries' factors on the stage's pressure value

  RxtermRows(Stage& stage, Int& next_row, Int& next_pos) : s(stage), row(next_row), pos(next_pos) {}
  const Real* nucol(const Real* a, Int pcol) const { return a + (pcol - 1) * n; }
  template <class In>
  Real total(const Real* c, In&& in) const {
    Real t = 0;
    for (Int i = 1; i <= n; ++i)
      if (in(i)) t += c[i - 1];
    return t;
  }
  // Variable number of component k's flow in the liquid or the vapour block.
  Int varno(bool vap, Int k) const {
    Int c = 0;
    for (Int i = 1; i <= k; ++i) c += vap ? q[i - 1] >= 0 : q[i - 1] <= 0;
    return (vap ? bv : bl) + c;
  }
  Real chain(Int var, Real f) const {
    if (tr == 1) return 2.0 * u[var - 1];
    if (tr == 2) return f;
    return 1.0;
  }

  // Residual of reaction instance inst (column pcol of the reaction data) in basis b: ln K less
  // the logarithmic sum over scale s2 in the logarithmic form, else the difference of the forward
  // and reverse exponentials, whose logarithms it keeps.
  void residual_row(Int pcol, Int inst, Int b, bool saltrow) {
    const Real* c_nu = nucol(nu, pcol);
    ++row;
    if (form[inst - 1] == 1) {
      Real r = lnk[inst - 1];
      for (Int i = 1; i <= n; ++i)
        if (s.admits_row(b, saltrow, i) && std::fabs(c_nu[i - 1]) >= eps) r -= c_nu[i - 1] * lnc(s.conc(b, i));
      F[row - 1] = r / s2;
      return;
    }
    const Real k = lnk[inst - 1];
    Real f = k > 0 ? k : 0.0, g = k > 0 ? 0.0 : -k;
    const Real *a = nucol(alpha, pcol), *be = nucol(beta, pcol);
    for (Int i = 1; i <= n; ++i) {
      if (!s.admits_row(b, saltrow, i) || (a[i - 1] < eps && be[i - 1] < eps)) continue;
      const Real lam = lnc(s.conc(b, i));
      f += a[i - 1] * lam, g += be[i - 1] * lam;
    }
    lnf[inst - 1] = f, lnr[inst - 1] = g;
    F[row - 1] = capexp(f - s2) - capexp(g - s2);
  }

  // The residuals of the stage's equilibrium reactions, then its salt reactions (a salt absent
  // from the stage, form 0, drives its amount to zero).
  void residuals(Int ne, Int ns, Int se, Int orr, Int ss, const Int* code) {
    for (Int m = 1; m <= ne; ++m) residual_row(se + m - 1, orr + m, basis_of(code[se + m - 2]), false);
    for (Int m = 1; m <= ns; ++m) {
      const Int pcol = ss + m - 1, inst = orr + ne + m;
      if (form[inst - 1] == 0) {
        ++row;
        F[row - 1] = salt[saltc[pcol - 1] - n - 1] / s3;
        continue;
      }
      residual_row(pcol, inst, code[pcol - 1] + 1, true);
    }
  }

  // The numbering of the flow unknowns the entries follow, the transform, and the pressure
  // entries a row carries with their factors.
  void derivative_layout(Int j, Int block) {
    tr = KDXR_RDREA6.i(rdrea6::XFORM);
    lsq = !s.rig && KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2;
    bl = block;
    bv = block + KDXR_RDRFRM.i(rdrfrm::NB1) + ((j == 1 && (UU_KDXC12.i(uufw::FWON) & 1)) ? 1 : 0);
    nliq = nvap = 0;
    for (Int i = 1; i <= n; ++i) nliq += q[i - 1] <= 0, nvap += q[i - 1] >= 0;
    pfac.clear();
    if (KDXR_RDPVAR.on(rdpvar::PDERIV)) {
      const bool drop = KDXR_RDREA9.i(13) == -1 || KDXR_RDREA9.i(13) == 2;
      if (KDXR_RDPVAR.on(7)) pfac.push_back(1.0);
      if (KDXR_RDIPKD.i(1) != 1) {
        if (KDXR_RDPVAR.on(3) && j >= 2) pfac.push_back(1.0);
        if (KDXR_RDPVAR.on(4) && j >= 3) pfac.push_back(Real(j - 2) / (drop ? Real(UU_KDXRC1.i(uurc1::NSTGM2)) : 1.0));
      } else if (KDXR_RDPVAR.on(4) && j >= 2) {
        pfac.push_back(Real(j - 1) / (drop ? Real(UU_KDXRC1.i(uurc1::NSTGM1)) : 1.0));
      }
    }
  }

  // Entries of one row from J(pos + 1) in the pattern's order: the component flows, the total
  // liquid, the salt amount, the temperature and the pressures.
  void derivative_row(Int pcol, Int inst, Int stored, bool saltrow) {
    const Int b = saltrow ? stored + 1 : basis_of(stored);
    const bool vap = !saltrow && vapour_basis(b);
    const Int fm = form[inst - 1];
    const bool tl = lsq && !vap &&
                    (saltrow ? (stored == 0 || stored == 1 || stored == 6)
                             : total_liquid_basis_code(stored));
    const Int count = (vap ? nvap : nliq) + (tl ? 1 : 0) + (saltrow ? 1 : 0) + 1 + Int(pfac.size());
    std::fill(J + pos, J + pos + count, 0.0);
    Int at = pos;
    if (saltrow && fm == 0) {
      at += (vap ? 0 : nliq) + (tl ? 1 : 0) + 1;
      J[at - 1] = 1.0 / s3;
      pos += count;
      return;
    }
    const RxtermRowTerms r = row_terms(pcol, inst, b, vap, saltrow);
    component_entries(r, at);
    if (tl) {
      if (stored != 6) total_liquid_entry(r, at);
      ++at;
    }
    if (saltrow) ++at;  // the salt amount: 1/s3 for form 0 only
    temperature_entry(r, inst, at);
    ++at;
    pressure_entries(r, at);
    pos += count;
  }

  RxtermRowTerms row_terms(Int pcol, Int inst, Int b, bool vap, bool saltrow) const {
    RxtermRowTerms r;
    r.b = b, r.fm = form[inst - 1], r.vap = vap, r.saltrow = saltrow;
    r.c_nu = nucol(nu, pcol), r.a = nucol(alpha, pcol), r.be = nucol(beta, pcol);
    r.in_nu = RxtermHeld{&s, b, saltrow, true, r.c_nu, eps};
    r.in_a = RxtermHeld{&s, b, saltrow, false, r.a, eps};
    r.in_b = RxtermHeld{&s, b, saltrow, false, r.be, eps};
    // The coefficient sums run over the components the row holds: a coefficient of a component
    // the basis phase does not carry moves nothing in the row.
    r.snu = total(r.c_nu, r.in_nu), r.sa = total(r.a, r.in_a), r.sb = total(r.be, r.in_b);
    r.lf = r.fm == 1 ? 0.0 : lnf[inst - 1] - s2, r.lr = r.fm == 1 ? 0.0 : lnr[inst - 1] - s2;
    return r;
  }

  // The component entries, each on its flow unknown through the transform.
  void component_entries(const RxtermRowTerms& r, Int& at) const {
    for (Int k = 1; k <= n; ++k) {
      if (r.vap ? q[k - 1] < 0 : q[k - 1] > 0) continue;
      Real e = r.fm == 1 ? -s.ek(r.b, k, r.c_nu, r.snu, r.in_nu)
                         : r.combine(s.ek(r.b, k, r.a, r.sa, r.in_a), s.ek(r.b, k, r.be, r.sb, r.in_b), 0.0);
      e *= chain(varno(r.vap, k), r.vap ? s.v[k - 1] : s.l[k - 1]);
      if (r.fm == 1) e /= s2;
      J[at++] = e;
    }
  }

  // sum_c sc_c (d gamma_c / d L) / gamma_c over the components held.
  Real total_liquid_slope(const Real* sc, const RxtermHeld& in) const {
    Real t = 0;
    for (Int c = 1; c <= n; ++c)
      if (in(c) && s.at(s.gam, c) != 0.0) t += sc[c - 1] * s.at(s.gL, c) / s.gam[c - 1];
    return t;
  }

  // The total-liquid entry: the local model's activity coefficients follow the total flow.
  void total_liquid_entry(const RxtermRowTerms& r, Int at) const {
    Real e = r.fm == 1 ? -total_liquid_slope(r.c_nu, r.in_nu)
                       : r.combine(total_liquid_slope(r.a, r.in_a), total_liquid_slope(r.be, r.in_b), 0.0);
    // The factor of a logarithmic transform is the total-liquid unknown's own flow, which the
    // total-flow form keeps apart from the stage's sum L.
    const Int tv = varno(false, n) + 1;
    e *= tr == 2 ? std::exp(u[tv - 1]) : chain(tv, lt);
    if (r.fm == 1) e /= s2;
    J[at] = e;
  }

  void temperature_entry(const RxtermRowTerms& r, Int inst, Int at) const {
    const Real k = lnk[inst - 1], dk = dlnk[inst - 1];
    if (r.fm == 1) {
      J[at] = (dk - s.tp(r.b, r.c_nu, r.snu, true, r.saltrow, r.in_nu)) / s2 / sct;
      return;
    }
    const Real tf = (k > 0 ? dk : 0.0) + s.tp(r.b, r.a, r.sa, true, r.saltrow, r.in_a);
    const Real trv = (k <= 0 ? -dk : 0.0) + s.tp(r.b, r.be, r.sb, true, r.saltrow, r.in_b);
    J[at] = r.combine(tf, trv, -std::log(sct));
  }

  // The pressure entries, each its factor on the stage pressure's slope.
  void pressure_entries(const RxtermRowTerms& r, Int& at) const {
    if (pfac.empty()) return;
    Real sp = 0;
    if (r.fm == 1)
      sp = -s.tp(r.b, r.c_nu, r.snu, false, r.saltrow, r.in_nu) * scp / s2;
    else
      sp = r.combine(s.tp(r.b, r.a, r.sa, false, r.saltrow, r.in_a), s.tp(r.b, r.be, r.sb, false, r.saltrow, r.in_b),
                     std::log(scp));
    for (Real f : pfac) J[at++] = f * sp;
  }
};

}  // namespace

void rxterm_reset() { kept() = Kept{}; }

void RXTERM(const Int& j, const Int& ne, const Int& ns, const Real* u, const Int& bl, Int& row, Real* F, Int& pos,
            Real* J, const Real& /*t*/, const Real& p, const Real& lt, const Real& vt, const Real* l, const Real* v,
            const Real* salt, const Real* x, const Real* y, const Int* comp, const Int* code, const Int* saltc,
            const Real* nu, const Real* lnk, const Real* dlnk, const Real* phil, const Real* dphil, const Real* philt,
            const Real* philp, const Real* phi, const Real* dphi, const Real* phit, const Real* phip,
            const Real* gam, const Real* dgam, const Real* gamt, const Real* gamp, const Real* gaml, const Real* kap,
            const Real* dkap, const Real* kapt, const Real* kapp, const Real& vv, const Real* vvbar, const Real& vvt,
            const Real& vvp, const Real& vl, const Real* vlbar, const Real& vlt, const Real& vlp, const Real* alpha,
            const Real* beta, Real* lnf, Real* lnr, const Int* form, const Int* q, const Int& se, const Int& orr,
            const Int& ss, const Int& od, const Int& mode) {
  if (ne + ns <= 0) return;
  Stage s;
  const Int n = s.n = TPSR_RD3X1.i(rd3x1::NC);
  s.j = j;
  s.rig = KDXR_RDREA8.on(rdrea8::RIGOROUS);
  s.P = p, s.L = lt, s.V = vt, s.l = l, s.v = v, s.x = x, s.y = y;
  s.gam = gam, s.dgam = dgam, s.gT = gamt, s.gP = gamp, s.gL = gaml;
  s.kap = kap, s.dkap = dkap, s.kT = kapt, s.kP = kapp;
  s.phiL = phil, s.dphiL = dphil, s.phi = phi, s.dphi = dphi;
  s.phiLT = philt, s.phiLP = philp, s.phiT = phit, s.phiP = phip;
  s.VLbar = vlbar, s.VVbar = vvbar, s.VLT = vlt, s.VLP = vlp, s.VVT = vvt, s.VVP = vvp;
  s.VL = vl != 0.0 ? vl : 1.0, s.VV = vv != 0.0 ? vv : 1.0;
  s.pref = PPUTL_PPGLOB.r(1) != 0.0 ? PPUTL_PPGLOB.r(1) : 1.0;
  s.q = q;
  s.w = UU_KDXC13.i(uufw::WATER);
  s.mw.assign(size_t(n), 0.0);
  for (Int i = 1; i <= n; ++i) s.mw[size_t(i - 1)] = CMPMW(comp[i - 1]);
  s.ML = PPUTL_AVEMW(&n, comp, x), s.MV = PPUTL_AVEMW(&n, comp, y);
  if (s.ML <= 0.0) s.ML = 1.0;
  if (s.MV <= 0.0) s.MV = 1.0;
  RxtermRows rows(s, row, pos);
  rows.n = n, rows.u = u, rows.nu = nu, rows.alpha = alpha, rows.beta = beta, rows.lnk = lnk, rows.dlnk = dlnk;
  rows.salt = salt, rows.form = form, rows.q = q, rows.saltc = saltc;
  rows.F = F, rows.J = J, rows.lnf = lnf, rows.lnr = lnr, rows.lt = lt;
  rows.s2 = DU_RDREA4.r(2), rows.s3 = DU_RDREA4.r(3), rows.sct = DU_RDREA4.r(5), rows.scp = DU_RDREA4.r(15);
  rows.eps = DMS_RGLOB.r(dmsw::FLOOR);

  // ---- residual mode ----
  if (mode != 2) {
    // The water factor: kilograms of water in a mole of liquid (its fraction floored, so that a
    // dry stage cannot divide by zero).
    if (s.w > 0) {
      kept().water = CMPMW(UU_KDXC13.i(uufw::WATERID)) * std::max(x[s.w - 1], kTiny) / 1000.0;
    }
    s.W = kept().water;
    rows.residuals(ne, ns, se, orr, ss, code);
    if (mode == 1) return;
  }

  // ---- derivative mode ----
  s.W = kept().water;
  rows.derivative_layout(j, bl);
  for (Int m = 1; m <= ne; ++m) rows.derivative_row(se + m - 1, od + m, code[se + m - 2], false);
  for (Int m = 1; m <= ns; ++m) rows.derivative_row(ss + m - 1, od + ne + m, code[ss + m - 2], true);
}

}  // namespace kdx
