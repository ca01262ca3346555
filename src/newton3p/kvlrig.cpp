// RD3KVL, rigorous path: the K-values of the three phase pairs from the property monitor's liquid
// and vapour fugacity coefficients (with the free-water monitor's water entries and the liquid-liquid
// expression sets), and their derivatives from the monitor's property sets or by forward
// differences at perturbed states.
//
// In:     Kvl (kvalues.h); KDXR_RDREA8 word 7 (property-set derivatives), KDXR_RDPVAR word 6,
//         UU_KDXC12/13 (free water), UU_KDXRC1 word 6 (the monitor's diagnostic level).
// Out:    PHI1, PHI2, PHIV, GAM1, GAM2, XK1..3 and the derivative arrays the requests name; the
//         first word of the activity table (Switches::tab24) reset before the activity calls.
// Status: Kvl::status: the first failing monitor call's status; kNoUserKll for a user routine
//         that is not linked, kBadUserKll for one that gave no K-values.
// Kept:   none: the steps and perturbed states live in one pass.
//
// Perturbed states are built in the routine's own copies of the flows and fractions: the caller's
// inputs stay as they were, whatever the phase totals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/given.h"
#include "engine/flash/entries.h"
#include "engine/flash/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/newton3p/kvalues.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/proptable.h"
#include "src/shared/user_kll.h"

namespace kdx::rd3::kvl {
namespace {

constexpr Real kBig = 1.0e10;  // a non-water component's coefficient in the free-water liquid, per water's

Real clip(Real v) { return std::min(std::max(v, 1.0e-35), 1.0e35); }
bool pvar() { return (KDXR_RDPVAR.i(rdpvar::PDERIV) & 1) != 0; }
bool propsets() { return (KDXR_RDREA8.i(rdrea8::PROPSET) & 1) != 0; }
Int level() { return UU_KDXRC1.i(uurc1::PLEVEL); }

struct Pass {
  Kvl& a;
  const Switches& s;
  Int w = 0;  // the water component on the list
  Real dT = 0, dP = 0;
  void took(Int st, bool liquid, Real t, Real p) {
    if (st < 0 && a.status == 0) a.status = st;
    a.fault.took(st, liquid, t, p);
  }
  const Int* opt(int liquid) const { return liquid == 2 ? &a.kop(7) : &a.kop(1); }
};

// ln gamma of the monitor, or of a component's property data item, to gamma.
void to_gamma(const Kvl& a, Real* g) {
  for (Int i = 1; i <= a.n; ++i) {
    const Int item = a.kind.size() >= i ? (a.kind(i) == 1 ? 29 : a.kind(i) == 2 ? 280 : 0) : 0;
    g[i - 1] = std::exp(item != 0 ? DMS_GTPRPS(&item, &i) : g[i - 1]);
  }
}

bool fixed_gamma(const Kvl& a, Int i) { return a.kind.size() >= i && (a.kind(i) == 1 || a.kind(i) == 2); }

// The user liquid-liquid K routine's entry in the block's table of linked routines (slot 2), or
// null when the block links none there: a call through an empty slot would return nothing and
// leave whatever K-values stood before.
const Word* user_kll_entry() {
  const Int table = FLSH_DYNLNK.i(1);
  if (table < 1) return nullptr;
  const Word& e = DMS_PLEX[table + 2 - 1];
  return e.i >= 1 ? &e : nullptr;
}

// The user routine's liquid-liquid K-values x2/x1 at (t, p, x1, x2) into k. False when it left a
// value that is no K-value (not a positive number): the routine is not to be trusted further.
bool user_kll(const Kvl& a, Real t, Real p, const Real* x1, const Real* x2, Real* k) {
  UserKllCall c;
  c.t = t, c.p = p, c.x1 = x1, c.x2 = x2, c.n = a.n, c.list = a.idx.data(), c.opts = a.kop.data();
  c.msglev = UU_KDXRC1.i(uurc1::LEVEL);
  c.nipar = a.kllus[0] ? *static_cast<const Int*>(a.kllus[0]) : 0;
  c.nrpar = a.kllus[1] ? *static_cast<const Int*>(a.kllus[1]) : 0;
  c.ipar = static_cast<const Int*>(a.kllus[2]), c.rpar = static_cast<const Real*>(a.kllus[3]);
  Int basis = 0;
  if (!user_kll_values(c, k, basis)) return false;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int i = 0; i < a.n; ++i)
    if (!(k[i] > 0.0) || !dms::below_marker(k[i], miss)) return false;
  return true;
}

// Values pass of the user routine: K3 at the item's state, or the status that refuses it (no
// routine linked, or one that gave no K-values).
void user_values(Kvl& a) {
  const Word* e = user_kll_entry();
  if (e == nullptr) {
    a.status = kNoUserKll;
    return;
  }
  if (!user_kll(a, a.t, a.p, a.x1.data(), a.x2.data(), a.xk3.data())) a.status = kBadUserKll;
}

// Derivatives of the user routine's K3 by forward differences: the flows of each liquid (a
// component of the vapour alone is left out; of free water only water), then the temperature and,
// with pressure unknowns, the pressure. The perturbed fractions are the routine's own copies.
void user_derivatives(Kvl& a, Real dT, Real dP, bool pv) {
  const Word* e = user_kll_entry();
  if (e == nullptr) {
    a.status = kNoUserKll;
    return;
  }
  const Int n = a.n;
  const bool fw = (UU_KDXC12.i(uufw::FWON) & 1) != 0;
  const Int water = UU_KDXC13.i(uufw::WATER);
  std::vector<Real> k(size_t(std::max<Int>(n, 1))), x1(a.x1.begin(), a.x1.end()), x2(a.x2.begin(), a.x2.end());
  for (int l = 1; l <= 2 && a.status == 0; ++l) {
    const RVec& fl = l == 1 ? a.fl1 : a.fl2;
    const Real sl = l == 1 ? a.sl1 : a.sl2;
    const Real floor = std::max(a.eps * 1.0e-4 * std::abs(sl), 1.0e-30);
    for (Int i = 1; i <= n; ++i) {
      if (a.kph.size() >= i && a.kph(i) > 0) continue;
      if (l == 2 && fw && i != water) continue;
      const Real h = a.eps * fl(i) > floor ? a.eps * fl(i) : floor;
      std::vector<Real>& x = l == 1 ? x1 : x2;
      for (Int j = 1; j <= n; ++j) x[size_t(j - 1)] = (fl(j) + (j == i ? h : 0.0)) / (sl + h);
      if (!user_kll(a, a.t, a.p, x1.data(), x2.data(), k.data())) return void(a.status = kBadUserKll);
      RMat& d = l == 1 ? a.dk3n1 : a.dk3n2;
      for (Int j = 1; j <= n; ++j) d(j, i) = (k[size_t(j - 1)] - a.xk3(j)) / h;
    }
    std::vector<Real>& x = l == 1 ? x1 : x2;
    for (Int j = 1; j <= n; ++j) x[size_t(j - 1)] = (l == 1 ? a.x1 : a.x2)(j);
  }
  if (!user_kll(a, a.t + dT, a.p, x1.data(), x2.data(), k.data())) return void(a.status = kBadUserKll);
  for (Int j = 1; j <= n; ++j) a.dk3t(j) = (k[size_t(j - 1)] - a.xk3(j)) / dT;
  if (!pv) return;
  if (!user_kll(a, a.t, a.p + dP, x1.data(), x2.data(), k.data())) return void(a.status = kBadUserKll);
  for (Int j = 1; j <= n; ++j) a.dk3p(j) = (k[size_t(j - 1)] - a.xk3(j)) / dP;
}

// Liquid fugacity coefficients (and activity coefficients) of a liquid at (t, p, x).
void liquid(Pass& q, int liquid, Real t, Real p, const Real* x, Real* phi, Real* gam) {
  Kvl& a = q.a;
  const Int lvl = level(), one = 1;
  Real scratch[1];
  Int st = 0;
  PPMON_FUGLY(&t, &p, x, a.y.data(), &a.n, a.idx.data(), q.opt(liquid), &lvl, &one, phi, scratch, &st);
  q.took(st, true, t, p);
  if (gam == nullptr) return;
  PPMON_GMACAL(&a.n, &lvl, a.idx.data(), q.opt(liquid), &t, &p, phi, gam);
  to_gamma(a, gam);
}

// The free-water monitor in its liquid-1 or liquid-2 form. phiw: the free-water phase's coefficient
// (liquid-1 form), philw: water in the liquid; s17: the value whose reciprocal is water's liquid-1
// activity coefficient.
void watmon(Pass& q, int liquid, Real t, Real p, const Real* x, Int m1, Int m2, Int m5, Real& phiw, Real& philw,
            Real& s17) {
  Kvl& a = q.a;
  const Int lvl = level(), zero = 0;
  Real d[12] = {};
  Real vw = a.phiv.size() >= q.w ? a.phiv(q.w) : 1.0, dvw = 0.0;
  Int st = 0;
  PPMON_WATMON(&t, &p, x, &a.n, a.idx.data(), q.opt(liquid), &lvl, &m1, &m2, &zero, &zero, &m5, &phiw, &philw, &d[0],
               &d[1], &s17, &d[2], &d[3], &d[4], &d[5], &d[6], &vw, &dvw, &st);
  q.took(st, true, t, p);
}

// The second liquid as the water monitor leaves it: water's own coefficient, every other
// component kBig times it.
void free_water_liquid(const Kvl& a, Int w, Real water, Real* phi) {
  for (Int i = 1; i <= a.n; ++i) phi[i - 1] = i == w ? water : kBig * water;
}

// Water entries at a perturbed state, as the values pass forms them (liquid 1: the water entry and
// its activity; liquid 2: the water entry and the kBig rule, or the free-water phase).
void water_at(Pass& q, int liquid, Real t, Real p, const Real* x1, const Real* x2, Real* phi, Real* gam) {
  Kvl& a = q.a;
  const Int fw = q.s.lfwstg ? 1 : 0, wm = q.s.lwmon ? 1 : 0;
  Real phiw = 0, s17 = 1, scratch = 0;
  if (liquid == 1) {
    watmon(q, 1, t, p, x1, 0, wm, (a.lgam1 || q.s.lfwstg) ? 1 : 0, scratch, phi[q.w - 1], s17);
    if (a.lgam1 && gam) gam[q.w - 1] = 1.0 / s17;
    return;
  }
  if (a.lprl1) {
    watmon(q, 1, t, p, x1, fw, 0, 0, phiw, scratch, s17);
    if (q.s.lfwstg && a.lprl2 && a.n >= 1) free_water_liquid(a, q.w, phiw, phi);
  }
  if (a.lprl2 && (!a.lprl1 || !q.s.lfwstg)) {
    Real lw = phi[q.w - 1];
    watmon(q, 2, t, p, x2, 0, 1, 0, scratch, lw, s17);
    free_water_liquid(a, q.w, lw, phi);
  }
}

}  // namespace

// Values: fugacity coefficients of the phases the requests need, the water monitor's entries,
// then the K-values of the requested pairs.
void rigorous_values(Kvl& a, const Switches& s) {
  Pass q{a, s};
  q.w = UU_KDXC13.i(uufw::WATER);
  if (a.lgam1) mark_activity_table(s.tab24);
  if (s.needl1) liquid(q, 1, a.t, a.p, a.x1.data(), a.phi1.data(), a.lgam1 ? a.gam1.data() : nullptr);
  if (!s.lfwstg && s.needl2) {
    if (a.lgam2) mark_activity_table(s.tab24);
    liquid(q, 2, a.t, a.p, a.x2.data(), a.phi2.data(), a.lgam2 ? a.gam2.data() : nullptr);
  }
  if (s.needv) {
    const Int lvl = level(), one = 1;
    Real scratch[1];
    Int st = 0;
    PPMON_FUGV(&a.t, &a.p, a.y.data(), &a.n, a.idx.data(), q.opt(1), &lvl, &one, a.phiv.data(), scratch, &st);
    q.took(st, false, a.t, a.p);
  }
  if (s.lfwstg || s.lwmon) {
    const Int f1 = s.lfwstg ? 1 : 0, f2 = (s.lfwstg || a.lgam1) ? 1 : 0, f3 = s.lwmon ? 1 : 0;
    Real w13 = 0, w17 = 1, scratch = 0;
    if (a.lprl1) {
      watmon(q, 1, a.t, a.p, a.x1.data(), f1, f3, f2, w13, a.phi1(q.w), w17);
      if (a.lgam1) a.gam1(q.w) = 1.0 / w17;
      if (s.lfwstg && a.lprl2 && a.n >= 1) free_water_liquid(a, q.w, w13, a.phi2.data());
    }
    if (a.lprl2 && !(a.lprl1 && s.lfwstg)) {
      watmon(q, 2, a.t, a.p, a.x2.data(), 0, f3, f2, scratch, a.phi2(q.w), w17);
      free_water_liquid(a, q.w, a.phi2(q.w), a.phi2.data());
    }
  }
  for (Int i = 1; i <= a.n && a.lk1; ++i) a.xk1(i) = clip(a.phi1(i) / a.phiv(i));
  for (Int i = 1; i <= a.n && a.lk2; ++i) a.xk2(i) = clip(a.phi2(i) / a.phiv(i));
  if (!a.lk3) return;
  if (a.kllopt == -2) {
    user_values(a);
  } else if (a.kllopt >= 1) {
    const Int one = 1;
    std::vector<Real> dk(size_t(std::max<Int>(a.n, 1)));
    FLSH_KLLEXP(&a.n, &a.t, a.kllcof.data(), a.xk3.data(), dk.data(), &one);
  } else {
    for (Int i = 1; i <= a.n; ++i) a.xk3(i) = clip(a.phi1(i) / a.phi2(i));
  }
}

namespace {

void zero(const RVec& v) { std::fill(v.begin(), v.end(), 0.0); }
void zero(const RMat& m) { std::fill(m.data(), m.data() + m.rows() * m.cols(), 0.0); }

// Set-up: every derivative output the pass fills is cleared for a present phase.
void clear(const Kvl& a, const Switches& s) {
  if (a.n < 1) return;
  const bool pv = pvar();
  const auto block = [&](bool want, bool present, std::initializer_list<RMat> mats, const RVec& t, const RVec& p) {
    if (!want || !present) return;
    for (const RMat& m : mats) zero(m);
    zero(t);
    if (pv) zero(p);
  };
  block(a.lk1, a.lprl1, {a.dk1n1, a.dk1nv}, a.dk1t, a.dk1p);
  block(s.needl1, a.lprl1, {a.dphi1n}, a.dphi1t, a.dphi1p);
  block(a.lgam1, a.lprl1, {a.dgam1n}, a.dgam1t, a.dgam1p);
  block(a.lk2, a.lprl2, {a.dk2n2, a.dk2nv}, a.dk2t, a.dk2p);
  block(a.lk3, a.lprl2, {a.dk3n1, a.dk3n2}, a.dk3t, a.dk3p);
  block(s.needl2, a.lprl2, {a.dphi2n}, a.dphi2t, a.dphi2p);
  block(a.lgam2, a.lprl2, {a.dgam2n}, a.dgam2t, a.dgam2p);
  block(s.needv, a.lprv, {a.dphivn}, a.dphivt, a.dphivp);
}

// Property sets of one phase at (t, p, x) into cpwork; offs receives the blocks' first positions.
Int calprp(Pass& q, const std::vector<const char*>& names, const char* phase, Real t, Real p, const Real* x, Int n,
           const Int* idx, const Int* opt, Int length, Int* offs) {
  const Int st = property_sets(names, phase[0], t, p, x, n, idx, opt, q.a.cpwork, length, offs);
  q.took(st, phase[0] != 'V', t, p);
  return st;
}

// A liquid's or the vapour's coefficient derivatives from the monitor's property sets.
void propset_phase(Pass& q, int phase, Real t, const Real* x, Real total, const Int* opt, const RVec& phi,
                   const RMat& dn, const RVec& dt, const RVec& dp, bool lgam, const RVec& gam, const RMat& dgn,
                   const RVec& dgt, const RVec& dgp) {
  Kvl& a = q.a;
  const Int n = a.n;
  const bool pv = pvar(), comp = a.kform <= 2;
  std::vector<const char*> names;
  if (comp) names.push_back("PHIMX.DN");
  names.push_back("PHIMX.DT");
  if (pv) names.push_back("PHIMX.DP");
  const Int length = comp ? n * (pv ? n + 2 : n + 1) : Int(names.size()) * n;
  Int offs[3] = {};
  if (calprp(q, names, phase == 3 ? "V" : "L", t, q.a.p, x, n, a.idx.data(), opt, length, offs) < 0) return;
  const Int on = offs[0], ot = comp ? offs[1] : offs[0], op = comp ? offs[2] : offs[1];
  RVec& cp = a.cpwork;
  for (Int i = 1; i <= n; ++i) {
    if (comp)
      for (Int j = 1; j <= n; ++j) dn(j, i) = cp(on + (i - 1) * n + j - 1) / total;
    dt(i) = cp(ot + i - 1);
    if (pv) dp(i) = cp(op + i - 1);
  }
  if (!lgam) return;
  for (Int i = 1; i <= n; ++i) {
    if (comp)
      for (Int j = 1; j <= n; ++j) dgn(j, i) = fixed_gamma(a, j) ? 0.0 : gam(j) * dn(j, i) / phi(j);
    const Real r = gam(i) / phi(i);
    dgt(i) = r * dt(i);
    if (pv) dgp(i) = r * dp(i);
  }
  // gamma = phi / phi(pure liquid): the pure liquid's own temperature and pressure dependence.
  const Real unit = 1.0;
  for (Int i = 1; i <= n; ++i) {
    Int off2[3] = {};
    if (calprp(q, {"PHIMX.DT", "PHIMX.DP"}, "L", t, q.a.p, &unit, 1, &a.idx(i), opt, 2, off2) < 0) return;
    const Real c = gam(i) * gam(i) / phi(i);
    dgt(i) -= c * cp(off2[0]);
    if (pv) dgp(i) -= c * cp(off2[1]);
    if (!fixed_gamma(a, i)) continue;
    dgt(i) = 0.0;
    if (pv) dgp(i) = 0.0;
  }
}

// A liquid's state and outputs, named once for the perturbation blocks.
struct LiquidView {
  int liquid;
  std::vector<Real> fl;
  Real total;
  const RVec &phi, &gam, &dphit, &dphip, &dgamt, &dgamp;
  const RMat &dphin, &dgamn;
  bool lgam, fug;  // activity coefficients wanted; fugacity derivatives wanted
};

// Coefficients of one liquid at a perturbed state (t, p, its fractions x; the other liquid's
// fractions as they stand), into work(1..N) and work(N+1..2N). The activity table is reset before
// liquid 1's composition states and before every state of liquid 2, not before liquid 1's
// temperature and pressure states.
void evaluate(Pass& q, const LiquidView& l, Real t, Real p, const std::vector<Real>& x1, const std::vector<Real>& x2,
              bool composition = false) {
  Kvl& a = q.a;
  Real* phi = a.work.data();
  Real* gam = l.lgam ? a.work.data() + a.n : nullptr;
  const bool water = q.s.lfwstg || q.s.lwmon;
  if (l.liquid == 1 || !q.s.lfwstg) {
    if (l.lgam && (composition || l.liquid == 2)) mark_activity_table(q.s.tab24);
    liquid(q, l.liquid, t, p, l.liquid == 1 ? x1.data() : x2.data(), phi, gam);
  }
  if (water) water_at(q, l.liquid, t, p, x1.data(), x2.data(), phi, gam);
}

void differences(const Kvl& a, const LiquidView& l, Real step, const std::function<Real&(Int)>& fug,
                 const std::function<Real&(Int)>& act) {
  for (Int j = 1; j <= a.n; ++j) {
    if (l.fug) fug(j) = (a.work(j) - l.phi(j)) / step;
    if (l.lgam) act(j) = (a.work(a.n + j) - l.gam(j)) / step;
  }
}

std::vector<Real> fractions(const std::vector<Real>& f, Real total) {
  std::vector<Real> x(f);
  for (Real& v : x) v = total != 0.0 ? v / total : 0.0;
  return x;
}

// Perturbation blocks of a liquid: its composition (one flow at a time, the total moving with it),
// then its temperature and pressure.
void perturb_liquid(Pass& q, LiquidView& l) {
  Kvl& a = q.a;
  std::vector<Real> x1(a.x1.begin(), a.x1.end()), x2(a.x2.begin(), a.x2.end());
  std::vector<Real>& x = l.liquid == 1 ? x1 : x2;
  const bool comp = a.kform != 3 && !(l.liquid == 2 && q.s.lfwstg);
  if (comp) {
    const Real floor = std::max(1.0e-4 * a.eps * std::abs(l.total), 1.0e-30);
    for (Int i = 1; i <= a.n; ++i) {
      if (a.kph.size() >= i && a.kph(i) > 0) continue;
      const Real f = l.fl[size_t(i - 1)], h = std::max(a.eps * f, floor);
      std::vector<Real> fl(l.fl);
      fl[size_t(i - 1)] = f + h;
      x = fractions(fl, l.total + h);
      evaluate(q, l, a.t, a.p, x1, x2, true);
      differences(
          a, l, h, [&](Int j) -> Real& { return l.dphin(j, i); }, [&](Int j) -> Real& { return l.dgamn(j, i); });
    }
    x = fractions(l.fl, l.total);
  }
  evaluate(q, l, a.t + q.dT, a.p, x1, x2);
  differences(
      a, l, q.dT, [&](Int j) -> Real& { return l.dphit(j); }, [&](Int j) -> Real& { return l.dgamt(j); });
  if (!pvar()) return;
  evaluate(q, l, a.t, a.p + q.dP, x1, x2);
  differences(
      a, l, q.dP, [&](Int j) -> Real& { return l.dphip(j); }, [&](Int j) -> Real& { return l.dgamp(j); });
}

// Vapour fugacity-coefficient derivatives: property sets, or forward differences in the flows and
// the pressure with the monitor's own temperature derivative.
void vapour(Pass& q) {
  Kvl& a = q.a;
  if (propsets()) {
    RVec none;
    RMat nonem;
    propset_phase(q, 3, a.t, a.y.data(), a.sv, q.opt(1), a.phiv, a.dphivn, a.dphivt, a.dphivp, false, none, nonem, none,
                  none);
    return;
  }
  const Int lvl = level(), one = 1, two = 2;
  Int st = 0;
  std::vector<Real> fv(a.fv.begin(), a.fv.end());
  if (a.kform != 3) {
    const Real floor = std::max(a.eps * 1.0e-4 * std::abs(a.sv), 1.0e-30);
    for (Int i = 1; i <= a.n; ++i) {
      if (a.kph.size() >= i && a.kph(i) < 0) continue;
      const Real f = fv[size_t(i - 1)], h = a.eps * f > floor ? a.eps * f : floor;
      std::vector<Real> fp(fv);
      fp[size_t(i - 1)] = f + h;
      const std::vector<Real> y = fractions(fp, a.sv + h);
      Real scratch[1];
      PPMON_FUGV(&a.t, &a.p, y.data(), &a.n, a.idx.data(), q.opt(1), &lvl, &one, a.work.data(), scratch, &st);
      q.took(st, false, a.t, a.p);
      for (Int j = 1; j <= a.n; ++j) a.dphivn(j, i) = (a.work(j) - a.phiv(j)) / h;
    }
  }
  const std::vector<Real> y = fractions(fv, a.sv);
  PPMON_FUGV(&a.t, &a.p, y.data(), &a.n, a.idx.data(), q.opt(1), &lvl, &two, a.work.data(), a.dphivt.data(), &st);
  q.took(st, false, a.t, a.p);
  if (!pvar()) return;
  const Real pp = a.p + q.dP;
  Real scratch[1];
  PPMON_FUGV(&a.t, &pp, y.data(), &a.n, a.idx.data(), q.opt(1), &lvl, &one, a.work.data(), scratch, &st);
  q.took(st, false, a.t, pp);
  for (Int j = 1; j <= a.n; ++j) a.dphivp(j) = (a.work(j) - a.phiv(j)) / q.dP;
}

// d ln K = d ln(numerator) - d ln(denominator), each with respect to its own phase's flows.
void assemble(const Kvl& a, const RVec& k, const RVec& num, const RMat& dnn, const RVec& dnt, const RVec& dnp,
              const RVec& den, const RMat& ddn, const RVec& ddt, const RVec& ddp, const RMat& onum, const RMat& oden,
              const RVec& ot, const RVec& op) {
  const bool pv = pvar();
  for (Int i = 1; i <= a.n; ++i) {
    const Real kk = k(i), na = num(i), db = den(i);
    ot(i) = (dnt(i) / na - ddt(i) / db) * kk;
    if (pv) op(i) = (dnp(i) / na - ddp(i) / db) * kk;
    if (a.kform <= 2)
      for (Int j = 1; j <= a.n; ++j) onum(i, j) = dnn(i, j) * kk / na, oden(i, j) = -(ddn(i, j) * kk / db);
  }
}

}  // namespace

void rigorous_derivatives(Kvl& a, const Switches& s) {
  Pass q{a, s};
  q.w = UU_KDXC13.i(uufw::WATER);
  clear(a, s);
  q.dT = std::max(a.eps * a.t, 0.001);
  q.dP = std::max(a.eps * a.p, 0.01);
  // The property sets know nothing of the water monitor's entries: a liquid the monitor touches
  // takes its derivatives from differences of the very values the K-values use.
  const bool water = s.lfwstg || s.lwmon;
  const auto liquid_block = [&](int l) {
    const bool one = l == 1;
    if (propsets() && !water) {
      propset_phase(q, l, a.t, (one ? a.x1 : a.x2).data(), one ? a.sl1 : a.sl2, q.opt(l), one ? a.phi1 : a.phi2,
                    one ? a.dphi1n : a.dphi2n, one ? a.dphi1t : a.dphi2t, one ? a.dphi1p : a.dphi2p,
                    one ? a.lgam1 : a.lgam2, one ? a.gam1 : a.gam2, one ? a.dgam1n : a.dgam2n,
                    one ? a.dgam1t : a.dgam2t, one ? a.dgam1p : a.dgam2p);
      return;
    }
    const RVec& fl = one ? a.fl1 : a.fl2;
    LiquidView v{l, std::vector<Real>(fl.begin(), fl.end()), one ? a.sl1 : a.sl2, one ? a.phi1 : a.phi2,
                 one ? a.gam1 : a.gam2, one ? a.dphi1t : a.dphi2t, one ? a.dphi1p : a.dphi2p, one ? a.dgam1t : a.dgam2t,
                 one ? a.dgam1p : a.dgam2p, one ? a.dphi1n : a.dphi2n, one ? a.dgam1n : a.dgam2n,
                 // The free-water liquid forms no activity coefficients at its perturbed states.
                 one ? a.lgam1 : (a.lgam2 && !s.lfwstg), (one ? a.lk1 : a.lk2) || a.lk3};
    perturb_liquid(q, v);
  };
  if (s.needl1) liquid_block(1);
  if (s.needl2) liquid_block(2);
  if (s.needv) vapour(q);
  if (a.lk1)
    assemble(a, a.xk1, a.phi1, a.dphi1n, a.dphi1t, a.dphi1p, a.phiv, a.dphivn, a.dphivt, a.dphivp, a.dk1n1, a.dk1nv,
             a.dk1t, a.dk1p);
  if (a.lk2)
    assemble(a, a.xk2, a.phi2, a.dphi2n, a.dphi2t, a.dphi2p, a.phiv, a.dphivn, a.dphivt, a.dphivp, a.dk2n2, a.dk2nv,
             a.dk2t, a.dk2p);
  if (!a.lk3) return;
  if (a.kllopt == -2) {
    user_derivatives(a, q.dT, q.dP, pvar());
  } else if (a.kllopt >= 1) {
    // An expression set depends on temperature alone.
    const Int two = 2;
    FLSH_KLLEXP(&a.n, &a.t, a.kllcof.data(), a.xk3.data(), a.dk3t.data(), &two);
  } else {
    assemble(a, a.xk3, a.phi1, a.dphi1n, a.dphi1t, a.dphi1p, a.phi2, a.dphi2n, a.dphi2t, a.dphi2p, a.dk3n1, a.dk3n2,
             a.dk3t, a.dk3p);
  }
}

}  // namespace kdx::rd3::kvl
