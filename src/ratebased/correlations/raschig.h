// The Raschig forms (RASCHIG, BILLET-99) of the area, mass-transfer and hold-up correlations: the
// sizing library's Billet-Schultes routines, plain or with derivatives, on the stage record.
#pragma once
#include <cmath>
#include <string>

#include "core/dual.h"
#include "engine/sizing/raschig.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/stage.h"

namespace kdx::corr {

// Holds one flooding result, written by rasch_fs and read by rasch_ha and rasch_h2. S is Real for
// a plain evaluation or ad::Dual when derivatives are carried, and it alone picks the overload, so
// both overloads must keep the same argument order.
template <class S>
struct RaschFlood {
  S r1, r2, r3;  // flooding vapour velocity, flooding hold-up, loading vapour velocity
};
template <class S>
struct RaschFilms {
  S h1, h2, h3;  // hold-up, effective over specific area, liquid velocity term uL/h
};

// The library takes pointers, so the arguments come in by value and their local copies are passed.
// Its last two outputs, r4 and r5, are dropped.
inline void rasch_fs(Real ml, Real mv, Real ql, Real qv, Real rl, Real rv, Real mul, Real muv, Real fp, Real eps,
                     Real at, Real cfl, Real cs, Int variant, RaschFlood<Real>& o) {
  Real r4 = 0.0, r5 = 0.0;
  TPSR_RASCHFS(&ml, &mv, &ql, &qv, &rl, &rv, &mul, &muv, &fp, &eps, &at, &cfl, &cs, &o.r1, &o.r2, &o.r3, &variant, &r4,
               &r5);
}
inline void rasch_fs(ad::Dual ml, ad::Dual mv, ad::Dual ql, ad::Dual qv, ad::Dual rl, ad::Dual rv, ad::Dual mul,
                     ad::Dual muv, ad::Dual fp, Real eps, Real at, Real cfl, Real cs, Int variant,
                     RaschFlood<ad::Dual>& o) {
  // p is the number of derivative directions in use, while ld is the fixed length of each Dual's
  // derivative array. Every d pointer is therefore followed by ld, whatever p is.
  Int p = ad::live_dirs(), ld = ad::kMaxDirs;
  Real r4 = 0.0, r5 = 0.0;
  G_TPSR_RASCHFS(p, ml.v, ml.d, ld, mv.v, mv.d, ld, ql.v, ql.d, ld, qv.v, qv.d, ld, rl.v, rl.d, ld, rv.v, rv.d, ld,
                 mul.v, mul.d, ld, muv.v, muv.d, ld, fp.v, fp.d, ld, eps, at, cfl, cs, o.r1.v, o.r1.d, ld, o.r2.v,
                 o.r2.d, ld, o.r3.v, o.r3.d, ld, variant, r4, r5);
}

inline void rasch_ha(Real ml, Real mv, Real ul, Real rl, Real rv, Real mul, Real at, Real eps, Real ch, Real uv,
                     const RaschFlood<Real>& f, Real sigma, RaschFilms<Real>& o) {
  // f is const, so its members are copied before their addresses are taken. The library wants the
  // loading velocity r3 first, then r1 and r2.
  Real r1 = f.r1, r2 = f.r2, r3 = f.r3, sw = 0.072;
  TPSR_RASCHHA(&ml, &mv, &ul, &rl, &rv, &mul, &at, &eps, &ch, &uv, &r3, &r1, &r2, &sigma, &sw, &o.h1, &o.h2, &o.h3);
}
inline void rasch_ha(ad::Dual ml, ad::Dual mv, ad::Dual ul, ad::Dual rl, ad::Dual rv, ad::Dual mul, Real at, Real eps,
                     Real ch, ad::Dual uv, RaschFlood<ad::Dual> f, ad::Dual sigma, RaschFilms<ad::Dual>& o) {
  Int p = ad::live_dirs(), ld = ad::kMaxDirs;
  Real sw = 0.072;
  // Same order as the plain call: r3 ahead of r1 and r2. at, eps, ch and sw go in without
  // derivative arrays, so they count as constants.
  G_TPSR_RASCHHA(p, ml.v, ml.d, ld, mv.v, mv.d, ld, ul.v, ul.d, ld, rl.v, rl.d, ld, rv.v, rv.d, ld, mul.v, mul.d, ld,
                 at, eps, ch, uv.v, uv.d, ld, f.r3.v, f.r3.d, ld, f.r1.v, f.r1.d, ld, f.r2.v, f.r2.d, ld, sigma.v,
                 sigma.d, ld, sw, o.h1.v, o.h1.d, ld, o.h2.v, o.h2.d, ld, o.h3.v, o.h3.d, ld);
}

inline Real rasch_h2(Real ul, Real rl, Real mul, Real at, Real ch, Real uv, const RaschFlood<Real>& f) {
  // rw and mw are repeated in the Dual overload and must stay equal there, or the plain and
  // derivative runs would give different values. Of the flooding result only r3 and r1 are used.
  Real rw = 1000.0, mw = 0.00089, r3 = f.r3, r1 = f.r1, h = 0.0;
  TPSR_RASCHH2(&ul, &rl, &mul, &rw, &mw, &at, &ch, &uv, &r3, &r1, &h);
  return h;
}
inline ad::Dual rasch_h2(ad::Dual ul, ad::Dual rl, ad::Dual mul, Real at, Real ch, ad::Dual uv,
                         RaschFlood<ad::Dual> f) {
  Int p = ad::live_dirs(), ld = ad::kMaxDirs;
  Real rw = 1000.0, mw = 0.00089;
  ad::Dual h;
  G_TPSR_RASCHH2(p, ul.v, ul.d, ld, rl.v, rl.d, ld, mul.v, mul.d, ld, rw, mw, at, ch, uv.v, uv.d, ld, f.r3.v, f.r3.d,
                 ld, f.r1.v, f.r1.d, ld, h.v, h.d, ld);
  return h;
}

// The loading and flooding points of the stage's flows. False (after fail) when the packing has
// no loading, flooding and hold-up constants or the library finds no flooding point.
template <class S>
bool raschig_flood(const Stage<S>& s, Int variant, const char* name, const char* quantity, RaschFlood<S>& f,
                   const char* rt) {
  // Written as a negated test so that a NaN constant is refused as well as a zero or negative one.
  if (!(s.pkw(pk::CS) > 0.0 && s.pkw(pk::CFL) > 0.0 && s.pkw(pk::CH) > 0.0))
    return fail(rt, no_raschig_constants(name, quantity)), false;
  // Molar flows become mass flows by the molecular weight and volume flows by the molar density:
  // flowl 2, amwl 18 and rhoml 50 give ml 36 and ql 0.04.
  rasch_fs(s.amwl * s.flowl, s.amwv * s.flowv, s.flowl / s.rhoml, s.flowv / s.rhomv, s.rhol(), s.rhov(), s.viscl,
           s.viscv, s.flow_parameter(), s.eps, s.pkarea, s.pkw(pk::CFL), s.pkw(pk::CS), variant, f);
  // A missing point shows up as a non-finite velocity. Only the value is tested, not its
  // derivatives.
  if (!std::isfinite(ad::val(f.r1)) || !std::isfinite(ad::val(f.r3)))
    return fail(rt, "THE " + std::string(name) + " " + quantity +
                        " CORRELATION FOUND NO LOADING OR FLOODING POINT FOR THE FLOWS OF THIS STAGE."),
           false;
  return true;
}

// Hold-up, area ratio and liquid velocity term of the stage (codes 4 and 5 of the area and
// mass-transfer correlations).
template <class S>
bool raschig_films(const Stage<S>& s, Int variant, const char* name, const char* quantity, RaschFilms<S>& o,
                   const char* rt) {
  // If flooding fails, o is left untouched and the message is already set by raschig_flood.
  RaschFlood<S> f;
  if (!raschig_flood(s, variant, name, quantity, f, rt)) return false;
  rasch_ha(s.amwl * s.flowl, s.amwv * s.flowv, s.ul(), s.rhol(), s.rhov(), s.viscl, s.pkarea, s.eps, s.pkw(pk::CH),
           s.uv(), f, s.sigma, o);
  // o has been written by now, so the caller may use it only when true is returned.
  if (!std::isfinite(ad::val(o.h1)) || !std::isfinite(ad::val(o.h2)) || !std::isfinite(ad::val(o.h3)))
    return fail(rt, "THE " + std::string(name) + " " + quantity +
                        " CORRELATION HAS NO HOLD-UP OR AREA FOR THE FLOWS OF THIS STAGE."),
           false;
  return true;
}

}  // namespace kdx::corr
