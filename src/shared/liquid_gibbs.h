// A liquid's fugacity coefficients and its tangent-plane distance to a trial liquid: the measure
// both the three-phase Newton solve's phase test and the end-of-run check judge a liquid's
// stability by.
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx {

// ln phi of liquid x at t and p with the property-option record opt, at message level `level`;
// false when the property system could not evaluate them.
bool liquid_ln_phi(Int nc, const Int* idx, Real t, Real p, const std::vector<Real>& x, const Int* opt, Int level,
                   std::vector<Real>& out);

// sum w_i (ln w_i + ln phi_i(w) - ln d_i - ln phi_i(d)), in RT per mole of w; negative: d lowers
// its Gibbs energy by giving off some of w. Infinite when w holds a component d does not (the
// split of d never makes one).
Real tangent_plane_distance(const std::vector<Real>& d, const std::vector<Real>& lnphi_d, const std::vector<Real>& w,
                            const std::vector<Real>& lnphi_w);

}  // namespace kdx
