// VTF_RD3RES: the residuals of the rate-based Newton system over the block's own arrays, row by
// row in the order of the layout walk (structure/layout.h), so that the residuals cannot drift
// from the dimensions, the names and the pattern.
#pragma once
#include <string>

#include "core/types.h"
#include "core/views.h"
#include "src/ratebased/structure/gather.h"

namespace kdx::vt {

// F(1..NEQN) at the state the last unpacking left in the block's arrays (X is read for the
// reaction extents only). Returns 0; status 1 with the three-line count message when the rows
// written differ from NEQN; the not-built status, with its message, for a row kind whose
// evaluation this build lacks. `rows` (may be null) gets the number of rows the walk wrote.
Int VTF_RD3RES(const Layout& lay, const Areas& a, Int neqn, RVec x, RVec f, Int* rows = nullptr);

// The Jacobian's values AJ(1..NNZ) at X, in the order of the pattern, from the same rows at the
// state the last unpacking left. Returns 0; 1 with the count message when the rows or entries
// written differ from NEQN/NNZ, or with its message when a row has a derivative outside its
// pattern; the not-built status, named, for a row kind whose derivatives this build lacks.
Int VTF_RD3JAC(const Layout& lay, const Areas& a, Int neqn, Int nnz, RVec x, RVec aj);

// The value of column specification it (a SPEC unknown) that closes its row at the flows the
// block's arrays hold, on that column specification's own basis.
Real spec_closing_value(const Layout& lay, const Areas& a, const Item& it);

// Stage j's utility exchanger at the stage temperature t (KDXR_RDCOOL word 1 index c, 0 none): its
// duty and the duty's slope in t. A positive c first brings the utility's heat capacity to t
// (DU_KOLCPA, into the exchanger's heat-capacity entry), and the slope carries that capacity's
// change too (a forward step of 1e-6 max(t, 100)); a negative c keeps the given capacity. Returns
// 0, colstate::kNoExchanger without an exchanger, or the utility failure's status (with its
// message) when the property system cannot give the capacity.
Int exchanger_duty(const Areas& a, Int j, Real t, Real& q, Real& dqdt);

// Group 39 of the unpacking: every exchanger's duty at its stage's temperature just unpacked, into
// the stage duty profile the energy rows read. Returns 0 or the utility failure's status.
Int exchanger_duties(const Layout& lay, const Areas& a);

}  // namespace kdx::vt
