// Packing and unpacking of the stage unknowns of the two-phase Newton system: the column state of
// every stage into the unknown vector with bounds and scales, and back, in the layout walk's order.
// The stream, column-level, hydraulic and hold-up unknowns of equation-oriented stream mode are
// not handled here; the walk still counts them, so a vector holding them keeps their positions.
#pragma once
#include "src/newton2p/layout.h"

namespace kdx::cmb {

// The column variables the stage unknowns stand for. Stage arrays have NSTG entries; x, y, l, v
// and E are NC x NSTG, s is NSOLID x NSTG; ffac has one entry per feed; ext holds the reaction
// extents one after the other over the stages that have them.
struct StageState {
  RVec T, TV, P, Lt, Vt, Ls, Vs, S, fL, fV, ffac, ext;
  RMat x, y, l, v, s, E;
};

// Unknown vector, bounds and scales: NVAR entries each.
struct Vectors {
  RVec x, lo, hi, scale;
};

// Packs the stage unknowns; floors the stage flows first (and writes them back). flb is the lower
// bound of unfloored component flows. Returns the number of positions walked (NVAR).
Int pack_stages(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, const Vectors& out, Real flb);
// Unpacks the stage unknowns; outside stream mode the floors, the temperature step limit and the
// draw factors of stages without side draws correct the state and the vector. Returns NVAR.
Int unpack_stages(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, RVec x);

}  // namespace kdx::cmb
