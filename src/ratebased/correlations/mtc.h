// Liquid and vapour mass-transfer correlations of packings and trays, on the scalar type. Each
// returns a factor K and a diffusivity exponent n such that K D^n is the stage's film
// coefficient times its interfacial area times the phase's molar density (kmol/s), D the
// binary diffusivity of a pair in that phase.
#pragma once
#include <cmath>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/sizing/csbfld.h"
#include "src/ratebased/correlations/area.h"
#include "src/ratebased/correlations/brf92.h"
#include "src/ratebased/correlations/froth.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/raschig.h"
#include "src/records/records.h"

namespace kdx::corr {

enum class Phase { Liquid, Vapour };

template <class S>
struct Mtc {
  S k;
  Real n = 0.0;
};

// A code outside the tables, a Raschig code whose packing constants no input carries, or geometry and
// properties on which the correlation has no meaning: the failure path, NaN results.
inline bool mtc_fail(const char* routine, const std::string& what) {
  fail(routine, what);
  return false;
}

inline void count(int word) { VT_CORERR.i(word) -= 1; }
// The small floor below which a froth density or a bracket counts as zero.
inline Real VT_floor() { return DMS_RGLOB.r(dmsw::FLOOR); }

// The flooding capacity factor of the sizing library, plain or with derivatives.
inline Real csbfld(Real d1, Real sig, Real fp, Real d4, Real sp, Real fh) { return TPSR_CSBFLD(&d1, &sig, &fp, &d4, &sp, &fh); }
inline ad::Dual csbfld(Real d1, const ad::Dual& sig, const ad::Dual& fp, Real d4, Real sp, Real fh) {
  Int p = ad::live_dirs(), ld = ad::kMaxDirs;
  ad::Dual r, s = sig, f = fp;
  r.v = G_TPSR_CSBFLD(p, d1, s.v, s.d, ld, f.v, f.d, ld, d4, sp, fh, r.d, ld);
  return r;
}

// Step 1: quantities every correlation of the section kind divides by or takes roots of.
template <class S>
bool mtc_inputs_ok(const Stage<S>& s, const char* rt) {
  const Real props[] = {ad::val(s.amwl),  ad::val(s.amwv),  ad::val(s.viscl), ad::val(s.viscv),
                        ad::val(s.rhoml), ad::val(s.rhomv), ad::val(s.sigma)};
  for (Real v : props)
    if (!positive(v, rt, "MOLECULAR WEIGHT, VISCOSITY, DENSITY OR SURFACE TENSION")) return false;
  if (s.isect == 1) {
    if (!positive(ad::val(s.acol), rt, "COLUMN CROSS-SECTIONAL AREA") ||
        !positive(ad::val(s.hseg), rt, "PACKED HEIGHT") || !positive(s.pkarea, rt, "PACKING SPECIFIC AREA") ||
        !positive(s.eps, rt, "VOID FRACTION"))
      return false;
    if (s.eps >= 1.0) return mtc_fail(rt, "THE VOID FRACTION IS NOT BELOW 1; NO TRANSFER COEFFICIENT.");
    const bool sheets = s.icorr == 11 || s.icorr == 12 || s.icorr == 22;
    if (sheets && (!positive(s.pkw(pk::SIDE), rt, "CORRUGATION SIDE") ||
                   !positive(std::sin(s.theta()), rt, "SINE OF THE CORRUGATION ANGLE")))
      return false;
  } else if (s.isect == 2) {
    if (!positive(ad::val(s.aact), rt, "BUBBLING AREA") || !positive(ad::val(s.wlen), rt, "WEIR LENGTH") ||
        !positive(Real(s.npass), rt, "NUMBER OF PASSES"))
      return false;
  }
  return true;
}

// Onda (1968) film coefficients: kL = 0.0051 (L/(aw muL))^2/3 ScL^-1/2 (a dp)^0.4 (rhoL/(muL g))^-1/3,
// kV = c (V/(a muV))^0.7 ScV^1/3 (a dp)^-2 a DV, c = 5.23 (2 below 15 mm). Codes 1 and 2 differ
// only in the area: Onda's wetted area or Bravo & Fair's effective area.
template <class S>
bool onda(Phase ph, const Stage<S>& s, Mtc<S>& m, const char* rt) {
  if (!positive(s.dnom, rt, "NOMINAL PACKING SIZE")) return false;
  const Real at = s.pkarea;
  const S aw = s.larea ? s.aint : (s.icorr == 1 ? onda_area(s) : bravo_fair_area(s));
  const S rhol = s.rhol(), ul = s.ul();
  if (ph == Phase::Liquid) {
    const S kl0 = 0.0051 * ad::pw(rhol * ul / (aw * s.viscl), 0.66666667) * std::pow(s.dnom * at, 0.4) /
                  ad::pw(rhol / (kG * s.viscl), 0.33333333);
    m = {s.rhoml * s.acol * kl0 * aw * s.hseg / ad::sq(s.viscl / rhol), 0.5};
  } else {
    const S rhov = s.rhov();
    const Real c = s.dnom >= 0.015 ? 5.23 : 2.0;
    const S rev = s.uv() * rhov / s.viscv / at;
    const S p = at * s.rhomv * s.acol * aw * s.hseg * ad::pw(rev, 0.7) * (c / ((at * s.dnom) * (at * s.dnom)));
    m = {ad::pw(s.viscv / rhov, 0.33333333) * p, 0.66666667};
  }
  return true;
}

// Billet & Schultes, Chem. Eng. Technol. 16 (1993): kL = CL (rhoL g/muL)^1/6 (DL/dh)^1/2 (uL/a)^1/3,
// kV = CV (eps - hL)^-1/2 (a/dh)^1/2 DV ReV^3/4 ScV^1/3, with their holdup
// hL = (12 muL uL a^2/(rhoL g))^1/3. A holdup at the void fraction is a flooded bed: it is held
// at 0.75 of the void fraction and counted, as the holdup correlation does.
template <class S>
bool billet(Phase ph, const Stage<S>& s, Mtc<S>& m) {
  const Real at = s.pkarea, dh = s.dh();
  const S ae = s.larea ? s.aint : billet_area(s);
  const S rhol = s.rhol(), ul = s.ul();
  if (ph == Phase::Liquid) {
    m = {s.hseg / std::sqrt(dh) * s.rhoml * s.acol * ad::pw(ul / at, 0.33333333) * ae * s.pkw(pk::CL) *
             ad::pw(kG * rhol / s.viscl, 0.16666667),
         0.5};
    return true;
  }
  S hl = ad::pw(12.0 * ul * at * at * s.viscl / rhol / kG, 0.33333333);
  if (ad::val(hl) >= s.eps) {
    hl = S(0.75 * s.eps);
    count(corerr::BILLET_HOLDUP);
  }
  const S rhov = s.rhov();
  const S rev = s.uv() * rhov / s.viscv / at;
  const S p =
      s.hseg * s.rhomv * std::sqrt(at / dh) * s.acol * ad::pw(rev, 0.75) * ae * s.pkw(pk::CV) / ad::sq(s.eps - hl);
  m = {ad::pw(s.viscv / rhov, 0.33333333) * p, 0.66666667};
  return true;
}

// Billet & Schultes, Trans IChemE 77A (1999) 498: kL a = CL 12^1/6 (uL/hL)^1/2 (DL/dh)^1/2 aPh,
// kV a = CV (eps - hL)^-1/2 (a/dh)^1/2 DV ReV^3/4 ScV^1/3 aPh, with the sizing library's hold-up,
// area ratio aPh/a and liquid velocity term uL/hL. A hold-up past the void fraction (a flooded
// bed) is held at 0.75 of it and counted, as the hold-up correlation does, instead of taking the
// root of a negative free volume.
template <class S>
bool raschig(Phase ph, const Stage<S>& s, Mtc<S>& m, const char* rt) {
  RaschFilms<S> f;
  if (!raschig_films(s, s.icorr == 5 ? 1 : 0, s.icorr == 4 ? "RASCHIG" : "BILLET-99", "MASS TRANSFER", f, rt))
    return false;
  const Real at = s.pkarea, dh = s.dh();
  if (ph == Phase::Liquid) {
    m = {1.5130857494229015 * f.h2 * s.rhoml * s.acol * s.hseg * s.pkw(pk::CL) * ad::sq(f.h3 / dh) * at, 0.5};
    return true;
  }
  S hl = f.h1;
  if (ad::val(hl) > 0.99999 * s.eps) {
    hl = S(0.75 * s.eps);
    count(corerr::RASCHIG_HOLDUP);
  }
  const S rhov = s.rhov();
  m = {f.h2 * s.rhomv * s.acol * s.hseg * s.pkw(pk::CV) * ad::pw(s.uv() * rhov / (s.viscv * at), 0.75) *
           ad::pw(s.viscv / rhov, 1.0 / 3.0) * ad::sq(at * at * at / ((s.eps - hl) * dh)),
       0.66666667};
  return true;
}

// Bravo, Rocha & Fair, Hydrocarbon Process. 64 (1985) 91: penetration theory on the effective
// film velocity for the liquid, kL = 2 (DL uLe/(pi S))^1/2, and a wetted-wall column
// analogy for the vapour, kV = 0.0338 (DV/deq) ReV^0.8 ScV^1/3, on the full packing area.
template <class S>
bool brf85(Phase ph, const Stage<S>& s, Mtc<S>& m, const char* rt) {
  const Real side = s.pkw(pk::SIDE), base = s.pkw(pk::BASE), hc = s.pkw(pk::HEIGHT);
  if (!positive(base, rt, "CORRUGATION BASE WIDTH") || !positive(hc, rt, "CORRUGATION HEIGHT")) return false;
  const S aw = s.larea ? s.aint : S(s.pkarea);
  const S rhol = s.rhol(), ul = s.ul();
  const S gam = hc * base * ul * rhol / (4.0 * side + base);
  const S ule = 1.5 * (gam / rhol) * ad::pw(kG * rhol * rhol / (3.0 * s.viscl * gam), 0.33333333);
  if (ph == Phase::Liquid) {
    m = {s.rhoml * s.acol * s.hseg * aw * 2.0 * ad::sq(ule / (3.14159265 * side)), 0.5};
  } else {
    const S rhov = s.rhov();
    const Real deq = hc * base * (1.0 / (base + 2.0 * side) + 0.5 / side);
    const S rev = deq * rhov * (ule + s.uv() / (s.eps * std::sin(s.theta()))) / s.viscv;
    m = {s.rhomv * s.acol * s.hseg * aw * 0.0338 * ad::pw(rev, 0.8) / deq * ad::pw(s.viscv / rhov, 0.33333333),
         0.66666667};
  }
  return true;
}

// Rocha, Bravo & Fair, Ind. Eng. Chem. Res. 35 (1996) 1660: kL = 2 (DL uLe/(pi C10 S))^1/2 with
// uLe = uL/(eps hL sin theta) and kV = 0.054 (DV/S) ReV^0.8 ScV^1/3 on the relative velocity,
// the holdup hL from the BRF-92 iteration and the area at FSE Ft. Both phases take the same
// holdup when the iteration fails (0.75 of the free volume, counted by the vapour side), so that
// the two coefficients of a stage describe one hydraulic state.
template <class S>
bool brf92(Phase ph, const Stage<S>& s, Mtc<S>& m, const char* rt) {
  const Real side = s.pkw(pk::SIDE), theta = s.theta(), sth = std::sin(theta);
  if (ph == Phase::Liquid && !positive(s.pkw(pk::C10), rt, "BRF-92 LIQUID DIVISOR")) return false;
  const S rhol = s.rhol(), ul = s.ul(), uv = s.uv();
  S rhov = s.rhov();
  const S ft = brf_ft(s, kG);
  const S dpdry = brf_dry_gradient(side, theta, s.eps, uv, rhov, s.viscv);
  const S a = s.larea ? s.aint : s.pkarea * s.pkw(pk::FSE) * ft;
  auto it = brf92_holdup<S>(side, theta, s.eps, s.viscl, rhol, rhov, ul, dpdry, ft);
  if (!it.converged) {
    it.hl = S(0.75);
    if (ph == Phase::Vapour) count(corerr::BRF92V_HOLDUP);
  }
  const S hl = it.hl;
  if (ph == Phase::Liquid) {
    m = {s.rhoml * s.acol * s.hseg * a * 2.0 * ad::sq(ul / s.eps / hl / sth / 3.14159265 / side / s.pkw(pk::C10)), 0.5};
  } else {
    const S uge = uv / s.eps / (1.0 - hl) / sth, ule = ul / s.eps / hl / sth;
    const S rev = side * rhov * (uge + ule) / s.viscv;
    m = {ad::pw(s.viscv / rhov, 0.33333333) * (s.rhomv * s.acol * s.hseg * a * (ad::pw(rev, 0.8) * 0.054 / side)),
         0.66666667};
  }
  return true;
}

// Fitted Sherwood correlations of random (20, 21) and structured (22) packings on the hydraulic
// diameter; the system fixes their constants without naming their origin.
template <class S>
bool fitted(Phase ph, const Stage<S>& s, Mtc<S>& m) {
  const Real dh = s.dh();
  const S aw = s.larea ? s.aint : fitted_area(s, s.icorr);
  // The sheet angle in radians with pi itself, not the ten-digit pi of the BRF forms.
  const Real r = std::sin(s.icorr == 22 ? 3.141592653589793 * s.pkw(pk::ANGLE) / 180.0 : 0.0) / 0.7071067811865475;
  if (ph == Phase::Liquid) {
    const S rel = dh * s.ul() * s.rhol() / s.viscl;
    S sh = rel;
    if (s.icorr == 22) sh = fitted_c_first(s.iptype) ? 12.0 * rel : 0.33 * rel * std::pow(r, 4.078);
    m = {s.rhoml * s.acol * s.hseg * aw * sh * ad::pw(s.viscl / s.rhol(), 0.33333333333) / dh, 0.66666666667};
  } else {
    const S rev = s.uv() * s.rhov() * dh / s.viscv;
    S sh = (s.icorr == 20 ? 0.001046 : 0.0047263) * rev;
    if (s.icorr == 22) sh = fitted_c_first(s.iptype) ? 0.3516 * ad::pw(rev, 0.5) : 0.0084 * rev * std::pow(r, -3.074);
    m = {s.hseg * s.acol * aw * sh * ad::pw(s.viscv / s.rhov(), 0.33333333333) * s.rhomv / dh, 0.66666666667};
  }
  return true;
}

// Generalized packing correlation: a Sherwood power law with the section's constants, always on
// the area of the area correlation.
template <class S>
bool general_packing(Phase ph, const Stage<S>& s, Mtc<S>& m, const char* rt) {
  S dc;
  if (!packing_length(s, dc)) return mtc_fail(rt, "UNKNOWN CHARACTERISTIC-LENGTH OPTION OF THE GENERALIZED CORRELATION.");
  if (!positive(ad::val(dc), rt, "CHARACTERISTIC LENGTH")) return false;
  const S ul = s.ul(), uv = s.uv();
  const S rev = uv * dc * s.rhov() / s.viscv, rel = dc * ul * s.rhol() / s.viscl, frl = ul * ul / (dc * kG);
  const Real e = s.eps, q = 1.0 - s.eps;
  if (ph == Phase::Liquid)
    m = {ad::pw(s.viscl / s.rhol(), s.gc(10)) * s.rhoml * s.aint * s.hseg * s.acol * s.gc(7) * ad::pw(rev, s.gc(8)) *
             ad::pw(rel, s.gc(9)) * ad::pw(frl, s.gc(11)) * std::pow(e, s.gc(12)) * std::pow(q, s.gc(13)) / dc,
         1.0 - s.gc(10)};
  else
    m = {ad::pw(s.viscv / s.rhov(), s.gc(4)) * s.aint * s.hseg * s.acol * s.gc(1) * ad::pw(rev, s.gc(2)) *
             ad::pw(rel, s.gc(3)) * std::pow(e, s.gc(5)) * std::pow(q, s.gc(6)) * s.rhomv / dc,
         1.0 - s.gc(4)};
  return true;
}

template <class S>
bool packing_mtc(Phase ph, const Stage<S>& s, Mtc<S>& m, const char* rt) {
  switch (s.icorr) {
    case 1:
    case 2: return onda(ph, s, m, rt);
    case 3: return billet(ph, s, m);
    case 4:
    case 5: return raschig(ph, s, m, rt);
    case 11: return brf85(ph, s, m, rt);
    case 12: return brf92(ph, s, m, rt);
    case 20:
    case 21:
    case 22: return fitted(ph, s, m);
    case 99: return general_packing(ph, s, m, rt);
    default: return mtc_fail(rt, "UNKNOWN PACKING MASS-TRANSFER CORRELATION CODE " + fmt::I(s.icorr, 0) + ".");
  }
}

// The froth of AIChE Bubble-Tray Manual (1958) and Chan & Fair (1984) liquid sides: Bennett's
// froth density and clear-liquid height, with the vapour density limited to 0.9 of the liquid's.
template <class S>
S froth_height(const Stage<S>& s, S& rhovs, int w_rho, int w_hi, int w_lo) {
  const S rhol = s.rhol();
  rhovs = s.rhov();
  if (ad::val(rhovs) > 0.9 * ad::val(rhol)) {
    rhovs = 0.9 * rhol;
    count(w_rho);
  }
  const Real c = bennett_c(s.hweir);
  S alpha = bennett_alpha<S>(s.uvb(), rhol, rhovs);
  if (ad::val(alpha) >= 1.0) {
    alpha = S(0.99);
    count(w_hi);
  } else if (ad::val(alpha) <= VT_floor()) {
    alpha = S(0.01);
    count(w_lo);
  }
  return bennett_hl<S>(alpha, s.hweir, c, s.qpass(), s.wlen);
}

// A transfer-unit bracket that a large F-factor pushed to or below zero: a tenth of its
// load-independent part, counted, so that no coefficient turns negative.
template <class S>
S bracket_floor(const S& b, const S& fixed) {
  if (ad::val(b) > 0.1 * ad::val(fixed)) return b;
  count(corerr::TU_FLOOR);
  return 0.1 * fixed;
}

template <class S>
bool tray_liquid(const Stage<S>& s, Mtc<S>& m, const char* rt) {
  const S rhol = s.rhol(), uvb = s.uvb(), q = s.qpass();
  const S f = uvb * ad::sq(s.rhov());
  switch (s.icorr) {
    case 1:    // AIChE Bubble-Tray Manual (1958): NL = 19700 DL^0.5 (0.4 F + 0.17) tL
    case 21: {  // Chan & Fair, Ind. Eng. Chem. Process Des. Dev. 23 (1984) 814: the same liquid side
      if (!positive(s.hweir, rt, "WEIR HEIGHT")) return false;
      S rhovs;
      const S hl = s.icorr == 1 ? froth_height(s, rhovs, corerr::AICHE_RHOV, corerr::AICHE_ALPHA_HI, corerr::AICHE_ALPHA_LO)
                                : froth_height(s, rhovs, corerr::CHANL_RHOV, corerr::CHANL_ALPHA_HI, corerr::CHANL_ALPHA_LO);
      m = {19700.0 * s.rhoml * s.aact * (0.4 * uvb * ad::sq(rhovs) + 0.17) * hl, 0.5};
      return true;
    }
    case 2: {  // Hughmark, AIChE J. 17 (1971) 1295: liquid transfer units of sieve trays
      if (!positive(ad::val(s.fpl), rt, "FLOW PATH LENGTH")) return false;
      S t = 107747.0 * q / s.wlen - 44.0 + 127.1457 * uvb * ad::sq(s.rhov());
      if (ad::val(t) <= VT_floor()) {
        t = S(4.4);
        count(corerr::HUGHMARK_TERM);
      }
      m = {s.aact * s.aact * s.rhoml * t / (s.wlen * s.fpl * Real(s.npass)), 0.5};
      return true;
    }
    case 11:  // Scheffe & Weiland (1987), valve trays
      if (!positive(s.hweir, rt, "WEIR HEIGHT")) return false;
      m = {125.0 * ad::pw(s.flowv * s.amwv / (s.aact * s.viscv), 0.684) *
               ad::pw(s.flowl * s.amwl / (s.aact * s.viscl), 0.087) * std::pow(s.hweir, 0.051) * s.aact * s.rhoml *
               ad::pw(s.viscl / rhol, 0.5),
           0.5};
      return true;
    case 22:  // Zuiderweg (1982): kL = 0.024 DL^0.25 on the area of the area correlation
      m = {0.024 * s.rhoml * s.aint * s.aact, 0.25};
      return true;
    case 23: {  // Chen & Chuang, Ind. Eng. Chem. Res. 32 (1993) 701
      if (!positive(s.hweir, rt, "WEIR HEIGHT") || !positive(s.fhole, rt, "FRACTIONAL HOLE AREA") ||
          !positive(s.pitch, rt, "HOLE PITCH"))
        return false;
      const S rhov = s.rhov(), hlp = zuiderweg_hl(s);
      m = {s.aact * s.rhoml * uvb * ad::pw(f * f * rhol / (s.sigma * s.sigma), 0.33333333) * rhov *
               ad::pw(hlp * rhol / (rhov * uvb), 0.5) * (14.0 / (ad::pw(s.viscl, 0.1) * std::pow(s.fhole, 0.14))) /
               rhol,
           0.5};
      return true;
    }
    case 91:
    case 92: {  // liquid transfer units on the AIChE clear-liquid height of Gerster et al.
      if (!positive(s.hweir, rt, "WEIR HEIGHT") || !positive(ad::val(s.fpl), rt, "FLOW PATH LENGTH")) return false;
      const S fixed = 0.19 * s.hweir + 0.04191 + 2.4545 * q / s.wlen;
      const S hc = bracket_floor<S>(fixed - 0.0135 * f, fixed);
      m = {(0.21312999725341797 * f + 0.15) * 20315.01907456648 * s.flowl * 0.9998 * s.fpl * hc / (q / s.wlen), 0.5};
      return true;
    }
    case 99: {  // generalized tray correlation
      S dc, ult;
      if (!tray_length(s, dc) || !tray_velocity(s, ult))
        return mtc_fail(rt, "UNKNOWN LENGTH OR VELOCITY OPTION OF THE GENERALIZED TRAY CORRELATION.");
      if (!positive(ad::val(dc), rt, "CHARACTERISTIC LENGTH") || !positive(s.fhole, rt, "FRACTIONAL HOLE AREA"))
        return false;
      const S rev = uvb * dc * s.rhov() / s.viscv, rel = dc * ult * rhol / s.viscl, fr = ult * ult / (dc * kG);
      m = {ad::pw(s.viscl / rhol, s.gc(9)) * s.gc(6) * s.aact * ad::pw(rev, s.gc(7)) * ad::pw(rel, s.gc(8)) *
               ad::pw(fr, s.gc(10)) * std::pow(s.fhole, s.gc(11)) / (dc / s.rhoml),
           1.0 - s.gc(9)};
      return true;
    }
    default: return mtc_fail(rt, "UNKNOWN TRAY MASS-TRANSFER CORRELATION CODE " + fmt::I(s.icorr, 0) + ".");
  }
}

template <class S>
bool tray_vapour(const Stage<S>& s, Mtc<S>& m, const char* rt) {
  const S rhol = s.rhol(), rhov = s.rhov(), uvb = s.uvb(), q = s.qpass();
  const S f = ad::sq(rhov) * uvb;
  switch (s.icorr) {
    case 1:     // AIChE Bubble-Tray Manual (1958): NG = (0.776 + 4.57 hw - 0.238 F + 104.8 Q/lw)/ScV^0.5
    case 91: {  // the same form with refitted constants
      if (!positive(s.hweir, rt, "WEIR HEIGHT")) return false;
      const bool a = s.icorr == 1;
      const Real chw = a ? static_cast<Real>(4.57f) : static_cast<Real>(4.567f);
      const Real cq = a ? static_cast<Real>(104.8f) : static_cast<Real>(104.85f);
      const Real cf = a ? static_cast<Real>(0.238f) : static_cast<Real>(0.2377f);
      const S fixed = chw * s.hweir + static_cast<Real>(0.776f) + cq * q / s.wlen;
      const S b = bracket_floor<S>(fixed - cf * f, fixed);
      m = {s.rhomv * uvb * s.aact * b / ad::pw(s.viscv / rhov, 0.5), 0.5};
      return true;
    }
    case 2:  // Hughmark (1971): the whole conductance, independent of the diffusivity
      m = {(0.0105 * f + 0.051) * s.rhomv * ad::pw(rhol / f, 0.5) * uvb * s.aact, 0.0};
      return true;
    case 11:  // Scheffe & Weiland (1987)
      if (!positive(s.hweir, rt, "WEIR HEIGHT")) return false;
      m = {9.93 * ad::pw(s.flowv * s.amwv / (s.aact * s.viscv), 0.865) *
               ad::pw(s.flowl * s.amwl / (s.aact * s.viscl), 0.13) * std::pow(s.hweir, 0.389) * s.aact * s.rhomv *
               ad::pw(s.viscv / rhov, 0.5),
           0.5};
      return true;
    case 21:
    case 92: {  // Chan & Fair (1984): kV a = 316 DV^0.5 (1030 f - 867 f^2)/hL^0.5 in their units
      if (!positive(s.hweir, rt, "WEIR HEIGHT") || !positive(s.fldat3, rt, "TRAY SPACING")) return false;
      S fp = s.flow_parameter(), sig = s.sigma;
      Real d1 = s.fldat1, d4 = s.fldat2, sp = s.fldat3, fh = s.fhole;
      const S cf = csbfld(d1, sig, fp, d4, sp, fh);
      if (!positive(ad::val(cf), rt, "FLOODING CAPACITY FACTOR")) return false;
      const S frac = uvb / (cf * ad::pw(ad::ab(rhol - rhov) / rhov, 0.5));
      S fac = 10300.0 - 8670.0 * frac;
      if (ad::val(fac) <= 1030.0) {
        fac = S(1030.0);
        count(corerr::CHANV_FLOOD);
      }
      const Real c = bennett_c(s.hweir);
      S alpha = bennett_alpha<S>(uvb, rhol, rhov);
      if (ad::val(alpha) >= 1.0) {
        alpha = S(0.99);
        count(corerr::CHANV_ALPHA_HI);
      } else if (ad::val(alpha) <= VT_floor()) {
        alpha = S(0.01);
        count(corerr::CHANV_ALPHA_LO);
      }
      const S hl = bennett_hl<S>(alpha, s.hweir, c, q, s.wlen);
      m = {s.rhomv * s.aact * frac * fac * ad::pw(hl, 0.5) * (1.0 - alpha) / alpha, 0.5};
      return true;
    }
    case 22: {  // Zuiderweg (1982): kV = 0.13/rhoV - 0.065/rhoV^2, at least a tenth of its first term
      S kz = 0.13 / rhov - 0.065 / (rhov * rhov);
      if (ad::val(kz) <= 0.1 * 0.13 / ad::val(rhov)) {
        kz = 0.1 * 0.13 / rhov;
        count(corerr::ZUID_KV);
      }
      m = {s.aint * s.aact * s.rhomv * kz, 0.0};
      return true;
    }
    case 23: {  // Chen & Chuang (1993)
      if (!positive(s.hweir, rt, "WEIR HEIGHT") || !positive(s.fhole, rt, "FRACTIONAL HOLE AREA") ||
          !positive(s.pitch, rt, "HOLE PITCH"))
        return false;
      const S hlp = zuiderweg_hl(s);
      m = {s.rhomv * s.aact * uvb * ad::pw(f * f * rhol / (s.sigma * s.sigma), 0.33333333) * ad::pw(hlp / uvb, 0.5) *
               11.0 / (ad::pw(s.viscl, 0.1) * std::pow(s.fhole, 0.14)),
           0.5};
      return true;
    }
    case 99: {
      S dc, ult;
      if (!tray_length(s, dc) || !tray_velocity(s, ult))
        return mtc_fail(rt, "UNKNOWN LENGTH OR VELOCITY OPTION OF THE GENERALIZED TRAY CORRELATION.");
      if (!positive(ad::val(dc), rt, "CHARACTERISTIC LENGTH") || !positive(s.fhole, rt, "FRACTIONAL HOLE AREA"))
        return false;
      const S rev = uvb * dc * rhov / s.viscv, rel = rhol * dc * ult / s.viscl;
      m = {ad::pw(s.viscv / rhov, s.gc(4)) * s.gc(1) * s.aact * ad::pw(rev, s.gc(2)) * ad::pw(rel, s.gc(3)) *
               std::pow(s.fhole, s.gc(5)) * s.rhomv / dc,
           1.0 - s.gc(4)};
      return true;
    }
    default: return mtc_fail(rt, "UNKNOWN TRAY MASS-TRANSFER CORRELATION CODE " + fmt::I(s.icorr, 0) + ".");
  }
}

// The correlation of the stage's section kind and code; false after a message when it gives
// no result.
template <class S>
bool mass_transfer(Phase ph, const Stage<S>& s, Mtc<S>& m, const char* rt) {
  if (s.isect != 1 && s.isect != 2)
    return mtc_fail(rt, "UNKNOWN SECTION KIND " + fmt::I(s.isect, 0) + " FOR A MASS-TRANSFER CORRELATION.");
  if (!mtc_inputs_ok(s, rt)) return false;
  if (s.isect == 1) return packing_mtc(ph, s, m, rt);
  return ph == Phase::Liquid ? tray_liquid(s, m, rt) : tray_vapour(s, m, rt);
}

}  // namespace kdx::corr
