// VTFXP1: the layout of a rate-based stage's correlation-derivative block in VT_FXP.
//
// In:     NC, NCL, NCV, ND.
// Out:    VT_FXP words 1 to 21.
// Status: none: the strip width is bounded by construction.
// Kept:   VT_FXP, rewritten at the start of every stage's block.
#include "src/ratebased/residuals/fxp.h"

#include <algorithm>

kdx::Record<24> VT_FXP;

namespace kdx {

void VTFXP1(Int& nc, Int& ncl, Int& ncv, Int& nd) {
  auto& w = VT_FXP;
  const Int n = ncl + ncv + nd + 5;
  w.i(fxp::WIDTH) = std::min<Int>(n, fxp::kMaxWidth), w.i(fxp::NDIR) = n, w.i(fxp::NRES) = 7;
  w.i(fxp::NCOL) = n + 2 * nc + 7;
  w.i(fxp::XL) = 1, w.i(fxp::FL) = ncl + 1, w.i(fxp::YV) = ncl + 2, w.i(fxp::FV) = ncl + ncv + 2;
  w.i(fxp::TL) = ncl + ncv + 3, w.i(fxp::TV) = ncl + ncv + 4, w.i(fxp::PRES) = ncl + ncv + 5;
  w.i(fxp::INTERNALS) = ncl + ncv + 6;
  for (int k = 0; k < 7; ++k) w.i(fxp::AREA + k) = n + 1 + k;
  w.i(fxp::XFULL) = n + 8, w.i(fxp::YFULL) = n + nc + 8;
}

}  // namespace kdx
