// Hydraulics of the decks that are not laid out as cross-flow panels: lattice (multiple-downcomer)
// trays, whose parallel downcomers cross the deck and end above the tray below, and dual-flow
// trays, whose liquid drains through the holes the vapour rises through.
#pragma once
#include "core/types.h"

namespace kdx::sizing {

// Lattice downcomers: n parallel boxes of width w across a deck of diameter d, their centre lines
// a pitch s apart and symmetric about the column axis, each box short of the shell by the end gap
// g at both ends. A box between the chords at x - w/2 and x + w/2 covers the strip of the circle
// between them less the two end gaps (strip - 2 g w); each of its two long edges is an outlet
// weir as long as the chord there less the gaps. The downcomers of the tray above are turned
// across these and end above the froth, so the vapour bubbles through all the deck but the
// tray's own downcomer tops and floods in the same area (Fair's net area). ok is false when the
// boxes overlap, reach the shell or leave no weir.
struct LatticeGeometry {
  bool ok = false;
  Real total = 0.0;    // column cross-section (m2)
  Real dc_area = 0.0;  // downcomer tops of one tray (m2)
  Real weir = 0.0;     // outlet weir length of one tray, both edges of every box (m)
  Real active = 0.0;   // bubbling area (m2), also the net area
};
LatticeGeometry lattice_geometry(Real d, int n, Real width, Real gap, Real spacing);

// A lattice downcomer's liquid leaves through slots in its bottom of area `exit`: their loss is
// the apron relation of Coulson & Richardson, Chemical Engineering vol. 6, hdc = 0.166
// (qL/Aexit)^2, the slots being orifices of the same discharge as the gap under an apron. The
// downcomer hangs above the tray below, so the clear liquid in it balances the drop of the tray it
// leaves and the slots' loss, plus any liquid on the tray below that stands above its bottom
// (`submergence`): hb = ht + hexit + submergence.
Real lattice_backup(Real ht, Real ql, Real exit, Real submergence);

// Dual-flow flooding: the counter-current flow limit of a perforated plate in Kutateladze numbers
// (Ku = j rho^0.5 / (g sigma (rhoL - rhoV))^0.25, j the phase's flux through the holes), in the
// form Ku_V^0.5 + Ku_L^0.5 = C (Tien, Letters in Heat and Mass Transfer 4, 1977; Kutateladze
// scaling holds for plates of many holes, Bankoff, Tankin and Yuen, Int. J. Heat Mass Transfer 24,
// 1981), C = 3.2^0.5, Pushkina and Sorokin's (1969) flooding limit of the vapour alone. At the
// stage's volumetric liquid-to-vapour ratio r = qL/qV the vapour's hole flux at flooding is
// jV = C^2 / (1 + (r (rhoL/rhoV)^0.5)^0.5)^2 (g sigma (rhoL - rhoV))^0.25 / rhoV^0.5.
// 0 when the liquid is not denser than the vapour.
inline constexpr Real kDualFlowFloodKu = 3.2;
Real dual_flow_flood_velocity(Real ratio, Real sigma, Real rhol, Real rhov);

}  // namespace kdx::sizing
