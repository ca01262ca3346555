// VTSCLS, VTSCLR: the scaling words of a rate-based property request; VTPRH1: word 10 of
// UU_KDXRC1 kept over an enthalpy request; VTFUGL: liquid fugacity
// and activity coefficients; VTVOLM, VTVISC, VTTCON,
// VTSIGM, VTDIFF: molar volume, viscosity, thermal conductivity, surface tension and binary
// diffusivities of a phase with their composition, temperature and pressure derivatives.
//
// In:     option word (1 values, 3 values and derivatives), phase, pressure-column flag, option
//         set, T, P, compositions (full length, or compressed through IDXF), the relative step.
// Out:    the value and its derivative columns: composition 1..NCF, NCF+1 temperature, NCF+2
//         pressure (only with the pressure flag); columns of absent components stay zero.
// Status: VTTCON and VTDIFF: IERR, the library's failure (VTTCON its status, VTDIFF 1 vapour, 11
//         liquid) or the replacement of a negative value (-1 vapour, -11 liquid). A library
//         failure in VTVOLM, VTVISC or VTSIGM gives a NaN value, never the library's 0 or a
//         replacement, so that no residual built on it can converge; the first refused call of
//         the fugacity, enthalpy and scalar requests is kept for the rows' caller (PropertyWatch).
// Kept:   the watch of refused calls until cleared; the scaling words of ZMTH_PPSCLR are
//         restored on leaving.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/numerics/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/proptable.h"
#include "src/shared/store.h"

namespace kdx {
namespace {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// VT_VTGPAR words the protocol reads.

bool amounts() { return on(VT_VTGPAR(vtgpar::AMOUNTS)); }
Int level() { return UU_KDXRC1.i(uurc1::PLEVEL); }

// Step 2 of every member: the composition the library sees, and the factor of its derivatives.
struct Gathered {
  std::vector<Real> x;
  Real s = 1.0, h = 1.0;
};
Gathered gather(const Real* x, Int nc, const Int* idxf) {
  Gathered g;
  g.x.resize(static_cast<size_t>(std::max<Int>(nc, 0)));
  for (Int i = 0; i < nc; ++i) g.x[i] = idxf ? x[idxf[i] - 1] : x[i];
  if (amounts()) {
    g.s = 0.0;
    for (Real v : g.x) g.s += std::fabs(v);
    if (g.s > 0.0) {
      for (Real& v : g.x) v /= g.s;
      g.h = 1.0 / g.s;
    } else {
      g.s = 1.0;
    }
  }
  return g;
}

// One differencing step of variable m (1-based over compositions, then T, then P): the state
// moved, its step in the caller's variables and its derivative column.
struct Step {
  Real t = 0.0;
  Int column = 0;
};
Step perturb(Int m, Int nc, Int ncf, const Int* idxf, Gathered& g, Real& t, Real& p, Real rel) {
  Step s;
  if (m <= nc) {
    Real& xm = g.x[m - 1];
    s.t = std::max(std::fabs(xm), 1.0e-4) * rel;
    xm += s.t;
    if (amounts()) {
      for (Real& v : g.x) v /= 1.0 + s.t;
      s.t *= g.s;
    }
    s.column = idxf ? idxf[m - 1] : m;
  } else if (m == nc + 1) {
    s.t = std::max(std::fabs(t), 100.0) * rel;
    t += s.t;
    s.column = ncf + 1;
  } else {
    s.t = std::max(std::fabs(p), 1.0e4) * rel;
    p += s.t;
    s.column = ncf + 2;
  }
  return s;
}

// Analytic derivatives: the property's composition, temperature and pressure names.
// The names are blank-padded fields of namelen characters, one after the other.
struct Request {
  std::string names;
  Int count;
};
Request request(const char* base, bool ldp, size_t namelen) {
  Request r;
  const std::string b(base);
  for (const std::string& n : {b + (amounts() ? ".DN" : ".DX"), b + ".DT", b + ".DP"})
    r.names += (n + std::string(namelen, ' ')).substr(0, namelen);
  r.count = ldp ? 3 : 2;
  return r;
}

// The library's value routine of a scalar member: T, P, composition, count, list, option set ->
// value; returns the library's status.
using Library = Int (*)(bool vapour, Real t, Real p, const Real* x, Int n, const Int* idx, const Int* opt, Real& v);

Int volume(bool vapour, Real t, Real p, const Real* x, Int n, const Int* idx, const Int* opt, Real& v) {
  Int st = 0, one = 1;
  const Int lv = level();
  Real dv = 0.0;
  (vapour ? PPMON_VOLV : PPMON_VOLL)(&t, &p, x, &n, idx, opt, &lv, &one, &v, &dv, &st);
  return st;
}
Int viscosity(bool vapour, Real t, Real p, const Real* x, Int n, const Int* idx, const Int* opt, Real& v) {
  Int st = 0;
  const Int lv = level();
  (vapour ? PPMON_VISCV : PPMON_VISCL)(&t, &p, x, &n, idx, opt, &lv, &v, &st);
  return st;
}
Int conductivity(bool vapour, Real t, Real p, const Real* x, Int n, const Int* idx, const Int* opt, Real& v) {
  Int st = 0;
  const Int lv = level();
  (vapour ? PPMON_TCONV : PPMON_TCONL)(&t, &p, x, &n, idx, opt, &lv, &v, &st);
  return st;
}

// One member of the scalar family: what differs between volume, viscosity and conductivity.
struct Member {
  const char* name;
  const char* base;  // the analytic property name
  Int kind;
  Library library;
  bool conductivity;  // step REL^(2/3), non-positive values replaced and reported
};

// The watch of refused calls, and the position of the request under way (VTSCLS opens every one).
PropertyWatch watch;
Int watched_stage = 0;
int paused = 0;
void took(Int st, bool vapour, Real t, Real p) {
  if (st >= 0 || paused > 0 || watch.fault.status != 0) return;
  watch.stage = watched_stage;
  watch.fault.took(st, !vapour, t, p);
}

// Value call, repeated once when the numerical library asks for it and derivatives follow.
Int value_call(const Member& m, bool vapour, bool deriv, Real t, Real p, const std::vector<Real>& x, Int nc,
               const Int* idxp, const Int* opt, Real& v) {
  Int st = m.library(vapour, t, p, x.data(), nc, idxp, opt, v);
  if (ZMTH_PPSCLR.i(60) == 2 && deriv) {
    ZMTH_PPSCLR.i(60) = 3;
    st = m.library(vapour, t, p, x.data(), nc, idxp, opt, v);
  }
  took(st, vapour, t, p);
  return st;
}

// The common sequence of a scalar property of one phase over the compressed list.
Int scalar_member(const Member& m, Int kopt, Int iphase, bool ldp, Int* kopset, Real t, Real p, Int ncf,
                  const Real* x, Real& v, Real* dv, Int nc, Int* idxp, Int* idxf, Int stage, Real rel) {
  const bool vapour = iphase == 1, values = (kopt & 1) != 0, deriv = (kopt & 2) != 0;
  Int err = 0, lanal = 0, save[2] = {0, 0}, kind = m.kind;
  VTSCLS(stage, iphase, lanal, save, kopset, kind);
  Gathered g = gather(x, nc, idxf);
  if (values) {
    const Int st = value_call(m, vapour, deriv, t, p, g.x, nc, idxp, kopset, v);
    if (st != 0) {
      err = st;
      v = m.conductivity ? v : kNaN;
    }
    if (m.conductivity && !(v > 0.0)) {
      v = 1.0e-10;
      if (err == 0) err = vapour ? -1 : -11;
    }
  }
  if (deriv) {
    std::fill(dv, dv + ncf + 2, 0.0);
    const Request r = request(m.base, ldp, 8);
    if (on(lanal)) {
      const Int one = 1, lv = level(), ctrl = UU_KDXRC1.i(10), nres = nc + r.count - 1, nl = 8, pl = 4;
      std::vector<Real> wrk(static_cast<size_t>(std::max<Int>(nres, 1)));
      Int offs[3] = {1, 1, 1}, st = 0;
      PPMON_CALPRP(&t, &p, g.x.data(), &one, &nc, idxp, kopset, &lv, &ctrl, r.names.data(), &r.count,
                   vapour ? "V   " : "L   ", &one, wrk.data(), &nres, offs, &st, &nl, &pl);
      for (Int i = 1; i <= nc; ++i) dv[idxf[i - 1] - 1] = g.h * wrk[offs[0] + i - 2];
      dv[ncf] = wrk[offs[1] - 1];
      if (ldp) dv[ncf + 1] = wrk[offs[2] - 1];
    } else {
      const Real step = m.conductivity ? std::pow(rel, 2.0 / 3.0) : rel;
      for (Int k = 1; k <= nc + r.count - 1; ++k) {
        Gathered w = g;
        Real tt = t, pp = p, vw = 0.0;
        const Step s = perturb(k, nc, ncf, idxf, w, tt, pp, step);
        m.library(vapour, tt, pp, w.x.data(), nc, idxp, kopset, vw);
        dv[s.column - 1] = (vw - v) / s.t;
      }
    }
  }
  VTSCLR(stage, iphase, lanal, save);
  return err;
}

}  // namespace

void vt_property_watch_clear() { watch = PropertyWatch{}; }
const PropertyWatch& vt_property_watch() { return watch; }
PropertyWatchPause::PropertyWatchPause() { ++paused; }
PropertyWatchPause::~PropertyWatchPause() { --paused; }

void VTSCLS(Int& stage, Int& iphase, Int& lanal, Int* save, Int* kopset, Int& kind) {
  watched_stage = stage;
  bool analytic = false;
  if (kopset[2] == 0) {
    analytic = on(VT_VTGPAR(iphase == 1 ? vtgpar::ANALYTIC_V : vtgpar::ANALYTIC_L));
    if (DMS_PPRIV.i(11) == 1 && kind < 0) analytic = false;
  }
  set_flag(lanal, analytic);
  save[0] = ZMTH_PPSCLR.i(62);
  save[1] = ZMTH_PPSCLR.i(61);
  if (!analytic && kopset[2] != 0 && stage > 0 && VT_VTGPAR.i(vtgpar::STAGE_SCALING) != 0) {
    ZMTH_PPSCLR.i(62) = UU_RDXTRU.i(2);
    ZMTH_PPSCLR.i(61) = 3 * DMS_NCOMP.i(dmsw::NCOMP) * (stage - 1) + UU_RDXTRU.i(3);
    ZMTH_PPSCLR.i(60) = UU_RDXTRU.i(1) < 2 ? 1 : 2;
  } else {
    ZMTH_PPSCLR.i(60) = 0;
  }
}

void VTPRH1(Int& mode, Int& save) {
  if (mode == 1)
    save = UU_KDXRC1.i(10);
  else
    UU_KDXRC1.i(10) = save;
}

void VTSCLR(Int& stage, Int&, Int& lanal, Int* save) {
  if (stage < 1 || on(lanal)) return;
  ZMTH_PPSCLR.i(62) = save[0];
  ZMTH_PPSCLR.i(61) = save[1];
  ZMTH_PPSCLR.i(60) = 0;
}

void VTVOLM(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int*, Real* x, Real& v,
            Real* dv, Int& nc, Int* idxp, Int* idxf, Int& stage, Real*, Real*, Real& rel) {
  static const Member m{"VTVOLM", "VMX", 3, volume, false};
  scalar_member(m, kopt, iphase, on(ldp), kopset, t, p, ncf, x, v, dv, nc, idxp, idxf, stage, rel);
}

void VTVISC(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int*, Real* x, Real& v,
            Real* dv, Int& nc, Int* idxp, Int* idxf, Int& stage, Real*, Real*, Real& rel) {
  static const Member m{"VTVISC", "MUMX", -2, viscosity, false};
  scalar_member(m, kopt, iphase, on(ldp), kopset, t, p, ncf, x, v, dv, nc, idxp, idxf, stage, rel);
}

void VTTCON(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int*, Real* x, Real& v,
            Real* dv, Int& nc, Int* idxp, Int* idxf, Int& stage, Real*, Real*, Real& rel, Int& ierr) {
  static const Member m{"VTTCON", "KMX", -1, conductivity, true};
  ierr = scalar_member(m, kopt, iphase, on(ldp), kopset, t, p, ncf, x, v, dv, nc, idxp, idxf, stage, rel);
}

void VTFUGC(Int& kopt, Int& llogd, Int& ldp, Int& stage, Int& ncf, Real& t, Real& p, Real* x, Real*, Int* kopset,
            Real* phi, Real* dphi, Real*, Int& nc, Int* idxp, Int* idxf, Real*, Real*, Real*, Real*, Real& rel) {
  Int iphase = 1, kind = 2, lanal = 0, save[2] = {0, 0};
  const bool deriv = (kopt & 2) != 0;
  const Int lv = level(), one = 1;
  VTSCLS(stage, iphase, lanal, save, kopset, kind);
  rel = 1.0e-6;
  Gathered g = gather(x, nc, idxf);
  std::vector<Real> phic(static_cast<size_t>(std::max<Int>(nc, 1)));
  // Vapour fugacity coefficients of the compressed mixture; a library failure leaves NaN.
  auto fugv = [&](Real tt, Real pp, const std::vector<Real>& z, std::vector<Real>& out) {
    Int st = 0, n = nc;
    Real dt = 0.0;
    PPMON_FUGV(&tt, &pp, z.data(), &n, idxp, kopset, &lv, &one, out.data(), &dt, &st);
    took(st, true, tt, pp);
    if (st != 0) std::fill(out.begin(), out.end(), kNaN);
  };
  if (kopt & 1) {
    std::fill(phi, phi + ncf, 1.0e35);
    fugv(t, p, g.x, phic);
    if (ZMTH_PPSCLR.i(60) == 2 && deriv) {
      ZMTH_PPSCLR.i(60) = 3;
      fugv(t, p, g.x, phic);
    }
    for (Int i = 0; i < nc; ++i) phi[idxf[i] - 1] = phic[i];
  }
  if (deriv) {
    std::fill(dphi, dphi + ncf * (ncf + 2), 0.0);
    auto d = [&](Int row, Int col) -> Real& { return dphi[(row - 1) + (col - 1) * ncf]; };
    const Request r = request("PHIMX", on(ldp), 8);
    if (on(lanal)) {
      const Int nres = nc * (nc + r.count - 1), nl = 8, pl = 4;
      std::vector<Real> wrk(static_cast<size_t>(std::max<Int>(nres, 1)));
      Int offs[3] = {1, 1, 1}, st = 0;
      PPMON_CALPRP(&t, &p, g.x.data(), &one, &nc, idxp, kopset, &lv, &one, r.names.data(), &r.count, "V   ", &one,
                   wrk.data(), &nres, offs, &st, &nl, &pl);
      for (Int i = 1; i <= nc; ++i) {
        for (Int j = 1; j <= nc; ++j) d(idxf[j - 1], idxf[i - 1]) = g.h * wrk[offs[0] + (i - 1) * nc + (j - 1) - 1];
        d(idxf[i - 1], ncf + 1) = wrk[offs[1] + i - 2];
        if (on(ldp)) d(idxf[i - 1], ncf + 2) = wrk[offs[2] + i - 2];
      }
    } else {
      std::vector<Real> pw(phic.size());
      for (Int m = 1; m <= nc + r.count - 1; ++m) {
        Gathered w = g;
        Real tt = t, pp = p;
        const Step s = perturb(m, nc, ncf, idxf, w, tt, pp, rel);
        fugv(tt, pp, w.x, pw);
        for (Int i = 1; i <= nc; ++i) d(idxf[i - 1], s.column) = (pw[i - 1] - phi[idxf[i - 1] - 1]) / s.t;
      }
    }
    // Derivatives of ln phi: each row over its coefficient.
    if (on(llogd))
      for (Int i = 1; i <= nc; ++i)
        for (Int c = 1; c <= ncf + r.count - 1; ++c) d(idxf[i - 1], c) /= phi[idxf[i - 1] - 1];
  }
  VTSCLR(stage, iphase, lanal, save);
}

namespace {

// A full-length composition normalised in place to a sum of absolute values of one (amount
// derivatives), and put back on leaving.
class Normalised {
 public:
  Normalised(Real* z, Int n) : z_(z), n_(n) {
    if (!amounts()) return;
    s_ = 0.0;
    for (Int i = 0; i < n; ++i) s_ += std::fabs(z[i]);
    if (!(s_ > 0.0)) {
      s_ = 1.0;
      return;
    }
    for (Int i = 0; i < n; ++i) z[i] /= s_;
  }
  ~Normalised() {
    if (amounts())
      for (Int i = 0; i < n_; ++i) z_[i] *= s_;
  }
  Normalised(const Normalised&) = delete;
  Normalised& operator=(const Normalised&) = delete;
  Real sum() const { return s_; }

 private:
  Real* z_;
  Int n_;
  Real s_ = 1.0;
};

// A molecular component (no charge, not flagged ionic) takes its activity coefficient's
// temperature and pressure derivatives from the pure liquid's fugacity coefficient.
bool molecular(Int comp) {
  const Int q = DMS_IPOFF1.i(14), ionic = DMS_IPOFF1.i(dmsw::NONMOLECULAR);
  const Real charge = q > 0 ? kdx::plex(q + comp).r : 0.0;
  const Real flag = ionic > 0 ? kdx::plex(ionic + comp).r : 0.0;
  return std::fabs(charge) <= DMS_RGLOB.r(dmsw::FLOOR) && flag != 1.0;
}

}  // namespace

void VTFUGL(Int& kopt, Int& llogd, Int& ldp, Int& stage, Int& ncf, Real& t, Real& p, Real* x, Real* y, Int* idxp,
            Int* kopset, Int* kskip, Real* phi, Real* dphi, Real*, Int& lgamma, Int* kgam, Real* gamma, Real* dgam,
            Real*, Real*, Real* lngam, Real*, Real& rel) {
  Int iphase = 2, kind = 2, lanal = 0, save[2] = {0, 0};
  const bool deriv = (kopt & 2) != 0, gam = on(lgamma);
  const Int lv = level(), one = 1;
  VTSCLS(stage, iphase, lanal, save, kopset, kind);
  // Normalised in place, so the library and the differences see the scaled composition; the
  // liquid's sum gives the derivative factor.
  Normalised nx(x, ncf), ny(y, ncf);
  const Real h = 1.0 / nx.sum();
  const size_t n = static_cast<size_t>(std::max<Int>(ncf, 1));
  const Int tab24 = gam ? activity_table(&ncf) : 0;
  // Liquid fugacity coefficients at (tt, pp, z); a library failure leaves NaN. With the activity
  // coefficients wanted the activity table is reset first, at the value state and at every step.
  auto fugl = [&](Real tt, Real pp, const Real* z, Real* out) {
    Int st = 0, nn = ncf;
    std::vector<Real> dt(n);
    if (gam) mark_activity_table(tab24);
    PPMON_FUGLY(&tt, &pp, z, y, &nn, idxp, kopset, &lv, &one, out, dt.data(), &st);
    took(st, false, tt, pp);
    if (st != 0) std::fill(out, out + ncf, kNaN);
  };
  // ln gamma from the coefficients, with the substitutions KGAM asks for.
  auto lngamma = [&](Real tt, Real pp, const Real* f, Real* out) {
    Int nn = ncf;
    PPMON_GMACAL(&nn, &lv, idxp, kopset, &tt, &pp, f, out);
    for (Int i = 1; i <= ncf; ++i) {
      const Int item = kgam[i - 1] == 1 ? 29 : (kgam[i - 1] == 2 ? 280 : 0);
      if (item != 0) out[i - 1] = DMS_GTPRPS(&item, &i);
    }
  };
  if (kopt & 1) {
    fugl(t, p, x, phi);
    if (ZMTH_PPSCLR.i(60) == 2 && deriv) {
      ZMTH_PPSCLR.i(60) = 3;
      fugl(t, p, x, phi);
    }
    if (gam) {
      lngamma(t, p, phi, lngam);
      for (Int i = 0; i < ncf; ++i) gamma[i] = std::exp(lngam[i]);
    }
  }
  if (deriv) {
    const Int cols = ncf * (ncf + 2);
    std::fill(dphi, dphi + cols, 0.0);
    if (gam) std::fill(dgam, dgam + cols, 0.0);
    auto d = [&](Real* a, Int row, Int col) -> Real& { return a[(row - 1) + (col - 1) * ncf]; };
    const Request r = request("PHIMX", on(ldp), 8);
    if (on(lanal)) {
      const Int nres = ncf * (ncf + r.count - 1), nl = 8, pl = 4;
      std::vector<Real> wrk(static_cast<size_t>(std::max<Int>(nres, 1)));
      Int offs[3] = {1, 1, 1}, st = 0;
      PPMON_CALPRP(&t, &p, x, &one, &ncf, idxp, kopset, &lv, &one, r.names.data(), &r.count, "L   ", &one,
                   wrk.data(), &nres, offs, &st, &nl, &pl);
      for (Int i = 1; i <= ncf; ++i)
        for (Int j = 1; j <= ncf; ++j) d(dphi, j, i) = h * wrk[offs[0] + (i - 1) * ncf + (j - 1) - 1];
      for (Int j = 1; j <= ncf; ++j) {
        d(dphi, j, ncf + 1) = wrk[offs[1] + j - 2];
        if (on(ldp)) d(dphi, j, ncf + 2) = wrk[offs[2] + j - 2];
      }
      if (gam) {
        for (Int j = 1; j <= ncf; ++j) {
          const Real f = gamma[j - 1] / phi[j - 1];
          for (Int i = 1; i <= ncf; ++i) d(dgam, j, i) = d(dphi, j, i) * f;
          if (molecular(idxp[j - 1])) {
            // The pure liquid's d phi0/dT and d phi0/dP.
            Real pure = 1.0, w2[2] = {0.0, 0.0};
            Int o2[2] = {1, 2}, cnt = on(ldp) ? 2 : 1, nres2 = cnt;
            const std::string names = r.names.substr(8, 8 * static_cast<size_t>(cnt));
            PPMON_CALPRP(&t, &p, &pure, &one, &one, &idxp[j - 1], kopset, &lv, &one, names.data(), &cnt, "L   ",
                         &one, w2, &nres2, o2, &st, &nl, &pl);
            d(dgam, j, ncf + 1) = f * (d(dphi, j, ncf + 1) - gamma[j - 1] * w2[o2[0] - 1]);
            if (on(ldp)) d(dgam, j, ncf + 2) = f * (d(dphi, j, ncf + 2) - gamma[j - 1] * w2[o2[1] - 1]);
          } else {
            d(dgam, j, ncf + 1) = d(dphi, j, ncf + 1) * f;
            if (on(ldp)) d(dgam, j, ncf + 2) = d(dphi, j, ncf + 2) * f;
          }
        }
      }
    } else {
      std::vector<Real> pw(n), lw(n);
      for (Int m = 1; m <= ncf + r.count - 1; ++m) {
        if (m <= ncf && kskip[m - 1] > 0) continue;
        Gathered w = gather(x, ncf, nullptr);
        if (amounts()) w.s = nx.sum();  // the step in the caller's amounts
        Real tt = t, pp = p;
        const Step s = perturb(m, ncf, ncf, nullptr, w, tt, pp, rel);
        fugl(tt, pp, w.x.data(), pw.data());
        for (Int j = 1; j <= ncf; ++j) d(dphi, j, s.column) = (pw[j - 1] - phi[j - 1]) / s.t;
        if (gam) {
          lngamma(tt, pp, pw.data(), lw.data());
          for (Int j = 1; j <= ncf; ++j) d(dgam, j, s.column) = (std::exp(lw[j - 1]) - gamma[j - 1]) / s.t;
        }
      }
      // The value state's ln gamma again, since the perturbed calls overwrote what the library
      // keeps.
      if (gam) lngamma(t, p, phi, lngam);
    }
    if (on(llogd))
      for (Int j = 1; j <= ncf; ++j)
        for (Int c = 1; c <= ncf + r.count - 1; ++c) d(dphi, j, c) /= phi[j - 1];
  }
  VTSCLR(stage, iphase, lanal, save);
}

namespace {

// Molar enthalpy of the phase at the compressed composition with the library's option KH; the
// second output (heat capacity for KH 2 and 3) into hx. A library failure gives NaN.
Real enthalpy(bool vapour, Real t, Real p, const std::vector<Real>& x, Int n, const Int* idx, const Int* opt, Int kh,
              Real* hx) {
  Real h = 0.0, dummy = 0.0;
  Int st = 0, nn = n;
  const Int lv = level(), ctrl = UU_KDXRC1.i(10);
  (vapour ? PPMON_ENTHV : PPMON_ENTHL)(&t, &p, x.data(), &nn, idx, opt, &lv, &ctrl, &kh, &h, hx ? hx : &dummy, &st);
  took(st, vapour, t, p);
  return st == 0 ? h : kNaN;
}

// The analytic enthalpy derivatives at (t, p, x): composition block, then T, then P.
std::vector<Real> enthalpy_derivatives(bool vapour, Real t, Real p, const std::vector<Real>& x, Int nc, Int* idxp,
                                       Int* opt, const Request& r, Int offs[3]) {
  const Int one = 1, lv = level(), ctrl = UU_KDXRC1.i(10), nres = nc + r.count - 1, nl = 8, pl = 4;
  std::vector<Real> wrk(static_cast<size_t>(std::max<Int>(nres, 1)));
  Int st = 0;
  PPMON_CALPRP(&t, &p, x.data(), &one, &nc, idxp, opt, &lv, &ctrl, r.names.data(), &r.count, vapour ? "V   " : "L   ",
               &one, wrk.data(), &nres, offs, &st, &nl, &pl);
  return wrk;
}

}  // namespace

void VTENTH(Int& kopt, Int& iphase, Int& ldp, Int& khopt, Int* kopset, Real& t, Real& p, Int& ncf, Int*, Real* x,
            Real& h, Real& hx, Real* dh, Real* ddh, Int& nc, Int* idxp, Int* idxf, Int& stage, Real*, Real*,
            Real& rel) {
  const bool vapour = iphase == 1, deriv = (kopt & 2) != 0;
  Int kind = 1, lanal = 0, save[2] = {0, 0};
  VTSCLS(stage, iphase, lanal, save, kopset, kind);
  Int word10 = 0, keep = 1, put_back = 0;
  VTPRH1(keep, word10);
  const Int kh = deriv && khopt == 2 ? 3 : khopt;
  Gathered g = gather(x, nc, idxf);
  if (kopt & 3) {
    h = enthalpy(vapour, t, p, g.x, nc, idxp, kopset, kh, &hx);
    if (ZMTH_PPSCLR.i(60) == 2 && deriv) {
      ZMTH_PPSCLR.i(60) = 3;
      h = enthalpy(vapour, t, p, g.x, nc, idxp, kopset, kh, &hx);
    }
  }
  if (deriv) {
    const Request r = request("HMX", on(ldp), 8);
    const Real s = std::pow(rel, 2.0 / 3.0);
    std::fill(dh, dh + ncf + 2, 0.0);
    if (khopt >= 2) std::fill(ddh, ddh + ncf + 2, 0.0);
    // The derivative columns at temperature tt into d (a base enthalpy hb at tt for the numeric path).
    auto columns = [&](Real tt, Real* d, Real hb) {
      if (on(lanal)) {
        Int offs[3] = {1, 1, 1};
        const auto w = enthalpy_derivatives(vapour, tt, p, g.x, nc, idxp, kopset, r, offs);
        for (Int i = 1; i <= nc; ++i) d[idxf[i - 1] - 1] = g.h * w[offs[0] + i - 2];
        d[ncf] = w[offs[1] - 1];
        if (on(ldp)) d[ncf + 1] = w[offs[2] - 1];
        return;
      }
      for (Int m = 1; m <= nc + r.count - 1; ++m) {
        Gathered w = g;
        Real t2 = tt, p2 = p;
        const Step st = perturb(m, nc, ncf, idxf, w, t2, p2, s);
        d[st.column - 1] = (enthalpy(vapour, t2, p2, w.x, nc, idxp, kopset, 1, nullptr) - hb) / st.t;
      }
    };
    columns(t, dh, h);
    // Temperature derivatives of the derivatives, by one displaced temperature.
    if (khopt >= 2) {
      const Real dt = std::max(std::fabs(t), 100.0) * s;
      std::vector<Real> at(static_cast<size_t>(ncf + 2), 0.0);
      columns(t + dt, at.data(), on(lanal) ? 0.0 : enthalpy(vapour, t + dt, p, g.x, nc, idxp, kopset, 1, nullptr));
      for (Int c = 0; c < ncf + 2; ++c) ddh[c] = (at[c] - dh[c]) / dt;
    }
  }
  VTSCLR(stage, iphase, lanal, save);
  VTPRH1(put_back, word10);
}

void VTENT2(Int& kopt, Int& iphase, Int& ntp, Int* kopset, Real& t, Real& p, Int& ncf, Int*, Real* a, Real& h,
            Real* dh, Int& nc, Int* idxp, Int* idxf, Int& stage, Real*, Real*, Real& rel) {
  const bool vapour = iphase == 1, deriv = (kopt & 2) != 0;
  Int kind = 1, lanal = 0, save[2] = {0, 0};
  VTSCLS(stage, iphase, lanal, save, kopset, kind);
  // Amounts: the composition is their share of the plain sum, the derivatives are per amount.
  Real sum = 0.0;
  for (Int i = 0; i < nc; ++i) sum += a[idxf[i] - 1];
  std::vector<Real> xc(static_cast<size_t>(std::max<Int>(nc, 0)));
  auto shares = [&](Real total) {
    for (Int i = 0; i < nc; ++i) xc[i] = a[idxf[i] - 1] / total;
  };
  shares(sum);
  if (kopt & 3) h = enthalpy(vapour, t, p, xc, nc, idxp, kopset, 1, nullptr);
  if (deriv) {
    std::fill(dh, dh + ncf + 2, 0.0);
    Request r;
    r.count = ntp + 1;
    for (const char* n : {"HMX.DN  ", "HMX.DT  ", "HMX.DP  "}) r.names += n;
    if (on(lanal)) {
      Int offs[3] = {1, 1, 1};
      const auto w = enthalpy_derivatives(vapour, t, p, xc, nc, idxp, kopset, r, offs);
      for (Int i = 1; i <= nc; ++i) dh[idxf[i - 1] - 1] = w[offs[0] + i - 2] / sum;
      dh[ncf] = w[offs[1] - 1];
      if (ntp > 1) dh[ncf + 1] = w[offs[2] - 1];
    } else {
      if (ZMTH_PPSCLR.i(60) == 2) {
        ZMTH_PPSCLR.i(60) = 3;
        h = enthalpy(vapour, t, p, xc, nc, idxp, kopset, 1, nullptr);
      }
      for (Int m = 1; m <= nc + ntp; ++m) {
        Real tt = t, pp = p, step = 0.0;
        Int col = 0;
        if (m <= nc) {
          step = std::max(std::fabs(a[idxf[m - 1] - 1]), 1.0e-4) * rel;
          shares(sum + step);
          xc[m - 1] += step / (sum + step);
          col = idxf[m - 1];
        } else if (m == nc + 1) {
          step = std::max(std::fabs(t), 100.0) * rel;
          tt += step;
          col = ncf + 1;
        } else {
          step = std::max(std::fabs(p), 1.0e4) * rel;
          pp += step;
          col = ncf + 2;
        }
        dh[col - 1] = (enthalpy(vapour, tt, pp, xc, nc, idxp, kopset, 1, nullptr) - h) / step;
        shares(sum);
      }
    }
  }
  VTSCLR(stage, iphase, lanal, save);
}

void VTENTD(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused8, Real* a,
            Real* flx, Real& hflx, Real* dhflx, Real& h1, Real* dh1, Int& nc, Int* idxp, Int* idxf, Int& stage,
            Real* xc, Real* am, Real* dh2, Real* wrk, Real& rel) {
  Int kind = 1, lanal = 0, save[2] = {0, 0};
  VTSCLS(stage, iphase, lanal, save, kopset, kind);
  Int word10 = 0, keep = 1, put_back = 0;
  VTPRH1(keep, word10);
  Real ft = 0.0, sa = 0.0, sf = 0.0;
  for (Int i = 0; i < nc; ++i) {
    const Int j = idxf[i] - 1;
    ft += std::fabs(flx[j]), sa += a[j], sf += flx[j];
  }
  Real s = std::pow(rel, 2.0 / 3.0), k = 1.0;
  std::copy(a, a + ncf, am);
  const bool flux = ft >= 1.0e-30;
  if (flux) {
    // The step along the fluxes is s of their absolute sum; where it would take more than half of
    // a component's amount, the base point moves so that half of it remains.
    k = s / ft;
    sa = 0.0;
    for (Int i = 0; i < nc; ++i) {
      const Int j = idxf[i] - 1;
      if (k * flx[j] < 0.0 && a[j] >= 0.0 && k * flx[j] < -0.5 * a[j]) am[j] = 0.5 * a[j] - k * flx[j];
      sa += am[j];
    }
  }
  Int ntp = on(ldp) ? 2 : 1;
  VTENT2(kopt, iphase, ntp, kopset, t, p, ncf, unused8, am, h1, dh1, nc, idxp, idxf, stage, xc, wrk, s);
  Real h2 = h1, sd = sa;
  if (flux) {
    sd = sf * k + sa;
    for (Int i = 0; i < nc; ++i) am[idxf[i] - 1] += k * flx[idxf[i] - 1];
    VTENT2(kopt, iphase, ntp, kopset, t, p, ncf, unused8, am, h2, dh2, nc, idxp, idxf, stage, xc, wrk, s);
  }
  // The extensive enthalpy's change along the fluxes: sum of flux times partial molar enthalpy.
  const Real q = sa / k;
  hflx = q * (h2 - h1) + h2 * sf;
  if (kopt & 2) {
    std::fill(dhflx, dhflx + 2 * ncf + 2, 0.0);
    if (flux) {
      Real g = 0.0;
      for (Int i = 0; i < nc; ++i) {
        const Int j = idxf[i] - 1;
        dhflx[j] = (h2 - h1) / k + (dh2[j] - dh1[j]) * q + dh2[j] * sf;
        g += flx[j] * dh2[j];
      }
      for (Int c = ncf; c < ncf + 2; ++c) dhflx[c] = (dh2[c] - dh1[c]) * q + dh2[c] * sf;
      const Real z = (g * sd - q * (h2 - h1)) / ft;
      for (Int i = 0; i < nc; ++i) {
        const Int j = idxf[i] - 1;
        dhflx[ncf + 2 + j] = dh2[j] * sd + h2 - (flx[j] < 0.0 ? -1.0 : 1.0) * z;
      }
    } else {
      for (Int i = 0; i < nc; ++i) {
        const Int j = idxf[i] - 1;
        dhflx[ncf + 2 + j] = sa * dh1[j] + h1;
      }
    }
  }
  VTSCLR(stage, iphase, lanal, save);
  VTPRH1(put_back, word10);
}

namespace {

// Surface tension of the liquid x against the vapour y, a library failure as NaN; 0 or the
// missing marker (a mixture without surface-tension data) stands in as 0.01 N/m.
Real surface_tension(Real t, Real p, const std::vector<Real>& x, const std::vector<Real>& y, Int n, const Int* idx,
                     const Int* opt) {
  Real v = 0.0;
  Int st = 0, nn = n;
  const Int lv = level();
  PPMON_SRFTNY(&t, &p, x.data(), y.data(), &nn, idx, opt, &lv, &v, &st);
  if (st != 0) return kNaN;
  if (v == 0.0 || dms::is_marker(v, DMS_RGLOB.r(dmsw::RMISS))) return 0.01;
  return v;
}

// Full-length composition under the amounts switch: the sum of magnitudes it was divided by.
Real normalise(std::vector<Real>& x) {
  if (!amounts()) return 1.0;
  Real s = 0.0;
  for (Real v : x) s += std::fabs(v);
  if (!(s > 0.0)) return 1.0;
  for (Real& v : x) v /= s;
  return s;
}

}  // namespace

void VTSIGM(Int& kopt, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* idxp, Int* kskip, Real* x, Real* y,
            Int& stage, Real& sigma, Real* dsig, Real*, Real& rel) {
  Int iphase = 2, kind = -4, lanal = 0, save[2] = {0, 0};
  const bool deriv = (kopt & 2) != 0;
  VTSCLS(stage, iphase, lanal, save, kopset, kind);
  // The caller's vectors stay as they are: the normalised copies are the library's.
  std::vector<Real> xl(x, x + ncf), yv(y, y + ncf);
  const Real sx = normalise(xl);
  normalise(yv);
  Gathered g;
  g.x = xl, g.s = sx, g.h = 1.0 / sx;
  if (kopt & 1) {
    sigma = surface_tension(t, p, g.x, yv, ncf, idxp, kopset);
    if (ZMTH_PPSCLR.i(60) == 2 && deriv) {
      ZMTH_PPSCLR.i(60) = 3;
      sigma = surface_tension(t, p, g.x, yv, ncf, idxp, kopset);
    }
  }
  if (deriv) {
    std::fill(dsig, dsig + ncf + 2, 0.0);
    const Request r = request("SIGMAMX", on(ldp), 12);
    if (on(lanal)) {
      const Int one = 1, lv = level(), ctrl = UU_KDXRC1.i(10), nres = ncf + r.count - 1, nl = 12, pl = 4;
      std::vector<Real> wrk(static_cast<size_t>(nres));
      Int offs[3] = {1, 1, 1}, st = 0;
      PPMON_CALPRP(&t, &p, g.x.data(), &one, &ncf, idxp, kopset, &lv, &ctrl, r.names.data(), &r.count, "L   ", &one,
                   wrk.data(), &nres, offs, &st, &nl, &pl);
      for (Int k = 1; k <= ncf; ++k) dsig[k - 1] = g.h * wrk[offs[0] + k - 2];
      dsig[ncf] = wrk[offs[1] - 1];
      if (on(ldp)) dsig[ncf + 1] = wrk[offs[2] - 1];
    } else {
      for (Int k = 1; k <= ncf + r.count - 1; ++k) {
        if (k <= ncf && kskip[k - 1] > 0) continue;
        Gathered w = g;
        Real tt = t, pp = p;
        const Step s = perturb(k, ncf, ncf, nullptr, w, tt, pp, rel);
        dsig[s.column - 1] = (surface_tension(tt, pp, w.x, yv, ncf, idxp, kopset) - sigma) / s.t;
      }
    }
  }
  VTSCLR(stage, iphase, lanal, save);
}

namespace {

// Binary diffusivities of one phase into dif (NCF x NCF); false on a library failure. A negative
// coefficient is replaced by the single-precision 1e-10 and reported through neg.
bool diffusivities(bool vapour, Real t, Real p, const std::vector<Real>& x, Int n, const Int* idx, const Int* opt,
                   Real* dif, bool& neg) {
  Int st = 0, nn = n;
  const Int lv = level();
  (vapour ? PPMON_DFCOBV : PPMON_DFCOBL)(&t, &p, x.data(), &nn, idx, opt, &lv, dif, &st);
  if (st != 0) return false;
  for (Int k = 0; k < n * n; ++k)
    if (dif[k] < 0.0) {
      dif[k] = static_cast<Real>(1.0e-10f);
      neg = true;
    }
  return true;
}

// Trace components of the liquid: the entries of the per-component vector at DMS_IPOFF1 word 14
// between the floor and 1e-4 count as zero for the diffusivities. Every such entry is remembered,
// however many there are, and put back on leaving.
class TraceEntries {
 public:
  TraceEntries(Int ncf, const Int* idxp) {
    const Int base = DMS_IPOFF1.i(14);
    if (base <= 0) return;
    const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
    for (Int k = 0; k < ncf; ++k) {
      Word& w = kdx::plex(base + idxp[k]);
      if (std::fabs(w.r) >= floor && std::fabs(w.r) < 1.00001e-4) {
        saved_.push_back({&w, w.r});
        w.r = 0.0;
      }
    }
  }
  ~TraceEntries() {
    for (auto& [w, v] : saved_) w->r = v;
  }
  TraceEntries(const TraceEntries&) = delete;
  TraceEntries& operator=(const TraceEntries&) = delete;

 private:
  std::vector<std::pair<Word*, Real>> saved_;
};

}  // namespace

void VTDIFF(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* idxp, Int* kskip, Real* x,
            Int& stage, Real* dif, Real* ddif, Real* difw, Real& rel, Int& ierr) {
  ierr = 0;
  const bool vapour = iphase == 1;
  std::unique_ptr<TraceEntries> trace;
  if (!vapour) trace = std::make_unique<TraceEntries>(ncf, idxp);
  Int kind = -3, lanal = 0, save[2] = {0, 0};
  VTSCLS(stage, iphase, lanal, save, kopset, kind);
  Gathered g;
  g.x.assign(x, x + ncf);
  g.s = normalise(g.x);
  const Int fail = vapour ? 1 : 11, replaced = vapour ? -1 : -11;
  bool neg = false;
  bool ok = diffusivities(vapour, t, p, g.x, ncf, idxp, kopset, dif, neg);
  if (ok && ZMTH_PPSCLR.i(60) == 2 && (kopt & 2)) {
    ZMTH_PPSCLR.i(60) = 3;
    neg = false;
    ok = diffusivities(vapour, t, p, g.x, ncf, idxp, kopset, dif, neg);
  }
  if (!ok) ierr = fail;
  if (ok && neg) ierr = replaced;
  if (ok && (kopt & 2)) {
    const Int n2 = ncf * ncf, nv = ncf + 1 + (on(ldp) ? 1 : 0);
    std::fill(ddif, ddif + n2 * (ncf + 2), 0.0);
    for (Int k = 1; k <= nv; ++k) {
      // A component absent from the phase is not moved: flag above 0 in the liquid, below in the vapour.
      if (k <= ncf && (vapour ? kskip[k - 1] < 0 : kskip[k - 1] > 0)) continue;
      Gathered w = g;
      Real tt = t, pp = p;
      const Step s = perturb(k, ncf, ncf, nullptr, w, tt, pp, rel);
      bool negw = false;
      if (!diffusivities(vapour, tt, pp, w.x, ncf, idxp, kopset, difw, negw)) {
        ierr = fail;
        break;
      }
      if (negw) ierr = replaced;
      Real* plane = ddif + (s.column - 1) * n2;
      for (Int e = 0; e < n2; ++e) plane[e] = (difw[e] - dif[e]) / s.t;
    }
  }
  VTSCLR(stage, iphase, lanal, save);
}

}  // namespace kdx
