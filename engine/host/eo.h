// The engine's side of a block's equation-oriented pass: the mode and the requests it hands the
// block, and the simulation option the pass needs.
#pragma once
#include <string>
#include <vector>

#include "engine/host/block.h"

namespace kdx::host {

// What one call of the block is asked to answer. `modular`: no equation-oriented mode, the block
// solves its column itself.
struct EoRequests {
  bool names = false, values_out = false, pattern = false, residuals = false, jacobian = false, final_in = false;
  bool records = false;  // the unknowns' records (kind, type, scale)
  bool modular = false;
};

// The block reads the mode from INTV word 1111 and the requests from words 1112 to 1120 (into
// UU_STEXTR words 3 to 11: 4 names, 5 solve first, 6 unknowns out, 7 pattern, 8 residuals,
// 9 Jacobian, 10 final unknowns in, 11 records); the engine's solver option goes on with the mode.
void set_eo_requests(Block& b, const EoRequests& q);

// An open feed whose solved flash is the trivial split (its liquid and vapour fractions equal, a
// vapour fraction strictly inside the unit interval: both phases on one root, which the flash
// rows hold for any vapour fraction), named from the unknowns' names and values; empty when none.
std::string trivial_open_flash(const std::vector<std::string>& names, const std::vector<Real>& x);

}  // namespace kdx::host
