// The quantities of one stage that the area and mass-transfer correlations read, in one record on
// the scalar type: active quantities (those a derivative direction can move) on S, geometry,
// options and codes as plain values. The entries fill it from their argument lists.
#pragma once
#include <cmath>

#include "core/dual.h"
#include "core/types.h"

namespace kdx::corr {

constexpr Real kG = 9.81;           // gravity of the area and mass-transfer correlations
constexpr Real kPiDeg = 3.141592654 / 180.0;

// Words of the packing constants record.
namespace pk {
constexpr int C1 = 1, C2 = 2, C3 = 3;  // Stichlmair constants
constexpr int CL = 4;                  // Billet-Schultes liquid constant
constexpr int CV = 5;                  // Billet-Schultes vapour constant
constexpr int BASE = 6;                // corrugation base width
constexpr int SIDE = 7;                // corrugation side
constexpr int HEIGHT = 8;              // corrugation height
constexpr int FSE = 9;                 // surface enhancement factor
constexpr int C10 = 10;                // divisor of the BRF-92 liquid coefficient
constexpr int ANGLE = 11;              // corrugation angle, degrees
constexpr int CS = 12;                 // Billet-Schultes loading-point constant
constexpr int CFL = 13;                // Billet-Schultes flooding-point constant
constexpr int CH = 14;                 // Billet-Schultes hold-up (hydraulic area) constant
}  // namespace pk

template <class S>
struct Stage {
  // Active: flows, properties, interfacial area, column and tray dimensions.
  S flowl, flowv, pres, templ, amwl, amwv, viscl, rhoml, sigma, viscv, rhomv, aint, acol, diam, hseg, traux, aact,
      fpl, wlen;
  // Passive: packing and tray data, options.
  Real tempv = 0, dnom = 0, pkarea = 0, sigc = 0, pkaux = 0, eps = 0, hweir = 0, fldat1 = 0, fldat2 = 0, fhole = 0,
       fldat3 = 0, pitch = 0;
  const Real* pkdata = nullptr;  // packing constants, 20 words
  const Real* gencor = nullptr;  // generalized-correlation constants, 48 words
  Int isect = 0, icorr = 0, imiss = 0, iptype = 0, npass = 1, itraux = 0, ilchar = 0, ivelb = 0, istgb = 0, istge = 0,
      pkcode3 = 0;
  bool larea = false;

  Real pkw(int k) const { return pkdata[k - 1]; }
  Real gc(int k) const { return gencor[k - 1]; }
  Real theta() const { return kPiDeg * pkw(pk::ANGLE); }
  Real dh() const { return 4.0 * eps / pkarea; }
  S rhol() const { return amwl * rhoml; }  // mass densities
  S rhov() const { return amwv * rhomv; }
  S ul() const { return flowl / acol / rhoml; }  // superficial velocities of a packing
  S uv() const { return flowv / acol / rhomv; }
  S uvb() const { return flowv / (rhomv * aact); }  // vapour velocity over the bubbling area
  S qpass() const { return flowl / (rhoml * Real(npass)); }
  // Flow parameter: mass-flow ratio L/V times (rhoV/rhoL)^0.5.
  S flow_parameter() const { return (flowl / rhoml) / (flowv / rhomv) * ad::pw(rhol() / rhov(), 0.5); }
};

// Packing types whose fitted structured-packing correlation takes the first set of constants.
inline bool fitted_c_first(Int type) {
  return type == 200 || type == 509 || type == 510 || type == 511 || type == 901;
}

}  // namespace kdx::corr
