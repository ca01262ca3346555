// Property base library: ideal-gas properties of a component list and the records that the
// phase-property calls leave behind.
#include "engine/props/ppbase.h"

#include <cmath>

#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

constexpr kdx::Record<20> xflshz() {
  kdx::Record<20> r{};
  r.w[6].r = 700.0;     // word 7: largest exponent
  r.w[7].r = 1.0e-30;   // word 8: floor of a ratio before its logarithm
  r.w[9].r = 1.0e-30;   // word 10: smallest slope for a Newton step
  return r;
}

bool value(Int code) { return code == 1 || code == 3; }
bool deriv(Int code) { return code == 2 || code == 3; }
bool any(Int code) { return value(code) || deriv(code); }

// Which of the pure-component quantities the request codes need. Each of h and s is an integral
// of the heat capacity for every component, and a column's callers ask for enthalpies and their
// slopes alone: an entropy nobody asked for would double the cost.
struct IdlgasNeeds {
  bool h = false, cp = false, s = false;
};

IdlgasNeeds idlgas_needs(Int ch, Int cs, Int cg, Int mh, Int ms, Int mg) {
  IdlgasNeeds n;
  n.h = value(ch) || value(cg) || value(mh) || value(mg);
  n.cp = deriv(ch) || deriv(cs) || deriv(mh) || deriv(ms);
  n.s = value(cs) || any(cg) || value(ms) || any(mg);
  return n;
}

// Ideal gas of one component: h, cp, s (at the reference pressure), those needed (the others 0).
// Without a loaded mixture the data-store vectors of heat capacity (word 7 of DMS_IPOFF1) and heat
// of formation (word 8) give a constant-heat-capacity gas. The caller looks the mixture up once a list.
int pure(const kdx::props::Mixture* mixture, Int comp, double T, const IdlgasNeeds& need, double& h, double& cp,
         double& s) {
  if (mixture) {
    const kdx::props::Mixture& m = *mixture;
    if (comp < 1 || comp > m.nc()) return kdx::props::kUnknownComponent;
    const int i = static_cast<int>(comp - 1);
    h = need.h ? m.h_ig(i, T) : 0.0;
    cp = need.cp ? m.cp_ig(i, T) : 0.0;
    s = need.s ? m.s_ig(i, T) : 0.0;
    return kdx::props::kOk;
  }
  const Int offc = DMS_IPOFF1.i(7), offh = DMS_IPOFF1.i(8);
  const double R = PPUTL_PPGLOB.r(3) > 0 ? PPUTL_PPGLOB.r(3) : kdx::props::kR;
  const double tref = PPUTL_PPGLOB.r(2) > 0 ? PPUTL_PPGLOB.r(2) : kdx::props::kTref;
  cp = offc != 0 && comp >= 1 ? kdx::dms::plex(offc + comp).r : 4.0 * R;
  const double hf = offh != 0 && comp >= 1 ? kdx::dms::plex(offh + comp).r : 0.0;
  h = hf + cp * (T - tref);
  s = cp * std::log(T / tref);
  return kdx::props::kOk;
}

void set(Word* w, int k, double v) {
  if (w) w[k].r = v;
}

}  // namespace

extern "C" {

kdx::Record<4> PPBASE_SPLIQ;
kdx::Record<4> PPBASE_MPLIQ;
kdx::Record<4> PPBASE_SPVAP;
kdx::Record<4> PPBASE_MPVAP;
kdx::Record<4> PPBASE_PPFLAG;
kdx::Record<8> PPBASE_IREFGL;
kdx::Record<4> PPBASE_TABENT;
kdx::Record<20> PPBASE_XFLSHZ = xflshz();

void PPBASE_IDLGAS(const Real* t, const Real* y, const Int* n, const Int* idx, const Int*, const Int*,
                   const Int* kpure, Word* a8, Word* a9, const Int* kmix, Word* a11, Word* a12, Real* hpure,
                   Word* a14, Word* a15, Word* a16, Word* a17, Word* a18, Real* hmix, Word* a20, Word* a21,
                   Word* a22, Word* a23, Word* a24, Int* status) {
  const Int ch = kpure ? *kpure : 0, cs = a8 ? a8->i : 0, cg = a9 ? a9->i : 0;
  const Int mh = kmix ? *kmix : 0, ms = a11 ? a11->i : 0, mg = a12 ? a12->i : 0;
  int st = kdx::props::kOk;
  if (!t || !(*t > 0) || !std::isfinite(*t)) st = kdx::props::kBadState;
  const int nn = n && *n > 0 && idx ? static_cast<int>(*n) : 0;
  const IdlgasNeeds need = idlgas_needs(ch, cs, cg, mh, ms, mg);
  double H = 0, S = 0, CP = 0, DS = 0;
  const bool mix_s = value(ms) || any(mg);
  const kdx::props::Mixture* mixture = kdx::props::has_current() ? &kdx::props::current() : nullptr;
  if (mixture && !need.cp && !need.s) {
    // The inside loops' request at every stage of every pass: a loaded mixture's pure-component
    // enthalpies (and their sum) alone. The same values in the same order as the walk below,
    // without its turn through every other output a component.
    const Int nc = mixture->nc();
    for (int k = 0; k < nn; ++k) {
      double h = 0;
      if (st == kdx::props::kOk) {
        if (idx[k] < 1 || idx[k] > nc) st = kdx::props::kUnknownComponent;
        else if (need.h) h = mixture->h_ig(static_cast<int>(idx[k] - 1), *t);
      }
      if (value(ch) && hpure) hpure[k] = h;
      const double yk = y ? y[k] : 0.0;
      H += yk * h;
      CP += yk * 0.0;
    }
  } else {
  for (int k = 0; k < nn; ++k) {
    double h = 0, cp = 0, s = 0;
    if (st == kdx::props::kOk) {
      const int s1 = pure(mixture, idx[k], *t, need, h, cp, s);
      if (s1 != kdx::props::kOk) {
        st = s1;
        h = cp = s = 0;
      }
    }
    const double T = st == kdx::props::kOk ? *t : 0.0;
    if (value(ch) && hpure) hpure[k] = h;
    if (value(cs)) set(a14, k, s);
    if (value(cg)) set(a15, k, h - T * s);
    if (deriv(ch)) set(a16, k, cp);
    if (deriv(cs)) set(a17, k, T > 0 ? cp / T : 0.0);
    if (deriv(cg)) set(a18, k, -s);
    const double yk = y ? y[k] : 0.0;
    H += yk * h;
    CP += yk * cp;
    // The mixture's entropy costs a logarithm a component: only when asked for.
    if (mix_s) S += yk * s - (yk > 0 ? kdx::props::kR * yk * std::log(yk) : 0.0);
    if (deriv(ms)) DS += T > 0 ? yk * cp / T : 0.0;
  }
  }
  if (st != kdx::props::kOk) H = S = CP = DS = 0;
  const double T = st == kdx::props::kOk ? *t : 0.0;
  if (value(mh) && hmix) *hmix = H;
  if (value(ms)) set(a20, 0, S);
  if (value(mg)) set(a21, 0, H - T * S);
  if (deriv(mh)) set(a22, 0, CP);
  if (deriv(ms)) set(a23, 0, DS);
  if (deriv(mg)) set(a24, 0, -S);
  if (status) *status = st;
}

}  // extern "C"
