// VT_SETPROP, VT_CHKPROP: the self-test of the analytic property derivatives at one state, for
// callers outside the column model. VTCHKD runs every property evaluation with analytic and with
// numerical derivatives and compares them; VTCHKP checks the enthalpy flux three ways (analytic,
// numeric, a perturbation of its own); VTCHKV compares per-component properties; VTCHKW and
// VTCHKQ are the stand-alone two- and three-way comparisons. Mismatch tables go to the history
// file by print level (4 the mismatch lines, 5 also their tables, 6 every table).
//
// In:     the state (T, P, x, y, fluxes), the components and their phase flags, the option
//         record, the print level and the relative tolerance.
// Out:    VT_CHKPROP: the number of checks with at least one mismatch. VT_SETPROP: status 1, the
//         component flags, random test values on request.
// Status: none of failure. A value or derivative that is not a number is a mismatch: a check
//         must not pass on numbers it could not compare.
// Kept:   VT_SETPROP holds its two perturbation work areas until a release call (mode 0); a
//         further set-up call reuses them rather than allocating two more.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/store.h"

namespace kdx {
namespace {

constexpr Real kScaleFloor = 1.0e-10;

void analytic(bool on) {
  set_flag(VT_VTGPAR(vtgpar::ANALYTIC_V), on);
  set_flag(VT_VTGPAR(vtgpar::ANALYTIC_L), on);
}

// A difference beyond its bound, or one that is not a number.
bool differs(Real diff, Real bound) { return !(std::fabs(diff) <= bound); }

// Divisor of a column's scale: temperature N + 1 by 100, pressure N + 2 by 100000.
Real divisor(Int n, Int col) { return col == n + 1 ? 100.0 : (col == n + 2 ? 100000.0 : 1.0); }

// ---- Table layouts ----------------------------------------------------------------------------------

// The general edit of the tables: fixed point when the value rounds into [0.1, 10^d), else one
// digit before the point and d behind.
std::string g(Real v, int w, int d) { return fmt::G(v, w, d, 1); }

// The printed label: its text before the first two consecutive blanks (the whole label when
// they start it or it has none).
std::string printed(const std::string& label) {
  const size_t at = label.find("  ");
  return at == std::string::npos || at == 0 ? label : label.substr(0, at);
}

void t1(Int n, const std::string& label) {
  history("");
  history(" **** " + fmt::I(n, 5) + " mismatches for " + printed(label) + " ***");
}
void t23(const char* kind, const std::string& label, Real a, Real b, Real c) {
  history("");
  history(" " + printed(label) + " " + kind + ":" + g(a, 19, 10) + g(b, 19, 10) + g(c, 19, 10));
}
void t4(Int ncol) {
  history("");
  std::string line;
  for (Int j = 1; j <= ncol; ++j) {
    line += fmt::I(j, 15);
    if (j % 5 == 0 || j == ncol) history(line), line.clear();
  }
}
void t5(const char* title) {
  history("");
  history(std::string("   ") + title);
}
void t6(const std::vector<Real>& v) {
  history("");
  std::string line = "     ";
  for (size_t j = 0; j < v.size(); ++j) {
    line += g(v[j], 15, 7);
    if ((j + 1) % 5 == 0 || j + 1 == v.size()) history(line), line = "     ";
  }
}
void t7(const std::string& label) {
  history("");
  history(" " + printed(label));
}
void t8(Int row, const std::vector<Real>& v) {
  history("");
  std::string line = fmt::I(row, 4) + " ";
  for (size_t j = 0; j < v.size(); ++j) {
    line += g(v[j], 15, 7);
    if ((j + 1) % 5 == 0 || j + 1 == v.size()) history(line), line = "     ";
  }
}
std::vector<Real> vec(const Real* d, Int n) { return std::vector<Real>(d, d + n); }
std::vector<Real> minus(const Real* a, const Real* b, Int n) {
  std::vector<Real> r(static_cast<size_t>(n));
  for (Int j = 0; j < n; ++j) r[j] = a[j] - b[j];
  return r;
}
bool tables(Int level, Int n) { return level >= 6 || (level == 5 && n >= 1); }

// ---- The comparison rules ------------------------------------------------------------------------------

// Rule A: one value and its NCOL derivatives, analytic against numeric.
void rule_a(const std::string& label, Int n, Int ncol, Int level, Int& count, Real v1, const Real* d1, Real v2,
            const Real* d2, Real tol) {
  const Real s = std::max({std::fabs(v1), std::fabs(v2), kScaleFloor});
  Int m = differs(v1 - v2, tol * s) ? 1 : 0;
  for (Int j = 1; j <= ncol; ++j) {
    const Real a = d1[j - 1], b = d2[j - 1];
    if (differs(a - b, tol * std::max({s / divisor(n, j), std::fabs(a), std::fabs(b)}))) ++m;
  }
  if (m >= 1) ++count;
  if (level >= 4 && m >= 1) t1(m, label);
  if (!tables(level, m)) return;
  t23("V1/V2/DIF", label, v1, v2, v1 - v2);
  t4(ncol);
  t5("ANALYTIC"), t6(vec(d1, ncol));
  t5("NUMERIC"), t6(vec(d2, ncol));
  t5("DIFFERENCE"), t6(minus(d1, d2, ncol));
}

// Rule B: analytic and numeric against a perturbation of the check's own.
void rule_b(const std::string& label, Int n, Int ncol, Int level, Int& count, Real va, const Real* da, Real vn,
            const Real* dn, Real tol, Real v0, const Real* dp) {
  const Real s = std::max({std::fabs(va), std::fabs(vn), std::fabs(v0), kScaleFloor});
  Int m = differs(std::max(std::fabs(va - v0), std::fabs(vn - v0)), tol * s) ? 1 : 0;
  // A NaN on either side must not hide behind max().
  if (std::isnan(va) || std::isnan(vn) || std::isnan(v0)) m = 1;
  for (Int j = 1; j <= ncol; ++j) {
    const Real a = da[j - 1], b = dn[j - 1], p = dp[j - 1], e1 = std::fabs(a - p), e2 = std::fabs(b - p);
    const Real diff = std::isnan(e1) || std::isnan(e2) ? std::nan("") : std::max(e1, e2);
    if (differs(diff, tol * std::max({s / divisor(n, j), std::fabs(a), std::fabs(b)}))) ++m;
  }
  if (m >= 1) ++count;
  if (level >= 4 && m >= 1) t1(m, label);
  if (!tables(level, m)) return;
  t23("V1/V2/V3", label, va, vn, v0);
  t4(ncol);
  t5("ANALYTIC"), t6(vec(da, ncol));
  t5("NUMERIC"), t6(vec(dn, ncol));
  t5("PERTURBATION"), t6(vec(dp, ncol));
  t5("ANAL-NUMERIC"), t6(minus(da, dn, ncol));
  t5("ANAL-PERT"), t6(minus(da, dp, ncol));
}

// Rule C: N values and their N x NCOL derivative matrices (by columns).
void rule_c(const std::string& label, Int n, Int ncol, Int level, Int& count, const Real* v1, const Real* d1,
            const Real* v2, const Real* d2, Real tol) {
  Int nv = 0, nd = 0;
  for (Int i = 1; i <= n; ++i) {
    const Real s = std::max({std::fabs(v1[i - 1]), std::fabs(v2[i - 1]), kScaleFloor});
    if (differs(v1[i - 1] - v2[i - 1], tol * s)) ++nv;
    for (Int j = 1; j <= ncol; ++j) {
      const Real a = d1[(j - 1) * n + i - 1], b = d2[(j - 1) * n + i - 1];
      if (differs(a - b, tol * std::max({s / divisor(n, j), std::fabs(a), std::fabs(b)}))) ++nd;
    }
  }
  const Int m = nv + nd;
  if (m >= 1) ++count;
  if (level >= 4 && m >= 1) t1(m, label);
  if (!tables(level, m)) return;
  t7(label);
  if (nv >= 1) {
    t5("VALUE1"), t6(vec(v1, n));
    t5("VALUE2"), t6(vec(v2, n));
    t5("VALUE DIFF"), t6(minus(v1, v2, n));
  } else {
    t5("VALUE"), t6(vec(v1, n));
  }
  t4(ncol);
  auto rows = [&](const char* title, auto entry) {
    t5(title);
    for (Int i = 1; i <= n; ++i) {
      std::vector<Real> r(static_cast<size_t>(ncol));
      for (Int j = 1; j <= ncol; ++j) r[j - 1] = entry(i, j);
      t8(i, r);
    }
  };
  rows("ANALYTIC", [&](Int i, Int j) { return d1[(j - 1) * n + i - 1]; });
  rows("NUMERIC", [&](Int i, Int j) { return d2[(j - 1) * n + i - 1]; });
  rows("DIFFERENCE", [&](Int i, Int j) { return d1[(j - 1) * n + i - 1] - d2[(j - 1) * n + i - 1]; });
}

std::string label16(const char* text) { return fmt::A(text, 16); }

// The platform's uniform generator on [0, 1): a seed word other than 0 and 1 restarts it.
Real drand(Int& seed) {
  static std::mt19937_64 gen(1234567);
  if (seed != 0 && seed != 1) gen.seed(static_cast<std::mt19937_64::result_type>(seed));
  return static_cast<Real>(gen() >> 11) * 0x1.0p-53;
}

// The set-up's two perturbation work areas.
struct VtchkAreas {
  Int ihandle = 0, rhandle = 0, ilen = 0, rlen = 0;
};
VtchkAreas& areas() {
  static VtchkAreas a;
  return a;
}

// An area of `len` words held in `handle`: kept when it has that length, else renewed.
void hold(Int& handle, Int& held_len, Int len, bool real, Int& offset_word) {
  if (handle != 0 && held_len == len) return;
  if (handle != 0) DMS_ATFREE(&handle);
  Int off = 0;
  if (real)
    DMS_ALLOCR(&len, &handle, &off);
  else
    DMS_ALLOCI(&len, &handle, &off);
  held_len = len;
  offset_word = off;
}

Real* reals_at(Int off) { return reinterpret_cast<Real*>(DMS_PLEX + (off - 1)); }
Int* ints_at(Int off) { return reinterpret_cast<Int*>(DMS_PLEX + (off - 1)); }

}  // namespace

void VTCHKW(const char* label, Int& n, Int& ncol, Int& level, Int& count, Real& v1, Real* d1, Real& v2, Real* d2,
            Real& tol, Int len) {
  rule_a(std::string(label, static_cast<size_t>(std::max<Int>(len, 0))), n, ncol, level, count, v1, d1, v2, d2, tol);
}

void VTCHKQ(const char* label, Int& n, Int& ncol, Int& level, Int& count, Real& va, Real* da, Real& vn, Real* dn,
            Real& tol, Real& v0, Real* dp, Int len) {
  rule_b(std::string(label, static_cast<size_t>(std::max<Int>(len, 0))), n, ncol, level, count, va, da, vn, dn, tol, v0,
         dp);
}

void VTCHKV(const char* label, Int& n, Int& ncol, Int& level, Int& count, Real* v1, Real* d1, Real* v2, Real* d2,
            Real& tol, Int len) {
  rule_c(std::string(label, static_cast<size_t>(std::max<Int>(len, 0))), n, ncol, level, count, v1, d1, v2, d2, tol);
}

void VTCHKP(Int& kopt, Int& iphase, Int& ldp, Int* opt, Real& t, Real& p, Int& n, Int* comps, Real* c, Real* f,
            Real* da, Real* dn, Real* dp, Real* w14, Int& ns, Int* ls, Int* ps, Int& stage, Real* w19, Real* w20,
            Real* w21, Real* w22, Real& s, Int& level, Real& tol, Int& count) {
  const size_t ncol = static_cast<size_t>(2 * n + 2);
  std::vector<Real> scratch(ncol, 0.0);
  Real h1 = 0.0;
  auto eval = [&](Real& v, Real* d) {
    VTENTD(kopt, iphase, ldp, opt, t, p, n, comps, c, f, v, d, h1, w14, ns, ls, ps, stage, w19, w20, w21, w22, s);
  };
  // Step 1: the base value.
  analytic(true);
  kopt = 1;
  Real v0 = 0.0;
  eval(v0, scratch.data());
  // Steps 2 and 3: the check's own forward differences.
  const Real h = std::pow(s, 2.0 / 3.0);
  std::fill(dp, dp + ncol, 0.0);
  for (Int j = 1; j <= 2 * ns + 2; ++j) {
    Real* var;
    Real floor;
    Int col;
    if (j <= ns)
      var = &c[ps[j - 1] - 1], floor = 1.0e-4, col = ps[j - 1];
    else if (j == ns + 1)
      var = &t, floor = 100.0, col = n + 1;
    else if (j == ns + 2)
      var = &p, floor = 1.0e4, col = n + 2;
    else {
      const Int k = ps[j - ns - 3];
      var = &f[k - 1], floor = 1.0e-4, col = n + 2 + k;
    }
    const Real x0 = *var, d = std::max(std::fabs(x0), floor) * h;
    *var = x0 + d;
    Real vp = 0.0;
    eval(vp, scratch.data());
    dp[col - 1] = (vp - v0) / d;
    *var = x0;
  }
  // Steps 4 and 5: analytic, then numeric.
  analytic(true);
  kopt = 3;
  Real va = 0.0, vn = 0.0;
  eval(va, da);
  analytic(false);
  kopt = 3;
  eval(vn, dn);
  // Step 6.
  std::string label = label16(iphase == 1 ? "VAP HFLUX" : "LIQ HFLUX");
  if (f[0] == 0.0 && f[n - 1] == 0.0) label[9] = 'Z';
  rule_b(label, n, static_cast<Int>(ncol), level, count, va, da, vn, dn, tol, v0, dp);
}

namespace {

// The work arrays of one check.
struct Work {
  Real *w1, *w2, *w3, *w4, *w5, *w6, *fa, *fn, *dfa, *dfn, *ga, *gn, *dga, *dgn, *da, *dn, *dp;
  Int *llist, *lpos, *lmap, *vlist, *vpos, *vmap, *iz;
};

struct VtchkCheck {
  Int& n;
  Real &t, &p;
  Int *comps, *flags;
  Int& stage;
  Real *x, *y, *flux;
  Int* opt;
  Int& level;
  Real& tol;
  Int& count;
  Work w;
  Int nl = 0, nv = 0, kopt = 3, ldp = -1, ntp = 2;
  Real rel = 1.0e-6;
};

// Property checks 1 to 13: each evaluation with analytic, then numeric derivatives, by rule A.
void property_checks(VtchkCheck& k) {
  Work& w = k.w;
  const Int ncol = k.n + 2;
  for (int prop = 1; prop <= 7; ++prop)
    for (Int phase = 1; phase <= 2; ++phase) {
      if (prop == 7 && phase == 1) continue;
      const bool vap = phase == 1;
      Real* comp = vap ? k.y : k.x;
      Int& ns = vap ? k.nv : k.nl;
      Int* ls = vap ? w.vlist : w.llist;
      Int* ps = vap ? w.vpos : w.lpos;
      Real v[2] = {0.0, 0.0}, scalar = 0.0;
      std::string label;
      for (int run = 0; run < 2; ++run) {
        analytic(run == 0);
        k.kopt = 3;
        Real& val = v[run];
        Real* d = run == 0 ? w.da : w.dn;
        Int ierr = 0, khopt = 1, ph = phase;
        switch (prop) {
          case 1:
            VTVOLM(k.kopt, ph, k.ldp, k.opt, k.t, k.p, k.n, k.comps, comp, val, d, ns, ls, ps, k.stage, w.w1, w.w6,
                   k.rel);
            label = vap ? "VAP VOL" : "LIQ VOL";
            break;
          case 2:
            VTTCON(k.kopt, ph, k.ldp, k.opt, k.t, k.p, k.n, k.comps, comp, val, d, ns, ls, ps, k.stage, w.w1, w.w6,
                   k.rel, ierr);
            label = vap ? "VAP TCON" : "LIQ TCON";
            break;
          case 3:
            VTVISC(k.kopt, ph, k.ldp, k.opt, k.t, k.p, k.n, k.comps, comp, val, d, ns, ls, ps, k.stage, w.w1, w.w6,
                   k.rel);
            label = vap ? "VAP VISC" : "LIQ VISC";
            break;
          case 4:
            VTENT2(k.kopt, ph, k.ntp, k.opt, k.t, k.p, k.n, k.comps, comp, val, d, ns, ls, ps, k.stage, w.w1, w.w6,
                   k.rel);
            label = vap ? "VAP ENTHDN" : "LIQ ENTHDN";
            break;
          case 5:
            VTENTH(k.kopt, ph, k.ldp, khopt, k.opt, k.t, k.p, k.n, k.comps, comp, val, scalar, d, w.dp, ns, ls, ps,
                   k.stage, w.w1, w.w6, k.rel);
            label = vap ? "VAP ENTHDX" : "LIQ ENTHDX";
            break;
          case 6:
            khopt = 2;
            VTENTH(k.kopt, ph, k.ldp, khopt, k.opt, k.t, k.p, k.n, k.comps, comp, scalar, val, w.dp, d, ns, ls, ps,
                   k.stage, w.w1, w.w6, k.rel);
            label = vap ? "VAP CP" : "LIQ CP";
            break;
          default:
            VTSIGM(k.kopt, k.ldp, k.opt, k.t, k.p, k.n, k.comps, k.flags, k.x, k.y, k.stage, val, d, w.w6, k.rel);
            label = "SURF TEN";
            break;
        }
      }
      rule_a(label16(label.c_str()), k.n, ncol, k.level, k.count, v[0], w.da, v[1], w.dn, k.tol);
    }
}

// Enthalpy-flux checks: zero fluxes, then the given ones; vapour, then liquid.
void flux_checks(VtchkCheck& k) {
  Work& w = k.w;
  for (int pass = 0; pass < 2; ++pass) {
    for (Int i = 0; i < k.n; ++i) w.w1[i] = pass == 0 ? 0.0 : k.flux[i];
    for (Int phase = 1; phase <= 2; ++phase) {
      const bool vap = phase == 1;
      VTCHKP(k.kopt, phase, k.ldp, k.opt, k.t, k.p, k.n, k.comps, vap ? k.y : k.x, w.w1, w.da, w.dn, w.dp, w.w2,
             vap ? k.nv : k.nl, vap ? w.vlist : w.llist, vap ? w.vpos : w.lpos, k.stage, w.w3, w.w4, w.w5, w.w6, k.rel,
             k.level, k.tol, k.count);
    }
  }
}

// Fugacity checks: liquid fugacity and activity coefficients, vapour fugacity coefficients.
void fugacity_checks(VtchkCheck& k) {
  Work& w = k.w;
  const Int ncol = k.n + 2;
  std::fill(w.iz, w.iz + k.n, 0);
  Int no = 0, yes = -1;
  Real scratch = 0.0;
  for (int run = 0; run < 2; ++run) {
    analytic(run == 0);
    k.kopt = 3;
    VTFUGL(k.kopt, no, k.ldp, k.stage, k.n, k.t, k.p, k.x, k.y, k.comps, k.opt, k.flags, run == 0 ? w.fa : w.fn,
           run == 0 ? w.dfa : w.dfn, &scratch, yes, w.iz, run == 0 ? w.ga : w.gn, run == 0 ? w.dga : w.dgn, w.w1, w.w2,
           w.w3, w.w6, k.rel);
  }
  rule_c(label16("LIQ FUGACITY"), k.n, ncol, k.level, k.count, w.fa, w.dfa, w.fn, w.dfn, k.tol);
  rule_c(label16("GAMMA"), k.n, ncol, k.level, k.count, w.ga, w.dga, w.gn, w.dgn, k.tol);
  for (int run = 0; run < 2; ++run) {
    analytic(run == 0);
    k.kopt = 3;
    VTFUGC(k.kopt, no, k.ldp, k.stage, k.n, k.t, k.p, k.y, nullptr, k.opt, run == 0 ? w.fa : w.fn,
           run == 0 ? w.dfa : w.dfn, &scratch, k.nv, w.vlist, w.vpos, w.w1, w.w2, w.w3, w.w6, k.rel);
  }
  rule_c(label16("VAP FUGACITY"), k.n, ncol, k.level, k.count, w.fa, w.dfa, w.fn, w.dfn, k.tol);
}

void summary(VtchkCheck& k) {
  if (!(k.level >= 6 || (k.level == 5 && k.count >= 1))) return;
  history("");
  history(" Derivative columns for T & P are" + fmt::I(k.n + 1, 5) + fmt::I(k.n + 2, 5));
  history("");
  history(" Checkings above were performed at T =" + fmt::F(k.t, 11, 5) + "  P =" + g(k.p, 14, 7));
  history("");
  history("     COMPONENT   IDX        XI             YI            NFLUX");
  for (Int i = 0; i < k.n; ++i)
    history("     " + fmt::A(component_id(k.comps[i]), 8) + fmt::I(k.comps[i], 7) + " " + g(k.x[i], 15, 7) +
            g(k.y[i], 15, 7) + g(k.flux[i], 15, 7));
}

}  // namespace

void VTCHKD(Int& n, Real& t, Real& p, Int* comps, Int* flags, Int& stage, Real* x, Real* y, Real* flux, Int* opt,
            Int& level, Real& tol, Int& count, const Work& work) {
  VtchkCheck k{n, t, p, comps, flags, stage, x, y, flux, opt, level, tol, count, work};
  count = 0;
  Int unused = 0;
  VTPSL1(flags, n, comps, k.nl, work.llist);
  VTPSL3(flags, n, &unused, k.nl, work.lpos);
  VTPSL2(flags, n, &unused, k.nl, work.lmap);
  VTPSL5(flags, n, comps, k.nv, work.vlist);
  VTPSL7(flags, n, &unused, k.nv, work.vpos);
  VTPSL6(flags, n, &unused, k.nv, work.vmap);
  property_checks(k);
  flux_checks(k);
  fugacity_checks(k);
  summary(k);
}

}  // namespace kdx

extern "C" void VT_SETPROP(kdx::Int* mode, kdx::Int* n, kdx::Int* comps, kdx::Real* a, kdx::Real* b, kdx::Int* basis,
                           kdx::Int* status, kdx::Int* flags, kdx::Real* vals) {
  kdx::VtchkAreas& ar = kdx::areas();
  if (*mode == 0) {
    for (kdx::Int* h : {&ar.ihandle, &ar.rhandle})
      if (*h != 0) DMS_ATFREE(h), *h = 0;
    ar.ilen = ar.rlen = 0;
    return;
  }
  UU_KDXRC1.i(10) = 1;
  kdx::analytic(true);
  VT_VTGPAR.i(kdx::vtgpar::STAGE_SCALING) = 1;
  kdx::hold(ar.ihandle, ar.ilen, 100, false, UU_RDXTRU.i(2));
  kdx::hold(ar.rhandle, ar.rlen, 3 * DMS_NCOMP.i(kdx::dmsw::NCOMP), true, UU_RDXTRU.i(3));
  *status = 1;
  const kdx::Int q = DMS_IPOFF1.i(14), ionic = DMS_IPOFF1.i(kdx::dmsw::NONMOLECULAR);
  for (kdx::Int i = 0; i < *n; ++i) {
    const kdx::Int k = comps[i];
    const bool charged = q > 0 && std::fabs(kdx::plex(q + k).r) >= DMS_RGLOB.r(kdx::dmsw::FLOOR);
    const bool ion = ionic > 0 && kdx::plex(ionic + k).r == 1.0;
    kdx::set_flag(flags[i], charged || ion);
  }
  if (*n >= 1 && vals[0] == 0.0 && vals[*n - 1] == 0.0) {
    kdx::Int seed = 1234567;
    for (kdx::Int i = 0; i < *n; ++i) {
      const kdx::Real r = kdx::drand(seed);
      seed = 0;
      vals[i] = (r - 0.5) * 10.0 * std::sqrt(std::fabs(a[i] * b[i]));
    }
  }
  kdx::set_flag(VT_VTGPAR(kdx::vtgpar::AMOUNTS), *basis == 1);
}

extern "C" void VT_CHKPROP(kdx::Int* n, kdx::Real* t, kdx::Real* p, kdx::Int* comps, kdx::Int* flags, kdx::Int* stage,
                           kdx::Real* x, kdx::Real* y, kdx::Real* flux, kdx::Int* opt, kdx::Int* level, kdx::Real* tol,
                           kdx::Int* count) {
  const kdx::Int nn = *n;
  kdx::Int ilen = 7 * nn, rlen = 5 * nn * nn + 25 * nn + 16, ih = 0, rh = 0, io = 0, ro = 0;
  DMS_ALLOCI(&ilen, &ih, &io);
  DMS_ALLOCR(&rlen, &rh, &ro);
  if (ih == 0 || rh == 0) {  // the store is exhausted: nothing could be checked
    if (ih != 0) DMS_ATFREE(&ih);
    if (rh != 0) DMS_ATFREE(&rh);
    *count = -1;
    return;
  }
  kdx::Real* r = kdx::reals_at(ro);
  kdx::Int* i = kdx::ints_at(io);
  auto take = [](auto*& at, kdx::Int len) {
    auto* here = at;
    at += len;
    return here;
  };
  const kdx::Int v = nn + 2, m = nn * (nn + 2), f = 2 * nn + 2;
  kdx::Work w{take(r, v), take(r, v),  take(r, v),  take(r, v),  take(r, v),  take(r, m),  take(r, nn), take(r, nn),
              take(r, m), take(r, m),  take(r, nn), take(r, nn), take(r, m),  take(r, m),  take(r, f),  take(r, f),
              take(r, f), take(i, nn), take(i, nn), take(i, nn), take(i, nn), take(i, nn), take(i, nn), take(i, nn)};
  kdx::VTCHKD(*n, *t, *p, comps, flags, *stage, x, y, flux, opt, *level, *tol, *count, w);
  DMS_ATFREE(&ih);
  DMS_ATFREE(&rh);
}
