// Pseudo-product streams of the stream utility library: a block's pseudo-stream identifier
// names a phase code, a stored stream vector and, when one has been reached, the equilibrium
// point it was drawn from.
//
// Record of a pseudo-stream at data-store offset O1: word O1 the identifier, O1 + 1 the phase
// code, O1 + 2 the stored phase count, O1 + 3 the identifier again when an equilibrium point
// exists, the integer missing marker when not. Its stored stream vector (stream layout of shs.h)
// starts at data-store word O2.
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx::shs {

// The equilibrium point of a pseudo-stream: T (K), P (N/m2), the component list (simulation
// component numbers), liquid and vapour mole fractions over it, and per phase the molar
// enthalpy (J/kmol), entropy (J/kmol-K) and volume (m3/kmol); the real missing marker or 0 in
// any of these means "not kept".
struct PseudoPoint {
  Real T = 0, P = 0;
  std::vector<Int> idx;
  std::vector<Real> x, y;
  Real hL = 0, hV = 0, sL = 0, sV = 0, vL = 0, vV = 0;
};

// Defines (or replaces) pseudo-stream id with its phase code, stored phase count, equilibrium
// point (nullptr: none) and stored stream vector (shorter than the stream length: the rest is
// missing). Returns 0, or -1 when the data store is exhausted.
Int define_pseudo(Int id, Int phase, Int nphases, const PseudoPoint* point, const std::vector<Real>& stored);
void reset_pseudo();

}  // namespace kdx::shs

extern "C" {
// Locates pseudo-stream id: notfound 1 when the library has none of that identifier; else its
// phase code and the data-store offsets of its record (o1) and of its stored stream vector (o2).
void ZSTR_PEQLC1(const kdx::Int* id, kdx::Int* notfound, kdx::Int* phase, kdx::Int* o1, kdx::Int* o2);
// Loads the equilibrium point of the record at o1 into the stream work areas: T and P in words
// 19 and 20 of DMS_STWKWK, the component count in word 3, the component list in the integer
// area (SHS_STWORK position 26), liquid and vapour fractions in the real area (positions 16 and
// 19), and the molar enthalpy, entropy and volume of liquid and vapour in SHS_STWORK words
// 48/47, 52/51 and 56/55. A record without a point, or work areas not allocated, loads count 0.
void ZSTR_PEQGT1(const kdx::Int* o1);
}
