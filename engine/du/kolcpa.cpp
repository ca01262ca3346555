// DU_KOLCPA: heat capacity of a stage's utility for the exchanger that couples it to the stage.
//
// Inputs: the stage number (not read), the stage temperature T, the utility's engine component
// number and property-option record, its pressure and inlet temperature Tin, its phase code (1
// vapour, otherwise liquid), UA, its flow FU (kmol/s) and inlet enthalpy (not read: taken afresh
// here, the inlet being fixed). Output: CU, the utility's mean molar heat capacity between its
// inlet and its outlet (J/kmol-K), from the property monitor's enthalpies of the pure utility in
// its phase. The outlet is the one an exchanger on the mean utility temperature gives, from the
// utility's own enthalpy balance FU (h(Tout) - h(Tin)) = UA (T - (Tin + Tout)/2), so that the
// duty UA (Tin - T)/(1 + UA/(2 FU CU)) is exactly the heat the utility takes up. Over a span
// below 0.01 K (no flow, no UA, a stage at the inlet temperature) CU is the slope at mid-span.
// Status: 0; 1 when the property monitor cannot give the utility's enthalpy (CU is then left as
// it was, and the caller must not use it). Kept state: none.
#include <algorithm>
#include <cmath>

#include "engine/du/du.h"
#include "engine/props/ppmon.h"

using kdx::Int;
using kdx::Real;

namespace {

// The pure utility's molar enthalpy and its slope at temperature t, in its phase.
struct KolcpaUtility {
  const Int* comp;
  const Int* opt;
  const Real* p;
  Int phase;
  bool enthalpy(Real t, Real& h, Real& dh) const {
    const Int n = 1, level = 0, ctrl = 0, code = 3;
    const Real x = 1.0;
    Int st = 0;
    if (phase == 1)
      PPMON_ENTHV(&t, p, &x, &n, comp, opt, &level, &ctrl, &code, &h, &dh, &st);
    else
      PPMON_ENTHL(&t, p, &x, &n, comp, opt, &level, &ctrl, &code, &h, &dh, &st);
    return st == 0 && std::isfinite(h) && std::isfinite(dh);
  }
};

// Spans this short take the slope: the secant would lose its digits to cancellation.
constexpr Real kKolcpaShortSpan = 0.01;

// The outlet temperature of the utility's balance g(To) = FU (h(To) - hin) - UA (T - (Tin + To)/2),
// which rises with To (slope FU cp + UA/2). The outlet lies between the inlet and 2 T - Tin (the
// limit of a vanishing flow), so Newton's steps are held inside that bracket and halve it when
// they would leave it. False when an enthalpy cannot be had.
bool kolcpa_outlet(const KolcpaUtility& u, Real t, Real tin, Real hin, Real cpin, Real ua, Real fu, Real& tout) {
  Real lo = std::min(tin, 2.0 * t - tin), hi = std::max(tin, 2.0 * t - tin);
  const Real den = fu * cpin + 0.5 * ua;
  tout = den > 0.0 ? tin + ua * (t - tin) / den : t;
  tout = std::clamp(tout, lo, hi);
  for (int it = 0; it < 100; ++it) {
    Real h = 0.0, dh = 0.0;
    if (!u.enthalpy(tout, h, dh)) return false;
    const Real g = fu * (h - hin) - ua * (t - 0.5 * (tin + tout)), dg = fu * dh + 0.5 * ua;
    if (g == 0.0) return true;
    (g > 0.0 ? hi : lo) = tout;
    Real next = dg > 0.0 ? tout - g / dg : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const Real step = std::fabs(next - tout);
    tout = next;
    // To round-off: the Jacobians difference this capacity over steps of 1e-7 of the temperature.
    if (step <= 1e-14 * std::max(1.0, std::fabs(tout)) || hi - lo <= 4e-16 * std::max(1.0, std::fabs(tout)))
      return true;
  }
  return true;
}

}  // namespace

extern "C" void DU_KOLCPA(const Int*, const Real* t, const Int* comp, const Int* opt, const Real* p, const Real* tin,
                          const Int* phase, Real* cu, const Real* ua, const Real* fu, const Real*, Int* status) {
  if (status) *status = 1;
  const KolcpaUtility u{comp, opt, p, *phase};
  Real hin = 0.0, cpin = 0.0;
  if (!u.enthalpy(*tin, hin, cpin)) return;
  const Real g = ua ? std::max(*ua, 0.0) : 0.0, f = fu ? std::fabs(*fu) : 0.0;
  Real tout = *tin;
  if (g > 0.0 && f > 1e-10 && std::fabs(*t - *tin) >= kKolcpaShortSpan &&
      !kolcpa_outlet(u, *t, *tin, hin, cpin, g, f, tout))
    return;
  Real h = 0.0, dh = 0.0;
  if (std::fabs(tout - *tin) < kKolcpaShortSpan) {
    if (!u.enthalpy(0.5 * (*tin + tout), h, dh) || !(dh > 0.0)) return;
    *cu = dh;
  } else {
    if (!u.enthalpy(tout, h, dh)) return;
    *cu = (h - hin) / (tout - *tin);
  }
  if (status) *status = 0;
}
